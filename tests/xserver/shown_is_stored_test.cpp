// What the settings dialogs show is what they take over, with a real mouse and keyboard: edits
// show the model's text whole however long it is, and their checks judge that text; typing still
// stops at each edit's limit; an editable list never takes typed text as an item and shows the
// item it will store.
#include "tests/xserver/xserver.h"

#include "core/model.h"
#include "dialogs/datasend.h"
#include "dialogs/ip.h"
#include "dialogs/ip_config.h"
#include "dialogs/pos.h"
#include "dialogs/pos_extd.h"
#include "dialogs/schnittstelle.h"
#include "platform/testing.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using platform::testing::DialogRecorder;
using platform::testing::pumpUntil;
using platform::testing::whenModal;

// Counts the releases of the mouse button on one widget: a click's handler has run once it
// arrived.
class ReleaseCounter : public QObject {
public:
    // The filter sits on this widget only, and the destructor removes it, so a counter must not
    // outlive its widget. Returning false lets the release go on to the widget.
    explicit ReleaseCounter(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    ~ReleaseCounter() override { widget_->removeEventFilter(this); }
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) ++count;
        return false;
    }

private:
    QWidget* widget_;
};

struct ShownIsStored : xserver::ProgramOnScreen {
    void SetUp() override {
        ProgramOnScreen::SetUp();
        // When the base SetUp skipped the test or failed fatally, the program is not on screen,
        // and the setup below has nothing to work on.
        if (IsSkipped() || HasFatalFailure()) return;
        atmVariant = 0;
        Form9->SpeedButton3->Enabled = true; // as an image with the extended POS section makes it
        // Cleared so that messages() counts only what this test makes appear.
        DialogRecorder::instance().clear();
    }

    static QPoint centreOf(TControl* c) {
        return xserver::onScreen(c->widget(), c->widget()->rect().center());
    }
    // A real click on the control; returns once the click has arrived.
    static void click(TControl* c) {
        ASSERT_NE(c->widget(), nullptr);
        ReleaseCounter released(c->widget());
        ASSERT_TRUE(xserver::clickAt(centreOf(c)));
        ASSERT_TRUE(pumpUntil([&] { return released.count > 0; }, 5000));
    }
    static bool keys(const std::vector<std::string>& names) {
        // For example, {"ctrl+a"} runs "xdotool key --delay 20 ctrl+a", with 20 ms between keys.
        std::vector<std::string> arguments{"key", "--delay", "20"};
        arguments.insert(arguments.end(), names.begin(), names.end());
        return xserver::xdotool(arguments);
    }
    static bool type(const std::string& text) { return xserver::xdotool({"type", "--delay", "20", text}); }
    // Reads the text the widget displays, which the tests compare with the control's Text
    // property, since the two are kept apart.
    static String shown(TEdit* e) { return static_cast<QLineEdit*>(e->widget())->text().toStdString(); }
    static String shown(TComboBox* c) {
        return static_cast<QComboBox*>(c->widget())->currentText().toStdString();
    }
    static std::size_t messages() { return DialogRecorder::instance().messages.size(); }
};

// A dialog reached from the main window, its edits, and its take-over and cancel buttons.
struct Dialog {
    // The members are functions, so the form globals are read only when they are called, inside
    // the modal loop.
    std::function<TForm*()> form;
    // Opens the dialog from the main window; `inside` runs in its modal loop.
    std::function<void(const std::function<void()>& inside)> open;
    std::function<TControl*()> accept, cancel;
};

Dialog pos() {
    return {[] { return static_cast<TForm*>(Form9); },
            [](const std::function<void()>& inside) {
                // whenModal is set before the click so that the callback is waiting when the click
                // starts the dialog's modal loop.
                whenModal([inside](TForm&) { inside(); });
                Form1->POS1->userClick();
            },
            [] { return static_cast<TControl*>(Form9->SpeedButton2); },
            [] { return static_cast<TControl*>(Form9->SpeedButton1); }};
}

Dialog posExtended() {
    return {[] { return static_cast<TForm*>(Form12); },
            [](const std::function<void()>& inside) {
                // Nested: inside the POS dialog's loop a second callback is set, and SpeedButton3
                // opens the extended dialog, whose loop runs `inside`. Afterwards SpeedButton1,
                // which pos() names as POS's cancel, is clicked.
                whenModal([inside](TForm&) {
                    whenModal([inside](TForm&) { inside(); });
                    Form9->SpeedButton3->userClick();
                    Form9->SpeedButton1->userClick();
                });
                Form1->POS1->userClick();
            },
            [] { return static_cast<TControl*>(Form12->SpeedButton2); },
            [] { return static_cast<TControl*>(Form12->SpeedButton1); }};
}

Dialog ipAddress() {
    return {[] { return static_cast<TForm*>(Form8); },
            [](const std::function<void()>& inside) {
                whenModal([inside](TForm&) { inside(); });
                Form1->IPAdresse1->userClick();
            },
            [] { return static_cast<TControl*>(Form8->SpeedButton2); },
            [] { return static_cast<TControl*>(Form8->SpeedButton1); }};
}

Dialog ipConfiguration() {
    return {[] { return static_cast<TForm*>(Form14); },
            [](const std::function<void()>& inside) {
                // Inside the first dialog's loop, FlatRadioButton2 is clicked before SpeedButton3
                // opens Form14, whose loop runs `inside`. Then SpeedButton1 is clicked on Form11.
                whenModal([inside](TForm&) {
                    Form11->FlatRadioButton2->userClick();
                    whenModal([inside](TForm&) { inside(); });
                    Form11->SpeedButton3->userClick();
                    Form11->SpeedButton1->userClick();
                });
                Form1->Datensenden2->userClick();
            },
            [] { return static_cast<TControl*>(Form14->SpeedButton2); },
            [] { return static_cast<TControl*>(Form14->SpeedButton1); }};
}

// The model's values as a configuration may hold them, beyond what the edits let a user type.
void presetLongValues() {
    // Each value is longer than typing allows: for example, 150 has three digits, while the second
    // test expects typing to keep two ("4321" shows "43").
    posSettings[posRegisterNo] = 150;
    config.posExtBlankMax = 150;
    config.posExtStartText = std::string(30, 's');
    config.posExtStartLength = 30;
    const std::int32_t ip[4] = {1000, 2, 3, 4};
    std::memcpy(config.deviceIp, ip, sizeof ip);
    config.devicePort = 12345;
    // Each case calls this first, because a take-over changes the model; for example, it stores a
    // blank count of 150 as 20.
    std::memset(networkRecord, 0, sizeof networkRecord);
    prefixDhcp = 100;
}

TEST_F(ShownIsStored, EditsShowTheModelsTextWholeAndTheTakeOverJudgesWhatTheyShow) {
    struct Case {
        const char* what;
        Dialog dialog;
        std::vector<std::pair<std::function<TEdit*()>, String>> shows;
        bool refused;                // "übernehmen" leaves the dialog open
        bool withMessage;            // and says why
        std::function<void()> check; // the model afterwards
    } cases[] = {
        {"register number 150 in POS",
         pos(),
         {{[] { return static_cast<TEdit*>(Form9->FlatEdit3); }, "150"}},
         true,
         false,
         [] { EXPECT_EQ(posSettings[posRegisterNo], 150); }},
        {"blank count 150 in POS Extended, taken as at most 20",
         posExtended(),
         {{[] { return Form12->Edit3; }, "150"}},
         false,
         false,
         [] { EXPECT_EQ(config.posExtBlankMax, 20); }},
        {"a start text of 30 characters",
         posExtended(),
         {{[] { return Form12->Edit1; }, std::string(30, 's')}},
         false,
         false,
         [] {
             EXPECT_EQ(config.posExtStartText, std::string(30, 's'));
             EXPECT_EQ(config.posExtStartLength, 30);
         }},
        {"IP address 1000.2.3.4 and port 12345",
         ipAddress(),
         {{[] { return static_cast<TEdit*>(Form8->FlatEdit1); }, "1000"},
          {[] { return static_cast<TEdit*>(Form8->FlatEdit5); }, "12345"}},
         true,
         true,
         [] {
             EXPECT_EQ(config.deviceIp[0], 1000);
             EXPECT_EQ(config.devicePort, 12345);
         }},
        {"network prefix 100",
         ipConfiguration(),
         {{[] { return static_cast<TEdit*>(Form14->FlatEdit12); }, "100"}},
         true,
         true,
         [] { EXPECT_EQ(prefixDhcp, 100); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        presetLongValues();
        DialogRecorder::instance().clear();
        bool ran = false, closedByTakeOver = false;
        std::size_t messagesAtTakeOver = 0;
        c.dialog.open([&] {
            ran = true;
            TForm* form = c.dialog.form();
            ASSERT_TRUE(xserver::waitUntilExposed(form->widget()));
            // edit() is called each time instead of being kept, so each check reads the control as
            // it is then.
            for (const auto& [edit, text] : c.shows) {
                EXPECT_EQ(edit()->Text.get(), text);
                EXPECT_EQ(shown(edit()), text);
                // A cursor at 0 means a text wider than the edit shows from its first character.
                EXPECT_EQ(static_cast<QLineEdit*>(edit()->widget())->cursorPosition(), 0);
            }
            click(c.dialog.accept());
            // A ModalResult that is still mrNone after the click means the take-over refused and
            // the dialog stays open.
            closedByTakeOver = form->ModalResult != mrNone;
            // Counted before any cancel, so only the messages of the take-over are compared.
            messagesAtTakeOver = messages();
            if (!closedByTakeOver) {
                // A refused dialog is closed with its cancel button, so its modal loop ends and
                // open() returns.
                click(c.dialog.cancel());
                EXPECT_NE(form->ModalResult, mrNone);
            }
        });
        ASSERT_TRUE(ran);
        EXPECT_EQ(closedByTakeOver, !c.refused);
        EXPECT_EQ(messagesAtTakeOver, c.withMessage ? 1u : 0u);
        // The model is checked after the loop: a refused take-over must leave the preset value in
        // place, for example a register number of 150.
        c.check();
    }
}

TEST_F(ShownIsStored, TypingStopsAtAnEditsLimitAndTheTakeOverStoresWhatIsShown) {
    struct Case {
        const char* what;
        Dialog dialog;
        // Each entry holds the edit, the keys typed, and the text that must show; for example,
        // "4321" typed gives "43" shown.
        std::vector<std::tuple<std::function<TEdit*()>, std::string, String>> typed; // keys, then shown
        std::function<void()> check;
    } cases[] = {
        {"register number",
         pos(),
         {{[] { return static_cast<TEdit*>(Form9->FlatEdit3); }, "4321", "43"}},
         [] { EXPECT_EQ(posSettings[posRegisterNo], 43); }},
        {"blank count and start text",
         posExtended(),
         {{[] { return Form12->Edit3; }, "1999", "19"},
          {[] { return Form12->Edit1; }, std::string(30, 't'), std::string(28, 't')}},
         [] {
             EXPECT_EQ(config.posExtBlankMax, 19);
             EXPECT_EQ(config.posExtStartText, std::string(28, 't'));
             EXPECT_EQ(config.posExtStartLength, 28);
         }},
        {"IP address and port",
         ipAddress(),
         {{[] { return static_cast<TEdit*>(Form8->FlatEdit1); }, "19216", "192"},
          {[] { return static_cast<TEdit*>(Form8->FlatEdit5); }, "123456", "1234"}},
         [] {
             EXPECT_EQ(config.deviceIp[0], 192);
             EXPECT_EQ(config.devicePort, 1234);
         }},
        {"network prefix",
         ipConfiguration(),
         {{[] { return static_cast<TEdit*>(Form14->FlatEdit12); }, "245", "24"}},
         [] { EXPECT_EQ(prefixDhcp, 24); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        presetLongValues();
        bool ran = false;
        c.dialog.open([&] {
            ran = true;
            TForm* form = c.dialog.form();
            ASSERT_TRUE(xserver::waitUntilExposed(form->widget()));
            for (const auto& [edit, keysTyped, text] : c.typed) {
                click(edit());
                ASSERT_TRUE(pumpUntil([&] { return QApplication::focusWidget() == edit()->widget(); }, 5000));
                // ctrl+a selects the preset long text, so the typed keys replace it instead of
                // being appended after it.
                ASSERT_TRUE(keys({"ctrl+a"}));
                ASSERT_TRUE(type(keysTyped));
                // xdotool's keys reach the program asynchronously, so this waits for the text
                // before comparing.
                EXPECT_TRUE(pumpUntil([&] { return edit()->Text.get() == text; }, 5000));
                EXPECT_EQ(edit()->Text.get(), text);
                EXPECT_EQ(shown(edit()), text);
            }
            click(c.dialog.accept());
            EXPECT_NE(form->ModalResult, mrNone) << "taken over";
            // The dialog is closed in any case, so that open() returns and the next case starts
            // with no dialog open.
            if (form->ModalResult == mrNone) click(c.dialog.cancel());
        });
        ASSERT_TRUE(ran);
        c.check();
    }
}

// "ZV - Schnittstelle", "Baudrate" standing on 14400: what the user types there, how the box is
// left, what it shows then, and what "übernehmen" stores.
TEST_F(ShownIsStored, TheBaudRateListTakesNoTypedItemAndShowsWhatItStores) {
    enum Leave { byReturn, byClickingAnotherBox, notLeft };
    // "foo" names no item, so the box goes back to "  14400" and index 4 stays stored. "9600"
    // names an item, so it shows "    9600" and index 3 is stored. notLeft cases check only what
    // is stored.
    struct {
        const char* typed;
        Leave leave;
        const char* shownAfterLeaving;
        int stored;
    } cases[] = {
        {"foo", byReturn, "  14400", 4},
        {"foo", byClickingAnotherBox, "  14400", 4},
        {"foo", notLeft, nullptr, 4},
        {"9600", byReturn, "    9600", 3},
        {"9600", byClickingAnotherBox, "    9600", 3},
        {"9600", notLeft, nullptr, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(int(c.leave)));
        // Reset for each case, so that every case starts on "  14400".
        config.deviceBaudIndex = 4;
        bool ran = false;
        whenModal([&](TForm&) {
            ran = true;
            TFlatComboBox* baud = Form5->FlatComboBox3;
            ASSERT_TRUE(xserver::waitUntilExposed(Form5->widget()));
            EXPECT_EQ(shown(baud), "  14400");
            QWidget* box = baud->widget();
            // Into the box's text, away from its arrow.
            ASSERT_TRUE(xserver::clickAt(xserver::onScreen(box, QPoint(20, box->height() / 2))));
            ASSERT_TRUE(pumpUntil([&] { return QApplication::focusWidget() == box; }, 5000))
                << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                : "none");
            ASSERT_TRUE(keys({"ctrl+a"}));
            ASSERT_TRUE(type(c.typed));
            // Waits until the typed text is in the box before leaving it, so leaving judges the
            // whole text.
            ASSERT_TRUE(pumpUntil([&] { return baud->Text.get() == c.typed; }, 5000));
            if (c.leave == byReturn) {
                ASSERT_TRUE(keys({"Return"}));
            } else if (c.leave == byClickingAnotherBox) {
                QWidget* other = Form5->FlatComboBox1->widget();
                ASSERT_TRUE(xserver::clickAt(centreOf(Form5->FlatComboBox1)));
                ASSERT_TRUE(pumpUntil([&] { return QApplication::focusWidget() == other; }, 5000));
            }
            if (c.shownAfterLeaving) {
                EXPECT_TRUE(pumpUntil([&] { return shown(baud) == c.shownAfterLeaving; }, 5000));
                EXPECT_EQ(baud->Text.get(), c.shownAfterLeaving);
            }
            // Still 10 items, so typed text such as "foo" never became an item.
            EXPECT_EQ(static_cast<QComboBox*>(box)->count(), 10);
            EXPECT_EQ(baud->Items.Count(), 10);
            // The dialog must close on this click; what it stored is checked only after the modal
            // loop has ended.
            click(Form5->SpeedButton2);
            EXPECT_NE(Form5->ModalResult, mrNone);
        });
        // Opens the dialog, whose modal loop runs the callback set just above.
        Form1->RS2322->userClick();
        ASSERT_TRUE(ran);
        // Without a window manager the toolkit takes the closed dialog for the active window
        // still, and would not activate it when it shows again; a click on the main window
        // makes that one active, as a window manager would.
        xserver::clickAt(centreOf(Form1->Label19));
        pumpUntil([] { return Form1->widget()->isActiveWindow(); }, 5000);
        // A typed text that names no item leaves the stored index at 4.
        EXPECT_EQ(config.deviceBaudIndex, c.stored);
        EXPECT_EQ(Form5->FlatComboBox3->Items.Count(), 10);
    }
}

} // namespace
