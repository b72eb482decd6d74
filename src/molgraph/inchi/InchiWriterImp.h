#pragma once

#include <memory>
#include <string>

namespace IO {

class BaseStreamWriter;

namespace Mdl {
class MdlMolfileWriter;
struct MdlCtabLayout;
}

namespace Inchi {

// Standard InChI of the writer's connection table through the InChI
// library, from the atoms and bonds the molfile writer would write: same
// order, symbols, coordinates, charges, radicals, isotopes and wedges. The
// output file gets the InChI line and the AuxInfo line; nothing else is
// written anywhere.
class InchiWriterImp {
public:
    explicit InchiWriterImp(BaseStreamWriter* writer);
    ~InchiWriterImp();

    // False, with the output file untouched, when the library makes no
    // InChI; false, with no output file left, when it cannot be written.
    bool write();
    void reset();

    // Why the last write failed; empty after a success.
    const std::string& getErrorMessage() const { return mErrorMessage; }
    // The system's reason when the output file could not be written; empty
    // when the last write did not fail on the file.
    const std::string& getFileError() const { return mFileError; }

private:
    bool computeInchi(const Mdl::MdlCtabLayout& layout, std::string& inchi, std::string& auxInfo);
    bool writeOutput(const std::string& inchi, const std::string& auxInfo);

    BaseStreamWriter* mpWriter; // not owned
    std::unique_ptr<Mdl::MdlMolfileWriter> mpMolfileWriter;
    std::string mErrorMessage;
    std::string mFileError;
};

} // namespace Inchi
} // namespace IO
