#pragma once

// Sets of character codes 32..127 and the filter files that hold them.

#include "utility/DataFault.h"

#include <cstdint>
#include <ostream>
#include <vector>

class CharFilter {
public:
    CharFilter() { InitEmpty(); }

    void InitEmpty();
    // Codes 33..127: every code of the range but the blank.
    void InitAllValues();
    // Codes outside 32..127 are ignored everywhere; bytes count unsigned.
    void Add(int c);
    // Adds every byte of the NUL-terminated string; the set is not cleared.
    void Load(const char* s);
    bool IsInFilter(int c) const;
    // other becomes other and this; an empty this leaves other unchanged.
    void Intersect(CharFilter* other) const;
    // How many of the three 32-code groups hold a common member; 0 when either is empty.
    int Get_IntersectCard(const CharFilter& other) const;
    int Number_of_Elements() const;
    bool IsEmpty() const { return !bits[0] && !bits[1] && !bits[2]; }
    // Smallest member, 0 when empty.
    char GetTheFirst_inSet() const;
    // Smallest member above c, 0 when none.
    char GetTheNextAfter(char c) const;
    // Members in ascending order and a NUL; out has room for 97 bytes.
    void GetAll_the_Elements(char* out) const;
    void Print(std::ostream& out) const;

    bool operator==(const CharFilter& other) const;
    bool operator!=(const CharFilter& other) const { return !(*this == other); }

    uint32_t bits[3];

private:
    static bool inRange(int c) { return c >= 32 && c <= 127; }
    int nextFrom(int c) const;
};

class FilterSet {
public:
    FilterSet() = default;
    virtual ~FilterSet() = default;
    FilterSet(const FilterSet&) = default;
    FilterSet& operator=(const FilterSet&) = default;

    int GetFilterNum() const { return filterNum; }
    // Reads a filter file; false when it cannot be opened or is malformed.
    bool Load(const char* path);
    // Where the last failed Load stopped.
    const Utility::DataFault& fault() const { return mFault; }

    // filterNum entries.
    std::vector<CharFilter> filters;
    int filterNum = 0;

private:
    Utility::DataFault mFault;
};
