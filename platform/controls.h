// Controls: the visual and non-visual components the windows are built from.
//
// A control keeps its properties itself; its Qt widget is made only when its window is first
// shown, so windows that are never shown (and the hidden text screen) cost no widgets. Each
// user action has one entry point (userClick, userKeyPress, userMouseDown, ...): the widget
// calls it when the user acts, and tests call it to act as the user would.
#pragma once

#include "platform/component.h"
#include "platform/text.h"

#include <cstdint>
#include <memory>
#include <vector>

class QWidget;
class QObject;
class TWinControl;
class TForm;

using TColor = int;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
// System colours: the theme decides their look.
inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000);
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clInfoBk = clSystemColor | 24;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32;

// Virtual key codes of the keys the program reacts to.
inline constexpr unsigned short VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_ESCAPE = 27, VK_END = 35,
                                VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40,
                                VK_DELETE = 46;

using TMouseEvent =
    std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TKeyEvent = std::function<void(TObject* sender, unsigned short& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// A list of strings whose changes reach its owner.
class TStrings {
public:
    explicit TStrings(PropertyOwner* owner = nullptr, PropId id = PropId::Items) : owner_(owner), id_(id) {}
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings& other);

    int Add(const String& s);
    void Insert(int index, const String& s);
    void Delete(int index);
    void Clear();
    int Count() const { return int(items_.size()); }
    int IndexOf(const String& s) const;
    const String& operator[](int i) const { return items_.at(std::size_t(i)); }
    const String& Strings(int i) const { return items_.at(std::size_t(i)); }
    void Set(int i, const String& s);
    void Assign(const std::vector<String>& items);
    const std::vector<String>& items() const { return items_; }

private:
    void changed();
    std::vector<String> items_;
    PropertyOwner* owner_;
    PropId id_;
};

class TFont : public PropertyOwner {
public:
    explicit TFont(PropertyOwner* control) : control_(control) {}
    Property<String> Name{this, PropId::Font};
    Property<int> Size{this, PropId::Font, 8};
    Property<bool> Bold{this, PropId::Font, false};
    Property<TColor> Color{this, PropId::Font, clWindowText};
    void propertyChanged(PropId) override { control_->propertyChanged(PropId::Font); }

private:
    PropertyOwner* control_;
};

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    Property<TWinControl*> Parent{this, PropId::Layout, nullptr};
    Property<String> Caption{this, PropId::Caption};
    Property<bool> Visible{this, PropId::Visible, true};
    Property<bool> Enabled{this, PropId::Enabled, true};
    Property<int> Left{this, PropId::Geometry, 0};
    Property<int> Top{this, PropId::Geometry, 0};
    Property<int> Width{this, PropId::Geometry, 80};
    Property<int> Height{this, PropId::Geometry, 24};
    Property<TColor> Color{this, PropId::Color, clBtnFace};
    Property<String> Hint{this, PropId::Hint};
    Property<bool> ShowHint{this, PropId::ShowHint, false};
    TFont Font{this};

    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

    void SetBounds(int left, int top, int width, int height);

    // Runs OnClick, as calling Click from code does: whatever the enabled state.
    virtual void Click();

    // What the user's click does; nothing while the control or a parent is disabled or hidden.
    virtual void userClick();
    void userMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void userMouseMove(TShiftState shift, int x, int y);
    void userMouseUp(TMouseButton button, TShiftState shift, int x, int y);

    bool isShowing() const;       // visible itself and all its parents within its window
    bool isEnabledInTree() const; // enabled itself and all its parents
    TForm* parentForm() const;

    // --- widget side (platform internal) ---
    QWidget* widget() const { return widget_; }
    void realize(QWidget* parentWidget);
    void propertyChanged(PropId id) override;

protected:
    virtual QWidget* createWidget(QWidget* parent);
    virtual void syncWidget(PropId id);
    void syncAll();
    void dropWidget();
    // True while the control writes to its widget: the widget's change signals then come from
    // the program, not the user, and are not reported back (no feedback loops).
    bool syncing() const { return syncing_; }
    bool syncing_ = false;
    QWidget* widget_ = nullptr;

private:
    void linkParent();
    TWinControl* linkedParent_ = nullptr;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    // Tab visits the controls of one parent by it; those without one (-1) follow, in their
    // places on the screen: row by row from the top, each row from the left.
    int TabOrder = -1;
    // Tab and Shift+Tab pass over a control that is no tab stop; a click or the program still
    // gives it the focus.
    bool TabStop = true;

    int ControlCount() const { return int(controls_.size()); }
    TControl* Controls(int i) const { return controls_[std::size_t(i)]; }
    void SetFocus();
    bool Focused() const;

    // The key as the user types it: the form's preview first (KeyPreview), then the control's
    // own handler; either may swallow it by setting it to 0. Returns the key that remains.
    unsigned short userKeyDown(unsigned short key, TShiftState shift);
    char userKeyPress(char key);

    // --- platform internal ---
    void addChild(TControl* c);
    void removeChild(TControl* c);
    virtual QWidget* clientWidget() const { return widget_; }
    void realizeChildren();
    void applyTabOrder();
    std::vector<TWinControl*> tabOrdered() const; // the child controls in tab order

protected:
    // What the control does with a key that no handler swallowed.
    virtual void defaultKeyDown(unsigned short) {}
    virtual void defaultKeyPress(char) {}

private:
    std::vector<TControl*> controls_;
};

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);
    Property<TAlignment> Alignment{this, PropId::Alignment, taLeftJustify};
    bool AutoSize = true;
    bool Transparent = true;
    // A caption's "&" letter is shown underlined; Alt with it focuses FocusControl or, without
    // one, the next control of the label's parent that takes the focus.
    TWinControl* FocusControl = nullptr;
    void userAccelerator();

protected:
    QWidget* createWidget(QWidget* parent) override;
    void syncWidget(PropId id) override;
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* owner);

protected:
    QWidget* createWidget(QWidget* parent) override;
    void syncWidget(PropId id) override;
};

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* owner);
    Property<TBevelCut> BevelOuter{this, PropId::Other, bvRaised};
    Property<TAlignment> Alignment{this, PropId::Alignment, taCenter};

protected:
    QWidget* createWidget(QWidget* parent) override;
    void syncWidget(PropId id) override;
};
class TFlatPanel : public TPanel {
public:
    using TPanel::TPanel;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);
    int ModalResult = 0; // a click sets the form's ModalResult to this when it is not 0
    bool Default = false;
    bool Cancel = false;
    void Click() override;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void syncWidget(PropId id) override;
};

// The standard pictures a glyph button shows, drawn from the desktop's icon theme or the style.
enum TButtonGlyph { bgNone, bgClear, bgPause, bgPlay };

class TBitBtn : public TButton {
public:
    using TButton::TButton;
    Property<TButtonGlyph> Glyph{this, PropId::Other, bgNone};

protected:
    void syncWidget(PropId id) override;
};
class TFlatButton : public TButton {
public:
    using TButton::TButton;
};

// A button that can stay down. Buttons of one parent with the same GroupIndex (> 0) form a
// group in which one is down; AllowAllUp lets the down one be released by clicking it again.
class TSpeedButton : public TControl {
public:
    explicit TSpeedButton(TComponent* owner);
    int GroupIndex = 0;
    bool AllowAllUp = false;
    Property<bool> Down{this, PropId::Down, false};
    bool Flat = false;
    void userClick() override;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void syncWidget(PropId id) override;
    void propertyChanged(PropId id) override;
};
class TFlatSpeedButton : public TSpeedButton {
public:
    using TSpeedButton::TSpeedButton;
};

// Setting Checked to a different value runs OnClick, from code as from the user.
class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* owner);
    Property<bool> Checked{this, PropId::Checked, false};
    void userClick() override;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void syncWidget(PropId id) override;
    void propertyChanged(PropId id) override;
};
class TFlatCheckBox : public TCheckBox {
public:
    using TCheckBox::TCheckBox;
};

// Checking a radio button unchecks the others of its group (same parent and GroupIndex) and runs
// its OnClick; unchecking runs nothing.
class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* owner);
    Property<bool> Checked{this, PropId::Checked, false};
    int GroupIndex = 0;
    void userClick() override;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void syncWidget(PropId id) override;
    void propertyChanged(PropId id) override;
};
class TFlatRadioButton : public TRadioButton {
public:
    using TRadioButton::TRadioButton;
};

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* owner);
    Property<String> Text{this, PropId::Text}; // set by code: shown whole, the caret at the start
    // What the user types or pastes stops here (0 = no limit); text set by code is not cut.
    Property<int> MaxLength{this, PropId::MaxLength, 0};
    Property<bool> ReadOnly{this, PropId::ReadOnly, false};
    int SelStart = 0;
    int SelLength = 0;
    // Text the widget inserts other than by typed keys (pasted, dropped) comes in as one line,
    // without control characters. With this set it also passes OnKeyPress character by
    // character as typed text does; what the handler swallows stays out.
    bool FilterPastedText = false;
    TNotifyEvent OnChange;

    void SelectAll();
    // Replaces the whole text as the user would by selecting all and typing it.
    void userType(const String& text);

protected:
    QWidget* createWidget(QWidget* parent) override;
    void syncWidget(PropId id) override;
    void propertyChanged(PropId id) override;
    void defaultKeyDown(unsigned short key) override;
    void defaultKeyPress(char key) override;
    void textEditedByWidget(const String& text, int cursor);
    friend class QtBridge;

private:
    void userEdited(const String& text, int caret);
};
class TFlatEdit : public TEdit {
public:
    using TEdit::TEdit;
};

class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* owner);
    TStrings Lines{this, PropId::Text};
    bool ReadOnly = false;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void syncWidget(PropId id) override;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

// ItemIndex -1 is no selection. OnChange runs when the user picks an item or edits the text,
// not when code sets ItemIndex. Setting ItemIndex, also to the index it has, shows that item.
// Code setting Text selects the item of exactly that text, or none. In an editable box the user's
// text never becomes an item: typed text equal to an item apart from surrounding blanks selects
// it, any other text leaves the selection as it was; when the box loses the focus or takes
// Return, it shows the selected item's text again (nothing when none is selected).
class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* owner);
    TStrings Items{this, PropId::Items};
    Property<int, Notify::Always> ItemIndex{this, PropId::ItemIndex, -1};
    Property<String> Text{this, PropId::Text};
    Property<TComboBoxStyle> Style{this, PropId::Other, csDropDown};
    int MaxLength = 0;
    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;

    void userSelect(int index);
    void userType(const String& text); // editable combo boxes only

    // --- platform internal ---
    // The user's text is done with (focus lost, Return): the box shows the selected item again.
    void settleTypedText();

protected:
    QWidget* createWidget(QWidget* parent) override;
    void syncWidget(PropId id) override;
    void propertyChanged(PropId id) override;

private:
    void textEditedByWidget(const String& text);
    void typed(const String& text);
    int itemMatching(const String& text) const;
    int settledIndex_ = -1; // the selection apart from what the user types now
    bool typing_ = false;   // the text is the user's, not yet settled
};
class TFlatComboBox : public TComboBox {
public:
    using TComboBox::TComboBox;
};

enum TUDBtnType { btNext, btPrev };

// Up-down: two arrow buttons and the arrow keys step Position within Min..Max; an associated
// edit shows the position.
class TUpDown : public TWinControl {
public:
    explicit TUpDown(TComponent* owner);
    Property<int> Min{this, PropId::Range, 0};
    Property<int> Max{this, PropId::Range, 100};
    Property<int> Position{this, PropId::Position, 0};
    int Increment = 1;
    bool Wrap = false;
    TEdit* Associate = nullptr;
    std::function<void(TObject*, TUDBtnType)> OnClickButton;
    void userStep(TUDBtnType direction);

protected:
    QWidget* createWidget(QWidget* parent) override;
    void syncWidget(PropId id) override;
    void propertyChanged(PropId id) override;
    void defaultKeyDown(unsigned short key) override;
};

// Holding an arrow down repeats its click: the first repeat after SPIN_REPEAT_DELAY_MS, then one
// every SPIN_REPEAT_INTERVAL_MS.
inline constexpr int SPIN_REPEAT_DELAY_MS = 400, SPIN_REPEAT_INTERVAL_MS = 100;
class TSpinButton : public TWinControl {
public:
    explicit TSpinButton(TComponent* owner);
    TNotifyEvent OnUpClick;
    TNotifyEvent OnDownClick;
    void userUp();
    void userDown();

protected:
    QWidget* createWidget(QWidget* parent) override;
};

// Setting ItemIndex to a different value runs OnClick, from code as from the user.
class TRadioGroup : public TWinControl {
public:
    explicit TRadioGroup(TComponent* owner);
    TStrings Items{this, PropId::Items};
    Property<int> ItemIndex{this, PropId::ItemIndex, -1};
    int Columns = 1;
    void userSelect(int index);

protected:
    QWidget* createWidget(QWidget* parent) override;
    void syncWidget(PropId id) override;
    void propertyChanged(PropId id) override;
};

class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent* owner);
    Property<int> Min{this, PropId::Range, 0};
    Property<int> Max{this, PropId::Range, 100};
    Property<int> Position{this, PropId::Position, 0};

    // True while the widget's position waits for its next refresh (platform internal).
    bool refreshPending() const { return positionPending_; }

protected:
    QWidget* createWidget(QWidget* parent) override;
    void syncWidget(PropId id) override;

private:
    bool positionPending_ = false;
};

class TStatusBar : public TWinControl {
public:
    explicit TStatusBar(TComponent* owner);
    Property<String> SimpleText{this, PropId::Text};
    TStrings Panels{this, PropId::Items}; // the text of each panel

protected:
    QWidget* createWidget(QWidget* parent) override;
    void syncWidget(PropId id) override;
};

// Grid options; only editing and the focused cell's selection colour change behaviour here.
using TGridOptions = unsigned;
inline constexpr TGridOptions goFixedVertLine = 1, goFixedHorzLine = 2, goVertLine = 4, goHorzLine = 8,
                              goRangeSelect = 16, goDrawFocusSelected = 32, goEditing = 64;

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// String grid: Cells(col, row). Every change of the current cell, by the mouse, the keys, code
// setting Col or Row, or a row count that drops it, asks OnSelectCell first, which may refuse; the
// highlighted cell and the only cell that can be edited are the current one. Until a cell is
// selected none is current, highlighted or framed. With goEditing the user edits the current cell
// (a typed character, F2 or a double click start it); the typed text reaches Cells when the edit
// ends: Return, the current cell moving, editing switched off or the grid losing the focus; Escape
// drops it. The first fixed row stays at the top while the other rows scroll.
class TStringGrid : public TWinControl {
public:
    explicit TStringGrid(TComponent* owner);
    Property<int> ColCount{this, PropId::Items, 5};
    Property<int> RowCount{this, PropId::Items, 5};
    int FixedCols = 1;
    int FixedRows = 1;
    int DefaultColWidth = 64;
    int DefaultRowHeight = 24;
    Property<TGridOptions> Options{
        this, PropId::Other, goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect};
    TScrollStyle ScrollBars = ssBoth;
    Property<int> Col{this, PropId::Position, 1};
    Property<int> Row{this, PropId::Position, 1};
    std::function<void(TObject*, int col, int row, bool& canSelect)> OnSelectCell;

    String Cells(int col, int row) const;
    void SetCell(int col, int row, const String& text);
    void SetColWidth(int col, int width);
    bool userSelectCell(int col, int row);
    // The user types `text` over the current cell's text and leaves the edit open; false when the
    // grid takes no editing there.
    bool userEditCell(const String& text);
    bool editing() const; // an edit is open

    // --- platform internal ---
    // The moves of the cursor keys; a move from no current cell selects Col, Row.
    enum class Move { Up, Down, Left, Right, PageUp, PageDown, FirstCol, LastCol, FirstRow, LastRow };
    bool userMove(Move move, int pageRows);
    bool userOpenEdit(); // F2 or a double click: the current cell's text, all of it selected
    int widgetRow(int row) const { return row - headerRows(); }
    int gridRow(int widgetRow) const { return widgetRow + headerRows(); }

protected:
    QWidget* createWidget(QWidget* parent) override;
    void syncWidget(PropId id) override;
    void propertyChanged(PropId id) override;

private:
    int headerRows() const { return FixedRows > 0 ? 1 : 0; } // shown as the table's header
    bool editableHere() const;
    void keepCurrentInside();
    void showCurrent();
    void commitEdit();
    void storeCell(int col, int row, const String& text);
    std::vector<std::vector<String>> cells_; // [row][col]
    std::vector<int> colWidths_;
    int currentCol_ = 1, currentRow_ = 1; // the cell selected last; Col and Row return to it when refused
    bool hasCurrent_ = false;
    bool selecting_ = false;
};

class TListItem {
public:
    String Caption;
    std::vector<String> SubItems;
    int Index = 0;
};

class TListColumn {
public:
    String Caption;
    int Width = 80;
};

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

class TListView : public TWinControl {
public:
    explicit TListView(TComponent* owner);
    std::vector<TListColumn> Columns;
    TViewStyle ViewStyle = vsReport;
    bool RowSelect = true;
    TNotifyEvent OnSelectItem;

    // The items are the list; what they hold is read back at once. The widget follows them in
    // one deferred pass (see flushRows).
    TListItem* AddItem(const String& caption, std::vector<String> subItems = {});
    void ClearItems();
    void DeleteItem(int index); // nothing for an index outside the list
    int ItemCount() const { return int(items_.size()); }
    TListItem* Item(int i) { return items_.at(std::size_t(i)).item.get(); }
    int Selected() const { return selected_; } // -1: no row selected
    void userSelect(int index);
    void scrollToBottom();
    void columnsChanged() { propertyChanged(PropId::Other); }
    void itemChanged(int index);
    // Brings the widget up to date now (it happens by itself on the next pass of the event loop).
    void flushRows();
    // True while changes wait for that pass.
    bool passPending() const;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void syncWidget(PropId id) override;

private:
    // Each item has a key no other item of this list ever had; keys grow along the list, as items
    // are only appended. The widget's rows are known by the keys of the items they show.
    struct Row {
        std::unique_ptr<TListItem> item;
        std::uint64_t key;
        bool changed;
    };
    void scheduleFlush();
    std::vector<Row> items_;
    std::vector<std::uint64_t> shown_; // the widget's rows
    std::uint64_t nextKey_ = 1;
    bool scrollPending_ = false;
    std::uint64_t scrollKey_ = 0;   // the last item when the list was scrolled to its bottom; 0: none
    QObject* flushTimer_ = nullptr; // a child of the widget
    std::int64_t lastFlushMs_ = 0;
    int selected_ = -1;
};

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;
    // Assigning true starts the interval anew, also when the timer already runs.
    Property<bool, Notify::Always> Enabled{this, PropId::TimerEnabled, true};
    Property<int> Interval{this, PropId::Interval, 1000};
    TNotifyEvent OnTimer;
    void propertyChanged(PropId id) override;
    void fire(); // what the interval's end does (tests call it to skip the wait)
    bool running() const;

private:
    void restart();
    QObject* qtimer_ = nullptr;
};

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;
    Property<String> Caption{this, PropId::Caption};
    Property<bool> Visible{this, PropId::Visible, true};
    Property<bool> Enabled{this, PropId::Enabled, true};
    Property<bool> Checked{this, PropId::Checked, false};
    TNotifyEvent OnClick;

    void Add(TMenuItem* item);
    int Count() const { return int(items_.size()); }
    TMenuItem* Items(int i) const { return items_[std::size_t(i)]; }
    TMenuItem* ParentItem() const { return parent_; }
    void Click();
    void userClick(); // nothing while it or a parent menu is disabled or hidden

    // --- platform internal ---
    void propertyChanged(PropId id) override;
    void realizeInto(QObject* menuOrBar);
    QObject* action() const { return action_; }

private:
    std::vector<TMenuItem*> items_;
    TMenuItem* parent_ = nullptr;
    QObject* action_ = nullptr; // QAction
    QObject* menu_ = nullptr;   // QMenu when the item has sub-items
};

class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* owner);
    TMenuItem* Items; // the invisible root item
};

// File dialogs take filters as "text|pattern|text|pattern".
class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* owner);
    String Filter;
    int FilterIndex = 1;
    String InitialDir;
    String FileName;
    String DefaultExt;
    String Title;
    virtual bool Execute();

protected:
    bool save_ = false;
};
class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* owner);
};

// Builds a control as a window's design has it: owned by `owner`, named, placed inside `parent`.
template <class T>
T* createControl(TComponent* owner, TWinControl* parent, const String& name, int left, int top, int width,
                 int height) {
    auto* c = new T(owner);
    c->Name = name;
    c->SetBounds(left, top, width, height);
    c->Parent = parent;
    return c;
}
