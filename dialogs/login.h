// Unit login: the window Form15.
#pragma once

#include "platform/forms.h"

#include <array>

class TForm15 : public TForm {
public:
    explicit TForm15(TComponent* owner);
};

extern TForm15* Form15;

// The unit's message table, filled from "language.txt" at start-up; empty until then, and for
// good without the file.
constexpr int LOGIN_MESSAGE_COUNT = 1;

extern std::array<String, LOGIN_MESSAGE_COUNT> loginMessages;

constexpr int TXT_LOGIN_INVALID = 0; // message box: an address field is not a number up to 255
