#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace IO {
namespace Cdx {

class CdxDocumentStyle;
class CdxWriterImp;

// An in-memory little-endian encoder: a table is built here and then written
// as the data of one property.
class CdxDataWriter {
public:
    CdxDataWriter() = default;
    CdxDataWriter(const CdxDataWriter&) = delete;
    CdxDataWriter& operator=(const CdxDataWriter&) = delete;
    virtual ~CdxDataWriter() = default;

    // Empties the stream and clears its error state.
    void clear();
    void writeUShort(uint16_t value);
    void writeBytes(const std::string& bytes);
    std::string getData() const { return mStream.str(); }
    std::ostringstream& getStream() { return mStream; }
    // Scratch bytes; clear() leaves them alone.
    std::vector<char>& getBuffer() { return mBuffer; }

protected:
    std::ostringstream mStream;
    std::vector<char> mBuffer;
};

// Process-wide table writers and the style writer, held by
// Utility::BaseSingletonFactory<T> and freed by
// CT::Configurations::MolCTSettings::shutdown.

// Ten colours: two black entries that are never written, then white, black,
// red, yellow, green, cyan, blue and magenta.
class CdxColorTableWriter : public CdxDataWriter {
public:
    struct Color {
        uint16_t red;
        uint16_t green;
        uint16_t blue;
    };

    CdxColorTableWriter();
    const std::vector<Color>& getColors() const { return mColors; }
    // The data of kCDXProp_ColorTable.
    std::string encode();

private:
    std::vector<Color> mColors;
};

// Arial, Helvetica, Times and Times New Roman as fonts 3 to 6.
class CdxFontTableWriter : public CdxDataWriter {
public:
    // The data of kCDXProp_FontTable.
    std::string encode();
};

// Writes a drawing style's properties into the document object; it keeps
// nothing between writes.
class CdxDocumentStyleWriter : public CdxDataWriter {
public:
    void write(const CdxDocumentStyle& style, CdxWriterImp& imp) const;
};

} // namespace Cdx
} // namespace IO
