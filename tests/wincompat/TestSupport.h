/*
 * Helps tests run shell commands and watch what they leave behind in a temporary folder.
 */
#pragma once

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

// What a shell command prints, its standard error included.
inline std::string commandOutput(const std::string& command)
{
    std::string out;
    // If the pipe cannot be opened the result is empty, just as for a command that prints nothing.
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe))
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}

// A fresh folder under the build tree that TMP names while a test runs, so
// that temporary files land there and leftovers can be counted.
class TempFolder {
public:
    explicit TempFolder(const std::string& name) : mPath(std::string(TALVO_BINARY_DIR) + "/tests/" + name)
    {
        const std::string command = "rm -rf '" + mPath + "'";
        // Leftovers of an earlier run go first, since mkdir fails on an existing folder. Check
        // made() before relying on the folder.
        mMade = std::system(command.c_str()) == 0 && ::mkdir(mPath.c_str(), 0777) == 0;
        const char* saved = std::getenv("TMP");
        // Kept apart from the saved text because TMP may be set but empty. The value is copied
        // before setenv, which may invalidate the pointer.
        mHadTmp = saved != nullptr;
        if (saved)
            mSavedTmp = saved;
        ::setenv("TMP", mPath.c_str(), 1);
    }
    // A copy would restore TMP a second time, and too early.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // Restores only TMP; the folder stays until the same name is used again.
    ~TempFolder()
    {
        if (mHadTmp)
            ::setenv("TMP", mSavedTmp.c_str(), 1);
        else
            ::unsetenv("TMP");
    }

    bool made() const { return mMade; }
    const std::string& path() const { return mPath; }

    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        if (DIR* folder = ::opendir(mPath.c_str())) {
            while (const dirent* entry = ::readdir(folder)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    names.push_back(name);
            }
            ::closedir(folder);
        }
        return names;
    }

private:
    std::string mPath;
    bool mMade = false;
    bool mHadTmp = false;
    std::string mSavedTmp;
};
