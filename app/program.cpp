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
#include "platform/application.h"

void createProgramWindows() {
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Application->CreateForm(Form4);
    Application->CreateForm(Form5);
    Application->CreateForm(Form6);
    Application->CreateForm(Form7);
    Application->CreateForm(Form8);
    Application->CreateForm(Form9);
    Application->CreateForm(Form3);
    Application->CreateForm(Form14);
    Application->CreateForm(Form15);
    Application->CreateForm(Form16);
    Application->CreateForm(Form10);
    Application->CreateForm(Form11);
    Application->CreateForm(Form12);
    Application->CreateForm(Form17);
    Application->CreateForm(FNetzscan);
    Application->CreateForm(Form13);
    // Form13 has just read the language file: what the start-up load built from the still
    // empty message tables is built again, so the first screen shows the file's texts, and the
    // load's messages, held back until now, show theirs.
    Form1->refreshTableTexts();
    Form1->showStartUpMessages();
}

int runApplication() {
    createApplicationObjects();
    try {
        Application->Initialize();
        createProgramWindows();
        Application->Run();
    } catch (const Exception& e) {
        Application->ShowException(e);
    } catch (const std::exception& e) {
        Application->ShowException(e);
    }
    return 0;
}
