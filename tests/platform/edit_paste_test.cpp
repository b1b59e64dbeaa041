// Text that reaches an edit other than by typed keys: pasted text comes in as one line, within
// the edit's limit, and in an edit that filters it only what its key handler lets pass. Text set
// by code is shown whole, whatever the limit.
#include "platform/forms.h"
#include "platform/testing.h"
#include "tests/support/widget_input.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

#include <memory>

namespace {

TEST(EditPaste, PastedTextPassesTheKeyHandlerWhenTheEditFiltersIt) {
    struct {
        const char* what;
        bool filter;
        const char* before;
        int cursor;
        const char* pasted;
        const char* after;
        int cursorAfter;
    } cases[] = {
        {"digits only", true, "", 0, "1x2-3", "123", 3},
        {"into the middle", true, "ab", 1, "9z8", "a98b", 3},
        {"nothing passes", true, "ab", 2, "xyz", "ab", 2},
        {"everything passes", true, "", 0, "42", "42", 2},
        {"an edit that does not filter", false, "", 0, "1x2", "1x2", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = std::make_unique<TForm>(nullptr);
        auto* edit = new TEdit(form.get());
        edit->Parent = form.get();
        edit->FilterPastedText = c.filter;
        int changes = 0;
        edit->OnChange = [&](TObject*) { ++changes; };
        edit->OnKeyPress = [](TObject*, char& key) {
            if (key >= 'a' && key <= 'z' && key != 'a' && key != 'b') key = 0;
            if (key == '-') key = 0;
        };
        edit->Text = c.before;
        form->Show();
        auto* line = static_cast<QLineEdit*>(edit->widget());
        ASSERT_NE(line, nullptr);
        line->setCursorPosition(c.cursor);
        changes = 0;
        QApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        line->paste();
        EXPECT_EQ(edit->Text.get(), c.after);
        EXPECT_EQ(line->text().toStdString(), c.after);
        EXPECT_EQ(line->cursorPosition(), c.cursorAfter);
        EXPECT_EQ(changes, 1);
        form->Hide();
    }
}

TEST(EditPaste, PastedTextComesInAsOneLineAndOnlyAsFarAsTheLimit) {
    struct {
        const char* what;
        int maxLength;
        const char* before;
        int cursor;
        const char* pasted;
        const char* after;
        int cursorAfter;
    } cases[] = {
        {"a tab stays out", 0, "", 0, "ab\tcd", "abcd", 4},
        {"line breaks become blanks, other control characters stay out", 0, "<>", 1, "a\r\nb\nc\rd\x01\x1b",
         "<a b c d>", 8},
        {"as much as fits", 5, "ab", 2, "cdefg", "abcde", 5},
        {"into the middle, as much as fits", 4, "ab", 1, "xyz", "axyb", 3},
        {"before a text it repeats", 3, "ab", 0, "ab", "aab", 1},
        {"control characters take no room", 4, "", 0, "\t1\t2\t3\t4\t5", "1234", 4},
        {"a text set by code beyond the limit leaves no room", 2, "150", 3, "9", "150", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = std::make_unique<TForm>(nullptr);
        auto* edit = new TEdit(form.get());
        edit->Parent = form.get();
        edit->MaxLength = c.maxLength;
        edit->Text = c.before;
        form->Show();
        auto* line = static_cast<QLineEdit*>(edit->widget());
        ASSERT_NE(line, nullptr);
        line->setCursorPosition(c.cursor);
        QApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        line->paste();
        EXPECT_EQ(edit->Text.get(), c.after);
        EXPECT_EQ(line->text().toStdString(), c.after);
        EXPECT_EQ(line->cursorPosition(), c.cursorAfter);
        form->Hide();
    }
}

// The limit holds for the user's input only: code's text stands whole on screen, with the caret
// at its start, and typing into it adds nothing while it is at or beyond the limit.
TEST(EditLimit, TextSetByCodeIsShownWholeAndTypingStopsAtTheLimit) {
    auto form = std::make_unique<TForm>(nullptr);
    auto* edit = new TEdit(form.get());
    edit->Parent = form.get();
    edit->MaxLength = 2;
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    form->Show();
    auto* line = static_cast<QLineEdit*>(edit->widget());
    ASSERT_NE(line, nullptr);
    auto shown = [&] { return line->text().toStdString(); };

    edit->Text = "12";
    line->setCursorPosition(2);
    edit->Text = "150";
    EXPECT_EQ(shown(), "150");
    EXPECT_EQ(line->cursorPosition(), 0) << "the caret stands at the start";
    EXPECT_EQ(edit->SelStart, 0);

    line->setCursorPosition(3);
    changes = 0;
    testsupport::pressKey(Qt::Key_7, "7", line);
    EXPECT_EQ(edit->Text.get(), "150");
    EXPECT_EQ(shown(), "150");
    EXPECT_EQ(changes, 0);

    // The user's own editing keeps the caret where it left it; the limit applies from there.
    testsupport::pressKey(Qt::Key_Backspace, {}, line);
    testsupport::pressKey(Qt::Key_Backspace, {}, line);
    EXPECT_EQ(edit->Text.get(), "1");
    EXPECT_EQ(line->cursorPosition(), 1);
    for (const char* key : {"2", "3", "4"}) testsupport::pressKey(Qt::Key_0 + (key[0] - '0'), key, line);
    EXPECT_EQ(edit->Text.get(), "12");
    EXPECT_EQ(shown(), "12");
    EXPECT_EQ(line->cursorPosition(), 2);

    // A limit set after the text does not cut it either.
    edit->MaxLength = 1;
    EXPECT_EQ(shown(), "12");
    form->Hide();
}

} // namespace
