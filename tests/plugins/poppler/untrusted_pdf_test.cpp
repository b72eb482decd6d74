/*
 * Feeds damaged and malformed PDF files to the plugin and checks that it either refuses them or
 * serves the pages it can still find. The first test derives broken variants from two good files,
 * writes each to disk, opens it and runs the page functions over it before closing and deleting
 * it. The second uses a fixture whose images declare more data than they hold. Both share
 * exerciseEveryPage, which works on the document currently open in PopplerDocumentFactory.
 */
#include <fstream>
#include <iterator>

#include "PdfTestSupport.h"

using namespace PdfTest;
using Plugins::Poppler::PopplerDocumentFactory;

namespace {

// A file that cannot be opened reads as an empty string, which is why the caller asserts that its
// inputs are not empty.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string writeTemp(const std::string& name, const std::string& bytes)
{
    const std::string path = std::string(TALVO_BINARY_DIR) + "/tests/pdfplugin-" + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is handed out to be opened.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Calls every page function on every page; none may crash or leak.
// Returns the number of pages served.
int exerciseEveryPage(bool withRasters)
{
    int served = 0;
    PopplerDocument* document = PopplerDocumentFactory::get();
    if (!document)
        return served;
    for (int i = 0; i < poppler_document_get_n_pages(document); ++i)
    {
        // A page the engine cannot find in a damaged file has no object.
        PageHandle page(PopplerDocumentFactory::getPage(i));
        if (!page)
            continue;
        ++served;
        Buffer text(poppler_page_get_structured_text(page.get()));
        Buffer vectors(poppler_page_get_vector_graphics(page.get()));
        // Text and vector buffers are required even for a damaged page; a page with nothing to
        // report is not an excuse for null.
        EXPECT_NE(text, nullptr);
        EXPECT_NE(vectors, nullptr);
        int width = 0, height = 0;
        poppler_page_get_page_size(page.get(), &width, &height);
        const int count = poppler_page_get_image_count(page.get());
        // Runs from one below the first image to one past the last: -1, 0, 1 and 2 for a count of
        // 2. A null pixbuf is accepted for these numbers, so the result is not checked.
        for (int n = -1; n <= count; ++n)
        {
            poppler_page_get_image_size(page.get(), n, &width, &height);
            PixbufHandle image(poppler_page_get_image_pixbuf(page.get(), n));
        }
        if (withRasters)
        {
            PixbufHandle raster(poppler_page_get_page_pixbuf(page.get(), 0.5f));
            EXPECT_NE(raster, nullptr);
        }
    }
    return served;
}

} // namespace

class PdfUntrustedInput : public PdfFixture
{
};

TEST_F(PdfUntrustedInput, DamagedFilesOpenAsFarAsTheyCanOrNotAtAll)
{
    const std::string text = readFile(fixture("text.pdf"));
    const std::string vectors = readFile(fixture("vectors.pdf"));
    ASSERT_FALSE(text.empty());
    std::string badXref = vectors;
    const size_t startxref = badXref.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    // The keyword and its newline take 10 characters, so the offset's digits start at startxref +
    // 10 and run to the next newline. They are replaced by 17, which sends the reader to the wrong
    // place for the cross-reference table.
    badXref.replace(startxref + 10, badXref.find('\n', startxref + 10) - startxref - 10, "17");
    std::string flipped = vectors;
    // Inverts one byte in 97 and leaves the first 200 as they are, so the file still begins like a
    // PDF.
    for (size_t i = 200; i < flipped.size(); i += 97)
        flipped[i] = static_cast<char>(~flipped[i]);

    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty.pdf", ""},
        {"header-only.pdf", "%PDF-1.4\n"},
        {"garbage.pdf", std::string(4096, '\x9c')},
        {"text-half.pdf", text.substr(0, text.size() / 2)},
        {"text-tail.pdf", text.substr(text.size() / 2)},
        {"vectors-flipped.pdf", flipped},
        {"vectors-without-trailer.pdf", vectors.substr(0, vectors.size() - 120)},
        {"vectors-bad-xref.pdf", badXref},
    };
    int served = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = writeTemp(c.name, c.bytes);
        if (PopplerDocumentFactory::open(path.c_str()))
            served += exerciseEveryPage(true);
        else
        {
            EXPECT_FALSE(PopplerDocumentFactory::isOpen());
        }
        // Closes the document before its file is deleted and before the next case opens another;
        // it also runs when opening failed.
        PopplerDocumentFactory::destroy();
        std::remove(path.c_str());
    }
    // The repaired files must have reached the page functions.
    EXPECT_GE(served, 6);
}

TEST_F(PdfUntrustedInput, ImagesWithShortDataOrAbsurdSizesAreBounded)
{
    // Image 0 declares 10 x 10 RGB with 5 bytes of data; image 1 declares
    // 100000 x 100000 with one byte.
    PageHandle page = openPage("broken.pdf", 0);
    ASSERT_TRUE(page);
    EXPECT_EQ(poppler_page_get_image_count(page.get()), 2);

    int width = 0, height = 0;
    // The size is reported as declared, although 100000 x 100000 comes to ten thousand million
    // pixels. Asking for the pixbuf below must give null instead.
    poppler_page_get_image_size(page.get(), 1, &width, &height);
    EXPECT_EQ(width, 100000);
    EXPECT_EQ(height, 100000);

    // An image with too little data still yields a pixbuf of its declared width; at eight bits a
    // channel, 10 x 10 RGB would take 300 bytes.
    PixbufHandle shortData(poppler_page_get_image_pixbuf(page.get(), 0));
    ASSERT_NE(shortData, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(shortData.get()), 10);
    EXPECT_EQ(packedPixelAt(shortData.get(), 0, 0), (Rgb{128, 128, 128}));

    PixbufHandle huge(poppler_page_get_image_pixbuf(page.get(), 1));
    EXPECT_EQ(huge, nullptr);
    EXPECT_EQ(exerciseEveryPage(false), 1);
}
