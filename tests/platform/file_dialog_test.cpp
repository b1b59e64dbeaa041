// The file dialogs as the user sees them: the program's filters and the toolkit's texts in German.
#include "platform/application.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

namespace {

using platform::testing::DialogRecorder;

struct ShownFileDialog {
    bool seen = false;
    QString title, cancel, lookIn;
    QStringList filters;
};

// Runs Execute with the real dialog, reads it once it is up, and cancels it.
ShownFileDialog showAndCancel(TOpenDialog& dialog) {
    ShownFileDialog shown;
    DialogRecorder::instance().uninstall();
    QTimer poll;
    poll.setInterval(20);
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!fd) {
            if (++ticks > 500) // 10 s: whatever is up goes, so the test ends
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* any = qobject_cast<QFileDialog*>(w)) any->reject();
            return;
        }
        shown.seen = true;
        shown.title = fd->windowTitle();
        shown.filters = fd->nameFilters();
        if (auto* box = fd->findChild<QDialogButtonBox*>())
            if (QAbstractButton* b = box->button(QDialogButtonBox::Cancel)) shown.cancel = b->text();
        if (auto* label = fd->findChild<QLabel*>("lookInLabel")) shown.lookIn = label->text();
        fd->reject();
    });
    poll.start();
    EXPECT_FALSE(dialog.Execute());
    DialogRecorder::instance().install();
    return shown;
}

TEST(FileDialogs, ShowTheProgramsFiltersAndGermanTexts) {
    // The program loads the toolkit's translations at start (Application->Initialize).
    ASSERT_TRUE(QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm"))
        << "the toolkit's translations are not installed (scripts/install-deps.sh installs them)";
    struct Case {
        bool save;
        const char* title;
    } cases[] = {{false, "\xC3\x96"
                         "ffnen"},
                 {true, "Speichern unter"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TOpenDialog open(nullptr);
        TSaveDialog save(nullptr);
        TOpenDialog& dialog = c.save ? save : open;
        dialog.Filter = "Konfiguration (*.vkm)|*.vkm|RLX-Datei (*.rlx)|*.rlx|Alle Dateien (*.*)|*.*";
        dialog.InitialDir = std::filesystem::temp_directory_path().string();
        ShownFileDialog shown = showAndCancel(dialog);
        ASSERT_TRUE(shown.seen);
        EXPECT_EQ(shown.filters.join(";;").toStdString(),
                  "Konfiguration (*.vkm);;RLX-Datei (*.rlx);;Alle Dateien (*)");
        EXPECT_EQ(shown.title.toStdString(), c.title);
        EXPECT_EQ(shown.cancel.toStdString(), "Abbrechen");
        EXPECT_EQ(shown.lookIn.toStdString(), "Suchen in:");
    }
}

TEST(FileDialogs, MissingTranslationsLeaveTheProgramRunning) {
    EXPECT_FALSE(loadToolkitTranslations("/nonexistent/translations"));
    EXPECT_FALSE(loadToolkitTranslations(std::filesystem::temp_directory_path().string()));
}

} // namespace
