// Hidden controls have no widget until they are first shown, so a hidden group of many
// controls (the text screen) costs nothing on the screen side.
#include "platform/application.h"
#include "platform/forms.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

namespace {

TEST(HiddenControls, GetTheirWidgetOnlyWhenShown) {
    auto form = std::make_unique<TForm>(nullptr);
    auto* box = new TGroupBox(form.get());
    box->Parent = form.get();
    box->Visible = false;
    auto* cell = new TPanel(form.get());
    cell->Parent = box;
    auto* lamp = new TPanel(form.get());
    lamp->Parent = form.get();
    lamp->Visible = false;
    form->Show();
    EXPECT_EQ(box->widget(), nullptr);
    EXPECT_EQ(cell->widget(), nullptr);
    EXPECT_EQ(lamp->widget(), nullptr);
    cell->Color = clRed; // kept, and shown once the widget exists
    auto* late = new TPanel(form.get());
    late->Visible = false;
    late->Parent = form.get();
    EXPECT_EQ(late->widget(), nullptr);

    lamp->Visible = true;
    ASSERT_NE(lamp->widget(), nullptr);
    EXPECT_TRUE(lamp->widget()->isVisible());
    box->Visible = true;
    ASSERT_NE(box->widget(), nullptr);
    ASSERT_NE(cell->widget(), nullptr);
    EXPECT_TRUE(cell->widget()->isVisible());
    EXPECT_EQ(cell->widget()->palette().color(QPalette::Window), QColor(255, 0, 0));
    lamp->Visible = false;
    EXPECT_FALSE(lamp->widget()->isVisible());
    form->Hide();
}

} // namespace
