// Unit haltezeit: the window Form4.
#pragma once

#include "platform/forms.h"

class TForm4 : public TForm {
public:
    explicit TForm4(TComponent* owner);
};

extern TForm4* Form4;
