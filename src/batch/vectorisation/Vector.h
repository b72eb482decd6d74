#pragma once

// One stroke of a component: its axis, the two borders it was paired from,
// free-end flags, width, wedge score and kind.

#include <list>

#include "batch/vectorisation/SectionGraph.h"

namespace Vectorizers {

class Vector {
public:
    enum ItemType : int32_t {
        None = 0,
        Line = 1,
        WedgeFirst = 2,  // wider at the first end
        WedgeSecond = 4, // wider at the second end
        ArrowBeyond = 8, // head beyond the shaft's second end
        ArrowOther = 16,
        WavyPiece = 32
    };

    Vector();
    explicit Vector(const Section& s, int width = -1, ItemType kind = Line);
    Vector(const BasicPoint<int>& p1, const BasicPoint<int>& p2, int width, ItemType kind);
    Vector(const Section& border1, const Section& border2, int charSize);
    Vector(SectionGraph* graph, SectionGraphNode node, int charSize);

    void Get(SectionGraph* graph, SectionGraphNode node, int charSize);
    void getVectorEndPoints(BasicPoint<int>& p1, BasicPoint<int>& p2, int charSize) const;
    void calcContourPointDistanceSum(SectionFr& border, int& count, float& sum, float& nearStart, float& nearEnd);
    int calcScore(int = 0, int = 0, int = 0);
    void calcType();
    // Takes s into the centre line when s lies along it; never takes a
    // section whose box is more than kExtendGap pixels from the centre's.
    bool extend(const Section& s);
    static const int kExtendGap = 5;
    void split(std::list<BasicPoint<int>>& points, std::list<Vector>& pieces) const;
    bool traverseFractions(const Fraction& start, bool check);
    // The wedge score and kind from the near-start and near-end sums of
    // both borders and the borders' contour lengths.
    static void scoreFromSums(float nearStart, float nearEnd, int length1, int length2, int32_t& score,
                              ItemType& kind);

    Section centre;
    Section border1;
    Section border2; // stored reversed: also from the first end to the second
    SectionFrGraphNode node1;
    SectionFrGraphNode node2;
    bool freeStart;
    bool freeEnd;
    int32_t width; // -1 unknown
    int32_t score; // tenths of a pixel; -1 unknown
    ItemType kind;

private:
    void computeScore();
};

// Orders points by squared distance from the vector's first end.
struct PositionPredicate {
    explicit PositionPredicate(const Vector& v) : vector(v) {}
    bool operator()(const BasicPoint<int>& a, const BasicPoint<int>& b) const;
    const Vector& vector;
};

} // namespace Vectorizers
