// The up-down control through its widget: two arrow buttons and the arrow keys, within limits.
#include "platform/forms.h"
#include "platform/testing.h"
#include "tests/support/widget_input.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>

#include <functional>
#include <memory>

namespace {

using testsupport::clickWithMouse;
using testsupport::pressKey;

// Position starts at 19 under a Max of 20, so the first up step reaches the top and the second
// shows that the value stays there instead of wrapping round to Min.
TEST(UpDown, ButtonsAndKeysStepWithinTheLimitsWithoutWrapping) {
    auto form = std::make_unique<TForm>(nullptr);
    auto* upDown = createControl<TUpDown>(form.get(), "UpDown1", 10, 10, 17, 22);
    upDown->Min = 4;
    upDown->Max = 20;
    upDown->Position = 19;
    std::vector<TUDBtnType> clicks;
    upDown->OnClickButton = [&](TObject*, TUDBtnType b) { clicks.push_back(b); };
    form->Show();

    // Both arrows are on the screen inside the control's rectangle.
    QWidget* widget = upDown->widget();
    ASSERT_NE(widget, nullptr);
    auto* up = widget->findChild<QAbstractButton*>("up");
    auto* down = widget->findChild<QAbstractButton*>("down");
    ASSERT_TRUE(up && down);
    for (QAbstractButton* b : {up, down}) {
        EXPECT_TRUE(b->isVisible());
        EXPECT_GE(b->height(), 8);
        EXPECT_TRUE(widget->rect().contains(b->geometry()));
    }
    EXPECT_LT(up->geometry().top(), down->geometry().top());

    upDown->SetFocus();
    // The key steps below rely on the up-down's own widget holding the focus, so the test pumps
    // events for up to 2000 ms until it does.
    ASSERT_TRUE(platform::testing::pumpUntil([&] { return QApplication::focusWidget() == widget; }, 2000));

    // Each step is one action, the Position expected after it and the one OnClickButton call it
    // should cause; clicks is emptied before every step.
    struct Step {
        const char* what;
        std::function<void()> act;
        int position;
        int click; // the button OnClickButton is told, -1: not run
    } steps[] = {
        {"up arrow", [&] { clickWithMouse(up); }, 20, btNext},
        {"up arrow at the top", [&] { clickWithMouse(up); }, 20, btNext},
        {"up key at the top", [&] { pressKey(Qt::Key_Up); }, 20, btNext},
        {"down key", [&] { pressKey(Qt::Key_Down); }, 19, btPrev},
        {"down arrow", [&] { clickWithMouse(down); }, 18, btPrev},
        {"set from code", [&] { upDown->Position = 5; }, 5, -1},
        {"down arrow to the bottom", [&] { clickWithMouse(down); }, 4, btPrev},
        {"down key at the bottom", [&] { pressKey(Qt::Key_Down); }, 4, btPrev},
        {"up key", [&] { pressKey(Qt::Key_Up); }, 5, btNext},
    };
    // Trace: 19, up to 20, held at 20 twice, down to 19 and 18, set to 5 from code, down to Min 4,
    // held at 4, up to 5.
    for (const Step& s : steps) {
        clicks.clear();
        s.act();
        EXPECT_EQ(upDown->Position.get(), s.position) << s.what;
        // Every press of a button or key runs OnClickButton once, also at a limit.
        std::vector<TUDBtnType> expected;
        // A step marked -1, such as setting Position from code, expects no OnClickButton call at
        // all.
        if (s.click >= 0) expected.push_back(TUDBtnType(s.click));
        EXPECT_EQ(clicks, expected) << s.what;
    }

    // With the control disabled, a click on the up arrow leaves Position at 5, the value the last
    // step left.
    upDown->Enabled = false;
    clickWithMouse(up);
    EXPECT_EQ(upDown->Position.get(), 5);
    form->Hide();
}

} // namespace
