// The thread core has no Qt in it: the GUI thread is reached through postToGuiThread and
// reportGuiException (gui_thread_qt.cpp), so the sanitizer builds can run it against a loop of
// their own.
#include "platform/thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

struct LiveThreads {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    ~LiveThreads() {
        // Threads still winding down when the program ends must not meet destroyed statics.
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(2), [&] { return count == 0; });
    }
};

LiveThreads& liveThreads() {
    static LiveThreads threads;
    return threads;
}

// Nice values for the priorities. Raising needs a privilege a user normally lacks; the thread
// then simply keeps the process's value.
int niceOf(TThreadPriority priority) {
    static constexpr int values[] = {19, 10, 5, 0, -5, -10, -20};
    return values[priority];
}

struct SyncCall {
    enum Stage { Queued, Running, Done };
    std::mutex mutex;
    std::condition_variable done;
    Stage stage = Queued;
    std::function<void()> method;

    void finish() {
        std::lock_guard lock(mutex);
        stage = Done;
        done.notify_all();
    }
};

// Copies of the posted call share one guard, so the waiting thread is released when the call
// ran, or when the last copy was destroyed without running (the loop ended first).
struct SyncGuard {
    explicit SyncGuard(std::shared_ptr<SyncCall> c) : call(std::move(c)) {}
    SyncGuard(const SyncGuard&) = delete;
    SyncGuard& operator=(const SyncGuard&) = delete;
    ~SyncGuard() { call->finish(); }
    std::shared_ptr<SyncCall> call;
};

} // namespace

namespace platform {

bool waitForThreads(int timeoutMs) {
    auto& live = liveThreads();
    std::unique_lock lock(live.mutex);
    return live.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return live.count == 0; });
}

} // namespace platform

struct TThread::State {
    std::mutex mutex;
    std::condition_variable finishedChanged;
    std::atomic<bool> terminated{false};
    bool started = false;
    bool finished = false;
    TThreadPriority priority = tpNormal;
    pid_t tid = 0;
    std::thread thread;
    std::shared_ptr<SyncCall> pending;
    bool syncCancelled = false;
};

TThread::TThread() : state_(std::make_shared<State>()) {}

TThread::~TThread() {
    auto state = state_;
    if (state->thread.joinable()) {
        if (state->thread.get_id() == std::this_thread::get_id()) {
            state->thread.detach();
        } else {
            Terminate();
            state->thread.join();
        }
    }
}

void TThread::Start() {
    auto state = state_;
    {
        std::lock_guard lock(state->mutex);
        if (state->started) return;
        state->started = true;
    }
    {
        auto& live = liveThreads();
        std::lock_guard lock(live.mutex);
        ++live.count;
    }
    std::thread worker(&TThread::run, this, state);
    if (FreeOnTerminate)
        worker.detach();
    else
        state->thread = std::move(worker);
}

void TThread::run(TThread* self, std::shared_ptr<State> state) {
    {
        std::lock_guard lock(state->mutex);
        state->tid = ::gettid();
        ::setpriority(PRIO_PROCESS, id_t(state->tid), niceOf(state->priority));
    }
    bool freeSelf = self->FreeOnTerminate;
    try {
        self->Execute();
    } catch (...) {
        // An exception ends the thread, as it would any other way out of Execute.
    }
    if (freeSelf) delete self;
    {
        std::lock_guard lock(state->mutex);
        state->finished = true;
        state->finishedChanged.notify_all();
    }
    auto& live = liveThreads();
    std::lock_guard lock(live.mutex);
    --live.count;
    live.changed.notify_all();
}

void TThread::Terminate() {
    state_->terminated = true;
}
bool TThread::Terminated() const {
    return state_->terminated;
}

bool TThread::Finished() const {
    std::lock_guard lock(state_->mutex);
    return state_->finished;
}

void TThread::WaitFor() {
    auto state = state_;
    std::unique_lock lock(state->mutex);
    if (!state->started) return;
    state->finishedChanged.wait(lock, [&] { return state->finished; });
}

TThreadPriority TThread::getPriority() const {
    std::lock_guard lock(state_->mutex);
    return state_->priority;
}

void TThread::setPriority(TThreadPriority priority) {
    std::lock_guard lock(state_->mutex);
    state_->priority = priority;
    if (state_->tid != 0 && !state_->finished)
        ::setpriority(PRIO_PROCESS, id_t(state_->tid), niceOf(priority));
}

void TThread::CancelSynchronize() {
    std::shared_ptr<SyncCall> call;
    {
        std::lock_guard lock(state_->mutex);
        state_->syncCancelled = true;
        call = state_->pending;
    }
    if (!call) return;
    std::lock_guard lock(call->mutex);
    if (call->stage == SyncCall::Queued) {
        call->stage = SyncCall::Done;
        call->done.notify_all();
    }
}

void TThread::Synchronize(std::function<void()> method) {
    if (platform::isGuiThread()) {
        method();
        return;
    }
    auto call = std::make_shared<SyncCall>();
    call->method = std::move(method);
    {
        std::lock_guard lock(state_->mutex);
        if (state_->syncCancelled) return;
        state_->pending = call;
    }
    auto guard = std::make_shared<SyncGuard>(call);
    platform::postToGuiThread([guard] {
        auto& c = *guard->call;
        {
            std::lock_guard lock(c.mutex);
            if (c.stage != SyncCall::Queued) return; // cancelled
            c.stage = SyncCall::Running;
        }
        try {
            c.method();
        } catch (...) {
            platform::reportGuiException(std::current_exception());
        }
        c.finish();
    });
    guard.reset();
    {
        std::unique_lock lock(call->mutex);
        call->done.wait(lock, [&] { return call->stage == SyncCall::Done; });
    }
    std::lock_guard lock(state_->mutex);
    state_->pending.reset();
}
