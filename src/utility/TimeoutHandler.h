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
// re-entered by the thread that holds it.
class TimeoutMutex {
public:
    typedef std::recursive_mutex Mutex;

    static bool stopped();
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
};

// Holds the stop mutex for a guarded operation (loading, writing, stdio).
// acquired() is false when the process is stopping; the operation must then
// fail without doing its work.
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
