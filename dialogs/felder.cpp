#include "dialogs/felder.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(TComponent* owner) : TForm(owner) {
    Name = "Form2";
    Caption = "Felder";
}
