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
    QString title, text;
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
        shown.text = box->text();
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

// A path the program holds shows its folders as they are named, whatever their script; the code
// page's own characters and a lone byte 0x81 show as they always did.
TEST(MessageBoxes, ShowAPathInItsOwnCharacters) {
    const std::string folder = "/tmp/Папка Φάκελος Łódź 資料夾";
    const String path = platform::ansiPath(folder + "/plan.vkm");
    ShownBox shown = showAndAnswer(
        [&] { MessageDlg("Die Datei " + path + " konnte nicht gespeichert werden.", mtError, mbOKOnly); },
        "OK");
    EXPECT_EQ(shown.text.toStdString(), "Die Datei " + folder + "/plan.vkm konnte nicht gespeichert werden.");
    shown = showAndAnswer([] { ShowMessage("Größe € "_cp + "\x81"); }, "OK");
    EXPECT_EQ(shown.text, QString::fromUtf8("Größe € \u0081"));
}

} // namespace
