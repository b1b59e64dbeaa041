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
        e->setMaxLength(MaxLength > 0 ? MaxLength : 32767);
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
        SelStart = std::min<int>(SelStart, int(Text->size()));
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
            SelStart = start;
            Text = t;
            SelStart = start;
            if (widget_) syncWidget(PropId::Text);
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
    Text = t;
    SelStart = start;
    SelLength = 0;
    if (widget_) syncWidget(PropId::Text);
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
    String accepted = text;
    if (FilterPastedText && OnKeyPress) {
        // The inserted run is what lies between the part before and the part after that the old
        // and the new text share.
        const String old = Text;
        std::size_t limit = std::min(old.size(), text.size());
        std::size_t before = 0;
        while (before < limit && old[before] == text[before]) ++before;
        std::size_t after = 0;
        while (after < limit - before && old[old.size() - 1 - after] == text[text.size() - 1 - after])
            ++after;
        String kept;
        for (std::size_t i = before; i < text.size() - after; ++i) {
            char key = text[i];
            OnKeyPress(this, key);
            if (static_cast<unsigned char>(key) >= 32) kept += key;
        }
        accepted = text.substr(0, before) + kept + text.substr(text.size() - after);
        if (accepted != text) cursor = int(before + kept.size());
    }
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

QWidget* TComboBox::createWidget(QWidget* parent) {
    auto* c = new QComboBox(parent);
    QObject::connect(c, &QComboBox::activated, c,
                     [this](int index) { atBoundary([&] { userSelect(index); }); });
    QObject::connect(c, &QComboBox::editTextChanged, c, [this](const QString& text) {
        if (syncing()) return;
        atBoundary([&] {
            Text.setQuietly(fromQ(text));
            ItemIndex.setQuietly(Items.IndexOf(Text));
            if (OnChange) OnChange(this);
        });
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
        // The text decides the selection: an item's text selects it, any other text none.
        ItemIndex.setQuietly(Items.IndexOf(Text));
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
    Text.setQuietly(text);
    ItemIndex.setQuietly(Items.IndexOf(text));
    if (widget_) syncWidget(PropId::Text);
    if (OnChange) OnChange(this);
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
