#pragma once

// Line fractions with their sections, and the small graph that holds them:
// one ring of nodes, one ring of edges in which each node's edges stand
// together as one run.

#include "batch/vectorisation/ContourBrPoints.h"
#include "batch/vectorisation/Section.h"

namespace Vectorizers {

// A fraction of a contour with the section from its first to its last
// break point.
class SectionFr {
public:
    SectionFr() {}
    explicit SectionFr(Fraction& f);
    SectionFr(ContourBrPoints* contour, BrPoint* start);

    // Joins a later fraction of the same contour lying on one line; both
    // then hold the joined fraction.
    bool Merge(SectionFr& next, float maximumError, int cutOff);
    bool Merge(BrPoint* from, BrPoint* to);
    // Ends the fraction at the break point nearest to point (made when none
    // is within the squared tolerance).
    bool Cut(BasicPoint<int> point, int tolerance);
    // Ends the fraction where it crosses a-b.
    bool Cut(BasicPoint<int> a, BasicPoint<int> b, int tolerance);
    bool Cut(BrPoint* x);
    // Grows over unused neighbours close to the section's line.
    bool Extend(SectionFr other, float maximumDistance);

    bool operator==(const SectionFr& o) const
    {
        return fraction == o.fraction && section.first == o.section.first && section.second == o.section.second;
    }

    void resetSection();

    Section section;
    Fraction fraction;

private:
    bool mergeForward(BrPoint* last);
    bool cutAt(BrPoint* x);
};

struct SectionFrEdge;

struct SectionFrNode {
    SectionFrNode* prev = nullptr;
    SectionFrNode* next = nullptr;
    SectionFr value;
    SectionFrEdge* firstEdge = nullptr;
    SectionFrEdge* lastEdge = nullptr;
    int32_t status = 0;
};

struct SectionFrEdge {
    SectionFrEdge* prev = nullptr;
    SectionFrEdge* next = nullptr;
    SectionFrNode* from = nullptr;
    SectionFrNode* to = nullptr;
    SectionFrEdge* pair = nullptr;
    int32_t label = 0;
};

class SectionFrGraphNode;

class SectionFrGraphEdge {
public:
    SectionFrGraphEdge(SectionFrEdge* e = nullptr) : p(e) {}
    bool Null() const { return p == nullptr; }
    int Label() const { return p->label; }
    void SetLabel(int label) { p->label = label; }
    SectionFrGraphNode FromNode() const;
    SectionFrGraphNode ToNode() const;
    SectionFrGraphEdge Pair() const { return SectionFrGraphEdge(p->pair); }
    bool operator==(const SectionFrGraphEdge& o) const { return p == o.p; }
    bool operator!=(const SectionFrGraphEdge& o) const { return p != o.p; }

    SectionFrEdge* p;
};

class SectionFrGraphNode {
public:
    SectionFrGraphNode(SectionFrNode* n = nullptr) : p(n) {}
    bool Null() const { return p == nullptr; }
    SectionFr& Value() const { return p->value; }
    SectionFr& operator()() const { return p->value; }
    int GetStatus() const { return p->status; }
    void SetStatus(int status) { p->status = status; }
    int NumOfEdges() const;
    SectionFrGraphEdge FirstEdge() const { return SectionFrGraphEdge(p->firstEdge); }
    SectionFrGraphEdge LastEdge() const { return SectionFrGraphEdge(p->lastEdge); }
    // Null after the node's last edge; an edge of another node is reported
    // and left as it is.
    void NextEdge(SectionFrGraphEdge& e) const;
    void PrevEdge(SectionFrGraphEdge& e) const;
    bool operator==(const SectionFrGraphNode& o) const { return p == o.p; }
    bool operator!=(const SectionFrGraphNode& o) const { return p != o.p; }

    SectionFrNode* p;
};

inline SectionFrGraphNode SectionFrGraphEdge::FromNode() const
{
    return SectionFrGraphNode(p->from);
}

inline SectionFrGraphNode SectionFrGraphEdge::ToNode() const
{
    return SectionFrGraphNode(p->to);
}

class SectionFrGraph {
public:
    SectionFrGraph() {}
    virtual ~SectionFrGraph();
    SectionFrGraph(const SectionFrGraph&) = delete;
    SectionFrGraph& operator=(const SectionFrGraph&) = delete;

    SectionFrGraphNode AddNode(SectionFr& value) { return AppendNode(value); }
    SectionFrGraphNode AppendNode(SectionFr& value);
    SectionFrGraphNode PrependNode(SectionFr& value);
    SectionFrGraphNode InsertNodeAfter(SectionFrGraphNode node, SectionFr& value);
    SectionFrGraphNode InsertNodeBefore(SectionFrGraphNode node, SectionFr& value);
    void Delete(SectionFrGraphNode& node, int direction);
    bool Owns(SectionFrGraphNode node) const;
    int NumOfNodes() const;
    SectionFrGraphNode FirstNode() const { return SectionFrGraphNode(mFirstNode); }
    SectionFrGraphNode LastNode() const { return SectionFrGraphNode(mFirstNode ? mFirstNode->prev : nullptr); }
    void Next(SectionFrGraphNode& node) const;
    void Prev(SectionFrGraphNode& node) const;

    SectionFrGraphEdge AddEdge(SectionFrGraphNode from, SectionFrGraphNode to);
    SectionFrGraphEdge InsertEdgeAfter(SectionFrGraphEdge edge, SectionFrGraphNode from, SectionFrGraphNode to);
    SectionFrGraphEdge InsertEdgeBefore(SectionFrGraphEdge edge, SectionFrGraphNode from, SectionFrGraphNode to);
    SectionFrGraphEdge AddDoubleEdge(SectionFrGraphNode a, SectionFrGraphNode b);
    void MakePair(SectionFrGraphEdge e1, SectionFrGraphEdge e2);
    void Delete(SectionFrGraphEdge& edge, int direction);
    // Leaves the handle on a live edge or null.
    void DeleteDouble(SectionFrGraphEdge& edge, int direction);
    void ClearEdges();
    void ClearEdges(SectionFrGraphNode node);
    void Clear();
    bool Owns(SectionFrGraphEdge edge) const;
    int NumOfEdges() const;
    SectionFrGraphEdge FirstEdge() const { return SectionFrGraphEdge(mFirstEdge); }
    SectionFrGraphEdge LastEdge() const { return SectionFrGraphEdge(mFirstEdge ? mFirstEdge->prev : nullptr); }
    void Next(SectionFrGraphEdge& edge) const;
    void Prev(SectionFrGraphEdge& edge) const;

private:
    SectionFrEdge* newEdge(SectionFrNode* from, SectionFrNode* to);
    void linkEdgeAfter(SectionFrEdge* at, SectionFrEdge* e);
    void linkEdgeBefore(SectionFrEdge* at, SectionFrEdge* e);
    void linkNodeBefore(SectionFrNode* at, SectionFrNode* n);

    SectionFrNode* mFirstNode = nullptr;
    SectionFrEdge* mFirstEdge = nullptr;
};

} // namespace Vectorizers
