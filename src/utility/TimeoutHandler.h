#pragma once

#include "utility/TimePeriod.h"

#include <sigc++/sigc++.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace Utility {
namespace Handlers {

// Initialises the thread system once and sleeps.
class ThreadHandler {
public:
    static void init();
    // One nanosleep of milliseconds/1000 s and (milliseconds%1000)*1000000 ns.
    static void sleep(unsigned long milliseconds);

private:
    static bool mThreadInitialized;
};

// The object the timeout thread runs on.
class TimeoutCounter : public sigc::trackable {
public:
    TimeoutCounter();
    ~TimeoutCounter();
    TimeoutCounter(const TimeoutCounter&) = delete;
    TimeoutCounter& operator=(const TimeoutCounter&) = delete;

    // Deadline = now + the period; also forgets a stop of an earlier run.
    void setTime(const Time::TimePeriodType& period);
    // Thread body: waits until the deadline or a stop; emits the
    // counting-finished signal when the deadline passed without a stop.
    void start();
    // Ends the wait. A stop that comes before start() is remembered.
    void stop();

    bool counting() const { return mCounting; }
    bool isStopped() const { return mStopped; }

    sigc::signal<void>& signalCountingFinished() { return mSignalCountingFinished; }

private:
    std::condition_variable mCondition;
    std::chrono::steady_clock::time_point mDeadline;
    std::atomic<bool> mCounting;
    std::atomic<bool> mStopped;
    sigc::signal<void> mSignalCountingFinished;

    static std::mutex msMutex;
};

// Runs one timeout thread; at the deadline the process ends with code 17.
class TimeoutHandler {
public:
    TimeoutHandler();
    ~TimeoutHandler();
    TimeoutHandler(const TimeoutHandler&) = delete;
    TimeoutHandler& operator=(const TimeoutHandler&) = delete;

    // Nothing for a null period or while counting.
    void startCounting(const Time::TimePeriodType& period);
    // Stops the counter and joins the thread; nothing when no thread runs.
    void stopCounting();

private:
    TimeoutCounter* getTimeoutCounter();
    void onCountingFinished();
    void destroy();

    std::unique_ptr<TimeoutCounter> mpCounter;
    std::unique_ptr<std::thread> mpThread;
};

// The process-wide stop mutex with its "stopped" flag. The mutex may be
// re-entered by the thread that holds it. It guards short critical sections
// only (a stdio call, a result file written and renamed into place), so an
// exit never waits long; long work such as loading runs outside it and
// polls stopping() between pages and buffers.
class TimeoutMutex {
public:
    typedef std::recursive_mutex Mutex;

    static bool stopped();
    // True from the moment an exit path begins, before it waits for the
    // mutex; stopped() follows once it holds it.
    static bool stopping();
    // Throws Exceptions::BaseException with code 17 once stopping(): long
    // steps call it between pages and buffers, so the thread unwinds to the
    // exit path already under way instead of working on.
    static void throwIfStopping();
    // The mutex, made on first use; null once the exit path has run.
    static Mutex* createMutex();
    // Callers test stopped() first.
    static Mutex& getMutex();
    static void lock();
    static void unlock();
    // Exit path: waits for the holder, marks stopped, retires the mutex.
    static void destroy();

private:
    static Mutex* mpMutex;
    static std::atomic<bool> mStopped;
    static std::atomic<bool> mStopping;
};

// Holds the stop mutex for a guarded operation (writing, stdio).
// acquired() is false when the process is stopping; the operation must then
// fail without doing its work. Once an exit has begun only a thread that
// already holds the mutex may enter again, so the exit waits for the
// section in progress and for nothing that starts after it.
class TimeoutMutexGuard {
public:
    TimeoutMutexGuard();
    ~TimeoutMutexGuard();
    TimeoutMutexGuard(const TimeoutMutexGuard&) = delete;
    TimeoutMutexGuard& operator=(const TimeoutMutexGuard&) = delete;

    bool acquired() const { return mpMutex != nullptr; }

private:
    TimeoutMutex::Mutex* mpMutex;
};

} // namespace Handlers
} // namespace Utility
