/*
 * Turns one molecule into a sketch stream of tagged records, each a tag byte, a 16-bit length and
 * a payload. The emitters append to one memory buffer, and write() hands that buffer to the stream
 * only when the whole sketch is complete. Atoms have to be written before bonds, because writing
 * an atom assigns the object id that the bonds look up. Coordinates are first scaled and centred
 * into a fixed placement box, while text size and bond spacing are derived from the writer's
 * standard bond length.
 */
#include "molgraph/skc/IsisSketchWriterImp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>

#include "molgraph/ct/MolCT.h"
#include "molgraph/metrics/MolCTMetrics.h"
#include "molgraph/skc/IsisSketchFormat.h"
#include "molgraph/skc/IsisSketchObjs.h"
#include "molgraph/tables/Tables.h"

namespace IO {
namespace Isis {

namespace {

const unsigned short kNotFound = 0xFFFF;
// Object ids and the object count are 16 bits wide, and 0xFFFF means "none".
const long kMaxAtoms = 0xFFFE;
// At the atom limit of 65534 the last id is 0xFFFD, so no atom is given the "none" value. Atoms
// and bonds together may reach 65535, the largest count the record can hold.
const long kMaxObjects = 0xFFFF;

// A product of the bond length truncated to an integer; 0 where it has no
// integer value.
long truncatedProduct(double length, double factor)
{
    double value = length * factor;
    // Written as a negated range test so that NaN, which fails both comparisons, also yields 0.
    // Converting an out-of-range double to an integer would be undefined.
    if (!(value > -2147483648.0 && value < 2147483648.0))
        return 0;
    return static_cast<long>(value);
}

// Order of the ids in the bond-atoms record: the stereo mark's atom first.
bool swapsBondAtoms(int first, int second)
{
    // Marks 3 and 2 at either end outrank a 4, and at equal rank the first end wins. With first 4
    // and second 2 the ids are swapped; with 4 at both ends they are not.
    if (first == 3 || first == 2)
        return false;
    if (second == 3 || second == 2)
        return true;
    if (first == 4)
        return false;
    return second == 4;
}

} // namespace

// The writer is not owned, must outlive this object and must not be null, since write() and
// calculateTransform() dereference it unchecked.
IsisSketchWriterImp::IsisSketchWriterImp(IsisSketchWriter* writer)
    : mNextObjectId(0), mPlacementBox(200.0f, -3000.0f, 4800.0f, 2900.0f), mWriter(writer)
{
    reset();
}

IsisSketchWriterImp::~IsisSketchWriterImp() = default;

// Restarts the ids at 0, so each write() numbers its atoms by position. The byte buffer is left
// alone; write() clears it separately.
void IsisSketchWriterImp::reset()
{
    mNextObjectId = 0;
    mObjectIds.clear();
}

// Storing the same atom again uses up another id, but insert keeps the first entry, so lookups go
// on returning the earlier id.
unsigned short IsisSketchWriterImp::storeObjectId(int atomId)
{
    unsigned short id = mNextObjectId++;
    mObjectIds.insert(std::make_pair(atomId, id));
    return id;
}

unsigned short IsisSketchWriterImp::lookupObjectId(int atomId) const
{
    auto found = mObjectIds.find(atomId);
    return found == mObjectIds.end() ? kNotFound : found->second;
}

// Takes the smaller of two scales: the one that brings the average bond to the standard length and
// the one that just fits the drawing into the box. An average of 1.5 and a standard of 30 give 20,
// but if the box only allows 12, then 12 is used.
Graphics::Primitives::Transform<float> IsisSketchWriterImp::calculateTransform(const CT::MolCT& molCT) const
{
    const float infinity = std::numeric_limits<float>::infinity();
    float length = mWriter->getStandardBondLength();
    float average = CT::Metrics::measureAverageBondLength<float>(molCT, length);
    // -1 means there is no usable bond scale, because the standard length is negative or NaN or
    // the average is not positive. The fit alone then decides.
    float bondScale = length >= 0 && average > 0 ? length / average : -1.0f;

    Graphics::Primitives::Rectangle<float> bounds = CT::Metrics::measureBounds<float>(molCT);
    float boxWidth = std::fabs(mPlacementBox.width);
    float boxHeight = std::fabs(mPlacementBox.height);
    // A direction without extent sets no limit: infinity drops out of the minimum, so a flat
    // horizontal drawing is limited by its width alone.
    float fitX = bounds.width > 0 ? boxWidth / bounds.width : infinity;
    float fitY = bounds.height > 0 ? boxHeight / bounds.height : infinity;
    float fit = std::min(fitX, fitY);
    float scale = bondScale >= 0 ? std::min(bondScale, fit) : fit;
    // A single point without a usable bond scale leaves infinity here, which would spoil the
    // offsets below.
    if (!std::isfinite(scale))
        scale = 1.0f;

    float centreX = bounds.x + bounds.width / 2;
    float centreY = bounds.y + bounds.height / 2;
    float boxCentreX = mPlacementBox.x + boxWidth / 2;
    float boxCentreY = mPlacementBox.y + boxHeight / 2;
    // The six values are two rows of x factor, y factor and offset, the order in which writeAtoms
    // reads them. With scale 20, drawing centre 5 and box centre 2600 the offset is 2500, so 5
    // lands on 2600.
    return Graphics::Primitives::Transform<float>(scale, 0, boxCentreX - scale * centreX, 0, scale,
                                                  boxCentreY - scale * centreY);
}

bool IsisSketchWriterImp::write()
{
    std::ostream* stream = mWriter->getStream();
    if (!stream)
        return false;
    const CT::MolCT& molCT = mWriter->getMolCT();
    long atoms = molCT.atomCount();
    long bonds = molCT.bondCount();
    // Checked before any state changes, so a refused molecule leaves the stream and the previous
    // buffer untouched.
    if (atoms > kMaxAtoms || atoms + bonds > kMaxObjects)
        return false;

    Graphics::Primitives::Transform<float> transform = calculateTransform(molCT);
    double length = mWriter->getStandardBondLength();
    reset();
    mBuffer.clear();

    writeVersion(4);
    writeTotObjs(1);
    writePenRGB2Color(0, 0, 0);
    writeFillRGB2Color(0, 0, 0);
    // The font size follows the bond length: 30 / 1.75 is 17.14, stored as 17.
    writeFont("Arial", static_cast<unsigned short>(truncatedProduct(length, 1.0 / 1.75)), 0);
    writeObj(IsisSketchMolObj);
    writeRxnAtch(-1, -1);
    writeBegSketch();
    // This count must equal the number of object records that writeAtoms and writeBonds emit, one
    // for each atom and bond.
    writeTotObjs(atoms + bonds);
    writeAtoms(molCT, transform);
    writeBonds(molCT);
    writeChiralFlag(transform);
    // The first end record closes the sketch begun after the molecule object, the second closes
    // the outer level that holds that object.
    writeEndSketch();
    writeEndSketch();

    stream->write(mBuffer.data(), static_cast<std::streamsize>(mBuffer.size()));
    stream->flush();
    return static_cast<bool>(*stream);
}

void IsisSketchWriterImp::writeAtoms(const CT::MolCT& molCT, const Graphics::Primitives::Transform<float>& transform)
{
    CT::MolCT::AtomRangeType range = molCT.allAtoms();
    for (CT::MolCT::AtomIterator it = range.first; it != range.second; ++it) {
        int atom = *it;
        // The id has to be taken in the same order as the object records, since bonds refer to
        // atoms by this position.
        storeObjectId(atom);
        writeObj(IsisSketchAtomObj);
        std::pair<float, float> xy = molCT.getAtomXY(atom);
        float x = transform[0] * xy.first + transform[1] * xy.second + transform[2];
        float y = transform[3] * xy.first + transform[4] * xy.second + transform[5];
        writeAtomCoords(x, y);
        switch (molCT.getAtomType(atom)) {
        // Only this type carries an element, so hydrogen display, charge, radical and mass records
        // are written here alone. Types 2 to 7 become one fixed code each, and the rest are
        // written as alias text.
        case 1: {
            int element = molCT.getAtomElement(atom);
            writeAtomType(element);
            writeAtomHShow(molCT.getAtomLocalHCount(atom));
            writeAtomChg(molCT.getAtomCharge(atom));
            writeAtomRad(molCT.getAtomRadicalCount(atom));
            writeAtomMsDiff(molCT.getAtomMass(atom), element);
            break;
        }
        case 2:
            writeAtomType(259);
            break;
        case 3:
            writeAtomType(257);
            break;
        case 4:
            writeAtomType(107);
            break;
        case 5:
            writeAtomType(258);
            break;
        case 6:
            writeAtomType(270);
            break;
        case 7:
            writeAtomType(271);
            break;
        case 8:
            writeAtomAlias(molCT.getAtomSymbol(atom));
            break;
        default:
            writeAtomAlias("?");
            break;
        }
    }
}

void IsisSketchWriterImp::writeBonds(const CT::MolCT& molCT)
{
    // Cut to a whole number and then to its low byte: a length of 100 gives 3.5, stored as 3.
    unsigned char lengthCode =
        static_cast<unsigned char>(truncatedProduct(mWriter->getStandardBondLength(), 0.035));
    CT::MolCT::BondRangeType range = molCT.allBonds();
    for (CT::MolCT::BondIterator it = range.first; it != range.second; ++it) {
        int bond = *it;
        std::pair<int, int> ends = molCT.bondToAtoms(bond);
        int first = molCT.getBondStereoDirection1(bond);
        int second = molCT.getBondStereoDirection2(bond);
        writeObj(IsisSketchBondObj);
        beginRecord(5, 3);
        putU8(lengthCode);
        writeBondAtoms(first, second, lookupObjectId(ends.first), lookupObjectId(ends.second));
        // Bonds of any other type get just the length code and the atom ids, with no order or
        // stereo record.
        if (molCT.getBondType(bond) == 1) {
            int order = molCT.getBondOrder(bond);
            writeBondType(order);
            writeBondStereoType(first, second, order);
        }
    }
}

// ---- record emitters ----

void IsisSketchWriterImp::beginRecord(unsigned char tag, unsigned short length)
{
    // The length counts its own two bytes and the payload but not the tag, so a one-byte payload
    // is announced as 3. Emitters must then put exactly length - 2 bytes, or a reader that skips
    // by length loses its place.
    putU8(tag);
    putU16(length);
}

void IsisSketchWriterImp::putU8(unsigned char value)
{
    mBuffer.push_back(static_cast<char>(value));
}

void IsisSketchWriterImp::putU16(unsigned short value)
{
    // Low byte first whatever the machine's byte order: 0x0103 goes out as 03 01.
    putU8(static_cast<unsigned char>(value & 0xFF));
    putU8(static_cast<unsigned char>(value >> 8));
}

void IsisSketchWriterImp::putF32(float value)
{
    std::uint32_t raw;
    // Copies the bit pattern without a pointer cast that would break the aliasing rules. 1.0f is
    // 0x3F800000 and goes out as 00 00 80 3F.
    std::memcpy(&raw, &value, sizeof(raw));
    for (int shift = 0; shift < 32; shift += 8)
        putU8(static_cast<unsigned char>((raw >> shift) & 0xFF));
}

void IsisSketchWriterImp::writeVersion(unsigned char version)
{
    beginRecord(1, 3);
    putU8(version);
}

void IsisSketchWriterImp::writeTotObjs(long count)
{
    beginRecord(2, 4);
    putU16(static_cast<unsigned short>(count & 0xFFFF));
}

void IsisSketchWriterImp::writeObj(unsigned char kind)
{
    beginRecord(3, 3);
    putU8(kind);
}

void IsisSketchWriterImp::writeFont(const char* name, unsigned short size, unsigned char style)
{
    std::string text = name ? name : "";
    if (text.size() > 255)
        text.resize(255);
    // The 6 covers the length field, the name's count byte, the two size bytes and the style byte;
    // "Arial" gives 11. The name was cut to 255 because its count is a single byte.
    beginRecord(11, static_cast<unsigned short>(text.size() + 6));
    putU8(static_cast<unsigned char>(text.size()));
    mBuffer.append(text);
    putU16(size);
    putU8(style);
}

void IsisSketchWriterImp::writeObjCoords(unsigned short a, unsigned short b, unsigned short c, unsigned short d)
{
    beginRecord(13, 10);
    putU16(a);
    // The negation wraps modulo 65536, so 1 is stored as 0xFFFF.
    putU16(static_cast<unsigned short>(-b));
    putU16(c);
    putU16(static_cast<unsigned short>(-d));
}

void IsisSketchWriterImp::writeBegSketch()
{
    beginRecord(19, 2);
}

void IsisSketchWriterImp::writeEndSketch()
{
    beginRecord(20, 2);
}

void IsisSketchWriterImp::writeAtomCoords(float x, float y)
{
    beginRecord(22, 10);
    putF32(x);
    // The stored y axis runs opposite to the one used by the transform.
    putF32(-y);
}

void IsisSketchWriterImp::writeAtomType(int code)
{
    // Carbon is left implicit: its element number 6 writes no type record at all.
    if (code == 6)
        return;
    beginRecord(23, 4);
    putU16(static_cast<unsigned short>(code & 0xFFFF));
}

void IsisSketchWriterImp::writeAtomAlias(const std::string& text)
{
    if (text.empty())
        return;
    // The length is one byte: a longer alias is cut, never left half-framed.
    std::string::size_type length = std::min<std::string::size_type>(text.size(), 255);
    beginRecord(25, static_cast<unsigned short>(length + 3));
    putU8(static_cast<unsigned char>(length));
    mBuffer.append(text, 0, length);
}

void IsisSketchWriterImp::writeAtomChg(int charge)
{
    if (charge == 0)
        return;
    beginRecord(27, 3);
    // Stored with an offset of 16 to keep negative charges in an unsigned byte: -1 becomes 15 and
    // +2 becomes 18.
    putU8(static_cast<unsigned char>((charge + 16) & 0xFF));
}

void IsisSketchWriterImp::writeAtomRad(int count)
{
    if (count != 1 && count != 2)
        return;
    beginRecord(28, 3);
    // The code is not the count: one radical electron is stored as 2, two as 1.
    putU8(count == 1 ? 2 : 1);
}

void IsisSketchWriterImp::writeAtomMsDiff(int mass, int element)
{
    if (mass == 0)
        return;
    int difference = mass - CT::Tables::mostCommonIsotope(element);
    beginRecord(29, 3);
    // A mass of 13 on carbon differs by 1 from the usual 12 and is stored as 20. An equal mass is
    // stored as 0, not as 19.
    putU8((difference & 0xFF) == 0 ? 0 : static_cast<unsigned char>((difference + 19) & 0xFF));
}

void IsisSketchWriterImp::writeBondAtoms(int first, int second, unsigned short id1, unsigned short id2)
{
    beginRecord(39, 6);
    if (swapsBondAtoms(first, second)) {
        putU16(id2);
        putU16(id1);
    } else {
        putU16(id1);
        putU16(id2);
    }
}

void IsisSketchWriterImp::writeBondType(int order)
{
    if (order < 1 || order > 3)
        return;
    beginRecord(40, 3);
    putU8(static_cast<unsigned char>(order));
}

void IsisSketchWriterImp::writeBondTypeAny()
{
    beginRecord(40, 3);
    putU8(8);
}

void IsisSketchWriterImp::writeBondStereoType(int first, int second, int order)
{
    // Direction 1 at both ends ends the method early, so the two spacing records below are left
    // out as well.
    if (first == 1 && second == 1)
        return;
    int code = 0;
    // The order of these tests must agree with swapsBondAtoms, which puts the deciding atom first.
    // With first 4 and second 2 the code is 1 and the second atom's id leads. A 4 gives code 3 on
    // a double bond and 4 on others.
    if (first == 3)
        code = 6;
    else if (first == 2)
        code = 1;
    else if (second == 3)
        code = 6;
    else if (second == 2)
        code = 1;
    else if ((first == 4 || second == 4) && order == 2)
        code = 3;
    else if (first == 4 || second == 4)
        code = 4;
    if (code != 0) {
        beginRecord(41, 3);
        putU8(static_cast<unsigned char>(code));
    }
    // Written even when no stereo code was. A length of 30 gives 5 (from 5.25) and 4 (from 4.5).
    double length = mWriter->getStandardBondLength();
    beginRecord(207, 4);
    putU16(static_cast<unsigned short>(truncatedProduct(length, 0.175) & 0xFFFF));
    beginRecord(206, 4);
    putU16(static_cast<unsigned short>(truncatedProduct(length, 0.15) & 0xFFFF));
}

void IsisSketchWriterImp::writeRxnAtch(short a, short b)
{
    beginRecord(48, 6);
    // -1 turns into 0xFFFF, the "none" id.
    putU16(static_cast<unsigned short>(a));
    putU16(static_cast<unsigned short>(b));
}

void IsisSketchWriterImp::writePenRGB2Color(unsigned char r, unsigned char g, unsigned char b)
{
    beginRecord(88, 5);
    putU8(r);
    putU8(g);
    putU8(b);
}

void IsisSketchWriterImp::writeFillRGB2Color(unsigned char r, unsigned char g, unsigned char b)
{
    beginRecord(89, 5);
    putU8(r);
    putU8(g);
    putU8(b);
}

void IsisSketchWriterImp::writeAtomHShow(int localHCount)
{
    // Any positive count writes the same value 3; the count itself is not stored.
    if (localHCount < 1)
        return;
    beginRecord(98, 3);
    putU8(3);
}

} // namespace Isis
} // namespace IO
