#pragma once

#include <string>

class PeriodicTable;

namespace AtomNaming {

// What naming needs of a superatom record.
struct SuperAtomFacts {
    std::string item;
    int charge = 0;
    int stereochemistry = 0;
    int connections = 0;
    int hydrogens = 0;
};

// The superatom database belongs to the chemical text, which installs its
// look-ups here; without them every superatom code is unknown.
class SuperAtomLookup {
public:
    virtual ~SuperAtomLookup() = default;
    // The record of a superatom code, or false.
    virtual bool findRecord(int code, SuperAtomFacts& facts) = 0;
    // The code of a label text: the synonym table, then the items and
    // element symbols, then the equivalents.
    virtual bool findCode(const char* text, int& code) = 0;
    // The connection count of a code, or false.
    virtual bool connections(int code, int& count) = 0;
};

// Not owned; null removes the look-ups.
void setSuperAtomLookup(SuperAtomLookup* lookup);
SuperAtomLookup* getSuperAtomLookup();

// The process-wide periodic table, created on first use and loaded from the
// path of "PeriodicTable.txt" in the application settings. A file that is
// missing, unreadable or holds no element throws Exceptions::BaseException
// code 12 naming it; without a path in the settings the table stays empty.
// A call after a failure tries again.
PeriodicTable& periodicTable();

} // namespace AtomNaming
