#pragma once

// The option table, option store, parser and report of talvo-batch.

#include "batch/settings/ExportFormat.h"
#include "utility/OptionSettings.h"
#include "utility/Options.h"
#include "utility/OptionsParser.h"
#include "utility/Ranges.h"

#include <string>
#include <vector>

namespace Options {

class OptionDescriptionStore final : public Utility::Options::OptionDescriptionStore {
public:
    static const char* const ImagePreprocessingGroupName;
    static const char* const RecognitionGroupName;

    void addGeneralOptionDescriptions() override;
    void addImagePreprocssingOptionDescriptions();
    void addRecognitionOptionDescriptions();
};

// Name of CDX document style 0..18; "Default" outside.
const char* getChemDrawStyleName(int style);

class OptionStore : public Utility::Options::OptionStore {
public:
    static const int PageLowerBound = 1;
    static const int PageUpperBound = 100000;

    OptionStore();

    std::vector<Talvo::Io::ExportFormatEnum> mExportFormats;
    int mChemDrawStyle;
    Utility::Ranges::RangeStore<int> mPageRanges;
    std::string mSelectedRegions;
    bool mExpandSuperatoms;
    bool mEnumerateGenerics;
    bool mInterpretGenerics;
    bool mIndicateRecognitionFaults;
    bool mIndicateValenceViolations;
    bool mIndicateCoordinates;
    bool mIndicateInsideTable;
    bool mExportPerPage;
    bool mExportPerImage;
    bool mMergeStructures;
    bool mCreateEmptyOutput;
    int mImagePreprocessingMode;
    int mImageMagnifyingFactor;
};

class OptionStoreFactory {
public:
    // The one store, made with its defaults on the first call.
    static OptionStore* create();
    static void destroy();

    static OptionStore* mpOptionStore; // owned
};

class OptionStoreReporter final : public Utility::Options::OptionStoreReporter {
public:
    OptionStoreReporter(OptionStore* store, Utility::Options::OptionDescriptionStore* descriptionStore);

    OptionStore* getOptionStore() override;
    void writeOptionValues(std::ostream& out) override;

    void writeExtractionOptions(std::ostream& out);
    void writePageRanges(std::ostream& out);
};

class OptionParser final : public Utility::Options::OptionParser {
public:
    OptionParser(OptionStore* store, Utility::Options::OptionDescriptionStore* descriptionStore);

    OptionStore* getOptionStore() override;
    void parseOptions(boost::program_options::variables_map& map) override;
    void parseRecognitionOptions(boost::program_options::variables_map& map);

    // "yes" or "y" in any case after one leading '='; anything else is no.
    static bool isYes(const std::string& value);

    // Why the last page text was refused; empty when it was read.
    const std::string& getPageError() const { return mPageError; }

private:
    std::string mPageError;
};

typedef Utility::Options::OptionSettings<OptionStore, OptionStoreReporter, OptionDescriptionStore,
                                         Utility::Options::OptionDescriptionReporter, OptionParser>
    OptionSettings;

} // namespace Options
