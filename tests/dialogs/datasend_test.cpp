// The data output dialog as the menu "Daten senden" shows it: presetting from the model, the
// interface choice, the framing through presets or hex fields, the module number, and what
// "übernehmen", "abbrechen" and the close box leave in the model.
#include "dialogs/datasend.h"
#include "tests/support/editor_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

#include <array>
#include <cstring>
#include <string>

namespace {

using platform::testing::DialogRecorder;
using platform::testing::whenModal;
using testsupport::EditorTest;

using Row = std::array<std::string, 5>;
using ByteRow = std::array<int, 5>;

// Fixture for the tests of the data output dialog: each test starts from a zeroed data output
// group, baud index 8 and module number 0.
class DataOutputDialog : public EditorTest {
protected:
    // Zeroing the whole group gives preset 0 (individual framing), interface 0, empty framing
    // bytes and counts of 0. Only the baud index is set non-zero, to 8. The message text is set so
    // that a refused take-over records "datasend 0", which the module number test compares word
    // for word.
    void SetUp() override {
        EditorTest::SetUp();
        std::memset(dataOutputGroup, 0, sizeof dataOutputGroup);
        dataOutputGroup[dataOutBaudIndex] = 8;
        moduleNumber = 0;
        datasendMessages[TXT_DATASEND_MESSAGE] = "datasend 0";
    }
    void TearDown() override {
        // The message text is cleared before the base teardown, so no later test sees the text set
        // in SetUp.
        datasendMessages[TXT_DATASEND_MESSAGE].clear();
        EditorTest::TearDown();
    }

    // Opens the dialog from its menu item and runs `inside` in its modal loop.
    static void open(const std::function<void()>& inside) {
        // The action is queued before the click, so it runs inside the dialog's modal loop. The
        // check after the click shows that the queue was used up, so the dialog really opened
        // modally and ran `inside`.
        whenModal([inside](TForm&) { inside(); });
        Form1->Datensenden2->userClick();
        EXPECT_EQ(platform::testing::pendingModalActions(), 0u);
    }
    // Writes preset, all five prefix and suffix bytes and both counts, each cut to a uint8_t.
    // Bytes past a count are still written, so a test can see that the dialog leaves them alone.
    static void setFraming(int preset, ByteRow prefix, int prefixCount, ByteRow suffix, int suffixCount) {
        dataOutputGroup[dataOutPreset] = std::uint8_t(preset);
        for (int k = 0; k < 5; ++k) {
            dataOutputGroup[dataOutPrefix + k] = std::uint8_t(prefix[k]);
            dataOutputGroup[dataOutSuffix + k] = std::uint8_t(suffix[k]);
        }
        dataOutputGroup[dataOutPrefixCount] = std::uint8_t(prefixCount);
        dataOutputGroup[dataOutSuffixCount] = std::uint8_t(suffixCount);
    }
    // Reads the five edits' texts into a Row, so that a whole row can be compared at once.
    static Row texts(TFlatEdit* const edits[5]) {
        Row r;
        for (int k = 0; k < 5; ++k) r[k] = edits[k]->Text.get();
        return r;
    }
    // Reads five consecutive bytes of the group, starting at `first`, as ints;
    // bytes(dataOutPrefix) gives the prefix row.
    static ByteRow bytes(int first) {
        ByteRow r;
        for (int k = 0; k < 5; ++k) r[k] = dataOutputGroup[first + k];
        return r;
    }
    // True only if all ten prefix and suffix edits have the given Enabled state; a single field
    // that differs makes it false.
    static bool hexFieldsEnabled(bool enabled) {
        for (int k = 0; k < 5; ++k)
            if (Form11->prefixEdits[k]->Enabled != enabled || Form11->suffixEdits[k]->Enabled != enabled)
                return false;
        return true;
    }
    // Types each entry into the matching edit, empty strings included, so every field of the row
    // is set.
    static void typeRow(TFlatEdit* const edits[5], const Row& row) {
        for (int k = 0; k < 5; ++k) edits[k]->userType(row[k]);
    }
    // Collects the texts of the message dialogs recorded since the recorder was last cleared.
    static std::vector<String> messages() {
        std::vector<String> texts;
        for (const auto& m : DialogRecorder::instance().messages) texts.push_back(m.text);
        return texts;
    }
};

// Preset 0 shows "Individual" checked, the preset list disabled and the counted bytes as two
// upper-case hex digits. Bytes past the count show blank, as with 0x44 after a count of 2. A count
// of 9 still shows five fields. A non-zero preset shows list index preset minus 1 (2 gives 1) with
// empty, disabled fields, and 40 lies beyond the list, so its index is -1.
TEST_F(DataOutputDialog, TheFramingIsShownAsTheModelHasIt) {
    struct {
        const char* what;
        int preset;
        ByteRow prefix;
        int prefixCount;
        ByteRow suffix;
        int suffixCount;
        bool individual;
        int presetIndex;
        Row prefixShown, suffixShown;
    } cases[] = {
        // clang-format off
        {"hex bytes, only the counted ones", 0, {0x02, 0x1B, 0x44, 0, 0}, 2, {0x0D, 0x0A, 0, 0, 0}, 1, true, -1,
         {"02", "1B", "", "", ""}, {"0D", "", "", "", ""}},
        {"high bytes and small ones with two digits", 0, {0xA5, 0x05, 0xFF, 0x00, 0x80}, 5, {}, 0, true, -1,
         {"A5", "05", "FF", "00", "80"}, {"", "", "", "", ""}},
        {"a count above five shows five", 0, {1, 2, 3, 4, 5}, 9, {6, 7, 8, 9, 10}, 6, true, -1,
         {"01", "02", "03", "04", "05"}, {"06", "07", "08", "09", "0A"}},
        {"a preset: hex fields empty", 2, {0x02, 0x1B, 0, 0, 0}, 2, {0x0D, 0, 0, 0, 0}, 1, false, 1,
         {"", "", "", "", ""}, {"", "", "", "", ""}},
        {"a preset beyond the list selects nothing", 40, {}, 0, {}, 0, false, -1,
         {"", "", "", "", ""}, {"", "", "", "", ""}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case rewrites the full framing, so nothing from the previous case shows in the
        // fields.
        setFraming(c.preset, c.prefix, c.prefixCount, c.suffix, c.suffixCount);
        open([&] {
            EXPECT_EQ(Form11->FlatCheckBox2->Checked.get(), c.individual);
            EXPECT_EQ(Form11->FlatComboBox1->ItemIndex.get(), c.presetIndex);
            EXPECT_EQ(Form11->FlatComboBox1->Enabled.get(), !c.individual);
            EXPECT_TRUE(hexFieldsEnabled(c.individual));
            EXPECT_EQ(texts(Form11->prefixEdits), c.prefixShown);
            EXPECT_EQ(texts(Form11->suffixEdits), c.suffixShown);
            // SpeedButton1 is "abbrechen", so opening the dialog for a look leaves the model as it
            // was.
            Form11->SpeedButton1->userClick();
        });
    }
}

// Interface 0 checks the RS 232 radio, shows the baud and format lists and disables SpeedButton3;
// interface 1 hides the lists and enables it. On take-over the interface goes to both the group
// and config.imageOutInterface, and the baud index becomes the character '0' + index, so 9 gives
// '9'. The values of hidden lists are still stored.
TEST_F(DataOutputDialog, InterfaceBaudFormatAndModuleNumberRoundTrip) {
    struct {
        const char* what;
        int interface;
        int baud;
        int format;
        int module;
        bool clickOtherInterface;
        bool listsShown;
        bool arrowEnabled;
        int interfaceStored;
    } cases[] = {
        // clang-format off
        {"RS 232 kept", 0, 8, 0, 0, false, true, false, 0},
        {"RS 232 && RS 485 kept: lists hidden", 1, 3, 4, 17, false, false, true, 1},
        {"switched to RS 485: hidden lists still stored", 0, 9, 2, 255, true, false, true, 1},
        {"switched back to RS 232", 1, 0, 1, 99, true, true, false, 0},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dataOutputGroup[dataOutInterface] = std::uint8_t(c.interface);
        dataOutputGroup[dataOutBaudIndex] = std::uint8_t(c.baud);
        dataOutputGroup[dataOutDataFormat] = std::uint8_t(c.format);
        moduleNumber = std::uint8_t(c.module);
        // The -1 values show that the dialog itself writes the interface and baud character. 0x41
        // and 0x42 are marker values that must come through unchanged.
        config.imageOutInterface = -1;
        config.imageOutBaudChar = -1;
        config.imageOutExtraA = 0x41;
        config.imageOutExtraB = 0x42;
        open([&] {
            EXPECT_EQ(Form11->FlatRadioButton1->Checked.get(), c.interface == 0);
            EXPECT_EQ(Form11->FlatRadioButton2->Checked.get(), c.interface == 1);
            EXPECT_EQ(Form11->FlatComboBox3->ItemIndex.get(), c.baud);
            EXPECT_EQ(Form11->FlatComboBox2->ItemIndex.get(), c.format);
            EXPECT_EQ(Form11->FlatEdit11->Text.get(), std::to_string(c.module));
            // Clicking the other radio flips the interface, so the stored value follows the click
            // and not the model's earlier value.
            if (c.clickOtherInterface)
                (c.interface == 0 ? Form11->FlatRadioButton2 : Form11->FlatRadioButton1)->userClick();
            // Visibility is checked after any click, so it follows the interface chosen at the
            // moment of take-over.
            for (TControl* ctl : std::initializer_list<TControl*>{Form11->Label3, Form11->FlatComboBox3,
                                                                  Form11->Label4, Form11->FlatComboBox2})
                EXPECT_EQ(ctl->Visible.get(), c.listsShown) << ctl->Name;
            EXPECT_EQ(Form11->SpeedButton3->Enabled.get(), c.arrowEnabled);
            // SpeedButton2 is "übernehmen"; the checks below run after the dialog has closed.
            Form11->SpeedButton2->userClick();
        });
        EXPECT_EQ(dataOutputGroup[dataOutInterface], c.interfaceStored);
        EXPECT_EQ(config.imageOutInterface, c.interfaceStored);
        EXPECT_EQ(dataOutputGroup[dataOutBaudIndex], c.baud);
        EXPECT_EQ(config.imageOutBaudChar, '0' + c.baud);
        EXPECT_EQ(dataOutputGroup[dataOutDataFormat], c.format);
        EXPECT_EQ(moduleNumber, c.module);
        // No control edits them: they keep what the file or the device brought.
        EXPECT_EQ(config.imageOutExtraA, 0x41);
        EXPECT_EQ(config.imageOutExtraB, 0x42);
    }
}

// Choosing list entry 8 stores 8 as the index and '0' + 8, that is 56, as the baud character.
TEST_F(DataOutputDialog, TheChosenBaudRateIsStoredAsItsIndexAndCharacter) {
    open([] {
        Form11->FlatComboBox3->userSelect(8); // "  57600"
        Form11->FlatComboBox2->userSelect(3);
        Form11->SpeedButton2->userClick();
    });
    EXPECT_EQ(config.imageOutBaudChar, 56);
    EXPECT_EQ(dataOutputGroup[dataOutBaudIndex], 8);
    EXPECT_EQ(dataOutputGroup[dataOutDataFormat], 3);
}

// Baud index 12 and format 7 lie beyond the lists, so nothing is selected. Taking over with no
// selection keeps the model's values, and the baud character stays '<', which is '0' + 12.
TEST_F(DataOutputDialog, AListThatCannotShowTheModelsValueKeepsIt) {
    dataOutputGroup[dataOutBaudIndex] = 12;
    dataOutputGroup[dataOutDataFormat] = 7;
    config.imageOutBaudChar = '<';
    open([] {
        EXPECT_EQ(Form11->FlatComboBox3->ItemIndex.get(), -1);
        EXPECT_EQ(Form11->FlatComboBox2->ItemIndex.get(), -1);
        Form11->SpeedButton2->userClick();
    });
    EXPECT_EQ(dataOutputGroup[dataOutBaudIndex], 12);
    EXPECT_EQ(dataOutputGroup[dataOutDataFormat], 7);
    EXPECT_EQ(config.imageOutBaudChar, '<');
}

// With individual framing, each field's byte goes to the model and the count is the number of
// fields before the first empty one. "02", "", "1B" gives count 1 but bytes 02 22 1B, where the 22
// is kept from before. One digit or lower case is read as hex, so "A" gives 10. Choosing list
// index 1 stores preset 2, clears the bytes and keeps counts 3 and 4. With no preset chosen,
// preset, bytes and counts all become 0.
TEST_F(DataOutputDialog, TakingOverTheFraming) {
    struct {
        const char* what;
        bool individual;
        int presetIndex; // chosen in the list when not individual; -1 = none
        Row prefix, suffix;
        int preset;
        ByteRow prefixBytes, suffixBytes;
        int prefixCount, suffixCount;
    } cases[] = {
        // clang-format off
        {"bytes up to the first empty field count", true, -1, {"02", "", "1B", "", ""}, {"0D", "0A", "", "", ""}, 0,
         {0x02, 0x22, 0x1B, 0, 0}, {0x0D, 0x0A, 0x66, 0x77, 0}, 1, 2},
        {"one digit, lower case", true, -1, {"A", "1b", "f", "00", "Ff"}, {"", "7", "", "", ""}, 0,
         {10, 0x1B, 15, 0, 0xFF}, {0x44, 7, 0x66, 0x77, 0}, 5, 0},
        {"all empty: no framing", true, -1, {"", "", "", "", ""}, {"", "", "", "", ""}, 0,
         {0x11, 0x22, 0x33, 0, 0}, {0x44, 0x55, 0x66, 0x77, 0}, 0, 0},
        {"a preset: bytes cleared, counts kept", false, 1, {}, {}, 2, {}, {}, 3, 4},
        {"no preset chosen: no framing at all", false, -1, {}, {}, 0, {}, {}, 0, 0},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The model before: the hex framing 11 22 33 / 44 55 66 77 with counts 3 and 4. An empty
        // field leaves its byte as it was.
        setFraming(0, {0x11, 0x22, 0x33, 0, 0}, 3, {0x44, 0x55, 0x66, 0x77, 0}, 4);
        open([&] {
            // Unchecking "Individual" must disable the hex fields first; only then can the preset
            // list alone decide the framing.
            if (!c.individual) {
                Form11->FlatCheckBox2->userClick();
                EXPECT_TRUE(hexFieldsEnabled(false));
                // With index -1 nothing is selected, which is the "no preset chosen" case.
                if (c.presetIndex >= 0) Form11->FlatComboBox1->userSelect(c.presetIndex);
            } else {
                typeRow(Form11->prefixEdits, c.prefix);
                typeRow(Form11->suffixEdits, c.suffix);
            }
            Form11->SpeedButton2->userClick();
        });
        EXPECT_EQ(dataOutputGroup[dataOutPreset], c.preset);
        EXPECT_EQ(bytes(dataOutPrefix), c.prefixBytes);
        EXPECT_EQ(bytes(dataOutSuffix), c.suffixBytes);
        EXPECT_EQ(dataOutputGroup[dataOutPrefixCount], c.prefixCount);
        EXPECT_EQ(dataOutputGroup[dataOutSuffixCount], c.suffixCount);
    }
}

// Index 1 in the list is stored as preset 2 and opens again checked off with "Geovision" selected
// and the hex fields closed. Switching back to "Individual" and then cancelling must leave preset
// 2 in the model.
TEST_F(DataOutputDialog, AChosenPresetOpensAgainAsChosen) {
    setFraming(0, {0x02, 0, 0, 0, 0}, 1, {}, 0);
    open([] {
        Form11->FlatCheckBox2->userClick();   // "Individual" off
        Form11->FlatComboBox1->userSelect(1); // "Geovision"
        Form11->SpeedButton2->userClick();
    });
    open([] {
        EXPECT_FALSE(Form11->FlatCheckBox2->Checked.get());
        EXPECT_EQ(Form11->FlatComboBox1->Text.get(), "Geovision");
        EXPECT_TRUE(Form11->FlatComboBox1->Enabled.get());
        EXPECT_TRUE(hexFieldsEnabled(false));
        EXPECT_EQ(texts(Form11->prefixEdits), (Row{"", "", "", "", ""}));
        // Back to "Individual": the preset choice is cleared, the fields open for typing.
        Form11->FlatCheckBox2->userClick();
        EXPECT_EQ(Form11->FlatComboBox1->ItemIndex.get(), -1);
        EXPECT_FALSE(Form11->FlatComboBox1->Enabled.get());
        EXPECT_TRUE(hexFieldsEnabled(true));
        Form11->SpeedButton1->userClick();
    });
    EXPECT_EQ(dataOutputGroup[dataOutPreset], 2);
}

// Each typed string replaces the field's text. Only hex digits in either case pass, at most two
// characters are kept, and backspace deletes, so "E\b7" leaves "7". Pasting filters the same way
// and inserts at the cursor, so "g1-z" gives "1" and a later "b" gives "1b".
TEST_F(DataOutputDialog, HexFieldsTakeOnlyHexDigitsTypedOrPasted) {
    struct {
        const char* what;
        const char* typed;
        const char* shown;
    } typing[] = {
        // clang-format off
        {"digits and letters A-F", "0a", "0a"},
        {"other letters and signs are swallowed", "xG-9 F", "9F"},
        {"two characters at most", "123", "12"},
        {"backspace passes", "E\b7", "7"},
        // clang-format on
    };
    open([&] {
        // Four of the prefix and suffix edits are checked, each with every typing case in turn.
        for (TFlatEdit* e : {Form11->FlatEdit1, Form11->FlatEdit6, Form11->FlatEdit2, Form11->FlatEdit10}) {
            for (const auto& t : typing) {
                e->userType(t.typed);
                EXPECT_EQ(e->Text.get(), t.shown) << e->Name << ": " << t.what;
            }
        }
        // The module number has no filter.
        Form11->FlatEdit11->userType("x1");
        EXPECT_EQ(Form11->FlatEdit11->Text.get(), "x1");
        // Pasted into the widget: what is not a hex digit stays out.
        auto* line = static_cast<QLineEdit*>(Form11->FlatEdit7->widget());
        ASSERT_NE(line, nullptr);
        // The text is emptied first so that the pasted result can be seen on its own.
        Form11->FlatEdit7->Text = "";
        QApplication::clipboard()->setText("g1-z");
        line->paste();
        EXPECT_EQ(Form11->FlatEdit7->Text.get(), "1");
        QApplication::clipboard()->setText("b");
        line->paste();
        EXPECT_EQ(Form11->FlatEdit7->Text.get(), "1b");
        Form11->SpeedButton1->userClick();
    });
}

// Empty, non-numeric, 256 and -1 are refused: the dialog stays open, shows one message and writes
// nothing, so the module number stays 42 and the interface and baud index chosen in the dialog are
// dropped. 0 and 255, the ends of a byte, are taken over with the rest.
TEST_F(DataOutputDialog, AModuleNumberOutsideAByteIsRefusedAndNothingIsWritten) {
    struct {
        const char* typed;
        bool accepted;
        int stored;
    } cases[] = {
        // clang-format off
        {"", false, 42}, {"x", false, 42}, {"256", false, 42}, {"-1", false, 42},
        {"0", true, 0},  {"255", true, 255},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Cleared per case, so that messages() holds only this case's message.
        DialogRecorder::instance().clear();
        moduleNumber = 42;
        dataOutputGroup[dataOutInterface] = 0;
        dataOutputGroup[dataOutBaudIndex] = 8;
        bool stillOpen = false;
        open([&] {
            Form11->FlatComboBox3->userSelect(2);
            Form11->FlatRadioButton2->userClick();
            Form11->FlatEdit11->userType(c.typed);
            Form11->SpeedButton2->userClick();
            // After "übernehmen", ModalResult still mrNone means the dialog refused to close;
            // "abbrechen" then ends the modal loop so the test can go on.
            stillOpen = Form11->ModalResult == mrNone;
            if (stillOpen) Form11->SpeedButton1->userClick();
        });
        EXPECT_EQ(stillOpen, !c.accepted);
        EXPECT_EQ(messages(), c.accepted ? std::vector<String>{} : std::vector<String>{"datasend 0"});
        EXPECT_EQ(moduleNumber, c.stored);
        EXPECT_EQ(dataOutputGroup[dataOutInterface], c.accepted ? 1 : 0);
        EXPECT_EQ(dataOutputGroup[dataOutBaudIndex], c.accepted ? 2 : 8);
    }
}

// Both ways out leave the first 16 bytes of the group, the module number and
// config.imageOutInterface as they were, even after an interface click and typing into the hex and
// module fields.
TEST_F(DataOutputDialog, CancelAndTheCloseBoxTakeNothingOver) {
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "abbrechen");
        setFraming(0, {0x02, 0, 0, 0, 0}, 1, {0x03, 0, 0, 0, 0}, 1);
        moduleNumber = 5;
        unsigned char before[16];
        // The first 16 bytes are copied as a snapshot; the check after the dialog compares only
        // these.
        std::memcpy(before, dataOutputGroup, 16);
        open([&] {
            Form11->FlatRadioButton2->userClick();
            Form11->FlatEdit3->userType("FF");
            Form11->FlatEdit2->userType("");
            Form11->FlatEdit11->userType("77");
            if (closeBox)
                Form11->userCloseBox();
            else
                Form11->SpeedButton1->userClick();
        });
        EXPECT_EQ(std::memcmp(before, dataOutputGroup, 16), 0);
        EXPECT_EQ(moduleNumber, 5);
        EXPECT_EQ(config.imageOutInterface, 0);
    }
}

} // namespace
