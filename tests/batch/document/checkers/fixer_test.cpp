/*
 * Checks how the bond fixers turn drawn line styles and widths into bond directions, and how the
 * page fixer raises single bonds between oxygen and sulphur. Some tests build a molecule by hand,
 * register it with the metrics listener and run a fixer on it directly. The others describe a
 * structure table, send it through the page builder and the page fixer, and read the outcome from
 * the written molfile. The metrics listener outlives a single molecule, so loops that make several
 * destroy it before each one. Table rows count from 0, atoms and bonds from 1.
 */
#include "../extraction_data_test_support.h"

#include "batch/document/checkers/CTFixers.h"
#include "batch/document/extraction/ChemicalExtractor.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"

using ctdata::TableBuilder;

namespace {

struct AtomRow {
    int element;
    float x;
    float y;
};

// Atom numbers count from 1 in the order of the atom rows. Each direction belongs to the atom in
// the same position; the same value at both ends means a plain line for 1, a thick one for 2 and a
// striped one for 3.
struct BondRow {
    int first;
    int second;
    int order;
    int direction1;
    int direction2;
    int width;
};

// A molecule with one drawn line per bond, known to the metrics listener.
void buildMolecule(CT::InterpretedMolCT& m, const std::vector<AtomRow>& atoms, const std::vector<BondRow>& bonds)
{
    for (const AtomRow& row : atoms) {
        const int atom = m.addAtom();
        m.setAtomType(atom, 1);
        m.setAtomElement(atom, row.element);
        m.setAtomXY(atom, row.x, row.y);
    }
    for (const BondRow& link : bonds) {
        const int bond = m.addBond(link.first, link.second).first;
        m.setBondType(bond, 1);
        m.setBondOrder(bond, link.order);
        m.setBondStereoDirection1(bond, link.direction1);
        m.setBondStereoDirection2(bond, link.direction2);
        CT::BondInterpretedPropertyType store;
        CT::InterpretedBondLineType line;
        line.mEndX = 30;
        line.mWidth = link.width;
        store->mLines.push_back(line);
        m.setBondInterpretedProperty(bond, store);
    }
    // The record is made last, when the bonds and their line widths are in place. It is filed
    // under the molecule's address, and emplace on a map keeps an entry that is already there, so
    // an old record for the same address has to go first.
    CT::Metrics::InterpretedMolCTMetricsListenerFactory::create()->getMetrics().emplace(
        &m, CT::Metrics::InterpretedMolCTMetrics(&m));
}

// The bond lines of the molfile written for a one-table page after the
// structure builder and the page fixer.
std::vector<std::vector<int>> builtAndFixedBonds(TableBuilder& t)
{
    Talvo::Document::Document document;
    Talvo::Document::Page* page = document.addPage();
    page->getChemStrucTables().push_back(t.table);
    Talvo::ExtractionData::PageExtractionDataBuilder::build(page);
    Talvo::ExtractionEngine::PageChemicalExtractor::fixExtractionData(page);
    // One table gives one molecule, so the front one was built from t. It belongs to the page's
    // data, and the bond lines are returned by value because the document ends with this function.
    CT::InterpretedMolCT& m = page->getPageExtractionDataHolder()->getMolecules().front();
    return ctdata::bondLines(ctdata::writeMolfile(m));
}

} // namespace

class FixerTest : public ctdata::MetricsTest {
};

// A thick or striped line comes in with the same direction at both ends. To make it a wedge, the
// fixer keeps the value at the atom chosen as centre and sets 1 at the other.
TEST_F(FixerTest, BondStylesBecomeThickLinesAndWedges)
{
    struct Case {
        const char* what;
        std::vector<AtomRow> atoms;
        std::vector<BondRow> bonds;
        int bond; // the bond whose directions are checked
        int direction1;
        int direction2;
    };
    // In the first case bond 4 joins atom 1, with three further bonds, to atom 5, with one, so 2,
    // 2 becomes 2, 1. Listed as 5 to 1 it becomes 1, 2: the centre follows the atom, not the order
    // of listing. Widths 1, 5, 1, 1 average 2, and 5 reaches the smallest thick width for that
    // mean; with one further bond at each end the line stays 2, 2.
    const Case cases[] = {
        {"thick line from a carbon with three single bonds to one with one bond",
         {{6, 0, 0}, {6, 30, 0}, {6, -30, 0}, {6, 0, 30}, {6, 0, -30}, {6, 30, -30}},
         {{1, 2, 1, 1, 1, 2}, {1, 3, 1, 1, 1, 2}, {1, 4, 1, 1, 1, 2}, {1, 5, 1, 2, 2, 2}, {5, 6, 1, 1, 1, 2}},
         4, 2, 1},
        {"the same thick line listed the other way round",
         {{6, 0, 0}, {6, 30, 0}, {6, -30, 0}, {6, 0, 30}, {6, 0, -30}, {6, 30, -30}},
         {{1, 2, 1, 1, 1, 2}, {1, 3, 1, 1, 1, 2}, {1, 4, 1, 1, 1, 2}, {5, 1, 1, 2, 2, 2}, {5, 6, 1, 1, 1, 2}},
         4, 1, 2},
        {"a three-membered ring carbon is no favoured centre",
         {{6, 0, 0}, {6, -30, 10}, {6, -30, -10}, {6, 30, 0}, {6, 60, 0}, {6, 30, 30}, {6, 30, -30}},
         {{1, 2, 1, 1, 1, 2}, {1, 3, 1, 1, 1, 2}, {2, 3, 1, 1, 1, 2}, {1, 4, 1, 2, 2, 2}, {4, 5, 1, 1, 1, 2},
          {4, 6, 1, 1, 1, 2}, {4, 7, 1, 1, 1, 2}},
         4, 1, 2},
        {"a line continued at the second atom stays",
         {{6, 0, 0}, {6, 30, 0}, {6, -30, 0}, {6, 0, 30}, {6, 0, -30}, {6, 30, -30}},
         {{1, 2, 1, 1, 1, 2}, {1, 3, 1, 1, 1, 2}, {1, 4, 1, 1, 1, 2}, {1, 5, 1, 2, 2, 2}, {5, 6, 1, 1, 2, 2}},
         4, 2, 2},
        {"striped line from a carbon with one bond to a sulphur with three",
         {{6, 0, 0}, {6, -30, 0}, {16, 30, 0}, {6, 60, 0}, {6, 30, 30}},
         {{1, 2, 1, 1, 1, 2}, {1, 3, 1, 3, 3, 2}, {3, 4, 1, 1, 1, 2}, {3, 5, 1, 1, 1, 2}},
         2, 1, 3},
        {"a single bond drawn 5 wide among lines 2 wide on average becomes thick",
         {{6, 0, 0}, {6, 30, 0}, {8, 60, 0}, {6, 90, 0}, {6, 120, 0}},
         {{1, 2, 1, 1, 1, 1}, {2, 3, 1, 1, 1, 5}, {3, 4, 1, 1, 1, 1}, {4, 5, 1, 1, 1, 1}},
         2, 2, 2},
        {"a double bond drawn 5 wide does not",
         {{6, 0, 0}, {6, 30, 0}, {8, 60, 0}, {6, 90, 0}, {6, 120, 0}},
         {{1, 2, 1, 1, 1, 1}, {2, 3, 2, 1, 1, 5}, {3, 4, 1, 1, 1, 1}, {4, 5, 1, 1, 1, 1}},
         2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each m may land on the address of the one before, whose record would then stand in for
        // the new one.
        CT::Metrics::InterpretedMolCTMetricsListenerFactory::destroy();
        CT::InterpretedMolCT m;
        buildMolecule(m, c.atoms, c.bonds);
        CT::Fixers::CTBondFixer fixer;
        fixer.setMolCT(&m);
        fixer.fix();
        EXPECT_EQ(m.getBondStereoDirection1(c.bond), c.direction1);
        EXPECT_EQ(m.getBondStereoDirection2(c.bond), c.direction2);
    }
}

// The limit is twice the mean, rounded to a whole number and held at 5 or more. Widths 3, 3, 4, 4,
// 3 have the mean 3.4, and 6.8 becomes 7; widths 2, 2 give 4, which is lifted to 5.
TEST_F(FixerTest, SmallestThickWidthIsTwiceTheMeanLineWidth)
{
    struct Case {
        std::vector<int> widths;
        int smallest;
    };
    const Case cases[] = {{{3, 3, 4, 4, 3}, 7}, {{2, 2}, 5}, {{1, 1}, 5}, {{6, 6}, 12}};
    for (const Case& c : cases) {
        CT::Metrics::InterpretedMolCTMetricsListenerFactory::destroy();
        CT::InterpretedMolCT m;
        std::vector<AtomRow> atoms;
        std::vector<BondRow> bonds;
        // A chain has one atom more than it has bonds, hence the inclusive bound here and the
        // exclusive one below. Two widths give three atoms, 30 apart, and the bonds 1-2 and 2-3.
        for (size_t i = 0; i <= c.widths.size(); ++i)
            atoms.push_back({6, static_cast<float>(30 * i), 0});
        for (size_t i = 0; i < c.widths.size(); ++i)
            bonds.push_back({static_cast<int>(i + 1), static_cast<int>(i + 2), 1, 1, 1, c.widths[i]});
        buildMolecule(m, atoms, bonds);
        EXPECT_EQ(CT::Fixers::ThickBondFixer::smallestThickWidth(&m), c.smallest) << c.widths.size();
    }
    CT::InterpretedMolCT unknown;
    EXPECT_EQ(CT::Fixers::ThickBondFixer::smallestThickWidth(&unknown), 5) << "no metrics record";
}

// Widths 9, 1, 1 average about 3.7, so bond 1 is wider than twice the mean and would count as
// thick. It keeps 1, 1 because both its atoms are in the same superatom.
TEST_F(FixerTest, BondInsideOneSuperatomIsNeverThick)
{
    CT::InterpretedMolCT m;
    buildMolecule(m, {{6, 0, 0}, {8, 30, 0}, {6, 60, 0}, {6, 90, 0}},
                  {{1, 2, 1, 1, 1, 9}, {2, 3, 1, 1, 1, 1}, {3, 4, 1, 1, 1, 1}});
    m.addSuperatomChild(1, 2);
    CT::Fixers::CTBondFixer fixer;
    fixer.setMolCT(&m);
    fixer.fix();
    EXPECT_EQ(m.getBondStereoDirection1(1), 1);
    EXPECT_EQ(m.getBondStereoDirection2(1), 1);
}

// A thick drawn line through the builder, the page fixer and the molfile
// writer: a wedge written from the stereo centre.
TEST_F(FixerTest, ThickLineIsWrittenAsWedgeFromItsCentre)
{
    TableBuilder t;
    t.row(6, 100, 100);
    t.row(6, 130, 100);
    t.row(8, 70, 100, "O");
    t.row(7, 100, 70, "N");
    t.row(6, 100, 130);
    t.row(6, 130, 130);
    t.bond(0, 1);
    t.bond(0, 2);
    t.bond(0, 3);
    t.connect(0, 4, 1, 0, 6);
    t.connect(4, 0, 1, 0, 6);
    t.bond(4, 5);
    t.box(70, 70, 130, 130);

    const std::vector<std::vector<int>> bonds = builtAndFixedBonds(t);
    ASSERT_EQ(bonds.size(), 5u);
    // The columns are first atom, second atom, order and stereo code, where 1 is a solid wedge
    // with its narrow end at the first atom. Row 0 has four bonds and row 4 has two, so atom 1 is
    // the centre.
    EXPECT_EQ(bonds[3], (std::vector<int>{1, 5, 1, 1}));
    for (size_t i : {0u, 1u, 2u, 4u})
        EXPECT_EQ(bonds[i][3], 0) << i;
}

// Oxygens on a sulphur through the builder and the page fixer: a lone O
// singly bonded to a sulphur with three bonds or more is raised while the
// sulphur's orders stay within 6; an OH, an O on a two-bonded sulphur and an
// O on a carbon stay single.
TEST_F(FixerTest, LoneOxygenOnSulphurIsDoublyBonded)
{
    struct Oxygen {
        const char* label;
        int order;    // drawn
        int expected; // written
    };
    struct Case {
        const char* what;
        int centre; // element of the atom the oxygens are on
        int carbons;
        std::vector<Oxygen> oxygens;
    };
    // In the first case the sulphur's orders are 1 + 1 + 2 + 1 = 5, so the single oxygen can still
    // rise and bring the sum to 6. In the sulphinic acid the sum is 4, so it is the OH label, not
    // the limit, that keeps that bond single.
    const Case cases[] = {
        {"sulphonyl with one stroke of a double bond lost", 16, 2, {{"O", 2, 2}, {"O", 1, 2}}},
        {"sulphonyl with both drawn as dots", 16, 2, {{"O", 1, 2}, {"O", 1, 2}}},
        {"sulphoxide", 16, 2, {{"O", 1, 2}}},
        {"sulphonic acid", 16, 1, {{"O", 2, 2}, {"O", 2, 2}, {"OH", 1, 1}}},
        {"sulphinic acid keeps its OH", 16, 1, {{"O", 2, 2}, {"OH", 1, 1}}},
        {"sulphonyl chloride drawn whole", 16, 1, {{"O", 2, 2}, {"O", 2, 2}, {"Cl", 1, 1}}},
        {"a sulphur with two bonds", 16, 1, {{"O", 1, 1}}},
        {"a carbon", 6, 2, {{"O", 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CT::Metrics::InterpretedMolCTMetricsListenerFactory::destroy();
        TableBuilder t;
        const int centre = t.row(c.centre, 100, 100, c.centre == 16 ? "S" : "");
        // Places around the centre, taken by the carbons first and then by the oxygens. The index
        // runs on through both loops, so a case can have at most four neighbours.
        const int ends[4][2] = {{130, 100}, {70, 100}, {100, 130}, {100, 70}};
        int next = 0;
        for (int k = 0; k < c.carbons; ++k, ++next)
            t.bond(centre, t.row(6, ends[next][0], ends[next][1]));
        std::vector<int> rows;
        for (const Oxygen& o : c.oxygens) {
            const std::string label = o.label;
            rows.push_back(t.row(label == "Cl" ? 17 : 8, ends[next][0], ends[next][1], label));
            t.bond(centre, rows.back(), o.order);
            ++next;
        }
        t.box(60, 60, 140, 140);

        const std::vector<std::vector<int>> bonds = builtAndFixedBonds(t);
        for (size_t k = 0; k < rows.size(); ++k) {
            // A bond missing from the molfile leaves 0, which matches no expected order. Either
            // atom may be listed first, and a row becomes an atom number by adding 1.
            int written = 0;
            for (const std::vector<int>& b : bonds)
                if ((b[0] == centre + 1 && b[1] == rows[k] + 1) || (b[1] == centre + 1 && b[0] == rows[k] + 1))
                    written = b[2];
            EXPECT_EQ(written, c.oxygens[k].expected) << c.oxygens[k].label << " " << k;
        }
    }
}
