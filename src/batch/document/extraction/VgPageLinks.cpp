/*
 * Connects the vector graphics engine to the document's pages by passing its requests on to the
 * page and the page's extraction data. Only keeping and restoring carry state: keepPageData notes
 * the page's current data holder, and restorePageData later appends a copy of it if the page has
 * moved on to another holder. One shared object serves every caller, so a second keep replaces the
 * first.
 */
#include "batch/document/extraction/VgPageLinks.h"

#include "batch/document/extraction/DocumentDataExtractor.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"

namespace Talvo {
namespace ExtractionEngine {

namespace {

class DocumentVgPageLinks : public VectorGraphics::Engine::VgPageLinks {
public:
    void extractTextAndGraphics(Document::Page* page) override
    {
        Io::DocumentDataExtractor* extractor = Io::DocumentDataExtractorFactory::create();
        extractor->extractTextPage(page);
        extractor->extractGraphics(page);
    }

    Ocr::TextPage* documentTextPage(Document::Page* page) override
    {
        return page ? page->getExtractionDataHolder()->mpDocumentTextPage : nullptr;
    }

    RegionDetection* layout(Document::Page* page) override
    {
        return page ? page->getExtractionDataHolder()->mpRegionDetection : nullptr;
    }

    void keepPageData(Document::Page* page) override
    {
        mpPage = page;
        // A null page drops whatever was kept before.
        mpPageData = page ? page->getExtractionDataHolder() : nullptr;
    }

    VectorGraphics::Engine::VgGroupData createGroupData(Document::Page* page) override
    {
        if (!page)
            return VectorGraphics::Engine::VgGroupData();
        return VectorGraphics::Engine::groupDataOf(*page->getPageExtractionDataHolder()->createExtractionDataHolder());
    }

    void restorePageData(Document::Page* page) override
    {
        // While the kept holder is still the current one, appending it would only duplicate it.
        // These early returns leave the kept pair in place.
        if (!page || page != mpPage || !mpPageData || page->getExtractionDataHolder() == mpPageData)
            return;
        // The copy shares the page record's text pages, layout and image;
        // the page record keeps owning them.
        page->getPageExtractionDataHolder()->getExtractionDataHolders().push_back(*mpPageData);
        // With the pair forgotten, a second restore without a new keep does nothing.
        mpPage = nullptr;
        mpPageData = nullptr;
    }

    void addCT(Document::Page* page, const ChemStrucTable& table) override
    {
        if (page)
            page->addCT(table, false);
    }

    bool canRender(Document::Page* page) override
    {
        // A null page, or one without a document, answers false.
        const Document::Document* document = page ? page->getDocument() : nullptr;
        return document && page->isDocumentPage() && document->getDocumentType() == Document::PdfDocumentType;
    }

private:
    Document::Page* mpPage = nullptr;
    ExtractionData::ExtractionDataHolder* mpPageData = nullptr; // owned by the page
};

} // namespace

VectorGraphics::Engine::VgPageLinks& documentVgPageLinks()
{
    static DocumentVgPageLinks links;
    return links;
}

} // namespace ExtractionEngine
} // namespace Talvo
