/*
 * Checks OLE pictures made from bitmap handles: how they save as BMP, who deletes the bitmap, and
 * which requests are refused. makeBitmap paints pixels whose colours encode their position,
 * pictureOf wraps the handle, and streamBytes collects what SaveAsFile wrote. The first test gives
 * those bytes to gdk-pixbuf, so a decoder apart from the picture code judges them. The ownership
 * flag passed at creation settles whether the test or the picture deletes the bitmap, and the
 * tests prove it by what DeleteObject returns afterwards.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <olectl.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// The 7 x 5 test bitmap: each pixel's colour says where it is.
COLORREF colourAt(int x, int y)
{
    // Channels have to stay below 256. At the far corner (6, 4) they are 180, 160 and 100; x = 9
    // would already give 270 in red. The unequal steps make swapped channels or flipped rows show
    // up.
    return RGB(30 * x, 40 * y, 200 - 10 * (x + y));
}

// The caller owns the returned bitmap, until a picture created with own set to TRUE takes it over.
HBITMAP makeBitmap(int width, int height)
{
    HDC screen = GetDC(nullptr);
    // Made compatible with the screen, since a new memory DC holds a monochrome bitmap and would
    // yield one without colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetPixel(memory, x, y, colourAt(x, y));
    // The bitmap must leave the DC before the DC goes, because a bitmap still selected into one
    // can't be relied on to work elsewhere or to be deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// With own TRUE the picture deletes the bitmap at its last release; with FALSE that stays the
// caller's job. A failed creation is recorded without stopping the test, so callers check the
// pointer themselves.
IPicture* pictureOf(HBITMAP bitmap, BOOL own)
{
    PICTDESC description = {};
    description.cbSizeofstruct = sizeof(PICTDESC);
    description.picType = PICTYPE_BITMAP;
    description.bmp.hbitmap = bitmap;
    IPicture* picture = nullptr;
    EXPECT_EQ(OleCreatePictureIndirect(&description, IID_IPicture, own, reinterpret_cast<void**>(&picture)), S_OK);
    return picture;
}

std::string streamBytes(IStream* stream)
{
    STATSTG status;
    EXPECT_EQ(stream->Stat(&status, STATFLAG_NONAME), S_OK);
    std::string bytes(std::size_t(status.cbSize.QuadPart), '\0');
    LARGE_INTEGER start{};
    // Writing left the position at the end, where a read would return nothing.
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    stream->Read(&bytes[0], ULONG(bytes.size()), &read);
    bytes.resize(read);
    return bytes;
}

TEST(PictureTest, SavesABitmapAsABmpFileThatDecodes)
{
    HBITMAP bitmap = makeBitmap(7, 5);
    IPicture* picture = pictureOf(bitmap, FALSE);
    ASSERT_NE(picture, nullptr);
    OLE_XSIZE_HIMETRIC width = 0;
    EXPECT_EQ(picture->get_Width(&width), S_OK);
    // HIMETRIC has 2540 units to the inch, so at 96 pixels an inch 7 pixels are 17780 / 96 = 185
    // in whole numbers.
    EXPECT_EQ(width, 7 * 2540 / 96);

    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    LONG written = 0;
    ASSERT_EQ(picture->SaveAsFile(stream, TRUE, &written), S_OK);
    const std::string bytes = streamBytes(stream);
    stream->Release();
    picture->Release();
    // Not owned: the bitmap is still there.
    EXPECT_TRUE(DeleteObject(bitmap));

    // Headers of 54 bytes, then 5 rows of 21 bytes padded to 24.
    ASSERT_EQ(bytes.size(), 54u + 5 * 24);
    EXPECT_EQ(written, LONG(bytes.size()));
    EXPECT_EQ(bytes.substr(0, 2), "BM");

    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("bmp", nullptr);
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr));
    // Closing tells the loader that the data is complete; a truncated image is reported here.
    ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
    // The loader keeps ownership of this pixbuf, so the pixels must be read before the loader is
    // released.
    GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader);
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(gdk_pixbuf_get_width(decoded), 7);
    ASSERT_EQ(gdk_pixbuf_get_height(decoded), 5);
    const int channels = gdk_pixbuf_get_n_channels(decoded);
    const int rowstride = gdk_pixbuf_get_rowstride(decoded);
    const guchar* pixels = gdk_pixbuf_read_pixels(decoded);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            // Rows lie rowstride bytes apart, which may be more than 7 * channels because of
            // padding.
            const guchar* pixel = pixels + y * rowstride + x * channels;
            EXPECT_EQ(RGB(pixel[0], pixel[1], pixel[2]), colourAt(x, y)) << x << "," << y;
        }
    g_object_unref(loader);
}

TEST(PictureTest, AnOwningPictureDeletesItsBitmap)
{
    HBITMAP bitmap = makeBitmap(2, 2);
    IPicture* picture = pictureOf(bitmap, TRUE);
    ASSERT_NE(picture, nullptr);
    picture->Release();
    EXPECT_FALSE(DeleteObject(bitmap));
}

TEST(PictureTest, RefusesDescriptionsItCannotUse)
{
    HBITMAP bitmap = makeBitmap(2, 2);
    struct Case {
        const char* name;
        UINT size;
        UINT type;
        HBITMAP bitmap;
        IID iid;
        HRESULT result;
    };
    // Each case departs from a usable request in one field. On 32-bit Windows the structure takes
    // 20 bytes: two 4-byte fields and a 12-byte union. With 8-byte handles it is larger, so that
    // size is refused.
    const Case cases[] = {
        {"size of 32-bit Windows", 20, PICTYPE_BITMAP, bitmap, IID_IPicture, E_INVALIDARG},
        {"no size", 0, PICTYPE_BITMAP, bitmap, IID_IPicture, E_INVALIDARG},
        {"metafile", sizeof(PICTDESC), PICTYPE_ENHMETAFILE, bitmap, IID_IPicture, E_NOTIMPL},
        {"no bitmap", sizeof(PICTDESC), PICTYPE_BITMAP, nullptr, IID_IPicture, E_INVALIDARG},
        {"other interface", sizeof(PICTDESC), PICTYPE_BITMAP, bitmap, IID_IStream, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        PICTDESC description = {};
        description.cbSizeofstruct = c.size;
        description.picType = c.type;
        description.bmp.hbitmap = c.bitmap;
        // Starts as a non-null value to show that a refusal clears the caller's pointer.
        void* picture = reinterpret_cast<void*>(1);
        EXPECT_EQ(OleCreatePictureIndirect(&description, c.iid, TRUE, &picture), c.result) << c.name;
        EXPECT_EQ(picture, nullptr) << c.name;
    }
    // Refused while owning: the bitmap stays with the caller.
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(OleCreatePictureIndirect(nullptr, IID_IPicture, FALSE, nullptr), E_POINTER);
}

TEST(PictureTest, SavingFailsOnceTheBitmapIsGone)
{
    HBITMAP bitmap = makeBitmap(2, 2);
    IPicture* picture = pictureOf(bitmap, FALSE);
    ASSERT_NE(picture, nullptr);
    // The picture doesn't own the bitmap, so the handle can vanish while the picture lives on.
    DeleteObject(bitmap);
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    // Starts at 7 so that the 0 expected below must come from the failed call.
    LONG written = 7;
    EXPECT_EQ(picture->SaveAsFile(stream, TRUE, &written), CTL_E_INVALIDPROPERTYVALUE);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(picture->SaveAsFile(nullptr, TRUE, &written), E_POINTER);
    stream->Release();
    picture->Release();
}

} // namespace
