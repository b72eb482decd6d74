/*
 * Joins the MDL stream classes to their implementations and supplies the field names used in
 * molfiles and SDfiles. The molfile and SDfile writers each own an implementation object that
 * receives the writer itself, so settings stay in the base writer while the output work happens
 * behind mpImp. The two property classes change only getName, which the name lookup in the base
 * class calls.
 */
#include "molgraph/formats/MdlFormat.h"

#include "molgraph/mdl/MdlMolfileWriterImp.h"
#include "molgraph/mdl/MdlSdfileWriterImp.h"

namespace IO {
namespace Mdl {

MdlMolfileReader::MdlMolfileReader() = default;
MdlMolfileReader::~MdlMolfileReader() = default;
bool MdlMolfileReader::read() { return false; }

MdlRgfileReader::MdlRgfileReader() = default;
MdlRgfileReader::~MdlRgfileReader() = default;
bool MdlRgfileReader::read() { return false; }

MdlSdfileReader::MdlSdfileReader() = default;
MdlSdfileReader::~MdlSdfileReader() = default;
bool MdlSdfileReader::read() { return false; }

// Removes the blanks first and then fixes the width, so inner blanks do not use up any of the 8
// places. "My Program X" becomes "MyProgra", and "A B" becomes "AB" followed by six blanks. An
// empty name gives 8 blanks.
void BaseMdlWriter::setProgramName(const std::string& programName)
{
    std::string name;
    for (char c : programName)
        if (c != ' ')
            name += c;
    // One call does both jobs: it cuts a longer name and pads a shorter one, which keeps later
    // columns of a fixed-width header line in place.
    name.resize(8, ' ');
    BaseStreamWriter::setProgramName(name);
}

MdlMolfileWriter::MdlMolfileWriter() : mpImp(new MdlMolfileWriterImp(this))
{
    BaseStreamWriter::setFlagWriteSingleMolecule(true);
    BaseStreamWriter::setFlagWriteLabelFormatting(false);
}

// Must stay in this source file, where the implementation type is complete.
MdlMolfileWriter::~MdlMolfileWriter() = default;

void MdlMolfileWriter::setFlagWriteSingleMolecule(bool /*flag*/)
{
    BaseStreamWriter::setFlagWriteSingleMolecule(true);
}

void MdlMolfileWriter::setFlagWriteCdxDocumentStyle(bool /*flag*/)
{
    // The argument is dropped, so code that sets flags on any writer through the base class cannot
    // turn this on.
    BaseStreamWriter::setFlagWriteCdxDocumentStyle(false);
}

bool MdlMolfileWriter::write()
{
    return mpImp->write();
}

MdlRgfileWriter::MdlRgfileWriter() = default;
MdlRgfileWriter::~MdlRgfileWriter() = default;
bool MdlRgfileWriter::write() { return false; }

MdlSdfileWriter::MdlSdfileWriter() : mpImp(new MdlSdfileWriterImp(this)) {}

MdlSdfileWriter::~MdlSdfileWriter() = default;

void MdlSdfileWriter::reset()
{
    // Both calls are needed, because the base writer and the implementation each hold state of
    // their own.
    BaseStreamWriter::reset();
    mpImp->reset();
}

bool MdlSdfileWriter::write()
{
    // Checked before forwarding, so a call without a stream leaves the implementation untouched.
    if (!getStream())
        return false;
    return mpImp->write();
}

// The spellings have no blanks or colons, unlike those of the base class. Kinds outside the
// recognition group give an empty string, which callers must treat as having no name.
const char* MdlMolfileProperties::getName(PropertyEnumType property) const
{
    switch (property) {
    case DocumentStyleProperty: return "TalvoChemdrawDocumentStyle";
    case UnrecognizedAtomProperty: return "TalvoUnrecognizedAtom";
    case ValenceViolatedAtomProperty: return "TalvoValenceViolatedAtom";
    case ClashedAtomProperty: return "TalvoClashedAtom";
    case BreakUpAtomProperty: return "TalvoBreakUpAtom";
    case SmallBondAngleAtomProperty: return "TalvoSmallBondAngleAtAtom";
    case AtomConnectedCharsProperty: return "TalvoConnectedCharsOfAtom";
    case AtomCharPositionsProperty: return "TalvoCharPositionsOfAtom";
    case SuperatomConnectedCharsProperty: return "TalvoConnectedCharsOfSuperatom";
    case SuperatomCharPositionsProperty: return "TalvoCharPositionsOfSuperatom";
    case ThickSolidLineBondProperty: return "TalvoThickSolidLineBond";
    case NonWedgedStripedLineBondProperty: return "TalvoNonWedgedStripedLineBond";
    case CrossedLineBondProperty: return "TalvoCrossedLineBond";
    case HydrogenBondProperty: return "TalvoHydrogenBond";
    default: return "";
    }
}

// The angle brackets are part of the returned name, so code that writes a data header must not add
// them again.
const char* MdlSdfileProperties::getName(PropertyEnumType property) const
{
    switch (property) {
    case DocumentLocationProperty: return "<DOCUMENT.LOCATION>";
    case PageNumberProperty: return "<PAGE.NUMBER>";
    case ImageNumberProperty: return "<IMAGE.NUMBER>";
    case ObjectNumberProperty: return "<OBJECT.NUMBER>";
    case StructureNumberProperty: return "<STRUCTURE.NUMBER>";
    case GenericEnumerationNumberProperty: return "<GENERIC.ENUMERATION.NUMBER>";
    case PageWidthProperty: return "<PAGE.WIDTH>";
    case PageHeightProperty: return "<PAGE.HEIGHT>";
    case ImageWidthProperty: return "<IMAGE.WIDTH>";
    case ImageHeightProperty: return "<IMAGE.HEIGHT>";
    case FaultyProperty: return "<FAULTY>";
    case InsideTableProperty: return "<INSIDE.TABLE>";
    case XProperty: return "<X>";
    case YProperty: return "<Y>";
    case WidthProperty: return "<WIDTH>";
    case HeightProperty: return "<HEIGHT>";
    default: return "";
    }
}

} // namespace Mdl
} // namespace IO
