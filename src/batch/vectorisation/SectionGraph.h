#pragma once

// The graph of a component's line fractions in which an edge pair joins two
// fractions facing each other across one stroke, cleaned so that each
// fraction faces at most one other.

#include <climits>
#include <memory>
#include <vector>

#include "batch/vectorisation/SectionFrGraph.h"

namespace Vectorizers {

typedef SectionFrGraphNode SectionGraphNode;
typedef SectionFrGraphEdge SectionGraphEdge;

// Longest section first.
struct SectionGraphNodeComparison {
    bool operator()(const SectionGraphNode& a, const SectionGraphNode& b) const
    {
        return a.Value().section.length > b.Value().section.length;
    }
};

// A node's connected group, one entry per section length, longest first.
class SectionGraphNodeGroupBuilder {
public:
    void add(SectionGraphNode& node);
    const std::vector<SectionGraphNode>& nodes() const { return mNodes; }

private:
    bool known(const SectionGraphNode& node) const;

    std::vector<SectionGraphNode> mVisited;
    std::vector<SectionGraphNode> mNodes;
};

class SectionGraph : public SectionFrGraph {
public:
    // Node status bits besides the vectoriser's unused-line bit 1.
    enum : int { LineStatus = 1, UsedStatus = 2, DoneStatus = 4, CutStatus = 5 };

    SectionGraph();
    ~SectionGraph() override;

    void setAvgCharSize(int size) { mAvgCharSize = size; }
    int getAvgCharSize() const { return mAvgCharSize; }
    void createEdges(int angleTolerance, int squaredDistanceTolerance, int parallelAngle, int maximumLineWidth);
    // Joins each line node to the earlier nodes it is a neighbour of, in
    // node order; createEdgesByScan tests every pair, createEdges only the
    // pairs within neighbourReach, with the same edges.
    virtual void createEdges();
    void createEdgesByScan();
    // Pairs the last createEdges tested.
    long long pairTests() const { return mPairTests; }
    void cutsAndMerges(float mergeError, int mergeCutOff);
    // The clean-up looks for an isolated node's partner among the earlier
    // nodes near it (the default), or, when set, among all earlier nodes;
    // both give the same graph.
    void setIsolatedSearchByScan(bool scan) { mIsolatedByScan = scan; }
    // Pairs the last clean-up tested for its isolated nodes.
    long long isolatedPairTests() const { return mIsolatedPairTests; }

    void configureMaxLineWidth(int maximumLineWidth);
    // 18 w², held at INT_MAX for widths whose square passes it.
    static void configureLineWidth(int& w)
    {
        const long long size = w < 0 ? -static_cast<long long>(w) : w;
        w = size > 10922 ? INT_MAX : static_cast<int>(18 * size * size);
    }
    bool checkWedgeWidth(const SectionRelation& relation) const;
    bool areNeighbours(SectionGraphNode& n, SectionGraphNode& m, bool sideTest, bool sideBySide);
    static int getConnectionType(int relation);
    void selectBestNode(SectionGraphNode& node);

    int lineLimit() const { return mLineLimit; }
    int narrowEndLimit() const { return mNarrowEndLimit; }
    int wideEndLimit() const { return mWideEndLimit; }
    // Box gap beyond which no two sections are neighbours in createEdges;
    // -1 when the limits allow any.
    int neighbourReach() const;

private:
    class NodeIndex;

    bool widthFits(const SectionRelation& relation) const;
    bool isExcluded(SectionGraphNode& n, SectionGraphNode& m, SectionGraphEdge& position, int& previousType,
                    int& nextType);
    void makeNeighbours(SectionGraphNode& n, SectionGraphNode& m);
    void deleteEdge(SectionGraphNode& n, SectionGraphEdge& edge);
    bool checkDirection(SectionGraphNode& n, SectionGraphNode& m) const;
    void analyzeIsolatedNode(SectionGraphNode& n);
    void selectStartNode(SectionGraphNode& s, bool& direction);
    bool joinNbs(SectionGraphNode& s, bool direction);
    bool cutBetweenNbs(SectionGraphNode& s, bool direction);
    void prune(SectionGraphNode& s, bool& direction);
    void cutsAndMerges();
    void cutsAndMerges(SectionGraphNode& n, bool& moved);
    void dropNeighbour(SectionGraphNode& s, SectionGraphEdge edge);
    void deleteNode(SectionGraphNode node);
    void markDone(SectionGraphNode node, bool used);
    // Keep the node index, when there is one, in step with the ring.
    void sectionChanged(SectionGraphNode node);
    void nodeInserted(SectionGraphNode node);
    void nodeRemoved(SectionGraphNode node);
    // The earlier nodes within neighbourReach of n, in ring order; false
    // when the ring is to be walked instead.
    bool earlierNodesNear(SectionGraphNode& n, std::vector<SectionGraphNode>& out);

    int mAngleTolerance;
    int mParallelAngle;
    int mDistanceTolerance;
    int mAvgCharSize;
    int mLineLimit;
    int mNarrowEndLimit;
    int mWideEndLimit;
    float mMergeError;
    int mMergeCutOff;
    int mMinPieceLength;

    // The node the clean-up walk stands on, and whether a step moved it.
    SectionGraphNode mWalk;
    bool mWalkMoved = false;
    long long mPairTests = 0;
    bool mIsolatedByScan = false;
    long long mIsolatedPairTests = 0;
    // Made at the clean-up's first isolated node, dropped at its end.
    std::unique_ptr<NodeIndex> mIndex;
};

} // namespace Vectorizers
