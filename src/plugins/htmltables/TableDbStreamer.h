#ifndef HTMLTABLES_TABLEDBSTREAMER_H
#define HTMLTABLES_TABLEDBSTREAMER_H

#include <sstream>
#include <string>
#include <vector>

#include <soci/session.h>

#include "plugins/htmltables/SociRegisterSqlite3.h"

namespace TalvoCore {
namespace Document {

class Table;

// One connection to the table database "Tables" in the working directory.
class TableDbConnection {
public:
    TableDbConnection();
    TableDbConnection(const TableDbConnection&) = delete;
    TableDbConnection& operator=(const TableDbConnection&) = delete;
    virtual ~TableDbConnection() = default;

    void setTable(Table* table) { mpTable = table; }

protected:
    // Empties the statement text.
    void resetSql();
    // Prints the statement text, then runs it.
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
    void dropTable();
    void writeHeader();
    void writeRow();
};

class TableDbReader : public TableDbConnection {
public:
    void readRows();
};

// Streams extracted tables into the SQLite file "Tables": one SQL table
// "Table<n>" per table with an "Id" column and one "Column<i>" per header
// column. Every statement is echoed to standard output before it runs.
// Database errors leave as soci::soci_error.
class TableDbStreamer {
public:
    static void init();
    static void destroy();
    // Removes a table of that name left by an earlier run.
    static void dropTable(Table& table);
    static void writeHeader(Table& table);
    static void writeRow(Table& table);
    static void readRows(Table& table);

private:
    static TableDbWriter* mpTableDbWriter;
    static TableDbReader* mpTableDbReader;
};

} // namespace Document
} // namespace TalvoCore

#endif
