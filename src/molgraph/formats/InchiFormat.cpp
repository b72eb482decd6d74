/*
 * Keeps InChI output to one structure without a document style by overriding both setters to
 * ignore their argument.
 */
#include "molgraph/formats/InchiFormat.h"

namespace IO {
namespace Inchi {

InchiWriter::InchiWriter()
{
    BaseStreamWriter::setFlagWriteSingleMolecule(true);
    // Only a starting value, since this class does not override that setter.
    BaseStreamWriter::setFlagWriteLabelFormatting(false);
}

InchiWriter::~InchiWriter() = default;

void InchiWriter::setFlagWriteSingleMolecule(bool /*flag*/)
{
    BaseStreamWriter::setFlagWriteSingleMolecule(true);
}

void InchiWriter::setFlagWriteCdxDocumentStyle(bool /*flag*/)
{
    BaseStreamWriter::setFlagWriteCdxDocumentStyle(false);
}

bool InchiWriter::write() { return false; }

} // namespace Inchi
} // namespace IO
