#pragma once

// Break points of a traced contour: the stair corners on a circular list,
// up to five coarser polygons over them with scored sides, and the cutting
// of the contour into line, curve and garbage fractions.

#include <cstdint>
#include <ostream>

#include "batch/geometry/BasicBox.h"
#include "batch/geometry/IntTable.h"
#include "batch/vectorisation/Section.h"

class CcxContour;
namespace Image {
class CcxImage;
}

namespace Vectorizers {

class ContourBrPoints;

class BrPoint {
public:
    enum { LevelCount = 6 };

    enum BrPointType : int32_t {
        INTERNAL = 0,
        LINE_START = 1,
        P_CURVE_START = 2,
        N_CURVE_START = 3,
        GARBAGE_START = 4
    };

    // Status values outside a running scan.
    enum : int32_t { FractionStartStatus = 16, UsedStatus = 32 };

    // Scores of the side to next[level].
    struct SideScore {
        int32_t table;    // line-table score of the side
        int32_t combined; // of the finer sides it replaces
        int32_t sides;    // how many finer sides it replaces
    };

    BrPoint(BasicPoint<int> p, int index);
    BrPoint(BasicPoint<int> p, int index, BrPoint* next, BrPoint* prev);

    // Along the contour; the step from the last point round to the first
    // counts 0.
    int DistanceOnContourForward(const BrPoint& b) const;
    int DistanceOnContourBackward(const BrPoint& b) const;
    int DistanceToNext() const;
    int DistanceToPrev() const;

    // At min(level, top); null for a point outside a list or a level
    // outside 0..5.
    BrPoint* Next(int level) const;
    BrPoint* Prev(int level) const;
    // levels[min(level, top)]; a negative level means top. 0 outside a list
    // or for a level above 5.
    int Level(int level) const;
    // The coarsest level whose side is at least as good as its parts.
    int BestLevel() const;

    // Index ranges along the contour, wrapping when b's index is below a's:
    // strictly inside, with a, with b, with both.
    bool IsBetween(const BrPoint& a, const BrPoint& b) const;
    bool IsBetweenS(const BrPoint& a, const BrPoint& b) const;
    bool IsBetweenE(const BrPoint& a, const BrPoint& b) const;
    bool IsBetweenSE(const BrPoint& a, const BrPoint& b) const;

    void InitLevelBuilding();
    // The line cone of a scan starting here: true when one straight side
    // can still pass within maxError of n and of every point accepted
    // before; q is the point offered before n.
    bool GoodForLine(BrPoint& n, BrPoint* q, int level, float maxError, int sideShortening);
    bool goodForLineEnd(BrPoint& n, BrPoint* q, int level);
    bool goodForLineStart(BrPoint& n) const;
    bool DetermineDirectionRange(const BasicPoint<int>& v, BasicDirection<int>& positive,
                                 BasicDirection<int>& negative, float maxError) const;
    // The curve cone: accepts points while the contour keeps bending one way.
    bool GoodForCurve(BrPoint& n, float error, int sideShortening);

    // Links this point to `to` at level, with the side's scores.
    void JoinTo(BrPoint& to, int level, float maxError, int unit, const IntTable& lineTable);
    SideScore CalculateScores(int level, float maxError, int unit, const IntTable& lineTable) const;

    BrPointType getType() const { return type; }
    int getStatus() const { return status; }
    BrPoint* getFractionStart() const { return fractionStart; }
    BrPoint* getFractionEnd() const { return fractionEnd; }

    // "(x,y)", index, top, level at top, type, origin and the end's index
    // of a fraction start; no line end.
    void Save(std::ostream& out) const;
    void Error(const char* text) const;

    BasicPoint<int> point;
    int32_t index;
    BrPoint* next[LevelCount];
    BrPoint* prev[LevelCount];
    int32_t levels[LevelCount];
    SideScore scores[LevelCount];
    int32_t top; // -1 outside a list
    BrPointType type;
    BrPoint* fractionEnd;   // start of the next fraction
    BrPoint* fractionStart; // start of the previous fraction
    int32_t status;         // scan state 0..6, or 16, 32
    BasicDirection<int> positiveBound;
    BasicDirection<int> negativeBound;
    BasicDirection<int> curveBound;
    BrPoint* candidate;
    int32_t candidateDistance; // squared
    int32_t origin;            // rule that made a fraction start

private:
    void resetScan();
    // levels[level] clamped to a valid slot, -1 for none.
    int slot(int level) const;
};

std::ostream& operator<<(std::ostream& out, BrPoint::BrPointType type);

class ContourBrPoints {
public:
    enum { LevelCount = BrPoint::LevelCount };

    ContourBrPoints();
    // Reads the tuning parameters and the image's character size.
    explicit ContourBrPoints(Image::CcxImage* image);
    ~ContourBrPoints();
    // Moving hands the points over; the source is left empty.
    ContourBrPoints(ContourBrPoints&& other) noexcept;
    ContourBrPoints& operator=(ContourBrPoints&& other) noexcept;
    ContourBrPoints(const ContourBrPoints&) = delete;
    ContourBrPoints& operator=(const ContourBrPoints&) = delete;

    // Contour length of one step of ten line-table rows, at least 1.
    static int computeUnit(int resolution, int avgCharacterSize, int minLineLength, int straightFractionLength);

    void Clear();
    // Forgets the points without freeing them (another list owns them).
    void LazyClear();
    bool Empty() const { return heads[0] == nullptr; }
    int Length() const;

    void BuildStairs(CcxContour& contour, const IntTable& lineTable);
    void Append(BasicPoint<int> p, int index, const IntTable& lineTable);
    BrPoint* InsertAfter(BrPoint* p, BasicPoint<int> x);

    void BuildPolygon(float maxError, int sideShortening, const IntTable& lineTable, int level);
    void BuildAllPolygons(int levels, float startError, float maxError, int sideShortening,
                          const IntTable& lineTable);
    bool IsStraight(BrPoint& from, BrPoint& to, float maxError, BrPoint*& end);

    BrPoint* Front(int level);
    BrPoint* Rear(int level);
    BrPoint* First(int level);
    BrPoint* Last(int level);
    void Next(BrPoint*& p, int level);
    void Prev(BrPoint*& p, int level);
    void NextCircular(BrPoint*& p, int level);
    void PrevCircular(BrPoint*& p, int level);
    BrPoint* operator()(BrPoint* p) { return p; }

    void Save(int level, std::ostream& out);
    void Save(std::ostream& out);
    void Error(const char* text) const;
    void Error(const BrPoint* p, const char* text) const;

    // Fractions.
    void CreateFractions(const IntTable& curveTable);
    int SelectLine(BrPoint* p, BrPoint*& end, BrPoint* limit, int& score);
    void SelectCurve(BrPoint* p, BrPoint*& curveEnd, BrPoint*& next, BrPoint* limit, int& score,
                     const IntTable& curveTable);
    void FindCurves(BrPoint* from, BrPoint* limit, const IntTable& curveTable);
    void MarkAsLine(BrPoint* p, BrPoint* end, int score, int origin);
    void MarkAsCurve(BrPoint* p, BrPoint* end, int score);
    int CurveScore(BrPoint* p, BrPoint* q, const IntTable& curveTable);
    void FixShortFraction();
    BrPoint* FirstFraction();
    void NextFraction(BrPoint*& p);
    bool FirstUnusedPart(BrPoint*& first, BrPoint*& last);
    bool NextUnusedPart(BrPoint*& first, BrPoint*& last);
    bool IsArrowHead(BrPoint* from, BrPoint* to, Section& head);
    bool IsShortLine(BrPoint* from, BrPoint* to, Section& border1, Section& border2);
    void SaveFractions(std::ostream& out);

    BrPoint* heads[LevelCount]; // null for a level not built
    BrPoint* firstFraction;
    float errors[LevelCount];
    int32_t topLevel;
    int32_t unit;
    int32_t doubleUnit;
    float curveError;
    int32_t sideShortening;
    int32_t straightScore1;
    int32_t straightScore2;
    int32_t arrowHeadBorderScore;
    int32_t curveScore;
    int32_t arrowHeadGarbagePercent;
    int32_t arrowHeadBorderPercent;

private:
    void freePoints();
    // Points of level 0; counted once per change of the list, since the
    // per-point walks use it as their bound.
    int pointCount() const;
    void pointsChanged() { mCountedHead = nullptr; }

    mutable const BrPoint* mCountedHead = nullptr;
    mutable int mPointCount = 0;
    void linkFraction(BrPoint* p, BrPoint* end);
    int curveTableScore(BrPoint* p, BrPoint* q, const IntTable& curveTable) const;
    bool findUnusedPart(BrPoint* from, BrPoint*& first, BrPoint*& last);
    // The two borders of an arrow head or a short line inside from..to.
    bool findBorders(BrPoint* from, BrPoint* to, BrPoint*& x1, BrPoint*& y1, BrPoint*& x2, BrPoint*& y2);
};

// A fraction: the contour piece from a fraction start to the next start.
class Fraction {
public:
    enum FractionType : int32_t { UNDEFINED = 0, LINE = 1, P_CURVE = 2, N_CURVE = 4, GARBAGE = 8 };

    Fraction() : contour(nullptr), start(nullptr) {}
    Fraction(ContourBrPoints* c, BrPoint* s) : contour(c), start(s) {}
    void Init(ContourBrPoints* c, BrPoint* s)
    {
        contour = c;
        start = s;
    }

    bool operator==(const Fraction& other) const { return contour == other.contour && start == other.start; }
    bool operator!=(const Fraction& other) const { return !(*this == other); }
    bool OnSameContour(const Fraction& other) const { return contour == other.contour; }
    bool OnLoop(const Fraction& other) const;

    FractionType getType() const;
    const char* getTypeName() const;
    int Length() const;
    bool Used() const;
    void SetUsed();

    BrPoint* First() const { return start; }
    BrPoint* Start() const { return start; }
    BrPoint* End() const;
    BasicPoint<int> Last() const;
    Fraction Prev() const;
    Fraction Next() const;

    int LevelAtFront() const;
    int LevelAtEnd() const;
    bool Joinable(const Fraction& other, int gap) const;

    void MergeWithNext(FractionType t);
    void MergeWithPrev(FractionType t);
    void CutFront(BrPoint& x, FractionType t);
    void CutEnd(BrPoint& x, FractionType t);
    bool Cut(BrPoint& x);

    ContourBrPoints* contour;
    BrPoint* start;
};

Fraction::FractionType ToFractionType(BrPoint::BrPointType type);
BrPoint::BrPointType ToBrPointType(Fraction::FractionType type);

} // namespace Vectorizers
