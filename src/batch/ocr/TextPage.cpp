/*
 * Keeps a page's text as a tree of blocks, lines, words and characters, measures and prunes it,
 * and reads and writes it as plain text, as binary records and as a compressed stream. The levels
 * share their code through templates that reach the next level down by childrenOf, with the
 * characters ending each recursion. A negative average or accumulated size means not computed yet;
 * adding or removing children does not reset it. Binary reading builds fresh elements and takes
 * them over only when they are whole, while plain text reading fills its target as it goes.
 * Writers store counts in 16 bits, so fitsStreams has to hold before a page is written.
 */
#include "batch/ocr/TextPage.h"

#include "batch/geometry/IntConversions.h"
#include "batch/imageanalysis/Ccx.h"
#include "utility/ByteCursor.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <istream>
#include <ostream>
#include <type_traits>

namespace Ocr {

namespace {

// One pointer for the whole process, not owned here. While it is null, removeEmptyBlocks moves and
// drops blocks without telling the structure tables.
StructureTableLinks* structureTableLinks = nullptr;

// Counts and text lengths are signed 16-bit in every stream.
const size_t MaximumStreamCount = 32767;
// Every record but the page takes at least a box and a count.
const uint64_t MinimumRecordSize = 18;
// Deflate never inflates more than this per stored byte.
const uint64_t MaximumInflationRatio = 1032;
// Stored bytes are read in pieces, so a false length allocates little.
const uint64_t StoredChunkSize = 64 * 1024;

// These overloads let one template serve each level. They have to stand before the templates that
// call them, since argument-dependent lookup does not search an unnamed namespace.
std::vector<TextChar>& childrenOf(TextWord& word)
{
    return word.chars;
}
std::vector<TextWord>& childrenOf(TextLine& line)
{
    return line.words;
}
std::vector<TextLine>& childrenOf(TextBlock& block)
{
    return block.lines;
}
const std::vector<TextChar>& childrenOf(const TextWord& word)
{
    return word.chars;
}
const std::vector<TextWord>& childrenOf(const TextLine& line)
{
    return line.words;
}
const std::vector<TextLine>& childrenOf(const TextBlock& block)
{
    return block.lines;
}

bool readShort(Utility::ByteCursor& cursor, bool bigEndian, int16_t& value)
{
    return bigEndian ? cursor.readBigEndianInt16(value) : cursor.readInt16(value);
}

bool readFloatValue(Utility::ByteCursor& cursor, bool bigEndian, float& value)
{
    if (!bigEndian)
        return cursor.readFloat(value);
    // The four bytes are read as an integer to put them in order, then copied bit by bit; a cast
    // would convert the number instead.
    int32_t bits = 0;
    if (!cursor.readBigEndianInt32(bits))
        return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

// A count that is not negative and announces no more records than fit in
// what is left.
bool readCount(Utility::ByteCursor& cursor, bool bigEndian, int16_t& count)
{
    // With 40 bytes left at most 40 / 18 = 2 records can follow, so a count of 3 fails here,
    // before any of them is read.
    return readShort(cursor, bigEndian, count) && count >= 0
           && static_cast<uint64_t>(count) <= cursor.remaining() / MinimumRecordSize;
}

// Children read before a failure stay in the vector, so the callers pass one they can throw away.
template <class Child> bool readChildren(Utility::ByteCursor& cursor, bool bigEndian, std::vector<Child>& children)
{
    int16_t count = 0;
    if (!readCount(cursor, bigEndian, count))
        return false;
    for (int16_t i = 0; i < count; ++i) {
        Child child;
        if (!child.read(cursor, bigEndian))
            return false;
        children.push_back(std::move(child));
    }
    return true;
}

// Reads one record into a fresh element and, when it is whole, gives the
// element its box and appends the children; the cursor goes back on failure.
template <class Element> bool readAppending(Element& element, Utility::ByteCursor& cursor, bool bigEndian)
{
    const uint64_t start = cursor.position();
    Element read;
    if (!read.read(cursor, bigEndian)) {
        cursor.seek(start);
        return false;
    }
    // The box is replaced but the children are added to those already there. Cached sizes stay, so
    // they no longer cover all children if they were computed before.
    element.SetBBox(read.x0, read.y0, read.x1, read.y1);
    auto& children = childrenOf(element);
    for (auto& child : childrenOf(read))
        children.push_back(std::move(child));
    return true;
}

// Ends the recursion of the template below: for a character this plain function wins over the
// template.
bool fitsStream(const TextChar& c)
{
    return c.text.size() <= MaximumStreamCount;
}

template <class Element> bool fitsStream(const Element& element)
{
    const auto& children = childrenOf(element);
    // A count of 40000 would be written as -25536, which readCount refuses.
    if (children.size() > MaximumStreamCount)
        return false;
    for (const auto& child : children)
        if (!fitsStream(child))
            return false;
    return true;
}

// The unweighted mean of the children's averages; every child counts in
// the divisor, also one without an average.
template <class Element> void averageOfChildren(Element& element)
{
    auto& children = childrenOf(element);
    // Without children the old value stays, so an average never computed remains negative.
    if (children.empty())
        return;
    float sum = 0;
    for (auto& child : children) {
        // A child without children stays negative after this and adds nothing: averages of 10 and
        // none give 10 / 2 = 5.
        if (child.avgCharSize < 0)
            child.CalcAvgCharSize();
        if (child.avgCharSize >= 0)
            sum += child.avgCharSize;
    }
    element.avgCharSize = sum / static_cast<float>(children.size());
}

template <class Element> void accumulateChildren(Element& element)
{
    // Starting from zero also marks an empty element as computed, since only a negative size asks
    // for the work.
    element.accumulatedCharSize = 0;
    element.accumulatedCharCount = 0;
    for (auto& child : childrenOf(element)) {
        // The call fills the child's size and count together, so it has to come before both are
        // added.
        if (child.accumulatedCharSize < 0)
            child.calcAccumulatedCharSize();
        element.accumulatedCharSize += child.accumulatedCharSize;
        element.accumulatedCharCount += child.accumulatedCharCount;
    }
}

// The nearest character over the children (the first on ties).
template <class Children> TextChar* closestOfChildren(Children& children, const BasicBox<float>& query, float& distance)
{
    TextChar* closest = nullptr;
    for (auto& child : children) {
        float childDistance = 0;
        TextChar* c = child.findClosestChar(query, childDistance);
        // The test for no closest yet comes first, so the caller's starting distance does not
        // matter. distance is written only when a character is found.
        if (c && (!closest || childDistance < distance)) {
            closest = c;
            distance = childDistance;
        }
    }
    return closest;
}

// Line and block: only an element closer to query than its recomputed
// average character size is searched.
template <class Element> TextChar* closestWhenNear(Element& element, const BasicBox<float>& query, float& distance)
{
    // Refreshed on each query, but only for this element: children with an average already cached
    // enter the mean with that value.
    element.CalcAvgCharSize();
    // With an average of 12, a box at distance 12 is no longer searched. The negated test also
    // turns away a distance or average that is not a number.
    if (!(query.Abs_Dist(element.getBox()) < element.avgCharSize))
        return nullptr;
    return closestOfChildren(childrenOf(element), query, distance);
}

// Keeps the selected children in order; a child asked is pruned itself.
template <class Children> void keepSelected(Children& children, const SelectionPolygons& polygons)
{
    size_t kept = 0;
    // Packs the kept children to the front: with 1 and 3 selected out of 0 to 3, child 1 moves to
    // 0, child 3 to 1, and the last two places are erased.
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i].isSelected(polygons)) {
            // Moving an element onto itself could lose its text or children.
            if (kept != i)
                children[kept] = std::move(children[i]);
            ++kept;
        }
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(kept), children.end());
}

template <class Children> std::string joinTexts(const Children& children, const char* separator)
{
    std::string text;
    for (size_t i = 0; i < children.size(); ++i) {
        if (i > 0)
            text += separator;
        text += children[i].getText();
    }
    return text;
}

// The pointer leads into the vector and holds only until the vector grows, shrinks or is
// reordered. An index out of range, also a negative one, gives null.
template <class Children> typename Children::value_type* childAt(Children& children, int i)
{
    return i >= 0 && static_cast<size_t>(i) < children.size() ? &children[static_cast<size_t>(i)] : nullptr;
}

// An unsigned decimal number of the stream's framing, then its line end.
bool readLength(std::istream& in, uint64_t& value)
{
    std::string digits;
    // Nineteen digits are at most 9999999999999999999, which still fits in 64 bits, so the sum
    // below cannot overflow.
    if (!(in >> digits) || digits.empty() || digits.size() > 19)
        return false;
    value = 0;
    for (char digit : digits) {
        // The number is taken as text because reading it directly into an unsigned value would
        // accept a minus sign.
        if (!std::isdigit(static_cast<unsigned char>(digit)))
            return false;
        value = value * 10 + static_cast<uint64_t>(digit - '0');
    }
    // Takes exactly one character. Skipping white space here could swallow the first stored bytes,
    // which follow the second length directly.
    return in.get() == '\n';
}

// Exactly size bytes, read in pieces so that a false size fails at the
// stream's end instead of allocating.
bool readStored(std::istream& in, uint64_t size, std::vector<unsigned char>& bytes)
{
    // Expects bytes to be empty, as its size is the progress so far. A claim of a gigabyte with
    // ten bytes behind it allocates one piece of 65536 bytes and fails.
    while (bytes.size() < size) {
        const size_t offset = bytes.size();
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(StoredChunkSize, size - offset));
        bytes.resize(offset + piece);
        in.read(reinterpret_cast<char*>(bytes.data() + offset), static_cast<std::streamsize>(piece));
        if (in.gcount() != static_cast<std::streamsize>(piece))
            return false;
    }
    return true;
}

} // namespace

// Keeps the pointer without owning it, so links has to outlive its use here; null switches the
// updates off.
void setStructureTableLinks(StructureTableLinks* links)
{
    structureTableLinks = links;
}

StructureTableLinks* getStructureTableLinks()
{
    return structureTableLinks;
}

// ---- ByteSink -------------------------------------------------------------------------

void ByteSink::putInt16(int16_t value)
{
    // Going through the unsigned type makes the shift well defined for negative values: -2 becomes
    // the bytes FF FE, high byte first.
    const uint16_t bits = static_cast<uint16_t>(value);
    bytes.push_back(static_cast<unsigned char>(bits >> 8));
    bytes.push_back(static_cast<unsigned char>(bits & 0xff));
}

void ByteSink::putInt32(int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    // The shifts 24, 16, 8 and 0 put the highest byte first: 0x01020304 is written as 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<unsigned char>((bits >> shift) & 0xff));
}

void ByteSink::putFloat(float value)
{
    int32_t bits = 0;
    // Copies the bit pattern, the inverse of the big-endian branch of readFloatValue, so a value
    // survives writing and reading unchanged.
    std::memcpy(&bits, &value, sizeof bits);
    putInt32(bits);
}

void ByteSink::putText(const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// ---- TextBox --------------------------------------------------------------------------

void TextBox::GetBBox(float* xa, float* ya, float* xb, float* yb) const
{
    // A caller may pass null for a side it does not need.
    if (xa)
        *xa = x0;
    if (ya)
        *ya = y0;
    if (xb)
        *xb = x1;
    if (yb)
        *yb = y1;
}

BasicBox<float> TextBox::getBox() const
{
    return BasicBox<float>(BasicPoint<float>(x0, y0), BasicPoint<float>(x1, y1));
}

BasicBox<int> TextBox::GetBBox() const
{
    return BasicBox<int>(BasicPoint<int>(Geometry::roundToInt(x0), Geometry::roundToInt(y0)),
                         BasicPoint<int>(Geometry::roundToInt(x1), Geometry::roundToInt(y1)));
}

void TextBox::SetBBox(float xa, float ya, float xb, float yb)
{
    x0 = xa;
    y0 = ya;
    x1 = xb;
    y1 = yb;
}

void TextBox::SetBBox(const BasicBox<int>& box)
{
    SetBBox(static_cast<float>(box.xMin), static_cast<float>(box.yMin), static_cast<float>(box.xMax),
            static_cast<float>(box.yMax));
}

// A coarse test against the enclosing boxes of the polygons, for elements with children; the
// characters are tested against the outlines in TextChar::isSelected. An empty selection selects
// everything.
bool TextBox::touchesSelection(const SelectionPolygons& polygons) const
{
    if (polygons.empty())
        return true;
    const BasicBox<int> box = GetBBox();
    for (const BasicPolygon<int>& polygon : polygons) {
        // An enclosing box less than 1 wide is taken as not computed yet and is filled in here.
        // The difference is taken in 64 bits because that of two int values can overflow.
        if (static_cast<long long>(polygon.enclosingBox.xMax) - polygon.enclosingBox.xMin < 1)
            polygon.calcEnclosingBox();
        if (box.Abs_Dist(polygon.enclosingBox) == 0)
            return true;
    }
    return false;
}

bool TextBox::readBox(Utility::ByteCursor& cursor, bool bigEndian)
{
    float values[4];
    // The four values are collected first, so a stream that ends within them leaves the old box in
    // place.
    for (float& value : values)
        if (!readFloatValue(cursor, bigEndian, value))
            return false;
    SetBBox(values[0], values[1], values[2], values[3]);
    return true;
}

void TextBox::writeBox(ByteSink& sink) const
{
    // The order x0, y0, x1, y1 is the one readBox expects.
    for (float value : {x0, y0, x1, y1})
        sink.putFloat(value);
}

void TextBox::saveBox(std::ostream& out) const
{
    // The closing space keeps the box apart from the count or text written next.
    out << x0 << ' ' << y0 << ' ' << x1 << ' ' << y1 << ' ';
}

bool TextBox::loadBox(std::istream& in)
{
    // Reads straight into the members, so a failure part of the way leaves the box partly changed.
    return static_cast<bool>(in >> x0 >> y0 >> x1 >> y1);
}

// ---- TextChar -------------------------------------------------------------------------

TextChar::TextChar(const std::string& textIn, float x0In, float y0In, float x1In, float y1In)
    : TextBox(x0In, y0In, x1In, y1In), text(textIn)
{
}

TextChar::TextChar(char c, float x0In, float y0In, float x1In, float y1In) : TextBox(x0In, y0In, x1In, y1In), text(1, c)
{
}

// The longer side stands for the size, so a narrow letter 3 wide and 10 high counts as 10.
float TextChar::size() const
{
    return std::max(x1 - x0, y1 - y0);
}

BasicPoint<float> TextChar::getCenter() const
{
    return BasicPoint<float>((x0 + x1) / 2, (y0 + y1) / 2);
}

// Decides in three steps: a very short segment passes, then one with an end in the box, and last
// the unbounded line through a and b is tested against the four corners.
bool TextChar::passThrough(const BasicPoint<float>& a, const BasicPoint<float>& b) const
{
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    // Squared length against 16: a segment up to 4 long passes for every character, wherever it
    // lies.
    if (dx * dx + dy * dy <= 16)
        return true;
    const BasicBox<float> box = getBox();
    for (const BasicPoint<float>* p : {&a, &b})
        if (box.xMin <= p->x && p->x <= box.xMax && box.yMin <= p->y && p->y <= box.yMax)
            return true;
    // The corners go round the box, so neighbours in the array are neighbours on the outline.
    const BasicPoint<float> corners[4] = {BasicPoint<float>(box.xMin, box.yMax), BasicPoint<float>(box.xMax, box.yMax),
                                          BasicPoint<float>(box.xMax, box.yMin), BasicPoint<float>(box.xMin, box.yMin)};
    double s[4];
    // The sign tells on which side of the line a corner lies, and zero means on it.
    for (int i = 0; i < 4; ++i)
        s[i] = (static_cast<double>(corners[i].y) - a.y) * dx - (static_cast<double>(corners[i].x) - a.x) * dy;
    // The line misses only if all neighbouring corners share a side. For a box from 0 to 10 and a
    // line from (-5, 5) to (20, 5) the values are 125, 125, -125, -125; the second and third
    // differ in sign, so it passes.
    return !(s[0] * s[1] > 0 && s[0] * s[3] > 0 && s[1] * s[2] > 0 && s[2] * s[3] > 0);
}

bool TextChar::isSelected(const SelectionPolygons& polygons) const
{
    if (polygons.empty())
        return true;
    // Adding a half before truncating rounds positive values: sides at 10 and 15 give 12.5 + 0.5 =
    // 13.
    const BasicPoint<int> centre(Geometry::truncateToInt((static_cast<double>(x0) + x1) / 2 + 0.5),
                                 Geometry::truncateToInt((static_cast<double>(y0) + y1) / 2 + 0.5));
    for (const BasicPolygon<int>& polygon : polygons)
        if (polygon.isPointInside(centre))
            return true;
    return false;
}

long TextChar::GetByteSize() const
{
    // Four floats and a 16-bit length make the 18 fixed bytes, so the text OH takes 20. This has
    // to agree with WriteBuffer.
    return static_cast<long>(MinimumRecordSize + text.size());
}

void TextChar::WriteBuffer(ByteSink& sink) const
{
    writeBox(sink);
    // The cast keeps lengths only up to 32767. Nothing is checked here; fitsStreams tells
    // beforehand whether all texts and counts of the page fit.
    sink.putInt16(static_cast<int16_t>(text.size()));
    sink.putText(text);
}

bool TextChar::read(Utility::ByteCursor& cursor, bool bigEndian)
{
    int16_t length = 0;
    // The length is compared with what is left before the text is resized, so a false length
    // allocates nothing.
    if (!readBox(cursor, bigEndian) || !readShort(cursor, bigEndian, length) || length < 0
        || static_cast<uint64_t>(length) > cursor.remaining())
        return false;
    text.resize(static_cast<size_t>(length));
    return length == 0 || cursor.readBytes(&text[0], static_cast<uint64_t>(length));
}

// Reads the big-endian order that WriteBuffer writes, while readBuffer takes the other one. Both
// go through a fresh character, so a failure leaves this one unchanged, but the cursor is not
// moved back.
bool TextChar::ReadBuffer(Utility::ByteCursor& cursor)
{
    TextChar read;
    if (!read.read(cursor, true))
        return false;
    *this = read;
    return true;
}

bool TextChar::readBuffer(Utility::ByteCursor& cursor)
{
    TextChar read;
    if (!read.read(cursor, false))
        return false;
    *this = read;
    return true;
}

void TextChar::Save(std::ostream& out) const
{
    saveBox(out);
    out << text << '\n';
    out.flush();
}

bool TextChar::Read(std::istream& in)
{
    return loadBox(in) && static_cast<bool>(in >> text);
}

// ---- TextParent -----------------------------------------------------------------------

template <class Self, class Child> std::string TextParent<Self, Child>::getText() const
{
    return joinTexts(childrenOf(self()), Self::TextSeparator);
}

// The caller owns the copy and has to release it with delete[]. The extra byte holds the closing
// zero.
template <class Self, class Child> char* TextParent<Self, Child>::getTextC() const
{
    const std::string text = getText();
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Computes once and then returns the kept value, even if the children have changed since. An
// element without children gives a negative result.
template <class Self, class Child> float TextParent<Self, Child>::GetAvgCharSize()
{
    if (avgCharSize < 0)
        self().CalcAvgCharSize();
    return avgCharSize;
}

// Goes by the same rule as the average. The matching count is filled by the same computation, so
// it is valid only after this call.
template <class Self, class Child> float TextParent<Self, Child>::getAccumulatedCharSize()
{
    if (accumulatedCharSize < 0)
        self().calcAccumulatedCharSize();
    return accumulatedCharSize;
}

template <class Self, class Child> TextChar* TextParent<Self, Child>::FindClosestChar(const BasicBox<float>& query)
{
    float distance = 0;
    return self().findClosestChar(query, distance);
}

// Asking also prunes: children outside the selection are removed from the element. It returns true
// when some child is left, so a box that touches the selection is not enough.
template <class Self, class Child> bool TextParent<Self, Child>::isSelected(const SelectionPolygons& polygons)
{
    if (polygons.empty())
        return true;
    // Without a touch the children stay as they are, since the parent drops the whole element.
    if (!touchesSelection(polygons))
        return false;
    auto& children = childrenOf(self());
    keepSelected(children, polygons);
    return !children.empty();
}

template <class Self, class Child> long TextParent<Self, Child>::GetByteSize() const
{
    // Starts with the element's own box and count. A word with the characters O and H takes 18 +
    // 19 + 19 = 56 bytes.
    long size = MinimumRecordSize;
    for (const Child& child : childrenOf(self()))
        size += child.GetByteSize();
    return size;
}

// Writes box, count and then each child in full, the order that read follows. A change to the
// layout has to be made in both and in GetByteSize.
template <class Self, class Child> void TextParent<Self, Child>::WriteBuffer(ByteSink& sink) const
{
    writeBox(sink);
    const std::vector<Child>& children = childrenOf(self());
    sink.putInt16(static_cast<int16_t>(children.size()));
    for (const Child& child : children)
        child.WriteBuffer(sink);
}

// Fills the element in place and may leave it half read, so ReadBuffer and readBuffer run it on a
// fresh one.
template <class Self, class Child> bool TextParent<Self, Child>::read(Utility::ByteCursor& cursor, bool bigEndian)
{
    return readBox(cursor, bigEndian) && readChildren(cursor, bigEndian, childrenOf(self()));
}

// Merges one record into this element through readAppending: a new box, but children added to the
// old ones.
template <class Self, class Child> bool TextParent<Self, Child>::ReadBuffer(Utility::ByteCursor& cursor)
{
    return readAppending(self(), cursor, true);
}

template <class Self, class Child> bool TextParent<Self, Child>::readBuffer(Utility::ByteCursor& cursor)
{
    return readAppending(self(), cursor, false);
}

template <class Self, class Child> void TextParent<Self, Child>::Save(std::ostream& out) const
{
    saveBox(out);
    const std::vector<Child>& children = childrenOf(self());
    // Narrowed to 16 bits without a check; TextPage::Save tests the whole page before it starts.
    out << static_cast<short>(children.size()) << '\n';
    for (const Child& child : children)
        child.Save(out);
    // Words end with their last character's line.
    if (!std::is_same<Self, TextWord>::value)
        out << '\n';
}

// Adds to the children already there. On failure those read so far stay; a negative count reads as
// no children.
template <class Self, class Child> bool TextParent<Self, Child>::Read(std::istream& in)
{
    short count = 0;
    if (!loadBox(in) || !(in >> count))
        return false;
    std::vector<Child>& children = childrenOf(self());
    for (short i = 0; i < count; ++i) {
        Child child;
        if (!child.Read(in))
            return false;
        children.push_back(std::move(child));
    }
    return true;
}

template <class Self, class Child> void TextGroup<Self, Child>::CalcAvgCharSize()
{
    averageOfChildren(static_cast<Self&>(*this));
}

template <class Self, class Child> void TextGroup<Self, Child>::calcAccumulatedCharSize()
{
    accumulateChildren(static_cast<Self&>(*this));
}

template <class Self, class Child>
TextChar* TextGroup<Self, Child>::findClosestChar(const BasicBox<float>& query, float& distance)
{
    return closestWhenNear(static_cast<Self&>(*this), query, distance);
}

// The template members are defined in this source file, so other files link to the instances made
// here. TextWord has no TextGroup line because it brings its own size and distance methods.
template class TextParent<TextWord, TextChar>;
template class TextParent<TextLine, TextWord>;
template class TextParent<TextBlock, TextLine>;
template class TextGroup<TextLine, TextWord>;
template class TextGroup<TextBlock, TextLine>;

// ---- TextWord -------------------------------------------------------------------------

TextChar* TextWord::getChar(int i)
{
    return childAt(chars, i);
}

void TextWord::CalcAvgCharSize()
{
    // The average stays negative for a word without characters, which averageOfChildren then
    // counts as zero.
    if (chars.empty())
        return;
    float sum = 0;
    for (const TextChar& c : chars)
        sum += c.size();
    avgCharSize = sum / static_cast<float>(chars.size());
}

void TextWord::calcAccumulatedCharSize()
{
    accumulatedCharSize = 0;
    accumulatedCharCount = 0;
    for (const TextChar& c : chars) {
        const float size = c.size();
        // Characters smaller than 7 are left out of both sum and count. Sizes 10, 5 and 12
        // accumulate to 22 over 2, while CalcAvgCharSize takes all three and gets 9.
        if (size >= 7) {
            accumulatedCharSize += size;
            ++accumulatedCharCount;
        }
    }
}

// Unlike lines and blocks, a word has no limit on the distance: it gives its nearest character,
// the first on ties, and null only when it is empty.
TextChar* TextWord::findClosestChar(const BasicBox<float>& query, float& distance)
{
    TextChar* closest = nullptr;
    for (TextChar& c : chars) {
        const float d = query.Abs_Dist(c.getBox());
        if (!closest || d < distance) {
            closest = &c;
            distance = d;
        }
    }
    return closest;
}

// ---- TextLine -------------------------------------------------------------------------

TextWord* TextLine::getWord(int i)
{
    return childAt(words, i);
}

int TextLine::charCount() const
{
    int count = 0;
    for (const TextWord& word : words)
        count += word.charCount();
    return count;
}

int TextLine::charCount(int i) const
{
    return i >= 0 && i < wordCount() ? words[static_cast<size_t>(i)].charCount() : 0;
}

// ---- TextBlock ------------------------------------------------------------------------

TextBlock::TextBlock(TextBlock&& other) noexcept
    : TextGroup(other), lines(std::move(other.lines)), graphical(other.graphical),
      displayTexts(std::move(other.displayTexts)), rgroupBlock(other.rgroupBlock),
      molecules(std::move(other.molecules)), mRgroupDefinitions(std::move(other.mRgroupDefinitions))
{
}

// This and the move constructor name the members one by one, so a new member has to be added to
// both or it is lost in a move.
TextBlock& TextBlock::operator=(TextBlock&& other) noexcept
{
    if (this != &other) {
        TextBox::operator=(other);
        TextSizes::operator=(other);
        lines = std::move(other.lines);
        graphical = other.graphical;
        displayTexts = std::move(other.displayTexts);
        rgroupBlock = other.rgroupBlock;
        molecules = std::move(other.molecules);
        mRgroupDefinitions = std::move(other.mRgroupDefinitions);
    }
    return *this;
}

TextLine* TextBlock::getLine(int i)
{
    return childAt(lines, i);
}

int TextBlock::wordCount() const
{
    int count = 0;
    for (const TextLine& line : lines)
        count += line.wordCount();
    return count;
}

int TextBlock::charCount() const
{
    int count = 0;
    for (const TextLine& line : lines)
        count += line.charCount();
    return count;
}

int TextBlock::wordCount(int i) const
{
    return i >= 0 && i < lineCount() ? lines[static_cast<size_t>(i)].wordCount() : 0;
}

int TextBlock::charCount(int i) const
{
    return i >= 0 && i < lineCount() ? lines[static_cast<size_t>(i)].charCount() : 0;
}

// Appends to out without clearing it. The pointers lead into the words' vectors and hold until
// those change.
void TextBlock::getTextChars(std::list<TextChar*>& out)
{
    for (TextLine& line : lines)
        for (TextWord& word : line.words)
            for (TextChar& c : word.chars)
                if (c.hasText())
                    out.push_back(&c);
}

void TextBlock::CalcDisplayText()
{
    displayTexts.clear();
    for (const TextLine& line : lines) {
        std::string text;
        // Each word is followed by a space, so the display text ends in one, also after the last
        // word.
        for (const TextWord& word : line.words)
            text += word.getText() + " ";
        displayTexts.emplace_back(text,
                                  BasicPoint<int>(Geometry::truncateToInt(line.x0), Geometry::truncateToInt(line.y0)));
    }
}

// Asking for the other kind of block gives 0, so the page can add up all blocks without mixing
// text and drawings.
float TextBlock::getAccumulatedCharSize(bool graphicalIn)
{
    if (graphicalIn != graphical)
        return 0;
    if (accumulatedCharSize < 0)
        calcAccumulatedCharSize();
    return accumulatedCharSize;
}

// Computes nothing itself: getAccumulatedCharSize has to be called first to fill the count.
int TextBlock::getAccumulatedCharCount(bool graphicalIn) const
{
    return graphicalIn == graphical ? accumulatedCharCount : 0;
}

// Null and a table already in the list are ignored. The list does not own the tables; removing one
// from it does not delete it.
void TextBlock::AddMolecule(ChemStrucTable* table)
{
    if (table && !IsConnectedToMolecule(table))
        molecules.push_back(table);
}

void TextBlock::RemoveMolecule(ChemStrucTable* table)
{
    const auto found = std::find(molecules.begin(), molecules.end(), table);
    if (found != molecules.end())
        molecules.erase(found);
}

void TextBlock::ReplaceMolecule(ChemStrucTable* table, ChemStrucTable* replacement)
{
    const auto found = std::find(molecules.begin(), molecules.end(), table);
    // Written in place, so the order of the list stays; an unknown table changes nothing.
    if (found != molecules.end())
        *found = replacement;
}

bool TextBlock::IsConnectedToMolecule(ChemStrucTable* table) const
{
    return std::find(molecules.begin(), molecules.end(), table) != molecules.end();
}

// ---- TextPage -------------------------------------------------------------------------

TextPage::~TextPage()
{
    freeBuffer();
}

int TextPage::textBlockCount() const
{
    return static_cast<int>(
        std::count_if(blocks.begin(), blocks.end(), [](const TextBlock& b) { return !b.graphical; }));
}

int TextPage::graphicalBlockCount() const
{
    return blockCount() - textBlockCount();
}

TextBlock* TextPage::getBlock(int i)
{
    return childAt(blocks, i);
}

// Gives the first block that query covers by at least nine tenths in both directions; query itself
// may be far larger.
TextBlock* TextPage::getBlock(const BasicBox<int>& query)
{
    for (TextBlock& block : blocks) {
        const BasicBox<int> box = block.GetBBox();
        // Both ends belong to the box, hence the 1: from 0 to 99 is 100 wide and needs an overlap
        // of 90. Doubles avoid integer overflow.
        const double width = static_cast<double>(box.xMax) - box.xMin + 1;
        const double height = static_cast<double>(box.yMax) - box.yMin + 1;
        if (box.XIntersection(query) >= 0.9 * width && box.YIntersection(query) >= 0.9 * height)
            return &block;
    }
    return nullptr;
}

// The pointers lead into blocks and are void once blocks are added, removed or moved.
std::list<TextBlock*> TextPage::GetGraphicalBlocks()
{
    std::list<TextBlock*> graphicalBlocks;
    for (TextBlock& block : blocks)
        if (block.graphical)
            graphicalBlocks.push_back(&block);
    return graphicalBlocks;
}

void TextPage::removeGraphicalBlocks()
{
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(), [](const TextBlock& b) { return b.graphical; }),
                 blocks.end());
}

// Fills each gap with the last block instead of shifting the rest, so few tables need new links
// but the order changes: A, empty, C, D becomes A, D, C.
void TextPage::removeEmptyBlocks()
{
    size_t i = 0;
    while (i < blocks.size()) {
        if (!blocks[i].lines.empty()) {
            ++i;
            continue;
        }
        TextBlock* hole = &blocks[i];
        // Has to come before the gap is overwritten, because the assignment replaces the list of
        // tables to tell.
        if (structureTableLinks)
            for (ChemStrucTable* table : hole->molecules)
                structureTableLinks->removeTextBlock(table, hole);
        TextBlock* last = &blocks.back();
        if (last != hole) {
            *hole = *last;
            // The tables still know the moved block by its old address, which pop_back is about to
            // end.
            if (structureTableLinks)
                for (ChemStrucTable* table : hole->molecules)
                    structureTableLinks->replaceTextBlock(table, last, hole);
        }
        // i stays where it is, so the block moved into the gap is looked at next and may be empty
        // too.
        blocks.pop_back();
    }
}

void TextPage::CalcDisplayTexts()
{
    for (TextBlock& block : blocks)
        block.CalcDisplayText();
}

void TextPage::CalcAvgCharSize(bool graphical)
{
    if (blocks.empty())
        return;
    float size = 0;
    long long count = 0;
    for (TextBlock& block : blocks)
        if (block.graphical == graphical) {
            // This call has to come before the count is read, because it computes the count along
            // with the size.
            size += block.getAccumulatedCharSize(graphical);
            count += block.getAccumulatedCharCount(graphical);
        }
    (graphical ? avgGraphicalCharSize : avgTextCharSize) = count > 0 ? size / static_cast<float>(count) : 0;
}

// Computes when asked to or while the cache is negative. recompute renews only the page's mean;
// blocks with sums already cached add those again.
float TextPage::GetAvgCharSize(bool graphical, bool recompute)
{
    float& cache = graphical ? avgGraphicalCharSize : avgTextCharSize;
    if (recompute || cache < 0)
        CalcAvgCharSize(graphical);
    return cache;
}

bool TextPage::isCCXIn(const CCX& component) const
{
    const int left = component.xmin;
    const int top = component.ymin;
    // Pulled in by 2 on each side, so a component may stick out a little: one starting at 10 and
    // 20 wide is tested as 12 to 28.
    const BasicBox<int> shrunk(BasicPoint<int>(left + 2, top + 2),
                               BasicPoint<int>(left + component.width - 2, top + component.height - 2));
    for (const TextBlock& block : blocks) {
        const BasicBox<int> box = block.GetBBox();
        if (box.xMin <= shrunk.xMin && shrunk.xMax <= box.xMax && box.yMin <= shrunk.yMin && shrunk.yMax <= box.yMax)
            return true;
    }
    return false;
}

// Each block first applies its own limit of nearness, so the result is null when no block is close
// enough.
TextChar* TextPage::FindClosestChar(const BasicBox<float>& query)
{
    float distance = 0;
    return closestOfChildren(blocks, query, distance);
}

void TextPage::removeUnselectedText(const SelectionPolygons& polygons)
{
    // An empty selection means everything, so nothing is removed.
    if (!polygons.empty())
        keepSelected(blocks, polygons);
}

// Looks at the number of blocks and then down to the length of each text. Save and SaveCompressed
// ask this first because the writers below them cast without a check.
bool TextPage::fitsStreams() const
{
    if (blocks.size() > MaximumStreamCount)
        return false;
    for (const TextBlock& block : blocks)
        if (!fitsStream(block))
            return false;
    return true;
}

long TextPage::GetByteSize() const
{
    // The 32-bit page id and the 16-bit block count.
    long size = 6;
    for (const TextBlock& block : blocks)
        size += block.GetByteSize();
    return size;
}

void TextPage::WriteBuffer(ByteSink& sink) const
{
    sink.putInt32(pageId);
    sink.putInt16(static_cast<int16_t>(blocks.size()));
    for (const TextBlock& block : blocks)
        block.WriteBuffer(sink);
}

// Adds the blocks read to those of the page and takes over the id. On failure the page is
// unchanged and the cursor is back at its start.
bool TextPage::ReadBuffer(Utility::ByteCursor& cursor)
{
    const uint64_t start = cursor.position();
    int32_t id = 0;
    std::vector<TextBlock> read;
    if (!cursor.readBigEndianInt32(id) || !readChildren(cursor, true, read)) {
        cursor.seek(start);
        return false;
    }
    pageId = id;
    for (TextBlock& block : read)
        blocks.push_back(std::move(block));
    return true;
}

bool TextPage::readBuffer(Utility::ByteCursor& cursor, int pageIdIn)
{
    const uint64_t start = cursor.position();
    int32_t id = pageIdIn;
    std::vector<TextBlock> read;
    // Only an id of -1 makes the stream supply one; with any other value the data has to begin at
    // the block count.
    if ((pageIdIn == -1 && !cursor.readInt32(id)) || !readChildren(cursor, false, read)) {
        cursor.seek(start);
        return false;
    }
    pageId = id;
    for (TextBlock& block : read)
        blocks.push_back(std::move(block));
    return true;
}

std::ostream& TextPage::Save(std::ostream& out) const
{
    // Tested before anything is written, so a page that does not fit leaves no partial output,
    // only the failed state of the stream.
    if (!fitsStreams()) {
        out.setstate(std::ios::failbit);
        return out;
    }
    out << pageId << '\n' << static_cast<short>(blocks.size()) << '\n';
    for (const TextBlock& block : blocks)
        block.Save(out);
    return out;
}

bool TextPage::Read(std::istream& in)
{
    int id = 0;
    short count = 0;
    if (!(in >> id >> count))
        return false;
    // The id and each whole block are taken over at once, so after a failure the page keeps what
    // was read up to there.
    pageId = id;
    for (short i = 0; i < count; ++i) {
        TextBlock block;
        if (!block.Read(in))
            return false;
        blocks.push_back(std::move(block));
    }
    // The stream holds no display texts, so they are made here for all blocks; ReadBuffer leaves
    // that to its caller.
    CalcDisplayTexts();
    return true;
}

// Writes the raw size, the stored size, each on its own line, then the stored bytes and a line
// end. The bytes are those of WriteBuffer, deflated if that helps.
std::ostream& TextPage::SaveCompressed(std::ostream& out) const
{
    if (!fitsStreams()) {
        out.setstate(std::ios::failbit);
        return out;
    }
    ByteSink sink;
    sink.bytes.reserve(static_cast<size_t>(GetByteSize()));
    WriteBuffer(sink);
    const uLong size = static_cast<uLong>(sink.bytes.size());
    // compressBound gives the most that compress can need, so the buffer cannot be too small.
    std::vector<unsigned char> packed(compressBound(size));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    if (compress(packed.data(), &packedSize, sink.bytes.data(), size) != Z_OK) {
        out.setstate(std::ios::failbit);
        return out;
    }
    // Data that does not shrink is stored as it is: 40 bytes that would pack into 45 are written
    // with both sizes 40, and equal sizes tell the reader not to inflate.
    const bool smaller = packedSize < size;
    const std::vector<unsigned char>& stored = smaller ? packed : sink.bytes;
    const uLong storedSize = smaller ? packedSize : size;
    out << size << '\n' << storedSize << '\n';
    out.write(reinterpret_cast<const char*>(stored.data()), static_cast<std::streamsize>(storedSize));
    out << '\n';
    return out;
}

// Returns the number of blocks read, not the page's total, or -1 on failure. The page changes only
// on success, but the stream is not moved back.
int TextPage::ReadCompressed(std::istream& in)
{
    uint64_t size = 0;
    uint64_t storedSize = 0;
    // Even an empty page takes 6 bytes, and the writer does not store more than the raw size. The
    // last test keeps the casts to zlib's unsigned long exact where that has 32 bits.
    if (!readLength(in, size) || !readLength(in, storedSize) || size < 6 || storedSize > size || size > ULONG_MAX)
        return -1;
    // Deflate cannot expand beyond its ratio; a larger claim is false.
    if (storedSize < size && (size + MaximumInflationRatio - 1) / MaximumInflationRatio > storedSize)
        return -1;
    // A raw size of 1000000 gets this far only with at least 969 stored bytes, so the buffer
    // inflated into stays in proportion to data really read.
    std::vector<unsigned char> stored;
    if (!readStored(in, storedSize, stored))
        return -1;
    std::vector<unsigned char> raw;
    if (storedSize < size) {
        raw.resize(static_cast<size_t>(size));
        // On input the room in raw, on output the bytes produced. Data that inflates to less than
        // the announced size fails the comparison below.
        uLongf inflated = static_cast<uLongf>(size);
        if (uncompress(raw.data(), &inflated, stored.data(), static_cast<uLong>(storedSize)) != Z_OK
            || inflated != size)
            return -1;
    } else {
        raw.swap(stored);
    }
    // The line end after the data is taken if present; its absence is no error.
    if (in.peek() == '\n')
        in.get();
    Utility::ByteCursor cursor(raw.data(), raw.size());
    TextPage read;
    // Bytes left over after the last block mean that sizes and content disagree, so the page is
    // refused as a whole.
    if (!read.ReadBuffer(cursor) || !cursor.atEnd())
        return -1;
    pageId = read.pageId;
    for (TextBlock& block : read.blocks)
        blocks.push_back(std::move(block));
    return read.blockCount();
}

} // namespace Ocr
