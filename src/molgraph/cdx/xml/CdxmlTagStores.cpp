/*
 * Builds the lookup tables that turn CDXML element names, attribute names and attribute values
 * into the numeric codes of binary CDX, so that the XML parsers can feed the CDX builders. Each
 * init() fills one table with name and code pairs and then sets its default. The holder's
 * constructor runs every init(), and the factory creates a single holder on first use and hands
 * out that same pointer until destroy(). In every table the default is also the code of a listed
 * name, so a code alone does not show whether the name was listed.
 */
#include "molgraph/cdx/xml/CdxmlTagStores.h"

#include "utility/StringHandlers.h"

namespace IO {
namespace Cdxml {

namespace {

// Object tags that the element table gives for "arrow" and "s". CdxmlReaderImp finds element
// parsers by tag, so the parsers for these two elements must be registered under the same numbers.
const unsigned short kArrowObjectTag = 0x8027;
const unsigned short kStyleObjectTag = 0x8028;
// Property tags for the "size" and "face" attributes of an "s" element. Code that switches on the
// style table's result must use these same values.
const unsigned short kLabelStyleSizeTag = 0x081C;
const unsigned short kLabelStyleFaceTag = 0x081E;

} // namespace

// Strict less-than on the sign of caseCompare. Two names that compare as equal give false in both
// directions, so an ordered container using this treats them as one key.
bool NameCompare::operator()(const std::string& a, const std::string& b) const
{
    return Utility::Handlers::StringHandler::caseCompare(a, b) < 0;
}

void CdxmlObjectTagStore::init()
{
    add("altgroup", Cdx::kCDXObj_NamedAlternativeGroup);
    add("arrow", kArrowObjectTag);
    add("b", Cdx::kCDXObj_Bond);
    add("CDXML", Cdx::kCDXObj_Document);
    add("fragment", Cdx::kCDXObj_Fragment);
    add("geometry", Cdx::kCDXObj_Geometry);
    add("n", Cdx::kCDXObj_Node);
    add("page", Cdx::kCDXObj_Page);
    add("s", kStyleObjectTag);
    add("t", Cdx::kCDXObj_Text);
    // No XML element can be called "?", so this entry never matches a real element; it only gives
    // the unknown code a name of its own.
    add("?", Cdx::kCDXObj_UnknownObject);
    setDefaultValue(Cdx::kCDXObj_UnknownObject);
}

void CdxmlArrowPropertyTagStore::init()
{
    add("AngularSize", Cdx::kCDXProp_Arc_AngularSize);
    add("ArrowEquilibriumRatio", Cdx::kCDXProp_Arrow_EquilibriumRatio);
    add("ArrowHeadHead", Cdx::kCDXProp_Arrow_ArrowHead_Head);
    add("ArrowHeadTail", Cdx::kCDXProp_Arrow_ArrowHead_Tail);
    add("ArrowHeadType", Cdx::kCDXProp_Arrowhead_Type);
    add("ArrowShaftSpacing", Cdx::kCDXProp_Arrow_ShaftSpacing);
    add("ArrowType", Cdx::kCDXProp_Arrow_Type);
    add("Dipole", Cdx::kCDXProp_Arrow_Dipole);
    add("Head3D", Cdx::kCDXProp_3DHead);
    add("LineType", Cdx::kCDXProp_Line_Type);
    add("NoGo", Cdx::kCDXProp_Arrow_NoGo);
    add("Tail3D", Cdx::kCDXProp_3DTail);
    // The default equals the code for "Dipole". A caller that acts on the code must first know
    // that the attribute name is listed, or it would handle a foreign attribute as a dipole flag.
    setDefaultValue(Cdx::kCDXProp_Arrow_Dipole);
}

void CdxmlAtomPropertyTagStore::init()
{
    add("AltGroupID", Cdx::kCDXProp_Atom_AltGroupID);
    add("Charge", Cdx::kCDXProp_Atom_Charge);
    add("Element", Cdx::kCDXProp_Node_Element);
    add("Isotope", Cdx::kCDXProp_Atom_Isotope);
    add("NodeType", Cdx::kCDXProp_Node_Type);
    add("NumHydrogens", Cdx::kCDXProp_Atom_NumHydrogens);
    add("p", Cdx::kCDXProp_2DPosition);
    add("Radical", Cdx::kCDXProp_Atom_Radical);
    add("Warning", Cdx::kCDXProp_ChemicalWarning);
    setDefaultValue(Cdx::kCDXProp_Node_Element);
}

void CdxmlBondPropertyTagStore::init()
{
    // "B" and "E" name the bond's begin and end nodes. The bond element "b" sits in the object
    // table, so the two names cannot collide even when case is ignored.
    add("B", Cdx::kCDXProp_Bond_Begin);
    add("Display", Cdx::kCDXProp_Bond_Display);
    add("E", Cdx::kCDXProp_Bond_End);
    add("Order", Cdx::kCDXProp_Bond_Order);
    setDefaultValue(Cdx::kCDXProp_Bond_Order);
}

void CdxmlFragmentPropertyTagStore::init()
{
    add("ConnectionOrder", Cdx::kCDXProp_Frag_ConnectionOrder);
    // The only entry and the default are the same code, so this table cannot tell ConnectionOrder
    // from another name by its result.
    setDefaultValue(Cdx::kCDXProp_Frag_ConnectionOrder);
}

void CdxmlObjectPropertyTagStore::init()
{
    // "id" is given 0 rather than a CDX property code, and the default is 0 as well. A result of 0
    // therefore means either "id" or an unlisted name, and only the name itself separates them.
    add("id", 0);
    add("BoundingBox", Cdx::kCDXProp_BoundingBox);
    setDefaultValue(0);
}

void CdxmlStylePropertyTagStore::init()
{
    add("face", kLabelStyleFaceTag);
    add("size", kLabelStyleSizeTag);
    setDefaultValue(kLabelStyleFaceTag);
}

void CdxmlArrowHeadTypeValueStore::init()
{
    add("Solid", CS::kCDXArrowHeadType_Solid);
    add("Hollow", CS::kCDXArrowHeadType_Hollow);
    add("Angle", CS::kCDXArrowHeadType_Angle);
    setDefaultValue(CS::kCDXArrowHeadType_Solid);
}

void CdxmlArrowHeadValueStore::init()
{
    add("None", CS::kCDXArrowHead_None);
    add("Full", CS::kCDXArrowHead_Full);
    add("HalfLeft", CS::kCDXArrowHead_HalfLeft);
    add("HalfRight", CS::kCDXArrowHead_HalfRight);
    // Falls back to a full head, not to "None": a missing head has to be spelled out by its own
    // word.
    setDefaultValue(CS::kCDXArrowHead_Full);
}

void CdxmlArrowNoGoValueStore::init()
{
    add("None", CS::kCDXArrowNoGo_None);
    add("Cross", CS::kCDXArrowNoGo_Cross);
    add("Hash", CS::kCDXArrowNoGo_Hash);
    setDefaultValue(CS::kCDXArrowNoGo_None);
}

void CdxmlArrowTypeValueStore::init()
{
    add("NoHead", CS::kCDXArrowType_NoHead);
    add("HalfHead", CS::kCDXArrowType_HalfHead);
    add("FullHead", CS::kCDXArrowType_FullHead);
    add("Resonance", CS::kCDXArrowType_Resonance);
    add("Equilibrium", CS::kCDXArrowType_Equilibrium);
    // "Hollow" is also an arrowhead type with a separate code, so a value must be looked up in the
    // table that belongs to its attribute.
    add("Hollow", CS::kCDXArrowType_Hollow);
    add("RetroSynthetic", CS::kCDXArrowType_RetroSynthetic);
    setDefaultValue(CS::kCDXArrowType_NoHead);
}

void CdxmlAtomRadicalValueStore::init()
{
    add("None", CS::kCDXRadical_None);
    add("Singlet", CS::kCDXRadical_Singlet);
    add("Doublet", CS::kCDXRadical_Doublet);
    add("Triplet", CS::kCDXRadical_Triplet);
    setDefaultValue(CS::kCDXRadical_None);
}

void CdxmlBondDisplayValueStore::init()
{
    add("Solid", CS::kCDXBondDisplay_Solid);
    add("Dash", CS::kCDXBondDisplay_Dash);
    add("Hash", CS::kCDXBondDisplay_Hash);
    // The Begin and End forms need separate codes because a wedge has a direction along the bond.
    // Swapping a pair would turn the wedge round and change the stereochemistry it shows.
    add("WedgedHashBegin", CS::kCDXBondDisplay_WedgedHashBegin);
    add("WedgedHashEnd", CS::kCDXBondDisplay_WedgedHashEnd);
    add("Bold", CS::kCDXBondDisplay_Bold);
    add("WedgeBegin", CS::kCDXBondDisplay_WedgeBegin);
    add("WedgeEnd", CS::kCDXBondDisplay_WedgeEnd);
    add("Wavy", CS::kCDXBondDisplay_Wavy);
    add("HollowWedgeBegin", CS::kCDXBondDisplay_HollowWedgeBegin);
    add("HollowWedgeEnd", CS::kCDXBondDisplay_HollowWedgeEnd);
    add("WavyWedgeBegin", CS::kCDXBondDisplay_WavyWedgeBegin);
    add("WavyWedgeEnd", CS::kCDXBondDisplay_WavyWedgeEnd);
    add("Dot", CS::kCDXBondDisplay_Dot);
    add("DashDot", CS::kCDXBondDisplay_DashDot);
    setDefaultValue(CS::kCDXBondDisplay_Solid);
}

void CdxmlBondOrderValueStore::init()
{
    // The keys are text, not numbers: "1.5" is listed, but "1.50" is a different string and has no
    // entry of its own.
    add("1", CS::kCDXBondOrder_Single);
    add("2", CS::kCDXBondOrder_Double);
    add("3", CS::kCDXBondOrder_Triple);
    add("4", CS::kCDXBondOrder_Quadruple);
    add("5", CS::kCDXBondOrder_Quintuple);
    add("6", CS::kCDXBondOrder_Sextuple);
    add("0.5", CS::kCDXBondOrder_Half);
    add("1.5", CS::kCDXBondOrder_OneHalf);
    add("2.5", CS::kCDXBondOrder_TwoHalf);
    add("3.5", CS::kCDXBondOrder_ThreeHalf);
    add("4.5", CS::kCDXBondOrder_FourHalf);
    add("5.5", CS::kCDXBondOrder_FiveHalf);
    add("Dative", CS::kCDXBondOrder_Dative);
    add("Ionic", CS::kCDXBondOrder_Ionic);
    add("Hydrogen", CS::kCDXBondOrder_Hydrogen);
    add("ThreeCenter", CS::kCDXBondOrder_ThreeCenter);
    add("SingleOrDouble", CS::kCDXBondOrder_SingleOrDouble);
    add("SingleOrAromatic", CS::kCDXBondOrder_SingleOrAromatic);
    add("DoubleOrAromatic", CS::kCDXBondOrder_DoubleOrAromatic);
    add("Any", CS::kCDXBondOrder_Any);
    setDefaultValue(CS::kCDXBondOrder_Single);
}

void CdxmlLineTypeValueStore::init()
{
    add("Solid", CS::kCDXLineType_Solid);
    add("Dashed", CS::kCDXLineType_Dashed);
    add("Bold", CS::kCDXLineType_Bold);
    add("Wavy", CS::kCDXLineType_Wavy);
    setDefaultValue(CS::kCDXLineType_Solid);
}

void CdxmlNodeTypeValueStore::init()
{
    add("Unspecified", CS::kCDXNodeType_Unspecified);
    add("Element", CS::kCDXNodeType_Element);
    add("ElementList", CS::kCDXNodeType_ElementList);
    add("ElementListNickname", CS::kCDXNodeType_ElementListNickname);
    add("Nickname", CS::kCDXNodeType_Nickname);
    add("Fragment", CS::kCDXNodeType_Fragment);
    add("Formula", CS::kCDXNodeType_Formula);
    add("GenericNickname", CS::kCDXNodeType_GenericNickname);
    add("AnonymousAlternativeGroup", CS::kCDXNodeType_AnonymousAlternativeGroup);
    add("NamedAlternativeGroup", CS::kCDXNodeType_NamedAlternativeGroup);
    add("MultiAttachment", CS::kCDXNodeType_MultiAttachment);
    add("VariableAttachment", CS::kCDXNodeType_VariableAttachment);
    add("ExternalConnectionPoint", CS::kCDXNodeType_ExternalConnectionPoint);
    add("LinkNode", CS::kCDXNodeType_LinkNode);
    setDefaultValue(CS::kCDXNodeType_Element);
}

void CdxmlStyleFaceValueStore::init()
{
    add("32", Cdx::kCDXFontFace_Subscript);
    add("64", Cdx::kCDXFontFace_Superscript);
    // 96 is 32 + 64, the subscript and superscript values together. Faces are matched as whole
    // strings, not bit by bit, so a sum such as "33" (32 + 1) has no entry.
    add("96", Cdx::kCDXFontFace_Formula);
    setDefaultValue(Cdx::kCDXFontFace_Formula);
}

// Each init() touches only its own table, so the order is free. A newly added store must be
// initialised here too, or it stays without entries and without its default.
CdxmlTagStoreHolder::CdxmlTagStoreHolder()
{
    mObjectTagStore.init();
    mArrowPropertyTagStore.init();
    mAtomPropertyTagStore.init();
    mBondPropertyTagStore.init();
    mFragmentPropertyTagStore.init();
    mObjectPropertyTagStore.init();
    mStylePropertyTagStore.init();
    mArrowHeadTypeValueStore.init();
    mArrowHeadValueStore.init();
    mArrowNoGoValueStore.init();
    mArrowTypeValueStore.init();
    mAtomRadicalValueStore.init();
    mBondDisplayValueStore.init();
    mBondOrderValueStore.init();
    mLineTypeValueStore.init();
    mNodeTypeValueStore.init();
    mStyleFaceValueStore.init();
}

// Owned by the factory and freed only in destroy(). Both functions read and write it under mMutex.
CdxmlTagStoreHolder* CdxmlTagStoreHolderFactory::mpCdxmlTagStoreHolder = nullptr;
std::mutex CdxmlTagStoreHolderFactory::mMutex;

const CdxmlTagStoreHolder* CdxmlTagStoreHolderFactory::create()
{
    // Locking before the null test keeps two threads from both building a holder on first use. The
    // lock ends on return, so callers read the tables without it and depend on them staying
    // unchanged after construction.
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mpCdxmlTagStoreHolder)
        mpCdxmlTagStoreHolder = new CdxmlTagStoreHolder();
    return mpCdxmlTagStoreHolder;
}

// Pointers handed out by create() dangle after this call, so no reader may still be using the
// tables. Calling it twice is harmless because deleting null does nothing.
void CdxmlTagStoreHolderFactory::destroy()
{
    std::lock_guard<std::mutex> lock(mMutex);
    delete mpCdxmlTagStoreHolder;
    // Resetting to null lets a later create() build a new holder instead of returning the freed
    // one.
    mpCdxmlTagStoreHolder = nullptr;
}

} // namespace Cdxml
} // namespace IO
