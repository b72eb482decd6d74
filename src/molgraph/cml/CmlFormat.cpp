/*
 * Connects the public CML reader and writer to their implementation objects. Each implementation
 * is created with a pointer back to its public object, and read() and the write calls are handed
 * straight on, with the result returned unchanged. The property names are a plain lookup from enum
 * value to text.
 */
#include "molgraph/cml/CmlFormat.h"

#include "molgraph/cml/CmlReaderImp.h"
#include "molgraph/cml/CmlWriterImp.h"

namespace IO {
namespace Cml {

CmlReader::CmlReader() : mpImp(new CmlReaderImp(this)) {}

// Defaulted here and not in the header, because unique_ptr can destroy CmlReaderImp only where its
// full definition is visible.
CmlReader::~CmlReader() = default;

bool CmlReader::read()
{
    return mpImp->read();
}

CmlWriter::CmlWriter() : mpImp(new CmlWriterImp(this))
{
    BaseStreamWriter::setFlagWriteSingleMolecule(true);
}

CmlWriter::~CmlWriter() = default;

void CmlWriter::setQuillonMode(bool quillonMode)
{
    mpImp->setQuillonMode(quillonMode);
}

bool CmlWriter::getQuillonMode() const
{
    return mpImp->getQuillonMode();
}

bool CmlWriter::write()
{
    return mpImp->write();
}

bool CmlWriter::writeProlog()
{
    return mpImp->writeProlog();
}

bool CmlWriter::writeEpilog()
{
    return mpImp->writeEpilog();
}

const char* CmlProperties::getName(PropertyEnumType property) const
{
    switch (property) {
    case DocumentLocationProperty: return "document.location";
    case PageNumberProperty: return "page.number";
    case ImageNumberProperty: return "image.number";
    case ObjectNumberProperty: return "object.number";
    case StructureNumberProperty: return "structure.number";
    case GenericEnumerationNumberProperty: return "generic.enumeration.number";
    case PageWidthProperty: return "page.width";
    case PageHeightProperty: return "page.height";
    case ImageWidthProperty: return "image.width";
    case ImageHeightProperty: return "image.height";
    case FaultyProperty: return "faulty";
    case InsideTableProperty: return "inside.table";
    case XProperty: return "x";
    case YProperty: return "y";
    case WidthProperty: return "width";
    case HeightProperty: return "height";
    // A property without a CML name gives an empty text, not a null pointer.
    default: return "";
    }
}

} // namespace Cml
} // namespace IO
