#pragma once

// From a structure table to a connection table: what a row becomes as an
// atom and a drawn bond as stereo codes, shared by every adapter that turns
// tables into connection tables, and the adapter for the sub-structure
// tables of superatom records.

class AtomInStr;
class BondedTo;
class ChemStrucTable;

namespace CT {
class MolCT;
class SubMolCT;
} // namespace CT

// Adds the atom of row `rowIndex` (from 0): type 1, the row's element and
// charge, position (x, -y). The atom must get id rowIndex + 1; otherwise it
// is removed again and false is answered.
bool adaptTableRowAtom(CT::MolCT& molCT, const AtomInStr& row, int rowIndex);

// The two stereo codes of a bond drawn as the connection: plain for bonds of
// order above 1, else from the line style.
void adaptTableBondStereo(CT::MolCT& molCT, int bond, const BondedTo& connection);

namespace ChemicalFormulas {

// Turns a superatom record's sub-structure table into a connection table:
// atoms, bonds with their stereo codes, the record's attachment points at
// character position -1, then the hydrogen bonds.
class SubCTAdapter {
public:
    void setChemStrucTable(const ChemStrucTable* table) { mpTable = table; }
    void setMolCT(CT::SubMolCT* molCT) { mpMolCT = molCT; }

    void adapt();

    void init();
    void adaptAtoms();
    void adaptBonds();
    void adaptMolProperties();
    void adaptExtra() { }

private:
    const ChemStrucTable* mpTable = nullptr; // not owned
    CT::SubMolCT* mpMolCT = nullptr;         // not owned
};

} // namespace ChemicalFormulas
