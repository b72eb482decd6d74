/*
 * Checks the timed waits and the mutex that guards the stdio wrappers while the program exits. The
 * counter and handler tests measure elapsed time on a steady clock, mostly arming an hour and
 * requiring a stop to cut it short. TimeoutMutex::destroy() turns the stdio wrappers off for the
 * whole process, so the tests that call it run their bodies in death-test children. Such a child
 * counts failed checks in gChildFailures and exits with that count, and the parent expects 0.
 */
#include "utility/Exceptions.h"
#include "utility/StdioHandler.h"
#include "utility/TimeoutHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Utility::Handlers;
using Utility::Time::TimePeriodConverter;
using Utility::Time::TimePeriodType;

namespace {

// The steady clock never jumps with wall-clock changes, so the time limits below stay meaningful.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The smallest unit comes first: period(5, 2) is 2 minutes 5 seconds, or 125 seconds, and
// period(0, 0, 1) is one hour.
TimePeriodType period(unsigned long seconds, unsigned long minutes = 0, unsigned long hours = 0,
                      unsigned long days = 0, unsigned long weeks = 0)
{
    TimePeriodType p;
    p.seconds = seconds;
    p.minutes = minutes;
    p.hours = hours;
    p.days = days;
    p.weeks = weeks;
    return p;
}

// Checks inside a death-test child: report on standard error, count failures.
int gChildFailures = 0;
// Carries on after a failure, so one run reports all that went wrong. The do/while wrapper makes
// the macro a single statement that takes a semicolon.
#define CHILD_CHECK(condition)                                                                                   \
    do {                                                                                                         \
        if (!(condition)) {                                                                                      \
            std::fprintf(stderr, "failed: %s\n", #condition);                                                    \
            ++gChildFailures;                                                                                    \
        }                                                                                                        \
    } while (0)


// With no mutex created yet, destroy() has nothing to stop: the process stays usable and a mutex
// can still be made afterwards.
void destroyWithoutMutexChild()
{
    TimeoutMutex::destroy();
    CHILD_CHECK(!TimeoutMutex::stopped());
    CHILD_CHECK(TimeoutMutex::createMutex() != nullptr);
    std::_Exit(gChildFailures);
}

// Runs through the stdio wrappers after a stop and expects each to refuse with its own failure
// value: null for pointers, 0 for item counts, -1 for the rest.
void stopAndUseStdioChild()
{
    // mkstemp writes the final name over the X characters, so this must be a writable array.
    char path[] = "/tmp/basekit-stdio-XXXXXX";
    const int descriptor = mkstemp(path);
    CHILD_CHECK(descriptor >= 0);
    CHILD_CHECK(write(descriptor, "abc", 3) == 3);
    close(descriptor);
    // Opened before the stop, so the later calls get a valid stream and can fail only because of
    // the stop.
    std::FILE* file = StdioHandler::fopen(path, "r+");
    CHILD_CHECK(file != nullptr);

    TimeoutMutex::lock();
    TimeoutMutex::unlock();
    // The mutex has been used by now, so this destroy() does stop, unlike the one in
    // destroyWithoutMutexChild.
    TimeoutMutex::destroy();
    CHILD_CHECK(TimeoutMutex::stopped());
    CHILD_CHECK(StdioHandler::stopped());
    CHILD_CHECK(TimeoutMutex::createMutex() == nullptr);
    TimeoutMutex::lock(); // nothing to lock any more
    TimeoutMutex::unlock();
    TimeoutMutexGuard guard;
    CHILD_CHECK(!guard.acquired());

    // A marker value: a refused call must leave errno as it found it.
    errno = 1234;
    CHILD_CHECK(StdioHandler::fopen(path, "r") == nullptr);
    CHILD_CHECK(errno == 1234);
    // The filler shows whether a refused read or sprintf wrote to the buffer.
    char buffer[4] = {'#', '#', '#', '#'};
    CHILD_CHECK(StdioHandler::fread(buffer, 1, 3, file) == 0);
    CHILD_CHECK(buffer[0] == '#');
    CHILD_CHECK(StdioHandler::fgets(buffer, 4, file) == nullptr);
    CHILD_CHECK(StdioHandler::fgetc(file) == -1);
    CHILD_CHECK(StdioHandler::feof(file) == -1);
    CHILD_CHECK(StdioHandler::ferror(file) == -1);
    CHILD_CHECK(StdioHandler::fputs("xyz", file) == -1);
    CHILD_CHECK(StdioHandler::fputc('x', file) == -1);
    CHILD_CHECK(StdioHandler::fprintf(file, "%d", 5) == -1);
    CHILD_CHECK(StdioHandler::fwrite("xyz", 1, 3, file) == 0);
    CHILD_CHECK(StdioHandler::fflush(file) == -1);
    CHILD_CHECK(StdioHandler::fseek(file, 0, SEEK_END) == -1);
    CHILD_CHECK(StdioHandler::ftell(file) == -1);
    fpos_t position;
    CHILD_CHECK(StdioHandler::fgetpos(file, &position) == -1);
    CHILD_CHECK(StdioHandler::sprintf(buffer, "%s", "z") == -1);
    CHILD_CHECK(buffer[0] == '#');
    CHILD_CHECK(StdioHandler::freopen(path, "r", file) == nullptr);
    CHILD_CHECK(StdioHandler::fclose(file) == -1);
    // F_GETFD fails on a closed descriptor, so success proves that the refused fclose did not
    // close the file.
    CHILD_CHECK(fcntl(fileno(file), F_GETFD) != -1); // still open
    // The plain fflush pushes out anything still buffered in the stream. Without it the size check
    // could pass while refused text was waiting in memory. The 3 bytes are the "abc" written at
    // the start.
    std::fflush(file);
    struct stat info;
    CHILD_CHECK(stat(path, &info) == 0 && info.st_size == 3); // nothing reached the file
    unlink(path);
    // _Exit skips static destructors and exit handlers, so the status is the failure count alone.
    std::_Exit(gChildFailures);
}

// An exit path begins on another thread while this one holds the mutex.
void stoppingWhileHeldChild()
{
    CHILD_CHECK(!TimeoutMutex::stopping());
    TimeoutMutex::throwIfStopping(); // nothing before an exit
    std::thread exitPath;
    {
        // The mutex must be held before the exit thread starts, or destroy() could finish at once
        // and there would be no waiting to observe.
        TimeoutMutexGuard outer;
        CHILD_CHECK(outer.acquired());
        exitPath = std::thread([] { TimeoutMutex::destroy(); });
        const auto start = std::chrono::steady_clock::now();
        // Waits up to 5 seconds for destroy() to announce itself. From then on stopping() is true,
        // while stopped() stays false until this scope releases the mutex.
        while (!TimeoutMutex::stopping() && secondsSince(start) < 5)
            std::this_thread::yield();
        CHILD_CHECK(TimeoutMutex::stopping());
        CHILD_CHECK(!TimeoutMutex::stopped()); // it waits for this section
        // The section in progress may still use the stdio wrappers...
        TimeoutMutexGuard nested;
        CHILD_CHECK(nested.acquired());
        // ...while nothing new starts on another thread, and it does not wait.
        std::atomic<bool> otherDone(false);
        // Starts as true, so the later check passes only if the thread really stored a refusal.
        std::atomic<bool> otherAcquired(true);
        std::thread other([&] {
            TimeoutMutexGuard late;
            otherAcquired = late.acquired();
            otherDone = true;
        });
        const auto asked = std::chrono::steady_clock::now();
        // The limit turns a guard that blocks into a failed check instead of a hang.
        while (!otherDone && secondsSince(asked) < 2)
            std::this_thread::yield();
        CHILD_CHECK(otherDone);
        if (!otherDone)
            std::_Exit(gChildFailures); // it waits for this thread: never joined
        other.join();
        CHILD_CHECK(!otherAcquired);
        // Stays -1 if nothing is thrown, which the check below then reports.
        int code = -1;
        try {
            TimeoutMutex::throwIfStopping();
        } catch (const Exceptions::BaseException& error) {
            code = error.mErrorCode;
        }
        CHILD_CHECK(code == Exceptions::MaximumTimeoutExceeded);
    }
    // Joined only after both guards are gone, because destroy() cannot return while this thread
    // holds the mutex.
    exitPath.join();
    CHILD_CHECK(TimeoutMutex::stopped());
    std::_Exit(gChildFailures);
}

} // namespace

TEST(TimePeriod, LengthInSecondsAndNullPeriod)
{
    struct Case {
        TimePeriodType period;
        unsigned long seconds;
        bool null;
    };
    const Case cases[] = {
        {period(0), 0, true},
        {period(90), 90, false},
        {period(5, 2), 125, false},
        {period(0, 0, 1), 3600, false},
        {period(1, 1, 1, 1, 1), 1 + 60 + 3600 + 86400 + 604800, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimePeriodConverter::periodToSeconds(c.period), c.seconds);
        EXPECT_EQ(c.period.isNull(), c.null);
    }
}

// 1200 ms is 1 second plus 200,000,000 ns. Losing either part would give about 0.2 or 1.0 seconds,
// both under the lower bound.
TEST(ThreadHandler, SleepSplitsSecondsAndNanoseconds)
{
    const auto start = std::chrono::steady_clock::now();
    ThreadHandler::sleep(1200);
    const double slept = secondsSince(start);
    EXPECT_GE(slept, 1.19);
    EXPECT_LT(slept, 2.0);
}

// start() blocks the calling thread, so the signal count can be checked as soon as it returns.
TEST(TimeoutCounter, EmitsOnlyWhenTheDeadlinePassesWithoutStop)
{
    TimeoutCounter counter;
    int finished = 0;
    counter.signalCountingFinished().connect([&finished] { ++finished; });

    counter.setTime(period(1));
    auto start = std::chrono::steady_clock::now();
    counter.start();
    EXPECT_EQ(finished, 1);
    EXPECT_GE(secondsSince(start), 0.99);
    EXPECT_FALSE(counter.counting());
    EXPECT_FALSE(counter.isStopped());

    // A stop from another thread ends the wait without the signal.
    counter.setTime(period(0, 0, 1));
    // Waits until counting() is true so that the stop lands during the wait, not before it; the
    // early stop has its own test.
    std::thread stopper([&counter] {
        while (!counter.counting())
            std::this_thread::yield();
        counter.stop();
    });
    start = std::chrono::steady_clock::now();
    counter.start();
    stopper.join();
    // Still 1 from the first run: the stopped run added nothing.
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(counter.isStopped());
    EXPECT_LT(secondsSince(start), 1.0);
}

TEST(TimeoutCounter, StopBeforeStartIsRemembered)
{
    TimeoutCounter counter;
    int finished = 0;
    counter.signalCountingFinished().connect([&finished] { ++finished; });
    counter.setTime(period(0, 0, 1));
    // The stop arrives before any wait exists, yet the next start() must return at once instead of
    // waiting the hour, and must emit no signal.
    counter.stop();
    const auto start = std::chrono::steady_clock::now();
    counter.start();
    EXPECT_LT(secondsSince(start), 1.0);
    EXPECT_EQ(finished, 0);
}

TEST(TimeoutHandler, NullPeriodStartsNothingAndLongTimeoutStopsAtOnce)
{
    TimeoutHandler handler;
    handler.startCounting(period(0));
    auto start = std::chrono::steady_clock::now();
    handler.stopCounting();
    EXPECT_LT(secondsSince(start), 0.5);

    // The handler can be armed again after a stop.
    for (int round = 0; round < 3; ++round) {
        start = std::chrono::steady_clock::now();
        handler.startCounting(period(0, 0, 1));
        // If this call replaced the hour or queued behind it, the stop could not be relied on to
        // end the round quickly.
        handler.startCounting(period(1)); // ignored while one runs
        handler.stopCounting();
        EXPECT_LT(secondsSince(start), 1.0) << round;
    }
    // A million weeks is 604,800,000,000 seconds, more than a signed 64-bit count of nanoseconds
    // can hold. No stop follows, so the handler goes out of scope with this count armed.
    handler.startCounting(period(0, 0, 0, 0, 1000000)); // huge periods do not overflow
}

TEST(TimeoutMutex, OwningThreadReentersAndOthersWait)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::atomic<bool> otherDone(false);
    std::thread other;
    {
        TimeoutMutexGuard guard;
        ASSERT_TRUE(guard.acquired());
        // A stdio wrapper inside a guarded operation does not wait for itself.
        EXPECT_EQ(StdioHandler::fputs("inside", file), 1);
        other = std::thread([&] {
            StdioHandler::fputs("-other", file);
            otherDone = true;
        });
        // Gives the other thread ample time to reach its fputs, which must still be waiting for
        // the guard.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(otherDone);
    }
    other.join();
    EXPECT_TRUE(otherDone);
    char buffer[32] = {};
    StdioHandler::rewind(file);
    // "inside" and "-other" are 6 bytes each, 12 in all. The zero-filled buffer is one byte longer
    // than the read, so the text stays terminated.
    EXPECT_EQ(StdioHandler::fread(buffer, 1, sizeof(buffer) - 1, file), 12u);
    EXPECT_STREQ(buffer, "inside-other");
    StdioHandler::fclose(file);
}

TEST(TimeoutMutexDeathTest, DestroyWithoutMutexLeavesRunning)
{
    // The threadsafe style runs the test program anew for the child, so a mutex created by an
    // earlier test in the parent is not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(destroyWithoutMutexChild(), ::testing::ExitedWithCode(0), "");
}

TEST(TimeoutMutexDeathTest, AfterDestroyEveryStdioCallFailsAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(stopAndUseStdioChild(), ::testing::ExitedWithCode(0), "");
}

TEST(TimeoutMutexDeathTest, ExitWaitsForTheSectionInProgressAndNothingNew)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(stoppingWhileHeldChild(), ::testing::ExitedWithCode(0), "");
}
