// Tab moves through a window's controls by their TabOrder, whatever order they were made in,
// and by their places on the screen where they have none.
#include "platform/forms.h"
#include "platform/qt_glue.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace {

// The widgets Tab stops at, from `first` on round the window's focus chain.
std::vector<QWidget*> tabStops(QWidget* first) {
    std::vector<QWidget*> stops{first};
    for (QWidget* w = first->nextInFocusChain(); w && w != first; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(w->window())) stops.push_back(w);
    return stops;
}

TEST(TabOrder, FollowsTabOrderNotCreationAndSkipsSpeedButtons) {
    auto form = std::make_unique<TForm>(nullptr);
    auto* button = createControl<TSpeedButton>(form.get(), "SpeedButton1", 0, 0, 60, 20);
    auto* third = createControl<TFlatEdit>(form.get(), "FlatEdit3", 80, 0, 30, 20);
    auto* first = createControl<TFlatEdit>(form.get(), "FlatEdit1", 0, 30, 30, 20);
    auto* second = createControl<TFlatEdit>(form.get(), "FlatEdit2", 40, 30, 30, 20);
    auto* hidden = createControl<TFlatEdit>(form.get(), "FlatEdit9", 0, 60, 30, 20);
    auto* fourth = createControl<TFlatEdit>(form.get(), "FlatEdit4", 120, 0, 30, 20);
    third->TabOrder = 2;
    first->TabOrder = 0;
    second->TabOrder = 1;
    hidden->TabOrder = 3;
    hidden->Visible = false;
    fourth->TabOrder = 4;
    form->Show();
    ASSERT_NE(button->widget(), nullptr);
    EXPECT_EQ(tabStops(first->widget()),
              (std::vector<QWidget*>{first->widget(), second->widget(), third->widget(), fourth->widget()}));
    hidden->Visible = true; // its widget comes late and takes its place in the order
    EXPECT_EQ(tabStops(first->widget()),
              (std::vector<QWidget*>{first->widget(), second->widget(), third->widget(), hidden->widget(),
                                     fourth->widget()}));
    form->Hide();
}

// Controls without a TabOrder follow those with one, in their places on the screen: row by
// row from the top, each row from the left; a control a few pixels lower than its neighbour
// still stands in its row.
TEST(TabOrder, WithoutOneFollowsTheScreenRowByRow) {
    auto form = std::make_unique<TForm>(nullptr);
    auto* lowerRight = createControl<TFlatEdit>(form.get(), "Lower", 210, 144, 30, 21);
    auto* listInRow = createControl<TFlatComboBox>(form.get(), "List", 130, 110, 120, 21);
    listInRow->Style = csDropDownList;
    auto* boxInRow = createControl<TFlatCheckBox>(form.get(), "Box", 16, 112, 100, 20);
    auto* top = createControl<TFlatEdit>(form.get(), "Top", 130, 14, 100, 21);
    auto* given = createControl<TFlatEdit>(form.get(), "Given", 16, 250, 30, 21);
    given->TabOrder = 0;
    form->Show();
    EXPECT_EQ(tabStops(given->widget()),
              (std::vector<QWidget*>{given->widget(), top->widget(), boxInRow->widget(), listInRow->widget(),
                                     lowerRight->widget()}));
    form->Hide();
}

// Tab and Shift+Tab pass over a control that is no tab stop, which still takes the focus when
// the program gives it.
TEST(TabOrder, PassesOverAControlThatIsNoTabStop) {
    auto form = std::make_unique<TForm>(nullptr);
    auto* first = createControl<TFlatEdit>(form.get(), "First", 0, 0, 30, 20);
    auto* passed = createControl<TEdit>(form.get(), "Passed", 40, 0, 30, 20);
    auto* last = createControl<TFlatEdit>(form.get(), "Last", 80, 0, 30, 20);
    passed->TabStop = false;
    form->Show();
    ASSERT_TRUE(platform::testing::pumpUntil([&] { return form->widget()->isActiveWindow(); }, 5000));
    auto focused = [] { return QApplication::focusWidget(); };
    first->SetFocus();
    ASSERT_EQ(focused(), first->widget());
    form->selectNext(true);
    EXPECT_EQ(focused(), last->widget());
    form->selectNext(false);
    EXPECT_EQ(focused(), first->widget());
    form->selectNext(false); // round the end
    EXPECT_EQ(focused(), last->widget());
    passed->SetFocus();
    EXPECT_EQ(focused(), passed->widget());
    form->selectNext(true);
    EXPECT_EQ(focused(), last->widget());
    form->Hide();
}

// A group of radio buttons under the keyboard, as the POS Extended action group meets it (some
// of its buttons hidden, and a file may check a hidden one): the group is one Tab stop, at its
// checked button or, with no shown button checked, at its first shown one; the arrow keys go
// round its shown buttons, checking the one they reach. Four buttons of one group stand in a row
// between two edits.
TEST(TabOrder, RadioGroupFocusCases) {
    constexpr int before = -1, after = 4;
    struct Step {
        Qt::Key key;
        int focused; // a button, or the edit before or after the group
    };
    const struct Case {
        const char* what;
        std::vector<int> hidden;
        int checked; // -1: none
        int from;
        std::vector<Step> steps;
        int checkedAfter;
    } cases[] = {
        {"Tab enters at the checked button and the next Tab leaves",
         {},
         2,
         before,
         {{Qt::Key_Tab, 2}, {Qt::Key_Tab, after}},
         2},
        {"none checked: one stop, at the first button",
         {},
         -1,
         before,
         {{Qt::Key_Tab, 0}, {Qt::Key_Tab, after}},
         -1},
        {"none checked: Shift+Tab comes back to the first button",
         {},
         -1,
         after,
         {{Qt::Key_Backtab, 0}, {Qt::Key_Backtab, before}},
         -1},
        {"the first hidden: the first shown button is the stop", {0}, -1, before, {{Qt::Key_Tab, 1}}, -1},
        {"a hidden button checked: one stop, at the first shown button",
         {1, 2},
         1,
         before,
         {{Qt::Key_Tab, 0}, {Qt::Key_Tab, after}},
         1},
        {"Down passes over hidden buttons", {1, 2}, 0, 0, {{Qt::Key_Down, 3}}, 3},
        {"Up round the start passes over a hidden last button", {3}, 0, 0, {{Qt::Key_Up, 2}}, 2},
        {"Right round the end passes over a hidden first button", {0}, 3, 3, {{Qt::Key_Right, 1}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = std::make_unique<TForm>(nullptr);
        auto* first = createControl<TFlatEdit>(form.get(), "Before", 0, 0, 30, 20);
        std::vector<TRadioButton*> buttons;
        for (int k = 0; k < 4; ++k)
            buttons.push_back(createControl<TRadioButton>(form.get(), "Button" + std::to_string(k),
                                                          40 + 60 * k, 0, 50, 20));
        auto* last = createControl<TFlatEdit>(form.get(), "After", 290, 0, 30, 20);
        for (int k : c.hidden) buttons[std::size_t(k)]->Visible = false;
        if (c.checked >= 0) buttons[std::size_t(c.checked)]->Checked = true;
        auto control = [&](int at) -> TWinControl* {
            return at == before  ? first
                   : at == after ? static_cast<TWinControl*>(last)
                                 : buttons[std::size_t(at)];
        };
        form->Show();
        ASSERT_TRUE(platform::testing::pumpUntil([&] { return form->widget()->isActiveWindow(); }, 5000));
        control(c.from)->SetFocus();
        ASSERT_EQ(QApplication::focusWidget(), control(c.from)->widget());
        auto nameOf = [](QWidget* w) -> String {
            TControl* owner = w ? platform::controlOf(w) : nullptr;
            return owner ? owner->Name : "none";
        };
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            QKeyEvent press(QEvent::KeyPress, step.key,
                            step.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QApplication::sendEvent(QApplication::focusWidget(), &press);
            EXPECT_EQ(nameOf(QApplication::focusWidget()), control(step.focused)->Name) << "key " << i + 1;
        }
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(buttons[std::size_t(k)]->Checked.get(), k == c.checkedAfter) << k;
        form->Hide();
    }
}

} // namespace
