#pragma once

// The R-group definitions one text block carries: the groups it defines,
// the values given for each and the compound labels met in it, with a text
// form for saving and reading back.

#include "batch/structuretable/ChemStrucTable.h"

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Ocr {
class TextBlock;
}

// One value of an R-group. A copy copies the table, so every holder owns
// its own.
class RSubsStruc {
public:
    enum Type : char { DatabaseCode = 0, Integer = 1, Table = 2, Text = 3 };

    RSubsStruc() = default;
    RSubsStruc(const std::string& text, char type, int value) : text(text), type(type), value(value) { }
    RSubsStruc(const std::string& text, const ChemStrucTable& structure);
    RSubsStruc(const RSubsStruc& other);
    RSubsStruc& operator=(const RSubsStruc& other);
    RSubsStruc(RSubsStruc&&) noexcept = default;
    RSubsStruc& operator=(RSubsStruc&&) noexcept = default;
    ~RSubsStruc() = default;

    std::string text;
    char type = DatabaseCode;
    int value = 0;                         // the code (type 0) or the integer (type 1)
    std::unique_ptr<ChemStrucTable> table; // type 2 only
};

class RBlkStruc {
public:
    RBlkStruc() = default;
    // Makes nr_Rgroups groups with empty value lists.
    RBlkStruc(const std::vector<std::string>& names, const std::vector<int>& codes);

    // Index of the group with that name, -1 when absent.
    int FindRgroup(const std::string& name) const;

    void Save(std::ostream& out) const;
    // False, with a warning on standard error, on a malformed text form.
    bool Read(std::istream& in);
    static void Save(std::ostream& out, const RSubsStruc& value);
    static bool Read(std::istream& in, RSubsStruc& value);

    int nr_Rgroups = 0;
    std::vector<std::string> Rname;
    std::vector<int> Rcode; // database code, or a negative unrecognised-name code
    std::vector<std::string> labels;
    std::vector<std::vector<RSubsStruc>> values;
    Ocr::TextBlock* text_block = nullptr; // not owned
};
