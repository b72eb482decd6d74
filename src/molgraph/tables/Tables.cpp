/*
 * Answers lookups on chemical elements from constant arrays indexed by atomic number, where index
 * 0 is a filler. The arrays differ in length, so each lookup checks its own range and returns a
 * neutral value outside it: zero, "?" or an empty list. Valences are the exception to the constant
 * data: they are expanded from a compact list on first use, which is why each valence function
 * calls initValences() before it touches them. Symbol parsing searches the same symbol array in
 * the other direction.
 */
#include "molgraph/tables/Tables.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "molgraph/tables/TablesDetail.h"

namespace CT {
namespace Tables {
namespace detail {

// Entry 0 doubles as the answer for unknown numbers. Entries up to 111 have one or two letters and
// those from 112 on have three; atomicNumberFromSymbol relies on that split.
const char* const ElementTable::mElementSymbols[119] = {
    "?", "H", "He", "Li", "Be", "B", "C", "N", "O", "F",
    "Ne", "Na", "Mg", "Al", "Si", "P", "S", "Cl", "Ar", "K",
    "Ca", "Sc", "Ti", "V", "Cr", "Mn", "Fe", "Co", "Ni", "Cu",
    "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",
    "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In",
    "Sn", "Sb", "Te", "I", "Xe", "Cs", "Ba", "La", "Ce", "Pr",
    "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm",
    "Yb", "Lu", "Hf", "Ta", "W", "Re", "Os", "Ir", "Pt", "Au",
    "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac",
    "Th", "Pa", "U", "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es",
    "Fm", "Md", "No", "Lr", "Rf", "Db", "Sg", "Bh", "Hs", "Mt",
    "Ds", "Rg", "Uub", "Uut", "Uuq", "Uup", "Uuh", "Uus", "Uuo",
};

// Ends at element 103; entryOf gives 0.0 for heavier ones.
const double NuclearTable::mNaturalWeights[104] = {
    0.0, 1.008, 4.003, 6.941, 9.012, 10.81, 12.011, 14.007,
    15.999, 18.998, 20.179, 22.989, 24.305, 26.982, 28.086, 30.974,
    32.06, 35.453, 39.948, 39.098, 40.08, 44.956, 47.9, 50.941,
    51.996, 54.958, 55.847, 58.933, 58.71, 63.546, 65.38, 69.72,
    72.59, 74.922, 78.96, 79.904, 83.8, 85.467, 87.62, 88.906,
    91.22, 92.906, 95.94, 98.906, 101.07, 102.906, 106.4, 107.868,
    112.4, 114.82, 118.69, 121.75, 127.6, 126.905, 131.3, 132.905,
    137.34, 138.906, 140.12, 140.908, 144.24, 145.0, 150.4, 151.96,
    157.25, 158.925, 160.5, 164.93, 167.26, 168.934, 173.04, 174.97,
    178.49, 180.948, 183.85, 186.2, 190.2, 192.22, 195.09, 196.967,
    200.59, 204.37, 207.2, 208.98, 210.0, 210.0, 222.0, 223.0,
    226.025, 227.0, 232.038, 231.036, 238.029, 237.048, 242.0, 243.0,
    247.0, 249.0, 251.0, 254.0, 253.0, 256.0, 254.0, 257.0,
};

// Mass numbers, also ending at element 103. The sketch writer subtracts them from an atom's mass,
// so changing an entry changes the isotope differences it writes.
const std::int32_t NuclearTable::mMostCommonIsotope[104] = {
    0, 1, 4, 7, 9, 11, 12, 14, 16, 19,
    20, 23, 24, 27, 28, 31, 32, 35, 40, 39,
    40, 45, 48, 51, 52, 55, 56, 59, 59, 63,
    65, 70, 74, 75, 79, 79, 84, 85, 88, 89,
    91, 93, 98, 98, 101, 103, 106, 107, 114, 115,
    120, 121, 130, 127, 132, 133, 138, 139, 140, 141,
    144, 145, 150, 152, 158, 159, 164, 165, 166, 169,
    173, 175, 180, 181, 184, 186, 190, 192, 195, 197,
    202, 205, 207, 209, 210, 210, 222, 223, 226, 227,
    232, 231, 238, 237, 244, 243, 247, 247, 251, 252,
    257, 258, 259, 260,
};

const std::uint8_t PeriodicTable::mBondingElectrons[111] = {
    0, 1, 2, 1, 2, 3, 4, 5, 6, 7,
    8, 1, 2, 3, 4, 5, 6, 7, 8, 1,
    2, 3, 4, 5, 6, 7, 8, 8, 8, 3,
    2, 3, 4, 5, 6, 7, 8, 1, 2, 3,
    4, 5, 6, 7, 8, 8, 8, 3, 2, 3,
    4, 5, 6, 7, 8, 1, 2, 3, 4, 4,
    3, 3, 3, 3, 3, 4, 3, 3, 3, 3,
    3, 3, 4, 5, 6, 7, 8, 8, 8, 3,
    2, 3, 4, 5, 6, 7, 8, 1, 2, 3,
    4, 5, 6, 7, 7, 6, 4, 4, 3, 3,
    3, 3, 3, 3, 4, 5, 6, 7, 8, 8,
    8,
};

// Read at the same index as the maximum table below, so both must keep the same length and order.
// Carbon has 4 in both, hydrogen 0 here and 1 there.
const std::uint8_t PeriodicTable::mBondingOrbitalsMin[111] = {
    0, 0, 1, 0, 4, 4, 4, 4, 4, 4,
    4, 0, 0, 4, 4, 4, 4, 4, 4, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 4, 4, 4, 4, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 4, 4, 4, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 4, 4, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0,
};

const std::uint8_t PeriodicTable::mBondingOrbitalsMax[111] = {
    0, 1, 1, 1, 4, 4, 4, 4, 4, 4,
    4, 6, 6, 6, 6, 6, 8, 8, 8, 9,
    9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
    9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
    9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
    9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
    9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
    9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
    9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
    9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
    9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
    9,
};


// Empty until initValences() fills it, and that emptiness is the sign that work is still to be
// done. It is not changed afterwards, so references returned by valence() stay valid.
std::vector<std::vector<int>> PeriodicTable::mValences;

void PeriodicTable::initValences()
{
    if (!mValences.empty())
        return;
    struct Entry {
        int mAtomicNumber;
        std::vector<int> mValues;
    };
    // Elements without a row, such as 21 to 28, keep an empty list. That differs from a row
    // holding 0: helium has a valence count of 1, scandium of 0.
    static const Entry entries[] = {
        {1, {1}}, // H
        {2, {0}}, // He
        {3, {1}}, // Li
        {4, {2}}, // Be
        {5, {3}}, // B
        {6, {4}}, // C
        {7, {3}}, // N
        {8, {2}}, // O
        {9, {1}}, // F
        {10, {0}}, // Ne
        {11, {1}}, // Na
        {12, {2}}, // Mg
        {13, {3}}, // Al
        {14, {4}}, // Si
        {15, {3, 5}}, // P
        {16, {2, 4, 6}}, // S
        {17, {1, 3, 5, 7}}, // Cl
        {18, {0}}, // Ar
        {19, {1}}, // K
        {20, {2}}, // Ca
        {29, {1}}, // Cu
        {30, {2}}, // Zn
        {31, {1, 3}}, // Ga
        {32, {4}}, // Ge
        {33, {3, 5}}, // As
        {34, {2, 4, 6}}, // Se
        {35, {1, 3, 5, 7}}, // Br
        {36, {0}}, // Kr
        {37, {1}}, // Rb
        {38, {2}}, // Sr
        {47, {1}}, // Ag
        {48, {2}}, // Cd
        {49, {1, 3}}, // In
        {50, {2, 4}}, // Sn
        {51, {3, 5}}, // Sb
        {52, {2, 4, 6}}, // Te
        {53, {1, 3, 5, 7}}, // I
        {54, {0, 2, 4, 6, 8}}, // Xe
        {55, {1}}, // Cs
        {56, {2}}, // Ba
        {57, {3}}, // La
        {58, {3}}, // Ce
        {59, {3}}, // Pr
        {60, {3}}, // Nd
        {61, {3}}, // Pm
        {62, {3}}, // Sm
        {63, {3}}, // Eu
        {64, {3}}, // Gd
        {65, {3}}, // Tb
        {66, {3}}, // Dy
        {67, {3}}, // Ho
        {68, {3}}, // Er
        {69, {3}}, // Tm
        {70, {3}}, // Yb
        {79, {1}}, // Au
        {80, {2}}, // Hg
        {81, {1, 3}}, // Tl
        {82, {2, 4}}, // Pb
        {83, {1, 3, 5}}, // Bi
        {86, {4}}, // Rn
        {89, {3}}, // Ac
        {90, {3}}, // Th
        {91, {3}}, // Pa
        {92, {3}}, // U
        {93, {3}}, // Np
        {94, {3}}, // Pu
        {95, {3}}, // Am
        {96, {3}}, // Cm
        {97, {3}}, // Bk
        {98, {3}}, // Cf
        {99, {3}}, // Es
        {100, {3}}, // Fm
        {101, {3}}, // Md
        {102, {3}}, // No
    };
    // size() must exceed the highest number listed, 102, and also kPeriodicLimit, because the
    // lookups index up to that limit without a further check.
    std::vector<std::vector<int>> valences(size());
    for (const Entry& entry : entries)
        valences[entry.mAtomicNumber] = entry.mValues;
    // Swapped in only when complete: if an allocation throws earlier, the member is still empty
    // and the next call starts again.
    mValences.swap(valences);
}

} // namespace detail

namespace {

// Must equal the length of the symbol array, filler included, so valid numbers are 1 to 118.
const int kSymbolCount = 119;
const int kPeriodicLimit = 110;

bool endsSymbol(char c)
{
    // A symbol of one letter must be followed by a space or the end of the text. Any other
    // character is taken as a second letter, so "C1" is not read as carbon.
    return c == '\0' || c == ' ';
}

// The entry of element z in a table by atomic number; 0 outside it.
template <typename T, std::size_t N>
T entryOf(const T (&table)[N], int z)
{
    // The lower bound is tested first, so a negative number never reaches the unsigned cast. The
    // array length is deduced, which lets tables of 104 and 111 entries share this check: 104
    // gives 0 for a weight but a real entry for bonding electrons.
    return z >= 1 && static_cast<std::size_t>(z) < N ? table[z] : T();
}

} // namespace

int symbolCount()
{
    return kSymbolCount;
}

const char* symbolFromAtomicNumber(int z)
{
    // Zero, negative and too large numbers share the "?" entry, so callers never get a null
    // pointer.
    if (z < 1 || z >= kSymbolCount)
        return detail::ElementTable::mElementSymbols[0];
    return detail::ElementTable::mElementSymbols[z];
}

int atomicNumberFromSymbol(const char* text)
{
    // Null, empty text and a lower-case first letter all end here with 0.
    if (!text || text[0] < 'A' || text[0] > 'Z')
        return 0;
    if (endsSymbol(text[1])) {
        // The search stops at 111 because the symbols beyond it have three letters and are handled
        // further down.
        for (int z = 1; z <= 111; ++z) {
            const char* symbol = detail::ElementTable::mElementSymbols[z];
            if (symbol[0] == text[0] && symbol[1] == '\0')
                return z;
        }
        // Deuterium and tritium have no entry of their own and count as hydrogen. This comes after
        // the search, so a table symbol would win over the alias.
        if (text[0] == 'D' || text[0] == 'T')
            return 1;
        // J is an old symbol for iodine.
        if (text[0] == 'J')
            return 53;
        return 0;
    }
    if (text[0] == 'U' && text[1] == 'u') {
        // These symbols share "Uu", so the third letter alone tells them apart: "Uut" gives 113. A
        // bare "Uu" compares its terminator, matches nothing and gives 0.
        for (int z = 112; z < kSymbolCount; ++z)
            if (detail::ElementTable::mElementSymbols[z][2] == text[2])
                return z;
        return 0;
    }
    for (int z = 1; z <= 111; ++z) {
        const char* symbol = detail::ElementTable::mElementSymbols[z];
        // Only two characters are compared and the rest is ignored, so "Cl2" gives 17. Case
        // matters: "CL" gives 0.
        if (symbol[0] == text[0] && symbol[1] == text[1] && symbol[1] != '\0')
            return z;
    }
    return 0;
}

bool isMetal(int z)
{
    // True for four runs of the periodic table, groups 3 to 12 with 71 and 103 heading the lower
    // two. Sodium (11), aluminium (13) and lanthanum (57) return false.
    return (z >= 21 && z <= 30) || (z >= 39 && z <= 48) || (z >= 71 && z <= 80) || (z >= 103 && z <= 112);
}

double exactMass(int z, int a)
{
    const detail::IsotopeRecord* records = detail::NuclearTable::mIsotopeWeights;
    for (int i = 0; i < detail::NuclearTable::mIsotopeCount; ++i) {
        // Leaving early requires the records to be sorted by rising atomic number; a record out of
        // order would not be found. An unknown isotope gives 0.0.
        if (records[i].mAtomicNumber > z)
            break;
        if (records[i].mAtomicNumber == z && records[i].mMassNumber == a)
            return records[i].mExactMass;
    }
    return 0.0;
}

int mostCommonIsotope(int z)
{
    // Gives 0 outside 1 to 103, and a mass difference taken against that is the whole mass.
    return entryOf(detail::NuclearTable::mMostCommonIsotope, z);
}

double atomicWeight(int z)
{
    return entryOf(detail::NuclearTable::mNaturalWeights, z);
}

int bondingElectrons(int z)
{
    return entryOf(detail::PeriodicTable::mBondingElectrons, z);
}

int bondingOrbitalsMin(int z)
{
    return entryOf(detail::PeriodicTable::mBondingOrbitalsMin, z);
}

int bondingOrbitalsMax(int z)
{
    return entryOf(detail::PeriodicTable::mBondingOrbitalsMax, z);
}

const std::vector<int>& valence(int z)
{
    detail::PeriodicTable::initValences();
    // Slot 0 has no row and stays empty, so an unknown element yields a reference to an empty list
    // instead of an invalid index.
    if (z < 1 || z > kPeriodicLimit)
        z = 0;
    return detail::PeriodicTable::valences()[z];
}

int valenceCount(int z)
{
    detail::PeriodicTable::initValences();
    if (z < 0 || z > kPeriodicLimit)
        return 0;
    // Counts the listed values, zero included: xenon with 0, 2, 4, 6 and 8 gives 5.
    return static_cast<int>(detail::PeriodicTable::valences()[z].size());
}

bool hasValence(int z)
{
    detail::PeriodicTable::initValences();
    if (z < 0 || z > kPeriodicLimit)
        return false;
    const std::vector<int>& values = detail::PeriodicTable::valences()[z];
    // A lone 0 does not count as a valence, so helium and neon give false, while xenon gives true
    // through its higher values.
    return std::any_of(values.begin(), values.end(), [](int v) { return v >= 1; });
}

int maxValence(int z)
{
    detail::PeriodicTable::initValences();
    if (z < 1 || z > kPeriodicLimit)
        return 0;
    // Starting at 0 gives the same answer for an empty list and for one holding only 0. Sulfur
    // with 2, 4 and 6 gives 6.
    int result = 0;
    for (int v : detail::PeriodicTable::valences()[z])
        result = std::max(result, v);
    return result;
}

} // namespace Tables
} // namespace CT
