// Documents, pages and sub-pages: appending, lookup, the active page, the
// reading order of structure tables and what a finished page drops.

#include "../document_test_support.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"

#include <gtest/gtest.h>

#include <vector>

using Talvo::Document::Document;
using Talvo::Document::Page;

namespace {

class DocumentModelTest : public doctest::OptionsTest {
};

Bitmap picture(int width, int height)
{
    Bitmap bitmap;
    bitmap.init(width, height);
    return bitmap;
}

// Page 0 with two image sub-pages and one object sub-page, and page 1.
void addTwoPages(Document& document)
{
    Page* first = document.addPage();
    new Page(&document, picture(4, 3), first, true);
    new Page(&document, first, true);
    new Page(&document, first, false);
    document.addPage();
}

} // namespace

TEST_F(DocumentModelTest, AppendedPagesGetIndexesAndIds)
{
    struct Case {
        const char* what;
        int count;
        int id;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {"positions", 3, -1, {0, 1, 2}},
        {"one given id", 2, 7, {7, 7}},
        {"nothing for zero", 0, -1, {}},
        {"nothing for a negative count", -4, -1, {}},
    };
    for (const Case& c : cases) {
        Document document;
        document.addPages(c.count, c.id);
        ASSERT_EQ(static_cast<int>(c.ids.size()), document.getPageCount()) << c.what;
        for (int i = 0; i < document.getPageCount(); ++i) {
            EXPECT_EQ(i, document.getDocumentPage(i)->getIndex()) << c.what;
            EXPECT_EQ(c.ids[static_cast<size_t>(i)], document.getDocumentPage(i)->getId()) << c.what;
        }
    }

    Utility::Ranges::RangeStore<int> ranges(1, 100000);
    ranges.add(Utility::Ranges::Range<int>(2, 2));
    ranges.add(Utility::Ranges::Range<int>(4, 9));
    Document selected;
    selected.addPages(5, ranges);
    ASSERT_EQ(3, selected.getPageCount());
    const int expectedIds[] = {1, 3, 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(i, selected.getDocumentPage(i)->getIndex());
        EXPECT_EQ(expectedIds[i], selected.getDocumentPage(i)->getId());
    }

    // A page made from a bitmap copies it and takes its size.
    Document withBitmap;
    Page* page = withBitmap.addPage(picture(6, 5));
    EXPECT_EQ(6, page->getPixelWidth());
    EXPECT_EQ(5, page->getDocumentHeight());
    EXPECT_EQ(6, page->getSourceBitmap().getWidth());
    EXPECT_TRUE(page->isRasterized());
}

TEST_F(DocumentModelTest, SubPagesKnowTheirPlaceAndIds)
{
    Document document;
    addTwoPages(document);
    Page* page = document.getDocumentPage(0);
    page->setId(4);
    Page* image = page->getImagePage(1);
    Page* object = page->getObjectPage(0);

    EXPECT_TRUE(page->isDocumentPage());
    EXPECT_TRUE(image->isImagePage());
    EXPECT_TRUE(object->isObjectPage());
    EXPECT_EQ(1, image->getIndex());
    EXPECT_EQ(0, object->getId());
    EXPECT_EQ(page, object->getDocumentPage());
    EXPECT_EQ(page, page->getDocumentPage());
    EXPECT_EQ(4, image->getOriginalDocumentPageId());
    EXPECT_EQ(1, image->getOriginalImagePageId());
    EXPECT_EQ(0, object->getOriginalImagePageId()); // its id, not -1
    EXPECT_EQ(0, object->getOriginalObjectPageId());
    EXPECT_EQ(-1, page->getOriginalImagePageId());
    EXPECT_EQ(-1, page->getOriginalObjectPageId());
    EXPECT_EQ(4, page->getImagePage(0)->getPixelWidth());
    EXPECT_EQ(0, image->getPixelWidth());

    // Lookups: null for every index out of range.
    struct Case {
        int page, image, object;
        Page* expected;
    };
    const Case cases[] = {
        {0, -1, -1, page},    {0, 1, -1, image},     {0, 1, 0, image},    {0, -1, 0, object},
        {0, 2, -1, nullptr},  {0, -1, 1, nullptr},   {2, -1, -1, nullptr}, {-1, -1, -1, nullptr},
        {1, 0, -1, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, document.getPage(c.page, c.image, c.object))
            << c.page << " " << c.image << " " << c.object;
    EXPECT_EQ(image, document.getImagePage(0, 1));
    EXPECT_EQ(nullptr, document.getImagePage(1, 0));
    EXPECT_EQ(object, document.getObjectPage(0, 0));
    EXPECT_EQ(nullptr, document.getObjectPage(5, 0));

    // Engine ids find sub-pages.
    object->getEngineDataHolder()->mObjectId = 12;
    page->getImagePage(0)->getEngineDataHolder()->mImageId = 3;
    EXPECT_EQ(object, page->getEngineObjectPage(12));
    EXPECT_EQ(page->getImagePage(0), page->getEngineImagePage(3));
    EXPECT_EQ(nullptr, page->getEngineImagePage(12));
}

TEST_F(DocumentModelTest, ActivePageFollowsTheSetters)
{
    Document empty;
    EXPECT_EQ(nullptr, empty.getActivePage());

    Document document;
    addTwoPages(document);
    Page* page0 = document.getDocumentPage(0);
    Page* page1 = document.getDocumentPage(1);
    EXPECT_EQ(page0, document.getActivePage());

    struct Case {
        const char* what;
        int page, image, object;
        Page* active;
        int activeIndex;
    };
    const Case cases[] = {
        {"image of page 0", 0, 1, -1, page0->getImagePage(1), 0},
        {"object of page 0", 0, -1, 0, page0->getObjectPage(0), 0},
        {"image out of range leaves the object", 0, 5, -1, page0->getObjectPage(0), 0},
        {"document page 1", 1, -1, -1, page1, 1},
        {"image of a page out of range does nothing", 7, 0, -1, page1, 1},
        {"object of a page out of range does nothing", 7, -1, 0, page1, 1},
        {"image again", 0, 0, -1, page0->getImagePage(0), 0},
        {"document page 0 clears its sub-page ids", 0, -1, -1, page0, 0},
        {"a document page out of range: the first page", 9, -1, -1, page0, -1},
    };
    for (const Case& c : cases) {
        document.setActivePage(c.page, c.image, c.object);
        EXPECT_EQ(c.active, document.getActivePage()) << c.what;
        EXPECT_EQ(c.activeIndex, document.getActivePageIndex()) << c.what;
    }
    EXPECT_EQ(-1, page0->getActiveImagePageId());
    EXPECT_EQ(-1, page0->getActiveObjectPageId());
}

TEST_F(DocumentModelTest, StructureTablesAreKeptInReadingOrder)
{
    struct Box {
        int key;
        int xLow, yLow, xHigh, yHigh;
    };
    struct Case {
        const char* what;
        std::vector<Box> added;
        std::vector<int> order;
    };
    const Case cases[] = {
        {"rows top to bottom", {{1, 0, 200, 50, 250}, {2, 0, 0, 50, 50}, {3, 0, 100, 50, 150}}, {2, 3, 1}},
        {"side by side left to right",
         {{1, 300, 0, 400, 100}, {2, 0, 10, 90, 110}, {3, 150, 5, 250, 95}},
         {2, 3, 1}},
        {"half of the shorter box overlapping is one row", {{1, 100, 0, 200, 99}, {2, 0, 50, 50, 149}}, {2, 1}},
        {"less overlap goes by the vertical centre", {{1, 100, 0, 200, 99}, {2, 0, 51, 50, 150}}, {1, 2}},
        {"touching the top of a lower table",
         {{1, 0, 100, 50, 150}, {2, 500, 50, 550, 100}},
         {2, 1}},
        {"a row then a table below it",
         {{1, 0, 0, 50, 50}, {2, 100, 0, 150, 50}, {3, 60, 300, 90, 350}, {4, 200, 10, 250, 40}},
         {1, 2, 4, 3}},
    };
    for (const Case& c : cases) {
        Document document;
        Page* page = document.addPage();
        for (const Box& box : c.added) {
            ChemStrucTable table;
            table.key_number = box.key;
            table.image_box.xMin = box.xLow;
            table.image_box.yMin = box.yLow;
            table.image_box.xMax = box.xHigh;
            table.image_box.yMax = box.yHigh;
            page->addCT(table, false);
        }
        std::vector<int> order;
        for (const ChemStrucTable& table : page->getChemStrucTables())
            order.push_back(table.key_number);
        EXPECT_EQ(c.order, order) << c.what;
    }

    // With the flag the four-point boxes decide.
    Document document;
    Page* page = document.addPage();
    ChemStrucTable lower;
    lower.key_number = 1;
    lower.outline.corner1 = BasicPoint<int>(0, 500);
    lower.outline.corner3 = BasicPoint<int>(50, 550);
    ChemStrucTable upper;
    upper.key_number = 2;
    upper.image_box.yMin = 900; // ignored with the flag
    upper.image_box.yMax = 950;
    upper.outline.corner1 = BasicPoint<int>(0, 0);
    upper.outline.corner3 = BasicPoint<int>(50, 50);
    page->addCT(lower, true);
    page->addCT(upper, true);
    EXPECT_EQ(2, page->getChemStrucTables().front().key_number);
}

TEST_F(DocumentModelTest, FinishedPagesDropIntermediateDataAndDocumentRasters)
{
    struct Case {
        const char* what;
        Talvo::Document::DocumentType type;
        bool keepsRaster;
    };
    const Case cases[] = {
        {"bitmap input keeps its raster", Talvo::Document::ImageDocumentType, true},
        {"PDF input frees it", Talvo::Document::PdfDocumentType, false},
        {"office input frees it", Talvo::Document::OfficeDocumentType, false},
    };
    for (const Case& c : cases) {
        Document document;
        Page* page = document.addPage(picture(8, 8));
        document.setDocumentType(c.type);
        page->addCT(ChemStrucTable(), false);
        Talvo::ExtractionData::ExtractionDataHolder* first = page->getExtractionDataHolder();
        EXPECT_EQ(first, page->getExtractionDataHolder()) << c.what;
        page->getPageExtractionDataHolder()->getMolecules().emplace_back();

        page->derasterize();
        EXPECT_TRUE(page->getChemStrucTables().empty()) << c.what;
        EXPECT_TRUE(page->getPageExtractionDataHolder()->getExtractionDataHolders().empty()) << c.what;
        EXPECT_EQ(1u, page->getPageExtractionDataHolder()->getMolecules().size()) << c.what;
        EXPECT_EQ(c.keepsRaster, page->isRasterized()) << c.what;
        EXPECT_EQ(c.keepsRaster, page->getSourceBitmap().getWidth() > 0) << c.what;
    }
}

TEST_F(DocumentModelTest, DestroyResetsTheDocument)
{
    Document document;
    addTwoPages(document);
    document.setScale(2.0f);
    document.setDocumentType(Talvo::Document::PdfDocumentType);
    document.setSourceDocumentType(Talvo::Document::ImageDocumentType);
    document.setActiveDocumentPageId(1);
    document.destroy(true);
    EXPECT_EQ(0, document.getPageCount());
    EXPECT_EQ(1.0f, document.getScale());
    EXPECT_EQ(0, document.getActivePageIndex());
    EXPECT_EQ(Talvo::Document::NotLoadedDocumentType, document.getDocumentType());
    EXPECT_EQ(Talvo::Document::ImageDocumentType, document.getSourceDocumentType());
    EXPECT_TRUE(document.isImage());
    EXPECT_FALSE(document.isDocument());

    // Without deleting, the pages pass to the caller.
    Page* kept = document.addPage();
    document.destroy(false);
    EXPECT_EQ(0, document.getPageCount());
    delete kept;
}
