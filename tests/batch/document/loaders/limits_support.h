#pragma once

// Runs a program as frametest::runProgram runs talvo-batch, and measures
// it: wall time and the child's peak resident memory (wait4). A run that
// outlives its time limit is killed, so a fault fails the test instead of
// hanging it. Also the fixture scripts of the limits tests.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace limitstest {

namespace fs = boost::filesystem;

inline std::string readText(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

struct MeasuredRun {
    RunResult result;
    double seconds = 0;
    // When the start marker showed on standard output; -1 when it did not.
    double startSeconds = -1;
    long peakResidentKb = 0;
    bool killed = false;
};

// ASan keeps freed blocks in a quarantine of up to 256 MB, which would
// count as resident memory the program holds. The runs that measure
// memory turn it off; what they check then is the program's own peak plus
// the sanitiser's shadow, an upper bound of the plain build's.
inline std::string withoutQuarantine()
{
    const char* current = std::getenv("ASAN_OPTIONS");
    return std::string(current ? current : "") + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}

// For runs that are timed as well: the leak scan at exit takes a second of
// its own, which is no time of the program's (the in-process tests of the
// same code keep it).
inline std::string withoutQuarantineAndLeakScan()
{
    return withoutQuarantine() + ":detect_leaks=0";
}

// Runs program with HOME = home and home as working directory; standard
// output goes through a terminal, so that it comes line by line and the
// time startMarker first shows on it is known (the batch run's start, after
// the program's own start-up, which the sanitisers make slow).
inline MeasuredRun runMeasured(const fs::path& program, const fs::path& home, const fs::path& scratch,
                               const std::vector<std::string>& args, double killAfterSeconds,
                               const std::map<std::string, std::string>& env = {},
                               const std::string& startMarker = "")
{
    const fs::path errFile = scratch / "stderr.txt";
    std::vector<std::string> words = {program.string()};
    words.insert(words.end(), args.begin(), args.end());

    struct termios raw;
    cfmakeraw(&raw);
    int terminal = -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = forkpty(&terminal, nullptr, &raw, nullptr);
    if (pid == 0) {
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0 || dup2(err, 2) < 0 || chdir(home.c_str()) != 0)
            _exit(127);
        setenv("HOME", home.c_str(), 1);
        unsetenv("LC_ALL");
        unsetenv("LANG");
        const char* lsan = getenv("LSAN_OPTIONS");
        setenv("LSAN_OPTIONS", (std::string(lsan ? lsan : "") + ":print_suppressions=0").c_str(), 1);
        for (const auto& entry : env)
            setenv(entry.first.c_str(), entry.second.c_str(), 1);
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    MeasuredRun run;
    if (pid < 0)
        return run;
    fcntl(terminal, F_SETFL, fcntl(terminal, F_GETFL) | O_NONBLOCK);
    auto elapsed = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    auto drain = [&] {
        char buffer[4096];
        ssize_t count = 0;
        while ((count = read(terminal, buffer, sizeof(buffer))) > 0) {
            run.result.out.append(buffer, static_cast<size_t>(count));
            if (run.startSeconds < 0 && !startMarker.empty() &&
                run.result.out.find(startMarker) != std::string::npos)
                run.startSeconds = elapsed();
        }
    };
    int status = 0;
    struct rusage usage = {};
    for (;;) {
        drain();
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0) {
            close(terminal);
            return run;
        }
        if (elapsed() > killAfterSeconds && !run.killed) {
            kill(pid, SIGKILL);
            run.killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.seconds = elapsed();
    drain();
    close(terminal);
    run.peakResidentKb = usage.ru_maxrss;
    if (WIFEXITED(status))
        run.result.status = WEXITSTATUS(status);
    run.result.err = readText(errFile);
    return run;
}

// The files of folder, names only, sorted.
inline std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder), end; it != end; ++it)
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs a small Python script of the test data with its arguments; a
// failure fails the test.
inline void runScript(const fs::path& script, const std::vector<std::string>& args)
{
    // Debian's python, which has the cairo bindings.
    std::string command = "/usr/bin/python3 '" + script.string() + "'";
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    ASSERT_EQ(0, std::system(command.c_str())) << command;
}

} // namespace limitstest
