#pragma once

#include "utility/Exceptions.h"

#include <string>

namespace Utility {
namespace Application {

// Shutdown hook a program registers with the exit handler. The exit handler
// owns it and deletes it through the virtual destructor.
class BaseAppShutdowner {
public:
    BaseAppShutdowner() = default;
    virtual ~BaseAppShutdowner() = default;

    virtual void doShutdown() {}
    virtual void preShutdown() {}
    virtual void postShutdown() {}

    // preShutdown, doShutdown, postShutdown in this order.
    void shutdown();
};

} // namespace Application

namespace Handlers {

// The only way a program ends: exit block on standard error, shutdown hook,
// stop mutex, then the process ends with the status mapped from the code.
class ExitHandler {
public:
    [[noreturn]] static void exit(Exceptions::ErrorCodeType code, bool print, const std::string& reason);
    [[noreturn]] static void exit(Exceptions::ErrorCodeType code, const std::string& reason);
    [[noreturn]] static void exit(Exceptions::ErrorCodeType code, const char* reason);

    static int getExitCode(Exceptions::ErrorCodeType code);

    // Runs the hook's three operations (not for code 17), then deletes it.
    static void shutdown(Exceptions::ErrorCodeType code);

    // Takes ownership; null is ignored, a previous hook is deleted first.
    static void setAppShutdowner(Application::BaseAppShutdowner* hook);

    // A thread that can be neither stopped nor joined (a call into an
    // outside library that never returned) runs on: the process then ends
    // without static destructors and atexit handlers, which it may still use.
    static void setThreadLeftRunning();

private:
    static int getExitCodeUnix(Exceptions::ErrorCodeType code);
    static void destroyAppShutdowner();
    [[noreturn]] static void exit(int status);

    static Application::BaseAppShutdowner* mpAppShutdowner; // owned
};

// Files that must not outlive the process when a signal ends it (SIGINT,
// SIGTERM, SIGHUP): the handler removes them and ends the programs the
// process started, then the signal ends the process as it would have.
// Registration is for the main thread; the handler may run on any thread.
class InterruptCleanup {
public:
    // Installs the handlers; a signal the process ignores stays ignored.
    static void install();
    // A token for remove, or -1 when the path cannot be held.
    static int add(const std::string& path);
    static void remove(int token);
    // Kills every process below this one (the programs it started, such as
    // the office, and theirs). Safe in a signal handler.
    static void endChildProcesses();
};

} // namespace Handlers
} // namespace Utility
