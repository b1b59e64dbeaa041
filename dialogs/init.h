// Unit init: the window Form3.
#pragma once

#include "platform/forms.h"

class TForm3 : public TForm {
public:
    explicit TForm3(TComponent* owner);
};

extern TForm3* Form3;
