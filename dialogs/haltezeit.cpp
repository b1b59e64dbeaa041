#include "dialogs/haltezeit.h"

TForm4::TForm4(TComponent* owner) : TForm(owner) {
    Name = "Form4";
    Caption = "Haltezeiten";
}
