/*
 * Checks the InChI writer by building small structures in memory, writing each to a file in a
 * temporary directory and reading the file back. The result is compared with fixed text, with
 * obabel, or with the InChI library's own driver, both of which get a molfile made from the same
 * table. Failure cases expect false, a message and no file left behind. The outside programs are
 * optional, and a test that lacks its program is skipped from that point on.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../mdl/MdlTestSupport.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/inchi/InchiFormat.h"
#include "molgraph/mdl/MdlFormat.h"

using MdlTest::splitLines;

namespace {

const char* const kObabel = "/usr/bin/obabel";
// The library's own command-line driver from libinchi-bin.
const char* const kInchiDriver = "/usr/bin/inchi_main";

// Returns the new atom's id, which the builders pass on to addBond.
int addAtom(CT::MolCT& ct, int element, float x, float y)
{
    int atom = ct.addAtom();
    ct.setAtomElement(atom, element);
    ct.setAtomXY(atom, x, y);
    return atom;
}

// The order defaults to single, and the bond type is 1 whatever the order. Cases that need a bond
// without an order call ct.addBond directly instead.
int addBond(CT::MolCT& ct, int a, int b, int order = 1)
{
    int bond = ct.addBond(a, b).first;
    ct.setBondType(bond, 1);
    ct.setBondOrder(bond, order);
    return bond;
}

void buildEthanol(CT::MolCT& ct)
{
    int c1 = addAtom(ct, 6, 0, 0);
    int c2 = addAtom(ct, 6, 1, 0);
    int o = addAtom(ct, 8, 2, 0);
    addBond(ct, c1, c2);
    addBond(ct, c2, o);
}

// (R)-butan-2-ol drawn with a wedge to the methyl and a hash to the hydrogen-free OH side.
void buildButanol(CT::MolCT& ct)
{
    int c1 = addAtom(ct, 6, 0, 0);
    int c2 = addAtom(ct, 6, 0.866f, 0.5f);
    int c3 = addAtom(ct, 6, 1.732f, 0);
    int c4 = addAtom(ct, 6, 2.598f, 0.5f);
    int o = addAtom(ct, 8, 0.866f, 1.5f);
    addBond(ct, c1, c2);
    addBond(ct, c2, c3);
    addBond(ct, c3, c4);
    int wedge = addBond(ct, o, c2); // styled at its second end, the stereo centre
    ct.setBondStereoDirection2(wedge, 2);
}

// Acetate with 13C, a radical carbon and a charged nitrogen: what the
// property lines carry.
void buildChargedIsotopes(CT::MolCT& ct)
{
    int c1 = addAtom(ct, 6, 0, 0);
    int c2 = addAtom(ct, 6, 1, 0);
    int o1 = addAtom(ct, 8, 2, 0.5f);
    int o2 = addAtom(ct, 8, 2, -0.5f);
    // The nitrogen starts a second fragment: it is bonded only to the radical carbon c3, so the
    // table holds two separate molecules.
    int n = addAtom(ct, 7, 4, 0);
    int c3 = addAtom(ct, 6, 5, 0);
    addBond(ct, c1, c2);
    addBond(ct, c2, o1, 2);
    addBond(ct, c2, o2);
    addBond(ct, n, c3);
    ct.setAtomMass(c1, 13);
    ct.setAtomCharge(o2, -1);
    ct.setAtomCharge(n, 1);
    ct.setAtomRadicalCount(c3, 1);
}

// Location and table are set anew on each call, so one writer can be passed in again for another
// structure. The writer belongs to the caller, who can then ask it for the error message.
bool writeInchi(CT::MolCT& ct, const std::string& location, IO::Inchi::InchiWriter& writer)
{
    writer.setStreamLocation(location);
    writer.setMolCT(ct, true);
    return writer.writeMolecule();
}

std::string writeMolfile(CT::MolCT& ct)
{
    std::ostringstream out;
    IO::Mdl::MdlMolfileWriter writer;
    writer.setStream(out);
    writer.setMolCT(ct, true);
    // An ASSERT macro returns without a value and so cannot be used in a function that returns a
    // string. After a failure here the test carries on with whatever text was written.
    EXPECT_TRUE(writer.writeMolecule());
    return out.str();
}

} // namespace

TEST(InchiWriter, EthanolMatchesObabelAndLeavesNothingBeside)
{
    MdlTest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string out = dir.file("out");
    ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
    // A user's file where the old design put its temporary molfile.
    MdlTest::writeFile(out + "/t.mol", "keep me\n");

    CT::MolCT ct;
    buildEthanol(ct);
    IO::Inchi::InchiWriter writer;
    ASSERT_TRUE(writeInchi(ct, out + "/t.tmp", writer)) << writer.getErrorMessage();

    // Two lines are expected: the identifier itself, then the auxiliary information, of which only
    // the label is checked.
    std::vector<std::string> lines = splitLines(MdlTest::readFile(out + "/t.tmp"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3");
    EXPECT_EQ(lines[1].substr(0, 8), "AuxInfo=");
    EXPECT_EQ(MdlTest::readFile(out + "/t.mol"), "keep me\n");
    // The first listing shows that nothing was put beside the output directory, the second that
    // the directory holds just the user's file and the result.
    std::vector<std::string> entries = dir.entries();
    EXPECT_EQ(entries, std::vector<std::string>{"out"});
    std::vector<std::string> outEntries;
    for (boost::filesystem::directory_iterator it(out), end; it != end; ++it)
        outEntries.push_back(it->path().filename().string());
    // A directory iterator gives names in no fixed order, so they are sorted before the
    // comparison.
    std::sort(outEntries.begin(), outEntries.end());
    EXPECT_EQ(outEntries, (std::vector<std::string>{"t.mol", "t.tmp"}));

    // The skip leaves the test at once, so it stands after the checks that need no outside
    // program.
    if (!MdlTest::programExists(kObabel))
        GTEST_SKIP() << "obabel is not installed";
    MdlTest::writeFile(dir.file("check.mol"), writeMolfile(ct));
    std::string oracle = MdlTest::run(std::string(kObabel) + " -imol " + dir.file("check.mol") + " -oinchi 2>/dev/null");
    // If obabel prints nothing, at(0) throws and the test fails instead of comparing with a
    // missing line.
    EXPECT_EQ(splitLines(oracle).at(0), lines[0]);
}

TEST(InchiWriter, OutputEqualsTheLibraryDriverOnTheMolfile)
{
    if (!MdlTest::programExists(kInchiDriver))
        GTEST_SKIP() << "inchi_main (libinchi-bin) is not installed";
    struct Case {
        const char* name;
        // std::function lets a case hold a named builder here and a lambda in the failure cases
        // below.
        std::function<void(CT::MolCT&)> build;
        const char* inchiPrefix;
    };
    // The prefixes are a second check beside the driver: they would catch both outputs being equal
    // but empty. For the wedged case the prefix reaches into the stereo layers, so a lost wedge
    // fails there too.
    const Case cases[] = {
        {"ethanol", buildEthanol, "InChI=1S/C2H6O/"},
        {"wedged stereo centre", buildButanol, "InChI=1S/C4H10O/c1-3-4(2)5/h4-5H,3H2,1-2H3/t4-/m1/s1"},
        {"charges, isotope and radical", buildChargedIsotopes, "InChI=1S/"},
    };
    for (const Case& c : cases) {
        MdlTest::TempDir dir;
        CT::MolCT ct;
        c.build(ct);
        IO::Inchi::InchiWriter writer;
        ASSERT_TRUE(writeInchi(ct, dir.file("ours.inchi"), writer)) << c.name << ": " << writer.getErrorMessage();
        std::string ours = MdlTest::readFile(dir.file("ours.inchi"));

        MdlTest::writeFile(dir.file("t.mol"), writeMolfile(ct));
        // The driver's answer is taken from the file named as its second argument, and what it
        // prints on the console is dropped.
        MdlTest::run(std::string(kInchiDriver) + " " + dir.file("t.mol") + " " + dir.file("driver.txt") +
                     " -NoLabels >/dev/null 2>&1");
        std::string driver = MdlTest::readFile(dir.file("driver.txt"));
        // The whole text is compared, so the auxiliary line and the line ends must agree as well.
        EXPECT_EQ(ours, driver) << c.name;
        EXPECT_EQ(ours.compare(0, std::string(c.inchiPrefix).size(), c.inchiPrefix), 0) << c.name << "\n" << ours;
    }
}

TEST(InchiWriter, AnswersFalseWithoutPartialOutput)
{
    struct Case {
        const char* name;
        std::function<void(CT::MolCT&)> build;
        bool badDirectory;
    };
    const Case cases[] = {
        {"empty table", [](CT::MolCT&) {}, false},
        {"any-atom symbol", [](CT::MolCT& ct) { ct.setAtomType(addAtom(ct, 6, 0, 0), 2); }, false},
        {"atom without symbol", [](CT::MolCT& ct) { ct.setAtomType(addAtom(ct, 6, 0, 0), 0); }, false},
        {"bond without order",
         [](CT::MolCT& ct) {
             int a = addAtom(ct, 6, 0, 0);
             int b = addAtom(ct, 6, 1, 0);
             // Goes round the addBond helper, which would have given the bond order 1.
             ct.setBondOrder(ct.addBond(a, b).first, 0);
         },
         false},
        {"two bonds between the same atoms",
         [](CT::MolCT& ct) {
             int a = addAtom(ct, 6, 0, 0);
             int b = addAtom(ct, 6, 1, 0);
             // The same pair is bonded twice on purpose, and the writer is expected to refuse the
             // table rather than merge the bonds.
             addBond(ct, a, b);
             addBond(ct, a, b);
         },
         false},
        {"more atoms than the library takes",
         [](CT::MolCT& ct) {
             // Puts 1024 unbonded carbons in a row one unit apart, so that the number of atoms is
             // the only thing unusual about the table.
             for (int i = 0; i < 1024; ++i)
                 addAtom(ct, 6, static_cast<float>(i), 0);
         },
         false},
        {"output directory missing", buildEthanol, true},
    };
    for (const Case& c : cases) {
        MdlTest::TempDir dir;
        CT::MolCT ct;
        c.build(ct);
        IO::Inchi::InchiWriter writer;
        std::string location = c.badDirectory ? dir.file("missing/t.inchi") : dir.file("t.inchi");
        EXPECT_FALSE(writeInchi(ct, location, writer)) << c.name;
        EXPECT_FALSE(writer.getErrorMessage().empty()) << c.name;
        // For the missing directory this also shows that the writer did not create it.
        EXPECT_TRUE(dir.entries().empty()) << c.name;
    }

    // An output path that is unset is refused too.
    CT::MolCT ct;
    buildEthanol(ct);
    IO::Inchi::InchiWriter writer;
    // The writeInchi helper is not used here because it would set a location.
    writer.setMolCT(ct, true);
    EXPECT_FALSE(writer.writeMolecule());
}

TEST(InchiWriter, KeepsSingleMoleculeAndNoDocumentStyle)
{
    IO::Inchi::InchiWriter writer;
    EXPECT_TRUE(writer.getFlagWriteSingleMolecule());
    EXPECT_FALSE(writer.getFlagWriteLabelFormatting());
    // Both setters ask for the opposite of what this writer keeps, and the getters must show that
    // the requests had no effect.
    writer.setFlagWriteSingleMolecule(false);
    writer.setFlagWriteCdxDocumentStyle(true);
    EXPECT_TRUE(writer.getFlagWriteSingleMolecule());
    EXPECT_FALSE(writer.getFlagWriteCdxDocumentStyle());
}

TEST(InchiWriter, OneWriterServesManyStructures)
{
    MdlTest::TempDir dir;
    IO::Inchi::InchiWriter writer;
    CT::MolCT ethanol;
    buildEthanol(ethanol);
    CT::MolCT empty;
    ASSERT_TRUE(writeInchi(ethanol, dir.file("a.inchi"), writer));
    // The failure in the middle must leave no b.inchi and no message that outlives the next
    // success. The first and last files must be equal, so nothing from the empty table may carry
    // over.
    EXPECT_FALSE(writeInchi(empty, dir.file("b.inchi"), writer));
    ASSERT_TRUE(writeInchi(ethanol, dir.file("c.inchi"), writer));
    EXPECT_TRUE(writer.getErrorMessage().empty());
    EXPECT_EQ(MdlTest::readFile(dir.file("a.inchi")), MdlTest::readFile(dir.file("c.inchi")));
    std::vector<std::string> entries = dir.entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"a.inchi", "c.inchi"}));
}
