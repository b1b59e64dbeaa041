#include "dialogs/pos.h"

TForm9* Form9 = nullptr;

TForm9::TForm9(TComponent* owner) : TForm(owner) {
    Name = "Form9";
    Caption = "POS";
}
