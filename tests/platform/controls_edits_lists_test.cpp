// Spin buttons and editable combo boxes as the user works their widgets.
#include "platform/forms.h"
#include "platform/testing.h"
#include "tests/support/widget_input.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

#include <memory>

namespace {

using platform::testing::pumpFor;
using platform::testing::pumpUntil;

// Sends one left-button event at the widget's centre straight to it with sendEvent, so it is
// handled before the call returns; only a press reports the left button as held.
void mouse(QWidget* w, QEvent::Type type) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST(SpinButtonWidget, HoldingAnArrowRepeatsItsClickUntilReleased) {
    auto form = std::make_unique<TForm>(nullptr);
    auto* spin = createControl<TSpinButton>(form.get(), "CSpinButton1", 10, 10, 18, 40);
    int ups = 0, downs = 0;
    QElapsedTimer held;
    // Stays at -1 if no up click ever arrives, which makes the later delay check fail.
    qint64 firstRepeatAt = -1;
    spin->OnUpClick = [&](TObject*) {
        // The post-increment test is true only on the first click, so only that click's time is
        // recorded.
        if (ups++ == 0) firstRepeatAt = held.elapsed();
    };
    spin->OnDownClick = [&](TObject*) { ++downs; };
    form->Show();
    ASSERT_NE(spin->widget(), nullptr);
    const auto arrows = spin->widget()->findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    // The two arrow buttons are told apart by their arrow type rather than by the order
    // findChildren returns them in.
    QToolButton* up = arrows[0]->arrowType() == Qt::UpArrow ? arrows[0] : arrows[1];

    // The clock starts just before the press, so firstRepeatAt is measured from the press.
    held.start();
    mouse(up, QEvent::MouseButtonPress);
    EXPECT_TRUE(pumpUntil([&] { return ups >= 3; }, 5000)) << "held: the click repeats";
    // Only after the delay (timers may run a little early, so half of it is the bound here).
    EXPECT_GE(firstRepeatAt, SPIN_REPEAT_DELAY_MS / 2) << "a press alone does not click";
    mouse(up, QEvent::MouseButtonRelease);
    // Three repeat intervals after this count, any timer still running would have added clicks.
    const int afterRelease = ups;
    pumpFor(3 * SPIN_REPEAT_INTERVAL_MS);
    EXPECT_EQ(ups, afterRelease) << "released: no more clicks";
    EXPECT_EQ(downs, 0);

    // A short click is one click.
    QToolButton* down = up == arrows[0] ? arrows[1] : arrows[0];
    // Press and release follow with no event pumping between them, so the repeat delay cannot pass
    // and exactly one click is expected.
    mouse(down, QEvent::MouseButtonPress);
    mouse(down, QEvent::MouseButtonRelease);
    EXPECT_EQ(downs, 1);
    form->Hide();
}

// The user's text never becomes an item: it selects the item it names (blanks around it aside)
// or leaves the selection, and once the box is left or takes Return it shows the selected item.
TEST(ComboBoxWidget, TypedTextSelectsAnItemOrNothingNewAndSettlesOnTheSelectedItem) {
    auto form = std::make_unique<TForm>(nullptr);
    auto* combo = createControl<TFlatComboBox>(form.get(), "FlatComboBox1", 10, 10, 100, 21);
    combo->Items.Assign({"none", "RTS/CTS", "    9600"});
    int changes = 0;
    combo->OnChange = [&](TObject*) { ++changes; };
    form->Show();
    auto* widget = static_cast<QComboBox*>(combo->widget());
    ASSERT_NE(widget, nullptr);
    ASSERT_NE(widget->lineEdit(), nullptr);
    // Replaces the editor's whole text at once; the steps count this as the user's typing.
    auto typeInWidget = [&](const char* text) { widget->lineEdit()->setText(QString::fromLatin1(text)); };
    // The focus-out event goes to the combo directly, so leaving needs no other widget to take
    // focus.
    auto leave = [&] {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(widget, &out);
    };

    struct {
        const char* what;
        std::function<void()> act;
        int index;
        const char* text;
        bool changed; // OnChange ran: for the user's actions only
    } steps[] = {
        {"an item picked in the widget", [&] { combo->userSelect(1); }, 1, "RTS/CTS", true},
        {"other text typed in the widget", [&] { typeInWidget("RTS"); }, 1, "RTS", true},
        {"the box left", leave, 1, "RTS/CTS", false},
        {"an item's text typed in the widget", [&] { typeInWidget("none"); }, 0, "none", true},
        {"an item's text with other blanks", [&] { typeInWidget(" 9600 "); }, 2, " 9600 ", true},
        {"the box left with it", leave, 2, "    9600", false},
        {"other text, then Return",
         [&] {
             typeInWidget("foo");
             // The combo gets focus before Return so the key reaches it as it would from the
             // keyboard.
             widget->setFocus();
             testsupport::pressKey(Qt::Key_Return, "\r", widget);
         },
         2, "    9600", true},
        {"a pasted tab stays out",
         [&] {
             // Clearing first leaves only the pasted text; with the tab dropped it reads "RTS/CTS"
             // and selects item 1.
             widget->lineEdit()->clear();
             QApplication::clipboard()->setText("RTS/\tCTS");
             widget->lineEdit()->paste();
         },
         1, "RTS/CTS", true},
        {"other text set from code", [&] { combo->Text = "x"; }, -1, "x", false},
        {"left with code's text", leave, -1, "x", false},
        {"other text typed with no item selected", [&] { typeInWidget("y"); }, -1, "y", true},
        {"left with nothing selected", leave, -1, "", false},
        {"an item's text set from code", [&] { combo->Text = "RTS/CTS"; }, 1, "RTS/CTS", false},
        {"an index set from code", [&] { combo->ItemIndex = 0; }, 0, "none", false},
        {"typed over, then the same index set from code",
         [&] {
             typeInWidget("z");
             // The counter is reset after the typing, so the step checks only that setting the
             // same index from code runs no OnChange, even though it restores the item's text.
             changes = 0;
             combo->ItemIndex = 0;
         },
         0, "none", false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // Reset before each step so `changed` reflects that step's action alone.
        changes = 0;
        s.act();
        EXPECT_EQ(combo->ItemIndex.get(), s.index);
        EXPECT_EQ(combo->Text.get(), s.text);
        EXPECT_EQ(widget->currentText().toStdString(), s.text);
        EXPECT_EQ(changes > 0, s.changed);
        // Checked after every step, whether the text came from typing, pasting or code.
        EXPECT_EQ(widget->count(), 3) << "nothing typed becomes an item";
        EXPECT_EQ(combo->Items.Count(), 3);
    }
    form->Hide();
}

} // namespace
