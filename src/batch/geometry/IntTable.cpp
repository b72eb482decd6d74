#include "batch/geometry/IntTable.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <istream>
#include <locale>
#include <sstream>
#include <string>

namespace {

// Skips up to and including the next line feed or carriage return. Running
// into the end of the file sets only the end-of-file flag.
void skipLine(std::istream& in)
{
    // A stream already at its end would turn the look-ahead into a failure.
    if (!in.good())
        return;
    for (;;) {
        const int c = in.peek();
        if (c == std::char_traits<char>::eof())
            return;
        in.get();
        if (c == '\n' || c == '\r')
            return;
    }
}

// `in >> value` for a stream in the classic locale, without the number
// facet's per-character work: the sign and digits the facet would take are
// gathered and converted at once. Whatever the fast conversion does not take
// whole (an overflow) goes through the facet itself.
bool readClassicInt(std::istream& in, int& value)
{
    const std::istream::sentry sentry(in);
    if (!sentry)
        return false;
    std::streambuf& buffer = *in.rdbuf();
    const auto eof = std::char_traits<char>::eof();
    std::string token;
    int next = buffer.sgetc();
    if (next == '+' || next == '-') {
        token += static_cast<char>(next);
        next = buffer.snextc();
    }
    while (next >= '0' && next <= '9') {
        token += static_cast<char>(next);
        next = buffer.snextc();
    }
    if (next == eof)
        in.setstate(std::ios_base::eofbit);
    if (token.empty()) {
        value = 0;
        in.setstate(std::ios_base::failbit);
        return false;
    }
    const char* first = token.data();
    const char* last = first + token.size();
    if (*first == '+')
        ++first;
    int parsed = 0;
    const std::from_chars_result result = std::from_chars(first, last, parsed);
    if (first != last && result.ec == std::errc() && result.ptr == last) {
        value = parsed;
        return true;
    }
    std::istringstream rest(token);
    rest.imbue(std::locale::classic());
    rest >> value;
    if (rest.fail())
        in.setstate(std::ios_base::failbit);
    return !in.fail();
}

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
    in.imbue(std::locale::classic());
    in.seekg(0, std::ios::end);
    const std::streamoff fileSize = in.tellg();
    in.seekg(0, std::ios::beg);

    readClassicInt(in, mRowMin);
    readClassicInt(in, mRowMax);
    skipLine(in);
    readClassicInt(in, mColMin);
    readClassicInt(in, mColMax);
    skipLine(in);
    if (in.fail() || in.bad() || mRowMax < mRowMin || mColMax < mColMin)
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
            readClassicInt(in, value);
        skipLine(in);
    }
    // Only a failed read or a broken stream count: ending at the end of the
    // file without a line end is fine.
    return !in.fail() && !in.bad();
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
