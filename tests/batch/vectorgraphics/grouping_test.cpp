// Grouping of lines, curves and characters, the five group detectors and
// the merging of non-interpretable graphics.

#include "batch/ocr/TextPage.h"
#include "batch/vectorgraphics/VgGrouping.h"
#include "vg_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace VectorGraphics;
using Groups::VgGroup;
using Interpreters::groupClasses;
using vgtest::file;

namespace {

typedef BasicPoint<float> P;

// The class whose slots hold the group; -1 when none does.
int classOf(const VgGroup* group)
{
    // The search compares pointers through every slot of every class, so it follows a group that
    // has been moved from one class to another. A group merged into another one is found in no
    // slot, which is how the merge tests read -1.
    for (int c = 0; c < groupClasses().classCount(); ++c) {
        const Groups::VgGroupClass& groupClass = groupClasses().getClass(c);
        for (int i = 0; i < groupClass.count(); ++i)
            if (groupClass.at(i) == group)
                return c;
    }
    return -1;
}

// Empty slots are skipped, so the size counts live groups, in slot order; index 0 is the live
// group in the lowest slot.
std::vector<VgGroup*> groupsOf(int classId)
{
    std::vector<VgGroup*> result;
    const Groups::VgGroupClass& groupClass = groupClasses().getClass(classId);
    for (int i = 0; i < groupClass.count(); ++i)
        if (VgGroup* group = groupClass.at(i))
            result.push_back(group);
    return result;
}

// The class id is set before the add, because it travels with the group and tells where it is
// filed. Callers draw into the returned pointer, since the local group ends with this function.
VgGroup* newGroup(int classId = Groups::DefaultGroupClass)
{
    VgGroup group;
    group.mClassId = classId;
    return groupClasses().add(group);
}

void addLine(VgGroup* group, float x1, float y1, float x2, float y2)
{
    group->add(file({P(x1, y1), P(x2, y2)}));
}

// Four lines joined at the corners.
void addRectangle(VgGroup* group, float width, float height)
{
    // Each side starts where the one before it ends and the last returns to (0, 0), so all four
    // corners join at distance 0.
    addLine(group, 0, 0, width, 0);
    addLine(group, width, 0, width, height);
    addLine(group, width, height, 0, height);
    addLine(group, 0, height, 0, 0);
}

// The points span x to x + 20 and y - 5 to y + 5. Tests that need a given gap to the right of a
// curve at x = 0 therefore start their line at 20 + gap.
void addCurve(VgGroup* group, float x, float y)
{
    group->add(file({P(x, y), P(x + 10, y + 5), P(x + 20, y), P(x + 10, y - 5)}, 9));
}

// Two long bonds and, beside their end, a letter drawn as a small closed curve.
void addLinesAndGlyphOutline(VgGroup* group)
{
    addLine(group, 0, 0, 100, 0);
    addLine(group, 100, 0, 150, 80);
    // The first point is repeated at the end to close the outline. It spans 24 by 24, from (100,
    // -14) to (124, 10), and its leftmost point (100, -2) lies 2 from the joint of the two bonds,
    // which are 100 and about 94 long.
    group->add(file({P(104, -10), P(112, -14), P(120, -10), P(124, -2), P(120, 6), P(112, 10), P(104, 6), P(100, -2),
                     P(104, -10)},
                    Primitives::SmallClosedCurve));
}

// The manager takes the character first and the group is given the pointer it returns, because the
// local character does not outlive this call.
void addCharacter(VgGroup* group, char c, float xMin, float yMin, float xMax, float yMax)
{
    Characters::VgCharacter character;
    character.mCharacter = c;
    character.mBox = BasicBox<float>(P(xMin, yMin), P(xMax, yMax));
    group->add(Base::VgBaseFactory<Characters::VgCharacterManager>::create()->add(character));
}


// ---- Neighbour searches against the scan over every pair ---------------------------

// Lines of many lengths, a few long ones over many cells, and small curves,
// scattered at random; nearly every one touches some other.
void fileScatteredPrimitives(unsigned seed, int count, float side)
{
    // The generator depends on the seed alone, so two calls with the same arguments file the same
    // primitives in the same order. The comparison of the two groupings rests on that.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> place(0, side);
    std::uniform_real_distribution<float> turn(0, 6.2832f);
    std::uniform_real_distribution<float> shortLength(3, 60);
    for (int i = 0; i < count; ++i) {
        const float x = place(random), y = place(random), t = turn(random);
        // Every 50th primitive gets half the page side and draws no random length. A multiple of
        // 17 becomes a curve and ignores the length, so i = 0 is a curve and the first long line
        // is i = 50.
        const float length = i % 50 == 0 ? side / 2 : shortLength(random);
        if (i % 17 == 0)
            file({P(x, y), P(x + 6, y + 3), P(x + 12, y), P(x + 6, y - 3)}, 9);
        else
            file({P(x, y), P(x + length * std::cos(t), y + length * std::sin(t))});
    }
}

// What the grouping steps leave: per candidate slot the members by id with
// their end flags, and the character count.
std::vector<std::vector<int>> groupingOf()
{
    // A slot without a group gives an empty row, so row numbers stay equal to slot numbers and
    // comparing two results also compares the slots. A group of n primitives gives 2n + 1 numbers:
    // two lines with only their last ends open and one character read as id, 2, id, 2, 1.
    std::vector<std::vector<int>> result;
    Groups::VgGroupClass& groups = groupClasses().getClass(Groups::DefaultGroupClass);
    for (int i = 0; i < groups.count(); ++i) {
        std::vector<int> row;
        if (VgGroup* group = groups.at(i)) {
            for (const Primitives::VgPrimitive* p : group->mPrimitives) {
                row.push_back(p->mId);
                row.push_back((p->mFirstEndOpen ? 1 : 0) + (p->mLastEndOpen ? 2 : 0));
            }
            row.push_back(static_cast<int>(group->mCharacters.size()));
        }
        result.push_back(row);
    }
    return result;
}

// The end flags as the scan over every pair of members lowers them, and
// whether every line had both ends joined when its turn came.
bool lowerJoinedEndsOverAllPairs(VgGroup& group)
{
    // This is the reference answer for the end flags. It changes the flags of the members
    // themselves, so it has to run once the group has all its primitives and before groupingOf
    // reads the flags.
    bool connected = true;
    using Metrics::VgDistanceMetrics;
    using Metrics::VgPrimitiveMetricsListener;
    const float boxTol = Metrics::VgTouchingMetrics<float>::mBoxTouchingTol;
    const float pointTol = Metrics::VgTouchingMetrics<float>::mPointTouchingTol;
    for (Primitives::VgPrimitive* a : group.mPrimitives) {
        // A line whose ends were both lowered earlier, as the partner of another line, needs no
        // scan and cannot make the answer false.
        if (!a->mFirstEndOpen && !a->mLastEndOpen)
            continue;
        for (Primitives::VgPrimitive* b : group.mPrimitives) {
            // Only pairs of line types can lower a flag. A curve passes through the scan without
            // effect, but if one of its own ends is still open it makes the whole answer false
            // below.
            if (b == a || !Primitives::isLineType(a->mType) || !Primitives::isLineType(b->mType)
                || VgDistanceMetrics::boxDistance(*a, *b) > boxTol)
                continue;
            // The shorter line of the pair has to be longer than the larger of 6 and the box
            // tolerance. With a box tolerance of 4 a line of exactly 6 is passed over; with one of
            // 10 the limit is 10. For such short strokes both ends would lie about equally near
            // the other line.
            if (std::min(VgPrimitiveMetricsListener::lineLength(a), VgPrimitiveMetricsListener::lineLength(b))
                <= std::max(6.0f, boxTol))
                continue;
            int endA = -1;
            int endB = -1;
            const std::pair<float, float> ends = VgDistanceMetrics::lineEndDistance(*a, *b, &endA, &endB);
            const float closeness = Metrics::VgClosenessMetrics<float>::getClosenessTol(*a, *b);
            // When both end distances are within the closeness tolerance, the lines lie along each
            // other, like the two strokes of a double line, and do not count as joined end to end.
            // For (0, 0)-(100, 0) and (0, 3)-(100, 3) both distances are 3, so at a closeness of 5
            // the pair is skipped.
            if (ends.first <= closeness && ends.second <= closeness)
                continue;
            // The nearer pair of ends closes on both lines at once. An index of 0 means the first
            // end and any other value the last, so b may already be closed when its own turn
            // comes.
            if (Metrics::withinTolerance(ends.first, pointTol)) {
                (endA == 0 ? a->mFirstEndOpen : a->mLastEndOpen) = false;
                (endB == 0 ? b->mFirstEndOpen : b->mLastEndOpen) = false;
            }
        }
        // The verdict on a is taken only after all its partners were seen; one open end in one
        // member is enough for the group to count as not fully connected.
        if (a->mFirstEndOpen || a->mLastEndOpen)
            connected = false;
    }
    return connected;
}

// Per candidate slot, the fully-connected answer the grouping left.
std::vector<int> connectedGroups()
{
    // The flag becomes 0 or 1 and a slot without a group -1, the same coding as in
    // groupOverAllPairs, so the two vectors can be compared slot by slot. The records are filled
    // by the builder's addPrimitives, which has to run first.
    std::vector<int> result;
    Groups::VgGroupClass& groups = groupClasses().getClass(Groups::DefaultGroupClass);
    for (int i = 0; i < groups.count(); ++i) {
        const VgGroup* group = groups.at(i);
        result.push_back(group ? Metrics::VgGroupMetricsListener::recordOf(group)->mFullyConnected : -1);
    }
    return result;
}

// Grouping and merging as the scan over every group and member does them;
// per slot whether the group's lines are all joined.
std::vector<int> groupOverAllPairs()
{
    // Lines are added before curves, each class in slot order. The order decides which group a
    // primitive joins and which slot a new group takes, so it is part of what the comparison
    // checks.
    Interpreters::VgGroupBuilder builder;
    for (int classId : {Primitives::LinePrimitiveClass, Primitives::CurvePrimitiveClass}) {
        Primitives::VgPrimitiveClass& primitiveClass = vgtest::primitives()->getClass(classId);
        for (int i = 0; i < primitiveClass.count(); ++i)
            builder.addPrimitive(primitiveClass.at(i));
    }
    // The ends are lowered in a second step, when every group is complete; a line added later
    // could still join an end that looked open before.
    std::vector<int> connected;
    Groups::VgGroupClass& groups = groupClasses().getClass(Groups::DefaultGroupClass);
    for (int i = 0; i < groups.count(); ++i)
        connected.push_back(groups.at(i) ? lowerJoinedEndsOverAllPairs(*groups.at(i)) : -1);
    return connected;
}

// Passes repeat until one merges nothing. A merge gives the group more members and a larger box,
// so a pair rejected earlier in the pass may touch afterwards. It ends because each merge empties
// one group, and empty groups are skipped.
void mergeOverAllPairs()
{
    using Metrics::VgTouchingMetrics;
    Groups::VgGroupClass& groups = groupClasses().getClass(Groups::DefaultGroupClass);
    bool merged = true;
    while (merged) {
        merged = false;
        for (int g = 0; g < groups.count(); ++g) {
            VgGroup* group = groups.at(g);
            if (!group || (group->mPrimitives.empty() && group->mCharacters.empty()))
                continue;
            // The inner loop starts at 0 and not at g + 1: a group that has just grown may now
            // reach one in a lower slot.
            for (int h = 0; h < groups.count(); ++h) {
                VgGroup* other = groups.at(h);
                // The distance of the boxes is a cheap filter; only groups within the box
                // closeness tolerance have their members tested one by one.
                if (h == g || !other || (other->mPrimitives.empty() && other->mCharacters.empty())
                    || group->mBox.Abs_Dist(other->mBox) > Metrics::VgClosenessMetrics<float>::mBoxClosenessTol)
                    continue;
                bool touches = false;
                for (Primitives::VgPrimitive* p : other->mPrimitives)
                    touches = touches || VgTouchingMetrics<float>::touching(*group, *p);
                for (Characters::VgCharacter* c : other->mCharacters)
                    touches = touches || VgTouchingMetrics<float>::touching(*group, *c);
                if (touches) {
                    group->merge(*other);
                    merged = true;
                }
            }
        }
    }
    // Emptied groups stay in their slots until the loops are done, so g and h remain valid
    // throughout.
    groups.removeEmptyGroups();
}

// A character beside every fifth group, some touching its lines.
void addCharactersBesideGroups(unsigned seed)
{
    // Numbers are drawn only for slots that hold a group. Two pages therefore get the same
    // characters only if their groups sit in the same slots with the same boxes, as they do when
    // the groupings agree.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> shift(-25, 25);
    Groups::VgGroupClass& groups = groupClasses().getClass(Groups::DefaultGroupClass);
    for (int i = 0; i < groups.count(); i += 5)
        if (VgGroup* group = groups.at(i)) {
            // The shift is taken from the right edge and the lower y bound of the box: with xMax =
            // 100 and a shift of 3 the character runs from 103 to 115. A negative shift puts it
            // over the group.
            const float x = group->mBox.xMax + shift(random), y = group->mBox.yMin + shift(random);
            addCharacter(group, 'O', x, y, x + 12, y + 16);
        }
}

// Tolerances are shared static state, so each test starts from the same ones, for a character size
// of 20. Tests with several cases call SetUp again to begin each with an empty model, and set
// their own sizes after it.
class VgGroupingTest : public vgtest::CleanModel {
protected:
    void SetUp() override
    {
        vgtest::CleanModel::SetUp();
        Metrics::VgMetrics<float>::adjustTolerances(20, 1.0f, true);
    }
};

TEST_F(VgGroupingTest, TouchingLinesShareAGroupAndABridgeJoinsTwoGroups)
{
    file({P(0, 0), P(100, 0)});
    file({P(100, 0), P(100, 100)});
    Interpreters::VgGroupBuilder builder;
    builder.addPrimitives();
    ASSERT_EQ(1u, groupsOf(0).size());
    EXPECT_EQ(2u, groupsOf(0)[0]->mPrimitives.size());

    SetUp();
    file({P(0, 0), P(100, 0)});
    file({P(300, 0), P(400, 0)});
    // While primitives are added, a line goes into one group only, even if it touches two. That
    // leaves groups of 2 and 1 lines, and the separate merge step turns them into one of 3.
    file({P(100, 0), P(300, 0)}); // touches both; joins the first
    builder.addPrimitives();
    ASSERT_EQ(2u, groupsOf(0).size());
    EXPECT_EQ(2u, groupsOf(0)[0]->mPrimitives.size());
    builder.mergeTouchingGroups();
    ASSERT_EQ(1u, groupsOf(0).size());
    EXPECT_EQ(3u, groupsOf(0)[0]->mPrimitives.size());
}

TEST_F(VgGroupingTest, CharactersOfABlockJoinTheGroupTheyTouch)
{
    file({P(0, 0), P(100, 0)});
    Interpreters::VgGroupBuilder builder;
    builder.addPrimitives();
    Ocr::TextPage page;
    Ocr::TextBlock near(102, -6, 122, 6);
    Ocr::TextLine line(102, -6, 122, 6);
    Ocr::TextWord word(102, -6, 122, 6);
    // The O starts 2 from the end of the line, the H 12 from it; both have to end up in the group.
    word.add(Ocr::TextChar("O", 102, -6, 111, 6));
    word.add(Ocr::TextChar("H", 112, -6, 122, 6));
    line.add(word);
    near.add(line);
    EXPECT_TRUE(builder.addCharacters(&near));
    ASSERT_EQ(1u, groupsOf(0).size());
    EXPECT_EQ(2u, groupsOf(0)[0]->mCharacters.size());

    Ocr::TextBlock far(400, 400, 410, 410);
    Ocr::TextLine farLine(400, 400, 410, 410);
    Ocr::TextWord farWord(400, 400, 410, 410);
    farWord.add(Ocr::TextChar("N", 400, 400, 410, 410));
    farLine.add(farWord);
    far.add(farLine);
    // The answer tells whether the block joined a group: this one is about 500 away from the line,
    // and the next has no characters at all.
    EXPECT_FALSE(builder.addCharacters(&far));
    Ocr::TextBlock empty(0, 0, 1, 1);
    EXPECT_FALSE(builder.addCharacters(&empty));
}

TEST_F(VgGroupingTest, SignsOfOtherCodePointsReadAsPlusAndMinus)
{
    struct Case {
        const char* text;
        char read;
    };
    const Case cases[] = {
        {"\xE2\x88\x92", '-'}, // minus sign
        {"\xE2\x80\x93", '-'}, // en dash
        {"\xE2\x81\xBB", '-'}, // superscript minus
        {"\xE2\x8A\x96", '-'}, // circled minus
        {"\xE2\x8A\x95", '+'}, // circled plus
        {"\xEF\xBC\x8B", '+'}, // fullwidth plus
        {"-", '-'},
        {"\xC3\xA9", '\xC3'}, // any other keeps its first byte
        {"\xE2\x88", '\xE2'}, // cut short
    };
    for (const Case& c : cases) {
        // A fresh model for each sign leaves exactly one group with one character, so the front
        // character below is the one just read.
        SetUp();
        file({P(0, 0), P(100, 0)});
        Interpreters::VgGroupBuilder builder;
        builder.addPrimitives();
        Ocr::TextBlock block(102, -6, 111, 6);
        Ocr::TextLine line(102, -6, 111, 6);
        Ocr::TextWord word(102, -6, 111, 6);
        word.add(Ocr::TextChar(c.text, 102, -6, 111, 6));
        line.add(word);
        block.add(line);
        ASSERT_TRUE(builder.addCharacters(&block)) << c.text;
        ASSERT_EQ(1u, groupsOf(0).size());
        ASSERT_EQ(1u, groupsOf(0)[0]->mCharacters.size());
        EXPECT_EQ(c.read, groupsOf(0)[0]->mCharacters.front()->mCharacter) << c.text;
    }
}

TEST_F(VgGroupingTest, DetectorsSendEachShapeToItsClass)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything and get
        // all they need from the group passed in.
        void (*draw)(VgGroup*);
        int expectedClass;
    };
    const Case cases[] = {
        {"rectangle of four long lines", [](VgGroup* g) { addRectangle(g, 400, 300); }, Groups::BoxGroupClass},
        {"square of side 5a", [](VgGroup* g) { addRectangle(g, 100, 100); }, Groups::BoxGroupClass},
        {"square of side 4a", [](VgGroup* g) { addRectangle(g, 80, 80); }, Groups::DefaultGroupClass},
        {"grid of long lines",
         [](VgGroup* g) {
             // Three rows 100 apart between two uprights make two cells. The middle row meets the
             // uprights halfway along and not at a corner, which sets the grid apart from the
             // plain rectangle.
             addLine(g, 0, 0, 300, 0);
             addLine(g, 0, 100, 300, 100);
             addLine(g, 0, 200, 300, 200);
             addLine(g, 0, 0, 0, 200);
             addLine(g, 300, 0, 300, 200);
         },
         Groups::TableGroupClass},
        {"horizontal line of 12a", [](VgGroup* g) { addLine(g, 0, 0, 240, 0); }, Groups::SeparatorGroupClass},
        {"horizontal line of 10a", [](VgGroup* g) { addLine(g, 0, 0, 200, 0); }, Groups::NarrowShapeGroupClass},
        {"8 wide, 60 high, with a character",
         [](VgGroup* g) {
             // The lines span x from 0 to 7 here and from 0 to 8 in the next case; that single
             // unit takes the group out of the narrow class.
             addLine(g, 0, 0, 0, 60);
             addLine(g, 0, 60, 7, 60);
             addCharacter(g, 'N', 1, 20, 7, 30);
         },
         Groups::NarrowShapeGroupClass},
        {"9 wide, 60 high, with a character",
         [](VgGroup* g) {
             addLine(g, 0, 0, 0, 60);
             addLine(g, 0, 60, 8, 60);
             addCharacter(g, 'N', 1, 20, 7, 30);
         },
         Groups::DefaultGroupClass},
        {"three curves and two lines",
         [](VgGroup* g) {
             addCurve(g, 0, 50);
             addCurve(g, 30, 50);
             addCurve(g, 60, 50);
             addLine(g, 0, 0, 100, 0);
             addLine(g, 0, 100, 100, 100);
         },
         Groups::NoninterpretableGroupClass},
        {"two curves and two long lines",
         [](VgGroup* g) {
             // The same two curves appear here with lines of 100 and in the next case with lines
             // of 15. With a = 20, only the long lines keep the group a candidate.
             addCurve(g, 0, 50);
             addCurve(g, 30, 50);
             addLine(g, 0, 0, 100, 0);
             addLine(g, 0, 100, 100, 100);
         },
         Groups::DefaultGroupClass},
        {"two curves and two short lines",
         [](VgGroup* g) {
             addCurve(g, 0, 50);
             addCurve(g, 30, 50);
             addLine(g, 0, 0, 15, 0);
             addLine(g, 0, 100, 15, 100);
         },
         Groups::NoninterpretableGroupClass},
        {"lines, the shortest at most a",
         [](VgGroup* g) {
             addLine(g, 0, 0, 100, 50);
             // This line is about 14.1 long, below a = 20, and that alone decides the case. The
             // last case draws the same lines with a character beside them, and the group stays a
             // candidate.
             addLine(g, 100, 50, 110, 60);
         },
         Groups::NoninterpretableGroupClass},
        {"a glyph-sized closed curve beside long lines, no character", addLinesAndGlyphOutline,
         Groups::NoninterpretableGroupClass},
        {"the same curve with a character",
         [](VgGroup* g) {
             addLinesAndGlyphOutline(g);
             addCharacter(g, 'O', 102, -12, 122, 8);
         },
         Groups::DefaultGroupClass},
        {"the same lines with a character",
         [](VgGroup* g) {
             addLine(g, 0, 0, 100, 50);
             addLine(g, 100, 50, 110, 60);
             addCharacter(g, 'O', 112, 55, 122, 67);
         },
         Groups::DefaultGroupClass},
    };
    for (const Case& c : cases) {
        SetUp();
        VgGroup* group = newGroup();
        c.draw(group);
        Interpreters::classifyGroups();
        // The pointer stays valid while the detectors move the group between classes, so looking
        // it up again shows where it went.
        EXPECT_EQ(c.expectedClass, classOf(group)) << c.name;
    }
}

TEST_F(VgGroupingTest, NonInterpretableMergeToleranceFollowsTheCharacterSize)
{
    struct Case {
        float characterSize;
        float gap;
        bool merged;
    };
    // max(40, 4a): 40 at a = 8, not 32; 48 at a = 12.
    const Case cases[] = {{8, 30, true}, {8, 45, false}, {12, 45, true}, {12, 50, false}};
    for (const Case& c : cases) {
        SetUp();
        Meta::VgDocumentMetaData<float>::mAvgCharacterSize = c.characterSize;
        VgGroup* graphic = newGroup(Groups::NoninterpretableGroupClass);
        addCurve(graphic, 0, 0);
        VgGroup* candidate = newGroup();
        // The curve's box ends at x = 20, so the candidate lies exactly the gap away. At a size of
        // 12 the tolerance is 48: a gap of 45 merges, giving one curve and two lines, and a gap of
        // 50 does not.
        addLine(candidate, 20 + c.gap, 0, 80 + c.gap, 0);
        addLine(candidate, 80 + c.gap, 0, 80 + c.gap, 60);
        GroupHandlers::VgNoninterpretableHandler handler;
        handler.mergeCloseGroups();
        EXPECT_EQ(c.merged, graphic->mPrimitives.size() == 3u) << c.characterSize << " " << c.gap;
        EXPECT_EQ(c.merged ? -1 : 0, classOf(candidate)) << c.characterSize << " " << c.gap;
        // The wide merge tolerance holds only during the call. Afterwards both closeness
        // tolerances are 0.8 of the character size but at least 5: 6.4 at 8, 9.6 at 12, and 5 at
        // 5, where 0.8 gives only 4.
        const float after = std::max(5.0f, 0.8f * c.characterSize);
        EXPECT_EQ(after, Metrics::VgClosenessMetrics<float>::mPointClosenessTol);
        EXPECT_EQ(after, Metrics::VgClosenessMetrics<float>::mBoxClosenessTol);
    }
    SetUp();
    Meta::VgDocumentMetaData<float>::mAvgCharacterSize = 5;
    // There is no group to merge here, yet the tolerances are still set.
    GroupHandlers::VgNoninterpretableHandler().mergeCloseGroups();
    EXPECT_EQ(5.0f, Metrics::VgClosenessMetrics<float>::mPointClosenessTol);
    EXPECT_EQ(5.0f, Metrics::VgClosenessMetrics<float>::mBoxClosenessTol);
}

TEST_F(VgGroupingTest, TextOrACharacterKeepsACandidateApartFromGraphics)
{
    struct Case {
        const char* name;
        bool withText;
        bool withCharacter;
        bool merged;
    };
    const Case cases[] = {{"free", false, false, true},
                          {"text in between", true, false, false},
                          {"holds a character", false, true, false}};
    for (const Case& c : cases) {
        SetUp();
        Meta::VgDocumentMetaData<float>::mAvgCharacterSize = 8;
        VgGroup* graphic = newGroup(Groups::NoninterpretableGroupClass);
        addCurve(graphic, 0, 0);
        VgGroup* candidate = newGroup();
        // The candidate starts 30 from the curve, within the tolerance of 40 at size 8, so
        // distance never keeps the two apart. The text block from 30 to 45 lies in that gap.
        addLine(candidate, 50, 0, 110, 0);
        addLine(candidate, 110, 0, 110, 60);
        if (c.withCharacter)
            addCharacter(candidate, 'O', 112, 62, 120, 72);
        Ocr::TextPage page;
        if (c.withText)
            page.add(Ocr::TextBlock(30, -2, 45, 2));
        GroupHandlers::VgNoninterpretableHandler handler;
        handler.mpTextPage = &page;
        handler.mergeCloseGroups();
        EXPECT_EQ(c.merged, classOf(candidate) == -1) << c.name;
    }
}

TEST_F(VgGroupingTest, ARowOfGraphicsEndsAsOneGroupWhateverTheSlotOrder)
{
    // Each curve is 20 wide, so neighbours are 30 apart but the outer two 80, beyond the tolerance
    // of 40. They can only meet through the middle one, which in the second order comes in the
    // last slot.
    const float starts[][3] = {{0, 50, 100}, {100, 0, 50}, {50, 100, 0}};
    for (const auto& order : starts) {
        SetUp();
        Meta::VgDocumentMetaData<float>::mAvgCharacterSize = 8;
        for (float x : order)
            addCurve(newGroup(Groups::NoninterpretableGroupClass), x, 0);
        GroupHandlers::VgNoninterpretableHandler().mergeCloseGroups();
        const std::vector<VgGroup*> graphics = groupsOf(Groups::NoninterpretableGroupClass);
        ASSERT_EQ(1u, graphics.size()) << order[0];
        EXPECT_EQ(3u, graphics[0]->mPrimitives.size());
        // The box covers every member.
        EXPECT_LE(graphics[0]->mBox.xMin, 0.0f);
        EXPECT_GE(graphics[0]->mBox.xMax, 120.0f);
    }
}

TEST_F(VgGroupingTest, NeighbourSearchesGroupAsTheScanOverEveryPair)
{
    // Closeness 5 and 20; sparse and crowded pages.
    const struct {
        float base;
        int count;
        float side;
    } cases[] = {{5, 400, 600}, {20, 400, 600}, {5, 1500, 500}, {20, 900, 2000}};
    for (unsigned seed = 1; seed <= 3; ++seed)
        for (const auto& c : cases) {
            const std::string where = "seed " + std::to_string(seed) + " base " + std::to_string(c.base)
                                      + " count " + std::to_string(c.count);
            SetUp();
            Metrics::VgMetrics<float>::adjustTolerances(c.base, 1.0f, true);
            fileScatteredPrimitives(seed, c.count, c.side);
            // This call lowers the end flags that groupingOf records, so it has to come first.
            const std::vector<int> scannedConnected = groupOverAllPairs();
            const std::vector<std::vector<int>> scannedGroups = groupingOf();
            addCharactersBesideGroups(seed);
            mergeOverAllPairs();
            const std::vector<std::vector<int>> scannedMerge = groupingOf();

            SetUp();
            Metrics::VgMetrics<float>::adjustTolerances(c.base, 1.0f, true);
            fileScatteredPrimitives(seed, c.count, c.side);
            Interpreters::VgGroupBuilder builder;
            builder.addPrimitives();
            // Grouping is compared before characters are added and groups merged, so a difference
            // shows at the step that caused it.
            EXPECT_EQ(scannedGroups, groupingOf()) << where;
            EXPECT_EQ(scannedConnected, connectedGroups()) << where;
            addCharactersBesideGroups(seed);
            builder.mergeTouchingGroups();
            EXPECT_EQ(scannedMerge, groupingOf()) << where;
            // Merging had work to do.
            auto filled = [](const std::vector<std::vector<int>>& rows) {
                // A row longer than 1 holds at least one primitive; a group with none gives only
                // its character count.
                return std::count_if(rows.begin(), rows.end(),
                                     [](const std::vector<int>& row) { return row.size() > 1; });
            };
            EXPECT_GT(filled(scannedGroups), filled(scannedMerge)) << where;
        }
}

TEST_F(VgGroupingTest, ADensePageOfShortStrokesGroupsInSeconds)
{
    // 40 000 strokes of 20 pixels on a page of 2400 x 3400: every stroke
    // touches many others, so the scan over every member took minutes.
    Meta::VgDocumentMetaData<float>::mAvgCharacterSize = 8;
    Metrics::VgMetrics<float>::adjustTolerances(5, 1.0f, true);
    std::mt19937 random(7);
    // Starting points keep 20 from the page edge, the length of a stroke, so both ends stay on the
    // page in any direction.
    std::uniform_real_distribution<float> x(20, 2380), y(20, 3380), turn(0, 6.2832f);
    for (int i = 0; i < 40000; ++i) {
        const float px = x(random), py = y(random), t = turn(random);
        file({P(px, py), P(px + 20 * std::cos(t), py + 20 * std::sin(t))});
    }
    // The clock starts after the strokes are filed, so only grouping and merging are timed.
    const auto start = std::chrono::steady_clock::now();
    Interpreters::VgGroupBuilder builder;
    builder.addPrimitives();
    builder.mergeTouchingGroups();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 120.0);
    // The sum over all groups shows that no stroke was dropped or counted twice on the way through
    // grouping and merging.
    size_t members = 0;
    for (const VgGroup* group : groupsOf(Groups::DefaultGroupClass))
        members += group->mPrimitives.size();
    EXPECT_EQ(40000u, members);
}

} // namespace
