#pragma once

// Loading of PDF files through the PDF plug-in, and the raw material of
// their pages: text, vector graphics, images, placements and renders.

#include "batch/document/extraction/DocumentDataExtractor.h"
#include "batch/document/loaders/DocumentLoader.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace Talvo {
namespace Io {

// One document page per PDF page, or per page number the "page" ranges
// hold (id = number - 1).
class PdfDocumentLoader : public BaseDocumentLoader {
public:
    using BaseDocumentLoader::BaseDocumentLoader;
    // Throws Exceptions::BaseException: 8 for a document that already has a
    // type, 6 for a file the plug-in cannot open, 11 when no page is added,
    // 17 when the process is stopping (polled between pages).
    void load(const char* path) override;
};

// The PDF page of a document page is the open PDF's page at the document
// page's id; a sub-page uses its document page's. Nothing happens when that
// page is not available.
class PdfDocumentDataExtractor : public BaseDocumentDataExtractor {
public:
    bool extractTextPage(Document::Page* page) override;
    void extractGraphics(Document::Page* page) override;
    void createEmptyBitmaps(Document::Page* page) override;
    void extractBitmap(Document::Page* page, bool render) override;
    void extractBitmaps(Document::Page* page) override;
    void extractDocumentCoordinates(Document::Page* page) override;
    bool extractNoninterpretableVectorGraphicsBitmaps(Document::Page* page) override;
    void getDocumentPageSize(Document::Page* page, int& width, int& height) override;

    // Copies the pixbuf's RGB into the page's bitmap and sets the page's
    // pixel size, then drops the pixbuf reference. Rows follow the pixbuf's
    // row stride, or lie at width x channels bytes when packedRows is set
    // (the plug-in's image pixbufs). Nothing for a null page or pixbuf.
    void initPageBitmap(Document::Page* page, GdkPixbuf* pixbuf, bool packedRows = false);

private:
    // The image sub-page's PDF image, masked by its regions.
    void extractImageBitmap(Document::Page* page);
};

} // namespace Io
} // namespace Talvo
