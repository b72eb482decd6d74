#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace IO {
namespace Mdl {

// Fixed-width fields from a marker text such as "%>3s%<3s%>10.4fs%6.6s%s":
// "%>Ns" right-justifies the next value in N columns, "%<Ns" left-justifies
// it, "%Ns" is right-justified too, ".P" gives a text at most P characters
// or, before "f", a number with P decimals; "%s" writes the value unchanged
// and "%%" a percent sign. Anything else is copied. A value wider than its
// field is written in full and widens the line.
//
//   FixedWidthFormat("M  CHG%>3s") % 1 ... .str()
class FixedWidthFormat {
public:
    // Throws std::invalid_argument for a malformed marker.
    explicit FixedWidthFormat(const std::string& marker);

    // Throws std::out_of_range when every field already has its value.
    FixedWidthFormat& operator%(int value);
    FixedWidthFormat& operator%(long value);
    FixedWidthFormat& operator%(double value);
    FixedWidthFormat& operator%(const std::string& value);
    FixedWidthFormat& operator%(const char* value);

    // Fields without a value are written as blanks of their width.
    std::string str() const;
    int fieldCount() const;

private:
    enum Alignment { kRight, kLeft };

    struct Segment {
        std::string literal;     // copied text when isField is false
        bool isField = false;
        Alignment alignment = kRight;
        int width = 0;           // 0: as wide as the value
        int precision = -1;      // -1: none
        bool fixedPoint = false; // "f": numbers with precision decimals
        std::string value;
    };

    Segment& nextField();
    void setText(Segment& field, std::string text);

    std::vector<Segment> mSegments;
    size_t mNextField = 0;
};

std::ostream& operator<<(std::ostream& stream, const FixedWidthFormat& format);

} // namespace Mdl
} // namespace IO
