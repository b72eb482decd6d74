/*
 * Forwards writing and error texts to an InchiWriterImp that keeps a pointer back to this writer,
 * and pins two of the base class's flags whatever the caller passes.
 */
#include "molgraph/inchi/InchiFormat.h"

#include "molgraph/inchi/InchiWriterImp.h"

namespace IO {
namespace Inchi {

InchiWriter::InchiWriter() : mpImp(new InchiWriterImp(this))
{
    BaseStreamWriter::setFlagWriteSingleMolecule(true);
    BaseStreamWriter::setFlagWriteLabelFormatting(false);
}

// Defined here because destroying the unique_ptr's target needs the complete InchiWriterImp, which
// the header only declares.
InchiWriter::~InchiWriter() = default;

void InchiWriter::setFlagWriteSingleMolecule(bool /*flag*/)
{
    BaseStreamWriter::setFlagWriteSingleMolecule(true);
}

void InchiWriter::setFlagWriteCdxDocumentStyle(bool /*flag*/)
{
    BaseStreamWriter::setFlagWriteCdxDocumentStyle(false);
}

bool InchiWriter::write()
{
    return mpImp->write();
}

const std::string& InchiWriter::getErrorMessage() const
{
    return mpImp->getErrorMessage();
}

const std::string& InchiWriter::getFileError() const
{
    return mpImp->getFileError();
}

} // namespace Inchi
} // namespace IO
