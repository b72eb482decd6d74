/*
 * Checks Win32 registry, event log, file, folder and time functions running over POSIX. The
 * registry tests share one process-wide store, which their fixture empties around each test while
 * also checking that no key handle is left open. The event test clears its own log, and the file
 * test works in a scratch folder under the build directory and reads its result back through a
 * plain POSIX path. The environment test changes APPDATA and has to put it back for whatever runs
 * later in the process.
 */
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <shlobj.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <wincompat/Registry.h>
#include <windows.h>

namespace {

// Gives each test an empty registry. A test has to close the keys it opens, since TearDown counts
// the handles still open and fails on any.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { WinCompat::clearRegistry(); }
    void TearDown() override
    {
        // Counted before the clearing, so that a leaked handle is reported whatever clearing does
        // to handles.
        EXPECT_EQ(WinCompat::openRegistryKeys(), 0u);
        WinCompat::clearRegistry();
    }

    // Creates the missing levels of the path too, such as Software above Dravik. The caller closes
    // the returned key, which is null if the creation failed.
    static HKEY create(HKEY parent, const WCHAR* path, REGSAM access = KEY_ALL_ACCESS)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }
    static void setText(HKEY key, const WCHAR* name, const std::u16string& text)
    {
        // The size is in bytes and includes the terminating zero: "abc" is stored as (3 + 1) * 2 =
        // 8. A failed ASSERT leaves this helper but not the calling test.
        ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>((text.size() + 1) * 2)),
                  ERROR_SUCCESS);
    }
};

TEST_F(RegistryTest, CreatesOpensAndCountsHandles)
{
    HKEY missing = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Dravik", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);

    DWORD disposition = 0;
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Dravik\\Test", 0, nullptr, 0, KEY_WRITE, nullptr, &created,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    EXPECT_EQ(WinCompat::openRegistryKeys(), 1u);

    HKEY opened = nullptr;
    // Key names match without regard to case, so this reaches the key created above, through a
    // handle of its own that is counted separately.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\DRAVIK\\test", 0, KEY_READ, &opened), ERROR_SUCCESS);
    EXPECT_EQ(WinCompat::openRegistryKeys(), 2u);
    EXPECT_EQ(RegCloseKey(opened), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(created), ERROR_SUCCESS);
    // A handle works for one close only. The predefined roots differ: closing one succeeds and
    // isn't subtracted from the count of open keys.
    EXPECT_EQ(RegCloseKey(created), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);

    HKEY other = nullptr;
    // The path exists under HKEY_CURRENT_USER at this point, so finding nothing here shows that
    // the roots are kept apart.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Dravik", 0, KEY_READ, &other), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, QueryFollowsWin32SizeRules)
{
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Dravik");
    setText(key, u"Name", u"abc");
    const DWORD number = 42;
    ASSERT_EQ(RegSetValueExW(key, u"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);

    DWORD type = 0;
    DWORD size = 0;
    // A null buffer asks for type and size alone: "abc" with its terminator takes 8 bytes.
    EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, 8u);

    WCHAR small[2] = {u'x', u'y'};
    size = sizeof(small);
    // Only 4 bytes are offered for a value of 8. The call fails but reports the size needed, so a
    // caller can allocate and try again.
    EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);

    WCHAR text[8] = {};
    // The size is both input and output, so it is set again before each call that passes a buffer.
    size = sizeof(text);
    EXPECT_EQ(RegQueryValueExW(key, u"name", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"abc");

    DWORD read = 0;
    size = sizeof(read);
    EXPECT_EQ(RegQueryValueExW(key, u"Number", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(read, 42u);

    EXPECT_EQ(RegQueryValueExW(key, u"Absent", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, AccessRightsAreChecked)
{
    HKEY writer = create(HKEY_CURRENT_USER, u"Software\\Dravik", KEY_WRITE);
    DWORD size = 0;
    // The value doesn't exist yet, and still the answer is access denied rather than not found:
    // rights are checked before the lookup.
    EXPECT_EQ(RegQueryValueExW(writer, u"Name", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    setText(writer, u"Name", u"x");
    RegCloseKey(writer);

    HKEY reader = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Dravik", 0, KEY_READ, &reader), ERROR_SUCCESS);
    const BYTE one[2] = {u'1', 0};
    EXPECT_EQ(RegSetValueExW(reader, u"Name", 0, REG_SZ, one, 2), ERROR_ACCESS_DENIED);
    HKEY child = nullptr;
    // The right to create a child is taken from the parent handle, opened for reading; the
    // KEY_WRITE asked for here would apply to the child.
    EXPECT_EQ(RegCreateKeyExW(reader, u"Child", 0, nullptr, 0, KEY_WRITE, nullptr, &child, nullptr),
              ERROR_ACCESS_DENIED);
    RegCloseKey(reader);
}

TEST_F(RegistryTest, EnumeratesValuesAndKeysUntilNoMoreItems)
{
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Dravik");
    setText(key, u"First", u"one");
    setText(key, u"Second", u"two");
    // Closing the handle at once doesn't remove the key, which the enumeration below still finds.
    RegCloseKey(create(key, u"Sub"));

    WCHAR name[16];
    WCHAR data[16];
    for (DWORD index = 0; index < 2; ++index) {
        // Both lengths are overwritten by the call and must be reset for each index. The name is
        // measured in characters, the data in bytes.
        DWORD nameChars = 16;
        DWORD dataSize = sizeof(data);
        DWORD type = 0;
        ASSERT_EQ(RegEnumValueW(key, index, name, &nameChars, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize),
                  ERROR_SUCCESS);
        EXPECT_EQ(std::u16string(name), index == 0 ? u"First" : u"Second");
        // The count returned leaves out the terminator, though the buffer must have room for it.
        EXPECT_EQ(nameChars, index == 0 ? 5u : 6u);
        EXPECT_EQ(std::u16string(data), index == 0 ? u"one" : u"two");
    }
    // "First" needs 6 characters with its terminator, so room for 3 is too little.
    DWORD nameChars = 3;
    EXPECT_EQ(RegEnumValueW(key, 0, name, &nameChars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    nameChars = 16;
    EXPECT_EQ(RegEnumValueW(key, 2, name, &nameChars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    nameChars = 16;
    // Subkeys are numbered apart from values: index 0 is Sub, although the key also holds two
    // values.
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &nameChars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"Sub");
    nameChars = 16;
    EXPECT_EQ(RegEnumKeyExW(key, 1, name, &nameChars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
}

TEST_F(RegistryTest, DeletesValuesKeysAndTrees)
{
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Dravik\\Inner");
    setText(key, u"Name", u"x");
    EXPECT_EQ(RegDeleteValueW(key, u"Name"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u"Name"), ERROR_FILE_NOT_FOUND);
    // A key that still has subkeys can't be deleted this way, and Inner lies below Dravik.
    // RegDeleteTreeW removes the key together with what is under it.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Dravik"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Dravik"), ERROR_SUCCESS);
    DWORD size = 0;
    // The handle outlives its key: queries report the deletion, yet the handle still counts as
    // open and must be closed.
    EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    RegCloseKey(key);
    HKEY gone = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Dravik", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
}

// Runs without the registry fixture, so it clears the event log itself before and after.
TEST(EventLog, RecordsReportedEvents)
{
    WinCompat::clearEvents();
    HANDLE source = RegisterEventSourceW(nullptr, u"regbridge");
    ASSERT_NE(source, nullptr);
    LPCWSTR strings[] = {u"failed"};
    EXPECT_TRUE(ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr));
    EXPECT_TRUE(DeregisterEventSource(source));
    // A deregistered handle takes no more events, and the count of one below shows that this
    // refused report left no record.
    EXPECT_FALSE(ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr));
    EXPECT_FALSE(DeregisterEventSource(source));
    EXPECT_EQ(RegisterEventSourceW(nullptr, u""), nullptr);

    const auto events = WinCompat::recordedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].source, u"regbridge");
    EXPECT_EQ(events[0].type, EVENTLOG_ERROR_TYPE);
    ASSERT_EQ(events[0].strings.size(), 1u);
    EXPECT_EQ(events[0].strings[0], u"failed");
    EXPECT_EQ(WinCompat::openEventSources(), 0u);
    WinCompat::clearEvents();
}

// Widens byte by byte, which is right for ASCII text only; a UTF-8 sequence would be split into
// separate characters.
std::u16string wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

TEST(Files, WriteAppendAndFoldersOverPosixPaths)
{
    const std::string scratch = std::string(TALVO_BINARY_DIR) + "/tests/scratch-wincompat-files";
    const std::string command = "rm -rf '" + scratch + "'";
    // A folder left by an earlier run would make mkdir fail and spoil the checks for newly made
    // folders.
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_EQ(::mkdir(scratch.c_str(), 0777), 0);

    // A POSIX path joined with a backslash, which the functions under test have to accept as a
    // separator.
    const std::u16string folder = wide(scratch) + u"\\Dravik";
    EXPECT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryW(folder.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Only the last level is ever created, and its parent "a" is missing.
    EXPECT_FALSE(CreateDirectoryW((folder + u"\\a\\b").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    const std::u16string path = folder + u"\\log.txt";
    // The first pass creates the file and the second opens the same one, since OPEN_ALWAYS keeps
    // existing content.
    for (const char* line : {"one\r\n", "two\r\n"}) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // A newly opened file starts at position 0, so without this move "two" would overwrite
        // "one".
        EXPECT_NE(SetFilePointer(file, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr));
        EXPECT_EQ(written, 5u);
        EXPECT_TRUE(FlushFileBuffers(file));
        EXPECT_TRUE(CloseHandle(file));
        EXPECT_FALSE(CloseHandle(file));
    }
    std::ifstream in(scratch + "/Dravik/log.txt", std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "one\r\ntwo\r\n");

    EXPECT_EQ(CreateFileW((folder + u"\\none\\x").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteFile(nullptr, "x", 1, nullptr, nullptr));
}

TEST(Files, KnownFoldersComeFromTheEnvironment)
{
    const char* saved = std::getenv("APPDATA");
    // Copied before the environment changes, because the pointer from getenv may not survive that.
    const std::string savedValue = saved ? saved : "";
    WCHAR path[MAX_PATH];
    ::unsetenv("APPDATA");
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), E_FAIL);
    ::setenv("APPDATA", "/scratch/appdata", 1);
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(std::u16string(path), u"/scratch/appdata");
    // The pointer is tested, not the copy, to tell a variable that was unset from one that was
    // empty.
    if (saved)
        ::setenv("APPDATA", savedValue.c_str(), 1);
    else
        ::unsetenv("APPDATA");

    WCHAR temp[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(temp[length - 1], u'/');
    // On success the length leaves out the terminator, but when the buffer is too small the result
    // is the size needed with it: 5 and 6 for "/tmp/".
    EXPECT_EQ(GetTempPathW(1, temp), length + 1);
}

TEST(WideTime, FormatsSixteenBitCharacters)
{
    std::tm time = {};
    // Years count from 1900 and months from 0, so 126 and 11 mean December 2026.
    time.tm_year = 126;
    time.tm_mon = 11;
    time.tm_mday = 14;
    time.tm_hour = 9;
    time.tm_min = 5;
    time.tm_sec = 7;
    WCHAR out[128];
    EXPECT_EQ(wcsftime(out, 128, u"%Y_%m_%d", &time), 10u);
    EXPECT_EQ(std::u16string(out), u"2026_12_14");
    EXPECT_EQ(wcsftime(out, 128, u"%H:%M:%S", &time), 8u);
    EXPECT_EQ(std::u16string(out), u"09:05:07");
    // Eight characters and a terminator don't fit into 5. The result is 0, and the buffer's
    // content is then not to be used.
    EXPECT_EQ(wcsftime(out, 5, u"%H:%M:%S", &time), 0u);
}

} // namespace
