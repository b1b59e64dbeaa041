#include "dialogs/atm.h"

TForm17* Form17 = nullptr;
std::array<String, ATM_MESSAGE_COUNT> atmMessages;

TForm17::TForm17(TComponent* owner) : TForm(owner) {
    Name = "Form17";
    Caption = "ATM Extended";
}
