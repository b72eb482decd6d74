#pragma once

// The named integer tuning parameters and the character-recognition data,
// loaded from the data folder by the first user.

#include "batch/geometry/IntTable.h"
#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/RecognitionData.h"
#include "utility/BaseSingletonFactory.h"

#include <cstdint>
#include <map>
#include <string>

namespace Talvo {
namespace Utils {

class Parameters {
public:
    enum { SideFuncTypeCount = 33 };

    // Loads everything; throws Exceptions::BaseException code 12.
    Parameters();

    // Reads the parameter file and the recognition data under the "C"
    // locale, then makes the user's locale global again.
    void init();
    // Fills the parameter map; throws Exceptions::BaseException code 12
    // when the file does not exist or cannot be opened.
    void load(const char* path);
    // Throws Exceptions::BaseException code 12 at the first file that a
    // loader cannot read.
    void loadOcr();

    // A name the file did not set is added with 0.
    int32_t& operator()(const std::string& name);
    void setParameter(const std::string& name, int value);
    // Every parameter in name order: name, tab, value.
    void Print();

    // Reads one line of the parameter file into name and value; false for a
    // line to skip. valueText is empty when the line holds no value.
    static bool parseLine(const char* line, std::string& name, std::string& valueText);
    // Decimal with an optional sign, up to the first non-digit; 0 without
    // digits; clamped to the int range.
    static int32_t parseValue(const std::string& text);

    FilterSet mCharFilterSet;
    FilterSet mHelpFilterSet;
    FilterSet mLineFilterSet;
    CharBitmap mCharAttributes;
    CharBitmap mSideFuncTypes;
    int mSideFuncMinDistances[SideFuncTypeCount];
    CharCompare mCharCompare;
    CharRules mCharRules;
    IntTable mLineScoreTable;
    IntTable mCurveScoreTable;
    NonStd_CharSet_Handler mNonStdCharSet;
    std::map<std::string, int32_t> mParameters;
};

typedef Utility::BaseSingletonFactory<Parameters> ParametersFactory;

} // namespace Utils
} // namespace Talvo
