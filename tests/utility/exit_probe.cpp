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
//   exit_probe tree <how>                 start a child with a child of its own, print
//                                         "tree <pid> <pid>", then end by <how>: "exit",
//                                         "timeout" or a signal number sent to itself
//
// Hook operations and static destruction are reported on standard output.
#include "utility/ExitHandler.h"
#include "utility/StdioHandler.h"
#include "utility/TimeoutHandler.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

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

// The children of parent, from /proc.
std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    DIR* folder = opendir("/proc");
    if (!folder)
        return children;
    while (dirent* entry = readdir(folder)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0)
            continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        char state = 0;
        long ppid = 0;
        if (std::sscanf(line.c_str() + line.rfind(')') + 1, " %c %ld", &state, &ppid) == 2 && ppid == parent)
            children.push_back(pid);
    }
    closedir(folder);
    return children;
}

// A shell that waits on a sleep of its own, with nothing of ours open.
void startTree()
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd < 3; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    char shell[] = "/bin/sh";
    char option[] = "-c";
    char script[] = "sleep 300 & wait";
    char* argv[] = {shell, option, script, nullptr};
    pid_t child = -1;
    if (posix_spawn(&child, shell, &actions, nullptr, argv, environ) != 0)
        std::exit(3);
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 500; ++i) {
        const std::vector<pid_t> grandchildren = childrenOf(child);
        if (!grandchildren.empty()) {
            say(("tree " + std::to_string(child) + " " + std::to_string(grandchildren[0])).c_str());
            return;
        }
        Handlers::ThreadHandler::sleep(10);
    }
    std::exit(4);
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
    if (mode == "tree" && argc > 2) {
        Handlers::InterruptCleanup::install();
        startTree();
        const std::string how = argv[2];
        if (how == "exit")
            Handlers::ExitHandler::exit(Exceptions::Succeeded, false, "");
        if (how == "timeout") {
            Handlers::TimeoutHandler timeout;
            timeout.startCounting(seconds("1"));
            stayBusy(10);
            return 0;
        }
        ::kill(getpid(), std::atoi(argv[2]));
        Handlers::ThreadHandler::sleep(10000);
        return 0;
    }
    return 2;
}
