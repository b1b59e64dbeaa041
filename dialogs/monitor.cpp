#include "dialogs/monitor.h"

TForm16* Form16 = nullptr;

TForm16::TForm16(TComponent* owner) : TForm(owner) {
    Name = "Form16";
    Caption = "Form16";
}
