#include "batch/document/loaders/BitmapLoaders.h"

#include "batch/geometry/BasicBox.h"
#include "batch/imageanalysis/Bitmap.h"
#include "batch/imageanalysis/BitmapPreprocessor.h"
#include "batch/settings/AppSettings.h"
#include "batch/settings/Options.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace Talvo {
namespace Io {

namespace {

struct PixbufRelease {
    void operator()(GdkPixbuf* pixbuf) const { g_object_unref(pixbuf); }
};

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

struct RasterFree {
    void operator()(uint32_t* raster) const { _TIFFfree(raster); }
};

// libtiff reports on standard error by default; failures here become the
// loaders' answers instead.
class QuietTiff {
public:
    QuietTiff() : mError(TIFFSetErrorHandler(nullptr)), mWarning(TIFFSetWarningHandler(nullptr)) {}
    ~QuietTiff()
    {
        TIFFSetErrorHandler(mError);
        TIFFSetWarningHandler(mWarning);
    }
    QuietTiff(const QuietTiff&) = delete;
    QuietTiff& operator=(const QuietTiff&) = delete;

private:
    TIFFErrorHandler mError;
    TIFFErrorHandler mWarning;
};

void setPixel(unsigned char* pixel, unsigned char red, unsigned char green, unsigned char blue, bool transparent)
{
    pixel[0] = transparent ? 255 : red;
    pixel[1] = transparent ? 255 : green;
    pixel[2] = transparent ? 255 : blue;
}

} // namespace

BaseBitmapLoader::BaseBitmapLoader(Bitmap* bitmap) : mpBitmap(bitmap)
{
    mTemporaryDirectory = Configurations::AppSettings::getPath(Configurations::AppSettings::TmpDir, nullptr);
    if (!mTemporaryDirectory.empty() && mTemporaryDirectory.back() != '/')
        mTemporaryDirectory += '/';
}

bool ImageLoader::decode(const char* path, Bitmap& bitmap)
{
    if (!path)
        return false;
    // A header promising more pixels than a bitmap holds is refused before
    // anything is decoded.
    int headerWidth = 0;
    int headerHeight = 0;
    if (gdk_pixbuf_get_file_info(path, &headerWidth, &headerHeight) &&
        static_cast<long long>(headerWidth) * headerHeight > INT_MAX)
        return false;
    GError* error = nullptr;
    std::unique_ptr<GdkPixbuf, PixbufRelease> pixbuf(gdk_pixbuf_new_from_file(path, &error));
    if (error)
        g_error_free(error);
    if (!pixbuf)
        return false;

    const int width = gdk_pixbuf_get_width(pixbuf.get());
    const int height = gdk_pixbuf_get_height(pixbuf.get());
    const int channels = gdk_pixbuf_get_n_channels(pixbuf.get());
    const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf.get());
    const long long rowBytes = static_cast<long long>(width) * channels;
    if (gdk_pixbuf_get_colorspace(pixbuf.get()) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(pixbuf.get()) != 8 || channels != (alpha ? 4 : 3) || width <= 0 ||
        height <= 0 || stride < rowBytes)
        return false;
    const long long needed = static_cast<long long>(height - 1) * stride + rowBytes;
    if (static_cast<long long>(gdk_pixbuf_get_byte_length(pixbuf.get())) < needed)
        return false;

    Bitmap decoded;
    decoded.init(width, height);
    unsigned char* out = decoded.getBuffer();
    if (!out || decoded.getWidth() != width || decoded.getHeight() != height)
        return false;
    const guint8* rows = gdk_pixbuf_read_pixels(pixbuf.get());
    for (int y = 0; y < height; ++y) {
        const guint8* in = rows + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = 0; x < width; ++x, in += channels, out += 3)
            setPixel(out, in[0], in[1], in[2], alpha && in[3] == 0);
    }
    bitmap.exchange(decoded);
    return true;
}

bool TiffLoader::decode(const char* path, Bitmap& bitmap)
{
    if (!path)
        return false;
    QuietTiff quiet;
    std::unique_ptr<TIFF, TiffClose> tiff(TIFFOpen(path, "r"));
    if (!tiff)
        return false;
    uint32_t width = 0;
    uint32_t height = 0;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height))
        return false;
    if (width == 0 || height == 0 || width > static_cast<uint32_t>(MaxTiffSide) ||
        height > static_cast<uint32_t>(MaxTiffSide))
        return false;
    float xResolution = 0;
    float yResolution = 0;
    const bool hasX = TIFFGetField(tiff.get(), TIFFTAG_XRESOLUTION, &xResolution) == 1;
    const bool hasY = TIFFGetField(tiff.get(), TIFFTAG_YRESOLUTION, &yResolution) == 1;

    const size_t count = static_cast<size_t>(width) * height;
    std::unique_ptr<uint32_t, RasterFree> raster(static_cast<uint32_t*>(_TIFFmalloc(
        static_cast<tmsize_t>(count * sizeof(uint32_t)))));
    if (!raster)
        return false;
    // The raster comes bottom-up, already turned into the picture's
    // orientation.
    if (!TIFFReadRGBAImage(tiff.get(), width, height, raster.get(), 0))
        return false;

    Bitmap decoded;
    decoded.init(static_cast<int>(width), static_cast<int>(height));
    unsigned char* pixels = decoded.getBuffer();
    if (!pixels || decoded.getWidth() != static_cast<int>(width))
        return false;
    if (hasX || hasY) {
        const double larger = std::max(hasX ? xResolution : 0.0f, hasY ? yResolution : 0.0f);
        const int resolution = Geometry::truncateToInt(larger);
        if (resolution > 0)
            decoded.setResolution(resolution);
    }
    for (uint32_t r = 0; r < height; ++r) {
        const uint32_t* in = raster.get() + static_cast<size_t>(r) * width;
        unsigned char* out = pixels + static_cast<size_t>(height - 1 - r) * width * 3;
        for (uint32_t c = 0; c < width; ++c, ++in, out += 3)
            setPixel(out, static_cast<unsigned char>(TIFFGetR(*in)), static_cast<unsigned char>(TIFFGetG(*in)),
                     static_cast<unsigned char>(TIFFGetB(*in)), TIFFGetA(*in) == 0);
    }
    bitmap.exchange(decoded);
    return true;
}

bool ImageLoader::load(const char* path, Bitmap& bitmap)
{
    Bitmap decoded;
    if (!decode(path, decoded))
        return false;
    preprocessBitmap(&decoded);
    bitmap.exchange(decoded);
    mpBitmap = &bitmap;
    return true;
}

bool TiffLoader::load(const char* path, Bitmap& bitmap)
{
    Bitmap decoded;
    if (!decode(path, decoded))
        return false;
    preprocessBitmap(&decoded);
    bitmap.exchange(decoded);
    mpBitmap = &bitmap;
    return true;
}

void preprocessBitmap(Bitmap* bitmap)
{
    if (!bitmap)
        return;
    const Options::OptionStore* options = Options::OptionStoreFactory::create();
    BitmapPreprocessor* preprocessor = BitmapPreprocessorFactory::create();
    preprocessor->setMode(options->mImagePreprocessingMode);
    preprocessor->setMagnifyingFactor(options->mImageMagnifyingFactor);
    preprocessor->setBitmap(bitmap);
    preprocessor->preprocess();
    // The preprocessor outlives the bitmap.
    preprocessor->setBitmap(nullptr);
    preprocessor->getMagnifier().setBitmap(nullptr);
    preprocessor->getAnalyzer().reset(nullptr);
}

} // namespace Io
} // namespace Talvo
