/*
 * Writes R-group definitions as whitespace-separated text and reads the same form back. The member
 * Save emits the group count, then a name and code line, a value count and the bracketed values
 * for each group, and the labels last; the member Read expects exactly that order. Both hand
 * single values to their static overloads, which pass an attached table on to ChemStrucTable.
 * Rname, Rcode and values run in parallel, one entry per group.
 */
#include "batch/structuretable/RBlkStruc.h"

#include <cstdlib>
#include <iostream>

RSubsStruc::RSubsStruc(const std::string& text, const ChemStrucTable& structure)
    : text(text), type(Table), table(new ChemStrucTable(structure))
{
}

// The unique_ptr member rules out a generated copy, so a member added to the class must be added
// here too. A null table stays null.
RSubsStruc::RSubsStruc(const RSubsStruc& other)
    : text(other.text), type(other.type), value(other.value),
      table(other.table ? new ChemStrucTable(*other.table) : nullptr)
{
}

RSubsStruc& RSubsStruc::operator=(const RSubsStruc& other)
{
    if (this != &other) {
        // The copy is made before anything here changes, so an exception while copying the table
        // leaves the target as it was. The move picks the defaulted move assignment, not this
        // operator again.
        RSubsStruc copy(other);
        *this = std::move(copy);
    }
    return *this;
}

RBlkStruc::RBlkStruc(const std::vector<std::string>& names, const std::vector<int>& codes)
    : nr_Rgroups(static_cast<int>(names.size())), Rname(names), Rcode(codes), values(names.size())
{
    // A short code list is padded with 0 and a long one cut, so each name has one code.
    Rcode.resize(names.size(), 0);
}

int RBlkStruc::FindRgroup(const std::string& name) const
{
    // The comparison is exact, and with duplicate names the first index wins.
    for (size_t i = 0; i < Rname.size(); ++i)
        if (Rname[i] == name)
            return static_cast<int>(i);
    return -1;
}

void RBlkStruc::Save(std::ostream& out, const RSubsStruc& value)
{
    // The cast makes the type print as a number; a char would go out as a raw character. An
    // Integer value 5 with text n becomes [n,1,5].
    out << "[" << value.text << "," << static_cast<int>(value.type) << ",";
    if (value.type == RSubsStruc::DatabaseCode || value.type == RSubsStruc::Integer) {
        out << value.value << "]\n";
    } else if (value.type == RSubsStruc::Table && value.table) {
        // The third field is a flag here: 1 tells Read that a table follows on the next lines, 0
        // that none does.
        out << "1]\n";
        value.table->Save(out);
    } else {
        out << "0]\n";
    }
}

namespace {

// The decimal integer of the whole text, or false.
bool wholeInt(const std::string& text, int& out)
{
    // Eleven characters is the length of -2147483648, the longest int in plain decimal form.
    if (text.empty() || text.size() > 11)
        return false;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // A leftover character refuses text such as 12x. The lower bound is written as a subtraction
    // because 2147483648 does not fit a 32-bit long.
    if (*end != '\0' || parsed < -2147483647L - 1 || parsed > 2147483647L)
        return false;
    out = static_cast<int>(parsed);
    return true;
}

} // namespace

bool RBlkStruc::Read(std::istream& in, RSubsStruc& value)
{
    std::string word;
    in >> word;
    // Starting from a default value keeps an old table or number from surviving into the new one.
    value = RSubsStruc();
    const auto fail = [&]() {
        std::cerr << "WARNING: RSubsStruc::Read() Not appropriate format for the Rvalue: " << word << "\n";
        value = RSubsStruc();
        return false;
    };
    // The empty test must come before back(), which needs at least one character. The closing
    // bracket is required, the opening one optional.
    if (!in || word.empty() || word.back() != ']')
        return fail();
    std::string body = word.substr(word[0] == '[' ? 1 : 0);
    body.pop_back();
    // The first two commas split the body, so [Me,3,0] gives Me, 3 and 0.
    const size_t first = body.find(',');
    const size_t second = first == std::string::npos ? first : body.find(',', first + 1);
    int type = 0;
    int number = 0;
    // The limits on type keep the later cast to char from changing it.
    if (second == std::string::npos || !wholeInt(body.substr(first + 1, second - first - 1), type)
        || !wholeInt(body.substr(second + 1), number) || type < -128 || type > 127)
        return fail();
    value.text = body.substr(0, first);
    value.type = static_cast<char>(type);
    if (type == RSubsStruc::Table) {
        if (number != 0) {
            // The table is read into a local first, so value never holds a half-read one; on
            // failure it keeps its text and type with a null table.
            std::unique_ptr<ChemStrucTable> table(new ChemStrucTable);
            if (!table->Read(in)) {
                std::cerr << "WARNING: RSubsStruc::Read() Not appropriate format for the Rvalue at ct\n";
                return false;
            }
            value.table = std::move(table);
        }
    } else if (type == RSubsStruc::DatabaseCode || type == RSubsStruc::Integer) {
        value.value = number;
    }
    return true;
}

void RBlkStruc::Save(std::ostream& out) const
{
    out << "nr_Rgroups: " << nr_Rgroups << "\n";
    for (int i = 0; i < nr_Rgroups; ++i) {
        // The members are public and may differ in length from nr_Rgroups, so a missing entry is
        // written as an empty name, code 0 or no values.
        const size_t k = static_cast<size_t>(i);
        out << "Rname: " << (k < Rname.size() ? Rname[k] : "") << " Rcode: " << (k < Rcode.size() ? Rcode[k] : 0)
            << "\n";
        const std::vector<RSubsStruc> none;
        const std::vector<RSubsStruc>& list = k < values.size() ? values[k] : none;
        out << "#values: " << list.size() << "\n";
        for (const RSubsStruc& value : list)
            Save(out, value);
    }
    out << "#labels: " << labels.size() << "\n";
    for (const std::string& label : labels)
        out << " " << label;
    out << "\n";
}

bool RBlkStruc::Read(std::istream& in)
{
    std::string key;
    int count = -1;
    // This check precedes the clearing below, so a bad header leaves the object untouched. Later
    // failures keep the groups and labels read so far.
    if (!(in >> key) || key != "nr_Rgroups:" || !(in >> count) || count < 0) {
        std::cerr << "WARNING: RblkStruc::Read() improper file format (nr_Rgroups)\n";
        return false;
    }
    nr_Rgroups = 0;
    Rname.clear();
    Rcode.clear();
    labels.clear();
    values.clear();
    for (int i = 0; i < count; ++i) {
        std::string nameKey;
        std::string name;
        std::string codeKey;
        int code = 0;
        // A bad name line only warns, and the group is still added, which keeps the parallel
        // vectors equal in length. If the stream itself has failed, the value count below ends the
        // read.
        if (!(in >> nameKey >> name >> codeKey >> code) || nameKey != "Rname:" || codeKey != "Rcode:")
            std::cerr << "WARNING: RblkStruc::Read() improper file format (Rname, Rcode)\n";
        Rname.push_back(name);
        Rcode.push_back(code);
        values.emplace_back();
        // Counting up per group, instead of storing count at once, keeps nr_Rgroups in step with
        // the vectors after an early return.
        ++nr_Rgroups;
        int valueCount = -1;
        if (!(in >> key) || key != "#values:" || !(in >> valueCount) || valueCount < 0) {
            std::cerr << "WARNING: RblkStruc::Read() improper file format (nr_values)\n";
            return false;
        }
        for (int v = 0; v < valueCount; ++v) {
            RSubsStruc value;
            if (!Read(in, value)) {
                std::cerr << "WARNING: RblkStruc::Read() improper file format (value " << v << ")\n";
                return false;
            }
            values.back().push_back(std::move(value));
        }
    }
    int labelCount = -1;
    if (!(in >> key) || key != "#labels:" || !(in >> labelCount) || labelCount < 0) {
        std::cerr << "WARNING: RblkStruc::Read() improper file format (nr_labels)\n";
        return false;
    }
    for (int l = 0; l < labelCount; ++l) {
        std::string label;
        if (!(in >> label)) {
            std::cerr << "WARNING: RblkStruc::Read() improper file format (label " << l << ")\n";
            return false;
        }
        labels.push_back(label);
    }
    return true;
}
