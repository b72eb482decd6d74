// The box grid against the scan over every box.

#include "batch/geometry/BoxGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

namespace {

BasicBox<int> boxOf(int x0, int y0, int x1, int y1)
{
    return BasicBox<int>(BasicPoint<int>(x0, y0), BasicPoint<int>(x1, y1));
}

std::vector<int> scan(const std::vector<BasicBox<int>>& boxes, const BasicBox<int>& box, int reach)
{
    std::vector<int> out;
    for (size_t i = 0; i < boxes.size(); ++i)
        if (box.Abs_Dist(boxes[i]) <= reach)
            out.push_back(static_cast<int>(i));
    return out;
}

} // namespace

TEST(BoxGrid, FindsWhatTheScanFinds)
{
    struct Case {
        int count, spread, size, cell, reach;
    };
    const Case cases[] = {
        {500, 300, 10, 8, 0},         // small boxes, touching only
        {500, 300, 10, 8, 12},        // reach over a cell
        {2000, 3000, 40, 50, 130},    // a page of short strokes
        {300, 3000, 2500, 20, 5},     // long boxes kept aside
        {300, 2000000000, 5, 16, 40}, // a spread that coarsens the cells
        {50, 100, 10, 1000, 3},       // one cell
    };
    std::mt19937 random(9173u);
    for (const Case& c : cases) {
        std::uniform_int_distribution<int> place(-c.spread / 2, c.spread / 2);
        std::uniform_int_distribution<int> extent(0, c.size);
        std::vector<BasicBox<int>> boxes;
        for (int i = 0; i < c.count; ++i) {
            const int x = place(random), y = place(random);
            boxes.push_back(boxOf(x, y, x + extent(random), y + extent(random)));
        }
        const Geometry::BoxGrid grid(boxes, c.cell);
        std::vector<int> near;
        for (int q = 0; q < 200; ++q) {
            const int x = place(random), y = place(random);
            const BasicBox<int> box =
                q % 2 ? boxes[static_cast<size_t>(q) % boxes.size()] : boxOf(x, y, x + extent(random), y);
            grid.near(box, c.reach, near);
            ASSERT_EQ(scan(boxes, box, c.reach), near) << "spread " << c.spread << " query " << q;
            // Only the indices below `below`, as a pass over earlier boxes asks.
            const int below = q % static_cast<int>(boxes.size());
            std::vector<int> expected = scan(boxes, box, c.reach);
            expected.erase(std::lower_bound(expected.begin(), expected.end(), below), expected.end());
            grid.near(box, c.reach, near, below);
            ASSERT_EQ(expected, near) << "spread " << c.spread << " query " << q << " below " << below;
            // Only the indices above `above`, as a pass over later boxes asks.
            const int above = (q * 7) % static_cast<int>(boxes.size()) - 1;
            expected = scan(boxes, box, c.reach);
            expected.erase(expected.begin(), std::upper_bound(expected.begin(), expected.end(), above));
            grid.near(box, c.reach, near, INT_MAX, above);
            ASSERT_EQ(expected, near) << "spread " << c.spread << " query " << q << " above " << above;
        }
    }
}

TEST(BoxGrid, EdgesOfTheCoordinateRange)
{
    const std::vector<BasicBox<int>> boxes = {boxOf(INT_MIN, INT_MIN, INT_MIN + 3, INT_MIN + 3),
                                              boxOf(INT_MAX - 3, INT_MAX - 3, INT_MAX, INT_MAX), boxOf(0, 0, 0, 0)};
    const Geometry::BoxGrid grid(boxes, 8);
    std::vector<int> near;
    for (const BasicBox<int>& box : boxes) {
        grid.near(box, 10, near);
        EXPECT_EQ(scan(boxes, box, 10), near);
    }
    grid.near(boxes[2], -1, near);
    EXPECT_TRUE(near.empty());
    const Geometry::BoxGrid empty(std::vector<BasicBox<int>>(), 0);
    empty.near(boxes[2], 5, near);
    EXPECT_TRUE(near.empty());
}

// Boxes that grow, shrink, jump and get added after the grid is built are
// found where they are now, never where they were; `below` keeps the lower
// indices only.
TEST(BoxGrid, RefiledBoxesAreFoundWhereTheyAreNow)
{
    struct Case {
        int count, spread, size, cell, reach;
    };
    const Case cases[] = {
        {300, 400, 12, 16, 5},    // short strokes that extend
        {200, 3000, 300, 16, 5},  // some over too many cells
        {0, 500, 10, 16, 5},      // built empty, filled by refiling
        {100, 200, 8, 1, 0},      // one-pixel cells
    };
    std::mt19937 random(4242u);
    for (const Case& c : cases) {
        std::uniform_int_distribution<int> place(0, c.spread);
        std::uniform_int_distribution<int> extent(0, c.size);
        std::uniform_int_distribution<int> step(-3, 20);
        std::vector<BasicBox<int>> boxes;
        for (int i = 0; i < c.count; ++i) {
            const int x = place(random), y = place(random);
            boxes.push_back(boxOf(x, y, x + extent(random), y + extent(random)));
        }
        Geometry::BoxGrid grid(boxes, c.cell);
        std::vector<int> near;
        for (int round = 0; round < 600; ++round) {
            const int kind = round % 4;
            if (kind == 0 || boxes.empty()) { // a new box, possibly off the first spread
                const int x = place(random) * 2 - c.spread / 2, y = place(random);
                boxes.push_back(boxOf(x, y, x + extent(random), y + extent(random)));
                grid.refile(static_cast<int>(boxes.size()) - 1, boxes.back());
            } else {
                const size_t i = static_cast<size_t>(place(random)) % boxes.size();
                BasicBox<int>& b = boxes[i];
                if (kind == 1) // grows at one end, as an extended line
                    b = boxOf(b.xMin, b.yMin, b.xMax + std::max(0, step(random)), b.yMax + std::max(0, step(random)));
                else if (kind == 2) // shrinks to a piece, as a split line
                    b = boxOf(b.xMin, b.yMin, b.xMin + (b.xMax - b.xMin) / 2, b.yMin + (b.yMax - b.yMin) / 3);
                else { // jumps
                    const int x = place(random), y = place(random);
                    b = boxOf(x, y, x + extent(random), y + extent(random));
                }
                grid.refile(static_cast<int>(i), b);
            }
            ASSERT_EQ(boxes.size(), static_cast<size_t>(grid.size()));
            const int x = place(random), y = place(random);
            const BasicBox<int> box = round % 3 ? boxes[static_cast<size_t>(round) % boxes.size()]
                                                : boxOf(x, y, x + extent(random), y + extent(random));
            const int below = round % 5 == 0 ? static_cast<int>(boxes.size()) / 2 : INT_MAX;
            const int above = round % 7 == 0 ? static_cast<int>(boxes.size()) / 3 : -1;
            grid.near(box, c.reach, near, below, above);
            std::vector<int> expected = scan(boxes, box, c.reach);
            expected.erase(std::remove_if(expected.begin(), expected.end(),
                                          [&](int i) { return i >= below || i <= above; }),
                           expected.end());
            ASSERT_EQ(expected, near) << "count " << c.count << " round " << round;
        }
    }
    // Indices past the end are refused.
    Geometry::BoxGrid grid(std::vector<BasicBox<int>>(1, boxOf(0, 0, 3, 3)), 8);
    grid.refile(5, boxOf(0, 0, 1, 1));
    grid.refile(-1, boxOf(0, 0, 1, 1));
    EXPECT_EQ(1, grid.size());
}

// A box that jumps back to cells it left is filed there twice, and an
// inverted box (corners swapped) spans its corners' cells: each is given
// once, as the scan gives it.
TEST(BoxGrid, BoxesFiledTwiceOrInvertedAreGivenOnce)
{
    const BasicBox<int> here = boxOf(0, 0, 5, 5), there = boxOf(200, 200, 205, 205);
    struct Case {
        const char* name;
        std::vector<BasicBox<int>> path; // the boxes index 0 is given in turn
    };
    const Case cases[] = {
        {"back and forth", {here, there, here, there, here}},
        {"over its old cells", {boxOf(0, 0, 40, 5), boxOf(30, 0, 80, 5), boxOf(0, 0, 80, 5)}},
        {"inverted", {boxOf(40, 40, 0, 0), boxOf(205, 5, 200, 0), boxOf(5, 205, 0, 200)}},
        {"wide, then small", {boxOf(0, 0, 5000, 5), here, there}},
    };
    for (const Case& c : cases) {
        std::vector<BasicBox<int>> boxes = {c.path.front(), boxOf(100, 100, 104, 104), boxOf(0, 190, 3, 210)};
        Geometry::BoxGrid grid(boxes, 8);
        std::vector<int> near;
        for (const BasicBox<int>& step : c.path) {
            boxes[0] = step;
            grid.refile(0, step);
            for (const BasicBox<int>& query : {here, there, boxOf(100, 0, 100, 0), boxOf(0, 100, 210, 100)})
                for (int reach : {0, 3, 30, 120}) {
                    grid.near(query, reach, near);
                    ASSERT_EQ(scan(boxes, query, reach), near) << c.name << " reach " << reach;
                }
        }
    }
}
