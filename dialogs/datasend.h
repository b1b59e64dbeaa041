// Unit datasend: the window Form11.
#pragma once

#include "platform/forms.h"

#include <array>

class TForm11 : public TForm {
public:
    explicit TForm11(TComponent* owner);
};

extern TForm11* Form11;

// The unit's message table, filled from "language.txt" at start-up; empty until then, and for
// good without the file.
constexpr int DATASEND_MESSAGE_COUNT = 1;

extern std::array<String, DATASEND_MESSAGE_COUNT> datasendMessages;

constexpr int TXT_DATASEND_MESSAGE = 0; // the dialog's one message (the module number check may show it)
