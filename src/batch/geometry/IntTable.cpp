/*
 * Keeps a grid of ints whose row and column numbers may start anywhere, and reads and writes it as
 * text. Init stores the four bounds and builds zeroed rows; lookups then clamp their numbers,
 * while Set refuses those outside the bounds. Load drops the old rows, checks the two range lines
 * against the size of the file, lets Init allocate and fills the rows in order. An empty mRows
 * marks a table without data, whatever the bounds say.
 */
#include "batch/geometry/IntTable.h"

#include "utility/TextCursor.h"

#include <cstdint>
#include <fstream>
#include <locale>
#include <string>

namespace {

int clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

} // namespace

IntTable::IntTable() : mRowMin(0), mRowMax(0), mColMin(0), mColMax(0) {}

IntTable::IntTable(int nRows, int nCols) : IntTable()
{
    Init(nRows, nCols);
}

IntTable::IntTable(int rowMin, int rowMax, int colMin, int colMax) : IntTable()
{
    Init(rowMin, rowMax, colMin, colMax);
}

bool IntTable::Init(int nRows, int nCols)
{
    // A refused size still drops the old rows, but the old bounds stay stored.
    if (nRows <= 0 || nCols <= 0) {
        Destroy();
        return false;
    }
    return Init(0, nRows - 1, 0, nCols - 1);
}

bool IntTable::Init(int rowMin, int rowMax, int colMin, int colMax)
{
    Destroy();
    mRowMin = rowMin;
    mRowMax = rowMax;
    mColMin = colMin;
    mColMax = colMax;
    if (rowMax < rowMin || colMax < colMin)
        return false;
    // Widened before subtracting: INT_MIN..INT_MAX spans 2^32 rows, which an int difference cannot
    // hold.
    const int64_t rowCount = int64_t(rowMax) - rowMin + 1;
    const int64_t colCount = int64_t(colMax) - colMin + 1;
    mRows.assign(static_cast<size_t>(rowCount), std::vector<int>(static_cast<size_t>(colCount), 0));
    return true;
}

void IntTable::Destroy()
{
    mRows.clear();
}

int IntTable::operator()(int row, int col) const
{
    if (mRows.empty())
        return 0;
    // With rows 5..7, row 9 is read as row 7, which is index 2 in mRows.
    const int r = clamp(row, mRowMin, mRowMax);
    const int c = clamp(col, mColMin, mColMax);
    return mRows[static_cast<size_t>(int64_t(r) - mRowMin)][static_cast<size_t>(int64_t(c) - mColMin)];
}

bool IntTable::Set(int row, int col, int value)
{
    if (mRows.empty() || row < mRowMin || row > mRowMax || col < mColMin || col > mColMax)
        return false;
    mRows[static_cast<size_t>(int64_t(row) - mRowMin)][static_cast<size_t>(int64_t(col) - mColMin)] = value;
    return true;
}

bool IntTable::Load(const char* path)
{
    Destroy();
    mFault.clear();
    Utility::TextCursor text;
    if (!text.open(path))
        return false;
    if (!text.complete())
        return mFault.note("the file", text.size(), "it cannot be read past this byte");

    text.readInt(mRowMin);
    text.readInt(mRowMax);
    // Skips whatever follows the two numbers, such as the label Save puts there.
    text.skipLine();
    if (text.failed())
        return mFault.note("the row range", text.position(), "it is not two whole numbers");
    // Kept so that an inverted column range is reported where its line starts, not after it.
    const size_t columnsAt = text.position();
    text.readInt(mColMin);
    text.readInt(mColMax);
    text.skipLine();
    if (text.failed())
        return mFault.note("the column range", text.position(), "it is not two whole numbers");
    if (mRowMax < mRowMin)
        return mFault.note("the row range", 0, "it runs backwards");
    if (mColMax < mColMin)
        return mFault.note("the column range", columnsAt, "it runs backwards");
    // Every value takes at least two characters of the file, so larger
    // ranges cannot be filled from it.
    const int64_t fileSize = static_cast<int64_t>(text.size());
    const int64_t rowCount = int64_t(mRowMax) - mRowMin + 1;
    const int64_t colCount = int64_t(mColMax) - mColMin + 1;
    // A file of 100 bytes can hold at most 50 values. Each count is tested alone first, because
    // two full int ranges would multiply to 2^64, beyond int64_t.
    if (rowCount > fileSize / 2 || colCount > fileSize / 2 || rowCount * colCount > fileSize / 2)
        return mFault.note("the row and column ranges", 0,
                           "their " + std::to_string(rowCount) + " x " + std::to_string(colCount) +
                               " values cannot fit in the file's " + std::to_string(fileSize) + " bytes");

    Init(mRowMin, mRowMax, mColMin, mColMax);
    // 64 bits wide, so stepping past a last row numbered INT_MAX does not overflow.
    int64_t rowNumber = mRowMin;
    for (std::vector<int>& row : mRows) {
        for (size_t column = 0; column < row.size(); ++column)
            if (!text.readInt(row[column])) {
                const std::string field = "row " + std::to_string(rowNumber) + ", column " +
                                          std::to_string(int64_t(mColMin) + static_cast<int64_t>(column));
                // Unlike a bad range, a bad value leaves the rows allocated, so hasRows() is true
                // after this failure.
                return mFault.note(field, text.position(),
                                   text.position() >= text.size() ? "the file ends before it" : "it is no whole number");
            }
        // Passes over the rest of the line after the last value, where Save writes its end-of-row
        // text.
        text.skipLine();
        ++rowNumber;
    }
    // Only a failed read counts: ending at the end of the file without a
    // line end is fine.
    return true;
}

bool IntTable::Save(const char* path) const
{
    if (mRows.empty() || !path)
        return false;
    std::ofstream out(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out)
        return false;
    // The classic locale keeps digit grouping out of the numbers, whatever the global locale is.
    out.imbue(std::locale::classic());
    out << mRowMin << '\t' << mRowMax << "\trow_min, row_max\n";
    out << mColMin << '\t' << mColMax << "\tcol_min, col_max\n";
    int rowNumber = mRowMin;
    for (const std::vector<int>& row : mRows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i % 10 == 0)
                out << '\n';
            out << row[i] << '\t';
        }
        out << "End of row " << rowNumber++ << '\n';
    }
    // Closing flushes the buffer, so a write error that shows up only then still reaches the
    // result.
    out.close();
    return !out.fail();
}
