#include "dialogs/info.h"

TForm7* Form7 = nullptr;

TForm7::TForm7(TComponent* owner) : TForm(owner) {
    Name = "Form7";
    Caption = "ZV - Info";
}
