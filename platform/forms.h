// Windows.
#pragma once

#include "platform/controls.h"

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;

inline constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                     mrNo = 7, mrAll = 8;

enum TPosition { poDesigned, poScreenCenter };
enum TFormBorderStyle { bsSizeable, bsDialog, bsSingle, bsToolWindow };

class TMainMenu;

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnDestroy;
    TCloseEvent OnClose;

    bool KeyPreview = false;
    TMainMenu* Menu = nullptr;
    TPosition Position = poDesigned;
    TFormBorderStyle BorderStyle = bsSizeable;
    Property<int> ClientWidth{this, PropId::Geometry, 400};
    Property<int> ClientHeight{this, PropId::Geometry, 300};
    // Setting it while the window runs modally ends the modal loop.
    Property<int, Notify::Always> ModalResult{this, PropId::ModalResult, mrNone};
    // The control that has the keyboard focus inside this window.
    Property<TWinControl*> ActiveControl{this, PropId::ActiveControl, nullptr};

    void Show();
    void Hide();
    int ShowModal();
    void Close();
    bool isModal() const { return modalDepth_ > 0; }

    // --- platform internal ---
    void doCreate(); // runs OnCreate after construction
    void propertyChanged(PropId id) override;
    QWidget* clientWidget() const override { return client_; }
    void userCloseBox(); // the window's close box
    // Tab and Shift+Tab: the focus to the next (previous) tab stop of the window.
    void selectNext(bool forward);
    // Return and Escape that the focused control left: the Default (Cancel) button clicks.
    bool dialogKey(TWinControl* from, unsigned short key);
    // The focus back to ActiveControl, or to the window itself when it has none (never the menu bar).
    void restoreFocus();
    // The window that gets the keyboard back once a window that takes it (a message box, a file
    // dialog, a modal window) closes: the modal window that is up, else ours that has the keyboard
    // or was last given it, else the main window. Taken before the window that takes it shows.
    static QWidget* keyboardOwner();
    // After a modal window closed, or a window that had the keyboard was hidden, while the user
    // works in the program: the window that had the keyboard before gets it back, at its active
    // control; when that window has closed meanwhile, keyboardOwner() does.
    static void giveKeyboardBack(QWidget* window);
    // Another program has the keyboard now: the X server is asked at the moment; where the
    // program runs on none, the toolkit's focus tells. A window that closes asks it while it is
    // still up, before a window manager hands the keyboard on.
    static bool keyboardInAnotherProgram();
    // Right before a window of ours shows (a form, a message box, a file dialog): it is declared
    // to belong to the window it blocks (`blocking`: it is modal), else to the main window. While
    // another program has the keyboard, the window shows without taking it and without raising a
    // window of ours, and asks for attention instead; not so at the program's start, which is the
    // user's own doing. True when the window may take the keyboard.
    static bool prepareToOpen(QWidget* window, bool blocking = true);

protected:
    QWidget* createWidget(QWidget* parent) override;
    void syncWidget(PropId id) override;

private:
    void showWidget(bool modal = false);
    QWidget* client_ = nullptr;
    QObject* menuBar_ = nullptr;
    QObject* modalLoop_ = nullptr; // QEventLoop of the innermost ShowModal
    int modalDepth_ = 0;
    bool titlePending_ = false;
    bool shownOnce_ = false;
    bool closing_ = false;
};

// A control placed directly on its window, which owns it.
template <class T>
T* createControl(TForm* form, const String& name, int left, int top, int width, int height) {
    return createControl<T>(form, form, name, left, top, width, height);
}
