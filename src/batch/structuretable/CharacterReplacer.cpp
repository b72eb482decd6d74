/*
 * Repairs misread atom labels by swapping characters for look-alikes until the label checker
 * accepts the text. CharacterReplacer::fix gives each character a map chosen by its position,
 * steps through combinations of replacements, and lets the perceivers refuse those that geometry
 * or neighbours speak against. Perceivers take the label and character index from static data,
 * which start and MappedCharacter::next have to set first. When no combination is accepted, one
 * raised or lowered character may still be replaced and the text stored as a formula.
 * RgroupLabelFixer works apart from this and rewrites the digits of short R-group names.
 */
#include "batch/structuretable/CharacterReplacer.h"

#include "batch/ocr/RecognitionData.h"
#include "batch/settings/RecognitionRules.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <tuple>

namespace {

typedef PerceiverData<int> Shared;

bool isOneOf(char c, const char* set)
{
    // strchr also finds the terminating zero, so a zero character has to be ruled out first.
    return c != '\0' && std::strchr(set, c) != nullptr;
}

bool isUpperCase(char c)
{
    return c >= 'A' && c <= 'Z';
}

// The entry of character i, or null.
const AtomLabel::AtomLabelCharacterType* entryOf(const AtomLabel& label, int i)
{
    if (i < 0 || static_cast<size_t>(i) >= label.characters.size())
        return nullptr;
    return &label.characters[static_cast<size_t>(i)];
}

int kindOf(const AtomLabel& label, int i)
{
    const AtomLabel::AtomLabelCharacterType* entry = entryOf(label, i);
    return entry ? entry->kind : 0;
}

// A missing entry counts as on the line, in step with mapFor, which then picks the upper-case map.
bool onCapitalLine(const AtomLabel& label, int i)
{
    const AtomLabel::AtomLabelCharacterType* entry = entryOf(label, i);
    return !entry || (entry->kind == 0 && entry->linePosition == 0);
}

long long widthOf(const BasicBox<int>& box)
{
    // Box limits are inclusive, so 10 to 14 is 5 wide; the wide type keeps the difference from
    // overflowing.
    return static_cast<long long>(box.xMax) - box.xMin + 1;
}

long long heightOf(const BasicBox<int>& box)
{
    return static_cast<long long>(box.yMax) - box.yMin + 1;
}

// The label and character a perceiver judges; false when they are not set.
bool tested(const AtomLabel*& label, int& id, char& c)
{
    label = Shared::mpAtomLabel;
    id = Shared::mAtomLabelCharacterId;
    if (!label || id < 0 || static_cast<size_t>(id) >= label->text.size())
        return false;
    c = label->text[static_cast<size_t>(id)];
    return true;
}

} // namespace

// ---- character maps

void BaseCharacterMapStore::add(char c, const std::string& replacement)
{
    const int code = static_cast<unsigned char>(c);
    if (code < FirstCode || code > DefaultCode)
        return;
    // The order of the add calls is the order in which replacements are tried.
    mLists[static_cast<size_t>(code - FirstCode)].push_back(replacement);
}

const std::vector<std::string>* BaseCharacterMapStore::replacements(char c) const
{
    const int code = static_cast<unsigned char>(c);
    if (code >= FirstCode && code <= DefaultCode && !mLists[static_cast<size_t>(code - FirstCode)].empty())
        return &mLists[static_cast<size_t>(code - FirstCode)];
    // A character with no list of its own gets the list stored under DefaultCode, which only the
    // subscript map fills.
    const std::vector<std::string>& fallback = mLists[static_cast<size_t>(DefaultCode - FirstCode)];
    return fallback.empty() ? nullptr : &fallback;
}

void AboveBaseLineUpperCaseCharacterMapStore::init()
{
    for (char c : {'W', 'K', 'X', 'Y'})
        add(c, "NH");
    add('8', "B");
    add('G', "C");
    for (char c : {'b', 'p', 'q'})
        add(c, "O");
    for (char c : {'|', '1'}) {
        add(c, "I");
        add(c, "l");
    }
    add('0', "O");
    add('5', "S");
    add('2', "Z");
    add('N', "N");
    add('N', "H");
    add('H', "H");
    add('H', "N");
    add('I', "I");
    add('I', "l");
    add('l', "l");
    add('l', "I");
}

void AboveBaseLineLowerCaseCharacterMapStore::init()
{
    add('1', "i");
    add('l', "i");
    add('0', "o");
    add('5', "s");
    add('2', "z");
    add('8', "e");
    add('B', "e");
}

void BelowBaseLineLowerCaseCharacterMapStore::init()
{
    for (char c : {'3', '9'}) {
        add(c, "g");
        add(c, "q");
    }
    add('8', "g");
}

void SubscriptCharacterMapStore::init()
{
    for (char c : {'o', 'O'})
        add(c, "0");
    for (char c : {'I', 'l', '|'})
        add(c, "1");
    // The fallback: a raised or lowered character without a list is tried as 2, subject to
    // TwoPerceiver.
    add(static_cast<char>(DefaultCode), "2");
    for (char c : {'s', 'S'})
        add(c, "5");
    add('q', "9");
    add('_', "-");
}

// ---- perceivers: each refuses through its row of the look-alike rules

namespace {

// A replacement under judgement: the label, the index of the character and
// the character as read.
struct LookAlike {
    const AtomLabel& label;
    int id;
    char read;
};

// For these rule functions true means refuse. An 8 off the capital line does not become B.
bool eightIsBOnTheCapitalLine(LookAlike& s)
{
    return s.read == '8' && !onCapitalLine(s.label, s.id);
}

// So Gl reads Cl.
bool gIsCOfCl(LookAlike& s)
{
    if (s.read != 'G')
        return false;
    const AtomLabel& label = s.label;
    return !(label.text.size() == 2 && s.id == 0 && onCapitalLine(label, 0) && kindOf(label, 1) == 0
             && isOneOf(label.text[1], "1Il|"));
}

// So M8 reads Me.
bool eAfterM(LookAlike& s)
{
    return !((s.read == '8' || s.read == 'B') && s.id >= 1 && s.label.text[static_cast<size_t>(s.id - 1)] == 'M');
}

bool nhFromAWideOrTallLetter(LookAlike& s)
{
    const bool tall = AtomLabelMetrics::isTallCharacter(s.label, s.id);
    // A W passes as NH when it is wide, 33 or more for a height of 20, or when it is tall; K, X
    // and Y have to be tall.
    if (s.read == 'W') {
        const BasicBox<int>& box = s.label.getCharacterBox(s.id);
        return !(widthOf(box) >= static_cast<long long>(heightOf(box) * 1.65 + 0.5) || tall);
    }
    return (s.read == 'K' || s.read == 'X' || s.read == 'Y') && !tall;
}

bool oRisesAboveACapital(LookAlike& s)
{
    const AtomLabel& label = s.label;
    if (!isOneOf(s.read, "ADOPQRabdegopq0469"))
        return false;
    if (!onCapitalLine(label, s.id))
        return true;
    const BasicBox<int>& box = label.getCharacterBox(s.id);
    // Allows O only beside a capital that is at least 4 shorter: a box of height 24 gives reach
    // 20, so a capital of height 20 suffices and one of 21 does not. Without such a capital the
    // replacement is refused.
    const long long reach = static_cast<long long>(box.yMax) - box.yMin - 3;
    for (size_t k = 0; k < label.text.size(); ++k) {
        const int other = static_cast<int>(k);
        if (other != s.id && isUpperCase(label.text[k]) && kindOf(label, other) == 0
            && heightOf(label.getCharacterBox(other)) <= reach)
            return false;
    }
    return true;
}

// Whether a raised or lowered character at id may read 2.
bool twoFits(const AtomLabel& label, int id, char c)
{
    const AtomLabel::AtomLabelCharacterType* entry = entryOf(label, id);
    if (!entry || (entry->kind != 1 && entry->kind != 2))
        return false;
    if (c == 'z' || c == 'Z')
        return true;
    if (entry->kind != 2)
        return false;
    const std::string& text = label.text;
    const int size = static_cast<int>(text.size());
    int nitrogen = -1;
    // Two patterns fit: the character ends the text after NH, or it stands second between H and N,
    // the same group written from the other side.
    if (id == size - 1 && id >= 2 && text[static_cast<size_t>(id - 2)] == 'N'
        && text[static_cast<size_t>(id - 1)] == 'H')
        nitrogen = id - 2;
    else if (id == 1 && size >= 3 && text[0] == 'H' && text[2] == 'N')
        nitrogen = 2;
    if (nitrogen < 0)
        return false;
    // A text of only these three characters must also have exactly one connection at its nitrogen,
    // as an NH2 group has; a longer text is not tested for this.
    if (size != 3)
        return true;
    const AtomLabel::AtomLabelCharacterType* atNitrogen = entryOf(label, nitrogen);
    return atNitrogen && atNitrogen->attachedConnections.size() == 1;
}

bool twoOfAFormula(LookAlike& s)
{
    return !twoFits(s.label, s.id, s.read);
}

// Expanding the same rule list twice, here and in the table below, keeps each enumerator equal to
// the index of its rule, which accepted relies on.
enum LookAlikeRow {
#define TALVO_RULE(name, order, function, meaning, test) name##Row,
#include "batch/structuretable/LookAlikeRules.def"
};

const Talvo::Rules::Rule<LookAlike> kLookAlikeRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/structuretable/LookAlikeRules.def"
};

// The refusals logged since the replacer started on its row (label text,
// character, replacement): the enumeration asks again for every
// combination.
std::set<std::tuple<std::string, int, std::string>>& loggedRefusals()
{
    static std::set<std::tuple<std::string, int, std::string>> logged;
    return logged;
}

// False when the rule of the row refuses the tested character's
// replacement by text.
bool accepted(LookAlikeRow row, const char* text)
{
    const AtomLabel* label;
    int id;
    char c;
    if (!tested(label, id, c))
        return true;
    const Talvo::Rules::Rule<LookAlike>& rule = kLookAlikeRules[row];
    if (Talvo::Rules::ruleDisabled(rule.row.name))
        return true;
    const Talvo::Rules::RunningRule running(rule.row.name);
    LookAlike judged{*label, id, c};
    if (!rule.apply(judged))
        return true;
    // insert reports whether the refusal is new, so it is logged once per row; with logging off
    // nothing is stored.
    if (Talvo::Rules::loggingRules() && loggedRefusals().insert({label->text, id, text}).second)
        Talvo::Rules::ruleFired("label \"" + label->text + "\" character " + std::to_string(id),
                                std::string("'") + c + "' -> '" + text + "' refused");
    return false;
}

} // namespace

bool BPerceiver::perceive()
{
    return accepted(EightIsBOnTheCapitalLineRow, "B");
}

bool CPerceiver::perceive()
{
    return accepted(GIsCOfClRow, "C");
}

bool MePerceiver::perceive()
{
    return accepted(EAfterMRow, "e");
}

bool NHPerceiver::perceive()
{
    return accepted(NHFromAWideOrTallLetterRow, "NH");
}

bool OPerceiver::perceive()
{
    return accepted(ORisesAboveACapitalRow, "O");
}

bool TwoPerceiver::perceive()
{
    return accepted(TwoOfAFormulaRow, "2");
}

PerceiverStore::PerceiverStore()
{
    // The keys must match the replacement texts of the maps exactly, as a text not found here is
    // accepted without a test.
    mPerceivers["B"].reset(new BPerceiver());
    mPerceivers["C"].reset(new CPerceiver());
    mPerceivers["e"].reset(new MePerceiver());
    mPerceivers["NH"].reset(new NHPerceiver());
    mPerceivers["O"].reset(new OPerceiver());
    mPerceivers["2"].reset(new TwoPerceiver());
}

BasePerceiver* PerceiverStore::find(const std::string& replacement) const
{
    const auto found = mPerceivers.find(replacement);
    return found == mPerceivers.end() ? nullptr : found->second.get();
}

// ---- label geometry

void AtomLabelModifier::splitBox(AtomLabel& label, int i, int n)
{
    if (i < 0 || n <= 0 || static_cast<size_t>(i) >= label.characters.size())
        return;
    const BasicBox<int> whole = label.characters[static_cast<size_t>(i)].box;
    const long long width = static_cast<long long>(whole.xMax) - whole.xMin;
    const long long height = static_cast<long long>(whole.yMax) - whole.yMin;
    // The cut runs across the longer side: a tall box is split along y, any other along x.
    const bool stacked = height > width;
    // For x from 10 to 29 and n = 2 the band is 10, giving the pieces 10 to 19 and 20 to 29.
    const long long band = ((stacked ? height : width) + 1) / n;
    for (int k = 0; k < n && static_cast<size_t>(i + k) < label.characters.size(); ++k) {
        BasicBox<int> piece = whole;
        const long long first = (stacked ? whole.yMin : whole.xMin) + k * band;
        const int from = static_cast<int>(first);
        const int to = static_cast<int>(first + std::max(band - 1, 0LL));
        if (stacked) {
            piece.yMin = from;
            piece.yMax = to;
        } else {
            piece.xMin = from;
            piece.xMax = to;
        }
        label.characters[static_cast<size_t>(i + k)].box = piece;
    }
}

bool AtomLabelMetrics::isTallCharacter(const AtomLabel& label, int i)
{
    if (i < 0 || static_cast<size_t>(i) >= label.text.size()
        || isOneOf(label.text[static_cast<size_t>(i)], "IJ1l()[]{|}ft"))
        return false;
    const BasicBox<int>& box = label.getCharacterBox(i);
    // A character 10 wide counts as tall from height 22.
    return heightOf(box) >= static_cast<long long>(widthOf(box) * 2.2 + 0.5);
}

// ---- CharacterReplacer

bool CharacterReplacer::MappedCharacter::next()
{
    if (!map)
        return false;
    const std::vector<std::string>* list = map->replacements(read);
    if (!list)
        return false;
    // Steps past refused replacements. When the list runs out, the last accepted one stays set
    // unless a refusal cleared it, and null means the character is used as read.
    while (choice + 1 < static_cast<int>(list->size())) {
        Shared::mAtomLabelCharacterId = mId;
        ++choice;
        replacement = &(*list)[static_cast<size_t>(choice)];
        const AtomLabel* label = Shared::mpAtomLabel;
        BasePerceiver* perceiver = perceivers ? perceivers->find(*replacement) : nullptr;
        if (!perceiver || !label || mId < 0 || static_cast<size_t>(mId) >= label->text.size() || read == ' '
            || perceiver->perceive())
            return true;
        replacement = nullptr;
    }
    return false;
}

void CharacterReplacer::MappedCharacter::reset()
{
    replacement = nullptr;
    choice = -1;
}

CharacterReplacer::CharacterReplacer()
{
    mUpperCaseMap.init();
    mLowerCaseMap.init();
    mBelowBaseLineMap.init();
    mSubscriptMap.init();
}

const BaseCharacterMapStore* CharacterReplacer::mapFor(const AtomLabel& label, size_t i) const
{
    if (i >= label.characters.size())
        return &mUpperCaseMap;
    const AtomLabel::AtomLabelCharacterType& entry = label.characters[i];
    // Kind goes before line position: a raised or lowered character uses the script map whatever
    // line position its entry holds.
    if (entry.kind == 1 || entry.kind == 2)
        return &mSubscriptMap;
    switch (entry.linePosition) {
    case 1:
        return &mLowerCaseMap;
    case 2:
        return &mBelowBaseLineMap;
    default:
        return &mUpperCaseMap;
    }
}

void CharacterReplacer::start(AtomInStr* row)
{
    mpLabel = &row->atom_label;
    Shared::mpAtomLabel = mpLabel;
    loggedRefusals().clear();
    const size_t count = mpLabel->text.size();
    mMappedCharacters.assign(count, MappedCharacter());
    for (size_t i = 0; i < count; ++i) {
        MappedCharacter& mapped = mMappedCharacters[i];
        mapped.setId(static_cast<int>(i));
        mapped.read = mpLabel->text[i];
        mapped.perceivers = &mPerceivers;
        mapped.map = mapFor(*mpLabel, i);
    }
    // A position equal to the count means that no replacement is left; fix ends its loop on it.
    mPosition = static_cast<int>(count);
    // next stands first in the condition so that it runs for each character, also after the first
    // position was found.
    for (size_t i = 0; i < count; ++i)
        if (mMappedCharacters[i].next() && mPosition == static_cast<int>(count))
            mPosition = static_cast<int>(i);
}

// Prepares the formula reading: only raised or lowered characters other than + and - keep a map.
// With the position on the last character, the following next finds nothing behind it, changes the
// first character that offers a replacement and leaves the others as read.
void CharacterReplacer::restart(AtomInStr* row)
{
    const AtomLabel& label = row->atom_label;
    for (size_t i = 0; i < mMappedCharacters.size(); ++i) {
        MappedCharacter& mapped = mMappedCharacters[i];
        mapped.reset();
        if (i >= label.characters.size() || label.characters[i].kind == 0 || mapped.read == '+' || mapped.read == '-')
            mapped.map = nullptr;
    }
    mPosition = static_cast<int>(mMappedCharacters.size()) - 1;
}

// Moves to another combination, first by advancing a character behind the current position, then
// by starting again from the front. With choices a1, a2 and b1, b2 the sequence is a1 b1, a1 b2,
// a2 b2, and then the position becomes the count.
void CharacterReplacer::next()
{
    const int count = static_cast<int>(mMappedCharacters.size());
    const int from = mPosition;
    mPosition = count;
    for (int i = std::max(from + 1, 0); i < count; ++i) {
        if (!mMappedCharacters[static_cast<size_t>(i)].next())
            continue;
        mPosition = i;
        for (int k = std::max(from, 0); k < i; ++k) {
            mMappedCharacters[static_cast<size_t>(k)].reset();
            mMappedCharacters[static_cast<size_t>(k)].next();
        }
        return;
    }
    for (int i = 0; i <= from && i < count; ++i)
        if (mMappedCharacters[static_cast<size_t>(i)].next()) {
            mPosition = i;
            return;
        }
}

bool CharacterReplacer::differs() const
{
    for (const MappedCharacter& mapped : mMappedCharacters)
        if (mapped.replacement && (mapped.replacement->size() > 1 || (*mapped.replacement)[0] != mapped.read))
            return true;
    return false;
}

void CharacterReplacer::buildMappedAtomLabel()
{
    mMappedText.clear();
    for (const MappedCharacter& mapped : mMappedCharacters)
        mMappedText += mapped.replacement ? *mapped.replacement : std::string(1, mapped.read);
    mMappedLabel = *mpLabel;
    std::string& text = mMappedLabel.text;
    std::vector<AtomLabel::AtomLabelCharacterType>& entries = mMappedLabel.characters;
    // Working from the back keeps the indices of the characters still to be replaced valid when a
    // longer text goes in.
    for (size_t i = mMappedCharacters.size(); i-- > 0;) {
        const std::string* replacement = mMappedCharacters[i].replacement;
        if (!replacement || replacement->empty() || i >= text.size())
            continue;
        const size_t length = replacement->size();
        text.replace(i, 1, *replacement);
        entries.resize(text.size());
        if (length < 2)
            continue;
        // Moves the entries behind the replaced character up by length - 1, last one first so that
        // none is overwritten unread. For K to NH in KMe, entry 2 goes to 3 and entry 1 to 2.
        for (size_t k = entries.size(); k-- > i + length;)
            entries[k] = entries[k - (length - 1)];
        for (size_t k = i + 1; k < i + length; ++k) {
            entries[k] = entries[i];
            // The bonds stay with the first letter of NH; the H copy must not carry them as well.
            if (!isUpperCase(text[k]) || text[k] == 'H')
                entries[k].attachedConnections.clear();
        }
        AtomLabelModifier::splitBox(mMappedLabel, static_cast<int>(i), static_cast<int>(length));
    }
}

void CharacterReplacer::updateAtom(AtomInStr* row, bool readAsFormula)
{
    if (readAsFormula) {
        row->atom_code.atomic_num = -2;
        row->SetUnrecognizedSALabel(mMappedText);
    } else {
        // Relies on isCorrect having just accepted the mapped label, since the code is asked of
        // the checker and not passed in.
        row->atom_code.atomic_num = mChecker.getSuperatomCode();
    }
    row->setDisplayName(mMappedText);
    row->atom_label = mMappedLabel;
}

// Returns true only for the formula reading; an accepted combination also changes the row but
// returns false.
bool CharacterReplacer::fix(AtomInStr* row)
{
    if (!row || row->atom_label.text.empty())
        return false;
    if (mChecker.isCorrect(row))
        return false;
    start(row);
    const int count = static_cast<int>(mMappedCharacters.size());
    int checked = 0;
    // A combination equal to the text as read ends the search as well, and MaxCombinations bounds
    // the number of checks.
    while (mPosition != count && differs() && checked < MaxCombinations) {
        buildMappedAtomLabel();
        // A text too long for the display name is no candidate.
        if (mMappedText.size() <= MaxMappedTextLength) {
            ++checked;
            if (mChecker.isCorrect(row, &mMappedLabel)) {
                updateAtom(row, false);
                return false;
            }
        }
        next();
    }
    const AtomLabel& label = row->atom_label;
    bool scripted = false;
    for (size_t i = 0; i < label.text.size() && i < label.characters.size(); ++i)
        if (label.characters[i].kind != 0 && label.text[i] != '+' && label.text[i] != '-')
            scripted = true;
    if (!scripted)
        return false;
    restart(row);
    next();
    if (!differs())
        return false;
    buildMappedAtomLabel();
    if (mMappedText.size() > MaxMappedTextLength)
        return false;
    updateAtom(row, true);
    return true;
}

// ---- RgroupLabelFixer

bool RgroupLabelFixer::fix()
{
    if (!mpAtom || !mpAtomLabel)
        return false;
    AtomLabel& label = *mpAtomLabel;
    const std::string& text = label.text;
    if (text.empty() || !mpAtom->IsUnrecognizedSA() || text.size() < 2 || text.size() > 3)
        return false;
    if (!onCapitalLine(label, 0) || mRgroupLetters.find(text[0]) == std::string::npos)
        return false;
    const size_t entries = label.characters.size();
    // In a three-character name the last two must share one level; if the third has no entry, the
    // second must be plain.
    if (text.size() == 3 && entries > 1) {
        const int second = label.characters[1].kind;
        if (entries == 2 ? second != 0 : second != label.characters[2].kind)
            return false;
    }
    mText = text.substr(0, 1);
    const LabelRewrites& rewrites = Talvo::Utils::RecognitionTables::rewrites();
    for (size_t i = 1; i < text.size(); ++i)
        mText += rewrites.rewrite(LabelRewrites::RgroupDigit, text[i],
                                  [&text, i] { return "label '" + text + "' character " + std::to_string(i); });
    if (mText == text)
        return false;
    // The label is still untouched here, so a name with a non-digit left after rewriting is given
    // up without changing the row.
    for (size_t i = 1; i < mText.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(mText[i])))
            return false;
    // text refers to this same string, so it must not be changed before the comparisons above are
    // done.
    label.text = mText;
    label.characters.resize(mText.size());
    mpAtom->SetUnrecognizedSALabel(mText);
    mpAtom->setDisplayName(mText);
    return true;
}
