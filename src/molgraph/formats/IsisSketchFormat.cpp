/*
 * Sets the starting values for ISIS sketch output, of which only label formatting is then locked
 * on.
 */
#include "molgraph/formats/IsisSketchFormat.h"

namespace IO {
namespace Isis {

IsisSketchReader::IsisSketchReader() = default;
IsisSketchReader::~IsisSketchReader() = default;
bool IsisSketchReader::read() { return false; }

IsisSketchWriter::IsisSketchWriter()
{
    BaseStreamWriter::setStandardBondLength(250.0f);
    BaseStreamWriter::setFlagWriteSingleMolecule(true);
    BaseStreamWriter::setFlagWriteLabelFormatting(true);
}

IsisSketchWriter::~IsisSketchWriter() = default;

void IsisSketchWriter::setFlagWriteLabelFormatting(bool /*flag*/)
{
    // The base is named explicitly because an unqualified call would enter this override again
    // without end.
    BaseStreamWriter::setFlagWriteLabelFormatting(true);
}

bool IsisSketchWriter::write() { return false; }

} // namespace Isis
} // namespace IO
