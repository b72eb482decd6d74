#ifndef HTMLTABLES_HTMLREADER_H
#define HTMLTABLES_HTMLREADER_H

#include <deque>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include <boost/filesystem/fstream.hpp>

#include "plugins/htmltables/HtmlTokenizer.h"
#include "plugins/htmltables/PublisherRules.h"
#include "plugins/htmltables/TableDbStreamer.h"
#include "plugins/htmltables/tablemodel/Table.h"

namespace Plugins {
namespace Html {

class BaseStateParser;

// Event-driven state machine over the token stream of a saved article page.
// Start tags and attributes open reader states through the publisher's
// rules; each state's parser builds the table model.
class HtmlReaderImp : public HtmlTokenSink {
public:
    struct TagType {
        std::string name;
        TaggedState state;
    };

    HtmlReaderImp();
    HtmlReaderImp(const HtmlReaderImp&) = delete;
    HtmlReaderImp& operator=(const HtmlReaderImp&) = delete;
    virtual ~HtmlReaderImp();

    // False when the page cannot be read or tokenized. A table database
    // error leaves as soci::soci_error.
    bool read(const char* path);
    void setProgramDir(const std::string& programDir) { mProgramDir = programDir; }
    void setTableStore(TalvoCore::Document::TableStore* tableStore) { mpTableStore = tableStore; }
    // The folder of the table database; empty: the working directory.
    void setDatabaseDirectory(const std::string& directory) { mDatabaseDirectory = directory; }
    // Takes the statements and table lines of read; standard output unless
    // set, nothing with an empty function.
    void setEcho(TalvoCore::Document::TableDbStreamer::EchoFunction echo) { mEcho = std::move(echo); }

    boost::filesystem::ifstream& getStream() { return mStream; }
    TalvoCore::Document::TableStore* getTableStore() const { return mpTableStore; }
    bool hasTable() const { return mpTableStore && !mpTableStore->empty(); }
    TalvoCore::Document::Table& getTable() { return mpTableStore->last(); }
    PublisherType getPublisher() const { return mPublisher; }
    // The current state; 17 when the stack is empty.
    StateType getState() const;
    // The state the most recent open tag opened; 17 when no tag is open.
    StateType getTaggedState() const;
    void writeStateStack(std::ostream& out) const;
    void writeTagStack(std::ostream& out) const;

    // Token events; tests may feed them directly.
    virtual void enterDocument();
    virtual void exitDocument();
    void startElement(const char* name) override;
    void endElement(const char* name) override;
    void attribute(const char* name, const char* value) override;
    void characters(const char* text) override;

private:
    bool openStream(const char* path);
    bool readStream();
    void calcPublisher(const std::string& name, const std::string& value, const std::string& text);
    bool addState(StateType state);
    bool addState(const std::string& name);
    bool addState(const std::string& name, const std::string& value);
    void removeState();
    void removeState(const std::string& name);
    void removeUnclosedTag(const std::string& name);
    void addStateParser(StateType state, BaseStateParser* parser);
    void addStateParsers();
    void removeStateParser(StateType state);
    void removeStateParsers();
    BaseStateParser* getStateParser(StateType state) const;
    const MappedTaggedStateStore* getRules() const;

    boost::filesystem::ifstream mStream;
    std::string mProgramDir;
    std::string mDatabaseDirectory;
    TalvoCore::Document::TableDbStreamer::EchoFunction mEcho =
        TalvoCore::Document::TableDbStreamer::standardOutputEcho();
    std::deque<StateType> mStateStack;
    PublisherType mPublisher = PUBLISHER_UNKNOWN;
    std::deque<TagType> mTagStack;
    std::map<StateType, BaseStateParser*> mStateParsers; // owned
    TalvoCore::Document::TableStore* mpTableStore = nullptr;
};

// Entry of the plug-in: reads one page into the caller's table store and
// the table database "Tables". One reader per document. The plug-in prints
// the statements and table lines it makes through the echo it is given.
class HtmlReader {
public:
    HtmlReader();
    ~HtmlReader();
    HtmlReader(const HtmlReader&) = delete;
    HtmlReader& operator=(const HtmlReader&) = delete;

    bool read(const char* path);
    void setProgramDir(const std::string& programDir);
    // Must be set before read.
    void setTableStore(TalvoCore::Document::TableStore* tableStore);
    // "Tables" goes into this folder; the working directory when empty.
    void setDatabaseDirectory(const std::string& directory);
    // Standard output unless set; an empty function drops the echo.
    void setEcho(TalvoCore::Document::TableDbStreamer::EchoFunction echo);

private:
    std::unique_ptr<HtmlReaderImp> mpImp;
};

} // namespace Html
} // namespace Plugins

#endif
