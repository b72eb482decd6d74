// Isolated strokes of a structure candidate (charges, dashed lines,
// parallel pairs) and the atom labels made of its characters.

#include "batch/vectorgraphics/VgAtomLabels.h"
#include "batch/vectorgraphics/VgGrouping.h"
#include "batch/vectorgraphics/VgIsolatedPrimitives.h"
#include "vg_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace VectorGraphics;
using Characters::VgCharacter;
using Groups::VgGroup;
using Interpreters::groupClasses;
using Primitives::VgPrimitive;
using vgtest::file;
using vgtest::members;

namespace {

typedef BasicPoint<float> P;

VgGroup* newGroup()
{
    return groupClasses().add(VgGroup());
}

VgPrimitive* addLine(VgGroup* group, float x1, float y1, float x2, float y2)
{
    VgPrimitive* line = file({P(x1, y1), P(x2, y2)});
    group->add(line);
    return line;
}

VgCharacter* makeCharacter(char c, float xMin, float yMin, float xMax, float yMax)
{
    VgCharacter character;
    character.mCharacter = c;
    character.mBox = BasicBox<float>(P(xMin, yMin), P(xMax, yMax));
    return Base::VgBaseFactory<Characters::VgCharacterManager>::create()->add(character);
}

VgCharacter* addCharacter(VgGroup* group, char c, float xMin, float yMin, float xMax, float yMax)
{
    VgCharacter* character = makeCharacter(c, xMin, yMin, xMax, yMax);
    group->add(character);
    return character;
}

std::string textOf(const Interpreters::VgAtomLabel& label)
{
    std::string text;
    for (const VgCharacter* character : label.mCharacters)
        text.push_back(character->mCharacter);
    return text;
}

std::vector<std::string> labelsOf(const Interpreters::VgGroupAtomLabelBuilder& builder)
{
    std::vector<std::string> texts;
    for (const Interpreters::VgAtomLabel& label : builder.mLabels)
        texts.push_back(textOf(label));
    return texts;
}

// The group's labels once its characters are grouped and stacked.
std::vector<std::string> stackedLabels(VgGroup* group)
{
    Metrics::VgMetrics<float>::adjustTolerances(group);
    Interpreters::VgGroupAtomLabelBuilder builder(group);
    builder.groupCharactersIntoLabels();
    builder.groupLabelsVertically();
    builder.removeEmptyLabels();
    return labelsOf(builder);
}

class VgLabelsTest : public vgtest::CleanModel {
protected:
    void SetUp() override
    {
        vgtest::CleanModel::SetUp();
        Metrics::VgMetrics<float>::adjustTolerances(20, 1.0f, true);
    }

    // Runs the analyser over the one group.
    void analyze(VgGroup* group)
    {
        Interpreters::VgAnalyzer analyzer;
        analyzer.analyzeGroup(group);
    }
};

TEST_F(VgLabelsTest, AMinusStrokeNeedsItsNearestCharacterWellAheadOfTheNext)
{
    struct Case {
        float secondDistance;
        bool charge;
    };
    // Nearest character 3 away; the second must lie beyond twice that.
    const Case cases[] = {{5, false}, {7, true}};
    for (const Case& c : cases) {
        SetUp();
        VgGroup* group = newGroup();
        VgPrimitive* stroke = addLine(group, 0, 0, 8, 0);
        // Box distances count the whole units between the boxes.
        addCharacter(group, 'N', 12, -5, 21, 4);
        addCharacter(group, 'O', -c.secondDistance - 10, -5, -c.secondDistance - 1, 4);
        analyze(group);
        EXPECT_EQ(c.charge ? 11 : 0, stroke->mType) << c.secondDistance;
        EXPECT_EQ(c.charge ? Primitives::ChargePrimitiveClass : Primitives::LinePrimitiveClass, stroke->mClassId);
    }
}

TEST_F(VgLabelsTest, AFlatStrokeWhoseEndsReachTwoLevelLettersIsABond)
{
    // O-N with a text minus raised at the O, touching the stroke's end: the
    // minus is the nearest character, yet both ends reach a letter.
    struct Case {
        float oGap;
        bool charge;
    };
    const Case cases[] = {{4, false}, {10, true}};
    for (const Case& c : cases) {
        SetUp();
        VgGroup* group = newGroup();
        VgPrimitive* stroke = addLine(group, 0, 0, 12, 0);
        addCharacter(group, 'N', 14, -6, 23, 6);
        addCharacter(group, 'O', -c.oGap - 9, -6, -c.oGap, 6);
        addCharacter(group, '-', -4, -7, 0, 0);
        analyze(group);
        EXPECT_EQ(c.charge ? 11 : 0, stroke->mType) << c.oGap;
    }
}

TEST_F(VgLabelsTest, TwoShortCrossingStrokesBecomeOnePlusOfFourPoints)
{
    VgGroup* group = newGroup();
    VgPrimitive* across = addLine(group, 0, 0, 3, 0);
    // Centres exactly alike would be one element of the isolated order.
    VgPrimitive* down = addLine(group, 1.5f, -1.4f, 1.5f, 1.6f);
    analyze(group);
    EXPECT_EQ(12, across->mType);
    EXPECT_EQ(4, across->pointCount());
    EXPECT_EQ(-1, down->mType);
    EXPECT_EQ(std::vector<VgPrimitive*>{across}, members(Primitives::ChargePrimitiveClass));
}

TEST_F(VgLabelsTest, FourCollinearDashesBecomeOneJointLine)
{
    VgGroup* group = newGroup();
    std::vector<VgPrimitive*> dashes = {addLine(group, 0, 0, 8, 0), addLine(group, 11, 0, 18, 0),
                                        addLine(group, 21, 0, 27, 0), addLine(group, 30, 0, 35, 0)};
    analyze(group);
    for (const VgPrimitive* dash : dashes)
        EXPECT_EQ(15, dash->mType);
    const std::vector<VgPrimitive*> lines = members(Primitives::LinePrimitiveClass);
    ASSERT_EQ(1u, lines.size());
    const VgPrimitive* joint = lines[0];
    EXPECT_TRUE(joint->mType == 3 || joint->mType == 6 || joint->mType == 7) << joint->mType;
    EXPECT_EQ(P(4, 0), joint->getPoint(0));
    EXPECT_EQ(P(32.5f, 0), joint->getPoint(1));
    EXPECT_EQ(5u, group->mPrimitives.size());
}

TEST_F(VgLabelsTest, TwoParallelStrokesBecomeTwoLinesAlongTheirMiddle)
{
    VgGroup* group = newGroup();
    VgPrimitive* upper = addLine(group, 0, 0, 20, 0);
    VgPrimitive* lower = addLine(group, 0, 6, 20, 6);
    analyze(group);
    EXPECT_EQ(-1, upper->mType);
    EXPECT_EQ(-1, lower->mType);
    const std::vector<VgPrimitive*> lines = members(Primitives::LinePrimitiveClass);
    ASSERT_EQ(2u, lines.size());
    for (const VgPrimitive* line : lines) {
        EXPECT_EQ(0, line->mType);
        EXPECT_EQ(P(0, 3), line->getPoint(0));
        EXPECT_EQ(P(20, 3), line->getPoint(1));
    }
}

TEST_F(VgLabelsTest, AStrokeBetweenLettersAtOneDistanceIsTypedAlikeWhicheverLetterCameFirst)
{
    // H and N of one label lie at the same box distance from a short
    // stroke whose line runs through the H only; the N, whose centre lies
    // nearer, is its reference, so the stroke reads as a dash either way.
    for (const bool hFirst : {true, false}) {
        SetUp();
        VgGroup* group = newGroup();
        VgPrimitive* stroke = addLine(group, 24, -18, 12, -6);
        if (hFirst) {
            addCharacter(group, 'H', 0, 0, 9, 12);
            addCharacter(group, 'N', 11, 0, 20, 12);
        } else {
            addCharacter(group, 'N', 11, 0, 20, 12);
            addCharacter(group, 'H', 0, 0, 9, 12);
        }
        analyze(group);
        EXPECT_EQ(3, stroke->mType) << (hFirst ? "H first" : "N first");
    }
}

TEST_F(VgLabelsTest, ALongIsolatedStrokeIsLeftAlone)
{
    VgGroup* group = newGroup();
    VgPrimitive* stroke = addLine(group, 0, 0, 70, 0); // longer than 3a
    analyze(group);
    EXPECT_EQ(0, stroke->mType);
    EXPECT_EQ(std::vector<VgPrimitive*>{stroke}, members(Primitives::LinePrimitiveClass));
}

TEST_F(VgLabelsTest, IsolatedOrderKeepsASequenceAndDropsEquals)
{
    // a and b, b and c are within 4 in x and ordered by y; a and c by x.
    VgPrimitive* a = file({P(0, 10), P(0, 10)});
    VgPrimitive* b = file({P(3, 0), P(3, 0)});
    VgPrimitive* c = file({P(6, 5), P(6, 5)});
    VgPrimitive* twinOfA = file({P(0, 10), P(0, 10)});
    Interpreters::VgAnalyzer analyzer;
    EXPECT_TRUE(analyzer.insertIsolated(a));
    EXPECT_TRUE(analyzer.insertIsolated(b));
    EXPECT_TRUE(analyzer.insertIsolated(c));
    EXPECT_FALSE(analyzer.insertIsolated(twinOfA));
    EXPECT_EQ((std::list<VgPrimitive*>{b, a, c}), analyzer.mIsolated);
}

TEST_F(VgLabelsTest, CharactersOnOneLineFormOneLabelInXOrder)
{
    struct Case {
        const char* name;
        char last;
        float lastTop;
        std::vector<std::string> labels;
    };
    // A digit needs 0.2 of the smaller height in vertical overlap, a letter 0.5.
    const Case cases[] = {
        {"CH3", '3', 3, {"CH3"}},
        {"low digit", '2', 8, {"CH2"}},
        {"low letter", 'a', 8, {"a", "CH"}},
    };
    for (const Case& c : cases) {
        SetUp();
        VgGroup* group = newGroup();
        addCharacter(group, 'C', 0, 0, 7, 10);
        addCharacter(group, 'H', 9, 0, 16, 10);
        addCharacter(group, c.last, 18, c.lastTop, 23, c.lastTop + 7);
        Interpreters::VgGroupAtomLabelBuilder builder(group);
        builder.groupCharactersIntoLabels();
        EXPECT_EQ(c.labels, labelsOf(builder)) << c.name;
    }
}

TEST_F(VgLabelsTest, StackedLabelsJoinOnlyWhenOneStandsFree)
{
    struct Case {
        const char* name;
        bool bondAbove;
        bool bondBelow;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"free", false, false, {"NH"}},
        {"bond above only", true, false, {"NH"}},
        {"bonds at both", true, true, {"N", "H"}},
    };
    for (const Case& c : cases) {
        SetUp();
        VgGroup* group = newGroup();
        if (c.bondAbove)
            addLine(group, 4, -30, 4, -2);
        if (c.bondBelow)
            addLine(group, 4, 24, 4, 50);
        addCharacter(group, 'H', 0, 12, 8, 22);
        addCharacter(group, 'N', 0, 0, 8, 10);
        EXPECT_EQ(c.labels, stackedLabels(group)) << c.name;
    }
}

TEST_F(VgLabelsTest, AStackedHJoinsItsNWhenBondsEndAtTheN)
{
    // A ring N with its H above: the N's bonds leave its sides, and the
    // extension of the steep one passes through the H. Only a bond ending
    // nearer the H than any other character keeps them apart.
    struct Case {
        const char* name;
        bool bondAtH;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"bonds end at the N", false, {"NH"}},
        {"a bond ends at the H", true, {"N", "H"}},
    };
    for (const Case& c : cases) {
        SetUp();
        VgGroup* group = newGroup();
        addLine(group, 28, 20, 42, 60);
        addLine(group, -2, 20, -40, 40);
        if (c.bondAtH)
            addLine(group, 30, -20, 60, -40);
        addCharacter(group, 'H', 0, -30, 26, 2);
        addCharacter(group, 'N', 0, 0, 26, 32);
        std::vector<std::string> sorted = stackedLabels(group);
        std::sort(sorted.begin(), sorted.end());
        std::vector<std::string> expected = c.labels;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, sorted) << c.name;
    }
}

TEST_F(VgLabelsTest, ChargeStrokesJoinTheNearestLabelOrStandAlone)
{
    VgGroup* group = newGroup();
    addCharacter(group, 'N', 0, 0, 8, 10);
    VgPrimitive plus;
    plus.mType = 12;
    plus.mPoints = {P(10, 5), P(14, 5), P(12, 3), P(12, 7)};
    VgPrimitive* filedPlus = vgtest::primitives()->add(plus);
    filedPlus->mGroupId = group->mId;
    VgPrimitive minus;
    minus.mType = 11;
    minus.mPoints = {P(100, 100), P(106, 100)};
    VgPrimitive* filedMinus = vgtest::primitives()->add(minus);
    filedMinus->mGroupId = group->mId;
    Interpreters::VgGroupAtomLabelBuilder builder(group);
    builder.groupCharactersIntoLabels();
    builder.addCharges();
    EXPECT_EQ((std::vector<std::string>{"N+", "-"}), labelsOf(builder));
}

TEST_F(VgLabelsTest, ARaisedUnderscoreIsTheMinusOfItsLetter)
{
    // The text box of an underscore stands a line high with its ink at its
    // foot: raised over the O's corner, the ink lies just clear of its top.
    struct Case {
        const char* name;
        float x;
        float y;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"upper right", 15.6f, 0, {"O-"}},
        {"upper left", -7.5f, 0, {"O-"}},
        {"on the base line", 21, 31.9f, {"O_"}},
        {"two lines up", 15.6f, -30, {"_", "O"}},
    };
    for (const Case& c : cases) {
        SetUp();
        VgGroup* group = newGroup();
        addCharacter(group, 'O', 0, 31.9f, 19.6f, 53.2f);
        addCharacter(group, '_', c.x, c.y, c.x + 11.5f, c.y + 21.4f);
        Interpreters::VgGroupAtomLabelBuilder builder(group);
        builder.readRaisedUnderscores();
        builder.groupCharactersIntoLabels();
        builder.removeEmptyLabels();
        EXPECT_EQ(c.labels, labelsOf(builder)) << c.name;
    }
}

TEST_F(VgLabelsTest, AChargeBetweenTwoLettersKeepsItsPlace)
{
    Interpreters::VgAtomLabel label;
    label.add(makeCharacter('A', 0, 0, 8, 10));
    label.add(makeCharacter('B', 20, 0, 28, 10));
    VgCharacter* between = makeCharacter('-', 10, 3, 18, 6);
    label.add(between);
    EXPECT_TRUE(between->mBetween);
    EXPECT_EQ("A-B", textOf(label));

    Interpreters::VgAtomLabel trailing;
    trailing.add(makeCharacter('-', 30, 3, 38, 6));
    trailing.add(makeCharacter('A', 0, 0, 8, 10));
    trailing.add(makeCharacter('B', 10, 0, 18, 10));
    EXPECT_EQ("AB-", textOf(trailing));
}

TEST_F(VgLabelsTest, AGroupIdAlreadyBuiltKeepsItsFirstBuilder)
{
    VgGroup* group = newGroup();
    addCharacter(group, 'O', 0, 0, 8, 10);
    Interpreters::VgAtomLabelBuilder labels;
    labels.buildAtomLabels();
    Interpreters::VgGroupAtomLabelBuilder* first = labels.find(group->mId);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(std::vector<std::string>{"O"}, labelsOf(*first));
    labels.buildAtomLabels(); // the second builder is freed, not leaked
    EXPECT_EQ(first, labels.find(group->mId));
    EXPECT_EQ(1u, labels.mBuilders.size());
}

} // namespace
