#pragma once

// Fixture pictures, scratch folders and a clean option store for the
// document tests.

#include "batch/settings/Options.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <string>

namespace doctest {

namespace fs = boost::filesystem;

inline fs::path fixture(const std::string& name)
{
    return fs::path(TALVO_SOURCE_DIR) / "tests" / "data" / "batch" / "document" / name;
}

// A fresh folder, removed with everything in it.
class ScratchDir {
public:
    ScratchDir()
        : mPath(fs::canonical(fs::temp_directory_path()) / fs::unique_path("document-test-%%%%-%%%%-%%%%"))
    {
        fs::create_directories(mPath);
    }
    ~ScratchDir()
    {
        boost::system::error_code error;
        fs::remove_all(mPath, error);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const fs::path& path() const { return mPath; }
    fs::path copy(const std::string& fixtureName, const std::string& as) const
    {
        const fs::path target = mPath / as;
        fs::create_directories(target.parent_path());
        fs::copy_file(fixture(fixtureName), target, fs::copy_option::overwrite_if_exists);
        return target;
    }

private:
    fs::path mPath;
};

// Every test starts from the option store's defaults.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Options::OptionStoreFactory::destroy();
        mpOptions = Options::OptionStoreFactory::create();
    }
    void TearDown() override { Options::OptionStoreFactory::destroy(); }

    Options::OptionStore* mpOptions = nullptr;
};

} // namespace doctest
