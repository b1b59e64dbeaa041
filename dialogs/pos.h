// Unit pos: the window Form9.
#pragma once

#include "platform/forms.h"

#include <array>

class TForm9 : public TForm {
public:
    explicit TForm9(TComponent* owner);
};

extern TForm9* Form9;

// The unit's message table, filled from "language.txt" at start-up; empty until then, and for
// good without the file.
constexpr int POS_MESSAGE_COUNT = 5;

extern std::array<String, POS_MESSAGE_COUNT> posMessages;

constexpr int TXT_POS_ROWS_INVALID = 0; // message box: the receipt block would end below screen line 16
constexpr int TXT_POS_CAPTION = 1;      // caption of TForm9 and of menu POS1, POS variant
constexpr int TXT_ATM_CAPTION = 2;      // caption of TForm9 and of menu POS1, ATM variant
constexpr int TXT_POS_NUMBER_LABEL = 3; // TForm9's Label1, POS variant (register number)
constexpr int TXT_ATM_NUMBER_LABEL = 4; // TForm9's Label1, ATM variant (currency code)
