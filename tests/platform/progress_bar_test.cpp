// A progress bar that a transfer moves once per block: the property follows at once, the widget
// catches up within a moment and ends on the last position.
#include "platform/forms.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <QProgressBar>

#include <memory>

namespace {

TEST(ProgressBar, WidgetEndsOnTheLastPositionOfAQuickRun) {
    auto form = std::make_unique<TForm>(nullptr);
    auto* bar = new TProgressBar(form.get());
    bar->Parent = form.get();
    bar->Max = 268;
    form->Show();
    auto* widget = static_cast<QProgressBar*>(bar->widget());
    ASSERT_NE(widget, nullptr);
    EXPECT_FALSE(widget->isTextVisible()); // a plain bar: no percentage drawn on it
    // Once the refresh that showing started has run, a change shows at once.
    auto refreshed = [&] { return !bar->refreshPending(); };
    ASSERT_TRUE(platform::testing::pumpUntil(refreshed, 2000));

    bar->Position = 1;
    EXPECT_EQ(widget->value(), 1); // the first change shows at once
    for (int i = 2; i <= 258; ++i) bar->Position = i;
    EXPECT_EQ(bar->Position.get(), 258);
    EXPECT_TRUE(platform::testing::pumpUntil([&] { return widget->value() == 258; }, 1000));
    EXPECT_EQ(widget->maximum(), 268);

    // Later a single change shows at once again.
    ASSERT_TRUE(platform::testing::pumpUntil(refreshed, 2000));
    bar->Position = 0;
    EXPECT_EQ(widget->value(), 0);
}

} // namespace
