/*
 * Feeds hand-made token events straight into the reader's state machine, without a tokenizer or a
 * page file, and checks its states, the table model and the database. Small helpers build token
 * lists that are joined with + and passed to feed(), which turns each token into one call on the
 * reader. The fixture enters the document before the first token, and a test can feed several
 * lists in turn because the reader keeps its open elements between calls. A table reaches the
 * database only when its end tag is fed, so database checks come after that.
 */
#include "plugins/htmltables/HtmlReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "HtmlTestSupport.h"

using namespace Plugins::Html;
using TalvoCore::Document::Table;
using TalvoCore::Document::TableStore;

namespace {

// One token event: '<' start, '@' attribute, 't' text, '>' end.
struct Token {
    // Decides how the other two fields are read. Only '@' uses value, and for 't' the text itself
    // is in name.
    char kind;
    std::string name;
    std::string value;
};

Token S(const std::string& name) { return {'<', name, ""}; }
Token A(const std::string& name, const std::string& value) { return {'@', name, value}; }
Token T(const std::string& text) { return {'t', text, ""}; }
Token E(const std::string& name) { return {'>', name, ""}; }

// Takes the left side by value and appends to that copy, so a list such as body or caption can be
// used again. Operands have to be written as std::vector<Token>{...}, because a bare brace list
// cannot stand beside an operator.
std::vector<Token> operator+(std::vector<Token> a, const std::vector<Token>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Skeleton of an ACS page up to the open table of one table wrapper.
std::vector<Token> acsTable()
{
    // The title text is what identifies the publisher, and the class attribute is what makes the
    // div a table wrapper. Head and title are closed again, so html, body, div and table are left
    // open.
    return {S("html"), S("head"), S("title"), T("Article - ACS Publications"), E("title"), E("head"),
            S("body"), S("div"),  A("class", "NLM_table-wrap"), S("table")};
}

std::vector<Token> cell(const std::string& tag, const std::string& text, const char* colspan = nullptr)
{
    // The attribute has to come right after its start tag and before the text, as the tokenizer
    // delivers it. A null colspan leaves the attribute out altogether, which differs from an empty
    // value.
    std::vector<Token> tokens = {S(tag)};
    if (colspan)
        tokens.push_back(A("colspan", colspan));
    tokens.push_back(T(text));
    tokens.push_back(E(tag));
    return tokens;
}

class HtmlReaderTokenTest : public HtmlTest::ScratchDirTest {
protected:
    void SetUp() override
    {
        // The base class goes first: it closes old connections and changes to the empty directory
        // in which the database will be created.
        ScratchDirTest::SetUp();
        mReader.setTableStore(&mStore);
        mReader.enterDocument();
    }

    void feed(const std::vector<Token>& tokens)
    {
        for (const Token& t : tokens) {
            switch (t.kind) {
            case '<': mReader.startElement(t.name.c_str()); break;
            case '@': mReader.attribute(t.name.c_str(), t.value.c_str()); break;
            case 't': mReader.characters(t.name.c_str()); break;
            default: mReader.endElement(t.name.c_str()); break;
            }
        }
    }

    std::vector<std::string> cells()
    {
        // Reads the row collected last. It can still be read after the row's end tag, until
        // another row starts, so tests call this after feeding E("tr").
        const Table& table = mStore.last();
        return std::vector<std::string>(table.getRow().elements().first, table.getRow().elements().second);
    }

    // Declared before the reader, which holds its address, and so destroyed after it.
    TableStore mStore;
    HtmlReaderImp mReader;
};

} // namespace

TEST_F(HtmlReaderTokenTest, BodyCellColspanRepeatsOrDropsTheCell)
{
    struct Case {
        const char* colspan;
        std::vector<std::string> expected;
    };
    // The number is read from the front: a leading blank, a plus sign and trailing text are
    // accepted, so " 2x" counts as 2. Zero, a negative number and text without a number all drop
    // the cell, which leaves only "b".
    const std::vector<Case> cases = {
        {nullptr, {"a", "b"}},   {"2", {"a", "a", "b"}},    {" 2x", {"a", "a", "b"}},
        {"+3", {"a", "a", "a", "b"}}, {"0", {"b"}},          {"-1", {"b"}},
        {"abc", {"b"}},
    };
    feed(acsTable() + std::vector<Token>{S("tbody")});
    for (const Case& c : cases) {
        feed({S("tr")});
        feed(cell("td", "a", c.colspan) + cell("td", "b") + std::vector<Token>{E("tr")});
        EXPECT_EQ(c.expected, cells()) << "colspan " << (c.colspan ? c.colspan : "none");
    }
    // Each case feeds one row into the same table, so the row number ends at the number of cases,
    // even where a cell was dropped.
    EXPECT_EQ(static_cast<int>(cases.size()), mStore.last().getRowId());
}

TEST_F(HtmlReaderTokenTest, HugeColspanIsCapped)
{
    feed(acsTable() + std::vector<Token>{S("tbody"), S("tr")} + cell("td", "a", "2147483647") +
         std::vector<Token>{E("tr")});
    // The span asks for 2147483647 copies. The reader stops at 1000, which keeps the memory for
    // one cell bounded.
    EXPECT_EQ(1000u, cells().size());
}

TEST_F(HtmlReaderTokenTest, HeaderRowsGiveNamesSubNamesAndExtraColumns)
{
    feed(acsTable() + std::vector<Token>{S("thead"), S("tr")} + cell("th", "A") + cell("th", "B", "2") +
         std::vector<Token>{E("tr"), S("tr")} + cell("th", "x") + cell("th", "y") + cell("th", "z") +
         cell("th", "w") + std::vector<Token>{E("tr"), E("thead")});
    const Table& table = mStore.last();
    ASSERT_EQ(4, table.columnCount());
    // The first header row gives the names A, B, B, since the span of 2 repeats B. The second row
    // fills the sub-names x, y, z from the left, and its fourth cell has no column above it, so it
    // becomes a new column named w without a sub-name.
    const std::vector<std::pair<std::string, std::string>> expected = {{"A", "x"}, {"B", "y"}, {"B", "z"}, {"w", ""}};
    for (int i = 0; i < 4; ++i) {
        // Column ids count from 1 while getColumn() counts from 0.
        EXPECT_EQ(i + 1, table.getColumn(i).getId());
        EXPECT_EQ(expected[i].first, table.getColumn(i).getName());
        EXPECT_EQ(expected[i].second, table.getColumn(i).getSubName());
    }
    EXPECT_EQ(2, table.getHeader().getRowCount());
    // A table's statements are committed at its end.
    feed({E("table"), E("div")});
    EXPECT_NE(std::string::npos, sqlite(".schema Table1").find("Column4 varchar(100)"));
}

TEST_F(HtmlReaderTokenTest, CaptionPositionFollowsTheFirstBodyRow)
{
    const std::vector<Token> caption = {S("div"), A("class", "NLM_caption"), T("Table 1. "), S("b"), T("Data"),
                                        E("b"), E("div")};
    const std::vector<Token> body = std::vector<Token>{S("tbody"), S("tr")} + cell("td", "1") +
                                    std::vector<Token>{E("tr"), E("tbody"), E("table")};
    // Caption after the rows: it is a sibling of the table inside the wrapper.
    feed(acsTable() + body + caption + std::vector<Token>{E("div")});
    // The text before and inside the b element is joined into one caption.
    EXPECT_EQ("Table 1. Data", mStore.last().getCaption());
    EXPECT_FALSE(mStore.last().isCaptionAbove());

    // The first wrapper is closed, so this div opens a second one in the same document. Here the
    // caption is fed before the table, and therefore before its first body row.
    feed({S("div"), A("class", "NLM_table-wrap")});
    feed(caption + std::vector<Token>{S("table")} + body);
    EXPECT_EQ(2, mStore.last().getId());
    EXPECT_TRUE(mStore.last().isCaptionAbove());
}

TEST_F(HtmlReaderTokenTest, InlineAndUnclosedElementsInsideACell)
{
    feed(acsTable() + std::vector<Token>{S("tbody"), S("tr"), S("td"), S("b"), T("x"), E("b"), T("y"), E("td")});
    // The text inside the b element and the text after it make one cell, not two.
    EXPECT_EQ(std::vector<std::string>{"xy"}, cells());
    EXPECT_EQ(TABLE_BODY_ROW, mReader.getState());

    // A paragraph never closed is dropped at the cell's end tag.
    feed({S("td"), S("p"), T("z"), E("td")});
    // The same row is still open, so the new cell is added after "xy".
    EXPECT_EQ((std::vector<std::string>{"xy", "z"}), cells());
    EXPECT_EQ(TABLE_BODY_ROW, mReader.getState());
    EXPECT_EQ(TABLE_BODY_ROW, mReader.getTaggedState());
}

TEST_F(HtmlReaderTokenTest, StrayEndTagReachesTheStateButClosesNothing)
{
    // No span is open here, so its end tag matches nothing on the tag stack. The event still
    // reaches the cell's state, which stores "v", while td stays open until its own end tag.
    feed(acsTable() + std::vector<Token>{S("tbody"), S("tr"), S("td"), T("v"), E("span")});
    EXPECT_EQ(TABLE_BODY_CELL, mReader.getState());
    EXPECT_EQ(std::vector<std::string>{"v"}, cells()) << "the cell parser saw an end event";
    feed({E("td")});
    EXPECT_EQ(TABLE_BODY_ROW, mReader.getState());
}

TEST_F(HtmlReaderTokenTest, RowDirectlyInTableOpensNoState)
{
    feed(acsTable() + std::vector<Token>{S("tr")});
    EXPECT_EQ(TABLE, mReader.getState());
    // Without a table body around the row, its cell is ignored and no row is counted.
    feed(cell("td", "1") + std::vector<Token>{E("tr")});
    EXPECT_EQ(0, mStore.last().getRowId());
    EXPECT_TRUE(cells().empty());
}

TEST_F(HtmlReaderTokenTest, RscWrapperAnchorStaysOpenUntilTheEnd)
{
    feed({S("html"), S("head"), S("title"), T("Article - RSC Publishing"), E("title"), E("head"), S("body"),
          S("a"), A("name", "tab1"), E("a")});
    EXPECT_EQ(PUBLISHER_RSC, mReader.getPublisher());
    EXPECT_EQ(TABLE_WRAP, mReader.getState());
    feed({S("table"), S("tbody"), E("tbody"), E("table"), E("body"), E("html")});
    // The anchor's own end tag did not close the wrapper, and neither do those of body and html,
    // so the state is unchanged after the whole page.
    EXPECT_EQ(TABLE_WRAP, mReader.getState());
    EXPECT_EQ(1, mStore.size());
}

TEST_F(HtmlReaderTokenTest, PublisherIsFixedByTheFirstRecognition)
{
    feed({S("html"), S("body"), S("span"), A("class", "spElsevierPubIcon"), E("span"), S("title"),
          T("ACS Publications"), E("title")});
    // The title names another publisher but comes after the icon, so it has no effect.
    EXPECT_EQ(PUBLISHER_ELSEVIER, mReader.getPublisher());
}

TEST_F(HtmlReaderTokenTest, TwoTablesGetTheirOwnSqlTables)
{
    const std::vector<Token> header = std::vector<Token>{S("thead"), S("tr")} + cell("th", "H") +
                                      std::vector<Token>{E("tr"), E("thead")};
    const std::vector<Token> end = {E("table"), E("div")};
    feed(acsTable() + header + end);
    feed(std::vector<Token>{S("div"), A("class", "NLM_table-wrap"), S("table")} + header);
    EXPECT_EQ(2, mStore.size());
    EXPECT_EQ("Table2", mStore.last().getName());
    // The open table is not in the database before its end.
    EXPECT_EQ("Table1\n", tableNames());
    feed(end);
    EXPECT_EQ("Table1\nTable2\n", tableNames());
}

TEST_F(HtmlReaderTokenTest, DiagnosticsListStacksFromTheTop)
{
    feed(acsTable());
    std::ostringstream states;
    mReader.writeStateStack(states);
    EXPECT_EQ("State stack:\n    TABLE\n    TABLE_WRAP\n    BODY\n    HTML\n    DOCUMENT\n", states.str());
    std::ostringstream tags;
    mReader.writeTagStack(tags);
    // Each tag is listed with the state it opened and then the state below it, so div shows
    // TABLE_WRAP over BODY. Head and title are already closed and do not appear.
    EXPECT_EQ("Tag stack:\n    table : TABLE, TABLE_WRAP\n    div : TABLE_WRAP, BODY\n    body : BODY, HTML\n"
              "    html : HTML, DOCUMENT\n",
              tags.str());
}
