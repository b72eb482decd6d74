/*
 * Merges, cuts and extends straight runs of a contour's break points, and links such runs in a
 * directed graph. A SectionFr pairs a fraction of the contour with the pixel section between its
 * ends; an operation changes the fraction first and sets the section afterwards, so the two agree
 * on success. The graph keeps its nodes in one circular list and its edges in another, where the
 * edges leaving one node stand side by side from its firstEdge to its lastEdge. Handles turn null
 * when a step leaves the list, and a node can be deleted only after its outgoing edges.
 */
#include "batch/vectorisation/SectionFrGraph.h"
#include "batch/settings/TalvoTracer.h"
#include "batch/vectorisation/PointMath.h"

#include <cmath>

namespace Vectorizers {

namespace {

// The graph's own consistency notes: the call is refused and the graph
// stays as it was, so they are for the log.
void report(const char* text)
{
    Talvo::Tracers::TalvoTracer::note(text);
}

// Walk guard: a contour never has more break points than this.
const int kWalkLimit = 1 << 20;

} // namespace

// ---------------------------------------------------------------- SectionFr

SectionFr::SectionFr(Fraction& f) : fraction(f)
{
    resetSection();
}

SectionFr::SectionFr(ContourBrPoints* contour, BrPoint* start) : fraction(contour, start)
{
    resetSection();
}

// Takes the section from the fraction's present ends. Without a start or an end the section
// becomes the degenerate one, so old ends do not linger.
void SectionFr::resetSection()
{
    BrPoint* end = fraction.End();
    if (fraction.start && end)
        section.init(fraction.start->point, end->point);
    else
        section.clear();
}

// Joins the fractions that follow, one at a time, until this one ends exactly at last. It fails
// when an end lies past last, comes round to the start or has no further fraction behind it. Joins
// made before a failure stay, and setting the section is left to the caller.
bool SectionFr::mergeForward(BrPoint* last)
{
    BrPoint* first = fraction.start;
    for (int guard = kWalkLimit; guard > 0; --guard) {
        BrPoint* end = fraction.End();
        if (!end)
            return false;
        if (end == last)
            return true;
        // Past the target, round the contour, or no fraction beyond.
        if (end == first || !end->IsBetweenSE(*first, *last) || !end->fractionEnd || end->fractionEnd == end)
            return false;
        fraction.MergeWithNext(Fraction::LINE);
        // An unchanged end means the join made no progress, and repeating it would only run down
        // the guard.
        if (fraction.End() == end)
            return false;
    }
    return false;
}

// The section is rebuilt only when the walk arrives at the target; the start has moved to the new
// break point in either case.
bool SectionFr::Merge(BrPoint* from, BrPoint* to)
{
    if (!from || !to)
        return false;
    fraction.start = from;
    const bool reached = mergeForward(to);
    if (reached)
        resetSection();
    return reached;
}

// Tries four spans in turn: the whole one, then without a short front piece, without a short end
// piece, and without both. The first that passes is merged, and dropped pieces are marked GARBAGE.
// cutOff is the greatest length along the contour that a dropped piece may have.
bool SectionFr::Merge(SectionFr& next, float maximumError, int cutOff)
{
    if (!fraction.OnSameContour(next.fraction) || !fraction.start || !next.fraction.start || !fraction.contour)
        return false;
    ContourBrPoints& contour = *fraction.contour;
    BrPoint* first = fraction.start;
    BrPoint* last = next.fraction.End();
    if (!last)
        return false;
    // Looks for the coarsest level at this break point whose error is still allowed. With top 3,
    // errors 0.5, 1, 2, 4 and maximumError 2, level 3 is refused (4 > 2) and level 2 is kept.
    // Level 0 is taken without a test.
    int level = first->top;
    while (level > 0 && contour.errors[level] > maximumError)
        --level;
    BrPoint* successor = first->Next(level);
    BrPoint* fail1 = nullptr;
    // If last comes no later than the next break point on that level, the span counts as straight
    // and IsStraight is not called. fail1 then stays null, which does not matter because this path
    // returns.
    bool straight = successor && last->IsBetweenE(*first, *successor);
    if (!straight)
        straight = contour.IsStraight(*first, *last, maximumError, fail1);
    if (straight) {
        if (!mergeForward(last))
            return false;
        section.init(first->point, last->point);
        // Copied after the section is set, so both objects describe the same merged run and the
        // caller can go on with either.
        next = *this;
        return true;
    }

    // Drop a short piece at the front, at the end, or at both.
    const int frontLevel = fraction.LevelAtFront();
    // The front piece to drop ends at the next break point one level finer than the front's level,
    // or on level 0 when there is nothing finer.
    BrPoint* frontCut = first->Next(frontLevel > 0 ? frontLevel - 1 : 0);
    bool frontTried = false;
    BrPoint* fail2 = nullptr;
    // A front cut at the fraction's own end would drop the whole fraction, so it is not tried.
    // fail2 is filled only inside this branch, hence the frontTried flag tested further down.
    if (frontCut && first->DistanceOnContourForward(*frontCut) <= cutOff && frontCut != fraction.End()) {
        frontTried = true;
        if (contour.IsStraight(*frontCut, *last, maximumError, fail2)) {
            // Cut before merging, so that the joined run begins at frontCut and the short piece
            // stays out of it.
            fraction.CutFront(*frontCut, Fraction::GARBAGE);
            if (!mergeForward(last))
                return false;
            section.init(frontCut->point, last->point);
            next = *this;
            return true;
        }
    }
    const int endLevel = next.fraction.LevelAtEnd();
    BrPoint* endCut = last->Prev(endLevel > 0 ? endLevel - 1 : 0);
    // Nothing has been changed up to here, so giving up leaves both fractions whole. The same
    // frontCut test also covers a next fraction that starts right at the front cut.
    if (!endCut || endCut->DistanceOnContourForward(*last) > cutOff || next.fraction.start == frontCut)
        return false;
    // The test of the whole span failed inside the end piece, so dropping that piece removes the
    // place of failure. The shortened span is accepted on this ground, without another call of
    // IsStraight.
    if (fail1 && fail1->IsBetweenE(*endCut, *last)) {
        next.fraction.CutEnd(*endCut, Fraction::GARBAGE);
        if (!mergeForward(endCut))
            return false;
        section.init(first->point, endCut->point);
        next = *this;
        return true;
    }
    // The same reasoning for both ends: the span from frontCut failed only at a point within the
    // end piece, so the two short pieces go together.
    if (frontTried && fail2 && fail2->IsBetweenE(*endCut, *last)) {
        fraction.CutFront(*frontCut, Fraction::GARBAGE);
        next.fraction.CutEnd(*endCut, Fraction::GARBAGE);
        if (!mergeForward(endCut))
            return false;
        section.init(frontCut->point, endCut->point);
        next = *this;
        return true;
    }
    return false;
}

// Last step shared by the Cut overloads. A null break point or a refused cut returns false with
// the section untouched; otherwise the section keeps the part from the start to x.
bool SectionFr::cutAt(BrPoint* x)
{
    if (!x || !fraction.Cut(*x))
        return false;
    section.init(fraction.start->point, x->point);
    return true;
}

bool SectionFr::Cut(BrPoint* x)
{
    return cutAt(x);
}

// Finds the break point nearest to the given point, going from the coarse polygon to finer levels,
// and cuts there. If none is near enough, the point itself becomes a new break point. tolerance is
// a squared distance, so 4 means 2 pixels.
bool SectionFr::Cut(BasicPoint<int> point, int tolerance)
{
    BrPoint* start = fraction.start;
    BrPoint* end = fraction.End();
    if (!start || !end || !fraction.contour)
        return false;
    int level = fraction.LevelAtFront();
    BrPoint* best = start;
    long long bestD = squaredPointDistance(start->point, point);
    BrPoint* p = start->Next(level);
    for (int guard = kWalkLimit; p && p != start && guard > 0; --guard) {
        const long long d = squaredPointDistance(p->point, point);
        if (d < bestD) {
            best = p;
            bestD = d;
        }
        if (p == end)
            break;
        p = p->Next(level);
    }
    // Each round goes one level finer. It first steps back one break point on the old level,
    // because the nearest finer one may lie on either side of the coarse best.
    while (bestD > tolerance && level > 0) {
        const int oldLevel = level--;
        BrPoint* q = best->Prev(oldLevel);
        if (!q)
            break;
        best = q;
        // The distance restarts from the step back, even if that is farther away, and the forward
        // walk has to win it back.
        bestD = squaredPointDistance(q->point, point);
        BrPoint* probe = q;
        for (int guard = kWalkLimit; guard > 0; --guard) {
            BrPoint* n = probe->Next(level);
            if (!n || n == start)
                break;
            const long long d = squaredPointDistance(n->point, point);
            // A break point that is no nearer ends the walk only when it is more than 3 pixels
            // (squared 9) from the best so far, so small wiggles around the best are stepped over.
            if (d < bestD) {
                best = n;
                bestD = d;
            } else if (squaredPointDistance(best->point, n->point) > 9) {
                break;
            }
            probe = n;
            if (n == end)
                break;
        }
    }
    // The descent follows the coarse polygon: on a straight fraction whose
    // coarse side runs from its start to its end it stops at once, before
    // the start, though the contour passes the point on the way. The
    // nearest break point of the fraction itself, at level 0, then.
    if (bestD >= tolerance) {
        BrPoint* p0 = start;
        for (int guard = kWalkLimit; p0 && guard > 0; --guard) {
            const long long d = squaredPointDistance(p0->point, point);
            if (d < bestD) {
                best = p0;
                bestD = d;
            }
            if (p0 == end)
                break;
            p0 = p0->Next(0);
            if (p0 == start)
                break;
        }
    }
    // An existing break point is used as it is only when its squared distance is strictly below
    // the tolerance.
    if (bestD >= tolerance) {
        BrPoint* after = best->Next(0);
        if (after) {
            // Decides on which side of best the point belongs. With best (10, 0), its successor
            // (20, 0), its predecessor (0, 0) and the point (7, 0), the foot falls before (10, 0),
            // so the insertion goes after (0, 0) to keep the contour's order.
            const Section s(best->point, after->point);
            if (s.relationTo(point, 0).position != PointRelation::Between && best->Prev(0))
                best = best->Prev(0);
        }
        // If no break point could be inserted, the cut falls back on the existing one.
        BrPoint* inserted = fraction.contour->InsertAfter(best, point);
        if (inserted)
            best = inserted;
    }
    return cutAt(best);
}

// Cuts somewhere in the gap from a to b: at a break point already inside it, or at a new one in
// the middle when the contour steps right over the gap. The points must be given in the contour's
// direction, since places are judged along the section from a to b.
bool SectionFr::Cut(BasicPoint<int> a, BasicPoint<int> b, int tolerance)
{
    if (squaredPointDistance(a, b) < tolerance) {
        // Two feet on a level or upright section always share a coordinate:
        // only one point gives no place to cut.
        if (a == b)
            return false;
        return Cut(midpointOf(a, b), tolerance);
    }
    BrPoint* start = fraction.start;
    BrPoint* end = fraction.End();
    if (!start || !end || !fraction.contour)
        return false;
    const Section ab(a, b);
    // Break points are sorted by where their foot falls on the gap: BeforeFirst is ahead of a,
    // BeyondSecond is past b.
    auto place = [&](BrPoint* p) { return ab.relationTo(p->point, tolerance).position; };
    int level = fraction.LevelAtFront();
    BrPoint* current = start;
    BrPoint* next = current->Next(level);
    // Moves the pair current, next forward on the present level while next has not yet passed a.
    // It stops with next at the fraction's end at the latest, and works on the outer variables, so
    // a finer level resumes from where the coarser one stopped.
    auto walk = [&]() {
        for (int guard = kWalkLimit; next && next != end && guard > 0; --guard) {
            if (place(current) != PointRelation::BeforeFirst)
                break;
            const PointRelation::PrPointRelationEnum n = place(next);
            if (n != PointRelation::BeforeFirst && n != PointRelation::AtFirst)
                break;
            current = next;
            next = next->Next(level);
        }
    };
    walk();
    if (!next)
        return false;
    while (place(current) == PointRelation::BeforeFirst) {
        // current is ahead of the gap and next is not past it, so next is a place to cut.
        // Otherwise the step jumps the gap and a finer level is searched from the same current.
        if (place(next) != PointRelation::BeyondSecond)
            return cutAt(next);
        if (level == 0)
            break;
        --level;
        next = current->Next(level);
        if (!next)
            return false;
        walk();
    }
    // Reached with next past the gap when current already stands at its edge, or when level 0
    // still jumps it. For a (10, 0), b (20, 0) and neighbouring break points at x 5 and 30, the
    // new break point goes to the midpoint (15, 0).
    if (place(next) == PointRelation::BeyondSecond) {
        const PointRelation::PrPointRelationEnum c = place(current);
        if (c == PointRelation::AtFirst || c == PointRelation::Between)
            return cutAt(current);
        if (c == PointRelation::BeforeFirst)
            return cutAt(fraction.contour->InsertAfter(current, midpointOf(a, b)));
    }
    return cutAt(next);
}

// Grows the fraction over its neighbours, first forwards and then backwards, as long as their far
// ends stay near the section's line. The section is not updated during the loops, so distances
// refer to the original line and cannot drift along a slow curve.
bool SectionFr::Extend(SectionFr other, float maximumDistance)
{
    if (!fraction.start)
        return false;
    bool changed = false;
    for (int guard = kWalkLimit; guard > 0; --guard) {
        // Stops at the contour's end, on coming round to itself, at a fraction already in use, and
        // at the other section's own fraction.
        Fraction candidate = fraction.Next();
        if (!candidate.start || candidate == fraction || candidate.Used() || candidate == other.fraction)
            break;
        // Written as a negated less-than so that a distance that is not a number also stops the
        // growth.
        if (!(SectionMetrics::lineDistance(section, candidate.Last()) < maximumDistance))
            break;
        // Marked before the join, while candidate still stands for a separate fraction.
        candidate.SetUsed();
        fraction.MergeWithNext(Fraction::UNDEFINED);
        changed = true;
    }
    for (int guard = kWalkLimit; guard > 0; --guard) {
        Fraction candidate = fraction.Prev();
        if (!candidate.start || candidate == fraction || candidate.Used() || candidate == other.fraction)
            break;
        // The far end of the fraction before is its first break point.
        const BasicPoint<int> far = candidate.start->point;
        if (!(SectionMetrics::lineDistance(section, far) < maximumDistance))
            break;
        // Growing backwards must not run past the second end of the other section; the 4 is a
        // squared tolerance, 2 pixels.
        if (other.section.relationTo(far, 4).position == PointRelation::BeyondSecond)
            break;
        candidate.SetUsed();
        fraction.MergeWithPrev(Fraction::UNDEFINED);
        changed = true;
    }
    resetSection();
    return changed;
}

// ---------------------------------------------------------------- handles

int SectionFrGraphNode::NumOfEdges() const
{
    int n = 0;
    // The edge list is circular and shared by all nodes, so the walk has to stop at lastEdge;
    // going on would enter another node's edges.
    for (SectionFrEdge* e = p->firstEdge; e; e = e == p->lastEdge ? nullptr : e->next)
        ++n;
    return n;
}

// Steps within this node's own edges and turns the handle null after the last. An edge of another
// node is reported and left as it is; a null handle stays null.
void SectionFrGraphNode::NextEdge(SectionFrGraphEdge& e) const
{
    if (e.p && e.p->from != p) {
        report("NextEdge: Node is not owner of edge");
        return;
    }
    if (e.p)
        e.p = e.p == p->lastEdge ? nullptr : e.p->next;
}

void SectionFrGraphNode::PrevEdge(SectionFrGraphEdge& e) const
{
    if (e.p && e.p->from != p) {
        report("PrevEdge: Node is not owner of edge");
        return;
    }
    if (e.p)
        e.p = e.p == p->firstEdge ? nullptr : e.p->prev;
}

// ---------------------------------------------------------------- graph, nodes

SectionFrGraph::~SectionFrGraph()
{
    Clear();
}

// Leaves mFirstNode alone. Linking before the first node therefore appends at the end of the
// circle, and a caller that wants a new head must set it itself.
void SectionFrGraph::linkNodeBefore(SectionFrNode* at, SectionFrNode* n)
{
    n->next = at;
    n->prev = at->prev;
    at->prev->next = n;
    at->prev = n;
}

SectionFrGraphNode SectionFrGraph::AppendNode(SectionFr& value)
{
    SectionFrNode* n = new SectionFrNode();
    n->value = value;
    if (!mFirstNode) {
        n->prev = n->next = n;
        mFirstNode = n;
    } else {
        linkNodeBefore(mFirstNode, n);
    }
    return SectionFrGraphNode(n);
}

// In a circle the place after the last node is also the place before the first, so an append
// followed by moving the head is enough.
SectionFrGraphNode SectionFrGraph::PrependNode(SectionFr& value)
{
    SectionFrGraphNode n = AppendNode(value);
    mFirstNode = n.p;
    return n;
}

// After the last node, next is the head, and linking before it without moving the head makes the
// new node the last one.
SectionFrGraphNode SectionFrGraph::InsertNodeAfter(SectionFrGraphNode node, SectionFr& value)
{
    if (node.Null()) {
        report("InsertNodeafter: Null node");
        return SectionFrGraphNode();
    }
    SectionFrNode* n = new SectionFrNode();
    n->value = value;
    linkNodeBefore(node.p->next, n);
    return SectionFrGraphNode(n);
}

SectionFrGraphNode SectionFrGraph::InsertNodeBefore(SectionFrGraphNode node, SectionFr& value)
{
    if (node.Null()) {
        report("InsertNodeBefore: Null node");
        return SectionFrGraphNode();
    }
    SectionFrNode* n = new SectionFrNode();
    n->value = value;
    linkNodeBefore(node.p, n);
    if (node.p == mFirstNode)
        mFirstNode = n;
    return SectionFrGraphNode(n);
}

// Removes a node without outgoing edges and moves the handle to the previous node for a negative
// direction, else to the next, so a loop can delete while it walks. The handle turns null at the
// list's end.
void SectionFrGraph::Delete(SectionFrGraphNode& node, int direction)
{
    if (node.Null()) {
        report("Delete: Null node");
        return;
    }
    if (node.p->firstEdge) {
        report("Delete: Node with edges");
        return;
    }
    SectionFrNode* n = node.p;
    SectionFrNode* moved;
    // Worked out before unlinking, because the test for the list's end needs the old head and the
    // old links.
    if (direction < 0)
        moved = n == mFirstNode ? nullptr : n->prev;
    else
        moved = n->next == mFirstNode ? nullptr : n->next;
    if (n->next == n) {
        mFirstNode = nullptr;
        moved = nullptr;
    } else {
        n->prev->next = n->next;
        n->next->prev = n->prev;
        if (n == mFirstNode)
            mFirstNode = n->next;
    }
    delete n;
    node.p = moved;
}

bool SectionFrGraph::Owns(SectionFrGraphNode node) const
{
    if (!node.p || !mFirstNode)
        return false;
    SectionFrNode* n = mFirstNode;
    do {
        if (n == node.p)
            return true;
        n = n->next;
    } while (n != mFirstNode);
    return false;
}

int SectionFrGraph::NumOfNodes() const
{
    if (!mFirstNode)
        return 0;
    int count = 0;
    SectionFrNode* n = mFirstNode;
    do {
        ++count;
        n = n->next;
    } while (n != mFirstNode);
    return count;
}

// The circle has no null link, so arriving at the head again is what marks the end.
void SectionFrGraph::Next(SectionFrGraphNode& node) const
{
    if (node.p)
        node.p = node.p->next == mFirstNode ? nullptr : node.p->next;
}

void SectionFrGraph::Prev(SectionFrGraphNode& node) const
{
    if (node.p)
        node.p = node.p == mFirstNode ? nullptr : node.p->prev;
}

// ---------------------------------------------------------------- graph, edges

SectionFrEdge* SectionFrGraph::newEdge(SectionFrNode* from, SectionFrNode* to)
{
    SectionFrEdge* e = new SectionFrEdge();
    e->from = from;
    e->to = to;
    return e;
}

void SectionFrGraph::linkEdgeAfter(SectionFrEdge* at, SectionFrEdge* e)
{
    e->prev = at;
    e->next = at->next;
    at->next->prev = e;
    at->next = e;
}

void SectionFrGraph::linkEdgeBefore(SectionFrEdge* at, SectionFrEdge* e)
{
    e->next = at;
    e->prev = at->prev;
    at->prev->next = e;
    at->prev = e;
}

// Keeps a node's edges side by side: a further edge goes right after the node's last one, a first
// edge goes to the end of the whole list. Null nodes give a null handle.
SectionFrGraphEdge SectionFrGraph::AddEdge(SectionFrGraphNode from, SectionFrGraphNode to)
{
    if (from.Null() || to.Null())
        return SectionFrGraphEdge();
    if (from.p->lastEdge)
        return InsertEdgeAfter(SectionFrGraphEdge(from.p->lastEdge), from, to);
    SectionFrEdge* e = newEdge(from.p, to.p);
    if (!mFirstEdge) {
        e->prev = e->next = e;
        mFirstEdge = e;
    } else {
        linkEdgeBefore(mFirstEdge, e);
    }
    from.p->firstEdge = from.p->lastEdge = e;
    return SectionFrGraphEdge(e);
}

// The given edge must already leave from, or the new one would land among another node's edges. A
// refused call returns the given edge, not a new one.
SectionFrGraphEdge SectionFrGraph::InsertEdgeAfter(SectionFrGraphEdge edge, SectionFrGraphNode from,
                                                   SectionFrGraphNode to)
{
    if (edge.Null() || from.Null() || to.Null() || edge.p->from != from.p) {
        report("InsertEdgeAfter: Occupied edge");
        return edge;
    }
    SectionFrEdge* e = newEdge(from.p, to.p);
    linkEdgeAfter(edge.p, e);
    if (from.p->lastEdge == edge.p)
        from.p->lastEdge = e;
    return SectionFrGraphEdge(e);
}

SectionFrGraphEdge SectionFrGraph::InsertEdgeBefore(SectionFrGraphEdge edge, SectionFrGraphNode from,
                                                    SectionFrGraphNode to)
{
    if (edge.Null() || from.Null() || to.Null() || edge.p->from != from.p) {
        report("InsertEdgeBefore: Occupied edge");
        return edge;
    }
    SectionFrEdge* e = newEdge(from.p, to.p);
    linkEdgeBefore(edge.p, e);
    if (from.p->firstEdge == edge.p)
        from.p->firstEdge = e;
    // Without this the new edge would count as the last of the whole list, cut off from the rest
    // of its node's edges.
    if (mFirstEdge == edge.p)
        mFirstEdge = e;
    return SectionFrGraphEdge(e);
}

// The returned handle is the edge from a to b; the opposite one is reached through its pair. With
// a null node both handles are null and MakePair does nothing.
SectionFrGraphEdge SectionFrGraph::AddDoubleEdge(SectionFrGraphNode a, SectionFrGraphNode b)
{
    SectionFrGraphEdge ab = AddEdge(a, b);
    SectionFrGraphEdge ba = AddEdge(b, a);
    MakePair(ab, ba);
    return ab;
}

void SectionFrGraph::MakePair(SectionFrGraphEdge e1, SectionFrGraphEdge e2)
{
    if (e1.Null() || e2.Null())
        return;
    e1.p->pair = e2.p;
    e2.p->pair = e1.p;
}

// Shrinks the owner's range, releases the partner, unlinks and frees the edge, then moves the
// handle as for nodes. The handle may move on to an edge of another node, since it follows the
// whole list.
void SectionFrGraph::Delete(SectionFrGraphEdge& edge, int direction)
{
    if (edge.Null()) {
        report("Delete: Null edge");
        return;
    }
    SectionFrEdge* e = edge.p;
    SectionFrNode* owner = e->from;
    if (owner->firstEdge == e && owner->lastEdge == e) {
        owner->firstEdge = owner->lastEdge = nullptr;
    } else if (owner->firstEdge == e) {
        // Since a node's edges are adjacent, the neighbour taken here belongs to the same owner.
        owner->firstEdge = e->next;
    } else if (owner->lastEdge == e) {
        owner->lastEdge = e->prev;
    }
    // The partner lives on as a single edge and must not keep a pointer to freed memory.
    if (e->pair)
        e->pair->pair = nullptr;
    SectionFrEdge* moved;
    if (direction < 0)
        moved = e == mFirstEdge ? nullptr : e->prev;
    else
        moved = e->next == mFirstEdge ? nullptr : e->next;
    if (e->next == e) {
        mFirstEdge = nullptr;
        moved = nullptr;
    } else {
        e->prev->next = e->next;
        e->next->prev = e->prev;
        if (e == mFirstEdge)
            mFirstEdge = e->next;
    }
    delete e;
    edge.p = moved;
}

void SectionFrGraph::DeleteDouble(SectionFrGraphEdge& edge, int direction)
{
    if (edge.Null()) {
        report("Delete: Null edge");
        return;
    }
    // Read before the first Delete, which frees the edge that holds this pointer.
    SectionFrEdge* pair = edge.p->pair;
    Delete(edge, direction);
    if (!pair)
        return;
    if (edge.p == pair) {
        // The handle would name the pair about to go: step past it.
        SectionFrGraphEdge other(pair);
        Delete(other, direction);
        edge = other;
        return;
    }
    SectionFrGraphEdge other(pair);
    Delete(other, direction);
}

void SectionFrGraph::ClearEdges()
{
    while (mFirstEdge) {
        SectionFrGraphEdge e(mFirstEdge);
        Delete(e, 1);
    }
}

// Deletes only the edges that leave the node; those arriving from other nodes stay. Each Delete
// moves firstEdge on and the last one sets it to null, which ends the loop.
void SectionFrGraph::ClearEdges(SectionFrGraphNode node)
{
    if (node.Null())
        return;
    while (node.p->firstEdge) {
        SectionFrGraphEdge e(node.p->firstEdge);
        Delete(e, 1);
    }
}

// Edges go first: Delete refuses a node that still has edges, and the node loop would then never
// end.
void SectionFrGraph::Clear()
{
    ClearEdges();
    while (mFirstNode) {
        SectionFrGraphNode n(mFirstNode);
        Delete(n, 1);
    }
}

bool SectionFrGraph::Owns(SectionFrGraphEdge edge) const
{
    if (!edge.p || !mFirstEdge)
        return false;
    SectionFrEdge* e = mFirstEdge;
    do {
        if (e == edge.p)
            return true;
        e = e->next;
    } while (e != mFirstEdge);
    return false;
}

int SectionFrGraph::NumOfEdges() const
{
    if (!mFirstEdge)
        return 0;
    int count = 0;
    SectionFrEdge* e = mFirstEdge;
    do {
        ++count;
        e = e->next;
    } while (e != mFirstEdge);
    return count;
}

void SectionFrGraph::Next(SectionFrGraphEdge& edge) const
{
    if (edge.p)
        edge.p = edge.p->next == mFirstEdge ? nullptr : edge.p->next;
}

void SectionFrGraph::Prev(SectionFrGraphEdge& edge) const
{
    if (edge.p)
        edge.p = edge.p == mFirstEdge ? nullptr : edge.p->prev;
}

} // namespace Vectorizers
