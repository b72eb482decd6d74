/*
 * Reads the element table from text, answers lookups in it and writes it out in a readable form.
 * Each line passes from readBoundedLine to parseLine, where a LineScanner takes nine items off it
 * and the ChemicalElement constructor cuts the texts to their field lengths. PeriodicTable::load
 * is strict: one bad line empties the table, because GetChemicalElement uses the element number as
 * an index. The stream operator is lenient and leaves out lines it can't parse. Lookups hand out
 * copies and give a default element when nothing matches.
 */
#include "batch/structuretable/PeriodicTable.h"

#include "utility/FileHandlers.h"
#include "utility/StringHandlers.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>

namespace {

// Indexed by the State value, so the order must follow the enum, with the unknown word last.
const char* const kStateWords[] = {"Sol", "Liq", "Gas", "Syn", "N/A"};
// Indexed by the Category value in the same way; a new category needs its word at the same
// position.
const char* const kCategoryWords[] = {"AM", "AEM", "TM", "PM", "REM", "NG", "HAL", "OM", "N/A"};

std::string cut(const char* text, unsigned length)
{
    if (!text)
        return std::string();
    std::string result(text);
    if (result.size() > length)
        result.resize(length);
    return result;
}

// Clamps instead of wrapping: 40000 becomes 32767, not a negative number.
short toShort(long value)
{
    if (value > SHRT_MAX)
        return SHRT_MAX;
    if (value < SHRT_MIN)
        return SHRT_MIN;
    return static_cast<short>(value);
}

// The conversions of "%d %3s %20s %f %d %d %s %s %s" over one line, each
// bounded by the line: blanks before an item are skipped, a text item takes
// at most its width of non-blank characters.
class LineScanner {
public:
    // Keeps a pointer into the string, so the line must outlive the scanner and stay unchanged
    // while it is in use.
    explicit LineScanner(const std::string& line) : mText(line.c_str()), mPos(0) {}

    bool readInt(long& value)
    {
        skipBlanks();
        const char* start = mText + mPos;
        char* end = nullptr;
        // strtol sets errno on overflow but does not reset it, so an old ERANGE would otherwise be
        // taken for a new one.
        errno = 0;
        long parsed = std::strtol(start, &end, 10);
        if (end == start)
            return false;
        // Both tests are needed because long is 32 bits on some platforms and 64 on others: the
        // first catches overflow of long, the second a value that fits long but not int. Either
        // way the number is clamped and still counts as read.
        if (errno == ERANGE || parsed > INT_MAX || parsed < INT_MIN)
            parsed = parsed < 0 ? INT_MIN : INT_MAX;
        value = parsed;
        mPos += static_cast<size_t>(end - start);
        return true;
    }

    bool readFloat(float& value)
    {
        skipBlanks();
        const char* start = mText + mPos;
        char* end = nullptr;
        value = std::strtof(start, &end);
        if (end == start)
            return false;
        mPos += static_cast<size_t>(end - start);
        return true;
    }

    // width 0: no limit.
    bool readWord(std::string& word, size_t width)
    {
        skipBlanks();
        word.clear();
        while (mText[mPos] && !std::isspace(static_cast<unsigned char>(mText[mPos]))
               && (width == 0 || word.size() < width))
            word += mText[mPos++];
        return !word.empty();
    }

private:
    void skipBlanks()
    {
        // The cast matters because isspace is undefined for negative char values. A carriage
        // return counts as a blank, so lines with CR LF ends parse as well.
        while (mText[mPos] && std::isspace(static_cast<unsigned char>(mText[mPos])))
            ++mPos;
    }

    const char* mText;
    size_t mPos;
};

// Each run of digits is one valence; "N/A" (any case) gives none.
std::vector<short> parseValences(const std::string& word)
{
    std::vector<short> valences;
    if (Utility::Handlers::StringHandler::caseCompare(word.c_str(), "N/A") == 0)
        return valences;
    // Nine digits at most give 999999999, which fits even a 32-bit long; further digits of the run
    // are dropped before toShort clamps the value.
    const size_t maxDigits = 9;
    std::string digits;
    // Runs one step past the end, where the '\0' closes a run that reaches the end of the word.
    // "2,4,6" gives 2, 4 and 6; a sign is just another separator, so "-3" gives 3.
    for (size_t i = 0; i <= word.size(); ++i) {
        char c = i < word.size() ? word[i] : '\0';
        if (c >= '0' && c <= '9') {
            if (digits.size() < maxDigits)
                digits += c;
        } else if (!digits.empty()) {
            valences.push_back(toShort(std::strtol(digits.c_str(), nullptr, 10)));
            digits.clear();
        }
    }
    return valences;
}

// Reads one line, keeping at most limit + 1 characters so that an over-long
// line is recognised without holding it. False at the end of the stream.
bool readBoundedLine(std::istream& in, std::string& line, size_t limit)
{
    line.clear();
    std::istream::int_type c = in.get();
    if (c == std::istream::traits_type::eof())
        return false;
    while (c != std::istream::traits_type::eof() && c != '\n') {
        // With a limit of 299 up to 300 characters are kept, so a size above the limit marks a
        // line as too long. The rest is still consumed, which puts the next call at the start of
        // the next line.
        if (line.size() <= limit)
            line += static_cast<char>(c);
        c = in.get();
    }
    // Text without a final line end still counts as a line; the following call then reports the
    // end.
    return true;
}

} // namespace

ChemicalElement::ChemicalElement()
    : number(0), mass(0.0f), pair_first(0), pair_second(0), state(UnknownState), category(UnknownCategory)
{
}

ChemicalElement::ChemicalElement(unsigned int number_, const char* symbol_, const char* name_, float mass_,
                                 short pairFirst, short pairSecond, State state_, Category category_,
                                 std::vector<short> valences_)
    : number(number_), symbol(cut(symbol_, MaxSymbolLength)), name(cut(name_, MaxNameLength)), mass(mass_),
      pair_first(pairFirst), pair_second(pairSecond), state(state_), category(category_),
      valences(std::move(valences_))
{
}

// With valences 2, 4 and 6, n = 7 violates them and n = 5 does not, because 6 still allows it. An
// element without valences sets no limit.
bool ChemicalElement::IsValencyViolated(short n) const
{
    if (valences.empty())
        return false;
    for (short valence : valences)
        if (valence >= n)
            return false;
    return true;
}

// With valences 2, 4 and 6, n = 6 is full and n = 5 is not. At exactly the highest valence an
// element is full but not violated.
bool ChemicalElement::IsValencyFull(short n) const
{
    if (valences.empty())
        return false;
    for (short valence : valences)
        if (n < valence)
            return false;
    return true;
}

const char* ChemicalElement::stateWord(State value)
{
    // An out-of-range value gets the unknown word instead of an index beyond the array.
    return value >= Solid && value <= UnknownState ? kStateWords[value] : kStateWords[UnknownState];
}

const char* ChemicalElement::categoryWord(Category value)
{
    return value >= AlkaliMetal && value <= UnknownCategory ? kCategoryWords[value]
                                                             : kCategoryWords[UnknownCategory];
}

ChemicalElement::State ChemicalElement::stateFromWord(const char* word)
{
    // Stops before the unknown entry, so "N/A", a null pointer and any other unlisted word all end
    // at the same return below.
    for (int i = Solid; i < UnknownState; ++i)
        if (word && Utility::Handlers::StringHandler::caseCompare(word, kStateWords[i]) == 0)
            return static_cast<State>(i);
    return UnknownState;
}

ChemicalElement::Category ChemicalElement::categoryFromWord(const char* word)
{
    for (int i = AlkaliMetal; i < UnknownCategory; ++i)
        if (word && Utility::Handlers::StringHandler::caseCompare(word, kCategoryWords[i]) == 0)
            return static_cast<Category>(i);
    return UnknownCategory;
}

std::ostream& operator<<(std::ostream& out, ChemicalElement& element)
{
    out << element.number << "  " << element.symbol << "  " << element.name << "  "
        << static_cast<double>(element.mass) << "  [" << element.pair_first << ',' << element.pair_second
        << "]  " << ChemicalElement::stateWord(element.state) << "  "
        << ChemicalElement::categoryWord(element.category) << "  ";
    if (element.valences.empty()) {
        out << "N/A";
    } else {
        for (size_t i = 0; i < element.valences.size(); ++i)
            out << (i ? "," : "") << element.valences[i];
    }
    out << std::endl;
    return out;
}

PeriodicTable::PeriodicTable() {}

PeriodicTable::~PeriodicTable() {}

bool PeriodicTable::load(const std::string& path)
{
    // A filled table is kept as it is, so repeated calls cost nothing and path is ignored from
    // then on.
    if (!mElements.empty())
        return true;
    mFault.clear();
    if (!Utility::Handlers::FileHandler::exists(path))
        return false;
    // Binary mode keeps the offsets noted in mFault equal to byte positions in the file.
    std::ifstream in(path.c_str(), std::ios::in | std::ios::binary);
    if (!in.is_open())
        return false;
    std::string line;
    uint64_t lineStart = 0;
    auto nextLine = [&]() {
        const std::streamoff at = in.tellg();
        // tellg gives -1 once the stream has failed; the last known line start is kept then.
        lineStart = at < 0 ? lineStart : static_cast<uint64_t>(at);
        return readBoundedLine(in, line, MaxLineLength);
    };
    for (int header = 0; header < 2; ++header)
        if (!nextLine())
            return mFault.note("the header lines", lineStart, "the file ends inside them");
    // Elements are found by their place in the table: a line that is lost
    // would rename every element after it.
    while (nextLine()) {
        ChemicalElement element;
        const std::string field = "the line of element " + std::to_string(mElements.size());
        if (line.size() > MaxLineLength) {
            mElements.clear();
            return mFault.note(field, lineStart, "it is longer than " + std::to_string(MaxLineLength) + " bytes");
        }
        // A blank line fails here as well, even at the end of the file, since it holds none of the
        // nine items.
        if (!parseLine(line, element)) {
            mElements.clear();
            return mFault.note(field, lineStart, "its nine items do not all read");
        }
        // The first line after the headers must hold element 0, the next element 1 and so on. This
        // keeps each number equal to its index in mElements. A negative number turns into a huge
        // unsigned value and is refused here too.
        if (element.number != mElements.size()) {
            const uint64_t number = element.number;
            mElements.clear();
            return mFault.note(field, lineStart, "it holds element " + std::to_string(number));
        }
        mElements.push_back(element);
    }
    if (mElements.empty())
        return mFault.note("the element lines", lineStart, "the file holds none");
    return true;
}

ChemicalElement PeriodicTable::GetChemicalElement(unsigned int n) const
{
    // The default element has number 0, as does the first entry of a loaded table; an empty symbol
    // tells them apart, since a parsed line always has one.
    return n < mElements.size() ? mElements[n] : ChemicalElement();
}

// Stored symbols hold at most 3 characters, so a longer search text matches nothing.
ChemicalElement PeriodicTable::GetChemicalElementBySymbol(const char* symbol) const
{
    if (symbol)
        for (const ChemicalElement& element : mElements)
            if (Utility::Handlers::StringHandler::caseCompare(element.symbol.c_str(), symbol) == 0)
                return element;
    return ChemicalElement();
}

// Stored names are cut to 19 characters, so a longer name has to be cut the same way to be found.
ChemicalElement PeriodicTable::GetChemicalElementByName(const char* name) const
{
    if (name)
        for (const ChemicalElement& element : mElements)
            if (Utility::Handlers::StringHandler::caseCompare(element.name.c_str(), name) == 0)
                return element;
    return ChemicalElement();
}

// element is assigned only after all nine items were read, so a false result leaves it unchanged.
// An unknown state or category word does not fail the line but gives the unknown value, and text
// after the ninth item is ignored.
bool PeriodicTable::parseLine(const std::string& line, ChemicalElement& element)
{
    LineScanner scanner(line);
    long number = 0;
    long pairFirst = 0;
    long pairSecond = 0;
    float mass = 0.0f;
    std::string symbol, name, stateWord, categoryWord, valenceWord;
    // The name item is 20 characters wide; the field keeps 19.
    if (!scanner.readInt(number) || !scanner.readWord(symbol, ChemicalElement::MaxSymbolLength)
        || !scanner.readWord(name, 20) || !scanner.readFloat(mass) || !scanner.readInt(pairFirst)
        || !scanner.readInt(pairSecond) || !scanner.readWord(stateWord, 0) || !scanner.readWord(categoryWord, 0)
        || !scanner.readWord(valenceWord, 0))
        return false;
    element = ChemicalElement(static_cast<unsigned int>(number), symbol.c_str(), name.c_str(), mass,
                              toShort(pairFirst), toShort(pairSecond),
                              ChemicalElement::stateFromWord(stateWord.c_str()),
                              ChemicalElement::categoryFromWord(categoryWord.c_str()), parseValences(valenceWord));
    return true;
}

// Appends to what the table already holds and does not compare numbers with places, so after a
// skipped line an index may no longer equal the element number. Reading runs into the end of the
// stream, so the returned stream then tests as failed even when all went well.
std::istream& operator>>(std::istream& in, PeriodicTable& table)
{
    if (!in.good())
        return in;
    std::string line;
    for (int header = 0; header < 2; ++header)
        if (!readBoundedLine(in, line, PeriodicTable::MaxLineLength))
            return in;
    while (readBoundedLine(in, line, PeriodicTable::MaxLineLength)) {
        if (line.size() > PeriodicTable::MaxLineLength)
            continue;
        ChemicalElement element;
        if (PeriodicTable::parseLine(line, element))
            table.mElements.push_back(element);
    }
    return in;
}

std::ostream& operator<<(std::ostream& out, PeriodicTable& table)
{
    out << "# chemical elements in Periodic Table: " << table.mElements.size() << "\n\n";
    for (ChemicalElement& element : table.mElements)
        out << element;
    return out;
}
