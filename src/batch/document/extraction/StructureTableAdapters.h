#pragma once

// From one structure table to one interpreted connection table: atoms and
// bonds, charges, orders and stereo styles, drawn lines, bounds, label
// geometry, superatoms, R-groups, unrecognised labels and formula fragments.

#include "molgraph/ct/FormattedLabel.h"

#include <memory>
#include <unordered_map>
#include <vector>

class AtomInStr;
class AtomLabel;
class BondedTo;
class ChemStrucTable;
class CTDataHolder;
class CTExpander;

namespace CT {
class MolCT;
}

// Bond numbers of the row pairs of one table, -1 for none.
class BondNumberMatrix {
public:
    // Numbers the connections k -> p with k < p between rows that carry no
    // formula fragment, in the order the adaptation makes their bonds.
    void build(const ChemStrucTable& table);
    void clear();
    int size() const { return mSize; }
    // -1 outside the matrix.
    int get(int k, int p) const;

private:
    long long key(int k, int p) const { return static_cast<long long>(k) * mSize + p; }

    int mSize = 0;
    // The numbered pairs only: a page of thousands of rows has few bonds
    // for its n x n pairs.
    std::unordered_map<long long, int> mEntries;
};

class AtomLabelAdapter {
public:
    // Converts the source label; the result is reused by the next call.
    CT::FormattedLabel& adapt();
    // Groups of characters that bonds attach to, as bond ids.
    void adaptCharacterConnections();

    const AtomLabel* mpSource = nullptr; // not owned
    AtomInStr* mpRow = nullptr;
    int mAtomId = -1;
    const BondNumberMatrix* mpBondNumbers = nullptr; // the owning CT adapter's
    CT::FormattedLabel mLabel;
};

class BaseBondAdapter {
public:
    virtual ~BaseBondAdapter() = default;
    virtual void adaptExtra() {}

    // Makes the bond of the current connection; false when none was made.
    bool adapt();
    void adaptBondStereo();
    void clear();

    CT::MolCT* mpMolCT = nullptr;
    ChemStrucTable* mpTable = nullptr;
    BondedTo* mpConnection = nullptr;
    AtomInStr* mpRow = nullptr; // the partner row for styles 6 and 8
    int mRowNumber = -1; // the first atom's id
    int mBondId = -1;
};

class InterpretedBondAdapter : public BaseBondAdapter {
public:
    // Stores the connection's drawn lines on the bond.
    void adaptExtra() override;
};

class BaseAtomAdapter {
public:
    virtual ~BaseAtomAdapter() = default;
    virtual void setCTDataHolder(CTDataHolder*) {}
    virtual void clear();
    virtual void adaptExtra() {}

    // Sets the row and atom id here and in the label adapter.
    void setRow(AtomInStr* row, int atomId);

    AtomInStr* mpRow = nullptr;
    CT::MolCT* mpMolCT = nullptr;
    ChemStrucTable* mpTable = nullptr;
    int mAtomId = -1;
    AtomLabelAdapter mLabelAdapter;
};

class InterpretedAtomAdapter : public BaseAtomAdapter {
public:
    void setCTDataHolder(CTDataHolder* holder) override { mpDataHolder = holder; }
    void clear() override;
    void adaptExtra() override;

    void adaptSuperatomRoot();
    void adaptRgroupAtom();
    void adaptChemicalFormula();

    CTDataHolder* mpDataHolder = nullptr; // owned by the CT adapter
    InterpretedBondAdapter mBondAdapter; // bonds of formula fragments
};

class BaseCTAdapter {
public:
    BaseCTAdapter() = default;
    BaseCTAdapter(const BaseCTAdapter&) = delete;
    BaseCTAdapter& operator=(const BaseCTAdapter&) = delete;
    virtual ~BaseCTAdapter();

    // Numbers the table's bonds; null frees the matrix.
    void setChemStrucTable(ChemStrucTable* table);
    void setMolCT(CT::MolCT* molCT);

    // One adaptation run from the table into the target.
    void adapt();

    virtual void init();
    virtual void adaptMolProperties() {}
    virtual void adaptExtra() {}

    ChemStrucTable* getChemStrucTable() const { return mpTable; }
    CT::MolCT* getMolCT() const { return mpMolCT; }
    const BondNumberMatrix& getBondNumbers() const { return mBondNumbers; }

protected:
    void adaptAtoms();
    void adaptBonds();

    ChemStrucTable* mpTable = nullptr; // not owned
    CT::MolCT* mpMolCT = nullptr; // not owned
    std::unique_ptr<BaseAtomAdapter> mpAtomAdapter;
    std::unique_ptr<BaseBondAdapter> mpBondAdapter;
    BondNumberMatrix mBondNumbers;
};

class InterpretedCTAdapter : public BaseCTAdapter {
public:
    InterpretedCTAdapter();
    ~InterpretedCTAdapter() override;

    void init() override;
    void adaptMolProperties() override;
    void adaptExtra() override;
    void adaptRgroups();

    // What the expansion found; null before init.
    CTDataHolder* getDataHolder() const { return mpDataHolder.get(); }

private:
    std::unique_ptr<CTExpander> mpExpander;
    std::unique_ptr<CTDataHolder> mpDataHolder;
};
