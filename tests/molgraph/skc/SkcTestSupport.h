/*
 * Provides byte-level helpers for sketch tests. A chainable builder appends records to one string,
 * free functions pass such strings through the reader or collect what the writer emits, and small
 * utilities turn ids and bytes into values that are easy to compare. The builder does not check
 * nesting, counts or codes, so malformed streams can be built as easily as valid ones.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "molgraph/ct/MolCT.h"
#include "molgraph/skc/IsisSketchFormat.h"

namespace SkcTest {

// Builds sketch streams record by record, little-endian, with lengths that
// count themselves and the payload.
class Stream {
public:
    Stream& record(unsigned tag, const std::string& payload)
    {
        // The two added bytes are the length field itself; the tag is not counted. An empty record
        // 20 is therefore 14 02 00, and a record 3 with kind 33 is 03 03 00 21.
        return recordWithLength(tag, static_cast<unsigned>(payload.size() + 2), payload);
    }
    // Writes the given length without comparing it to the payload, which lets a test declare a
    // length that is too short or too long.
    Stream& recordWithLength(unsigned tag, unsigned length, const std::string& payload)
    {
        u8(mBytes, tag);
        u16(mBytes, length);
        mBytes += payload;
        return *this;
    }
    Stream& raw(const std::string& bytes)
    {
        mBytes += bytes;
        return *this;
    }

    Stream& version(unsigned v = 4) { return record(1, byte(v)); }
    Stream& totObjs(unsigned n) { return record(2, word(n)); }
    Stream& obj(unsigned kind) { return record(3, byte(kind)); }
    Stream& mol() { return obj(12); }
    Stream& atom() { return obj(33); }
    Stream& bond() { return obj(32); }
    Stream& sgroup() { return obj(34); }
    Stream& begin() { return record(19, ""); }
    Stream& end() { return record(20, ""); }
    Stream& coords(float x, float y) { return record(22, f32(x) + f32(y)); }
    Stream& atomType(unsigned code) { return record(23, word(code)); }
    Stream& atomList(const std::vector<unsigned>& values)
    {
        // The word 275 comes first, then the number of values, then the values. For 6 and 7 the
        // payload is 13 01 02 00 06 00 07 00.
        std::string payload = word(275) + word(static_cast<unsigned>(values.size()));
        for (unsigned v : values)
            payload += word(v);
        return record(23, payload);
    }
    // The size is stored in one byte, so text must stay within 255 characters for the prefix to
    // match it.
    Stream& alias(const std::string& text) { return record(25, byte(static_cast<unsigned>(text.size())) + text); }
    Stream& charge(unsigned code) { return record(27, byte(code)); }
    Stream& radical(unsigned code) { return record(28, byte(code)); }
    Stream& mass(unsigned code) { return record(29, byte(code)); }
    Stream& hshow(unsigned code) { return record(98, byte(code)); }
    Stream& abbrev(const std::vector<int>& bonds)
    {
        std::string payload = byte(static_cast<unsigned>(bonds.size()));
        for (int b : bonds)
            payload += word(static_cast<unsigned>(b));
        return record(60, payload);
    }
    Stream& bondAtoms(int first, int second)
    {
        // Negative numbers are written as their low 16 bits, so -1 becomes FF FF.
        return record(39, word(static_cast<unsigned>(first)) + word(static_cast<unsigned>(second)));
    }
    Stream& bondType(unsigned code) { return record(40, byte(code)); }
    Stream& stereo(unsigned code) { return record(41, byte(code)); }
    Stream& sgType(unsigned code) { return record(54, byte(code)); }
    Stream& sgName(const std::string& text) { return record(52, byte(static_cast<unsigned>(text.size())) + text); }
    Stream& atchPt() { return record(61, ""); }
    Stream& sgAtch(const std::vector<std::pair<int, int>>& pairs)
    {
        // A pair count and a zero byte come first, then seven bytes per pair: two words and three
        // zero bytes. One pair gives 9 bytes of payload and a record length of 11.
        std::string payload = byte(static_cast<unsigned>(pairs.size())) + byte(0);
        for (const auto& p : pairs)
            payload += word(static_cast<unsigned>(p.first)) + word(static_cast<unsigned>(p.second)) +
                       std::string(3, '\0');
        return record(164, payload);
    }

    const std::string& str() const { return mBytes; }

    static std::string byte(unsigned v) { return std::string(1, static_cast<char>(v & 0xFF)); }
    static std::string word(unsigned v)
    {
        std::string out;
        u16(out, v);
        return out;
    }
    static std::string f32(float v)
    {
        std::uint32_t raw;
        // Copies the bits of the float, as a numeric conversion would lose the fraction. Shifting
        // then emits the low byte first whatever the host's byte order: 1.0 becomes 00 00 80 3F.
        std::memcpy(&raw, &v, 4);
        std::string out;
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<char>((raw >> shift) & 0xFF));
        return out;
    }

private:
    static void u8(std::string& out, unsigned v) { out.push_back(static_cast<char>(v & 0xFF)); }
    static void u16(std::string& out, unsigned v)
    {
        // Low byte first; u8 masks each part, so bits above the sixteenth are dropped.
        u8(out, v);
        u8(out, v >> 8);
    }

    std::string mBytes;
};

// Reads bytes into one table through the reader's whole cycle.
inline bool readSingle(const std::string& bytes, CT::MolCT& molCT)
{
    // Declared before the reader, so the stream is still alive when the reader is destroyed. The
    // stream and the target are both set before reading starts.
    std::istringstream in(bytes);
    IO::Isis::IsisSketchReader reader;
    reader.setStream(in);
    reader.setMolCT(molCT, true);
    return reader.readMolecule();
}

inline bool readList(const std::string& bytes, std::list<CT::MolCT>& molCTs)
{
    std::istringstream in(bytes);
    IO::Isis::IsisSketchReader reader;
    reader.setStream(in);
    // Hands over the caller's list, so the tables that were read remain after the reader is gone.
    reader.setMolCTList(&molCTs);
    return reader.readMolecule();
}

inline std::string write(const CT::MolCT& molCT, bool* result = nullptr)
{
    std::ostringstream out;
    IO::Isis::IsisSketchWriter writer;
    writer.setStream(out);
    writer.setMolCT(molCT, true);
    // The bytes are returned even when writing fails, so a caller who cares about failure must
    // pass result.
    bool written = writer.writeMolecule();
    if (result)
        *result = written;
    return out.str();
}

inline std::vector<int> atomIds(const CT::MolCT& molCT)
{
    // Keeps the table's own iteration order, without sorting, so comparisons also check that
    // order.
    std::vector<int> ids;
    CT::MolCT::AtomRangeType range = molCT.allAtoms();
    for (CT::MolCT::AtomIterator it = range.first; it != range.second; ++it)
        ids.push_back(*it);
    return ids;
}

inline std::vector<int> bondIds(const CT::MolCT& molCT)
{
    std::vector<int> ids;
    CT::MolCT::BondRangeType range = molCT.allBonds();
    for (CT::MolCT::BondIterator it = range.first; it != range.second; ++it)
        ids.push_back(*it);
    return ids;
}

// Hex with a blank between bytes, as the tests spell expected streams.
inline std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a plain char may be negative for bytes from 80 up, and c >> 4
    // would then index before the digits.
    for (unsigned char c : bytes) {
        if (!out.empty())
            out.push_back(' ');
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// A molecule: version, one molecule object and the body in its level.
inline Stream molecule(const Stream& body)
{
    Stream s;
    // The first end pairs with the begin, and the second follows the whole molecule object. The
    // object count is fixed at 1 whatever the body holds.
    s.version().totObjs(1).mol().begin().raw(body.str()).end().end();
    return s;
}

} // namespace SkcTest
