#include "dialogs/ip.h"

TForm8* Form8 = nullptr;

TForm8::TForm8(TComponent* owner) : TForm(owner) {
    Name = "Form8";
    Caption = "IP Adresse";
}
