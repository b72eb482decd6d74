#pragma once

// Tables built row by row from element codes in a scratch program tree, the
// superatom records served to the expansion from the database, and a peer
// reading of a table by RDKit.

#include "../chemtext/superatom_seed.h"
#include "../document/extraction_data_test_support.h"

#include "batch/document/extraction/StructureTableAdapters.h"
#include "batch/document/model/InterpretedMolCT.h"
#include "batch/structuretable/ChemStrucTable.h"
#include "batch/chemtext/SuperAtomInfo.h"
#include "batch/structuretable/SuperAtomCards.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace repairtest {

// Rows named from their element codes, bonds listed on both rows with
// attach position 0.
class Table {
public:
    int row(int element, int x = 0, int y = 0)
    {
        AtomInStr atom(element, 0);
        atom.SetCoord(x, y);
        table.AddAtom(atom);
        return table.nr_atoms - 1;
    }
    // Listed on the from-row only.
    void connect(int from, int to, int order = 1)
    {
        BondedTo connection;
        connection.SetValues(order, Ct::PlainLine, -1, 0, to);
        table[from].AddBond(connection, true);
    }
    void bond(int a, int b, int order = 1)
    {
        connect(a, b, order);
        connect(b, a, order);
    }
    // A closed ring of carbons appended on a circle.
    void ring(int size, int cx = 200, int cy = 200, int radius = 80)
    {
        ring(std::vector<int>(static_cast<size_t>(size), 6), cx, cy, radius);
    }
    // A closed ring of the given elements, in row order.
    void ring(const std::vector<int>& elements, int cx = 200, int cy = 200, int radius = 80)
    {
        const int first = table.nr_atoms;
        const int size = static_cast<int>(elements.size());
        for (int k = 0; k < size; ++k) {
            const double angle = 2 * 3.141592653589793 * k / size;
            row(elements[static_cast<size_t>(k)], cx + static_cast<int>(std::lround(radius * std::cos(angle))),
                cy + static_cast<int>(std::lround(radius * std::sin(angle))));
        }
        for (int k = 0; k < size; ++k)
            bond(first + k, first + (k + 1) % size);
    }

    ChemStrucTable table;
};

// Canonical SMILES of a table as RDKit reads the molfile of its adapted
// connection table; empty when RDKit is missing.
inline std::string rdkitSmiles(ChemStrucTable table)
{
    InterpretedCTAdapter adapter;
    CT::InterpretedMolCT molecule;
    adapter.setChemStrucTable(&table);
    adapter.setMolCT(&molecule);
    adapter.adapt();
    const std::string molfile = ctdata::writeMolfile(molecule);
    ctdata::ScratchFile file(".mol");
    file.write(molfile);
    const std::string script = "import sys\nfrom rdkit import Chem\nm = Chem.MolFromMolFile(sys.argv[1])\n"
                               "print(Chem.MolToSmiles(m) if m else 'unreadable')\n";
    std::string output = ctdata::run("/usr/bin/python3 -c \"" + script + "\" " + file.path() + " 2>/dev/null");
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    return output;
}

inline std::string canonical(const std::string& smiles)
{
    std::string output = ctdata::run("/usr/bin/python3 -c \"import sys\nfrom rdkit import Chem\n"
                                     "print(Chem.MolToSmiles(Chem.MolFromSmiles(sys.argv[1])))\" '"
                                     + smiles + "' 2>/dev/null");
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

inline bool haveRdkit()
{
    return ctdata::run("/usr/bin/python3 -c 'import rdkit' 2>/dev/null && echo yes").find("yes") == 0;
}

// A scratch program tree with the shipped database and its records served
// to the expansion.
class ShippedTreeTest : public chemtexttest::ProgramTreeTest {
protected:
    void SetUp() override
    {
        ProgramTreeTest::SetUp();
        for (const char* name : {"SuperAtom.dat", "SuperAtom.ind0", "SuperAtom.ind1", "SuperAtom.ind2",
                                 "SuperAtom.ind3", "SuperAtom.ind4", "SuperAtom.ind5", "SuperAtom.ind6"})
            chemtexttest::fs::copy_file(chemtexttest::fs::path(TALVO_BINARY_DIR) / "data" / name, data(name),
                                        chemtexttest::fs::copy_option::overwrite_if_exists);
        SuperAtomInfoFactory::create()->Init(1);
        AtomNaming::setSuperAtomCards(&SuperAtomInfo::databaseCards());
    }
    void TearDown() override
    {
        AtomNaming::setSuperAtomCards(nullptr);
        ProgramTreeTest::TearDown();
    }

    static int codeOf(const char* item)
    {
        int code = 0;
        EXPECT_EQ(1, SuperAtomInfoFactory::create()->Identify(item, code)) << item;
        return code;
    }

};

} // namespace repairtest
