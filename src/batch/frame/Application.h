#pragma once

// Start-up, the application reporter and the shutdown hook of talvo-batch.

#include "batch/settings/AppReporterFactory.h"
#include "utility/AppReporter.h"
#include "utility/ExitHandler.h"
#include "utility/FileHandlers.h"

#include <boost/filesystem/path.hpp>

#include <functional>
#include <vector>

namespace Talvo {
namespace Application {

// Destroys the process-wide objects in the fixed shutdown order.
class AppShutdowner : public Utility::Application::BaseAppShutdowner {
public:
    struct Row {
        const char* name;
        void (*run)();
    };

    AppShutdowner() = default;

    void doShutdown() override;

    // The shutdown order, one row per object or factory.
    static const std::vector<Row>& getRows();
    // Runs every row in order; afterRow, when set, is called with the row's
    // index once it has run.
    static void runRows(const std::function<void(size_t)>& afterRow);
};

class AppInitializer {
public:
    // The whole start-up; help and version end the process here.
    static void init(int argc, char** argv);
    // Start-up without options.
    static void init(const char* programPath);

    // Throws Exceptions::BaseException code 3 when the command line is bad.
    static void parseOptions(int argc, char** argv);
    static void checkOptions();

    // The executable as started; from /proc/self/exe when the command line
    // holds a bare file name or names a symbolic link, so a link in another
    // folder still finds the program tree.
    static boost::filesystem::path getProgramPath(const char* argv0);

    static const boost::filesystem::path& getProgramFile() { return mProgramFile; }
    static const boost::filesystem::path& getProgramBinDir()
    {
        return Utility::Paths::PathSettingsT<int>::mProgramBinDir;
    }

private:
    static void initLocale();
    static void initProgramDirectories(const char* argv0);
    static void createOptionObjects();

    static void initServices();

    static boost::filesystem::path mProgramFile;
};

// The program's run on its command line: start-up, the title and options,
// the batch; exits with the code of its end.
[[noreturn]] void runProgram(int argc, char** argv);

} // namespace Application
} // namespace Talvo
