/*
 * Exercises the in-memory side of a structure table: deleting and merging rows, keeping bonds and
 * attachments consistent, measuring, comparing, copying, and naming rows from their codes. Most
 * table tests start from chain(), whose bonds are entered at both ends by bond(), and read the
 * outcome back through partners(), which lists partner rows in stored order. Tests that need
 * element data share one process-wide PeriodicTable singleton; their fixture destroys and reloads
 * it before a test and destroys it afterwards, so a loaded table does not leak into the next one.
 * Where printed text is checked, capturing has to begin before the call that prints.
 */
#include <gtest/gtest.h>

#include "batch/structuretable/AtomNaming.h"
#include "batch/structuretable/ChemStrucTable.h"
#include "batch/structuretable/PeriodicTable.h"
#include "utility/BaseSingletonFactory.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

AtomInStr rowAt(int code, int x, int y)
{
    AtomInStr row;
    row.atom_code = AtomCode(code);
    row.SetCoord(x, y);
    return row;
}

// A bond is stored twice, once in each row, with the two ends swapped so that each half starts at
// its own atom. The coordinates are read at the time of the call, so both rows must already be
// added and placed.
void bond(ChemStrucTable& table, int a, int b, int order = 1)
{
    table[a].AddBond(order, Ct::PlainLine, -1, b, -1, table[a].atom_coord, table[b].atom_coord, false, false, 2,
                     false);
    table[b].AddBond(order, Ct::PlainLine, -1, a, -1, table[b].atom_coord, table[a].atom_coord, false, false, 2,
                     false);
}

// Rows 0, 1, 2 at x 0, 10, 20 with the given codes and bonds 0-1 and 1-2.
ChemStrucTable chain(int codeOffset = 0)
{
    ChemStrucTable table;
    // The codes differ by row (6, 7, 8 without an offset), so after a deletion or merge a test can
    // tell which old row now sits in which place.
    for (int i = 0; i < 3; ++i)
        table.AddAtom(rowAt(6 + codeOffset + i, i * 10, 0));
    bond(table, 0, 1);
    bond(table, 1, 2);
    return table;
}

// Keeps the stored order, so comparing the result also checks where a connection sits in the row,
// not just that it exists.
std::vector<int> partners(const AtomInStr& row)
{
    std::vector<int> result;
    for (const BondedTo& connection : row.connections)
        result.push_back(connection.atom_row);
    return result;
}

TEST(ChemStrucTableDelete, RenumbersTheMovedLastRow)
{
    ChemStrucTable table = chain();
    // The last row fills the gap. Row 1 held partners 0 and 2: the connection to the deleted 0
    // goes, and the one to 2 is rewritten to 0, which leaves {0}.
    table.DeleteAtom(0);
    ASSERT_EQ(table.nr_atoms, 2);
    ASSERT_EQ(table.atoms.size(), 2u);
    EXPECT_EQ(table[0].atom_code.atomic_num, 8); // the old row 2
    EXPECT_EQ(partners(table[0]), std::vector<int>{1});
    EXPECT_EQ(partners(table[1]), std::vector<int>{0});
    EXPECT_TRUE(table.BondBtw(1, 0));
    EXPECT_EQ(table[1].num_connections, 1);

    // Deleting the last row moves nothing; row 1 just has to lose its connection to 2.
    ChemStrucTable last = chain();
    last.DeleteAtom(2);
    EXPECT_EQ(last.nr_atoms, 2);
    EXPECT_EQ(partners(last[0]), std::vector<int>{1});
    EXPECT_EQ(partners(last[1]), std::vector<int>{0});
}

TEST(ChemStrucTableDelete, KeepsBondToTheMovedRowOfASharedNeighbour)
{
    // 0-1, 1-3, 2-3: deleting 0 moves row 3 into place 0.
    ChemStrucTable table;
    for (int i = 0; i < 4; ++i)
        table.AddAtom(rowAt(6, i * 10, 0));
    bond(table, 0, 1);
    bond(table, 1, 3);
    bond(table, 2, 3);
    // Row 1 is bonded to both the deleted row 0 and the moved row 3. Its connection to 0 has to be
    // dropped before 3 is renamed to 0, otherwise the renamed bond could not be told from the
    // deleted one.
    table.DeleteAtom(0);
    ASSERT_EQ(table.nr_atoms, 3);
    EXPECT_EQ(partners(table[1]), std::vector<int>{0});
    EXPECT_EQ(partners(table[2]), std::vector<int>{0});
    EXPECT_EQ(partners(table[0]), (std::vector<int>{1, 2}));
}

TEST(ChemStrucTableDelete, OutOfRangeRowPrintsAndChangesNothing)
{
    // In a table of three rows, 3 is the first number past the end and -1 the first below it, so
    // both edges of the range are covered.
    for (int row : {3, -1}) {
        ChemStrucTable table = chain();
        ChemStrucTable before = table;
        testing::internal::CaptureStdout();
        table.DeleteAtom(row);
        // The message goes to stdout, not stderr, and ends without a newline.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "ChemStrucTable::DeleteAtom atom_id(" + std::to_string(row) + ") out of range (nr_atoms:3).");
        EXPECT_EQ(table.nr_atoms, 3);
        EXPECT_TRUE(table == before);
    }
}

TEST(ChemStrucTableDelete, AttachmentsFollowTheMovedRowAndDropTheDeletedOne)
{
    // The second argument of attachment counts rows from 1. Value 3 therefore means row 2, and it
    // becomes 1 when that row moves to place 0.
    ChemStrucTable table = chain();
    table.atts.push_back(attachment(1, 1, BasicPoint<int>(1, 1))); // row 0, deleted
    table.atts.push_back(attachment(1, 2, BasicPoint<int>(2, 2))); // row 1, stays
    table.atts.push_back(attachment(2, 3, BasicPoint<int>(3, 3))); // row 2, moves to 0
    table.DeleteAtom(0);
    ASSERT_EQ(table.atts.size(), 2u);
    EXPECT_EQ(table.atts[0], attachment(1, 2, BasicPoint<int>(2, 2)));
    EXPECT_EQ(table.atts[1], attachment(2, 1, BasicPoint<int>(3, 3)));
    // This query counts rows from 0, unlike the stored value. Row 0 now owns the moved attachment,
    // and row 2 no longer exists, so it has none.
    EXPECT_EQ(table.GetNumAttachments(0), 1);
    EXPECT_EQ(table.GetNumAttachments(2), 0);
}

TEST(AtomInStrAddBond, FurtherLinesRaiseTheOrderUpToTriple)
{
    AtomInStr row;
    const BasicPoint<int> a(0, 0), b(100, 0);
    row.AddBond(1, Ct::SolidWedgeToEnd, 5, 1, -1, a, b, false, true, 2, true);
    // Same partner row, so no second connection appears: the order goes from 1 to 2, the wedge
    // becomes a plain line, line_flag is cleared and the new line is kept at index 1.
    row.AddBond(1, Ct::PlainLine, -1, 1, -1, BasicPoint<int>(0, 8), BasicPoint<int>(100, 8), false, false, 2, false);
    ASSERT_EQ(row.num_connections, 1);
    const BondedTo& connection = row.connections[0];
    EXPECT_EQ(connection.order, 2);
    EXPECT_EQ(connection.style, Ct::PlainLine);
    EXPECT_FALSE(connection.line_flag);
    EXPECT_TRUE(connection.isBondLine(0));
    EXPECT_TRUE(connection.isBondLine(1));
    EXPECT_FALSE(connection.isBondLine(2));
    EXPECT_EQ(connection.GetBondLine(1).GetEndCoord(0), BasicPoint<int>(0, 8));

    // The third line raises the order to 3 and takes index 2. The fourth, starting at (0,99),
    // changes neither the order nor the stored lines, so index 2 still starts at a.
    row.AddBond(1, Ct::PlainLine, -1, 1, -1, a, b, false, false, 2, false);
    row.AddBond(1, Ct::PlainLine, -1, 1, -1, BasicPoint<int>(0, 99), b, false, false, 2, false);
    EXPECT_EQ(row.connections[0].order, 3);
    EXPECT_TRUE(row.connections[0].isBondLine(2));
    EXPECT_EQ(row.connections[0].GetBondLine(2).GetEndCoord(0), a);

    // A new partner is appended; replacement takes the whole connection.
    row.AddBond(1, Ct::PlainLine, -1, 4, -1, a, b, false, false, 2, false);
    EXPECT_EQ(row.num_connections, 2);
    BondedTo replacement;
    replacement.SetValues(1, Ct::HashedWedgeToStart, 7, 0, 1);
    row.AddBond(replacement, true);
    EXPECT_EQ(row.num_connections, 2);
    EXPECT_EQ(row.connections[0].order, 1);
    EXPECT_EQ(row.connections[0].style, Ct::HashedWedgeToStart);
    EXPECT_FALSE(row.connections[0].isBondLine(0));
}

TEST(AtomInStrConnections, IndexLookupsWarnOutOfRange)
{
    AtomInStr row;
    // The only connection has index 0 and partner row 4. Keeping the two numbers different shows
    // which of them a lookup expects.
    row.AddBond(2, Ct::DashedLine, 9, 4, 0, BasicPoint<int>(), BasicPoint<int>(), true, true, 1, false);
    EXPECT_EQ(row.GetBondOrder(0), 2);
    EXPECT_EQ(row.GetBondStyle(0), Ct::DashedLine);
    EXPECT_EQ(row.GetBondInfo(0), 9);
    EXPECT_EQ(row.GetConnectedRowNum(0), 4);
    testing::internal::CaptureStderr();
    // These lookups take a connection index. Four of the five calls warn on stderr, while
    // GetConnection returns null silently. The 0 given by GetConnectedRowNum is also a valid row
    // number, so a caller has to check the index beforehand.
    EXPECT_EQ(row.GetBondOrder(1), 0);
    EXPECT_EQ(row.GetBondStyle(-1), 0);
    EXPECT_EQ(row.GetBondInfo(5), 0);
    EXPECT_EQ(row.GetConnectedRowNum(1), 0);
    EXPECT_EQ(row.GetConnection(1), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "WARNING: AtomInStr::GetBondOrder connection index(1) out of range!\n"
              "WARNING: AtomInStr::GetBondStyle connection's index(-1) out of range!\n"
              "WARNING: AtomInStr::GetBondInfo connection index(5) out of range!\n"
              "WARNING: AtomInStr::GetConnectedRowNum connection index out of range!\n");
    // The Give variants take the partner row instead of an index. With no such partner the order
    // is -1 but the style is 0.
    EXPECT_EQ(row.GiveBondOrder(4), 2);
    EXPECT_EQ(row.GiveBondOrder(3), -1);
    EXPECT_EQ(row.GiveBondStyle(3), 0);
}

TEST(AtomInStrConnections, BondSumsTreatSpecialOrders)
{
    AtomInStr row;
    row.atom_code.valency = 4;
    const int orders[] = {1, 2, 5};
    for (int i = 0; i < 3; ++i)
        row.AddBond(orders[i], Ct::PlainLine, -1, i + 1, -1, BasicPoint<int>(), BasicPoint<int>(), true, true, 1,
                    i == 1);
    // The orders add up to 8, yet GetNumBonds answers 4, so order 5 is not counted at face value.
    // getBondOrderSum answers 1: neither the order 5 bond nor the order 2 bond, the one added with
    // a true last argument, reaches that sum.
    EXPECT_EQ(row.GetNumBonds(), 4);
    EXPECT_EQ(row.getBondOrderSum(), 1);
    EXPECT_EQ(row.GetUsedElectronNum(), 8);
    EXPECT_EQ(row.AddHydrogen(), 4);
    EXPECT_EQ(row.num_hydrogens, 0);
}

TEST(AtomInStrConnections, RenumberingReverseAndDelete)
{
    AtomInStr row;
    row.connections.resize(4);
    const int partnersIn[] = {3, 5, 8, 7};
    for (size_t i = 0; i < 4; ++i) {
        row.connections[i].SetValues(1, i == 0 ? Ct::SolidWedgeToEnd : Ct::HashedWedgeToStart, -1, 0, partnersIn[i]);
    }
    row.num_connections = 4;
    // With one argument the call closes the gap left by a removed row: partners above 4 drop by
    // one and lower ones stay, so 3, 5, 8, 7 become 3, 4, 7, 6.
    row.ChangeConnectedAtom(4);
    EXPECT_EQ(partners(row), (std::vector<int>{3, 4, 7, 6}));
    // ReverseBond and ChangeBondInfo look the connection up by partner row, so 3 means the
    // connection at index 0 here.
    row.ReverseBond(3);
    EXPECT_EQ(row.connections[0].style, Ct::SolidWedgeToStart);
    row.ChangeBondInfo(3, 42);
    EXPECT_EQ(row.connections[0].info, 42);
    testing::internal::CaptureStderr();
    // No connection leads to row 9, so the call warns and leaves the partners alone. Just the
    // beginning of the warning is compared, up to the first value of the row dump.
    row.ChangeConnectedAtom(9, 1, 1);
    const std::string warning = testing::internal::GetCapturedStderr();
    const std::string expected = "WARNING: AtomInStr::ChangeConnectedAtom(from: 9, to:1), not correct\n[-1,";
    EXPECT_EQ(warning.substr(0, expected.size()), expected);
    EXPECT_EQ(row.connections[1].atom_row, 4);
    row.ChangeConnectedAtom(4, 1, 1);
    EXPECT_EQ(row.connections[1].atom_row, 1);
    // The last connection fills the freed place, so 3, 1, 7, 6 becomes 6, 1, 7. Connection indexes
    // held from before a DeleteBond may no longer point at the same bond.
    row.DeleteBond(3);
    EXPECT_EQ(partners(row), (std::vector<int>{6, 1, 7}));
    EXPECT_EQ(row.num_connections, 3);
}

TEST(BondedToLines, AverageLineMatchesEndsByDistance)
{
    BondedTo single;
    single.SetBondLine(BondLine(true, false, BasicPoint<int>(1, 2), BasicPoint<int>(30, 40), 3));
    BondLine average = single.getAvgBondLine();
    EXPECT_EQ(average.GetEndCoord(0), BasicPoint<int>(1, 2));
    EXPECT_EQ(average.GetEndCoord(1), BasicPoint<int>(30, 40));

    BondedTo pair;
    pair.SetBondLine(BondLine(true, false, BasicPoint<int>(0, 0), BasicPoint<int>(100, 0), 3));
    // The second line runs the other way, so its ends are paired by distance: (0,0) goes with
    // (0,11) and (100,0) with (100,11). Pairing by index would average both ends to x 50. The mean
    // y of 0 and 11 is cut to 5, and the width is 3, not the mean of 3 and 5.
    pair.SetBondLine(BondLine(false, false, BasicPoint<int>(100, 11), BasicPoint<int>(0, 11), 5));
    average = pair.getAvgBondLine();
    EXPECT_EQ(average.GetEndCoord(0), BasicPoint<int>(0, 5));
    EXPECT_EQ(average.GetEndCoord(1), BasicPoint<int>(100, 5));
    EXPECT_TRUE(average.GetEndFree(0));
    EXPECT_FALSE(average.GetEndFree(1));
    EXPECT_EQ(average.getWidth(), 3);

    // An empty line uses up no slot, so the next one lands at index 2. The one after that finds
    // all three slots taken and is ignored.
    pair.SetBondLine(BondLine());
    pair.SetBondLine(BondLine(false, false, BasicPoint<int>(0, 1), BasicPoint<int>(1, 1), 1));
    pair.SetBondLine(BondLine(false, false, BasicPoint<int>(0, 2), BasicPoint<int>(1, 2), 1));
    EXPECT_EQ(pair.GetBondLine(2).GetEndCoord(0), BasicPoint<int>(0, 1));
    EXPECT_EQ(pair.GetBondLine(7).GetEndCoord(0), BasicPoint<int>(0, 0));
}

TEST(ChemStrucTableMeasures, AverageBondLengthIsRobust)
{
    struct Case {
        std::vector<int> lengths;
        float mean;
    };
    // The plain mean of the first list would be 12, but 20 is rejected as an outlier, which leaves
    // 10. In {10, 30} neither length is accepted, and zero or negative lengths do not count; with
    // nothing to average the result is -1.
    const Case cases[] = {
        {{10, 10, 10, 10, 20}, 10.0f}, {{10, 30}, -1.0f}, {{}, -1.0f}, {{7}, 7.0f}, {{0, -3}, -1.0f},
    };
    for (const Case& c : cases) {
        // The call changes the list it is given, so the constant case is copied first.
        std::vector<int> lengths = c.lengths;
        EXPECT_FLOAT_EQ(ChemStrucTable::AverageBondLength(lengths), c.mean) << lengths.size();
    }
    std::vector<int> lengths = {10, 10, 10, 10, 20};
    ChemStrucTable::AverageBondLength(lengths);
    // A rejected length is marked by turning it negative in place, so positions still match those
    // of the input.
    EXPECT_EQ(lengths, (std::vector<int>{10, 10, 10, 10, -20}));
}

TEST(ChemStrucTableMeasures, BondLengthsCentreAndBoxes)
{
    ChemStrucTable table = chain();
    // The row moves after its bond was made, so the expected lengths come from the current atom
    // coordinates and not from the line stored with the bond. The root of 10*10 + 15*15 is about
    // 18.03, taken as 18.
    table[2].SetCoord(20, 15); // bond lengths 10 and 18
    // GetBondNum counts each bond once, GetNumBonds counts both of its halves.
    EXPECT_EQ(table.GetBondNum(), 2);
    EXPECT_EQ(table.GetNumBonds(), 4);
    EXPECT_EQ(table.GetAverageBondLength(), 14);
    // This is the middle of the bounding box, 15 / 2 cut to 7. The mean of the three y values
    // would give 5.
    EXPECT_EQ(table.GetCenter(), BasicPoint<int>(10, 7));
    BasicBox<int> box;
    table.ChemTableBox(box);
    EXPECT_EQ(box, BasicBox<int>(BasicPoint<int>(0, 0), BasicPoint<int>(20, 15)));
    // The factor is 28 / 14 = 2, so (20,15) becomes (40,30).
    table.ResizeBondLengths(28);
    EXPECT_EQ(table[2].atom_coord, BasicPoint<int>(40, 30));

    ChemStrucTable unbonded;
    unbonded.AddAtom(rowAt(6, 5, 5));
    unbonded.AddAtom(rowAt(6, 9, 9));
    EXPECT_EQ(unbonded.GetAverageBondLength(), 0);
    // The average length is 0 without bonds, so resizing has to leave the rows alone instead of
    // dividing by it.
    unbonded.ResizeBondLengths(100);
    EXPECT_EQ(unbonded[1].atom_coord, BasicPoint<int>(9, 9));

    ChemStrucTable empty;
    EXPECT_EQ(empty.GetCenter(), BasicPoint<int>(0, 0));
    // An empty table yields a minimum of 100000000 and a maximum of 0. That is no usable box, so
    // callers need to check for rows first.
    empty.ChemTableBox(box);
    EXPECT_EQ(box.xMin, 100000000);
    EXPECT_EQ(box.yMax, 0);
}

TEST(ChemStrucTableMeasures, TwoFarNeighbours)
{
    ChemStrucTable table;
    table.AddAtom(rowAt(6, 0, 0));
    table.AddAtom(rowAt(6, 10, 0));
    table.AddAtom(rowAt(6, -10, 0));
    table.AddAtom(rowAt(6, 0, 3));
    bond(table, 0, 1);
    bond(table, 0, 3);
    bond(table, 0, 2);
    int row = 0, a = 0, b = 0;
    // Neighbours 1 and 2 lie 20 apart, farther than either lies from row 3. Row 3 was bonded
    // between them, so taking the first two connections would give the wrong pair.
    table.getTwoFarNeighbours(row, a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    row = 1;
    // One neighbour does not make a pair; both results are set to -1, overwriting what the
    // previous call left there.
    table.getTwoFarNeighbours(row, a, b);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
}

TEST(ChemStrucTableQueries, BondBtwOutOfRangeAnswersFalse)
{
    ChemStrucTable empty;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(empty.BondBtw(0, 1));
    // One message is printed although row 1 is missing too: the check ends at the first row that
    // cannot be found.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ChemStrucTable::GetAtom row(0) out of range (nr_atoms:0).");
    ChemStrucTable table = chain();
    EXPECT_TRUE(table.BondBtw(0, 1));
    EXPECT_FALSE(table.BondBtw(0, 2));
    // The returned list belongs to the caller, so it is handed to a unique_ptr at once.
    std::unique_ptr<std::list<int>> neighbours(table.NeighbourAtoms(1));
    EXPECT_EQ(std::vector<int>(neighbours->begin(), neighbours->end()), (std::vector<int>{0, 2}));
}

TEST(ChemStrucTableQueries, ConnectedPartsAndBoxes)
{
    ChemStrucTable table;
    for (int i = 0; i < 6; ++i)
        table.AddAtom(rowAt(6, i * 10, i * 10));
    // Two interleaved rings, 0-2-4 and 1-3-5. The walk must not revisit labelled rows, or a ring
    // would keep it going forever.
    bond(table, 0, 2);
    bond(table, 2, 4);
    bond(table, 4, 0);
    bond(table, 1, 3);
    bond(table, 3, 5);
    bond(table, 5, 1);
    std::vector<int> labels(6, 0);
    // The array needs one entry per row. Parts are numbered from 1 in the order of their lowest
    // row, which leaves 0 free for rows not yet visited.
    EXPECT_EQ(table.NumSubgraph(labels.data()), 2);
    EXPECT_EQ(labels, (std::vector<int>{1, 2, 1, 2, 1, 2}));
    std::vector<int> again(6, 0);
    EXPECT_TRUE(table.FindSubGraph(again.data()));
    ChemStrucTable empty;
    EXPECT_EQ(empty.NumSubgraph(nullptr), 0);

    const BasicBox<int> box(BasicPoint<int>(10, 10), BasicPoint<int>(30, 30));
    // The border belongs to the box: rows 1 and 3 sit exactly on its corners and still count. The
    // single lookup returns the lowest matching row.
    EXPECT_EQ(table.FindAtomInBox(box), 1);
    std::vector<int> rows = {99};
    // The 99 disappears because the list is emptied before it is filled.
    table.FindAtomsInBox(box, rows);
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(table.FindAtomInBox(BasicBox<int>(BasicPoint<int>(-9, -9), BasicPoint<int>(-1, -1))), -1);
}

// Partner rows come from files too: operations that follow them skip rows
// that are not in the table instead of reading outside it.
TEST(ChemStrucTableQueries, PartnerRowsOutsideTheTableAreSkipped)
{
    ChemStrucTable table = chain();
    // Too large, negative, and 3, the first number past the end. The connections are added on row
    // 1 alone, so no other row holds a return half.
    for (int bad : {99, -5, 3}) {
        BondedTo connection;
        connection.SetValues(1, Ct::PlainLine, -1, 0, bad);
        table[1].AddBond(connection, false);
    }
    std::vector<int> labels(3, 0);
    EXPECT_EQ(table.NumSubgraph(labels.data()), 1);
    EXPECT_EQ(table.GetAverageBondLength(), 10);
    int row = 1, a = 0, b = 0;
    table.getTwoFarNeighbours(row, a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 2);
    table.MergeAtoms(0, 1);
    EXPECT_EQ(table.nr_atoms, 2);
    table.DeleteAtom(0);
    EXPECT_EQ(table.nr_atoms, 1);
}

TEST(ChemStrucTableMerge, MergesDropIntoKeep)
{
    ChemStrucTable table = chain();
    // The first row goes and the second survives: place 0 now has the code and position of old row
    // 2. Both were bonded to row 1, and the result keeps a single bond to it.
    table.MergeAtoms(0, 2);
    ASSERT_EQ(table.nr_atoms, 2);
    EXPECT_EQ(table[0].atom_code.atomic_num, 8);
    EXPECT_EQ(table[0].atom_coord, BasicPoint<int>(20, 0));
    EXPECT_TRUE(table[0].selected);
    EXPECT_EQ(partners(table[0]), std::vector<int>{1});
    EXPECT_EQ(partners(table[1]), std::vector<int>{0});

    // Merging a row with itself, or with a row outside the table, has to leave everything as it
    // was, including the selected mark that a successful merge sets.
    for (std::pair<int, int> pair : {std::make_pair(1, 1), std::make_pair(-1, 0), std::make_pair(0, -1),
                                     std::make_pair(0, 7)}) {
        ChemStrucTable same = chain();
        same.MergeAtoms(pair.first, pair.second);
        EXPECT_EQ(same.nr_atoms, 3) << pair.first << "," << pair.second;
        EXPECT_TRUE(same == chain());
        EXPECT_FALSE(same[pair.first >= 0 ? pair.first : 0].selected);
    }

    ChemStrucTable near = chain();
    // The first point is about 3.2 from row 2 but about 11.4 from row 1, and row 1 is the one
    // taken: being within reach decides, not being nearest.
    near.MergeAtoms(BasicPoint<int>(21, 3), BasicPoint<int>(1, 1)); // rows 0 and 1 lie within 15
    ASSERT_EQ(near.nr_atoms, 2);
    EXPECT_EQ(near[0].atom_coord, BasicPoint<int>(10, 0));
    EXPECT_EQ(near[0].atom_code.atomic_num, 7);
    ChemStrucTable far = chain();
    // The second point is 14 from row 0 and matches, but the first reaches no row. Both are
    // needed, so nothing is merged.
    far.MergeAtoms(BasicPoint<int>(500, 500), BasicPoint<int>(-14, 0));
    EXPECT_EQ(far.nr_atoms, 3);
}

TEST(ChemStrucTableTransformer, TranslatesExactlyAndRotatesWithRounding)
{
    struct Case {
        BasicPoint<int> start;
        BasicPoint<int> offset;
        BasicPoint<int> moved;
    };
    const Case cases[] = {
        {BasicPoint<int>(-3, 5), BasicPoint<int>(0, 0), BasicPoint<int>(-3, 5)},
        {BasicPoint<int>(4, 4), BasicPoint<int>(-7, 2), BasicPoint<int>(-3, 6)},
        {BasicPoint<int>(2147483000, -2147483000), BasicPoint<int>(1000, -1000),
         BasicPoint<int>(2147483647, -2147483647 - 1)},
    };
    for (const Case& c : cases) {
        ChemStrucTable table;
        table.AddAtom(rowAt(6, c.start.x, c.start.y));
        ChemStrucTableTransformer::translate(table, c.offset);
        EXPECT_EQ(table[0].atom_coord, c.moved) << c.start.x << "," << c.start.y;
    }

    ChemStrucTable table;
    table.AddAtom(rowAt(6, 10, 0));
    table.AddAtom(rowAt(6, 3, 4));
    // The rotation is about the origin, not the centre of the table. (3,4) turns to (-4,3), 0.5 is
    // added to each value, and the cast then cuts towards zero: -3.5 gives -3 and 3.5 gives 3.
    ChemStrucTableTransformer::rotateDegree(table, 90.0);
    EXPECT_EQ(table[0].atom_coord, BasicPoint<int>(0, 10));
    EXPECT_EQ(table[1].atom_coord, BasicPoint<int>(-3, 3)); // -3.5 and 3.5 truncated
}

TEST(ChemStrucTableCopy, CopiesAllButLinesAndClearKeepsBoxAndMark)
{
    ChemStrucTable table = chain();
    table.key_number = 4;
    table.is_garbage = true;
    table.image_box = BasicBox<int>(BasicPoint<int>(1, 1), BasicPoint<int>(5, 5));
    table.gp_lines.push_back(ChemStrucTable::Line(BasicPoint<int>(0, 0), BasicPoint<int>(1, 1)));
    table.generic_labels.push_back("R1");
    // This address is made up, so nothing called here may read through it; the table can only
    // store and compare it. Adding it twice leaves one entry.
    Ocr::TextBlock* block = reinterpret_cast<Ocr::TextBlock*>(0x1000);
    table.AddTextBlock(block);
    table.AddTextBlock(block);
    table.parsed_cts.push_back(chain());

    ChemStrucTable copy(table);
    EXPECT_TRUE(copy == table);
    EXPECT_TRUE(copy.gp_lines.empty());
    EXPECT_EQ(copy.text_blocks.size(), 1u);
    EXPECT_EQ(copy.parsed_cts.size(), 1u);
    EXPECT_TRUE(copy.is_garbage);

    ChemStrucTable target;
    target.gp_lines.push_back(ChemStrucTable::Line(BasicPoint<int>(7, 7), BasicPoint<int>(8, 8)));
    // Assignment neither copies gp_lines nor clears those of the target, so the target keeps its
    // own line at (7,7).
    target = table;
    ASSERT_EQ(target.gp_lines.size(), 1u);
    EXPECT_EQ(target.gp_lines.front().first, BasicPoint<int>(7, 7));
    const ChemStrucTable& alias = target;
    // Self-assignment must keep the rows; clearing the target before copying would also empty the
    // source.
    target = alias;
    EXPECT_EQ(target.nr_atoms, 3);
    EXPECT_EQ(target.gp_lines.size(), 1u);

    // A cleared table that is reused still carries its old is_garbage mark and image_box, so those
    // need resetting separately.
    table.Clear();
    EXPECT_EQ(table.nr_atoms, 0);
    EXPECT_EQ(table.key_number, -1);
    EXPECT_TRUE(table.is_garbage);
    EXPECT_EQ(table.image_box, BasicBox<int>(BasicPoint<int>(1, 1), BasicPoint<int>(5, 5)));
    EXPECT_TRUE(table.text_blocks.empty());
    EXPECT_FALSE(table.IsConnectedToTextBlock(block));
}

TEST(ChemStrucTableCompare, ShorterTableIsNotEqual)
{
    ChemStrucTable table = chain();
    ChemStrucTable shorter = chain();
    shorter.DeleteAtom(2);
    EXPECT_FALSE(table == shorter);
    EXPECT_EQ(table.Compare(shorter, 0), -1);
    EXPECT_EQ(table.Compare(table, 0), 0);
    // With 1 as the second argument even the table compared with itself gives -1, so that form
    // says nothing about equality.
    EXPECT_EQ(table.Compare(table, 1), -1);
    // Equality ignores coordinates and display names, while the hydrogen count matters.
    ChemStrucTable moved = chain();
    moved[0].SetCoord(99, 99);
    moved[0].display_name = "X";
    EXPECT_TRUE(moved == table);
    moved[0].num_hydrogens = 2;
    EXPECT_FALSE(moved == table);
}

TEST(ChemStrucTableCompare, DistancesBetweenTables)
{
    ChemStrucTable a = chain();
    ChemStrucTable b;
    b.AddAtom(rowAt(6, 0, 3));
    b.AddAtom(rowAt(6, 1000, 0));
    // Each row of a adds the squared distance to its nearest row in b, here (0,3) for all three:
    // 0+9, 100+9 and 400+9.
    EXPECT_EQ(a.distance2(b), 9 + 109 + 409);
    // With nothing to match, each of the three rows adds 65536, which is 256 squared. A table
    // without rows adds nothing, so swapping the two tables can change the result.
    EXPECT_EQ(a.distance2(ChemStrucTable()), 3 * 65536);
    EXPECT_EQ(ChemStrucTable().distance2(a), 0);
    int row = -7, other = -7;
    a.closestAtoms(b, row, other);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(other, 0);
    row = -7;
    ChemStrucTable farAway;
    farAway.AddAtom(rowAt(6, 5000, 5000));
    // If no pair is close enough the outputs are not written, so a caller has to preset them to
    // detect this.
    a.closestAtoms(farAway, row, other);
    EXPECT_EQ(row, -7);
}

TEST(ChemStrucTableEdit, ImageBoxSelectionAndScale)
{
    ChemStrucTable table = chain();
    const BasicBox<int> first(BasicPoint<int>(5, 6), BasicPoint<int>(9, 12));
    // The first box is taken over as it stands instead of being stretched from the origin; the
    // next one widens it side by side.
    table.extendImageBox(first);
    EXPECT_EQ(table.image_box, first);
    table.extendImageBox(BasicBox<int>(BasicPoint<int>(-1, 8), BasicPoint<int>(7, 20)));
    EXPECT_EQ(table.image_box, BasicBox<int>(BasicPoint<int>(-1, 6), BasicPoint<int>(9, 20)));

    table.SetSelection(true);
    EXPECT_TRUE(table[1].selected);
    EXPECT_TRUE(table[1].connections[1].selected);
    // Negative factors are accepted and mirror the table: 10 * -1.5 = -15.
    table.Scale(-1.5f);
    EXPECT_EQ(table[1].atom_coord, BasicPoint<int>(-15, 0));
}

class AtomNamingWithTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Destroying first makes create() start from a new object, whatever an earlier test left
        // behind.
        Utility::BaseSingletonFactory<PeriodicTable>::destroy();
        Utility::BaseSingletonFactory<PeriodicTable>::create()->load(std::string(TALVO_SOURCE_DIR)
                                                                     + "/data/PeriodicTable.txt");
        ASSERT_EQ(AtomNaming::periodicTable().size(), 119u);
    }
    void TearDown() override { Utility::BaseSingletonFactory<PeriodicTable>::destroy(); }
};

TEST_F(AtomNamingWithTable, BuildNamesFromTheCode)
{
    struct Case {
        int code;
        const char* name;
        AtomCode loaded;
    };
    AtomCode carbon(6);
    carbon.LoadAtom(6, 12, 0, 1, 3, 4);
    AtomCode chlorine(17);
    chlorine.LoadAtom(17, 35, 0, 0, 0, 1);
    AtomCode iron(26);
    iron.LoadAtom(26, 55, 0, 0, 0, -1);
    AtomCode none(-2);
    // An unknown code becomes -2 but the name is still "C", so the name alone does not show that a
    // code was recognised. Code -1 is different: it stays -1 and is named "?".
    const Case cases[] = {
        {6, "C", carbon}, {17, "Cl", chlorine}, {26, "Fe", iron}, {-1, "?", AtomCode(-1)},
        // No superatom database in this build: database and R-group codes are unknown.
        {4005, "C", none}, {500, "C", none}, {119, "C", none},
    };
    for (const Case& c : cases) {
        AtomInStr row(c.code, 0);
        EXPECT_EQ(row.display_name, c.name) << c.code;
        EXPECT_TRUE(row.atom_code == c.loaded) << c.code << ": " << row.atom_code.atomic_num << ","
                                               << row.atom_code.atomic_weight << "," << row.atom_code.valency;
    }
    AtomInStr preset;
    preset.atom_code = AtomCode(6);
    preset.atom_code.valency = 3;
    preset.SetUnrecognizedSALabel("Me");
    // Build fills in what is unset, here chirality 1, keeps the valency of 3 set beforehand, and
    // clears the unrecognized label.
    preset.Build(true);
    EXPECT_EQ(preset.atom_code.valency, 3);
    EXPECT_EQ(preset.atom_code.chirality, 1);
    EXPECT_TRUE(preset.unrecognnized_SA_label.empty());
}

TEST_F(AtomNamingWithTable, SetNameWithUnknownTextGivesMinusTwo)
{
    AtomInStr row;
    // The text matches nothing known, so it is kept both as the name and as the unrecognized
    // label, and the code becomes -2.
    row.SetName(-1, "Xyz");
    EXPECT_EQ(row.display_name, "Xyz");
    EXPECT_EQ(row.atom_code.atomic_num, -2);
    EXPECT_EQ(row.atom_code.atomic_weight, -2);
    EXPECT_EQ(row.atom_code.valency, -1);
    EXPECT_TRUE(row.IsUnrecognizedSA());
    EXPECT_EQ(row.GetUnrecognizedSALabel(), "Xyz");

    AtomInStr labelled(7, 0);
    labelled.SetUnrecognizedSALabel("Boc");
    // A label is already present, so the unknown text leaves code 7 alone. The name is cut from 50
    // to 40 characters.
    labelled.SetName(-1, std::string(50, 'q').c_str());
    EXPECT_EQ(labelled.atom_code.atomic_num, 7);
    EXPECT_EQ(labelled.display_name, std::string(40, 'q'));

    AtomInStr renamed(7, 0);
    // Null text is allowed: the name is then taken from the code.
    renamed.SetName(17, nullptr);
    EXPECT_EQ(renamed.display_name, "Cl");
    EXPECT_EQ(renamed.atom_code.atomic_weight, 35);
    EXPECT_EQ(renamed.atom_code.valency, 3); // loaded only where unset
}

TEST_F(AtomNamingWithTable, SetNameWithValuesAndLabelSymbol)
{
    AtomInStr row;
    // The bond must exist first, because SetName also stores an attach_pos in the connection.
    row.AddBond(1, Ct::PlainLine, -1, 1, -1, BasicPoint<int>(), BasicPoint<int>(), true, true, 1, false);
    row.SetName(8, "OH", 1, -1, 0, 2, 1);
    EXPECT_EQ(row.display_name, "OH");
    EXPECT_EQ(row.connections[0].attach_pos, 1);
    EXPECT_EQ(row.atom_code.atomic_weight, 16);
    EXPECT_EQ(row.atom_code.charge, -1);
    EXPECT_EQ(row.num_hydrogens, 1);
    row.SetName(1, "H", 3, 0, 0, 1, 0);
    EXPECT_EQ(row.connections[0].attach_pos, 0);
    EXPECT_EQ(row.atom_code.atomic_weight, 1);

    row.setAtomLabelSymbol("NH2");
    EXPECT_EQ(row.atom_label.text, "NH2");
    EXPECT_EQ(row.atom_label.characters.size(), 3u);
    row.atom_label.box = BasicBox<int>(BasicPoint<int>(1, 1), BasicPoint<int>(2, 2));
    // Index 3 is one past the last of the three characters, and the box of the whole label is
    // returned instead.
    EXPECT_EQ(row.atom_label.getCharacterBox(3), row.atom_label.box);
}

TEST_F(AtomNamingWithTable, ValenceCheck)
{
    struct Case {
        int code;
        std::vector<int> orders;
        bool violated;
    };
    // Orders are summed: 2+2+1 = 5 is too many for carbon, while chlorine may reach 7 but not 8.
    // Codes 150 and -1 count as violated even without bonds, whereas 4000, -2 and 500 pass.
    const Case cases[] = {
        {6, {1, 1, 1, 1}, false}, {6, {2, 2, 1}, true},      {17, {2, 2, 2, 1}, false},
        {17, {2, 2, 2, 2}, true}, {26, {3, 3, 3, 3}, false}, {4000, {3, 3}, false},
        {-2, {3, 3}, false},      {150, {}, true},           {-1, {}, true},
        {500, {1}, false},
    };
    for (const Case& c : cases) {
        AtomInStr row;
        row.atom_code = AtomCode(c.code);
        for (size_t i = 0; i < c.orders.size(); ++i)
            row.AddBond(c.orders[i], Ct::PlainLine, -1, static_cast<int>(i) + 1, -1, BasicPoint<int>(),
                        BasicPoint<int>(), true, true, 1, false);
        EXPECT_EQ(row.IsValencyViolated(), c.violated) << c.code << " with " << c.orders.size() << " bonds";
    }
}

TEST_F(AtomNamingWithTable, CalcAtomLabelsRenamesRows)
{
    ChemStrucTable table = chain(1); // codes 7, 8, 9
    // Row -1 stands for all rows, each named from the code it already has.
    table.CalcAtomLabels(-1, -1, nullptr);
    EXPECT_EQ(table[0].display_name, "N");
    EXPECT_EQ(table[2].display_name, "F");
    table.CalcAtomLabels(1, 16, nullptr);
    EXPECT_EQ(table[1].display_name, "S");
    table.CalcAtomLabels(1, -1, "Zz");
    EXPECT_EQ(table[1].atom_code.atomic_num, -2);
    // Row 5 does not exist, and the call is ignored without adding it.
    table.CalcAtomLabels(5, 6, nullptr);
    EXPECT_EQ(table.nr_atoms, 3);
}

TEST(AtomNamingWithoutTable, EveryCodeButCarbonIsUnknown)
{
    // No load follows, so lookups find no element data. Carbon is still named and gets valency 4,
    // while chlorine ends up as unknown.
    Utility::BaseSingletonFactory<PeriodicTable>::destroy();
    AtomInStr carbon(6, 0);
    EXPECT_EQ(carbon.display_name, "C");
    EXPECT_EQ(carbon.atom_code.valency, 4);
    AtomInStr chlorine(17, 0);
    EXPECT_EQ(chlorine.atom_code.atomic_num, -2);
    EXPECT_EQ(chlorine.display_name, "C");
    Utility::BaseSingletonFactory<PeriodicTable>::destroy();
}

} // namespace
