/*
 * Checks how stream property names map to numeric kinds and what a property does once it is read
 * back. Each format supplies its own name table; the atom, bond and document handlers turn a name
 * or kind plus a value into a change of the connection table or of the streamer. The tests first
 * pin the name tables and the reverse lookup, then the effect of each handled kind, then the small
 * parsers and writers for angle pairs and label formatting. Kind 30 is the answer for no property
 * throughout.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "molgraph/cml/CmlFormat.h"
#include "molgraph/ct/FormattedLabel.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/formats/BaseStreamer.h"
#include "molgraph/formats/StreamProperties.h"
#include "molgraph/mdl/MdlFormat.h"

using IO::AtomPropertyHandler;
using IO::BaseStreamProperties;
using IO::BondPropertyHandler;
using IO::DocumentPropertyHandler;
typedef BaseStreamProperties::PropertyEnumType Kind;

namespace {

// Lets the tests pass plain numbers, including 31 and -1, for which the name lookup must answer an
// empty string.
Kind kind(int value)
{
    return static_cast<Kind>(value);
}

// Keeps the stored order, so the comparisons also check that pairs are kept in the order they were
// parsed.
std::vector<std::pair<int, int>> pairsOf(const CT::MolCT& molCT, int atom)
{
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < molCT.smallBondAngleAtomPairCount(atom); ++i) {
        std::pair<int, int> pair;
        molCT.getSmallBondAngleAtomPair(atom, i, pair);
        pairs.push_back(pair);
    }
    return pairs;
}

// Supplies the one step a writer needs to be usable here. The tests never write with it; they use
// it as a holder of the document style and its flag.
class NullWriter : public IO::BaseStreamWriter {
public:
    bool write() override { return true; }
};

} // namespace

TEST(StreamProperties, NameTablesOfEveryFormat)
{
    BaseStreamProperties display;
    IO::Mdl::MdlMolfileProperties molfile;
    IO::Mdl::MdlSdfileProperties sdfile;
    IO::Cml::CmlProperties cml;
    struct Row {
        int kind;
        const char* display;
        const char* molfile;
        const char* cml;
        const char* sdfile;
    };
    // A kind has names either in the display and molfile columns or in the cml and sdfile columns,
    // not in both. The sdfile name is the cml name in capitals within angle brackets, so the two
    // change together.
    const Row rows[] = {
        {0, "", "", "document.location", "<DOCUMENT.LOCATION>"},
        {1, "", "", "page.number", "<PAGE.NUMBER>"},
        {2, "", "", "image.number", "<IMAGE.NUMBER>"},
        {3, "", "", "object.number", "<OBJECT.NUMBER>"},
        {4, "", "", "structure.number", "<STRUCTURE.NUMBER>"},
        {5, "", "", "generic.enumeration.number", "<GENERIC.ENUMERATION.NUMBER>"},
        {6, "Talvo: Chemdraw document style", "TalvoChemdrawDocumentStyle", "", ""},
        {7, "", "", "page.width", "<PAGE.WIDTH>"},
        {8, "", "", "page.height", "<PAGE.HEIGHT>"},
        {9, "", "", "image.width", "<IMAGE.WIDTH>"},
        {10, "", "", "image.height", "<IMAGE.HEIGHT>"},
        {11, "", "", "faulty", "<FAULTY>"},
        {12, "", "", "inside.table", "<INSIDE.TABLE>"},
        {13, "", "", "x", "<X>"},
        {14, "", "", "y", "<Y>"},
        {15, "", "", "width", "<WIDTH>"},
        {16, "", "", "height", "<HEIGHT>"},
        {17, "Talvo: Unrecognized Atom", "TalvoUnrecognizedAtom", "", ""},
        {18, "Talvo: Valence-violated Atom", "TalvoValenceViolatedAtom", "", ""},
        {19, "Talvo: Clashed Atom", "TalvoClashedAtom", "", ""},
        {20, "Talvo: Break-up Atom", "TalvoBreakUpAtom", "", ""},
        {21, "Talvo: Small bond angle at atom", "TalvoSmallBondAngleAtAtom", "", ""},
        {22, "Talvo: Connected characters in atom label", "TalvoConnectedCharsOfAtom", "", ""},
        {23, "Talvo: Character positions in atom label", "TalvoCharPositionsOfAtom", "", ""},
        {24, "Talvo: Connected characters in superatom label", "TalvoConnectedCharsOfSuperatom", "", ""},
        {25, "Talvo: Character positions in superatom label", "TalvoCharPositionsOfSuperatom", "", ""},
        {26, "Talvo: Thick solid line Bond", "TalvoThickSolidLineBond", "", ""},
        {27, "Talvo: Non-wedged striped-line Bond", "TalvoNonWedgedStripedLineBond", "", ""},
        {28, "Talvo: Crossed-line Bond", "TalvoCrossedLineBond", "", ""},
        {29, "Talvo: Hydrogen Bond", "TalvoHydrogenBond", "", ""},
        {30, "", "", "", ""},
        {31, "", "", "", ""},
        {-1, "", "", "", ""},
    };
    for (const Row& row : rows) {
        EXPECT_STREQ(display.getName(kind(row.kind)), row.display) << row.kind;
        EXPECT_STREQ(molfile.getName(kind(row.kind)), row.molfile) << row.kind;
        EXPECT_STREQ(cml.getName(kind(row.kind)), row.cml) << row.kind;
        EXPECT_STREQ(sdfile.getName(kind(row.kind)), row.sdfile) << row.kind;
        // Names map back to their kind where a lookup is defined.
        const bool lookedUp = (row.kind == 6) || (row.kind >= 17 && row.kind <= 29);
        // The reverse lookup covers kind 6 and kinds 17 to 29, which are the rows with display and
        // molfile names.
        if (lookedUp) {
            EXPECT_EQ(display.getProperty(row.display), row.kind);
            EXPECT_EQ(molfile.getProperty(row.molfile), row.kind);
        }
    }
}

TEST(StreamProperties, GetPropertyMatchesExactlyOnlyLookedUpKinds)
{
    IO::Mdl::MdlMolfileProperties molfile;
    IO::Mdl::MdlSdfileProperties sdfile;
    IO::Cml::CmlProperties cml;
    struct Case {
        BaseStreamProperties* properties;
        const char* name;
        int expected;
    };
    // In the cml and sdfile tables the looked-up kinds all have empty names, so an empty name
    // matches and 29, the last of them, is answered. The molfile table names these kinds, so there
    // it gives 30. "page.number" gives 30 although cml has that name, because kind 1 is not looked
    // up.
    const Case cases[] = {
        {&molfile, "TalvoHydrogenBond", 29},
        {&molfile, "talvohydrogenbond", 30},
        {&molfile, "TalvoHydrogenBond ", 30},
        {&molfile, "", 30},
        {&molfile, "TalvoChemdrawDocumentStyle", 6},
        {&cml, "", 29},
        {&sdfile, "", 29},
        {&cml, "page.number", 30},
        {&sdfile, "<PAGE.NUMBER>", 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.properties->getProperty(c.name), c.expected) << c.name;

    EXPECT_TRUE(AtomPropertyHandler::isAtomProperty("TalvoClashedAtom", &molfile));
    EXPECT_FALSE(AtomPropertyHandler::isAtomProperty("TalvoHydrogenBond", &molfile));
    // Without a name table nothing can match, so the answer is false rather than a failure.
    EXPECT_FALSE(AtomPropertyHandler::isAtomProperty("TalvoClashedAtom", nullptr));
    EXPECT_TRUE(BondPropertyHandler::isBondProperty("TalvoCrossedLineBond", &molfile));
    EXPECT_FALSE(BondPropertyHandler::isBondProperty("TalvoCrossedLineBond", nullptr));
    EXPECT_TRUE(DocumentPropertyHandler::isDocumentProperty("TalvoChemdrawDocumentStyle", &molfile));
    EXPECT_FALSE(DocumentPropertyHandler::isDocumentProperty("TalvoBreakUpAtom", &molfile));
}

// With the cml table an empty name maps to 29, the hydrogen bond, so the handlers must turn it
// away before the lookup. Otherwise a value without a name would change the type of the bond.
TEST(StreamProperties, EmptyNameUpdatesNothing)
{
    IO::Cml::CmlProperties cml;
    CT::MolCT molCT;
    const int a = molCT.addAtom();
    const int b = molCT.addAtom();
    const int bond = molCT.addBond(a, b).first;
    molCT.setBondOrder(bond, 2);
    const int typeBefore = molCT.getBondType(bond);
    BondPropertyHandler::updateBond(molCT, bond, "", &cml);
    // The value would be a valid angle pair, so an update that slipped through would leave a pair
    // and a faulty table behind.
    AtomPropertyHandler::updateAtom(molCT, a, "1,2;", "", &cml);
    NullWriter writer;
    DocumentPropertyHandler::updateDocument(&writer, "Wiley_Document", "", &cml);
    EXPECT_EQ(molCT.getBondType(bond), typeBefore);
    EXPECT_FALSE(molCT.isFaulty());
    EXPECT_EQ(molCT.smallBondAngleAtomPairCount(a), 0);
    EXPECT_EQ(writer.getCdxDocumentStyle(), IO::Cdx::StyleDefault);
    EXPECT_FALSE(writer.getFlagWriteCdxDocumentStyle());
}

TEST(StreamProperties, BondKindsSetAndReadBack)
{
    struct Case {
        int kind;
        int direction;
        int type;
    };
    // -1 means that the column is not checked for this kind. Kinds 26 to 28 are carried by the
    // stereo direction and 29 by the bond type.
    const Case cases[] = {{26, 2, -1}, {27, 3, -1}, {28, 4, -1}, {29, -1, 4}};
    for (const Case& c : cases) {
        CT::MolCT molCT;
        const int a = molCT.addAtom();
        const int b = molCT.addAtom();
        const int bond = molCT.addBond(a, b).first;
        molCT.setBondOrder(bond, 2);
        // A plain double bond carries none of the four kinds, so the value read back below comes
        // from the update.
        EXPECT_EQ(BondPropertyHandler::getBondProperty(molCT, bond), 30);
        BondPropertyHandler::updateBond(molCT, bond, kind(c.kind));
        // The bond order is set beforehand and must survive, since these kinds change how a bond
        // is marked and not its order.
        EXPECT_EQ(molCT.getBondOrder(bond), 2) << c.kind;
        if (c.direction != -1) {
            EXPECT_EQ(molCT.getBondStereoDirection1(bond), c.direction) << c.kind;
            EXPECT_EQ(molCT.getBondStereoDirection2(bond), c.direction) << c.kind;
        }
        if (c.type != -1) {
            EXPECT_EQ(molCT.getBondType(bond), c.type) << c.kind;
        }
        EXPECT_EQ(BondPropertyHandler::getBondProperty(molCT, bond), c.kind);
    }

    CT::MolCT molCT;
    const int a = molCT.addAtom();
    const int b = molCT.addAtom();
    const int bond = molCT.addBond(a, b).first;
    molCT.setBondStereoDirection1(bond, 2);
    molCT.setBondStereoDirection2(bond, 3);
    // Both directions must agree before a kind is reported: 2 and 2 would be 26, 3 and 3 would be
    // 27, but 2 with 3 is none.
    EXPECT_EQ(BondPropertyHandler::getBondProperty(molCT, bond), 30);
    // By name, and on a bond the table does not hold.
    IO::Mdl::MdlMolfileProperties molfile;
    BondPropertyHandler::updateBond(molCT, bond, "TalvoHydrogenBond", &molfile);
    EXPECT_EQ(molCT.getBondType(bond), 4);
    // An unknown bond is skipped on update and reads as no property.
    BondPropertyHandler::updateBond(molCT, bond + 7, kind(29));
    EXPECT_EQ(BondPropertyHandler::getBondProperty(molCT, bond + 7), 30);
}

TEST(StreamProperties, AtomKindsMarkAtomsAndTable)
{
    IO::Mdl::MdlMolfileProperties molfile;
    CT::MolCT molCT;
    const int plain = molCT.addAtom();
    const int clashed = molCT.addAtom();
    const int brokenUp = molCT.addAtom();
    const int unknown = molCT.addAtom();
    molCT.setAtomElement(unknown, 6);

    // The two updates without effect come first, because the table stays marked faulty once any
    // atom has been marked, and the check could no longer tell.
    AtomPropertyHandler::updateAtom(molCT, plain, "", kind(18));
    EXPECT_FALSE(molCT.isFaulty());
    // No atom has this number, so even a kind that normally marks the table must leave it alone.
    AtomPropertyHandler::updateAtom(molCT, plain + 100, "", kind(19));
    EXPECT_FALSE(molCT.isFaulty());

    AtomPropertyHandler::updateAtom(molCT, clashed, "", "TalvoClashedAtom", &molfile);
    EXPECT_TRUE(molCT.isClashedAtom(clashed));
    EXPECT_TRUE(molCT.isFaulty());
    AtomPropertyHandler::updateAtom(molCT, brokenUp, "", kind(20));
    EXPECT_TRUE(molCT.isBreakUpAtom(brokenUp));
    AtomPropertyHandler::updateAtom(molCT, unknown, "", kind(17));
    EXPECT_TRUE(molCT.isUnrecognizedAtom(unknown));
    // Marking the atom as unrecognized also changes its type, although an element had been set
    // before.
    EXPECT_EQ(molCT.getAtomType(unknown), 8);
    EXPECT_FALSE(molCT.isClashedAtom(plain));
    EXPECT_FALSE(molCT.isBreakUpAtom(plain));
    // The valence-violated name is not among the by-name atom kinds.
    CT::MolCT other;
    // A fresh table is needed, since the one above is already faulty.
    const int atom = other.addAtom();
    AtomPropertyHandler::updateAtom(other, atom, "", "TalvoValenceViolatedAtom", &molfile);
    EXPECT_FALSE(other.isFaulty());
}

TEST(StreamProperties, SmallBondAngleValuesParseAndWrite)
{
    struct Case {
        const char* value;
        std::vector<std::pair<int, int>> pairs;
        bool faulty;
    };
    // A pair counts once its closing separator is read, so "3,5;7,2" loses the second. A negative
    // number drops its own pair and parsing goes on, but a non-number or an overflowing one ends
    // it: "1,x;2,3;" yields nothing, not even 2,3. Blanks are skipped and | separates like the
    // usual signs. The table becomes faulty exactly when a pair was stored.
    const Case cases[] = {
        {"3,5;7,2;", {{3, 5}, {7, 2}}, true},
        {"3,5;7,2", {{3, 5}}, true},
        {"-1,2;3,4;", {{3, 4}}, true},
        {"", {}, false},
        {" 1 , 2 ; 8|9|", {{1, 2}, {8, 9}}, true},
        {"1,x;2,3;", {}, false},
        {"99999999999,1;", {}, false},
        {"-1,-2;", {}, false},
    };
    for (const Case& c : cases) {
        CT::MolCT molCT;
        const int atom = molCT.addAtom();
        AtomPropertyHandler::updateAtom(molCT, atom, c.value, kind(21));
        EXPECT_EQ(pairsOf(molCT, atom), c.pairs) << c.value;
        EXPECT_EQ(molCT.isFaulty(), c.faulty) << c.value;
    }

    CT::MolCT molCT;
    const int atom = molCT.addAtom();
    IO::SmallBondAngleAtomPairsParser parser(&molCT);
    parser.setAtomId(atom);
    parser.parse("3,5;7,2;");
    IO::SmallBondAngleAtomPairsWriter writer(molCT);
    // A non-empty start value tells apart a writer that leaves the string alone from one that
    // clears it.
    std::string out = "old";
    writer.write(out);
    EXPECT_EQ(out, "old"); // no atom chosen yet
    writer.setAtomId(atom);
    writer.write(out);
    EXPECT_EQ(out, "3,5;7,2;");
    const int bare = molCT.addAtom();
    writer.setAtomId(bare);
    writer.write(out);
    // For a chosen atom without pairs the string is overwritten with nothing, unlike the case
    // without an atom, which keeps the old text.
    EXPECT_EQ(out, "");

    IO::SmallBondAngleAtomPairsParser unbound(nullptr);
    unbound.setAtomId(atom);
    // There is no table to inspect; the check is that parsing without one returns normally.
    unbound.parse("1,1;");
}

TEST(FormattedLabelString, ConnectionsParseAndRoundTrip)
{
    struct Case {
        const char* label;
        const char* value;
        const char* written;
    };
    // Character numbers start at 1. "1:3,2;" comes back as "1:2,3;" because the targets are
    // written in ascending order. A group without its closing semicolon is lost, a minus sign is
    // ignored, and of two numbers without a comma the later one is kept, so "2:1 2;" becomes
    // "2:2;". A group for character 2 of the one-character label "A" is refused.
    const Case cases[] = {
        {"ABCD", "1:2,3;", "1:2,3;"},
        {"ABCD", "1:3,2;4:1;", "1:2,3;4:1;"},
        {"A", "2:1;", ""},
        {"ABCD", "0:4;", ""},
        {"ABCD", ":4;", ""},
        {"ABCD", "1:-4;", "1:4;"},
        {"ABCD", "1:2,3", ""},
        {"ABCD", "1:;", ""},
        {"ABCD", "2:1 2;", "2:2;"},
        {"ABCD", "99999999999999:1;", ""},
        {"", "1:2;", ""},
    };
    for (const Case& c : cases) {
        CT::FormattedLabel label;
        label.setSymbol(c.label);
        CT::FormattedLabelStringParser(label).parseCharacterConnections(c.value);
        // One entry for each label character, also after a refused value, so code may index the
        // connections by character position.
        EXPECT_EQ(label.getConnections().size(), std::string(c.label).size()) << c.value;
        EXPECT_EQ(CT::FormattedLabelStringWriter(label).writeCharacterConnections(), c.written)
            << c.label << " " << c.value;
    }
}

TEST(FormattedLabelString, PositionsParseAndRoundTrip)
{
    struct Case {
        const char* label;
        const char* value;
        const char* written;
    };
    // One code for each label character. A short value leaves the rest at N, so "s" on "CH3" gives
    // "sNN"; surplus codes are dropped, so "sSSS" on "CH" gives "sS"; unknown letters read as N.
    const Case cases[] = {
        {"CH3", "NNs", "NNs"}, {"CH3", "SsN", "SsN"}, {"CH3", "s", "sNN"},
        {"CH", "sSSS", "sS"},  {"CH3", "xyz", "NNN"}, {"", "S", ""},
    };
    for (const Case& c : cases) {
        CT::FormattedLabel label;
        label.setSymbol(c.label);
        CT::FormattedLabelStringParser(label).parseCharacterPositions(c.value);
        EXPECT_EQ(CT::FormattedLabelStringWriter(label).writeCharacterPositions(), c.written)
            << c.label << " " << c.value;
    }

    CT::FormattedLabel label;
    label.setSymbol("CH3");
    // Index 2 is the third character, the digit of "CH3", so the written form is "NNs".
    label.getPositions()[2] = CT::FormattedLabel::kLoweredPosition;
    EXPECT_EQ(CT::FormattedLabelStringWriter(label).writeCharacterPositions(), "NNs");
    // Codes beyond the value stay as they were.
    CT::FormattedLabelStringParser(label).parseCharacterPositions("S");
    // The single code replaced the first position alone: "NNs" became "SNs".
    EXPECT_EQ(CT::FormattedLabelStringWriter(label).writeCharacterPositions(), "SNs");
}

TEST(StreamProperties, LabelKindsReachAtomAndSuperatomLabels)
{
    CT::MolCT molCT;
    const int atom = molCT.addAtom();
    const int other = molCT.addAtom();
    // The symbols have to be set first, because positions and connections are stored per label
    // character and an empty label accepts none.
    molCT.setAtomSymbol(atom, "CH3");
    molCT.setAtomSymbol(other, "OH");
    AtomPropertyHandler::updateAtom(molCT, atom, "NNs", kind(23));
    AtomPropertyHandler::updateAtom(molCT, atom, "1:2;", kind(22));
    EXPECT_EQ(CT::FormattedLabelStringWriter(molCT.getAtomFormattedLabel(atom)).writeCharacterPositions(), "NNs");
    EXPECT_EQ(CT::FormattedLabelStringWriter(molCT.getAtomFormattedLabel(atom)).writeCharacterConnections(), "1:2;");

    // Not a superatom root: the value is absorbed without effect.
    AtomPropertyHandler::updateAtom(molCT, other, "1:2;", kind(24));
    AtomPropertyHandler::updateAtom(molCT, other, "SS", kind(25));
    // Two plain codes, one for each character of "OH", show that the superatom value did not land
    // on the atom's own label instead.
    EXPECT_EQ(CT::FormattedLabelStringWriter(molCT.getAtomFormattedLabel(other)).writeCharacterPositions(), "NN");
    EXPECT_EQ(CT::FormattedLabelStringWriter(molCT.getAtomFormattedLabel(other)).writeCharacterConnections(), "");
    EXPECT_EQ(CT::FormattedLabelStringWriter(molCT.getAtomFormattedLabel(atom)).writeCharacterPositions(), "NNs");
    // The absorbed values must not stay in the table's empty label, where a later reader would
    // find them.
    EXPECT_TRUE(molCT.getEmptyLabel().empty());
}

TEST(StreamProperties, DocumentStyleKindSetsStreamerStyle)
{
    IO::Mdl::MdlMolfileProperties molfile;
    struct Case {
        const char* value;
        int style;
    };
    // Style names are compared without regard to case. An unknown or empty value is stored as 19,
    // which differs from the starting style 0, so it does not count as no change.
    const Case cases[] = {
        {"ACS_Document_1996", 1}, {"wiley_document", 18}, {"Unknown_Style", 19}, {"", 19}};
    for (const Case& c : cases) {
        NullWriter writer;
        DocumentPropertyHandler::updateDocument(&writer, c.value, "TalvoChemdrawDocumentStyle", &molfile);
        EXPECT_EQ(writer.getCdxDocumentStyle(), c.style) << c.value;
        // Set even for a value that was not recognized.
        EXPECT_TRUE(writer.getFlagWriteCdxDocumentStyle());
    }
    NullWriter writer;
    // Kind 5 has a name in some formats but is not a document style, so a valid style value must
    // still be ignored.
    DocumentPropertyHandler::updateDocument(&writer, "Wiley_Document", kind(5));
    EXPECT_EQ(writer.getCdxDocumentStyle(), 0);
    // Without a streamer there is nowhere to store the style; the call has to return without doing
    // anything.
    DocumentPropertyHandler::updateDocument(nullptr, "Wiley_Document", kind(6));
}
