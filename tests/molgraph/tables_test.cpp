/*
 * Checks the lookups of symbols, masses, weights, bonding data and valences against known values
 * and at the edges of their tables. Most tests loop over a short list of cases and name the
 * failing one. Two look behind the public functions: one walks the isotope records themselves, and
 * the other runs nm on the built shared library to see which class names it exports.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "molgraph/tables/Tables.h"
#include "molgraph/tables/TablesDetail.h"

namespace {

using namespace CT::Tables;

TEST(Tables, SymbolsFromAtomicNumbers)
{
    // Zero, negative numbers and numbers past 118 share the "?" answer. symbolCount() is one more
    // than the highest atomic number, so loops over the elements run from 1 to below it.
    struct Case {
        int z;
        const char* symbol;
    } cases[] = {{0, "?"}, {-5, "?"}, {119, "?"}, {1, "H"}, {6, "C"}, {17, "Cl"},
                 {110, "Ds"}, {111, "Rg"}, {112, "Uub"}, {118, "Uuo"}};
    for (const Case& c : cases)
        EXPECT_STREQ(symbolFromAtomicNumber(c.z), c.symbol) << c.z;
    EXPECT_EQ(symbolCount(), 119);
}

TEST(Tables, AtomicNumbersFromSymbolText)
{
    // A two-letter symbol may be followed by other text, so "Cl2" and "Na+" parse. A one-letter
    // symbol must end the text or be followed by a space: "C " gives 6, but "C2" and "C+" give 0.
    // Case counts, "D" and "T" read as hydrogen and "J" as 53, and elements 112 and 118 are known
    // by their three-letter symbols only.
    struct Case {
        const char* text;
        int z;
    } cases[] = {
        {"Cl2", 17}, {"Cl", 17}, {"C ", 6}, {"C", 6}, {"C2", 0}, {"C+", 0}, {"CL", 0}, {"c", 0},
        {"Na+", 11}, {"Uuo ", 118}, {"Uub", 112}, {"Uu", 0}, {"Uux", 0}, {"U", 92}, {"J", 53},
        {"D", 1}, {"T ", 1}, {"Dx", 0}, {"", 0}, {" C", 0}, {"Cn", 0}, {"Og", 0}, {"Ds", 110},
    };
    for (const Case& c : cases)
        EXPECT_EQ(atomicNumberFromSymbol(c.text), c.z) << '"' << c.text << '"';
    EXPECT_EQ(atomicNumberFromSymbol(nullptr), 0);
}

TEST(Tables, SymbolsRoundTripForEveryElement)
{
    // Catches a symbol that is read as a shorter one, such as "Cl" taken for carbon.
    for (int z = 1; z < symbolCount(); ++z)
        EXPECT_EQ(atomicNumberFromSymbol(symbolFromAtomicNumber(z)), z) << z;
}

TEST(Tables, Metals)
{
    // The cases sit on the edges of the accepted ranges: 21 to 30 is in, with 20 and 31 just
    // outside. Lanthanum (57) answers false here, so this is a narrower notion than the chemical
    // one.
    struct Case {
        int z;
        bool metal;
    } cases[] = {{20, false}, {21, true}, {30, true}, {31, false}, {57, false},
                 {71, true}, {103, true}, {112, true}, {113, false}};
    for (const Case& c : cases)
        EXPECT_EQ(isMetal(c.z), c.metal) << c.z;
}

TEST(Tables, ExactMasses)
{
    // Carbon-12 defines the mass unit, so its mass is exact and needs no tolerance. An isotope or
    // element without a record gives 0.0.
    EXPECT_EQ(exactMass(6, 12), 12.0);
    EXPECT_NEAR(exactMass(1, 1), 1.007825032, 1e-6);
    EXPECT_NEAR(exactMass(8, 16), 15.99491462, 1e-6);
    EXPECT_NEAR(exactMass(17, 35), 34.96885271, 1e-6);
    EXPECT_EQ(exactMass(6, 99), 0.0);
    EXPECT_EQ(exactMass(104, 261), 0.0);
    EXPECT_EQ(exactMass(0, 0), 0.0);
    EXPECT_EQ(exactMass(-1, 1), 0.0);
}

TEST(Tables, IsotopeRecordsAreSortedUniqueAndCoverCommonIsotopes)
{
    using CT::Tables::detail::NuclearTable;
    const int count = NuclearTable::mIsotopeCount;
    ASSERT_GT(count, 2800);
    for (int i = 0; i < count; ++i) {
        const auto& r = NuclearTable::mIsotopeWeights[i];
        ASSERT_GE(r.mAtomicNumber, 1);
        ASSERT_LE(r.mAtomicNumber, 103);
        ASSERT_GE(r.mMassNumber, 1);
        ASSERT_LE(r.mMassNumber, 263);
        ASSERT_GT(r.mExactMass, 0.0);
        // Within about half a unit of the mass number.
        ASSERT_NEAR(r.mExactMass, r.mMassNumber, 0.5) << r.mAtomicNumber << "-" << r.mMassNumber;
        // The order is strict, by atomic number and then mass number. Equal neighbours fail too,
        // so this also shows that no isotope occurs twice.
        if (i > 0) {
            const auto& p = NuclearTable::mIsotopeWeights[i - 1];
            ASSERT_TRUE(p.mAtomicNumber < r.mAtomicNumber
                        || (p.mAtomicNumber == r.mAtomicNumber && p.mMassNumber < r.mMassNumber))
                << "record " << i;
        }
    }
    // A common isotope without a record would show up as mass 0.0.
    for (int z = 1; z <= 103; ++z)
        EXPECT_GT(exactMass(z, mostCommonIsotope(z)), 0.0) << z;
    // Hydrogen's records open the sorted table and those of element 103 close it, the two places
    // where a search that is off by one would miss.
    for (int a = 1; a <= 6; ++a)
        EXPECT_GT(exactMass(1, a), 0.0) << "H" << a;
    EXPECT_EQ(exactMass(1, 7), 0.0);
    for (int a = 251; a <= 263; ++a)
        EXPECT_GT(exactMass(103, a), 0.0) << "Lr" << a;
}

TEST(Tables, WeightsAndCommonIsotopes)
{
    EXPECT_EQ(mostCommonIsotope(104), 0);
    EXPECT_EQ(mostCommonIsotope(0), 0);
    EXPECT_EQ(mostCommonIsotope(17), 35);
    EXPECT_EQ(mostCommonIsotope(103), 260);
    EXPECT_EQ(atomicWeight(0), 0.0);
    EXPECT_EQ(atomicWeight(104), 0.0);
    EXPECT_DOUBLE_EQ(atomicWeight(6), 12.011);
    EXPECT_DOUBLE_EQ(atomicWeight(103), 257.0);
}

TEST(Tables, BondingElectronsAndOrbitals)
{
    EXPECT_EQ(bondingOrbitalsMin(6), 4);
    EXPECT_EQ(bondingOrbitalsMin(2), 1);
    EXPECT_EQ(bondingOrbitalsMin(11), 0);
    EXPECT_EQ(bondingOrbitalsMin(86), 4);
    EXPECT_EQ(bondingOrbitalsMax(16), 8);
    EXPECT_EQ(bondingOrbitalsMax(3), 1);
    EXPECT_EQ(bondingOrbitalsMax(15), 6);
    EXPECT_EQ(bondingOrbitalsMax(110), 9);
    EXPECT_EQ(bondingElectrons(7), 5);
    EXPECT_EQ(bondingElectrons(94), 7);
    EXPECT_EQ(bondingElectrons(110), 8);
    EXPECT_EQ(bondingElectrons(111), 0);
    EXPECT_EQ(bondingOrbitalsMax(0), 0);
    EXPECT_EQ(bondingOrbitalsMax(-3), 0);
}

TEST(Tables, LookupsByAtomicNumberAnswerZeroOutsideTheirTable)
{
    struct Case {
        const char* name;
        // The lambdas below capture nothing, so they convert to this plain pointer. They also turn
        // int results into double, which lets one loop check lookups of both kinds.
        double (*lookup)(int);
        int last; // the highest atomic number with an entry
        double lastValue;
    };
    const Case cases[] = {
        {"mostCommonIsotope", [](int z) { return double(mostCommonIsotope(z)); }, 103, 260.0},
        {"atomicWeight", [](int z) { return atomicWeight(z); }, 103, 257.0},
        {"bondingElectrons", [](int z) { return double(bondingElectrons(z)); }, 110, 8.0},
        {"bondingOrbitalsMin", [](int z) { return double(bondingOrbitalsMin(z)); }, 110, 0.0},
        {"bondingOrbitalsMax", [](int z) { return double(bondingOrbitalsMax(z)); }, 110, 9.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.lastValue, c.lookup(c.last)) << c.name;
        // The number just past the end catches a bound that is off by one; the extremes of int
        // catch a range check that tests one side only.
        for (int z : {c.last + 1, c.last + 2, 1000, 0, -1, std::numeric_limits<int>::min(),
                      std::numeric_limits<int>::max()})
            EXPECT_EQ(0.0, c.lookup(z)) << c.name << " of " << z;
    }
}

TEST(Tables, Valences)
{
    EXPECT_TRUE(valence(26).empty());
    EXPECT_EQ(valenceCount(26), 0);
    EXPECT_EQ(maxValence(17), 7);
    EXPECT_EQ(valence(17), (std::vector<int>{1, 3, 5, 7}));
    EXPECT_EQ(valence(54), (std::vector<int>{0, 2, 4, 6, 8}));
    EXPECT_EQ(valence(16), (std::vector<int>{2, 4, 6}));
    // Elements 2 and 36 have no valence list, while 54 has one that begins with 0. A listed 0
    // therefore counts as a valence.
    EXPECT_FALSE(hasValence(2));
    EXPECT_FALSE(hasValence(36));
    EXPECT_TRUE(hasValence(54));
    EXPECT_TRUE(hasValence(1));
    EXPECT_FALSE(hasValence(0));
    EXPECT_TRUE(valence(200).empty());
    // Compares addresses: the function returns a reference, and a number outside the table gets
    // the same empty list as 0.
    EXPECT_EQ(&valence(200), &valence(0));
    EXPECT_EQ(valenceCount(200), 0);
    EXPECT_EQ(maxValence(2), 0);
    EXPECT_EQ(maxValence(26), 0);
    EXPECT_EQ(maxValence(111), 0);
    EXPECT_EQ(valenceCount(54), 5);
    EXPECT_EQ(CT::Tables::detail::PeriodicTable::size(), 111);
}

// Returns what the command prints, or an empty string when the pipe cannot be opened. The exit
// status is dropped, so callers must judge by the text.
std::string runCommand(const std::string& command)
{
    std::string output;
    // The deleter closes the pipe on every way out, and unique_ptr does not call it for a null
    // pointer.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return output;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe.get()))
        output.append(buffer, n);
    return output;
}

// The batch program has a global PeriodicTable of its own.
TEST(Tables, LibraryExportsNoGlobalPeriodicTable)
{
    const std::string library = std::string(TALVO_BINARY_DIR) + "/lib/libmolgraph.so";
    std::string symbols = runCommand("nm -DC '" + library + "' 2>&1");
    // Shows that nm ran and demangled the names. Without this, the searches below would pass on an
    // error message.
    ASSERT_NE(symbols.find("CT::Tables::detail::PeriodicTable::"), std::string::npos) << symbols.substr(0, 500);
    std::istringstream lines(symbols);
    std::string line;
    while (std::getline(lines, line)) {
        // nm -C lines: address, kind, demangled name
        std::string::size_type pos = line.find(" PeriodicTable::");
        EXPECT_EQ(pos, std::string::npos) << line;
    }
    EXPECT_EQ(symbols.find(" ElementTable::"), std::string::npos);
    EXPECT_EQ(symbols.find(" NuclearTable::"), std::string::npos);
}

} // namespace
