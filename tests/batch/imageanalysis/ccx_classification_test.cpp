// Classification of components: neighbour records and the separation cache,
// the first split, the reorganisation passes and the organizers' questions,
// on components and vectors made by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/imageanalysis/CcxImageMetricsMeta.h"
#include "batch/imageanalysis/CcxNeighbours.h"
#include "batch/settings/RecognitionRules.h"
#include "batch/vectorisation/Vectorizers.h"

namespace {

using namespace Image;

// A component: a filled box, or the '#' cells of rows, placed at (x, y).
struct Shape {
    int x;
    int y;
    int w;
    int h;
    int kind = 1; // region kind
    char code = CCX::NotRecognised;
    std::vector<std::string> rows = {};
    int holeLength = 0; // one internal contour of that length when above 0
};

Shape block(int x, int y, int w, int h, int kind = 1, char code = CCX::NotRecognised)
{
    Shape shape{x, y, w, h};
    shape.kind = kind;
    shape.code = code;
    return shape;
}

void build(CcxImage& image, const std::vector<Shape>& shapes)
{
    image.Init(nullptr);
    for (const Shape& shape : shapes) {
        CCX c(1);
        c.xmin = static_cast<unsigned short>(shape.x);
        c.ymin = static_cast<unsigned short>(shape.y);
        c.width = static_cast<unsigned short>(shape.w);
        c.height = static_cast<unsigned short>(shape.h);
        unsigned surface = 0;
        for (int row = 0; row < shape.h; ++row) {
            int start = -1;
            for (int col = 0; col <= shape.w; ++col) {
                const bool ink =
                    col < shape.w
                    && (shape.rows.empty() || shape.rows[static_cast<size_t>(row)][static_cast<size_t>(col)] == '#');
                if (ink && start < 0)
                    start = col;
                if (!ink && start >= 0) {
                    c.runs.AddCCXSegment(static_cast<short>(shape.x + start), static_cast<short>(shape.x + col - 1),
                                         static_cast<short>(shape.y + row));
                    surface += static_cast<unsigned>(col - start);
                    start = -1;
                }
            }
        }
        c.surface = surface;
        c.length = static_cast<unsigned>(2 * (shape.w + shape.h));
        c.regionKind = shape.kind;
        c.character = shape.code;
        if (shape.holeLength > 0) {
            CcxContour hole;
            hole.length = shape.holeLength;
            c.internalContours.push_back(hole);
            c.nc = 2;
        }
        image.addCCX(c);
    }
    image.finishCcxRegistration();
    CcxImageMetricsMeta::configure(&image);
}

std::vector<int> groupOf(CcxImage& image)
{
    std::vector<int> groups;
    for (int i = 0; i < image.componentCount(); ++i)
        groups.push_back(image.getCcxAt(i)->group);
    return groups;
}

void addVector(CCX* c, int x1, int y1, int x2, int y2, int width = 3,
               Vectorizers::Vector::ItemType kind = Vectorizers::Vector::Line)
{
    c->addVector(Vectorizers::Vector(BasicPoint<int>(x1, y1), BasicPoint<int>(x2, y2), width, kind));
}

} // namespace

// ---------------------------------------------------------------- neighbours and separations

TEST(CcxNeighbours, KindsByBoxRelation)
{
    CcxImage image;
    // 0 the subject; 1 same box; 2 near; 3 overlapping; 4 enclosing; 5 far.
    build(image, {block(100, 100, 10, 10), block(100, 100, 10, 10), block(113, 100, 5, 5), block(105, 105, 10, 10),
                  block(90, 90, 40, 40), block(300, 300, 5, 5)});
    CcxNeighbourListener& listener = *image.getCcxNeighbourListener();
    const CcxNeighbour& record = listener.getCcxNeighbour(image.getCcxAt(0));
    auto indices = [](const std::vector<const CCX*>& store) {
        std::vector<int> out;
        for (const CCX* c : store)
            out.push_back(c->index);
        return out;
    };
    EXPECT_EQ((std::vector<int>{2}), indices(record.get(NearCcx)));
    EXPECT_EQ((std::vector<int>{3}), indices(record.get(OverlappingCcx)));
    EXPECT_EQ((std::vector<int>{4}), indices(record.get(EnclosingCcx)));
    EXPECT_EQ((std::vector<int>{1}), indices(record.get(EnclosedCcx)));
    // Identical boxes: each is the other's enclosed neighbour.
    EXPECT_EQ(0, listener.getCcxNeighbour(image.getCcxAt(1)).get(EnclosedCcx)[0]->index);
    // Nobody near: an empty record, searched again next time.
    EXPECT_FALSE(listener.getCcxNeighbour(image.getCcxAt(5)).computed());
    EXPECT_FALSE(listener.getCcxNeighbour(nullptr).computed());
}

TEST(CcxNeighbourMends, RecordsOfAnEarlierPageAreDropped)
{
    CcxImage image;
    build(image, {block(100, 100, 10, 10), block(112, 100, 5, 5)});
    EXPECT_TRUE(image.getCcxNeighbourListener()->getCcxNeighbour(image.getCcxAt(0)).computed());
    EXPECT_TRUE(image.getCcxSeparationListener()->recordOf(image.getCcxAt(0)) != nullptr);
    image.getCcxSeparationListener()->recordOf(image.getCcxAt(0))->add({1, -1, 1});
    // The next page: its components replace the freed ones.
    build(image, {block(100, 100, 10, 10), block(400, 400, 5, 5)});
    EXPECT_FALSE(image.getCcxNeighbourListener()->getCcxNeighbour(image.getCcxAt(0)).computed());
    EXPECT_EQ(2, image.getCcxSeparationListener()->recordOf(image.getCcxAt(0))->get(1).state);
}

TEST(CcxSeparations, CharacterBetweenTwoDashesIsCachedAsSeparator)
{
    CcxImage image;
    // Two dashes left and right, a character between them, a far dash.
    build(image, {block(100, 100, 6, 3), block(120, 100, 6, 3), block(109, 96, 8, 11), block(400, 100, 6, 3)});
    image.move(image.getCcxAt(0), SmallDashes);
    image.move(image.getCcxAt(1), SmallDashes);
    image.move(image.getCcxAt(3), SmallDashes);
    CcxSeparationListener<int>& separations = *image.getCcxSeparationListener();
    CCX* left = image.getCcxAt(0);
    CCX* right = image.getCcxAt(1);
    EXPECT_TRUE(separations.areSeparated(left, right));
    EXPECT_EQ(2, separations.recordOf(left)->get(1).separator);
    EXPECT_EQ(0, separations.recordOf(right)->get(0).state);
    // The separator leaves the searched groups: the cached entry still answers.
    image.move(image.getCcxAt(2), NoiseObjects);
    EXPECT_TRUE(separations.areSeparated(left, right));
    // Nothing close to both: no entry, asked again each time.
    EXPECT_FALSE(separations.areSeparated(left, image.getCcxAt(3)));
    EXPECT_EQ(2, separations.recordOf(left)->get(3).state);
    EXPECT_FALSE(separations.areSeparated(nullptr, right));
}

TEST(CcxSeparations, ComponentBesideTheLineGivesNotSeparated)
{
    CcxImage image;
    // The character lies close to both dashes but above the line between them.
    build(image, {block(100, 100, 6, 3), block(120, 100, 6, 3), block(109, 90, 8, 8)});
    image.move(image.getCcxAt(0), SmallDashes);
    image.move(image.getCcxAt(1), SmallDashes);
    CcxSeparationListener<int>& separations = *image.getCcxSeparationListener();
    EXPECT_FALSE(separations.areSeparated(image.getCcxAt(0), image.getCcxAt(1)));
    EXPECT_EQ(1, separations.recordOf(image.getCcxAt(0))->get(1).state);
    EXPECT_EQ(-1, separations.recordOf(image.getCcxAt(0))->get(1).separator);
}

TEST(CcxPairMetrics, EnclosingVectorsNeedAllFourSides)
{
    CcxImage image;
    build(image, {block(100, 100, 60, 60), block(118, 118, 24, 24, 1, 'O'), block(0, 0, 3, 3)});
    CCX* ring = image.getCcxAt(0);
    // A hexagon around the O.
    const int px[6] = {130, 156, 156, 130, 104, 104};
    const int py[6] = {100, 115, 145, 160, 145, 115};
    for (int i = 0; i < 6; ++i)
        addVector(ring, px[i], py[i], px[(i + 1) % 6], py[(i + 1) % 6]);
    EXPECT_TRUE(CcxPairMetrics::enclosingVectors(*ring, *image.getCcxAt(1)));
    CCX* single = image.getCcxAt(2);
    addVector(single, 104, 115, 104, 145);
    EXPECT_FALSE(CcxPairMetrics::enclosingVectors(*single, *image.getCcxAt(1)));
}

// ---------------------------------------------------------------- the first split

TEST(CcxFirstSplit, GapOfAnEmptyHistogram)
{
    CcxImage image;
    build(image, {block(0, 0, 10, 10, 0), block(20, 0, 12, 12, 0)});
    // All in text blocks: maxSize - width + 2.
    EXPECT_EQ(100 - 7 + 2, image.findGap(2, 100, 7, 1, 20));
}

TEST(CcxFirstSplit, SmallDashesAndHoles)
{
    struct Case {
        const char* name;
        int holeLength;
        int group;
    };
    const Case cases[] = {{"solid dot", 0, SmallDashes}, {"small hole", 6, SmallDashes}, {"hole", 8, Characters}};
    for (const Case& c : cases) {
        CcxImage image;
        Shape dot = block(10, 10, 5, 5);
        dot.holeLength = c.holeLength;
        build(image, {dot});
        image.setMaxHeightOfSmallDashes(8);
        image.separateDashes2(8, 20, 40);
        EXPECT_EQ(c.group, image.getCcxAt(0)->group) << c.name;
    }
}

TEST(CcxFirstSplit, RulesBecomeLinesByLengthOrRegion)
{
    struct Case {
        int width;
        int kind;
        int group;
    };
    const Case cases[] = {{70, 0, Lines}, {60, 0, Characters}, {60, 1, Lines}, {60, 3, Characters}};
    for (const Case& c : cases) {
        CcxImage image;
        build(image, {block(10, 10, c.width, 3, c.kind)});
        int shortest = -5;
        image.separateLines(nullptr, shortest, 40);
        EXPECT_EQ(c.group, image.getCcxAt(0)->group) << c.width << " in kind " << c.kind;
        EXPECT_EQ(c.group == Lines ? c.width : -5, shortest);
    }
}

TEST(CcxFirstSplitMends, LongBarElongationDoesNotWrap)
{
    CcxImage image;
    build(image, {block(10, 10, 700, 3, 0)});
    int shortest = 0;
    image.separateLines(nullptr, shortest, 40);
    EXPECT_EQ(Lines, image.getCcxAt(0)->group);
    EXPECT_EQ(700, shortest);
}

TEST(CcxFirstSplit, GraphicsAndSmallGraphicsBySizeAndFill)
{
    CcxImage image;
    // A half-filled 20 x 20 (fill 200), a solid 20 x 20 (fill 100), a 40 x 40.
    std::vector<std::string> half;
    for (int y = 0; y < 20; ++y)
        half.push_back(y % 2 ? std::string(20, '.') : std::string(20, '#'));
    Shape sparse = block(0, 0, 20, 20);
    sparse.rows = half;
    build(image, {sparse, block(50, 0, 20, 20), block(100, 0, 40, 40)});
    image.separateGraphics(30);
    image.separateSmallGraphics(15, 150);
    EXPECT_EQ((std::vector<int>{SmallGraphics, Characters, Graphics}), groupOf(image));
}

TEST(CcxFirstSplit, OcrReadsOnlyGraphicalRegionsAndSortsParentheses)
{
    CcxImage image;
    build(image, {block(50, 0, 8, 30, 1, '('), block(10, 0, 8, 30, 1, '('), block(90, 0, 8, 30, 0, '('),
                  block(30, 0, 8, 30, 2, ')')});
    static std::vector<int> read;
    read.clear();
    image.setClassificationReaders(nullptr, [](CCX* c) { read.push_back(c->index); });
    image.ocr();
    EXPECT_EQ((std::vector<int>{0, 1, 3}), read);
    auto* detector = static_cast<ParenthesisDetector<int>*>(image.getCcxOrganizerListener()->getParenthesisDetector());
    ASSERT_EQ(2u, detector->openings.size());
    EXPECT_EQ(1, detector->openings.front().ccx->index);
    EXPECT_EQ(1u, detector->closings.size());
}

// ---------------------------------------------------------------- reorganisation

TEST(CcxReorganisation, DashBesideCharacterBecomesLineUnlessAnotherFollows)
{
    struct Case {
        const char* name;
        bool secondDash;
        int group;
    };
    const Case cases[] = {{"alone", false, Lines}, {"in line with another", true, SmallDashes}};
    for (const Case& c : cases) {
        CcxImage image;
        // A character, a horizontal dash touching its right side at mid height,
        // and maybe a second dash following it on the same line.
        std::vector<Shape> shapes = {block(100, 100, 20, 20), block(121, 109, 8, 2)};
        if (c.secondDash)
            shapes.push_back(block(131, 109, 8, 2));
        build(image, shapes);
        image.move(image.getCcxAt(1), SmallDashes);
        if (c.secondDash)
            image.move(image.getCcxAt(2), SmallDashes);
        image.reorganizeDashesAndLines();
        EXPECT_EQ(c.group, image.getCcxAt(1)->group) << c.name;
    }
}

TEST(CcxReorganisation, StrokeBesideLetterEndsAsLine)
{
    struct Case {
        const char* name;
        int x;
        int y;
        int afterDashesAndLines;
    };
    // A 3 x 27 stroke filed as a large dash, as the stem of a letter 'l' is:
    // beside a letter it is not attached, but alone it becomes a line later;
    // above a letter it is attached at once.
    const Case cases[] = {{"beside, 3 columns apart", 123, 100, LargeDashes},
                          {"beside, touching", 120, 100, LargeDashes},
                          {"above", 108, 72, Lines}};
    for (const Case& c : cases) {
        CcxImage image;
        build(image, {block(100, 100, 20, 26), block(c.x, c.y, 3, 27)});
        image.move(image.getCcxAt(1), LargeDashes);
        image.reorganizeDashesAndLines();
        EXPECT_EQ(c.afterDashesAndLines, image.getCcxAt(1)->group) << c.name;
        image.reorganizeDashes();
        EXPECT_EQ(Lines, image.getCcxAt(1)->group) << c.name;
        EXPECT_EQ(Characters, image.getCcxAt(0)->group) << c.name;
    }
}

TEST(CcxReorganisation, CollinearPiecesBecomeLargeDashes)
{
    struct Case {
        double degrees;
        int group;
    };
    const Case cases[] = {{170, LargeDashes}, {160, Characters}};
    for (const Case& c : cases) {
        CcxImage image;
        // Four characters far away fix the average size at 20; three 4 x 4
        // pieces bend by 180 - degrees at the middle one.
        const double turn = (180 - c.degrees) * M_PI / 180;
        const int dx = static_cast<int>(std::lround(10 * std::cos(turn)));
        const int dy = static_cast<int>(std::lround(10 * std::sin(turn)));
        build(image, {block(0, 0, 20, 20), block(40, 0, 20, 20), block(80, 0, 20, 20), block(120, 0, 20, 20),
                      block(200, 200, 4, 4), block(190, 200, 4, 4), block(200 + dx, 200 - dy, 4, 4)});
        image.reorganizeDashes();
        EXPECT_EQ(c.group, image.getCcxAt(4)->group) << c.degrees;
        EXPECT_EQ(c.group, image.getCcxAt(6)->group) << c.degrees;
    }
}

TEST(CcxReorganisation, ThinPieceWithAGapInItsMiddleRowIsADash)
{
    // A blurred dash of a scanned hashed wedge, between two others, may break
    // in the row the curve test looks at: three rows high it is still a
    // dash, four rows high (a ring) it is not.
    struct Case {
        std::vector<std::string> rows;
        int group;
    };
    const Case cases[] = {
        {{"######", "######", "##..##"}, LargeDashes},
        {{"######", "######", "##..##", "######"}, Characters},
    };
    for (const Case& c : cases) {
        CcxImage image;
        Shape piece = block(200, 200, 6, static_cast<int>(c.rows.size()));
        piece.rows = c.rows;
        build(image, {block(0, 0, 20, 20), block(40, 0, 20, 20), block(80, 0, 20, 20), block(120, 0, 20, 20),
                      block(190, 200, 6, 3), piece, block(210, 200, 6, 3)});
        image.reorganizeDashes();
        EXPECT_EQ(c.group, image.getCcxAt(5)->group) << c.rows.size();
        // Without it the two others make no row.
        EXPECT_EQ(c.group, image.getCcxAt(4)->group) << c.rows.size();
    }
}

TEST(CcxReorganisationMends, OnlyTheMarkedOfTwoEqualBoxesMoves)
{
    CcxImage image;
    // A curved ring and a solid piece share one box; the ring comes first.
    const std::vector<std::string> ring = {"######", "#....#", "#....#", "#....#", "#....#", "######"};
    Shape curved = block(200, 200, 6, 6);
    curved.rows = ring;
    build(image, {block(0, 0, 20, 20), block(40, 0, 20, 20), block(80, 0, 20, 20), curved, block(200, 200, 6, 6),
                  block(190, 200, 6, 6), block(210, 200, 6, 6)});
    image.reorganizeDashes();
    EXPECT_EQ(Characters, image.getCcxAt(3)->group);
    EXPECT_EQ(LargeDashes, image.getCcxAt(4)->group);
}

TEST(CcxReorganisation, NoiseBesideSmallDashBecomesOne)
{
    CcxImage image;
    build(image, {block(0, 0, 20, 20), block(100, 100, 3, 3), block(106, 100, 6, 3), block(300, 300, 3, 3)});
    image.move(image.getCcxAt(1), NoiseObjects);
    image.move(image.getCcxAt(2), SmallDashes);
    image.move(image.getCcxAt(3), NoiseObjects);
    image.reorganizeNoise();
    EXPECT_EQ(SmallDashes, image.getCcxAt(1)->group);
    EXPECT_EQ(NoiseObjects, image.getCcxAt(3)->group);
}

TEST(CcxReorganisation, SpecksOfASpeckledPageStayNoise)
{
    struct Case {
        const char* name;
        int loneSpecks;
        std::vector<int> groups; // of the 2 x 2 dash, its speck, the speck beside the stroke and the next one
        const char* off = nullptr; // a rule switched off
    };
    // A speck beside a dash joins the dashes, but the speck beyond it (out of
    // the dash's reach) does not follow it. When most specks of the page stand
    // alone, none joins, and the 2 x 2 dash is a speck too.
    const Case cases[] = {
        {"a few stray specks", 4, {SmallDashes, SmallDashes, SmallDashes, NoiseObjects}},
        {"a speckled page", 12, {NoiseObjects, NoiseObjects, NoiseObjects, NoiseObjects}},
        {"a speckled page, the rule off", 12, {SmallDashes, SmallDashes, SmallDashes, NoiseObjects}, "SpeckledPage"},
    };
    for (const Case& c : cases) {
        Talvo::Rules::enableAllRules();
        if (c.off)
            Talvo::Rules::disableRule(c.off);
        CcxImage image;
        std::vector<Shape> shapes = {block(0, 0, 20, 20),     block(40, 0, 20, 20),    block(80, 0, 20, 20),
                                     block(120, 0, 20, 20),   block(500, 500, 2, 2),   block(506, 500, 1, 1),
                                     block(900, 900, 6, 3),   block(915, 901, 1, 1),   block(928, 901, 1, 1)};
        for (int i = 0; i < c.loneSpecks; ++i)
            shapes.push_back(block(40 * (i % 6), 200 + 40 * (i / 6), 1, 1));
        build(image, shapes);
        image.move(image.getCcxAt(4), SmallDashes);
        image.move(image.getCcxAt(6), SmallDashes);
        for (int i = 5; i < static_cast<int>(shapes.size()); ++i)
            if (i != 6)
                image.move(image.getCcxAt(i), NoiseObjects);
        image.reorganizeNoise();
        const std::vector<int> groups = groupOf(image);
        EXPECT_EQ(c.groups, (std::vector<int>{groups[4], groups[5], groups[7], groups[8]})) << c.name;
        EXPECT_EQ(SmallDashes, groups[6]) << c.name;
    }
    Talvo::Rules::enableAllRules();
}

TEST(CcxReorganisation, SpecksInARowBecomeSmallDashes)
{
    struct Case {
        const char* name;
        std::vector<Shape> specks; // after four characters that fix the average size at 20
        std::vector<int> groups;   // of the specks
        const char* off = nullptr; // a rule switched off
    };
    const Case cases[] = {
        {"a row of three", {block(200, 200, 1, 1), block(204, 201, 1, 1), block(208, 202, 2, 1)},
         {SmallDashes, SmallDashes, SmallDashes}},
        {"a row of three, the rule off",
         {block(200, 200, 1, 1), block(204, 201, 1, 1), block(208, 202, 2, 1)},
         {NoiseObjects, NoiseObjects, NoiseObjects},
         "SpeckRows"},
        {"bent at the middle", {block(200, 200, 1, 1), block(204, 200, 1, 1), block(206, 196, 1, 1)},
         {NoiseObjects, NoiseObjects, NoiseObjects}},
        {"too far apart", {block(200, 200, 1, 1), block(215, 200, 1, 1), block(230, 200, 1, 1)},
         {NoiseObjects, NoiseObjects, NoiseObjects}},
        {"in a text block", {block(200, 200, 1, 1, 0), block(204, 200, 1, 1, 0), block(208, 200, 1, 1, 0)},
         {NoiseObjects, NoiseObjects, NoiseObjects}},
        {"a row among more lone specks",
         {block(200, 200, 1, 1), block(204, 200, 1, 1), block(208, 200, 1, 1), block(300, 300, 1, 1),
          block(340, 300, 1, 1), block(380, 300, 1, 1), block(300, 340, 1, 1)},
         {NoiseObjects, NoiseObjects, NoiseObjects, NoiseObjects, NoiseObjects, NoiseObjects, NoiseObjects}},
        {"two alone", {block(200, 200, 1, 1), block(202, 202, 1, 1)}, {SmallDashes, SmallDashes}},
        {"two far apart", {block(200, 200, 1, 1), block(215, 200, 1, 1)}, {NoiseObjects, NoiseObjects}},
        {"two among ten lone specks",
         {block(200, 200, 1, 1), block(202, 202, 1, 1), block(300, 300, 1, 1), block(340, 300, 1, 1),
          block(380, 300, 1, 1), block(420, 300, 1, 1), block(460, 300, 1, 1), block(300, 340, 1, 1),
          block(340, 340, 1, 1), block(380, 340, 1, 1), block(420, 340, 1, 1), block(460, 340, 1, 1)},
         std::vector<int>(12, NoiseObjects)},
    };
    for (const Case& c : cases) {
        Talvo::Rules::enableAllRules();
        if (c.off)
            Talvo::Rules::disableRule(c.off);
        CcxImage image;
        std::vector<Shape> shapes = {block(0, 0, 20, 20), block(40, 0, 20, 20), block(80, 0, 20, 20),
                                     block(120, 0, 20, 20)};
        shapes.insert(shapes.end(), c.specks.begin(), c.specks.end());
        build(image, shapes);
        for (size_t i = 0; i < c.specks.size(); ++i)
            image.move(image.getCcxAt(static_cast<int>(4 + i)), NoiseObjects);
        image.reorganizeNoise();
        std::vector<int> groups = groupOf(image);
        EXPECT_EQ(c.groups, std::vector<int>(groups.begin() + 4, groups.end())) << c.name;
    }
    Talvo::Rules::enableAllRules();
}

TEST(CcxReorganisation, LoneLetterBarFiledAsLineBecomesACharacter)
{
    struct Case {
        const char* name;
        Shape bar;
        int bond; // the length of the bond's vector
        int group;
    };
    // Letters 10 x 13: an upright bar as tall as the letters (a small sans I)
    // and well short of a bond is a letter when it stands alone.
    const Case cases[] = {
        {"alone", block(200, 200, 2, 13, 1, '|'), 30, Characters},
        {"read as I", block(200, 200, 2, 13, 1, 'I'), 30, Characters},
        {"beside a letter", block(134, 0, 2, 13, 1, '|'), 30, Lines},
        {"as tall as a bond", block(200, 200, 2, 28, 1, '|'), 30, Lines},
        {"over half a bond", block(200, 200, 2, 13, 1, '|'), 20, Lines},
        {"much shorter than the letters", block(200, 200, 2, 8, 1, '|'), 30, Lines},
        {"lying", block(200, 200, 13, 2, 1, '-'), 30, Lines},
        {"read as a dash", block(200, 200, 2, 13, 1, '-'), 30, Lines},
        {"in a text block", block(200, 200, 2, 13, 0, '|'), 30, Lines},
    };
    for (const Case& c : cases) {
        CcxImage image;
        build(image, {block(0, 0, 10, 13), block(40, 0, 10, 13), block(80, 0, 10, 13), block(120, 0, 10, 13),
                      block(0, 100, c.bond + 1, 2), c.bar});
        image.move(image.getCcxAt(4), Graphics);
        addVector(image.getCcxAt(4), 0, 100, c.bond, 100, 2);
        image.move(image.getCcxAt(5), Lines);
        image.reorganizeLetterBars();
        EXPECT_EQ(c.group, image.getCcxAt(5)->group) << c.name;
        EXPECT_EQ(Graphics, image.getCcxAt(4)->group) << c.name;
    }
}

TEST(CcxReorganisation, SubscriptDigitFiledAsDashBecomesACharacter)
{
    struct Case {
        const char* name;
        Shape mark;
        int filed;
        int group;
    };
    // A letter 11 x 13 at (20, 0), its baseline at row 12. A 6 x 9 digit
    // hanging below it on either side (NH2, H2N) is its subscript.
    const std::vector<std::string> diagonal = {"##........", "..##......", "....##....", "......##..",
                                               "........##", ".........#", ".........#"};
    const Case cases[] = {
        {"after the letter", block(33, 8, 6, 9), LargeDashes, Characters},
        {"before the letter", block(12, 8, 6, 9), SmallDashes, Characters},
        {"read as a digit among the lines", block(33, 8, 6, 9, 1, '2'), Lines, Characters},
        {"unread among the lines", block(33, 8, 6, 9), Lines, Lines},
        {"level with the letter", block(33, 2, 6, 9), LargeDashes, LargeDashes},
        {"far from the letter", block(45, 8, 6, 9), LargeDashes, LargeDashes},
        {"hanging too low", block(33, 14, 6, 9), LargeDashes, LargeDashes},
        {"a speck", block(33, 10, 2, 2), SmallDashes, SmallDashes},
        {"as tall as the letter", block(33, 8, 6, 13), LargeDashes, LargeDashes},
        {"a short bond across", Shape{33, 8, 10, 7, 1, CCX::NotRecognised, diagonal}, LargeDashes, LargeDashes},
        {"in a text block", block(33, 8, 6, 9, 0), LargeDashes, LargeDashes},
    };
    for (const Case& c : cases) {
        CcxImage image;
        build(image, {block(20, 0, 11, 13), c.mark});
        image.move(image.getCcxAt(1), static_cast<CcxGroupId>(c.filed));
        image.reorganizeSubscripts();
        EXPECT_EQ(c.group, image.getCcxAt(1)->group) << c.name;
        EXPECT_EQ(Characters, image.getCcxAt(0)->group) << c.name;
    }
    // The first dash of a hashed bond leaving the letter stands the same way.
    CcxImage image;
    build(image, {block(20, 0, 11, 13), block(33, 8, 6, 9), block(41, 11, 6, 9), block(49, 14, 5, 7)});
    for (int i = 1; i <= 3; ++i)
        image.move(image.getCcxAt(i), LargeDashes);
    image.reorganizeSubscripts();
    EXPECT_EQ(LargeDashes, image.getCcxAt(1)->group);
}

TEST(CcxReorganisation, SmallPlusBesideALetterBecomesACharacter)
{
    struct Case {
        const char* name;
        Shape sign;
        int group;
    };
    const Case cases[] = {
        {"beside a letter", block(143, 2, 5, 5, 1, '+'), Characters},
        {"far from letters", block(200, 200, 5, 5, 1, '+'), SmallDashes},
        {"read as another sign", block(143, 2, 5, 5, 1, '-'), SmallDashes},
        {"a speck", block(143, 2, 1, 1, 1, '+'), SmallDashes},
        {"a stroke", block(143, 2, 8, 3, 1, '+'), SmallDashes},
    };
    for (const Case& c : cases) {
        CcxImage image;
        build(image, {block(0, 0, 20, 20), block(40, 0, 20, 20), block(80, 0, 20, 20), block(120, 0, 20, 20), c.sign});
        image.move(image.getCcxAt(4), SmallDashes);
        image.reorganizeSigns();
        EXPECT_EQ(c.group, image.getCcxAt(4)->group) << c.name;
    }
}

TEST(CcxReorganisation, InTextMovesNothingWithoutCharacters)
{
    CcxImage image;
    build(image, {block(0, 0, 20, 3, 0), block(40, 0, 3, 3, 0)});
    image.move(image.getCcxAt(0), Lines);
    image.move(image.getCcxAt(1), SmallDashes);
    image.reorganizeInText(nullptr);
    EXPECT_EQ((std::vector<int>{Lines, SmallDashes}), groupOf(image));
}

// ---------------------------------------------------------------- reclassification detectors

TEST(CcxDetectors, SpeckFiledAsDashBecomesNoise)
{
    CcxImage image;
    // A graphic whose long vector is 6 wide, and a 3 x 3 dash.
    build(image, {block(0, 0, 100, 6), block(200, 200, 3, 3), block(300, 0, 20, 20)});
    image.move(image.getCcxAt(0), Graphics);
    image.move(image.getCcxAt(1), SmallDashes);
    addVector(image.getCcxAt(0), 0, 3, 99, 3, 6);
    EXPECT_TRUE(image.getCcxOrganizerListener()->organize(NoiseDetectorType));
    EXPECT_EQ(NoiseObjects, image.getCcxAt(1)->group);
}

TEST(CcxDetectors, SpeckIsMeasuredAgainstTheStrokesPixelExtent)
{
    // A vector width is one pixel short of the stroke it measures: a width
    // of 1 is a 2-pixel stroke, beside which a 1-pixel speck is noise.
    struct Case {
        int vectorWidth;
        int speckSize;
        bool noise;
    };
    const Case cases[] = {{1, 1, true}, {1, 2, false}, {6, 4, true}, {6, 5, false}};
    for (const Case& c : cases) {
        CcxImage image;
        build(image,
              {block(0, 0, 100, c.vectorWidth + 1), block(200, 200, c.speckSize, c.speckSize), block(300, 0, 20, 20)});
        image.move(image.getCcxAt(0), Graphics);
        image.move(image.getCcxAt(1), SmallDashes);
        addVector(image.getCcxAt(0), 0, 0, 99, 0, c.vectorWidth);
        image.getCcxOrganizerListener()->organize(NoiseDetectorType);
        EXPECT_EQ(c.noise ? NoiseObjects : SmallDashes, image.getCcxAt(1)->group)
            << c.vectorWidth << " " << c.speckSize;
    }
}

TEST(CcxDetectors, LineWithManyVectorsGoesBackToCharacters)
{
    for (int count : {2, 3}) {
        CcxImage image;
        build(image, {block(0, 0, 30, 30)});
        image.move(image.getCcxAt(0), Lines);
        for (int i = 0; i < count; ++i)
            addVector(image.getCcxAt(0), 0, 10 * i, 29, 10 * i);
        image.getCcxOrganizerListener()->organize(CharacterClassifiedAsLineDetectorType);
        EXPECT_EQ(count > 2 ? Characters : Lines, image.getCcxAt(0)->group) << count;
    }
}

// The group a 30-px character ends in after the graphics-as-character
// detector: a graphic and a line with long vectors of `bond` set the
// long-vector length; the character has one vector along the line below it.
int groupBesideALine(char code, int bond, const std::vector<Shape>& others = {})
{
    CcxImage image;
    std::vector<Shape> shapes = {block(0, 0, bond + 1, 4), block(300, 300, 30, 30, 1, code),
                                 block(300, 331, bond + 1, 3)};
    shapes.insert(shapes.end(), others.begin(), others.end());
    build(image, shapes);
    image.move(image.getCcxAt(0), Graphics);
    image.move(image.getCcxAt(2), Lines);
    addVector(image.getCcxAt(0), 0, 2, bond, 2);
    addVector(image.getCcxAt(1), 300, 320, 329, 320);
    addVector(image.getCcxAt(2), 300, 332, 300 + bond, 332);
    image.getCcxOrganizerListener()->organize(GraphicsClassifiedAsCharacterDetectorType);
    return image.getCcxAt(1)->group;
}

TEST(CcxDetectors, SmallHStaysACharacterBesideALine)
{
    EXPECT_EQ(Characters, groupBesideALine('H', 34));
    EXPECT_EQ(SmallGraphics, groupBesideALine('X', 34));
}

TEST(CcxDetectors, SmallGraphicWithManyVectorsBecomesCharacter)
{
    for (int count : {1, 6}) {
        CcxImage image;
        build(image, {block(0, 0, 20, 20), block(100, 100, 20, 20)});
        image.move(image.getCcxAt(1), SmallGraphics);
        for (int i = 0; i < count; ++i)
            addVector(image.getCcxAt(1), 100, 100 + 3 * i, 119, 100 + 3 * i);
        image.getCcxOrganizerListener()->organize(CharacterClassifiedAsGraphicsDetectorType);
        EXPECT_EQ(count == 6 ? Characters : SmallGraphics, image.getCcxAt(1)->group) << count;
    }
}

// The rows of an upright elliptic ring w x h with a stroke of 2 pixels; open
// on its right-hand side (a C) when asked.
std::vector<std::string> ringRows(int w, int h, bool open)
{
    std::vector<std::string> rows;
    const double a = w / 2.0, b = h / 2.0;
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - a) / a, dy = (y + 0.5 - b) / b;
            const double inner = std::hypot(dx * a / (a - 2), dy * b / (b - 2));
            const bool ink = dx * dx + dy * dy <= 1 && inner >= 1;
            row += ink && !(open && dx > 0.3 && std::abs(dy) < 0.45) ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(CcxDetectors, ThinRingFoldedIntoOneVectorGoesBackToCharacters)
{
    // Letters of 18 x 19 set the letter size. The candidate, filed with the
    // small graphics, is 18 x 19 beside no stroke: the vectoriser gave the
    // ring of a thin O or C one vector along its height, as wide as the
    // letter.
    struct Case {
        const char* name;
        char code;
        bool hole;
        bool open;
        bool filled;
        int vectors;
        int vectorWidth;
        int group;
    };
    const Case cases[] = {
        {"O folded", 'o', true, false, false, 1, 11, Characters},
        {"O without vectors", 'O', true, false, false, 0, 0, Characters},
        {"C folded", 'c', false, true, false, 1, 16, Characters},
        {"C read as nothing", CCX::NotRecognised, false, true, false, 1, 16, SmallGraphics},
        {"narrow vector", 'c', false, true, false, 1, 3, SmallGraphics},
        {"filled blob", 'o', false, false, true, 1, 16, SmallGraphics},
    };
    for (const Case& c : cases) {
        CcxImage image;
        Shape candidate = block(500, 500, 18, 19, 1, c.code);
        if (!c.filled)
            candidate.rows = ringRows(18, 19, c.open);
        candidate.holeLength = c.hole ? 40 : 0;
        build(image, {block(100, 100, 18, 19, 1, 'N'), block(140, 100, 18, 19, 1, 'H'), block(180, 100, 18, 19, 1, 'S'),
                      candidate});
        CCX* ring = image.getCcxAt(3);
        image.move(ring, SmallGraphics);
        for (int i = 0; i < c.vectors; ++i)
            addVector(ring, 509 - 2 * i, 501, 509 - 2 * i, 517, c.vectorWidth);
        image.getCcxOrganizerListener()->organize(CharacterClassifiedAsGraphicsDetectorType);
        EXPECT_EQ(c.group, ring->group) << c.name;
    }
}

TEST(CcxDetectors, GlyphOnALineOfLettersStaysALetter)
{
    // An H larger than the bonds of 26 px: alone it is taken for a piece of
    // the drawing. Beside a letter on its base line it is a letter; a letter
    // set higher or far away is no line of text.
    struct Case {
        const char* name;
        int dx; // the other letter's left edge from the H's right edge
        int dy; // its bottom below the H's bottom
        int h;
        int group;
    };
    const Case cases[] = {{"alone", -1, 0, 0, SmallGraphics},
                          {"e on the base line", 3, 0, 20, Characters},
                          {"e a pixel lower", 4, 1, 20, Characters},
                          {"e raised", 3, -8, 20, SmallGraphics},
                          {"e far away", 50, 0, 20, SmallGraphics}};
    for (const Case& c : cases) {
        std::vector<Shape> others = {block(600, 600, 24, 24, 1, 'N')};
        if (c.dx >= 0)
            others.push_back(block(330 + c.dx, 330 + c.dy - c.h, 18, c.h, 1, 'e'));
        EXPECT_EQ(c.group, groupBesideALine('H', 26, others)) << c.name;
    }
}

TEST(CcxDetectors, GlyphOfTheSizeOfALetterReadAlikeStaysALetter)
{
    // A lone H of 30 px beside a line (a C between two bonds): another
    // character of the drawing read as the same letter in the same size
    // shows the font's glyph; another size, another letter or a letter of
    // the text does not. A bar read as l stays a stroke beside the l of a
    // Cl.
    struct Case {
        const char* name;
        Shape other;
        int group;
    };
    Shape thinner = block(600, 100, 30, 30, 1, 'H');
    thinner.rows.assign(30, std::string(20, '#') + std::string(10, '.'));
    const Case cases[] = {{"H of the same size", block(600, 100, 30, 30, 1, 'H'), Characters},
                          {"H two pixels smaller", block(600, 100, 28, 29, 1, 'H'), Characters},
                          {"H of another size", block(600, 100, 22, 22, 1, 'H'), SmallGraphics},
                          {"H of less ink", thinner, SmallGraphics},
                          {"N of the same size", block(600, 100, 30, 30, 1, 'N'), SmallGraphics},
                          {"H of the text", block(600, 100, 30, 30, 0, 'H'), SmallGraphics}};
    for (const Case& c : cases)
        EXPECT_EQ(c.group, groupBesideALine('H', 26, {block(800, 800, 24, 24, 1, 'N'), c.other})) << c.name;

    CcxImage image;
    build(image, {block(0, 0, 27, 4), block(300, 300, 5, 30, 1, 'l'), block(400, 300, 5, 30, 1, 'l')});
    image.move(image.getCcxAt(0), Graphics);
    image.move(image.getCcxAt(1), SmallGraphics);
    addVector(image.getCcxAt(0), 0, 2, 26, 2);
    addVector(image.getCcxAt(1), 302, 300, 302, 329);
    image.getCcxOrganizerListener()->organize(CharacterClassifiedAsGraphicsDetectorType);
    EXPECT_EQ(SmallGraphics, image.getCcxAt(1)->group);
}

TEST(CcxDetectors, WideCapitalOnALineOfLettersGoesBackToCharacters)
{
    // Me(H)N beside a line of small letters: the M and the N, filed with the
    // small graphics and larger than the letters' average by more than the
    // detector allows, stand on the base line of the e and the H. Raised,
    // the e and the H make no line with them.
    for (int raise : {0, 8}) {
        CcxImage image;
        std::vector<Shape> shapes = {block(1, 166, 26, 19, 1, 'M'),          block(81, 166, 21, 19, 1, 'N'),
                                     block(41, 165, 8, 26, 1, '('),          block(72, 165, 8, 26, 1, ')'),
                                     block(28, 172 - raise, 11, 13, 1, 'e'), block(50, 166 - raise, 20, 19, 1, 'H')};
        for (int i = 0; i < 10; ++i)
            shapes.push_back(block(400 + 12 * i, 40, 9, 13, 1, 'a'));
        build(image, shapes);
        for (int i : {0, 1}) {
            CCX* glyph = image.getCcxAt(i);
            image.move(glyph, SmallGraphics);
            addVector(glyph, glyph->xmin + 2, glyph->ymin + 1, glyph->xmin + 2, glyph->ymin + 18, 2);
            addVector(glyph, glyph->xmin + 2, glyph->ymin + 1, glyph->xmin + 16, glyph->ymin + 16, 2);
            addVector(glyph, glyph->xmin + 16, glyph->ymin + 16, glyph->xmin + 18, glyph->ymin, 2);
        }
        image.getCcxOrganizerListener()->organize(CharacterClassifiedAsGraphicsDetectorType);
        EXPECT_EQ(raise ? SmallGraphics : Characters, image.getCcxAt(0)->group) << "M raised by " << raise;
        if (!raise) {
            EXPECT_EQ(Characters, image.getCcxAt(1)->group);
        }
    }
}

// ---------------------------------------------------------------- structure elements

TEST(CcxDetectors, AromaticCircleOnlyInGraphicalRegions)
{
    for (int kind : {1, 0}) {
        CcxImage image;
        build(image, {block(100, 100, 60, 60), block(118, 118, 24, 24, kind, 'O')});
        image.move(image.getCcxAt(0), Graphics);
        const int px[6] = {130, 156, 156, 130, 104, 104};
        const int py[6] = {100, 115, 145, 160, 145, 115};
        for (int i = 0; i < 6; ++i)
            addVector(image.getCcxAt(0), px[i], py[i], px[(i + 1) % 6], py[(i + 1) % 6]);
        image.detectAromaticRingCircles();
        EXPECT_EQ(kind == 1 ? SpecialGraphics : Characters, image.getCcxAt(1)->group) << kind;
    }
}

TEST(CcxDetectors, AromaticCircleNeedsRingCornersWithinReach)
{
    struct Case {
        int radius;
        int group;
    };
    // A circle of 120 px reaches 0.6 x 60 = 36 px beyond its box; the lower
    // corner of a hexagon of radius r lies r - 59 px below it.
    const Case cases[] = {{95, SpecialGraphics}, {96, Graphics}, {100, Graphics}};
    for (const Case& c : cases) {
        CcxImage image;
        const int cx = 300, cy = 300;
        build(image, {block(0, 0, 20, 20), block(cx - c.radius, cy - c.radius, 2 * c.radius + 1, 2 * c.radius + 1),
                      block(cx - 60, cy - 60, 120, 120, 1, 'o')});
        image.move(image.getCcxAt(1), Graphics);
        image.move(image.getCcxAt(2), Graphics);
        int px[6], py[6];
        for (int i = 0; i < 6; ++i) {
            const double angle = M_PI / 6 + i * M_PI / 3;
            px[i] = cx + static_cast<int>(std::lround(c.radius * std::cos(angle)));
            py[i] = cy + static_cast<int>(std::lround(c.radius * std::sin(angle)));
        }
        for (int i = 0; i < 6; ++i)
            addVector(image.getCcxAt(1), px[i], py[i], px[(i + 1) % 6], py[(i + 1) % 6]);
        image.detectAromaticRingCircles();
        EXPECT_EQ(c.group, image.getCcxAt(2)->group) << c.radius;
    }
}

TEST(CcxDetectors, ArrowListedHeadFirstIsReversed)
{
    CcxImage image;
    build(image, {block(0, 0, 330, 30)});
    image.move(image.getCcxAt(0), Graphics);
    CCX* arrow = image.getCcxAt(0);
    addVector(arrow, 300, 15, 329, 15, 24, Vectorizers::Vector::WedgeFirst);
    addVector(arrow, 0, 15, 299, 15, 3);
    image.detectReactionArrows();
    EXPECT_EQ(ReactionArrows, arrow->group);
    EXPECT_EQ(0, arrow->vectors().front().centre.first.x);
}

TEST(CcxDetectors, ArrowHeadMustBeWiderThanAnotherStroke)
{
    // A chain bent at its end (a short stroke meeting a long one) against
    // arrows whose head is a wide stroke or a wedge.
    struct Case {
        int shaftWidth;
        int headWidth;
        Vectorizers::Vector::ItemType headKind;
        bool arrow;
    };
    const Case cases[] = {
        {1, 2, Vectorizers::Vector::Line, false},
        {2, 3, Vectorizers::Vector::Line, false},
        {1, 3, Vectorizers::Vector::Line, true},
        {2, 4, Vectorizers::Vector::Line, true},
        {1, 2, Vectorizers::Vector::WedgeFirst, true},
    };
    for (const Case& c : cases) {
        CcxImage image;
        build(image, {block(0, 0, 330, 60)});
        image.move(image.getCcxAt(0), Graphics);
        CCX* component = image.getCcxAt(0);
        addVector(component, 0, 30, 299, 30, c.shaftWidth);
        addVector(component, 299, 30, 329, 59, c.headWidth, c.headKind);
        image.detectReactionArrows();
        EXPECT_EQ(c.arrow, component->group == ReactionArrows) << c.shaftWidth << " " << c.headWidth;
    }
}

TEST(CcxDetectors, SquareBracketArmsMatchAndStayShort)
{
    struct Case {
        int characterSize;
        int firstArm;
        int secondArm;
        int group;
    };
    // Arms of 25 and 20 differ by exactly 20 %; 19 is further apart. Arms
    // must also stay below 1.3 times the character size in graphics.
    const Case cases[] = {{20, 25, 25, SquareBrackets}, {20, 25, 20, SquareBrackets}, {20, 25, 19, Graphics},
                          {20, 26, 26, Graphics}, {17, 25, 25, Graphics}};
    for (const Case& c : cases) {
        CcxImage image;
        build(image, {block(0, 0, c.characterSize, c.characterSize), block(100, 100, c.firstArm + 1, 151)});
        image.move(image.getCcxAt(1), Graphics);
        CCX* bracket = image.getCcxAt(1);
        addVector(bracket, 100, 100, 100, 250);
        addVector(bracket, 100, 100, 100 + c.firstArm, 100);
        addVector(bracket, 100, 250, 100 + c.secondArm, 250);
        image.detectSquareBrackets();
        EXPECT_EQ(c.group, bracket->group) << c.characterSize << " " << c.firstArm << " " << c.secondArm;
    }
}

TEST(CcxDetectors, ParenthesesPairByHeight)
{
    struct Case {
        int closingHeight;
        bool paired;
    };
    const Case cases[] = {{34, false}, {33, true}};
    for (const Case& c : cases) {
        CcxImage image;
        // Six characters of size 10 keep the threshold at 26: a pair of 30
        // goes to group 7.
        build(image, {block(0, 0, 10, 10), block(200, 100, 8, 30, 1, ')'), block(100, 100, 8, c.closingHeight, 1, '('),
                      block(20, 0, 10, 10), block(40, 0, 10, 10), block(60, 0, 10, 10), block(80, 0, 10, 10),
                      block(100, 0, 10, 10)});
        image.ocr();
        EXPECT_EQ(c.paired, image.getCcxOrganizerListener()->getParenthesisDetector()->organize());
        EXPECT_EQ(c.paired ? SpecialGraphics : Characters, image.getCcxAt(1)->group) << c.closingHeight;
    }
}

// A tall pair goes to group 7 unless only letters stand between its
// brackets: the brackets of a label, Me(H)N, among small letters.
TEST(CcxDetectors, TallParenthesesAroundLettersOnlyStayLetters)
{
    struct Case {
        const char* name;
        int insideHeight; // of the component between the brackets, 0 for none
        CcxGroupId insideGroup;
        CcxGroupId expected;
    };
    const Case cases[] = {
        {"a letter inside", 18, Characters, Characters},
        {"a bond inside", 18, Lines, SpecialGraphics},
        {"nothing inside", 0, Characters, SpecialGraphics},
        {"a letter as tall as the brackets", 30, Characters, SpecialGraphics},
    };
    for (const Case& c : cases) {
        CcxImage image;
        // Six characters of size 10 keep the threshold at 26: a pair of 30 is tall.
        std::vector<Shape> shapes = {block(0, 0, 10, 10), block(200, 100, 8, 30, 1, ')'),
                                     block(100, 100, 8, 30, 1, '('), block(20, 0, 10, 10),
                                     block(40, 0, 10, 10),  block(60, 0, 10, 10),
                                     block(80, 0, 10, 10),  block(100, 0, 10, 10)};
        if (c.insideHeight > 0)
            shapes.push_back(block(140, 100, 12, c.insideHeight));
        build(image, shapes);
        if (c.insideHeight > 0 && c.insideGroup != Characters)
            image.move(image.getCcxAt(8), c.insideGroup);
        image.ocr();
        EXPECT_TRUE(image.getCcxOrganizerListener()->getParenthesisDetector()->organize()) << c.name;
        EXPECT_EQ(c.expected, image.getCcxAt(2)->group) << c.name;
    }
}

// A later detector may take a bracket of a text between two bonds, (CH2)2,
// for a graphic; a pair as small as letters goes back to the letters, a tall
// pair and a lone bracket stay where they are.
TEST(CcxDetectors, SmallParenthesisPairsReturnToTheLetters)
{
    struct Case {
        const char* name;
        int height;          // of both brackets
        bool lone;           // the closing one is no bracket
        CcxGroupId movedTo;  // where the opening one is filed after pairing
        CcxGroupId expected; // where it ends
    };
    const Case cases[] = {
        {"small pair taken for a small graphic", 14, false, SmallGraphics, Characters},
        {"small pair taken for a line", 14, false, Lines, Characters},
        {"small pair taken for a graphic", 14, false, Graphics, Characters},
        {"tall pair", 30, false, SpecialGraphics, SpecialGraphics},
        {"lone bracket", 14, true, SmallGraphics, SmallGraphics},
    };
    for (const Case& c : cases) {
        CcxImage image;
        // Six characters of size 10 keep the pairing threshold above 14.
        build(image, {block(0, 0, 10, 10), block(200, 100, 8, c.height, 1, c.lone ? 'x' : ')'),
                      block(100, 100, 8, c.height, 1, '('), block(20, 0, 10, 10), block(40, 0, 10, 10),
                      block(60, 0, 10, 10), block(80, 0, 10, 10), block(100, 0, 10, 10)});
        image.ocr();
        auto* detector =
            static_cast<ParenthesisDetector<int>*>(image.getCcxOrganizerListener()->getParenthesisDetector());
        EXPECT_EQ(!c.lone, detector->organize()) << c.name;
        CCX* opening = image.getCcxAt(2);
        if (opening->group != c.movedTo)
            image.move(opening, c.movedTo);
        EXPECT_EQ(c.expected != c.movedTo, detector->keepLetterPairs()) << c.name;
        EXPECT_EQ(c.expected, opening->group) << c.name;
    }
}

TEST(CcxDetectors, RingHalvesReadAsParenthesesStayUnpaired)
{
    using Polyline = std::vector<BasicPoint<int>>;
    struct Case {
        const char* name;
        Polyline opening; // mirrored about x = 170 for the closing one
        bool paired;
    };
    const Case cases[] = {
        // Three bonds of a hexagon between two labels: corners of 120 degrees.
        {"ring half", {{140, 100}, {100, 123}, {100, 186}, {140, 209}}, false},
        // An arc traced in four pieces: corners of 145 and 155 degrees.
        {"arc", {{140, 100}, {112, 130}, {104, 155}, {112, 180}, {140, 209}}, true},
        // Sharp corners, but only the middle stroke is long.
        {"short ends", {{115, 100}, {100, 110}, {100, 200}, {115, 209}}, true},
    };
    for (const Case& c : cases) {
        CcxImage image;
        // Letters of size 10 beside the two tall ones keep the long-stroke
        // threshold below the 46-pixel bonds.
        std::vector<Shape> shapes = {block(0, 0, 10, 10), block(200, 100, 41, 110, 1, ')'),
                                     block(100, 100, 41, 110, 1, '(')};
        for (int x = 20; x <= 300; x += 20)
            shapes.push_back(block(x, 0, 10, 10));
        build(image, shapes);
        for (size_t i = 1; i < c.opening.size(); ++i) {
            const BasicPoint<int>& a = c.opening[i - 1];
            const BasicPoint<int>& b = c.opening[i];
            addVector(image.getCcxAt(2), a.x, a.y, b.x, b.y);
            addVector(image.getCcxAt(1), 340 - a.x, a.y, 340 - b.x, b.y);
        }
        image.ocr();
        EXPECT_EQ(c.paired, image.getCcxOrganizerListener()->getParenthesisDetector()->organize()) << c.name;
        for (int i : {1, 2})
            EXPECT_EQ(c.paired ? SpecialGraphics : Characters, image.getCcxAt(i)->group) << c.name;
    }
}

TEST(CcxDetectorMends, WithoutCharactersAnUnvectorisedGraphicIsNoSeparator)
{
    CcxImage image;
    build(image, {block(0, 0, 500, 4), block(0, 100, 500, 4)});
    image.move(image.getCcxAt(0), Graphics);
    image.move(image.getCcxAt(1), Graphics);
    addVector(image.getCcxAt(1), 0, 102, 499, 102);
    image.detectPageSeparators();
    EXPECT_EQ(Graphics, image.getCcxAt(0)->group);
    EXPECT_EQ(SeparatorLines, image.getCcxAt(1)->group);
}
