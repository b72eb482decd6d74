#include "batch/ocr/RecognitionData.h"

#include "batch/settings/AppSettings.h"

#include <fstream>

namespace {
bool opens(const char* path)
{
    return path && std::ifstream(path).is_open();
}
} // namespace

bool CharCompare::Load(const char* timesPath, const char* helveticaPath)
{
    return opens(timesPath) && opens(helveticaPath);
}

bool CharRules::Load(const char* path)
{
    return opens(path);
}

bool FilterSet::Load(const char* path)
{
    return opens(path);
}

bool NonStd_CharSet_Handler::Load(const char* path)
{
    return opens(path);
}

namespace Talvo {
namespace Utils {

namespace {

using Configurations::AppSettings;

const char* path(AppSettings::PathIdType id)
{
    return AppSettings::getPathC(id, nullptr);
}

std::unique_ptr<Parameters::RecognitionData> makeTables()
{
    return std::make_unique<RecognitionTables>();
}

} // namespace

RecognitionTables::RecognitionTables() : mSideFuncMinDistances()
{
    // Entry 32 has no later record to compare with.
    mSideFuncMinDistances[SideFuncTypeCount - 1] = CharBitmap::MaxDistance;
}

bool RecognitionTables::loadTables()
{
    mCharAttributes.Init(96, 24);
    mSideFuncTypes.Init(32, 60);
    if (!mCharFilterSet.Load(path(AppSettings::OcrCharFilterFile)) ||
        !mHelpFilterSet.Load(path(AppSettings::OcrCharFilterHelpFile)) ||
        !mLineFilterSet.Load(path(AppSettings::OcrCharFilterLineFile)) ||
        !mCharAttributes.Load(path(AppSettings::OcrCharAttrFile)) ||
        !mSideFuncTypes.Load(path(AppSettings::OcrSideFuncTypesFile)) ||
        !mCharCompare.Load(path(AppSettings::OcrCharCompTimesFile), path(AppSettings::OcrCharCompHelveticaFile)) ||
        !mCharRules.Load(path(AppSettings::OcrCharRulesFile)))
        return false;
    mSideFuncTypes.CalcMinDist_of_MatrixRows(mSideFuncMinDistances, SideFuncTypeCount);
    return true;
}

bool RecognitionTables::loadCharSet()
{
    return mNonStdCharSet.Load(path(AppSettings::OcrNonStdCharSetFile));
}

void RecognitionTables::install()
{
    Parameters::setRecognitionDataMaker(&makeTables);
}

RecognitionTables* RecognitionTables::get()
{
    return static_cast<RecognitionTables*>(ParametersFactory::create()->getRecognitionData());
}

} // namespace Utils
} // namespace Talvo
