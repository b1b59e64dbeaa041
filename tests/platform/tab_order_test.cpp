// Tab moves through a window's controls by their TabOrder, whatever order they were made in,
// and by their places on the screen where they have none.
#include "platform/forms.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <memory>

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

} // namespace
