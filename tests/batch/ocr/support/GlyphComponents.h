#pragma once

// Glyph pictures for the recognition tests, read the pipeline's way: the
// picture is decoded into a page Bitmap, binarised by the BitmapPreprocessor
// and split into 8-connected ink components by the page extractor.

#include <memory>
#include <string>
#include <vector>

#include "batch/imageanalysis/Bitmap.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/ocr/feature/OcrBlock.h"

namespace GlyphTest {

// Decodes a picture file and binarises it; false when it cannot be decoded.
bool loadBinarisedBitmap(const std::string& path, Bitmap& bitmap);

// A black-on-white bitmap drawn from text rows: '#', 'X', '@' and '1' are
// ink, anything else background; rows shorter than the longest are padded
// with background. Ink is what differs from white by the default threshold
// (the preprocessor would take the commonest colour as background, which
// is ink in a picture of a few pixels).
Bitmap bitmapFromAscii(const std::vector<std::string>& picture);

// The 8-connected ink components of a binarised bitmap (ink as its is_set
// says) as the page extractor finds them, with contours and runs, ordered by
// their first pixel in reading order.
std::vector<CCX> labelComponents(Bitmap& bitmap);

// loadBinarisedBitmap then labelComponents; empty when the file cannot be
// decoded.
std::vector<CCX> componentsFromFile(const std::string& path);

// bitmapFromAscii then labelComponents.
std::vector<CCX> componentsFromAscii(const std::vector<std::string>& picture);

// The component with the most ink pixels; null for an empty list.
CCX* largestComponent(std::vector<CCX>& components);

// The component's glyph matrix as an ink block at the component's position
// in its picture, holes found.
std::unique_ptr<OCR::OCR_Block> blockOfComponent(CCX& component);

// blockOfComponent of the picture's largest component; null when the picture
// cannot be read or holds no ink.
std::unique_ptr<OCR::OCR_Block> largestBlock(const std::string& path);

} // namespace GlyphTest
