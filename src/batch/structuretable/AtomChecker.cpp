/*
 * Judges whether a label is a believable reading for a row. Glyph proportions and, when switched
 * on, a raised or lowered first character reject it; then its code is tried as an element against
 * the drawn bonds, then as a superatom against its attachment count, and last the text is tried as
 * a formula, which succeeds when formula_molct is set on the row. mSuperatomCode carries the code
 * from step to step. A checker takes its formula reader from the installed chemistry when
 * constructed, so the chemistry has to be installed first.
 */
#include "batch/structuretable/AtomChecker.h"

#include "batch/structuretable/ChemStrucTable.h"
#include "batch/structuretable/SuperAtomCards.h"

#include "molgraph/ct/Valence.h"
#include "utility/StringHandlers.h"

#include <cstring>

namespace {

// While this is null, candidate texts keep the code -1 and no element is forbidden, but codes a
// row already holds are still checked.
AtomNaming::LabelChemistry* installedChemistry = nullptr;

bool isElementCode(int code)
{
    return code >= 1 && code <= 399;
}

bool isOneOf(char c, const char* set)
{
    // strchr also finds the terminating null, so without the first test a null character would
    // belong to every set.
    return c != '\0' && std::strchr(set, c) != nullptr;
}

int chargeOf(const AtomInStr& row)
{
    return row.atom_code.charge == AtomCode::Unset ? 0 : row.atom_code.charge;
}

// The charge of the raised signs ending a label (Cl-), when the row has none.
int raisedCharge(const AtomInStr& row)
{
    const AtomLabel& label = row.atom_label;
    int charge = 0;
    // Reads backwards and stops at the first character that is not a raised sign: a raised "++"
    // gives 2, a sign on the line gives 0.
    for (size_t i = label.text.size(); i-- > 0;) {
        const char c = label.text[i];
        if ((c != '+' && c != '-') || i >= label.characters.size() || label.characters[i].kind != 1)
            break;
        charge += c == '+' ? 1 : -1;
    }
    return charge;
}

} // namespace

void AtomNaming::setLabelChemistry(LabelChemistry* chemistry)
{
    installedChemistry = chemistry;
}

AtomNaming::LabelChemistry* AtomNaming::labelChemistry()
{
    return installedChemistry;
}

AtomChecker::AtomChecker()
{
    if (installedChemistry)
        mFormulaInterpreter = installedChemistry->newFormulaReader();
}

AtomChecker::~AtomChecker() = default;

bool AtomChecker::hasPlausibleProportions(const AtomLabel& label)
{
    for (size_t i = 0; i < label.text.size(); ++i) {
        const char c = label.text[i];
        const BasicBox<int>& box = label.getCharacterBox(static_cast<int>(i));
        // Edges are inclusive, hence the + 1. At height 20 a width of 33 is refused, and at width
        // 10 a height of 22; an all-zero box counts as 1 by 1 and passes.
        const long long width = static_cast<long long>(box.xMax) - box.xMin + 1;
        const long long height = static_cast<long long>(box.yMax) - box.yMin + 1;
        if (c != '-' && c != '_' && width >= static_cast<long long>(height * 1.65 + 0.5))
            return false;
        if (!isOneOf(c, "1IJl()[]ft{|}") && height >= static_cast<long long>(width * 2.2 + 0.5))
            return false;
    }
    return true;
}

bool AtomChecker::startsWithScript(const AtomLabel& label) const
{
    if (!mRejectScriptStart || label.text.size() < 2 || label.characters.empty())
        return false;
    const int kind = label.characters.front().kind;
    return kind == 1 || kind == 2;
}

bool AtomChecker::interpret(AtomInStr* row, AtomLabel* label)
{
    if (mFormulaInterpreter)
        mFormulaInterpreter->interpret(row, label, false);
    return row->formula_molct != nullptr;
}

bool AtomChecker::isCorrect(AtomInStr* row)
{
    if (!row)
        return false;
    if (!hasPlausibleProportions(row->atom_label) || startsWithScript(row->atom_label))
        return false;
    mSuperatomCode = row->atom_code.atomic_num;
    if (mSuperatomCode < 0)
        return isCorrect(row, &row->atom_label);
    if (isElementOrSuperatom(row))
        return true;
    // The code is -2 here only when an element code failed its test; a superatom with the wrong
    // bond count gets no new formula reading.
    if (mSuperatomCode == -2 && mFormulaInterpreter)
        mFormulaInterpreter->interpret(row, nullptr, false);
    return row->formula_molct != nullptr;
}

bool AtomChecker::isCorrect(AtomInStr* row, AtomLabel* label)
{
    if (!row || !label)
        return false;
    if (!hasPlausibleProportions(*label) || startsWithScript(*label))
        return false;
    mSuperatomCode = -1;
    if (installedChemistry && !installedChemistry->matchCode(label->text, mSuperatomCode))
        mSuperatomCode = -1;
    // An element standing alone with its charge raised after it (Cl-, a
    // counter-ion) is looked up without the sign, which the element check
    // reads as charge.
    const size_t last = label->text.size() - 1;
    // For an empty text last wraps to a huge value, which the size test stops before it is used as
    // an index. "Cl-" has last = 2, so "Cl" is matched.
    if (mSuperatomCode == -1 && installedChemistry && row->getBondOrderSum() == 0 && label->text.size() >= 2
        && last < label->characters.size()
        && (label->text[last] == '-' || label->text[last] == '+') && label->characters[last].kind == 1
        && !installedChemistry->matchCode(label->text.substr(0, last), mSuperatomCode))
        mSuperatomCode = -1;
    return isElementOrSuperatom(row) || interpret(row, label);
}

bool AtomChecker::isElementOrSuperatom(AtomInStr* row)
{
    if (isCorrectElement(row))
        return true;
    if (isElementCode(mSuperatomCode))
        mSuperatomCode = -2;
    return isCorrectSuperatom(row);
}

bool AtomChecker::isCorrectElement(AtomInStr* row)
{
    const int element = mSuperatomCode;
    if (!row || !isElementCode(element))
        return false;
    if (installedChemistry && installedChemistry->isForbiddenElement(element))
        return false;
    const AtomLabel& label = row->atom_label;
    for (size_t i = 0; i < label.text.size() && i < label.characters.size(); ++i)
        if (label.characters[i].kind != 0 && label.text[i] != '+' && label.text[i] != '-')
            return false;
    const int bonds = row->getBondOrderSum();
    // Only an atom standing alone takes the charge of its raised signs: a
    // stub of a bond beside a label may look like one.
    const int charge = row->atom_code.charge == AtomCode::Unset && bonds == 0 ? raisedCharge(*row) : chargeOf(*row);
    if (CT::Atom::isValenceViolated(bonds, element, charge, 0, 0))
        return false;
    // A letter whose cases differ in size only must have been seen short.
    for (size_t i = 1; i < label.text.size(); ++i)
        if (Utility::Handlers::CharacterHandler::isCaseInvertible(label.text[i])
            && (i >= label.characters.size() || label.characters[i].linePosition == 0))
            return false;
    // Valence left for implicit hydrogens also refuses the element, which leaves the label to the
    // formula reading.
    return CT::Atom::calculateImplicitHydrogenCount(bonds, element, charge, 0, 0) == 0;
}

bool AtomChecker::isCorrectSuperatom(AtomInStr* row)
{
    const int code = mSuperatomCode;
    if (!row || code < 400)
        return false;
    AtomNaming::SuperAtomCards* cards = AtomNaming::superAtomCards();
    AtomNaming::SuperAtomCard record;
    bool found = cards && cards->card(code, record) && record.hasSubTable;
    if (!found) {
        record = AtomNaming::SuperAtomCard();
        found = cards && cards->equivalentCard(code, record) && record.hasSubTable;
    }
    // Without a card that has a sub table there is no attachment count to contradict the bonds, so
    // the code is accepted.
    if (!found)
        return true;
    // Bond orders are summed, so one double bond fills two attachments.
    return row->getBondOrderSum() == static_cast<int>(record.letterBonded.size());
}

bool AtomChecker::isCorrectFormula(AtomInStr* row, AtomLabel* label)
{
    if (!row)
        return false;
    if ((mSuperatomCode == -2 || label) && mFormulaInterpreter)
        mFormulaInterpreter->interpret(row, label, false);
    return row->formula_molct != nullptr;
}

bool AtomChecker::isCorrectLabel(AtomInStr* row, AtomLabel* label)
{
    // Works on the code left by the last isCorrect call. A failed element code becomes -2 on the
    // way, which lets isCorrectFormula read the row's own label when label is null.
    return row && (isElementOrSuperatom(row) || isCorrectFormula(row, label));
}
