#pragma once

#include "utility/DataFault.h"

#include <vector>

// A table of ints over inclusive row and column ranges, with a plain-text
// file form (the score tables of the vectoriser).
class IntTable {
public:
    IntTable();
    IntTable(int nRows, int nCols);
    IntTable(int rowMin, int rowMax, int colMin, int colMax);

    // Releases the rows held, then sizes the table like the constructors.
    // Inverted ranges leave it without rows.
    bool Init(int nRows, int nCols);
    bool Init(int rowMin, int rowMax, int colMin, int colMax);
    void Destroy();

    // 0 without rows; otherwise both numbers are clamped into their ranges.
    int operator()(int row, int col) const;
    // False, changing nothing, without rows or outside the ranges.
    bool Set(int row, int col, int value);

    // Replaces the table by the file's. False when the file cannot be
    // opened, its ranges are inverted or too large for the file, or a value
    // cannot be read; a missing line end at the end is no failure.
    bool Load(const char* path);
    // Where the last failed Load stopped.
    const Utility::DataFault& fault() const { return mFault; }
    // False without rows or when the file cannot be written.
    bool Save(const char* path) const;

    bool hasRows() const { return !mRows.empty(); }
    int rowMin() const { return mRowMin; }
    int rowMax() const { return mRowMax; }
    int colMin() const { return mColMin; }
    int colMax() const { return mColMax; }

private:
    std::vector<std::vector<int>> mRows; // empty: no rows
    int mRowMin;
    int mRowMax;
    int mColMin;
    int mColMax;
    Utility::DataFault mFault;
};
