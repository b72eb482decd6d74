/*
 * Keeps bitmaps and device contexts in memory as plain objects, with each pixel a COLORREF.
 * Handles are the objects' addresses, checked against tables of live objects before use. A memory
 * context starts with a 1 by 1 bitmap, and SelectObject swaps in another for GetPixel and SetPixel
 * to work on; screen contexts have none. CreateDIBitmap can fill a new bitmap from packed rows,
 * while readBitmap and makeBitmap copy pixels out and in. The public functions take the one mutex,
 * and the helpers that touch the objects expect it to be held.
 */
#include "GdiObjects.h"
#include "LiveHandles.h"

#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <winbase.h>
#include <wingdi.h>
#include <winuser.h>

namespace {

// Bitmaps above this many pixels are refused rather than allocated.
constexpr uint64_t maxBitmapPixels = uint64_t(1) << 28;

// The pixel at x, y is element y * width + x, counting rows from the top. selectedInto points back
// to the context holding the bitmap and is null when none does.
struct Bitmap {
    LONG width = 0;
    LONG height = 0;
    std::vector<COLORREF> pixels;
    struct Context* selectedInto = nullptr;
};

// deleteContext deletes stock along with the context, but leaves a different selected bitmap
// alive. In a screen context both pointers stay null, so pixel calls on it fail.
struct Context {
    Bitmap* selected = nullptr;
    Bitmap* stock = nullptr;
    bool screen = false;
};

// Every GDI call takes the lock, which guards the objects too.
struct Gdi {
    std::mutex lock;
    WinCompat::LiveHandles<Bitmap> bitmaps;
    WinCompat::LiveHandles<Context> contexts;
};

Gdi& gdi()
{
    static Gdi state;
    return state;
}
std::mutex& gdiLock()
{
    return gdi().lock;
}
Bitmap* bitmapOf(const void* handle)
{
    return gdi().bitmaps.find(handle);
}
Context* contextOf(HDC hdc)
{
    return gdi().contexts.find(hdc);
}

Bitmap* newBitmap(LONG width, LONG height)
{
    // The sign test comes first, as a negative size would turn into a huge unsigned one.
    // Multiplying in 64 bits avoids wrapping: 65536 by 65536 is refused, where 32 bits would give
    // 0. 16384 by 16384 is exactly the limit and passes.
    if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > maxBitmapPixels)
        return nullptr;
    auto* bitmap = new (std::nothrow) Bitmap;
    if (!bitmap)
        return nullptr;
    try {
        // New bitmaps start black. Running out of memory for the pixels becomes a null result,
        // like a refused size.
        bitmap->pixels.assign(std::size_t(width) * std::size_t(height), RGB(0, 0, 0));
    } catch (const std::bad_alloc&) {
        delete bitmap;
        return nullptr;
    }
    bitmap->width = width;
    bitmap->height = height;
    gdi().bitmaps.add(bitmap);
    return bitmap;
}

void deleteBitmap(Bitmap* bitmap)
{
    gdi().bitmaps.remove(bitmap);
    delete bitmap;
}

Context* newContext(bool screen)
{
    auto* context = new (std::nothrow) Context;
    if (!context)
        return nullptr;
    context->screen = screen;
    if (!screen) {
        context->stock = newBitmap(1, 1);
        if (!context->stock) {
            delete context;
            return nullptr;
        }
        // Both ends of the link are set by hand, since SelectObject would try to take the lock the
        // caller already holds.
        context->stock->selectedInto = context;
        context->selected = context->stock;
    }
    gdi().contexts.add(context);
    return context;
}

void deleteContext(Context* context)
{
    // This must come before stock is deleted, as stock may be the selected bitmap itself. A
    // different bitmap becomes free to be deleted or selected elsewhere.
    if (context->selected)
        context->selected->selectedInto = nullptr;
    if (context->stock)
        deleteBitmap(context->stock);
    gdi().contexts.remove(context);
    delete context;
}

// The result points into the selected bitmap's vector, so it may be used only while the caller
// still holds the lock.
COLORREF* pixelAt(HDC hdc, int x, int y)
{
    Context* context = contextOf(hdc);
    if (!context || !context->selected)
        return nullptr;
    Bitmap* bitmap = context->selected;
    if (x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height)
        return nullptr;
    // In a bitmap 4 wide, x 1 and y 2 give index 9.
    return &bitmap->pixels[std::size_t(y) * std::size_t(bitmap->width) + std::size_t(x)];
}

// The colour of entry index of a colour table of count entries.
COLORREF tableColour(const RGBQUAD* table, DWORD count, DWORD index)
{
    // An index past a shortened table gives black instead of reading beyond it.
    if (index >= count)
        return RGB(0, 0, 0);
    const RGBQUAD& entry = table[index];
    return RGB(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
}

// Reads one row of a device-independent bitmap into COLORREFs.
void readDibRow(const BYTE* row, const BITMAPINFOHEADER& header, const RGBQUAD* table, DWORD tableSize, COLORREF* out)
{
    const LONG width = header.biWidth;
    switch (header.biBitCount) {
    case 1:
    case 4:
    case 8: {
        const unsigned bits = header.biBitCount;
        const unsigned perByte = 8 / bits;
        const unsigned mask = (1u << bits) - 1;
        for (LONG x = 0; x < width; ++x) {
            const BYTE byte = row[x / perByte];
            // The leftmost pixel sits in the highest bits: at 4 bits, x 0 shifts by 4 and x 1 by
            // 0; at 1 bit, x 0 shifts by 7.
            const unsigned shift = 8 - bits * (unsigned(x % perByte) + 1);
            out[x] = tableColour(table, tableSize, (byte >> shift) & mask);
        }
        break;
    }
    case 16:
        for (LONG x = 0; x < width; ++x) {
            // The low byte comes first. Red, green and blue take five bits each from bit 14 down,
            // and bit 15 is ignored.
            const unsigned value = row[2 * x] | (row[2 * x + 1] << 8);
            // Repeating the top three bits at the bottom stretches five bits over the full range:
            // 31 becomes 255 rather than 248, and 16 becomes 132.
            const auto scale = [](unsigned five) { return BYTE((five << 3) | (five >> 2)); };
            out[x] = RGB(scale((value >> 10) & 31), scale((value >> 5) & 31), scale(value & 31));
        }
        break;
    case 24:
        // Bytes are stored blue, green, red, the reverse of RGB's arguments.
        for (LONG x = 0; x < width; ++x)
            out[x] = RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        break;
    case 32:
        // Same byte order as at 24 bits; the fourth byte is ignored.
        for (LONG x = 0; x < width; ++x)
            out[x] = RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
        break;
    default:
        break;
    }
}

} // namespace

namespace WinCompat {

bool readBitmap(HBITMAP handle, BitmapPixels& out)
{
    std::lock_guard<std::mutex> guard(gdiLock());
    Bitmap* bitmap = bitmapOf(handle);
    if (!bitmap)
        return false;
    out.width = bitmap->width;
    out.height = bitmap->height;
    out.pixels = bitmap->pixels;
    return true;
}

HBITMAP makeBitmap(const BitmapPixels& pixels)
{
    // The count must match because pixelAt checks only width and height before it indexes the
    // vector.
    if (pixels.width <= 0 || pixels.height <= 0
        || pixels.pixels.size() != std::size_t(pixels.width) * std::size_t(pixels.height))
        return nullptr;
    std::lock_guard<std::mutex> guard(gdiLock());
    Bitmap* bitmap = newBitmap(pixels.width, pixels.height);
    if (!bitmap)
        return nullptr;
    bitmap->pixels = pixels.pixels;
    return reinterpret_cast<HBITMAP>(bitmap);
}

} // namespace WinCompat

HDC GetDC(HWND window)
{
    // Only the null window is accepted. The context goes back through ReleaseDC, since DeleteDC
    // refuses screen contexts.
    if (window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(gdiLock());
    return reinterpret_cast<HDC>(newContext(true));
}

int ReleaseDC(HWND, HDC hdc)
{
    std::lock_guard<std::mutex> guard(gdiLock());
    Context* context = contextOf(hdc);
    if (!context || !context->screen)
        return 0;
    deleteContext(context);
    return 1;
}

HDC CreateCompatibleDC(HDC hdc)
{
    std::lock_guard<std::mutex> guard(gdiLock());
    // A null context is accepted, but one that is not live is refused.
    if (hdc && !contextOf(hdc))
        return nullptr;
    return reinterpret_cast<HDC>(newContext(false));
}

BOOL DeleteDC(HDC hdc)
{
    std::lock_guard<std::mutex> guard(gdiLock());
    Context* context = contextOf(hdc);
    if (!context || context->screen)
        return FALSE;
    deleteContext(context);
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    std::lock_guard<std::mutex> guard(gdiLock());
    Context* context = contextOf(hdc);
    Bitmap* bitmap = bitmapOf(object);
    // A bitmap goes into one memory context at a time; a context's stock
    // bitmap only back into its own.
    if (!context || !bitmap || context->screen)
        return nullptr;
    if (bitmap->selectedInto && bitmap->selectedInto != context)
        return nullptr;
    // Clearing the old link before setting the new one matters when the same bitmap is selected
    // again: the other order would leave selectedInto null, and DeleteObject could then free a
    // bitmap still in use.
    Bitmap* previous = context->selected;
    if (previous)
        previous->selectedInto = nullptr;
    bitmap->selectedInto = context;
    context->selected = bitmap;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object)
{
    std::lock_guard<std::mutex> guard(gdiLock());
    Bitmap* bitmap = bitmapOf(object);
    // A bitmap selected into a context stays until it is selected out.
    if (!bitmap || bitmap->selectedInto)
        return FALSE;
    deleteBitmap(bitmap);
    return TRUE;
}

int GetObjectW(HANDLE object, int size, LPVOID buffer)
{
    std::lock_guard<std::mutex> guard(gdiLock());
    Bitmap* bitmap = bitmapOf(object);
    if (!bitmap)
        return 0;
    // A null buffer asks only for the size needed.
    if (!buffer)
        return int(sizeof(BITMAP));
    if (size < int(sizeof(BITMAP)))
        return 0;
    BITMAP description{};
    description.bmType = 0;
    description.bmWidth = bitmap->width;
    description.bmHeight = bitmap->height;
    // Bitmaps are described as 32 bits per pixel whatever depth they were made from, so a width of
    // 5 gives 20 bytes a row.
    description.bmWidthBytes = bitmap->width * 4;
    description.bmPlanes = 1;
    description.bmBitsPixel = 32;
    description.bmBits = nullptr;
    std::memcpy(buffer, &description, sizeof(description));
    return int(sizeof(BITMAP));
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    std::lock_guard<std::mutex> guard(gdiLock());
    if (!contextOf(hdc))
        return nullptr;
    return reinterpret_cast<HBITMAP>(newBitmap(width, height));
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    std::lock_guard<std::mutex> guard(gdiLock());
    const COLORREF* pixel = pixelAt(hdc, x, y);
    return pixel ? *pixel : CLR_INVALID;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    std::lock_guard<std::mutex> guard(gdiLock());
    COLORREF* pixel = pixelAt(hdc, x, y);
    if (!pixel)
        return CLR_INVALID;
    *pixel = color & 0x00FFFFFF;
    // With its high byte cleared, a stored colour cannot be mistaken for CLR_INVALID.
    return *pixel;
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage)
{
    // A negative height is allowed and means rows run from the top. The smallest LONG is refused
    // because negating it below would overflow.
    if (!header || header->biSize < sizeof(BITMAPINFOHEADER) || header->biWidth <= 0 || header->biHeight == 0
        || header->biHeight == std::numeric_limits<LONG>::min())
        return nullptr;
    const LONG width = header->biWidth;
    const LONG height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    const bool fill = init & CBM_INIT;
    if (fill) {
        if (!bits || !info || usage != DIB_RGB_COLORS)
            return nullptr;
        const BITMAPINFOHEADER& format = info->bmiHeader;
        const WORD bitCount = format.biBitCount;
        // The sizes must agree: the bitmap is sized from header, but readDibRow takes its width
        // from format and would write past the row if that were larger.
        if (format.biSize < sizeof(BITMAPINFOHEADER) || format.biCompression != BI_RGB
            || format.biWidth != header->biWidth || format.biHeight != header->biHeight)
            return nullptr;
        if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
            return nullptr;
    }
    std::lock_guard<std::mutex> guard(gdiLock());
    if (hdc && !contextOf(hdc))
        return nullptr;
    Bitmap* bitmap = newBitmap(width, height);
    // Without CBM_INIT the bitmap stays black, and bits and info are not looked at.
    if (!bitmap || !fill)
        return reinterpret_cast<HBITMAP>(bitmap);
    const BITMAPINFOHEADER& format = info->bmiHeader;
    const WORD bitCount = format.biBitCount;
    const DWORD fullTable = bitCount <= 8 ? 1u << bitCount : 0;
    // Zero colours used means a full table, and larger counts are cut to it: at 4 bits, 0 and 20
    // both give 16, while 5 gives 5.
    const DWORD tableSize = format.biClrUsed && format.biClrUsed < fullTable ? format.biClrUsed : fullTable;
    // The table starts after biSize bytes, as the header may be longer than BITMAPINFOHEADER.
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + format.biSize);
    // Rows are padded to whole 32-bit units: a width of 5 at 24 bits is 120 bits, so the stride is
    // 16 bytes.
    const std::size_t stride = ((std::size_t(width) * bitCount + 31) / 32) * 4;
    const bool bottomUp = format.biHeight > 0;
    for (LONG row = 0; row < height; ++row) {
        const BYTE* source = static_cast<const BYTE*>(bits) + std::size_t(row) * stride;
        // With height 3, bottom-up source row 0 lands at y 2 and row 2 at y 0.
        const LONG y = bottomUp ? height - 1 - row : row;
        readDibRow(source, format, table, tableSize, &bitmap->pixels[std::size_t(y) * std::size_t(width)]);
    }
    return reinterpret_cast<HBITMAP>(bitmap);
}
