#include "batch/ocr/RecognitionData.h"

#include "batch/settings/AppSettings.h"

#include <fstream>
#include <iterator>

namespace {
// The file opens and holds something besides blanks and line ends.
bool opens(const char* path)
{
    if (!path)
        return false;
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in.is_open())
        return false;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it)
        if (*it != ' ' && *it != '\t' && *it != '\r' && *it != '\n')
            return true;
    return false;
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
    if (!loaded(mCharFilterSet.Load(path(AppSettings::OcrCharFilterFile)), AppSettings::OcrCharFilterFile) ||
        !loaded(mHelpFilterSet.Load(path(AppSettings::OcrCharFilterHelpFile)), AppSettings::OcrCharFilterHelpFile) ||
        !loaded(mLineFilterSet.Load(path(AppSettings::OcrCharFilterLineFile)), AppSettings::OcrCharFilterLineFile) ||
        !loaded(mCharAttributes.Load(path(AppSettings::OcrCharAttrFile)), AppSettings::OcrCharAttrFile) ||
        !loaded(mSideFuncTypes.Load(path(AppSettings::OcrSideFuncTypesFile)), AppSettings::OcrSideFuncTypesFile))
        return false;
    const char* times = path(AppSettings::OcrCharCompTimesFile);
    const char* helvetica = path(AppSettings::OcrCharCompHelveticaFile);
    if (!mCharCompare.Load(times, helvetica)) {
        mFailedPath = opens(times) ? helvetica : times;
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
