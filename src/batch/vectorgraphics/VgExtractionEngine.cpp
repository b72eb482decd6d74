/*
 * Turns one page's text and vector primitives into chemical structure tables, then puts the
 * remaining text and the graphical regions back into the page's layout. A page runs through
 * clearing and reading, a first size estimate, marking of label blocks, a second estimate,
 * grouping and classification, and finally extraction group by group. The steps hand over their
 * results through process-wide singletons, static tolerances and the page links pointer, so their
 * order matters and two pages cannot be worked on at once. Groups that cannot be read as
 * structures are refiled as noninterpretable and reach the layout as regions.
 */
#include "batch/vectorgraphics/VgExtractionEngine.h"

#include "batch/chemtext/SuperStrings.h"
#include "batch/ctbuilders/BuilderFactories.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/imageanalysis/RegionDetection.h"
#include "batch/ocr/TextPage.h"
#include "batch/structuretable/ChemStrucTable.h"
#include "batch/vectorgraphics/VgAtomLabels.h"
#include "batch/vectorgraphics/VgElements.h"
#include "batch/vectorgraphics/VgGrouping.h"
#include "batch/vectorgraphics/VgIsolatedPrimitives.h"
#include "batch/vectorgraphics/VgMetrics.h"
#include "batch/vectorgraphics/VgPrimitiveReading.h"
#include "batch/vectorgraphics/VgTextPageAnalysis.h"
#include "batch/vectorgraphics/VgVectorizer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace VectorGraphics {
namespace Engine {

using Base::VgBaseFactory;

namespace {

// Not owned here. While it is null, extractCts returns without touching the page.
VgPageLinks* pageLinks = nullptr;

typedef Meta::VgDocumentMetaData<float> DocumentMeta;

// A drawing without text (its labels drawn as outlines, or none) gives no
// character size; its strokes do. Labels are set at about a third of the
// bond length: the default size belongs to bonds of about 14 pt.
const float CharacterSizeOverBond = 0.36f;
// With fewer usable strokes the answer is 0, which init ignores because it accepts only sizes from
// 5 up.
const int FewestStrokesForSize = 5;

// The character size of a drawing of that scale from the median length of
// its straight two-point strokes; 0 with too few of them.
float characterSizeOfStrokes()
{
    Primitives::VgPrimitiveClassManager* manager = VgBaseFactory<Primitives::VgPrimitiveClassManager>::get();
    if (!manager)
        return 0;
    std::vector<float> lengths;
    // Untyped primitives are filed in the default class, so strokes are found here only until they
    // are given a line or curve type.
    const Primitives::VgPrimitiveClass& raw = manager->getClass(Primitives::DefaultPrimitiveClass);
    for (auto range = raw.primitives(); range.first != range.second; ++range.first) {
        const Primitives::VgPrimitive* primitive = *range.first;
        if (!primitive || primitive->pointCount() != 2)
            continue;
        const BasicPoint<float>& p = primitive->mPoints[0];
        const BasicPoint<float>& q = primitive->mPoints[1];
        const float length = std::hypot(q.x - p.x, q.y - p.y);
        // Coinciding points say nothing about scale, and a NaN length would break the ordering
        // that nth_element relies on.
        if (length > 0 && std::isfinite(length))
            lengths.push_back(length);
    }
    if (static_cast<int>(lengths.size()) < FewestStrokesForSize)
        return 0;
    // Only the middle element has to be in place. Lengths 10, 12, 14, 14, 30 give 14 and a size of
    // 5.04; with an even count the upper of the two middle values is taken.
    std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
    return CharacterSizeOverBond * lengths[lengths.size() / 2];
}

} // namespace

// Either test is enough: a block of two words is short at any length, while with a limit of 30 a
// block of three words is short at 29 characters but not at 30.
bool isShortBlock(const Ocr::TextBlock& block, int characterLimit)
{
    return block.wordCount() <= 2 || block.charCount() < characterLimit;
}

// Keeps the bare pointer, so the object must outlive its use here or be replaced by null first.
void setVgPageLinks(VgPageLinks* links)
{
    pageLinks = links;
}

VgPageLinks* getVgPageLinks()
{
    return pageLinks;
}

// Brings the shared state back to its starting point before a page is read. It asks with get, not
// create, so singletons that no step has needed yet are not made just to be emptied.
template <> void VgExtractionEngine<float>::clear()
{
    // Records point at elements: the caches go with the stores.
    if (Primitives::VgPrimitiveClassManager* primitives = VgBaseFactory<Primitives::VgPrimitiveClassManager>::get())
        primitives->empty();
    if (Groups::VgGroupClassManager* groups = VgBaseFactory<Groups::VgGroupClassManager>::get())
        groups->empty();
    if (Characters::VgCharacterManager* characters = VgBaseFactory<Characters::VgCharacterManager>::get())
        characters->empty();
    if (Metrics::VgPrimitiveMetricsListener* records = VgBaseFactory<Metrics::VgPrimitiveMetricsListener>::get())
        records->empty();
    if (Metrics::VgGroupMetricsListener* records = VgBaseFactory<Metrics::VgGroupMetricsListener>::get())
        records->empty();
    if (Metrics::VgGroupElementsMetricsListener* records =
            VgBaseFactory<Metrics::VgGroupElementsMetricsListener>::get())
        records->empty();
    // Static values outlive a page, so they are set back together with the stores.
    Metrics::VgClosenessMetrics<float>::mPointClosenessTol = 5;
    Metrics::VgClosenessMetrics<float>::mBoxClosenessTol = 5;
    Metrics::VgTouchingMetrics<float>::mPointTouchingTol = 4;
    Metrics::VgTouchingMetrics<float>::mBoxTouchingTol = 5;
    Metrics::VgAtomLabelMetrics<float>::mClosenessTol = 4;
    Metrics::VgAtomLabelMetrics<float>::mChargeClosenessTol = 6;
    Metrics::VgAtomLabelMetrics<float>::mAlignmentFactor1 = 0.8f;
    Metrics::VgAtomLabelMetrics<float>::mAlignmentFactor2 = 0.5f;
    Metrics::VgAtomLabelMetrics<float>::mAlignmentFactor3 = 0.2f;
    if (Vectorizers::VgVectorizer* vectorizer = VgBaseFactory<Vectorizers::VgVectorizer>::get())
        vectorizer->clear();
    // These pointers lead to blocks of the previous text page.
    if (Interpreters::VgGroupBuilder* builder = VgBaseFactory<Interpreters::VgGroupBuilder>::get())
        builder->mPostponedBlocks.clear();
    if (GroupHandlers::VgNoninterpretableHandler* handler =
            VgBaseFactory<GroupHandlers::VgNoninterpretableHandler>::get())
        handler->mpTextPage = nullptr;
    if (Interpreters::VgAnalyzer* analyzer = VgBaseFactory<Interpreters::VgAnalyzer>::get())
        analyzer->clear();
    if (Interpreters::VgAtomLabelBuilder* labels = VgBaseFactory<Interpreters::VgAtomLabelBuilder>::get())
        labels->clear();
    // Assigning a fresh extractor drops its group, label and table pointers along with its group
    // data.
    if (Extractors::VgCtExtractor* extractor = VgBaseFactory<Extractors::VgCtExtractor>::get())
        *extractor = Extractors::VgCtExtractor();
    if (Extractors::VgTextPageAnalyzer* analyzer = VgBaseFactory<Extractors::VgTextPageAnalyzer>::get()) {
        analyzer->mpLayout = nullptr;
        analyzer->mpTextPage = nullptr;
    }
    // A caller that fills the stores itself must set this flag after clearing, or extractCts will
    // clear them and read the page again.
    mPrimitiveReadFromBuffer = false;
}

// Chooses the character size and derives the tolerances from it. extractCts calls it twice: with
// graphics false before label blocks are marked, and with graphics true once the graphical blocks
// are known.
template <> void VgExtractionEngine<float>::init(Ocr::TextPage* textPage, bool graphics, bool recompute)
{
    const int textBlocks = textPage ? textPage->textBlockCount() : 0;
    const int graphicalBlocks = textPage ? textPage->graphicalBlockCount() : 0;
    // Stays in force when the page has no blocks, and also in the first pass when it has graphical
    // blocks but no text blocks.
    float size = DocumentMeta::mDefaultCharacterSize;
    if (textBlocks > 0 || graphicalBlocks > 0) {
        if (graphics && graphicalBlocks > 0)
            size = textPage->GetAvgCharSize(true, recompute);
        else if (textBlocks > 0 || graphics)
            size = textPage->GetAvgCharSize(false, recompute);
    }
    // Blocks without measurable characters give no size.
    if (!(size > 0) || !std::isfinite(size))
        size = DocumentMeta::mDefaultCharacterSize;
    // Without text, a drawing smaller than the default takes its size from
    // its strokes, so that its outlined letters are still told from bonds.
    if (textBlocks == 0 && graphicalBlocks == 0) {
        const float strokes = characterSizeOfStrokes();
        // A median stroke of 14 gives 5.04 and is taken if the default is larger; a median of 13
        // gives 4.68 and leaves the default. The 0 for too few strokes fails here as well.
        if (strokes >= 5 && strokes < size)
            size = strokes;
    }
    // analyze compares each postponed label with this value, so it has to be set before grouping.
    DocumentMeta::mAvgCharacterSize = size;
    CtBuilders::MetricsMetaData<float>::mDocumentPageAvgCharacterSize = size;
    // The first pass uses a factor of 0.65 instead of 1. The last argument is true here and false
    // for the temporary change in analyze, which resetTolerances ends.
    Metrics::VgMetrics<float>::adjustTolerances(size, graphics ? 1.0f : 0.65f, true);
}

template <> void VgExtractionEngine<float>::init(Talvo::Document::Page* page, bool graphics, bool recompute)
{
    // Without a page or links the null text page counts as having no blocks, which leaves the
    // default size or the one from strokes.
    init(page && pageLinks ? pageLinks->documentTextPage(page) : nullptr, graphics, recompute);
}

// Flags label blocks in two passes: first each short block is judged by itself, then short blocks
// close to a flagged one are flagged too. Blocks that are not short keep the flag they came with.
template <> void VgExtractionEngine<float>::markGraphicalBlocks(Ocr::TextPage* textPage)
{
    if (!textPage)
        return;
    // Comes first so that the passes below judge the blocks as the splitting leaves them.
    VgGraphicalTextBlockDetector::splitLabelLines(*textPage);
    for (Ocr::TextBlock& block : textPage->blocks)
        if (isShortBlock(block, 30))
            block.graphical = VgGraphicalTextBlockDetector::isGraphicalBlock(&block);
    // Read from the shared tolerances, so init has to run before this method.
    const float tolerance = Metrics::VgClosenessMetrics<float>::mBoxClosenessTol;
    // A block flagged here counts as a neighbour for the blocks after it. With A flagged and B
    // near A, a block C that is near B only is reached if it comes after B in the list.
    for (Ocr::TextBlock& block : textPage->blocks) {
        if (block.graphical || !isShortBlock(block, 30))
            continue;
        const BasicBox<float> box = block.getBox();
        for (const Ocr::TextBlock& other : textPage->blocks)
            if (&other != &block && other.graphical && other.getBox().Abs_Dist(box) <= tolerance) {
                block.graphical = true;
                break;
            }
    }
}

// Builds and classifies the groups, then their atom labels. It needs the tolerances from init and
// the flags from markGraphicalBlocks; a null text page gives groups without characters.
template <> void VgExtractionEngine<float>::analyze(Ocr::TextPage* textPage)
{
    VgBaseFactory<Vectorizers::VgVectorizer>::create()->vectorize();
    // Comes before grouping because a group's box only widens as members are added and would not
    // shrink when one is dropped.
    VgDuplicatedPrimitiveEraser::erase();

    Interpreters::VgGroupBuilder& builder = *VgBaseFactory<Interpreters::VgGroupBuilder>::create();
    builder.mPostponedBlocks.clear();
    builder.addPrimitives();
    if (textPage) {
        // A refused block is tried again after all the others, when the groups may hold characters
        // that were not there the first time.
        for (Ocr::TextBlock* block : textPage->GetGraphicalBlocks())
            if (!builder.addCharacters(block))
                builder.mPostponedBlocks.push_back(block);
        // The page's size is a mean over its drawings: a label larger than
        // that is measured by its own size.
        for (Ocr::TextBlock* block : builder.mPostponedBlocks) {
            const float own = block->GetAvgCharSize();
            // With a page size of 6, a label of size 9 gets tolerances for 9. An infinite size
            // passes the comparison, so it is ruled out separately.
            const bool larger = own > DocumentMeta::mAvgCharacterSize && std::isfinite(own);
            if (larger)
                Metrics::VgMetrics<float>::adjustTolerances(own, 1.0f, false);
            // After a second refusal the block counts as text again: removeGraphicalBlocks is not
            // meant for it, and looseLabelBoxes can pick it up.
            if (!builder.addCharacters(block))
                block->graphical = false;
            // Restores the page's tolerances before the next block is tried.
            if (larger)
                Metrics::VgMetrics<float>::resetTolerances();
        }
    }
    builder.mPostponedBlocks.clear();
    builder.mergeTouchingGroups();

    // Decides what is read later, since the extractor walks only the default class.
    Interpreters::classifyGroups();

    GroupHandlers::VgNoninterpretableHandler& handler =
        *VgBaseFactory<GroupHandlers::VgNoninterpretableHandler>::create();
    handler.mpTextPage = textPage;
    handler.mergeCloseGroups();

    VgBaseFactory<Interpreters::VgAnalyzer>::create()->analyzeGroups();
    // The extractor looks labels up by group id, so they are built once merging and classification
    // are done.
    VgBaseFactory<Interpreters::VgAtomLabelBuilder>::create()->buildAtomLabels();
}

// Runs the whole sequence for one page and adds the resulting tables to it. Without a page or
// links it only drops the flag for primitives already read.
template <> void VgExtractionEngine<float>::extractCts(Talvo::Document::Page* page)
{
    if (!page || !pageLinks) {
        mPrimitiveReadFromBuffer = false;
        return;
    }
    // When the flag is set the stores already hold this page's primitives, and clearing would
    // destroy them.
    if (!mPrimitiveReadFromBuffer) {
        clear();
        pageLinks->extractTextAndGraphics(page);
        mPrimitiveReadFromBuffer = false;
    }
    Ocr::TextPage* textPage = pageLinks->documentTextPage(page);
    init(textPage, false, false);
    markGraphicalBlocks(textPage);
    // Marking may have changed which blocks are graphical, so the size is taken again before the
    // groups are built.
    init(textPage, true, false);
    analyze(textPage);

    std::list<ChemStrucTable> tables;
    // Paired with restorePageData below, because the extractor creates group data on this same
    // page for each group.
    pageLinks->keepPageData(page);
    VgBaseFactory<Extractors::VgCtExtractor>::create()->extractCts(tables, page);
    // Group records leave the page's text and layout where later states look.
    pageLinks->restorePageData(page);

    Extractors::VgTextPageAnalyzer& analyzer = *VgBaseFactory<Extractors::VgTextPageAnalyzer>::create();
    // Asked for again after the restore instead of relying on the earlier pointer.
    analyzer.mpTextPage = pageLinks->documentTextPage(page);
    analyzer.mpLayout = analyzer.mpTextPage ? pageLinks->layout(page) : nullptr;
    if (analyzer.mpTextPage) {
        std::list<Ocr::TextBlock> blocks;
        // Gathered while the graphical blocks are still on the page. The found blocks are added
        // before those are removed, and the display texts are computed from what remains.
        analyzer.findNonGraphicalTextBlocks(tables, blocks);
        for (const Ocr::TextBlock& block : blocks)
            analyzer.mpTextPage->add(block);
        analyzer.mpTextPage->removeGraphicalBlocks();
        analyzer.mpTextPage->CalcDisplayTexts();
        if (analyzer.mpLayout) {
            // The layout receives the text page only after its blocks are final.
            analyzer.mpLayout->Append(analyzer.mpTextPage);
            analyzer.addGraphicalRegions(Groups::DefaultGroupClass);
            // Includes the groups that the extractor gave up on and refiled in this class.
            analyzer.addGraphicalRegions(Groups::NoninterpretableGroupClass);
        }
    }
    for (const ChemStrucTable& table : tables)
        pageLinks->addCT(page, table);
    // A later page whose extractor reads nothing must not reuse these primitives.
    mPrimitiveReadFromBuffer = false;
}

} // namespace Engine

namespace Extractors {

namespace {

// Adding one half before truncating turns 12.4 into 12 and 12.5 into 13. The sum is made in double
// because in float the value just below 0.5 would round up to 1.
int roundCoordinate(float value)
{
    return Geometry::truncateToInt(static_cast<double>(value) + 0.5);
}

BasicBox<int> roundedBox(const BasicBox<float>& box)
{
    return BasicBox<int>(BasicPoint<int>(roundCoordinate(box.xMin), roundCoordinate(box.yMin)),
                         BasicPoint<int>(roundCoordinate(box.xMax), roundCoordinate(box.yMax)));
}

template <typename Tables> bool anyValenceViolated(Tables& tables)
{
    // A single violating atom is enough, since the caller keeps or rejects a group's tables as a
    // whole.
    for (ChemStrucTable& table : tables)
        for (AtomInStr& atom : table.atoms)
            if (atom.IsValencyViolated())
                return true;
    return false;
}

// Boxes of the short text blocks that no drawing took as its labels.
std::vector<BasicBox<float>> looseLabelBoxes(Ocr::TextPage* textPage)
{
    std::vector<BasicBox<float>> boxes;
    if (!textPage)
        return boxes;
    // Depends on analyze having withdrawn the graphical flag from blocks that no group accepted.
    for (Ocr::TextBlock& block : textPage->blocks)
        if (!block.graphical && block.charCount() > 0 && Engine::isShortBlock(block, 30))
            boxes.push_back(block.getBox());
    return boxes;
}

// One of the boxes lies wholly inside the drawing's box: a label that no
// bond of the drawing reaches.
bool anyWithin(const std::vector<BasicBox<float>>& boxes, const BasicBox<float>& drawing)
{
    for (const BasicBox<float>& box : boxes)
        if (box.xMin > drawing.xMin && box.xMax < drawing.xMax && box.yMin > drawing.yMin && box.yMax < drawing.yMax)
            return true;
    return false;
}

} // namespace

// Hands the group's atom labels to its string store as three parallel lists: texts, label boxes
// and character boxes. Does nothing when the group has no string store or no labels.
void VgGroupCtExtractor::buildSuperStrings()
{
    if (!mData.mpStrings || !mpAtomLabelBuilder)
        return;
    SuperStrings& strings = *mData.mpStrings;
    // Stacked labels were joined already.
    strings.setVerticalPairing(false);
    std::list<std::string> texts;
    std::list<BasicBox<int>> labelBoxes;
    std::list<std::vector<BasicBox<int>>> characterBoxes;
    for (const Interpreters::VgAtomLabel& label : mpAtomLabelBuilder->mLabels) {
        // Skipped before anything is stored, so equal positions in the three lists keep describing
        // the same label.
        if (label.mCharacters.empty())
            continue;
        std::string text;
        std::vector<BasicBox<int>> boxes;
        for (const Characters::VgCharacter* character : label.mCharacters) {
            // Text and boxes grow together: characters N, H and 2 give NH2 and three boxes, each
            // at its character's position.
            text.push_back(character->mCharacter);
            boxes.push_back(roundedBox(character->mBox));
        }
        texts.push_back(text);
        labelBoxes.push_back(roundedBox(label.mBox));
        characterBoxes.push_back(boxes);
    }
    strings.createSuperAtomInfo(texts, labelBoxes, characterBoxes);
}

// Builds tables for each group in the default class, replacing whatever the caller's list held. A
// group's data, label strings and dashed bonds must be ready in that order before its tables are
// built.
void VgCtExtractor::extractCts(std::list<ChemStrucTable>& tables, Talvo::Document::Page* page)
{
    tables.clear();
    Engine::VgPageLinks* links = Engine::getVgPageLinks();
    if (!links)
        return;
    Interpreters::VgAtomLabelBuilder& labels = *Base::VgBaseFactory<Interpreters::VgAtomLabelBuilder>::create();
    Groups::VgGroupClass& groups = Interpreters::groupClasses().getClass(Groups::DefaultGroupClass);
    mpTables = &tables;
    // Read before the group records take the page's place.
    const std::vector<BasicBox<float>> looseLabels =
        links->canRender(page) ? looseLabelBoxes(links->documentTextPage(page)) : std::vector<BasicBox<float>>();
    for (int i = 0; i < groups.count(); ++i) {
        mpGroup = groups.at(i);
        // A null slot is a hole left by a group that was unfiled or moved to another class.
        if (!mpGroup)
            continue;
        mData = links->createGroupData(page);
        mpAtomLabelBuilder = labels.find(mpGroup->mId);
        // Without a label builder or string store the group adds no tables, but it stays in its
        // class.
        if (!mpAtomLabelBuilder || !mData.mpStrings)
            continue;
        buildSuperStrings();
        ComposedBondBuilders::ComposedBondBuilder* bonds = ComposedBondBuilders::ComposedBondBuilderFactory::create();
        bonds->setComposingLineStore(mData.mpDashedLines);
        bonds->setComposedBondStore(mData.mpDashedBonds);
        // Fills the dashed bond store that build reads below.
        bonds->buildDashedBonds(mpGroup);
        CtBuilders::CtBuilder* builder = CtBuilders::CtBuilderFactory::create();
        builder->setCtItemGroupStore(mData.mpItemGroups);
        builder->setCtItemStore(mData.mpItems);
        builder->build(*mData.mpStrings, mpGroup, *mData.mpDashedBonds, *mData.mpWavyBonds);
        // Results are rejected only if the page can be rendered. Otherwise there is no bitmap to
        // fall back on, and the tables are kept even with violated valences.
        if (links->canRender(page)
            && (anyValenceViolated(builder->getChemStrucTableStore()) || anyWithin(looseLabels, mpGroup->mBox))) {
            // A drawing read into impossible valences, or holding a label
            // that none of its bonds reaches, goes the bitmap route instead.
            groups.remove(i);
            mpGroup->mIndexInClass = -1;
            // Filing writes the new class id and slot into the group. The old slot remains as a
            // hole, so the loop index still fits, and the rejected tables are never copied out.
            Interpreters::groupClasses().getClass(Groups::NoninterpretableGroupClass).add(mpGroup);
            continue;
        }
        for (const ChemStrucTable& table : builder->getChemStrucTableStore())
            tables.push_back(table);
    }
    // These point at the caller's list and at this page's objects, so they are dropped before the
    // singleton is used again.
    mpGroup = nullptr;
    mpAtomLabelBuilder = nullptr;
    mpTables = nullptr;
    mData = Engine::VgGroupData();
}

} // namespace Extractors
} // namespace VectorGraphics
