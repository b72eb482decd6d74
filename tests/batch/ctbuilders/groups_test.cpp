/*
 * Checks the behaviour of item groups on small groups built by hand. Atom members and bond-line
 * members live in two stores of a group and refer to one another by integer id, so a link has to
 * be written on both sides. GroupMaker does that linking, and the fixture gives a test an empty
 * group with a maker bound to it. The tests then pass the group, or members fetched from it by id,
 * to the metrics, the merger and the stores, and compare the answers with values worked out from
 * the coordinates and links.
 */
#include "item_helpers.h"

#include "batch/ctbuilders/GroupBuilding.h"

#include <set>
#include <vector>

namespace CtBuildersTest {
namespace {

// Builds a group from lines: each line joins two atom members given by
// index, made on demand (with the atom item of that index when given).
class GroupMaker {
public:
    // Keeps a reference, so the group must outlive the maker.
    explicit GroupMaker(CtItemGroup& group) : mGroup(group) { }

    // A null item makes a blank atom member, one without a label. The result is the id, which is
    // what join() expects.
    int atom(const AtomItem* item = nullptr)
    {
        AtomItemGroupMember& member = mGroup.mAtomItemGroupMemberStore.create();
        member.mpItem = item;
        return member.getId();
    }
    // Both atoms must have been made with atom() first. The order matters: from goes to index 0,
    // matching the start of the line item, and to goes to index 1, matching its end.
    int join(int from, int to, const BondLineItem* item)
    {
        BondLineItemGroupMember& member = mGroup.mBondLineItemGroupMemberStore.create();
        member.mpItem = item;
        member.mAtomItemGroupMemberIds[0] = from;
        member.mAtomItemGroupMemberIds[1] = to;
        // The back links let code starting from an atom find its lines; without them the atom
        // would look as if it had no lines.
        mGroup.mAtomItemGroupMemberStore.get(from).mBondLineItemGroupMemberIds.insert(member.getId());
        mGroup.mAtomItemGroupMemberStore.get(to).mBondLineItemGroupMemberIds.insert(member.getId());
        return member.getId();
    }

private:
    CtItemGroup& mGroup;
};

// googletest constructs a new fixture for each test, so the members and ids of one test do not
// reach the next.
class ItemGroups : public ItemStoreTest {
protected:
    CtItemGroup mGroup;
    GroupMaker mMaker{mGroup};
};

TEST_F(ItemGroups, MissingMembersReadAsDefaults)
{
    // Nothing has been created, so 5 is an unknown id in both stores. Reading it yields a member
    // with id -1 and no links.
    const AtomItemGroupMember& atom = mGroup.mAtomItemGroupMemberStore.get(5);
    EXPECT_EQ(-1, atom.getId());
    EXPECT_EQ(nullptr, atom.mpItem);
    EXPECT_TRUE(atom.mBondLineItemGroupMemberIds.empty());
    const BondLineItemGroupMember& line = mGroup.mBondLineItemGroupMemberStore.get(5);
    EXPECT_EQ(-1, line.mAtomItemGroupMemberIds[0]);
    EXPECT_EQ(-1, line.mAtomItemGroupMemberIds[1]);
    EXPECT_EQ(-1, line.mCharacterIds[0]);
    EXPECT_FALSE(CtItemGroupMetrics<float>::atomWithFreeBondEnds(mGroup, 5));
}

TEST_F(ItemGroups, ClearedMembers)
{
    const BondLineItem item = line(0, 0, 40, 0);
    const int a = mMaker.atom(), b = mMaker.atom();
    BondLineItemGroupMember& member = mGroup.mBondLineItemGroupMemberStore.get(mMaker.join(a, b, &item));
    member.mCharacterIds[0] = 1;
    member.clear();
    // Clearing drops the links and character ids but keeps the item and the id, which is 0 for the
    // first line made in the group.
    EXPECT_EQ(&item, member.mpItem) << "a cleared bond-line member keeps its item";
    EXPECT_EQ(-1, member.mAtomItemGroupMemberIds[0]);
    EXPECT_EQ(-1, member.mAtomItemGroupMemberIds[1]);
    EXPECT_EQ(-1, member.mCharacterIds[0]);
    EXPECT_EQ(0, member.getId());

    AtomItemGroupMember& atom = mGroup.mAtomItemGroupMemberStore.get(a);
    // Id 7 is not in the set, so removing it changes nothing. The remaining entry is the joined
    // line: clearing the line member did not unlink it from the atom.
    atom.removeBondLineGroupMemberId(7);
    EXPECT_EQ(1u, atom.mBondLineItemGroupMemberIds.size());
    atom.clear();
    EXPECT_TRUE(atom.mBondLineItemGroupMemberIds.empty());
    EXPECT_EQ(a, atom.getId());
}

TEST_F(ItemGroups, EnclosingBoxGrowsFromTheFirstPoint)
{
    mGroup.extendEnclosingBox(BasicPoint<int>(0, 0));
    EXPECT_EQ(BasicBox<int>(), mGroup.mEnclosingBox) << "the point (0, 0) leaves the box empty";
    // The first point replaces the empty box instead of stretching it from the origin, so both
    // corners become (10, 20).
    mGroup.extendEnclosingBox(BasicPoint<int>(10, 20));
    EXPECT_EQ(BasicBox<int>(BasicPoint<int>(10, 20), BasicPoint<int>(10, 20)), mGroup.mEnclosingBox);
    // Each side moves on its own: x min drops from 10 to 4 and y max rises from 20 to 30, while x
    // max and y min stay.
    mGroup.extendEnclosingBox(BasicPoint<int>(4, 30));
    EXPECT_EQ(BasicBox<int>(BasicPoint<int>(4, 20), BasicPoint<int>(10, 30)), mGroup.mEnclosingBox);
    mGroup.clear();
    EXPECT_EQ(BasicBox<int>(), mGroup.mEnclosingBox);
    EXPECT_EQ(0, mGroup.mAtomItemGroupMemberStore.create().getId());
}

TEST_F(ItemGroups, RemoveEmptyGroupsKeepsTheOrder)
{
    CtItemGroupStore store;
    // Two empty groups stand side by side, which would expose a removal loop that skips the
    // element after a removed one.
    for (int atoms : {1, 0, 0, 2}) {
        CtItemGroup group;
        for (int i = 0; i < atoms; ++i)
            group.mAtomItemGroupMemberStore.create();
        // The atom count doubles as a mark in the box, so the survivors can be told apart after
        // the removal.
        group.mEnclosingBox.xMax = atoms;
        store.add(group);
    }
    store.removeEmptyGroups();
    ASSERT_EQ(2, store.size());
    EXPECT_EQ(1, store.get(0).mEnclosingBox.xMax);
    EXPECT_EQ(2, store.get(1).mEnclosingBox.xMax);
}

TEST_F(ItemGroups, GroupStoreHolder)
{
    CtItemGroupStoreHolder* holder = CtItemGroupStoreHolderFactory::create();
    EXPECT_EQ(nullptr, holder->mpCtItemGroupStore);
    CtItemGroupStore store;
    holder->mpCtItemGroupStore = &store;
    // A second create() hands back the holder state set above, so the store pointer is shared
    // until destroy() is called.
    EXPECT_EQ(&store, CtItemGroupStoreHolderFactory::create()->mpCtItemGroupStore);
    CtItemGroupStoreHolderFactory::destroy();
    EXPECT_EQ(nullptr, CtItemGroupStoreHolderFactory::create()->mpCtItemGroupStore);
    // The check above created a holder again; destroying it keeps that state from reaching later
    // tests.
    CtItemGroupStoreHolderFactory::destroy();
}

TEST_F(ItemGroups, BondOrderAndSharedLines)
{
    const BondLineItem plain = line(0, 0, 40, 0), dashed = line(0, 0, 0, 40, 1), second = line(0, 6, 40, 6);
    const int centre = mMaker.atom(), right = mMaker.atom(), below = mMaker.atom(), lone = mMaker.atom();
    const int single = mMaker.join(centre, right, &plain);
    mMaker.join(centre, below, &dashed);
    const AtomItemGroupMemberStore& atoms = mGroup.mAtomItemGroupMemberStore;
    // The centre has one plain and one dashed line, and the dashed one adds nothing: 1 + 0 = 1.
    EXPECT_EQ(1, AtomItemGroupMemberMetrics<float>::explicitBondOrderSum(mGroup, atoms.get(centre)));
    EXPECT_EQ(0, AtomItemGroupMemberMetrics<float>::explicitBondOrderSum(mGroup, atoms.get(lone)));

    // A second plain line between the same atoms. The centre now holds three lines and the right
    // atom two, with two of them shared.
    const int other = mMaker.join(centre, right, &second);
    EXPECT_EQ(std::min(single, other),
              AtomItemGroupMemberPairMetrics::sameBondLineId(atoms.get(centre), atoms.get(right)));
    // The lowest shared line whichever atom holds more lines.
    EXPECT_EQ(std::min(single, other),
              AtomItemGroupMemberPairMetrics::sameBondLineId(atoms.get(right), atoms.get(centre)));
    EXPECT_EQ(-1, AtomItemGroupMemberPairMetrics::sameBondLineId(atoms.get(lone), atoms.get(right)));
    // These two atoms are both joined to the centre, but by different lines, so there is no shared
    // id.
    EXPECT_EQ(-1, AtomItemGroupMemberPairMetrics::sameBondLineId(atoms.get(right), atoms.get(below)));
}

// The merge of two line ends asks the plain lines at both atoms to stay
// within the valence; the count stops early, so the sums on either side of
// the valence are the cases that matter. Dashed lines do not count.
TEST_F(ItemGroups, LineEndsMergeWithinTheValence)
{
    const BondLineItem plain = line(0, 0, 40, 0), dashed = line(0, 0, 0, 40, 1);
    AtomItem hydroxy = label("OH", 100, 100);
    hydroxy.mValence = 1;
    const AtomItem* const labels[] = {nullptr, &hydroxy};
    // Only atom a gets the label; b is blank throughout. The limit is thus 4 when both are blank
    // and 1 when a is the hydroxy, where even 1 + 1 is too many.
    for (const AtomItem* item : labels) {
        const int valence = item ? 1 : 4;
        for (int na = 1; na <= 6; ++na)
            for (int nb = 1; nb <= 6; ++nb) {
                // A successful merge changes the links, so each pair of counts needs its own
                // group.
                CtItemGroup group;
                GroupMaker maker(group);
                const int a = maker.atom(item), b = maker.atom();
                // The lines start at a and b, so the flag true in the merger calls below picks the
                // ends to be merged. These two lines count towards na and nb, which is why the
                // loops below start at 1.
                const int m1 = maker.join(a, maker.atom(), &plain);
                const int m2 = maker.join(b, maker.atom(), &plain);
                for (int k = 1; k < na; ++k)
                    maker.join(a, maker.atom(), &plain);
                for (int k = 1; k < nb; ++k)
                    maker.join(b, maker.atom(), &plain);
                maker.join(a, maker.atom(), &dashed);
                maker.join(b, maker.atom(), &dashed);
                BondLineItemMerger merger;
                merger.mpCtItemGroup = &group;
                BondLineItemGroupMember& first = group.mBondLineItemGroupMemberStore.get(m1);
                BondLineItemGroupMember& second = group.mBondLineItemGroupMemberStore.get(m2);
                // For blank atoms 2 + 2 = 4 fits and 2 + 3 = 5 does not. Counting the dashed lines
                // would make the first case 6 and refuse it.
                const bool fits = na + nb <= valence;
                SCOPED_TRACE(testing::Message() << "valence " << valence << ", lines " << na << " + " << nb);
                // Asked before the merge, because merging alters the links that the answer depends
                // on.
                EXPECT_EQ(fits, merger.canMerge(first, true, second, true));
                EXPECT_EQ(fits, merger.mergeBondLineEnds(first, true, second, true));
                // A merge takes all lines away from b, dashed ones included; a refused merge
                // leaves them there.
                EXPECT_EQ(fits, group.mAtomItemGroupMemberStore.get(b).mBondLineItemGroupMemberIds.empty());
            }
    }
}

TEST_F(ItemGroups, FreeBondEnds)
{
    // The last two flags tell whether the start and the end of the line are free.
    const BondLineItem joined = line(0, 0, 40, 0, 0, false, true), free = line(0, 0, 0, 40, 0, true, true);
    const int a = mMaker.atom(), b = mMaker.atom(), c = mMaker.atom(), d = mMaker.atom();
    mMaker.join(a, b, &joined); // the start of joined, at a, is not free
    EXPECT_TRUE(CtItemGroupMetrics<float>::atomWithFreeBondEnds(mGroup, a)) << "a single line";
    mMaker.join(a, c, &free);
    // With two lines at a, the one end that is not free decides the answer, although the other
    // line is free there.
    EXPECT_FALSE(CtItemGroupMetrics<float>::atomWithFreeBondEnds(mGroup, a));
    mMaker.join(b, d, &free);
    EXPECT_TRUE(CtItemGroupMetrics<float>::atomWithFreeBondEnds(mGroup, b)) << "joined ends free at b";
    EXPECT_FALSE(CtItemGroupMetrics<float>::atomWithFreeBondEnds(mGroup, mMaker.atom())) << "no lines";
}

TEST_F(ItemGroups, NeighbouringAtomsAndRingSides)
{
    // A square a-b-c-d with a double bond a=b drawn as two lines.
    const BondLineItem ab = line(0, 0, 40, 0), ab2 = line(5, 6, 35, 6), bc = line(40, 0, 40, 40),
                       cd = line(40, 40, 0, 40), da = line(0, 40, 0, 0);
    const int a = mMaker.atom(), b = mMaker.atom(), c = mMaker.atom(), d = mMaker.atom();
    const int mab = mMaker.join(a, b, &ab), mab2 = mMaker.join(a, b, &ab2);
    mMaker.join(b, c, &bc);
    const int mcd = mMaker.join(c, d, &cd);
    mMaker.join(d, a, &da);
    const BondLineItemGroupMemberStore& lines = mGroup.mBondLineItemGroupMemberStore;

    std::set<int> around;
    // The flag true selects the start of ab, which is atom a. The line itself is passed over, so b
    // appears only because ab2 also runs there.
    CtItemGroupBondLineItemMetrics<float>::getNeighbouringAtomIds(mGroup, lines.get(mab), true, around);
    EXPECT_EQ((std::set<int>{b, d}), around) << "b through the other stroke, d through d-a";

    typedef BondLineItemGroupMemberPairMetrics Pair;
    // ab and cd have no atom in common; bc and da connect their ends. That the two are drawn
    // parallel to each other does not prevent a match.
    EXPECT_TRUE(Pair::neighouringToSameAtomWithNonParallelBonds(mGroup, lines.get(mab), lines.get(mcd)))
        << "opposite sides of the ring";
    EXPECT_FALSE(Pair::neighouringToSameAtomWithNonParallelBonds(mGroup, lines.get(mab), lines.get(mab2)))
        << "the strokes of one double bond";
}

TEST_F(ItemGroups, MiddlePointOfTheNearEnds)
{
    const BondLineItem target = line(100, 100, 140, 100);
    const BondLineItem left = line(60, 90, 98, 98), right = line(180, 80, 142, 104);
    const int a = mMaker.atom(), b = mMaker.atom(), c = mMaker.atom();
    const int l = mMaker.join(a, b, &left), r = mMaker.join(b, c, &right), none = mMaker.join(a, c, nullptr);
    Utility::Stores::UniqueElementStore<int> ids;
    EXPECT_EQ(BasicPoint<int>(0, 0), BondLineItemGroupMembersMetrics::middlePoint(mGroup, ids, target));
    // A member without an item has no end point and is left out of the mean. If it counted, the
    // next result would be (49, 49) instead of (98, 98).
    ids.add(none);
    EXPECT_EQ(BasicPoint<int>(0, 0), BondLineItemGroupMembersMetrics::middlePoint(mGroup, ids, target));
    ids.add(l);
    EXPECT_EQ(BasicPoint<int>(98, 98), BondLineItemGroupMembersMetrics::middlePoint(mGroup, ids, target));
    ids.add(r);
    // The ends nearest the target are (98, 98) and (142, 104), so the mean is (240 / 2, 202 / 2) =
    // (120, 101).
    EXPECT_EQ(BasicPoint<int>(120, 101), BondLineItemGroupMembersMetrics::middlePoint(mGroup, ids, target));
}

TEST_F(ItemGroups, AtomItemsOrderByCodeThenId)
{
    AtomItem oxygen, carbon, carbon2;
    oxygen.setId(5);
    oxygen.mAtomCode = 8;
    // The carbons keep the default atom code, so their ids decide between them. Oxygen comes first
    // despite having the highest id, because the code is compared before the id.
    carbon.setId(1);
    carbon2.setId(2);
    ConstAtomItemPtrComparison less;
    EXPECT_TRUE(less(&oxygen, &carbon));
    EXPECT_FALSE(less(&carbon, &oxygen));
    EXPECT_TRUE(less(&carbon, &carbon2));
    FreeCtItemStore free;
    // The carbon is inserted twice and out of order; the collection keeps it once and sorted.
    for (const AtomItem* item : {&carbon2, &carbon, &oxygen, &carbon})
        free.mAtomItems.insert(item);
    EXPECT_EQ((std::vector<const AtomItem*>{&oxygen, &carbon, &carbon2}),
              std::vector<const AtomItem*>(free.mAtomItems.begin(), free.mAtomItems.end()));
}

TEST_F(ItemGroups, RelationOfAShortLineAsksTheGroup)
{
    const AtomItem o = label("O", 100, 100, 16, 3);
    // The lengths are 37 and 2. The stub begins where the long line ends and runs away from the
    // label.
    const BondLineItem longLine = line(60, 108, 97, 108), stub = line(97, 108, 95, 108);
    const int blank = mMaker.atom(), labelled = mMaker.atom(&o);
    const BondLineItemGroupMemberStore& lines = mGroup.mBondLineItemGroupMemberStore;
    typedef BondLineItemGroupMemberAtomItemMetrics<float> Relation;

    const BondLineItemGroupMember& full = lines.get(mMaker.join(blank, labelled, &longLine));
    EXPECT_EQ(std::make_pair(0, 0), Relation::getRelation(mGroup, full, o)) << "a long line keeps its relation";
    // The stub's start faces the label, but the group has the label at its
    // far end already.
    const BondLineItemGroupMember& shortLine = lines.get(mMaker.join(blank, labelled, &stub));
    EXPECT_EQ(std::make_pair(0, 0), Relation::getRelation(mGroup, shortLine, o));
    // A member that was never joined has no atoms to ask about, and this pair is the answer for
    // it.
    EXPECT_EQ(std::make_pair(-1, 1), Relation::getRelation(mGroup, BondLineItemGroupMember(), o));
}

TEST_F(ItemGroups, AverageLineLength)
{
    const AtomItem n = label("N", 0, 0);
    BondLineItem a = line(0, 0, 40, 0), b = line(0, 0, 20, 0), linked = line(0, 0, 100, 0);
    // A line with mpLink set is left out of the average, so its length of 100 must not show in the
    // results below.
    linked.mpLink = &a;
    const int x = mMaker.atom(), y = mMaker.atom(), z = mMaker.atom(&n);
    mMaker.join(x, y, &a);
    EXPECT_FLOAT_EQ(40, averageGroupBondLineLength(mGroup, false)) << "one line: the plain sum";
    mMaker.join(y, z, &b);
    mMaker.join(x, y, &linked);
    mMaker.join(x, z, nullptr);
    // Only a and b count: (40 + 20) / 2 = 30. The linked line and the member without an item add
    // neither length nor count.
    EXPECT_FLOAT_EQ(30, averageGroupBondLineLength(mGroup, false));
    // The line b ends at the labelled atom z and drops out, leaving a with 40.
    EXPECT_FLOAT_EQ(40, averageGroupBondLineLength(mGroup, true)) << "only lines between blank atoms";
}

} // namespace
} // namespace CtBuildersTest
