#include "batch/geometry/IntTable.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <istream>
#include <locale>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A file's bytes read as a stream in the classic locale reads them: the
// same values, and the same end-of-file and failure states.
class ClassicText {
public:
    explicit ClassicText(std::string bytes) : mBytes(std::move(bytes)) { }

    bool failed() const { return mFailed; }

    // `in >> value`: the sign and digits the number facet would take,
    // converted at once; an overflow goes through the facet itself.
    bool readInt(int& value)
    {
        if (!good()) {
            mFailed = true;
            return false;
        }
        const std::size_t size = mBytes.size();
        while (mPosition < size && isSpace(mBytes[mPosition]))
            ++mPosition;
        if (mPosition == size) {
            mAtEnd = true;
            mFailed = true;
            return false;
        }
        const std::size_t start = mPosition;
        if (mBytes[mPosition] == '+' || mBytes[mPosition] == '-')
            ++mPosition;
        while (mPosition < size && mBytes[mPosition] >= '0' && mBytes[mPosition] <= '9')
            ++mPosition;
        if (mPosition == size)
            mAtEnd = true;
        if (mPosition == start) {
            value = 0;
            mFailed = true;
            return false;
        }
        const char* first = mBytes.data() + start;
        const char* last = mBytes.data() + mPosition;
        if (*first == '+')
            ++first;
        int parsed = 0;
        const std::from_chars_result result = std::from_chars(first, last, parsed);
        if (first != last && result.ec == std::errc() && result.ptr == last) {
            value = parsed;
            return true;
        }
        std::istringstream rest(mBytes.substr(start, mPosition - start));
        rest.imbue(std::locale::classic());
        rest >> value;
        if (rest.fail())
            mFailed = true;
        return !mFailed;
    }

    // Skips up to and including the next line feed or carriage return.
    // Running into the end sets only the end-of-file state.
    void skipLine()
    {
        // Already at the end: a look-ahead would fail.
        if (!good())
            return;
        for (;;) {
            if (mPosition == mBytes.size()) {
                mAtEnd = true;
                return;
            }
            const char c = mBytes[mPosition++];
            if (c == '\n' || c == '\r')
                return;
        }
    }

private:
    bool good() const { return !mAtEnd && !mFailed; }

    std::string mBytes;
    std::size_t mPosition = 0;
    bool mAtEnd = false;
    bool mFailed = false;
};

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
    if (!path)
        return false;
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff fileSize = in.tellg();
    in.seekg(0, std::ios::beg);
    if (!in)
        return false;
    std::string bytes;
    char chunk[65536];
    while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0)
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (in.bad())
        return false;
    ClassicText text(std::move(bytes));

    text.readInt(mRowMin);
    text.readInt(mRowMax);
    text.skipLine();
    text.readInt(mColMin);
    text.readInt(mColMax);
    text.skipLine();
    if (text.failed() || mRowMax < mRowMin || mColMax < mColMin)
        return false;
    // Every value takes at least two characters of the file, so larger
    // ranges cannot be filled from it.
    const int64_t rowCount = int64_t(mRowMax) - mRowMin + 1;
    const int64_t colCount = int64_t(mColMax) - mColMin + 1;
    if (fileSize < 0 || rowCount > fileSize / 2 || colCount > fileSize / 2 || rowCount * colCount > fileSize / 2)
        return false;

    Init(mRowMin, mRowMax, mColMin, mColMax);
    for (std::vector<int>& row : mRows) {
        for (int& value : row)
            text.readInt(value);
        text.skipLine();
    }
    // Only a failed read counts: ending at the end of the file without a
    // line end is fine.
    return !text.failed();
}

bool IntTable::Save(const char* path) const
{
    if (mRows.empty() || !path)
        return false;
    std::ofstream out(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out)
        return false;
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
    out.close();
    return !out.fail();
}
