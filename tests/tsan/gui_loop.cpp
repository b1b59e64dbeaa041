// postToGuiThread and its neighbours for the sanitizer build: a queue the main thread pumps.
#include "tests/tsan/gui_loop.h"

#include "platform/serial_ports_linux.h"
#include "platform/thread.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// One mutex guards queue, guiThread and installed; posted is notified on each push, so a pumping
// thread wakes before its 5 ms wait runs out.
std::mutex mutex;
std::condition_variable posted;
std::deque<std::function<void()>> queue;
std::thread::id guiThread;
// Until installGuiLoop runs, postToGuiThread refuses calls and returns false, and isGuiThread
// answers false on every thread.
bool installed = false;

} // namespace

namespace platform {

bool postToGuiThread(std::function<void()> call) {
    std::lock_guard lock(mutex);
    if (!installed) return false;
    queue.push_back(std::move(call));
    posted.notify_one();
    return true;
}

bool isGuiThread() {
    std::lock_guard lock(mutex);
    return installed && std::this_thread::get_id() == guiThread;
}

// An exception from a posted call ends here as one line on stderr, and the pump loop goes on with
// the next call.
void reportGuiException(std::exception_ptr) {
    std::fprintf(stderr, "exception in a GUI call\n");
}

namespace detail {
void restartPortWatch() {}
} // namespace detail

} // namespace platform

namespace tsan {

void installGuiLoop() {
    std::lock_guard lock(mutex);
    guiThread = std::this_thread::get_id();
    installed = true;
}

// Each turn waits at most 5 ms for a call, so done is checked again at least that often. The call
// runs with the lock released, so it may post further calls. With ms 20, a null done and nothing
// posted, it loops about four times and returns false.
bool pumpUntil(const std::function<bool()>& done, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!(done && done()) && std::chrono::steady_clock::now() < end) {
        std::function<void()> call;
        {
            std::unique_lock lock(mutex);
            if (!posted.wait_until(
                    lock, std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(5)),
                    [] { return !queue.empty(); }))
                continue;
            call = std::move(queue.front());
            queue.pop_front();
        }
        try {
            call();
        } catch (...) {
            platform::reportGuiException(std::current_exception());
        }
    }
    return done && done();
}

void pumpFor(int ms) {
    pumpUntil(nullptr, ms);
}

// The swap empties the queue under the lock; the dropped calls are destroyed only when dropped
// leaves scope, after the lock is released.
void dropPending() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex);
        dropped.swap(queue);
    }
}

} // namespace tsan
