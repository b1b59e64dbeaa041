// The caption routines: every name of the mapping names a control of its kind, small language
// files change exactly the controls their lines reach, the shipped file gives every window its
// designed texts, and the first screen after start shows the file's texts.
#include "core/messages.h"
#include "dialogs/felder.h"
#include "dialogs/pos.h"
#include "language/captions.h"
#include "language/language_file.h"
#include "netscan/netzscan.h"
#include "tests/support/files_fixture.h"

#include <filesystem>
#include <functional>
#include <map>
#include <set>

namespace {

using namespace testsupport;
using platform::testing::whenModal;

std::filesystem::path shippedFile() {
    return std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "data" / "language.txt";
}

// What a target shows now: the caption, filter, list item, choice item, column or scan text.
String shownBy(TForm* form, const CaptionTarget& t) {
    TComponent* c = resolveCaptionTarget(form, t);
    if (!c) return "<no " + String(t.control) + ">";
    switch (t.kind) {
    case CaptionKind::Caption:
        return static_cast<TControl*>(c)->Caption;
    case CaptionKind::Menu:
        return static_cast<TMenuItem*>(c)->Caption;
    case CaptionKind::Filter:
        return static_cast<TOpenDialog*>(c)->Filter;
    case CaptionKind::List: {
        auto* box = static_cast<TComboBox*>(c);
        return t.item < box->Items.Count() ? box->Items[t.item] : String("<no item>");
    }
    case CaptionKind::Choice:
        return static_cast<TRadioGroup*>(c)->Items[t.item];
    case CaptionKind::Column:
        return static_cast<TListView*>(c)->Columns[std::size_t(t.item)].Caption;
    case CaptionKind::ScanText:
        return static_cast<TFNetzscan*>(c)->scanMessages[std::size_t(t.item)];
    }
    return {};
}

// Tests name controls by name, so that they build before every window has its controls.
String caption(TForm* form, const char* name) {
    return shownBy(form, {0, CaptionKind::Caption, name, 0});
}
String menu(const char* name) {
    return shownBy(Form1, {0, CaptionKind::Menu, name, 0});
}
String filter(const char* name) {
    return shownBy(Form1, {0, CaptionKind::Filter, name, 0});
}
String column(TForm* form, const char* name, int i) {
    return shownBy(form, {0, CaptionKind::Column, name, i});
}
// A combo box's or radio group's items joined by "|", and the selected index when there is one.
String items(TForm* form, const char* name) {
    TComponent* c = form ? form->FindComponent(name) : nullptr;
    const TStrings* list = nullptr;
    int selected = -1;
    if (auto* box = dynamic_cast<TComboBox*>(c)) list = &box->Items, selected = box->ItemIndex;
    if (auto* group = dynamic_cast<TRadioGroup*>(c)) list = &group->Items, selected = group->ItemIndex;
    if (!list) return "<no " + String(name) + ">";
    String joined;
    for (int i = 0; i < list->Count(); ++i) joined += (i ? "|" : "") + (*list)[i];
    return selected >= 0 ? joined + " [" + IntToStr(selected) + "]" : joined;
}

TForm* window(const char* routine) {
    for (const WindowCaptions& w : captionWindows())
        if (String(w.routine) == routine) return w.window();
    return nullptr;
}

// "t<first>|...|t<last>", the texts `lines` gives those lines.
String texts(int first, int last) {
    String joined;
    for (int k = first; k <= last; ++k) joined += (k > first ? "|t" : "t") + IntToStr(k);
    return joined;
}

// Section s with lines t0 .. t<n-1>.
std::vector<std::string> lines(int n) {
    std::vector<std::string> out;
    for (int k = 0; k < n; ++k) out.push_back("t" + std::to_string(k));
    return out;
}

// A language file holding the given sections (texts unquoted); the other sections are empty.
std::string languageFile(const std::map<int, std::vector<std::string>>& sections) {
    std::string out = "Deutsch\r\n";
    for (int s = 1; s <= LANGUAGE_SECTION_COUNT; ++s) {
        if (s > 1) out += "[" + std::to_string(s) + "]\r\n";
        auto found = sections.find(s);
        const std::vector<std::string> none;
        const auto& texts = found == sections.end() ? none : found->second;
        out += std::to_string(texts.size()) + "\r\n";
        for (const auto& t : texts) out += "\"" + t + "\"\r\n";
    }
    return out;
}

struct Captions : FilesTest {
    Captions() { startLate = true; }
};

TEST_F(Captions, EveryTargetNamesAControlOfItsKind) {
    startProgram();
    for (const WindowCaptions& w : captionWindows()) {
        SCOPED_TRACE(w.routine);
        TForm* form = w.window();
        ASSERT_NE(form, nullptr);
        // A list's items are appended in line order, so its lines must give items 0, 1, 2, ...
        std::map<String, int> nextItem;
        std::set<unsigned> indexes;
        String unresolved;
        for (const CaptionTarget& t : w.targets) {
            if (!resolveCaptionTarget(form, t))
                unresolved += " " + IntToStr(int(t.index)) + ":" + (t.control[0] ? t.control : "(window)");
            if (t.kind == CaptionKind::List) {
                EXPECT_EQ(t.item, nextItem[t.control]++) << "line " << t.index;
            }
            indexes.insert(t.index);
        }
        EXPECT_EQ(unresolved, "") << "lines whose name is no control of their kind";
        // Lines 0 .. last, none left out.
        EXPECT_EQ(indexes.size(), std::size_t(*indexes.rbegin() + 1));
        EXPECT_EQ(w.targets[0].index, 0u);
        EXPECT_EQ(String(w.targets[0].control), "") << "line 0 is the window's caption";
    }
}

struct FileCase {
    const char* name;
    std::map<int, std::vector<std::string>> sections;
    std::vector<std::pair<std::function<String()>, String>> shows; // what a control shows, expected
};

TEST_F(Captions, LinesReachTheirControls) {
    auto form = [](const char* routine) { return window(routine); };
    const String conversions =
        "1 : 1|Spiegeln|ASC II -> HEX|HEX -> ASC II (3 Ziffern)|HEX -> ASC II (2 Ziffern)";
    const String varTypes =
        "Daten|Datenz\xE4hler|DD/MM/YY|YY/MM/DD|MM/DD/YY|Tag|Monat|Jahr|HH:MM: SS|Stunde|Minute|Sekunde";
    auto edited = [](std::vector<std::string> texts, std::map<int, std::string> changes) {
        for (const auto& [k, text] : changes) texts[std::size_t(k)] = text;
        return texts;
    };
    const std::vector<FileCase> cases = {
        {"section 1: line 32 labels the menu entry and the link button; menus keep their accelerators",
         {{1, lines(48)}},
         {{[] { return caption(Form1, ""); }, "t0"},
          {[] { return caption(Form1, "Label20"); }, "t1"},
          // The status value wins over line 2: the status display is refreshed after the file.
          {[] { return caption(Form1, "Label21"); }, "8 none"},
          {[] { return caption(Form1, "FlatCheckBox19"); }, "t13"},
          {[] { return menu("RS2322"); }, "t32"},
          {[] { return caption(Form1, "RadioButton1"); }, "t32"},
          {[] { return menu("POS1"); }, "t26"},
          {[] { return menu("SetAVRFuses1"); }, "t31"},
          {[] { return caption(Form1, "GroupBox4"); }, "t37"},
          {[] { return filter("OpenDialog1"); }, "t38"},
          {[] { return filter("SaveDialog1"); }, "t42"},
          {[] { return menu("FirmwareInfo1"); }, "t43"},
          {[] { return caption(Form1, "RadioButton2"); }, "t45"},
          {[] { return menu("Einstellungen1"); }, "t47"}}},
        {"section 1: accelerators and empty texts",
         {{1, edited(lines(39),
                     {{0, ""}, {11, ""}, {14, "&Datei"}, {15, ""}, {16, "Speichern &unter..."}, {38, ""}})}},
         {{[] { return caption(Form1, ""); }, ""},
          {[] { return caption(Form1, "FlatCheckBox17"); }, ""},
          {[] { return menu("Datei"); }, "&Datei"},
          {[] { return menu("oeffnen1"); }, ""},
          {[] { return menu("Speichernunter1"); }, "Speichern &unter..."},
          {[] { return filter("OpenDialog1"); }, ""}}},
        {"section 3 with 9 lines: both lists keep their designed items",
         {{3, lines(9)}},
         {{[form] { return caption(form("applyForm2Text"), "Label23"); }, "t8"},
          {[form] { return items(form("applyForm2Text"), "FlatComboBox1"); }, conversions},
          {[form] { return items(form("applyForm2Text"), "FlatComboBox2"); }, varTypes},
          {[form] { return caption(form("applyForm2Text"), "SpeedButton1"); }, "abbrechen"}}},
        {"section 3 with 10 lines: the conversion list holds exactly one item",
         {{3, lines(10)}},
         {{[form] { return items(form("applyForm2Text"), "FlatComboBox1"); }, "t9"},
          {[form] { return items(form("applyForm2Text"), "FlatComboBox2"); }, varTypes}}},
        {"section 3 whole, an empty list item",
         {{3, edited(lines(28), {{14, ""}})}},
         {{[form] { return items(form("applyForm2Text"), "FlatComboBox1"); }, texts(9, 13)},
          {[form] { return items(form("applyForm2Text"), "FlatComboBox2"); }, "|" + texts(15, 25)},
          {[form] { return caption(form("applyForm2Text"), "SpeedButton2"); }, "t27"}}},
        {"section 10: a rebuilt list has no item selected",
         {{10, lines(10)}},
         {{[form] { return caption(form("applyForm9Text"), ""); }, "t0"},
          {[form] { return caption(form("applyForm9Text"), "Label1"); }, "t1"},
          {[form] { return items(form("applyForm9Text"), "FlatComboBox3"); }, "t8|t9"},
          {[form] { return items(form("applyForm9Text"), "FlatComboBox4"); },
           "Kein|(reserviert)|Alles|nur Zeichen|nur in beschr. Zeilen"}}},
        {"section 14 with 25 lines: ten presets",
         {{14, lines(25)}},
         {{[form] { return items(form("applyForm11Text"), "FlatComboBox1"); }, texts(15, 24)},
          {[form] { return items(form("applyForm11Text"), "FlatComboBox2"); }, texts(7, 11)},
          {[form] { return caption(form("applyForm11Text"), "FlatRadioButton2"); }, "t14"}}},
        {"section 14 with lines 14 and 26: the second text stands",
         {{14, lines(28)}},
         {{[form] { return caption(form("applyForm11Text"), "FlatRadioButton2"); }, "t26"},
          {[form] { return caption(form("applyForm11Text"), "Label4"); }, "t25"},
          {[form] { return caption(form("applyForm11Text"), "Label5"); }, "t27"}}},
        {"section 14 with 48 lines: thirty presets",
         {{14, lines(48)}},
         {{[form] { return items(form("applyForm11Text"), "FlatComboBox1"); },
           texts(15, 24) + "|" + texts(28, 47)}}},
        {"section 17: lines 3 and 4 label two controls each; choice items in place",
         {{17, lines(15)}},
         {{[form] { return caption(form("applyForm14Text"), "Label2"); }, "t3"},
          {[form] { return caption(form("applyForm14Text"), "Label5"); }, "t3"},
          {[form] { return caption(form("applyForm14Text"), "Label1"); }, "t4"},
          {[form] { return caption(form("applyForm14Text"), "Label4"); }, "t4"},
          {[form] { return items(form("applyForm14Text"), "RadioGroup1"); }, "t7|t8 [0]"},
          {[form] { return items(form("applyForm14Text"), "RadioGroup2"); }, "t9|t10 [0]"},
          {[form] { return caption(form("applyForm14Text"), "FlatCheckBox1"); }, "t14"}}},
        {"sections 21 and 24: list view columns and the scan window's texts",
         {{21, lines(4)}, {24, lines(23)}},
         {{[form] { return column(form("applyForm16Text"), "ListView1", 0); }, "t1"},
          {[form] { return column(form("applyForm16Text"), "ListView1", 1); }, "t2"},
          {[form] { return caption(form("applyForm16Text"), "SpeedButton1"); }, "t3"},
          {[] { return FNetzscan->scanMessages[TXT_SCAN_COL_DEVICE]; }, "t8"},
          {[] { return FNetzscan->scanMessages[TXT_SCAN_ACCEPT_NO_ROW]; }, "t21"},
          {[] { return FNetzscan->scanMessages[SCAN_MESSAGE_COUNT - 1]; }, ""},
          {[form] { return caption(form("applyNetzscanText"), "FlatButton1"); }, "t6"},
          {[form] { return caption(form("applyNetzscanText"), "Label1"); }, "t22"}}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(folder / "language.txt", languageFile(c.sections));
        createProgramWindows();
        for (std::size_t i = 0; i < c.shows.size(); ++i)
            EXPECT_EQ(c.shows[i].first(), c.shows[i].second) << i;
        Application->destroyForms();
    }
}

// Every line of every window section, each with a text of its own, reaches its target: the
// routines take their own window's table, and every kind of target is set. A target that two
// lines reach shows the later one.
TEST_F(Captions, EveryLineReachesItsTarget) {
    const std::map<String, int> sectionOf = {
        {"applyForm1Text", 1},   {"applyForm2Text", 3},   {"applyForm4Text", 4},   {"applyForm5Text", 5},
        {"applyForm6Text", 6},   {"applyForm7Text", 7},   {"applyForm8Text", 8},   {"applyForm9Text", 10},
        {"applyForm10Text", 12}, {"applyForm11Text", 14}, {"applyForm12Text", 16}, {"applyForm14Text", 17},
        {"applyForm15Text", 19}, {"applyForm16Text", 21}, {"applyForm17Text", 22}, {"applyNetzscanText", 24}};
    auto text = [](int section, unsigned k) {
        return "s" + std::to_string(section) + "k" + std::to_string(k);
    };
    std::map<int, std::vector<std::string>> sections;
    for (const WindowCaptions& w : captionWindows()) {
        const int s = sectionOf.at(w.routine);
        for (const CaptionTarget& t : w.targets)
            if (sections[s].size() <= t.index) sections[s].resize(t.index + 1);
        for (unsigned k = 0; k < sections[s].size(); ++k) sections[s][k] = text(s, k);
    }
    writeText(folder / "language.txt", languageFile(sections));
    startProgram();

    // The status display is built again after the file: its value and the configuration name win.
    const std::set<std::pair<String, String>> rebuilt = {{"applyForm1Text", "Label21"},
                                                         {"applyForm1Text", "GroupBox3"}};
    for (const WindowCaptions& w : captionWindows()) {
        const int s = sectionOf.at(w.routine);
        for (const CaptionTarget& t : w.targets) {
            if (rebuilt.count({w.routine, t.control})) continue;
            unsigned last = t.index;
            for (const CaptionTarget& u : w.targets)
                if (u.kind == t.kind && String(u.control) == t.control && u.item == t.item)
                    last = std::max(last, u.index);
            EXPECT_EQ(shownBy(w.window(), t), text(s, last))
                << w.routine << " line " << t.index << " " << t.control;
        }
    }
}

// The windows' targets as they stand, by routine and target position in its table; a list
// item with the length of its list, so that a file that drops designed items shows.
std::map<std::pair<String, std::size_t>, String> allShown() {
    std::map<std::pair<String, std::size_t>, String> shown;
    for (const WindowCaptions& w : captionWindows())
        for (std::size_t i = 0; i < w.targets.size(); ++i) {
            const CaptionTarget& t = w.targets[i];
            String text = shownBy(w.window(), t);
            if (auto* box = dynamic_cast<TComboBox*>(w.window()->FindComponent(t.control));
                box && t.kind == CaptionKind::List)
                text += " (of " + IntToStr(box->Items.Count()) + ")";
            shown[{w.routine, i}] = text;
        }
    return shown;
}

// The shipped file repeats the windows' designed texts line by line: loading it changes no
// caption, list, filter or column; it fills what has no designed text.
TEST_F(Captions, ShippedFileGivesEveryControlItsDesignedText) {
    startProgram();
    const auto designed = allShown();
    // The device menus keep their padding after the name, built in and from the file.
    EXPECT_EQ(menu("zrf1"), "&ZV   ");
    EXPECT_EQ(menu("POS1"), "&POS         ");
    Application->destroyForms();

    std::filesystem::copy_file(shippedFile(), folder / "language.txt");
    startProgram();
    const auto loaded = allShown();
    EXPECT_EQ(menu("zrf1"), "&ZV   ");
    EXPECT_EQ(menu("POS1"), "&POS         ");

    // Texts the windows have only from the file, or that the status display builds from it.
    const std::map<std::pair<String, String>, String> fromFile = {
        {{"applyForm15Text", ""}, "Verbindung"},
        {{"applyForm16Text", ""}, "Monitor"},
        {{"applyForm1Text", "GroupBox3"}, " ------- default.bin ------- "},
    };
    for (const WindowCaptions& w : captionWindows()) {
        for (std::size_t i = 0; i < w.targets.size(); ++i) {
            const CaptionTarget& t = w.targets[i];
            SCOPED_TRACE(String(w.routine) + " line " + IntToStr(int(t.index)) + " " + t.control);
            const String now = loaded.at({w.routine, i});
            auto special = fromFile.find({w.routine, t.control});
            if (special != fromFile.end())
                EXPECT_EQ(now, special->second);
            else if (t.kind == CaptionKind::ScanText)
                EXPECT_FALSE(now.empty());
            else
                EXPECT_EQ(now, designed.at({w.routine, i}));
        }
    }
}

// "default.vkm" of the ATM variant: the start-up load builds the configuration caption, the
// variant texts and the cell hints before the language file is read; the first screen must
// still show them from the file.
TEST_F(Captions, FirstScreenAfterAnAtmStartShowsTheFilesTexts) {
    ImageBuilder image;
    image.present({1});
    image.image(IMG_VARIANT) = ATM_VARIANT_CODE;
    image.write(folder / "default.bin");
    // Data field 1 on cells 42..45 (row 2, columns 3..6) of data set 0.
    config.deviceDataFormat = 2;
    config.dataSetEnabled[0] = 1;
    config.storeVarType[0][0] = 0;
    config.storeLength[0][0] = 4;
    config.storeEnabled[0][0] = 1;
    config.storePlaced[0][0] = 1;
    config.storeStartCell[0][0] = 43;
    config.storeRow[0][0] = 2;
    config.storeColumn[0][0] = 3;
    for (int k = 42; k < 46; ++k) config.cellMap[k][0] = 1;
    std::ostringstream text;
    writeConfigText(text, "default.bin", ScreenCaptions{});
    writeText(folder / "default.vkm", text.str());
    resetMainGlobals();
    std::filesystem::copy_file(shippedFile(), folder / "language.txt");

    startProgram();
    ASSERT_EQ(imageLoaded, 1);
    EXPECT_EQ(atmVariant, 1);
    EXPECT_EQ(Form1->GroupBox3->Caption.get(), " ------- default.vkm ------- ");
    EXPECT_EQ(Form1->POS1->Caption.get(), "ATM");
    EXPECT_EQ(Form9->Caption.get(), "ATM");
    EXPECT_EQ(Form9->Label1->Caption.get(), "W\xE4hrung:");
    EXPECT_EQ(Form1->cells[40 + 2]->Hint.get(), "Feld 1");
    EXPECT_EQ(Form1->cells[40 + 5]->Hint.get(), "Feld 1");
    EXPECT_EQ(Form1->cells[40 + 6]->Hint.get(), "");
    EXPECT_EQ(Form1->Label21->Caption.get(), "7 even");
    EXPECT_TRUE(recorder().messages.empty());
}

// A list that the file made shorter than the model's value has no item to select: taking a
// dialog over keeps the model's value instead of storing "no item".
TEST_F(Captions, ShortenedListsKeepTheModelsValue) {
    struct {
        const char* name;
        std::map<int, std::vector<std::string>> sections;
        std::function<void()> setModel;
        std::function<void()> open; // shows the dialog modally
        const char* routine;        // of the dialog
        std::function<std::vector<int>()> model;
    } cases[] = {
        {"field dialog: one conversion type",
         {{3, lines(10)}},
         [] {
             config.fieldVarType[4] = 0;
             config.fieldConversion[4] = 3;
             config.fieldLength[4] = 5;
             Form1->CONF5->Enabled = true;
             deviceImage[fieldEntryOffset(0, 4) + ENTRY_LENGTH] = 12;
         },
         [] { Form1->CONF5->userClick(); },
         "applyForm2Text",
         [] {
             return std::vector<int>{config.fieldConversion[4], config.fieldVarType[4],
                                     config.fieldLength[4]};
         }},
        {"device interface dialog: one handshake, one data format",
         {{5, lines(4)}},
         [] {
             config.deviceHandshake = 1;
             config.deviceDataFormat = 4;
         },
         [] { Form1->RS2322->Click(); },
         "applyForm5Text",
         [] {
             return std::vector<int>{config.deviceHandshake, config.deviceDataFormat};
         }},
        {"POS dialog: one scroll mode, one background",
         {{10, lines(11)}},
         [] {
             posSettings[posScrollMode] = 1;
             posSettings[posBackground] = 4;
         },
         [] { Form1->POS1->Click(); },
         "applyForm9Text",
         [] {
             return std::vector<int>{posSettings[posScrollMode], posSettings[posBackground]};
         }},
        {"data output dialog: one data format, ten presets",
         {{14, lines(25)}},
         [] {
             dataOutputGroup[dataOutDataFormat] = 3;
             dataOutputGroup[dataOutPreset] = 12;
         },
         [] { Form1->Datensenden2->Click(); },
         "applyForm11Text",
         [] {
             return std::vector<int>{dataOutputGroup[dataOutDataFormat], dataOutputGroup[dataOutPreset]};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetMainGlobals();
        writeText(folder / "language.txt", languageFile(c.sections));
        createProgramWindows();
        c.setModel();
        const std::vector<int> before = c.model();
        bool shown = false;
        whenModal([&](TForm& form) {
            shown = &form == window(c.routine);
            // "übernehmen" of each of these dialogs.
            if (auto* accept = dynamic_cast<TControl*>(form.FindComponent("SpeedButton2")))
                accept->userClick();
            else
                form.Close();
        });
        c.open();
        if (platform::testing::pendingModalActions() > 0) platform::testing::takeModalAction(); // not shown
        EXPECT_TRUE(shown);
        EXPECT_EQ(c.model(), before);
        Application->destroyForms();
    }
}

} // namespace
