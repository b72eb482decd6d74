/*
 * Fixes the CDX writer's flags at construction and forwards the real work, document start, each
 * structure and document end, to the implementation object behind mpImp, whose result goes back
 * unchanged.
 */
#include "molgraph/formats/CdxFormat.h"

#include "molgraph/cdx/CdxWriterImp.h"
#include "molgraph/io/MolCTStyleStore.h"
#include "utility/BaseSingletonFactory.h"

namespace IO {
namespace Cdx {

CdxReader::CdxReader(bool registerParsers) : mRegisterParsers(registerParsers) {}
CdxReader::~CdxReader() = default;
bool CdxReader::read() { return false; }

CdxmlReader::CdxmlReader() : CdxReader(false) {}
CdxmlReader::~CdxmlReader() = default;

// The implementation gets this pointer before the body runs, so its constructor must not depend on
// the flags set below.
CdxWriter::CdxWriter() : mpImp(new CdxWriterImp(this))
{
    Utility::BaseSingletonFactory<Styles::MolCTStyleStore>::create();
    BaseStreamWriter::setFlagWriteSingleMolecule(true);
    BaseStreamWriter::setFlagWriteLabelFormatting(true);
}

// Defaulted here because unique_ptr needs the complete CdxWriterImp to delete it.
CdxWriter::~CdxWriter() = default;

void CdxWriter::setFlagWriteLabelFormatting(bool /*flag*/)
{
    BaseStreamWriter::setFlagWriteLabelFormatting(true);
}

bool CdxWriter::preWrite()
{
    return true;
}

bool CdxWriter::write()
{
    return mpImp->write();
}

bool CdxWriter::postWrite()
{
    return true;
}

bool CdxWriter::writeProlog()
{
    return mpImp->startSketch();
}

bool CdxWriter::writeEpilog()
{
    return mpImp->endSketch();
}

} // namespace Cdx
} // namespace IO
