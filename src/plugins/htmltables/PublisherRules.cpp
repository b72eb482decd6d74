/*
 * Decides which reader state a tag opens, given the current state and the page's publisher. Rules
 * are grouped by parent state; a lookup builds a probe from the tag and attribute, takes the first
 * rule that matches and returns the probe with that rule's states, or with UNKNOWN ones. One
 * static object, built on first use, holds a rule store per publisher and picks it by the
 * publisher's number. The calculator at the end recognises the publisher from the page's title
 * text or from a marker attribute.
 */
#include "plugins/htmltables/PublisherRules.h"

#include "utility/StringHandlers.h"

using Utility::Handlers::StringHandler;

namespace Plugins {
namespace Html {

const char* getStateName(StateType state)
{
    // Indexed by the state's value, so the order must follow StateType. A new state needs a name
    // here and a higher bound in the check below.
    static const char* const names[] = {"DOCUMENT",
                                        "HTML",
                                        "HEAD",
                                        "TITLE",
                                        "BODY",
                                        "TABLE_WRAP",
                                        "TABLE_CAPTION",
                                        "TABLE",
                                        "TABLE_HEAD",
                                        "TABLE_HEAD_ROW",
                                        "TABLE_HEAD_CELL",
                                        "TABLE_BODY",
                                        "TABLE_BODY_ROW",
                                        "TABLE_BODY_CELL",
                                        "TABLE_FOOTNOTE",
                                        "TABLE_FOOTNOTE_REF",
                                        "TABLE_FOOTNOTE_VALUE"};
    const int index = static_cast<int>(state);
    if (index < 0 || index > 16)
        return "UNKNOWN";
    return names[index];
}

// Whole-value matching is the default. Probes are built this way too, but their match mode has no
// effect, since match reads only the rule's.
TaggedState::TaggedState(const std::string& tag, const std::string& attribute, const std::string& value,
                         StateType state, StateType parentState, StateType endState)
    : TaggedState(tag, attribute, value, MATCH_WHOLE, state, parentState, endState)
{
}

TaggedState::TaggedState(const std::string& tag, const std::string& attribute, const std::string& value,
                         AttributeValueMatchEnumType match, StateType state, StateType parentState,
                         StateType endState)
    : mTag(tag), mAttribute(attribute), mValue(value), mMatch(match), mState(state), mParentState(parentState),
      mEndState(endState)
{
}

// Called on the rule with the probe as argument; the two are not interchangeable, because an empty
// attribute is a wildcard only on the rule's side.
bool TaggedState::match(const TaggedState& probe) const
{
    if (StringHandler::caseCompare(mTag, probe.mTag) != 0)
        return false;
    if (mAttribute.empty())
        return true;
    if (StringHandler::caseCompare(mAttribute, probe.mAttribute) != 0)
        return false;
    // A rule that names an attribute must also name a value, otherwise it matches nothing.
    if (mValue.empty() || probe.mValue.empty())
        return false;
    // Only as many characters as the rule's value has are compared, so "tbl" accepts an id of
    // "tbl3" and equally one of "tblfn1".
    if (mMatch == MATCH_PREFIX)
        return StringHandler::caseCompare(mValue, probe.mValue, mValue.size()) == 0;
    // The entire attribute is compared, not its single words: a class of "footnote last" does not
    // match the rule value "footnote".
    return StringHandler::caseCompare(mValue, probe.mValue) == 0;
}

// Copies the states alone, so a lookup result keeps the tag, attribute and value that were asked
// for.
void TaggedState::setStates(const TaggedState& rule)
{
    mState = rule.mState;
    mParentState = rule.mParentState;
    mEndState = rule.mEndState;
}

TaggedState TaggedStateStore::find(const std::string& tag, const std::string& attribute,
                                   const std::string& value) const
{
    TaggedState probe(tag, attribute, value, UNKNOWN, UNKNOWN, UNKNOWN);
    for (auto it = elements().first; it != elements().second; ++it) {
        if (it->match(probe)) {
            // The first match ends the search, so two rules of one parent that fit the same tag
            // must not rely on both being seen.
            probe.setStates(*it);
            break;
        }
    }
    return probe;
}

// Creates the parent's group on first use. Grouping by parent is what lets one tag mean different
// things in different places.
void MappedTaggedStateStore::add(const TaggedState& rule) { (*this)[rule.getParentState()].add(rule); }

TaggedState MappedTaggedStateStore::get(StateType parent, const std::string& tag, const std::string& attribute,
                                        const std::string& value) const
{
    // Uses find and not the index operator, so asking about a parent without rules adds no empty
    // group. The caller sees a miss as state UNKNOWN.
    auto found = find(parent);
    if (found == end())
        return TaggedState(tag, attribute, value, UNKNOWN, UNKNOWN, UNKNOWN);
    return found->second.find(tag, attribute, value);
}

void BaseMappedTaggedStateStore::init()
{
    add(TaggedState("html", "", "", HTML, DOCUMENT, UNKNOWN));
    add(TaggedState("head", "", "", HEAD, HTML, UNKNOWN));
    add(TaggedState("title", "", "", TITLE, HEAD, UNKNOWN));
    add(TaggedState("body", "", "", BODY, HTML, UNKNOWN));
    // Nothing in this method opens TABLE_WRAP, so a table is reached only once a publisher's rule
    // has opened it.
    add(TaggedState("table", "", "", TABLE, TABLE_WRAP, UNKNOWN));
    add(TaggedState("thead", "", "", TABLE_HEAD, TABLE, UNKNOWN));
    // The same tag appears again under TABLE_BODY; the parent tells header rows from body rows. A
    // "tr" placed directly in a "table" has no rule and opens no state.
    add(TaggedState("tr", "", "", TABLE_HEAD_ROW, TABLE_HEAD, UNKNOWN));
    add(TaggedState("th", "", "", TABLE_HEAD_CELL, TABLE_HEAD_ROW, UNKNOWN));
    add(TaggedState("tbody", "", "", TABLE_BODY, TABLE, UNKNOWN));
    add(TaggedState("tr", "", "", TABLE_BODY_ROW, TABLE_BODY, UNKNOWN));
    // Body rows have a rule for "td" only and header rows for "th" only. The other kind of cell
    // opens no state, and its text goes to the row's parser.
    add(TaggedState("td", "", "", TABLE_BODY_CELL, TABLE_BODY_ROW, UNKNOWN));
}

// Footnotes nest here: the value paragraph is recognised only inside the div that opened
// TABLE_FOOTNOTE_REF.
void AcsMappedTaggedStateStore::init()
{
    add(TaggedState("div", "class", "NLM_table-wrap", TABLE_WRAP, BODY, UNKNOWN));
    add(TaggedState("div", "class", "NLM_caption", TABLE_CAPTION, TABLE_WRAP, UNKNOWN));
    add(TaggedState("div", "class", "NLM_table-wrap-foot", TABLE_FOOTNOTE, TABLE_WRAP, UNKNOWN));
    add(TaggedState("div", "class", "footnote", TABLE_FOOTNOTE_REF, TABLE_FOOTNOTE, UNKNOWN));
    add(TaggedState("p", "class", "last", TABLE_FOOTNOTE_VALUE, TABLE_FOOTNOTE_REF, UNKNOWN));
}

void ElsevierMappedTaggedStateStore::init()
{
    // This prefix also fits the "tblfn" ids of the footnote rule below. They do not clash because
    // this rule applies under BODY and that one under TABLE_WRAP.
    add(TaggedState("dl", "id", "tbl", MATCH_PREFIX, TABLE_WRAP, BODY, UNKNOWN));
    add(TaggedState("dd", "class", "lblCap", MATCH_WHOLE, TABLE_CAPTION, TABLE_WRAP, UNKNOWN));
    add(TaggedState("dl", "id", "tblfn", MATCH_PREFIX, TABLE_FOOTNOTE, TABLE_WRAP, UNKNOWN));
    // Reference and value are siblings here, both directly under TABLE_FOOTNOTE. A "dd" there
    // needs no class, unlike the caption's "dd" under TABLE_WRAP.
    add(TaggedState("dt", "", "", MATCH_WHOLE, TABLE_FOOTNOTE_REF, TABLE_FOOTNOTE, UNKNOWN));
    add(TaggedState("dd", "", "", MATCH_WHOLE, TABLE_FOOTNOTE_VALUE, TABLE_FOOTNOTE, UNKNOWN));
}

void RscMappedTaggedStateStore::init()
{
    // The wrapper anchor closes only while a table is current.
    add(TaggedState("a", "name", "tab", MATCH_PREFIX, TABLE_WRAP, BODY, TABLE));
    add(TaggedState("span", "id", "tab", MATCH_PREFIX, TABLE_CAPTION, TABLE_WRAP, UNKNOWN));
    add(TaggedState("tfoot", "", "", MATCH_WHOLE, TABLE_FOOTNOTE, TABLE, UNKNOWN));
    add(TaggedState("th", "", "", MATCH_WHOLE, TABLE_FOOTNOTE_VALUE, TABLE_FOOTNOTE, UNKNOWN));
    // The same anchor pattern opens the wrapper under BODY; inside a footnote it marks the
    // reference. Here the reference lies within the value, so the value's state is current again
    // once the anchor ends.
    add(TaggedState("a", "name", "tab", MATCH_PREFIX, TABLE_FOOTNOTE_REF, TABLE_FOOTNOTE_VALUE, UNKNOWN));
}

void MappedTaggedStateStoreBase::init()
{
    // Makes a repeated init replace the stores instead of appending a second set.
    destroy();
    // The position in the list is the publisher's number that get uses as index, so these lines
    // must keep the order of the PublisherType values.
    mStores.push_back(new BaseMappedTaggedStateStore());
    mStores.push_back(new AcsMappedTaggedStateStore());
    mStores.push_back(new ElsevierMappedTaggedStateStore());
    mStores.push_back(new RscMappedTaggedStateStore());
}

void MappedTaggedStateStoreBase::destroy()
{
    for (BaseMappedTaggedStateStore* store : mStores)
        delete store;
    // Without this, a second destroy would delete the same stores again.
    mStores.clear();
}

// Returns null for a number without a store, which includes every number before init. The store
// still belongs to this object, so the pointer must not be used after destroy.
const MappedTaggedStateStore* MappedTaggedStateStoreBase::get(PublisherType publisher) const
{
    const int index = static_cast<int>(publisher);
    if (index < 0 || index >= static_cast<int>(mStores.size()))
        return nullptr;
    return mStores[static_cast<size_t>(index)];
}

MappedTaggedStateStoreBase* MappedTaggedStateStoreBaseFactory::mpMappedTaggedStateStoreBase = nullptr;

// Builds the stores on the first call and returns the same object until destroy. There is no
// locking, so calls from several threads must be kept apart by the caller.
MappedTaggedStateStoreBase* MappedTaggedStateStoreBaseFactory::create()
{
    if (!mpMappedTaggedStateStoreBase) {
        mpMappedTaggedStateStoreBase = new MappedTaggedStateStoreBase();
        mpMappedTaggedStateStoreBase->init();
    }
    return mpMappedTaggedStateStoreBase;
}

void MappedTaggedStateStoreBaseFactory::destroy()
{
    delete mpMappedTaggedStateStoreBase;
    // Resetting the pointer lets a later create start afresh and makes a second destroy harmless.
    // Stores obtained earlier must not be used any more.
    mpMappedTaggedStateStoreBase = nullptr;
}

// Counts text only when it stands directly in a "title" tag. The phrase may appear anywhere in it,
// but must be spelled exactly and lie within the one run of text passed in.
PublisherType PublisherCalculator::calcPublisher(const std::string& tag, const std::string& text)
{
    if (StringHandler::caseCompare(tag, "title") != 0)
        return PUBLISHER_UNKNOWN;
    if (text.find("ACS Publications") != std::string::npos)
        return PUBLISHER_ACS;
    if (text.find("RSC Publishing") != std::string::npos)
        return PUBLISHER_RSC;
    return PUBLISHER_UNKNOWN;
}

PublisherType PublisherCalculator::calcPublisher(const std::string& tag, const std::string& attribute,
                                                 const std::string& value)
{
    // Tag, attribute and whole value all have to fit, so the same class on another tag, or with a
    // second class beside it, is not taken as a sign.
    if (StringHandler::caseCompare(tag, "span") == 0 && StringHandler::caseCompare(attribute, "class") == 0 &&
        StringHandler::caseCompare(value, "spElsevierPubIcon") == 0)
        return PUBLISHER_ELSEVIER;
    return PUBLISHER_UNKNOWN;
}

} // namespace Html
} // namespace Plugins
