// Test seams: tests script and record the message boxes and file dialogs a handler opens, and
// run their own code inside a window's modal loop, so that the real nested loops are driven.
#pragma once

#include "platform/dialogs.h"
#include "platform/forms.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace platform::testing {

struct MessageRecord {
    String caption;
    String text;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    int answer;
};

struct FileDialogRecord {
    bool save;
    String filter;
    String initialDir;
    String fileName; // as preset by the program
    bool accepted;
};

// While installed, message boxes and file dialogs are not shown: they are recorded and answered
// from the script (or by their default: the OK/Yes button, a cancelled file dialog).
class DialogRecorder {
public:
    static DialogRecorder& instance();
    void install() { installed_ = true; }
    void uninstall() { installed_ = false; }
    bool installed() const { return installed_; }
    void clear();

    void answerNextMessage(int modalResult) { messageAnswers_.push_back(modalResult); }
    void answerNextFileDialog(const String& path) { fileAnswers_.push_back(path); }
    void cancelNextFileDialog() { fileAnswers_.push_back(std::nullopt); }
    // Runs for every recorded message box right after it is recorded (e.g. to act during it).
    std::function<void(const MessageRecord&)> onMessage;

    std::vector<MessageRecord> messages;
    std::vector<FileDialogRecord> fileDialogs;

    // --- used by the platform ---
    int recordMessage(const String& caption, const String& text, TMsgDlgType type, TMsgDlgButtons buttons);
    std::optional<String> recordFileDialog(bool save, const String& filter, const String& initialDir,
                                           const String& fileName);

private:
    bool installed_ = false;
    std::deque<int> messageAnswers_;
    std::deque<std::optional<String>> fileAnswers_;
};

// Queues code to run once the next modal loop (ShowModal of any window) has started; the code
// typically presses the dialog's buttons or sets its ModalResult.
void whenModal(std::function<void(TForm& form)> action);
// Code queued by whenModal that has not run yet.
std::size_t pendingModalActions();

// Processes window messages for about `ms` milliseconds (timers and posted events run).
void pumpFor(int ms);
// Processes window messages until `done` returns true or `timeoutMs` passes; returns done().
bool pumpUntil(const std::function<bool()>& done, int timeoutMs);

// --- used by the platform ---
std::function<void(TForm&)> takeModalAction();

} // namespace platform::testing
