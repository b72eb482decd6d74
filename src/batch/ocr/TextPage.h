#pragma once

// The text model of a page: blocks of lines of words of characters, each
// with a float box, character sizes, display texts and links to the
// structure tables a block labels. Pages are read from the structured-text
// buffer of PDF and engine pages and stored in a plain and a compressed form.

#include "batch/geometry/BasicBox.h"
#include "batch/geometry/BasicPolygon.h"

#include <cstdint>
#include <iosfwd>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CCX;
struct MI_CharBox;
class ChemStrucTable;
class RBlkStruc;

namespace Utility {
class ByteCursor;
}

namespace Ocr {

class TextBlock;

// Collects the big-endian records of the compressed text-page stream.
class ByteSink {
public:
    std::vector<unsigned char> bytes;

    void putInt16(int16_t value);
    void putInt32(int32_t value);
    void putFloat(float value);
    void putText(const std::string& text);
};

// Selection polygons of a page, in page coordinates.
using SelectionPolygons = std::list<BasicPolygon<int>>;

// How a block tells the structure tables it is linked to that it went away
// or moved. The text model cannot reach the tables; the layer that owns them
// installs this.
class StructureTableLinks {
public:
    virtual ~StructureTableLinks() = default;
    virtual void removeTextBlock(ChemStrucTable* table, TextBlock* block) = 0;
    virtual void replaceTextBlock(ChemStrucTable* table, TextBlock* old, TextBlock* moved) = 0;
};

// Installs the links service (not owned; null removes it).
void setStructureTableLinks(StructureTableLinks* links);
StructureTableLinks* getStructureTableLinks();

// The box every element carries: x0, y0, x1, y1 as given, -1 each when unset.
class TextBox {
public:
    float x0 = -1;
    float y0 = -1;
    float x1 = -1;
    float y1 = -1;

    TextBox() = default;
    TextBox(float x0In, float y0In, float x1In, float y1In) : x0(x0In), y0(y0In), x1(x1In), y1(y1In) { }

    // Copies the stored values to the pointers that are not null.
    void GetBBox(float* xa, float* ya, float* xb, float* yb) const;
    // Ordered corners.
    BasicBox<float> getBox() const;
    // Ordered corners of the rounded coordinates.
    BasicBox<int> GetBBox() const;
    void SetBBox(float xa, float ya, float xb, float yb);
    void SetBBox(const BasicBox<int>& box);

    // True when the rounded box touches or borders the enclosing box of some
    // polygon, or when there are no polygons.
    bool touchesSelection(const SelectionPolygons& polygons) const;
    bool readBox(Utility::ByteCursor& cursor, bool bigEndian);
    void writeBox(ByteSink& sink) const;
    void saveBox(std::ostream& out) const;
    bool loadBox(std::istream& in);
};

class TextChar : public TextBox {
public:
    std::string text;

    TextChar() = default;
    TextChar(const std::string& textIn, float x0In, float y0In, float x1In, float y1In);
    TextChar(char c, float x0In, float y0In, float x1In, float y1In);

    const std::string& getText() const { return text; }
    const char* getTextC() const { return text.c_str(); }
    bool hasText() const { return !text.empty(); }

    // The larger of the signed width and height.
    float size() const;
    BasicPoint<float> getCenter() const;
    // True when the line through a and b touches the ordered box.
    bool passThrough(const BasicPoint<float>& a, const BasicPoint<float>& b) const;
    // True when the rounded centre lies inside a polygon, or there are none.
    bool isSelected(const SelectionPolygons& polygons) const;

    long GetByteSize() const;
    // Big-endian stream record.
    void WriteBuffer(ByteSink& sink) const;
    bool ReadBuffer(Utility::ByteCursor& cursor);
    // Structured-text buffer record (little-endian).
    bool readBuffer(Utility::ByteCursor& cursor);
    void Save(std::ostream& out) const;
    bool Read(std::istream& in);

    // Shared by both binary forms.
    bool read(Utility::ByteCursor& cursor, bool bigEndian);
};

// Cached sizes shared by words, lines and blocks; negative means unset.
struct TextSizes {
    float avgCharSize = -1;
    float accumulatedCharSize = -1;
    int accumulatedCharCount = 0;
};

// What words, lines and blocks share: a box, cached sizes and children of
// one kind, which every stream form stores as a box, a count and the
// children's records.
template <class Self, class Child> class TextParent : public TextBox, public TextSizes {
public:
    // The children's texts joined by Self::TextSeparator.
    std::string getText() const;
    // A new[] copy of getText(); the caller deletes it with delete[].
    char* getTextC() const;

    // The cache, computed first when unset; -1 stays without children.
    float GetAvgCharSize();
    float getAccumulatedCharSize();
    int getAccumulatedCharCount() const { return accumulatedCharCount; }

    // The nearest character (the first on ties); null when none is near.
    TextChar* FindClosestChar(const BasicBox<float>& query);
    // Erases the unselected children; true when the element touches a
    // polygon's box and keeps a child, or when there are no polygons.
    bool isSelected(const SelectionPolygons& polygons);

    long GetByteSize() const;
    // Big-endian stream record.
    void WriteBuffer(ByteSink& sink) const;
    // Appends the record's children and takes its box; false, element and
    // cursor untouched, when the record is broken.
    bool ReadBuffer(Utility::ByteCursor& cursor);
    // The same for a structured-text buffer record (little-endian).
    bool readBuffer(Utility::ByteCursor& cursor);
    void Save(std::ostream& out) const;
    bool Read(std::istream& in);

    // Shared by both binary forms.
    bool read(Utility::ByteCursor& cursor, bool bigEndian);

protected:
    TextParent() = default;
    TextParent(float x0In, float y0In, float x1In, float y1In) : TextBox(x0In, y0In, x1In, y1In) { }

private:
    Self& self() { return static_cast<Self&>(*this); }
    const Self& self() const { return static_cast<const Self&>(*this); }
};

class TextWord;
class TextLine;

class TextWord : public TextParent<TextWord, TextChar> {
public:
    static constexpr const char* TextSeparator = "";

    std::vector<TextChar> chars;

    TextWord() = default;
    TextWord(float x0In, float y0In, float x1In, float y1In) : TextParent(x0In, y0In, x1In, y1In) { }

    // Null out of range.
    TextChar* getChar(int i);
    int charCount() const { return static_cast<int>(chars.size()); }
    void add(const TextChar& c) { chars.push_back(c); }

    // The mean size of the characters.
    void CalcAvgCharSize();
    // The sum and count of the characters of at least 7 units.
    void calcAccumulatedCharSize();
    // The nearest character and its distance, with no limit; null without
    // characters.
    TextChar* findClosestChar(const BasicBox<float>& query, float& distance);
};

// Lines and blocks: elements whose children hold characters themselves.
template <class Self, class Child> class TextGroup : public TextParent<Self, Child> {
public:
    // The unweighted mean of the children's averages; every child counts in
    // the divisor. Nothing changes without children.
    void CalcAvgCharSize();
    // The sums of the children's accumulated sizes and counts; a child whose
    // cache is unset is computed first.
    void calcAccumulatedCharSize();
    // The nearest character of all children, when the element lies closer
    // to query than its recomputed average character size.
    TextChar* findClosestChar(const BasicBox<float>& query, float& distance);

protected:
    TextGroup() = default;
    TextGroup(float x0In, float y0In, float x1In, float y1In) : TextParent<Self, Child>(x0In, y0In, x1In, y1In) { }
};

class TextLine : public TextGroup<TextLine, TextWord> {
public:
    static constexpr const char* TextSeparator = " ";

    std::vector<TextWord> words;

    TextLine() = default;
    TextLine(float x0In, float y0In, float x1In, float y1In) : TextGroup(x0In, y0In, x1In, y1In) { }
    // The box, then the words of text with one box per non-blank character.
    TextLine(const std::string& text, const BasicBox<int>& box, const std::vector<BasicBox<int>>& charBoxes);

    // Null out of range.
    TextWord* getWord(int i);
    int wordCount() const { return static_cast<int>(words.size()); }
    int charCount() const;
    // Characters of word i; 0 out of range.
    int charCount(int i) const;
    void add(const TextWord& word) { words.push_back(word); }
    // Each run of non-blank characters becomes a word; a blank takes no box.
    // The walk ends with the text or the boxes.
    void add(const std::string& text, const std::vector<BasicBox<int>>& charBoxes, bool atEnd);
    // One word of copies of chars: appended, or inserted before word index.
    // Nothing when chars is empty.
    void add(const BasicBox<int>& box, const std::list<TextChar>& chars, int index, bool atEnd);
};

// Moves the source words into target, dropping target's old words.
void create_helper(std::vector<TextWord>* target, std::vector<TextWord>* source);

class TextBlock : public TextGroup<TextBlock, TextLine> {
public:
    static constexpr const char* TextSeparator = "\n";

    std::vector<TextLine> lines;
    // Set and cleared by the vector-graphics route.
    bool graphical = false;
    std::list<std::pair<std::string, BasicPoint<int>>> displayTexts;
    // Made and replaced by the R-group text parser; copies and moves share it.
    std::shared_ptr<RBlkStruc> rgroupBlock;
    std::list<ChemStrucTable*> molecules; // not owned

    TextBlock() = default;
    TextBlock(float x0In, float y0In, float x1In, float y1In) : TextGroup(x0In, y0In, x1In, y1In) { }
    TextBlock(const TextBlock&) = default;
    TextBlock& operator=(const TextBlock&) = default;
    TextBlock(TextBlock&& other) noexcept;
    TextBlock& operator=(TextBlock&& other) noexcept;
    ~TextBlock() = default;

    // Null out of range.
    TextLine* getLine(int i);
    int lineCount() const { return static_cast<int>(lines.size()); }
    int wordCount() const;
    int charCount() const;
    // Words or characters of line i; 0 out of range.
    int wordCount(int i) const;
    int charCount(int i) const;
    void add(const TextLine& line) { lines.push_back(line); }
    // Replaces the lines by text on a grid of the widest display text's
    // character width. A block without lines or display texts is left as
    // it is.
    void setText(std::list<std::list<std::string>>& text);

    // Appends every character with text, in reading order.
    void getTextChars(std::list<TextChar*>& out);
    // One entry per line: its words each followed by a blank, at its corner.
    void CalcDisplayText();

    // 0 when graphical is not the block's flag.
    float getAccumulatedCharSize(bool graphicalIn);
    int getAccumulatedCharCount(bool graphicalIn) const;

    void AddMolecule(ChemStrucTable* table);
    void RemoveMolecule(ChemStrucTable* table);
    void ReplaceMolecule(ChemStrucTable* table, ChemStrucTable* replacement);
    void ClearMolecules() { molecules.clear(); }
    bool IsConnectedToMolecule(ChemStrucTable* table) const;
    const std::list<ChemStrucTable*>& getMolecules() const { return molecules; }

    // R-group names the block's record defines, with the number of values
    // of each; the R-group text parser keeps them beside the record.
    std::map<std::string, int>& getRgroupDefinitions() { return mRgroupDefinitions; }
    const std::map<std::string, int>& getRgroupDefinitions() const { return mRgroupDefinitions; }
    bool hasRgroupDefinitions() const { return !mRgroupDefinitions.empty(); }

private:
    std::map<std::string, int> mRgroupDefinitions;
};

extern template class TextParent<TextWord, TextChar>;
extern template class TextParent<TextLine, TextWord>;
extern template class TextParent<TextBlock, TextLine>;
extern template class TextGroup<TextLine, TextWord>;
extern template class TextGroup<TextBlock, TextLine>;

class TextPage {
public:
    std::vector<TextBlock> blocks;
    int pageId = -1;
    float avgTextCharSize = -1;
    float avgGraphicalCharSize = -1;

    TextPage() = default;
    explicit TextPage(int pageIdIn) : pageId(pageIdIn) { }
    TextPage(const TextPage&) = default;
    TextPage& operator=(const TextPage&) = default;
    ~TextPage();

    int getPageId() const { return pageId; }
    int blockCount() const { return static_cast<int>(blocks.size()); }
    int textBlockCount() const;
    int graphicalBlockCount() const;
    // Null out of range.
    TextBlock* getBlock(int i);
    // The first block at least nine tenths inside query on both axes.
    TextBlock* getBlock(const BasicBox<int>& query);
    std::list<TextBlock*> GetGraphicalBlocks();
    void add(const TextBlock& block) { blocks.push_back(block); }
    void clear() { blocks.clear(); }
    // Appends the blocks of the sorted recognised boxes of the first
    // regionCount block nodes; the index of the first box not consumed, 0
    // when nothing was built.
    int create(const MI_CharBox* boxes, int count, int regionCount);
    void removeGraphicalBlocks();
    // Fills each hole with the last block, telling the linked tables.
    void removeEmptyBlocks();
    void CalcDisplayTexts();

    void CalcAvgCharSize(bool graphical);
    float GetAvgCharSize(bool graphical, bool recompute);

    // True when some block holds the component shrunk by 2 on each side.
    bool isCCXIn(const CCX& component) const;
    // The nearest character of all blocks that lie close enough to query.
    TextChar* FindClosestChar(const BasicBox<float>& query);

    // Erases the blocks outside every polygon; nothing without polygons.
    void removeUnselectedText(const SelectionPolygons& polygons);

    long GetByteSize() const;
    void WriteBuffer(ByteSink& sink) const;
    // Appends the stream's blocks and takes its id. False, page untouched,
    // when a record breaks the bounds or a count is negative.
    bool ReadBuffer(Utility::ByteCursor& cursor);
    // One page of a structured-text buffer: the id comes first when pageIdIn
    // is -1. False, page untouched and cursor back where it was, when a
    // record breaks the bounds or a count is negative.
    bool readBuffer(Utility::ByteCursor& cursor, int pageIdIn);
    // False, nothing written and failbit set, when a count or a text is
    // longer than 32767.
    std::ostream& Save(std::ostream& out) const;
    bool Read(std::istream& in);
    // Failbit set and nothing written when the page cannot be stored or zlib
    // fails.
    std::ostream& SaveCompressed(std::ostream& out) const;
    // The block count read, or -1 with the page untouched.
    int ReadCompressed(std::istream& in);
    // The stream buffers live inside one call; nothing is left to free.
    static void freeBuffer() { }

    // True when every count and text fits the 16-bit fields of the streams.
    bool fitsStreams() const;
};

} // namespace Ocr
