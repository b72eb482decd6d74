/*
 * Turns a picture file or text rows into ink components, and a component into a block for the
 * recogniser. A file is decoded and binarised first, while text rows set their background and
 * threshold directly; both then go through labelComponents. Components come back by value in a
 * vector the caller owns, so the pointer from largestComponent is good only while that vector
 * lives and keeps its size.
 */
#include "batch/ocr/support/GlyphComponents.h"

#include <algorithm>
#include <map>

#include "batch/document/loaders/BitmapLoaders.h"
#include "batch/imageanalysis/BitmapPreprocessor.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/ocr/CharBitmap.h"

namespace GlyphTest {

namespace {

void binarise(Bitmap& bitmap)
{
    BitmapPreprocessor preprocessor;
    preprocessor.setMode(BitmapPreprocessor::Binarize);
    preprocessor.setBitmap(&bitmap);
    preprocessor.preprocess();
    // The bitmap belongs to the caller, so the preprocessor is detached from it before going out
    // of scope.
    preprocessor.setBitmap(nullptr);
    preprocessor.getAnalyzer().reset(nullptr);
}

bool isInk(char c)
{
    return c == '#' || c == 'X' || c == '@' || c == '1';
}

} // namespace

bool loadBinarisedBitmap(const std::string& path, Bitmap& bitmap)
{
    // Work happens on a local bitmap that is swapped in at the end, so a failed decode leaves the
    // caller's bitmap as it was.
    Bitmap decoded;
    if (!Talvo::Io::ImageLoader::decode(path.c_str(), decoded))
        return false;
    binarise(decoded);
    bitmap.exchange(decoded);
    return true;
}

Bitmap bitmapFromAscii(const std::vector<std::string>& picture)
{
    size_t width = 0;
    for (const std::string& line : picture)
        width = std::max(width, line.size());
    Bitmap bitmap;
    // Rows that are all empty count as no picture: {"", ""} has two rows but width 0, and init is
    // not called.
    if (width == 0 || picture.empty())
        return bitmap;
    bitmap.init(static_cast<int>(width), static_cast<int>(picture.size()));
    for (size_t y = 0; y < picture.size(); ++y)
        for (size_t x = 0; x < picture[y].size(); ++x)
            if (isInk(picture[y][x]))
                bitmap.draw_pixel(static_cast<int>(x), static_cast<int>(y), 0x000000);
    // Pure black on white: the raster's own threshold against white decides,
    // so a tiny picture with more ink than background still reads right.
    bitmap.setBackgroundColor(0xFFFFFF);
    bitmap.setBinaryThreshold(Bitmap::DefaultThreshold);
    return bitmap;
}

std::vector<CCX> labelComponents(Bitmap& bitmap)
{
    std::vector<CCX> components;
    if (bitmap.getWidth() <= 0 || bitmap.getHeight() <= 0)
        return components;
    Image::CcxImage image;
    image.Init(&bitmap);
    Image::CcxExtractor extractor;
    extractor.extract(&bitmap, &image);
    // Reading order of the first pixel: its row, then the start of its first run.
    std::vector<const CCX*> found;
    for (const CCX& component : image.components())
        found.push_back(&component);
    // A component without runs falls back to its box's left edge.
    auto firstColumn = [](const CCX* c) { return c->runs.rows.empty() || c->runs.rows.front().segments.empty()
                                                     ? static_cast<int>(c->xmin)
                                                     : static_cast<int>(c->runs.rows.front().segments.front().start); };
    // Pointers are sorted, so image must outlive this step. With equal ymin the first run decides,
    // not the box: a component with xmin 0 whose top run starts at 5 comes after one whose top run
    // starts at 3. Full ties keep the extractor's order.
    std::stable_sort(found.begin(), found.end(), [&](const CCX* a, const CCX* b) {
        return a->ymin != b->ymin ? a->ymin < b->ymin : firstColumn(a) < firstColumn(b);
    });
    for (const CCX* component : found) {
        components.push_back(*component);
        // The copy outlives the image: no holder, no place in it.
        components.back().holder = nullptr;
        components.back().index = -1;
        components.back().group = 0;
    }
    return components;
}

std::vector<CCX> componentsFromFile(const std::string& path)
{
    Bitmap bitmap;
    if (!loadBinarisedBitmap(path, bitmap))
        return {};
    return labelComponents(bitmap);
}

std::vector<CCX> componentsFromAscii(const std::vector<std::string>& picture)
{
    Bitmap bitmap = bitmapFromAscii(picture);
    return labelComponents(bitmap);
}

CCX* largestComponent(std::vector<CCX>& components)
{
    // The comparison is strict, so among equal surfaces the first in the list wins.
    CCX* largest = nullptr;
    for (CCX& component : components)
        if (!largest || component.surface > largest->surface)
            largest = &component;
    return largest;
}

std::unique_ptr<OCR::OCR_Block> blockOfComponent(CCX& component)
{
    CharBitmap matrix(&component);
    const int left = component.xmin, top = component.ymin;
    // Box edges are inclusive: 5 columns from left 10 give 10 to 14. The max keeps at least one
    // cell when the matrix is empty.
    auto block = std::make_unique<OCR::OCR_Block>(left, top, left + std::max(matrix.columns, 1) - 1,
                                                  top + std::max(matrix.rows, 1) - 1);
    for (int x = 0; x < matrix.columns; ++x)
        for (int y = 0; y < matrix.rows; ++y)
            if (matrix.is_set(x, y))
                block->set_cell(top + y, left + x, 1);
    // Holes depend on the finished ink, so this must follow the last set_cell.
    block->find_holes();
    return block;
}

std::unique_ptr<OCR::OCR_Block> largestBlock(const std::string& path)
{
    std::vector<CCX> components = componentsFromFile(path);
    CCX* largest = largestComponent(components);
    return largest ? blockOfComponent(*largest) : nullptr;
}

} // namespace GlyphTest
