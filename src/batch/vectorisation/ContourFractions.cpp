// The fraction side of a contour's break points: cutting the contour into
// line, curve and garbage fractions, walking them, and the arrow-head test.

#include "batch/vectorisation/ContourBrPoints.h"

#include <algorithm>

namespace Vectorizers {

namespace {

// Cuts a closed contour into a ring of fractions and lets callers walk, test, merge and split that
// ring. CreateFractions marks strong straight steps as lines at once and hands the weaker
// stretches between them to FindCurves, which weighs lines against curves. In the ring a fraction
// is simply the break point it starts at, joined to its neighbours by fractionStart and
// fractionEnd, with firstFraction as the entry point. The walkers and the Fraction handles read
// and rewrite those same links, so CreateFractions has to run before them.
const int kNoScore = -99999;

long long squaredDistance(const BasicPoint<int>& a, const BasicPoint<int>& b)
{
    const long long dx = static_cast<long long>(a.x) - b.x;
    const long long dy = static_cast<long long>(a.y) - b.y;
    return dx * dx + dy * dy;
}

BasicPoint<int> midpoint(const BasicPoint<int>& a, const BasicPoint<int>& b)
{
    return BasicPoint<int>(Geometry::clampToInt((static_cast<long long>(a.x) + b.x) / 2),
                           Geometry::clampToInt((static_cast<long long>(a.y) + b.y) / 2));
}

// Multiplies before dividing so that small values keep their share: 7 at 50 percent gives 350 /
// 100 = 3, with the remainder dropped.
long long percentOf(long long value, int percent)
{
    return value * percent / 100;
}

} // namespace

Fraction::FractionType ToFractionType(BrPoint::BrPointType type)
{
    switch (type) {
    case BrPoint::LINE_START:
        return Fraction::LINE;
    case BrPoint::P_CURVE_START:
        return Fraction::P_CURVE;
    case BrPoint::N_CURVE_START:
        return Fraction::N_CURVE;
    case BrPoint::GARBAGE_START:
        return Fraction::GARBAGE;
    default:
        return Fraction::UNDEFINED;
    }
}

// UNDEFINED turns into INTERNAL, the type of a point that starts no fraction. The merge functions
// test t before calling this, while CutFront and CutEnd pass it straight on.
BrPoint::BrPointType ToBrPointType(Fraction::FractionType type)
{
    switch (type) {
    case Fraction::LINE:
        return BrPoint::LINE_START;
    case Fraction::P_CURVE:
        return BrPoint::P_CURVE_START;
    case Fraction::N_CURVE:
        return BrPoint::N_CURVE_START;
    case Fraction::GARBAGE:
        return BrPoint::GARBAGE_START;
    default:
        return BrPoint::INTERNAL;
    }
}

// ---------------------------------------------------------------- creation

void ContourBrPoints::linkFraction(BrPoint* p, BrPoint* end)
{
    // Both directions are written together because NextFraction follows fractionEnd while Prev and
    // MergeWithPrev follow fractionStart.
    p->fractionEnd = end;
    end->fractionStart = p;
    p->status = BrPoint::FractionStartStatus;
}

// Follows the best level of each point it reaches and compares that step's table score with
// straightScore1. A step that reaches the limit becomes a line. Weaker steps extend the run that
// began at runStart, and the run goes to FindCurves once a strong step or the start point closes
// it.
void ContourBrPoints::CreateFractions(const IntTable& curveTable)
{
    if (topLevel < 0 || topLevel >= LevelCount || !heads[topLevel])
        return;
    BrPoint* p = heads[topLevel];
    firstFraction = p;
    BrPoint* runStart = p;
    // The guard allows one turn round the contour, so the walk ends even if the links never lead
    // back to the start.
    for (int guard = pointCount() + 1; guard > 0; --guard) {
        const int level = p->BestLevel();
        BrPoint* n = p->Next(level);
        if (!n)
            break;
        if (p->scores[level].table < straightScore1) {
            p = n;
        } else {
            // The weak run has to be settled before runStart moves on. Between two strong steps in
            // a row the run is empty and there is nothing to settle.
            if (runStart != p)
                FindCurves(runStart, p, curveTable);
            p->type = BrPoint::LINE_START;
            p->origin = 1;
            linkFraction(p, n);
            runStart = p = n;
        }
        if (p == firstFraction)
            break;
    }
    // Two cases remain: a weak run still open when the walk came back to the start, or no strong
    // step at all. In the second case runStart is still firstFraction and its type is INTERNAL, so
    // FindCurves gets the same point twice and takes the whole contour as the run.
    if (runStart != firstFraction || firstFraction->type == BrPoint::INTERNAL)
        FindCurves(runStart, firstFraction, curveTable);
    FixShortFraction();
}

// Takes the successor at p's best level, then drops to lower levels while that successor falls
// outside p to limit, so that the line stays within the run. Without a limit, or with p equal to
// limit, the best level stands unchecked. The score is read at the level the search stopped on.
int ContourBrPoints::SelectLine(BrPoint* p, BrPoint*& end, BrPoint* limit, int& score)
{
    int level = p->BestLevel();
    end = p->Next(level);
    if (p != limit && limit) {
        BrPoint* tried[LevelCount + 1] = {end};
        int triedCount = 1;
        while (end && !end->IsBetweenSE(*p, *limit) && triedCount <= LevelCount) {
            level = p->Level(level - 1);
            BrPoint* lower = p->Next(level);
            // A level leading to a point already tried brings nothing new, so the search stops.
            // This also ends it when Level has no smaller level to offer.
            if (std::find(tried, tried + triedCount, lower) != tried + triedCount)
                break;
            end = lower;
            tried[triedCount++] = lower;
        }
    }
    score = p->scores[std::max(0, std::min(level, LevelCount - 1))].table;
    return score;
}

int ContourBrPoints::curveTableScore(BrPoint* p, BrPoint* q, const IntTable& curveTable) const
{
    // A span from p to p means once round the contour, hence Length(). The lookup takes the length
    // in tenths of doubleUnit: with a doubleUnit of 40, a length of 100 gives 1000 / 40 = 25. The
    // max keeps a zero unit out of the division.
    const long long length = p == q ? Length() : p->DistanceOnContourForward(*q);
    return curveTable(Geometry::clampToInt(length * 10 / std::max(1, doubleUnit)), 5);
}

int ContourBrPoints::CurveScore(BrPoint* p, BrPoint* q, const IntTable& curveTable)
{
    return curveTableScore(p, q, curveTable);
}

// Grows a curve from p along next[0] and keeps the end with the highest margin, which is the
// curve's table score minus the best score of a line inside the span. A curve score of 30 over
// lines of at most 12 gives 18; a later end with 35 over 20 gives 15 and is not taken. next
// receives the point from which FindCurves tries a rival curve.
void ContourBrPoints::SelectCurve(BrPoint* p, BrPoint*& curveEnd, BrPoint*& next, BrPoint* limit, int& score,
                                  const IntTable& curveTable)
{
    score = kNoScore;
    curveEnd = p->next[0];
    next = limit;
    BrPoint* lineEnd = nullptr;
    int lineScore = 0;
    SelectLine(p, lineEnd, limit, lineScore);
    p->InitLevelBuilding();
    BrPoint* e = p->next[0];
    if (!e)
        return;
    // The result is dropped, so this call matters just for its effect on p. The loop below makes
    // the same call for later points.
    p->GoodForCurve(*e, curveError, sideShortening);
    int best = 0;
    for (int guard = pointCount() + 1; guard > 0; --guard) {
        if (e == limit) {
            // At the limit the current line counts against the curve if it ends exactly there. The
            // whole span then competes with the best end found so far.
            if (lineEnd == limit)
                best = std::max(best, lineScore);
            const int s = curveTableScore(p, limit, curveTable);
            if (s - best > score) {
                curveEnd = limit;
                score = s - best;
                next = limit;
            }
            return;
        }
        e->InitLevelBuilding();
        BrPoint* q = e->next[0];
        BrPoint* refusing = nullptr;
        for (BrPoint* r = p; r; r = r->next[0]) {
            // GoodForCurve stands first in the condition, so it still runs for points after the
            // first refusal. Swapping the operands would skip those calls.
            if (!r->GoodForCurve(*q, curveError, sideShortening) && !refusing)
                refusing = r;
            if (r == e)
                break;
        }
        // lineEnd moves along in step with e, so a line enters best as soon as it lies wholly
        // between p and e.
        if (lineEnd == e) {
            best = std::max(best, lineScore);
            SelectLine(e, lineEnd, limit, lineScore);
        }
        const int s = curveTableScore(p, e, curveTable);
        if (s - best > score) {
            curveEnd = e;
            score = s - best;
            if (refusing) {
                // Growth ends here. The rival curve is to start just past the first point that
                // refused, which leaves that point out of it.
                next = refusing->next[0];
                return;
            }
            next = e;
        } else if (refusing) {
            return;
        }
        e = q;
    }
}

// The score has to exceed straightScore2, so an equal score gives garbage. FindCurves relies on
// this when it passes straightScore2 itself to close a run. origin records which branch made the
// mark.
void ContourBrPoints::MarkAsLine(BrPoint* p, BrPoint* end, int score, int origin)
{
    p->type = score > straightScore2 ? BrPoint::LINE_START : BrPoint::GARBAGE_START;
    p->origin = origin;
    linkFraction(p, end);
}

void ContourBrPoints::MarkAsCurve(BrPoint* p, BrPoint* end, int score)
{
    // Has to be read before linkFraction, which overwrites status with FractionStartStatus.
    const int scanStatus = p->status;
    linkFraction(p, end);
    // Two routes lead to garbage and origin tells them apart: 8 for a score below curveScore, 7
    // for a sufficient score whose scan status names neither curve direction.
    if (score < curveScore) {
        p->type = BrPoint::GARBAGE_START;
        p->origin = 8;
        return;
    }
    switch (scanStatus) {
    case 0:
    case 1:
    case 4:
        p->type = BrPoint::GARBAGE_START;
        p->origin = 7;
        break;
    case 2:
    case 5:
        p->type = BrPoint::P_CURVE_START;
        p->origin = 6;
        break;
    case 3:
    case 6:
        p->type = BrPoint::N_CURVE_START;
        p->origin = 6;
        break;
    default:
        Error(p, "FindCurves: Bad BrPoint status");
        break;
    }
}

// Holds one curve candidate, b to curveEnd, and compares it with rivals that start further on. A
// better rival replaces it. Once the look-ahead has reached the end of the held curve, that curve
// is either marked or loses to the line at a. Whatever lies before a is already marked.
void ContourBrPoints::FindCurves(BrPoint* from, BrPoint* limit, const IntTable& curveTable)
{
    // Forward distance inside the run from..limit; the run is the whole
    // contour when both are the same point.
    auto along = [&](BrPoint* a, BrPoint* x) {
        if (x == limit && a == limit)
            return Length();
        return a->DistanceOnContourForward(*x);
    };
    BrPoint* curveEnd = nullptr;
    BrPoint* curveNext = nullptr;
    int curveScoreHeld = 0;
    SelectCurve(from, curveEnd, curveNext, limit, curveScoreHeld, curveTable);
    BrPoint* lineEnd = nullptr;
    int lineScore = 0;
    SelectLine(from, lineEnd, limit, lineScore);
    // A line that covers the run leaves nothing for a curve to claim. A null line end is closed
    // the same way.
    if (lineEnd == limit || !lineEnd) {
        MarkAsLine(from, limit, lineScore, 2);
        return;
    }
    BrPoint* a = from; // next point to be marked
    BrPoint* b = from; // start of the curve held
    // Every round moves the look-ahead or the marked part forward.
    for (long long guard = 4LL * (pointCount() + 2) * (pointCount() + 2); guard > 0; --guard) {
        BrPoint* ahead = limit;
        BrPoint* aheadEnd = limit;
        int aheadScore = kNoScore;
        bool replace;
        if (curveNext == limit) {
            // No rival is left to select. A held score of kNoScore does not trigger a replacement,
            // since -99999 is above -100000.
            replace = curveScoreHeld <= -100000;
        } else {
            ahead = curveNext;
            SelectCurve(ahead, aheadEnd, curveNext, limit, aheadScore, curveTable);
            // An equal score keeps the earlier curve.
            replace = aheadScore > curveScoreHeld;
        }
        if (replace) {
            curveEnd = aheadEnd;
            curveScoreHeld = aheadScore;
            // Lines ending at or before the new curve's start cannot overlap it, so they are
            // settled now. With the new start 50 along the run, lines ending at 20 and 50 are
            // marked, while one ending at 70 stays open.
            while (along(a, lineEnd) <= along(a, ahead)) {
                MarkAsLine(a, lineEnd, lineScore, 3);
                a = lineEnd;
                if (a == limit)
                    return;
                SelectLine(a, lineEnd, limit, lineScore);
            }
            b = ahead;
            continue;
        }
        // SelectCurve has already moved curveNext on, so further rivals are tried as long as they
        // would start inside the held curve.
        if (along(b, curveNext) < along(b, curveEnd))
            continue;
        // The held curve must at least equal both the line at a and curveScore. If it loses, a
        // single line is marked and the search restarts at that line's end.
        if (curveScoreHeld < lineScore || curveScoreHeld < curveScore) {
            MarkAsLine(a, lineEnd, lineScore, 4);
            a = lineEnd;
        } else {
            // With b as the limit, the lines filling the gap stop at the curve's start, and
            // reaching b exactly is what ends the loop.
            while (a != b) {
                SelectLine(a, lineEnd, b, lineScore);
                MarkAsLine(a, lineEnd, lineScore, 5);
                a = lineEnd;
            }
            MarkAsCurve(b, curveEnd, curveScoreHeld);
            a = curveEnd;
        }
        if (a == limit)
            return;
        SelectLine(a, lineEnd, limit, lineScore);
        b = a;
        SelectCurve(a, curveEnd, curveNext, limit, curveScoreHeld, curveTable);
    }
    // Only a list broken from outside gets here: close the run as garbage.
    if (a != limit)
        MarkAsLine(a, limit, straightScore2, 4);
}

// Deals with a ring of exactly two fractions whose break points lie at most 10 apart. The second
// break moves to the point farthest from f, and both fractions become lines.
void ContourBrPoints::FixShortFraction()
{
    BrPoint* f = firstFraction;
    if (!f)
        return;
    BrPoint* g = f->fractionEnd;
    // g == f is a single closed fraction, and the last test rejects rings of more than two.
    if (!g || g == f || g->fractionEnd != f)
        return;
    int farthest = f->point.distance(g->point);
    if (farthest > 10)
        return;
    BrPoint* far = g;
    for (BrPoint* p = f->next[0]; p && p != f; p = p->next[0]) {
        const int d = f->point.distance(p->point);
        if (d > farthest) {
            farthest = d;
            far = p;
        }
    }
    if (far == g)
        return;
    // far differs from g here, so clearing g cannot undo the marks set next.
    g->type = BrPoint::INTERNAL;
    g->status = 0;
    for (BrPoint* start : {f, far}) {
        start->type = BrPoint::LINE_START;
        start->status = BrPoint::FractionStartStatus;
        start->origin = 1;
    }
    // In a ring of two, each point is both predecessor and successor of the other, hence four
    // links.
    f->fractionEnd = far;
    far->fractionStart = f;
    far->fractionEnd = f;
    f->fractionStart = far;
}

// ---------------------------------------------------------------- walking

BrPoint* ContourBrPoints::FirstFraction()
{
    if (!firstFraction)
        Error("FirstFraction: No fractions created yet");
    return firstFraction;
}

// Sets p to null when the next start is firstFraction, so a loop over p that begins there passes
// the ring once. A fraction that ends at its own start also ends the walk.
void ContourBrPoints::NextFraction(BrPoint*& p)
{
    if (!p)
        return;
    if (p->type == BrPoint::INTERNAL)
        Error(p, "NextFraction: Not a fraction start point");
    BrPoint* end = p->fractionEnd;
    p = !end || end == p || end == firstFraction ? nullptr : end;
}

// Finds the next stretch of unused fractions as a half-open range: first is unused and last is the
// used one after it, or firstFraction if the walk ends before meeting one. A wholly unused ring
// searched from its entry point gives first == last, so equal ends do not mean an empty part. If
// nothing is found, last keeps its value.
bool ContourBrPoints::findUnusedPart(BrPoint* from, BrPoint*& first, BrPoint*& last)
{
    const int limit = pointCount() + 1;
    BrPoint* p = from;
    for (int guard = limit; p && p->status == BrPoint::UsedStatus && guard > 0; --guard)
        NextFraction(p);
    if (!p || p->status == BrPoint::UsedStatus) {
        first = nullptr;
        return false;
    }
    first = p;
    BrPoint* q = p;
    NextFraction(q);
    for (int guard = limit; q && q->status != BrPoint::UsedStatus && guard > 0; --guard)
        NextFraction(q);
    last = q ? q : firstFraction;
    return true;
}

bool ContourBrPoints::FirstUnusedPart(BrPoint*& first, BrPoint*& last)
{
    BrPoint* start = FirstFraction();
    if (!start) {
        first = nullptr;
        return false;
    }
    return findUnusedPart(start, first, last);
}

// last carries the position from call to call, so FirstUnusedPart has to come first. A last equal
// to firstFraction means the ring is exhausted; first then keeps its old value, and callers must
// go by the result.
bool ContourBrPoints::NextUnusedPart(BrPoint*& first, BrPoint*& last)
{
    if (!last || last == firstFraction)
        return false;
    return findUnusedPart(last, first, last);
}

// ---------------------------------------------------------------- arrow heads

bool ContourBrPoints::findBorders(BrPoint* from, BrPoint* to, BrPoint*& x1, BrPoint*& y1, BrPoint*& x2,
                                  BrPoint*& y2)
{
    const int limit = pointCount() + 1;
    BrPoint* x = from;
    // Takes the first two best-level steps whose table score reaches arrowHeadBorderScore, x1 to
    // y1 and then x2 to y2. If the second search fails, x1 and y1 are set while x2 and y2 stay
    // null, so the four are complete only when the result is true.
    x1 = y1 = x2 = y2 = nullptr;
    for (int guard = limit; guard > 0; --guard) {
        const int level = x->BestLevel();
        BrPoint* y = x->Next(level);
        if (!y || !y->IsBetween(*from, *to))
            return false;
        if (x->scores[level].table >= arrowHeadBorderScore) {
            x1 = x;
            y1 = y;
            break;
        }
        x = y;
    }
    if (!y1)
        return false;
    // Starting at y1 keeps the borders from overlapping. This search tests with IsBetweenE where
    // the first used IsBetween, so the two borders' ends are held to different conditions.
    x = y1;
    for (int guard = limit; guard > 0; --guard) {
        const int level = x->BestLevel();
        BrPoint* y = x->Next(level);
        if (!y || !y->IsBetweenE(*from, *to))
            return false;
        if (x->scores[level].table >= arrowHeadBorderScore) {
            x2 = x;
            y2 = y;
            return true;
        }
        x = y;
    }
    return false;
}

// Accepts two strong borders of similar length whose outer ends x1 and y2 lie no farther apart
// than the two ends of the longer border, with little contour left before, between and after them.
// head is written on success alone.
bool ContourBrPoints::IsArrowHead(BrPoint* from, BrPoint* to, Section& head)
{
    if (!from || !to)
        return false;
    BrPoint *x1, *y1, *x2, *y2;
    if (!findBorders(from, to, x1, y1, x2, y2))
        return false;
    const long long length1 = x1->DistanceOnContourForward(*y1);
    const long long length2 = x2->DistanceOnContourForward(*y2);
    long long longer;
    if (length2 < length1) {
        if (length2 < percentOf(length1, arrowHeadBorderPercent))
            return false;
        if (squaredDistance(x1->point, y2->point) > squaredDistance(x1->point, y1->point))
            return false;
        longer = length1;
    } else {
        if (length1 < percentOf(length2, arrowHeadBorderPercent))
            return false;
        if (squaredDistance(x2->point, y2->point) < squaredDistance(x1->point, y2->point))
            return false;
        longer = length2;
    }
    // The slack is a share of the longer border and applies to the three leftover stretches
    // separately, not to their sum.
    const long long gap = percentOf(longer, arrowHeadGarbagePercent);
    if (from->DistanceOnContourForward(*x1) > gap || y1->DistanceOnContourForward(*x2) > gap ||
        y2->DistanceOnContourForward(*to) > gap)
        return false;
    // The axis runs from the middle of the outer ends to the middle of the inner ends. With x1
    // (0,0), y1 (20,10), x2 (20,12) and y2 (0,22) it goes from (0,11) to (20,11).
    head.init(midpoint(x1->point, y2->point), midpoint(y1->point, x2->point));
    return true;
}

// Uses the border search and length limits of IsArrowHead without its test on the outer ends. The
// border sections are filled as soon as both borders are found, so they may hold new values even
// when the result is false.
bool ContourBrPoints::IsShortLine(BrPoint* from, BrPoint* to, Section& border1, Section& border2)
{
    if (!from || !to)
        return false;
    BrPoint *x1, *y1, *x2, *y2;
    if (!findBorders(from, to, x1, y1, x2, y2))
        return false;
    border1.init(x1->point, y1->point);
    border2.init(x2->point, y2->point);
    const long long length1 = x1->DistanceOnContourForward(*y1);
    const long long length2 = x2->DistanceOnContourForward(*y2);
    const long long longer = std::max(length1, length2);
    const long long shorter = std::min(length1, length2);
    if (shorter < percentOf(longer, arrowHeadBorderPercent))
        return false;
    const long long gap = percentOf(longer, arrowHeadGarbagePercent);
    return from->DistanceOnContourForward(*x1) <= gap && y1->DistanceOnContourForward(*x2) <= gap &&
           y2->DistanceOnContourForward(*to) <= gap;
}

// Steps through fractionEnd itself because NextFraction reports an INTERNAL start as an error,
// while here it is simply printed. The type value indexes words, so their order has to match.
void ContourBrPoints::SaveFractions(std::ostream& out)
{
    static const char* const words[] = {"Internal", "Line", "Positive Curve", "Negative Curve", "Garbage"};
    BrPoint* p = firstFraction;
    for (int guard = pointCount() + 1; p && guard > 0; --guard) {
        p->Save(out);
        const int type = p->type;
        out << '\t' << (type >= 0 && type <= 4 ? words[type] : "Error") << '\n';
        BrPoint* end = p->fractionEnd;
        p = !end || end == p || end == firstFraction ? nullptr : end;
    }
}

// ---------------------------------------------------------------- Fraction

bool Fraction::OnLoop(const Fraction& other) const
{
    if (!start || !other.start || other == *this)
        return false;
    const Fraction successor = Next();
    Fraction f = other;
    for (int guard = 1 << 20; f.start && guard > 0; --guard) {
        // The successor is tested before this fraction. In a ring of this, A and B, a walk from A
        // succeeds at once, while one from B arrives at this first and fails.
        if (f == successor)
            return true;
        if (f == *this)
            return false;
        f = f.Next();
    }
    return false;
}

Fraction::FractionType Fraction::getType() const
{
    return start ? ToFractionType(start->type) : UNDEFINED;
}

const char* Fraction::getTypeName() const
{
    switch (getType()) {
    case LINE:
        return "Fraction::LINE";
    case P_CURVE:
        return "Fraction::P_CURVE";
    case N_CURVE:
        return "Fraction::N_CURVE";
    case GARBAGE:
        return "Fraction::GARBAGE";
    default:
        return "Fraction::UNDEFINED";
    }
}

int Fraction::Length() const
{
    BrPoint* end = End();
    return start && end ? start->DistanceOnContourForward(*end) : 0;
}

bool Fraction::Used() const
{
    return start && start->status == BrPoint::UsedStatus;
}

// Replaces FractionStartStatus in the same field that findUnusedPart reads.
void Fraction::SetUsed()
{
    if (start)
        start->status = BrPoint::UsedStatus;
}

BrPoint* Fraction::End() const
{
    return start ? start->fractionEnd : nullptr;
}

BasicPoint<int> Fraction::Last() const
{
    BrPoint* end = End();
    return end ? end->point : BasicPoint<int>();
}

Fraction Fraction::Prev() const
{
    return Fraction(contour, start ? start->fractionStart : nullptr);
}

// Does not stop at firstFraction as NextFraction does, so a loop over Next needs its own end test.
// An empty fraction yields another empty one.
Fraction Fraction::Next() const
{
    return Fraction(contour, End());
}

// Steps down from Level(-1) until start's successor at that level falls within the fraction, and
// gives 0 if none above 0 does. The search also stops when Level returns nothing lower, which
// would otherwise repeat for ever.
int Fraction::LevelAtFront() const
{
    BrPoint* end = End();
    if (!start || !end)
        return 0;
    int level = start->Level(-1);
    while (level > 0) {
        BrPoint* successor = start->Next(level);
        if (successor && successor->IsBetweenSE(*start, *end))
            return level;
        const int lower = start->Level(level - 1);
        if (lower >= level)
            break;
        level = lower;
    }
    return 0;
}

// Mirrors LevelAtFront by looking back from the end point through Prev.
int Fraction::LevelAtEnd() const
{
    BrPoint* end = End();
    if (!start || !end)
        return 0;
    int level = end->Level(-1);
    while (level > 0) {
        BrPoint* predecessor = end->Prev(level);
        if (predecessor && predecessor->IsBetweenSE(*start, *end))
            return level;
        const int lower = end->Level(level - 1);
        if (lower >= level)
            break;
        level = lower;
    }
    return 0;
}

// The fractions may follow each other in either order, and a distance equal to gap still counts.
bool Fraction::Joinable(const Fraction& other, int gap) const
{
    if (contour != other.contour || !start || !other.start)
        return false;
    BrPoint* end = End();
    BrPoint* otherEnd = other.End();
    if (!end || !otherEnd)
        return false;
    return end->DistanceOnContourForward(*other.start) <= gap || otherEnd->DistanceOnContourForward(*start) <= gap;
}

// Drops the break between this fraction and the next. With t UNDEFINED the merged fraction keeps
// this one's type. In a ring of two, newEnd is start itself, which leaves one fraction closed on
// itself. firstFraction moves if it pointed at the vanished break.
void Fraction::MergeWithNext(FractionType t)
{
    BrPoint* absorbed = End();
    if (!start || !absorbed || absorbed == start)
        return;
    BrPoint* newEnd = absorbed->fractionEnd;
    start->fractionEnd = newEnd;
    if (newEnd)
        newEnd->fractionStart = start;
    absorbed->type = BrPoint::INTERNAL;
    if (t == LINE || t == P_CURVE || t == N_CURVE || t == GARBAGE)
        start->type = ToBrPointType(t);
    if (contour && contour->firstFraction == absorbed)
        contour->firstFraction = start;
}

// With t UNDEFINED the merged fraction takes this one's type, not the previous one's, so the type
// has to be copied before start turns INTERNAL. The handle then moves to the previous start, as
// its own has left the ring.
void Fraction::MergeWithPrev(FractionType t)
{
    BrPoint* previous = start ? start->fractionStart : nullptr;
    if (!previous || previous == start)
        return;
    BrPoint* end = start->fractionEnd;
    previous->fractionEnd = end;
    if (end)
        end->fractionStart = previous;
    if (t == UNDEFINED)
        previous->type = start->type;
    else if (t == LINE || t == P_CURVE || t == N_CURVE || t == GARBAGE)
        previous->type = ToBrPointType(t);
    start->type = BrPoint::INTERNAL;
    if (contour && contour->firstFraction == start)
        contour->firstFraction = previous;
    start = previous;
}

// Splits at x, gives the front piece type t and leaves this handle on the back piece, which keeps
// the old type. That type and the old end must be copied before start is rewritten. The position
// of x is not checked here, so callers must pass a point inside the fraction.
void Fraction::CutFront(BrPoint& x, FractionType t)
{
    if (!start)
        return;
    BrPoint* oldEnd = start->fractionEnd;
    x.type = start->type;
    x.status = BrPoint::FractionStartStatus;
    x.fractionEnd = oldEnd;
    if (oldEnd)
        oldEnd->fractionStart = &x;
    x.fractionStart = start;
    start->fractionEnd = &x;
    start->type = ToBrPointType(t);
    start = &x;
}

// Counterpart of CutFront: the tail from x gets type t, while the handle stays on the front piece
// with its type unchanged. x must lie inside the fraction here too.
void Fraction::CutEnd(BrPoint& x, FractionType t)
{
    if (!start)
        return;
    BrPoint* oldEnd = start->fractionEnd;
    x.type = ToBrPointType(t);
    x.status = BrPoint::FractionStartStatus;
    x.fractionEnd = oldEnd;
    if (oldEnd)
        oldEnd->fractionStart = &x;
    x.fractionStart = start;
    start->fractionEnd = &x;
}

// Gives both pieces the same type and, unlike CutFront and CutEnd, checks that x lies between the
// ends. On false nothing has been changed.
bool Fraction::Cut(BrPoint& x)
{
    BrPoint* end = End();
    if (!start || !end || !x.IsBetween(*start, *end))
        return false;
    x.type = start->type;
    x.status = BrPoint::FractionStartStatus;
    x.fractionEnd = end;
    end->fractionStart = &x;
    x.fractionStart = start;
    start->fractionEnd = &x;
    return true;
}

} // namespace Vectorizers
