// Unit felder: the window Form2.
#pragma once

#include "platform/forms.h"

class TForm2 : public TForm {
public:
    explicit TForm2(TComponent* owner);
};

extern TForm2* Form2;
