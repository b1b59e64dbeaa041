// Unit init: the start-up window Form3. It is never shown; its creation shows the status display
// and loads the start-up configuration "default.vkm".
#pragma once

#include "platform/forms.h"

class TForm3 : public TForm {
public:
    explicit TForm3(TComponent* owner);

    void FormCreate(TObject* sender);
};

extern TForm3* Form3;
