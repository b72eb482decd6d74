/*
 * Checks the table model: one table with its columns, current row, caption and footnotes, and the
 * store that collects finished tables. A table holds one row at a time: incRowId() counts a row,
 * addRowItem() and setRowItem() fill it, write() prints it and clearRow() empties it for the next.
 * Several results depend on the order of calls, such as the place of the caption and the pairing
 * of footnotes. The tests therefore replay short call sequences on new tables and compare what the
 * getters or the printed lines give.
 */
#include "plugins/htmltables/tablemodel/Table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace TalvoCore::Document;

namespace {

// Copies the cells out of the iterator pair so that whole rows can be compared at once. Both calls
// of getRow() have to reach the same row, or the two iterators would not form a range.
std::vector<std::string> cells(const Table& table)
{
    return std::vector<std::string>(table.getRow().elements().first, table.getRow().elements().second);
}

std::string headerLine(const Table& table)
{
    std::ostringstream out;
    table.getHeader().write(out);
    return out.str();
}

std::string rowLine(const Table& table)
{
    std::ostringstream out;
    table.getRow().write(out);
    return out.str();
}

} // namespace

TEST(TableModelTest, SetRowItemReplacesInsideRowAndAppendsOtherwise)
{
    struct Case {
        int index;
        std::vector<std::string> expected;
    };
    // The row starts with two cells, so the indexes 0 and 1 replace. Any other index appends
    // exactly one cell: 5 gives a third cell and no empty ones in between, and -1 appends as well.
    const std::vector<Case> cases = {
        {1, {"a", "new"}},
        {0, {"new", "b"}},
        {2, {"a", "b", "new"}},
        {5, {"a", "b", "new"}},
        {-1, {"a", "b", "new"}},
    };
    for (const Case& c : cases) {
        Table table;
        table.addRowItem("a");
        table.addRowItem("b");
        table.setRowItem(c.index, "new");
        EXPECT_EQ(c.expected, cells(table)) << "index " << c.index;
    }
}

TEST(TableModelTest, FootnoteMarksAndTextsPairInEitherOrder)
{
    struct Item {
        bool isRef;
        const char* text;
    };
    struct Case {
        std::vector<Item> calls;
        std::vector<std::pair<std::string, std::string>> expected; // ref, value
    };
    // A mark or text completes the last footnote if that part is still open there, otherwise it
    // starts a new one. With a, one, two the first text completes a, and the second finds nothing
    // open and gets a footnote with an empty mark.
    const std::vector<Case> cases = {
        {{{false, "text"}, {true, "a"}}, {{"a", "text"}}},
        {{{true, "a"}, {false, "text"}}, {{"a", "text"}}},
        {{{true, "a"}, {true, "b"}}, {{"a", ""}, {"b", ""}}},
        {{{true, "a"}, {false, "one"}, {false, "two"}}, {{"a", "one"}, {"", "two"}}},
        {{{true, "a"}, {false, "one"}, {true, "b"}, {false, "two"}}, {{"a", "one"}, {"b", "two"}}},
    };
    for (size_t n = 0; n < cases.size(); ++n) {
        Table table;
        EXPECT_FALSE(table.hasFootnote());
        for (const Item& item : cases[n].calls) {
            if (item.isRef)
                table.setFootnoteRef(item.text);
            else
                table.setFootnoteValue(item.text);
        }
        const TableFootnote& footnotes = table.getFootnote();
        // The check has to stop the test on a mismatch, because the loop below runs over the
        // footnotes and uses the same index for the expected pairs.
        ASSERT_EQ(static_cast<int>(cases[n].expected.size()), footnotes.size()) << "case " << n;
        for (int i = 0; i < footnotes.size(); ++i) {
            // Ids count from 1 while get() counts from 0.
            EXPECT_EQ(i + 1, footnotes.get(i).getId()) << "case " << n;
            EXPECT_EQ(cases[n].expected[i].first, footnotes.get(i).getRef()) << "case " << n;
            EXPECT_EQ(cases[n].expected[i].second, footnotes.get(i).getValue()) << "case " << n;
        }
    }
}

TEST(TableModelTest, CaptionIsAboveOnlyBeforeTheFirstBodyRow)
{
    Table table;
    EXPECT_EQ(0, table.getRowId());
    EXPECT_FALSE(table.hasRow());
    table.setCaption("before");
    EXPECT_TRUE(table.isCaptionAbove());
    table.incRowId();
    table.incRowId();
    // A second caption replaces the text and decides the position anew. Two rows have been counted
    // by now, so the caption no longer stands above the table.
    table.setCaption("after");
    EXPECT_FALSE(table.isCaptionAbove());
    EXPECT_EQ("after", table.getCaption());
    // The count follows the calls of incRowId() alone, as no cell was ever added.
    EXPECT_EQ(2, table.rowCount());
}

TEST(TableModelTest, StoreNumbersAndNamesTables)
{
    TableStore store;
    for (int i = 0; i < 3; ++i) {
        Table table;
        table.setId(40 + i); // the store renumbers
        store.add(table);
    }
    // The ids 40, 41 and 42 set above must have become 1, 2 and 3 in the order of adding, and the
    // names are built from the new ids, such as Table1.
    int expected = 1;
    for (auto it = store.elements().first; it != store.elements().second; ++it, ++expected) {
        EXPECT_EQ(expected, it->getId());
        EXPECT_EQ("Table" + std::to_string(expected), it->getName());
    }
    store.clear();
    EXPECT_TRUE(store.empty());
}

TEST(TableModelTest, ColumnsAreNumberedAndOutOfRangeGivesNullColumn)
{
    Table table;
    table.addColumn(TableColumn("A", ""));
    table.addColumn(TableColumn("B", "s"));
    table.addColumn(TableColumn("C", ""));
    EXPECT_EQ(3, table.columnCount());
    EXPECT_EQ(3, table.getColumn(2).getId());
    EXPECT_TRUE(table.hasColumn(2));
    EXPECT_FALSE(table.hasColumn(3));
    // An index out of range gives a reference to a null column instead of failing. Callers tell it
    // by its id of -1 or ask hasColumn() first.
    const TableColumn& null = table.getColumn(7);
    EXPECT_EQ(-1, null.getId());
    EXPECT_TRUE(null.getName().empty());
    EXPECT_TRUE(null.getSubName().empty());
    EXPECT_EQ(-1, table.getColumn(-1).getId());
}

TEST(TableModelTest, HeaderAndRowLines)
{
    Table table;
    EXPECT_EQ("", headerLine(table));
    EXPECT_EQ("", rowLine(table));

    table.addColumn(TableColumn("A", ""));
    table.addColumn(TableColumn("B", "s"));
    // A bar stands before, between and after the columns, and a sub name follows its column after
    // a comma. Column A has an empty sub name, so its comma is left out too.
    EXPECT_EQ(" | A | B,s |\n", headerLine(table));

    table.incRowId();
    EXPECT_EQ("", rowLine(table)) << "a row without cells prints nothing";
    table.addRowItem("1");
    table.addRowItem("x y");
    // The line begins with the row id and a colon, and bars stand only between the cells, unlike
    // in the header line.
    EXPECT_EQ("1: 1 | x y\n", rowLine(table));
    table.clearRow();
    EXPECT_EQ(1, table.getRowId()) << "clearing keeps the row id";
    EXPECT_FALSE(table.hasRowItem(0));
}
