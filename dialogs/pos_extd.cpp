#include "dialogs/pos_extd.h"

TForm12* Form12 = nullptr;

TForm12::TForm12(TComponent* owner) : TForm(owner) {
    Name = "Form12";
    Caption = "POS Extended";
}
