/*
 * Checks the containers that hold exported content: streams, position boxes and grouped objects,
 * together with the progress line of the export mode. The managers separate size from capacity, so
 * shrinking or resetting keeps the elements allocated, and a later resize() hands the same ones
 * out again. An object store adds a group position to its objects and grows in steps of ten. The
 * tests hold on to raw pointers or known values across such steps to show what is reused, cleared,
 * kept or moved.
 */
#include "plugins/officebase/Containers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Plugins::Base;

namespace {

// Exposes the protected progress line.
class TraceWriter : public Engine::ExportModeHandler {
public:
    using Engine::ExportModeHandler::writeTrace;
};

// Returns what writeTrace() prints for one call. The mode comes as a plain number, so combined
// values such as 6 can be tried too. Only one capture of stdout can be open at a time, so each
// call ends its own before it returns.
std::string traceOf(int mode, int page, int object, bool starting)
{
    TraceWriter writer;
    writer.setExportMode(static_cast<Engine::ExportModeType>(mode));
    testing::internal::CaptureStdout();
    writer.writeTrace(page, object, starting);
    return testing::internal::GetCapturedStdout();
}

typedef Document::ContentObjectStore<int> IntStore;

} // namespace

TEST(ExportModeHandlerTest, StartsInModeTwo)
{
    EXPECT_EQ(Engine::EXPORT_OBJECTS, TraceWriter().getExportMode());
}

TEST(ExportModeHandlerTest, WritesProgressLinesByMode)
{
    struct Case {
        int mode;
        int page;
        int object;
        bool starting;
        const char* line;
    };
    // Page and object count from 0 but are printed from 1, and the object -1 stands for the whole
    // page. The mode works as a set of bits: 3 and 6 both contain 2 and print the line for
    // objects. With 4 alone the format line needs an object, so a whole page prints nothing.
    const Case cases[] = {
        {2, 0, -1, true, "Extracting objects from Page 1\n"},
        {2, 0, -1, false, "Finished: Extracting objects from Page 1\n"},
        {2, 0, 1, true, "Extracting Object 2 from Page 1\n"},
        {2, 4, 0, false, "Finished: Extracting Object 1 from Page 5\n"},
        {3, 1, 2, true, "Extracting Object 3 from Page 2\n"},
        {6, 0, 0, true, "Extracting Object 1 from Page 1\n"}, // objects win over formats
        {4, 0, 1, true, "Extracting the format of Object 2 from Page 1\n"},
        {4, 2, 0, false, "Finished: Extracting the format of Object 1 from Page 3\n"},
        {4, 0, -1, true, ""},
        {8, 0, -1, true, ""},
        {8, 0, 3, false, ""},
        {1, 0, 0, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.line, traceOf(c.mode, c.page, c.object, c.starting))
            << "mode " << c.mode << " page " << c.page << " object " << c.object;
}

TEST(StreamManagerTest, ResizeReusesAndClearsTheStreamsInUse)
{
    Engine::StreamManager manager;
    manager.resize(3);
    ASSERT_EQ(3, manager.size());
    // Keeps the addresses of the first streams, so that the later steps can tell a reused stream
    // from a new one.
    std::vector<Engine::StreamType*> made;
    for (int i = 0; i < 3; ++i) {
        Engine::StreamType* stream = manager.getElement(i);
        ASSERT_NE(nullptr, stream);
        EXPECT_EQ(Engine::STREAM_DATA_FORMAT_UNKNOWN, stream->format);
        stream->format = Engine::STREAM_DATA_FORMAT_PNG;
        stream->data << "bytes" << i;
        stream->alternativeText << "text";
        made.push_back(stream);
    }
    // A failed read leaves an error state that clearing must drop.
    int number = 0;
    // Reading a number from "bytes0" fails at its first letter and sets the fail bit. Emptying the
    // text alone would leave the stream refusing further writes.
    made[0]->data >> number;

    // Shrinking to one clears the stream that stays in use. The others remain allocated with their
    // old content, which has to be gone by the time they are handed out again.
    manager.resize(1);
    EXPECT_EQ(1, manager.size());
    EXPECT_EQ(made[0], manager.getElement(0));
    EXPECT_EQ("", made[0]->data.str());
    EXPECT_TRUE(made[0]->data.good());
    EXPECT_EQ(Engine::STREAM_DATA_FORMAT_UNKNOWN, made[0]->format);
    EXPECT_EQ("bytes1", made[1]->data.str()); // past the size: untouched

    // The size drops to 0 but the streams stay. The next resize() must return the same three
    // addresses and clear them all, including the second one, which still held "bytes1".
    manager.reset();
    EXPECT_TRUE(manager.empty());
    manager.resize(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(made[static_cast<size_t>(i)], manager.getElement(i));
        EXPECT_EQ("", manager.getElement(i)->data.str());
        EXPECT_EQ("", manager.getElement(i)->alternativeText.str());
        EXPECT_EQ(Engine::STREAM_DATA_FORMAT_UNKNOWN, manager.getElement(i)->format);
    }
}

TEST(StreamManagerTest, ClearDestroysEveryStreamAlsoPastTheSize)
{
    Engine::StreamManager manager;
    manager.resize(4);
    manager.resize(2);
    manager.clear();
    EXPECT_EQ(0, manager.size());
    // Elements can be reached up to the capacity, not only up to the size. The loop below relies
    // on that, so a wrong capacity has to end the test here.
    ASSERT_EQ(4u, manager.capacity());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(nullptr, manager.getElement(i));
    manager.resize(2); // makes new streams in the emptied slots
    EXPECT_NE(nullptr, manager.getElement(1));
}

TEST(MappingManagerTest, GrowingKeepsBoxesAndAddsZeroOnes)
{
    Engine::MappingManager manager;
    manager.resize(2);
    // Boxes are held by value and getElement() returns a reference, so the assignment changes the
    // box inside the manager.
    manager.getElement(0) = Engine::MappingType{1, 2, 3, 4};
    manager.getElement(1) = Engine::MappingType{5, 6, 7, 8};
    manager.resize(5);
    EXPECT_EQ(5, manager.size());
    EXPECT_EQ(4, manager.getElement(0).height);
    EXPECT_EQ(5, manager.getElement(1).x);
    for (int i = 2; i < 5; ++i) {
        const Engine::MappingType& box = manager.getElement(i);
        // Joining the four numbers by bits gives 0 only if each of them is 0. A sum could hide
        // values that cancel out.
        EXPECT_EQ(0, box.x | box.y | box.width | box.height) << i;
    }
}

TEST(ContentObjectStoreTest, GroupPositionsFollowTheNewGroupFlags)
{
    struct Case {
        std::vector<bool> newGroup;
        std::vector<int> positions;
    };
    // A set flag starts a new group at position 0, and a clear flag continues the last one. In the
    // fourth case the flags 0, 1, 0, 0, 1 make groups of one, three and one objects, hence the
    // positions 0, then 0, 1, 2, then 0.
    const Case cases[] = {
        {{true, false, false, true}, {0, 1, 2, 0}},
        {{false, false}, {0, 1}}, // the first object starts a group of its own
        {{true, true, true}, {0, 0, 0}},
        {{false, true, false, false, true}, {0, 0, 1, 2, 0}},
    };
    for (const Case& c : cases) {
        IntStore store;
        for (size_t i = 0; i < c.newGroup.size(); ++i)
            store.add(static_cast<int>(i) + 100, c.newGroup[i]);
        ASSERT_EQ(static_cast<int>(c.positions.size()), store.objectCount());
        for (size_t i = 0; i < c.positions.size(); ++i)
            EXPECT_EQ(c.positions[i], store.getPosInGroup(static_cast<int>(i))) << i;
    }
}

TEST(ContentObjectStoreTest, EleventhAddGrowsToTwentyKeepingItems)
{
    IntStore store;
    for (int i = 0; i < 10; ++i)
        store.add(i, i % 3 == 0);
    EXPECT_EQ(10, store.capacity());
    store.add(10, false);
    EXPECT_EQ(20, store.capacity());
    EXPECT_EQ(11, store.objectCount());
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(i, store.getObject(i));
    EXPECT_EQ(0, store.getPosInGroup(9));
    EXPECT_EQ(1, store.getPosInGroup(10));
    // Adds 14 more objects to the 11 present. The total of 25 exceeds 20, so the capacity grows by
    // another ten to 30 and isn't doubled.
    for (int i = 11; i < 25; ++i)
        store.add(i, true);
    EXPECT_EQ(30, store.capacity());
}

TEST(ContentObjectStoreTest, OutOfRangeGivesTheEmptyObject)
{
    IntStore store;
    store.add(7, true);
    // With one object stored, 1 is the first index past the end. An int store answers with 0,
    // which differs from the stored 7.
    for (int index : {-1, 1, 100}) {
        EXPECT_EQ(0, store.getObject(index)) << index;
        EXPECT_EQ(0, store.getPosInGroup(index)) << index;
    }
    store.clear();
    EXPECT_EQ(0, store.objectCount());
    EXPECT_EQ(10, store.capacity()); // the array is kept
    EXPECT_EQ(0, store.getObject(0));
}

TEST(ContentObjectStoreTest, MovedStoresKeepOneOwnerEach)
{
    std::vector<IntStore> stores(1);
    stores[0].add(1, true);
    stores[0].add(2, false);
    // When the vector grows, it destroys the old stores after their content has passed to new
    // ones. A store that still shared its array with the old one would lose it here.
    for (int i = 0; i < 40; ++i) // the vector moves its stores as it grows
        stores.emplace_back();
    EXPECT_EQ(2, stores[0].objectCount());
    EXPECT_EQ(2, stores[0].getObject(1));
    EXPECT_EQ(1, stores[0].getPosInGroup(1));

    IntStore moved(std::move(stores[0]));
    EXPECT_EQ(2, moved.objectCount());
    EXPECT_EQ(0, stores[0].objectCount()); // NOLINT: the moved-from store is empty
    EXPECT_EQ(0, stores[0].capacity());
    // Assigns to a store that was emptied by the move above, so a store without an array must be
    // able to take one over.
    stores[0] = std::move(moved);
    EXPECT_EQ(2, stores[0].getObject(1));
}

TEST(ContentObjectManagerTest, StoresOfAManagerSurviveItsGrowth)
{
    Utility::BaseElementManager<IntStore> manager;
    manager.resize(1);
    manager.getElement(0).add(5, true);
    // Growing from 1 to 30 moves the first store into a larger array. Its object must come along,
    // and the added stores start empty.
    manager.resize(30);
    EXPECT_EQ(5, manager.getElement(0).getObject(0));
    EXPECT_EQ(0, manager.getElement(29).objectCount());
}
