// POS, POS Extended and ATM settings edited in their windows, saved, opened again, programmed
// into the device simulator and read back: the values survive every step, and the device holds
// them where it expects them.
#include "core/device_image.h"
#include "dialogs/atm.h"
#include "dialogs/pos.h"
#include "dialogs/pos_extd.h"
#include "tests/support/files_fixture.h"
#include "tests/support/protocol_fixture.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

using namespace testsupport;
using platform::testing::whenModal;

// Each test gets its own ProtocolSetup, created in SetUp and destroyed in TearDown; sim() hands
// out the device simulator it holds.
class PosRoundTrip : public ::testing::Test {
protected:
    void SetUp() override { setup = std::make_unique<ProtocolSetup>(); }
    void TearDown() override { setup.reset(); }
    DeviceSimulator& sim() { return setup->device(); }

    // The image a configuration names, loaded as opening it does.
    static void loadImage(const ImageBuilder& image) {
        image.write("start.bin");
        chosenDirectory.clear();
        config.imageFileName = "start.bin";
        // loadImageFile reads the image named by config.imageFileName, here the start.bin just
        // written to the working folder; the tests then check that it switched the dialogs, as
        // with SpeedButton3 becoming enabled.
        Form1->loadImageFile();
    }
    // The POS menu's dialog with `typed` in its edit, and the Extended dialog opened from it with
    // the user's steps; then "übernehmen".
    static void editThroughTheWindows(const char* typed, const std::function<void()>& inExtended) {
        whenModal([typed, inExtended](TForm&) {
            // A null `typed` leaves the register edit as preset, which the ATM and paste cases
            // rely on.
            if (typed) Form9->FlatEdit3->userType(typed);
            // This handler must be registered before SpeedButton3 opens the Extended dialog, and
            // it runs within that click; Form9's SpeedButton2 is clicked only after it returns.
            whenModal([inExtended](TForm&) { inExtended(); });
            Form9->SpeedButton3->userClick();
            Form9->SpeedButton2->userClick();
        });
        // Both handlers above run inside this click, which opens Form9.
        Form1->POS1->userClick();
    }
    static String inWorkingFolder(const char* name) {
        // The file dialog is answered with an absolute path in the working folder, in the
        // platform's ANSI form.
        return platform::ansiPath((std::filesystem::current_path() / name).string());
    }
    static void saveAndOpenAgain(const std::function<void()>& forget) {
        // Saving is answered with "plan" and opening with "plan.vkm", so the saved file carries
        // the .vkm extension; the paste test reads it under that name.
        ProtocolSetup::recorder().answerNextFileDialog(inWorkingFolder("plan"));
        Form1->Speichernunter1->Click();
        // `forget` wipes the in-memory values between saving and opening, so whatever matches
        // afterwards came from the file.
        forget();
        ProtocolSetup::recorder().answerNextFileDialog(inWorkingFolder("plan.vkm"));
        Form1->oeffnen1->Click();
    }
    static void run(TMenuItem* command) {
        command->Click();
        // The operation is pumped until it reports itself over, giving up after 15000, and it must
        // end without any message text having been shown.
        ASSERT_TRUE(ProtocolSetup::pumpUntil([] { return ProtocolSetup::operationOver(); }, 15000));
        ASSERT_TRUE(ProtocolSetup::messageTexts().empty());
    }

    std::unique_ptr<ProtocolSetup> setup;
};

// A snapshot taken before forgetting: the seven posSettings as ints and a full copy of config.
struct PosValues {
    std::vector<int> settings;
    zrf model;
};

PosValues posValues() {
    return {{posSettings, posSettings + 7}, config};
}

// Only the POS Extended fields of the model are compared; each keyword index is streamed with its
// failures.
void expectSamePosValues(const PosValues& got, const PosValues& want) {
    EXPECT_EQ(got.settings, want.settings);
    const zrf &a = got.model, &b = want.model;
    EXPECT_EQ(a.posExtLimit40, b.posExtLimit40);
    EXPECT_EQ(a.posExtStartLength, b.posExtStartLength);
    EXPECT_EQ(a.posExtStartText, b.posExtStartText);
    EXPECT_EQ(a.posExtShowHeader, b.posExtShowHeader);
    EXPECT_EQ(a.posExtEndLength, b.posExtEndLength);
    EXPECT_EQ(a.posExtEndText, b.posExtEndText);
    EXPECT_EQ(a.posExtBlankMax, b.posExtBlankMax);
    EXPECT_EQ(a.posExtBlankMode, b.posExtBlankMode);
    for (int k = 0; k < POS_KEYWORD_COUNT; ++k) {
        EXPECT_EQ(a.posExtKeywordLength[k], b.posExtKeywordLength[k]) << k;
        EXPECT_EQ(a.posExtKeyword[k], b.posExtKeyword[k]) << k;
        EXPECT_EQ(a.posExtKeywordAction[k], b.posExtKeywordAction[k]) << k;
    }
}

void forgetPosValues() {
    // Resets the model to the same seven defaults that pos_test expects after "abbrechen".
    config = zrf{};
    const std::uint8_t defaults[7] = {1, 0, 1, 1, 0, 0, 0};
    std::memcpy(posSettings, defaults, 7);
}

TEST_F(PosRoundTrip, PosAndPosExtendedSettings) {
    ImageBuilder image;
    image.present({1});
    // The flag set to 1 is what enables SpeedButton3, asserted below.
    image.image(EXTENDED_POS_FLAG) = 1;
    loadImage(image);
    ASSERT_TRUE(Form9->SpeedButton3->Enabled);

    editThroughTheWindows("42", [] {
        Form12->CheckBox1->userClick();
        Form12->Edit1->userType("<STX>~");
        Form12->Edit2->userType("SUMME");
        Form12->Edit3->userType("12");
        Form12->FlatRadioButton2->userClick();
        Form12->Edit4->userType("MwSt");
        // AKT6 is the action for the first keyword, which arrives on the device as 5; AKTION3 then
        // selects the third keyword, and AKT8 arrives as 7.
        Form12->AKT6->userClick();
        Form12->AKTION3->userClick();
        Form12->Edit4->userType("a~b");
        Form12->AKT8->userClick();
        Form12->SpeedButton2->userClick();
    });
    const PosValues edited = posValues();
    ASSERT_EQ(edited.settings[posRegisterNo], 42);
    // Index 2 is the third keyword, selected with AKTION3.
    ASSERT_EQ(edited.model.posExtKeyword[2], "a~b");

    saveAndOpenAgain(forgetPosValues);
    {
        SCOPED_TRACE("saved and opened");
        expectSamePosValues(posValues(), edited);
    }

    // tt1 programs the simulator; section points at the POS Extended block within its image.
    run(Form1->tt1);
    const Bytes device = sim().deviceImage(), deviceSetup = sim().setupBlock();
    const std::uint8_t* section = device.data() + EXTENDED_POS_OFFSET;
    // Every '~' arrives as a byte 0.
    EXPECT_EQ(bytesOf(section + EXT_START_LENGTH, 8), (Bytes{6, '<', 'S', 'T', 'X', '>', 0, 0}));
    EXPECT_EQ(bytesOf(section + EXT_END_LENGTH, 7), (Bytes{5, 'S', 'U', 'M', 'M', 'E', 0}));
    // A keyword record is 16 bytes: the length 3, "a", the '~' as 0, "b", zero padding, and the
    // action byte 7 (AKT8) at its end.
    const std::uint8_t* keyword3 = section + EXT_KEYWORDS + 2 * EXT_KEYWORD_STRIDE;
    EXPECT_EQ(bytesOf(keyword3, EXT_KEYWORD_STRIDE),
              (Bytes{3, 'a', 0, 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}));
    // The first keyword's action byte, from AKT6.
    EXPECT_EQ(section[EXT_KEYWORDS + EXT_KEYWORD_ACTION], 5);
    EXPECT_EQ(section[EXT_LIMIT40], 1);
    EXPECT_EQ(section[EXT_BLANK_MAX], 12);
    EXPECT_EQ(section[EXT_BLANK_MODE], 1);
    EXPECT_EQ(deviceSetup[SETUP_POS_REGISTER_NO], 42);

    forgetPosValues();
    // The model is wiped, so Einlesen1 must restore every value from the device.
    run(Form1->Einlesen1);
    SCOPED_TRACE("read back");
    expectSamePosValues(posValues(), edited);
}

// Pasting is how a control character could reach a keyword (typing cannot): it stays out of the
// model, the text file and the device, and a line break becomes a blank.
TEST_F(PosRoundTrip, PastedKeywordsArriveWithoutControlCharacters) {
    ImageBuilder image;
    image.present({1});
    image.image(EXTENDED_POS_FLAG) = 1;
    loadImage(image);
    // Replaces the whole text of Edit4 through the clipboard. A failed ASSERT_NE ends only this
    // lambda.
    auto paste = [](const char* text) {
        auto* line = static_cast<QLineEdit*>(Form12->Edit4->widget());
        ASSERT_NE(line, nullptr);
        line->selectAll();
        QApplication::clipboard()->setText(QString::fromLatin1(text));
        line->paste(); // what Ctrl+V and the context menu's paste do
    };
    editThroughTheWindows(nullptr, [&] {
        // The tab is dropped, giving "abcd" with length 4; AKTION2 then moves on to the second
        // keyword.
        paste("ab\tcd");
        Form12->AKTION2->userClick();
        // CR LF together become one blank and the escape is dropped, giving "x y".
        paste("x\r\ny\x1b");
        Form12->SpeedButton2->userClick();
    });
    ASSERT_EQ(config.posExtKeyword[0], "abcd");
    EXPECT_EQ(config.posExtKeywordLength[0], 4);
    ASSERT_EQ(config.posExtKeyword[1], "x y");

    ProtocolSetup::recorder().answerNextFileDialog(inWorkingFolder("plan"));
    Form1->Speichernunter1->Click();
    const Bytes saved = readBytes("plan.vkm");
    ASSERT_FALSE(saved.empty());
    const std::string text(saved.begin(), saved.end());
    // Apart from CR and LF, no byte below 32 may appear anywhere in the saved text.
    EXPECT_EQ(std::count_if(saved.begin(), saved.end(),
                            [](std::uint8_t b) { return b < 32 && b != '\r' && b != '\n'; }),
              0);
    EXPECT_NE(text.find("abcd"), std::string::npos);

    run(Form1->tt1);
    const Bytes device = sim().deviceImage();
    const std::uint8_t* keywords = device.data() + EXTENDED_POS_OFFSET + EXT_KEYWORDS;
    // The device holds the length byte and the text, then a zero.
    EXPECT_EQ(bytesOf(keywords, 6), (Bytes{4, 'a', 'b', 'c', 'd', 0}));
    EXPECT_EQ(bytesOf(keywords + EXT_KEYWORD_STRIDE, 5), (Bytes{3, 'x', ' ', 'y', 0}));
}

TEST_F(PosRoundTrip, AtmPositions) {
    ImageBuilder image;
    image.present({1});
    image.image(IMG_VARIANT) = ATM_VARIANT_CODE;
    image.image(IMG_ATM_EXTENDED) = ATM_EXTENDED_CODE;
    // The loaded positions differ from every edited one, so each edit shows.
    const std::uint8_t loaded[4] = {50, 60, 70, 80};
    std::memcpy(&image.image(IMG_ATM_POSITIONS), loaded, 4);
    std::memcpy(&image.image(IMG_CURRENCY_CODE), "CHF", 3);
    loadImage(image);
    ASSERT_EQ(atmVariant, 1);

    editThroughTheWindows(nullptr, [] {
        Form17->Edit1->userType("31");
        Form17->Edit2->userType("45");
        Form17->Edit3->userType("200");
        Form17->Edit4->userType("255");
        Form17->SpeedButton2->userClick();
    });
    const Bytes edited{31, 45, 200, 255};
    ASSERT_EQ(bytesOf(atmPositions, 4), edited);
    // The accepted POS dialog has already copied the positions into the in-memory image.
    EXPECT_EQ(bytesOf(deviceImage + IMG_ATM_POSITIONS, 4), edited);

    saveAndOpenAgain([] {
        // 30 is inside the accepted range but differs from every edited value; zeroing the whole
        // image leaves the file as the only source.
        std::memset(atmPositions, 30, 4);
        std::memset(deviceImage, 0, DEVICE_IMAGE_SIZE);
    });
    EXPECT_EQ(bytesOf(atmPositions, 4), edited);

    run(Form1->tt1);
    EXPECT_EQ(bytesOf(sim().deviceImage().data() + IMG_ATM_POSITIONS, 4), edited);

    // Clearing the image's positions makes Einlesen1 the only way they can return.
    std::memset(deviceImage + IMG_ATM_POSITIONS, 0, 4);
    run(Form1->Einlesen1);
    EXPECT_EQ(bytesOf(deviceImage + IMG_ATM_POSITIONS, 4), edited);
}

} // namespace
