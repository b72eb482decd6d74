#pragma once

// Opening the recognition data files and reporting their faults.

#include <fstream>

namespace Utility {
class TextCursor;
}

namespace OcrData {

// Opens path for reading; on failure writes before, the path and after on
// the error stream and answers false.
bool openData(std::ifstream& in, const char* path, const char* before, const char* after);
bool openData(Utility::TextCursor& in, const char* path, const char* before, const char* after);

// "ERR: bad file format for: <path>.\n" on the error stream; false.
bool badFormat(const char* path);

} // namespace OcrData
