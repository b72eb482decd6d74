/*
 * Decides an undecided character from its neighbours, using rules read from a file, and translates
 * the internal special codes to and from byte values read from another file. The rule file defines
 * character classes, then problems, each a set of candidate characters followed by its rules;
 * solving finds the problem, turns both neighbours into class indexes and takes the first rule
 * that fits. Both loaders parse into local storage and change the object's data only after the
 * whole file has passed its checks, so a failed load keeps the earlier data.
 */
#include "batch/ocr/CharRules.h"

#include "batch/ocr/DataTokens.h"
#include "utility/TextCursor.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {
const std::size_t kTokenLimit = 127;

// The byte the next token starts at; the file's size once it is all read.
uint64_t offsetOf(std::istream& in, uint64_t size)
{
    // tellg gives -1 once the stream has run into its end, which is why the size is passed in as
    // the fallback.
    const std::streamoff at = in.tellg();
    return at < 0 ? size : static_cast<uint64_t>(at);
}

uint64_t sizeOf(const char* path)
{
    // Opening at the end makes the first position the file's size; a file that does not open
    // counts as 0.
    std::ifstream file(path, std::ios::in | std::ios::binary | std::ios::ate);
    const std::streamoff end = file ? static_cast<std::streamoff>(file.tellg()) : 0;
    return end < 0 ? 0 : static_cast<uint64_t>(end);
}

const std::size_t kNameLimit = 59;
// Kept apart from -1, which is a valid answer meaning an open side.
const int kNoClass = -2;
} // namespace

int CharRules::GetPreSymbol(const std::string& pattern, const std::vector<std::string>& names)
{
    if (!pattern.empty() && pattern[0] == 'S')
        return -1;
    // A prefix test, so the order of definition matters: with names "A" and "AB", the pattern
    // "ABSC" yields the index of "A" if that was defined first.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (pattern.compare(0, names[i].size(), names[i]) == 0)
            return static_cast<int>(i);
    return kNoClass;
}

int CharRules::GetPostSymbol(const std::string& pattern, const std::vector<std::string>& names)
{
    if (!pattern.empty() && pattern.back() == 'S')
        return -1;
    const std::size_t s = pattern.find('S');
    if (s == std::string::npos)
        return kNoClass;
    // Unlike the previous side, the text after the first 'S' must equal a whole name: "ASB" looks
    // up "B". The pattern "S" alone is open on both sides.
    const std::string after = pattern.substr(s + 1);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == after)
            return static_cast<int>(i);
    return kNoClass;
}

bool CharRules::Load(const char* path)
{
    using Utility::Token;
    mFault.clear();
    std::ifstream in;
    if (!OcrData::openData(in, path, "ERR: Can not open input file: <", ">.\n"))
        return false;
    const uint64_t size = sizeOf(path);
    uint64_t recordAt = 0;
    // Captures by reference, so the fault is noted at whatever recordAt holds when the check
    // fails.
    auto malformed = [&](const std::string& field, const std::string& problem) {
        mFault.note(field, recordAt, problem);
        return OcrData::badFormat(path);
    };
    std::vector<CharFilter> readClasses;
    std::vector<std::string> names;
    std::vector<Problem> readProblems;
    std::string token, first, second;
    auto next = [&](std::string& out) { return Utility::readToken(in, out, kTokenLimit); };
    for (;;) {
        // Taken before the keyword is read, so a fault in any of the record's three words points
        // to where the record starts.
        recordAt = offsetOf(in, size);
        const Token read = next(token);
        if (read == Token::End)
            break;
        if (read == Token::TooLong)
            return malformed("a word", "it is longer than " + std::to_string(kTokenLimit) + " bytes");
        const bool def = token == "def", prob = token == "prob", rule = token == "rule";
        // Words that are not keywords are skipped, so other text may stand between records.
        if (!def && !prob && !rule)
            continue;
        // Every record has two more tokens.
        if (next(first) != Token::Read || next(second) != Token::Read)
            return malformed("a " + token + " record", "it lacks its two words");
        if (def) {
            if (first.size() > kNameLimit)
                return malformed("a def record", "its class name is longer than " + std::to_string(kNameLimit) +
                                                     " bytes");
            // Names and classes grow together, so a position in names is also the class index.
            // Rules look only at names read so far, so a class has to be defined before a rule
            // uses it.
            names.push_back(first);
            readClasses.emplace_back();
            readClasses.back().Load(second.c_str());
        } else if (prob) {
            if (readProblems.size() >= MaxProblems)
                return malformed("a prob record", "there are more than " + std::to_string(MaxProblems) +
                                                      " problems");
            readProblems.emplace_back();
            readProblems.back().set.Load(second.c_str());
        } else {
            const int previous = GetPreSymbol(first, names);
            const int following = GetPostSymbol(first, names);
            // A rule belongs to the latest prob record, so one must exist before back() is called
            // below.
            if (readProblems.empty())
                return malformed("a rule record", "no prob record comes before it");
            // The result is the third byte of the second word, as in "S=x", which yields 'x';
            // shorter words have no such byte.
            if (previous == kNoClass || following == kNoClass || second.size() < 3)
                return malformed("a rule record", "\"" + first + " " + second + "\" names no class or result");
            Problem& problem = readProblems.back();
            problem.rules.push_back({previous, following, second[2]});
            problem.ruleCount = static_cast<int>(problem.rules.size());
        }
    }
    // The remaining checks concern the whole file, so their faults are placed at its end.
    recordAt = size;
    for (const Problem& problem : readProblems)
        if (problem.rules.empty())
            return malformed("a prob record", "it has no rule");
    // A file that parses to nothing would leave every letter problem open.
    if (readProblems.empty())
        return malformed("the file", "it holds no prob record with its rules");
    classes = std::move(readClasses);
    problems = std::move(readProblems);
    return true;
}

int CharRules::GetProblemNum(CharFilter set) const
{
    // Only an identical set matches; a subset or superset of a problem's set does not.
    for (std::size_t i = 0; i < problems.size(); ++i)
        if (problems[i].set == set)
            return static_cast<int>(i);
    return -1;
}

int CharRules::GetDefNumberForChar(char c) const
{
    const int code = static_cast<unsigned char>(c);
    // Classes may overlap; the one defined first wins.
    for (std::size_t i = 0; i < classes.size(); ++i)
        if (classes[i].IsInFilter(code))
            return static_cast<int>(i);
    return -1;
}

int CharRules::classOf(char c) const
{
    // A 0 character stands for no neighbour and gets -1, the number that rules store for an open
    // side.
    return c == 0 ? -1 : GetDefNumberForChar(c);
}

char CharRules::SolveProblem(char previous, CharFilter set, char next, int problem) const
{
    // -1 asks for a lookup by set; with any other index the set is not consulted.
    if (problem == -1)
        problem = GetProblemNum(set);
    if (problem < 0 || problem >= static_cast<int>(problems.size()))
        return '@';
    const int before = classOf(previous);
    const int after = classOf(next);
    // A real character that is in no class also yields -1. Without this test it would pass for a
    // missing neighbour and match rules with an open side.
    if ((previous != 0 && before < 0) || (next != 0 && after < 0))
        return '@';
    for (const Rule& rule : problems[problem].rules)
        if (rule.previous == before && rule.next == after)
            return rule.result;
    return '@';
}

void CharRules::Print(std::ostream& out) const
{
    out << "Values in class: <CharRules>\n";
    out << "Definitions: \n";
    for (std::size_t i = 0; i < classes.size(); ++i) {
        out << i << ".def: ";
        classes[i].Print(out);
    }
    out << "Problem: \n";
    for (std::size_t i = 0; i < problems.size(); ++i) {
        out << i << ".prob: ";
        problems[i].set.Print(out);
        out << "Rules:\n";
        const std::vector<Rule>& rules = problems[i].rules;
        // Neighbours are printed as class indexes, not names, so a rule without a previous class
        // shows as "-1S2".
        for (std::size_t j = 0; j < rules.size(); ++j)
            out << j << ".rule:\t" << rules[j].previous << "S" << rules[j].next << "\tS=" << rules[j].result << "\n";
    }
}

// The position is the internal code, and the strings serve both as keywords in the file and as
// labels in print, so changing one changes the file format.
const char* const char_names[17] = {"", "", "",      "",         "",      "",       "",      "",    "",
                                    "", "", "arrow", "plus_min", "delta", "degree", "alpha", "beta"};

// Zeroes the array, which Load depends on to tell that nothing has been read yet.
NonStd_CharSet_Handler::NonStd_CharSet_Handler() : values() { }

bool NonStd_CharSet_Handler::Load(const char* path)
{
    using Utility::Token;
    // A loaded table is kept and the path ignored. If the arrow's value is 0, the file is read
    // again on the next call.
    if (values[FirstCode] != 0)
        return true;
    mFault.clear();
    std::ifstream in;
    if (!OcrData::openData(in, path, "WARNING: Cannot open input file: <", ">.\n"))
        return false;
    const uint64_t size = sizeOf(path);
    int16_t read[CodeCount] = {};
    bool named = false;
    std::string token, number;
    for (;;) {
        const uint64_t at = offsetOf(in, size);
        const Token t = Utility::readToken(in, token, kTokenLimit);
        if (t == Token::End)
            break;
        if (t == Token::TooLong) {
            mFault.note("a word", at, "it is longer than " + std::to_string(kTokenLimit) + " bytes");
            return OcrData::badFormat(path);
        }
        // Starting at the first named code keeps the empty names out of the comparison. A token
        // that matches no name is passed over.
        for (int code = FirstCode; code < CodeCount; ++code) {
            if (token != char_names[code])
                continue;
            const std::string field = std::string("the code of ") + char_names[code];
            if (Utility::readToken(in, number, kTokenLimit) != Token::Read) {
                mFault.note(field, at, "it is missing");
                return OcrData::badFormat(path);
            }
            // strtol sets errno on overflow but does not reset it, so an old ERANGE would
            // otherwise reject a good number.
            errno = 0;
            char* end = nullptr;
            const long value = std::strtol(number.c_str(), &end, 10);
            // Rejects words without digits, words with trailing text such as "12x", and values
            // that do not fit the 16-bit table.
            if (end == number.c_str() || *end || errno == ERANGE || value < INT16_MIN || value > INT16_MAX) {
                mFault.note(field, at, "\"" + number + "\" is no 16-bit whole number");
                return OcrData::badFormat(path);
            }
            // If a name occurs twice, the later value stands.
            read[code] = static_cast<int16_t>(value);
            named = true;
            break;
        }
    }
    // A file that names no character would leave the arrow, the Greek
    // letters and the signs unread.
    if (!named) {
        mFault.note("the file", 0, "it names none of the special characters");
        return OcrData::badFormat(path);
    }
    // Copies the whole table, so codes the file did not name become 0.
    for (int code = 0; code < CodeCount; ++code)
        values[code] = read[code];
    return true;
}

char NonStd_CharSet_Handler::Internal_to_ASCII(char c) const
{
    const int code = static_cast<unsigned char>(c);
    if (code >= FirstCode && code < CodeCount)
        return static_cast<char>(values[code] & 0xff);
    return c;
}

void NonStd_CharSet_Handler::Internal_to_ASCII(char* text, int length) const
{
    // Runs for the given length and does not stop at a NUL; a null text makes it do nothing.
    for (int i = 0; text && i < length; ++i)
        text[i] = Internal_to_ASCII(text[i]);
}

char NonStd_CharSet_Handler::ASCII_to_Internal(char c) const
{
    // Both sides are compared as char, so bytes above 127 match whether char is signed or not. If
    // two codes share a low byte, the lower code is returned.
    for (int code = FirstCode; code < CodeCount; ++code)
        if (static_cast<char>(values[code] & 0xff) == c)
            return static_cast<char>(code);
    return c;
}

void NonStd_CharSet_Handler::ASCII_to_Internal(char* text, int length) const
{
    for (int i = 0; text && i < length; ++i)
        text[i] = ASCII_to_Internal(text[i]);
}

void NonStd_CharSet_Handler::Print(std::ostream& out) const
{
    // Prints the full 16-bit value, not the byte used in translation, and leaves out codes whose
    // value is 0.
    for (int code = 0; code < CodeCount; ++code)
        if (values[code] != 0)
            out << char_names[code] << "\t\t" << values[code] << "\n";
}
