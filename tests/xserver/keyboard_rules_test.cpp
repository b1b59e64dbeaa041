// The keyboard as a technician uses it, with real key events: the menu bar never keeps the
// focus, a menu letter that items share only selects them, Alt with a letter never types, Tab
// always moves the focus, Return and Escape reach the focused button and the Default and Cancel
// buttons, the arrow keys check radio buttons.
#include "tests/xserver/xserver.h"

#include "core/device_image.h"
#include "core/main.h"
#include "dialogs/datasend.h"
#include "dialogs/info.h"
#include "dialogs/ip.h"
#include "dialogs/ip_config.h"
#include "dialogs/login.h"
#include "dialogs/pos.h"
#include "dialogs/pos_extd.h"
#include "dialogs/progress.h"
#include "dialogs/schnittstelle.h"
#include "platform/dialogs.h"
#include "platform/qt_glue.h"
#include "platform/sysutils.h"
#include "platform/testing.h"
#include "platform/wsocket.h"
#include "serial/SerAddons.h"
#include "tests/support/device_simulator.h"
#include "tests/support/files_fixture.h"
#include "tests/support/serial_port_folder.h"
#include "tests/xserver/other_program.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::testing::DialogRecorder;
using platform::testing::pumpUntil;
using platform::testing::whenModal;

bool keys(const std::vector<std::string>& names) {
    std::vector<std::string> arguments{"key", "--delay", "40"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    return xserver::xdotool(arguments);
}

// True when the keyboard focus is on the control (or a part of it, a radio group's button).
bool hasFocus(const TControl* control) {
    QWidget* focus = QApplication::focusWidget();
    QWidget* own = control->widget();
    return focus && own && (focus == own || own->isAncestorOf(focus));
}
bool focusReaches(const TControl* control) {
    return pumpUntil([control] { return hasFocus(control); }, 5000);
}
String focusName() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? String(focus->metaObject()->className()) + " " + focus->objectName().toStdString()
                 : "none";
}

// Counts the menus that open.
class MenuWatcher : public QObject {
public:
    MenuWatcher() { qApp->installEventFilter(this); }
    ~MenuWatcher() override { qApp->removeEventFilter(this); }
    int shown = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<QMenu*>(watched)) ++shown;
        return false;
    }
};

QMenuBar* menuBar() {
    return Form1->widget()->findChild<QMenuBar*>();
}

// Alt+D opens the file menu (which Escape closes again): the main window has the keyboard.
bool altDOpensTheFileMenu() {
    QMenu* fileMenu = menuBar()->actions().value(0)->menu();
    if (!keys({"alt+d"})) return false;
    if (!pumpUntil([&] { return QApplication::activePopupWidget() == fileMenu; }, 3000)) return false;
    EXPECT_TRUE(keys({"Escape", "Escape"}) && pumpUntil([] { return !QApplication::activePopupWidget(); }, 3000));
    return true;
}

struct KeyboardRules : xserver::ProgramOnScreen {

    std::filesystem::path save(const char* name) {
        auto path = std::filesystem::current_path() / name;
        DialogRecorder::instance().answerNextFileDialog(platform::ansiPath(path.string()));
        Form1->Speichernunter1->Click();
        return path.replace_extension(".vkm");
    }

    // The cursor into the first cell, as a click on it does: the key edit has the focus.
    void focusTheScreen() {
        showTheScreen();
        press(0);
        ASSERT_TRUE(focusReaches(Form1->Edit1));
    }
};

// After a menu command started from the keyboard and its dialog closed, the focus is where it
// was: a plain letter opens no menu and is typed into the screen; the saved file changes by it
// alone. Alt alone and F10 select the first menu; Escape gives the focus back.
TEST_F(KeyboardRules, MenuCommandsGiveTheFocusBackAndLettersOpenNoMenu) {
    focusTheScreen();
    const auto before = testsupport::readLines(save("before"));
    ASSERT_GT(before.size(), 2u);

    MenuWatcher menus;
    struct Sequence {
        const char* what;
        std::vector<std::string> keys;
        std::function<void(TForm&)> inDialog;
        const char* typed;
    } sequences[] = {
        {"POS by Alt+R, Right, Return",
         {"alt+r", "Right", "Return"},
         [](TForm& dialog) {
             EXPECT_EQ(&dialog, Form9);
             // As a user: the window on the screen before its button is pressed.
             EXPECT_TRUE(xserver::waitUntilActive(dialog.widget()));
             Form9->SpeedButton1->userClick(); // "abbrechen"
         },
         "z"},
        {"port settings by Alt+P, Return, Return; Alt+A closes",
         {"alt+p", "Return", "Return"},
         [](TForm& dialog) {
             EXPECT_NE(dynamic_cast<TFormCOMSetup*>(&dialog), nullptr);
             EXPECT_TRUE(xserver::waitUntilActive(dialog.widget()));
             EXPECT_TRUE(keys({"alt+a"})); // "&Abbrechen"
             pumpUntil([&] { return dialog.ModalResult != mrNone; }, 5000);
             EXPECT_EQ(dialog.ModalResult, mrCancel);
         },
         "q"},
    };
    int cell = 0;
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.what);
        bool ran = false;
        whenModal([&](TForm& dialog) {
            ran = true;
            s.inDialog(dialog);
        });
        ASSERT_TRUE(keys(s.keys));
        ASSERT_TRUE(pumpUntil([&] { return ran && !QApplication::activeModalWidget(); }, 10000));
        int menusBefore = menus.shown;
        ASSERT_TRUE(focusReaches(Form1->Edit1)) << focusName();
        menus.shown = menusBefore;
        ASSERT_TRUE(keys({s.typed}));
        EXPECT_TRUE(pumpUntil([&] { return Form1->cells[cell]->Caption.get() == s.typed; }, 5000));
        EXPECT_EQ(Form1->cells[cell]->Caption.get(), s.typed);
        EXPECT_EQ(menus.shown, menusBefore);
        EXPECT_FALSE(QApplication::activePopupWidget());
        ++cell;
    }

    // Alt alone and F10: the first menu selected, none open; Escape: the focus back.
    QMenuBar* bar = menuBar();
    for (const char* key : {"alt", "F10"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(keys({key}));
        EXPECT_TRUE(pumpUntil([&] { return bar->hasFocus() && bar->activeAction(); }, 5000)) << focusName();
        EXPECT_EQ(bar->activeAction(), bar->actions().value(0));
        EXPECT_FALSE(QApplication::activePopupWidget());
        ASSERT_TRUE(keys({"Escape"}));
        EXPECT_TRUE(focusReaches(Form1->Edit1)) << focusName();
        EXPECT_FALSE(bar->activeAction());
    }

    // The saved file differs by the two typed letters, nothing else.
    auto after = testsupport::readLines(save("after"));
    ASSERT_EQ(after.size(), before.size());
    auto expected = before;
    expected[1] = "z,q" + before[1].substr(1); // the first row's cells, comma-separated
    EXPECT_EQ(after, expected);
}

// A menu letter that more than one item of a menu has ("&PC Comport" and "&POS" on the menu
// bar) only selects the next of those items, round at the end, whether pressed with Alt from a
// control or from an open menu or alone while the menu bar or a menu has the keys: no menu
// opens, no command runs until Return. A letter that one item alone has opens or runs it at once.
TEST_F(KeyboardRules, AMenuLetterSharedByItemsOnlySelectsThem) {
    TForm1* f = Form1;
    int posRuns = 0, openRuns = 0, saveRuns = 0;
    f->POS1->OnClick = [&](TObject*) { ++posRuns; };
    f->oeffnen1->OnClick = [&](TObject*) { ++openRuns; };
    f->Speichernunter1->OnClick = [&](TObject*) { ++saveRuns; };
    f->Speichernunter1->Caption = "&Fertig speichern"; // F as "Ö&ffnen...", as a language file may set
    focusTheScreen();

    QMenuBar* bar = menuBar();
    // The menu bar's selected item and the open menu's (none when no menu is open).
    auto selectedAre = [bar](const TMenuItem* inBar, const TMenuItem* inMenu) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return bar->activeAction() == (inBar ? inBar->action() : nullptr) &&
               (inMenu ? menu && menu->activeAction() == inMenu->action() : !menu);
    };
    const struct Step {
        const char* key;
        TMenuItem* inBar;
        TMenuItem* inMenu;
    } steps[] = {
        // With Alt from a control; Escape gives the focus back.
        {"alt+p", f->RS2321, nullptr},
        {"alt+p", f->POS1, nullptr},
        {"alt+p", f->RS2321, nullptr},
        {"Escape", nullptr, nullptr},
        // Alone while the menu bar has the keys.
        {"alt", f->Datei, nullptr},
        {"p", f->RS2321, nullptr},
        {"p", f->POS1, nullptr},
        {"p", f->RS2321, nullptr},
        {"Escape", nullptr, nullptr},
        // With Alt from an open menu.
        {"alt+r", f->Netzwerk1, f->RS2322},
        {"alt+p", f->RS2321, nullptr},
        {"Escape", nullptr, nullptr},
        // Alone in an open menu, between its items.
        {"alt+d", f->Datei, f->oeffnen1},
        {"f", f->Datei, f->Speichernunter1},
        {"f", f->Datei, f->oeffnen1},
        {"Escape", f->Datei, nullptr},
        {"Escape", nullptr, nullptr},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        ASSERT_TRUE(keys({s.key}));
        EXPECT_TRUE(pumpUntil([&] { return selectedAre(s.inBar, s.inMenu); }, 5000))
            << "step " << i << " (" << s.key << "): menu bar at "
            << (bar->activeAction() ? bar->activeAction()->text().toStdString() : "none") << ", menu "
            << (QApplication::activePopupWidget() ? "open" : "closed");
    }
    EXPECT_TRUE(focusReaches(f->Edit1)) << focusName();
    EXPECT_EQ(posRuns, 0);
    EXPECT_EQ(openRuns, 0);
    EXPECT_EQ(saveRuns, 0);

    // Return runs the item selected.
    ASSERT_TRUE(keys({"alt+p", "alt+p", "Return"}));
    EXPECT_TRUE(pumpUntil([&] { return posRuns == 1; }, 5000));
    EXPECT_TRUE(focusReaches(f->Edit1)) << focusName();

    // Letters of one item alone: "P&OS" runs at once, "&PC Comport" opens.
    f->POS1->Caption = "P&OS";
    ASSERT_TRUE(keys({"alt+o"}));
    EXPECT_TRUE(pumpUntil([&] { return posRuns == 2; }, 5000));
    EXPECT_TRUE(focusReaches(f->Edit1)) << focusName();
    ASSERT_TRUE(keys({"alt+p"}));
    EXPECT_TRUE(pumpUntil([&] { return selectedAre(f->RS2321, f->Einstellungen1); }, 5000));
    ASSERT_TRUE(keys({"Escape"}));
    EXPECT_TRUE(pumpUntil([&] { return selectedAre(f->RS2321, nullptr); }, 5000));
    ASSERT_TRUE(keys({"Escape"}));
    EXPECT_TRUE(focusReaches(f->Edit1)) << focusName();
    EXPECT_EQ(posRuns, 2);
    EXPECT_EQ(openRuns + saveRuns, 0);
}

// Alt with a letter opens a menu or presses an accelerator; where neither has the letter it
// does nothing, and is never typed.
TEST_F(KeyboardRules, AltWithALetterNeverTypes) {
    focusTheScreen();
    ASSERT_TRUE(keys({"alt+x", "alt+q", "alt+f", "a"}));
    EXPECT_TRUE(pumpUntil([] { return Form1->cells[0]->Caption.get() == "a"; }, 5000));
    EXPECT_EQ(Form1->cells[0]->Caption.get(), "a");
    EXPECT_EQ(Form1->cells[1]->Caption.get(), "");
    EXPECT_EQ(Form1->cells[2]->Caption.get(), "");

    bool ran = false;
    String text;
    whenModal([&](TForm&) {
        ran = true;
        EXPECT_TRUE(xserver::waitUntilExposed(Form9->widget()));
        Form9->FlatEdit3->Text = "1";
        Form9->FlatEdit3->SetFocus();
        Form9->FlatEdit3->SelStart = 1;
        EXPECT_TRUE(focusReaches(Form9->FlatEdit3));
        EXPECT_TRUE(keys({"alt+x", "2"}));
        pumpUntil([] { return Form9->FlatEdit3->Text.get().size() >= 2; }, 5000);
        text = Form9->FlatEdit3->Text;
        Form9->SpeedButton1->userClick();
    });
    Form1->POS1->Click();
    ASSERT_TRUE(ran);
    EXPECT_EQ(text, "12");

    // Key-down handlers see it, with Alt: "ZV - Info" shows the service menu by S, Alt+S too.
    ASSERT_FALSE(Form1->Expert1->Visible);
    ran = false;
    whenModal([&](TForm& dialog) {
        ran = true;
        EXPECT_TRUE(xserver::waitUntilExposed(dialog.widget()));
        EXPECT_TRUE(keys({"alt+s"}));
        pumpUntil([] { return Form1->Expert1->Visible.get(); }, 5000);
        dialog.ModalResult = mrCancel;
    });
    Form7->ShowModal();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(Form1->Expert1->Visible);
}

// Tab leaves a control whose key handlers take every key, and goes round the window in the
// order of the screen where the window gives none; Shift+Tab goes back.
TEST_F(KeyboardRules, TabMovesTheFocusBeforeAnyKeyHandler) {
    focusTheScreen();
    ASSERT_TRUE(keys({"Tab"}));
    EXPECT_TRUE(focusReaches(Form1->RadioButton1)) << focusName();
    // Without fields the link choice is the window's only stop: the screen's key edit is none.
    ASSERT_TRUE(keys({"shift+Tab"}));
    EXPECT_FALSE(pumpUntil([] { return !hasFocus(Form1->RadioButton1); }, 500)) << focusName();
    EXPECT_EQ(cursorCell, 0);

    bool ran = false;
    auto walk = [] {
        TForm11* f = Form11;
        ASSERT_TRUE(xserver::waitUntilExposed(f->widget()));
        f->FlatCheckBox2->Checked = true; // "Individual": the hex fields on, the preset list off
        // The screen's rows from the top, each from the left.
        const std::vector<TWinControl*> order = {
            f->FlatRadioButton1, f->FlatComboBox3, f->FlatComboBox2, f->FlatCheckBox2,
            f->FlatEdit1,        f->FlatEdit3,     f->FlatEdit4,     f->FlatEdit5,
            f->FlatEdit6,        f->FlatEdit2,     f->FlatEdit7,     f->FlatEdit8,
            f->FlatEdit9,        f->FlatEdit10,    f->FlatEdit11,    f->FlatRadioButton1};
        f->FlatRadioButton1->SetFocus();
        ASSERT_TRUE(focusReaches(f->FlatRadioButton1));
        for (std::size_t i = 1; i < order.size(); ++i) {
            ASSERT_TRUE(keys({"Tab"}));
            ASSERT_TRUE(focusReaches(order[i])) << "after " << order[i - 1]->Name << ": " << focusName();
        }
        // Back from a hex field whose key handler refuses everything but hex digits.
        f->FlatEdit3->SetFocus();
        ASSERT_TRUE(focusReaches(f->FlatEdit3));
        ASSERT_TRUE(keys({"shift+Tab"}));
        EXPECT_TRUE(focusReaches(f->FlatEdit1)) << focusName();
    };
    whenModal([&](TForm& dialog) {
        ran = true;
        walk();
        dialog.ModalResult = mrCancel;
    });
    Form1->Datensenden2->Click();
    ASSERT_TRUE(ran);
}

// Return clicks the focused push button; from any other control of the port dialog it clicks
// the Default button, and Escape the Cancel button.
TEST_F(KeyboardRules, ReturnAndEscapeReachTheButtons) {
    struct Case {
        const char* key;
        std::function<TWinControl*(TFormCOMSetup&)> focus;
        int result;
    } cases[] = {
        {"Return", [](TFormCOMSetup& d) { return d.ButtonAbort; }, mrCancel},
        {"Return", [](TFormCOMSetup& d) { return d.ButtonOk; }, mrOk},
        {"Return", [](TFormCOMSetup& d) { return d.ComboBoxBaudrate; }, mrOk},
        {"KP_Enter", [](TFormCOMSetup& d) { return d.CheckBoxRTSCTS; }, mrOk},
        {"Escape", [](TFormCOMSetup& d) { return d.ComboBoxParity; }, mrCancel},
        {"Escape", [](TFormCOMSetup& d) { return d.EditBufR; }, mrCancel},
    };
    for (const Case& c : cases) {
        String focusedName; // the dialog goes with its modal run
        bool ran = false;
        int result = -1;
        whenModal([&](TForm& dialog) {
            ran = true;
            auto* d = dynamic_cast<TFormCOMSetup*>(&dialog);
            ASSERT_NE(d, nullptr);
            EXPECT_TRUE(xserver::waitUntilExposed(d->widget()));
            TWinControl* focused = c.focus(*d);
            focusedName = focused->Name;
            focused->SetFocus();
            ASSERT_TRUE(focusReaches(focused));
            EXPECT_TRUE(keys({c.key}));
            pumpUntil([&] { return dialog.ModalResult != mrNone; }, 5000);
            result = dialog.ModalResult;
            if (result == mrNone) dialog.ModalResult = mrCancel;
        });
        Form1->Einstellungen1->Click();
        ASSERT_TRUE(ran);
        EXPECT_EQ(result, c.result) << c.key << " on " << focusedName;
    }
}

// The arrow keys move to the next radio button of the group and check it (its OnClick runs);
// Tab enters the group at its checked button.
TEST_F(KeyboardRules, ArrowKeysCheckRadioButtons) {
    int clicks[2] = {0, 0};
    TRadioButton* buttons[2] = {Form1->RadioButton1, Form1->RadioButton2};
    for (int i = 0; i < 2; ++i) {
        auto original = buttons[i]->OnClick;
        buttons[i]->OnClick = [&clicks, i, original](TObject* sender) {
            ++clicks[i];
            if (original) original(sender);
        };
    }
    Form1->RadioButton1->SetFocus();
    ASSERT_TRUE(focusReaches(Form1->RadioButton1));
    ASSERT_TRUE(keys({"Right"}));
    EXPECT_TRUE(pumpUntil([] { return Form1->RadioButton2->Checked.get(); }, 5000));
    EXPECT_TRUE(hasFocus(Form1->RadioButton2)) << focusName();
    EXPECT_FALSE(Form1->RadioButton1->Checked);
    EXPECT_EQ(clicks[1], 1);
    EXPECT_TRUE(Form1->RadioButton2->widget()->property("checked").toBool());

    // Tab round the window comes back into the group at the checked button.
    focusTheScreen();
    ASSERT_TRUE(keys({"Tab"}));
    EXPECT_TRUE(focusReaches(Form1->RadioButton2)) << focusName();
    ASSERT_TRUE(keys({"Left"}));
    EXPECT_TRUE(pumpUntil([] { return Form1->RadioButton1->Checked.get(); }, 5000));
    EXPECT_TRUE(hasFocus(Form1->RadioButton1));
    EXPECT_FALSE(Form1->RadioButton2->Checked);
    EXPECT_EQ(clicks[0], 1);

    // POS Extended: the hidden buttons of the action group are passed over; its blank-mode
    // buttons are a group of their own.
    bool ran = false;
    whenModal([&](TForm& dialog) {
        ran = true;
        TForm12* f = Form12;
        EXPECT_TRUE(xserver::waitUntilExposed(f->widget()));
        f->AKT1->Checked = true;
        f->AKT1->SetFocus();
        ASSERT_TRUE(focusReaches(f->AKT1));
        const std::vector<TRadioButton*> steps = {f->AKT6, f->AKT7, f->AKT8, f->AKT1};
        for (TRadioButton* next : steps) {
            ASSERT_TRUE(keys({"Down"}));
            EXPECT_TRUE(pumpUntil([next] { return next->Checked.get() && hasFocus(next); }, 5000))
                << next->Name << ": " << focusName();
        }
        EXPECT_TRUE(f->FlatRadioButton1->Checked);
        ASSERT_TRUE(keys({"Up"}));
        EXPECT_TRUE(pumpUntil([f] { return f->AKT8->Checked.get(); }, 5000));
        EXPECT_TRUE(f->FlatRadioButton1->Checked);
        dialog.ModalResult = mrCancel;
    });
    Form12->ShowModal();
    ASSERT_TRUE(ran);

    // A radio group: the next item chosen, its OnClick run, the focus on it.
    ran = false;
    whenModal([&](TForm& dialog) {
        ran = true;
        TForm14* f = Form14;
        EXPECT_TRUE(xserver::waitUntilExposed(f->widget()));
        f->RadioGroup2->ItemIndex = 0;
        int groupClicks = 0;
        auto original = f->RadioGroup2->OnClick;
        f->RadioGroup2->OnClick = [&groupClicks, original](TObject* sender) {
            ++groupClicks;
            if (original) original(sender);
        };
        for (QRadioButton* b : f->RadioGroup2->widget()->findChildren<QRadioButton*>())
            if (b->isChecked()) b->setFocus();
        auto chosenHasFocus = [f] {
            auto* b = qobject_cast<QRadioButton*>(QApplication::focusWidget());
            return b && f->RadioGroup2->widget()->isAncestorOf(b) && b->isChecked();
        };
        EXPECT_TRUE(pumpUntil(chosenHasFocus, 5000)) << focusName();
        ASSERT_TRUE(keys({"Down"}));
        EXPECT_TRUE(pumpUntil([f] { return f->RadioGroup2->ItemIndex.get() == 1; }, 5000));
        EXPECT_EQ(groupClicks, 1);
        EXPECT_TRUE(pumpUntil(chosenHasFocus, 5000)) << focusName();
        f->RadioGroup2->OnClick = original;
        dialog.ModalResult = mrCancel;
    });
    Form14->ShowModal();
    ASSERT_TRUE(ran);
}

} // namespace

namespace {

// Focus events of a menu pop-up handled late, while a modal window was up, can leave the toolkit
// taking the hidden pop-up for the active window while the X server keeps the keyboard with the
// main window and has nothing more to report. Giving the keyboard back after the modal window
// still reaches the control, and typed keys reach it.
TEST_F(KeyboardRules, TheKeyboardComesBackWhenAHiddenPopupCountsAsActive) {
    focusTheScreen();
    QMenu* popup = menuBar()->actions().value(0)->menu();
    ASSERT_NE(popup, nullptr);
    ASSERT_FALSE(popup->isVisible());
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(popup); // what the late focus events leave
    QT_WARNING_POP
    // Nothing comes from the X server that would mend it.
    ASSERT_FALSE(pumpUntil([] { return hasFocus(Form1->Edit1); }, 500)) << focusName();

    TForm::giveKeyboardBack(Form1->widget());
    EXPECT_TRUE(focusReaches(Form1->Edit1)) << focusName();
    ASSERT_TRUE(keys({"z"}));
    EXPECT_TRUE(pumpUntil([] { return Form1->cells[0]->Caption.get() == "z"; }, 5000));
    EXPECT_EQ(Form1->cells[0]->Caption.get(), "z");
}

// The keyboard to the root window, as a switch to another program leaves it: none of ours has it.
bool keyboardToAnotherProgram() {
    return xserver::xdotool({"search", "--maxdepth", "0", "--name", "", "windowfocus", "--sync"}) &&
           pumpUntil([] { return !QApplication::activeWindow(); }, 3000);
}

// A window shown beside the main window that takes the keyboard (the progress window of a
// transfer) gives it back when it closes, also where no window manager hands the focus on (the
// pointer is outside every window): a key typed next reaches the screen.
TEST_F(KeyboardRules, AClosedProgressWindowGivesTheKeyboardBack) {
    focusTheScreen();
    ASSERT_TRUE(xserver::pointerTo(QPoint(1590, 1190)));
    Form6->Show();
    ASSERT_TRUE(xserver::waitUntilActive(Form6->widget()));
    Form6->Close();
    EXPECT_TRUE(focusReaches(Form1->Edit1)) << focusName();
    ASSERT_TRUE(keys({"z"}));
    EXPECT_TRUE(pumpUntil([] { return Form1->cells[0]->Caption.get() == "z"; }, 5000));
    EXPECT_EQ(Form1->cells[0]->Caption.get(), "z");
}

// A message box or modal window closed by the keyboard gives the keyboard back to the control
// that had it, also where no window manager hands the focus on (the pointer is outside every
// window).
TEST_F(KeyboardRules, AClosedDialogGivesTheFocusBack) {
    struct Case {
        const char* what;
        std::function<void()> openAndCloseByReturn;
    } cases[] = {
        {"message box",
         [] {
             DialogRecorder::instance().uninstall();
             QTimer::singleShot(0, [] {
                 EXPECT_TRUE(pumpUntil([] { return QApplication::activeModalWidget() != nullptr; }, 5000) &&
                             xserver::waitUntilExposed(QApplication::activeModalWidget()));
                 EXPECT_TRUE(keys({"Return"}));
             });
             ShowMessage("Keyboard");
             DialogRecorder::instance().install();
         }},
        {"file dialog, cancelled by Escape",
         [] {
             DialogRecorder::instance().uninstall();
             QTimer::singleShot(0, [] {
                 EXPECT_TRUE(pumpUntil([] { return QApplication::activeModalWidget() != nullptr; }, 5000) &&
                             xserver::waitUntilActive(QApplication::activeModalWidget()));
                 EXPECT_TRUE(keys({"Escape"}));
             });
             EXPECT_FALSE(Form1->OpenDialog1->Execute());
             DialogRecorder::instance().install();
         }},
        {"connect window, \"beenden\" by Return",
         [] {
             whenModal([](TForm& dialog) {
                 EXPECT_TRUE(xserver::waitUntilExposed(dialog.widget()));
                 Form15->FlatButton2->SetFocus();
                 EXPECT_TRUE(focusReaches(Form15->FlatButton2));
                 EXPECT_TRUE(keys({"Return"}));
                 if (!pumpUntil([&] { return dialog.ModalResult != mrNone; }, 5000))
                     dialog.ModalResult = mrCancel;
             });
             Form15->ShowModal();
         }},
    };
    ASSERT_TRUE(xserver::pointerTo(QPoint(1590, 1190)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form1->RadioButton1->SetFocus();
        ASSERT_TRUE(focusReaches(Form1->RadioButton1));
        c.openAndCloseByReturn();
        EXPECT_TRUE(focusReaches(Form1->RadioButton1)) << focusName();
    }
}

// Answers the windows that come up one after another (file dialogs, message boxes, modal
// windows) with real keys, each once the X server has given it the keyboard, in order. A window
// left unanswered for 15 s is closed, so that a failing test ends.
class Answers {
public:
    struct Answer {
        const char* window;
        std::function<bool(QWidget*)> is;
        std::string typed; // typed before the keys
        std::vector<std::string> keys;
    };

    explicit Answers(std::vector<Answer> answers) : left_(answers.begin(), answers.end()) {
        clock_.start();
        timer_.callOnTimeout([this] { answerIfUp(); });
        timer_.start(50);
    }
    bool done() const { return left_.empty() && (!last_ || !last_->isVisible()); }

private:
    void answerIfUp() {
        QWidget* up = QApplication::activeModalWidget();
        if (up && up != last_ && clock_.elapsed() > 15000) {
            ADD_FAILURE() << "not answered: " << (left_.empty() ? "a window too many" : left_.front().window);
            left_.clear();
            if (auto* dialog = qobject_cast<QDialog*>(up)) dialog->reject();
            if (auto* form = dynamic_cast<TForm*>(platform::controlOf(up))) form->ModalResult = mrCancel;
            return;
        }
        if (left_.empty() || !up || up == last_ || !up->isActiveWindow() || !left_.front().is(up)) return;
        last_ = up;
        const Answer answer = left_.front();
        left_.pop_front();
        const bool typed = answer.typed.empty() || xserver::xdotool({"type", "--delay", "40", answer.typed});
        EXPECT_TRUE(typed && keys(answer.keys)) << answer.window;
    }

    std::deque<Answer> left_;
    QPointer<QWidget> last_;
    QElapsedTimer clock_;
    QTimer timer_;
};

bool isFileDialog(QWidget* w) {
    return qobject_cast<QFileDialog*>(w) != nullptr;
}
std::function<bool(QWidget*)> isBoxSaying(const std::string& text) {
    return [text](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        return box && box->text().toStdString().find(text) != std::string::npos;
    };
}

// Real message boxes and file dialogs while it lives.
struct RealDialogs {
    RealDialogs() { DialogRecorder::instance().uninstall(); }
    ~RealDialogs() { DialogRecorder::instance().install(); }
};

// A message box that follows a file dialog or ends a transfer gives the keyboard back when a key
// closes it, also where no window manager hands it on (the pointer is outside every window) and
// where the keyboard was in another program when the box came: Alt+D opens the file menu next.
// A file dialog or modal window that comes right after a box closed gives it back too.
TEST_F(KeyboardRules, TheKeyboardComesBackAfterABoxThatFollowsADialogOrATransfer) {
    using testsupport::Fault;
    using testsupport::Operation;
    using testsupport::Trigger;
    mainMessages[TXT_TIMEOUT] = "Zeitüberschreitung: die ZV antwortet nicht !"_cp;
    mainMessages[TXT_PROGRAM_REJECTED] = "abgelehnt";
    std::ofstream("leer.vkm").close();
    testsupport::PortFolder ports;
    auto device = testsupport::DeviceSimulator::startPty();
    ports.link(1, device->slavePath());
    ports.rescan();
    Form1->Serial1->COMPort = 1;
    ASSERT_EQ(Form1->Serial1->COMPort.get(), 1);
    device->addFault(Fault::silence(Trigger::onEvery(Operation::ReadProm)));
    device->addFault(Fault::reject(Trigger::on(Operation::ProgramProm, -1)));

    struct Case {
        const char* what;
        std::function<void()> start;
        std::vector<Answers::Answer> answers;
    } cases[] = {
        {"\"Öffnen...\" of an empty file",
         [] {
             EXPECT_TRUE(keys({"alt+d", "Return"}));
         },
         {{"file dialog", isFileDialog, "leer.vkm", {"Return"}},
          {"box", isBoxSaying("ist leer"), "", {"Escape"}}}},
        // sysfs takes no new file, not even from root; its top holds folders only. (In /proc the
        // file dialog, reading the start of each listed file for its type, can wait for ever.)
        {"\"Speichern unter...\" into a folder nobody may write",
         [] {
             EXPECT_TRUE(keys({"alt+d", "u"}));
         },
         {{"file dialog", isFileDialog, "/sys/plan", {"Return"}},
          {"box", isBoxSaying("nicht gespeichert"), "", {"Return"}}}},
        {"read-back from a silent device",
         [] { Form1->Einlesen1->Click(); },
         {{"time-out box", isBoxSaying("antwortet nicht"), "", {"Escape"}}}},
        {"read-back from a silent device while the keyboard is in another program",
         [] {
             Form1->Einlesen1->Click();
             EXPECT_TRUE(xserver::waitUntilActive(Form6->widget()));
             EXPECT_TRUE(keyboardToAnotherProgram());
         },
         {{"time-out box", isBoxSaying("antwortet nicht"), "", {"Escape"}}}},
        {"programming that the device rejects",
         [] {
             imageLoaded = 1;
             Form1->tt1->Click();
         },
         {{"box", isBoxSaying("abgelehnt"), "", {"Return"}}}},
        // Each of these takes the window to give the keyboard back to right after the box closed.
        {"a file dialog right after a box",
         [] {
             ShowMessage("Hinweis");
             (void)Form1->OpenDialog1->Execute();
         },
         {{"box", isBoxSaying("Hinweis"), "", {"Return"}}, {"file dialog", isFileDialog, "", {"Escape"}}}},
        {"a modal window right after a box",
         [] {
             ShowMessage("Hinweis");
             Form1->Einstellungen1->Click();
         },
         {{"box", isBoxSaying("Hinweis"), "", {"Return"}},
          {"port settings", [](QWidget* w) { return w == FormCOMSetup->widget(); }, "", {"Escape"}}}},
    };

    RealDialogs real;
    focusTheScreen();
    ASSERT_TRUE(xserver::pointerTo(QPoint(1590, 1190)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answers answers(c.answers);
        c.start();
        EXPECT_TRUE(pumpUntil([&] { return answers.done() && !QApplication::activeModalWidget(); }, 20000));
        ASSERT_TRUE(pumpUntil([] { return !Form6->Visible.get() && !Form1->Timer1->Enabled.get(); }, 5000));
        const bool reached = altDOpensTheFileMenu();
        EXPECT_TRUE(reached) << "focus: " << focusName();
        if (!reached) TForm::giveKeyboardBack(Form1->widget()); // on to the next case
        ASSERT_TRUE(xserver::waitUntilActive(Form1->widget()));
    }
}

// A window of ours that the X server gave the keyboard to (as a window manager does on a click)
// gets it back after a message box, not the window the program showed last.
TEST_F(KeyboardRules, ABoxGivesTheKeyboardBackToTheWindowThatHadIt) {
    focusTheScreen();
    ASSERT_TRUE(xserver::pointerTo(QPoint(1590, 1190)));
    Form6->Show();
    ASSERT_TRUE(xserver::waitUntilActive(Form6->widget()));
    ASSERT_TRUE(xserver::xdotool({"windowfocus", "--sync", std::to_string(Form1->widget()->winId())}));
    ASSERT_TRUE(xserver::waitUntilActive(Form1->widget()));
    {
        RealDialogs real;
        Answers answers({{"box", isBoxSaying("Hinweis"), "", {"Escape"}}});
        ShowMessage("Hinweis");
        EXPECT_TRUE(pumpUntil([&] { return answers.done(); }, 5000));
    }
    EXPECT_TRUE(altDOpensTheFileMenu()) << "focus: " << focusName();
    Form6->Close();
}

// A window that had the keyboard and closes while a message box is up (a transfer's progress
// window) cannot take it back: after the box the main window has it, not nobody.
TEST_F(KeyboardRules, AWindowThatClosedDuringABoxLeavesTheKeyboardWithTheMainWindow) {
    ASSERT_TRUE(xserver::pointerTo(QPoint(1590, 1190)));
    Form6->Show();
    ASSERT_TRUE(xserver::waitUntilActive(Form6->widget()));
    {
        RealDialogs real;
        QTimer::singleShot(0, [] {
            QWidget* box = nullptr;
            EXPECT_TRUE(
                pumpUntil([&] { return (box = QApplication::activeModalWidget()) != nullptr; }, 5000) &&
                xserver::waitUntilActive(box));
            Form6->Close();
            EXPECT_TRUE(keys({"Escape"}));
        });
        ShowMessage("Hinweis");
    }
    EXPECT_FALSE(Form6->Visible.get());
    EXPECT_TRUE(altDOpensTheFileMenu()) << "focus: " << focusName();
}

// A window of another program over the main window's corner.
xserver::OtherProgram otherProgramOverTheMainWindow() {
    const QPoint corner = xserver::onScreen(Form1->widget(), QPoint(0, 0));
    return xserver::OtherProgram(corner.x() + 20, corner.y() + 20, 240, 160);
}

// After a window of ours closed by itself: the other program keeps the keyboard, nothing of ours
// came up over it, and every key typed next reaches it.
void otherProgramKeepsTheKeyboard(xserver::OtherProgram& other) {
    // Time for an activation of ours to arrive, had one been asked for.
    pumpUntil([] { return QApplication::activeWindow() != nullptr; }, 1000);
    EXPECT_EQ(QApplication::activeWindow(), nullptr);
    EXPECT_TRUE(other.hasKeyboard());
    EXPECT_TRUE(other.isAbove(std::uint32_t(Form1->widget()->winId())));
    const int before = other.keysReceived();
    const std::string typed = "technikerterminal";
    ASSERT_TRUE(xserver::xdotool({"type", "--delay", "20", typed}));
    EXPECT_TRUE(pumpUntil([&] { return other.keysReceived() - before >= int(typed.size()); }, 5000));
    EXPECT_EQ(other.keysReceived() - before, int(typed.size()));
}

// The connect dialog's address and its button that starts the attempt.
void connectTo(const String& address) {
    TFlatEdit* const octets[] = {Form15->FlatEdit1, Form15->FlatEdit2, Form15->FlatEdit3, Form15->FlatEdit4};
    std::istringstream parts(address);
    std::string octet;
    for (TFlatEdit* edit : octets)
        if (std::getline(parts, octet, '.')) edit->Text = octet;
    Form15->FlatButton1->Click();
}

// The connect dialog closes itself when the attempt ends, which can take minutes; the technician
// works in another program meanwhile. That program keeps the keyboard, and no window of ours
// comes up over it: every key typed next reaches it.
TEST_F(KeyboardRules, TheConnectDialogClosingByItselfLeavesTheKeyboardWithAnotherProgram) {
    ASSERT_TRUE(xserver::pointerTo(QPoint(1590, 1190)));
    xserver::OtherProgram other = otherProgramOverTheMainWindow();
    ASSERT_TRUE(other.connected());
    Form1->RadioButton2->userClick();
    ASSERT_EQ(useSerialLink, 0);
    // Nobody listens there: the attempt ends at once, refused.
    const String nowhere = testsupport::DeviceSimulator::loopbackAddressForProcess(2);
    whenModal([&](TForm& dialog) {
        ASSERT_EQ(&dialog, Form15);
        ASSERT_TRUE(xserver::waitUntilActive(dialog.widget()));
        ASSERT_TRUE(other.takeKeyboard());
        ASSERT_TRUE(pumpUntil([] { return !QApplication::activeWindow(); }, 3000));
        // The pointer crosses the dialog meanwhile: without a window manager the keyboard stays
        // where it is, and the program has seen a recent event (a request of its own for the
        // keyboard would not come too late to be granted).
        QWidget* window = dialog.widget();
        ASSERT_TRUE(xserver::pointerTo(xserver::onScreen(window, QPoint(window->width() / 2, 8))));
        ASSERT_TRUE(pumpUntil([window] { return window->underMouse(); }, 3000));
        ASSERT_TRUE(other.hasKeyboard());
        connectTo(nowhere);
    });
    Form1->Einstellungen1->Click();
    ASSERT_FALSE(Form15->Visible.get());
    EXPECT_EQ(Form1->WSocket1->Addr, nowhere);
    EXPECT_EQ(Form1->FlatPanel1->Color.get(), clRed);

    otherProgramKeepsTheKeyboard(other);
}

// A property of a window of ours changes: the X server's notice of it carries the server's time,
// which the toolkit takes for its next requests (a request of its own for the keyboard is then
// not refused as older than the last change of the keyboard's owner).
void newerTimeForTheToolkit(QWidget* window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* c = x11->connection();
    const char name[] = "VKM_TEST_TICK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(sizeof name - 1), name), nullptr);
    ASSERT_NE(atom, nullptr);
    const std::uint32_t tick = 1;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), atom->atom,
                        XCB_ATOM_CARDINAL, 32, 1, &tick);
    free(atom);
    xcb_flush(c);
}

// The technician switches to another program in the very moment the connect dialog closes itself,
// before the toolkit has heard of the switch (it learns of a switch some 100 ms after the X server
// does): the other program keeps the keyboard, and nothing of ours comes up over it.
TEST_F(KeyboardRules, AProgramSwitchedToAsTheConnectDialogClosesKeepsTheKeyboard) {
    ASSERT_TRUE(xserver::pointerTo(QPoint(1590, 1190)));
    xserver::OtherProgram other = otherProgramOverTheMainWindow();
    ASSERT_TRUE(other.connected());
    Form1->RadioButton2->userClick();
    ASSERT_EQ(useSerialLink, 0);
    bool toolkitKnew = true;
    const TCloseEvent onClose = Form15->OnClose;
    Form15->OnClose = [&](TObject* sender, TCloseAction& action) {
        EXPECT_TRUE(other.takeKeyboard());
        newerTimeForTheToolkit(Form1->widget());
        pumpUntil([] { return false; }, 30);
        toolkitKnew = QGuiApplication::focusWindow() != Form15->widget()->windowHandle();
        if (onClose) onClose(sender, action);
    };
    whenModal([&](TForm& dialog) {
        ASSERT_EQ(&dialog, Form15);
        ASSERT_TRUE(xserver::waitUntilActive(dialog.widget()));
        // Nobody listens there: the attempt ends at once, refused, and the dialog closes.
        connectTo(testsupport::DeviceSimulator::loopbackAddressForProcess(2));
    });
    Form1->Einstellungen1->Click();
    Form15->OnClose = onClose;
    ASSERT_FALSE(Form15->Visible.get());
    EXPECT_FALSE(toolkitKnew);

    otherProgramKeepsTheKeyboard(other);
}

// A saved configuration: the lines of its text file and its image file.
struct SavedFiles {
    std::vector<std::string> text;
    testsupport::Bytes image;
    bool operator==(const SavedFiles&) const = default;
};
// Where two saves differ, briefly: the first differing line of the text file, or the image.
std::string firstDifference(const SavedFiles& a, const SavedFiles& b) {
    for (std::size_t i = 0; i < std::max(a.text.size(), b.text.size()); ++i) {
        const std::string lineA = i < a.text.size() ? a.text[i] : "",
                          lineB = i < b.text.size() ? b.text[i] : "";
        if (lineA != lineB)
            return "text line " + std::to_string(i + 1) + ": " + lineA.substr(0, 80) + " / " +
                   lineB.substr(0, 80);
    }
    return a.image != b.image ? "the image files" : "nothing";
}

// Waits until the program has handled every key sent so far: F12, which no window of ours acts
// on, is sent last, and the keys arrive in order.
bool keysHandled() {
    struct F12Watcher : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F12)
                seen = true;
            return false;
        }
    } watcher;
    qApp->installEventFilter(&watcher);
    const bool handled = keys({"F12"}) && pumpUntil([&] { return watcher.seen; }, 5000);
    qApp->removeEventFilter(&watcher);
    return handled;
}

// A window of ours that a failing check leaves up closes, so that the test goes on.
void closeWindow(QWidget* window) {
    if (auto* dialog = qobject_cast<QDialog*>(window)) dialog->reject();
    if (auto* form = dynamic_cast<TForm*>(platform::controlOf(window))) {
        if (form->isModal())
            form->ModalResult = mrCancel;
        else
            form->Close();
    }
}

// The screen is not on the main window. Whatever the technician types there, after Tab or
// Shift+Tab to every stop and after the field window closes by either button, the saved text
// file (which holds the screen text that programming sends) and the image file stay as they
// were, and Tab never stops at the screen's key edit.
TEST_F(KeyboardRules, KeysTypedInTheMainWindowLeaveTheHiddenScreenAlone) {
    // A configuration as opened: three fields on, text on the screen's first row.
    for (int i : {0, 1, 9}) storeField(0, i, 0, 4, true, 100 + 10 * i);
    showStoredDataSet0();
    const String row = "cY V v";
    for (std::size_t k = 0; k < row.size(); ++k)
        Form1->cells[k]->Caption = row[k] == ' ' ? String() : String(1, row[k]);
    imageLoaded = 1;
    ASSERT_EQ(cursorCell, 0);
    ASSERT_FALSE(Form1->GroupBox1->Visible.get());
    auto saved = [this] {
        const auto text = save("tasten");
        return SavedFiles{testsupport::readLines(text),
                          testsupport::readBytes(std::filesystem::path(text).replace_extension(".bin"))};
    };
    const SavedFiles before = saved();
    ASSERT_GE(before.text.size(), 2u);
    ASSERT_EQ(before.text[1].rfind("c,Y,,V,,v,,", 0), 0u);
    ASSERT_EQ(before.image.size(), 16512u);

    Form1->RadioButton1->SetFocus();
    ASSERT_TRUE(focusReaches(Form1->RadioButton1));
    // Three field boxes and the link choice: six steps go round and past the start.
    for (const char* step : {"Tab", "shift+Tab"}) {
        SCOPED_TRACE(step);
        for (int i = 0; i < 6; ++i) {
            ASSERT_TRUE(keys({step}));
            ASSERT_TRUE(xserver::xdotool({"type", "--delay", "30", "QQWW"}));
            ASSERT_TRUE(keys({"BackSpace"}));
            ASSERT_TRUE(keysHandled());
            EXPECT_FALSE(hasFocus(Form1->Edit1)) << i;
        }
    }
    const SavedFiles afterTabs = saved();
    EXPECT_TRUE(afterTabs == before) << firstDifference(afterTabs, before);

    // "übernehmen" takes the dialog's values; the keys typed after it must change nothing more.
    const struct {
        const char* what;
        TSpeedButton* TForm2::*button;
    } closings[] = {{"abbrechen", &TForm2::SpeedButton1}, {"uebernehmen", &TForm2::SpeedButton2}};
    for (const auto& closing : closings) {
        SCOPED_TRACE(closing.what);
        bool answered = false;
        whenModal([&](TForm& dialog) {
            ASSERT_EQ(&dialog, Form2);
            ASSERT_TRUE(xserver::waitUntilActive(dialog.widget()));
            QWidget* button = (Form2->*closing.button)->widget();
            answered = xserver::clickAt(xserver::onScreen(button, button->rect().center()));
        });
        QWidget* conf = Form1->CONF1->widget();
        ASSERT_TRUE(xserver::clickAt(xserver::onScreen(conf, conf->rect().center())));
        ASSERT_TRUE(pumpUntil([&] { return answered && !Form2->Visible.get(); }, 5000));
        ASSERT_TRUE(xserver::waitUntilActive(Form1->widget()));
        const SavedFiles closed = saved();
        ASSERT_TRUE(xserver::xdotool({"type", "--delay", "30", "ZZZ"}));
        ASSERT_TRUE(keys({"BackSpace", "Left", "Right", "Up", "Down", "BackSpace"}));
        ASSERT_TRUE(xserver::xdotool({"type", "--delay", "30", "QW"}));
        ASSERT_TRUE(keysHandled());
        const SavedFiles typed = saved();
        EXPECT_TRUE(typed == closed) << firstDifference(typed, closed);
    }
    EXPECT_EQ(Form1->cells[0]->Caption.get(), "c");
}

// A window that opens by itself (a box after a device event, the information window once the
// answer is in) while the technician types in another program: that program keeps the keyboard
// and every key typed at it, the main window is not raised over it, and the window asks for
// attention. It stays up, modal. Back in the program by a click into the main window, the window
// that is up has the keyboard, a key closes it, and the keyboard is the main window's again.
// While the keyboard is in the program, such a window takes it as before. The configuration is
// as it was before any of it.
TEST_F(KeyboardRules, AWindowOpeningByItselfLeavesTheKeyboardWhereTheUserTypes) {
    using testsupport::Fault;
    using testsupport::Operation;
    using testsupport::Trigger;
    mainMessages[TXT_TIMEOUT] = "Zeitüberschreitung: die ZV antwortet nicht !"_cp;
    mainMessages[TXT_PROGRAM_REJECTED] = "abgelehnt";
    testsupport::resetLinkState(); // the serial link, as at the start, whatever a test before chose
    for (int i : {0, 1, 9}) storeField(0, i, 0, 4, true, 100 + 10 * i);
    showStoredDataSet0();
    imageLoaded = 1;
    testsupport::PortFolder ports;
    auto device = testsupport::DeviceSimulator::startPty();
    ports.link(1, device->slavePath());
    ports.rescan();
    Form1->Serial1->COMPort = 1;
    ASSERT_EQ(Form1->Serial1->COMPort.get(), 1);
    // Programmed once, the image holds what programming makes of the windows.
    Form1->tt1->Click();
    ASSERT_TRUE(pumpUntil([] { return !Form6->Visible.get() && !Form1->Timer1->Enabled.get(); }, 20000));
    // Programming puts its date into the setup block behind the device image; the rest stays.
    auto saved = [this] {
        const auto text = save("vorher");
        testsupport::Bytes image =
            testsupport::readBytes(std::filesystem::path(text).replace_extension(".bin"));
        if (image.size() == std::size_t(IMAGE_FILE_SIZE)) image.resize(DEVICE_IMAGE_SIZE);
        return SavedFiles{testsupport::readLines(text), image};
    };
    const SavedFiles before = saved();
    ASSERT_EQ(before.image.size(), std::size_t(DEVICE_IMAGE_SIZE));

    xserver::OtherProgram other = otherProgramOverTheMainWindow();
    ASSERT_TRUE(other.connected());
    // Away from the other program's window and from the boxes in the middle of the screen.
    const QPoint intoTheMainWindow =
        xserver::onScreen(Form1->widget(), QPoint(8, Form1->widget()->height() - 8));

    struct Case {
        const char* what;
        Fault fault;
        std::function<void()> start;
        std::function<bool(QWidget*)> is;
        const char* closingKey;
    } cases[] = {
        {"read-back from a silent device", Fault::silence(Trigger::onEvery(Operation::ReadProm)),
         [] { Form1->Einlesen1->Click(); }, isBoxSaying("antwortet nicht"), "Escape"},
        {"programming that the device rejects", Fault::reject(Trigger::on(Operation::ProgramProm, 3)),
         [] { Form1->tt1->Click(); }, isBoxSaying("abgelehnt"), "Return"},
        {"information from a slow device",
         Fault::delayed(Trigger::on(Operation::ReadEeprom, -1), std::chrono::milliseconds(600)),
         [] { Form1->ZRFInfo1->Click(); }, [](QWidget* w) { return w == Form7->widget(); }, "Return"},
    };
    auto whileUp = [&](QWidget* up, bool elsewhere, const char* closingKey) {
        const auto upId = std::uint32_t(up->winId());
        auto asksNoMore = [&] { return pumpUntil([&] { return !other.asksForAttention(upId); }, 3000); };
        if (!elsewhere) {
            EXPECT_TRUE(xserver::waitUntilActive(up));
            EXPECT_TRUE(asksNoMore()) << "a window that took the keyboard asks for attention";
        } else {
            // On the screen and drawn, only without the keyboard.
            EXPECT_TRUE(xserver::waitUntilExposed(up));
            const int keysBefore = other.keysReceived();
            const std::string typed = "das ist ein test das ist ein test ";
            EXPECT_TRUE(xserver::xdotool({"type", "--delay", "15", typed}));
            EXPECT_TRUE(keys({"Return", "space", "Escape"}));
            const int sent = int(typed.size()) + 3;
            EXPECT_TRUE(pumpUntil([&] { return other.keysReceived() - keysBefore >= sent; }, 5000));
            EXPECT_EQ(other.keysReceived() - keysBefore, sent);
            EXPECT_TRUE(other.hasKeyboard());
            EXPECT_EQ(QApplication::activeWindow(), nullptr);
            EXPECT_TRUE(up->isVisible());
            EXPECT_EQ(QApplication::activeModalWidget(), up);
            EXPECT_TRUE(other.isAbove(std::uint32_t(Form1->widget()->winId())));
            EXPECT_TRUE(other.asksForAttention(upId));
            // Back in the program: the window that is up has the keyboard.
            EXPECT_TRUE(xserver::clickAt(intoTheMainWindow));
            EXPECT_TRUE(xserver::waitUntilActive(up)) << "active: " << focusName();
            EXPECT_TRUE(asksNoMore()) << "the window still asks for attention with the keyboard";
        }
        EXPECT_TRUE(keys({closingKey}));
        // A window of ours closes once its loop, which runs this, is back.
        auto* form = dynamic_cast<TForm*>(platform::controlOf(up));
        if (!pumpUntil([&] { return !up->isVisible() || (form && form->ModalResult != mrNone); }, 5000)) {
            ADD_FAILURE() << "the window stayed up; focus " << focusName();
            closeWindow(up);
        }
    };
    for (const bool elsewhere : {true, false}) {
        for (const Case& c : cases) {
            RealDialogs real;
            SCOPED_TRACE(std::string(c.what) + (elsewhere ? ", keyboard in another program" : ""));
            ASSERT_TRUE(xserver::clickAt(intoTheMainWindow));
            ASSERT_TRUE(xserver::waitUntilActive(Form1->widget()));
            device->clearFaults();
            device->addFault(c.fault);
            // The window runs its own loop: what the technician does while it is up is done
            // from there, once it is on the screen.
            bool handled = false;
            QTimer watch;
            watch.callOnTimeout([&] {
                QWidget* up = nullptr;
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && c.is(w)) up = w;
                if (handled || !up) return;
                handled = true;
                watch.stop();
                if (QApplication::activeModalWidget() != up) {
                    ADD_FAILURE() << "the window is up but not modal: the program's other windows take input";
                    closeWindow(up);
                    return;
                }
                whileUp(up, elsewhere, c.closingKey);
            });
            watch.start(50);
            c.start();
            if (elsewhere) {
                // The technician goes to the other program once the operation is under way.
                if (Form6->Visible.get()) {
                    ASSERT_TRUE(xserver::waitUntilActive(Form6->widget()));
                }
                ASSERT_TRUE(other.takeKeyboard());
            }
            EXPECT_TRUE(pumpUntil([&] { return handled && !QApplication::activeModalWidget(); }, 20000));
            ASSERT_TRUE(
                pumpUntil([] { return !Form6->Visible.get() && !Form1->Timer1->Enabled.get(); }, 5000));
            const bool reached = altDOpensTheFileMenu();
            EXPECT_TRUE(reached) << "focus: " << focusName();
            if (!reached) TForm::giveKeyboardBack(Form1->widget()); // on to the next case
        }
    }
    const SavedFiles after = saved();
    EXPECT_TRUE(after == before) << firstDifference(after, before);
}

// The program as it starts: its windows made, the main window not yet on the screen.
struct ProgramStart : testsupport::EditorTest {
    void SetUp() override {
        XSERVER_OR_SKIP();
        EditorTest::SetUp();
    }
    void TearDown() override {
        if (xserver::unavailableReason().empty()) EditorTest::TearDown();
    }
};

// A program started now knows no server time older than the user's switch to the terminal it is
// started from; one whose toolkit ran before (the tests before, in this process) learns the
// server's time now. Window managers that keep the keyboard from a window stamped older than
// the last switch (metacity) judge the main window as a fresh start's.
void toolkitLearnsTheServerTimeNow() {
    QWidget probe;
    struct PropertySeen : QAbstractNativeEventFilter {
        xcb_window_t window = 0;
        bool seen = false;
        bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
            auto* event = static_cast<xcb_generic_event_t*>(message);
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                reinterpret_cast<xcb_property_notify_event_t*>(event)->window == window)
                seen = true;
            return false;
        }
    } filter;
    filter.window = xcb_window_t(probe.winId());
    qApp->installNativeEventFilter(&filter);
    newerTimeForTheToolkit(&probe);
    // The toolkit takes the time from the event right after this filter has seen it.
    EXPECT_TRUE(pumpUntil([&] { return filter.seen; }, 3000));
    qApp->removeNativeEventFilter(&filter);
}

// Started from a terminal that has the keyboard, the program's main window takes it: the start
// is the user's own doing, not a window that opens by itself. It asks for no attention.
TEST_F(ProgramStart, TheMainWindowTakesTheKeyboardFromTheProgramItWasStartedFrom) {
    xserver::OtherProgram terminal(900, 700, 300, 200);
    ASSERT_TRUE(terminal.connected());
    ASSERT_TRUE(terminal.takeKeyboard());
    toolkitLearnsTheServerTimeNow();
    Form1->Show(); // as the start shows it
    EXPECT_TRUE(xserver::waitUntilActive(Form1->widget())) << focusName();
    EXPECT_FALSE(terminal.hasKeyboard());
    EXPECT_FALSE(terminal.asksForAttention(std::uint32_t(Form1->widget()->winId())));
    EXPECT_TRUE(altDOpensTheFileMenu()) << "focus: " << focusName();
}

struct WindowsOfOurs : KeyboardRules {
    // Reads what the windows declare, over a connection of its own, as a window manager does.
    xserver::OtherProgram reader{1590, 1190, 8, 8};

    std::uint32_t idOf(const QWidget* window) { return std::uint32_t(window->winId()); }
    std::uint32_t ownerOf(const QWidget* window) { return reader.transientFor(idOf(window)); }
};

// Runs `check` on the window that comes up modally next, once it is on the screen, then closes it.
void whenUp(std::function<void(QWidget*)> check) {
    QTimer::singleShot(0, [check] {
        QWidget* up = nullptr;
        const bool shown =
            pumpUntil([&] { return (up = QApplication::activeModalWidget()) != nullptr; }, 5000) &&
            xserver::waitUntilExposed(up);
        EXPECT_TRUE(shown) << "no window came up";
        if (!up) return;
        check(up);
        closeWindow(up);
    });
}

// Every window of ours but the main window says which window it belongs to, so that a window
// manager keeps it with that window: a box, a file dialog and a modal window with the window they
// block (the modal window that is up, else the main window), a window beside the main window
// with the main window.
TEST_F(WindowsOfOurs, EachDeclaresTheWindowItBelongsTo) {
    ASSERT_TRUE(reader.connected());
    const std::uint32_t main = idOf(Form1->widget());
    EXPECT_EQ(ownerOf(Form1->widget()), 0u) << "the main window belongs to none";

    Form6->Show();
    ASSERT_TRUE(xserver::waitUntilExposed(Form6->widget()));
    EXPECT_EQ(ownerOf(Form6->widget()), main) << "progress window";
    Form6->Close();

    RealDialogs real;
    std::uint32_t owner = 0;
    whenUp([&](QWidget* box) { owner = ownerOf(box); });
    ShowMessage("Hinweis");
    EXPECT_EQ(owner, main) << "message box over the main window";

    owner = 0;
    whenUp([&](QWidget* dialog) { owner = ownerOf(dialog); });
    (void)Form1->OpenDialog1->Execute();
    EXPECT_EQ(owner, main) << "file dialog";

    std::uint32_t boxOwner = 0, form = 0;
    owner = 0;
    whenModal([&](TForm& dialog) {
        ASSERT_TRUE(xserver::waitUntilExposed(dialog.widget()));
        form = idOf(dialog.widget());
        owner = ownerOf(dialog.widget());
        whenUp([&](QWidget* box) { boxOwner = ownerOf(box); });
        ShowMessage("Hinweis");
        dialog.ModalResult = mrCancel;
    });
    Form1->IPAdresse1->Click();
    EXPECT_EQ(owner, main) << "modal window";
    EXPECT_EQ(boxOwner, form) << "message box over the modal window";
}

// A modal window minimized by the window manager (its title bar, a key, a task bar) does not
// leave the program blocked behind nothing: the window manager takes the main window along and
// brings both back, or does not minimize it, or the window comes back by itself. A click into
// the main window (a task bar's switch to it, when it went along) finds the window up with the
// keyboard; once it is closed, the keyboard is the main window's again.
TEST_F(WindowsOfOurs, AMinimizedModalWindowComesBackWithTheKeyboard) {
    ASSERT_TRUE(reader.connected());
    const QPoint intoTheMainWindow = xserver::onScreen(Form1->widget(), QPoint(8, Form1->widget()->height() - 8));
    struct Case {
        const char* what;
        std::function<void()> open;
        std::function<TSpeedButton*()> cancel;
    } cases[] = {
        {"IP Adresse", [] { Form1->IPAdresse1->Click(); }, [] { return Form8->SpeedButton1; }},
        {"ZV - Schnittstelle", [] { Form1->RS2322->Click(); }, [] { return Form5->SpeedButton1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(xserver::clickAt(intoTheMainWindow));
        ASSERT_TRUE(xserver::waitUntilActive(Form1->widget()));
        bool ran = false;
        whenModal([&](TForm& dialog) {
            ran = true;
            QWidget* window = dialog.widget();
            ASSERT_TRUE(xserver::waitUntilActive(window));
            ASSERT_TRUE(xserver::xdotool({"windowminimize", std::to_string(idOf(window))}));
            // A window manager that minimizes it does so soon; one that does not, never.
            pumpUntil([&] { return window->isMinimized(); }, 1500);
            if (Form1->widget()->isMinimized()) {
                // Taken along: back by the switch a task bar makes.
                EXPECT_TRUE(xserver::xdotool({"windowactivate", std::to_string(idOf(Form1->widget()))}));
            } else {
                EXPECT_TRUE(xserver::clickAt(intoTheMainWindow));
            }
            EXPECT_TRUE(xserver::waitUntilActive(window)) << "the window did not come back; focus " << focusName();
            EXPECT_FALSE(window->isMinimized());
            // Where the window manager put it back, as the X server has it now: the pointer goes
            // onto the button, and the click once the button has the pointer (a window manager
            // may still be moving the window into its place).
            QWidget* cancel = c.cancel()->widget();
            const QPoint at = cancel->mapTo(window, cancel->rect().center());
            const std::vector<std::string> onto = {"mousemove", "--window", std::to_string(idOf(window)),
                                                   std::to_string(at.x()), std::to_string(at.y())};
            bool there = false;
            for (int attempt = 0; attempt < 10 && !there; ++attempt)
                there = xserver::xdotool(onto) && pumpUntil([&] { return cancel->underMouse(); }, 500);
            EXPECT_TRUE(there && xserver::xdotool({"click", "1"})) << "the pointer never reached the window's button";
            if (!pumpUntil([&] { return dialog.ModalResult != mrNone; }, 5000)) {
                ADD_FAILURE() << "the window did not take the click";
                dialog.ModalResult = mrCancel;
            }
        });
        c.open();
        ASSERT_TRUE(ran);
        EXPECT_FALSE(Form1->widget()->isMinimized());
        EXPECT_TRUE(altDOpensTheFileMenu()) << "focus: " << focusName();
    }
}

} // namespace
