/*
 * Checks the values a molecule table keeps for its atoms, bonds and the molecule as a whole, and
 * the formatted labels attached to atoms. Numeric values sit in narrow packed fields, so the tests
 * cover wrapping and neighbouring fields as well as plain storing. Larger results, such as boxes
 * and lines, live in optional stores that are copied in and may be absent. Setters on unknown ids
 * do nothing, and several analysis marks also raise the table's faulty flag, which stays up until
 * it is reset.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>

#include "molgraph/ct/MolCT.h"

namespace {

using CT::MolCT;

TEST(MolCTProperties, NewAtomAndBondHaveDefaults)
{
    MolCT ct;
    int a = ct.addAtom();
    int b = ct.addAtom();
    int bond = ct.addBond(a, b).first;
    EXPECT_EQ(ct.getAtomType(a), 1);
    EXPECT_EQ(ct.getAtomElement(a), 6);
    EXPECT_EQ(ct.getAtomCharge(a), 0);
    EXPECT_EQ(ct.getAtomLocalHCount(a), 0);
    EXPECT_EQ(ct.getAtomMass(a), 0);
    EXPECT_EQ(ct.getAtomRadicalCount(a), 0);
    EXPECT_EQ(ct.getAtomRadicalSpin(a), 0);
    // -1 stands for no R-group, so 0 must not be read as unset here.
    EXPECT_EQ(ct.getAtomRgroupId(a), -1);
    EXPECT_STREQ(ct.getAtomSymbol(a), "");
    EXPECT_TRUE(ct.getAtomFormattedLabel(a).empty());
    EXPECT_EQ(ct.getAtomXY(a), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(ct.getBondType(bond), 1);
    EXPECT_EQ(ct.getBondOrder(bond), 1);
    EXPECT_EQ(ct.getBondStereoDirection1(bond), 1);
    EXPECT_EQ(ct.getBondStereoDirection2(bond), 1);
}

// One row stores a value through a setter and reads it back. The function objects hold pointers to
// members, so the table is passed as their first argument.
struct FieldCase {
    const char* name;
    std::function<void(MolCT&, int, int)> set;
    std::function<int(const MolCT&, int)> get;
    int stored;
    int readBack;
};

TEST(MolCTProperties, SettersKeepLowBitsSoValuesWrap)
{
    using namespace std::placeholders;
    // The rows sit at the edges of each field. Charge behaves as 4 signed bits, so 7 fits, 8
    // becomes 8 - 16 = -8 and 9 becomes -7. Mass has 9 signed bits: 300 - 512 = -212. Type is
    // unsigned with 6 bits, so 64 becomes 0 and -1 becomes 63. Callers must check ranges
    // themselves, as nothing is reported.
    const FieldCase cases[] = {
        {"charge", &MolCT::setAtomCharge, &MolCT::getAtomCharge, -3, -3},
        {"charge", &MolCT::setAtomCharge, &MolCT::getAtomCharge, 7, 7},
        {"charge", &MolCT::setAtomCharge, &MolCT::getAtomCharge, 8, -8},
        {"charge", &MolCT::setAtomCharge, &MolCT::getAtomCharge, 9, -7},
        {"mass", &MolCT::setAtomMass, &MolCT::getAtomMass, 255, 255},
        {"mass", &MolCT::setAtomMass, &MolCT::getAtomMass, 256, -256},
        {"mass", &MolCT::setAtomMass, &MolCT::getAtomMass, 300, -212},
        {"element", &MolCT::setAtomElement, &MolCT::getAtomElement, -1, -1},
        {"element", &MolCT::setAtomElement, &MolCT::getAtomElement, 127, 127},
        {"element", &MolCT::setAtomElement, &MolCT::getAtomElement, 128, -128},
        {"type", &MolCT::setAtomType, &MolCT::getAtomType, 8, 8},
        {"type", &MolCT::setAtomType, &MolCT::getAtomType, 63, 63},
        {"type", &MolCT::setAtomType, &MolCT::getAtomType, 64, 0},
        {"type", &MolCT::setAtomType, &MolCT::getAtomType, -1, 63},
        {"local H", &MolCT::setAtomLocalHCount, &MolCT::getAtomLocalHCount, 3, 3},
        {"local H", &MolCT::setAtomLocalHCount, &MolCT::getAtomLocalHCount, 8, -8},
        {"radical count", &MolCT::setAtomRadicalCount, &MolCT::getAtomRadicalCount, 15, 15},
        {"radical count", &MolCT::setAtomRadicalCount, &MolCT::getAtomRadicalCount, 16, -16},
        {"radical spin", &MolCT::setAtomRadicalSpin, &MolCT::getAtomRadicalSpin, -8, -8},
        {"radical spin", &MolCT::setAtomRadicalSpin, &MolCT::getAtomRadicalSpin, 9, -7},
    };
    for (const FieldCase& c : cases) {
        MolCT ct;
        int atom = ct.addAtom();
        c.set(ct, atom, c.stored);
        EXPECT_EQ(c.get(ct, atom), c.readBack) << c.name << " " << c.stored;
    }
}

TEST(MolCTProperties, PackedFieldsDoNotDisturbEachOther)
{
    MolCT ct;
    int atom = ct.addAtom();
    ct.setAtomType(atom, 63);
    ct.setAtomElement(atom, -1);
    ct.setAtomCharge(atom, -8);
    ct.setAtomLocalHCount(atom, -1);
    ct.setAtomMass(atom, -1);
    ct.setAtomRadicalCount(atom, -1);
    ct.setAtomRadicalSpin(atom, -1);
    // The old bits must be cleared before the new ones are written: -8 is 1000 and 2 is 0010, and
    // merging them would read as -6. The fields filled with ones around it must stay as they are.
    ct.setAtomCharge(atom, 2);
    EXPECT_EQ(ct.getAtomType(atom), 63);
    EXPECT_EQ(ct.getAtomElement(atom), -1);
    EXPECT_EQ(ct.getAtomCharge(atom), 2);
    EXPECT_EQ(ct.getAtomLocalHCount(atom), -1);
    EXPECT_EQ(ct.getAtomMass(atom), -1);
    EXPECT_EQ(ct.getAtomRadicalCount(atom), -1);
    EXPECT_EQ(ct.getAtomRadicalSpin(atom), -1);
    EXPECT_EQ(ct.getAtomRgroupId(atom), -1);
}

TEST(MolCTProperties, BondFieldsWrapAndStayApart)
{
    MolCT ct;
    ct.addAtom();
    ct.addAtom();
    int bond = ct.addBond(1, 2).first;
    ct.setBondType(bond, 4);
    ct.setBondOrder(bond, 9);
    ct.setBondStereoDirection1(bond, 3);
    ct.setBondStereoDirection2(bond, 17);
    EXPECT_EQ(ct.getBondType(bond), 4);
    // The order is signed with 4 bits, so 9 reads as 9 - 16 = -7, while 17 in the second direction
    // keeps its low bits and reads 1.
    EXPECT_EQ(ct.getBondOrder(bond), -7);
    EXPECT_EQ(ct.getBondStereoDirection1(bond), 3);
    EXPECT_EQ(ct.getBondStereoDirection2(bond), 1);
}

TEST(MolCTProperties, UnknownIdsReadDefaultsAndSettersChangeNothing)
{
    MolCT ct;
    int atom = ct.addAtom();
    const int unknown = 5;
    ct.setAtomElement(unknown, 8);
    ct.setAtomType(unknown, 8);
    ct.setAtomCharge(unknown, 2);
    ct.setAtomXY(unknown, 3, 4);
    ct.setAtomSymbol(unknown, "N");
    ct.setUnrecognizedAtom(unknown);
    ct.setClashedAtom(unknown, true);
    ct.addSmallBondAngleAtomPair(unknown, std::make_pair(1, 2));
    ct.setAtomRgroupId(unknown, 1);
    // Marking an atom that does not exist must not raise the faulty flag for the table either.
    EXPECT_FALSE(ct.isFaulty());
    EXPECT_FALSE(ct.testAtom(unknown));
    EXPECT_EQ(ct.getAtomElement(unknown), 6);
    EXPECT_EQ(ct.getAtomType(unknown), 1);
    EXPECT_EQ(ct.getAtomCharge(unknown), 0);
    EXPECT_EQ(ct.getAtomX(unknown), 0.0f);
    EXPECT_STREQ(ct.getAtomSymbol(unknown), "");
    EXPECT_TRUE(ct.getAtomFormattedLabel(unknown).empty());
    EXPECT_FALSE(ct.isUnrecognizedAtom(unknown));
    EXPECT_EQ(ct.getAtomRgroupId(unknown), -1);
    // The one real atom is untouched.
    EXPECT_EQ(ct.getAtomElement(atom), 6);
    EXPECT_STREQ(ct.getAtomSymbol(atom), "");

    // Bonds too.
    ct.setBondOrder(3, 2);
    ct.setBondType(3, 4);
    // An unknown bond reads type and order 0, where a new bond reads 1, so the two can be told
    // apart. The stereo direction is 1 in both cases.
    EXPECT_EQ(ct.getBondType(3), 0);
    EXPECT_EQ(ct.getBondOrder(3), 0);
    EXPECT_EQ(ct.getBondStereoDirection1(3), 1);
    EXPECT_FALSE(ct.hasBondInterpretedProperty(3));
    EXPECT_FALSE(ct.getBondInterpretedProperty(3));
}

TEST(MolCTProperties, UnrecognizedAtomMarksTableFaulty)
{
    MolCT ct;
    int atom = ct.addAtom();
    ct.setUnrecognizedAtom(atom);
    EXPECT_EQ(ct.getAtomElement(atom), -1);
    EXPECT_EQ(ct.getAtomType(atom), 8);
    EXPECT_TRUE(ct.isUnrecognizedAtom(atom));
    EXPECT_TRUE(ct.isFaulty());
    // An R-group id replaces the unrecognized state of the atom, but the table stays faulty: the
    // flag is not derived from the atoms and has to be reset by hand.
    ct.setAtomRgroupId(atom, 2);
    EXPECT_FALSE(ct.isUnrecognizedAtom(atom));
    EXPECT_TRUE(ct.isAtomRgroup(atom));
    ct.setFaulty(false);
    EXPECT_FALSE(ct.isFaulty());
}

TEST(MolCTProperties, RgroupIdWithLabelNeedsDescriptorLabel)
{
    MolCT ct;
    int atom = ct.addAtom();
    // With the last argument true the id needs a matching label in the descriptor; without one the
    // atom keeps its id and type. With false, id 3 is stored unchecked.
    ct.setAtomRgroupId(atom, 1, true); // no R-group 1 yet
    EXPECT_EQ(ct.getAtomRgroupId(atom), -1);
    EXPECT_EQ(ct.getAtomType(atom), 1);
    ct.setAtomRgroupId(atom, 3, false);
    EXPECT_EQ(ct.getAtomRgroupId(atom), 3);
}

TEST(MolCTProperties, LabelsAndCoordinates)
{
    MolCT ct;
    int atom = ct.addAtom();
    // Both values are exact in binary, so plain equality works for the floats.
    ct.setAtomXY(atom, 1.5f, -2.25f);
    EXPECT_EQ(ct.getAtomX(atom), 1.5f);
    EXPECT_EQ(ct.getAtomY(atom), -2.25f);

    ct.setAtomSymbol(atom, std::string("NH2"));
    EXPECT_STREQ(ct.getAtomSymbol(atom), "NH2");
    // Setting the symbol also builds the formatted label, with one position for each of its three
    // characters.
    EXPECT_EQ(ct.getAtomFormattedLabel(atom).getPositions().size(), 3u);

    CT::FormattedLabel label;
    label.setSymbol("CO2H");
    // Positions and connections are indexed by character: index 2 is the digit in CO2H, and the
    // connection starts at its first letter.
    label.getPositions()[2] = CT::FormattedLabel::kLoweredPosition;
    label.getConnections()[0].insert(1);
    label.setFlags(5);
    ct.setAtomFormattedLabel(atom, label);
    const CT::FormattedLabel& stored = ct.getAtomFormattedLabel(atom);
    EXPECT_EQ(stored.getSymbol(), "CO2H");
    EXPECT_EQ(stored.getPositions()[2], CT::FormattedLabel::kLoweredPosition);
    EXPECT_TRUE(stored.isConnected(0));
    EXPECT_EQ(stored.getFlags(), 5);

    // The label may be changed in place.
    ct.getAtomFormattedLabel(atom).setFlags(9);
    EXPECT_EQ(ct.getAtomFormattedLabel(atom).getFlags(), 9);
}

TEST(FormattedLabel, SetSymbolGivesOnePlainEntryPerCharacter)
{
    CT::FormattedLabel label;
    label.setSymbol("OMe");
    label.getConnections()[1].insert(2);
    label.setFlags(3);
    // A second symbol starts the label over, so the connection and the flags set for the first one
    // must not survive.
    label.setSymbol("Cl");
    EXPECT_EQ(label.getSymbol(), "Cl");
    EXPECT_EQ(label.getPositions(), CT::FormattedLabel::PositionListType(2, CT::FormattedLabel::kNormalPosition));
    EXPECT_EQ(label.getConnections(), CT::FormattedLabel::ConnectionListType(2));
    EXPECT_EQ(label.getFlags(), 0);

    label.setSymbol("");
    EXPECT_TRUE(label.empty());
    EXPECT_TRUE(label.getPositions().empty());
    // A null pointer is accepted like an empty string; the cast gives the argument the character
    // pointer type.
    label.setSymbol(static_cast<const char*>(nullptr));
    EXPECT_TRUE(label.empty());

    label.setSymbol("Br");
    label.clear();
    EXPECT_TRUE(label.empty());
    EXPECT_TRUE(label.getConnections().empty());
}

TEST(FormattedLabel, IsConnectedOnlyForValidIndexWithConnections)
{
    CT::FormattedLabel label;
    label.setSymbol("NO2");
    label.getConnections()[1].insert(0);
    // NO2 has indexes 0 to 2, so -1 and 3 test both sides of the range. Indexes 0 and 2 are valid
    // but have no connections, and all four answer false.
    struct Case {
        int index;
        bool connected;
    } cases[] = {{-1, false}, {0, false}, {1, true}, {2, false}, {3, false}};
    for (const Case& c : cases)
        EXPECT_EQ(label.isConnected(c.index), c.connected) << c.index;
}

TEST(FormattedLabel, EqualityIgnoresCaseOnly)
{
    CT::FormattedLabel a, b;
    a.setSymbol("CoOH");
    b.setSymbol("cOoh");
    // Flags and positions take no part in the comparison; the text alone decides, without regard
    // to case. A trailing space still makes labels differ.
    b.setFlags(4);
    b.getPositions()[0] = CT::FormattedLabel::kRaisedPosition;
    EXPECT_TRUE(a == b);
    b.setSymbol("CoOH ");
    EXPECT_FALSE(a == b);
    b.setSymbol("CoOX");
    EXPECT_TRUE(a != b);
}

TEST(MolCTProperties, AnalysisMarks)
{
    MolCT ct;
    int atom = ct.addAtom();

    ct.setClashedAtom(atom, false);
    EXPECT_FALSE(ct.isFaulty());
    EXPECT_FALSE(ct.isClashedAtom(atom));
    ct.setClashedAtom(atom, true);
    EXPECT_TRUE(ct.isFaulty());
    EXPECT_TRUE(ct.isClashedAtom(atom));
    ct.setClashedAtom(atom, false);
    EXPECT_FALSE(ct.isClashedAtom(atom));

    // The flag is reset before each further mark, so that the next check shows that this mark
    // raises it by itself.
    ct.setFaulty(false);
    ct.setBreakUpAtom(atom, true);
    EXPECT_TRUE(ct.isBreakUpAtom(atom));
    EXPECT_TRUE(ct.isFaulty());

    ct.setFaulty(false);
    // A pair with a negative atom id is dropped without a trace: nothing is stored and the table
    // does not become faulty.
    ct.addSmallBondAngleAtomPair(atom, std::make_pair(-1, 4));
    EXPECT_FALSE(ct.hasSmallBondAngleAtomPair(atom));
    EXPECT_FALSE(ct.isFaulty());
    ct.addSmallBondAngleAtomPair(atom, std::make_pair(2, 4));
    EXPECT_TRUE(ct.isFaulty());
    EXPECT_EQ(ct.smallBondAngleAtomPairCount(atom), 1);
    // The odd start value shows that an index outside the list leaves the output untouched. One
    // pair is stored, so 1 is already too large and 0 is the valid index.
    std::pair<int, int> pair(-9, -9);
    ct.getSmallBondAngleAtomPair(atom, 1, pair);
    EXPECT_EQ(pair, std::make_pair(-9, -9));
    ct.getSmallBondAngleAtomPair(atom, -1, pair);
    EXPECT_EQ(pair, std::make_pair(-9, -9));
    ct.getSmallBondAngleAtomPair(atom, 0, pair);
    EXPECT_EQ(pair, std::make_pair(2, 4));
}

TEST(MolCTProperties, InsideTableCreatesStoreOnlyWhenSet)
{
    MolCT ct;
    // Turning the mark off needs no store, so none is created. Turning it on creates one with
    // default bounds, and turning it off again keeps that store, so its presence does not mean the
    // table is inside another.
    ct.setInsideTable(false);
    EXPECT_FALSE(ct.hasMoleculeInterpretedProperty());
    EXPECT_FALSE(ct.isInsideTable());
    ct.setInsideTable(true);
    ASSERT_TRUE(ct.hasMoleculeInterpretedProperty());
    EXPECT_TRUE(ct.isInsideTable());
    EXPECT_EQ(ct.getMoleculeInterpretedProperty()->mBounds, Graphics::Primitives::Rectangle<float>());
    ct.setInsideTable(false);
    EXPECT_FALSE(ct.isInsideTable());
    EXPECT_TRUE(ct.hasMoleculeInterpretedProperty());
}

TEST(MolCTProperties, StoresAreCopiesAndCopiesNormaliseRectangles)
{
    MolCT ct;
    int a = ct.addAtom();
    int b = ct.addAtom();
    int bond = ct.addBond(a, b).first;

    // A default holder counts as absent when passed to a setter, yet it can be filled at once
    // through the arrow operator.
    CT::AtomInterpretedPropertyType atomStore;
    atomStore->mAtomBox.x = 10;
    atomStore->mAtomBox.width = -4;
    atomStore->mCharacterBoxes.push_back(Graphics::Primitives::Rectangle<float>(0, 0, 1, 1));
    ct.setAtomInterpretedProperty(a, atomStore);
    atomStore->mCharacterBoxes.clear(); // the table keeps its own copy
    ASSERT_TRUE(ct.hasAtomInterpretedProperty(a));
    // The pointer leads into the table's own store, so it is used before that store is removed
    // below.
    const CT::InterpretedAtomPropertyStoreType* stored = ct.getAtomInterpretedProperty(a).get();
    EXPECT_EQ(stored->mCharacterBoxes.size(), 1u);
    // Copying turns a negative width around: x = 10 with width -4 becomes x = 6 with width 4, the
    // same area.
    EXPECT_EQ(stored->mAtomBox, Graphics::Primitives::Rectangle<float>(6, 0, 4, 0));
    EXPECT_FALSE(ct.hasAtomInterpretedProperty(b));

    // Setting an absent store removes the existing one.
    ct.setAtomInterpretedProperty(a, CT::AtomInterpretedPropertyType());
    EXPECT_FALSE(ct.hasAtomInterpretedProperty(a));

    CT::BondInterpretedPropertyType bondStore;
    bondStore->mLines.push_back(CT::InterpretedBondLineType());
    ct.setBondInterpretedProperty(bond, bondStore);
    EXPECT_TRUE(ct.hasBondInterpretedProperty(bond));
    EXPECT_TRUE(ct.getBondInterpretedProperty(bond)->mLines[0].mStartFree);
    ct.clearBondInterpretedProperty(bond);
    EXPECT_FALSE(ct.hasBondInterpretedProperty(bond));

    CT::SubMoleculePropertyType sub;
    sub->mText = "CH2";
    // Indexing creates the attachment for key 1 with default values, which is why its character
    // position later reads -1 although it was not set.
    sub->mAttachments[1].mBondOrders.push_back(1);
    ct.setSubMoleculeProperty(sub);
    ASSERT_TRUE(ct.hasSubMoleculeProperty());
    EXPECT_EQ(ct.getSubMoleculeProperty()->mText, "CH2");
    EXPECT_EQ(ct.getSubMoleculeProperty()->mAttachments.at(1).mCharacterPosition, -1);
    ct.clearSubMoleculeProperty();
    EXPECT_FALSE(ct.hasSubMoleculeProperty());
}

TEST(MolCTProperties, ClearAtomInterpretedPropertiesSkipsHiddenAtoms)
{
    MolCT ct;
    int root = ct.addAtom();
    int child = ct.addAtom();
    CT::AtomInterpretedPropertyType store;
    store->mAtomBox = Graphics::Primitives::Rectangle<float>(1, 1, 1, 1);
    ct.setAtomInterpretedProperty(root, store);
    ct.setAtomInterpretedProperty(child, store);
    ct.addSuperatomChild(root, child);
    ct.setFilter(std::unique_ptr<CT::Filters::MolCTBaseFilter>(new CT::Filters::MolCTSuperatomFilter()));
    // Clearing walks the visible atoms, so the hidden child keeps its store. Remove the filter
    // first if hidden atoms must be cleared too.
    ct.clearAtomInterpretedProperties();
    EXPECT_FALSE(ct.hasAtomInterpretedProperty(root));
    EXPECT_TRUE(ct.hasAtomInterpretedProperty(child));
}

} // namespace
