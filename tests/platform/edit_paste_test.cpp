// Pasted text in an edit that filters it: only what its key handler lets pass gets in.
#include "platform/forms.h"
#include "platform/testing.h"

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

} // namespace
