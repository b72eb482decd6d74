#pragma once

// The tuning parameters and score tables come from the program tree's data
// folder. This environment lays out a scratch program tree whose data
// folder holds the built data files, with a scratch home, and points the
// settings at it once for the whole test program.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <string>

#include "batch/settings/AppSettings.h"
#include "batch/settings/Options.h"
#include "batch/settings/Parameters.h"

namespace vectest {

class ProgramDataEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        namespace fs = boost::filesystem;
        mDir = fs::canonical(fs::temp_directory_path()) / fs::unique_path("vectorisation-tree-%%%%-%%%%-%%%%");
        const fs::path root = mDir / "root";
        for (const fs::path& folder : {root / "bin", root / "etc", root / "share" / "poppler",
                                       root / "share" / "fonts", root / "data", mDir / "home"})
            fs::create_directories(folder);
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(TALVO_BINARY_DIR) / "data"))
            if (fs::is_regular_file(entry.path()))
                fs::copy_file(entry.path(), root / "data" / entry.path().filename());
        // The work folder goes below the scratch home, not the user's.
        setenv("HOME", (mDir / "home").c_str(), 1);
        GError* error = nullptr;
        Configurations::AppSettings::init((root / "bin" / "talvo-batch").c_str(), &error);
        ASSERT_EQ(nullptr, error) << error->message;
        mDataDir = (root / "data").string();
    }

    void TearDown() override
    {
        Talvo::Utils::ParametersFactory::destroy();
        Configurations::AppSettings::shutdown();
        Options::OptionStoreFactory::destroy();
        boost::system::error_code error;
        boost::filesystem::remove_all(mDir, error);
    }

    static const std::string& dataDir() { return mDataDir; }

private:
    boost::filesystem::path mDir;
    static inline std::string mDataDir;
};

// Registered once per test program by the file that includes this first.
inline ::testing::Environment* const kProgramData =
    ::testing::AddGlobalTestEnvironment(new ProgramDataEnvironment);

inline Talvo::Utils::Parameters& parameters()
{
    return *Talvo::Utils::ParametersFactory::create();
}

} // namespace vectest
