/*
 * Drives the batch program's option handling from argument words to stored values, warnings, error
 * texts and the printed report. CommandLine wraps that path and builds a new store and parser for
 * each line, so one test can run many cases without values carrying over. Two kinds of bad input
 * are told apart: a malformed line throws a runtime_error, while an unusable value falls back and
 * leaves a warning. The path tests run inside a scratch directory because the files that exist
 * there decide how words are split into paths.
 */
#include "batch/settings/Options.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// Builds the program's option table and parses one command line into store.
class CommandLine {
public:
    // The order of these calls fixes the group indexes: 0 is General, 1 is Image Preprocessing and
    // 2 is Recognition.
    CommandLine()
    {
        mDescriptions.addGeneralOptionDescriptions();
        mDescriptions.addImagePreprocssingOptionDescriptions();
        mDescriptions.addRecognitionOptionDescriptions();
    }

    // The returned reference is valid until the next call, which replaces both the store and the
    // parser. The map is filled first, then the general options are read from it and then the
    // program's own, and the warnings follow that same order.
    Options::OptionStore& parse(const std::vector<std::string>& args)
    {
        mStore.reset(new Options::OptionStore());
        mParser.reset(new Options::OptionParser(mStore.get(), &mDescriptions));
        std::vector<std::string> words = {"talvo-batch"};
        words.insert(words.end(), args.begin(), args.end());
        // argv points into the strings held by words, so the list must be complete before the
        // first pointer is taken and must outlive the parsing.
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(&word[0]);
        // The closing null matches the argv of main and is not counted, since argc comes from
        // words.size().
        argv.push_back(nullptr);
        boost::program_options::variables_map map;
        mParser->parse(static_cast<int>(words.size()), argv.data(), map);
        mParser->parseGeneralOptions(map);
        mParser->parseOptions(map);
        return *mStore;
    }

    // The parser's message, or empty when the line parses.
    std::string failure(const std::vector<std::string>& args)
    {
        // Only runtime_error and its subclasses become text. Another exception type would escape
        // and fail the test.
        try {
            parse(args);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return std::string();
    }

    Options::OptionDescriptionStore& descriptions() { return mDescriptions; }
    Options::OptionParser& parser() { return *mParser; }

private:
    // Members are destroyed in reverse order, so the parser goes before the store and the table
    // whose raw pointers it was given.
    Options::OptionDescriptionStore mDescriptions;
    std::unique_ptr<Options::OptionStore> mStore;
    std::unique_ptr<Options::OptionParser> mParser;
};

// Describes the store as it stands, so it has to run before another parse replaces that store.
std::string report(Options::OptionStore& store, Options::OptionDescriptionStore& descriptions)
{
    Options::OptionStoreReporter reporter(&store, &descriptions);
    std::ostringstream out;
    reporter.writeOptionValues(out);
    return out.str();
}

// The closing part of the report when these options have their defaults. The expected blocks below
// end with it, so a changed default or label has to be changed here as well.
const std::string kDefaultExtraction = "  Expand superatoms:\n    no\n"
                                       "  Enumerate generics:\n    no\n"
                                       "  Interpret generics:\n    yes\n"
                                       "  Indicate recognition faults:\n    yes\n"
                                       "  Indicate valence violations:\n    yes\n"
                                       "  Indicate coordinates of enclosing boxes:\n    no\n"
                                       "  Indicate if structures are inside tables:\n    no\n"
                                       "  Export in 'per-page' mode:\n    no\n"
                                       "  Export in 'per-image' mode:\n    no\n"
                                       "  Merge structures:\n    no\n"
                                       "  Create empty output:\n    no\n";

// A scratch working directory for the path options.
class ScratchDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before anything changes, because TearDown needs it to leave the scratch directory.
        mOldCwd = fs::current_path();
        mDir = fs::temp_directory_path() / fs::unique_path("frame-options-%%%%-%%%%");
        fs::create_directories(mDir);
        fs::current_path(mDir);
        // Read back from the system because the temporary path may run through a symbolic link.
        // Expected paths are compared by their text with paths resolved against the working
        // directory, so both need the same form.
        mDir = fs::current_path();
    }
    void TearDown() override
    {
        // The process leaves the directory first, since some systems refuse to delete a current
        // working directory.
        fs::current_path(mOldCwd);
        fs::remove_all(mDir);
    }
    // The temporary stream is closed at the end of the statement, so the file is on disk when the
    // call returns.
    static void touch(const fs::path& path) { std::ofstream(path.string()) << "x"; }

    fs::path mOldCwd;
    fs::path mDir;
};

} // namespace

TEST(OptionTableTest, HoldsThreeGroupsOfTwentyEightOptions)
{
    CommandLine line;
    auto& store = line.descriptions();
    ASSERT_EQ(3, store.size());
    EXPECT_EQ("General", store.get(0).getName());
    EXPECT_EQ("Image Preprocessing", store.get(1).getName());
    EXPECT_EQ("Recognition", store.get(2).getName());
    int count = 0, supported = 0;
    for (int g = 0; g < store.size(); ++g)
        for (int d = 0; d < store.get(g).size(); ++d) {
            ++count;
            supported += store.get(g).get(d).isSupported() ? 1 : 0;
        }
    EXPECT_EQ(28, count);
    EXPECT_EQ(27, supported);
    // This is the one option that separates the count of 28 from the 27 supported ones. A command
    // line that names it is refused as unrecognised.
    EXPECT_FALSE(store.get("General", "interactive").isSupported());
    // Hidden and supported are separate properties: these three are hidden but are still accepted
    // on a command line.
    for (const char* name : {"batch", "engine", "program-dir"})
        EXPECT_TRUE(store.get("General", name).isSupported() && store.get("General", name).isHidden()) << name;
}

TEST(OptionParserTest, FormatsKeepCommandLineOrderWithoutRepeats)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<int> formats;
    };
    // The numbers are format enum values in typed order, so ps,cdx,skc ends in 10, 3, 5. In
    // .SDF,cml,sdf the dot and the case are ignored, which makes the last entry a repeat of 0. An
    // empty entry between commas is skipped, and a list without a known name falls back to 0,
    // which is sdf.
    const std::vector<Case> cases = {
        {{}, {0}},
        {{"-f=sdf,rg"}, {0, 2}},
        {{"--format=.SDF,cml,sdf"}, {0, 7}},
        {{"--format=xyz"}, {0}},
        {{"-f", "xml,TXT,ps,cdx,skc"}, {8, 9, 10, 3, 5}},
        {{"--format=inchi,,mol,qln"}, {4, 1, 6}},
    };
    CommandLine line;
    for (const Case& c : cases) {
        const Options::OptionStore& store = line.parse(c.args);
        std::vector<int> formats(store.mExportFormats.begin(), store.mExportFormats.end());
        EXPECT_EQ(c.formats, formats) << (c.args.empty() ? "" : c.args.back());
    }
}

TEST(OptionParserTest, PageTextsAndTheirFailures)
{
    struct Case {
        std::string value;
        std::vector<std::pair<int, int>> ranges;
        std::string error;
    };
    // Reversed ends are swapped, so 12-5 becomes 5 to 12, and pages are held between 1 and 100000.
    // In 1,a the comma has already completed page 1, so it is kept, while 1 2 fails before its
    // first page is stored. Positions in the message count from 0.
    const std::vector<Case> cases = {
        {"=1,3,5-12", {{1, 1}, {3, 3}, {5, 12}}, ""},
        {"12-5", {{5, 12}}, ""},
        {"0-3", {{1, 3}}, ""},
        {"200000", {{100000, 100000}}, ""},
        {"1 2", {}, "Letter at position 1,  , is invalid"},
        {"1,a", {{1, 1}}, "Letter at position 2, a, is invalid"},
        {"a", {}, "Letter at position 0, a, is invalid"},
    };
    CommandLine line;
    for (const Case& c : cases) {
        const Options::OptionStore& store = line.parse({"--page", c.value});
        std::vector<std::pair<int, int>> ranges;
        for (const auto& range : store.mPageRanges)
            ranges.emplace_back(range.first, range.last);
        EXPECT_EQ(c.ranges, ranges) << c.value;
        EXPECT_EQ(c.error, line.parser().getPageError()) << c.value;
    }
}

TEST(OptionParserTest, PeriodsCarryIntoLargerUnits)
{
    struct Case {
        std::string text;
        unsigned long weeks, days, hours, minutes, seconds;
    };
    // A number without a unit counts as seconds, so 90 becomes 1 minute 30 and =5m5 ends in 5
    // seconds. An unknown letter does not end a number: in 1x2s the digits join into 12. A unit
    // without a number adds nothing. 2W25H carries 24 of its hours into one day.
    const std::vector<Case> cases = {
        {"61m", 0, 0, 1, 1, 0},       {"8d", 1, 1, 0, 0, 0},         {"h", 0, 0, 0, 0, 0},
        {"1x2s", 0, 0, 0, 0, 12},     {"90", 0, 0, 0, 1, 30},        {"1d2h30m20s", 0, 1, 2, 30, 20},
        {"2W25H", 2, 1, 1, 0, 0},     {"=5m5", 0, 0, 0, 5, 5},       {"", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Utility::Time::TimePeriodType p = Utility::Options::OptionParser::parsePeriod(c.text);
        EXPECT_EQ(c.weeks, p.weeks) << c.text;
        EXPECT_EQ(c.days, p.days) << c.text;
        EXPECT_EQ(c.hours, p.hours) << c.text;
        EXPECT_EQ(c.minutes, p.minutes) << c.text;
        EXPECT_EQ(c.seconds, p.seconds) << c.text;
    }
    // The same conversion is checked through the option itself: 1 hour and 1 minute come back as
    // 3660 seconds.
    CommandLine line;
    EXPECT_EQ(61u * 60u, Utility::Time::TimePeriodConverter::periodToSeconds(
                             line.parse({"--maximum-timeout=61m"}).mMaximumTimeout));
}

TEST(OptionParserTest, ValueRulesOfTheProgramOptions)
{
    struct Case {
        std::vector<std::string> args;
        bool expand;
        int mode;
        int factor;
        int style;
    };
    // y and yes mean true regardless of case, and the other texts here mean false, even the word
    // true. Modes b, m, bm and mb are stored as 0 to 3. A factor of 5 or -3 gives way to 4. The
    // style is stored one lower than typed, so 19 is kept as 18, and the smallest int is expected
    // to wrap to 2147483647.
    const std::vector<Case> cases = {
        {{}, false, 0, 4, 0},
        {{"-x=Y"}, true, 0, 4, 0},
        {{"--expand-superatoms=YES"}, true, 0, 4, 0},
        {{"-x", "no"}, false, 0, 4, 0},
        {{"-x=n"}, false, 0, 4, 0},
        {{"-x", "true"}, false, 0, 4, 0},
        {{"-x="}, false, 0, 4, 0},
        {{"--image-preprocessing-mode=M"}, false, 1, 4, 0},
        {{"--image-preprocessing-mode=bm", "--image-magnifying-factor=2"}, false, 2, 2, 0},
        {{"--image-preprocessing-mode=MB", "--image-magnifying-factor=5"}, false, 3, 4, 0},
        {{"--image-preprocessing-mode=zz", "--image-magnifying-factor=-3"}, false, 0, 4, 0},
        {{"--chemdraw-style=0"}, false, 0, 4, -1},
        {{"--chemdraw-style=19"}, false, 0, 4, 18},
        {{"--chemdraw-style=-2147483648"}, false, 0, 4, 2147483647},
    };
    CommandLine line;
    for (const Case& c : cases) {
        const Options::OptionStore& store = line.parse(c.args);
        const std::string label = c.args.empty() ? "" : c.args.front();
        EXPECT_EQ(c.expand, store.mExpandSuperatoms) << label;
        EXPECT_EQ(c.mode, store.mImagePreprocessingMode) << label;
        EXPECT_EQ(c.factor, store.mImageMagnifyingFactor) << label;
        EXPECT_EQ(c.style, store.mChemDrawStyle) << label;
    }

    // Each yes/no option and switch here is set against its default, so a value that did not reach
    // the store would show up.
    const Options::OptionStore& flags =
        line.parse({"-e=y", "-g=no", "-r=n", "-w", "N", "--indicate-coordinates=yes", "--indicate-inside-table=Y",
                    "--export-per-page", "--export-per-image", "--merge-structures", "--create-empty-output",
                    "--selected-regions=[1:0,0,9,9]"});
    EXPECT_TRUE(flags.mEnumerateGenerics);
    EXPECT_FALSE(flags.mInterpretGenerics);
    EXPECT_FALSE(flags.mIndicateRecognitionFaults);
    EXPECT_FALSE(flags.mIndicateValenceViolations);
    EXPECT_TRUE(flags.mIndicateCoordinates && flags.mIndicateInsideTable);
    EXPECT_TRUE(flags.mExportPerPage && flags.mExportPerImage && flags.mMergeStructures && flags.mCreateEmptyOutput);
    EXPECT_EQ("[1:0,0,9,9]", flags.mSelectedRegions);
}

TEST(OptionParserTest, GeneralRequestsAndModes)
{
    CommandLine line;
    // Help takes precedence: the --log beside it is accepted by the parser but not stored.
    Options::OptionStore& help = line.parse({"--help", "--log"});
    EXPECT_EQ(Utility::Options::HelpRequest, help.mRequest);
    EXPECT_FALSE(help.mWriteLog);
    EXPECT_EQ(Utility::Options::VersionRequest, line.parse({"-v"}).mRequest);
    // When both modes are given, as here, engine wins over batch.
    EXPECT_EQ(Utility::Options::ExecModeEngine, line.parse({"-b", "--engine"}).mExecMode);
    EXPECT_EQ(Utility::Options::ExecModeBatch, line.parse({"-b"}).mExecMode);
    EXPECT_TRUE(line.parse({"-l"}).mWriteLog);
    // A unique leading part of a long name stands for it.
    EXPECT_EQ(Utility::Options::VersionRequest, line.parse({"--vers"}).mRequest);
}

TEST(OptionParserTest, BadCommandLinesGiveBoostsReason)
{
    const std::string prefix = "Could not parse the command-line options. ";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The short and long spellings count as one option, so --log with -l is a repeat, and the
    // message names the long form. The second case shows that the whole line is checked even when
    // it starts with --help.
    const std::vector<Case> cases = {
        {{"--interactive"}, "unrecognised option '--interactive'"},
        {{"--help", "--bogus"}, "unrecognised option '--bogus'"},
        {{"-f=sdf", "--format=rg"}, "option '--format' cannot be specified more than once"},
        {{"--log", "-l"}, "option '--log' cannot be specified more than once"},
        {{"--chemdraw-style=x"}, "the argument ('x') for option '--chemdraw-style' is invalid"},
        {{"--page"}, "the required argument for option '--page' is missing"},
    };
    CommandLine line;
    for (const Case& c : cases)
        EXPECT_EQ(prefix + c.message, line.failure(c.args)) << c.args.front();
    // These lines must parse: hidden options are accepted, and -i may be repeated where -f may
    // not. The first element spells out its type so that the type of the braced list can be
    // deduced.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-b"}, {"--engine"}, {"--program-dir=x"}, {"-i", "a", "-i", "b"}})
        EXPECT_EQ("", line.failure(args)) << args.front();
}

TEST_F(ScratchDirTest, PathOptionsSplitTheirWords)
{
    // The blank in the name is the point: unquoted, it arrives as the two words My and Scan.png,
    // which are joined again because this file exists.
    touch(mDir / "My Scan.png");
    touch(mDir / "b.png");
    fs::create_directory(mDir / "out");
    CommandLine line;

    Options::OptionStore& two = line.parse({"My", "Scan.png", "b.png"});
    ASSERT_EQ(2, two.inputFileCount());
    EXPECT_EQ(mDir / "My Scan.png", two.getInputFile(0));
    EXPECT_EQ(mDir / "b.png", two.getInputFile(1));

    // image.png follows -d, yet it ends up as the input. The first word names an existing folder,
    // and the next one becomes the input file although no such file exists.
    Options::OptionStore& swallowed = line.parse({"-d", "out", "image.png"});
    EXPECT_EQ(mDir / "out", swallowed.mOutputDir);
    ASSERT_EQ(1, swallowed.inputFileCount());
    EXPECT_EQ(mDir / "image.png", swallowed.getInputFile(0));

    Options::OptionStore& accumulated = line.parse({"-i", "b.png", "-i", "c.png"});
    EXPECT_EQ(2, accumulated.inputFileCount());

    // Only the last part of the -o path is kept as the output file, while an absolute program
    // directory stays as typed.
    Options::OptionStore& output = line.parse({"a.png", "-o", "out/result.sdf", "--program-dir=/opt/x"});
    EXPECT_EQ(fs::path("result.sdf"), output.mOutputFile);
    EXPECT_EQ(fs::path("/opt/x"), output.mProgramDir);
}

// Words after a one-path option that the option does not take are read by
// nobody: each is named in a warning, and the run still reads what it did.
TEST_F(ScratchDirTest, WordsAfterAOnePathOptionAreNamed)
{
    touch(mDir / "a.png");
    touch(mDir / "b.png");
    touch(mDir / "c.png");
    fs::create_directory(mDir / "out");
    // Warnings quote the resolved path and not the word as typed, so the expected text is built
    // from mDir.
    const auto name = [this](const char* file) { return "'" + (mDir / file).string() + "'"; };
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> inputs;
        std::vector<std::string> warnings;
    };
    // What exists on disk decides where one path ends, so the files above must be created first.
    // In -o c.png b.png the first file is a complete path and b.png is left over, whereas new and
    // name match nothing and join into one output name. The wording changes from is to are when
    // more than one word is left over.
    const Case cases[] = {
        {{"a.png", "-d", "out", "b.png"}, {"a.png"},
         {"Option --directory takes one path; " + name("b.png") +
          " after it is not read (input files go before the option)"}},
        {{"a.png", "-d", "out", "b.png", "c.png"}, {"a.png"},
         {"Option --directory takes one path; " + name("b.png") + ", " + name("c.png") +
          " after it are not read (input files go before the option)"}},
        // Without an input file the first word after the folder is the input.
        {{"-d", "out", "b.png"}, {"b.png"}, {}},
        {{"-d", "out", "b.png", "c.png"}, {"b.png"},
         {"Option --directory takes one path; " + name("c.png") +
          " after it is not read (input files go before the option)"}},
        {{"a.png", "-o", "c.png", "b.png"}, {"a.png"},
         {"Option --output-file takes one path; " + name("b.png") +
          " after it is not read (input files go before the option)"}},
        // Words that name nothing existing are one path: a new name may hold blanks.
        {{"a.png", "-o", "new", "name"}, {"a.png"}, {}},
        {{"a.png", "b.png", "-d", "out"}, {"a.png", "b.png"}, {}},
        {{"-i", "a.png", "b.png", "-d", "out"}, {"a.png", "b.png"}, {}},
    };
    CommandLine line;
    for (const Case& c : cases) {
        std::string what;
        for (const std::string& word : c.args)
            what += word + " ";
        Options::OptionStore& store = line.parse(c.args);
        // ASSERT stops the test on a wrong count, because the loop below asks the store for each
        // index up to the expected one.
        ASSERT_EQ(static_cast<int>(c.inputs.size()), store.inputFileCount()) << what;
        for (size_t i = 0; i < c.inputs.size(); ++i)
            EXPECT_EQ(mDir / c.inputs[i], store.getInputFile(static_cast<int>(i))) << what;
        EXPECT_EQ(c.warnings, line.parser().getWarnings()) << what;
    }
}

TEST_F(ScratchDirTest, EmptyPathOptionYieldsNothing)
{
    touch(mDir / "a.png");
    touch(mDir / "b.png");
    CommandLine line;
    // The input words built two paths before; the empty name takes none.
    Options::OptionStore& store = line.parse({"a.png", "b.png", "-o="});
    EXPECT_TRUE(store.mOutputFile.empty());
    EXPECT_EQ(2, store.inputFileCount());

    // Both spellings give an empty value, since a leading equals sign is dropped. An empty value
    // must not resolve to the working directory itself.
    Options::OptionStore& dir = line.parse({"-i", "a.png", "-d=", "--program-dir", "="});
    EXPECT_TRUE(dir.mOutputDir.empty());
    EXPECT_TRUE(dir.mProgramDir.empty());
    ASSERT_EQ(1, dir.inputFileCount());
    EXPECT_EQ(mDir / "a.png", dir.getInputFile(0));
}

TEST_F(ScratchDirTest, PathOptionsAreResolvedAgainstTheWorkingDirectory)
{
    CommandLine line;
    // Resolving removes the dot and the trailing slash, so . becomes mDir and ./prog/ becomes
    // mDir/prog. Neither prog nor in.png is created here, so the target need not exist.
    Options::OptionStore& store =
        line.parse({"-d", ".", "--program-dir=./prog/", "-o", "sub/r.sdf", "-i", "in.png"});
    EXPECT_EQ(mDir, store.mOutputDir);
    EXPECT_EQ(mDir / "prog", store.mProgramDir);
    EXPECT_EQ(fs::path("r.sdf"), store.mOutputFile);
    ASSERT_EQ(1, store.inputFileCount());
    EXPECT_EQ(mDir / "in.png", store.getInputFile(0));
}

TEST(OptionParserTest, InvalidValuesFallBackWithAWarning)
{
    // option is the long name without its dashes, which the warning uses even when the short form
    // was typed, as with -x.
    const auto warning = [](const std::string& option, const std::string& value, const std::string& used) {
        return "Option --" + option + ": the value '" + value + "' is not valid; using '" + used + "' instead";
    };
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> warnings;
    };
    // A bad yes/no text becomes no even where the default is yes, as -g=true shows. For formats
    // the rejected entries are quoted as typed: png,cml,.gif,CML warns about png,.gif and uses
    // cml. A timeout without digits warns, but an explicit 0 is a valid way to ask for no limit,
    // and 1x2s warns while still using 12 seconds.
    const std::vector<Case> cases = {
        {{}, {}},
        {{"--format=png"}, {warning("format", "png", "sdf")}},
        {{"-f", "png,cml,.gif,CML"}, {warning("format", "png,.gif", "cml")}},
        {{"-f=.sdf,rg,xml"}, {}},
        {{"-x", "maybe"}, {warning("expand-superatoms", "maybe", "no")}},
        {{"-g=true"}, {warning("interpret-generics", "true", "no")}},
        {{"-x="}, {warning("expand-superatoms", "", "no")}},
        {{"-x=Y", "-e", "n", "-g", "YES", "-r=No"}, {}},
        {{"--image-preprocessing-mode=zz"}, {warning("image-preprocessing-mode", "zz", "b")}},
        {{"--image-preprocessing-mode=MB", "--image-magnifying-factor=7"},
         {warning("image-magnifying-factor", "7", "4")}},
        {{"--image-magnifying-factor=2"}, {}},
        {{"--maximum-timeout=xyz"}, {warning("maximum-timeout", "xyz", "0 (no time limit)")}},
        {{"--maximum-timeout=h"}, {warning("maximum-timeout", "h", "0 (no time limit)")}},
        {{"--maximum-timeout=1x2s"}, {warning("maximum-timeout", "1x2s", "12 seconds")}},
        {{"--maximum-timeout=1h 30m"}, {}},
        {{"--maximum-timeout=0"}, {}},
        {{"--maximum-timeout=90"}, {}},
        {{"--chemdraw-style=99"}, {warning("chemdraw-style", "99", "1")}},
        {{"--chemdraw-style=0"}, {warning("chemdraw-style", "0", "1")}},
        {{"--chemdraw-style=19"}, {}},
        {{"--page=a"}, {"Letter at position 0, a, is invalid"}},
        // Several in parsing order: general options, then the program's.
        {{"--image-magnifying-factor=9", "-x", "1", "-f", "png", "--maximum-timeout=x"},
         {warning("maximum-timeout", "x", "0 (no time limit)"), warning("format", "png", "sdf"),
          warning("expand-superatoms", "1", "no"), warning("image-magnifying-factor", "9", "4")}},
    };
    CommandLine line;
    for (const Case& c : cases) {
        line.parse(c.args);
        EXPECT_EQ(c.warnings, line.parser().getWarnings()) << (c.args.empty() ? "" : c.args.front());
    }
    // The same parser starts each command line without the last one's warnings.
    line.parse({"-f", "png"});
    // One warning has to be there first, or the empty list at the end would prove nothing.
    ASSERT_EQ(1u, line.parser().getWarnings().size());
    char name[] = "talvo-batch";
    char* argv[] = {name, nullptr};
    boost::program_options::variables_map map;
    // Called on the existing parser because the helper would build a new one. Only this first step
    // runs, so parse itself has to clear the list.
    line.parser().parse(1, argv, map);
    EXPECT_TRUE(line.parser().getWarnings().empty());
}

TEST(OptionReportTest, ProgramBlockFollowsTheStore)
{
    struct Case {
        std::vector<std::string> args;
        std::string block;
    };
    // Some lines depend on other options: in these cases the ChemDraw style appears with cdx and
    // the magnifying factor with mode mb, while pages and regions appear when given. Style 25
    // prints as Default, the name style 1 has. The open range 7- leaves its end blank.
    const std::vector<Case> cases = {
        {{}, "  Image preprocessing mode:\n    b\n  Export formats:\n    sdf\n" + kDefaultExtraction},
        {{"-f=cdx,sdf", "--chemdraw-style=1"},
         "  Image preprocessing mode:\n    b\n  Export formats:\n    cdx\n    sdf\n"
         "  ChemDraw document style:\n    Default\n" +
             kDefaultExtraction},
        {{"-f=cdx", "--chemdraw-style=19"},
         "  Image preprocessing mode:\n    b\n  Export formats:\n    cdx\n"
         "  ChemDraw document style:\n    Wiley Document\n" +
             kDefaultExtraction},
        {{"-f=cdx", "--chemdraw-style=25"},
         "  Image preprocessing mode:\n    b\n  Export formats:\n    cdx\n"
         "  ChemDraw document style:\n    Default\n" +
             kDefaultExtraction},
        {{"-p", "7-", "--selected-regions=[1:0,0,9,9]"},
         "  Image preprocessing mode:\n    b\n  Export formats:\n    sdf\n  Pages:\n    7 - \n"
         "  Selected regions:\n    [1:0,0,9,9]\n" +
             kDefaultExtraction},
        {{"--image-preprocessing-mode=mb", "--image-magnifying-factor=2"},
         "  Image preprocessing mode:\n    mb\n  Image magnifying factor:\n    2\n  Export formats:\n    sdf\n" +
             kDefaultExtraction},
    };
    CommandLine line;
    for (const Case& c : cases) {
        Options::OptionStore& store = line.parse(c.args);
        EXPECT_EQ(c.block, report(store, line.descriptions())) << (c.args.empty() ? "" : c.args.front());
    }

    // Filled by hand because the parser turns an unknown mode into 0 and drops unknown formats.
    // Mode 7 leaves its heading without a value line, while the format values 11 and -1 still
    // print a name, xml and mol.
    Options::OptionStore odd;
    odd.mImagePreprocessingMode = 7;
    odd.mExportFormats = {static_cast<Talvo::Io::ExportFormatEnum>(11),
                          static_cast<Talvo::Io::ExportFormatEnum>(-1)};
    EXPECT_EQ("  Image preprocessing mode:\n  Export formats:\n    xml\n    mol\n" + kDefaultExtraction,
              report(odd, line.descriptions()));
}

// The factory keeps its store in a static pointer that outlives a single test. Setting the style
// to 5 before destroying proves that the next create gives a store with defaults and not the old
// values. A second destroy in a row must be harmless, and the last one leaves no store behind for
// other tests.
TEST(OptionStoreFactoryTest, OneStoreUntilDestroyed)
{
    Options::OptionStore* first = Options::OptionStoreFactory::create();
    EXPECT_EQ(first, Options::OptionStoreFactory::create());
    first->mChemDrawStyle = 5;
    Options::OptionStoreFactory::destroy();
    Options::OptionStoreFactory::destroy();
    EXPECT_EQ(nullptr, Options::OptionStoreFactory::mpOptionStore);
    EXPECT_EQ(0, Options::OptionStoreFactory::create()->mChemDrawStyle);
    Options::OptionStoreFactory::destroy();
}
