// Writes the buffers the PDF plug-in makes for every page of a PDF, as the
// seed script's inputs for the buffer readers: <out>/<stem>-<page>.text
// (structured text, no page id), .vectors (primitives) and .textz (the text
// page read from the buffer, stored compressed).
// Usage: fuzz_seed_buffers PDF OUTDIR

#include "batch/ocr/TextPage.h"
#include "plugins/poppler/GlobalParamsFactory.h"
#include "plugins/poppler/PopplerDocumentFactory.h"
#include "plugins/poppler/glib/PopplerPageFunctions.h"
#include "utility/ByteCursor.h"

#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <boost/filesystem.hpp>

namespace {

struct ArrayDelete {
    void operator()(unsigned char* buffer) const { delete[] buffer; }
};
using Buffer = std::unique_ptr<unsigned char, ArrayDelete>;

// The plug-in's buffers carry no size: the allocation bounds them, as the
// PDF loader reads them.
size_t sizeOf(const Buffer& buffer)
{
    return buffer ? malloc_usable_size(buffer.get()) : 0;
}

bool write(const std::string& path, const unsigned char* data, size_t size)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seed_buffers PDF OUTDIR\n");
        return 2;
    }
    using Plugins::Poppler::PopplerDocumentFactory;
    Plugins::Poppler::GlobalParamsFactory::create("/usr/share/poppler", true);
    PopplerDocument* document = PopplerDocumentFactory::open(argv[1]);
    if (!document) {
        std::fprintf(stderr, "fuzz_seed_buffers: cannot open %s\n", argv[1]);
        return 1;
    }
    const std::string stem = (boost::filesystem::path(argv[2]) / boost::filesystem::path(argv[1]).stem()).string();
    int status = 0;
    for (int i = 0; i < poppler_document_get_n_pages(document); ++i) {
        PopplerPage* page = PopplerDocumentFactory::getPage(i);
        if (!page)
            continue;
        const std::string prefix = stem + "-" + std::to_string(i);
        Buffer text(poppler_page_get_structured_text(page));
        Buffer vectors(poppler_page_get_vector_graphics(page));
        if (!write(prefix + ".text", text.get(), sizeOf(text))
            || !write(prefix + ".vectors", vectors.get(), sizeOf(vectors)))
            status = 1;
        Ocr::TextPage textPage;
        Utility::ByteCursor cursor(text.get(), sizeOf(text));
        if (textPage.readBuffer(cursor, i)) {
            std::ofstream out(prefix + ".textz", std::ios::binary);
            textPage.SaveCompressed(out);
        }
        g_object_unref(page);
    }
    PopplerDocumentFactory::destroy();
    Plugins::Poppler::GlobalParamsFactory::destroy();
    return status;
}
