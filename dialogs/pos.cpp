#include "dialogs/pos.h"

TForm9* Form9 = nullptr;
std::array<String, POS_MESSAGE_COUNT> posMessages;

TForm9::TForm9(TComponent* owner) : TForm(owner) {
    Name = "Form9";
    Caption = "POS";
}
