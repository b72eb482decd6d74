#include "utility/ExitHandler.h"

#include "utility/TimeoutHandler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>

#include <limits.h>
#include <signal.h>
#include <unistd.h>

namespace Utility {
namespace Application {

void BaseAppShutdowner::shutdown()
{
    preShutdown();
    doShutdown();
    postShutdown();
}

} // namespace Application

namespace Handlers {

Application::BaseAppShutdowner* ExitHandler::mpAppShutdowner = nullptr;

namespace {
// One exit sequence per process: when the timeout thread and the main thread
// both leave, the second waits here until the first has ended the process,
// so the hook is never run or deleted twice.
std::recursive_mutex gExitMutex;
std::atomic<bool> gThreadLeftRunning(false);
} // namespace

void ExitHandler::exit(Exceptions::ErrorCodeType code, bool print, const std::string& reason)
{
    gExitMutex.lock(); // never released: the process ends below
    if (code != Exceptions::Succeeded && print) {
        const char* message = Exceptions::getErrorMessage(code);
        std::cerr << std::endl;
        if (Exceptions::isWarning(code))
            std::cerr << "WARNING: " << message << std::endl;
        else
            std::cerr << "ERROR: " << message << std::endl;
        if (!reason.empty() && reason != message)
            std::cerr << "Reason: " << reason << std::endl;
        std::cerr << "Exiting with an exit code of " << getExitCode(code) << "..." << std::endl;
    }
    shutdown(code);
    exit(getExitCode(code));
}

void ExitHandler::exit(Exceptions::ErrorCodeType code, const std::string& reason)
{
    exit(code, true, reason);
}

void ExitHandler::exit(Exceptions::ErrorCodeType code, const char* reason)
{
    exit(code, true, std::string(reason ? reason : ""));
}

int ExitHandler::getExitCode(Exceptions::ErrorCodeType code)
{
    return getExitCodeUnix(code);
}

int ExitHandler::getExitCodeUnix(Exceptions::ErrorCodeType code)
{
    // sysexits values by code 0..24; unused and unknown codes are internal errors.
    static const int kStatus[] = {
        0,  0,  78, 64, 64, 66, 66, 74, 65, 65, 65, 65, 74,
        74, 70, 70, 70, 30, 75, 73, 74, 65, 69, 69, 74,
    };
    const unsigned index = static_cast<unsigned>(code);
    return index < sizeof(kStatus) / sizeof(kStatus[0]) ? kStatus[index] : 70;
}

void ExitHandler::shutdown(Exceptions::ErrorCodeType code)
{
    if (mpAppShutdowner && code != Exceptions::MaximumTimeoutExceeded)
        mpAppShutdowner->shutdown();
    destroyAppShutdowner();
}

void ExitHandler::setAppShutdowner(Application::BaseAppShutdowner* hook)
{
    if (!hook || hook == mpAppShutdowner)
        return;
    destroyAppShutdowner();
    mpAppShutdowner = hook;
}

void ExitHandler::setThreadLeftRunning()
{
    gThreadLeftRunning.store(true);
}

void ExitHandler::destroyAppShutdowner()
{
    delete mpAppShutdowner;
    mpAppShutdowner = nullptr;
}

void ExitHandler::exit(int status)
{
    // Make the mutex if nobody has yet, so the stop is marked either way and
    // a guarded call racing with this exit fails instead of starting.
    TimeoutMutex::createMutex();
    TimeoutMutex::destroy();
    if (status == getExitCode(Exceptions::MaximumTimeoutExceeded) || gThreadLeftRunning.load()) {
        // Immediate end: no static destructors, no atexit handlers.
        std::fflush(stdout);
        std::fflush(stderr);
        std::quick_exit(status);
    }
    std::exit(status);
}

namespace {

// Slots are taken in turn, so a handler still reading a slot just given up
// does not see it rewritten at once.
const int kCleanupSlots = 16;
char gCleanupPaths[kCleanupSlots][PATH_MAX];
std::atomic<int> gCleanupUsed[kCleanupSlots];
int gNextCleanupSlot = 0;
const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onCleanupSignal(int signalNumber)
{
    const int savedErrno = errno;
    for (int slot = 0; slot < kCleanupSlots; ++slot)
        if (gCleanupUsed[slot].load())
            ::unlink(gCleanupPaths[slot]);
    errno = savedErrno;
    // SA_RESETHAND gave the signal its default action back.
    ::raise(signalNumber);
}

} // namespace

void InterruptCleanup::install()
{
    static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");
    for (int signalNumber : kCleanupSignals) {
        struct sigaction current = {};
        if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = onCleanupSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigaction(signalNumber, &action, nullptr);
    }
}

int InterruptCleanup::add(const std::string& path)
{
    if (path.empty() || path.size() >= PATH_MAX)
        return -1;
    for (int tried = 0; tried < kCleanupSlots; ++tried) {
        const int slot = gNextCleanupSlot;
        gNextCleanupSlot = (gNextCleanupSlot + 1) % kCleanupSlots;
        if (gCleanupUsed[slot].load())
            continue;
        std::memcpy(gCleanupPaths[slot], path.c_str(), path.size() + 1);
        gCleanupUsed[slot].store(1);
        return slot;
    }
    return -1;
}

void InterruptCleanup::remove(int token)
{
    if (token >= 0 && token < kCleanupSlots)
        gCleanupUsed[token].store(0);
}

} // namespace Handlers
} // namespace Utility
