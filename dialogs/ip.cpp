#include "dialogs/ip.h"

TForm8* Form8 = nullptr;
std::array<String, IP_MESSAGE_COUNT> ipMessages;

TForm8::TForm8(TComponent* owner) : TForm(owner) {
    Name = "Form8";
    Caption = "IP Adresse";
}
