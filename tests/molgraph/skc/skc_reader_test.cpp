/*
 * Checks the ISIS sketch reader on byte streams, most of them assembled record by record with
 * Stream, the rest taken from two fixture files. The bytes go through readSingle or readList, or
 * through a reader driven by hand where stop offset, stream position or reuse matters, and the
 * resulting tables are compared by atoms and bonds. Objects in a stream are numbered from 0 within
 * their level, atoms, bonds and S-groups together, while a fresh table numbers its atoms from 1.
 * Damaged input still makes the read return true; the damage shows in isPartialRead, getStopOffset
 * and isFaulty.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <list>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "SkcTestSupport.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/skc/IsisSketchFormat.h"

using SkcTest::Stream;
using SkcTest::atomIds;
using SkcTest::bondIds;
using SkcTest::molecule;
using SkcTest::readList;
using SkcTest::readSingle;

namespace {

std::string fixturePath(const char* name)
{
    return std::string(TALVO_SOURCE_DIR) + "/tests/data/skc/" + name;
}

// A missing file gives the empty string, so tests that loop over the bytes first check that there
// are some; otherwise the loop would pass without testing anything.
std::string readFixture(const char* name)
{
    std::ifstream in(fixturePath(name).c_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Element of each atom in atom order.
std::vector<int> elements(const CT::MolCT& molCT)
{
    std::vector<int> out;
    for (int id : atomIds(molCT))
        out.push_back(molCT.getAtomElement(id));
    return out;
}

bool bonded(const CT::MolCT& molCT, int a, int b)
{
    // The second member of the pair tells whether a bond was found.
    return molCT.atomsToBond(a, b).second;
}

} // namespace

// ---- record format ----

TEST(IsisSketchReader, SkipsUnknownTagsByTheirLength)
{
    // Tag 200 of length 7 and tag 0: their payloads hold bytes that would be
    // records if they were not skipped whole.
    Stream body;
    body.atom().coords(1, 2);
    // The length counts its own two bytes: 7 is 2 for the length and 5 for the payload, and the
    // tag byte comes on top. A reader that took 7 as the payload size would swallow two bytes of
    // the next record.
    body.recordWithLength(200, 7, Stream::byte(3) + Stream::byte(33) + Stream::byte(3) + Stream::byte(0) +
                                      Stream::byte(20));
    // The payload 20, 2, 0 has the form of a complete record with tag 20 and length 2, so reading
    // into it instead of over it would change the level.
    body.record(0, Stream::byte(20) + Stream::byte(2) + Stream::byte(0));
    // This record comes after both skipped ones and must still reach the same atom, which shows
    // that the atom stayed the current object and the reader stayed in step.
    body.atomType(8);
    CT::MolCT molCT;
    ASSERT_TRUE(readSingle(molecule(body).str(), molCT));
    ASSERT_EQ(molCT.atomCount(), 1);
    EXPECT_EQ(molCT.getAtomElement(atomIds(molCT)[0]), 8);
}

TEST(IsisSketchReader, AtomListTakesItsFirstValueAndReadsOn)
{
    Stream body;
    // The first value, 2, gives the label R2; 7 and 9 are dropped but their bytes must still be
    // consumed. The coordinates and the second atom follow the list to show that the reader goes
    // on at the right byte.
    body.atom().atomList({2, 7, 9}).coords(5, 6).atom().atomType(7);
    // The 12 is made up of two bytes each for the length, the leading code and the count, and six
    // for the three values.
    ASSERT_EQ(Stream().atomList({2, 7, 9}).str().size(), 13u); // tag + length 12
    CT::MolCT molCT;
    ASSERT_TRUE(readSingle(molecule(body).str(), molCT));
    std::vector<int> ids = atomIds(molCT);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(molCT.getAtomType(ids[0]), 8);
    EXPECT_STREQ(molCT.getAtomSymbol(ids[0]), "R2");
    EXPECT_FLOAT_EQ(molCT.getAtomX(ids[0]), 5);
    EXPECT_FLOAT_EQ(molCT.getAtomY(ids[0]), -6);
    EXPECT_EQ(molCT.getAtomElement(ids[1]), 7);
}

TEST(IsisSketchReader, PropertyRecordsOfAnotherObjectKindChangeNothing)
{
    // Atom records inside a bond, bond records inside an atom, atom records
    // inside an S-group.
    Stream body;
    body.atom().coords(0, 0).bondType(2).stereo(1);
    body.atom().coords(10, 0);
    // The bond is object 2 and joins atoms 0 and 1. The records after its ends belong to atoms,
    // and applying them to the atom read last would show as a charge, an element or a label.
    body.bond().bondAtoms(0, 1).charge(17).atomType(8).alias("X").radical(2).hshow(3);
    body.sgroup().mass(20).coords(99, 99);
    CT::MolCT molCT;
    ASSERT_TRUE(readSingle(molecule(body).str(), molCT));
    std::vector<int> ids = atomIds(molCT);
    ASSERT_EQ(ids.size(), 2u);
    for (int id : ids) {
        EXPECT_EQ(molCT.getAtomElement(id), 6);
        EXPECT_EQ(molCT.getAtomCharge(id), 0);
        EXPECT_EQ(molCT.getAtomRadicalCount(id), 0);
        EXPECT_EQ(molCT.getAtomMass(id), 0);
        EXPECT_EQ(molCT.getAtomLocalHCount(id), 0);
    }
    std::vector<int> bonds = bondIds(molCT);
    ASSERT_EQ(bonds.size(), 1u);
    // Order 1 and direction 1 are what a bond without such records gets. Had the records inside
    // the first atom been carried over, the bond would have order 2 and direction 2.
    EXPECT_EQ(molCT.getBondOrder(bonds[0]), 1);
    EXPECT_EQ(molCT.getBondStereoDirection1(bonds[0]), 1);
}

// ---- atom and bond codes ----

TEST(IsisSketchReader, MapsAtomRecordsToConnectionTableValues)
{
    // Expected values are in the table's own terms. Type 1 is a plain element; type 8 is an atom
    // shown by a label, whose text is in symbol and whose element stays 6.
    struct Case {
        const char* name;
        Stream records; // after the atom object record
        int type;
        int element;
        int charge;
        int radicals;
        int mass;
        int hydrogens;
        const char* symbol;
    };
    // Charges are stored with 16 added: 17 gives +1 and 14 gives -2. An alias made of the atom's
    // own element and hydrogens, such as NH2 on type 7, becomes a hydrogen count and leaves no
    // symbol, while other text, such as Ph, turns the atom into a label and its charge is not
    // taken over. For deuterium the mass 2 follows from atom type 104, whatever the mass record
    // says.
    const Case cases[] = {
        {"bare carbon", Stream().coords(10, 20), 1, 6, 0, 0, 0, 0, ""},
        {"NH2 on nitrogen", Stream().atomType(7).alias("NH2"), 1, 7, 0, 0, 0, 2, ""},
        {"SiH3 on silicon", Stream().atomType(14).alias("SiH3"), 1, 14, 0, 0, 0, 3, ""},
        {"OH on type 8 is oxygen", Stream().atomType(8).alias("OH"), 1, 8, 0, 0, 0, 1, ""},
        {"Ph is a label", Stream().atomType(7).alias("Ph").charge(17), 8, 6, 0, 0, 0, 0, "Ph"},
        {"Cl without H is a label", Stream().atomType(17).alias("Cl"), 8, 6, 0, 0, 0, 0, "Cl"},
        {"deuterium", Stream().atomType(104).mass(25), 1, 1, 0, 0, 2, 0, ""},
        {"tritium", Stream().atomType(105), 1, 1, 0, 0, 3, 0, ""},
        {"carbon 13", Stream().mass(20), 1, 6, 0, 0, 13, 0, ""},
        {"carbon 12", Stream().mass(0), 1, 6, 0, 0, 12, 0, ""},
        {"plus one", Stream().charge(17), 1, 6, 1, 0, 0, 0, ""},
        {"minus two", Stream().atomType(8).charge(14), 1, 8, -2, 0, 0, 0, ""},
        {"radical code 2 is one", Stream().radical(2), 1, 6, 0, 1, 0, 0, ""},
        {"radical code 1 is two", Stream().radical(1), 1, 6, 0, 2, 0, 0, ""},
        {"radical code 3 is two", Stream().radical(3), 1, 6, 0, 2, 0, 0, ""},
        {"radical code 9 is none", Stream().radical(9), 1, 6, 0, 0, 0, 0, ""},
        {"R", Stream().atomType(106), 8, 6, 0, 0, 0, 0, "R"},
        {"R3", Stream().atomList({3}), 8, 6, 0, 0, 0, 0, "R3"},
        {"R12", Stream().atomList({12, 1}), 8, 6, 0, 0, 0, 0, "R12"},
        {"unknown code", Stream().atomType(300), 8, 6, 0, 0, 0, 0, "?"},
        {"code 0", Stream().atomType(0), 8, 6, 0, 0, 0, 0, "?"},
        {"257 without alias", Stream().atomType(257), 3, 6, 0, 0, 0, 0, ""},
        {"257 with alias A", Stream().atomType(257).alias("A"), 8, 6, 0, 0, 0, 0, "A"},
        {"259 keeps an element-H alias", Stream().atomType(259).alias("NH"), 2, 6, 0, 0, 0, 1, "NH"},
        {"107", Stream().atomType(107), 4, 6, 0, 0, 0, 0, ""},
        {"258", Stream().atomType(258), 5, 6, 0, 0, 0, 0, ""},
        {"270", Stream().atomType(270).charge(18), 6, 6, 0, 0, 0, 0, ""},
        {"271", Stream().atomType(271), 7, 6, 0, 0, 0, 0, ""},
        {"a later record wins", Stream().atomType(7).atomType(8), 1, 8, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        Stream body;
        // raw puts the case's records directly behind the atom object, so they apply to that atom
        // until the next object or the end of the level.
        body.atom().raw(c.records.str());
        CT::MolCT molCT;
        ASSERT_TRUE(readSingle(molecule(body).str(), molCT)) << c.name;
        std::vector<int> ids = atomIds(molCT);
        ASSERT_EQ(ids.size(), 1u) << c.name;
        int id = ids[0];
        EXPECT_EQ(molCT.getAtomType(id), c.type) << c.name;
        EXPECT_EQ(molCT.getAtomElement(id), c.element) << c.name;
        EXPECT_EQ(molCT.getAtomCharge(id), c.charge) << c.name;
        EXPECT_EQ(molCT.getAtomRadicalCount(id), c.radicals) << c.name;
        EXPECT_EQ(molCT.getAtomMass(id), c.mass) << c.name;
        EXPECT_EQ(molCT.getAtomLocalHCount(id), c.hydrogens) << c.name;
        EXPECT_STREQ(molCT.getAtomSymbol(id), c.symbol) << c.name;
    }
    // y is negated on reading.
    CT::MolCT molCT;
    ASSERT_TRUE(readSingle(molecule(Stream().atom().coords(10, 20)).str(), molCT));
    EXPECT_FLOAT_EQ(molCT.getAtomX(atomIds(molCT)[0]), 10);
    EXPECT_FLOAT_EQ(molCT.getAtomY(atomIds(molCT)[0]), -20);

    // Coordinates that are no numbers become 0.
    CT::MolCT odd;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ASSERT_TRUE(readSingle(molecule(Stream().atom().coords(nan, 3).atom().coords(4, -inf)).str(), odd));
    // The replacement is made per coordinate: (nan, 3) becomes (0, -3), with the good y kept and
    // negated. The second check holds even if negation yields minus zero, because -0.0f equals
    // 0.0f.
    EXPECT_EQ(odd.getAtomXY(1), std::make_pair(0.0f, -3.0f));
    EXPECT_EQ(odd.getAtomXY(2), std::make_pair(4.0f, 0.0f));
}

TEST(IsisSketchReader, MapsBondRecordsToConnectionTableValues)
{
    // Both directions are listed because a stereo code may mark one end of the bond or both.
    struct Case {
        const char* name;
        Stream records; // after the bond-atoms record
        int type;
        int order;
        int direction1;
        int direction2;
    };
    // Direction 1 means no stereo mark. Stereo codes 1, 6 and 4 set the first direction to 2, 3
    // and 4 and leave the second at 1; code 3 sets both to 4. Bond codes 0 to 3 are taken as the
    // order with type 1, whereas 5 and 8 select types 3 and 2 and give order 0.
    const Case cases[] = {
        {"no records: single", Stream(), 1, 1, 1, 1},
        {"double, stereo 6", Stream().bondType(2).stereo(6), 1, 2, 3, 1},
        {"stereo 1 wedge", Stream().stereo(1), 1, 1, 2, 1},
        {"stereo 3 at both ends", Stream().bondType(2).stereo(3), 1, 2, 4, 4},
        {"stereo 4", Stream().stereo(4), 1, 1, 4, 1},
        {"stereo 2 and 5 are none", Stream().stereo(2).stereo(5), 1, 1, 1, 1},
        {"triple", Stream().bondType(3), 1, 3, 1, 1},
        {"order 0", Stream().bondType(0), 1, 0, 1, 1},
        {"special 5", Stream().bondType(5), 3, 0, 1, 1},
        {"any", Stream().bondType(8), 2, 0, 1, 1},
    };
    for (const Case& c : cases) {
        Stream body;
        body.atom().coords(0, 0).atom().coords(10, 0).bond().bondAtoms(0, 1).raw(c.records.str());
        CT::MolCT molCT;
        ASSERT_TRUE(readSingle(molecule(body).str(), molCT)) << c.name;
        std::vector<int> bonds = bondIds(molCT);
        ASSERT_EQ(bonds.size(), 1u) << c.name;
        EXPECT_EQ(molCT.getBondType(bonds[0]), c.type) << c.name;
        EXPECT_EQ(molCT.getBondOrder(bonds[0]), c.order) << c.name;
        EXPECT_EQ(molCT.getBondStereoDirection1(bonds[0]), c.direction1) << c.name;
        EXPECT_EQ(molCT.getBondStereoDirection2(bonds[0]), c.direction2) << c.name;
        // The bond must start at the atom named first in its record; with the ends exchanged, the
        // two directions checked above would belong to the wrong atoms.
        std::pair<int, int> ends = molCT.bondToAtoms(bonds[0]);
        EXPECT_EQ(ends.first, atomIds(molCT)[0]) << c.name;
    }

    // Code 9 gives type 0 and leaves the order as addBond made it.
    CT::MolCT fresh;
    // The default order is asked of a fresh table instead of being written down, so this check
    // keeps working if addBond starts with a different order.
    int a = fresh.addAtom();
    int b = fresh.addAtom();
    int defaultOrder = fresh.getBondOrder(fresh.addBond(a, b).first);
    Stream body;
    body.atom().atom().coords(3, 0).bond().bondAtoms(0, 1).bondType(9);
    CT::MolCT molCT;
    ASSERT_TRUE(readSingle(molecule(body).str(), molCT));
    ASSERT_EQ(bondIds(molCT).size(), 1u);
    EXPECT_EQ(molCT.getBondType(bondIds(molCT)[0]), 0);
    EXPECT_EQ(molCT.getBondOrder(bondIds(molCT)[0]), defaultOrder);
}

TEST(IsisSketchReader, DropsBondsThatDoNotResolve)
{
    // Same atom twice, an id of no object, an id of a non-atom object, no
    // bond-atoms record; then one good bond after them.
    Stream body;
    // The atoms are objects 0 and 1 and the S-group is object 2. The six bonds become objects 3 to
    // 8, and bondAtoms(1, 2) therefore points at the S-group.
    body.atom().coords(0, 0).atom().coords(10, 0).sgroup().sgType(2);
    body.bond().bondAtoms(0, 0);
    body.bond().bondAtoms(0, 40);
    body.bond().bondAtoms(1, 2);
    body.bond();
    // A negative id must be turned down like an unknown one, before it can serve as an index.
    body.bond().bondAtoms(-1, 1);
    body.bond().bondAtoms(1, 0);
    CT::MolCT molCT;
    ASSERT_TRUE(readSingle(molecule(body).str(), molCT));
    std::vector<int> bonds = bondIds(molCT);
    ASSERT_EQ(bonds.size(), 1u);
    std::vector<int> atoms = atomIds(molCT);
    // The surviving bond is the last one, and it keeps the order of its record: from object 1 to
    // object 0.
    EXPECT_EQ(molCT.bondToAtoms(bonds[0]), std::make_pair(atoms[1], atoms[0]));
}

TEST(IsisSketchReader, BondsMayPrecedeTheirAtomsInTheLevel)
{
    Stream body;
    // The bond is object 0 here, so its ends are objects 1 and 2, which have not been read yet.
    // Bonds therefore have to wait until the atoms of the level are known.
    body.bond().bondAtoms(1, 2).atom().atom().coords(1, 0).atomType(8);
    CT::MolCT molCT;
    ASSERT_TRUE(readSingle(molecule(body).str(), molCT));
    EXPECT_EQ(elements(molCT), (std::vector<int>{6, 8}));
    EXPECT_EQ(bondIds(molCT).size(), 1u);
}

// ---- levels and targets ----

TEST(IsisSketchReader, ListModeGivesOneTablePerMolecule)
{
    std::list<CT::MolCT> molCTs;
    ASSERT_TRUE(readList(readFixture("two_molecules.skc"), molCTs));
    ASSERT_EQ(molCTs.size(), 2u);
    // The two molecules hold the same elements in opposite order, so tables that were swapped or
    // merged would show.
    EXPECT_EQ(elements(molCTs.front()), (std::vector<int>{7, 6}));
    EXPECT_EQ(elements(molCTs.back()), (std::vector<int>{6, 7}));
    for (const CT::MolCT& molCT : molCTs)
        EXPECT_EQ(bondIds(molCT).size(), 1u);
}

TEST(IsisSketchReader, ComputesShownHydrogensPerTable)
{
    // Each nitrogen asks for its hydrogens; the first table's nitrogen has
    // the id that the second table gives its carbon.
    std::list<CT::MolCT> molCTs;
    ASSERT_TRUE(readList(readFixture("two_molecules.skc"), molCTs));
    ASSERT_EQ(molCTs.size(), 2u);
    // Each nitrogen has one bond, which leaves 3 - 1 = 2 hydrogens. A list of waiting atom ids
    // carried over from the first table would give hydrogens to the carbon of the second.
    for (const CT::MolCT& molCT : molCTs)
        for (int id : atomIds(molCT))
            EXPECT_EQ(molCT.getAtomLocalHCount(id), molCT.getAtomElement(id) == 7 ? 2 : 0);

    // Single mode: both molecules in one table, both nitrogens fixed.
    CT::MolCT single;
    ASSERT_TRUE(readSingle(readFixture("two_molecules.skc"), single));
    ASSERT_EQ(single.atomCount(), 4);
    for (int id : atomIds(single))
        EXPECT_EQ(single.getAtomLocalHCount(id), single.getAtomElement(id) == 7 ? 2 : 0);
}

TEST(IsisSketchReader, HydrogenDisplayFollowsChargeAndAlias)
{
    struct Case {
        const char* name;
        Stream nitrogen;
        int hydrogens;
    };
    // The count is the valence less the bonds: neutral nitrogen has 3 - 1 = 2, and with charge +1
    // it has 4 - 1 = 3. Display code 3 asks for this count, code 2 does not. An alias settles the
    // count first, so NH stays at 1 and the label Boc at 0.
    const Case cases[] = {
        {"neutral", Stream().atomType(7).hshow(3), 2},
        {"plus one", Stream().atomType(7).charge(17).hshow(3), 3},
        {"other display code", Stream().atomType(7).hshow(2), 0},
        {"alias wins", Stream().atomType(7).alias("NH").hshow(3), 1},
        {"label takes none", Stream().atomType(7).alias("Boc").hshow(3), 0},
    };
    for (const Case& c : cases) {
        Stream body;
        // The second atom supplies the one bond that enters the count. It has no display record of
        // its own and must stay at 0 hydrogens.
        body.atom().raw(c.nitrogen.str()).atom().coords(10, 0).bond().bondAtoms(0, 1);
        CT::MolCT molCT;
        ASSERT_TRUE(readSingle(molecule(body).str(), molCT)) << c.name;
        EXPECT_EQ(molCT.getAtomLocalHCount(atomIds(molCT)[0]), c.hydrogens) << c.name;
        EXPECT_EQ(molCT.getAtomLocalHCount(atomIds(molCT)[1]), 0) << c.name;
    }
}

TEST(IsisSketchReader, SingleModeClearsTheTargetFirst)
{
    CT::MolCT molCT;
    molCT.addAtom();
    molCT.addAtom();
    ASSERT_TRUE(readSingle(molecule(Stream().atom().atomType(8)).str(), molCT));
    EXPECT_EQ(elements(molCT), (std::vector<int>{8}));
    // Id 1 shows that the numbering starts again as well; an atom added behind the two old ones
    // would have id 3.
    EXPECT_EQ(atomIds(molCT), (std::vector<int>{1}));
}

TEST(IsisSketchReader, EmptySketchesAndLevelBoundaries)
{
    // Version and end sketch: one empty table in list mode.
    std::list<CT::MolCT> molCTs;
    ASSERT_TRUE(readList(Stream().version().end().str(), molCTs));
    ASSERT_EQ(molCTs.size(), 1u);
    EXPECT_EQ(molCTs.front().atomCount(), 0);

    // Records before the version record are read at depth -1; a begin-sketch
    // record there opens the first level like a version record.
    Stream early;
    // The atom before begin stands outside the first level and must leave no trace in the table.
    // The single byte at the end is the one the reader takes after the closing record.
    early.totObjs(3).atom().coords(1, 1).begin().atom().atomType(9).end().raw("\x01");
    CT::MolCT molCT;
    ASSERT_TRUE(readSingle(early.str(), molCT));
    EXPECT_EQ(elements(molCT), (std::vector<int>{9}));

    // The byte after the closing record is consumed, nothing further.
    std::string bytes = molecule(Stream().atom()).str() + "AB";
    // The stream is kept in the test so that its position can be checked afterwards: A is taken by
    // the reader, and B must be the next byte for whoever reads on.
    std::istringstream in(bytes);
    IO::Isis::IsisSketchReader reader;
    CT::MolCT target;
    reader.setStream(in);
    reader.setMolCT(target, true);
    ASSERT_TRUE(reader.readMolecule());
    EXPECT_EQ(in.get(), 'B');
}

TEST(IsisSketchReader, MalformedRecordsEndTheReadKeepingWhatWasRead)
{
    // Each stream: a finished molecule, then the fault inside a second one,
    // then records that must not be read.
    Stream first;
    first.version().totObjs(2).mol().begin().atom().atomType(8).atom().coords(5, 0).bond().bondAtoms(0, 1).end();
    // If the reader tried to go on behind the fault, this fluorine would turn up in the second
    // table.
    Stream after;
    after.atom().atomType(9).end().end();
    struct Case {
        const char* name;
        std::string fault;
    };
    // A length includes its own two bytes, so 0 and 1 cannot be true and give no place to go on
    // from. An atom list with count 0 has no first value to take.
    const Case cases[] = {
        {"skipped record with length 1", Stream().recordWithLength(200, 1, "").str()},
        {"skipped record with length 0", Stream().recordWithLength(0, 0, "").str()},
        {"atom list without values", Stream().record(23, Stream::word(275) + Stream::word(0)).str()},
    };
    for (const Case& c : cases) {
        // The second molecule is left open before the fault, so its nitrogen has been started but
        // not finished by a following object or end record.
        std::string bytes = first.str() + Stream().mol().begin().atom().atomType(7).str() + c.fault + after.str();
        std::list<CT::MolCT> molCTs;
        ASSERT_TRUE(readList(bytes, molCTs)) << c.name;
        ASSERT_EQ(molCTs.size(), 2u) << c.name;
        EXPECT_EQ(elements(molCTs.front()), (std::vector<int>{8, 6})) << c.name;
        EXPECT_EQ(bondIds(molCTs.front()).size(), 1u) << c.name;
        // The nitrogen was still pending and is dropped with the rest.
        EXPECT_EQ(molCTs.back().atomCount(), 0) << c.name;
    }

    // An end-sketch record before any level: nothing is read after it.
    CT::MolCT molCT;
    // The complete molecule behind the stray end record must be ignored, yet the read still
    // reports true.
    ASSERT_TRUE(readSingle(Stream().atom().atomType(8).end().raw(molecule(Stream().atom()).str()).str(), molCT));
    EXPECT_EQ(molCT.atomCount(), 0);
}

TEST(IsisSketchReader, StreamCutShortKeepsCompletedObjects)
{
    Stream body;
    // The bonds are objects 2 and 3 and the nitrogen below is object 4. The second bond names that
    // nitrogen, so it goes when the cut drops the atom, and one bond remains.
    body.atom().atomType(8).coords(0, 0).atom().coords(10, 0).bond().bondAtoms(0, 1).bond().bondAtoms(1, 4);
    body.atom().atomType(7).coords(20, 0).charge(17);
    // The stream is put together by hand without end records, since the levels must still be open
    // at the cut.
    std::string whole = Stream().version().totObjs(1).mol().begin().raw(body.str()).str();
    std::string cutAtom = whole.substr(0, whole.size() - 2); // inside the charge record
    CT::MolCT molCT;
    ASSERT_TRUE(readSingle(cutAtom, molCT));
    EXPECT_EQ(elements(molCT), (std::vector<int>{8, 6}));
    EXPECT_EQ(bondIds(molCT).size(), 1u);

    // Every prefix of a full stream reads without fault and keeps no more
    // atoms than the whole stream has.
    std::string full = readFixture("worked_example.skc");
    ASSERT_FALSE(full.empty());
    // Both ends of the range are included: the empty stream and the uncut one have to be read as
    // well.
    for (size_t n = 0; n <= full.size(); ++n) {
        CT::MolCT prefix;
        EXPECT_TRUE(readSingle(full.substr(0, n), prefix)) << n;
        // The limit is 4 although the finished table has 3 atoms: the expansion uses four atom
        // numbers and removes one atom at the end, and a cut may come before that removal.
        EXPECT_LE(prefix.atomCount(), 4) << n;
    }
}

TEST(IsisSketchReader, PartialReadIsReportedWithItsStopAndMarksTheTableFaulty)
{
    // Three atoms in one molecule; "stop" is where the read must say it
    // stopped: the start of the record it could not use, or the end.
    const std::string head = Stream().version().totObjs(1).mol().begin().str();
    const std::string twoAtoms = Stream().atom().atomType(8).coords(0, 0).atom().coords(10, 0).str();
    const std::string third = Stream().atom().atomType(7).coords(20, 0).str();
    const std::string tail = Stream().end().end().str();
    const std::string whole = head + twoAtoms + third + tail;
    // Two bytes are the tag and the first half of the length, so the record breaks off before its
    // size is known.
    const std::string cutCharge = Stream().charge(17).str().substr(0, 2);
    const std::string badList = Stream().record(23, Stream::word(275) + Stream::word(0)).str();
    // A complete read has stop offset -1. That keeps it apart from offset 0, which means that the
    // first record could not be used.
    struct Case {
        const char* name;
        std::string bytes;
        bool partial;
        long long stop;
        size_t atoms; // in the one table
    };
    // An atom is stored once the next object or an end record closes it. A cut after the third
    // atom therefore leaves 2 atoms, and the bad list, which comes while the second atom is open,
    // leaves 1. The cut charge record is reported at its first byte, not at the end of the stream.
    const Case cases[] = {
        {"whole sketch", whole, false, -1, 3},
        {"whole sketch with bytes after it", whole + "junk", false, -1, 3},
        {"cut between records", head + twoAtoms + third, true, static_cast<long long>((head + twoAtoms + third).size()),
         2},
        {"cut inside a record", head + twoAtoms + third + cutCharge, true,
         static_cast<long long>((head + twoAtoms + third).size()), 2},
        {"malformed record", head + twoAtoms + badList + third + tail, true,
         static_cast<long long>((head + twoAtoms).size()), 1},
    };
    for (const Case& c : cases) {
        // Stop offset, fault mark and atom count must not depend on whether the result goes to a
        // single table or to a list.
        for (bool list : {false, true}) {
            const std::string what = std::string(c.name) + (list ? " (list)" : " (single)");
            std::istringstream in(c.bytes);
            IO::Isis::IsisSketchReader reader;
            reader.setStream(in);
            CT::MolCT single;
            std::list<CT::MolCT> molCTs;
            if (list)
                reader.setMolCTList(&molCTs);
            else
                reader.setMolCT(single, true);
            ASSERT_TRUE(reader.readMolecule()) << what;
            EXPECT_EQ(reader.isPartialRead(), c.partial) << what;
            EXPECT_EQ(reader.getStopOffset(), c.stop) << what;
            const CT::MolCT& molCT = list ? molCTs.back() : single;
            EXPECT_EQ(list ? molCTs.size() : 1u, 1u) << what;
            EXPECT_EQ(atomIds(molCT).size(), c.atoms) << what;
            EXPECT_EQ(molCT.isFaulty(), c.partial) << what;
        }
    }

    // A molecule closed before the cut stays as it was; the one the read
    // stopped in is marked.
    const std::string first = Stream().mol().begin().atom().atomType(8).atom().bond().bondAtoms(0, 1).end().str();
    // The nitrogen is finished by the atom that follows it, while that second atom is still open
    // at the cut. This gives the one atom expected below.
    const std::string secondCut = Stream().mol().begin().atom().atomType(7).atom().str();
    std::list<CT::MolCT> molCTs;
    ASSERT_TRUE(readList(Stream().version().totObjs(2).str() + first + secondCut, molCTs));
    ASSERT_EQ(molCTs.size(), 2u);
    EXPECT_FALSE(molCTs.front().isFaulty());
    EXPECT_TRUE(molCTs.back().isFaulty());
    EXPECT_EQ(atomIds(molCTs.back()).size(), 1u);

    // Nothing before the first level: no table is made to carry the mark.
    std::istringstream stray(Stream().end().str() + whole);
    IO::Isis::IsisSketchReader reader;
    std::list<CT::MolCT> none;
    reader.setStream(stray);
    reader.setMolCTList(&none);
    ASSERT_TRUE(reader.readMolecule());
    EXPECT_TRUE(reader.isPartialRead());
    EXPECT_EQ(reader.getStopOffset(), 0);
    EXPECT_TRUE(none.empty());

    // The reader starts afresh: a whole read after a partial one.
    std::istringstream again(whole);
    // Only the stream is set again; the reader keeps the list as its target. The results of the
    // partial read, its flag and its offset, must be gone after this read.
    reader.setStream(again);
    ASSERT_TRUE(reader.readMolecule());
    EXPECT_FALSE(reader.isPartialRead());
    EXPECT_EQ(reader.getStopOffset(), -1);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_FALSE(none.front().isFaulty());
}

TEST(IsisSketchReader, GarbledStreamsNeverFail)
{
    // Flipping any byte of a real stream, or cutting it, still gives true.
    std::string full = readFixture("worked_example.skc");
    ASSERT_FALSE(full.empty());
    // Each byte is replaced by these values in turn. 0xFF in a length or count makes it run past
    // the end, while 0x13 and 0x14 are the tags 19 and 20, which also stand in the list of tags
    // further down.
    const unsigned char flips[] = {0x00, 0xFF, 0x80, 0x01, 0x13, 0x14};
    for (size_t i = 0; i < full.size(); ++i)
        for (unsigned char flip : flips) {
            std::string garbled = full;
            garbled[i] = static_cast<char>(flip);
            std::list<CT::MolCT> molCTs;
            EXPECT_TRUE(readList(garbled, molCTs)) << i;
        }
    // The sizes are given because the strings contain zero bytes, at which a plain C string would
    // end. The alias case is written as two literals, since a hexadecimal escape would otherwise
    // take in the letters a and b as digits.
    const std::string oddities[] = {
        std::string(),
        std::string("\x01", 1),
        std::string("\x01\x03", 2),
        std::string("\x17\x06\x00\x13\x01\xff\xff", 7),                // list of 65535 values, cut
        std::string("\x3c\x05\x00\xff\x01\x00", 6),                   // 255 attachments, cut
        std::string("\xa4\x06\x00\xff\x00\x01\x00\x02\x00", 9),       // 255 pairs, cut
        std::string("\x19\x04\x00\xff" "ab", 6),                      // alias of 255 bytes, cut
        std::string("\x13\x02\x00\x13\x02\x00\x13\x02\x00\x14\x02\x00", 12),
    };
    for (const std::string& bytes : oddities) {
        CT::MolCT molCT;
        EXPECT_TRUE(readSingle(bytes, molCT));
    }

    // Random records built from the registered tags with small values, so
    // that levels, abbreviations and deferred bonds mix in every order.
    std::mt19937 random(20261213u);
    const unsigned char tags[] = {1, 3, 19, 20, 22, 23, 25, 27, 39, 40, 41, 52, 54, 60, 61, 98, 164, 232, 7};
    const unsigned char kinds[] = {12, 32, 33, 34, 0, 7};
    for (int round = 0; round < 3000; ++round) {
        Stream stream;
        stream.version();
        int records = static_cast<int>(random() % 40);
        for (int r = 0; r < records; ++r) {
            unsigned tag = tags[random() % sizeof(tags)];
            std::string payload;
            if (tag == 3) {
                // An object record gets a kind from the short list, because random bytes would
                // seldom open an object that later records can apply to.
                payload = Stream::byte(kinds[random() % sizeof(kinds)]);
            } else {
                size_t length = random() % 12;
                // Three bytes in four lie between 0 and 5, so that ids and counts often refer to
                // objects that exist. The others take the full range and produce bad references
                // and oversized counts.
                for (size_t i = 0; i < length; ++i)
                    payload += Stream::byte(random() % 4 == 0 ? random() % 256 : random() % 6);
            }
            stream.record(tag, payload);
        }
        // The same bytes are read in both modes, since closing a level leads to separate tables in
        // one and to a common table in the other.
        std::list<CT::MolCT> molCTs;
        EXPECT_TRUE(readList(stream.str(), molCTs)) << round;
        CT::MolCT single;
        EXPECT_TRUE(readSingle(stream.str(), single)) << round;
    }
}

// ---- abbreviations ----

TEST(IsisSketchReader, ExpandsTheWorkedAbbreviation)
{
    CT::MolCT molCT;
    ASSERT_TRUE(readSingle(readFixture("worked_example.skc"), molCT));
    std::vector<int> atoms = atomIds(molCT);
    ASSERT_EQ(atoms.size(), 3u);
    EXPECT_EQ(elements(molCT), (std::vector<int>{6, 6, 8}));
    // Number 2 is absent because it belonged to the placeholder atom, which is removed once the
    // outer bond has been moved to its neighbour. The remaining atoms are not renumbered.
    EXPECT_EQ(atoms, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(bondIds(molCT).size(), 2u);
    EXPECT_TRUE(bonded(molCT, 1, 3));
    EXPECT_TRUE(bonded(molCT, 3, 4));
    for (int id : atoms) {
        EXPECT_EQ(molCT.getAtomType(id), 1);
        EXPECT_STREQ(molCT.getAtomSymbol(id), "");
    }
}

namespace {

// An abbreviation between atoms A (0) and B (1) whose two attaching bonds are
// listed in the given order. The expansion has placeholders S1 (0) and S2 (1),
// attachment atoms A1 (2, nitrogen) and A2 (3, oxygen), bonds S1-A1 (4),
// S2-A2 (5), A1-A2 (6) and the S-group.
Stream twoBondAbbreviation(const std::vector<int>& listed, bool withAttachmentPoint)
{
    // The expansion is a level of its own and counts its objects from 0, independently of the ids
    // in the body below.
    Stream expansion;
    expansion.atom().coords(0, 0).atom().coords(40, 0);
    expansion.atom().atomType(7).coords(10, 0).atom().atomType(8).coords(30, 0);
    expansion.bond().bondAtoms(0, 2).bond().bondAtoms(1, 3).bond().bondAtoms(2, 3);
    expansion.sgroup().sgType(2);
    if (withAttachmentPoint)
        expansion.atchPt();
    // Each pair names a bond and the atom on it that stays. In (4, 2) bond 4 joins S1 and A1; A1
    // is kept and S1, at the other end, is the placeholder to be removed.
    expansion.sgAtch({{4, 2}, {5, 3}});

    Stream body;
    body.atom().atomType(16).coords(-20, 0);                     // A: sulfur, 0
    body.atom().atomType(17).coords(60, 0);                      // B: chlorine, 1
    // The listed ids are those of the outer bonds 3 and 4. Objects between begin and end do not
    // advance the outer count, so the next bond after the expansion is object 3.
    body.atom().atomType(272).alias("NO").abbrev(listed).begin(); // X, 2
    body.raw(expansion.str()).end();
    body.bond().bondAtoms(0, 2);                                 // 3
    body.bond().bondAtoms(2, 1);                                 // 4
    return body;
}

// Answers the first match. The tests use it for elements that occur once in the table, which
// spares them from working out atom numbers after placeholders have been removed.
int atomOfElement(const CT::MolCT& molCT, int element)
{
    for (int id : atomIds(molCT))
        if (molCT.getAtomElement(id) == element)
            return id;
    return -1;
}

} // namespace

TEST(IsisSketchReader, PairsAttachmentsByListOrder)
{
    // Listed (3, 4): bond 3 to A1, bond 4 to A2. Listed (4, 3): the other way.
    struct Case {
        // The two orders must give opposite partners, which rules out pairing by bond number or by
        // distance: ids and coordinates are the same in both cases.
        std::vector<int> listed;
        int sulfurPartner;
        int chlorinePartner;
    };
    const Case cases[] = {{{3, 4}, 7, 8}, {{4, 3}, 8, 7}};
    for (const Case& c : cases) {
        CT::MolCT molCT;
        ASSERT_TRUE(readSingle(molecule(twoBondAbbreviation(c.listed, true)).str(), molCT));
        // Four atoms remain: sulfur, chlorine, nitrogen and oxygen. The three bonds are the one
        // between nitrogen and oxygen and the two outer ones, which now end at those atoms instead
        // of at the abbreviation.
        EXPECT_EQ(molCT.atomCount(), 4);
        EXPECT_EQ(molCT.bondCount(), 3);
        int sulfur = atomOfElement(molCT, 16);
        int chlorine = atomOfElement(molCT, 17);
        EXPECT_TRUE(bonded(molCT, sulfur, atomOfElement(molCT, c.sulfurPartner)));
        EXPECT_TRUE(bonded(molCT, chlorine, atomOfElement(molCT, c.chlorinePartner)));
    }
}

TEST(IsisSketchReader, IncompleteAbbreviationsDropTheirAttachingBonds)
{
    // Without the attachment-point record nothing is logged: placeholders
    // stay, bonds to the abbreviation are dropped.
    CT::MolCT noPoint;
    ASSERT_TRUE(readSingle(molecule(twoBondAbbreviation({3, 4}, false)).str(), noPoint));
    // The six atoms are A and B plus the four of the expansion, and the three bonds are the
    // expansion's own.
    EXPECT_EQ(noPoint.atomCount(), 6);
    EXPECT_EQ(noPoint.bondCount(), 3);

    // Only one bond listed: the other is dropped.
    CT::MolCT oneListed;
    // Bond 4 now comes first in the list and is paired with the first attachment atom, the
    // nitrogen. Both placeholders are removed all the same, so 4 atoms remain.
    ASSERT_TRUE(readSingle(molecule(twoBondAbbreviation({4}, true)).str(), oneListed));
    EXPECT_EQ(oneListed.atomCount(), 4);
    EXPECT_EQ(oneListed.bondCount(), 2);
    EXPECT_TRUE(bonded(oneListed, atomOfElement(oneListed, 17), atomOfElement(oneListed, 7)));

    // An abbreviation atom without expansion yields nothing and attaches nothing.
    Stream bare;
    // The abbreviation is object 1 and lists bond 2, which joins it to atom 0. With no begin
    // record behind it there is nothing to attach to, and the bond is dropped.
    bare.atom().atom().atomType(272).abbrev({2}).coords(9, 9).bond().bondAtoms(0, 1);
    CT::MolCT noExpansion;
    ASSERT_TRUE(readSingle(molecule(bare).str(), noExpansion));
    EXPECT_EQ(noExpansion.atomCount(), 1);
    EXPECT_EQ(noExpansion.bondCount(), 0);

    // A pair whose bond was never built, or whose atom is not on the bond,
    // deletes nothing.
    Stream expansion;
    // The atoms are objects 0 to 2. Bond 3 joins atom 0 to itself and is not built; bond 4 joins
    // atoms 0 and 1, so the pair (4, 2) names an atom that is not on it.
    expansion.atom().atom().atomType(8).coords(5, 0).atom().atomType(7).coords(9, 0);
    expansion.bond().bondAtoms(0, 0).bond().bondAtoms(0, 1);
    expansion.sgroup().sgType(2).atchPt().sgAtch({{3, 1}, {4, 2}});
    Stream body;
    body.atom().atomType(272).abbrev({1}).begin().raw(expansion.str()).end().bond().bondAtoms(0, 9);
    CT::MolCT untouched;
    ASSERT_TRUE(readSingle(molecule(body).str(), untouched));
    // The three atoms and the bond between carbon and oxygen are all left in place. The outer bond
    // to object 9 finds no partner and is dropped.
    EXPECT_EQ(untouched.atomCount(), 3);
    EXPECT_EQ(untouched.bondCount(), 1);
}

TEST(IsisSketchReader, LaterAttachmentSGroupWins)
{
    Stream expansion;
    // Carbon, nitrogen and oxygen form a chain with bonds 3 and 4. The first S-group would keep
    // the nitrogen and remove the carbon; the second keeps the oxygen and removes the nitrogen.
    expansion.atom().coords(0, 0).atom().atomType(7).coords(10, 0).atom().atomType(8).coords(20, 0);
    expansion.bond().bondAtoms(0, 1).bond().bondAtoms(1, 2);
    expansion.sgroup().sgType(2).atchPt().sgAtch({{3, 1}});
    expansion.sgroup().sgType(2).atchPt().sgAtch({{4, 2}}); // names O: the nitrogen goes
    Stream body;
    body.atom().atomType(16).atom().atomType(272).abbrev({2}).begin().raw(expansion.str()).end();
    body.bond().bondAtoms(0, 1);
    CT::MolCT molCT;
    ASSERT_TRUE(readSingle(molecule(body).str(), molCT));
    // The carbon is still there, which shows that the first S-group removed nothing. The sulfur is
    // bonded to the oxygen, the atom kept by the second one.
    EXPECT_EQ(elements(molCT), (std::vector<int>{16, 6, 8}));
    EXPECT_TRUE(bonded(molCT, atomOfElement(molCT, 16), atomOfElement(molCT, 8)));
}

TEST(IsisSketchReader, AbbreviationInASecondMoleculeExpands)
{
    // Sequence ids restart in every level: what the first molecule's level
    // recorded under id 0 never applies to the abbreviation that is object 0
    // of the second molecule.
    Stream expansion;
    // The pair (2, 1) keeps the oxygen and removes the carbon at the other end of bond 2.
    expansion.atom().coords(0, 0).atom().atomType(8).coords(10, 0).bond().bondAtoms(0, 1);
    expansion.sgroup().sgType(2).atchPt().sgAtch({{2, 1}});
    Stream bytes;
    bytes.version().totObjs(2);
    bytes.mol().begin().atom().atomType(9).end();
    bytes.mol().begin().atom().atomType(272).abbrev({2}).begin().raw(expansion.str()).end();
    // The nitrogen is object 1 and the bond object 2, the id listed by the abbreviation. After the
    // expansion this bond joins nitrogen and oxygen.
    bytes.atom().atomType(7).coords(-10, 0).bond().bondAtoms(0, 1).end();
    bytes.end();
    std::list<CT::MolCT> molCTs;
    ASSERT_TRUE(readList(bytes.str(), molCTs));
    ASSERT_EQ(molCTs.size(), 2u);
    EXPECT_EQ(elements(molCTs.front()), (std::vector<int>{9}));
    EXPECT_EQ(elements(molCTs.back()), (std::vector<int>{8, 7}));
    EXPECT_EQ(molCTs.back().bondCount(), 1);
}

// ---- the reader's life ----

TEST(IsisSketchReader, ReusedReaderStartsEachReadAfresh)
{
    // The reader lives outside the loop on purpose, so that state left over from one read could
    // reach the next.
    IO::Isis::IsisSketchReader reader;
    // A first stream cut inside a pending atom with every property set.
    std::string cut = Stream().version().mol().begin().atom().atomType(7).charge(17).coords(9, 9).mass(22).str();
    std::string worked = readFixture("worked_example.skc");
    const std::string* streams[] = {&cut, &worked, &worked};
    // The vector has its full size from the start, so the tables whose references go to the reader
    // are not moved while the loop runs.
    std::vector<CT::MolCT> results(3);
    for (int i = 0; i < 3; ++i) {
        std::istringstream in(*streams[i]);
        reader.setStream(in);
        reader.setMolCT(results[i], true);
        ASSERT_TRUE(reader.readMolecule()) << i;
    }
    // The atom was still open at the cut and is not stored. Its charge of +1 must not turn up on
    // an atom of the later reads either, which the loop below checks.
    EXPECT_EQ(results[0].atomCount(), 0);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(elements(results[i]), (std::vector<int>{6, 6, 8})) << i;
        EXPECT_EQ(results[i].bondCount(), 2) << i;
        for (int id : atomIds(results[i]))
            EXPECT_EQ(results[i].getAtomCharge(id), 0) << i;
    }
}

TEST(IsisSketchReader, WithoutTargetUsesItsOwnTable)
{
    // Neither setMolCT nor setMolCTList is called, so the result has to be fetched from the reader
    // with getMolCT.
    std::istringstream in(molecule(Stream().atom().atomType(8)).str());
    IO::Isis::IsisSketchReader reader;
    reader.setStream(in);
    ASSERT_TRUE(reader.readMolecule());
    EXPECT_EQ(elements(reader.getMolCT()), (std::vector<int>{8}));
}

TEST(IsisSketchReader, MakesTableFromFile)
{
    // A file that cannot be opened gives an empty table and not a null pointer. The caller owns
    // the table, hence the unique_ptr.
    std::unique_ptr<CT::MolCT> missing(IO::Isis::makeMolCTFromIsisSketch("/nonexistent/sketch.skc"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->atomCount(), 0);

    std::unique_ptr<CT::MolCT> worked(
        IO::Isis::makeMolCTFromIsisSketch(fixturePath("worked_example.skc").c_str()));
    ASSERT_TRUE(worked);
    EXPECT_EQ(elements(*worked), (std::vector<int>{6, 6, 8}));

    std::unique_ptr<CT::MolCT> two(IO::Isis::makeMolCTFromIsisSketch(fixturePath("two_molecules.skc").c_str()));
    ASSERT_TRUE(two);
    // Both molecules of the file end up in the one table, as in single mode, and the shown
    // hydrogens are worked out for both nitrogens.
    EXPECT_EQ(two->atomCount(), 4);
    for (int id : atomIds(*two))
        EXPECT_EQ(two->getAtomLocalHCount(id), two->getAtomElement(id) == 7 ? 2 : 0);
}
