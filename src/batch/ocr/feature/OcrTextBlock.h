#ifndef TALVO_OCR_FEATURE_OCRTEXTBLOCK_H
#define TALVO_OCR_FEATURE_OCRTEXTBLOCK_H

#include "batch/ocr/feature/OcrBlock.h"
#include "batch/ocr/feature/OcrRectangle.h"

#include <memory>
#include <vector>

namespace OCR {

class OCR_Character;
class OCR_Charset;
class OCR_TextLine;

// The blocks found between two blank rows of a zone, in order of creation.
using OCR_BlockLine = std::vector<std::unique_ptr<OCR_Block>>;
using OCR_BlockLines = std::vector<OCR_BlockLine>;

// The recognised text of one zone: lines of characters, top to bottom.
class OCR_TextBlock {
public:
    // Takes every block out of the block lines (the lists are left holding
    // nulls); each ends in a character or is destroyed.
    OCR_TextBlock(const OCR_Rectangle& zone, const OCR_Charset& charset, OCR_BlockLines& blockLines);
    OCR_TextBlock(const OCR_TextBlock&) = delete;
    OCR_TextBlock& operator=(const OCR_TextBlock&) = delete;
    ~OCR_TextBlock();

    const OCR_Rectangle& extent() const { return mExtent; }
    // Characters over all lines; big initials are not counted.
    int characters() const;
    // Character i of the first line.
    const OCR_Character* character(int i) const;

    int line_count() const { return static_cast<int>(mLines.size()); }
    OCR_TextLine& line(int i) const { return *mLines.at(static_cast<size_t>(i)); }

    // Steps of the constructor, open to tests.

    // Typical letter height of one block line.
    static int typical_height(const OCR_BlockLine& blocks);
    // The classes a block takes against the typical height.
    enum BlockKind { normal_block, small_block, big_block };
    static BlockKind classify(const OCR_Block& block, int typicalHeight);
    // Inserts the spaces of one line from its gaps.
    static void insert_spaces(OCR_TextLine& line);

private:
    void placeNormalBlocks(OCR_BlockLine& normal, int& first);
    void placeBigBlock(std::unique_ptr<OCR_Block> block, int& lineIndex);
    void placeSmallBlock(std::unique_ptr<OCR_Block> block, int& lineIndex);
    void joinMarkLines();
    void dropThinLines();
    void dropStrayEndCharacters();
    void insertGapLines();
    void mergeOverlapping();

    OCR_Rectangle mExtent;
    std::vector<std::unique_ptr<OCR_TextLine>> mLines;
};

} // namespace OCR

#endif
