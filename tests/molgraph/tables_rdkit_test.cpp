/*
 * Compares the library's element symbols and isotope masses with RDKit's, asked through a Python
 * child process. The reply comes back as tagged text lines, which are sorted into one map per tag
 * and checked for completeness before the values are compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "molgraph/tables/Tables.h"

namespace {

using namespace CT::Tables;

// Asks RDKit's periodic table, through the system Python, for the symbols of
// 1..111 and the masses of our most common isotopes of 1..103.
TEST(TablesAgainstRdkit, SymbolsAndIsotopeMassesAgree)
{
    std::ostringstream isotopes;
    // The script recovers each atomic number from the position in this list, so the order must run
    // from 1 without gaps.
    for (int z = 1; z <= 103; ++z)
        isotopes << (z > 1 ? "," : "") << mostCommonIsotope(z);
    const std::string script =
        "import sys\n"
        "from rdkit import Chem\n"
        "pt = Chem.GetPeriodicTable()\n"
        "for z in range(1, 112):\n"
        "    print('S', z, pt.GetElementSymbol(z))\n"
        "for z, a in enumerate(sys.argv[1].split(','), start=1):\n"
        "    print('M', z, repr(pt.GetMassForIsotope(z, int(a))))\n";
    // The shell sees the script in double quotes, so its own strings use single ones. Error output
    // is merged in for the failure messages below.
    const std::string command = "/usr/bin/python3 -c \"" + script + "\" " + isotopes.str() + " 2>&1";

    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe.get()))
        output.append(buffer, n);

    std::map<int, std::string> symbols;
    std::map<int, double> masses;
    std::istringstream lines(output);
    std::string kind;
    int z = 0;
    // Other text, such as a traceback, ends the loop, and the size checks then fail.
    while (lines >> kind >> z) {
        if (kind == "S")
            lines >> symbols[z];
        else if (kind == "M")
            lines >> masses[z];
        else
            break;
    }
    ASSERT_EQ(symbols.size(), 111u) << "python3-rdkit output:\n" << output.substr(0, 2000);
    ASSERT_EQ(masses.size(), 103u) << output.substr(0, 2000);

    for (int z = 1; z <= 111; ++z)
        EXPECT_EQ(symbols[z], symbolFromAtomicNumber(z)) << "Z " << z;
    for (int z = 1; z <= 103; ++z)
        EXPECT_NEAR(masses[z], exactMass(z, mostCommonIsotope(z)), 1e-4)
            << "Z " << z << " A " << mostCommonIsotope(z);
}

} // namespace
