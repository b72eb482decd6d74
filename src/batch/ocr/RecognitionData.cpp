/*
 * Loads the character recogniser's tables from the files named by the application settings.
 * loadTables reads them in a fixed order and stops at the first failure, keeping that file's path
 * and a description of the fault. It checks counts and templates as well as load results, because
 * a file cut short can load without an error. loadCharSet handles the character set and the label
 * rewrites on its own and clears the kept failure first, so a failure of loadTables has to be read
 * before it is called. Other code reaches the tables through get and rewrites, which go by the
 * process-wide parameters object.
 */
#include "batch/ocr/RecognitionData.h"

#include "batch/settings/AppSettings.h"
#include "utility/DataFault.h"
#include "utility/TextCursor.h"

#include <fstream>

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

// Passes result through, so that calls can be chained with || and the chain stops at the first
// failure. A success leaves the kept path and message as they are.
bool RecognitionTables::loaded(bool result, AppSettings::PathIdType id, const Utility::DataFault& fault)
{
    if (!result) {
        mFailedPath = path(id);
        mFailure = fault.describe(mFailedPath);
    }
    return result;
}

namespace {
const int PositionClassCount = 10;
const int FontSizeClassCount = 9;
// The classifier narrows its candidates by the filters of bins 0 to 179.
const int FeatureBinCount = 180;

// A filter file holding fewer filters than the recogniser reads.
Utility::DataFault tooFewFilters(const FilterSet& set, int wanted, const char* path)
{
    Utility::DataFault fault;
    // Opened at its end, so tellg gives the file's size as the place of the fault; a file that
    // does not open gives 0.
    std::ifstream file(path ? path : "", std::ios::in | std::ios::binary | std::ios::ate);
    const std::streamoff end = file ? static_cast<std::streamoff>(file.tellg()) : 0;
    fault.note("the filter list", end < 0 ? 0 : static_cast<uint64_t>(end),
               "it ends after " + std::to_string(set.GetFilterNum()) + " filters, the recogniser reads " +
                   std::to_string(wanted));
    return fault;
}

bool loadMatrix(CharBitmap& matrix, const char* file, Utility::DataFault& fault)
{
    Utility::TextCursor in;
    if (!file || !in.open(file))
        return false;
    return matrix.Load(in, fault);
}

} // namespace

bool RecognitionTables::loadTables()
{
    mFailedPath.clear();
    mFailure.clear();
    mCharAttributes.Init(96, 24);
    mSideFuncTypes.Init(32, 60);
    // Handed on by reference, so loaded sees what loadMatrix wrote into them within the same
    // expression.
    Utility::DataFault attributes;
    Utility::DataFault sideFunctions;
    if (!loaded(mCharFilterSet.Load(path(AppSettings::OcrCharFilterFile)), AppSettings::OcrCharFilterFile,
                mCharFilterSet.fault())
        || !loaded(mHelpFilterSet.Load(path(AppSettings::OcrCharFilterHelpFile)), AppSettings::OcrCharFilterHelpFile,
                   mHelpFilterSet.fault())
        || !loaded(mLineFilterSet.Load(path(AppSettings::OcrCharFilterLineFile)), AppSettings::OcrCharFilterLineFile,
                   mLineFilterSet.fault())
        || !loaded(loadMatrix(mCharAttributes, path(AppSettings::OcrCharAttrFile), attributes),
                   AppSettings::OcrCharAttrFile, attributes)
        || !loaded(loadMatrix(mSideFuncTypes, path(AppSettings::OcrSideFuncTypesFile), sideFunctions),
                   AppSettings::OcrSideFuncTypesFile, sideFunctions))
        return false;
    // The recogniser reads the classifier's bins, position classes 0 to 9
    // and font size classes up to 8: a filter file cut short lacks the last
    // ones.
    const struct {
        const FilterSet& set;
        int wanted;
        AppSettings::PathIdType id;
    } counts[] = {{mCharFilterSet, FeatureBinCount, AppSettings::OcrCharFilterFile},
                  {mHelpFilterSet, PositionClassCount, AppSettings::OcrCharFilterHelpFile},
                  {mLineFilterSet, FontSizeClassCount, AppSettings::OcrCharFilterLineFile}};
    // A set of 179 filters fails against 180. The fault is an argument and so is built on every
    // pass, also when the count suffices; loaded then ignores it.
    for (const auto& count : counts)
        if (!loaded(count.set.GetFilterNum() >= count.wanted, count.id,
                    tooFewFilters(count.set, count.wanted, path(count.id))))
            return false;
    const char* times = path(AppSettings::OcrCharCompTimesFile);
    const char* helvetica = path(AppSettings::OcrCharCompHelveticaFile);
    if (!mCharCompare.Load(times, helvetica)) {
        mFailedPath = mCharCompare.failedPath();
        mFailure = mCharCompare.fault().describe(mFailedPath);
        return false;
    }
    // A template file cut short lacks the last characters' templates.
    for (int c = '!'; c <= '~'; ++c)
        for (int face = 0; face < 2; ++face) {
            // Both faces share one array: '!' is entry 33 for the first face and 33 + SansOffset
            // for the second. A shape without rows or columns counts as not loaded.
            const CharBitmap& shape = mCharCompare.templates[static_cast<size_t>(c + face * CharCompare::SansOffset)];
            if (shape.rows <= 0 || shape.columns <= 0) {
                mFailedPath = face == 0 ? times : helvetica;
                std::ifstream file(mFailedPath, std::ios::in | std::ios::binary | std::ios::ate);
                const std::streamoff end = file ? static_cast<std::streamoff>(file.tellg()) : 0;
                Utility::DataFault fault;
                fault.note(std::string("the template of '") + static_cast<char>(c) + "'",
                           end < 0 ? 0 : static_cast<uint64_t>(end), "the file ends without it");
                mFailure = fault.describe(mFailedPath);
                return false;
            }
        }
    if (!loaded(mCharRules.Load(path(AppSettings::OcrCharRulesFile)), AppSettings::OcrCharRulesFile,
                mCharRules.fault()))
        return false;
    // Derived from the matrix loaded above, so it has to follow that load; after an earlier
    // failure the distances are not computed.
    mSideFuncTypes.CalcMinDist_of_MatrixRows(mSideFuncMinDistances, SideFuncTypeCount);
    return true;
}

bool RecognitionTables::loadCharSet()
{
    mFailedPath.clear();
    mFailure.clear();
    return loaded(mNonStdCharSet.Load(path(AppSettings::OcrNonStdCharSetFile)), AppSettings::OcrNonStdCharSetFile,
                  mNonStdCharSet.fault())
           && loaded(mLabelRewrites.Load(path(AppSettings::OcrRewritesFile)), AppSettings::OcrRewritesFile,
                     mLabelRewrites.fault());
}

std::unique_ptr<Parameters::RecognitionData> RecognitionTables::make()
{
    return std::make_unique<RecognitionTables>();
}

// The cast is unchecked and holds because make, the maker for the parameters object, builds this
// type. A null pointer stays null.
RecognitionTables* RecognitionTables::get()
{
    return static_cast<RecognitionTables*>(ParametersFactory::create()->getRecognitionData());
}

const LabelRewrites& RecognitionTables::rewrites()
{
    // Static, so the returned reference stays valid after the call.
    static const LabelRewrites none;
    const RecognitionTables* tables = get();
    return tables ? tables->mLabelRewrites : none;
}

} // namespace Utils
} // namespace Talvo
