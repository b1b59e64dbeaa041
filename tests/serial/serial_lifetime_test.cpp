// Closing and freeing the component while its event thread waits, dispatches or waits for the
// GUI thread: no deadlock, and nothing touches freed memory (the AddressSanitizer build runs
// these too).
#include "serial_fixture.h"

#include <atomic>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// With SyncEventHandling the handler runs on the GUI thread. Closing from inside it must end the
// event thread and stop further calls, and the port must open again afterward.
TEST_F(SerialOnPty, HandlerMayCloseItsOwnPort) {
    serial->SyncEventHandling = true;
    int calls = 0;
    serial->OnRxChar = [&](TObject*) {
        ++calls;
        serial->Active = false;
    };
    serial->Active = true;
    pty->send("a");
    ASSERT_TRUE(pumpUntil([&] { return calls == 1; }));
    EXPECT_FALSE(serial->Active);
    // eventThread() is null once closed, so closing from the handler left no thread behind.
    EXPECT_FALSE(serial->eventThread());
    pty->send("b");
    pumpFor(50);
    EXPECT_EQ(calls, 1);
    serial->Active = true; // and it opens again
    EXPECT_TRUE(serial->Active);
    pty->send("c");
    ASSERT_TRUE(pumpUntil([&] { return calls == 2; }));
}

// Freeing the component from OnRxChar must end the rest of that wake-up. OnEventChar, which the
// '!' would raise after OnRxChar, must never run.
TEST_F(SerialOnPty, HandlerMayFreeItsComponent) {
    serial->SyncEventHandling = true;
    int calls = 0;
    bool later = false;
    serial->OnRxChar = [&](TObject*) {
        ++calls;
        serial.reset();
    };
    serial->OnEventChar = [&](TObject*) { later = true; }; // same wake-up, after OnRxChar
    serial->EventChar = u'!';
    serial->Active = true;
    pty->send("x!");
    ASSERT_TRUE(pumpUntil([&] { return calls == 1; }));
    pumpFor(50);
    EXPECT_FALSE(serial);
    EXPECT_FALSE(later);
    // waitForThreads returning true within 2000 ms is how these tests check that no event thread
    // outlived its component.
    EXPECT_TRUE(platform::waitForThreads(2000));
}

TEST_F(SerialOnPty, FreeingWhileTheThreadWaitsForTheGuiThread) {
    serial->SyncEventHandling = true;
    bool called = false;
    serial->OnRxChar = [&](TObject*) { called = true; };
    serial->Active = true;
    pty->send("x");
    // The GUI thread is not pumped here, so the event thread's call to it stays pending when reset
    // runs.
    std::this_thread::sleep_for(50ms); // the thread now waits in Synchronize
    auto start = Clock::now();
    serial.reset(); // the GUI thread never ran the call
    // Under a second shows that freeing did not wait for the GUI thread to run the pending call.
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_TRUE(platform::waitForThreads(2000));
    pumpFor(50); // the dropped call must not run
    EXPECT_FALSE(called);
}

// Nothing is sent, so the event thread is still waiting for a port event when the port closes.
TEST_F(SerialOnPty, ClosingWhileTheThreadWaitsEndsItWithoutACall) {
    serial->SyncEventHandling = true;
    int calls = 0;
    serial->OnRxChar = [&](TObject*) { ++calls; };
    serial->Active = true;
    ASSERT_TRUE(serial->eventThread());
    std::this_thread::sleep_for(20ms);
    auto start = Clock::now();
    serial->Active = false;
    EXPECT_TRUE(platform::waitForThreads(2000));
    EXPECT_LT(Clock::now() - start, 1s);
    pumpFor(20);
    EXPECT_EQ(calls, 0);
}

// Without SyncEventHandling the handler runs on the event thread. It sleeps 100 ms and then reads
// the component, so reset must block until it returns; finished == 1 right after reset confirms
// this.
TEST_F(SerialOnPty, FreeingWaitsForAHandlerOnTheEventThread) {
    std::atomic<bool> inHandler{false};
    std::atomic<int> finished{0};
    serial->OnRxChar = [&](TObject* sender) {
        inHandler = true;
        std::this_thread::sleep_for(100ms);
        // Still the component's memory: freeing must have waited.
        static_cast<TSerial*>(sender)->inQueueCount();
        ++finished;
    };
    serial->Active = true;
    pty->send("x");
    // Polls up to 400 × 5 ms = 2 s without pumping, which is enough because this handler runs off
    // the GUI thread.
    for (int i = 0; i < 400 && !inHandler; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(inHandler);
    serial.reset();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(platform::waitForThreads(2000));
}

TEST_F(SerialOnPty, HandlerOnTheEventThreadMayCloseThePort) {
    std::atomic<int> calls{0};
    serial->OnRxChar = [&](TObject*) {
        serial->Active = false;
        ++calls;
    };
    serial->Active = true;
    pty->send("x");
    for (int i = 0; i < 400 && calls == 0; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(platform::waitForThreads(2000));
    EXPECT_FALSE(serial->Active);
}

// PtyChatter keeps bytes arriving while the port is opened and closed 200 times. Pumps of 0, 1 or
// 2 ms between cycles vary where each close meets the event thread.
TEST_F(SerialOnPty, ClosingFromTheGuiWhileBytesKeepArriving) {
    serial->SyncEventHandling = true;
    long received = 0;
    serial->OnRxChar = [&](TObject*) {
        char buffer[2048];
        int n = std::min(serial->inQueueCount(), int(sizeof buffer));
        received += serial->readBuffer(buffer, n);
    };
    testsupport::PtyChatter chatter(*pty);
    for (int i = 0; i < 200; ++i) {
        serial->Active = true;
        ASSERT_TRUE(serial->Active) << i;
        pumpFor(i % 3);
        serial->Active = false;
    }
    EXPECT_GT(received, 0);
    EXPECT_TRUE(platform::waitForThreads(2000));
}

TEST_F(SerialOnPty, RepeatedOpenAndClose) {
    serial->SyncEventHandling = true;
    serial->OnRxChar = [&](TObject*) {
        String s;
        serial->readString(s);
    };
    // Every hundredth cycle sends data and every tenth pumps messages, so closes happen with and
    // without calls pending. The final write shows the port still works after 3000 cycles.
    for (int i = 0; i < 3000; ++i) {
        serial->Active = true;
        ASSERT_TRUE(serial->Active) << i;
        if (i % 100 == 0) pty->send("ping");
        if (i % 10 == 0) pumpFor(0);
        serial->Active = false;
    }
    EXPECT_TRUE(platform::waitForThreads(5000));
    serial->Active = true;
    EXPECT_EQ(serial->writeString("ok"), 2);
}
