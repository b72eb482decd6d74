// The expander on hand-built tables: labels corrected, superatoms replaced by
// their database sub-structures with a record of the rows made, R-group
// definitions of linked blocks and unrecognised labels recorded; peer
// readings of the adapted tables by RDKit.

#include "table_repair_support.h"

#include "batch/chemtext/RTextParser.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/structuretable/CTExpander.h"
#include "batch/structuretable/RBlkStruc.h"
#include "molgraph/mdl/MdlFormat.h"

#include <sstream>

namespace {

using repairtest::Table;

// Runs the expander on small tables and checks both the changed table and the records kept beside
// it. Expanded copies the source table and lets the expander work on that copy, so the host table
// can still be used unchanged afterwards. Some tests call a single step instead of run. Others put
// tables on a page, let the extraction builder make the molecules, write them as an SDfile and
// compare the SMILES that RDKit reads. The two fixtures near the end swap in a small database of
// their own for records with unusual attachment rows.
struct Expanded {
    // The expander is given the addresses of the two members beside it. An Expanded must therefore
    // stay where it is built, as a copy's expander would still work on the first object.
    explicit Expanded(const ChemStrucTable& source) : table(source), expander(&table, &holder) { }
    // The order matters: labels are corrected first so that a misread one can be resolved, and
    // what is still unknown is recorded last.
    void run()
    {
        expander.preExpand();
        expander.expandSuperatoms();
        expander.expandRgroups();
        expander.expandUnrecognizedAtoms();
    }

    // Declared before the expander, as members are built in this order and destroyed in reverse.
    ChemStrucTable table;
    CTDataHolder holder;
    CTExpander expander;
};

// A label row of code -2 at x, its characters 14 wide, 20 high from y 0;
// a lowered character is given as a capital letter's place moved down.
int labelRow(Table& host, const std::string& text, int x, int lowered = -1)
{
    AtomInStr row(-2, 0);
    // The row sits at half the height of a normal character, whose box runs from 0 to 19.
    row.SetCoord(x, 10);
    row.setDisplayName(text);
    AtomLabel& label = row.atom_label;
    label.text = text;
    int left = x;
    for (size_t i = 0; i < text.size(); ++i) {
        AtomLabel::AtomLabelCharacterType entry;
        // Lower-case letters start at 7, capitals and digits at 0, and both end at 19. A lowered
        // character runs from 12 to 26, so it sticks out below the line as a subscript does.
        const bool short_ = text[i] >= 'a' && text[i] <= 'z';
        const int top = static_cast<int>(i) == lowered ? 12 : short_ ? 7 : 0;
        const int bottom = static_cast<int>(i) == lowered ? 26 : 19;
        entry.box = BasicBox<int>(BasicPoint<int>(left, top), BasicPoint<int>(left + 13, bottom));
        label.characters.push_back(entry);
        // Boxes include their last point: left to left+13 is 14 wide, and a step of 16 leaves a
        // gap of 2.
        left += 16;
    }
    // The loop ends one step past the last character, so left - 3 is its right edge. For "Qz" at
    // 80 the boxes are 80-93 and 96-109, left ends at 112 and the label box at 109.
    label.box = BasicBox<int>(BasicPoint<int>(x, 0), BasicPoint<int>(left - 3, lowered >= 0 ? 26 : 19));
    host.table.AddAtom(row);
    return host.table.nr_atoms - 1;
}

class ExpanderTest : public repairtest::ShippedTreeTest { };

TEST_F(ExpanderTest, PhenylRowRecordsItsExpansion)
{
    Table host;
    const int carbon = host.row(6, 0, 0);
    const int phenyl = host.row(codeOf("Ph"), 80, 0);
    host.bond(carbon, phenyl);
    host.table.CalcAtomLabels(-1, -1, nullptr);
    Expanded expanded(host.table);
    expanded.run();
    // The phenyl row itself becomes the first ring carbon and the other five are appended as rows
    // 2 to 6, so two rows become seven and the old row numbers stay valid.
    ASSERT_EQ(expanded.table.nr_atoms, 7);
    const AtomSuperatomDataHolder* root = expanded.holder.getAtomSuperatomDataHolder(phenyl);
    ASSERT_NE(root, nullptr);
    // Kind 1 marks the row that was replaced and lists the rows made for it. Kind 2 marks a made
    // row, which points back through sourceRow.
    EXPECT_EQ(root->kind, 1);
    EXPECT_EQ(root->symbol, "Ph");
    EXPECT_EQ(root->members, (std::list<int>{2, 3, 4, 5, 6}));
    EXPECT_EQ(expanded.holder.getAtomSuperatomDataHolder(carbon), nullptr);
    for (int made = 2; made < 7; ++made) {
        const AtomSuperatomDataHolder* holder = expanded.holder.getAtomSuperatomDataHolder(made);
        ASSERT_NE(holder, nullptr) << made;
        EXPECT_EQ(holder->kind, 2);
        EXPECT_EQ(holder->sourceRow, phenyl);
    }
    EXPECT_EQ(expanded.table[phenyl].atom_code.atomic_num, 6);
    if (repairtest::haveRdkit()) {
        // This reads the host table, which still holds the unexpanded Ph row.
        EXPECT_EQ(repairtest::rdkitSmiles(host.table), "Cc1ccccc1");
    }
}

// Canonical SMILES of every record of an SDfile, as RDKit reads them.
std::vector<std::string> rdkitSdfSmiles(const std::string& sdfile)
{
    ctdata::ScratchFile file(".sdf");
    file.write(sdfile);
    // The script is handed to the shell inside double quotes, so it may use single quotes only. A
    // record that cannot be read prints a word instead of being left out, which keeps the lines in
    // step with the expected list.
    const std::string script = "import sys\nfrom rdkit import Chem\n"
                               "for m in Chem.SDMolSupplier(sys.argv[1]):\n"
                               "    print(Chem.MolToSmiles(m) if m else 'unreadable')\n";
    // Error output is discarded. If the script fails, the list comes back short and the caller's
    // comparison shows it.
    std::istringstream output(ctdata::run("/usr/bin/python3 -c \"" + script + "\" " + file.path() + " 2>/dev/null"));
    std::vector<std::string> smiles;
    for (std::string line; std::getline(output, line);)
        smiles.push_back(line);
    return smiles;
}

// The SDfile of the page's molecules, or of their R-group values.
std::string pageSdfile(Talvo::Document::Page& page, bool values)
{
    // The molecules are made from the page's tables here, so this must come before they are asked
    // for below.
    Talvo::ExtractionData::PageExtractionDataBuilder::build(&page);
    std::ostringstream sdfile;
    IO::Mdl::MdlSdfileWriter writer;
    writer.setStream(sdfile);
    writer.reset();
    for (CT::InterpretedMolCT& molecule : page.getPageExtractionDataHolder()->getMolecules()) {
        if (!values) {
            writer.setMolCT(molecule, true);
            EXPECT_TRUE(writer.writeMolecule());
            continue;
        }
        const CT::MolCTGenericDescriptor& groups = molecule.getGenericDescriptor();
        // R-group numbers start at 1, the values within a group at 0.
        for (int id = 1; id <= groups.rgroupCount(); ++id)
            for (int k = 0; k < groups.getRgroupSubstitutionCount(id); ++k) {
                const CT::MolCT* fragment = groups.getRgroupSubstitution(id, k).first;
                // A value may come without a structure, and then there is nothing to write.
                if (!fragment)
                    continue;
                CT::InterpretedMolCT copy;
                // The writer is given an InterpretedMolCT but the fragment is a plain MolCT, so
                // only the base part of a fresh object is assigned.
                copy.MolCT::operator=(*fragment);
                writer.setMolCT(copy, true);
                EXPECT_TRUE(writer.writeMolecule());
            }
    }
    return sdfile.str();
}

TEST_F(ExpanderTest, PageMoleculesReadBackInRdkit)
{
    if (!repairtest::haveRdkit())
        GTEST_SKIP() << "python3-rdkit is missing";
    struct Case {
        const char* label;
        int lowered;
        bool fromDatabase;
        const char* smiles;
    };
    // Every label hangs on one carbon, which is the first C of each SMILES. "8r" has to be read as
    // Br, and "NHz" with its last character lowered as NH2; the other two enter as database codes.
    const Case cases[] = {
        {"Ph", -1, true, "Cc1ccccc1"},
        {"8r", -1, false, "CBr"},
        {"OMe", -1, true, "COC"},
        {"NHz", 2, false, "CN"},
    };
    Talvo::Document::Document document;
    Talvo::Document::Page* page = document.addPage();
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        Table host;
        const int carbon = host.row(6, 0, 10);
        int labelled = -1;
        if (c.fromDatabase) {
            labelled = host.row(codeOf(c.label), 80, 10);
            host.table.CalcAtomLabels(-1, -1, nullptr);
        } else {
            // Such a row starts with code -2 and has only its text and character boxes to go by.
            labelled = labelRow(host, c.label, 80, c.lowered);
        }
        host.bond(carbon, labelled);
        page->getChemStrucTables().push_back(host.table);
        expected.push_back(c.smiles);
    }
    const std::string sdfile = pageSdfile(*page, false);
    // The vectors are compared whole, so the molecules must come out in the order in which the
    // tables were added.
    EXPECT_EQ(rdkitSdfSmiles(sdfile), expected) << sdfile;
}

TEST_F(ExpanderTest, CorrectedLabelsAndCoordinates)
{
    Table host;
    const int carbon = host.row(6, 0, 10);
    const int bromine = labelRow(host, "8r", 80);
    host.bond(carbon, bromine);
    host.table[carbon].GetBond(bromine)->SetBondLine(
        BondLine(false, false, BasicPoint<int>(0, 10), BasicPoint<int>(78, 10), 1));
    host.table[bromine].GetBond(carbon)->SetBondLine(
        BondLine(false, false, BasicPoint<int>(0, 10), BasicPoint<int>(78, 10), 1));
    // Moved far away after the bond lines are set, so the right position can only come from the
    // label and the line's end.
    host.table[bromine].atom_coord = BasicPoint<int>(300, 300);
    Expanded expanded(host.table);
    expanded.run();
    const AtomInStr& row = expanded.table[bromine];
    EXPECT_EQ(row.atom_code.atomic_num, 35);
    EXPECT_EQ(row.display_name, "Br");
    // The bond ends at the B: the atom sits at its box centre.
    EXPECT_EQ(row.atom_coord, BasicPoint<int>(86, 9));
    // The label was resolved, so it must not be recorded as unrecognised as well.
    EXPECT_EQ(expanded.holder.getAtomUnrecognizedDataHolder(bromine, false), nullptr);
}

TEST_F(ExpanderTest, CoordinatesMoveOnlyForOneEndingCharacter)
{
    ChemStrucTable table;
    // Builds three equal rows in which no, one and both characters have a bond ending at them.
    for (int ending = 0; ending < 3; ++ending) {
        AtomInStr row(-2, 0);
        row.SetCoord(500, 500);
        row.atom_label.text = "NH";
        row.atom_label.characters.resize(2);
        row.atom_label.characters[0].box = BasicBox<int>(BasicPoint<int>(0, 0), BasicPoint<int>(13, 19));
        row.atom_label.characters[1].box = BasicBox<int>(BasicPoint<int>(16, 0), BasicPoint<int>(29, 19));
        for (int k = 0; k < ending; ++k)
            row.atom_label.characters[static_cast<size_t>(k)].nearestConnections.insert(k);
        table.AddAtom(row);
    }
    // An element row without any label, which the fixer has to get past.
    table.AddAtom(AtomInStr(6, 0));
    CTAtomCoordinateFixer(&table).fix();
    EXPECT_EQ(table[0].atom_coord, BasicPoint<int>(500, 500));
    // With one ending character the row moves to the centre of the N box, 0-13 by 0-19, which is
    // 6,9. With none or two the place is unclear and the row stays at 500,500.
    EXPECT_EQ(table[1].atom_coord, BasicPoint<int>(6, 9));
    EXPECT_EQ(table[2].atom_coord, BasicPoint<int>(500, 500));
    // A null table is accepted and nothing is done.
    CTAtomCoordinateFixer(nullptr).fix();
}

TEST_F(ExpanderTest, RgroupDefinitionsFromLinkedBlocks)
{
    Ocr::TextBlock first = repairtest::block({"R1 = Me"});
    Ocr::TextBlock second = repairtest::block({"R1 = Et"});
    // The blocks are parsed before they are linked to a table. The tables refer to them by
    // address, so the blocks have to outlive every expansion in this test.
    RTextParser parser;
    ASSERT_TRUE(parser.ParseRTextBlock(&first));
    ASSERT_TRUE(parser.ParseRTextBlock(&second));
    struct Case {
        std::vector<Ocr::TextBlock*> blocks;
        size_t values;
    };
    // Both blocks define R1, so linking both must give one entry with two values and not two
    // entries.
    const Case cases[] = {{{&first}, 1}, {{&first, &second}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        Table host;
        const int carbon = host.row(6, 0, 0);
        const int r = host.row(codeOf("R1"), 80, 0);
        host.bond(carbon, r);
        host.table.CalcAtomLabels(-1, -1, nullptr);
        ASSERT_EQ(host.table[r].display_name, "R1");
        for (Ocr::TextBlock* block : c.blocks)
            host.table.AddTextBlock(block);
        Expanded expanded(host.table);
        expanded.run();
        const RgroupData* data = expanded.holder.getRgroupData();
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(data->entries.size(), 1u);
        EXPECT_EQ(data->entries[0].label.text, "R1");
        ASSERT_EQ(data->entries[0].substituents.size(), c.values);
        // The first value is Me from the first block, which shows that values keep the order in
        // which the blocks were linked.
        const ChemStrucTable& methyl = *data->entries[0].substituents[0];
        ASSERT_EQ(methyl.nr_atoms, 1);
        EXPECT_EQ(methyl[0].atom_code.atomic_num, 6);
        ASSERT_EQ(methyl.atts.size(), 1u);
        // The attachment counts rows from 1, so 1 means row 0 of this one-atom table.
        EXPECT_EQ(methyl.atts[0].atom_bonded, 1);
        if (c.values == 2) {
            EXPECT_EQ(data->entries[0].substituents[1]->nr_atoms, 2);
        }
        // There is one element for each table row, holding the index of its definition or -1 for a
        // row that is no R-group.
        ASSERT_GT(data->rowEntries.size(), static_cast<size_t>(r));
        EXPECT_EQ(data->rowEntries[static_cast<size_t>(r)], 0);
        EXPECT_EQ(data->rowEntries[static_cast<size_t>(carbon)], -1);
        // A defined R-group is not listed among the unrecognised labels.
        EXPECT_EQ(expanded.holder.getAtomUnrecognizedDataHolder(r, false), nullptr);
    }
}

TEST_F(ExpanderTest, RgroupValuesOfEveryKind)
{
    Table host;
    // The host stays empty, as expandRgroup works from the value it is given.
    Expanded expanded(host.table);
    ChemStrucTable chain;
    chain.AddAtom(AtomInStr(8, 0));
    struct Case {
        RSubsStruc value;
        // An integer or a plain text has no structure, and the call then returns null.
        int rows; // -1: no table
        int firstCode;
    };
    // Code 3999 has no structure to copy and still gives a single carbon, so the value is not
    // lost.
    Case cases[] = {
        {RSubsStruc("Cl", RSubsStruc::DatabaseCode, 17), 1, 17},
        {RSubsStruc("Me", RSubsStruc::DatabaseCode, codeOf("Me")), 1, 6},
        {RSubsStruc("??", RSubsStruc::DatabaseCode, 3999), 1, 6},
        {RSubsStruc("OH", chain), 1, 8},
        {RSubsStruc("3", RSubsStruc::Integer, 3), -1, 0},
        {RSubsStruc("text", RSubsStruc::Text, 0), -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.text);
        // The caller owns the table that is returned.
        const std::unique_ptr<ChemStrucTable> made = expanded.expander.expandRgroup(c.value);
        if (c.rows < 0) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(made->nr_atoms, c.rows);
        EXPECT_EQ((*made)[0].atom_code.atomic_num, c.firstCode);
        // Each value that becomes a table has exactly one attachment, a single bond on its first
        // row. The hand-built oxygen chain was given none, so the expander adds it.
        ASSERT_EQ(made->atts.size(), 1u);
        EXPECT_EQ(made->atts[0].atom_bonded, 1);
        EXPECT_EQ(made->atts[0].order, 1);
    }
}

TEST_F(ExpanderTest, UnrecognisedLabelsAreRecorded)
{
    Table host;
    const int carbon = host.row(6, 0, 0);
    const int unknown = labelRow(host, "Qz", 80);
    host.bond(carbon, unknown);
    // The characters keep their entries but lose their positions, so the label has to be judged
    // without any geometry.
    for (AtomLabel::AtomLabelCharacterType& entry : host.table[unknown].atom_label.characters)
        entry.box = BasicBox<int>();
    Expanded expanded(host.table);
    expanded.run();
    const AtomUnrecognizedDataHolder* holder = expanded.holder.getAtomUnrecognizedDataHolder(unknown, false);
    ASSERT_NE(holder, nullptr);
    // The record takes both the symbol and the label with its two character entries, while the row
    // goes on showing the same text.
    EXPECT_EQ(holder->symbol, "Qz");
    EXPECT_EQ(holder->label.text, "Qz");
    EXPECT_EQ(holder->label.characters.size(), 2u);
    EXPECT_EQ(expanded.holder.getAtomUnrecognizedDataHolder(carbon, false), nullptr);
    EXPECT_EQ(expanded.table[unknown].display_name, "Qz");
}

TEST_F(ExpanderTest, ShortLabelBecomesAnRgroupName)
{
    Table host;
    const int carbon = host.row(6, 0, 0);
    const int r = labelRow(host, "RI", 80);
    host.bond(carbon, r);
    Expanded expanded(host.table);
    expanded.expander.preExpand();
    const AtomInStr& row = expanded.table[r];
    // All three texts of the row must change together, or later steps would see different names
    // for one atom.
    EXPECT_EQ(row.display_name, "R1");
    EXPECT_EQ(row.atom_label.text, "R1");
    EXPECT_EQ(row.unrecognnized_SA_label, "R1");
}

TEST_F(ExpanderTest, EmptyTablePassesEveryStep)
{
    Ocr::TextBlock text = repairtest::block({"R1 = Me"});
    RTextParser parser;
    ASSERT_TRUE(parser.ParseRTextBlock(&text));
    ChemStrucTable empty;
    // No rows and no text block: no R-group data is created at all, so the pointer stays null.
    Expanded plain(empty);
    plain.run();
    EXPECT_EQ(plain.table.nr_atoms, 0);
    EXPECT_EQ(plain.holder.getRgroupData(), nullptr);
    EXPECT_EQ(plain.holder.unrecognizedHolderCount(), 0u);
    EXPECT_EQ(plain.holder.superatomHolderCount(), 0u);

    // A linked block still gives its definition when the table has no rows. The row list is then
    // empty, so a reader must check its size before using a row number.
    empty.AddTextBlock(&text);
    Expanded linked(empty);
    linked.run();
    EXPECT_EQ(linked.table.nr_atoms, 0);
    ASSERT_NE(linked.holder.getRgroupData(), nullptr);
    ASSERT_EQ(linked.holder.getRgroupData()->entries.size(), 1u);
    EXPECT_EQ(linked.holder.getRgroupData()->entries[0].substituents.size(), 1u);
    EXPECT_TRUE(linked.holder.getRgroupData()->rowEntries.empty());

    // With neither a table nor a holder each of these calls must return without doing anything.
    CTExpander unset(nullptr, nullptr);
    unset.preExpand();
    unset.expandSuperatoms();
    unset.expandRgroups();
    unset.expandUnrecognizedAtoms();
    unset.setUnrecognizedSALabelsinSubCT(nullptr);
}

TEST_F(ExpanderTest, RgroupAtomsAreNeverReplaced)
{
    Table host;
    const int carbon = host.row(6, 0, 0);
    const int phenyl = host.row(codeOf("Ph"), 80, 0);
    const int generic = host.row(4000, 160, 0);
    host.bond(carbon, phenyl);
    host.bond(carbon, generic);
    Expanded expanded(host.table);
    expanded.expander.expandSuperatoms();
    // Ph adds five rows to the three drawn. The row of code 4000 stays in place and gets no
    // record.
    EXPECT_EQ(expanded.table.nr_atoms, 8);
    EXPECT_EQ(expanded.table[generic].atom_code.atomic_num, 4000);
    EXPECT_EQ(expanded.holder.getAtomSuperatomDataHolder(generic), nullptr);
}

TEST(AtomDataHolder, SymbolAndLabelAgreeIgnoringCase)
{
    AtomLabel upper;
    upper.text = "NH2";
    AtomLabel other;
    other.text = "OMe";
    struct Case {
        const char* symbol;
        const AtomLabel* label;
        const char* keptSymbol;
        const char* keptLabel;
    };
    // The symbol is set first. A label that differs from it in more than case is refused and stays
    // empty; with an empty symbol the label is accepted. Where both are kept, each retains its own
    // spelling.
    const Case cases[] = {
        {"nh2", &upper, "nh2", "NH2"},
        {"NH2", &other, "NH2", ""},
        {"", &other, "", "OMe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        AtomUnrecognizedDataHolder holder;
        holder.setAtomSymbol(c.symbol);
        holder.setAtomLabel(*c.label);
        EXPECT_EQ(holder.symbol, c.keptSymbol);
        EXPECT_EQ(holder.label.text, c.keptLabel);
    }
    AtomUnrecognizedDataHolder labelled;
    labelled.setAtomLabel(upper);
    // The same rule the other way round: a symbol that does not fit the label already present is
    // refused.
    labelled.setAtomSymbol("Qz");
    EXPECT_EQ(labelled.symbol, "");
    labelled.setAtomSymbol("nH2");
    EXPECT_EQ(labelled.symbol, "nH2");

    CTDataHolder data;
    // The second argument asks for a missing holder to be made. A negative row gives null even so.
    EXPECT_EQ(data.getAtomSuperatomDataHolder(-1, true), nullptr);
    EXPECT_EQ(data.getAtomSuperatomDataHolder(2, false), nullptr);
    ASSERT_NE(data.getAtomSuperatomDataHolder(2, true), nullptr);
    // Asking for row 2 alone makes the list 12 long, so the count is not the number of holders
    // asked for.
    EXPECT_EQ(data.superatomHolderCount(), 12u);
}

// A record with three attachment rows, drawn with three neighbours.
class ThreePointExpansionTest : public repairtest::SeedRecordsTest {
protected:
    void SetUp() override
    {
        // The base fixture has to be ready before records are made and a database is opened.
        SeedRecordsTest::SetUp();
        // Three carbons, and each of them is an attachment row, numbered from 1.
        chemtexttest::SeedRecord seed{"Tri", "three-point", "superatom_group", 1600, 3, "", 0,
                                      0,     {6, 6, 6},     {1, 2, 3},         {}};
        chemtexttest::SeedRecord nested{"Nst", "nested", "superatom_group", 1601, 1, "", 0, 0, {6, 6}, {1}, {}};
        // This record has no rows of its own and only names O as its equivalent, whose record
        // comes next.
        chemtexttest::SeedRecord oxo{"Ox", "oxo", "superatom_atom", 1602, 2, "O", 0, 0, {}, {}, {}};
        chemtexttest::SeedRecord oxygen{"O", "oxygen", "atom", 8, 2, "", 0, 0, {8}, {1}, {}};
        std::vector<SuperAtom> records;
        // The order of this list is used below, where records[1] has to be the nested record.
        for (const chemtexttest::SeedRecord& each : {seed, nested, oxo, oxygen}) {
            records.push_back(chemtexttest::makeRecord(each));
            chain(records.back());
        }
        // The second row of the nested record is the three-point record.
        records[1].subcon_tab[1].atom_code = AtomCode(1600);
        // Opened last, when the rows are chained and the nested code has been put in.
        openDatabase(records);
    }
};

TEST_F(ThreePointExpansionTest, NestedRecordsExpandBeforeTheMerge)
{
    Table host;
    const int carbon = host.row(6, 0, 0);
    const int nested = host.row(1601, 80, 0);
    host.bond(carbon, nested);
    Expanded expanded(host.table);
    expanded.expander.expandSuperatoms();
    // The nested record is a carbon and a three-carbon record, four carbons in all. The first
    // takes the superatom's row and three are appended, which makes five rows with the drawn
    // carbon.
    ASSERT_EQ(expanded.table.nr_atoms, 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(expanded.table[k].atom_code.atomic_num, 6) << k;
    const AtomSuperatomDataHolder* root = expanded.holder.getAtomSuperatomDataHolder(nested);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->kind, 1);
    // The rows of the inner record are listed under the outer row, so the record has a single
    // level and no trace of code 1600.
    EXPECT_EQ(root->members, (std::list<int>{2, 3, 4}));
    for (int made = 2; made < 5; ++made) {
        ASSERT_NE(expanded.holder.getAtomSuperatomDataHolder(made), nullptr);
        EXPECT_EQ(expanded.holder.getAtomSuperatomDataHolder(made)->kind, 2);
        EXPECT_EQ(expanded.holder.getAtomSuperatomDataHolder(made)->sourceRow, nested);
    }
}

TEST_F(ThreePointExpansionTest, ElementUnderAnotherNameBecomesThatElement)
{
    Table host;
    const int carbon = host.row(6, 0, 0);
    const int oxo = host.row(1602, 80, 0);
    host.bond(carbon, oxo);
    Expanded expanded(host.table);
    expanded.expander.expandSuperatoms();
    ASSERT_EQ(expanded.table.nr_atoms, 2);
    EXPECT_EQ(expanded.table[oxo].atom_code.atomic_num, 8);
    EXPECT_EQ(expanded.table[oxo].display_name, "O");
    // The row is changed in place and no rows are made, so there is nothing to record as an
    // expansion.
    EXPECT_EQ(expanded.holder.superatomHolderCount(), 0u);
}

TEST_F(ThreePointExpansionTest, UnknownSuperatomCodeKeepsItsNameAsUnrecognisedLabel)
{
    Table host;
    const int carbon = host.row(6, 0, 0);
    const int unknown = host.row(6, 80, 0);
    host.bond(carbon, unknown);
    // The code is written straight into a carbon row, so the name set next is the only text known
    // for it. No record has this code.
    host.table[unknown].atom_code.atomic_num = 1700;
    host.table[unknown].setDisplayName("Uk");
    Expanded expanded(host.table);
    expanded.expander.setUnrecognizedSALabelsinSubCT(&expanded.table);
    // Without a record the label is taken from the row's display name, and the carbon beside it
    // gets none.
    EXPECT_EQ(expanded.table[unknown].unrecognnized_SA_label, "Uk");
    EXPECT_TRUE(expanded.table[carbon].unrecognnized_SA_label.empty());
    expanded.table[unknown].atom_code.atomic_num = 1600;
    expanded.expander.setUnrecognizedSALabelsinSubCT(&expanded.table);
    // Now the code has a record and its name wins over the display name, replacing the label set
    // before.
    EXPECT_EQ(expanded.table[unknown].unrecognnized_SA_label, "Tri");
}

TEST_F(ThreePointExpansionTest, FurtherAttachmentsTakeTheNearestBonds)
{
    Table host;
    const int centre = host.row(1600, 1000, 1000);
    const int left = host.row(6, 920, 1000);
    const int right = host.row(6, 1080, 1000);
    // This neighbour is 1200 away, against 80 for the other two.
    const int far = host.row(6, 1000, 2200);
    host.bond(centre, left);
    host.bond(centre, right);
    host.bond(centre, far);
    // Short chains keep the mean bond length, and so the placed record, small.
    int previousLeft = left;
    int previousRight = right;
    // Twenty more bonds of 80 bring the mean length to (22 * 80 + 1200) / 23, about 129. With the
    // first three bonds alone it would be about 453.
    for (int k = 1; k <= 10; ++k) {
        const int l = host.row(6, 920 - 80 * k, 1000);
        const int r = host.row(6, 1080 + 80 * k, 1000);
        host.bond(previousLeft, l);
        host.bond(previousRight, r);
        previousLeft = l;
        previousRight = r;
    }
    const int n = host.table.nr_atoms;
    Expanded expanded(host.table);
    expanded.expander.expandSuperatoms();
    const ChemStrucTable& table = expanded.table;
    // The centre row becomes the first attachment row, so two of the record's three rows are
    // appended at n and n + 1.
    ASSERT_EQ(table.nr_atoms, n + 2);
    const int second = n;
    const int third = n + 1;
    // The far neighbour keeps its bond to the first attachment row.
    EXPECT_TRUE(table.BondBtw(centre, far));
    EXPECT_FALSE(table.BondBtw(centre, left));
    EXPECT_FALSE(table.BondBtw(centre, right));
    EXPECT_TRUE(table.BondBtw(centre, second));
    EXPECT_TRUE(table.BondBtw(second, third));
    // Between two truth values != means exactly one. With the two lines after it, the second and
    // third rows must each take one neighbour, and not the same one.
    EXPECT_TRUE(table.BondBtw(second, left) != table.BondBtw(second, right));
    EXPECT_TRUE(table.BondBtw(third, left) != table.BondBtw(third, right));
    EXPECT_TRUE(table.BondBtw(second, left) != table.BondBtw(third, left));
    // The second took the nearer of the two.
    const int taken = table.BondBtw(second, left) ? left : right;
    const int other = taken == left ? right : left;
    EXPECT_LE(table[second].atom_coord.distance(table[taken].atom_coord),
              table[second].atom_coord.distance(table[other].atom_coord));
    const AtomSuperatomDataHolder* root = expanded.holder.getAtomSuperatomDataHolder(centre);
    ASSERT_NE(root, nullptr);
    // The first attachment row is the replaced row itself and is not among its own members.
    EXPECT_EQ(root->members, (std::list<int>{second, third}));
}

// A record with a sub-structure but no attachment rows, whose equivalent has
// one: the expander does not go on to the equivalent.
class LetterlessRecordTest : public repairtest::SeedRecordsTest {
protected:
    void SetUp() override
    {
        SeedRecordsTest::SetUp();
        // Two rows, N and C, but an empty list of attachment rows; the equivalent Oy has O and C
        // with row 1 as attachment. The different first elements show which record was used.
        chemtexttest::SeedRecord letterless{"Nx", "letterless", "superatom_group", 1610, 1, "Oy", 0, 0, {7, 6}, {}, {}};
        chemtexttest::SeedRecord lettered{"Oy", "lettered", "superatom_group", 1611, 1, "", 0, 0, {8, 6}, {1}, {}};
        // This database takes the place of the seed one, so R1 needs its own record here for a row
        // to be drawn with its code.
        chemtexttest::SeedRecord rgroup{"R1", "generic group", "superatom_general", RgroupCode, 1, "", 0, 0, {}, {},
                                        {}};
        std::vector<SuperAtom> records;
        for (const chemtexttest::SeedRecord& each : {letterless, lettered, rgroup}) {
            records.push_back(chemtexttest::makeRecord(each));
            chain(records.back());
        }
        openDatabase(records);
    }

    // There is no definition outside the class, so it may be used by value only; binding a
    // reference to it would fail to link.
    static const int RgroupCode = 1240;
};

TEST_F(LetterlessRecordTest, SuperatomRowStaysWhileExpandRowTakesTheEquivalent)
{
    Table host;
    const int carbon = host.row(6, 0, 10);
    const int letterless = host.row(1610, 80, 10);
    host.bond(carbon, letterless);
    host.table.CalcAtomLabels(-1, -1, nullptr);

    Expanded expanded(host.table);
    expanded.expander.expandSuperatoms();
    ASSERT_EQ(expanded.table.nr_atoms, 2);
    // The row keeps its code, gets no expansion record, and carries its name as an unrecognised
    // label instead.
    EXPECT_EQ(expanded.table[letterless].atom_code.atomic_num, 1610);
    EXPECT_EQ(expanded.holder.getAtomSuperatomDataHolder(letterless), nullptr);
    EXPECT_EQ(expanded.table[letterless].unrecognnized_SA_label, "Nx");

    // The table's own expansion goes on to the equivalent's sub-structure.
    ChemStrucTable own = host.table;
    own.Expand(true, true);
    // O and C from the equivalent replace the one superatom row, so two rows become three and the
    // drawn carbon ends up in C-O-C.
    ASSERT_EQ(own.nr_atoms, 3);
    EXPECT_EQ(own[letterless].atom_code.atomic_num, 8);

    // The checks above do not need RDKit and have already run when the test is skipped here.
    if (!repairtest::haveRdkit())
        GTEST_SKIP() << "python3-rdkit is missing";
    Talvo::Document::Document document;
    Talvo::Document::Page* page = document.addPage();
    page->getChemStrucTables().push_back(host.table);
    // The kept row is written as an aliased, unrecognised atom.
    const std::string sdfile = pageSdfile(*page, false);
    // RDKit reads the kept row as a plain carbon, so its name survives only in the alias lines
    // checked next. The alias counts atoms from 1, which makes row 1 atom 2.
    EXPECT_EQ(rdkitSdfSmiles(sdfile), std::vector<std::string>{"CC"}) << sdfile;
    EXPECT_NE(sdfile.find("A    2\nNx\n"), std::string::npos) << sdfile;
    EXPECT_EQ(repairtest::rdkitSmiles(own), "COC");
}

TEST_F(LetterlessRecordTest, RgroupValueCopiesTheSubstructure)
{
    Table host;
    Expanded expanded(host.table);
    const std::unique_ptr<ChemStrucTable> made =
        expanded.expander.expandRgroup(RSubsStruc("Nx", RSubsStruc::DatabaseCode, 1610));
    ASSERT_NE(made, nullptr);
    // The value takes the record's own N and C, not the O and C of its equivalent.
    ASSERT_EQ(made->nr_atoms, 2);
    EXPECT_EQ((*made)[0].atom_code.atomic_num, 7);
    EXPECT_EQ((*made)[1].atom_code.atomic_num, 6);
    // The record names no attachment row, so the value gets a single bond on its first row.
    ASSERT_EQ(made->atts.size(), 1u);
    EXPECT_EQ(made->atts[0].order, 1);
    EXPECT_EQ(made->atts[0].atom_bonded, 1);

    if (!repairtest::haveRdkit())
        GTEST_SKIP() << "python3-rdkit is missing";
    Ocr::TextBlock text = repairtest::block({"R1 = Nx"});
    RTextParser parser;
    ASSERT_TRUE(parser.ParseRTextBlock(&text));
    Table drawn;
    const int carbon = drawn.row(6, 0, 10);
    const int r = drawn.row(RgroupCode, 80, 10);
    drawn.bond(carbon, r);
    drawn.table.CalcAtomLabels(-1, -1, nullptr);
    // The link to the parsed text is what gives the drawn R1 its value when the page is built.
    drawn.table.AddTextBlock(&text);
    Talvo::Document::Document document;
    Talvo::Document::Page* page = document.addPage();
    page->getChemStrucTables().push_back(drawn.table);
    // With true the SDfile holds the R-group values and not the drawn molecule. The one value is N
    // bonded to C, which RDKit writes as CN.
    const std::string sdfile = pageSdfile(*page, true);
    EXPECT_EQ(rdkitSdfSmiles(sdfile), std::vector<std::string>{"CN"}) << sdfile;
}

} // namespace
