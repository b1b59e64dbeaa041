#include "dialogs/progress.h"

TForm6* Form6 = nullptr;

TForm6::TForm6(TComponent* owner) : TForm(owner) {
    Name = "Form6";
    Caption = "Programmierung";
}
