#include "dialogs/ip_config.h"

TForm14* Form14 = nullptr;
std::array<String, IPCONFIG_MESSAGE_COUNT> ipConfigMessages;

TForm14::TForm14(TComponent* owner) : TForm(owner) {
    Name = "Form14";
    Caption = "IP Konfiguration";
}
