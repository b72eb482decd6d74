/*
 * Reads CDXML by turning XML events into calls on CDX object builders. CdxmlReaderImp::readStream
 * runs the XML parser, which reports back to it; each element's tag goes on a stack, and the
 * parser registered for the top tag gets the start, attribute, text and end events. An element
 * parser pushes an object at its start, sets attributes on the current builder when its type fits,
 * and pops at its end. Style elements collect text runs, which the text parser joins into one
 * label. Parsers are reused, so their state has to be reset for each element.
 */
#include "molgraph/cdx/xml/CdxmlReader.h"

#include <sstream>
#include <climits>
#include <cmath>
#include <exception>
#include <istream>
#include <locale>

#include "molgraph/cdx/CdxCodes.h"
#include "molgraph/cdx/xml/CdxmlReaderImp.h"
#include "molgraph/cdx/xml/CdxmlTagStores.h"
#include "utility/StringHandlers.h"
#include "xml/XmlFactories.h"

namespace IO {
namespace Cdxml {

namespace {

// Arrow and style elements have tags of their own for finding their parser, though an arrow fills
// a geometry builder. The object tag store has to give these same codes, or the lookup will not
// reach these parsers.
const unsigned short kArrowTag = 0x8027;
const unsigned short kStyleTag = 0x8028;
const unsigned short kUnknownTag = Cdx::kCDXObj_UnknownObject;

const double kCdxUnitsPerPoint = 65536.0;

// Points to whole points the way a binary coordinate reaches the builders:
// truncated to CDX units, then divided toward zero.
int pointsToWholePoints(double points)
{
    // 10.75 points are 704512 units and give 10; -10.75 gives -10.
    const double units = std::trunc(points * kCdxUnitsPerPoint);
    // Checked before the cast, which is undefined for a double outside int. Anything from 32768
    // points up exceeds INT_MAX in units and gives 0; the negated form also catches NaN.
    if (!(units > INT_MIN && units < INT_MAX))
        return 0;
    return static_cast<int>(units) / static_cast<int>(kCdxUnitsPerPoint);
}

// Adds 0.5 and truncates toward zero.
int roundedPoints(double points)
{
    // 2.5 becomes 3 and 2.4 becomes 2, while -2.7 becomes -2.2 and then -2.
    const double rounded = std::trunc(points + 0.5);
    if (!(rounded > INT_MIN && rounded < INT_MAX))
        return 0;
    return static_cast<int>(rounded);
}

// Gives the current builder as Builder, or null when it is of another type. The cast is unchecked,
// so each caller must pair the class with its own object code.
template <typename Builder>
Builder* builderOf(CdxmlReaderImp* imp, unsigned short type)
{
    if (imp->getCurrentBuilderType() != type)
        return nullptr;
    return static_cast<Builder*>(imp->getCurrentBuilder());
}

// Knows the four XML whitespace characters only; an empty text counts as blank.
bool isBlank(const char* text)
{
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r')
            return false;
    return true;
}

} // namespace

// ---- facade ---------------------------------------------------------------------

CdxmlReader::CdxmlReader() : Cdx::CdxReader(false)
{
    setImplementation(std::unique_ptr<Cdx::CdxReaderImp>(new CdxmlReaderImp(this)));
}

CdxmlReader::~CdxmlReader() = default;

// ---- element parsers ------------------------------------------------------------

CdxmlObjectParser::CdxmlObjectParser(Cdx::CdxObjectParser* innerParser) : mpInnerParser(innerParser)
{
    // Numbers are read with a decimal dot, so the stream must not follow a global locale with a
    // decimal comma, where 1.5 could not be read whole.
    mValueStream.imbue(std::locale::classic());
}

CdxmlObjectParser::~CdxmlObjectParser() = default;

bool CdxmlObjectParser::parseStream(unsigned short /*code*/, std::istream& /*stream*/,
                                    Cdx::CdxReaderImp* /*reader*/)
{
    return true;
}

void CdxmlObjectParser::startElement(const char* /*name*/, CdxmlReaderImp* imp)
{
    // Matched by popObject in endElement; an override that skips this method must do both itself,
    // as the style parser does.
    imp->pushObject(imp->getCdxTag());
    // An element without an "id" attribute has none of its own.
    imp->setCdxObjectId(-1);
    // Runs after the push, so that the new object is already there; style elements have no inner
    // parser.
    if (mpInnerParser)
        mpInnerParser->parse(imp);
}

void CdxmlObjectParser::endElement(const char* /*name*/, CdxmlReaderImp* imp)
{
    imp->popObject();
}

void CdxmlObjectParser::setValue(const char* value)
{
    mValueText = value ? value : "";
    // Needed because reading the last number of the previous value leaves the end flag set, and
    // str does not reset it; without clear, later reads would fail.
    mValueStream.clear();
    mValueStream.str(mValueText);
}

bool CdxmlObjectParser::attribute(const char* name, const char* value, CdxmlReaderImp* imp)
{
    // Loaded before the name is looked at, since derived parsers call this method first and, when
    // it answers false, read the same value through getIntValue and the others.
    setValue(value);
    const CdxmlObjectPropertyTagStore& store = stores().getObjectPropertyTagStore();
    if (!name || !store.has(name))
        return false;
    switch (store.get(name)) {
    // Code 0 is the id attribute. A text that is no number gives id 0.
    case 0: {
        const int id = getIntValue();
        imp->setCdxObjectId(id);
        // The binary path names the group before its builder runs; here the
        // id arrives after the builder was chosen.
        if (imp->getCdxTag() == Cdx::kCDXObj_NamedAlternativeGroup) {
            if (auto* group = builderOf<Cdx::CdxNamedAlternativeGroupObjectBuilder>(
                    imp, Cdx::kCDXObj_NamedAlternativeGroup))
                group->setObjectId(id);
        }
        break;
    }
    // Used for geometry only. With another builder or a bad box it is ignored, yet the attribute
    // counts as handled.
    case Cdx::kCDXProp_BoundingBox: {
        int top = 0, left = 0, bottom = 0, right = 0;
        auto* geometry = builderOf<Cdx::CdxGeometryObjectBuilder>(imp, Cdx::kCDXObj_Geometry);
        if (geometry && getBoundingBox(top, left, bottom, right))
            geometry->setBoundingBox(top, left, bottom, right);
        break;
    }
    default:
        break;
    }
    return true;
}

int CdxmlObjectParser::getIntValue()
{
    // Reads the next number, so repeated calls walk through a list. A text that is no number gives
    // 0, and a number too large for int gives the nearest limit.
    int value = 0;
    mValueStream >> value;
    return value;
}

// Consumes the next number; points stays as it was when that fails or the number is not finite.
bool CdxmlObjectParser::getPointsValue(int& points)
{
    double value = 0.0;
    if (!(mValueStream >> value) || !std::isfinite(value))
        return false;
    points = pointsToWholePoints(value);
    return true;
}

bool CdxmlObjectParser::parseBoundingBox(const std::string& text, int& top, int& left, int& bottom, int& right)
{
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    // All four are read before a result is set, so a short or bad text leaves the arguments alone.
    // The text holds left, top, right, bottom, unlike the argument order: "10.4 20.5 30 40" gives
    // left 10, top 21, right 30, bottom 40.
    double values[4];
    for (double& value : values)
        if (!(stream >> value) || !std::isfinite(value))
            return false;
    left = roundedPoints(values[0]);
    top = roundedPoints(values[1]);
    right = roundedPoints(values[2]);
    bottom = roundedPoints(values[3]);
    return true;
}

bool CdxmlObjectParser::getBoundingBox(int& top, int& left, int& bottom, int& right)
{
    return parseBoundingBox(mValueText, top, left, bottom, right);
}

bool CdxmlObjectParser::getBoolValue() const
{
    return Utility::Handlers::StringHandler::caseCompare(mValueText, std::string("yes")) == 0;
}

const CdxmlTagStoreHolder& CdxmlObjectParser::stores() const
{
    return *CdxmlTagStoreHolderFactory::create();
}

CdxmlDocumentObjectParser::CdxmlDocumentObjectParser()
    : CdxmlObjectParser(new Cdx::CdxPlainObjectParser(Cdx::kCDXObj_Document))
{
}

void CdxmlDocumentObjectParser::startElement(const char* name, CdxmlReaderImp* imp)
{
    CdxmlObjectParser::startElement(name, imp);
    imp->setCurrentBuilder(Cdx::kCDXObj_Document);
}

CdxmlPageObjectParser::CdxmlPageObjectParser()
    : CdxmlObjectParser(new Cdx::CdxPlainObjectParser(Cdx::kCDXObj_Page))
{
}

CdxmlUnhandledObjectParser::CdxmlUnhandledObjectParser()
    : CdxmlObjectParser(new Cdx::CdxPlainObjectParser(Cdx::kCDXObj_UnknownObject))
{
}

CdxmlNamedAlternativeGroupObjectParser::CdxmlNamedAlternativeGroupObjectParser()
    : CdxmlObjectParser(new Cdx::CdxNamedAlternativeGroupObjectParser())
{
}

CdxmlFragmentObjectParser::CdxmlFragmentObjectParser()
    : CdxmlObjectParser(new Cdx::CdxFragmentObjectParser())
{
}

bool CdxmlFragmentObjectParser::attribute(const char* name, const char* value, CdxmlReaderImp* imp)
{
    // An exception from a store or builder ends here as false. CdxmlReaderImp::attribute ignores
    // the answer, so one bad value does not stop the read; the other overrides do the same.
    try {
        if (CdxmlObjectParser::attribute(name, value, imp))
            return true;
        const CdxmlFragmentPropertyTagStore& store = stores().getFragmentPropertyTagStore();
        if (!store.has(name) || imp->getCurrentBuilderType() != Cdx::kCDXObj_Fragment)
            return false;
        if (store.get(name) != Cdx::kCDXProp_Frag_ConnectionOrder)
            return false;
        // The list is a member reused by later fragments, so old ids have to go first.
        mConnectionOrder.clear();
        int id = 0;
        // Stops at the end or at the first word that is no number: "12 15 x 9" logs 12 and 15.
        while (getValueStream() >> id)
            mConnectionOrder.push_back(id);
        imp->logFragmentConnectionOrder(mConnectionOrder);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

CdxmlAtomObjectParser::CdxmlAtomObjectParser() : CdxmlObjectParser(new Cdx::CdxAtomObjectParser()) {}

bool CdxmlAtomObjectParser::attribute(const char* name, const char* value, CdxmlReaderImp* imp)
{
    try {
        if (CdxmlObjectParser::attribute(name, value, imp))
            return true;
        const CdxmlAtomPropertyTagStore& store = stores().getAtomPropertyTagStore();
        if (!store.has(name))
            return false;
        // Null unless a node builder is current; the attribute is then refused, not applied to the
        // wrong object.
        auto* atom = builderOf<Cdx::CdxAtomObjectBuilder>(imp, Cdx::kCDXObj_Node);
        if (!atom)
            return false;
        switch (store.get(name)) {
        case Cdx::kCDXProp_ChemicalWarning:
            atom->setChemicalWarningString(getValueText().empty() ? std::string("Chemical Warning")
                                                                  : getValueText());
            break;
        case Cdx::kCDXProp_2DPosition: {
            int x = 0, y = 0;
            // Two reads from one stream, x first: "72.5 36" gives 72 and 36. Coordinates are set
            // only when both succeed.
            if (!getPointsValue(x) || !getPointsValue(y))
                return false;
            atom->setCoords(x, y);
            break;
        }
        case Cdx::kCDXProp_Node_Type: {
            const CS::CDXNodeType type = stores().getNodeTypeValueStore().get(getValueText());
            // The type set here also decides, at the end of a nested text, whether the atom takes
            // over its label.
            atom->setAtomType(static_cast<short>(type));
            if (type == CS::kCDXNodeType_Unspecified)
                imp->setHideNestedFragment();
            break;
        }
        case Cdx::kCDXProp_Node_Element:
            atom->setElement(static_cast<short>(getIntValue()));
            break;
        case Cdx::kCDXProp_Atom_Isotope:
            atom->setIsotope(static_cast<short>(getIntValue()));
            break;
        case Cdx::kCDXProp_Atom_Charge:
            // Goes through signed char so that -1 becomes the byte 0xFF whether plain char is
            // signed or not.
            atom->setCharge(static_cast<char>(static_cast<signed char>(getIntValue())));
            break;
        case Cdx::kCDXProp_Atom_Radical:
            atom->setRadical(static_cast<char>(stores().getAtomRadicalValueStore().get(getValueText())));
            break;
        case Cdx::kCDXProp_Atom_NumHydrogens:
            atom->setNumHydrogens(static_cast<short>(getIntValue()));
            break;
        case Cdx::kCDXProp_Atom_AltGroupID:
            atom->setAltGroupID(getIntValue());
            break;
        default:
            return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

CdxmlBondObjectParser::CdxmlBondObjectParser()
    : CdxmlObjectParser(new Cdx::CdxPlainObjectParser(Cdx::kCDXObj_Bond))
{
}

bool CdxmlBondObjectParser::attribute(const char* name, const char* value, CdxmlReaderImp* imp)
{
    try {
        if (CdxmlObjectParser::attribute(name, value, imp))
            return true;
        const CdxmlBondPropertyTagStore& store = stores().getBondPropertyTagStore();
        if (!store.has(name))
            return false;
        auto* bond = builderOf<Cdx::CdxBondObjectBuilder>(imp, Cdx::kCDXObj_Bond);
        if (!bond)
            return false;
        switch (store.get(name)) {
        case Cdx::kCDXProp_Bond_Order:
            bond->setOrder(static_cast<short>(stores().getBondOrderValueStore().get(getValueText())));
            break;
        case Cdx::kCDXProp_Bond_Display:
            bond->setDisplay(static_cast<short>(stores().getBondDisplayValueStore().get(getValueText())));
            break;
        case Cdx::kCDXProp_Bond_Begin:
            bond->setFirstAtom(getIntValue());
            break;
        case Cdx::kCDXProp_Bond_End:
            bond->setSecondAtom(getIntValue());
            break;
        default:
            return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

CdxmlArrowObjectParser::CdxmlArrowObjectParser()
    : CdxmlObjectParser(new Cdx::CdxPlainObjectParser(Cdx::kCDXObj_Geometry))
{
}

bool CdxmlArrowObjectParser::get3DValue(int& x, int& y, int& z)
{
    // The && fixes the order of the reads as x, y, z and stops at the first failure.
    return getPointsValue(x) && getPointsValue(y) && getPointsValue(z);
}

bool CdxmlArrowObjectParser::attribute(const char* name, const char* value, CdxmlReaderImp* imp)
{
    try {
        if (CdxmlObjectParser::attribute(name, value, imp))
            return true;
        const CdxmlArrowPropertyTagStore& store = stores().getArrowPropertyTagStore();
        if (!store.has(name))
            return false;
        // An arrow is looked up under its own tag, but its data goes to a geometry builder.
        auto* arrow = builderOf<Cdx::CdxGeometryObjectBuilder>(imp, Cdx::kCDXObj_Geometry);
        if (!arrow)
            return false;
        const std::string& text = getValueText();
        int x = 0, y = 0, z = 0;
        switch (store.get(name)) {
        case Cdx::kCDXProp_3DHead:
            // "10 20 5" reads as x 10, y 20, z 5 and reaches the builder as 20, 10, 5.
            if (!get3DValue(x, y, z))
                return false;
            // In the order the binary 3D parsers hand them on.
            arrow->set3DHead(y, x, z);
            break;
        case Cdx::kCDXProp_3DTail:
            if (!get3DValue(x, y, z))
                return false;
            arrow->set3DTail(y, x, z);
            break;
        case Cdx::kCDXProp_Line_Type:
            arrow->setLineType(static_cast<short>(stores().getLineTypeValueStore().get(text)));
            break;
        case Cdx::kCDXProp_Arrow_Type:
            arrow->setArrowType(static_cast<short>(stores().getArrowTypeValueStore().get(text)));
            break;
        case Cdx::kCDXProp_Arc_AngularSize:
            arrow->setArcAngle(static_cast<short>(getIntValue()));
            break;
        case Cdx::kCDXProp_Arrowhead_Type:
            arrow->setArrowHeadType(static_cast<short>(stores().getArrowHeadTypeValueStore().get(text)));
            break;
        case Cdx::kCDXProp_Arrow_ShaftSpacing:
            arrow->setArrowShaftSpacing(static_cast<unsigned short>(getIntValue()));
            break;
        case Cdx::kCDXProp_Arrow_EquilibriumRatio:
            arrow->setArrowEquilibriumRatio(static_cast<unsigned short>(getIntValue()));
            break;
        case Cdx::kCDXProp_Arrow_ArrowHead_Head:
            arrow->setArrowHeadHead(static_cast<short>(stores().getArrowHeadValueStore().get(text)));
            break;
        case Cdx::kCDXProp_Arrow_ArrowHead_Tail:
            arrow->setArrowHeadTail(static_cast<short>(stores().getArrowHeadValueStore().get(text)));
            break;
        case Cdx::kCDXProp_Arrow_Dipole:
            arrow->setArrowDipole(getBoolValue());
            break;
        case Cdx::kCDXProp_Arrow_NoGo:
            arrow->setArrowNoGo(static_cast<char>(stores().getArrowNoGoValueStore().get(text)));
            break;
        default:
            return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- styled text ----------------------------------------------------------------

CdxmlTextObjectParser::CdxmlTextObjectParser()
    : CdxmlObjectParser(new Cdx::CdxTextObjectParser()), mCharacterTotal(0)
{
}

void CdxmlTextObjectParser::startElement(const char* name, CdxmlReaderImp* imp)
{
    CdxmlObjectParser::startElement(name, imp);
    // One parser serves all text elements, so the runs of the previous text must go, or the new
    // label would start with them.
    mRuns.clear();
    mCharacterTotal = 0;
}

void CdxmlTextObjectParser::addStyledString(const std::string& text, const Cdx::CdxFontStyleType& style)
{
    mRuns.push_back(StyledStringType{text, style});
    // Counts bytes, not characters: a character stored in two bytes takes two style slots.
    const long total = static_cast<long>(mCharacterTotal) + static_cast<long>(text.size());
    mCharacterTotal = total > INT_MAX ? INT_MAX : static_cast<int>(total);
}

// Joins the runs into one text with one style per byte. The answer refers to mLabel, which the
// next call overwrites, so it has to be used at once.
const CT::FormattedLabel& CdxmlTextObjectParser::buildFormattedLabel()
{
    const short count = static_cast<short>(mCharacterTotal);
    Cdx::CdxFontStyleStore styles(count > 0 ? static_cast<size_t>(count) : 0);
    std::string text;
    for (const StyledStringType& run : mRuns) {
        for (size_t i = 0; i < run.mText.size(); ++i) {
            // Runs "CH" and "3" give the text "CH3": at the second run text already has 2 bytes,
            // so its style goes to slot 2.
            const size_t position = text.size() + i;
            if (position < styles.size())
                styles[position] = run.mStyle;
        }
        // Appended only after the loop, which needs the length before this run.
        text += run.mText;
    }
    mLabel.setSymbol(text);
    Cdx::CdxFormattedLabelBuilder::buildFontStyles(mLabel, styles);
    return mLabel;
}

void CdxmlTextObjectParser::endElement(const char* name, CdxmlReaderImp* imp)
{
    // Pops first, so that the builder then current tells who owns the label: a node, an
    // alternative group or a text. With any other type no label is set.
    CdxmlObjectParser::endElement(name, imp);
    const unsigned short type = imp->getCurrentBuilderType();
    if (type == Cdx::kCDXObj_Node) {
        auto* atom = static_cast<Cdx::CdxAtomObjectBuilder*>(imp->getCurrentBuilder());
        // An element node keeps the symbol of its element number.
        if (atom->getAtomType() != CS::kCDXNodeType_Element)
            atom->setFormattedLabel(buildFormattedLabel());
    } else if (type == Cdx::kCDXObj_NamedAlternativeGroup) {
        static_cast<Cdx::CdxNamedAlternativeGroupObjectBuilder*>(imp->getCurrentBuilder())
            ->setFormattedLabel(buildFormattedLabel());
    } else if (type == Cdx::kCDXObj_Text) {
        static_cast<Cdx::CdxTextObjectBuilder*>(imp->getCurrentBuilder())->setFormattedLabel(buildFormattedLabel());
    }
}

CdxmlStyleObjectParser::CdxmlStyleObjectParser(CdxmlTextObjectParser* textParser)
    : CdxmlObjectParser(nullptr), mpTextParser(textParser)
{
}

void CdxmlStyleObjectParser::startElement(const char* /*name*/, CdxmlReaderImp* imp)
{
    // Unlike the base, leaves the current object id as it is.
    imp->pushObject(imp->getCdxTag());
    // The parser is reused, so face, size and text of the previous run must not carry over.
    mStyle = Cdx::CdxFontStyleType();
    mText.clear();
}

bool CdxmlStyleObjectParser::attribute(const char* name, const char* value, CdxmlReaderImp* imp)
{
    try {
        if (CdxmlObjectParser::attribute(name, value, imp))
            return true;
        const CdxmlStylePropertyTagStore& store = stores().getStylePropertyTagStore();
        if (!store.has(name))
            return false;
        switch (store.get(name)) {
        case 0x081E: // face bits as a number, like the binary style record
            mStyle.mFace = static_cast<unsigned short>(getIntValue());
            break;
        case 0x081C:
            mStyle.mSize = static_cast<unsigned short>(getIntValue());
            break;
        default:
            return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void CdxmlStyleObjectParser::characters(const char* text, CdxmlReaderImp* /*imp*/)
{
    // The XML parser may deliver one text in pieces.
    if (text)
        mText += text;
}

void CdxmlStyleObjectParser::endElement(const char* /*name*/, CdxmlReaderImp* imp)
{
    imp->popObject();
    if (mpTextParser)
        mpTextParser->addStyledString(mText, mStyle);
}

// ---- reader implementation ------------------------------------------------------

CdxmlReaderImp::CdxmlReaderImp(CdxmlReader* reader) : Cdx::CdxReaderImp(reader, false)
{
    addParsers();
}

CdxmlReaderImp::~CdxmlReaderImp() = default;

void CdxmlReaderImp::addParsers()
{
    // Made first because the style parser needs it. Both registrations must share this one object:
    // runs sent to another text parser would never reach a label.
    auto* textParser = new CdxmlTextObjectParser();
    addParser(kArrowTag, new CdxmlArrowObjectParser());
    addParser(Cdx::kCDXObj_Node, new CdxmlAtomObjectParser());
    addParser(Cdx::kCDXObj_Bond, new CdxmlBondObjectParser());
    addParser(Cdx::kCDXObj_Document, new CdxmlDocumentObjectParser());
    addParser(Cdx::kCDXObj_Fragment, new CdxmlFragmentObjectParser());
    addParser(Cdx::kCDXObj_NamedAlternativeGroup, new CdxmlNamedAlternativeGroupObjectParser());
    addParser(Cdx::kCDXObj_Page, new CdxmlPageObjectParser());
    addParser(kStyleTag, new CdxmlStyleObjectParser(textParser));
    addParser(Cdx::kCDXObj_Text, textParser);
    addParser(kUnknownTag, new CdxmlUnhandledObjectParser());
}

bool CdxmlReaderImp::readStream()
{
    std::istream* stream = getStream();
    if (!stream)
        return false;
    Xml::Base::BaseXmlReader* xmlReader = Xml::Factories::XmlReaderFactory::create(this);
    if (!xmlReader)
        return false;
    bool ok = false;
    // The catch takes everything so that the XML reader is destroyed on failure too.
    try {
        setFailStatus(false);
        ok = xmlReader->read(*stream);
    } catch (...) {
        ok = false;
    }
    Xml::Factories::XmlReaderFactory::destroy(xmlReader);
    // A broken file can leave tags of unclosed elements, which must not affect the next read.
    clearCdxTags();
    return ok;
}

// Null when the tag has no parser or one that is not a CDXML parser; callers then skip the event.
CdxmlObjectParser* CdxmlReaderImp::getObjectParser(unsigned short tag) const
{
    return dynamic_cast<CdxmlObjectParser*>(getParser(tag));
}

void CdxmlReaderImp::removeCdxTag()
{
    if (!mCdxTags.empty())
        mCdxTags.pop_back();
}

unsigned short CdxmlReaderImp::getCdxTag() const
{
    return mCdxTags.empty() ? kUnknownTag : mCdxTags.back();
}

void CdxmlReaderImp::enterDocument()
{
    clearCdxTags();
}

void CdxmlReaderImp::startElement(const char* name)
{
    const CdxmlObjectTagStore& store = CdxmlTagStoreHolderFactory::create()->getObjectTagStore();
    // Pushed before the lookup and even when no parser is found, because endElement removes one
    // tag each time.
    addCdxTag(store.get(name ? name : ""));
    if (CdxmlObjectParser* parser = getObjectParser(getCdxTag()))
        parser->startElement(name, this);
}

void CdxmlReaderImp::attribute(const char* name, const char* value)
{
    if (CdxmlObjectParser* parser = getObjectParser(getCdxTag()))
        parser->attribute(name ? name : "", value, this);
}

void CdxmlReaderImp::characters(const char* text)
{
    // Drops the whitespace that only lays out the file between elements.
    if (!text || isBlank(text))
        return;
    if (CdxmlObjectParser* parser = getObjectParser(getCdxTag()))
        parser->characters(text, this);
}

void CdxmlReaderImp::endElement(const char* name)
{
    CdxmlObjectParser* parser = getObjectParser(getCdxTag());
    // The parser was looked up above while the tag was still on top. Removing the tag before the
    // call lets the parser see the enclosing element's tag.
    removeCdxTag();
    if (parser)
        parser->endElement(name, this);
}

} // namespace Cdxml
} // namespace IO
