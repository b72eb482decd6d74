#include "molgraph/formats/CdxFormat.h"

#include "molgraph/io/MolCTStyleStore.h"
#include "utility/BaseSingletonFactory.h"

namespace IO {
namespace Cdx {

CdxReader::CdxReader(bool registerParsers) : mRegisterParsers(registerParsers) {}
CdxReader::~CdxReader() = default;
bool CdxReader::read() { return false; }

CdxmlReader::CdxmlReader() : CdxReader(false) {}
CdxmlReader::~CdxmlReader() = default;

CdxWriter::CdxWriter()
{
    Utility::BaseSingletonFactory<Styles::MolCTStyleStore>::create();
    BaseStreamWriter::setFlagWriteSingleMolecule(true);
    BaseStreamWriter::setFlagWriteLabelFormatting(true);
}

CdxWriter::~CdxWriter() = default;

void CdxWriter::setFlagWriteLabelFormatting(bool /*flag*/)
{
    BaseStreamWriter::setFlagWriteLabelFormatting(true);
}

bool CdxWriter::write() { return false; }

} // namespace Cdx
} // namespace IO
