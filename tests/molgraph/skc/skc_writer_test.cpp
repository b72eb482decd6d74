/*
 * Pins down the bytes that IsisSketchWriter produces and the cases in which it must report
 * failure. Most tests build a small CT::MolCT, write it through SkcTest::write, cut the stream
 * into records by their length fields and compare the records of one atom or bond with expected
 * text. Atoms are found as object kind 33 and bonds as kind 32. In the expected text the tag is
 * decimal and the payload is hex, while the whole-frame test shows tags in hex too. The last tests
 * drive the writer directly, to give it failing streams and to reuse one writer for two molecules.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "SkcTestSupport.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/skc/IsisSketchFormat.h"

using SkcTest::Stream;
using SkcTest::hex;

namespace {

// One record of a written stream.
struct Record {
    // Held as a number and printed in decimal by objectRecords, so the byte 14 in the hex frame is
    // tag 20 here.
    unsigned tag;
    std::string payload;
};

// Splits a stream into records by their length fields; fails the test on a
// record that does not fit.
std::vector<Record> splitRecords(const std::string& bytes)
{
    std::vector<Record> records;
    size_t at = 0;
    while (at < bytes.size()) {
        // A head is 3 bytes, the tag and a 16-bit length, and must be complete before the length
        // is read.
        if (at + 3 > bytes.size()) {
            ADD_FAILURE() << "record head cut at " << at;
            break;
        }
        unsigned tag = static_cast<unsigned char>(bytes[at]);
        // The length is little-endian and counts its own two bytes but not the tag. For "01 03 00
        // 04" it is 3, so the payload is 3 - 2 = 1 byte and the next record starts at 1 + 3 = 4.
        unsigned length = static_cast<unsigned char>(bytes[at + 1]) | (static_cast<unsigned char>(bytes[at + 2]) << 8);
        // A length below 2 would make length - 2 wrap around in the substr call. After a failure
        // the records found so far are still returned.
        if (length < 2 || at + 1 + length > bytes.size()) {
            ADD_FAILURE() << "bad length " << length << " at " << at;
            break;
        }
        records.push_back({tag, bytes.substr(at + 3, length - 2)});
        at += 1 + length;
    }
    return records;
}

// The records between the first atom or bond object record and the next
// object or end-sketch record, each as "tag:hex".
std::vector<std::string> objectRecords(const std::string& bytes, unsigned kind, int index = 0)
{
    std::vector<Record> records = splitRecords(bytes);
    std::vector<std::string> out;
    int seen = -1;
    bool inside = false;
    for (const Record& r : records) {
        // Tag 3 opens an object and tag 20 ends a sketch. Either one closes the object being
        // collected, so its records never mix with those of the next.
        if (r.tag == 3 || r.tag == 20) {
            if (inside)
                break;
            // seen grows only when the kind matches, because && stops early. The index therefore
            // counts atoms alone or bonds alone, from 0. If there is no such object the result is
            // empty, which callers check before using records[0].
            if (r.tag == 3 && static_cast<unsigned char>(r.payload[0]) == kind && ++seen == index)
                inside = true;
            continue;
        }
        if (inside)
            out.push_back(std::to_string(r.tag) + ":" + hex(r.payload));
    }
    return out;
}

float f32At(const std::string& payload, size_t offset)
{
    // Builds the value byte by byte from the low end, so the result does not depend on the host's
    // byte order. The cast to unsigned char stops bytes of 80 hex and above from being
    // sign-extended. The caller must supply four bytes from offset on.
    std::uint32_t raw = 0;
    for (int i = 0; i < 4; ++i)
        raw |= static_cast<std::uint32_t>(static_cast<unsigned char>(payload[offset + i])) << (8 * i);
    float value;
    std::memcpy(&value, &raw, 4);
    return value;
}

int addAtom(CT::MolCT& molCT, int element, float x, float y)
{
    // Sets element and position only; tests that need another atom type, charge or label set it
    // afterwards through the returned id.
    int id = molCT.addAtom();
    molCT.setAtomElement(id, element);
    molCT.setAtomXY(id, x, y);
    return id;
}

} // namespace

TEST(IsisSketchWriter, EmptyTableGivesTheFixedFrame)
{
    CT::MolCT empty;
    bool written = false;
    std::string bytes = SkcTest::write(empty, &written);
    ASSERT_TRUE(written);
    EXPECT_EQ(hex(bytes), "01 03 00 04 "
                          "02 04 00 01 00 "
                          "58 05 00 00 00 00 "
                          "59 05 00 00 00 00 "
                          "0B 0B 00 05 41 72 69 61 6C 8E 00 00 "
                          "03 03 00 0C "
                          "30 06 00 FF FF FF FF "
                          "13 02 00 "
                          "02 04 00 00 00 "
                          "14 02 00 "
                          "14 02 00");
    // The record sizes add up as 4 + 5 + 6 + 6 + 12 + 4 + 7 + 3 + 5 + 3 + 3 = 58.
    EXPECT_EQ(bytes.size(), 58u);

    std::list<CT::MolCT> molCTs;
    // An empty sketch must read back as one molecule without atoms, not as an empty list.
    ASSERT_TRUE(SkcTest::readList(bytes, molCTs));
    ASSERT_EQ(molCTs.size(), 1u);
    EXPECT_EQ(molCTs.front().atomCount(), 0);
}

TEST(IsisSketchWriter, AtomRecordsByKind)
{
    struct Case {
        const char* name;
        int type;
        int element;
        int charge;
        int hydrogens;
        int radicals;
        int mass;
        const char* symbol;
        std::vector<std::string> records; // after the coordinates
    };
    // Several payloads are codes, not the plain value. Charge +1 gives 11 hex and -1 gives 0F,
    // which is 16 plus the charge. One radical gives 02 but two give 01, and masses 2 on hydrogen
    // and 13 on carbon both give 14. A plain carbon has nothing after its coordinates. Tag 25
    // holds a count byte and then the text, so "R1" is 02 52 31.
    const Case cases[] = {
        {"carbon", 1, 6, 0, 0, 0, 0, "", {}},
        {"N+ with one H", 1, 7, 1, 1, 0, 0, "", {"23:07 00", "98:03", "27:11"}},
        {"deuterium", 1, 1, 0, 0, 0, 2, "", {"23:01 00", "29:14"}},
        {"protium", 1, 1, 0, 0, 0, 1, "", {"23:01 00", "29:00"}},
        {"carbon 13", 1, 6, 0, 0, 0, 13, "", {"29:14"}},
        {"oxide radical", 1, 8, -1, 0, 1, 0, "", {"23:08 00", "27:0F", "28:02"}},
        {"carbene", 1, 6, 0, 2, 2, 0, "", {"98:03", "28:01"}},
        {"type 2", 2, 6, 0, 0, 0, 0, "", {"23:03 01"}},
        {"type 3", 3, 6, 0, 0, 0, 0, "", {"23:01 01"}},
        {"type 4", 4, 6, 0, 0, 0, 0, "", {"23:6B 00"}},
        {"type 5", 5, 6, 0, 0, 0, 0, "", {"23:02 01"}},
        {"type 6", 6, 6, 0, 0, 0, 0, "", {"23:0E 01"}},
        {"type 7", 7, 6, 0, 0, 0, 0, "", {"23:0F 01"}},
        {"label R1", 8, 6, 0, 0, 0, 0, "R1", {"25:02 52 31"}},
        {"label without text", 8, 6, 0, 0, 0, 0, "", {}},
        {"type 0", 0, 6, 0, 0, 0, 0, "", {"25:01 3F"}},
    };
    for (const Case& c : cases) {
        CT::MolCT molCT;
        int id = addAtom(molCT, c.element, 1, 2);
        molCT.setAtomType(id, c.type);
        molCT.setAtomCharge(id, c.charge);
        molCT.setAtomLocalHCount(id, c.hydrogens);
        molCT.setAtomRadicalCount(id, c.radicals);
        molCT.setAtomMass(id, c.mass);
        // Cases with an empty symbol leave the label unset, which is what "label without text"
        // relies on.
        if (*c.symbol)
            molCT.setAtomSymbol(id, std::string(c.symbol));
        std::vector<std::string> records = objectRecords(SkcTest::write(molCT), 33);
        ASSERT_FALSE(records.empty()) << c.name;
        // A lone atom sits in the middle of the placement box.
        EXPECT_EQ(records[0], "22:" + hex(Stream::f32(2600) + Stream::f32(1550))) << c.name;
        // With the coordinates removed, the rest is compared as a whole list, so an extra, missing
        // or reordered record fails the case.
        records.erase(records.begin());
        EXPECT_EQ(records, c.records) << c.name;
    }
}

TEST(IsisSketchWriter, BondRecordsByStyle)
{
    struct Case {
        const char* name;
        int type;
        int order;
        int direction1;
        int direction2;
        std::vector<std::string> records; // after the tag-5 record
    };
    // Shared by the cases with a stereo mark; the plain, order 0 and hydrogen bond cases must not
    // have it.
    const std::string tail = "207:2B 00";
    // Tag 39 holds two 16-bit atom numbers, low byte first. A mark at the second atom swaps them,
    // so the marked end comes first: "wedge at second" gives 1, 0 instead of 0, 1. Mark 4 becomes
    // 03 on a double bond and 04 on a single one. An unknown mark loses its tag 41 but keeps the
    // two closing records. For order 0 and the hydrogen bond only the ends remain, even though the
    // latter is given a wedge.
    const Case cases[] = {
        {"plain single", 1, 1, 1, 1, {"39:00 00 01 00", "40:01"}},
        {"double", 1, 2, 1, 1, {"39:00 00 01 00", "40:02"}},
        {"wedge at first", 1, 1, 2, 1, {"39:00 00 01 00", "40:01", "41:01", tail, "206:25 00"}},
        {"wedge at second", 1, 1, 1, 2, {"39:01 00 00 00", "40:01", "41:01", tail, "206:25 00"}},
        {"hash at first", 1, 1, 3, 1, {"39:00 00 01 00", "40:01", "41:06", tail, "206:25 00"}},
        {"hash at second", 1, 1, 1, 3, {"39:01 00 00 00", "40:01", "41:06", tail, "206:25 00"}},
        {"either, double", 1, 2, 4, 4, {"39:00 00 01 00", "40:02", "41:03", tail, "206:25 00"}},
        {"either, single", 1, 1, 4, 1, {"39:00 00 01 00", "40:01", "41:04", tail, "206:25 00"}},
        {"either at second", 1, 1, 1, 4, {"39:01 00 00 00", "40:01", "41:04", tail, "206:25 00"}},
        {"unknown mark", 1, 1, 5, 1, {"39:00 00 01 00", "40:01", tail, "206:25 00"}},
        {"order 0", 1, 0, 1, 1, {"39:00 00 01 00"}},
        {"hydrogen bond", 4, 1, 2, 1, {"39:00 00 01 00"}},
    };
    for (const Case& c : cases) {
        CT::MolCT molCT;
        int a = addAtom(molCT, 6, 0, 0);
        int b = addAtom(molCT, 6, 1, 0);
        // addBond returns a pair whose first member is the bond id.
        int bond = molCT.addBond(a, b).first;
        molCT.setBondType(bond, c.type);
        molCT.setBondOrder(bond, c.order);
        molCT.setBondStereoDirection1(bond, c.direction1);
        molCT.setBondStereoDirection2(bond, c.direction2);
        std::vector<std::string> records = objectRecords(SkcTest::write(molCT), 32);
        ASSERT_FALSE(records.empty()) << c.name;
        EXPECT_EQ(records[0], "5:08") << c.name;
        records.erase(records.begin());
        EXPECT_EQ(records, c.records) << c.name;
    }
}

TEST(IsisSketchWriter, ScalesByBondLengthUnlessTheBoxIsTighter)
{
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> atoms;
        size_t chainBonds; // bonds between the first atoms, in a chain
        float scale;
    };
    // In the first case the bonds run 30 by 40, 30 by 40 and 40 by 30, so each is 50 long.
    const Case cases[] = {
        // Average bond 50, bounds 100 x 40: 250 / 50 = 5, not the fit 48.
        {"bond length", {{0, 0}, {30, 40}, {60, 0}, {100, 30}}, 3, 5.0f},
        // Average bond 1, bounds 100 x 0: the box fit 48 is tighter than 250.
        {"box fit", {{0, 0}, {1, 0}, {100, 0}}, 1, 48.0f},
    };
    for (const Case& c : cases) {
        CT::MolCT molCT;
        std::vector<int> ids;
        for (const auto& p : c.atoms)
            ids.push_back(addAtom(molCT, 6, p.first, p.second));
        // The chain covers only the first chainBonds + 1 atoms. In the box fit case the atom at x
        // = 100 stays unbonded: it widens the bounds without changing the average bond length.
        for (size_t i = 1; i <= c.chainBonds; ++i)
            molCT.addBond(ids[i - 1], ids[i]);
        std::string bytes = SkcTest::write(molCT);
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (size_t i = 0; i < ids.size(); ++i) {
            std::vector<std::string> records = objectRecords(bytes, 33, static_cast<int>(i));
            ASSERT_FALSE(records.empty()) << c.name;
            // Back from the record text to its bytes.
            std::string payload;
            // The text starts with the three characters "22:", and each byte then takes two hex
            // digits and a space, hence the start at 3 and the step of 3. The last byte has no
            // space after it.
            for (size_t k = 3; k + 1 < records[0].size(); k += 3)
                payload.push_back(static_cast<char>(std::stoi(records[0].substr(k, 2), nullptr, 16)));
            float x = f32At(payload, 0);
            float y = -f32At(payload, 4); // back to the box's sense
            // Takes the first and last atoms as the x extremes, so new cases must keep that order.
            // In the first case the centre is 50 and atom 1 lands at 2600 + 5 * (30 - 50) = 2500.
            // In the second, atom 0 lands at 2600 + 48 * (0 - 50) = 200.
            float expectedX = 2600 + c.scale * (c.atoms[i].first - (c.atoms.front().first + c.atoms.back().first) / 2);
            EXPECT_NEAR(x, expectedX, 0.01f) << c.name << " atom " << i;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        // The bounds centre lands on the box centre.
        EXPECT_NEAR((minX + maxX) / 2, 2600, 0.01f) << c.name;
        // The centre is stored as y = 1550, and y was negated above, hence the minus sign.
        EXPECT_NEAR((minY + maxY) / 2, -1550, 0.01f) << c.name;
    }
}

TEST(IsisSketchWriter, ObjectIdsFollowAtomOrderAndCountsCoverAll)
{
    CT::MolCT molCT;
    int a = addAtom(molCT, 6, 0, 0);
    int b = addAtom(molCT, 8, 1, 0);
    int c = addAtom(molCT, 7, 2, 0);
    molCT.addBond(c, a);
    molCT.addBond(b, c);
    molCT.deleteAtom(b); // drops the bond b-c; ids of a and c stay
    int d = addAtom(molCT, 9, 3, 0);
    molCT.addBond(d, c);
    std::string bytes = SkcTest::write(molCT);
    std::vector<Record> records = splitRecords(bytes);
    // Total objects inside the molecule: 3 atoms + 2 bonds.
    ASSERT_GT(records.size(), 8u);
    // Index 8 is the second tag 2 record, following the same eight leading records as in the empty
    // frame.
    EXPECT_EQ(records[8].tag, 2u);
    EXPECT_EQ(hex(records[8].payload), "05 00");
    // Atom order a, c, d whatever their ids: c-a, then d-c.
    EXPECT_EQ(objectRecords(bytes, 32, 0)[1], "39:01 00 00 00");
    EXPECT_EQ(objectRecords(bytes, 32, 1)[1], "39:02 00 01 00");
}

TEST(IsisSketchWriter, AliasIsCutTo255Bytes)
{
    CT::MolCT molCT;
    int id = addAtom(molCT, 6, 0, 0);
    molCT.setAtomType(id, 8);
    // The count in front of the label is a single byte. 300 does not fit, and its low byte alone
    // would read as 44.
    molCT.setAtomSymbol(id, std::string(300, 'Q'));
    std::string bytes = SkcTest::write(molCT);
    std::vector<Record> records = splitRecords(bytes); // fails on a broken frame
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().tag, 20u);
    std::vector<std::string> atom = objectRecords(bytes, 33);
    // Coordinates and label, nothing else.
    ASSERT_EQ(atom.size(), 2u);
    // 256 bytes take 3 * 256 - 1 characters, as the last has no space behind it; with "25:" that
    // makes 770.
    EXPECT_EQ(atom[1].size(), 3u + 3u * 256u - 1u); // "25:" + count byte + 255 bytes

    CT::MolCT back;
    ASSERT_TRUE(SkcTest::readSingle(bytes, back));
    EXPECT_EQ(std::string(back.getAtomSymbol(1)), std::string(255, 'Q'));
}

TEST(IsisSketchWriter, RefusesWhatTheFormatCannotHold)
{
    // 65535 atoms: 0xFFFF would be both an object id and "not found".
    CT::MolCT tooManyAtoms;
    for (int i = 0; i < 65535; ++i)
        tooManyAtoms.addAtom();
    // Starts as true, so the false checked below has to come from the write call.
    bool written = true;
    EXPECT_TRUE(SkcTest::write(tooManyAtoms, &written).empty());
    EXPECT_FALSE(written);

    // 65534 atoms and 2 bonds: the object count no longer fits 16 bits.
    CT::MolCT tooManyObjects;
    std::vector<int> ids;
    for (int i = 0; i < 65534; ++i)
        ids.push_back(tooManyObjects.addAtom());
    // 65534 + 2 = 65536 is one above the largest 16-bit value, 65535.
    tooManyObjects.addBond(ids[0], ids[1]);
    tooManyObjects.addBond(ids[1], ids[2]);
    written = true;
    SkcTest::write(tooManyObjects, &written);
    EXPECT_FALSE(written);

    // One bond less fits.
    tooManyObjects.deleteBond(tooManyObjects.atomsToBond(ids[1], ids[2]).first);
    // written is still false from the refused call, so the true below shows that this write
    // succeeded. The total is now 65534 + 1 = 65535.
    SkcTest::write(tooManyObjects, &written);
    EXPECT_TRUE(written);
}

TEST(IsisSketchWriter, AnswersFalseForAFailedStream)
{
    CT::MolCT molCT;
    addAtom(molCT, 6, 0, 0);

    // A stream that takes nothing.
    std::ostringstream failed;
    failed.setstate(std::ios::badbit);
    IO::Isis::IsisSketchWriter writer;
    writer.setStream(failed);
    writer.setMolCT(molCT, true);
    EXPECT_FALSE(writer.writeMolecule());

    // A stream with room for ten bytes only.
    char room[10];
    struct FixedBuffer : std::streambuf {
        // Sets a put area but does not override overflow, whose default reports failure. Output
        // past the tenth byte therefore puts the stream into a failed state. Even the empty frame
        // needs 58 bytes, so the writer runs out of room partway.
        FixedBuffer(char* begin, size_t size) { setp(begin, begin + size); }
    } buffer(room, sizeof(room));
    std::ostream small(&buffer);
    writer.setStream(small);
    EXPECT_FALSE(writer.writeMolecule());

    // No stream at all.
    IO::Isis::IsisSketchWriter unbound;
    // The molecule is set, so the stream is the only thing this writer lacks.
    unbound.setMolCT(molCT, true);
    EXPECT_FALSE(unbound.writeMolecule());
}

TEST(IsisSketchWriter, ReusedWriterNumbersEachMoleculeFromZero)
{
    CT::MolCT first;
    addAtom(first, 6, 0, 0);
    addAtom(first, 6, 1, 0);
    CT::MolCT second;
    int a = addAtom(second, 8, 0, 0);
    int b = addAtom(second, 7, 1, 0);
    second.addBond(a, b);
    // One writer serves both molecules. If its numbering ran on after the two atoms of the first,
    // the bond in the second would name atoms 2 and 3 instead of 0 and 1.
    IO::Isis::IsisSketchWriter writer;
    std::ostringstream out1, out2;
    writer.setStream(out1);
    writer.setMolCT(first, true);
    ASSERT_TRUE(writer.writeMolecule());
    writer.setStream(out2);
    writer.setMolCT(second, true);
    ASSERT_TRUE(writer.writeMolecule());
    EXPECT_EQ(objectRecords(out2.str(), 32)[1], "39:00 00 01 00");
    // Comparing all bytes also catches other state left over from the first molecule, beyond the
    // atom numbers.
    EXPECT_EQ(out2.str(), SkcTest::write(second));
}
