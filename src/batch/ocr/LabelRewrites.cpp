/*
 * Reads a table of fixed text replacements and applies it to whole labels or single characters.
 * Load gathers the file's bytes under a size limit and hands them to Parse, which checks each row
 * and swaps the finished maps in only when the whole text is sound. Both rewrite methods go
 * through one rule row that runs rewriteByTable, which asks find for the replacement; the caller's
 * text changes only after the rule reports success. Load and Parse clear the last fault before
 * they start.
 */
#include "batch/ocr/LabelRewrites.h"

#include "batch/ocr/DataTokens.h"
#include "batch/settings/RecognitionRules.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace {

// Indexed by Kind, so the order must match the enum; the same names are read from the file's rows
// and written in the trace.
const char* const kKindNames[LabelRewrites::KindCount] = {"label", "lowered-digit", "thin-lowered-digit",
                                                          "r-group-digit"};
const char* const kOther = "other";
// The longest text of a row.
const std::size_t kTextLimit = 40;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// word with its \xNN escapes as bytes; empty when it holds a byte that is
// no printable text or a broken escape, or decodes to no byte or a blank.
std::string decoded(const std::string& word)
{
    std::string text;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (c == '\\') {
            if (i + 3 >= word.size() || word[i + 1] != 'x')
                return std::string();
            const int high = hexValue(word[i + 2]);
            const int low = hexValue(word[i + 3]);
            const int value = high * 16 + low;
            // The sign tests catch bad hex digits that the sum alone would miss: \x4g gives 4 * 16
            // - 1 = 63, which looks like a printable byte.
            if (high < 0 || low < 0 || value <= 0x20 || value == 0x7f)
                return std::string();
            text += static_cast<char>(value);
            i += 3;
        } else if (c <= 0x20 || c == 0x7f) {
            return std::string();
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

// A text for the trace: bytes beyond ASCII as \xNN.
std::string shown(const std::string& text)
{
    std::string words;
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            words += c;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            words += escape;
        }
    }
    return words;
}

// A text being rewritten by the table, the rule's state.
struct Rewriting {
    // The references are borrowed from the caller, while text is a copy, so the rule can change it
    // without touching the caller's string.
    const LabelRewrites& table;
    LabelRewrites::Kind kind;
    std::string text;
    const std::function<std::string()>& object;
};

bool rewriteByTable(Rewriting& s)
{
    const std::string* to = s.table.find(s.kind, s.text);
    // A row that maps a text to itself counts as no rewrite and is not logged.
    if (!to || *to == s.text)
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(s.object ? s.object() : std::string(),
                                std::string(kKindNames[s.kind]) + " '" + shown(s.text) + "' -> '" + shown(*to) + "'");
    s.text = *to;
    return true;
}

const Talvo::Rules::Rule<Rewriting> kLabelRewriteRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/ocr/LabelRewriteRules.def"
};

} // namespace

LabelRewrites::Kind LabelRewrites::kindNamed(const std::string& name)
{
    for (int k = 0; k < KindCount; ++k)
        if (name == kKindNames[k])
            return static_cast<Kind>(k);
    return KindCount;
}

std::size_t LabelRewrites::size() const
{
    std::size_t rows = 0;
    for (const auto& kind : mRows)
        rows += kind.size();
    return rows;
}

bool LabelRewrites::Load(const char* path)
{
    mFault.clear();
    std::ifstream in;
    if (!OcrData::openData(in, path, "ERR: Can not open input file: <", ">.\n"))
        return false;
    std::string text;
    text.reserve(4096);
    char buffer[4096];
    // The last, short read sets the fail state yet still delivers bytes; without the gcount test
    // the tail of the file would be lost.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > MaxFileSize) {
            mFault.note("the file", MaxFileSize, "it is longer than " + std::to_string(MaxFileSize) + " bytes");
            return OcrData::badFormat(path);
        }
    }
    if (in.bad()) {
        mFault.note("the file", text.size(), "it cannot be read to its end");
        return OcrData::badFormat(path);
    }
    return Parse(text) || OcrData::badFormat(path);
}

bool LabelRewrites::Parse(const std::string& text)
{
    mFault.clear();
    // Rows gather here first, so a fault further down leaves the old table whole.
    std::map<std::string, std::string> rows[KindCount];
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            return mFault.note("the last line", start, "it has no line end: the file is cut short");
        std::string words[4];
        int count = 0;
        for (std::size_t i = start; i < end;) {
            while (i < end && (text[i] == ' ' || text[i] == '\t'))
                ++i;
            if (i == end)
                break;
            const std::size_t wordEnd = std::min(end, text.find_first_of(" \t", i));
            // Extra words are counted for the fault message but not stored past the array.
            if (count < 4)
                words[count] = text.substr(i, wordEnd - i);
            ++count;
            i = wordEnd;
        }
        // A blank line fails here with a count of 0. A carriage return is no separator: it stays
        // in the last word, and decoded then refuses it.
        if (count != 3)
            return mFault.note("a rewrite row", start,
                               "it holds " + std::to_string(count) + " words, not its kind, from and to");
        const Kind kind = kindNamed(words[0]);
        if (kind == KindCount)
            return mFault.note("a rewrite row", start, "\"" + words[0] + "\" is no kind of rewrite");
        // For a label, other is ordinary text to match; the character kinds treat it as their
        // fallback.
        const bool other = kind != Label && words[1] == kOther;
        const std::string from = other ? std::string(kOther) : decoded(words[1]);
        const std::string to = decoded(words[2]);
        if (from.empty() || to.empty() || from.size() > kTextLimit || to.size() > kTextLimit)
            return mFault.note("a rewrite row", start,
                               "\"" + words[1] + "\" or \"" + words[2] + "\" is no text of at most "
                                   + std::to_string(kTextLimit) + " printable bytes");
        // Sizes are in bytes after decoding, so \x41 counts as one, while a character of two UTF-8
        // bytes is refused.
        if (kind != Label && ((!other && from.size() != 1) || to.size() != 1))
            return mFault.note("a rewrite row", start,
                               "a " + words[0] + " row rewrites one character into one, not \"" + words[1]
                                   + "\" into \"" + words[2] + "\"");
        // emplace keeps the first row and reports a duplicate, compared after decoding: A and \x41
        // clash.
        if (!rows[kind].emplace(from, to).second)
            return mFault.note("a rewrite row", start, "\"" + words[1] + "\" has a " + words[0] + " row already");
        start = end + 1;
    }
    std::size_t read = 0;
    for (const auto& kind : rows)
        read += kind.size();
    if (read == 0)
        return mFault.note("the file", 0, "it holds no rewrite row");
    for (int k = 0; k < KindCount; ++k)
        mRows[k].swap(rows[k]);
    return true;
}

// The result points into the table, so it must not be kept across a later successful Parse, which
// replaces the rows.
const std::string* LabelRewrites::find(Kind kind, const std::string& text) const
{
    if (kind < 0 || kind >= KindCount)
        return nullptr;
    const std::map<std::string, std::string>& rows = mRows[kind];
    const auto row = rows.find(text);
    if (row != rows.end())
        return &row->second;
    // The fallback serves single characters other than digits: with an other row present, an
    // unlisted q takes it, while an unlisted 7 gets null.
    if (kind == Label || text.size() != 1 || isDigit(text[0]))
        return nullptr;
    const auto other = rows.find(kOther);
    return other == rows.end() ? nullptr : &other->second;
}

bool LabelRewrites::rewrite(Kind kind, std::string& text, const std::function<std::string()>& object) const
{
    Rewriting state{*this, kind, text, object};
    // Runs row 0 alone, so the table's rule must stay first in the included rule list.
    if (!Talvo::Rules::runRow(kLabelRewriteRules[0], state))
        return false;
    text.swap(state.text);
    return true;
}

char LabelRewrites::rewrite(Kind kind, char c, const std::function<std::string()>& object) const
{
    std::string text(1, c);
    // The string overload does the work on a one-character text; a switched-off rule also gives c
    // back.
    return rewrite(kind, text, object) && text.size() == 1 ? text[0] : c;
}
