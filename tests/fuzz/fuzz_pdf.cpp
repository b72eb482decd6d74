// A PDF through the plug-in's page functions: text and vector buffers, page
// and image sizes, embedded pictures and a small raster of the first pages.

#include "FuzzSupport.h"

#include "plugins/poppler/GlobalParamsFactory.h"
#include "plugins/poppler/PopplerDocumentFactory.h"
#include "plugins/poppler/glib/PopplerPageFunctions.h"

#include <algorithm>
#include <memory>

namespace {

struct GObjectUnref {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};

// The first pages and images are enough; every page and image runs the same
// code, and each image asked for draws the whole page again.
const int MaximumPages = 2;
const int MaximumImages = 2;

} // namespace

// poppler's cairo device loses an image pattern on images whose data ends
// early; full stacks let the suppression file name that leak exactly. The
// slow unwinding, most of the target's time, stops at 8 frames: enough to
// reach the cairo functions the suppressions name.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0:malloc_context_size=8";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Plugins::Poppler::GlobalParamsFactory::create("/usr/share/poppler", true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Plugins::Poppler::PopplerDocumentFactory;
    const std::string path = fuzzsupport::writeScratch("document.pdf", data, size);
    PopplerDocument* document = PopplerDocumentFactory::open(path.c_str());
    if (!document)
        return 0;
    const int pages = std::min(poppler_document_get_n_pages(document), MaximumPages);
    for (int i = 0; i < pages; ++i) {
        std::unique_ptr<PopplerPage, GObjectUnref> page(PopplerDocumentFactory::getPage(i));
        if (!page)
            continue;
        delete[] poppler_page_get_structured_text(page.get());
        delete[] poppler_page_get_vector_graphics(page.get());
        int width = 0;
        int height = 0;
        poppler_page_get_page_size(page.get(), &width, &height);
        const int count = std::min(poppler_page_get_image_count(page.get()), MaximumImages);
        for (int n = 0; n < count; ++n) {
            poppler_page_get_image_size(page.get(), n, &width, &height);
            std::unique_ptr<GdkPixbuf, GObjectUnref> image(poppler_page_get_image_pixbuf(page.get(), n));
        }
        std::unique_ptr<GdkPixbuf, GObjectUnref> raster(poppler_page_get_page_pixbuf(page.get(), 0.25f));
    }
    PopplerDocumentFactory::destroy();
    return 0;
}
