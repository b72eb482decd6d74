/*
 * Connects the stream reader and writer classes to their implementation objects and offers a
 * one-call file import. A read runs as preRead, read, postRead: the first clears the atoms noted
 * for hydrogen display, the second notes new ones, the third stores their hydrogen counts.
 */
#include "molgraph/skc/IsisSketchFormat.h"

#include <fstream>
#include <locale>
#include <memory>

#include "molgraph/ct/MolCT.h"
#include "molgraph/skc/IsisSketchReaderImp.h"
#include "molgraph/skc/IsisSketchWriterImp.h"

namespace IO {
namespace Isis {

IsisSketchReader::IsisSketchReader() : mpImp(new IsisSketchReaderImp(this)) {}

// Defined here, where the implementation type is complete, as the unique_ptr member requires.
IsisSketchReader::~IsisSketchReader() = default;

bool IsisSketchReader::preRead()
{
    // Atom ids noted by an earlier read would otherwise be applied to the new table.
    mpImp->clearShowLocalHydrogensAtoms();
    BaseStreamReader::preRead();
    return true;
}

bool IsisSketchReader::read()
{
    return mpImp->read();
}

bool IsisSketchReader::isPartialRead() const
{
    return mpImp->isPartialRead();
}

long long IsisSketchReader::getStopOffset() const
{
    return mpImp->getStopOffset();
}

bool IsisSketchReader::postRead()
{
    mpImp->fixupLocalHydrogenCounts();
    doPerception();
    return true;
}

IsisSketchWriter::IsisSketchWriter() : mpImp(new IsisSketchWriterImp(this))
{
    BaseStreamWriter::setStandardBondLength(250.0f);
    BaseStreamWriter::setFlagWriteSingleMolecule(true);
    BaseStreamWriter::setFlagWriteLabelFormatting(true);
}

IsisSketchWriter::~IsisSketchWriter() = default;

void IsisSketchWriter::setFlagWriteLabelFormatting(bool /*flag*/)
{
    BaseStreamWriter::setFlagWriteLabelFormatting(true);
}

bool IsisSketchWriter::write()
{
    return mpImp->write();
}

namespace {

void setGlobalLocale(const char* name)
{
    try {
        // The std::locale constructor throws for a name the system does not know; the classic
        // locale then takes its place.
        std::locale::global(std::locale(name));
    } catch (const std::exception&) {
        std::locale::global(std::locale::classic());
    }
}

} // namespace

CT::MolCT* makeMolCTFromIsisSketch(const char* path)
{
    // Owns the table until release, so an exception on the way frees it.
    std::unique_ptr<CT::MolCT> molCT(new CT::MolCT());
    if (!path)
        return molCT.release();
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open())
        return molCT.release();
    IsisSketchReader reader;
    reader.setStream(file);
    reader.setMolCT(molCT.get(), true);
    setGlobalLocale("C");
    // postRead is skipped when read reports failure, and the caller then receives the cleared
    // table.
    if (reader.preRead() && reader.read())
        reader.postRead();
    setGlobalLocale("");
    file.close();
    return molCT.release();
}

} // namespace Isis
} // namespace IO
