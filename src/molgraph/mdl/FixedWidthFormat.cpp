/*
 * Builds a line of fixed-width columns from a marker text and a chain of values. The constructor
 * splits the marker into literal and field segments, each operator% turns its value into text and
 * stores it in the next free field, and str pads the fields and joins them with the literals. The
 * position mNextField only moves forward, so a filled object cannot take a second set of values; a
 * new line needs a fresh object.
 */
#include "molgraph/mdl/FixedWidthFormat.h"

#include <cctype>
#include <cmath>
#include <iomanip>
#include <locale>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace IO {
namespace Mdl {

namespace {

// Reads the digits at pos; -1 when there are none.
int readNumber(const std::string& marker, size_t& pos)
{
    if (pos >= marker.size() || !std::isdigit(static_cast<unsigned char>(marker[pos])))
        return -1;
    int number = 0;
    while (pos < marker.size() && std::isdigit(static_cast<unsigned char>(marker[pos]))) {
        number = number * 10 + (marker[pos] - '0');
        // Tested after each digit, so number is at most 1000 before the next step and 10009 after
        // it, and cannot overflow. 1000 is accepted, 1001 throws.
        if (number > 1000)
            throw std::invalid_argument("field too wide in marker: " + marker);
        ++pos;
    }
    return number;
}

// A negative precision means none was given and yields 6 decimals. With 4 decimals, -0.00004 first
// becomes "-0.0000" and ends as "0.0000", while -0.5 keeps its sign as "-0.5000".
std::string formatFixedPoint(double value, int precision)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    // A point as the decimal separator whatever the global locale.
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << std::fixed << std::setprecision(precision < 0 ? 6 : precision) << value;
    std::string text = stream.str();
    // A value that rounds to zero is written without its sign.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

} // namespace

FixedWidthFormat::FixedWidthFormat(const std::string& marker)
{
    std::string literal;
    size_t pos = 0;
    while (pos < marker.size()) {
        char c = marker[pos];
        if (c != '%') {
            literal += c;
            ++pos;
            continue;
        }
        ++pos;
        if (pos < marker.size() && marker[pos] == '%') {
            literal += '%';
            ++pos;
            continue;
        }
        // Text gathered so far is closed as its own segment before the field, which keeps the
        // marker's order.
        if (!literal.empty()) {
            Segment text;
            text.literal = literal;
            mSegments.push_back(text);
            literal.clear();
        }
        // For "%>10.4fs" this gives right alignment, width 10, precision 4 and fixedPoint; the
        // parts are accepted only in this order, with the 's' last.
        Segment field;
        field.isField = true;
        if (pos < marker.size() && (marker[pos] == '>' || marker[pos] == '<')) {
            field.alignment = marker[pos] == '<' ? kLeft : kRight;
            ++pos;
        }
        int width = readNumber(marker, pos);
        field.width = width < 0 ? 0 : width;
        if (pos < marker.size() && marker[pos] == '.') {
            ++pos;
            field.precision = readNumber(marker, pos);
            if (field.precision < 0)
                throw std::invalid_argument("precision without digits in marker: " + marker);
        }
        if (pos < marker.size() && marker[pos] == 'f') {
            field.fixedPoint = true;
            ++pos;
        }
        if (pos >= marker.size() || marker[pos] != 's')
            throw std::invalid_argument("field without 's' in marker: " + marker);
        ++pos;
        mSegments.push_back(field);
    }
    if (!literal.empty()) {
        Segment text;
        text.literal = literal;
        mSegments.push_back(text);
    }
}

FixedWidthFormat::Segment& FixedWidthFormat::nextField()
{
    while (mNextField < mSegments.size() && !mSegments[mNextField].isField)
        ++mNextField;
    if (mNextField >= mSegments.size())
        throw std::out_of_range("more values than fields");
    // For "M  CHG%>3s" the literal is segment 0, so the first value goes to segment 1 and leaves
    // mNextField at 2; a second value then throws.
    return mSegments[mNextField++];
}

void FixedWidthFormat::setText(Segment& field, std::string text)
{
    // With 'f' the precision counts decimals, so text is cut only without it: "Benzene" in "%6.6s"
    // becomes "Benzen".
    if (!field.fixedPoint && field.precision >= 0 && text.size() > static_cast<size_t>(field.precision))
        text.resize(static_cast<size_t>(field.precision));
    field.value = text;
}

FixedWidthFormat& FixedWidthFormat::operator%(int value)
{
    return *this % static_cast<long>(value);
}

FixedWidthFormat& FixedWidthFormat::operator%(long value)
{
    Segment& field = nextField();
    if (field.fixedPoint) {
        field.value = formatFixedPoint(static_cast<double>(value), field.precision);
    } else {
        setText(field, std::to_string(value));
    }
    return *this;
}

FixedWidthFormat& FixedWidthFormat::operator%(double value)
{
    Segment& field = nextField();
    // Without 'f' a double gets 6 decimals, so 1.5 becomes "1.500000".
    field.value = formatFixedPoint(value, field.fixedPoint ? field.precision : 6);
    return *this;
}

FixedWidthFormat& FixedWidthFormat::operator%(const std::string& value)
{
    setText(nextField(), value);
    return *this;
}

FixedWidthFormat& FixedWidthFormat::operator%(const char* value)
{
    // A null pointer counts as empty text and still uses up its field.
    setText(nextField(), value ? std::string(value) : std::string());
    return *this;
}

std::string FixedWidthFormat::str() const
{
    std::string line;
    for (const Segment& segment : mSegments) {
        if (!segment.isField) {
            line += segment.literal;
            continue;
        }
        const std::string& value = segment.value;
        size_t width = static_cast<size_t>(segment.width);
        // Equal size belongs here too; past this test width exceeds the size, so the unsigned
        // subtraction below cannot wrap.
        if (value.size() >= width) {
            line += value;
        } else if (segment.alignment == kLeft) {
            line += value;
            line.append(width - value.size(), ' ');
        } else {
            line.append(width - value.size(), ' ');
            line += value;
        }
    }
    return line;
}

int FixedWidthFormat::fieldCount() const
{
    int count = 0;
    for (const Segment& segment : mSegments)
        if (segment.isField)
            ++count;
    return count;
}

std::ostream& operator<<(std::ostream& stream, const FixedWidthFormat& format)
{
    return stream << format.str();
}

} // namespace Mdl
} // namespace IO
