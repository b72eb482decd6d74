/*
 * Turns command-line options into the settings of a run, and prints those settings back as text.
 * Descriptions registered in the description store declare each option's name, value type and
 * help. The parser then looks the same names up in a Boost variables map and writes the results
 * into the option store, replacing unusable values with fallbacks and recording warnings. The
 * reporter reads that same store, so it shows the values in effect after fallbacks, not the text
 * that was typed. Option names, value types, defaults and the order of the mode tables are
 * repeated in several places here and have to be changed together.
 */
#include "batch/settings/Options.h"

#include "molgraph/cdx/style/CdxDocumentStyle.h"
#include "molgraph/formats/MolCTStreamFormat.h"
#include "utility/StringHandlers.h"

#include <algorithm>

namespace Talvo {
namespace Io {

const char* getExportFormatName(int format)
{
    // The order has to follow ExportFormatEnum, since the enum value is the index: ExportCdx is 3
    // and gives "cdx". The array is static, so the returned pointer stays valid after the call.
    static const char* const names[] = {"sdf", "mol", "rg", "cdx", "inchi", "skc", "qln", "cml", "xml", "txt", "ps"};
    // Together with the test for negative values this keeps the index within 0 to 10. A new format
    // after ExportPs needs a new table entry and a new upper limit here.
    if (format > ExportPs)
        return "xml";
    if (format < 0)
        return "mol";
    return names[format];
}

} // namespace Io
} // namespace Talvo

namespace Options {

namespace {

typedef Utility::Options::OptionDescription Description;
typedef Utility::Options::OptionDescriptionGroup Group;

// Relies on the styles being numbered from 0 without gaps and on StyleUnknown coming right after
// the last real one.
const int kChemDrawStyleCount = IO::Cdx::StyleUnknown;

const char* const kYesNo = "<yes|y|no|no>";

// Builds the help text from the style table itself, so a style added to the enum shows up without
// an edit here. The user sees numbers from 1, while getChemDrawStyleName() counts from 0.
std::string chemDrawStyleHelp()
{
    std::string text = "Export ChemDraw files in a specified document style\nSupported ChemDraw document styles:\n";
    for (int i = 0; i < kChemDrawStyleCount; ++i) {
        // Numbers are right-aligned to five characters: for i = 0 the number is "1", so four
        // spaces go before it. A number longer than five digits would make the unsigned
        // subtraction wrap around.
        const std::string number = std::to_string(i + 1);
        text += std::string(5 - number.size(), ' ') + number + " - " + getChemDrawStyleName(i) + "\n";
    }
    return text + "Default value: 1";
}

// Fills the group first and only then hands it to the store, so the store receives it complete.
// Descriptions without a name are left out, and a group without a name is filled but not added.
void addGroup(Utility::Options::OptionDescriptionStore& store, Group& group,
              const std::vector<Description>& descriptions)
{
    for (const Description& description : descriptions)
        if (!description.getName().empty())
            group.add(description);
    if (!group.getName().empty())
        store.add(group);
}

// Boost leaves the equals sign in the value of a short option written as -x=yes, so "=yes" has to
// become "yes" before it is compared. Only one sign is removed: "==yes" becomes "=yes", which
// matches no accepted word. An empty value comes back empty.
std::string dropLeadingEquals(const std::string& value)
{
    return (!value.empty() && value[0] == '=') ? value.substr(1) : value;
}

// "yes", "y", "no" or "n" in any case after one leading '='.
bool isYesNo(const std::string& value)
{
    const std::string text = dropLeadingEquals(value);
    for (const char* word : {"yes", "y", "no", "n"})
        if (Utility::Handlers::StringHandler::caseCompare(text, word) == 0)
            return true;
    return false;
}

} // namespace

// Expects the number counted from 0, as kept in mChemDrawStyle, not the one the user types. The
// cast checks nothing, so what a number outside the enum yields is up to CdxDocumentStyleInfo.
const char* getChemDrawStyleName(int style)
{
    return IO::Cdx::CdxDocumentStyleInfo::getName(static_cast<IO::Cdx::CdxDocumentStyleEnum>(style));
}

const char* const OptionDescriptionStore::ImagePreprocessingGroupName = "Image Preprocessing";
const char* const OptionDescriptionStore::RecognitionGroupName = "Recognition";

void OptionDescriptionStore::addGeneralOptionDescriptions()
{
    // The base class has to run first, because the group fetched next is the one it sets up.
    Utility::Options::OptionDescriptionStore::addGeneralOptionDescriptions();
    // Must stay a reference: the flags set below are meant for the group held by the store, and a
    // copy would lose them.
    Group& general = get(GeneralGroupName);
    for (const char* name : {"batch", "engine", "directory", "output-file", "log", "maximum-timeout"})
        general.get(name).setSupported(true);
    // Supported and hidden are separate flags; these two options carry both.
    general.get("batch").setHidden(true);
    general.get("engine").setHidden(true);
}

// The defaults named in the help are only text. The values that apply when an option is absent
// come from the OptionStore constructor, where mode 0 stands for "b" and the factor is 4, so both
// places must change together.
void OptionDescriptionStore::addImagePreprocssingOptionDescriptions()
{
    Group group(ImagePreprocessingGroupName, "OPTIONS FOR IMAGE PREPROCESSING:");
    addGroup(*this, group,
             {
                 Description("image-preprocessing-mode", "", "<mode>",
                             "Specify the image preprocssing mode\n"
                             "Supported modes:\n"
                             "    b - Binarize only\n"
                             "    bm - Binarize and Magnify\n"
                             "    mb - Magnify and Binarize\n"
                             "Default value: b",
                             Description::TextValue, true, false, false),
                 Description("image-magnifying-factor", "", "<factor>",
                             "Specify the image magnifying factor for 'bm' and 'mb' modes\n"
                             "Supported values: 2, 3 and 4\n"
                             "Default value: 4",
                             Description::IntegerValue, true, false, false),
             });
}

// The names here are the keys that parseRecognitionOptions() looks up, and the value kinds must
// fit how it reads them: text options as std::string, integer options as int. Boost's as<T>()
// throws when the stored type differs. Switch options are tested for presence only.
void OptionDescriptionStore::addRecognitionOptionDescriptions()
{
    Group group(RecognitionGroupName, "OPTIONS FOR CHEMICAL RECOGNITION:");
    // Shared by the two per-page and per-image descriptions. Their own text is wrapped in
    // std::string there because two character pointers cannot be joined with +.
    const char* const notValidForMolfiles = "Note that this option is not valid for MDL Molfile, RGfile and\n"
                                            "InChI formats";
    addGroup(
        *this, group,
        {
            Description("format", "f", "<fmt>",
                        "Export format (cdx, cml, inchi, mol, qln, sdf, rg, xml)\n"
                        "More than one export format can be specified by separating\n"
                        "the export format values with commas, e.g. '-f=sdf,rg'.\n"
                        "If no export format is specified, then 'sdf' format is used",
                        Description::TextValue, true, false, false),
            Description("chemdraw-style", "", "<id>", chemDrawStyleHelp(), Description::IntegerValue, true, false,
                        false),
            Description("page", "p", "<pages>",
                        "Specify page numbers and/or page ranges\n"
                        "separated by commas, e.g. 1,3,5-12",
                        Description::TextValue, true, false, false),
            Description("selected-regions", "", "<regions specified with pairs of X and Y coordinates>",
                        "Specify a series of pages containing selected regions \n"
                        "enclosed in a pair of square brackets, e.g. [1:30,100,500,200][5:100,120,450,240]",
                        Description::TextValue, true, false, false),
            Description("expand-superatoms", "x", kYesNo,
                        "Specify if superatoms should be saved in their expanded form or not\n"
                        "Default value: no\n"
                        "Note that this option has no affect is case of XML files;\n"
                        "superatoms do not get expanded when saving into XML files",
                        Description::TextValue, true, false, false),
            Description("enumerate-generics", "e", kYesNo,
                        "Specify if generic structures should be enumerated or not\n"
                        "Default value: no\n"
                        "Note that this option has no affect in case of some export formats.\n"
                        "See User's Guide for more details",
                        Description::TextValue, true, false, false),
            Description("interpret-generics", "g", kYesNo,
                        "Specify if generic structures should be interpreted or not\n"
                        "Default value: yes",
                        Description::TextValue, true, false, false),
            Description("indicate-recognition-faults", "r", kYesNo,
                        "Specify if recognition faults should be indicated\n"
                        "in exported files or not\n"
                        "Default value: yes",
                        Description::TextValue, true, false, false),
            Description("indicate-valence-violations", "w", kYesNo,
                        "Specify if valence violations should be indicated\n"
                        "in exported files or not\n"
                        "Default value: yes",
                        Description::TextValue, true, false, false),
            Description("indicate-coordinates", "", kYesNo,
                        "Specify if the coordinates of the enclosing box of structures should be written\n"
                        "in exported SDfile, QLN and CML documents or not\n"
                        "Default value: no\n"
                        "Note that this option has no effect on other file formats",
                        Description::TextValue, true, false, false),
            Description("indicate-inside-table", "", kYesNo,
                        "Specify if it should be indicated in exported SDfile, QLN and CML documents whether a "
                        "structure has been\n"
                        "extracted from a region located inside a table\n"
                        "Default value: no\n"
                        "Note that this option has no effect on other file formats",
                        Description::TextValue, true, false, false),
            Description("export-per-page", "", "",
                        std::string("Indicate that structures should be exported in a 'per-page' mode\n"
                                    "Default mode: switched off\n") +
                            notValidForMolfiles,
                        Description::SwitchValue, true, false, false),
            Description("export-per-image", "", "",
                        std::string("Indicate that structures should be exported in a 'per-image' mode\n"
                                    "Default mode: switched off\n") +
                            notValidForMolfiles,
                        Description::SwitchValue, true, false, false),
            Description("merge-structures", "", "",
                        "Indicate that structures should be merged into one big structure in 'per-page' or "
                        "'per-image' export mode\n"
                        "Default mode: switched off\n"
                        "Note that this option is valid for MDL SDfile, QLN and CML formats",
                        Description::SwitchValue, true, false, false),
            Description("create-empty-output", "", "",
                        "Indicate that an empty output file should be created\n"
                        "if no structure has been extracted\n"
                        "Default mode: switched off\n"
                        "Note that this option is not valid for MDL Molfile, RGfile,\n"
                        "CDX and InChI formats",
                        Description::SwitchValue, true, false, false),
        });
}

// These defaults apply to every option missing from the command line, and they match the defaults
// quoted in the help texts. Style 0 is the entry the user knows as 1. The export formats start
// empty on purpose: the parser adds sdf only if no usable format was given, so a default placed
// here would be exported in addition to the user's choice.
OptionStore::OptionStore()
    : mChemDrawStyle(0),
      mPageRanges(PageLowerBound, PageUpperBound),
      mExpandSuperatoms(false),
      mEnumerateGenerics(false),
      mInterpretGenerics(true),
      mIndicateRecognitionFaults(true),
      mIndicateValenceViolations(true),
      mIndicateCoordinates(false),
      mIndicateInsideTable(false),
      mExportPerPage(false),
      mExportPerImage(false),
      mMergeStructures(false),
      mCreateEmptyOutput(false),
      mImagePreprocessingMode(0),
      mImageMagnifyingFactor(4)
{
}

OptionStore* OptionStoreFactory::mpOptionStore = nullptr;

// Creates the shared store on the first call and returns the same object afterwards. The factory
// keeps ownership, so callers must not delete the pointer, and it is no longer valid after
// destroy().
OptionStore* OptionStoreFactory::create()
{
    if (!mpOptionStore)
        mpOptionStore = new OptionStore();
    return mpOptionStore;
}

void OptionStoreFactory::destroy()
{
    delete mpOptionStore;
    // Resetting the pointer makes a second destroy() harmless, since deleting null does nothing,
    // and lets a later create() build a fresh store with default values.
    mpOptionStore = nullptr;
}

OptionStoreReporter::OptionStoreReporter(OptionStore* store,
                                         Utility::Options::OptionDescriptionStore* descriptionStore)
    : Utility::Options::OptionStoreReporter(store, descriptionStore)
{
}

// The constructor accepts only the derived OptionStore, which is what makes this unchecked
// downcast valid. A null store stays null through the cast, so callers test the result.
OptionStore* OptionStoreReporter::getOptionStore()
{
    return static_cast<OptionStore*>(Utility::Options::OptionStoreReporter::getOptionStore());
}

// Writes the settings in a fixed order and leaves out those that have no bearing on the run.
// Without a store it writes nothing.
void OptionStoreReporter::writeOptionValues(std::ostream& out)
{
    OptionStore* store = getOptionStore();
    if (!store)
        return;

    // Has to keep the same order as the table in OptionParser::parseOptions(), because the stored
    // mode is an index into it: 2 is "bm" and 3 is "mb".
    static const char* const modes[] = {"b", "m", "bm", "mb"};
    writeOptionName(out, "Image preprocessing mode");
    if (store->mImagePreprocessingMode >= 0 && store->mImagePreprocessingMode <= 3)
        writeValue(out, modes[store->mImagePreprocessingMode]);
    // Index 0 is "b", which only binarizes, so the magnifying factor is not shown for it.
    if (store->mImagePreprocessingMode >= 1 && store->mImagePreprocessingMode <= 3) {
        writeOptionName(out, "Image magnifying factor");
        writeValue(out, std::to_string(store->mImageMagnifyingFactor));
    }

    writeOptionName(out, "Export formats");
    for (Talvo::Io::ExportFormatEnum format : store->mExportFormats)
        writeValue(out, Talvo::Io::getExportFormatName(format));

    // The document style matters only for ChemDraw output, so it is reported only when cdx is
    // among the chosen formats.
    if (std::find(store->mExportFormats.begin(), store->mExportFormats.end(), Talvo::Io::ExportCdx) !=
        store->mExportFormats.end()) {
        writeOptionName(out, "ChemDraw document style");
        writeValue(out, getChemDrawStyleName(store->mChemDrawStyle));
    }

    writePageRanges(out);

    if (!store->mSelectedRegions.empty()) {
        writeOptionName(out, "Selected regions");
        writeValue(out, store->mSelectedRegions);
    }

    writeExtractionOptions(out);
}

void OptionStoreReporter::writePageRanges(std::ostream& out)
{
    OptionStore* store = getOptionStore();
    if (!store || store->mPageRanges.empty())
        return;
    writeOptionName(out, "Pages");
    // A range that reaches the upper bound is shown as open-ended, so the reader does not see the
    // internal limit as if it were a page number. Pages 5 to 12 give "5 - 12", and page 5 up to
    // the bound gives "5 - ". Equality is tested first, so a single page prints as one number even
    // if it is the bound itself.
    const int upper = store->mPageRanges.getUpperBound();
    for (const Utility::Ranges::Range<int>& range : store->mPageRanges) {
        if (range.first == range.last)
            writeValue(out, std::to_string(range.first));
        else if (range.last < upper)
            writeValue(out, std::to_string(range.first) + " - " + std::to_string(range.last));
        else
            writeValue(out, std::to_string(range.first) + " - ");
    }
}

void OptionStoreReporter::writeExtractionOptions(std::ostream& out)
{
    OptionStore* store = getOptionStore();
    if (!store)
        return;
    // The flags are copied into the table when the function runs, so it must stay a local built
    // per call. A static table would keep the values of the first call.
    const struct {
        const char* label;
        bool value;
    } entries[] = {
        {"Expand superatoms", store->mExpandSuperatoms},
        {"Enumerate generics", store->mEnumerateGenerics},
        {"Interpret generics", store->mInterpretGenerics},
        {"Indicate recognition faults", store->mIndicateRecognitionFaults},
        {"Indicate valence violations", store->mIndicateValenceViolations},
        {"Indicate coordinates of enclosing boxes", store->mIndicateCoordinates},
        {"Indicate if structures are inside tables", store->mIndicateInsideTable},
        {"Export in 'per-page' mode", store->mExportPerPage},
        {"Export in 'per-image' mode", store->mExportPerImage},
        {"Merge structures", store->mMergeStructures},
        {"Create empty output", store->mCreateEmptyOutput},
    };
    for (const auto& entry : entries) {
        writeOptionName(out, entry.label);
        writeBool(out, entry.value);
    }
}

OptionParser::OptionParser(OptionStore* store, Utility::Options::OptionDescriptionStore* descriptionStore)
    : Utility::Options::OptionParser(store, descriptionStore)
{
}

// Same downcast as in the reporter, resting on the constructor that takes the derived store.
OptionStore* OptionParser::getOptionStore()
{
    return static_cast<OptionStore*>(Utility::Options::OptionParser::getOptionStore());
}

// Anything other than "yes" or "y", in any case and after one leading equals sign, counts as no,
// including empty text. Telling a real "no" from a mistyped word is the job of isYesNo().
bool OptionParser::isYes(const std::string& value)
{
    const std::string text = dropLeadingEquals(value);
    return Utility::Handlers::StringHandler::caseCompare(text, "yes") == 0 ||
           Utility::Handlers::StringHandler::caseCompare(text, "y") == 0;
}

// Copies the options found in the map into the store; those that are absent keep the value the
// store already has. Each lookup is guarded by count(), because reading a missing entry with
// as<T>() would throw. Bad values lead to a fallback and a warning and do not stop the run.
void OptionParser::parseOptions(boost::program_options::variables_map& map)
{
    OptionStore* store = getOptionStore();
    if (!store)
        return;
    parseRecognitionOptions(map);

    if (map.count("image-preprocessing-mode")) {
        const std::string mode = map["image-preprocessing-mode"].as<std::string>();
        static const char* const modes[] = {"b", "m", "bm", "mb"};
        // Minus one marks "no match yet" and never outlives this block. For "BM" the loop stops at
        // index 2; for "xy" the mark remains, so the mode becomes 0 and the warning names "b" as
        // the value used.
        store->mImagePreprocessingMode = -1;
        for (int i = 0; i < 4; ++i) {
            if (Utility::Handlers::StringHandler::caseCompare(mode, modes[i]) == 0) {
                store->mImagePreprocessingMode = i;
                break;
            }
        }
        if (store->mImagePreprocessingMode < 0) {
            store->mImagePreprocessingMode = 0;
            warnInvalidValue("image-preprocessing-mode", mode, modes[0]);
        }
    }
    if (map.count("image-magnifying-factor")) {
        const int factor = map["image-magnifying-factor"].as<int>();
        // Values outside 2 to 4 become 4 and are not moved to the nearest limit, so 1 also gives
        // 4. The comparison below then detects the replacement: 5 is stored as 4 and warned about,
        // while 3 is stored unchanged without a warning.
        store->mImageMagnifyingFactor = (factor >= 2 && factor <= 4) ? factor : 4;
        if (store->mImageMagnifyingFactor != factor)
            warnInvalidValue("image-magnifying-factor", std::to_string(factor),
                             std::to_string(store->mImageMagnifyingFactor));
    }
}

void OptionParser::parseRecognitionOptions(boost::program_options::variables_map& map)
{
    OptionStore* store = getOptionStore();
    if (!store)
        return;

    // Collects the rejected names so that one warning can cover them all, once the formats really
    // used are known.
    std::string ignoredFormats;
    if (map.count("format")) {
        std::vector<std::string> tokens;
        // The equals sign is a separator too, so the one left by -f=sdf,rg does not end up in the
        // first name.
        Utility::Handlers::StringHandler::getTokens(map["format"].as<std::string>(), "=,", tokens);
        for (std::string token : tokens) {
            // Keeps the token as typed for the warning, since the next step removes a leading dot
            // to let ".sdf" count as "sdf".
            const std::string given = token;
            if (!token.empty() && token[0] == '.')
                token.erase(0, 1);
            int format = IO::MolCTStreamFormatInfo::getFormatFromShortName(token.c_str());
            // The molecule format table covers only the values 0 to 7, which equal the first
            // export formats, so its result can be cast directly below. The other three formats
            // have to be recognized by name here.
            if (format == IO::UnknownFormat) {
                if (Utility::Handlers::StringHandler::caseCompare(token, "xml") == 0)
                    format = Talvo::Io::ExportXml;
                else if (Utility::Handlers::StringHandler::caseCompare(token, "txt") == 0)
                    format = Talvo::Io::ExportTxt;
                else if (Utility::Handlers::StringHandler::caseCompare(token, "ps") == 0)
                    format = Talvo::Io::ExportPs;
                else {
                    // For "sdf,foo,.bar" this ends as "foo,.bar". The continue keeps the unknown
                    // value from reaching the cast and the list.
                    ignoredFormats += (ignoredFormats.empty() ? "" : ",") + given;
                    continue;
                }
            }
            const auto value = static_cast<Talvo::Io::ExportFormatEnum>(format);
            // A format given twice is stored once, and the order of first mention is kept:
            // "rg,sdf,rg" gives rg, then sdf.
            if (std::find(store->mExportFormats.begin(), store->mExportFormats.end(), value) ==
                store->mExportFormats.end())
                store->mExportFormats.push_back(value);
        }
    }
    // Covers both a missing option and one whose names were all rejected. It must come before the
    // warning, which lists the formats in use: for "foo" alone it reports "foo" as ignored and
    // "sdf" as used.
    if (store->mExportFormats.empty())
        store->mExportFormats.push_back(Talvo::Io::ExportSdf);
    if (!ignoredFormats.empty()) {
        std::string used;
        for (Talvo::Io::ExportFormatEnum format : store->mExportFormats)
            used += (used.empty() ? "" : ",") + std::string(Talvo::Io::getExportFormatName(format));
        warnInvalidValue("format", ignoredFormats, used);
    }

    if (map.count("chemdraw-style")) {
        const int style = map["chemdraw-style"].as<int>();
        // Turns the user's number into an index from 0, so 3 becomes 2. The subtraction is done in
        // long long because taking 1 from the smallest int would overflow.
        store->mChemDrawStyle = static_cast<int>(static_cast<long long>(style) - 1);
        // Styles outside the list are written as the first.
        if (style < 1 || style > kChemDrawStyleCount)
            warnInvalidValue("chemdraw-style", std::to_string(style), "1");
    }

    // Cleared on every run, so an error from an earlier parse does not linger when the pages are
    // now valid or not given.
    mPageError.clear();
    if (map.count("page") &&
        !Utility::Ranges::RangeParser<int>::parse(map["page"].as<std::string>(), store->mPageRanges)) {
        // The message belongs to the range parser class and not to this call, so it is copied
        // right after the failure. It is kept twice: as the page error on its own and among the
        // general warnings.
        mPageError = Utility::Ranges::RangeParser<int>::mErrorMessage;
        mWarnings.push_back(mPageError);
    }

    // Stored as typed; the syntax of the regions is not checked at this point.
    if (map.count("selected-regions"))
        store->mSelectedRegions = map["selected-regions"].as<std::string>();

    // Each entry holds a reference to a field of the store, so assigning to a flag in the loop
    // changes the store directly, even though the table is const.
    const struct {
        const char* name;
        bool& flag;
    } yesNoOptions[] = {
        {"expand-superatoms", store->mExpandSuperatoms},
        {"interpret-generics", store->mInterpretGenerics},
        {"enumerate-generics", store->mEnumerateGenerics},
        {"indicate-recognition-faults", store->mIndicateRecognitionFaults},
        {"indicate-valence-violations", store->mIndicateValenceViolations},
        {"indicate-coordinates", store->mIndicateCoordinates},
        {"indicate-inside-table", store->mIndicateInsideTable},
    };
    for (const auto& option : yesNoOptions) {
        if (!map.count(option.name))
            continue;
        const std::string value = map[option.name].as<std::string>();
        // The value is set before it is checked, so an unknown word means no even where the
        // default is yes: "maybe" for interpret-generics turns it off and warns that "no" is used.
        // "=Y" gives true without a warning.
        option.flag = isYes(value);
        if (!isYesNo(value))
            warnInvalidValue(option.name, dropLeadingEquals(value), "no");
    }

    const struct {
        const char* name;
        bool& flag;
    } switches[] = {
        {"export-per-page", store->mExportPerPage},
        {"export-per-image", store->mExportPerImage},
        {"merge-structures", store->mMergeStructures},
        {"create-empty-output", store->mCreateEmptyOutput},
    };
    // Presence in the map is enough and no value is read. A switch can only be turned on here, so
    // a flag already set in the store stays set when its option is absent.
    for (const auto& option : switches)
        if (map.count(option.name))
            option.flag = true;
}

} // namespace Options
