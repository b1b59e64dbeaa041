// Every window's global pointer, set by the window creation sequence. They are defined here,
// below the libraries of the windows, because the main window reaches the dialogs through them
// and the dialogs reach the main window: defined in the windows' own units they would tie those
// libraries into a cycle.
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

TForm1* Form1 = nullptr;
TForm2* Form2 = nullptr;
TForm3* Form3 = nullptr;
TForm4* Form4 = nullptr;
TForm5* Form5 = nullptr;
TForm6* Form6 = nullptr;
TForm7* Form7 = nullptr;
TForm8* Form8 = nullptr;
TForm9* Form9 = nullptr;
TForm10* Form10 = nullptr;
TForm11* Form11 = nullptr;
TForm12* Form12 = nullptr;
TForm13* Form13 = nullptr;
TForm14* Form14 = nullptr;
TForm15* Form15 = nullptr;
TForm16* Form16 = nullptr;
TForm17* Form17 = nullptr;
TFNetzscan* FNetzscan = nullptr;
