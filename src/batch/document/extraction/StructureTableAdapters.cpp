/*
 * Builds a connection table from a recognised structure table, including labels, superatoms,
 * R-groups, drawn bond lines and condensed formulas. BaseCTAdapter::adapt drives the run: init
 * clears the molecule and expands the table, atoms and bonds follow, then the extras that depend
 * on both, and last the molecule's properties. The atom, bond and label adapters share the row,
 * the molecule and the bond numbers through plain pointers that are set before use and dropped at
 * the end. Throughout, table rows count from 0 and atom numbers from 1, so row k is atom k + 1.
 */
#include "batch/document/extraction/StructureTableAdapters.h"

#include "batch/chemtext/SubCTAdapter.h"
#include "batch/document/model/InterpretedMolCT.h"
#include "batch/structuretable/CTExpander.h"
#include "batch/structuretable/ChemStrucTable.h"
#include "molgraph/ct/SubMolCT.h"
#include "molgraph/ct/Valence.h"
#include "molgraph/operators/MolCTOperators.h"

#include <cstring>

namespace {

typedef Graphics::Primitives::Rectangle<float> RectangleType;

// An inclusive pixel box as a rectangle whose y + height is the box's y min.
RectangleType boxToRectangle(const BasicBox<int>& box)
{
    // The cast to long long comes before the subtraction so that extreme coordinates do not
    // overflow an int. A box of x 10 to 19 and y 100 to 119 becomes x 10, y 80, width 10, height
    // 20.
    const float width = static_cast<float>(static_cast<long long>(box.xMax) - box.xMin + 1);
    const float height = static_cast<float>(static_cast<long long>(box.yMax) - box.yMin + 1);
    return RectangleType(static_cast<float>(box.xMin), static_cast<float>(box.yMin) - height, width, height);
}

// A fragment with atoms read from the row's label.
const CT::SubMolCT* formulaFragment(const AtomInStr& row)
{
    // A fragment without atoms counts as no fragment, so its row is treated as an ordinary atom.
    return row.formula_molct && row.formula_molct->atomCount() > 0 ? row.formula_molct : nullptr;
}

bool carriesFormula(const ChemStrucTable& table, int row)
{
    // The range tests come before the row is indexed, since connections may name a row that the
    // table does not hold.
    return table.isRow(row) && static_cast<size_t>(row) < table.atoms.size() && formulaFragment(table[row]);
}

int rowCount(const ChemStrucTable& table)
{
    // The stated atom count and the stored rows may differ; the smaller one keeps later indexing
    // within the vector.
    return std::min(table.nr_atoms, static_cast<int>(table.atoms.size()));
}

bool isAllowedUnrecognizedText(const std::string& text)
{
    // Empty text passes. The cast below is needed because char may be signed, which would make
    // bytes above 127 negative and slip past the first test.
    static const char* const punctuation = "()*+,-./:=?[\\]";
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u > 127)
            return false;
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
            continue;
        // strchr also finds the string's terminator, so a zero character would pass as punctuation
        // without its own test.
        if (c == '\0' || !std::strchr(punctuation, c))
            return false;
    }
    return true;
}

void setSuperatomLabel(CT::MolCT& molecule, int atom, const std::string& text)
{
    CT::FormattedLabel label;
    label.setSymbol(text);
    molecule.setSuperatomFormattedLabel(atom, label);
}

} // namespace

// ---- bond numbers ----------------------------------------------------------

void BondNumberMatrix::build(const ChemStrucTable& table)
{
    // Numbers the bonds between ordinary rows in the order in which adaptBonds visits them: by
    // row, higher partners only, rows with a formula left out on both sides. Connections 0-1, 0-2
    // and 1-2 get 1, 2 and 3. A change to either loop's order or filter needs the same change in
    // the other.
    const int n = std::max(0, rowCount(table));
    mEntries.clear();
    mSize = n;
    int counter = 1;
    for (int k = 0; k < n; ++k) {
        const AtomInStr& row = table[k];
        if (formulaFragment(row))
            continue;
        for (const BondedTo& connection : row.connections) {
            const int p = connection.atom_row;
            if (p <= k || carriesFormula(table, p))
                continue;
            if (p < n) {
                // Stored under both orders of the pair, so that a lookup works from either end of
                // the bond.
                mEntries[key(k, p)] = counter;
                mEntries[key(p, k)] = counter;
            }
            ++counter;
        }
    }
}

void BondNumberMatrix::clear()
{
    mEntries.clear();
    mSize = 0;
}

int BondNumberMatrix::get(int k, int p) const
{
    // The result is -1 both for a row outside the matrix and for a pair without a numbered bond,
    // such as one with a formula row.
    if (k < 0 || p < 0 || k >= mSize || p >= mSize)
        return -1;
    const auto found = mEntries.find(key(k, p));
    return found == mEntries.end() ? -1 : found->second;
}

// ---- labels ----------------------------------------------------------------

CT::FormattedLabel& AtomLabelAdapter::adapt()
{
    // Without a source the label comes back empty, which callers use as the sign to fall back on a
    // plain symbol or to set nothing. The returned reference is to the adapter's own label and is
    // overwritten by the next call.
    mLabel.clear();
    if (!mpSource)
        return mLabel;
    mLabel.setSymbol(mpSource->text);
    // Taken after setSymbol, since the positions belong to the symbol just set. The two lists may
    // differ in length, so the loop stops at the shorter; kinds other than 1 and 2 leave the
    // position as it was.
    CT::FormattedLabel::PositionListType& positions = mLabel.getPositions();
    for (size_t i = 0; i < mpSource->characters.size() && i < positions.size(); ++i) {
        const int kind = mpSource->characters[i].kind;
        if (kind == 1)
            positions[i] = CT::FormattedLabel::kRaisedPosition;
        else if (kind == 2)
            positions[i] = CT::FormattedLabel::kLoweredPosition;
    }
    adaptCharacterConnections();
    return mLabel;
}

void AtomLabelAdapter::adaptCharacterConnections()
{
    if (!mpSource || !mpRow || !mpBondNumbers || mAtomId == -1)
        return;
    CT::FormattedLabel::ConnectionListType& groups = mLabel.getConnections();
    // Replaces each character's connection indexes, which count within the row, by the bond
    // numbers of the whole molecule. Indexes without a connection and pairs without a number are
    // dropped.
    for (size_t i = 0; i < mpSource->characters.size(); ++i) {
        const std::set<int>& indexes = mpSource->characters[i].attachedConnections;
        if (indexes.empty())
            continue;
        std::set<int> bonds;
        for (int index : indexes) {
            const BondedTo* connection = mpRow->GetConnection(index);
            if (!connection)
                continue;
            const int number = mpBondNumbers->get(mAtomId - 1, connection->atom_row);
            if (number != -1)
                bonds.insert(number);
        }
        if (i < groups.size())
            groups[i] = bonds;
    }
}

// ---- bonds -----------------------------------------------------------------

bool BaseBondAdapter::adapt()
{
    if (!mpMolCT || !mpConnection || !mpRow || mRowNumber == -1)
        return false;
    // The bond runs from first to second, and the two wedge styles named below start at the
    // partner. For atom 3 connected to row 6 the bond is made from 7 to 3.
    int first = mRowNumber;
    int second = mpConnection->atom_row + 1;
    const int style = mpConnection->style;
    if (style == Ct::SolidWedgeToStart || style == Ct::HashedWedgeToStart) {
        // The row follows the swap, because adaptExtra uses it to decide which end of a drawn line
        // is the start.
        if (mpTable && mpTable->isRow(mpConnection->atom_row) &&
            static_cast<size_t>(mpConnection->atom_row) < mpTable->atoms.size())
            mpRow = &(*mpTable)[mpConnection->atom_row];
        std::swap(first, second);
    }
    // A pair that is already bonded is not bonded again, so a repeated connection returns false
    // and keeps the first bond's order and style.
    if (mpMolCT->atomsToBond(first, second).second) {
        mBondId = -1;
        return false;
    }
    mBondId = mpMolCT->addBond(first, second).first;
    if (mBondId == -1)
        return false;
    mpMolCT->setBondType(mBondId, 1);
    mpMolCT->setBondOrder(mBondId, mpConnection->order);
    // Both steps need a valid bond number, so they come after the bond has been added.
    adaptBondStereo();
    adaptExtra();
    return true;
}

void BaseBondAdapter::adaptBondStereo()
{
    if (!mpMolCT || !mpConnection || mBondId == -1)
        return;
    adaptTableBondStereo(*mpMolCT, mBondId, *mpConnection);
}

void BaseBondAdapter::clear()
{
    mpMolCT = nullptr;
    mpTable = nullptr;
    mpConnection = nullptr;
    mpRow = nullptr;
    mRowNumber = -1;
    mBondId = -1;
}

void InterpretedBondAdapter::adaptExtra()
{
    if (mBondId == -1 || !mpMolCT || !mpConnection || !mpRow)
        return;
    const double rowX = mpRow->atom_coord.x;
    const double rowY = mpRow->atom_coord.y;
    // Copies the drawn lines of the bond, at most one per order, and stops at the first slot that
    // holds no line.
    for (int slot = 0; slot < mpConnection->order && mpConnection->isBondLine(slot); ++slot) {
        const BondLine& line = mpConnection->GetBondLine(slot);
        const BasicPoint<int> ends[2] = {line.GetEndCoord(0), line.GetEndCoord(1)};
        double distance[2];
        for (int e = 0; e < 2; ++e) {
            const double dx = ends[e].x - rowX;
            const double dy = ends[e].y - rowY;
            distance[e] = dx * dx + dy * dy;
        }
        // The end nearer to the row's atom becomes the start. With the atom at 0,0 and ends at
        // 30,0 and 2,0 the squared distances are 900 and 4, so the second end is chosen; a tie
        // keeps the first. Squares suffice for the comparison.
        const int start = distance[1] < distance[0] ? 1 : 0;
        CT::InterpretedBondLineType drawn;
        drawn.mStartX = static_cast<float>(ends[start].x);
        drawn.mStartY = static_cast<float>(ends[start].y);
        drawn.mEndX = static_cast<float>(ends[1 - start].x);
        drawn.mEndY = static_cast<float>(ends[1 - start].y);
        drawn.mStartFree = line.GetEndFree(start);
        drawn.mEndFree = line.GetEndFree(1 - start);
        drawn.mWidth = line.getWidth();
        CT::BondInterpretedPropertyType store = mpMolCT->getBondInterpretedProperty(mBondId);
        store->mLines.push_back(drawn);
        mpMolCT->setBondInterpretedProperty(mBondId, store);
    }
}

// ---- atoms -----------------------------------------------------------------

void BaseAtomAdapter::clear()
{
    // The label adapter's pointer to the bond numbers is left alone: it is set once, in the
    // InterpretedCTAdapter constructor, and has to survive for the next table.
    mpRow = nullptr;
    mpMolCT = nullptr;
    mpTable = nullptr;
    mAtomId = -1;
    mLabelAdapter.mpRow = nullptr;
    mLabelAdapter.mAtomId = -1;
    mLabelAdapter.mpSource = nullptr;
}

void BaseAtomAdapter::setRow(AtomInStr* row, int atomId)
{
    // The label adapter needs the same row and atom, as it resolves connection indexes against
    // them.
    mpRow = row;
    mAtomId = atomId;
    mLabelAdapter.mpRow = row;
    mLabelAdapter.mAtomId = atomId;
}

void InterpretedAtomAdapter::clear()
{
    BaseAtomAdapter::clear();
    mpDataHolder = nullptr;
}

void InterpretedAtomAdapter::adaptExtra()
{
    if (!mpDataHolder || !mpRow || !mpMolCT)
        return;
    const AtomLabel& label = mpRow->atom_label;
    CT::AtomInterpretedPropertyType store = mpMolCT->getAtomInterpretedProperty(mAtomId);
    // Adds what goes beyond the plain atom, one row at a time. The boxes come first, then
    // superatom, R-group and unrecognised text, and last the formula, which appends new atoms to
    // the molecule.
    store->mAtomBox = boxToRectangle(label.box);
    for (size_t i = 0; i < label.text.size(); ++i)
        store->mCharacterBoxes.push_back(boxToRectangle(label.getCharacterBox(static_cast<int>(i))));
    mpMolCT->setAtomInterpretedProperty(mAtomId, store);

    adaptSuperatomRoot();
    adaptRgroupAtom();

    if (AtomUnrecognizedDataHolder* unrecognized = mpDataHolder->getAtomUnrecognizedDataHolder(mAtomId - 1, false)) {
        // Text with a character outside the allowed set is replaced by a question mark. In both
        // cases the atom is marked unrecognised.
        if (isAllowedUnrecognizedText(unrecognized->symbol)) {
            mLabelAdapter.mpSource = &unrecognized->label;
            const CT::FormattedLabel& converted = mLabelAdapter.adapt();
            if (!converted.empty())
                mpMolCT->setAtomFormattedLabel(mAtomId, converted);
            else
                mpMolCT->setAtomSymbol(mAtomId, unrecognized->symbol);
        } else {
            mpMolCT->setAtomSymbol(mAtomId, "?");
        }
        mpMolCT->setUnrecognizedAtom(mAtomId);
    }

    adaptChemicalFormula();
}

void InterpretedAtomAdapter::adaptSuperatomRoot()
{
    if (!mpDataHolder || !mpMolCT)
        return;
    const AtomSuperatomDataHolder* holder = mpDataHolder->getAtomSuperatomDataHolder(mAtomId - 1);
    if (!holder || holder->kind != 1)
        return;
    mLabelAdapter.mpSource = &holder->label;
    const CT::FormattedLabel& converted = mLabelAdapter.adapt();
    if (!converted.empty())
        mpMolCT->setSuperatomFormattedLabel(mAtomId, converted);
    else
        setSuperatomLabel(*mpMolCT, mAtomId, holder->symbol);
    // Members are table rows, hence the 1 added to get atom numbers.
    for (int member : holder->members)
        mpMolCT->addSuperatomChild(mAtomId, member + 1);
}

void InterpretedAtomAdapter::adaptRgroupAtom()
{
    const RgroupData* data = mpDataHolder ? mpDataHolder->getRgroupData() : nullptr;
    const int row = mAtomId - 1;
    if (!data || !mpMolCT || row < 0 || static_cast<size_t>(row) >= data->rowEntries.size())
        return;
    const int entry = data->rowEntries[static_cast<size_t>(row)];
    // An entry of -1 means that the row has no R-group. Otherwise entry 0 gives group 1, entry 1
    // group 2 and so on, while -2 sets the atom's group to -1.
    if (entry == -1)
        return;
    const int rgroupId = entry + 1;
    if (mpMolCT->testAtom(mAtomId)) {
        if (entry == -2)
            mpMolCT->setAtomRgroupId(mAtomId, -1);
        else
            mpMolCT->setAtomRgroupId(mAtomId, rgroupId, true);
    }
    const bool known = entry >= 0 && static_cast<size_t>(entry) < data->entries.size();
    // Entry -2 and entries beyond the list have no label; the null source makes the converted
    // label empty, so the descriptor is not touched for them.
    mLabelAdapter.mpSource = known ? &data->entries[static_cast<size_t>(entry)].label : nullptr;
    const CT::FormattedLabel& converted = mLabelAdapter.adapt();
    if (!converted.empty())
        mpMolCT->getGenericDescriptor().setRgroupFormattedLabel(converted, rgroupId);
}

void InterpretedAtomAdapter::adaptChemicalFormula()
{
    if (!mpRow || !mpMolCT)
        return;
    const CT::SubMolCT* fragment = formulaFragment(*mpRow);
    if (!fragment)
        return;
    // Expands a label such as a condensed formula into real atoms. The fragment is merged in, its
    // atoms become children of the row's atom, and the row's connections are then bonded to the
    // fragment atoms that own the matching characters. adaptBonds has left these connections out.
    const int before = mpMolCT->atomCount();
    const AtomLabel label = mpRow->atom_label;
    CT::Operators::MolCTT<int>::merge(*mpMolCT, mAtomId, *fragment, 1, true, true, false);
    std::map<int, int> merged;
    // The lookup takes only the fragment's atom number, so the map is filled right after the merge
    // it refers to and before another one can follow.
    CT::MolCT::AtomRangeType atoms = fragment->allAtoms();
    for (CT::MolCT::AtomIterator it = atoms.first; it != atoms.second; ++it)
        merged[*it] = CT::Operators::MolCTT<int>::getAtomIdOfMergedMolCT(*it);
    const int after = mpMolCT->atomCount();
    // Atoms above the old count are the merged ones: with 6 before and 9 after, atoms 7, 8 and 9
    // become children.
    for (int atom = before + 1; atom <= after; ++atom)
        mpMolCT->addSuperatomChild(mAtomId, atom);

    mLabelAdapter.mpSource = &label;
    // Held by value, because the groups below are edited and the adapter's own label changes with
    // its next use. The source is reset at once, as it points to a local variable.
    CT::FormattedLabel converted = mLabelAdapter.adapt();
    mLabelAdapter.mpSource = nullptr;
    CT::FormattedLabel::ConnectionListType& groups = converted.getConnections();
    // Bonds at formula rows have no number in the matrix; the groups are emptied and filled with
    // the numbers of the bonds made below.
    for (std::set<int>& group : groups)
        group.clear();
    for (const std::pair<const int, int>& entry : merged) {
        const CT::AtomAttachmentType* attachment = fragment->findAttachment(entry.first);
        if (!attachment || entry.second == -1)
            continue;
        // The attachment names the label character that the fragment atom belongs to, and that
        // character lists the connections that reach it. Positions outside the label are skipped.
        const int c = attachment->mCharacterPosition;
        if (c < 0 || static_cast<size_t>(c) >= label.characters.size())
            continue;
        for (int index : label.characters[static_cast<size_t>(c)].attachedConnections) {
            BondedTo* connection = mpRow->GetConnection(index);
            if (!connection)
                continue;
            mBondAdapter.mpMolCT = mpMolCT;
            mBondAdapter.mpTable = mpTable;
            mBondAdapter.mpRow = mpRow;
            // The bond starts at the merged atom and not at the row's own atom, while the row
            // pointer still supplies the coordinates.
            mBondAdapter.mRowNumber = entry.second;
            mBondAdapter.mpConnection = connection;
            if (mBondAdapter.adapt() && static_cast<size_t>(c) < groups.size())
                groups[static_cast<size_t>(c)].insert(mBondAdapter.mBondId);
        }
    }
    mBondAdapter.clear();
    if (!converted.empty())
        mpMolCT->setSuperatomFormattedLabel(mAtomId, converted);
    else
        setSuperatomLabel(*mpMolCT, mAtomId, mpRow->atom_label.text);
}

// ---- tables ----------------------------------------------------------------

BaseCTAdapter::~BaseCTAdapter() = default;

void BaseCTAdapter::setChemStrucTable(ChemStrucTable* table)
{
    // The bond numbers are computed here and not again in adapt, so the table needs its rows and
    // connections in place before it is set. Null clears them.
    mpTable = table;
    if (mpBondAdapter)
        mpBondAdapter->mpTable = table;
    if (mpAtomAdapter)
        mpAtomAdapter->mpTable = table;
    if (table)
        mBondNumbers.build(*table);
    else
        mBondNumbers.clear();
}

void BaseCTAdapter::setMolCT(CT::MolCT* molCT)
{
    mpMolCT = molCT;
    if (mpAtomAdapter)
        mpAtomAdapter->mpMolCT = molCT;
    if (mpBondAdapter)
        mpBondAdapter->mpMolCT = molCT;
}

void BaseCTAdapter::init()
{
    if (mpMolCT)
        mpMolCT->clear();
}

void BaseCTAdapter::adapt()
{
    // An early return leaves the molecule and the pointers as they were.
    if (!mpTable || !mpMolCT || !mpAtomAdapter || !mpBondAdapter || rowCount(*mpTable) < 1)
        return;
    // The order is fixed: bonds need their atoms, and the extras come after the bonds because
    // formulas append atoms and bonds behind the ones already numbered. Hydrogen bonds are looked
    // for once the molecule is complete.
    init();
    adaptAtoms();
    adaptBonds();
    adaptExtra();
    adaptMolProperties();
    CT::Bond::detectHydrogenBonds(*mpMolCT);
    // All pointers are dropped, so an adapter has to be given a table and a molecule again before
    // another run.
    setChemStrucTable(nullptr);
    setMolCT(nullptr);
    mpAtomAdapter->clear();
    mpBondAdapter->clear();
}

void BaseCTAdapter::adaptAtoms()
{
    const int rows = rowCount(*mpTable);
    for (int k = 0; k < rows; ++k) {
        AtomInStr& row = (*mpTable)[k];
        mpAtomAdapter->setRow(&row, k + 1);
        adaptTableRowAtom(*mpMolCT, row, k);
    }
}

void BaseCTAdapter::adaptBonds()
{
    const int rows = rowCount(*mpTable);
    for (int i = 1; i <= rows; ++i) {
        AtomInStr& row = (*mpTable)[i - 1];
        if (formulaFragment(row))
            continue;
        mpBondAdapter->mRowNumber = i;
        for (BondedTo& connection : row.connections) {
            const int partner = connection.atom_row;
            // i counts from 1 and partner from 0, so this keeps only partners in later rows: for i
            // 3, which is row 2, partner 3 is the first accepted. Each pair is thus bonded from
            // its lower row.
            if (partner < i || partner >= rows || carriesFormula(*mpTable, partner))
                continue;
            // A style that names the partner first moves the row; every
            // connection starts from its own row again.
            mpBondAdapter->mpRow = &row;
            mpBondAdapter->mpConnection = &connection;
            mpBondAdapter->adapt();
        }
    }
}

InterpretedCTAdapter::InterpretedCTAdapter()
{
    std::unique_ptr<InterpretedAtomAdapter> atoms(new InterpretedAtomAdapter());
    // Points to this object's own numbers, so it stays valid while setChemStrucTable rebuilds
    // them.
    atoms->mLabelAdapter.mpBondNumbers = &mBondNumbers;
    mpAtomAdapter = std::move(atoms);
    mpBondAdapter.reset(new InterpretedBondAdapter());
}

InterpretedCTAdapter::~InterpretedCTAdapter() = default;

void InterpretedCTAdapter::init()
{
    // Each run gets a new data holder and expander, so nothing from an earlier table carries over.
    // The atom adapter receives the holder after the expansion steps have run and reads
    // superatoms, R-groups and unrecognised text from it.
    BaseCTAdapter::init();
    mpDataHolder.reset(new CTDataHolder());
    mpExpander.reset(new CTExpander(mpTable, mpDataHolder.get()));
    if (mpExpander->getTable() && mpExpander->getDataHolder()) {
        mpExpander->preExpand();
        mpExpander->expandSuperatoms();
        mpExpander->expandRgroups();
        mpExpander->expandUnrecognizedAtoms();
    }
    mpAtomAdapter->setCTDataHolder(mpDataHolder.get());
}

void InterpretedCTAdapter::adaptMolProperties()
{
    if (!mpTable || !mpMolCT)
        return;
    CT::MoleculeInterpretedPropertyType store = mpMolCT->getMoleculeInterpretedProperty();
    // Stored in the form of boxToRectangle, with y one height above the box; calcFromInsideTable
    // in the builder undoes that shift.
    store->mBounds = boxToRectangle(mpTable->image_box);
    mpMolCT->setMoleculeInterpretedProperty(store);
}

void InterpretedCTAdapter::adaptExtra()
{
    // The group labels enter the descriptor before the atoms refer to the groups by number.
    adaptRgroups();
    const int rows = rowCount(*mpTable);
    for (int i = 0; i < rows; ++i) {
        // adaptAtoms left the adapter on the last row, so the row is set again for each atom.
        mpAtomAdapter->setRow(&(*mpTable)[i], i + 1);
        mpAtomAdapter->adaptExtra();
    }
}

void InterpretedCTAdapter::adaptRgroups()
{
    const RgroupData* data = mpDataHolder ? mpDataHolder->getRgroupData() : nullptr;
    if (!data || !mpMolCT)
        return;
    CT::MolCTGenericDescriptor& descriptor = mpMolCT->getGenericDescriptor();
    for (const RgroupEntry& entry : data->entries) {
        const int id = descriptor.addRgroupLabel(entry.label.text);
        if (id == -1)
            continue;
        for (const std::unique_ptr<ChemStrucTable>& substituent : entry.substituents) {
            if (!substituent)
                continue;
            CT::InterpretedMolCT fragment;
            {
                // A substituent is a table of its own and may hold R-groups in turn, so it gets
                // its own adapter; this one is still in the middle of its run. The scope ends the
                // nested adapter before the fragment is handed on.
                InterpretedCTAdapter nested;
                nested.setChemStrucTable(substituent.get());
                nested.setMolCT(&fragment);
                nested.adapt();
            }
            CT::RgroupConnectionType connection;
            for (const attachment& point : substituent->atts)
                connection.addConnectionCount(point.atom_bonded, 1);
            // A substituent without attachment points is taken as joined once, at its atom 1.
            if (substituent->atts.empty())
                connection.addConnectionCount(1, 1);
            descriptor.addRgroupSubstitution(id, &fragment, connection);
        }
        // Runs once per group, after the last substituent has been added, as it works on the group
        // as a whole.
        descriptor.balanceConnectionCounts(id);
    }
}
