#pragma once

// Process-wide read access to the superatom database: whether a text is an
// element or a database abbreviation, and the records behind codes. The
// object itself is the scratch record of every query: each query writes
// its search value into it and loads the record found, so a pointer a query
// hands out is valid until the next query.

#include "batch/chemtext/SuperAtomFiles.h"
#include "batch/chemtext/SuperAtomKey.h"
#include "utility/BaseSingletonFactory.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace AtomNaming {
class LabelChemistry;
class SuperAtomCards;
class SuperAtomLookup;
}

class SuperAtomInfo : public SuperAtom {
public:
    SuperAtomInfo();

    // What atom naming asks of the database, served by the process-wide
    // database: its look-ups, the atom checker's label chemistry and the
    // records the structure-table expansion reads.
    static AtomNaming::SuperAtomLookup& databaseLookup();
    static AtomNaming::LabelChemistry& labelChemistry();
    static AtomNaming::SuperAtomCards& databaseCards();

    // Opens index 0, the data file and the three keys. With 0 the data file
    // and index 0 are backed up first; the batch program passes 1. Throws
    // Exceptions::BaseException code 13 when a file cannot be used.
    void Init(int noBackup);

    // Look-ups by text: 1 and the value, or 0 with the value unchanged.
    int Matches(const char* text, int& value);
    int Equivalent(const char* text, int& value);
    int Identify(const char* text, int& value);
    int Connections(const char* text, int& value);
    int Hydrogens(const char* text, int& value);
    int Charge(const char* text, int& value);
    int Stereochemistry(const char* text, int& value);
    int Nve_Charge(const char* text, int& value);
    int Pve_Charge(const char* text, int& value);
    int SubConTab(const char* text, ChemStrucTable& table);
    int SubConTabEquivalent(const char* text, ChemStrucTable& table);
    // The nature text of the record, valid until the next query; null.
    const char* Nature(const char* text);
    int IsInDataBase(const char* text);

    // Look-ups by code.
    int Connections(int code, int& value);
    // 1 "atom", 2 "superatom_atom", 3 "superatom_group", 4 "superatom_mnemo",
    // 5 "superatom_general", 0 anything else.
    int Nature(int code);
    // out holds at least SuperAtom::TextBytes bytes.
    int Equivalent(int code, char* out);
    int Equivalent(int code, int& value);
    SuperAtomInfo* FindSuperItem(int code);
    int FindSuperItem(int code, char* out);
    int SubConTab(int code, ChemStrucTable& table);
    int SubConTabEquivalent(int code, ChemStrucTable& table);

    int Card(int code, SuperAtom& record);
    int EquivalentCard(int code, SuperAtom& record);
    int Load(SuperAtom& record, int address);

    int SuperAddress(SuperAtom& record, int field);
    // [count, addresses...]; empty for a field without a key.
    std::vector<int> SetAddresses(SuperAtom& record, int field);
    // [n, addresses...] of index 0.
    std::vector<int> RecordsAddresses();

    int Synonym(const char* text, int& code);

    void Warning(const char* text);
    void Warning(int code);
    // Maintenance: storing, removing, listings and the console card editor.
    int Store(SuperAtom& record, int force);
    int IsInDataBase(SuperAtom& record);
    void Remove(SuperAtom& record);
    void DeleteRecord(int address);
    void DeleteAddress(int* list, int address);
    void DeleteAddress(std::vector<int>& list, int address);
    void CreateIndex(int field);
    // [n, addresses...] of index 0, each record printed on standard output.
    std::vector<int> CheckRecords();
    void CharactersUsed();
    void SuperAtomsStored();
    int FreeCode();
    int IsCodeUsed(int code);
    void InputItem(SuperAtom& record);
    void InputName(SuperAtom& record);
    void InputNature(SuperAtom& record);
    void InputCode(SuperAtom& record);
    void InputConnections(SuperAtom& record);
    int InputEquivalent(SuperAtom& record);
    void InputHydrogens(SuperAtom& record);
    void InputCharge(SuperAtom& record);
    void InputStereochemistry(SuperAtom& record);
    void InputMChargesAllowed(SuperAtom& record);
    void InputPChargesAllowed(SuperAtom& record);
    void InputLetterBonded(SuperAtom& record);
    int ModifySuperAtom(SuperAtom& record, int field);
    // New copies of the index-0 path, freed by the caller with delete[].
    char* DataFileName();
    char* IndexFileName();
    // Folder of the listing files; empty: the working directory.
    void setListingFolder(const std::string& folder) { mListingFolder = folder; }

    void setVerbose(bool verbose) { mVerbose = verbose; }
    bool isVerbose() const { return mVerbose; }

private:
    int loadByItem(const char* text);
    int loadByCode(int code);
    // Loads the record of text and answers one of its fields.
    int fieldByItem(const char* text, int SuperAtom::*field, int& value);

    std::vector<int> mAddressList;
    SuperAtomKey mItemKey;
    SuperAtomKey mCodeKey;
    SuperAtomKey mEquivalentKey;
    bool mVerbose;
    std::string mListingFolder;
};

class SuperAtomInfoFactory : public Utility::BaseSingletonFactory<SuperAtomInfo> {
};

// The table of other spellings of items, sorted by form. Nothing fills it
// in the batch program.
class FormTable {
public:
    static constexpr int Capacity = 5000;

    FormTable();

    void Insert(const char* form, const char* item, int code);
    int Find(const char* form, int& index) const;
    const char* Item(const char* form) const;
    const char* Item(int index) const;
    int Code(int index) const;
    void Sort();
    bool Empty() const { return mLast < 0; }
    void Save(std::ostream& out) const;
    void Display() const;

private:
    struct Entry {
        std::string form;
        std::string item;
        int code;
    };
    std::vector<Entry> mEntries;
    int mLast;
};

extern FormTable formtable;

// A pair of texts; nothing uses it.
class Element {
public:
    Element() = default;

    std::unique_ptr<char[]> first;
    std::unique_ptr<char[]> second;
};
