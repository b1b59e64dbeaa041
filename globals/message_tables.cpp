// The windows' message tables: the texts their operations show at run time. "language.txt"
// fills them at start-up; they are defined here, below the windows' libraries, so that the
// language loader and the main window reach them without depending on the dialogs' code.
// Empty strings are constant-initialised, so the tables are ready before any window exists and
// live until the end of the process, whatever the order of the other units' globals.
#include "core/messages.h"
#include "dialogs/atm.h"
#include "dialogs/datasend.h"
#include "dialogs/ip.h"
#include "dialogs/ip_config.h"
#include "dialogs/login.h"
#include "dialogs/pos.h"
#include "dialogs/video.h"

std::array<String, MAIN_MESSAGE_COUNT> mainMessages;
std::array<String, POS_MESSAGE_COUNT> posMessages;
std::array<String, IP_MESSAGE_COUNT> ipMessages;
std::array<String, VIDEO_MESSAGE_COUNT> videoMessages;
std::array<String, DATASEND_MESSAGE_COUNT> datasendMessages;
std::array<String, IPCONFIG_MESSAGE_COUNT> ipConfigMessages;
std::array<String, LOGIN_MESSAGE_COUNT> loginMessages;
std::array<String, ATM_MESSAGE_COUNT> atmMessages;
