/*
 * Encodes a CDX document's colour and font tables as byte strings and passes a drawing style's
 * properties to a CdxWriterImp. A table's encode() empties the inherited stream, appends 16-bit
 * values and raw bytes to it and returns a copy of the result, so nothing carries over from an
 * earlier call. The stream is a member, so one encode() has to finish before another begins on the
 * same object. The style writer does not use that stream and hands its values straight to the
 * writer in a fixed order.
 */
#include "molgraph/cdx/CdxTableWriters.h"

#include "molgraph/cdx/CdxCodes.h"
#include "molgraph/cdx/CdxWriterImp.h"
#include "molgraph/cdx/style/CdxDocumentStyle.h"

namespace IO {
namespace Cdx {

void CdxDataWriter::clear()
{
    // str() replaces the contents but leaves the error flags as they are. With a failure flag
    // still set, later writes would be dropped, hence the second call.
    mStream.str(std::string());
    mStream.clear();
}

void CdxDataWriter::writeUShort(uint16_t value)
{
    std::string bytes;
    appendUInt16(bytes, value);
    writeBytes(bytes);
}

void CdxDataWriter::writeBytes(const std::string& bytes)
{
    mStream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

CdxColorTableWriter::CdxColorTableWriter()
    : mColors{{0, 0, 0},          {0, 0, 0},          {0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 0},
              {0xFFFF, 0, 0},     {0xFFFF, 0xFFFF, 0}, {0, 0xFFFF, 0},           {0, 0xFFFF, 0xFFFF},
              {0, 0, 0xFFFF},     {0xFFFF, 0, 0xFFFF}}
{
}

std::string CdxColorTableWriter::encode()
{
    clear();
    // The count leaves out the two leading entries, which the loop skips as well. Ten colours give
    // a count of 8, then 8 times 6 bytes, 50 bytes in all. The two places have to change together,
    // and the list must hold at least two entries or the subtraction wraps.
    writeUShort(static_cast<uint16_t>(mColors.size() - 2));
    for (std::size_t i = 2; i < mColors.size(); ++i) {
        writeUShort(mColors[i].red);
        writeUShort(mColors[i].green);
        writeUShort(mColors[i].blue);
    }
    return getData();
}

std::string CdxFontTableWriter::encode()
{
    struct Font {
        uint16_t id;
        const char* name;
    };
    static const Font kFonts[] = {{3, "Arial"}, {4, "Helvetica"}, {5, "Times"}, {6, "Times New Roman"}};
    const uint16_t kCodePage = 1252;
    clear();
    writeUShort(0);
    writeUShort(static_cast<uint16_t>(sizeof(kFonts) / sizeof(kFonts[0])));
    for (const Font& font : kFonts) {
        const std::string name(font.name);
        writeUShort(font.id);
        writeUShort(kCodePage);
        // The length precedes the name and no terminator is written. Arial takes 6 bytes of header
        // and 5 of text, 11 in all.
        writeUShort(static_cast<uint16_t>(name.size()));
        writeBytes(name);
    }
    return getData();
}

namespace {

// Packs four 16-bit fields into the 8 bytes that both callers state as the property length. The
// casts keep the bit pattern, so -1 goes out as 0xFFFF.
std::string fontStyle(int16_t font, int16_t face, int16_t size, int16_t color)
{
    std::string bytes;
    appendUInt16(bytes, static_cast<uint16_t>(font));
    appendUInt16(bytes, static_cast<uint16_t>(face));
    appendUInt16(bytes, static_cast<uint16_t>(size));
    appendUInt16(bytes, static_cast<uint16_t>(color));
    return bytes;
}

} // namespace

void CdxDocumentStyleWriter::write(const CdxDocumentStyle& style, CdxWriterImp& imp) const
{
    imp.writePropertyInt(kCDXProp_ChainAngle, style.getChainAngle());
    // -1 marks a spacing as unset, and its property is left out; 0 is still written. The two
    // spacings are tested separately, so both, one or neither may appear.
    if (style.getBondSpacing() != -1)
        imp.writePropertyShort(kCDXProp_BondSpacing, style.getBondSpacing());
    if (style.getBondSpacingAbs() != -1)
        imp.writePropertyCoordinate(kCDXProp_BondSpacingAbs, style.getBondSpacingAbs());
    imp.writePropertyCoordinate(kCDXProp_BondLength, style.getBondLength());
    imp.writePropertyCoordinate(kCDXProp_BoldWidth, style.getBoldWidth());
    imp.writePropertyCoordinate(kCDXProp_LineWidth, style.getLineWidth());
    imp.writePropertyCoordinate(kCDXProp_MarginWidth, style.getMarginWidth());
    imp.writePropertyCoordinate(kCDXProp_HashSpacing, style.getHashSpacing());
    imp.writePropertyBoolean(kCDXProp_Atom_ShowQuery, style.getAtomShowQuery());
    imp.writePropertyBoolean(kCDXProp_Atom_ShowStereo, style.getAtomShowStereo());
    imp.writePropertyBoolean(kCDXProp_Atom_ShowEnhancedStereo, style.getAtomShowEnhancedStereo());
    imp.writePropertyBoolean(kCDXProp_Atom_ShowAtomNumber, style.getAtomShowAtomNumber());
    imp.writePropertyBoolean(kCDXProp_Bond_ShowQuery, style.getBondShowQuery());
    imp.writePropertyBoolean(kCDXProp_Bond_ShowStereo, style.getBondShowStereo());
    imp.writePropertyBoolean(kCDXProp_Bond_ShowRxn, style.getBondShowRxn());
    imp.writeProperty(kCDXProp_CaptionStyle, 8,
                      fontStyle(style.getCaptionStyleFont(), style.getCaptionStyleFace(),
                                style.getCaptionStyleSize(), style.getCaptionStyleColor()));
    imp.writePropertyShort(kCDXProp_CaptionStyleFace, style.getCaptionStyleFace());
    imp.writePropertyByte(kCDXProp_CaptionJustification, style.getCaptionJustification());
    imp.writePropertyShort(kCDXProp_CaptionLineHeight, style.getCaptionLineHeight());
    imp.writePropertyBooleanImplied(kCDXProp_InterpretChemically, style.getInterpretChemically());
    imp.writeProperty(kCDXProp_LabelStyle, 8,
                      fontStyle(style.getLabelStyleFont(), style.getLabelStyleFace(), style.getLabelStyleSize(),
                                style.getLabelStyleColor()));
    imp.writePropertyByte(kCDXProp_LabelAlignment, style.getLabelAlignment());
    imp.writePropertyShort(kCDXProp_LabelLineHeight, style.getLabelLineHeight());
    imp.writePropertyBooleanImplied(kCDXProp_Atom_ShowTerminalCarbonLabels, style.getAtomShowTerminalCarbonLabels());
    imp.writePropertyBooleanImplied(kCDXProp_Atom_HideImplicitHydrogens, style.getAtomHideImplicitHydrogens());
    // The cast keeps the low 16 bits of the colour value.
    imp.writePropertyUShort(kCDXProp_BackgroundColor, static_cast<uint16_t>(style.getBackgroundColor()));
    imp.writePropertyUShort(kCDXProp_ForegroundColor, static_cast<uint16_t>(style.getForegroundColor()));
    CDXRectangle margins;
    margins.top = style.getPrintMarginTop();
    margins.left = style.getPrintMarginLeft();
    margins.bottom = style.getPrintMarginBottom();
    margins.right = style.getPrintMarginRight();
    imp.writePropertyRectangle(kCDXProp_PrintMargins, margins);
}

} // namespace Cdx
} // namespace IO
