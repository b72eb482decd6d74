#pragma once

// Comparison templates of a serif and a sans-serif typeface: 12 x 10
// matrices, one per character "!".."~" and typeface.

#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/CharFilter.h"

#include "utility/DataFault.h"

#include <string>
#include <vector>

class CharCompare {
public:
    enum { TemplateRows = 12, TemplateColumns = 10, SansOffset = 127, TemplateCount = 254 };

    CharCompare();

    // Reads the serif file, then the sans-serif one; false when a file cannot
    // be opened or holds a malformed record.
    bool Load(const char* serifPath, const char* sansPath);
    // Kind 1 the serif template, 2 the sans-serif one, else the nearer; -1
    // when c has no templates or the glyph is not 12 x 10.
    float Compare(CharBitmap& glyph, char c, int kind);
    // The candidate nearest to the glyph, '@' when none has templates.
    char GetTheClosest(CharBitmap& glyph, CharFilter candidates, float slant);

    // The file that made Load answer false; empty otherwise.
    const std::string& failedPath() const { return mFailedPath; }
    // Where reading that file stopped.
    const Utility::DataFault& fault() const { return mFault; }

    std::vector<CharBitmap> templates;

private:
    bool loadFile(const char* path, int offset);
    bool hasTemplates(int c) const;
    std::string mFailedPath;
    Utility::DataFault mFault;
};
