/*
 * Writes each translated line of a window's section in the language file onto the control it
 * names. Each window listed in windows has a table of targets: a line index, a kind, a control
 * name and an item number. An applyFormNText call takes the index of the line just read into
 * languageLine and finds every target in its window's table with that index. resolveCaptionTarget
 * looks up the named control and checks that it has the right type for the kind and that the item
 * is in range. applyTarget then sets the control's caption, menu text, dialog filter, list item,
 * radio choice, column header or scan message. A window not yet created, an unknown name or a
 * control of the wrong kind makes that target do nothing.
 */
#include "language/captions.h"

#include "core/main.h"
#include "dialogs/atm.h"
#include "dialogs/datasend.h"
#include "dialogs/felder.h"
#include "dialogs/haltezeit.h"
#include "dialogs/info.h"
#include "dialogs/ip.h"
#include "dialogs/ip_config.h"
#include "dialogs/login.h"
#include "dialogs/monitor.h"
#include "dialogs/pos.h"
#include "dialogs/pos_extd.h"
#include "dialogs/progress.h"
#include "dialogs/schnittstelle.h"
#include "dialogs/video.h"
#include "language/language_file.h"
#include "netscan/netzscan.h"
#include "platform/controls.h"

#include <array>

namespace {

using K = CaptionKind;

// A plain Caption target; its item is 0 and never read.
constexpr CaptionTarget caption(unsigned k, const char* name) {
    return {k, K::Caption, name, 0};
}
constexpr CaptionTarget window(unsigned k) {
    return caption(k, "");
}
// The text replaces the Caption of the menu item with this name.
constexpr CaptionTarget menu(unsigned k, const char* name) {
    return {k, K::Menu, name, 0};
}
// The line becomes the dialog's whole Filter string, so one line of the file holds every pair of
// description and pattern.
constexpr CaptionTarget filter(unsigned k, const char* name) {
    return {k, K::Filter, name, 0};
}
constexpr CaptionTarget listItem(unsigned k, const char* name, int item) {
    return {k, K::List, name, item};
}
// Replaces the radio group's existing item at this position. The group must already hold that many
// items, or the target is skipped.
constexpr CaptionTarget choice(unsigned k, const char* name, int item) {
    return {k, K::Choice, name, item};
}
// Sets the header of an existing column; a column index past the view's columns is skipped.
constexpr CaptionTarget column(unsigned k, const char* name, int item) {
    return {k, K::Column, name, item};
}
// Targets the scan window itself through the empty name, and sets its run-time message slot entry.
constexpr CaptionTarget scanText(unsigned k, int entry) {
    return {k, K::ScanText, "", entry};
}

// Indices are positions within the window's section. An index may appear in several entries, and
// every one of them gets the same text.
const CaptionTarget form1Targets[] = {
    window(0),
    caption(1, "Label20"),
    caption(2, "Label21"),
    caption(3, "Label22"),
    caption(4, "Label24"),
    caption(5, "Label26"),
    caption(6, "Label27"),
    caption(7, "Label29"),
    caption(8, "Label30"),
    caption(9, "Label31"),
    caption(10, "Label33"),
    caption(11, "FlatCheckBox17"),
    caption(12, "FlatCheckBox18"),
    caption(13, "FlatCheckBox19"),
    menu(14, "Datei"),
    menu(15, "oeffnen1"),
    menu(16, "Speichernunter1"),
    menu(17, "Beenden1"),
    menu(18, "RS2321"),
    menu(19, "zrf1"),
    menu(20, "BINFile1"),
    menu(21, "tt1"),
    menu(22, "ZRFInfo1"),
    menu(23, "Einlesen1"),
    menu(24, "Netzwerk1"),
    menu(25, "IPAdresse1"),
    menu(26, "POS1"),
    menu(27, "Expert1"),
    menu(28, "Zeichensatzladen1"),
    menu(29, "Videosignal1"),
    menu(30, "Firmware1"),
    menu(31, "SetAVRFuses1"),
    // The device interface menu entry and the RS232 link button carry the same word.
    menu(32, "RS2322"),
    caption(32, "RadioButton1"),
    menu(33, "Halte1"),
    menu(34, "Datensenden2"),
    menu(35, "RLXUhrsetzen1"),
    caption(36, "GroupBox3"),
    caption(37, "GroupBox4"),
    filter(38, "OpenDialog1"),
    filter(39, "OpenDialog2"),
    filter(40, "OpenDialog3"),
    filter(41, "OpenDialog4"),
    filter(42, "SaveDialog1"),
    menu(43, "FirmwareInfo1"),
    caption(44, "Label35"),
    caption(45, "RadioButton2"),
    menu(46, "Monitor1"),
    menu(47, "Einstellungen1"),
};

const CaptionTarget form2Targets[] = {
    window(0),
    caption(1, "Label1"),
    caption(2, "Label5"),
    caption(3, "Label6"),
    caption(4, "Label7"),
    caption(5, "Label20"),
    caption(6, "Label21"),
    caption(7, "Label22"),
    caption(8, "Label23"),
    listItem(9, "FlatComboBox1", 0),
    listItem(10, "FlatComboBox1", 1),
    listItem(11, "FlatComboBox1", 2),
    listItem(12, "FlatComboBox1", 3),
    listItem(13, "FlatComboBox1", 4),
    listItem(14, "FlatComboBox2", 0),
    listItem(15, "FlatComboBox2", 1),
    listItem(16, "FlatComboBox2", 2),
    listItem(17, "FlatComboBox2", 3),
    listItem(18, "FlatComboBox2", 4),
    listItem(19, "FlatComboBox2", 5),
    listItem(20, "FlatComboBox2", 6),
    listItem(21, "FlatComboBox2", 7),
    listItem(22, "FlatComboBox2", 8),
    listItem(23, "FlatComboBox2", 9),
    listItem(24, "FlatComboBox2", 10),
    listItem(25, "FlatComboBox2", 11),
    caption(26, "SpeedButton1"),
    caption(27, "SpeedButton2"),
};

// Four labels and two buttons, after the title.
const CaptionTarget form4Targets[] = {
    window(0),
    caption(1, "Label1"),
    caption(2, "Label2"),
    caption(3, "Label3"),
    caption(4, "Label4"),
    caption(5, "SpeedButton1"),
    caption(6, "SpeedButton2"),
};

// The baud rate list is not translated.
const CaptionTarget form5Targets[] = {
    window(0),
    listItem(1, "FlatComboBox1", 0),
    listItem(2, "FlatComboBox1", 1),
    listItem(3, "FlatComboBox2", 0),
    listItem(4, "FlatComboBox2", 1),
    listItem(5, "FlatComboBox2", 2),
    listItem(6, "FlatComboBox2", 3),
    listItem(7, "FlatComboBox2", 4),
    caption(8, "SpeedButton1"),
    caption(9, "SpeedButton2"),
    caption(10, "Label1"),
    caption(11, "Label2"),
    caption(12, "Label3"),
};

// Only the window's title is translated.
const CaptionTarget form6Targets[] = {
    window(0),
};

const CaptionTarget form7Targets[] = {
    window(0), caption(1, "Button1"), caption(2, "Label1"), caption(3, "Label3"), caption(4, "Label5"),
};

const CaptionTarget form8Targets[] = {
    window(0),
    caption(1, "SpeedButton1"),
    caption(2, "SpeedButton2"),
    caption(3, "Label1"),
    caption(4, "Label2"),
    caption(5, "Label3"),
};

// The first-line and line-count lists hold numbers and are not translated.
const CaptionTarget form9Targets[] = {
    window(0),
    caption(1, "Label1"),
    caption(2, "Label2"),
    caption(3, "Label3"),
    caption(4, "Label4"),
    caption(5, "Label5"),
    caption(6, "Label6"),
    caption(7, "Label7"),
    listItem(8, "FlatComboBox3", 0),
    listItem(9, "FlatComboBox3", 1),
    listItem(10, "FlatComboBox4", 0),
    listItem(11, "FlatComboBox4", 1),
    listItem(12, "FlatComboBox4", 2),
    listItem(13, "FlatComboBox4", 3),
    listItem(14, "FlatComboBox4", 4),
    listItem(15, "FlatComboBox5", 0),
    listItem(16, "FlatComboBox5", 1),
    listItem(17, "FlatComboBox5", 2),
    listItem(18, "FlatComboBox5", 3),
    listItem(19, "FlatComboBox5", 4),
    listItem(20, "FlatComboBox5", 5),
    listItem(21, "FlatComboBox5", 6),
    listItem(22, "FlatComboBox6", 0),
    listItem(23, "FlatComboBox6", 1),
    listItem(24, "FlatComboBox6", 2),
    listItem(25, "FlatComboBox6", 3),
    listItem(26, "FlatComboBox6", 4),
    listItem(27, "FlatComboBox6", 5),
    listItem(28, "FlatComboBox6", 6),
    listItem(29, "FlatComboBox6", 7),
    caption(30, "SpeedButton1"),
    caption(31, "SpeedButton2"),
    caption(32, "SpeedButton3"),
};

// The send and reset buttons keep their symbols.
const CaptionTarget form10Targets[] = {
    window(0),
    caption(1, "Label1"),
    caption(2, "Label2"),
    caption(3, "Label3"),
    caption(4, "Label4"),
    caption(5, "CheckBox1"),
    caption(6, "CheckBox2"),
    caption(7, "CheckBox3"),
    caption(8, "CheckBox4"),
    caption(9, "SpeedButton1"),
    caption(10, "CheckBox5"),
};

// The preset list takes lines 15-24 and 28-47, up to 30 presets; line 26 labels the second
// interface button a second time, after line 14.
const CaptionTarget form11Targets[] = {
    window(0),
    caption(1, "SpeedButton1"),
    caption(2, "SpeedButton2"),
    caption(3, "FlatCheckBox1"),
    caption(4, "Label1"),
    caption(5, "Label2"),
    caption(6, "Label3"),
    listItem(7, "FlatComboBox2", 0),
    listItem(8, "FlatComboBox2", 1),
    listItem(9, "FlatComboBox2", 2),
    listItem(10, "FlatComboBox2", 3),
    listItem(11, "FlatComboBox2", 4),
    caption(12, "FlatCheckBox2"),
    caption(13, "FlatRadioButton1"),
    caption(14, "FlatRadioButton2"),
    listItem(15, "FlatComboBox1", 0),
    listItem(16, "FlatComboBox1", 1),
    listItem(17, "FlatComboBox1", 2),
    listItem(18, "FlatComboBox1", 3),
    listItem(19, "FlatComboBox1", 4),
    listItem(20, "FlatComboBox1", 5),
    listItem(21, "FlatComboBox1", 6),
    listItem(22, "FlatComboBox1", 7),
    listItem(23, "FlatComboBox1", 8),
    listItem(24, "FlatComboBox1", 9),
    caption(25, "Label4"),
    caption(26, "FlatRadioButton2"),
    caption(27, "Label5"),
    listItem(28, "FlatComboBox1", 10),
    listItem(29, "FlatComboBox1", 11),
    listItem(30, "FlatComboBox1", 12),
    listItem(31, "FlatComboBox1", 13),
    listItem(32, "FlatComboBox1", 14),
    listItem(33, "FlatComboBox1", 15),
    listItem(34, "FlatComboBox1", 16),
    listItem(35, "FlatComboBox1", 17),
    listItem(36, "FlatComboBox1", 18),
    listItem(37, "FlatComboBox1", 19),
    listItem(38, "FlatComboBox1", 20),
    listItem(39, "FlatComboBox1", 21),
    listItem(40, "FlatComboBox1", 22),
    listItem(41, "FlatComboBox1", 23),
    listItem(42, "FlatComboBox1", 24),
    listItem(43, "FlatComboBox1", 25),
    listItem(44, "FlatComboBox1", 26),
    listItem(45, "FlatComboBox1", 27),
    listItem(46, "FlatComboBox1", 28),
    listItem(47, "FlatComboBox1", 29),
};

// The keyword slot buttons keep their digits.
const CaptionTarget form12Targets[] = {
    window(0),
    caption(1, "SpeedButton1"),
    caption(2, "SpeedButton2"),
    caption(3, "Label1"),
    caption(4, "Label2"),
    caption(5, "Label3"),
    caption(6, "Label5"),
    caption(7, "Label6"),
    caption(8, "Label7"),
    caption(9, "Label8"),
    caption(10, "CheckBox1"),
    caption(11, "CheckBox2"),
    caption(12, "FlatRadioButton1"),
    caption(13, "FlatRadioButton2"),
    caption(14, "AKT1"),
    caption(15, "AKT2"),
    caption(16, "AKT3"),
    caption(17, "AKT4"),
    caption(18, "AKT5"),
    caption(19, "AKT6"),
    caption(20, "AKT7"),
    caption(21, "AKT8"),
};

// Source and target rows share their address and port words.
const CaptionTarget form14Targets[] = {
    window(0),
    caption(1, "GroupBox1"),
    caption(2, "GroupBox2"),
    caption(3, "Label2"),
    caption(3, "Label5"),
    caption(4, "Label1"),
    caption(4, "Label4"),
    caption(5, "SpeedButton1"),
    caption(6, "SpeedButton2"),
    choice(7, "RadioGroup1", 0),
    choice(8, "RadioGroup1", 1),
    choice(9, "RadioGroup2", 0),
    choice(10, "RadioGroup2", 1),
    caption(11, "Label3"),
    caption(12, "Label6"),
    caption(13, "Label8"),
    caption(14, "FlatCheckBox1"),
};

const CaptionTarget form15Targets[] = {
    window(0),
    caption(1, "Label1"),
    caption(2, "FlatButton1"),
    caption(3, "FlatButton2"),
};

// The two column headers of ListView1, then the button.
const CaptionTarget form16Targets[] = {
    window(0),
    column(1, "ListView1", 0),
    column(2, "ListView1", 1),
    caption(3, "SpeedButton1"),
};

const CaptionTarget form17Targets[] = {
    window(0),
    caption(1, "Label1"),
    caption(2, "Label6"),
    caption(3, "Label2"),
    caption(4, "Label3"),
    caption(5, "Label4"),
    caption(6, "Label5"),
    caption(7, "SpeedButton1"),
    caption(8, "SpeedButton2"),
};

// Lines 8-21 are the window's run-time texts: grid headers, status lines and messages.
const CaptionTarget netzscanTargets[] = {
    window(0),
    caption(1, "GroupBox1"),
    caption(2, "FlatButton2"),
    caption(3, "FlatButton5"),
    caption(4, "FlatButton6"),
    caption(5, "FlatButton8"),
    caption(6, "FlatButton1"),
    caption(7, "GroupBox2"),
    scanText(8, TXT_SCAN_COL_DEVICE),
    scanText(9, TXT_SCAN_COL_IP),
    scanText(10, TXT_SCAN_COL_PORT),
    scanText(11, TXT_SCAN_COL_MAC),
    scanText(12, TXT_SCAN_SET_DONE),
    scanText(13, TXT_SCAN_SET_FAILED),
    scanText(14, TXT_SCAN_DEVICE_LISTED),
    scanText(15, TXT_SCAN_SEND_NO_ROW),
    scanText(16, TXT_SCAN_NO_IP),
    scanText(17, TXT_SCAN_IP_INVALID),
    scanText(18, TXT_SCAN_DEVICE_NUMBER_INVALID),
    scanText(19, TXT_SCAN_SET_SENT),
    scanText(20, TXT_SCAN_NO_REPLY),
    scanText(21, TXT_SCAN_ACCEPT_NO_ROW),
    caption(22, "Label1"),
};

// Reads the global pointer each time it is called, not when the table is built. This lets the
// table exist before the window creation sequence runs, and a window still unset gives nullptr.
template <auto& Global> TForm* formOf() {
    return Global;
}

// The order is fixed: each applyFormNText below picks its entry by position. Form3 and Form13 have
// no entry, so from Form4 onward the position differs from the form number; applyForm10Text uses
// windows[8]. Inserting an entry means renumbering every function after it.
const std::array<WindowCaptions, 16> windows{{
    {"applyForm1Text", formOf<Form1>, form1Targets},
    {"applyForm2Text", formOf<Form2>, form2Targets},
    {"applyForm4Text", formOf<Form4>, form4Targets},
    {"applyForm5Text", formOf<Form5>, form5Targets},
    {"applyForm6Text", formOf<Form6>, form6Targets},
    {"applyForm7Text", formOf<Form7>, form7Targets},
    {"applyForm8Text", formOf<Form8>, form8Targets},
    {"applyForm9Text", formOf<Form9>, form9Targets},
    {"applyForm10Text", formOf<Form10>, form10Targets},
    {"applyForm11Text", formOf<Form11>, form11Targets},
    {"applyForm12Text", formOf<Form12>, form12Targets},
    {"applyForm14Text", formOf<Form14>, form14Targets},
    {"applyForm15Text", formOf<Form15>, form15Targets},
    {"applyForm16Text", formOf<Form16>, form16Targets},
    {"applyForm17Text", formOf<Form17>, form17Targets},
    {"applyNetzscanText", formOf<FNetzscan>, netzscanTargets},
}};

// Controls whose Caption the user sees as their text.
bool showsCaption(TComponent* c) {
    // A Caption target naming a control of any other type is skipped, even when FindComponent
    // finds it.
    return dynamic_cast<TForm*>(c) || dynamic_cast<TLabel*>(c) || dynamic_cast<TButton*>(c) ||
           dynamic_cast<TSpeedButton*>(c) || dynamic_cast<TCheckBox*>(c) || dynamic_cast<TRadioButton*>(c) ||
           dynamic_cast<TGroupBox*>(c);
}

// The static casts below rely on resolveCaptionTarget having already checked the type that belongs
// to the target's kind. A kind added there also needs its case here.
void applyTarget(TForm* form, const CaptionTarget& t) {
    TComponent* c = resolveCaptionTarget(form, t);
    if (!c) return;
    // Copied once from the shared buffer that the file reader fills for each line, so the text is
    // the line currently being delivered.
    const String text = languageLine;
    switch (t.kind) {
    case K::Caption:
        static_cast<TControl*>(c)->Caption = text;
        break;
    case K::Menu:
        static_cast<TMenuItem*>(c)->Caption = text;
        break;
    case K::Filter:
        static_cast<TOpenDialog*>(c)->Filter = text;
        break;
    case K::List: {
        auto* box = static_cast<TComboBox*>(c);
        // The file's items replace the designed ones; until its dialog presets it the list
        // has nothing selected.
        if (t.item == 0) {
            // Dropping the designed items means the file's lines make up the entire list. For
            // example, a section with three items for a box designed with five leaves three.
            box->Items.Clear();
            // Clearing the selection and the edit text keeps a stale designed entry from showing
            // until the owning dialog sets its own choice.
            box->ItemIndex = -1;
            box->Text = "";
        }
        box->Items.Add(text);
        break;
    }
    case K::Choice:
        // Overwrites in place; resolveCaptionTarget has checked that item is below Items.Count().
        static_cast<TRadioGroup*>(c)->Items.Set(t.item, text);
        break;
    case K::Column: {
        auto* view = static_cast<TListView*>(c);
        view->Columns[std::size_t(t.item)].Caption = text;
        // Tells the view that its column set has changed after the header text is written.
        view->columnsChanged();
        break;
    }
    case K::ScanText:
        // The index is below SCAN_MESSAGE_COUNT, as checked during resolution.
        static_cast<TFNetzscan*>(c)->scanMessages[std::size_t(t.item)] = text;
        break;
    }
}

// Scans the whole table, so every entry sharing the index is applied, and an index with no entry
// changes nothing.
void applyWindowText(const WindowCaptions& w, unsigned index) {
    TForm* form = w.window();
    // A line delivered before its window exists is dropped, not kept for later.
    if (!form) return;
    for (const CaptionTarget& t : w.targets)
        if (t.index == index) applyTarget(form, t);
}

} // namespace

// The caller gets a read-only view of the fixed table; the array is static, so the span stays
// valid for the life of the program.
std::span<const WindowCaptions> captionWindows() {
    return windows;
}

// Returns nullptr when there is no window, the name is unknown, the type does not fit the kind, or
// the item is out of range. For example, choice(7, "RadioGroup1", 0) resolves on a group of two
// items, while an item 2 would not.
TComponent* resolveCaptionTarget(TForm* window, const CaptionTarget& t) {
    if (!window) return nullptr;
    const String name = t.control;
    // An empty name means the window itself; any other name is looked up among the window's
    // components.
    TComponent* c = name.empty() ? window : window->FindComponent(name);
    if (!c) return nullptr;
    switch (t.kind) {
    case K::Caption:
        // Forms, labels, buttons, speed buttons, check boxes, radio buttons and group boxes
        // qualify, as tested in showsCaption.
        return showsCaption(c) ? c : nullptr;
    case K::Menu:
        return dynamic_cast<TMenuItem*>(c);
    case K::Filter:
        return dynamic_cast<TOpenDialog*>(c);
    case K::List:
        // Has no upper bound, since list items are appended rather than written to a slot; only a
        // negative item is refused.
        return t.item >= 0 ? dynamic_cast<TComboBox*>(c) : nullptr;
    case K::Choice: {
        auto* group = dynamic_cast<TRadioGroup*>(c);
        // The group must already hold the item, because applyTarget replaces it and never adds
        // one.
        return group && t.item >= 0 && t.item < group->Items.Count() ? group : nullptr;
    }
    case K::Column: {
        auto* view = dynamic_cast<TListView*>(c);
        return view && t.item >= 0 && std::size_t(t.item) < view->Columns.size() ? view : nullptr;
    }
    case K::ScanText: {
        auto* scan = dynamic_cast<TFNetzscan*>(c);
        return scan && t.item >= 0 && t.item < SCAN_MESSAGE_COUNT ? scan : nullptr;
    }
    }
    // Reached only for a kind value outside the enumerators handled above.
    return nullptr;
}

// Each apply function below takes the line index within its window's section and forwards it with
// that window's fixed entry in windows.
void applyForm1Text(unsigned index) {
    applyWindowText(windows[0], index);
}
void applyForm2Text(unsigned index) {
    applyWindowText(windows[1], index);
}
void applyForm4Text(unsigned index) {
    applyWindowText(windows[2], index);
}
void applyForm5Text(unsigned index) {
    applyWindowText(windows[3], index);
}
void applyForm6Text(unsigned index) {
    applyWindowText(windows[4], index);
}
void applyForm7Text(unsigned index) {
    applyWindowText(windows[5], index);
}
void applyForm8Text(unsigned index) {
    applyWindowText(windows[6], index);
}
void applyForm9Text(unsigned index) {
    applyWindowText(windows[7], index);
}
void applyForm10Text(unsigned index) {
    applyWindowText(windows[8], index);
}
void applyForm11Text(unsigned index) {
    applyWindowText(windows[9], index);
}
void applyForm12Text(unsigned index) {
    applyWindowText(windows[10], index);
}
void applyForm14Text(unsigned index) {
    applyWindowText(windows[11], index);
}
void applyForm15Text(unsigned index) {
    applyWindowText(windows[12], index);
}
void applyForm16Text(unsigned index) {
    applyWindowText(windows[13], index);
}
void applyForm17Text(unsigned index) {
    applyWindowText(windows[14], index);
}
void applyNetzscanText(unsigned index) {
    applyWindowText(windows[15], index);
}
