#pragma once

// Hand-built structure tables and pages, and molfile and SDfile output read
// back by Open Babel, for the extraction-data tests.

#include "batch/document/extraction/ExtractionDataBuilder.h"
#include "batch/document/model/InterpretedMolCT.h"
#include "batch/document/model/InterpretedMolCTMetrics.h"
#include "batch/structuretable/ChemStrucTable.h"
#include "molgraph/mdl/MdlFormat.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ctdata {

// Rows and connections of one structure table, with a drawn line per
// connection from row to partner.
class TableBuilder {
public:
    int row(int element, int x, int y, const std::string& label = std::string())
    {
        // Set directly: naming a row from its code needs the element file.
        AtomInStr atom;
        atom.atom_code = AtomCode(element);
        atom.atom_code.charge = 0;
        atom.SetCoord(x, y);
        atom.atom_label.text = label;
        table.AddAtom(atom);
        return table.nr_atoms - 1;
    }

    // Listed on the from-row only; lines run from row to partner.
    BondedTo& connect(int from, int to, int order = 1, int style = 0, int width = 2, bool free0 = false,
                      bool free1 = false)
    {
        AtomInStr& a = table[from];
        const AtomInStr& b = table[to];
        BondedTo connection;
        connection.SetValues(order, static_cast<Ct::BondLineStyleType>(style), 0, 0, to);
        for (int slot = 0; slot < order && slot < BondedTo::LineSlots; ++slot)
            connection.bond_lines[slot] = BondLine(free0, free1, a.atom_coord, b.atom_coord, width);
        a.connections.push_back(connection);
        a.num_connections = static_cast<int>(a.connections.size());
        return a.connections.back();
    }

    // Listed on both rows, as the recogniser lists plain bonds.
    void bond(int a, int b, int order = 1, int width = 2)
    {
        connect(a, b, order, 0, width);
        connect(b, a, order, 0, width);
    }

    void box(int xMin, int yMin, int xMax, int yMax)
    {
        table.image_box.xMin = xMin;
        table.image_box.yMin = yMin;
        table.image_box.xMax = xMax;
        table.image_box.yMax = yMax;
    }

    ChemStrucTable table;
};

inline std::string writeMolfile(CT::MolCT& molecule)
{
    std::ostringstream out;
    IO::Mdl::MdlMolfileWriter writer;
    writer.setStream(out);
    writer.setMolCT(molecule, true);
    EXPECT_TRUE(writer.writeMolecule());
    return out.str();
}

inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        result.push_back(line);
    return result;
}

// The bond block: first atom, second atom, type and stereo code per line.
inline std::vector<std::vector<int>> bondLines(const std::string& molfile)
{
    const std::vector<std::string> all = lines(molfile);
    std::vector<std::vector<int>> result;
    if (all.size() < 4)
        return result;
    const int atoms = std::stoi(all[3].substr(0, 3));
    const int bonds = std::stoi(all[3].substr(3, 3));
    for (int i = 0; i < bonds && static_cast<size_t>(4 + atoms + i) < all.size(); ++i) {
        const std::string& line = all[static_cast<size_t>(4 + atoms + i)];
        std::vector<int> fields;
        for (size_t pos = 0; pos + 3 <= line.size() && fields.size() < 4; pos += 3)
            fields.push_back(std::stoi(line.substr(pos, 3)));
        result.push_back(fields);
    }
    return result;
}

inline bool haveObabel()
{
    return boost::filesystem::exists("/usr/bin/obabel");
}

// Runs a shell command and answers its standard output.
inline std::string run(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

// A scratch file, removed at the end of the scope.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& extension)
        : mPath((boost::filesystem::temp_directory_path() /
                 boost::filesystem::unique_path("ctdata-%%%%-%%%%" + extension))
                    .string())
    {
    }
    ~ScratchFile()
    {
        boost::system::error_code error;
        boost::filesystem::remove(mPath, error);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& path() const { return mPath; }
    void write(const std::string& text) const
    {
        std::ofstream out(mPath.c_str());
        out << text;
    }

private:
    std::string mPath;
};

// Canonical SMILES of each record as Open Babel reads the text.
inline std::vector<std::string> canonicalSmiles(const std::string& text, const std::string& format)
{
    ScratchFile file("." + format);
    file.write(text);
    std::vector<std::string> result;
    for (const std::string& line : lines(run("/usr/bin/obabel -i" + format + " " + file.path() + " -ocan 2>/dev/null")))
        result.push_back(line.substr(0, line.find_first_of(" \t")));
    return result;
}

// Each test starts and ends without the process-wide listener, checkers
// and fixer.
class MetricsTest : public ::testing::Test {
protected:
    void SetUp() override { destroyAll(); }
    void TearDown() override { destroyAll(); }

private:
    static void destroyAll()
    {
        CT::Metrics::InterpretedMolCTMetricsListenerFactory::destroy();
        Talvo::ExtractionData::PageExtractionDataCheckerFactory::destroy();
        Talvo::ExtractionData::PageExtractionDataFixerFactory::destroy();
    }
};

} // namespace ctdata
