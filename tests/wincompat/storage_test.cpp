/*
 * Checks structured storage kept in compound files, and the temporary file names that go with it.
 * Tests create storages in a scratch folder, fill them through putStream, and have the Python
 * olefile module list what reached the disk, so the format is judged by a separate reader. The
 * fixture's folder is also the one GetTempPathW returns, which lets tests count its files to see
 * what a call created or left behind. What the disk shows depends on the order of commit and
 * release, so the checks are placed around those two calls.
 */
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

#include "TestSupport.h"

namespace {

const CLSID drawingClass = {0x12345678, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};

// For ASCII only, like narrow below: each byte becomes one 16-bit character.
std::u16string wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// A null pointer gives an empty string. Each character is cut to one byte.
std::string narrow(const OLECHAR* text)
{
    std::string out;
    for (; text && *text; ++text)
        out += char(*text);
    return out;
}

// What python3-olefile reads of a compound file: the root's class, then
// each stream's path and size, one a line.
std::string olefileListing(const std::string& path)
{
    // The path stands between single quotes in the shell command, so it must not contain one.
    // Names are printed with repr, which shows the control character in "\1CompObj" as the text
    // \x01.
    const std::string command = "/usr/bin/python3 -c \"import olefile, sys\n"
                                "ole = olefile.OleFileIO(sys.argv[1])\n"
                                "print(ole.root.clsid)\n"
                                "for entry in ole.listdir():\n"
                                "    print(repr('/'.join(entry)), ole.get_size(entry))\" '"
                                + path + "'";
    return commandOutput(command);
}

HRESULT putStream(IStorage* storage, const OLECHAR* name, const std::string& bytes)
{
    IStream* stream = nullptr;
    // STGM_CREATE lets the call go through even if the name is taken; without it CreateStream
    // answers STG_E_FILEALREADYEXISTS, as a later test checks.
    const HRESULT result =
        storage->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
    if (FAILED(result))
        return result;
    stream->Write(bytes.data(), ULONG(bytes.size()), nullptr);
    stream->Release();
    return S_OK;
}

// For a root storage the name is the path of its file, which is how tests find a temporary file
// they didn't name. A failed Stat gives an empty string.
std::string nameOf(IStorage* storage)
{
    STATSTG status;
    if (FAILED(storage->Stat(&status, STATFLAG_DEFAULT)))
        return {};
    const std::string name = narrow(status.pwcsName);
    // Stat allocates the name and leaves it to the caller to free.
    CoTaskMemFree(status.pwcsName);
    return name;
}

class StorageTest : public ::testing::Test {
protected:
    StorageTest() : folder("scratch-wincompat-storage") { }
    TempFolder folder;
};

TEST_F(StorageTest, TemporaryCompoundFileIsARealOneAndGoesWithItsRelease)
{
    ASSERT_TRUE(folder.made());
    IStorage* storage = nullptr;
    // Without a name the storage picks a new file in the temporary folder.
    ASSERT_EQ(StgCreateDocfile(nullptr, 0x04011022, 0, &storage), S_OK);
    const std::string path = nameOf(storage);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(path.rfind(folder.path() + "/STG", 0), 0u) << path;
    EXPECT_EQ(folder.files().size(), 1u);

    EXPECT_EQ(WriteClassStg(storage, drawingClass), S_OK);
    ASSERT_EQ(putStream(storage, u"\1CompObj", std::string(40, 'c')), S_OK);
    // Compound files keep streams below 4096 bytes in a shared mini stream and larger ones in
    // sectors of their own. Sizes of 40 and 5000 cover both layouts.
    ASSERT_EQ(putStream(storage, u"CONTENTS", std::string(5000, 'x')), S_OK);
    // The storage is transacted: its streams reach the file with this commit, and olefile reads
    // them while the storage is still open.
    EXPECT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
    EXPECT_EQ(olefileListing(path), "12345678-0001-0002-0102-030405060708\n'\\x01CompObj' 40\n'CONTENTS' 5000\n");

    CLSID read = GUID_NULL;
    EXPECT_EQ(ReadClassStg(storage, &read), S_OK);
    EXPECT_TRUE(IsEqualCLSID(read, drawingClass));
    storage->Release();
    EXPECT_TRUE(folder.files().empty());
}

TEST_F(StorageTest, NamedCompoundFileFollowsItsModes)
{
    ASSERT_TRUE(folder.made());
    const std::string path = folder.path() + "/object.ole";
    const std::u16string name = wide(path);
    struct Case {
        const char* name;
        bool existsBefore;
        DWORD mode;
        bool commit;
        HRESULT result;
        bool remains;
        const char* listing; // after the storage's release, when it remains; no class is an empty line
    };
    // A null listing skips olefile: either no file remains, or the file is the plain text "old".
    // In the uncommitted case a valid but empty compound file stays behind, so its listing is just
    // the line for the class. The direct storage needs no commit, as its release keeps the stream.
    // Modes 0x04010022 and 0x04011022 differ in the one bit that allows an existing file to be
    // replaced.
    const Case cases[] = {
        {"delete on release, committed", false, 0x04010022, true, S_OK, false, ""},
        {"existing file without create", true, 0x04010022, true, STG_E_FILEALREADYEXISTS, true, nullptr},
        {"existing file with create", true, 0x04011022, true, S_OK, false, ""},
        {"transacted, not committed", false, 0x00010022, false, S_OK, true, "\n"},
        {"transacted, committed", false, 0x00010022, true, S_OK, true, "\n'CONTENTS' 3\n"},
        {"direct, kept by its release", false, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, false, S_OK, true,
         "\n'CONTENTS' 3\n"},
        {"direct without the file to itself", false, STGM_READWRITE | STGM_SHARE_DENY_WRITE, false, STG_E_INVALIDFLAG,
         false, nullptr},
        {"read only", false, STGM_READ | STGM_TRANSACTED | STGM_SHARE_DENY_WRITE, false, STG_E_INVALIDFLAG, false,
         nullptr},
        {"create and convert", false, 0x04011022 | STGM_CONVERT, false, STG_E_INVALIDFLAG, false, nullptr},
    };
    for (const Case& c : cases) {
        // Removes what the previous case left, or a mode that doesn't replace files would be
        // refused for the wrong reason.
        std::remove(path.c_str());
        if (c.existsBefore)
            std::ofstream(path) << "old";
        IStorage* storage = nullptr;
        EXPECT_EQ(StgCreateDocfile(name.c_str(), c.mode, 0, &storage), c.result) << c.name;
        if (storage) {
            EXPECT_EQ(putStream(storage, u"CONTENTS", "abc"), S_OK) << c.name;
            if (c.commit) {
                EXPECT_EQ(storage->Commit(STGC_DEFAULT), S_OK) << c.name;
            }
            // Released before the file is looked at, since deletion and the saving of a direct
            // storage are due at this point.
            storage->Release();
        }
        std::ifstream left(path);
        EXPECT_EQ(left.good(), c.remains) << c.name;
        if (c.remains && c.listing) {
            EXPECT_EQ(olefileListing(path), c.listing) << c.name;
        }
    }
    // The last case may leave nothing, but the folder has to be empty for the final check, which
    // shows that the refused calls below create no file.
    std::remove(path.c_str());

    IStorage* storage = reinterpret_cast<IStorage*>(1);
    const std::u16string missing = wide(folder.path() + "/no/such/folder.ole");
    EXPECT_EQ(StgCreateDocfile(missing.c_str(), 0x04011022, 0, &storage), STG_E_PATHNOTFOUND);
    EXPECT_EQ(storage, nullptr);
    // The third argument is reserved, and a value other than 0 is refused.
    EXPECT_EQ(StgCreateDocfile(name.c_str(), 0x04011022, 1, &storage), STG_E_INVALIDPARAMETER);
    EXPECT_EQ(StgCreateDocfile(name.c_str(), 0x04011022, 0, nullptr), STG_E_INVALIDPOINTER);
    EXPECT_TRUE(folder.files().empty());
}

TEST_F(StorageTest, OpensStreamsByNameInTheModesOfTheirOwnRules)
{
    ASSERT_TRUE(folder.made());
    IStorage* storage = nullptr;
    ASSERT_EQ(StgCreateDocfile(nullptr, 0x04011022, 0, &storage), S_OK);
    ASSERT_EQ(putStream(storage, u"CONTENTS", "chemistry"), S_OK);
    IStorage* inner = nullptr;
    ASSERT_EQ(storage->CreateStorage(u"Inner", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &inner), S_OK);
    inner->Release();

    struct Case {
        const char* name;
        const OLECHAR* stream;
        DWORD mode;
        HRESULT result;
    };
    // Names may have 31 characters, so the one of 32 is just too long. A storage called Inner does
    // exist, but asking for it as a stream counts as not found.
    const Case cases[] = {
        {"read, exclusive", u"CONTENTS", STGM_READ | STGM_SHARE_EXCLUSIVE, S_OK},
        {"names differ by case only", u"contents", 0x10, S_OK},
        {"not exclusive", u"CONTENTS", STGM_READ | STGM_SHARE_DENY_WRITE, STG_E_INVALIDFLAG},
        {"transacted stream", u"CONTENTS", STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE, STG_E_INVALIDFLAG},
        {"missing", u"\1Ole10Native", 0x10, STG_E_FILENOTFOUND},
        {"a storage, not a stream", u"Inner", 0x10, STG_E_FILENOTFOUND},
        {"empty name", u"", 0x10, STG_E_INVALIDNAME},
        {"name of 32 characters", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 0x10, STG_E_INVALIDNAME},
    };
    for (const Case& c : cases) {
        // A non-null start value shows that a failed open clears the pointer.
        IStream* stream = reinterpret_cast<IStream*>(1);
        EXPECT_EQ(storage->OpenStream(c.stream, nullptr, c.mode, 0, &stream), c.result) << c.name;
        if (SUCCEEDED(c.result)) {
            char text[16] = {};
            ULONG read = 0;
            // Asks for 16 bytes and gets the 9 that exist; the count, not the buffer size, bounds
            // the comparison.
            stream->Read(text, sizeof(text), &read);
            EXPECT_EQ(std::string(text, read), "chemistry") << c.name;
            // These modes open the stream for reading, so a write is refused.
            EXPECT_EQ(stream->Write("x", 1, nullptr), STG_E_ACCESSDENIED) << c.name;
            STATSTG status;
            ASSERT_EQ(stream->Stat(&status, STATFLAG_DEFAULT), S_OK);
            // The name comes back as it was created, also when the stream was opened as
            // "contents".
            EXPECT_EQ(narrow(status.pwcsName), "CONTENTS");
            CoTaskMemFree(status.pwcsName);
            stream->Release();
        } else {
            EXPECT_EQ(stream, nullptr) << c.name;
        }
    }
    IStream* stream = nullptr;
    EXPECT_EQ(storage->OpenStream(u"CONTENTS", reinterpret_cast<void*>(1), 0x10, 0, &stream), STG_E_INVALIDPARAMETER);
    EXPECT_EQ(storage->CreateStream(u"CONTENTS", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream),
              STG_E_FILEALREADYEXISTS);
    storage->Release();
}

TEST_F(StorageTest, CopiesItsElementsIntoAnotherStorage)
{
    ASSERT_TRUE(folder.made());
    IStorage* source = nullptr;
    IStorage* target = nullptr;
    ASSERT_EQ(StgCreateDocfile(nullptr, 0x04011022, 0, &source), S_OK);
    ASSERT_EQ(StgCreateDocfile(nullptr, 0x04011022, 0, &target), S_OK);
    WriteClassStg(source, drawingClass);
    putStream(source, u"CONTENTS", "abc");
    putStream(source, u"Skipped", "no");
    IStorage* inner = nullptr;
    ASSERT_EQ(source->CreateStorage(u"Inner", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &inner), S_OK);
    putStream(inner, u"Deep", "deeper");
    inner->Release();

    OLECHAR skipped[] = u"skipped";
    // The list of names to leave out ends with a null pointer. "skipped" keeps out the stream
    // "Skipped", so case is ignored here too.
    OLECHAR* exclude[] = {skipped, nullptr};
    ASSERT_EQ(source->CopyTo(0, nullptr, exclude, target), S_OK);
    // The source goes before the target commits, so the copy must not depend on it any longer.
    source->Release();
    ASSERT_EQ(target->Commit(STGC_DEFAULT), S_OK);
    // The class and the nested stream are copied along with the top-level one.
    EXPECT_EQ(olefileListing(nameOf(target)), "12345678-0001-0002-0102-030405060708\n'CONTENTS' 3\n'Inner/Deep' 6\n");
    target->Release();
    EXPECT_TRUE(folder.files().empty());
}

TEST_F(StorageTest, TemporaryFileNamesAreNewFilesInTheFolder)
{
    ASSERT_TRUE(folder.made());
    WCHAR temp[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(narrow(temp), folder.path() + "/");

    WCHAR first[MAX_PATH];
    WCHAR second[MAX_PATH];
    // Three characters of the prefix are used, so "olexyz" gives names starting with "ole". The
    // number 0 asks for an unused number and creates the file, which is why the second call must
    // arrive at another one.
    const UINT one = GetTempFileNameW(temp, u"olexyz", 0, first);
    const UINT two = GetTempFileNameW(temp, u"ole", 0, second);
    ASSERT_NE(one, 0u);
    ASSERT_NE(two, 0u);
    EXPECT_NE(one, two);
    char expected[32];
    // The number appears in the name in upper-case hexadecimal without padding.
    std::snprintf(expected, sizeof(expected), "ole%X.TMP", one);
    EXPECT_EQ(narrow(first), folder.path() + "/" + expected);
    EXPECT_EQ(folder.files().size(), 2u);
    EXPECT_TRUE(DeleteFileW(second));
    EXPECT_FALSE(DeleteFileW(second));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(folder.files().size(), 1u);

    // A given number only composes the name.
    WCHAR composed[MAX_PATH];
    EXPECT_EQ(GetTempFileNameW(u"C:\\work", u"A", 0x1F, composed), 0x1Fu);
    EXPECT_EQ(narrow(composed), "C:\\work\\A1F.TMP");
    EXPECT_EQ(folder.files().size(), 1u);
    EXPECT_TRUE(DeleteFileW(first));

    EXPECT_EQ(GetTempFileNameW(nullptr, u"ole", 0, composed), 0u);
    const std::u16string missing = wide(folder.path() + "/missing");
    EXPECT_EQ(GetTempFileNameW(missing.c_str(), u"ole", 0, composed), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    // A folder path of MAX_PATH characters leaves no room for a file name.
    const std::u16string tooLong(MAX_PATH, u'a');
    EXPECT_EQ(GetTempFileNameW(tooLong.c_str(), u"ole", 0, composed), 0u);
}

} // namespace
