// Unit progress: the progress window Form6 that the device operations show, without waiting,
// while blocks are transferred. The operation sets its caption, maximum and position.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"

class TForm6 : public TForm {
public:
    explicit TForm6(TComponent* owner);

    TProgressBar* ProgressBar1;
};

extern TForm6* Form6;
