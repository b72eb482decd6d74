#include "utility/TimeoutHandler.h"

#include "utility/Exceptions.h"
#include "utility/ExitHandler.h"

#include <algorithm>
#include <ctime>
#include <new>

namespace Utility {
namespace Handlers {

// ---------------------------------------------------------------- ThreadHandler

bool ThreadHandler::mThreadInitialized = false;

void ThreadHandler::init()
{
    // GLib and the C++ runtime need no thread set-up any more; the flag
    // records that the first user asked.
    mThreadInitialized = true;
}

void ThreadHandler::sleep(unsigned long milliseconds)
{
    struct timespec duration;
    duration.tv_sec = static_cast<time_t>(milliseconds / 1000);
    duration.tv_nsec = static_cast<long>((milliseconds % 1000) * 1000000UL);
    nanosleep(&duration, nullptr);
}

// ---------------------------------------------------------------- TimeoutCounter

std::mutex TimeoutCounter::msMutex;

TimeoutCounter::TimeoutCounter() : mDeadline(), mCounting(false), mStopped(false) {}

TimeoutCounter::~TimeoutCounter()
{
    stop();
}

void TimeoutCounter::setTime(const Time::TimePeriodType& period)
{
    // Far enough for any real run, small enough not to overflow the clock.
    const unsigned long kMaxSeconds = 50UL * 366 * 24 * 3600;
    const unsigned long seconds = std::min(Time::TimePeriodConverter::periodToSeconds(period), kMaxSeconds);
    std::lock_guard<std::mutex> lock(msMutex);
    mDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    mStopped = false;
}

void TimeoutCounter::start()
{
    std::unique_lock<std::mutex> lock(msMutex);
    if (mCounting || mStopped)
        return; // already running, or stopped before it began
    mCounting = true;
    while (!mStopped && std::chrono::steady_clock::now() < mDeadline)
        mCondition.wait_until(lock, mDeadline);
    mCounting = false;
    if (!mStopped)
        mSignalCountingFinished.emit(); // the exit path runs here, under msMutex
}

void TimeoutCounter::stop()
{
    std::lock_guard<std::mutex> lock(msMutex);
    mStopped = true;
    mCounting = false;
    mCondition.notify_all();
}

// ---------------------------------------------------------------- TimeoutHandler

TimeoutHandler::TimeoutHandler() = default;

TimeoutHandler::~TimeoutHandler()
{
    destroy();
}

void TimeoutHandler::startCounting(const Time::TimePeriodType& period)
{
    if (period.isNull())
        return;
    TimeoutCounter* counter = getTimeoutCounter();
    if (mpThread || counter->counting())
        return;
    counter->setTime(period);
    mpThread.reset(new std::thread([counter] { counter->start(); }));
}

void TimeoutHandler::stopCounting()
{
    if (!mpThread)
        return;
    mpCounter->stop();
    if (mpThread->joinable())
        mpThread->join();
    mpThread.reset();
}

TimeoutCounter* TimeoutHandler::getTimeoutCounter()
{
    if (!mpCounter) {
        ThreadHandler::init();
        mpCounter.reset(new TimeoutCounter());
        mpCounter->signalCountingFinished().connect(sigc::mem_fun(*this, &TimeoutHandler::onCountingFinished));
    }
    return mpCounter.get();
}

void TimeoutHandler::onCountingFinished()
{
    if (mpCounter->isStopped())
        return;
    ExitHandler::exit(Exceptions::MaximumTimeoutExceeded, true, "");
}

void TimeoutHandler::destroy()
{
    if (!mpCounter)
        return;
    stopCounting();
    mpCounter.reset();
}

// ---------------------------------------------------------------- TimeoutMutex

namespace {
// Guards the mutex pointer itself; both threads may make or retire it.
std::mutex gPointerMutex;
// The mutex lives in static storage and is never destroyed: a thread that
// was waiting for it when the exit path retired it must not wait on freed
// memory. It is made at most once (never again after the exit path).
alignas(TimeoutMutex::Mutex) unsigned char gMutexStorage[sizeof(TimeoutMutex::Mutex)];
// How many guards this thread holds.
thread_local int tGuardDepth = 0;
// The mutex pointer as last set under gPointerMutex, read without it by the
// guards that every stdio call takes.
std::atomic<TimeoutMutex::Mutex*> gPublishedMutex(nullptr);
} // namespace

TimeoutMutex::Mutex* TimeoutMutex::mpMutex = nullptr;
std::atomic<bool> TimeoutMutex::mStopped(false);
std::atomic<bool> TimeoutMutex::mStopping(false);

bool TimeoutMutex::stopped()
{
    return mStopped;
}

bool TimeoutMutex::stopping()
{
    return mStopping;
}

void TimeoutMutex::throwIfStopping()
{
    if (mStopping)
        throw Exceptions::BaseException(Exceptions::MaximumTimeoutExceeded, Exceptions::Error);
}

TimeoutMutex::Mutex* TimeoutMutex::createMutex()
{
    // The mutex is never destroyed, so a pointer read here stays usable;
    // a guard checks stopped() again once it holds the mutex.
    if (Mutex* published = gPublishedMutex.load(std::memory_order_acquire))
        return published;
    std::lock_guard<std::mutex> lock(gPointerMutex);
    if (mpMutex)
        return mpMutex;
    if (mStopped)
        return nullptr;
    ThreadHandler::init();
    mpMutex = new (gMutexStorage) Mutex();
    gPublishedMutex.store(mpMutex, std::memory_order_release);
    return mpMutex;
}

TimeoutMutex::Mutex& TimeoutMutex::getMutex()
{
    if (Mutex* mutex = createMutex())
        return *mutex;
    // After the exit path: a mutex nobody else uses.
    static Mutex spare;
    return spare;
}

void TimeoutMutex::lock()
{
    if (Mutex* mutex = createMutex())
        mutex->lock();
}

void TimeoutMutex::unlock()
{
    Mutex* mutex = nullptr;
    {
        std::lock_guard<std::mutex> lock(gPointerMutex);
        mutex = mpMutex;
    }
    if (mutex)
        mutex->unlock();
}

void TimeoutMutex::destroy()
{
    Mutex* mutex = nullptr;
    {
        std::lock_guard<std::mutex> lock(gPointerMutex);
        mutex = mpMutex;
    }
    if (!mutex)
        return;
    mStopping = true;
    mutex->lock();
    mStopped = true;
    {
        std::lock_guard<std::mutex> lock(gPointerMutex);
        mpMutex = nullptr;
        gPublishedMutex.store(nullptr, std::memory_order_release);
    }
    mutex->unlock();
}

// ---------------------------------------------------------------- TimeoutMutexGuard

TimeoutMutexGuard::TimeoutMutexGuard() : mpMutex(nullptr)
{
    // A section nested in one this thread holds may still run: the exit
    // path is waiting for the outer one to finish.
    if (TimeoutMutex::stopped() || (TimeoutMutex::stopping() && tGuardDepth == 0))
        return;
    TimeoutMutex::Mutex* mutex = TimeoutMutex::createMutex();
    if (!mutex)
        return;
    mutex->lock();
    if (TimeoutMutex::stopped()) { // the exit path ran while this waited
        mutex->unlock();
        return;
    }
    mpMutex = mutex;
    ++tGuardDepth;
}

TimeoutMutexGuard::~TimeoutMutexGuard()
{
    if (!mpMutex)
        return;
    --tGuardDepth;
    mpMutex->unlock();
}

} // namespace Handlers
} // namespace Utility
