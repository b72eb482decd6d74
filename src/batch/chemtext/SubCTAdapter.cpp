/*
 * Rows and drawn connections of a structure table become atoms and bonds of a connection table.
 * adapt() runs the whole conversion for one sub-structure, and the two free functions translate a
 * single atom and a single bond. The steps share one numbering, row i being atom i + 1, so the
 * target is emptied first and atoms are added before bonds and attachment points. With no table or
 * no target set, adapt() changes nothing.
 */
#include "batch/chemtext/SubCTAdapter.h"

#include "batch/structuretable/ChemStrucTable.h"
#include "molgraph/ct/SubMolCT.h"
#include "molgraph/ct/Valence.h"

bool adaptTableRowAtom(CT::MolCT& molCT, const AtomInStr& row, int rowIndex)
{
    const int atom = molCT.addAtom();
    // adaptBonds derives atom ids from row numbers alone, so an atom kept under another id would
    // be bonded in place of the right one.
    if (atom != rowIndex + 1) {
        molCT.deleteAtom(atom);
        return false;
    }
    molCT.setAtomType(atom, 1);
    molCT.setAtomElement(atom, row.atom_code.atomic_num);
    // An unset charge would land as -4 in the 4-bit field.
    molCT.setAtomCharge(atom, row.atom_code.charge == AtomCode::Unset ? 0 : row.atom_code.charge);
    molCT.setAtomXY(atom, static_cast<float>(row.atom_coord.x), -static_cast<float>(row.atom_coord.y));
    return true;
}

void adaptTableBondStereo(CT::MolCT& molCT, int bond, const BondedTo& connection)
{
    int first = 1;
    int second = 1;
    if (connection.order <= 1) {
        switch (static_cast<int>(connection.style)) {
        case Ct::DashedLine:
        case Ct::HashedLine:
            first = second = 3;
            break;
        case Ct::WavyLine:
            first = 4;
            break;
        // Both wedge directions share a code because adaptBonds has already swapped the atoms of a
        // start wedge.
        case Ct::SolidWedgeToEnd:
        case Ct::SolidWedgeToStart:
            first = 2;
            break;
        case Ct::HashedWedgeToEnd:
        case Ct::HashedWedgeToStart:
            first = 3;
            break;
        default:
            break;
        }
    }
    molCT.setBondStereoDirection1(bond, first);
    molCT.setBondStereoDirection2(bond, second);
}

namespace ChemicalFormulas {

void SubCTAdapter::adapt()
{
    if (!mpTable || !mpMolCT)
        return;
    init();
    adaptAtoms();
    adaptBonds();
    adaptMolProperties();
    adaptExtra();
    CT::Bond::detectHydrogenBonds(*mpMolCT);
}

void SubCTAdapter::init()
{
    if (mpMolCT)
        mpMolCT->clear();
}

void SubCTAdapter::adaptAtoms()
{
    const int rows = static_cast<int>(mpTable->atoms.size());
    for (int row = 0; row < rows; ++row)
        adaptTableRowAtom(*mpMolCT, mpTable->atoms[static_cast<size_t>(row)], row);
}

void SubCTAdapter::adaptBonds()
{
    const int rows = static_cast<int>(mpTable->atoms.size());
    for (int i = 0; i < rows; ++i) {
        const AtomInStr& row = mpTable->atoms[static_cast<size_t>(i)];
        if (row.formula_molct)
            continue;
        for (const BondedTo& connection : row.connections) {
            const int j = connection.atom_row;
            // The lower row makes the bond: one between rows 0 and 2 is added at i = 0 and passed
            // over at i = 2.
            if (j <= i || j >= rows || mpTable->atoms[static_cast<size_t>(j)].formula_molct)
                continue;
            const int style = static_cast<int>(connection.style);
            // A start wedge from row 0 to row 2 is added as atom 3 to atom 1.
            const bool reversed = style == Ct::SolidWedgeToStart || style == Ct::HashedWedgeToStart;
            const int from = reversed ? j + 1 : i + 1;
            const int to = reversed ? i + 1 : j + 1;
            if (mpMolCT->atomsToBond(from, to).second)
                continue;
            const std::pair<int, bool> bond = mpMolCT->addBond(from, to);
            if (!bond.second)
                continue;
            mpMolCT->setBondType(bond.first, 1);
            mpMolCT->setBondOrder(bond.first, connection.order);
            adaptTableBondStereo(*mpMolCT, bond.first, connection);
        }
    }
}

void SubCTAdapter::adaptMolProperties()
{
    for (const attachment& point : mpTable->atts) {
        // atom_bonded serves as an atom id directly, without the + 1 that row numbers need.
        if (mpMolCT->testAtom(point.atom_bonded))
            mpMolCT->addAttachment(point.atom_bonded, 1, -1);
    }
}

} // namespace ChemicalFormulas
