// Unit atm: the window Form17.
#pragma once

#include "platform/forms.h"

#include <array>

class TForm17 : public TForm {
public:
    explicit TForm17(TComponent* owner);
};

extern TForm17* Form17;

// The unit's message table, filled from "language.txt" at start-up; empty until then, and for
// good without the file.
constexpr int ATM_MESSAGE_COUNT = 1;

extern std::array<String, ATM_MESSAGE_COUNT> atmMessages;

constexpr int TXT_ATM_RANGE = 0; // message box: a position outside 30-255
