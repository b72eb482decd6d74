/*
 * Turns the tags, attributes and text of a saved page into calls on the parser of whichever table
 * state is current. The read call opens the file and sets up the static table streamer; readStream
 * then loads and trims the bytes and runs the tokenizer, which calls back into this object.
 * Progress lives in two stacks: the open tags, and the states that some of them opened. The
 * recognised publisher's rules decide which tag opens which state under the current one. Neither
 * the stacks nor the publisher are reset between pages, so a reader serves one document.
 */
#include "plugins/htmltables/HtmlReader.h"

#include <iostream>

#include "plugins/htmltables/StateParsers.h"
#include "plugins/htmltables/StreamReader.h"

namespace Plugins {
namespace Html {

namespace {

// The tokenizer takes an int size.
const std::int64_t kMaxPageSize = std::int64_t(1) << 31;

// Bytes from 0x80 up fail whether char is signed (they are negative) or unsigned (they exceed
// 0x7E).
bool isPrintableAscii(char c) { return c >= 0x20 && c <= 0x7E; }

// Closes the page on every way out of readStream.
struct StreamCloser {
    boost::filesystem::ifstream& stream;
    ~StreamCloser()
    {
        if (stream.is_open())
            stream.close();
    }
};

} // namespace

HtmlReaderImp::HtmlReaderImp() { addStateParsers(); }

// The rule stores are static and shared by all readers. Destroying them here is possible while
// another reader exists because getRules asks the factory on each call and keeps no pointer, so
// the stores are simply built again.
HtmlReaderImp::~HtmlReaderImp()
{
    removeStateParsers();
    MappedTaggedStateStoreBaseFactory::destroy();
}

bool HtmlReaderImp::read(const char* path)
{
    if (!openStream(path))
        return false;
    TalvoCore::Document::TableDbStreamer::setDatabaseDirectory(mDatabaseDirectory);
    // The echo is this reader's while it reads.
    struct EchoScope {
        explicit EchoScope(const TalvoCore::Document::TableDbStreamer::EchoFunction& echo)
        {
            TalvoCore::Document::TableDbStreamer::setEcho(echo);
        }
        // Runs on an exception too, so the static streamer does not keep this reader's echo. It
        // goes back to standard output, not to whatever echo was set before.
        ~EchoScope()
        {
            TalvoCore::Document::TableDbStreamer::setEcho(TalvoCore::Document::TableDbStreamer::standardOutputEcho());
        }
    } echoScope(mEcho);
    return readStream();
}

bool HtmlReaderImp::openStream(const char* path)
{
    // Error flags from an earlier page would otherwise still be set.
    mStream.clear();
    if (mStream.is_open())
        mStream.close();
    if (path)
        mStream.open(boost::filesystem::path(path), std::ios::in | std::ios::binary);
    // With a null path no open was tried, so the failure has to be marked by hand.
    if (!mStream.is_open())
        mStream.setstate(std::ios::failbit);
    return mStream.is_open();
}

bool HtmlReaderImp::readStream()
{
    StreamCloser closer{mStream};
    Utility::Streamers::StreamReader reader;
    if (!reader.read(mStream, kMaxPageSize))
        return false;
    std::int64_t size = reader.bufferSize();
    // Cuts everything after the last printable ASCII byte, so "</html>" followed by CR and LF
    // shrinks from 9 bytes to 7. A page with no printable byte ends at size 0 and is refused.
    while (size > 0 && !isPrintableAscii(reader.buffer()[size - 1]))
        --size;
    if (size == 0)
        return false;
    reader.shrink(size);

    // The tokenizer is made before the document is entered, so a failure here leaves the stacks
    // and the table database alone.
    HtmlTokenizer tokenizer(*this);
    if (!tokenizer.create())
        return false;
    // A table the page leaves open is kept; one cut short by an exception
    // is rolled back.
    struct OpenTable {
        bool done = false;
        ~OpenTable()
        {
            if (!done)
                TalvoCore::Document::TableDbStreamer::rollbackTable();
        }
    } openTable;
    enterDocument();
    // A false result does not skip the next steps: the document is still exited and the table
    // committed, and only then is the failure returned. Only an exception leaves done false and
    // causes the rollback.
    const bool parsed = tokenizer.parse(reader.buffer(), static_cast<int>(reader.bufferSize()));
    exitDocument();
    TalvoCore::Document::TableDbStreamer::commitTable();
    openTable.done = true;
    if (!parsed)
        return false;
    return true;
}

StateType HtmlReaderImp::getState() const { return mStateStack.empty() ? UNKNOWN : mStateStack.front(); }

StateType HtmlReaderImp::getTaggedState() const
{
    return mTagStack.empty() ? UNKNOWN : mTagStack.front().state.getState();
}

void HtmlReaderImp::writeStateStack(std::ostream& out) const
{
    out << "State stack:\n";
    for (StateType state : mStateStack)
        out << "    " << getStateName(state) << "\n";
}

void HtmlReaderImp::writeTagStack(std::ostream& out) const
{
    out << "Tag stack:\n";
    for (const TagType& tag : mTagStack)
        out << "    " << tag.name << " : " << getStateName(tag.state.getState()) << ", "
            << getStateName(tag.state.getParentState()) << "\n";
}

void HtmlReaderImp::enterDocument()
{
    // DOCUMENT has no tag of its own, so it is pushed directly; it is the parent under which the
    // rule for "html" is found.
    mStateStack.push_front(DOCUMENT);
    if (BaseStateParser* parser = getStateParser(DOCUMENT))
        parser->startElement();
}

void HtmlReaderImp::exitDocument()
{
    removeState();
    // Looked up by DOCUMENT instead of the current state, so the document's parser hears of the
    // end whatever is left on the stack.
    if (BaseStateParser* parser = getStateParser(DOCUMENT))
        parser->endElement();
}

void HtmlReaderImp::startElement(const char* name)
{
    addState(std::string(name));
    // The two are equal when this tag has just opened a state. A tag without a rule has the tagged
    // state UNKNOWN, so it does not restart the parser of the state around it.
    if (getState() == getTaggedState())
        if (BaseStateParser* parser = getStateParser(getState()))
            parser->startElement();
}

void HtmlReaderImp::attribute(const char* name, const char* value)
{
    // Comes before the state lookup, so that an attribute which reveals the publisher is already
    // judged by that publisher's rules.
    calcPublisher(name, value, std::string());
    // Some tags get their state only from an attribute, so their parser is started here and then
    // receives that same attribute below. Attributes that stood before it in the tag are not
    // passed on.
    if (addState(std::string(name), std::string(value)))
        if (BaseStateParser* parser = getStateParser(getState()))
            parser->startElement();
    if (getState() == getTaggedState())
        if (BaseStateParser* parser = getStateParser(getState()))
            parser->attribute(name, value);
}

void HtmlReaderImp::characters(const char* text)
{
    calcPublisher(std::string(), std::string(), text);
    // Text goes to the current state even inside tags that opened none, so the words of a "b"
    // within a "td" still reach the cell's parser.
    if (BaseStateParser* parser = getStateParser(getState()))
        parser->characters(text);
}

void HtmlReaderImp::endElement(const char* name)
{
    const std::string tag(name);
    removeUnclosedTag(tag);
    // The parser must hear of the end before removeState pops its state.
    if (getState() == getTaggedState())
        if (BaseStateParser* parser = getStateParser(getState()))
            parser->endElement();
    removeState(tag);
}

void HtmlReaderImp::calcPublisher(const std::string& name, const std::string& value, const std::string& text)
{
    // The first publisher recognised stays. The evidence is judged by the innermost open tag, so
    // nothing can be decided while no tag is open.
    if (mTagStack.empty() || mPublisher != PUBLISHER_UNKNOWN)
        return;
    const std::string& tag = mTagStack.front().name;
    const PublisherType publisher = name.empty() ? PublisherCalculator::calcPublisher(tag, text)
                                                 : PublisherCalculator::calcPublisher(tag, name, value);
    if (publisher != PUBLISHER_UNKNOWN)
        mPublisher = publisher;
}

const MappedTaggedStateStore* HtmlReaderImp::getRules() const
{
    return MappedTaggedStateStoreBaseFactory::create()->get(mPublisher);
}

bool HtmlReaderImp::addState(StateType state)
{
    // UNKNOWN is never pushed, so getState returns it only for an empty stack.
    if (state == UNKNOWN)
        return false;
    mStateStack.push_front(state);
    return true;
}

bool HtmlReaderImp::addState(const std::string& name)
{
    TagType tag{name, TaggedState(name, "", "", UNKNOWN, UNKNOWN, UNKNOWN)};
    if (const MappedTaggedStateStore* rules = getRules())
        tag.state = rules->get(getState(), name, "", "");
    // The tag is pushed even when no rule fits, so that its end tag can be paired and a later
    // attribute can still give it a state.
    mTagStack.push_front(tag);
    return addState(tag.state.getState());
}

bool HtmlReaderImp::addState(const std::string& name, const std::string& value)
{
    // One tag opens at most one state; once it has, its further attributes are only data for the
    // parser.
    if (mTagStack.empty() || mTagStack.front().state.getState() != UNKNOWN)
        return false;
    TagType& tag = mTagStack.front();
    tag.state = TaggedState(tag.name, name, value, UNKNOWN, UNKNOWN, UNKNOWN);
    if (const MappedTaggedStateStore* rules = getRules())
        tag.state = rules->get(getState(), tag.name, name, value);
    return addState(tag.state.getState());
}

void HtmlReaderImp::removeState()
{
    if (!mStateStack.empty())
        mStateStack.pop_front();
}

void HtmlReaderImp::removeState(const std::string& name)
{
    if (mTagStack.empty() || mStateStack.empty() || mTagStack.front().name != name)
        return;
    const TaggedState& state = mTagStack.front().state;
    // A rule may name the state that has to be current for its tag to close. If another is
    // current, the end tag is ignored and both stacks stay, so a table that follows the tag still
    // finds its parent state.
    if (state.getEndState() != UNKNOWN && state.getEndState() != getState())
        return;
    // A tag that opened no state fails this test and leaves only the tag stack.
    if (getState() == state.getState())
        mStateStack.pop_front();
    mTagStack.pop_front();
}

void HtmlReaderImp::removeUnclosedTag(const std::string& name)
{
    while (!mTagStack.empty() && mTagStack.front().name != name) {
        // Never drops the tag that holds the current state. With "b" open inside a "td" cell, an
        // end of "td" drops "b" and stops at the match; an end of "table" also drops "b" but stops
        // at "td".
        if (mTagStack.front().state.getState() == getState())
            break;
        mTagStack.pop_front();
    }
}

// Takes ownership of the parser. An entry already present is overwritten without being deleted, so
// register each state once.
void HtmlReaderImp::addStateParser(StateType state, BaseStateParser* parser)
{
    if (parser)
        parser->setReader(this);
    mStateParsers[state] = parser;
}

void HtmlReaderImp::addStateParsers()
{
    addStateParser(DOCUMENT, new DocumentStateParser());
    addStateParser(TABLE_WRAP, new TableWrapStateParser());
    addStateParser(TABLE_CAPTION, new TableCaptionStateParser());
    // Row parsers are built with a pointer to the head parser, and cell parsers with one to their
    // row parser, so the outer one has to be created first.
    TableHeadStateParser* headParser = new TableHeadStateParser();
    addStateParser(TABLE_HEAD, headParser);
    TableHeadRowStateParser* headRowParser = new TableHeadRowStateParser(headParser);
    addStateParser(TABLE_HEAD_ROW, headRowParser);
    addStateParser(TABLE_HEAD_CELL, new TableHeadCellStateParser(headRowParser));
    addStateParser(TABLE_BODY, new TableBodyStateParser());
    TableBodyRowStateParser* bodyRowParser = new TableBodyRowStateParser();
    addStateParser(TABLE_BODY_ROW, bodyRowParser);
    addStateParser(TABLE_BODY_CELL, new TableBodyCellStateParser(bodyRowParser));
    // The null entry silences this state: getStateParser finds it and does not fall back to the
    // UNKNOWN parser.
    addStateParser(TABLE_FOOTNOTE, nullptr);
    addStateParser(TABLE_FOOTNOTE_REF, new TableFootnoteRefStateParser());
    addStateParser(TABLE_FOOTNOTE_VALUE, new TableFootnoteValueStateParser());
    addStateParser(UNKNOWN, new BaseStateParser());
}

void HtmlReaderImp::removeStateParser(StateType state)
{
    auto found = mStateParsers.find(state);
    if (found == mStateParsers.end())
        return;
    delete found->second;
    mStateParsers.erase(found);
}

void HtmlReaderImp::removeStateParsers()
{
    // Has to name every state registered in addStateParsers, or its parser leaks. Outer parsers
    // are deleted before the ones built with them, so a parser's destructor must not use the
    // parser it was given.
    const StateType order[] = {DOCUMENT,        TABLE_WRAP,         TABLE_CAPTION,        TABLE_HEAD,
                               TABLE_HEAD_ROW,  TABLE_HEAD_CELL,    TABLE_BODY,           TABLE_BODY_ROW,
                               TABLE_BODY_CELL, TABLE_FOOTNOTE,     TABLE_FOOTNOTE_REF,   TABLE_FOOTNOTE_VALUE,
                               UNKNOWN};
    for (StateType state : order)
        removeStateParser(state);
}

BaseStateParser* HtmlReaderImp::getStateParser(StateType state) const
{
    auto found = mStateParsers.find(state);
    if (found == mStateParsers.end()) {
        // States without an entry, such as BODY or TABLE, share the UNKNOWN parser. Callers must
        // still check for null.
        found = mStateParsers.find(UNKNOWN);
        return found == mStateParsers.end() ? nullptr : found->second;
    }
    return found->second;
}

HtmlReader::HtmlReader() : mpImp(new HtmlReaderImp()) {}

HtmlReader::~HtmlReader() = default;

bool HtmlReader::read(const char* path) { return mpImp->read(path); }

void HtmlReader::setProgramDir(const std::string& programDir) { mpImp->setProgramDir(programDir); }

void HtmlReader::setTableStore(TalvoCore::Document::TableStore* tableStore) { mpImp->setTableStore(tableStore); }

void HtmlReader::setDatabaseDirectory(const std::string& directory) { mpImp->setDatabaseDirectory(directory); }

// Only stored here; the streamer receives it when read starts.
void HtmlReader::setEcho(TalvoCore::Document::TableDbStreamer::EchoFunction echo) { mpImp->setEcho(std::move(echo)); }

} // namespace Html
} // namespace Plugins
