#include "dialogs/video.h"

TForm10* Form10 = nullptr;

TForm10::TForm10(TComponent* owner) : TForm(owner) {
    Name = "Form10";
    Caption = "Videosignal";
}
