// Runs the installed talvo-batch on office documents.

#include "../../program_runs.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = boost::filesystem;

namespace {

using frametest::Result;

// An unset variable gives an empty string, so callers need not tell it from an empty one.
std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool officeAvailable()
{
    // The test for emptiness comes first, because without a folder the path would be /soffice in
    // the root directory.
    return !env("UNO_PATH").empty() && access((env("UNO_PATH") + "/soffice").c_str(), X_OK) == 0;
}

// A macro, because FAIL and GTEST_SKIP return from the function they stand in and would leave only
// a helper, not the test. With TALVO_OFFICE_REQUIRED set to 1 a missing office fails the test
// instead of skipping it.
#define REQUIRE_OFFICE()                                                                 \
    do {                                                                                 \
        if (!officeAvailable()) {                                                        \
            if (env("TALVO_OFFICE_REQUIRED") == "1")                                     \
                FAIL() << "soffice not found in UNO_PATH '" << env("UNO_PATH") << "'";   \
            GTEST_SKIP() << "soffice not found in UNO_PATH '" << env("UNO_PATH") << "'"; \
        }                                                                                \
    } while (0)

// The processes whose environment holds HOME=home (our office programs).
std::vector<pid_t> processesWithHome(const fs::path& home)
{
    std::vector<pid_t> found;
    // Compared with whole entries, so that a HOME of /a matches neither /a/b nor another variable
    // whose name ends in HOME.
    const std::string entry = "HOME=" + home.string();
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    while (dirent* item = readdir(proc)) {
        // Names in /proc that are not numbers, such as self, give 0 and are passed over. The
        // test's own process is left out too, because TearDown kills what this function returns.
        const pid_t pid = static_cast<pid_t>(std::atoi(item->d_name));
        if (pid <= 0 || pid == getpid())
            continue;
        // The entries of environ are separated by zero bytes, hence the delimiter of getline
        // below.
        const std::string environment = frametest::readFile(fs::path("/proc") / item->d_name / "environ");
        std::istringstream in(environment);
        for (std::string line; std::getline(in, line, '\0');)
            if (line == entry) {
                found.push_back(pid);
                break;
            }
    }
    closedir(proc);
    return found;
}

// Waits up to ten seconds for them to end, all but those of spared.
bool noProcessLeft(const fs::path& home, const std::vector<pid_t>& spared = {})
{
    // A hundred rounds with a pause of 100 ms each make the ten seconds.
    for (int i = 0; i < 100; ++i) {
        bool left = false;
        for (pid_t pid : processesWithHome(home))
            left = left || std::find(spared.begin(), spared.end(), pid) == spared.end();
        if (!left)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// A user's own office with a document open: soffice --headless on it, with
// the given HOME. Ended by its pid when the object goes.
class UserOffice {
public:
    UserOffice(const fs::path& home, const fs::path& document) : mDocument(document)
    {
        const std::string program = env("UNO_PATH") + "/soffice";
        mPid = fork();
        if (mPid == 0) {
            const int quiet = open("/dev/null", O_WRONLY);
            // The child goes to the document's folder, because the office is given the bare file
            // name. Its output goes to /dev/null to keep it out of the test's own.
            if (quiet < 0 || dup2(quiet, 1) < 0 || dup2(quiet, 2) < 0 ||
                chdir(document.parent_path().c_str()) != 0)
                _exit(127);
            // Set in the child after the fork, so the HOME of the test process stays as it was.
            setenv("HOME", home.c_str(), 1);
            execl(program.c_str(), program.c_str(), "--headless", document.filename().c_str(), (char*)nullptr);
            // Reached only when execl fails. _exit ends the child without running the exit
            // handlers it inherited from the test program.
            _exit(127);
        }
    }
    ~UserOffice()
    {
        // The pid is not positive when fork failed or when alive() has already reaped the process;
        // kill with such a number would address a group of processes or every process it may
        // signal.
        if (mPid <= 0)
            return;
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
    }
    // Two objects with one pid would kill and reap it twice.
    UserOffice(const UserOffice&) = delete;
    UserOffice& operator=(const UserOffice&) = delete;

    // The office writes this lock beside a document it has open.
    bool documentOpen() const
    {
        // For notes.docx the lock is named .~lock.notes.docx# in the same folder.
        return fs::exists(mDocument.parent_path() / (".~lock." + mDocument.filename().string() + "#"));
    }
    bool waitForDocument(std::chrono::seconds within) const
    {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (!documentOpen() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Asked once more after the loop, so a lock that appears during the last pause still
        // counts.
        return documentOpen();
    }
    // Running, not ended and waiting to be reaped.
    bool alive()
    {
        if (mPid <= 0)
            return false;
        // Reaping frees the pid for other processes, so it is forgotten at once and the destructor
        // sends no signal to a stranger.
        if (waitpid(mPid, nullptr, WNOHANG) == mPid) {
            mPid = -1;
            return false;
        }
        // Signal 0 sends nothing and only tells whether the process exists.
        return kill(mPid, 0) == 0;
    }

private:
    fs::path mDocument;
    pid_t mPid = -1;
};

// The office processes of HOME=home: those named soffice.bin.
std::vector<pid_t> officeProgramsWithHome(const fs::path& home)
{
    std::vector<pid_t> found;
    for (pid_t pid : processesWithHome(home))
        if (frametest::readFile(fs::path("/proc") / std::to_string(pid) / "comm").rfind("soffice.bin", 0) == 0)
            found.push_back(pid);
    return found;
}

// Waits up to a minute for the run's office program to start.
bool waitForOffice(const fs::path& home, pid_t run)
{
    // 1200 rounds of 50 ms make the minute.
    for (int i = 0; i < 1200; ++i) {
        if (!officeProgramsWithHome(home).empty())
            return true;
        // This reaps the run. After a false from here the caller must not wait for the same pid
        // again.
        if (waitpid(run, nullptr, WNOHANG) == run)
            return false; // the run ended first
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Neither running nor stopped: gone, or ended and waiting to be reaped.
bool ended(pid_t pid)
{
    const std::string stat = frametest::readFile(fs::path("/proc") / std::to_string(pid) / "stat");
    // The line reads like "412 (soffice.bin) S 1", with the state two characters after the
    // bracket. The last bracket is sought because a program's name may hold brackets itself. A
    // process that is gone gives no text, hence npos, which is tested first so that close + 2 is
    // not computed from it.
    const std::string::size_type close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z' || stat[close + 2] == 'X';
}

int recordCount(const std::string& sdf)
{
    // In an SDF file a line of four dollar signs closes each record, so these lines count the
    // records.
    return static_cast<int>(runtest::linesStarting(sdf, "$$$$").size());
}

// The value of attribute name in the element text.
int attribute(const std::string& element, const std::string& name)
{
    // The leading blank keeps a search for width from stopping at document-width. An absent
    // attribute gives -99999, which none of the expected sizes equals; otherwise atoi stops at the
    // closing quote.
    const std::string head = " " + name + "=\"";
    const std::string::size_type at = element.find(head);
    if (at == std::string::npos)
        return -99999;
    return std::atoi(element.c_str() + at + head.size());
}

// Every element <tag ...> of the text, as its opening tag.
std::vector<std::string> elements(const std::string& text, const std::string& tag)
{
    std::vector<std::string> found;
    // The blank after the tag keeps page from matching a longer tag that begins with the same
    // letters.
    const std::string head = "<" + tag + " ";
    for (std::string::size_type at = text.find(head); at != std::string::npos; at = text.find(head, at + 1))
        found.push_back(text.substr(at, text.find('>', at) - at + 1));
    return found;
}

// Runs the program with a HOME and an UNO_PATH chosen by the test. The office it starts inherits
// that HOME, and by it the helpers above find its processes, wait for them and end them.
class OfficeProgramTest : public frametest::ProgramTreeTest {
protected:
    void SetUp() override
    {
        frametest::ProgramTreeTest::SetUp();
        mOfficeHome = env("TALVO_OFFICE_HOME");
        // Stops the test when TALVO_OFFICE_HOME is not set, since the search for processes needs a
        // HOME of its own to go by.
        ASSERT_FALSE(mOfficeHome.empty());
        fs::create_directories(mOfficeHome);
    }
    // gtest calls this after a failed SetUp as well, when a HOME may still be empty; an empty one
    // is skipped, as it would match foreign processes that have an empty HOME.
    void TearDown() override
    {
        // Only our own office programs: those with one of the test's HOMEs.
        for (const fs::path& home : {mOfficeHome, freshHome()})
            if (!home.empty())
                for (pid_t pid : processesWithHome(home))
                    kill(pid, SIGKILL);
        frametest::ProgramTreeTest::TearDown();
    }

    // Runs in a scratch folder with the office profile's HOME.
    Result runOffice(const std::vector<std::string>& args, const std::string& unoPath = env("UNO_PATH"))
    {
        return runOfficeIn(mOfficeHome, args, unoPath);
    }
    Result runOfficeIn(const fs::path& home, const std::vector<std::string>& args,
                       const std::string& unoPath = env("UNO_PATH"))
    {
        frametest::RunOptions options{args, {{"HOME", home.string()}, {"UNO_PATH", unoPath}}, "", false};
        return frametest::runProgram(mProgram, home, mDir, options, work());
    }
    // A HOME of this test alone, where no office ran before.
    fs::path freshHome() const { return mDir.empty() ? fs::path() : mDir / "fresh-home"; }

    // Creates the folder at each call, which does nothing once it exists, so helpers and tests may
    // call it in any order.
    fs::path work()
    {
        const fs::path folder = mDir / "work";
        fs::create_directories(folder);
        return folder;
    }
    fs::path copyFixture(const std::string& name)
    {
        const fs::path target = work() / name;
        fs::copy_file(fs::path(TALVO_SOURCE_DIR) / "tests/data/plugins/officeuno" / name, target,
                      fs::copy_option::overwrite_if_exists);
        return target;
    }
    // Temporary files of the run's work folder.
    std::vector<std::string> temporaryFiles() { return temporaryFiles(mOfficeHome); }
    // The program keeps its temporary files below the HOME it was given. A folder that was never
    // created gives the same empty list as one that was cleaned up.
    std::vector<std::string> temporaryFiles(const fs::path& home)
    {
        std::vector<std::string> names;
        const fs::path folder = home / ".talvo-batch-4-fennick" / "tmp";
        if (fs::is_directory(folder))
            for (fs::directory_iterator entry(folder), end; entry != end; ++entry)
                names.push_back(entry->path().filename().string());
        return names;
    }

    fs::path mOfficeHome;
};

TEST_F(OfficeProgramTest, TwoPagesGiveTheirImagesAndTheMolfileStructure)
{
    REQUIRE_OFFICE();
    copyFixture("two-pages.docx");
    const Result result = runOffice({"-l", "-f", "sdf,xml", "two-pages.docx"});
    EXPECT_EQ(0, result.status) << result.out << result.err;
    // The office's own launcher notes (a Java runtime it looks for) stay its own.
    EXPECT_EQ(std::string::npos, result.err.find("javaldx")) << result.err;
    // A Word page has no pixels of its own: the log gives its size.
    const std::string log = frametest::readFile(work() / "two-pages.log");
    EXPECT_EQ(std::vector<std::string>(2, "      Page width  : 595"), runtest::linesStarting(log, "      Page width"))
        << log;
    EXPECT_EQ(std::vector<std::string>(2, "      Page height : 841"), runtest::linesStarting(log, "      Page height"))
        << log;
    EXPECT_EQ((std::vector<std::string>{"Processing Page 1...", "Processing Page 2..."}),
              runtest::linesStarting(result.out, "Processing Page "))
        << result.out;

    const std::string sdf = frametest::readFile(work() / "two-pages.sdf");
    // Two images but a single record: the picture on the second page adds no structure, and the
    // record must carry page number 1.
    EXPECT_EQ(1, recordCount(sdf)) << sdf;
    EXPECT_NE(std::string::npos, sdf.find("<PAGE.NUMBER>")) << sdf;
    const std::string::size_type number = sdf.find("<PAGE.NUMBER>");
    if (number != std::string::npos) {
        // The value stands on the line after the tag. The line break is compared too, so that 10
        // does not pass for 1.
        EXPECT_EQ(0, sdf.compare(sdf.find('\n', number) + 1, 2, "1\n")) << sdf;
    }
    // The chemical check needs obabel and is left out on machines without it; the counts above
    // hold either way.
    if (std::system("command -v obabel >/dev/null 2>&1") == 0) {
        const std::string command =
            "cd '" + work().string() + "' && obabel -isdf two-pages.sdf -ocan 2>/dev/null > can.txt";
        ASSERT_EQ(0, std::system(command.c_str()));
        // Only the SMILES at the start is compared, as obabel writes the record's title after it.
        EXPECT_EQ(0, frametest::readFile(work() / "can.txt").compare(0, 3, "CCO"))
            << frametest::readFile(work() / "can.txt");
    }

    const std::string xml = frametest::readFile(work() / "two-pages.xml");
    const std::vector<std::string> pages = elements(xml, "page");
    ASSERT_EQ(2u, pages.size()) << xml;
    for (const std::string& page : pages) {
        EXPECT_EQ(595, attribute(page, "document-width")) << page;
        EXPECT_EQ(841, attribute(page, "document-height")) << page;
    }
    const std::vector<std::string> images = elements(xml, "image");
    ASSERT_EQ(2u, images.size()) << xml;
    for (const std::string& image : images) {
        EXPECT_EQ(72, attribute(image, "document-width")) << image;
        EXPECT_EQ(36, attribute(image, "document-height")) << image;
    }
    EXPECT_EQ(120, attribute(images[1], "width")) << images[1];
    EXPECT_EQ(80, attribute(images[1], "height")) << images[1];
    // Both images sit at the same place on their pages; a difference of up to 2 is let pass.
    EXPECT_NEAR(attribute(images[0], "document-x"), attribute(images[1], "document-x"), 2) << xml;
    EXPECT_NEAR(attribute(images[0], "document-y"), attribute(images[1], "document-y"), 2) << xml;

    EXPECT_TRUE(noProcessLeft(mOfficeHome));
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(OfficeProgramTest, EmbeddedDrawingsBecomeTheirStructures)
{
    REQUIRE_OFFICE();
    copyFixture("objects.docx");
    const Result result = runOffice({"objects.docx"});
    EXPECT_EQ(0, result.status) << result.out << result.err;
    const std::string sdf = frametest::readFile(work() / "objects.sdf");
    EXPECT_EQ(3, recordCount(sdf)) << sdf;
    if (std::system("command -v obabel >/dev/null 2>&1") == 0) {
        const std::string command =
            "cd '" + work().string() + "' && obabel -isdf objects.sdf -ocan 2>/dev/null | cut -f1 > can.txt";
        ASSERT_EQ(0, std::system(command.c_str()));
        // The order counts as well: benzene, ethanol and propane must come out in this sequence.
        // The cut in the command drops the titles behind the SMILES.
        EXPECT_EQ("c1ccccc1\nCCO\nCCC\n", frametest::readFile(work() / "can.txt")) << sdf;
    }
    EXPECT_TRUE(noProcessLeft(mOfficeHome));
}

// The program's office is its own: a user's office on the same HOME, with a
// document open, is neither used nor ended by a run.
TEST_F(OfficeProgramTest, TheUsersOwnOfficeOutlivesARun)
{
    REQUIRE_OFFICE();
    copyFixture("objects.docx");
    const fs::path documents = mDir / "user-documents";
    fs::create_directories(documents);
    // The user's document lies outside the work folder, so the run and the user's office share
    // nothing but the HOME.
    fs::copy_file(fs::path(TALVO_SOURCE_DIR) / "tests/data/plugins/officeuno/two-pages.docx",
                  documents / "notes.docx");
    UserOffice user(mOfficeHome, documents / "notes.docx");
    ASSERT_TRUE(user.waitForDocument(std::chrono::seconds(90))) << "the user's office did not open its document";
    // Listed once the document is open and before the run starts. Both offices have the same HOME,
    // so this list is what tells the user's processes from those of the run.
    const std::vector<pid_t> usersProcesses = processesWithHome(mOfficeHome);

    const Result result = runOffice({"objects.docx"});
    EXPECT_EQ(0, result.status) << result.out << result.err;
    EXPECT_EQ(3, recordCount(frametest::readFile(work() / "objects.sdf"))) << result.out << result.err;
    EXPECT_TRUE(noProcessLeft(mOfficeHome, usersProcesses)) << "the run's own office outlived it";
    EXPECT_TRUE(temporaryFiles().empty());

    // A terminated office is gone within seconds; give it far longer.
    std::this_thread::sleep_for(std::chrono::seconds(30));
    // alive() would also notice an office that has ended but was not yet reaped, and the lock
    // shows that the document was not closed under a living one.
    EXPECT_TRUE(user.alive()) << "the user's office was ended";
    EXPECT_TRUE(user.documentOpen()) << "the user's document was closed";
}

// A run's office writes its profile into the work folder, never into the
// user's own office profile, and removes it.
TEST_F(OfficeProgramTest, ARunLeavesNoOfficeProfileBehind)
{
    REQUIRE_OFFICE();
    // What killed runs left: a profile of a process that has ended goes, one
    // of a process still running stays.
    char host[256] = {};
    // One byte less than the array, which starts as zeros, so the name stays terminated even when
    // it is cut.
    gethostname(host, sizeof host - 1);
    std::string prefix = std::string("office-profile-") + host + "-";
    // The 15 characters of "office-profile-" and the last hyphen are kept; within the host name
    // anything but letters, digits and dots becomes an underscore. A host my-pc.lan gives
    // office-profile-my_pc.lan-.
    std::replace_if(prefix.begin() + 15, prefix.end() - 1, [](char c) { return !std::isalnum(c) && c != '.'; }, '_');
    // A child that ends at once supplies the pid of an ended process. It must be reaped too, as an
    // ended child that is not waited for still holds its pid.
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    waitpid(ended, nullptr, 0);
    const fs::path temporary = freshHome() / ".talvo-batch-4-fennick" / "tmp";
    const std::string leftName = prefix + std::to_string(ended) + "-Ab12Cd";
    // The test's own pid stands for a run still at work, because this process lives for as long as
    // the run below does.
    const std::string runningName = prefix + std::to_string(getpid()) + "-Ef34Gh";
    fs::create_directories(temporary / leftName / "user");
    // A file inside the profile shows that the folder goes together with its contents.
    frametest::writeFile(temporary / leftName / "user" / "registrymodifications.xcu", "<oor:items/>");
    fs::create_directories(temporary / runningName);

    copyFixture("objects.docx");
    const Result result = runOfficeIn(freshHome(), {"objects.docx"});
    EXPECT_EQ(0, result.status) << result.out << result.err;
    EXPECT_EQ(3, recordCount(frametest::readFile(work() / "objects.sdf"))) << result.out << result.err;
    EXPECT_TRUE(noProcessLeft(freshHome()));
    EXPECT_FALSE(fs::exists(freshHome() / ".config" / "libreoffice"));
    // Equality covers three things: the ended process's profile is gone, the run's own is gone,
    // and that of the living process is still there.
    EXPECT_EQ(std::vector<std::string>{runningName}, temporaryFiles(freshHome()));
}

// A signal to the run alone (kill PID, a scheduler ending a job) ends its
// office too, not only a Ctrl-C to the whole process group.
TEST_F(OfficeProgramTest, ASignalToTheRunAloneEndsItsOffice)
{
    REQUIRE_OFFICE();
    copyFixture("two-pages.docx");
    fs::create_directories(freshHome());
    const runtest::Started run = runtest::start(
        mProgram, runtest::Run{{"two-pages.docx"}, freshHome(), work(), mDir / "signalled", false});
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(waitForOffice(freshHome(), run.pid)) << frametest::readFile(run.errFile);
    std::this_thread::sleep_for(std::chrono::seconds(1)); // while it starts and loads
    ASSERT_EQ(0, kill(run.pid, SIGTERM));
    int status = 0;
    ASSERT_EQ(run.pid, waitpid(run.pid, &status, 0));
    // The run has to die of the signal itself, so that whoever started it sees SIGTERM and not an
    // ordinary exit code.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;

    // The office may need a moment after the run is gone: 50 rounds of 100 ms give it five
    // seconds.
    std::vector<pid_t> left = processesWithHome(freshHome());
    for (int i = 0; i < 50 && !left.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        left = processesWithHome(freshHome());
    }
    EXPECT_TRUE(left.empty()) << left.size() << " office processes alive 5 s after the run ended";
    EXPECT_FALSE(fs::exists(work() / "two-pages.sdf"));
}

// SIGKILL leaves the office running; the next run ends it and removes its
// profile.
TEST_F(OfficeProgramTest, TheNextRunEndsTheOfficeOfAKilledRun)
{
    REQUIRE_OFFICE();
    copyFixture("two-pages.docx");
    copyFixture("objects.docx");
    fs::create_directories(freshHome());
    const runtest::Started killed = runtest::start(
        mProgram, runtest::Run{{"two-pages.docx"}, freshHome(), work(), mDir / "killed", false});
    ASSERT_GT(killed.pid, 0);
    ASSERT_TRUE(waitForOffice(freshHome(), killed.pid)) << frametest::readFile(killed.errFile);
    ASSERT_EQ(0, kill(killed.pid, SIGKILL));
    ASSERT_EQ(killed.pid, waitpid(killed.pid, nullptr, 0));
    // Noted before the next run, because that run starts an office with the same HOME and only the
    // pids tell the two apart.
    const std::vector<pid_t> orphans = officeProgramsWithHome(freshHome());
    ASSERT_FALSE(orphans.empty()) << "the killed run's office ended by itself";
    // The next run can only prove that it cleans up if there is something left to clean, so this
    // and the line above end the test otherwise.
    ASSERT_FALSE(temporaryFiles(freshHome()).empty()) << "the killed run left no profile";

    const Result result = runOfficeIn(freshHome(), {"objects.docx"});
    EXPECT_EQ(0, result.status) << result.out << result.err;
    EXPECT_EQ(3, recordCount(frametest::readFile(work() / "objects.sdf"))) << result.out << result.err;
    // ended() also accepts a process that nobody has reaped yet, since the orphans are not
    // children of this test and it cannot wait for them.
    for (pid_t pid : orphans)
        EXPECT_TRUE(ended(pid)) << "the killed run's office " << pid << " outlived the next run";
    EXPECT_TRUE(noProcessLeft(freshHome()));
    EXPECT_TRUE(temporaryFiles(freshHome()).empty());
}

TEST_F(OfficeProgramTest, FailuresEndWithTheirCodeAndLeaveNothing)
{
    REQUIRE_OFFICE();
    copyFixture("sheet.docx");
    fs::create_directories(work() / "box.docx");
    struct Case {
        const char* what;
        std::string unoPath;
        const char* input;
        int status;
        std::vector<std::string> errors; // in order
    };
    // Each row stops at a later point: no office program to start, an input that is refused before
    // an office is started, and a file that the office opens but that gives no pages to process.
    const std::vector<Case> cases = {
        {"no office program",
         env("TALVO_NO_OFFICE"),
         "sheet.docx",
         69,
         {"Failed to start soffice from '", "Could not connect to soffice: ",
          "ERROR: Cannot open the document because cannot find the external office software",
          "Reason: " + (work() / "sheet.docx").string() + ": cannot start the office program '"
              + env("TALVO_NO_OFFICE") + "/soffice'"}},
        // Named like a document, but no file: no office is started for it.
        {"a folder",
         env("UNO_PATH"),
         "box.docx",
         66,
         {"ERROR: Cannot open the input file", "Reason: " + (work() / "box.docx").string() + ": Is a directory"}},
        {"a spreadsheet", env("UNO_PATH"), "sheet.docx", 65, {"ERROR: The input file is empty"}},
    };
    for (const Case& c : cases) {
        const Result result = runOffice({c.input}, c.unoPath);
        EXPECT_EQ(c.status, result.status) << c.what << "\n" << result.out << result.err;
        std::string::size_type at = 0;
        for (const std::string& error : c.errors) {
            // Each search starts where the last text was found, so the messages must appear in the
            // order of the list. The first one missing ends the loop, as there is no place left to
            // go on from.
            at = result.err.find(error, at);
            EXPECT_NE(std::string::npos, at) << c.what << ": " << error << "\n" << result.err;
            if (at == std::string::npos)
                break;
        }
        EXPECT_TRUE(noProcessLeft(mOfficeHome)) << c.what;
        EXPECT_TRUE(temporaryFiles().empty()) << c.what;
    }
}

// An office program that starts and ends at once never accepts the
// connection: the run ends with the missing-office code within seconds and
// leaves no process and no profile behind.
TEST_F(OfficeProgramTest, AnOfficeThatEndsWithoutAnsweringEndsTheRun)
{
    // No installed office is needed here, because the test writes its own soffice: a script that
    // starts properly and ends at once.
    copyFixture("objects.docx");
    const fs::path program = mDir / "ending-office";
    fs::create_directories(program);
    frametest::writeFile(program / "soffice", "#!/bin/sh\nexit 0\n");
    // The program must be able to start the script; without the right to execute it this would be
    // the case of the missing office instead.
    fs::permissions(program / "soffice", fs::owner_all);
    const auto start = std::chrono::steady_clock::now();
    const Result result = runOffice({"objects.docx"}, program.string());
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(69, result.status) << result.out << result.err;
    // Each attempt on a line of its own; the reason names the document and
    // the office program that did not answer.
    EXPECT_EQ((std::vector<std::string>{
                  "Could not connect to soffice: the office program ended without accepting a connection",
                  "Could not connect to soffice: the office program started before never answered"}),
              runtest::linesStarting(result.err, "Could not connect"))
        << result.err;
    // The reason is looked for after this error. Should the error be missing, the search starts at
    // 0, so the second check still tells whether the reason was printed.
    const std::string::size_type reported =
        result.err.find("ERROR: Cannot open the document because cannot find the external office software");
    EXPECT_NE(std::string::npos, reported) << result.err;
    EXPECT_NE(std::string::npos, result.err.find("Reason: " + (work() / "objects.docx").string() + ": the office program '"
                                                     + (program / "soffice").string()
                                                     + "' ended without accepting a connection",
                                                 reported == std::string::npos ? 0 : reported))
        << result.err;
    // An upper bound: the run has to notice that the office has ended instead of waiting on for a
    // connection.
    EXPECT_LT(seconds, 60) << result.err;
    EXPECT_FALSE(fs::exists(work() / "objects.sdf"));
    EXPECT_TRUE(noProcessLeft(mOfficeHome));
    EXPECT_TRUE(temporaryFiles().empty());
}

} // namespace
