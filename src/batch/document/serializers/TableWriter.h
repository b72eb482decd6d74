#pragma once

// Table text files: every table of a page's table store as one file, with
// the caption, headers and footnotes of the table model and the body rows
// read back from the table database "Tables" beside them.

#include "plugins/htmltables/SociRegisterSqlite3.h"
#include "plugins/htmltables/tablemodel/Table.h"

#include <boost/filesystem/path.hpp>

#include <soci/session.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace TalvoCore {
namespace Document {

enum TableExportFormatType : int { TextTableExportFormat = 0, CsvTableExportFormat = 1 };

// One output format. Opens its own session on the table database of the
// directory it writes into, when a table has body rows to read; database
// errors leave as soci::soci_error.
class BaseTableWriter {
public:
    enum ResultType : int { Written = 0, OpenFailed = 1, WriteFailed = 2 };

    BaseTableWriter(const std::string& extension, const std::string& separator, const std::string& lineEnd);
    virtual ~BaseTableWriter();
    BaseTableWriter(const BaseTableWriter&) = delete;
    BaseTableWriter& operator=(const BaseTableWriter&) = delete;

    void setTable(const Table* table) { mpTable = table; }
    const Table* getTable() const { return mpTable; }
    const std::string& getExtension() const { return mExtension; }
    const std::string& getSeparator() const { return mSeparator; }
    const std::string& getLineEnd() const { return mLineEnd; }

    // Writes the current table as <directory>/<table name><extension>,
    // truncating an existing file, with the body rows of
    // <directory>/Tables. The file is closed afterwards.
    ResultType write(const boost::filesystem::path& directory);
    // The file of the last write.
    const std::string& getFilePath() const { return mFilePath; }

protected:
    // A header name, sub-name, body cell or footnote field.
    virtual std::string formatValue(const std::string& value) const = 0;
    virtual std::string formatCaption(const std::string& caption) const = 0;

private:
    void close();
    void writeLine(const std::vector<std::string>& values);
    void writeBodyRows(const boost::filesystem::path& directory);
    // The session on the database of that directory, opened when needed.
    soci::session& session(const boost::filesystem::path& directory);
    bool hasDatabaseTable(const std::string& name);

    std::ofstream mFile;
    std::string mFilePath;
    const Table* mpTable = nullptr; // not owned
    std::string mExtension;
    std::string mLineEnd;
    std::string mSeparator;
    soci::SociRegisterSqlite3 mRegistrar;
    std::unique_ptr<soci::session> mpSession;
    std::string mSessionPath; // the database mpSession is open on
    std::stringstream mQuery;
};

// " | " between values, each between double quotes as it is.
class TextTableWriter : public BaseTableWriter {
public:
    TextTableWriter() : BaseTableWriter(".txt", " | ", "\n") {}

protected:
    std::string formatValue(const std::string& value) const override;
    std::string formatCaption(const std::string& caption) const override;
};

// Comma-separated values: every value quoted with inner quotes doubled; the
// caption bare unless it holds a comma, a quote or a line break.
class CsvTableWriter : public BaseTableWriter {
public:
    CsvTableWriter() : BaseTableWriter(".csv", ",", "\n") {}

protected:
    std::string formatValue(const std::string& value) const override;
    std::string formatCaption(const std::string& caption) const override;
};

class TableStoreWriter {
public:
    TableStoreWriter();
    ~TableStoreWriter() = default;
    TableStoreWriter(const TableStoreWriter&) = delete;
    TableStoreWriter& operator=(const TableStoreWriter&) = delete;

    // Null for a format other than 0 and 1.
    BaseTableWriter* getTableWriter(TableExportFormatType format) const;

    // Writes every table of the store in store order; false at the first
    // table that cannot be written (later ones are skipped) or for an
    // unknown format.
    bool write(const TableStore& store, const boost::filesystem::path& directory, TableExportFormatType format);

    // What the last failing write met, and its file.
    BaseTableWriter::ResultType getFailure() const { return mFailure; }
    const std::string& getFailedPath() const { return mFailedPath; }

private:
    std::vector<std::unique_ptr<BaseTableWriter>> mWriters; // indexed by format
    BaseTableWriter::ResultType mFailure = BaseTableWriter::Written;
    std::string mFailedPath;
};

} // namespace Document
} // namespace TalvoCore
