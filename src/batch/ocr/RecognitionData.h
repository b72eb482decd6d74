#pragma once

// The character recogniser's data tables, held by the parameters object.

#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/CharCompare.h"
#include "batch/ocr/CharFilter.h"
#include "batch/ocr/CharRules.h"
#include "batch/ocr/LabelRewrites.h"
#include "batch/settings/AppSettings.h"
#include "batch/settings/Parameters.h"

#include <memory>

namespace Talvo {
namespace Utils {

// The recogniser's tables, held by the parameters object and loaded with it.
class RecognitionTables : public Parameters::RecognitionData {
public:
    enum { SideFuncTypeCount = 33 };

    RecognitionTables();

    bool loadTables() override;
    bool loadCharSet() override;

    // The maker the parameters object is given, so that every later one
    // holds the tables.
    static std::unique_ptr<Parameters::RecognitionData> make();
    // The tables of the process-wide parameters object, made on first use;
    // null when that object was made before the maker was installed.
    static RecognitionTables* get();
    // The label rewrites of those tables; an empty table when there are
    // none.
    static const LabelRewrites& rewrites();

    FilterSet mCharFilterSet;
    FilterSet mHelpFilterSet;
    FilterSet mLineFilterSet;
    CharBitmap mCharAttributes;
    CharBitmap mSideFuncTypes;
    int mSideFuncMinDistances[SideFuncTypeCount];
    CharCompare mCharCompare;
    CharRules mCharRules;
    LabelRewrites mLabelRewrites;
    NonStd_CharSet_Handler mNonStdCharSet;

private:
    // Keeps the file of id as the failed one, with where it failed, when
    // result is false.
    bool loaded(bool result, Configurations::AppSettings::PathIdType id, const Utility::DataFault& fault);
};

} // namespace Utils
} // namespace Talvo
