/*
 * Opens input files through either a standard stream or a TextCursor and turns each failure into
 * one error line and a false result.
 */
#include "batch/ocr/DataTokens.h"

#include "utility/TextCursor.h"

#include <iostream>

namespace OcrData {

bool openData(std::ifstream& in, const char* path, const char* before, const char* after)
{
    // A null path skips open, so the stream's present state decides the result.
    if (path)
        in.open(path, std::ios::in | std::ios::binary);
    if (in.is_open())
        return true;
    std::cerr << before << (path ? path : "") << after;
    return false;
}

bool openData(Utility::TextCursor& in, const char* path, const char* before, const char* after)
{
    if (in.open(path))
        return true;
    std::cerr << before << (path ? path : "") << after;
    return false;
}

bool badFormat(const char* path)
{
    std::cerr << "ERR: bad file format for: <" << (path ? path : "") << ">.\n";
    return false;
}

} // namespace OcrData
