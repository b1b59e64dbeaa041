// Unit progress: the window Form6.
#pragma once

#include "platform/forms.h"

class TForm6 : public TForm {
public:
    explicit TForm6(TComponent* owner);
};

extern TForm6* Form6;
