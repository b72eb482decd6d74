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

namespace {
const int PositionClassCount = 10;
const int FontSizeClassCount = 9;
} // namespace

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
    // The recogniser reads position classes 0 to 9 and font size classes up
    // to 8: a filter file cut short lacks the last ones.
    if (!loaded(mHelpFilterSet.GetFilterNum() >= PositionClassCount, AppSettings::OcrCharFilterHelpFile)
        || !loaded(mLineFilterSet.GetFilterNum() >= FontSizeClassCount, AppSettings::OcrCharFilterLineFile))
        return false;
    const char* times = path(AppSettings::OcrCharCompTimesFile);
    const char* helvetica = path(AppSettings::OcrCharCompHelveticaFile);
    if (!mCharCompare.Load(times, helvetica)) {
        mFailedPath = mCharCompare.failedPath();
        return false;
    }
    // A template file cut short lacks the last characters' templates.
    for (int c = '!'; c <= '~'; ++c)
        for (int face = 0; face < 2; ++face) {
            const CharBitmap& shape = mCharCompare.templates[static_cast<size_t>(c + face * CharCompare::SansOffset)];
            if (shape.rows <= 0 || shape.columns <= 0) {
                mFailedPath = face == 0 ? times : helvetica;
                return false;
            }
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
