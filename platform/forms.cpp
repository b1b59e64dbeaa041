#include "platform/forms.h"

#include "platform/application.h"
#include "platform/qt_glue.h"
#include "platform/testing.h"
#include "platform/x11_keyboard.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QRadioButton>
#include <QScreen>
#include <QShortcutEvent>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <QtGui/private/qguiapplication_p.h>

#include <algorithm>
#include <optional>

using namespace platform;

namespace {

// The item buttons a radio group's widget made itself, in item order (radio buttons placed in
// it as controls of their own are not among them).
QList<QRadioButton*> itemButtonsOf(const QWidget* group) {
    QList<QRadioButton*> buttons;
    for (QRadioButton* b : group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
        if (!b->property("vkmControl").isValid()) buttons.append(b);
    return buttons;
}

// The widget that takes the focus for a control: its own, or for a radio group its chosen
// button (the first when none is chosen). None for controls that take no focus (containers,
// labels, speed buttons) or cannot take it now.
QWidget* focusTargetOf(const TWinControl* c) {
    QWidget* w = c->widget();
    if (!w || !w->isVisible() || !w->isEnabled()) return nullptr;
    if (w->focusPolicy() & Qt::TabFocus) return w;
    QRadioButton* first = nullptr;
    for (QRadioButton* b : itemButtonsOf(w)) {
        if (!b->isVisible() || !b->isEnabled()) continue;
        if (b->isChecked()) return b;
        if (!first) first = b;
    }
    return first;
}

// The controls that can take the focus, in the window's tab order: each parent's controls in
// their tab order, a container's controls in its place.
void collectTabOrder(const TWinControl* parent, std::vector<TWinControl*>& out) {
    for (TWinControl* c : parent->tabOrdered()) {
        if (!c->Visible || !c->Enabled || !c->widget()) continue;
        if (focusTargetOf(c))
            out.push_back(c);
        else
            collectTabOrder(c, out);
    }
}

bool sameRadioGroup(const TRadioButton* a, const TRadioButton* b) {
    return a->Parent.get() == b->Parent.get() && a->GroupIndex == b->GroupIndex;
}

// A group of radio buttons is one tab stop: its checked button, or its first when none is. A
// control that is no tab stop is passed over, though Tab goes on from it when it has the focus.
bool isTabStop(const TWinControl* c, const std::vector<TWinControl*>& order) {
    if (!c->TabStop) return false;
    auto* radio = dynamic_cast<const TRadioButton*>(c);
    if (!radio || radio->Checked) return true;
    const TRadioButton* first = nullptr;
    for (const TWinControl* o : order)
        if (auto* other = dynamic_cast<const TRadioButton*>(o); other && sameRadioGroup(other, radio)) {
            if (other->Checked) return false;
            if (!first) first = other;
        }
    return first == radio;
}

// The arrow keys among radio buttons: the next (previous) button of the group, round at its
// ends, takes the focus and is checked, as the user's click would.
bool arrowInRadioGroup(TWinControl* control, QWidget* focus, bool forward) {
    if (auto* radio = dynamic_cast<TRadioButton*>(control)) {
        std::vector<TRadioButton*> group;
        if (radio->Parent)
            for (TWinControl* c : radio->Parent->tabOrdered())
                if (auto* r = dynamic_cast<TRadioButton*>(c);
                    r && (r == radio || (sameRadioGroup(r, radio) && r->isShowing() && r->isEnabledInTree() &&
                                         focusTargetOf(r))))
                    group.push_back(r);
        const auto n = std::ptrdiff_t(group.size());
        const std::ptrdiff_t at = std::find(group.begin(), group.end(), radio) - group.begin();
        if (n < 2 || at == n) return true;
        TRadioButton* next = group[std::size_t((at + (forward ? 1 : n - 1)) % n)];
        next->SetFocus();
        next->userClick();
        return true;
    }
    if (auto* group = dynamic_cast<TRadioGroup*>(control); group && group->widget()) {
        const int n = group->Items.Count();
        if (n == 0) return false;
        int at = int(itemButtonsOf(group->widget()).indexOf(focus));
        if (at < 0) at = std::max(int(group->ItemIndex), 0);
        const int next = (at + (forward ? 1 : n - 1)) % n;
        group->userSelect(next);
        // The buttons as they are after the choice, whose handler may have changed the items.
        if (!group->widget()) return true;
        QList<QRadioButton*> now = itemButtonsOf(group->widget());
        if (next < now.size() && !now[next]->hasFocus()) now[next]->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

bool isShownForm(QWidget* window) {
    auto* form = window ? dynamic_cast<TForm*>(controlOf(window)) : nullptr;
    return form && form->widget() == window && window->isVisible();
}

// The window a window of ours belongs to. A window that blocks the others (a modal window, a
// message box, a file dialog) belongs to the modal window that is up, else to the main window;
// any other window to the main window; the main window to none.
QWidget* ownerOf(QWidget* window, bool blocking) {
    QWidget* main = Application && Application->MainForm ? Application->MainForm->widget() : nullptr;
    if (!main || window == main) return nullptr;
    if (QWidget* modal = QApplication::activeModalWidget(); blocking && modal && modal != window)
        return modal;
    return main;
}

// Declared to the window manager (WM_TRANSIENT_FOR), which keeps the window above its owner,
// minimizes and restores it with the owner, and does not give it the keyboard while the owner
// has not got it.
void belongTo(QWidget* window, QWidget* owner) {
    window->winId();
    if (QWindow* handle = window->windowHandle()) {
        if (owner) owner->winId();
        handle->setTransientParent(owner ? owner->windowHandle() : nullptr);
    }
}

// A modal window of ours is not left minimized while the window it belongs to is up: every other
// window of ours would be blocked behind nothing. A window manager that offers no minimize button
// for it may still minimize it on request (a key, a task bar, another program); then it comes
// back with the keyboard, once the window manager had the time to take its owner along, or when
// the user comes back to one of our windows. Taken along, it comes back with its owner.
void bringBackMinimizedModal() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isMinimized()) return;
    QWindow* owner = modal->windowHandle() ? modal->windowHandle()->transientParent() : nullptr;
    if (owner && (owner->windowStates() & Qt::WindowMinimized)) return;
    modal->showNormal();
    modal->raise();
    modal->activateWindow();
}

// Watches a modal window for a minimize (see bringBackMinimizedModal).
class StaysWithOwner : public QObject {
public:
    static void install(QWidget* window) {
        if (window->property("vkmStaysWithOwner").toBool()) return;
        window->setProperty("vkmStaysWithOwner", true);
        window->installEventFilter(new StaysWithOwner(window));
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange && static_cast<QWidget*>(watched)->isMinimized())
            QTimer::singleShot(settleMs, this, bringBackMinimizedModal);
        return false;
    }

private:
    explicit StaysWithOwner(QObject* parent) : QObject(parent) {}
    // Long enough for a window manager to minimize the owner after its dialog.
    static constexpr int settleMs = 300;
};

// Our window that has the keyboard or was last given it; none once the keyboard went to another
// program. The toolkit's active window cannot tell: it is none from the moment a dialog hides
// until the X server's focus event for the next window comes in.
QPointer<QWidget> keyboardWindow;
// The toolkit's focus left every window of ours, boxes and file dialogs included, and has not
// come back to one. Only where no X server can be asked does it tell where the keyboard is.
bool keyboardAway = false;

// The record follows the toolkit's focus too (a click into a window under a window manager, a
// switch to another program); our own dialogs in between leave it as it is. A window that got
// the keyboard no longer asks for attention.
void followKeyboardFocus(QWindow* focused) {
    keyboardAway = focused == nullptr;
    if (!focused) {
        keyboardWindow = nullptr;
        return;
    }
    bringBackMinimizedModal();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->windowHandle() != focused) continue;
        if (window->property("vkmAsksForAttention").toBool()) {
            window->setProperty("vkmAsksForAttention", false);
            x11::setUrgent(window, false);
        }
        if (isShownForm(window)) keyboardWindow = window;
    }
}

// The toolkit asks for the keyboard for a modal window as it maps it, whoever has the keyboard
// then. A modal window opened while another program has it shows as a plain window, and becomes
// modal the moment it is on the screen: it blocks the other windows as before, and gets the
// keyboard when the user comes back to the program (a click into any window of ours or the
// window manager's switch hands it on to the modal window).
class ModalWithoutKeyboard : public QObject {
public:
    static void install(QWidget* window) { window->installEventFilter(new ModalWithoutKeyboard(window)); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        QWidget* window = static_cast<QWidget*>(watched);
        QWindow* handle = window->windowHandle();
        if (event->type() == QEvent::Show && handle) {
            modality_ = handle->modality();
            handle->setModality(Qt::NonModal);
        } else if (event->type() == QEvent::ShowToParent) {
            if (handle && modality_ != Qt::NonModal) {
                handle->setModality(modality_);
                QGuiApplicationPrivate::showModalWindow(handle);
            }
            deleteLater();
            window->removeEventFilter(this);
        }
        return false;
    }

private:
    explicit ModalWithoutKeyboard(QObject* parent) : QObject(parent) {}
    Qt::WindowModality modality_ = Qt::NonModal;
};

QMenuBar* menuBarOf(const TForm* form) {
    return form->widget() ? form->widget()->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)
                          : nullptr;
}

// The menu bar's own way into its keys (Alt pressed and released alone): the first menu is
// selected, the focus kept to go back to when the menu is left.
void selectMenuBar(QMenuBar* bar) {
    // A key event of Alt itself reports its modifier the other way round.
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(bar->window(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(bar->window(), &release);
}

// The letter an "&" marks in a menu caption, upper case ("&&" stands for "&" itself); none when
// the caption marks none.
QChar mnemonicOf(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i)
        if (caption[i] == u'&') {
            if (caption[i + 1] != u'&') return caption[i + 1].toUpper();
            ++i;
        }
    return {};
}

// A menu letter that more than one item of a menu bar has selects the next of those items, round
// at the end, and neither opens nor runs one (the toolkit would open and run them in turn). Alt
// with the letter does so from anywhere in the window, the letter alone while the menu bar has
// the keys. A letter of one item alone is left to the menu bar.
class SharedMenuLetters : public QObject {
public:
    explicit SharedMenuLetters(QMenuBar* bar) : QObject(bar), bar_(bar) { bar->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override {
        QChar letter;
        if (event->type() == QEvent::Shortcut) {
            const QKeySequence key = static_cast<QShortcutEvent*>(event)->key();
            if (key.count() == 1) letter = QChar(char32_t(key[0].key())).toUpper();
        } else if (event->type() == QEvent::KeyPress && !QApplication::activePopupWidget()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if ((key->modifiers() & ~(Qt::AltModifier | Qt::KeypadModifier)) == 0 && key->text().size() == 1)
                letter = key->text().at(0).toUpper();
        }
        if (letter.isNull() || !letter.isPrint()) return false;
        QList<QAction*> sharing;
        for (QAction* a : bar_->actions())
            if (a->isVisible() && a->isEnabled() && !a->isSeparator() && mnemonicOf(a->text()) == letter)
                sharing.append(a);
        if (sharing.size() < 2) return false;
        selectNext(sharing);
        return true;
    }

private:
    void selectNext(const QList<QAction*>& sharing) {
        // An open menu closes as Escape closes it: the menu bar keeps the keys, at that menu.
        for (int depth = 0; depth < 16; ++depth) {
            QWidget* popup = QApplication::activePopupWidget();
            if (!popup) break;
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(popup, &escape);
            if (QApplication::activePopupWidget() == popup) popup->close();
        }
        const QList<QAction*> items = bar_->actions();
        // The next after the item the keys are at; the first when they are elsewhere.
        QAction* current = bar_->hasFocus() ? bar_->activeAction() : nullptr;
        QAction* target = sharing.first();
        if (const auto at = items.indexOf(current); at >= 0)
            for (qsizetype step = 1; step <= items.size(); ++step)
                if (QAction* a = items[(at + step) % items.size()]; sharing.contains(a)) {
                    target = a;
                    break;
                }
        if (!bar_->hasFocus()) selectMenuBar(bar_);
        // The menu bar's own way from item to item, which opens nothing while no menu is open.
        for (qsizetype i = 0; i < items.size() && bar_->activeAction() != target; ++i) {
            QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            QCoreApplication::sendEvent(bar_, &right);
        }
    }

    QMenuBar* bar_;
};

// Alt pressed and released alone selects the menu bar, in every style.
class MenuBarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
    // The selected menu shows as selected while none is open too (some styles show it only open).
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_MenuBarItem && (option->state & State_Selected) && !(option->state & State_Sunken))
            if (auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                QStyleOptionMenuItem selected = *item;
                selected.state |= State_Sunken;
                QProxyStyle::drawControl(element, &selected, painter, widget);
                return;
            }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// A window's own keys, before any control or key handler sees them, as the toolkit's dialog
// keys: Tab and Shift+Tab move the focus; Alt with a character is a menu or accelerator key
// (those ran already), seen by key-down handlers and never typed; F10 selects the menu bar;
// Return clicks a focused push button; the arrow keys move among the radio buttons of a group.
// Besides, the menu bar never keeps the focus once no menu is selected.
class DialogKeys : public QObject {
public:
    static DialogKeys* instance() {
        static auto* keys = new DialogKeys;
        return keys;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::FocusIn) || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        auto* form = dynamic_cast<TForm*>(controlOf(widget->window()));
        if (!form || form->widget() != widget->window()) return false;
        if (auto* bar = qobject_cast<QMenuBar*>(widget)) {
            QTimer::singleShot(0, bar, [bar, form] {
                if (bar->hasFocus() && !bar->activeAction()) form->restoreFocus();
            });
            return false;
        }
        if (type != QEvent::KeyPress) return false;
        // Only where the key arrives first, not again on its way up to the parents.
        QWidget* focus = QApplication::focusWidget();
        if (focus ? widget != focus : !widget->isWindow()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        bool handled = false;
        atBoundary([&] { handled = keyPress(form, widget, *key); });
        return handled;
    }

private:
    static bool keyPress(TForm* form, QWidget* widget, const QKeyEvent& key) {
        const int k = key.key();
        const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
        auto* control = dynamic_cast<TWinControl*>(controlOf(widget));
        if ((k == Qt::Key_Tab || k == Qt::Key_Backtab) && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
            form->selectNext(k == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
            return true;
        }
        if (k == Qt::Key_F10 && mods == Qt::NoModifier) {
            QMenuBar* bar = menuBarOf(form);
            if (bar && bar->isVisible()) selectMenuBar(bar);
            return bar != nullptr;
        }
        if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier) && !key.text().isEmpty() &&
            key.text().at(0).isPrint()) {
            // A system key: the key-down handlers see it with Alt, nothing types it.
            TWinControl* target = control ? control : form;
            if (unsigned short vk = virtualKeyOf(k)) target->userKeyDown(vk, shiftOf(key.modifiers()));
            return true;
        }
        if ((k == Qt::Key_Return || k == Qt::Key_Enter) && mods == Qt::NoModifier)
            if (auto* button = dynamic_cast<TButton*>(control)) {
                button->userClick();
                return true;
            }
        if (mods == Qt::NoModifier &&
            (k == Qt::Key_Left || k == Qt::Key_Up || k == Qt::Key_Right || k == Qt::Key_Down))
            return arrowInRadioGroup(control, widget, k == Qt::Key_Right || k == Qt::Key_Down);
        return false;
    }
};

} // namespace

TForm::TForm(TComponent* owner) : TWinControl(owner) {
    Visible.setQuietly(false);
}

TForm::~TForm() {
    if (modalLoop_) static_cast<QEventLoop*>(modalLoop_)->exit();
    if (OnDestroy) OnDestroy(this);
    // Children first: their widgets live inside this window's widget.
    for (int i = ControlCount() - 1; i >= 0; --i) Controls(i)->Parent = nullptr;
    dropWidget();
}

void TForm::doCreate() {
    if (OnCreate) OnCreate(this);
}

QWidget* TForm::createWidget(QWidget*) {
    // Every window but the main window belongs to another window of ours (see ownerOf): only a
    // dialog's native window can say so to a window manager. It asks for no minimize button.
    const bool mainWindow = !Application || !Application->MainForm || Application->MainForm == this;
    auto* window = new QWidget(nullptr, mainWindow ? Qt::Window : Qt::Dialog);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (!qApp->property("vkmDialogKeys").isValid()) {
        qApp->installEventFilter(DialogKeys::instance());
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, followKeyboardFocus);
        qApp->setProperty("vkmDialogKeys", true);
    }
    if (Menu) {
        auto* bar = new QMenuBar(window);
        auto* style = new MenuBarStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(bar);
        bar->setStyle(style);
        new SharedMenuLetters(bar);
        menuBar_ = bar;
        layout->setMenuBar(bar);
        for (int i = 0; i < Menu->Items->Count(); ++i) Menu->Items->Items(i)->realizeInto(bar);
    }
    client_ = new QWidget(window);
    layout->addWidget(client_);
    return window;
}

void TForm::syncWidget(PropId id) {
    switch (id) {
    case PropId::Caption:
        // A progress window's caption counts the blocks.
        refreshAtMost(widget_, titlePending_, 20, [this] {
            if (widget_) widget_->setWindowTitle(toQ(Caption));
        });
        break;
    case PropId::Geometry:
        client_->setFixedSize(ClientWidth, ClientHeight);
        if (Position == poDesigned) widget_->move(Left, Top);
        break;
    case PropId::Visible:
        break; // Show and Hide decide
    case PropId::ActiveControl:
        if (ActiveControl && ActiveControl->widget()) ActiveControl->widget()->setFocus();
        break;
    default:
        TControl::syncWidget(id);
    }
}

void TForm::propertyChanged(PropId id) {
    if (id == PropId::ModalResult) {
        if (modalLoop_ && ModalResult != mrNone) static_cast<QEventLoop*>(modalLoop_)->exit();
        return;
    }
    TWinControl::propertyChanged(id);
}

void TForm::showWidget(bool modal) {
    bool first = !widget_;
    realize(nullptr);
    // The toolkit takes a window's modality only when it shows: a window that is already on
    // the screen goes off and comes back as modal.
    Qt::WindowModality wanted = modal ? Qt::ApplicationModal : Qt::NonModal;
    if (widget_->windowModality() != wanted) {
        if (widget_->isVisible()) widget_->hide();
        widget_->setWindowModality(wanted);
    }
    if (first && Position == poScreenCenter)
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            widget_->adjustSize();
            QRect r = s->availableGeometry();
            widget_->move(r.center() - QPoint(widget_->width() / 2, widget_->height() / 2));
        }
    const bool takesKeyboard = prepareToOpen(widget_, modal);
    widget_->show();
    shownOnce_ = true;
    if (takesKeyboard) {
        widget_->raise();
        widget_->activateWindow();
        keyboardWindow = widget_;
    }
    if (ActiveControl && ActiveControl->widget()) ActiveControl->widget()->setFocus();
}

void TForm::Show() {
    bool wasVisible = Visible;
    Visible = true;
    showWidget();
    if (!wasVisible && OnShow) OnShow(this);
}

void TForm::Hide() {
    if (!Visible) return;
    // Asked while the window is still up: once it is gone, a window manager may hand the
    // keyboard to the window that had it before, another program's too.
    const bool hadKeyboard = widget_ && keyboardWindow == widget_ && !keyboardInAnotherProgram();
    Visible = false;
    if (widget_) widget_->hide();
    if (OnHide) OnHide(this);
    // A window that had the keyboard (or was just given it) hands it on, as the form toolkit's
    // windows do: to the modal window that is up, else to the main window, at its active control.
    // Without a window manager nobody else would, and keys would go nowhere. A window that OnHide
    // brought up keeps it. A window that closes on an event while the user works in another
    // program leaves the keyboard there and raises nothing of ours over it.
    if (hadKeyboard && !isShownForm(keyboardWindow)) giveKeyboardBack(keyboardOwner());
}

int TForm::ShowModal() {
    // The window that has the keyboard gets it back when this one closes, at its control.
    QPointer<QWidget> ownerWindow = keyboardOwner();
    ModalResult.setQuietly(mrNone);
    Visible = true;
    showWidget(true);
    if (OnShow) OnShow(this);

    QEventLoop loop;
    QObject* outer = modalLoop_;
    modalLoop_ = &loop;
    ++modalDepth_;
    if (auto action = testing::takeModalAction())
        QTimer::singleShot(0, &loop, [this, action] { atBoundary([&] { action(*this); }); });
    // Under the test recorder a dialog nobody answers must not hang the run.
    if (testing::DialogRecorder::instance().installed())
        QTimer::singleShot(30000, &loop, [this] { ModalResult = mrCancel; });

    for (;;) {
        if (ModalResult == mrNone && !Application->Terminated()) loop.exec();
        if (Application->Terminated()) {
            ModalResult.setQuietly(mrCancel);
            break;
        }
        if (ModalResult == mrNone) continue;
        // The modal loop ends through OnClose, which may keep the window open.
        TCloseAction action = caHide;
        try {
            if (OnClose) OnClose(this, action);
        } catch (...) {
            action = caNone;
            ModalResult.setQuietly(mrNone);
            atBoundary([] { throw; });
        }
        if (action == caNone) {
            ModalResult.setQuietly(mrNone);
            continue;
        }
        break;
    }
    --modalDepth_;
    modalLoop_ = outer;
    // As in Hide: a window that closes while the user works in another program (the connect
    // dialog when the attempt ends) leaves the keyboard there. Otherwise the window that had the
    // keyboard asks for it while this one is still up: once this one is gone, a window manager
    // hands the keyboard to the window that had it before, which may be another program's.
    const bool handBack = ownerWindow != widget_ && !keyboardInAnotherProgram();
    const bool ownerUp = isShownForm(ownerWindow);
    if (handBack && ownerUp) giveKeyboardBack(ownerWindow);
    if (widget_) widget_->hide();
    Visible = false;
    if (handBack && !ownerUp) giveKeyboardBack(ownerWindow);
    return ModalResult;
}

QWidget* TForm::keyboardOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (isShownForm(keyboardWindow)) return keyboardWindow;
    return Application && Application->MainForm ? Application->MainForm->widget() : nullptr;
}

bool TForm::keyboardInAnotherProgram() {
    if (std::optional<bool> away = x11::keyboardInAnotherProgram()) return *away;
    return keyboardAway;
}

bool TForm::prepareToOpen(QWidget* window, bool blocking) {
    belongTo(window, ownerOf(window, blocking));
    if (blocking) StaysWithOwner::install(window);
    // The main window's first show and the windows before it answer the user's start of the
    // program, whoever had the keyboard then.
    TForm* main = Application ? Application->MainForm : nullptr;
    const bool startingUp = main && !main->shownOnce_;
    const bool away = !startingUp && keyboardInAnotherProgram();
    // The toolkit takes the attribute into the native window when it makes it; a window made
    // before is told directly.
    window->setAttribute(Qt::WA_ShowWithoutActivating, away);
    window->winId();
    if (QWindow* handle = window->windowHandle()) handle->setProperty("_q_showWithoutActivating", away);
    if (away && !window->isVisible()) ModalWithoutKeyboard::install(window);
    if (away || window->property("vkmAsksForAttention").toBool()) {
        window->setProperty("vkmAsksForAttention", away);
        x11::setUrgent(window, away);
    }
    return !away;
}

void TForm::giveKeyboardBack(QWidget* window) {
    // The window closed meanwhile (a progress window that ended during a message box): the
    // modal window that is up, else the main window, rather than none.
    if (!isShownForm(window)) window = keyboardOwner();
    // A message box that is up keeps the keyboard it has.
    if (!isShownForm(window)) return;
    auto* owner = static_cast<TForm*>(controlOf(window));
    keyboardWindow = window;
    window->activateWindow();
    // Focus events of a menu pop-up that arrive late, during the modal run, can leave the toolkit
    // taking the hidden pop-up for the active window. When the X server kept the keyboard with
    // this window it reports no change, so the activation above mends nothing: the toolkit is
    // told here, or no control would get the keyboard.
    if (QWidget* active = QApplication::activeWindow(); active && active != window && !active->isVisible()) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(window);
        QT_WARNING_POP
    }
    owner->restoreFocus();
}

void TForm::Close() {
    if (modalDepth_ > 0) {
        ModalResult = mrCancel;
        return;
    }
    if (closing_) return;
    closing_ = true;
    TCloseAction action = caHide;
    try {
        if (OnClose) OnClose(this, action);
    } catch (...) {
        closing_ = false;
        throw;
    }
    closing_ = false;
    if (action == caNone) return;
    if (Application && Application->MainForm == this)
        Application->Terminate();
    else
        Hide();
}

void TForm::userCloseBox() {
    Close();
}

void TForm::selectNext(bool forward) {
    std::vector<TWinControl*> order;
    collectTabOrder(this, order);
    const int n = int(order.size());
    if (n == 0) return;
    auto* current = dynamic_cast<TWinControl*>(controlOf(QApplication::focusWidget()));
    auto found = std::find(order.begin(), order.end(), current);
    const int at = found != order.end() ? int(found - order.begin()) : forward ? -1 : n;
    for (int step = 1; step <= n; ++step) {
        TWinControl* c = order[std::size_t(((at + (forward ? step : -step)) % n + n) % n)];
        if (c == current) return;
        if (!isTabStop(c, order)) continue;
        if (QWidget* target = focusTargetOf(c))
            target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
}

bool TForm::dialogKey(TWinControl* from, unsigned short key) {
    if (key != VK_RETURN && key != VK_ESCAPE) return false;
    // A push button clicks itself by Return (see DialogKeys), a memo starts a new line with it.
    if (key == VK_RETURN && (dynamic_cast<TButton*>(from) || dynamic_cast<TMemo*>(from))) return false;
    std::function<TButton*(const TWinControl*)> find = [&](const TWinControl* parent) -> TButton* {
        for (int i = 0; i < parent->ControlCount(); ++i) {
            TControl* c = parent->Controls(i);
            if (auto* b = dynamic_cast<TButton*>(c);
                b && (key == VK_RETURN ? b->Default : b->Cancel) && b->isShowing() && b->isEnabledInTree())
                return b;
            if (auto* w = dynamic_cast<TWinControl*>(c))
                if (TButton* b = find(w)) return b;
        }
        return nullptr;
    };
    TButton* button = find(this);
    if (!button) return false;
    button->userClick();
    return true;
}

void TForm::restoreFocus() {
    if (!widget_) return;
    if (TWinControl* c = ActiveControl; c && c->isShowing() && c->isEnabledInTree())
        if (QWidget* target = focusTargetOf(c)) {
            target->setFocus(Qt::OtherFocusReason);
            return;
        }
    if (QWidget* focused = widget_->focusWidget()) focused->clearFocus();
}
