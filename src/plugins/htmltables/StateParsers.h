#ifndef HTMLTABLES_STATEPARSERS_H
#define HTMLTABLES_STATEPARSERS_H

#include <string>

namespace TalvoCore {
namespace Document {
class Table;
}
} // namespace TalvoCore

namespace Plugins {
namespace Html {

class HtmlReaderImp;

// Turns the events of one reader state into changes of the table model. The
// base does nothing.
class BaseStateParser {
public:
    virtual ~BaseStateParser() = default;
    virtual void startElement() {}
    virtual void endElement() {}
    virtual void attribute(const char* /*name*/, const char* /*value*/) {}
    virtual void characters(const char* /*text*/) {}

    void setReader(HtmlReaderImp* reader) { mpReader = reader; }
    HtmlReaderImp* getReader() const { return mpReader; }
    bool hasTable() const;
    // The last table of the store: the one being read.
    TalvoCore::Document::Table& getTable() const;

private:
    HtmlReaderImp* mpReader = nullptr;
};

// Collects the text of its element.
class BaseItemStateParser : public BaseStateParser {
public:
    void startElement() override { mItem.clear(); }
    void characters(const char* text) override { mItem += text; }
    const std::string& getItem() const { return mItem; }

protected:
    std::string mItem;
};

class DocumentStateParser : public BaseStateParser {
public:
    void startElement() override;
};

// A table's rows are written in one transaction, committed at its end. A
// stop of the run is noticed before each table and row.
class TableWrapStateParser : public BaseStateParser {
public:
    void startElement() override;
    void endElement() override;
};

class TableCaptionStateParser : public BaseItemStateParser {
public:
    void endElement() override;
};

class TableHeadStateParser : public BaseStateParser {
public:
    void startElement() override { mRowCount = 0; }
    void endElement() override;
    int getRowCount() const { return mRowCount; }
    void incRowCount() { ++mRowCount; }

private:
    int mRowCount = 0;
};

class TableHeadRowStateParser : public BaseStateParser {
public:
    explicit TableHeadRowStateParser(TableHeadStateParser* headParser) : mpHeadParser(headParser) {}
    void startElement() override { mColumnIndex = 0; }
    void endElement() override { mpHeadParser->incRowCount(); }
    // Index of the header row being read.
    int getRowId() const { return mpHeadParser->getRowCount(); }
    int getColumnIndex() const { return mColumnIndex; }
    void incColumnIndex() { ++mColumnIndex; }

private:
    TableHeadStateParser* mpHeadParser;
    int mColumnIndex = 0;
};

// Reads a "colspan" attribute; other attributes are ignored.
class SpanningCellStateParser : public BaseItemStateParser {
public:
    void startElement() override;
    void attribute(const char* name, const char* value) override;

protected:
    int mColspan = 1;
};

class TableHeadCellStateParser : public SpanningCellStateParser {
public:
    explicit TableHeadCellStateParser(TableHeadRowStateParser* rowParser) : mpRowParser(rowParser) {}
    void endElement() override;

private:
    TableHeadRowStateParser* mpRowParser;
};

class TableBodyStateParser : public BaseStateParser {
public:
    void startElement() override;
};

class TableBodyRowStateParser : public BaseStateParser {
public:
    void startElement() override;
    void endElement() override;
    int getColumnIndex() const { return mColumnIndex; }
    void incColumnIndex() { ++mColumnIndex; }

private:
    int mColumnIndex = 0;
};

class TableBodyCellStateParser : public SpanningCellStateParser {
public:
    explicit TableBodyCellStateParser(TableBodyRowStateParser* rowParser) : mpRowParser(rowParser) {}
    void endElement() override;

private:
    TableBodyRowStateParser* mpRowParser;
};

class TableFootnoteRefStateParser : public BaseItemStateParser {
public:
    void endElement() override;
};

class TableFootnoteValueStateParser : public BaseItemStateParser {
public:
    void endElement() override;
};

} // namespace Html
} // namespace Plugins

#endif
