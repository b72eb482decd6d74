// Tuning parameters and the recognition data they load, over the data
// folder of an installed program tree.

#include "../frame/program_tree.h"
#include "batch/chemtext/SuperAtomFiles.h"
#include "batch/chemtext/SuperAtomInfo.h"
#include "batch/ctbuilders/BuilderLinks.h"
#include "batch/document/extraction/RecognitionLinks.h"
#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/RecognitionData.h"
#include "batch/settings/AppSettings.h"
#include "batch/settings/Options.h"
#include "batch/settings/Parameters.h"
#include "utility/BaseSingletonFactory.h"
#include "utility/Exceptions.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cctype>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace fs = boost::filesystem;

using Configurations::AppSettings;
using frametest::writeFile;
using Talvo::Utils::Parameters;
using Talvo::Utils::ParametersFactory;
using Talvo::Utils::RecognitionTables;

namespace {

// Each test gets settings and singletons of its own. SetUp starts AppSettings over the tree, which
// tells the loaders where the data folder is, and TearDown takes down whatever a test may have
// created.
class ParametersTest : public frametest::ProgramTreeTest {
protected:
    void SetUp() override
    {
        ProgramTreeTest::SetUp();
        // Settings that are still open make a further init change nothing, so they are closed
        // before init is given this tree's path.
        AppSettings::shutdown();
        Options::OptionStoreFactory::destroy();
        GError* error = nullptr;
        AppSettings::init((mRoot / "bin" / "talvo-batch").c_str(), &error);
        // The message is streamed only when the assertion fails, so error is not dereferenced
        // while it is null. A failure here also ends SetUp and skips the test body.
        ASSERT_EQ(nullptr, error) << error->message;
        Talvo::ExtractionEngine::installRecognitionLinks();
    }
    void TearDown() override
    {
        // The links read this tree's superatom database: the next tree
        // opens its own.
        CtBuilders::setCtBuilderLinks(nullptr);
        // The links are cleared before the objects below are destroyed, so nothing is reached
        // through them halfway down. The settings are shut down only after the objects that were
        // loaded through them.
        SuperAtomInfoFactory::destroy();
        Utility::BaseSingletonFactory<SuperAtomDBase>::destroy();
        Utility::BaseSingletonFactory<SuperAtomAdFile>::destroy();
        // Without this the next test's create() would find the parameters of a tree that is gone
        // instead of loading its own.
        ParametersFactory::destroy();
        AppSettings::shutdown();
        ProgramTreeTest::TearDown();
    }

    // The error code of a failing call, or 0.
    template <typename Call> static int errorCodeOf(Call call)
    {
        // Only BaseException is turned into a code. Any other exception type passes through and
        // fails the test in gtest.
        try {
            call();
        } catch (const Exceptions::BaseException& error) {
            return error.mErrorCode;
        }
        return 0;
    }
};

} // namespace

TEST_F(ParametersTest, LinesAreReadAlikeWhateverSeparatesNameAndValue)
{
    Parameters* parameters = ParametersFactory::create();
    const fs::path file = mDir / "parameters.txt";
    // Blanks, tabs and equals signs in any mix separate name and value, so "H =\t= 8#c" gives 8.
    // Of two lines for one name the later wins: A ends as 6, not 5. In "  #x 3" the # follows
    // blanks and becomes part of the name. The last line counts although no newline ends it.
    writeFile(file, "A = 5 # c\n\tB\t7\nC\n=9\nA 6\n# skipped 1\n\r\n  #x 3\nD=12abc\nE=abc\nF = -4\n"
                    "G=99999999999\n\n   \nH =\t= 8#c\nI 1");
    // The whole output is compared, so the one message for C also shows that the blank lines, the
    // comment line and the half-numeric values are passed over silently.
    testing::internal::CaptureStdout();
    parameters->load(file.c_str());
    EXPECT_EQ("Incorrect settings value for parameter C read!\n", testing::internal::GetCapturedStdout());

    struct Case {
        const char* name;
        int value;
    };
    // Number parsing stops at the first character that does not fit: "12abc" gives 12 and "abc"
    // gives 0. 99999999999 does not fit an int and ends at the largest one, 2147483647.
    const Case cases[] = {{"A", 6}, {"B", 7},  {"", 9},           {"#x", 3}, {"D", 12},
                          {"E", 0}, {"F", -4}, {"G", 2147483647}, {"H", 8},  {"I", 1}};
    for (const Case& c : cases) {
        // Presence is tested before the value because reading an unknown name yields 0 and adds
        // it. E expects 0 and would otherwise pass even if its line had been dropped.
        ASSERT_EQ(1u, parameters->mParameters.count(c.name)) << c.name;
        EXPECT_EQ(c.value, (*parameters)(c.name)) << c.name;
    }
    // The table is asked directly, since reading C through the call operator would itself add the
    // name.
    EXPECT_EQ(0u, parameters->mParameters.count("C"));

    // An unknown name reads 0 and joins the table.
    EXPECT_EQ(0, (*parameters)("Unknown"));
    parameters->setParameter("MaxLineScoreMargin", 10);
    testing::internal::CaptureStdout();
    parameters->Print();
    const std::string printed = testing::internal::GetCapturedStdout();
    // The newlines on both sides make the search match a whole printed line. This works because
    // the empty name is printed first, so neither of the two lines sought opens the output.
    EXPECT_NE(std::string::npos, printed.find("\nUnknown\t0\n")) << printed;
    EXPECT_NE(std::string::npos, printed.find("\nMaxLineScoreMargin\t10\n")) << printed;
    EXPECT_EQ(0u, printed.find("\t9\n")); // the empty name sorts first

    // A file that does not exist and a null file name end in the same error code.
    EXPECT_EQ(Exceptions::CannotLoadDataFile, errorCodeOf([&] { parameters->load((mDir / "none.txt").c_str()); }));
    EXPECT_EQ(Exceptions::CannotLoadDataFile, errorCodeOf([&] { parameters->load(nullptr); }));
}

TEST_F(ParametersTest, FirstUserLoadsTheShippedDataFiles)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // No load call is needed: creating the instance reads the parameter file, the two score tables
    // and the recognition tables checked below.
    Parameters* parameters = ParametersFactory::create();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    // The tree's data files, placeholders included, load without a message.
    EXPECT_EQ("", testing::internal::GetCapturedStderr());

    // Every name the recogniser reads has a value in the shipped file.
    EXPECT_EQ(43u, parameters->mParameters.size());
    EXPECT_EQ(300, (*parameters)("ImageResolution"));
    EXPECT_TRUE(parameters->mLineScoreTable.hasRows());
    EXPECT_TRUE(parameters->mCurveScoreTable.hasRows());
    const RecognitionTables* tables = RecognitionTables::get();
    ASSERT_NE(nullptr, tables);
    EXPECT_EQ(96, tables->mCharAttributes.recordCount());
    EXPECT_EQ(60, tables->mSideFuncTypes.valueCount());
    // Distinct prototypes: every record but the last is apart from the later ones.
    for (int i = 0; i < 31; ++i)
        EXPECT_GT(tables->mSideFuncMinDistances[i], 0) << i;
    // 32000 is what the distance calculation gives a record that has no later one to be compared
    // with, as CharBitmapTest shows on a small matrix.
    EXPECT_EQ(32000, tables->mSideFuncMinDistances[31]);
    EXPECT_EQ(32000, tables->mSideFuncMinDistances[32]);
}

// SetUp's init has already passed its own check of the data files, so a file taken away now is
// noticed by the loading code and not by start-up.
TEST_F(ParametersTest, MissingDataFileAfterStartUpEndsWithCode12)
{
    for (const char* name : {"talvo_parameters.txt", "OCR_CharRules.txt", "ScoreTable_Line.txt",
                             "OCR_SideFuncTypes.matrix", "OCR_NonStd_CharSet.txt", "OCR_Rewrites.txt"}) {
        const fs::path file = mRoot / "data" / name;
        const fs::path saved = mDir / "saved";
        // The file is moved aside, not deleted, so that it can be put back and each round lacks
        // exactly one file.
        fs::rename(file, saved);
        EXPECT_EQ(Exceptions::CannotLoadDataFile, errorCodeOf([] { ParametersFactory::create(); })) << name;
        // A failed create() leaves no half-loaded instance behind, so the next round starts
        // loading from the beginning.
        EXPECT_EQ(nullptr, ParametersFactory::get()) << name;
        fs::rename(saved, file);
    }
    // A score table that is no table.
    writeFile(mRoot / "data" / "ScoreTable_Curve.txt", "2 1\n0 0\n");
    EXPECT_EQ(Exceptions::CannotLoadDataFile, errorCodeOf([] { ParametersFactory::create(); }));
}

TEST_F(ParametersTest, EmptyOrMalformedDataFileAfterStartUpEndsWithCode12NamingItsField)
{
    struct Case {
        const char* name;
        std::string content;
    };
    // The two parameter cases differ in kind: one file has no text at all, the other has lines but
    // no name with a value. Both are refused, because neither yields a single parameter.
    const Case cases[] = {
        {"talvo_parameters.txt", ""},
        {"talvo_parameters.txt", "# no parameter here\n\nNameWithoutValue\n"},
        {"OCR_CharFilter_help.txt", "0_a " + std::string(300, 'x') + "\n"},
        {"OCR_SideFuncTypes.matrix", ""},
        {"OCR_CharComp_times.matrix", "A 0 1\n"},
        {"OCR_CharComp_helvetica.matrix", "A\n"},
        {"OCR_CharRules.txt", "rule S S=1\nprob p 1l\nrule S S=l\n"},
        {"ScoreTable_Curve.txt", ""},
        {"OCR_NonStd_CharSet.txt", "arrow x\n"},
        {"OCR_Rewrites.txt", "label E Et\nlowered-digit o\n"},
    };
    for (const Case& c : cases) {
        const fs::path file = mRoot / "data" / c.name;
        const std::string shipped = frametest::readFile(file);
        writeFile(file, c.content);
        // Some contents also print a message, as a name without a value does. It is captured to
        // keep the test output readable and dropped after the call.
        testing::internal::CaptureStdout();
        // errorCodeOf is not used here because the message is examined as well as the code.
        try {
            ParametersFactory::create();
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const Exceptions::BaseException& error) {
            EXPECT_EQ(Exceptions::CannotLoadDataFile, error.mErrorCode) << c.name;
            // The file, then the field and its offset.
            EXPECT_EQ(0u, error.mMessage.find(file.string() + ": ")) << c.name << ": " << error.mMessage;
            EXPECT_NE(std::string::npos, error.mMessage.find(" at byte ")) << c.name << ": " << error.mMessage;
        }
        // The capture has to end on the throwing path too, since gtest allows only one capture of
        // a stream at a time and the next round starts another.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(nullptr, ParametersFactory::get()) << c.name;
        // Every round loads the full set of files, so a broken one left in place would be reported
        // in the next case under the wrong name.
        writeFile(file, shipped);
    }
    // The shipped files load again.
    ParametersFactory::create();
    EXPECT_NE(nullptr, ParametersFactory::get());
}

TEST(CharBitmapTest, SmallestDistanceToALaterRecord)
{
    const fs::path file = fs::temp_directory_path() / fs::unique_path("char-bitmap-%%%%-%%%%.matrix");
    // Six numbers for three records of two. The blank line and the run of spaces show that only
    // the sequence of numbers matters, not the line layout.
    writeFile(file, "0 0\n1 0\n\n0   2\n");
    CharBitmap matrix;
    matrix.Init(3, 2);
    ASSERT_TRUE(matrix.Load(file.c_str()));
    // Records and columns count from 0, so (2, 1) is the last number in the file. Record 3 does
    // not exist and reads as 0.
    EXPECT_FLOAT_EQ(2.0f, matrix.value(2, 1));
    EXPECT_FLOAT_EQ(0.0f, matrix.value(3, 0));

    // -1 is no possible distance, so a slot that still holds it was not written.
    int distances[4] = {-1, -1, -1, -1};
    // Differences are scaled by 100 before squaring, and the smallest result wins. Record 0 is 100
    // squared = 10000 from record 1 and 200 squared = 40000 from record 2, so it gets 10000.
    // Record 1 is 10000 + 40000 = 50000 from record 2.
    matrix.CalcMinDist_of_MatrixRows(distances, 4);
    EXPECT_EQ(10000, distances[0]); // 100 squared to record 1
    EXPECT_EQ(32000, distances[1]); // 50000 to record 2, capped
    EXPECT_EQ(32000, distances[2]); // no later record
    EXPECT_EQ(-1, distances[3]);    // beyond the records

    int two[2] = {-1, -1};
    // The second argument limits the slots written: with 1, the second slot stays as it was
    // although the matrix has three records.
    matrix.CalcMinDist_of_MatrixRows(two, 1);
    EXPECT_EQ(-1, two[1]);

    CharBitmap larger;
    larger.Init(4, 2);
    EXPECT_FALSE(larger.Load(file.c_str())); // too few numbers
    // The count of six is right this time, so it is the x, which is no number, that makes the load
    // fail.
    writeFile(file, "0 x 1 1 1 1\n");
    EXPECT_FALSE(matrix.Load(file.c_str()));
    fs::remove(file);
    EXPECT_FALSE(matrix.Load(file.c_str()));
}

namespace {

// Whether a line calls a parameter reader or writer with a quoted name:
// setParameter("..., (*...create())("..., parameters("..., parameter("...
// or p("...
bool readsByName(const std::string& line)
{
    // Every opening parenthesis on the line is tried, so a reader call nested behind other calls
    // is found as well.
    for (size_t open = line.find('('); open != std::string::npos; open = line.find('(', open + 1)) {
        size_t quote = open + 1;
        while (quote < line.size() && line[quote] == ' ')
            ++quote;
        if (quote >= line.size() || line[quote] != '"')
            continue;
        // Blanks between the callee and its parenthesis are skipped, so "parameter (" is treated
        // like "parameter(".
        size_t end = open;
        while (end > 0 && line[end - 1] == ' ')
            --end;
        size_t start = end;
        // The walk back also accepts colons and parentheses, so that a qualified factory call is
        // taken whole. For (*ParametersFactory::create())("X") it stops at the star and yields
        // "ParametersFactory::create())".
        while (start > 0 && (std::isalnum(static_cast<unsigned char>(line[start - 1])) || line[start - 1] == '_' ||
                             line[start - 1] == ':' || line[start - 1] == ')' || line[start - 1] == '('))
            --start;
        const std::string callee = line.substr(start, end - start);
        // Plain names must equal the callee in full, otherwise "p" would match strcmp("...". Only
        // the factory entry, which contains "::", may match as a suffix, so a namespace in front
        // of it does not hide the call.
        for (const char* reader : {"setParameter", "ParametersFactory::create())", "parameters", "parameter", "p"})
            if (callee == reader || (callee.size() > std::strlen(reader) &&
                                     callee.compare(callee.size() - std::strlen(reader), std::string::npos, reader) == 0 &&
                                     std::string(reader).find("::") != std::string::npos))
                return true;
    }
    return false;
}

} // namespace

// The shipped parameter file sets every declared parameter and no other, and
// no code outside the parameters reads one by its name.
TEST(DeclaredParametersTest, ShippedFileSetsExactlyTheDeclaredNames)
{
    size_t count = 0;
    const Talvo::Utils::ParamInfo* declared = Parameters::declared(count);
    std::set<std::string> names;
    for (size_t i = 0; i < count; ++i) {
        // insert reports false for a name already in the set, which is how a name declared twice
        // is caught.
        EXPECT_TRUE(names.insert(declared[i].name).second) << declared[i].name;
        EXPECT_LE(declared[i].least, declared[i].most) << declared[i].name;
        EXPECT_GE(declared[i].step, 0) << declared[i].name;
        EXPECT_STRNE("", declared[i].meaning) << declared[i].name;
        EXPECT_EQ(declared[i].name, Parameters::info(static_cast<Talvo::Utils::Param>(i)).name);
    }
    // The loop above compares rows only by number and would not notice keys listed in another
    // order than the table. These two named keys tie the order of the enumeration to the rows.
    EXPECT_STREQ("DashRatio", Parameters::info(Talvo::Utils::Param::DashRatio).name);
    EXPECT_STREQ("vectorisation", Parameters::info(Talvo::Utils::Param::MaxLineScore).reader);

    // The file is read from the source tree, so this test needs neither an installed tree nor
    // started settings.
    std::ifstream in(std::string(TALVO_SOURCE_DIR) + "/data/talvo_parameters.txt");
    ASSERT_TRUE(in);
    std::set<std::string> defined;
    std::string line;
    std::string name;
    std::string value;
    // A name without a value is not counted as defined, and so shows up below as declared but not
    // set.
    while (std::getline(in, line))
        if (Parameters::parseLine(line.c_str(), name, value) && !value.empty())
            defined.insert(name);
    for (const std::string& n : names)
        EXPECT_EQ(1u, defined.count(n)) << n << " is declared but not set in talvo_parameters.txt";
    for (const std::string& n : defined)
        EXPECT_EQ(1u, names.count(n)) << n << " is set in talvo_parameters.txt but not declared";

    // Reads go through the typed keys: a name given as text outside the
    // parameters themselves would read 0 unnoticed when misspelt.
    for (fs::recursive_directory_iterator it(fs::path(TALVO_SOURCE_DIR) / "src"), end; it != end; ++it) {
        const fs::path& path = it->path();
        if (!fs::is_regular_file(path) || (path.extension() != ".cpp" && path.extension() != ".h"))
            continue;
        // Parameters.cpp and Parameters.h in the settings folder are exempt, since they are where
        // access by name is implemented.
        if (path.parent_path().filename() == "settings" && path.stem() == "Parameters")
            continue;
        std::ifstream source(path.string());
        int number = 0;
        while (std::getline(source, line)) {
            ++number;
            // EXPECT, unlike ASSERT, lets the scan go on, so one run lists every offending line
            // with its path and number.
            EXPECT_FALSE(readsByName(line)) << path.string() << ":" << number << ": " << line;
        }
    }
}
