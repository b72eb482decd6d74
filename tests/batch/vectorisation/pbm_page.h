#pragma once

// Test pages drawn from binary PBM fixtures.

#include <fstream>
#include <string>
#include <vector>

#include "batch/imageanalysis/Bitmap.h"

namespace vectest {

// Reads a binary PBM into the page; false when the file is not one.
inline bool readPbm(const std::string& path, Bitmap& page)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0;
    in >> magic >> width >> height;
    in.get();
    if (!in || magic != "P4" || width <= 0 || height <= 0)
        return false;
    page.init(width, height);
    const int rowBytes = (width + 7) / 8;
    std::vector<unsigned char> row(rowBytes);
    for (int y = 0; y < height; ++y) {
        if (!in.read(reinterpret_cast<char*>(row.data()), rowBytes))
            return false;
        for (int x = 0; x < width; ++x)
            if (row[x / 8] & (0x80 >> (x % 8)))
                page.draw_pixel(x, y, 0x000000);
    }
    return true;
}

} // namespace vectest
