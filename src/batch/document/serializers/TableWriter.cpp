/*
 * Exports stored tables as delimited text files, one file per table. TableStoreWriter picks a
 * writer by format and runs it over the store; BaseTableWriter lays out caption, header, body and
 * footnotes, while its subclasses decide how values and captions are quoted. Captions, headers and
 * footnotes come from the table object, but body rows are read from an SQLite database located
 * through the output directory. The session to that database is kept between tables, so tables of
 * one directory share a connection.
 */
#include "batch/document/serializers/TableWriter.h"

#include "plugins/htmltables/TableDbStreamer.h"
#include "utility/FileHandlers.h"

#include <soci/soci.h>

#include <cstdio>

namespace TalvoCore {
namespace Document {

namespace {

// The UTF-8 byte order mark, which lets spreadsheet programs recognise the encoding.
const char* const kByteOrderMark = "\xEF\xBB\xBF";
const char* const kRowIdColumn = "Id";

// The text of a database value; empty for NULL.
std::string cellText(const soci::row& row, std::size_t i)
{
    // Must come first, because SOCI throws when a null value is fetched without an indicator.
    if (row.get_indicator(i) == soci::i_null)
        return std::string();
    // SOCI's get needs the C++ type that belongs to the column's reported type; a mismatch throws,
    // so each case fetches its own.
    switch (row.get_properties(i).get_data_type()) {
    case soci::dt_string:
        return row.get<std::string>(i);
    case soci::dt_integer:
        return std::to_string(row.get<int>(i));
    case soci::dt_long_long:
        return std::to_string(row.get<long long>(i));
    case soci::dt_unsigned_long_long:
        return std::to_string(row.get<unsigned long long>(i));
    case soci::dt_double: {
        char text[32];
        // Fifteen significant digits hide binary rounding noise: 0.1 prints as "0.1". The longest
        // result, such as -1.23456789012345e-308, has 22 characters and fits the buffer.
        std::snprintf(text, sizeof(text), "%.15g", row.get<double>(i));
        return text;
    }
    default:
        return std::string();
    }
}

} // namespace

// ---- BaseTableWriter -----------------------------------------------------------

BaseTableWriter::BaseTableWriter(const std::string& extension, const std::string& separator,
                                 const std::string& lineEnd)
    : mExtension(extension), mLineEnd(lineEnd), mSeparator(separator)
{
}

BaseTableWriter::~BaseTableWriter()
{
    close();
}

void BaseTableWriter::close()
{
    if (mFile.is_open())
        mFile.close();
}

// Puts separators between values only, so n values give n - 1 separators. Quoting is left to the
// virtual formatValue, and an empty list still produces a line end.
void BaseTableWriter::writeLine(const std::vector<std::string>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            mFile << mSeparator;
        mFile << formatValue(values[i]);
    }
    mFile << mLineEnd;
}

// Returns the open session if it belongs to the same database path, otherwise replaces it.
soci::session& BaseTableWriter::session(const boost::filesystem::path& directory)
{
    const std::string path = TableDbStreamer::databasePath(directory.string());
    if (!mpSession || mSessionPath != path) {
        mpSession.reset();
        // Cleared before connecting and set again only after success, so a connection that throws
        // leaves no path behind and the next call tries afresh.
        mSessionPath.clear();
        const std::string connectString = TableDbStreamer::connectString(path);
        mpSession.reset(new soci::session(mRegistrar.getName(), connectString));
        mSessionPath = path;
    }
    return *mpSession;
}

// Statements are built step by step: the "session <<" forms need type
// information that Debian's SOCI library does not export, which the
// sanitizer builds then fail to link.
bool BaseTableWriter::hasDatabaseTable(const std::string& name)
{
    int count = 0;
    std::string boundName = name;
    soci::statement statement(*mpSession);
    // SOCI binds count and boundName by reference, so both must live until execute has run. The
    // exchanges have to be registered before define_and_bind.
    statement.exchange(soci::into(count));
    statement.exchange(soci::use(boundName));
    statement.alloc();
    statement.prepare("select count(*) from sqlite_master where type = 'table' and name = :name");
    statement.define_and_bind();
    // Passing true makes execute fetch the first row as well, which fills count.
    statement.execute(true);
    return count > 0;
}

// Streams the database rows of the current table into the open file. Returning early for a table
// without rows also avoids opening a database for nothing.
void BaseTableWriter::writeBodyRows(const boost::filesystem::path& directory)
{
    if (mpTable->rowCount() <= 0)
        return;
    session(directory);
    // A table without header columns has no database table.
    if (!hasDatabaseTable(mpTable->getName()))
        return;
    // Rows 1 to the count, in one pass (a query per row would scan the
    // table for each); of rows sharing an Id, the first stored.
    mQuery.clear();
    // clear resets the stream's flags but not its text, so the previous table's query has to be
    // emptied separately.
    mQuery.str(std::string());
    // The name is the store's own "Table<n>", never text of the page.
    mQuery << "select * from " << mpTable->getName() << " where " << kRowIdColumn << " between 1 and "
           << mpTable->rowCount() << " order by " << kRowIdColumn << ", rowid";

    soci::transaction transaction(*mpSession);
    soci::rowset<soci::row> rows = (mpSession->prepare << mQuery.str());
    // Starts empty, which matches no fetched Id, since the range condition leaves out null Ids.
    std::string previousId;
    for (const soci::row& row : rows) {
        std::string id;
        std::vector<std::string> cells;
        for (std::size_t i = 0; i < row.size(); ++i) {
            // The Id column serves ordering and duplicate detection and is left out of the output.
            if (row.get_properties(i).get_name() == kRowIdColumn)
                id = cellText(row, i);
            else
                cells.push_back(cellText(row, i));
        }
        // Comparing with the previous row is enough because the query sorts by Id: Ids 1, 1, 2
        // write the first and third rows. Without that order, duplicates further apart would get
        // through.
        if (id == previousId)
            continue;
        previousId = id;
        // A table whose only column is Id would otherwise produce blank lines.
        if (!cells.empty())
            writeLine(cells);
    }
    transaction.commit();
}

// Writes the current table to its own file, replacing an existing one. With no table set it
// reports Written and touches no file.
BaseTableWriter::ResultType BaseTableWriter::write(const boost::filesystem::path& directory)
{
    // An exception from the database can leave the previous file open, so it is closed before the
    // stream is used again.
    close();
    if (!mpTable)
        return Written;
    const Table& table = *mpTable;
    // No directory: the working directory.
    mFilePath = directory.empty() ? table.getName() + mExtension
                                  : directory.string() + Utility::Handlers::FilePathHandler::getDirSeparator() +
                                        table.getName() + mExtension;
    mFile.clear();
    // Binary mode keeps the line ends exactly as the format defines them, without translation on
    // Windows.
    mFile.open(mFilePath, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!mFile.is_open())
        return OpenFailed;

    mFile << kByteOrderMark;
    if (table.isCaptionAbove())
        mFile << formatCaption(table.getCaption()) << mLineEnd;

    const TableHeader& header = table.getHeader();
    if (!header.empty()) {
        std::vector<std::string> names;
        std::vector<std::string> subNames;
        for (auto it = header.elements().first; it != header.elements().second; ++it) {
            names.push_back(it->getName());
            subNames.push_back(it->getSubName());
        }
        writeLine(names);
        // The second line is written only for headers of two or more rows and has one value per
        // column, so it lines up with the names above.
        if (header.getRowCount() > 1)
            writeLine(subNames);
    }

    writeBodyRows(directory);

    const TableFootnote& footnotes = table.getFootnote();
    for (auto it = footnotes.elements().first; it != footnotes.elements().second; ++it)
        writeLine({it->getRef(), it->getValue()});

    if (!table.isCaptionAbove())
        mFile << formatCaption(table.getCaption()) << mLineEnd;

    mFile.close();
    // Stream failures are sticky, so this one test after the close covers every write above,
    // including the final flush.
    return mFile.fail() ? WriteFailed : Written;
}

// ---- Formats -----------------------------------------------------------------------

std::string TextTableWriter::formatValue(const std::string& value) const
{
    return "\"" + value + "\"";
}

std::string TextTableWriter::formatCaption(const std::string& caption) const
{
    return caption;
}

// Doubles inner quotes so that a reader does not take them for the end of the value: 5" pipe
// becomes "5"" pipe".
std::string CsvTableWriter::formatValue(const std::string& value) const
{
    std::string quoted = "\"";
    for (char c : value) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    quoted += '"';
    return quoted;
}

std::string CsvTableWriter::formatCaption(const std::string& caption) const
{
    // A caption is quoted only if it holds a character that would split it: Table 1 stays as it
    // is, while Yields, in % gets quotes.
    if (caption.find_first_of(",\"\r\n") == std::string::npos)
        return caption;
    return formatValue(caption);
}

// ---- TableStoreWriter ------------------------------------------------------------

TableStoreWriter::TableStoreWriter()
{
    // The position in this list is the numeric value of the format that getTableWriter looks up,
    // so the order must follow the enum.
    mWriters.emplace_back(new TextTableWriter());
    mWriters.emplace_back(new CsvTableWriter());
}

BaseTableWriter* TableStoreWriter::getTableWriter(TableExportFormatType format) const
{
    const int index = static_cast<int>(format);
    return index >= 0 && index < static_cast<int>(mWriters.size()) ? mWriters[static_cast<std::size_t>(index)].get()
                                                                    : nullptr;
}

// Writes the store's tables in order and stops at the first failure, leaving files already
// finished on disk. An empty store counts as success.
bool TableStoreWriter::write(const TableStore& store, const boost::filesystem::path& directory,
                             TableExportFormatType format)
{
    mFailure = BaseTableWriter::Written;
    mFailedPath.clear();
    BaseTableWriter* writer = getTableWriter(format);
    if (!writer) {
        // An unknown format is reported as OpenFailed with an empty failed path, as no file was
        // involved.
        mFailure = BaseTableWriter::OpenFailed;
        return false;
    }
    for (auto it = store.elements().first; it != store.elements().second; ++it) {
        // The writer holds a plain pointer into the store, so it is set back to null before
        // returning and does not refer to a table that may be gone later.
        writer->setTable(&*it);
        const BaseTableWriter::ResultType result = writer->write(directory);
        if (result != BaseTableWriter::Written) {
            mFailure = result;
            mFailedPath = writer->getFilePath();
            writer->setTable(nullptr);
            return false;
        }
    }
    writer->setTable(nullptr);
    return true;
}

} // namespace Document
} // namespace TalvoCore
