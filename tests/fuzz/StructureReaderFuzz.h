#pragma once

// Structure readers fed a whole input: into one table, or into a list of
// tables. The answer is not checked; the reader only promises not to fault.

#include <cstddef>
#include <cstdint>
#include <list>
#include <sstream>
#include <string>

#include <xercesc/util/PlatformUtils.hpp>

#include "molgraph/ct/MolCT.h"
#include "molgraph/formats/BaseStreamer.h"

namespace fuzzsupport {

// Keeps the XML library initialised for the whole process, as a host reading
// many documents does. Without it each reader, the only user, initialises
// the library's static tables again and frees them when it goes.
inline void holdXmlLibrary()
{
    XERCES_CPP_NAMESPACE::XMLPlatformUtils::Initialize();
}

inline void readStructure(IO::BaseStreamReader& reader, const uint8_t* data, size_t size, bool list)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    reader.setStream(in);
    CT::MolCT table;
    std::list<CT::MolCT> tables;
    if (list) {
        reader.setMolCT(static_cast<CT::MolCT*>(nullptr), false);
        reader.setMolCTList(&tables);
    } else {
        reader.setMolCTList(nullptr);
        reader.setMolCT(table, true);
    }
    reader.readMolecule();
    reader.setMolCT(static_cast<CT::MolCT*>(nullptr), true);
    reader.setMolCTList(nullptr);
}

} // namespace fuzzsupport
