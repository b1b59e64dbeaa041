// Caption routines: one per translated window. The language loader calls a window's routine for
// every text line of that window's section of "language.txt", with the line's index in the
// section, after putting the line's text in `languageLine`.
//
// What each line sets is data: per window a table of line index -> control name and kind of
// target. Names are looked up in the window when the line is applied, so the table stays the
// one place that knows the windows' control names; a name that names nothing of its kind sets
// nothing (and the mapping test reports it).
#pragma once

#include <cstdint>
#include <span>

class TComponent;
class TForm;

void applyForm1Text(unsigned index);
void applyForm2Text(unsigned index);
void applyForm4Text(unsigned index);
void applyForm5Text(unsigned index);
void applyForm6Text(unsigned index);
void applyForm7Text(unsigned index);
void applyForm8Text(unsigned index);
void applyForm9Text(unsigned index);
void applyForm10Text(unsigned index);
void applyForm11Text(unsigned index);
void applyForm12Text(unsigned index);
void applyForm14Text(unsigned index);
void applyForm15Text(unsigned index);
void applyForm16Text(unsigned index);
void applyForm17Text(unsigned index);
void applyNetzscanText(unsigned index);

enum class CaptionKind : std::uint8_t {
    Caption,  // Caption of the window (empty name) or of a label, button, check box, radio button, group box
    Menu,     // Caption of a menu item; "&" marks its accelerator
    Filter,   // Filter of a file dialog, "text|pattern|..."
    List,     // item list of a combo box: item 0 empties the list first, every later item is appended
    Choice,   // item `item` of a radio group, replaced in place
    Column,   // caption of column `item` of a list view
    ScanText, // entry `item` of the network scan window's scanMessages
};

struct CaptionTarget {
    unsigned index; // line of the window's section
    CaptionKind kind;
    const char* control; // name in the window; "" for the window itself and for scan texts
    int item;            // list item, choice item, column or scanMessages entry
};

struct WindowCaptions {
    const char* routine; // the caption routine that applies these targets
    TForm* (*window)();  // the window, as created at start-up
    std::span<const CaptionTarget> targets;
};

// The sixteen translated windows in the order of their sections.
std::span<const WindowCaptions> captionWindows();

// The component a target names in `window`, when it is of the target's kind (for scan texts:
// the window itself); nullptr otherwise.
TComponent* resolveCaptionTarget(TForm* window, const CaptionTarget& target);
