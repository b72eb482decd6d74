// TIFF files through the libtiff loader's decoding.

#include "FuzzSupport.h"

#include "batch/document/loaders/BitmapLoaders.h"
#include "batch/imageanalysis/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The decoder takes a path, so the bytes go through a scratch file that the next input
    // overwrites.
    const std::string path = fuzzsupport::writeScratch("picture.tif", data, size);
    Bitmap bitmap;
    Talvo::Io::TiffLoader::decode(path.c_str(), bitmap);
    return 0;
}
