#include "batch/ocr/RecognitionData.h"

#include "batch/settings/AppSettings.h"

namespace Talvo {
namespace Utils {

namespace {

using Configurations::AppSettings;

const char* path(AppSettings::PathIdType id)
{
    return AppSettings::getPathC(id, nullptr);
}

} // namespace

RecognitionTables::RecognitionTables() : mSideFuncMinDistances()
{
    // Entry 32 has no later record to compare with.
    mSideFuncMinDistances[SideFuncTypeCount - 1] = CharBitmap::MaxDistance;
}

bool RecognitionTables::loaded(bool result, AppSettings::PathIdType id)
{
    if (!result)
        mFailedPath = path(id);
    return result;
}

bool RecognitionTables::loadTables()
{
    mFailedPath.clear();
    mCharAttributes.Init(96, 24);
    mSideFuncTypes.Init(32, 60);
    if (!loaded(mCharFilterSet.Load(path(AppSettings::OcrCharFilterFile)), AppSettings::OcrCharFilterFile)
        || !loaded(mHelpFilterSet.Load(path(AppSettings::OcrCharFilterHelpFile)), AppSettings::OcrCharFilterHelpFile)
        || !loaded(mLineFilterSet.Load(path(AppSettings::OcrCharFilterLineFile)), AppSettings::OcrCharFilterLineFile)
        || !loaded(mCharAttributes.Load(path(AppSettings::OcrCharAttrFile)), AppSettings::OcrCharAttrFile)
        || !loaded(mSideFuncTypes.Load(path(AppSettings::OcrSideFuncTypesFile)), AppSettings::OcrSideFuncTypesFile))
        return false;
    const char* times = path(AppSettings::OcrCharCompTimesFile);
    const char* helvetica = path(AppSettings::OcrCharCompHelveticaFile);
    if (!mCharCompare.Load(times, helvetica)) {
        mFailedPath = mCharCompare.failedPath();
        return false;
    }
    if (!loaded(mCharRules.Load(path(AppSettings::OcrCharRulesFile)), AppSettings::OcrCharRulesFile))
        return false;
    mSideFuncTypes.CalcMinDist_of_MatrixRows(mSideFuncMinDistances, SideFuncTypeCount);
    return true;
}

bool RecognitionTables::loadCharSet()
{
    mFailedPath.clear();
    return loaded(mNonStdCharSet.Load(path(AppSettings::OcrNonStdCharSetFile)), AppSettings::OcrNonStdCharSetFile);
}

std::unique_ptr<Parameters::RecognitionData> RecognitionTables::make()
{
    return std::make_unique<RecognitionTables>();
}

RecognitionTables* RecognitionTables::get()
{
    return static_cast<RecognitionTables*>(ParametersFactory::create()->getRecognitionData());
}

} // namespace Utils
} // namespace Talvo
