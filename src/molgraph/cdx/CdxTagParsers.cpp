/*
 * Decodes CDX records from a stream and applies them to the object the reader has open. An object
 * record carries a 32-bit id; its parser pushes the enclosing object, then selects a builder by
 * type code. Property records that follow carry a 16-bit length and data, which the parsers decode
 * and hand to that current builder. An end record pops the object again. Each cast of the current
 * builder to a concrete class relies on a type code check made first, so a property under an
 * unexpected object has no effect on it.
 */
#include "molgraph/cdx/CdxTagParsers.h"

#include <algorithm>

namespace IO {
namespace Cdx {

namespace CdxInput {

// A count of 0 succeeds without touching the stream. A short read fails and leaves bytes empty, so
// no partial data reaches a parser.
bool readBytes(std::istream& stream, std::string& bytes, std::size_t count)
{
    bytes.resize(count);
    if (count == 0)
        return true;
    stream.read(&bytes[0], static_cast<std::streamsize>(count));
    if (static_cast<std::size_t>(stream.gcount()) != count || !stream) {
        bytes.clear();
        return false;
    }
    return true;
}

bool readUInt16(std::istream& stream, uint16_t& value)
{
    unsigned char bytes[2];
    stream.read(reinterpret_cast<char*>(bytes), 2);
    if (stream.gcount() != 2 || !stream)
        return false;
    // The low byte comes first: 04 80 gives 0x8004. On failure value keeps what the caller put
    // there.
    value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

bool readInt32(std::istream& stream, int32_t& value)
{
    unsigned char bytes[4];
    stream.read(reinterpret_cast<char*>(bytes), 4);
    if (stream.gcount() != 4 || !stream)
        return false;
    // The bytes are widened to unsigned before the shift, since a top byte of 0x80 or more shifted
    // by 24 would not fit a signed int.
    uint32_t v = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                 (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    value = static_cast<int32_t>(v);
    return true;
}

bool skipBytes(std::istream& stream, std::size_t count)
{
    if (count == 0)
        return true;
    // ignore() stops without an error once count bytes are gone, so a record that ends exactly at
    // the end of the stream still succeeds. A shorter one is caught through gcount().
    stream.ignore(static_cast<std::streamsize>(count));
    return static_cast<std::size_t>(stream.gcount()) == count && !stream.bad() && !stream.fail();
}

// Reads a little-endian signed value; the caller must ensure that offset + size lies within data.
// Size 1 and 2 are sign-extended through the narrow cast: FE FF with size 2 gives 0xFFFE, then -2.
int32_t signedAt(const std::string& data, std::size_t offset, int size)
{
    uint32_t v = 0;
    // Without the step through unsigned char, a byte of 0x80 or more could sign-extend and set all
    // the higher bits of v.
    for (int i = 0; i < size; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(data[offset + i])) << (8 * i);
    switch (size) {
    case 1: return static_cast<int8_t>(v);
    case 2: return static_cast<int16_t>(v);
    default: return static_cast<int32_t>(v);
    }
}

} // namespace CdxInput

namespace {

// Coordinates in whole points, truncated toward zero.
int toPoints(int32_t value)
{
    // 98304 gives 1 and -98304 gives -1, where a right shift would typically give -2.
    return value / 65536;
}

} // namespace

// ---- properties -----------------------------------------------------------------

bool CdxPropertyTagParser::parseStream(unsigned short /*code*/, std::istream& stream, CdxReaderImp* reader)
{
    if (!CdxInput::readUInt16(stream, mLength))
        return false;
    if (!CdxInput::readBytes(stream, mData, mLength))
        return false;
    // The whole record has been consumed by now, so parseData can reject the data and the stream
    // still stands at the next record.
    parseData(mData, reader);
    return true;
}

CdxPlainTagParser::CdxPlainTagParser(int size, unsigned short builderType, SetterType setter)
    : mSize(size), mBuilderType(builderType), mSetter(std::move(setter))
{
}

void CdxPlainTagParser::parseData(const std::string& data, CdxReaderImp* reader)
{
    // Data shorter than the value is ignored; of longer data the leading mSize bytes count.
    if (data.size() < static_cast<std::size_t>(mSize))
        return;
    mValue = CdxInput::signedAt(data, 0, mSize);
    if (mSetter && reader->getCurrentBuilderType() == mBuilderType && reader->getCurrentBuilder())
        mSetter(reader->getCurrentBuilder(), mValue, reader);
}

bool CdxUnhandledTagParser::parseStream(unsigned short /*code*/, std::istream& stream, CdxReaderImp* /*reader*/)
{
    uint16_t length = 0;
    if (!CdxInput::readUInt16(stream, length))
        return false;
    return CdxInput::skipBytes(stream, length);
}

void Cdx2DCoordsTagParser::parseData(const std::string& data, CdxReaderImp* reader)
{
    if (data.size() != 8)
        return;
    // y is stored before x. 00 00 0A 00 00 00 14 00 gives y = 10 and x = 20.
    const int y = toPoints(CdxInput::signedAt(data, 0, 4));
    const int x = toPoints(CdxInput::signedAt(data, 4, 4));
    if (reader->getCurrentBuilderType() == 0x8004)
        static_cast<CdxAtomObjectBuilder*>(reader->getCurrentBuilder())->setCoords(x, y);
}

void Cdx3DCoordsTagParser::parseData(const std::string& data, CdxReaderImp* reader)
{
    if (data.size() != 12)
        return;
    for (int i = 0; i < 3; ++i)
        mValues[i] = toPoints(CdxInput::signedAt(data, 4 * i, 4));
    // The subclass decides which end of the geometry object receives the values. Both swap the
    // first two, as the 2D parser does with y and x.
    build(reader);
}

void Cdx3DHeadTagParser::build(CdxReaderImp* reader)
{
    if (reader->getCurrentBuilderType() == 0x8021)
        static_cast<CdxGeometryObjectBuilder*>(reader->getCurrentBuilder())->set3DHead(mValues[1], mValues[0], mValues[2]);
}

void Cdx3DTailTagParser::build(CdxReaderImp* reader)
{
    if (reader->getCurrentBuilderType() == 0x8021)
        static_cast<CdxGeometryObjectBuilder*>(reader->getCurrentBuilder())->set3DTail(mValues[1], mValues[0], mValues[2]);
}

void CdxBoundingBoxTagParser::parseData(const std::string& data, CdxReaderImp* reader)
{
    if (data.size() != 16)
        return;
    int values[4];
    for (int i = 0; i < 4; ++i)
        values[i] = toPoints(CdxInput::signedAt(data, 4 * i, 4));
    // Unlike the 3D points, the four values are passed on in stored order.
    if (reader->getCurrentBuilderType() == 0x8021)
        static_cast<CdxGeometryObjectBuilder*>(reader->getCurrentBuilder())
            ->setBoundingBox(values[0], values[1], values[2], values[3]);
}

void CdxFragmentConnectionOrderTagParser::parseData(const std::string& data, CdxReaderImp* reader)
{
    mIds.clear();
    // A trailing piece shorter than 4 bytes is dropped: 10 bytes give two ids.
    for (std::size_t offset = 0; offset + 4 <= data.size(); offset += 4)
        mIds.push_back(CdxInput::signedAt(data, offset, 4));
    if (reader->getCurrentBuilderType() == 0x8003)
        reader->logFragmentConnectionOrder(mIds);
}

void CdxStringTagParser::parseString(const std::string& data, bool skipStyles, std::string& text,
                                     CdxFontStyleStore& styles)
{
    text.clear();
    styles.clear();
    if (data.size() < 2)
        return;
    const int length = static_cast<int>(data.size());
    int runs = CdxInput::signedAt(data, 0, 2);
    // The layout is a 16-bit run count, 10 bytes per run, then the text. The stored count is
    // limited to the runs that fit, which keeps textLength from going negative. With 27 bytes and
    // a count of 5, (27 - 2) / 10 allows 2 runs and leaves 5 bytes of text; a negative count
    // becomes 0.
    runs = std::max(0, std::min(runs, (length - 2) / 10));
    const int textLength = length - 2 - 10 * runs;
    if (!skipStyles) {
        styles.assign(static_cast<std::size_t>(textLength), CdxFontStyleType());
        for (int r = 0; r < runs; ++r) {
            const std::size_t at = 2 + 10 * static_cast<std::size_t>(r);
            CdxFontStyleType style;
            const int first = std::max(0, static_cast<int>(CdxInput::signedAt(data, at, 2)));
            style.mFont = static_cast<unsigned short>(CdxInput::signedAt(data, at + 2, 2));
            style.mFace = static_cast<unsigned short>(CdxInput::signedAt(data, at + 4, 2));
            style.mSize = static_cast<unsigned short>(CdxInput::signedAt(data, at + 6, 2));
            style.mColour = static_cast<unsigned short>(CdxInput::signedAt(data, at + 8, 2));
            // A run applies from its start to the end of the text, and later runs overwrite the
            // tail. Runs at 0 and 3 over five bytes style 0 to 2 with the first and 3 to 4 with
            // the second. A start past the end changes nothing.
            for (int i = first; i < textLength; ++i)
                styles[static_cast<std::size_t>(i)] = style;
        }
    }
    if (textLength > 0)
        text.assign(data, 2 + 10 * static_cast<std::size_t>(runs), static_cast<std::size_t>(textLength));
}

void CdxStringTagParser::parseData(const std::string& data, CdxReaderImp* /*reader*/)
{
    parseString(data, mSkipStyles, mText, mStyles);
}

void CdxChemicalWarningTagParser::parseData(const std::string& data, CdxReaderImp* reader)
{
    CdxStringTagParser::parseData(data, reader);
    if (reader->getCurrentBuilderType() == 0x8004)
        static_cast<CdxAtomObjectBuilder*>(reader->getCurrentBuilder())
            ->setChemicalWarningString(mText.empty() ? std::string("Chemical Warning") : mText);
}

void CdxTextTagParser::parseData(const std::string& data, CdxReaderImp* reader)
{
    // The label needs the styles, which parseString leaves empty when told to skip them.
    mSkipStyles = false;
    CdxStringTagParser::parseData(data, reader);
    const unsigned short type = reader->getCurrentBuilderType();
    if (type != 0x8004 && type != 0x8006)
        return;
    // The symbol ends at the first NUL, or is the whole text if there is none. mStyles still has
    // one entry per byte of the uncut text.
    mLabel.setSymbol(mText.substr(0, mText.find('\0')));
    CdxFormattedLabelBuilder::buildFontStyles(mLabel, mStyles);
    if (type == 0x8004)
        static_cast<CdxAtomObjectBuilder*>(reader->getCurrentBuilder())->setFormattedLabel(mLabel);
    else
        static_cast<CdxTextObjectBuilder*>(reader->getCurrentBuilder())->setFormattedLabel(mLabel);
}

void CdxNodeTypeTagParser::parseData(const std::string& data, CdxReaderImp* reader)
{
    if (data.size() < 2 || reader->getCurrentBuilderType() != 0x8004)
        return;
    const short type = static_cast<short>(CdxInput::signedAt(data, 0, 2));
    static_cast<CdxAtomObjectBuilder*>(reader->getCurrentBuilder())->setAtomType(type);
    // The flag belongs to the open object's state in the reader, so this has to be read before the
    // node's nested fragment begins to affect it.
    if (type == 0)
        reader->setHideNestedFragment();
}

// ---- objects --------------------------------------------------------------------

bool CdxObjectParser::parseStream(unsigned short code, std::istream& stream, CdxReaderImp* reader)
{
    int32_t id = 0;
    // The id is read before anything is pushed, so a truncated record leaves the object stack
    // unchanged.
    if (!CdxInput::readInt32(stream, id))
        return false;
    mObjectId = id;
    // The push saves the enclosing object's current fields, so it must come before the new id and
    // builder are set; otherwise they would end up in the parent's snapshot.
    reader->pushObject(code);
    reader->setCdxObjectId(id);
    parse(reader);
    return true;
}

void CdxAtomObjectParser::parse(CdxReaderImp* reader)
{
    reader->setCurrentBuilder(0x8004);
    reader->beginNode();
}

void CdxNamedAlternativeGroupObjectParser::parse(CdxReaderImp* reader)
{
    reader->setCurrentBuilder(0x800A);
    // The code is checked again because the cast is valid only if the requested builder really
    // became current.
    if (reader->getCurrentBuilderType() == 0x800A)
        static_cast<CdxNamedAlternativeGroupObjectBuilder*>(reader->getCurrentBuilder())->setObjectId(mObjectId);
}

void CdxTextObjectParser::parse(CdxReaderImp* reader)
{
    const unsigned short parentType = reader->getParentBuilderType();
    // Text directly under a node or a named alternative group gets a text builder linked to that
    // parent. Elsewhere it gets code 0x8FFF, which CdxTextTagParser does not accept, so its string
    // is decoded but not applied.
    if (parentType == 0x8004 || parentType == 0x800A) {
        reader->setCurrentBuilder(0x8006);
        if (reader->getCurrentBuilder())
            reader->getCurrentBuilder()->setParentBuilder(reader->getParentBuilder());
    } else {
        reader->setCurrentBuilder(0x8FFF);
    }
}

bool CdxEndObjectParser::parseStream(unsigned short /*code*/, std::istream& /*stream*/, CdxReaderImp* reader)
{
    // The end record has no id or length to read, so the stream is left alone.
    reader->popObject();
    return true;
}

} // namespace Cdx
} // namespace IO
