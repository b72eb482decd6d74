// Runs the installed talvo-batch on a white picture and checks what result
// writing prints, which files it keeps and how the run ends.

#include "../../frame/program_tree.h"
#include "../document_test_support.h"
#include "../program_runs.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

using frametest::Result;

// Runs the program on small pictures in the fixture's home folder and compares three things with
// what each case expects: the error stream, mostly as a whole, phrases of the standard output, and
// the names left in the folder. Small builders compose the expected messages, so a case lists only
// what differs. Loops over cases clear the folder before a run, because whatever is left there
// counts as a result. The last test starts the program in the background instead, to signal it
// while it writes.
const char *const kXmllint = "/usr/bin/xmllint";
const char *const kObabel = "/usr/bin/obabel";

// Moves on by one character after a hit, so overlapping hits would count too; the phrases searched
// for here cannot overlap themselves.
int countOf(const std::string &text, const std::string &part)
{
    int count = 0;
    for (std::string::size_type at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The exit status is dropped: a command that fails shows up as empty or short output, which the
// comparisons then catch.
std::string capture(const std::string &command)
{
    std::string out;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        size_t count = 0;
        // Reads to the end before closing, so that the command never meets a closed pipe while it
        // still writes.
        while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.append(buffer, count);
        pclose(pipe);
    }
    return out;
}

class SerializerProgramTest : public frametest::ProgramTreeTest {
protected:
    void SetUp() override
    {
        // The base class goes first, since copying a file does not create the home folder it goes
        // to.
        frametest::ProgramTreeTest::SetUp();
        fs::copy_file(doctest::fixture("blank.png"), home() / "blank.png");
    }

    fs::path home() const { return mDir / "home"; }

    // Names in the home folder other than the inputs.
    std::set<std::string> outputs() const
    {
        // Folders count as well as files. Pictures and names with a leading dot are left out, so
        // inputs added by a test need no mention in its expectations.
        std::set<std::string> names;
        for (fs::directory_iterator it(home()), end; it != end; ++it) {
            const std::string name = it->path().filename().string();
            if (name.find(".png") == std::string::npos && name[0] != '.')
                names.insert(name);
        }
        return names;
    }

    void clearOutputs()
    {
        // The set of names is complete before the first removal, so deleting does not disturb a
        // directory walk. remove_all is needed because one test puts a folder where a file would
        // go.
        for (const std::string &name : outputs())
            fs::remove_all(home() / name);
    }

    // The warning of an option that the format does not take.
    static std::string ignoredWarning(const std::string &option, const std::string &format)
    {
        // Messages start and end with a newline, so expected error streams are built by joining
        // them in order.
        return "\nWARNING: The option '" + option + "' is not valid for the '" + format +
               "' format and is ignored\n";
    }

    static std::string exitBlock(const char *kind, const std::string &message, int status)
    {
        // Used with status 0 too: a run that ends with a warning still prints its exit code.
        return "\n" + std::string(kind) + ": " + message + "\nExiting with an exit code of " + std::to_string(status) +
               "...\n";
    }

    std::string xpath(const std::string &file, const std::string &expression) const
    {
        // The expression stands in single quotes for the shell and must not contain any. When
        // xmllint fails the result is an empty string, which differs from the values expected
        // here.
        std::string value = capture(std::string(kXmllint) + " --xpath '" + expression + "' '" +
                                    (home() / file).string() + "' 2>/dev/null");
        // xmllint ends its answer with a newline that is no part of the value.
        while (!value.empty() && value.back() == '\n')
            value.pop_back();
        return value;
    }

    // A file of the home folder as the run names it: as given on the command
    // line, or resolved when the frame made the input path absolute.
    std::string shown(const Result &result, const std::string &name) const
    {
        // Decided from the loading line of the same run: if the home path follows the quote there,
        // the expected names get the home path too, otherwise "blank.sdf" stays as it is.
        const bool resolved = result.out.find("Loading document from '" + home().string()) != std::string::npos;
        return resolved ? (home() / name).string() : name;
    }
};

// One text for two places: the warning after a single file among several, and the block that ends
// the run.
const std::string kNoStructure = "No structure has been saved";

} // namespace

TEST_F(SerializerProgramTest, BlankPictureEndsWithTheNoStructureWarning)
{
    const Result result = run({"blank.png"});
    EXPECT_EQ(0, result.status) << result.err;
    // The format is announced even though nothing comes of it; only the closing lines must be
    // missing.
    EXPECT_NE(std::string::npos,
              result.out.find("\nSaving results in 'sdf' format\nunder '" + shown(result, "blank.sdf") + "'...\n"))
        << result.out;
    EXPECT_EQ(std::string::npos, result.out.find("Finished saving")) << result.out;
    EXPECT_EQ(std::string::npos, result.out.find("Saved '")) << result.out;
    // Compared as a whole, so any further message on the error stream fails the test.
    EXPECT_EQ(exitBlock("WARNING", kNoStructure, 0), result.err);
    EXPECT_TRUE(outputs().empty());
}

TEST_F(SerializerProgramTest, EmptyXmlResultDescribesThePicture)
{
    if (!fs::exists(kXmllint))
        GTEST_SKIP() << "xmllint is not installed";
    const Result result = run({"-f", "xml", "--create-empty-output", "blank.png"});
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ("", result.err);
    EXPECT_NE(std::string::npos,
              result.out.find("\nSaving results in 'xml' format\nunder '" + shown(result, "blank.xml") +
                              "'...\nSaved '" + shown(result, "blank.xml") +
                              "' as an empty output\nFinished saving results in 'xml' format\n"))
        << result.out;
    // The exact set also rules out a leftover temporary file or a log.
    ASSERT_EQ(std::set<std::string>{"blank.xml"}, outputs());

    struct Check {
        const char *expression;
        std::string value;
    };
    // string() and count() give plain text, and a missing attribute gives an empty string, so
    // absence fails like a wrong value. The picture of 200 by 100 is its own page: its place in
    // the document starts at 0, 0 and has the same size.
    const Check checks[] = {
        {"string(/ocsr/@description)", "Optical Chemical Structure Recognition"},
        {"string(/ocsr/@software)", "Talvo Batch"},
        {"string(/ocsr/@version)", "5.13.16"},
        {"string(/ocsr/@vendor)", "Norvane Ltd."},
        {"count(/ocsr/document)", "1"},
        {"string(/ocsr/document/@type)", "image"},
        {"string(/ocsr/document/@file)", shown(result, "blank.png")},
        {"count(//page)", "1"},
        {"string(//page/@id)", "1"},
        {"count(//page/image)", "1"},
        {"string(//image/@id)", "1"},
        {"string(//image/@width)", "200"},
        {"string(//image/@height)", "100"},
        {"string(//image/@document-x)", "0"},
        {"string(//image/@document-y)", "0"},
        {"string(//image/@document-width)", "200"},
        {"string(//image/@document-height)", "100"},
        {"count(//structure)", "0"},
    };
    for (const Check &check : checks)
        EXPECT_EQ(check.value, xpath("blank.xml", check.expression)) << check.expression;
}

TEST_F(SerializerProgramTest, FormatsWithoutStructuresKeepOnlyWhatTheyMay)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> saved; // announced as empty outputs, in order
        bool warning;
        int finished;
    };
    // Without structures, skc ends quietly even though the option is not given. SDfile and CML
    // keep empty files when asked. Molfile and InChI refuse the option, keep nothing and so end
    // with the warning.
    const Case cases[] = {
        {{"-f", "skc", "blank.png"}, {}, false, 0},
        {{"-f", "sdf,cml", "--create-empty-output", "blank.png"}, {"blank.sdf", "blank.cml"}, false, 2},
        {{"-f", "mol", "--create-empty-output", "blank.png"}, {}, true, 0},
        {{"-f", "inchi", "--create-empty-output", "blank.png"}, {}, true, 0},
    };
    for (const Case &c : cases) {
        // The format list also serves as the format's name in the ignored-option warning; this
        // works because the cases with a warning list a single format.
        const std::string what = c.args[1];
        clearOutputs();
        const Result result = run(c.args);
        EXPECT_EQ(0, result.status) << what << result.err;
        const std::string ignored = c.warning ? ignoredWarning("create-empty-output", what) : "";
        EXPECT_EQ(ignored + (c.warning ? exitBlock("WARNING", kNoStructure, 0) : ""), result.err) << what;
        EXPECT_EQ(c.finished, countOf(result.out, "Finished saving results in '")) << what << result.out;
        EXPECT_EQ(static_cast<int>(c.saved.size()), countOf(result.out, "Saved '")) << what << result.out;
        std::set<std::string> expected;
        // Each search starts where the last one hit, so the names must appear in the listed order.
        // After a miss the position is npos and later searches miss too.
        std::string::size_type at = 0;
        for (const std::string &name : c.saved) {
            expected.insert(name);
            at = result.out.find("Saved '" + shown(result, name) + "' as an empty output\n", at);
            EXPECT_NE(std::string::npos, at) << what << ": " << name << "\n" << result.out;
        }
        EXPECT_EQ(expected, outputs()) << what;
    }
    // The skc run announced its format and nothing else.
    clearOutputs();
    const Result skc = run({"-f", "skc", "blank.png"});
    EXPECT_NE(std::string::npos,
              skc.out.find("\nSaving results in 'skc' format\nunder '" + shown(skc, "blank.skc") + "'...\n"))
        << skc.out;

    EXPECT_EQ(0u, frametest::readFile(home() / "blank.sdf").size());
    clearOutputs();
    // The file of the earlier case was cleared, so CML is written once more to look inside.
    run({"-f", "cml", "--create-empty-output", "blank.png"});
    if (fs::exists(kXmllint)) {
        // An empty CML result is still a document: its root element is there, with no element
        // below it.
        EXPECT_EQ("cml", xpath("blank.cml", "name(/*)"));
        EXPECT_EQ("0", xpath("blank.cml", "count(/*/*)"));
    }
}

TEST_F(SerializerProgramTest, OutputFailuresEndWithTheirCodesAndLeaveNoTemporaryFile)
{
    struct Case {
        std::vector<std::string> args;
        bool folderInTheWay;
        std::string message;
        int status;
    };
    // The first case fails on a target folder that does not exist, the second on a folder that
    // already holds the name of the result.
    const Case cases[] = {
        {{"blank.png", "-d", "no-such-dir"}, false, "Cannot open the output file", 73},
        {{"-f", "xml", "--create-empty-output", "blank.png"}, true, "Cannot write the output file", 74},
    };
    for (const Case &c : cases) {
        clearOutputs();
        // Has to come after clearOutputs, which would remove this folder again.
        if (c.folderInTheWay)
            fs::create_directory(home() / "blank.xml");
        const Result result = run(c.args);
        EXPECT_EQ(c.status, result.status) << c.message << result.err;
        // Position 0 means that nothing is printed before the error. The end is checked
        // separately, so other text may stand between the message and the exit line.
        EXPECT_EQ(0, result.err.find("\nERROR: " + c.message + "\n")) << result.err;
        EXPECT_NE(std::string::npos, result.err.find("Exiting with an exit code of " + std::to_string(c.status)))
            << result.err;
        EXPECT_EQ(std::string::npos, result.out.find("Saved '")) << result.out;
        EXPECT_EQ(std::string::npos, result.out.find("Finished saving")) << result.out;
        EXPECT_FALSE(fs::exists(home() / "blank.tmp"));
        // The program must not make the missing folder by itself.
        EXPECT_FALSE(fs::exists(home() / "no-such-dir"));
        // Covers both cases: the folder in the way is still a folder afterwards, and where there
        // was none, none appears.
        EXPECT_EQ(c.folderInTheWay, fs::is_directory(home() / "blank.xml"));
    }
}

TEST_F(SerializerProgramTest, SeveralInputsGoOnAfterAFileWithoutStructures)
{
    // The copy is a picture by name, so clearOutputs keeps it from case to case.
    fs::copy_file(home() / "blank.png", home() / "second.png");
    struct Case {
        std::vector<std::string> args;
        std::set<std::string> files;
        int fileWarnings;
        bool exitWarning;
        std::string firstWarning;
    };
    // In the first case the same text comes three times: once after each of the two files and once
    // more in the block that ends the run. As soon as something is saved of each file, all three
    // are gone.
    const Case cases[] = {
        {{"blank.png", "second.png"}, {}, 2, true, ""},
        {{"--create-empty-output", "blank.png", "second.png"}, {"blank.sdf", "second.sdf"}, 0, false, ""},
        // Each file keeps its SDfile and its molfile keeps nothing: something
        // was saved of each, and the molfile's ignored option is said once.
        {{"-f", "sdf,mol", "--create-empty-output", "blank.png", "second.png"},
         {"blank.sdf", "second.sdf"},
         0,
         false,
         ignoredWarning("create-empty-output", "mol")},
    };
    for (const Case &c : cases) {
        clearOutputs();
        const Result result = run(c.args);
        EXPECT_EQ(0, result.status) << result.err;
        // Two loading lines show that the second input was reached although the first gave
        // nothing.
        EXPECT_EQ(2, countOf(result.out, "Loading document from '")) << result.out;
        EXPECT_EQ(2, countOf(result.out, "Saving results in 'sdf' format")) << result.out;
        EXPECT_EQ(static_cast<int>(c.files.size()), countOf(result.out, "Saved '")) << result.out;
        // Built in the order of printing: ignored options, then one warning per file, then the
        // exit block.
        std::string expectedErr = c.firstWarning;
        for (int i = 0; i < c.fileWarnings; ++i)
            expectedErr += "\nWARNING: " + kNoStructure + "\n";
        if (c.exitWarning)
            expectedErr += exitBlock("WARNING", kNoStructure, 0);
        EXPECT_EQ(expectedErr, result.err);
        EXPECT_EQ(c.files, outputs());
    }
}

TEST_F(SerializerProgramTest, LogIndentsTheSavedLineBelowItsFormat)
{
    const Result result = run({"--log", "--create-empty-output", "blank.png"});
    EXPECT_EQ(0, result.status) << result.err;
    const std::string log = frametest::readFile(home() / "blank.log");
    auto indentOf = [&](const std::string &text) {
        const std::string::size_type at = log.find(text);
        if (at == std::string::npos) {
            // Reports the missing text with the whole log and returns 0, so that the comparison
            // can go on; the test has failed by then.
            ADD_FAILURE() << "no '" << text << "' in the log:\n" << log;
            return std::string::size_type(0);
        }
        // For text on the first line rfind gives npos, and adding 1 wraps it to 0, the start of
        // the log.
        const std::string::size_type lineStart = log.rfind('\n', at) + 1;
        return at - lineStart;
    };
    // The saved line stands two columns further in, and the closing line returns to the column of
    // the announcement.
    EXPECT_EQ(indentOf("Saving results in 'sdf' format") + 2, indentOf("Saved '"));
    EXPECT_EQ(indentOf("Saving results in 'sdf' format"), indentOf("Finished saving results in 'sdf' format"));
}

TEST_F(SerializerProgramTest, EmptyOutputOfEveryFormatThatKeepsOne)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> saved;   // empty outputs, in order
        std::vector<std::string> ignored; // formats that do not take the option, in order
        bool noStructure;                 // the run ends with the warning
    };
    // One kept file is enough to avoid the final warning, as with "inchi,cml", where InChI only
    // has its option refused. "mol,rg,cdx" keeps nothing and ends with it.
    const Case cases[] = {
        {{"-f", "sdf,mol,cml"}, {"blank.sdf", "blank.cml"}, {"mol"}, false},
        {{"-f", "inchi,cml"}, {"blank.cml"}, {"inchi"}, false},
        {{"-f", "sdf,mol,inchi,cml,cdx"}, {"blank.sdf", "blank.cml"}, {"mol", "inchi", "cdx"}, false},
        {{"-f", "mol,rg,cdx"}, {}, {"mol", "rg", "cdx"}, true},
        {{"-f", "xml,qln"}, {"blank.xml", "blank.qln"}, {}, false},
    };
    for (const Case &c : cases) {
        const std::string what = c.args[1];
        clearOutputs();
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--create-empty-output", "blank.png"});
        const Result result = run(args);
        EXPECT_EQ(0, result.status) << what << result.err;
        std::string expectedErr;
        for (const std::string &format : c.ignored)
            expectedErr += ignoredWarning("create-empty-output", format);
        if (c.noStructure)
            expectedErr += exitBlock("WARNING", kNoStructure, 0);
        EXPECT_EQ(expectedErr, result.err) << what;
        std::set<std::string> expected(c.saved.begin(), c.saved.end());
        EXPECT_EQ(expected, outputs()) << what;
        std::string::size_type at = 0;
        for (const std::string &name : c.saved) {
            at = result.out.find("Saved '" + shown(result, name) + "' as an empty output\n", at);
            EXPECT_NE(std::string::npos, at) << what << ": " << name << "\n" << result.out;
        }
        // A format that refuses the option prints no closing line: "sdf,mol,inchi,cml,cdx" names
        // five formats but finishes two.
        EXPECT_EQ(static_cast<int>(c.saved.size()), countOf(result.out, "Finished saving results in '"))
            << what << result.out;
    }
}

TEST_F(SerializerProgramTest, OptionsAFormatDoesNotTakeAreNamed)
{
    // Unlike the warnings per format, this one concerns the combination of options and comes once,
    // however many formats are listed.
    const std::string mergeAlone =
        "\nWARNING: The option 'merge-structures' is valid only in 'per-page' or 'per-image' export mode and is "
        "ignored\n";
    struct Case {
        std::vector<std::string> args;
        std::string warnings;
    };
    // Warnings are grouped by format, not by option: for "cdx,xml" the one for cdx comes first,
    // then both for xml. CDX takes the export per page but not the merging, XML takes neither.
    const Case cases[] = {
        {{"--export-per-page", "-f", "mol"}, ignoredWarning("export-per-page", "mol")},
        {{"--export-per-image", "-f", "inchi,rg"},
         ignoredWarning("export-per-image", "inchi") + ignoredWarning("export-per-image", "rg")},
        {{"--export-per-page", "--merge-structures", "-f", "cdx,xml"},
         ignoredWarning("merge-structures", "cdx") + ignoredWarning("export-per-page", "xml") +
             ignoredWarning("merge-structures", "xml")},
        {{"--merge-structures", "-f", "sdf,cml"}, mergeAlone},
        {{"--export-per-page", "--merge-structures", "-f", "sdf,cml"}, ""},
    };
    for (const Case &c : cases) {
        clearOutputs();
        std::vector<std::string> args = c.args;
        args.push_back("blank.png");
        const Result result = run(args);
        EXPECT_EQ(0, result.status) << result.err;
        // The picture is blank, so the final warning follows in every case, also where all options
        // are accepted.
        EXPECT_EQ(c.warnings + exitBlock("WARNING", kNoStructure, 0), result.err) << c.args[1];
    }
}

// Two drawings side by side in one picture: one image of one page.
TEST_F(SerializerProgramTest, MergedStructuresAreOneRecordPerPageOrImage)
{
    if (!fs::exists(kObabel))
        GTEST_SKIP() << "obabel is not installed";
    fs::copy_file(doctest::fixture("two-drawings.png"), home() / "two.png");
    struct Case {
        std::vector<std::string> args;
        int records;   // of the SDfile
        int molecules; // of the CML document
        int fragments; // of the SDfile's first record
    };
    // Merged, the two drawings share one record of two fragments; otherwise each has its own
    // record, and the first holds one fragment.
    const Case cases[] = {
        {{"--export-per-image", "--merge-structures"}, 1, 1, 2},
        {{"--export-per-page", "--merge-structures"}, 1, 1, 2},
        {{"--export-per-image"}, 2, 2, 1},
        // Not per page or per image: nothing to merge into.
        {{"--merge-structures"}, 2, 2, 1},
    };
    for (const Case &c : cases) {
        clearOutputs();
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-f", "sdf,cml", "two.png"});
        const Result result = run(args);
        const std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(0, result.status) << what << result.err;
        ASSERT_EQ((std::set<std::string>{"two.sdf", "two.cml"}), outputs()) << what << result.out;
        const std::string sdfile = frametest::readFile(home() / "two.sdf");
        // The line of four dollar signs closes each record of an SDfile, so counting it counts the
        // records.
        EXPECT_EQ(c.records, countOf(sdfile, "$$$$\n")) << what;
        // Only the first record is converted.
        const std::string smiles =
            capture(std::string(kObabel) + " -isdf '" + (home() / "two.sdf").string() + "' -l 1 -osmi 2>/dev/null");
        // A dot in a SMILES separates unconnected parts, so "C.C" gives 1 + 1 = 2. Cutting at the
        // tab keeps dots in the title that follows out of the count.
        EXPECT_EQ(c.fragments, 1 + countOf(smiles.substr(0, smiles.find('\t')), ".")) << what << smiles;
        if (fs::exists(kXmllint)) {
            EXPECT_EQ(std::to_string(c.molecules), xpath("two.cml", "count(/cml/molecule)")) << what;
        }
    }
}

// Interrupts runs that write every format of a picture with structures: at
// the moment a temporary output file appears, and at moments spread over
// the run.
TEST_F(SerializerProgramTest, InterruptLeavesNoTemporaryFile)
{
    fs::copy_file(doctest::fixture("molecule.png"), home() / "molecule.png");
    // A folder apart from the home folder and from the files that take the run's standard output,
    // so the watch reports only what is created among the results.
    const fs::path out = mDir / "out";
    struct Case {
        int temporaryFile; // interrupt when the n-th temporary file appears; 0: after delayMs
        int delayMs;
    };
    // Four runs are triggered by a file; the loop adds 13 more, from 100 to 2500 ms in steps of
    // 200.
    std::vector<Case> cases = {{1, 0}, {2, 0}, {4, 0}, {7, 0}};
    for (int delay = 100; delay <= 2500; delay += 200)
        cases.push_back({0, delay});
    // Proves that the test hit its target: if the signals came before or after the writing, the
    // folder would be free of temporary files without showing anything.
    int interruptedWhileSaving = 0;
    for (const Case &c : cases) {
        const std::string what =
            c.temporaryFile ? "at temporary file " + std::to_string(c.temporaryFile) : std::to_string(c.delayMs) + " ms";
        fs::remove_all(out);
        fs::create_directory(out);
        // The watch belongs to the folder just made, so each case needs a new one. It must be in
        // place before the program starts, or early files would be missed.
        const int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, out.c_str(), IN_CREATE), 0);
        runtest::Run run;
        run.args = {"-f", "sdf,mol,rg,cdx,inchi,qln,cml,xml", "molecule.png", "-d", out.string()};
        run.home = home();
        run.cwd = home();
        run.outputStem = mDir / "interrupted";
        const runtest::Started started = runtest::start(mProgram, run);
        // Must stop here after a failed start: the pid would be -1, and kill with -1 signals every
        // process the user may signal.
        ASSERT_GT(started.pid, 0);
        if (c.temporaryFile) {
            int seen = 0;
            // inotify events are read in place through a cast pointer, so the buffer needs their
            // alignment.
            char buffer[4096] __attribute__((aligned(__alignof__(struct inotify_event))));
            while (seen < c.temporaryFile) {
                pollfd poll = {watch, POLLIN, 0};
                // Gives up after a minute without an event, for instance when the run ended early;
                // the count below then fails the case, and the process is still signalled and
                // collected.
                if (::poll(&poll, 1, 60000) <= 0)
                    break;
                const ssize_t length = read(watch, buffer, sizeof(buffer));
                for (ssize_t at = 0; at < length;) {
                    const inotify_event *event = reinterpret_cast<const inotify_event *>(buffer + at);
                    const std::string name = event->len ? event->name : "";
                    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
                        ++seen;
                    // Events vary in length: the header is followed by len bytes of padded name,
                    // and both must be skipped to reach the next one.
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
            // One read may bring several creations when the machine is busy.
            EXPECT_LE(c.temporaryFile, seen) << what;
        } else {
            usleep(static_cast<useconds_t>(c.delayMs) * 1000);
        }
        // Harmless if the run has already ended: until waitpid collects it, its pid cannot go to
        // another process.
        kill(started.pid, SIGINT);
        int status = 0;
        // Waits directly, not through runtest::finish, which reports no signal.
        ASSERT_EQ(started.pid, waitpid(started.pid, &status, 0));
        close(watch);
        // Counts only runs that the signal itself ended after saving had been announced; a run
        // that finished first or was stopped while loading does not count.
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT && frametest::readFile(run.outputStem.string() + ".out")
                                                                         .find("Saving results in") != std::string::npos)
            ++interruptedWhileSaving;
        // Holds however the run ended. Finished results may stay, only the temporary ones must be
        // gone.
        for (fs::directory_iterator it(out), end; it != end; ++it)
            EXPECT_NE(".tmp", it->path().extension().string()) << what << ": " << it->path().filename();
    }
    // The moments did fall into the saving.
    EXPECT_GE(interruptedWhileSaving, 4);
}
