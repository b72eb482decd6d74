/*
 * Links sections that run in opposite directions close beside each other, like the two sides of a
 * drawn line, then thins those links out towards single pairs. createEdges tests each line section
 * against earlier ones in the ring, and makeNeighbours keeps a node's edges in order along its
 * section. cutsAndMerges comes afterwards, since it treats a node without edges as isolated: it
 * walks the ring and joins, cuts or prunes neighbours. During that walk mWalk and mIndex are
 * shared state, so a changed section and an inserted or deleted node must be reported through
 * sectionChanged, nodeInserted and deleteNode.
 */
#include "batch/vectorisation/SectionGraph.h"
#include "batch/vectorisation/PointMath.h"
#include "batch/geometry/BoxGrid.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace Vectorizers {

namespace {

// The smaller of the two end-pair sums of squared distances.
long long endPairSum(const Section& n, const Section& m)
{
    const long long straight = squaredPointDistance(n.first, m.first) + squaredPointDistance(n.second, m.second);
    const long long crossed = squaredPointDistance(n.first, m.second) + squaredPointDistance(n.second, m.first);
    return std::min(straight, crossed);
}

// Index of the nearest end pair: 0 (s1,u1), 1 (s1,u2), 2 (s2,u1), 3 (s2,u2).
int nearestPair(const Section& s, const Section& u)
{
    // The index carries both choices: index / 2 picks the end of s and index % 2 the end of u.
    // checkDirection relies on this layout.
    const long long d[4] = {squaredPointDistance(s.first, u.first), squaredPointDistance(s.first, u.second),
                            squaredPointDistance(s.second, u.first), squaredPointDistance(s.second, u.second)};
    int best = 0;
    // The strict comparison leaves a tie with the lower index.
    for (int i = 1; i < 4; ++i)
        if (d[i] < d[best])
            best = i;
    return best;
}

// Foot of the perpendicular from p on the endless line through s; it may lie beyond the ends of s.
// With slope 1, intercept 0 and p = (4, 0), x is (4 + 0) / 2 = 2 and the foot is (2, 2). The casts
// drop the fraction rather than round.
BasicPoint<int> projectOn(const Section& s, const BasicPoint<int>& p)
{
    // A vertical section has no usable slope, so its foot is taken directly.
    if (s.first.x == s.second.x)
        return BasicPoint<int>(s.first.x, p.y);
    const float slope = s.slope;
    const float x = (p.x + slope * (p.y - s.intercept)) / (1.0f + slope * slope);
    const float y = slope * x + s.intercept;
    return BasicPoint<int>(static_cast<int>(x), static_cast<int>(y));
}

// Bounds the loops that change the graph while they follow it; a loop that uses it up just stops.
// neighbourReach also gives up at this size.
const int kStepLimit = 100000;

} // namespace

// ---------------------------------------------------------------- groups

bool SectionGraphNodeGroupBuilder::known(const SectionGraphNode& node) const
{
    return std::find(mVisited.begin(), mVisited.end(), node) != mVisited.end();
}

// Walks everything reachable from node, depth first, with its own stack instead of recursion.
// mVisited stops cycles, which double edges make certain.
void SectionGraphNodeGroupBuilder::add(SectionGraphNode& node)
{
    std::vector<SectionGraphNode> stack(1, node);
    while (!stack.empty()) {
        SectionGraphNode n = stack.back();
        stack.pop_back();
        if (n.Null() || known(n))
            continue;
        mVisited.push_back(n);
        const int length = n.Value().section.length;
        auto same = [&](const SectionGraphNode& k) { return k.Value().section.length == length; };
        // One node stands for each length: a later node of equal length is visited and followed
        // but not listed. Inserting at upper_bound keeps mNodes sorted by the comparison.
        if (std::find_if(mNodes.begin(), mNodes.end(), same) == mNodes.end()) {
            mNodes.insert(std::upper_bound(mNodes.begin(), mNodes.end(), n, SectionGraphNodeComparison()), n);
        }
        std::vector<SectionGraphNode> targets;
        for (SectionGraphEdge e = n.FirstEdge(); !e.Null(); n.NextEdge(e))
            targets.push_back(e.ToNode());
        // Pushed in reverse so that the target of the first edge is popped first. This order
        // decides which of several equally long nodes is listed.
        for (auto it = targets.rbegin(); it != targets.rend(); ++it)
            stack.push_back(*it);
    }
}

// ---------------------------------------------------------------- node index

// The nodes' section boxes in a grid, with keys that follow the ring, so
// that the earlier nodes near a section are found without a walk over the
// ring. Merges, cuts and deletions report what they change; when the keys
// between two neighbours run out the index goes stale and is made again.
class SectionGraph::NodeIndex {
public:
    // collect runs inside the initializer of mGrid and fills mNodes, mKeys and mIds, so those
    // three must stay declared before mGrid.
    NodeIndex(const SectionGraph& graph, int reach) : mReach(reach), mGrid(collect(graph), std::max(8, reach)) {}

    bool stale() const { return mStale; }

    // To be called after the section has its new value, because the box is read from the node
    // here. A node without an id makes the index stale.
    void changed(const SectionFrNode* node)
    {
        const auto it = mIds.find(node);
        if (it == mIds.end()) {
            mStale = true;
            return;
        }
        mGrid.refile(it->second, boxOf(node));
    }

    // Expects the node to be linked into the ring already, as its key comes from its two
    // neighbours. The ring is circular, so only a comparison with first tells whether a neighbour
    // is a real one or the wrap-around.
    void inserted(SectionFrNode* node, const SectionFrNode* first)
    {
        const bool hasPrevious = node != first;
        const bool hasNext = node->next != first;
        const int previous = hasPrevious ? idOf(node->prev) : -1;
        const int next = hasNext ? idOf(node->next) : -1;
        if ((hasPrevious && previous < 0) || (hasNext && next < 0) || (!hasPrevious && !hasNext)) {
            mStale = true;
            return;
        }
        long long key;
        // An end of the ring has open room and takes a full step; elsewhere the key halves the
        // gap. Between keys 0 and 1048576 a node gets 524288, and 20 insertions directly after the
        // same node fit before the gap is used up.
        if (!hasNext)
            key = mKeys[static_cast<size_t>(previous)] + kKeyStep;
        else if (!hasPrevious)
            key = mKeys[static_cast<size_t>(next)] - kKeyStep;
        else
            key = mKeys[static_cast<size_t>(previous)]
                  + (mKeys[static_cast<size_t>(next)] - mKeys[static_cast<size_t>(previous)]) / 2;
        // Keys must rise strictly along the ring, or earlierNear could not tell earlier from later
        // nodes. A midpoint that falls on a neighbour's key means the gap is spent.
        if ((hasPrevious && key <= mKeys[static_cast<size_t>(previous)])
            || (hasNext && key >= mKeys[static_cast<size_t>(next)])) {
            mStale = true;
            return;
        }
        const int id = static_cast<int>(mNodes.size());
        mNodes.push_back(node);
        mKeys.push_back(key);
        mIds[node] = id;
        mGrid.refile(id, boxOf(node));
    }

    // The slot is emptied, not erased, since ids are positions in mNodes and the grid may still
    // return this one. The pointer must leave mIds because a later node can be allocated at the
    // same address.
    void removed(const SectionFrNode* node)
    {
        const auto it = mIds.find(node);
        if (it == mIds.end())
            return;
        mNodes[static_cast<size_t>(it->second)] = nullptr;
        mIds.erase(it);
    }

    // The nodes before node in the ring whose section boxes lie within the
    // reach of node's, in ring order; false when node is not known.
    bool earlierNear(const SectionFrNode* node, std::vector<SectionGraphNode>& out)
    {
        out.clear();
        const int id = idOf(node);
        if (id < 0)
            return false;
        // Ids follow the order of creation, not the ring, once nodes have been inserted. The key
        // therefore decides what counts as earlier, and the sort below restores ring order.
        const long long key = mKeys[static_cast<size_t>(id)];
        mGrid.near(boxOf(node), mReach, mNear);
        mFound.clear();
        for (int j : mNear)
            if (mNodes[static_cast<size_t>(j)] && mKeys[static_cast<size_t>(j)] < key)
                mFound.emplace_back(mKeys[static_cast<size_t>(j)], j);
        std::sort(mFound.begin(), mFound.end());
        for (const auto& found : mFound)
            out.emplace_back(mNodes[static_cast<size_t>(found.second)]);
        return true;
    }

private:
    // Room left between neighbouring keys for nodes that cuts insert later.
    static const long long kKeyStep = 1LL << 20;

    static BasicBox<int> boxOf(const SectionFrNode* node)
    {
        return BasicBox<int>(node->value.section.first, node->value.section.second);
    }

    int idOf(const SectionFrNode* node) const
    {
        const auto it = mIds.find(node);
        return it == mIds.end() ? -1 : it->second;
    }

    // Fills the id tables as a side effect and returns the boxes in the same order, so that box i
    // belongs to id i.
    std::vector<BasicBox<int>> collect(const SectionGraph& graph)
    {
        std::vector<BasicBox<int>> boxes;
        for (SectionGraphNode n = graph.FirstNode(); !n.Null(); graph.Next(n)) {
            mIds[n.p] = static_cast<int>(mNodes.size());
            mKeys.push_back(static_cast<long long>(mNodes.size()) * kKeyStep);
            mNodes.push_back(n.p);
            boxes.push_back(boxOf(n.p));
        }
        return boxes;
    }

    int mReach;
    std::vector<SectionFrNode*> mNodes; // null once deleted
    // Parallel to mNodes; rises along the ring for the live nodes.
    std::vector<long long> mKeys;
    std::unordered_map<const SectionFrNode*, int> mIds;
    Geometry::BoxGrid mGrid;
    // Working storage of earlierNear, kept as a member to reuse its memory between calls.
    std::vector<int> mNear;
    std::vector<std::pair<long long, int>> mFound;
    // Once set it stays set; earlierNodesNear replaces the whole index.
    bool mStale = false;
};

// ---------------------------------------------------------------- set-up

SectionGraph::SectionGraph()
    : mAngleTolerance(45), mParallelAngle(10), mDistanceTolerance(3), mAvgCharSize(-1), mLineLimit(500),
      mNarrowEndLimit(500), mWideEndLimit(500), mMergeError(3.0f), mMergeCutOff(5), mMinPieceLength(10)
{
}

// Defined here because NodeIndex is a complete type only after its definition above, which
// destroying the owned index needs.
SectionGraph::~SectionGraph() = default;

// Derives the limits from the average character size. A size of 60 gives w = 9 and m = 24, while
// 75 gives w = 10 and m = 30. Without a known size (0 or less) w is the caller's maximum and m is
// 0. Both go through configureLineWidth before they are stored.
void SectionGraph::configureMaxLineWidth(int maximumLineWidth)
{
    const int c = mAvgCharSize;
    int w = c <= 0 ? maximumLineWidth : c <= 50 ? 8 : c <= 70 ? 9 : 10;
    configureLineWidth(w);
    mLineLimit = w;
    mNarrowEndLimit = w;
    int m = std::min(30, static_cast<int>(0.4 * c));
    if (m < 0)
        m = 0;
    configureLineWidth(m);
    mWideEndLimit = m;
}

// The tolerances are stored before the edges are made because the tests read them from the
// members, and cutsAndMerges goes on using them later.
void SectionGraph::createEdges(int angleTolerance, int squaredDistanceTolerance, int parallelAngle,
                               int maximumLineWidth)
{
    mAngleTolerance = angleTolerance;
    mDistanceTolerance = squaredDistanceTolerance;
    mParallelAngle = parallelAngle;
    configureMaxLineWidth(maximumLineWidth);
    createEdges();
}

// Accepts a pair that is clearly narrower at one end, each end having its own limit. Offsets 16
// and 36 pass the ratio test, as 0.5625 * 36 is cut to 20 and 16 < 20; 25 and 36 do not. Equal
// offsets fail, two zeros included.
bool SectionGraph::checkWedgeWidth(const SectionRelation& relation) const
{
    const long long a = relation.offset1;
    const long long b = relation.offset2;
    const long long low = std::min(a, b);
    const long long high = std::max(a, b);
    return low < static_cast<long long>(0.5625 * high) && low <= mNarrowEndLimit && high <= mWideEndLimit;
}

// The sum of both offsets is the usual test; a pair too wide for it can still pass as a wedge.
bool SectionGraph::widthFits(const SectionRelation& relation) const
{
    if (static_cast<long long>(relation.offset1) + relation.offset2 <= mLineLimit)
        return true;
    return checkWedgeWidth(relation);
}

// Sorts relation bits into types 1 to 4, which makeNeighbours stores in the top byte of edge
// labels. There 0 means that no neighbouring edge was found on that side.
int SectionGraph::getConnectionType(int relation)
{
    if (!(relation & SectionRelation::Parallel))
        return 3;
    if (!(relation & SectionRelation::TouchesLine))
        return 1;
    if (relation & (SectionRelation::ExtendsBeforeFirst | SectionRelation::ExtendsBeyondSecond))
        return 4;
    return 2;
}

// Takes the ends left over after the nearest pair is matched and asks whether they are apart too.
// False means the sections nearly coincide at both ends, and areNeighbours then ignores which side
// they lie on.
bool SectionGraph::checkDirection(SectionGraphNode& n, SectionGraphNode& m) const
{
    const Section& s = n.Value().section;
    const Section& u = m.Value().section;
    if (s.length <= 10 && u.length <= 10)
        return true;
    const int nearest = nearestPair(s, u);
    const BasicPoint<int>& sOther = nearest < 2 ? s.second : s.first;
    const BasicPoint<int>& uOther = nearest % 2 == 0 ? u.second : u.first;
    return sOther.distance(uOther) > 2;
}

bool SectionGraph::areNeighbours(SectionGraphNode& n, SectionGraphNode& m, bool sideTest, bool sideBySide)
{
    Section& s = n.Value().section;
    Section& u = m.Value().section;
    const SectionRelation r = s.relationTo(u, mAngleTolerance, mDistanceTolerance);
    // Two sides of one line run in opposite directions, so a pair of the same orientation is
    // refused. cutBetweenNbs depends on this when it picks the facing ends.
    if (r.relation == 0 || (r.relation & SectionRelation::SameOrientation))
        return false;
    // Without sideBySide the sections must practically lie on each other: end offsets of (1, 1)
    // and (1, 0) sum to 3 and pass, two of (1, 1) sum to 4 and fail.
    if (sideBySide ? !s.isSideBySide(u, mDistanceTolerance) : endPairSum(s, u) > 3)
        return false;
    if (!widthFits(r))
        return false;
    if (sideTest && checkDirection(n, m) && (r.relation & SectionRelation::FirstSide))
        return false;
    return true;
}

// Must remain an upper bound for what areNeighbours accepts; if that test is widened and this is
// not, the grid searches lose pairs. With the constructor's limits of 500 and tolerance of 3 the
// result is 23 + 2 + 4 = 29. On -1 the callers fall back to the full scan.
int SectionGraph::neighbourReach() const
{
    // Side by side with both ends' squared offsets within the width limits:
    // some point of the other lies within the widest offset, plus the end
    // tolerance, of this section; a few pixels more for the rounded feet.
    const double widest = std::max({0.0, static_cast<double>(mLineLimit), static_cast<double>(mWideEndLimit)});
    const double ends = std::max(0.0, static_cast<double>(mDistanceTolerance));
    const double reach = std::ceil(std::sqrt(widest)) + std::ceil(std::sqrt(ends)) + 4;
    return reach >= kStepLimit ? -1 : static_cast<int>(reach);
}

void SectionGraph::createEdgesByScan()
{
    mPairTests = 0;
    for (SectionGraphNode n = FirstNode(); !n.Null(); Next(n)) {
        // Only the low byte holds the kind of node; flags above it must not disturb the
        // comparison. The earlier node m is taken whatever its status.
        if ((n.GetStatus() & 0xFF) != LineStatus)
            continue;
        for (SectionGraphNode m = FirstNode(); !m.Null() && m != n; Next(m), ++mPairTests)
            if (areNeighbours(n, m, true, true))
                makeNeighbours(n, m);
    }
}

void SectionGraph::createEdges()
{
    std::vector<SectionGraphNode> nodes;
    for (SectionGraphNode n = FirstNode(); !n.Null(); Next(n))
        nodes.push_back(n);
    const int reach = neighbourReach();
    if (reach < 0 || nodes.size() < 64) {
        createEdgesByScan();
        return;
    }
    // The same pairs in the same order as the scan over all earlier nodes,
    // taking only the nodes near enough to pass.
    mPairTests = 0;
    std::vector<BasicBox<int>> boxes;
    boxes.reserve(nodes.size());
    for (SectionGraphNode& n : nodes)
        boxes.emplace_back(n.Value().section.first, n.Value().section.second);
    const Geometry::BoxGrid grid(boxes, std::max(8, reach));
    std::vector<int> near;
    // The order of pairs matters, because makeNeighbours accepts or drops edges depending on those
    // already made. Box and node share the index i, so j from the grid can index nodes directly.
    for (size_t i = 0; i < nodes.size(); ++i) {
        if ((nodes[i].GetStatus() & 0xFF) != LineStatus)
            continue;
        grid.near(boxes[i], reach, near, static_cast<int>(i));
        for (int j : near) {
            ++mPairTests;
            if (areNeighbours(nodes[i], nodes[static_cast<size_t>(j)], true, true))
                makeNeighbours(nodes[i], nodes[static_cast<size_t>(j)]);
        }
    }
}

// ---------------------------------------------------------------- neighbours

void SectionGraph::deleteEdge(SectionGraphNode& n, SectionGraphEdge& edge)
{
    // The successor has to be found before the deletion, while edge is still linked.
    SectionGraphEdge following = edge;
    n.NextEdge(following);
    SectionGraphEdge doomed = edge;
    DeleteDouble(doomed, 1);
    // The remembered edge may have been the pair of the deleted one.
    if (!following.Null() && !Owns(following))
        following = SectionGraphEdge();
    if (!following.Null() && following.FromNode() != n)
        following = SectionGraphEdge();
    // The top byte described the connection to the edge just removed, so it is cleared; the lower
    // 24 bits hold the edge's own relation and stay.
    if (!following.Null())
        following.SetLabel(following.Label() & 0xFFFFFF);
    edge = following;
}

// Looks for the place of m among the edges of n. A null position on return means that m comes
// after the edges that were kept. The call can delete edges of n even when it returns true, since
// the walk goes on after m has lost to one neighbour.
bool SectionGraph::isExcluded(SectionGraphNode& n, SectionGraphNode& m, SectionGraphEdge& position, int& previousType,
                              int& nextType)
{
    Section& ns = n.Value().section;
    Section& ms = m.Value().section;
    const long long mN = endPairSum(ns, ms);
    bool excluded = false;
    SectionGraphEdge e = n.FirstEdge();
    for (int guard = kStepLimit; !e.Null() && guard > 0; --guard) {
        SectionGraphNode t = e.ToNode();
        if (t == m)
            return true;
        const int r = ms.RelativeRelTo(t.Value().section, ns, mParallelAngle, mDistanceTolerance);
        if (r & 0xFC) {
            // m and t conflict here, and the one closer to n wins. On a tie the existing edge
            // stays.
            if (mN < endPairSum(ns, t.Value().section)) {
                deleteEdge(n, e);
                continue;
            }
            excluded = true;
            n.NextEdge(e);
            continue;
        }
        const int type = getConnectionType(r);
        if (r & SectionRelation::AllBefore) {
            nextType = type;
            position = e;
            return excluded;
        }
        previousType = type;
        n.NextEdge(e);
    }
    return excluded;
}

// Adds the edge in both directions or not at all: m must find a place among the edges of n, and n
// among those of m.
void SectionGraph::makeNeighbours(SectionGraphNode& n, SectionGraphNode& m)
{
    SectionGraphEdge nPosition, mPosition;
    int nPrevious = 0, nNext = 0, mPrevious = 0, mNext = 0;
    if (isExcluded(n, m, nPosition, nPrevious, nNext) || isExcluded(m, n, mPosition, mPrevious, mNext))
        return;
    // The first walk may have dropped edges that the second found.
    if (!nPosition.Null() && (!Owns(nPosition) || nPosition.FromNode() != n))
        nPosition = SectionGraphEdge();
    auto insert = [&](SectionGraphNode& from, SectionGraphNode& to, SectionGraphEdge& at, int previous, int next) {
        SectionGraphEdge e = at.Null() ? AddEdge(from, to) : InsertEdgeBefore(at, from, to);
        const SectionRelation r =
            from.Value().section.relationTo(to.Value().section, mAngleTolerance, mDistanceTolerance);
        // The top byte holds the type of the edge before, the rest the relation bits: previous
        // type 2 with relation 0x11 gives 0x02000011. The edge that now follows gets its top byte
        // renewed for the same reason.
        e.SetLabel((previous << 24) | (r.relation & 0xFFFFFF));
        if (!at.Null())
            at.SetLabel((next << 24) | (at.Label() & 0xFFFFFF));
        return e;
    };
    SectionGraphEdge nm = insert(n, m, nPosition, nPrevious, nNext);
    SectionGraphEdge mn = insert(m, n, mPosition, mPrevious, mNext);
    MakePair(nm, mn);
}

// ---------------------------------------------------------------- clean-up

void SectionGraph::markDone(SectionGraphNode node, bool used)
{
    if (node.Null())
        return;
    node.SetStatus(node.GetStatus() | DoneStatus);
    if (used)
        node.Value().fraction.SetUsed();
}

// Leaves a node that still has edges alone. If the walk stands on the node it steps on first, and
// mWalkMoved keeps cutsAndMerges from stepping a second time. The index is told before the memory
// goes.
void SectionGraph::deleteNode(SectionGraphNode node)
{
    if (node.Null() || node.p->firstEdge)
        return;
    if (node == mWalk) {
        Next(mWalk);
        mWalkMoved = true;
    }
    nodeRemoved(node);
    Delete(node, 1);
}

void SectionGraph::dropNeighbour(SectionGraphNode& s, SectionGraphEdge edge)
{
    // The target is read first, as the edge no longer exists after DeleteDouble.
    SectionGraphNode t = edge.ToNode();
    DeleteDouble(edge, 1);
    markDone(t, false);
    (void)s;
}

void SectionGraph::cutsAndMerges(float mergeError, int mergeCutOff)
{
    mMergeError = mergeError;
    mMergeCutOff = mergeCutOff;
    cutsAndMerges();
}

// The current position is a member so that deleteNode can move it when a join removes the node
// under it. New nodes from cuts are linked right after the cut node.
void SectionGraph::cutsAndMerges()
{
    mIsolatedPairTests = 0;
    mWalk = FirstNode();
    for (int guard = kStepLimit; !mWalk.Null() && guard > 0; --guard) {
        mWalkMoved = false;
        SectionGraphNode n = mWalk;
        if (n.GetStatus() & DoneStatus) {
            Next(mWalk);
            continue;
        }
        if (n.FirstEdge().Null())
            analyzeIsolatedNode(n);
        else
            cutsAndMerges(n, mWalkMoved);
        if (!mWalkMoved)
            Next(mWalk);
    }
    mWalk = SectionGraphNode();
    // The index holds raw node pointers and is only kept up to date by the steps of this walk.
    mIndex.reset();
}

void SectionGraph::selectBestNode(SectionGraphNode& node)
{
    SectionGraphNodeGroupBuilder group;
    group.add(node);
    if (!group.nodes().empty())
        node = group.nodes().front();
}

// Works on the whole connected group of n, starting from its best node. While s has two or more
// edges it tries to join two neighbours, then to cut s between them, and prunes when neither
// works. With one edge left it crosses to the other node and goes on there; what remains at the
// end is marked as a used pair.
void SectionGraph::cutsAndMerges(SectionGraphNode& n, bool& moved)
{
    (void)moved;
    SectionGraphNode s = n;
    selectBestNode(s);
    bool direction = true;
    selectStartNode(s, direction);
    for (int guard = kStepLimit; s.NumOfEdges() >= 2 && guard > 0; --guard) {
        while (s.NumOfEdges() >= 2 && --guard > 0) {
            if (!joinNbs(s, direction) && !cutBetweenNbs(s, direction))
                prune(s, direction);
        }
        if (s.NumOfEdges() != 1)
            break;
        s = s.FirstEdge().ToNode();
        direction = !direction;
    }
    markDone(s, true);
    if (!s.FirstEdge().Null())
        markDone(s.FirstEdge().ToNode(), true);
}

// Zigzags through the group, leaving nodes by their last and first edge in turn, until the next
// node has a single edge. On return direction tells where that outer neighbour hangs: true for the
// last edge of s, false for the first.
void SectionGraph::selectStartNode(SectionGraphNode& s, bool& direction)
{
    direction = true;
    if (s.LastEdge().Null())
        return;
    SectionGraphNode from = s;
    SectionGraphNode current = s.LastEdge().ToNode();
    for (int guard = kStepLimit; current.NumOfEdges() > 1 && guard > 0; --guard) {
        s = current;
        direction = !direction;
        SectionGraphNode step = direction ? s.LastEdge().ToNode() : s.FirstEdge().ToNode();
        // Stepping back to where it came from would repeat the same two nodes until the limit.
        if (step == s || step == from)
            break;
        from = s;
        current = step;
        if (current.NumOfEdges() < 2)
            break;
    }
}

// Takes the two outermost edges at the end given by direction and tries to merge the sections they
// lead to, which works only on a shared contour.
bool SectionGraph::joinNbs(SectionGraphNode& s, bool direction)
{
    SectionGraphEdge e1, e2;
    if (!direction) {
        e1 = s.FirstEdge();
        e2 = e1;
        s.NextEdge(e2);
    } else {
        e2 = s.LastEdge();
        e1 = e2;
        s.PrevEdge(e1);
    }
    if (e1.Null() || e2.Null())
        return false;
    SectionGraphNode b = e1.ToNode();
    SectionGraphNode a = e2.ToNode();
    if (a == b)
        return false;
    SectionFr& bf = b.Value();
    SectionFr& af = a.Value();
    if (!bf.fraction.OnSameContour(af.fraction) || !bf.fraction.End() || !af.fraction.End())
        return false;
    // Merge the one that comes first on the contour with the other.
    const bool bFirst = bf.fraction.End()->DistanceOnContourForward(*af.fraction.start) <=
                        af.fraction.End()->DistanceOnContourForward(*bf.fraction.start);
    const bool merged = bFirst ? bf.Merge(af, mMergeError, mMergeCutOff) : af.Merge(bf, mMergeError, mMergeCutOff);
    // Both are reported before the result is looked at, so the index matches the sections whether
    // or not the merge succeeded.
    sectionChanged(a);
    sectionChanged(b);
    if (!merged)
        return false;
    // After a merge both nodes hold the joined fraction, so one is superfluous; the outer one goes
    // and the inner one keeps its edge to s.
    SectionGraphEdge doomed = direction ? e2 : e1;
    SectionGraphNode gone = doomed.ToNode();
    DeleteDouble(doomed, 1);
    if (gone.p->firstEdge)
        Delete(gone, 1); // reports and keeps it
    else
        deleteNode(gone);
    return true;
}

// Splits s between two neighbours so that each gets a piece of its own. False means nothing was
// dropped or cut off, and the caller prunes instead.
bool SectionGraph::cutBetweenNbs(SectionGraphNode& s, bool direction)
{
    SectionGraphEdge ea, eb;
    if (!direction) {
        ea = s.FirstEdge();
        eb = ea;
        s.NextEdge(eb);
    } else {
        eb = s.LastEdge();
        ea = eb;
        s.PrevEdge(ea);
    }
    if (ea.Null() || eb.Null())
        return false;
    Section& ss = s.Value().section;
    // A is the neighbour towards S's second end, B the one towards its first.
    auto along = [&](const Section& n) {
        // Dot product of the neighbour's midpoint with the direction of s. It is not scaled to a
        // length, as the two values are only compared.
        const long long mx = (static_cast<long long>(n.first.x) + n.second.x) / 2 - ss.first.x;
        const long long my = (static_cast<long long>(n.first.y) + n.second.y) / 2 - ss.first.y;
        return mx * ss.dx + my * ss.dy;
    };
    if (along(ea.ToNode().Value().section) < along(eb.ToNode().Value().section))
        std::swap(ea, eb);
    SectionGraphNode a = ea.ToNode();
    SectionGraphNode b = eb.ToNode();
    const Section& as = a.Value().section;
    const Section& bs = b.Value().section;
    // Neighbours run against s, so the second end of A and the first end of B face each other.
    // Their feet enclose the stretch in which s may be cut.
    const BasicPoint<int> pa = projectOn(ss, as.second);
    const BasicPoint<int> pb = projectOn(ss, bs.first);
    auto drop = [&](bool dropA) {
        dropNeighbour(s, dropA ? ea : eb);
        return true;
    };
    // With both feet on one point there is no stretch to cut. If the neighbours touch, the shorter
    // one is dropped, or B when they are equally long.
    if (pa == pb) {
        if (as.second == bs.first || bs.second == as.first)
            return drop(as.length < bs.length);
        return false;
    }
    const int dA = pa.distance(ss.second);
    const int dB = pb.distance(ss.first);
    // Drops the outer neighbour only if its piece is no longer than the other. With dA = 6 and dB
    // = 40, A is dropped when direction is false; when it is true nothing is and the result is
    // false.
    auto dropByDistance = [&]() {
        if (!direction && dA <= dB)
            return drop(true);
        if (direction && dB <= dA)
            return drop(false);
        return false;
    };
    if (dA < mMinPieceLength || dB < mMinPieceLength)
        return dropByDistance();
    SectionFr& sf = s.Value();
    const bool cut = sf.Cut(pb, pa, mDistanceTolerance);
    sectionChanged(s);
    if (!cut)
        return dropByDistance();
    // Cut leaves sf ending at the cut point, and the rest begins at that same break point.
    SectionFr after(sf.fraction.contour, sf.fraction.End());
    SectionGraphNode fresh;
    SectionGraphNode partner;
    if (!direction) {
        fresh = InsertNodeAfter(s, after);
        nodeInserted(fresh);
        partner = a;
        DeleteDouble(ea, 1);
    } else {
        // The copy is needed because sf is overwritten with the rear piece next. In both branches
        // the new node takes the piece of the outer neighbour, and s keeps the piece for its
        // remaining edges.
        SectionFr before = sf;
        fresh = InsertNodeAfter(s, before);
        nodeInserted(fresh);
        sf = after;
        sectionChanged(s);
        partner = b;
        DeleteDouble(eb, 1);
    }
    AddDoubleEdge(fresh, partner);
    // Replaces the kind in the low byte and keeps the flags above it.
    fresh.SetStatus((fresh.GetStatus() & ~0xFF) | CutStatus);
    fresh.Value().fraction.SetUsed();
    markDone(partner, true);
    return true;
}

// Last resort for s with at least two edges: the neighbours between the first and last edge are
// dropped. If the far neighbour has no other edge it goes too, leaving s with one partner.
// Otherwise s and its kept neighbour are finished as a pair and the work moves on to the far side.
void SectionGraph::prune(SectionGraphNode& s, bool& direction)
{
    SectionGraphEdge keep = direction ? s.LastEdge() : s.FirstEdge();
    SectionGraphEdge far = direction ? s.FirstEdge() : s.LastEdge();
    // Everything strictly between the two ends of the run goes.
    SectionGraphEdge e = s.FirstEdge();
    s.NextEdge(e);
    for (int guard = kStepLimit; !e.Null() && e != s.LastEdge() && guard > 0; --guard) {
        SectionGraphEdge doomed = e;
        // Advances before the deletion, which would leave e on a removed edge.
        s.NextEdge(e);
        markDone(doomed.ToNode(), false);
        DeleteDouble(doomed, 1);
    }
    SectionGraphNode t = far.ToNode();
    if (t.NumOfEdges() < 2) {
        markDone(t, false);
        DeleteDouble(far, 1);
        return;
    }
    markDone(s, true);
    markDone(keep.ToNode(), true);
    DeleteDouble(far, 1);
    s = t;
    selectStartNode(s, direction);
}

void SectionGraph::sectionChanged(SectionGraphNode node)
{
    if (mIndex && !node.Null())
        mIndex->changed(node.p);
}

void SectionGraph::nodeInserted(SectionGraphNode node)
{
    // The first node is passed along so that the index can recognise the ends of the ring.
    if (mIndex && !node.Null())
        mIndex->inserted(node.p, FirstNode().p);
}

void SectionGraph::nodeRemoved(SectionGraphNode node)
{
    if (mIndex && !node.Null())
        mIndex->removed(node.p);
}

// False tells the caller to walk the ring itself, not that nothing is near.
bool SectionGraph::earlierNodesNear(SectionGraphNode& n, std::vector<SectionGraphNode>& out)
{
    const int reach = neighbourReach();
    if (mIsolatedByScan || reach < 0)
        return false;
    // Building the index takes a pass over the ring, so it is made on first need and again only
    // when stale. Its reach is fixed then, so the width limits must not change during the walk.
    if (!mIndex || mIndex->stale()) {
        // A small ring is walked.
        int count = 0;
        for (SectionGraphNode m = FirstNode(); !m.Null() && count < 64; Next(m))
            ++count;
        if (count < 64)
            return false;
        mIndex.reset(new NodeIndex(*this, reach));
    }
    return mIndex->earlierNear(n.p, out);
}

// Gives a node without edges a partner among earlier nodes that have none either. The first pass
// looks for sections side by side, the second for sections lying on each other. Looking back is
// enough, since a later isolated node looks back at this one in turn.
void SectionGraph::analyzeIsolatedNode(SectionGraphNode& n)
{
    markDone(n, false);
    // Only nodes within neighbourReach can pass either pass's test; they
    // are tried in ring order, as the walk over all earlier nodes tries them.
    std::vector<SectionGraphNode> near;
    const bool nearOnly = earlierNodesNear(n, near);
    auto pairs = [&](SectionGraphNode& m, int pass) {
        if (!m.FirstEdge().Null())
            return false;
        ++mIsolatedPairTests;
        if (!areNeighbours(n, m, false, pass == 0))
            return false;
        makeNeighbours(n, m);
        // makeNeighbours returns nothing, so the presence of an edge shows whether the pair was
        // made.
        if (n.FirstEdge().Null())
            return false;
        markDone(m, true);
        n.Value().fraction.SetUsed();
        return true;
    };
    for (int pass = 0; pass < 2 && n.FirstEdge().Null(); ++pass) {
        if (nearOnly) {
            for (SectionGraphNode& m : near)
                if (pairs(m, pass))
                    break;
        } else {
            for (SectionGraphNode m = FirstNode(); !m.Null() && m != n; Next(m))
                if (pairs(m, pass))
                    break;
        }
    }
}

} // namespace Vectorizers
