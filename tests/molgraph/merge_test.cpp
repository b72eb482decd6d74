/*
 * Checks how a fragment table is merged into a target table: which atoms are appended, which one
 * is fused, and what becomes of bonds, positions, superatoms and R-groups. The merge functions are
 * static and leave behind a map from fragment atom ids to target ids, which getAtomIdOfMergedMolCT
 * reads. That map is shared state, filled by MolCTSuperatom merges too, so it has to be asked
 * before another merge replaces it. Fresh tables number their atoms from 1, which is why the
 * expected ids can be written as plain numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "molgraph/ct/MolCT.h"
#include "molgraph/operators/MolCTOperators.h"

namespace {

using CT::MolCT;
typedef CT::Operators::MolCTT<int> Merge;

std::vector<int> atomsOf(const MolCT& ct)
{
    std::vector<int> ids;
    MolCT::AtomRangeType range = ct.allAtoms();
    for (MolCT::AtomIterator it = range.first; it != range.second; ++it)
        ids.push_back(*it);
    return ids;
}

std::set<int> neighboursOf(const MolCT& ct, int atom)
{
    std::set<int> ids;
    MolCT::AtomRangeType range = ct.attachedAtoms(atom);
    for (MolCT::AtomIterator it = range.first; it != range.second; ++it)
        ids.insert(*it);
    return ids;
}

// A null record means that the atom is no superatom root and gives an empty set, so an empty
// result does not tell a root without children from an ordinary atom.
std::set<int> childrenOf(const MolCT& ct, int root)
{
    const MolCT::SuperatomRootType* record = ct.getSuperatomRootProp(root);
    return record ? record->mChildren : std::set<int>();
}

float distance(const MolCT& ct, int a, int b)
{
    std::pair<float, float> p = ct.getAtomXY(a);
    std::pair<float, float> q = ct.getAtomXY(b);
    return std::hypot(p.first - q.first, p.second - q.second);
}

// A chain of n atoms along x, spaced by length, each bonded to the next.
void makeChain(MolCT& ct, int n, float length)
{
    for (int i = 0; i < n; ++i) {
        int atom = ct.addAtom();
        ct.setAtomXY(atom, i * length, 0.0f);
        // The previous atom is atom - 1 only while ids are handed out consecutively, so ct should
        // be a fresh table without freed ids.
        if (i > 0)
            ct.addBond(atom - 1, atom);
    }
}

// Hides whatever atom it is asked about, because true from filterAtom means hidden. A table with
// this filter still has its atoms and its descriptor but offers no atoms to a merge.
class HideEverything : public CT::Filters::MolCTBaseFilter {
public:
    bool filterAtom(void* const&) const override { return true; }
};

TEST(MolCTMerge, PlainMergeAppendsAtomsAndBondsAndMapsThem)
{
    MolCT target;
    makeChain(target, 3, 1.0f);
    MolCT fragment;
    makeChain(fragment, 2, 1.0f);
    fragment.setAtomElement(2, 8);

    Merge::merge(target, fragment);
    EXPECT_EQ(atomsOf(target), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Merge::getAtomIdOfMergedMolCT(1), 4);
    EXPECT_EQ(Merge::getAtomIdOfMergedMolCT(2), 5);
    EXPECT_EQ(target.getAtomElement(5), 8);
    EXPECT_TRUE(target.atomsToBond(4, 5).second);
    EXPECT_EQ(target.bondCount(), 3);
}

TEST(MolCTMerge, FusedFragmentAtomAnswersTheTargetAtom)
{
    MolCT target;
    makeChain(target, 2, 1.0f);
    MolCT fragment;
    makeChain(fragment, 3, 1.0f);

    // The three flags place the fragment at the target atom, copy the fused fragment atom's
    // properties and average the two positions. Two atoms and three, less the fused one, leave
    // four.
    Merge::merge(target, 2, fragment, 1, true, true, false);
    EXPECT_EQ(Merge::getAtomIdOfMergedMolCT(1), 2);
    EXPECT_EQ(Merge::getAtomIdOfMergedMolCT(2), 3);
    EXPECT_EQ(Merge::getAtomIdOfMergedMolCT(3), 4);
    // The fragment has no atoms 9 and -1, and the lookup answers -1 for both, so a result needs
    // that check before it serves as an id.
    EXPECT_EQ(Merge::getAtomIdOfMergedMolCT(9), -1);
    EXPECT_EQ(Merge::getAtomIdOfMergedMolCT(-1), -1);
    EXPECT_EQ(atomsOf(target).size(), 4u);
    // The fragment atom's bond now ends at the target atom.
    EXPECT_EQ(neighboursOf(target, 2), (std::set<int>{1, 3}));
    EXPECT_EQ(neighboursOf(target, 3), (std::set<int>{2, 4}));
}

TEST(MolCTMerge, MissingTargetAtomMakesAPlainMerge)
{
    MolCT target;
    makeChain(target, 2, 1.0f);
    MolCT fragment;
    makeChain(fragment, 2, 1.0f);
    fragment.setAtomElement(1, 16);

    Merge::merge(target, 7, fragment, 1, false, true, false);
    // Target atom 7 does not exist, so nothing is fused and 2 + 2 atoms remain. The sulfur becomes
    // atom 3, and target atom 2 stays a carbon although copying was asked for.
    EXPECT_EQ(atomsOf(target).size(), 4u);
    EXPECT_EQ(Merge::getAtomIdOfMergedMolCT(1), 3);
    EXPECT_EQ(target.getAtomElement(3), 16);
    EXPECT_EQ(target.getAtomElement(2), 6);

    // A missing fragment atom does the same.
    Merge::merge(target, 1, fragment, 5, false, true, false);
    EXPECT_EQ(atomsOf(target).size(), 6u);
    EXPECT_EQ(Merge::getAtomIdOfMergedMolCT(1), 5);
}

TEST(MolCTMerge, AverageAndCopyAttachmentFlagsDecideTheFusedAtom)
{
    struct Case {
        bool copyAttachment;
        bool average;
        float x, y;
        int element;
        const char* label;
    };
    // The target atom lies at (0, 0) and the fragment atom at (2, 4), so averaging gives (1, 2)
    // whichever properties are kept. Element and symbol follow the copy flag alone; the position
    // follows it only when averaging is off.
    const Case cases[] = {
        {false, true, 1.0f, 2.0f, 7, "N"},
        {true, true, 1.0f, 2.0f, 8, "OH"},
        {true, false, 2.0f, 4.0f, 8, "OH"},
        {false, false, 0.0f, 0.0f, 7, "N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.copyAttachment ? "copy " : "") + (c.average ? "average" : ""));
        MolCT target;
        target.addAtom();
        target.setAtomElement(1, 7);
        target.setAtomSymbol(1, "N");
        MolCT fragment;
        fragment.addAtom();
        fragment.addAtom();
        fragment.addBond(1, 2);
        fragment.setAtomXY(1, 2.0f, 4.0f);
        fragment.setAtomElement(1, 8);
        fragment.setAtomSymbol(1, "OH");

        Merge::merge(target, 1, fragment, 1, false, c.copyAttachment, c.average);
        EXPECT_EQ(target.getAtomXY(1), std::make_pair(c.x, c.y));
        EXPECT_EQ(target.getAtomElement(1), c.element);
        EXPECT_STREQ(target.getAtomSymbol(1), c.label);
        EXPECT_EQ(neighboursOf(target, 1), (std::set<int>{2}));
    }
}

TEST(MolCTMerge, PlacedFragmentSitsOnTheTargetAtomAtTheTargetsBondLength)
{
    MolCT target;
    makeChain(target, 2, 2.0f);
    MolCT fragment;
    makeChain(fragment, 2, 1.0f);
    fragment.setAtomXY(1, 10.0f, 10.0f);
    fragment.setAtomXY(2, 10.0f, 11.0f);

    Merge::merge(target, 2, fragment, 1, true, true, false);
    // The fused atom took the placed fragment atom's position: unchanged.
    EXPECT_NEAR(target.getAtomX(2), 2.0f, 1e-5);
    EXPECT_NEAR(target.getAtomY(2), 0.0f, 1e-5);
    int added = Merge::getAtomIdOfMergedMolCT(2);
    // The target's bond runs from (0, 0) to (2, 0), so the fragment's bond of 1 must grow to 2.
    // The distance from atom 1 would be 4 straight ahead, about 3.46 at 120 degrees and 0 if
    // folded back; the bound of 3 lets the first two through.
    EXPECT_NEAR(distance(target, 2, added), 2.0f, 1e-4);
    // Turned away from the target's other atom, not onto it.
    EXPECT_GT(distance(target, 1, added), 3.0f);
}

TEST(MolCTMerge, FragmentWithDeletedAtomsIsMappedByItsOwnIds)
{
    MolCT target;
    makeChain(target, 2, 1.0f);
    // Fragment atoms 1, 3, 4 (2 deleted): bonds 4-3 and 3-1; 4 is fused.
    MolCT fragment;
    makeChain(fragment, 4, 1.0f);
    fragment.addBond(3, 1);
    // Deleting atom 2 takes its bonds along and leaves a gap in the ids, so mapping by position
    // and mapping by id give different answers.
    fragment.deleteAtom(2);
    fragment.setAtomElement(1, 9);
    fragment.setAtomElement(3, 8);

    Merge::merge(target, 2, fragment, 4, true, true, false);
    EXPECT_EQ(Merge::getAtomIdOfMergedMolCT(4), 2);
    int oxygen = Merge::getAtomIdOfMergedMolCT(3);
    int fluorine = Merge::getAtomIdOfMergedMolCT(1);
    EXPECT_EQ(Merge::getAtomIdOfMergedMolCT(2), -1);
    ASSERT_NE(oxygen, -1);
    ASSERT_NE(fluorine, -1);
    EXPECT_EQ(target.getAtomElement(oxygen), 8);
    EXPECT_EQ(target.getAtomElement(fluorine), 9);
    EXPECT_EQ(neighboursOf(target, 2), (std::set<int>{1, oxygen}));
    EXPECT_EQ(neighboursOf(target, oxygen), (std::set<int>{2, fluorine}));
}

TEST(MolCTMerge, MergedSuperatomsAndPairsNameTheMergedAtoms)
{
    MolCT target;
    makeChain(target, 5, 1.0f);
    // Fragment atoms 1, 2, 4 (3 deleted): root 1 with children {2, 4}, and
    // the pair (2, 4) on atom 1.
    MolCT fragment;
    makeChain(fragment, 4, 1.0f);
    fragment.deleteAtom(3);
    fragment.addSuperatomChild(1, 2);
    fragment.addSuperatomChild(1, 4);
    fragment.addSmallBondAngleAtomPair(1, std::make_pair(2, 4));

    Merge::merge(target, fragment);
    // The remaining fragment atoms become 6, 7 and 8. Atom 4 is the third of them and maps to 8,
    // where adding the target's five atoms to its id would give 9. The root, its children and the
    // pair have to go through the same map.
    EXPECT_EQ(Merge::getAtomIdOfMergedMolCT(4), 8);
    EXPECT_EQ(childrenOf(target, 6), (std::set<int>{7, 8}));
    EXPECT_EQ(target.getSuperatomRoot(8), 6);
    std::pair<int, int> pair;
    target.getSmallBondAngleAtomPair(6, 0, pair);
    EXPECT_EQ(pair, std::make_pair(7, 8));
    EXPECT_FALSE(target.isSuperatomChild(5));
}

TEST(MolCTMerge, AtomsFusedIntoASuperatomJoinIt)
{
    MolCT target;
    makeChain(target, 3, 1.0f);
    target.addSuperatomChild(1, 2);
    MolCT fragment;
    makeChain(fragment, 3, 1.0f);

    Merge::merge(target, 2, fragment, 1, false, true, false);
    // Target atom 2 belongs to root 1, so the atoms that come in with the fused one, 4 and 5, are
    // added to that root. Atom 3 is merely bonded to atom 2 and stays outside.
    EXPECT_EQ(childrenOf(target, 1), (std::set<int>{2, 4, 5}));
    EXPECT_EQ(target.getSuperatomRoot(5), 1);
    EXPECT_FALSE(target.isSuperatomChild(3));
}

TEST(MolCTMerge, SetMergeFusesTheSmallestListedAtom)
{
    struct Case {
        std::set<int> listed;
        int fused;
    };
    // A std::set is sorted, so {3, 5} fuses atom 3; an empty set falls back to atom 1. The total
    // is 2 + 5 - 1 = 6 atoms in each case.
    const Case cases[] = {{{3, 5}, 3}, {{}, 1}, {{2}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fused);
        MolCT target;
        makeChain(target, 2, 1.0f);
        MolCT fragment;
        makeChain(fragment, 5, 1.0f);
        Merge::merge(target, 2, fragment, c.listed);
        EXPECT_EQ(Merge::getAtomIdOfMergedMolCT(c.fused), 2);
        EXPECT_EQ(atomsOf(target).size(), 6u);
    }
}

TEST(MolCTMerge, HiddenOrEmptyFragmentsAddNoAtoms)
{
    MolCT target;
    makeChain(target, 2, 1.0f);
    MolCT seed;
    makeChain(seed, 2, 1.0f);
    Merge::merge(target, seed);
    ASSERT_EQ(Merge::getAtomIdOfMergedMolCT(2), 4);

    // An empty fragment leaves the previous merge's map.
    MolCT empty;
    Merge::merge(target, empty);
    Merge::merge(target, 1, empty, 1, true, true, true);
    EXPECT_EQ(Merge::getAtomIdOfMergedMolCT(2), 4);
    EXPECT_EQ(atomsOf(target).size(), 4u);

    // A hidden one still brings its descriptor and empties the map.
    MolCT hidden;
    makeChain(hidden, 3, 1.0f);
    MolCT member;
    member.addAtom();
    hidden.getGenericDescriptor().addRgroupSubstitution("R4", &member, CT::RgroupConnectionType());
    hidden.setFilter(std::unique_ptr<CT::Filters::MolCTBaseFilter>(new HideEverything()));
    Merge::merge(target, hidden);
    EXPECT_EQ(atomsOf(target).size(), 4u);
    // One bond comes from the target and one from the seed; the hidden chain adds none.
    EXPECT_EQ(target.bondCount(), 2);
    EXPECT_EQ(target.getRgroupId("R4"), 1);
    EXPECT_EQ(Merge::getAtomIdOfMergedMolCT(2), -1);
    EXPECT_EQ(Merge::getAtomIdOfMergedMolCT(1), -1);
}

TEST(MolCTMerge, MergedRgroupAtomsFollowTheTargetsDescriptor)
{
    MolCT target;
    target.addAtom();
    MolCT member;
    member.addAtom();
    target.getGenericDescriptor().addRgroupSubstitution("R1", &member, CT::RgroupConnectionType());

    MolCT fragment;
    fragment.addAtom();
    fragment.addAtom();
    fragment.addBond(1, 2);
    fragment.getGenericDescriptor().addRgroupSubstitution("R2", &member, CT::RgroupConnectionType());
    // R2 goes in first, so id 1 means R2 in the fragment but R1 in the target. Copying the atom's
    // id unchanged would turn its label into R1.
    fragment.getGenericDescriptor().addRgroupSubstitution("R1", &member, CT::RgroupConnectionType());
    fragment.setAtomRgroupId(2, 1, true);

    Merge::merge(target, fragment);
    // R1 matched the target's, R2 was appended: the atom carries id 2 there.
    EXPECT_EQ(target.rgroupCount(), 2);
    // The members of both tables are kept under R1, although they were made from the same
    // molecule.
    EXPECT_EQ(target.getRgroupSubstitutionCount(1), 2);
    EXPECT_EQ(target.getRgroupId("R2"), 2);
    int merged = Merge::getAtomIdOfMergedMolCT(2);
    std::string label;
    target.getAtomRgroupLabel(merged, label);
    EXPECT_EQ(label, "R2");
}

TEST(MolCTSuperatomMerge, LabelLowersDigitsAndDefaultsToR)
{
    struct Case {
        std::string given;
        std::string text;
        std::vector<CT::FormattedLabel::CharacterPositionType> positions;
    };
    // Positions hold one entry per character, so "C12" lowers both digits and the default "R" has
    // a single normal entry.
    const Case cases[] = {
        {"CO2H", "CO2H", {CT::FormattedLabel::kNormalPosition, CT::FormattedLabel::kNormalPosition,
                          CT::FormattedLabel::kLoweredPosition, CT::FormattedLabel::kNormalPosition}},
        {"", "R", {CT::FormattedLabel::kNormalPosition}},
        {"C12", "C12", {CT::FormattedLabel::kNormalPosition, CT::FormattedLabel::kLoweredPosition,
                        CT::FormattedLabel::kLoweredPosition}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        MolCT target;
        makeChain(target, 2, 1.0f);
        MolCT fragment;
        makeChain(fragment, 3, 1.0f);
        CT::Operators::MolCTSuperatom::merge(target, 2, fragment, 1, c.given);
        ASSERT_TRUE(target.isSuperatomRoot(2));
        const CT::FormattedLabel& label = target.getSuperatomFormattedLabel(2);
        EXPECT_EQ(label.getSymbol(), c.text);
        EXPECT_EQ(label.getPositions(), c.positions);
        EXPECT_EQ(label.getFlags(), 1);
        EXPECT_EQ(childrenOf(target, 2), (std::set<int>{3, 4}));
    }
}

TEST(MolCTSuperatomMerge, ChildrenAreExactlyTheMergedAtomsAfterDeletions)
{
    MolCT target;
    makeChain(target, 4, 1.0f);
    target.deleteAtom(2);
    MolCT fragment;
    makeChain(fragment, 3, 1.0f);

    CT::Operators::MolCTSuperatom::merge(target, 1, fragment, 1, "OMe");
    int second = Merge::getAtomIdOfMergedMolCT(2);
    int third = Merge::getAtomIdOfMergedMolCT(3);
    // The first new atom reuses the freed id 2 and the next one gets 5, so the merged atoms form
    // no unbroken range. Taking the ids from 2 to 5 as children would pull in the target's own
    // atoms 3 and 4.
    EXPECT_EQ(second, 2);
    EXPECT_EQ(third, 5);
    EXPECT_EQ(childrenOf(target, 1), (std::set<int>{2, 5}));
    EXPECT_FALSE(target.isSuperatomChild(4));
    EXPECT_TRUE(target.isSuperatomChild(5, 1));
}

TEST(MolCTSuperatomMerge, FragmentChildOfTheFusedAtomEndsUpInTheRootsSet)
{
    MolCT target;
    makeChain(target, 2, 1.0f);
    MolCT fragment;
    makeChain(fragment, 2, 1.0f);
    fragment.addSuperatomChild(1, 2);

    CT::Operators::MolCTSuperatom::merge(target, 2, fragment, 1, "X");
    // The fragment's own root and child, 1 and 2, become 2 and 3, the same relation that labelling
    // the fused atom sets up.
    EXPECT_EQ(childrenOf(target, 2), (std::set<int>{3}));
    EXPECT_TRUE(target.isSuperatomChild(3, 2));
}

TEST(MolCTSuperatomMerge, ChildTargetGetsNoLabel)
{
    MolCT target;
    makeChain(target, 3, 1.0f);
    target.addSuperatomChild(1, 3);
    MolCT fragment;
    makeChain(fragment, 2, 1.0f);

    // Atom 3 already belongs to root 1, so the label "Me" is not applied and no root arises inside
    // another superatom.
    CT::Operators::MolCTSuperatom::merge(target, 3, fragment, 1, "Me");
    EXPECT_FALSE(target.isSuperatomRoot(3));
    // The merged atom joins the superatom the target belongs to.
    EXPECT_EQ(childrenOf(target, 1), (std::set<int>{3, 4}));
}

} // namespace
