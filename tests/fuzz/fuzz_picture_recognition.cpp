// A small picture (at most 256 x 256 pixels) through the whole image route
// as the batch run takes a picture file: load, component extraction and
// classification, vectoriser, recogniser, structure builder and fixers.

#include "FuzzSupport.h"
#include "RecognitionFuzz.h"

#include "batch/document/loaders/DocumentLoader.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace {

const int MaximumSide = 256;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::startProgram(Utility::Options::ExecModeBatch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::writeScratch("page.png", data, size);
    int width = 0;
    int height = 0;
    if (!gdk_pixbuf_get_file_info(path.c_str(), &width, &height) || width > MaximumSide ||
        height > MaximumSide)
        return 0;
    fuzzsupport::recognise([&](Talvo::Document::Document* document) {
        Talvo::Io::DocumentLoaderFactory::create()->load(path, document);
        return true;
    });
    return 0;
}
