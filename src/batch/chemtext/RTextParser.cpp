/*
 * Reads R-group definitions such as R1 = Me from a block of recognised text into a record of
 * names, value lists and compound labels. ParseRTextBlock makes two passes: in the first,
 * GetGToken cuts the words into classified tokens and the names before an equals sign are
 * collected; in the second, values are filed under the current name through SetValue. The record
 * is built in between, because its name list must be complete before a value can be filed. Names
 * outside the database get negative codes that hold for one block, as mUnrecognized is cleared
 * when the next one starts.
 */
#include "batch/chemtext/RTextParser.h"

#include "batch/chemtext/SuperAtomInfo.h"
#include "batch/chemtext/SuperStringParser.h"
#include "batch/chemtext/TextCharacters.h"
#include "batch/ocr/TextPage.h"
#include "batch/structuretable/RBlkStruc.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>

using namespace TextCharacters;

namespace {

// A database item of this nature is taken as a group name; other items can be values.
const int GeneralNature = 5;

bool isdelimiter(char c)
{
    return c == ',' || c == '.' || c == ':' || c == ';' || c == '%';
}
// Covers the numerals up to 39; XL and those above it are not recognised.
bool isRoman(char c)
{
    return c == 'I' || c == 'V' || c == 'X';
}

// The database code of text, 0 when unknown.
int databaseCode(const std::string& text)
{
    SuperAtomInfo& info = *SuperAtomInfoFactory::create();
    int code = 0;
    if (text.empty() || (!info.Matches(text.c_str(), code) && !info.Equivalent(text.c_str(), code)))
        return 0;
    return code;
}

// The kind of a run followed by next inside its word: a name before "=" or
// a delimiter, a compound number at a line start, or after a word that
// begins with "=" or any other word when the run ends the word; UNKNOWN
// when more of the word follows.
int endOfRun(char next, const char* previousWord, int afterEquals, int afterOther)
{
    if (next == '=' || isdelimiter(next))
        return previousWord ? RTextParser::LABEL_NAME : RTextParser::SERIAL_NUM;
    if (next != '\0')
        return RTextParser::UNKNOWN;
    if (!previousWord)
        return RTextParser::SERIAL_NUM;
    return previousWord[0] == '=' ? afterEquals : afterOther;
}

// One classified piece of a word, kept between the two passes. code is a database code or a
// negative one, firstWord tells that the word opened its line, word serves the message about a new
// group, and structure is filled for R_VAL_CT alone. Owning the structure makes a token movable
// but not copyable.
struct Token {
    int kind = 0;
    int code = 0;
    std::string text;
    std::string word;
    bool firstWord = false;
    std::unique_ptr<ChemStrucTable> structure;
};

// The words of a block, line by line, as texts.
std::vector<std::vector<std::string>> wordsOf(Ocr::TextBlock& block)
{
    std::vector<std::vector<std::string>> lines;
    for (const Ocr::TextLine& line : block.lines) {
        lines.emplace_back();
        for (const Ocr::TextWord& word : line.words) {
            std::string text;
            for (const Ocr::TextChar& c : word.chars)
                text += c.getText();
            lines.back().push_back(text);
        }
    }
    return lines;
}

// The block's defined names with their value counts, kept beside the record.
void summarise(Ocr::TextBlock& block)
{
    // Cleared first, so a block without a record ends with no names instead of those from an
    // earlier parse. A name without a value list counts 0.
    std::map<std::string, int>& names = block.getRgroupDefinitions();
    names.clear();
    if (!block.rgroupBlock)
        return;
    const RBlkStruc& record = *block.rgroupBlock;
    for (size_t i = 0; i < record.Rname.size(); ++i)
        names[record.Rname[i]] = i < record.values.size() ? static_cast<int>(record.values[i].size()) : 0;
}

} // namespace

// Answers the number of blocks on the page, whatever the outcome of parsing them.
int RTextParser::ParseRTextPage(Ocr::TextPage* page)
{
    if (!page)
        return 0;
    for (int i = 0; i < page->blockCount(); ++i)
        ParseRTextBlock(page->getBlock(i));
    return page->blockCount();
}

// True when the text occurs anywhere inside one of mLabels, so R is found in R1. The empty text is
// refused first, as a search would find it in any label.
bool RTextParser::IsUnrecognizedSA(const char* text) const
{
    if (!text || !*text)
        return false;
    for (const std::string& label : mLabels)
        if (label.find(text) != std::string::npos)
            return true;
    return false;
}

// Hands out -1, -2 and so on in order of first appearance, and the same code again for a repeated
// name. ParseRTextBlock turns a code back into its index, so entries must not move while codes are
// in use.
int RTextParser::GetCodeOfUnrecognizedRgroup(const std::string& name)
{
    const auto found = std::find(mUnrecognized.begin(), mUnrecognized.end(), name);
    if (found != mUnrecognized.end())
        return -static_cast<int>(found - mUnrecognized.begin()) - 1;
    mUnrecognized.push_back(name);
    return -static_cast<int>(mUnrecognized.size());
}

// Answers the position of the value, which in a record's code list is also the group index, or -1
// when it is absent.
int RTextParser::CodeIn(const std::vector<int>& codes, int value)
{
    const auto found = std::find(codes.begin(), codes.end(), value);
    return found == codes.end() ? -1 : static_cast<int>(found - codes.begin());
}

int RTextParser::repetitionVariable(char c, int& code)
{
    const std::string name(1, c);
    // The case-tolerant look-up would read n as nitrogen: only an item
    // spelt exactly so counts here.
    char item[SuperAtom::TextBytes] = {0};
    const int known = databaseCode(name);
    if (known && SuperAtomInfoFactory::create()->FindSuperItem(known, item) && name == item) {
        code = known;
        return R_FREQ_GROUP;
    }
    // A letter the database does not spell this way still counts when it occurs in one of the
    // labels.
    if (IsUnrecognizedSA(name.c_str())) {
        code = GetCodeOfUnrecognizedRgroup(name);
        return R_FREQ_GROUP;
    }
    return UNKNOWN;
}

// Classifies the last character of a word by the words around it. UNKNOWN is no final verdict:
// GetGToken then goes on to its general rules.
int RTextParser::singleCharacter(const char* previousWord, const char* nextWord, char c, int& code)
{
    if (isDigit(c)) {
        if (!previousWord)
            return SERIAL_NUM;
        if (previousWord[0] == '=')
            return R_VAL_INT;
    }
    // A known capital is a name when the next word starts with =, as the X in X = Cl.
    if (isUpper(c) && nextWord && nextWord[0] == '=') {
        const std::string name(1, c);
        if (const int known = databaseCode(name)) {
            code = known;
            return R_GROUP;
        }
        if (IsUnrecognizedSA(name.c_str())) {
            code = GetCodeOfUnrecognizedRgroup(name);
            return R_GROUP;
        }
    }
    if (c == 'x' || c == 'y' || c == 'n') {
        const int kind = repetitionVariable(c, code);
        if (kind != UNKNOWN)
            return kind;
    }
    // The look at the next word keeps the X of an unrecognised X = Cl from being taken for a
    // compound number.
    if (isRoman(c) && !previousWord && nextWord && nextWord[0] != '=')
        return SERIAL_NUM;
    if (c == '=')
        return EQ;
    if (isdelimiter(c))
        return DELIMITER;
    if (c == '-' || c == '+')
        return LABEL_VAL;
    return UNKNOWN;
}

// Looks the name up in the database, then among the labels, and last tries to read it as a
// structure. The token before decides the outcome: right after = a known item is a value and an
// unknown name is parsed as a formula, while elsewhere both are plain labels. A name of the
// general nature or one found in the labels is a group in either place.
int RTextParser::lookUpLabel(const std::string& fullName, int previousKind, int& code, ChemStrucTable& structure)
{
    const std::string name = fullName.substr(0, MaxNameLength);
    if (const int known = databaseCode(name)) {
        if (SuperAtomInfoFactory::create()->Nature(known) == GeneralNature) {
            code = known;
            return R_GROUP;
        }
        if (previousKind == EQ) {
            code = known;
            return R_VAL_SA;
        }
        return LABEL_VAL;
    }
    if (IsUnrecognizedSA(name.c_str())) {
        code = GetCodeOfUnrecognizedRgroup(name);
        return R_GROUP;
    }
    if (previousKind != EQ)
        return LABEL_VAL;
    structure.Clear();
    std::string formula = name;
    BasicBox<int> box;
    SuperStringParser parser;
    return parser.ParseSuperString(formula, structure, box, false, nullptr) ? R_VAL_CT : LABEL_VAL;
}

// Cuts one token off the text at the cursor and classifies it; the rules run in order and the
// first that fits wins. For R1=Me three calls give R1, = and Me, and the last can be a value
// because previousKind is EQ by then. The looks ahead at s[1] and s[2] rely on the terminating
// null, which ends each chain of tests before it leaves the text.
int RTextParser::GetGToken(const char* previousWord, char** cursor, const char* nextWord, int previousKind, int& code,
                           ChemStrucTable& structure, int* length)
{
    code = 0;
    char* s = *cursor;
    const size_t rest = std::strlen(s);
    // The returns go through here with n at least 1, so the caller's loop moves forward on each
    // call.
    const auto take = [&](size_t n, int kind) {
        *length = static_cast<int>(n);
        *cursor = s + n;
        return kind;
    };
    if (rest == 0)
        return take(1, UNKNOWN);
    bool ascii = true;
    for (size_t i = 0; i < rest; ++i)
        if (static_cast<unsigned char>(s[i]) > 127)
            ascii = false;
    // An overlong or non-ASCII rest is skipped in one step, not character by character.
    if (rest > static_cast<size_t>(MaxWordLength) || !ascii)
        return take(rest, UNKNOWN);
    if (rest == 1) {
        const int kind = singleCharacter(previousWord, nextWord, s[0], code);
        if (kind != UNKNOWN)
            return take(1, kind);
    }
    // The third character must not be a letter, so ortho is not taken for the separator.
    if (s[0] == 'o' && s[1] == 'r' && !isLetter(s[2]))
        return take(2, OR_DELIMIT);
    if (s[0] == '=')
        return take(1, EQ);
    // Takes a position number with its letters as one text value, such as 4-pyridyl. It runs
    // before the digit rules, which would split off the 4.
    if (rest > 3 && isDigit(s[0]) && s[1] == '-' && isLetter(s[2])) {
        size_t n = 2;
        while (isLetter(s[n]))
            ++n;
        return take(n, R_VAL_TEXT);
    }
    if (isDigit(s[0])) {
        size_t n = 0;
        while (isDigit(s[n]))
            ++n;
        bool range = false;
        // A digit behind the hyphen extends the run, so 1-3 is one token.
        if (s[n] == '-' && isDigit(s[n + 1])) {
            range = true;
            ++n;
            while (isDigit(s[n]))
                ++n;
        }
        // The answer is used as a condition, which relies on UNKNOWN being 0; in that case the
        // small letters behind the digits are looked at next.
        if (const int kind = endOfRun(s[n], previousWord, range ? R_VAL_INTERV : R_VAL_INT, LABEL_VAL))
            return take(n, kind);
        size_t m = n;
        while (isLower(s[m]))
            ++m;
        bool joined = false;
        // 12a ends with m at 3 and is a compound number; 12a-c goes on to 5 and is an interval of
        // them.
        if (m > n && s[m] == '-' && isLower(s[m + 1])) {
            joined = true;
            ++m;
            while (isLower(s[m]))
                ++m;
        }
        // A closing delimiter is left for the next call. Away from a line start, or with more text
        // behind, one digit is given up as UNKNOWN and the rest is scanned afresh.
        if (!previousWord && (s[m] == '\0' || (isdelimiter(s[m]) && s[m + 1] == '\0')))
            return take(m, joined ? SERIALINTERV : SERIAL_NUM);
        return take(1, UNKNOWN);
    }
    if (isLower(s[0])) {
        // Catches n=1 written as one word; the = is left for the next call.
        if ((s[0] == 'x' || s[0] == 'y' || s[0] == 'n') && s[1] == '=') {
            const int kind = repetitionVariable(s[0], code);
            if (kind != UNKNOWN)
                return take(1, kind);
        }
        // A prefixed name such as t-Bu is looked up whole, since the run below would stop at the
        // capital and split it.
        if (s[1] == '-' && isUpper(s[2])) {
            size_t n = 2;
            while (isLetter(s[n]) || isDigit(s[n]) || s[n] == '-')
                ++n;
            return take(n, lookUpLabel(std::string(s, n), previousKind, code, structure));
        }
        size_t n = 0;
        while (isLower(s[n]) || s[n] == '-')
            ++n;
        if (const int kind = endOfRun(s[n], previousWord, R_VAL_TEXT, LABEL_NAME))
            return take(n, kind);
        return take(n, lookUpLabel(std::string(s, n), previousKind, code, structure));
    }
    if (isUpper(s[0])) {
        // Primes are not part of the general run below, so R' and R'' are taken here.
        if (s[0] == 'R' && s[1] == '\'') {
            size_t n = 1;
            while (s[n] == '\'')
                ++n;
            return take(n, lookUpLabel(std::string(s, n), previousKind, code, structure));
        }
        // IIa at a line start is a compound number, and a closing delimiter is consumed along with
        // it. A word that goes on differently, such as IR, falls through and is looked up as a
        // name.
        if (isRoman(s[0]) && !previousWord) {
            size_t n = 0;
            while (isRoman(s[n]))
                ++n;
            while (isLower(s[n]))
                ++n;
            if (s[n] == '\0' || (isdelimiter(s[n]) && s[n + 1] == '\0'))
                return take(rest, SERIAL_NUM);
        }
        // Brackets belong to the run, which keeps CH(CH3)2 in one piece, while = ends it.
        size_t n = 0;
        while (isLetter(s[n]) || isDigit(s[n]) || s[n] == '-' || s[n] == '(' || s[n] == ')')
            ++n;
        return take(n, lookUpLabel(std::string(s, n), previousKind, code, structure));
    }
    if (s[0] == '(') {
        const char* close = std::strchr(s + 1, ')');
        if (!close)
            return take(1, UNKNOWN);
        // The text in brackets is classified on a copy, and its first token decides the kind of
        // the whole. The cursor moves past the closing bracket however much of the inner text that
        // token used.
        std::string inner(s + 1, static_cast<size_t>(close - s - 1));
        int kind = UNKNOWN;
        if (!inner.empty()) {
            char* innerCursor = &inner[0];
            int innerLength = 0;
            kind = GetGToken(previousWord, &innerCursor, nextWord, previousKind, code, structure, &innerLength);
        }
        return take(static_cast<size_t>(close - s) + 1, kind);
    }
    if ((s[0] == '+' || s[0] == '-') && (isLetter(s[1]) || isDigit(s[1]) || s[1] == '-')) {
        size_t n = 1;
        while (isLetter(s[n]) || isDigit(s[n]) || s[n] == '-')
            ++n;
        return take(n, LABEL_VAL);
    }
    if (isdelimiter(s[0]))
        return take(1, DELIMITER);
    return take(1, UNKNOWN);
}

// Files one value under the group and under the other names waiting in pending, then empties
// pending. In R1 = R2 = H both names wait when H arrives; the group is R2, and R1 gets its copy
// from the loop. A group index outside the record ends the call with pending kept.
void RTextParser::SetValue(RBlkStruc* block, int group, char type, int code, int integer, const char* text,
                           int textLength, int* pendingCount, std::vector<int>& pending,
                           const ChemStrucTable* structure)
{
    if (!block || group < 0 || group >= static_cast<int>(block->values.size()))
        return;
    const std::string word = text ? std::string(text, static_cast<size_t>(std::max(textLength, 0))) : std::string();
    RSubsStruc value = type == RSubsStruc::Table && structure
                           ? RSubsStruc(word, *structure)
                           : RSubsStruc(word, type, type == RSubsStruc::Integer ? integer : code);
    block->values[static_cast<size_t>(group)].push_back(value);
    for (size_t i = pending.size(); i-- > 0;) {
        const int other = pending[i];
        if (other != group && other >= 0 && other < static_cast<int>(block->values.size()))
            block->values[static_cast<size_t>(other)].push_back(value);
    }
    pending.clear();
    if (pendingCount)
        *pendingCount = 0;
}

// Answers true when the block defines at least one name and the second pass reaches its end. After
// a false answer the block has either no record or one with the values filed up to the stop.
bool RTextParser::ParseRTextBlock(Ocr::TextBlock* block)
{
    if (!block)
        return false;
    mUnrecognized.clear();
    const std::vector<std::vector<std::string>> lines = wordsOf(*block);
    std::vector<Token> tokens;
    std::vector<int> recorded;
    for (const std::vector<std::string>& words : lines) {
        // The context starts afresh on each line in this pass, so a = that opens a line is not
        // tied to a name that ended the line before.
        int previousKind = UNKNOWN;
        int previousCode = 0;
        for (size_t w = 0; w < words.size(); ++w) {
            std::string buffer = words[w];
            if (buffer.empty())
                continue;
            const char* previousWord = w > 0 ? words[w - 1].c_str() : nullptr;
            const char* nextWord = w + 1 < words.size() ? words[w + 1].c_str() : nullptr;
            char* cursor = &buffer[0];
            char* const end = cursor + buffer.size();
            while (cursor < end) {
                char* const start = cursor;
                Token token;
                ChemStrucTable structure;
                int length = 0;
                token.kind = GetGToken(previousWord, &cursor, nextWord, previousKind, token.code, structure, &length);
                // Clamped to what is left of the word, because GetGToken reports a length of 1
                // even for an empty rest.
                token.text.assign(start, static_cast<size_t>(std::min<long>(std::max(length, 0), end - start)));
                token.word = words[w];
                token.firstWord = w == 0;
                if (token.kind == R_VAL_CT)
                    token.structure.reset(new ChemStrucTable(structure));
                // A name counts as defined when the = token follows it directly. CodeIn keeps a
                // repeated name from being listed twice, and the order in recorded becomes the
                // group index.
                if (token.kind == EQ && (previousKind == R_FREQ_GROUP || previousKind == R_GROUP)
                    && CodeIn(recorded, previousCode) < 0)
                    recorded.push_back(previousCode);
                previousKind = token.kind;
                previousCode = token.code;
                tokens.push_back(std::move(token));
            }
        }
    }
    // Dropped before the early return, so that a block parsed again does not keep its old record.
    block->rgroupBlock.reset();
    if (recorded.empty()) {
        summarise(*block);
        return false;
    }
    std::vector<std::string> names;
    for (int code : recorded) {
        if (code > 0) {
            char item[SuperAtom::TextBytes] = {0};
            SuperAtomInfoFactory::create()->FindSuperItem(code, item);
            item[SuperAtom::TextBytes - 1] = '\0';
            names.push_back(item);
        } else {
            // Undoes the numbering of GetCodeOfUnrecognizedRgroup: -1 is entry 0 and -2 is entry
            // 1.
            const size_t index = static_cast<size_t>(-code - 1);
            names.push_back(index < mUnrecognized.size() ? mUnrecognized[index] : std::string());
        }
    }
    std::shared_ptr<RBlkStruc> record = std::make_shared<RBlkStruc>(names, recorded);
    record->text_block = block;
    block->rgroupBlock = record;
    RBlkStruc* definitions = record.get();
    // Unlike in the first pass, the previous kind carries over from line to line here.
    int previousKind = UNKNOWN;
    int current = 0;
    std::vector<int> pending;
    int pendingCount = 0;
    bool complete = true;
    for (const Token& token : tokens) {
        const char* text = token.text.c_str();
        const int length = static_cast<int>(token.text.size());
        switch (token.kind) {
        case SERIAL_NUM:
        case SERIALINTERV:
            definitions->labels.push_back(token.text);
            break;
        case R_FREQ_GROUP:
        case R_GROUP:
            // A name the first pass never saw before a = has no entry in the record, and the walk
            // stops at it.
            current = CodeIn(definitions->Rcode, token.code);
            if (current < 0) {
                std::cerr << "\tNew R-Group ! (" << token.word << " code: " << token.code << ")\n";
                complete = false;
            }
            break;
        case R_VAL_SA:
            if (token.code != 0)
                SetValue(definitions, current, RSubsStruc::DatabaseCode, token.code, 0, text, length, &pendingCount,
                         pending, nullptr);
            break;
        case R_VAL_CT:
            SetValue(definitions, current, RSubsStruc::Table, 0, 0, text, length, &pendingCount, pending,
                     token.structure.get());
            break;
        case R_VAL_INT:
            SetValue(definitions, current, RSubsStruc::Integer, 0, leadingNumber(text), text, length, &pendingCount,
                     pending, nullptr);
            break;
        case R_VAL_INTERV: {
            const int first = leadingNumber(text);
            const char* dash = std::strchr(text, '-');
            const int last = dash ? leadingNumber(dash + 1) : 0;
            const std::string firstText = std::to_string(first);
            SetValue(definitions, current, RSubsStruc::Integer, 0, first, firstText.c_str(),
                     static_cast<int>(firstText.size()), &pendingCount, pending, nullptr);
            std::vector<int> none;
            // 1-3 is stored as the integers 1, 2 and 3, each with its own digits as text. Without
            // a number behind the hyphen last is 0 and the loop is skipped, and the distance limit
            // holds a misread range to 1001 values.
            for (int k = first + 1; last != 0 && k <= last && k - first <= 1000; ++k) {
                const std::string number = std::to_string(k);
                SetValue(definitions, current, RSubsStruc::Integer, 0, k, number.c_str(),
                         static_cast<int>(number.size()), nullptr, none, nullptr);
            }
            break;
        }
        case R_VAL_TEXT:
            SetValue(definitions, current, RSubsStruc::Text, 0, 0, text, length, &pendingCount, pending, nullptr);
            break;
        case LABEL_NAME:
        case LABEL_VAL:
            // A word is a value when it follows =, a delimiter or an "or" while a name still waits
            // in pending; otherwise it is kept as a compound label. A LABEL_VAL from the first
            // word of a line is a label in any case.
            if ((token.kind == LABEL_NAME || !token.firstWord)
                && (previousKind == EQ || previousKind == DELIMITER || previousKind == OR_DELIMIT) && !pending.empty())
                SetValue(definitions, current, RSubsStruc::Text, 0, 0, text, length, &pendingCount, pending, nullptr);
            else
                definitions->labels.push_back(token.text);
            break;
        case EQ:
            // Names pile up here in a chain such as R1 = R2 = H, at most as many as the record has
            // groups, until SetValue serves them together.
            if ((previousKind == R_FREQ_GROUP || previousKind == R_GROUP)
                && static_cast<int>(pending.size()) < definitions->nr_Rgroups) {
                pending.push_back(current);
                pendingCount = static_cast<int>(pending.size());
            }
            break;
        default:
            break;
        }
        // The break inside the switch leaves the switch alone; this one ends the walk.
        if (!complete)
            break;
        previousKind = token.kind;
    }
    summarise(*block);
    return complete;
}
