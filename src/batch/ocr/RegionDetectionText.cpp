// The layout's region lists filled from a text page (the vector route).

#include "batch/imageanalysis/RegionDetection.h"
#include "batch/ocr/TextPage.h"

// Only blocks not marked graphical go on to the other overload, as pointers into page->blocks; a
// null page adds nothing.
void RegionDetection::Append(Ocr::TextPage* page)
{
    if (!page)
        return;
    std::list<Ocr::TextBlock*> blocks;
    for (Ocr::TextBlock& block : page->blocks)
        if (!block.graphical)
            blocks.push_back(&block);
    Append(blocks);
}

void RegionDetection::Append(const std::list<Ocr::TextBlock*>& blocks)
{
    if (blocks.empty())
        return;
    textBlocks.reserve(textBlocks.size() + blocks.size());
    // GetBBox rounds the corners, so the lists hold whole-number boxes. Entries already there
    // stay.
    for (const Ocr::TextBlock* block : blocks)
        textBlocks.push_back(block->GetBBox());
    for (const Ocr::TextBlock* block : blocks)
        for (const Ocr::TextLine& line : block->lines)
            textLines.push_back(line.GetBBox());
}
