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

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/syscall.h>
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
    // The hook ended the office it could; what is left (the office of a
    // timed-out run, one that would not end) ends with the process.
    InterruptCleanup::endChildProcesses();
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

// The reading of /proc below uses system calls and buffers on the stack
// only, as a signal handler may.

// The number a /proc entry's name holds; 0 when it is no process.
pid_t pidOfName(const char* name)
{
    long value = 0;
    if (!*name)
        return 0;
    for (; *name; ++name) {
        if (*name < '0' || *name > '9')
            return 0;
        value = value * 10 + (*name - '0');
        if (value > INT_MAX)
            return 0;
    }
    return static_cast<pid_t>(value);
}

// The parent in /proc/<pid>/stat; 0 when it cannot be read.
pid_t parentOf(pid_t pid)
{
    char path[32] = "/proc/";
    char digits[12];
    int count = 0;
    for (unsigned value = static_cast<unsigned>(pid); value > 0 && count < 11; value /= 10)
        digits[count++] = static_cast<char>('0' + value % 10);
    int length = 6;
    while (count > 0)
        path[length++] = digits[--count];
    std::memcpy(path + length, "/stat", 6);
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return 0;
    char text[512];
    ssize_t size = 0;
    for (;;) {
        const ssize_t read = ::read(file, text + size, sizeof text - 1 - static_cast<size_t>(size));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            break;
        size += read;
        if (static_cast<size_t>(size) >= sizeof text - 1)
            break;
    }
    ::close(file);
    // "pid (name) state ppid ...": the name may hold brackets and blanks.
    ssize_t at = size - 1;
    while (at >= 0 && text[at] != ')')
        --at;
    if (at < 0 || at + 4 >= size)
        return 0;
    at += 4; // ") S "
    long parent = 0;
    for (; at < size && text[at] >= '0' && text[at] <= '9'; ++at)
        parent = parent * 10 + (text[at] - '0');
    return parent > 0 && parent <= INT_MAX ? static_cast<pid_t>(parent) : 0;
}

const int kMaxTree = 256;

bool inTree(const pid_t* tree, int count, pid_t pid)
{
    for (int i = 0; i < count; ++i)
        if (tree[i] == pid)
            return true;
    return false;
}

// Adds to the tree every process whose parent is in it.
void addChildren(pid_t* tree, int& count)
{
    const int folder = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    alignas(8) char entries[4096];
    for (;;) {
        const long size = ::syscall(SYS_getdents64, folder, entries, sizeof entries);
        if (size <= 0)
            break;
        // linux_dirent64: inode (8 bytes), offset (8), record length (2), type (1), name.
        for (long at = 0; at + 19 < size;) {
            unsigned short length = 0;
            std::memcpy(&length, entries + at + 16, sizeof length);
            if (length == 0)
                break;
            const pid_t pid = pidOfName(entries + at + 19);
            at += length;
            if (pid <= 0 || count >= kMaxTree || inTree(tree, count, pid))
                continue;
            const pid_t parent = parentOf(pid);
            if (parent > 0 && inTree(tree, count, parent))
                tree[count++] = pid;
        }
    }
    ::close(folder);
}

extern "C" void onCleanupSignal(int signalNumber)
{
    const int savedErrno = errno;
    for (int slot = 0; slot < kCleanupSlots; ++slot)
        if (gCleanupUsed[slot].load())
            ::unlink(gCleanupPaths[slot]);
    InterruptCleanup::endChildProcesses();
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

void InterruptCleanup::endChildProcesses()
{
    const int savedErrno = errno;
    pid_t tree[kMaxTree];
    tree[0] = ::getpid();
    int count = 1;
    // Each process found is stopped at once, so that none starts another
    // (or starts its child again) while the tree is read; a process whose
    // parent comes later in /proc is found in the next round.
    for (int round = 0; round < 16; ++round) {
        const int before = count;
        addChildren(tree, count);
        for (int i = before; i < count; ++i)
            ::kill(tree[i], SIGSTOP);
        if (count == before)
            break;
    }
    for (int i = 1; i < count; ++i)
        ::kill(tree[i], SIGKILL);
    errno = savedErrno;
}

} // namespace Handlers
} // namespace Utility
