#include "dialogs/login.h"

TForm15* Form15 = nullptr;

TForm15::TForm15(TComponent* owner) : TForm(owner) {
    Name = "Form15";
    Caption = "Verbindung";
}
