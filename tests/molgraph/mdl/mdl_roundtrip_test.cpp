/*
 * Writes one deliberately crowded molecule with the MDL writers, reads the text back into a fresh
 * CT::MolCT, writes that again and demands the same lines. buildFixture makes the molecule,
 * configure gives both writers the same settings, write collects the text, and expectSameLines
 * compares the two versions after dropping lines that may differ. The RGfile test adds a
 * substituent for R1, and the last test passes the read-back molecule to Open Babel and RDKit
 * where they are installed. Atom numbers follow from the order in which the fixture adds atoms, so
 * that order is part of the tests.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <list>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MdlReaderTestSupport.h"
#include "MdlTestSupport.h"
#include "molgraph/ct/FormattedLabel.h"
#include "molgraph/ct/GenericDescriptor.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/mdl/MdlFormat.h"
#include "support/MolfileBlock.h"

using MdlTest::splitLines;

namespace {

// Fills only the entries that the label already has after setSymbol, so the symbol is set first
// and surplus positions or connections are dropped. Connections count characters from 1: {{}, {3,
// 4}} joins the second character to the third and fourth.
CT::FormattedLabel makeLabel(const char* text, const std::vector<int>& positions,
                             const std::vector<std::set<int>>& connections)
{
    CT::FormattedLabel label;
    label.setSymbol(text);
    for (size_t i = 0; i < positions.size() && i < label.getPositions().size(); ++i)
        label.getPositions()[i] = static_cast<CT::FormattedLabel::CharacterPositionType>(positions[i]);
    for (size_t i = 0; i < connections.size() && i < label.getConnections().size(); ++i)
        label.getConnections()[i] = connections[i];
    return label;
}

// Everything the MDL writers put into a molfile: charges -3 to +4, isotopes,
// both radical kinds, wedges from either end, line-style and hydrogen bonds,
// an OCH3 superatom, an R1 atom, an unrecognised atom, a formatted label and
// recognition marks with details.
void buildFixture(CT::MolCT& ct)
{
    const int elements[] = {7, 7, 8, 7, 6, 7, 6, 6, 6, 6, 6, 6, 8, 6};
    const int charges[] = {-3, -2, -1, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0};
    std::vector<int> chain;
    for (int i = 0; i < 14; ++i) {
        int atom = ct.addAtom();
        ct.setAtomElement(atom, elements[i]);
        ct.setAtomCharge(atom, charges[i]);
        ct.setAtomXY(atom, 0.866f * static_cast<float>(i), i % 2 == 0 ? 0.0f : 0.5f);
        chain.push_back(atom);
    }
    ct.setAtomMass(chain[7], 13);
    ct.setAtomMass(chain[8], 20);
    ct.setAtomRadicalCount(chain[9], 1);
    ct.setAtomRadicalCount(chain[10], 2);
    ct.setAtomLocalHCount(chain[11], 2);

    struct BondStyle {
        int order;
        int type;
        int direction1;
        int direction2;
    };
    // Wedges from either end and a wavy bond along the chain.
    const BondStyle chainStyles[] = {
        {1, 1, 2, 1}, {1, 1, 1, 2}, {1, 1, 3, 1}, {1, 1, 1, 3}, {1, 1, 4, 1}, {2, 1, 1, 1}, {1, 1, 1, 1},
        {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {2, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1},
    };
    auto setStyle = [&](int bond, const BondStyle& style) {
        ct.setBondOrder(bond, style.order);
        ct.setBondType(bond, style.type);
        ct.setBondStereoDirection1(bond, style.direction1);
        ct.setBondStereoDirection2(bond, style.direction2);
    };
    // Thirteen bonds join fourteen atoms, so chainStyles needs an entry for each i from 0 to 12.
    for (int i = 0; i < 13; ++i)
        setStyle(ct.addBond(chain[i], chain[i + 1]).first, chainStyles[i]);
    // Hangs a new atom dy above or below the anchor and returns its id. Adding or moving a call
    // renumbers the atoms that come after it.
    auto addSide = [&](int anchor, float dy, const BondStyle& style) {
        int atom = ct.addAtom();
        ct.setAtomXY(atom, ct.getAtomX(anchor), ct.getAtomY(anchor) + dy);
        setStyle(ct.addBond(anchor, atom).first, style);
        return atom;
    };
    const BondStyle plain = {1, 1, 1, 1};

    // Line styles with the same look at both ends go to end atoms, so that the
    // more connected atom, written first, is always the chain atom.
    addSide(chain[4], 1, {1, 1, 2, 2});
    addSide(chain[5], -1, {1, 1, 3, 3});
    addSide(chain[6], 1, {1, 1, 4, 4});
    addSide(chain[7], -1, {2, 1, 4, 4});
    ct.setAtomElement(addSide(chain[8], 1, {1, 4, 1, 1}), 1);

    // O13 with its methyl C14 is the superatom OCH3.
    ct.addSuperatomChild(chain[12], chain[13]);
    // The C is character 2 and is connected to the H and the 3; only the final 3 is lowered.
    ct.setSuperatomFormattedLabel(chain[12], makeLabel("OCH3", {0, 0, 0, 2}, {{}, {3, 4}}));

    const int rgroup = ct.getGenericDescriptor().addRgroupLabel("R1");
    // This is atom 20, after fourteen chain atoms and five side atoms. The first test asks for the
    // R-group id of atom 20 by number.
    const int rAtom = addSide(chain[11], -1, plain);
    ct.setAtomRgroupId(rAtom, rgroup, true);
    ct.getAtomFormattedLabel(rAtom).getPositions()[1] = CT::FormattedLabel::kLoweredPosition;

    const int unknown = addSide(chain[10], 1, plain);
    ct.setAtomSymbol(unknown, "?");
    ct.setUnrecognizedAtom(unknown);

    const int labelled = addSide(chain[9], -1, plain);
    ct.setAtomType(labelled, 8);
    ct.setAtomElement(labelled, 0);
    // The C is connected to the H and the 2 that follow it, and the O, character 4, to the last H.
    ct.setAtomFormattedLabel(labelled, makeLabel("CH2OH", {0, 0, 2, 0, 0}, {{2, 3}, {}, {}, {5}}));

    ct.setClashedAtom(chain[4], true);
    ct.setBreakUpAtom(chain[5], true);
    // Fifteen pairs: more than one data line holds.
    for (int i = 0; i < 15; ++i)
        ct.addSmallBondAngleAtomPair(chain[3], std::make_pair(10 + i, 30 + i));
    ct.setFaulty(true);
}

// Both writers of a round trip get these settings; otherwise the two texts could differ for
// reasons that have nothing to do with the reader. The fifteen atom pairs are written out only
// with the details flag on.
void configure(IO::BaseStreamWriter& writer)
{
    writer.setFlagWriteLabelFormatting(true);
    writer.setFlagIndicateRecognitionFaultDetails(true);
    writer.setDocumentFileName("article");
    writer.setPageId(2);
    writer.setMoleculeId(7);
}

std::string write(IO::BaseStreamWriter& writer, CT::MolCT& ct)
{
    // A new stream for each call keeps the result to one molecule's text.
    std::ostringstream out;
    writer.setStream(out);
    writer.setMolCT(ct, true);
    EXPECT_TRUE(writer.writeMolecule());
    return out.str();
}

// The header's second line: two blanks, the 8-character program, the date
// as ten digits and "2D".
bool isProgramLine(const std::string& line)
{
    // 2 blanks, 8 characters, 10 digits and 2 more make 22, so the date fills indices 10 to 19.
    // Testing the length first keeps the later accesses in range.
    if (line.size() != 22 || line.compare(0, 2, "  ") != 0 || line.compare(20, 2, "2D") != 0)
        return false;
    for (size_t i = 10; i < 20; ++i)
        if (!std::isdigit(static_cast<unsigned char>(line[i])))
            return false;
    return true;
}

// Recognises an atom line by its layout: three coordinates, each ten columns wide with four
// decimals, put their points at indices 5, 15 and 25. Index 30 is the blank before the symbol.
bool isAtomLine(const std::string& line)
{
    return line.size() >= 34 && line[5] == '.' && line[15] == '.' && line[25] == '.' && line[30] == ' ';
}

// The same lines except the header's program and date line, the RGfile's
// "$MDL" line and the ignored prefixes; atom coordinates within 0.0002.
void expectSameLines(const std::string& first, const std::string& second, const char* what,
                     const std::vector<std::string>& ignoredPrefixes = {})
{
    // Both texts are filtered before they are compared, so a line dropped from only one of them
    // does not shift the rest. An empty prefix would match every line.
    auto keep = [&](const std::string& text) {
        std::vector<std::string> kept;
        for (const std::string& line : splitLines(text)) {
            bool ignored = isProgramLine(line) || line.compare(0, 11, "$MDL  REV 1") == 0;
            for (const std::string& prefix : ignoredPrefixes)
                ignored = ignored || line.compare(0, prefix.size(), prefix) == 0;
            if (!ignored)
                kept.push_back(line);
        }
        return kept;
    };
    const std::vector<std::string> a = keep(first);
    const std::vector<std::string> b = keep(second);
    // With different line counts, pairing by index would mean nothing. The assertion leaves only
    // this helper; the calling test goes on.
    ASSERT_EQ(a.size(), b.size()) << what << "\n" << first << "\n----\n" << second;
    for (size_t i = 0; i < a.size(); ++i) {
        // Coordinates are compared as numbers, because 0.0000 and -0.0000 or a change in the last
        // digit would differ as text. From index 30 on the text has to match exactly.
        if (isAtomLine(a[i]) && isAtomLine(b[i])) {
            for (size_t column : {0, 10, 20})
                EXPECT_NEAR(std::stod(a[i].substr(column, 10)), std::stod(b[i].substr(column, 10)), 0.0002)
                    << what << ": " << a[i] << " / " << b[i];
            EXPECT_EQ(a[i].substr(30), b[i].substr(30)) << what;
        } else {
            EXPECT_EQ(a[i], b[i]) << what << " line " << i;
        }
    }
}

} // namespace

TEST(MdlRoundTrip, MolfileAndSdfileKeepEveryLine)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<IO::BaseStreamWriter>()> writer;
        std::function<std::unique_ptr<IO::BaseStreamReader>()> reader;
    };
    const Case cases[] = {
        {"molfile", [] { return std::unique_ptr<IO::BaseStreamWriter>(new IO::Mdl::MdlMolfileWriter()); },
         [] { return std::unique_ptr<IO::BaseStreamReader>(new IO::Mdl::MdlMolfileReader()); }},
        {"SDfile",
         [] {
             std::unique_ptr<IO::BaseStreamWriter> writer(new IO::Mdl::MdlSdfileWriter());
             // configure does not touch the style, so this value is still set at the first write,
             // and the reader has to bring it back.
             writer->setCdxDocumentStyle(IO::Cdx::StyleAcsDocument1996);
             return writer;
         },
         [] { return std::unique_ptr<IO::BaseStreamReader>(new IO::Mdl::MdlSdfileReader()); }},
    };
    for (const Case& c : cases) {
        // Built afresh: a copy would drop the R-group without members.
        CT::MolCT source;
        buildFixture(source);
        std::unique_ptr<IO::BaseStreamWriter> writer = c.writer();
        configure(*writer);
        const std::string first = write(*writer, source);

        CT::MolCT back;
        std::unique_ptr<IO::BaseStreamReader> reader = c.reader();
        ASSERT_TRUE(MdlReadTest::readInto(*reader, first, back)) << c.name << "\n" << first;
        EXPECT_TRUE(back.isFaulty()) << c.name;
        EXPECT_EQ(back.getAtomRgroupId(20), 1) << c.name;

        std::unique_ptr<IO::BaseStreamWriter> again = c.writer();
        configure(*again);
        // The molfile writer writes no drawing style whatever it is told.
        again->setCdxDocumentStyle(reader->getCdxDocumentStyle());
        const std::string second = write(*again, back);
        // The molfile reader keeps R-group ids on the atoms but makes no
        // R-group description, and the writer writes "M  RGP" from it.
        expectSameLines(first, second, c.name, {"M  RGP"});
        // The comparison ignores these lines, so the first text is checked here to hold exactly
        // one.
        EXPECT_EQ(MdlTest::linesStartingWith(splitLines(first), "M  RGP").size(), 1u) << c.name;
        // Shows that the fifteen pairs really were split over several data lines: a pair such as
        // 10,30; takes 6 characters, 90 in all.
        EXPECT_NE(first.find("M  SCD"), std::string::npos) << c.name;
    }
}

TEST(MdlRoundTrip, RgfileKeepsEveryLine)
{
    CT::MolCT root;
    buildFixture(root);
    CT::MolCT member;
    for (int i = 0; i < 3; ++i) {
        int atom = member.addAtom();
        member.setAtomXY(atom, static_cast<float>(i), 0);
        if (i > 0) {
            int bond = member.addBond(atom - 1, atom).first;
            member.setBondType(bond, 1);
            member.setBondOrder(bond, 1);
        }
    }
    member.setAtomCharge(3, -1);
    member.setAtomElement(3, 8);
    // Group 1 is the R1 registered by the fixture; atoms 1 and 2 of the member are its connection
    // points.
    root.addRgroupSubstitution(1, &member, CT::RgroupConnectionType(std::set<int>{1, 2}));

    IO::Mdl::MdlRgfileWriter writer;
    configure(writer);
    const std::string first = write(writer, root);

    CT::MolCT back;
    IO::Mdl::MdlRgfileReader reader;
    ASSERT_TRUE(MdlReadTest::readInto(reader, first, back)) << first;
    ASSERT_EQ(back.getRgroupSubstitutionCount(1), 1);
    EXPECT_EQ(back.getRgroupSubstitution(1, 0).second.getConnectedAtoms(), (std::set<int>{1, 2}));

    IO::Mdl::MdlRgfileWriter again;
    configure(again);
    const std::string second = write(again, back);
    // No prefix is ignored here: the R-group description is read back too, so "M  RGP" has to
    // survive the round trip.
    expectSameLines(first, second, "RGfile");
    EXPECT_EQ(MdlTest::linesStartingWith(splitLines(second), "M  RGP").size(), 1u);
}

TEST(MdlRoundTrip, ObabelAndRdkitReadWhatTheReaderBroughtBack)
{
    // The read-back table, written again, is still a molfile the peers take.
    CT::MolCT original;
    buildFixture(original);
    IO::Mdl::MdlMolfileWriter writer;
    configure(writer);
    CT::MolCT back;
    ASSERT_TRUE(MolgraphTest::readMolfile(write(writer, original), back));
    MdlTest::TempDir dir;
    const std::string path = dir.file("again.mol");
    IO::Mdl::makeMdlMolfileFromMolCT(back, path);
    const std::string text = MdlTest::readFile(path);
    ASSERT_FALSE(text.empty());
    // The fourth line is the counts line, and its first three columns give the number of atoms.
    // The fixture adds 14 chain and 8 side atoms, 22 together.
    const int atoms = std::stoi(splitLines(text).at(3).substr(0, 3));
    EXPECT_EQ(atoms, back.atomCount());

    int checked = 0;
    if (MdlTest::programExists("/usr/bin/obabel")) {
        std::string count = MdlTest::run("/usr/bin/obabel -imol " + path + " -otxt --append atoms 2>/dev/null");
        EXPECT_EQ(std::atoi(count.c_str()), atoms) << count;
        ++checked;
    }
    if (MdlTest::programExists("/usr/bin/python3")) {
        int status = 0;
        // sanitize=False skips chemistry checks that a carbon with charge +4 might not pass, and
        // removeHs=False keeps the explicit hydrogen in the count. A file that RDKit cannot parse
        // prints -1.
        std::string count = MdlTest::run(
            "/usr/bin/python3 -c \"from rdkit import Chem; m = Chem.MolFromMolFile('" + path +
                "', sanitize=False, removeHs=False); print(m.GetNumAtoms() if m else -1)\" 2>/dev/null",
            &status);
        // A non-zero status, as when the import fails, leaves RDKit uncounted and does not fail
        // the test.
        if (status == 0) {
            EXPECT_EQ(std::atoi(count.c_str()), atoms) << count;
            ++checked;
        }
    }
    if (checked == 0)
        GTEST_SKIP() << "neither obabel nor RDKit is available";
}
