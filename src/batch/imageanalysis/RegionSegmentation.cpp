// Page segmentation: letters into words, lines, blocks, columns and strips
// by spanning trees over box gaps.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "batch/geometry/BoxGrid.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/imageanalysis/RegionDetection.h"

using LayoutBoxes::height;
using LayoutBoxes::isPiece;
using LayoutBoxes::width;

namespace {
// Grows a layered tree of boxes under root from the connected components of a page. Each layer
// follows one cycle: boxes that may belong together are collected as edges, Build_KruskalTree
// joins them, and the root's list is extended and sorted again. segmentPage fixes the order, which
// matters because later steps read what earlier ones left: letter sizes set nearDist for the block
// joins, and averaged charHeight values decide which lines match. Y grows upwards, so walks down a
// sorted list move towards smaller y and can stop early.
void sortByDist(std::vector<KESTO_box_dist>& edges)
{
    std::stable_sort(edges.begin(), edges.end(),
                     [](const KESTO_box_dist& a, const KESTO_box_dist& b) { return Compare_Dist(a, b) < 0; });
}

} // namespace

// Largest gap at which two boxes may still form a word. Two letters are judged by the smaller
// height, so a tall letter cannot reach far towards a small one. If one box is a piece, the longer
// side of the other decides; if both are pieces, b does.
float RegionDetection::max_WordDist(const Node* a, const Node* b) const
{
    int s;
    if (!isPiece(a) && !isPiece(b))
        s = std::min(height(a), height(b));
    else if (!isPiece(a))
        s = std::max(width(a), height(a));
    else
        s = std::max(width(b), height(b));
    float gap = constants.wordGapFactor * static_cast<float>(s);
    // The lower limit is applied last, so wordGapMin wins if the two conflict. With a factor of
    // 0.5, an s of 30 and limits of 4 and 12, the gap of 15 becomes 12.
    gap = std::min(gap, static_cast<float>(constants.wordGapMax));
    return std::max(gap, static_cast<float>(constants.wordGapMin));
}

void RegionDetection::startAvgCharSize()
{
    charSizeSum = 0;
    charSizeCount = 0;
}

// Sizes outside the inclusive range charSizeMin to charSizeMax are left out, so that specks and
// large shapes do not shift the average.
void RegionDetection::nodeAvgCharSize(const Node* node)
{
    const int size = std::max(width(node), height(node));
    if (size >= constants.charSizeMin && size <= constants.charSizeMax) {
        charSizeSum += size;
        ++charSizeCount;
    }
}

// If no box was counted, avgCharSize keeps its earlier value, which is why segmentPage sets it to
// zero before the call.
void RegionDetection::endAvgCharSize()
{
    if (charSizeCount > 0)
        avgCharSize = static_cast<int>(charSizeSum / charSizeCount);
    // The floor of 11 covers small or missing averages: an average of 30 gives 19 (19.5 cut) and
    // 60, while 0 gives 11 for both.
    nearDist = std::max(11, static_cast<int>(0.65 * avgCharSize));
    maxPieceSize = std::max(11, 2 * avgCharSize);
}

// Sets charHeight of each node in the root's list to the whole-number mean of its direct children,
// or to 0 if no child counts. The second run, on lines, averages the results that the first run
// left on the words.
void RegionDetection::averageLetterHeights(bool strictlyAbove)
{
    for (Node* w = root->firstChild; w; w = w->next) {
        long long sum = 0;
        int count = 0;
        for (Node* c = w->firstChild; c; c = c->next) {
            // Only a height of exactly 12 is treated differently: children of 10, 12 and 15
            // average to 13 when 12 counts (27 / 2) and to 15 when it does not.
            const bool counts = strictlyAbove ? c->charHeight > 12 : c->charHeight >= 12;
            if (counts) {
                sum += c->charHeight;
                ++count;
            }
        }
        w->charHeight = count ? static_cast<int>(sum / count) : 0;
    }
}

// Returns false if no letter or piece is found; by then tables and long separators have already
// been moved to their groups.
bool RegionDetection::segmentPage(Image::CcxImage& pageImage, OCR_PhaseType phase)
{
    image = &pageImage;
    pageHeight = pageImage.getHeight();
    pageWidth = pageImage.getWidth();
    root =
        New_Node(nullptr, 0, 0, 6, BasicBox<int>(BasicPoint<int>(0, pageHeight), BasicPoint<int>(pageWidth, 0)), 0, 0);

    // Letters.
    std::vector<CCX*> tables;
    std::vector<CCX*> separators;
    Image::CcxGroupMaskIter it(phase == OCR_Phase2 ? 4096 : 1);
    for (pageImage.first(it); pageImage.getCcxHolder(it); pageImage.next(it)) {
        CCX* c = pageImage.getCcx(it);
        if (!c)
            continue;
        const int w = c->width;
        const int h = c->height;
        if (w <= 0 || h <= 0)
            continue;
        // The thin shapes are tested first, so a long component within pieceMaxThickness stays in
        // the tree as a piece and is not asked about as a table or separator. The casts prevent
        // whole-number division, which would cut a ratio of 7.9 to 7.
        uint16_t kind = KindLetter;
        if (static_cast<float>(w) / static_cast<float>(h) >= constants.pieceAspect && h <= constants.pieceMaxThickness)
            kind = KindHorizontalPiece;
        else if (static_cast<float>(h) / static_cast<float>(w) >= constants.pieceAspect
                 && w <= constants.pieceMaxThickness)
            kind = KindVerticalPiece;
        else if (pageImage.isBigTable(c)) {
            // Tables and separators are only noted here and moved after the loop, so their groups
            // do not change while the iterator is still walking.
            tables.push_back(c);
            continue;
        } else if (pageImage.isLongPageSeparator(c)) {
            separators.push_back(c);
            continue;
        }
        // Both corners are inclusive: xmin 10 with a width of 5 ends at 14.
        const BasicBox<int> box(BasicPoint<int>(c->xmin, c->ymin), BasicPoint<int>(c->xmin + w - 1, c->ymin + h - 1));
        New_Node(root, 0, static_cast<int>(c->surface), 0, box, kind, h);
    }
    for (CCX* c : tables)
        pageImage.move(c, Image::Tables);
    for (CCX* c : separators)
        pageImage.move(c, Image::SeparatorLines);

    avgCharSize = 0;
    startAvgCharSize();
    if (!root->firstChild)
        return false;

    // Letter edges, newest last (joined newest first): every letter with
    // each later one, in list order. A pair joins only across a gap of at
    // most max_WordDist, which never passes max(wordGapMax, wordGapMin), or
    // of at most 10, so only the letters within that reach are tried.
    std::vector<Node*> letters;
    // letters and letterBoxes must stay in step, because the grid answers with indices into both.
    std::vector<BasicBox<int>> letterBoxes;
    for (Node* c = root->firstChild; c; c = c->next)
        if (c->kind == KindLetter) {
            letters.push_back(c);
            letterBoxes.push_back(c->box);
        }
    // The limits are cast to float because max_WordDist compares in float, and the ceiling keeps a
    // fractional limit from shortening the search.
    const double wordReach =
        std::ceil(std::max({static_cast<double>(static_cast<float>(constants.wordGapMax)),
                            static_cast<double>(static_cast<float>(constants.wordGapMin)), 10.0}));
    const int letterReach = wordReach >= INT_MAX ? INT_MAX : static_cast<int>(wordReach);
    const Geometry::BoxGrid letterGrid(letterBoxes, std::max(8, std::min(letterReach, 1 << 16)));
    std::vector<int> near;
    std::vector<KESTO_box_dist> edges;
    // Index of c among the letters. Taking only indices above it leaves out c itself and yields
    // each pair once.
    size_t letter = 0;
    for (Node* c = root->firstChild; c; c = c->next) {
        if (c->kind == KindLetter) {
            const int hc = height(c);
            const int wc = width(c);
            letterGrid.near(c->box, letterReach, near);
            for (int j : near) {
                if (static_cast<size_t>(j) <= letter)
                    continue;
                Node* d = letters[static_cast<size_t>(j)];
                const int t = c->box.YIntersection(d->box);
                const int hd = height(d);
                const int gap = c->box.Abs_Dist(d->box);
                if (phase == OCR_Phase2) {
                    // Overlap with 40 percent of either height is enough: heights 20 and 10 with
                    // an overlap of 5 pass, since 5 exceeds 4. A smaller overlap that is not zero
                    // gives no edge.
                    if (t >= 0.4 * hc || t >= 0.4 * hd) {
                        if (max_WordDist(c, d) >= static_cast<float>(gap))
                            edges.push_back({d, c, gap, nullptr});
                    } else if (t == 0) {
                        // Boxes that share no row can join only when stacked, with enough common
                        // width for one of them and a gap of at most 10.
                        const int xo = c->box.XIntersection(d->box);
                        if ((xo >= constants.overlapRatio * wc || xo >= constants.overlapRatio * width(d)) && gap <= 10)
                            edges.push_back({d, c, gap, nullptr});
                    }
                } else if (t >= 0.3 * hc || t >= 0.3 * hd) {
                    if (max_WordDist(c, d) >= static_cast<float>(gap))
                        edges.push_back({d, c, gap, nullptr});
                }
            }
            ++letter;
        }
        // Pieces are offered to the average too and count if their longer side is in range.
        nodeAvgCharSize(c);
    }
    avgCharSize = 0;
    endAvgCharSize();

    // Words.
    Build_KruskalTree(root, edges, KindWord);
    edges.clear();
    edges.shrink_to_fit();
    ExtendFirstLayer_with_VirtualNodes(root, 1, KindWord);
    SortFirstLayer(root, 1);

    MergeContainingSegments(root, KindHorizontalPiece, KindWord, constants.containRatio);
    MergeContainingSegments(root, KindVerticalPiece, KindWord, constants.containRatio);
    MergeContainingSegments(root, KindWord, KindWord, constants.containRatio);
    MergeContainingSegments(root, KindLetter, KindWord, constants.containRatio);
    if (phase != OCR_Phase2) {
        JoinWordsAcrossVerticalBonds();
        Node* last = MergeChemStructures(nullptr);
        MergeChemStructures(last);
    }
    // The order has to be restored after the merges, because TextLineExtraction ends its inner
    // walk at the first box that lies too low.
    SortFirstLayer(root, 1);
    ClassifyHorizLines();
    ClassifyVerticalLines();
    // Classification can enlarge graphics, so the pieces that are left are tried against them once
    // more.
    if (phase != OCR_Phase2) {
        MergeContainingSegments(root, KindHorizontalPiece, KindGraphic, constants.containRatio);
        MergeContainingSegments(root, KindVerticalPiece, KindGraphic, constants.containRatio);
        Node* last = MergeChemStructures(nullptr);
        MergeChemStructures(last);
    }
    // These word averages feed the later averageLetterHeights(true), which gives lines the
    // charHeight that TBE compares.
    averageLetterHeights(false);
    CpyTextWord_Regions(root);

    // Lines.
    TextLineExtraction();
    if (phase != OCR_Phase2)
        JoinInlineFormulaLines();
    MergeWordsInOneLine_Vertically(root);
    MergeContainingSegments(root, KindLine, KindGraphic, constants.containRatio);
    MergeContainingSegments(root, KindHorizontalPiece, KindLine, constants.containRatio);
    MergeContainingSegments(root, KindVerticalPiece, KindLine, constants.containRatio);
    averageLetterHeights(true);
    CpyTextLine_Regions(root);

    // Blocks.
    SortFirstLayer(root, 1);
    TextBlockExtraction();
    SortFirstLayer(root, 0);
    MergeIntersectingSegments(KindGraphic, KindGraphic, true);
    SortFirstLayer(root, 1);
    // Lines still in the root's list get a second try with another height factor, after
    // intersecting graphics have been merged.
    Extra_TextBlockExtraction();
    ExtendFirstLayer_with_VirtualNodes(root, 3, KindBlock);
    MergeIntersectingSegments(4, 18, false);
    SortFirstLayer(root, 0);
    SetTable();
    SetFootNotes();

    textBlocks.clear();
    graphicalRegions.clear();
    noninterpretableRegions.clear();
    noninterpretableLetterHeights.clear();
    CpyBlocks_Regions(root);

    // Columns and strips.
    CalcDist(root, edges, 4);
    Build_KruskalTree(root, edges, 0.33f, KindColumn);
    edges.clear();
    ExtendFirstLayer_with_VirtualNodes(root, 4, KindColumn);
    SortFirstLayer(root, 0);
    // The strip edges can be computed only now, because they pair the columns just built.
    CalcDist(root, edges, 5);
    Build_KruskalTree(root, edges, 0.33f, KindStrip);
    edges.clear();
    edges.shrink_to_fit();
    ExtendFirstLayer_with_VirtualNodes(root, 5, KindStrip);
    SortFirstLayer(root, 0);
    return true;
}

// Links boxes that share a row. The joins that follow apply no test of their own, so all limits
// must be enforced here. Pieces do not start a pair, and as second box only horizontal ones are
// excluded.
void RegionDetection::TextLineExtraction()
{
    std::vector<KESTO_box_dist> edges;
    for (Node* c = root->firstChild; c; c = c->next) {
        if (isPiece(c))
            continue;
        // The list runs from high yMax to low, so the first d whose top lies below c ends the
        // search for c.
        for (Node* d = c->next; d && d->box.yMax >= c->box.yMin; d = d->next) {
            if (d->kind == KindHorizontalPiece)
                continue;
            const int t = c->box.YIntersection(d->box);
            const int hc = height(c);
            const int hd = height(d);
            if (!(t >= constants.lineOverlapRatio * hc || t >= constants.lineOverlapRatio * hd))
                continue;
            const int g = c->box.Abs_Dist(d->box);
            bool linked = doesWordBelongToGraphicalBlock(c, d);
            if (!linked && c->kind != KindGraphic && d->kind != KindGraphic) {
                // The height that sets the permitted gap is capped so that a very tall box cannot
                // bridge a wide gutter: with graphicMinHeight 50, heights of 20 and 80 give 49.
                const int cap = std::min(std::max(hc, hd), constants.graphicMinHeight - 1);
                linked = g <= constants.lineGapFactor * cap && g <= constants.lineJoinMaxDist;
            }
            // A separation between the boxes overrules both ways of linking, the graphic one
            // included.
            if (linked && !isSeparated(c->box, d->box))
                edges.push_back({d, c, g, nullptr});
        }
    }
    Build_KruskalTree(root, edges, KindLine);
    ExtendFirstLayer_with_VirtualNodes(root, 2, KindLine);
    SortFirstLayer(root, 1);
    for (Node* c = root->firstChild; c; c = c->next)
        c->kind = SetType_Graphic(c);
}

void RegionDetection::TextBlockExtraction()
{
    std::vector<KESTO_box_dist> edges;
    TBE(edges, constants.blockHeightFactor, KindBlockFirst);
}

void RegionDetection::Extra_TextBlockExtraction()
{
    int lines = 0;
    for (Node* c = root->firstChild; c; c = c->next)
        if (c->kind == KindLine)
            ++lines;
    if (lines < 2)
        return;
    std::vector<KESTO_box_dist> edges;
    TBE(edges, constants.blockHeightFactorExtra, KindBlockExtra);
}

// Pairs each line with lower lines that overlap it, have a similar letter height and are aligned
// with it. The root's list must be sorted from the top down, since the separator lookup and the
// early exits depend on that.
void RegionDetection::TBE(std::vector<KESTO_box_dist>& edges, float factor, uint16_t kind)
{
    edges.clear();
    const BasicBox<int> pageBottom(BasicPoint<int>(0, pageHeight), BasicPoint<int>(pageWidth, pageHeight - 1));
    Node* separator = next_full_page_separator(pageBottom, nullptr);
    for (Node* l = root->firstChild; l; l = l->next) {
        if (l->kind != KindLine)
            continue;
        // The separator is kept from line to line and looked up again only when it is missing, no
        // longer lies below l or shares no x range with it.
        if (!separator || separator->box.yMin >= l->box.yMin || separator->box.XIntersection(l->box) == 0)
            separator = next_full_page_separator(l->box, l);
        // With a bottom edge at 500, a height of 20 and a blockReach of 3, boxes whose top is
        // under 440 are too far away.
        const float reach = static_cast<float>(l->box.yMin) - constants.blockReach * height(l);
        for (Node* c = l->next; c; c = c->next) {
            if (separator && separator->box.yMin >= c->box.yMin)
                break;
            if (static_cast<float>(c->box.yMax) < reach)
                break;
            if (c->kind != KindLine)
                continue;
            const int overlap = l->box.XIntersection(c->box);
            const int w = std::min(width(l), width(c));
            // Either the narrower line is nearly covered, or c is indented to the right with a
            // small overlap. Widths of 100 and 60 need an overlap of 54, or 9 with the indent.
            const bool overlaps =
                overlap >= 0.9 * w
                || (overlap >= 0.15 * w && l->box.xMin < c->box.xMin && c->box.xMin - l->box.xMin < 0.4 * pageWidth);
            const float u = static_cast<float>(l->charHeight);
            const float v = static_cast<float>(c->charHeight);
            // The ratio is tried both ways round, so the result does not depend on which line
            // comes first.
            const bool heights = (constants.charHeightRatioMax * u >= v && v >= constants.charHeightRatioMin * u)
                                 || (u <= constants.charHeightRatioMax * v && u >= constants.charHeightRatioMin * v);
            // A product of zero or less means that one x range contains the other: 10 to 100
            // against 20 to 90 gives -10 * 10 = -100. It is computed in 64 bits to avoid overflow.
            const bool aligned = static_cast<long long>(l->box.xMin - c->box.xMin) * (l->box.xMax - c->box.xMax) <= 0
                                 || std::abs(l->box.xMin - c->box.xMin) < constants.alignTolerance
                                 || std::abs(l->box.xMax - c->box.xMax) < constants.alignTolerance || overlap >= w / 2;
            if (overlaps && heights && aligned)
                edges.push_back({c, l, l->box.Abs_Dist(c->box), nullptr});
        }
    }
    // The join test compares each gap with links already made, so short edges must come first.
    // Equal distances keep their list order.
    sortByDist(edges);
    Build_KruskalTree(root, edges, factor, kind);
}

// Finds the first separator in list order that starts no higher than box and shares x range with
// it. The search begins behind after, or at the head if that is null.
Node* RegionDetection::next_full_page_separator(const BasicBox<int>& box, Node* after) const
{
    for (Node* c = after ? after->next : root->firstChild; c; c = c->next) {
        if (c->box.yMax > box.yMax || c->box.XIntersection(box) == 0)
            continue;
        // A separator level with the top of box ends the search with null; no lower one is tried.
        if (c->kind == KindHorizontalPiece || c->kind == KindFullSeparator || c->kind == KindSeparator)
            return c->box.yMax == box.yMax ? nullptr : c;
    }
    return nullptr;
}

// Collects the edges for columns (level 4) or strips (level 5) and returns their number. A null
// node or another level leaves edges empty and returns 0. Nodes already at the requested level or
// above are passed over.
int RegionDetection::CalcDist(Node* node, std::vector<KESTO_box_dist>& edges, uint8_t level) const
{
    edges.clear();
    if (!node)
        return 0;
    if (level != 4 && level != 5)
        return 0;
    auto isTextBlock = [](const Node* n) { return n->kind >= 4 && n->kind <= 7; };
    for (Node* a = node->firstChild; a; a = a->next) {
        if (a->level >= level)
            continue;
        for (Node* b = a->next; b; b = b->next) {
            if (b->level >= level)
                continue;
            bool pair = false;
            bool separatorApplies = true;
            if (level == 4) {
                // Two graphics pair whatever their overlap, and a text block pairs with a graphic
                // only if it is no wider. Other pairs must overlap by a share of both widths: at a
                // ratio of 0.5, widths of 100 and 300 need 150, which the narrow one cannot reach.
                const int g = a->box.XIntersection(b->box);
                if (b->kind == KindGraphic)
                    pair = a->kind == KindGraphic || (isTextBlock(a) && width(a) <= width(b));
                else if (a->kind == KindGraphic)
                    pair = isTextBlock(b) && width(b) <= width(a);
                else
                    pair = g >= constants.columnOverlapRatio * width(a) && g >= constants.columnOverlapRatio * width(b);
                separatorApplies = g != 0;
            } else {
                pair = a->box.YIntersection(b->box) > 0;
            }
            if (!pair)
                continue;
            // A wide rule that would pair with a ends the search, so a gets no direct edge to it
            // or to anything listed behind it.
            if (separatorApplies && b->kind >= 32 && b->kind <= 35 && width(b) >= constants.sepWidthRatio * pageWidth)
                break;
            edges.push_back({a, b, a->box.Abs_Dist(b->box), nullptr});
        }
    }
    sortByDist(edges);
    return static_cast<int>(edges.size());
}

// Accepts an edge if its gap suits the links already made in the two groups. Edges must arrive
// shortest first. factor is read only for kinds 5 to 79.
void RegionDetection::Build_KruskalTree(Node* node, const std::vector<KESTO_box_dist>& edges, float factor,
                                        uint16_t kind)
{
    int lastJoined = 0;
    bool joinedAny = false;
    for (const KESTO_box_dist& e : edges) {
        Node* a = e.nodeA;
        Node* b = e.nodeB;
        if (a->parent == b->parent && a->parent != node)
            continue;
        // A box still directly under node belongs to no group yet and counts as having no link, 0.
        const int la = a->parent && a->parent != node ? a->parent->maxLink : 0;
        const int lb = b->parent && b->parent != node ? b->parent->maxLink : 0;
        const int link = std::max(la, lb);
        const float gap = static_cast<float>(e.dist);
        bool join = false;
        if (kind <= 4) {
            // With h at 90, two ungrouped boxes may be 5 apart (90 / 18). After a link of 5 the
            // ratio may reach 6 (90 / 15), so a gap of 30 still joins.
            const float h = static_cast<float>(std::max(height(a), height(b)));
            if (e.dist < 3)
                join = true;
            else if (link != 0)
                join = gap / link <= h / 15.0f;
            else
                join = gap <= h / 18.0f;
        } else if (kind < 80) {
            // For a grouped line the group gives the estimate: 3 children in a height of 60 make
            // 20. A childCount of 0 falls back to the node's own height and avoids dividing by
            // zero.
            auto lineHeight = [node](const Node* n) {
                if (n->parent == node || !n->parent || n->parent->childCount == 0)
                    return height(n);
                return height(n->parent) / n->parent->childCount;
            };
            const int minLine = std::min(lineHeight(a), lineHeight(b));
            join = e.dist < nearDist || e.dist < static_cast<int>(minLine * factor)
                   || (link != 0 && gap / link <= constants.blockLinkRatio);
        } else {
            // Stopping instead of skipping relies on the sorted edges, as later ones are no
            // shorter. Before the first join the limit does not apply.
            if (kind != KindStrip && joinedAny && e.dist >= std::max(constants.columnStopDist, lastJoined))
                break;
            const bool graphic = a->kind == KindGraphic || b->kind == KindGraphic;
            // link == 0 is tested before the ratios because they divide by it. It also lets boxes
            // without an earlier link join at any distance.
            join = e.dist < constants.columnJoinDist || kind == KindStrip || link == 0
                   || gap / link < constants.columnLinkRatio
                   || (graphic && gap / link < constants.columnGraphicLinkRatio);
        }
        if (!join)
            continue;
        Join_Nodes(node, a, b, e.dist, kind);
        joinedAny = true;
        if (e.dist != 0)
            lastJoined = e.dist;
    }
}

// Passes every edge to Join_Nodes without a distance test, last entry first, so callers must have
// filtered the pairs.
void RegionDetection::Build_KruskalTree(Node* node, const std::vector<KESTO_box_dist>& newestLast, uint16_t kind)
{
    for (auto e = newestLast.rbegin(); e != newestLast.rend(); ++e)
        Join_Nodes(node, e->nodeA, e->nodeB, e->dist, kind);
}
