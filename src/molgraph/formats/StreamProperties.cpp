/*
 * Turns named property fields of structure files into marks on a molecule, and molecule data back
 * into property text. A BaseStreamProperties object maps names to kinds, and a derived class can
 * supply other spellings; the atom, bond and document handlers use it to recognise a name and then
 * apply the kind to a CT::MolCT or a streamer. Values with inner structure go through small string
 * parsers, which have matching writers. A label's text and lists must be in place before its
 * fields are applied, because the label parsers fill existing entries and never add new ones.
 */
#include "molgraph/formats/StreamProperties.h"

#include <climits>
#include <set>
#include <utility>

#include "molgraph/cdx/style/CdxDocumentStyle.h"
#include "molgraph/ct/FormattedLabel.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/formats/BaseStreamer.h"

namespace IO {

typedef BaseStreamProperties::PropertyEnumType PropertyEnumType;

namespace {

bool inRange(PropertyEnumType property, int first, int last)
{
    return property >= first && property <= last;
}

// Runs action for the first kind in order whose name equals the given one.
template <typename Action>
void forFirstNamed(const std::string& name, BaseStreamProperties* properties,
                   std::initializer_list<PropertyEnumType> order, Action action)
{
    // The empty name has to be refused here: getName answers an empty string for a kind it has no
    // name for, so an empty name would match such a kind and run the action.
    if (!properties || name.empty())
        return;
    for (PropertyEnumType property : order) {
        if (name == properties->getName(property)) {
            action(property);
            return;
        }
    }
}

} // namespace

// These are the default spellings, which derived classes replace for their own format. Changing
// one means that files written with the old spelling are no longer recognised.
const char* BaseStreamProperties::getName(PropertyEnumType property) const
{
    switch (property) {
    case DocumentStyleProperty: return "Talvo: Chemdraw document style";
    case UnrecognizedAtomProperty: return "Talvo: Unrecognized Atom";
    case ValenceViolatedAtomProperty: return "Talvo: Valence-violated Atom";
    case ClashedAtomProperty: return "Talvo: Clashed Atom";
    case BreakUpAtomProperty: return "Talvo: Break-up Atom";
    case SmallBondAngleAtomProperty: return "Talvo: Small bond angle at atom";
    case AtomConnectedCharsProperty: return "Talvo: Connected characters in atom label";
    case AtomCharPositionsProperty: return "Talvo: Character positions in atom label";
    case SuperatomConnectedCharsProperty: return "Talvo: Connected characters in superatom label";
    case SuperatomCharPositionsProperty: return "Talvo: Character positions in superatom label";
    case ThickSolidLineBondProperty: return "Talvo: Thick solid line Bond";
    case NonWedgedStripedLineBondProperty: return "Talvo: Non-wedged striped-line Bond";
    case CrossedLineBondProperty: return "Talvo: Crossed-line Bond";
    case HydrogenBondProperty: return "Talvo: Hydrogen Bond";
    default: return "";
    }
}

// Searches by asking getName for each kind in turn. A derived class that overrides getName
// therefore gets a matching reverse lookup without any code of its own. The comparison is exact,
// including case and blanks.
PropertyEnumType BaseStreamProperties::getProperty(const std::string& name) const
{
    // A kind that is absent from this list cannot be found by name, even if getName has a name for
    // it, so a new recognition kind has to be added in both places.
    static const PropertyEnumType order[] = {
        HydrogenBondProperty,       ThickSolidLineBondProperty,      NonWedgedStripedLineBondProperty,
        CrossedLineBondProperty,    UnrecognizedAtomProperty,        ValenceViolatedAtomProperty,
        ClashedAtomProperty,        SmallBondAngleAtomProperty,      BreakUpAtomProperty,
        AtomConnectedCharsProperty, AtomCharPositionsProperty,       SuperatomConnectedCharsProperty,
        SuperatomCharPositionsProperty, DocumentStyleProperty};
    for (PropertyEnumType property : order)
        if (name == getName(property))
            return property;
    return NoProperty;
}

// ---------------------------------------------------------------------------

bool AtomPropertyHandler::isAtomProperty(const std::string& name, BaseStreamProperties* properties)
{
    // The test relies on the numeric enum values: 17 to 25 count as atom kinds. Renumbering the
    // enum or adding an atom kind outside this range requires a change here. An unknown name
    // becomes NoProperty first.
    return properties && inRange(properties->getProperty(name), 17, 25);
}

// Applies one kind to one atom. The unrecognized, clashed and break-up marks ignore value, so the
// mere presence of such a field sets the mark and also flags the whole molecule as faulty. The
// remaining kinds parse value as text.
void AtomPropertyHandler::updateAtom(CT::MolCT& molCT, int atom, const std::string& value,
                                     PropertyEnumType property)
{
    // An atom number that the molecule does not have is skipped silently, which protects the calls
    // below from a bad index.
    if (!molCT.testAtom(atom))
        return;
    switch (property) {
    case BaseStreamProperties::UnrecognizedAtomProperty:
        molCT.setUnrecognizedAtom(atom);
        molCT.setFaulty(true);
        break;
    case BaseStreamProperties::ClashedAtomProperty:
        molCT.setFaulty(true);
        molCT.setClashedAtom(atom, true);
        break;
    case BaseStreamProperties::BreakUpAtomProperty:
        molCT.setFaulty(true);
        molCT.setBreakUpAtom(atom, true);
        break;
    case BaseStreamProperties::SmallBondAngleAtomProperty: {
        SmallBondAngleAtomPairsParser parser(&molCT);
        // Must come before parse, which does nothing while the atom id is still -1. The faulty
        // flag is left to the parser, which sets it only when it accepts a pair.
        parser.setAtomId(atom);
        parser.parse(value);
        break;
    }
    case BaseStreamProperties::AtomConnectedCharsProperty:
        // The parser works on the molecule's own label by reference, so the result needs no
        // copying back. The superatom cases below do the same with the other label.
        CT::FormattedLabelStringParser(molCT.getAtomFormattedLabel(atom)).parseCharacterConnections(value);
        break;
    case BaseStreamProperties::AtomCharPositionsProperty:
        CT::FormattedLabelStringParser(molCT.getAtomFormattedLabel(atom)).parseCharacterPositions(value);
        break;
    case BaseStreamProperties::SuperatomConnectedCharsProperty:
        CT::FormattedLabelStringParser(molCT.getSuperatomFormattedLabel(atom))
            .parseCharacterConnections(value);
        break;
    case BaseStreamProperties::SuperatomCharPositionsProperty:
        CT::FormattedLabelStringParser(molCT.getSuperatomFormattedLabel(atom))
            .parseCharacterPositions(value);
        break;
    default:
        // The valence-violated mark comes from the valence check, not from files.
        break;
    }
}

// Resolves the name through properties and passes the kind on to the overload above. The
// valence-violated kind is left out of the list, so isAtomProperty can answer true for a name that
// changes nothing here.
void AtomPropertyHandler::updateAtom(CT::MolCT& molCT, int atom, const std::string& value,
                                     const std::string& name, BaseStreamProperties* properties)
{
    forFirstNamed(name, properties,
                  {BaseStreamProperties::UnrecognizedAtomProperty, BaseStreamProperties::ClashedAtomProperty,
                   BaseStreamProperties::BreakUpAtomProperty, BaseStreamProperties::SmallBondAngleAtomProperty,
                   BaseStreamProperties::AtomConnectedCharsProperty,
                   BaseStreamProperties::AtomCharPositionsProperty,
                   BaseStreamProperties::SuperatomConnectedCharsProperty,
                   BaseStreamProperties::SuperatomCharPositionsProperty},
                  [&](PropertyEnumType property) { updateAtom(molCT, atom, value, property); });
}

// ---------------------------------------------------------------------------

bool BondPropertyHandler::isBondProperty(const std::string& name, BaseStreamProperties* properties)
{
    // Bond kinds are the enum values 26 to 29, under the same numbering rule as the atom kinds.
    return properties && inRange(properties->getProperty(name), 26, 29);
}

// Three kinds are stored as a stereo direction and one as a bond type. getBondProperty reads the
// same codes back, so the numbers in both methods must change together.
void BondPropertyHandler::updateBond(CT::MolCT& molCT, int bond, PropertyEnumType property)
{
    if (!molCT.testBond(bond))
        return;
    int direction = 0;
    switch (property) {
    case BaseStreamProperties::ThickSolidLineBondProperty: direction = 2; break;
    case BaseStreamProperties::NonWedgedStripedLineBondProperty: direction = 3; break;
    case BaseStreamProperties::CrossedLineBondProperty: direction = 4; break;
    case BaseStreamProperties::HydrogenBondProperty:
        molCT.setBondType(bond, 4);
        // Returns before the direction calls, so a hydrogen bond keeps the directions it had
        // instead of having them set to 0.
        return;
    default:
        return;
    }
    // Both directions get the same code because getBondProperty recognises a line style only when
    // the two agree.
    molCT.setBondStereoDirection1(bond, direction);
    molCT.setBondStereoDirection2(bond, direction);
}

void BondPropertyHandler::updateBond(CT::MolCT& molCT, int bond, const std::string& name,
                                     BaseStreamProperties* properties)
{
    forFirstNamed(name, properties,
                  {BaseStreamProperties::ThickSolidLineBondProperty,
                   BaseStreamProperties::NonWedgedStripedLineBondProperty,
                   BaseStreamProperties::CrossedLineBondProperty, BaseStreamProperties::HydrogenBondProperty},
                  [&](PropertyEnumType property) { updateBond(molCT, bond, property); });
}

// The reverse of updateBond. Directions 3 and 3 give the non-wedged striped line, while 2 and 0
// give NoProperty because the ends differ.
PropertyEnumType BondPropertyHandler::getBondProperty(const CT::MolCT& molCT, int bond)
{
    if (!molCT.testBond(bond))
        return BaseStreamProperties::NoProperty;
    // The type is tested first, so a bond of type 4 reports as a hydrogen bond whatever its
    // directions are.
    if (molCT.getBondType(bond) == 4)
        return BaseStreamProperties::HydrogenBondProperty;
    const int first = molCT.getBondStereoDirection1(bond);
    if (first != molCT.getBondStereoDirection2(bond))
        return BaseStreamProperties::NoProperty;
    switch (first) {
    case 2: return BaseStreamProperties::ThickSolidLineBondProperty;
    case 3: return BaseStreamProperties::NonWedgedStripedLineBondProperty;
    case 4: return BaseStreamProperties::CrossedLineBondProperty;
    default: return BaseStreamProperties::NoProperty;
    }
}

// ---------------------------------------------------------------------------

bool DocumentPropertyHandler::isDocumentProperty(const std::string& name, BaseStreamProperties* properties)
{
    // Document kinds are the enum values 0 to 6.
    return properties && inRange(properties->getProperty(name), 0, 6);
}

void DocumentPropertyHandler::updateDocument(BaseStreamer* streamer, const std::string& value,
                                             PropertyEnumType property)
{
    // The document style is the only kind acted on; other document kinds are accepted and ignored.
    if (!streamer || property != BaseStreamProperties::DocumentStyleProperty)
        return;
    streamer->setCdxDocumentStyle(Cdx::CdxDocumentStyleInfo::getStyleFromNameInOneWord(value));
}

void DocumentPropertyHandler::updateDocument(BaseStreamer* streamer, const std::string& value,
                                             const std::string& name, BaseStreamProperties* properties)
{
    forFirstNamed(name, properties, {BaseStreamProperties::DocumentStyleProperty},
                  [&](PropertyEnumType property) { updateDocument(streamer, value, property); });
}

// ---------------------------------------------------------------------------

BasePropertyValueStringHandler::BasePropertyValueStringHandler(CT::MolCT* molCT)
    : mpMolCT(molCT), mAtomId(-1), mSecondId(-1)
{
}

SmallBondAngleAtomPairsParser::SmallBondAngleAtomPairsParser(CT::MolCT* molCT)
    : BasePropertyValueStringParser(molCT)
{
}

// Reads pairs written as "first,second;" and adds them to the atom's existing ones. "3,5;7,9;"
// adds (3,5) and (7,9). Each pair needs its closing character: in "3,5;7,9" the last read fails at
// the end of the text, so the second pair is not added.
void SmallBondAngleAtomPairsParser::parse(const std::string& value)
{
    if (value.empty() || !mpMolCT || mAtomId == -1 || !mpMolCT->testAtom(mAtomId))
        return;
    // The previous parse ended with a failed read, and str alone does not remove that state.
    // Without clear, a reused parser would read nothing.
    mInput.clear();
    mInput.str(value);
    int first = 0;
    int second = 0;
    char separator = 0;
    char terminator = 0;
    while (mInput >> first >> separator >> second >> terminator) {
        // Skips only this pair; its terminator has already been consumed, so reading goes on with
        // the next one.
        if (first < 0 || second < 0)
            continue;
        mpMolCT->setFaulty(true);
        mpMolCT->addSmallBondAngleAtomPair(mAtomId, std::make_pair(first, second));
    }
}

SmallBondAngleAtomPairsWriter::SmallBondAngleAtomPairsWriter(CT::MolCT& molCT)
    : BasePropertyValueStringWriter(&molCT)
{
}

// Produces the form that the parser reads, including the ';' after the last pair. Without a
// molecule or an atom id, out keeps its old content; an atom without pairs sets it to an empty
// string.
void SmallBondAngleAtomPairsWriter::write(std::string& out)
{
    if (!mpMolCT || mAtomId == -1)
        return;
    mOutput.str("");
    mOutput.clear();
    const int count = mpMolCT->smallBondAngleAtomPairCount(mAtomId);
    for (int index = 0; index < count; ++index) {
        std::pair<int, int> pair;
        mpMolCT->getSmallBondAngleAtomPair(mAtomId, index, pair);
        mOutput << pair.first << ',' << pair.second << ';';
    }
    out = mOutput.str();
}

} // namespace IO

// ---------------------------------------------------------------------------

namespace CT {

namespace {

// Decimal digits to a number, held at INT_MAX instead of overflowing.
int digitsToNumber(const std::string& digits)
{
    // The limit is tested after each digit, so number is at most INT_MAX before the next step and
    // the 64-bit product cannot overflow, however long the text is. "2147483648" gives 2147483647,
    // and an empty text gives 0.
    long long number = 0;
    for (char digit : digits) {
        number = number * 10 + (digit - '0');
        if (number > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(number);
}

} // namespace

// Only the address is kept, so the label must outlive the parser.
FormattedLabelStringParser::FormattedLabelStringParser(FormattedLabel& label) : mpLabel(&label) {}

// Scans one character at a time, collecting digits until a separator tells what the number means.
// ':' ends a character number, ',' ends a group member and ';' stores the group. "2:3,4;" puts
// {3,4} into connections[1], because character numbers count from 1 while members are stored as
// written. A group without its closing ';' is dropped.
void FormattedLabelStringParser::parseCharacterConnections(const std::string& value)
{
    if (!mpLabel)
        return;
    FormattedLabel::ConnectionListType& connections = mpLabel->getConnections();
    std::string digits;
    std::set<int> group;
    long long index = -1;
    for (char c : value) {
        if (c >= '0' && c <= '9') {
            digits += c;
        } else if (c == ':') {
            // A ':' without digits gives -2 and the number 0 gives -1. Both fail the range test at
            // ';', so that group is discarded.
            index = digits.empty() ? -2 : static_cast<long long>(digitsToNumber(digits)) - 1;
            digits.clear();
            group.clear();
        } else if (c == ',') {
            // Empty members, as in "3,,4", are skipped, and the set removes duplicates.
            if (!digits.empty())
                group.insert(digitsToNumber(digits));
            digits.clear();
        } else if (c == ';') {
            // The last member has no comma after it, so it is collected here.
            if (!digits.empty())
                group.insert(digitsToNumber(digits));
            // Replaces the whole entry instead of merging. An empty group leaves the old entry
            // alone, and an index past the end is ignored, so the list never grows.
            if (!group.empty() && index >= 0 && index < static_cast<long long>(connections.size()))
                connections[static_cast<size_t>(index)] = group;
            digits.clear();
            group.clear();
            // Forgets the character number, so in "2:3;4;" the second group has no target and
            // cannot overwrite the first.
            index = -1;
        } else {
            // Any other character, a blank included, discards the digits collected so far: "3 4,"
            // yields only 4.
            digits.clear();
        }
    }
}

// Reads one letter per character of the label text, and case matters: 'S' raises, 's' lowers and
// anything else means normal. For "H2O" the value "NsN" lowers the 2.
void FormattedLabelStringParser::parseCharacterPositions(const std::string& value)
{
    if (!mpLabel)
        return;
    FormattedLabel::PositionListType& positions = mpLabel->getPositions();
    const size_t textLength = mpLabel->getSymbol().size();
    // Stops at the shortest of the value, the text and the position list. Characters beyond a
    // short value keep the position they had.
    for (size_t i = 0; i < value.size() && i < textLength; ++i) {
        if (i >= positions.size())
            break;
        switch (value[i]) {
        case 'S': positions[i] = FormattedLabel::kRaisedPosition; break;
        case 's': positions[i] = FormattedLabel::kLoweredPosition; break;
        default: positions[i] = FormattedLabel::kNormalPosition; break;
        }
    }
}

FormattedLabelStringWriter::FormattedLabelStringWriter(FormattedLabel& label) : mpLabel(&label) {}

// Writes the text that parseCharacterConnections reads, skipping characters without connections.
// With {3,4} in connections[1] and nothing else, the result is "2:3,4;".
std::string FormattedLabelStringWriter::writeCharacterConnections()
{
    if (!mpLabel)
        return std::string();
    // The stream is a member that keeps its content between calls, so it is emptied first;
    // otherwise a second call would repeat the earlier text.
    mOutput.str("");
    mOutput.clear();
    const FormattedLabel::ConnectionListType& connections = mpLabel->getConnections();
    const size_t textLength = mpLabel->getSymbol().size();
    // Entries beyond the label text are not written, even if the list is longer.
    for (size_t i = 0; i < textLength && i < connections.size(); ++i) {
        if (connections[i].empty())
            continue;
        // Adds 1 to match the parser, which subtracts it again. The members go out unchanged.
        mOutput << i + 1 << ':';
        bool first = true;
        for (int member : connections[i]) {
            if (!first)
                mOutput << ',';
            mOutput << member;
            first = false;
        }
        mOutput << ';';
    }
    return mOutput.str();
}

// The result has as many letters as the label text. Characters without an entry in the position
// list stay 'N', which the parser reads as normal.
std::string FormattedLabelStringWriter::writeCharacterPositions()
{
    if (!mpLabel)
        return std::string();
    const FormattedLabel::PositionListType& positions = mpLabel->getPositions();
    const std::string& text = mpLabel->getSymbol();
    std::string out(text.size(), 'N');
    for (size_t i = 0; i < text.size() && i < positions.size(); ++i) {
        if (positions[i] == FormattedLabel::kRaisedPosition)
            out[i] = 'S';
        else if (positions[i] == FormattedLabel::kLoweredPosition)
            out[i] = 's';
    }
    return out;
}

} // namespace CT
