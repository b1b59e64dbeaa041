// Unit atm: the window Form17.
#pragma once

#include "platform/forms.h"

class TForm17 : public TForm {
public:
    explicit TForm17(TComponent* owner);
};

extern TForm17* Form17;
