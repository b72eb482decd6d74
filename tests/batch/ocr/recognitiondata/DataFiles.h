#pragma once

// Scratch data files for the loader tests.

#include "batch/ocr/CharFilter.h"

#include <boost/filesystem.hpp>

#include <fstream>
#include <string>

namespace datatest {

namespace fs = boost::filesystem;

class ScratchFolder {
public:
    ScratchFolder() : mDir(fs::temp_directory_path() / fs::unique_path("ocr-data-%%%%-%%%%-%%%%"))
    {
        fs::create_directories(mDir);
    }
    ~ScratchFolder()
    {
        boost::system::error_code error;
        fs::remove_all(mDir, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Writes text into name and answers its path.
    std::string write(const std::string& name, const std::string& text) const
    {
        const fs::path path = mDir / name;
        std::ofstream(path.string(), std::ios::binary) << text;
        return path.string();
    }
    std::string path(const std::string& name) const { return (mDir / name).string(); }

private:
    fs::path mDir;
};

// One template record: the character and 120 values, value(row, column).
template <class Value> std::string templateRecord(const std::string& name, Value value)
{
    std::string text = name;
    for (int row = 0; row < 12; ++row) {
        text += "\n";
        for (int column = 0; column < 10; ++column)
            text += " " + std::to_string(value(row, column));
    }
    return text + "\n";
}

// The filter of the members' bytes.
inline CharFilter filterOf(const char* members)
{
    CharFilter filter;
    filter.Load(members);
    return filter;
}

// The members in ascending order.
inline std::string membersOf(const CharFilter& filter)
{
    char out[97];
    filter.GetAll_the_Elements(out);
    return out;
}

} // namespace datatest
