/*
 * Builds CDX documents as byte strings in memory and runs them through CdxReader. Numbers become
 * bytes in u16 and i32, prop and obj wrap those in records, and the node, bond, fragment and page
 * builders nest obj calls until document or document28 puts the header in front. read and readList
 * hand the finished bytes to the reader, and atoms and bonds list the ids found in a table.
 * Callers must keep object ids distinct, since bonds and groups refer to objects by them.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "molgraph/cdx/CdxCodes.h"
#include "molgraph/cdx/CdxFormat.h"
#include "molgraph/ct/MolCT.h"

// Small CDX byte builders for reader tests: records are strings of bytes.
namespace CdxBytes {

// The cast keeps the low 16 bits, so 65536 is written as 0.
inline std::string u16(unsigned v)
{
    std::string s;
    IO::Cdx::appendUInt16(s, static_cast<uint16_t>(v));
    return s;
}

inline std::string i32(int v)
{
    std::string s;
    IO::Cdx::appendInt32(s, v);
    return s;
}

// A property with the given data; length as given when not -1.
inline std::string prop(unsigned code, const std::string& data, int length = -1)
{
    // A given length changes only the length field: with 3 bytes of data and a length of 10, the
    // record announces 10 and still holds 3.
    return u16(code) + u16(length < 0 ? static_cast<unsigned>(data.size()) : static_cast<unsigned>(length)) + data;
}

inline std::string prop8(unsigned code, int v)
{
    return prop(code, std::string(1, static_cast<char>(v)));
}

inline std::string prop16(unsigned code, int v)
{
    return prop(code, u16(static_cast<unsigned>(v) & 0xFFFF));
}

inline std::string prop32(unsigned code, int v)
{
    return prop(code, i32(v));
}

// 2D position in points (y downwards).
inline std::string position(double x, double y)
{
    // y goes before x, each as 16.16 fixed point: position(1.5, 2) writes 131072, then 98304. A
    // coordinate of 32768 or more no longer fits the int.
    return prop(IO::Cdx::kCDXProp_2DPosition,
                i32(static_cast<int>(y * 65536)) + i32(static_cast<int>(x * 65536)));
}

struct StyleRun {
    int first;
    int face;
};

// A styled string: run count, runs, text.
inline std::string styled(const std::string& text, std::initializer_list<StyleRun> runs = {}, int count = -1)
{
    // A count of 0 or more replaces the real one but leaves the runs as they are, so the two can
    // disagree.
    std::string data = u16(count < 0 ? static_cast<unsigned>(runs.size()) : static_cast<unsigned>(count) & 0xFFFF);
    // Each run takes 10 bytes, so two runs and 6 characters make 2 + 20 + 6 = 28 bytes.
    for (const StyleRun& r : runs)
        data += u16(static_cast<unsigned>(r.first) & 0xFFFF) + u16(3) + u16(static_cast<unsigned>(r.face)) + u16(200) + u16(3);
    return data + text;
}

// The closing zero word ends the object, so the body can hold properties and whole nested objects.
// An empty body gives 2 + 4 + 2 = 8 bytes.
inline std::string obj(unsigned code, int id, const std::string& body)
{
    return u16(code) + i32(id) + body + u16(0);
}

inline std::string node(int id, const std::string& body = std::string())
{
    return obj(IO::Cdx::kCDXObj_Node, id, body);
}

inline std::string element(int id, int element, double x = 0, double y = 0, const std::string& more = std::string())
{
    return node(id, position(x, y) + prop16(IO::Cdx::kCDXProp_Node_Element, element) + more);
}

// The ends are node ids, and may name a nickname node as well as a plain atom.
inline std::string bond(int id, int begin, int end, const std::string& more = std::string())
{
    return obj(IO::Cdx::kCDXObj_Bond, id,
               prop32(IO::Cdx::kCDXProp_Bond_Begin, begin) + prop32(IO::Cdx::kCDXProp_Bond_End, end) + more);
}

inline std::string fragment(int id, const std::string& body)
{
    return obj(IO::Cdx::kCDXObj_Fragment, id, body);
}

inline std::string text(int id, const std::string& label, std::initializer_list<StyleRun> runs = {})
{
    return obj(IO::Cdx::kCDXObj_Text, id, prop(IO::Cdx::kCDXProp_Text, styled(label, runs)));
}

// Our writer's layout: the document's begin record at offset 22.
inline std::string document(const std::string& body)
{
    // 8 signature bytes, 4 more and 10 zeros make the 22.
    return std::string("VjCD0100") + std::string("\x04\x03\x02\x01", 4) + std::string(10, '\0') +
           obj(IO::Cdx::kCDXObj_Document, 1, body);
}

// The document's begin record at offset 28.
inline std::string document28(const std::string& body)
{
    return std::string("VjCD0100") + std::string("\x04\x03\x02\x01", 4) + std::string(16, '\0') +
           obj(IO::Cdx::kCDXObj_Document, 1, body);
}

// The page is always object 2 and the document object 1, so the samples number their own objects
// from 3.
inline std::string page(const std::string& body)
{
    return obj(IO::Cdx::kCDXObj_Page, 2, body);
}

inline bool read(const std::string& bytes, CT::MolCT& ct)
{
    // Declared before the reader, so the stream is still there when the reader is destroyed.
    std::istringstream in(bytes);
    IO::Cdx::CdxReader reader(true);
    reader.setStream(in);
    reader.setMolCT(ct, true);
    return reader.readMolecule();
}

inline bool readList(const std::string& bytes, std::list<CT::MolCT>& tables)
{
    std::istringstream in(bytes);
    IO::Cdx::CdxReader reader(true);
    reader.setStream(in);
    reader.setMolCTList(&tables);
    return reader.readMolecule();
}

inline std::vector<int> atoms(const CT::MolCT& ct)
{
    std::vector<int> ids;
    CT::MolCT::AtomRangeType range = ct.allAtoms();
    for (auto it = range.first; it != range.second; ++it)
        ids.push_back(*it);
    return ids;
}

inline std::vector<int> bonds(const CT::MolCT& ct)
{
    std::vector<int> ids;
    CT::MolCT::BondRangeType range = ct.allBonds();
    for (auto it = range.first; it != range.second; ++it)
        ids.push_back(*it);
    return ids;
}

} // namespace CdxBytes

// Sample documents shared by the reader tests.
namespace CdxSamples {

using namespace CdxBytes;

// A nickname node with two connection points and an order (P2, P1), bonded
// to two outside atoms; document at offset 28.
inline std::string nicknameDocument()
{
    using namespace IO::Cdx;
    // The order names 41 before 40, the reverse of how the nodes are stored. Point 40 leads to
    // oxygen 42 and point 41 to nitrogen 43, so a reader that ignored the order would attach
    // outside atoms 60 and 61 the wrong way round.
    const std::string inner =
        fragment(31, prop(kCDXProp_Frag_ConnectionOrder, i32(41) + i32(40)) + node(40, prop16(kCDXProp_Node_Type, 12)) +
                         node(41, prop16(kCDXProp_Node_Type, 12)) + element(42, 8, 1, 0) + element(43, 7, 2, 0) +
                         bond(50, 40, 42) + bond(51, 41, 43) + bond(52, 42, 43));
    const std::string nick = node(30, prop16(kCDXProp_Node_Type, 4) + text(32, "CO2H", {{0, 0x60}}) + inner);
    // Node 33 has type 0, not the nickname's 4, yet carries a label and a fragment of two unbonded
    // atoms without a connection point. Bond 72 ends at the node itself.
    const std::string hidden =
        node(33, prop16(kCDXProp_Node_Type, 0) + text(34, "Hid") + fragment(35, element(36, 53) + element(37, 6)));
    return document28(page(fragment(5, nick + element(60, 9, 10, 0) + element(61, 17, 20, 0) + hidden +
                                           bond(70, 60, 30) + bond(71, 61, 30) + bond(72, 33, 60))));
}

// Fragments inside a group and on the page, styled text, unknown records.
inline std::string groupedDocument()
{
    using namespace IO::Cdx;
    const std::string first =
        fragment(5, element(10, 7, 0, 0, prop32(kCDXProp_Atom_Charge, 1) + prop16(kCDXProp_Atom_NumHydrogens, 3)) +
                        element(11, 6, 10, 0) + bond(20, 10, 11, prop16(kCDXProp_Bond_Display, 6)));
    // The explicit size of 6 keeps the zero byte and the x after it; without it the string would
    // stop at the plus sign. The second run starts at character 3, the plus sign.
    const std::string label = obj(kCDXObj_Text, 40, prop(kCDXProp_Text, styled(std::string("NH4+\0x", 6), {{0, 0x60}, {3, 0x40}})));
    // Bond 21 comes after the unknown property and the unknown object, so reaching it depends on
    // passing both by their exact extent.
    const std::string second = fragment(
        6, node(12, prop16(kCDXProp_Node_Type, 7) + label) + element(13, 8, 20, 0, prop(0x0477, "odd")) +
               obj(0x8077, 14, prop(kCDXProp_Name, styled("x"))) + bond(21, 12, 13, prop16(kCDXProp_Bond_Order, 2)));
    return document(prop(kCDXProp_CreationProgram, styled("other")) +
                    page(obj(0x8002, 3, prop16(0x0A00, 1) + first) + second +
                         obj(kCDXObj_Geometry, 7, prop16(kCDXProp_Arrow_Type, 2) + prop(kCDXProp_3DHead, std::string(12, 'a')))));
}

// An R-group with three substitutions before the atom that carries it.
inline std::string rgroupDocument()
{
    using namespace IO::Cdx;
    // Each call uses four ids, from id to id + 3, so the calls below step by 10 to keep them
    // apart.
    auto substitution = [](int id, int elementNumber) {
        return fragment(id, element(id + 1, elementNumber) + node(id + 2, prop16(kCDXProp_Node_Type, 12)) +
                                bond(id + 3, id + 1, id + 2));
    };
    const std::string group = obj(kCDXObj_NamedAlternativeGroup, 80,
                                  text(81, "R1") + substitution(100, 17) + substitution(110, 35) + substitution(120, 53));
    // Node 11 is tied to the group only by its id, 80, which the page has already defined by then.
    const std::string generic = fragment(
        5, element(10, 6) + node(11, prop16(kCDXProp_Node_Type, 9) + prop32(kCDXProp_Atom_AltGroupID, 80)) +
               bond(20, 10, 11));
    return document(page(group + generic));
}

// Nicknames nested two deep.
inline std::string nestedDocument()
{
    using namespace IO::Cdx;
    // Connection point 47 leads to phosphorus 46, so that is the atom bond 51 of the outer
    // fragment reaches through node 35.
    const std::string innerNick =
        node(35, prop16(kCDXProp_Node_Type, 4) + text(36, "In") +
                     fragment(37, element(45, 7) + element(46, 15, 1) + node(47, prop16(kCDXProp_Node_Type, 12)) +
                                      bond(55, 45, 46) + bond(56, 46, 47)));
    // Unlike the inner fragment, this one has no connection point, so nothing in it names the atom
    // that bond 61 from outside should reach.
    const std::string outerNick =
        node(30, prop16(kCDXProp_Node_Type, 5) + text(32, "Out") +
                     fragment(31, element(42, 8) + innerNick + element(43, 16, 2) + bond(50, 42, 43) + bond(51, 35, 42)));
    return document(page(fragment(5, outerNick + element(60, 9) + bond(61, 60, 30))));
}

} // namespace CdxSamples
