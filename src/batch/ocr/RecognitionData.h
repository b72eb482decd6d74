#pragma once

// Loaders of the character-recognition data files. For now each answers
// whether its files can be opened and hold more than blanks; the
// recogniser reads their contents.

#include "batch/ocr/CharBitmap.h"
#include "batch/settings/AppSettings.h"
#include "batch/settings/Parameters.h"

#include <memory>

class CharCompare {
public:
    // Templates of the times font, then of the helvetica font.
    bool Load(const char* timesPath, const char* helveticaPath);
};

class CharRules {
public:
    bool Load(const char* path);
};

class FilterSet {
public:
    bool Load(const char* path);
};

class NonStd_CharSet_Handler {
public:
    bool Load(const char* path);
};

namespace Talvo {
namespace Utils {

// The recogniser's tables, held by the parameters object and loaded with it.
class RecognitionTables : public Parameters::RecognitionData {
public:
    enum { SideFuncTypeCount = 33 };

    RecognitionTables();

    bool loadTables() override;
    bool loadCharSet() override;

    // Makes every later parameters object hold the tables.
    static void install();
    // The tables of the process-wide parameters object, made on first use;
    // null when that object was made before install().
    static RecognitionTables* get();

    FilterSet mCharFilterSet;
    FilterSet mHelpFilterSet;
    FilterSet mLineFilterSet;
    CharBitmap mCharAttributes;
    CharBitmap mSideFuncTypes;
    int mSideFuncMinDistances[SideFuncTypeCount];
    CharCompare mCharCompare;
    CharRules mCharRules;
    NonStd_CharSet_Handler mNonStdCharSet;

private:
    // Keeps the file of id as the failed one when result is false.
    bool loaded(bool result, Configurations::AppSettings::PathIdType id);
};

} // namespace Utils
} // namespace Talvo
