/*
 * Feeds damaged CDX bytes to the reader and checks how it answers and how long it takes. The seeds
 * come from our own writer and from hand-built samples. One test cuts five seeds at every length
 * and compares each answer with a map that cleanCuts works out by walking the records without the
 * reader. The other makes 20000 random mutants, whose answers are not predicted one by one but
 * only counted. Both go through timedRead and alternate between reading one table and reading a
 * list.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <list>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "CdxReaderTestSupport.h"
#include "CdxTestSupport.h"
#include "molgraph/ct/MolCT.h"

// Truncated and garbled CDX: every read ends, without a sanitizer report,
// within a second, and a cut inside a record or below the page answers false.
namespace {

using Clock = std::chrono::steady_clock;

// Our writer's output for a table with a superatom, charges and marks.
std::string writerSuperatomSample()
{
    CT::MolCT ct;
    const int ring[] = {CdxTest::addAtom(ct, 6, 0, 0), CdxTest::addAtom(ct, 6, 1, 0.5f), CdxTest::addAtom(ct, 6, 2, 0)};
    CdxTest::addBond(ct, ring[0], ring[1], 2);
    CdxTest::addBond(ct, ring[1], ring[2]);
    CdxTest::addBond(ct, ring[2], ring[0]);
    const int c = CdxTest::addAtom(ct, 6, 3, 0);
    const int o1 = CdxTest::addAtom(ct, 8, 4, 0.5f);
    const int o2 = CdxTest::addAtom(ct, 8, 4, -0.5f);
    CdxTest::addBond(ct, ring[2], c);
    CdxTest::addBond(ct, c, o1, 2);
    CdxTest::addBond(ct, c, o2);
    CT::FormattedLabel label;
    label.setSymbol("CO2H");
    // Index 2 is the digit of CO2H; the symbol is set before its positions are changed.
    label.getPositions()[2] = CT::FormattedLabel::kLoweredPosition;
    ct.setSuperatomFormattedLabel(c, label);
    ct.addSuperatomChild(c, o1);
    ct.addSuperatomChild(c, o2);
    const int n = CdxTest::addAtom(ct, 7, -1, 0);
    ct.setAtomCharge(n, 1);
    ct.setAtomMass(n, 15);
    CdxTest::addBond(ct, n, ring[0]);
    ct.setClashedAtom(ring[1], true);
    ct.addSmallBondAngleAtomPair(ring[0], std::make_pair(ring[1], n));
    return CdxTest::writeCdx(ct);
}

// Our writer's output for an R-group with three substitutions.
std::string writerRgroupSample()
{
    CT::MolCT root;
    const int c1 = CdxTest::addAtom(root, 6, 0, 0);
    // Gets neither type nor element here: it becomes the R-group atom through setAtomRgroupId
    // below, which needs the id that registering the label returns.
    const int r = root.addAtom();
    root.setAtomXY(r, 1, 0);
    CdxTest::addBond(root, c1, r);
    CT::FormattedLabel label;
    label.setSymbol("R1");
    const int id = root.addRgroupFormattedLabel(label);
    for (int element : {17, 35, 53}) {
        CT::MolCT member;
        const int a = CdxTest::addAtom(member, element, 5, 5);
        const int b = CdxTest::addAtom(member, 6, 6, 5);
        CdxTest::addBond(member, a, b);
        // The connection set holds a, so each member is attached through its halogen and not
        // through the carbon.
        root.addRgroupSubstitution(id, &member, CT::RgroupConnectionType(std::set<int>{a}));
    }
    root.setAtomRgroupId(r, id, true);
    return CdxTest::writeCdx(root);
}

std::string writerStereoSample()
{
    CT::MolCT ct;
    const int a = CdxTest::addAtom(ct, 6, 0, 0);
    const int b = CdxTest::addAtom(ct, 6, 1, 0);
    const int c = CdxTest::addAtom(ct, 8, 2, 0);
    const int d = CdxTest::addAtom(ct, 7, 1, 1);
    const int bond = CdxTest::addBond(ct, a, b);
    ct.setBondStereoDirection2(bond, 2);
    CdxTest::addBond(ct, b, c, 3);
    const int hashed = CdxTest::addBond(ct, b, d);
    ct.setBondStereoDirection1(hashed, 3);
    ct.setAtomRadicalCount(c, 1);
    ct.setAtomCharge(d, -1);
    ct.setAtomLocalHCount(d, 2);
    return CdxTest::writeCdx(ct);
}

// Expected answer for every cut of a well-formed file: true only at a record
// boundary with nothing below the document open, or after the last end mark.
std::vector<bool> cleanCuts(const std::string& bytes)
{
    // Entry k is the expected answer for the first k bytes, hence one entry more than there are
    // bytes. Lengths below 28 are never marked and stay false.
    std::vector<bool> clean(bytes.size() + 1, false);
    auto u16 = [&](size_t at) {
        // The low byte comes first. The casts matter where char is signed: the bytes 01 80 must
        // give 0x8001, but a negative second byte would set all the higher bits too.
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
    };
    // The walk begins inside the document, code 0x8000, because the document's own opening lies in
    // the 28 bytes that are skipped.
    std::vector<unsigned> open{0x8000};
    auto shallow = [&]() {
        for (unsigned code : open)
            if (code != 0x8000)
                return false;
        return true;
    };
    size_t pos = 28;
    while (pos <= bytes.size()) {
        // Only record boundaries are marked. A property with 4 bytes of data at 28 puts the next
        // boundary at 36, so directly under the document lengths 28 and 36 are true and 29 to 35
        // stay false.
        clean[pos] = shallow();
        if (pos + 2 > bytes.size())
            break;
        const unsigned code = u16(pos);
        if (code == 0) {
            // An end mark is two bytes long and closes the innermost object. Once the document is
            // closed, whatever follows is trailing data and no longer affects the answer.
            const unsigned closed = open.back();
            open.pop_back();
            pos += 2;
            if (open.empty() || closed == 0x8000) {
                for (size_t k = pos; k <= bytes.size(); ++k)
                    clean[k] = true;
                break;
            }
        } else if (code & 0x8000) {
            open.push_back(code);
            // Steps over two bytes of code and four of id; the contents of the object follow as
            // records of their own.
            pos += 6;
        } else {
            // Two bytes of code, two of length, then the data. The length is taken as it stands,
            // so the walk is only for well-formed seeds.
            pos += 4 + u16(pos + 2);
        }
    }
    return clean;
}

struct Timed {
    bool ok;
    double seconds;
};

Timed timedRead(const std::string& bytes, bool multiple)
{
    const Clock::time_point start = Clock::now();
    bool ok;
    if (multiple) {
        // The tables live in this inner scope, so the measured time includes their destruction.
        std::list<CT::MolCT> tables;
        ok = CdxBytes::readList(bytes, tables);
    } else {
        CT::MolCT ct;
        ok = CdxBytes::read(bytes, ct);
    }
    return {ok, std::chrono::duration<double>(Clock::now() - start).count()};
}

} // namespace

TEST(CdxReaderHostile, EveryTruncationOfFiveSeedsEndsAndCutsInsideAnswerFalse)
{
    const Clock::time_point start = Clock::now();
    const std::vector<std::string> seeds = {writerSuperatomSample(), writerRgroupSample(), CdxSamples::nicknameDocument(),
                                            CdxSamples::groupedDocument(), CdxSamples::rgroupDocument()};
    for (size_t s = 0; s < seeds.size(); ++s) {
        const std::string& seed = seeds[s];
        ASSERT_GT(seed.size(), 60u) << s;
        // The whole seed has to be readable first; otherwise a false answer for one of its cuts
        // would prove nothing.
        ASSERT_TRUE(timedRead(seed, false).ok) << s;
        const std::vector<bool> clean = cleanCuts(seed);
        int falseCuts = 0;
        for (size_t k = 0; k < seed.size(); ++k) {
            // Even lengths are read as a single table and odd ones as a list; both modes are held
            // to the same map.
            const Timed t = timedRead(seed.substr(0, k), k % 2 == 1);
            EXPECT_LT(t.seconds, 1.0) << "seed " << s << " cut " << k;
            EXPECT_EQ(t.ok, static_cast<bool>(clean[k])) << "seed " << s << " cut at " << k << " of " << seed.size();
            falseCuts += t.ok ? 0 : 1;
        }
        // Guards against a map that is true nearly everywhere: a seed of 400 bytes needs more than
        // 200 cuts answered with false.
        EXPECT_GT(falseCuts, static_cast<int>(seed.size()) / 2) << s;
    }
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 120.0);
}

TEST(CdxReaderHostile, SeededByteFlipMutantsOfTenSeedsNeverHarm)
{
    const Clock::time_point start = Clock::now();
    // The last two are spliced: one has a second file appended after the end of the first, the
    // other puts the first 28 bytes of one sample before the records of another.
    const std::vector<std::string> seeds = {
        writerSuperatomSample(),        writerRgroupSample(),          writerStereoSample(),
        CdxSamples::nicknameDocument(), CdxSamples::groupedDocument(), CdxSamples::rgroupDocument(),
        CdxSamples::nestedDocument(),   CdxBytes::document(CdxBytes::page(CdxBytes::fragment(5, CdxBytes::element(10, 6)))),
        CdxSamples::nicknameDocument() + CdxSamples::rgroupDocument(),
        CdxSamples::groupedDocument().substr(0, 28) + CdxSamples::nestedDocument().substr(28)};
    // The standard fixes the sequence of mt19937, so this seed gives the same mutants on every run
    // and a reported mutant number can be reproduced.
    std::mt19937 random(20260);
    int failures = 0;
    for (size_t s = 0; s < seeds.size(); ++s) {
        ASSERT_TRUE(timedRead(seeds[s], false).ok) << s;
        for (int m = 0; m < 2000; ++m) {
            std::string mutant = seeds[s];
            const int flips = 1 + static_cast<int>(random() % 6);
            for (int f = 0; f < flips; ++f) {
                // Mostly past the header, where the records are.
                const size_t at = 8 + random() % (mutant.size() - 8);
                // A new value can equal the old byte, so a mutant may differ in fewer places than
                // flips says, or not at all.
                switch (random() % 4) {
                case 0: mutant[at] = static_cast<char>(random() & 0xFF); break;
                case 1: mutant[at] = static_cast<char>(mutant[at] ^ (1 << (random() % 8))); break;
                case 2: mutant[at] = '\xFF'; break;
                default: mutant[at] = '\0'; break;
                }
            }
            // Every seventh mutant is also cut, to a length from 28 up to one byte less than the
            // seed. As 7 is odd, the cut ones reach both modes: mutant 0 is read as a single
            // table, mutant 7 as a list.
            if (m % 7 == 0)
                mutant.resize(28 + random() % (mutant.size() - 28));
            const Timed t = timedRead(mutant, m % 2 == 1);
            EXPECT_LT(t.seconds, 1.0) << "seed " << s << " mutant " << m;
            failures += t.ok ? 0 : 1;
        }
    }
    // The mutants exercise both the failing and the succeeding paths.
    EXPECT_GT(failures, 1000);
    EXPECT_LT(failures, 19000);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 120.0);
}
