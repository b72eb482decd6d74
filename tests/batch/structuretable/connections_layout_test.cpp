// Unconfirmed connections, joining the parts of a table built from text,
// the bond-geometry pass, and the zig-zag layout of a table without a
// drawing.

#include "table_repair_support.h"

#include <cmath>

namespace {

using repairtest::Table;

// Checks the repair and layout steps of a structure table on small hand-built ones. Rows come from
// row, two-sided bonds from bond and one-sided ones from connect; then a single step runs and the
// rows, orders and coordinates are read back. A bond is stored in both of its rows, so many checks
// look at it from either end. Steps that remove a row change the numbers of later rows, and the
// tests then find a row through its connections or count the rows.
double distanceOf(const BasicPoint<int>& a, const BasicPoint<int>& b)
{
    // The cast comes before the subtraction, so the difference is formed in double and not in int.
    return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}

class ConnectionsTest : public chemtexttest::ProgramTreeTest { };

TEST_F(ConnectionsTest, UnconfirmedConnectionLeavesOneSideOnly)
{
    Table chain;
    for (int k = 0; k < 6; ++k)
        chain.row(6, 80 * k, 0);
    for (int k = 0; k < 5; ++k)
        chain.bond(k, k + 1);
    chain.connect(3, 5); // not listed back
    chain.connect(2, 9); // beyond the table
    // A copy taken before the repair. Row 5 does not list row 3, so dropping row 3's side must
    // leave it as it was.
    const std::vector<BondedTo> rowFive = chain.table[5].connections;

    chain.table.CorrectConnections();
    EXPECT_EQ(chain.table[3].GetBond(5), nullptr);
    // Row 3 had rows 2 and 4 from the chain and row 5 from connect; the last one goes, which
    // leaves two.
    EXPECT_EQ(chain.table[3].num_connections, 2);
    EXPECT_EQ(chain.table[2].GetBond(9), nullptr);
    EXPECT_EQ(chain.table[5].connections, rowFive);
    EXPECT_NE(chain.table[3].GetBond(4), nullptr);
}

TEST_F(ConnectionsTest, BackConnectionWithoutAttachPositionIsNoConfirmation)
{
    Table pair;
    pair.row(6);
    pair.row(8);
    pair.connect(0, 1);
    BondedTo back;
    back.SetValues(1, Ct::PlainLine, -1, -1, 0);
    pair.table[1].AddBond(back, true);
    pair.table.CorrectConnections();
    // Row 1 does list a connection, but its position is -1, so row 0 loses the only one it had.
    EXPECT_EQ(pair.table[0].num_connections, 0);
    // Row 0 has already dropped its side when row 1 is checked.
    EXPECT_EQ(pair.table[1].num_connections, 0);
}

TEST_F(ConnectionsTest, InnerDoubleBondsGetStyleOne)
{
    // 0-1=2-3 and a terminal 3=4.
    Table chain;
    for (int k = 0; k < 5; ++k)
        chain.row(6, 80 * k, 0);
    chain.bond(0, 1);
    chain.bond(1, 2, 2);
    chain.bond(2, 3);
    chain.bond(3, 4, 2);
    chain.table.CorrectConnections();
    // Bond 1=2 has a further neighbour at either end, rows 0 and 3, and gets style 1 seen from
    // both rows. Bond 3=4 stops at row 4 and keeps style 0.
    EXPECT_EQ(chain.table[1].GiveBondStyle(2), 1);
    EXPECT_EQ(chain.table[2].GiveBondStyle(1), 1);
    EXPECT_EQ(chain.table[3].GiveBondStyle(4), 0);
    EXPECT_EQ(chain.table[4].GiveBondStyle(3), 0);
}

TEST_F(ConnectionsTest, CompleteConnectionsJoinsParts)
{
    struct Case {
        std::vector<int> elements;
        // The two rows that the added bond must join.
        int a;
        int b;
    };
    // Fragments 0-1 and 2-3.
    const Case cases[] = {
        {{6, 6, 6, 6}, 1, 2}, {{6, 8, 8, 6}, 1, 3}, // not the two oxygens
    };
    for (const Case& c : cases) {
        Table parts;
        for (int element : c.elements)
            parts.row(element);
        parts.bond(0, 1);
        parts.bond(2, 3);
        parts.table.CompleteConnections();
        // Two fragments of one bond each need a single joining bond, which makes three. With four
        // carbons it runs 1-2; with oxygen in rows 1 and 2 it avoids O-O and runs 1-3.
        EXPECT_EQ(parts.table.GetBondNum(), 3);
        const BondedTo* added = parts.table[c.a].GetBond(c.b);
        // A fatal check, because the pointer is read in the next lines.
        ASSERT_NE(added, nullptr) << c.a << "-" << c.b;
        EXPECT_EQ(added->order, 1);
        EXPECT_EQ(added->attach_pos, 0);
        EXPECT_EQ(added->info, -1);
        EXPECT_NE(parts.table[c.b].GetBond(c.a), nullptr);
    }

    Table one;
    one.row(6);
    // A single row is already one part, so the table must compare equal to this copy.
    const ChemStrucTable before = one.table;
    one.table.CompleteConnections();
    EXPECT_TRUE(one.table == before);

    // Already joined through a lower row: nothing added.
    Table chain;
    for (int k = 0; k < 3; ++k)
        chain.row(6);
    chain.bond(0, 2);
    chain.bond(1, 2);
    chain.table.CompleteConnections();
    // Rows 0 and 1 share no bond but both reach row 2, so the three rows count as one part.
    EXPECT_EQ(chain.table.GetBondNum(), 2);
}

TEST_F(ConnectionsTest, NeighboursByDepthAndSideOfDoubleBond)
{
    Table chain;
    for (int k = 0; k < 5; ++k)
        chain.row(6, 80 * k, 0);
    for (int k = 0; k < 4; ++k)
        chain.bond(k, k + 1);
    std::list<int> out;
    chain.table.GetNeighbours({2}, out, 1);
    EXPECT_EQ(out, (std::list<int>{1, 3}));
    chain.table.GetNeighbours({2}, out, 2);
    // The same list is passed again without being cleared and holds each row once, the nearer
    // depth first. The starting row is not in it.
    EXPECT_EQ(out, (std::list<int>{1, 3, 0, 4}));

    // A bend: row 0's other neighbour lies on one side of the bond 0-1.
    Table bend;
    bend.row(6, 0, 0);
    bend.row(6, 80, 0);
    bend.row(6, -40, 70);
    bend.bond(0, 1, 2);
    bend.bond(0, 2);
    int pair[2] = {0, 1};
    const BasicPoint<int> side = bend.table.SideDoubleBond(pair);
    // The result is an offset, not a position: as long as the bond, at right angles to it, and
    // towards positive y, where row 2 lies at 70.
    EXPECT_EQ(side, BasicPoint<int>(0, 80));
}

TEST_F(ConnectionsTest, CorrectBondsDropsAStraightCarbonAndSkipsEmptyTables)
{
    // 0-1-2 straight, with 1 the end of a short piece: row 1 goes and 0-2
    // are bonded.
    Table chain;
    chain.row(6, 0, 0);
    chain.row(6, 20, 0);
    chain.row(6, 100, 0);
    chain.row(6, 180, 0);
    chain.row(6, 260, 0);
    chain.bond(0, 1);
    chain.bond(1, 2);
    chain.bond(2, 3);
    chain.bond(3, 4);
    chain.table.CorrectBonds();
    // Bond 0-1 is 20 long beside three of 80. Dropping row 1 turns five rows into four.
    EXPECT_EQ(chain.table.nr_atoms, 4);

    // A long single line drawn through a double bond: a triple bond to the
    // nearer atom and a single bond on from it.
    Table through;
    through.row(6, 0, 0);
    through.row(6, 40, 1);
    through.row(6, 160, 0);
    through.row(6, 240, 0);
    through.row(6, 320, 0);
    through.bond(0, 1, 2);
    through.bond(0, 2);
    through.bond(2, 3);
    through.bond(3, 4);
    through.table.CorrectBonds();
    // Row 1 lies at 40,1, almost on the line from 0 to 160. No row may go here, since the checks
    // below still use the old row numbers.
    ASSERT_EQ(through.table.nr_atoms, 5);
    // The double bond and the line drawn over it add up to order 3, which both rows must list.
    EXPECT_EQ(through.table[0].GiveBondOrder(1), 3);
    EXPECT_EQ(through.table[1].GiveBondOrder(0), 3);
    EXPECT_EQ(through.table[0].GetBond(2), nullptr);
    EXPECT_EQ(through.table[2].GetBond(0), nullptr);
    ASSERT_NE(through.table[1].GetBond(2), nullptr);
    EXPECT_EQ(through.table[1].GiveBondOrder(2), 1);
    EXPECT_NE(through.table[2].GetBond(1), nullptr);

    ChemStrucTable empty;
    empty.CorrectBonds();
    EXPECT_EQ(empty.nr_atoms, 0);
}

TEST_F(ConnectionsTest, TwoLinesOfOneDoubleBondBecomeOneBond)
{
    // Row 0 draws two lines to rows 1 and 2, which lie close together; row
    // 1 ends there, row 2 goes on to row 3.
    Table drawn;
    drawn.row(6, 0, 0);
    drawn.row(6, 80, 0);
    drawn.row(6, 80, 10);
    drawn.row(6, 160, 10);
    drawn.bond(0, 1);
    drawn.bond(0, 2);
    drawn.bond(2, 3);
    // The bonds of row 0 are about 80 long and their far ends only 10 apart.
    drawn.table.CorrectFaultyDoubleBonds(80.0f);
    ASSERT_EQ(drawn.table.nr_atoms, 3);
    ASSERT_EQ(drawn.table[0].num_connections, 1);
    // Removing a row shifts the numbers after it, so the partner is found through the connection.
    // Its place 80,10 shows that the row leading on to the last one was kept.
    const int kept = drawn.table[0].connections[0].atom_row;
    EXPECT_EQ(drawn.table[kept].atom_coord, BasicPoint<int>(80, 10));
    EXPECT_EQ(drawn.table[0].connections[0].order, 2);
    EXPECT_EQ(drawn.table[kept].GiveBondOrder(0), 2);

    // Partners far apart are left alone.
    Table apart;
    apart.row(6, 0, 0);
    apart.row(6, 80, 0);
    apart.row(6, 80, 60);
    apart.bond(0, 1);
    apart.bond(0, 2);
    std::list<int> toDelete;
    // Pointers into row 0's own connection vector; they hold only as long as no connection is
    // added to or removed from that row.
    BondedTo* pair[2] = {&apart.table[0].connections[0], &apart.table[0].connections[1]};
    // The partners are 60 apart at a length of 80. Both helpers must refuse, and neither may put a
    // row on the delete list.
    EXPECT_FALSE(apart.table.ResolveNarrowTriangle(0, pair, toDelete, 80.0f));
    EXPECT_FALSE(apart.table.MergeTwoSingleBonds(0, pair, toDelete, 80.0f));
    EXPECT_TRUE(toDelete.empty());
}

TEST_F(ConnectionsTest, MisplacedLinesArePrintedOnly)
{
    Table drawn;
    drawn.row(6, 0, 0);
    drawn.row(6, 80, 0);
    drawn.bond(0, 1);
    // Both sides of the bond get a line that runs exactly between the two atoms, so there is
    // nothing to report.
    for (int side : {0, 1})
        drawn.table[side].connections[0].bond_lines[0] =
            BondLine(false, false, BasicPoint<int>(0, 0), BasicPoint<int>(80, 0), 2);
    testing::internal::CaptureStdout();
    drawn.table.CorrectMisplacedBonds(80.0f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // Only row 0's side is moved away, which is enough for a report.
    drawn.table[0].connections[0].bond_lines[0] =
        BondLine(false, false, BasicPoint<int>(300, 300), BasicPoint<int>(380, 300), 2);
    const ChemStrucTable before = drawn.table;
    testing::internal::CaptureStdout();
    drawn.table.CorrectMisplacedBonds(80.0f);
    const std::string printed = testing::internal::GetCapturedStdout();
    // This tests the start of the output only; the distance printed after the last colon is left
    // open.
    EXPECT_EQ(printed.rfind("j=0, atom:0,0 - 80,0, b:300,300 - 380,300, bl_dist:", 0), 0u) << printed;
    EXPECT_TRUE(drawn.table == before);
}

class LayoutTest : public chemtexttest::ProgramTreeTest { };

TEST_F(LayoutTest, ChainWithoutCoordinatesZigZags)
{
    Table chain;
    for (int k = 0; k < 4; ++k)
        chain.row(6);
    for (int k = 0; k < 3; ++k)
        chain.bond(k, k + 1);
    chain.table.CalculateAtomPositions();
    // A start value above every coordinate in the layout, so the first row replaces it.
    int minX = 1 << 30;
    int minY = 1 << 30;
    for (int k = 0; k < 4; ++k) {
        minX = std::min(minX, chain.table[k].atom_coord.x);
        minY = std::min(minY, chain.table[k].atom_coord.y);
    }
    // The finished layout is moved so that its smallest x and its smallest y are both 100.
    EXPECT_EQ(minX, 100);
    EXPECT_EQ(minY, 100);
    for (int k = 0; k < 3; ++k) {
        const double d = distanceOf(chain.table[k].atom_coord, chain.table[k + 1].atom_coord);
        // Coordinates are whole numbers, so a step of 80 comes out slightly off: an offset of
        // 70,38 is 79.65 long.
        EXPECT_GE(d, 78.0) << k;
        EXPECT_LE(d, 81.0) << k;
    }
    // Zig-zag: the third atom is not on the line of the first two.
    const BasicPoint<int> a = chain.table[0].atom_coord;
    const BasicPoint<int> b = chain.table[1].atom_coord;
    const BasicPoint<int> c = chain.table[2].atom_coord;
    // The cross product divided by the length of a-b is the distance of c from that line. Steps of
    // 70,38 and 70,-38 would give 5320 / 80 = 66.5, well over the 40 asked for.
    const double cross = static_cast<double>(b.x - a.x) * (c.y - a.y) - static_cast<double>(b.y - a.y) * (c.x - a.x);
    EXPECT_GT(std::fabs(cross) / 80.0, 40.0);
}

TEST_F(LayoutTest, TripleBondContinuesStraight)
{
    Table chain;
    for (int k = 0; k < 4; ++k)
        chain.row(6);
    chain.bond(0, 1);
    chain.bond(1, 2, 3);
    chain.bond(2, 3);
    chain.table.CalculateAtomPositions();
    const BasicPoint<int> a = chain.table[1].atom_coord;
    const BasicPoint<int> b = chain.table[2].atom_coord;
    const BasicPoint<int> c = chain.table[3].atom_coord;
    const double cross = static_cast<double>(b.x - a.x) * (c.y - a.y) - static_cast<double>(b.y - a.y) * (c.x - a.x);
    // The same distance as in the zig-zag test, here at most 2 to allow for rounding.
    EXPECT_LE(std::fabs(cross) / distanceOf(a, b), 2.0);
}

TEST_F(LayoutTest, WideLayoutShrinksByHalfAtMost)
{
    Table wide;
    // The rows span 6000 in x, far more than the other layouts.
    for (int k = 0; k < 4; ++k)
        wide.row(6, 1 + 2000 * k, 50);
    for (int k = 0; k < 3; ++k)
        wide.bond(k, k + 1);
    wide.table.CalculateAtomPositions();
    const int width = wide.table[3].atom_coord.x - wide.table[0].atom_coord.x;
    // The span of 6000 is halved to 3000, and the usual left edge of 100 becomes 50 with it.
    EXPECT_NEAR(width, 3000, 2);
    EXPECT_EQ(wide.table[0].atom_coord.x, 50);

    // Placed atoms keep their relative positions.
    Table placed;
    placed.row(6, 10, 20);
    placed.row(6, 90, 60);
    placed.bond(0, 1);
    placed.table.CalculateAtomPositions();
    // Both rows move by the same 90,80: 10,20 goes to 100,100 and 90,60 goes to 180,140.
    EXPECT_EQ(placed.table[0].atom_coord, BasicPoint<int>(100, 100));
    EXPECT_EQ(placed.table[1].atom_coord, BasicPoint<int>(180, 140));
}

TEST_F(LayoutTest, DirectionBondsCases)
{
    Table star;
    star.row(6, 100, 100);
    star.row(6, 100, 100); // on the atom itself
    star.row(6);
    star.bond(0, 1);
    star.bond(0, 2);
    // The value -10000 marks a row that has no place yet.
    int xs[3] = {100, 100, -10000};
    int ys[3] = {100, 100, -10000};
    int side = 1;
    // The only placed neighbour sits on the atom: straight on in x.
    EXPECT_EQ(star.table.DirectionBonds(0, xs, ys, 4, 3, 0, &side), BasicPoint<int>(180, 100));
    // An order outside 1 to 3 is placed as a single bond.
    xs[1] = 20;
    ys[1] = 100;
    side = 1;
    // The placed neighbour is 80 to the left. The new atom goes to the right but 38 down, which
    // gives the bend of the zig-zag, and order 7 lands on the same point as order 1 below.
    EXPECT_EQ(star.table.DirectionBonds(0, xs, ys, 4, 7, 0, &side), BasicPoint<int>(170, 138));
    // The call receives side by address and may change it, so it is set back before the next
    // comparison.
    side = 1;
    EXPECT_EQ(star.table.DirectionBonds(0, xs, ys, 4, 1, 0, &side), BasicPoint<int>(170, 138));
    // No placed neighbour.
    xs[1] = -10000;
    // Without a placed neighbour the order and the fourth argument decide: order 2 goes straight
    // right, order 1 goes 70,38 off, and order 1 with a fourth argument of 1 goes straight down.
    EXPECT_EQ(star.table.DirectionBonds(0, xs, ys, 4, 2, 0, &side), BasicPoint<int>(180, 100));
    EXPECT_EQ(star.table.DirectionBonds(0, xs, ys, 4, 1, 0, &side), BasicPoint<int>(170, 138));
    EXPECT_EQ(star.table.DirectionBonds(0, xs, ys, 1, 1, 0, &side), BasicPoint<int>(100, 180));

    star.table[1].SetCoord(140, 100);
    star.table[2].SetCoord(100, 60);
    // The short form returns an offset. The neighbours lie 40,0 and 0,-40 from the atom, and the
    // mean is 20,-20. A row number beyond the table gives 0,0.
    EXPECT_EQ(star.table.DirectionBonds(0), BasicPoint<int>(20, -20));
    EXPECT_EQ(star.table.DirectionBonds(7), BasicPoint<int>(0, 0));
}

} // namespace
