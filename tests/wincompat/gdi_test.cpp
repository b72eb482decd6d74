/*
 * Exercises bitmaps, memory contexts and device-independent bitmaps through the Win32 drawing
 * calls. Pixels go in by SetPixel or CreateDIBitmap and are read back by GetPixel from a context
 * into which the bitmap is selected. That selection sets the order of calls: the old object goes
 * back before a context or bitmap is deleted. The refusal tests pass bad sizes, headers and flags
 * and expect a null handle.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

namespace {

static_assert(sizeof(BITMAPINFOHEADER) == 40, "published layout");
// The fields add up to 14 bytes, but natural alignment of the first DWORD would make it 16, so
// this holds only with a packed structure.
static_assert(sizeof(BITMAPFILEHEADER) == 14, "published layout");
static_assert(sizeof(RGBQUAD) == 4, "published layout");
// Four LONGs and two WORDs take 20 bytes, and an 8-byte pointer then starts at the next multiple
// of 8, which is 24.
static_assert(offsetof(BITMAP, bmBits) == 24, "the fields before the pointer keep their 32-bit places");

// Reads a bitmap's pixels through a memory context, as a copy by
// GetPixel does.
std::vector<COLORREF> pixelsOf(HBITMAP bitmap, int width, int height)
{
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    std::vector<COLORREF> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.push_back(GetPixel(memory, x, y));
    // Without this the bitmap would still be selected, and the caller could not delete it.
    SelectObject(memory, old);
    DeleteDC(memory);
    return out;
}

TEST(GdiTest, CopiesABitmapPixelByPixelBetweenMemoryContexts)
{
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    HBITMAP source = CreateCompatibleBitmap(screen, 3, 2);
    HBITMAP target = CreateCompatibleBitmap(screen, 3, 2);
    ASSERT_NE(source, nullptr);
    HDC from = CreateCompatibleDC(screen);
    HDC to = CreateCompatibleDC(screen);
    // A new memory context already holds a default bitmap. It is kept here because putting it back
    // is the way to release the test's own bitmap.
    HGDIOBJ fromOld = SelectObject(from, source);
    HGDIOBJ toOld = SelectObject(to, target);
    ASSERT_NE(fromOld, nullptr);
    EXPECT_EQ(SetPixel(from, 2, 1, RGB(10, 20, 30)), RGB(10, 20, 30));
    // Valid columns are 0 to 2, so x = 3 is the first one outside, and the write is refused.
    EXPECT_EQ(SetPixel(from, 3, 1, RGB(1, 1, 1)), CLR_INVALID);
    // Nothing has been drawn at this position, so a new bitmap must start out black.
    EXPECT_EQ(GetPixel(from, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(from, -1, 0), CLR_INVALID);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            SetPixel(to, x, y, GetPixel(from, x, y));
    EXPECT_EQ(GetPixel(to, 2, 1), RGB(10, 20, 30));

    // A selected bitmap is neither deleted nor selected elsewhere.
    EXPECT_FALSE(DeleteObject(source));
    EXPECT_EQ(SelectObject(to, source), nullptr);
    // SelectObject returns what was selected before. Getting source back shows that the refused
    // delete left it in place.
    EXPECT_EQ(SelectObject(from, fromOld), source);
    EXPECT_EQ(SelectObject(to, toOld), target);
    EXPECT_TRUE(DeleteDC(from));
    EXPECT_TRUE(DeleteDC(to));
    EXPECT_FALSE(DeleteDC(to));
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);

    BITMAP description;
    ASSERT_EQ(GetObjectW(target, sizeof(BITMAP), &description), int(sizeof(BITMAP)));
    EXPECT_EQ(description.bmWidth, 3);
    EXPECT_EQ(description.bmHeight, 2);
    EXPECT_EQ(description.bmPlanes, 1);
    // With a null buffer the call answers how many bytes are needed. A buffer that is too small,
    // as on the next line, gets 0 and not a partial copy.
    EXPECT_EQ(GetObjectW(target, 0, nullptr), int(sizeof(BITMAP)));
    EXPECT_EQ(GetObjectW(target, 4, &description), 0);
    EXPECT_TRUE(DeleteObject(source));
    EXPECT_TRUE(DeleteObject(target));
    // A handle that was already deleted has to be recognised as dead, not freed twice.
    EXPECT_FALSE(DeleteObject(target));
    EXPECT_EQ(GetObjectW(target, sizeof(BITMAP), &description), 0);
}

TEST(GdiTest, RefusesBitmapsWithoutPixelsOrTooLarge)
{
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(screen, 0, 4), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(screen, 4, -1), nullptr);
    // 65536 x 65536 is 2^32, which becomes 0 in a 32-bit product, so a limit checked after such a
    // multiplication would miss it.
    EXPECT_EQ(CreateCompatibleBitmap(screen, 1 << 16, 1 << 16), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 4, 4), nullptr);
    ReleaseDC(nullptr, screen);
}

// A DIB of 3 x 2 pixels in the given depth; rows as stored (bottom first
// for a positive height).
struct DibCase {
    const char* name;
    WORD bitCount;
    // Positive means the bottom row is stored first, negative the top row.
    LONG height;
    // Each row is padded to a multiple of 4 bytes: three pixels take 12 bytes at 24 bits, 4 at 8
    // bits and 4 at 1 bit.
    std::vector<BYTE> bits;
    // Entries are in the order blue, green, red, reserved, so {0, 0, 255, 0} is red. Empty for
    // depths that store colours directly.
    std::vector<RGBQUAD> table;
    std::vector<COLORREF> expected; // rows from the top
};

TEST(GdiTest, MakesBitmapsFromDeviceIndependentOnes)
{
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255), white = RGB(255, 255, 255),
                   black = RGB(0, 0, 0);
    // Pixels are also stored blue first. The first two cases share their bytes and differ only in
    // the sign of the height, so their expected rows swap. The padding bytes 9, 9, 9 would show up
    // as a colour if a reader took them for a pixel. In the 1-bit case the leftmost pixel is the
    // highest bit: 0xA0 starts 101, giving white, black, white, and 0x40 starts 010.
    const std::vector<DibCase> cases = {
        {"24 bits bottom-up, rows padded to 12 bytes",
         24,
         2,
         {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 9, 9, 9},
         {},
         {white, black, black, red, green, blue}},
        {"24 bits top-down",
         24,
         -2,
         {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 9, 9, 9},
         {},
         {red, green, blue, white, black, black}},
        {"32 bits",
         32,
         -2,
         {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {},
         {red, green, blue, white, black, black}},
        {"8 bits with a palette",
         8,
         -2,
         {1, 2, 0, 0, 0, 0, 3, 0},
         {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 255, 255, 0}},
         {red, green, black, black, black, white}},
        {"1 bit",
         1,
         -2,
         {0xA0, 0, 0, 0, 0x40, 0, 0, 0},
         {{0, 0, 0, 0}, {255, 255, 255, 0}},
         {white, black, white, black, white, black}},
    };
    for (const DibCase& c : cases) {
        // The colour table has to follow the header directly in one block, which a plain
        // BITMAPINFO with its single entry has no room for.
        std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + c.table.size() * sizeof(RGBQUAD));
        BITMAPINFOHEADER header{};
        header.biSize = sizeof(header);
        header.biWidth = 3;
        header.biHeight = c.height;
        header.biPlanes = 1;
        header.biBitCount = c.bitCount;
        header.biCompression = BI_RGB;
        header.biClrUsed = DWORD(c.table.size());
        std::memcpy(info.data(), &header, sizeof(header));
        if (!c.table.empty())
            std::memcpy(info.data() + sizeof(header), c.table.data(), c.table.size() * sizeof(RGBQUAD));
        HDC screen = GetDC(nullptr);
        HBITMAP bitmap = CreateDIBitmap(screen, &header, CBM_INIT, c.bits.data(),
                                        reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
        ASSERT_NE(bitmap, nullptr) << c.name;
        EXPECT_EQ(pixelsOf(bitmap, 3, 2), c.expected) << c.name;
        DeleteObject(bitmap);
    }
}

TEST(GdiTest, RefusesDeviceIndependentBitmapsItCannotRead)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    // Two pixels of 24 bits pad to 8 bytes and two rows make 16, so the unchanged header is fully
    // backed by data. Each refusal below thus comes from the one field that was changed.
    const BYTE bits[16] = {};
    struct Case {
        const char* name;
        void (*change)(BITMAPINFOHEADER&);
    };
    const Case cases[] = {
        {"zero width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
        {"zero height", [](BITMAPINFOHEADER& h) { h.biHeight = 0; }},
        {"short header", [](BITMAPINFOHEADER& h) { h.biSize = 12; }},
        {"compressed", [](BITMAPINFOHEADER& h) { h.biCompression = BI_RLE8; }},
        {"odd depth", [](BITMAPINFOHEADER& h) { h.biBitCount = 7; }},
        {"huge", [](BITMAPINFOHEADER& h) { h.biWidth = h.biHeight = 1 << 20; }},
    };
    for (const Case& c : cases) {
        // Works on a copy, so changes do not add up from case to case.
        BITMAPINFO changed = info;
        c.change(changed.bmiHeader);
        EXPECT_EQ(CreateDIBitmap(nullptr, &changed.bmiHeader, CBM_INIT, bits, &changed, DIB_RGB_COLORS), nullptr)
            << c.name;
    }
    EXPECT_EQ(CreateDIBitmap(nullptr, &info.bmiHeader, CBM_INIT, bits, &info, DIB_PAL_COLORS), nullptr);
    // CBM_INIT promises pixel data, so a null pointer is refused.
    EXPECT_EQ(CreateDIBitmap(nullptr, &info.bmiHeader, CBM_INIT, nullptr, &info, DIB_RGB_COLORS), nullptr);
    // Without CBM_INIT neither bits nor info are needed. Success here also shows that the header
    // itself was acceptable in the two refusals above.
    HBITMAP blank = CreateDIBitmap(nullptr, &info.bmiHeader, 0, nullptr, nullptr, DIB_RGB_COLORS);
    ASSERT_NE(blank, nullptr);
    DeleteObject(blank);
}

} // namespace
