#pragma once

// A sorted key over the superatom records: item (field 1), code (field 4)
// or equivalent (field 6), with its own index file "SuperAtom.ind<field>".
// The addresses of index 0 and the key values of every record are cached
// once for all keys; each key keeps its own order in memory, so switching
// keys reads no file. A key whose index file cannot be rewritten keeps its
// rebuilt order in memory for the run.

#include "batch/chemtext/SuperAtomFiles.h"

#include <vector>

struct MI_ItemValue {
    int code;
    char item[SuperAtom::TextBytes];
    char equivalent[SuperAtom::TextBytes];
};

class SuperAtomKey {
public:
    SuperAtomKey();

    // Opens the key on field 1, 4 or 6; rebuilds a stale index.
    void Init(int field);

    // Address of a record whose key field equals the record's, or 0.
    int SuperAddress(SuperAtom& record);
    // [count, addresses...]: the one found first, then the earlier equal
    // ones nearest first, then the later ones.
    std::vector<int> GetSetAddresses(SuperAtom& record);
    // Item key only: a record whose item equals the text ignoring case.
    int SuperAddressMatches(const char* text);
    // Position 1..n in the key's order, or -1.
    int PlaceInSortedArray(SuperAtom& record);
    int Compare(SuperAtom& record, int position);

    void Put();
    void RecreateIndex();
    bool HasChanged();
    static void LoadAddresses();
    void LoadSortedAddresses();
    static void LoadSuperAtoms();
    static void AddElement(std::vector<int>& list, int value);

    int field() const { return mField; }
    // Element 0: n; elements 1..n: record numbers in key order.
    const std::vector<int>& sortedArray() const { return mSortedArray; }

    // Empties the shared caches; the next Init starts from the files.
    static void resetCaches();

    // The operation number of index 0 as last written or read.
    static int main_ope_num;
    // Element 0: n; elements 1..n: the addresses of index 0.
    static std::vector<int> record_address;
    // Element j: the values of record j; element 0's code is the loaded flag.
    static std::vector<MI_ItemValue> item_value;

private:
    // The cached values of the record at a position of the order, or null.
    const MI_ItemValue* valueAt(int position) const;
    int addressAt(int position) const;
    int compareWith(const SuperAtom& record, const MI_ItemValue& value) const;
    static void sizeCaches();
    // Whether the order lists every record number once.
    bool orderIsComplete() const;

    int mField;
    SuperAtomAdFile mIndexFile;
    int mSeenOperation;
    std::vector<int> mSortedArray;
};
