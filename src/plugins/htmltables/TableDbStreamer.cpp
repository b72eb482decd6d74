/*
 * Writes table models to SQLite and reads them back through SOCI. The static streamer opens one
 * writer and one reader connection on first use, hands the current table to one of them and
 * forwards the call. Between beginTable() and commitTable() the writer's statements share one
 * transaction; outside that span, writing a header or a row opens its own. Statement text is built
 * in a stream shared by the methods of a connection, so it is emptied before each statement.
 */
#include "plugins/htmltables/TableDbStreamer.h"

#include <iostream>
#include <memory>
#include <utility>

#include <soci/soci.h>

#include "plugins/htmltables/tablemodel/Table.h"
#include "utility/StringHandlers.h"

namespace TalvoCore {
namespace Document {

namespace {

// The text as an SQL string literal, for the echo only.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        out += c;
        // SQL writes a quote inside a literal as two, so O'Brien becomes 'O''Brien'.
        if (c == '\'')
            out += '\'';
    }
    out += "'";
    return out;
}

} // namespace

const char* const TableDbStreamer::DatabaseName = "Tables";

TableDbWriter* TableDbStreamer::mpTableDbWriter = nullptr;
TableDbReader* TableDbStreamer::mpTableDbReader = nullptr;
std::string TableDbStreamer::mDatabasePath = TableDbStreamer::DatabaseName;
TableDbStreamer::EchoFunction TableDbStreamer::mEcho = TableDbStreamer::standardOutputEcho();

// The registrar is declared before the session and so is built first; the backend name must be
// registered by the time the session opens.
TableDbConnection::TableDbConnection(const std::string& databasePath)
    : mConnection(mRegistrar.getName(), TableDbStreamer::connectString(databasePath))
{
}

void TableDbConnection::resetSql()
{
    // clear() only resets the stream's error flags; the text itself goes with str().
    mSql.clear();
    mSql.str(std::string());
}

void TableDbConnection::echoAndExecute()
{
    const std::string text = mSql.str();
    TableDbStreamer::echo(text);
    mConnection << text;
}

const std::string& TableDbConnection::columnName(int columnId)
{
    // Id 3 gives "Column3". The returned reference is to a shared member that the next call
    // overwrites, so a caller keeping several names has to copy them.
    Utility::Handlers::StringHandler::printString(mColumnName, "Column%d", columnId);
    return mColumnName;
}

void TableDbWriter::beginTable()
{
    commitTable();
    mpTableTransaction.reset(new soci::transaction(mConnection));
}

void TableDbWriter::commitTable()
{
    if (!mpTableTransaction)
        return;
    // Ownership moves to a local first, so the member is empty even if commit() throws and a later
    // beginTable() does not meet the failed transaction again.
    std::unique_ptr<soci::transaction> transaction = std::move(mpTableTransaction);
    transaction->commit();
}

void TableDbWriter::rollbackTable()
{
    if (!mpTableTransaction)
        return;
    std::unique_ptr<soci::transaction> transaction = std::move(mpTableTransaction);
    transaction->rollback();
}

std::unique_ptr<soci::transaction> TableDbWriter::statementTransaction()
{
    // SQLite does not nest transactions, so null tells the caller that the table's own one is open
    // and that there is nothing to commit.
    if (mpTableTransaction)
        return nullptr;
    return std::unique_ptr<soci::transaction>(new soci::transaction(mConnection));
}

void TableDbWriter::dropTable()
{
    if (!mpTable)
        return;
    resetSql();
    mSql << "drop table if exists " << mpTable->getName();
    echoAndExecute();
}

void TableDbWriter::writeHeader()
{
    if (!mpTable || mpTable->columnCount() == 0)
        return;
    // Dropping and creating belong together: if the create fails outside an open table, this
    // transaction is destroyed uncommitted and the old table stays.
    std::unique_ptr<soci::transaction> transaction = statementTransaction();

    resetSql();
    mSql << "drop table if exists " << mpTable->getName();
    echoAndExecute();

    resetSql();
    mSql << "create table " << mpTable->getName() << " (Id integer not null, ";
    for (int i = 0; i < mpTable->columnCount(); ++i) {
        if (i > 0)
            mSql << ", ";
        // SQLite does not enforce the length of 100, so longer texts are stored whole.
        mSql << columnName(mpTable->getColumn(i).getId()) << " varchar(100)";
    }
    mSql << ")";
    echoAndExecute();

    if (transaction)
        transaction->commit();
}

void TableDbWriter::writeRow()
{
    if (!mpTable || mpTable->columnCount() == 0 || mpTable->getRow().empty())
        return;
    Table& table = *mpTable;
    const int headerColumns = table.columnCount();

    // A short row is padded; a long row gets the columns it needs.
    std::vector<std::string> values(table.getRow().elements().first, table.getRow().elements().second);
    // With 3 header columns, a row of 5 values gives 5 columns, the last two named Column4 and
    // Column5; a row of 2 values gives 3, the last value being empty.
    const int columns = std::max(headerColumns, static_cast<int>(values.size()));
    values.resize(static_cast<size_t>(columns));
    std::vector<std::string> names;
    for (int i = 0; i < columns; ++i)
        names.push_back(columnName(i < headerColumns ? table.getColumn(i).getId() : i + 1));

    std::unique_ptr<soci::transaction> transaction = statementTransaction();

    // Only columns beyond the header are added. Rows already stored hold null in them.
    for (int i = headerColumns; i < columns; ++i) {
        resetSql();
        mSql << "alter table " << table.getName() << " add column " << names[i] << " varchar(100)";
        echoAndExecute();
    }

    // Each entry starts with a comma because the Id comes first in all three lists. Two columns
    // give the placeholders ", :v1, :v2", after :v0 for the Id.
    std::string columnList;
    std::string placeholders;
    std::string literals;
    for (int i = 0; i < columns; ++i) {
        columnList += ", " + names[i];
        placeholders += ", :v" + std::to_string(i + 1);
        literals += ", " + quoted(values[i]);
    }
    int rowId = table.getRowId();

    // The echo shows the values inline; the statement binds them.
    resetSql();
    mSql << "insert into " << table.getName() << "(Id" << columnList << ") values(" << rowId << literals << ")";
    TableDbStreamer::echo(mSql.str());

    // Values are bound by position, so the row id must be exchanged first and the values in column
    // order. SOCI keeps references to these variables, which therefore have to live until
    // execute().
    soci::statement statement(mConnection);
    statement.exchange(soci::use(rowId));
    for (std::string& value : values)
        statement.exchange(soci::use(value));
    statement.alloc();
    statement.prepare("insert into " + table.getName() + "(Id" + columnList + ") values(:v0" + placeholders + ")");
    statement.define_and_bind();
    statement.execute(true);

    if (transaction)
        transaction->commit();

    // The model grows only after the statements have run, so an exception before this leaves its
    // header unchanged. Later rows of the same width then need no further columns.
    for (int i = headerColumns; i < columns; ++i)
        table.addColumn(TableColumn());
}

// Uses a connection separate from the writer's, so rows of a table not yet committed are not seen.
void TableDbReader::readRows()
{
    if (!mpTable)
        return;
    Table& table = *mpTable;
    soci::transaction transaction(mConnection);
    resetSql();
    mSql << "select * from " << table.getName();
    soci::rowset<soci::row> rows = (mConnection.prepare << mSql.str());
    for (const soci::row& row : rows) {
        const int size = static_cast<int>(row.size());
        if (size == 0)
            continue;
        // The Id column is found by name rather than position, and a result without one is
        // skipped.
        int idColumn = -1;
        for (int i = 0; i < size; ++i)
            if (row.get_properties(static_cast<std::size_t>(i)).get_name() == "Id")
                idColumn = i;
        if (idColumn < 0)
            continue;

        TableHeader& header = table.getHeader();
        // Fits the header to the width of the result, the Id column included. The columns to keep
        // are copied out before clear() removes them.
        if (header.size() > size) {
            std::vector<TableColumn> kept(header.elements().first, header.elements().first + size);
            header.clear();
            for (const TableColumn& column : kept)
                header.add(column);
        }
        while (header.size() < size)
            header.add(TableColumn());

        for (int i = 0; i < size; ++i)
            if (i != idColumn)
                table.setRowItem(i, row.get<std::string>(static_cast<std::size_t>(i)));
    }
    transaction.commit();
}

std::string TableDbStreamer::databasePath(const std::string& directory)
{
    // Both "out" and "out/" lead to "out/Tables".
    if (directory.empty())
        return DatabaseName;
    return directory.back() == '/' ? directory + DatabaseName : directory + "/" + DatabaseName;
}

std::string TableDbStreamer::connectString(const std::string& databasePath)
{
    // SOCI reads a string holding "=" as key=value pairs; a quoted value
    // keeps its "=" and blanks but ends at a quote before a blank, so such
    // a path is refused rather than read as another file.
    if (databasePath.find('=') == std::string::npos)
        return databasePath;
    if (databasePath.find('"') != std::string::npos)
        throw soci::soci_error("Cannot name the table database \"" + databasePath + "\" to SQLite");
    // The path a=b/Tables becomes db="a=b/Tables".
    return "db=\"" + databasePath + "\"";
}

void TableDbStreamer::setDatabaseDirectory(const std::string& directory)
{
    const std::string path = databasePath(directory);
    if (path == mDatabasePath)
        return;
    // Open connections still point at the old file, so they are closed; the next call that needs
    // one opens it at the new path through init().
    destroy();
    mDatabasePath = path;
}

void TableDbStreamer::setEcho(EchoFunction echo)
{
    mEcho = std::move(echo);
}

TableDbStreamer::EchoFunction TableDbStreamer::standardOutputEcho()
{
    return [](const std::string& line) { std::cout << line << std::endl; };
}

void TableDbStreamer::echo(const std::string& text)
{
    // Calling an empty std::function would throw.
    if (!mEcho)
        return;
    std::string::size_type start = 0;
    // "a\nb\n" is handed on as "a" and "b", with no empty line for the final line end. An empty
    // line in the middle is kept, and empty text echoes nothing.
    while (start < text.size()) {
        std::string::size_type end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        mEcho(text.substr(start, end - start));
        start = end + 1;
    }
}

void TableDbStreamer::init()
{
    if (!mpTableDbWriter)
        mpTableDbWriter = new TableDbWriter(mDatabasePath);
    if (!mpTableDbReader)
        mpTableDbReader = new TableDbReader(mDatabasePath);
}

void TableDbStreamer::destroy()
{
    // A table still open is rolled back with its transaction.
    delete mpTableDbWriter;
    // Null makes init() open a new connection later and lets destroy() be called again.
    mpTableDbWriter = nullptr;
    delete mpTableDbReader;
    mpTableDbReader = nullptr;
}

void TableDbStreamer::beginTable()
{
    init();
    mpTableDbWriter->beginTable();
}

void TableDbStreamer::commitTable()
{
    // Without a writer there can be no open table, so no database is opened just to commit.
    if (mpTableDbWriter)
        mpTableDbWriter->commitTable();
}

void TableDbStreamer::rollbackTable()
{
    if (mpTableDbWriter)
        mpTableDbWriter->rollbackTable();
}

void TableDbStreamer::dropTable(Table& table)
{
    init();
    // The connection keeps only a pointer, so the table is set again before each operation and
    // must outlive the call.
    mpTableDbWriter->setTable(&table);
    mpTableDbWriter->dropTable();
}

void TableDbStreamer::writeHeader(Table& table)
{
    init();
    mpTableDbWriter->setTable(&table);
    mpTableDbWriter->writeHeader();
}

void TableDbStreamer::writeRow(Table& table)
{
    init();
    mpTableDbWriter->setTable(&table);
    mpTableDbWriter->writeRow();
}

void TableDbStreamer::readRows(Table& table)
{
    init();
    mpTableDbReader->setTable(&table);
    mpTableDbReader->readRows();
}

} // namespace Document
} // namespace TalvoCore
