#include "dialogs/init.h"

TForm3* Form3 = nullptr;

TForm3::TForm3(TComponent* owner) : TForm(owner) {
    Name = "Form3";
    Caption = "Form3";
}
