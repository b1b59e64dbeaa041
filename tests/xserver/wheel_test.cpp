// The mouse wheel with a real wheel on the X server: it acts on the control that has the focus
// only. A closed list under the pointer that does not have the focus keeps its item, and the
// dialog's take-over stores the value it had.
#include "tests/xserver/xserver.h"

#include "core/model.h"
#include "dialogs/datasend.h"
#include "dialogs/schnittstelle.h"
#include "platform/testing.h"
#include "serial/SerAddons.h"

#include <QApplication>
#include <QComboBox>
#include <QWidget>

#include <functional>
#include <string>

namespace {

using platform::testing::pumpFor;
using platform::testing::pumpUntil;
using platform::testing::whenModal;

// Counts the wheel events the toolkit delivers into one widget (or a child of it).
class WheelCounter : public QObject {
public:
    explicit WheelCounter(QWidget* widget) : widget_(widget) { qApp->installEventFilter(this); }
    ~WheelCounter() override { qApp->removeEventFilter(this); }
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel && watched->isWidgetType() &&
            (watched == widget_ || widget_->isAncestorOf(static_cast<QWidget*>(watched))))
            ++count;
        return false;
    }

private:
    QWidget* widget_;
};

bool hasFocus(const TWinControl* control) {
    QWidget* focus = QApplication::focusWidget();
    QWidget* w = control->widget();
    return w && focus && (focus == w || w->isAncestorOf(focus));
}

// Turns the wheel `notches` steps down (towards the later items) with the pointer on `control`.
void wheelDownOver(TWinControl* control, int notches) {
    QWidget* w = control->widget();
    WheelCounter counter(w);
    QPoint at = xserver::onScreen(w, w->rect().center());
    EXPECT_TRUE(xserver::pointerTo(at, {"click", "--repeat", std::to_string(notches), "--delay", "60", "5"}));
    EXPECT_TRUE(pumpUntil([&] { return counter.count >= notches; }, 5000)) << counter.count;
    pumpFor(100);
}

struct Wheel : xserver::ProgramOnScreen {
    // Runs `inside` in the modal loop of the dialog that `open` shows, once it is on the screen.
    static void inDialog(const std::function<void()>& open, const std::function<void(TForm&)>& inside) {
        bool ran = false;
        whenModal([&](TForm& dialog) {
            ran = true;
            ASSERT_TRUE(xserver::waitUntilExposed(dialog.widget()));
            ASSERT_TRUE(pumpUntil([&] { return QApplication::activeWindow() == dialog.widget(); }, 5000));
            inside(dialog);
        });
        open();
        EXPECT_TRUE(ran);
        // Without a window manager nobody gives the main window the keyboard back, and the
        // toolkit would take the next dialog for the window it still believes active.
        Form1->widget()->activateWindow();
        EXPECT_TRUE(pumpUntil([] { return QApplication::activeWindow() == Form1->widget(); }, 5000));
    }
    static void focus(TWinControl* control) {
        control->SetFocus();
        ASSERT_TRUE(pumpUntil([&] { return hasFocus(control); }, 5000));
    }
};

TEST_F(Wheel, LeavesAListWithoutTheFocusAsItIs) {
    struct Case {
        const char* list;
        std::function<void()> open;
        std::function<TComboBox*()> box;
        std::function<TWinControl*()> focused; // another control of the dialog
        std::function<void()> takeOver;
        std::function<int()> stored;
        int value; // preset and expected after the take-over
    } cases[] = {
        {"port dialog, Paritätsbit", [] { Form1->Einstellungen1->Click(); },
         [] { return FormCOMSetup->ComboBoxParity; }, [] { return FormCOMSetup->ComboBoxPort; },
         [] { FormCOMSetup->ButtonOk->Click(); }, [] { return int(Form1->Serial1->ParityBit.get()); }, none},
        {"ZV - Schnittstelle, Baudrate", [] { Form1->RS2322->Click(); }, [] { return Form5->FlatComboBox3; },
         [] { return Form5->FlatComboBox1; }, [] { Form5->SpeedButton2->Click(); },
         [] { return int(config.deviceBaudIndex); }, 3},
        {"Daten senden, Baudrate", [] { Form1->Datensenden2->Click(); }, [] { return Form11->FlatComboBox3; },
         [] { return Form11->FlatRadioButton1; }, [] { Form11->SpeedButton2->Click(); },
         [] { return int(dataOutputGroup[dataOutBaudIndex]); }, 3},
        {"Daten senden, Datenformat", [] { Form1->Datensenden2->Click(); },
         [] { return Form11->FlatComboBox2; }, [] { return Form11->FlatRadioButton1; },
         [] { Form11->SpeedButton2->Click(); }, [] { return int(dataOutputGroup[dataOutDataFormat]); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        Form1->Serial1->ParityBit = none;
        config.deviceBaudIndex = 3;
        dataOutputGroup[dataOutInterface] = 0;
        dataOutputGroup[dataOutBaudIndex] = 3;
        dataOutputGroup[dataOutDataFormat] = 0;
        moduleNumber = 1;
        inDialog(c.open, [&](TForm&) {
            TComboBox* box = c.box();
            ASSERT_EQ(box->ItemIndex.get(), c.value);
            focus(c.focused());
            wheelDownOver(box, 2);
            EXPECT_EQ(box->ItemIndex.get(), c.value);
            EXPECT_EQ(static_cast<QComboBox*>(box->widget())->currentIndex(), c.value); // what it shows
            EXPECT_TRUE(hasFocus(c.focused())); // the wheel took no focus either
            c.takeOver();
        });
        EXPECT_EQ(c.stored(), c.value);
    }
}

// The list that has the focus takes the wheel, as a choice of the user's: shown, and stored.
TEST_F(Wheel, MovesTheFocusedList) {
    Form1->Serial1->ParityBit = none;
    inDialog([] { Form1->Einstellungen1->Click(); },
             [](TForm&) {
                 focus(FormCOMSetup->ComboBoxParity);
                 wheelDownOver(FormCOMSetup->ComboBoxParity, 1);
                 EXPECT_EQ(FormCOMSetup->ComboBoxParity->ItemIndex.get(), int(odd));
                 FormCOMSetup->ButtonOk->Click();
             });
    EXPECT_EQ(Form1->Serial1->ParityBit.get(), odd);
}

} // namespace
