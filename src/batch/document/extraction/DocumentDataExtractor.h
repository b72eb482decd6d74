#pragma once

// Page data extractors: the raw material of a page (text, graphics,
// bitmaps, objects, placements) by the kind of its document, the
// distribution of selected regions to images, and the masking of rasters
// outside them.

#include "batch/geometry/BasicBox.h"
#include "utility/BaseSingletonFactory.h"

#include <memory>

namespace Talvo {
namespace Document {
class Document;
class Page;
} // namespace Document

namespace Io {

class BaseDocumentDataExtractor {
public:
    BaseDocumentDataExtractor() = default;
    virtual ~BaseDocumentDataExtractor() = default;
    BaseDocumentDataExtractor(const BaseDocumentDataExtractor&) = delete;
    BaseDocumentDataExtractor& operator=(const BaseDocumentDataExtractor&) = delete;

    // False when the page's text buffer is not a whole text page.
    virtual bool extractTextPage(Document::Page*) { return true; }
    virtual void extractGraphics(Document::Page*) {}
    // False when the page's primitive buffer is broken.
    virtual bool extractVectorGraphics(Document::Page*) { return true; }
    virtual void createEmptyBitmaps(Document::Page*) {}
    virtual void extractBitmap(Document::Page*, bool) {}
    virtual void extractBitmaps(Document::Page*) {}
    virtual void extractEmbeddedObjects(Document::Page*) {}
    virtual void extractDocumentCoordinates(Document::Page*) {}
    virtual bool extractNoninterpretableVectorGraphicsBitmaps(Document::Page*) { return false; }
    // The document page's size in points, as far as it is known, without
    // storing anything on the page.
    virtual void getDocumentPageSize(Document::Page* page, int& width, int& height);

    // Gives each image sub-page of a document page the regions that touch
    // its placement and unselects what no region touches.
    void unmarkUnselectedImages(Document::Page* page);

    // Paints every pixel outside the page's regions (moved by offset, then
    // scaled) with the background colour.
    void removeUnselectedBitmapRegionsBasedOnGdk(Document::Page* page, float scale, const BasicPoint<int>& offset);
    void removeUnselectedBitmapRegions(Document::Page* page, float scale, const BasicPoint<int>& offset);
    // Masks an image sub-page whose regions are in document units.
    void removeUnselectedImageRegions(Document::Page* page);
};

// Bitmap image documents: the picture is decoded at load.
class ImageDocumentDataExtractor : public BaseDocumentDataExtractor {
public:
    void extractBitmap(Document::Page* page, bool render) override;
    void extractDocumentCoordinates(Document::Page* page) override;
};

// Forwards every request to the extractor of the page's document kind.
class DocumentDataExtractor {
public:
    enum KindType : int { PdfKind = 0, ImageKind = 1, EngineKind = 2, OfficeKind = 3, NoKind = 4 };

    DocumentDataExtractor() = default;
    ~DocumentDataExtractor() = default;
    DocumentDataExtractor(const DocumentDataExtractor&) = delete;
    DocumentDataExtractor& operator=(const DocumentDataExtractor&) = delete;

    void createDocumentDataExtractor(Document::Document* document);
    void createDocumentDataExtractor(Document::Page* page);
    void clear();

    int getKind() const { return mKind; }
    BaseDocumentDataExtractor* getExtractor() const { return mpExtractor.get(); }

    bool extractTextPage(Document::Page* page);
    void extractGraphics(Document::Page* page);
    bool extractVectorGraphics(Document::Page* page);
    void createEmptyBitmaps(Document::Page* page);
    void extractBitmap(Document::Page* page, bool render);
    void extractBitmaps(Document::Page* page);
    void extractEmbeddedObjects(Document::Page* page);
    void extractDocumentCoordinates(Document::Page* page);
    bool extractNoninterpretableVectorGraphicsBitmaps(Document::Page* page);
    // 0 x 0 when the page's document gives no size.
    void getDocumentPageSize(Document::Page* page, int& width, int& height);

    // Applies the "selected-regions" option's regions to every document page.
    void unmarkUnselectedImages(Document::Document* document);

private:
    BaseDocumentDataExtractor* forPage(Document::Page* page);

    int mKind = NoKind;
    std::unique_ptr<BaseDocumentDataExtractor> mpExtractor;
};

typedef Utility::BaseSingletonFactory<DocumentDataExtractor> DocumentDataExtractorFactory;

} // namespace Io
} // namespace Talvo
