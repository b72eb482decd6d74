/*
 * Gives atom codes to text labels that were left without a usable one, by database lookup, by a
 * check that may read characters again, or by cutting labels anew. SuperatomFixer::fixItem takes
 * such a label of two or more characters and first tries it without its last mark. Failing that,
 * it splits the neighbouring labels into characters, links them into runs and cuts the runs into
 * strings that pass the check. New items come of this only when two or more strings cover every
 * character. The checker's mAtom row carries label, boxes and lines in and the code out, so read
 * it before the next check.
 */
#include "batch/fixers/SuperatomFixers.h"

#include "batch/chemtext/SuperAtomInfo.h"
#include "batch/ctbuilders/PairMetrics.h"
#include "batch/fixers/AtomValencePerceiver.h"
#include "batch/settings/RecognitionRules.h"
#include "batch/structuretable/BondLineStyleType.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <string>

namespace CtBuilders {

namespace {

// The text's code from the database items, then from their equivalents.
bool matchDatabase(const std::string& text, int& code)
{
    SuperAtomInfo* info = SuperAtomInfoFactory::get();
    if (text.empty() || !info)
        return false;
    // The || stops at the first hit: equivalents are asked only when no item matches, and the code
    // is then the one from the second lookup.
    return info->Matches(text.c_str(), code) != 0 || info->Equivalent(text.c_str(), code) != 0;
}

// A line reaching out of the label box: the lines wholly inside it are
// strokes of the label itself.
bool leavesBox(const BasicBox<int>& line, const BasicBox<int>& label)
{
    // The comparisons are strict, so a line flush with an edge counts as inside. With a label from
    // x 10 to 40, a line from 20 to 40 is a stroke of the label, while one from 20 to 41 reaches
    // out.
    return line.xMin < label.xMin || line.xMax > label.xMax || line.yMax > label.yMax || line.yMin < label.yMin;
}

} // namespace

// ---------------------------------------------------------------- checker

SuperatomChecker::SuperatomChecker()
{
    mLabelItem.mLabel.reserve(20);
    mBondLineItems.reserve(10);
    // Set once here and kept: check() uses this same checker for both of its isCorrect calls,
    // before and after the characters are read again.
    mAtomFixer.mpCharacterReplacer->getChecker().setRejectScriptStart(true);
}

// Leaves mAtom alone, since check() clears the row itself. Call it before filling the label item,
// or boxes and lines of the preceding label stay in the lists.
void SuperatomChecker::resetLabel()
{
    mLabelItem.clear();
    mLabelFixed = false;
    mBondLineItems.clear();
}

// Works in two passes: the label as it stands, then, if that is refused, the label after the
// character replacer or the R-group fixer has worked on the row. The last isCorrect decides the
// result, while mLabelFixed only tells whether one of the two reported a change.
bool SuperatomChecker::check()
{
    const std::string& label = mLabelItem.mLabel;
    const std::vector<BasicBox<int>>& boxes = mLabelItem.mCharacterBoxes;
    // Boxes are matched to letters by index, so the counts must agree. On this exit mAtom still
    // holds the row of an earlier call; read it only after a true result.
    if (label.empty() || label.size() != boxes.size())
        return false;

    mAtom.Clear();
    // -2 stands for "no code" throughout these classes; it is replaced below by what the checker
    // finds.
    mAtom.atom_code.atomic_num = -2;
    mAtom.SetUnrecognizedSALabel(label);
    mAtom.setAtomLabelSymbol(label);
    // One entry per letter, so that the same index serves the characters and the boxes in the loop
    // below.
    mAtom.atom_label.characters.resize(label.size());
    mAtom.image_box = mLabelItem.mBox;
    mAtom.atom_label.box = mLabelItem.mBox;
    for (size_t i = 0; i < label.size(); ++i)
        mAtom.atom_label.characters[i].box = boxes[i];

    // A line parallel to an earlier one goes to that line's partner: one
    // connection of higher order.
    std::vector<int> partners;
    partners.reserve(mBondLineItems.size());
    for (size_t i = 0; i < mBondLineItems.size(); ++i) {
        const BondLineItem* line = mBondLineItems[i];
        // A line with no earlier parallel gets its own id plus one as partner. With ids 4, 7 and
        // 9, where only 7 is parallel to 4, the partners are 5, 5 and 10: the first two lines form
        // one connection and the third another.
        int partner = line->getId() + 1;
        for (size_t j = 0; j < i; ++j)
            if (BondLineItemPairMetrics<float>::parallel(*line, *mBondLineItems[j], -1)) {
                // partners[j] is already the shared number if line j itself joined an earlier one,
                // so a third parallel line lands in the same group. The search stops at the first
                // parallel line, which makes the list order matter.
                partner = partners[j];
                break;
            }
        partners.push_back(partner);
        mAtom.AddBond(1, static_cast<Ct::BondLineStyleType>(line->mStyle), 0, partner, 0, line->mSection.first,
                      line->mSection.second, line->mStartFree, line->mEndFree, line->mWidth, line->mDashed);
    }

    // The analyzers work on the row through their pointer, so they run after label, boxes and
    // bonds are filled in and before the checker judges the row.
    mPositionAnalyzer.mpAtom = &mAtom;
    mPositionAnalyzer.analyzeAtom();
    mConnectionAnalyzer.mpAtom = &mAtom;
    mConnectionAnalyzer.analyzeAtom();

    CharacterReplacer& replacer = *mAtomFixer.mpCharacterReplacer;
    AtomChecker& checker = replacer.getChecker();
    const bool correct = checker.isCorrect(&mAtom);
    // The code is copied even when the check fails, so a row's code alone does not prove that the
    // label was accepted.
    mAtom.atom_code.atomic_num = checker.getSuperatomCode();
    if (correct)
        return true;

    // The R-group fixer gets its turn only when the replacer reports no change; both work on mAtom
    // in place.
    mLabelFixed = replacer.fix(&mAtom);
    if (!mLabelFixed) {
        RgroupLabelFixer& rgroups = *mAtomFixer.mpRgroupLabelFixer;
        rgroups.mpAtom = &mAtom;
        rgroups.mpAtomLabel = &mAtom.atom_label;
        mLabelFixed = rgroups.fix();
    }
    // Asked again even when neither reported a change. The code has to be fetched once more too,
    // because it belongs to the latest isCorrect call.
    const bool corrected = checker.isCorrect(&mAtom);
    mAtom.atom_code.atomic_num = checker.getSuperatomCode();
    return corrected;
}

// ---------------------------------------------------------------- atom-type perceiver

bool SuperatomAtomTypePerceiver::perceive(const std::string& label, const BasicBox<int>& box,
                                          const std::vector<BasicBox<int>>& characterBoxes)
{
    int code = -2;
    // A label known to the database is accepted on its text alone: boxes and lines are not looked
    // at, and the row is left without character boxes. mLabelItem, mLabelFixed and mBondLineItems
    // keep their earlier values on this path.
    if (matchDatabase(label, code)) {
        mAtom.Clear();
        mAtom.atom_code.atomic_num = code;
        mAtom.atom_label.text = label;
        // Keeps the row's rule of one character entry per letter, here with default entries.
        mAtom.atom_label.characters.assign(label.size(), AtomLabel::AtomLabelCharacterType());
        return true;
    }

    resetLabel();
    mLabelItem.mLabel = label;
    mLabelItem.mBox = box;
    mLabelItem.mCharacterBoxes = characterBoxes;

    if (mpBondLineItemStore) {
        mLabelNeighbour.mpAtomItem = &mLabelItem;
        // The record is a member reused from call to call, so count and map are emptied before the
        // finder fills them for this label.
        mLabelNeighbour.mBondLineCount = 0;
        mLabelNeighbour.mBondLineItems.clear();
        AtomItemNeighbourFinder::findBondLineItems(mLabelNeighbour, *mpBondLineItemStore);
        if (mLabelNeighbour.mBondLineCount > 0 && !label.empty())
            for (int i = 0; i < static_cast<int>(label.size()); ++i) {
                // The map is keyed by character index. Lines are gathered in letter order, and a
                // line filed under two characters is listed twice.
                const auto found = mLabelNeighbour.mBondLineItems.find(i);
                if (found == mLabelNeighbour.mBondLineItems.end())
                    continue;
                for (const BondLineItem* line : found->second)
                    if (line && leavesBox(line->mBox, box))
                        mBondLineItems.push_back(line);
            }
        // The record outlives the call, so its pointer to the label item is dropped once the lines
        // are collected.
        mLabelNeighbour.mpAtomItem = nullptr;
    }
    return check();
}

// ---------------------------------------------------------------- character runs

namespace {

// The character's box, the item's first for an index outside its list; null
// for an item without boxes.
const BasicBox<int>* characterBoxOf(const CharacterNeighbour& c)
{
    if (!c.mpAtomItem || c.mpAtomItem->mCharacterBoxes.empty())
        return nullptr;
    const std::vector<BasicBox<int>>& boxes = c.mpAtomItem->mCharacterBoxes;
    // The sign is tested before the cast, because -1 as size_t would become a huge index.
    const size_t index = c.mCharacterId >= 0 && static_cast<size_t>(c.mCharacterId) < boxes.size()
                             ? static_cast<size_t>(c.mCharacterId)
                             : 0;
    return &boxes[index];
}

// The lines attached at the character, from its label's neighbour record.
const std::list<const BondLineItem*>* linesAt(const AtomItemNeighbourStore* records, const CharacterNeighbour& c)
{
    if (!records)
        return nullptr;
    for (int i = 0; i < records->size(); ++i) {
        const AtomItemNeighbour& record = records->get(i);
        // Records are matched by the address of the label item, and the first match decides. Null
        // therefore means either no record for the label or no entry for this character.
        if (record.mpAtomItem != c.mpAtomItem)
            continue;
        const auto found = record.mBondLineItems.find(c.mCharacterId);
        return found == record.mBondLineItems.end() ? nullptr : &found->second;
    }
    return nullptr;
}

int height(const BasicBox<int>& box)
{
    // Both edges belong to the box: yMin 10 and yMax 19 give a height of 10.
    return box.yMax - box.yMin + 1;
}

int width(const BasicBox<int>& box)
{
    return box.xMax - box.xMin + 1;
}

} // namespace

// Visits each pair once and writes the link on both sides, so right and left, lower and upper are
// set together. A later pair overwrites an earlier link in the same direction. Links are ids that
// are later used to fetch from the store, so an id must equal its character's position there.
void CharacterNeighbourFinder::find(CharacterNeighbourStore& store)
{
    const float tolerance = MetricsMetaData<float>::getCharacterDistanceTol();
    for (int i = 0; i < store.size(); ++i)
        for (int j = i + 1; j < store.size(); ++j) {
            CharacterNeighbour& a = store.get(i);
            CharacterNeighbour& b = store.get(j);
            const BasicBox<int>* pa = characterBoxOf(a);
            const BasicBox<int>* pb = characterBoxOf(b);
            if (!pa || !pb || static_cast<float>(pa->Abs_Dist(*pb)) > tolerance)
                continue;
            const BasicBox<int>& ba = *pa;
            const BasicBox<int>& bb = *pb;
            const float lowest = static_cast<float>(std::min(height(ba), height(bb)));
            // A small overlap in height is enough, so that a lowered or raised digit still counts
            // as beside its letter. With heights 20 and 12 the limit is 0.15 * 12 = 1.8 rows: an
            // overlap of 2 passes, 1 does not.
            const bool sideBySide = static_cast<float>(ba.YIntersection(bb)) >= 0.15f * lowest;
            // Side links are tried first. Boxes that share a column fail both side tests and can
            // only be linked as above and below.
            if (ba.xMax < bb.xMin && sideBySide) {
                a.mRightId = b.getId();
                b.mLeftId = a.getId();
            } else if (bb.xMax < ba.xMin && sideBySide) {
                a.mLeftId = b.getId();
                b.mRightId = a.getId();
            } else if (ba.yMax < bb.yMin
                       && static_cast<float>(ba.XIntersection(bb))
                              >= 0.8f * static_cast<float>(std::min(width(ba), width(bb)))) {
                // Stacking asks for much more overlap than standing side by side: with widths 20
                // and 12 the limit is 0.8 * 12 = 9.6 columns, so 10 pass and 9 do not.
                a.mLowerId = b.getId();
                b.mUpperId = a.getId();
            } else if (bb.yMax < ba.yMin && Geometry::BoxPairMetrics<int>::overlapX(ba, bb, 0.8f)) {
                a.mUpperId = b.getId();
                b.mLowerId = a.getId();
            }
        }
}

// Appends to mCharacters without clearing it, which lets readRun put several lines into one run.
// The bound counts the whole run, not just this line; without a store it is 0 and the loop, which
// reads the store, is not entered.
void CharacterStringGenerator::initCharactersHorizontally(const CharacterNeighbour* c)
{
    // The links of a page never loop; the bound keeps a bad one finite.
    const int bound = mpCharacterNeighbourStore ? mpCharacterNeighbourStore->size() : 0;
    while (c && mCharacters.size() < bound) {
        mCharacters.add(*c);
        if (c->mRightId < 0 || !mpCharacterNeighbourStore->has(c->mRightId))
            break;
        c = &mpCharacterNeighbourStore->get(c->mRightId);
    }
}

bool CharacterStringGenerator::hasBondedCharacter() const
{
    // The range is clipped to the run at both ends, so an empty range gives false.
    for (int i = std::max(mFirst, 0); i <= mLast && i < mCharacters.size(); ++i) {
        const std::list<const BondLineItem*>* lines = linesAt(mpAtomItemNeighbourStore, mCharacters.get(i));
        if (lines && !lines->empty())
            return true;
    }
    return false;
}

std::string CharacterStringGenerator::workingText() const
{
    // The ends are tested before they are cast to size_t, where a negative value would turn huge.
    // Both ends are included: mFirst 2 and mLast 4 give substr(2, 3).
    if (mFirst < 0 || mLast < mFirst || static_cast<size_t>(mFirst) >= mText.size())
        return std::string();
    return mText.substr(static_cast<size_t>(mFirst), static_cast<size_t>(mLast - mFirst + 1));
}

// Loads the checker from the candidate, so mpCandidate must be set first. Unlike
// SuperatomAtomTypePerceiver::perceive, it passes on all lines found at the characters, without
// the test for leaving the label box.
void SuperatomCharacterStringChecker::initSuperatomChecker()
{
    mChecker.resetLabel();
    if (!mpCandidate)
        return;
    AtomItem& item = mChecker.mLabelItem;
    item.mLabel = mpCandidate->mLabel;
    bool first = true;
    for (int i = 0; i < mpCandidate->size(); ++i) {
        const CharacterNeighbour& c = mpCandidate->get(i);
        // A character without a box leaves the counts unequal: the check fails.
        if (const BasicBox<int>* box = characterBoxOf(c)) {
            item.mCharacterBoxes.push_back(*box);
            // The first box is taken as it is; joining it to the default box would bring that
            // box's coordinates into the union.
            item.mBox = first ? *box : item.mBox + *box;
            first = false;
        }
        if (const std::list<const BondLineItem*>* lines = linesAt(mpAtomItemNeighbourStore, c))
            for (const BondLineItem* line : *lines)
                mChecker.mBondLineItems.push_back(line);
    }
}

bool SuperatomCharacterStringStoreBuilder::addSuperatom(const CharacterStringGenerator& generator,
                                                        SuperatomCharacterStringChecker& checker, bool firstString)
{
    // Starts from a fresh candidate, because this one member is reused for every attempt and the
    // characters of a refused part must not remain.
    mCandidate = SuperatomCharacterString();
    for (int i = generator.mFirst; i <= generator.mLast && i < generator.mCharacters.size(); ++i)
        mCandidate.add(generator.mCharacters.get(i));
    mCandidate.mLabel = generator.workingText();
    mCandidate.mAtomCode = -2;
    mCandidate.mIsLabel = false;
    checker.mpCandidate = &mCandidate;
    checker.initSuperatomChecker();
    if (firstString) {
        const AtomItem& item = checker.mChecker.mLabelItem;
        const std::string& text = item.mLabel;
        // Digits and primes at the start of a run, such as 12', are taken as a plain label without
        // the chemical check. The code stays -2 and mIsLabel tells such a string from an atom. The
        // box count must still equal the character count.
        if (!text.empty() && item.mCharacterBoxes.size() == static_cast<size_t>(mCandidate.size())
            && text.find_first_not_of("0123456789'") == std::string::npos) {
            mCandidate.mIsLabel = true;
            if (mpStore)
                mpStore->add(mCandidate);
            return true;
        }
    }
    if (!checker.mChecker.check())
        return false;
    mCandidate.mAtomCode = checker.mChecker.mAtom.atom_code.atomic_num;
    // The accepted text may differ from the characters read, since check() can replace some. The
    // candidate's characters stay as they were, so boxes and coverage still refer to the source
    // labels.
    mCandidate.mLabel = checker.mChecker.mAtom.atom_label.text;
    if (mpStore)
        mpStore->add(mCandidate);
    return true;
}

// Guards against losing text: readRun can give up midway and leave its earlier strings in the
// store. Coverage is judged by label item and character index, not by the letters, so replaced
// characters still count as covered.
bool SuperatomCharacterStringStoreChecker::check() const
{
    if (!mpStore || mpStore->empty() || !mpAtomItemNeighbourStore)
        return false;
    for (int r = 0; r < mpAtomItemNeighbourStore->size(); ++r) {
        const AtomItem* atom = mpAtomItemNeighbourStore->get(r).mpAtomItem;
        if (!atom)
            continue;
        for (int k = 0; k < static_cast<int>(atom->mLabel.size()); ++k) {
            bool covered = false;
            for (int s = 0; s < mpStore->size() && !covered; ++s) {
                const SuperatomCharacterString& string = mpStore->get(s);
                for (int c = 0; c < string.size() && !covered; ++c)
                    covered = string.get(c).mpAtomItem == atom && string.get(c).mCharacterId == k;
            }
            if (!covered)
                return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- superatom perceiver

SuperatomPerceiver::SuperatomPerceiver()
{
    // The helpers point at stores that are members of this same object, so a memberwise copy would
    // go on using the stores of the original.
    mStringStoreBuilder.mpStore = &mStringStore;
    mGenerator.mpAtomItemNeighbourStore = &mAtomItemNeighbourStore;
    mGenerator.mpCharacterNeighbourStore = &mCharacterNeighbourStore;
    mStringChecker.mpAtomItemNeighbourStore = &mAtomItemNeighbourStore;
    mStringStoreChecker.mpStore = &mStringStore;
    mStringStoreChecker.mpAtomItemNeighbourStore = &mAtomItemNeighbourStore;
}

// Collects one run, then cuts it from the left, taking the longest part that passes each time. It
// returns nothing on failure: strings already stored stay there, and the coverage check in
// perceive() decides whether they are of use.
void SuperatomPerceiver::readRun(int first)
{
    CharacterStringGenerator& run = mGenerator;
    mFirstString = true;
    run.mCharacters.clear();
    if (!mCharacterNeighbourStore.has(first))
        return;
    run.initCharactersHorizontally(&mCharacterNeighbourStore.get(first));
    // Lines stacked under each other read as one run.
    const int bound = mCharacterNeighbourStore.size();
    int lineStart = first;
    while (run.mCharacters.size() < bound) {
        // Only the first character of a line is followed downwards, and the one below must itself
        // start a line. A subscript under the middle of a line, or a lower character with a left
        // neighbour, does not extend the run.
        const int lower = mCharacterNeighbourStore.get(lineStart).mLowerId;
        if (!mCharacterNeighbourStore.has(lower) || mCharacterNeighbourStore.get(lower).mLeftId >= 0)
            break;
        run.initCharactersHorizontally(&mCharacterNeighbourStore.get(lower));
        lineStart = lower;
    }
    const int length = run.mCharacters.size();
    run.mText.clear();
    for (int i = 0; i < length; ++i) {
        const CharacterNeighbour& c = run.mCharacters.get(i);
        const bool present =
            c.mpAtomItem && c.mCharacterId >= 0 && static_cast<size_t>(c.mCharacterId) < c.mpAtomItem->mLabel.size();
        // The blank for a character without a letter keeps mText as long as mCharacters, so mFirst
        // and mLast index both.
        run.mText += present ? c.mpAtomItem->mLabel[static_cast<size_t>(c.mCharacterId)] : ' ';
    }
    run.mFirst = 0;
    run.mLast = length - 1;
    // With six characters where 0 to 5, 0 to 4 and 0 to 3 fail but 0 to 2 passes, the next round
    // tries 3 to 5. The loop ends when a whole remainder passes or when a single character fails.
    while (run.mFirst <= run.mLast) {
        run.mWorkingText = run.workingText();
        if (mStringStoreBuilder.addSuperatom(run, mStringChecker, mFirstString))
            return;
        // Shorter parts from the same start until one passes.
        bool added = false;
        while (!added) {
            if (run.mLast <= run.mFirst)
                return;
            --run.mLast;
            run.mWorkingText = run.workingText();
            // After the first string a part needs an attached line. Shortening can't bring one in,
            // so the search stops as soon as the part has none.
            if (!mFirstString && !run.hasBondedCharacter())
                return;
            added = mStringStoreBuilder.addSuperatom(run, mStringChecker, mFirstString);
        }
        // Cleared only after a string was accepted; from here on bare digits must pass the check
        // like other text.
        mFirstString = false;
        run.mFirst = run.mLast + 1;
        run.mLast = length - 1;
        // A remainder without an attached line is not tried at all; its characters stay uncovered
        // by this run.
        if (!run.hasBondedCharacter())
            return;
    }
}

bool SuperatomPerceiver::perceive()
{
    // The stores are emptied before the early exits, so a failed call leaves no strings of an
    // earlier item behind.
    mStringStore.clear();
    mCharacterNeighbourStore.clear();
    mFirstCharacterStore.clear();
    mAtomItemNeighbourStore.clear();
    const CtItemStoreHolder* holder = CtItemStoreHolderFactory::create();
    if (!mpItem || !holder->mpAtomItemStore)
        return false;
    AtomItemNeighbourFinder::findAtomItems(mAtomItemNeighbourStore, *mpItem, *holder->mpAtomItemStore);
    if (holder->mpBondLineItemStore)
        for (int i = 0; i < mAtomItemNeighbourStore.size(); ++i)
            AtomItemNeighbourFinder::findBondLineItems(mAtomItemNeighbourStore.get(i), *holder->mpBondLineItemStore);

    for (int i = 0; i < mAtomItemNeighbourStore.size(); ++i) {
        const AtomItem* atom = mAtomItemNeighbourStore.get(i).mpAtomItem;
        if (!atom)
            continue;
        for (int k = 0; k < static_cast<int>(atom->mLabel.size()); ++k) {
            CharacterNeighbour c;
            // The id is the position the character is about to take, which is what lets links
            // serve as indexes.
            c.setId(mCharacterNeighbourStore.size());
            c.mpAtomItem = atom;
            c.mCharacterId = k;
            mCharacterNeighbourStore.add(c);
        }
    }
    CharacterNeighbourFinder::find(mCharacterNeighbourStore);
    // Must follow the linking above: before it every mLeftId is -1 and each character would start
    // a run.
    for (int i = 0; i < mCharacterNeighbourStore.size(); ++i)
        if (mCharacterNeighbourStore.get(i).mLeftId < 0)
            mFirstCharacterStore.add(i);
    for (int i = 0; i < mFirstCharacterStore.size(); ++i)
        readRun(mFirstCharacterStore.get(i));
    // A single string would not be a cut, so at least two are required before coverage is tested.
    if (mStringStore.size() <= 1)
        return false;
    return mStringStoreChecker.check();
}

// ---------------------------------------------------------------- punctuation

namespace {

// A label ending in J, / or 7 (PunctuatedLabelsRules.def).
struct PunctuatedLabel {
    const AtomItem* mpItem;
};

std::string labelWords(const AtomItem& atom)
{
    return "'" + atom.mLabel + "' at " + Talvo::Rules::at(atom.mBox.xMin, atom.mBox.yMin);
}

// Only a low one: a quarter of the first character's height down.
bool lowMarkIsComma(PunctuatedLabel& s)
{
    const std::string& label = s.mpItem->mLabel;
    const std::vector<BasicBox<int>>& boxes = s.mpItem->mCharacterBoxes;
    if (boxes.empty())
        return false;
    const BasicBox<int>& first = boxes.front();
    const BasicBox<int>& lastBox = boxes.size() >= label.size() ? boxes[label.size() - 1] : boxes.front();
    // Whole-number division: a first character from y 10 to 29 has height 20 and q is 5, so the
    // mark must start at 15 or lower on the page and end at 34 or lower. With too few boxes the
    // first one stands in for the mark and fails as soon as q is 1 or more.
    const int q = height(first) / 4;
    if (lastBox.yMin < first.yMin + q || lastBox.yMax < first.yMax + q)
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(labelWords(*s.mpItem), "low '" + std::string(1, label.back()) + "' -> comma");
    return true;
}

// A low 7 of a label that reads with it is its count: C3H7.
bool countSevenKept(PunctuatedLabel& s)
{
    const AtomItem& item = *s.mpItem;
    // Reads the whole label through the shared perceiver and so overwrites its row; isPunctuated
    // reads the stem's result only after its own later call.
    if (item.mLabel.back() != '7'
        || !SuperatomAtomTypePerceiverFactory::create()->perceive(item.mLabel, item.mBox, item.mCharacterBoxes))
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(labelWords(item), "low '7' -> count");
    return true;
}

// The same list is expanded twice, here into table rows and below into enumerators. Position in
// the list, not the order column, ties kName to its row, so both expansions must see the same
// entries.
const Talvo::Rules::Rule<PunctuatedLabel> kPunctuatedLabelRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/fixers/PunctuatedLabelsRules.def"
};

enum PunctuatedLabelRule {
#define TALVO_RULE(name, order, function, meaning, test) k##name,
#include "batch/fixers/PunctuatedLabelsRules.def"
};

} // namespace

PunctuatedSuperatomPerceiver::PunctuatedSuperatomPerceiver()
{
    mLabel.reserve(15);
    mCharacterBoxes.reserve(15);
}

// Clears its results first, so after false with no accepted stem the code is -2 and label and
// boxes are empty.
bool PunctuatedSuperatomPerceiver::isPunctuated()
{
    mAtomCode = -2;
    mLabel.clear();
    mBox = BasicBox<int>();
    mCharacterBoxes.clear();
    if (!mpItem || mpItem->mLabel.empty())
        return false;
    const std::string& label = mpItem->mLabel;
    const std::vector<BasicBox<int>>& boxes = mpItem->mCharacterBoxes;
    const char last = label.back();
    if (std::strchr("J/7", last)) {
        PunctuatedLabel punctuated{mpItem};
        // The order matters: the 7 is tested as a count only once it is known to sit low. A mark
        // that isn't low, or a 7 that reads as a count, means there is nothing to cut off.
        if (!Talvo::Rules::runRow(kPunctuatedLabelRules[kLowMarkIsComma], punctuated)
            || Talvo::Rules::runRow(kPunctuatedLabelRules[kCountSevenKept], punctuated))
            return false;
    } else if (!std::strchr(",.;ij", last)) {
        // The marks in this second list are cut without a test of their position.
        return false;
    }
    const std::string stem = label.substr(0, label.size() - 1);
    std::vector<BasicBox<int>> stemBoxes = boxes;
    // The last box goes with the last letter, so CH3 with a comma and four boxes leaves three of
    // each. If the counts differed before, the stem can pass only by its text in the database.
    if (!stemBoxes.empty())
        stemBoxes.pop_back();
    BasicBox<int> stemBox;
    for (size_t i = 0; i < stemBoxes.size(); ++i)
        stemBox = i == 0 ? stemBoxes[i] : stemBox + stemBoxes[i];
    SuperatomAtomTypePerceiver& perceiver = *SuperatomAtomTypePerceiverFactory::create();
    if (perceiver.perceive(stem, stemBox, stemBoxes)) {
        mAtomCode = perceiver.getAtomCode();
        // Taken from the perceiver rather than from the stem, because the check may have replaced
        // characters.
        mLabel = perceiver.getLabel();
        mBox = stemBox;
        mCharacterBoxes = stemBoxes;
    }
    return mAtomCode != -2;
}

// ---------------------------------------------------------------- fixer

bool SuperatomFixer::fixItem()
{
    if (!mpItem)
        return false;
    AtomItem& item = *mpItem;
    AtomItemStore* store = getItemStore();
    const int code = item.mAtomCode;
    // Only labels without a usable code are worked on; a label with another positive code is left
    // as it is.
    const bool unread = code <= 0 || code == 560;

    PunctuatedSuperatomPerceiver& punctuated = mPunctuatedSuperatomPerceiver;
    punctuated.mpItem = &item;
    punctuated.reset();
    // Cutting one mark is tried before the costlier search over neighbouring labels, and success
    // ends the work on this item. A single character is excluded because its stem would be empty.
    if (unread && item.mLabel.size() > 1 && punctuated.isPunctuated()) {
        if (store) {
            AtomItem& atom = store->create();
            AtomItemBuilder::build(atom, punctuated.mAtomCode, punctuated.mLabel, punctuated.mBox,
                                   punctuated.mCharacterBoxes);
        }
        return true;
    }

    SuperatomPerceiver& perceiver = mSuperatomPerceiver;
    perceiver.mpItem = &item;
    perceiver.reset();
    // The cheap conditions come first. The store is required here because the new items are the
    // whole result of this step.
    if (!unread || item.mLabel.size() <= 1 || perceiver.isGeneric() || !store)
        return false;
    if (!perceiver.perceive())
        return false;
    for (int s = 0; s < perceiver.mStringStore.size(); ++s) {
        const SuperatomCharacterString& string = perceiver.mStringStore.get(s);
        std::vector<BasicBox<int>> boxes;
        BasicBox<int> box;
        for (int c = 0; c < string.size(); ++c)
            if (const BasicBox<int>* character = characterBoxOf(string.get(c))) {
                // An empty list marks the first box, which starts the union. The boxes are read
                // through pointers to the source labels, so those must stay in place until all
                // strings are built.
                box = boxes.empty() ? *character : box + *character;
                boxes.push_back(*character);
            }
        AtomItem& atom = store->create();
        AtomItemBuilder::build(atom, string.mAtomCode, string.mLabel, box, boxes);
        atom.mIsLabel = string.mIsLabel;
    }
    // Comes after the loop that still reads the source labels, and hands over every label of the
    // neighbourhood, mpItem's neighbours included, since the new strings cover all their
    // characters.
    for (int i = 0; i < perceiver.mAtomItemNeighbourStore.size(); ++i)
        addFixedItem(perceiver.mAtomItemNeighbourStore.get(i).mpAtomItem);
    return true;
}

} // namespace CtBuilders
