// Where the keyboard focus is, with real keys on the X server: choosing an item of a radio group
// leaves the focus on it and the group in its place in the tab order; a label's accelerator
// letter focuses its control; a focused up-down shows it.
#include "tests/xserver/xserver.h"

#include "dialogs/datasend.h"
#include "dialogs/ip_config.h"
#include "platform/qt_glue.h"
#include "platform/testing.h"
#include "serial/SerAddons.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QRadioButton>
#include <QWidget>

#include <functional>
#include <string>

namespace {

using platform::testing::pumpUntil;
using platform::testing::whenModal;

TControl* focusedControl() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? platform::controlOf(focus) : nullptr;
}

bool keys(const std::vector<std::string>& names) {
    std::vector<std::string> arguments = {"key", "--delay", "40"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    return xserver::xdotool(arguments);
}

struct KeyboardFocus : xserver::ProgramOnScreen {
    // Waits until `dialog` is on the screen and has the keyboard.
    static bool onScreen(TForm& dialog) {
        return xserver::waitUntilExposed(dialog.widget()) &&
               pumpUntil([&] { return QApplication::activeWindow() == dialog.widget(); }, 5000);
    }
};

// "IP Konfiguration": Tab into the mode group, Down and Space choose "Server". The focus stays
// on "Server", Tab goes on to the transport group and Shift+Tab comes back.
TEST_F(KeyboardFocus, ChoosingARadioGroupItemKeepsTheFocusOnIt) {
    ipConfigMessages[TXT_SERVER_TIMEOUT_LABEL] = "server label";
    bool ran = false;
    whenModal([&](TForm&) {
        Form11->FlatRadioButton2->userClick();
        whenModal([&](TForm& dialog) {
            ran = true;
            ASSERT_TRUE(onScreen(dialog));
            TRadioGroup* mode = Form14->RadioGroup1;
            ASSERT_EQ(mode->ItemIndex.get(), 0);
            Form14->FlatEdit16->SetFocus();
            ASSERT_TRUE(pumpUntil([] { return focusedControl() == Form14->FlatEdit16; }, 5000));

            ASSERT_TRUE(keys({"Tab"}));
            ASSERT_TRUE(pumpUntil([&] { return focusedControl() == mode; }, 5000));
            ASSERT_TRUE(keys({"Down", "space"}));
            EXPECT_TRUE(pumpUntil([&] { return mode->ItemIndex.get() == 1; }, 5000));
            EXPECT_EQ(Form14->Label3->Caption.get(), "server label");
            auto* focus = qobject_cast<QRadioButton*>(QApplication::focusWidget());
            ASSERT_NE(focus, nullptr);
            EXPECT_EQ(focus->text().toStdString(), "Server");
            EXPECT_TRUE(focus->isChecked());
            EXPECT_EQ(focusedControl(), mode);

            ASSERT_TRUE(keys({"Tab"}));
            EXPECT_TRUE(pumpUntil([] { return focusedControl() == Form14->RadioGroup2; }, 5000));
            ASSERT_TRUE(keys({"shift+Tab"}));
            EXPECT_TRUE(pumpUntil([&] { return QApplication::focusWidget() == focus; }, 5000));
            EXPECT_EQ(mode->ItemIndex.get(), 1);
            Form14->SpeedButton1->Click();
        });
        Form11->SpeedButton3->userClick();
        Form11->SpeedButton1->userClick();
    });
    Form1->Datensenden2->Click();
    EXPECT_TRUE(ran);
}

// The port dialog: Alt with a label's letter focuses the control beside the label, and changes
// no value. Tab on to an up-down shows that it has the focus.
TEST_F(KeyboardFocus, LabelLettersFocusTheirControlsAndAFocusedUpDownShowsIt) {
    bool ran = false;
    whenModal([&](TForm& dialog) {
        ran = true;
        ASSERT_TRUE(onScreen(dialog));
        TFormCOMSetup* f = FormCOMSetup;
        f->ComboBoxPort->SetFocus();
        ASSERT_TRUE(pumpUntil([&] { return focusedControl() == f->ComboBoxPort; }, 5000));
        const int parity = f->ComboBoxParity->ItemIndex, baudrate = f->ComboBoxBaudrate->ItemIndex;
        struct {
            const char* key;
            TWinControl* focused;
        } letters[] = {{"alt+p", f->ComboBoxParity},  {"alt+b", f->ComboBoxBaudrate},
                       {"alt+d", f->ComboBoxDatabit}, {"alt+s", f->ComboBoxPort},
                       {"alt+n", f->EditBufT},        {"alt+e", f->EditBufR}};
        for (const auto& letter : letters) {
            SCOPED_TRACE(letter.key);
            ASSERT_TRUE(keys({letter.key}));
            EXPECT_TRUE(pumpUntil([&] { return focusedControl() == letter.focused; }, 5000));
        }
        EXPECT_EQ(f->ComboBoxParity->ItemIndex.get(), parity);
        EXPECT_EQ(f->ComboBoxBaudrate->ItemIndex.get(), baudrate);

        const QImage unfocused = f->UpDown1->widget()->grab().toImage();
        ASSERT_TRUE(keys({"Tab"}));
        ASSERT_TRUE(pumpUntil([&] { return focusedControl() == f->UpDown1; }, 5000));
        EXPECT_NE(f->UpDown1->widget()->grab().toImage(), unfocused);
        f->ButtonAbort->Click();
    });
    Form1->Einstellungen1->Click();
    EXPECT_TRUE(ran);
}

} // namespace
