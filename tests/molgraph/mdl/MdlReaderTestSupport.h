/*
 * Helpers for tests of the molfile readers: one half builds V2000 text line by line, the other
 * feeds such text to a reader. The line builders return text without a line feed, and molfile
 * joins their results under a header and adds the line feeds.
 */
#pragma once

#include <cstdio>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "molgraph/ct/MolCT.h"
#include "molgraph/formats/BaseStreamer.h"

namespace MdlReadTest {

// Reads the text into one table through readMolecule.
inline bool readInto(IO::BaseStreamReader& reader, const std::string& text, CT::MolCT& ct)
{
    std::istringstream in(text);
    reader.setStream(in);
    // Clears a list left by an earlier readIntoList, so that one reader can serve both helpers.
    reader.setMolCTList(nullptr);
    reader.setMolCT(ct, true);
    return reader.readMolecule();
}

// Reads the text into a list of tables through readMolecule.
inline bool readIntoList(IO::BaseStreamReader& reader, const std::string& text, std::list<CT::MolCT>& tables)
{
    std::istringstream in(text);
    reader.setStream(in);
    // A bare nullptr has no pointer type of its own, and the cast says that the pointer form of
    // setMolCT is meant.
    reader.setMolCT(static_cast<CT::MolCT*>(nullptr), false);
    reader.setMolCTList(&tables);
    return reader.readMolecule();
}

// An atom line as the published layout has it.
inline std::string atomLine(double x, double y, const char* symbol, int massDifference = 0, int chargeCode = 0,
                            int hydrogenCode = 0)
{
    char line[128];
    // The zero between the charge and hydrogen codes is fixed. For symbol C and charge code 3 the
    // text after the coordinates starts "C   0  3  0  0".
    std::snprintf(line, sizeof(line), "%10.4f%10.4f%10.4f %-3s%2d%3d%3d%3d  0  0  0  0  0  0  0  0", x, y, 0.0,
                  symbol, massDifference, chargeCode, 0, hydrogenCode);
    return line;
}

inline std::string bondLine(int first, int second, int typeCode, int stereoCode = 0)
{
    char line[64];
    std::snprintf(line, sizeof(line), "%3d%3d%3d%3d  0  0  0", first, second, typeCode, stereoCode);
    return line;
}

inline std::string countsLine(int atoms, int bonds)
{
    char line[64];
    std::snprintf(line, sizeof(line), "%3d%3d  0  0  0  0  0  0  0  0999 V2000", atoms, bonds);
    return line;
}

// A molfile of the given blocks; every line ends with a line feed.
inline std::string molfile(const std::vector<std::string>& atoms, const std::vector<std::string>& bonds,
                           const std::vector<std::string>& extra = {"M  END"})
{
    // Three header lines, the last one blank, put the counts on line four. A caller that passes
    // its own extra lines must include "M  END" itself.
    std::string text = "name\n  test    0101000000 2D\n\n" +
                       countsLine(static_cast<int>(atoms.size()), static_cast<int>(bonds.size())) + "\n";
    for (const std::string& line : atoms)
        text += line + "\n";
    for (const std::string& line : bonds)
        text += line + "\n";
    for (const std::string& line : extra)
        text += line + "\n";
    return text;
}

} // namespace MdlReadTest
