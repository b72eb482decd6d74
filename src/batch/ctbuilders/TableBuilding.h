#pragma once

// One structure table per item group: a row per atom member with a label or
// lines, a connection pair per bond-line member; and the table fixer that
// turns drawn ring circles into alternating double bonds.

#include "batch/ctbuilders/ItemGroups.h"
#include "batch/geometry/BasicBox.h"
#include "batch/structuretable/ChemStrucTable.h"
#include "utility/Stores.h"

#include <vector>

class SuperStrings;

namespace CtBuilders {

// The structure tables of the last build, in the order added.
class ChemStrucTableStore : public Utility::Stores::ElementStore<ChemStrucTable> {
public:
    ContainerType::iterator begin() { return mElements.begin(); }
    ContainerType::iterator end() { return mElements.end(); }
    ContainerType::const_iterator begin() const { return mElements.begin(); }
    ContainerType::const_iterator end() const { return mElements.end(); }
};

class ChemStrucTableStoreFactory {
public:
    static ChemStrucTableStore* create();
    static void destroy();

private:
    static ChemStrucTableStore* mpChemStrucTableStore; // owned; freed by destroy()
};

class ChemStrucTableBuilder {
public:
    // False, with the table untouched, for a group without atom members.
    bool build(const CtItemGroup& group, ChemStrucTable& table);
    bool init(const CtItemGroup& group, ChemStrucTable& table);
    void build();
    void buildAtoms();
    void buildBondLines();
    void buildAtom(const AtomItemGroupMember& member);
    void buildBondLine(const BondLineItemGroupMember& member);

    // Members without a row map to -1.
    void mapAtomId(int id, bool addRow);
    int getAtomId(int id) const;

private:
    BasicPoint<int> memberPoint(const AtomItemGroupMember& member) const;

    const CtItemGroup* mpGroup = nullptr; // not owned
    ChemStrucTable* mpTable = nullptr;    // not owned
    std::vector<int> mAtomRows;
    int mRowCount = 0;
};

class ChemStrucTableStoreBuilder {
public:
    // Fills the process-wide table store from the current group store.
    void build();

private:
    ChemStrucTableBuilder mTableBuilder;
};

class ChemStrucTableFixer {
public:
    // The boxes of the strings that read as ring circles; null: none.
    void init(const SuperStrings* strings);
    void fix(ChemStrucTable& table);

    // The circle step: a twentieth of the width above 118, else 5.
    static int circleStep(const BasicBox<int>& circle);

private:
    ChemStrucTable* mpTable = nullptr; // not owned
    Utility::Stores::IndexedElementStore<BasicBox<int>> mAromaticRingCircleBoxStore{15};
    std::vector<int> mRows;
};

} // namespace CtBuilders
