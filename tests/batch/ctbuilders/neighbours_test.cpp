/*
 * Checks how the lines and labels near an item are found and filed. The finders search a store or
 * a group, while the perceiver judges one pair and files it under an entry of the record. Small
 * hand-made layouts settle the single rules, layouts of real molecules are compared with their
 * known bonds, and a dense random page compares the finder with a plain walk over the whole store.
 * A later candidate can replace an earlier one in an entry, so results depend on id order.
 * Tolerances come from the page statics, which must be set before a search.
 */
#include "batch/ctbuilders/ItemNeighbours.h"
#include "batch/ctbuilders/PairMetrics.h"

#include "item_helpers.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace CtBuildersTest {
namespace {

typedef BondLineItemNeighbour Record;

class ItemNeighbours : public ItemStoreTest {
protected:
    // The finder is given no store, so it searches the one the holder names, which SetUp has made
    // mStore.
    Record findFor(int id)
    {
        Record record;
        BondLineItemNeighbourFinder::find(record, mStore.mBondLineItemStore.get(id));
        return record;
    }
};

TEST_F(ItemNeighbours, AtomNeighbourAddsWithinTheLabelOnly)
{
    // NH has the character indexes 0 and 1, so -1 and 2 below are refused and leave the count as
    // it was.
    const AtomItem nh = label("NH", 0, 0);
    const BondLineItem a = line(0, 0, 1, 1), b = line(0, 0, 2, 2);
    AtomItemNeighbour neighbour;
    neighbour.add(0, &a);
    EXPECT_EQ(0, neighbour.mBondLineCount) << "no atom item";
    neighbour.mpAtomItem = &nh;
    neighbour.add(-1, &a);
    neighbour.add(2, &a);
    EXPECT_EQ(0, neighbour.mBondLineCount);
    neighbour.add(1, &a);
    neighbour.add(1, &b);
    EXPECT_EQ(2, neighbour.mBondLineCount);
    // Lines are kept per character, in the order they were added.
    EXPECT_EQ((std::list<const BondLineItem*>{&a, &b}), neighbour.mBondLineItems[1]);
}

TEST_F(ItemNeighbours, CloseAtomItemsComeAfterTheAtomItself)
{
    // N ends at x 111 and H starts at 114, which leaves 2 free pixels; Cl spans 70..93, which
    // leaves 6 before N at 100. Both are within the tolerance of 10, while O at 200 is not.
    const AtomItem& n = addLabel(mStore.mAtomItemStore, "N", 100, 100);
    addLabel(mStore.mAtomItemStore, "H", 114, 100); // 2 apart
    addLabel(mStore.mAtomItemStore, "O", 200, 100); // far
    addLabel(mStore.mAtomItemStore, "Cl", 70, 100); // 6 apart
    AtomItemNeighbourStore store;
    AtomItemNeighbourFinder::findAtomItems(store, n, mStore.mAtomItemStore);
    ASSERT_EQ(3, store.size()) << "tolerance max(4, 0.5 x 20)";
    EXPECT_EQ(&n, store.get(0).mpAtomItem);
    EXPECT_EQ(1, store.get(1).mpAtomItem->getId());
    EXPECT_EQ(3, store.get(2).mpAtomItem->getId());

    // The atom itself is filed even when nothing else is near, so the result is one entry and not
    // an empty store.
    AtomItemNeighbourStore alone;
    AtomItemNeighbourFinder::findAtomItems(alone, mStore.mAtomItemStore.get(2), mStore.mAtomItemStore);
    ASSERT_EQ(1, alone.size());
    EXPECT_EQ(2, alone.get(0).mpAtomItem->getId());
}

TEST_F(ItemNeighbours, LinesAttachedToALabelByCharacter)
{
    // N covers x 100..111 and H 112..123, both with y 100..115. The first line stops 3 before N,
    // the second starts 4 after H and the third stops 3 above N.
    const AtomItem& nh = addLabel(mStore.mAtomItemStore, "NH", 100, 100);
    addLine(mStore.mBondLineItemStore, 60, 108, 97, 108);   // at N
    addLine(mStore.mBondLineItemStore, 127, 108, 160, 108); // at H
    addLine(mStore.mBondLineItemStore, 104, 60, 104, 97);   // at N from above
    addLine(mStore.mBondLineItemStore, 0, 0, 40, 0);        // far away
    AtomItemNeighbour neighbour;
    neighbour.mpAtomItem = &nh;
    AtomItemNeighbourFinder::findBondLineItems(neighbour, mStore.mBondLineItemStore);
    EXPECT_EQ(3, neighbour.mBondLineCount);
    ASSERT_EQ(2u, neighbour.mBondLineItems[0].size());
    EXPECT_EQ(2, neighbour.mBondLineItems[0].back()->getId());
    EXPECT_EQ(1, neighbour.mBondLineItems[1].front()->getId());
}

TEST_F(ItemNeighbours, ThirdTouchingLineReplacesTheSecond)
{
    addLine(mStore.mBondLineItemStore, 100, 100, 140, 100, 0, false, false);
    for (int dy : {-30, 30, 35})
        addLine(mStore.mBondLineItemStore, 100, 100, 75, 100 + dy, 0, false, false);
    const Record record = findFor(0);
    EXPECT_EQ(1, record.line(Record::StartTouching)->getId());
    EXPECT_EQ(3, record.line(Record::StartTouching + 1)->getId());
    // In an entry for a line, mCharacterId does not name a character but tells which ends meet.
    EXPECT_EQ(0, record.mEntries[Record::StartTouching].mCharacterId) << "start with start";
    EXPECT_FLOAT_EQ(0, record.mEntries[Record::StartTouching].mDistance);
    EXPECT_EQ(nullptr, record.line(Record::EndTouching));
    // This is not the number of filled entries: two lines are filed at the start and the result is
    // 1.
    EXPECT_EQ(1, BondLineItemNeighbourMetrics::lineCount(record));
}

TEST_F(ItemNeighbours, ParallelCollinearAndCrossingLines)
{
    addLine(mStore.mBondLineItemStore, 100, 100, 140, 100, 0, false, false);
    addLine(mStore.mBondLineItemStore, 104, 106, 136, 106); // parallel partner
    addLine(mStore.mBondLineItemStore, 145, 100, 175, 100); // continues beyond the end
    addLine(mStore.mBondLineItemStore, 120, 80, 121, 125);  // crosses in the middle
    const Record record = findFor(0);
    EXPECT_EQ(1, record.line(Record::Parallel)->getId());
    EXPECT_EQ(2, record.line(Record::EndCollinear)->getId());
    EXPECT_FLOAT_EQ(5, record.mEntries[Record::EndCollinear].mDistance);
    EXPECT_EQ(3, record.line(Record::Crossing)->getId());
    EXPECT_EQ(nullptr, record.line(Record::StartCollinear));
    EXPECT_EQ(1, BondLineItemNeighbourMetrics::lineCount(record));
    // The flag picks the end that is asked about: false for the start, true for the end.
    EXPECT_FALSE(BondLineItemNeighbourMetrics::hasCollinearLine(record, false));
    EXPECT_TRUE(BondLineItemNeighbourMetrics::hasCollinearLine(record, true));
    EXPECT_FLOAT_EQ(5, BondLineItemNeighbourMetrics::distance(record, mStore.mBondLineItemStore.get(0)));
}

// A label is filed under the end of the line that meets it, together with the index of the
// character met. Being near is not enough, as the last two cases show: one line passes the label
// and the other leads away from it.
TEST_F(ItemNeighbours, AtomEntries)
{
    struct Case {
        const char* what;
        BondLineItem line;
        int slot; // -1: no atom entry
        int character;
    };
    // An NH label at x 100..123, y 100..115.
    const Case cases[] = {
        {"ends at N", line(60, 108, 97, 108), Record::EndAtom, 0},
        {"starts at H", line(127, 108, 160, 108), Record::StartAtom, 1},
        {"a dot beside the label, across", line(126, 98, 126, 101), Record::EndAtom, 1},
        {"passes beside the label", line(80, 96, 130, 60), -1, -1},
        {"ends near but points away", line(97, 96, 97, 60), -1, -1},
    };
    for (const Case& c : cases) {
        mStore.clear();
        addLabel(mStore.mAtomItemStore, "NH", 100, 100);
        BondLineItem& item = mStore.mBondLineItemStore.create();
        item.setSection(c.line.mSection.first, c.line.mSection.second);
        const Record record = findFor(item.getId());
        // Both entries are looked at, so a label filed under the wrong end, or under both, fails.
        // A slot of -1 matches neither.
        for (int slot : {Record::StartAtom, Record::EndAtom}) {
            const bool expected = slot == c.slot;
            EXPECT_EQ(expected, record.atom(slot) != nullptr) << c.what << " slot " << slot;
            if (expected) {
                EXPECT_EQ(c.character, record.mEntries[static_cast<size_t>(slot)].mCharacterId) << c.what;
            }
        }
    }
}

// The stroke is only 3 long and starts 3 below the labels, which reach down to y 115. The first
// label takes StartAtom; the second finds that entry taken and goes to EndAtom, although it does
// not lie beyond the other end.
TEST_F(ItemNeighbours, SecondLabelAtAShortStrokeTakesTheOtherAtomSlot)
{
    // Both labels face the stroke's start.
    addLabel(mStore.mAtomItemStore, "O", 100, 100);
    addLabel(mStore.mAtomItemStore, "O", 112, 100);
    addLine(mStore.mBondLineItemStore, 110, 118, 110, 121);
    const Record record = findFor(0);
    ASSERT_NE(nullptr, record.atom(Record::StartAtom));
    ASSERT_NE(nullptr, record.atom(Record::EndAtom));
    EXPECT_EQ(0, record.atom(Record::StartAtom)->getId());
    EXPECT_EQ(1, record.atom(Record::EndAtom)->getId());
}

// This line is 41 long and its end at y 119 lies 4 below the labels. Unlike at the short stroke,
// label 1 takes over the entry of label 0, and the entry for the far start stays empty.
TEST_F(ItemNeighbours, LaterLabelReplacesAnEarlierOneAtALongLine)
{
    addLabel(mStore.mAtomItemStore, "O", 100, 100);
    addLabel(mStore.mAtomItemStore, "O", 112, 100);
    addLine(mStore.mBondLineItemStore, 112, 160, 112, 119);
    const Record record = findFor(0);
    ASSERT_NE(nullptr, record.atom(Record::EndAtom));
    EXPECT_EQ(1, record.atom(Record::EndAtom)->getId());
    EXPECT_EQ(nullptr, record.atom(Record::StartAtom));
}

// A record without neighbours must still answer: the distance is -1, since 0 would mean touching.
// A null line leaves the record with its ten entries.
TEST_F(ItemNeighbours, EmptyRecordMetrics)
{
    const Record record;
    EXPECT_FLOAT_EQ(-1, BondLineItemNeighbourMetrics::distance(record, line(0, 0, 10, 0)));
    EXPECT_EQ(0, BondLineItemNeighbourMetrics::lineCount(record));
    EXPECT_FALSE(record.isFull());
    Record none;
    BondLineItemNeighbourFinder::findBondLineItems(none, nullptr);
    EXPECT_EQ(10u, none.mEntries.size());
}

// The last argument asks for touching lines only. The second line starts 12 away from the start of
// the first, so it is refused with true, but with false it is filed under StartTouching all the
// same.
TEST_F(ItemNeighbours, PerceiverFilesWithoutTouchWhenAsked)
{
    const BondLineItem a = line(100, 100, 140, 100, 0, false, false, 0);
    const BondLineItem near = line(100, 112, 75, 140, 0, false, false, 1);
    Record record;
    EXPECT_FALSE(BondLineItemNeighbourPerceiver::isNeighbour(record, a, near, true));
    EXPECT_TRUE(BondLineItemNeighbourPerceiver::isNeighbour(record, a, near, false));
    EXPECT_EQ(&near, record.line(Record::StartTouching));
    // A walk over a whole store also offers a line to itself, so the perceiver has to refuse that
    // pair.
    EXPECT_FALSE(BondLineItemNeighbourPerceiver::isNeighbour(record, a, a, false)) << "itself";
    const BondLineItem far = line(200, 100, 240, 100, 0, true, true, 2);
    EXPECT_FALSE(BondLineItemNeighbourPerceiver::isNeighbour(record, a, far, false)) << "boxes too far apart";
}

// Group members point at items, and the record names the members rather than the items. The target
// ends at x 97, 3 before the label at 100.
TEST_F(ItemNeighbours, GroupFinderNamesMembers)
{
    const AtomItem o = label("O", 100, 92, 16, 0);
    const BondLineItem target = line(60, 100, 97, 100, 0, false, true, 0);
    // down is met first but ends 4 from the start; up ends on it.
    const BondLineItem up = line(60, 100, 40, 70, 0, false, false, 1);
    const BondLineItem down = line(63, 103, 40, 135, 0, false, false, 2);
    const BondLineItem twin = line(64, 106, 94, 106, 0, true, true, 3);
    CtItemGroup group;
    // A member without an item comes first, so the finder has to pass over it and not read through
    // the null pointer.
    AtomItemGroupMember& blank = group.mAtomItemGroupMemberStore.create();
    AtomItemGroupMember& oxygen = group.mAtomItemGroupMemberStore.create();
    oxygen.mpItem = &o;
    (void)blank;
    // The target is a member too, so the search has to leave it out when it looks for a parallel
    // partner.
    for (const BondLineItem* item : {&target, &down, &up, &twin})
        group.mBondLineItemGroupMemberStore.create().mpItem = item;

    CtItemGroupBondLineItemNeighbour record;
    CtItemGroupBondLineItemNeighbourFinder::findAtomItems(record, group, target);
    EXPECT_EQ(nullptr, record.mpStartAtomMember);
    EXPECT_EQ(&oxygen, record.mpEndAtomMember);
    EXPECT_EQ(1, record.endNeighbourCount());

    // With a null set nothing is left out. The set used below holds item ids, and 3 is the id of
    // twin.
    CtItemGroupBondLineItemNeighbourFinder::findBondLineItems(record, group, target, nullptr);
    ASSERT_NE(nullptr, record.mpStartTouchingMembers[0]);
    ASSERT_NE(nullptr, record.mpStartTouchingMembers[1]);
    EXPECT_EQ(&up, record.mpStartTouchingMembers[0]->mpItem) << "the nearer first";
    EXPECT_EQ(&down, record.mpStartTouchingMembers[1]->mpItem);
    EXPECT_EQ(&twin, record.mpParallelMember->mpItem);

    Utility::Stores::UniqueElementStore<int> excluded;
    excluded.add(3);
    CtItemGroupBondLineItemNeighbour without;
    CtItemGroupBondLineItemNeighbourFinder::findBondLineItems(without, group, target, &excluded);
    EXPECT_EQ(nullptr, without.mpParallelMember);
}

// ---------------------------------------------------------------- layouts of real molecules

struct FixtureLine {
    // One line of the data file with the neighbours expected for it. In each pair, index 0 stands
    // for the line's start and 1 for its end. labels holds the id of an atom item and characters
    // an index within that label.
    int id, bond, order, atoms[2], labels[2], characters[2];
    // L marks an end at a label and J an end at a junction of bonds; the test checks no atom or
    // junction for other letters.
    char kinds[2];
};

// One molecule of the data file: the store to search, and beside it what the searches should find.
struct FixtureMolecule {
    std::string source;
    CtItemStore store;
    std::vector<FixtureLine> lines;
    // Leads from a bond's number to the atoms it joins, which tells whether two bonds meet.
    std::map<int, std::set<int>> bondAtoms;
};

// Reads one record per text line, told apart by its first word. A molecule record has to come
// first, since labels and lines go to the last molecule read. A file that cannot be opened gives
// an empty list, which the count of 50 in the test catches. No address into a molecule may be kept
// while reading, because the growing vector can move the earlier ones.
std::vector<FixtureMolecule> readItems()
{
    std::ifstream in(std::string(TALVO_SOURCE_DIR) + "/tests/data/ctbuilders/items.txt");
    std::vector<FixtureMolecule> molecules;
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream fields(text);
        std::string kind;
        fields >> kind;
        if (kind == "molecule") {
            molecules.emplace_back();
            int number = 0;
            fields >> number >> molecules.back().source;
        } else if (kind == "label") {
            AtomItem& atom = molecules.back().store.mAtomItemStore.create();
            int id = 0;
            // Boxes are written with yMax before yMin, here and for the characters below.
            fields >> id >> atom.mAtomCode >> atom.mLabel >> atom.mBox.xMin >> atom.mBox.yMax >> atom.mBox.xMax
                >> atom.mBox.yMin;
            atom.mIsLabel = true;
            BasicBox<int> box;
            // The number of characters is not given: the loop ends when the fields run out, and a
            // box that lacks a number is not added.
            while (fields >> box.xMin >> box.yMax >> box.xMax >> box.yMin)
                atom.mCharacterBoxes.push_back(box);
            // The store numbers its items itself, so the ids in the file must count up from 0, or
            // the expected ids would mean other items.
            EXPECT_EQ(id, atom.getId());
        } else if (kind == "line") {
            FixtureLine record;
            int x1, y1, x2, y2, startFree, endFree;
            fields >> record.id >> x1 >> y1 >> x2 >> y2 >> startFree >> endFree >> record.bond >> record.order
                >> record.atoms[0] >> record.atoms[1] >> record.kinds[0] >> record.kinds[1] >> record.labels[0]
                >> record.characters[0] >> record.labels[1] >> record.characters[1];
            FixtureMolecule& molecule = molecules.back();
            BondLineItem& item =
                addLine(molecule.store.mBondLineItemStore, x1, y1, x2, y2, 0, startFree != 0, endFree != 0);
            EXPECT_EQ(record.id, item.getId());
            molecule.lines.push_back(record);
            // Lines of the same bond write the same entry again, so they have to agree on its two
            // atoms.
            molecule.bondAtoms[record.bond] = {record.atoms[0], record.atoms[1]};
        }
    }
    return molecules;
}

// Searches around each line of each molecule and compares the record with the known bonds. A
// parallel partner must belong to the same bond, no line may be filed as crossing, a filed line
// must share an atom with the one searched, and ends at labels or junctions must find what is
// there.
TEST(ItemLayouts, NeighboursOfEveryLineOfFiftyMolecules)
{
    std::vector<FixtureMolecule> molecules = readItems();
    ASSERT_EQ(50u, molecules.size());
    for (FixtureMolecule& molecule : molecules) {
        SCOPED_TRACE(molecule.source);
        CtItemStoreHolder& holder = *CtItemStoreHolderFactory::create();
        // The holder moves on to each molecule in turn. Its metrics and the page statics are both
        // reset, or the sizes of the molecule before would decide the tolerances.
        holder.setCtItemStore(&molecule.store);
        holder.resetMetrics();
        MetricsMetaData<float>::reset(-1);
        MetricsMetaData<float>::setBuildStartValues(holder);
        // Without labels there is no label height to measure, so 16 is expected only here.
        if (!molecule.store.mAtomItemStore.empty()) {
            EXPECT_FLOAT_EQ(16, MetricsMetaData<float>::mAtomItemAvgCharacterSize);
            EXPECT_FLOAT_EQ(16, MetricsMetaData<float>::characterSize());
        }

        // True if two bonds have an atom in common. A bond shares its atoms with itself, so lines
        // of the same bond pass as well.
        auto shareAtom = [&](int bond, int other) {
            for (int atom : molecule.bondAtoms[bond])
                if (molecule.bondAtoms[other].count(atom))
                    return true;
            return false;
        };
        std::map<int, const FixtureLine*> byId;
        for (const FixtureLine& fixtureLine : molecule.lines)
            byId[fixtureLine.id] = &fixtureLine;

        for (const FixtureLine& fixtureLine : molecule.lines) {
            SCOPED_TRACE("line " + std::to_string(fixtureLine.id));
            Record record;
            BondLineItemNeighbourFinder::find(record, molecule.store.mBondLineItemStore.get(fixtureLine.id));

            const BondLineItem* partner = record.line(Record::Parallel);
            if (fixtureLine.order == 1) {
                EXPECT_EQ(nullptr, partner) << "a single bond has no parallel partner";
            } else {
                EXPECT_NE(nullptr, partner) << "order " << fixtureLine.order;
                // EXPECT_NE does not stop the test, so a missing partner has to be kept out of the
                // lookup.
                if (partner) {
                    EXPECT_EQ(fixtureLine.bond, byId[partner->getId()]->bond);
                }
            }
            EXPECT_EQ(nullptr, record.line(Record::Crossing));

            for (int index = 1; index < Record::EntryCount; ++index) {
                if (const BondLineItem* neighbour = record.line(index)) {
                    EXPECT_TRUE(shareAtom(fixtureLine.bond, byId[neighbour->getId()]->bond))
                        << "entry " << index << " names line " << neighbour->getId();
                }
            }

            for (int end = 0; end < 2; ++end) {
                const int base = end == 0 ? Record::StartAtom : Record::EndAtom;
                if (fixtureLine.kinds[end] == 'L') {
                    const AtomItem* atom = record.atom(base);
                    EXPECT_NE(nullptr, atom) << "end " << end << " at a label";
                    if (atom) {
                        EXPECT_EQ(fixtureLine.labels[end], atom->getId());
                        EXPECT_EQ(fixtureLine.characters[end], record.mEntries[static_cast<size_t>(base)].mCharacterId);
                    }
                }
                // Only single bonds are checked at junctions; lines of multiple bonds are left
                // out.
                if (fixtureLine.order == 1 && fixtureLine.kinds[end] == 'J') {
                    bool joined = false;
                    // The three entries after an end's atom entry belong to that end. It is enough
                    // if one of them names a line that reaches the same junction atom.
                    for (int index = base + 1; index <= base + 3; ++index) {
                        const BondLineItem* neighbour = record.line(index);
                        if (!neighbour)
                            continue;
                        const FixtureLine& other = *byId[neighbour->getId()];
                        joined = joined || other.atoms[0] == fixtureLine.atoms[end]
                                 || other.atoms[1] == fixtureLine.atoms[end];
                    }
                    EXPECT_TRUE(joined) << "end " << end << " at junction atom " << fixtureLine.atoms[end];
                }
            }
        }
        // The stores belong to this test's molecules, so the holder must not go on naming one
        // after they are gone.
        CtItemStoreHolderFactory::destroy();
    }
    MetricsMetaData<float>::reset(-1);
}

// A page of many short strokes in random directions, some touching, some
// crossing, some parallel; the same page every run.
class DenseNeighbours : public ItemNeighbours {
protected:
    void SetUp() override
    {
        ItemNeighbours::SetUp();
        // The standard fixes the numbers mt19937 gives for a seed but not the results of the
        // library's distributions, so the values are cut down with % instead.
        std::mt19937 random(7);
        // Starts lie between 50 and 949 and lengths between 2 and 31, so the page is crowded but
        // the strokes stay short. About one in ten is dashed.
        for (int i = 0; i < 3000; ++i) {
            const int x = static_cast<int>(random() % 900) + 50;
            const int y = static_cast<int>(random() % 900) + 50;
            const int length = static_cast<int>(random() % 30) + 2;
            const double angle = (random() % 360) * 3.14159265 / 180;
            const int style = random() % 10 == 0 ? 1 : 0;
            addLine(mStore.mBondLineItemStore, x, y, x + static_cast<int>(length * std::cos(angle)),
                    y + static_cast<int>(length * std::sin(angle)), style, random() % 2 == 0, random() % 2 == 0);
        }
    }

    // What a walk over the whole store in id order files.
    static Record fullScan(const BondLineItemStore& store, const BondLineItem& line)
    {
        // This is the reference for the finder, so it must offer the lines in id order and stop
        // once the record is full. Both affect the result, because a later line can replace an
        // earlier one.
        Record record;
        record.reset();
        for (const auto& entry : store) {
            if (record.isFull())
                break;
            BondLineItemNeighbourPerceiver::isNeighbour(record, line, entry.second, true);
        }
        return record;
    }

    // Every line's record equals the whole-store walk's, entry by entry.
    void expectRecordsOfTheFullScan(const std::string& stage)
    {
        // Pointers, end codes and distances are compared exactly, with no tolerance: a faster
        // search may skip lines that do not matter but must not change a record.
        int compared = 0;
        for (const auto& entry : mStore.mBondLineItemStore) {
            Record fast;
            BondLineItemNeighbourFinder::findBondLineItems(fast, &entry.second);
            const Record full = fullScan(mStore.mBondLineItemStore, entry.second);
            for (int k = 0; k < Record::EntryCount; ++k) {
                const Record::BondLineItemNeighbourEntry& a = fast.mEntries[static_cast<size_t>(k)];
                const Record::BondLineItemNeighbourEntry& b = full.mEntries[static_cast<size_t>(k)];
                ASSERT_TRUE(a.mpBondLineItem == b.mpBondLineItem && a.mCharacterId == b.mCharacterId
                            && a.mDistance == b.mDistance)
                    << stage << ": line " << entry.first << ", entry " << k;
            }
            ++compared;
        }
        // Shows that the loop reached the whole store. A failed ASSERT_TRUE leaves the function
        // before this point.
        EXPECT_EQ(mStore.mBondLineItemStore.size(), compared);
    }
};

TEST_F(DenseNeighbours, NearLinesAreEveryLineWithinReach)
{
    const BondLineItemStore& store = mStore.mBondLineItemStore;
    for (int reach : {0, 3, 20, 200}) {
        // Every 37th line is searched around, from 0 to 2997, which makes 82 searches for each
        // reach.
        for (int id = 0; id < store.size(); id += 37) {
            const BasicBox<int> box = store.get(id).mBox;
            std::vector<const BondLineItem*> near;
            ASSERT_TRUE(BondLineItemNeighbourFinder::findNearBondLineItems(store, box, reach, near));
            std::vector<const BondLineItem*> expected;
            for (const auto& entry : store)
                if (box.Abs_Dist(entry.second.mBox) <= reach)
                    expected.push_back(&entry.second);
            // The near lines may hold more, never fewer, and keep id order.
            std::vector<const BondLineItem*> missed;
            // set_difference needs both lists sorted the same way. The store walk gives the
            // expected lines by id, and the order of the near lines is checked just below.
            std::set_difference(expected.begin(), expected.end(), near.begin(), near.end(), std::back_inserter(missed),
                                [](const BondLineItem* a, const BondLineItem* b) { return a->getId() < b->getId(); });
            EXPECT_TRUE(missed.empty()) << "reach " << reach << ", line " << id << " misses " << missed.size();
            EXPECT_TRUE(std::is_sorted(near.begin(), near.end(), [](const BondLineItem* a, const BondLineItem* b) {
                return a->getId() < b->getId();
            }));
        }
    }
}

// Alters the store in stages and compares all records after each one. A write to an item's fields
// cannot be seen by the store, so noteItemStoreChanged has to follow such edits before the next
// search, or the search could rely on old positions.
TEST_F(DenseNeighbours, RecordsEqualTheWholeStoreWalkAsTheStoreChanges)
{
    expectRecordsOfTheFullScan("as made");
    BondLineItemStore& store = mStore.mBondLineItemStore;

    // Lines reshaped in place, moved across the page, lengthened by a merge.
    for (int id = 5; id < store.size(); id += 97) {
        BondLineItem& moved = store.get(id);
        const BondLineItem& target = store.get((id * 13) % store.size());
        moved.setSection(target.mSection.second, BasicPoint<int>(target.mSection.second.x + 9, target.mSection.second.y));
    }
    BondLineItem& grown = store.get(11);
    // Only the box grows, to span (0, 0) to (990, 990), while the section stays as it was. A
    // search by box therefore has to come upon this line from all over the page.
    grown.mBox = grown.mBox + BasicBox<int>(BasicPoint<int>(0, 0), BasicPoint<int>(990, 990));
    noteItemStoreChanged();
    expectRecordsOfTheFullScan("reshaped");

    // Lines erased and made, and one whose box is inverted.
    for (int id = 3; id < 3000; id += 211)
        store.erase(id);
    for (int i = 0; i < 40; ++i)
        addLine(store, 500 + i, 500, 520 + i, 510 + i);
    BondLineItem& inverted = store.get(20);
    // With xMin above xMax the box covers no proper range, yet the records must still equal those
    // of the full walk.
    std::swap(inverted.mBox.xMin, inverted.mBox.xMax);
    noteItemStoreChanged();
    expectRecordsOfTheFullScan("erased and made");

    // Reshaped again with no line erased or made, then one line erased as
    // others move: the index follows both without a rebuild.
    for (int round = 0; round < 2; ++round) {
        if (round == 1)
            store.erase(50);
        for (int id = 7 + round; id < store.size(); id += 89) {
            // size() counts lines and not ids, so after the erasures above an id below it can be
            // missing, such as 3.
            if (!store.has(id))
                continue;
            BondLineItem& moved = store.get(id);
            const BondLineItem& target = store.get((id * 7) % store.size());
            moved.setSection(target.mSection.first, BasicPoint<int>(target.mSection.first.x, target.mSection.first.y + 12));
        }
        std::swap(store.get(30 + round).mBox.yMin, store.get(30 + round).mBox.yMax);
        noteItemStoreChanged();
        expectRecordsOfTheFullScan(round == 0 ? "reshaped again" : "one erased, others reshaped");
    }

    // The same ids in a store made afresh.
    mStore.clear();
    for (int i = 0; i < 300; ++i)
        addLine(store, 100 + (i % 20) * 7, 100 + (i / 20) * 7, 106 + (i % 20) * 7, 103 + (i / 20) * 7);
    expectRecordsOfTheFullScan("made afresh");
}

} // namespace
} // namespace CtBuildersTest
