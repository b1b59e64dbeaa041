// Unit pos_extd: the window Form12.
#pragma once

#include "platform/forms.h"

class TForm12 : public TForm {
public:
    explicit TForm12(TComponent* owner);
};

extern TForm12* Form12;
