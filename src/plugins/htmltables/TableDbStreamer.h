#ifndef HTMLTABLES_TABLEDBSTREAMER_H
#define HTMLTABLES_TABLEDBSTREAMER_H

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <soci/session.h>
#include <soci/transaction.h>

#include "plugins/htmltables/SociRegisterSqlite3.h"

namespace TalvoCore {
namespace Document {

class Table;

// One connection to a table database file.
class TableDbConnection {
public:
    explicit TableDbConnection(const std::string& databasePath);
    TableDbConnection(const TableDbConnection&) = delete;
    TableDbConnection& operator=(const TableDbConnection&) = delete;
    virtual ~TableDbConnection() = default;

    void setTable(Table* table) { mpTable = table; }

protected:
    // Empties the statement text.
    void resetSql();
    // Echoes the statement text, then runs it.
    void echoAndExecute();
    const std::string& columnName(int columnId);

    Table* mpTable = nullptr;
    std::string mColumnName;
    soci::SociRegisterSqlite3 mRegistrar;
    soci::session mConnection;
    std::stringstream mSql;
};

class TableDbWriter : public TableDbConnection {
public:
    using TableDbConnection::TableDbConnection;
    // Opens the transaction that holds a table's statements until
    // commitTable(); an open one is committed first.
    void beginTable();
    void commitTable();
    // Drops the statements of the open table.
    void rollbackTable();
    void dropTable();
    void writeHeader();
    void writeRow();

private:
    // The open table's transaction, or one for a statement outside a table.
    std::unique_ptr<soci::transaction> statementTransaction();

    std::unique_ptr<soci::transaction> mpTableTransaction;
};

class TableDbReader : public TableDbConnection {
public:
    using TableDbConnection::TableDbConnection;
    void readRows();
};

// Streams extracted tables into the SQLite file "Tables": one SQL table
// "Table<n>" per table with an "Id" column and one "Column<i>" per header
// column. Every statement is echoed before it runs, to standard output
// unless the caller hands in its own echo. Database errors leave as
// soci::soci_error.
class TableDbStreamer {
public:
    // Takes one echoed line, without its line end.
    typedef std::function<void(const std::string& line)> EchoFunction;

    static const char* const DatabaseName; // "Tables"

    // The database file in directory; in the working directory when the
    // directory is empty.
    static std::string databasePath(const std::string& directory);
    // The SOCI connect string that opens exactly that file; throws
    // soci::soci_error for a path holding both "=" and a double quote.
    static std::string connectString(const std::string& databasePath);

    // Where later connections open the database; a change closes the open
    // ones.
    static void setDatabaseDirectory(const std::string& directory);
    static const std::string& getDatabasePath() { return mDatabasePath; }

    // An empty function drops the echo.
    static void setEcho(EchoFunction echo);
    static EchoFunction standardOutputEcho();
    // Hands every line of text to the echo.
    static void echo(const std::string& text);

    static void init();
    // Rolls back a table still open.
    static void destroy();
    // A table's statements form one transaction, committed at its end: a
    // commit per row would sync the journal for every row.
    static void beginTable();
    static void commitTable();
    static void rollbackTable();
    // Removes a table of that name left by an earlier run.
    static void dropTable(Table& table);
    static void writeHeader(Table& table);
    static void writeRow(Table& table);
    static void readRows(Table& table);

private:
    static TableDbWriter* mpTableDbWriter;
    static TableDbReader* mpTableDbReader;
    static std::string mDatabasePath;
    static EchoFunction mEcho;
};

} // namespace Document
} // namespace TalvoCore

#endif
