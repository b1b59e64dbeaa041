// Control basics: the glue to the widgets, string lists, and the event rules every control shares.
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

// A single '&' is dropped and "&&" becomes one '&': "&Datei && Ende" gives "Datei & Ende"; a '&'
// at the end vanishes.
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
    // A colour with all clSystemColor bits set names a palette role by its low byte; any low byte
    // not listed gets the button colour.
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
    // Other colours hold red in the low byte, then green and blue: 0x0000FF is pure red.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TControl* controlOf(QObject* widget) {
    // Walking up the parents maps a widget inside a control's widget to that control too; the
    // property holds the control's address stored by realize.
    for (QObject* o = widget; o; o = o->parent()) {
        QVariant v = o->property("vkmControl");
        if (v.isValid()) return reinterpret_cast<TControl*>(v.value<quintptr>());
    }
    return nullptr;
}

// Without an Application object an exception goes on to the caller.
void atBoundary(const std::function<void()>& handler) {
    if (Application)
        Application->guard(handler);
    else
        handler();
}

unsigned short virtualKeyOf(int key) {
    // Letters and digits keep Qt's codes, which equal their upper-case ASCII codes.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<unsigned short>(key);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<unsigned short>(key);
    // F1 to F12 become 112 to 123: F5 gives 116.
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
        // 0 means no virtual key; the key-down handlers are then skipped.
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

QFont qtFont(const TFont& font, QFont f) {
    if (!font.Name->empty()) {
        f.setFamily(toQ(font.Name));
        // The designs' fixed-pitch faces: where the face is missing, another fixed-pitch one.
        static const char* const fixedPitch[] = {"Courier", "Courier New", "Fixedsys", "Terminal",
                                                 "Lucida Console"};
        // Only an exact, case-sensitive match with one of these names sets the fixed-pitch hint.
        for (const char* name : fixedPitch)
            if (font.Name.get() == name) {
                f.setStyleHint(QFont::TypeWriter);
                f.setFixedPitch(true);
            }
    }
    // A stored size of 8 becomes 9 points.
    f.setPointSize(font.Size + 1); // the resource sizes were made for 96-dpi bitmap fonts
    f.setBold(font.Bold);
    return f;
}

void refreshAtMost(QObject* widget, bool& pending, int ms, const std::function<void()>& apply) {
    // A call while the timer is armed does nothing; when it fires the flag is cleared and the
    // function from the arming call runs once more.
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
    // One filter, made once and never deleted, serves the widget of every realized control.
    static EventBridge* bridge = new EventBridge;
    return bridge;
}

static TMouseButton mouseButtonOf(Qt::MouseButton b) {
    return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
}

bool EventBridge::eventFilter(QObject* watched, QEvent* event) {
    QVariant v = watched->property("vkmControl");
    // Objects without the property pass through untouched.
    if (!v.isValid()) return false;
    auto* control = reinterpret_cast<TControl*>(v.value<quintptr>());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        QPoint p = me->position().toPoint();
        TShiftState shift = shiftOf(me->modifiers(), me->buttons());
        // Mouse events are reported only to a set handler and never consumed: returning false lets
        // the widget act on them as well.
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
        // With no focus widget, the watched object stands in for it.
        TControl* target = controlOf(focus ? static_cast<QObject*>(focus) : watched);
        // The filter sits on every widget up the chain, so the key is handled only at the focused
        // control's own widget; parents seeing it pass on return false.
        if (!target || target->widget() != watched) return false;
        auto* wc = dynamic_cast<TWinControl*>(control);
        if (!wc) return false;
        auto* ke = static_cast<QKeyEvent*>(event);
        bool consumed = false;
        atBoundary([&] {
            // A key-down handler that takes the key stops what the key itself does (moving,
            // deleting, pressing a button), not the character it types: only the key-press
            // handler can swallow that.
            unsigned short vk = virtualKeyOf(ke->key());
            // userKeyDown returns 0 when a window or control handler set the key to 0.
            if (vk && wc->userKeyDown(vk, shiftOf(ke->modifiers())) == 0) consumed = true;
            bool edit = dynamic_cast<TEdit*>(wc) != nullptr;
            // Delete types no character (the window system gives it one, DEL); an edit deletes
            // by itself.
            if (ke->key() == Qt::Key_Delete) {
                // Delete never reaches a key-press handler; for an edit it always counts as
                // consumed, elsewhere only if a key-down handler took it.
                consumed = consumed || edit;
                return;
            }
            QString text = ke->text();
            // Keys giving no single character (arrows, modifiers alone, multi-character input)
            // reach no key-press handler; Backspace always does, even with empty text.
            if (text.size() != 1 && ke->key() != Qt::Key_Backspace) return;
            char ch = ke->key() == Qt::Key_Backspace ? '\b' : fromQ(text)[0];
            // Both Return keys give '\r' whatever text Qt gave them.
            if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) ch = '\r';
            // Printable characters and backspace are typed into an edit by the edit itself.
            bool typed = edit && (static_cast<unsigned char>(ch) >= 32 || ch == '\b');
            char remains = wc->userKeyPress(ch);
            // A key-press handler that sets the character to 0 consumes it.
            consumed = consumed || remains == 0 || typed;
            // Return and Escape that the control left go to its window's Default and Cancel buttons.
            if (!consumed && (vk == VK_RETURN || vk == VK_ESCAPE) &&
                (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
                if (TForm* form = wc->parentForm()) consumed = form->dialogKey(wc, vk);
        });
        // True keeps Qt from giving the key to the widget.
        return consumed;
    }
    case QEvent::Wheel: {
        // The wheel acts on the control that has the focus only: over any other it changes
        // nothing (a closed list keeps its item) and goes on to a parent that scrolls, if any.
        QWidget* focus = QApplication::focusWidget();
        auto* widget = static_cast<QWidget*>(watched);
        // The focused control and its ancestors let the wheel pass, so a focused child's scrolling
        // can travel up to them.
        if (focus && (focus == widget || widget->isAncestorOf(focus))) return false;
        // The event is ignored as well as filtered, which lets Qt offer it to the parent widget.
        event->ignore();
        return true;
    }
    case QEvent::Close: {
        auto* form = dynamic_cast<TForm*>(control);
        // Close events for widgets other than a window's own widget pass through.
        if (!form || watched != form->widget()) return false;
        // Qt never closes the window by itself; whether it closes is left to userCloseBox.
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
    // Every change below, assignment included, notifies the owner once, even when the contents
    // stay the same.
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
    // Out-of-range positions are clamped: Insert(-3, s) puts s first and Insert(99, s) on two
    // items appends it.
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, s);
    changed();
}
void TStrings::Delete(int index) {
    // An out-of-range Delete does nothing and notifies nobody.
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
    // Unlike Delete, an out-of-range Set throws std::out_of_range through vector::at and notifies
    // nobody.
    items_.at(std::size_t(i)) = s;
    changed();
}
void TStrings::Assign(const std::vector<String>& items) {
    items_ = items;
    changed();
}
void TStrings::changed() {
    // A list without an owner changes without notifying.
    if (owner_) owner_->propertyChanged(id_);
}

// ---------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
    // The widget goes first, while the control can still reach its children to drop theirs.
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
    // Click itself runs in any state; a user click is dropped when the control or any parent is
    // hidden or disabled.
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
    // The walk stops at the first window without checking its Visible.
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
    // Assigning the same parent again changes nothing.
    if (now == linkedParent_) return;
    // A move deletes the old widget; a new one is made under the new parent's client widget now,
    // or later through realizeChildren or the control's Visible change when it is hidden or the
    // parent has no widget yet.
    dropWidget();
    if (linkedParent_) linkedParent_->removeChild(this);
    linkedParent_ = now;
    if (now) {
        now->addChild(this);
        if (now->clientWidget() && Visible) {
            realize(now->clientWidget());
            now->applyTabOrder();
        }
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
        linkedParent_->applyTabOrder();
        return;
    }
    if (widget_) syncWidget(id);
}

QWidget* TControl::createWidget(QWidget* parent) {
    return new QWidget(parent);
}

void TControl::realize(QWidget* parentWidget) {
    // Realizing twice is a no-op.
    if (widget_) return;
    widget_ = createWidget(parentWidget);
    // The wheel never gives a control the focus (see the wheel rule in EventBridge).
    if (widget_->focusPolicy() == Qt::WheelFocus) widget_->setFocusPolicy(Qt::StrongFocus);
    widget_->setProperty("vkmControl", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(this)));
    widget_->installEventFilter(EventBridge::instance());
    syncAll();
    // Children are realized after this control's own sync, so they go into its finished client
    // widget.
    if (auto* w = dynamic_cast<TWinControl*>(this)) w->realizeChildren();
}

void TControl::syncAll() {
    // Visible comes last, so the widget is shown only after every other listed property is
    // applied.
    for (PropId id : {PropId::Caption, PropId::Geometry, PropId::Color, PropId::Hint, PropId::ShowHint,
                      PropId::Font, PropId::Checked, PropId::Down, PropId::Text, PropId::MaxLength,
                      PropId::ReadOnly, PropId::Items, PropId::ItemIndex, PropId::Range, PropId::Position,
                      PropId::Alignment, PropId::Other, PropId::Enabled, PropId::Visible})
        syncWidget(id);
}

void TControl::syncWidget(PropId id) {
    // syncing_ is true only while this sync writes to the widget.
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
        // Hint and ShowHint both rebuild the tooltip, which is empty while ShowHint is false.
        widget_->setToolTip(ShowHint ? toQ(Hint) : QString());
        break;
    case PropId::ShowHint:
        widget_->setToolTip(ShowHint ? toQ(Hint) : QString());
        break;
    case PropId::Font: {
        widget_->setFont(qtFont(Font, widget_->font()));
        // The palette is touched only for a colour other than clWindowText.
        if (Font.Color != clWindowText) {
            QPalette p = widget_->palette();
            // Both text roles are set, so labels and buttons alike take the colour.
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
    // widget_ is null before the delete, so code reached during the deletion finds no widget.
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
    // Without a client widget nothing is made; the children wait until this control is realized.
    if (!clientWidget()) return;
    // Hidden controls (the text screen's 640 cells among them) cost no widget until shown.
    for (TControl* c : controls_)
        if (c->Visible) c->realize(clientWidget());
    applyTabOrder();
}

std::vector<TWinControl*> TWinControl::tabOrdered() const {
    std::vector<TWinControl*> given, placed;
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c)) (w->TabOrder >= 0 ? given : placed).push_back(w);
    std::stable_sort(given.begin(), given.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->TabOrder < b->TabOrder; });
    // Rows: a control whose middle lies within the height of a row's topmost control belongs to
    // that row (a check box two pixels below its combo box stands beside it, not under it).
    std::stable_sort(placed.begin(), placed.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->Top < b->Top; });
    for (std::size_t start = 0; start < placed.size();) {
        const TWinControl* first = placed[start];
        std::size_t end = start + 1;
        // A first control at Top 10, Height 20 spans a row to 30: one at Top 22, Height 10 has its
        // middle at 27 and joins it; one at Top 25, Height 12 has its middle at 31 and starts the
        // next row.
        while (end < placed.size() && placed[end]->Top + placed[end]->Height / 2 < first->Top + first->Height)
            ++end;
        std::stable_sort(placed.begin() + std::ptrdiff_t(start), placed.begin() + std::ptrdiff_t(end),
                         [](const TWinControl* a, const TWinControl* b) { return a->Left < b->Left; });
        start = end;
    }
    // The numbered controls come before every control placed by position.
    given.insert(given.end(), placed.begin(), placed.end());
    return given;
}

void TWinControl::applyTabOrder() {
    std::vector<TWinControl*> order;
    for (TWinControl* w : tabOrdered())
        if (w->widget()) order.push_back(w);
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1]->widget(), order[i]->widget());
}

void TWinControl::SetFocus() {
    // The window records the control even when it has no widget yet, so Focused answers true
    // before it is realized.
    if (TForm* f = parentForm(); f && f != this) f->ActiveControl = this;
    if (widget_) widget_->setFocus();
}

bool TWinControl::Focused() const {
    TForm* f = parentForm();
    return f && f->ActiveControl.get() == this;
}

unsigned short TWinControl::userKeyDown(unsigned short key, TShiftState shift) {
    TForm* form = parentForm();
    // With KeyPreview the window's handler runs first and can set the key to 0, which stops the
    // control's handler and its default action.
    if (form && form != this && form->KeyPreview && form->OnKeyDown) form->OnKeyDown(form, key, shift);
    if (key && OnKeyDown) OnKeyDown(this, key, shift);
    if (key) defaultKeyDown(key);
    // A returned 0 tells the caller that a handler took the key.
    return key;
}

char TWinControl::userKeyPress(char key) {
    TForm* form = parentForm();
    // Key presses follow the same rule: window handler first with KeyPreview, then the control's
    // handler, then its default action while the character is not 0.
    if (form && form != this && form->KeyPreview && form->OnKeyPress) form->OnKeyPress(form, key);
    if (key && OnKeyPress) OnKeyPress(this, key);
    if (key) defaultKeyPress(key);
    return key;
}
