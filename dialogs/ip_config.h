// Unit ip_config: the window Form14.
#pragma once

#include "platform/forms.h"

#include <array>

class TForm14 : public TForm {
public:
    explicit TForm14(TComponent* owner);
};

extern TForm14* Form14;

// The unit's message table, filled from "language.txt" at start-up; empty until then, and for
// good without the file.
constexpr int IPCONFIG_MESSAGE_COUNT = 5;

extern std::array<String, IPCONFIG_MESSAGE_COUNT> ipConfigMessages;

constexpr int TXT_IPCONFIG_INVALID = 0;     // message box: a field out of range
constexpr int TXT_SERVER_TIMEOUT_LABEL = 1; // TForm14's Label3 in the mode "Server"
constexpr int TXT_CLIENT_TIMEOUT_LABEL = 2; // TForm14's Label3 in the mode "Client"
constexpr int TXT_SERVER_TIMEOUT_UNIT = 3;  // TForm14's Label6 in the mode "Server"
constexpr int TXT_CLIENT_TIMEOUT_UNIT = 4;  // TForm14's Label6 in the mode "Client"
