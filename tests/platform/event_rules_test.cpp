// The event rules the windows rely on.
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/sysutils.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <chrono>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QWidget>

#include <memory>

using platform::testing::DialogRecorder;

namespace {

// Fixture for the tests below: each test gets a fresh form, and the controls are created with
// `new` and the form as owner, so no test deletes them itself. `log` collects the names that
// handlers made by `logger` push, in the order the handlers ran.
struct Window : ::testing::Test {
    std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
    std::vector<std::string> log;
    // The handler captures `this`, so it may only run while the fixture is alive. The `TObject*`
    // sender is ignored, so the log shows which handler ran, not who sent the event.
    TNotifyEvent logger(const std::string& name) {
        return [this, name](TObject*) { log.push_back(name); };
    }
    // The recorder is a single process-wide instance, so messages and file dialogs from an earlier
    // test would otherwise still be counted here.
    void SetUp() override { DialogRecorder::instance().clear(); }
};

TEST_F(Window, CheckBoxRunsOnClickOnEveryChangeOfChecked) {
    auto* box = new TFlatCheckBox(form.get());
    box->Parent = form.get();
    box->OnClick = logger("click");
    // Each step runs `act`, then checks `Checked` and the total number of clicks so far. The log
    // is never cleared between steps, so `clicks` is cumulative. Trace: false to false gives 0
    // clicks, false to true gives 1, true again stays at 1, a user click toggles to false for 2,
    // and a disabled user click stays at 2. `Click()` keeps `Checked` false but makes 3.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool checked;
        std::size_t clicks;
    } steps[] = {
        {"set the same value", [&] { box->Checked = false; }, false, 0},
        {"set from code", [&] { box->Checked = true; }, true, 1},
        {"set again", [&] { box->Checked = true; }, true, 1},
        {"user click", [&] { box->userClick(); }, false, 2},
        {"user click while disabled",
         [&] {
             // `Enabled` stays false for the last step, which shows that `Click()` from code runs
             // the handler even on a disabled box.
             box->Enabled = false;
             box->userClick();
         },
         false, 2},
        {"Click() from code", [&] { box->Click(); }, false, 3},
    };
    for (auto& s : steps) {
        s.act();
        // The streamed `what` names the failing step in the test output.
        EXPECT_EQ(box->Checked.get(), s.checked) << s.what;
        EXPECT_EQ(log.size(), s.clicks) << s.what;
    }
}

TEST_F(Window, RadioButtonCheckingUnchecksItsGroupAndClicksOnce) {
    auto* group = new TGroupBox(form.get());
    group->Parent = form.get();
    // The three buttons share the group box as parent, so they form one group. Each logs its own
    // index.
    TRadioButton* buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i] = new TFlatRadioButton(form.get());
        buttons[i]->Parent = group;
        buttons[i]->OnClick = logger("click" + std::to_string(i));
    }
    // A button checked inside the form's own group must survive every change in the box's group
    // (checked last).
    auto* other = new TRadioButton(form.get()); // another parent: another group
    other->Parent = form.get();
    other->Checked = true;
    // Clearing the log drops any click from checking `other`, so only the box's buttons are
    // counted.
    log.clear();

    // Checking from code still clicks, giving "click0". The user click on button 2 then unchecks
    // button 0 and gives "click2". The second user click and the uncheck add nothing.
    buttons[0]->Checked = true;
    buttons[2]->userClick();
    buttons[2]->userClick();     // already checked: nothing
    buttons[1]->Checked = false; // unchecking runs nothing
    EXPECT_EQ(log, (std::vector<std::string>{"click0", "click2"}));
    EXPECT_FALSE(buttons[0]->Checked.get());
    EXPECT_TRUE(buttons[2]->Checked.get());
    EXPECT_TRUE(other->Checked.get());
}

TEST_F(Window, SpeedButtonGroupKeepsOneDown) {
    TSpeedButton* b[3];
    for (int i = 0; i < 3; ++i) {
        b[i] = new TSpeedButton(form.get());
        b[i]->Parent = form.get();
        // A shared `GroupIndex` makes the three buttons one group in which at most one is down.
        b[i]->GroupIndex = 5;
        b[i]->OnClick = logger("b" + std::to_string(i));
    }
    // Trace of the log: setting `Down` from code clicks nothing, and b1's two user clicks give
    // "b1" twice. b2 set down from code lifts b1 silently. With `AllowAllUp`, b2's user click
    // lifts it and gives "b2". The disabled b0 gives nothing.
    b[0]->Down = true;
    b[1]->userClick();
    EXPECT_FALSE(b[0]->Down.get());
    EXPECT_TRUE(b[1]->Down.get());
    b[1]->userClick(); // without AllowAllUp it stays down, and still clicks
    EXPECT_TRUE(b[1]->Down.get());
    b[2]->Down = true; // from code: no click
    EXPECT_FALSE(b[1]->Down.get());
    b[2]->AllowAllUp = true;
    b[2]->userClick();
    EXPECT_FALSE(b[2]->Down.get());
    b[0]->Enabled = false;
    b[0]->userClick();
    EXPECT_EQ(log, (std::vector<std::string>{"b1", "b1", "b2"}));
}

TEST_F(Window, ComboBoxSelectionRules) {
    auto* combo = new TFlatComboBox(form.get());
    combo->Parent = form.get();
    // With `csDropDownList` the text can only be one of the items, so it follows `ItemIndex`.
    combo->Style = csDropDownList;
    combo->OnChange = logger("change");
    for (const char* s : {"1 : 1", "Spiegeln", "ASC II -> HEX"}) combo->Items.Add(s);
    EXPECT_EQ(combo->ItemIndex.get(), -1);
    // Index 1 shows the second item's text. An index past the three items clears both the
    // selection and the text.
    combo->ItemIndex = 1; // from code: no OnChange
    EXPECT_EQ(combo->Text.get(), "Spiegeln");
    combo->ItemIndex = 7; // out of range: no selection
    EXPECT_EQ(combo->ItemIndex.get(), -1);
    EXPECT_EQ(combo->Text.get(), "");
    // Only this user selection runs `OnChange`. Clearing the items resets the index to -1 without
    // an event, so the log holds one "change".
    combo->userSelect(2);
    EXPECT_EQ(combo->ItemIndex.get(), 2);
    combo->Items.Clear(); // the list is gone, so is the selection
    EXPECT_EQ(combo->ItemIndex.get(), -1);
    EXPECT_EQ(log, (std::vector<std::string>{"change"}));
}

TEST_F(Window, EditKeysMaxLengthAndSwallowedKeys) {
    auto* edit = new TFlatEdit(form.get());
    edit->Parent = form.get();
    edit->MaxLength = 3;
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    // The handler gets the character by reference, so setting it to 0 drops it and assigning
    // another character replaces it.
    edit->OnKeyPress = [](TObject*, char& key) {
        if (key == 'x') key = 0;   // swallowed
        if (key == 'a') key = 'A'; // replaced
    };
    // Trace of "1x2a34": '1' gives "1", 'x' is dropped, '2' gives "12", and 'a' becomes 'A' for
    // "12A". '3' and '4' are refused because `MaxLength` is 3. That is three changes, and the
    // backspace makes the fourth. Dropped and refused keys run no `OnChange`.
    for (char c : std::string("1x2a34")) edit->userKeyPress(c);
    EXPECT_EQ(edit->Text.get(), "12A");
    edit->userKeyPress('\b');
    EXPECT_EQ(edit->Text.get(), "12");
    EXPECT_EQ(changes, 4);
    // `userType` replaces the whole text rather than appending, so "12" becomes "7".
    edit->userType("7");
    EXPECT_EQ(edit->Text.get(), "7");
}

TEST_F(Window, FormKeyPreviewSeesKeysFirst) {
    auto* edit = new TEdit(form.get());
    edit->Parent = form.get();
    form->KeyPreview = true;
    // With `KeyPreview` the form's handler runs before the edit's. Zeroing the key there keeps it
    // from the edit, and `userKeyDown` returns whatever key is left. The log records the key codes
    // as numbers.
    form->OnKeyDown = [&](TObject*, unsigned short& key, TShiftState) {
        log.push_back("form " + std::to_string(key));
        if (key == VK_LEFT) key = 0;
    };
    edit->OnKeyDown = [&](TObject*, unsigned short& key, TShiftState) {
        log.push_back("edit " + std::to_string(key));
    };
    EXPECT_EQ(edit->userKeyDown(VK_LEFT, 0), 0);
    EXPECT_EQ(edit->userKeyDown(VK_UP, 0), VK_UP);
    EXPECT_EQ(log, (std::vector<std::string>{"form 37", "form 38", "edit 38"}));
}

TEST_F(Window, GridSelectsFromCodeAsFromTheUserAndAnEditReachesItsCellWhenItEnds) {
    auto* grid = createControl<TStringGrid>(form.get(), "StringGrid1", 0, 0, 300, 150);
    grid->ColCount = 3;
    // `FixedCols` is 0 and `RowCount` is 4, and the fixed row becomes the table's header. That
    // leaves 3 table rows, as checked below.
    grid->FixedCols = 0;
    grid->RowCount = 4;
    std::vector<std::pair<int, int>> asked;
    // The handler records every cell it is asked about and refuses row 3. The column stays 1 after
    // the user's selection, so setting `Row` from code asks for (1,2) and (1,3) just as a user
    // move does. The refusal leaves `Row` at 2.
    grid->OnSelectCell = [&](TObject*, int col, int row, bool& canSelect) {
        asked.emplace_back(col, row);
        canSelect = row != 3;
    };
    form->Show();
    grid->SetCell(1, 0, "header"); // set once shown, still the fixed row: the table's header
    auto* table = static_cast<QTableWidget*>(grid->widget());
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "header");
    EXPECT_EQ(table->rowCount(), 3);

    ASSERT_TRUE(grid->userSelectCell(1, 1));
    grid->Row = 2;
    grid->Row = 3; // refused
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 3}}));
    EXPECT_EQ(grid->Row.get(), 2);

    // Without `goEditing`, `userEditCell` starts no edit and returns false.
    EXPECT_FALSE(grid->userEditCell("typed")); // no goEditing
    grid->Options = grid->Options | goEditing;
    // Each case starts an edit in the current row, checks that the cell stays empty while it runs,
    // ends it another way, and then finds the typed text in the cell. The first case edits row 2
    // and commits when `Row` moves to 1. The second case then edits row 1 and commits when
    // `goEditing` is switched off.
    struct {
        const char* what;
        std::function<void()> endEdit;
        int row; // of the edited cell
    } ends[] = {
        {"the current row moves", [&] { grid->Row = 1; }, 2},
        {"editing is switched off", [&] { grid->Options = grid->Options & ~goEditing; }, 1},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.what);
        ASSERT_TRUE(grid->userEditCell(e.what));
        EXPECT_TRUE(grid->editing());
        EXPECT_EQ(grid->Cells(1, e.row), "");
        e.endEdit();
        EXPECT_FALSE(grid->editing());
        EXPECT_EQ(grid->Cells(1, e.row), e.what);
    }
}

TEST_F(Window, TimerEnableRestartsTheInterval) {
    using Clock = std::chrono::steady_clock;
    // A null owner leaves the timer on the stack, and it is destroyed when the test ends.
    TTimer timer(nullptr);
    timer.Interval = 150;
    int fired = 0;
    Clock::time_point lastTick;
    timer.OnTimer = [&](TObject*) {
        ++fired;
        lastTick = Clock::now();
    };
    timer.Enabled = true;
    // 100 ms is less than the 150 ms interval, so the timer has not ticked yet when it is
    // re-enabled.
    platform::testing::pumpFor(100);
    // Restarts: the next tick comes a whole interval after this, not 150 ms after the first start.
    // A busy machine may delay a tick, never bring it forward; the toolkit's coarse timers fire
    // up to 5 % early.
    const int before = fired;
    const Clock::time_point restarted = Clock::now();
    timer.Enabled = true;
    // Waits up to 5 s for the first tick after the restart. `pumpUntil` returning false means no
    // tick came at all.
    EXPECT_TRUE(platform::testing::pumpUntil([&] { return fired > before; }, 5000));
    // 142 is 150 ms less 5 %, which is 142.5, rounded down.
    EXPECT_GE(lastTick - restarted, std::chrono::milliseconds(142));
    timer.Enabled = false;
    int seen = fired;
    // 250 ms is more than one interval, so a timer that was still running would have ticked at
    // least once.
    platform::testing::pumpFor(250);
    EXPECT_EQ(fired, seen);
}

TEST_F(Window, ModalLoopIsDrivenByTheHookAndEndsWithModalResult) {
    auto* ok = new TButton(form.get());
    ok->Parent = form.get();
    // A button with a `ModalResult` ends the modal loop with that result when the user clicks it.
    ok->ModalResult = mrOk;
    bool closeRan = false;
    form->OnClose = [&](TObject*, TCloseAction&) { closeRan = true; };
    int nestedResult = -1;
    // The hook runs while `ShowModal` is inside its loop. It asks a nested question that the
    // recorder answers with `mrNo`, then clicks OK, so `ShowModal` returns `mrOk`. The closing
    // runs `OnClose` and hides the form.
    platform::testing::whenModal([&](TForm& shown) {
        EXPECT_EQ(&shown, form.get());
        EXPECT_TRUE(shown.isModal());
        // A message box inside the modal loop is recorded and answered.
        DialogRecorder::instance().answerNextMessage(mrNo);
        nestedResult = MessageDlg("Weiter?", mtConfirmation, mbYesNo);
        ok->userClick();
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(nestedResult, mrNo);
    EXPECT_TRUE(closeRan);
    EXPECT_FALSE(form->Visible.get());
    ASSERT_EQ(DialogRecorder::instance().messages.size(), 1u);
    // One recorded message, whose caption is the one that goes with `mtConfirmation`.
    EXPECT_EQ(DialogRecorder::instance().messages[0].caption, "Best\xE4tigen");
}

TEST_F(Window, ModalCloseCanBeRefusedByOnClose) {
    int attempts = 0;
    // The first close is refused with `caNone`, and every later one is let through.
    form->OnClose = [&](TObject*, TCloseAction& action) {
        if (++attempts == 1) action = caNone;
    };
    TTimer later(nullptr);
    later.Interval = 50;
    bool stillModal = false;
    // The timer fires 50 ms after the refused close and disables itself, so it runs only once. At
    // that point the form must still be modal. Setting `ModalResult` ends the loop and closes the
    // form a second time, so `attempts` reaches 2.
    later.OnTimer = [&](TObject*) {
        later.Enabled = false;
        stillModal = form->isModal();
        form->ModalResult = mrCancel;
    };
    platform::testing::whenModal([&](TForm& shown) {
        shown.Close(); // the first close is refused: the loop goes on
        later.Enabled = true;
    });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_TRUE(stillModal);
    EXPECT_EQ(attempts, 2);
}

TEST_F(Window, ExceptionInAHandlerIsShownAndTheLoopGoesOn) {
    TTimer timer(nullptr);
    timer.Interval = 10;
    int ticks = 0;
    timer.OnTimer = [&](TObject*) {
        // Only the first tick throws. If the loop stopped after the exception, `ticks` would never
        // reach 3.
        if (++ticks == 1) throw EConvertError("''abc'' ist kein g\xFCltiger Integer-Wert");
    };
    timer.Enabled = true;
    EXPECT_TRUE(platform::testing::pumpUntil([&] { return ticks >= 3; }, 2000));
    auto& messages = DialogRecorder::instance().messages;
    // The single thrown exception gives exactly one error message. Its text is the exception's
    // message with a period added.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type, mtError);
    EXPECT_EQ(messages[0].caption, "Fehler");
    EXPECT_EQ(messages[0].text, "''abc'' ist kein g\xFCltiger Integer-Wert.");
}

TEST_F(Window, MenuItemClickNeedsItAndItsParentsVisibleAndEnabled) {
    TMainMenu menu(nullptr);
    auto* top = new TMenuItem(&menu);
    auto* item = new TMenuItem(&menu);
    menu.Items->Add(top);
    top->Add(item);
    item->OnClick = logger("item");
    // Trace: a hidden parent blocks the user click, and so does a disabled item. The enabled user
    // click and the `Click()` from code both run the handler, for 2 in all.
    top->Visible = false;
    item->userClick();
    top->Visible = true;
    item->Enabled = false;
    item->userClick();
    item->Enabled = true;
    item->userClick();
    item->Click(); // from code: always
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(Window, FileDialogsAreScriptedAndRecorded) {
    TOpenDialog dialog(nullptr);
    dialog.Filter = "RLX-Datei (*.rlx)|*.rlx";
    dialog.InitialDir = "/tmp";
    // The scripted answer is used by the next `Execute` only. The second call finds nothing
    // scripted and returns false. Both calls are recorded, and the second has the dialog's filter.
    DialogRecorder::instance().answerNextFileDialog("/tmp/a.vkm");
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, "/tmp/a.vkm");
    EXPECT_FALSE(dialog.Execute()); // nothing scripted: cancelled
    ASSERT_EQ(DialogRecorder::instance().fileDialogs.size(), 2u);
    EXPECT_EQ(DialogRecorder::instance().fileDialogs[1].filter, "RLX-Datei (*.rlx)|*.rlx");
}

TEST_F(Window, WidgetsFollowPropertiesOnceShown) {
    auto* label = new TLabel(form.get());
    label->Parent = form.get();
    label->Caption = "vorher";
    form->Show();
    ASSERT_NE(label->widget(), nullptr);
    // The caption is changed after the widget exists, so it has to reach the widget at once.
    label->Caption = "nachher";
    auto* late = new TCheckBox(form.get());
    late->Parent = form.get(); // a control added to a shown window gets its widget at once
    EXPECT_NE(late->widget(), nullptr);
    form->Hide();
}

} // namespace

namespace {

// Keys the window system delivers: each press reaches the focused control once, the window's
// preview first, however the toolkit passes an untaken key on to the parents.
TEST(WindowKeys, EveryPressReachesTheFocusedControlOnce) {
    auto form = std::make_unique<TForm>(nullptr);
    auto* group = new TGroupBox(form.get());
    group->Parent = form.get();
    // The edit sits inside a group box, so a key it does not take could pass through the box to
    // the form. Each press must still be counted once.
    auto* edit = new TEdit(form.get());
    edit->Parent = group;
    std::string preview, typed;
    form->KeyPreview = true;
    form->OnKeyPress = [&](TObject*, char& key) { preview += key; };
    edit->OnKeyPress = [&](TObject*, char& key) {
        typed += key;
        if (key == 'x') key = 0; // swallowed
    };
    form->Show();
    edit->SetFocus();
    // Focus arrives through the event loop, so the loop is pumped until the toolkit reports the
    // edit's widget as focused, for at most 2 s.
    ASSERT_TRUE(
        platform::testing::pumpUntil([&] { return QApplication::focusWidget() == edit->widget(); }, 2000));
    for (char c : std::string("aaxb")) {
        // `Qt::Key_A` plus the letter's offset from 'a' gives the key code of each lowercase
        // letter sent, for example 'x' gives `Qt::Key_X`.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(QApplication::focusWidget(), &press);
    }
    // Both handlers see all four keys once each, including the 'x' that the edit's handler then
    // drops, so the text is "aab".
    EXPECT_EQ(preview, "aaxb");
    EXPECT_EQ(typed, "aaxb");
    EXPECT_EQ(edit->Text.get(), "aab");
    form->Hide();
}

// A key-down handler that takes the key (Key := 0) stops what the key does in the control, not
// the character it types: that reaches the key-press handler, which alone can swallow it.
TEST(WindowKeys, KeyDownTakesTheKeyButNotItsCharacter) {
    // Each case starts from "abc" with the cursor at 1. Trace: a letter whose key-down is taken is
    // still inserted, giving "axbc" with the cursor at 2. Backspace still deletes 'a', giving "bc"
    // with the cursor at 0. Delete never reaches the key-press handler. When its key-down is taken
    // the text stays "abc"; when it is free it removes 'b', giving "ac". A taken Left keeps the
    // cursor at 1, and a free Left moves it to 0.
    struct Case {
        const char* what;
        int qtKey;
        const char* text;
        bool downTakes, pressTakes;
        const char* pressed; // what the key-press handler saw
        const char* result;
        int cursor;
    } cases[] = {
        {"letter, key-down taken", Qt::Key_X, "x", true, false, "x", "axbc", 2},
        {"letter, both taken", Qt::Key_X, "x", true, true, "x", "abc", 1},
        {"space, key-down taken", Qt::Key_Space, " ", true, false, " ", "a bc", 2},
        {"backspace, key-down taken", Qt::Key_Backspace, "\b", true, false, "\b", "bc", 0},
        {"left, key-down taken", Qt::Key_Left, "", true, false, "", "abc", 1},
        {"left, free", Qt::Key_Left, "", false, false, "", "abc", 0},
        {"delete, key-down taken", Qt::Key_Delete, "\x7f", true, false, "", "abc", 1},
        {"delete, free", Qt::Key_Delete, "\x7f", false, false, "", "ac", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new form per case keeps handlers, text and focus from carrying over into the next
        // case.
        auto form = std::make_unique<TForm>(nullptr);
        auto* edit = new TEdit(form.get());
        edit->Parent = form.get();
        edit->Text = "abc";
        std::string pressed;
        edit->OnKeyDown = [&](TObject*, unsigned short& key, TShiftState) {
            if (c.downTakes) key = 0;
        };
        edit->OnKeyPress = [&](TObject*, char& key) {
            pressed += key;
            if (c.pressTakes) key = 0;
        };
        form->Show();
        edit->SetFocus();
        ASSERT_TRUE(platform::testing::pumpUntil(
            [&] { return QApplication::focusWidget() == edit->widget(); }, 2000));
        auto* line = static_cast<QLineEdit*>(edit->widget());
        line->setCursorPosition(1);
        QKeyEvent press(QEvent::KeyPress, c.qtKey, Qt::NoModifier, QString::fromLatin1(c.text));
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        EXPECT_EQ(pressed, c.pressed);
        EXPECT_EQ(edit->Text.get(), c.result);
        // Both the property and the widget's own text are checked, so neither can lag behind the
        // other.
        EXPECT_EQ(line->text().toStdString(), c.result);
        EXPECT_EQ(line->cursorPosition(), c.cursor);
        form->Hide();
    }
}

} // namespace
