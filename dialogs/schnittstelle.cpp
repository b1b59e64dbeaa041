#include "dialogs/schnittstelle.h"

TForm5::TForm5(TComponent* owner) : TForm(owner) {
    Name = "Form5";
    Caption = "ZV - Schnittstelle";
}
