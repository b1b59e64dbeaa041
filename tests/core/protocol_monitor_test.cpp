// The data monitor against the device simulator: rows of 16 bytes as hex and text, at most 64
// rows, pause, resume, clear, and the end of the operation when the window closes.
#include "dialogs/monitor.h"
#include "serial/Serial.h"
#include "tests/support/protocol_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>

#include <chrono>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

struct Row {
    String hex, text;
};

std::vector<Row> rows() {
    std::vector<Row> out;
    TListView* list = Form16->ListView1;
    for (int i = 0; i < list->ItemCount(); ++i)
        out.push_back(
            {list->Item(i)->Caption, list->Item(i)->SubItems.empty() ? "" : list->Item(i)->SubItems[0]});
    return out;
}

String hexOf(const Bytes& b) {
    String s;
    for (std::uint8_t x : b) s += IntToHex(x, 2) + " ";
    return s;
}

String textOf(const Bytes& b) {
    String s = " ";
    for (std::uint8_t x : b) s += (x >= 26 && x <= 126) ? char(x) : '.';
    return s;
}

Bytes slice(const Bytes& b, std::size_t at, std::size_t n) {
    return Bytes(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + n));
}

class ProtocolMonitor : public ::testing::Test {
protected:
    void SetUp() override { setup = std::make_unique<ProtocolSetup>(); }
    void TearDown() override { setup.reset(); }
    DeviceSimulator& sim() { return setup->device(); }

    // Sends `bytes` and lets the program take all of them from the serial queue.
    void deliver(const Bytes& bytes, std::size_t chunk = 0) {
        if (!counting) {
            // The port is open now; every read the program makes is counted from here on.
            auto read = Form1->Serial1->readBuffer;
            Form1->Serial1->readBuffer = [this, read](void* buffer, int count) {
                int n = read(buffer, count);
                taken += std::size_t(std::max(n, 0));
                return n;
            };
            counting = true;
        }
        std::size_t until = taken + bytes.size();
        sim().send(bytes, chunk);
        EXPECT_TRUE(ProtocolSetup::pumpUntil([&] { return taken >= until; }, 5000));
    }

    bool counting = false;
    std::size_t taken = 0;
    std::unique_ptr<ProtocolSetup> setup;
};

TEST_F(ProtocolMonitor, ShowsRowsOfSixteenAfterResumeAndEndsWhenClosed) {
    Bytes first(40);
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = std::uint8_t(0x10 + i); // 0x19, 0x1A inside
    first[39] = 0x7F;
    bool ran = false;
    platform::testing::whenModal([&](TForm& form) {
        ran = &form == Form16;
        // Opens paused: nothing shows, and what came meanwhile is lost.
        EXPECT_EQ(Form16->FlatPanel1->Color.get(), clRed);
        EXPECT_EQ(Form16->BitBtn2->Tag, 1);
        deliver(Bytes(20, 0x41));
        EXPECT_TRUE(rows().empty());

        Form16->BitBtn3->userClick();
        EXPECT_EQ(Form16->FlatPanel1->Color.get(), clGreen);
        deliver(first);
        std::vector<Row> r = rows();
        EXPECT_EQ(r.size(), 3u);
        EXPECT_EQ(Form16->ListView1->Tag, 3);
        EXPECT_EQ(monitorRowBytes, 8);
        if (r.size() == 3) {
            EXPECT_EQ(r[0].hex, hexOf(slice(first, 0, 16)));
            EXPECT_EQ(r[0].hex.size(), 48u);
            EXPECT_EQ(r[0].text, " ..........\x1A\x1B\x1C\x1D\x1E\x1F");
            EXPECT_EQ(r[1].text, textOf(slice(first, 16, 16)));
            EXPECT_EQ(r[2].hex, hexOf(slice(first, 32, 8)));
            EXPECT_EQ(r[2].text.back(), '.'); // 0x7F
        }

        // Pause: bytes that come now are not shown later.
        Form16->BitBtn2->userClick();
        deliver(Bytes(10, 0x42));
        Form16->BitBtn3->userClick();
        deliver(Bytes{0x43});
        r = rows();
        EXPECT_EQ(r.back().hex, hexOf(slice(first, 32, 8)) + "43 ");

        Form16->SpeedButton1->userClick();
    });
    Form1->Monitor1->Click();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(Form16->Visible);
    EXPECT_FALSE(Form1->Serial1->Active);
    EXPECT_EQ(deviceJob, JOB_IDLE);
    EXPECT_EQ(Form1->Timer1->Tag, 0);
    EXPECT_TRUE(sim().receivedBytes().empty()); // the monitor sends nothing
}

// More than 2048 bytes at once are read in portions; the list keeps the newest 64 rows.
TEST_F(ProtocolMonitor, KeepsTheNewest64RowsAndClears) {
    Bytes data(5000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 13 + i / 256);
    platform::testing::whenModal([&](TForm&) {
        Form16->BitBtn3->userClick();
        deliver(data);
        std::vector<Row> r = rows();
        EXPECT_EQ(r.size(), 64u);
        EXPECT_EQ(Form16->ListView1->Tag, 64);
        // 5000 = 312 full rows and 8 bytes; the last 63 full rows and the part row remain.
        EXPECT_EQ(monitorRowBytes, 8);
        if (r.size() == 64) {
            EXPECT_EQ(r.back().hex, hexOf(slice(data, 4992, 8)));
            EXPECT_EQ(r.front().hex, hexOf(slice(data, 16 * (312 - 63), 16)));
            for (std::size_t k = 0; k + 1 < r.size(); ++k)
                EXPECT_EQ(r[k].text, textOf(slice(data, 16 * (312 - 63 + k), 16))) << k;
        }

        Form16->BitBtn1->userClick(); // clear
        EXPECT_TRUE(rows().empty());
        EXPECT_EQ(Form16->ListView1->Tag, 0);
        EXPECT_EQ(Form16->BitBtn2->Tag, 0);
        EXPECT_EQ(Form16->FlatPanel1->Color.get(), clGreen);
        deliver(Bytes{0x30, 0x31});
        EXPECT_EQ(rows().size(), 1u);
        Form16->Close();
    });
    Form1->Monitor1->Click();
    EXPECT_EQ(deviceJob, JOB_IDLE);
}

// The rows do not depend on how the bytes were cut into receive events: a burst in one event
// and the same bytes one event each give the same rows, in the items and on screen.
TEST_F(ProtocolMonitor, ABurstInOneEventGivesTheRowsOfTheSameBytesOneByOne) {
    Bytes data(1500); // more than 64 rows, so rows are dropped on the way
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 37 + i / 251);
    // One receive event taking `count` bytes of `data` from `at` on.
    auto event = [&](std::size_t& at, int count) {
        Form1->handleSerialInput(count, [&](std::uint8_t* buffer, int n) {
            n = std::min(n, int(data.size() - at));
            std::copy_n(data.begin() + std::ptrdiff_t(at), n, buffer);
            at += std::size_t(n);
            return n;
        });
    };
    auto shownRows = [] {
        std::vector<Row> out;
        QAbstractItemModel* m = qobject_cast<QAbstractItemView*>(Form16->ListView1->widget())->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out.push_back({m->data(m->index(r, 0)).toString().toStdString(),
                           m->data(m->index(r, 1)).toString().toStdString()});
        return out;
    };
    // The screen follows the items in a deferred pass: runs the window messages until it came.
    auto caughtUp = [] {
        return platform::testing::pumpUntil([] { return !Form16->ListView1->passPending(); }, 5000);
    };
    auto same = [](const std::vector<Row>& a, const std::vector<Row>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (a[k].hex != b[k].hex || a[k].text != b[k].text) return false;
        return true;
    };
    std::vector<Row> burst, burstShown, single, singleShown;
    int burstTag = 0, burstRowBytes = 0;
    platform::testing::whenModal([&](TForm& form) {
        Form16->BitBtn3->userClick();
        std::size_t at = 0;
        event(at, int(data.size()));
        burst = rows();
        burstTag = Form16->ListView1->Tag;
        burstRowBytes = monitorRowBytes;
        EXPECT_TRUE(caughtUp());
        burstShown = shownRows();

        Form16->BitBtn1->userClick(); // clear
        at = 0;
        // Now and then the screen catches up in between, with a row half filled.
        while (at < data.size()) {
            event(at, 1);
            if (at % 150 == 7) platform::testing::pumpFor(120);
        }
        single = rows();
        EXPECT_EQ(Form16->ListView1->Tag, burstTag);
        EXPECT_EQ(monitorRowBytes, burstRowBytes);
        EXPECT_TRUE(caughtUp());
        singleShown = shownRows();
        form.Close();
    });
    Form1->Monitor1->Click();
    ASSERT_EQ(burst.size(), 64u);
    EXPECT_EQ(burstTag, 64);
    EXPECT_EQ(burst.back().hex, hexOf(slice(data, 1488, 12)));
    EXPECT_TRUE(same(burst, single));
    EXPECT_TRUE(same(burstShown, burst)) << "the screen shows the items";
    EXPECT_TRUE(same(singleShown, single));
}

} // namespace

namespace {

// With TCP/IP chosen the serial handler drops everything, the monitor's bytes too.
TEST_F(ProtocolMonitor, SerialBytesAreDroppedWhileTcpIsChosen) {
    useSerialLink = 0;
    bool ran = false;
    platform::testing::whenModal([&](TForm& form) {
        ran = &form == Form16;
        Form16->BitBtn3->userClick();
        deliver(Bytes(20, 0x41));
        EXPECT_TRUE(rows().empty());
        EXPECT_EQ(Form1->Serial1->inQueueCount(), 0); // read, not left waiting
        form.Close();
    });
    Form1->Monitor1->Click();
    useSerialLink = 1;
    EXPECT_TRUE(ran) << "the monitor did not come up";
}

} // namespace
