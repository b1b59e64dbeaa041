// Unit video: the window Form10.
#pragma once

#include "platform/forms.h"

#include <array>

class TForm10 : public TForm {
public:
    explicit TForm10(TComponent* owner);
};

extern TForm10* Form10;

// The unit's message table, filled from "language.txt" at start-up; empty until then, and for
// good without the file.
constexpr int VIDEO_MESSAGE_COUNT = 1;

extern std::array<String, VIDEO_MESSAGE_COUNT> videoMessages;

constexpr int TXT_VIDEO_RANGE = 0; // message box: brightness, contrast, chroma or luma out of range
