// Unit pos: the window Form9.
#pragma once

#include "platform/forms.h"

class TForm9 : public TForm {
public:
    explicit TForm9(TComponent* owner);
};

extern TForm9* Form9;
