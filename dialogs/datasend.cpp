#include "dialogs/datasend.h"

TForm11* Form11 = nullptr;

TForm11::TForm11(TComponent* owner) : TForm(owner) {
    Name = "Form11";
    Caption = "Daten senden";
}
