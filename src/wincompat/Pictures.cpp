/*
 * Wraps a GDI bitmap in an IPicture that reports its size in HIMETRIC and saves itself as a BMP
 * file. The picture stores only the handle and reads the pixels anew through readBitmap for each
 * size query or save, so it can fail later if the bitmap is gone. Saving builds the whole file in
 * memory and then writes it to the stream in one call.
 */
#include "GdiObjects.h"

#include <cstring>
#include <new>
#include <olectl.h>
#include <string>
#include <wincompat/ComObject.h>

namespace {

// HIMETRIC units (0.01 mm) of a length in pixels at 96 pixels an inch.
LONG himetricOf(LONG pixels)
{
    // An inch is 2540 units, so 96 pixels give 2540 and 10 pixels give 25400 / 96 = 264, the
    // fraction being dropped. The product is taken in 64 bits because it would overflow a LONG
    // above about 845,000 pixels.
    return LONG(int64_t(pixels) * 2540 / 96);
}

// Writes the lowest byte first, so a WORD of 24 becomes the bytes 18 00 in hex. Going field by
// field keeps struct padding and the machine's byte order out of the file.
template <typename T> void appendLittle(std::string& out, T value)
{
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out += char((uint64_t(value) >> (8 * i)) & 0xFF);
}

// A 24-bit BMP file: file header, info header, rows bottom-up padded to 4
// bytes, blue-green-red.
std::string bmpFile(const WinCompat::BitmapPixels& bitmap)
{
    // Rounds the row up to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16, while a
    // width of 4 needs 12 and stays at 12.
    const std::size_t stride = (std::size_t(bitmap.width) * 3 + 3) / 4 * 4;
    const std::size_t imageSize = stride * std::size_t(bitmap.height);
    const std::size_t headers = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    std::string out;
    out.reserve(headers + imageSize);
    out += "BM";
    // The file size covers headers and rows: a 5 by 2 bitmap has 54 bytes of headers and 2 * 16 of
    // pixels, 86 in all.
    appendLittle<DWORD>(out, DWORD(headers + imageSize));
    appendLittle<WORD>(out, 0);
    appendLittle<WORD>(out, 0);
    appendLittle<DWORD>(out, DWORD(headers));
    appendLittle<DWORD>(out, sizeof(BITMAPINFOHEADER));
    appendLittle<LONG>(out, bitmap.width);
    appendLittle<LONG>(out, bitmap.height);
    appendLittle<WORD>(out, 1);
    appendLittle<WORD>(out, 24);
    appendLittle<DWORD>(out, BI_RGB);
    appendLittle<DWORD>(out, DWORD(imageSize));
    appendLittle<LONG>(out, 3780); // 96 pixels an inch
    appendLittle<LONG>(out, 3780);
    appendLittle<DWORD>(out, 0);
    appendLittle<DWORD>(out, 0);
    // One buffer serves every row. Only the first 3 * width bytes are overwritten, so the padding
    // stays zero.
    std::string row(stride, '\0');
    for (LONG y = bitmap.height - 1; y >= 0; --y) {
        const COLORREF* pixels = &bitmap.pixels[std::size_t(y) * std::size_t(bitmap.width)];
        for (LONG x = 0; x < bitmap.width; ++x) {
            row[3 * std::size_t(x)] = char(GetBValue(pixels[x]));
            row[3 * std::size_t(x) + 1] = char(GetGValue(pixels[x]));
            row[3 * std::size_t(x) + 2] = char(GetRValue(pixels[x]));
        }
        out += row;
    }
    return out;
}

class BitmapPicture final : public WinCompat::ComObject<IPicture> {
public:
    BitmapPicture(HBITMAP bitmap, bool own) : ComObject({IID_IPicture}), mBitmap(bitmap), mOwn(own) { }

    HRESULT STDMETHODCALLTYPE get_Type(SHORT* type) override
    {
        if (!type)
            return E_POINTER;
        *type = PICTYPE_BITMAP;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Width(OLE_XSIZE_HIMETRIC* width) override { return extent(width, true); }
    HRESULT STDMETHODCALLTYPE get_Height(OLE_YSIZE_HIMETRIC* height) override { return extent(height, false); }

    HRESULT STDMETHODCALLTYPE SaveAsFile(IStream* stream, BOOL, LONG* written) override
    {
        if (written)
            *written = 0;
        if (!stream)
            return E_POINTER;
        // The bitmap may have been deleted by its owner since.
        WinCompat::BitmapPixels bitmap;
        if (!WinCompat::readBitmap(mBitmap, bitmap))
            return CTL_E_INVALIDPROPERTYVALUE;
        std::string file;
        try {
            file = bmpFile(bitmap);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        ULONG done = 0;
        const HRESULT result = stream->Write(file.data(), ULONG(file.size()), &done);
        if (FAILED(result))
            return result;
        // A short write counts as a full medium. The caller's count then stays at the 0 set on
        // entry, although some bytes may have reached the stream.
        if (done != file.size())
            return STG_E_MEDIUMFULL;
        if (written)
            *written = LONG(done);
        return S_OK;
    }

private:
    HRESULT extent(LONG* out, bool width) const
    {
        if (!out)
            return E_POINTER;
        WinCompat::BitmapPixels bitmap;
        if (!WinCompat::readBitmap(mBitmap, bitmap))
            return E_FAIL;
        *out = himetricOf(width ? bitmap.width : bitmap.height);
        return S_OK;
    }

    ~BitmapPicture() override
    {
        // A bitmap that is not owned stays with the caller, who may delete it while the picture
        // lives.
        if (mOwn)
            DeleteObject(mBitmap);
    }

    HBITMAP mBitmap;
    bool mOwn;
};

} // namespace

HRESULT OleCreatePictureIndirect(LPPICTDESC description, REFIID riid, BOOL own, LPVOID* picture)
{
    if (!picture)
        return E_POINTER;
    *picture = nullptr;
    if (!description || description->cbSizeofstruct != sizeof(PICTDESC))
        return E_INVALIDARG;
    if (description->picType != PICTYPE_BITMAP)
        return E_NOTIMPL;
    // Asked before the picture exists, so that a failure leaves an owned
    // bitmap with the caller.
    if (riid != IID_IUnknown && riid != IID_IPicture)
        return E_NOINTERFACE;
    // The pixels are read only to prove that the handle names a readable bitmap, and are then
    // dropped. This comes before the picture is made, because from then on an owned bitmap is
    // deleted along with it.
    WinCompat::BitmapPixels bitmap;
    if (!WinCompat::readBitmap(description->bmp.hbitmap, bitmap))
        return E_INVALIDARG;
    auto* made = new (std::nothrow) BitmapPicture(description->bmp.hbitmap, own);
    if (!made)
        return E_OUTOFMEMORY;
    const HRESULT result = made->QueryInterface(riid, picture);
    made->Release();
    return result;
}
