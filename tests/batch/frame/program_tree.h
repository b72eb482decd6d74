#pragma once

// Installs the built program tree into a scratch folder and runs
// talvo-batch from it with a scratch HOME.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace frametest {

namespace fs = boost::filesystem;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path.string(), std::ios::binary) << text;
}

// `cmake --install` of the build tree into root: bin, lib, etc, share and data.
inline bool installProgramTree(const fs::path& root)
{
    const std::string command = std::string("'") + TALVO_CMAKE_COMMAND + "' --install '" + TALVO_BINARY_DIR +
                                "' --prefix '" + root.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 && fs::exists(root / "bin" / "talvo-batch");
}

struct RunOptions {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string argv0;     // empty: the program's full path; a bare name is looked up in PATH
    bool unprivileged = false; // run as nobody through setpriv
};

const uid_t kNobody = 65534;

// Runs program with HOME = home and home as working directory unless cwd
// names another.
inline Result runProgram(const fs::path& program, const fs::path& home, const fs::path& scratch,
                         const RunOptions& options, const fs::path& cwdOrHome = fs::path())
{
    const fs::path outFile = scratch / "stdout.txt";
    const fs::path errFile = scratch / "stderr.txt";
    std::vector<std::string> words;
    if (options.unprivileged)
        words = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    words.push_back(options.argv0.empty() ? program.string() : options.argv0);
    words.insert(words.end(), options.args.begin(), options.args.end());

    const fs::path cwd = cwdOrHome.empty() ? home : cwdOrHome;
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(cwd.c_str()) != 0)
            _exit(127);
        setenv("HOME", home.c_str(), 1);
        unsetenv("LC_ALL");
        unsetenv("LANG");
        // Suppressed leaks of system libraries are no output of the program.
        const char* lsan = getenv("LSAN_OPTIONS");
        setenv("LSAN_OPTIONS", (std::string(lsan ? lsan : "") + ":print_suppressions=0").c_str(), 1);
        for (const auto& entry : options.env)
            setenv(entry.first.c_str(), entry.second.c_str(), 1);
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    Result result;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    result.out = readFile(outFile);
    result.err = readFile(errFile);
    return result;
}

// A scratch folder with an installed program tree under root and a home.
class ProgramTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mDir = fs::canonical(fs::temp_directory_path()) / fs::unique_path("frame-tree-%%%%-%%%%-%%%%");
        fs::create_directories(mDir / "home");
        mRoot = mDir / "root";
        ASSERT_TRUE(installProgramTree(mRoot)) << "cannot install the program tree into " << mRoot;
        mProgram = mRoot / "bin" / "talvo-batch";
    }
    void TearDown() override
    {
        boost::system::error_code error;
        fs::remove_all(mDir, error);
    }

    Result run(const std::vector<std::string>& args) { return run(RunOptions{args, {}, "", false}); }
    Result run(const RunOptions& options) { return runProgram(mProgram, mDir / "home", mDir, options); }

    fs::path workDir() const { return mDir / "home" / ".talvo-batch-4-fennick"; }

    fs::path mDir;
    fs::path mRoot;
    fs::path mProgram;
};

// Splits off the title box; returns the rest (empty when there is none).
inline std::string afterTitleBox(const std::string& out)
{
    const std::string frame = " +" + std::string(70, '-') + "+\n";
    const std::string::size_type second = out.find(frame, frame.size());
    if (out.compare(0, 1 + frame.size(), "\n" + frame) != 0 || second == std::string::npos)
        return std::string();
    return out.substr(second + frame.size());
}

// The text before the closing total-time line of a run that took at most a
// second; a failure when the text does not end with one.
inline std::string beforeTotalTime(const std::string& text)
{
    for (const std::string line : {"\nTotal execution time: 0 sec\n", "\nTotal execution time: 1 sec\n"})
        if (text.size() >= line.size() && text.compare(text.size() - line.size(), line.size(), line) == 0)
            return text.substr(0, text.size() - line.size());
    ADD_FAILURE() << "no total execution time at the end of: " << text;
    return text;
}

} // namespace frametest
