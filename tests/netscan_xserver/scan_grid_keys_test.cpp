// The scan window's device list under a real mouse and keyboard: a private Xvfb (started by the
// test program) inside a network namespace of its own (private_network.sh), with simulated
// devices answering the broadcasts. What is checked is what matters to a technician: the
// set-address packet a device receives names the device and the address shown in the row the
// user sees highlighted.
#include "app/program.h"
#include "core/main.h"
#include "netscan/netzscan.h"
#include "platform/testing.h"
#include "tests/support/private_network.h"
#include "tests/support/scan_device.h"
#include "tests/support/working_folder.h"
#include "tests/xserver/xserver.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::testing::DialogRecorder;
using platform::testing::pumpFor;
using platform::testing::pumpUntil;
using testsupport::ScanBytes;
using testsupport::ScanDevice;
using testsupport::ScanDeviceSimulator;

constexpr unsigned FIRST_NUMBER = 4660;

// Device k: number 4660 + k, address 192.168.1.(10 + k).
std::vector<ScanDevice> devices(int count) {
    std::vector<ScanDevice> list;
    for (int k = 0; k < count; ++k) {
        ScanDevice d;
        d.number = FIRST_NUMBER + unsigned(k);
        d.address = {192, 168, 1, std::uint8_t(10 + k)};
        d.port = 4712;
        d.mac = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, std::uint8_t(k)};
        list.push_back(d);
    }
    return list;
}

ScanBytes packet(unsigned number, std::array<std::uint8_t, 4> address) {
    return {'S',
            'e',
            't',
            '_',
            'I',
            'P',
            std::uint8_t(number >> 8),
            std::uint8_t(number & 0xFF),
            address[0],
            address[1],
            address[2],
            address[3]};
}

class ScanGridOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        XSERVER_OR_SKIP();
        ASSERT_EQ(testsupport::foreignInterfaces({}), "")
            << "not in a private network namespace; refusing to broadcast";
        folder_.emplace("vkm-netscan-x-");
        DialogRecorder::instance().clear();
        createProgramWindows();
        DialogRecorder::instance().clear();
        for (int i = 0; i < SCAN_MESSAGE_COUNT; ++i)
            FNetzscan->scanMessages[std::size_t(i)] = "T" + std::to_string(i);
    }
    void TearDown() override {
        if (!folder_) return;
        Application->destroyForms();
        folder_.reset();
    }

    // Opens the window from the menu and lists what answers, as the collecting timer would.
    static void openAndList(int count) {
        Form1->NetzScan1->userClick();
        ASSERT_TRUE(xserver::waitUntilExposed(FNetzscan->widget()));
        list(count);
    }
    static void list(int count) {
        ASSERT_TRUE(pumpUntil([&] { return FNetzscan->receivedCount >= 22 * count; }, 3000));
        pumpFor(50);
        ASSERT_EQ(FNetzscan->receivedCount, 22 * count);
        FNetzscan->Timer1->fire();
    }

    static QTableView* table() { return static_cast<QTableView*>(FNetzscan->StringGrid1->widget()); }
    static std::string shown(const QModelIndex& index) { return index.data().toString().toStdString(); }
    // The cell in column `col` of the row that shows device `number`.
    static QModelIndex cellOf(unsigned number, int col) {
        QAbstractItemModel* model = table()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (shown(model->index(r, 0)) == std::to_string(number)) return model->index(r, col);
        return {};
    }
    static std::vector<std::string> rowShown(unsigned number) {
        std::vector<std::string> texts;
        QModelIndex first = cellOf(number, 0);
        for (int c = 0; c < 4; ++c) texts.push_back(shown(first.siblingAtColumn(c)));
        return texts;
    }
    static QPoint centreOf(const QModelIndex& index) {
        table()->scrollTo(index);
        pumpFor(50);
        return xserver::onScreen(table()->viewport(), table()->visualRect(index).center());
    }
    static void click(unsigned number, int col) {
        QModelIndex index = cellOf(number, col);
        ASSERT_TRUE(index.isValid()) << "device " << number << " is not listed";
        ASSERT_TRUE(xserver::pointerTo(centreOf(index), {"click", "1"}));
        pumpFor(100);
    }
    static void keys(const std::vector<std::string>& names) {
        std::vector<std::string> arguments{"key", "--delay", "40"};
        arguments.insert(arguments.end(), names.begin(), names.end());
        ASSERT_TRUE(xserver::xdotool(arguments));
        pumpFor(150);
    }
    static void type(const std::string& text) {
        ASSERT_TRUE(xserver::xdotool({"type", "--delay", "40", text}));
        pumpFor(150);
    }
    static void clickButton(TControl* button) {
        QWidget* w = button->widget();
        ASSERT_TRUE(xserver::pointerTo(xserver::onScreen(w, w->rect().center()), {"click", "1"}));
        pumpFor(100);
    }
    static void editMode() {
        clickButton(FNetzscan->FlatButton5);
        ASSERT_TRUE(FNetzscan->FlatButton5->Down);
    }
    // The one highlighted cell is the current one; the device number and address shown in its row.
    static std::optional<std::pair<std::string, std::string>> highlighted() {
        QModelIndexList selected = table()->selectionModel()->selectedIndexes();
        QModelIndex current = table()->currentIndex();
        EXPECT_EQ(selected.size(), 1) << "cells highlighted";
        if (selected.size() != 1 || selected[0] != current) return std::nullopt;
        return std::pair{shown(current.siblingAtColumn(0)), shown(current.siblingAtColumn(1))};
    }
    // "Adresse senden" with the mouse: the packet the devices heard names the device and the
    // address of the row highlighted when the button was pressed.
    static ScanBytes send(const ScanDeviceSimulator& sim) {
        auto row = highlighted();
        std::size_t before = sim.setAddressPackets().size();
        clickButton(FNetzscan->FlatButton6);
        if (!pumpUntil([&] { return sim.setAddressPackets().size() > before; }, 3000)) {
            ADD_FAILURE() << "no set-address packet";
            return {};
        }
        ScanBytes sent = sim.setAddressPackets().back();
        EXPECT_TRUE(row.has_value()) << "no row highlighted";
        EXPECT_EQ(sent.size(), 12u);
        if (row && sent.size() == 12) {
            EXPECT_EQ(std::to_string(sent[6] << 8 | sent[7]), row->first) << "device shown";
            EXPECT_EQ(std::to_string(sent[8]) + "." + std::to_string(sent[9]) + "." +
                          std::to_string(sent[10]) + "." + std::to_string(sent[11]),
                      row->second)
                << "address shown";
        }
        return sent;
    }

private:
    std::optional<testsupport::WorkingFolder> folder_;
};

// 1: Left from the address cell, then digits and Return: the device number stays.
TEST_F(ScanGridOnScreen, LeftFromTheAddressAndTypingLeavesTheDeviceNumber) {
    ScanDeviceSimulator sim({.devices = devices(6), .setAddressReplies = {testsupport::confirmation()}});
    openAndList(6);
    editMode();
    click(4661, 1);
    keys({"Left"});
    type("9999");
    keys({"Return"});
    EXPECT_EQ(rowShown(4661),
              (std::vector<std::string>{"4661", "192.168.1.11", "4712", "00:0A:1B:2C:3D:01"}));
    EXPECT_EQ(FNetzscan->StringGrid1->Cells(0, 2), "4661");
    ScanBytes sent = send(sim);
    EXPECT_EQ(sent, packet(4661, {192, 168, 1, 11}));
}

// 2: Down twice from the address of 4661: the address typed there goes to 4663.
TEST_F(ScanGridOnScreen, TheAddressTypedAfterMovingDownGoesToTheDeviceOfThatRow) {
    ScanDeviceSimulator sim({.devices = devices(6), .setAddressReplies = {testsupport::confirmation()}});
    openAndList(6);
    editMode();
    click(4661, 1);
    keys({"Down", "Down"});
    type("10.9.9.9");
    keys({"Return"});
    EXPECT_EQ(shown(cellOf(4663, 1)), "10.9.9.9");
    EXPECT_EQ(shown(cellOf(4661, 1)), "192.168.1.11");
    ScanBytes sent = send(sim);
    EXPECT_EQ(sent, packet(4663, {10, 9, 9, 9}));
}

// 3: typing at once after a click on the highlighted address cell: every character lands there.
TEST_F(ScanGridOnScreen, TypingAtOnceAfterClickingTheHighlightedCellEditsThatCell) {
    ScanDeviceSimulator sim({.devices = devices(6), .setAddressReplies = {testsupport::confirmation()}});
    openAndList(6);
    editMode();
    click(4662, 1);
    pumpFor(800); // the next click is no double click
    QPoint cell = centreOf(cellOf(4662, 1));
    ASSERT_TRUE(xserver::pointerTo(cell, {"click", "1", "type", "--delay", "40", "10.9.9.9"}));
    keys({"Return"});
    EXPECT_EQ(shown(cellOf(4662, 1)), "10.9.9.9");
    for (unsigned other : {4660u, 4661u, 4663u, 4664u, 4665u})
        EXPECT_EQ(shown(cellOf(other, 1)), "192.168.1." + std::to_string(other - FIRST_NUMBER + 10));
    ScanBytes sent = send(sim);
    EXPECT_EQ(sent, packet(4662, {10, 9, 9, 9}));
}

// 4: after a confirmed address the list is scanned again with fewer rows; the highlight, the
// selected row and the next packet stay together.
TEST_F(ScanGridOnScreen, AfterANewScanTheNextPacketGoesToTheHighlightedRow) {
    std::optional<ScanDeviceSimulator> sim;
    sim.emplace(testsupport::ScanDeviceConfig{.devices = devices(30)});
    openAndList(30);
    editMode();
    click(4665, 1); // the sixth device
    type("10.9.9.9");
    keys({"Return"});
    // Only eight devices answer from now on.
    sim.emplace(testsupport::ScanDeviceConfig{
        .devices = devices(8), .setAddressReplies = {testsupport::confirmation()}, .acceptNewAddress = true});
    ScanBytes first = send(*sim);
    EXPECT_EQ(first, packet(4665, {10, 9, 9, 9}));
    ASSERT_TRUE(pumpUntil([] { return FNetzscan->StatusBar1->SimpleText.get() == "T4"; }, 3000));
    list(8);
    EXPECT_EQ(shown(cellOf(4665, 1)), "10.9.9.9"); // the device took it

    auto row = highlighted();
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(FNetzscan->StringGrid1->Cells(0, FNetzscan->selectedRow), row->first);
    send(*sim);
}

// Whichever way the device number, port or MAC cell becomes current, no key changes it.
TEST_F(ScanGridOnScreen, NoKeyChangesTheDeviceNumberPortOrMac) {
    ScanDeviceSimulator sim({.devices = devices(6), .setAddressReplies = {testsupport::confirmation()}});
    openAndList(6);
    editMode();
    const std::vector<std::string> row = {"4661", "192.168.1.11", "4712", "00:0A:1B:2C:3D:01"};
    struct {
        const char* how;
        std::vector<std::string> keys; // after a click on the address cell; empty: a click on the number
    } ways[] = {
        {"a click", {}}, {"Left", {"Left"}}, {"Home", {"Home"}}, {"Right", {"Right"}}, {"End", {"End"}}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        if (way.keys.empty()) {
            click(4661, 0);
        } else {
            click(4661, 1);
            keys(way.keys);
        }
        QModelIndex current = table()->currentIndex();
        ASSERT_NE(current.column(), 1);
        ASSERT_EQ(shown(current.siblingAtColumn(0)), "4661");
        type("77");
        keys({"F2"});
        type("5");
        keys({"BackSpace", "Delete", "ctrl+v", "Return"});
        QPoint at = centreOf(current);
        ASSERT_TRUE(xserver::pointerTo(at, {"click", "--repeat", "2", "1"}));
        type("8");
        keys({"Return"});
        EXPECT_FALSE(FNetzscan->StringGrid1->editing());
        EXPECT_EQ(rowShown(4661), row);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(FNetzscan->StringGrid1->Cells(c, 2), row[std::size_t(c)]);
    }
    ScanBytes sent = send(sim);
    EXPECT_EQ(sent, packet(4661, {192, 168, 1, 11}));
}

// Scrolled to the end of 30 devices, the header is still what the top of the grid shows.
TEST_F(ScanGridOnScreen, TheHeaderStaysAtTheTopWhenTheListScrollsToItsEnd) {
    ScanDeviceSimulator sim({.devices = devices(30)});
    openAndList(30);
    QWidget* grid = FNetzscan->StringGrid1->widget();
    QPoint middle = xserver::onScreen(grid, grid->rect().center());
    ASSERT_TRUE(xserver::pointerTo(middle, {"click", "--repeat", "40", "--delay", "10", "5"}));
    pumpFor(200);
    // What the screen shows at a point of the grid: a header section's text or a cell's text.
    auto textAt = [](QPoint global) -> std::string {
        QWidget* w = QApplication::widgetAt(global);
        if (w && w->parentWidget() && w != table()->viewport()) w = w->parentWidget(); // a header's viewport
        if (auto* header = qobject_cast<QHeaderView*>(w)) {
            QPoint local = header->mapFromGlobal(global);
            return header->model()
                ->headerData(header->logicalIndexAt(local), header->orientation())
                .toString()
                .toStdString();
        }
        if (w == table()->viewport()) return shown(table()->indexAt(w->mapFromGlobal(global)));
        return {};
    };
    const int rowHeight = FNetzscan->StringGrid1->DefaultRowHeight;
    QPoint top = xserver::onScreen(grid, QPoint(10, table()->frameWidth() + rowHeight / 2));
    QPoint bottom =
        xserver::onScreen(table()->viewport(), QPoint(10, table()->viewport()->height() - rowHeight / 2));
    EXPECT_EQ(textAt(top), "T0");
    EXPECT_EQ(textAt(top + QPoint(119, 0)), "T1");
    EXPECT_EQ(textAt(bottom), std::to_string(FIRST_NUMBER + 29)); // scrolled to the end
}

} // namespace
