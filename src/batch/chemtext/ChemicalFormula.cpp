/*
 * Recognises a label text as a chemical formula by recursive descent and reports the parts to an
 * evaluator as it reads them. Atoms come from the grammar's own superatom table first and the
 * shared element table second, charges from the shared charge table. A rule moves the caller's
 * position only when it succeeds, but evaluator calls made before a failure are not undone. A
 * superscript minus counts as a charge only if it is rewritten to "^" before parsing, because the
 * grammar reads "-" as a bond or a sign. Superatom tables are copied from one kept table while the
 * database records stay the same.
 */
#include "batch/chemtext/ChemicalFormula.h"

#include "batch/chemtext/SubMolCTBuilder.h"
#include "batch/chemtext/SuperAtomFiles.h"
#include "batch/chemtext/SuperAtomInfo.h"
#include "molgraph/tables/Tables.h"
#include "utility/BaseSingletonFactory.h"
#include "utility/StringHandlers.h"

#include <algorithm>
#include <climits>
#include <numeric>

namespace CT {
namespace Tables {

namespace {

// One more than the highest atomic number, 118, so valid indexes run from 0 to 118.
const int kElementCount = 119;

} // namespace

bool isForbiddenElement(int z)
{
    if (z < 0 || z >= kElementCount)
        return true;
    switch (z) {
    case 0:
    case 60:
    case 61:
    case 65:
    case 66:
    case 67:
    case 68:
    case 69:
    case 74:
        return true;
    default:
        return z >= 87;
    }
}

bool isForbiddenElementPair(int a, int b)
{
    return a == 8 && b == 8;
}

int maxElementRepetition(int z)
{
    // Test the result for -1 before comparing a count with it: 0 is a real limit and means the
    // element may not follow itself at all.
    switch (z) {
    case 9:
    case 35:
    case 53:
    case 85:
        return 3;
    case 17:
        return 4;
    case 74:
        return 0;
    default:
        return -1;
    }
}

int forbiddenElementCount()
{
    // The size of the range of atomic numbers covered, not how many of them are refused.
    return kElementCount;
}

int forbiddenElementPairCount()
{
    return 1;
}

int maxElementRepetitionCount()
{
    return kElementCount;
}

} // namespace Tables
} // namespace CT

namespace ChemicalFormulas {

int ChemicalFormula::SymbolCharacter::bondOrderSum() const
{
    // No bonds give 0, which the realignment code reads as "no bond drawn here".
    return std::accumulate(bondOrders.begin(), bondOrders.end(), 0);
}

// Text and records run in parallel by index, so code that changes the length of one has to change
// the other.
ChemicalFormula::ChemicalFormula(const std::string& text_) : text(text_), characters(text_.size()) { }

bool ChemicalFormula::operator<(const ChemicalFormula& other) const
{
    if (text != other.text)
        return text < other.text;
    if (characters.size() != other.characters.size())
        return characters.size() < other.characters.size();
    for (size_t i = 0; i < characters.size(); ++i) {
        const SymbolCharacter& a = characters[i];
        const SymbolCharacter& b = other.characters[i];
        if (a.kind != b.kind)
            return a.kind < b.kind;
        // List length is compared before content, so orders {2} sort before {1, 1}.
        if (a.bondOrders.size() != b.bondOrders.size())
            return a.bondOrders.size() < b.bondOrders.size();
        if (a.bondOrders != b.bondOrders)
            return a.bondOrders < b.bondOrders;
    }
    return false;
}

// ---- symbol tables ---------------------------------------------------------

void SymbolTable::add(const std::string& key, int value)
{
    // match stops at length 1, so an empty key could never be matched.
    if (key.empty())
        return;
    if (mSymbols.emplace(key, value).second)
        mLongestKey = std::max(mLongestKey, key.size());
}

size_t SymbolTable::match(std::string::const_iterator first, std::string::const_iterator last, int& value) const
{
    // The difference is cast to an unsigned type, so first must not lie past last.
    const size_t available = static_cast<size_t>(last - first);
    // Tries the longest possible prefix first and shortens it one character at a time. With the
    // charge keys, "2+3" fails at length 3 and matches "2+" at length 2. On no match the caller's
    // value stays untouched.
    for (size_t length = std::min(mLongestKey, available); length > 0; --length) {
        auto found = mSymbols.find(std::string(first, first + static_cast<std::ptrdiff_t>(length)));
        if (found != mSymbols.end()) {
            value = found->second;
            return length;
        }
    }
    return 0;
}

bool SymbolTable::find(const std::string& key, int& value) const
{
    auto found = mSymbols.find(key);
    if (found == mSymbols.end())
        return false;
    value = found->second;
    return true;
}

ChargeSymbolTable_::ChargeSymbolTable_()
{
    // The digit stands before the sign. "+2" therefore matches only "+", a charge of 1, and its 2
    // is left for the multiplier.
    const std::pair<const char*, int> charges[] = {{"^", -1}, {"2^", -2}, {"^^", -2}, {"3^", -3}, {"^^^", -3},
                                                   {"+", 1},  {"2+", 2},  {"++", 2},  {"3+", 3},  {"+++", 3}};
    for (const auto& charge : charges)
        add(charge.first, charge.second);
}

ElementSymbolTable_::ElementSymbolTable_()
{
    for (int z = 1; z < CT::Tables::symbolCount(); ++z) {
        // Leaving out a refused element lets a shorter symbol match its text: "Ho" is read as "H",
        // with the "o" left over.
        if (!CT::Tables::isForbiddenElement(z))
            add(CT::Tables::symbolFromAtomicNumber(z), z);
    }
}

void SuperAtomSymbolTable_::init()
{
    SuperAtomInfo* info = SuperAtomInfoFactory::create();
    const std::vector<int> addresses = info->RecordsAddresses();
    SuperAtomDBase* database = Utility::BaseSingletonFactory<SuperAtomDBase>::create();
    const SuperAtomDBase::ReadBatch batch(*database);
    // Every grammar reads the same records: the table made from the last
    // state of the records is kept.
    static struct {
        bool valid = false;
        unsigned long long generation = 0;
        std::vector<int> addresses;
        SymbolTable table;
    } kept;
    // A table that already holds entries neither takes the kept copy nor becomes it, since its
    // contents may not come from these records alone.
    const bool fresh = empty();
    // Taken before the loop so that the test after it notices records that changed during the
    // reading.
    const unsigned long long generation = database->recordsGeneration();
    if (fresh && kept.valid && kept.generation == generation && kept.addresses == addresses) {
        static_cast<SymbolTable&>(*this) = kept.table;
        return;
    }
    bool whole = true;
    SuperAtom read;
    SuperAtomSummary loaded;
    for (size_t i = 1; i < addresses.size(); ++i) {
        // A kept record is looked at in place; its attachments do not count here.
        const SuperAtomSummary* kept = database->keptSummary(addresses[i]);
        // Inside the loop kept is the record pointer and hides the static table of the same name.
        if (!kept) {
            if (!info->Load(read, addresses[i])) {
                // The table stays usable without this record, but it will not be kept for the next
                // grammar.
                whole = false;
                continue;
            }
            loaded.assign(read);
        }
        const SuperAtomSummary& record = kept ? *kept : loaded;
        // Codes and atomic numbers reach the evaluator through the same int, so leaving out these
        // codes also keeps abbreviations from being taken for elements 1 to 118.
        if (record.code >= 1 && record.code <= 399)
            continue;
        using Utility::Handlers::StringHandler;
        if (StringHandler::caseCompare(record.nature, "superatom_group") != 0
            && StringHandler::caseCompare(record.nature, "superatom_mnemo") != 0)
            continue;
        if (record.is_chemical_formula)
            continue;
        // When two records share a name, the one earlier in the address list gives the code.
        add(record.item, record.code);
    }
    // A table missing a record that failed to read is made again next time.
    if (!fresh)
        return;
    kept.valid = whole && database->recordsGeneration() == generation;
    kept.generation = generation;
    kept.addresses = addresses;
    kept.table = *this;
}

const ChargeSymbolTable_& ChargeSymbolTable()
{
    static const ChargeSymbolTable_ table;
    return table;
}

const ElementSymbolTable_& ElementSymbolTable()
{
    static const ElementSymbolTable_ table;
    return table;
}

// ---- grammar ---------------------------------------------------------------

ChemicalFormulaGrammar::ChemicalFormulaGrammar()
{
    mSuperAtomSymbols.init();
}

bool ChemicalFormulaGrammar::parse(iterator& first, iterator last)
{
    return formula(first, last);
}

// Every rule reads on its own position and hands it back only on a match;
// the actions it ran on the way stay run.

bool ChemicalFormulaGrammar::formula(iterator& first, iterator last)
{
    iterator it = first;
    // Runs before anything is recognised, while postEvaluate runs only on a match, so an evaluator
    // can see a start without an end.
    preEvaluate();
    if (!group(it, last))
        return false;
    // Ends because a matched group consumes at least one character; the same holds for the loops
    // in chain and branch.
    while (group(it, last)) {
    }
    postEvaluate();
    first = it;
    return true;
}

bool ChemicalFormulaGrammar::group(iterator& first, iterator last)
{
    // A chain that fails may already have reported a bond. A bond sign directly before a bracket
    // is not skipped here; it has to be taken as the trailing bond of the atom before it.
    return chain(first, last) || branchGroup(first, last);
}

bool ChemicalFormulaGrammar::chain(iterator& first, iterator last)
{
    iterator it = first;
    if (!unit(it, last))
        return false;
    while (unit(it, last)) {
    }
    first = it;
    return true;
}

bool ChemicalFormulaGrammar::unit(iterator& first, iterator last)
{
    iterator it = first;
    bond(it, last);
    if (!atom(it, last))
        return false;
    // Charge goes before multiplier, so a digit in front of a plus belongs to the charge: read as
    // elements, "Ca2+" gives Ca a charge of 2 and no multiplier.
    charge(it, last);
    multiplier(it, last);
    // Takes the "=" of "C=O" with the C, so O starts without a bond. In "C==O" the second sign
    // becomes the leading bond of O, and two bonds are reported.
    bond(it, last);
    first = it;
    return true;
}

bool ChemicalFormulaGrammar::atom(iterator& first, iterator last)
{
    iterator it = first;
    evaluateBeginIter(it);
    int value = 0;
    iterator end = last;
    // Narrows only the superatom lookup; element symbols still see the whole rest of the text. A
    // shorter abbreviation can still match inside the window.
    if (mLongestAbbreviation > 0 && static_cast<size_t>(last - it) > mLongestAbbreviation)
        end = it + static_cast<std::ptrdiff_t>(mLongestAbbreviation);
    // Any superatom match wins over the element table, even where an element symbol would be
    // longer.
    size_t length = mElementsOnly ? 0 : mSuperAtomSymbols.match(it, end, value);
    if (length == 0)
        length = ElementSymbolTable().match(it, last, value);
    if (length == 0)
        return false;
    evaluateAtomSymbol(value);
    it += static_cast<std::ptrdiff_t>(length);
    evaluateEndIter(it);
    first = it;
    return true;
}

bool ChemicalFormulaGrammar::charge(iterator& first, iterator last)
{
    int value = 0;
    const size_t length = ChargeSymbolTable().match(first, last, value);
    if (length == 0)
        return false;
    evaluateCharge(value);
    first += static_cast<std::ptrdiff_t>(length);
    return true;
}

bool ChemicalFormulaGrammar::multiplier(iterator& first, iterator last)
{
    iterator it = first;
    bool negative = false;
    // After an atom this sees "-2" before the trailing bond does, so it is read as multiplier -2
    // and not as a bond.
    if (it != last && (*it == '+' || *it == '-')) {
        negative = *it == '-';
        ++it;
    }
    long long value = 0;
    bool digits = false;
    for (; it != last && *it >= '0' && *it <= '9'; ++it) {
        digits = true;
        value = value * 10 + (*it - '0');
        // One above INT_MAX is let through because -2147483648 is a valid int; the test after the
        // sign is applied refuses the positive value. Stopping here also keeps the long long from
        // overflowing on long digit runs.
        if (value > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    // A sign without digits is handed back unread, so the "-" of "C-O" is still there for the bond
    // rule.
    if (!digits)
        return false;
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        return false;
    const int multiplierValue = static_cast<int>(value);
    evaluateMultiplier(multiplierValue);
    first = it;
    return true;
}

bool ChemicalFormulaGrammar::bond(iterator& first, iterator last)
{
    if (first == last || (*first != '-' && *first != '='))
        return false;
    const char c = *first;
    evaluateBond(c);
    ++first;
    return true;
}

bool ChemicalFormulaGrammar::branchGroup(iterator& first, iterator last)
{
    iterator it = first;
    if (!branch(it, last))
        return false;
    multiplier(it, last);
    first = it;
    return true;
}

bool ChemicalFormulaGrammar::branch(iterator& first, iterator last)
{
    iterator it = first;
    if (it == last || (*it != '(' && *it != '['))
        return false;
    // Reported before the closing bracket is known. For "C(O", read as elements, the evaluator
    // gets a branch start and the O but no branch end, and parse succeeds with the position at
    // "(".
    evaluateBranchStart();
    ++it;
    if (!group(it, last))
        return false;
    while (group(it, last)) {
    }
    // Either closing bracket ends either opening one. An empty pair never gets here, because at
    // least one group must have matched.
    if (it == last || (*it != ')' && *it != ']'))
        return false;
    evaluateBranchEnd();
    ++it;
    first = it;
    return true;
}

void ChemicalFormulaGrammar::preEvaluate()
{
    // Without an evaluator the hooks do nothing and the grammar works as a plain recogniser.
    if (mpEvaluator)
        mpEvaluator->preEvaluate();
}

void ChemicalFormulaGrammar::postEvaluate()
{
    if (mpEvaluator)
        mpEvaluator->postEvaluate();
}

void ChemicalFormulaGrammar::evaluateBond(char const& c)
{
    if (mpEvaluator)
        mpEvaluator->evaluateBond(c);
}

void ChemicalFormulaGrammar::evaluateCharge(int const& value)
{
    if (mpEvaluator)
        mpEvaluator->evaluateCharge(value);
}

void ChemicalFormulaGrammar::evaluateAtomSymbol(int const& value)
{
    if (mpEvaluator)
        mpEvaluator->evaluateAtomSymbol(value);
}

void ChemicalFormulaGrammar::evaluateMultiplier(int const& value)
{
    if (mpEvaluator)
        mpEvaluator->evaluateMultiplier(value);
}

void ChemicalFormulaGrammar::evaluateBranchStart()
{
    if (mpEvaluator)
        mpEvaluator->evaluateBranchStart();
}

void ChemicalFormulaGrammar::evaluateBranchEnd()
{
    if (mpEvaluator)
        mpEvaluator->evaluateBranchEnd();
}

void ChemicalFormulaGrammar::evaluateBeginIter(iterator& position)
{
    if (mpEvaluator)
        mpEvaluator->evaluateBeginIter(position);
}

void ChemicalFormulaGrammar::evaluateEndIter(iterator& position)
{
    if (mpEvaluator)
        mpEvaluator->evaluateEndIter(position);
}

// ---- charge modifier -------------------------------------------------------

void ChemicalFormulaChargeModifier::modify(char from, char to)
{
    if (!mpFormula)
        return;
    ChemicalFormula& formula = *mpFormula;
    const size_t count = std::min(formula.text.size(), formula.characters.size());
    for (size_t i = 0; i < count; ++i) {
        // Only superscripts change, so a "-" on the baseline stays a bond. With '-' and '^', an
        // "O-" whose minus is superscript becomes "O^", which the charge table reads as -1.
        if (formula.characters[i].kind == 1 && formula.text[i] == from)
            formula.text[i] = to;
    }
}

} // namespace ChemicalFormulas
