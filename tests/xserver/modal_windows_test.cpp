// A window shown modally takes the mouse from every other window of the program, from the
// moment it shows until it closes: real clicks on the main window's menu bar and buttons do
// nothing meanwhile, and work again afterwards.
#include "tests/xserver/xserver.h"

#include "dialogs/felder.h"
#include "dialogs/login.h"
#include "platform/testing.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWidget>

#include <functional>
#include <memory>

namespace {

using platform::testing::pumpUntil;
using xserver::clickAt;

// Watches what the toolkit delivers: mouse presses into one window, and menus that open.
class Watcher : public QObject {
public:
    explicit Watcher(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~Watcher() override { qApp->removeEventFilter(this); }
    int presses = 0, menusShown = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_)
            ++presses;
        if (event->type() == QEvent::Show && qobject_cast<QMenu*>(watched)) ++menusShown;
        return false;
    }

private:
    QWidget* window_;
};

struct ModalWindows : xserver::ProgramOnScreen {
    int dataSetClicks = 0, fieldClicks = 0;

    void SetUp() override {
        ProgramOnScreen::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Field 2's button as a loaded configuration enables it; both buttons only count.
        Form1->CONF2->Enabled = true;
        Form1->SpeedButton1->OnClick = [this](TObject*) { ++dataSetClicks; };
        Form1->CONF2->OnClick = [this](TObject*) { ++fieldClicks; };
    }

    QMenuBar* menuBar() const { return Form1->widget()->findChild<QMenuBar*>(); }
    QPoint datei() const {
        QMenuBar* bar = menuBar();
        return xserver::onScreen(bar, bar->actionGeometry(bar->actions().at(0)).center());
    }
    static QPoint centreOf(TControl* control) {
        return xserver::onScreen(control->widget(), control->widget()->rect().center());
    }

    // Clicks two buttons and the menu bar of the main window; returns what reached it.
    struct Reached {
        bool menuOpened;
        int dataSetClicks, fieldClicks;
    };
    Reached clickTheMainWindow(QWidget* dialog) {
        int dataSetBefore = dataSetClicks, fieldBefore = fieldClicks;
        Watcher watcher(dialog);
        auto reached = [&] {
            return Reached{watcher.menusShown > 0, dataSetClicks - dataSetBefore, fieldClicks - fieldBefore};
        };
        EXPECT_TRUE(clickAt(centreOf(Form1->SpeedButton1)));
        EXPECT_TRUE(clickAt(centreOf(Form1->CONF2)));
        EXPECT_TRUE(clickAt(datei()));
        if (dialog) {
            // A last click into the dialog, which takes it: once it has arrived, so have those
            // before it (a menu opened meanwhile would take it instead).
            EXPECT_TRUE(clickAt(xserver::onScreen(dialog, QPoint(4, dialog->height() - 4))));
            pumpUntil([&] { return watcher.presses > 0 || watcher.menusShown > 0; }, 5000);
        } else {
            pumpUntil(
                [&] {
                    Reached r = reached();
                    return r.menuOpened && r.dataSetClicks > 0 && r.fieldClicks > 0;
                },
                5000);
        }
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        return reached();
    }
};

TEST_F(ModalWindows, BlockTheMainWindowFromShowUntilClose) {
    struct Case {
        const char* dialog;
        std::function<void()> open;
    } cases[] = {
        {"port settings", [] { Form1->Einstellungen1->Click(); }},
        {"field", [] { Form1->CONF1->Click(); }},
        {"connect",
         [] {
             Form1->RadioButton2->Checked = true;
             Form1->Einstellungen1->Click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        bool ran = false;
        Reached whileModal{};
        platform::testing::whenModal([&](TForm& dialog) {
            ran = true;
            QWidget* window = dialog.widget();
            // Out of the main window's way, so that every click lands on the main window.
            ASSERT_TRUE(xserver::waitUntilExposed(window));
            // A window manager places a new window by its own rules, and takes a move once it
            // has placed it: the move is asked for until the window is there.
            ASSERT_TRUE(platform::testing::pumpUntil(
                [&] {
                    if (window->pos() != QPoint(0, 0)) window->move(0, 0);
                    return !window->frameGeometry().intersects(Form1->widget()->frameGeometry());
                },
                5000))
                << "the window stays over the main window";
            whileModal = clickTheMainWindow(window);
            dialog.ModalResult = mrCancel;
        });
        c.open();
        ASSERT_TRUE(ran);
        EXPECT_FALSE(whileModal.menuOpened);
        EXPECT_EQ(whileModal.dataSetClicks, 0);
        EXPECT_EQ(whileModal.fieldClicks, 0);

        // Closed: the same clicks reach the main window again.
        Reached afterwards = clickTheMainWindow(nullptr);
        EXPECT_TRUE(afterwards.menuOpened);
        EXPECT_EQ(afterwards.dataSetClicks, 1);
        EXPECT_EQ(afterwards.fieldClicks, 1);
    }
}

} // namespace
