/*
 * Turns numeric CDX codes into their constant names for messages. Each group of codes has a
 * constant table of code and name pairs, and the public functions pass their code with the
 * matching table to findName, which does a binary search. A code without a row gives an empty
 * string, not null, so a result can be printed or tested by its first character. Only cdxTagName
 * looks in two tables. The search needs every table in rising order of code.
 */
#include "molgraph/cdx/xml/CdxNames.h"

#include <algorithm>
#include <cstddef>

namespace IO {
namespace Cdx {

namespace {

// One table row. The code is an int so that one row type serves 16-bit tags as well as enum
// values, including the negative one for any bond order. The name points to a string literal, so
// it needs no freeing.
struct CodeName {
    int code;
    const char* name;
};

// Names as the CDX format's published constant list spells them: its tables
// of objects and properties, and its constant header for the reserved codes
// the tables leave out. Each table is sorted by code.
const CodeName kObjectNames[] = {
    {0x8000, "kCDXObj_Document"},
    {0x8001, "kCDXObj_Page"},
    {0x8002, "kCDXObj_Group"},
    {0x8003, "kCDXObj_Fragment"},
    {0x8004, "kCDXObj_Node"},
    {0x8005, "kCDXObj_Bond"},
    {0x8006, "kCDXObj_Text"},
    {0x8007, "kCDXObj_Graphic"},
    {0x8008, "kCDXObj_Curve"},
    {0x8009, "kCDXObj_EmbeddedObject"},
    {0x800A, "kCDXObj_NamedAlternativeGroup"},
    {0x800B, "kCDXObj_TemplateGrid"},
    {0x800C, "kCDXObj_RegistryNumber"},
    {0x800D, "kCDXObj_ReactionScheme"},
    {0x800E, "kCDXObj_ReactionStep"},
    {0x800F, "kCDXObj_ObjectDefinition"},
    {0x8010, "kCDXObj_Spectrum"},
    {0x8011, "kCDXObj_ObjectTag"},
    {0x8012, "kCDXObj_OleClientItem"},
    {0x8013, "kCDXObj_Sequence"},
    {0x8014, "kCDXObj_CrossReference"},
    {0x8015, "kCDXObj_Splitter"},
    {0x8016, "kCDXObj_Table"},
    {0x8017, "kCDXObj_BracketedGroup"},
    {0x8018, "kCDXObj_BracketAttachment"},
    {0x8019, "kCDXObj_CrossingBond"},
    {0x8020, "kCDXObj_Border"},
    {0x8021, "kCDXObj_Geometry"},
    {0x8022, "kCDXObj_Constraint"},
    {0x8023, "kCDXObj_TLCPlate"},
    {0x8024, "kCDXObj_TLCLane"},
    {0x8025, "kCDXObj_TLCSpot"},
    {0x8026, "kCDXObj_ChemicalProperty"},
    {0x8FFF, "kCDXObj_UnknownObject"},};

// Property codes run from 0x0000 to 0x4400 here, while object codes start at 0x8000. There are
// gaps, and a missing code must not be taken for the next one: 0x0012 has no row, so the search
// stops at 0x0013, sees a different code and gives the empty text. A new row belongs at its place
// by number; put at the end, it could be missed.
const CodeName kPropertyNames[] = {
    {0x0000, "kCDXProp_EndObject"},
    {0x0001, "kCDXProp_CreationUserName"},
    {0x0002, "kCDXProp_CreationDate"},
    {0x0003, "kCDXProp_CreationProgram"},
    {0x0004, "kCDXProp_ModificationUserName"},
    {0x0005, "kCDXProp_ModificationDate"},
    {0x0006, "kCDXProp_ModificationProgram"},
    {0x0007, "kCDXProp_Unused1"},
    {0x0008, "kCDXProp_Name"},
    {0x0009, "kCDXProp_Comment"},
    {0x000A, "kCDXProp_ZOrder"},
    {0x000B, "kCDXProp_RegistryNumber"},
    {0x000C, "kCDXProp_RegistryAuthority"},
    {0x000D, "kCDXProp_Unused2"},
    {0x000E, "kCDXProp_RepresentsProperty"},
    {0x000F, "kCDXProp_IgnoreWarnings"},
    {0x0010, "kCDXProp_ChemicalWarning"},
    {0x0011, "kCDXProp_Visible"},
    {0x0013, "kCDXProp_SupersededBy"},
    {0x0100, "kCDXProp_FontTable"},
    {0x0200, "kCDXProp_2DPosition"},
    {0x0201, "kCDXProp_3DPosition"},
    {0x0202, "kCDXProp_2DExtent"},
    {0x0203, "kCDXProp_3DExtent"},
    {0x0204, "kCDXProp_BoundingBox"},
    {0x0205, "kCDXProp_RotationAngle"},
    {0x0206, "kCDXProp_BoundsInParent"},
    {0x0207, "kCDXProp_3DHead"},
    {0x0208, "kCDXProp_3DTail"},
    {0x0209, "kCDXProp_TopLeft"},
    {0x020A, "kCDXProp_TopRight"},
    {0x020B, "kCDXProp_BottomRight"},
    {0x020C, "kCDXProp_BottomLeft"},
    {0x020D, "kCDXProp_3DCenter"},
    {0x020E, "kCDXProp_3DMajorAxisEnd"},
    {0x020F, "kCDXProp_3DMinorAxisEnd"},
    {0x0300, "kCDXProp_ColorTable"},
    {0x0301, "kCDXProp_ForegroundColor"},
    {0x0302, "kCDXProp_BackgroundColor"},
    {0x0400, "kCDXProp_Node_Type"},
    {0x0401, "kCDXProp_Node_LabelDisplay"},
    {0x0402, "kCDXProp_Node_Element"},
    {0x0403, "kCDXProp_Atom_ElementList"},
    {0x0404, "kCDXProp_Atom_Formula"},
    {0x0420, "kCDXProp_Atom_Isotope"},
    {0x0421, "kCDXProp_Atom_Charge"},
    {0x0422, "kCDXProp_Atom_Radical"},
    {0x0423, "kCDXProp_Atom_RestrictFreeSites"},
    {0x0424, "kCDXProp_Atom_RestrictImplicitHydrogens"},
    {0x0425, "kCDXProp_Atom_RestrictRingBondCount"},
    {0x0426, "kCDXProp_Atom_RestrictUnsaturatedBonds"},
    {0x0427, "kCDXProp_Atom_RestrictRxnChange"},
    {0x0428, "kCDXProp_Atom_RestrictRxnStereo"},
    {0x0429, "kCDXProp_Atom_AbnormalValence"},
    {0x042A, "kCDXProp_Unused3"},
    {0x042B, "kCDXProp_Atom_NumHydrogens"},
    {0x042C, "kCDXProp_Unused4"},
    {0x042D, "kCDXProp_Unused5"},
    {0x042E, "kCDXProp_Atom_HDot"},
    {0x042F, "kCDXProp_Atom_HDash"},
    {0x0430, "kCDXProp_Atom_Geometry"},
    {0x0431, "kCDXProp_Atom_BondOrdering"},
    {0x0432, "kCDXProp_Node_Attachments"},
    {0x0433, "kCDXProp_Atom_GenericNickname"},
    {0x0434, "kCDXProp_Atom_AltGroupID"},
    {0x0435, "kCDXProp_Atom_RestrictSubstituentsUpTo"},
    {0x0436, "kCDXProp_Atom_RestrictSubstituentsExactly"},
    {0x0437, "kCDXProp_Atom_CIPStereochemistry"},
    {0x0438, "kCDXProp_Atom_Translation"},
    {0x0439, "kCDXProp_Atom_AtomNumber"},
    {0x043A, "kCDXProp_Atom_ShowQuery"},
    {0x043B, "kCDXProp_Atom_ShowStereo"},
    {0x043C, "kCDXProp_Atom_ShowAtomNumber"},
    {0x043D, "kCDXProp_Atom_LinkCountLow"},
    {0x043E, "kCDXProp_Atom_LinkCountHigh"},
    {0x043F, "kCDXProp_Atom_IsotopicAbundance"},
    {0x0440, "kCDXProp_Atom_ExternalConnectionType"},
    {0x0441, "kCDXProp_Atom_GenericList"},
    {0x0442, "kCDXProp_Atom_ShowTerminalCarbonLabels"},
    {0x0443, "kCDXProp_Atom_ShowNonTerminalCarbonLabels"},
    {0x0444, "kCDXProp_Atom_HideImplicitHydrogens"},
    {0x0445, "kCDXProp_Atom_ShowEnhancedStereo"},
    {0x0446, "kCDXProp_Atom_EnhancedStereoType"},
    {0x0447, "kCDXProp_Atom_EnhancedStereoGroupNum"},
    {0x0500, "kCDXProp_Mole_Racemic"},
    {0x0501, "kCDXProp_Mole_Absolute"},
    {0x0502, "kCDXProp_Mole_Relative"},
    {0x0503, "kCDXProp_Mole_Formula"},
    {0x0504, "kCDXProp_Mole_Weight"},
    {0x0505, "kCDXProp_Frag_ConnectionOrder"},
    {0x0600, "kCDXProp_Bond_Order"},
    {0x0601, "kCDXProp_Bond_Display"},
    {0x0602, "kCDXProp_Bond_Display2"},
    {0x0603, "kCDXProp_Bond_DoublePosition"},
    {0x0604, "kCDXProp_Bond_Begin"},
    {0x0605, "kCDXProp_Bond_End"},
    {0x0606, "kCDXProp_Bond_RestrictTopology"},
    {0x0607, "kCDXProp_Bond_RestrictRxnParticipation"},
    {0x0608, "kCDXProp_Bond_BeginAttach"},
    {0x0609, "kCDXProp_Bond_EndAttach"},
    {0x060A, "kCDXProp_Bond_CIPStereochemistry"},
    {0x060B, "kCDXProp_Bond_BondOrdering"},
    {0x060C, "kCDXProp_Bond_ShowQuery"},
    {0x060D, "kCDXProp_Bond_ShowStereo"},
    {0x060E, "kCDXProp_Bond_CrossingBonds"},
    {0x060F, "kCDXProp_Bond_ShowRxn"},
    {0x0700, "kCDXProp_Text"},
    {0x0701, "kCDXProp_Justification"},
    {0x0702, "kCDXProp_LineHeight"},
    {0x0703, "kCDXProp_WordWrapWidth"},
    {0x0704, "kCDXProp_LineStarts"},
    {0x0705, "kCDXProp_LabelAlignment"},
    {0x0706, "kCDXProp_LabelLineHeight"},
    {0x0707, "kCDXProp_CaptionLineHeight"},
    {0x0708, "kCDXProp_InterpretChemically"},
    {0x0800, "kCDXProp_MacPrintInfo"},
    {0x0801, "kCDXProp_WinPrintInfo"},
    {0x0802, "kCDXProp_PrintMargins"},
    {0x0803, "kCDXProp_ChainAngle"},
    {0x0804, "kCDXProp_BondSpacing"},
    {0x0805, "kCDXProp_BondLength"},
    {0x0806, "kCDXProp_BoldWidth"},
    {0x0807, "kCDXProp_LineWidth"},
    {0x0808, "kCDXProp_MarginWidth"},
    {0x0809, "kCDXProp_HashSpacing"},
    {0x080A, "kCDXProp_LabelStyle"},
    {0x080B, "kCDXProp_CaptionStyle"},
    {0x080C, "kCDXProp_CaptionJustification"},
    {0x080D, "kCDXProp_FractionalWidths"},
    {0x080E, "kCDXProp_Magnification"},
    {0x080F, "kCDXProp_WidthPages"},
    {0x0810, "kCDXProp_HeightPages"},
    {0x0811, "kCDXProp_DrawingSpaceType"},
    {0x0812, "kCDXProp_Width"},
    {0x0813, "kCDXProp_Height"},
    {0x0814, "kCDXProp_PageOverlap"},
    {0x0815, "kCDXProp_Header"},
    {0x0816, "kCDXProp_HeaderPosition"},
    {0x0817, "kCDXProp_Footer"},
    {0x0818, "kCDXProp_FooterPosition"},
    {0x0819, "kCDXProp_PrintTrimMarks"},
    {0x081A, "kCDXProp_LabelStyleFont"},
    {0x081B, "kCDXProp_CaptionStyleFont"},
    {0x081C, "kCDXProp_LabelStyleSize"},
    {0x081D, "kCDXProp_CaptionStyleSize"},
    {0x081E, "kCDXProp_LabelStyleFace"},
    {0x081F, "kCDXProp_CaptionStyleFace"},
    {0x0820, "kCDXProp_LabelStyleColor"},
    {0x0821, "kCDXProp_CaptionStyleColor"},
    {0x0822, "kCDXProp_BondSpacingAbs"},
    {0x0823, "kCDXProp_LabelJustification"},
    {0x0824, "kCDXProp_FixInplaceExtent"},
    {0x0825, "kCDXProp_Side"},
    {0x0826, "kCDXProp_FixInplaceGap"},
    {0x0827, "kCDXProp_CartridgeData"},
    {0x0900, "kCDXProp_Window_IsZoomed"},
    {0x0901, "kCDXProp_Window_Position"},
    {0x0902, "kCDXProp_Window_Size"},
    {0x0A00, "kCDXProp_Graphic_Type"},
    {0x0A01, "kCDXProp_Line_Type"},
    {0x0A02, "kCDXProp_Arrow_Type"},
    {0x0A03, "kCDXProp_Rectangle_Type"},
    {0x0A04, "kCDXProp_Oval_Type"},
    {0x0A05, "kCDXProp_Orbital_Type"},
    {0x0A06, "kCDXProp_Bracket_Type"},
    {0x0A07, "kCDXProp_Symbol_Type"},
    {0x0A08, "kCDXProp_Curve_Type"},
    {0x0A20, "kCDXProp_Arrowhead_Size"},
    {0x0A21, "kCDXProp_Arc_AngularSize"},
    {0x0A22, "kCDXProp_Bracket_LipSize"},
    {0x0A23, "kCDXProp_Curve_Points"},
    {0x0A24, "kCDXProp_Bracket_Usage"},
    {0x0A25, "kCDXProp_Polymer_RepeatPattern"},
    {0x0A26, "kCDXProp_Polymer_FlipType"},
    {0x0A27, "kCDXProp_BracketedObjects"},
    {0x0A28, "kCDXProp_Bracket_RepeatCount"},
    {0x0A29, "kCDXProp_Bracket_ComponentOrder"},
    {0x0A2A, "kCDXProp_Bracket_SRULabel"},
    {0x0A2B, "kCDXProp_Bracket_GraphicID"},
    {0x0A2C, "kCDXProp_Bracket_BondID"},
    {0x0A2D, "kCDXProp_Bracket_InnerAtomID"},
    {0x0A2E, "kCDXProp_Curve_Points3D"},
    {0x0A2F, "kCDXProp_Arrowhead_Type"},
    {0x0A30, "kCDXProp_Arrowhead_CenterSize"},
    {0x0A31, "kCDXProp_Arrowhead_Width"},
    {0x0A32, "kCDXProp_ShadowSize"},
    {0x0A33, "kCDXProp_Arrow_ShaftSpacing"},
    {0x0A34, "kCDXProp_Arrow_EquilibriumRatio"},
    {0x0A35, "kCDXProp_Arrow_ArrowHead_Head"},
    {0x0A36, "kCDXProp_Arrow_ArrowHead_Tail"},
    {0x0A37, "kCDXProp_Fill_Type"},
    {0x0A38, "kCDXProp_Curve_Spacing"},
    {0x0A39, "kCDXProp_Closed"},
    {0x0A3A, "kCDXProp_Arrow_Dipole"},
    {0x0A3B, "kCDXProp_Arrow_NoGo"},
    {0x0A3C, "kCDXProp_CornerRadius"},
    {0x0A3D, "kCDXProp_Frame_Type"},
    {0x0A60, "kCDXProp_Picture_Edition"},
    {0x0A61, "kCDXProp_Picture_EditionAlias"},
    {0x0A62, "kCDXProp_MacPICT"},
    {0x0A63, "kCDXProp_WindowsMetafile"},
    {0x0A64, "kCDXProp_OLEObject"},
    {0x0A65, "kCDXProp_EnhancedMetafile"},
    {0x0A6E, "kCDXProp_GIF"},
    {0x0A6F, "kCDXProp_TIFF"},
    {0x0A70, "kCDXProp_PNG"},
    {0x0A71, "kCDXProp_JPEG"},
    {0x0A72, "kCDXProp_BMP"},
    {0x0A80, "kCDXProp_Spectrum_XSpacing"},
    {0x0A81, "kCDXProp_Spectrum_XLow"},
    {0x0A82, "kCDXProp_Spectrum_XType"},
    {0x0A83, "kCDXProp_Spectrum_YType"},
    {0x0A84, "kCDXProp_Spectrum_XAxisLabel"},
    {0x0A85, "kCDXProp_Spectrum_YAxisLabel"},
    {0x0A86, "kCDXProp_Spectrum_DataPoint"},
    {0x0A87, "kCDXProp_Spectrum_Class"},
    {0x0A88, "kCDXProp_Spectrum_YLow"},
    {0x0A89, "kCDXProp_Spectrum_YScale"},
    {0x0AA0, "kCDXProp_TLC_OriginFraction"},
    {0x0AA1, "kCDXProp_TLC_SolventFrontFraction"},
    {0x0AA2, "kCDXProp_TLC_ShowOrigin"},
    {0x0AA3, "kCDXProp_TLC_ShowSolventFront"},
    {0x0AA4, "kCDXProp_TLC_ShowBorders"},
    {0x0AA5, "kCDXProp_TLC_ShowSideTicks"},
    {0x0AB0, "kCDXProp_TLC_Rf"},
    {0x0AB1, "kCDXProp_TLC_Tail"},
    {0x0AB2, "kCDXProp_TLC_ShowRf"},
    {0x0B00, "kCDXProp_NamedAlternativeGroup_TextFrame"},
    {0x0B01, "kCDXProp_NamedAlternativeGroup_GroupFrame"},
    {0x0B02, "kCDXProp_NamedAlternativeGroup_Valence"},
    {0x0B80, "kCDXProp_GeometricFeature"},
    {0x0B81, "kCDXProp_RelationValue"},
    {0x0B82, "kCDXProp_BasisObjects"},
    {0x0B83, "kCDXProp_ConstraintType"},
    {0x0B84, "kCDXProp_ConstraintMin"},
    {0x0B85, "kCDXProp_ConstraintMax"},
    {0x0B86, "kCDXProp_IgnoreUnconnectedAtoms"},
    {0x0B87, "kCDXProp_DihedralIsChiral"},
    {0x0B88, "kCDXProp_PointIsDirected"},
    {0x0BB0, "kCDXProp_ChemicalPropertyType"},
    {0x0BB1, "kCDXProp_ChemicalPropertyDisplayID"},
    {0x0BB2, "kCDXProp_ChemicalPropertyIsActive"},
    {0x0C00, "kCDXProp_ReactionStep_Atom_Map"},
    {0x0C01, "kCDXProp_ReactionStep_Reactants"},
    {0x0C02, "kCDXProp_ReactionStep_Products"},
    {0x0C03, "kCDXProp_ReactionStep_Plusses"},
    {0x0C04, "kCDXProp_ReactionStep_Arrows"},
    {0x0C05, "kCDXProp_ReactionStep_ObjectsAboveArrow"},
    {0x0C06, "kCDXProp_ReactionStep_ObjectsBelowArrow"},
    {0x0C07, "kCDXProp_ReactionStep_Atom_Map_Manual"},
    {0x0C08, "kCDXProp_ReactionStep_Atom_Map_Auto"},
    {0x0D00, "kCDXProp_ObjectTag_Type"},
    {0x0D01, "kCDXProp_Unused6"},
    {0x0D02, "kCDXProp_Unused7"},
    {0x0D03, "kCDXProp_ObjectTag_Tracking"},
    {0x0D04, "kCDXProp_ObjectTag_Persistent"},
    {0x0D05, "kCDXProp_ObjectTag_Value"},
    {0x0D06, "kCDXProp_Positioning"},
    {0x0D07, "kCDXProp_PositioningAngle"},
    {0x0D08, "kCDXProp_PositioningOffset"},
    {0x0E00, "kCDXProp_Sequence_Identifier"},
    {0x0F00, "kCDXProp_CrossReference_Container"},
    {0x0F01, "kCDXProp_CrossReference_Document"},
    {0x0F02, "kCDXProp_CrossReference_Identifier"},
    {0x0F03, "kCDXProp_CrossReference_Sequence"},
    {0x1000, "kCDXProp_Template_PaneHeight"},
    {0x1001, "kCDXProp_Template_NumRows"},
    {0x1002, "kCDXProp_Template_NumColumns"},
    {0x1100, "kCDXProp_Group_Integral"},
    {0x1FF0, "kCDXProp_SplitterPositions"},
    {0x1FF1, "kCDXProp_PageDefinition"},
    {0x4000, "kCDXUser_TemporaryBegin"},
    {0x4400, "kCDXUser_TemporaryEnd"},};

// Codes 0 to 13 without a gap. The rows repeat the numbers of CS::CDXNodeType as literals, so the
// compiler will not notice when the enum and this table drift apart; change both together.
const CodeName kNodeTypeNames[] = {
    {0, "kCDXNodeType_Unspecified"},
    {1, "kCDXNodeType_Element"},
    {2, "kCDXNodeType_ElementList"},
    {3, "kCDXNodeType_ElementListNickname"},
    {4, "kCDXNodeType_Nickname"},
    {5, "kCDXNodeType_Fragment"},
    {6, "kCDXNodeType_Formula"},
    {7, "kCDXNodeType_GenericNickname"},
    {8, "kCDXNodeType_AnonymousAlternativeGroup"},
    {9, "kCDXNodeType_NamedAlternativeGroup"},
    {10, "kCDXNodeType_MultiAttachment"},
    {11, "kCDXNodeType_VariableAttachment"},
    {12, "kCDXNodeType_ExternalConnectionPoint"},
    {13, "kCDXNodeType_LinkNode"},
};

// Ordered by signed value, which puts Any, -1, first. Combined orders have rows of their own at
// their numeric place: SingleOrDouble is 0x0003 and sits between Double, 0x0002, and Triple,
// 0x0004. The search matches whole values and does not take bits apart, so 0x0005 stops at 0x0008,
// differs from it and has no name.
const CodeName kBondOrderNames[] = {
    {-1, "kCDXBondOrder_Any"},
    {0x0001, "kCDXBondOrder_Single"},
    {0x0002, "kCDXBondOrder_Double"},
    {0x0003, "kCDXBondOrder_SingleOrDouble"},
    {0x0004, "kCDXBondOrder_Triple"},
    {0x0008, "kCDXBondOrder_Quadruple"},
    {0x0010, "kCDXBondOrder_Quintuple"},
    {0x0020, "kCDXBondOrder_Sextuple"},
    {0x0040, "kCDXBondOrder_Half"},
    {0x0080, "kCDXBondOrder_OneHalf"},
    {0x0081, "kCDXBondOrder_SingleOrAromatic"},
    {0x0082, "kCDXBondOrder_DoubleOrAromatic"},
    {0x0100, "kCDXBondOrder_TwoHalf"},
    {0x0200, "kCDXBondOrder_ThreeHalf"},
    {0x0400, "kCDXBondOrder_FourHalf"},
    {0x0800, "kCDXBondOrder_FiveHalf"},
    {0x1000, "kCDXBondOrder_Dative"},
    {0x2000, "kCDXBondOrder_Ionic"},
    {0x4000, "kCDXBondOrder_Hydrogen"},
    {0x8000, "kCDXBondOrder_ThreeCenter"},
};

// Codes 0 to 14 without a gap, matching CS::CDXBondDisplay row by row. Code 15 lies past the last
// row, so the search returns the end of the table and the caller gets the empty text.
const CodeName kBondDisplayNames[] = {
    {0, "kCDXBondDisplay_Solid"},
    {1, "kCDXBondDisplay_Dash"},
    {2, "kCDXBondDisplay_Hash"},
    {3, "kCDXBondDisplay_WedgedHashBegin"},
    {4, "kCDXBondDisplay_WedgedHashEnd"},
    {5, "kCDXBondDisplay_Bold"},
    {6, "kCDXBondDisplay_WedgeBegin"},
    {7, "kCDXBondDisplay_WedgeEnd"},
    {8, "kCDXBondDisplay_Wavy"},
    {9, "kCDXBondDisplay_HollowWedgeBegin"},
    {10, "kCDXBondDisplay_HollowWedgeEnd"},
    {11, "kCDXBondDisplay_WavyWedgeBegin"},
    {12, "kCDXBondDisplay_WavyWedgeEnd"},
    {13, "kCDXBondDisplay_Dot"},
    {14, "kCDXBondDisplay_DashDot"},
};

// Only the single flags have names. Dashed and Bold together make 3, which stops at the row for 4
// and gives the empty text rather than one of the two names.
const CodeName kLineTypeNames[] = {
    {0, "kCDXLineType_Solid"},
    {1, "kCDXLineType_Dashed"},
    {2, "kCDXLineType_Bold"},
    {4, "kCDXLineType_Wavy"},
};

// After the 0 for no head, the codes double from 1 to 32. A value between them has no row: 3 stops
// at 4, 12 stops at 16, and both give the empty text.
const CodeName kArrowTypeNames[] = {
    {0, "kCDXArrowType_NoHead"},
    {1, "kCDXArrowType_HalfHead"},
    {2, "kCDXArrowType_FullHead"},
    {4, "kCDXArrowType_Resonance"},
    {8, "kCDXArrowType_Equilibrium"},
    {16, "kCDXArrowType_Hollow"},
    {32, "kCDXArrowType_RetroSynthetic"},
};

// Has no row for 0, so a head type left at zero gives the empty text, not the name of the first
// row.
const CodeName kArrowHeadTypeNames[] = {
    {1, "kCDXArrowHeadType_Solid"},
    {2, "kCDXArrowHeadType_Hollow"},
    {3, "kCDXArrowHeadType_Angle"},
};

// The code 1 is missing here as in the enum. Asking for it stops at the row for 2, and the
// comparison of codes in findName keeps it from being reported as Full.
const CodeName kArrowHeadNames[] = {
    {0, "kCDXArrowHead_None"},
    {2, "kCDXArrowHead_Full"},
    {3, "kCDXArrowHead_HalfLeft"},
    {4, "kCDXArrowHead_HalfRight"},
};

const CodeName kArrowNoGoNames[] = {
    {0, "kCDXArrowNoGo_None"},
    {2, "kCDXArrowNoGo_Cross"},
    {3, "kCDXArrowNoGo_Hash"},
};

// Finds the name of a code by binary search. The table is taken by reference to array, so N is
// deduced from the rows and grows with them; a plain pointer would not compile. Rows must be in
// rising order of code, since the search halves the table on that basis and could miss existing
// codes in an unsorted one. The result is never null.
template <size_t N>
const char* findName(const CodeName (&table)[N], int code)
{
    const CodeName* end = table + N;
    // Gives the first row whose code is not below the wanted one. For 0x8004 that is the Node row
    // itself; for 0x801A, which has no row, it is the Border row at 0x8020. The comparison takes a
    // row on the left and a plain code on the right, the order lower_bound uses.
    const CodeName* found = std::lower_bound(
        table, end, code, [](const CodeName& entry, int wanted) { return entry.code < wanted; });
    // The end test has to come first, because a code above the last row, such as 0x9000 in the
    // object table, leaves found at end, where there is no code to read. The second test turns
    // down a neighbour that is only the nearest higher code.
    return (found != end && found->code == code) ? found->name : "";
}

} // namespace

// Searches the object table only, so a property code such as 0x0400 gives the empty text. So do
// 0x8027 and 0x8028, the tags under which the CDXML reader registers its arrow and style parsers,
// as they have no row.
const char* cdxObjName(const unsigned short& tag)
{
    // The tag widens from unsigned short to int without changing its value: 0x8000 stays 32768 and
    // does not turn negative, so it compares correctly with the table.
    return findName(kObjectNames, tag);
}

// Names a tag of either kind by trying the object table and then the property table. As the two
// ranges do not overlap, at most one table can answer: 0x8005 is found as the bond object, while
// 0x0600 fails there and is found as the bond order property.
const char* cdxTagName(const unsigned short& tag)
{
    const char* name = cdxObjName(tag);
    // An empty text is told by its first character being the terminator; the dereference relies on
    // findName never giving null. When both searches fail, the empty text of the second is the
    // answer.
    return *name ? name : findName(kPropertyNames, tag);
}

// The enum is unscoped, so it converts to int by itself. A number cast to the enum without having
// an enumerator may come in as well: 14 gives the empty text.
const char* cdxNodeTypeName(const CS::CDXNodeType& value)
{
    return findName(kNodeTypeNames, value);
}

// Looks up the value as a whole, so Any comes in as -1 and finds the first row.
const char* cdxBondOrderName(const CS::CDXBondOrder& value)
{
    return findName(kBondOrderNames, value);
}

const char* cdxBondDisplayName(const CS::CDXBondDisplay& value)
{
    return findName(kBondDisplayNames, value);
}

const char* cdxLineTypeName(const CS::CDXLineType& value)
{
    return findName(kLineTypeNames, value);
}

const char* cdxArrowTypeName(const CS::CDXArrowType& value)
{
    return findName(kArrowTypeNames, value);
}

// Uses the table of head types, which is not that of cdxArrowHeadName: 2 is Hollow here and Full
// there.
const char* cdxArrowHeadTypeName(const CS::CDXArrowHeadType& value)
{
    return findName(kArrowHeadTypeNames, value);
}

// Serves the head and the tail property alike, as both take CS::CDXArrowHead values.
const char* cdxArrowHeadName(const CS::CDXArrowHead& value)
{
    return findName(kArrowHeadNames, value);
}

const char* cdxArrowNoGoName(const CS::CDXArrowNoGo& value)
{
    return findName(kArrowNoGoNames, value);
}

} // namespace Cdx
} // namespace IO
