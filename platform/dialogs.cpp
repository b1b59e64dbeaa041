/*
 * Shows a modal message box with German captions and buttons, or hands the request to the test
 * recorder when one is installed. messageCaption and buttonCaption supply the texts.
 * showMessageBox builds the box from a button bit set, maps the clicked button back to a modal
 * result through resultOf, and returns the keyboard to the window that owned it. MessageDlg and
 * ShowMessage both go through showMessageBox.
 */
#include "platform/dialogs.h"

#include "platform/application.h"
#include "platform/forms.h"
#include "platform/qt_glue.h"
#include "platform/testing.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

using namespace platform;

String messageCaption(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return "Warnung";
    case mtError:
        return "Fehler";
    case mtInformation:
        return "Informationen";
    case mtConfirmation:
        return "Best\xE4tigen";
    default:
        // mtCustom and any other type take the application's title, or "vkmsetup" when there is no
        // application.
        return Application ? Application->Title : String("vkmsetup");
    }
}

String buttonCaption(TMsgDlgBtn button) {
    switch (button) {
    case mbYes:
        return "&Ja";
    case mbNo:
        return "&Nein";
    case mbOK:
        return "OK";
    case mbCancel:
        return "Abbrechen";
    case mbAbort:
        return "&Abbrechen";
    case mbRetry:
        return "&Wiederholen";
    case mbIgnore:
        return "&Ignorieren";
    case mbAll:
        return "&Alle";
    }
    // A value outside the enumeration gets an empty caption.
    return {};
}

static int resultOf(TMsgDlgBtn button) {
    switch (button) {
    case mbYes:
        return mrYes;
    case mbNo:
        return mrNo;
    case mbOK:
        return mrOk;
    case mbCancel:
        return mrCancel;
    case mbAbort:
        return mrAbort;
    case mbRetry:
        return mrRetry;
    case mbIgnore:
        return mrIgnore;
    case mbAll:
        return mrAll;
    }
    return mrNone;
}

static int showMessageBox(const String& caption, const String& message, TMsgDlgType type,
                          TMsgDlgButtons set) {
    auto& recorder = testing::DialogRecorder::instance();
    // Under the recorder no box appears, and the recorded answer is the result.
    if (recorder.installed()) return recorder.recordMessage(caption, message, type, set);

    QMessageBox box;
    box.setWindowTitle(toQ(caption));
    box.setText(toQ(message));
    box.setIcon(type == mtWarning        ? QMessageBox::Warning
                : type == mtError        ? QMessageBox::Critical
                : type == mtInformation  ? QMessageBox::Information
                : type == mtConfirmation ? QMessageBox::Question
                                         : QMessageBox::NoIcon);
    std::vector<std::pair<QPushButton*, int>> pressed;
    // Bits are tried in enumeration order, so mbYesNoCancel adds Ja, Nein, Abbrechen in that
    // order, and Ja becomes the default because it is added first.
    for (int b = mbYes; b <= mbAll; ++b) {
        if (!(set & (1u << b))) continue;
        // Abort, Cancel and Ignore take the reject role.
        auto role = b == mbYes || b == mbOK || b == mbRetry || b == mbAll ? QMessageBox::AcceptRole
                    : b == mbNo                                           ? QMessageBox::NoRole
                                                                          : QMessageBox::RejectRole;
        QPushButton* button = box.addButton(toQ(buttonCaption(TMsgDlgBtn(b))), role);
        pressed.emplace_back(button, resultOf(TMsgDlgBtn(b)));
        if (pressed.size() == 1) box.setDefaultButton(button);
    }
    // Taken before prepareToOpen and the box's show can move the keyboard elsewhere.
    QPointer<QWidget> owner = TForm::keyboardOwner();
    TForm::prepareToOpen(&box);
    // Only the user closes a box: the keyboard is with the program. The window that had it asks
    // for it while the box is still up, before a window manager hands it to the window that had
    // it before the box, which may be another program's.
    bool handedBack = false;
    QObject::connect(&box, &QMessageBox::buttonClicked, &box, [&] {
        // A window that closed meanwhile cannot take it; then the box is gone first.
        if (!owner || !owner->isVisible()) return;
        TForm::giveKeyboardBack(owner);
        handedBack = true;
    });
    box.exec();
    // Covers a box closed without a click, or a click while the owner was gone.
    if (!handedBack) TForm::giveKeyboardBack(owner);
    for (auto& [button, result] : pressed)
        if (box.clickedButton() == button) return result;
    // This is reached when no button was clicked. Then mrCancel if Cancel was offered, otherwise
    // the first button's result: mbYesNo closed this way returns mrYes.
    return (set & (1u << mbCancel)) ? mrCancel : pressed.empty() ? mrOk : pressed.front().second;
}

int MessageDlg(const String& message, TMsgDlgType type, TMsgDlgButtons set, int) {
    // An empty set still shows one OK button; the help context is ignored.
    return showMessageBox(messageCaption(type), message, type, set ? set : mbOKOnly);
}

void ShowMessage(const String& message) {
    showMessageBox(messageCaption(mtCustom), message, mtCustom, mbOKOnly);
}
