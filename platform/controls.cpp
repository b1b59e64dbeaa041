#include "platform/controls.h"

#include "platform/application.h"
#include "platform/forms.h"
#include "platform/qt_glue.h"
#include "platform/sysutils.h"
#include "platform/testing.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>

using namespace platform;

// ---------------------------------------------------------------------------------------------
// Glue

namespace platform {

QString plainCaption(const String& caption) {
    String out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return toQ(out);
}

QColor toQColor(TColor color) {
    if ((color & clSystemColor) == clSystemColor) {
        QPalette p = QApplication::palette();
        switch (color & 0xFF) {
        case 5:
            return p.color(QPalette::Base);
        case 8:
            return p.color(QPalette::Text);
        case 24:
            return p.color(QPalette::ToolTipBase);
        default:
            return p.color(QPalette::Button);
        }
    }
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TControl* controlOf(QObject* widget) {
    for (QObject* o = widget; o; o = o->parent()) {
        QVariant v = o->property("vkmControl");
        if (v.isValid()) return reinterpret_cast<TControl*>(v.value<quintptr>());
    }
    return nullptr;
}

void atBoundary(const std::function<void()>& handler) {
    if (Application)
        Application->guard(handler);
    else
        handler();
}

unsigned short virtualKeyOf(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<unsigned short>(key);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<unsigned short>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<unsigned short>(112 + key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Delete:
        return VK_DELETE;
    default:
        return 0;
    }
}

TShiftState shiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier) s |= ssShift;
    if (modifiers & Qt::AltModifier) s |= ssAlt;
    if (modifiers & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

void refreshAtMost(QObject* widget, bool& pending, int ms, const std::function<void()>& apply) {
    if (pending) return;
    apply();
    pending = true;
    // The flag belongs to the widget's control, which drops the widget (and this timer) first.
    QTimer::singleShot(ms, widget, [&pending, apply] {
        pending = false;
        apply();
    });
}

EventBridge* EventBridge::instance() {
    static EventBridge* bridge = new EventBridge;
    return bridge;
}

static TMouseButton mouseButtonOf(Qt::MouseButton b) {
    return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
}

bool EventBridge::eventFilter(QObject* watched, QEvent* event) {
    QVariant v = watched->property("vkmControl");
    if (!v.isValid()) return false;
    auto* control = reinterpret_cast<TControl*>(v.value<quintptr>());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        QPoint p = me->position().toPoint();
        TShiftState shift = shiftOf(me->modifiers(), me->buttons());
        if (event->type() == QEvent::MouseButtonPress && control->OnMouseDown)
            atBoundary([&] { control->userMouseDown(mouseButtonOf(me->button()), shift, p.x(), p.y()); });
        else if (event->type() == QEvent::MouseButtonRelease && control->OnMouseUp)
            atBoundary([&] { control->userMouseUp(mouseButtonOf(me->button()), shift, p.x(), p.y()); });
        else if (event->type() == QEvent::MouseMove && control->OnMouseMove)
            atBoundary([&] { control->userMouseMove(shift, p.x(), p.y()); });
        return false;
    }
    case QEvent::KeyPress: {
        // A key goes to the control that has the focus (or to the window when none has); when
        // that control's widget lets it pass, it travels on to the parents, which leave it alone.
        QWidget* focus = QApplication::focusWidget();
        TControl* target = controlOf(focus ? static_cast<QObject*>(focus) : watched);
        if (!target || target->widget() != watched) return false;
        auto* wc = dynamic_cast<TWinControl*>(control);
        if (!wc) return false;
        auto* ke = static_cast<QKeyEvent*>(event);
        bool consumed = false;
        atBoundary([&] {
            unsigned short vk = virtualKeyOf(ke->key());
            if (vk && wc->userKeyDown(vk, shiftOf(ke->modifiers())) == 0) {
                consumed = true;
                return;
            }
            QString text = ke->text();
            if (text.size() != 1 && ke->key() != Qt::Key_Backspace) return;
            char ch = ke->key() == Qt::Key_Backspace ? '\b' : fromQ(text)[0];
            if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) ch = '\r';
            bool edit = dynamic_cast<TEdit*>(wc) != nullptr;
            // Printable characters and backspace are typed into an edit by the edit itself.
            bool typed = edit && (static_cast<unsigned char>(ch) >= 32 || ch == '\b');
            char remains = wc->userKeyPress(ch);
            consumed = remains == 0 || typed;
        });
        return consumed;
    }
    case QEvent::Close: {
        auto* form = dynamic_cast<TForm*>(control);
        if (!form || watched != form->widget()) return false;
        event->ignore();
        atBoundary([&] { form->userCloseBox(); });
        return true;
    }
    default:
        return false;
    }
}

} // namespace platform

// ---------------------------------------------------------------------------------------------
// TStrings

TStrings& TStrings::operator=(const TStrings& other) {
    items_ = other.items_;
    changed();
    return *this;
}
int TStrings::Add(const String& s) {
    items_.push_back(s);
    changed();
    return int(items_.size()) - 1;
}
void TStrings::Insert(int index, const String& s) {
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, s);
    changed();
}
void TStrings::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    items_.erase(items_.begin() + index);
    changed();
}
void TStrings::Clear() {
    items_.clear();
    changed();
}
int TStrings::IndexOf(const String& s) const {
    auto it = std::find(items_.begin(), items_.end(), s);
    return it == items_.end() ? -1 : int(it - items_.begin());
}
void TStrings::Set(int i, const String& s) {
    items_.at(std::size_t(i)) = s;
    changed();
}
void TStrings::Assign(const std::vector<String>& items) {
    items_ = items;
    changed();
}
void TStrings::changed() {
    if (owner_) owner_->propertyChanged(id_);
}

// ---------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
    dropWidget();
    if (linkedParent_) linkedParent_->removeChild(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    Left = left;
    Top = top;
    Width = width;
    Height = height;
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::userClick() {
    if (isShowing() && isEnabledInTree()) Click();
}

void TControl::userMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (isEnabledInTree() && OnMouseDown) OnMouseDown(this, button, shift, x, y);
}
void TControl::userMouseMove(TShiftState shift, int x, int y) {
    if (isEnabledInTree() && OnMouseMove) OnMouseMove(this, shift, x, y);
}
void TControl::userMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (isEnabledInTree() && OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

// A window's own visibility does not count: tests act on windows that are not on the screen.
bool TControl::isShowing() const {
    for (const TControl* c = this; c && !dynamic_cast<const TForm*>(c); c = c->Parent)
        if (!c->Visible) return false;
    return true;
}

bool TControl::isEnabledInTree() const {
    for (const TControl* c = this; c; c = c->Parent)
        if (!c->Enabled) return false;
    return true;
}

TForm* TControl::parentForm() const {
    for (const TControl* c = this; c; c = c->Parent)
        if (auto* f = dynamic_cast<const TForm*>(c)) return const_cast<TForm*>(f);
    return nullptr;
}

void TControl::linkParent() {
    TWinControl* now = Parent;
    if (now == linkedParent_) return;
    dropWidget();
    if (linkedParent_) linkedParent_->removeChild(this);
    linkedParent_ = now;
    if (now) {
        now->addChild(this);
        if (now->clientWidget() && Visible) realize(now->clientWidget());
    }
}

void TControl::propertyChanged(PropId id) {
    if (id == PropId::Layout) {
        linkParent();
        return;
    }
    // A hidden control gets its widget when it is first shown (see realizeChildren).
    if (id == PropId::Visible && !widget_ && Visible && linkedParent_ && linkedParent_->clientWidget()) {
        realize(linkedParent_->clientWidget());
        return;
    }
    if (widget_) syncWidget(id);
}

QWidget* TControl::createWidget(QWidget* parent) {
    return new QWidget(parent);
}

void TControl::realize(QWidget* parentWidget) {
    if (widget_) return;
    widget_ = createWidget(parentWidget);
    widget_->setProperty("vkmControl", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(this)));
    widget_->installEventFilter(EventBridge::instance());
    syncAll();
    if (auto* w = dynamic_cast<TWinControl*>(this)) w->realizeChildren();
}

void TControl::syncAll() {
    for (PropId id : {PropId::Caption, PropId::Geometry, PropId::Color, PropId::Hint, PropId::ShowHint,
                      PropId::Font, PropId::Checked, PropId::Down, PropId::Text, PropId::MaxLength,
                      PropId::ReadOnly, PropId::Items, PropId::ItemIndex, PropId::Range, PropId::Position,
                      PropId::Alignment, PropId::Other, PropId::Enabled, PropId::Visible})
        syncWidget(id);
}

void TControl::syncWidget(PropId id) {
    syncing_ = true;
    switch (id) {
    case PropId::Visible:
        widget_->setVisible(Visible);
        break;
    case PropId::Enabled:
        widget_->setEnabled(Enabled);
        break;
    case PropId::Geometry:
        widget_->setGeometry(Left, Top, Width, Height);
        break;
    case PropId::Hint:
        widget_->setToolTip(ShowHint ? toQ(Hint) : QString());
        break;
    case PropId::ShowHint:
        widget_->setToolTip(ShowHint ? toQ(Hint) : QString());
        break;
    case PropId::Font: {
        QFont f = widget_->font();
        if (!Font.Name->empty()) f.setFamily(toQ(Font.Name));
        f.setPointSize(Font.Size + 1); // the resource sizes were made for 96-dpi bitmap fonts
        f.setBold(Font.Bold);
        widget_->setFont(f);
        if (Font.Color != clWindowText) {
            QPalette p = widget_->palette();
            p.setColor(QPalette::WindowText, toQColor(Font.Color));
            p.setColor(QPalette::ButtonText, toQColor(Font.Color));
            widget_->setPalette(p);
        }
        break;
    }
    default:
        break;
    }
    syncing_ = false;
}

void TControl::dropWidget() {
    if (!widget_) return;
    if (auto* w = dynamic_cast<TWinControl*>(this))
        for (int i = 0; i < w->ControlCount(); ++i) w->Controls(i)->dropWidget();
    QWidget* w = widget_;
    widget_ = nullptr;
    w->removeEventFilter(EventBridge::instance());
    w->setProperty("vkmControl", QVariant());
    delete w;
}

// ---------------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
    for (TControl* c : controls_) c->Parent.setQuietly(nullptr);
    // The children's link back is cleared above; make their destructors not unlink again.
    for (TControl* c : controls_) c->propertyChanged(PropId::Layout);
    controls_.clear();
}

void TWinControl::addChild(TControl* c) {
    controls_.push_back(c);
}
void TWinControl::removeChild(TControl* c) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
}

void TWinControl::realizeChildren() {
    if (!clientWidget()) return;
    // Hidden controls (the text screen's 640 cells among them) cost no widget until shown.
    for (TControl* c : controls_)
        if (c->Visible) c->realize(clientWidget());
}

void TWinControl::SetFocus() {
    if (TForm* f = parentForm(); f && f != this) f->ActiveControl = this;
    if (widget_) widget_->setFocus();
}

bool TWinControl::Focused() const {
    TForm* f = parentForm();
    return f && f->ActiveControl.get() == this;
}

unsigned short TWinControl::userKeyDown(unsigned short key, TShiftState shift) {
    TForm* form = parentForm();
    if (form && form != this && form->KeyPreview && form->OnKeyDown) form->OnKeyDown(form, key, shift);
    if (key && OnKeyDown) OnKeyDown(this, key, shift);
    if (key) defaultKeyDown(key);
    return key;
}

char TWinControl::userKeyPress(char key) {
    TForm* form = parentForm();
    if (form && form != this && form->KeyPreview && form->OnKeyPress) form->OnKeyPress(form, key);
    if (key && OnKeyPress) OnKeyPress(this, key);
    if (key) defaultKeyPress(key);
    return key;
}

// ---------------------------------------------------------------------------------------------
// Simple controls

TLabel::TLabel(TComponent* owner) : TControl(owner) {
    Color.setQuietly(clBtnFace);
}
QWidget* TLabel::createWidget(QWidget* parent) {
    return new QLabel(parent);
}
void TLabel::syncWidget(PropId id) {
    auto* l = static_cast<QLabel*>(widget_);
    if (id == PropId::Caption)
        l->setText(plainCaption(Caption));
    else if (id == PropId::Alignment)
        l->setAlignment((Alignment == taCenter         ? Qt::AlignHCenter
                         : Alignment == taRightJustify ? Qt::AlignRight
                                                       : Qt::AlignLeft) |
                        Qt::AlignVCenter);
    else if (id == PropId::Geometry && AutoSize) {
        l->adjustSize();
        l->move(Left, Top);
        l->resize(std::max(l->sizeHint().width(), int(Width)), std::max(l->sizeHint().height(), int(Height)));
    } else if (id == PropId::Color && !Transparent) {
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, toQColor(Color));
        l->setPalette(p);
    } else
        TControl::syncWidget(id);
    if (id == PropId::Caption && AutoSize) syncWidget(PropId::Geometry);
}

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) {}
QWidget* TGroupBox::createWidget(QWidget* parent) {
    return new QGroupBox(parent);
}
void TGroupBox::syncWidget(PropId id) {
    if (id == PropId::Caption)
        static_cast<QGroupBox*>(widget_)->setTitle(plainCaption(Caption));
    else
        TControl::syncWidget(id);
}

TPanel::TPanel(TComponent* owner) : TWinControl(owner) {}
QWidget* TPanel::createWidget(QWidget* parent) {
    return new QLabel(parent);
}
void TPanel::syncWidget(PropId id) {
    auto* l = static_cast<QLabel*>(widget_);
    switch (id) {
    case PropId::Caption:
        l->setText(plainCaption(Caption));
        break;
    case PropId::Alignment:
        l->setAlignment((Alignment == taCenter         ? Qt::AlignHCenter
                         : Alignment == taRightJustify ? Qt::AlignRight
                                                       : Qt::AlignLeft) |
                        Qt::AlignVCenter);
        break;
    case PropId::Color: {
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, toQColor(Color));
        l->setPalette(p);
        break;
    }
    case PropId::Other:
        l->setFrameStyle(BevelOuter == bvNone
                             ? QFrame::NoFrame
                             : QFrame::Panel | (BevelOuter == bvLowered ? QFrame::Sunken : QFrame::Raised));
        break;
    default:
        TControl::syncWidget(id);
    }
}

TButton::TButton(TComponent* owner) : TWinControl(owner) {}
QWidget* TButton::createWidget(QWidget* parent) {
    auto* b = new QPushButton(parent);
    QObject::connect(b, &QPushButton::clicked, b, [this] { atBoundary([this] { userClick(); }); });
    return b;
}
void TButton::syncWidget(PropId id) {
    if (id == PropId::Caption)
        static_cast<QPushButton*>(widget_)->setText(toQ(Caption));
    else if (id == PropId::Other)
        static_cast<QPushButton*>(widget_)->setDefault(Default);
    else
        TControl::syncWidget(id);
}
void TButton::Click() {
    // A button with a modal result ends its modal window with it.
    if (ModalResult != mrNone)
        if (TForm* f = parentForm()) f->ModalResult = ModalResult;
    TControl::Click();
}

TSpeedButton::TSpeedButton(TComponent* owner) : TControl(owner) {}
QWidget* TSpeedButton::createWidget(QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(Flat);
    QObject::connect(b, &QToolButton::clicked, b, [this] { atBoundary([this] { userClick(); }); });
    return b;
}
void TSpeedButton::syncWidget(PropId id) {
    auto* b = static_cast<QToolButton*>(widget_);
    if (id == PropId::Caption)
        b->setText(toQ(Caption));
    else if (id == PropId::Down) {
        b->setCheckable(GroupIndex > 0);
        b->setChecked(Down);
    } else
        TControl::syncWidget(id);
}
void TSpeedButton::propertyChanged(PropId id) {
    // Going down releases the others of the group.
    if (id == PropId::Down && Down && GroupIndex > 0 && Parent)
        for (int i = 0; i < Parent->ControlCount(); ++i)
            if (auto* other = dynamic_cast<TSpeedButton*>(Parent->Controls(i));
                other && other != this && other->GroupIndex == GroupIndex)
                other->Down = false;
    TControl::propertyChanged(id);
}
void TSpeedButton::userClick() {
    if (!isShowing() || !isEnabledInTree()) return;
    if (GroupIndex > 0) {
        if (!Down)
            Down = true;
        else if (AllowAllUp)
            Down = false;
        if (widget_) syncWidget(PropId::Down);
    }
    Click();
}

// Check boxes and radio buttons: the toolkit's button reports the user's clicks and shows the
// caption and the checked state.
static QWidget* clickReporting(QAbstractButton* b, TControl* control) {
    QObject::connect(b, &QAbstractButton::clicked, b,
                     [control] { atBoundary([control] { control->userClick(); }); });
    return b;
}
static bool syncCheckable(QWidget* widget, PropId id, const String& caption, bool checked) {
    auto* b = static_cast<QAbstractButton*>(widget);
    if (id == PropId::Caption)
        b->setText(toQ(caption));
    else if (id == PropId::Checked)
        b->setChecked(checked);
    else
        return false;
    return true;
}

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner) {}
QWidget* TCheckBox::createWidget(QWidget* parent) {
    return clickReporting(new QCheckBox(parent), this);
}
void TCheckBox::syncWidget(PropId id) {
    if (!syncCheckable(widget_, id, Caption, Checked)) TControl::syncWidget(id);
}
void TCheckBox::propertyChanged(PropId id) {
    TControl::propertyChanged(id);
    if (id == PropId::Checked) Click();
}
void TCheckBox::userClick() {
    if (isShowing() && isEnabledInTree()) Checked = !Checked;
    if (widget_) syncWidget(PropId::Checked);
}

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner) {}
QWidget* TRadioButton::createWidget(QWidget* parent) {
    auto* b = new QRadioButton(parent);
    b->setAutoExclusive(false); // the group rule is ours
    return clickReporting(b, this);
}
void TRadioButton::syncWidget(PropId id) {
    if (!syncCheckable(widget_, id, Caption, Checked)) TControl::syncWidget(id);
}
void TRadioButton::propertyChanged(PropId id) {
    TControl::propertyChanged(id);
    if (id != PropId::Checked || !Checked) return;
    if (Parent)
        for (int i = 0; i < Parent->ControlCount(); ++i)
            if (auto* other = dynamic_cast<TRadioButton*>(Parent->Controls(i));
                other && other != this && other->GroupIndex == GroupIndex)
                other->Checked = false;
    Click();
}
void TRadioButton::userClick() {
    if (isShowing() && isEnabledInTree()) Checked = true;
    if (widget_) syncWidget(PropId::Checked);
}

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
    Text.setQuietly(text);
    SelStart = cursor;
    SelLength = 0;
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
    } else if (id == PropId::Text && Style == csDropDownList) {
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
QWidget* TUpDown::createWidget(QWidget* parent) {
    auto* s = new QSpinBox(parent);
    s->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    s->setStyleSheet("QSpinBox { color: transparent; background: transparent; border: none; }");
    QObject::connect(s, &QSpinBox::valueChanged, s, [this](int v) {
        if (syncing()) return;
        atBoundary([&] { userStep(v > Position ? btNext : btPrev); });
    });
    return s;
}
void TUpDown::syncWidget(PropId id) {
    auto* s = static_cast<QSpinBox*>(widget_);
    syncing_ = true;
    if (id == PropId::Range)
        s->setRange(std::min<int>(Min, Max), std::max<int>(Min, Max));
    else if (id == PropId::Position)
        s->setValue(Position);
    else {
        syncing_ = false;
        TControl::syncWidget(id);
    }
    syncing_ = false;
}
void TUpDown::propertyChanged(PropId id) {
    if (id == PropId::Position && Associate) Associate->Text = IntToStr(Position);
    TControl::propertyChanged(id);
}
void TUpDown::userStep(TUDBtnType direction) {
    if (!isShowing() || !isEnabledInTree()) return;
    int next = Position + (direction == btNext ? Increment : -Increment);
    if (next > Max) next = Wrap ? int(Min) : int(Max);
    if (next < Min) next = Wrap ? int(Max) : int(Min);
    Position = next;
    if (widget_) syncWidget(PropId::Position);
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
        for (QRadioButton* b : g->findChildren<QRadioButton*>()) delete b;
        int rows = (Items.Count() + std::max(Columns, 1) - 1) / std::max(Columns, 1);
        int columnWidth = (Width - 16) / std::max(Columns, 1);
        int rowHeight = rows ? std::max(18, (Height - 24) / rows) : 18;
        for (int i = 0; i < Items.Count(); ++i) {
            auto* b = new QRadioButton(toQ(Items[i]), g);
            b->setAutoExclusive(false);
            b->setChecked(i == ItemIndex);
            b->setGeometry(8 + (i / std::max(rows, 1)) * columnWidth,
                           18 + (i % std::max(rows, 1)) * rowHeight, columnWidth, rowHeight);
            b->show();
            QObject::connect(b, &QRadioButton::clicked, g, [this, i] { atBoundary([&] { userSelect(i); }); });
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

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) {}
QWidget* TProgressBar::createWidget(QWidget* parent) {
    return new QProgressBar(parent);
}
void TProgressBar::syncWidget(PropId id) {
    auto* p = static_cast<QProgressBar*>(widget_);
    if (id == PropId::Range) {
        p->setRange(Min, std::max<int>(Min, Max));
    } else if (id == PropId::Position) {
        refreshAtMost(p, positionPending_, 20,
                      [this, p] { p->setValue(std::clamp<int>(Position, Min, std::max<int>(Min, Max))); });
    } else {
        TControl::syncWidget(id);
    }
}

TStatusBar::TStatusBar(TComponent* owner) : TWinControl(owner) {}
QWidget* TStatusBar::createWidget(QWidget* parent) {
    return new QStatusBar(parent);
}
void TStatusBar::syncWidget(PropId id) {
    auto* s = static_cast<QStatusBar*>(widget_);
    if (id == PropId::Text || id == PropId::Items) {
        String all = SimpleText;
        for (int i = 0; i < Panels.Count(); ++i) all += (all.empty() ? "" : "   ") + Panels[i];
        s->showMessage(toQ(all));
    } else
        TControl::syncWidget(id);
}

TStringGrid::TStringGrid(TComponent* owner) : TWinControl(owner) {
    Color.setQuietly(clWindow);
}
String TStringGrid::Cells(int col, int row) const {
    if (row < 0 || col < 0 || std::size_t(row) >= cells_.size() ||
        std::size_t(col) >= cells_[std::size_t(row)].size())
        return {};
    return cells_[std::size_t(row)][std::size_t(col)];
}
void TStringGrid::SetCell(int col, int row, const String& text) {
    if (row < 0 || col < 0) return;
    if (cells_.size() <= std::size_t(row)) cells_.resize(std::size_t(row) + 1);
    auto& r = cells_[std::size_t(row)];
    if (r.size() <= std::size_t(col)) r.resize(std::size_t(col) + 1);
    r[std::size_t(col)] = text;
    if (widget_ && row < RowCount && col < ColCount) {
        auto* t = static_cast<QTableWidget*>(widget_);
        syncing_ = true;
        t->setItem(row, col, new QTableWidgetItem(toQ(text)));
        syncing_ = false;
    }
}
void TStringGrid::SetColWidth(int col, int width) {
    if (col < 0) return;
    if (colWidths_.size() <= std::size_t(col)) colWidths_.resize(std::size_t(col) + 1, -1);
    colWidths_[std::size_t(col)] = width;
    if (widget_) static_cast<QTableWidget*>(widget_)->setColumnWidth(col, width);
}
bool TStringGrid::userSelectCell(int col, int row) {
    if (!isShowing() || !isEnabledInTree() || col < FixedCols || row < FixedRows || col >= ColCount ||
        row >= RowCount)
        return false;
    bool canSelect = true;
    if (OnSelectCell) OnSelectCell(this, col, row, canSelect);
    if (canSelect) {
        Col = col;
        Row = row;
    }
    if (widget_) syncWidget(PropId::Position);
    return canSelect;
}
QWidget* TStringGrid::createWidget(QWidget* parent) {
    auto* t = new QTableWidget(parent);
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    QObject::connect(t, &QTableWidget::cellClicked, t,
                     [this](int row, int col) { atBoundary([&] { userSelectCell(col, row); }); });
    QObject::connect(t, &QTableWidget::cellChanged, t, [this, t](int row, int col) {
        if (syncing()) return;
        if (auto* item = t->item(row, col)) {
            if (cells_.size() <= std::size_t(row)) cells_.resize(std::size_t(row) + 1);
            auto& r = cells_[std::size_t(row)];
            if (r.size() <= std::size_t(col)) r.resize(std::size_t(col) + 1);
            r[std::size_t(col)] = fromQ(item->text());
        }
    });
    return t;
}
void TStringGrid::syncWidget(PropId id) {
    auto* t = static_cast<QTableWidget*>(widget_);
    syncing_ = true;
    if (id == PropId::Items) {
        t->setRowCount(RowCount);
        t->setColumnCount(ColCount);
        for (int c = 0; c < ColCount; ++c)
            t->setColumnWidth(c, std::size_t(c) < colWidths_.size() && colWidths_[std::size_t(c)] >= 0
                                     ? colWidths_[std::size_t(c)]
                                     : DefaultColWidth);
        for (int r = 0; r < RowCount; ++r) {
            t->setRowHeight(r, DefaultRowHeight);
            for (int c = 0; c < ColCount; ++c) {
                auto* item = new QTableWidgetItem(toQ(Cells(c, r)));
                if (r < FixedRows || c < FixedCols) {
                    item->setBackground(QApplication::palette().color(QPalette::Button));
                    item->setFlags(Qt::ItemIsEnabled);
                } else if (!Editable) {
                    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                }
                t->setItem(r, c, item);
            }
        }
    } else if (id == PropId::Position) {
        t->setCurrentCell(Row, Col);
    } else {
        syncing_ = false;
        TControl::syncWidget(id);
    }
    syncing_ = false;
}

TListView::TListView(TComponent* owner) : TWinControl(owner) {
    Color.setQuietly(clWindow);
}
TListItem* TListView::AddItem(const String& caption, std::vector<String> subItems) {
    auto item = std::make_unique<TListItem>();
    item->Caption = caption;
    item->SubItems = std::move(subItems);
    item->Index = int(items_.size());
    items_.push_back(std::move(item));
    if (widget_) {
        auto* t = static_cast<QTreeWidget*>(widget_);
        QStringList columns{toQ(items_.back()->Caption)};
        for (const String& s : items_.back()->SubItems) columns << toQ(s);
        t->addTopLevelItem(new QTreeWidgetItem(columns));
    }
    return items_.back().get();
}
void TListView::itemChanged(int index) {
    if (!widget_ || index < 0 || index >= ItemCount()) return;
    auto* t = static_cast<QTreeWidget*>(widget_);
    if (QTreeWidgetItem* w = t->topLevelItem(index)) {
        w->setText(0, toQ(items_[std::size_t(index)]->Caption));
        for (std::size_t i = 0; i < items_[std::size_t(index)]->SubItems.size(); ++i)
            w->setText(int(i) + 1, toQ(items_[std::size_t(index)]->SubItems[i]));
    }
}
void TListView::DeleteItem(int index) {
    if (index < 0 || index >= ItemCount()) return;
    items_.erase(items_.begin() + index);
    for (int i = index; i < ItemCount(); ++i) items_[std::size_t(i)]->Index = i;
    if (selected_ == index)
        selected_ = -1;
    else if (selected_ > index)
        --selected_;
    if (widget_) delete static_cast<QTreeWidget*>(widget_)->takeTopLevelItem(index);
}
void TListView::ClearItems() {
    items_.clear();
    selected_ = -1;
    if (widget_) static_cast<QTreeWidget*>(widget_)->clear();
}
void TListView::userSelect(int index) {
    if (!isShowing() || !isEnabledInTree() || index < -1 || index >= ItemCount()) return;
    selected_ = index;
    if (OnSelectItem) OnSelectItem(this);
}
void TListView::scrollToBottom() {
    if (widget_) static_cast<QTreeWidget*>(widget_)->scrollToBottom();
}
QWidget* TListView::createWidget(QWidget* parent) {
    auto* t = new QTreeWidget(parent);
    t->setRootIsDecorated(false);
    t->setUniformRowHeights(true);
    QObject::connect(t, &QTreeWidget::itemSelectionChanged, t, [this, t] {
        if (syncing()) return;
        QTreeWidgetItem* current = t->currentItem();
        atBoundary([&] { userSelect(current ? t->indexOfTopLevelItem(current) : -1); });
    });
    return t;
}
void TListView::syncWidget(PropId id) {
    auto* t = static_cast<QTreeWidget*>(widget_);
    syncing_ = true;
    if (id == PropId::Other) {
        QStringList headers;
        for (const TListColumn& c : Columns) headers << toQ(c.Caption);
        t->setColumnCount(std::max<int>(1, int(Columns.size())));
        t->setHeaderLabels(headers);
        for (std::size_t i = 0; i < Columns.size(); ++i) t->setColumnWidth(int(i), Columns[i].Width);
        if (t->topLevelItemCount() != ItemCount()) {
            t->clear();
            for (auto& item : items_) {
                QStringList columns{toQ(item->Caption)};
                for (const String& s : item->SubItems) columns << toQ(s);
                t->addTopLevelItem(new QTreeWidgetItem(columns));
            }
        }
    } else {
        syncing_ = false;
        TControl::syncWidget(id);
    }
    syncing_ = false;
}

// ---------------------------------------------------------------------------------------------
// Timer

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}
TTimer::~TTimer() {
    delete qtimer_;
}

void TTimer::propertyChanged(PropId id) {
    if (id == PropId::TimerEnabled || id == PropId::Interval) restart();
}

void TTimer::restart() {
    if (!qtimer_) {
        if (!QCoreApplication::instance()) return;
        auto* t = new QTimer;
        QObject::connect(t, &QTimer::timeout, t, [this] { atBoundary([this] { fire(); }); });
        qtimer_ = t;
    }
    auto* t = static_cast<QTimer*>(qtimer_);
    t->stop();
    if (Enabled && Interval > 0 && OnTimer) t->start(Interval);
}

bool TTimer::running() const {
    return qtimer_ && static_cast<QTimer*>(qtimer_)->isActive();
}

void TTimer::fire() {
    if (OnTimer) OnTimer(this);
}

// ---------------------------------------------------------------------------------------------
// Menus

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}
TMenuItem::~TMenuItem() {
    if (parent_) {
        auto& list = parent_->items_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    for (TMenuItem* child : items_) child->parent_ = nullptr;
    // A sub-menu owns its own action.
    if (menu_)
        delete menu_;
    else
        delete action_;
}

void TMenuItem::Add(TMenuItem* item) {
    item->parent_ = this;
    items_.push_back(item);
    if (menu_) item->realizeInto(menu_);
}

void TMenuItem::Click() {
    if (OnClick) OnClick(this);
}

void TMenuItem::userClick() {
    for (TMenuItem* m = this; m; m = m->parent_)
        if (!m->Visible || !m->Enabled) return;
    Click();
}

void TMenuItem::realizeInto(QObject* container) {
    if (action_) return;
    auto* bar = qobject_cast<QMenuBar*>(container);
    auto* menu = qobject_cast<QMenu*>(container);
    if (!items_.empty()) {
        auto* sub = new QMenu(toQ(Caption));
        menu_ = sub;
        action_ = sub->menuAction();
        if (bar)
            bar->addMenu(sub);
        else if (menu)
            menu->addMenu(sub);
        for (TMenuItem* child : items_) child->realizeInto(sub);
    } else {
        // A caption of "-" makes the item a separator line.
        auto* a = new QAction(Caption == "-" ? QString() : toQ(Caption));
        a->setSeparator(Caption == "-");
        QObject::connect(a, &QAction::triggered, a, [this] { atBoundary([this] { userClick(); }); });
        action_ = a;
        if (bar)
            bar->addAction(a);
        else if (menu)
            menu->addAction(a);
    }
    auto* a = static_cast<QAction*>(action_);
    a->setVisible(Visible);
    a->setEnabled(Enabled);
}

void TMenuItem::propertyChanged(PropId id) {
    if (!action_) return;
    auto* a = static_cast<QAction*>(action_);
    if (id == PropId::Caption)
        a->setText(toQ(Caption));
    else if (id == PropId::Visible)
        a->setVisible(Visible);
    else if (id == PropId::Enabled)
        a->setEnabled(Enabled);
    else if (id == PropId::Checked) {
        a->setCheckable(true);
        a->setChecked(Checked);
    }
}

TMainMenu::TMainMenu(TComponent* owner) : TComponent(owner), Items(new TMenuItem(this)) {}

// ---------------------------------------------------------------------------------------------
// File dialogs

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner) {}
TSaveDialog::TSaveDialog(TComponent* owner) : TOpenDialog(owner) {
    save_ = true;
}

// "text|pattern|text|pattern" as Qt's "text (patterns);;text (patterns)".
static QString qtFilter(const String& filter) {
    QStringList parts = toQ(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        patterns.replace("*.*", "*");
        out << parts[i] + " (" + patterns + ")";
    }
    return out.join(";;");
}

bool TOpenDialog::Execute() {
    auto& recorder = platform::testing::DialogRecorder::instance();
    if (recorder.installed()) {
        auto answer = recorder.recordFileDialog(save_, Filter, InitialDir, FileName);
        if (!answer) return false;
        FileName = *answer;
        return true;
    }
    QString filters = qtFilter(Filter);
    QStringList list = filters.split(";;");
    QString selected = FilterIndex >= 1 && FilterIndex <= list.size() ? list[FilterIndex - 1] : QString();
    QString start = toQ(FileName.empty() ? InitialDir
                                         : (FileName.find('/') == String::npos && !InitialDir.empty()
                                                ? InitialDir + "/" + FileName
                                                : FileName));
    QString chosen = save_ ? QFileDialog::getSaveFileName(nullptr, toQ(Title), start, filters, &selected)
                           : QFileDialog::getOpenFileName(nullptr, toQ(Title), start, filters, &selected);
    if (chosen.isEmpty()) return false;
    FileName = fromQ(chosen);
    FilterIndex = int(list.indexOf(selected)) + 1;
    return true;
}
