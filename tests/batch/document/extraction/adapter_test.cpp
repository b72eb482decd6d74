/*
 * Checks the way from recognised structure tables to molecules. The adapter tests describe a
 * table, optionally fill the expansion record, adapt the table into one molecule and inspect
 * atoms, bonds, labels and boxes. The page builder tests put tables on a page, build them in one
 * call and read the molecules back, partly through molfiles and Open Babel, and also check which
 * molecules count as lying inside a table region. Table rows and connections count from 0, atoms
 * and bonds of the molecule from 1, and atom y coordinates change sign on the way.
 */
#include "../extraction_data_test_support.h"

#include "batch/document/extraction/ExtractionDataBuilder.h"
#include "batch/document/extraction/StructureTableAdapters.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/structuretable/CTExpander.h"
#include "molgraph/ct/SubMolCT.h"

#include <functional>
#include <memory>

using ctdata::TableBuilder;

namespace {

typedef CT::InterpretedMolCT::RectangleType Rect;

// Lets a test fill the expansion record, as the expander would.
class FilledAdapter : public InterpretedCTAdapter {
public:
    // The fill may be empty, which the cases write as nullptr; the record then stays as the base
    // class leaves it.
    explicit FilledAdapter(std::function<void(CTDataHolder&)> fill) : mFill(std::move(fill)) {}
    void init() override
    {
        // The base class goes first, so the fill writes into the holder that its init has left
        // ready. In the other order, init could undo what the fill has set.
        InterpretedCTAdapter::init();
        if (mFill)
            mFill(*getDataHolder());
    }

private:
    std::function<void(CTDataHolder&)> mFill;
};

struct Adapted {
    CT::InterpretedMolCT molecule;
    // Looked up by two table rows. Rows count from 0 and bond numbers from 1, and -1 marks a pair
    // without a bond.
    BondNumberMatrix numbers;
};

// The table has to be set before anything is asked of the adapter. The bond numbers are fetched
// before a molecule is given, so they come from the table alone, and they are stored in the result
// because the adapter ends with this function.
void adapt(TableBuilder& built, const std::function<void(CTDataHolder&)>& fill, Adapted& result)
{
    FilledAdapter adapter(fill);
    adapter.setChemStrucTable(&built.table);
    result.numbers = adapter.getBondNumbers();
    adapter.setMolCT(&result.molecule);
    adapter.adapt();
}

// Exact comparison works because the expected values are whole pixels. A box's far edges count as
// part of it, and y comes out as the top edge minus the height: (10, 20)-(39, 34) becomes x 10, y
// 20 - 15 = 5, width 30, height 15.
void expectRect(const Rect& r, float x, float y, float width, float height, const std::string& what)
{
    EXPECT_EQ(r.x, x) << what;
    EXPECT_EQ(r.y, y) << what;
    EXPECT_EQ(r.width, width) << what;
    EXPECT_EQ(r.height, height) << what;
}

BasicBox<int> box(int xMin, int yMin, int xMax, int yMax)
{
    BasicBox<int> b;
    b.xMin = xMin;
    b.yMin = yMin;
    b.xMax = xMax;
    b.yMax = yMax;
    return b;
}

// Gives null for a bond without stored lines, so callers assert on the pointer before using it.
// The store belongs to the molecule.
const CT::InterpretedBondPropertyStoreType* linesOf(const CT::InterpretedMolCT& m, int bond)
{
    return m.hasBondInterpretedProperty(bond) ? m.getBondInterpretedProperty(bond).get() : nullptr;
}

// C(=O)O fragment: atom 1 stands for the label's first character, atom 2
// for its second.
const CT::SubMolCT& carboxylFragment()
{
    // Built on the first call, with the atom count telling whether that has happened. Being
    // static, it stays valid for tables that keep a plain pointer to it.
    static CT::SubMolCT fragment;
    if (fragment.atomCount() == 0) {
        const int xs[3] = {0, 20, 0};
        const int ys[3] = {0, 0, 20};
        const int elements[3] = {6, 8, 8};
        for (int i = 0; i < 3; ++i) {
            const int atom = fragment.addAtom();
            fragment.setAtomType(atom, 1);
            fragment.setAtomElement(atom, elements[i]);
            fragment.setAtomXY(atom, static_cast<float>(xs[i]), static_cast<float>(ys[i]));
        }
        for (int other : {2, 3}) {
            const int bond = fragment.addBond(1, other).first;
            fragment.setBondType(bond, 1);
            fragment.setBondOrder(bond, 1);
        }
        // Atoms 1 and 2 both get an attachment, so a connection drawn at the label's first or
        // second character has an atom to go to.
        fragment.addAttachment(1, 1, 0);
        fragment.addAttachment(2, 1, 1);
    }
    return fragment;
}

} // namespace

TEST(StructureTableAdapter, AdaptsTablesCaseByCase)
{
    // One row of the test: build describes the table, fill plays the part of the expander and may
    // be null, and check looks at the finished molecule.
    struct Case {
        const char* what;
        std::function<void(TableBuilder&)> build;
        std::function<void(CTDataHolder&)> fill;
        std::function<void(const Adapted&)> check;
    };
    const Case cases[] = {
        {"rows connected both ways give one bond numbered 1",
         [](TableBuilder& t) {
             t.row(6, 0, 0);
             t.row(6, 30, 0);
             t.bond(0, 1);
         },
         nullptr,
         [](const Adapted& a) {
             // Both rows list the connection, yet one bond results, and both orders of the two
             // rows lead to its number.
             EXPECT_EQ(a.molecule.bondCount(), 1);
             EXPECT_EQ(a.molecule.bondToAtoms(1), std::make_pair(1, 2));
             EXPECT_EQ(a.numbers.get(0, 1), 1);
             EXPECT_EQ(a.numbers.get(1, 0), 1);
             EXPECT_EQ(a.numbers.get(0, 0), -1);
         }},
        {"style 6 names the partner first and its lines start there",
         [](TableBuilder& t) {
             t.row(6, 0, 0);
             t.row(6, 30, 0);
             t.row(6, 60, 10);
             // Order 1, style 6, width 3, entered at row 0 with row 2 as its partner.
             t.connect(0, 2, 1, 6, 3);
         },
         nullptr,
         [](const Adapted& a) {
             ASSERT_EQ(a.molecule.bondCount(), 1);
             // Row 2 is atom 3, and it comes first although the connection was entered at row 0.
             // The direction value 2 goes with it, which puts the narrow end at the partner.
             EXPECT_EQ(a.molecule.bondToAtoms(1), std::make_pair(3, 1));
             EXPECT_EQ(a.molecule.getBondStereoDirection1(1), 2);
             EXPECT_EQ(a.molecule.getBondStereoDirection2(1), 1);
             const CT::InterpretedBondLineType& line = a.molecule.getInterpretedBondLine(1, 0);
             // The stored line is turned round to match the bond, from (60, 10) to x = 0. Its y
             // keeps the sign of the picture, unlike the y of an atom.
             EXPECT_EQ(line.mStartX, 60);
             EXPECT_EQ(line.mStartY, 10);
             EXPECT_EQ(line.mEndX, 0);
             EXPECT_EQ(line.mWidth, 3);
         }},
        {"a double bond of style 5 has no wedge",
         [](TableBuilder& t) {
             t.row(6, 0, 0);
             t.row(8, 30, 0);
             t.connect(0, 1, 2, 5);
         },
         nullptr,
         [](const Adapted& a) {
             EXPECT_EQ(a.molecule.getBondOrder(1), 2);
             // Style 5 makes a wedge on a single bond; with order 2 both directions stay at 1, and
             // the two strokes are kept as two lines.
             EXPECT_EQ(a.molecule.getBondStereoDirection1(1), 1);
             EXPECT_EQ(a.molecule.getBondStereoDirection2(1), 1);
             ASSERT_TRUE(linesOf(a.molecule, 1));
             EXPECT_EQ(linesOf(a.molecule, 1)->mLines.size(), 2u);
         }},
        {"an empty second line slot stores one line for a double bond",
         [](TableBuilder& t) {
             t.row(6, 0, 0);
             t.row(8, 30, 0);
             // The order stays 2 while the second stroke is blank, so the number of stored lines
             // can be smaller than the bond order.
             t.connect(0, 1, 2).bond_lines[1] = BondLine();
         },
         nullptr,
         [](const Adapted& a) {
             ASSERT_TRUE(linesOf(a.molecule, 1));
             EXPECT_EQ(linesOf(a.molecule, 1)->mLines.size(), 1u);
         }},
        {"charge, element and flipped y of the rows",
         [](TableBuilder& t) {
             t.row(7, 12, 34);
             t.table[0].atom_code.charge = 1;
         },
         nullptr,
         [](const Adapted& a) {
             EXPECT_EQ(a.molecule.getAtomElement(1), 7);
             EXPECT_EQ(a.molecule.getAtomCharge(1), 1);
             EXPECT_EQ(a.molecule.getAtomX(1), 12);
             // The molecule's y axis points up and the picture's points down, so 34 becomes -34
             // while x is kept.
             EXPECT_EQ(a.molecule.getAtomY(1), -34);
         }},
        {"image box gives the molecule bounds",
         [](TableBuilder& t) {
             t.row(6, 120, 100);
             // Width is 199 - 100 + 1 = 100, height is 139 - 80 + 1 = 60, and y is 80 - 60 = 20.
             t.box(100, 80, 199, 139);
         },
         nullptr, [](const Adapted& a) { expectRect(a.molecule.getBounds(), 100, 20, 100, 60, "bounds"); }},
        {"a character without record gets the label box",
         [](TableBuilder& t) {
             t.row(6, 0, 0, "CH3");
             AtomLabel& label = t.table[0].atom_label;
             label.box = box(10, 20, 39, 34);
             // Two records for the three characters of CH3, so the last one has no box of its own.
             label.characters.resize(2);
             label.characters[0].box = box(10, 20, 19, 34);
             label.characters[1].box = box(20, 20, 29, 34);
         },
         nullptr,
         [](const Adapted& a) {
             ASSERT_TRUE(a.molecule.hasAtomInterpretedProperty(1));
             const CT::InterpretedAtomPropertyStoreType* store = a.molecule.getAtomInterpretedProperty(1).get();
             // The number of boxes follows the text, not the records. The third character falls
             // back to the whole label's box, the same one the atom gets.
             ASSERT_EQ(store->mCharacterBoxes.size(), 3u);
             expectRect(store->mCharacterBoxes[1], 20, 5, 10, 15, "second character");
             expectRect(store->mCharacterBoxes[2], 10, 5, 30, 15, "third character");
             expectRect(store->mAtomBox, 10, 5, 30, 15, "atom box");
         }},
        {"an unrecognised label with an apostrophe becomes ?",
         [](TableBuilder& t) { t.row(-2, 0, 0, "R'"); },
         [](CTDataHolder& h) {
             AtomUnrecognizedDataHolder* u = h.getAtomUnrecognizedDataHolder(0, true);
             u->symbol = "R'";
             u->label.text = "R'";
         },
         [](const Adapted& a) {
             // The apostrophe makes the symbol unfit to keep, so a question mark replaces it and
             // the molecule is marked faulty.
             EXPECT_STREQ(a.molecule.getAtomSymbol(1), "?");
             EXPECT_TRUE(a.molecule.isUnrecognizedAtom(1));
             EXPECT_TRUE(a.molecule.isFaulty());
         }},
        {"an unrecognised label of letters, digits and a hyphen is kept",
         [](TableBuilder& t) { t.row(-2, 0, 0); },
         [](CTDataHolder& h) { h.getAtomUnrecognizedDataHolder(0, true)->symbol = "t-Bu2"; },
         [](const Adapted& a) {
             EXPECT_STREQ(a.molecule.getAtomSymbol(1), "t-Bu2");
             EXPECT_TRUE(a.molecule.isUnrecognizedAtom(1));
         }},
        {"an R-group row marked explicitly none keeps its element",
         [](TableBuilder& t) { t.row(7, 0, 0); },
         [](CTDataHolder& h) { h.createRgroupData()->rowEntries = {-2}; },
         [](const Adapted& a) {
             // The entry -2 stops the row from becoming an R-group: its group id is -1 and the
             // nitrogen stays.
             EXPECT_EQ(a.molecule.getAtomRgroupId(1), -1);
             EXPECT_EQ(a.molecule.getAtomElement(1), 7);
         }},
        {"an R-group definition without attachments connects at atom 1",
         [](TableBuilder& t) {
             t.row(0, 0, 0, "R1");
             t.row(6, 30, 0);
             t.bond(0, 1);
         },
         [](CTDataHolder& h) {
             RgroupData* data = h.createRgroupData();
             data->entries.resize(1);
             data->entries[0].label.text = "R1";
             TableBuilder substituent;
             substituent.row(6, 0, 0);
             substituent.row(8, 30, 0);
             substituent.bond(0, 1);
             // The table is copied to the heap because the local builder ends with this lambda.
             data->entries[0].substituents.emplace_back(new ChemStrucTable(substituent.table));
             // Row 0 uses entry 0 and row 1 uses none. Entries count from 0 and group ids from 1,
             // so atom 1 is expected to have group id 1.
             data->rowEntries = {0, -1};
         },
         [](const Adapted& a) {
             ASSERT_EQ(a.molecule.rgroupCount(), 1);
             EXPECT_EQ(a.molecule.getAtomRgroupId(1), 1);
             ASSERT_EQ(a.molecule.getRgroupSubstitutionCount(1), 1);
             CT::MolCTGenericDescriptor::SubstitutionType s = a.molecule.getRgroupSubstitution(1, 0);
             ASSERT_TRUE(s.first);
             EXPECT_EQ(s.first->atomCount(), 2);
             // The substituent names no attachment point, so its first atom is taken, with one
             // connection.
             EXPECT_EQ(s.second.getConnectedAtoms(), (std::set<int>{1}));
             EXPECT_EQ(s.second.getConnectionCount(1), 1);
         }},
        {"a three-atom formula adds two children and bonds at its characters",
         [](TableBuilder& t) {
             t.row(6, 0, 0);
             t.row(-1, 40, 0, "CO2");
             t.bond(0, 1);
             AtomInStr& formula = t.table[1];
             // The field is a pointer to a non-const fragment, hence the cast. The fragment is
             // shared by later calls, so it must not be changed through this pointer.
             formula.formula_molct = const_cast<CT::SubMolCT*>(&carboxylFragment());
             formula.atom_label.characters.resize(3);
             // Connection 0 of this row, the one to row 0, is drawn at the second character, the
             // O.
             formula.atom_label.characters[1].attachedConnections = {0};
         },
         nullptr,
         [](const Adapted& a) {
             const CT::InterpretedMolCT& m = a.molecule;
             // The fragment's first atom takes the place of row 1 as atom 2, and its other two are
             // appended as atoms 3 and 4, so two rows give four atoms.
             ASSERT_EQ(m.atomCount(), 4);
             EXPECT_TRUE(m.isSuperatomRoot(2));
             EXPECT_TRUE(m.isSuperatomChild(3, 2));
             EXPECT_TRUE(m.isSuperatomChild(4, 2));
             EXPECT_FALSE(m.atomsToBond(1, 2).second) << "the row's own connection is not a bond";
             // The second character stands for the fragment's atom 2, which is atom 3 here, so the
             // bond runs from 3 to 1 instead of from the superatom's root.
             const std::pair<int, bool> drawn = m.atomsToBond(3, 1);
             ASSERT_TRUE(drawn.second) << "bond from the atom of the second character";
             EXPECT_EQ(m.bondToAtoms(drawn.first).first, 3);
             EXPECT_STREQ(m.getSuperatomLabel(2), "CO2");
             const CT::FormattedLabel& label = const_cast<CT::InterpretedMolCT&>(m).getSuperatomFormattedLabel(2);
             ASSERT_EQ(label.getConnections().size(), 3u);
             // The label's connections are kept per character and hold bond numbers of the
             // molecule, no longer the connection indexes of the table row.
             EXPECT_EQ(label.getConnections()[1], (std::set<int>{drawn.first}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableBuilder built;
        c.build(built);
        Adapted adapted;
        adapt(built, c.fill, adapted);
        c.check(adapted);
    }
}

TEST(StructureTableAdapter, UnrecognisedHoldersAreMadeOnlyOnRequest)
{
    CTDataHolder holder;
    // A negative index gives null even when creation is asked for.
    EXPECT_EQ(holder.getAtomUnrecognizedDataHolder(-1, true), nullptr);
    EXPECT_EQ(holder.getAtomUnrecognizedDataHolder(3, false), nullptr);
    AtomUnrecognizedDataHolder* made = holder.getAtomUnrecognizedDataHolder(3, true);
    ASSERT_NE(made, nullptr);
    // Index 3 leaves 13 slots after a single holder was made, so the count tells the room in the
    // list and not the holders in it. Slot 4 is within that room and still reads as null.
    EXPECT_EQ(holder.unrecognizedHolderCount(), 13u);
    EXPECT_EQ(holder.getAtomUnrecognizedDataHolder(3, false), made);
    EXPECT_EQ(holder.getAtomUnrecognizedDataHolder(4, false), nullptr);
}

// A table without rows still gets its molecule, so the molecules stay in step with the page's
// tables.
TEST(StructureTableAdapter, EmptyTableAddsAnEmptyMolecule)
{
    Talvo::Document::Document document;
    Talvo::Document::Page* page = document.addPage();
    page->getChemStrucTables().emplace_back();
    Talvo::ExtractionData::PageExtractionDataBuilder::build(page);
    ASSERT_EQ(page->getPageExtractionDataHolder()->getMolecules().size(), 1u);
    EXPECT_EQ(page->getPageExtractionDataHolder()->getMolecules().front().atomCount(), 0);
}

namespace {

TableBuilder ethanolTable()
{
    TableBuilder ethanol;
    ethanol.row(6, 0, 0);
    ethanol.row(6, 30, 0);
    ethanol.row(8, 60, 0, "O");
    ethanol.bond(0, 1);
    ethanol.bond(1, 2);
    ethanol.box(0, 0, 60, 10);
    return ethanol;
}

} // namespace

// Ethanol, acetic acid and a centre with a solid and a hashed wedge through
// the builder and the molfile writer.
TEST(PageExtractionDataBuilder, BuiltMoleculesReadBackInOpenBabel)
{
    const TableBuilder ethanol = ethanolTable();

    TableBuilder acid;
    acid.row(6, 0, 100);
    acid.row(6, 30, 100);
    acid.row(8, 45, 74, "O");
    acid.row(8, 45, 126, "OH");
    acid.bond(0, 1);
    acid.connect(1, 2, 2);
    acid.bond(1, 3);
    acid.box(0, 74, 45, 126);

    TableBuilder wedges;
    wedges.row(6, 200, 200);
    wedges.row(6, 230, 200);
    wedges.row(8, 185, 226, "O");
    wedges.row(7, 185, 174, "N");
    // Both wedges are entered at the centre, row 0, with order 1. Style 5 is the solid wedge and
    // style 7 the hashed one.
    wedges.connect(0, 1, 1, 5);
    wedges.connect(0, 2, 1, 7);
    wedges.bond(0, 3);
    wedges.box(185, 174, 230, 226);

    Talvo::Document::Document document;
    Talvo::Document::Page* page = document.addPage();
    page->getChemStrucTables().push_back(ethanol.table);
    page->getChemStrucTables().push_back(acid.table);
    page->getChemStrucTables().push_back(wedges.table);
    Talvo::ExtractionData::PageExtractionDataBuilder::build(page);

    std::list<CT::InterpretedMolCT>& molecules = page->getPageExtractionDataHolder()->getMolecules();
    ASSERT_EQ(molecules.size(), 3u);
    std::vector<std::string> molfiles;
    for (CT::InterpretedMolCT& molecule : molecules)
        molfiles.push_back(ctdata::writeMolfile(molecule));
    // The box (0, 0)-(60, 10) is 61 wide and 11 high with its far edges counted, and y is 0 - 11 =
    // -11. This also shows that the first molecule comes from the first table.
    expectRect(molecules.front().getBounds(), 0, -11, 61, 11, "first bounds");

    // Atoms are written in row order: the centre is 1, its partners 2 to 4.
    const std::vector<std::vector<int>> bonds = ctdata::bondLines(molfiles[2]);
    ASSERT_EQ(bonds.size(), 3u) << molfiles[2];
    // The last column is the molfile's stereo code: 1 for a solid wedge, 6 for a hashed one and 0
    // for a plain bond. The centre is listed first since the narrow end belongs to the first atom.
    EXPECT_EQ(bonds[0], (std::vector<int>{1, 2, 1, 1})) << molfiles[2];
    EXPECT_EQ(bonds[1], (std::vector<int>{1, 3, 1, 6})) << molfiles[2];
    EXPECT_EQ(bonds[2], (std::vector<int>{1, 4, 1, 0})) << molfiles[2];

    // Skipping comes this late so that the checks above run without Open Babel too.
    if (!ctdata::haveObabel())
        GTEST_SKIP() << "obabel is not installed";
    EXPECT_EQ(ctdata::canonicalSmiles(molfiles[0], "mol"), (std::vector<std::string>{"CCO"}));
    EXPECT_EQ(ctdata::canonicalSmiles(molfiles[1], "mol"), (std::vector<std::string>{"CC(=O)O"}));
    // Two wedges at one centre drawn with three neighbours leave Open Babel
    // without a stereo reading; the constitution must still be right.
    std::vector<std::string> centre = ctdata::canonicalSmiles(molfiles[2], "mol");
    ASSERT_EQ(centre.size(), 1u);
    std::string constitution;
    // Dropping brackets, chirality marks and hydrogens leaves the bare skeleton: C[C@H](O)N and
    // CC(O)N both end as CC(O)N.
    for (char c : centre[0])
        if (c != '[' && c != ']' && c != '@' && c != 'H')
            constitution += c;
    EXPECT_EQ(constitution, "CC(O)N") << centre[0];
}

TEST(PageExtractionDataBuilder, MarksMoleculesInsideTableRegions)
{
    struct Case {
        const char* what;
        BasicBox<int> region;
        bool inside;
    };
    // The molecule's pixel box is (100, 80)-(199, 139).
    const Case cases[] = {
        {"region holding the whole molecule", box(90, 70, 250, 200), true},
        {"centre outside, large overlap", box(90, 70, 148, 200), false},
        {"centre inside, small overlap", box(140, 100, 400, 400), false},
        {"centre inside, overlap of 80 percent of the smaller extent", box(60, 60, 187, 400), true},
    };
    for (const Case& c : cases) {
        CT::InterpretedMolCT molecule;
        molecule.setBounds(Rect(100, 20, 100, 60));
        Talvo::ExtractionData::PageExtractionDataBuilder::calcFromInsideTable(molecule, {c.region});
        EXPECT_EQ(molecule.isInsideTable(), c.inside) << c.what;
    }
}

// The table regions are the members of the page image's table group.
TEST(PageExtractionDataBuilder, MarksMoleculesInsideTheImagesTables)
{
    // Both runs place the same grid on the page and differ in its group alone, so the flag has to
    // come from the group and not from the grid's presence.
    for (bool table : {false, true}) {
        Talvo::Document::Document document;
        Talvo::Document::Page* page = document.addPage();
        Image::CcxImage* image = page->getExtractionDataHolder()->mpCcxImage;
        ASSERT_NE(image, nullptr);
        image->Init(nullptr);
        CCX grid(1);
        // The grid spans 0 to 100 in both directions and so holds the whole ethanol box, (0,
        // 0)-(60, 10).
        grid.xmin = 0;
        grid.ymin = 0;
        grid.width = 101;
        grid.height = 101;
        image->addCCX(grid);
        // Registration is finished before the component is looked up by index and moved to another
        // group.
        image->finishCcxRegistration();
        if (table)
            image->move(image->getCcxAt(0), Image::Tables);
        page->getChemStrucTables().push_back(ethanolTable().table);
        // The move has to come before this call, since the molecules are marked while the page is
        // built.
        Talvo::ExtractionData::PageExtractionDataBuilder::build(page);
        ASSERT_EQ(page->getPageExtractionDataHolder()->getMolecules().size(), 1u);
        EXPECT_EQ(page->getPageExtractionDataHolder()->getMolecules().back().isInsideTable(), table);
    }
}
