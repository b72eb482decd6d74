/*
 * Puts the molfile, RGfile and SDfile implementations behind the common reader and writer
 * interface and adds two helpers that load or save a molfile by path. Each reader or writer
 * forwards to an implementation object it owns; the readers turn a std::exception into false,
 * while the writers let it through. The property classes map enum values to the names used in the
 * files.
 */
#include "molgraph/mdl/MdlFormat.h"

#include <exception>
#include <fstream>

#include "molgraph/ct/MolCT.h"
#include "molgraph/mdl/MdlMolfileReaderImp.h"
#include "molgraph/mdl/MdlMolfileWriterImp.h"
#include "molgraph/mdl/MdlRgfileReaderImp.h"
#include "molgraph/mdl/MdlRgfileWriterImp.h"
#include "molgraph/mdl/MdlSdfileReaderImp.h"
#include "molgraph/mdl/MdlSdfileWriterImp.h"

namespace IO {
namespace Mdl {

// The implementation gets a pointer to its owner, which stays valid because the unique_ptr member
// rules out copying and the declared destructor rules out an implicit move.
MdlMolfileReader::MdlMolfileReader() : mpImp(new MdlMolfileReaderImp(this)) {}

// Defaulted here, where the implementation header has made the type complete for unique_ptr.
MdlMolfileReader::~MdlMolfileReader() = default;

bool MdlMolfileReader::read()
{
    try {
        return mpImp->read();
    } catch (const std::exception&) {
        return false;
    }
}

const std::set<int>& MdlMolfileReader::getConnectingAtomIds() const
{
    // An "M  APO" line hands over its atoms only once it is read in full, so one cut short adds
    // none.
    return mpImp->getConnectingAtomIds();
}

MdlRgfileReader::MdlRgfileReader() : mpImp(new MdlRgfileReaderImp(this)) {}

MdlRgfileReader::~MdlRgfileReader() = default;

bool MdlRgfileReader::read()
{
    try {
        return mpImp->read();
    } catch (const std::exception&) {
        return false;
    }
}

MdlSdfileReader::MdlSdfileReader() : mpImp(new MdlSdfileReaderImp(this)) {}

MdlSdfileReader::~MdlSdfileReader() = default;

bool MdlSdfileReader::read()
{
    try {
        return mpImp->read();
    } catch (const std::exception&) {
        return false;
    }
}

void BaseMdlWriter::setProgramName(const std::string& programName)
{
    std::string name;
    for (char c : programName)
        if (c != ' ')
            name += c;
    // Cuts or pads to the header's 8 columns: "My Program 2" becomes "MyProgra", and "abc" gets
    // five trailing blanks.
    name.resize(8, ' ');
    // The qualified call is needed, as a plain one would call this override again without end.
    BaseStreamWriter::setProgramName(name);
}

MdlMolfileWriter::MdlMolfileWriter() : mpImp(new MdlMolfileWriterImp(this))
{
    BaseStreamWriter::setFlagWriteSingleMolecule(true);
    // Only a default: this class does not override the setter, so a caller can turn label
    // formatting on afterwards.
    BaseStreamWriter::setFlagWriteLabelFormatting(false);
}

MdlMolfileWriter::~MdlMolfileWriter() = default;

void MdlMolfileWriter::setFlagWriteSingleMolecule(bool /*flag*/)
{
    // The argument is dropped, so code that sets flags through the base class cannot switch this
    // off.
    BaseStreamWriter::setFlagWriteSingleMolecule(true);
}

void MdlMolfileWriter::setFlagWriteCdxDocumentStyle(bool /*flag*/)
{
    BaseStreamWriter::setFlagWriteCdxDocumentStyle(false);
}

bool MdlMolfileWriter::write()
{
    return mpImp->write();
}

MdlRgfileWriter::MdlRgfileWriter() : mpImp(new MdlRgfileWriterImp(this)) {}

MdlRgfileWriter::~MdlRgfileWriter() = default;

bool MdlRgfileWriter::write()
{
    return mpImp->write();
}

MdlSdfileWriter::MdlSdfileWriter() : mpImp(new MdlSdfileWriterImp(this)) {}

MdlSdfileWriter::~MdlSdfileWriter() = default;

void MdlSdfileWriter::reset()
{
    BaseStreamWriter::reset();
    mpImp->reset();
}

bool MdlSdfileWriter::write()
{
    // Without a stream the implementation is not entered, so its record numbering is left alone.
    if (!getStream())
        return false;
    return mpImp->write();
}

const char* MdlMolfileProperties::getName(PropertyEnumType property) const
{
    // A property without a molfile name gives an empty string, never null.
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

const char* MdlSdfileProperties::getName(PropertyEnumType property) const
{
    // Here the angle brackets are part of the name, unlike in the molfile names.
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

std::unique_ptr<CT::MolCT> makeMolCTFromMdlMolfile(const std::string& path)
{
    std::unique_ptr<CT::MolCT> molCT(new CT::MolCT());
    // Binary mode passes line ends through unchanged on every platform.
    std::ifstream file(path.c_str(), std::ios::in | std::ios::binary);
    if (!file.is_open())
        return molCT;
    MdlMolfileReader reader;
    reader.setStream(file);
    reader.setMolCT(*molCT, true);
    // A failed read leaves the table empty.
    reader.readMolecule();
    return molCT;
}

void makeMdlMolfileFromMolCT(const CT::MolCT& molCT, const std::string& path)
{
    // An existing file is emptied on opening, before anything is written, so its old content is
    // lost even if the write fails.
    std::ofstream file(path.c_str(), std::ios::out | std::ios::binary | std::ios::trunc);
    if (!file.is_open())
        return;
    MdlMolfileWriter writer;
    writer.setStream(file);
    writer.setMolCT(molCT, true);
    writer.writeMolecule();
}

} // namespace Mdl
} // namespace IO
