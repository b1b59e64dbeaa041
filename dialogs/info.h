// Unit info: the window Form7.
#pragma once

#include "platform/forms.h"

class TForm7 : public TForm {
public:
    explicit TForm7(TComponent* owner);
};

extern TForm7* Form7;
