#include "batch/ocr/support/GlyphComponents.h"

#include <algorithm>
#include <map>

#include "batch/document/loaders/BitmapLoaders.h"
#include "batch/imageanalysis/BitmapPreprocessor.h"
#include "batch/ocr/CharBitmap.h"

namespace GlyphTest {

namespace {

void binarise(Bitmap& bitmap)
{
    BitmapPreprocessor preprocessor;
    preprocessor.setMode(BitmapPreprocessor::Binarize);
    preprocessor.setBitmap(&bitmap);
    preprocessor.preprocess();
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
    const int width = bitmap.getWidth();
    const int height = bitmap.getHeight();
    std::vector<CCX> components;
    if (width <= 0 || height <= 0)
        return components;

    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<char> ink(size, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ink[static_cast<size_t>(y) * width + x] = bitmap.is_set(x, y) ? 1 : 0;

    std::vector<char> seen(size, 0);
    std::vector<int> stack;
    for (int sy = 0; sy < height; ++sy)
        for (int sx = 0; sx < width; ++sx) {
            const size_t seed = static_cast<size_t>(sy) * width + sx;
            if (!ink[seed] || seen[seed])
                continue;
            // Flood fill over the eight neighbours, pixels kept per row.
            std::map<int, std::vector<int>> rowColumns;
            seen[seed] = 1;
            stack.assign(1, static_cast<int>(seed));
            while (!stack.empty()) {
                const int index = stack.back();
                stack.pop_back();
                const int x = index % width;
                const int y = index / width;
                rowColumns[y].push_back(x);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx;
                        const int ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                            continue;
                        const size_t next = static_cast<size_t>(ny) * width + nx;
                        if (ink[next] && !seen[next]) {
                            seen[next] = 1;
                            stack.push_back(static_cast<int>(next));
                        }
                    }
            }

            CCX component(1);
            int left = width, right = -1;
            unsigned int pixels = 0;
            for (auto& row : rowColumns) {
                std::vector<int>& xs = row.second;
                std::sort(xs.begin(), xs.end());
                left = std::min(left, xs.front());
                right = std::max(right, xs.back());
                pixels += static_cast<unsigned int>(xs.size());
                size_t i = 0;
                while (i < xs.size()) {
                    size_t j = i;
                    while (j + 1 < xs.size() && xs[j + 1] == xs[j] + 1)
                        ++j;
                    component.runs.AddCCXSegment(static_cast<short>(xs[i]), static_cast<short>(xs[j]),
                                                 static_cast<short>(row.first));
                    i = j + 1;
                }
            }
            component.xmin = static_cast<unsigned short>(left);
            component.ymin = static_cast<unsigned short>(rowColumns.begin()->first);
            component.width = static_cast<unsigned short>(right - left + 1);
            component.height =
                static_cast<unsigned short>(rowColumns.rbegin()->first - rowColumns.begin()->first + 1);
            component.surface = pixels;
            components.push_back(component);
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
    auto block = std::make_unique<OCR::OCR_Block>(left, top, left + std::max(matrix.columns, 1) - 1,
                                                  top + std::max(matrix.rows, 1) - 1);
    for (int x = 0; x < matrix.columns; ++x)
        for (int y = 0; y < matrix.rows; ++y)
            if (matrix.is_set(x, y))
                block->set_cell(top + y, left + x, 1);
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
