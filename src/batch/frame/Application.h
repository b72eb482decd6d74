#pragma once

// Start-up, the application reporter and the shutdown hook of talvo-batch.

#include "utility/AppReporter.h"
#include "utility/ExitHandler.h"

#include <boost/filesystem/path.hpp>

namespace Talvo {
namespace Application {

class AppReporterFactory {
public:
    AppReporterFactory() {}

    // Made on the first call from the records and the option objects, so
    // it must come after the option objects exist.
    static Utility::Application::AppReporter* create();
    static void destroy();

    static Utility::Application::AppReporter* mpAppReporter; // owned
};

// Destroys the process-wide objects in the fixed shutdown order.
class AppShutdowner : public Utility::Application::BaseAppShutdowner {
public:
    AppShutdowner() = default;

    void doShutdown() override;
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
    // holds a bare file name.
    static boost::filesystem::path getProgramPath(const char* argv0);

    static const boost::filesystem::path& getProgramFile() { return mProgramFile; }
    static const boost::filesystem::path& getProgramBinDir() { return mProgramBinDir; }

private:
    static void initLocale();
    static void initProgramDirectories(const char* argv0);
    static void createOptionObjects();

    static boost::filesystem::path mProgramFile;
    static boost::filesystem::path mProgramBinDir;
};

} // namespace Application
} // namespace Talvo
