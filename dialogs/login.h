// Unit login: the window Form15.
#pragma once

#include "platform/forms.h"

class TForm15 : public TForm {
public:
    explicit TForm15(TComponent* owner);
};

extern TForm15* Form15;
