// Separators, tables and footnotes of the layout.

#include <algorithm>
#include <cstdlib>

#include "batch/imageanalysis/RegionDetection.h"

using LayoutBoxes::height;
using LayoutBoxes::width;

namespace {
// Settles the role of ruled lines in the layout: part of a graphic, page separator, table rule or
// footnote mark. The two classifiers ask graphicNear how a piece lies relative to a graphic and
// let absorbPiece grow that graphic when the piece belongs to it. SetFootNotes depends on the
// KindSeparator marks that ClassifyHorizLines sets, so classification has to run first. Tables are
// made by testing and merging what lies between three matching rules and then moving it under a
// new node.
bool isLinePiece(const Node* n)
{
    return n->kind >= 32 && n->kind <= 64;
}
enum Relation { NoRelation, Touching, Beside, AboveOrBelow };

} // namespace

// The grown box can reach further segments, and each merge can enlarge it again, so merging
// repeats until mergeSegmentAround reports nothing more.
void RegionDetection::absorbPiece(Node* piece, Node* graphic)
{
    piece->kind = KindAbsorbedPiece;
    graphic->box = graphic->box + piece->box;
    while (mergeSegmentAround(graphic)) {
    }
}

// Returns the first graphic in list order that is close enough, which need not be the nearest, and
// sets relation to match. Without one it returns null and NoRelation.
Node* RegionDetection::graphicNear(const Node* piece, bool vertical, int& relation) const
{
    const int length = vertical ? height(piece) : width(piece);
    // The reach grows with the thickness of the piece: with a pieceReach of 5, a rule 3 thick
    // reaches 6.
    const int reach = std::max(constants.pieceReach, 2 * (vertical ? width(piece) : height(piece)));
    for (Node* g = root->firstChild; g; g = g->next) {
        if (g->kind != KindGraphic || g == piece)
            continue;
        const int xg = g->box.XDistance(piece->box);
        const int yg = g->box.YDistance(piece->box);
        // A gap larger than the graphic's shorter side or the piece's length rules the pair out,
        // so a tiny graphic does not attract distant pieces.
        if (std::min({width(g), height(g), length}) < std::max(xg, yg))
            continue;
        const bool above = vertical ? yg <= 0.3 * std::min(height(g), length) : yg != 0 && yg <= reach;
        if (xg == 0 && yg == 0)
            relation = Touching;
        else if (yg == 0 && xg <= reach)
            relation = Beside;
        else if (above && xg <= reach)
            relation = AboveOrBelow;
        else
            continue;
        return g;
    }
    relation = NoRelation;
    return nullptr;
}

void RegionDetection::ClassifyHorizLines()
{
    if (!root)
        return;
    for (Node* l = root->firstChild; l; l = l->next) {
        if (l->kind < 32 || l->kind > 64 || l->kind == KindFullSeparator)
            continue;
        const int wl = width(l);
        const int hl = height(l);
        int relation = NoRelation;
        Node* graphic = graphicNear(l, false, relation);
        // Width is judged before absorption, so a wide enough piece becomes a separator even if it
        // touches a graphic.
        if (wl >= constants.sepWidthRatio * pageWidth) {
            l->kind = wl >= constants.fullWidthRatio * pageWidth ? KindFullSeparator : KindSeparator;
            continue;
        }
        if (!graphic)
            continue;
        const bool thin = hl < constants.thinPiece;
        const int xDistance = graphic->box.XDistance(l->box);
        // Above or below a graphic, nearness is enough. Otherwise the piece must be thin, and at
        // the side the gap is limited as well: a graphic of 50 by 40 and a piece 30 wide allow 9.
        const bool absorbed =
            relation == AboveOrBelow || (relation == Touching && thin)
            || (relation == Beside && thin && xDistance <= 0.3 * std::min({width(graphic), height(graphic), wl}));
        if (absorbed)
            absorbPiece(l, graphic);
    }
}

void RegionDetection::ClassifyVerticalLines()
{
    if (!root)
        return;
    for (Node* v = root->firstChild; v; v = v->next) {
        if (v->kind != KindVerticalPiece)
            continue;
        const int wv = width(v);
        const int hv = height(v);
        int relation = NoRelation;
        Node* graphic = graphicNear(v, true, relation);
        if (!graphic)
            continue;
        const int hg = height(graphic);
        // A piece at the side is taken in without a further test, while the other positions need
        // one that is short against the graphic. For a graphic 90 high that means under 30 when
        // touching and under 45 above or below.
        const bool absorbed = relation == Beside || (relation == Touching && hv < hg / 3.0 && wv < constants.thinPiece)
                              || (relation == AboveOrBelow && hv < 0.5 * hg && wv <= constants.thinPiece
                                  && graphic->box.YDistance(v->box) <= 0.3 * hv);
        if (absorbed)
            absorbPiece(v, graphic);
    }
}

void RegionDetection::SetTable()
{
    if (!root)
        return;
    SortFirstLayer(root, 0);
    auto isRule = [](const Node* n) { return n->kind >= 32 && n->kind <= 35; };
    // Measuring against the wider rule demands similar length and position at once: widths of 200
    // and 195 need an overlap of 190.
    auto pairs = [](const Node* a, const Node* b) {
        return a->box.XIntersection(b->box) >= 0.95 * std::max(width(a), width(b));
    };
    Node* l1 = root->firstChild;
    while (l1) {
        bool made = false;
        if (isRule(l1) && width(l1) > height(l1)) {
            for (Node* l2 = l1->next; l2 && !made; l2 = l2->next) {
                if (!isRule(l2) || !pairs(l1, l2))
                    continue;
                for (Node* l3 = l2->next; l3 && !made; l3 = l3->next)
                    if (isRule(l3) && pairs(l2, l3))
                        made = SetTable(l1, l2, l3);
            }
        }
        // After a success l1 can hang under the new table, where its next pointer no longer leads
        // through the root's list, so the walk starts again at the head.
        if (made && l1->parent != root)
            l1 = root->firstChild;
        else
            l1 = l1->next;
    }
}

// l1 and l2 bound the header, l2 and l3 the body. The outline and justification tests only read
// the tree, so they come before the merges that change it.
bool RegionDetection::SetTable(Node* l1, Node* l2, Node* l3)
{
    if (!root || !l1 || !l2 || !l3)
        return false;
    const BasicBox<int> all = l1->box + l2->box + l3->box;
    const int reach = height(l1) - 1;
    for (Node* c = root->firstChild; c; c = c->next) {
        if (isLinePiece(c))
            continue;
        // Content that overlaps the outline by more than reach in both directions without lying
        // inside it speaks against a table. Smaller overlaps are tolerated.
        if (c->box.XIntersection(all) > reach && c->box.YIntersection(all) > reach && !LayoutBoxes::holds(all, c->box))
            return false;
    }
    const BasicBox<int> header = l1->box + l2->box;
    const BasicBox<int> body = l2->box + l3->box;
    if (!CheckJustification(KindTableBody, body) || !CheckJustification(KindTableHeader, header))
        return false;
    const int headerParts = MergeXIntersectingSegments(KindTableHeader, KindTableHeader, header);
    const int bodyParts = MergeXIntersectingSegments(KindTableBody, KindTableBodyGraphics, body);
    if (headerParts == 0 || bodyParts == 0)
        return false;
    l1->kind = l2->kind = l3->kind = KindTableRule;
    Node* table = New_Node(root, 0, 0, 4, header + body, KindTable, 0);
    for (Node* c = root->firstChild; c;) {
        // The successor is saved first because moving c changes its links.
        Node* following = c->next;
        if (c != table && LayoutBoxes::holds(table->box, c->box)) {
            Cut_Out_Node(c);
            Insert_Node(c, table);
        }
        c = following;
    }
    return true;
}

// Adds to the counters, so the caller must set them to zero. Only nodes of level 1 are counted; a
// graphic, or a node not held by box, is skipped with everything under it.
void RegionDetection::CheckJustification(Node* node, uint16_t kind, const BasicBox<int>& box, int* left, int* right,
                                         int* centre, int* total) const
{
    if (!node)
        return;
    const int tolerance = constants.wordGapMax;
    for (Node* c = node->firstChild; c; c = c->next) {
        if (c->kind == KindGraphic || !LayoutBoxes::holds(box, c->box))
            continue;
        if (c->level == 1) {
            if (isLinePiece(c))
                continue;
            ++*total;
            // One node can count for several alignments. In a box from 0 to 200 with a tolerance
            // of 5, a node from 2 to 50 counts as left only, one from 3 to 198 as all three.
            const int leftMargin = c->box.xMin - box.xMin;
            const int rightMargin = box.xMax - c->box.xMax;
            if (std::abs(leftMargin) <= tolerance)
                ++*left;
            if (std::abs(rightMargin) <= tolerance)
                ++*right;
            if (std::abs(leftMargin - rightMargin) <= tolerance)
                ++*centre;
            continue;
        }
        if (c->level == 0)
            continue;
        // A node of level 3 passes its own box down, so what it contains is measured against that
        // node and not against the whole area.
        CheckJustification(c, kind, c->level == 3 ? c->box : box, left, right, centre, total);
    }
}

bool RegionDetection::CheckJustification(uint16_t kind, const BasicBox<int>& box) const
{
    int left = 0, right = 0, centre = 0, total = 0;
    CheckJustification(root, kind, box, &left, &right, &centre, &total);
    // With nothing counted the required share would be 0 and each comparison would pass, so this
    // case is refused first.
    if (total <= 0)
        return false;
    const float share = constants.justifyRatio * static_cast<float>(total);
    return left >= share || right >= share || centre >= share;
}

// Merges regions inside box that share x range or lie close together, and returns how many of the
// two kinds remain. Each deletion or successful move changes the list, so the walk then restarts
// at the head.
int RegionDetection::MergeXIntersectingSegments(uint16_t kindA, uint16_t kindB, const BasicBox<int>& box)
{
    if (!root)
        return 0;
    auto eligible = [&](const Node* n) { return !isLinePiece(n) && LayoutBoxes::holds(box, n->box); };
    auto kindFor = [&](const Node* a, const Node* b) {
        const bool graphic = a->kind == KindTableBodyGraphics || a->kind == KindGraphic
                             || (b && (b->kind == KindTableBodyGraphics || b->kind == KindGraphic));
        return graphic ? kindB : kindA;
    };
    Node* c = root->firstChild;
    while (c) {
        if (!eligible(c)) {
            c = c->next;
            continue;
        }
        // Only regions small in both directions are deleted; a long thin one stays.
        if (width(c) < constants.minRegionSide && height(c) < constants.minRegionSide) {
            Delete_Node(&c);
            c = root->firstChild;
            continue;
        }
        Node* partner = nullptr;
        for (Node* o = c->next; o; o = o->next)
            if (eligible(o) && (c->box.XIntersection(o->box) > 0 || c->box.Abs_Dist(o->box) < constants.wordGapMax)) {
                partner = o;
                break;
            }
        if (partner) {
            const uint16_t kind = kindFor(c, partner);
            // If neither direction of the move succeeds, c stays where it is and just receives its
            // kind below.
            if (Move_Node(c, partner, kind) || Move_Node(partner, c, kind)) {
                c = root->firstChild;
                continue;
            }
        }
        c->kind = kindFor(c, nullptr);
        c = c->next;
    }
    int count = 0;
    for (Node* n = root->firstChild; n; n = n->next)
        if (eligible(n) && (n->kind == kindA || n->kind == kindB))
            ++count;
    return count;
}

void RegionDetection::SetFootNotes()
{
    if (!root)
        return;
    SortFirstLayer(root, 0);
    int marked = 0;
    // The limit counts separators that marked at least one block, not those examined.
    for (Node* s = root->firstChild; s && marked < constants.maxFootnoteSeparators; s = s->next) {
        if (s->kind != KindSeparator || width(s) <= height(s))
            continue;
        // A width of 200 and a factor of 0.1 extend the permitted range by 20 on each side.
        const int margin = static_cast<int>(constants.footnoteMargin * width(s));
        const int low = s->box.xMin - margin;
        const int high = s->box.xMax + margin;
        bool any = false;
        for (Node* b = root->firstChild; b; b = b->next) {
            if (b->kind < 4 || b->kind > 7 || b->box.yMin < s->box.yMin || b->box.XIntersection(s->box) == 0)
                continue;
            // The first block outside the range ends the search for this separator; blocks marked
            // before it stay footnotes.
            if (b->box.xMin < low || b->box.xMax > high)
                break;
            b->kind = KindFootnote;
            any = true;
        }
        if (any)
            ++marked;
    }
}
