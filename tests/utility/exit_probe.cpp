// Small program that leaves through the exit handler, for tests that check
// standard error, the exit status and what ran before the end.
//
//   exit_probe exit <code> [reason]      exit(code, reason) with a hook
//   exit_probe quiet <code> <reason>     exit(code, false, reason) with a hook
//   exit_probe rehook                     replace the hook, register null, exit 0
//   exit_probe left-thread <code>         quiet exit(code) beside a thread that never ends
//   exit_probe timeout <sec> <busySec>    arm a timeout, stay busy
//   exit_probe timeout-stop <sec>         arm a timeout, stop it at once, exit 0
//   exit_probe timeout-in-write <sec> <holdMs>  hold the stop mutex past the deadline
//   exit_probe timeout-in-load <sec> <busySec>   short guarded calls back to back, as
//                                               a load does, polling the stop between
//
// Hook operations and static destruction are reported on standard output.
#include "utility/ExitHandler.h"
#include "utility/StdioHandler.h"
#include "utility/TimeoutHandler.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

using namespace Utility;

namespace {

void say(const char* text)
{
    ssize_t ignored = ::write(1, text, std::strlen(text));
    ignored = ::write(1, "\n", 1);
    (void)ignored;
}

class ProbeHook : public Application::BaseAppShutdowner {
public:
    explicit ProbeHook(const char* name) : mName(name) {}
    ~ProbeHook() override { report("destroyed"); }
    void preShutdown() override { report("preShutdown"); }
    void doShutdown() override { report("doShutdown"); }
    void postShutdown() override { report("postShutdown"); }

private:
    void report(const char* what) { say((mName + " " + what).c_str()); }
    std::string mName;
};

struct StaticWitness {
    ~StaticWitness() { say("static destroyed"); }
} gWitness;

Time::TimePeriodType seconds(const char* text)
{
    Time::TimePeriodType period;
    period.seconds = std::strtoul(text, nullptr, 10);
    return period;
}

void stayBusy(double busySeconds)
{
    const auto start = std::chrono::steady_clock::now();
    volatile unsigned long work = 0;
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < busySeconds)
        for (int i = 0; i < 100000; ++i)
            work = work + static_cast<unsigned long>(i);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    const auto code = [&](int index) {
        return static_cast<Exceptions::ErrorCodeType>(argc > index ? std::atoi(argv[index]) : 0);
    };

    if (mode == "exit") {
        Handlers::ExitHandler::setAppShutdowner(new ProbeHook("hook"));
        Handlers::ExitHandler::exit(code(2), argc > 3 ? argv[3] : "");
    }
    if (mode == "quiet") {
        Handlers::ExitHandler::setAppShutdowner(new ProbeHook("hook"));
        Handlers::ExitHandler::exit(code(2), false, argc > 3 ? argv[3] : "");
    }
    if (mode == "left-thread") {
        Handlers::ExitHandler::setAppShutdowner(new ProbeHook("hook"));
        std::thread([] {
            for (;;)
                Handlers::ThreadHandler::sleep(1000);
        }).detach();
        Handlers::ExitHandler::setThreadLeftRunning();
        std::printf("buffered\n"); // stdout is a pipe: held until flushed
        // Quiet: the exit block on standard error would flush stdout first.
        Handlers::ExitHandler::exit(code(2), false, "");
    }
    if (mode == "rehook") {
        Handlers::ExitHandler::setAppShutdowner(new ProbeHook("first"));
        Handlers::ExitHandler::setAppShutdowner(new ProbeHook("second"));
        Handlers::ExitHandler::setAppShutdowner(nullptr);
        Handlers::ExitHandler::exit(Exceptions::Succeeded, "");
    }
    if (mode == "timeout" && argc > 3) {
        Handlers::ExitHandler::setAppShutdowner(new ProbeHook("hook"));
        Handlers::TimeoutHandler timeout;
        timeout.startCounting(seconds(argv[2]));
        stayBusy(std::atof(argv[3]));
        say("busy finished");
        timeout.stopCounting();
        Handlers::ExitHandler::exit(Exceptions::Succeeded, "");
    }
    if (mode == "timeout-stop" && argc > 2) {
        Handlers::ExitHandler::setAppShutdowner(new ProbeHook("hook"));
        Handlers::TimeoutHandler timeout;
        timeout.startCounting(seconds(argv[2]));
        timeout.stopCounting();
        say("stopped");
        Handlers::ExitHandler::exit(Exceptions::Succeeded, "");
    }
    if (mode == "timeout-in-write" && argc > 3) {
        Handlers::TimeoutHandler timeout;
        timeout.startCounting(seconds(argv[2]));
        {
            Handlers::TimeoutMutexGuard write;
            // The stdio wrappers may be used while the guard is held.
            Handlers::StdioHandler::fprintf(stdout, "write started\n");
            Handlers::StdioHandler::fflush(stdout);
            Handlers::ThreadHandler::sleep(std::strtoul(argv[3], nullptr, 10));
            Handlers::StdioHandler::fprintf(stdout, "write finished\n");
            Handlers::StdioHandler::fflush(stdout);
        }
        Handlers::ThreadHandler::sleep(5000);
        say("after the deadline");
        return 0;
    }
    if (mode == "timeout-in-load" && argc > 3) {
        Handlers::TimeoutHandler timeout;
        timeout.startCounting(seconds(argv[2]));
        std::FILE* sink = std::fopen("/dev/null", "w");
        const auto start = std::chrono::steady_clock::now();
        const double busySeconds = std::atof(argv[3]);
        try {
            while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < busySeconds) {
                Handlers::TimeoutMutex::throwIfStopping();
                for (int i = 0; i < 100; ++i)
                    Handlers::StdioHandler::fprintf(sink, "%d\n", i);
            }
            say("load finished");
        } catch (const Exceptions::BaseException&) {
            // The exit path is under way on the timeout thread; this thread
            // waits for it as the batch run does, in the handler's stop.
            timeout.stopCounting();
        }
        return 0;
    }
    return 2;
}
