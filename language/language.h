// Unit language: the window Form13.
#pragma once

#include "platform/forms.h"

class TForm13 : public TForm {
public:
    explicit TForm13(TComponent* owner);
};

extern TForm13* Form13;
