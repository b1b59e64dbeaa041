// Edits, memos, combo boxes, up-down and spin buttons, radio groups.
#include "platform/controls.h"

#include "platform/application.h"
#include "platform/forms.h"
#include "platform/qt_glue.h"
#include "platform/sysutils.h"
#include "platform/testing.h"
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace platform;

namespace {

// Where a widget's own change (paste, drop, cut, undo) put new text into `old` to make `now`:
// the head and the tail the two share, the tail taken first and no further than the caret, which
// stands at the end of what was inserted. Between them lies the insertion.
struct Insertion {
    std::size_t before = 0, after = 0;
};
Insertion insertionOf(const String& old, const String& now, int caret) {
    Insertion at;
    const std::size_t limit = std::min(old.size(), now.size());
    const std::size_t tailLimit =
        std::min(limit, now.size() - std::size_t(std::clamp(caret, 0, int(now.size()))));
    while (at.after < tailLimit && old[old.size() - 1 - at.after] == now[now.size() - 1 - at.after])
        ++at.after;
    while (at.before < limit - at.after && old[at.before] == now[at.before]) ++at.before;
    return at;
}

// Inserted text as a one-line field takes it: a line break becomes a blank, any other control
// character stays out (typing cannot produce them, and the device would take them as commands).
String asOneLine(const String& text) {
    String out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += ' ';
        } else if (static_cast<unsigned char>(c) >= 32) {
            out += c;
        }
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Edits

TEdit::TEdit(TComponent* owner) : TWinControl(owner) {
    Color.setQuietly(clWindow);
}

QWidget* TEdit::createWidget(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    QObject::connect(e, &QLineEdit::textEdited, e, [this, e](const QString& text) {
        atBoundary([&] { textEditedByWidget(fromQ(text), e->cursorPosition()); });
    });
    QObject::connect(e, &QLineEdit::cursorPositionChanged, e, [this, e](int, int now) {
        if (!syncing()) {
            SelStart = now;
            SelLength = e->hasSelectedText() ? int(e->selectedText().size()) : 0;
            if (e->hasSelectedText()) SelStart = e->selectionStart();
        }
    });
    QObject::connect(e, &QLineEdit::selectionChanged, e, [this, e] {
        if (!syncing() && e->hasSelectedText()) {
            SelStart = e->selectionStart();
            SelLength = int(e->selectedText().size());
        }
    });
    return e;
}

void TEdit::syncWidget(PropId id) {
    auto* e = static_cast<QLineEdit*>(widget_);
    syncing_ = true;
    switch (id) {
    case PropId::Text:
        if (e->text() != toQ(Text)) e->setText(toQ(Text));
        e->setCursorPosition(std::min<int>(SelStart, int(Text->size())));
        break;
    case PropId::MaxLength:
        // The widget's own limit would cut text set by code; the control limits the user's input.
        break;
    case PropId::ReadOnly:
        e->setReadOnly(ReadOnly);
        break;
    default:
        syncing_ = false;
        TControl::syncWidget(id);
    }
    syncing_ = false;
}

void TEdit::propertyChanged(PropId id) {
    if (id == PropId::Text) {
        SelStart = 0;
        SelLength = 0;
    }
    TControl::propertyChanged(id);
    if (id == PropId::Text && OnChange) OnChange(this);
}

void TEdit::SelectAll() {
    SelStart = 0;
    SelLength = int(Text->size());
    if (widget_) static_cast<QLineEdit*>(widget_)->selectAll();
}

void TEdit::defaultKeyDown(unsigned short key) {
    if (key == VK_DELETE && !ReadOnly) {
        String t = Text;
        int start = std::clamp(SelStart, 0, int(t.size()));
        int length = SelLength > 0 ? SelLength : 1;
        if (start < int(t.size())) {
            t.erase(std::size_t(start), std::size_t(length));
            userEdited(t, start);
        }
    }
}

void TEdit::defaultKeyPress(char key) {
    if (ReadOnly) return;
    String t = Text;
    int start = std::clamp(SelStart, 0, int(t.size()));
    int length = std::clamp(SelLength, 0, int(t.size()) - start);
    if (key == '\b') {
        if (length > 0)
            t.erase(std::size_t(start), std::size_t(length));
        else if (start > 0)
            t.erase(std::size_t(--start), 1);
        else
            return;
    } else if (static_cast<unsigned char>(key) >= 32) {
        t.erase(std::size_t(start), std::size_t(length));
        if (MaxLength > 0 && int(t.size()) >= MaxLength) return;
        t.insert(std::size_t(start++), 1, key);
    } else {
        return;
    }
    userEdited(t, start);
}

// The user's edit keeps the caret where the edit left it, unlike text set by code.
void TEdit::userEdited(const String& text, int caret) {
    const bool changed = Text.get() != text;
    Text.setQuietly(text);
    SelStart = caret;
    SelLength = 0;
    if (widget_) syncWidget(PropId::Text);
    if (changed && OnChange) OnChange(this);
}

void TEdit::userType(const String& text) {
    if (!isShowing() || !isEnabledInTree()) return;
    SelectAll();
    if (text.empty()) {
        if (!Text->empty()) userKeyPress('\b');
        return;
    }
    for (char c : text) userKeyPress(c);
}

void TEdit::textEditedByWidget(const String& text, int cursor) {
    const Insertion at = insertionOf(Text, text, cursor);
    String kept = asOneLine(text.substr(at.before, text.size() - at.before - at.after));
    if (FilterPastedText && OnKeyPress) {
        String passed;
        for (char key : kept) {
            OnKeyPress(this, key);
            if (static_cast<unsigned char>(key) >= 32) passed += key;
        }
        kept = passed;
    }
    // As much as fits; text set by code beyond the limit leaves no room.
    if (MaxLength > 0) {
        const int room = std::max(0, MaxLength - int(at.before + at.after));
        if (int(kept.size()) > room) kept.resize(std::size_t(room));
    }
    const String accepted = text.substr(0, at.before) + kept + text.substr(text.size() - at.after);
    if (accepted != text) cursor = int(at.before + kept.size());
    Text.setQuietly(accepted);
    SelStart = cursor;
    SelLength = 0;
    if (accepted != text && widget_) syncWidget(PropId::Text);
    if (OnChange) OnChange(this);
}

TMemo::TMemo(TComponent* owner) : TWinControl(owner) {
    Color.setQuietly(clWindow);
}
QWidget* TMemo::createWidget(QWidget* parent) {
    return new QPlainTextEdit(parent);
}
void TMemo::syncWidget(PropId id) {
    auto* m = static_cast<QPlainTextEdit*>(widget_);
    if (id == PropId::Text) {
        String all;
        for (int i = 0; i < Lines.Count(); ++i) all += (i ? "\n" : "") + Lines[i];
        m->setPlainText(toQ(all));
        m->setReadOnly(ReadOnly);
    } else
        TControl::syncWidget(id);
}

// ---------------------------------------------------------------------------------------------
// Lists

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) {
    Color.setQuietly(clWindow);
}

namespace {

// An editable box settles the user's text when the focus leaves it (not for its own list) and on
// Return, which then goes on to the window as from an edit; the widget's own Return handling
// would put the text into the list.
class ComboWidget : public QComboBox {
public:
    ComboWidget(QWidget* parent, TComboBox* control) : QComboBox(parent), control_(control) {}

protected:
    void focusOutEvent(QFocusEvent* event) override {
        QComboBox::focusOutEvent(event);
        if (event->reason() != Qt::PopupFocusReason) atBoundary([this] { control_->settleTypedText(); });
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (isEditable() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            atBoundary([this] { control_->settleTypedText(); });
            event->ignore();
            return;
        }
        QComboBox::keyPressEvent(event);
    }

private:
    TComboBox* control_;
};

} // namespace

QWidget* TComboBox::createWidget(QWidget* parent) {
    auto* c = new ComboWidget(parent, this);
    c->setInsertPolicy(QComboBox::NoInsert);
    QObject::connect(c, &QComboBox::activated, c,
                     [this](int index) { atBoundary([&] { userSelect(index); }); });
    QObject::connect(c, &QComboBox::editTextChanged, c, [this](const QString& text) {
        if (syncing()) return;
        atBoundary([&] { textEditedByWidget(fromQ(text)); });
    });
    return c;
}

void TComboBox::syncWidget(PropId id) {
    auto* c = static_cast<QComboBox*>(widget_);
    syncing_ = true;
    switch (id) {
    case PropId::Other:
        c->setEditable(Style == csDropDown);
        break;
    case PropId::Items:
        c->clear();
        for (const String& s : Items.items()) c->addItem(toQ(s));
        c->setCurrentIndex(ItemIndex);
        if (Style == csDropDown) c->setEditText(toQ(Text));
        break;
    case PropId::ItemIndex:
    case PropId::Text:
        c->setCurrentIndex(ItemIndex);
        if (Style == csDropDown) c->setEditText(toQ(Text));
        break;
    default:
        syncing_ = false;
        TControl::syncWidget(id);
    }
    syncing_ = false;
}

void TComboBox::propertyChanged(PropId id) {
    if (id == PropId::ItemIndex) {
        if (ItemIndex < -1 || ItemIndex >= Items.Count()) ItemIndex.setQuietly(-1);
        Text.setQuietly(ItemIndex >= 0 ? Items[ItemIndex] : String());
    } else if (id == PropId::Items) {
        // A changed list keeps the selection only while its index still exists.
        if (ItemIndex >= Items.Count()) ItemIndex.setQuietly(-1);
        if (Style == csDropDownList) Text.setQuietly(ItemIndex >= 0 ? Items[ItemIndex] : String());
    } else if (id == PropId::Text) {
        // Code's text selects the item of exactly that text, any other text none.
        ItemIndex.setQuietly(Items.IndexOf(Text));
    }
    if (id == PropId::ItemIndex || id == PropId::Items || id == PropId::Text) {
        settledIndex_ = ItemIndex;
        if (id != PropId::Items) typing_ = false;
    }
    TControl::propertyChanged(id);
}

void TComboBox::userSelect(int index) {
    if (!isShowing() || !isEnabledInTree() || index < 0 || index >= Items.Count()) return;
    ItemIndex = index;
    if (widget_) syncWidget(PropId::ItemIndex);
    if (OnSelect) OnSelect(this);
    if (OnChange) OnChange(this);
}

void TComboBox::userType(const String& text) {
    if (!isShowing() || !isEnabledInTree() || Style != csDropDown) return;
    typed(text);
    if (widget_) syncWidget(PropId::Text);
    if (OnChange) OnChange(this);
}

// The item the user means by a text: the one of exactly that text, else the first that equals it
// apart from surrounding blanks (the baud rates stand right-aligned by leading blanks).
int TComboBox::itemMatching(const String& text) const {
    const int exact = Items.IndexOf(text);
    if (exact >= 0) return exact;
    const String wanted = Trim(text);
    for (int i = 0; i < Items.Count(); ++i)
        if (Trim(Items[i]) == wanted) return i;
    return -1;
}

void TComboBox::typed(const String& text) {
    Text.setQuietly(text);
    const int match = itemMatching(text);
    ItemIndex.setQuietly(match >= 0 ? match : settledIndex_);
    typing_ = true;
}

void TComboBox::textEditedByWidget(const String& text) {
    auto* edit = static_cast<QComboBox*>(widget_)->lineEdit();
    const int caret = edit ? edit->cursorPosition() : int(text.size());
    const Insertion at = insertionOf(Text, text, caret);
    const String kept = asOneLine(text.substr(at.before, text.size() - at.before - at.after));
    const String accepted = text.substr(0, at.before) + kept + text.substr(text.size() - at.after);
    typed(accepted);
    if (accepted != text && edit) {
        syncing_ = true;
        edit->setText(toQ(accepted));
        edit->setCursorPosition(int(at.before + kept.size()));
        syncing_ = false;
    }
    if (OnChange) OnChange(this);
}

void TComboBox::settleTypedText() {
    if (!typing_) return;
    typing_ = false;
    settledIndex_ = ItemIndex;
    Text.setQuietly(ItemIndex >= 0 ? Items[ItemIndex] : String());
    if (widget_) syncWidget(PropId::Text);
}

TUpDown::TUpDown(TComponent* owner) : TWinControl(owner) {
    Width = 17;
}

namespace {

// Two arrow buttons stacked in the control's rectangle; they repeat while held. The control
// itself takes the focus and the arrow keys.
class UpDownWidget : public QWidget {
public:
    UpDownWidget(QWidget* parent, TUpDown* control) : QWidget(parent) {
        setFocusPolicy(Qt::StrongFocus);
        auto* layout = new QVBoxLayout(this);
        // Room around the arrows for the focus frame.
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(0);
        for (TUDBtnType direction : {btNext, btPrev}) {
            auto* b = new QToolButton(this);
            b->setObjectName(direction == btNext ? "up" : "down");
            b->setArrowType(direction == btNext ? Qt::UpArrow : Qt::DownArrow);
            b->setFocusPolicy(Qt::NoFocus);
            b->setAutoRepeat(true);
            b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
            layout->addWidget(b);
            QObject::connect(b, &QToolButton::clicked, this,
                             [control, direction] { atBoundary([&] { control->userStep(direction); }); });
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus()) return;
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    void keyPressEvent(QKeyEvent* event) override {
        // The key-down rule has stepped already (see TUpDown::defaultKeyDown).
        int key = event->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right)
            event->accept();
        else
            QWidget::keyPressEvent(event);
    }
};

} // namespace

QWidget* TUpDown::createWidget(QWidget* parent) {
    return new UpDownWidget(parent, this);
}
void TUpDown::syncWidget(PropId id) {
    if (id != PropId::Range && id != PropId::Position) TControl::syncWidget(id);
}
void TUpDown::propertyChanged(PropId id) {
    if (id == PropId::Position && Associate) Associate->Text = IntToStr(Position);
    TControl::propertyChanged(id);
}
void TUpDown::defaultKeyDown(unsigned short key) {
    if (key == VK_UP || key == VK_RIGHT) userStep(btNext);
    if (key == VK_DOWN || key == VK_LEFT) userStep(btPrev);
}
// Within Min..Max; at a limit the position stays (or goes round with Wrap), the click runs.
void TUpDown::userStep(TUDBtnType direction) {
    if (!isShowing() || !isEnabledInTree()) return;
    int next = Position + (direction == btNext ? Increment : -Increment);
    if (next > Max) next = Wrap ? int(Min) : int(Max);
    if (next < Min) next = Wrap ? int(Max) : int(Min);
    Position = next;
    if (OnClickButton) OnClickButton(this, direction);
}

TSpinButton::TSpinButton(TComponent* owner) : TWinControl(owner) {
    Width = 20;
}
QWidget* TSpinButton::createWidget(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(box);
    auto* down = new QToolButton(box);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    // A button held down clicks again and again, after a pause, until it is released.
    for (QToolButton* b : {up, down}) {
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(SPIN_REPEAT_DELAY_MS);
        b->setAutoRepeatInterval(SPIN_REPEAT_INTERVAL_MS);
    }
    layout->addWidget(up);
    layout->addWidget(down);
    QObject::connect(up, &QToolButton::clicked, box, [this] { atBoundary([this] { userUp(); }); });
    QObject::connect(down, &QToolButton::clicked, box, [this] { atBoundary([this] { userDown(); }); });
    return box;
}
void TSpinButton::userUp() {
    if (isShowing() && isEnabledInTree() && OnUpClick) OnUpClick(this);
}
void TSpinButton::userDown() {
    if (isShowing() && isEnabledInTree() && OnDownClick) OnDownClick(this);
}

TRadioGroup::TRadioGroup(TComponent* owner) : TWinControl(owner) {}
QWidget* TRadioGroup::createWidget(QWidget* parent) {
    return new QGroupBox(parent);
}
void TRadioGroup::syncWidget(PropId id) {
    auto* g = static_cast<QGroupBox*>(widget_);
    if (id == PropId::Caption)
        g->setTitle(plainCaption(Caption));
    else if (id == PropId::Items || id == PropId::ItemIndex) {
        // The buttons stay while the group lives: choosing an item only checks it, so the focus stays
        // on the chosen button and the buttons keep their place in the tab order.
        QList<QRadioButton*> buttons = g->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
        while (buttons.size() > Items.Count()) delete buttons.takeLast();
        while (buttons.size() < Items.Count()) {
            auto* b = new QRadioButton(g);
            b->setAutoExclusive(false);
            const int i = int(buttons.size());
            QObject::connect(b, &QRadioButton::clicked, g, [this, i] { atBoundary([&] { userSelect(i); }); });
            if (!buttons.isEmpty()) QWidget::setTabOrder(buttons.last(), b);
            b->show();
            buttons.append(b);
        }
        const int columns = std::max(Columns, 1);
        const int rows = std::max((Items.Count() + columns - 1) / columns, 1);
        const int columnWidth = (Width - 16) / columns;
        const int rowHeight = std::max(18, (Height - 24) / rows);
        for (int i = 0; i < Items.Count(); ++i) {
            QRadioButton* b = buttons[i];
            b->setText(toQ(Items[i]));
            b->setChecked(i == ItemIndex);
            b->setGeometry(8 + (i / rows) * columnWidth, 18 + (i % rows) * rowHeight, columnWidth, rowHeight);
        }
    } else
        TControl::syncWidget(id);
}
void TRadioGroup::propertyChanged(PropId id) {
    TControl::propertyChanged(id);
    if (id == PropId::ItemIndex) Click();
}
void TRadioGroup::userSelect(int index) {
    if (!isShowing() || !isEnabledInTree() || index < 0 || index >= Items.Count()) return;
    ItemIndex = index;
    if (widget_) syncWidget(PropId::ItemIndex);
}
