#pragma once

// Test drawings and a small tracer that turns a drawn component into the
// outer contour the component extractor hands over: a closed chain of moves
// on the pixel-corner grid, clockwise on the page, starting at the lower
// right corner of the rightmost ink pixel of the lowest row, with its links
// made by CcxContour::addContourPoint.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "batch/imageanalysis/Bitmap.h"
#include "batch/imageanalysis/Ccx.h"

namespace vectest {

const unsigned long kInk = 0x000000;

inline void fillRect(Bitmap& page, int x0, int y0, int width, int height)
{
    for (int y = y0; y < y0 + height; ++y)
        for (int x = x0; x < x0 + width; ++x)
            page.draw_pixel(x, y, kInk);
}

// Pixels whose centre lies within radius of (cx, cy).
inline void fillDisc(Bitmap& page, int cx, int cy, int radius)
{
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                page.draw_pixel(x, y, kInk);
}

// An arrow: a shaft of shaftLength x 3 pixels along the axis from (x0, y0),
// then a head of 19 rows across the axis, each row reaching 5 pixels
// further along it per row nearer the axis. along is the direction the
// arrow points: 0 right, 1 down, 2 left, 3 up.
inline void fillArrow(Bitmap& page, int x0, int y0, int shaftLength, int along)
{
    static const int ux[4] = {1, 0, -1, 0};
    static const int uy[4] = {0, 1, 0, -1};
    auto put = [&](int u, int v) { page.draw_pixel(x0 + u * ux[along] - v * uy[along], y0 + u * uy[along] + v * ux[along], kInk); };
    for (int u = 0; u < shaftLength; ++u)
        for (int v = -1; v <= 1; ++v)
            put(u, v);
    for (int v = -9; v <= 9; ++v)
        for (int u = 0; u <= (9 - std::abs(v)) * 5; ++u)
            put(shaftLength + u, v);
}

// The outer contour of the component holding the lowest row's rightmost ink
// pixel; false for a page without ink. Components are 8-connected.
inline bool traceOuterContour(Bitmap& page, CcxContour& contour)
{
    const int width = page.getWidth();
    const int height = page.getHeight();
    auto ink = [&](int x, int y) { return x >= 0 && y >= 0 && x < width && y < height && page.is_set(x, y); };
    int startX = -1;
    int startY = -1;
    for (int y = height - 1; y >= 0 && startX < 0; --y)
        for (int x = width - 1; x >= 0; --x)
            if (ink(x, y)) {
                startX = x + 1; // the corner at its lower right
                startY = y + 1;
                break;
            }
    if (startX < 0)
        return false;

    // Moves: 0 east, 1 south, 2 west, 3 north; the ink stays on the right.
    static const int stepX[4] = {1, 0, -1, 0};
    static const int stepY[4] = {0, 1, 0, -1};
    // The two pixels ahead of a corner for each move, left then right of it.
    auto aheadLeft = [&](int d, int cx, int cy) {
        switch (d) {
        case 0: return ink(cx, cy - 1);
        case 1: return ink(cx, cy);
        case 2: return ink(cx - 1, cy);
        default: return ink(cx - 1, cy - 1);
        }
    };
    auto aheadRight = [&](int d, int cx, int cy) {
        switch (d) {
        case 0: return ink(cx, cy);
        case 1: return ink(cx - 1, cy);
        case 2: return ink(cx - 1, cy - 1);
        default: return ink(cx, cy - 1);
        }
    };
    std::vector<int> moves;
    int d = 2;
    int cx = startX;
    int cy = startY;
    const size_t limit = 4u * static_cast<size_t>(width + 1) * static_cast<size_t>(height + 1);
    do {
        moves.push_back(d);
        cx += stepX[d];
        cy += stepY[d];
        const bool left = aheadLeft(d, cx, cy);
        const bool right = aheadRight(d, cx, cy);
        if (left)
            d = (d + 3) % 4; // blocked, or joined through a corner
        else if (!right)
            d = (d + 1) % 4;
    } while (!(cx == startX && cy == startY && d == 2) && moves.size() < limit);

    // Box and enclosed area of the corner path, as the builder gives them.
    long long twiceArea = 0;
    int minX = startX, maxX = startX, minY = startY;
    cx = startX;
    cy = startY;
    for (int move : moves) {
        const int nx = cx + stepX[move];
        const int ny = cy + stepY[move];
        twiceArea += static_cast<long long>(cx) * ny - static_cast<long long>(nx) * cy;
        cx = nx;
        cy = ny;
        minX = std::min(minX, cx);
        maxX = std::max(maxX, cx);
        minY = std::min(minY, cy);
    }

    contour.Clear();
    contour.external = true;
    contour.length = static_cast<int>(moves.size());
    contour.x = static_cast<unsigned short>(startX);
    contour.y = static_cast<unsigned short>(startY);
    contour.xmin = static_cast<unsigned short>(minX);
    contour.ymin = static_cast<unsigned short>(minY);
    contour.deltax = static_cast<unsigned short>(maxX - minX);
    contour.deltay = static_cast<unsigned short>(startY - minY);
    contour.surface = static_cast<unsigned int>(std::llabs(twiceArea) / 2);
    ContourPoint link(0, static_cast<short>(startX - 1), static_cast<short>(startY - 1));
    for (int move : moves) {
        link.direction = move;
        contour.addContourPoint(link, nullptr);
    }
    return true;
}

} // namespace vectest
