// talvo-batch start-up over a seed superatom database in an installed
// scratch program tree: stale and damaged index files, the entry limit,
// and files the user may not read or write.

#include "superatom_seed.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A blank picture holds no structure, so a clean run ends with this warning.
const char* const kNoStructure = "\nWARNING: No structure has been saved\nExiting with an exit code of 0...\n";

using namespace chemtexttest;

// The status stays -1 when the fork fails or the child is ended by a signal, which no real exit
// code (0 to 255) can be mistaken for.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Must stay the same number as in the setpriv arguments of run(), or the files would be given to a
// different user than the one the program runs as.
const uid_t kNobody = 65534;

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mDir = fs::canonical(fs::temp_directory_path()) / fs::unique_path("chemtext-startup-%%%%-%%%%-%%%%");
        mRoot = mDir / "root";
        mHome = mDir / "home";
        fs::create_directories(mHome);
        const std::string command = std::string("'") + TALVO_CMAKE_COMMAND + "' --install '" + TALVO_BINARY_DIR +
                                    "' --prefix '" + mRoot.string() + "' >/dev/null 2>&1";
        ASSERT_EQ(0, std::system(command.c_str()));
        ASSERT_TRUE(fs::exists(mRoot / "bin" / "talvo-batch"));
        fs::copy_file(fs::path(TALVO_SOURCE_DIR) / "tests/data/batch/document/blank.png", mHome / "a.png");
        // The seed is written after the install, which would otherwise lay the shipped database
        // over it.
        openSettings(mRoot);
        writeSeedDatabase();
        closeSettings();
    }
    void TearDown() override
    {
        boost::system::error_code error;
        fs::remove_all(mDir, error);
    }

    fs::path data(const std::string& name) const { return mRoot / "data" / name; }

    // Runs the installed program in a child process and collects its exit code and both streams.
    // The streams go to files instead of pipes, so the child cannot block on a full pipe while the
    // parent waits.
    Result run(bool unprivileged = false)
    {
        std::vector<std::string> words;
        // setpriv drops the user, the group and the supplementary groups before it starts the
        // program, so no right of root's groups remains.
        if (unprivileged)
            words = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
        words.push_back((mRoot / "bin" / "talvo-batch").string());
        words.push_back("a.png");
        const fs::path outFile = mDir / "stdout.txt";
        const fs::path errFile = mDir / "stderr.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            // Opened before setpriv changes the user: the program inherits the descriptors and can
            // write to them even though the scratch directory belongs to root.
            const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // _exit skips the exit handlers and stream buffers copied from the test process, which
            // would otherwise run or be flushed a second time.
            if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(mHome.c_str()) != 0)
                _exit(127);
            setenv("HOME", mHome.c_str(), 1);
            const char* lsan = getenv("LSAN_OPTIONS");
            // Appends to the options already set. The leak checker's list of used suppressions
            // would go to stderr and upset the tests that compare that text exactly.
            setenv("LSAN_OPTIONS", (std::string(lsan ? lsan : "") + ":print_suppressions=0").c_str(), 1);
            std::vector<char*> argv;
            for (std::string& word : words)
                argv.push_back(&word[0]);
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        Result result;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        // Read only after waitpid, when the child has finished writing.
        result.out = readFile(outFile);
        result.err = readFile(errFile);
        return result;
    }

    // A first run that builds the sorted indexes; answers the operation
    // number of index 0.
    int firstRun()
    {
        const Result result = run();
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ(kNoStructure, result.err);
        // The operation number equals the count of seed records, and the tests use it as the
        // number of index entries too.
        return static_cast<int>(seedRecords().size());
    }

    // Overwrites bytes 4 to 7, the big-endian operation number, and leaves the length and the
    // entries alone. This makes an index look out of date without damaging it. The file must
    // already hold its 8-byte header.
    static void changeOperation(const fs::path& file, int operation)
    {
        std::string bytes = readFile(file);
        bytes.replace(4, 4, bigEndian(operation));
        writeFile(file, bytes);
    }

    // Needs root. lchown changes a symbolic link itself and not its target. Without the recursive
    // flag only the top folder changes hands and everything inside keeps its owner.
    static void giveToNobody(const fs::path& top, bool recursive)
    {
        ASSERT_EQ(0, lchown(top.c_str(), kNobody, kNobody));
        if (!recursive)
            return;
        for (fs::recursive_directory_iterator entry(top), end; entry != end; ++entry)
            ASSERT_EQ(0, lchown(entry->path().c_str(), kNobody, kNobody)) << entry->path();
    }

    static bool isRoot() { return geteuid() == 0; }

    fs::path mDir;
    fs::path mRoot;
    fs::path mHome;
};

const char* const kExit74 = "\nERROR: Cannot load or save a SuperAtom Database file\nExiting with an exit code of 74...\n";

} // namespace

// A zero-byte index is damage, not an index without entries: the run ends
// naming it and no index is rewritten.
TEST_F(StartupTest, ZeroByteIndexIsRefusedByName)
{
    const int operation = firstRun();
    const std::string fresh = readFile(data("SuperAtom.ind1"));
    // An index is a 4-byte length, a 4-byte operation number and 4 bytes per entry, so ten records
    // would give 48 bytes.
    ASSERT_EQ(static_cast<size_t>(8 + 4 * operation), fresh.size());
    EXPECT_EQ(bigEndian(operation), fresh.substr(4, 4));

    for (const char* name : {"SuperAtom.ind0", "SuperAtom.ind1"}) {
        const std::string before = readFile(data(name));
        // A bystander index, compared after the run to show that damage to one file sets off no
        // rewriting of another.
        const std::string other = readFile(data("SuperAtom.ind4"));
        writeFile(data(name), "");
        const Result result = run();
        EXPECT_EQ(78, result.status) << name << result.err;
        EXPECT_NE(std::string::npos, result.err.find("ERROR: Could not open Super Atom Database index file at '" +
                                                     data(name).string() + "'\n"))
            << name << result.err;
        EXPECT_EQ("", readFile(data(name))) << name;
        EXPECT_EQ(other, readFile(data("SuperAtom.ind4"))) << name;
        // Puts the good bytes back, so the second round meets one damaged index and not two.
        writeFile(data(name), before);
    }
}

TEST_F(StartupTest, IndexOfAnOlderStateIsRewritten)
{
    firstRun();
    const std::string fresh = readFile(data("SuperAtom.ind4"));
    // The number 3 no longer matches the database, so the index counts as stale; the rewritten
    // file must equal the fresh one byte for byte.
    changeOperation(data("SuperAtom.ind4"), 3);
    const Result result = run();
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(fresh, readFile(data("SuperAtom.ind4")));
}

TEST_F(StartupTest, IndexOfMoreThan1198EntriesEndsWithStatus74)
{
    const int operation = firstRun();
    // Length and operation number are both right (8 + 4 * 1199 = 4804 bytes), so the entry count
    // is the only thing left to refuse.
    std::string bytes = bigEndian(8 + 4 * 1199) + bigEndian(operation);
    for (int i = 0; i < 1199; ++i)
        bytes += bigEndian(1 + i % operation);
    writeFile(data("SuperAtom.ind1"), bytes);
    const Result result = run();
    EXPECT_EQ(74, result.status);
    EXPECT_EQ(std::string("ERROR: SuperAtomAdFile::PutInArray() max DB length is out of range (1200)\n") + kExit74,
              result.err);
}

// A database cut short is not read in part: the start-up ends naming it and
// the field that runs past its end, before any index is rebuilt from it.
TEST_F(StartupTest, DatabaseCutShortEndsTheStartUpByName)
{
    firstRun();
    const std::string bytes = readFile(data("SuperAtom.dat"));
    writeFile(data("SuperAtom.dat"), bytes.substr(0, bytes.size() / 2));
    // Makes a rebuild due. If the program got as far as the indexes it would rewrite this one, so
    // its unchanged bytes show that the run stopped earlier.
    changeOperation(data("SuperAtom.ind4"), 3);
    const std::string stale = readFile(data("SuperAtom.ind4"));
    const Result result = run();
    EXPECT_EQ(74, result.status) << result.err;
    // The cut keeps the first bytes, so the length field still gives the full size: a file of 1000
    // bytes would report 1000 against the 500 it holds.
    EXPECT_EQ("\nERROR: Cannot load a data file\nReason: " + data("SuperAtom.dat").string() +
                  ": the length field at byte 0: it gives " + std::to_string(bytes.size()) + " bytes, the file holds " +
                  std::to_string(bytes.size() / 2) + "\nExiting with an exit code of 74...\n",
              result.err);
    EXPECT_EQ(stale, readFile(data("SuperAtom.ind4")));
}

TEST_F(StartupTest, UnreadableDatabaseEndsWithStatus78)
{
    if (!isRoot())
        GTEST_SKIP() << "needs root to run the program as the unprivileged user nobody";
    // The first run and the chown calls need the rights of root, so they come before the run as
    // nobody.
    firstRun();
    giveToNobody(mRoot, true);
    giveToNobody(mHome, true);
    // Mode 0 shuts out even the owner, but not root, which is why the run below must be
    // unprivileged.
    ASSERT_EQ(0, chmod(data("SuperAtom.dat").c_str(), 0));
    const Result result = run(true);
    EXPECT_EQ(78, result.status);
    EXPECT_EQ("\nERROR: Could not open Super Atom Database at '" + data("SuperAtom.dat").string() +
                  "'\n\nERROR: Failed to properly configure the application settings\n"
                  "Exiting with an exit code of 78...\n",
              result.err);
}

// The program's own folder is the user's, its data folder is not: the
// stale index is rebuilt for the run and the file stays as it was.
TEST_F(StartupTest, ReadOnlyIndexKeepsItsRebuiltOrderInMemory)
{
    if (!isRoot())
        GTEST_SKIP() << "needs root to run the program as the unprivileged user nobody";
    firstRun();
    changeOperation(data("SuperAtom.ind4"), 3);
    const std::string stale = readFile(data("SuperAtom.ind4"));
    // Only the root folder itself is handed over; the data folder and its files still belong to
    // root, so the program can read the index but not replace it.
    giveToNobody(mRoot, false);
    giveToNobody(mHome, true);
    const Result result = run(true);
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(kNoStructure, result.err);
    EXPECT_EQ(stale, readFile(data("SuperAtom.ind4")));
    // The rebuilt order must not be saved as a private copy under the home folder either, although
    // that folder is writable.
    EXPECT_FALSE(fs::exists(mHome / ".talvo-batch-4-fennick" / "data"));
}
