// Merging sub-tables at a row, near a point or at the closest pair;
// expanding superatom rows into their database sub-structures, placed and
// turned to fit; attachments, generic labels, parts and GP lines.

#include "table_repair_support.h"

#include "batch/chemtext/SuperAtomInfo.h"
#include "batch/structuretable/SuperAtomCards.h"

#include <cmath>
#include <set>

namespace {

using repairtest::Table;

// The coordinates are cast to double before the subtraction, so the difference cannot overflow
// int.
double distanceOf(const BasicPoint<int>& a, const BasicPoint<int>& b)
{
    return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}

// Gives the unsigned angle at one point between the directions to two others, in degrees from 0 to
// 180: the dot product over the two lengths is the cosine. Both points must differ from the
// vertex, since a zero length would divide by zero. The last point is in doubles because the
// caller passes a midpoint.
double angleAt(const BasicPoint<int>& at, const BasicPoint<int>& p, const BasicPoint<double>& q)
{
    const double ux = p.x - at.x, uy = p.y - at.y, vx = q.x - at.x, vy = q.y - at.y;
    return std::acos((ux * vx + uy * vy) / (std::hypot(ux, uy) * std::hypot(vx, vy))) * 180.0 / 3.141592653589793;
}

// A set keeps equal coordinates once, so its size equals nr_atoms only when no two rows lie on the
// same spot.
std::set<std::pair<int, int>> positions(const ChemStrucTable& table)
{
    std::set<std::pair<int, int>> found;
    for (int k = 0; k < table.nr_atoms; ++k)
        found.emplace(table[k].atom_coord.x, table[k].atom_coord.y);
    return found;
}

class MergeTest : public chemtexttest::ProgramTreeTest { };

TEST_F(MergeTest, SubTableMergesAtARow)
{
    Table host;
    host.row(6, 0, 0);
    host.row(6, 80, 0);
    host.bond(0, 1);
    Table sub;
    sub.row(7, 500, 500);
    sub.row(6, 580, 500);
    sub.row(8, 660, 500);
    sub.bond(0, 1);
    sub.bond(1, 2, 2);
    // Host row 1 and sub row 0 become one row, so 2 + 3 - 1 = 4 rows remain. The joined row stays
    // at index 1 but takes the element and position of the sub-table; sub rows 1 and 2 follow as
    // rows 2 and 3.
    host.table.Merge(1, sub.table, 0);

    ASSERT_EQ(host.table.nr_atoms, 4);
    EXPECT_EQ(host.table[1].atom_code.atomic_num, 7);
    EXPECT_EQ(host.table[1].atom_coord, BasicPoint<int>(500, 500));
    EXPECT_TRUE(host.table[1].selected);
    // The joined row holds bonds from both sides: the host's own to row 0 and the one to former
    // sub row 1, which is now row 2.
    EXPECT_NE(host.table[1].GetBond(0), nullptr);
    EXPECT_NE(host.table[1].GetBond(2), nullptr);
    EXPECT_EQ(host.table[2].atom_code.atomic_num, 6);
    EXPECT_NE(host.table[2].GetBond(1), nullptr);
    // A bond is listed by both of its rows, so the renumbered double bond is checked from each
    // end; one end alone would not show that the two agree.
    EXPECT_EQ(host.table[2].GiveBondOrder(3), 2);
    EXPECT_EQ(host.table[3].atom_code.atomic_num, 8);
    EXPECT_EQ(host.table[3].GiveBondOrder(2), 2);
    EXPECT_EQ(host.table[3].num_connections, 1);
}

TEST_F(MergeTest, TextBlocksJoinOnceAndDefaultRowsCount)
{
    // The test only compares these pointers. Two elements of one array give two different
    // addresses, which is all the list comparison needs.
    int blocks[2] = {0, 0};
    Ocr::TextBlock* first = reinterpret_cast<Ocr::TextBlock*>(&blocks[0]);
    Ocr::TextBlock* second = reinterpret_cast<Ocr::TextBlock*>(&blocks[1]);
    Table host;
    host.row(6);
    host.table.AddTextBlock(first);
    Table sub;
    sub.row(6);
    sub.row(6);
    sub.bond(0, 1);
    sub.table.AddTextBlock(first);
    sub.table.AddTextBlock(second);
    // Here the joining sub row is the last one: 1 + 2 - 1 = 2 rows. The first block is in both
    // lists before the merge and must appear once after it, ahead of the second.
    host.table.Merge(0, sub.table, 1);
    EXPECT_EQ(host.table.text_blocks, (std::list<Ocr::TextBlock*>{first, second}));
    EXPECT_EQ(host.table.nr_atoms, 2);

    const ChemStrucTable rows(3, 17);
    EXPECT_EQ(rows.nr_atoms, 3);
    EXPECT_EQ(rows.atoms.size(), 3u);
    EXPECT_EQ(rows.key_number, 17);
    EXPECT_TRUE(rows.text_blocks.empty());
}

TEST_F(MergeTest, OutOfRangeRowsMergeNothing)
{
    ChemStrucTable empty;
    Table sub;
    sub.row(6);
    // The range messages go to standard output, so they are captured both to be checked and to
    // keep them out of the test log.
    testing::internal::CaptureStdout();
    // The receiving table has no rows, so even row 0 is out of range and the sub-table is not
    // copied in.
    empty.Merge(0, sub.table, 0);
    Table host;
    host.row(6);
    // This time the host row exists and the sub row does not. The message therefore reports row 3
    // against the single row of the sub-table, and the host keeps its one row.
    host.table.Merge(0, sub.table, 3);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("out of range (nr_atoms:0)."), std::string::npos);
    EXPECT_NE(printed.find("ChemStrucTable::GetAtom row(3) out of range (nr_atoms:1)."), std::string::npos);
    EXPECT_EQ(empty.nr_atoms, 0);
    EXPECT_EQ(host.table.nr_atoms, 1);
}

TEST_F(MergeTest, ClosestPairJoinsAndKeepsHeteroAtoms)
{
    struct Case {
        int mine;
        int theirs;
        int joined;
    };
    // The two cases swap sides: nitrogen comes once from the merged table and once from the host,
    // and has to survive over carbon both times.
    const Case cases[] = {{6, 7, 7}, {7, 6, 7}};
    for (const Case& c : cases) {
        Table host;
        host.row(6, 0, 0);
        host.row(c.mine, 80, 0);
        host.bond(0, 1);
        Table other;
        other.row(c.theirs, 90, 5);
        other.row(6, 170, 5);
        other.bond(0, 1);
        // No rows are named, so the nearest pair is sought: host row 1 at (80, 0) and other row 0
        // at (90, 5), about 11 apart. They join, giving 2 + 2 - 1 = 3 rows, and the other carbon
        // becomes row 2.
        host.table.Merge(other.table);
        ASSERT_EQ(host.table.nr_atoms, 3);
        EXPECT_EQ(host.table[1].atom_code.atomic_num, c.joined);
        EXPECT_NE(host.table[1].GetBond(2), nullptr);
    }
    // Far apart: appended.
    Table host;
    host.row(6, 0, 0);
    Table far;
    far.row(6, 500, 0);
    far.row(6, 580, 0);
    far.bond(0, 1);
    // The nearest rows are 500 apart, so none are joined: 1 + 2 = 3 rows. The bond 0-1 of the
    // appended table has to be renumbered to 1-2.
    host.table.Merge(far.table);
    ASSERT_EQ(host.table.nr_atoms, 3);
    EXPECT_NE(host.table[1].GetBond(2), nullptr);
    // No row near: the distance to the last row.
    EXPECT_EQ(host.table.Merge(BasicPoint<int>(300, 300), far.table, 0), 410);
    // The point is about 6 from host row 1 at (500, 0), near enough to merge, and 0 is returned.
    // The call before it merged nothing and answered with the distance from (300, 300) to the last
    // row at (580, 0): the root of 280² + 300², about 410.4.
    EXPECT_EQ(host.table.Merge(BasicPoint<int>(505, 3), far.table, 0), 0);
    // Only the second of the two calls added rows: 3 + 2 - 1 = 4.
    EXPECT_EQ(host.table.nr_atoms, 4);
}

TEST_F(MergeTest, AttachmentsSplitsAndAngles)
{
    // O=C: the oxygen's valency is full, the carbon's is not.
    Table ketone;
    ketone.row(8);
    ketone.row(6);
    ketone.bond(0, 1, 2);
    ketone.table.CalcAttachments();
    ASSERT_EQ(ketone.table.atts.size(), 1u);
    EXPECT_EQ(ketone.table.atts[0], attachment(1, 2, BasicPoint<int>(0, 0)));
    Table single;
    single.row(6);
    single.table.CalcAttachments();
    // A lone carbon without bonds still gets an attachment entry.
    EXPECT_EQ(single.table.atts[0].atom_bonded, 1);

    Table parts;
    for (int k = 0; k < 5; ++k)
        parts.row(6, 80 * k, 0);
    // The three bonds make two separate groups out of five rows: {0, 3, 4} and {1, 2}.
    parts.bond(0, 3);
    parts.bond(1, 2);
    parts.bond(3, 4);
    int blocks[2] = {0, 0};
    Ocr::TextBlock* block = reinterpret_cast<Ocr::TextBlock*>(&blocks[0]);
    parts.table.AddTextBlock(block);
    std::list<ChemStrucTable> split = parts.table.Split(false);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split.front().nr_atoms, 3);
    EXPECT_EQ(split.front()[1].atom_coord.x, 240); // visiting order 0, 3, 4
    // The former bond 3-4 now runs between rows 1 and 2, so bonds are renumbered along with the
    // rows that move into a part.
    EXPECT_EQ(split.front()[1].GetBond(2)->atom_row, 2);
    EXPECT_EQ(split.back().nr_atoms, 2);
    // The last part carries the text block too; the blocks go along with a part, not only with the
    // first one.
    EXPECT_EQ(split.back().text_blocks, (std::list<Ocr::TextBlock*>{block}));
    // Selected rows only: the bond to an unselected row goes.
    parts.table[0].selected = true;
    parts.table[3].selected = true;
    // Rows 0 and 3 are bonded to each other, so they come out as one part of two rows. Former row
    // 3 keeps its bond to row 0 and loses the one to row 4, hence one connection.
    split = parts.table.Split(true);
    ASSERT_EQ(split.size(), 1u);
    EXPECT_EQ(split.front().nr_atoms, 2);
    EXPECT_EQ(split.front()[1].num_connections, 1);
    parts.table[0].selected = false;
    parts.table[3].selected = false;
    // This bond links the two groups, so the whole table is connected. Splitting it then gives an
    // empty list, whereas asking for selected rows with none selected gives one table without
    // rows. Callers have to tell these two results apart.
    parts.bond(2, 3);
    EXPECT_TRUE(parts.table.Split(false).empty());
    split = parts.table.Split(true);
    ASSERT_EQ(split.size(), 1u);
    EXPECT_EQ(split.front().nr_atoms, 0);

    // A fragment on a triple bond turns to one angle only.
    Table host;
    host.row(6, 0, 0);
    host.row(6, 80, 0);
    host.bond(0, 1);
    Table alkyne;
    alkyne.row(6, 0, 0);
    alkyne.row(7, 0, 80);
    alkyne.bond(0, 1, 3);
    std::list<double> angles;
    host.table.getSubCTRotationAngles(1, alkyne.table, 0, angles);
    EXPECT_EQ(angles.size(), 1u);
    // Only the copy of the bond held by row 0, the joining row, is lowered to single; row 1 still
    // says triple. The count of angles changes all the same, so it follows the entry of the
    // joining row.
    alkyne.table[0].connections[0].order = 1;
    // The same list is passed again and ends with two angles rather than three, so earlier content
    // is dropped on each call. The next call names a fragment row that does not exist and leaves
    // the list empty.
    host.table.getSubCTRotationAngles(1, alkyne.table, 0, angles);
    EXPECT_EQ(angles.size(), 2u);
    host.table.getSubCTRotationAngles(1, alkyne.table, 5, angles);
    EXPECT_TRUE(angles.empty());
}

// Answers with the same square for whatever block is asked about: 100 wide and centred on (0, 0).
bool centredOutline(const Ocr::TextBlock*, BasicFourPointsBox<int>& outline)
{
    outline.corner1 = BasicPoint<int>(-50, -50);
    outline.corner2 = BasicPoint<int>(50, -50);
    outline.corner3 = BasicPoint<int>(50, 50);
    outline.corner4 = BasicPoint<int>(-50, 50);
    return true;
}

TEST_F(MergeTest, GPLineOfABlockOnTheTableCentreStaysAtIt)
{
    ChemStrucTable table;
    // The table gets the very outline the block will report, so both centres fall on (0, 0).
    centredOutline(nullptr, table.outline);
    // Only the block's address is used here.
    int stand = 0;
    table.AddTextBlock(reinterpret_cast<Ocr::TextBlock*>(&stand));
    AtomNaming::setTextBlockOutline(centredOutline);
    table.CalcGPLines();
    // The hook is removed before the checks: a failing ASSERT leaves the test body at once and
    // would otherwise keep it set for later tests.
    AtomNaming::setTextBlockOutline(nullptr);
    ASSERT_EQ(table.gp_lines.size(), 1u);
    // With both centres equal there is no direction to draw the line in, so its two ends have to
    // coincide.
    EXPECT_EQ(table.gp_lines.front().first, table.gp_lines.front().second);
}

class ExpansionTest : public repairtest::ShippedTreeTest { };

TEST_F(ExpansionTest, PhenylRowBecomesARing)
{
    Table host;
    host.row(6, 100, 100);
    host.row(codeOf("Ph"), 180, 100);
    host.bond(0, 1);
    host.table.ExpandAtomsInPlace(true);

    // The superatom row is replaced, not kept: one host carbon plus six ring atoms. The ring atom
    // bonded to the host takes over row 1.
    ASSERT_EQ(host.table.nr_atoms, 7);
    // The length of the only host bond, from (100, 100) to (180, 100). The ring has to be scaled
    // to it, whatever scale its database record has.
    const int hostLength = 80;
    for (int i = 1; i < 7; ++i) {
        EXPECT_EQ(host.table[i].atom_code.atomic_num, 6) << i;
        for (const BondedTo& connection : host.table[i].connections) {
            if (connection.atom_row == 0)
                continue;
            const double length = distanceOf(host.table[i].atom_coord, host.table[connection.atom_row].atom_coord);
            EXPECT_NEAR(length, hostLength, 2.0) << i << "-" << connection.atom_row;
        }
    }
    // The ipso atom points away from the host carbon.
    const AtomInStr& ipso = host.table[1];
    // Two ring neighbours and the host carbon.
    ASSERT_EQ(ipso.num_connections, 3);
    std::vector<BasicPoint<int>> ortho;
    for (const BondedTo& connection : ipso.connections)
        if (connection.atom_row != 0)
            ortho.push_back(host.table[connection.atom_row].atom_coord);
    ASSERT_EQ(ortho.size(), 2u);
    // The midpoint of the two neighbours lies on the ring axis through this atom. An angle of 180
    // degrees between it and the host carbon means that the ring points straight away from the
    // host.
    const BasicPoint<double> middle((ortho[0].x + ortho[1].x) / 2.0, (ortho[0].y + ortho[1].y) / 2.0);
    EXPECT_NEAR(angleAt(ipso.atom_coord, host.table[0].atom_coord, middle), 180.0, 10.0);
    if (repairtest::haveRdkit()) {
        EXPECT_EQ(repairtest::rdkitSmiles(host.table), "Cc1ccccc1");
    }
}

TEST_F(ExpansionTest, SuperatomsStayWithoutTheFlagAndRgroupsAlways)
{
    Table host;
    host.row(6, 100, 100);
    host.row(codeOf("Me"), 180, 100);
    host.row(4000, 100, 180);
    host.table[2].atom_code.atomic_num = 4001; // numbered as the page strings number it
    host.bond(0, 1);
    host.bond(0, 2);
    const ChemStrucTable before = host.table;
    host.table.Expand(true, false);
    EXPECT_TRUE(host.table == before);
    EXPECT_EQ(host.table[2].atom_code.atomic_num, 4001);

    // With the second flag set, Me is replaced by a single carbon, so the count stays at three.
    // Row 2 keeps its code and its bond to row 0 through the same call.
    host.table.Expand(true, true);
    EXPECT_EQ(host.table.nr_atoms, 3);
    EXPECT_EQ(host.table[1].atom_code.atomic_num, 6);
    EXPECT_EQ(host.table[2].atom_code.atomic_num, 4001);
    EXPECT_EQ(host.table[2].GetBond(0)->atom_row, 0);
}

TEST_F(ExpansionTest, LonePhenylKeepsItsOwnScale)
{
    Table lone;
    // The only row has no bond, so there is no host length to scale the ring by.
    lone.row(codeOf("Ph"), 300, 300);
    lone.table.ExpandAtomsInPlace(true);
    ASSERT_EQ(lone.table.nr_atoms, 6);
    // Six different positions show that the ring did not collapse onto one point for want of a
    // scale.
    EXPECT_EQ(positions(lone.table).size(), 6u);
}

TEST_F(ExpansionTest, GenericLabelListedOnce)
{
    Table host;
    host.row(6, 100, 100);
    host.row(codeOf("X"), 180, 100);
    host.row(codeOf("X"), 20, 100);
    host.row(-2, 100, 180);
    host.row(-2, 100, 20);
    for (int k = 1; k < 5; ++k)
        host.bond(0, k);
    host.table[3].SetUnrecognizedSALabel("Qz");
    host.table[4].SetUnrecognizedSALabel("Qz");
    // Both labels occur on two rows each and must be listed once each, in separate lists. The rows
    // themselves are only read: all five remain.
    host.table.FindGenericAtoms();
    EXPECT_EQ(host.table.generic_labels, (std::list<std::string>{"X"}));
    EXPECT_EQ(host.table.unrecognized_labels, (std::list<std::string>{"Qz"}));
    EXPECT_EQ(host.table.nr_atoms, 5);
}

// Records of the seed kind: one that holds its own code and one with two
// attachment rows.
class SeedExpansionTest : public repairtest::SeedRecordsTest {
protected:
    void SetUp() override
    {
        SeedRecordsTest::SetUp();
        std::vector<SuperAtom> records;
        chemtexttest::SeedRecord self{"Zz", "self", "superatom_group", 1500, 1, "", 0, 0, {6, 6}, {2}, {}};
        chemtexttest::SeedRecord bridge{"Xy", "bridge", "superatom_group", 1501, 2, "", 0, 0, {6, 8, 6}, {1, 3}, {}};
        chemtexttest::SeedRecord oxo{"Ox", "oxo", "superatom_atom", 1502, 2, "O", 0, 0, {}, {}, {}};
        chemtexttest::SeedRecord oxygen{"O", "oxygen", "atom", 8, 2, "", 0, 0, {8}, {1}, {}};
        // The records are built in the order of this list; the edit of records[0] below relies on
        // the self record being first.
        for (const chemtexttest::SeedRecord& seed : {self, bridge, oxo, oxygen}) {
            records.push_back(chemtexttest::makeRecord(seed));
            chain(records.back());
        }
        // The first row of the self record is the record itself.
        records[0].subcon_tab[0].atom_code = AtomCode(1500);
        openDatabase(records);
    }
};

TEST_F(SeedExpansionTest, RecordHoldingItsOwnCodeEnds)
{
    Table host;
    host.row(6, 100, 100);
    host.row(1500, 180, 100);
    host.bond(0, 1);
    // One round replaces row 1 by the two rows of its record, giving 2 - 1 + 2 = 3, and one of
    // these holds code 1500 again. Expanding that one too would add a row each round without end,
    // so it has to be left as it is.
    host.table.expandRecursively(true, true);
    ASSERT_EQ(host.table.nr_atoms, 3);
    int unexpanded = 0;
    for (int k = 0; k < host.table.nr_atoms; ++k)
        if (host.table[k].atom_code.atomic_num == 1500)
            ++unexpanded;
    EXPECT_EQ(unexpanded, 1);
}

TEST_F(SeedExpansionTest, RecordWithoutSubTableFallsToItsElementEquivalent)
{
    Table host;
    host.row(6, 100, 100);
    host.row(1502, 180, 100);
    host.bond(0, 1);
    // The record has no rows to insert. Its equivalent "O" is used instead: the row is changed in
    // place to element 8, and the count stays at two.
    host.table.Expand(true, true);
    ASSERT_EQ(host.table.nr_atoms, 2);
    EXPECT_EQ(host.table[1].atom_code.atomic_num, 8);
    EXPECT_EQ(host.table[1].display_name, "O");
    EXPECT_EQ(host.table[1].atom_code.valency, 2);
}

TEST_F(SeedExpansionTest, SecondAttachmentTakesTheNearerBond)
{
    Table host;
    host.row(6, 0, 0);
    host.row(1501, 80, 0);
    host.row(6, 160, 0);
    host.bond(0, 1);
    host.bond(1, 2);
    // The middle row gives way to three: 3 - 1 + 3 = 5 rows. The two host bonds have to be shared
    // out, one to each attachment row of the record.
    host.table.Expand(true, true);
    ASSERT_EQ(host.table.nr_atoms, 5);
    // Rows 1 (first attachment), 3 (oxygen) and 4 (second attachment).
    EXPECT_EQ(host.table[3].atom_code.atomic_num, 8);
    // Two bonds inside the inserted C-O-C and two to the host carbons.
    EXPECT_EQ(host.table.GetBondNum(), 4);
    // Either host carbon is accepted as the partner of the second attachment.
    const BondedTo* toSecond = host.table[4].GetBond(0) ? host.table[4].GetBond(0) : host.table[4].GetBond(2);
    EXPECT_NE(toSecond, nullptr);
    // One host carbon and the oxygen. Three connections here would mean that both host bonds had
    // stayed on the first attachment.
    EXPECT_EQ(host.table[1].num_connections, 2);
    if (repairtest::haveRdkit()) {
        // An unbranched chain is possible only when the host carbons sit on opposite ends of the
        // inserted piece.
        EXPECT_EQ(repairtest::rdkitSmiles(host.table), "CCOCC");
    }
}

} // namespace
