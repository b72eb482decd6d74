// The exit and timeout paths end the process, so they run in a probe program.
#include "utility/ExitHandler.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The result of one probe run. A failed spawn leaves the defaults, so status -1 with signal 0
// means that the probe did not run, while -1 with a signal means that it was killed.
struct ProbeRun {
    int status = -1; // exit status, or -1 when the probe did not exit normally
    int signal = 0;  // the signal that ended the probe, or 0
    std::string out;
    std::string err;
    double seconds = 0;
};

// Runs the probe to its end, with both output streams captured separately, and measures the wall
// time the deadline tests compare. A failed spawn is recorded as a test failure and does not
// throw, so the caller still gets a ProbeRun to compare.
ProbeRun runProbe(const std::vector<std::string>& arguments)
{
    std::vector<gchar*> argv;
    std::string probe = std::string(TALVO_BINARY_DIR) + "/tests/basekit_exit_probe";
    argv.push_back(&probe[0]);
    // argv needs writable char pointers, so the arguments are copied. The copies must outlive the
    // spawn and the vector must not grow once the pointers are taken.
    std::vector<std::string> copies(arguments);
    for (std::string& argument : copies)
        argv.push_back(&argument[0]);
    // The null entry marks the end of the list, as GLib takes no count.
    argv.push_back(nullptr);

    ProbeRun run;
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint waitStatus = 0;
    GError* error = nullptr;
    const auto start = std::chrono::steady_clock::now();
    const gboolean spawned =
        g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &waitStatus, &error);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!spawned) {
        ADD_FAILURE() << "cannot run the probe: " << (error ? error->message : "?");
        g_clear_error(&error);
        return run;
    }
    run.out = out ? out : "";
    run.err = err ? err : "";
    g_free(out);
    g_free(err);
    // The wait status is encoded, so the macros must pick it apart: an exit with 75 gives status
    // 75 and signal 0, a death by SIGTERM gives status -1 and that signal.
    if (WIFEXITED(waitStatus))
        run.status = WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        run.signal = WTERMSIG(waitStatus);
    return run;
}

// Neither running nor stopped: gone, or ended and waiting to be reaped.
bool ended(pid_t pid)
{
    // The line reads like "123 (sh) S 1 ...". The name in parentheses may itself hold spaces or a
    // parenthesis, so the state is looked for after the last one.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
        return true;
    char state = 0;
    // Z is a zombie and X a dead process. A state that cannot be parsed counts as still running,
    // so the callers keep waiting.
    return std::sscanf(line.c_str() + line.rfind(')') + 1, " %c", &state) == 1 && (state == 'Z' || state == 'X');
}

// What ProbeHook prints on a full exit: the three operations in order, then its destructor.
const char* const kHookRan = "hook preShutdown\nhook doShutdown\nhook postShutdown\nhook destroyed\n";

} // namespace

// Each row goes through the probe's command line to ExitHandler::exit. The reason line is absent
// when the reason is empty or repeats the message, a warning ends with status 0, and code 0 prints
// nothing even with a reason. The quiet form drops the whole block but keeps the status, as code 7
// with 74 shows.
TEST(ExitHandler, ExitBlockTextAndStatusFollowTheCode)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {{"exit", "18", "disk full"}, 75,
         "\nERROR: There is not enough memory \nReason: disk full\nExiting with an exit code of 75...\n"},
        {{"exit", "1"}, 0, "\nWARNING: No structure has been saved\nExiting with an exit code of 0...\n"},
        {{"exit", "30"}, 70, "\nERROR: An internal error has occurred\nExiting with an exit code of 70...\n"},
        {{"exit", "1000"}, 70, "\nERROR: An internal error has occurred\nExiting with an exit code of 70...\n"},
        {{"exit", "-1"}, 70, "\nERROR: An internal error has occurred\nExiting with an exit code of 70...\n"},
        // A reason equal to the message gives no reason line.
        {{"exit", "5", "Cannot find the input file"}, 66,
         "\nERROR: Cannot find the input file\nExiting with an exit code of 66...\n"},
        {{"exit", "3", "bad option"}, 64,
         "\nERROR: The application is not used properly\nReason: bad option\nExiting with an exit code of 64...\n"},
        {{"exit", "25", "std::bad_alloc"}, 70,
         "\nERROR: An internal error has occurred\nReason: std::bad_alloc\nExiting with an exit code of 70...\n"},
        {{"exit", "0", "ignored"}, 0, ""},
        {{"quiet", "7", "not printed"}, 74, ""},
    };
    for (const Case& c : cases) {
        const ProbeRun run = runProbe(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments[1];
        EXPECT_EQ(run.err, c.err) << c.arguments[1];
        // The hook runs in order and is deleted; static destructors follow.
        EXPECT_EQ(run.out, std::string(kHookRan) + "static destroyed\n") << c.arguments[1];
    }
}

TEST(ExitHandler, StatusTableMatchesSysexits)
{
    using Utility::Handlers::ExitHandler;
    // Indexed by error code, so the order matters: entry 17 is 30 for the timeout and entry 18 is
    // 75 for lack of memory. A new code needs its entry at the same index and a higher loop bound.
    const int expected[] = {0, 0, 78, 64, 64, 66, 66, 74, 65, 65, 65, 65, 74, 74, 70, 70, 70, 30, 75, 73, 74, 65, 69, 69, 74, 70};
    for (int code = 0; code < 26; ++code)
        EXPECT_EQ(ExitHandler::getExitCode(static_cast<Exceptions::ErrorCodeType>(code)), expected[code]) << code;
    // A negative code must not index the table; it gets the internal error status.
    EXPECT_EQ(ExitHandler::getExitCode(static_cast<Exceptions::ErrorCodeType>(-1)), 70);
}

TEST(ExitHandler, SecondHookReplacesFirstAndNullKeepsCurrent)
{
    const ProbeRun run = runProbe({"rehook"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The first hook is deleted on replacement without any of its operations being run.
    // Registering null afterwards changes nothing, so the second hook still serves the exit.
    EXPECT_EQ(run.out, "first destroyed\nsecond preShutdown\nsecond doShutdown\nsecond postShutdown\n"
                       "second destroyed\nstatic destroyed\n");
}

TEST(ExitHandler, CodeSeventeenSkipsHookOperationsAndStaticDestructors)
{
    const ProbeRun run = runProbe({"exit", "17"});
    EXPECT_EQ(run.status, 30);
    EXPECT_EQ(run.err, "\nERROR: Maximum timeout exceeded\nExiting with an exit code of 30...\n");
    // The hook object is still deleted, but none of its operations run and the static witness
    // stays silent.
    EXPECT_EQ(run.out, "hook destroyed\n");
}

// A thread left running may still use what static destructors would free:
// the hook runs, buffered output is written, the statics are left alone.
TEST(ExitHandler, ThreadLeftRunningSkipsStaticDestructorsOnly)
{
    const ProbeRun run = runProbe({"left-thread", "23"});
    EXPECT_EQ(run.status, 69);
    EXPECT_EQ(run.err, "");
    // The hook writes straight to the descriptor while "buffered" waits in the stdio buffer, so it
    // comes last and shows that the exit flushed stdout.
    EXPECT_EQ(run.out, std::string(kHookRan) + "buffered\n");
    EXPECT_LT(run.seconds, 10);
}

// The programs a run started (its office) end with it, however it ends
// short of SIGKILL: a signal to the process alone, the timeout, an exit.
TEST(InterruptCleanup, ProcessesTheProgramStartedEndWithIt)
{
    // How the probe ends, passed on as its last argument, and the result expected. For a signal
    // the probe must die by that same signal, so its parent sees the true cause and not an
    // ordinary exit status.
    struct Case {
        std::string how;
        int status;
        int signal;
    };
    const std::vector<Case> cases = {
        {std::to_string(SIGTERM), -1, SIGTERM}, {std::to_string(SIGINT), -1, SIGINT},
        {std::to_string(SIGHUP), -1, SIGHUP},   {"timeout", 30, 0},
        {"exit", 0, 0},
    };
    for (const Case& c : cases) {
        const ProbeRun run = runProbe({"tree", c.how});
        EXPECT_EQ(c.status, run.status) << c.how << run.err;
        EXPECT_EQ(c.signal, run.signal) << c.how;
        std::istringstream line(run.out);
        std::string word;
        pid_t child = 0;
        pid_t grandchild = 0;
        line >> word >> child >> grandchild;
        // These checks must stop the test: with a pid of 0 the kill below would signal the test's
        // own process group.
        ASSERT_EQ("tree", word) << c.how << run.out;
        ASSERT_GT(child, 0);
        ASSERT_GT(grandchild, 0);
        // The processes may end slightly after the probe, so they get up to 50 waits of 100 ms, 5
        // seconds in all.
        for (int i = 0; i < 50 && !(ended(child) && ended(grandchild)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(ended(child)) << c.how;
        EXPECT_TRUE(ended(grandchild)) << c.how;
        // Cleans up after a failed case, so that the sleep of 300 seconds does not outlive the
        // test.
        if (!ended(grandchild)) // by the pid the probe named
            kill(grandchild, SIGKILL);
        if (!ended(child))
            kill(child, SIGKILL);
    }
}

TEST(TimeoutHandler, DeadlineEndsBusyProcessWithStatusThirty)
{
    const ProbeRun run = runProbe({"timeout", "2", "10"});
    EXPECT_EQ(run.status, 30);
    EXPECT_EQ(run.err, "\nERROR: Maximum timeout exceeded\nExiting with an exit code of 30...\n");
    EXPECT_EQ(run.out, "hook destroyed\n");
    // The deadline is 2 seconds and the busy loop would last 10, so a time below 5 shows that the
    // deadline cut it short. The lower bound leaves 0.1 second for timer tolerance.
    EXPECT_GE(run.seconds, 1.9);
    EXPECT_LT(run.seconds, 5.0);
}

TEST(TimeoutHandler, StopRightAfterStartEndsAtOnce)
{
    const ProbeRun run = runProbe({"timeout-stop", "3600"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, std::string("stopped\n") + kHookRan + "static destroyed\n");
    // The timer is armed for an hour, so stopping must wake its thread rather than wait for the
    // deadline.
    EXPECT_LT(run.seconds, 1.0);
}

TEST(TimeoutHandler, DeadlineIsNotHeldUpByShortGuardedCallsBackToBack)
{
    // A load outside the stop mutex that makes stdio calls without pause:
    // the exit path gets the mutex between two of them, on time.
    const ProbeRun run = runProbe({"timeout-in-load", "1", "8"});
    EXPECT_EQ(run.status, 30);
    // Without "load finished" the loop was left early, through the stop exception or the end of
    // the process.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "\nERROR: Maximum timeout exceeded\nExiting with an exit code of 30...\n");
    EXPECT_GE(run.seconds, 0.9);
    EXPECT_LT(run.seconds, 2.0);
}

TEST(TimeoutHandler, DeadlineWaitsForGuardedWriteToFinish)
{
    const ProbeRun run = runProbe({"timeout-in-write", "1", "2500"});
    EXPECT_EQ(run.status, 30);
    // Both lines must be there: the deadline passes after 1 second, while the guard is held for
    // 2.5. "after the deadline" must be absent, as the exit follows the release of the guard.
    EXPECT_EQ(run.out, "write started\nwrite finished\n");
    EXPECT_EQ(run.err, "\nERROR: Maximum timeout exceeded\nExiting with an exit code of 30...\n");
    EXPECT_GE(run.seconds, 2.4);
    // The probe sleeps 5 seconds after releasing the guard, so a run that missed the exit would
    // take about 7.5.
    EXPECT_LT(run.seconds, 5.0);
}
