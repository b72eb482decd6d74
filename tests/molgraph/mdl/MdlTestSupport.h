/*
 * Shared helpers for tests that compare text line by line, exchange files with outside programs
 * and need a scratch directory. A typical test makes a TempDir, writes its input there, calls run
 * on a command and splits the result into lines.
 */
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

namespace MdlTest {

inline std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    // A final line feed adds no empty line, but blank lines inside the text are kept: "a\n\nb\n"
    // gives three entries.
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

inline bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

inline int countLines(const std::vector<std::string>& lines, const std::string& line)
{
    int count = 0;
    for (const std::string& l : lines)
        if (l == line)
            ++count;
    return count;
}

// Lines starting with the prefix.
inline std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0)
            found.push_back(l);
    return found;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string readFile(const std::string& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path.c_str(), std::ios::binary);
    out << text;
}

inline bool programExists(const char* path)
{
    return ::access(path, X_OK) == 0;
}

// Runs a shell command with no input; standard output only.
inline std::string run(const std::string& command, int* status = nullptr)
{
    std::string output;
    // The parentheses make the input redirection cover the whole command, even if it is a pipeline
    // or a list.
    FILE* pipe = ::popen(("(" + command + ") </dev/null").c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return output;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    int result = ::pclose(pipe);
    // A command ended by a signal has no exit code and reports -1, as does a pipe that could not
    // be opened.
    if (status)
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

// A fresh directory under the temporary directory, removed with its content.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (boost::filesystem::temp_directory_path() / "talvo-mdl-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs a writable buffer with
        // a closing null.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()))
            mPath = buffer.data();
    }
    ~TempDir()
    {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor. An empty path means that no directory was made.
        boost::system::error_code error;
        if (!mPath.empty())
            boost::filesystem::remove_all(mPath, error);
    }
    // A copy would remove the directory while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return mPath; }
    std::string file(const std::string& name) const { return mPath + "/" + name; }

    // Lists the top level only and in no fixed order, so callers sort when they expect several
    // names.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (boost::filesystem::directory_iterator it(mPath), end; it != end; ++it)
            names.push_back(it->path().filename().string());
        return names;
    }

private:
    std::string mPath;
};

} // namespace MdlTest
