/*
 * Checks the path, file and directory helpers against a real file system. The path tests mostly
 * compare strings; the others use a fixture that gives each test its own scratch folder as the
 * current directory, so short relative names are enough. The current directory, the umask and the
 * program root setting belong to the whole process, so whoever changes one has to put it back.
 * Failures are checked as closely as successes: the return value, the system's error and what is
 * left on disk.
 */
#include "utility/FileHandlers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <iostream>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = boost::filesystem;
using Utility::Handlers::DirectoryHandler;
using Utility::Handlers::FileHandler;
using Utility::Handlers::FilePathHandler;
using Utility::Paths::PathHandler;
using Utility::Paths::PathSettings;

// Runs one table through all the string helpers. Some take the text by reference and change it,
// others return a new string; the switch brings both to one result to compare.
TEST(FilePathHandler, DocumentedExamples)
{
    enum Operation {
        WithoutExtension, Extension, WithoutPath, Parent, TrimToParent, ChangeExtension, RemoveEndSlash,
        RemoveEndSlashChars, RemoveRepeatingSlashes, InsertBackslashes, ChangeSlashes, ChangeSlashesChars
    };
    // The extension is read by ChangeExtension alone and is null in the other rows.
    struct Case {
        Operation operation;
        std::string input;
        const char* extension;
        std::string expected;
    };
    // Rows worth knowing before a change: only a dot after the last slash starts an extension, so
    // "a.b/c" has none, while the leading dot of ".bashrc" does count. One end slash is removed
    // per call, so "a//" becomes "a/". For "abc" getParentDirectory gives an empty string, but
    // trimToParentDirectory leaves the text as it is. An empty new extension changes nothing.
    const Case cases[] = {
        {WithoutExtension, "dir/file.tar.gz", nullptr, "dir/file.tar"},
        {WithoutExtension, "a.b/c", nullptr, "a.b/c"},
        {WithoutExtension, ".bashrc", nullptr, ""},
        {WithoutExtension, "dir/.bashrc", nullptr, "dir/"},
        {WithoutExtension, "file.", nullptr, "file"},
        {Extension, "dir/file.tar.gz", nullptr, "gz"},
        {Extension, "a.b/c", nullptr, ""},
        {Extension, "file.", nullptr, ""},
        {Extension, ".bashrc", nullptr, "bashrc"},
        {WithoutPath, "dir/sub/f.txt", nullptr, "f.txt"},
        {WithoutPath, "dir/", nullptr, ""},
        {WithoutPath, "f.txt", nullptr, "f.txt"},
        {Parent, "/a/b", nullptr, "/a"},
        {Parent, "a/b/", nullptr, "a"},
        {Parent, "/a", nullptr, ""},
        {Parent, "abc", nullptr, ""},
        {Parent, "", nullptr, ""},
        {Parent, "/", nullptr, ""},
        {TrimToParent, "abc", nullptr, "abc"},
        {TrimToParent, "a/b/", nullptr, "a"},
        {ChangeExtension, "doc/report.docx", "pdf", "doc/report.pdf"},
        {ChangeExtension, "report", ".txt", "report.txt"},
        {ChangeExtension, "x.d/report", "txt", "x.d/report.txt"},
        {ChangeExtension, "report.docx", "", "report.docx"},
        {RemoveEndSlash, "/", nullptr, ""},
        {RemoveEndSlash, "a//", nullptr, "a/"},
        {RemoveEndSlashChars, "a//", nullptr, "a/"},
        {RemoveEndSlashChars, "", nullptr, ""},
        {RemoveRepeatingSlashes, "//srv///x", nullptr, "/srv/x"},
        {InsertBackslashes, "a b  c", nullptr, "a\\ b\\ \\ c"},
        {ChangeSlashes, "C:\\dir\\f", nullptr, "C:/dir/f"},
        {ChangeSlashesChars, "C:\\dir\\f", nullptr, "C:/dir/f"},
    };
    for (const Case& c : cases) {
        std::string text = c.input;
        std::string result;
        switch (c.operation) {
        case WithoutExtension: result = FilePathHandler::getFileNameWithoutExtension(text); break;
        case Extension: result = FilePathHandler::getFileExtension(text); break;
        case WithoutPath: result = FilePathHandler::getFileNameWithoutPath(text); break;
        case Parent: result = FilePathHandler::getParentDirectory(text); break;
        case TrimToParent: FilePathHandler::trimToParentDirectory(text); result = text; break;
        case ChangeExtension: FilePathHandler::changeFileExtension(text, c.extension); result = text; break;
        case RemoveEndSlash: FilePathHandler::removeEndSlash(text); result = text; break;
        case RemoveEndSlashChars:
        case ChangeSlashesChars: {
            // The char* overloads edit in place, so they get a writable copy with its own
            // terminator. For the empty input the buffer holds just the terminator.
            std::vector<char> chars(text.begin(), text.end());
            chars.push_back('\0');
            if (c.operation == RemoveEndSlashChars)
                FilePathHandler::removeEndSlash(chars.data());
            else
                FilePathHandler::changeSlashes(chars.data());
            result = chars.data();
            break;
        }
        case RemoveRepeatingSlashes: FilePathHandler::removeRepeatingSlashes(text); result = text; break;
        case InsertBackslashes: FilePathHandler::insertBackslashes(text); result = text; break;
        case ChangeSlashes: FilePathHandler::changeSlashes(text); result = text; break;
        }
        // The operation is printed as its number in the enum, counted from 0, so 3 stands for
        // Parent.
        EXPECT_EQ(result, c.expected) << "operation " << c.operation << " on '" << c.input << "'";
    }
}

// The result is plain joining: the current directory, a slash and the text. Dots are not resolved,
// so "../x/./y" keeps them, an empty path ends in the slash, and an absolute path is left alone.
TEST(FilePathHandler, ChangeToAbsolutePathPrefixesCurrentDirectory)
{
    const std::string current = fs::current_path().string();
    std::string empty;
    FilePathHandler::changeToAbsolutePath(empty);
    EXPECT_EQ(empty, current + "/");

    std::string relative = "../x/./y";
    FilePathHandler::changeToAbsolutePath(relative);
    EXPECT_EQ(relative, current + "/../x/./y");

    std::string absolute = "/etc/passwd";
    FilePathHandler::changeToAbsolutePath(absolute);
    EXPECT_EQ(absolute, "/etc/passwd");
    EXPECT_EQ(FilePathHandler::getDirSeparator(), '/');
}

// Each test works in a fresh directory that is also the current directory.
class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the change, as TearDown has to return here.
        mOldCurrent = fs::current_path();
        // The random part of the name keeps test processes running side by side out of each
        // other's folder.
        mRoot = fs::temp_directory_path() / fs::unique_path("basekit-files-%%%%-%%%%");
        fs::create_directories(mRoot);
        fs::current_path(mRoot);
        // With a program root set, relative names could resolve there instead of in the scratch
        // folder.
        PathSettings::mProgramRootDir.clear();
    }
    void TearDown() override
    {
        PathSettings::mProgramRootDir.clear();
        // Leaves the scratch folder before deleting it, so that the next test does not start in a
        // directory that is gone.
        fs::current_path(mOldCurrent);
        boost::system::error_code ignored;
        // A test may have narrowed the folder's permissions; the owner needs full access to delete
        // its contents. Errors are ignored here, as cleaning up should not fail a test.
        fs::permissions(mRoot, fs::owner_all, ignored);
        fs::remove_all(mRoot, ignored);
    }
    // Creates the file or replaces its contents. The stream is closed on return, so the text is on
    // disk for the next check.
    static void write(const fs::path& path, const std::string& text)
    {
        std::ofstream out(path.string());
        out << text;
    }
    static std::string read(const fs::path& path)
    {
        std::ifstream in(path.string());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path mOldCurrent;
    fs::path mRoot;
};

TEST_F(FileSystemTest, CreateDirectoryNeedsParentAndAcceptsExistingPaths)
{
    // create makes one level only: with the parent missing it fails and leaves nothing behind.
    EXPECT_FALSE(DirectoryHandler::create("missing/child"));
    EXPECT_FALSE(fs::exists("missing"));
    write("file", "x");
    // create succeeds for any existing path, even a plain file, so true does not prove that there
    // is a directory. exists below does tell the two apart.
    EXPECT_TRUE(DirectoryHandler::create("file"));
    EXPECT_TRUE(DirectoryHandler::create(std::string("dir")));
    EXPECT_TRUE(fs::is_directory("dir"));
    EXPECT_TRUE(DirectoryHandler::exists("dir"));
    EXPECT_FALSE(DirectoryHandler::exists("file"));
    EXPECT_TRUE(DirectoryHandler::ensureExists("dir/sub"));
    EXPECT_TRUE(fs::is_directory("dir/sub"));
    EXPECT_FALSE(DirectoryHandler::create(""));
}

TEST_F(FileSystemTest, RunsStartingTogetherAllGetTheNewDirectory)
{
    // Two runs with a fresh home make the same work folder at once.
    for (int round = 0; round < 50; ++round) {
        const std::string path = "work-" + std::to_string(round);
        // Holds the threads back until all eight exist, so that their calls overlap as much as
        // possible. Fifty rounds, each with a new name, give the race many chances to show.
        std::atomic<bool> go{false};
        std::atomic<int> made{0};
        std::vector<std::thread> runs;
        for (int k = 0; k < 8; ++k)
            runs.emplace_back([&] {
                while (!go)
                    std::this_thread::yield();
                // A thread that loses the race finds the directory already made, and that must
                // count as success too.
                if (DirectoryHandler::ensureExists(path))
                    ++made;
            });
        go = true;
        for (std::thread& run : runs)
            run.join();
        // All threads are joined by now, so the count is final: eight callers, eight successes.
        ASSERT_EQ(8, made.load()) << path;
    }
}

TEST_F(FileSystemTest, FileCreateUsesMode0666BeforeUmask)
{
    // The umask is fixed so that the expected mode does not depend on the user's setting: 0666
    // without the bits of 022 gives 0644. It holds for the whole process and is restored right
    // after the call.
    const mode_t old = umask(022);
    EXPECT_TRUE(FileHandler::create("new.txt"));
    umask(old);
    struct stat info;
    ASSERT_EQ(stat("new.txt", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(info.st_size, 0);

    write("kept.txt", "data");
    // Creating a file that exists succeeds and must not truncate it.
    EXPECT_TRUE(FileHandler::create("kept.txt"));
    EXPECT_EQ(read("kept.txt"), "data");

    fs::create_directory("dir");
    EXPECT_TRUE(FileHandler::ensureExists("dir")); // the path exists, though not as a file
    EXPECT_FALSE(FileHandler::exists("dir"));
}

TEST_F(FileSystemTest, FileCreateFailureIsReported)
{
    // The failure is reported on standard output, so that is captured; capturing also keeps the
    // line out of the test log.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(FileHandler::create("no/such/dir/f.txt"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to create file no/such/dir/f.txt\n");
}

TEST_F(FileSystemTest, CopyMakesEmptyDirectoryAndNeverOverwrites)
{
    fs::create_directory("src");
    write("src/inner.txt", "x");
    // An unusual mode, 0740, so that a copy made with default permissions would be noticed.
    fs::permissions("src", fs::owner_all | fs::group_read);
    EXPECT_TRUE(DirectoryHandler::copy("src", "dst"));
    EXPECT_TRUE(fs::is_directory("dst"));
    // copy takes the directory itself and its permissions, not its contents: inner.txt stays
    // behind.
    EXPECT_TRUE(fs::is_empty("dst"));
    EXPECT_EQ(fs::status("dst").permissions(), fs::owner_all | fs::group_read);

    write("a.txt", "a");
    write("b.txt", "b");
    // An existing target makes the copy fail and keeps its text. The same holds for a directory,
    // checked below.
    EXPECT_FALSE(FileHandler::copy("a.txt", "b.txt"));
    EXPECT_EQ(read("b.txt"), "b");
    EXPECT_FALSE(DirectoryHandler::copy("src", "dst"));
    EXPECT_FALSE(FileHandler::copy("missing", "c.txt"));
    EXPECT_TRUE(FileHandler::copy("a.txt", "c.txt"));
    EXPECT_EQ(read("c.txt"), "a");

    fs::create_symlink("a.txt", "link");
    // A link is copied as a link with the same target text, not as the file it points to.
    EXPECT_TRUE(FileHandler::copy("link", "link2"));
    EXPECT_TRUE(fs::is_symlink("link2"));
    EXPECT_EQ(fs::read_symlink("link2"), fs::path("a.txt"));
}

// copy_file_range refuses to cross file systems (EXDEV); the copy is then
// read and written. /dev/shm is a tmpfs on most systems, the scratch
// folder usually not.
TEST_F(FileSystemTest, CopyFileCrossesFileSystemsAndLeavesNothingWhenItFails)
{
    // 200000 bytes of the repeating alphabet, so that a copy cut short or wrongly joined is likely
    // to differ from the source.
    std::string bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += static_cast<char>('a' + i % 26);
    write("big.txt", bytes);
    ASSERT_EQ(0, chmod("big.txt", 0640));
    const fs::path memory = fs::path("/dev/shm") / fs::unique_path("basekit-copy-%%%%-%%%%");
    struct stat here, there;
    // The order of the conditions matters: the folder is made only if /dev/shm exists, and the
    // device numbers are compared only once both stat calls have filled them in. Different numbers
    // mean different file systems.
    const bool otherFileSystem = fs::is_directory("/dev/shm") && fs::create_directory(memory) &&
                                 stat(".", &here) == 0 && stat(memory.c_str(), &there) == 0 &&
                                 here.st_dev != there.st_dev;
    struct Case {
        const char* what;
        fs::path target;
    };
    std::vector<Case> cases = {{"same file system", mRoot / "copy.txt"}};
    if (otherFileSystem)
        cases.push_back({"another file system", memory / "copy.txt"});
    else
        std::cout << "skipped (needs /dev/shm on a file system of its own): another file system" << std::endl;
    for (const Case& c : cases) {
        boost::system::error_code error;
        EXPECT_TRUE(PathHandler::copyFile(mRoot / "big.txt", c.target, error)) << c.what << ": " << error.message();
        EXPECT_EQ(bytes, read(c.target)) << c.what;
        // 0640 from the chmod above: the copy must carry the source's mode as well as its bytes.
        EXPECT_EQ(fs::status(c.target).permissions(), fs::owner_read | fs::owner_write | fs::group_read) << c.what;
        // An existing target stays as it is.
        write(c.target, "kept");
        EXPECT_FALSE(PathHandler::copyFile(mRoot / "big.txt", c.target, error)) << c.what;
        EXPECT_EQ(boost::system::errc::file_exists, error) << c.what;
        EXPECT_EQ("kept", read(c.target)) << c.what;
    }
    boost::system::error_code error;
    EXPECT_FALSE(PathHandler::copyFile(mRoot / "missing.txt", mRoot / "x.txt", error));
    EXPECT_EQ(boost::system::errc::no_such_file_or_directory, error);
    // A directory as source is refused with its own error, and the check after it shows that no
    // empty target was left.
    EXPECT_FALSE(PathHandler::copyFile(mRoot, mRoot / "x.txt", error));
    EXPECT_EQ(boost::system::errc::is_a_directory, error);
    EXPECT_FALSE(fs::exists(mRoot / "x.txt"));
    EXPECT_FALSE(PathHandler::copyFile(mRoot / "big.txt", mRoot / "no-such-folder" / "x.txt", error));
    EXPECT_EQ(boost::system::errc::no_such_file_or_directory, error);
    // Removes the folder under /dev/shm, which TearDown does not reach. If it was not created
    // there is nothing to remove.
    fs::remove_all(memory, error);
}

// The system's reason of the first failure is kept: a folder that takes no
// file, a disk that takes no more bytes.
TEST_F(FileSystemTest, OutputFileStreamKeepsTheSystemsReason)
{
    // One stream object serves all the steps, so this also checks that it can be opened again
    // after a close and after a failure.
    Utility::Handlers::OutputFileStream file;
    EXPECT_TRUE(file.open((mRoot / "out.txt").string()));
    file << "one line\n" << 42 << '\n';
    EXPECT_TRUE(file.close());
    EXPECT_EQ("one line\n42\n", read("out.txt"));
    EXPECT_EQ(0, file.getErrorNumber());
    EXPECT_EQ("", file.getErrorText());

    // A failed open both returns false and sets the fail state, so callers may check either one.
    EXPECT_FALSE(file.open((mRoot / "no-such-folder" / "out.txt").string()));
    EXPECT_EQ(ENOENT, file.getErrorNumber());
    EXPECT_EQ("No such file or directory", file.getErrorText());
    EXPECT_TRUE(file.fail());

    // /dev/full takes the open and refuses every write with ENOSPC.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "needs /dev/full";
    ASSERT_TRUE(file.open("/dev/full"));
    // Large enough for the failure to show at the write itself, before the close.
    const std::string block(100000, 'x');
    file << block;
    EXPECT_TRUE(file.bad() || file.fail());
    file << block; // does nothing more
    EXPECT_FALSE(file.close());
    // The close must still report the first failure, so neither the second write nor the close may
    // replace ENOSPC.
    EXPECT_EQ(ENOSPC, file.getErrorNumber());
    EXPECT_EQ("No space left on device", file.getErrorText());

    // A small write fails only when it reaches the disk, at the close.
    ASSERT_TRUE(file.open("/dev/full"));
    file << "short";
    // The five bytes are still in the buffer, so the stream looks good; only the result of close
    // tells whether the data was written.
    EXPECT_TRUE(file.good());
    EXPECT_FALSE(file.close());
    EXPECT_EQ("No space left on device", file.getErrorText());
}

TEST_F(FileSystemTest, MoveReplacesFileTargetAtomically)
{
    write("new.txt", "new");
    write("old.txt", "old");
    // The inode number is taken before the move, to compare with that of the target afterwards.
    struct stat before;
    ASSERT_EQ(stat("new.txt", &before), 0);
    EXPECT_TRUE(FileHandler::move("new.txt", "old.txt"));
    EXPECT_FALSE(fs::exists("new.txt"));
    EXPECT_EQ(read("old.txt"), "new");
    struct stat after;
    ASSERT_EQ(stat("old.txt", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino); // renamed, not copied
    // With a missing source the move fails, and the target must not have been removed beforehand.
    EXPECT_FALSE(FileHandler::move("missing", "old.txt"));
    EXPECT_EQ(read("old.txt"), "new");
}

TEST_F(FileSystemTest, FailedMoveKeepsTheTarget)
{
    // A file cannot replace a directory: the move fails and nothing is lost.
    write("file.txt", "f");
    fs::create_directory("target");
    write("target/keep.txt", "k");
    // The target directory is not empty, so both sides are checked for their contents after the
    // refusal.
    EXPECT_FALSE(FileHandler::move("file.txt", "target"));
    EXPECT_EQ(read("target/keep.txt"), "k");
    EXPECT_EQ(read("file.txt"), "f");

    // A directory cannot replace a file either.
    fs::create_directory("dir");
    EXPECT_FALSE(DirectoryHandler::move("dir", "file.txt"));
    EXPECT_EQ(read("file.txt"), "f");
    EXPECT_TRUE(fs::is_directory("dir"));
}

TEST_F(FileSystemTest, DirectoryMoveReplacesDirectoryTree)
{
    fs::create_directories("from/sub");
    write("from/sub/a.txt", "a");
    fs::create_directories("to/old");
    write("to/old/b.txt", "b");
    // The target is replaced, not merged: to/sub arrives with the source and to/old is gone.
    EXPECT_TRUE(DirectoryHandler::move("from", "to"));
    EXPECT_FALSE(fs::exists("from"));
    EXPECT_EQ(read("to/sub/a.txt"), "a");
    EXPECT_FALSE(fs::exists("to/old"));
    // Nothing is left over beside the target.
    std::set<std::string> names;
    for (fs::directory_iterator it("."), end; it != end; ++it)
        names.insert(it->path().filename().string());
    // The scratch folder held only "from" and "to", so any other name would be a temporary left by
    // the move.
    EXPECT_EQ(names, std::set<std::string>{"to"});
}

TEST_F(FileSystemTest, RemoveTakesWholeTreeAndClearKeepsDirectory)
{
    fs::create_directories("tree/a/b");
    write("tree/a/b/f.txt", "f");
    // FileHandler::remove also takes a directory with everything in it. The second call returns
    // false, as there is nothing left to remove.
    EXPECT_TRUE(FileHandler::remove("tree"));
    EXPECT_FALSE(fs::exists("tree"));
    EXPECT_FALSE(FileHandler::remove("tree"));

    fs::create_directories("dir/sub");
    write("dir/f.txt", "f");
    // The flag says whether the directory itself goes too: false only empties it, true deletes it.
    // The end slash is accepted in both calls.
    EXPECT_TRUE(DirectoryHandler::remove("dir/", false));
    EXPECT_TRUE(fs::is_directory("dir"));
    EXPECT_TRUE(fs::is_empty("dir"));
    EXPECT_TRUE(DirectoryHandler::clear("dir"));
    EXPECT_TRUE(DirectoryHandler::remove("dir/", true));
    EXPECT_FALSE(fs::exists("dir"));
    // An empty path must be refused and not taken for the current directory, which here is the
    // scratch folder.
    EXPECT_FALSE(DirectoryHandler::remove("", true));
    EXPECT_TRUE(fs::exists(mRoot));
}

TEST_F(FileSystemTest, ClearStopsAtDanglingLink)
{
    fs::create_directory("dir");
    // The link points to nothing, so a check that follows it would report the entry as missing.
    fs::create_symlink("nowhere", "dir/dangling");
    EXPECT_FALSE(DirectoryHandler::clear("dir"));
    // symlink_status looks at the link itself; status would follow it and find no file.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("dir/dangling")));
    write("file", "x");
    EXPECT_FALSE(DirectoryHandler::clear("file"));
    EXPECT_FALSE(DirectoryHandler::clear("missing"));
}

TEST_F(FileSystemTest, EntriesListsDirectoryWithoutDotEntries)
{
    fs::create_directory("dir");
    write("dir/a", "");
    write("dir/b", "");
    fs::create_directory("dir/c");
    // Directory order is not defined, so the names are compared as a set.
    std::set<std::string> names;
    auto range = PathHandler::entries("dir");
    for (auto it = range.first; it != range.second; ++it) {
        names.insert(it.get().filename().string());
        // ref() and the dereferenced iterator must give the same entry.
        EXPECT_EQ(it.ref(), *it);
    }
    EXPECT_EQ(names, (std::set<std::string>{"a", "b", "c"}));
    // Unlike the handlers, which return false, a missing directory throws here.
    EXPECT_THROW(PathHandler::entries("missing"), fs::filesystem_error);
}

TEST_F(FileSystemTest, RelativePathFoundUnderProgramRootIsActedOnThere)
{
    const fs::path programRoot = mRoot / "root";
    fs::create_directories(programRoot / "data");
    write(programRoot / "data/f.txt", "root copy");
    fs::create_directory("elsewhere");
    // The current directory now differs from the program root, so the two places a relative path
    // can resolve to can be told apart.
    fs::current_path("elsewhere");
    PathSettings::mProgramRootDir = programRoot;

    // Found under the program root, so it resolves there. "new.txt" exists in neither place and
    // falls back to the current directory, and an absolute path stays as given.
    EXPECT_EQ(PathHandler::getAbsolute("data/f.txt"), programRoot / "data/f.txt");
    EXPECT_EQ(PathHandler::getAbsolute("new.txt"), mRoot / "elsewhere/new.txt");
    EXPECT_EQ(PathHandler::getAbsolute("/abs"), fs::path("/abs"));
    EXPECT_TRUE(FileHandler::exists("data/f.txt"));
    EXPECT_TRUE(DirectoryHandler::exists("data"));
    // Each path is resolved on its own: the source is found under the root, while copy.txt does
    // not exist there and so lands in the current directory.
    EXPECT_TRUE(FileHandler::copy("data/f.txt", "copy.txt"));
    EXPECT_EQ(read(mRoot / "elsewhere/copy.txt"), "root copy");
    // Removal follows the same lookup, so a relative name can delete a file under the program
    // root.
    EXPECT_TRUE(FileHandler::remove("data/f.txt"));
    EXPECT_FALSE(fs::exists(programRoot / "data/f.txt"));
}

TEST_F(FileSystemTest, AccessTestsFollowPermissions)
{
    fs::create_directory("open");
    EXPECT_TRUE(DirectoryHandler::isWriteable("open"));
    EXPECT_TRUE(DirectoryHandler::isReadable(std::string("open")));
    EXPECT_FALSE(DirectoryHandler::isWriteable("missing"));
    EXPECT_FALSE(DirectoryHandler::isReadable("missing"));

    fs::create_directory("closed");
    fs::permissions("closed", fs::no_perms);
    // The other user needs search permission on the scratch folder. Without it "closed" could not
    // be reached at all, and the check would pass for the wrong reason.
    fs::permissions(mRoot, fs::owner_all | fs::others_exe | fs::group_exe);
    // Root passes every access test, so the check runs in a child that
    // gives up root for the "nobody" user.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user id is given up, the process may no longer change its
        // group. Status 3 marks a failed switch, apart from 1 for a wrong answer.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        const bool ok = !DirectoryHandler::isWriteable((mRoot / "closed").string()) &&
                        !DirectoryHandler::isReadable((mRoot / "closed").string());
        // _exit ends the child at once, so it does not go on with the parent's tests or run its
        // exit handlers and flush its buffers a second time.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only after a normal exit, so a child killed by a signal stops the
    // test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
