#include "dialogs/datasend.h"

TForm11* Form11 = nullptr;
std::array<String, DATASEND_MESSAGE_COUNT> datasendMessages;

TForm11::TForm11(TComponent* owner) : TForm(owner) {
    Name = "Form11";
    Caption = "Daten senden";
}
