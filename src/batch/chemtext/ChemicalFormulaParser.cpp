/*
 * Turns the text of an atom label into a sub-molecule by trying one reading after another until
 * one is accepted. Counted chain groups and oxo branches are first written out and the new text
 * parsed again; then the text is read as written, reversed, with an end bond shifted, with
 * narrower abbreviations and last with its leading hydrogens at the end. The readings share one
 * grammar, one evaluator and mOpenValence, which has to describe the reading returned, so a failed
 * attempt puts back what it changed. The interpreter builds the formula from a label and its drawn
 * bonds, asks the store and parses on a miss.
 */
#include "batch/chemtext/ChemicalFormulaParser.h"

#include "batch/chemtext/ChemicalFormulaStore.h"
#include "batch/chemtext/SubMolCTBuilder.h"
#include "batch/structuretable/ChemStrucTable.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace ChemicalFormulas {

namespace {

// The score of a pass without a reading.
const int kNoReading = 1000;

} // namespace

// The charge modifier gets the pair '-' and '^'; the readings run it one way before a pass and the
// other way after it, so the two calls must stay paired.
ChemicalFormulaParserImp::ChemicalFormulaParserImp()
    : mpGrammar(new ChemicalFormulaGrammar()), mpEvaluator(new ChemicalFormulaEvaluator()), mChargeModifier('-', '^')
{
}

ChemicalFormulaParserImp::~ChemicalFormulaParserImp() = default;

// Binds the evaluator to the target and the working text, then runs the grammar. The grammar moves
// first along as it matches, so a match that stops before the end of the text counts as a failure.
// The score stays in the evaluator, and the caller has to fetch it before the next pass.
bool ChemicalFormulaParserImp::parsePass(ChemicalFormula& working, CT::SubMolCT& target)
{
    mpEvaluator->setOutput(&target);
    mpEvaluator->setChemicalFormula(working);
    mpGrammar->setEvaluator(mpEvaluator.get());
    ChemicalFormulaGrammar::iterator first = working.text.cbegin();
    const ChemicalFormulaGrammar::iterator last = working.text.cend();
    const bool matched = mpGrammar->parse(first, last) && first == last;
    // The target can be a local of the caller, so the evaluator must not keep its address past the
    // pass.
    mpEvaluator->setOutput(nullptr);
    return matched;
}

namespace {

// The length of the hydrogen run ("H", "H2", ...) that starts a formula
// with no bond drawn to it and is followed by more; 0 for any other.
size_t leadingHydrogens(const ChemicalFormula& formula)
{
    const std::string& text = formula.text;
    for (const ChemicalFormula::SymbolCharacter& character : formula.characters)
        if (!character.bondOrders.empty())
            return 0;
    // A small letter after the H makes another symbol, as in Hg, and no hydrogen run.
    if (text.size() < 2 || text[0] != 'H' || std::islower(static_cast<unsigned char>(text[1])))
        return 0;
    size_t end = 1;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    // HCl gives 1 and H2O gives 2; H2 gives 0, because the run reaches the end and nothing follows
    // it.
    return end < text.size() ? end : 0;
}

// One chain atom with its hydrogens or halogens (CH2, CF2, CCl2, SiH2):
// the atom both bonds of the link meet.
bool isOneAtomLink(const std::string& unit)
{
    // Reads one element symbol and then a run of H, F, I, Cl or Br with optional counts. CCl2
    // passes as C, Cl, 2, while CO fails at the O. A bare symbol such as O passes too, so the
    // caller still has to check the free valence.
    size_t i = 0;
    if (unit.empty() || !std::isupper(static_cast<unsigned char>(unit[i])))
        return false;
    ++i;
    if (i < unit.size() && std::islower(static_cast<unsigned char>(unit[i])))
        ++i;
    while (i < unit.size()) {
        // The two-letter halogens go first, because a C or B by itself is refused below. compare
        // cuts its range at the end of the text, so a single last letter reads nothing beyond it.
        if (unit.compare(i, 2, "Cl") == 0 || unit.compare(i, 2, "Br") == 0)
            i += 2;
        else if (unit[i] == 'H' || unit[i] == 'F' || unit[i] == 'I')
            ++i;
        else
            return false;
        while (i < unit.size() && std::isdigit(static_cast<unsigned char>(unit[i])))
            ++i;
    }
    return true;
}

} // namespace

bool ChemicalFormulaParserImp::raiseOxoBranches(ChemicalFormula const& formula, ChemicalFormula& raised,
                                                std::vector<int>& origin)
{
    const std::string& text = formula.text;
    // An origin is an index into the written text and its character records alike, so the two must
    // run in step and the text must not be rearranged already.
    if (formula.characters.size() != text.size() || !formula.sourcePositions.empty())
        return false;
    raised = ChemicalFormula();
    origin.clear();
    bool found = false;
    for (size_t i = 0; i < text.size(); ++i) {
        raised.text += text[i];
        raised.characters.push_back(formula.characters[i]);
        origin.push_back(static_cast<int>(i));
        // The O or S has to stand alone between the brackets, with kind 0 and no drawn bond, so
        // (OH) and (OMe) are left as they are. After the rewrite the bracket is followed by =, and
        // the recursive parse does not find the same branch again.
        const bool oxo = text[i] == '(' && i > 0 && i + 2 < text.size() && (text[i + 1] == 'O' || text[i + 1] == 'S')
                         && text[i + 2] == ')' && formula.characters[i + 1].kind == 0
                         && formula.characters[i + 1].bondOrders.empty();
        if (oxo) {
            // The added sign takes the bracket's position, which keeps the three lists equally
            // long: CC(O)C becomes CC(=O)C with origins 0, 1, 2, 2, 3, 4, 5.
            raised.text += '=';
            raised.characters.push_back(ChemicalFormula::SymbolCharacter());
            origin.push_back(static_cast<int>(i));
            found = true;
        }
    }
    return found;
}

bool ChemicalFormulaParserImp::expandChainGroup(ChemicalFormula const& formula, ChemicalFormula& expanded,
                                                std::vector<int>& origin)
{
    // Longer runs are left to the counted reading.
    const int kMaxLinks = 50;
    const std::string& text = formula.text;
    if (formula.characters.size() != text.size() || !formula.sourcePositions.empty())
        return false;
    // One group is written out per call, the first that qualifies; parse calls itself on the new
    // text, so later groups get their turn there.
    for (size_t open = 0; open < text.size(); ++open) {
        if (text[open] != '(')
            continue;
        // Stopping at either kind of bracket finds innermost pairs: an outer group is passed over,
        // and the inner one is tried when the loop reaches it.
        const size_t close = text.find_first_of("()", open + 1);
        if (close == std::string::npos || text[close] != ')' || close == open + 1
            || !std::isupper(static_cast<unsigned char>(text[open + 1])))
            continue;
        size_t end = close + 1;
        int links = 0;
        // A digit of kind 1, the kind standAloneFormula gives a raised sign, ends the count.
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))
               && formula.characters[end].kind != 1) {
            // The value is held at 51, one above the limit, so a long run of digits cannot
            // overflow and still fails the test below: 200 goes 2, 20, 51.
            links = std::min(links * 10 + (text[end] - '0'), kMaxLinks + 1);
            ++end;
        }
        if (links < 2 || links > kMaxLinks || !isOneAtomLink(text.substr(open + 1, close - open - 1)))
            continue;
        // A link has two free valences (CH2, CF2); a branch (CH3, CF3) has
        // one and hangs on the atom before it.
        const int opened = mOpenValence;
        // Reading the unit by itself overwrites mOpenValence, so the value is saved and put back
        // around this probe.
        CT::SubMolCT unit;
        const bool read = parseAsWritten(ChemicalFormula(text.substr(open + 1, close - open - 1)), unit);
        const int free = mOpenValence;
        mOpenValence = opened;
        if (!read || free != 2)
            continue;

        expanded = ChemicalFormula();
        origin.clear();
        // Copies one written character with its kind and notes where it came from. Characters
        // inside the links are copied without bonds, or a bond drawn once would be repeated in
        // every link.
        auto append = [&](size_t i, bool keepBonds) {
            expanded.text += text[i];
            ChemicalFormula::SymbolCharacter record;
            record.kind = formula.characters[i].kind;
            if (keepBonds)
                record.bondOrders = formula.characters[i].bondOrders;
            expanded.characters.push_back(record);
            origin.push_back(static_cast<int>(i));
        };
        // The bonds drawn to the group: with none beside it, two or more
        // meet the chain at its two ends (a chain label drawn between two
        // bonds above and below it); else those at the opening bracket or
        // inside go to the first link, those at the closing bracket or the
        // count to the last one.
        std::vector<size_t> bonded;
        bool outside = false;
        for (size_t i = 0; i < text.size(); ++i) {
            if (formula.characters[i].bondOrders.empty())
                continue;
            if (i >= open && i < end)
                bonded.push_back(i);
            else
                outside = true;
        }
        const bool ends = !outside && bonded.size() >= 2;
        for (size_t i = 0; i < open; ++i)
            append(i, true);
        // O(CH2)3 becomes OCH2CH2CH2 with first at 1 and last at 7, the starts of the first and
        // the last link.
        const size_t first = expanded.text.size();
        size_t last = first;
        for (int link = 0; link < links; ++link) {
            last = expanded.text.size();
            for (size_t i = open + 1; i < close; ++i)
                append(i, false);
        }
        // Gives the bonds of a written character to a character of the new text. The origin
        // changes with them, so that the attachment is later reported at the character the bond
        // was drawn to; when two written characters land on one target, the position of the first
        // stays.
        auto move = [&](size_t from, size_t to) {
            const std::vector<int>& orders = formula.characters[from].bondOrders;
            std::vector<int>& target = expanded.characters[to].bondOrders;
            if (target.empty())
                origin[to] = static_cast<int>(from);
            target.insert(target.end(), orders.begin(), orders.end());
        };
        // bonded is in text order, so its last entry is the far end. For (CH2)3 with bonds at the
        // opening bracket and at the 3, they go to 0 and 6 of the new text. When the ends rule
        // does not hold, a bond inside the brackets keeps its letter within the first link.
        for (size_t i : bonded) {
            if (ends)
                move(i, i == bonded.back() ? last : first);
            else if (i > open && i < close)
                move(i, first + (i - open - 1));
            else
                move(i, i == open ? first : last);
        }
        for (size_t i = end; i < text.size(); ++i)
            append(i, true);
        return true;
    }
    return false;
}

bool ChemicalFormulaParserImp::parse(ChemicalFormula const& formula, CT::SubMolCT& result)
{
    ChemicalFormula expanded;
    std::vector<int> origin;
    // A rewritten text's reading, its attachments naming the characters as
    // written.
    const auto parseRewritten = [&]() {
        // A local, so that a rewrite that fails leaves result untouched for the readings that
        // follow.
        CT::SubMolCT reading;
        // The recursion ends because a rewrite uses up what triggered it: a counted group loses
        // its brackets, and (O) becomes (=O).
        if (!parse(expanded, reading) || reading.atomCount() == 0)
            return false;
        if (reading.hasSubMoleculeProperty() && reading.getSubMoleculeProperty().get()) {
            // Each level of the recursion maps positions and text back through its own rewrite, so
            // two nested rewrites are undone one after the other.
            CT::SubMoleculePropertyType store = reading.getSubMoleculeProperty();
            for (auto& entry : store->mAttachments) {
                int& position = entry.second.mCharacterPosition;
                if (position >= 0 && static_cast<size_t>(position) < origin.size())
                    position = origin[static_cast<size_t>(position)];
            }
            if (store->mText == expanded.text)
                store->mText = formula.text;
            reading.setSubMoleculeProperty(store);
        }
        result = reading;
        return true;
    };
    // expanded and origin serve both rewrites, so parseRewritten must follow directly on the call
    // that filled them.
    if (expandChainGroup(formula, expanded, origin) && parseRewritten())
        return true;
    if (raiseOxoBranches(formula, expanded, origin) && parseRewritten())
        return true;
    // A reading that leaves valence open is kept as a fallback. The shifted and the element-only
    // readings replace it only when they are whole and put mOpenValence back otherwise, so the
    // result and its reported valence still belong together.
    if (parseAsWritten(formula, result)) {
        if (mOpenValence != 0 && !parseShifted(formula, result))
            parseElementsOnly(formula, result);
        return true;
    }
    // A group that bonds meet at two characters (a chain written inline) may
    // be written from its other end: O2C for CO2, HNOC for CONH.
    if (parseReversed(formula, result))
        return true;
    // Reached when neither the written nor the reversed order gave a reading; the first of these
    // that leaves no open valence wins.
    if (parseShifted(formula, result) || parseElementsOnly(formula, result)
        || parseShortAbbreviations(formula, result))
        return true;
    // A formula with no bond drawn to it may be a molecule of its own, and
    // acids are written hydrogen first (HCl, H2O). The grammar binds a
    // leading hydrogen to nothing, so such a text is read with its
    // hydrogens last, and that reading counts only when it is whole.
    const size_t hydrogens = leadingHydrogens(formula);
    if (hydrogens == 0 || formula.characters.size() != formula.text.size())
        return false;
    // H2O turns into OH2 and HCl into ClH, with the character records rotated by the same count.
    // No positions need mapping back, since leadingHydrogens answers 0 as soon as a bond is drawn.
    ChemicalFormula turned = formula;
    turned.sourcePositions.clear();
    std::rotate(turned.text.begin(), turned.text.begin() + static_cast<std::ptrdiff_t>(hydrogens), turned.text.end());
    std::rotate(turned.characters.begin(), turned.characters.begin() + static_cast<std::ptrdiff_t>(hydrogens),
                turned.characters.end());
    CT::SubMolCT reading;
    if (!parseAsWritten(turned, reading) || mOpenValence != 0)
        return false;
    result = reading;
    return true;
}

bool ChemicalFormulaParserImp::parseAsWritten(ChemicalFormula const& formula, CT::SubMolCT& result)
{
    // The modifiers change the text in place, so they get a copy, and they must be pointed at that
    // same copy before the first change.
    ChemicalFormula working = formula;
    mAlignmentModifier.setChemicalFormula(working);
    mAlignmentModifier.getAlignmentFeatures().setChemicalFormula(working);
    mAlignmentModifier.getBranchFeatures().setChemicalFormula(working);
    mChargeModifier.setChemicalFormula(working);

    const char from = mChargeModifier.getFrom();
    const char to = mChargeModifier.getTo();
    mChargeModifier.modify(from, to);
    mAlignmentModifier.alignLeft(false);
    // Source positions mark a text that alignLeft has rearranged; one left alone gets a single
    // pass.
    const bool realigned = !working.sourcePositions.empty();

    const bool first = parsePass(working, result);
    // The preparation is undone in the opposite of the order needed for a second pass to start
    // from the written text: charge marks and alignment are both back before alignLeft runs again.
    mChargeModifier.modify(to, from);
    mAlignmentModifier.alignRight(result);
    // A failed or empty pass scores 1000, so a second reading with a smaller score replaces it.
    const int firstScore = first && result.atomCount() > 0 ? mpEvaluator->getScore() : kNoReading;
    mOpenValence = firstScore;

    if (realigned && (!first || firstScore != 0)) {
        mChargeModifier.modify(from, to);
        mAlignmentModifier.alignLeft(true);
        CT::SubMolCT second;
        const bool secondRead = parsePass(working, second);
        mChargeModifier.modify(to, from);
        if (!secondRead) {
            mAlignmentModifier.alignRight(second);
            return false;
        }
        // The sizes of the scores are compared, as a score may lie on either side of 0: -1
        // replaces 2, while 1 against -1 is a tie and keeps the first reading.
        if (std::abs(mpEvaluator->getScore()) < std::abs(firstScore)) {
            mAlignmentModifier.alignRight(second);
            result = second;
            mOpenValence = mpEvaluator->getScore();
        }
        return result.atomCount() > 0;
    }
    return first && result.atomCount() > 0;
}

// Reverses the units of a copy and makes one pass over it. The result and mOpenValence are written
// on success alone, so a refusal leaves them as the earlier reading set them.
bool ChemicalFormulaParserImp::parseReversed(ChemicalFormula const& formula, CT::SubMolCT& result)
{
    ChemicalFormula working = formula;
    // Must be empty beforehand, since the test after reverseUnits takes filled positions as the
    // sign that the order changed.
    working.sourcePositions.clear();
    mAlignmentModifier.setChemicalFormula(working);
    mAlignmentModifier.getAlignmentFeatures().setChemicalFormula(working);
    mAlignmentModifier.getBranchFeatures().setChemicalFormula(working);
    mChargeModifier.setChemicalFormula(working);
    mAlignmentModifier.reverseUnits(false);
    if (working.sourcePositions.empty())
        return false;
    const char from = mChargeModifier.getFrom();
    const char to = mChargeModifier.getTo();
    mChargeModifier.modify(from, to);
    CT::SubMolCT reading;
    const bool read = parsePass(working, reading);
    mChargeModifier.modify(to, from);
    mAlignmentModifier.alignRight(reading);
    if (!read || reading.atomCount() == 0 || mpEvaluator->getScore() != 0)
        return false;
    mOpenValence = 0;
    result = reading;
    return true;
}

// Moves one bond at a time and parses each variant as written. For NHCO with bonds at N and O, the
// bond at the O moves to the C beside it. For OCF2 with bonds at the O and the 2, the F is skipped
// as counted and the bond lands on the C.
bool ChemicalFormulaParserImp::parseShifted(ChemicalFormula const& formula, CT::SubMolCT& result)
{
    const std::string& text = formula.text;
    if (formula.characters.size() != text.size())
        return false;
    std::vector<int> bonded;
    for (size_t i = 0; i < text.size(); ++i)
        if (!formula.characters[i].bondOrders.empty())
            bonded.push_back(static_cast<int>(i));
    // The walk needs a second bonded character to run toward, and the look-ups of back, front and
    // their neighbours below rely on this test.
    if (bonded.size() < 2)
        return false;
    // Every try goes through parseAsWritten and overwrites mOpenValence, so the old value is kept
    // for the case that none succeeds.
    const int opened = mOpenValence;
    // The last bonded character toward the one before it, then the first
    // toward the one after it; the nearest heavy-atom capital first.
    const int ends[2][2] = {{bonded.back(), bonded[bonded.size() - 2]}, {bonded.front(), bonded[1]}};
    for (const auto& end : ends) {
        const int from = end[0];
        const int step = end[1] < from ? -1 : 1;
        // The walk stops short of the next bonded character, so the characters it crosses have no
        // drawn bond of their own. That is why the position can be turned back below without
        // catching another attachment.
        for (int to = from + step; to != end[1]; to += step) {
            // Not onto one atom of a counted unit (the O of SO2, the F of CF2).
            const char c = text[static_cast<size_t>(to)];
            const bool counted = static_cast<size_t>(to) + 1 < text.size()
                                 && std::isdigit(static_cast<unsigned char>(text[static_cast<size_t>(to) + 1]));
            if (!std::isupper(static_cast<unsigned char>(c)) || c == 'H' || counted)
                continue;
            ChemicalFormula shifted = formula;
            shifted.sourcePositions.clear();
            std::vector<int>& source = shifted.characters[static_cast<size_t>(from)].bondOrders;
            std::vector<int>& target = shifted.characters[static_cast<size_t>(to)].bondOrders;
            target.insert(target.end(), source.begin(), source.end());
            source.clear();
            CT::SubMolCT reading;
            if (!parseAsWritten(shifted, reading) || mOpenValence != 0 || reading.atomCount() == 0)
                continue;
            // The bond stays the one drawn to its own character.
            if (reading.hasSubMoleculeProperty() && reading.getSubMoleculeProperty().get()) {
                CT::SubMoleculePropertyType store = reading.getSubMoleculeProperty();
                for (auto& entry : store->mAttachments)
                    if (entry.second.mCharacterPosition == to)
                        entry.second.mCharacterPosition = from;
                reading.setSubMoleculeProperty(store);
            }
            result = reading;
            return true;
        }
    }
    mOpenValence = opened;
    return false;
}

bool ChemicalFormulaParserImp::parseElementsOnly(ChemicalFormula const& formula, CT::SubMolCT& result)
{
    // Only a group that two bonds meet (a chain written inline).
    int bonded = 0;
    for (const ChemicalFormula::SymbolCharacter& character : formula.characters)
        bonded += character.bondOrders.empty() ? 0 : 1;
    if (bonded < 2)
        return false;
    const int opened = mOpenValence;
    // The switch sits in the shared grammar, so it also governs the parses inside parseShifted,
    // and it has to be off again before either return.
    mpGrammar->setElementsOnly(true);
    // The shifted reading first: SO2 bonded at an O is the sulfonyl.
    CT::SubMolCT reading;
    bool whole = parseShifted(formula, reading);
    // parseShifted accepts whole readings alone; the plain reading needs that test here.
    if (!whole)
        whole = parseAsWritten(formula, reading) && mOpenValence == 0 && reading.atomCount() > 0;
    mpGrammar->setElementsOnly(false);
    if (!whole) {
        mOpenValence = opened;
        return false;
    }
    result = reading;
    return true;
}

bool ChemicalFormulaParserImp::parseShortAbbreviations(ChemicalFormula const& formula, CT::SubMolCT& result)
{
    const int opened = mOpenValence;
    // NHS has three letters and is barred by the limit of 2, which frees the S of NHSO2Me for the
    // sulfonyl. The limit goes back to 0 before either return, or it would carry over to later
    // labels. Unlike parseElementsOnly, this asks for no number of drawn bonds.
    mpGrammar->setLongestAbbreviation(2);
    CT::SubMolCT reading;
    const bool whole = parseAsWritten(formula, reading) && mOpenValence == 0 && reading.atomCount() > 0;
    mpGrammar->setLongestAbbreviation(0);
    if (!whole) {
        mOpenValence = opened;
        return false;
    }
    result = reading;
    return true;
}

ChemicalFormulaParser::ChemicalFormulaParser() : mpImp(new ChemicalFormulaParserImp()) { }

ChemicalFormulaParser::~ChemicalFormulaParser()
{
    delete mpImp;
}

bool ChemicalFormulaParser::parse(ChemicalFormula const& formula, CT::SubMolCT& result)
{
    return mpImp->parse(formula, result);
}

ChemicalFormula standAloneFormula(const std::string& text, const std::vector<BasicBox<int>>& boxes)
{
    ChemicalFormula formula(text);
    // Without a closing sign, or without one box per character, the formula stays plain and the
    // sign keeps its default kind.
    if (text.size() < 2 || boxes.size() != text.size() || (text.back() != '-' && text.back() != '+'))
        return formula;
    const size_t last = text.size() - 1;
    const BasicBox<int>& sign = boxes[last];
    const BasicBox<int>& letter = boxes[last - 1];
    // The sums are twice the middle heights, which saves halving, and a smaller y lies higher: a
    // sign from 10 to 14 gives 24 against 40 for a letter from 10 to 30, so it becomes a charge.
    if (sign.yMin + sign.yMax < letter.yMin + letter.yMax)
        formula.characters[last].kind = 1;
    return formula;
}

bool readsAsWholeMolecule(ChemicalFormulaParser& parser, const std::string& text,
                          const std::vector<BasicBox<int>>& boxes)
{
    // Two kinds of atom or a charge at least: a page number misread as
    // letters (54 as SS) makes no molecule of one element.
    std::string capitals;
    for (char c : text)
        if (c >= 'A' && c <= 'Z' && capitals.find(c) == std::string::npos)
            capitals.push_back(c);
    const ChemicalFormula formula = standAloneFormula(text, boxes);
    // SS has one capital and no charge and is refused; HCl goes on with H and C, and Cl- goes on
    // when its sign is raised.
    if (capitals.size() < 2 && (formula.characters.empty() || formula.characters.back().kind != 1))
        return false;
    CT::SubMolCT reading;
    // openValence speaks of the last parse, so it is asked after a successful one.
    return parser.parse(formula, reading) && parser.openValence() == 0;
}

int ChemicalFormulaParser::openValence() const
{
    return mpImp->openValence();
}

} // namespace ChemicalFormulas

ChemicalFormulaInterpreter::ChemicalFormulaInterpreter() = default;

// Clears the row's pointer before a reading is tried, so an empty or unreadable label ends with
// null. Rows with equal formulas share one stored sub-molecule, and a change made through one row
// shows in the others.
void ChemicalFormulaInterpreter::interpret(AtomInStr* atom, AtomLabel* label, bool force)
{
    if (!atom)
        return;
    if (!force && atom->formula_molct)
        return;
    atom->formula_molct = nullptr;
    AtomLabel* source = label ? label : &atom->atom_label;
    if (source->text.empty())
        return;
    mpLabel = source;
    mpAtom = atom;

    mScratchFormula = ChemicalFormulas::ChemicalFormula(source->text);
    // A label may have fewer character records than letters; the letters beyond them keep their
    // default record.
    const size_t count = std::min(source->text.size(), source->characters.size());
    for (size_t i = 0; i < count; ++i) {
        const AtomLabel::AtomLabelCharacterType& entry = source->characters[i];
        ChemicalFormulas::ChemicalFormula::SymbolCharacter& record = mScratchFormula.characters[i];
        if (entry.kind == 1 || entry.kind == 2)
            record.kind = entry.kind;
        for (int index : entry.attachedConnections) {
            // Indexes outside the atom's connections are dropped. The bond order is recorded and
            // not the connection, so labels with different neighbours can share a store entry.
            if (index >= 0 && index < static_cast<int>(atom->connections.size()))
                record.bondOrders.push_back(atom->connections[static_cast<size_t>(index)].order);
        }
    }
    mFormula = mScratchFormula;

    ChemicalFormulas::ChemicalFormulaStore* store = ChemicalFormulas::ChemicalFormulaStoreFactory::create();
    if (CT::SubMolCT* stored = store->find(mFormula)) {
        atom->formula_molct = stored;
        return;
    }
    CT::SubMolCT reading;
    // A label that cannot be read is not stored, so the same text is tried again the next time it
    // turns up.
    if (mParser.parse(mFormula, reading) && reading.atomCount() > 0)
        atom->formula_molct = store->add(mFormula, reading);
}
