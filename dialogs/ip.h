// Unit ip: the window Form8.
#pragma once

#include "platform/forms.h"

#include <array>

class TForm8 : public TForm {
public:
    explicit TForm8(TComponent* owner);
};

extern TForm8* Form8;

// The unit's message table, filled from "language.txt" at start-up; empty until then, and for
// good without the file.
constexpr int IP_MESSAGE_COUNT = 1;

extern std::array<String, IP_MESSAGE_COUNT> ipMessages;

constexpr int TXT_IP_INVALID = 0; // message box: an address, mask or port field out of range
