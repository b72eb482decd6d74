#include "batch/document/loaders/BitmapLoaders.h"

#include "batch/document/loaders/PictureDamage.h"

#include "batch/geometry/BasicBox.h"
#include "batch/imageanalysis/Bitmap.h"
#include "batch/imageanalysis/BitmapPreprocessor.h"
#include "batch/imageanalysis/WorkingScale.h"
#include "batch/settings/AppSettings.h"
#include "batch/settings/Options.h"
#include "utility/AppReporter.h"
#include "utility/TimeoutHandler.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace Talvo {
namespace Io {

namespace {

struct PixbufRelease {
    void operator()(GdkPixbuf* pixbuf) const { g_object_unref(pixbuf); }
};

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// The first error libtiff reported while a QuietTiff was alive.
std::string gTiffError;

void keepTiffError(const char* module, const char* format, va_list arguments)
{
    if (!gTiffError.empty())
        return;
    char text[512];
    std::vsnprintf(text, sizeof(text), format ? format : "", arguments);
    gTiffError = module && *module ? std::string(module) + ": " + text : std::string(text);
}

// libtiff reports on standard error by default; failures here become the
// loaders' answers instead, with libtiff's first error as the reason.
class QuietTiff {
public:
    QuietTiff() : mError(TIFFSetErrorHandler(&keepTiffError)), mWarning(TIFFSetWarningHandler(nullptr))
    {
        gTiffError.clear();
    }
    ~QuietTiff()
    {
        TIFFSetErrorHandler(mError);
        TIFFSetWarningHandler(mWarning);
    }
    QuietTiff(const QuietTiff&) = delete;
    QuietTiff& operator=(const QuietTiff&) = delete;

    // False with the reason in failure, when one is asked for.
    static bool fail(const char* what, std::string* failure)
    {
        if (failure)
            *failure = gTiffError.empty() ? std::string(what) : std::string(what) + ": " + gTiffError;
        return false;
    }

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

struct MallocFree {
    void operator()(void* block) const { std::free(block); }
};

struct PixbufLoaderRelease {
    void operator()(GdkPixbufLoader* loader) const
    {
        // A loader must be closed before its last reference goes.
        gdk_pixbuf_loader_close(loader, nullptr);
        g_object_unref(loader);
    }
};

// Bytes fed to the picture decoder at a time; the stop is polled between.
const size_t DecodeChunkSize = 256 * 1024;

void unrefPixbuf(void* pixbuf)
{
    g_object_unref(static_cast<GdkPixbuf*>(pixbuf));
}

bool refuseLargePicture(long long width, long long height, std::string* failure)
{
    if (Bitmap::fitsPictureBudget(width, height))
        return false;
    if (failure)
        *failure = "The picture of " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels is larger than the limit of " + std::to_string(Bitmap::MaxPicturePixels) + " pixels";
    return true;
}

// The size the decoder announces before it allocates the picture; a
// picture above the budget is stopped there (a size of 0 x 0 ends the
// load in every decoder).
struct AnnouncedSize {
    int width = 0;
    int height = 0;
    bool announced = false;
    bool tooLarge = false;
};

void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data)
{
    AnnouncedSize* size = static_cast<AnnouncedSize*>(data);
    size->width = width;
    size->height = height;
    size->announced = true;
    size->tooLarge = !Bitmap::fitsPictureBudget(width, height);
    if (size->tooLarge)
        gdk_pixbuf_loader_set_size(loader, 0, 0);
}

// A loader for the format the file info found (which, like a whole-file
// decode, also weighs the file name), else one that finds it itself.
GdkPixbufLoader* newPixbufLoader(GdkPixbufFormat* format)
{
    GdkPixbufLoader* loader = nullptr;
    if (format) {
        gchar* name = gdk_pixbuf_format_get_name(format);
        loader = gdk_pixbuf_loader_new_with_type(name, nullptr);
        g_free(name);
    }
    return loader ? loader : gdk_pixbuf_loader_new();
}

// The decoded picture of path, fed in chunks through an incremental loader
// so that the size is checked before the pixels exist; null when it cannot
// be decoded, the size breaks the budget or the process is stopping.
GdkPixbuf* decodePixbuf(const char* path, GdkPixbufFormat* format, std::string* failure)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), &std::fclose);
    if (!file)
        return nullptr;
    std::unique_ptr<GdkPixbufLoader, PixbufLoaderRelease> loader(newPixbufLoader(format));
    AnnouncedSize size;
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(onSizePrepared), &size);
    std::vector<guchar> chunk(DecodeChunkSize);
    GError* error = nullptr;
    bool fed = true;
    bool unsupported = false;
    for (;;) {
        if (Utility::Handlers::TimeoutMutex::stopping())
            return nullptr;
        const size_t count = std::fread(chunk.data(), 1, chunk.size(), file.get());
        if (count == 0)
            break;
        if (!gdk_pixbuf_loader_write(loader.get(), chunk.data(), count, &error)) {
            fed = false;
            break;
        }
        if (size.tooLarge)
            break;
    }
    if (!error && !size.tooLarge && !gdk_pixbuf_loader_close(loader.get(), fed ? &error : nullptr))
        fed = false;
    if (error) {
        unsupported = error->domain == GDK_PIXBUF_ERROR && error->code == GDK_PIXBUF_ERROR_UNSUPPORTED_OPERATION;
        const bool noMemory = error->domain == GDK_PIXBUF_ERROR && error->code == GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY;
        g_error_free(error);
        // The picture may be good: a shortage of memory is no bad file.
        if (noMemory)
            throw std::bad_alloc();
    }
    if (size.announced && refuseLargePicture(size.width, size.height, failure))
        return nullptr;
    if (unsupported) {
        // A decoder that only reads whole files (none of the common
        // formats): the size is checked once it is decoded.
        loader.reset();
        file.reset();
        return gdk_pixbuf_new_from_file(path, nullptr);
    }
    GdkPixbuf* pixbuf = fed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    return pixbuf ? static_cast<GdkPixbuf*>(g_object_ref(pixbuf)) : nullptr;
}

// Turns a tight raster of libtiff's 32-bit ABGR values into RGB rows in the
// same block and gives the spare quarter back.
unsigned char* packRgb(uint32_t* raster, size_t count)
{
    unsigned char* out = reinterpret_cast<unsigned char*>(raster);
    for (size_t i = 0; i < count; ++i, out += 3) {
        uint32_t value = 0;
        std::memcpy(&value, raster + i, sizeof(value)); // before its bytes are overwritten
        setPixel(out, static_cast<unsigned char>(TIFFGetR(value)), static_cast<unsigned char>(TIFFGetG(value)),
                 static_cast<unsigned char>(TIFFGetB(value)), TIFFGetA(value) == 0);
    }
    void* smaller = std::realloc(raster, count * 3);
    return static_cast<unsigned char*>(smaller ? smaller : raster);
}

} // namespace

BaseBitmapLoader::BaseBitmapLoader(Bitmap* bitmap) : mpBitmap(bitmap)
{
    mTemporaryDirectory = Configurations::AppSettings::getPath(Configurations::AppSettings::TmpDir, nullptr);
    if (!mTemporaryDirectory.empty() && mTemporaryDirectory.back() != '/')
        mTemporaryDirectory += '/';
}

bool ImageLoader::decode(const char* path, Bitmap& bitmap, std::string* failure)
{
    if (!path)
        return false;
    // A file cut short or damaged, or whose header asks for more than the
    // file holds, is refused before a decoder sizes anything by it.
    const std::string damage = pictureFileDamage(path);
    if (!damage.empty()) {
        if (failure)
            *failure = damage;
        return false;
    }
    // A header promising more pixels than the budget is refused before
    // anything is decoded; the decoder checks once more what it announces.
    int headerWidth = 0;
    int headerHeight = 0;
    GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path, &headerWidth, &headerHeight);
    if (format && refuseLargePicture(headerWidth, headerHeight, failure))
        return false;
    std::unique_ptr<GdkPixbuf, PixbufRelease> pixbuf(decodePixbuf(path, format, failure));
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
    if (refuseLargePicture(width, height, failure))
        return false;
    const long long needed = static_cast<long long>(height - 1) * stride + rowBytes;
    if (static_cast<long long>(gdk_pixbuf_get_byte_length(pixbuf.get())) < needed)
        return false;

    // The decoder's buffer becomes the bitmap's: each pixel moves to its
    // place in tight RGB rows, which never lies behind where it is read.
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf.get());
    unsigned char* out = pixels;
    for (int y = 0; y < height; ++y) {
        const guchar* in = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = 0; x < width; ++x, in += channels, out += 3) {
            const unsigned char red = in[0];
            const unsigned char green = in[1];
            const unsigned char blue = in[2];
            setPixel(out, red, green, blue, alpha && in[3] == 0);
        }
    }
    Bitmap decoded;
    GdkPixbuf* owner = pixbuf.release();
    if (!decoded.adoptPixels(pixels, width, height, &unrefPixbuf, owner))
        return false;
    bitmap.exchange(decoded);
    return true;
}

bool TiffLoader::decode(const char* path, Bitmap& bitmap, std::string* failure)
{
    if (!path)
        return false;
    QuietTiff quiet;
    std::unique_ptr<TIFF, TiffClose> tiff(TIFFOpen(path, "r"));
    if (!tiff)
        return QuietTiff::fail("The TIFF file cannot be read", failure);
    uint32_t width = 0;
    uint32_t height = 0;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height))
        return QuietTiff::fail("The TIFF picture has no size", failure);
    if (width == 0 || height == 0 || width > static_cast<uint32_t>(MaxTiffSide) ||
        height > static_cast<uint32_t>(MaxTiffSide)) {
        if (failure)
            *failure = "The TIFF picture of " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels has a side of 0 or above " + std::to_string(MaxTiffSide) + " pixels";
        return false;
    }
    if (refuseLargePicture(width, height, failure))
        return false;
    float xResolution = 0;
    float yResolution = 0;
    const bool hasX = TIFFGetField(tiff.get(), TIFFTAG_XRESOLUTION, &xResolution) == 1;
    const bool hasY = TIFFGetField(tiff.get(), TIFFTAG_YRESOLUTION, &yResolution) == 1;

    const size_t count = static_cast<size_t>(width) * height;
    std::unique_ptr<uint32_t, MallocFree> raster(static_cast<uint32_t*>(std::malloc(count * sizeof(uint32_t))));
    if (!raster)
        throw std::bad_alloc();
    // The raster comes top row first, already turned into the picture's
    // orientation. Stopping at the first decoding error: a strip that
    // cannot be decoded leaves a part of the picture undrawn.
    if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.get(), ORIENTATION_TOPLEFT, 1))
        return QuietTiff::fail("The TIFF picture cannot be decoded", failure);

    // The raster becomes the bitmap's buffer: no second copy of the picture.
    Bitmap decoded;
    if (!decoded.adoptPixels(packRgb(raster.release(), count), static_cast<int>(width), static_cast<int>(height)))
        return false;
    if (hasX || hasY) {
        const double larger = std::max(hasX ? xResolution : 0.0f, hasY ? yResolution : 0.0f);
        const int resolution = Geometry::truncateToInt(larger);
        if (resolution > 0)
            decoded.setResolution(resolution);
    }
    const auto images = TIFFNumberOfDirectories(tiff.get());
    if (images > 1)
        Utility::Application::AppReporter().reportWarning("The TIFF file holds " + std::to_string(images) +
                                                          " images; only the first one is read");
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
    try {
        if (!decode(path, decoded))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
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
    int mode = options->mImagePreprocessingMode;
    const bool magnifying = mode == BitmapPreprocessor::Magnify || mode == BitmapPreprocessor::BinarizeMagnify
                            || mode == BitmapPreprocessor::MagnifyBinarize;
    int factor = options->mImageMagnifyingFactor;
    if (magnifying) {
        // A page magnified beyond the working scale comes apart: its letters
        // are filed as graphics. The factor stops where the strokes reach it.
        const int requested = factor == 2 || factor == 3 ? factor : 4;
        int stroke = 0;
        factor = WorkingScale::magnifyingFactor(*bitmap, requested, &stroke);
        if (factor < 2) {
            std::cerr << "WARNING: The page is not magnified by " << requested << ": its strokes are " << stroke
                      << " pixels wide already" << std::endl;
            mode = mode == BitmapPreprocessor::Magnify ? -1 : BitmapPreprocessor::Binarize;
        } else if (factor < requested) {
            std::cerr << "WARNING: The page is magnified by " << factor << ", not " << requested
                      << ": its strokes of " << stroke << (stroke == 1 ? " pixel" : " pixels")
                      << " would grow beyond " << WorkingScale::MaxMagnifiedStrokePx << " pixels" << std::endl;
        }
    }
    preprocessor->setMode(mode);
    preprocessor->setMagnifyingFactor(factor);
    // Without a magnification asked for, a picture of one-pixel strokes is
    // enlarged to the working scale before its threshold is chosen.
    preprocessor->setStrokeWidthPx(WorkingScale::medianStrokeWidthPx(*bitmap));
    if (options->mImagePreprocessingMode == BitmapPreprocessor::Binarize)
        WorkingScale::enlarge(*bitmap, WorkingScale::workingScaleFactor(*bitmap));
    preprocessor->setBitmap(bitmap);
    preprocessor->preprocess();
    // The preprocessor outlives the bitmap.
    preprocessor->setStrokeWidthPx(0);
    preprocessor->setBitmap(nullptr);
    preprocessor->getMagnifier().setBitmap(nullptr);
    preprocessor->getAnalyzer().reset(nullptr);
}

} // namespace Io
} // namespace Talvo
