#ifndef TALVO_OCR_FEATURE_OCRTEXTPAGE_H
#define TALVO_OCR_FEATURE_OCRTEXTPAGE_H

#include "batch/ocr/feature/OcrRectangle.h"
#include "batch/ocr/feature/OcrTextBlock.h"

#include <memory>
#include <vector>

namespace OCR {

class OCR_PageImage;

// The recognised form of a page image: one text block per zone that yields
// a text line. Everything is built by the constructor.
class OCR_TextPage : public OCR_Rectangle {
public:
    explicit OCR_TextPage(const OCR_PageImage& image);
    OCR_TextPage(const OCR_TextPage&) = delete;
    OCR_TextPage& operator=(const OCR_TextPage&) = delete;
    ~OCR_TextPage();

    // True with the byte when the page holds exactly one character with
    // exactly one guess whose byte is not '_'. The byte is written whenever
    // there is exactly one guess; otherwise out is left alone.
    bool GetChar(char& out) const;

    int text_block_count() const { return static_cast<int>(mTextBlocks.size()); }
    const OCR_TextBlock& text_block(int i) const { return *mTextBlocks.at(static_cast<size_t>(i)); }

    // Steps of the constructor, open to tests.

    // The black blocks of one zone grouped by blank rows.
    static OCR_BlockLines collect_blocks(const OCR_PageImage& image, const OCR_Rectangle& zone,
                                         unsigned char threshold);
    // Drops noise and slivers, trims stray edge pixels and removes the
    // block lines left empty.
    static void clean_blocks(OCR_BlockLines& lines);

private:
    std::vector<std::unique_ptr<OCR_TextBlock>> mTextBlocks;
};

} // namespace OCR

#endif
