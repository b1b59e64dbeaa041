#include "dialogs/video.h"

TForm10* Form10 = nullptr;
std::array<String, VIDEO_MESSAGE_COUNT> videoMessages;

TForm10::TForm10(TComponent* owner) : TForm(owner) {
    Name = "Form10";
    Caption = "Videosignal";
}
