// The element model: filing, retyping, slots and their iterators, groups
// and their members, and box merging.

#include "batch/vectorgraphics/VgElements.h"
#include "batch/vectorgraphics/VgExtractionEngine.h"
#include "vg_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VectorGraphics;
using Characters::VgCharacter;
using Groups::VgGroup;
using Groups::VgGroupClass;
using Groups::VgGroupClassManager;
using Primitives::VgPrimitive;
using Primitives::VgPrimitiveClass;
using Primitives::VgPrimitiveClassManager;

namespace {

// Checks how primitives, groups and characters are stored and found again. A manager keeps the
// element, returns a pointer to it and files that pointer in a slot of the class chosen by its
// type or class id; moving or removing an element leaves a hole in the slots, which the iterators
// skip. The element itself records its id, class and slot, and the tests compare these with what
// the class holds. Most tests use managers of their own, while the last one works on the shared
// character manager that the extraction engine clears.
class VgElementsTest : public vgtest::CleanModel { };

// Returns slot numbers rather than elements, so a hole shows up as a gap, such as 0, 2.
std::vector<int> slotsOf(const VgPrimitiveClass& c)
{
    std::vector<int> slots;
    for (auto range = c.primitives(); range.first != range.second; ++range.first)
        slots.push_back(range.first.index());
    return slots;
}

VgCharacter character(char c)
{
    VgCharacter result;
    result.mCharacter = c;
    return result;
}

} // namespace

TEST_F(VgElementsTest, FilingGivesStorePositionsAndMoveKeepsTheId)
{
    VgPrimitiveClassManager manager;
    VgPrimitive* filed[3];
    for (int i = 0; i < 3; ++i) {
        filed[i] = manager.add(VgPrimitive());
        ASSERT_NE(nullptr, filed[i]);
        EXPECT_EQ(i, filed[i]->mId);
        // A new primitive has type -1, which belongs to class 0.
        EXPECT_EQ(0, filed[i]->mClassId);
        EXPECT_EQ(i, filed[i]->mIndexInClass);
    }
    // Type 0 belongs to class 1, so the element leaves slot 1 of class 0 empty and takes slot 0 of
    // class 1. Its id is tied to the store and stays 1.
    manager.move(filed[1], 0);
    EXPECT_EQ(nullptr, manager.getClass(0).at(1));
    EXPECT_EQ(filed[1], manager.getClass(1).at(0));
    EXPECT_EQ(1, filed[1]->mClassId);
    EXPECT_EQ(0, filed[1]->mIndexInClass);
    EXPECT_EQ(1, filed[1]->mId);
    // count() includes holes: three slots were handed out, and only 0 and 2 are still occupied.
    EXPECT_EQ(3, manager.getClass(0).count());
    EXPECT_EQ((std::vector<int>{0, 2}), slotsOf(manager.getClass(0)));

    // Within one class only the type changes.
    manager.move(filed[1], 2);
    EXPECT_EQ(2, filed[1]->mType);
    EXPECT_EQ(0, filed[1]->mIndexInClass);
    EXPECT_EQ(1, manager.getClass(1).count());
}

TEST_F(VgElementsTest, TypesAreFiledInTheirClasses)
{
    struct Case {
        Primitives::VgType type;
        int classIndex;
    };
    // Covers both sides of each class border: 8 is still a line type and 9 already a curve. Types
    // outside the known ranges, such as 14 and 99, fall back to class 0.
    const Case cases[] = {{-1, 0}, {0, 1},  {8, 1},  {9, 3},  {10, 3}, {13, 3},
                          {11, 4}, {12, 4}, {14, 0}, {15, 0}, {99, 0}};
    VgPrimitiveClassManager manager;
    for (const Case& c : cases) {
        VgPrimitive primitive;
        primitive.mType = c.type;
        VgPrimitive* filed = manager.add(primitive);
        ASSERT_NE(nullptr, filed) << c.type;
        EXPECT_EQ(c.classIndex, filed->mClassId) << c.type;
        EXPECT_EQ(filed, manager.getClass(c.classIndex).at(filed->mIndexInClass)) << c.type;
    }
    // The unconfigured slot has no store.
    EXPECT_EQ(nullptr, manager.getClass(7).add(VgPrimitive()));
    // The bit is 1 << (class - 1) here: class 3 gives 4 and class 6 gives 32.
    EXPECT_EQ(4, manager.getClass(3).mClassBit);
    EXPECT_EQ(32, manager.getClass(6).mClassBit);
}

TEST_F(VgElementsTest, IteratorsSkipHoles)
{
    VgPrimitiveClassManager manager;
    VgPrimitive* a = manager.add(VgPrimitive());
    VgPrimitive* b = manager.add(VgPrimitive());
    const VgPrimitiveClass& raw = manager.getClass(0);
    manager.getClass(0).remove(0);
    auto range = raw.primitives();
    // Slot 0 is a hole, so the range begins at slot 1.
    EXPECT_EQ(1, range.first.index());
    EXPECT_EQ(b, *range.first);
    // The postfix form returns the old position, 1. The iterator itself steps back over the hole
    // at 0 and stops at -1, before the first slot.
    VgPrimitiveClass::ElementIterator before = range.first--;
    EXPECT_EQ(1, before.index());
    EXPECT_EQ(-1, range.first.index());

    manager.getClass(0).remove(1);
    // With both slots empty the beginning runs on to the end, which is 2, the number of slots
    // handed out, not 0.
    range = raw.primitives();
    EXPECT_TRUE(range.first == range.second);
    EXPECT_EQ(2, range.first.index());
    // Removal leaves the element alone; out of range is ignored.
    manager.getClass(0).remove(7);
    manager.getClass(0).remove(-1);
    EXPECT_EQ(0, a->mIndexInClass);
}

TEST_F(VgElementsTest, SlotsGrowInStepsAndSetElementIsChecked)
{
    VgPrimitiveClass lines;
    VgPrimitive p;
    // The same pointer is filed every time; a class does not look for duplicates.
    for (int i = 0; i < 69; ++i)
        lines.add(&p);
    // Growth goes by 69 and happens while one slot is still free: 69 elements sit in 70 slots, and
    // the 70th add already extends them to 139.
    EXPECT_EQ(70u, lines.slotCount());
    lines.add(&p);
    EXPECT_EQ(139u, lines.slotCount());
    // Seventy adds used slots 0 to 69, so 69 is the last valid index. Index 70 is refused although
    // 139 slots exist, because the limit is the number handed out. A null pointer is accepted and
    // makes a hole.
    EXPECT_TRUE(lines.setElement(nullptr, 69));
    EXPECT_FALSE(lines.setElement(&p, 70));
    EXPECT_FALSE(lines.setElement(&p, -1));
    EXPECT_EQ(nullptr, lines.at(69));
}

TEST_F(VgElementsTest, PrimitiveClearAndPoints)
{
    VgPrimitive p;
    p.mPoints = {BasicPoint<float>(1, 2), BasicPoint<float>(3, 4)};
    p.mType = 0;
    p.mBox = BasicBox<float>(BasicPoint<float>(1, 2), BasicPoint<float>(3, 4));
    p.mFirstEndOpen = false;
    p.mIndexInClass = 5;
    EXPECT_EQ(3, p.getPoint(1).x);
    // An index past either end gives a point at zero instead of failing.
    EXPECT_EQ(0, p.getPoint(2).x);
    EXPECT_EQ(0, p.getPoint(-1).y);
    // Set to false first, so that the true seen after clear() must come from clear().
    p.mPointsChanged = false;
    p.clear();
    EXPECT_EQ(-1, p.mType);
    EXPECT_TRUE(p.mPoints.empty());
    EXPECT_TRUE(p.mPointsChanged);
    EXPECT_TRUE(Base::isEmptyBox(p.mBox));
    // clear() resets type, points and box but keeps the end flag and the slot, so a filed element
    // still knows its place.
    EXPECT_FALSE(p.mFirstEndOpen);
    EXPECT_EQ(5, p.mIndexInClass);
}

TEST_F(VgElementsTest, SignsGoLastOtherCharactersFirst)
{
    VgGroup group;
    VgCharacter n = character('N');
    VgCharacter h = character('H');
    VgCharacter plus = character('+');
    VgCharacter o = character('O');
    // Letters go to the front and signs to the back: N, then HN, then HN+, then OHN+.
    group.add(&n);
    group.add(&h);
    group.add(&plus);
    group.add(&o);
    std::string order;
    for (const VgCharacter* c : group.mCharacters)
        order += c->mCharacter;
    EXPECT_EQ("OHN+", order);
}

TEST_F(VgElementsTest, MergedAwayGroupsAreRemovedAsEmpty)
{
    VgGroupClassManager manager;
    VgGroup* kept = manager.add(VgGroup());
    VgGroup* merged = manager.add(VgGroup());
    VgCharacter c = character('C');
    c.mBox = BasicBox<float>(BasicPoint<float>(10, 10), BasicPoint<float>(20, 20));
    merged->add(&c);
    kept->merge(*merged);
    EXPECT_TRUE(merged->mCharacters.empty());
    // Merging moves the characters and also rewrites the group id stored in each, so they never
    // point back to the emptied group.
    EXPECT_EQ(kept->mId, c.mGroupId);
    EXPECT_EQ(10, kept->mBox.xMin);
    manager.getClass(0).removeEmptyGroups();
    std::vector<VgGroup*> left;
    for (auto range = manager.getClass(0).groups(); range.first != range.second; ++range.first)
        left.push_back(*range.first);
    EXPECT_EQ(std::vector<VgGroup*>{kept}, left);
    // Unlike remove(), which leaves the index as it was, removing empty groups resets it to -1.
    // The group itself is still readable through its pointer.
    EXPECT_EQ(-1, merged->mIndexInClass);
}

TEST_F(VgElementsTest, GroupsAreFiledByClassId)
{
    VgGroupClassManager manager;
    for (int classId : {0, 1, 4, 5, 7}) {
        VgGroup group;
        group.mClassId = classId;
        VgGroup* filed = manager.add(group);
        ASSERT_NE(nullptr, filed);
        // Only 1 to 4 are kept; 5 and 7 are filed in class 0 and their class id is rewritten to
        // match.
        EXPECT_EQ(classId >= 1 && classId <= 4 ? classId : 0, filed->mClassId) << classId;
    }
    // Group bits are 1 << class, so class 4 gives 16, one place higher than for primitives.
    EXPECT_EQ(16, manager.getClass(4).mClassBit);
    EXPECT_EQ(nullptr, manager.getClass(5).add(VgGroup()));
}

TEST_F(VgElementsTest, EmptyBoxesDoNotWidenABox)
{
    BasicBox<float> target(BasicPoint<float>(10, 10), BasicPoint<float>(20, 30));
    // An empty box must not count as a point of its own, or it could pull the minimum away from
    // 10.
    Base::mergeBox(target, BasicBox<float>());
    EXPECT_EQ(10, target.xMin);
    EXPECT_EQ(10, target.yMin);
    BasicBox<float> empty;
    // An empty target takes over the other box whole.
    Base::mergeBox(empty, target);
    EXPECT_EQ(30, empty.yMax);
    // Each side is widened separately: x 10..20 with -5..0 gives -5..20, and y 10..30 with 12..40
    // gives 10..40.
    Base::mergeBox(empty, BasicBox<float>(BasicPoint<float>(-5, 12), BasicPoint<float>(0, 40)));
    EXPECT_EQ(-5, empty.xMin);
    EXPECT_EQ(40, empty.yMax);
    EXPECT_EQ(20, empty.xMax);
}

TEST_F(VgElementsTest, CharacterManagerNumbersBySlot)
{
    Characters::VgCharacterManager* characters = Base::VgBaseFactory<Characters::VgCharacterManager>::create();
    VgCharacter* first = characters->add(character('a'));
    VgCharacter* second = characters->add(character('b'));
    EXPECT_EQ(0, first->mId);
    EXPECT_EQ(1, second->mId);
    // Clearing the engine also empties the shared manager and restarts its numbering at 0. The
    // pointers taken before are not used after this.
    Engine::VgExtractionEngine<float>::clear();
    EXPECT_EQ(0, characters->count());
    EXPECT_EQ(0, characters->add(character('c'))->mId);
}
