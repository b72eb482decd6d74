/*
 * Separates a page's text into labels belonging to drawings and ordinary text, and reports where
 * the drawings lie. Label lines caught inside larger text blocks are first split off into
 * graphical blocks, judged by how near the page's raw primitives come or whether a stroke end aims
 * at them. Later the graphical blocks are compared with the atom label boxes of the structure
 * tables, and text that no label covers is given back as ordinary text. Group boxes finally become
 * whole-pixel regions in the layout. The first step looks only at primitives still filed in the
 * default class, so strokes already moved to another class go unseen.
 */
#include "batch/vectorgraphics/VgTextPageAnalysis.h"

#include "batch/imageanalysis/RegionDetection.h"
#include "batch/ocr/TextPage.h"
#include "batch/structuretable/ChemStrucTable.h"
#include "batch/vectorgraphics/VgExtractionEngine.h"
#include "batch/vectorgraphics/VgGrouping.h"
#include "batch/vectorgraphics/VgMetrics.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cmath>
#include <list>
#include <vector>

namespace VectorGraphics {

namespace Engine {

namespace {

// Mean size of the block's characters with text; 0 without any.
float averageCharacterSize(Ocr::TextBlock& block)
{
    std::list<Ocr::TextChar*> characters;
    block.getTextChars(characters);
    float sum = 0;
    int count = 0;
    // Characters without a positive size count in neither the sum nor the divisor: sizes 10, 0 and
    // 14 give 12, not 8.
    for (const Ocr::TextChar* character : characters)
        if (character && character->size() > 0) {
            sum += character->size();
            ++count;
        }
    return count > 0 ? sum / static_cast<float>(count) : 0;
}

// Whether an end segment of the path ends within reach of the box and points
// into it: a bond that some programs stop well short of its atom label.
bool endPointsInto(const Primitives::VgPrimitive& primitive, const BasicBox<float>& box, float reach)
{
    const int count = primitive.pointCount();
    if (count < 2)
        return false;
    // Only the first and last segments are tried, each taken from its inner point to its tip. A
    // two-point line is thus tested once in each direction.
    for (int end = 0; end < 2; ++end) {
        const size_t tip = end == 0 ? 0 : static_cast<size_t>(count - 1);
        const size_t inner = end == 0 ? 1 : static_cast<size_t>(count - 2);
        if (!(box.Abs_Dist(primitive.mPoints[tip]) <= reach))
            continue;
        Primitives::VgPrimitive segment;
        segment.mPoints = {primitive.mPoints[inner], primitive.mPoints[tip]};
        if (Metrics::VgClosenessMetrics<float>::crossingLine(segment, box))
            return true;
    }
    return false;
}

// Each word starts with a capital, a digit or a charge sign and holds only
// letters, digits and signs; a few characters in all: an atom label.
bool isLabelLine(const Ocr::TextLine& line)
{
    const int MostWords = 3;
    const int MostCharacters = 6;
    if (line.words.empty() || line.wordCount() > MostWords || line.charCount() > MostCharacters)
        return false;
    const auto sign = [](unsigned char c) { return c == '+' || c == '-'; };
    for (const Ocr::TextWord& word : line.words) {
        bool first = true;
        for (const Ocr::TextChar& character : word.chars) {
            // One byte per character is required, so a character stored as several bytes
            // disqualifies the line before its first byte can be mistaken for a letter.
            if (character.text.size() != 1)
                return false;
            const unsigned char c = static_cast<unsigned char>(character.text[0]);
            if (first && !std::isupper(c) && !std::isdigit(c) && !sign(c))
                return false;
            if (!std::isalnum(c) && !sign(c))
                return false;
            first = false;
        }
        // Still set only when the word had no characters; such a word is no label.
        if (first)
            return false;
    }
    return true;
}

// Wraps a copy of one line in a block with the line's own box, so that a single line can be put to
// isGraphicalBlock and later stand alone on the page.
Ocr::TextBlock blockOfLine(const Ocr::TextLine& line)
{
    Ocr::TextBlock block;
    const BasicBox<float> box = line.getBox();
    block.SetBBox(box.xMin, box.yMin, box.xMax, box.yMax);
    block.add(line);
    return block;
}

} // namespace

// Takes the label lines that touch the drawings out of text blocks not marked graphical and gives
// each a graphical block of its own. At least one line must be placed by the primitives
// themselves; otherwise the block stays untouched, however much its lines look like labels.
void VgGraphicalTextBlockDetector::splitLabelLines(Ocr::TextPage& page)
{
    const float tolerance = Metrics::VgClosenessMetrics<float>::mBoxClosenessTol;
    std::vector<Ocr::TextBlock> labels;
    for (Ocr::TextBlock& block : page.blocks) {
        if (block.graphical || block.lineCount() < 2 || isShortBlock(block, 30))
            continue;
        // 1 on the drawings, 0 a label line not yet placed, -1 body text.
        std::vector<int> state(block.lines.size(), -1);
        // Gains exactly one box for each line whose state becomes 1, so its size is also the
        // number of lines this block adds to labels; the case of a block without other text relies
        // on that.
        std::vector<BasicBox<float>> placed;
        for (size_t i = 0; i < block.lines.size(); ++i) {
            if (!isLabelLine(block.lines[i]))
                continue;
            Ocr::TextBlock label = blockOfLine(block.lines[i]);
            state[i] = isGraphicalBlock(&label) ? 1 : 0;
            if (state[i] == 1)
                placed.push_back(label.getBox());
        }
        if (placed.empty())
            continue;
        // A stacked H or a charge beside a placed label goes with it.
        for (bool grown = true; grown;) {
            // Passes repeat until one places nothing, so chains are followed in any line order.
            // With lines +, H, N where only N is placed and + is near H alone, the first pass adds
            // H and the second adds +. Lines at -1 never join.
            grown = false;
            for (size_t i = 0; i < block.lines.size(); ++i) {
                if (state[i] != 0)
                    continue;
                const BasicBox<float> box = block.lines[i].getBox();
                for (const BasicBox<float>& other : placed)
                    if (other.Abs_Dist(box) <= tolerance) {
                        state[i] = 1;
                        // This may reallocate the vector being walked, so the inner loop must be
                        // left at once.
                        placed.push_back(box);
                        grown = true;
                        break;
                    }
            }
        }
        std::vector<Ocr::TextLine> kept;
        for (size_t i = 0; i < block.lines.size(); ++i) {
            if (state[i] != 1) {
                kept.push_back(block.lines[i]);
                continue;
            }
            labels.push_back(blockOfLine(block.lines[i]));
            labels.back().graphical = true;
        }
        // A block of labels alone keeps the first of them.
        if (kept.empty()) {
            // The block's labels are the last ones in the list: with 5 labels of which 3 were just
            // added, index 2 is its first. That one moves back into the block, which therefore
            // never ends up without lines.
            kept.push_back(labels[labels.size() - placed.size()].lines.front());
            labels.erase(labels.end() - static_cast<std::ptrdiff_t>(placed.size()));
            block.graphical = true;
        }
        block.lines.swap(kept);
        BasicBox<float> box = block.lines.front().getBox();
        for (const Ocr::TextLine& line : block.lines)
            box = box + line.getBox();
        block.SetBBox(box.xMin, box.yMin, box.xMax, box.yMax);
        // These size figures are reset because they could still include the lines that have just
        // left the block.
        block.avgCharSize = -1;
        block.accumulatedCharSize = -1;
        block.accumulatedCharCount = 0;
    }
    // Added only now, so that the page's blocks are not changed while the loop above walks them.
    for (Ocr::TextBlock& label : labels)
        page.add(label);
}

bool VgGraphicalTextBlockDetector::isGraphicalBlock(Ocr::TextBlock* block)
{
    if (!block)
        return false;
    const BasicBox<float> blockBox = block->getBox();
    // A line aimed at the block counts within the block's own character size.
    const float aimedReach = std::max(Metrics::VgClosenessMetrics<float>::mPointClosenessTol, averageCharacterSize(*block));
    // Never below the aimed reach: a tip within that reach puts the primitive's box within it too,
    // so the cheap box test drops no stroke that endPointsInto would accept.
    const float boxTolerance = std::max(Metrics::VgClosenessMetrics<float>::mBoxClosenessTol, aimedReach);
    Primitives::VgPrimitiveClass& raw =
        Base::VgBaseFactory<Primitives::VgPrimitiveClassManager>::create()->getClass(Primitives::DefaultPrimitiveClass);
    for (int i = 0; i < raw.count(); ++i) {
        const Primitives::VgPrimitive* primitive = raw.at(i);
        if (!primitive)
            continue;
        // The box gap alone cannot decide, as the box of a long slanting line may cover text lying
        // well away from the line.
        const float boxGap = Metrics::VgPrimitiveMetricsListener::boundingBox(primitive).Abs_Dist(blockBox);
        if (boxGap <= Metrics::VgClosenessMetrics<float>::mBoxClosenessTol
            && Metrics::withinTolerance(Metrics::VgDistanceMetrics::boxToPointsDistance(blockBox, *primitive),
                                        Metrics::VgClosenessMetrics<float>::mPointClosenessTol))
            return true;
        if (boxGap <= boxTolerance && endPointsInto(*primitive, blockBox, aimedReach))
            return true;
    }
    return false;
}

} // namespace Engine

namespace Extractors {

namespace {

// Neither box lies wholly to one side of the other; edges count.
bool overlapInclusive(const BasicBox<float>& a, const BasicBox<float>& b)
{
    return !(a.xMax < b.xMin || b.xMax < a.xMin || a.yMax < b.yMin || b.yMax < a.yMin);
}

BasicBox<float> toFloat(const BasicBox<int>& box)
{
    return BasicBox<float>(BasicPoint<float>(static_cast<float>(box.xMin), static_cast<float>(box.yMin)),
                           BasicPoint<float>(static_cast<float>(box.xMax), static_cast<float>(box.yMax)));
}

// Grows target by the text box; an unset target takes it.
void widen(Ocr::TextBox& target, const Ocr::TextBox& added, bool first)
{
    // The flag must be taken before the item is added to the target; afterwards the target no
    // longer looks empty and its unset box would be merged in.
    const BasicBox<float> box = added.getBox();
    if (first) {
        target.SetBBox(box.xMin, box.yMin, box.xMax, box.yMax);
        return;
    }
    const BasicBox<float> current = target.getBox();
    target.SetBBox(std::min(current.xMin, box.xMin), std::min(current.yMin, box.yMin), std::max(current.xMax, box.xMax),
                   std::max(current.yMax, box.yMax));
}

// The height of the letters a group draws as outlines: the median of its
// closed curves no taller than four fifths of its longest line (a bond)
// and at least seven tenths of the tallest of them (capitals, not holes or
// subscripts). 0 without such curves or without lines.
float outlinedLetterHeight(const Groups::VgGroup& group)
{
    float longest = 0;
    for (const Primitives::VgPrimitive* primitive : group.mPrimitives)
        if (primitive && Primitives::isLineType(primitive->mType)) {
            const BasicBox<float> box = Metrics::VgPrimitiveMetricsListener::boundingBox(primitive);
            longest = std::max(longest, std::hypot(box.xMax - box.xMin, box.yMax - box.yMin));
        }
    std::vector<float> heights;
    for (const Primitives::VgPrimitive* primitive : group.mPrimitives)
        if (primitive && primitive->mType == Primitives::SmallClosedCurve) {
            const BasicBox<float> box = Metrics::VgPrimitiveMetricsListener::boundingBox(primitive);
            const float height = box.yMax - box.yMin;
            // Without any line the longest length is 0, so no curve passes and the result is 0.
            if (height > 0 && height <= 0.8f * longest)
                heights.push_back(height);
        }
    if (heights.empty())
        return 0;
    const float tallest = *std::max_element(heights.begin(), heights.end());
    heights.erase(std::remove_if(heights.begin(), heights.end(), [&](float h) { return h < 0.7f * tallest; }),
                  heights.end());
    std::sort(heights.begin(), heights.end());
    // With a longest line of 50 and curves 45, 20, 19, 18 and 12 high, 45 exceeds 40 and 12 falls
    // below 14, leaving 19 as the median. An even number of heights gives the upper of the middle
    // two.
    return heights[heights.size() / 2];
}

bool hitsAny(const BasicBox<float>& box, const std::list<BasicBox<float>>& labelBoxes)
{
    for (const BasicBox<float>& label : labelBoxes)
        if (box.Intersection(label) != 0)
            return true;
    return false;
}

} // namespace

// Checks each graphical block against the atoms of the tables that overlap it. A block with labels
// stays as it is, and only copies of its uncovered characters go to the output list, as a new
// block.
void VgTextPageAnalyzer::findNonGraphicalTextBlocks(std::list<ChemStrucTable>& tables,
                                                    std::list<Ocr::TextBlock>& blocks)
{
    if (!mpTextPage)
        return;
    for (Ocr::TextBlock* block : mpTextPage->GetGraphicalBlocks()) {
        const BasicBox<float> blockBox = block->getBox();
        std::list<BasicBox<float>> labelBoxes;
        for (const ChemStrucTable& table : tables) {
            if (!overlapInclusive(toFloat(table.image_box), blockBox))
                continue;
            // The smaller of the stated and the stored count keeps the row index within the
            // vector.
            const int rows = std::min(table.nr_atoms, static_cast<int>(table.atoms.size()));
            for (int row = 0; row < rows; ++row) {
                const BasicBox<float> labelBox = toFloat(table.atoms[static_cast<size_t>(row)].image_box);
                if (labelBox.Intersection(blockBox) != 0)
                    labelBoxes.push_back(labelBox);
            }
        }
        if (labelBoxes.empty()) {
            // No atom label lies here, so the whole block becomes ordinary text in place and is
            // not added to the output list.
            block->graphical = false;
            continue;
        }
        Ocr::TextBlock rest;
        for (const Ocr::TextLine& line : block->lines) {
            Ocr::TextLine keptLine;
            for (const Ocr::TextWord& word : line.words) {
                Ocr::TextWord keptWord;
                for (const Ocr::TextChar& c : word.chars) {
                    // Coverage is decided per character, so a word half under a label keeps its
                    // other half. Words and lines left with nothing are dropped below.
                    if (!c.hasText() || hitsAny(c.getBox(), labelBoxes))
                        continue;
                    widen(keptWord, c, keptWord.chars.empty());
                    keptWord.add(c);
                }
                if (keptWord.chars.empty())
                    continue;
                widen(keptLine, keptWord, keptLine.words.empty());
                keptLine.add(keptWord);
            }
            if (keptLine.words.empty())
                continue;
            widen(rest, keptLine, rest.lines.empty());
            rest.add(keptLine);
        }
        if (!rest.lines.empty())
            blocks.push_back(rest);
    }
}

BasicBox<int> VgTextPageAnalyzer::regionOf(const BasicBox<float>& box)
{
    const auto truncated = [](float value) { return Geometry::truncateToInt(static_cast<double>(value)); };
    // The half pixel is added outwards before truncation: 10.2 to 20.7 becomes 9 to 21.
    return BasicBox<int>(BasicPoint<int>(truncated(box.xMin - 0.5f), truncated(box.yMin - 0.5f)),
                         BasicPoint<int>(truncated(box.xMax + 0.5f), truncated(box.yMax + 0.5f)));
}

// Passes the boxes of one group class to the layout; without a layout or with a class index out of
// range it does nothing. Noninterpretable groups go one at a time, each with its own letter
// height, while those of other classes are collected and handed over in a single call.
void VgTextPageAnalyzer::addGraphicalRegions(Groups::VgGroupClassIdType classId)
{
    Groups::VgGroupClassManager& manager = Interpreters::groupClasses();
    if (!mpLayout || classId < 0 || classId >= manager.classCount())
        return;
    std::list<BasicBox<int>> regions;
    const Groups::VgGroupClass& groups = manager.getClass(classId);
    for (int i = 0; i < groups.count(); ++i) {
        const Groups::VgGroup* group = groups.at(i);
        if (!group)
            continue;
        if (classId == Groups::NoninterpretableGroupClass)
            mpLayout->AppendNoninterpretableGraphicalRegions(regionOf(group->mBox), outlinedLetterHeight(*group));
        else
            regions.push_back(regionOf(group->mBox));
    }
    if (!regions.empty())
        mpLayout->AppendGraphicalRegions(regions);
}

} // namespace Extractors
} // namespace VectorGraphics
