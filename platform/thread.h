// Threads as the program's worker code expects them: a loop in Execute, a Terminated flag that
// the owner sets, Synchronize to run a call on the GUI thread and wait for it, and threads that
// free themselves when they end.
#pragma once

#include <exception>
#include <functional>
#include <memory>

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

namespace platform {

// Hands a call to the GUI thread's event loop. False when there is no loop; the call is then
// destroyed without running.
bool postToGuiThread(std::function<void()> call);
bool isGuiThread();

// Shows an exception that escaped a call on the GUI thread (a synchronized or posted call) the
// way an event handler's is shown; the thread that handed the call over goes on.
void reportGuiException(std::exception_ptr error);

// Waits up to timeoutMs for every started thread to end; true when none runs any more.
bool waitForThreads(int timeoutMs);

} // namespace platform

class TThread {
public:
    // Created suspended: C++ cannot start Execute before the derived class is constructed, so a
    // derived class calls Start at the end of its constructor when it wants to run at once.
    TThread();
    // A thread that does not free itself is told to stop and waited for.
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Start();
    // Sets the Terminated flag; nothing else.
    void Terminate();
    bool Terminated() const;
    bool Finished() const;
    // Waits until Execute has returned. Not for threads that free themselves.
    void WaitFor();

    TThreadPriority getPriority() const;
    void setPriority(TThreadPriority priority);

    // Set before Start: the thread deletes itself when Execute returns.
    bool FreeOnTerminate = false;

    // From the GUI thread, when the owner of this thread goes away: a Synchronize that waits for
    // the GUI thread and has not begun to run returns at once without running its call, and so
    // does every later one. A call that is running (the caller is inside it) is not affected.
    void CancelSynchronize();

protected:
    virtual void Execute() = 0;
    // Runs method on the GUI thread and waits until it has returned (or was cancelled, or no GUI
    // loop exists any more). On the GUI thread itself it runs at once.
    void Synchronize(std::function<void()> method);

private:
    struct State;
    static void run(TThread* self, std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};
