#pragma once

// Where a data file of the program stops making sense, noted by its reader
// for the caller that reports it: the field, its byte offset and what is
// wrong with it.

#include <cstdint>
#include <string>

namespace Utility {

class DataFault {
public:
    // Keeps the first fault noted; answers false, for a reader to return.
    bool note(const std::string& field, uint64_t offset, const std::string& problem);
    void clear();
    bool empty() const { return mField.empty(); }
    const std::string& field() const { return mField; }
    uint64_t offset() const { return mOffset; }
    const std::string& problem() const { return mProblem; }

    // "<path>: <field> at byte <offset>: <problem>"; "<path>: <fallback>"
    // when nothing was noted.
    std::string describe(const std::string& path, const char* fallback = "it cannot be read") const;

private:
    std::string mField;
    uint64_t mOffset = 0;
    std::string mProblem;
};

} // namespace Utility
