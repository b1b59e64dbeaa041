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
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

using platform::testing::DialogRecorder;

// What the poll read off the real dialog. `seen` stays false if no file dialog was ever found.
struct ShownFileDialog {
    bool seen = false;
    QString title, cancel, lookIn;
    QStringList filters;
};

// Runs Execute with the real dialog, reads it once it is up, and cancels it.
ShownFileDialog showAndCancel(TOpenDialog& dialog) {
    ShownFileDialog shown;
    // Uninstalling the recorder makes `Execute` show the toolkit's own dialog. It is installed
    // again before returning, so later tests are scripted again.
    DialogRecorder::instance().uninstall();
    QTimer poll;
    poll.setInterval(20);
    int ticks = 0;
    // `Execute` runs a modal loop, and this timer reads and rejects the dialog from inside that
    // loop. Rejecting it makes `Execute` return false.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!fd) {
            // This also rejects a file dialog that is up but not the active modal widget.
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
        // A `TSaveDialog` can be bound through a `TOpenDialog&`, so one loop body drives both
        // kinds.
        TOpenDialog& dialog = c.save ? save : open;
        dialog.Filter = "Konfiguration (*.vkm)|*.vkm|RLX-Datei (*.rlx)|*.rlx|Alle Dateien (*.*)|*.*";
        dialog.InitialDir = std::filesystem::temp_directory_path().string();
        ShownFileDialog shown = showAndCancel(dialog);
        ASSERT_TRUE(shown.seen);
        // Each "description|pattern" pair becomes one name filter, and "*.*" reaches the dialog as
        // "*".
        EXPECT_EQ(shown.filters.join(";;").toStdString(),
                  "Konfiguration (*.vkm);;RLX-Datei (*.rlx);;Alle Dateien (*)");
        EXPECT_EQ(shown.title.toStdString(), c.title);
        EXPECT_EQ(shown.cancel.toStdString(), "Abbrechen");
        EXPECT_EQ(shown.lookIn.toStdString(), "Suchen in:");
    }
}

// A folder named in any script: the dialog opens in it, and the path chosen there reaches the
// program whole, so that the file system finds it again.
TEST(FileDialogs, AFolderInAnyScriptReachesTheProgramWhole) {
    namespace fs = std::filesystem;
    // The process id keeps the folders of concurrent runs apart.
    const fs::path base = fs::temp_directory_path() / ("vkm-dialog-" + std::to_string(::getpid()));
    for (const char* name : {"Папка", "Φάκελος", "Łódź", "資料夾"}) {
        SCOPED_TRACE(name);
        const std::string folder = (base / name).string();
        fs::create_directories(folder);
        // Opening needs an existing file to pick. Saving picks the new name "neu.vkm".
        std::ofstream(folder + "/plan.vkm") << "x";
        for (bool saving : {false, true}) {
            TOpenDialog open(nullptr);
            TSaveDialog save(nullptr);
            TOpenDialog& dialog = saving ? save : open;
            dialog.Filter = "Alle Dateien (*.*)|*.*";
            // The folder goes in through `platform::ansiPath`, and the chosen name comes back
            // through `platform::nativePath`. Both must keep every script intact for the
            // comparison below to match.
            dialog.InitialDir = platform::ansiPath(folder);
            const QString pick = saving ? "neu.vkm" : "plan.vkm";
            QString openedIn;
            DialogRecorder::instance().uninstall();
            QTimer poll;
            poll.setInterval(20);
            int ticks = 0;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!fd) {
                    if (++ticks > 500)
                        for (QWidget* w : QApplication::topLevelWidgets())
                            if (auto* any = qobject_cast<QFileDialog*>(w)) any->reject();
                    return;
                }
                // The folder the dialog opened in is recorded before the dialog is accepted.
                openedIn = fd->directory().absolutePath();
                if (++ticks > 500) {
                    fd->reject();
                    return;
                }
                // As the user types the name into the dialog's name field.
                if (auto* name = fd->findChild<QLineEdit*>("fileNameEdit")) name->setText(pick);
                static_cast<QDialog*>(fd)->accept(); // QFileDialog::accept, as its button
            });
            poll.start();
            const bool chosen = dialog.Execute();
            // Stopping the timer keeps it from firing into the next dialog.
            poll.stop();
            DialogRecorder::instance().install();
            EXPECT_EQ(openedIn.toStdString(), folder);
            ASSERT_TRUE(chosen);
            EXPECT_EQ(platform::nativePath(dialog.FileName), folder + "/" + pick.toStdString());
            EXPECT_TRUE(platform::hasForeignCharacter(dialog.FileName));
        }
    }
    fs::remove_all(base);
}

TEST(FileDialogs, MissingTranslationsLeaveTheProgramRunning) {
    // A folder that does not exist and the temp folder both make `loadToolkitTranslations` return
    // false, and the test goes on past both calls.
    EXPECT_FALSE(loadToolkitTranslations("/nonexistent/translations"));
    EXPECT_FALSE(loadToolkitTranslations(std::filesystem::temp_directory_path().string()));
}

} // namespace
