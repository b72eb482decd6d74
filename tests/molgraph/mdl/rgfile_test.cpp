/*
 * Checks the Rgfile writer and reader, a format that wraps a root structure and the members of its
 * R-groups in lines starting with "$". The writer tests build tables with chain() and rootWith()
 * and compare the frame and the property lines. The reader tests take either that written text or
 * text assembled by hand, and ask the resulting table for its atoms, labels and members. A last
 * test sends a file through the translator in both directions.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <list>
#include <locale>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MdlReaderTestSupport.h"
#include "MdlTestSupport.h"
#include "molgraph/ct/GenericDescriptor.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/formats/MolCTStreamFormat.h"
#include "molgraph/io/UniversalTranslator.h"
#include "molgraph/mdl/MdlFormat.h"

using MdlReadTest::atomLine;
using MdlReadTest::bondLine;
using MdlReadTest::countsLine;
using MdlTest::splitLines;

namespace {

// The helpers below depend on ids that count from 1 in the order of adding.
int addAtom(CT::MolCT& ct, int element, float x, float y)
{
    int atom = ct.addAtom();
    ct.setAtomElement(atom, element);
    ct.setAtomXY(atom, x, y);
    return atom;
}

void addBond(CT::MolCT& ct, int a, int b)
{
    int bond = ct.addBond(a, b).first;
    ct.setBondType(bond, 1);
    ct.setBondOrder(bond, 1);
}

// A chain of n carbons.
CT::MolCT chain(int n)
{
    CT::MolCT ct;
    for (int i = 0; i < n; ++i) {
        addAtom(ct, 6, static_cast<float>(i), 0);
        // Atom i + 1 has just been added and is joined to its predecessor i. The first atom has
        // none, so n = 1 gives a single atom without bonds.
        if (i > 0)
            addBond(ct, i, i + 1);
    }
    return ct;
}

// Benzene ring carbons 1-3 with an R-group atom on each given R-group id.
CT::MolCT rootWith(const std::vector<int>& rgroupIds, int labels)
{
    // The three carbons are an open chain with single bonds and have the ids 1 to 3. The R-group
    // atoms follow from id 4, in the order of rgroupIds, so {3, 1} puts R-group 3 on atom 4 and 1
    // on atom 5.
    CT::MolCT root;
    int previous = -1;
    for (int i = 0; i < 3; ++i) {
        int atom = addAtom(root, 6, static_cast<float>(i), 0);
        if (previous != -1)
            addBond(root, previous, atom);
        previous = atom;
    }
    // The labels must exist before atoms refer to them. Labels may outnumber the ids in use, which
    // gives an R-group that no atom carries.
    for (int i = 1; i <= labels; ++i)
        root.getGenericDescriptor().addRgroupLabel("R" + std::to_string(i));
    for (size_t i = 0; i < rgroupIds.size(); ++i) {
        int atom = addAtom(root, 6, static_cast<float>(i), 1);
        // Entry i hangs on carbon i + 1, so at most three ids can be given; a fourth would be
        // bonded to the first R-group atom.
        addBond(root, static_cast<int>(i) + 1, atom);
        root.setAtomRgroupId(atom, rgroupIds[i], true);
    }
    return root;
}

// Uses a new stream for each call, as the text is compared on its own, and leaves the writer's
// other settings to the caller.
std::string writeRgfile(IO::Mdl::MdlRgfileWriter& writer, CT::MolCT& root)
{
    std::ostringstream out;
    writer.setStream(out);
    writer.setMolCT(root, true);
    EXPECT_TRUE(writer.writeMolecule());
    return out.str();
}

std::string writeRgfile(CT::MolCT& root)
{
    IO::Mdl::MdlRgfileWriter writer;
    writer.setFlagIndicateValenceViolations(false);
    return writeRgfile(writer, root);
}

// Passes on the reader's result unchecked, because some tests expect the reading to fail.
bool readRgfile(const std::string& text, CT::MolCT& root)
{
    IO::Mdl::MdlRgfileReader reader;
    return MdlReadTest::readInto(reader, text, root);
}

// "$MDL  REV 1 " and a date such as "05Dec24 13:07" with an English month.
bool isMdlDateLine(const std::string& line)
{
    const std::string prefix = "$MDL  REV 1 ";
    // The date has the fixed length 2 + 3 + 2 + 1 + 5 = 13. Once the length is right, the single
    // positions below can be read without further checks.
    if (line.size() != prefix.size() + 13 || line.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string date = line.substr(prefix.size());
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // The month must start at a multiple of three in the joined names: "Dec" is found at 33,
    // whereas "anF" is found at 1 and is refused.
    const size_t month = months.find(date.substr(2, 3));
    // The cast is needed because isdigit() is undefined for negative values, which a plain char
    // may have.
    auto digits = [&](size_t at) { return std::isdigit(static_cast<unsigned char>(date[at])) != 0; };
    return digits(0) && digits(1) && month != std::string::npos && month % 3 == 0 && digits(5) && digits(6) &&
           date[7] == ' ' && digits(8) && digits(9) && date[10] == ':' && digits(11) && digits(12);
}

// Reduces a file to its frame. The date line starts with "$" as well and is therefore the first
// entry.
std::vector<std::string> keywordLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> keywords;
    for (const std::string& line : lines)
        if (!line.empty() && line[0] == '$')
            keywords.push_back(line);
    return keywords;
}

} // namespace

TEST(MdlRgfileWriter, RootWithoutRgroupsGivesTheFrameOnly)
{
    CT::MolCT root = chain(2);
    IO::Mdl::MdlRgfileWriter writer;
    writer.setProgramName("talvo");
    std::vector<std::string> lines = splitLines(writeRgfile(writer, root));
    // Guards the fixed indexes below. It is a lower bound, since the number of property lines is
    // not what this test is about.
    ASSERT_GE(lines.size(), 12u);
    EXPECT_TRUE(isMdlDateLine(lines[0])) << lines[0];
    EXPECT_EQ(lines[1], "$MOL");
    EXPECT_EQ(lines[2], "$HDR");
    EXPECT_EQ(lines[4].substr(0, 10), "  talvo   ");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "$END HDR");
    EXPECT_EQ(lines[7], "$CTAB");
    EXPECT_EQ(lines[8].substr(0, 6), "  2  1");
    EXPECT_EQ(keywordLines(lines), (std::vector<std::string>{lines[0], "$MOL", "$HDR", "$END HDR", "$CTAB", "$END CTAB", "$END MOL"}));
    // Counts from the end, so the check holds whatever property lines precede "M  END".
    EXPECT_EQ(lines[lines.size() - 2], "$END CTAB");
    EXPECT_EQ(lines[lines.size() - 3], "M  END");
}

TEST(MdlRgfileWriter, MonthIsEnglishWhateverTheCallersLocale)
{
    // A caller in another language (where one is installed): writeMolecule
    // still writes the C month.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale() call may overwrite the text behind the returned
    // pointer.
    std::string saved = previous ? previous : "C";
    // If neither locale is installed, the current one stays and the test checks the ordinary case.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        std::setlocale(LC_ALL, "fr_FR.UTF-8");
    CT::MolCT root = chain(1);
    std::string first = splitLines(writeRgfile(root)).front();
    // The locale belongs to the whole process, so it is restored before the check and later tests
    // are not affected.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(isMdlDateLine(first)) << first;
}

// R-groups without members get no block, the others keep their own number, and attachment atoms
// appear only in the member they were given for.
TEST(MdlRgfileWriter, BlocksForRgroupsWithMembersAndTheirAttachmentPoints)
{
    // R-groups 1 and 3 have members, R-group 2 none.
    CT::MolCT root = rootWith({1, 3}, 3);
    CT::MolCT member = chain(5);
    CT::MolCT single = chain(1);
    // Atoms 2 and 5 are numbers within the member chain, not within the root.
    root.addRgroupSubstitution(1, &member, CT::RgroupConnectionType(std::set<int>{2, 5}));
    root.addRgroupSubstitution(3, &single, CT::RgroupConnectionType());
    IO::Mdl::MdlRgfileWriter writer;
    writer.setFlagIndicateValenceViolations(false);
    std::vector<std::string> lines = splitLines(writeRgfile(writer, root));

    // There are two "$RGP" parts for three labels, because R-group 2 is left out.
    const std::vector<std::string> keywords = {lines[0], "$MOL", "$HDR", "$END HDR", "$CTAB", "$END CTAB",
                                               "$RGP", "$CTAB", "$END CTAB", "$END RGP",
                                               "$RGP", "$CTAB", "$END CTAB", "$END RGP", "$END MOL"};
    EXPECT_EQ(keywordLines(lines), keywords);
    std::vector<std::string> numbers;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == "$RGP")
            numbers.push_back(lines[i + 1]);
    EXPECT_EQ(numbers, (std::vector<std::string>{"  1", "  3"}));
    // Just one APO line may exist in the whole file: the single-carbon member has no attachment
    // atoms and must not take over those of the member before it.
    EXPECT_EQ(MdlTest::linesStartingWith(lines, "M  APO"), std::vector<std::string>{"M  APO  2   2   1   5   1"});
    // The root alone has an RGP line, with atom 4 on R-group 1 and atom 5 on R-group 3.
    EXPECT_EQ(MdlTest::linesStartingWith(lines, "M  RGP"), std::vector<std::string>{"M  RGP  2   4   1   5   3"});
    // Every member block starts with its counts line: atoms numbered from 1 again.
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i - 1] == "$CTAB") {
            // Eleven fields of three columns come before the version text, so it starts at index
            // 33.
            EXPECT_EQ(lines[i].find(" V2000"), 33u) << lines[i];
        }
    }

    // The writer's table is the root again, so a second file is the same.
    EXPECT_EQ(&writer.getMolCT(), &root);
    std::ostringstream again;
    // Only the stream is replaced. The second run depends on the writer still holding the root
    // after it has gone through the members.
    writer.setStream(again);
    ASSERT_TRUE(writer.writeMolecule());
    std::vector<std::string> second = splitLines(again.str());
    ASSERT_EQ(second.size(), lines.size());
    for (size_t i = 1; i < lines.size(); ++i) {
        if (i != 4) { // the header's date line
            EXPECT_EQ(second[i], lines[i]) << i;
        }
    }
}

// Two members of one R-group, one with attachment atoms and one without, show that the reader
// keeps these sets apart.
TEST(MdlRgfileReader, MembersKeepTheirOwnAttachmentAtoms)
{
    CT::MolCT root = rootWith({1}, 1);
    CT::MolCT attached = chain(5);
    CT::MolCT loose = chain(2);
    root.addRgroupSubstitution(1, &attached, CT::RgroupConnectionType(std::set<int>{2, 5}));
    root.addRgroupSubstitution(1, &loose, CT::RgroupConnectionType());
    const std::string text = writeRgfile(root);

    // The same text is read once into a single table and once into a list, and both ways must give
    // the same content.
    for (bool list : {false, true}) {
        std::list<CT::MolCT> tables;
        CT::MolCT single;
        IO::Mdl::MdlRgfileReader reader;
        ASSERT_TRUE(list ? MdlReadTest::readIntoList(reader, text, tables) : MdlReadTest::readInto(reader, text, single));
        CT::MolCT& back = list ? tables.back() : single;
        if (list) {
            EXPECT_EQ(tables.size(), 1u);
        }
        // Three carbons and one R-group atom; the atoms of the members stay in tables of their own
        // and do not count here.
        EXPECT_EQ(back.atomCount(), 4);
        ASSERT_EQ(back.rgroupCount(), 1);
        ASSERT_EQ(back.getRgroupSubstitutionCount(1), 2);
        CT::MolCTGenericDescriptor::SubstitutionType first = back.getRgroupSubstitution(1, 0);
        CT::MolCTGenericDescriptor::SubstitutionType second = back.getRgroupSubstitution(1, 1);
        ASSERT_TRUE(first.first && second.first);
        EXPECT_EQ(first.first->atomCount(), 5);
        EXPECT_EQ(first.second.getConnectedAtoms(), (std::set<int>{2, 5}));
        EXPECT_EQ(second.first->atomCount(), 2);
        // The second member has no APO line, so an empty set shows that nothing was carried over
        // from the first.
        EXPECT_TRUE(second.second.getConnectedAtoms().empty());
        EXPECT_EQ(back.getAtomRgroupId(4), 1);
        // On reading, the atom takes the R-group label as its symbol and becomes type 8 without an
        // element, although it was built as a carbon.
        EXPECT_EQ(std::string(back.getAtomSymbol(4)), "R1");
        EXPECT_EQ(back.getAtomType(4), 8);
        EXPECT_EQ(back.getAtomElement(4), 0);
    }
}

// The root's atoms name their R-groups in the opposite order to the blocks in the file, and number
// 2 is missing, so matching by position would give wrong members.
TEST(MdlRgfileReader, RgroupNumbersWithGapsStayOnTheirOwnAtoms)
{
    CT::MolCT root = rootWith({3, 1}, 3);
    CT::MolCT three = chain(3);
    CT::MolCT one = chain(1);
    root.addRgroupSubstitution(1, &one, CT::RgroupConnectionType(std::set<int>{1}));
    root.addRgroupSubstitution(3, &three, CT::RgroupConnectionType(std::set<int>{1}));

    CT::MolCT back;
    ASSERT_TRUE(readRgfile(writeRgfile(root), back));
    // Only the two numbers with blocks become R-groups in the table that was read. Their ids need
    // not equal the numbers in the file, so the checks below go through the atom's label and id.
    ASSERT_EQ(back.rgroupCount(), 2);
    for (int atom : {4, 5}) {
        std::string label;
        back.getAtomRgroupLabel(atom, label);
        EXPECT_EQ(label, atom == 4 ? "R3" : "R1") << atom;
        EXPECT_EQ(std::string(back.getAtomSymbol(atom)), label) << atom;
        ASSERT_EQ(back.getAtomRgroupSubstitutionCount(atom), 1) << atom;
        CT::MolCTGenericDescriptor::SubstitutionType member =
            back.getRgroupSubstitution(back.getAtomRgroupId(atom), 0);
        ASSERT_TRUE(member.first);
        // The members differ in size, three atoms for R3 and one for R1, so an exchange would be
        // noticed.
        EXPECT_EQ(member.first->atomCount(), atom == 4 ? 3 : 1) << atom;
    }
}

// Assembles files from small parts, so that each case differs from a valid file in one place, and
// also checks which irregular files are still accepted.
TEST(MdlRgfileReader, BlockLinesAndFailures)
{
    // Builds the lines of one block and takes the counts from the lists, so they match the lines
    // that follow.
    auto ctab = [](const std::vector<std::string>& atoms, const std::vector<std::string>& bonds,
                   const std::vector<std::string>& extra) {
        std::vector<std::string> lines = {countsLine(static_cast<int>(atoms.size()), static_cast<int>(bonds.size()))};
        lines.insert(lines.end(), atoms.begin(), atoms.end());
        lines.insert(lines.end(), bonds.begin(), bonds.end());
        lines.insert(lines.end(), extra.begin(), extra.end());
        lines.push_back("M  END");
        return lines;
    };
    // Atoms 2 and 3 are both written as "R#"; only the RGP line tells that they belong to R-groups
    // 1 and 2.
    const std::vector<std::string> rootCtab =
        ctab({atomLine(0, 0, "C"), atomLine(1, 0, "R#"), atomLine(0, 1, "R#")}, {bondLine(1, 2, 1), bondLine(1, 3, 1)},
             {"M  RGP  2   2   1   3   2"});
    const std::vector<std::string> member = ctab({atomLine(0, 0, "O"), atomLine(1, 0, "C")}, {bondLine(1, 2, 1)},
                                                 {"M  APO  1   1   1"});
    // Puts the fixed date and header lines before the given parts. The closing line is not added,
    // so each case decides where the file ends.
    auto file = [&](const std::vector<std::vector<std::string>>& parts) {
        std::string text = "$MDL  REV 1 01Jan24 10:00\n$MOL\n$HDR\nname\n\n\n$END HDR\n";
        for (const auto& part : parts)
            for (const std::string& line : part)
                text += line + "\n";
        return text;
    };
    auto block = [&](const std::vector<std::string>& ctabLines) {
        std::vector<std::string> lines = {"$CTAB"};
        lines.insert(lines.end(), ctabLines.begin(), ctabLines.end());
        lines.push_back("$END CTAB");
        return lines;
    };
    const std::vector<std::string> rgp1 = {"$RGP", "  1"};
    const std::vector<std::string> rgp2 = {"$RGP", "  2"};
    const std::vector<std::string> endRgp = {"$END RGP"};
    const std::vector<std::string> endMol = {"$END MOL"};

    struct Case {
        const char* name;
        std::string text;
        bool result;
        int rootAtoms;
        // One count for each id from 1 up. The list is empty when the table has no R-groups, which
        // also covers members that were discarded.
        std::vector<int> members; // substitutions per descriptor R-group
    };
    // An unsuitable member or R-group is dropped and the rest is kept with the result true: the
    // broken member, a bond from atom 1 to itself, leaves its neighbour in place. A missing number
    // or an overlong line makes the whole file fail and leaves the root with no atoms, although
    // its block was valid.
    const Case cases[] = {
        {"empty input", "", true, 0, {}},
        {"root only", file({block(rootCtab), endMol}), true, 3, {}},
        {"two R-groups", file({block(rootCtab), rgp1, block(member), block(member), endRgp, rgp2, block(member), endRgp, endMol}),
         true, 3, {2, 1}},
        {"R-group 0 is discarded", file({block(rootCtab), {"$RGP", "  0"}, block(member), endRgp, endMol}), true, 3, {}},
        {"R-group on no root atom", file({block(rootCtab), {"$RGP", "  7"}, block(member), endRgp, endMol}), true, 3, {}},
        {"CTAB after END RGP stays in its R-group", file({block(rootCtab), rgp1, block(member), endRgp, block(member), endMol}),
         true, 3, {2}},
        {"broken member is dropped", file({block(rootCtab), rgp1, block(ctab({atomLine(0, 0, "C")}, {bondLine(1, 1, 1)}, {})),
                                           block(member), endRgp, endMol}),
         true, 3, {1}},
        {"key with a trailing blank is no key", file({block(rootCtab), rgp1, {"$CTAB "}, member, {"$END CTAB"}, endRgp, endMol}),
         true, 3, {}},
        {"lower-case END MOL ends the file", file({block(rootCtab), {"$end mol"}, rgp1, block(member), endRgp}), true, 3, {}},
        {"R-group number missing", file({block(rootCtab), {"$RGP", "one"}, block(member), endRgp, endMol}), false, 0, {}},
        {"line of 200 characters", file({block(rootCtab), {std::string(200, 'x')}, endMol}), false, 0, {}},
    };
    for (const Case& c : cases) {
        CT::MolCT root;
        EXPECT_EQ(readRgfile(c.text, root), c.result) << c.name;
        EXPECT_EQ(root.atomCount(), c.rootAtoms) << c.name;
        std::vector<int> members;
        for (int r = 1; r <= root.rgroupCount(); ++r)
            members.push_back(root.getRgroupSubstitutionCount(r));
        EXPECT_EQ(members, c.members) << c.name;
    }

    // "R#" atoms of different R-groups keep different labels.
    CT::MolCT root;
    // Needs its own run, because the counts above would be the same if both atoms had got the same
    // label.
    ASSERT_TRUE(readRgfile(file({block(rootCtab), rgp1, block(member), endRgp, rgp2, block(member), endRgp, endMol}), root));
    std::string first, second;
    root.getAtomRgroupLabel(2, first);
    root.getAtomRgroupLabel(3, second);
    EXPECT_EQ(first, "R1");
    EXPECT_EQ(second, "R2");
    EXPECT_EQ(root.getRgroupSubstitution(1, 0).second.getConnectedAtoms(), std::set<int>{1});
}

// Runs reader and writer together through the general translator, starting from text made by the
// writer.
TEST(MdlRgfileReader, TranslatorReadsAndWritesRgfiles)
{
    CT::MolCT root = rootWith({1}, 1);
    CT::MolCT member = chain(2);
    root.addRgroupSubstitution(1, &member, CT::RgroupConnectionType(std::set<int>{1}));
    std::istringstream in(writeRgfile(root));
    std::ostringstream out;
    IO::UniversalTranslator translator;
    translator.setInStream(in);
    translator.setOutStream(out);
    ASSERT_TRUE(translator.translate(IO::RgFormat, IO::RgFormat));
    EXPECT_EQ(translator.getMolCT().getRgroupSubstitutionCount(1), 1);
    // The eleven lines are the date line, "$MOL", the header pair, the root block pair, four lines
    // for the R-group with its one member, and "$END MOL".
    EXPECT_EQ(keywordLines(splitLines(out.str())).size(), 11u);
}
