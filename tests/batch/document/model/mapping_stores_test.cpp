// Document types by extension and the page and molecule mapping stores.

#include "../document_test_support.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/document/model/MappingStores.h"

#include <gtest/gtest.h>

#include <memory>

using Talvo::Document::Document;
using Talvo::Document::DocumentMappingListener;
using Talvo::Document::DocumentType;
using Talvo::Document::DocumentTypeCalculator;
using Talvo::Document::MappingList;
using Talvo::Document::MappingType;
using Talvo::Document::Page;

namespace {

// The listener made by the factory outlives a test body, so it is destroyed here, before the base
// class tears down. This runs after each test of the fixture, including those that never call
// create(), so destroy() has to cope with there being nothing to destroy.
class MappingStoresTest : public doctest::OptionsTest {
protected:
    void TearDown() override
    {
        Talvo::Document::DocumentMappingListenerFactory::destroy();
        doctest::OptionsTest::TearDown();
    }
};

// Appends one molecule to the page's own results. The y follows the bounds convention, so the top
// edge the mapping uses is y + height, not y.
void addMolecule(Page* page, float x, float y, float width, float height)
{
    page->getPageExtractionDataHolder()->getMolecules().emplace_back();
    page->getPageExtractionDataHolder()->getMolecules().back().setBounds(
        Graphics::Primitives::Rectangle<float>(x, y, width, height));
}

// Builds an expected entry in document units; bounds is the flag for normalised bounds and is off
// unless a test asks for it.
MappingType mapping(int x, int y, int width, int height, bool bounds = false)
{
    MappingType result;
    result.x = x;
    result.y = y;
    result.width = width;
    result.height = height;
    result.bounds = bounds;
    return result;
}

} // namespace

TEST_F(MappingStoresTest, TypesComeFromExtensionsWithoutRegardToCase)
{
    struct Case {
        const char* name;
        DocumentType batch;
        DocumentType engine;
        bool tiff;
    };
    using namespace Talvo::Document;
    // Only the last extension of the file name counts, so ".tar.gz" is looked up as "gz" and the
    // dot in "dir.tif/stream" is ignored. A name without an extension, or with just a trailing
    // dot, is unsupported in batch mode but an engine document in engine mode. The empty name is
    // unsupported in both.
    const Case cases[] = {
        {"Picture.TIF", ImageDocumentType, ImageDocumentType, true},
        {"scan.tiff", ImageDocumentType, ImageDocumentType, true},
        {"scan.PNG", ImageDocumentType, ImageDocumentType, false},
        {"photo.Jpeg", ImageDocumentType, ImageDocumentType, false},
        {"paper.Pdf", PdfDocumentType, PdfDocumentType, false},
        {"letter.DOCX", OfficeDocumentType, OfficeDocumentType, false},
        {"old.doc", OfficeDocumentType, OfficeDocumentType, false},
        {"article.htm", HtmlDocumentType, HtmlDocumentType, false},
        {"archive.tar.gz", UnsupportedDocumentType, UnsupportedDocumentType, false},
        {"notes.xyz", UnsupportedDocumentType, UnsupportedDocumentType, false},
        {"stream", UnsupportedDocumentType, EngineDocumentType, false},
        {"stream.", UnsupportedDocumentType, EngineDocumentType, false},
        {"dir.tif/stream", UnsupportedDocumentType, EngineDocumentType, false},
        {"", UnsupportedDocumentType, UnsupportedDocumentType, false},
    };
    for (const Case& c : cases) {
        // The type depends on the execution mode, so the mode is set before each group of calls.
        // Both overloads, path and string, must agree.
        mpOptions->mExecMode = Utility::Options::ExecModeBatch;
        EXPECT_EQ(c.batch, DocumentTypeCalculator::getDocumentType(boost::filesystem::path(c.name))) << c.name;
        EXPECT_EQ(c.batch, DocumentTypeCalculator::getDocumentType(c.name)) << c.name;
        EXPECT_EQ(c.tiff, DocumentTypeCalculator::isTiff(boost::filesystem::path(c.name))) << c.name;
        mpOptions->mExecMode = Utility::Options::ExecModeEngine;
        EXPECT_EQ(c.engine, DocumentTypeCalculator::getDocumentType(boost::filesystem::path(c.name))) << c.name;
        EXPECT_EQ(c.engine, DocumentTypeCalculator::getDocumentType(c.name)) << c.name;
    }
    // These take an extension rather than a file name, with or without its dot. Only one leading
    // dot is dropped, so "..pdf" is not recognised.
    EXPECT_EQ(PdfDocumentType, DocumentTypeCalculator::calcDocumentType(".PDF"));
    EXPECT_EQ(ImageDocumentType, DocumentTypeCalculator::calcDocumentType("wbm"));
    EXPECT_EQ(UnsupportedDocumentType, DocumentTypeCalculator::calcDocumentType("..pdf"));
    EXPECT_TRUE(DocumentTypeCalculator::isTiff(".TiF"));
    EXPECT_FALSE(DocumentTypeCalculator::isTiff("tifff"));
    // As a path, "tif" is a file name without an extension, unlike the string form above.
    EXPECT_FALSE(DocumentTypeCalculator::isTiff(boost::filesystem::path("tif")));
}

TEST_F(MappingStoresTest, MoleculesArePlacedInDocumentUnits)
{
    Document document;
    document.setDocumentType(Talvo::Document::ImageDocumentType);
    Page* page = document.addPage();
    page->setDocumentSize(600, 800);

    // The constructor hangs the new page under its parent by itself; no add call follows, yet the
    // store below counts it. The order of creation is the order of the lists.
    Page* image = new Page(&document, page, true);
    // The scale is 250 / 1000 = 0.25. The first molecule lands at x = 50 + 100 * 0.25 = 75 and y =
    // 60 + (40 + 80) * 0.25 = 90, with size 50 x 20.
    image->setPixelSize(1000, 400);
    image->setDocumentSize(250, 100);
    image->setDocumentPosition(50, 60);
    addMolecule(image, 100, 40, 200, 80);
    // The width is normalised before scaling: x becomes -40, so the result is 50 - 10 = 40 with
    // width 10.
    addMolecule(image, 0, 0, -40, 8); // a negative width moves x

    Page* unplaced = new Page(&document, page, true); // no pixels: scale 1
    unplaced->setDocumentSize(10, 10);
    addMolecule(unplaced, 3, 4, 5, 6);

    Page* tall = new Page(&document, page, false);
    tall->setPixelSize(100, 50);
    // The scale is 50 / 100 = 0.5, so y is (10 + 20) * 0.5 = 15.
    tall->setDocumentSize(50, 200); // taller than wide: the width decides
    addMolecule(tall, 10, 10, 20, 20);
    Page* wide = new Page(&document, page, false);
    wide->setPixelSize(100, 50);
    // The scale is 100 / 50 = 2, which gives x = 20, y = 60 and size 40 x 40.
    wide->setDocumentSize(300, 100); // the height decides
    addMolecule(wide, 10, 10, 20, 20);
    Page* flat = new Page(&document, page, false);
    // The height would decide here, but it cannot be divided by, so the scale falls back to 1 and
    // the molecule keeps its size.
    flat->setPixelSize(100, 0); // read from a file: no pixel height
    flat->setDocumentSize(300, 25);
    addMolecule(flat, 10, 10, 20, 20);

    addMolecule(page, 400, 800, 40, 80); // 288-dpi units

    DocumentMappingListener listener;
    Talvo::Document::MoleculeMappingStore* store = listener.createMoleculeMappingStore(page);
    // Five sub-pages and the document page itself, whose list comes last.
    ASSERT_EQ(6, store->getListCount());

    struct Case {
        int index;
        std::vector<MappingType> expected;
    };
    // Index 5 holds the page's own molecule, divided by 4 to get from 288-dpi units to points: 400
    // / 4 = 100 and (800 + 80) / 4 = 220.
    const Case cases[] = {
        {0, {mapping(75, 90, 50, 20), mapping(40, 62, 10, 2)}},
        {1, {mapping(3, 10, 5, 6)}},
        {2, {mapping(5, 15, 10, 10)}},
        {3, {mapping(20, 60, 40, 40)}},
        {4, {mapping(10, 30, 20, 20)}},
        {5, {mapping(100, 220, 10, 20)}},
    };
    for (const Case& c : cases) {
        store->createMappings(c.index);
        ASSERT_NE(nullptr, store->getList(c.index));
        EXPECT_EQ(c.expected, *store->getList(c.index)) << "list " << c.index;
    }

    // A list is computed once; bad indexes change nothing.
    addMolecule(image, 0, 0, 4, 4);
    store->createMappings(0);
    // The image now has three molecules, but the list was filled when it had two.
    EXPECT_EQ(2u, store->getList(0)->size());
    store->createMappings(-1);
    store->createMappings(6);
    EXPECT_EQ(nullptr, store->getList(6));

    // A sub-page store computes nothing.
    Talvo::Document::MoleculeMappingStore subStore(image);
    // The list has to exist for getList(0) to return something; it then stays empty because the
    // store's page is a sub-page.
    subStore.setListCount(1);
    subStore.createMappings(0);
    EXPECT_TRUE(subStore.getList(0)->empty());
}

TEST_F(MappingStoresTest, NormalisedBoundsAreFlagged)
{
    Document document;
    document.setDocumentType(Talvo::Document::ImageDocumentType);
    Page* page = document.addPage();
    Page* image = new Page(&document, page, true);
    image->setPixelSize(10, 10);
    image->setDocumentSize(10, 10);
    // The top edge is -40 + 40 = 0 and the scale is 1, so the entry is 30 x 40 at the origin. It
    // is not cut to the 10 x 10 image.
    addMolecule(image, 0, -40, 30, 40);
    Talvo::ExtractionData::PageExtractionDataHolder* results = image->getPageExtractionDataHolder();
    // The results' own bounds are what differs from the previous test, where the flag stays off.
    // They too start at -70 + 70 = 0.
    results->mBoundsY = -70;
    results->mBoundsWidth = 50;
    results->mBoundsHeight = 70;

    DocumentMappingListener listener;
    Talvo::Document::MoleculeMappingStore* store = listener.createMoleculeMappingStore(page);
    store->createMappings(0);
    EXPECT_EQ(std::vector<MappingType>{mapping(0, 0, 30, 40, true)}, *store->getList(0));
}

TEST_F(MappingStoresTest, PageRectangleAndListCounts)
{
    Document document;
    document.setDocumentType(Talvo::Document::ImageDocumentType);
    Page* page = document.addPage();
    page->setDocumentSize(612, 792);
    Page* image = new Page(&document, page, true);

    DocumentMappingListener listener;
    // Asked through a sub-page, the store is its document page's.
    Talvo::Document::PageMappingStore* pageStore = listener.createPageMappingStore(image);
    ASSERT_EQ(page, pageStore->getPage());
    EXPECT_EQ(1, pageStore->getListCount());
    // The page rectangle is there as soon as the store is created, with no createMappings call.
    EXPECT_EQ(std::vector<MappingType>{mapping(0, 0, 612, 792)}, *pageStore->getList(0));
    EXPECT_EQ(pageStore, listener.createPageMappingStore(page));
    // Asking again returns the same store and must not add a second rectangle.
    EXPECT_EQ(1u, pageStore->getList(0)->size());

    Talvo::Document::MoleculeMappingStore* store = listener.createMoleculeMappingStore(page);
    EXPECT_EQ(2, store->getListCount());
    new Page(&document, page, false);
    new Page(&document, page, true);
    EXPECT_EQ(store, listener.createMoleculeMappingStore(page));
    // The count is brought up to date on each request, so sub-pages added after the store was made
    // get their lists: three sub-pages plus the page.
    EXPECT_EQ(4, store->getListCount());
    store->setListCount(9);
    listener.createMoleculeMappingStore(page);
    EXPECT_EQ(4, store->getListCount()); // surplus lists dropped
}

TEST_F(MappingStoresTest, AnotherDocumentDropsTheStoresOfTheFirst)
{
    Document first;
    Document second;
    Page* firstPage = first.addPage();
    Page* secondPage = second.addPage();

    // Declared after the documents, so it is destroyed before them.
    DocumentMappingListener listener;
    listener.createMoleculeMappingStore(firstPage);
    listener.createPageMappingStore(firstPage);
    EXPECT_EQ(&first, listener.getCurrentDocument());
    EXPECT_EQ(2, listener.getStoreCount());

    listener.createMoleculeMappingStore(secondPage);
    EXPECT_EQ(&second, listener.getCurrentDocument());
    // Both stores of the first document are gone and only the new one is left. Store pointers
    // obtained for the first document must not be used after this switch.
    EXPECT_EQ(1, listener.getStoreCount());
}

// Documents come and go at addresses the allocator may hand out again; the
// stores of a destroyed document must not come back for a new one.
TEST_F(MappingStoresTest, DestroyedDocumentLeavesNoStoresBehind)
{
    // The factory's listener is used instead of a local one because the document's destruction has
    // to reach it without being handed a pointer.
    DocumentMappingListener* listener = Talvo::Document::DocumentMappingListenerFactory::create();
    Talvo::Document::DocumentManager manager;
    for (int round = 0; round < 3; ++round) {
        Talvo::Document::DocumentHolder* holder = manager.Create();
        Document* document = holder->GetDocument();
        document->setDocumentType(Talvo::Document::ImageDocumentType);
        Page* page = document->addPage();
        page->setDocumentSize(100, 100);
        Page* image = new Page(document, page, true);
        image->setPixelSize(100, 100);
        image->setDocumentSize(100, 100);
        // The round number is the molecule's x, so a store left over from an earlier round would
        // show up as a wrong x below.
        addMolecule(image, static_cast<float>(round), 0, 1, 1);

        Talvo::Document::MoleculeMappingStore* store = listener->createMoleculeMappingStore(page);
        ASSERT_EQ(page, store->getPage());
        // A new store starts with an empty list; a filled one would mean that an old store was
        // found at a reused address.
        ASSERT_TRUE(store->getList(0)->empty()) << "round " << round;
        store->createMappings(0);
        ASSERT_EQ(1u, store->getList(0)->size());
        EXPECT_EQ(round, store->getList(0)->front().x);
        // Adds a second kind of store, so that the count of 0 after Destroy covers both.
        listener->createPageMappingStore(page);

        manager.Destroy(holder);
        EXPECT_EQ(nullptr, listener->getCurrentDocument());
        EXPECT_EQ(0, listener->getStoreCount());
    }

    // Another document going away keeps the current one's stores.
    Document current;
    Page* page = current.addPage();
    listener->createMoleculeMappingStore(page);
    {
        // Never passed to the listener, so its destruction at the end of this block must leave the
        // current document alone.
        Document other;
        other.addPage();
    }
    EXPECT_EQ(&current, listener->getCurrentDocument());
    EXPECT_EQ(1, listener->getStoreCount());
}
