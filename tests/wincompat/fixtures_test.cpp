/*
 * Feeds stored metafiles through the Win32 calls and compares the pixels that come out with a
 * formula. The path runs from file bytes to a metafile handle, then through the collect callback,
 * which turns each well-formed stretched DIB into a bitmap. One test goes on to save such a bitmap
 * as a BMP stream and decodes it with gdk-pixbuf, so that the writer is not checked by its own
 * reader. Bitmaps gathered on the way belong to the test that asked for them.
 */
#include <fstream>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <iterator>
#include <olectl.h>
#include <string>
#include <vector>
#include <windows.h>

// The office plug-in's metafile fixtures through the stand-in's metafile,
// DIB and picture calls.

namespace {

std::vector<BYTE> readFixture(const std::string& name)
{
    // A file that cannot be opened yields an empty vector, which enumerate() reports under the
    // fixture's name.
    std::ifstream in(std::string(TALVO_SOURCE_DIR) + "/tests/data/officecom/emf/" + name, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

COLORREF colourAt(int x, int y)
{
    // Red depends on x alone and green on y alone, so a flipped or transposed image cannot match.
    // The last pixel of a 7 x 5 image, (6, 4), gives RGB(180, 160, 100).
    return RGB(30 * x, 40 * y, 200 - 10 * (x + y));
}

struct Records {
    std::vector<DWORD> types;
    // Whoever receives the records must delete these.
    std::vector<HBITMAP> bitmaps;
};

// Makes a bitmap of each stretched DIB whose header and bits lie inside
// its record, as the plug-in's bitmap processor does.
int CALLBACK collect(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data)
{
    auto* seen = reinterpret_cast<Records*>(data);
    // Noted before any check, so a record whose DIB is refused still counts in the record totals.
    seen->types.push_back(record->iType);
    // Returning 1 skips this record but keeps the enumeration going; 0 would end it.
    if (record->iType != EMR_STRETCHDIBITS || record->nSize < sizeof(EMRSTRETCHDIBITS))
        return 1;
    const auto* dib = reinterpret_cast<const EMRSTRETCHDIBITS*>(record);
    // Held in 64 bits so that the sums below cannot wrap. In 32 bits an offset of 0xFFFFFFF0 plus
    // a size of 0x20 would become 0x10 and pass as inside the record.
    const uint64_t size = record->nSize;
    if (dib->offBmiSrc < sizeof(EMRSTRETCHDIBITS) || uint64_t(dib->offBmiSrc) + dib->cbBmiSrc > size
        || dib->cbBmiSrc < sizeof(BITMAPINFOHEADER) || uint64_t(dib->offBitsSrc) + dib->cbBitsSrc > size)
        return 1;
    const auto* bytes = reinterpret_cast<const BYTE*>(record);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(bytes + dib->offBmiSrc);
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // Rows are padded to whole 32-bit words. Seven pixels of 24 bits are 168 bits, (168 + 31) / 32
    // * 4 = 24 bytes, so five rows need 120.
    const uint64_t stride = (uint64_t(header.biWidth) * header.biBitCount + 31) / 32 * 4;
    // A negative height means rows stored from the top. It is widened before the negation because
    // the smallest LONG has no positive counterpart.
    const uint64_t rows = header.biHeight < 0 ? -int64_t(header.biHeight) : header.biHeight;
    if (header.biWidth <= 0 || stride * rows > dib->cbBitsSrc)
        return 1;
    seen->bitmaps.push_back(CreateDIBitmap(nullptr, &header, CBM_INIT, bytes + dib->offBitsSrc, info, dib->iUsageSrc));
    return 1;
}

Records enumerate(const std::string& name)
{
    const std::vector<BYTE> bytes = readFixture(name);
    EXPECT_FALSE(bytes.empty()) << name;
    Records seen;
    HENHMETAFILE metafile = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
    EXPECT_NE(metafile, nullptr) << name;
    // ASSERT macros need a function returning void, so a failed load is reported above and left
    // here with an empty result.
    if (!metafile)
        return seen;
    EXPECT_TRUE(EnumEnhMetaFile(nullptr, metafile, collect, &seen, nullptr)) << name;
    DeleteEnhMetaFile(metafile);
    return seen;
}

std::vector<COLORREF> pixelsOf(HBITMAP bitmap)
{
    // Zeroed so that a failed GetObjectW gives no pixels instead of loops over random sizes.
    BITMAP description{};
    GetObjectW(bitmap, sizeof(description), &description);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    std::vector<COLORREF> out;
    for (int y = 0; y < description.bmHeight; ++y)
        for (int x = 0; x < description.bmWidth; ++x)
            out.push_back(GetPixel(memory, x, y));
    // Takes the bitmap out of the context so that the caller can delete it afterwards.
    SelectObject(memory, old);
    DeleteDC(memory);
    return out;
}

std::vector<COLORREF> knownPixels(int width, int height)
{
    // Goes row by row from the top, the same order as pixelsOf(), so the two lists compare
    // directly.
    std::vector<COLORREF> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.push_back(colourAt(x, y));
    return out;
}

TEST(OfficeMetafileFixtures, EnumerateFromHeaderToEnd)
{
    struct Case {
        const char* name;
        std::size_t records;
    };
    // The counts include the header and the end record: a count of 3 leaves one record between
    // them.
    const Case cases[] = {
        {"cdx-two-records.emf", 5},      {"cdx-record-id.emf", 5},         {"cdx-empty-comment.emf", 4},
        {"cdx-signature-at-end.emf", 3}, {"mdlsk-two-chunks.emf", 3},      {"stretchdibits-7x5.emf", 3},
        {"stretchdibits-two.emf", 4},    {"stretchdibits-outside.emf", 5},
    };
    for (const Case& c : cases) {
        const Records seen = enumerate(c.name);
        ASSERT_EQ(seen.types.size(), c.records) << c.name;
        EXPECT_EQ(seen.types.front(), DWORD(EMR_HEADER)) << c.name;
        EXPECT_EQ(seen.types.back(), DWORD(EMR_EOF)) << c.name;
        for (HBITMAP bitmap : seen.bitmaps)
            DeleteObject(bitmap);
    }
}

TEST(OfficeMetafileFixtures, StretchedDibsGiveTheirKnownPixels)
{
    Records seen = enumerate("stretchdibits-two.emf");
    ASSERT_EQ(seen.bitmaps.size(), 2u);
    EXPECT_EQ(pixelsOf(seen.bitmaps[0]), knownPixels(2, 2));
    EXPECT_EQ(pixelsOf(seen.bitmaps[1]), knownPixels(7, 5));
    for (HBITMAP bitmap : seen.bitmaps)
        DeleteObject(bitmap);

    // This file enumerates its five records in the test above, yet none of them may pass the
    // bounds checks in collect().
    EXPECT_TRUE(enumerate("stretchdibits-outside.emf").bitmaps.empty());
}

TEST(OfficeMetafileFixtures, StretchedDibSavesAsABmpFileThatDecodes)
{
    Records seen = enumerate("stretchdibits-7x5.emf");
    ASSERT_EQ(seen.bitmaps.size(), 1u);
    PICTDESC description = {};
    description.cbSizeofstruct = sizeof(PICTDESC);
    description.picType = PICTYPE_BITMAP;
    description.bmp.hbitmap = seen.bitmaps[0];
    IPicture* picture = nullptr;
    // TRUE hands the bitmap over to the picture, so it is not deleted here.
    ASSERT_EQ(OleCreatePictureIndirect(&description, IID_IPicture, TRUE, reinterpret_cast<void**>(&picture)), S_OK);
    IStream* stream = nullptr;
    // TRUE makes the stream free its memory block on the last release. The bytes are therefore
    // copied into a string before that release.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ASSERT_EQ(picture->SaveAsFile(stream, TRUE, nullptr), S_OK);
    picture->Release();
    HGLOBAL block = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(stream, &block), S_OK);
    const std::string bytes(static_cast<const char*>(GlobalLock(block)), GlobalSize(block));
    GlobalUnlock(block);
    stream->Release();

    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("bmp", nullptr);
    ASSERT_TRUE(gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr));
    ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
    // Borrowed from the loader, so the pixels must be read before the loader is released and the
    // pixbuf is not released separately.
    GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader);
    ASSERT_EQ(gdk_pixbuf_get_width(decoded), 7);
    ASSERT_EQ(gdk_pixbuf_get_height(decoded), 5);
    const guchar* pixels = gdk_pixbuf_read_pixels(decoded);
    std::vector<COLORREF> read;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            // Uses the stored row stride, because a row may be longer than its pixels: 7 pixels of
            // 3 bytes are 21, which padding can raise to 24. Using the channel count keeps this
            // right if the decoder adds alpha.
            const guchar* pixel =
                pixels + y * gdk_pixbuf_get_rowstride(decoded) + x * gdk_pixbuf_get_n_channels(decoded);
            read.push_back(RGB(pixel[0], pixel[1], pixel[2]));
        }
    EXPECT_EQ(read, knownPixels(7, 5));
    g_object_unref(loader);
}

} // namespace
