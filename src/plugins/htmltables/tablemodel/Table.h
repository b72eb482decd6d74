#ifndef HTMLTABLES_TABLEMODEL_TABLE_H
#define HTMLTABLES_TABLEMODEL_TABLE_H

// Data tables extracted from article pages. Compiled into both htmlplugin and
// talvo-batch: every operation is defined here.

#include <iostream>
#include <ostream>
#include <string>

#include "utility/Stores.h"
#include "utility/StringHandlers.h"

namespace TalvoCore {
namespace Document {

// One column of a table header; its id is its 1-based position.
class TableColumn : public Utility::Stores::IdElement {
public:
    TableColumn() = default;
    TableColumn(const std::string& name, const std::string& subName) : mName(name), mSubName(subName) {}

    const std::string& getName() const { return mName; }
    const std::string& getSubName() const { return mSubName; }
    void setName(const std::string& name) { mName = name; }
    void setSubName(const std::string& subName) { mSubName = subName; }

private:
    std::string mName;
    std::string mSubName;
};

// A footnote mark and its text.
class TableFootnoteItem : public Utility::Stores::IdElement {
public:
    TableFootnoteItem() = default;
    explicit TableFootnoteItem(const std::string& ref) : mRef(ref) {}
    TableFootnoteItem(const std::string& ref, const std::string& value) : mRef(ref), mValue(value) {}

    const std::string& getRef() const { return mRef; }
    const std::string& getValue() const { return mValue; }
    void setRef(const std::string& ref) { mRef = ref; }
    void setValue(const std::string& value) { mValue = value; }
    bool hasRef() const { return !mRef.empty(); }
    bool hasValue() const { return !mValue.empty(); }

private:
    std::string mRef;
    std::string mValue;
};

// Column headers in column order; rowCount becomes 2 once a later header row
// has given a sub-name.
class TableHeader : public Utility::Stores::IndexedIdElementStore<TableColumn> {
public:
    TableHeader() : Utility::Stores::IndexedIdElementStore<TableColumn>(10) {}

    int getRowCount() const { return mRowCount; }
    void setRowCount(int rowCount) { mRowCount = rowCount; }

    // " | name[,subName]" per column, then " |\n"; nothing without columns.
    void write(std::ostream& out) const
    {
        if (empty())
            return;
        for (auto it = elements().first; it != elements().second; ++it) {
            out << " | " << it->getName();
            if (!it->getSubName().empty())
                out << "," << it->getSubName();
        }
        out << " |\n";
    }

private:
    int mRowCount = 1;
};

// Cells of the body row being read; the id counts the body rows begun.
class TableRow : public Utility::Stores::IndexedElementStore<std::string>, public Utility::Stores::IdElement {
public:
    TableRow() : Utility::Stores::IndexedElementStore<std::string>(10) { mId = 0; }
    virtual ~TableRow() = default;

    // "<id>: " and the cells joined by " | "; nothing without cells.
    void write(std::ostream& out) const
    {
        if (empty())
            return;
        out << getId() << ": ";
        for (auto it = elements().first; it != elements().second; ++it) {
            if (it != elements().first)
                out << " | ";
            out << *it;
        }
        out << "\n";
    }
};

class TableFootnote : public Utility::Stores::IndexedIdElementStore<TableFootnoteItem> {
public:
    TableFootnote() : Utility::Stores::IndexedIdElementStore<TableFootnoteItem>(10) {}
};

class Table : public Utility::Stores::IdElement {
public:
    Table() = default;

    // The name follows the id: "Table<id>".
    void setId(int id) override
    {
        mId = id;
        Utility::Handlers::StringHandler::printString(mName, "Table%d", id);
    }
    const std::string& getName() const { return mName; }

    void setCaption(const std::string& text)
    {
        mCaption = text;
        mCaptionAbove = mRow.getId() <= 0;
    }
    const std::string& getCaption() const { return mCaption; }
    bool isCaptionAbove() const { return mCaptionAbove; }

    const TableHeader& getHeader() const { return mHeader; }
    TableHeader& getHeader() { return mHeader; }
    void addColumn(const TableColumn& column) { mHeader.add(column); }
    int columnCount() const { return mHeader.size(); }
    bool hasColumn(int i) const { return mHeader.has(i); }
    TableColumn& getColumn(int i) { return mHeader.get(i); }
    const TableColumn& getColumn(int i) const { return mHeader.get(i); }
    void setHeaderRowCount(int rowCount) { mHeader.setRowCount(rowCount); }

    const TableRow& getRow() const { return mRow; }
    void reserveRow(int n) { mRow.reserve(n); }
    void clearRow() { mRow.clear(); }
    void incRowId() { mRow.setId(mRow.getId() + 1); }
    int getRowId() const { return mRow.getId(); }
    int rowCount() const { return mRow.getId(); }
    bool hasRow() const { return mRow.getId() > 0; }
    void addRowItem(const std::string& text) { mRow.add(text); }
    // Replaces cell i when it exists, else appends.
    void setRowItem(int i, const std::string& text)
    {
        if (mRow.has(i))
            mRow.get(i) = text;
        else
            mRow.add(text);
    }
    bool hasRowItem(int i) const { return mRow.has(i); }

    const TableFootnote& getFootnote() const { return mFootnote; }
    bool hasFootnote() const { return !mFootnote.empty(); }
    // A mark and a text arriving in either order make one footnote.
    void setFootnoteRef(const std::string& text)
    {
        if (!mFootnote.empty() && !mFootnote.getLast().hasRef())
            mFootnote.getLast().setRef(text);
        else
            mFootnote.add(TableFootnoteItem(text));
    }
    void setFootnoteValue(const std::string& text)
    {
        if (!mFootnote.empty() && !mFootnote.getLast().hasValue())
            mFootnote.getLast().setValue(text);
        else
            mFootnote.add(TableFootnoteItem(std::string(), text));
    }

    void writeHeader() const { mHeader.write(std::cout); }
    void writeRow() const { mRow.write(std::cout); }

private:
    std::string mCaption;
    bool mCaptionAbove = true;
    TableHeader mHeader;
    TableRow mRow;
    TableFootnote mFootnote;
    std::string mName;
};

// Tables numbered 1, 2, 3 in order of addition and named after the number.
class TableStore : public Utility::Stores::IdElementStore<Table> {
};

} // namespace Document
} // namespace TalvoCore

#endif
