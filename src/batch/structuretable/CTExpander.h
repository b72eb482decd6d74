#pragma once

// Expansion of a structure table's superatoms, R-groups and unrecognised
// labels, and the record of what it found, read by the table adapters.

#include "batch/structuretable/ChemStrucTable.h"

#include <memory>
#include <string>
#include <vector>

// A row expanded from a superatom label.
struct AtomSuperatomDataHolder {
    std::string symbol;
    AtomLabel label;
    int kind = 0; // 1: the superatom's root row
    std::vector<int> members; // rows that form the superatom
};

// A row whose label is an unrecognised superatom label.
struct AtomUnrecognizedDataHolder {
    std::string symbol;
    AtomLabel label;
};

// One R-group: its label and its substituent tables.
struct RgroupEntry {
    AtomLabel label;
    std::vector<std::unique_ptr<ChemStrucTable>> substituents;
};

struct RgroupData {
    std::vector<RgroupEntry> entries;
    // Per row of the source table: its entry, -1 none, -2 explicitly none.
    std::vector<int> rowEntries;
};

class CTDataHolder {
public:
    CTDataHolder() = default;
    CTDataHolder(const CTDataHolder&) = delete;
    CTDataHolder& operator=(const CTDataHolder&) = delete;

    // Null for a negative row; with create, a missing entry is made (the
    // list grows to row + 10 entries when row lies beyond it).
    AtomUnrecognizedDataHolder* getAtomUnrecognizedDataHolder(int row, bool create);
    // Null when the row is no superatom row.
    AtomSuperatomDataHolder* getAtomSuperatomDataHolder(int row) const;
    void setAtomSuperatomDataHolder(int row, std::unique_ptr<AtomSuperatomDataHolder> holder);

    RgroupData* getRgroupData() const { return mpRgroupData.get(); }
    RgroupData* createRgroupData();

    size_t unrecognizedHolderCount() const { return mUnrecognized.size(); }

private:
    std::unique_ptr<RgroupData> mpRgroupData;
    std::vector<std::unique_ptr<AtomSuperatomDataHolder>> mSuperatoms;
    std::vector<std::unique_ptr<AtomUnrecognizedDataHolder>> mUnrecognized;
};

// Rewrites a table in place and records what it expanded. This least form
// expands nothing and leaves the holder empty.
class CTExpander {
public:
    CTExpander(ChemStrucTable* table, CTDataHolder* holder) : mpTable(table), mpHolder(holder) {}

    ChemStrucTable* getTable() const { return mpTable; }
    CTDataHolder* getDataHolder() const { return mpHolder; }

    void preExpand() {}
    void expandSuperatoms() {}
    void expandRgroups() {}
    void expandUnrecognizedAtoms() {}

private:
    ChemStrucTable* mpTable; // not owned
    CTDataHolder* mpHolder; // not owned
};
