#include <cctype>
#include <istream>
#include <limits>
#include <set>
#include <string>

#include "molgraph/ct/FormattedLabel.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/mdl/MdlMolfileReaderImp.h"

namespace IO {
namespace Mdl {

namespace {

typedef std::char_traits<char> Traits;

// An optionally signed decimal integer after any white space, line breaks
// included.
bool readInt(std::istream& stream, int& value)
{
    value = 0;
    return static_cast<bool>(stream >> value);
}

// Exactly one blank, as the layout has it between two fields.
void expectBlank(std::istream& stream)
{
    if (stream.get() != ' ')
        throw MdlLayoutError("a blank is missing in a property line");
}

// One word after blanks and tabs of the same line, of at most width
// characters (0: any length); empty at the end of a line. False only at the
// end of the input.
bool readText(std::istream& stream, size_t width, std::string& text)
{
    text.clear();
    if (!stream.good())
        return false;
    int c = stream.peek();
    while (c == ' ' || c == '\t') {
        stream.get();
        c = stream.peek();
    }
    if (c == Traits::eof())
        return false;
    while ((width == 0 || text.size() < width) && c != Traits::eof() && !std::isspace(c)) {
        text += static_cast<char>(stream.get());
        c = stream.peek();
    }
    return true;
}

// Passes over everything up to and including the next line break.
bool skipRestOfLine(std::istream& stream)
{
    if (stream.fail())
        return false;
    if (!stream.eof())
        stream.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    return !stream.fail();
}

// A count line's entries: count, blank, then count times atom number, blank,
// value. apply runs for every entry read; false at the first one that cannot
// be read.
template <typename Apply>
bool readCountEntries(std::istream& stream, Apply apply)
{
    int count = 0;
    if (!readInt(stream, count))
        return false;
    expectBlank(stream);
    for (int entry = 0; entry < count; ++entry) {
        int number = 0;
        int value = 0;
        if (!readInt(stream, number))
            return false;
        expectBlank(stream);
        if (!readInt(stream, value))
            return false;
        apply(number, value);
    }
    return true;
}

// S-group number, blank, count, then count times blank and a line number.
bool readSGroupList(std::istream& stream, int& sgroup, std::set<int>& numbers)
{
    numbers.clear();
    int count = 0;
    if (!readInt(stream, sgroup))
        return false;
    expectBlank(stream);
    if (!readInt(stream, count))
        return false;
    for (int entry = 0; entry < count; ++entry) {
        int number = 0;
        expectBlank(stream);
        if (!readInt(stream, number))
            return false;
        numbers.insert(number);
    }
    return true;
}

// S-group number, blank, one word; the rest of the line is passed over.
bool readSGroupText(std::istream& stream, size_t width, int& sgroup, std::string& text)
{
    if (!readInt(stream, sgroup))
        return false;
    expectBlank(stream);
    if (!readText(stream, width, text))
        return false;
    return skipRestOfLine(stream);
}

} // namespace

bool MdlMolfileLineParser::parseStream(std::istream& stream)
{
    return skipRestOfLine(stream);
}

bool MdlMolfileALineParser::parseStream(std::istream& stream)
{
    int number = 0;
    if (!readInt(stream, number))
        return false;
    skipRestOfLine(stream);
    CT::MolCT& ct = mpImp->getMolCT();
    const int atom = mpImp->lookupAtom(number);

    std::string alias;
    bool hasAlias = readText(stream, 0, alias) && !alias.empty();
    if (hasAlias) {
        skipRestOfLine(stream);
        if (ct.testAtom(atom)) {
            CT::FormattedLabel label;
            label.setSymbol(alias.c_str());
            ct.setAtomFormattedLabel(atom, label);
            ct.setAtomElement(atom, 0);
            ct.setAtomType(atom, 8);
        }
        return true;
    }
    // No alias text (a blank line or the end of the input): the atom cannot
    // be recognised.
    if (ct.testAtom(atom)) {
        ct.getAtomFormattedLabel(atom).setSymbol("?");
        ct.setAtomElement(atom, -1);
        ct.setAtomType(atom, 8);
        ct.setFaulty(true);
    }
    stream.clear();
    skipRestOfLine(stream);
    stream.clear();
    return true;
}

bool MdlMolfileVLineParser::parseStream(std::istream& stream)
{
    return skipRestOfLine(stream);
}

bool MdlMolfileGLineParser::parseStream(std::istream& stream)
{
    // The group line and the abbreviation line after it.
    skipRestOfLine(stream);
    return skipRestOfLine(stream);
}

bool MdlMolfileMLineParser::parseStream(std::istream& stream)
{
    std::string key;
    if (!readText(stream, 3, key))
        return false;
    // Only the three-letter keys stand after "M".
    MdlMolfileLineParser* parser = mpImp->getParser(key.size() == 3 ? key : std::string("unhandled"));
    return parser ? parser->parseStream(stream) : skipRestOfLine(stream);
}

bool MdlMolfileAPOParser::parseStream(std::istream& stream)
{
    std::set<int> atoms;
    bool complete = readCountEntries(stream, [&](int number, int /*kind*/) {
        const int atom = mpImp->lookupAtom(number);
        if (atom != -1)
            atoms.insert(atom);
    });
    if (complete)
        mpImp->setConnectingAtomIds(atoms);
    return complete;
}

bool MdlMolfileCHGParser::parseStream(std::istream& stream)
{
    CT::MolCT& ct = mpImp->getMolCT();
    return readCountEntries(stream, [&](int number, int charge) { ct.setAtomCharge(mpImp->lookupAtom(number), charge); });
}

bool MdlMolfileISOParser::parseStream(std::istream& stream)
{
    CT::MolCT& ct = mpImp->getMolCT();
    return readCountEntries(stream, [&](int number, int mass) { ct.setAtomMass(mpImp->lookupAtom(number), mass); });
}

bool MdlMolfileRADParser::parseStream(std::istream& stream)
{
    CT::MolCT& ct = mpImp->getMolCT();
    return readCountEntries(stream, [&](int number, int kind) {
        // Singlet 1 and triplet 3 are two unpaired electrons, doublet 2 one.
        int count = kind;
        if (kind == 1 || kind == 3)
            count = 2;
        else if (kind == 2)
            count = 1;
        ct.setAtomRadicalCount(mpImp->lookupAtom(number), count);
    });
}

bool MdlMolfileRGPParser::parseStream(std::istream& stream)
{
    CT::MolCT& ct = mpImp->getMolCT();
    return readCountEntries(stream,
                            [&](int number, int rgroup) { ct.setAtomRgroupId(mpImp->lookupAtom(number), rgroup); });
}

bool MdlMolfileSALParser::parseStream(std::istream& stream)
{
    int sgroup = 0;
    std::set<int> numbers;
    if (!readSGroupList(stream, sgroup, numbers))
        return false;
    std::set<int> atoms;
    for (int number : numbers)
        atoms.insert(mpImp->lookupAtom(number));
    mpImp->getSGroup(sgroup).atomIds = atoms;
    return true;
}

bool MdlMolfileSBLParser::parseStream(std::istream& stream)
{
    int sgroup = 0;
    std::set<int> numbers;
    if (!readSGroupList(stream, sgroup, numbers))
        return false;
    std::set<int> bonds;
    for (int number : numbers)
        bonds.insert(mpImp->lookupBond(number));
    mpImp->getSGroup(sgroup).bondIds = bonds;
    return true;
}

bool MdlMolfileSCDParser::parseStream(std::istream& stream)
{
    int sgroup = 0;
    std::string part;
    if (!readSGroupText(stream, 0, sgroup, part))
        return false;
    mpImp->getSGroup(sgroup).continuedData += part;
    return true;
}

bool MdlMolfileSDIParser::parseStream(std::istream& stream)
{
    return skipRestOfLine(stream);
}

bool MdlMolfileSDTParser::parseStream(std::istream& stream)
{
    int sgroup = 0;
    std::string name;
    if (!readSGroupText(stream, 30, sgroup, name))
        return false;
    mpImp->getSGroup(sgroup).fieldName = name;
    return true;
}

bool MdlMolfileSEDParser::parseStream(std::istream& stream)
{
    // The whole word: values longer than one line's 69 characters come
    // either whole or with their first parts on "M  SCD" lines.
    int sgroup = 0;
    std::string data;
    if (!readSGroupText(stream, 0, sgroup, data))
        return false;
    MdlMolfileSGroup& record = mpImp->getSGroup(sgroup);
    record.fieldData = record.continuedData + data;
    record.continuedData.clear();
    return true;
}

bool MdlMolfileSLBParser::parseStream(std::istream& stream)
{
    return skipRestOfLine(stream);
}

bool MdlMolfileSMTParser::parseStream(std::istream& stream)
{
    int sgroup = 0;
    std::string label;
    if (!readSGroupText(stream, 0, sgroup, label))
        return false;
    mpImp->getSGroup(sgroup).label = label;
    return true;
}

bool MdlMolfileSTYParser::parseStream(std::istream& stream)
{
    // The groups declared so far are complete.
    mpImp->buildSGroups();
    int count = 0;
    if (!readInt(stream, count))
        return false;
    for (int entry = 0; entry < count; ++entry) {
        int sgroup = 0;
        std::string type;
        expectBlank(stream);
        if (!readInt(stream, sgroup))
            return false;
        expectBlank(stream);
        if (!readText(stream, 3, type))
            return false;
        mpImp->createSGroup(sgroup, type);
    }
    return true;
}

bool MdlMolfileENDParser::parseStream(std::istream& stream)
{
    mpImp->buildSGroups();
    mpImp->setStop(true);
    skipRestOfLine(stream);
    return true;
}

} // namespace Mdl
} // namespace IO
