/*
 * Checks how copyToClipboard publishes a picture, an embeddable object or both, and how callers
 * get them back. Pictures are read as CF_BITMAP through the Win32 clipboard calls, objects through
 * the OLE data object and OleCreateFromData into a compound file. The tests share one process-wide
 * clipboard, so the fixture starts OLE before each test and clears what was copied before shutting
 * OLE down. Much of the checking is about ownership: who frees a handle, and when it stops being
 * valid.
 */
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <wincompat/Clipboard.h>
#include <windows.h>

#include "TestSupport.h"

namespace {

const CLSID drawingClass = {0x41BA6D21, 0xA02E, 0x11CE, {0x8F, 0xD9, 0x00, 0x20, 0xAF, 0xD1, 0xF2, 0x0C}};

WinCompat::ClipboardObject drawing()
{
    WinCompat::ClipboardObject object;
    object.clsid = drawingClass;
    object.userType = "Drawing";
    object.progId = "ChemDraw.Document.6.0";
    // The length 11 is explicit because the bytes contain a NUL after the first eight characters.
    // Built from the bare literal, the string would end at 8, and the comparison of the CONTENTS
    // stream would miss the binary tail.
    object.streams = {{u"CONTENTS", std::string("VjCD0100\0\1\2", 11)}, {u"Extra", "more"}};
    return object;
}

WinCompat::ClipboardPicture picture()
{
    // Width 2, height 1, then one colour per pixel. The two colours differ in all three channels,
    // so a reader that mixes up columns or channels is noticed.
    return {2, 1, {RGB(1, 2, 3), RGB(250, 251, 252)}};
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
    void TearDown() override
    {
        // Must come before OleUninitialize. Copying neither an object nor a picture keeps one
        // test's content from reaching the next.
        WinCompat::copyToClipboard(nullptr, nullptr);
        OleUninitialize();
    }
};

TEST_F(ClipboardTest, HandsOutAnOwnedBitmapOnlyWhileOpen)
{
    const WinCompat::ClipboardPicture pixels = picture();
    ASSERT_TRUE(WinCompat::copyToClipboard(nullptr, &pixels));
    // Asking which formats exist works without opening the clipboard. Fetching the data does not,
    // as the null handle and error code below show.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_FALSE(IsClipboardFormatAvailable(WinCompat::embedSourceFormat()));
    EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLIPBOARD_NOT_OPEN));

    ASSERT_TRUE(OpenClipboard(nullptr));
    // The handle still belongs to the clipboard, so the test must not delete it.
    auto bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(bitmap, nullptr);
    BITMAP description;
    ASSERT_EQ(GetObjectW(bitmap, sizeof(description), &description), int(sizeof(BITMAP)));
    EXPECT_EQ(description.bmWidth, 2);
    EXPECT_EQ(description.bmHeight, 1);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    EXPECT_EQ(GetPixel(memory, 1, 0), RGB(250, 251, 252));
    // The bitmap has to leave the context first. A bitmap that is still selected cannot be
    // deleted, and EmptyClipboard is about to free it.
    SelectObject(memory, old);
    DeleteDC(memory);

    // Emptying frees what the clipboard owned.
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    // A result of 0 for the old handle shows that the bitmap itself is gone, not just its entry in
    // the clipboard.
    EXPECT_EQ(GetObjectW(bitmap, sizeof(description), &description), 0);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_FALSE(EmptyClipboard());
}

TEST_F(ClipboardTest, TakesDataOnlyFromTheThreadThatOpenedIt)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The thread that holds the clipboard may open it again.
    EXPECT_TRUE(OpenClipboard(nullptr));
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
    ReleaseDC(nullptr, screen);
    // A returned handle means success, and ownership has then passed to the clipboard. That is why
    // neither the bitmap nor the memory block is freed by this test.
    EXPECT_EQ(SetClipboardData(CF_BITMAP, bitmap), bitmap);
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 3);
    const UINT format = RegisterClipboardFormatW(u"Private Text");
    // Registering the same name twice must give the same number, or two users of a private format
    // could not find each other's data.
    EXPECT_EQ(RegisterClipboardFormatW(u"Private Text"), format);
    EXPECT_GE(format, 0xC000u);
    EXPECT_EQ(SetClipboardData(format, text), text);
    EXPECT_TRUE(IsClipboardFormatAvailable(format));

    // Both flags start as true, so a false after the join can only have been written by the other
    // thread.
    bool otherOpened = true;
    bool otherCopied = true;
    std::thread other([&] {
        otherOpened = OpenClipboard(nullptr);
        otherCopied = WinCompat::copyToClipboard(nullptr, nullptr);
    });
    other.join();
    EXPECT_FALSE(otherOpened);
    EXPECT_FALSE(otherCopied);
    // The refused copy must also leave the existing content alone.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));

    EXPECT_TRUE(EmptyClipboard());
    // Size 0 shows that emptying freed the memory block as well as the bitmap.
    EXPECT_EQ(GlobalSize(text), 0u);
    EXPECT_TRUE(CloseClipboard());
    // The clipboard is closed and the bitmap was freed by the emptying, so the stale handle is not
    // accepted.
    EXPECT_EQ(SetClipboardData(CF_BITMAP, bitmap), nullptr);
}

TEST_F(ClipboardTest, RefusesAPictureWhosePixelsDoNotMatchItsSize)
{
    // A 3 x 3 picture needs nine colours and has one.
    const WinCompat::ClipboardPicture wrong = {3, 3, {RGB(0, 0, 0)}};
    EXPECT_FALSE(WinCompat::copyToClipboard(nullptr, &wrong));
    // Here the count does match, 0 x 0 and no colours, so comparing counts alone would let this
    // picture through.
    const WinCompat::ClipboardPicture empty = {0, 0, {}};
    EXPECT_FALSE(WinCompat::copyToClipboard(nullptr, &empty));
}

TEST_F(ClipboardTest, MakesAnObjectInACompoundFileFromTheClipboard)
{
    TempFolder folder("scratch-wincompat-clipboard");
    ASSERT_TRUE(folder.made());
    const WinCompat::ClipboardObject object = drawing();
    const WinCompat::ClipboardPicture pixels = picture();
    ASSERT_TRUE(WinCompat::copyToClipboard(&object, &pixels));
    EXPECT_TRUE(IsClipboardFormatAvailable(WinCompat::embedSourceFormat()));

    IDataObject* data = nullptr;
    ASSERT_EQ(OleGetClipboard(&data), S_OK);
    // What the data object holds stays when the clipboard changes.
    ASSERT_TRUE(WinCompat::copyToClipboard(nullptr, nullptr));

    IStorage* storage = nullptr;
    ASSERT_EQ(StgCreateDocfile(nullptr, 0x04011022, 0, &storage), S_OK);
    IOleObject* made = nullptr;
    ASSERT_EQ(OleCreateFromData(data, IID_IOleObject, OLERENDER_NONE, nullptr, nullptr, storage,
                                reinterpret_cast<void**>(&made)),
              S_OK);
    // The changes are committed before the Python process further down opens the same file by its
    // path.
    EXPECT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(made->GetUserClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, drawingClass));

    IStream* contents = nullptr;
    ASSERT_EQ(storage->OpenStream(u"CONTENTS", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &contents), S_OK);
    char bytes[32];
    ULONG read = 0;
    contents->Read(bytes, sizeof(bytes), &read);
    // The string is built from the count read, so the NUL inside the stream takes part in the
    // comparison.
    EXPECT_EQ(std::string(bytes, read), object.streams[0].second);
    contents->Release();

    STATSTG status;
    // The docfile was created without a name, so Stat is how the test learns its path. The caller
    // owns the returned name and frees it with CoTaskMemFree.
    ASSERT_EQ(storage->Stat(&status, STATFLAG_DEFAULT), S_OK);
    std::string path;
    for (const OLECHAR* c = status.pwcsName; *c; ++c)
        path += char(*c);
    CoTaskMemFree(status.pwcsName);
    // Reads the file with an independent parser. In the CompObj stream the user type's length
    // stands at 28 and its text at 32. "Drawing" with its NUL takes 8 bytes, so p is 32 + 8 + 4 =
    // 44. The program id's length is read there, its 22 bytes start at 48, and the last number is
    // read at 70.
    const std::string command =
        "/usr/bin/python3 -c \"import olefile, sys\n"
        "ole = olefile.OleFileIO(sys.argv[1])\n"
        "print(ole.root.clsid, sorted('/'.join(e) for e in ole.listdir()))\n"
        "import struct\n"
        "d = ole.openstream('\\x01CompObj').read()\n"
        "n = struct.unpack_from('<I', d, 28)[0]\n"
        "p = 32 + n + 4\n"
        "m = struct.unpack_from('<I', d, p)[0]\n"
        "print(d[32:32 + n], d[p + 4:p + 4 + m], hex(struct.unpack_from('<I', d, p + 4 + m)[0]))\" '"
        + path + "'";
    const std::string listing = commandOutput(command);
    EXPECT_EQ(listing, "41BA6D21-A02E-11CE-8FD9-0020AFD1F20C ['\\x01CompObj', 'CONTENTS', 'Extra']\n"
                       "b'Drawing\\x00' b'ChemDraw.Document.6.0\\x00' 0x71b239f4\n");

    // The object saves itself into another storage, class included.
    IPersistStorage* persist = nullptr;
    ASSERT_EQ(made->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist)), S_OK);
    IStorage* copy = nullptr;
    ASSERT_EQ(StgCreateDocfile(nullptr, 0x04011022, 0, &copy), S_OK);
    EXPECT_EQ(OleSave(persist, copy, FALSE), S_OK);
    CLSID copied = GUID_NULL;
    EXPECT_EQ(ReadClassStg(copy, &copied), S_OK);
    EXPECT_TRUE(IsEqualCLSID(copied, drawingClass));
    EXPECT_EQ(copy->OpenStream(u"Extra", nullptr, 0x10, 0, &contents), S_OK);
    contents->Release();
    copy->Release();
    persist->Release();

    made->Release();
    storage->Release();
    data->Release();
    // Checked after every release, because the docfiles must have disappeared with their last
    // reference.
    EXPECT_TRUE(folder.files().empty());
}

TEST_F(ClipboardTest, MakesNoObjectFromAClipboardWithoutOne)
{
    TempFolder folder("scratch-wincompat-clipboard");
    const WinCompat::ClipboardPicture pixels = picture();
    ASSERT_TRUE(WinCompat::copyToClipboard(nullptr, &pixels));
    IDataObject* data = nullptr;
    ASSERT_EQ(OleGetClipboard(&data), S_OK);
    IStorage* storage = nullptr;
    ASSERT_EQ(StgCreateDocfile(nullptr, 0x04011022, 0, &storage), S_OK);
    // Starts as a non-null value, so the null found after the failed call proves that the call
    // cleared the output.
    void* made = reinterpret_cast<void*>(1);
    EXPECT_EQ(OleCreateFromData(data, IID_IOleObject, OLERENDER_NONE, nullptr, nullptr, storage, &made), OLE_E_STATIC);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(OleCreateFromData(data, IID_IOleObject, OLERENDER_DRAW, nullptr, nullptr, storage, &made), E_NOTIMPL);
    EXPECT_EQ(OleCreateFromData(nullptr, IID_IOleObject, OLERENDER_NONE, nullptr, nullptr, storage, &made),
              E_INVALIDARG);

    // The picture comes as a bitmap of its own.
    FORMATETC format = {CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI};
    STGMEDIUM medium;
    ASSERT_EQ(data->GetData(&format, &medium), S_OK);
    BITMAP description;
    EXPECT_EQ(GetObjectW(medium.hBitmap, sizeof(description), &description), int(sizeof(BITMAP)));
    EXPECT_EQ(description.bmWidth, 2);
    // The medium's bitmap belongs to the caller. Releasing it also clears the handle in the
    // structure.
    ReleaseStgMedium(&medium);
    EXPECT_EQ(medium.hBitmap, nullptr);
    // The format is still the one offered and only the medium is wrong, so the error has to name
    // the medium.
    format.tymed = TYMED_HGLOBAL;
    EXPECT_EQ(data->QueryGetData(&format), DV_E_TYMED);

    storage->Release();
    data->Release();
    EXPECT_EQ(OleGetClipboard(nullptr), E_INVALIDARG);
}

} // namespace
