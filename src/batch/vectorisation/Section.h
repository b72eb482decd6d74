#pragma once

// Straight segments between two pixel points, their relations to points and
// to other segments, and the point and pair measures built on them.
// Coordinates are pixels with y growing downwards.

#include <cstdint>
#include <list>
#include <set>

#include "batch/geometry/BasicBox.h"

namespace Vectorizers {

// Whole degrees 0..359 from +x towards +y; (0, 0) gives 270.
int sectionDirection(int dx, int dy);

// Where a point lies relative to a section.
struct PointRelation {
    // Place of the point's foot along the section.
    enum PrPointRelationEnum : int32_t {
        BeforeFirst = 0,
        AtFirst = 1,
        Between = 2,
        AtSecond = 3,
        BeyondSecond = 4
    };

    int32_t side;                 // 0..5, see Section::relationTo
    PrPointRelationEnum position;
    int32_t footX;
    int32_t footY;
    int32_t offset2;      // squared distance point - foot
    int32_t firstDist2;   // squared distance foot - first end
    int32_t secondDist2;  // squared distance foot - second end
};

// Where another section lies relative to a section.
struct SectionRelation {
    enum SectionRelationEnum : int32_t {
        Parallel = 0x0001,
        SameOrientation = 0x0002,
        LowerBeforeFirst = 0x0004,
        LowerAtFirst = 0x0008,
        LowerBetween = 0x0010,
        HigherBeyondSecond = 0x0020,
        HigherAtSecond = 0x0040,
        HigherBetween = 0x0080,
        FirstSide = 0x0100,
        SecondSide = 0x0200,
        TouchesLine = 0x0400,
        AllBefore = 0x0800,
        AllBeyond = 0x1000,
        ExtendsBeforeFirst = 0x2000,
        ExtendsBeyondSecond = 0x4000
    };

    int32_t relation; // SectionRelationEnum bits
    int32_t foot1X;
    int32_t foot1Y;
    int32_t foot2X;
    int32_t foot2Y;
    int32_t offset1; // squared offset of the other's first end
    int32_t offset2; // squared offset of the other's second end
};

// Relation bits by the position codes of the other's two ends.
extern const int32_t prRelTable[5][5];
// Relation bits by the side codes of the other's two ends.
extern const int32_t relTable[6][6];

class Section {
public:
    // Degenerate section at (0, 0) with direction 270.
    Section();
    Section(const BasicPoint<int>& p1, const BasicPoint<int>& p2);
    Section(int x1, int y1, int x2, int y2);

    void init(const BasicPoint<int>& p1, const BasicPoint<int>& p2);
    void init(int x1, int y1, int x2, int y2);
    // Back to the degenerate section; the intercept is kept.
    void clear();

    bool operator<(const Section& other) const { return slope < other.slope; }

    int width() const;
    int height() const;

    // Direction below 15, above 345 or in 166..194.
    bool hasHorizontalDirection() const;
    // Direction in 76..104 or 256..284.
    bool hasVerticalDirection() const;
    // Parallel in either orientation within tolerance degrees; the
    // tolerance widens by 5 when either section is 10 long or shorter.
    bool hasSameDirection(const Section& other, int tolerance) const;

    // Squared distance between the two lines.
    float paralellDistance_o(const Section& other) const;
    // Squared distance from this midpoint, across this section, to the
    // other's line.
    float paralellDistance_m(const Section& other) const;
    // Signed distance of p: squared to the nearer end beyond the ends,
    // plain (truncated) to the line between them; negative on the first side.
    int distance2(const BasicPoint<int>& p, PointRelation::PrPointRelationEnum& position) const;

    // head becomes first end -> p, this section p -> second end.
    void cut(const BasicPoint<int>& p, Section& head);

    // tolerance is a squared distance.
    PointRelation relationTo(const BasicPoint<int>& p, int tolerance) const;
    // Relation 0 unless the two are parallel within angleTolerance degrees.
    SectionRelation relationTo(const Section& other, int angleTolerance, int distanceTolerance) const;
    // The two sections compared as seen projected on reference's line.
    int RelativeRelTo(Section& other, const Section& reference, int angleTolerance, int distanceTolerance) const;
    // Position and side bits without the parallel test.
    int relTo(const Section& other, int distanceTolerance) const;
    bool isSideBySide(Section& other, int distanceTolerance) const;

    // The foot of p on this section's line, truncated.
    BasicPoint<int> foot(const BasicPoint<int>& p) const;

    BasicPoint<int> first;
    BasicPoint<int> second;
    int dx;
    int dy;
    int direction; // whole degrees 0..359
    int length;    // truncated
    int squaredLength;
    float slope;     // +-infinity for a vertical section
    float intercept; // only for x1 != x2

private:
    bool isVertical() const { return first.x == second.x; }
    // 3 same orientation, 1 reversed, 0 not parallel.
    int parallelCode(const Section& other, int angleTolerance) const;
    int positionOf(long long d1, long long d2, int tolerance) const;
};

// Measures between a section and a point.
struct SectionMetrics {
    static bool betweenEnds(const Section& s, const BasicPoint<int>& p, int tolerance);
    // To the nearer end, truncated; ties take the second end.
    static int pointDistance(const Section& s, const BasicPoint<int>& p);
    // To the section's infinite line.
    static float lineDistance(const Section& s, const BasicPoint<int>& p);
};

// Measures between two sections.
struct SectionPairMetrics {
    static int pointDistance(const Section& s, const Section& u);
    static float lineDistance(const Section& s, const Section& u);
    static float minLineDistance(const Section& s, const Section& u);
    // End pair 0 (s1,u1), 1 (s1,u2), 2 (s2,u1), 3 (s2,u2): the nearest, or
    // with nearest false the two other ends.
    static int getDistanceRelation(const Section& s, const Section& u, bool nearest);
    static int distanceOfFarEnds(const Section& s, const Section& u);
    static bool areShifted(const Section& s, const Section& u, int tolerance);
    // (0, 0) for sections within 7 degrees of each other or without a
    // single crossing.
    static BasicPoint<int> getCrossingPoint(const Section& s, const Section& u);
    // Degrees at the nearest ends: 180 straight on, near 0 folded back.
    static int angle(const Section& s, const Section& u);
    static bool onSimilarLine(const Section& s, const Section& u, int tolerance);
};

// A section with ordered cut points; its users fill the pieces.
class SectionSplitter {
public:
    struct CutPoint {
        CutPoint(const BasicPoint<int>& p, const BasicPoint<int>& origin) : point(p), origin(origin) {}
        long long distance2() const;
        bool operator<(const CutPoint& other) const { return distance2() < other.distance2(); }

        BasicPoint<int> point;
        BasicPoint<int> origin; // the section's first end when added
    };

    // Ignored when a cut point at the same squared distance is there.
    void addCutPoint(const BasicPoint<int>& p);

    Section section;
    std::list<Section> pieces;
    std::set<CutPoint> cutPoints;
};

struct SectionTransformer {
    // Turns both ends about the centre; the derived fields stay as they were.
    static void centerRotateRadian(Section& s, double angle);
};

} // namespace Vectorizers
