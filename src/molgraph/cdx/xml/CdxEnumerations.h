/*
 * Gives the numeric codes that node, bond, arrow and radical properties take, as enums based on
 * int. The CDXML reader narrows them to short or char for the builders, and the name lookup
 * converts them to int to search its tables. The numbers are file format values, so an existing
 * enumerator must keep its number.
 */
#pragma once

// Enumerated values of CDX node, bond, arrow and radical properties.
namespace CS {

enum CDXNodeType : int {
    kCDXNodeType_Unspecified = 0,
    kCDXNodeType_Element = 1,
    kCDXNodeType_ElementList = 2,
    kCDXNodeType_ElementListNickname = 3,
    kCDXNodeType_Nickname = 4,
    kCDXNodeType_Fragment = 5,
    kCDXNodeType_Formula = 6,
    kCDXNodeType_GenericNickname = 7,
    kCDXNodeType_AnonymousAlternativeGroup = 8,
    kCDXNodeType_NamedAlternativeGroup = 9,
    kCDXNodeType_MultiAttachment = 10,
    kCDXNodeType_VariableAttachment = 11,
    kCDXNodeType_ExternalConnectionPoint = 12,
    kCDXNodeType_LinkNode = 13
};

// Plain orders are single bits and the either-or orders are their sums: SingleOrAromatic is 0x0001
// | 0x0080 = 0x0081. Any is -1, which has all bits set, so compare for it before testing single
// bits.
enum CDXBondOrder : int {
    kCDXBondOrder_Single = 0x0001,
    kCDXBondOrder_Double = 0x0002,
    kCDXBondOrder_Triple = 0x0004,
    kCDXBondOrder_Quadruple = 0x0008,
    kCDXBondOrder_Quintuple = 0x0010,
    kCDXBondOrder_Sextuple = 0x0020,
    kCDXBondOrder_Half = 0x0040,
    kCDXBondOrder_OneHalf = 0x0080,
    kCDXBondOrder_TwoHalf = 0x0100,
    kCDXBondOrder_ThreeHalf = 0x0200,
    kCDXBondOrder_FourHalf = 0x0400,
    kCDXBondOrder_FiveHalf = 0x0800,
    kCDXBondOrder_Dative = 0x1000,
    kCDXBondOrder_Ionic = 0x2000,
    kCDXBondOrder_Hydrogen = 0x4000,
    kCDXBondOrder_ThreeCenter = 0x8000,
    kCDXBondOrder_SingleOrDouble = 0x0003,
    kCDXBondOrder_SingleOrAromatic = 0x0081,
    kCDXBondOrder_DoubleOrAromatic = 0x0082,
    kCDXBondOrder_Any = -1
};

enum CDXBondDisplay : int {
    kCDXBondDisplay_Solid = 0,
    kCDXBondDisplay_Dash = 1,
    kCDXBondDisplay_Hash = 2,
    kCDXBondDisplay_WedgedHashBegin = 3,
    kCDXBondDisplay_WedgedHashEnd = 4,
    kCDXBondDisplay_Bold = 5,
    kCDXBondDisplay_WedgeBegin = 6,
    kCDXBondDisplay_WedgeEnd = 7,
    kCDXBondDisplay_Wavy = 8,
    kCDXBondDisplay_HollowWedgeBegin = 9,
    kCDXBondDisplay_HollowWedgeEnd = 10,
    kCDXBondDisplay_WavyWedgeBegin = 11,
    kCDXBondDisplay_WavyWedgeEnd = 12,
    kCDXBondDisplay_Dot = 13,
    kCDXBondDisplay_DashDot = 14
};

// Solid is 0, so it can be found only by comparison, not with a bit mask.
enum CDXLineType : int {
    kCDXLineType_Solid = 0x0000,
    kCDXLineType_Dashed = 0x0001,
    kCDXLineType_Bold = 0x0002,
    kCDXLineType_Wavy = 0x0004
};

enum CDXArrowType : int {
    kCDXArrowType_NoHead = 0,
    kCDXArrowType_HalfHead = 1,
    kCDXArrowType_FullHead = 2,
    kCDXArrowType_Resonance = 4,
    kCDXArrowType_Equilibrium = 8,
    kCDXArrowType_Hollow = 16,
    kCDXArrowType_RetroSynthetic = 32
};

// Starts at 1, so a zero is not a head type.
enum CDXArrowHeadType : int {
    kCDXArrowHeadType_Solid = 1,
    kCDXArrowHeadType_Hollow = 2,
    kCDXArrowHeadType_Angle = 3
};

// The value 1 has no enumerator; Full is 2.
enum CDXArrowHead : int {
    kCDXArrowHead_None = 0,
    kCDXArrowHead_Full = 2,
    kCDXArrowHead_HalfLeft = 3,
    kCDXArrowHead_HalfRight = 4
};

// Here too 1 has no enumerator, and Cross is 2.
enum CDXArrowNoGo : int {
    kCDXArrowNoGo_None = 0,
    kCDXArrowNoGo_Cross = 2,
    kCDXArrowNoGo_Hash = 3
};

enum CDXRadical : int {
    kCDXRadical_None = 0,
    kCDXRadical_Singlet = 1,
    kCDXRadical_Doublet = 2,
    kCDXRadical_Triplet = 3
};

} // namespace CS
