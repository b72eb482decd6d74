/*
 * Defines the numeric codes of binary CDX records and the helpers that append numbers to a byte
 * string. Each record starts with a 16-bit code whose high bit tells an object from a property,
 * while zero closes the open object. CdxReaderImp uses the codes as keys to find the parser for a
 * record and the builder for an object. The append helpers share one routine, so the bytes come
 * out the same whatever the byte order of the host.
 */
#pragma once

#include <cstdint>
#include <string>

namespace IO {
namespace Cdx {

// Object codes (high bit set) of the CDX records the system reads or writes.
enum CdxObjectCode : unsigned short {
    kCDXObj_Document = 0x8000,
    kCDXObj_Page = 0x8001,
    kCDXObj_Fragment = 0x8003,
    kCDXObj_Node = 0x8004,
    kCDXObj_Bond = 0x8005,
    kCDXObj_Text = 0x8006,
    kCDXObj_NamedAlternativeGroup = 0x800A,
    kCDXObj_Geometry = 0x8021,
    // Also the fallback key: getParser and getBuilder turn to it for an object code that has no
    // entry of its own.
    kCDXObj_UnknownObject = 0x8FFF
};

// Property codes (high bit clear, not 0) read or written.
enum CdxPropertyCode : unsigned short {
    // Carries no data but ends the current object. The reader registers CdxEndObjectParser under
    // it, so it must not be treated as an ordinary property.
    kCDXProp_EndObject = 0x0000,
    kCDXProp_CreationProgram = 0x0003,
    kCDXProp_Name = 0x0008,
    kCDXProp_ZOrder = 0x000A,
    kCDXProp_ChemicalWarning = 0x0010,
    kCDXProp_FontTable = 0x0100,
    kCDXProp_2DPosition = 0x0200,
    kCDXProp_BoundingBox = 0x0204,
    kCDXProp_3DHead = 0x0207,
    kCDXProp_3DTail = 0x0208,
    kCDXProp_ColorTable = 0x0300,
    kCDXProp_ForegroundColor = 0x0301,
    kCDXProp_BackgroundColor = 0x0302,
    kCDXProp_Node_Type = 0x0400,
    kCDXProp_Node_LabelDisplay = 0x0401,
    kCDXProp_Node_Element = 0x0402,
    kCDXProp_Atom_Isotope = 0x0420,
    kCDXProp_Atom_Charge = 0x0421,
    kCDXProp_Atom_Radical = 0x0422,
    kCDXProp_Atom_NumHydrogens = 0x042B,
    kCDXProp_Atom_BondOrdering = 0x0431,
    kCDXProp_Atom_AltGroupID = 0x0434,
    kCDXProp_Atom_ShowQuery = 0x043A,
    kCDXProp_Atom_ShowStereo = 0x043B,
    kCDXProp_Atom_ShowAtomNumber = 0x043C,
    kCDXProp_Atom_ShowTerminalCarbonLabels = 0x0442,
    kCDXProp_Atom_HideImplicitHydrogens = 0x0444,
    kCDXProp_Atom_ShowEnhancedStereo = 0x0445,
    kCDXProp_Frag_ConnectionOrder = 0x0505,
    kCDXProp_Bond_Order = 0x0600,
    kCDXProp_Bond_Display = 0x0601,
    kCDXProp_Bond_Begin = 0x0604,
    kCDXProp_Bond_End = 0x0605,
    kCDXProp_Bond_ShowQuery = 0x060C,
    kCDXProp_Bond_ShowStereo = 0x060D,
    kCDXProp_Bond_ShowRxn = 0x060F,
    kCDXProp_Text = 0x0700,
    kCDXProp_Justification = 0x0701,
    kCDXProp_LabelAlignment = 0x0705,
    kCDXProp_LabelLineHeight = 0x0706,
    kCDXProp_CaptionLineHeight = 0x0707,
    kCDXProp_InterpretChemically = 0x0708,
    kCDXProp_MacPrintInfo = 0x0800,
    kCDXProp_PrintMargins = 0x0802,
    kCDXProp_ChainAngle = 0x0803,
    kCDXProp_BondSpacing = 0x0804,
    kCDXProp_BondLength = 0x0805,
    kCDXProp_BoldWidth = 0x0806,
    kCDXProp_LineWidth = 0x0807,
    kCDXProp_MarginWidth = 0x0808,
    kCDXProp_HashSpacing = 0x0809,
    kCDXProp_LabelStyle = 0x080A,
    kCDXProp_CaptionStyle = 0x080B,
    kCDXProp_CaptionJustification = 0x080C,
    kCDXProp_DrawingSpaceType = 0x0811,
    kCDXProp_Width = 0x0812,
    kCDXProp_Height = 0x0813,
    kCDXProp_CaptionStyleFace = 0x081F,
    kCDXProp_BondSpacingAbs = 0x0822,
    kCDXProp_LabelJustification = 0x0823,
    kCDXProp_Line_Type = 0x0A01,
    kCDXProp_Arrow_Type = 0x0A02,
    kCDXProp_Arc_AngularSize = 0x0A21,
    kCDXProp_Arrowhead_Type = 0x0A2F,
    kCDXProp_Arrow_ShaftSpacing = 0x0A33,
    kCDXProp_Arrow_EquilibriumRatio = 0x0A34,
    kCDXProp_Arrow_ArrowHead_Head = 0x0A35,
    kCDXProp_Arrow_ArrowHead_Tail = 0x0A36,
    kCDXProp_Arrow_Dipole = 0x0A3A,
    kCDXProp_Arrow_NoGo = 0x0A3B
};

// Node types written.
enum CdxNodeTypeValue : short {
    kCDXNodeType_Unspecified = 0,
    kCDXNodeType_Element = 1,
    kCDXNodeType_Fragment = 5,
    kCDXNodeType_GenericNickname = 7,
    kCDXNodeType_AnonymousAlternativeGroup = 8,
    kCDXNodeType_NamedAlternativeGroup = 9,
    kCDXNodeType_ExternalConnectionPoint = 12
};

// Font face bits of a style run.
enum CdxFontFaceType : unsigned short {
    kCDXFontFace_Plain = 0x00,
    kCDXFontFace_Subscript = 0x20,
    kCDXFontFace_Superscript = 0x40,
    // Both script bits together, 0x20 | 0x40 = 0x60. Code that tells the faces apart must compare
    // both bits, since testing 0x20 alone also matches a formula.
    kCDXFontFace_Formula = 0x60
};

// top, left, bottom, right in CDX units.
struct CDXRectangle {
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
};

// "VjCD0100", 04 03 02 01 and ten zero bytes: the header up to the document object.
const int kCdxHeaderLength = 22;
// Longest property data a property record can carry (its length is read as signed).
const int kCdxMaxPropertyLength = 32767;

// Little-endian encoding shared by every CDX byte writer.
inline void appendLittleEndian(std::string& out, uint32_t value, int bytes)
{
    // The lowest byte goes first: 0x8003 written with two bytes gives 03 80. The count must not
    // exceed 4, because shifting a 32-bit value by 32 or more is undefined.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

inline void appendUInt16(std::string& out, uint16_t value)
{
    appendLittleEndian(out, value, 2);
}

inline void appendInt32(std::string& out, int32_t value)
{
    // The conversion to unsigned is defined for negative values and keeps their two's complement
    // bits, so -1 becomes FF FF FF FF.
    appendLittleEndian(out, static_cast<uint32_t>(value), 4);
}

} // namespace Cdx
} // namespace IO
