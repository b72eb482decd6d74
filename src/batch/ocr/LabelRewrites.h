#pragma once

// Fixed rewrites of a label's text or of its characters, the rows of
// OCR_Rewrites.txt: a whole label read as another, a character set low in a
// label read as the digit it stands for, a character of an R-group number
// read as its digit. Where a rewrite needs the label's context (its
// neighbours, where it stands, its size) the caller judges it; the table
// only answers what a text becomes. Every rewrite made is a firing of the
// rule RewriteTable, which switches the whole table off.

#include "utility/DataFault.h"

#include <functional>
#include <map>
#include <string>

class LabelRewrites {
public:
    enum Kind { Label, LoweredDigit, ThinLoweredDigit, RgroupDigit, KindCount };

    // The file's bytes at most.
    static constexpr std::size_t MaxFileSize = 1 << 20;

    // False when the file cannot be opened, is malformed or holds no row;
    // the table is then left as it was.
    bool Load(const char* path);
    // The same, of the file's text.
    bool Parse(const std::string& text);
    // Where the last failed Load or Parse stopped.
    const Utility::DataFault& fault() const { return mFault; }
    std::size_t size() const;

    // The kind a file names, or KindCount.
    static Kind kindNamed(const std::string& name);
    // What text of kind becomes by its row, null when no row rewrites it. A
    // character kind's "other" row takes every character of no row of its
    // own but a digit, which stands for itself.
    const std::string* find(Kind kind, const std::string& text) const;

    // Rewrites text of kind by its row unless the rule is switched off; the
    // trace names object (made only when rules are logged) and the change.
    bool rewrite(Kind kind, std::string& text, const std::function<std::string()>& object) const;
    // A character kind's rewrite of c; c itself when there is none.
    char rewrite(Kind kind, char c, const std::function<std::string()>& object) const;

private:
    std::map<std::string, std::string> mRows[KindCount];
    Utility::DataFault mFault;
};
