/*
 * Turns a label written towards its bond around so that the bonded atom comes first, and later
 * moves characters and attachment positions back. The branch features find bracket groups, and the
 * modifier walks the text from its end, copying whole atom units forwards into a second formula
 * while noting where each character came from. The modifier and both feature objects must be given
 * the same formula before realigning, since units are cut with the branch positions. The formula
 * is changed in place, and its source positions are the only link back, so its length must not
 * change until alignRight has run.
 */
#include "batch/chemtext/ChemicalFormulaAlignment.h"

#include "molgraph/ct/SubMolCT.h"

#include <algorithm>
#include <cctype>
#include <numeric>

namespace ChemicalFormulas {

namespace {

int kindAt(const ChemicalFormula& formula, int position)
{
    // A text longer than its records is read as plain characters past their end.
    if (position < 0 || position >= static_cast<int>(formula.characters.size()))
        return 0;
    return formula.characters[static_cast<size_t>(position)].kind;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isCapital(char c)
{
    return c >= 'A' && c <= 'Z';
}

// The digits ending at position close a count written after a heavy atom
// (C2, Cl3), with hydrogens after them.
bool countsHeavyAtom(const ChemicalFormula& formula, int position)
{
    const std::string& text = formula.text;
    // The position has to be the last digit of the count: in "C12H25" the 2 at index 2 passes, the
    // 1 at index 1 does not.
    if (position + 1 >= static_cast<int>(text.size()) || text[static_cast<size_t>(position + 1)] != 'H')
        return false;
    int j = position;
    while (j >= 0 && isDigit(text[static_cast<size_t>(j)]))
        --j;
    // Steps over the one lower-case letter of a symbol such as Cl to reach its capital.
    if (j >= 1 && std::islower(static_cast<unsigned char>(text[static_cast<size_t>(j)])))
        --j;
    return j >= 0 && kindAt(formula, j) == 0 && isCapital(text[static_cast<size_t>(j)])
           && text[static_cast<size_t>(j)] != 'H';
}

} // namespace

// ---- branch features -------------------------------------------------------

void ChemicalFormulaBranchFeatures::setChemicalFormula(ChemicalFormula& formula)
{
    // The formula is stored first because reset sizes the id list from its text. Positions are not
    // updated later, so a changed text needs another call.
    ChemicalFormulaFeatures::setChemicalFormula(formula);
    reset();
    detectBranchPositions();
}

void ChemicalFormulaBranchFeatures::reset()
{
    mBranchPositions.clear();
    mCharacterBranchIds.assign(mpFormula ? mpFormula->text.size() : 0, -1);
    mOpenBranches.clear();
}

void ChemicalFormulaBranchFeatures::detectBranchPositions()
{
    // Entries are appended, so a repeated detection needs a reset first.
    if (!mpFormula || mpFormula->text.empty())
        return;
    const std::string& text = mpFormula->text;
    const int length = static_cast<int>(text.size());
    mCharacterBranchIds.resize(text.size(), -1);
    for (int i = 0; i < length; ++i) {
        // Brackets drawn as superscript or subscript open and close no group.
        if (kindAt(*mpFormula, i) != 0)
            continue;
        const char c = text[static_cast<size_t>(i)];
        if (c == '(' || c == '[') {
            BranchPositionType entry;
            entry.open = i;
            // The id is the index the entry is about to get in mBranchPositions.
            mCharacterBranchIds[static_cast<size_t>(i)] = static_cast<int>(mBranchPositions.size());
            mOpenBranches.push_back(static_cast<int>(mBranchPositions.size()));
            mBranchPositions.push_back(entry);
        } else if ((c == ')' || c == ']') && !mOpenBranches.empty()) {
            // Closes the innermost open group whatever its bracket kind. A closing bracket with
            // none open keeps id -1 and is later treated as an ordinary character.
            const int id = mOpenBranches.back();
            mOpenBranches.pop_back();
            BranchPositionType& entry = mBranchPositions[static_cast<size_t>(id)];
            entry.close = i;
            mCharacterBranchIds[static_cast<size_t>(i)] = id;
            for (int slot = 0; slot < 3; ++slot) {
                const int next = i + 1 + slot;
                // A superscript digit belongs to a charge and ends the multiplier. In "(H3C)3C"
                // the group gets open 0, close 4 and multiplier positions {5, -1, -1}.
                if (next >= length || !isDigit(text[static_cast<size_t>(next)]) || kindAt(*mpFormula, next) == 1)
                    break;
                entry.multiplierPositions[slot] = next;
                mCharacterBranchIds[static_cast<size_t>(next)] = id;
            }
        }
    }
}

int ChemicalFormulaBranchFeatures::getBranchId(int position) const
{
    if (position < 0 || position >= static_cast<int>(mCharacterBranchIds.size()))
        return -1;
    return mCharacterBranchIds[static_cast<size_t>(position)];
}

bool ChemicalFormulaBranchFeatures::isBranchCharacter(int position) const
{
    const int id = getBranchId(position);
    // Also turns away negative positions, which would otherwise equal the -1 of an unclosed group
    // or an unused slot.
    if (id < 0 || id >= static_cast<int>(mBranchPositions.size()))
        return false;
    const BranchPositionType& entry = mBranchPositions[static_cast<size_t>(id)];
    if (position == entry.open || position == entry.close)
        return true;
    for (int slot : entry.multiplierPositions) {
        if (position == slot)
            return true;
    }
    return false;
}

// ---- realignment -----------------------------------------------------------

bool ChemicalFormulaAlignmentModifier::qualifies() const
{
    // This formula only shows that the features were set; the measuring below is done on
    // mpFormula.
    const ChemicalFormula* described = mAlignmentFeatures.getChemicalFormula();
    if (!mpFormula || !described || described->text.empty())
        return false;
    const ChemicalFormula& formula = *mpFormula;
    const int length = static_cast<int>(std::min(formula.text.size(), formula.characters.size()));
    int bonded = 0;
    int capitals = 0;
    int heavy = -1;
    int lastBonded = -1;
    for (int i = 0; i < length; ++i) {
        const ChemicalFormula::SymbolCharacter& record = formula.characters[static_cast<size_t>(i)];
        const int orders = record.bondOrderSum();
        if (orders != 0)
            ++bonded;
        if (orders > 0)
            lastBonded = i;
        const char c = formula.text[static_cast<size_t>(i)];
        if (record.kind == 0 && isCapital(c)) {
            ++capitals;
            // Ends up as the last heavy atom on the baseline.
            if (c != 'H')
                heavy = i;
        }
    }
    // Heavy atom at 0 means the label already starts with its only heavy atom, as in "OH". "HO"
    // with its bond at the O has two capitals and heavy and lastBonded both 1, so it qualifies.
    if (bonded > 1 || capitals < 2 || heavy == 0)
        return false;
    // The bond has to be recorded on the capital itself; one recorded on the "l" of "HCl" does not
    // count.
    return heavy == lastBonded;
}

void ChemicalFormulaAlignmentModifier::alignLeft(bool hydrogens)
{
    if (qualifies())
        realign(hydrogens);
}

void ChemicalFormulaAlignmentModifier::reverseUnits(bool hydrogens)
{
    const ChemicalFormula* described = mAlignmentFeatures.getChemicalFormula();
    if (!mpFormula || !described || described->text.empty())
        return;
    const size_t bonded = std::count_if(mpFormula->characters.begin(), mpFormula->characters.end(),
                                        [](const ChemicalFormula::SymbolCharacter& c) { return c.bondOrderSum() > 0; });
    // Takes the labels that qualifies refuses for having more than one bonded character.
    if (bonded >= 2)
        realign(hydrogens);
}

void ChemicalFormulaAlignmentModifier::realign(bool hydrogens)
{
    ChemicalFormula& formula = *mpFormula;
    // The copy gives the result its full length; characters are then overwritten from the front
    // and never added.
    mAlignedFormula.text = formula.text;
    mAlignedFormula.characters.assign(formula.text.size(), ChemicalFormula::SymbolCharacter());
    mAlignedFormula.sourcePositions.clear();
    mHydrogens = hydrogens;
    mWritePosition = 0;
    mReadPosition = static_cast<int>(formula.text.size()) - 1;
    const std::vector<ChemicalFormulaBranchFeatures::BranchPositionType>& branches =
        mBranchFeatures.getBranchPositions();
    // Reads from the end while writing from the front. "(H3C)3C" without separate hydrogens gives
    // "C", "(", "C", "H3", ")" and "3", that is "C(CH3)3".
    while (mReadPosition >= 0) {
        const int g = mReadPosition;
        if (mBranchFeatures.isBranchCharacter(g)) {
            const ChemicalFormulaBranchFeatures::BranchPositionType& entry =
                branches[static_cast<size_t>(mBranchFeatures.getBranchId(g))];
            if (g == entry.close) {
                // Brackets swap roles because the group is now met from its other end; square ones
                // come out round.
                addLeftAlignedCharacter('(');
            } else if (g == entry.open) {
                addLeftAlignedCharacter(')');
                // The multiplier moves behind the new closing bracket. Its digits were passed over
                // when the walk met them, since they are neither open nor close.
                for (int position : entry.multiplierPositions) {
                    if (position != -1)
                        addLeftAlignedCharacter(position);
                }
            }
            // Moved only after writing, because the overload taking a character records
            // mReadPosition as the source.
            mReadPosition = g - 1;
        } else {
            addAtomUnit();
            // addAtomUnit leaves the position at the start of its unit, so this steps to the
            // character before it.
            --mReadPosition;
        }
    }
    fitSourcePositions();
    // From here on the branch positions describe the old order and must be detected again before
    // further use.
    formula.text = mAlignedFormula.text;
    formula.characters = mAlignedFormula.characters;
    formula.sourcePositions = mAlignedFormula.sourcePositions;
}

void ChemicalFormulaAlignmentModifier::addAtomUnit()
{
    const ChemicalFormula& formula = *mpFormula;
    const int a = mReadPosition;
    int start = 0;
    bool hydrogensOnly = true; // the unit read so far holds no letter but H
    for (int i = a; i >= 0; --i) {
        const char c = formula.text[static_cast<size_t>(i)];
        const int kind = kindAt(formula, i);
        // A capital on the baseline starts the unit. H does so only on request; otherwise it is
        // gathered with what precedes it, up to one of the stops below.
        if (kind == 0 && ((isCapital(c) && c != 'H') || (mHydrogens && c == 'H'))) {
            start = i;
            break;
        }
        if (mBranchFeatures.isBranchCharacter(i)) {
            start = i + 1;
            break;
        }
        // For "C2H5" the walk passes 5, H and 2 and stops at C, so all four characters move as one
        // unit.
        if (i != a && isDigit(c) && kind != 1 && hydrogensOnly && countsHeavyAtom(formula, i)) {
            // The hydrogens of a counted atom stay with it: C2H5.
            continue;
        }
        // A digit followed by another is inside a count (H15), not after one.
        const bool inCount = isDigit(c) && i + 1 <= a && isDigit(formula.text[static_cast<size_t>(i + 1)]);
        // A finished count or a bond sign belongs to the unit before it, so this one starts behind
        // it. The 1 in "H15" is inside a count and does not stop the walk, and superscripts never
        // do, which keeps a charge with its atom.
        if (i != a && ((isDigit(c) && kind != 1 && !inCount) || (kind == 0 && (c == '-' || c == '=')))) {
            start = i + 1;
            break;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) && c != 'H')
            hydrogensOnly = false;
    }
    // Characters inside a unit keep their order; only the units are reversed.
    for (int position = start; position <= a; ++position)
        addLeftAlignedCharacter(position);
    mReadPosition = start;
}

void ChemicalFormulaAlignmentModifier::fitSourcePositions()
{
    if (mAlignedFormula.sourcePositions.size() == mAlignedFormula.text.size())
        return;
    mAlignedFormula.sourcePositions.resize(mAlignedFormula.text.size());
    // Starts from the identity, so a position never written maps to itself.
    std::iota(mAlignedFormula.sourcePositions.begin(), mAlignedFormula.sourcePositions.end(), 0);
}

void ChemicalFormulaAlignmentModifier::addLeftAlignedCharacter(int sourcePosition)
{
    if (!mpFormula || mWritePosition < 0 || mWritePosition >= static_cast<int>(mAlignedFormula.text.size()))
        return;
    if (sourcePosition < 0 || sourcePosition >= static_cast<int>(mpFormula->text.size()))
        return;
    fitSourcePositions();
    const size_t target = static_cast<size_t>(mWritePosition);
    const size_t source = static_cast<size_t>(sourcePosition);
    mAlignedFormula.text[target] = mpFormula->text[source];
    // Kind and bond orders travel with the character, so the bond stays on its atom after the
    // move.
    if (source < mpFormula->characters.size())
        mAlignedFormula.characters[target] = mpFormula->characters[source];
    mAlignedFormula.sourcePositions[target] = sourcePosition;
    ++mWritePosition;
}

void ChemicalFormulaAlignmentModifier::addLeftAlignedCharacter(char c)
{
    if (mWritePosition < 0 || mWritePosition >= static_cast<int>(mAlignedFormula.text.size()))
        return;
    fitSourcePositions();
    // The record at this place keeps its default, kind 0 and no bonds.
    mAlignedFormula.text[static_cast<size_t>(mWritePosition)] = c;
    mAlignedFormula.sourcePositions[static_cast<size_t>(mWritePosition)] = mReadPosition;
    ++mWritePosition;
}

void ChemicalFormulaAlignmentModifier::alignRight(CT::SubMolCT& result)
{
    // Without source positions the text is already in written order, so a second call changes
    // nothing.
    if (!mpFormula || mpFormula->sourcePositions.empty())
        return;
    ChemicalFormula& formula = *mpFormula;
    // Read from a copy, because the loop overwrites the formula it maps back to.
    mAlignedFormula = formula;
    const int length = static_cast<int>(formula.text.size());
    for (size_t i = 0; i < mAlignedFormula.text.size() && i < mAlignedFormula.sourcePositions.size(); ++i) {
        const int source = mAlignedFormula.sourcePositions[i];
        if (source < 0 || source >= length)
            continue;
        // For "HO" turned into "OH" the sources are {1, 0}: the O goes back to index 1 and the H
        // to index 0.
        formula.text[static_cast<size_t>(source)] = mAlignedFormula.text[i];
        if (i < mAlignedFormula.characters.size() && static_cast<size_t>(source) < formula.characters.size())
            formula.characters[static_cast<size_t>(source)] = mAlignedFormula.characters[i];
    }
    if (result.hasSubMoleculeProperty() && result.getSubMoleculeProperty().get()) {
        CT::SubMoleculePropertyType store = result.getSubMoleculeProperty();
        const std::vector<int>& sources = formula.sourcePositions;
        for (auto& entry : store->mAttachments) {
            if (!result.testAtom(entry.first))
                continue;
            // Attachment positions refer to the realigned text: with sources {1, 0} an attachment
            // at 0 moves to 1. Positions outside the list stay as they are.
            const int position = entry.second.mCharacterPosition;
            if (position >= 0 && position < static_cast<int>(sources.size())
                && sources[static_cast<size_t>(position)] >= 0)
                entry.second.mCharacterPosition = sources[static_cast<size_t>(position)];
        }
        result.setSubMoleculeProperty(store);
    }
    // Cleared last, since sources above refers to this very list. An empty list marks the formula
    // as being in written order again.
    formula.sourcePositions.clear();
}

} // namespace ChemicalFormulas
