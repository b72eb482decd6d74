// Ring search through a bond and aromatic circles made into alternating
// double bonds, read back by RDKit.

#include "table_repair_support.h"

#include "batch/geometry/intAVLSet.h"
#include "batch/structuretable/Cycle.h"

#include <chrono>

namespace {

using repairtest::Table;

// Lists the values in the order the set is walked, which is ascending. The position is moved on in
// place by next and turns false after the last node; the cast to the node type is needed to reach
// the value.
std::vector<int> rowsOf(const intAVLSet& set)
{
    std::vector<int> rows;
    for (intSetPosition p = set.first(); p; set.next(p))
        rows.push_back(static_cast<intAVLNode*>(p)->value);
    return rows;
}

// A bond is listed by both of its rows, so it is counted only from the lower one. In a table where
// one row has lost its entry, a double bond listed by the higher row alone is not counted.
int doubleBonds(const ChemStrucTable& table)
{
    int count = 0;
    for (int i = 0; i < table.nr_atoms; ++i)
        for (const BondedTo& connection : table[i].connections)
            if (connection.order == 2 && connection.atom_row > i)
                ++count;
    return count;
}

class RingsTest : public chemtexttest::ProgramTreeTest { };

TEST_F(RingsTest, CircleInHexagonBecomesBenzene)
{
    Table hexagon;
    hexagon.ring(6);
    std::vector<int> listed{0, 1, 2, 3, 4, 5};
    // Starts at a value no ring can have, so the 6 checked below must come from the call.
    int size = -1;
    intAVLSet ring;
    ASSERT_TRUE(hexagon.table.FindRingsInBox(listed, size, ring));
    EXPECT_EQ(size, 6);
    EXPECT_EQ(rowsOf(ring), listed);

    hexagon.table.LocaliseAromaticBonds(ring, size);
    // Six ring bonds alternate, so every second one is double: 0-1, 2-3 and 4-5.
    EXPECT_EQ(doubleBonds(hexagon.table), 3);
    // Entry 0 is the bond of row 1 to row 0; the walk alternates from it.
    for (int row : {0, 2, 4}) {
        EXPECT_EQ(hexagon.table[row].GiveBondOrder(row + 1), 2) << row;
        EXPECT_EQ(hexagon.table[row + 1].GiveBondOrder(row), 2) << row;
        EXPECT_EQ(hexagon.table[row].GiveBondStyle(row + 1), 1) << row;
    }
    // The checks above have already run by now; only the comparison with RDKit is left out.
    if (!repairtest::haveRdkit())
        GTEST_SKIP() << "python3-rdkit is not installed";
    EXPECT_EQ(repairtest::rdkitSmiles(hexagon.table), "c1ccccc1");
}

TEST_F(RingsTest, HeteroRingsReadAsAromatic)
{
    struct Case {
        int size;
        int heteroRow;
        int element;
        const char* smiles;
    };
    // The hetero atom is placed first, in the middle and last among the rows, since the walk must
    // not depend on where it begins. The SMILES are canonical, so both nitrogen five-rings give
    // the same text.
    const Case cases[] = {
        {6, 3, 7, "c1ccncc1"},
        {5, 2, 7, "c1cc[nH]c1"},
        {5, 0, 7, "c1cc[nH]c1"},
        {5, 4, 8, "c1ccoc1"},
    };
    for (const Case& c : cases) {
        std::vector<int> elements(static_cast<size_t>(c.size), 6);
        elements[static_cast<size_t>(c.heteroRow)] = c.element;
        Table built;
        built.ring(elements);
        std::vector<int> listed;
        for (int k = 0; k < c.size; ++k)
            listed.push_back(k);
        int size = 0;
        intAVLSet ring;
        ASSERT_TRUE(built.table.FindRingsInBox(listed, size, ring)) << c.smiles;
        ASSERT_EQ(size, c.size);
        built.table.LocaliseAromaticBonds(ring, size);
        if (c.size == 5) {
            // The two bonds at the hetero atom stay single.
            for (const BondedTo& connection : built.table[c.heteroRow].connections)
                EXPECT_EQ(connection.order, 1) << c.smiles;
            // Without the two bonds at the hetero atom, three bonds remain in a row, and the outer
            // two become double.
            EXPECT_EQ(doubleBonds(built.table), 2) << c.smiles;
        } else {
            EXPECT_EQ(doubleBonds(built.table), 3) << c.smiles;
        }
        if (repairtest::haveRdkit()) {
            EXPECT_EQ(repairtest::rdkitSmiles(built.table), c.smiles);
        }
    }
}

TEST_F(RingsTest, CarbonFiveRingIsLeftToTheWalk)
{
    Table five;
    five.ring(5);
    intAVLSet ring;
    for (int k = 0; k < 5; ++k)
        ring.add(k);
    // With carbons only there is no hetero atom to start from, which is answered with -1.
    EXPECT_EQ(five.table.GetHetAtom(ring), -1);
    five.table.LocaliseAromaticBonds(ring, 5);
    // Five bonds cannot alternate all the way round. Starting from 0-1 the double bonds fall on
    // 0-1 and 2-3, and row 4 is left without one.
    EXPECT_EQ(doubleBonds(five.table), 2);
    EXPECT_EQ(five.table[0].GiveBondOrder(1), 2);
    EXPECT_EQ(five.table[2].GiveBondOrder(3), 2);
}

TEST_F(RingsTest, TwoHeteroAtomsPreferTheOneWithFullValency)
{
    // Two nitrogens; the second has a third bond.
    Table built;
    built.ring({6, 7, 6, 7, 6});
    const int methyl = built.row(6, 300, 300);
    built.bond(3, methyl);
    intAVLSet ring;
    for (int k = 0; k < 5; ++k)
        ring.add(k);
    // Both nitrogens are in the ring, but row 3 has three bonds and so no room for a double bond.
    // The added carbon is not in the set and only matters through that bond.
    EXPECT_EQ(built.table.GetHetAtom(ring), 3);
    // Now both nitrogens have two bonds, nothing favours either, and the first one is returned.
    built.table[3].DeleteBond(methyl);
    EXPECT_EQ(built.table.GetHetAtom(ring), 1);
}

TEST_F(RingsTest, BestRingChoosesAmongCandidates)
{
    // A three-ring only: no ring of 4 to 7 bonds.
    Table triangle;
    triangle.ring(3);
    std::vector<int> none;
    int size = 0;
    intAVLSet ring;
    EXPECT_FALSE(triangle.table.GetBestRing(0, 1, size, none, ring));

    // Naphthalene: rows 0-5 and 4,5,6-9 share the bond 4-5... built as two
    // hexagons sharing rows 0 and 1.
    Table fused;
    for (int k = 0; k < 10; ++k)
        fused.row(6, 10 * k, 10 * k);
    fused.bond(0, 1);
    for (int k : {1, 2, 3, 4})
        fused.bond(k, k + 1);
    fused.bond(5, 0);
    fused.bond(1, 6);
    for (int k : {6, 7, 8})
        fused.bond(k, k + 1);
    fused.bond(9, 0);
    const std::vector<std::vector<int>> expectedRings{{0, 1, 2, 3, 4, 5}, {0, 1, 6, 7, 8, 9}};
    struct Case {
        std::vector<int> listed;
        size_t ring;
    };
    // The ring holding more of the listed rows wins. Rows 0 and 1 are in both rings, so in the
    // first case 7 and 8 decide; in the second, 2 and 3 outweigh 9. An empty list is a tie of
    // nothing against nothing and also gives the first ring.
    const Case cases[] = {
        {{0, 1, 7, 8}, 1},
        {{2, 3, 9}, 0},
        {{2, 9}, 0}, // a tie: the first
        {{}, 0},
    };
    for (const Case& c : cases) {
        std::vector<int> listed = c.listed;
        ASSERT_TRUE(fused.table.GetBestRing(0, 1, size, listed, ring));
        EXPECT_EQ(size, 6);
        EXPECT_EQ(rowsOf(ring), expectedRings[c.ring]);
    }
    Cycle cycle;
    cycle.Load(fused.table);
    EXPECT_EQ(cycle.RingMember(0, 1, 6).size(), 2u);
    EXPECT_EQ(cycle.BondRingMember(0, 1, 6).size(), 4u); // each ring both ways
    EXPECT_TRUE(cycle.IsBondCycle(2, 3));
    // Bond 2-3 lies in a six-ring, but in none of five bonds.
    EXPECT_FALSE(cycle.IsBondSizeCycle(2, 3, 5));
    // A bond has one index, whichever row is named first; rows that are not bonded give -1.
    EXPECT_EQ(cycle.GetBond(3, 2), cycle.GetBond(2, 3));
    EXPECT_EQ(cycle.GetBond(2, 7), -1);
    EXPECT_TRUE(cycle.RingMember(2, 7, 6).empty());
}

TEST_F(RingsTest, AnyRingUpToTwentyOneBonds)
{
    // Sizes 21 and 22 lie on either side of the search limit: a ring of 21 bonds is still found,
    // and one of 22 is treated as no ring.
    for (int size : {4, 21, 22}) {
        Table big;
        big.ring(size, 2000, 2000, 800);
        Cycle cycle;
        cycle.Load(big.table);
        EXPECT_EQ(cycle.IsBondCycle(0, 1), size <= 21) << size;
        EXPECT_EQ(cycle.IsBondSizeCycle(0, 1, size), size <= 21) << size;
        EXPECT_EQ(cycle.BondRingMember(0, 1, size).size(), size <= 21 ? 2u : 0u) << size;
    }
}

TEST_F(RingsTest, RingFarDownALargeTableIsFound)
{
    Table big;
    // An open chain fills rows 0 to 1199, so the ring gets rows 1200 to 1205. The unbonded rows
    // added after it bring the table to 1500, with the ring neither at the start nor at the end.
    for (int k = 0; k < 1200; ++k)
        big.row(6, k, 0);
    for (int k = 0; k + 1 < 1200; ++k)
        big.bond(k, k + 1);
    big.ring(6, 5000, 5000);
    for (int k = 1206; k < 1500; ++k)
        big.row(6, k, 10);
    // Ties the chain to the ring, so row 1200 has a third neighbour that does not belong to the
    // ring.
    big.bond(1199, 1200);
    std::vector<int> listed{1200, 1201, 1202, 1203, 1204, 1205};
    int size = 0;
    intAVLSet ring;
    ASSERT_TRUE(big.table.FindRingsInBox(listed, size, ring));
    EXPECT_EQ(size, 6);
    EXPECT_EQ(rowsOf(ring), listed);
    big.table.LocaliseAromaticBonds(ring, size);
    EXPECT_EQ(doubleBonds(big.table), 3);
}

TEST_F(RingsTest, WalkEndsWhenABondIsListedByOneRowOnly)
{
    Table hexagon;
    hexagon.ring(6);
    // Bond 2-3 is listed by row 2 only: row 3 forgets it.
    hexagon.table[3].DeleteBond(2);
    intAVLSet ring;
    for (int k = 0; k < 6; ++k)
        ring.add(k);
    const auto start = std::chrono::steady_clock::now();
    hexagon.table.LocaliseAromaticBonds(ring, 6);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // With one listing gone the full alternation is not demanded, only that the walk ends and
    // still places at least two double bonds.
    EXPECT_GE(doubleBonds(hexagon.table), 2);
}

TEST_F(RingsTest, OutOfRangeRowsChangeNothing)
{
    ChemStrucTable empty;
    std::vector<RingBondTable> entries{{1, 0, 0}};
    testing::internal::CaptureStdout();
    empty.MarkDoubleBond(1, 0, entries);
    intAVLSet ring;
    // The set names a row that the empty table does not have; the search passes over it and
    // reports no hetero atom.
    ring.add(3);
    EXPECT_EQ(empty.GetHetAtom(ring), -1);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("ChemStrucTable::GetAtom row(1) out of range (nr_atoms:0)."), std::string::npos);
    // The entry must not be marked as processed when its row is missing, since no bond was
    // changed.
    EXPECT_EQ(entries[0].processed, 0);
    EXPECT_EQ(empty.nr_atoms, 0);
}

TEST_F(RingsTest, MarkRingsPlacesTemplates)
{
    Table rows;
    for (int k = 0; k < 8; ++k)
        rows.row(6);
    // Places five rows, 1 to 5, from a five-ring template shifted by (10, 20). Row 1 at (75, 20)
    // thus comes from template point (65, 0), and row 5 from (0, 47).
    rows.table.MarkRings(1, 5, 10, 20);
    EXPECT_EQ(rows.table[1].atom_coord, BasicPoint<int>(75, 20));
    EXPECT_EQ(rows.table[5].atom_coord, BasicPoint<int>(10, 67));
    rows.table.MarkRings(2, 6, 0, 0);
    EXPECT_EQ(rows.table[7].atom_coord, BasicPoint<int>(0, 38));
    const ChemStrucTable before = rows.table;
    // There is no template for three atoms, and in the next call 5 + 6 = 11 exceeds the eight
    // rows. Both calls must leave all coordinates alone, including those of rows 5 to 7, which do
    // exist.
    rows.table.MarkRings(0, 3, 5, 5);
    rows.table.MarkRings(5, 6, 5, 5); // past the last row
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(rows.table[k].atom_coord, before[k].atom_coord) << k;
}

TEST(CycleTest, ExampleGraphHoldsRings)
{
    Cycle cycle;
    cycle.Init();
    EXPECT_EQ(cycle.bondCount(), 26);
    testing::internal::CaptureStdout();
    cycle.Print(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\n no_list:0: 1 5\n\n");
    // Three bonds given by their row pairs: 1-0, 2-1 and 5-4. Bond 0 shares row 1 with bond 1 and
    // no row with bond 2, so its only neighbour is entry 1.
    RingBondTable entries[3] = {{1, 0, 0}, {2, 1, 0}, {5, 4, 0}};
    int out[3] = {0, 0, 0};
    int n = 0;
    PutNeighbours(entries, 0, out, n, 3);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(out[0], 1);
}

} // namespace
