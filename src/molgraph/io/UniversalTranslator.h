#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "molgraph/formats/MolCTStreamFormat.h"

namespace CT {
class MolCT;
}

namespace IO {

class UniversalTranslatorImp;

// Holds one reader and one writer per structure format and converts a
// structure from one format to another.
class UniversalTranslator {
public:
    UniversalTranslator();
    UniversalTranslator(const UniversalTranslator&) = delete;
    UniversalTranslator& operator=(const UniversalTranslator&) = delete;
    virtual ~UniversalTranslator();

    void setInStream(std::istream& stream);
    void setOutStream(std::ostream& stream);
    void setProgramName(const std::string& programName);

    // False when either format has no reader or writer, when reading or
    // writing fails, or when a std::exception is raised on the way.
    virtual bool translate(MolCTStreamFormatEnum from, MolCTStreamFormatEnum to);

    // The structure of the last translation.
    const CT::MolCT& getMolCT() const;

private:
    std::unique_ptr<UniversalTranslatorImp> mpImp;
};

} // namespace IO
