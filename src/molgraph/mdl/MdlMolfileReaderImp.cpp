/*
 * Fills a CT::MolCT from the text of a fixed-column connection table. readCtab runs the counts
 * line, the atom block, the bond block and the lines after them in that order, because bond lines
 * find their atoms through the number-to-id maps that mapAtom has filled. After the bonds, the
 * first character of a line selects a parser from mParsers, and the parsers hold a pointer back to
 * this reader. S-groups are gathered by number in mSGroups until buildSGroups applies them to the
 * molecule. A table that cannot be read leaves the molecule empty.
 */
#include "molgraph/mdl/MdlMolfileReaderImp.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <string>

#include "molgraph/ct/MolCT.h"
#include "molgraph/formats/BaseStreamer.h"
#include "molgraph/tables/Tables.h"

namespace IO {
namespace Mdl {

namespace {

// Counts, atom and bond lines are read into a buffer of this size: at most
// one character less is kept, and a longer line fails the stream.
const std::streamsize kFixedLineSize = 100;

// The field as a NUL-terminated copy; empty when it holds no digit, so that
// texts such as "nan" or "inf" read as 0 like any other field without digits.
std::string fieldText(const char* text, size_t length)
{
    if (!text)
        return std::string();
    // strnlen stops at the first NUL, so a column beyond the end of a short line gives an empty
    // field from the zero-filled buffer.
    std::string field(text, strnlen(text, length));
    if (field.find_first_of("0123456789") == std::string::npos)
        return std::string();
    return field;
}

// Reads one line into a zero-filled buffer; false when nothing could be read
// or the line is too long for the buffer.
bool readFixedLine(std::istream& stream, char (&buffer)[kFixedLineSize])
{
    // Callers index fixed offsets such as buffer + 42 without asking for the line length. The
    // zeros make columns past the end of a short line read as empty instead of as leftovers.
    std::fill(buffer, buffer + kFixedLineSize, '\0');
    stream.getline(buffer, kFixedLineSize);
    // An empty line is no failure, since its newline was extracted. A last line without a newline
    // sets only eofbit and is accepted too.
    if (stream.fail())
        return false;
    size_t length = strnlen(buffer, kFixedLineSize);
    // Drops the carriage return of a CR LF line end, so that it does not become part of the last
    // field.
    if (length > 0 && buffer[length - 1] == '\r')
        buffer[length - 1] = '\0';
    return true;
}

// Coordinates beyond this are refused: no drawing spans them, and float
// arithmetic on them can no longer tell atoms a bond length apart.
const double kMaxCoordinate = 1e6;

// False for a coordinate field that holds "nan", "inf" or a value beyond
// kMaxCoordinate; a field without a number is 0, as any other.
bool isReadableCoordinate(const char* text, size_t length)
{
    // Taken raw and not through fieldText, which would turn "nan" into an empty field and hide it
    // from the check below.
    const std::string field(text, strnlen(text, length));
    char* end = nullptr;
    const double value = std::strtod(field.c_str(), &end);
    if (end == field.c_str())
        return true;
    // "1e7" is refused, while "-1000000.0" lies exactly on the limit and passes. A value too large
    // for strtod comes back as infinity and fails the finite test.
    return std::isfinite(value) && std::fabs(value) <= kMaxCoordinate;
}

std::string trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    // isspace is undefined for negative values, which plain char can hold for non-ASCII bytes,
    // hence the cast. An all-blank text moves begin up to end and gives an empty string.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

int lookup(const std::map<int, int>& map, int key)
{
    // find is used instead of operator[], which would add an entry for every unknown key and
    // cannot be called on a const map.
    std::map<int, int>::const_iterator found = map.find(key);
    return found == map.end() ? -1 : found->second;
}

} // namespace

template <>
int convertToType<int>(const char* text, size_t length)
{
    std::string field = fieldText(text, length);
    if (field.empty())
        return 0;
    // Base 10 is given explicitly, so that "010" is ten and not an octal eight.
    long value = std::strtol(field.c_str(), nullptr, 10);
    // strtol stops at the limits of long, which may be wider than int. With this clamp
    // "99999999999" gives 2147483647 for either width of long.
    return static_cast<int>(std::max<long>(INT_MIN, std::min<long>(INT_MAX, value)));
}

template <>
double convertToType<double>(const char* text, size_t length)
{
    std::string field = fieldText(text, length);
    if (field.empty())
        return 0;
    double value = std::strtod(field.c_str(), nullptr);
    // An overflowing text such as "1e999" becomes 0 here, not infinity.
    return std::isfinite(value) ? value : 0;
}

template <>
float convertToType<float>(const char* text, size_t length)
{
    // Goes through the double conversion, so blank, digitless and non-finite fields come out as 0
    // here as well.
    double value = convertToType<double>(text, length);
    // Out of float range: held at the largest float rather than overflowing.
    return static_cast<float>(std::max<double>(-FLT_MAX, std::min<double>(FLT_MAX, value)));
}

// ---------------------------------------------------------------------------

MdlMolfileReaderImp::MdlMolfileReaderImp(BaseStreamReader* reader)
    : mpReader(reader), mpTarget(nullptr), mNextAtomNumber(1), mNextBondNumber(1), mStop(false)
{
    // readExtra looks up one-character keys only, so it reaches "A", "V", "G" and "M" and gets
    // "unhandled" for other letters. The three-letter keys are for callers that pass getParser a
    // longer key. The map owns the parsers, and each of them keeps this reader as a plain pointer.
    addParser("unhandled", std::unique_ptr<MdlMolfileLineParser>(new MdlMolfileLineParser(this)));
    addParser("A", std::unique_ptr<MdlMolfileLineParser>(new MdlMolfileALineParser(this)));
    addParser("V", std::unique_ptr<MdlMolfileLineParser>(new MdlMolfileVLineParser(this)));
    addParser("G", std::unique_ptr<MdlMolfileLineParser>(new MdlMolfileGLineParser(this)));
    addParser("M", std::unique_ptr<MdlMolfileLineParser>(new MdlMolfileMLineParser(this)));
    addParser("APO", std::unique_ptr<MdlMolfileLineParser>(new MdlMolfileAPOParser(this)));
    addParser("CHG", std::unique_ptr<MdlMolfileLineParser>(new MdlMolfileCHGParser(this)));
    addParser("ISO", std::unique_ptr<MdlMolfileLineParser>(new MdlMolfileISOParser(this)));
    addParser("RAD", std::unique_ptr<MdlMolfileLineParser>(new MdlMolfileRADParser(this)));
    addParser("RGP", std::unique_ptr<MdlMolfileLineParser>(new MdlMolfileRGPParser(this)));
    addParser("SAL", std::unique_ptr<MdlMolfileLineParser>(new MdlMolfileSALParser(this)));
    addParser("SBL", std::unique_ptr<MdlMolfileLineParser>(new MdlMolfileSBLParser(this)));
    addParser("SCD", std::unique_ptr<MdlMolfileLineParser>(new MdlMolfileSCDParser(this)));
    addParser("SDI", std::unique_ptr<MdlMolfileLineParser>(new MdlMolfileSDIParser(this)));
    addParser("SDT", std::unique_ptr<MdlMolfileLineParser>(new MdlMolfileSDTParser(this)));
    addParser("SED", std::unique_ptr<MdlMolfileLineParser>(new MdlMolfileSEDParser(this)));
    addParser("SLB", std::unique_ptr<MdlMolfileLineParser>(new MdlMolfileSLBParser(this)));
    addParser("SMT", std::unique_ptr<MdlMolfileLineParser>(new MdlMolfileSMTParser(this)));
    addParser("STY", std::unique_ptr<MdlMolfileLineParser>(new MdlMolfileSTYParser(this)));
    addParser("END", std::unique_ptr<MdlMolfileLineParser>(new MdlMolfileENDParser(this)));
}

MdlMolfileReaderImp::~MdlMolfileReaderImp() = default;

std::istream* MdlMolfileReaderImp::getStream() const
{
    return mpReader ? mpReader->getStream() : nullptr;
}

CT::MolCT& MdlMolfileReaderImp::getMolCT()
{
    // The answer is a reference, so a target or a reader must be set before this is called.
    return mpTarget ? *mpTarget : mpReader->getMolCT();
}

// Keeps the parsers and the target, so changes made with addParser or removeParser last from one
// table to the next. mConnectingAtomIds is not touched either; readCtab clears it.
void MdlMolfileReaderImp::reset()
{
    mNextAtomNumber = 1;
    mNextBondNumber = 1;
    mAtomIds.clear();
    mBondIds.clear();
    mAtomNumbers.clear();
    mBondNumbers.clear();
    mSGroups.clear();
    mStop = false;
}

int MdlMolfileReaderImp::lookupAtom(int number) const { return lookup(mAtomIds, number); }
int MdlMolfileReaderImp::lookupBond(int number) const { return lookup(mBondIds, number); }
int MdlMolfileReaderImp::rlookupAtom(int id) const { return lookup(mAtomNumbers, id); }
int MdlMolfileReaderImp::rlookupBond(int id) const { return lookup(mBondNumbers, id); }

// Numbers follow the order of the calls, so atoms must be mapped in file order: the third atom
// mapped gets number 3 whatever its id. Both maps are filled together so that lookupAtom and
// rlookupAtom stay inverse to each other.
void MdlMolfileReaderImp::mapAtom(int id)
{
    mAtomIds[mNextAtomNumber] = id;
    mAtomNumbers[id] = mNextAtomNumber;
    ++mNextAtomNumber;
}

void MdlMolfileReaderImp::mapBond(int id)
{
    mBondIds[mNextBondNumber] = id;
    mBondNumbers[id] = mNextBondNumber;
    ++mNextBondNumber;
}

void MdlMolfileReaderImp::addParser(const std::string& key, std::unique_ptr<MdlMolfileLineParser> parser)
{
    // emplace leaves an existing entry alone, so replacing a parser takes a removeParser call
    // first. A parser that is not taken over is destroyed on return.
    if (parser)
        mParsers.emplace(key, std::move(parser));
}

void MdlMolfileReaderImp::removeParser(const std::string& key)
{
    mParsers.erase(key);
}

MdlMolfileLineParser* MdlMolfileReaderImp::getParser(const std::string& key) const
{
    auto found = mParsers.find(key);
    if (found == mParsers.end())
        found = mParsers.find("unhandled");
    // The map keeps ownership, so the pointer holds only until the parser is removed or the reader
    // is destroyed. It is null only when "unhandled" itself has been removed.
    return found == mParsers.end() ? nullptr : found->second.get();
}

// ---- reading -------------------------------------------------------------------

bool MdlMolfileReaderImp::read()
{
    if (!readHeader())
        return false;
    return readCtab();
}

bool MdlMolfileReaderImp::readHeader()
{
    std::istream* stream = getStream();
    if (!stream)
        return false;
    for (int line = 0; line < 3; ++line) {
        // Each header line must at least begin before the stream ends. An empty line passes,
        // because peek then sees its newline.
        if (!stream->good() || stream->peek() == std::char_traits<char>::eof())
            return false;
        // The maximum count makes ignore unbounded, so a header line may be longer than the fixed
        // line buffer.
        stream->ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return true;
}

bool MdlMolfileReaderImp::readCtab()
{
    reset();
    // An "M  APO" line belongs to its own table only.
    mConnectingAtomIds.clear();
    bool result = false;
    // Takes in the MdlLayoutError of the line parsers as well as exceptions such as a failed
    // allocation, so that a bad table ends as a false result.
    try {
        // The molecule has to be empty before the blocks are read: readAtoms and readBonds compare
        // its total counts with the counts line, and leftovers would let a short block pass.
        getMolCT().clear();
        std::istream* stream = getStream();
        int atomCount = 0;
        int bondCount = 0;
        result = stream && readCountsLine(*stream, atomCount, bondCount) && readAtoms(*stream, atomCount) &&
                 readBonds(*stream, bondCount) && readExtra(*stream);
    } catch (const std::exception&) {
        result = false;
    }
    if (!result) {
        // Groups collected before the failure refer to atoms that are about to be cleared, so they
        // must not be left for buildSGroups.
        mSGroups.clear();
        getMolCT().clear();
    }
    return result;
}

bool MdlMolfileReaderImp::readCountsLine(std::istream& stream, int& atomCount, int& bondCount)
{
    atomCount = 0;
    bondCount = 0;
    char buffer[kFixedLineSize];
    if (stream.eof() || !readFixedLine(stream, buffer))
        return false;
    // The fields are cut by column and not by blanks: " 12 11" gives 12 and 11, and "100101" gives
    // 100 and 101. A blank line counts as a table with no atoms and no bonds.
    atomCount = convertToType<int>(buffer, 3);
    bondCount = convertToType<int>(buffer + 3, 3);
    // "-1 -1" is no table, not an empty one.
    return atomCount >= 0 && bondCount >= 0;
}

bool MdlMolfileReaderImp::readAtoms(std::istream& stream, int atomCount)
{
    CT::MolCT& ct = getMolCT();
    // A count of zero succeeds without reading a line. A positive count with the stream already at
    // its end fails, unless the molecule holds enough atoms.
    if (atomCount < 1 || stream.eof())
        return ct.atomCount() >= atomCount;
    char buffer[kFixedLineSize];
    for (int line = 0; line < atomCount && !stream.eof(); ++line) {
        // An unreadable line only ends the loop; the count comparison after it turns the short
        // block into a failure.
        if (!readFixedLine(stream, buffer))
            break;
        if (!isReadableCoordinate(buffer, 10) || !isReadableCoordinate(buffer + 10, 10))
            return false;
        const float x = convertToType<float>(buffer, 10);
        const float y = convertToType<float>(buffer + 10, 10);
        // The offsets match the line MdlMolfileWriterImp::writeAtoms builds: three coordinates of
        // ten and a blank put the symbol at 31, the mass difference at 34, the charge code at 36
        // and the hydrogen code at 42. The third coordinate and the field at 39 are not read.
        const std::string symbol = trim(std::string(buffer + 31, strnlen(buffer + 31, 3)));
        const int massDifference = convertToType<int>(buffer + 34, 2);
        const int chargeCode = convertToType<int>(buffer + 36, 3);
        const int hydrogenCode = convertToType<int>(buffer + 42, 3);

        const int atom = ct.addAtom();
        ct.setAtomType(atom, 1);
        ct.setAtomElement(atom, 6);
        ct.setAtomXY(atom, x, y);

        const int element = symbol.empty() ? 0 : CT::Tables::atomicNumberFromSymbol(symbol.c_str());
        if (element != 0) {
            ct.setAtomElement(atom, element);
        } else {
            ct.setAtomElement(atom, 0);
            ct.setAtomSymbol(atom, symbol);
            // Reached when the symbol table knows no such element. Type 8 is a plain text label,
            // and an empty symbol lands here too; the other numbers are the ones the writer's
            // symbolOfAtomType turns back into these symbols.
            CT::AtomTypeType type = 8;
            if (symbol == "X")
                type = 4;
            else if (symbol == "A")
                type = 5;
            else if (symbol == "Q")
                type = 3;
            else if (symbol == "*")
                type = 2;
            ct.setAtomType(atom, type);
        }

        // The charge is 4 minus the code: 1 gives +3, 3 gives +1 and 5 gives -1. Code 4 would be
        // charge 0 and marks one radical electron instead. Other codes change nothing.
        switch (chargeCode) {
        case 1: ct.setAtomCharge(atom, 3); break;
        case 2: ct.setAtomCharge(atom, 2); break;
        case 3: ct.setAtomCharge(atom, 1); break;
        case 4: ct.setAtomRadicalCount(atom, 1); break;
        case 5: ct.setAtomCharge(atom, -1); break;
        case 6: ct.setAtomCharge(atom, -2); break;
        case 7: ct.setAtomCharge(atom, -3); break;
        default: break;
        }
        // Needs the element to be set already, as the difference counts from that element's most
        // common isotope: for carbon, 2 gives 12 + 2 = 14. A difference of 0 leaves the mass
        // unset.
        if (massDifference != 0)
            ct.setAtomMass(atom, CT::Tables::mostCommonIsotope(ct.getAtomElement(atom)) + massDifference);
        // The code is the hydrogen count plus one, so 1 states zero hydrogens and 3 states two,
        // while 0 states nothing.
        if (hydrogenCode != 0)
            ct.setAtomLocalHCount(atom, hydrogenCode - 1);
        mapAtom(atom);
    }
    return ct.atomCount() >= atomCount;
}

bool MdlMolfileReaderImp::readBonds(std::istream& stream, int bondCount)
{
    CT::MolCT& ct = getMolCT();
    if (bondCount <= 0 || stream.eof())
        return ct.bondCount() >= bondCount;
    char buffer[kFixedLineSize];
    for (int line = 0; line < bondCount && !stream.eof(); ++line) {
        if (!readFixedLine(stream, buffer))
            break;
        const int first = lookupAtom(convertToType<int>(buffer, 3));
        const int second = lookupAtom(convertToType<int>(buffer + 3, 3));
        const int typeCode = convertToType<int>(buffer + 6, 3);
        const int stereoCode = convertToType<int>(buffer + 9, 3);
        // The first test catches a bond from an atom to itself, and also two unknown numbers,
        // which both look up as -1. A line skipped here or below leaves the molecule a bond short,
        // so the final count comparison fails.
        if (first == second || !ct.testAtom(first) || !ct.testAtom(second))
            continue;
        std::pair<int, bool> added = ct.addBond(first, second);
        if (!added.second)
            continue;
        const int bond = added.first;

        // Codes 1 to 3 keep type 1 and become the order. Codes 4 to 7 become type 3 and code 8
        // type 2, both with order 0, so code 2 gives type 1 and order 2 while code 5 gives type 3
        // and order 0.
        CT::BondTypeType type = 1;
        int order = 0;
        if (typeCode >= 1 && typeCode <= 3)
            order = typeCode;
        else if (typeCode >= 4 && typeCode <= 7)
            type = 3;
        else if (typeCode == 8)
            type = 2;
        ct.setBondType(bond, type);
        ct.setBondOrder(bond, order);

        // Direction 1 is the plain end. Codes 1, 6 and 4 style the first atom's end only, so the
        // atom order of the line matters; code 3 styles both ends.
        CT::StereoDirectionType atFirst = 1;
        CT::StereoDirectionType atSecond = 1;
        switch (stereoCode) {
        case 1: atFirst = 2; break;
        case 3: atFirst = 4; atSecond = 4; break;
        case 4: atFirst = 4; break;
        case 6: atFirst = 3; break;
        default: break;
        }
        ct.setBondStereoDirection1(bond, atFirst);
        ct.setBondStereoDirection2(bond, atSecond);
        mapBond(bond);
    }
    return ct.bondCount() >= bondCount;
}

bool MdlMolfileReaderImp::readExtra(std::istream& stream)
{
    // Stays true when the stream already ended with the last line read before, so nothing has to
    // follow it.
    bool result = true;
    while (!stream.eof() && !isStopped()) {
        // Skips blank lines and the rest of a line end. If only whitespace is left, the get below
        // fails and the table is refused.
        stream >> std::ws;
        char key = 0;
        if (!stream.get(key))
            return false;
        MdlMolfileLineParser* parser = getParser(std::string(1, key));
        // The key character is already consumed, so the parser starts just after it. The answer
        // for the last line parsed is the one returned; an earlier false does not leave the loop,
        // but an exception does.
        result = parser ? parser->parseStream(stream) : false;
    }
    return result;
}

// ---- S-groups ------------------------------------------------------------------

MdlMolfileSGroup& MdlMolfileReaderImp::getSGroup(int number)
{
    // operator[] creates an empty group for a new number, so data can be stored before the group
    // has a type. The reference stays valid while other groups are added, as std::map does not
    // move its elements.
    return mSGroups[number];
}

void MdlMolfileReaderImp::addSGroup(int number, const MdlMolfileSGroup& sgroup)
{
    mSGroups.emplace(number, sgroup);
}

void MdlMolfileReaderImp::createSGroup(int number, const std::string& type)
{
    // addSGroup does nothing when the number exists, so data gathered earlier is kept and only the
    // type is set anew.
    addSGroup(number, MdlMolfileSGroup());
    getSGroup(number).type = type;
}

void MdlMolfileReaderImp::buildSGroups()
{
    // Groups are built in ascending number, so where two of them style the same bond the higher
    // number wins.
    for (const auto& entry : mSGroups)
        buildSGroup(entry.second);
    clearSGroups();
}

void MdlMolfileReaderImp::buildSGroup(const MdlMolfileSGroup& sgroup)
{
    if (sgroup.type == "DAT")
        buildSGroupDAT(sgroup);
    else if (sgroup.type == "SUP")
        buildSGroupSUP(sgroup);
}

int MdlMolfileReaderImp::getRootSGroupSUP(const MdlMolfileSGroup& sgroup)
{
    if (sgroup.type != "SUP")
        return -1;
    CT::MolCT& ct = getMolCT();
    // A single atom is the root by itself and needs no bond to point it out.
    if (sgroup.atomIds.size() == 1) {
        const int atom = *sgroup.atomIds.begin();
        return ct.testAtom(atom) ? atom : -1;
    }
    for (int bond : sgroup.bondIds) {
        if (!ct.testBond(bond))
            continue;
        std::pair<int, int> ends = ct.bondToAtoms(bond);
        // The root is the member atom at an end of a listed bond: with members 4, 5 and 6 and a
        // bond between 3 and 4, it is 4. If both ends are members, the lower id is taken. The -1
        // test passes over an id that stands for an unknown atom.
        for (int atom : sgroup.atomIds)
            if (atom != -1 && (atom == ends.first || atom == ends.second))
                return atom;
    }
    return -1;
}

void MdlMolfileReaderImp::buildSGroupSUP(const MdlMolfileSGroup& sgroup)
{
    CT::MolCT& ct = getMolCT();
    const int root = getRootSGroupSUP(sgroup);
    // An atom that is already a child of another superatom does not become a root, and the loop
    // below takes no root as a child, so superatoms are not nested here.
    if (root == -1 || ct.isSuperatomChild(root))
        return;
    if (ct.isSuperatomRoot(root)) {
        ct.getSuperatomFormattedLabel(root).setSymbol(sgroup.label.c_str());
    } else {
        CT::FormattedLabel label;
        label.setSymbol(sgroup.label.c_str());
        ct.setSuperatomFormattedLabel(root, label);
    }
    for (int atom : sgroup.atomIds) {
        if (atom == root || !ct.testAtom(atom) || ct.isSuperatomRoot(atom))
            continue;
        ct.addSuperatomChild(root, atom);
    }
}

void MdlMolfileReaderImp::buildSGroupDAT(const MdlMolfileSGroup& sgroup)
{
    CT::MolCT& ct = getMolCT();
    const BaseStreamProperties::PropertyEnumType property = mProperties.getProperty(sgroup.fieldName);
    switch (property) {
    case BaseStreamProperties::ThickSolidLineBondProperty:
    case BaseStreamProperties::NonWedgedStripedLineBondProperty: {
        // The bond block may have styled one end only. Setting both ends turns a wedge read as 2
        // and 1 into 2 and 2, the pair from which writeBondProperty recognises a thick line.
        const CT::StereoDirectionType direction =
            property == BaseStreamProperties::ThickSolidLineBondProperty ? 2 : 3;
        for (int bond : sgroup.bondIds) {
            if (!ct.testBond(bond))
                continue;
            ct.setBondStereoDirection1(bond, direction);
            ct.setBondStereoDirection2(bond, direction);
        }
        break;
    }
    case BaseStreamProperties::CrossedLineBondProperty:
    case BaseStreamProperties::HydrogenBondProperty:
        for (int bond : sgroup.bondIds)
            BondPropertyHandler::updateBond(ct, bond, property);
        break;
    case BaseStreamProperties::UnrecognizedAtomProperty:
    case BaseStreamProperties::ClashedAtomProperty:
    case BaseStreamProperties::BreakUpAtomProperty:
    case BaseStreamProperties::SmallBondAngleAtomProperty:
    case BaseStreamProperties::AtomConnectedCharsProperty:
    case BaseStreamProperties::AtomCharPositionsProperty:
    case BaseStreamProperties::SuperatomConnectedCharsProperty:
    case BaseStreamProperties::SuperatomCharPositionsProperty:
        for (int atom : sgroup.atomIds)
            AtomPropertyHandler::updateAtom(ct, atom, sgroup.fieldData, property);
        break;
    case BaseStreamProperties::DocumentStyleProperty:
        // A name that matches no style is passed on as StyleUnknown.
        if (mpReader)
            mpReader->setCdxDocumentStyle(Cdx::CdxDocumentStyleInfo::getStyleFromNameInOneWord(sgroup.fieldData));
        break;
    default:
        // The valence-violated mark is the valence check's, and other names are not ours.
        break;
    }
}

} // namespace Mdl
} // namespace IO
