/*
 * Turns a laid-out text page into one packed buffer by walking flows, blocks, lines, words and
 * characters in that order. The same walk runs twice through BufferSink: first without a buffer,
 * to learn the size, then with one, to write the bytes. Each level puts its box, then the count of
 * its children, then the children, so a reader can step through without an index. Any change to
 * the layout belongs in the shared write functions, because a difference between the two passes
 * would overrun the buffer or leave part of it unset. Characters are encoded through the text
 * encoding held by the global parameters.
 */
#include "plugins/poppler/StructuredText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <GlobalParams.h>
#include <TextOutputDev.h>
#include <UnicodeMap.h>

namespace Plugins {
namespace Poppler {

namespace {

// Counts are signed 16-bit in the buffer; longer lists are cut here, and the
// size pass and the write pass cut them the same way.
constexpr int kMaxCount = 32767;

// Counts bytes when it has no buffer, writes them when it has one, so both
// passes walk the page through the same code.
class BufferSink
{
public:
    explicit BufferSink(unsigned char* buffer = nullptr) : mCursor(buffer) {}

    // Narrows to a 32-bit float and copies its bits out with memcpy, since reading a float through
    // an integer pointer is undefined. 1.0 has the bits 0x3F800000 and is written as 00 00 80 3F.
    void putFloat(double value)
    {
        const float f = static_cast<float>(value);
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        putLittleEndian(bits, 4);
    }

    // Keeps only the low 16 bits and checks nothing, so callers must cut their counts to kMaxCount
    // first.
    void putInt16(int value) { putLittleEndian(static_cast<uint16_t>(value), 2); }

    void putBytes(const std::string& bytes)
    {
        if (mCursor)
        {
            std::memcpy(mCursor, bytes.data(), bytes.size());
            mCursor += bytes.size();
        }
        // Grows with or without a buffer, which is what makes the counted size equal the written
        // one.
        mSize += bytes.size();
    }

    void putBox(double xMin, double yMin, double xMax, double yMax)
    {
        putFloat(xMin);
        putFloat(yMin);
        putFloat(xMax);
        putFloat(yMax);
    }

    unsigned long size() const { return mSize; }

private:
    // Shifts the bytes out lowest first, so the result does not depend on the byte order of the
    // machine: 258 as two bytes becomes 02 01.
    void putLittleEndian(uint32_t value, int bytes)
    {
        if (mCursor)
            for (int i = 0; i < bytes; ++i)
                *mCursor++ = static_cast<unsigned char>(value >> (8 * i));
        mSize += bytes;
    }

    unsigned char* mCursor;
    unsigned long mSize = 0;
};

// Null while there are no global parameters; encode then gives empty strings, so characters keep
// their boxes but have no bytes.
const UnicodeMap* textEncoding()
{
    return globalParams ? globalParams->getTextEncoding() : nullptr;
}

// The bytes of u in the output text encoding, cut at the first zero byte.
std::string encode(const UnicodeMap* encoding, Unicode u)
{
    if (!encoding)
        return std::string();
    char bytes[8];
    // The clamp keeps the length within the array whatever mapUnicode returns, as strnlen below
    // trusts it as its bound.
    const int length = std::clamp(encoding->mapUnicode(u, bytes, sizeof bytes), 0, 8);
    return std::string(bytes, strnlen(bytes, length));
}

bool useBase(const UnicodeMap* encoding, Unicode u)
{
    if (!encoding)
        return false;
    // strchr would also match a zero byte, taking it for the end of the list; encode has already
    // cut the bytes before any zero.
    for (char byte : encode(encoding, u))
        if (std::strchr("Qgjpqy", byte))
            return false;
    return true;
}

// Builds the box from two edges along the reading direction and from the word's own box across it.
// The side below the text is pulled in to the baseline when useBase allows it.
void charBBox(const UnicodeMap* encoding, const TextWord& word, int i, double* xMin, double* yMin,
              double* xMax, double* yMax)
{
    if (i < 0 || i >= word.getLength())
        return;
    double wxMin, wyMin, wxMax, wyMax;
    word.getBBox(&wxMin, &wyMin, &wxMax, &wyMax);
    const double edge0 = word.getEdge(i);
    const double edge1 = word.getEdge(i + 1);
    const double base = word.getBaseline();
    const bool toBase = useBase(encoding, *word.getChar(i));
    // Edges grow with the index in rotations 0 and 1 and shrink in the other two, so there edge1
    // is the smaller and becomes the minimum. In rotation 2, edges 90 and 80 give xMin 80 and xMax
    // 90.
    switch (word.getRotation())
    {
    case 0:
        *xMin = edge0, *xMax = edge1, *yMin = wyMin, *yMax = toBase ? base : wyMax;
        break;
    case 1:
        *xMin = toBase ? base : wxMin, *xMax = wxMax, *yMin = edge0, *yMax = edge1;
        break;
    case 2:
        *xMin = edge1, *xMax = edge0, *yMin = toBase ? base : wyMin, *yMax = wyMax;
        break;
    default:
        *xMin = wxMin, *xMax = toBase ? base : wxMax, *yMin = edge1, *yMax = edge0;
        break;
    }
}

// Flattens the flows into one list, since the buffer has no record for a flow. The cap applies to
// the page as a whole, not to each flow.
std::vector<const TextBlock*> blocksOf(const TextPage& page)
{
    std::vector<const TextBlock*> blocks;
    for (const TextFlow* flow = page.getFlows(); flow; flow = flow->getNext())
        for (const TextBlock* block = flow->getBlocks(); block; block = block->getNext())
        {
            if (static_cast<int>(blocks.size()) == kMaxCount)
                return blocks;
            blocks.push_back(block);
        }
    return blocks;
}

void writeWord(BufferSink& sink, const UnicodeMap* encoding, const TextWord& word)
{
    double xMin, yMin, xMax, yMax;
    word.getBBox(&xMin, &yMin, &xMax, &yMax);
    sink.putBox(xMin, yMin, xMax, yMax);
    // A word of 40000 characters is written as its first 32767, with that number as its count.
    const int length = std::min(word.getLength(), kMaxCount);
    sink.putInt16(length);
    for (int i = 0; i < length; ++i)
    {
        // The word's box is already written, so its variables are reused; i is within the word, so
        // charBBox sets all four.
        charBBox(encoding, word, i, &xMin, &yMin, &xMax, &yMax);
        sink.putBox(xMin, yMin, xMax, yMax);
        const std::string bytes = encode(encoding, *word.getChar(i));
        sink.putInt16(static_cast<int>(bytes.size()));
        sink.putBytes(bytes);
    }
}

void writeLine(BufferSink& sink, const UnicodeMap* encoding, const TextLine& line)
{
    // The engine keeps a line's box private; it is the union of its words.
    bool first = true;
    // A line without words keeps this box of zeros. The union takes in every word, even those that
    // the cap below leaves out.
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    for (const TextWord* word = line.getWords(); word; word = word->getNext())
    {
        double wxMin, wyMin, wxMax, wyMax;
        word->getBBox(&wxMin, &wyMin, &wxMax, &wyMax);
        if (first)
            xMin = wxMin, yMin = wyMin, xMax = wxMax, yMax = wyMax, first = false;
        else
        {
            xMin = std::min(xMin, wxMin);
            yMin = std::min(yMin, wyMin);
            xMax = std::max(xMax, wxMax);
            yMax = std::max(yMax, wyMax);
        }
    }
    sink.putBox(xMin, yMin, xMax, yMax);

    std::vector<const TextWord*> words;
    for (const TextWord* word = line.getWords(); word && static_cast<int>(words.size()) < kMaxCount;
         word = word->getNext())
        words.push_back(word);
    // The count stands before the words in the buffer, so they are gathered first and counted
    // after the cut.
    sink.putInt16(static_cast<int>(words.size()));
    for (const TextWord* word : words)
        writeWord(sink, encoding, *word);
}

void writeBlock(BufferSink& sink, const UnicodeMap* encoding, const TextBlock& block)
{
    double xMin, yMin, xMax, yMax;
    block.getBBox(&xMin, &yMin, &xMax, &yMax);
    sink.putBox(xMin, yMin, xMax, yMax);

    std::vector<const TextLine*> lines;
    for (const TextLine* line = block.getLines(); line && static_cast<int>(lines.size()) < kMaxCount;
         line = line->getNext())
        lines.push_back(line);
    sink.putInt16(static_cast<int>(lines.size()));
    for (const TextLine* line : lines)
        writeLine(sink, encoding, *line);
}

void writePage(BufferSink& sink, const UnicodeMap* encoding, const TextPage& page)
{
    const std::vector<const TextBlock*> blocks = blocksOf(page);
    sink.putInt16(static_cast<int>(blocks.size()));
    for (const TextBlock* block : blocks)
        writeBlock(sink, encoding, *block);
}

} // namespace

// Runs the full counting pass on each call; nothing is remembered between calls.
unsigned long getStructuredTextByteSize(const TextPage& page)
{
    BufferSink counter;
    writePage(counter, textEncoding(), page);
    return counter.size();
}

unsigned char* getStructuredText(const TextPage& page)
{
    // Fetched once for both passes: another encoding in the second could give characters more
    // bytes than were counted.
    const UnicodeMap* encoding = textEncoding();
    BufferSink counter;
    writePage(counter, encoding, page);
    // The caller owns the buffer and frees it with delete[]. Even a page without blocks has two
    // bytes, its zero count.
    auto* buffer = new unsigned char[counter.size()];
    BufferSink writer(buffer);
    writePage(writer, encoding, page);
    return buffer;
}

void getCharBBox(const TextWord& word, int i, double* xMin, double* yMin, double* xMax, double* yMax)
{
    charBBox(textEncoding(), word, i, xMin, yMin, xMax, yMax);
}

bool useBase(Unicode u)
{
    return useBase(textEncoding(), u);
}

} // namespace Poppler
} // namespace Plugins
