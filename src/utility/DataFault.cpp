/*
 * Holds the first fault a reader notes and turns it into a message, using an empty field name as
 * the sign that nothing was noted.
 */
#include "utility/DataFault.h"

namespace Utility {

bool DataFault::note(const std::string& field, uint64_t offset, const std::string& problem)
{
    if (mField.empty()) {
        mField = field.empty() ? std::string("the file") : field;
        mOffset = offset;
        mProblem = problem;
    }
    return false;
}

void DataFault::clear()
{
    mField.clear();
    mOffset = 0;
    mProblem.clear();
}

std::string DataFault::describe(const std::string& path, const char* fallback) const
{
    if (mField.empty())
        return path + ": " + (fallback ? fallback : "");
    return path + ": " + mField + " at byte " + std::to_string(mOffset) + ": " + mProblem;
}

} // namespace Utility
