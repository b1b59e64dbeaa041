/*
 * Builds the progress window: one progress bar filling the 209×25 client area, ranged 0..268 until
 * an operation sets its maximum.
 */
#include "dialogs/progress.h"

#include "platform/builder.h"

TForm6::TForm6(TComponent* owner) : TForm(owner) {
    Name = "Form6";
    Caption = "Programmierung";
    ClientWidth = 209;
    ClientHeight = 25;
    BorderStyle = bsDialog;
    Position = poScreenCenter;

    ProgressBar1 = ControlBuilder(this).add<TProgressBar>("ProgressBar1", 0, 0, 209, 25);
    ProgressBar1->Min = 0;
    ProgressBar1->Max = 268;
}
