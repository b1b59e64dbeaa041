// Unit video: the window Form10.
#pragma once

#include "platform/forms.h"

class TForm10 : public TForm {
public:
    explicit TForm10(TComponent* owner);
};

extern TForm10* Form10;
