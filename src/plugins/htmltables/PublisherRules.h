#ifndef HTMLTABLES_PUBLISHERRULES_H
#define HTMLTABLES_PUBLISHERRULES_H

#include <map>
#include <string>
#include <vector>

#include "utility/Stores.h"

namespace Plugins {
namespace Html {

enum StateType {
    DOCUMENT = 0,
    HTML = 1,
    HEAD = 2,
    TITLE = 3,
    BODY = 4,
    TABLE_WRAP = 5,
    TABLE_CAPTION = 6,
    TABLE = 7,
    TABLE_HEAD = 8,
    TABLE_HEAD_ROW = 9,
    TABLE_HEAD_CELL = 10,
    TABLE_BODY = 11,
    TABLE_BODY_ROW = 12,
    TABLE_BODY_CELL = 13,
    TABLE_FOOTNOTE = 14,
    TABLE_FOOTNOTE_REF = 15,
    TABLE_FOOTNOTE_VALUE = 16,
    // No state: pushes nothing as a rule's state, accepts any state as an end
    // state, and is the answer when no rule matched or the stack is empty.
    UNKNOWN = 17
};

// "UNKNOWN" for anything outside 0..16.
const char* getStateName(StateType state);

enum PublisherType { PUBLISHER_UNKNOWN = 0, PUBLISHER_ACS = 1, PUBLISHER_ELSEVIER = 2, PUBLISHER_RSC = 3 };

enum AttributeValueMatchEnumType { MATCH_WHOLE = 0, MATCH_PREFIX = 1 };

// A rule, or the state an open tag resolved to.
class TaggedState {
public:
    TaggedState() = default;
    TaggedState(const std::string& tag, const std::string& attribute, const std::string& value, StateType state,
                StateType parentState, StateType endState);
    TaggedState(const std::string& tag, const std::string& attribute, const std::string& value,
                AttributeValueMatchEnumType match, StateType state, StateType parentState, StateType endState);

    // Whether this rule applies to the probe's tag, attribute and value;
    // texts compare ignoring ASCII case.
    bool match(const TaggedState& probe) const;

    const std::string& getTag() const { return mTag; }
    const std::string& getAttribute() const { return mAttribute; }
    const std::string& getValue() const { return mValue; }
    AttributeValueMatchEnumType getMatch() const { return mMatch; }
    StateType getState() const { return mState; }
    StateType getParentState() const { return mParentState; }
    StateType getEndState() const { return mEndState; }
    // Takes over the states of a matched rule.
    void setStates(const TaggedState& rule);

private:
    std::string mTag;
    std::string mAttribute;
    std::string mValue;
    AttributeValueMatchEnumType mMatch = MATCH_WHOLE;
    StateType mState = UNKNOWN;
    StateType mParentState = UNKNOWN;
    StateType mEndState = UNKNOWN;
};

// Rules of one parent state, in order of addition.
class TaggedStateStore : public Utility::Stores::ElementStore<TaggedState> {
public:
    // The probe with the first matching rule's states, else with all three 17.
    TaggedState find(const std::string& tag, const std::string& attribute, const std::string& value) const;
};

class MappedTaggedStateStore : public std::map<StateType, TaggedStateStore> {
public:
    void add(const TaggedState& rule);
    TaggedState get(StateType parent, const std::string& tag, const std::string& attribute,
                    const std::string& value) const;
};

// The generic rules: the document skeleton and the inside of a table.
class BaseMappedTaggedStateStore : public MappedTaggedStateStore {
public:
    BaseMappedTaggedStateStore() { BaseMappedTaggedStateStore::init(); }
    virtual ~BaseMappedTaggedStateStore() = default;

private:
    virtual void init();
};

class AcsMappedTaggedStateStore : public BaseMappedTaggedStateStore {
public:
    AcsMappedTaggedStateStore() { AcsMappedTaggedStateStore::init(); }

private:
    void init() override;
};

class ElsevierMappedTaggedStateStore : public BaseMappedTaggedStateStore {
public:
    ElsevierMappedTaggedStateStore() { ElsevierMappedTaggedStateStore::init(); }

private:
    void init() override;
};

class RscMappedTaggedStateStore : public BaseMappedTaggedStateStore {
public:
    RscMappedTaggedStateStore() { RscMappedTaggedStateStore::init(); }

private:
    void init() override;
};

// The rule stores indexed by publisher.
class MappedTaggedStateStoreBase {
public:
    MappedTaggedStateStoreBase() = default;
    MappedTaggedStateStoreBase(const MappedTaggedStateStoreBase&) = delete;
    MappedTaggedStateStoreBase& operator=(const MappedTaggedStateStoreBase&) = delete;
    ~MappedTaggedStateStoreBase() { destroy(); }

    void init();
    void destroy();
    // Null for a publisher outside 0..3.
    const MappedTaggedStateStore* get(PublisherType publisher) const;

private:
    std::vector<BaseMappedTaggedStateStore*> mStores; // owned
};

class MappedTaggedStateStoreBaseFactory {
public:
    static MappedTaggedStateStoreBase* create();
    static void destroy();

private:
    static MappedTaggedStateStoreBase* mpMappedTaggedStateStoreBase;
};

// Recognises the publisher from the page itself.
class PublisherCalculator {
public:
    // Text inside a title element.
    static PublisherType calcPublisher(const std::string& tag, const std::string& text);
    // An attribute of an element.
    static PublisherType calcPublisher(const std::string& tag, const std::string& attribute, const std::string& value);
};

} // namespace Html
} // namespace Plugins

#endif
