#pragma once

// Starts the installed talvo-batch in the background, so that several runs
// go side by side as they do under a scheduler. posix_spawn: nothing of the
// test process runs in the child.

#include "../frame/program_tree.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace runtest {

namespace fs = boost::filesystem;

struct Started {
    pid_t pid = -1;
    fs::path outFile;
    fs::path errFile;
};

struct Run {
    std::vector<std::string> args;
    fs::path home;             // HOME of the run
    fs::path cwd;              // its working directory
    fs::path outputStem;       // standard output and error go to <stem>.out and <stem>.err
    bool unprivileged = false; // as nobody through setpriv
};

inline Started start(const fs::path& program, const Run& run)
{
    Started started;
    started.outFile = run.outputStem.string() + ".out";
    started.errFile = run.outputStem.string() + ".err";

    std::vector<std::string> words;
    if (run.unprivileged)
        words = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    words.push_back(program.string());
    words.insert(words.end(), run.args.begin(), run.args.end());

    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (name != "HOME" && name != "LC_ALL" && name != "LANG" && name != "LSAN_OPTIONS")
            environment.push_back(text);
    }
    environment.push_back("HOME=" + run.home.string());
    // Suppressed leaks of system libraries are no output of the program.
    const char* lsan = getenv("LSAN_OPTIONS");
    environment.push_back("LSAN_OPTIONS=" + std::string(lsan ? lsan : "") + ":print_suppressions=0");

    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(&entry[0]);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, started.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, started.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, run.cwd.c_str());
    if (posix_spawnp(&started.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        started.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

inline frametest::Result finish(const Started& started)
{
    frametest::Result result;
    int status = 0;
    if (started.pid > 0 && waitpid(started.pid, &status, 0) == started.pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    result.out = frametest::readFile(started.outFile);
    result.err = frametest::readFile(started.errFile);
    return result;
}

// The lines of text that start with head, in order.
inline std::vector<std::string> linesStarting(const std::string& text, const std::string& head)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, head.size(), head) == 0)
            result.push_back(line);
    return result;
}

// Starts every run, then waits for all of them.
inline std::vector<frametest::Result> runTogether(const fs::path& program, const std::vector<Run>& runs)
{
    std::vector<Started> started;
    for (const Run& run : runs)
        started.push_back(start(program, run));
    std::vector<frametest::Result> results;
    for (const Started& one : started)
        results.push_back(finish(one));
    return results;
}

} // namespace runtest
