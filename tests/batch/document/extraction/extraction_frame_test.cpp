// Extraction results of pages, the metrics listener's page records and the
// page state machine over pages with nothing to find.

#include "../document_test_support.h"
#include "batch/document/extraction/ChemicalExtractor.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/document/model/InterpretedMolCTMetrics.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/ocr/TextPage.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

using Talvo::Document::Document;
using Talvo::Document::Page;
using Talvo::ExtractionEngine::PageChemicalExtractor;
// Takes x, y, width and height in that order, as the comparison with mBoundsX, mBoundsY,
// mBoundsWidth and mBoundsHeight further down shows. Rect(10, 20, 30, 40) therefore reaches from x
// 10 to 40 and from y 20 to 60.
typedef Graphics::Primitives::Rectangle<float> Rect;

// Sets the bounds directly instead of having them computed from atoms or lines, so a test knows
// the exact rectangle that measureBounds starts from.
CT::InterpretedMolCT moleculeWithBounds(const Rect& bounds)
{
    CT::InterpretedMolCT molecule;
    molecule.addAtom();
    molecule.setBounds(bounds);
    return molecule;
}

TEST(PageExtractionDataHolderTest, FreshPageGetsOneIntermediateRecord)
{
    Document document;
    Page* page = document.addPage();
    // The first request makes the record and the next one returns the same pointer, which is why
    // the list of records still has size 1 after two calls.
    Talvo::ExtractionData::ExtractionDataHolder* record = page->getExtractionDataHolder();
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(record, page->getExtractionDataHolder());
    EXPECT_EQ(1u, page->getPageExtractionDataHolder()->getExtractionDataHolders().size());
    EXPECT_TRUE(record->mOwnsObjects);
    EXPECT_NE(nullptr, record->mpCcxImage);
    EXPECT_NE(nullptr, record->mpRegionDetection);
    EXPECT_NE(nullptr, record->mpOcrTextPage);
    // Text recognised in the picture and text taken from the document go to two separate objects,
    // so filling one leaves the other alone.
    EXPECT_NE(record->mpOcrTextPage, record->mpDocumentTextPage);
    EXPECT_EQ(0, record->mDashedBondStore.size());

    // A copy shares the objects without owning them (ASan catches a
    // double free).
    {
        // Scoped so that the copy is destroyed while the original still lives. With mOwnsObjects
        // false its destructor has to leave the shared objects alone, or the original would free
        // them a second time.
        Talvo::ExtractionData::ExtractionDataHolder copy(*record);
        EXPECT_FALSE(copy.mOwnsObjects);
        EXPECT_EQ(record->mpCcxImage, copy.mpCcxImage);
    }
    // Unlike the getter, this makes a new record on each call. The getter then returns the newest
    // one, so code that keeps the older pointer no longer works on the page's current record.
    Talvo::ExtractionData::ExtractionDataHolder* second = page->createExtractionDataHolder();
    EXPECT_NE(record, second);
    EXPECT_EQ(second, page->getExtractionDataHolder());
}

class DerasterizeTest : public doctest::OptionsTest {
};

TEST_F(DerasterizeTest, KeepsResults)
{
    Document document;
    Page* first = document.addPage();
    Page* other = document.addPage();
    // Molecules and tables belong to the page-level holder, while the text block added below goes
    // into an intermediate record. derasterize must keep the former and drop the latter.
    other->getPageExtractionDataHolder()->getMolecules().push_back(moleculeWithBounds(Rect(0, 0, 5, 5)));
    other->getPageExtractionDataHolder()->getTableStore().add(TalvoCore::Document::Table());
    Talvo::ExtractionData::ExtractionDataHolder* before = other->getExtractionDataHolder();
    before->mpOcrTextPage->add(Ocr::TextBlock());
    // Gives the other page a record of its own, so that the document holds intermediate data on
    // two pages when one of them is derasterized.
    first->getExtractionDataHolder();

    mpOptions->mExecMode = Utility::Options::ExecModeBatch;
    other->derasterize();
    EXPECT_EQ(1u, other->getPageExtractionDataHolder()->getMolecules().size());
    EXPECT_EQ(1, other->getPageExtractionDataHolder()->getTableStore().size());
    // Has to come before the next check: getExtractionDataHolder makes a record when the list is
    // empty, so asking for it first would fill the list again.
    EXPECT_TRUE(other->getPageExtractionDataHolder()->getExtractionDataHolders().empty());
    // The block count of 0 shows that this is a newly made record and not the one that received a
    // text block above.
    EXPECT_EQ(0, other->getExtractionDataHolder()->mpOcrTextPage->blockCount());
}

TEST(PageExtractionDataHolderTest, MeasureBoundsMovesMoleculesToTheOrigin)
{
    Document document;
    Page* page = document.addPage();
    Talvo::ExtractionData::PageExtractionDataHolder* holder = page->getPageExtractionDataHolder();
    holder->measureBounds(); // no molecules: nothing
    EXPECT_EQ(0, holder->mBoundsWidth);

    // The two rectangles together span x 10 to 60 and y -10 to 60, so the union is 50 wide and 70
    // high. Moving its left edge and its largest y to 0 shifts both molecules by (-10, -60): the
    // first goes from (10, 20) to (0, -40), the second from (50, -10) to (40, -70).
    holder->getMolecules().push_back(moleculeWithBounds(Rect(10, 20, 30, 40)));
    holder->getMolecules().push_back(moleculeWithBounds(Rect(50, -10, 10, 10)));
    // The second round expects the same numbers as the first: once the molecules are moved,
    // measuring again must not shift them a second time.
    for (int call = 0; call < 2; ++call) {
        holder->measureBounds();
        EXPECT_EQ(Rect(0, -70, 50, 70), Rect(holder->mBoundsX, holder->mBoundsY, holder->mBoundsWidth,
                                             holder->mBoundsHeight))
            << call;
        EXPECT_EQ(Rect(0, -40, 30, 40), holder->getMolecules().front().getBounds()) << call;
        EXPECT_EQ(Rect(40, -70, 10, 10), holder->getMolecules().back().getBounds()) << call;
    }
    EXPECT_TRUE(holder->hasNormalisedBounds());

    // Bounds already at the origin stay as they are.
    Page* placed = document.addPage();
    // The left edge is at x 0 and the largest y is -8 + 8 = 0, so the shift comes out as (0, 0).
    placed->getPageExtractionDataHolder()->getMolecules().push_back(moleculeWithBounds(Rect(0, -8, 4, 8)));
    placed->getPageExtractionDataHolder()->measureBounds();
    EXPECT_EQ(Rect(0, -8, 4, 8), placed->getPageExtractionDataHolder()->getMolecules().front().getBounds());
}

// The metrics listener is shared through a static factory and would outlive a single test.
// Destroying it before and after each test keeps records and totals of one test out of the next.
class MetricsListenerTest : public ::testing::Test {
protected:
    void SetUp() override { CT::Metrics::InterpretedMolCTMetricsListenerFactory::destroy(); }
    void TearDown() override { CT::Metrics::InterpretedMolCTMetricsListenerFactory::destroy(); }

    // create() returns the listener that already exists, if there is one, which lets the tests
    // call this repeatedly and still see earlier totals. It makes one otherwise, so a test for
    // absence has to ask get() instead.
    static CT::Metrics::InterpretedMolCTMetricsListener* listener()
    {
        return CT::Metrics::InterpretedMolCTMetricsListenerFactory::create();
    }

    // A document page holding count molecules, each with one drawn line.
    static Page* pageWithMolecules(Document& document, int count)
    {
        Page* page = document.addPage();
        for (int i = 0; i < count; ++i) {
            CT::InterpretedMolCT molecule;
            const int a = molecule.addAtom();
            const int b = molecule.addAtom();
            // addBond returns a pair whose first part is the bond's index, which
            // setBondInterpretedProperty needs to attach the line.
            const int bond = molecule.addBond(a, b).first;
            CT::InterpretedBondPropertyStoreType store;
            CT::InterpretedBondLineType line;
            // Gives the molecules lines of different length: the end lies at x = 10 for the first,
            // 20 for the second and 30 for the third. The total of 10 expected for a one-molecule
            // page rests on this.
            line.mEndX = 10.0f * (i + 1);
            line.mWidth = 2;
            store.mLines.push_back(line);
            molecule.setBondInterpretedProperty(bond, CT::BondInterpretedPropertyType(store));
            // Stores a copy, so records have to be looked up by the address of the molecule in the
            // holder and not by that of the local variable.
            page->getPageExtractionDataHolder()->getMolecules().push_back(molecule);
        }
        return page;
    }
};

TEST_F(MetricsListenerTest, RecordsArePreparedOncePerPage)
{
    Document document;
    Page* empty = document.addPage();
    empty->getPageExtractionDataHolder()->initMolCTMetricsListener();
    // Asks get() because listener() would create the very object whose absence is checked. A page
    // without molecules must not bring a listener into being.
    EXPECT_EQ(nullptr, CT::Metrics::InterpretedMolCTMetricsListenerFactory::get());

    Page* page = pageWithMolecules(document, 2);
    page->getPageExtractionDataHolder()->initMolCTMetricsListener();
    ASSERT_EQ(2u, listener()->getMetrics().size());
    CT::Metrics::InterpretedMolCTMetrics* first =
        listener()->find(&page->getPageExtractionDataHolder()->getMolecules().front());
    ASSERT_NE(nullptr, first);
    // -1 marks a measure that has not been computed yet, which keeps it apart from a real count of
    // 0 lines.
    EXPECT_EQ(-1, first->mLineCount);
    // Measures the first record by itself, then lets the listener total both. The total of 2 shows
    // that the second record, not measured by hand, is counted too.
    first->calcBondLineLength();
    listener()->calcBondLine();
    EXPECT_EQ(2, listener()->mLineCount);

    // Same page again: the records and their measures stay.
    page->getPageExtractionDataHolder()->initMolCTMetricsListener();
    EXPECT_EQ(1, listener()->find(&page->getPageExtractionDataHolder()->getMolecules().front())->mLineCount);
    EXPECT_EQ(2, listener()->mLineCount);

    // Another page: fresh records, aggregates not computed.
    Page* other = pageWithMolecules(document, 3);
    other->getPageExtractionDataHolder()->initMolCTMetricsListener();
    EXPECT_EQ(3u, listener()->getMetrics().size());
    EXPECT_EQ(-1, listener()->mLineCount);
    // Preparing another page replaces the records, so a molecule of the earlier page is no longer
    // found even though it still exists.
    EXPECT_EQ(nullptr, listener()->find(&page->getPageExtractionDataHolder()->getMolecules().front()));
}

TEST_F(MetricsListenerTest, DestroyedDocumentLeavesNoRecords)
{
    // Repeating the sequence gives the allocator several chances to hand out an address that was
    // just freed.
    for (int run = 0; run < 3; ++run) {
        std::unique_ptr<Document> document(new Document());
        Page* page = pageWithMolecules(*document, 1);
        page->getPageExtractionDataHolder()->initMolCTMetricsListener();
        EXPECT_EQ(1u, listener()->getMetrics().size()) << run;
        // The records point at molecules owned by the document, so they must vanish with it. The
        // totals fall back to -1 as well, since they described those molecules.
        document.reset();
        EXPECT_TRUE(listener()->getMetrics().empty()) << run;
        EXPECT_EQ(-1, listener()->mLineCount) << run;

        // A new document's molecule may reuse a freed address; its record
        // is new and measures the new molecule.
        Document next;
        Page* nextPage = pageWithMolecules(next, 1);
        nextPage->getPageExtractionDataHolder()->initMolCTMetricsListener();
        const CT::InterpretedMolCT* molecule = &nextPage->getPageExtractionDataHolder()->getMolecules().front();
        CT::Metrics::InterpretedMolCTMetrics* metrics = listener()->find(molecule);
        ASSERT_NE(nullptr, metrics) << run;
        EXPECT_EQ(molecule, metrics->mpMolecule);
        // A record left over under the same address would show an old count here; -1 proves that
        // it was made anew.
        EXPECT_EQ(-1, metrics->mLineCount);
        listener()->calcBondLine();
        EXPECT_FLOAT_EQ(10, listener()->mLineLength) << run;
    }
}

class PageStateMachineTest : public doctest::OptionsTest {
};

TEST_F(PageStateMachineTest, StateNames)
{
    struct Case {
        int state;
        const char* name;
    };
    // Covers both ends of the range: 14 is the last state with a name, and 15 and -1 fall back to
    // "Unknown" instead of reading beyond the names.
    const Case cases[] = {{0, "Start"},
                          {1, "Page loaded"},
                          {10, "Blocks recognized"},
                          {12, "Text blocks parsed for R-group definitions"},
                          {14, "Reaction text parsed"},
                          {15, "Unknown"},
                          {-1, "Unknown"}};
    for (const Case& c : cases)
        EXPECT_STREQ(c.name, PageChemicalExtractor::getStateName(c.state)) << c.state;
}

TEST_F(PageStateMachineTest, PagesEndInTheTargetState)
{
    // A width of 0 means the bitmap is never initialised. The warning is compared with the whole
    // standard output, so an empty string also demands that nothing is printed.
    struct Case {
        const char* what;
        bool image;
        int width;
        int target;
        int startState;
        int endState;
        const char* warning;
    };
    // A page with nothing to find still advances to its target; the warning doesn't stop it. When
    // the start state equals the target no step runs, so even the white image stays silent. A
    // start of 12 with target 11 stays at 12, as a page is never moved back.
    const Case cases[] = {
        {"empty image", true, 0, 13, 1, 13, "WARNING: Image with zero size\n"},
        {"white image", true, 4, 13, 1, 13, "WARNING: No connected components found\n"},
        {"white image, target 11", true, 4, 11, 1, 11, "WARNING: No connected components found\n"},
        {"object page", false, 0, 13, 1, 13, ""},
        {"target 1", true, 4, 1, 1, 1, ""},
        {"already there", true, 4, 11, 12, 12, ""},
    };
    for (const Case& c : cases) {
        Document document;
        Page* parent = document.addPage();
        Bitmap bitmap;
        if (c.width > 0) {
            bitmap.init(c.width, 3);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < c.width; ++x)
                    bitmap.draw_pixel(x, y, 0xFFFFFF);
        }
        Page* page = new Page(&document, bitmap, parent, c.image);
        page->setState(c.startState);
        // Starts after the page is built, so that the output of the extraction alone is compared.
        // Each capture has to be fetched before the next round may start another.
        testing::internal::CaptureStdout();
        PageChemicalExtractor::extractUntilState(page, static_cast<Talvo::ExtractionEngine::StateType>(c.target));
        EXPECT_EQ(c.warning, testing::internal::GetCapturedStdout()) << c.what;
        EXPECT_EQ(c.endState, page->getState()) << c.what;
        EXPECT_TRUE(page->getChemStrucTables().empty()) << c.what;
    }
}

TEST_F(PageStateMachineTest, DocumentDriverVisitsSelectedPagesOnly)
{
    Document document;
    Page* first = document.addPage();
    Page* second = document.addPage();
    // The constructor enters the new page into the document under its parent, which is how the
    // driver reaches it. Without a bitmap an image page has zero size and causes the one warning
    // expected below; the object page prints none.
    Page* image = new Page(&document, first, true);
    Page* object = new Page(&document, second, false);
    // Selection is judged page by page and not inherited: the second page keeps state 1, while its
    // sub-page runs to 13, the value of GenericMoleculesConnected.
    second->setSelected(false);
    testing::internal::CaptureStdout();
    Talvo::ExtractionEngine::DocumentChemicalExtractor::extractUntilState(
        &document, Talvo::ExtractionEngine::GenericMoleculesConnected);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("Processing...\nWARNING: Image with zero size\n", out);
    EXPECT_EQ(13, first->getState());
    EXPECT_EQ(13, image->getState());
    EXPECT_EQ(1, second->getState());
    EXPECT_EQ(13, object->getState()); // selected sub-page of an unselected page
}

} // namespace

namespace {

BasicBox<int> box(int xMin, int yMin, int xMax, int yMax)
{
    return BasicBox<int>(BasicPoint<int>(xMin, yMin), BasicPoint<int>(xMax, yMax));
}

// Writes the definitions straight into the block, so the choice of a block is tested without
// parsing text. The map leads from a defined name to its count, and a count of 0 matters in the
// cases below.
Ocr::TextBlock definingBlock(const BasicBox<int>& at, const std::map<std::string, int>& names)
{
    Ocr::TextBlock block;
    block.SetBBox(at);
    block.getRgroupDefinitions() = names;
    return block;
}

TEST(GenericTextBlockTest, BestScoringNearestBlockIsChosen)
{
    typedef PageChemicalExtractor::TableLabels TableLabels;
    // The table takes the generic labels first, then the unrecognised ones, then the molecule's
    // box. The chosen value is an index into blocks, or -1 when none qualifies.
    struct Case {
        const char* what;
        TableLabels table;
        std::vector<Ocr::TextBlock> blocks;
        int chosen;
    };
    const BasicBox<int> molecule = box(0, 0, 100, 100);
    // A generic label needs a count above 0, while the unrecognised "OR2" matches a block naming
    // R2 even with count 0. Score goes before distance: a block 400 below the molecule that
    // defines both R1 and X beats one only 10 below that defines R1. Distance decides equal
    // scores, then the lower index. A gap of 100100 rules a block out altogether.
    const Case cases[] = {
        {"generic label defined", {{"R1"}, {}, molecule}, {definingBlock(box(0, 150, 50, 160), {{"R1", 1}})}, 0},
        {"defined with count 0", {{"R1"}, {}, molecule}, {definingBlock(box(0, 150, 50, 160), {{"R1", 0}})}, -1},
        {"unrecognised label holding a name", {{}, {"OR2"}, molecule},
         {definingBlock(box(0, 150, 50, 160), {{"R2", 0}})}, 0},
        {"no definitions", {{"R1"}, {"R1x"}, molecule}, {definingBlock(box(0, 150, 50, 160), {})}, -1},
        {"higher score wins over nearer block", {{"R1", "X"}, {}, molecule},
         {definingBlock(box(0, 110, 50, 120), {{"R1", 1}}), definingBlock(box(0, 500, 50, 510), {{"R1", 1}, {"X", 2}})},
         1},
        {"equal score: nearer block", {{"R1"}, {}, molecule},
         {definingBlock(box(0, 500, 50, 510), {{"R1", 1}}), definingBlock(box(0, 110, 50, 120), {{"R1", 1}})}, 1},
        {"equal score and distance: lower index", {{"R1"}, {}, molecule},
         {definingBlock(box(0, 150, 50, 160), {{"R1", 1}}), definingBlock(box(0, 150, 50, 160), {{"R1", 1}})}, 0},
        {"too far away", {{"R1"}, {}, molecule}, {definingBlock(box(0, 100200, 50, 100210), {{"R1", 1}})}, -1},
    };
    for (const Case& c : cases) {
        // Blocks are added in the order of the case, so their index on the page equals the index
        // given in chosen.
        Ocr::TextPage page;
        for (const Ocr::TextBlock& block : c.blocks)
            page.add(block);
        PageChemicalExtractor::MatchTable labels;
        PageChemicalExtractor::MatchTable strings;
        // Fills both match tables, which chooseTextBlock then reads, so the order of the two calls
        // matters. The list holds a single table, hence the index 0 passed below.
        PageChemicalExtractor::matchMoleculesToGenericTextBlocks({c.table}, page, labels, strings);
        EXPECT_EQ(c.chosen, PageChemicalExtractor::chooseTextBlock(c.table, 0, page, labels, strings)) << c.what;
    }
}

} // namespace
