// Unit netzscan: the window FNetzscan.
#pragma once

#include "platform/forms.h"

class TFNetzscan : public TForm {
public:
    explicit TFNetzscan(TComponent* owner);
};

extern TFNetzscan* FNetzscan;
