// The box grid against the scan over every box.

#include "batch/geometry/BoxGrid.h"

#include <gtest/gtest.h>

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
