// Vectors and their fixers, on vectors made by hand.

#include <gtest/gtest.h>

#include "batch/imageanalysis/Ccx.h"
#include "batch/settings/Parameters.h"
#include "batch/vectorisation/Vectorizers.h"
#include "program_data.h"

using namespace Vectorizers;

namespace {

BasicPoint<int> P(int x, int y)
{
    return BasicPoint<int>(x, y);
}

// Gives the short form the tests build on. The constructor behind it leaves the score at 0 and
// marks both ends free, so a test that needs connected ends or a wedge's score sets them
// afterwards.
Vector stroke(int x1, int y1, int x2, int y2, int width = 3, Vector::ItemType kind = Vector::Line)
{
    return Vector(P(x1, y1), P(x2, y2), width, kind);
}

} // namespace

TEST(Vector, ConstructorsSetTheirDefaults)
{
    // Width and score of -1 with kind None mark a vector that holds nothing yet. That differs from
    // a score of 0, which a real line has.
    const Vector empty;
    EXPECT_EQ(-1, empty.width);
    EXPECT_EQ(-1, empty.score);
    EXPECT_EQ(Vector::None, empty.kind);
    EXPECT_FALSE(empty.freeStart || empty.freeEnd);
    const Vector line = stroke(0, 0, 30, 0, 4);
    EXPECT_EQ(30, line.centre.length);
    EXPECT_EQ(0, line.score);
    EXPECT_TRUE(line.freeStart && line.freeEnd);
    // Two borders 4 apart give their middle line and the width between them.
    const Vector paired(Section(0, 0, 40, 0), Section(40, 4, 0, 4), 20);
    // The second border runs the opposite way, so its end (0,4) pairs with the first border's
    // start (0,0), and their middle is (0,2). Likewise (100 % of the way along) (40,0) and (40,4)
    // give (40,2).
    EXPECT_EQ(P(0, 2), paired.centre.first);
    EXPECT_EQ(P(40, 2), paired.centre.second);
    EXPECT_EQ(4, paired.width);
    EXPECT_EQ(Vector::Line, paired.kind);
    // A point: the centre is stretched to two pixels.
    const Vector dot(Section(P(5, 5), P(5, 5)), Section(P(5, 5), P(5, 5)), 0);
    EXPECT_EQ(P(5, 4), dot.centre.first);
    EXPECT_EQ(P(5, 6), dot.centre.second);
    EXPECT_EQ(0, dot.width);
}

TEST(Vector, EndPointsComeFromTheLongerBorderWhenTheyDiffer)
{
    // Lengths 100 and 40 differ by more than max(15, 1.2 * 10, 0.33 * 40).
    const Vector v(Section(0, 0, 100, 0), Section(70, 4, 30, 4), 10);
    // The difference of 60 exceeds the largest of the three limits, 15. Averaging the facing ends
    // would give (15,2) and (85,2) and lose 15 px at either end, so the longer border supplies
    // both points unchanged.
    EXPECT_EQ(P(0, 0), v.centre.first);
    EXPECT_EQ(P(100, 0), v.centre.second);
}

TEST(Vector, ScoreFromSums)
{
    struct Case {
        float a, b;
        int l1, l2;
        int score;
        Vector::ItemType kind;
    };
    // In the first row the sums differ by 300, and a third of each 60-px border adds up to 20 + 20
    // = 40, hence 75. The score carries no sign: the larger sum decides which end is the wide one,
    // as the mirrored second row shows.
    const Case cases[] = {
        {100, 400, 60, 60, 75, Vector::WedgeSecond}, // 10 * 300 / 40
        {400, 100, 60, 60, 75, Vector::WedgeFirst},
        {100, 100, 60, 60, 0, Vector::Line},
        {5, 50, 2, 2, 0, Vector::Line}, // borders shorter than 3: no thirds
        {0, 0, 0, 0, 0, Vector::Line},
    };
    for (const Case& c : cases) {
        // Both start at values no row expects, so a score of 0 and the kind Line must have been
        // written by the call and not left over.
        int score = -1;
        Vector::ItemType kind = Vector::None;
        Vector::scoreFromSums(c.a, c.b, c.l1, c.l2, score, kind);
        EXPECT_EQ(c.score, score) << c.a << " " << c.b << " " << c.l1;
        EXPECT_EQ(c.kind, kind) << c.a << " " << c.b << " " << c.l1;
    }
}

TEST(Vector, TypeAgainstTheLineScore)
{
    Talvo::Utils::Parameters& p = *Talvo::Utils::ParametersFactory::create();
    // Read from the parameters, so that the checks stay exactly on the limit and one above it when
    // the setting changes.
    const int maxLine = p("MaxLineScore");
    p.setParameter("MaxLineScoreMargin", 0);
    Vector v = stroke(0, 0, 50, 0, 3, Vector::WedgeSecond);
    v.score = maxLine;
    v.calcType();
    EXPECT_EQ(Vector::Line, v.kind);
    // The call before overwrote the kind with Line, so the wedge has to be set again before the
    // next score is tried.
    v.kind = Vector::WedgeSecond;
    v.score = maxLine + 1;
    v.calcType();
    EXPECT_EQ(Vector::WedgeSecond, v.kind);
    // Kind and score stay as they were, a wedge one above the limit. Only the margin changes, and
    // it raises the limit enough to make the same vector a line.
    p.setParameter("MaxLineScoreMargin", 10);
    v.calcType();
    EXPECT_EQ(Vector::Line, v.kind);
    p.setParameter("MaxLineScoreMargin", 0);
    // A score of 0 would make a wedge a line, but an arrow keeps its kind. Only the negative score
    // further down, meaning no score at all, overrides even an arrow.
    v.kind = Vector::ArrowBeyond;
    v.score = 0;
    v.calcType();
    EXPECT_EQ(Vector::ArrowBeyond, v.kind);
    v.score = -1;
    v.calcType();
    EXPECT_EQ(Vector::None, v.kind);
}

TEST(Vector, ExtendStretchesOverACollinearSection)
{
    // One vector serves all the calls, so their order matters: the refused sections must leave it
    // at 0 to 50 for the overlap at 48 to 50 to count, and the last two are tried against the
    // stretched 0 to 80.
    Vector v = stroke(0, 10, 50, 10);
    EXPECT_FALSE(v.extend(Section(60, 10, 65, 10))); // 5 long: too short
    EXPECT_FALSE(v.extend(Section(52, 10, 80, 10))); // beyond the end without overlap
    EXPECT_TRUE(v.extend(Section(48, 10, 80, 10))); // overlapping by three columns
    EXPECT_EQ(P(0, 10), v.centre.first);
    EXPECT_EQ(P(80, 10), v.centre.second);
    EXPECT_EQ(3, v.width); // only the centre changes
    EXPECT_FALSE(v.extend(Section(0, 40, 50, 40))); // parallel, off the line
    EXPECT_FALSE(v.extend(Section(100, 0, 100, 60))); // across
}

TEST(Vector, SplitCutsAtSortedPoints)
{
    Vector v = stroke(0, 0, 100, 0);
    // The two ends get different flags to show what the pieces inherit: the first piece keeps the
    // free start, while ends made by a cut are not free, since another piece continues there.
    v.freeStart = true;
    v.freeEnd = false;
    // Given out of order on purpose. Cutting in list order would run 0 to 70, back to 30, then on
    // to 100.
    std::list<BasicPoint<int>> points{P(70, 0), P(30, 0)};
    std::list<Vector> pieces;
    v.split(points, pieces);
    ASSERT_EQ(3u, pieces.size());
    auto it = pieces.begin();
    EXPECT_EQ(P(0, 0), it->centre.first);
    EXPECT_EQ(P(30, 0), it->centre.second);
    EXPECT_TRUE(it->freeStart);
    EXPECT_FALSE(it->freeEnd);
    ++it;
    EXPECT_EQ(P(30, 0), it->centre.first);
    EXPECT_EQ(P(70, 0), it->centre.second);
    EXPECT_FALSE(it->freeStart || it->freeEnd);
    ++it;
    EXPECT_EQ(P(100, 0), it->centre.second);
    EXPECT_EQ(Vector::Line, it->kind);
    // Without cut points the result is an empty list, not the whole vector, and the three pieces
    // from the call before are cleared. A caller must keep the original itself in that case.
    std::list<BasicPoint<int>> none;
    v.split(none, pieces);
    EXPECT_TRUE(pieces.empty());
}

TEST(VectorFixers, NarrowWedgeLimits)
{
    // A wedge no wider than its limit becomes a line. The limit is 5, or 9 for a wedge that is
    // both shorter than the length limit and connected at both ends.
    NarrowWedgeFixer fixer;
    fixer.widthLimit = 5;
    fixer.shortWidthLimit = 9;
    fixer.shortLengthLimit = 20;
    struct Case {
        int length, width;
        bool freeEnd;
        Vector::ItemType kind;
    };
    const Case cases[] = {
        {60, 5, true, Vector::Line},         // long, at the limit
        {60, 6, true, Vector::WedgeSecond},  // one pixel wider
        {15, 9, false, Vector::Line},        // short and connected: limit + 4
        {15, 10, false, Vector::WedgeSecond},
        {15, 6, true, Vector::WedgeSecond},  // short with a free end: the plain limit
    };
    for (const Case& c : cases) {
        Vector v = stroke(0, 0, c.length, 0, c.width, Vector::WedgeSecond);
        // With the start never free, the row's freeEnd alone decides whether the wedge counts as
        // connected at both ends.
        v.freeStart = false;
        v.freeEnd = c.freeEnd;
        fixer.fixVector(v);
        EXPECT_EQ(c.kind, v.kind) << c.length << " " << c.width;
    }
    // A width of 1 is below both limits, so only its kind keeps the arrow from being changed.
    Vector arrow = stroke(0, 0, 60, 0, 1, Vector::ArrowBeyond);
    fixer.fixVector(arrow);
    EXPECT_EQ(Vector::ArrowBeyond, arrow.kind);
}

TEST(VectorFixers, MergeToArrowJoinsTheFarEnds)
{
    Vector line = stroke(0, 0, 100, 0);
    line.freeStart = true;
    const Vector head = stroke(101, 0, 130, 0, 1);
    Vector unchanged = line;
    // Line is no arrow kind, so the merge is refused and must leave its first argument as it was.
    // A copy is used to keep the line for the real merge.
    EXPECT_FALSE(VectorPairMerger::mergeToArrow(unchanged, head, Vector::Line));
    EXPECT_EQ(P(100, 0), unchanged.centre.second);
    ASSERT_TRUE(VectorPairMerger::mergeToArrow(line, head, Vector::ArrowBeyond));
    EXPECT_EQ(P(0, 0), line.centre.first);
    EXPECT_EQ(P(130, 0), line.centre.second);
    EXPECT_EQ(Vector::ArrowBeyond, line.kind);
    // The width stays that of the line; the head's 1 is dropped.
    EXPECT_EQ(3, line.width);
    // Equal distances prefer start-start.
    EXPECT_EQ(0, VectorPairMerger::nearestEnds(stroke(0, 0, 10, 0), stroke(0, 0, 10, 0)));
    // Here the first stroke's start meets the second's end at (0,0), which is code 1.
    EXPECT_EQ(1, VectorPairMerger::nearestEnds(stroke(0, 0, 10, 0), stroke(-20, 0, 0, 0)));
}

TEST(VectorFixers, BrokenLineJoinsOnlyMergeablePieces)
{
    // Each list gets its own data and fixer. The fixer works in place through the pointer, so the
    // result is read back from the data.
    auto run = [](std::list<Vector> vectors) {
        CcxVectorData data;
        data.vectors = vectors;
        BrokenLineFixer fixer;
        fixer.setData(&data);
        fixer.fix();
        return data.vectors;
    };
    auto joined = [](int x1, int x2) {
        Vector v = stroke(x1, 0, x2, 0);
        v.freeStart = v.freeEnd = false;
        return v;
    };
    std::list<Vector> out = run({joined(0, 40), joined(41, 80)});
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(P(0, 0), out.front().centre.first);
    EXPECT_EQ(P(80, 0), out.front().centre.second);
    // Not mergeable: the list stays whole.
    out = run({joined(0, 40), stroke(41, 0, 41, 40)});
    EXPECT_EQ(2u, out.size());
    // Five pieces are never joined.
    out = run({joined(0, 20), joined(21, 40), joined(41, 60), joined(61, 80), joined(81, 100)});
    EXPECT_EQ(5u, out.size());
    // Consecutive pieces mergeable but first and last not: nothing removed.
    out = run({joined(0, 40), joined(41, 80), joined(81, 120)});
    // Neighbours lie 1 px apart, but the first piece ends at 40 and the last begins at 81. The
    // join is all or nothing, so even the mergeable pairs stay separate.
    EXPECT_EQ(3u, out.size());
}

TEST(CcxVectorizer, TwoCollinearVectorsMergeOnlyWithTheRightWedge)
{
    Vectorizers::CcxVectorizer* vectorizer = Vectorizers::CcxVectorizerFactory::create();
    struct Case {
        Vector::ItemType headKind;
        size_t left;
        Vector::ItemType kind;
    };
    // The head lies beyond the line's end, both running the same way: it
    // must widen towards its first end. A head of the other kind may be a
    // real wedge bond and stays.
    const Case cases[] = {
        {Vector::WedgeFirst, 1u, Vector::ArrowBeyond},
        {Vector::WedgeSecond, 2u, Vector::Line},
    };
    for (const Case& c : cases) {
        CCX ccx;
        ccx.addVector(stroke(0, 0, 100, 0));
        Vector head = stroke(101, 0, 130, 0, 3, c.headKind);
        // The helper leaves the score at 0, which belongs to a plain line; the head needs one that
        // fits its wedge kind.
        head.score = 50;
        ccx.addVector(head);
        vectorizer->setCcx(&ccx);
        vectorizer->changeToReactionArrow(10, 5);
        ASSERT_EQ(c.left, ccx.vectors().size()) << c.headKind;
        EXPECT_EQ(c.kind, ccx.vectors().front().kind) << c.headKind;
        if (c.left == 1u) {
            EXPECT_EQ(P(130, 0), ccx.vectors().front().centre.second);
        }
    }
    // The vectoriser outlives the components of the loop, so its pointer to the last one is
    // cleared.
    vectorizer->setCcx(nullptr);
}

TEST(CcxVectorizer, MissingComponentImageOrDataDoNothing)
{
    Vectorizers::CcxVectorizer* vectorizer = Vectorizers::CcxVectorizerFactory::create();
    CCX ccx;
    vectorizer->vectorize(nullptr, nullptr);
    vectorizer->vectorize(&ccx, nullptr);
    EXPECT_FALSE(ccx.isVectorized());
    // Attached directly, without having been vectorised, the component has no vector data, and
    // both calls must return without adding any vector.
    vectorizer->setCcx(&ccx);
    vectorizer->fixVectors();
    vectorizer->changeToReactionArrow(10, 5);
    EXPECT_EQ(0, ccx.vectorCount());
    vectorizer->setCcx(nullptr);
    // The pointer obtained above must not be used from here on.
    Vectorizers::CcxVectorizerFactory::destroy();
    Vectorizers::CcxVectorizerFactory::destroy(); // none left: nothing to do
}
