#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "molgraph/cdx/CdxBuilders.h"
#include "molgraph/cdx/CdxReaderImp.h"
#include "molgraph/ct/FormattedLabel.h"

namespace IO {
namespace Cdx {

// Exact little-endian reads from a stream: each answers false, and leaves the
// value unchanged, when the stream ends or fails before the last byte.
namespace CdxInput {
bool readBytes(std::istream& stream, std::string& bytes, std::size_t count);
bool readUInt16(std::istream& stream, uint16_t& value);
bool readInt32(std::istream& stream, int32_t& value);
// Steps forward over count bytes without seeking; false when fewer are left.
bool skipBytes(std::istream& stream, std::size_t count);
// The little-endian value of size bytes at offset; the caller checks the bounds.
int32_t signedAt(const std::string& data, std::size_t offset, int size);
} // namespace CdxInput

// Reads a property's length and exactly that many data bytes, then hands the
// data to parseData.
class CdxPropertyTagParser : public CdxTagParser {
public:
    bool parseStream(unsigned short code, std::istream& stream, CdxReaderImp* reader) override;
    uint16_t getLength() const { return mLength; }

protected:
    virtual void parseData(const std::string& data, CdxReaderImp* reader) = 0;

    uint16_t mLength = 0;
    std::string mData;
};

// A plain value of 1, 2 or 4 bytes, signed, handed to the current builder when
// it has the given type. A shorter property is skipped; a longer one is read
// from its first bytes.
class CdxPlainTagParser : public CdxPropertyTagParser {
public:
    typedef std::function<void(CdxObjectBuilder*, int32_t, CdxReaderImp*)> SetterType;
    CdxPlainTagParser(int size, unsigned short builderType, SetterType setter);
    int32_t getValue() const { return mValue; }

protected:
    void parseData(const std::string& data, CdxReaderImp* reader) override;

private:
    int mSize;
    unsigned short mBuilderType;
    SetterType mSetter;
    int32_t mValue = 0;
};

// Data consumed and dropped.
class CdxIgnoredTagParser : public CdxPropertyTagParser {
protected:
    void parseData(const std::string& /*data*/, CdxReaderImp* /*reader*/) override {}
};

// Fallback for property codes without a parser: steps over the data.
class CdxUnhandledTagParser : public CdxTagParser {
public:
    bool parseStream(unsigned short code, std::istream& stream, CdxReaderImp* reader) override;
};

class Cdx2DCoordsTagParser : public CdxPropertyTagParser {
protected:
    void parseData(const std::string& data, CdxReaderImp* reader) override;
};

class Cdx3DCoordsTagParser : public CdxPropertyTagParser {
protected:
    void parseData(const std::string& data, CdxReaderImp* reader) override;
    virtual void build(CdxReaderImp* /*reader*/) {}
    int mValues[3] = {0, 0, 0};
};

class Cdx3DHeadTagParser : public Cdx3DCoordsTagParser {
protected:
    void build(CdxReaderImp* reader) override;
};

class Cdx3DTailTagParser : public Cdx3DCoordsTagParser {
protected:
    void build(CdxReaderImp* reader) override;
};

class CdxBoundingBoxTagParser : public CdxPropertyTagParser {
protected:
    void parseData(const std::string& data, CdxReaderImp* reader) override;
};

class CdxFragmentConnectionOrderTagParser : public CdxPropertyTagParser {
public:
    const std::vector<int>& getIds() const { return mIds; }

protected:
    void parseData(const std::string& data, CdxReaderImp* reader) override;

private:
    std::vector<int> mIds;
};

// A string with style runs: run count, runs of ten bytes, text. The run count
// is clamped to what the property holds.
class CdxStringTagParser : public CdxPropertyTagParser {
public:
    explicit CdxStringTagParser(bool skipStyles) : mSkipStyles(skipStyles) {}
    const std::string& getText() const { return mText; }
    const CdxFontStyleStore& getStyles() const { return mStyles; }
    // Splits data into text and per-character styles.
    static void parseString(const std::string& data, bool skipStyles, std::string& text, CdxFontStyleStore& styles);

protected:
    void parseData(const std::string& data, CdxReaderImp* reader) override;

    bool mSkipStyles;
    std::string mText;
    CdxFontStyleStore mStyles;
};

class CdxChemicalWarningTagParser : public CdxStringTagParser {
public:
    CdxChemicalWarningTagParser() : CdxStringTagParser(true) {}

protected:
    void parseData(const std::string& data, CdxReaderImp* reader) override;
};

class CdxTextTagParser : public CdxStringTagParser {
public:
    CdxTextTagParser() : CdxStringTagParser(false) {}
    const CT::FormattedLabel& getLabel() const { return mLabel; }

protected:
    void parseData(const std::string& data, CdxReaderImp* reader) override;

private:
    CT::FormattedLabel mLabel;
};

class CdxNodeTypeTagParser : public CdxPropertyTagParser {
protected:
    void parseData(const std::string& data, CdxReaderImp* reader) override;
};

// Object records: reads the id, opens the object, then parse picks its builder.
class CdxObjectParser : public CdxTagParser {
public:
    bool parseStream(unsigned short code, std::istream& stream, CdxReaderImp* reader) override;
    virtual void parse(CdxReaderImp* /*reader*/) {}
    int getObjectId() const { return mObjectId; }

protected:
    int mObjectId = -1;
};

// Document, page and unhandled objects: the builder of their own code.
class CdxPlainObjectParser : public CdxObjectParser {
public:
    explicit CdxPlainObjectParser(unsigned short code) : mCode(code) {}
    void parse(CdxReaderImp* reader) override { reader->setCurrentBuilder(mCode); }

private:
    unsigned short mCode;
};

class CdxAtomObjectParser : public CdxObjectParser {
public:
    void parse(CdxReaderImp* reader) override;
};

class CdxFragmentObjectParser : public CdxObjectParser {
public:
    void parse(CdxReaderImp* reader) override { reader->beginFragment(); }
};

class CdxNamedAlternativeGroupObjectParser : public CdxObjectParser {
public:
    void parse(CdxReaderImp* reader) override;
};

class CdxTextObjectParser : public CdxObjectParser {
public:
    void parse(CdxReaderImp* reader) override;
};

class CdxEndObjectParser : public CdxTagParser {
public:
    bool parseStream(unsigned short code, std::istream& stream, CdxReaderImp* reader) override;
};

} // namespace Cdx
} // namespace IO
