// Runs the built talvo-batch and compares what it prints.

#include "program_tree.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

using frametest::readFile;
using frametest::Result;

// The installed program tree in a scratch folder; HOME and working
// directory are its home folder.
class ProgramTest : public frametest::ProgramTreeTest {
protected:
    // One byte that is no picture: the file is found, so a run fails on its format (65) and not on
    // a missing file (66).
    void touch(const std::string& name) { frametest::writeFile(mDir / "home" / name, "x"); }

    // argv0 empty: the program's full path. A bare argv0 is looked up in
    // the PATH given in env. cwd empty: the home folder.
    Result run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
               const std::string& argv0 = std::string(), const fs::path& cwd = fs::path())
    {
        // The false keeps the test's own user. Unlike the run() of the base class used elsewhere,
        // this one takes the parts singly, so a test can pass arguments alone.
        return frametest::runProgram(mProgram, home(), mDir, frametest::RunOptions{args, env, argv0, false}, cwd);
    }

    fs::path home() const { return mDir / "home"; }

    // The end of a run whose input file does not exist in the home folder.
    std::string inputNotFound(const std::string& name) const
    {
        // The program reports the absolute path even for a bare name, so the text is built from
        // home().
        return "\nERROR: Cannot find the input file\nReason: " + (home() / name).string() +
               ": No such file or directory\nExiting with an exit code of 66...\n";
    }
};

// These texts are whole exit blocks, from the empty line before the message to the status. Tests
// compare them with all of stderr, so an unexpected warning fails them too.
const std::string kNoInputFile = "\nERROR: No input file is specified\nExiting with an exit code of 64...\n";
const std::string kInvalidType =
    "\nERROR: The input file has an invalid file type\nExiting with an exit code of 65...\n";
const std::string kInvalidFormat =
    "\nERROR: The input file has an invalid file format\nExiting with an exit code of 65...\n";

// Splits off the title box and checks its frame; returns the rest.
std::string afterTitle(const std::string& out)
{
    // 74 characters with the newline. The description line has the same length: 50 of text, 22
    // blanks, and the closing bar with its newline.
    const std::string frame = " +" + std::string(70, '-') + "+\n";
    const std::string descriptionLine =
        " | Converts chemical diagrams to connection tables" + std::string(22, ' ') + "|\n";
    // The output starts with an empty line, so the name line begins at 1 + 74 = 75.
    const size_t nameStart = 1 + frame.size();
    // 75, then the name line of 73 characters and its newline, two more lines of 74 and an empty
    // line: 298 in all.
    const size_t length = nameStart + 73 + 1 + descriptionLine.size() + frame.size() + 1;
    // Records the failure and hands the text back as it is, so the caller's own checks still run.
    // The cuts below need at least this length.
    if (out.size() < length) {
        ADD_FAILURE() << "no title box in: " << out;
        return out;
    }
    // The two ends of the name line are fixed; what stands between them is left open.
    const std::string nameLine = out.substr(nameStart, 74);
    EXPECT_EQ("\n" + frame, out.substr(0, nameStart));
    EXPECT_EQ(" | Talvo Batch", nameLine.substr(0, 14));
    EXPECT_EQ("|\n", nameLine.substr(72));
    // The first newline at 73 shows that the line is not broken earlier.
    EXPECT_EQ(73u, nameLine.find('\n')) << nameLine;
    EXPECT_EQ(descriptionLine + frame + "\n", out.substr(nameStart + 74, length - nameStart - 74));
    return out.substr(length);
}

// "Mmm dd yyyy" as the compiler's date macro writes it.
bool isCompilerDate(const std::string& text)
{
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The macro pads a day below 10 with a blank instead of a zero, so position 4 may be a blank
    // or a digit from 1 to 3. The month is checked by the case of its letters, not against a list
    // of names.
    return text.size() == 11 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z' &&
           text[2] >= 'a' && text[2] <= 'z' && text[3] == ' ' &&
           (text[4] == ' ' || (text[4] >= '1' && text[4] <= '3')) && digit(text[5]) && text[6] == ' ' &&
           digit(text[7]) && digit(text[8]) && digit(text[9]) && digit(text[10]);
}

} // namespace

TEST_F(ProgramTest, HelpIsTheTitleAndTheOptionTable)
{
    // The golden file starts after the entry for --help, which head covers together with the usage
    // line.
    const std::string golden = readFile(fs::path(TALVO_SOURCE_DIR) / "tests/data/batch/frame/help-options.txt");
    ASSERT_FALSE(golden.empty());
    const std::string head = "\nUSAGE:\n  talvo-batch.sh [options] [--input-file=]<file>\n\n"
                             "OPTIONS FOR GENERAL PURPOSE:\n  -h, --help\n        Display this help and exit\n\n";

    const Result help = run({"--help"});
    EXPECT_EQ(0, help.status);
    EXPECT_EQ("", help.err);
    const std::string text = afterTitle(help.out);
    // An ASSERT, since cutting head.size() characters off below makes sense only if they are the
    // head.
    ASSERT_EQ(head, text.substr(0, head.size()));
    EXPECT_EQ(golden, text.substr(head.size()));

    // Hidden and unsupported options never show; nor do start-up warnings.
    for (const char* word : {"batch", "engine", "program-dir", "interactive"})
        EXPECT_EQ(std::string::npos, help.out.find(std::string("--") + word)) << word;

    // One locale that does not exist and one that is plain UTF-8: the help must be the same to the
    // byte. The second file and the selected regions would bring a warning in a normal run and
    // must not do so here.
    for (const std::map<std::string, std::string>& env :
         {std::map<std::string, std::string>{{"LC_ALL", "xx_YY.UTF-8"}}, {{"LC_ALL", "C.UTF-8"}}}) {
        const Result localised = run({"-h", "a.png", "b.png", "--selected-regions=[1:0,0,9,9]"}, env);
        EXPECT_EQ(0, localised.status);
        EXPECT_EQ(help.out, localised.out);
        EXPECT_EQ("", localised.err);
    }

    // A bad option wins over --help: nothing reaches stdout, not even the title.
    const Result bogus = run({"--help", "--bogus"});
    EXPECT_EQ(64, bogus.status);
    EXPECT_EQ("", bogus.out);
}

TEST_F(ProgramTest, VersionBlock)
{
    const Result version = run({"-v"});
    EXPECT_EQ(0, version.status);
    EXPECT_EQ("", version.err);
    const std::string text = afterTitle(version.out);
    // The version is written out here and has to follow the program's.
    const std::string head = "Version:  5.13.16\nBuilt on: ";
    ASSERT_EQ(head, text.substr(0, head.size())) << text;
    EXPECT_TRUE(isCompilerDate(text.substr(head.size(), 11))) << text;
    // The date takes 11 characters, so rest starts with the newline that ends its line; the search
    // below begins at 1 to pass over it.
    const std::string rest = text.substr(head.size() + 11);
    // Contact line with the support address, the owner line, an empty line.
    const size_t contactEnd = rest.find('\n', 1);
    const size_t ownerEnd = rest.find('\n', contactEnd + 1);
    // Also covers contactEnd. The cuts below use both positions, and substr throws for a start
    // past the end.
    ASSERT_NE(std::string::npos, ownerEnd) << rest;
    EXPECT_EQ("\nContact:  ", rest.substr(0, 11));
    EXPECT_NE(std::string::npos, rest.substr(11, contactEnd - 11).find('@'));
    // More than one character between the two newlines means that the owner line is not empty; its
    // text is not compared.
    EXPECT_GT(ownerEnd - contactEnd, 1u);
    EXPECT_EQ("\n\n", rest.substr(ownerEnd));
}

TEST_F(ProgramTest, UsageErrorsEndWithStatus64)
{
    // Refused like an unknown option. stderr has the parser's detail first and the exit block
    // after it, and the title is not printed.
    const Result interactive = run({"--interactive"});
    EXPECT_EQ(64, interactive.status);
    EXPECT_EQ("", interactive.out);
    EXPECT_EQ("\nERROR: Could not parse the command-line options. unrecognised option '--interactive'\n"
              "\nERROR: The application is not used properly\nExiting with an exit code of 64...\n",
              interactive.err);

    const Result twice = run({"--log", "--log"});
    EXPECT_EQ(64, twice.status);
    EXPECT_EQ("\nERROR: Could not parse the command-line options. option '--log' cannot be specified more "
              "than once\n\nERROR: The application is not used properly\nExiting with an exit code of 64...\n",
              twice.err);

    // Accepted words: the run goes on past the command line.
    for (const char* accepted : {"-b", "--engine"}) {
        // The status is 64 here too, so the text makes the difference: the missing input file is
        // noticed once the options have been accepted.
        const Result result = run({accepted});
        EXPECT_EQ(64, result.status) << accepted;
        EXPECT_EQ(kNoInputFile, result.err) << accepted;
    }
    // The option itself is accepted; the run ends later, with 78 instead of the 64 of a usage
    // error.
    const Result programDir = run({"--program-dir=x"});
    EXPECT_EQ(78, programDir.status);
    EXPECT_EQ(std::string::npos, programDir.err.find("not used properly")) << programDir.err;
}

TEST_F(ProgramTest, OptionReportOfAFullCommandLine)
{
    // The values are ones that the report rewrites: ".SDF" loses its dot and capitals, the second
    // sdf drops out, 61m becomes 1 hour 1 minute, and 5-12 is spaced out. a.png does not exist, so
    // the run ends soon after the report.
    const Result result = run({"-f=.SDF,cdx,sdf", "--chemdraw-style=19", "--page=1,3,5-12", "--maximum-timeout=61m",
                               "a.png"});
    EXPECT_EQ(66, result.status);
    EXPECT_EQ(inputNotFound("a.png"), result.err);
    const std::string input = (mDir / "home" / "a.png").string();
    // The whole report is compared, so a new option, a changed default or another order shows up
    // here. beforeTotalTime leaves off the end, where the time differs from run to run.
    EXPECT_EQ("OPTIONS:\n"
              "  Maximum timeout:\n    1 hour 1 minute \n"
              "  Write log file:\n    no\n"
              "  Image preprocessing mode:\n    b\n"
              "  Export formats:\n    sdf\n    cdx\n"
              "  ChemDraw document style:\n    Wiley Document\n"
              "  Pages:\n    1\n    3\n    5 - 12\n"
              "  Expand superatoms:\n    no\n"
              "  Enumerate generics:\n    no\n"
              "  Interpret generics:\n    yes\n"
              "  Indicate recognition faults:\n    yes\n"
              "  Indicate valence violations:\n    yes\n"
              "  Indicate coordinates of enclosing boxes:\n    no\n"
              "  Indicate if structures are inside tables:\n    no\n"
              "  Export in 'per-page' mode:\n    no\n"
              "  Export in 'per-image' mode:\n    no\n"
              "  Merge structures:\n    no\n"
              "  Create empty output:\n    no\n"
              "  Input file:\n    \"" +
                  input + "\"\n\n" + "\nLoading document from '" + input + "'...\n",
              frametest::beforeTotalTime(afterTitle(result.out)));
}

TEST_F(ProgramTest, OnlyFirstInputFileWarnings)
{
    touch("a.png"); // no picture: the first file fails to decode
    touch("b.png");
    const std::string prefix = "\nWARNING: Please note that only the first input file will be processed by "
                               "Talvo Batch because you have ";

    // Regions and an output name each suit one file, so with two inputs both bring a warning. The
    // one for the regions comes first, although -o was typed before them.
    const Result both = run({"a.png", "b.png", "-o", "r", "--selected-regions=[1:0,0,9,9]"});
    EXPECT_EQ(65, both.status);
    EXPECT_EQ(prefix + "specified selected regions\n" + prefix + "an output file name\n" + kInvalidFormat, both.err);
    const std::string report = afterTitle(both.out);
    EXPECT_NE(std::string::npos,
              report.find("  Input file:\n    \"" + (home() / "a.png").string() + "\"\n  Output file:\n    \"r\"\n"))
        << report;

    // The same two options with a single input give no warning.
    const Result one = run({"a.png", "--selected-regions=[1:0,0,9,9]", "-o", "r"});
    EXPECT_EQ(kInvalidFormat, one.err);
    // Two inputs without those options give no warning either, and the heading turns to the
    // plural.
    const Result plain = run({"a.png", "b.png"});
    EXPECT_EQ(kInvalidFormat, plain.err);
    EXPECT_NE(std::string::npos, plain.out.find("  Input files:\n"));
}

TEST_F(ProgramTest, UnreadablePageTextIsReported)
{
    // A page text that cannot be read is dropped with a warning: the report has no Pages heading,
    // and the run goes on to the missing file.
    const Result bad = run({"--page=a", "x.png"});
    EXPECT_EQ(66, bad.status);
    EXPECT_EQ("\nWARNING: Letter at position 0, a, is invalid\n" + inputNotFound("x.png"), bad.err);
    EXPECT_EQ(std::string::npos, bad.out.find("Pages:"));

    // The number is too large for 64 bits and is reported as 100000. It stands after 1 - 3
    // although it was typed first, so the ranges are sorted as well.
    const Result big = run({"--page=99999999999999999999,1-3", "x.png"});
    EXPECT_EQ(inputNotFound("x.png"), big.err);
    EXPECT_NE(std::string::npos, big.out.find("  Pages:\n    1 - 3\n    100000\n")) << big.out;
}

TEST_F(ProgramTest, BareProgramNameStillFindsItsRoot)
{
    // Run from inside the program root: the tree's own names are the
    // user's there. A run that reads its input found its settings, so the
    // root was found through PATH.
    const std::string binDir = mProgram.parent_path().string();
    // The bin folder goes first in PATH and the rest is kept. The input is the program itself,
    // named relative to mRoot: the run finds it, but it is no picture, hence 65.
    const Result result =
        run({"bin/talvo-batch"}, {{"PATH", binDir + ":" + std::string(getenv("PATH") ? getenv("PATH") : "")}},
            "talvo-batch", mRoot);
    EXPECT_EQ(65, result.status) << result.err;
    // The report is compared with the path as it is once links are resolved.
    const fs::path expected = fs::canonical(mProgram);
    EXPECT_NE(std::string::npos, result.out.find("  Input file:\n    \"" + expected.string() + "\"\n"))
        << result.out;
}

TEST_F(ProgramTest, UserPathsMeanTheWorkingDirectory)
{
    const fs::path picture = fs::path(TALVO_SOURCE_DIR) / "tests/data/batch/document/blank.png";
    fs::copy_file(picture, home() / "scan.png");
    fs::create_directories(home() / "data");
    // The tree holds pictures by the names the user types; the user's own
    // data/mine.png is no picture.
    fs::copy_file(picture, mRoot / "data" / "mine.png");
    // This name exists in the tree alone, so the 66 expected for it shows that the tree is not
    // searched for user files.
    fs::copy_file(picture, mRoot / "data" / "tree.png");
    // If the tree's file of this name were taken, which is a real picture, the run would not end
    // with 65.
    frametest::writeFile(home() / "data" / "mine.png", "not a picture");

    struct Case {
        std::vector<std::string> args;
        int status;
        fs::path output;    // relative to home; empty: none
        std::string report; // part of the option report
        fs::path loaded;    // relative to home
    };
    // Hides the method of the same name in this test, hence this->home() here and below.
    const std::string home = this->home().string();
    const std::vector<Case> cases = {
        {{"-d", ".", "--create-empty-output", "scan.png"}, 0, "scan.sdf",
         "  Output directory:\n    \"" + home + "\"\n", "scan.png"},
        {{"-d", "data/", "--create-empty-output", "./scan.png"}, 0, "data/scan.sdf",
         "  Output directory:\n    \"" + home + "/data\"\n", "scan.png"},
        {{"-o", "results.sdf", "--create-empty-output", "scan.png"}, 0, "results.sdf",
         "  Output file:\n    \"results.sdf\"\n", "scan.png"},
        {{"data/mine.png"}, 65, "", "  Input file:\n    \"" + home + "/data/mine.png\"\n", "data/mine.png"},
        {{"data/tree.png"}, 66, "", "  Input file:\n    \"" + home + "/data/tree.png\"\n", "data/tree.png"},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& arg : c.args)
            label += arg + " ";
        const Result result = run(c.args);
        EXPECT_EQ(c.status, result.status) << label << result.err;
        const std::string out = afterTitle(result.out);
        EXPECT_NE(std::string::npos, out.find(c.report)) << label << out;
        // The loading line must give the full path under home, however the input was typed:
        // "./scan.png" comes out as home/scan.png.
        EXPECT_NE(std::string::npos, out.find("\nLoading document from '" + home + "/" + c.loaded.string() + "'"))
            << label << out;
        if (!c.output.empty()) {
            const fs::path output = this->home() / c.output;
            // blank.png yields no structure, so the file exists because --create-empty-output asks
            // for it.
            EXPECT_TRUE(fs::is_regular_file(output)) << label;
            EXPECT_NE(std::string::npos, out.find("Saved '" + output.string() + "' as an empty output")) << out;
            // Removed so that no case can pass on an output left by another.
            fs::remove(output);
        }
    }
    // Nothing was written into the program tree.
    for (fs::recursive_directory_iterator entry(mRoot), end; entry != end; ++entry)
        EXPECT_NE(".sdf", entry->path().extension()) << entry->path();
}

TEST_F(ProgramTest, SymlinkedProgramFindsItsTree)
{
    // A link in a bin folder beside a share folder, as in /usr/local.
    const fs::path place = mDir / "place";
    fs::create_directories(place / "bin");
    fs::create_directories(place / "share");
    const fs::path link = place / "bin" / "talvo-batch";
    fs::create_symlink(mProgram, link);

    // The baseline: the program started by its own path, with the same missing input as the runs
    // through the link.
    const Result direct = run({"x.png"});
    EXPECT_EQ(66, direct.status);
    EXPECT_EQ(inputNotFound("x.png"), direct.err);
    // Started through the absolute path of the link. Status and messages must agree with the
    // baseline, and stdout up to the total time.
    const Result linked = run({"x.png"}, {}, link.string());
    EXPECT_EQ(direct.status, linked.status);
    EXPECT_EQ(direct.err, linked.err);
    EXPECT_EQ(frametest::beforeTotalTime(direct.out), frametest::beforeTotalTime(linked.out));

    // Started as ./talvo-batch in the link's folder: as the program started
    // from there by its own path.
    const Result fromTree = run({"x.png"}, {}, "", place / "bin");
    // Both runs start in place/bin, so a difference could come from nothing but the way the
    // program is called.
    const Result fromLink = run({"x.png"}, {}, "./talvo-batch", place / "bin");
    EXPECT_EQ(66, fromLink.status);
    EXPECT_EQ(fromTree.err, fromLink.err);
    EXPECT_EQ(frametest::beforeTotalTime(fromTree.out), frametest::beforeTotalTime(fromLink.out));

    // Nothing was made in or beside the link's folder.
    std::vector<std::string> made;
    for (fs::recursive_directory_iterator entry(place), end; entry != end; ++entry)
        made.push_back(entry->path().lexically_relative(place).string());
    // A directory walk has no fixed order, so the names are sorted before they are compared.
    std::sort(made.begin(), made.end());
    // Exactly what the test made itself; a work folder or log written there would show up as a
    // further name.
    EXPECT_EQ((std::vector<std::string>{"bin", "bin/talvo-batch", "share"}), made);
}

TEST_F(ProgramTest, InvalidOptionValuesAreNamed)
{
    // A bad value does not end the run: a default takes its place, and the 66 comes from the
    // missing file. The warning gives the long option name even where the short one was typed, as
    // for -x.
    const Result result = run({"--format=png", "-x", "maybe", "x.png"});
    EXPECT_EQ(66, result.status);
    EXPECT_EQ("\nWARNING: Option --format: the value 'png' is not valid; using 'sdf' instead\n"
              "\nWARNING: Option --expand-superatoms: the value 'maybe' is not valid; using 'no' instead\n" +
                  inputNotFound("x.png"),
              result.err);
    // The report has to show the values put in place, not those typed.
    EXPECT_NE(std::string::npos, result.out.find("  Export formats:\n    sdf\n  Expand superatoms:\n    no\n"))
        << result.out;
}

// A file typed after the output folder is read by nobody: the run names it.
TEST_F(ProgramTest, WordsAfterAPathOptionAreNamed)
{
    fs::create_directory(home() / "out");
    // The warning gives y.png with its full path, though it was typed as a bare name. The run goes
    // on with the file before the option, which does not exist, hence 66.
    const Result result = run({"x.png", "-d", "out", "y.png"});
    EXPECT_EQ(66, result.status);
    EXPECT_EQ("\nWARNING: Option --directory takes one path; '" + (home() / "y.png").string() +
                  "' after it is not read (input files go before the option)\n" + inputNotFound("x.png"),
              result.err);
}

// The filter library and the many it needs cost a run more than a page
// takes to read; the program opens it only to magnify, and a drawing
// already at the working scale is not magnified.
TEST_F(ProgramTest, FilterLibraryIsLoadedOnlyToMagnify)
{
    // Copies in the scratch home: outputs go beside the input. The ring is
    // drawn in one-pixel strokes, the smoke drawing in three-pixel ones.
    const fs::path thin = home() / "small-ring.png";
    fs::copy_file(fs::path(TALVO_SOURCE_DIR) / "tests/data/batch/imageanalysis/classification/small-ring.png", thin);
    const fs::path drawn = home() / "chloroaniline-bw.png";
    fs::copy_file(fs::path(TALVO_SOURCE_DIR) / "tests/data/bench/smoke/chloroaniline-bw.png", drawn);
    // With LD_DEBUG=files the dynamic loader writes the libraries it opens to stderr, those opened
    // while the program runs included. That is how the test sees whether libavfilter was needed.
    const std::map<std::string, std::string> trace = {{"LD_DEBUG", "files"}};
    struct Case {
        std::vector<std::string> args;
        bool loaded;
        // False for a run that asks for magnification means that a refusal is expected.
        bool magnified;
    };
    // Two runs ask for a factor of 2: the thin ring gets it, the drawing with 3-pixel strokes is
    // refused. The other two show that neither help nor a plain conversion opens the library.
    const Case cases[] = {
        {{"-h"}, false, false},
        {{thin.string(), "-o", "plain.sdf"}, false, false},
        {{thin.string(), "-o", "magnified.sdf", "--image-preprocessing-mode", "mb", "--image-magnifying-factor", "2"},
         true, true},
        {{drawn.string(), "-o", "kept.sdf", "--image-preprocessing-mode", "mb", "--image-magnifying-factor", "2"},
         false, false},
    };
    for (const Case& c : cases) {
        const Result result = run(c.args, trace);
        // The loader's trace makes stderr long, so a failure prints its first 2000 characters.
        EXPECT_EQ(0, result.status) << c.args.back() << "\n" << result.err.substr(0, 2000);
        EXPECT_EQ(c.loaded, result.err.find("libavfilter.so") != std::string::npos) << c.args.back();
        const bool refused = result.err.find("WARNING: The page is not magnified by 2: its strokes are 3 pixels wide "
                                             "already") != std::string::npos;
        // More than three arguments marks the runs that ask for magnification: they have seven,
        // the others one and three. Of those two, the one not magnified must say why, and the
        // remaining runs must not mention it.
        EXPECT_EQ(c.args.size() > 3 && !c.magnified, refused) << result.err.substr(0, 2000);
    }
    // The refused run writes its output too: the refusal is a warning, and the page is read at its
    // own size.
    for (const char* name : {"plain.sdf", "magnified.sdf", "kept.sdf"})
        EXPECT_TRUE(fs::exists(home() / name)) << name;
}
