#include "dialogs/login.h"

TForm15* Form15 = nullptr;
std::array<String, LOGIN_MESSAGE_COUNT> loginMessages;

TForm15::TForm15(TComponent* owner) : TForm(owner) {
    Name = "Form15";
    Caption = "Verbindung";
}
