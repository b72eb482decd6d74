// The extraction engine's page steps: graphical text blocks, the text page
// after structure building, layout regions, the read flag and the records
// made per group. The page is a small in-test one behind VgPageLinks.

#include "batch/chemtext/SuperStrings.h"
#include "batch/ctbuilders/BuilderFactories.h"
#include "batch/imageanalysis/RegionDetection.h"
#include "batch/ocr/TextPage.h"
#include "batch/structuretable/ChemStrucTable.h"
#include "batch/vectorgraphics/VgAtomLabels.h"
#include "batch/vectorgraphics/VgGrouping.h"
#include "batch/vectorgraphics/VgTextPageAnalysis.h"
#include "vg_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <string>
#include <vector>

using namespace VectorGraphics;
using Engine::VgExtractionEngine;
using vgtest::file;

namespace {

typedef BasicPoint<float> P;
typedef VgExtractionEngine<float> VgEngine;

// A block of one line whose words are given with their boxes; each
// character takes an equal share of its word's width.
struct WordInput {
    std::string text;
    float x0, y0, x1, y1;
};

Ocr::TextBlock makeBlock(const std::vector<WordInput>& words)
{
    Ocr::TextLine line;
    Ocr::TextBlock block;
    bool first = true;
    for (const WordInput& input : words) {
        Ocr::TextWord word(input.x0, input.y0, input.x1, input.y1);
        const float step = (input.x1 - input.x0) / static_cast<float>(input.text.size());
        for (size_t i = 0; i < input.text.size(); ++i)
            word.add(Ocr::TextChar(input.text.substr(i, 1), input.x0 + step * static_cast<float>(i), input.y0,
                                   input.x0 + step * static_cast<float>(i + 1), input.y1));
        line.add(word);
        if (first) {
            line.SetBBox(input.x0, input.y0, input.x1, input.y1);
            first = false;
        } else {
            line.SetBBox(std::min(line.x0, input.x0), std::min(line.y0, input.y0), std::max(line.x1, input.x1),
                         std::max(line.y1, input.y1));
        }
    }
    block.add(line);
    block.SetBBox(line.x0, line.y0, line.x1, line.y1);
    return block;
}

// One word of n characters.
Ocr::TextBlock wordBlock(const std::string& text, float x0, float y0, float x1, float y1)
{
    return makeBlock({{text, x0, y0, x1, y1}});
}

// A hexagon of side 120 as six lines.
void drawHexagon(float cx, float cy)
{
    for (int k = 0; k < 6; ++k) {
        const double a0 = 3.14159265358979 / 3 * k;
        const double a1 = 3.14159265358979 / 3 * (k + 1);
        file({P(static_cast<float>(cx + 120 * std::cos(a0)), static_cast<float>(cy + 120 * std::sin(a0))),
              P(static_cast<float>(cx + 120 * std::cos(a1)), static_cast<float>(cy + 120 * std::sin(a1)))},
             -1);
    }
}

// The page: its own record, group records counted, tables collected.
class TestPage : public Engine::VgPageLinks {
public:
    // Reading the page draws a hexagon.
    void extractTextAndGraphics(Talvo::Document::Page*) override
    {
        ++mExtractions;
        drawHexagon(400, 400);
    }
    Ocr::TextPage* documentTextPage(Talvo::Document::Page*) override { return mCurrent->text.get(); }
    RegionDetection* layout(Talvo::Document::Page*) override { return mCurrent->layout.get(); }
    void keepPageData(Talvo::Document::Page*) override { mKept = mCurrent; }
    Engine::VgGroupData createGroupData(Talvo::Document::Page*) override
    {
        mRecords.emplace_back(new Record);
        mCurrent = mRecords.back().get();
        return Engine::groupDataOf(*mCurrent);
    }
    void restorePageData(Talvo::Document::Page*) override
    {
        if (mKept)
            mCurrent = mKept;
    }
    void addCT(Talvo::Document::Page*, const ChemStrucTable& table) override { mTables.push_back(table); }

    struct Record {
        std::unique_ptr<Ocr::TextPage> text{new Ocr::TextPage};
        std::unique_ptr<RegionDetection> layout{new RegionDetection};
        SuperStrings mPageStrings;
        CtBuilders::CtItemStore mCtItemStore;
        CtBuilders::CtItemGroupStore mCtItemGroupStore;
        ComposedBondBuilders::ComposingLineStore mDashedLineStore;
        ComposedBondBuilders::ComposedBondStore mDashedBondStore;
        ComposedBondBuilders::ComposedBondStore mWavyBondStore;
    };

    TestPage() : mRecords(1)
    {
        mRecords[0].reset(new Record);
        mCurrent = mRecords[0].get();
    }

    std::vector<std::unique_ptr<Record>> mRecords;
    Record* mCurrent = nullptr;
    Record* mKept = nullptr;
    int mExtractions = 0;
    std::list<ChemStrucTable> mTables;
};

// The engine only hands the page back to the links.
char pageToken;
Talvo::Document::Page* const kPage = reinterpret_cast<Talvo::Document::Page*>(&pageToken);

class VgEngineTest : public vgtest::CleanModel {
protected:
    void SetUp() override
    {
        vgtest::CleanModel::SetUp();
        mPage.reset(new TestPage);
        Engine::setVgPageLinks(mPage.get());
    }
    void TearDown() override
    {
        Engine::setVgPageLinks(nullptr);
        vgtest::CleanModel::TearDown();
    }

    Ocr::TextPage& text() { return *mPage->mRecords[0]->text; }

    std::unique_ptr<TestPage> mPage;
};

TEST_F(VgEngineTest, ABlockIsGraphicalWhenAPrimitiveComesWithinThePointTolerance)
{
    struct Case {
        float gap;
        bool graphical;
    };
    const Case cases[] = {{4, true}, {6, false}};
    for (const Case& c : cases) {
        SetUp();
        Ocr::TextBlock block = wordBlock("OH", 100, 100, 120, 110);
        // A raw primitive whose nearest point lies gap to the left of the
        // block, running past it rather than towards it.
        file({P(100 - c.gap, 105), P(100 - c.gap, 155)}, -1);
        EXPECT_EQ(c.graphical, Engine::VgGraphicalTextBlockDetector::isGraphicalBlock(&block)) << c.gap;
    }
    EXPECT_FALSE(Engine::VgGraphicalTextBlockDetector::isGraphicalBlock(nullptr));

    // A primitive without points has no distance to offer: not close.
    SetUp();
    Ocr::TextBlock atOrigin = wordBlock("OH", 0, 0, 10, 10);
    file({}, -1);
    EXPECT_FALSE(Engine::VgGraphicalTextBlockDetector::isGraphicalBlock(&atOrigin));
}

// Open Babel stops a bond about 0.7 of a character short of its label: the
// lower Cl of its Delorazepam, whose bond ends 14.8 from the block, past the
// text pass's point tolerance of 0.65 x 21.4. A line aimed at the block
// reaches it within the block's own character size.
TEST_F(VgEngineTest, ALineAimedAtABlockReachesItWithinItsCharacterSize)
{
    struct Case {
        const char* name;
        P from, to;
        bool graphical;
    };
    const Case cases[] = {
        {"aimed, 14.8 short", P(228.7f, 269), P(201.5f, 296.8f), true},
        {"aimed, drawn from its near end", P(201.5f, 296.8f), P(228.7f, 269), true},
        {"aimed, 25 short", P(236.7f, 261), P(209.5f, 288.8f), false},
        {"14.8 off, running past", P(201.5f, 296.8f), P(251.5f, 296.8f), false},
    };
    for (const Case& c : cases) {
        SetUp();
        Metrics::VgMetrics<float>::adjustTolerances(21.4f, 0.65f, true);
        Ocr::TextBlock block = wordBlock("Cl", 162.3f, 300.2f, 187.1f, 321.6f);
        file({c.from, c.to}, -1);
        EXPECT_EQ(c.graphical, Engine::VgGraphicalTextBlockDetector::isGraphicalBlock(&block)) << c.name;
    }
}

// A PDF's text layout may set a drawing's labels in the paragraph beside
// it: label lines on the drawing leave the long block, with a label stacked
// on them; body lines, and label-like lines away from the drawing, stay.
TEST_F(VgEngineTest, LabelLinesOfAParagraphOnTheDrawingBecomeBlocksOfTheirOwn)
{
    file({P(0, 105), P(96, 105)}, -1);
    file({P(0, 205), P(96, 205)}, -1);
    struct Line {
        std::vector<WordInput> words;
        bool moved;
    };
    const Line lines[] = {
        {{{"the", 200, 60, 230, 70}, {"mixture", 235, 60, 305, 70}, {"was", 310, 60, 340, 70}}, false},
        {{{"stirred", 200, 75, 270, 85}, {"overnight", 275, 75, 365, 85}}, false},
        {{{"Cl", 98, 100, 110, 110}}, true},
        {{{"H", 98, 112, 104, 122}}, true},
        {{{"N", 300, 100, 306, 110}}, false},
        {{{"of", -14, 100, -2, 110}}, false},
        {{{"NH", 98, 200, 110, 210}, {"2", 110, 206, 114, 212}}, true},
        {{{"58.", 40, 90, 58, 100}}, false},
    };
    Ocr::TextBlock paragraph;
    for (const Line& line : lines)
        paragraph.add(makeBlock(line.words).lines.front());
    paragraph.SetBBox(-14, 60, 365, 212);
    text().add(paragraph);
    VgEngine::init(&text(), false, false);
    VgEngine::markGraphicalBlocks(&text());

    std::vector<std::string> kept;
    for (const Line& line : lines)
        if (!line.moved)
            kept.push_back(makeBlock(line.words).getText());
    std::vector<std::string> moved;
    for (const Line& line : lines)
        if (line.moved)
            moved.push_back(makeBlock(line.words).getText());
    ASSERT_EQ(1 + moved.size(), static_cast<size_t>(text().blockCount()));
    const Ocr::TextBlock& rest = *text().getBlock(0);
    EXPECT_FALSE(rest.graphical);
    ASSERT_EQ(kept.size(), rest.lines.size());
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i], rest.lines[i].getText());
    // The paragraph's box shrinks to its lines.
    EXPECT_EQ(-14.0f, rest.x0);
    EXPECT_EQ(365.0f, rest.x1);
    EXPECT_EQ(110.0f, rest.y1);
    for (size_t i = 0; i < moved.size(); ++i) {
        Ocr::TextBlock& label = *text().getBlock(static_cast<int>(i) + 1);
        EXPECT_TRUE(label.graphical) << moved[i];
        EXPECT_EQ(moved[i], label.getText());
        EXPECT_EQ(1, label.lineCount());
    }
}

// A long block of nothing but labels stays a block, of its first label.
TEST_F(VgEngineTest, ABlockOfLabelsAloneKeepsItsFirstLabel)
{
    file({P(0, 105), P(96, 105)}, -1);
    Ocr::TextBlock labels;
    for (int i = 0; i < 10; ++i) {
        const float y = 100 + 12 * static_cast<float>(i);
        labels.add(makeBlock({{"NH", 98, y, 110, y + 10}, {"2", 110, y + 5, 114, y + 11}}).lines.front());
    }
    labels.SetBBox(98, 100, 114, 219);
    text().add(labels);
    VgEngine::init(&text(), false, false);
    VgEngine::markGraphicalBlocks(&text());
    ASSERT_EQ(10, text().blockCount());
    for (int i = 0; i < 10; ++i) {
        const Ocr::TextBlock& block = *text().getBlock(i);
        EXPECT_TRUE(block.graphical) << i;
        EXPECT_EQ(1, block.lineCount()) << i;
        EXPECT_EQ(100.0f + 12 * static_cast<float>(i), block.getBox().yMin) << i;
    }
}

// A short block is judged whole, as before; a paragraph far from any
// drawing keeps its label-like lines.
TEST_F(VgEngineTest, ShortBlocksAndParagraphsOffTheDrawingAreNotSplit)
{
    file({P(0, 105), P(96, 105)}, -1);
    Ocr::TextBlock shortBlock = makeBlock({{"Cl", 98, 100, 110, 110}});
    shortBlock.add(makeBlock({{"see", 120, 100, 150, 110}}).lines.front());
    shortBlock.SetBBox(98, 100, 150, 110);
    text().add(shortBlock);
    Ocr::TextBlock far = makeBlock({{"the", 600, 60, 630, 70}, {"mixture", 635, 60, 705, 70}, {"was", 710, 60, 740, 70},
                                    {"stirred", 745, 60, 815, 70}});
    far.add(makeBlock({{"Cl", 600, 75, 612, 85}}).lines.front());
    far.SetBBox(600, 60, 815, 85);
    text().add(far);
    VgEngine::init(&text(), false, false);
    VgEngine::markGraphicalBlocks(&text());
    ASSERT_EQ(2, text().blockCount());
    EXPECT_TRUE(text().getBlock(0)->graphical);
    EXPECT_EQ(2, text().getBlock(0)->lineCount());
    EXPECT_FALSE(text().getBlock(1)->graphical);
    EXPECT_EQ(2, text().getBlock(1)->lineCount());
}

// Drawings of two scales on one page: the page's size is the mean of all
// labels, and a large label whose bond stops short of it by more than that
// mean is still joined, within its own size.
TEST_F(VgEngineTest, ALargeLabelIsJoinedWithinItsOwnSize)
{
    struct Case {
        const char* name;
        float gap;
        bool joined;
    };
    const Case cases[] = {
        {"30 short, past the page's mean, within 40", 30, true},
        {"45 short, past its own size", 45, false},
    };
    for (const Case& c : cases) {
        SetUp();
        for (float x : {0.0f, 200.0f, 400.0f}) {
            file({P(x, 0), P(x + 100, 0)}, -1);
            text().add(wordBlock("O", x + 102, -5, x + 110, 5));
            text().blocks.back().graphical = true;
        }
        file({P(265 - c.gap, 1000), P(300 - c.gap, 1000)}, -1);
        text().add(wordBlock("Cl", 300, 980, 340, 1020));
        text().blocks.back().graphical = true;
        VgEngine::init(&text(), true, false);
        ASSERT_LT(Meta::VgDocumentMetaData<float>::mAvgCharacterSize, c.gap) << c.name;
        VgEngine::analyze(&text());
        EXPECT_EQ(c.joined, text().blocks.back().graphical) << c.name;
    }
}

TEST_F(VgEngineTest, SmallBlocksNearTheDrawingAreMarkedInTwoPasses)
{
    file({P(0, 105), P(96, 105)}, -1);
    struct Case {
        const char* name;
        std::vector<WordInput> words;
        bool startFlag;
        bool graphical;
    };
    // Page order matters in the second pass: a block next to one marked
    // earlier takes the flag, one before it does not.
    const std::string long40(40, 'x');
    const std::string long10(10, 'x');
    const Case cases[] = {
        {"earlier neighbour of the chain", {{"CH3", 200, 100, 220, 110}}, false, false},
        {"two words of 40 characters, tested", {{long40, 100, 100, 180, 110}, {"a", 182, 100, 184, 110}}, false, true},
        {"next to a marked block", {{"OMe", 187, 100, 197, 110}}, false, true},
        {"three words of 30 characters, not tested",
         {{long10, 100, 300, 130, 310}, {long10, 132, 300, 162, 310}, {long10, 164, 300, 194, 310}},
         true,
         true},
    };
    for (const Case& c : cases) {
        Ocr::TextBlock block = makeBlock(c.words);
        block.graphical = c.startFlag;
        text().add(block);
    }
    VgEngine::init(&text(), false, false);
    VgEngine::markGraphicalBlocks(&text());
    ASSERT_EQ(4, text().blockCount());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cases[i].graphical, text().getBlock(i)->graphical) << cases[i].name;
}

TEST_F(VgEngineTest, InitTakesTheCharacterSizeOfThePass)
{
    VgEngine::init(static_cast<Ocr::TextPage*>(nullptr), true, false);
    EXPECT_EQ(20.0f, Meta::VgDocumentMetaData<float>::mAvgCharacterSize);
    EXPECT_EQ(20.0f, CtBuilders::MetricsMetaData<float>::mDocumentPageAvgCharacterSize);

    // Blocks without characters give no size: the default stands.
    Ocr::TextPage blank;
    blank.add(Ocr::TextBlock(0, 0, 20, 10));
    VgEngine::init(&blank, false, false);
    EXPECT_EQ(20.0f, Meta::VgDocumentMetaData<float>::mAvgCharacterSize);

    text().add(wordBlock("OH", 0, 0, 20, 10));
    VgEngine::init(&text(), false, false);
    const float textSize = text().GetAvgCharSize(false, true);
    EXPECT_EQ(textSize, Meta::VgDocumentMetaData<float>::mAvgCharacterSize);
    EXPECT_EQ(textSize, CtBuilders::MetricsMetaData<float>::mDocumentPageAvgCharacterSize);
    EXPECT_EQ(std::max(5.0f, 0.65f * textSize), Metrics::VgClosenessMetrics<float>::mBoxClosenessTol);
    // No graphical block: the graphics pass uses the text size too.
    VgEngine::init(&text(), true, false);
    EXPECT_EQ(textSize, Meta::VgDocumentMetaData<float>::mAvgCharacterSize);
    EXPECT_EQ(std::max(5.0f, textSize), Metrics::VgClosenessMetrics<float>::mBoxClosenessTol);
}

TEST_F(VgEngineTest, LabelTextLeavesItsBlockAndTheRestStaysText)
{
    Ocr::TextBlock block = makeBlock({{"O", 0, 0, 10, 10}, {"CH3", 20, 0, 50, 10}, {"reflux", 60, 0, 120, 10}});
    block.graphical = true;
    text().add(block);
    Ocr::TextBlock beside = wordBlock("THF", 300, 0, 330, 10);
    beside.graphical = true;
    text().add(beside);

    ChemStrucTable table;
    table.image_box = BasicBox<int>(BasicPoint<int>(-50, -50), BasicPoint<int>(350, 5));
    AtomInStr oxygen;
    oxygen.image_box = BasicBox<int>(BasicPoint<int>(0, 0), BasicPoint<int>(10, 10));
    AtomInStr methyl;
    methyl.image_box = BasicBox<int>(BasicPoint<int>(20, 0), BasicPoint<int>(50, 10));
    table.AddAtom(oxygen);
    table.AddAtom(methyl);
    std::list<ChemStrucTable> tables{table};

    Extractors::VgTextPageAnalyzer analyzer;
    analyzer.mpTextPage = &text();
    std::list<Ocr::TextBlock> blocks;
    analyzer.findNonGraphicalTextBlocks(tables, blocks);
    ASSERT_EQ(1u, blocks.size());
    const Ocr::TextBlock& rest = blocks.front();
    EXPECT_FALSE(rest.graphical);
    EXPECT_EQ("reflux", rest.getText());
    EXPECT_EQ(60.0f, rest.x0);
    EXPECT_EQ(120.0f, rest.x1);
    // The block the labels came from stays graphical, to be removed; the
    // one overlapping the structure but no label becomes text unchanged.
    EXPECT_TRUE(text().getBlock(0)->graphical);
    EXPECT_FALSE(text().getBlock(1)->graphical);
    EXPECT_EQ("THF", text().getBlock(1)->getText());

    // Without tables every graphical block becomes text and nothing is made.
    std::list<ChemStrucTable> none;
    blocks.clear();
    analyzer.findNonGraphicalTextBlocks(none, blocks);
    EXPECT_TRUE(blocks.empty());
    EXPECT_FALSE(text().getBlock(0)->graphical);
}

TEST_F(VgEngineTest, GroupBoxesBecomeRegionsWidenedAndTruncated)
{
    struct Case {
        BasicBox<float> group;
        BasicBox<int> region;
    };
    const Case cases[] = {
        {BasicBox<float>(P(10.2f, 20.7f), P(30.6f, 40.1f)),
         BasicBox<int>(BasicPoint<int>(9, 20), BasicPoint<int>(31, 40))},
        {BasicBox<float>(P(-3.2f, 0), P(4, 5.5f)), BasicBox<int>(BasicPoint<int>(-3, 0), BasicPoint<int>(4, 6))},
    };
    for (const Case& c : cases) {
        const BasicBox<int> region = Extractors::VgTextPageAnalyzer::regionOf(c.group);
        EXPECT_EQ(c.region.xMin, region.xMin);
        EXPECT_EQ(c.region.xMax, region.xMax);
        EXPECT_EQ(c.region.yMin, region.yMin);
        EXPECT_EQ(c.region.yMax, region.yMax);
    }
}

TEST_F(VgEngineTest, AHexagonIsOneGraphicalRegionAndARectangleNone)
{
    VgEngine::extractCts(kPage);
    EXPECT_EQ(1, mPage->mExtractions);
    EXPECT_EQ(1u, mPage->mRecords.size() - 1) << "one record per candidate group";
    EXPECT_EQ(1, mPage->mRecords[0]->layout->getGraphicalBlockCount());
    EXPECT_EQ(0, mPage->mRecords[0]->layout->getNoninterpretableVectorGraphicalBlockCount());
    EXPECT_EQ(mPage->mRecords[0].get(), mPage->mCurrent) << "the page's own record is current again";

    SetUp();
    VgEngine::mPrimitiveReadFromBuffer = true;
    for (const auto& side : {std::make_pair(P(0, 0), P(1600, 0)), std::make_pair(P(1600, 0), P(1600, 1200)),
                             std::make_pair(P(1600, 1200), P(0, 1200)), std::make_pair(P(0, 1200), P(0, 0))})
        file({side.first, side.second}, -1);
    file({P(0, 2000), P(2000, 2000)}, -1);
    VgEngine::extractCts(kPage);
    EXPECT_EQ(0, mPage->mExtractions) << "primitives read from a buffer are used as they are";
    EXPECT_FALSE(VgEngine::mPrimitiveReadFromBuffer) << "the flag is clear afterwards";
    EXPECT_EQ(0, mPage->mRecords[0]->layout->getGraphicalBlockCount());
    EXPECT_TRUE(mPage->mTables.empty());
    EXPECT_EQ(1u, mPage->mRecords.size()) << "no candidate group, no record";
}

TEST_F(VgEngineTest, ACandidateWithoutLabelBuilderStillGetsItsRecord)
{
    Groups::VgGroup* group = Interpreters::groupClasses().add(Groups::VgGroup());
    group->add(file({P(0, 0), P(100, 0)}));
    std::list<ChemStrucTable> tables;
    Base::VgBaseFactory<Extractors::VgCtExtractor>::create()->extractCts(tables, kPage);
    EXPECT_EQ(2u, mPage->mRecords.size());
    EXPECT_TRUE(tables.empty());
}

TEST_F(VgEngineTest, LabelsBecomeThePageStringsOfTheirGroup)
{
    Groups::VgGroup* group = Interpreters::groupClasses().add(Groups::VgGroup());
    group->add(file({P(0, 0), P(100, 0)}));
    Characters::VgCharacter o;
    o.mCharacter = 'O';
    o.mBox = BasicBox<float>(P(102.4f, -5.5f), P(110.5f, 5.2f));
    Characters::VgCharacter h = o;
    h.mCharacter = 'H';
    h.mBox = BasicBox<float>(P(111, -5.5f), P(119, 5.2f));
    auto* manager = Base::VgBaseFactory<Characters::VgCharacterManager>::create();
    group->add(manager->add(o));
    group->add(manager->add(h));
    Base::VgBaseFactory<Interpreters::VgAtomLabelBuilder>::create()->buildAtomLabels();
    std::list<ChemStrucTable> tables;
    Base::VgBaseFactory<Extractors::VgCtExtractor>::create()->extractCts(tables, kPage);
    ASSERT_EQ(2u, mPage->mRecords.size());
    const SuperStrings& strings = mPage->mRecords[1]->mPageStrings;
    EXPECT_FALSE(strings.verticalPairing());
    ASSERT_EQ(1, strings.size());
}

} // namespace
