// Picture files through the GDK-Pixbuf loader's decoding, from a scratch
// file without an extension: the decoder goes by the content.

#include "FuzzSupport.h"

#include "batch/document/loaders/BitmapLoaders.h"
#include "batch/imageanalysis/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::writeScratch("picture", data, size);
    Bitmap bitmap;
    Talvo::Io::ImageLoader::decode(path.c_str(), bitmap);
    return 0;
}
