// Graphic detection and the merge passes of the layout.

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "batch/imageanalysis/RegionDetection.h"

using LayoutBoxes::height;
using LayoutBoxes::width;

namespace {
// Share of the node's box covered by its pixels: 600 pixels in a box of 60 by 50 give 0.2. The
// sides become floats before they are multiplied, which avoids integer overflow and integer
// division.
float densityOf(const Node* n)
{
    return static_cast<float>(n->pixels) / (static_cast<float>(width(n)) * static_cast<float>(height(n)));
}
// Above 1 the node is wider than tall, below 1 taller than wide.
float aspectOf(const Node* n)
{
    return static_cast<float>(width(n)) / static_cast<float>(height(n));
}
// Shared edges count as spanned, so two equal extents span each other.
bool spansX(const BasicBox<int>& outer, const BasicBox<int>& inner)
{
    return outer.xMin <= inner.xMin && inner.xMax <= outer.xMax;
}
bool spansY(const BasicBox<int>& outer, const BasicBox<int>& inner)
{
    return outer.yMin <= inner.yMin && inner.yMax <= outer.yMax;
}
} // namespace

// Judges from size, density, aspect and child count whether a node looks like a drawing. It reads
// no children and no links, so MergeChemStructures can also ask it about a trial node outside the
// tree. The first matching rule decides.
bool RegionDetection::IsGraphic_Segment(const Node* node) const
{
    if (!node)
        return false;
    const int a = avgCharSize;
    const int n = node->childCount;
    const int w = width(node);
    const int h = height(node);
    const float d = densityOf(node);
    const float r = aspectOf(node);
    const int tall = constants.graphicMinHeight;
    // A word of one component that is far larger than a letter. With an average size of 12 its
    // longer side must reach 36 and its shorter side 10, since 10.2 is cut to an integer. Below an
    // average of 11 the rule is off.
    if (a >= 11 && n == 1 && node->kind == KindWord && std::max(w, h) >= 3 * a
        && std::min(w, h) >= static_cast<int>(0.85 * a))
        return true;
    if (h >= tall && n <= 100 && d <= 0.1699f && r <= constants.graphicAspect)
        return true;
    // The rule above stops at 100 children; this one takes larger counts too, but asks for a lower
    // density.
    if (n > 12 && h >= tall && d <= 0.1299f && r <= constants.graphicAspect)
        return true;
    // Very sparse nodes are measured against an aspect limit of their own.
    if (n > 3 && h > tall && d < 0.0999f && r < constants.sparseGraphicAspect)
        return true;
    // With few children a denser node is still accepted, up to 0.2199 instead of 0.1699.
    if (h >= tall && n <= 12 && d <= 0.2199f && r <= constants.graphicAspect)
        return true;
    // No height is required here: a sparse node with at most five children counts when it is long
    // and flat.
    if (n <= 5 && d <= 0.1699f)
        return r >= constants.graphicAspect;
    return false;
}

// Returns the kind the node should have and leaves the node itself unchanged. A node that is
// already a graphic stays one, whatever its density. The node must not be null.
uint16_t RegionDetection::SetType_Graphic(const Node* node) const
{
    if (node->kind == KindGraphic)
        return KindGraphic;
    const float d = densityOf(node);
    const float r = aspectOf(node);
    const int h = height(node);
    // A very sparse node passes at any aspect, a slightly denser one only up to 7. With enough
    // height, an aspect of 9 fails at density 0.13 and passes at 0.11.
    if ((d <= 0.15f && h >= constants.graphicMinHeight && r <= 7.0f)
        || (d <= 0.1199f && h >= constants.graphicMinHeight))
        return KindGraphic;
    // Lower nodes get a second chance under a smaller height limit, but not with more than 100
    // children.
    if (d <= 0.1299f && h >= constants.graphicMinHeightLow && r <= 7.0f)
        return node->childCount <= 100 ? static_cast<uint16_t>(KindGraphic) : node->kind;
    return node->kind;
}

// The box of a graphic can include much empty space, so nearness is measured to its direct
// children. A graphic without children is near nothing.
bool RegionDetection::graphicChildWithin(const Node* graphic, const Node* other, int limit) const
{
    for (const Node* c = graphic->firstChild; c; c = c->next)
        if (c->box.Abs_Dist(other->box) <= limit)
            return true;
    return false;
}

// At least one of the two must be a graphic. The box distance is tested first, and then a child of
// the node with the larger character height must be as near to the other node. On equal heights b
// takes that role.
bool RegionDetection::areMergableGraphicalNodes(const Node* a, const Node* b, int limit) const
{
    if (!a || !b || (a->kind != KindGraphic && b->kind != KindGraphic))
        return false;
    if (a->box.Abs_Dist(b->box) > limit)
        return false;
    const Node* parent = a->charHeight > b->charHeight ? a : b;
    return graphicChildWithin(parent, parent == a ? b : a, limit);
}

namespace {

// The node of the kind and the graphic of a pair, in either order.
bool pairWithGraphic(const Node* a, const Node* b, uint16_t kind, const Node*& other, const Node*& graphic)
{
    // Both output pointers are set only when the result is true.
    if (a->kind == kind && b->kind == KindGraphic) {
        other = a;
        graphic = b;
        return true;
    }
    if (b->kind == kind && a->kind == KindGraphic) {
        other = b;
        graphic = a;
        return true;
    }
    return false;
}

} // namespace

bool RegionDetection::doesWordBelongToGraphicalBlock(const Node* a, const Node* b) const
{
    const Node* word = nullptr;
    const Node* graphic = nullptr;
    if (!pairWithGraphic(a, b, KindWord, word, graphic))
        return false;
    // The reach grows with the letters but stays at 8 or more, and the cap from wordReach wins
    // over both. Character height 20 gives 13, and height 10 gives 6, raised to 8.
    const int limit = std::min(constants.wordReach - 1, std::max(8, static_cast<int>(0.65 * word->charHeight)));
    return word->box.Abs_Dist(graphic->box) <= limit && graphicChildWithin(graphic, word, limit);
}

bool RegionDetection::doesLineBelongToGraphicalBlock(const Node* a, const Node* b) const
{
    const Node* line = nullptr;
    const Node* graphic = nullptr;
    // A line with several words is taken as running text and never joins a graphic here.
    if (!pairWithGraphic(a, b, KindLine, line, graphic) || line->childCount != 1)
        return false;
    return line->box.Abs_Dist(graphic->box) <= nearDist && graphicChildWithin(graphic, line, nearDist);
}

// Walks the root's children and merges touching words and near graphics. Without a start node it
// goes forward from the first child, otherwise backward from start. It returns the last node
// visited, which can serve as the start of a walk back.
Node* RegionDetection::MergeChemStructures(Node* start)
{
    if (!root)
        return nullptr;
    const bool forward = start == nullptr;
    auto step = [forward](Node* n) { return forward ? n->next : n->prev; };
    Node* n = forward ? root->firstChild : start;
    // The last node that was compared without a merge; the walk returns to it after each merge.
    Node* lastClean = n;
    Node* last = n;
    while (n) {
        last = n;
        if (IsGraphic_Segment(n))
            n->kind = KindGraphic;
        bool merged = false;
        for (Node* c = step(n); c; c = step(c)) {
            if (forward ? c->box.yMax < n->box.yMin - constants.alignTolerance
                        : c->box.yMax > n->box.yMax + constants.alignTolerance)
                break;
            if (IsGraphic_Segment(c))
                c->kind = KindGraphic;
            const bool graphic = n->kind == KindGraphic || c->kind == KindGraphic;
            // Two nodes that are not graphics must touch; a pair with a graphic may lie up to
            // nearDist apart. A separator between the boxes rules out both cases.
            const bool candidate =
                ((n->box.Abs_Dist(c->box) == 0 && !graphic) || areMergableGraphicalNodes(n, c, nearDist))
                && !isSeparated(n->box, c->box);
            if (!candidate)
                continue;
            if (graphic) {
                // The union is built as a loose node and judged first, so a merge that would no
                // longer look like a graphic never touches the tree.
                Node trial;
                trial.level = n->level;
                trial.kind = KindGraphic;
                trial.box = n->box + c->box;
                trial.pixels = n->pixels + c->pixels;
                trial.maxLink = std::max(n->maxLink, c->maxLink);
                // Nodes of one level pool their children; a node of another level is counted as
                // one more child.
                trial.childCount = n->level == c->level ? n->childCount + c->childCount : n->childCount + 1;
                if (IsGraphic_Segment(&trial))
                    merged = Move_Node(n, c, KindGraphic);
            } else if (n->kind == KindWord && c->kind == KindWord) {
                // Touching words are joined only if they share enough height, measured against the
                // lower of the two.
                if (n->box.YIntersection(c->box) > constants.overlapRatio * std::min(height(n), height(c)))
                    merged = Move_Node(n, c, KindWord);
            }
            if (merged)
                break;
        }
        // The merged node has new density and size, so its kind is decided again and can fall back
        // from graphic to word.
        if (merged) {
            if (IsGraphic_Segment(n))
                n->kind = KindGraphic;
            else if (n->kind == KindGraphic)
                n->kind = KindWord;
            // The grown node may now reach nodes already passed. The absorbed node lay beyond n,
            // so lastClean is still in the list.
            n = lastClean;
            continue;
        }
        lastClean = n;
        n = step(n);
    }
    return last;
}

// Moves the children of kind c into siblings of kind b that contain them or lie near enough, and
// starts over after each merge until a full pass changes nothing. In incremental mode a child that
// failed before is compared only with partners that have grown since.
void RegionDetection::MergeContainingSegments(Node* node, uint16_t c, uint16_t b, float ratio, bool incremental)
{
    if (!node)
        return;
    // The pair test reads only the two nodes (boxes, kinds, the graphic's
    // children, the line's child count) and fixed page data. Kinds never
    // change here and the child list only loses nodes, so a child that found
    // no qualifying partner fails again against every node that has not grown.
    std::vector<Node*> order;
    // Numbers the children once in list order. The numbers stay fixed while nodes leave the list,
    // so they can stand for list positions later.
    std::unordered_map<const Node*, int> index;
    for (Node* n = node->firstChild; n; n = n->next) {
        index.emplace(n, static_cast<int>(order.size()));
        order.push_back(n);
    }
    const int count = static_cast<int>(order.size());
    std::vector<int> grewAt(count, 0);
    std::vector<char> gone(count, 0);
    // Length of the change log when the child was last tried without success; -1 asks for a
    // comparison with all partners.
    std::vector<int> triedAt(count, -1);
    std::vector<int> seenAt(count, -1);
    std::vector<int> changes; // node indices; the step of an entry is its position + 1
    auto grew = [&](const Node* n) {
        const int i = index.at(n);
        changes.push_back(i);
        grewAt[i] = static_cast<int>(changes.size());
    };
    auto left = [&](const Node* n) { gone[index.at(n)] = 1; };

    enum class Outcome { None, Refused, Merged };
    // One candidate pair; beside words may merge into a even when the move of
    // the child is refused.
    auto tryPair = [&](Node* a, Node* child) {
        // The basic rule: a covers the child along x, and along y either covers it or overlaps it
        // by the given share. With ratio 0.5 a child 20 high needs an overlap of 10.
        bool qualifies =
            spansX(a->box, child->box)
            && (spansY(a->box, child->box) || a->box.YIntersection(child->box) >= ratio * height(child));
        const int hc = height(child);
        const int wc = width(child);
        // A short piece may also lie beside a word, within word distance and overlapping at least
        // 0.3 of its own height.
        if (!qualifies && b == KindWord && (c == KindHorizontalPiece || c == KindVerticalPiece))
            qualifies = static_cast<float>(a->box.XDistance(child->box)) <= max_WordDist(a, child)
                        && a->box.YIntersection(child->box) >= 0.3 * hc && std::max(wc, hc) <= 2 * avgCharSize;
        // Admits a small mark over or within the word's width whose bottom is above the word's
        // bottom. The limit for its height and its distance is 0.3 of the word's height, at most
        // 15: a word 40 high allows 12, one 60 high allows 15.
        if (!qualifies && c <= 1 && b == KindWord) {
            const int limit = std::min(static_cast<int>(0.3 * height(a)), 15);
            qualifies = a->box.XDistance(child->box) == 0 && child->box.yMax < a->box.yMax && hc <= limit
                        && child->box.YDistance(a->box) <= limit;
        }
        // The graphic must cover the piece across its thin direction, so a horizontal piece is
        // attached at the sides and, below, a vertical one at the top or bottom.
        if (!qualifies && b == KindGraphic && c == KindHorizontalPiece)
            qualifies = child->box.Abs_Dist(a->box) <= nearDist && spansY(a->box, child->box)
                        && std::max(wc, hc) <= maxPieceSize;
        if (!qualifies && b == KindGraphic && c == KindVerticalPiece)
            qualifies = child->box.Abs_Dist(a->box) <= nearDist && spansX(a->box, child->box)
                        && std::max(wc, hc) <= maxPieceSize;
        if (!qualifies && c == KindLine && b == KindGraphic)
            qualifies = doesLineBelongToGraphicalBlock(child, a);
        if (!qualifies || isSeparated(a->box, child->box))
            return Outcome::None;
        // A piece that lies clear of the word along x may connect it to another word, so near
        // words of the piece are drawn into a before the piece itself.
        if (b == KindWord && (c == KindHorizontalPiece || c == KindVerticalPiece)
            && a->box.XIntersection(child->box) == 0) {
            auto beside = [&](Node* w) {
                return w != child && w != a && w->kind == KindWord
                       && static_cast<float>(w->box.XDistance(child->box)) <= max_WordDist(w, child)
                       && w->box.YIntersection(child->box) >= 0.3 * hc;
            };
            // The nearest such word after the node, then the nearest before it.
            for (Node* Node::*link : {&Node::next, &Node::prev})
                for (Node* w = a->*link; w; w = w->*link)
                    if (beside(w)) {
                        // After the move w serves only as a key for the bookkeeping and is not
                        // read again.
                        if (Move_Node(a, w, b)) {
                            left(w);
                            grew(a);
                        }
                        break;
                    }
        }
        if (!Move_Node(a, child, b))
            return Outcome::Refused;
        left(child);
        grew(a);
        return Outcome::Merged;
    };

    std::vector<int> fresh;
    int stamp = 0;
    bool again = true;
    while (again) {
        again = false;
        for (int i = 0; i < count && !again; ++i) {
            Node* child = order[i];
            // The gone flag has to be tested before the kind, because a merged node may no longer
            // exist.
            if (gone[i] || child->kind != c)
                continue;
            // A child that already has several parts is not taken into a word.
            if ((c == 0 || c == 1) && b == 1 && child->childCount > 1)
                continue;
            const int since = triedAt[i];
            const int now = static_cast<int>(changes.size());
            // All partners are compared on the first try, after a refused move, or when the child
            // itself has grown. With the last try at log length 4, the next growth is entry 4 with
            // step 5, so it counts as newer.
            const bool full = !incremental || since < 0 || grewAt[i] > since;
            if (!full && since == now)
                continue;
            bool refused = false;
            if (full) {
                for (Node* a = node->firstChild; a; a = a->next) {
                    if (a == child || a->kind != b)
                        continue;
                    const Outcome o = tryPair(a, child);
                    if (o == Outcome::Merged) {
                        again = true;
                        break;
                    }
                    refused = refused || o == Outcome::Refused;
                }
            } else {
                // Only the partners that grew since the last try, in list order.
                fresh.clear();
                // A new stamp makes the old marks in seenAt invalid without clearing them, so a
                // partner that grew several times is listed once.
                ++stamp;
                for (int k = since; k < now; ++k) {
                    const int j = changes[k];
                    if (seenAt[j] != stamp) {
                        seenAt[j] = stamp;
                        fresh.push_back(j);
                    }
                }
                // Index order is list order, so the child meets the grown partners in the same
                // order as in a full scan.
                std::sort(fresh.begin(), fresh.end());
                for (int j : fresh) {
                    Node* a = order[j];
                    if (gone[j] || a == child || a->kind != b)
                        continue;
                    const Outcome o = tryPair(a, child);
                    if (o == Outcome::Merged) {
                        again = true;
                        break;
                    }
                    refused = refused || o == Outcome::Refused;
                }
            }
            // A refused move leaves side effects that a later try repeats, so
            // such a child is tried in full again.
            if (!again)
                triedAt[i] = refused ? -1 : static_cast<int>(changes.size());
        }
    }
}

// Merges the surroundings of one graphic, or of all graphics directly under the root when none is
// given. The result tells whether something was merged.
bool RegionDetection::MergeSegment(Node* graphic)
{
    if (graphic)
        return mergeSegmentAround(graphic);
    if (!root)
        return false;
    // The graphics are collected beforehand because the merges change the list of the root's
    // children.
    std::vector<Node*> graphics;
    for (Node* c = root->firstChild; c; c = c->next)
        if (c->kind == KindGraphic)
            graphics.push_back(c);
    bool any = false;
    for (Node* g : graphics)
        if (g->parent == root && g->kind == KindGraphic)
            any = mergeSegmentAround(g) || any;
    return any;
}

// Pulls near siblings into graphic g, first along next and then along prev. If g cannot take a
// neighbour, the neighbour takes g, and g then refers to that neighbour for the rest of the walk.
bool RegionDetection::mergeSegmentAround(Node*& g)
{
    if (!g)
        return false;
    bool any = false;
    const int res30 = constants.graphicJoinDist;
    const int res15 = constants.graphicJoinDistFar;
    auto tryMerge = [&](Node* n, bool forward) {
        if (n->kind < 2 || n->kind > 31)
            return;
        const int wn = width(n);
        const int hn = height(n);
        // A segment about as wide as the page joins only if it really overlaps the graphic, by a
        // quarter of its own size in both directions: one of 400 by 40 needs 100 and 10.
        if (wn >= constants.fullWidthRatio * pageWidth
            && !(n->box.XIntersection(g->box) >= 0.25 * wn && n->box.YIntersection(g->box) >= 0.25 * hn))
            return;
        const int d = n->box.Abs_Dist(g->box);
        // The larger distance holds for small segments alone. Going forward their size is bounded
        // by the distance itself, going backward by 0.6 of the graphic's width.
        const bool close = forward ? d <= res30 || (d <= res15 && std::max(wn, hn) <= 3 * res15)
                                   : d <= res30 || (d <= res15 && std::max(wn, hn) <= 0.6 * width(g));
        if (!close || isSeparated(n->box, g->box))
            return;
        if (Move_Node(g, n, KindGraphic)) {
            any = true;
        } else if (Move_Node(n, g, KindGraphic)) {
            g = n;
            any = true;
        }
    };
    // The reach is fixed before the walk, while the loop's bound moves along with the growing box.
    const int reachForward = 2 * std::min(width(g), height(g));
    for (Node* n = g->next; n && n->box.yMax <= g->box.yMax + reachForward;) {
        // The neighbour is read first, since a merge takes n out of the list.
        Node* following = n->next;
        tryMerge(n, true);
        n = following;
    }
    // Measured again, because the forward walk may have enlarged g; backward it is one shorter
    // side instead of two.
    const int reachBackward = std::min(width(g), height(g));
    for (Node* n = g->prev; n && n->box.yMax >= g->box.yMin - reachBackward;) {
        Node* preceding = n->prev;
        tryMerge(n, false);
        n = preceding;
    }
    return any;
}

// Merges pairs of the root's children whose kinds both lie from low to high, either when they are
// close or when one box contains the other. After each merge the search starts again from the
// first child.
bool RegionDetection::MergeIntersectingSegments(uint16_t low, uint16_t high, bool byDistance)
{
    if (!root)
        return false;
    bool any = false;
    bool again = true;
    auto inRange = [low, high](const Node* n) { return n->kind >= low && n->kind <= high; };
    while (again) {
        again = false;
        for (Node* a = root->firstChild; a && !again; a = a->next) {
            if (!inRange(a))
                continue;
            for (Node* b = root->firstChild; b; b = b->next) {
                if (b == a || !inRange(b))
                    continue;
                const bool close = byDistance
                                       ? a->box.Abs_Dist(b->box) <= constants.graphicJoinDist
                                       : LayoutBoxes::holds(a->box, b->box) || LayoutBoxes::holds(b->box, a->box);
                if (!close)
                    continue;
                // Whichever node survives gets the kind of a, so it is read before the move.
                const uint16_t kind = a->kind;
                bool merged;
                // The lower level goes into the higher one. On equal levels the node that ends
                // higher on the page goes into the other.
                if (a->level < b->level)
                    merged = Move_Node(b, a, kind);
                else if (a->level > b->level)
                    merged = Move_Node(a, b, kind);
                else if (a->box.yMax <= b->box.yMax)
                    merged = Move_Node(b, a, kind);
                else
                    merged = Move_Node(a, b, kind);
                if (merged) {
                    any = again = true;
                    break;
                }
            }
        }
    }
    return any;
}

// Joins a vertical piece with the word above and the word below it into one graphic, and returns
// the number of pieces joined.
int RegionDetection::JoinWordsAcrossVerticalBonds()
{
    if (!root)
        return 0;
    // A joined word becomes a graphic but keeps counting as a word at level 1, so a chain of bonds
    // can go on growing from it.
    auto isWord = [](const Node* n) { return n->kind == KindWord || (n->kind == KindGraphic && n->level == 1); };
    // The word whose bottom (above) or top (below) lies within reach of the
    // piece's end and which spans the piece along x; a gap of up to a letter
    // height is the space a drawing leaves between a bond and its label.
    auto wordAtEnd = [&](const Node* piece, bool above) -> Node* {
        for (Node* w = root->firstChild; w; w = w->next) {
            if (!isWord(w) || w->box.XIntersection(piece->box) == 0)
                continue;
            const int gap = above ? piece->box.yMin - w->box.yMax : w->box.yMin - piece->box.yMax;
            // A word 18 high allows a gap of 18 if twice the average size is not smaller and
            // nearDist not larger. A negative gap means overlap along y and is rejected.
            if (gap >= 0 && gap <= std::max(nearDist, std::min(height(w), 2 * avgCharSize)))
                return w;
        }
        return nullptr;
    };
    int joined = 0;
    bool found = true;
    while (found) {
        found = false;
        for (Node* piece = root->firstChild; piece; piece = piece->next) {
            if (piece->kind != KindVerticalPiece)
                continue;
            Node* top = wordAtEnd(piece, true);
            Node* bottom = top ? wordAtEnd(piece, false) : nullptr;
            if (!bottom || bottom == top)
                continue;
            const int h = height(piece);
            // The piece must fit the size of its words. Between words 20 and 24 high it may be
            // from 10 to 96 high.
            if (2 * h < std::min(height(top), height(bottom)) || h > 4 * std::max(height(top), height(bottom))
                || isSeparated(top->box, bottom->box))
                continue;
            // If the piece is refused, the two words are left apart, as nothing would connect
            // them.
            if (!Move_Node(top, piece, KindGraphic))
                continue;
            Move_Node(top, bottom, KindGraphic);
            ++joined;
            found = true;
            // The list has changed, so the search begins again at the first child.
            break;
        }
    }
    return joined;
}

// Joins words of one line that stand above each other. An overlap along x of more than half the
// width of either word is enough: widths 30 and 10 with an overlap of 6 match because of the
// narrower word.
void RegionDetection::MergeWordsInOneLine_Vertically(Node* node)
{
    if (!node)
        return;
    for (Node* line = node->firstChild; line; line = line->next) {
        if (line->kind != KindLine)
            continue;
        bool again = true;
        while (again) {
            again = false;
            // Both loops end at the first child that is not a word, so words behind it are not
            // compared.
            for (Node* w = line->firstChild; w && w->kind == KindWord && !again; w = w->next)
                for (Node* v = w->next; v && v->kind == KindWord; v = v->next) {
                    const int overlap = w->box.XIntersection(v->box);
                    if (overlap > 0 && (overlap > width(w) / 2.0 || overlap > width(v) / 2.0)
                        && Move_Node(w, v, KindWord)) {
                        again = true;
                        break;
                    }
                }
        }
    }
}

// Merges pieces of the given direction into near blocks and graphics. The target keeps its kind,
// and other values of dir do nothing.
void RegionDetection::TextLines_with_GraphicLines_intoGraphic(uint16_t dir)
{
    if (!root || (dir != KindHorizontalPiece && dir != KindVerticalPiece))
        return;
    // The first piece of the kind merged into a near block or graphic.
    auto mergeOne = [&]() {
        for (Node* piece = root->firstChild; piece; piece = piece->next) {
            if (piece->kind != dir)
                continue;
            // For each piece all blocks are tried before the first graphic, so a near block wins
            // even over a closer graphic.
            for (uint16_t kind : {static_cast<uint16_t>(KindBlock), static_cast<uint16_t>(KindGraphic)})
                for (Node* n = root->firstChild; n; n = n->next)
                    if (n != piece && n->kind == kind && piece->box.Abs_Dist(n->box) <= nearDist
                        && !isSeparated(piece->box, n->box) && Move_Node(n, piece, kind))
                        return true;
        }
        return false;
    };
    // The work is done in the condition: each success uses up a piece and starts a new search, and
    // the first search without a merge ends the loop.
    while (mergeOne()) {
    }
}

// Tells whether a line or block of text runs along the piece, close enough to be its label. The
// tree is not changed.
bool RegionDetection::IsArrowText(const Node* piece, uint16_t dir) const
{
    if (!root || !piece || (dir != KindHorizontalPiece && dir != KindVerticalPiece))
        return false;
    const bool horizontal = dir == KindHorizontalPiece;
    for (const Node* t = root->firstChild; t; t = t->next) {
        if (t == piece || (t->kind != KindLine && t->kind != KindBlock))
            continue;
        // The height of one line in the text: a block 90 high with three lines gives 30. The
        // minimum of 1 prevents a division by zero for a block without children.
        const int lines = t->kind == KindBlock ? std::max(1, t->childCount) : 1;
        const double lineHeight = static_cast<double>(height(t)) / lines;
        // Beside the piece within one line height, overlapping it along the
        // piece over at least half the text's own extent.
        if (horizontal) {
            // With a line height of 30, text 80 wide must lie within 30 above or below the piece
            // and share at least 40 with it along x.
            if (piece->box.YDistance(t->box) <= lineHeight && piece->box.XIntersection(t->box) >= width(t) / 2.0)
                return true;
        } else if (piece->box.XDistance(t->box) <= lineHeight && piece->box.YIntersection(t->box) >= height(t) / 2.0) {
            return true;
        }
    }
    return false;
}

namespace {

// Appends the lowest nodes under n in list order without clearing the output. A node of a higher
// level that has no children counts as a leaf itself.
void collectLeaves(Node* n, std::vector<Node*>& out)
{
    if (n->level == 0 || !n->firstChild) {
        out.push_back(n);
        return;
    }
    for (Node* c = n->firstChild; c; c = c->next)
        collectLeaves(c, out);
}

// Works on a copy because nth_element reorders the values. The list must not be empty; an even
// count yields the upper middle value, so 4, 6, 8, 10 gives 8.
template <typename T> T medianOf(std::vector<T> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The letters of a line and the bond-length dashes between them.
struct InlineFormula {
    int letterHeight = 0;
    int top = 0;    // median top of the tall letters
    int bottom = 0; // median bottom of the tall letters
    // Median of pixels per unit of length over the dashes, the measure for the strokes in
    // isBondStroke.
    double strokeWidth = 0;
    // These point into the tree, so the list holds until the next merge and is then collected
    // anew.
    std::vector<Node*> letters;
};

// Whether the line holds at least two dashes as long as most of a letter's
// height, as thin as a bond, at the letters' middle and next to a letter.
bool inlineFormulaOf(Node* line, InlineFormula& f)
{
    std::vector<Node*> leaves;
    collectLeaves(line, leaves);
    int tallest = 0;
    for (const Node* l : leaves)
        if (l->kind == KindLetter)
            tallest = std::max(tallest, height(l));
    // The caller passes the same structure for line after line, so letters of the previous one
    // must be dropped. The other fields are meaningful only after a true result.
    f.letters.clear();
    std::vector<int> heights;
    std::vector<int> tops;
    std::vector<int> bottoms;
    // Keeps the tall letters, so that small indices do not shift the medians: with the tallest at
    // 24, a letter of 12 stays and one of 11 is left out. Shapes wider than twice their height are
    // left out too.
    for (Node* l : leaves)
        if (l->kind == KindLetter && 2 * height(l) >= tallest && width(l) <= 2 * height(l)) {
            f.letters.push_back(l);
            heights.push_back(height(l));
            tops.push_back(l->box.yMin);
            bottoms.push_back(l->box.yMax);
        }
    if (f.letters.size() < 2)
        return false;
    const int h = medianOf(heights);
    f.letterHeight = h;
    f.top = medianOf(tops);
    f.bottom = medianOf(bottoms);
    if (h < 8)
        return false;
    std::vector<double> thickness;
    for (const Node* l : leaves) {
        const int w = width(l);
        // The limits are in tenths of the letter height to stay in integers. For letters 20 high a
        // dash is at most 6 high and from 12 to 80 wide.
        if (10 * height(l) > 3 * h || 10 * w < 6 * h || w > 4 * h)
            continue;
        // Twice the dash's middle, which avoids halving. With letters from 100 to 120 and a height
        // of 20, the middle must lie from 104 to 116, which leaves out strokes at the top or the
        // base line.
        const int middle2 = l->box.yMin + l->box.yMax;
        if (5 * middle2 < 10 * f.top + 2 * h || 5 * middle2 > 10 * f.bottom - 2 * h)
            continue;
        const bool besideLetter = std::any_of(f.letters.begin(), f.letters.end(), [&](const Node* x) {
            return x->box.YIntersection(l->box) > 0 && x->box.XIntersection(l->box) == 0
                   && 10 * x->box.XDistance(l->box) <= 6 * h;
        });
        if (besideLetter)
            thickness.push_back(static_cast<double>(l->pixels) / w);
    }
    if (thickness.size() < 2)
        return false;
    f.strokeWidth = medianOf(thickness);
    return true;
}

// A component no thicker than the formula's dashes, at least half a letter
// long and not lying flat.
bool isBondStroke(const Node* n, const InlineFormula& f)
{
    // The diagonal of the box stands for the stroke's length, so slanted strokes are measured
    // fairly. A stroke 12 wide and 16 high is 20 long; with dashes 3 thick it may have up to 96
    // pixels.
    const int w = width(n);
    const int h = height(n);
    const double length = std::hypot(static_cast<double>(w), static_cast<double>(h));
    return n->kind != KindHorizontalPiece && 2 * h >= f.letterHeight && h <= 3 * f.letterHeight
           && w <= 3 * f.letterHeight && n->pixels <= 1.6 * f.strokeWidth * length;
}

} // namespace

// Extends a formula written in a text line by the bonds that lead up or down from it and by the
// labels at their far ends. One bond is joined per round and the search repeats until none fits;
// the result is the number of bonds.
int RegionDetection::JoinInlineFormulaLines()
{
    if (!root)
        return 0;
    // A line turns into a graphic with its first bond. It is remembered here so that further bonds
    // can still be joined to it.
    std::vector<Node*> joinedLines;
    int joined = 0;
    InlineFormula f;
    bool found = true;
    while (found) {
        found = false;
        for (Node* line = root->firstChild; line && !found; line = line->next) {
            const bool ours = std::find(joinedLines.begin(), joinedLines.end(), line) != joinedLines.end();
            if ((line->kind != KindLine && !ours) || !inlineFormulaOf(line, f))
                continue;
            const int h = f.letterHeight;
            for (Node* x = root->firstChild; x && !found; x = x->next) {
                if (x == line || (x->kind != KindLine && !LayoutBoxes::isPiece(x))
                    || x->box.XIntersection(line->box) == 0)
                    continue;
                // Above or below the letters, within a letter height of them.
                const bool above = 10 * x->box.yMax <= 10 * f.top + 3 * h && f.top - x->box.yMax <= h;
                const bool below = 10 * x->box.yMin >= 10 * f.bottom - 3 * h && x->box.yMin - f.bottom <= h;
                // Either the stroke is on neither side of the letters or it fits both, and then no
                // far end can be told.
                if (above == below)
                    continue;
                std::vector<Node*> strokes;
                collectLeaves(x, strokes);
                // A text line may be a few bond strokes read as letters, so its leaves are
                // checked: at most four, and all of them strokes.
                if (strokes.size() > 4
                    || !std::all_of(strokes.begin(), strokes.end(), [&](const Node* s) { return isBondStroke(s, f); }))
                    continue;
                // The bond has to begin at a letter, no more than half a letter height away along
                // x.
                const bool fromLetter = std::any_of(f.letters.begin(), f.letters.end(), [&](const Node* l) {
                    return 2 * l->box.XDistance(x->box) <= h;
                });
                if (!fromLetter)
                    continue;
                // A letter of the formula's height at the stroke's far end.
                Node* label = nullptr;
                for (Node* n = root->firstChild; n && !label; n = n->next) {
                    if (n == x || (n->kind != KindLine && n != line))
                        continue;
                    std::vector<Node*> letters;
                    collectLeaves(n, letters);
                    for (const Node* l : letters) {
                        // The label's letter may be 0.6 to 1.5 times the formula's height, 12 to
                        // 30 for a height of 20, and must lie near the stroke along x.
                        if (l->kind != KindLetter || 10 * height(l) < 6 * h || 2 * height(l) > 3 * h
                            || 2 * l->box.XDistance(x->box) > h)
                            continue;
                        const int gap = above ? x->box.yMin - l->box.yMax : l->box.yMin - x->box.yMax;
                        // The letter may reach 0.3 of a height into the stroke's extent or stay up
                        // to one height away, from -6 to 20 for a height of 20. In the formula's
                        // own line it must lie beyond the row of tall letters, or the letter where
                        // the bond begins could pass as its label.
                        if (10 * gap >= -3 * h && gap <= h && (n != line || (above ? l->box.yMax < f.top : l->box.yMin > f.bottom))) {
                            label = n;
                            break;
                        }
                    }
                }
                if (!label || isSeparated(line->box, x->box))
                    continue;
                if (!Move_Node(line, x, KindGraphic))
                    continue;
                // Nodes merged away leave the list, so a pointer that is no longer in use cannot
                // match a line later.
                joinedLines.erase(std::remove(joinedLines.begin(), joinedLines.end(), x), joinedLines.end());
                // The label may already be part of the line, and then there is nothing to move. If
                // its move is refused, the bond still stays joined and counted.
                if (label != line && Move_Node(line, label, KindGraphic))
                    joinedLines.erase(std::remove(joinedLines.begin(), joinedLines.end(), label), joinedLines.end());
                if (!ours)
                    joinedLines.push_back(line);
                ++joined;
                found = true;
            }
        }
    }
    return joined;
}
