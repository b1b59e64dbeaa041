// Unit schnittstelle: the window Form5.
#pragma once

#include "platform/forms.h"

class TForm5 : public TForm {
public:
    explicit TForm5(TComponent* owner);
};

extern TForm5* Form5;
