/*
 * Checks how tags of an HTML page are mapped to table states under the rules of one publisher, and
 * how the publisher is recognised. The lookup tests get a base from the factory, ask it for the
 * store of a publisher, and ask that store what a parent state, a tag and one attribute lead to.
 * The answer is a TaggedState, which carries the new state together with its parent and end state.
 * Both tests finish with the store pointers before they call destroy() on the factory. The tests
 * of matching, state names and publisher detection need no factory.
 */
#include "plugins/htmltables/PublisherRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Plugins::Html;

namespace {

// One question to a store with its answer. Empty strings for attribute and value stand for a tag
// without an attribute, and UNKNOWN as the expected state means that no rule applied.
struct LookupCase {
    PublisherType publisher;
    StateType parent;
    const char* tag;
    const char* attribute;
    const char* value;
    StateType expected;
};

} // namespace

TEST(PublisherRulesTest, LookupFollowsThePublishersRules)
{
    // The parent state counts as much as the tag: the id tblfn1 gives TABLE_WRAP under BODY but
    // TABLE_FOOTNOTE under TABLE_WRAP. ACS compares the whole class value, so the extra word in
    // "NLM_table-wrap wide" prevents a match, while for Elsevier it is enough that the id begins
    // with tbl.
    const std::vector<LookupCase> cases = {
        // Generic skeleton, in every store.
        {PUBLISHER_UNKNOWN, DOCUMENT, "html", "", "", HTML},
        {PUBLISHER_UNKNOWN, HTML, "body", "", "", BODY},
        {PUBLISHER_RSC, TABLE_BODY_ROW, "td", "", "", TABLE_BODY_CELL},
        {PUBLISHER_ACS, TABLE, "tr", "", "", UNKNOWN},
        // No table wrapper without a recognised publisher.
        {PUBLISHER_UNKNOWN, BODY, "div", "class", "NLM_table-wrap", UNKNOWN},
        // ACS: whole value, any case.
        {PUBLISHER_ACS, BODY, "div", "class", "NLM_table-wrap", TABLE_WRAP},
        {PUBLISHER_ACS, BODY, "DIV", "CLASS", "nlm_TABLE-wrap", TABLE_WRAP},
        {PUBLISHER_ACS, BODY, "div", "class", "NLM_table-wrap wide", UNKNOWN},
        {PUBLISHER_ACS, BODY, "div", "class", "", UNKNOWN},
        {PUBLISHER_ACS, BODY, "div", "", "", UNKNOWN},
        {PUBLISHER_ACS, TABLE_WRAP, "div", "class", "NLM_caption", TABLE_CAPTION},
        {PUBLISHER_ACS, TABLE_FOOTNOTE_REF, "p", "class", "last", TABLE_FOOTNOTE_VALUE},
        // Elsevier: id prefixes.
        {PUBLISHER_ELSEVIER, BODY, "dl", "id", "tbl1", TABLE_WRAP},
        {PUBLISHER_ELSEVIER, BODY, "dl", "id", "TBL2", TABLE_WRAP},
        {PUBLISHER_ELSEVIER, BODY, "dl", "id", "tblfn1", TABLE_WRAP},
        {PUBLISHER_ELSEVIER, TABLE_WRAP, "dl", "id", "tblfn1", TABLE_FOOTNOTE},
        {PUBLISHER_ELSEVIER, BODY, "dl", "id", "tb", UNKNOWN},
        {PUBLISHER_ELSEVIER, TABLE_FOOTNOTE, "dt", "", "", TABLE_FOOTNOTE_REF},
        {PUBLISHER_ELSEVIER, TABLE_FOOTNOTE, "dd", "class", "any", TABLE_FOOTNOTE_VALUE},
        // RSC.
        {PUBLISHER_RSC, BODY, "a", "name", "tab3", TABLE_WRAP},
        {PUBLISHER_RSC, TABLE, "tfoot", "", "", TABLE_FOOTNOTE},
        {PUBLISHER_RSC, TABLE_FOOTNOTE_VALUE, "a", "name", "tab1fna", TABLE_FOOTNOTE_REF},
        {PUBLISHER_RSC, BODY, "a", "href", "tab3", UNKNOWN},
    };
    MappedTaggedStateStoreBase* base = MappedTaggedStateStoreBaseFactory::create();
    for (const LookupCase& c : cases) {
        const MappedTaggedStateStore* store = base->get(c.publisher);
        ASSERT_NE(nullptr, store);
        const TaggedState found = store->get(c.parent, c.tag, c.attribute, c.value);
        EXPECT_EQ(c.expected, found.getState())
            << "publisher " << c.publisher << " in " << getStateName(c.parent) << ": " << c.tag << " " << c.attribute
            << "=" << c.value;
        // The tag comes back as it was asked for, even when no rule applied: "DIV" matches a rule
        // in spite of its case and is still returned as "DIV".
        EXPECT_EQ(c.tag, found.getTag());
    }
    MappedTaggedStateStoreBaseFactory::destroy();
}

TEST(PublisherRulesTest, RscWrapperClosesOnlyInsideATable)
{
    const MappedTaggedStateStore* rsc = MappedTaggedStateStoreBaseFactory::create()->get(PUBLISHER_RSC);
    const TaggedState wrap = rsc->get(BODY, "a", "name", "tab1");
    EXPECT_EQ(TABLE_WRAP, wrap.getState());
    EXPECT_EQ(BODY, wrap.getParentState());
    // The rule is found under BODY but carries TABLE as its end state, so code that handles
    // closing tags can't assume that the parent and the end state agree.
    EXPECT_EQ(TABLE, wrap.getEndState());
    // A lookup without a matching rule still returns an object, with UNKNOWN in its states, so
    // callers test the state and not a pointer.
    const TaggedState none = rsc->get(BODY, "span", "", "");
    EXPECT_EQ(UNKNOWN, none.getParentState());
    EXPECT_EQ(UNKNOWN, none.getEndState());
    MappedTaggedStateStoreBaseFactory::destroy();
}

// A rule that names an attribute but no value matches nothing, not even a tag with the same empty
// value. This differs from a rule without an attribute, which looks at the tag alone.
TEST(PublisherRulesTest, RuleWithEmptyValueNeverMatches)
{
    const TaggedState rule("div", "class", "", TABLE_WRAP, BODY, UNKNOWN);
    EXPECT_FALSE(rule.match(TaggedState("div", "class", "", UNKNOWN, UNKNOWN, UNKNOWN)));
    EXPECT_FALSE(rule.match(TaggedState("div", "class", "x", UNKNOWN, UNKNOWN, UNKNOWN)));
    const TaggedState tagOnly("td", "", "", TABLE_BODY_CELL, TABLE_BODY_ROW, UNKNOWN);
    // The colspan plays no part because the rule names no attribute, and "TD" fits "td" because
    // case is ignored.
    EXPECT_TRUE(tagOnly.match(TaggedState("TD", "colspan", "2", UNKNOWN, UNKNOWN, UNKNOWN)));
    EXPECT_FALSE(tagOnly.match(TaggedState("th", "", "", UNKNOWN, UNKNOWN, UNKNOWN)));
}

TEST(PublisherRulesTest, StateNames)
{
    EXPECT_STREQ("DOCUMENT", getStateName(DOCUMENT));
    EXPECT_STREQ("HTML", getStateName(HTML));
    EXPECT_STREQ("TABLE_FOOTNOTE_VALUE", getStateName(TABLE_FOOTNOTE_VALUE));
    // Numbers that reach the enum through a cast must still give a printable name, so a negative
    // one may not be used as an index.
    for (int value : {17, 18, -1})
        EXPECT_STREQ("UNKNOWN", getStateName(static_cast<StateType>(value))) << value;
}

TEST(PublisherRulesTest, PublisherIsRecognisedFromTitleOrElsevierIcon)
{
    struct TextCase {
        const char* tag;
        const char* text;
        PublisherType expected;
    };
    // The tag is compared without regard to case, but the publisher's name in the text must have
    // its exact case. A title that holds both names gives ACS.
    const std::vector<TextCase> texts = {
        {"title", "Some article - ACS Publications", PUBLISHER_ACS},
        {"TITLE", "RSC Publishing - article", PUBLISHER_RSC},
        {"title", "ACS Publications and RSC Publishing", PUBLISHER_ACS},
        {"title", "acs publications", PUBLISHER_UNKNOWN},
        {"p", "ACS Publications", PUBLISHER_UNKNOWN},
    };
    for (const TextCase& c : texts)
        EXPECT_EQ(c.expected, PublisherCalculator::calcPublisher(c.tag, c.text)) << c.tag << ": " << c.text;

    struct AttributeCase {
        const char* tag;
        const char* attribute;
        const char* value;
        PublisherType expected;
    };
    // Here tag, attribute and value all ignore case. The value must fit as a whole, so an added
    // second class name gives PUBLISHER_UNKNOWN.
    const std::vector<AttributeCase> attributes = {
        {"span", "class", "spElsevierPubIcon", PUBLISHER_ELSEVIER},
        {"SPAN", "Class", "SPELSEVIERPUBICON", PUBLISHER_ELSEVIER},
        {"div", "class", "spElsevierPubIcon", PUBLISHER_UNKNOWN},
        {"span", "id", "spElsevierPubIcon", PUBLISHER_UNKNOWN},
        {"span", "class", "spElsevierPubIcon big", PUBLISHER_UNKNOWN},
    };
    for (const AttributeCase& c : attributes)
        EXPECT_EQ(c.expected, PublisherCalculator::calcPublisher(c.tag, c.attribute, c.value))
            << c.tag << " " << c.attribute << "=" << c.value;
}
