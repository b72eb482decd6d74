#pragma once

// The last pass over a structure table before it becomes a connection table:
// labels re-read, superatom rows replaced by their database sub-structures,
// the R-group definitions of linked text blocks turned into sub-tables, and
// a record, row by row, of what was expanded and what stayed unrecognised,
// read by the table adapters.

#include "batch/structuretable/ChemStrucTable.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

class RSubsStruc;

// A row's symbol as the adapter is to show it, with the label it came from.
// When both are set, the symbol and the label's text agree ignoring case.
struct BaseAtomDataHolder {
    void setAtomSymbol(const char* text);
    void setAtomLabel(const AtomLabel& source);

    std::string symbol;
    AtomLabel label;
};

struct AtomSuperatomDataHolder : BaseAtomDataHolder {
    int kind = 0;           // 1 a superatom row that was expanded, 2 a row its expansion made
    std::list<int> members; // kind 1: the rows its expansion made, in creation order
    int sourceRow = -1;     // kind 2: the expanded row
};

struct AtomUnrecognizedDataHolder : BaseAtomDataHolder { };

// One R-group: its name as a label and its value tables.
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
    // The same rule for the superatom records.
    AtomSuperatomDataHolder* getAtomSuperatomDataHolder(int row, bool create);
    // Null when the row is no superatom row.
    AtomSuperatomDataHolder* getAtomSuperatomDataHolder(int row) const;
    void setAtomSuperatomDataHolder(int row, std::unique_ptr<AtomSuperatomDataHolder> holder);

    RgroupData* getRgroupData() const { return mpRgroupData.get(); }
    RgroupData* createRgroupData();

    size_t unrecognizedHolderCount() const { return mUnrecognized.size(); }
    size_t superatomHolderCount() const { return mSuperatoms.size(); }

private:
    std::unique_ptr<RgroupData> mpRgroupData;
    std::vector<std::unique_ptr<AtomSuperatomDataHolder>> mSuperatoms;
    std::vector<std::unique_ptr<AtomUnrecognizedDataHolder>> mUnrecognized;
};

// Moves each row onto the one label character its bonds end at.
class CTAtomCoordinateFixer {
public:
    explicit CTAtomCoordinateFixer(ChemStrucTable* table) : mpTable(table) { }
    void fix();

private:
    ChemStrucTable* mpTable; // not owned
};

// Corrects and expands a table in place and records what it did.
class CTExpander {
public:
    CTExpander(ChemStrucTable* table, CTDataHolder* holder) : mpTable(table), mpHolder(holder) { }

    ChemStrucTable* getTable() const { return mpTable; }
    CTDataHolder* getDataHolder() const { return mpHolder; }

    // Label analysis and correction, R-group names, atom positions.
    void preExpand();
    void expandSuperatoms();
    void expandRgroups();
    void expandUnrecognizedAtoms();

    // Merges a placed sub-table at row, its row subRow taking the row's place.
    void expandSubCT(int row, ChemStrucTable& sub, int subRow);
    // A new table for one R-group value, or null.
    std::unique_ptr<ChemStrucTable> expandRgroup(const RSubsStruc& value);
    // Superatom rows get their record's item as unrecognised label.
    void setUnrecognizedSALabelsinSubCT(ChemStrucTable* table);

private:
    ChemStrucTable* mpTable; // not owned
    CTDataHolder* mpHolder;  // not owned
};
