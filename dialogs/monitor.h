// Unit monitor: the window Form16.
#pragma once

#include "platform/forms.h"

class TForm16 : public TForm {
public:
    explicit TForm16(TComponent* owner);
};

extern TForm16* Form16;
