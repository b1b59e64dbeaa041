// Unit ip_config: the window Form14.
#pragma once

#include "platform/forms.h"

class TForm14 : public TForm {
public:
    explicit TForm14(TComponent* owner);
};

extern TForm14* Form14;
