// Message boxes with the German standard captions and buttons.
#pragma once

#include "platform/text.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll };
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons buttons(std::initializer_list<TMsgDlgBtn> list) {
    TMsgDlgButtons set = 0;
    for (auto b : list) set |= 1u << b;
    return set;
}
inline constexpr TMsgDlgButtons mbOKOnly = 1u << mbOK;
inline constexpr TMsgDlgButtons mbOKCancel = (1u << mbOK) | (1u << mbCancel);
inline constexpr TMsgDlgButtons mbYesNo = (1u << mbYes) | (1u << mbNo);
inline constexpr TMsgDlgButtons mbYesNoCancel = (1u << mbYes) | (1u << mbNo) | (1u << mbCancel);

// Caption and button texts as shown.
String messageCaption(TMsgDlgType type);
String buttonCaption(TMsgDlgBtn button);

// Returns the modal result of the button pressed (mrOk, mrYes, ...).
int MessageDlg(const String& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
// An information box with the application's title and one OK button.
void ShowMessage(const String& message);
