// Seeded random blobs of one to three parts: the recognisers never crash or
// hang and always answer a well-formed guess list.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "batch/ocr/feature/OcrBlock.h"
#include "batch/ocr/feature/OcrCharacter.h"
#include "batch/ocr/feature/OcrCharset.h"
#include "batch/ocr/support/GlyphCharacter.h"

using OCR::OCR_Character;
using OCR::OCR_Charset;
using OCR::OCR_Rectangle;
using Grid = std::vector<std::vector<bool>>;

namespace {

const int GridSize = 170;

void setCell(Grid& grid, int row, int column, bool ink = true)
{
    if (row >= 0 && column >= 0 && row < GridSize && column < GridSize)
        grid[static_cast<size_t>(row)][static_cast<size_t>(column)] = ink;
}

// One part inside a box of at most size x size cells at (top, left).
void drawPart(Grid& grid, std::mt19937& rng, int top, int left, int size)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int height = pick(1, size), width = pick(1, size);
    const double slant = pick(0, 2) == 0 ? 0.0 : (pick(-40, 40) / 100.0);
    auto put = [&](int y, int x) {
        setCell(grid, top + y, left + x + static_cast<int>(std::lround(slant * (height - y))));
    };
    switch (pick(0, 2)) {
    case 0: { // random walk with a pen of 1 to 4 cells
        int y = pick(0, height - 1), x = pick(0, width - 1);
        const int pen = pick(1, 4), steps = pick(1, 6 * (height + width));
        for (int s = 0; s < steps; ++s) {
            for (int dy = 0; dy < pen; ++dy)
                for (int dx = 0; dx < pen; ++dx)
                    put(std::min(y + dy, height - 1), std::min(x + dx, width - 1));
            y = std::max(0, std::min(height - 1, y + pick(-1, 1)));
            x = std::max(0, std::min(width - 1, x + pick(-1, 1)));
        }
        break;
    }
    case 1: { // filled ellipse, maybe with an inner hole
        const double cy = (height - 1) / 2.0, cx = (width - 1) / 2.0;
        const double ry = std::max(0.5, height / 2.0), rx = std::max(0.5, width / 2.0);
        const double hole = pick(0, 1) ? pick(20, 70) / 100.0 : 0.0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double d = std::pow((y - cy) / ry, 2) + std::pow((x - cx) / rx, 2);
                if (d <= 1.0 && d >= hole * hole)
                    put(y, x);
            }
        break;
    }
    default: { // rectangle with up to two rectangular holes
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                put(y, x);
        for (int k = pick(0, 2); k > 0 && height > 4 && width > 4; --k) {
            const int t = pick(1, height - 3), l = pick(1, width - 3);
            const int b = pick(t, height - 2), r = pick(l, width - 2);
            for (int y = t; y <= b; ++y)
                for (int x = l; x <= r; ++x)
                    setCell(grid, top + y,
                            left + x + static_cast<int>(std::lround(slant * (height - y))), false);
        }
        break;
    }
    }
}

Grid randomBlob(std::mt19937& rng)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Grid grid(GridSize, std::vector<bool>(GridSize, false));
    const int parts = pick(1, 3);
    const int size = pick(1, 150);
    for (int p = 0; p < parts; ++p) {
        const int partSize = std::max(1, size / (parts == 1 ? 1 : pick(1, 3)));
        drawPart(grid, rng, pick(0, GridSize - partSize), pick(0, GridSize - partSize), partSize);
    }
    if (pick(0, 2) == 0) { // noise: flipped cells
        const int flips = pick(1, size * 2);
        for (int f = 0; f < flips; ++f) {
            const int y = pick(0, GridSize - 1), x = pick(0, GridSize - 1);
            grid[static_cast<size_t>(y)][static_cast<size_t>(x)] = !grid[static_cast<size_t>(y)][static_cast<size_t>(x)];
        }
    }
    return grid;
}

bool wellFormed(const OCR_Character& c)
{
    const auto& g = c.guesses();
    if (g.empty())
        return true;
    if (g.front().code != 0) {
        for (const auto& guess : g)
            if (guess.code <= 0)
                return false;
        return true;
    }
    if (c.block_count() == 1)
        return GlyphTest::isWellFormedSplit(g, c.block(0).left(), c.block(0).right());
    // Splits of two-block characters run over one or both blocks.
    const OCR_Rectangle& e = c.extent();
    return g.front().value >= e.left() && g.back().value <= e.right()
           && GlyphTest::isWellFormedSplit(g, g.front().value, g.back().value);
}

// The limit is the program's; the sanitizers' checks slow a call two or
// three times, which a loaded machine's shared caches can stretch further.
#if defined(__SANITIZE_ADDRESS__)
const double CallLimitSeconds = 0.2;
#else
const double CallLimitSeconds = 0.1;
#endif

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace

TEST(RandomBlobsTest, RecognisersAnswerWellFormedListsQuickly)
{
    std::mt19937 rng(20261213);
    OCR_Charset turkish;
    turkish.enable("iso-8859-9");
    const OCR_Charset charsets[] = {OCR_Charset(), turkish};
    int recognised = 0, splits = 0, errors = 0, runs = 0;
    double slowest = 0;
    for (int n = 0; n < 10000; ++n) {
        const Grid grid = randomBlob(rng);
        auto g = GlyphTest::characterFromCells(grid);
        if (!g.character)
            continue;
        // Either the glyph's own box or a line box around its middle.
        OCR_Rectangle cb = g.charbox;
        if (n % 2) {
            const int mid = cb.vcenter(), h = std::uniform_int_distribution<int>(1, 60)(rng);
            cb = OCR_Rectangle(cb.left(), mid - h, cb.right(), mid + h / 2);
        }
        // Processor time of this thread: a busy machine delays the call
        // without making it slower.
        const double start = threadSeconds();
        try {
            g.character->recognize1(charsets[n % 3 == 0 ? 1 : 0], cb);
        } catch (const OCR::Error& e) {
            ++errors;
            ADD_FAILURE() << "blob " << n << ": " << e.what();
        }
        const double seconds = threadSeconds() - start;
        slowest = std::max(slowest, seconds);
        ++runs;
        EXPECT_LT(seconds, CallLimitSeconds) << "blob " << n;
        EXPECT_TRUE(wellFormed(*g.character))
            << "blob " << n << ": " << GlyphTest::describeGuesses(g.character->guesses());
        if (g.character->guess_count() > 0) {
            ++recognised;
            if (g.character->guess(0).code == 0)
                ++splits;
        }
    }
    EXPECT_EQ(errors, 0);
    std::printf("random blobs: %d run, %d answered, %d split, slowest %.4f s\n", runs, recognised,
                splits, slowest);
}
