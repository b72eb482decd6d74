/*
 * Checks the contract between document handlers, the holders of open documents, the managers that
 * group handlers, and the root that controls the connection to the office program. Handlers either
 * own a holder they made or borrow one, and only an owned holder is destroyed on closing. The root
 * takes its managers back through destroy() and decides from its list and the force flag whether
 * to quit and disconnect. Helper classes write calls, closings and destructions into logs that
 * belong to the test, so the order and number of events can be compared. Those logs must outlive
 * the objects that write to them.
 */
#include "plugins/officebase/BaseSingletonFactory.h"
#include "plugins/officebase/Containers.h"
#include "plugins/officebase/DocumentHandler.h"
#include "plugins/officebase/PluginFacilityManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Plugins::Base;

namespace {

// Records every call the framework makes on the connection.
class CountingServiceManager : public PluginManagers::ServiceManager {
public:
    explicit CountingServiceManager(std::vector<std::string>& calls) : mCalls(calls) {}
    void connect() override { mCalls.push_back("connect"); }
    void disconnect() override { mCalls.push_back("disconnect"); }
    void quit() override { mCalls.push_back("quit"); }

private:
    // Belongs to the test and must be declared before the root, whose destructor still makes calls
    // that are recorded here.
    std::vector<std::string>& mCalls;
};

// Counts holder destructions, so ownership faults show as wrong counts.
struct CountedHolder : Document::DocumentHolder<int*> {
    // Shared by all instances and thus by all tests in this program, so a test has to set it to 0
    // before it counts.
    static int destroyed;
    ~CountedHolder() override { ++destroyed; }
};
int CountedHolder::destroyed = 0;

typedef Engine::DocumentHandlerImp<CountedHolder> CountedHandlerImp;

// A handler whose closing and destruction land in a shared log.
class LoggingHandler : public Engine::DocumentHandler {
public:
    // The name tells the handlers apart in the log, and the log itself is only referred to, not
    // copied.
    LoggingHandler(std::vector<std::string>& log, std::string name) : mLog(log), mName(std::move(name)) {}
    ~LoggingHandler() override { mLog.push_back("destroy " + mName); }
    void closeDocument() override { mLog.push_back("close " + mName); }

private:
    std::vector<std::string>& mLog;
    std::string mName;
};

class TestRoot : public PluginManagers::PluginFacilityManager {
public:
    // Puts the recording connection in place as mpServiceManager, so that the calls the base class
    // makes on it end up in the given list.
    explicit TestRoot(std::vector<std::string>& calls) { mpServiceManager = new CountingServiceManager(calls); }
    using PluginManagers::PluginFacilityManager::forceDisconnect;
};

// Fills all slots of a new manager, so that with the prefix "a" the log shows a0, a1 and so on in
// slot order. The caller has to pass the manager on to a root, which destroys it together with its
// handlers.
PluginManagers::DocumentFacilityManager* managerWithHandlers(std::vector<std::string>& log, const std::string& prefix)
{
    auto* manager = new PluginManagers::DocumentFacilityManager();
    for (int i = 0; i < PluginManagers::DocumentFacilityManager::HANDLER_COUNT; ++i)
        manager->handler(i) = new LoggingHandler(log, prefix + std::to_string(i));
    return manager;
}

} // namespace

TEST(StreamDataFormatTest, NamesEveryValueAndUnknownOutside)
{
    struct Case {
        int value;
        const char* name;
    };
    // The numbers 1 to 6 have names of their own. 0 and the neighbours outside, -1 and 7, all give
    // UNKNOWN.
    const Case cases[] = {{-1, "UNKNOWN"}, {0, "UNKNOWN"}, {1, "CDX"}, {2, "MDLSK"}, {3, "QLN"},
                          {4, "OLE"},      {5, "PNG"},     {6, "BMP"}, {7, "UNKNOWN"}};
    for (const Case& c : cases) {
        const auto format = static_cast<Engine::StreamDataFormatType>(c.value);
        EXPECT_STREQ(c.name, Engine::streamDataFormatName(format)) << c.value;
    }
}

// A plain handler can be called without a derived class: its queries answer with false, 0, null or
// an empty string, and the output arguments are left alone.
TEST(DocumentHandlerTest, DefaultsAnswerNothing)
{
    Engine::DocumentHandler handler;
    Engine::StreamType stream;
    Engine::MappingType box;
    EXPECT_FALSE(handler.open());
    EXPECT_FALSE(handler.isTextDocument());
    EXPECT_FALSE(handler.getStream(0, stream));
    EXPECT_FALSE(handler.getMapping(0, box));
    EXPECT_EQ(nullptr, handler.getStreams());
    EXPECT_EQ(nullptr, handler.getServiceManager());
    // The plain handler gives an empty string here, whereas a stream exporter answers UNKNOWN for
    // an index without a stream.
    EXPECT_STREQ("", handler.getStreamDataFormatName(0));
    EXPECT_EQ(Engine::STREAM_DATA_FORMAT_UNKNOWN, handler.getStreamDataFormat(0));
    EXPECT_EQ(0, handler.streamCount());
    EXPECT_EQ(0, handler.pageCount());
    EXPECT_EQ(0, handler.imageCount(0));
    EXPECT_EQ(0, handler.getPageWidth());
    EXPECT_EQ(0, handler.getPageHeight());
    EXPECT_EQ(0, box.x + box.y + box.width + box.height);
}

// A stream exporter over a manager it fills itself.
struct StreamExporter : Engine::StreamOutputHandler<Engine::DocumentHandler> {
    Engine::StreamManager streams;
    void publish(int count)
    {
        // Takes over only the address of the manager's array, so the manager has to be filled
        // before this call and must live as long as the streams are read.
        mpStreams = streams.getElements();
        mStreamCount = count;
    }
};

TEST(StreamOutputHandlerTest, HandsOutThePublishedStreamsOnly)
{
    StreamExporter exporter;
    exporter.streams.resize(3);
    exporter.streams.getElement(0)->format = Engine::STREAM_DATA_FORMAT_CDX;
    exporter.streams.getElement(0)->data << "abc";
    exporter.streams.getElement(1)->alternativeText << "text";
    // Publishes two of the three streams. The third exists in the array, but index 2 must be
    // refused because the published count is the limit.
    exporter.publish(2);
    struct Case {
        int index;
        bool found;
        const char* name;
        int length;
    };
    const Case cases[] = {{-1, false, "UNKNOWN", 0}, {0, true, "CDX", 3}, {1, true, "UNKNOWN", 0},
                          {2, false, "UNKNOWN", 0}, {3, false, "UNKNOWN", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Engine::StreamType out;
        // Something already in the target shows whether getStream() appends or overwrites.
        out.data << ">";
        EXPECT_EQ(exporter.getStream(c.index, out), c.found);
        EXPECT_STREQ(exporter.getStreamDataFormatName(c.index), c.name);
        // The length counts the data alone: stream 1 carries an alternative text of four
        // characters and still has length 0.
        EXPECT_EQ(exporter.streamLength(c.index), c.length);
        if (c.index == 0) {
            EXPECT_EQ(out.data.str(), ">abc") << "the data is appended";
        }
        if (c.index == 1) {
            EXPECT_EQ(out.alternativeText.str(), "text");
        }
    }
    EXPECT_EQ(exporter.streamCount(), 2);
    EXPECT_EQ(exporter.getStreams(), exporter.streams.getElements());
    // Only the link to the streams is dropped. The manager keeps its streams, but the exporter no
    // longer hands out index 0.
    exporter.reset();
    EXPECT_EQ(exporter.streamCount(), 0);
    EXPECT_EQ(exporter.getStreams(), nullptr);
    Engine::StreamType out;
    EXPECT_FALSE(exporter.getStream(0, out));
}

TEST(DocumentHolderTest, KindFlagsNeedAValidDocument)
{
    Document::DocumentHolder<int*> holder;
    EXPECT_FALSE(holder.isTextDocument());
    // The kind can be set before there is a document, and setting one kind leaves the other two
    // off.
    holder.setIsTextDocument();
    EXPECT_TRUE(holder.isTextDocument());
    EXPECT_FALSE(holder.isSpreadsheetDocument());
    EXPECT_FALSE(holder.isPresentationDocument());
    int document = 0;
    holder.setDocument(&document);
    // Clears the kind but keeps the document pointer. Dropping the document takes a separate
    // setDocument(nullptr), as below.
    holder.clear();
    EXPECT_FALSE(holder.isTextDocument());
    EXPECT_EQ(&document, holder.getDocument());
    holder.setDocument(nullptr);
    EXPECT_EQ(nullptr, holder.getDocument());
}

TEST(DocumentHandlerImpTest, OwnsWhatItMakesAndBorrowsWhatItIsGiven)
{
    // The expected counts below start from 0, whatever ran before in the same program.
    CountedHolder::destroyed = 0;
    CountedHandlerImp owner;
    owner.newDocument();
    ASSERT_TRUE(owner.open());
    CountedHolder* shared = owner.getDocumentHolder();

    CountedHandlerImp borrower;
    PluginManagers::ServiceManager connection;
    // Has to come before the holder is set, because the handler passes its own connection on to
    // the holder it is given.
    borrower.setServiceManager(&connection);
    borrower.setDocumentHolder(shared);
    EXPECT_FALSE(borrower.ownsDocumentHolder());
    EXPECT_EQ(&connection, shared->getServiceManager());

    // The same holder again changes nothing, not even the owned flag.
    owner.setDocumentHolder(shared);
    EXPECT_TRUE(owner.ownsDocumentHolder());

    // Closing a borrower only lets go of the holder. The count stays at 0, and the owner can go on
    // using the holder.
    borrower.closeDocument();
    EXPECT_FALSE(borrower.open());
    EXPECT_EQ(0, CountedHolder::destroyed);

    borrower.setDocumentHolder(shared);
    borrower.newDocument(); // leaves the borrowed holder alone
    // From here on there are two holders, one owned by each handler. This is why the two closings
    // below raise the count first to 1 and then to 2.
    EXPECT_TRUE(borrower.ownsDocumentHolder());
    EXPECT_NE(shared, borrower.getDocumentHolder());
    EXPECT_EQ(0, CountedHolder::destroyed);
    EXPECT_EQ(shared, owner.getDocumentHolder());

    owner.closeDocument();
    EXPECT_EQ(1, CountedHolder::destroyed);
    borrower.closeDocument();
    EXPECT_EQ(2, CountedHolder::destroyed);
}

TEST(PluginFacilityManagerTest, HandingManagersBackQuitsAndDisconnectsByTable)
{
    struct Case {
        const char* name;
        int managers;
        bool force;
        bool onList;
        std::vector<std::string> calls;
    };
    // Quitting needs a list that is empty once the manager has been taken off. Disconnecting needs
    // an empty list or the force flag. Two managers leave one behind, so only force brings a
    // disconnect, while the last one brings both calls. A manager that isn't on the list leaves it
    // as it is: an empty list brings both calls, a list of one brings none.
    const Case cases[] = {
        {"one of two, not forced", 2, false, true, {}},
        {"one of two, forced", 2, true, true, {"disconnect"}},
        {"the last one", 1, false, true, {"quit", "disconnect"}},
        {"the last one, forced", 1, true, true, {"quit", "disconnect"}},
        {"one not on an empty list", 0, false, false, {"quit", "disconnect"}},
        {"one not on the list of one", 1, false, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> calls;
        std::vector<std::string> log;
        TestRoot root(calls);
        root.forceDisconnect(c.force);
        for (int i = 0; i < c.managers; ++i)
            root.mDocumentFacilityManagers.push_back(new PluginManagers::DocumentFacilityManager());
        PluginManagers::DocumentFacilityManager* handedBack = managerWithHandlers(log, "h");
        if (c.onList) {
            // Exchanges the first filler for the manager with the logging handlers, so the list
            // keeps the length given in the case.
            delete root.mDocumentFacilityManagers.front();
            root.mDocumentFacilityManagers.front() = handedBack;
        }
        root.destroy(handedBack);
        EXPECT_EQ(c.calls, calls) << c.name;
        // The count is the same in all cases: the root closes and destroys the manager it gets
        // back even if that one was not on its list.
        EXPECT_EQ(12u, log.size()) << c.name; // six closed, six destroyed
        calls.clear();
    }
}

TEST(PluginFacilityManagerTest, HandingBackNullCallsNothing)
{
    std::vector<std::string> calls;
    {
        TestRoot root(calls);
        root.destroy(nullptr);
        EXPECT_TRUE(calls.empty());
        root.disconnect(); // the list is empty: disconnects
        // Must be checked while the root still lives, since its destructor adds further calls to
        // the list.
        EXPECT_EQ(std::vector<std::string>{"disconnect"}, calls);
    }
}

TEST(PluginFacilityManagerTest, RootDestroysItsManagersBeforeQuitting)
{
    std::vector<std::string> calls;
    std::vector<std::string> log;
    {
        TestRoot root(calls);
        root.mDocumentFacilityManagers.push_back(managerWithHandlers(log, "a"));
        root.mDocumentFacilityManagers.push_back(managerWithHandlers(log, "b"));
        // Two managers are on the list and force is off, so the connection stays up.
        root.disconnect(); // documents remain, not forced: nothing
        EXPECT_TRUE(calls.empty());
    }
    // Two managers with six handlers each give 12 closings and 12 destructions. The entries run
    // through the first manager completely before the second: a0 to a5 close at 0 to 5 and are
    // destroyed at 6 to 11, and b5 comes last at 23.
    ASSERT_EQ(24u, log.size());
    EXPECT_EQ("close a0", log[0]);
    EXPECT_EQ("close a5", log[5]);
    EXPECT_EQ("destroy a0", log[6]);
    EXPECT_EQ("destroy b5", log[23]);
    // The two calls come only when the root itself goes, and each of them once, not once for each
    // manager.
    EXPECT_EQ((std::vector<std::string>{"quit", "disconnect"}), calls);
}

TEST(DocumentFacilityManagerTest, ClosesOnlyWhenTheFirstHandlerIsPresent)
{
    // Declared before the manager and its handler, because the handler writes to it when it is
    // destroyed.
    std::vector<std::string> log;
    PluginManagers::DocumentFacilityManager manager;
    // Fills the second slot and leaves the first empty. closeDocument() goes by the first slot, so
    // this handler isn't closed.
    manager.handler(1) = new LoggingHandler(log, "second");
    manager.closeDocument();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(manager.updateDocumentHolders());
    EXPECT_TRUE(manager.mAbsolutePath);
}

TEST(BaseSingletonFactoryTest, TheRootIsMadeOnceAndFreed)
{
    typedef Plugins::Base::Utility::BaseSingletonFactory<Plugins::Base::PluginManagers::PluginFacilityManager> Factory;
    auto* root = Factory::create();
    ASSERT_NE(nullptr, root);
    // A second create() returns the existing root instead of replacing it, so pointers from
    // earlier calls stay valid until destroy().
    EXPECT_EQ(root, Factory::create());
    EXPECT_TRUE(root->mFirstConnection);
    Factory::destroy();
    // Asking with get() after destroy() gives null and doesn't make a new root.
    EXPECT_EQ(nullptr, Factory::get());
}
