// Unit ip: the window Form8.
#pragma once

#include "platform/forms.h"

class TForm8 : public TForm {
public:
    explicit TForm8(TComponent* owner);
};

extern TForm8* Form8;
