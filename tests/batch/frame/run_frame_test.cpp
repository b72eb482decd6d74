// Runs the installed talvo-batch through start-up, the batch run and the
// shutdown: settings and work folders, data copies, log, exit statuses.

#include "program_tree.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

using frametest::readFile;
using frametest::Result;
using frametest::RunOptions;
using frametest::writeFile;

namespace {

// The data files the path table checks (ids 13 to 16, 18 to 24, 32 to 45).
const std::vector<std::string> kCheckedDataFiles = {
    "talvo_parameters.txt", "talvo_preferences.txt", "PeriodicTable.txt", "SuperAtom.dat",
    "SuperAtom.ind0", "SuperAtom.ind1", "SuperAtom.ind2", "SuperAtom.ind3", "SuperAtom.ind4", "SuperAtom.ind5",
    "SuperAtom.ind6", "ScoreTable_Line.txt", "ScoreTable_Curve.txt", "OCR_CharFilter.txt",
    "OCR_CharFilter_help.txt", "OCR_CharFilter_line.txt", "OCR_CharAttr.matrix", "OCR_SideFuncTypes.matrix",
    "OCR_CharComp_times.matrix", "OCR_CharComp_helvetica.matrix", "OCR_CharRules.txt", "OCR_NonStd_CharSet.txt",
    "OCR_FontConf.txt", "OCR_LineConf.txt", "OCR_Rewrites.txt"};

// Compared with the whole of stderr, so one additional warning line fails each run that expects
// it.
const std::string kNoInputFile = "\nERROR: No input file is specified\nExiting with an exit code of 64...\n";

// After SetUp the unprivileged user can read the whole scratch folder but write none of it by
// ownership. Each test picks with giveToNobody what that user may write: home alone forces copies
// of the data files, home and root together let the program use its own data folder.
class RunFrameTest : public frametest::ProgramTreeTest {
protected:
    // Hands a folder tree to the unprivileged user.
    static void giveToNobody(const fs::path& top)
    {
        // lchown changes a symbolic link itself and leaves its target alone, which could lie
        // outside the tree. A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(0, lchown(top.c_str(), frametest::kNobody, frametest::kNobody));
        for (fs::recursive_directory_iterator entry(top), end; entry != end; ++entry)
            ASSERT_EQ(0, lchown(entry->path().c_str(), frametest::kNobody, frametest::kNobody)) << entry->path();
    }

    // CI runs as root, which every write test lets through.
    bool canDropPrivileges() const { return geteuid() == 0; }

    // Whatever the umask was, the unprivileged user can read the scratch
    // folder and run the program.
    static void makeWorldReadable(const fs::path& top)
    {
        const auto open = [](const fs::path& path) {
            const fs::file_status status = fs::symlink_status(path);
            if (fs::is_symlink(status))
                return;
            // add_perms only adds bits, so nothing the owner had is lost: a folder with 0700
            // becomes 0755, a plain file with 0600 becomes 0644. The execute bit goes to folders,
            // which need it to be entered, and to files their owner can execute. Links are left
            // out above because changing permissions would follow them to the target.
            fs::permissions(path, fs::add_perms | fs::others_read | fs::group_read |
                                      (fs::is_directory(status) || (status.permissions() & fs::owner_exe)
                                           ? fs::others_exe | fs::group_exe
                                           : fs::no_perms));
        };
        open(top);
        for (fs::recursive_directory_iterator entry(top), end; entry != end; ++entry)
            open(entry->path());
    }

    void SetUp() override
    {
        // The base class creates mDir and installs the tree, so the permissions can only be
        // widened afterwards. Files that a test adds later keep the mode they are created with.
        ProgramTreeTest::SetUp();
        makeWorldReadable(mDir);
    }

    // Checks a run that got no input file: status 64, the exact error text, and a report that
    // starts with the options and ends with the empty output setting. what names the run in the
    // failure message, as several tests call this more than once.
    void expectNoInputRun(const Result& result, const std::string& what)
    {
        EXPECT_EQ(64, result.status) << what;
        EXPECT_EQ(kNoInputFile, result.err) << what;
        const std::string report = frametest::afterTitleBox(result.out);
        ASSERT_FALSE(report.empty()) << what << ": " << result.out;
        const std::string beforeTime = frametest::beforeTotalTime(report);
        // "\nOPTIONS:\n" is 10 characters long and the closing block below is 31, so changing
        // either text means changing its number too. What lies between them is not compared.
        EXPECT_EQ("\nOPTIONS:\n", beforeTime.substr(0, 10)) << what;
        EXPECT_EQ("  Create empty output:\n    no\n\n", beforeTime.substr(beforeTime.size() - 31)) << what;
    }
};

} // namespace

TEST_F(RunFrameTest, NoInputFileEndsWithStatus64AfterSettingUpTheFolders)
{
    // The vector type is spelled out because a bare {} would fit both overloads of run.
    expectNoInputRun(run(std::vector<std::string>()), "absolute path");

    const fs::path settings = mRoot / "etc" / "talvo-batch-5.13.16";
    EXPECT_TRUE(fs::is_directory(settings));
    EXPECT_FALSE(fs::exists(settings / "talvo.ini"));
    EXPECT_TRUE(fs::is_directory(workDir() / "tmp"));
    EXPECT_TRUE(fs::is_directory(workDir() / "results"));
    // A writeable program directory keeps its own data folder.
    EXPECT_FALSE(fs::exists(workDir() / "data"));

    const char* path = getenv("PATH");
    // runProgram sets the environment in the child before execvp, so the bare name is looked up in
    // this PATH. The installed bin folder comes first and wins over a talvo-batch elsewhere on the
    // machine.
    const Result bare =
        run(RunOptions{{}, {{"PATH", (mRoot / "bin").string() + ":" + (path ? path : "")}}, "talvo-batch", false});
    expectNoInputRun(bare, "bare name through PATH");

    // An armed timeout adds no wait to the end of the run (one that waited
    // would take the hour); measured against a run without one, with slack
    // for a loaded machine.
    const auto start = std::chrono::steady_clock::now();
    expectNoInputRun(run(std::vector<std::string>()), "without a timeout");
    const auto plain = std::chrono::steady_clock::now() - start;
    const Result timed = run({"--maximum-timeout=1h"});
    // Taking plain off the time since start leaves the duration of the timed run alone. If the
    // plain run took 0.5 seconds, the limit below is 11 seconds, far under the 3600 that waiting
    // out the timeout would need.
    const auto elapsed = std::chrono::steady_clock::now() - start - plain;
    expectNoInputRun(timed, "with a timeout");
    EXPECT_LT(elapsed, 2 * plain + std::chrono::seconds(10));
}

TEST_F(RunFrameTest, ConfigurationErrorsEndWithStatus78)
{
    struct Case {
        const char* removed; // below the root
        std::string message;
    };
    // Each case takes away one path and expects the message for that path alone. Removing share
    // also takes share/poppler and share/fonts with it, yet the error must name share itself.
    const std::vector<Case> cases = {
        {"share/poppler", "Could not find Poppler's data directory at '" + (mRoot / "share/poppler").string() + "'"},
        {"data/SuperAtom.dat", "Could not open Super Atom Database at '" + (mRoot / "data/SuperAtom.dat").string() + "'"},
        {"data/OCR_LineConf.txt",
         "Could not open OCR line config file at '" + (mRoot / "data/OCR_LineConf.txt").string() + "'"},
        {"share/fonts", "Could not find the fonts directory at '" + (mRoot / "share/fonts").string() + "'"},
        {"share", "Could not find share directory at '" + (mRoot / "share").string() + "'"},
    };
    // Lies beside the root in the same scratch folder, so a rename is enough to move a file or a
    // whole folder away and back.
    const fs::path saved = mDir / "saved";
    for (const Case& c : cases) {
        fs::rename(mRoot / c.removed, saved);
        // a.png does not exist either. Status 78 instead of 66 shows that the configuration is
        // checked before the input file.
        const Result result = run({"a.png"});
        // Put back before the expectations, so that the next case starts from a complete tree
        // whatever this one gave.
        fs::rename(saved, mRoot / c.removed);
        EXPECT_EQ(78, result.status) << c.removed;
        EXPECT_EQ("", result.out) << c.removed;
        EXPECT_EQ("\nERROR: " + c.message +
                      "\n\nERROR: Failed to properly configure the application settings\n"
                      "Exiting with an exit code of 78...\n",
                  result.err)
            << c.removed;
    }
}

TEST_F(RunFrameTest, ReadOnlyTreeCopiesDataFilesIntoTheWorkFolderOnce)
{
    if (!canDropPrivileges())
        GTEST_SKIP() << "needs root to run the program as the unprivileged user nobody";
    // Only home changes hands. The program tree still belongs to root, so the program cannot write
    // to its data folder and has to turn to the work folder.
    giveToNobody(mDir / "home");
    const RunOptions options{{}, {}, "", true};

    expectNoInputRun(run(options), "first run");
    const fs::path copies = workDir() / "data";
    for (const std::string& name : kCheckedDataFiles) {
        // readFile gives an empty string for a missing file, so the copy's existence is asserted
        // before the contents are compared.
        ASSERT_TRUE(fs::is_regular_file(copies / name)) << name;
        EXPECT_EQ(readFile(mRoot / "data" / name), readFile(copies / name)) << name;
    }
    // Unchecked backups are not copied.
    EXPECT_FALSE(fs::exists(copies / "SuperAtom_dat.bk"));
    // The settings folder that a writeable tree gets under etc cannot be made here.
    EXPECT_FALSE(fs::exists(mRoot / "etc" / "talvo-batch-5.13.16"));

    // Existing copies stay as they are; only a missing one comes back.
    writeFile(copies / "talvo_preferences.txt", "# changed\n");
    fs::remove(copies / "OCR_FontConf.txt");
    expectNoInputRun(run(options), "second run");
    EXPECT_EQ("# changed\n", readFile(copies / "talvo_preferences.txt"));
    EXPECT_EQ(readFile(mRoot / "data" / "OCR_FontConf.txt"), readFile(copies / "OCR_FontConf.txt"));
}

// A home on a file system of its own (a tmpfs, a partition of its own):
// the copies cannot be made by copy_file_range and are read and written.
TEST_F(RunFrameTest, WorkFolderOnAnotherFileSystemGetsItsCopies)
{
    if (!canDropPrivileges())
        GTEST_SKIP() << "needs root to run the program as the unprivileged user nobody";
    const fs::path shm = "/dev/shm";
    // Different st_dev values mean different file systems. On machines where both paths share one,
    // the test would not reach the case it is for and is skipped.
    struct stat tree, memory;
    if (stat(mRoot.c_str(), &tree) != 0 || stat(shm.c_str(), &memory) != 0 || tree.st_dev == memory.st_dev)
        GTEST_SKIP() << "needs /dev/shm on another file system than " << mRoot;
    const fs::path home = shm / fs::unique_path("frame-home-%%%%-%%%%-%%%%");
    fs::create_directory(home);
    giveToNobody(home);
    // The HOME entry in env is applied after runProgram has set its own, so it replaces the usual
    // home; the working directory stays mDir / "home". workDir() still refers to the usual home,
    // hence the path written out below.
    expectNoInputRun(run(RunOptions{{}, {{"HOME", home.string()}}, "", true}), "home on another file system");
    const fs::path copies = home / ".talvo-batch-4-fennick" / "data";
    for (const std::string& name : kCheckedDataFiles) {
        // EXPECT instead of ASSERT lets the test reach remove_all at its end. TearDown deletes
        // only mDir, so a folder left under /dev/shm would stay there.
        EXPECT_TRUE(fs::is_regular_file(copies / name)) << name;
        EXPECT_EQ(readFile(mRoot / "data" / name), readFile(copies / name)) << name;
    }
    fs::remove_all(home);
}

TEST_F(RunFrameTest, EmptyOrUnreadableDataFilesEndLikeMissingOnes)
{
    struct Case {
        const char* name;
        std::string message;
        bool unreadable; // else empty
    };
    const std::string data = (mRoot / "data").string();
    const std::vector<Case> cases = {
        {"PeriodicTable.txt", "Could not open periodic table file at '" + data + "/PeriodicTable.txt'", false},
        {"talvo_parameters.txt", "Could not open parameter file at '" + data + "/talvo_parameters.txt'", false},
        {"SuperAtom.dat", "Could not open Super Atom Database at '" + data + "/SuperAtom.dat'", false},
        {"ScoreTable_Line.txt", "Could not open line score table file at '" + data + "/ScoreTable_Line.txt'", false},
        {"OCR_CharRules.txt", "Could not open OCR character rules file at '" + data + "/OCR_CharRules.txt'", false},
        {"SuperAtom.dat", "Could not open Super Atom Database at '" + data + "/SuperAtom.dat'", true},
        {"OCR_FontConf.txt", "Could not open OCR font config file at '" + data + "/OCR_FontConf.txt'", true},
    };
    if (canDropPrivileges()) {
        giveToNobody(mDir / "home");
        // With the root handed over as well, the data folder is writeable for the program and used
        // in place. Otherwise it would work on copies, and the paths in the messages would not
        // match.
        giveToNobody(mRoot);
    }
    for (const Case& c : cases) {
        if (c.unreadable && !canDropPrivileges())
            continue; // root reads every file
        const fs::path file = mRoot / "data" / c.name;
        // Kept for the restore after the run. SuperAtom.dat appears twice in the table, first
        // emptied and later made unreadable, so the second case relies on the first having put its
        // content back.
        const std::string content = readFile(file);
        if (c.unreadable) {
            // Mode 0 shuts out the file's owner too, which matters as nobody owns the tree by now.
            ASSERT_EQ(0, chmod(file.c_str(), 0));
        } else {
            writeFile(file, "");
        }
        const Result result = run(RunOptions{{"a.png"}, {}, "", canDropPrivileges()});
        if (c.unreadable) {
            ASSERT_EQ(0, chmod(file.c_str(), 0644));
        } else {
            writeFile(file, content);
        }
        EXPECT_EQ(78, result.status) << c.name;
        EXPECT_EQ("", result.out) << c.name;
        EXPECT_EQ("\nERROR: " + c.message +
                      "\n\nERROR: Failed to properly configure the application settings\n"
                      "Exiting with an exit code of 78...\n",
                  result.err)
            << c.name;
    }
    // The program's own data folder was used, not a copy.
    EXPECT_FALSE(fs::exists(workDir() / "data"));
}

TEST_F(RunFrameTest, LogOfAFailingDocument)
{
    const fs::path folder = mDir / "in";
    fs::create_directories(folder);
    const fs::path input = folder / "a&b.png";
    writeFile(input, "not a picture");

    const Result result = run({"--log", input.string()});
    EXPECT_EQ(65, result.status);
    EXPECT_EQ("\nERROR: The input file has an invalid file format\nExiting with an exit code of 65...\n", result.err);
    // The announced path shows each & doubled, so a&b.log appears as a&&b.log, while the file on
    // disk keeps the single &.
    const std::string announcement = "\nWriting log file under '\"" + folder.string() + "/a&&b.log\"'\n";
    const std::string loading = "\nLoading document from '" + input.string() + "'...\n";
    const std::string report = frametest::beforeTotalTime(result.out);
    EXPECT_EQ(announcement + loading, report.substr(report.size() - announcement.size() - loading.size()));

    const std::string log = readFile(folder / "a&b.log");
    // The date differs from run to run, so the log is compared in two pieces around it: this head,
    // then the rest from 25 characters further on, which are the 24 of asctime and its line break.
    const std::string head = "\n" + std::string(83, '-') + "\n Time and date:  ";
    EXPECT_EQ(head, log.substr(0, head.size()));
    // asctime: "Www Mmm dd hh:mm:ss yyyy\n"
    EXPECT_EQ('\n', log[head.size() + 24]) << log;
    const std::string rest = log.substr(head.size() + 25);
    EXPECT_EQ(" Input document: \"" + folder.string() + "/a&&b.png\"\n Software:       Talvo Batch\n"
                  " Vendor:         Norvane Ltd.\n" + std::string(83, '-') + "\n\n" + loading +
                  "\nThe input file has an invalid file format\n",
              rest);

    // Without the option no log and no announcement.
    fs::remove(folder / "a&b.log");
    const Result quiet = run({input.string()});
    EXPECT_EQ(65, quiet.status);
    EXPECT_EQ(std::string::npos, quiet.out.find("Writing log file"));
    EXPECT_FALSE(fs::exists(folder / "a&b.log"));
}

TEST_F(RunFrameTest, UncreatableLogIsReportedAndTheRunGoesOn)
{
    // A plain file in the place of a folder: plain/x can be created by no one, not even root, so
    // this test needs no change of user.
    const fs::path file = mDir / "plain";
    writeFile(file, "x");
    const fs::path input = mDir / "missing.png";

    const Result result = run({"-d", (file / "x").string(), "--log", input.string()});
    // The status is that of the missing input, as the failed log counts only as a warning.
    EXPECT_EQ(66, result.status);
    const std::string log = (file / "x" / "missing.log").string();
    EXPECT_NE(std::string::npos, result.out.find("\nWriting log file under '\"" + log + "\"'\n\nLoading document from '"))
        << result.out;
    // The log is named after the input, missing.png giving missing.log in the folder passed with
    // -d. The warning has to come before the input error.
    EXPECT_EQ("\nWARNING: Could not create the log file \"" + log +
                  "\"\n\nERROR: Cannot find the input file\nReason: " + input.string() +
                  ": No such file or directory\nExiting with an exit code of 66...\n",
              result.err);
}

TEST_F(RunFrameTest, UnreadableInputIsAFileThatCannotBeOpened)
{
    if (!canDropPrivileges())
        GTEST_SKIP() << "needs root to run the program as the unprivileged user nobody";
    giveToNobody(mDir / "home");
    // Every loader's way of failing on a file it may not read.
    for (const char* name : {"scan.png", "scan.tif", "paper.pdf", "page.html"}) {
        const fs::path input = mDir / "home" / name;
        writeFile(input, "x");
        ASSERT_EQ(0, chmod(input.c_str(), 0));
        // The name is passed relative to home, the working directory, while the messages are
        // expected to show the full path.
        const Result result = run(RunOptions{{name}, {}, "", true});
        EXPECT_EQ(66, result.status) << name;
        const std::string block = "\nERROR: Cannot open the input file\nReason: " + input.string() +
                                  ": Permission denied\nExiting with an exit code of 66...\n";
        // Only the end of stderr is compared, so a loader may print lines of its own first. The
        // size check keeps the subtraction below from wrapping around.
        ASSERT_GE(result.err.size(), block.size()) << name << result.err;
        EXPECT_EQ(block, result.err.substr(result.err.size() - block.size())) << name;
        EXPECT_NE(std::string::npos, result.out.find("\nLoading document from '" + input.string() + "'...\n"))
            << result.out;
    }
}
