#pragma once

#include <vector>

// Element symbols, masses, isotopes, bonding electrons and orbitals and
// allowed valences, all compiled in.
namespace CT {
namespace Tables {

int symbolCount();
// "?" outside 1..118
const char* symbolFromAtomicNumber(int z);
// Reads the symbol at the start of the text; 0 when unknown.
int atomicNumberFromSymbol(const char* text);
bool isMetal(int z);

double exactMass(int z, int a);
int mostCommonIsotope(int z);
double atomicWeight(int z);

int bondingElectrons(int z);
int bondingOrbitalsMin(int z);
int bondingOrbitalsMax(int z);

const std::vector<int>& valence(int z);
int valenceCount(int z);
bool hasValence(int z);
int maxValence(int z);

} // namespace Tables
} // namespace CT
