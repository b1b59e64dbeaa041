/*
 * Keeps the scripted answers and dialog records in one DialogRecorder, queues modal-loop code in a
 * separate static deque handed out first in, first out, and drives the Qt event loop for tests.
 */
#include "platform/testing.h"

#include "platform/application.h"
#include "platform/system.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace platform::testing {

DialogRecorder& DialogRecorder::instance() {
    static DialogRecorder recorder;
    return recorder;
}

void DialogRecorder::clear() {
    messages.clear();
    fileDialogs.clear();
    messageAnswers_.clear();
    fileAnswers_.clear();
    // Scripted answers and the onMessage hook are dropped too, so the next test starts from the
    // default answers.
    onMessage = nullptr;
}

int DialogRecorder::recordMessage(const String& caption, const String& text, TMsgDlgType type,
                                  TMsgDlgButtons buttons) {
    int answer;
    if (!messageAnswers_.empty()) {
        answer = messageAnswers_.front();
        messageAnswers_.pop_front();
    } else {
        // Unscripted, the answer is OK when the button set holds OK, else Yes when it holds Yes,
        // else Cancel; the set is a bit mask indexed by the mb values.
        answer = (buttons & (1u << mbOK)) ? mrOk : (buttons & (1u << mbYes)) ? mrYes : mrCancel;
    }
    messages.push_back({caption, text, type, buttons, answer});
    // The hook runs after the record is stored and before the answer returns.
    if (onMessage) onMessage(messages.back());
    return answer;
}

std::optional<String> DialogRecorder::recordFileDialog(bool save, const String& filter,
                                                       const String& initialDir, const String& fileName) {
    std::optional<String> answer;
    if (!fileAnswers_.empty()) {
        answer = fileAnswers_.front();
        fileAnswers_.pop_front();
    }
    // accepted is false both for an unscripted dialog and for a cancelled one.
    fileDialogs.push_back({save, filter, initialDir, fileName, answer.has_value()});
    return answer;
}

static std::deque<std::function<void(TForm&)>>& modalActions() {
    static std::deque<std::function<void(TForm&)>> actions;
    return actions;
}

void whenModal(std::function<void(TForm&)> action) {
    modalActions().push_back(std::move(action));
}

std::size_t pendingModalActions() {
    return modalActions().size();
}

std::function<void(TForm&)> takeModalAction() {
    // An empty queue gives an empty function, which the caller has to test before calling it.
    if (modalActions().empty()) return {};
    auto action = std::move(modalActions().front());
    modalActions().pop_front();
    return action;
}

void pumpFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        // Each round handles events for up to 5 ms, then sleeps briefly so the loop does not spin.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(100);
    }
    // done is asked once more, so a condition met at the deadline still counts.
    return done();
}

} // namespace platform::testing
