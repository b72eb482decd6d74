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
#include "batch/ocr/TextPage.h"
#include "batch/structuretable/SuperAtomCards.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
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

// A text block of lines, each a text of blank-separated words.
inline Ocr::TextBlock block(const std::vector<std::string>& lines)
{
    Ocr::TextBlock result(0, 0, 200, 20 * static_cast<float>(lines.size()));
    float y = 0;
    for (const std::string& text : lines) {
        Ocr::TextLine line(0, y, 200, y + 20);
        std::istringstream words(text);
        std::string word;
        float x = 0;
        while (words >> word) {
            Ocr::TextWord added(x, y, x + 10 * static_cast<float>(word.size()), y + 20);
            for (char c : word) {
                added.add(Ocr::TextChar(std::string(1, c), x, y, x + 10, y + 20));
                x += 10;
            }
            x += 10;
            line.add(added);
        }
        result.add(line);
        y += 20;
    }
    return result;
}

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

// A scratch program tree whose database holds only the records given to
// openDatabase, served to the expansion.
class SeedRecordsTest : public chemtexttest::ProgramTreeTest {
protected:
    // Bonds each row of the record's sub-structure to the next.
    static void chain(SuperAtom& record)
    {
        for (int k = 0; k + 1 < record.subcon_tab.nr_atoms; ++k) {
            BondedTo forward;
            forward.SetValues(1, Ct::PlainLine, -1, 0, k + 1);
            record.subcon_tab[k].AddBond(forward, true);
            BondedTo back;
            back.SetValues(1, Ct::PlainLine, -1, 0, k);
            record.subcon_tab[k + 1].AddBond(back, true);
        }
    }
    void openDatabase(const std::vector<SuperAtom>& records)
    {
        chemtexttest::writeDatabase(records);
        SuperAtomInfoFactory::create()->Init(1);
        AtomNaming::setSuperAtomCards(&SuperAtomInfo::databaseCards());
    }
    void TearDown() override
    {
        AtomNaming::setSuperAtomCards(nullptr);
        ProgramTreeTest::TearDown();
    }
};

} // namespace repairtest
