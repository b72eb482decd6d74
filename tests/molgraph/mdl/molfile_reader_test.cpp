/*
 * Feeds small molfile texts to the MDL reader and compares the resulting MolCT with numbers
 * written out by hand. Most tests build their text with molfile, atomLine and bondLine, read it
 * through readMolfile or readInto, and then query the table through its getters. Atom and bond
 * numbers start at 1 in both the text and the table. A CT::MolCT is often reused for several reads
 * in a row, so a later expectation also depends on the reader dropping what the earlier read left
 * behind. Results that the reader object holds itself, such as the document style and the
 * connecting atoms, need readInto with a reader the test can still ask afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MdlReaderTestSupport.h"
#include "MdlTestSupport.h"
#include "molgraph/ct/FormattedLabel.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/mdl/MdlFormat.h"
#include "molgraph/mdl/MdlMolfileReaderImp.h"
#include "support/MolfileBlock.h"

using MdlReadTest::atomLine;
using MdlReadTest::bondLine;
using MdlReadTest::molfile;
using MdlReadTest::readInto;
using MolgraphTest::readMolfile;

namespace {

// Two carbons and an oxygen, bonded 1-2 and 2-3, followed by the given lines.
std::string threeAtoms(const std::vector<std::string>& extra)
{
    // The extra lines have to bring their own "M  END": FailedReadsLeaveTheTableEmpty shows that
    // property lines ending in a line break without it are refused.
    return molfile({atomLine(0, 0, "C"), atomLine(1, 0, "C"), atomLine(2, 0, "O")},
                   {bondLine(1, 2, 1), bondLine(2, 3, 1)}, extra);
}

} // namespace

// The length decides where a field ends, not the end of the string, and text that holds no number
// gives 0 instead of an error.
TEST(MdlMolfileReader, ConvertsFixedColumnsLikeTheCLibrary)
{
    struct Case {
        const char* text;
        size_t length;
        int asInt;
        double asDouble;
    };
    // "123456" with length 3 must give 123. "1e999" gives 1 as an int, since the digits stop at
    // the e, but 0 as a double, whose range it exceeds. "nan" and "inf" give 0 although strtod
    // would accept both words.
    const Case cases[] = {
        {"  12", 4, 12, 12},       {" -3", 3, -3, -3},     {"   ", 3, 0, 0},         {"abc", 3, 0, 0},
        {"  7x9", 5, 7, 7},        {"123456", 3, 123, 123}, {"  1.5000", 8, 1, 1.5}, {"   -0.2500", 10, 0, -0.25},
        {"nan", 3, 0, 0},          {"inf", 3, 0, 0},       {"1e999", 5, 1, 0},      {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IO::Mdl::convertToType<int>(c.text, c.length), c.asInt) << c.text;
        EXPECT_DOUBLE_EQ(IO::Mdl::convertToType<double>(c.text, c.length), c.asDouble) << c.text;
        EXPECT_FLOAT_EQ(IO::Mdl::convertToType<float>(c.text, c.length), static_cast<float>(c.asDouble)) << c.text;
    }
    // A NUL ends the field early, as the zero-filled line buffer has it.
    const char shortLine[] = {'4', '\0', '9'};
    EXPECT_EQ(IO::Mdl::convertToType<int>(shortLine, 3), 4);
    // The value fits a double but not a float, and the expected number is the largest finite
    // float, not the 0 that "1e999" gives.
    EXPECT_FLOAT_EQ(IO::Mdl::convertToType<float>("1e300", 5), 3.4028235e38f);
}

// Each atom line is read alone in a one-atom table, so a column read from the wrong place cannot
// be hidden by a neighbouring atom.
TEST(MdlMolfileReader, AtomColumnsMapOntoTheAtom)
{
    struct Case {
        std::string line;
        int type;
        int element;
        // Element atoms expect an empty string here, since their identity is in the element
        // number.
        std::string symbol; // label text of non-element atoms
        int charge;
        int radicals;
        int mass;
        int hydrogens;
    };
    // After the symbol, atomLine takes the mass difference, the charge code and the hydrogen code.
    // Charge codes 1 to 3 and 5 to 7 mean 4 minus the code, so 3 gives +1 and 5 gives -1, while 4
    // gives a radical and no charge. The mass becomes absolute: Cl with -2 gives 35 - 2 = 33, and
    // no difference gives 0. The hydrogen code is one more than the count, so 3 gives 2, and code
    // 1 looks the same as none. Symbols are case-sensitive: "Q" has type 3, "q" only type 8.
    const Case cases[] = {
        {atomLine(0, 0, "Cl"), 1, 17, "", 0, 0, 0, 0},
        {"    0.0000    0.0000    0.0000  Cl  0  0  0  0  0  0  0  0  0  0  0  0", 1, 17, "", 0, 0, 0, 0},
        {atomLine(0, 0, "R#"), 8, 0, "R#", 0, 0, 0, 0},
        {atomLine(0, 0, "Q"), 3, 0, "Q", 0, 0, 0, 0},
        {atomLine(0, 0, "X"), 4, 0, "X", 0, 0, 0, 0},
        {atomLine(0, 0, "A"), 5, 0, "A", 0, 0, 0, 0},
        {atomLine(0, 0, "*"), 2, 0, "*", 0, 0, 0, 0},
        {atomLine(0, 0, "L"), 8, 0, "L", 0, 0, 0, 0},
        {atomLine(0, 0, "q"), 8, 0, "q", 0, 0, 0, 0},
        {atomLine(0, 0, "N", 0, 1), 1, 7, "", 3, 0, 0, 0},
        {atomLine(0, 0, "N", 0, 2), 1, 7, "", 2, 0, 0, 0},
        {atomLine(0, 0, "N", 0, 3), 1, 7, "", 1, 0, 0, 0},
        {atomLine(0, 0, "C", 0, 4), 1, 6, "", 0, 1, 0, 0},
        {atomLine(0, 0, "O", 0, 5), 1, 8, "", -1, 0, 0, 0},
        {atomLine(0, 0, "O", 0, 6), 1, 8, "", -2, 0, 0, 0},
        {atomLine(0, 0, "O", 0, 7), 1, 8, "", -3, 0, 0, 0},
        {atomLine(0, 0, "O", 0, 8), 1, 8, "", 0, 0, 0, 0},
        {atomLine(0, 0, "C", 1), 1, 6, "", 0, 0, 13, 0},
        {atomLine(0, 0, "Cl", -2), 1, 17, "", 0, 0, 33, 0},
        {atomLine(0, 0, "C", 0, 0, 1), 1, 6, "", 0, 0, 0, 0},
        {atomLine(0, 0, "C", 0, 0, 3), 1, 6, "", 0, 0, 0, 2},
        // A blank line and a line that ends right after its symbol.
        {"", 8, 0, "", 0, 0, 0, 0},
        {"    1.0000    2.0000    0.0000 Q", 3, 0, "Q", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
        ASSERT_TRUE(readMolfile(molfile({c.line}, {}), ct)) << c.line;
        ASSERT_EQ(ct.atomCount(), 1) << c.line;
        EXPECT_EQ(ct.getAtomType(1), c.type) << c.line;
        EXPECT_EQ(ct.getAtomElement(1), c.element) << c.line;
        EXPECT_EQ(std::string(ct.getAtomSymbol(1)), c.symbol) << c.line;
        EXPECT_EQ(ct.getAtomCharge(1), c.charge) << c.line;
        EXPECT_EQ(ct.getAtomRadicalCount(1), c.radicals) << c.line;
        EXPECT_EQ(ct.getAtomMass(1), c.mass) << c.line;
        EXPECT_EQ(ct.getAtomLocalHCount(1), c.hydrogens) << c.line;
        // -1 means no R-group number. Even the "R#" atom has it, because the symbol alone carries
        // no number; an "M  RGP" line supplies one.
        EXPECT_EQ(ct.getAtomRgroupId(1), -1) << c.line;
    }

    CT::MolCT ct;
    // The second line stops right after its symbol, and its coordinates must still be read
    // although the later columns are absent.
    ASSERT_TRUE(readMolfile(molfile({atomLine(-1.25, 3.5, "C"), "    1.0000    2.0000    0.0000 Q"}, {}), ct));
    EXPECT_FLOAT_EQ(ct.getAtomX(1), -1.25f);
    EXPECT_FLOAT_EQ(ct.getAtomY(1), 3.5f);
    EXPECT_FLOAT_EQ(ct.getAtomX(2), 1.0f);
    EXPECT_FLOAT_EQ(ct.getAtomY(2), 2.0f);
}

// A refused count or coordinate fails the whole table, including atoms that were read before it.
TEST(MdlMolfileReader, RefusesNegativeCountsAndCoordinatesNoDrawingHas)
{
    const std::string carbon = atomLine(0, 0, "C");
    // x, y and z fields, then the symbol and the rest as atomLine has them.
    auto atomWith = [&](const std::string& x, const std::string& y, const std::string& z = "    0.0000") {
        // Three fields of ten characters precede the symbol part, so each argument must be exactly
        // ten characters wide or the later columns shift.
        return x + y + z + carbon.substr(30);
    };
    struct Case {
        const char* name;
        std::string text;
        bool read;
    };
    const std::string end = "M  END\n";
    // The accepted 999999 and the refused minus two million bracket the coordinate limit, which
    // applies to both signs. "abc" is accepted while "nan" is refused, although convertToType
    // gives 0 for both, so the converted value alone cannot decide. The z field is exempt from the
    // check.
    const Case cases[] = {
        {"counts -1 -1", "name\n\n\n -1 -1  0  0  0  0  0  0  0  0999 V2000\n" + end, false},
        {"atom count -1", "name\n\n\n -1  0  0  0  0  0  0  0  0  0999 V2000\n" + end, false},
        {"bond count -1", "name\n\n\n  1 -1  0  0  0  0  0  0  0  0999 V2000\n" + carbon + "\n" + end, false},
        {"x nan", molfile({atomWith("       nan", "    0.0000")}, {}), false},
        {"y inf", molfile({atomWith("    0.0000", "       inf")}, {}), false},
        {"x -inf", molfile({atomWith("      -inf", "    0.0000")}, {}), false},
        {"y NaN in capitals", molfile({atomWith("    0.0000", "       NaN")}, {}), false},
        {"x 1e308", molfile({atomWith("     1e308", "    0.0000")}, {}), false},
        {"y 1e999, beyond double", molfile({atomWith("    0.0000", "     1e999")}, {}), false},
        {"x of ten million", molfile({atomWith("  10000000", "    0.0000")}, {}), false},
        {"y of minus two million", molfile({atomWith("    0.0000", "  -2000000")}, {}), false},
        {"second atom nan", molfile({carbon, atomWith("       nan", "    1.0000")}, {}), false},
        // Accepted as before.
        {"counts 0 0", molfile({}, {}), true},
        {"x of 999999", molfile({atomWith("999999.000", "    0.0000")}, {}), true},
        {"x -12.5", molfile({atomWith("  -12.5000", "    0.0000")}, {}), true},
        {"x without a number", molfile({atomWith("       abc", "    0.0000")}, {}), true},
        {"z, which is not read, of nan", molfile({atomWith("    1.0000", "    0.0000", "       nan")}, {}), true},
    };
    for (const Case& c : cases) {
        // The same text also goes through the SDfile reader, closed by the "$$$$" record
        // separator, because both readers must give the same verdict.
        for (bool sdfile : {false, true}) {
            CT::MolCT ct;
            bool read = false;
            if (sdfile) {
                IO::Mdl::MdlSdfileReader reader;
                read = readInto(reader, c.text + "$$$$\n", ct);
            } else {
                read = readMolfile(c.text, ct);
            }
            EXPECT_EQ(read, c.read) << c.name << (sdfile ? " (SDfile)" : "");
            if (!c.read) {
                // In the "second atom nan" case a good carbon comes first, so 0 means that it was
                // removed again.
                EXPECT_EQ(ct.atomCount(), 0) << c.name;
            }
        }
    }
    // Values near the limit must arrive unchanged, not merely be accepted.
    CT::MolCT ct;
    ASSERT_TRUE(readMolfile(molfile({atomWith("999999.000", "  -12.5000")}, {}), ct));
    EXPECT_FLOAT_EQ(ct.getAtomX(1), 999999.0f);
    EXPECT_FLOAT_EQ(ct.getAtomY(1), -12.5f);
}

// Codes without a meaning of their own fall back to a plain bond and do not fail the read.
TEST(MdlMolfileReader, BondCodesGiveTypeOrderAndStereoDirections)
{
    struct Case {
        int typeCode;
        int stereoCode;
        int type;
        int order;
        int direction1;
        int direction2;
    };
    // Type codes 1 to 3 become type 1 with the code as order. Codes 4 and 7 share type 3, 8
    // becomes type 2, and 0, 9 and -1 become type 1 with order 0. Stereo codes 1, 6 and 4 set only
    // the direction at the first atom, to 2, 3 and 4; code 3 on a double bond sets 4 at both ends,
    // and codes 2 and 5 leave the plain 1.
    const Case cases[] = {
        {0, 0, 1, 0, 1, 1}, {1, 0, 1, 1, 1, 1}, {2, 0, 1, 2, 1, 1}, {3, 0, 1, 3, 1, 1}, {4, 0, 3, 0, 1, 1},
        {7, 0, 3, 0, 1, 1}, {8, 0, 2, 0, 1, 1}, {9, 0, 1, 0, 1, 1}, {-1, 0, 1, 0, 1, 1}, {1, 1, 1, 1, 2, 1},
        {1, 2, 1, 1, 1, 1}, {2, 3, 1, 2, 4, 4}, {1, 4, 1, 1, 4, 1}, {1, 6, 1, 1, 3, 1}, {1, 5, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
        // The bond is written from 2 to 1, so a reader that sorted the two ends would fail the
        // bondToAtoms check.
        const std::string text = molfile({atomLine(0, 0, "C"), atomLine(1, 0, "C")}, {bondLine(2, 1, c.typeCode, c.stereoCode)});
        ASSERT_TRUE(readMolfile(text, ct)) << c.typeCode << "/" << c.stereoCode;
        ASSERT_EQ(ct.bondCount(), 1);
        // The bond runs from the line's first atom to its second.
        EXPECT_EQ(ct.bondToAtoms(1), std::make_pair(2, 1));
        EXPECT_EQ(ct.getBondType(1), c.type) << c.typeCode;
        EXPECT_EQ(ct.getBondOrder(1), c.order) << c.typeCode;
        EXPECT_EQ(ct.getBondStereoDirection1(1), c.direction1) << c.stereoCode;
        EXPECT_EQ(ct.getBondStereoDirection2(1), c.direction2) << c.stereoCode;
    }
}

// A successful read does not imply that atoms were found: several of these layouts are accepted
// and leave the table empty.
TEST(MdlMolfileReader, AcceptedLayoutsReadSuccessfully)
{
    const std::string carbon = atomLine(0, 0, "C");
    struct Case {
        const char* name;
        std::string text;
        int atoms;
        int bonds;
    };
    // Letters in the counts line read as 0 and 0. The V3000 text also succeeds with no atoms,
    // since its counts line says 0 and its "M  V30" lines add nothing. A missing "M  END" is
    // accepted when the last line has no line break.
    const Case cases[] = {
        {"empty table", molfile({}, {}), 0, 0},
        {"counts of letters", "n\n\n\nabcdef\nM  END\n", 0, 0},
        {"V3000", "\n  prog\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\nM  V30 COUNTS 1 0 0 0 0\n"
                  "M  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 END ATOM\nM  V30 END CTAB\nM  END\n",
         0, 0},
        {"no M END, no final line break", "n\n\n\n" + MdlReadTest::countsLine(1, 0) + "\n" + carbon, 1, 0},
        {"blank lines and unknown keys", molfile({carbon}, {}, {"", "S  SKP  1", "   ", "> <x>", "9 z", "M  END"}), 1, 0},
        {"V line alone", molfile({carbon, carbon}, {}, {"V    1 value", "M  CHG  1   2   1", "M  END"}), 2, 0},
        {"unknown M key", molfile({carbon}, {}, {"M  ZZZ  1   1 junk", "M  END"}), 1, 0},
        {"lines after M END", molfile({carbon}, {}, {"M  END", "garbage that is never read"}), 1, 0},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
        EXPECT_TRUE(readMolfile(c.text, ct)) << c.name;
        EXPECT_EQ(ct.atomCount(), c.atoms) << c.name;
        EXPECT_EQ(ct.bondCount(), c.bonds) << c.name;
    }

    // The "V" line takes only itself; the charge after it applies.
    CT::MolCT ct;
    ASSERT_TRUE(readMolfile(molfile({carbon, carbon}, {}, {"V    1 value", "M  CHG  1   2   1", "M  END"}), ct));
    EXPECT_EQ(ct.getAtomCharge(2), 1);
    // "G" takes its own line and the next one.
    ASSERT_TRUE(readMolfile(molfile({carbon, carbon}, {}, {"G    1  2", "M  CHG  1   2  -1", "M  CHG  1   1   1", "M  END"}), ct));
    // The first charge line is swallowed as the second line of "G", so atom 2 stays neutral, while
    // the next charge line is read normally and sets atom 1.
    EXPECT_EQ(ct.getAtomCharge(2), 0);
    EXPECT_EQ(ct.getAtomCharge(1), 1);
}

TEST(MdlMolfileReader, LineEndsWithCarriageReturnReadTheSame)
{
    const std::string text =
        threeAtoms({"A    3", "OH", "M  CHG  2   1  -1   2   1", "M  STY  1   1 SUP", "M  SAL   1  2   2   3",
                    "M  SBL   1  1   1", "M  SMT   1 CO", "M  END"});
    std::string crlf;
    // A carriage return goes in front of each line feed, so both texts differ in nothing but their
    // line ends.
    for (char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    CT::MolCT plain;
    CT::MolCT windows;
    ASSERT_TRUE(readMolfile(text, plain));
    ASSERT_TRUE(readMolfile(crlf, windows));
    for (CT::MolCT* ct : {&plain, &windows}) {
        EXPECT_EQ(ct->atomCount(), 3);
        EXPECT_EQ(ct->getAtomCharge(1), -1);
        EXPECT_EQ(ct->getAtomCharge(2), 1);
        // Free text at the end of a line is where a carriage return could cling; "OH" here and
        // "CO" below must come out without one.
        EXPECT_EQ(std::string(ct->getAtomSymbol(3)), "OH");
        // Bond 1 joins atoms 1 and 2, and only atom 2 is in the group over atoms 2 and 3, so atom
        // 2 is its root.
        EXPECT_TRUE(ct->isSuperatomRoot(2));
        EXPECT_EQ(std::string(ct->getSuperatomLabel(2)), "CO");
    }
}

// A failure at any stage, from the header to the property lines, has to leave no atoms or bonds
// behind, so a caller never sees half a molecule.
TEST(MdlMolfileReader, FailedReadsLeaveTheTableEmpty)
{
    const std::string carbon = atomLine(0, 0, "C");
    std::string longAtom = atomLine(0, 0, "C");
    // Only blanks are added: the columns still describe a valid carbon, and the length alone makes
    // the line unacceptable.
    longAtom.resize(120, ' ');
    struct Case {
        const char* name;
        std::string text;
    };
    // The property lines are strict about their separators: a tab where a blank belongs, or a
    // count with nothing after it, fails the read. The two atoms in the bond cases exist, so only
    // the self-bond and the reference to atom 3 can be the cause.
    const Case cases[] = {
        {"empty input", ""},
        {"header only", "a\nb\nc\n"},
        {"charge count without its blank", molfile({carbon}, {}, {"M  CHG  0", "M  END"})},
        {"charge entry with a wrong separator", molfile({carbon}, {}, {"M  CHG  1   1\t1", "M  END"})},
        {"charge entry without digits", molfile({carbon}, {}, {"M  CHG  1   x   1", "M  END"})},
        {"atom line of 120 characters", molfile({carbon, longAtom}, {})},
        {"bond from an atom to itself", molfile({carbon, carbon}, {bondLine(1, 1, 1)})},
        {"bond to a missing atom", molfile({carbon, carbon}, {bondLine(1, 3, 1)})},
        {"atom block cut short", "n\n\n\n" + MdlReadTest::countsLine(3, 0) + "\n" + carbon + "\n"},
        {"bond block cut short", "n\n\n\n" + MdlReadTest::countsLine(2, 2) + "\n" + carbon + "\n" + carbon + "\n" +
                                     bondLine(1, 2, 1) + "\n"},
        {"no M END, final line break", molfile({carbon}, {}, {"M  CHG  1   1   1"})},
        {"S-group list without its blank", molfile({carbon}, {}, {"M  STY  1   1 SUP", "M  SAL   1  1\t  1", "M  END"})},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
        // Leftovers of an earlier table must go too.
        ct.addAtom();
        ct.setFaulty(true);
        EXPECT_FALSE(readMolfile(c.text, ct)) << c.name;
        // The table held one atom before the call, so 0 shows that the failed read cleared it,
        // even for empty input.
        EXPECT_EQ(ct.atomCount(), 0) << c.name;
        EXPECT_EQ(ct.bondCount(), 0) << c.name;
    }
}

// A property line holds a count and then pairs of atom number and value. Atoms it does not list
// keep what the atom block gave them.
TEST(MdlMolfileReader, CountLinesChangeOnlyTheAtomsTheyList)
{
    CT::MolCT ct;
    // Atom 2 gets +1 from charge code 3 in the atom block and is missing from the "M  CHG" line.
    // The "M  ISO" line also names atom 9, which does not exist; that entry is passed over and the
    // read still succeeds.
    const std::string text = molfile(
        {atomLine(0, 0, "O"), atomLine(1, 0, "C", 0, 3), atomLine(2, 0, "N"), atomLine(3, 0, "C")}, {},
        {"M  CHG  2   1  -1   3   1", "M  RAD  3   2   1   3   2   4   3", "M  ISO  2   4  13   9   2",
         "M  RGP  1   4   2", "M  END"});
    ASSERT_TRUE(readMolfile(text, ct));
    EXPECT_EQ(ct.getAtomCharge(1), -1);
    EXPECT_EQ(ct.getAtomCharge(2), 1); // from the atom block
    EXPECT_EQ(ct.getAtomCharge(3), 1);
    EXPECT_EQ(ct.getAtomCharge(4), 0);
    // "M  RAD" values are spin codes, not counts: 1 (singlet) and 3 (triplet) both mean two
    // unpaired electrons, 2 (doublet) means one.
    EXPECT_EQ(ct.getAtomRadicalCount(2), 2);
    EXPECT_EQ(ct.getAtomRadicalCount(3), 1);
    EXPECT_EQ(ct.getAtomRadicalCount(4), 2);
    // "M  ISO" states the mass itself, 13, unlike the atom block column, which holds a difference.
    EXPECT_EQ(ct.getAtomMass(4), 13);
    EXPECT_EQ(ct.getAtomRgroupId(4), 2);
    EXPECT_EQ(ct.getAtomRgroupId(1), -1);

    // Charges +4 and beyond -3 travel only in the charge line.
    ASSERT_TRUE(readMolfile(molfile({atomLine(0, 0, "C"), atomLine(1, 0, "C")}, {}, {"M  CHG  2   1   4   2  -4", "M  END"}), ct));
    EXPECT_EQ(ct.getAtomCharge(1), 4);
    EXPECT_EQ(ct.getAtomCharge(2), -4);
}

// "A" takes two lines, the atom number and then the label, and the second is consumed even when it
// is blank or the atom does not exist.
TEST(MdlMolfileReader, AliasesLabelTheirAtoms)
{
    CT::MolCT ct;
    ASSERT_TRUE(readMolfile(threeAtoms({"A    2", "Ph more words", "M  END"}), ct));
    // The alias turns the carbon into a label atom: type 8 with element 0. Only the first word of
    // the alias line becomes the label.
    EXPECT_EQ(ct.getAtomType(2), 8);
    EXPECT_EQ(ct.getAtomElement(2), 0);
    EXPECT_EQ(std::string(ct.getAtomSymbol(2)), "Ph");
    EXPECT_FALSE(ct.isFaulty());

    // A blank alias line: the atom cannot be recognised, the next line is read.
    ASSERT_TRUE(readMolfile(threeAtoms({"A    2", "", "M  CHG  1   3  -1", "M  END"}), ct));
    EXPECT_EQ(ct.getAtomType(2), 8);
    // Element -1 marks an atom that was not recognised, as opposed to the 0 of an atom with a
    // usable label, and it also makes the table faulty.
    EXPECT_EQ(ct.getAtomElement(2), -1);
    EXPECT_EQ(std::string(ct.getAtomSymbol(2)), "?");
    EXPECT_TRUE(ct.isFaulty());
    EXPECT_EQ(ct.getAtomCharge(3), -1);

    // An alias of an atom that is not in the block changes nothing.
    ASSERT_TRUE(readMolfile(threeAtoms({"A    7", "Ph", "M  END"}), ct));
    // Atom 2 is a plain carbon again, so nothing of the "?" atom from the previous read survives.
    EXPECT_EQ(ct.getAtomElement(2), 6);
}

// A superatom takes its atoms from "M  SAL", its label from "M  SMT" and its root from the
// crossing bond in "M  SBL".
TEST(MdlMolfileReader, SuperatomGroupsBecomeSuperatoms)
{
    // C1-C2-O3-C4-C5 with the superatom OMe over atoms 3, 4 and 5.
    const std::vector<std::string> atoms = {atomLine(0, 0, "C"), atomLine(1, 0, "C"), atomLine(2, 0, "O"),
                                            atomLine(3, 0, "C"), atomLine(4, 0, "C")};
    const std::vector<std::string> bonds = {bondLine(1, 2, 1), bondLine(2, 3, 1), bondLine(3, 4, 1), bondLine(4, 5, 1)};
    CT::MolCT ct;
    ASSERT_TRUE(readMolfile(molfile(atoms, bonds,
                                    {"M  STY  1   1 SUP", "M  SLB  1   1   1", "M  SAL   1  3   3   4   5",
                                     "M  SBL   1  1   2", "M  SMT   1 OMe", "M  END"}),
                            ct));
    // Bond 2 joins atoms 2 and 3. Atom 3 is the end inside the group, so it becomes the root, and
    // atoms 4 and 5 become its children. The root keeps its own element, oxygen.
    ASSERT_TRUE(ct.isSuperatomRoot(3));
    EXPECT_EQ(std::string(ct.getSuperatomLabel(3)), "OMe");
    EXPECT_TRUE(ct.isSuperatomChild(4, 3));
    EXPECT_TRUE(ct.isSuperatomChild(5, 3));
    EXPECT_EQ(ct.getAtomElement(3), 8);
    EXPECT_FALSE(ct.isSuperatomRoot(2));

    // One atom without bonds is its own root.
    ASSERT_TRUE(readMolfile(molfile(atoms, bonds, {"M  STY  1   2 SUP", "M  SAL   2  1   5", "M  SMT   2 Me", "M  END"}), ct));
    ASSERT_TRUE(ct.isSuperatomRoot(5));
    EXPECT_EQ(std::string(ct.getSuperatomLabel(5)), "Me");
    EXPECT_FALSE(ct.isSuperatomChild(4));

    // Of two SAL lines only the second counts.
    ASSERT_TRUE(readMolfile(molfile(atoms, bonds,
                                    {"M  STY  1   1 SUP", "M  SAL   1  2   1   2", "M  SAL   1  2   4   5",
                                     "M  SBL   1  1   3", "M  SMT   1 Et", "M  END"}),
                            ct));
    // The second list leaves atoms 4 and 5, and bond 3 joins atoms 3 and 4, so the root is atom 4.
    // Merging both lists would have drawn atoms 1 and 2 into the group.
    EXPECT_TRUE(ct.isSuperatomRoot(4));
    EXPECT_TRUE(ct.isSuperatomChild(5, 4));
    EXPECT_FALSE(ct.isSuperatomRoot(1) || ct.isSuperatomChild(2));

    // Groups are built at the next STY line: SAL lines after it come too late.
    ASSERT_TRUE(readMolfile(molfile(atoms, bonds,
                                    {"M  STY  2   1 SUP   2 SUP", "M  STY  1   3 DAT", "M  SAL   1  2   3   4",
                                     "M  SBL   1  1   2", "M  SMT   1 OMe", "M  END"}),
                            ct));
    // Declaring group 3 closes groups 1 and 2 while they have no atoms, so the later lines for
    // group 1 find nothing to fill, and yet the read succeeds.
    for (int atom = 1; atom <= 5; ++atom)
        EXPECT_FALSE(ct.isSuperatomRoot(atom) || ct.isSuperatomChild(atom)) << atom;
}

// The field name in "M  SDT" selects the effect, the group's atom or bond list says where it
// applies, and "M  SED" carries a value if the field needs one.
TEST(MdlMolfileReader, DataGroupsMapBackOntoAtomsBondsAndStyle)
{
    // Builds a data group over atom 2 alone; a null value leaves out the "M  SED" line, for fields
    // whose name says everything.
    auto atomGroup = [](const char* field, const char* value) {
        std::vector<std::string> lines = {"M  STY  1   2 DAT", "M  SLB  1   2   2", "M  SAL   2  1   2",
                                          std::string("M  SDT   2 ") + field};
        if (value)
            lines.push_back(std::string("M  SED   2 ") + value);
        lines.push_back("M  END");
        return threeAtoms(lines);
    };
    // The group spans atoms 2 and 3 and lists bond 2, so bond 1 remains as a control that must not
    // change.
    auto bondGroup = [](const char* field) {
        return threeAtoms({"M  STY  1   1 DAT", "M  SAL   1  2   2   3", "M  SBL   1  1   2",
                           std::string("M  SDT   1 ") + field, "M  END"});
    };

    CT::MolCT ct;
    ASSERT_TRUE(readMolfile(atomGroup("TalvoClashedAtom", nullptr), ct));
    EXPECT_TRUE(ct.isClashedAtom(2));
    EXPECT_TRUE(ct.isFaulty());
    ASSERT_TRUE(readMolfile(atomGroup("TalvoBreakUpAtom", nullptr), ct));
    EXPECT_TRUE(ct.isBreakUpAtom(2));
    ASSERT_TRUE(readMolfile(atomGroup("TalvoUnrecognizedAtom", nullptr), ct));
    EXPECT_EQ(ct.getAtomElement(2), -1);
    EXPECT_EQ(ct.getAtomType(2), 8);
    ASSERT_TRUE(readMolfile(atomGroup("TalvoValenceViolatedAtom", nullptr), ct));
    // This field changes nothing by itself. The carbon is also back after the previous read gave
    // it element -1, so each read starts afresh.
    EXPECT_FALSE(ct.isFaulty());
    EXPECT_EQ(ct.getAtomElement(2), 6);
    ASSERT_TRUE(readMolfile(atomGroup("SomebodyElsesField", "x"), ct));
    EXPECT_FALSE(ct.isFaulty());
    ASSERT_TRUE(readMolfile(atomGroup("TalvoSmallBondAngleAtAtom", "1,3;3,1;"), ct));
    // Two pairs that differ only in their order are both kept, without merging or sorting. Pair
    // indexes start at 0, so index 1 below is "3,1".
    ASSERT_EQ(ct.smallBondAngleAtomPairCount(2), 2);
    std::pair<int, int> pair;
    ct.getSmallBondAngleAtomPair(2, 1, pair);
    EXPECT_EQ(pair, std::make_pair(3, 1));

    struct BondCase {
        const char* field;
        int type;
        int direction;
    };
    // The directions use the same numbers as the stereo codes above: 2, 3 and 4. The hydrogen bond
    // instead changes the type to 4 and keeps the plain direction 1.
    const BondCase bondCases[] = {{"TalvoThickSolidLineBond", 1, 2},
                                  {"TalvoNonWedgedStripedLineBond", 1, 3},
                                  {"TalvoCrossedLineBond", 1, 4},
                                  {"TalvoHydrogenBond", 4, 1}};
    for (const BondCase& c : bondCases) {
        ASSERT_TRUE(readMolfile(bondGroup(c.field), ct)) << c.field;
        EXPECT_EQ(ct.getBondType(2), c.type) << c.field;
        EXPECT_EQ(ct.getBondStereoDirection1(2), c.direction) << c.field;
        // Unlike a wedge from the bond block, these fields set the direction at both ends.
        EXPECT_EQ(ct.getBondStereoDirection2(2), c.direction) << c.field;
        EXPECT_EQ(ct.getBondStereoDirection1(1), 1) << c.field;
    }

    struct StyleCase {
        const char* value;
        int style;
    };
    // An unknown name is not an error and does not fall back to the 0 of "Default"; it has its own
    // result, 19.
    const StyleCase styles[] = {{"acs_document_1996", 1}, {"Wiley_Document", 18}, {"Default", 0}, {"no_such_style", 19}};
    for (const StyleCase& c : styles) {
        // The style is kept by the reader and not by the table, so each case uses a new reader and
        // asks it after the read.
        IO::Mdl::MdlMolfileReader reader;
        ASSERT_TRUE(readInto(reader, atomGroup("TalvoChemdrawDocumentStyle", c.value), ct)) << c.value;
        EXPECT_EQ(reader.getCdxDocumentStyle(), c.style) << c.value;
    }
}

// Formatting can only be attached to a label that already exists, so the alias and the superatom
// group come before the data groups that refer to them.
TEST(MdlMolfileReader, LabelFormattingGroupsReachAtomAndSuperatomLabels)
{
    CT::MolCT ct;
    // Each new "M  STY" line completes the groups before it, which lets the numbers 1 and 2 be
    // reused. The superatom over atoms 2 and 3 is therefore built, with root 2, before the group
    // that formats its label.
    ASSERT_TRUE(readMolfile(threeAtoms({"A    1", "CH2", "M  STY  1   2 SUP", "M  SAL   2  2   2   3", "M  SBL   2  1   1",
                                        "M  SMT   2 CO2", "M  STY  1   1 DAT", "M  SAL   1  1   1",
                                        "M  SDT   1 TalvoCharPositionsOfAtom", "M  SED   1 NNs", "M  STY  1   2 DAT",
                                        "M  SAL   2  1   2", "M  SDT   2 TalvoCharPositionsOfSuperatom",
                                        "M  SED   2 NNS", "M  STY  1   1 DAT", "M  SAL   1  1   1",
                                        "M  SDT   1 TalvoConnectedCharsOfAtom", "M  SED   1 2:3;", "M  END"}),
                            ct));
    const CT::FormattedLabel& label = ct.getAtomFormattedLabel(1);
    // There is one position letter per label character: three letters in "NNs" for the three
    // characters of "CH2". The small s lowers the final 2, while the capital S in "NNS" raises the
    // one in "CO2".
    ASSERT_EQ(label.getPositions().size(), 3u);
    EXPECT_EQ(label.getPositions()[2], CT::FormattedLabel::kLoweredPosition);
    // "2:3" counts characters from 1, but the vector is indexed from 0, so the partners of
    // character 2 are at index 1. The stored partner 3 still counts from 1.
    EXPECT_EQ(label.getConnections()[1], std::set<int>{3});
    const CT::FormattedLabel& superatom = ct.getSuperatomFormattedLabel(2);
    ASSERT_EQ(superatom.getPositions().size(), 3u);
    EXPECT_EQ(superatom.getPositions()[2], CT::FormattedLabel::kRaisedPosition);
}

TEST(MdlMolfileReader, FieldDataIsReadWholeFromOneOrManyLines)
{
    // 20 pairs: 120 characters.
    std::string pairs;
    // The pairs run from "1,10;" to "1,29;", five characters each, so a lost or repeated piece
    // would change the number of pairs or the last one.
    for (int i = 0; i < 20; ++i)
        pairs += "1," + std::to_string(10 + i) + ";";
    // The second case puts 69 characters into its SCD line, so the text must be longer for its SED
    // line to have something left.
    ASSERT_GT(pairs.size(), 69u);
    const std::vector<std::string> head = {"M  STY  1   2 DAT", "M  SAL   2  1   2", "M  SDT   2 TalvoSmallBondAngleAtAtom"};
    struct Case {
        const char* name;
        std::vector<std::string> dataLines;
    };
    // Cutting at 69 splits the fourteenth pair into "1,23" and ";", so the parts must be joined
    // before they are parsed. The cuts at 40 and 80 fall between pairs.
    const Case cases[] = {
        {"one long SED line", {"M  SED   2 " + pairs}},
        {"SCD parts then SED", {"M  SCD   2 " + pairs.substr(0, 69), "M  SED   2 " + pairs.substr(69)}},
        {"three parts", {"M  SCD   2 " + pairs.substr(0, 40), "M  SCD   2 " + pairs.substr(40, 40), "M  SED   2 " + pairs.substr(80)}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = head;
        lines.insert(lines.end(), c.dataLines.begin(), c.dataLines.end());
        lines.push_back("M  END");
        CT::MolCT ct;
        ASSERT_TRUE(readMolfile(threeAtoms(lines), ct)) << c.name;
        // The partners 10 to 29 are not atoms of this three-atom table, and the pairs are still
        // all stored.
        ASSERT_EQ(ct.smallBondAngleAtomPairCount(2), 20) << c.name;
        std::pair<int, int> last;
        ct.getSmallBondAngleAtomPair(2, 19, last);
        EXPECT_EQ(last, std::make_pair(1, 29)) << c.name;
    }
}

// The reader stores these atom numbers itself, so they must be reset with each table it reads.
TEST(MdlMolfileReader, ConnectingAtomsBelongToTheirOwnTable)
{
    // One reader serves all three reads on purpose: with a new one each time, numbers left over
    // from an earlier table would go unnoticed.
    IO::Mdl::MdlMolfileReader reader;
    CT::MolCT ct;
    ASSERT_TRUE(readInto(reader, threeAtoms({"M  APO  2   1   1   3   2", "M  END"}), ct));
    EXPECT_EQ(reader.getConnectingAtomIds(), (std::set<int>{1, 3}));
    ASSERT_TRUE(readInto(reader, threeAtoms({"M  END"}), ct));
    EXPECT_TRUE(reader.getConnectingAtomIds().empty());
    // An incomplete line stores nothing and fails the table.
    EXPECT_FALSE(readInto(reader, threeAtoms({"M  APO  2   1   1", "M  END"}), ct));
    // The line announces two entries but holds one, and not even the complete first entry may be
    // kept.
    EXPECT_TRUE(reader.getConnectingAtomIds().empty());
}

// Runs external programs and compares the table with their output as parsed again here, so the
// expectations do not depend on this project's helpers for building molfiles.
TEST(MdlMolfileReader, ReadsMolfilesOfOpenBabelAndRdkit)
{
    struct Source {
        const char* name;
        const char* program;
        std::string command;
    };
    // Each molecule has a stereocentre, so a wedge can be expected, and all but the first contain
    // a positive and a negative charge. The RDKit molecule also brings an isotope and a radical,
    // which only have to be readable.
    const Source sources[] = {
        {"obabel", "/usr/bin/obabel", "/usr/bin/obabel -:\"C[C@H](N)O\" --gen2D -omol 2>/dev/null"},
        {"obabel, charged", "/usr/bin/obabel", "/usr/bin/obabel -:\"C[C@@H]([NH3+])C(=O)[O-]\" --gen2D -omol 2>/dev/null"},
        {"RDKit", "/usr/bin/python3",
         "/usr/bin/python3 -c \"from rdkit import Chem; from rdkit.Chem import AllChem; "
         "m = Chem.MolFromSmiles('C[C@@H]([NH3+])C(=O)[O-].[13CH3][C@H](Cl)Br.[CH2]C'); AllChem.Compute2DCoords(m); "
         "print(Chem.MolToMolBlock(m), end='')\" 2>/dev/null"},
    };
    int checked = 0;
    for (const Source& source : sources) {
        if (!MdlTest::programExists(source.program))
            continue;
        int status = 0;
        const std::string text = MdlTest::run(source.command, &status);
        // Python can be installed without RDKit; the command then fails and the source is skipped,
        // not counted as an error.
        if (status != 0 || text.empty())
            continue;
        ++checked;
        std::vector<std::string> lines = MdlTest::splitLines(text);
        ASSERT_GE(lines.size(), 4u) << source.name;
        // The counts line is the fourth line, with atoms and bonds in three columns each. Fixed
        // columns are needed because counts of three digits leave no blank between them.
        const int atoms = std::stoi(lines[3].substr(0, 3));
        const int bonds = std::stoi(lines[3].substr(3, 3));

        CT::MolCT ct;
        ASSERT_TRUE(readMolfile(text, ct)) << source.name << "\n" << text;
        EXPECT_EQ(ct.atomCount(), atoms) << source.name;
        EXPECT_EQ(ct.bondCount(), bonds) << source.name;

        // Charges: "M  CHG" entries, as the file states them.
        int charged = 0;
        for (const std::string& line : MdlTest::linesStartingWith(lines, "M  CHG")) {
            // The first six characters are the key "M  CHG"; the count and the pairs follow.
            std::istringstream fields(line.substr(6));
            int count = 0;
            fields >> count;
            for (int i = 0; i < count; ++i) {
                int atom = 0, charge = 0;
                fields >> atom >> charge;
                EXPECT_EQ(ct.getAtomCharge(atom), charge) << source.name << " atom " << atom;
                ++charged;
            }
        }
        // Wedges: stereo code 1 is a solid wedge, 6 a hashed one, at the line's first atom.
        int wedges = 0;
        for (int b = 0; b < bonds; ++b) {
            const std::string& line = lines[4 + atoms + b];
            const int first = std::stoi(line.substr(0, 3));
            const int second = std::stoi(line.substr(3, 3));
            const int stereo = std::stoi(line.substr(9, 3));
            const int bond = b + 1;
            // Bonds must keep the order of the file and the direction of each line, since the
            // wedge belongs to the line's first atom.
            ASSERT_EQ(ct.bondToAtoms(bond), std::make_pair(first, second)) << source.name;
            if (stereo == 1 || stereo == 6) {
                ++wedges;
                EXPECT_EQ(ct.getBondStereoDirection1(bond), stereo == 1 ? 2 : 3) << source.name << " " << line;
                EXPECT_EQ(ct.getBondStereoDirection2(bond), 1) << source.name << " " << line;
            }
        }
        EXPECT_GE(wedges, 1) << source.name << "\n" << text;
        // The first molecule is neutral; the others must show at least two charge entries, which
        // also proves that the loop above compared something.
        if (std::string(source.name) != "obabel") {
            EXPECT_GE(charged, 2) << source.name;
        }
    }
    // If no program delivered any text, nothing was compared, so the test reports itself as
    // skipped and not as passed.
    if (checked == 0)
        GTEST_SKIP() << "neither obabel nor RDKit is available";
}

// Writes a table to disk and reads it back, then checks how the file functions behave when the
// file is missing, damaged or cannot be written.
TEST(MdlMolfileReader, ConvenienceFunctionsWriteAndReadFiles)
{
    MdlTest::TempDir dir;
    CT::MolCT ct;
    ASSERT_TRUE(readMolfile(threeAtoms({"M  CHG  1   3  -1", "M  END"}), ct));
    const std::string path = dir.file("t.mol");
    IO::Mdl::makeMdlMolfileFromMolCT(ct, path);
    std::unique_ptr<CT::MolCT> back = IO::Mdl::makeMolCTFromMdlMolfile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->atomCount(), 3);
    EXPECT_EQ(back->bondCount(), 2);
    EXPECT_EQ(back->getAtomCharge(3), -1);
    EXPECT_EQ(back->getAtomElement(3), 8);

    std::unique_ptr<CT::MolCT> missing = IO::Mdl::makeMolCTFromMdlMolfile(dir.file("missing.mol"));
    // A missing file gives an empty table and not a null pointer, so callers must look at the atom
    // count to notice the failure.
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->atomCount(), 0);
    // The counts line promises two atoms and one bond, but the file ends there.
    MdlTest::writeFile(dir.file("bad.mol"), "x\n\n\n  2  1\n");
    EXPECT_EQ(IO::Mdl::makeMolCTFromMdlMolfile(dir.file("bad.mol"))->atomCount(), 0);
    // An unwritable path is not reported and writes nothing.
    IO::Mdl::makeMdlMolfileFromMolCT(ct, dir.file("no/such/dir/t.mol"));
}

// Checks robustness, not results: damaged text may be accepted or refused, but a refusal must
// leave no atoms.
TEST(MdlMolfileReader, DamagedMolfilesNeverCrash)
{
    // Combines aliases, count lines, a superatom and a data group split over two lines, so that
    // cuts and damage reach many branches of the reader. It must read correctly first, or the
    // damage would test little.
    const std::string good = molfile(
        {atomLine(0, 0, "C"), atomLine(1, 0, "N", 1, 3, 2), atomLine(2, 0, "O"), atomLine(3, 0, "C")},
        {bondLine(1, 2, 1, 1), bondLine(2, 3, 2), bondLine(3, 4, 1, 6)},
        {"A    4", "OMe", "M  CHG  1   2   1", "M  RAD  1   1   2", "M  ISO  1   3  18", "M  RGP  1   1   1",
         "M  APO  1   4   1", "M  STY  2   1 SUP   2 DAT", "M  SAL   1  2   3   4", "M  SBL   1  1   2",
         "M  SMT   1 OMe", "M  SAL   2  1   2", "M  SDT   2 TalvoSmallBondAngleAtAtom", "M  SCD   2 1,3;",
         "M  SED   2 3,4;", "M  END"});
    CT::MolCT ct;
    ASSERT_TRUE(readMolfile(good, ct));

    // Every cut of the file, then random damage: any answer, no crash, and an
    // empty table whenever the answer is false.
    for (size_t length = 0; length < good.size(); ++length) {
        // A cut can leave acceptable text, so only a false result has a fixed expectation. The
        // table is shared by all rounds and may hold atoms from the last success, which a failed
        // read has to remove.
        bool result = readMolfile(good.substr(0, length), ct);
        if (!result) {
            EXPECT_EQ(ct.atomCount(), 0) << length;
        }
    }
    // The fixed seed makes std::mt19937 give the same sequence on each run, so a failure can be
    // reproduced.
    std::mt19937 random(12345);
    // The replacements include characters that change the structure: line breaks, a NUL, a minus
    // sign and the first letters of property lines.
    const char replacements[] = {' ', '\n', '9', '-', 'M', 'A', '$', '\0', '\r', 'x'};
    for (int round = 0; round < 400; ++round) {
        std::string damaged = good;
        // One to four replacements per round; two of them may hit the same position.
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
            damaged[random() % damaged.size()] = replacements[random() % sizeof(replacements)];
        if (!readMolfile(damaged, ct)) {
            EXPECT_EQ(ct.atomCount(), 0) << damaged;
        }
    }
    // Large counts and numbers from the file allocate nothing up front.
    EXPECT_FALSE(readMolfile("n\n\n\n999999\n", ct));
    // An R-group number of this size is accepted, while the oversized charge count and the
    // oversized charge below must fail the read.
    ASSERT_TRUE(readMolfile(threeAtoms({"M  RGP  1   1 2147483647", "M  END"}), ct));
    EXPECT_FALSE(readMolfile(threeAtoms({"M  CHG 2147483647   1   1", "M  END"}), ct));
    EXPECT_FALSE(readMolfile(threeAtoms({"M  CHG  1   1 99999999999999999999", "M  END"}), ct));
}
