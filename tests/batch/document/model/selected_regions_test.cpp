// The "selected-regions" option: parsing into page polygons, and the
// distribution of regions to image sub-pages.

#include "../document_test_support.h"
#include "batch/document/extraction/DocumentDataExtractor.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/SelectedRegions.h"
#include "utility/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using Talvo::Document::Document;
using Talvo::Document::DocumentType;
using Talvo::Document::Page;

namespace {

// Plain pairs let the test framework compare polygons with == and print them when they differ.
typedef std::vector<std::pair<int, int>> Points;

class SelectedRegionsTest : public doctest::OptionsTest {
};

// The order of the points is kept, so two polygons with the same corners but another starting
// corner compare as different.
Points pointsOf(const BasicPolygon<int>& polygon)
{
    Points points;
    for (const BasicPoint<int>& p : polygon.points)
        points.emplace_back(p.x, p.y);
    return points;
}

// The regions of every document page, page by page.
std::vector<std::vector<Points>> regionsOf(Document& document)
{
    std::vector<std::vector<Points>> pages;
    for (int i = 0; i < document.getPageCount(); ++i) {
        std::vector<Points> regions;
        Page* page = document.getDocumentPage(i);
        // The holder is optional, so its presence is asked for first and a page without one counts
        // as having no regions.
        if (page->hasEngineDataHolder())
            for (const BasicPolygon<int>& region : page->getEngineDataHolder()->mRegions)
                regions.push_back(pointsOf(region));
        // Pages without regions add an empty list too, which keeps the index equal to the page
        // index.
        pages.push_back(regions);
    }
    return pages;
}

// The corners run in the order the parser gives them for two opposite points.
BasicPolygon<int> rectangle(int x1, int y1, int x2, int y2)
{
    BasicPolygon<int> polygon;
    polygon.points = {BasicPoint<int>(x1, y1), BasicPoint<int>(x2, y1), BasicPoint<int>(x2, y2),
                      BasicPoint<int>(x1, y2)};
    return polygon;
}

// Sets only the placement on the page, which is what regions are compared with; the pixel size is
// left unset.
Page* placedImage(Document& document, Page* page, int x, int y, int width, int height)
{
    Page* image = new Page(&document, page, true);
    image->setDocumentPosition(x, y);
    image->setDocumentSize(width, height);
    return image;
}

} // namespace

TEST_F(SelectedRegionsTest, OptionBecomesPolygonsOnPages)
{
    const DocumentType pdf = Talvo::Document::PdfDocumentType;
    const DocumentType png = Talvo::Document::ImageDocumentType;
    struct Case {
        DocumentType type;
        int pages;
        const char* option;
        std::vector<std::vector<Points>> regions;
    };
    const Points pngRectangle = {{30, 100}, {500, 100}, {500, 200}, {30, 200}};
    // PDF coordinates are multiplied by 4, from points to 288-dpi units: 30,100 becomes 120,400.
    // Pictures and office documents keep theirs. Two points are opposite corners and grow to four,
    // starting at the one given first and not sorted; three points are taken as the polygon
    // itself. A picture may leave out the page number, spaces and stray letters are dropped, and
    // the outer brackets may be missing. Regions for the same page are kept in the order given.
    const Case cases[] = {
        {pdf, 1, "[1:30,100,500,200]", {{{{120, 400}, {2000, 400}, {2000, 800}, {120, 800}}}}},
        {png, 1, "[1:30,100,500,200]", {{pngRectangle}}},
        {png, 1, "[30,100,500,200]", {{pngRectangle}}},
        {png, 1, "[ 30, 100,500x,200]", {{pngRectangle}}},
        {png, 1, "[500,200,30,100]", {{{{500, 200}, {30, 200}, {30, 100}, {500, 100}}}}},
        {png, 1, "[10,10,200,10,100,150]", {{{{10, 10}, {200, 10}, {100, 150}}}}},
        {pdf, 1, "1:30,100,500,200", {{{{120, 400}, {2000, 400}, {2000, 800}, {120, 800}}}}},
        {pdf, 2, "[2:10,10,200,10,100,150]", {{}, {{{40, 40}, {800, 40}, {400, 600}}}}},
        {pdf, 2, "[1:0,0,1,1][2:1,1,2,2][1:2,2,3,3]",
         {{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{8, 8}, {12, 8}, {12, 12}, {8, 12}}},
          {{{4, 4}, {8, 4}, {8, 8}, {4, 8}}}}},
        {Talvo::Document::OfficeDocumentType, 1, "[1:30,100,500,200]", {{pngRectangle}}},
        {png, 1, "", {{}}},
    };
    for (const Case& c : cases) {
        // The parser gets the text from the shared options, so the option is set before it is
        // built.
        mpOptions->mSelectedRegions = c.option;
        Document document;
        document.setDocumentType(c.type);
        document.addPages(c.pages, -1);
        Talvo::Io::SelectedRegionsParser(&document).parse();
        EXPECT_EQ(c.regions, regionsOf(document)) << c.option;
    }
}

TEST_F(SelectedRegionsTest, SyntaxErrorsAreUsageErrorsWithTheirReason)
{
    const DocumentType pdf = Talvo::Document::PdfDocumentType;
    const DocumentType png = Talvo::Document::ImageDocumentType;
    struct Case {
        DocumentType type;
        const char* option;
        std::string reason;
    };
    const std::string brackets = "Could not find squared brackets in the selected regions command-line option";
    // A PDF region needs its page number, so four bare numbers are refused there although a
    // picture accepts them. Three numbers are reported as too few points, while five or seven fail
    // on the missing Y. Pages count from 1, so 0 and 2 are both out of range for one page. The
    // smallest 32-bit integer is tried because subtracting 1 to get an index would overflow. In
    // the last row a valid first region does not save the option.
    const Case cases[] = {
        {png, "[]", brackets},
        {pdf, "[][]", brackets},
        {png, "[1:30,100]", "Not enough points are specified in the selected region of '1:30,100'"},
        {pdf, "[1:30,100,500]", "Not enough points are specified in the selected region of '1:30,100,500'"},
        {pdf, "[30,100,500,200]", "Not enough points are specified in the selected region of '30,100,500,200'"},
        {pdf, "[1:30,100,500,200,300]", "Could not find an Y coordinate from '1:30,100,500,200,300'"},
        {png, "[1,2,3,4,5,6,7]", "Could not find an Y coordinate from '1,2,3,4,5,6,7'"},
        {pdf, "[2:30,100,500,200]", "An invalid page number is specified '2:30,100,500,200' for the input file given"},
        {pdf, "[0:30,100,500,200]", "An invalid page number is specified '0:30,100,500,200' for the input file given"},
        {pdf, "[-2147483648:1,2,3,4]",
         "An invalid page number is specified '-2147483648:1,2,3,4' for the input file given"},
        {png, "[:,]", "Could not find colons and commas in the selected region of ':,'"},
        {pdf, "[1:0,0,1,1][2:1,2,3,4]", "An invalid page number is specified '2:1,2,3,4' for the input file given"},
    };
    for (const Case& c : cases) {
        mpOptions->mSelectedRegions = c.option;
        Document document;
        document.setDocumentType(c.type);
        document.addPage();
        try {
            Talvo::Io::SelectedRegionsParser(&document).parse();
            // Without this, a parser that accepted the text would pass, since the checks are in
            // the catch block.
            ADD_FAILURE() << c.option << " was accepted";
        } catch (const Exceptions::BaseException& error) {
            EXPECT_EQ(Exceptions::BadUsage, error.mErrorCode) << c.option;
            EXPECT_EQ(c.reason, error.mMessage) << c.option;
            EXPECT_EQ(Exceptions::Error, error.mExceptionType) << c.option;
        }
    }
}

TEST_F(SelectedRegionsTest, ImagesOutsideEveryRegionAreUnselected)
{
    Document document;
    document.setDocumentType(Talvo::Document::ImageDocumentType);
    Page* page = document.addPage();
    Page* touching = placedImage(document, page, 0, 0, 100, 100);    // meets the region's corner
    Page* beside = placedImage(document, page, 201, 0, 50, 50);       // one unit to the right
    Page* inside = placedImage(document, page, 150, 150, 10, 10);
    // The placement runs from 260 back to 190, so it overlaps the region's 100..200 only once its
    // ends are put in order.
    Page* flipped = placedImage(document, page, 260, 260, -70, -70); // ends sorted: 190..260
    // Not an image sub-page, so it must keep its selection and must not even be given a data
    // holder.
    Page* object = new Page(&document, page, false);
    // The regions are put on the page directly; the parser is not needed for this step.
    page->getEngineDataHolder()->mRegions.push_back(rectangle(100, 100, 200, 200));

    Talvo::Io::BaseDocumentDataExtractor extractor;
    extractor.unmarkUnselectedImages(page);
    EXPECT_TRUE(page->isSelected());
    struct Case {
        const char* what;
        Page* image;
        bool selected;
    };
    const Case cases[] = {
        {"touching", touching, true}, {"beside", beside, false}, {"inside", inside, true}, {"flipped", flipped, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.selected, c.image->isSelected()) << c.what;
        // A selected image receives the region it meets, while an unselected one receives none.
        const size_t count = c.selected ? 1 : 0;
        EXPECT_EQ(count, c.image->getEngineDataHolder()->mRegions.size()) << c.what;
    }
    // The region is handed over whole and in page units: it is neither cut to the 10 x 10 image
    // nor moved by the image's position.
    EXPECT_EQ((Points{{100, 100}, {200, 100}, {200, 200}, {100, 200}}),
              pointsOf(inside->getEngineDataHolder()->mRegions.front()));
    EXPECT_TRUE(object->isSelected());
    EXPECT_FALSE(object->hasEngineDataHolder());

    // Sub-pages do nothing; a page without regions is left out with its images.
    extractor.unmarkUnselectedImages(inside);
    EXPECT_TRUE(inside->isSelected());
    Page* bare = document.addPage();
    Page* bareImage = placedImage(document, bare, 0, 0, 10, 10);
    extractor.unmarkUnselectedImages(bare);
    // A page without regions is itself unselected, unlike the page above, which had one.
    EXPECT_FALSE(bare->isSelected());
    EXPECT_FALSE(bareImage->isSelected());
}

TEST_F(SelectedRegionsTest, PdfRegionsMeetPlacementsInPoints)
{
    Document document;
    document.setDocumentType(Talvo::Document::PdfDocumentType);
    Page* page = document.addPage();
    Page* near = placedImage(document, page, 0, 0, 100, 100);
    Page* far = placedImage(document, page, 300, 300, 10, 10);
    // (101, 101)-(203, 203) in 288-dpi units: (25, 25)-(50, 50) in points.
    page->getEngineDataHolder()->mRegions.push_back(rectangle(101, 101, 203, 203));

    Talvo::Io::BaseDocumentDataExtractor().unmarkUnselectedImages(page);
    EXPECT_TRUE(near->isSelected());
    EXPECT_FALSE(far->isSelected());
    // The image gets the region in points.
    EXPECT_EQ((Points{{25, 25}, {50, 25}, {50, 50}, {25, 50}}),
              pointsOf(near->getEngineDataHolder()->mRegions.front()));
    // The conversion works on a copy, so the page's polygon stays in 288-dpi units.
    EXPECT_EQ((Points{{101, 101}, {203, 101}, {203, 203}, {101, 203}}),
              pointsOf(page->getEngineDataHolder()->mRegions.front())); // the page keeps its own
}

TEST_F(SelectedRegionsTest, DispatcherAnnouncesAndFollowsTheDocumentKind)
{
    using Talvo::Io::DocumentDataExtractor;
    DocumentDataExtractor dispatcher;
    Document image;
    image.setDocumentType(Talvo::Document::ImageDocumentType);
    Page* page = image.addPage();
    Page* sub = placedImage(image, page, 0, 0, 10, 10);

    // Without the option nothing is printed and nothing changes.
    testing::internal::CaptureStdout();
    // An empty option must leave images selected, even though the page has no regions, which would
    // otherwise unselect them.
    dispatcher.unmarkUnselectedImages(&image);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(sub->isSelected());

    // From here on the option is set, and it stays set for the HTML document below.
    mpOptions->mSelectedRegions = "[100,100,200,200]";
    testing::internal::CaptureStdout();
    dispatcher.unmarkUnselectedImages(&image);
    EXPECT_EQ("Unmarking unselected images\n\n", testing::internal::GetCapturedStdout());
    EXPECT_FALSE(page->isSelected()); // the parser did not run: no regions
    EXPECT_FALSE(sub->isSelected());
    EXPECT_EQ(DocumentDataExtractor::ImageKind, dispatcher.getKind());
    // Only checked for null: the dispatcher drops its extractor when the document kind changes, so
    // this pointer is not used after that.
    Talvo::Io::BaseDocumentDataExtractor* first = dispatcher.getExtractor();
    ASSERT_NE(nullptr, first);

    // An HTML document has no extractor: requests do nothing.
    Document html;
    html.setDocumentType(Talvo::Document::HtmlDocumentType);
    Page* htmlPage = html.addPage();
    Page* htmlImage = placedImage(html, htmlPage, 0, 0, 0, 0);
    // The output is captured only to keep it out of the test log, and it is not compared. The
    // capture has to be closed before another can start.
    testing::internal::CaptureStdout();
    dispatcher.unmarkUnselectedImages(&html);
    testing::internal::GetCapturedStdout();
    dispatcher.extractDocumentCoordinates(htmlImage);
    dispatcher.extractBitmap(htmlImage, true);
    // With no extractor the answer is false, and the calls above leave the sub-page's size at 0.
    EXPECT_FALSE(dispatcher.extractNoninterpretableVectorGraphicsBitmaps(htmlPage));
    EXPECT_TRUE(htmlPage->isSelected());
    EXPECT_EQ(0, htmlImage->getDocumentWidth());
    EXPECT_EQ(DocumentDataExtractor::NoKind, dispatcher.getKind());
    EXPECT_EQ(nullptr, dispatcher.getExtractor());

    // Back to a picture: a new image extractor places unplaced sub-pages.
    Page* unplaced = new Page(&image, page, true);
    unplaced->setPixelSize(30, 20);
    // Only the page is passed, so the dispatcher has to find the document kind through it and
    // switch back from none to image. The missing document size is then taken from the pixels, 30
    // x 20.
    dispatcher.extractDocumentCoordinates(unplaced);
    EXPECT_EQ(DocumentDataExtractor::ImageKind, dispatcher.getKind());
    EXPECT_EQ(30, unplaced->getDocumentWidth());
    EXPECT_EQ(20, unplaced->getDocumentHeight());
    // Clearing returns the dispatcher to the state it has for a document without an extractor.
    dispatcher.clear();
    EXPECT_EQ(DocumentDataExtractor::NoKind, dispatcher.getKind());
}
