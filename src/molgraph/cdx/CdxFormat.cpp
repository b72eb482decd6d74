/*
 * Connects the public CDX reader and writer to the implementation objects that process the bytes.
 * A reader made without parsers has no implementation until setImplementation supplies one, and
 * read answers false until then. makeMolCTFromChemdrawCdx runs a complete read from a path and
 * returns a table even on failure.
 */
#include "molgraph/cdx/CdxFormat.h"

#include <fstream>
#include <locale>

#include "molgraph/cdx/CdxReaderImp.h"
#include "molgraph/cdx/CdxWriterImp.h"
#include "molgraph/cdx/style/MolCTStyleStore.h"
#include "molgraph/ct/MolCT.h"
#include "utility/BaseSingletonFactory.h"

namespace IO {
namespace Cdx {

CdxReader::CdxReader(bool registerParsers) : mRegisterParsers(registerParsers)
{
    if (registerParsers)
        mpImp.reset(new CdxReaderImp(this, true));
}

CdxReader::~CdxReader() = default;

bool CdxReader::read()
{
    return mpImp ? mpImp->read() : false;
}

void CdxReader::setImplementation(std::unique_ptr<CdxReaderImp> imp)
{
    mpImp = std::move(imp);
}

CT::MolCT* makeMolCTFromChemdrawCdx(const char* path)
{
    std::unique_ptr<CT::MolCT> molCT(new CT::MolCT());
    if (!path)
        return molCT.release();
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file)
        return molCT.release();
    // Only the stream gets the classic locale; the process-wide one stays.
    file.imbue(std::locale::classic());
    CdxReader reader(true);
    reader.setStream(file);
    reader.setMolCT(*molCT, true);
    molCT->clear();
    // A damaged stream can fail after some atoms were already made, so the partial result is
    // dropped.
    if (!reader.read())
        molCT->clear();
    return molCT.release();
}

CdxWriter::CdxWriter() : mpImp(new CdxWriterImp(this))
{
    Utility::BaseSingletonFactory<Styles::MolCTStyleStore>::create();
    // The qualified calls run the base versions directly, which avoids virtual dispatch during
    // construction.
    BaseStreamWriter::setFlagWriteSingleMolecule(true);
    BaseStreamWriter::setFlagWriteLabelFormatting(true);
}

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
