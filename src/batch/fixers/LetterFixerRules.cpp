#include "batch/fixers/LetterFixerRules.h"

#include "batch/chemtext/SuperAtomInfo.h"
#include "batch/fixers/AtomValencePerceiver.h"
#include "batch/fixers/BondLineFixers.h"
#include "batch/fixers/SuperatomFixers.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/settings/RecognitionRules.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace CtBuilders {

namespace {

typedef BondLineItemNeighbour Entries;

std::string lineWords(const BondLineItem& line)
{
    return "line " + std::to_string(line.getId()) + " at " + Talvo::Rules::at(line.mBox.xMin, line.mBox.yMin);
}

std::string labelWords(const AtomItem& atom)
{
    return "'" + atom.mLabel + "' at " + Talvo::Rules::at(atom.mBox.xMin, atom.mBox.yMin);
}

// ---------------------------------------------------------------- stroke letter labels

// A short stroke standing on the base line right of a lone character that
// is a worn B (read 8, 6, 9, D, O or not at all): the r of Br. At 150 dpi the
// r is a few pixels and is read as a stroke, f or F.
bool isBromineStroke(char first, const BasicBox<int>& character, const BasicBox<int>& stroke)
{
    if (first == '\0' || !std::strchr("B8690DOob?*R", first))
        return false;
    const int h = boxHeight(character);
    if (h < 6 || stroke.xMin <= character.xMax || stroke.xMin - character.xMax > h / 2)
        return false;
    // Lower case: its top below the capital's (the arm of an r rises a little
    // above the x-height), its foot on the base line.
    return 5 * (stroke.yMin - character.yMin) >= h && 3 * (stroke.yMin - character.yMin) <= 2 * h
           && std::abs(stroke.yMax - character.yMax) <= std::max(1, h / 6) && boxWidth(stroke) <= h / 2 + 1;
}

bool bromineStroke(StrokeLetterLabel& s)
{
    BaseBondLineItemLetterPerceiver& p = *s.mpPerceiver;
    const std::string& label = *s.mpLabel;
    if (label.size() != 1 || p.mLabel == "Br" || !isBromineStroke(label[0], p.mCharacterBox, *s.mpStrokeBox))
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired("stroke at " + Talvo::Rules::at(s.mpStrokeBox->xMin, s.mpStrokeBox->yMin),
                                "'" + p.mLabel + "' -> 'Br'");
    p.mLabel = "Br";
    return true;
}

// ---------------------------------------------------------------- lone iodine

// The component was read as a stroke character: I, l, 1 or a bar.
bool readsAsStroke(const CCX* ccx)
{
    return ccx && ccx->character != 0 && std::strchr("Il1|", ccx->character);
}

// Some label of the store has character boxes. Without one the mean
// character size is only an estimate from the bond lengths.
bool hasLabelCharacters()
{
    const AtomItemStore* atoms = CtItemStoreHolderFactory::create()->mpAtomItemStore;
    if (!atoms)
        return false;
    for (const auto& entry : *atoms)
        if (!entry.second.mCharacterBoxes.empty())
            return true;
    return false;
}

bool iodineReadAsStroke(LoneIodine& s)
{
    const BondLineItem& stroke = s.mpPerceiver->mBondLineItem;
    if (!s.mTooShort || !readsAsStroke(stroke.mpCcx) || hasLabelCharacters())
        return false;
    s.mTooShort = false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(lineWords(stroke), "short stroke read '" + std::string(1, stroke.mpCcx->character)
                                                       + "' -> kept for an iodine");
    return true;
}

bool iodineCutByGap(LoneIodine& s)
{
    if (s.mTooShort || s.mRefused)
        return false;
    const BondLineItem& stroke = s.mpPerceiver->mBondLineItem;
    const BondLineItemNeighbour& record = s.mpPerceiver->mBondLineItemNeighbour;
    for (int entry : {Entries::StartCollinear, Entries::EndCollinear}) {
        const BondLineItem* line = record.line(entry);
        if (line && isCutByGap(stroke, *line)) {
            s.mRefused = true;
            if (Talvo::Rules::loggingRules())
                Talvo::Rules::ruleFired(lineWords(stroke), "iodine -> piece of line " + std::to_string(line->getId()));
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- primes

std::string speckWords(const DotPerceiver& p)
{
    return "speck at " + Talvo::Rules::at(p.mBondLineItem.mBox.xMin, p.mBondLineItem.mBox.yMin) + " after '"
           + p.mpFirstAtomItem->mLabel + "'";
}

// A crumb level with the top of an r is the end of its arm.
bool primeArmOfR(PrimeSpeck& s)
{
    const std::string& label = s.mpPerceiver->mpFirstAtomItem->mLabel;
    if (label.empty() || label.back() != 'r' || s.mpPerceiver->mBondLineItem.mBox.yMin < s.mpLastCharacter->yMin - 1)
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(speckWords(*s.mpPerceiver), "prime -> arm of the r");
    return true;
}

// A prime stands at superscript height: it reaches the top quarter of the
// character and does not float above it.
bool primeOffSuperscript(PrimeSpeck& s)
{
    const BasicBox<int>& last = *s.mpLastCharacter;
    const BasicBox<int>& speck = s.mpPerceiver->mBondLineItem.mBox;
    const int quarter = (last.yMax - last.yMin + 1) / 4;
    if (speck.yMin <= last.yMin + quarter && speck.yMax >= last.yMin - quarter)
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(speckWords(*s.mpPerceiver), "prime -> off superscript height");
    return true;
}

// ---------------------------------------------------------------- minus signs

// Clear of the label's top by no more than its height, and reaching past the
// middle of its first or last character to that side.
bool minusAtLabelCorner(RaisedMinus& s)
{
    HorizontalLetterPerceiver& p = *s.mpPerceiver;
    AtomItemStore* atoms = CtItemStoreHolderFactory::create()->mpAtomItemStore;
    if (!atoms)
        return false;
    const BasicBox<int>& stroke = p.mBondLineItem.mBox;
    const int centre = (stroke.xMin + stroke.xMax) / 2;
    for (auto& entry : *atoms) {
        AtomItem& label = entry.second;
        if (label.mCharacterBoxes.empty())
            continue;
        const BasicBox<int>& first = label.mCharacterBoxes.front();
        const BasicBox<int>& last = label.mCharacterBoxes.back();
        const int height = boxHeight(label.mBox);
        const bool right = centre > (last.xMin + last.xMax) / 2 && stroke.xMax > last.xMax
                           && stroke.xMin <= last.xMax + boxWidth(last) / 2;
        const bool left = centre < (first.xMin + first.xMax) / 2 && stroke.xMin < first.xMin
                          && stroke.xMax >= first.xMin - boxWidth(first) / 2;
        if ((!right && !left) || stroke.yMax >= label.mBox.yMin || label.mBox.yMin - stroke.yMax > height
            || boxWidth(stroke) > boxWidth(last) + boxWidth(last) / 2)
            continue;
        p.mpFirstAtomItem = &label;
        p.mpSecondAtomItem = nullptr;
        p.mRaisedOverLabel = true;
        if (Talvo::Rules::loggingRules())
            Talvo::Rules::ruleFired(lineWords(p.mBondLineItem), "raised at the " + std::string(right ? "right" : "left")
                                                                    + " of " + labelWords(label) + " -> its minus");
        return true;
    }
    return false;
}

// A speck no larger than a dot is a sign only right against its label.
bool minusSpeckAwayFromLabel(MinusSign& s)
{
    const HorizontalLetterPerceiver& p = *s.mpPerceiver;
    const BasicBox<int>& speck = p.mBondLineItem.mBox;
    const int half = static_cast<int>(MetricsMetaData<float>::getHalfAvgCharacterSize() + 0.5f);
    if (boxSize(speck) > maxDotSize() || p.mpFirstAtomItem->mBox.Abs_Dist(speck) <= half / 2)
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(lineWords(p.mBondLineItem),
                                "minus of " + labelWords(*p.mpFirstAtomItem) + " -> speck apart");
    return true;
}

// t-Bu, n-Pr, sec-Bu: a lower-case prefix, a hyphen and a group the
// database holds written without the hyphen.
bool prefixedGroupHyphen(HyphenatedLabel& s)
{
    HorizontalLetterPerceiver& p = *s.mpPerceiver;
    if (!p.mpFirstAtomItem || !p.mpSecondAtomItem)
        return false;
    const std::string& prefix = p.mpFirstAtomItem->mLabel;
    const std::string& group = p.mpSecondAtomItem->mLabel;
    if (prefix.empty() || prefix.size() > 4 || group.empty() || !std::isupper(static_cast<unsigned char>(group[0])))
        return false;
    for (char c : prefix)
        if (!std::islower(static_cast<unsigned char>(c)))
            return false;
    const std::string joined = prefix + group;
    // Elements end at 118; an abbreviation only, never an element symbol.
    SuperAtomInfo* info = SuperAtomInfoFactory::get();
    int code = -2;
    if (!info || !info->Matches(joined.c_str(), code) || code <= 118)
        return false;
    const BasicBox<int> hyphen = p.mpItem->mBox;
    const std::string before = p.mLabel;
    p.mLabel = joined;
    p.mCharacterBoxes.clear();
    p.mLabelBox = BasicBox<int>();
    p.copyCharacterBoxes(p.mpFirstAtomItem);
    p.copyCharacterBoxes(p.mpSecondAtomItem);
    if (!p.buildAtomType())
        return false;
    p.mLabelBox = p.mLabelBox + hyphen;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(lineWords(*p.mpItem), "'" + before + "' -> '" + p.mLabel + "'");
    return true;
}

// ---------------------------------------------------------------- wrong letters

// The stroke a one-character box draws: upright down its middle, or along
// the diagonal nearer the direction of the line it lies beside.
Vectorizers::Section strokeInBox(const BasicBox<int>& box, const Vectorizers::Section& beside)
{
    Vectorizers::Section stroke;
    if (3 * boxWidth(box) <= boxHeight(box)) {
        const int x = (box.xMin + box.xMax) / 2;
        stroke.init(x, box.yMin, x, box.yMax);
        return stroke;
    }
    const long long dx = static_cast<long long>(beside.second.x) - beside.first.x;
    const long long dy = static_cast<long long>(beside.second.y) - beside.first.y;
    // Falling to the right when the line's ends differ in both x and y the
    // same way round.
    if ((dx >= 0) == (dy >= 0))
        stroke.init(box.xMin, box.yMin, box.xMax, box.yMax);
    else
        stroke.init(box.xMax, box.yMin, box.xMin, box.yMax);
    return stroke;
}

// A letter of a word: another label on its text line close beside it.
bool hasWordNeighbour(const AtomItem& item, const BasicBox<int>& box, const AtomItemStore& atoms)
{
    const int size = std::max(1, static_cast<int>(MetricsMetaData<float>::characterSize()));
    for (const auto& entry : atoms) {
        const AtomItem& other = entry.second;
        if (&other == &item)
            continue;
        const int shared = std::min(other.mBox.yMax, box.yMax) - std::max(other.mBox.yMin, box.yMin) + 1;
        const int gap = std::max(other.mBox.xMin - box.xMax, box.xMin - other.mBox.xMax);
        if (2 * shared >= boxHeight(box) && gap <= size)
            return true;
    }
    return false;
}

// A label of one stroke character (I, l, 1, |) beside a bond line, parallel
// to it, a multiple bond's stroke spacing off and along most of it, with no
// other label on its text line: the inner stroke of a double bond, drawn
// apart and read as a letter. A line along the stroke takes its place.
bool strokeOfMultipleBond(WrongLetterLabel& s)
{
    const AtomItem& item = *s.mpItem;
    CtItemStoreHolder* holder = CtItemStoreHolderFactory::create();
    BondLineItemStore* lines = holder->mpBondLineItemStore;
    AtomItemStore* atoms = holder->mpAtomItemStore;
    if (!lines || !atoms || item.mLabel.size() != 1 || item.mCharacterBoxes.size() != 1
        || !std::strchr("Il1|", item.mLabel[0]))
        return false;
    const BasicBox<int>& box = item.mCharacterBoxes.front();
    if (hasWordNeighbour(item, box, *atoms))
        return false;
    for (const auto& entry : *lines) {
        const BondLineItem& line = entry.second;
        if (line.mStyle != 0 || line.mDashed || line.mSection.length <= 0)
            continue;
        const Vectorizers::Section stroke = strokeInBox(box, line.mSection);
        const double length = line.mSection.length;
        if (stroke.length < 0.4 * length || stroke.length > 1.1 * length)
            continue;
        const int angle = Vectorizers::SectionPairMetrics::angle(stroke, line.mSection);
        if (angle > 10 && angle < 170)
            continue;
        // Offset across the line and position along it of the stroke's ends.
        const BasicPoint<int>& p = line.mSection.first;
        const double ux = (line.mSection.second.x - p.x) / length;
        const double uy = (line.mSection.second.y - p.y) / length;
        double across = 0, low = 1e9, high = -1e9;
        for (const BasicPoint<int>* end : {&stroke.first, &stroke.second}) {
            const double ex = end->x - p.x, ey = end->y - p.y;
            across += std::fabs(ux * ey - uy * ex) / 2;
            low = std::min(low, ux * ex + uy * ey);
            high = std::max(high, ux * ex + uy * ey);
        }
        // The strokes of a multiple bond lie a tenth to a third of a bond
        // apart; the inner one spans most of the outer one.
        const double overlap = std::min(high, length) - std::max(low, 0.0);
        if (across < std::max(3.0, 0.1 * length) || across > 0.35 * length || overlap < 0.6 * stroke.length)
            continue;
        BondLineItem& made = lines->create();
        made.setSection(stroke.first, stroke.second);
        made.mStartFree = made.mEndFree = true;
        made.mWidth = line.mWidth;
        made.mStyle = 0;
        s.mpFixer->mStrokeIds.push_back(item.getId());
        if (Talvo::Rules::loggingRules())
            Talvo::Rules::ruleFired(labelWords(item), "label -> inner stroke of line " + std::to_string(entry.first));
        return true;
    }
    return false;
}

// The atom code and accepted text of characters first..last-1 of a label;
// false when they are no atom.
bool labelPartAtom(const AtomItem& item, size_t first, size_t last, int& code, std::string& label, BasicBox<int>& box,
                   std::vector<BasicBox<int>>& boxes)
{
    label = item.mLabel.substr(first, last - first);
    boxes.assign(item.mCharacterBoxes.begin() + static_cast<std::ptrdiff_t>(first),
                 item.mCharacterBoxes.begin() + static_cast<std::ptrdiff_t>(last));
    box = boxes.front();
    for (const BasicBox<int>& b : boxes) {
        box.xMin = std::min(box.xMin, b.xMin);
        box.yMin = std::min(box.yMin, b.yMin);
        box.xMax = std::max(box.xMax, b.xMax);
        box.yMax = std::max(box.yMax, b.yMax);
    }
    SuperatomAtomTypePerceiver& perceiver = *SuperatomAtomTypePerceiverFactory::create();
    if (!perceiver.perceive(label, box, boxes))
        return false;
    code = perceiver.getAtomCode();
    label = perceiver.getLabel();
    return code >= 1 && code != 560;
}

// Two dashes one above the other, sharing most of their columns: the two
// lines of a double bond.
bool stackedDashes(const BasicBox<int>& a, const BasicBox<int>& b)
{
    const int shared = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin) + 1;
    const int narrower = std::min(a.xMax - a.xMin, b.xMax - b.xMin) + 1;
    return 2 * shared >= narrower && (a.yMax < b.yMin || b.yMax < a.yMin);
}

// Lines along the label's characters first..next-1, the strokes of bond c.
void strokeLines(const AtomItem& item, size_t first, size_t next, char c, BondLineItemStore& lines)
{
    for (size_t j = first; j < next; ++j) {
        const BasicBox<int> stroke = item.mCharacterBoxes[j];
        BasicPoint<int> start(stroke.xMin, (stroke.yMin + stroke.yMax) / 2);
        BasicPoint<int> end(stroke.xMax, (stroke.yMin + stroke.yMax) / 2);
        if (c == '/') {
            start = BasicPoint<int>(stroke.xMax, stroke.yMin);
            end = BasicPoint<int>(stroke.xMin, stroke.yMax);
        } else if (c == '\\') {
            start = BasicPoint<int>(stroke.xMin, stroke.yMin);
            end = BasicPoint<int>(stroke.xMax, stroke.yMax);
        }
        BondLineItem& line = lines.create();
        line.setSection(start, end);
        line.mStartFree = line.mEndFree = true;
        line.mWidth = 1;
        line.mStyle = 0;
    }
}

// A stroke inside the label between two parts that are each an atom: two
// labels and the bond between them read as one word ("N/O", "HO-CH2"). The
// item keeps the part before the stroke, a new item takes the part after it
// and a line along the stroke joins them.
bool splitAtInnerStroke(WrongLetterLabel& s)
{
    AtomItem& item = *s.mpItem;
    const size_t n = item.mLabel.size();
    BondLineItemStore* lines = CtItemStoreHolderFactory::create()->mpBondLineItemStore;
    AtomItemStore* atoms = s.mpFixer->getItemStore();
    if (!s.mRead || !lines || !atoms || n < 3 || item.mCharacterBoxes.size() != n)
        return false;
    for (size_t i = 1; i + 1 < n; ++i) {
        const char c = item.mLabel[i];
        if (c != '/' && c != '\\' && c != '-')
            continue;
        // The stroke, or the two dashes of a double bond, ends before next.
        const size_t next = c == '-' && i + 2 < n && item.mLabel[i + 1] == '-'
                                    && stackedDashes(item.mCharacterBoxes[i], item.mCharacterBoxes[i + 1])
                                ? i + 2
                                : i + 1;
        int leftCode = 0;
        int rightCode = 0;
        std::string leftLabel;
        std::string rightLabel;
        BasicBox<int> leftBox;
        BasicBox<int> rightBox;
        std::vector<BasicBox<int>> leftBoxes;
        std::vector<BasicBox<int>> rightBoxes;
        if (!labelPartAtom(item, 0, i, leftCode, leftLabel, leftBox, leftBoxes)
            || !labelPartAtom(item, next, n, rightCode, rightLabel, rightBox, rightBoxes))
            continue;
        strokeLines(item, i, next, c, *lines);
        const std::string before = Talvo::Rules::loggingRules() ? labelWords(item) : std::string();
        AtomItemBuilder::build(item, leftCode, leftLabel, leftBox, leftBoxes);
        AtomItem& right = atoms->create();
        AtomItemBuilder::build(right, rightCode, rightLabel, rightBox, rightBoxes);
        if (Talvo::Rules::loggingRules())
            Talvo::Rules::ruleFired(before, "'" + item.mLabel + "', bond, '" + right.mLabel + "'");
        return true;
    }
    return false;
}

const Talvo::Rules::Rule<StrokeLetterLabel> kStrokeLetterLabelRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/fixers/StrokeLetterLabelsRules.def"
};

const Talvo::Rules::Rule<LoneIodine> kLoneIodineRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/fixers/LoneIodineRules.def"
};

const Talvo::Rules::Rule<PrimeSpeck> kPrimeRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/fixers/PrimesRules.def"
};

const Talvo::Rules::Rule<RaisedMinus> kRaisedMinusRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/fixers/RaisedMinusRules.def"
};

const Talvo::Rules::Rule<MinusSign> kMinusSignRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/fixers/MinusSignsRules.def"
};

const Talvo::Rules::Rule<HyphenatedLabel> kHyphenatedLabelRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/fixers/HyphenatedLabelsRules.def"
};

const Talvo::Rules::Rule<WrongLetterLabel> kWrongLetterRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/fixers/WrongLettersRules.def"
};

} // namespace

bool runStrokeLetterLabelRules(StrokeLetterLabel& state)
{
    return Talvo::Rules::runUntilOneFires(kStrokeLetterLabelRules, state);
}

void runLoneIodineRules(LoneIodine& state)
{
    Talvo::Rules::runEach(kLoneIodineRules, state);
}

bool runPrimeRules(PrimeSpeck& state)
{
    return Talvo::Rules::runUntilOneFires(kPrimeRules, state);
}

bool runRaisedMinusRules(RaisedMinus& state)
{
    return Talvo::Rules::runUntilOneFires(kRaisedMinusRules, state);
}

bool runMinusSignRules(MinusSign& state)
{
    return Talvo::Rules::runUntilOneFires(kMinusSignRules, state);
}

bool runHyphenatedLabelRules(HyphenatedLabel& state)
{
    return Talvo::Rules::runUntilOneFires(kHyphenatedLabelRules, state);
}

bool runWrongLetterRules(WrongLetterLabel& state)
{
    return Talvo::Rules::runUntilOneFires(kWrongLetterRules, state);
}

} // namespace CtBuilders
