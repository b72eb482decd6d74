/*
 * Turns the events of a table page into changes of the reader's last table and into database
 * writes. The start of a table adds it to the store and opens its transaction, the end of the head
 * writes the header, the end of a body row writes that row, and the end of the table commits. Cell
 * parsers share the column index held by their row parser, so a row must start before its cells
 * do.
 */
#include "plugins/htmltables/StateParsers.h"

#include <sstream>

#include "plugins/htmltables/HtmlReader.h"
#include "plugins/htmltables/TableDbStreamer.h"
#include "plugins/htmltables/tablemodel/Table.h"
#include "utility/StringHandlers.h"
#include "utility/TimeoutHandler.h"

using TalvoCore::Document::Table;
using TalvoCore::Document::TableColumn;
using TalvoCore::Document::TableDbStreamer;

namespace Plugins {
namespace Html {

namespace {

// Browsers cap colspan at 1000 too; a larger value would only flood the row.
const int kMaxColspan = 1000;

} // namespace

bool BaseStateParser::hasTable() const { return mpReader && mpReader->hasTable(); }

Table& BaseStateParser::getTable() const { return mpReader->getTable(); }

void DocumentStateParser::startElement()
{
    if (getReader() && getReader()->getTableStore())
        getReader()->getTableStore()->clear();
}

void TableWrapStateParser::startElement()
{
    if (!getReader() || !getReader()->getTableStore())
        return;
    Utility::Handlers::TimeoutMutex::throwIfStopping();
    // The new table has to be in the store first, because getTable() returns the store's last
    // table.
    getReader()->getTableStore()->add(Table());
    TableDbStreamer::beginTable();
    // The name may hold rows of an earlier run that this page never replaces.
    TableDbStreamer::dropTable(getTable());
}

void TableWrapStateParser::endElement()
{
    TableDbStreamer::commitTable();
}

void TableCaptionStateParser::endElement()
{
    if (hasTable())
        getTable().setCaption(mItem);
}

void TableHeadStateParser::endElement()
{
    if (!hasTable())
        return;
    Table& table = getTable();
    std::ostringstream line;
    table.getHeader().write(line);
    TableDbStreamer::echo(line.str());
    TableDbStreamer::writeHeader(table);
}

void SpanningCellStateParser::startElement()
{
    // The same parser object serves one cell after another, so a span left from the previous cell
    // must not carry over.
    mColspan = 1;
    mItem.clear();
}

void SpanningCellStateParser::attribute(const char* name, const char* value)
{
    if (Utility::Handlers::StringHandler::caseCompare(name, "colspan") == 0)
    {
        mColspan = Utility::Converters::StringConverter::convertToInt(value);
        if (mColspan > kMaxColspan)
            mColspan = kMaxColspan;
    }
}

void TableHeadCellStateParser::endElement()
{
    if (!hasTable())
        return;
    Table& table = getTable();
    // A cell with colspan 2 puts its text in two neighbouring columns and moves the index on by 2.
    // A span of 0 or less adds nothing and leaves the index where it was.
    for (int i = 0; i < mColspan; ++i) {
        const int index = mpRowParser->getColumnIndex();
        if (table.hasColumn(index)) {
            // The row id is still 0 during the first header row, as it is raised only when a row
            // ends. Later rows therefore set the sub name of a column that exists already.
            if (mpRowParser->getRowId() != 0) {
                table.getColumn(index).setSubName(mItem);
                table.setHeaderRowCount(2);
            } else {
                table.getColumn(index).setName(mItem);
            }
        } else {
            table.addColumn(TableColumn(mItem, std::string()));
        }
        mpRowParser->incColumnIndex();
    }
}

void TableBodyStateParser::startElement()
{
    if (hasTable())
        getTable().reserveRow(getTable().columnCount());
}

void TableBodyRowStateParser::startElement()
{
    Utility::Handlers::TimeoutMutex::throwIfStopping();
    mColumnIndex = 0;
    if (!hasTable())
        return;
    // Cells of the previous row are removed here, so a shorter row cannot inherit its last values.
    getTable().clearRow();
    getTable().incRowId();
}

void TableBodyRowStateParser::endElement()
{
    if (!hasTable())
        return;
    Table& table = getTable();
    std::ostringstream line;
    table.getRow().write(line);
    TableDbStreamer::echo(line.str());
    TableDbStreamer::writeRow(table);
}

void TableBodyCellStateParser::endElement()
{
    if (!hasTable())
        return;
    Table& table = getTable();
    // A spanned value is repeated in each column it covers, which keeps later cells under their
    // own headers.
    for (int i = 0; i < mColspan; ++i) {
        table.setRowItem(mpRowParser->getColumnIndex(), mItem);
        mpRowParser->incColumnIndex();
    }
}

void TableFootnoteRefStateParser::endElement()
{
    if (hasTable())
        getTable().setFootnoteRef(mItem);
}

void TableFootnoteValueStateParser::endElement()
{
    if (hasTable())
        getTable().setFootnoteValue(mItem);
}

} // namespace Html
} // namespace Plugins
