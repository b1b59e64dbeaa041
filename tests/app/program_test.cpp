// The program's windows: their order of creation and how the program ends.
#include "app/program.h"
#include "core/main.h"
#include "dialogs/atm.h"
#include "dialogs/datasend.h"
#include "dialogs/felder.h"
#include "dialogs/haltezeit.h"
#include "dialogs/info.h"
#include "dialogs/init.h"
#include "dialogs/ip.h"
#include "dialogs/ip_config.h"
#include "dialogs/login.h"
#include "dialogs/monitor.h"
#include "dialogs/pos.h"
#include "dialogs/pos_extd.h"
#include "dialogs/progress.h"
#include "dialogs/schnittstelle.h"
#include "dialogs/video.h"
#include "language/language.h"
#include "netscan/netzscan.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

namespace {

struct Program : ::testing::Test {
    void SetUp() override {
        platform::testing::DialogRecorder::instance().clear();
        // As the program starts: a test before may have ended the application.
        Application->Initialize();
        createProgramWindows();
    }
    void TearDown() override { Application->destroyForms(); }
};

// The expected names follow creation order, not name order: Form3 comes after Form9, and FNetzscan
// comes before Form13. The main window must be both the first form created and
// Application->MainForm.
TEST_F(Program, CreatesTheEighteenWindowsInOrderWithTheMainWindowFirst) {
    const char* order[] = {"Form1",  "Form2",  "Form4",  "Form5",  "Form6",     "Form7",
                           "Form8",  "Form9",  "Form3",  "Form14", "Form15",    "Form16",
                           "Form10", "Form11", "Form12", "Form17", "FNetzscan", "Form13"};
    // ASSERT stops the test here, so the loop below never indexes Forms(i) past a shorter list.
    ASSERT_EQ(Application->FormCount(), 18);
    // Streaming i names the position whose window differs.
    for (int i = 0; i < 18; ++i) EXPECT_EQ(Application->Forms(i)->Name, order[i]) << i;
    EXPECT_EQ(Application->MainForm, Form1);
}

// Tests of one process start the program again and again: a window gone leaves no global that
// a later loader or handler could reach it through.
TEST_F(Program, DestroyedWindowsLeaveNoGlobalBehind) {
    // The forms are destroyed here by the test itself; TearDown then runs destroyForms again on
    // the already emptied application.
    Application->destroyForms();
    const TForm* globals[] = {Form1,  Form2,  Form3,  Form4,  Form5,  Form6,  Form7,  Form8,     Form9,
                              Form10, Form11, Form12, Form13, Form14, Form15, Form16, Form17, FNetzscan};
    for (const TForm* form : globals) EXPECT_EQ(form, nullptr);
    EXPECT_EQ(Application->MainForm, nullptr);
}

// Captions are compared byte for byte, including the & accelerator markers. Of the hidden items,
// only BINFile1 is also disabled.
TEST_F(Program, MainWindowMenusAsDesigned) {
    struct Item {
        TMenuItem* item;
        const char* caption;
        bool visible, enabled;
    } items[] = {
        {Form1->Datei, "&Datei", true, true},
        {Form1->oeffnen1, "\xD6&ffnen...", true, true},
        {Form1->Beenden1, "B&eenden", true, true},
        {Form1->Halte1, "Haltezeiten", false, true},
        {Form1->BINFile1, "BIN - File...", false, false},
        {Form1->RLXUhrsetzen1, "Datum/Uhrzeit setzen", false, true},
        {Form1->Expert1, "&System", false, true},
        {Form1->Zeichensatzladen1, "&Zeichensatz laden", false, true},
        {Form1->Videosignal1, "&Videosignal", false, true},
        {Form1->FirmwareInfo1, "Firmware &Info", true, true},
    };
    for (const auto& i : items) {
        EXPECT_EQ(i.item->Caption.get(), i.caption);
        EXPECT_EQ(i.item->Visible.get(), i.visible) << i.caption;
        EXPECT_EQ(i.item->Enabled.get(), i.enabled) << i.caption;
    }
}

// Without "language.txt" the Open and Save dialogs offer the configuration files the program
// writes, the older RLX files, and every file.
TEST_F(Program, OpenAndSaveOfferConfigurationsRlxFilesAndAllFiles) {
    auto& recorder = platform::testing::DialogRecorder::instance();
    for (TMenuItem* item : {Form1->oeffnen1, Form1->Speichernunter1}) {
        // The cancelled dialog ends each click at the dialog, so nothing is opened or saved; only
        // the filter it was shown with is checked.
        recorder.cancelNextFileDialog();
        item->userClick();
        ASSERT_FALSE(recorder.fileDialogs.empty()) << item->Name;
        EXPECT_EQ(recorder.fileDialogs.back().filter,
                  "Konfiguration (*.vkm)|*.vkm|RLX-Datei (*.rlx)|*.rlx|Alle Dateien (*.*)|*.*")
            << item->Name;
        // Clearing keeps the second item's back() from reading the record left by the first item.
        recorder.fileDialogs.clear();
    }
}

// Both timers fire inside Run's message loop. At 0 ms Beenden is clicked; the 5000 ms exit with
// code 1 only bounds the test if the loop would not end otherwise.
TEST_F(Program, BeendenEndsTheMessageLoopWithoutRunningOnClose) {
    bool closeRan = false;
    Form1->OnClose = [&](TObject*, TCloseAction&) { closeRan = true; };
    QTimer::singleShot(0, [] { Form1->Beenden1->userClick(); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); }); // bound
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    // closeRan is read after destroyForms, so an OnClose raised while the forms are torn down
    // would also fail the test.
    Application->destroyForms();
    EXPECT_FALSE(closeRan);
}

TEST_F(Program, ClosingTheMainWindowRunsFormCloseAndEndsTheProgram) {
    bool closeRan = false;
    // The wrapper chains to the designed handler, so the form's own close logic still runs and
    // must end the program by itself.
    auto original = Form1->OnClose;
    Form1->OnClose = [&](TObject* s, TCloseAction& a) {
        closeRan = true;
        original(s, a);
    };
    QTimer::singleShot(0, [] { Form1->userCloseBox(); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    Application->Run();
    EXPECT_TRUE(closeRan);
    EXPECT_TRUE(Application->Terminated());
}

} // namespace
