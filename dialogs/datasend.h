// Unit datasend: the window Form11.
#pragma once

#include "platform/forms.h"

class TForm11 : public TForm {
public:
    explicit TForm11(TComponent* owner);
};

extern TForm11* Form11;
