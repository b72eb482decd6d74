/*
 * Tests how structures read off a page are judged and repaired: broken drawings are joined,
 * crowded atoms and narrow angles recorded, garbage rejected, and unsound or ink-covered
 * structures marked faulty. Most tests lay out small tables of atoms and bonds in pixels, hand
 * them to a page and let check() turn them into molecules and run the checkers. The verdicts are
 * then read from the molecules in the page's own list, which later checkers go on to mark in
 * place. Other tests drive one checker directly, without a page. Table rows count from 0 but
 * molecule atoms from 1, so row 0 becomes atom 1.
 */
#include "../extraction_data_test_support.h"

#include "batch/document/checkers/CTCheckers.h"
#include "batch/document/checkers/ExtractionDataChecker.h"
#include "batch/document/extraction/ChemicalExtractor.h"
#include "batch/document/extraction/ExtractionDataBuilder.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/imageanalysis/Bitmap.h"

#include <cmath>

using ctdata::TableBuilder;
using Talvo::Document::Page;
using Talvo::ExtractionData::PageExtractionDataChecker;

namespace {

// Every drawn line of the table becomes `length` long from its first end,
// so that the bond tolerances stay below the character-size tests.
void shortenLines(ChemStrucTable& table, int length)
{
    // End 1 takes its height from end 0, so each line comes out horizontal and runs to the right.
    // With length 4, a line from (0, 0) to (9, 0) ends at (4, 0). Atom coordinates stay as they
    // were, so distances between atoms do not change.
    for (AtomInStr& row : table.atoms)
        for (BondedTo& connection : row.connections)
            for (BondLine& line : connection.bond_lines)
                if (!line.isNull())
                    line.SetEndCoord(1, BasicPoint<int>(line.GetEndCoord(0).x + length, line.GetEndCoord(0).y));
}

// Builds the page's molecules and runs the checkers as the page extractor
// does, with the given character size.
std::list<CT::InterpretedMolCT>& check(Page* page, float charSize)
{
    // The build has to come first, because it fills the molecule list that the checker works on.
    Talvo::ExtractionData::PageExtractionDataBuilder::build(page);
    Talvo::ExtractionData::PageExtractionDataHolder* results = page->getPageExtractionDataHolder();
    PageExtractionDataChecker checker;
    checker.setPage(results, charSize);
    // The listener is set up after the molecules exist and before analyze() can merge or destroy
    // them. The merge test counts the metrics records that are left, so this order matters to it.
    results->initMolCTMetricsListener();
    checker.analyze();
    // This is a reference to the page's own list, not a copy. Callers rely on that when they run a
    // further checker on the page and read its marks through a molecule they already hold, so the
    // document must outlive the result.
    return results->getMolecules();
}

// A chain of the elements along x, bonded in order, each step `step` long.
TableBuilder chain(const std::vector<int>& elements, int x0, int step)
{
    // Needs at least one element, since the box is measured with size() - 1 steps. The elements
    // are atomic numbers: {8, 6, 6, 7} is O-C-C-N.
    TableBuilder t;
    for (size_t i = 0; i < elements.size(); ++i)
        t.row(elements[i], x0 + static_cast<int>(i) * step, 0);
    // Testing i + 1 against the size avoids an unsigned size() - 1. A single element gives one row
    // and no bond.
    for (size_t i = 0; i + 1 < elements.size(); ++i)
        t.bond(static_cast<int>(i), static_cast<int>(i + 1));
    // The box ends at the last atom: four elements from x0 = 93 with step 30 reach 93 + 3 * 30 =
    // 183.
    t.box(x0, 0, x0 + static_cast<int>(elements.size() - 1) * step, 10);
    return t;
}

// Counts lines, not occurrences: a line that holds the part twice still adds one.
int countLines(const std::string& text, const std::string& part)
{
    int n = 0;
    for (const std::string& line : ctdata::lines(text))
        if (line.find(part) != std::string::npos)
            ++n;
    return n;
}

} // namespace

class CheckerTest : public ctdata::MetricsTest {
};

// Follows a merge from the page tables to the written file: the two joined chains must behave as
// one molecule in atom count, bounds, bonds, metrics and output, while a third, distant structure
// stays separate.
TEST_F(CheckerTest, BrokenUpStructureBecomesOneMolecule)
{
    Talvo::Document::Document document;
    Page* page = document.addPage();
    // This chain ends with its nitrogen at x = 90 and the next one starts with a carbon at x = 93,
    // so the facing atoms are 3 pixels apart and get joined. The third table, at x = 1000, is out
    // of reach.
    page->getChemStrucTables().push_back(chain({8, 6, 6, 7}, 0, 30).table);
    page->getChemStrucTables().push_back(chain({6, 8, 6, 7}, 93, 30).table);
    page->getChemStrucTables().push_back(chain({6, 6, 6}, 1000, 30).table);

    std::list<CT::InterpretedMolCT>& molecules = check(page, 12);
    ASSERT_EQ(molecules.size(), 2u);
    CT::InterpretedMolCT& merged = molecules.front();
    // Two chains of four atoms share the joined atom: 4 + 4 - 1 = 7.
    EXPECT_EQ(merged.atomCount(), 7);
    EXPECT_TRUE(merged.isFaulty());
    const CT::InterpretedMolCT::RectangleType bounds = merged.getBounds();
    EXPECT_EQ(bounds.x, 0);
    // The atoms span x = 0 to 183, and the width counts both end pixels: 183 - 0 + 1 = 184.
    EXPECT_EQ(bounds.width, 184);
    // The nitrogen keeps its element and takes the carbon's bonds.
    EXPECT_TRUE(merged.isBreakUpAtom(4));
    EXPECT_EQ(merged.getAtomElement(4), 7);
    // One bond is the nitrogen's own, to the carbon at 60; the other came from the replaced carbon
    // and leads to the oxygen at 123.
    EXPECT_EQ(merged.attachedBondCount(4), 2);

    CT::InterpretedMolCT& carbons = molecules.back();
    // A fatal assertion, because the next line dereferences the property.
    ASSERT_TRUE(carbons.hasMoleculeInterpretedProperty());
    EXPECT_TRUE(carbons.getMoleculeInterpretedProperty()->mRejected) << "three carbons are no structure";
    EXPECT_FALSE(merged.getMoleculeInterpretedProperty()->mRejected);

    // The destroyed molecule left no metrics record behind.
    EXPECT_EQ(CT::Metrics::InterpretedMolCTMetricsListenerFactory::get()->getMetrics().size(), 2u);

    std::ostringstream out;
    IO::Mdl::MdlSdfileWriter writer;
    writer.setStream(out);
    writer.setMolCT(merged, true);
    ASSERT_TRUE(writer.writeMolecule());
    // The two marked atoms are one atom after the merge.
    EXPECT_EQ(countLines(out.str(), "TalvoBreakUpAtom"), 1) << out.str();
    // The group's atom list must name one atom, number 4, which is the nitrogen kept by the merge.
    EXPECT_NE(out.str().find("M  SAL   1  1   4"), std::string::npos) << out.str();
    // The structure comparison runs only where Open Babel is available; elsewhere the test rests
    // on the text checks above. The expected string reads along the merged chain: O-C-C-N from the
    // first table, then O-C-N from the second without its leading carbon.
    if (ctdata::haveObabel()) {
        EXPECT_EQ(ctdata::canonicalSmiles(out.str(), "sdf"), (std::vector<std::string>{"OCCNOCN"})) << out.str();
    }
}

// Two chains end to end, a nitrogen facing a carbon: they are one structure
// when the two lie within the clash reach (half the 24-pixel bond tolerance
// of 30-pixel bonds), whether apart along one axis or both.
TEST_F(CheckerTest, BrokenUpChainsJoinUpToTheClashReach)
{
    struct Case {
        int dx;
        int dy;
        size_t molecules;
    };
    // The reach of 12 is inclusive and measured in a straight line, not per axis. An offset of (8,
    // 8) is about 11.3 and joins, while (9, 9) is about 12.7 and does not, although 9 alone is
    // under 12.
    const Case cases[] = {{12, 0, 1u}, {13, 0, 2u}, {8, 8, 1u}, {9, 9, 2u}, {400, 300, 2u}};
    for (const Case& c : cases) {
        Talvo::Document::Document document;
        Page* page = document.addPage();
        page->getChemStrucTables().push_back(chain({8, 6, 6, 7}, 0, 30).table);
        TableBuilder second;
        const int elements[] = {6, 8, 6, 7};
        // The first chain ends at x = 90, so dx and dy are exactly the offset between the facing
        // nitrogen and carbon.
        for (int i = 0; i < 4; ++i)
            second.row(elements[i], 90 + c.dx + 30 * i, c.dy);
        for (int i = 0; i < 3; ++i)
            second.bond(i, i + 1);
        second.box(90 + c.dx, c.dy, 180 + c.dx, c.dy + 10);
        page->getChemStrucTables().push_back(second.table);
        EXPECT_EQ(c.molecules, check(page, 12).size()) << c.dx << "," << c.dy;
    }
}

// The limits scale with the character size: 0.8 * 12 = 9.6 for two carbons and 0.7 * 12 = 8.4 for
// carbon with oxygen. A distance of 9 lies between them, so the same gap clashes for one pair and
// not for the other.
TEST_F(CheckerTest, OnlyCloseBondedAtomsClash)
{
    struct Case {
        const char* what;
        int first;
        int second;
        int distance;
        bool clashed;
    };
    // Character size 12: carbons clash up to 9.6, carbon and oxygen up to 8.4.
    const Case cases[] = {
        {"carbons 9 apart", 6, 6, 9, true},
        {"carbon and oxygen 9 apart", 6, 8, 9, false},
        {"carbon and oxygen 8 apart", 6, 8, 8, true},
        {"carbons 10 apart", 6, 6, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableBuilder t;
        t.row(c.first, 0, 0);
        t.row(c.second, c.distance, 0);
        // A second, widely spaced bond in the same molecule serves as a control: its oxygen, atom
        // 3, must stay unmarked even when the first two atoms clash.
        t.row(8, 100, 0);
        t.row(7, 200, 0);
        t.bond(0, 1);
        t.bond(2, 3);
        // Must happen before the table goes to the page, so that the molecule is built with the
        // short lines.
        shortenLines(t.table, 4);
        Talvo::Document::Document document;
        Page* page = document.addPage();
        page->getChemStrucTables().push_back(t.table);
        CT::InterpretedMolCT& m = check(page, 12).front();
        EXPECT_EQ(m.isClashedAtom(1), c.clashed);
        // Both atoms of a close pair carry the mark, not just one of them.
        EXPECT_EQ(m.isClashedAtom(2), c.clashed);
        EXPECT_FALSE(m.isClashedAtom(3));
        EXPECT_EQ(m.isFaulty(), c.clashed);
    }
}

// Neighbours are compared in order of angle, each with the next, without wrapping round. In the
// third row 355 and 0 degrees are only 5 apart, yet no pair is expected.
TEST_F(CheckerTest, SmallAnglesBetweenConsecutiveNeighboursAreRecorded)
{
    struct Case {
        const char* what;
        std::vector<double> degrees;
        int pairs;
    };
    const Case cases[] = {
        {"neighbours at 0, 10 and 90 degrees", {0, 10, 90}, 1},
        {"two neighbours on opposite sides", {0, 180}, 0},
        {"the last and the first are no pair", {0, 100, 355}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableBuilder t;
        t.row(6, 100, 100);
        const int elements[] = {8, 7, 6};
        for (size_t i = 0; i < c.degrees.size(); ++i) {
            const double r = c.degrees[i] * M_PI / 180;
            // The sine is subtracted because y grows downwards in page coordinates, so angles run
            // counter-clockwise as seen. At 10 degrees the neighbour lands at (139, 93).
            t.row(elements[i], static_cast<int>(std::lround(100 + 40 * std::cos(r))),
                  static_cast<int>(std::lround(100 - 40 * std::sin(r))));
            t.connect(0, static_cast<int>(i + 1));
        }
        t.row(8, 300, 300);
        Talvo::Document::Document document;
        Page* page = document.addPage();
        page->getChemStrucTables().push_back(t.table);
        CT::InterpretedMolCT& m = check(page, 12).front();
        // Fatal, since fetching pair 0 below needs at least one recorded pair.
        ASSERT_EQ(m.smallBondAngleAtomPairCount(1), c.pairs);
        if (c.pairs == 1) {
            std::pair<int, int> pair;
            m.getSmallBondAngleAtomPair(1, 0, pair);
            // Rows 1 and 2, at 0 and 10 degrees, are atoms 2 and 3. The step from 10 to 90 degrees
            // is wide enough to go unrecorded.
            EXPECT_EQ(pair, std::make_pair(2, 3));
            EXPECT_TRUE(m.isFaulty());
        }
    }
}

TEST_F(CheckerTest, GarbageThresholdsFollowTheCharacterSize)
{
    struct Case {
        float size;
        float noFree;
        float oneFree;
        float twoFree;
    };
    // The thresholds are 1.7, 1.15 and 0.7 times the character size: for 12 that gives 20.4, 13.8
    // and 8.4. A size of zero or below falls back to 15, hence 25.5, 17.25 and 10.5.
    const Case cases[] = {{0, 25.5f, 17.25f, 10.5f}, {-3, 25.5f, 17.25f, 10.5f}, {12, 20.4f, 13.8f, 8.4f}};
    for (const Case& c : cases) {
        CT::Checkers::GarbageMolCTChecker checker;
        checker.setAvgCharSize(c.size);
        EXPECT_FLOAT_EQ(checker.mNoFreeThreshold, c.noFree) << c.size;
        EXPECT_FLOAT_EQ(checker.mOneFreeThreshold, c.oneFree) << c.size;
        EXPECT_FLOAT_EQ(checker.mTwoFreeThreshold, c.twoFree) << c.size;
    }
}

// Atom content can settle the verdict before line length matters: three carbons are rejected
// despite long lines, and two oxygens among four atoms pass despite short ones. With one
// heteroatom among six, the lines decide. Length 15 is under the 20.4 limit but over the one-free
// limit of 13.8, so that row rests on the no-free threshold.
TEST_F(CheckerTest, GarbageIsJudgedByAtomsThenLines)
{
    struct Case {
        const char* what;
        std::vector<int> elements;
        int step;
        int lineLength;
        bool rejected;
    };
    // Character size 12: no-free lines up to 20.4 are too short.
    const Case cases[] = {
        {"three carbons", {6, 6, 6}, 40, 40, true},
        {"two oxygens among four atoms, short lines", {6, 8, 6, 8}, 10, 10, false},
        {"one heteroatom among six, long lines", {6, 6, 6, 8, 6, 6}, 40, 40, false},
        {"one heteroatom among six, short lines", {6, 6, 6, 8, 6, 6}, 40, 15, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableBuilder t = chain(c.elements, 0, c.step);
        shortenLines(t.table, c.lineLength);
        Talvo::Document::Document document;
        Page* page = document.addPage();
        page->getChemStrucTables().push_back(t.table);
        CT::InterpretedMolCT& m = check(page, 12).front();
        // The property may be absent, and that counts as not rejected; the left operand keeps the
        // right one from dereferencing it.
        EXPECT_EQ(m.hasMoleculeInterpretedProperty() && m.getMoleculeInterpretedProperty()->mRejected, c.rejected);
    }
}

// Molecules read from embedded files have file coordinates and no drawn
// lines; the checkers and the fixer must not judge them as drawings.
TEST_F(CheckerTest, MoleculesReadFromFilesAreLeftAlone)
{
    // The same molecule goes through twice, differing only in its flag. The unmarked run shows
    // that the checkers and the fixer really would act on this molecule, so the marked run cannot
    // pass by accident.
    for (bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "marked" : "not marked");
        Talvo::Document::Document document;
        Page* parent = document.addPage();
        Page* image = new Page(&document, Bitmap(), parent, true);
        // A carbon with three single bonds and a thick line to a carbon with
        // one more bond, 1.3 file units apart.
        CT::InterpretedMolCT molecule;
        // The bonds 1.3 units long would lie far inside the clash distances if they were taken for
        // pixels.
        const int elements[] = {6, 6, 8, 7, 6, 6};
        const float xs[] = {0, 1.3f, -1.3f, 0, 0, 1.3f};
        const float ys[] = {0, 0, 0, 1.3f, -1.3f, -1.3f};
        for (int i = 0; i < 6; ++i) {
            const int atom = molecule.addAtom();
            molecule.setAtomType(atom, 1);
            molecule.setAtomElement(atom, elements[i]);
            molecule.setAtomXY(atom, xs[i], ys[i]);
        }
        const std::pair<int, int> bonds[] = {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {5, 6}};
        for (const std::pair<int, int>& ends : bonds) {
            const int bond = molecule.addBond(ends.first, ends.second).first;
            molecule.setBondType(bond, 1);
            molecule.setBondOrder(bond, 1);
        }
        // Bond 4 joins atoms 1 and 5. Both ends get the same direction value, which makes it the
        // thick line.
        molecule.setBondStereoDirection1(4, 2);
        molecule.setBondStereoDirection2(4, 2);
        // The flag must be set before push_back, since the list stores a copy of the molecule. For
        // the same reason the results are read from the list and not from this variable.
        molecule.setReadFromFile(marked);
        image->getPageExtractionDataHolder()->getMolecules().push_back(molecule);

        // Checking comes before fixing, and both work on the molecule in the page's list.
        Talvo::ExtractionEngine::PageChemicalExtractor::checkExtractionData(image);
        Talvo::ExtractionEngine::PageChemicalExtractor::fixExtractionData(image);

        const CT::InterpretedMolCT& m = image->getPageExtractionDataHolder()->getMolecules().front();
        EXPECT_EQ(m.isReadFromFile(), marked);
        const bool rejected = m.hasMoleculeInterpretedProperty() && m.getMoleculeInterpretedProperty()->mRejected;
        EXPECT_EQ(rejected, !marked) << "a molecule without drawn lines is garbage";
        EXPECT_EQ(m.getBondStereoDirection2(4), marked ? 2 : 1) << "the thick line is made a wedge";
        if (marked) {
            EXPECT_FALSE(m.isFaulty());
            for (int atom = 1; atom <= 6; ++atom)
                EXPECT_FALSE(m.isClashedAtom(atom)) << atom;
        }
    }
}

// Candidates are gathered in atom order until five are held, and only then is the nearest chosen.
// The sixth atom, at distance 1, comes too late, so atom 5 at 1.5 wins over 5, 4, 3 and 2.
TEST_F(CheckerTest, BreakUpPairIsTheNearestOfTheFirstFiveCandidates)
{
    CT::InterpretedMolCT first;
    const int centre = first.addAtom();
    first.setAtomType(centre, 1);
    first.setAtomElement(centre, 6);
    CT::InterpretedMolCT second;
    // All six clash with the centre; the sixth, nearest, is never a candidate.
    for (float distance : {5.0f, 4.0f, 3.0f, 2.0f, 1.5f, 1.0f}) {
        const int atom = second.addAtom();
        second.setAtomType(atom, 1);
        second.setAtomElement(atom, 6);
        second.setAtomXY(atom, distance, 0);
    }
    CT::Checkers::MolCTBreakUpChecker checker;
    checker.setAvgCharSize(12);
    checker.setFirstMolCT(&first);
    checker.setSecondMolCT(&second);
    // The result is false although a pair was found; the pair is reported through the checker's
    // fields and the marks on both molecules.
    EXPECT_FALSE(checker.analyze());
    EXPECT_EQ(checker.mCandidateCount, 5);
    EXPECT_EQ(checker.mFirstAtom, centre);
    EXPECT_EQ(checker.mSecondAtom, 5);
    EXPECT_TRUE(first.isBreakUpAtom(centre));
    EXPECT_TRUE(second.isBreakUpAtom(5));
    EXPECT_FALSE(second.isBreakUpAtom(6));
}

// Tests the choice made when two atoms become one: true means that the target atom takes over the
// source atom's properties. The first and third rows use the same elements, so only the superatom
// root makes their answers differ.
TEST_F(CheckerTest, MergedAtomKeepsTheMoreTellingProperties)
{
    struct Case {
        const char* what;
        int targetElement;
        int sourceElement;
        bool targetRoot;
        bool replace;
    };
    const Case cases[] = {
        {"carbon takes the nitrogen's properties", 6, 7, false, true},
        {"nitrogen keeps its own against a carbon", 7, 6, false, false},
        {"a superatom root never takes the other's", 6, 7, true, false},
        {"two heteroatoms: the source wins", 8, 7, false, true},
    };
    for (const Case& c : cases) {
        CT::InterpretedMolCT target;
        CT::InterpretedMolCT source;
        for (CT::InterpretedMolCT* m : {&target, &source}) {
            for (int i = 0; i < 2; ++i) {
                const int atom = m->addAtom();
                m->setAtomType(atom, 1);
                m->setAtomElement(atom, 6);
            }
        }
        target.setAtomElement(1, c.targetElement);
        source.setAtomElement(1, c.sourceElement);
        if (c.targetRoot)
            target.addSuperatomChild(1, 2);
        EXPECT_EQ(Talvo::ExtractionData::MolCTBreakUpChecker::replaceAtom(target, 1, source, 1), c.replace)
            << c.what;
    }
}

// Structures no drawing shows are marked faulty with a finding each: an
// element past uranium, an atom over its valence, and the pieces of a split
// drawing lying within a bond length of each other, unless one piece reads
// as a separate molecule (an ion, a lone atom, an acid: a salt's parts).
TEST_F(CheckerTest, UnsoundStructuresAreMarkedFaulty)
{
    // The trailing members have defaults, so a row can stop after the charge when it needs no
    // double bond and its charge sits on the first atom. chargeAt is an index into elements,
    // counted from 0.
    struct Piece {
        std::vector<int> elements;
        int x;
        int y;
        int charge; // on the first atom, or on chargeAt
        bool doubleFirst = false; // the first bond is double
        int chargeAt = 0;
    };
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        bool star; // the first piece is a carbon with five neighbours
        std::vector<bool> faulty;
        const char* reason; // part of the first finding's reason
    };
    // The first piece ends at x = 90, so a second one at 115, 126 or 130 leaves a gap of 25, 36 or
    // 40. With 30-pixel bonds, 36 still counts as within a bond length and 40 does not. All three
    // gaps exceed the clash reach of 12, so check() leaves the pieces as separate molecules.
    const Case cases[] = {
        {"a sound chain", {{{8, 6, 6, 7}, 0, 0, 0}}, false, {false}, ""},
        {"nobelium", {{{8, 6, 102, 7}, 0, 0, 0}}, false, {true}, "holds No, an element past uranium"},
        {"uranium itself", {{{8, 6, 92, 7}, 0, 0, 0}}, false, {false}, ""},
        {"a carbon with five bonds", {{{6, 8, 7, 8, 7, 8}, 0, 0, 0}}, true, {true}, "valence"},
        {"pieces 25 apart with 30-pixel bonds", {{{8, 6, 6, 7}, 0, 0, 0}, {{7, 6, 8, 6}, 115, 0, 0}}, false,
         {true, true}, "bond length"},
        {"pieces 36 apart", {{{8, 6, 6, 7}, 0, 0, 0}, {{7, 6, 8, 6}, 126, 0, 0}}, false, {true, true}, "bond length"},
        {"pieces 40 apart", {{{8, 6, 6, 7}, 0, 0, 0}, {{7, 6, 8, 6}, 130, 0, 0}}, false, {false, false}, ""},
        {"a charged piece beside a structure", {{{8, 6, 6, 7}, 0, 0, 0}, {{7, 6, 8, 6}, 115, 0, 1}}, false,
         {false, false}, ""},
        {"a lone atom beside a structure", {{{8, 6, 6, 7}, 0, 0, 0}, {{17}, 115, 0, 0}}, false, {false, false},
         ""},
        {"an acid beside a structure", {{{8, 6, 6, 7}, 0, 0, 0}, {{8, 6, 8}, 115, 0, 0, true}}, false,
         {false, false}, ""},
        {"an ester beside a structure", {{{8, 6, 6, 7}, 0, 0, 0}, {{8, 6, 8, 6}, 115, 0, 0, true}}, false,
         {true, true}, "bond length"},
        {"a nitro group without its minus", {{{8, 7, 8}, 0, 0, 1, true, 1}}, false, {true}, "nitro group"},
        {"an N+ whose single-bonded O goes on", {{{8, 7, 8, 6}, 0, 0, 1, true, 1}}, false, {false}, ""},
        {"an uncharged N with O= and O", {{{8, 7, 8}, 0, 0, 0, true}}, false, {false}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Talvo::Document::Document document;
        Page* page = document.addPage();
        for (size_t p = 0; p < c.pieces.size(); ++p) {
            const Piece& piece = c.pieces[p];
            TableBuilder t;
            if (c.star && p == 0) {
                // The carbon is row 0 in the centre and its five neighbours sit 72 degrees apart
                // on a circle of radius 30, so its bonds are as long as those of the chains.
                t.row(piece.elements[0], 100, 100);
                for (size_t i = 1; i < piece.elements.size(); ++i) {
                    const double angle = 2 * M_PI * static_cast<double>(i) / 5;
                    t.row(piece.elements[i], 100 + static_cast<int>(std::lround(30 * std::cos(angle))),
                          100 + static_cast<int>(std::lround(30 * std::sin(angle))));
                    t.bond(0, static_cast<int>(i));
                }
                t.box(70, 70, 130, 130);
            } else if (piece.doubleFirst) {
                for (size_t i = 0; i < piece.elements.size(); ++i)
                    t.row(piece.elements[i], piece.x + static_cast<int>(i) * 30, piece.y);
                for (size_t i = 0; i + 1 < piece.elements.size(); ++i)
                    t.bond(static_cast<int>(i), static_cast<int>(i + 1), i == 0 ? 2 : 1);
                t.box(piece.x, 0, piece.x + static_cast<int>(piece.elements.size() - 1) * 30, 10);
            } else {
                t = chain(piece.elements, piece.x, 30);
                for (AtomInStr& row : t.table.atoms)
                    row.atom_coord.y = piece.y;
            }
            // Set on the table, so that the builder carries the charge into the molecule.
            t.table.atoms[static_cast<size_t>(piece.chargeAt)].atom_code.charge = piece.charge;
            page->getChemStrucTables().push_back(t.table);
        }
        std::list<CT::InterpretedMolCT>& molecules = check(page, 12);
        // Fatal, because the loop below matches molecules to the expected flags by position: one
        // molecule per piece, in table order.
        ASSERT_EQ(c.pieces.size(), molecules.size());
        const std::vector<Talvo::ExtractionData::UnsoundMolCTChecker::Finding> findings =
            Talvo::ExtractionData::UnsoundMolCTChecker::analyze(page->getPageExtractionDataHolder());
        size_t i = 0;
        size_t marked = 0;
        for (const CT::InterpretedMolCT& m : molecules) {
            EXPECT_EQ(c.faulty[i], m.isFaulty()) << "structure " << i + 1;
            marked += c.faulty[i] ? 1 : 0;
            ++i;
        }
        // Each structure marked faulty has exactly one finding, so two pieces lying too close
        // yield two.
        ASSERT_EQ(marked, findings.size());
        if (!findings.empty()) {
            EXPECT_NE(std::string::npos, findings.front().mReason.find(c.reason)) << findings.front().mReason;
            // Findings number structures from 1, and in each faulty case the first piece is among
            // the faulty ones.
            EXPECT_EQ(1, findings.front().mStructure);
        }
    }
}

// The structure stays the same and only the ink around it varies. Ink on half the pixels makes it
// faulty and ink on a quarter does not, so the limit lies between the two.
TEST_F(CheckerTest, StructuresAmidSolidInkAreMarkedFaulty)
{
    struct Case {
        const char* what;
        int inkEvery; // every n-th pixel of the page is ink besides the bonds; 0: none
        bool faulty;
    };
    const Case cases[] = {
        {"line art on a blank page", 0, false},
        {"a field of half ink", 2, true},
        {"a page with a quarter of ink", 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // N-C-O along y = 40, bonds 30 pixels long.
        TableBuilder t = chain({7, 6, 8}, 100, 30);
        // The row is moved to y = 40 to match the line drawn into the bitmap below, which runs
        // from x = 100 to 160 through the three atoms.
        for (AtomInStr& row : t.table.atoms)
            row.atom_coord.y = 40;
        Talvo::Document::Document document;
        Page* page = document.addPage();
        page->getChemStrucTables().push_back(t.table);
        CT::InterpretedMolCT& m = check(page, 12).front();
        // The structure must be sound beforehand, so that a later fault can only come from the ink
        // checker.
        ASSERT_FALSE(m.isFaulty());
        Bitmap bitmap;
        bitmap.init(300, 100);
        // Colour 0 is ink. The test for inkEvery > 0 also guards the remainder against division by
        // zero. Adding y * 3 shifts the pattern from row to row: with 2 it forms a chequerboard,
        // with 4 it inks one pixel in four.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 300; ++x)
                if ((y == 40 && x >= 100 && x <= 160) || (c.inkEvery > 0 && (x + y * 3) % c.inkEvery == 0))
                    bitmap.draw_pixel(x, y, 0);
        const int marked =
            Talvo::ExtractionData::SolidInkChecker::analyze(page->getPageExtractionDataHolder(), bitmap, 12);
        // The return value counts the structures marked, and the page holds just one.
        EXPECT_EQ(c.faulty ? 1 : 0, marked);
        // m refers to the molecule in the page's list, so it shows the mark made after check()
        // returned.
        EXPECT_EQ(c.faulty, m.isFaulty());
    }
}
