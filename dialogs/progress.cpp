#include "dialogs/progress.h"

TForm6::TForm6(TComponent* owner) : TForm(owner) {
    Name = "Form6";
    Caption = "Programmierung";
    ClientWidth = 209;
    ClientHeight = 25;
    BorderStyle = bsDialog;
    Position = poScreenCenter;

    ProgressBar1 = new TProgressBar(this);
    ProgressBar1->Name = "ProgressBar1";
    ProgressBar1->SetBounds(0, 0, 209, 25);
    ProgressBar1->Parent = this;
    ProgressBar1->Min = 0;
    ProgressBar1->Max = 268;
}
