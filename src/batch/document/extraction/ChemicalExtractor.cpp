/*
 * Drives a page through numbered states: for each state it runs the step named in PageStates.def,
 * then the finishing steps that the target state has passed. The steps take nothing but the page
 * and hand their results on through the page and its ExtractionDataHolder, so each relies on those
 * before it. A step that answers false ends the loop for that page. The document extractor takes a
 * document page first and then its image and object pages. A tracer watches the steps as an
 * observer and logs their start, time and counts.
 */
#include "batch/document/extraction/ChemicalExtractor.h"

#include "batch/chemtext/RTextParser.h"
#include "batch/chemtext/SuperStrings.h"
#include "batch/ctbuilders/BuilderFactories.h"
#include "batch/document/extraction/DocumentDataExtractor.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/imageanalysis/CcxImageMetricsMeta.h"
#include "batch/imageanalysis/RegionDetection.h"
#include "batch/ocr/CharacterRecogniser.h"
#include "batch/ocr/ReadingDirection.h"
#include "batch/ocr/TextPage.h"
#include "batch/settings/Options.h"
#include "batch/settings/RecognitionRules.h"
#include "batch/settings/TalvoTracer.h"
#include "batch/vectorgraphics/VgExtractionEngine.h"
#include "utility/AppReporter.h"
#include "utility/SystemHandlers.h"
#include "utility/TraceStreams.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <list>
#include <map>
#include <string>

namespace Talvo {

namespace {

typedef VectorGraphics::Engine::VgExtractionEngine<float> VgEngine;

// The working store of the page, asked for anew by each step. Do not keep the pointer across
// turnedLetters, which clears the holders.
ExtractionData::ExtractionDataHolder* data(Document::Page* page)
{
    return page->getExtractionDataHolder();
}

Io::DocumentDataExtractor* dataExtractor()
{
    return Io::DocumentDataExtractorFactory::create();
}

// A missing tracer counts as a closed log.
bool logOpen()
{
    const Tracers::TalvoTracer* tracer = Tracers::TalvoTracerFactory::get();
    return tracer && tracer->isOpen();
}

} // namespace

namespace ExtractionEngine {

namespace {

// Names are found by state value, so row i must be state i.
constexpr bool rowsNumberTheirStates()
{
    // The same rows are included several times with the macro defined differently: here they yield
    // the state values, further down the names, the steps and the trace calls.
    constexpr int values[] = {
#define TALVO_PAGE_STATE(state, value, ...) value,
#include "batch/document/extraction/PageStates.def"
    };
    // Rows valued 0, 1, 3 fail at i = 2, where 3 is found in place of 2.
    for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i)
        if (values[i] != static_cast<int>(i))
            return false;
    return true;
}

} // namespace

// A state outside the table gives "Unknown" rather than a read past the array.
const char* PageChemicalExtractor::getStateName(int state)
{
    static const char* const names[] = {
#define TALVO_PAGE_STATE(state, value, name, ...) name,
#include "batch/document/extraction/PageStates.def"
    };
    const int count = static_cast<int>(sizeof(names) / sizeof(names[0]));
    // With a gap or two rows swapped, names[state] would give another state's name, so the build
    // stops instead.
    static_assert(rowsNumberTheirStates(), "the rows give the states 0, 1, 2... in order");
    return state >= 0 && state < count ? names[state] : "Unknown";
}

// pages is a mask of page kinds. A page that is neither a document page nor an image page counts
// as an object page.
bool PageChemicalExtractor::actsOn(int pages, const Document::Page* page)
{
    const int kind = page->isDocumentPage() ? OnDocumentPages : (page->isImagePage() ? OnImagePages : OnObjectPages);
    return (pages & kind) != 0;
}

// False means there is nothing to read, and runSteps then takes the page straight to its target.
// turnedLetters calls this a second time, on the turned bitmap.
bool PageChemicalExtractor::extractConnectedComponents(Document::Page* page)
{
    Bitmap& bitmap = page->getBitmap();
    // An empty bitmap has two causes, told apart by the pixel size the page states: a picture over
    // the pixel limit was left out, or there is no picture at all.
    if (bitmap.getWidth() <= 0) {
        const int width = page->getPixelWidth();
        const int height = page->getPixelHeight();
        if (width > 0 && height > 0 && !Bitmap::fitsPictureBudget(width, height))
            std::cout << "WARNING: The image of " << width << " x " << height
                      << " pixels is larger than the limit of " << Bitmap::MaxPicturePixels
                      << " pixels and is left out\n"
                      << std::flush;
        else
            std::cout << "WARNING: Image with zero size\n" << std::flush;
        return false;
    }
    // The component image is set up from this bitmap before the extractor adds components to it.
    Image::CcxImage* image = data(page)->mpCcxImage;
    image->Init(&bitmap);
    image->InitParameters();
    Image::CcxExtractor extractor;
    extractor.extract(&bitmap, image);
    if (image->componentCount() > 0)
        return true;
    std::cout << "WARNING: No connected components found\n" << std::flush;
    return false;
}

// Document pages are segmented from their vector graphics, image and object pages from the
// components of their bitmap.
void PageChemicalExtractor::segmentPage(Document::Page* page)
{
    if (page->isDocumentPage())
        segmentVectorGraphics(page);
    else
        segmentImage(page);
}

void PageChemicalExtractor::segmentVectorGraphics(Document::Page* page)
{
    // Only engine documents have their vector graphics fetched by the data extractor; a page
    // without a document, or of another type, goes straight to the two calls below.
    const Document::Document* document = page->getDocument();
    if (document && document->getDocumentType() == Document::EngineDocumentType)
        dataExtractor()->extractVectorGraphics(page);
    VgEngine::extractCts(page);
    dataExtractor()->extractNoninterpretableVectorGraphicsBitmaps(page);
}

// The detection constants are set from the component image's resolution, so the components must be
// extracted before this and the constants set before segmentPage.
void PageChemicalExtractor::segmentImage(Document::Page* page)
{
    ExtractionData::ExtractionDataHolder* record = data(page);
    record->mpRegionDetection->InitConstants(record->mpCcxImage->getResolution());
    record->mpRegionDetection->segmentPage(*record->mpCcxImage, OCR_Phase1);
}

// Needs the layout made by segmentImage, since the first two calls read the page's region
// detection. The special graphics strings filled here are read again by buildCTs. Merging blocks
// comes last and changes the layout with the components already sorted into classes.
void PageChemicalExtractor::classifyComponents(Document::Page* page)
{
    ExtractionData::ExtractionDataHolder* record = data(page);
    record->mpCcxImage->segmentCCXs(page);
    record->mpCcxImage->separate(page);
    record->mpCcxImage->sortSpecialGraphics(record->mSpecialGraphicsStrings);
    record->mpRegionDetection->MergeCloseGraphicalBlocks(record->mpCcxImage);
}

// The state handed to the rules of ReadingDirectionRules.def. Each row names one of the static
// functions here, so a function must keep its name in step with the table.
struct PageChemicalExtractor::ReadingDirectionRules {
    Document::Page* page;

    // The turn the drawings read before on the same page clearly took, when
    // more of them took it than read clearly upright; 0 otherwise. A figure
    // turned sideways turns all its drawings alike.
    static int turnOfOtherDrawings(Document::Page* page)
    {
        Document::Page* parent = page->getParentPage();
        if (!parent)
            return 0;
        // The index is the number of quarter turns clockwise, so votes[0] counts the clearly
        // upright drawings.
        int votes[4] = {0, 0, 0, 0};
        for (int i = 0; i < parent->getImagePageCount(); ++i) {
            const Document::Page* other = parent->getImagePage(i);
            // The page itself is left out, and so are drawings without a clear direction. The mask
            // keeps the index within 0 to 3.
            if (other && other != page && other->isReadingDirectionClear())
                ++votes[other->getQuarterTurns() & 3];
        }
        // Starting from upright with a strict comparison, a tie goes to the smaller turn: votes of
        // 2, 2, 0, 0 give 0, while 1, 3, 0, 0 give 1. Without votes the answer is 0 as well.
        int turns = 0;
        for (int k = 1; k < 4; ++k)
            if (votes[k] > votes[turns])
                turns = k;
        return turns;
    }

    // A drawing shown turned (a sideways figure, a turned page) is read
    // from its bitmap turned upright: the components, the layout and their
    // classes are made again from the turned picture.
    static bool turnedLetters(ReadingDirectionRules& s)
    {
        Document::Page* page = s.page;
        // A page that has been turned once is not turned again, so the work below is done at most
        // once per page.
        if (page->getQuarterTurns() != 0)
            return false;
        // The turn of the other drawings goes in as a hint for this one, whose own letters may be
        // few.
        const Ocr::ReadingDirection direction =
            Ocr::findReadingDirection(*data(page)->mpCcxImage, turnOfOtherDrawings(page));
        // Stored before the return below, so that a clearly upright drawing also votes in
        // turnOfOtherDrawings. The unclear flag is kept for markUnsoundMolecules.
        page->setReadingDirectionClear(direction.quarterTurns != 0 || direction.clearlyUpright, direction.unclear);
        // The bitmap is turned in place, and only when the direction is not upright.
        if (direction.quarterTurns == 0 || !page->getBitmap().turn(direction.quarterTurns))
            return false;
        page->setQuarterTurns(direction.quarterTurns);
        // The text is put together only when rules are logged. Three quarter turns are reported as
        // 270 degrees, and read[] is indexed by the turn, with read[0] for upright.
        if (Rules::loggingRules())
            Rules::ruleFired("drawing", "letters read " + std::to_string(direction.read[0]) + " upright, " +
                                            std::to_string(direction.read[direction.quarterTurns]) + " turned " +
                                            std::to_string(90 * direction.quarterTurns) + " degrees clockwise");
        // What was gathered from the unturned picture no longer fits the bitmap. The calls below
        // fetch the holder again through data(page).
        page->getPageExtractionDataHolder()->getExtractionDataHolders().clear();
        // Layout and classes are remade only if the turned picture yields components; without them
        // there is nothing to segment. The rule answers true either way, as the bitmap has been
        // turned by then.
        if (extractConnectedComponents(page)) {
            segmentImage(page);
            classifyComponents(page);
        }
        return true;
    }
};

// Classification comes first because the rules look for the reading direction in the classified
// component image. If a rule turns the picture, it classifies again itself.
void PageChemicalExtractor::classifyConnectedComponents(Document::Page* page)
{
    classifyComponents(page);
    // The table is built once, on the first call, and holds no page data. What belongs to the page
    // travels in the state below.
    static const Rules::Rule<ReadingDirectionRules> kRules[] = {
#define TALVO_RULE(name, order, function, meaning, test)                                                               \
    {{#name, order, meaning, test}, &ReadingDirectionRules::function},
#include "batch/document/extraction/ReadingDirectionRules.def"
    };
    ReadingDirectionRules state{page};
    Rules::runEach(kRules, state);
}

// The builder writes into whatever stores it was last given, so both are set before the build.
// buildCTs later reads mDashedBondStore from the same holder.
void PageChemicalExtractor::buildDashedBonds(Document::Page* page)
{
    ExtractionData::ExtractionDataHolder* record = data(page);
    ComposedBondBuilders::ComposedBondBuilder* builder = ComposedBondBuilders::ComposedBondBuilderFactory::create();
    builder->setComposingLineStore(&record->mDashedLineStore);
    builder->setComposedBondStore(&record->mDashedBondStore);
    builder->buildDashedBonds(*record->mpCcxImage);
}

// Works as buildDashedBonds does, but with stores of its own, so that the two kinds of bond reach
// buildCTs apart.
void PageChemicalExtractor::buildWavyBonds(Document::Page* page)
{
    ExtractionData::ExtractionDataHolder* record = data(page);
    ComposedBondBuilders::ComposedBondBuilder* builder = ComposedBondBuilders::ComposedBondBuilderFactory::create();
    builder->setComposingLineStore(&record->mWavyLineStore);
    builder->setComposedBondStore(&record->mWavyBondStore);
    builder->buildWavyBonds(*record->mpCcxImage);
}

void PageChemicalExtractor::extractVectors(Document::Page* page)
{
    data(page)->mpCcxImage->RearrangeVectors(page);
}

// The text page is emptied first, so that a repeated run does not add to older text. Display texts
// are computed from the recognised text and so come last.
void PageChemicalExtractor::doOCR(Document::Page* page)
{
    ExtractionData::ExtractionDataHolder* record = data(page);
    record->mpOcrTextPage->clear();
    CharacterRecogniser recogniser(page);
    recogniser.Recognise(OCR_Phase1, false, nullptr, nullptr);
    record->mpOcrTextPage->CalcDisplayTexts();
}

// Works in place on the page's strings, which buildCTs takes as input, so it has to run before the
// tables are built.
void PageChemicalExtractor::correctSuperatoms(Document::Page* page)
{
    SuperStrings& strings = data(page)->mPageStrings;
    strings.PickSuperAtom();
    strings.ReplaceUnrecognised();
    strings.BalanceFontSizeInBlocks();
}

void PageChemicalExtractor::buildCTs(Document::Page* page)
{
    ExtractionData::ExtractionDataHolder* record = data(page);
    // This is a static member shared by all pages. Left unset, the build would use the character
    // size of the page handled before. The size comes from the recognised text, so doOCR must have
    // run.
    CtBuilders::MetricsMetaData<float>::mDocumentPageAvgCharacterSize = record->mpOcrTextPage->GetAvgCharSize(false, false);
    CtBuilders::CtBuilder* builder = CtBuilders::CtBuilderFactory::create();
    // The item stores belong to the page's holder and must be set before build.
    builder->setCtItemStore(&record->mCtItemStore);
    builder->setCtItemGroupStore(&record->mCtItemGroupStore);
    builder->build(record->mPageStrings, record->mSpecialGraphicsStrings, *record->mpCcxImage,
                   record->mDashedBondStore, record->mWavyBondStore);
    // The builder keeps its tables in its own store, so they are handed to the page right after
    // the build. Later steps read them from the page.
    for (const ChemStrucTable& table : builder->getChemStrucTableStore())
        page->addCT(table, false);
}

void PageChemicalExtractor::parseGenericText(Document::Page* page)
{
    ExtractionData::ExtractionDataHolder* record = data(page);
    // Generic and unrecognised labels of the page's tables, first
    // occurrence first.
    std::list<std::string> labels;
    // A linear search keeps the order of arrival, which a sorted set would lose. Tables with the
    // labels R1, X and X, R2 give R1, X, R2.
    const auto addOnce = [&labels](const std::string& label) {
        if (std::find(labels.begin(), labels.end(), label) == labels.end())
            labels.push_back(label);
    };
    for (ChemStrucTable& table : page->getChemStrucTables()) {
        // Called before the label lists of the table are read. connectMoleculesToGenericTextBlocks
        // uses the same lists later.
        table.FindGenericAtoms();
        for (const std::string& label : table.generic_labels)
            addOnce(label);
        for (const std::string& label : table.unrecognized_labels)
            addOnce(label);
    }
    // One parser, set up with the labels of all tables, reads both the text recognised from the
    // picture and the document's own text.
    RTextParser parser;
    parser.Init(labels);
    parser.ParseRTextPage(record->mpOcrTextPage);
    parser.ParseRTextPage(record->mpDocumentTextPage);
}

// Fills two tables indexed by structure and text block. Each cell lists the indices of the
// structure's labels that the block defines, and chooseTextBlock uses the lengths of these lists
// as the score.
void PageChemicalExtractor::matchMoleculesToGenericTextBlocks(const std::vector<TableLabels>& tables,
                                                              Ocr::TextPage& textPage, MatchTable& labelMatches,
                                                              MatchTable& stringMatches)
{
    const size_t blocks = static_cast<size_t>(textPage.blockCount());
    // Every pair of structure and block gets a cell, so a block without matches has an empty list,
    // not a missing one.
    labelMatches.assign(tables.size(), std::vector<std::vector<int>>(blocks));
    stringMatches.assign(tables.size(), std::vector<std::vector<int>>(blocks));
    for (size_t i = 0; i < tables.size(); ++i)
        for (size_t j = 0; j < blocks; ++j) {
            const Ocr::TextBlock* block = textPage.getBlock(static_cast<int>(j));
            // Such a block keeps its empty cells, scores 0 and is never chosen.
            if (!block || !block->hasRgroupDefinitions())
                continue;
            const std::map<std::string, int>& names = block->getRgroupDefinitions();
            for (size_t f = 0; f < tables[i].generic.size(); ++f) {
                // A generic label needs a definition of exactly the same name, with a number above
                // zero.
                std::map<std::string, int>::const_iterator it = names.find(tables[i].generic[f]);
                if (it != names.end() && it->second > 0)
                    labelMatches[i][j].push_back(static_cast<int>(f));
            }
            // An unrecognised label only has to contain a defined name: the label R1O matches a
            // definition of R1, but a label R does not.
            for (size_t m = 0; m < tables[i].unrecognised.size(); ++m)
                for (const auto& name : names)
                    if (tables[i].unrecognised[m].find(name.first) != std::string::npos) {
                        stringMatches[i][j].push_back(static_cast<int>(m));
                        // One hit is enough, so a label adds at most 1 to the block's score
                        // however many names it contains.
                        break;
                    }
        }
}

// Picks the block that defines the most labels of the structure and, among equals, the one nearest
// to it. Answers -1 if no block defines any label or the index is out of range.
int PageChemicalExtractor::chooseTextBlock(const TableLabels& table, int tableIndex, Ocr::TextPage& textPage,
                                           const MatchTable& labelMatches, const MatchTable& stringMatches)
{
    if (tableIndex < 0 || tableIndex >= static_cast<int>(labelMatches.size()) ||
        tableIndex >= static_cast<int>(stringMatches.size()))
        return -1;
    const std::vector<std::vector<int>>& labels = labelMatches[static_cast<size_t>(tableIndex)];
    const std::vector<std::vector<int>>& strings = stringMatches[static_cast<size_t>(tableIndex)];
    std::vector<int> candidates;
    size_t best = 0;
    for (size_t j = 0; j < labels.size() && j < strings.size(); ++j) {
        const size_t score = labels[j].size() + strings[j].size();
        // Blocks without a match and blocks below the best score so far drop out.
        if (score == 0 || score < best)
            continue;
        // A higher score discards the earlier candidates and an equal one joins them. Scores of 1,
        // 2, 0, 2 leave blocks 1 and 3.
        if (score > best)
            candidates.clear();
        best = score;
        candidates.push_back(static_cast<int>(j));
    }
    int chosen = -1;
    // Larger than the distances expected on a page; a block has to lie nearer than this to be
    // chosen.
    int distance = 100000;
    for (int j : candidates) {
        const Ocr::TextBlock* block = textPage.getBlock(j);
        if (!block)
            continue;
        const int d = block->GetBBox().Abs_Dist(table.imageBox);
        // The strict comparison gives equal distances to the earlier block.
        if (d < distance) {
            distance = d;
            chosen = j;
        }
    }
    return chosen;
}

void PageChemicalExtractor::connectMoleculesToGenericTextBlocks(Document::Page* page)
{
    ExtractionData::ExtractionDataHolder* record = data(page);
    // The recognised text is preferred. The document's own text is used only when the recognised
    // page has no blocks; the two are never searched together.
    Ocr::TextPage* textPage =
        record->mpOcrTextPage->blockCount() > 0 ? record->mpOcrTextPage : record->mpDocumentTextPage;
    std::list<ChemStrucTable>& structures = page->getChemStrucTables();
    if (textPage->blockCount() > 0 && !structures.empty()) {
        // Copies the labels in list order, so that tables[i] belongs to the i-th structure in the
        // loop further down.
        std::vector<TableLabels> tables;
        for (const ChemStrucTable& structure : structures) {
            TableLabels labels;
            labels.generic.assign(structure.generic_labels.begin(), structure.generic_labels.end());
            labels.unrecognised.assign(structure.unrecognized_labels.begin(), structure.unrecognized_labels.end());
            labels.imageBox = structure.image_box;
            tables.push_back(labels);
        }
        MatchTable labelMatches;
        MatchTable stringMatches;
        matchMoleculesToGenericTextBlocks(tables, *textPage, labelMatches, stringMatches);
        int i = 0;
        for (ChemStrucTable& structure : structures) {
            const int j = chooseTextBlock(tables[static_cast<size_t>(i)], i, *textPage, labelMatches, stringMatches);
            // Counted up before the continue, or a structure without a block would shift the index
            // for all that follow.
            ++i;
            if (j < 0)
                continue;
            Ocr::TextBlock* block = textPage->getBlock(j);
            // The link is made in both directions, and several structures may share a block. The
            // block receives the structure's address, so the structure has to stay in the page's
            // list; a std::list does not move its elements when others are added.
            structure.AddTextBlock(block);
            block->AddMolecule(&structure);
        }
    }
    // Runs for structures without a text block too, and when the page has no text at all.
    for (ChemStrucTable& structure : structures)
        structure.UpdateUnrecognizedAtomsToTextBlocks();
}

void PageChemicalExtractor::buildExtractionData(Document::Page* page)
{
    ExtractionData::PageExtractionDataBuilder::build(page);
}

void PageChemicalExtractor::markUnselectedMolecules(Document::Page* page)
{
    ExtractionData::ObjectMolCTSelection* selection = ExtractionData::ObjectMolCTSelectionFactory::create();
    // The pages are set before the return below, so the selection refers to this page even when
    // nothing is marked.
    selection->setPages(page->getDocumentPage(), page);
    // The selected regions are updated for object pages only, since the first test cuts the second
    // short.
    if (!page->isObjectPage() || !selection->updateSelectedRegions())
        return;
    Document::Page* documentPage = page->getDocumentPage();
    Document::DocumentMappingListener* listener = Document::DocumentMappingListenerFactory::create();
    listener->setCurrentDocument(page->getDocument());
    Document::MoleculeMappingStore* store = listener->createMoleculeMappingStore(documentPage);
    // Mappings number the image pages of the document page first and its object pages after them:
    // with 3 image pages, the object page with id 1 has index 4.
    const int index = documentPage->getImagePageCount() + page->getId();
    store->createMappings(index);
    // A missing list is treated as an empty one, which leaves all molecules as they are. The list
    // is copied, so the loop does not depend on the store.
    const Document::MappingList* found = store->getList(index);
    const Document::MappingList mappings = found ? *found : Document::MappingList();
    size_t k = 0;
    // Molecules and mappings are paired by position. With 3 molecules and 2 mappings the third
    // molecule is left alone.
    for (CT::InterpretedMolCT& molecule : page->getPageExtractionDataHolder()->getMolecules()) {
        if (k >= mappings.size())
            break;
        selection->handleMolecule(molecule, mappings[k++]);
    }
}

void PageChemicalExtractor::checkExtractionData(Document::Page* page)
{
    ExtractionData::PageExtractionDataChecker* checkers = ExtractionData::PageExtractionDataCheckerFactory::create();
    ExtractionData::ExtractionDataHolder* record = data(page);
    // Stays 0 when the page offers no text or characters to measure. Document pages use their own
    // text; the others use the recognised text if it has graphical blocks, and otherwise the
    // components classed as characters.
    float avgCharSize = 0;
    if (page->isDocumentPage()) {
        if (record->mpDocumentTextPage->blockCount() > 0)
            avgCharSize = record->mpDocumentTextPage->GetAvgCharSize(true, false);
    } else if (record->mpOcrTextPage->graphicalBlockCount() > 0) {
        avgCharSize = record->mpOcrTextPage->GetAvgCharSize(true, false);
    } else if (record->mpCcxImage->size(Image::Characters) > 0) {
        avgCharSize = Image::CcxImageMetricsMeta::getAvgCharacterSizeInGraphics(record->mpCcxImage, false);
    }
    ExtractionData::PageExtractionDataHolder* results =
        page->hasPageExtractionDataHolder() ? page->getPageExtractionDataHolder() : nullptr;
    // The checkers are shared by the whole process. They get the new holder, even a null one,
    // before the return below, so that none keeps pointing at the page checked before.
    checkers->setPage(results, avgCharSize);
    if (page->isObjectPage() || !results)
        return;
    // The metrics are set up before the checkers run over the molecules.
    results->initMolCTMetricsListener();
    checkers->analyze();
    // Only image pages are tested for ink, which needs their bitmap; extractUntilState releases it
    // after the steps. This follows the checkers because rejected molecules are passed over.
    if (page->isImagePage())
        ExtractionData::SolidInkChecker::analyze(results, page->getBitmap(), avgCharSize);
}

void PageChemicalExtractor::fixExtractionData(Document::Page* page)
{
    ExtractionData::PageExtractionDataFixer* fixer = ExtractionData::PageExtractionDataFixerFactory::create();
    ExtractionData::PageExtractionDataHolder* results =
        page->hasPageExtractionDataHolder() ? page->getPageExtractionDataHolder() : nullptr;
    // The fixer is shared like the checkers, so it is given this page's holder, or null, before
    // any return.
    fixer->setPageExtractionDataHolder(results);
    if (page->isObjectPage() || !results)
        return;
    results->initMolCTMetricsListener();
    fixer->fix();
}

// Logs one warning for each molecule marked, such as "Page 2, drawing 3, structure 1 is marked
// faulty: " and the reason. Object pages are left out.
void PageChemicalExtractor::markUnsoundMolecules(Document::Page* page)
{
    if (page->isObjectPage() || !page->hasPageExtractionDataHolder())
        return;
    // The flag was stored by turnedLetters. When it is set, each molecule that is neither rejected
    // nor read from a file counts as unsound.
    const std::vector<ExtractionData::UnsoundMolCTChecker::Finding> findings =
        ExtractionData::UnsoundMolCTChecker::analyze(page->getPageExtractionDataHolder(),
                                                     page->isReadingDirectionUnclear());
    if (findings.empty())
        return;
    Document::Page* documentPage = page->getDocumentPage();
    // The number is found by comparing pointers and counts from 1; the loop ends once it is no
    // longer 0. It stays 0 for a page without a document.
    int pageNumber = 0;
    if (const Document::Document* document = page->getDocument())
        for (int i = 0; i < document->getPageCount() && pageNumber == 0; ++i)
            if (document->getDocumentPage(i) == documentPage)
                pageNumber = i + 1;
    // Stays 0 when the page is the document page itself, and the drawing is then left out of the
    // message.
    int drawing = 0;
    for (int i = 0; i < documentPage->getImagePageCount() && drawing == 0; ++i)
        if (documentPage->getImagePage(i) == page)
            drawing = i + 1;
    std::string where = "Page " + std::to_string(pageNumber);
    if (drawing > 0)
        where += ", drawing " + std::to_string(drawing);
    for (const ExtractionData::UnsoundMolCTChecker::Finding& finding : findings)
        Utility::Application::AppReporter().reportWarning(where + ", structure " + std::to_string(finding.mStructure) +
                                                          " is marked faulty: " + finding.mReason);
}

void PageChemicalExtractor::extractEmbeddedObjects(Document::Page* page)
{
    dataExtractor()->extractEmbeddedObjects(page);
}

namespace {

// The two overloads let the state table name steps of either return type. A step that returns
// nothing counts as successful.
bool runOne(void (*step)(Document::Page*), Document::Page* page)
{
    step(page);
    return true;
}

// Here the step itself decides whether the page goes on.
bool runOne(bool (*step)(Document::Page*), Document::Page* page)
{
    return step(page);
}

} // namespace

// Turns each row of the state table into a case. A step not meant for this kind of page answers
// true without running, so the page still moves on to the next state.
bool PageChemicalExtractor::runStep(Document::Page* page)
{
    switch (page->getState()) {
#define TALVO_PAGE_STATE(state, value, name, step, pages, ...)                                                        \
    case state:                                                                                                        \
        return !actsOn(pages, page) || runOne(&PageChemicalExtractor::step, page);
#include "batch/document/extraction/PageStates.def"
    // A state without a row has nothing to do and must answer true, or runSteps would take it for
    // a failure.
    default:
        return true;
    }
}

// Expects a rasterized page. Each round runs the step of the current state and moves the page on
// by one, until the target is reached.
void PageChemicalExtractor::runSteps(Document::Page* page, StateType target,
                                     const std::vector<PageStepObserver*>& observers)
{
    // Held to the end of the function, so the finishing steps run with it in place as well.
    const Rules::FiredRuleSink firedRules(&page->getFiredRules());
    while (page->getState() < target) {
        for (PageStepObserver* observer : observers)
            observer->beforeStep(page, page->getState());
        const auto stepStart = std::chrono::steady_clock::now();
        const bool ok = runStep(page);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - stepStart;
        // A failed step ends the loop by lifting the page to the target, so the remaining steps
        // are skipped and a later call with the same target does nothing.
        if (!ok)
            page->setState(target);
        for (PageStepObserver* observer : observers)
            observer->afterStep(page, page->getState(), took.count());
        // Moved on only after the observers were called, so for a successful step beforeStep and
        // afterStep receive the same state.
        if (ok)
            page->setState(page->getState() + 1);
    }
// Finishing steps go by the target and not by the outcome of the loop, so they also run after a
// failed step. With afterState 4 a step runs for target 5 but not for target 4.
#define TALVO_PAGE_FINISH_STEP(step, pages, afterState)                                                               \
    if (target > afterState && actsOn(pages, page))                                                                    \
        step(page);
#include "batch/document/extraction/PageFinishSteps.def"
}

void PageChemicalExtractor::extractUntilState(Document::Page* page, StateType target)
{
    // A page already at the target is left alone. One that stopped at a lower state goes on from
    // there, without repeating its earlier steps.
    if (!page || page->getState() >= target)
        return;
    Tracers::PageChemicalExtractorTracer tracer(page);
    // A target of PageLoaded is not logged; end below has the same condition, which keeps the
    // indents paired.
    if (target != PageLoaded)
        tracer.start();
    // The steps read the page's bitmap, so it has to be there before the first of them.
    page->rasterize(false);
    runSteps(page, target, {&tracer});
    const Document::Document* document = page->getDocument();
    // The active page of the document keeps its pixels; the others, and pages without a document,
    // give them up once the steps are done.
    if (!document || document->getActivePage() != page)
        page->derasterize();
    if (target != PageLoaded)
        tracer.end();
}

void DocumentChemicalExtractor::extractUntilState(Document::Document* document, StateType target)
{
    if (!document)
        return;
    // One stream serves all messages here, because writeMessage empties it after each.
    std::ostringstream out;
    if (target != PageLoaded) {
        out << "\nDocument : Starting to process";
        Tracers::PageChemicalExtractorTracer::writeMessage(out, false);
        Tracers::PageChemicalExtractorTracer::increaseIndent();
    }
    const Options::OptionStore* options = Options::OptionStoreFactory::create();
    for (int i = 0; i < document->getPageCount(); ++i) {
        Document::Page* page = document->getDocumentPage(i);
        // Progress for the console, in batch mode only. The page number is given for documents and
        // left out for other input.
        if (target != PageLoaded && page->isSelected() && options->mExecMode == Utility::Options::ExecModeBatch) {
            if (document->isDocument())
                out << "Processing Page " << page->getId() + 1 << "...";
            else
                out << "Processing...";
            Tracers::PageChemicalExtractorTracer::writeMessage(out, true);
        }
        // Being unselected stops only the document page itself; its selected image and object
        // pages are still handled below.
        if (page->isSelected())
            PageChemicalExtractor::extractUntilState(page, target);
        // The count is read again in each round and after the document page was handled, so image
        // pages added in the meantime are covered.
        for (int k = 0; k < page->getImagePageCount(); ++k)
            if (page->getImagePage(k)->isSelected())
                PageChemicalExtractor::extractUntilState(page->getImagePage(k), target);
        for (int k = 0; k < page->getObjectPageCount(); ++k)
            if (page->getObjectPage(k)->isSelected())
                PageChemicalExtractor::extractUntilState(page->getObjectPage(k), target);
    }
    // Takes back the indent set at the top, under the same condition.
    if (target != PageLoaded) {
        Tracers::PageChemicalExtractorTracer::decreaseIndent();
        out << "Document : Ended processing";
        Tracers::PageChemicalExtractorTracer::writeMessage(out, false);
    }
}

} // namespace ExtractionEngine

namespace Tracers {

// Writes the text and empties the stream for the next message. Both calls are needed: str replaces
// the text, while clear resets only the error flags.
void PageChemicalExtractorTracer::writeMessage(std::ostringstream& out, bool toStdout)
{
    TalvoTracerFactory::create()->writeMessage(out.str(), toStdout);
    out.str(std::string());
    out.clear();
}

// Does nothing while the log is closed. decreaseIndent makes the same test, so the two stay
// balanced.
void PageChemicalExtractorTracer::increaseIndent()
{
    if (logOpen())
        Utility::Tracers::StreamTracerFactory::increaseTraceIndent(TalvoTracer::LogStream);
}

void PageChemicalExtractorTracer::decreaseIndent()
{
    if (logOpen())
        Utility::Tracers::StreamTracerFactory::decreaseTraceIndent(TalvoTracer::LogStream);
}

// Hours and minutes appear only when above zero, seconds in every case: 3725 seconds give "1 hour
// 2 min 5 sec", 3605 give "1 hour 5 sec".
std::string PageChemicalExtractorTracer::formatTime(time_t start, time_t end)
{
    long hours = 0;
    long minutes = 0;
    double seconds = 0;
    Utility::Handlers::TimeHandler::getTimeDifference(start, end, hours, minutes, seconds);
    std::ostringstream out;
    if (hours > 0)
        out << hours << " hour ";
    if (minutes > 0)
        out << minutes << " min ";
    out << seconds << " sec";
    return out.str();
}

// Names a page by numbers counted from 1; the image with id 1 on the page with id 0 is "Image 2 of
// Page 1". For the closing text mEndTime must be set already.
void PageChemicalExtractorTracer::streamPageText(std::ostringstream& out, bool start)
{
    if (mpPage->isDocumentPage())
        out << "Page " << mpPage->getId() + 1;
    else
        out << (mpPage->isImagePage() ? "Image " : "Object ") << mpPage->getId() + 1 << " of Page "
            << mpPage->getParentPage()->getId() + 1;
    if (start)
        out << " : Starting to process ";
    else
        out << " : Ended processing" << "  (in " << formatTime(mStartTime, mEndTime) << ")";
}

// The opening line is written before the indent grows, so it stands one level above the steps.
void PageChemicalExtractorTracer::start()
{
    mStartTime = Utility::Handlers::TimeHandler::getTime();
    std::ostringstream out;
    streamPageText(out, true);
    writeMessage(out, false);
    increaseIndent();
}

void PageChemicalExtractorTracer::end()
{
    mEndTime = Utility::Handlers::TimeHandler::getTime();
    // Taken back before the closing line is written, which lines it up with the opening one.
    decreaseIndent();
    std::ostringstream out;
    streamPageText(out, false);
    writeMessage(out, false);
}

void PageChemicalExtractorTracer::beforeStep(Document::Page*, int state)
{
    traceStartState(state);
    // Taken after the opening trace, so the time spent writing it is not charged to the step.
    mStepStart = Utility::Handlers::TimeHandler::getTime();
}

// The measured duration passed in is not used; the log works from mStepStart.
void PageChemicalExtractorTracer::afterStep(Document::Page*, int state, double)
{
    traceEndStep(state, mStepStart);
}

void PageChemicalExtractorTracer::traceStartState(int state)
{
    std::ostringstream out;
    out << "State : " << ExtractionEngine::PageChemicalExtractor::getStateName(state);
    // The time since start, which covers the rasterizing done before the first step. A step in
    // this state implies a higher target, so start has run and mStartTime is set.
    if (state == ExtractionEngine::PageLoaded)
        out << "  (in " << formatTime(mStartTime, Utility::Handlers::TimeHandler::getTime()) << ")";
    writeMessage(out, false);
    // Stays in force while the step runs; traceEndStep takes it back.
    increaseIndent();
    const bool sub = !mpPage->isDocumentPage();
    const char* line = nullptr;
    // Inside the macro, state is the name from the row, while the switch tests the argument. Each
    // case first calls the row's start trace and then picks the line for a document page or for an
    // image or object page.
    switch (state) {
#define TALVO_PAGE_STATE(state, value, name, step, pages, startTrace, subPageLine, documentPageLine, ...)             \
    case ExtractionEngine::state:                                                                                      \
        startTrace();                                                                                                  \
        line = sub ? subPageLine : documentPageLine;                                                                   \
        break;
#include "batch/document/extraction/PageStates.def"
    default:
        break;
    }
    // A null line means the row has nothing to announce for this kind of page.
    if (line) {
        out << line;
        writeMessage(out, false);
    }
}

// Closes what traceStartState opened: writes the time taken, then the counts of the row, and takes
// the indent back last, so the counts stand beneath their step.
void PageChemicalExtractorTracer::traceEndStep(int state, time_t stepStart)
{
    std::ostringstream out;
    out << "...Done  (in " << formatTime(stepStart, Utility::Handlers::TimeHandler::getTime()) << ")";
    writeMessage(out, false);
    const bool sub = !mpPage->isDocumentPage();
    // Rows not marked for all pages have their counts written for image and object pages only.
    switch (state) {
#define TALVO_PAGE_STATE(state, value, name, step, pages, startTrace, subPageLine, documentPageLine, endTrace,       \
                         endPages)                                                                                     \
    case ExtractionEngine::state:                                                                                      \
        if (endPages == AllPages || sub)                                                                               \
            endTrace();                                                                                                \
        break;
#include "batch/document/extraction/PageStates.def"
    default:
        break;
    }
    decreaseIndent();
}

void PageChemicalExtractorTracer::traceStartStatePageLoaded()
{
    const char* kind = mpPage->isDocumentPage() ? "Page" : (mpPage->isImagePage() ? "Image" : "Object");
    // A PDF or office page has no pixels of its own: its size is the
    // document's, in points.
    int width = mpPage->getBitmap().getWidth();
    int height = mpPage->getBitmap().getHeight();
    if ((width <= 0 || height <= 0) && mpPage->isDocumentPage())
        Io::DocumentDataExtractorFactory::create()->getDocumentPageSize(mpPage, width, height);
    std::ostringstream out;
    out << kind << " width  : " << width;
    writeMessage(out, false);
    out << kind << " height : " << height;
    writeMessage(out, false);
    traceNoninterpretableVectorGraphicsImagePage();
    out << "Extracting connected components...";
    writeMessage(out, false);
}

// Logs where on the document page the picture was taken from. Other pages have no such origin and
// write nothing here.
void PageChemicalExtractorTracer::traceNoninterpretableVectorGraphicsImagePage()
{
    if (!mpPage->isMadeFromNoninterpretableVectorGraphics())
        return;
    std::ostringstream out;
    out << "Image derived from non-interpretable vector graphics";
    writeMessage(out, false);
    increaseIndent();
    out << "Document x : " << mpPage->getDocumentX();
    writeMessage(out, false);
    out << "Document y : " << mpPage->getDocumentY();
    writeMessage(out, false);
    out << "Document width : " << mpPage->getDocumentWidth();
    writeMessage(out, false);
    out << "Document height : " << mpPage->getDocumentHeight();
    writeMessage(out, false);
    decreaseIndent();
}

namespace {

// Writes label and number pairs one level deeper than the caller's lines and restores the indent
// afterwards.
void writeLines(std::initializer_list<std::pair<const char*, int>> lines)
{
    PageChemicalExtractorTracer::increaseIndent();
    std::ostringstream out;
    for (const auto& line : lines) {
        out << line.first << line.second;
        PageChemicalExtractorTracer::writeMessage(out, false);
    }
    PageChemicalExtractorTracer::decreaseIndent();
}

} // namespace

// The state in these names is the one the page was in while the step ran, since it moves on only
// afterwards. The counts are therefore what that step has just produced.
void PageChemicalExtractorTracer::traceEndStatePageLoaded()
{
    writeLines({{"# Connected components : ", data(mpPage)->mpCcxImage->componentCount()}});
}

void PageChemicalExtractorTracer::traceEndStateCcxExtracted()
{
    // With 3 ordinary blocks and 2 read through their picture, a document page reports 5 graphical
    // blocks, 2 of them non-interpretable.
    const RegionDetection* layout = data(mpPage)->mpRegionDetection;
    // Drawings read through their picture are graphical blocks too; the
    // next line says how many of them were.
    if (mpPage->isDocumentPage())
        writeLines({{"# Graphical blocks : ",
                     layout->getGraphicalBlockCount() + layout->getNoninterpretableVectorGraphicalBlockCount()},
                    {"# Non-interpretable vector graphical blocks : ",
                     layout->getNoninterpretableVectorGraphicalBlockCount()},
                    {"# Text blocks : ", layout->getTextBlockCount()}});
    else
        writeLines({{"# Graphical blocks : ", layout->getGraphicalBlockCount()},
                    {"# Text blocks : ", layout->getTextBlockCount()}});
}

// The sizes of the classes into which classifyComponents sorted the components, taken after any
// turning of the picture.
void PageChemicalExtractorTracer::traceEndStatePageSegmented()
{
    const Image::CcxImage* image = data(mpPage)->mpCcxImage;
    writeLines({{"# Characters : ", image->size(Image::Characters)},
                {"# Small dashes : ", image->size(Image::SmallDashes)},
                {"# Large dashes : ", image->size(Image::LargeDashes)},
                {"# Lines : ", image->size(Image::Lines)},
                {"# Graphics : ", image->size(Image::Graphics)},
                {"# Small graphics : ", image->size(Image::SmallGraphics)},
                {"# Special graphics : ", image->size(Image::SpecialGraphics)},
                {"# Tables : ", image->size(Image::Tables)},
                {"# Separator lines : ", image->size(Image::SeparatorLines)},
                {"# Noise objects : ", image->size(Image::NoiseObjects)}});
}

// The step run in this state is buildDashedBonds, hence the count of dashed bonds.
void PageChemicalExtractorTracer::traceEndStateCcxClassified()
{
    writeLines({{"# Dashed bonds : ", data(mpPage)->mDashedBondStore.size()}});
}

void PageChemicalExtractorTracer::traceEndStateDashedBondBuilt()
{
    writeLines({{"# Wavy bonds : ", data(mpPage)->mWavyBondStore.size()}});
}

// Counts the vectors of the groups in the mask, as extractVectors left them.
void PageChemicalExtractorTracer::traceEndStateWavyBondBuilt()
{
    writeLines({{"# Vectors : ", data(mpPage)->mpCcxImage->vectorCount(Image::VectorGroupsMask)}});
}

// Counts all strings of the page, whether or not they were changed by the correction.
void PageChemicalExtractorTracer::traceEndStateOCRDone()
{
    writeLines({{"# Superatoms : ", data(mpPage)->mPageStrings.size()}});
}

void PageChemicalExtractorTracer::traceEndStateBlocksRecognized()
{
    // The cast is needed because a size_t may not be narrowed to int inside a braced list.
    writeLines({{"# Connection tables : ", static_cast<int>(mpPage->getChemStrucTables().size())}});
}

} // namespace Tracers
} // namespace Talvo
