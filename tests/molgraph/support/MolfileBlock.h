#pragma once

#include <sstream>
#include <string>

#include "molgraph/ct/MolCT.h"
#include "molgraph/mdl/MdlFormat.h"

// Tables to and from MDL molfile blocks held in strings, through a fresh
// molfile reader or writer.
namespace MolgraphTest {

// False when the reader refuses the block.
inline bool readMolfile(const std::string& text, CT::MolCT& ct)
{
    std::istringstream in(text);
    IO::Mdl::MdlMolfileReader reader;
    reader.setStream(in);
    reader.setMolCT(ct, true);
    return reader.readMolecule();
}

// Empty when the write fails.
inline std::string writeMolfile(const CT::MolCT& ct)
{
    std::ostringstream out;
    IO::Mdl::MdlMolfileWriter writer;
    writer.setStream(out);
    writer.setMolCT(ct, true);
    return writer.writeMolecule() ? out.str() : std::string();
}

} // namespace MolgraphTest
