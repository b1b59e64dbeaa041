// Message boxes as shown, not recorded: the window title, the buttons, and the answer clicked.
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace {

using platform::testing::DialogRecorder;

struct ShownBox {
    QString title;
    QStringList buttons;
};

// Runs `show` with the real box, reads the box once it is up and clicks the button `answer`.
ShownBox showAndAnswer(const std::function<void()>& show, const QString& answer) {
    ShownBox shown;
    DialogRecorder::instance().uninstall();
    QTimer poll;
    poll.setInterval(20);
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (++ticks > 500) // 10 s: whatever box is up goes, so the test ends
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* any = qobject_cast<QMessageBox*>(w)) any->reject();
            return;
        }
        shown.title = box->windowTitle();
        for (QAbstractButton* b : box->buttons()) shown.buttons << b->text();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == answer) b->click();
    });
    poll.start();
    show();
    DialogRecorder::instance().install();
    return shown;
}

TEST(MessageBoxes, ShowTheirTitleAndButtonsAndAnswerTheClickedOne) {
    int result = -1;
    struct Case {
        const char* what;
        std::function<void()> show;
        const char* answer;
        const char* title;
        QStringList buttons;
        int result;
    } cases[] = {
        {"ShowMessage has the program's title", [] { ShowMessage("Hallo"); }, "OK", "vkmsetup", {"OK"}, -1},
        {"a confirmation",
         [&] { result = MessageDlg("Weiter?", mtConfirmation, mbYesNo); },
         "&Nein",
         "Best\xC3\xA4tigen",
         {"&Ja", "&Nein"},
         mrNo},
        {"a warning",
         [&] { result = MessageDlg("Achtung", mtWarning, mbOKOnly); },
         "OK",
         "Warnung",
         {"OK"},
         mrOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        result = -1;
        ShownBox shown = showAndAnswer(c.show, c.answer);
        EXPECT_EQ(shown.title.toStdString(), c.title);
        shown.buttons.sort();
        EXPECT_EQ(shown.buttons.join('|').toStdString(), c.buttons.join('|').toStdString());
        EXPECT_EQ(result, c.result);
    }
}

} // namespace
