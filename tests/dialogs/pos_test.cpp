// The POS menu and its dialog in both layouts, and the ATM Extended dialog it opens: what the
// dialogs show, what "übernehmen" takes over or refuses, and what "abbrechen" leaves alone.
#include "dialogs/atm.h"
#include "dialogs/pos.h"
#include "tests/support/files_fixture.h"

#include <cstring>
#include <functional>

namespace {

using namespace testsupport;
using platform::testing::whenModal;

class PosDialog : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        posMessages[TXT_POS_ROWS_INVALID] = "pos 0";
        atmMessages[TXT_ATM_RANGE] = "atm 0";
    }
    void TearDown() override {
        atmMessages[TXT_ATM_RANGE].clear();
        FilesTest::TearDown();
    }

    // Runs `inside` in a window's modal loop once `open` has shown it. Whatever `inside` leaves
    // open is cancelled ("abbrechen" writes nothing in these dialogs).
    static void inModal(TForm* form, TSpeedButton* cancel, const std::function<void()>& open,
                        const std::function<void()>& inside) {
        whenModal([=](TForm&) {
            inside();
            if (form->ModalResult == mrNone) cancel->userClick();
        });
        open();
    }
    static void inPosDialog(const std::function<void()>& inside) {
        inModal(
            Form9, Form9->SpeedButton1, [] { Form1->POS1->userClick(); }, inside);
    }
    static void inAtmExtended(const std::function<void()>& inside) {
        inModal(
            Form17, Form17->SpeedButton1, [] { Form9->SpeedButton3->userClick(); }, inside);
    }
    static bool stillOpen(TForm* form) { return form->ModalResult == mrNone; }

    // Loads an image of the ATM variant with the "ATM Extended" dialog, currency "CHF" and the
    // ATM positions 31, 40, 200, 255, as opening a configuration does.
    void loadAtmImage() {
        ImageBuilder image;
        image.image(IMG_VARIANT) = ATM_VARIANT_CODE;
        image.image(IMG_ATM_EXTENDED) = ATM_EXTENDED_CODE;
        const std::uint8_t positions[] = {31, 40, 200, 255};
        std::memcpy(&image.image(IMG_ATM_POSITIONS), positions, 4);
        std::memcpy(&image.image(IMG_CURRENCY_CODE), "CHF", 3);
        image.write(folder / "atm.bin");
        chosenDirectory = inFolder("");
        config.imageFileName = "atm.bin";
        Form1->loadImageFile();
        ASSERT_EQ(atmVariant, 1);
    }
    static std::vector<int> atmPositionsNow() { return {atmPositions, atmPositions + 4}; }
    static std::vector<int> imagePositions() {
        return {deviceImage + IMG_ATM_POSITIONS, deviceImage + IMG_ATM_POSITIONS + 4};
    }
};

std::vector<int> posSettingsNow() {
    return {posSettings, posSettings + 7};
}

// posSettings order: register, first line, line count, scroll mode, background, transparency, colour.
TEST_F(PosDialog, PosLayoutTakesOverWhatPassesItsChecks) {
    struct {
        const char* what;
        std::vector<int> model;
        const char* typed; // nullptr: the register number as preset
        bool accepted;
        bool rowsMessage;
        std::vector<int> after;
    } cases[] = {
        // A first line of 0 shows no selection and stays 0.
        {"defaults", {1, 0, 1, 1, 0, 0, 0}, nullptr, true, false, {1, 0, 1, 1, 0, 0, 0}},
        {"first line 10, 7 lines: ends on line 16",
         {1, 10, 7, 0, 4, 7, 7},
         "99",
         true,
         false,
         {99, 10, 7, 0, 4, 7, 7}},
        {"first line 10, 8 lines: past line 16",
         {1, 10, 8, 0, 0, 1, 0},
         "5",
         false,
         true,
         {1, 10, 8, 0, 0, 1, 0}},
        {"register 0", {7, 1, 16, 1, 2, 3, 4}, "0", true, false, {0, 1, 16, 1, 2, 3, 4}},
        {"a third digit cannot be typed", {7, 1, 1, 1, 0, 1, 0}, "100", true, false, {10, 1, 1, 1, 0, 1, 0}},
        {"a negative register is refused", {7, 1, 1, 1, 0, 1, 0}, "-5", false, false, {7, 1, 1, 1, 0, 1, 0}},
        {"letters are refused", {7, 1, 1, 1, 0, 1, 0}, "ab", false, false, {7, 1, 1, 1, 0, 1, 0}},
        {"an empty register is refused", {7, 1, 1, 1, 0, 1, 0}, "", false, false, {7, 1, 1, 1, 0, 1, 0}},
        // Values outside the lists show no selection, and a list with nothing selected keeps
        // the model's value.
        {"values outside the lists",
         {1, 17, 200, 2, 5, 8, 8},
         nullptr,
         true,
         false,
         {1, 17, 200, 2, 5, 8, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k = 0; k < 7; ++k) posSettings[k] = std::uint8_t(c.model[std::size_t(k)]);
        recorder().messages.clear();
        String shownRegister;
        int shownFirstLine = 99;
        bool open = true;
        inPosDialog([&] {
            shownRegister = Form9->FlatEdit3->Text;
            shownFirstLine = Form9->FlatComboBox1->ItemIndex;
            if (c.typed) Form9->FlatEdit3->userType(c.typed);
            Form9->SpeedButton2->userClick();
            open = stillOpen(Form9);
        });
        EXPECT_EQ(shownRegister, std::to_string(c.model[0]));
        EXPECT_EQ(shownFirstLine, c.model[1] >= 1 && c.model[1] <= 16 ? c.model[1] - 1 : -1);
        EXPECT_EQ(open, !c.accepted);
        EXPECT_EQ(Form9->Tag, c.accepted ? 1 : 0);
        std::vector<String> messages;
        for (const auto& m : recorder().messages) messages.push_back(m.text);
        EXPECT_EQ(messages, c.rowsMessage ? std::vector<String>{"pos 0"} : std::vector<String>{});
        EXPECT_EQ(posSettingsNow(), c.after);
    }
}

TEST_F(PosDialog, AbbrechenTakesNothingOver) {
    inPosDialog([] {
        Form9->FlatEdit3->userType("42");
        Form9->SpeedButton1->userClick();
    });
    EXPECT_EQ(Form9->Tag, 0);
    EXPECT_EQ(posSettingsNow(), (std::vector<int>{1, 0, 1, 1, 0, 0, 0}));
}

// The ATM layout shows the currency code; the typed letters replace as many letters as were
// typed, and an accepted dialog copies the code and the ATM positions into the image, changed or
// not.
TEST_F(PosDialog, AtmLayoutTakesOverTheCurrencyCodeAndPutsThePositionsIntoTheImage) {
    loadAtmImage();
    struct {
        const char* what;
        const char* typed;
        bool accept;
        const char* codeAfter;
    } cases[] = {
        {"three letters", "USD", true, "USD"},
        {"two letters replace the first two", "GB", true, "GBF"},
        {"an empty edit keeps the code", "", true, "CHF"},
        {"abbrechen", "JPY", false, "CHF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::memcpy(currencyCode, "CHF", 3);
        std::memcpy(deviceImage + IMG_CURRENCY_CODE, "CHF", 3);
        std::memset(deviceImage + IMG_ATM_POSITIONS, 0, 4);
        String shown;
        inPosDialog([&] {
            shown = Form9->FlatEdit3->Text;
            Form9->FlatEdit3->userType(c.typed);
            (c.accept ? Form9->SpeedButton2 : Form9->SpeedButton1)->userClick();
        });
        EXPECT_EQ(shown, "CHF");
        EXPECT_EQ(std::string(currencyCode, 3), c.codeAfter);
        // The image holds the configuration's code, for the next save.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(deviceImage) + IMG_CURRENCY_CODE, 3), c.codeAfter);
        EXPECT_EQ(imagePositions(),
                  c.accept ? (std::vector<int>{31, 40, 200, 255}) : (std::vector<int>{0, 0, 0, 0}));
        // The register number's checks do not apply to the currency code.
        EXPECT_EQ(posSettingsNow(), (std::vector<int>{1, 0, 1, 1, 0, 0, 0}));
    }
}

TEST_F(PosDialog, AnImageWithoutACurrencyCodeShowsAnEmptyEdit) {
    loadAtmImage();
    std::memset(currencyCode, 0, 3);
    String shown = "?";
    inPosDialog([&] { shown = Form9->FlatEdit3->Text; });
    EXPECT_EQ(shown, "");
}

TEST_F(PosDialog, AtmExtendedTakesOverOnlyPositionsFrom30To255) {
    loadAtmImage();
    struct {
        const char* what;
        const char* typed[4];
        bool accepted;
    } cases[] = {
        {"the limits", {"30", "255", "030", "100"}, true},
        {"29", {"29", "40", "200", "255"}, false},
        {"256", {"31", "40", "200", "256"}, false},
        {"an empty field", {"31", "", "200", "255"}, false},
        {"letters", {"31", "40", "2x0", "255"}, false},
        {"a negative number", {"-40", "40", "200", "255"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint8_t before[4] = {31, 40, 200, 255};
        std::memcpy(atmPositions, before, 4);
        recorder().messages.clear();
        std::vector<String> shown;
        bool open = false;
        std::vector<String> kept;
        inPosDialog([&] {
            inAtmExtended([&] {
                TEdit* edits[] = {Form17->Edit1, Form17->Edit2, Form17->Edit3, Form17->Edit4};
                for (int i = 0; i < 4; ++i) {
                    shown.push_back(edits[i]->Text);
                    edits[i]->userType(c.typed[i]);
                }
                Form17->SpeedButton2->userClick();
                open = stillOpen(Form17);
                for (TEdit* e : edits) kept.push_back(e->Text);
            });
        });
        EXPECT_EQ(shown, (std::vector<String>{"31", "40", "200", "255"}));
        EXPECT_EQ(open, !c.accepted);
        ASSERT_EQ(recorder().messages.size(), c.accepted ? 0u : 1u);
        if (c.accepted) {
            EXPECT_EQ(atmPositionsNow(), (std::vector<int>{30, 255, 30, 100}));
        } else {
            EXPECT_EQ(recorder().messages[0].text, "atm 0");
            EXPECT_EQ(atmPositionsNow(), (std::vector<int>{31, 40, 200, 255}));
            // The input stays as typed for the user to correct.
            EXPECT_EQ(kept, (std::vector<String>(c.typed, c.typed + 4)));
        }
    }
}

// Cancelling keeps atmPositions; the next showing presets the stored values again. The positions
// reach the image only when the POS dialog is accepted afterwards.
TEST_F(PosDialog, AtmPositionsReachTheImageOnlyThroughAnAcceptedPosDialog) {
    loadAtmImage();
    std::vector<String> shownAgain;
    inPosDialog([&] {
        inAtmExtended([] {
            Form17->Edit1->userType("99");
            Form17->SpeedButton1->userClick();
        });
        EXPECT_EQ(atmPositionsNow(), (std::vector<int>{31, 40, 200, 255}));
        inAtmExtended([&] {
            shownAgain = {Form17->Edit1->Text, Form17->Edit2->Text, Form17->Edit3->Text, Form17->Edit4->Text};
            Form17->Edit2->userType("77");
            Form17->SpeedButton2->userClick();
        });
        Form9->SpeedButton1->userClick();
    });
    EXPECT_EQ(shownAgain, (std::vector<String>{"31", "40", "200", "255"}));
    EXPECT_EQ(atmPositionsNow(), (std::vector<int>{31, 77, 200, 255}));
    EXPECT_EQ(imagePositions(), (std::vector<int>{31, 40, 200, 255}));

    inPosDialog([] { Form9->SpeedButton2->userClick(); });
    EXPECT_EQ(imagePositions(), (std::vector<int>{31, 77, 200, 255}));
}

} // namespace
