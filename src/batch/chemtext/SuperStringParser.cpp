/*
 * Turns a short chemical label such as CHCl2 into a table of atoms and bonds. ParseSuperString
 * runs the stages over shared members: tokenise cuts the text into tokens, numberAtoms gives
 * repeated units their own atom indices and empty bond slots, preProcessGroups wires the patterns
 * it recognises and calls makeCon for bonds between neighbouring tokens, and BuildCT writes the
 * rows. Each stage relies on what the one before it left, so their order is fixed. A bracketed
 * part the database does not know goes through a second parser object and is merged in at the end.
 */
#include "batch/chemtext/SuperStringParser.h"

#include "batch/chemtext/SuperAtomInfo.h"
#include "batch/chemtext/TextCharacters.h"
#include "batch/ocr/TextPage.h"
#include "batch/structuretable/RBlkStruc.h"

#include <algorithm>
#include <cstring>

using namespace TextCharacters;

namespace {

// strncmp stops at the terminator of a text shorter than the prefix, so a short remainder compares
// as different and is not read past its end.
bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// These three codes stand for a carbon together with its hydrogens. BuildCT splits them into plain
// Carbon plus a hydrogen count of 1, 2 or 3.
const int CarbonWithOneHydrogen = 1059;
const int CarbonWithTwoHydrogens = 1089;
const int CarbonWithThreeHydrogens = 1105;
const int Hydrogen = 1;
const int Carbon = 6;
const int Oxygen = 8;

} // namespace

bool IsConformIndicator(char c)
{
    return c == 'n' || c == 'p' || c == 's' || c == 't' || c == 'o' || c == 'i' || c == 'm';
}

// Passes 0 and 1 through; every other value becomes -1.
int conv_ch(int value)
{
    return value == 0 || value == 1 ? value : -1;
}

// Classifies the token at the start of text and reports its length. It also normalises spellings
// in place, mostly '_' to '-', always keeping the number of characters so that positions held by
// tokenise stay valid. Because the '_' is then gone, a second call on the same spot can return
// another kind, so a caller that only looks ahead may have to restore the text. Kind 0 means
// nothing usable was found.
int next_token(char* text, int* length)
{
    *length = 0;
    if (!text || !*text)
        return 0;
    struct Spelling {
        const char* text;
        int kind;
    };
    static const Spelling spellings[] = {{"(Z)_", 14},   {"(E)_", 15}, {"cis_", 14},
                                         {"trans_", 15}, {"Z_", 14},   {"E_", 15}};
    // Tested before everything else, since "(Z)_" would otherwise be taken for an opening bracket,
    // "Z_" for a capital letter and "cis_" for a lowercase run.
    for (const Spelling& s : spellings)
        if (startsWith(text, s.text)) {
            *length = static_cast<int>(std::strlen(s.text));
            text[*length - 1] = '-';
            return s.kind;
        }
    static const char* const bracketedMarks[] = {"(-)", "(=)", "(#)"};
    for (int k = 0; k < 3; ++k)
        if (startsWith(text, bracketedMarks[k])) {
            *length = 3;
            return 9 + k;
        }
    const char c = text[0];
    if (c == '-' || c == '=' || c == '#') {
        const int k = c == '-' ? 0 : c == '=' ? 1 : 2;
        *length = 1;
        // A bond mark with text after it gives 6, 7 or 8; the same mark as the last character
        // gives 9, 10 or 11, because nothing follows for it to bond to.
        return text[1] ? 6 + k : 9 + k;
    }
    if (c == '^') {
        if (text[1] == '+' || text[1] == '-') {
            *length = 2;
            return text[1] == '+' ? 4 : 5;
        }
        if (isDigit(text[1])) {
            int n = 1;
            while (isDigit(text[n]))
                ++n;
            *length = n;
            return 22;
        }
        if (IsConformIndicator(text[1])) {
            // The caret and its letter are swapped for the letter and a hyphen, so "^n" becomes
            // "n-" with its length unchanged.
            text[0] = text[1];
            text[1] = '-';
            *length = 2;
            return 23;
        }
        *length = 1;
        return 0;
    }
    if ((c == 'i' || c == 'n' || c == 's' || c == 't') && text[1] == '_') {
        // Before a 'C' only the prefix is consumed, so in "n_C4" the carbon and its count are read
        // as tokens of their own.
        if (text[2] == 'C') {
            text[1] = '-';
            *length = 2;
            return 23;
        }
        // Before another capital the prefix belongs to the name: "t_Bu" yields the three
        // characters "t-B", and readItem then adds the "u" to look up "t-Bu".
        if (isUpper(text[2])) {
            text[1] = '-';
            *length = 3;
            return 1;
        }
    }
    if ((c == 'o' || c == 'm' || c == 'p') && text[1] == '_') {
        // The letter prefixes become ring positions: "p_" turns into "4-" and is returned as a
        // number, just as if the digit had been written.
        text[0] = c == 'o' ? '2' : c == 'm' ? '3' : '4';
        text[1] = '-';
        *length = 2;
        return 3;
    }
    if (isUpper(c)) {
        int n = 1;
        // An R takes one digit or a run of primes into its name, so R1 and R'' are single items
        // rather than an R with something after it.
        if (c == 'R' && isDigit(text[1]))
            n = 2;
        else if (c == 'R')
            while (text[n] == '\'')
                ++n;
        *length = n;
        return 1;
    }
    if (isLower(c)) {
        int n = 0;
        // The run stops before a letter that starts its own prefix: in "Prn_C" the lowercase part
        // after the P is only "r", and "n_" is left for the next call.
        while (isLower(text[n]) && !(IsConformIndicator(text[n]) && text[n + 1] == '_'))
            ++n;
        *length = std::max(n, 1);
        return n > 0 ? 2 : 0;
    }
    if (isDigit(c)) {
        int n = 0;
        while (isDigit(text[n]))
            ++n;
        // A separator counts as part of the number. In "2,3_" the first call takes "2," and the
        // second takes "3_", rewritten to "3-"; the length therefore tells tokenise whether a
        // separator may have been there.
        if (text[n] == '_') {
            text[n] = '-';
            ++n;
        } else if (text[n] == ',') {
            ++n;
        }
        *length = n;
        return 3;
    }
    *length = 1;
    if (c == '_')
        return 24;
    if (c == '(')
        return 25;
    return 0;
}

// Looks a name up by exact match first and by equivalent spelling second. Returns its code, or 0
// for null, empty or unknown text; both outputs are zeroed first, so they are defined on every
// path.
int IsInDataBase(char* text, int* connections, int* position)
{
    *position = 0;
    *connections = 0;
    if (!text || !*text)
        return 0;
    SuperAtomInfo& info = *SuperAtomInfoFactory::create();
    int code = 0;
    if (!info.Matches(text, code) && !info.Equivalent(text, code))
        return 0;
    if (code == 0)
        return 0;
    int count = 0;
    if (info.Connections(code, count))
        *connections = count;
    SuperAtom record;
    if (info.Card(code, record) && record.letter_bonded_count != 0) {
        // The stored position counts from 1 and is turned into an index kept inside the text. For
        // a four-letter name a stored 3 gives 2, while a stored 9 is held at 3.
        const int last = static_cast<int>(std::strlen(text)) - 1;
        *position = std::max(0, std::min(record.letter_bonded[0] - 1, last));
    }
    return code;
}

// Runs one parse with a fresh parser. The text is an output too: it is replaced by its normalised
// form once tokenising succeeds.
bool parseCondensedFormula(std::string& text, ChemStrucTable& table, BasicBox<int>& box,
                           const std::list<Ocr::TextBlock*>* blocks)
{
    SuperStringParser parser;
    return parser.ParseSuperString(text, table, box, false, blocks);
}

// True when the name is found in the R-group list of at least one text block. Without blocks
// nothing is an R-group, which is how the contents of brackets are parsed.
bool SuperStringParser::IsRgroup(const char* text, const std::list<Ocr::TextBlock*>* blocks)
{
    if (!text || !blocks)
        return false;
    for (const Ocr::TextBlock* block : *blocks)
        if (block && block->rgroupBlock && block->rgroupBlock->FindRgroup(text) >= 0)
            return true;
    return false;
}

bool SuperStringParser::ParseSuperString(std::string& text, ChemStrucTable& table, BasicBox<int>& box, bool attachments,
                                         const std::list<Ocr::TextBlock*>* blocks)
{
    (void)box;
    (void)attachments;
    *this = SuperStringParser();
    if (text.empty() || text.size() > MaxTextLength)
        return false;
    // A zero byte is refused because next_token works on C strings and would take it for the end
    // of the text.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 128 || c == '\0')
            return false;
    std::string buffer = text;
    std::string cleaned;
    if (!tokenise(buffer, blocks, cleaned))
        return false;
    // The caller's text changes here, before the later stages run, so it can be rewritten even
    // when the parse then returns false. The table is assigned only at the very end of BuildCT.
    text = cleaned;
    numberAtoms();
    if (!preProcessGroups(cleaned))
        return false;
    return BuildCT(table);
}

// Walks the buffer from left to right and fills the token list. State met before its item, such as
// a bond mark or stereo prefix, waits in the pending members until insertToken appends the next
// token. Kinds without a case, such as a stray lowercase run or a caret with digits, make the
// whole text invalid.
bool SuperStringParser::tokenise(std::string& buffer, const std::list<Ocr::TextBlock*>* blocks, std::string& cleaned)
{
    std::vector<size_t> leadingMarks;
    size_t pos = 0;
    bool afterMark = false;
    while (pos < buffer.size()) {
        int length = 0;
        const int kind = next_token(&buffer[pos], &length);
        // Guarantees progress: pos moves by at least one character even if no length was reported.
        length = std::max(length, 1);
        const bool markBefore = afterMark;
        afterMark = false;
        switch (kind) {
        case 1:
            if (!readItem(buffer, pos, length, blocks))
                return false;
            break;
        case 3: {
            const int value = leadingNumber(&buffer[pos]);
            // A number straight after a bond mark has no item to count, so a text like "C-2" is
            // refused.
            if (markBefore)
                return false;
            // Numbers ahead of the first token are locants; later ones multiply the token just
            // read. A single leading digit with no separator is neither and fails the parse.
            if (tokens.empty()) {
                if (length == 1 || static_cast<int>(locants.size()) >= MaxLocants)
                    return false;
                locants.push_back(value);
            } else if (!applyCount(value)) {
                return false;
            }
            pos += static_cast<size_t>(length);
            break;
        }
        case 4:
        case 5:
            applyCharge(kind == 4);
            pos += static_cast<size_t>(length);
            break;
        case 6:
        case 7:
        case 8:
            // A mark before the first token has no left partner. Its position is only noted and it
            // is cut from the cleaned text afterwards, because erasing it now would shift the
            // positions still to be read.
            if (tokens.empty())
                leadingMarks.push_back(pos);
            else
                markBond(kind - 5);
            afterMark = true;
            pos += static_cast<size_t>(length);
            break;
        case 9:
        case 10:
        case 11:
            pos = std::min(buffer.size(), pos + static_cast<size_t>(length) + 1);
            break;
        case 14:
        case 15:
            pendingStereo = kind;
            pos += static_cast<size_t>(length);
            break;
        case 23: {
            const char letter = buffer[pos];
            // The prefix is kept only when a 'C' follows directly; otherwise it is skipped without
            // effect.
            if (pos + static_cast<size_t>(length) < buffer.size() && buffer[pos + static_cast<size_t>(length)] == 'C')
                pendingStereo = letter == 'i' || letter == 's'   ? 2
                                : letter == 'n' || letter == 'p' ? 1
                                : letter == 't'                  ? 3
                                                                 : 0;
            pos += static_cast<size_t>(length);
            break;
        }
        case 25:
            if (!readGroup(buffer, pos))
                return false;
            break;
        default:
            return false;
        }
    }
    cleaned.clear();
    for (size_t i = 0; i < buffer.size(); ++i)
        if (std::find(leadingMarks.begin(), leadingMarks.end(), i) == leadingMarks.end())
            cleaned += buffer[i];
    return true;
}

// Reads one capital-led item and appends it as a token. The name is tried with a following prefix
// letter, then with its digits as an R-group label, then alone in the database, and last alone as
// an R-group. The first hit wins; no hit fails the parse.
bool SuperStringParser::readItem(std::string& buffer, size_t& pos, int length, const std::list<Ocr::TextBlock*>* blocks)
{
    std::string name = buffer.substr(pos, static_cast<size_t>(length));
    pos += static_cast<size_t>(length);
    int more = 0;
    if (pos < buffer.size() && next_token(&buffer[pos], &more) == 2) {
        name += buffer.substr(pos, static_cast<size_t>(more));
        pos += static_cast<size_t>(more);
    }
    Token token;
    int code = 0;
    int connections = 0;
    int attach = 0;
    bool accepted = false;
    // The lookahead below may rewrite "^n" to "n-". If the composite name is unknown, the old text
    // must come back, or the main loop would see a lowercase run and refuse it.
    const std::string saved = buffer;
    if (pos < buffer.size() && next_token(&buffer[pos], &more) == 23) {
        // A prefix written behind the name is moved to the front for the lookup: "Pr^n" is looked
        // up as "n-Pr".
        std::string composite = std::string(1, buffer[pos]) + "-" + name.substr(0, 15);
        code = IsInDataBase(&composite[0], &connections, &attach);
        if (code) {
            pos += static_cast<size_t>(more);
            accepted = true;
        }
    }
    if (!accepted)
        buffer = saved;
    // Digits may belong to a label instead of being a count. With "X2", a block that defines "X2"
    // makes it one label; otherwise pos stays on the digit and the 2 is later applied as a count.
    if (!accepted && blocks && pos < buffer.size() && isDigit(buffer[pos])) {
        size_t digits = 0;
        while (pos + digits < buffer.size() && isDigit(buffer[pos + digits]))
            ++digits;
        std::string label = name + std::to_string(leadingNumber(&buffer[pos]));
        label = label.substr(0, 29);
        if (IsRgroup(label.c_str(), blocks)) {
            token.name = label;
            pos += digits;
            accepted = true;
        }
    }
    if (!accepted) {
        code = IsInDataBase(&name[0], &connections, &attach);
        if (code) {
            accepted = true;
        } else if (blocks && IsRgroup(name.c_str(), blocks)) {
            token.name = name;
            accepted = true;
        }
    }
    if (!accepted)
        return false;
    token.code = code;
    token.valence = connections;
    token.attachPos = attach;
    // A token with a name is an R-group label: it carries code 0 and a single connection, and
    // BuildCT recognises it by that pair of code 0 and non-empty name.
    if (!token.name.empty()) {
        token.code = 0;
        token.valence = 1;
    }
    insertToken(tokens.size(), token);
    return true;
}

// Reads a bracketed part as one token, plus a symbolic repeat letter behind it. The first ')'
// closes it, so brackets do not nest: a '(' inside leaves an inner text whose own bracket has no
// end. Empty brackets fail too.
bool SuperStringParser::readGroup(std::string& buffer, size_t& pos)
{
    const size_t close = buffer.find(')', pos + 1);
    if (close == std::string::npos)
        return false;
    std::string inner = buffer.substr(pos + 1, close - pos - 1);
    Token token;
    int connections = 0;
    int attach = 0;
    token.code = IsInDataBase(&inner[0], &connections, &attach);
    if (token.code) {
        token.valence = connections;
        token.attachPos = attach;
    } else {
        SuperStringParser inside;
        ChemStrucTable structure;
        BasicBox<int> box;
        if (!inside.ParseSuperString(inner, structure, box, false, nullptr))
            return false;
        subStructures.push_back(structure);
        // Parsed brackets are coded downwards from -3, so the first is -3 and the second -4. This
        // keeps them apart from database codes and from -2, used for labels; BuildCT gets the
        // index back as -3 - code.
        token.code = -3 - static_cast<int>(subStructures.size() - 1);
    }
    token.group = true;
    insertToken(tokens.size(), token);
    pos = close + 1;
    // Only a lone lowercase letter can be a repeat count, as in "(CH2)n". If another lowercase
    // letter or '_' follows, the letter is left for the next token.
    if (pos < buffer.size() && isLower(buffer[pos])
        && !(pos + 1 < buffer.size() && (isLower(buffer[pos + 1]) || buffer[pos + 1] == '_'))) {
        char letter[2] = {buffer[pos], '\0'};
        int letterCode = IsInDataBase(letter, &connections, &attach);
        if (letterCode) {
            // With symbolic set, repetition holds the database code of the letter and not a
            // number, so code that counts units must test symbolic first.
            tokens.back().repetition = letterCode;
            tokens.back().symbolic = true;
            ++pos;
        }
    }
    return true;
}

// Inserts a token and keeps every stored index valid. Only an append stands for newly read text,
// so only then are the pending bond and stereo mark handed over and cleared.
void SuperStringParser::insertToken(size_t at, const Token& token)
{
    Token added = token;
    if (at == tokens.size()) {
        if (pendingBondOrder > 0) {
            added.bondOrder = pendingBondOrder;
            added.bondPartner = pendingBondPartner;
        }
        added.stereo = pendingStereo;
        pendingBondOrder = 0;
        pendingBondPartner = -1;
        pendingStereo = 0;
    }
    // Partners at or behind the insertion point move up by one: inserting at 2 turns a partner
    // index of 2 into 3 and leaves 1 alone.
    for (Token& t : tokens)
        if (t.bondPartner >= static_cast<int>(at))
            ++t.bondPartner;
    if (pendingBondPartner >= static_cast<int>(at))
        ++pendingBondPartner;
    tokens.insert(tokens.begin() + static_cast<long>(at), added);
    for (size_t i = 0; i < tokens.size(); ++i)
        tokens[i].number = static_cast<int>(i);
}

// Applies a count to the last token, which must exist. A count of 0 is accepted here and raised to
// 1 by numberAtoms.
bool SuperStringParser::applyCount(int count)
{
    if (count > MaxCount)
        return false;
    Token& last = tokens.back();
    last.symbolic = false;
    // An explicit bond belongs to one unit only. For "=X3" the token keeps its double bond as a
    // single unit, and a copy without that bond takes the other two.
    if (last.bondOrder > 0) {
        if (count > 1) {
            Token copy;
            copy.code = last.code;
            copy.valence = last.valence;
            copy.attachPos = last.attachPos;
            copy.name = last.name;
            copy.repetition = count - 1;
            insertToken(tokens.size(), copy);
        }
    } else {
        last.repetition = count;
    }
    return true;
}

// A plus goes on the last token and raises its valence. A minus goes on the nearest token from the
// end with a valence above 1, and lowers it; if there is none, the mark has no effect. The stored
// 2 means negative and becomes -1 in BuildCT.
void SuperStringParser::applyCharge(bool positive)
{
    if (tokens.empty())
        return;
    if (positive) {
        tokens.back().charge = 1;
        ++tokens.back().valence;
        return;
    }
    for (size_t i = tokens.size(); i-- > 0;)
        if (tokens[i].valence > 1) {
            tokens[i].charge = 2;
            --tokens[i].valence;
            return;
        }
}

// Picks the left partner of a bond mark and stores it as pending for the next token. At least one
// token must exist. The search runs backwards for enough valence, 3 for a triple bond and 2
// otherwise, so it passes over an uncharged label with its valence of 1; if none fits, token 0 is
// used.
void SuperStringParser::markBond(int order)
{
    const int needed = order == 3 ? 3 : 2;
    size_t k = 0;
    for (size_t i = tokens.size(); i-- > 0;)
        if (tokens[i].valence >= needed) {
            k = i;
            break;
        }
    // The bond may touch only one unit of a repeated token, so one unit is split off to carry it.
    // With three units at index 1, two stay there and the single one lands at index 2; for index 0
    // it goes in front instead.
    if (tokens[k].repetition > 1 && !tokens[k].symbolic) {
        Token single;
        single.code = tokens[k].code;
        single.valence = tokens[k].valence;
        single.attachPos = tokens[k].attachPos;
        single.name = tokens[k].name;
        single.charge = tokens[k].charge;
        --tokens[k].repetition;
        const size_t at = k == 0 ? 0 : k + 1;
        // Not the item being read: no pending bond or mark goes to it.
        const int order0 = pendingBondOrder;
        pendingBondOrder = 0;
        const int stereo = pendingStereo;
        pendingStereo = 0;
        if (at == tokens.size()) {
            tokens.push_back(single);
            tokens.back().number = static_cast<int>(at);
        } else {
            insertToken(at, single);
        }
        pendingBondOrder = order0;
        pendingStereo = stereo;
        k = at;
    }
    pendingBondOrder = order;
    pendingBondPartner = static_cast<int>(k);
}

// Expands tokens into atoms with consecutive indices and creates their slots. It must run after
// the token list is final, since inserting a token later would leave these tables out of step.
void SuperStringParser::numberAtoms()
{
    tokenFirstAtom.assign(tokens.size(), 0);
    tokenAtomCount.assign(tokens.size(), 0);
    atomToken.clear();
    for (size_t t = 0; t < tokens.size(); ++t) {
        if (tokens[t].repetition < 1)
            tokens[t].repetition = 1;
        tokenFirstAtom[t] = static_cast<int>(atomToken.size());
        tokenAtomCount[t] = atomsOf(tokens[t]);
        for (int k = 0; k < tokenAtomCount[t]; ++k)
            atomToken.push_back(static_cast<int>(t));
    }
    // Slots lie in one flat array: atom a owns SlotsPerAtom entries starting at a * SlotsPerAtom,
    // and a partner below 0 marks a free one.
    slots.assign(atomToken.size() * SlotsPerAtom, Slot());
    for (size_t s = 0; s < slots.size(); ++s)
        slots[s].owner = static_cast<int>(s / SlotsPerAtom);
}

int SuperStringParser::firstFree(int atom) const
{
    for (int s = 0; s < SlotsPerAtom; ++s)
        if (slots[static_cast<size_t>(atom * SlotsPerAtom + s)].partner < 0)
            return atom * SlotsPerAtom + s;
    return -1;
}

// Fills one slot on each side per bond order, so a double bond appears as the same partner twice
// in both atoms. If either side runs out, the slots already filled stay filled; callers answer a
// false by giving up the parse.
bool SuperStringParser::bond(int a, int b, int order, bool confirmed)
{
    for (int k = 0; k < order; ++k) {
        const int slotA = firstFree(a);
        const int slotB = firstFree(b);
        if (slotA < 0 || slotB < 0)
            return false;
        slots[static_cast<size_t>(slotA)].partner = b;
        slots[static_cast<size_t>(slotB)].partner = a;
        slots[static_cast<size_t>(slotA)].confirmed = confirmed;
        slots[static_cast<size_t>(slotB)].confirmed = confirmed;
    }
    return true;
}

// Tells whether preProcessGroups has already bonded this token, judged by the first slot of its
// first atom. The bonds from join are unconfirmed and so do not count.
bool SuperStringParser::isWired(int token) const
{
    return slots[static_cast<size_t>(tokenFirstAtom[static_cast<size_t>(token)] * SlotsPerAtom)].confirmed;
}

int SuperStringParser::atomCode(int atom) const
{
    return tokens[static_cast<size_t>(atomToken[static_cast<size_t>(atom)])].code;
}

// Spreads the larger set of atoms evenly over the smaller. With 2 and 5 atoms, the first takes
// partners 0 and 1, the second takes 2 and 3, and the remaining partner 4 goes back to the first.
// An empty side means no bonds and still succeeds.
bool SuperStringParser::join(int a, int countA, int b, int countB)
{
    int small = tokenFirstAtom[static_cast<size_t>(a)];
    int large = tokenFirstAtom[static_cast<size_t>(b)];
    int s = countA;
    int l = countB;
    if (s > l) {
        std::swap(small, large);
        std::swap(s, l);
    }
    if (s < 1)
        return true;
    int next = 0;
    for (int i = 0; i < s; ++i)
        for (int k = 0; k < l / s; ++k)
            if (!bond(small + i, large + next++, 1, false))
                return false;
    for (int i = 0; i < l % s; ++i)
        if (!bond(small + i, large + next++, 1, false))
            return false;
    return true;
}

bool SuperStringParser::preProcessGroups(const std::string& cleaned)
{
    const int atoms = static_cast<int>(atomToken.size());
    if (cleaned.find("CO") != std::string::npos)
        for (int a = 0; a + 1 < atoms; ++a) {
            if (atomCode(a) != Carbon || atomCode(a + 1) != Oxygen)
                continue;
            // Carbon followed by oxygen gets a double bond. For CO2 the second oxygen atom is then
            // attached to the same carbon by a single bond, leaving it open for a further partner.
            if (!bond(a, a + 1, 2, true))
                return false;
            const Token& oxygen = tokens[static_cast<size_t>(atomToken[static_cast<size_t>(a + 1)])];
            if (oxygen.repetition == 2 && !oxygen.symbolic && a + 2 < atoms && atomCode(a + 2) == Oxygen
                && !bond(a, a + 2, 1, true))
                return false;
        }
    const int count = static_cast<int>(tokens.size());
    const auto manyHydrogens = [&](int t) {
        return t >= 0 && t < count && tokens[static_cast<size_t>(t)].code == Hydrogen
               && tokens[static_cast<size_t>(t)].repetition > 6;
    };
    if (cleaned.find("C6") != std::string::npos)
        for (int t = 0; t < count; ++t) {
            const Token& token = tokens[static_cast<size_t>(t)];
            // Six carbons count as a ring unless a neighbouring token holds more than six
            // hydrogens: C6H5 becomes a ring, while C6H13 is left for the chain step below.
            if (token.code != Carbon || token.repetition != 6 || token.symbolic || manyHydrogens(t + 1)
                || manyHydrogens(t - 1))
                continue;
            const int first = tokenFirstAtom[static_cast<size_t>(t)];
            static const int orders[6] = {2, 1, 2, 1, 2, 1};
            // Alternating orders 2 and 1 go round the ring, and the modulo closes it by bonding
            // the sixth carbon to the first.
            for (int k = 0; k < 6; ++k)
                if (!bond(first + k, first + (k + 1) % 6, orders[k], true))
                    return false;
            ringStarts.push_back(first);
            ringSizes.push_back(6);
        }
    if (!locants.empty() && !ringStarts.empty()) {
        const int locantCount = static_cast<int>(locants.size());
        if (ringStarts[0] < locantCount)
            return true;
        for (int i = 0; i < locantCount; ++i) {
            const int place = locants[static_cast<size_t>(i)];
            // Locant i ties atom i to its place on the first ring. In "4_ClC6H4" the Cl is atom 0
            // and the ring starts at atom 1, so place 4 is atom 4. Places outside the ring are
            // skipped.
            if (place >= 1 && place <= ringSizes[0] && !bond(i, ringStarts[0] + place - 1, 1, true))
                return false;
        }
        for (size_t r = 0; r < ringStarts.size(); ++r) {
            int t = ringStarts[r] + 1;
            int hydrogens = 0;
            if (t < count && tokens[static_cast<size_t>(t)].code == Hydrogen) {
                hydrogens = tokens[static_cast<size_t>(t)].repetition;
                ++t;
            }
            if (t >= count || ringSizes[r] - locantCount - hydrogens < 1)
                continue;
            const int atom = tokenFirstAtom[static_cast<size_t>(t)];
            int slot = -1;
            for (int a = ringStarts[r]; a < atoms && slot < 0; ++a)
                slot = firstFree(a);
            const int own = firstFree(atom);
            if (slot < 0 || own < 0)
                return false;
            slots[static_cast<size_t>(slot)].partner = atom;
            slots[static_cast<size_t>(slot)].confirmed = true;
            slots[static_cast<size_t>(own)].partner = slot / SlotsPerAtom;
            slots[static_cast<size_t>(own)].confirmed = true;
        }
    }
    for (int t = 0; t < count; ++t) {
        const Token& carbon = tokens[static_cast<size_t>(t)];
        const int d = carbon.repetition;
        if (carbon.code != Carbon || d <= 1 || carbon.symbolic)
            continue;
        // A run of d carbons is a chain only with at least 2 * d hydrogens beside it; the token
        // after it is preferred to the one before. A ring from the step above cannot qualify, as
        // it has at most 6 of the 12 needed.
        const auto enough = [&](int h) {
            return h >= 0 && h < count && tokens[static_cast<size_t>(h)].code == Hydrogen
                   && !tokens[static_cast<size_t>(h)].symbolic && tokens[static_cast<size_t>(h)].repetition >= 2 * d;
        };
        const int h = enough(t + 1) ? t + 1 : enough(t - 1) ? t - 1 : -1;
        if (h < 0)
            continue;
        const int first = tokenFirstAtom[static_cast<size_t>(t)];
        for (int k = 0; k + 1 < d; ++k)
            if (!bond(first + k, first + k + 1, 1, true))
                return false;
        const int firstH = tokenFirstAtom[static_cast<size_t>(h)];
        const int hydrogens = tokenAtomCount[static_cast<size_t>(h)];
        // Two hydrogens go to each carbon in order. For C3H7, hydrogens 0 to 5 fill carbons 0, 1
        // and 2, and the seventh stops the loop because 6 / 2 is no longer below 3.
        for (int k = 0; k < hydrogens && k / 2 < d; ++k)
            if (!bond(first + k / 2, firstH + k, 1, true))
                return false;
    }
    for (int t = 0; t < count; ++t) {
        Token& group = tokens[static_cast<size_t>(t)];
        // More than two copies of a bracketed group form a chain, one copy bonded to the next;
        // symbolic repeats stay a single unit. The atoms were numbered earlier, so resetting
        // repetition afterwards does not remove the copies.
        if (!group.group || group.repetition <= 2 || group.symbolic)
            continue;
        const int first = tokenFirstAtom[static_cast<size_t>(t)];
        for (int k = 0; k + 1 < tokenAtomCount[static_cast<size_t>(t)]; ++k)
            if (!bond(first + k, first + k + 1, 1, true))
                return false;
        group.repetition = 1;
    }
    return makeCon();
}

// Bonds each token to what stands before it, by way of join. Its bonds are left unconfirmed so
// that isWired keeps answering for the group step alone while this loop runs.
bool SuperStringParser::makeCon()
{
    const int count = static_cast<int>(tokens.size());
    for (int j = 1; j < count; ++j) {
        const int c = j - 1;
        const Token& previous = tokens[static_cast<size_t>(c)];
        const Token& current = tokens[static_cast<size_t>(j)];
        const bool wired = isWired(c);
        // Skips pairs that are already connected: in C3H7 both the carbons and the hydrogens are
        // wired, so no second set of bonds is laid between them.
        if (!previous.group && (!wired || (!isWired(j) && (c == 0 || !isWired(c - 1))))) {
            int from = c;
            int fromCount = atomsOf(previous);
            // Hydrogen cannot carry the chain on, so the nearest earlier token that is not
            // hydrogen takes the bond. In CHCl2 both chlorines therefore end up on the carbon and
            // not on the H.
            if (previous.code == Hydrogen && c != 0) {
                for (int k = c - 1; k >= 0; --k)
                    if (tokens[static_cast<size_t>(k)].code != Hydrogen) {
                        from = k;
                        break;
                    }
                const Token& target = tokens[static_cast<size_t>(from)];
                fromCount = atomsOf(target);
                if (!target.symbolic)
                    fromCount = current.symbolic ? 1 : std::min(fromCount, current.repetition);
            }
            // A chain or ring the groups step already wired is entered at
            // its first atom, not bonded atom by atom.
            const int toCount = isWired(j) && !current.group ? std::min(1, atomsOf(current)) : atomsOf(current);
            if (!join(from, fromCount, j, toCount))
                return false;
        } else if (previous.group && wired) {
            if (c == 0 && !join(c, atomsOf(previous), j, atomsOf(current)))
                return false;
        } else if (previous.group) {
            int from = c;
            // Consecutive brackets are side branches of the same atom: in "A(B)(C)D" the search
            // goes back past both groups, so C and D are each joined to A.
            for (int k = c - 1; k >= 0; --k)
                if (!tokens[static_cast<size_t>(k)].group) {
                    from = k;
                    break;
                }
            if (!join(from, atomsOf(tokens[static_cast<size_t>(from)]), j, atomsOf(current)))
                return false;
        }
    }
    return true;
}

// Turns atoms and slots into table rows. Hydrogens get no row of their own and are added to their
// neighbour's hydrogen count; a text with nothing but hydrogens, or without tokens, therefore
// fails.
bool SuperStringParser::BuildCT(ChemStrucTable& table)
{
    const int atoms = static_cast<int>(atomToken.size());
    std::vector<int> rowOf(static_cast<size_t>(atoms), -1);
    int rows = 0;
    for (int a = 0; a < atoms; ++a)
        if (atomCode(a) != Hydrogen)
            rowOf[static_cast<size_t>(a)] = rows++;
    if (rows == 0)
        return false;
    const auto carbonCode = [](int code) {
        return code == Carbon || code == CarbonWithOneHydrogen || code == CarbonWithTwoHydrogens
               || code == CarbonWithThreeHydrogens;
    };
    std::vector<int> chirality(static_cast<size_t>(atoms), 0);
    for (int a = 0; a < atoms; ++a) {
        const Token& token = tokens[static_cast<size_t>(atomToken[static_cast<size_t>(a)])];
        if (carbonCode(token.code) && (token.bondOrder == 2 || token.bondOrder == 3)
            && carbonCode(tokens[static_cast<size_t>(token.bondPartner)].code))
            chirality[static_cast<size_t>(a)] = token.bondOrder == 2 ? 11 : 12;
    }
    // Runs after the bond-order marks and overwrites them: the first two carbons from the marked
    // token onwards receive 14 or 15.
    for (size_t t = 0; t < tokens.size(); ++t) {
        if (tokens[t].stereo != 14 && tokens[t].stereo != 15)
            continue;
        int marked = 0;
        for (int a = tokenFirstAtom[t]; a < atoms && marked < 2; ++a)
            if (carbonCode(atomCode(a))) {
                chirality[static_cast<size_t>(a)] = tokens[t].stereo;
                ++marked;
            }
    }
    ChemStrucTable built;
    for (int a = 0; a < atoms; ++a) {
        if (rowOf[static_cast<size_t>(a)] < 0)
            continue;
        const int t = atomToken[static_cast<size_t>(a)];
        const Token& token = tokens[static_cast<size_t>(t)];
        int code = token.code;
        int valency = token.valence;
        int hydrogens = 0;
        // Combined carbon codes are unpacked into plain carbon with valence 4 and their built-in
        // hydrogens, to which those found in the slots are added below.
        if (code == CarbonWithOneHydrogen || code == CarbonWithTwoHydrogens || code == CarbonWithThreeHydrogens) {
            hydrogens = code == CarbonWithOneHydrogen ? 1 : code == CarbonWithTwoHydrogens ? 2 : 3;
            code = Carbon;
            valency = 4;
        }
        const bool label = code == 0 && !token.name.empty();
        if (label)
            code = -2;
        int orders[SlotsPerAtom];
        int attach[SlotsPerAtom];
        int partners[SlotsPerAtom];
        int bonds = 0;
        if (token.bondOrder > 0 && a == tokenFirstAtom[static_cast<size_t>(t)]) {
            const int partner = tokenFirstAtom[static_cast<size_t>(token.bondPartner)];
            // A partner without a row is a hydrogen, so the marked bond is counted as one more
            // hydrogen instead of being listed.
            if (rowOf[static_cast<size_t>(partner)] >= 0) {
                orders[bonds] = token.bondOrder;
                attach[bonds] = token.attachPos;
                partners[bonds++] = rowOf[static_cast<size_t>(partner)];
            } else {
                ++hydrogens;
            }
        }
        int runPartner = -1;
        for (int s = 0; s < SlotsPerAtom; ++s) {
            const int partner = slots[static_cast<size_t>(a * SlotsPerAtom + s)].partner;
            if (partner < 0) {
                runPartner = -1;
                continue;
            }
            if (atomCode(partner) == Hydrogen) {
                ++hydrogens;
                runPartner = -1;
                continue;
            }
            // Neighbouring slots with the same partner are one multiple bond. A carbonyl carbon
            // holds its oxygen twice, which becomes one entry of order 2; the order stops at 3.
            if (partner == runPartner && bonds > 0 && orders[bonds - 1] < 3) {
                ++orders[bonds - 1];
                continue;
            }
            // The marked bond above takes an entry beyond those from the slots, so the arrays
            // could fill up before the slots end.
            if (bonds == SlotsPerAtom)
                break;
            orders[bonds] = 1;
            attach[bonds] = token.attachPos;
            partners[bonds++] = rowOf[static_cast<size_t>(partner)];
            runPartner = partner;
        }
        const int charge = token.charge == 1 ? 1 : token.charge == 2 ? -1 : 0;
        AtomInStr row;
        row.LoadAtom(code, 0, charge, chirality[static_cast<size_t>(a)], token.symbolic ? token.repetition : 0, valency,
                     hydrogens, bonds, orders, attach, partners);
        if (label)
            row.SetName(-1, token.name.c_str());
        built.AddAtom(row);
    }
    for (size_t r = 0; r < ringStarts.size(); ++r)
        built.MarkRings(rowOf[static_cast<size_t>(ringStarts[r])], ringSizes[r], 200 + 200 * static_cast<int>(r), 100);
    // Taken before any merge, so the loop visits just the rows built above and not rows a merge
    // may add.
    const int plainRows = built.nr_atoms;
    for (int row = 0; row < plainRows; ++row) {
        const int code = built[row].atom_code.atomic_num;
        if (code >= -2)
            continue;
        const size_t index = static_cast<size_t>(-3 - code);
        if (index < subStructures.size() && subStructures[index].nr_atoms > 0) {
            // Works on a copy because a repeated group has several rows with the same index, and
            // each needs the stored structure as it was parsed.
            ChemStrucTable sub = subStructures[index];
            built.CalcSubCTPosition(row, sub, 0);
            built.Merge(row, sub, 0);
        } else {
            // A bracket whose structure is absent or empty stays in the table as a label named
            // "?", so the rest of the result is kept.
            built[row].atom_code.atomic_num = -2;
            built[row].SetName(-1, "?");
        }
    }
    built.CorrectConnections();
    built.CompleteConnections();
    built.CalculateAtomPositions();
    built.CalcAtomLabels(-1, -1, nullptr);
    // Assigned last, so on failure the caller's table keeps its former contents.
    table = built;
    return true;
}
