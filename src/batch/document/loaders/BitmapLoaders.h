#pragma once

// Decoding of picture files into bitmaps: GDK-Pixbuf for every image
// format it reads, libtiff for TIFF. Decoded pictures are preprocessed as
// the image options say.

#include <string>

class Bitmap;

namespace Talvo {
namespace Io {

// The largest TIFF side that is read.
const int MaxTiffSide = 32767;

class BaseBitmapLoader {
public:
    explicit BaseBitmapLoader(Bitmap* bitmap);
    virtual ~BaseBitmapLoader() = default;

    Bitmap* getBitmap() const { return mpBitmap; }
    // The program's temporary folder with a separator at the end.
    const std::string& getTemporaryDirectory() const { return mTemporaryDirectory; }

protected:
    Bitmap* mpBitmap; // not owned
    std::string mTemporaryDirectory;
};

class ImageLoader : public BaseBitmapLoader {
public:
    ImageLoader() : BaseBitmapLoader(nullptr) {}

    // False, bitmap untouched, when GDK-Pixbuf cannot decode the file or
    // the picture is above Bitmap::MaxPicturePixels.
    bool load(const char* path, Bitmap& bitmap);

    // The decoding alone: alpha 0 becomes white, other pixels keep their
    // colour unblended. A picture above the pixel budget is refused from its
    // header, and a cut or damaged one (pictureFileDamage) from its data,
    // before it is decoded, with the reason in failure. Throws
    // std::bad_alloc when the decoder finds no memory for the pixels.
    static bool decode(const char* path, Bitmap& bitmap, std::string* failure = nullptr);
};

class TiffLoader : public BaseBitmapLoader {
public:
    TiffLoader() : BaseBitmapLoader(nullptr) {}

    // False, bitmap untouched, when the first image cannot be read, a side
    // is above MaxTiffSide or the picture above Bitmap::MaxPicturePixels.
    bool load(const char* path, Bitmap& bitmap);

    // The decoding alone, in the picture's orientation; the resolution is
    // the larger of the two resolution tags when there are any. The size
    // tags are checked against the pixel budget before the raster is read,
    // with the reason in failure; a strip that cannot be decoded fails with
    // libtiff's error. Throws std::bad_alloc when the raster cannot be
    // allocated.
    static bool decode(const char* path, Bitmap& bitmap, std::string* failure = nullptr);
};

// Binarises and/or magnifies as the image preprocessing options say.
void preprocessBitmap(Bitmap* bitmap);

} // namespace Io
} // namespace Talvo
