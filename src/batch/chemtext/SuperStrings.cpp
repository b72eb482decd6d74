// The strings next to structure drawings and their resolution against the
// superatom database.

#include "batch/chemtext/SuperStrings.h"
#include "batch/chemtext/ChemicalFormulaParser.h"
#include "batch/chemtext/SubMolCTBuilder.h"
#include "batch/chemtext/SuperAtomInfo.h"

#include "batch/ocr/MI_CharBox.h"
#include "batch/ocr/RecognitionData.h"
#include "batch/settings/Parameters.h"
#include "batch/settings/RecognitionRules.h"
#include "utility/StringHandlers.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// Longest text built from consecutive character boxes; the next box starts
// a new text.
const int kMaxTextLength = 40;
// Height of a text of a vector-graphics group.
const int kLineTextHeight = 20;

// A box cut into pieces stands for the pieces' characters.
bool isBlank(const MI_CharBox& box)
{
    return (box.ch == 0 && !box.pieces) || box.ch == ' ';
}

BasicBox<int> boxOf(const MI_CharBox& box)
{
    BasicBox<int> result;
    result.xMin = std::min(box.left, box.right);
    result.xMax = std::max(box.left, box.right);
    result.yMin = std::min(box.top, box.bottom);
    result.yMax = std::max(box.top, box.bottom);
    return result;
}

BasicBox<int> unite(const BasicBox<int>& a, const BasicBox<int>& b)
{
    BasicBox<int> result;
    result.xMin = std::min(a.xMin, b.xMin);
    result.yMax = std::max(a.yMax, b.yMax);
    result.xMax = std::max(a.xMax, b.xMax);
    result.yMin = std::min(a.yMin, b.yMin);
    return result;
}

long long heightOf(const BasicBox<int>& box)
{
    return static_cast<long long>(box.yMax) - box.yMin + 1;
}

// Columns (or rows) strictly between two inclusive ranges; 0 when they
// overlap or touch.
long long gapBetween(long long aMin, long long aMax, long long bMin, long long bMax)
{
    if (bMin > aMax)
        return bMin - aMax - 1;
    if (aMin > bMax)
        return aMin - bMax - 1;
    return 0;
}

SuperAtomInfo& queries()
{
    return *SuperAtomInfoFactory::create();
}

// The digit a character set lower than its label's capitals stands for, by
// the rewrite table: small digits are misread as look-alike letters (a
// blurred 5 as s or g, a 7 without its serif as T); a thin 2 is read as a
// stroke, a 1, an s or a g.
char asSubscriptDigit(char c, bool thin, const BasicBox<int>& box)
{
    return Talvo::Utils::RecognitionTables::rewrites().rewrite(
        thin ? LabelRewrites::ThinLoweredDigit : LabelRewrites::LoweredDigit, c,
        [&box] { return "character at " + Talvo::Rules::at(box.xMin, box.yMin); });
}

// The text with its lowered characters read as digits (a digit read kept
// as it is with keepDigits); empty when none is lowered or the reading
// changes nothing. A lowered character is no taller than the tallest one,
// starts at its middle or below and ends below it.
std::string withSubscriptDigits(const std::string& text, const std::vector<BasicBox<int>>& boxes, bool thin,
                                bool keepDigits)
{
    if (text.size() < 2 || text.size() != boxes.size())
        return std::string();
    // Brackets reach below the line: the capitals are the tallest letters.
    const auto bracket = [&text](size_t j) { return text[j] != 0 && std::strchr("()[]{}", text[j]) != nullptr; };
    size_t tallest = boxes.size();
    for (size_t j = 0; j < boxes.size(); ++j)
        if (!bracket(j) && (tallest == boxes.size() || heightOf(boxes[j]) > heightOf(boxes[tallest])))
            tallest = j;
    if (tallest == boxes.size())
        return std::string();
    const BasicBox<int>& capital = boxes[tallest];
    std::string result = text;
    for (size_t j = 0; j < boxes.size(); ++j) {
        const BasicBox<int>& box = boxes[j];
        if (j == tallest || heightOf(box) >= heightOf(capital) || box.yMax <= capital.yMax
            || 2LL * (box.yMin - capital.yMin) < heightOf(capital))
            continue;
        if (keepDigits && std::isdigit(static_cast<unsigned char>(text[j])))
            continue;
        result[j] = asSubscriptDigit(text[j], thin, box);
    }
    return result == text ? std::string() : result;
}

// A flat stroke ending the text that stands level with the middle of the
// letter before it, not raised as a charge: the start of a bond leaving the
// label that a gap cut from the rest of the line.
bool endsInBondStub(const std::string& text, const std::vector<BasicBox<int>>& boxes)
{
    if (text.size() < 2 || text.size() != boxes.size() || (text.back() != '-' && text.back() != '~'))
        return false;
    const BasicBox<int>& stub = boxes.back();
    const BasicBox<int>& letter = boxes[boxes.size() - 2];
    const long long height = heightOf(letter);
    const long long middle = static_cast<long long>(stub.yMin) + stub.yMax - 2LL * letter.yMin; // twice
    return 4 * heightOf(stub) <= height && 3 * middle >= 2 * height && 3 * middle <= 4 * height;
}

// b set right after a and lower, as a subscript of a's label: smaller,
// starting below a's middle but above its bottom, ending below it, and no
// farther from a than the alignment tolerance.
bool subscriptAfter(const BasicBox<int>& letter, const BasicBox<int>& digit)
{
    const long long height = heightOf(letter);
    if (heightOf(digit) >= height || digit.yMax <= letter.yMax || digit.yMin > letter.yMax
        || 2LL * (digit.yMin - letter.yMin) <= height)
        return false;
    const double scaled = 0.3 * static_cast<double>(height);
    const long long tolerance = scaled <= 6 ? 6 : static_cast<long long>(std::floor(scaled + 0.5));
    const long long gap = static_cast<long long>(digit.xMin) - letter.xMax - 1;
    return gap >= 0 && gap <= tolerance;
}

// A thin upright character hanging under a letter, within its columns: no
// character of a text, but a bond leaving the letter downwards (a 1 or an l
// under the C of a tert-butyl group).
bool strokeUnder(const BasicBox<int>& letter, const MI_CharBox& character)
{
    if (character.ch == 0 || !std::strchr("1lI|!ifr,", static_cast<char>(character.ch)))
        return false;
    const BasicBox<int> box = boxOf(character);
    const long long width = static_cast<long long>(box.xMax) - box.xMin + 1;
    const long long letterWidth = static_cast<long long>(letter.xMax) - letter.xMin + 1;
    return box.yMin > letter.yMax && box.xMin >= letter.xMin && box.xMax <= letter.xMax && 3 * width <= heightOf(box)
           && 3 * width <= letterWidth;
}

// A capital letter, or a small one whose two cases look alike.
bool capitalLike(unsigned char c)
{
    return std::isupper(c) || c == 'c' || c == 'o' || c == 's';
}

// A short bond drawn between two letters and read into their word as a
// character no label holds (@, * or v): smaller than both letters, its
// middle within their rows.
bool strokeBetween(const MI_CharBox& before, const MI_CharBox& stroke, const MI_CharBox& after)
{
    if (stroke.ch == 0 || !std::strchr("@*v/\\", static_cast<char>(stroke.ch)) || !capitalLike(before.ch)
        || !capitalLike(after.ch))
        return false;
    const BasicBox<int> a = boxOf(before);
    const BasicBox<int> b = boxOf(stroke);
    const BasicBox<int> c = boxOf(after);
    const long long middle = static_cast<long long>(b.yMin) + b.yMax; // twice
    return 4 * heightOf(b) <= 3 * std::min(heightOf(a), heightOf(c)) && middle >= 2LL * std::min(a.yMin, c.yMin)
           && middle <= 2LL * std::max(a.yMax, c.yMax) && b.xMin > a.xMin && b.xMax < c.xMax;
}

// A slash that no text holds, but a bond leaving a letter beside it from
// one of its corners: the stroke's end at the letter lies well inside the
// letter's rows, its other end well past them, and it is at least as long
// as the letter is tall. A slash of a text spans the letter's rows.
bool strokeBeside(const MI_CharBox& stroke, const MI_CharBox& letter, bool strokeFirst)
{
    if ((stroke.ch != '/' && stroke.ch != '\\') || !capitalLike(letter.ch))
        return false;
    const BasicBox<int> s = boxOf(stroke);
    const BasicBox<int> a = boxOf(letter);
    const long long height = heightOf(a);
    const long long width = static_cast<long long>(s.xMax) - s.xMin + 1;
    const long long tall = heightOf(s);
    if (width * width + tall * tall < height * height)
        return false;
    // The stroke meets the letter's side, overlapping it by at most a
    // quarter of its height and parted from it by at most a third.
    const long long gap = strokeFirst ? static_cast<long long>(a.xMin) - s.xMax - 1
                                      : static_cast<long long>(s.xMin) - a.xMax - 1;
    if (4 * gap < -height || 3 * gap > height)
        return false;
    // Which end of the stroke touches the letter: the upper end when the
    // stroke leans away below it, the lower end when it leans away above.
    const bool leavesBelow = (stroke.ch == '/') == strokeFirst;
    if (leavesBelow)
        return s.yMin <= a.yMax && 4LL * (s.yMin - a.yMin) >= height && 4LL * (s.yMax - a.yMax) >= height;
    return s.yMax >= a.yMin && 4LL * (a.yMax - s.yMax) >= height && 4LL * (a.yMin - s.yMin) >= height;
}

const std::string& emptyString()
{
    static const std::string empty;
    return empty;
}

} // namespace

SuperStrings::SuperStrings() : mSize(0), mCursor(0), mVerticalPairing(true) {}

void SuperStrings::Clear()
{
    allocate(0);
}

void SuperStrings::allocate(int count)
{
    const size_t n = static_cast<size_t>(std::max(count, 0));
    mFlags.assign(n, 0);
    mStrings.assign(n, std::string());
    mRecognised.assign(n, std::string());
    mSubConTabs.assign(n, ChemStrucTable());
    mCodes.assign(n, 0);
    mBoxes.assign(n, BasicBox<int>());
    mCharBoxes.assign(n, std::vector<BasicBox<int>>());
    mHeights.assign(n, 0);
    mSize = static_cast<int>(n);
    mCursor = 0;
}

void SuperStrings::copyRecognised()
{
    mRecognised = mStrings;
}

bool SuperStrings::horizontallyAligned(const MI_CharBox& a, const MI_CharBox& b)
{
    const BasicBox<int> boxA = boxOf(a);
    const BasicBox<int> boxB = boxOf(b);
    const long long larger = std::max(heightOf(boxA), heightOf(boxB));
    const long long smaller = std::min(heightOf(boxA), heightOf(boxB));
    const double scaled = 0.3 * static_cast<double>(larger);
    const long long tolerance = scaled <= 6 ? 6 : (scaled >= 30 ? 30 : static_cast<long long>(std::floor(scaled + 0.5)));
    const long long xGap = gapBetween(boxA.xMin, boxA.xMax, boxB.xMin, boxB.xMax);
    const long long yGap = gapBetween(boxA.yMin, boxA.yMax, boxB.yMin, boxB.yMax);
    if (std::max(xGap, yGap) > tolerance)
        return false;
    const long long shared = std::max(0LL, static_cast<long long>(std::min(boxA.yMax, boxB.yMax)) -
                                               std::max(boxA.yMin, boxB.yMin) + 1);
    return shared >= static_cast<long long>(0.3 * static_cast<double>(smaller) + 0.5);
}

namespace {

// A text built from character boxes, before it is filed.
struct BuiltText {
    std::string text;
    BasicBox<int> box;
    std::vector<BasicBox<int>> chars;
    long long heightSum = 0;
    short region = 0;
};

// Building texts from the character boxes: the boxes, the texts built so
// far, and the box a rule looks at (CharacterTextRules.def).
struct CharacterTexts {
    const MI_CharBox* boxes;
    int count;
    std::vector<BuiltText> built;   // the texts made
    std::vector<BuiltText> strokes; // the strokes that follow the text being made
    int at = 0;                     // the box looked at: before a text or in it
    int previous = 0;               // in a text: the box before at, blank or not
    int next = 0;                   // after a rule changed something: the first box it left
    bool endsText = false;          // in a text, after a rule changed something: the text ends there
};

// A character taken out of a word as a bond stroke of its own.
BuiltText strokeText(const MI_CharBox& box, const char* text)
{
    BuiltText stroke;
    stroke.text = text;
    stroke.box = boxOf(box);
    stroke.chars.push_back(stroke.box);
    stroke.heightSum = box.font_size;
    stroke.region = box.region;
    return stroke;
}

const char* slashText(const MI_CharBox& box)
{
    return box.ch == '/' ? "/" : "\\";
}

// Box b goes on the text that box a ends.
bool continues(const CharacterTexts& s, int a, int b)
{
    const MI_CharBox* boxes = s.boxes;
    return b < s.count && !isBlank(boxes[b]) && boxes[b].region == boxes[a].region
           && (boxes[b].word == boxes[a].word || SuperStrings::horizontallyAligned(boxes[a], boxes[b]));
}

bool isSlash(const CharacterTexts& s, int i)
{
    return i < s.count && (s.boxes[i].ch == '/' || s.boxes[i].ch == '\\');
}

// The one or two slashes from first on that are bonds leaving the letter
// beside them (the letter before the first when after, else the one right
// after the last): how many, or 0.
int bondSlashes(const CharacterTexts& s, int first, int letter, bool after)
{
    int run = 0;
    while (run < 2 && isSlash(s, first + run) && (run == 0 || continues(s, first + run - 1, first + run)))
        ++run;
    if (run == 0 || (!after && (letter != first + run || !continues(s, first + run - 1, letter))))
        return 0;
    for (int i = first; i < first + run; ++i)
        if (!strokeBeside(s.boxes[i], s.boxes[letter], !after))
            return 0;
    return run;
}

// Files the boxes from first on, count of them, as strokes into out.
void takeStrokes(CharacterTexts& s, std::vector<BuiltText>& out, int first, int count, const char* text = nullptr)
{
    for (int i = first; i < first + count; ++i)
        out.push_back(strokeText(s.boxes[i], text ? text : slashText(s.boxes[i])));
    s.next = first + count;
    if (Talvo::Rules::loggingRules()) {
        const BasicBox<int> box = boxOf(s.boxes[first]);
        Talvo::Rules::ruleFired("box " + std::to_string(first) + " at " + Talvo::Rules::at(box.xMin, box.yMin),
                                std::to_string(count) + " character(s) -> stroke " + out.back().text);
    }
}

// ---- before a text starts

bool slashesBeforeLetter(CharacterTexts& s)
{
    const int k = s.at;
    const int run = isSlash(s, k) ? bondSlashes(s, k, k + (isSlash(s, k + 1) ? 2 : 1), false) : 0;
    if (run == 0)
        return false;
    takeStrokes(s, s.built, k, run);
    return true;
}

// ---- inside a text; the rows look at a box after a character

bool strokeBetweenLetters(CharacterTexts& s)
{
    const int l = s.at;
    const MI_CharBox& previous = s.boxes[s.previous];
    const MI_CharBox& box = s.boxes[l];
    if (l + 1 >= s.count || s.boxes[l + 1].region != box.region || !strokeBetween(previous, box, s.boxes[l + 1]))
        return false;
    // The text ends before the stroke; the stroke is a text of its own,
    // slanted from one letter to the other.
    const BasicBox<int> before = boxOf(previous);
    const BasicBox<int> after = boxOf(s.boxes[l + 1]);
    takeStrokes(s, s.strokes, l, 1, before.yMin + before.yMax < after.yMin + after.yMax ? "\\" : "/");
    s.next = l + 1;
    s.endsText = true;
    return true;
}

bool doubleStrokeBetweenLetters(CharacterTexts& s)
{
    const int l = s.at;
    const MI_CharBox& previous = s.boxes[s.previous];
    const MI_CharBox& box = s.boxes[l];
    if (l + 2 >= s.count || !isSlash(s, l) || !isSlash(s, l + 1) || !continues(s, l, l + 1)
        || s.boxes[l + 2].region != box.region || !strokeBetween(previous, box, s.boxes[l + 2])
        || !strokeBetween(previous, s.boxes[l + 1], s.boxes[l + 2]))
        return false;
    takeStrokes(s, s.strokes, l, 2);
    s.endsText = true;
    return true;
}

bool slashesBesideLetter(CharacterTexts& s)
{
    const int l = s.at;
    if (!isSlash(s, l))
        return false;
    int run = bondSlashes(s, l, s.previous, true);
    if (run == 0)
        run = bondSlashes(s, l, l + (isSlash(s, l + 1) ? 2 : 1), false);
    if (run == 0)
        return false;
    // The text ends before the strokes, and what follows them starts a
    // text of its own.
    takeStrokes(s, s.strokes, l, run);
    s.endsText = true;
    return true;
}

bool strokeUnderLetter(CharacterTexts& s)
{
    if (!strokeUnder(boxOf(s.boxes[s.previous]), s.boxes[s.at]))
        return false;
    takeStrokes(s, s.strokes, s.at, 1, "|");
    s.endsText = false;
    return true;
}

// ---- the texts made

// A blurred subscript shares too few rows with its letter to be aligned
// with it: a text starting with a character set as a subscript of the text
// before joins it when the two make a label.
bool blurredSubscript(CharacterTexts& s)
{
    std::vector<BuiltText>& built = s.built;
    bool any = false;
    for (size_t t = 0; t + 1 < built.size();) {
        BuiltText& left = built[t];
        const BuiltText& right = built[t + 1];
        bool joined = false;
        if (left.region == right.region && !left.chars.empty() && !right.chars.empty()
            && subscriptAfter(left.chars.back(), right.chars.front())) {
            BuiltText both = left;
            both.text += right.text;
            both.chars.insert(both.chars.end(), right.chars.begin(), right.chars.end());
            both.box = unite(both.box, right.box);
            both.heightSum += right.heightSum;
            std::string text = both.text;
            unsigned char flags = 0;
            int code = 0;
            bool label = SuperStrings::FindInDataBase(text, flags, code) && (flags & SuperStrings::SUPERATOM);
            for (int thin = 0; thin < 2 && !label; ++thin) {
                text = withSubscriptDigits(both.text, both.chars, thin != 0, false);
                label = !text.empty() && SuperStrings::FindInDataBase(text, flags, code)
                        && (flags & SuperStrings::SUPERATOM);
            }
            if (label) {
                if (Talvo::Rules::loggingRules())
                    Talvo::Rules::ruleFired("text " + std::to_string(t) + " at "
                                                + Talvo::Rules::at(left.box.xMin, left.box.yMin),
                                            "'" + left.text + "' '" + right.text + "' -> '" + both.text + "'");
                left = both;
                built.erase(built.begin() + static_cast<std::ptrdiff_t>(t + 1));
                joined = true;
                any = true;
            }
        }
        if (!joined)
            ++t;
    }
    return any;
}

const Talvo::Rules::Rule<CharacterTexts> kTextStartRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/chemtext/TextStartRules.def"
};

const Talvo::Rules::Rule<CharacterTexts> kInTextRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/chemtext/InTextRules.def"
};

const Talvo::Rules::Rule<CharacterTexts> kMadeTextRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/chemtext/MadeTextRules.def"
};

// Adds box to the text: its character, or the characters of its pieces.
void append(BuiltText& text, const MI_CharBox& box)
{
    if (box.ch != 0) {
        text.text.push_back(static_cast<char>(box.ch));
        text.chars.push_back(boxOf(box));
        text.heightSum += box.font_size;
    }
    for (const MI_SubCharBox* piece = box.ch == 0 ? box.pieces : nullptr; piece; piece = piece->next) {
        text.text.push_back(static_cast<char>(piece->ch));
        BasicBox<int> pieceBox;
        pieceBox.xMin = std::min(piece->left, piece->right);
        pieceBox.xMax = std::max(piece->left, piece->right);
        pieceBox.yMin = std::min(piece->top, piece->bottom);
        pieceBox.yMax = std::max(piece->top, piece->bottom);
        text.chars.push_back(pieceBox);
        text.heightSum += piece->font_size;
    }
    text.box = unite(text.box, boxOf(box));
}

// Makes the text that starts at box k, with the strokes the rules take out
// of it after it; the first box after them.
int makeText(CharacterTexts& s, int k)
{
    const MI_CharBox* boxes = s.boxes;
    BuiltText text;
    text.box = boxOf(boxes[k]);
    text.region = boxes[k].region;
    append(text, boxes[k]);
    s.strokes.clear();
    int previousIndex = k;
    int l = k + 1;
    for (; l < s.count; ++l) {
        const MI_CharBox& box = boxes[l];
        const MI_CharBox& previous = boxes[previousIndex];
        if (box.region != previous.region)
            break;
        if (box.word != previous.word && !SuperStrings::horizontallyAligned(previous, box))
            break;
        // A long run is split, keeping every character.
        if (static_cast<int>(text.text.size()) >= kMaxTextLength)
            break;
        if (isBlank(box)) {
            previousIndex = l;
            continue;
        }
        if (!isBlank(previous)) {
            s.at = l;
            s.previous = previousIndex;
            if (Talvo::Rules::runUntilOneFires(kInTextRules, s)) {
                if (!s.endsText)
                    continue;
                l = s.next;
                break;
            }
        }
        append(text, box);
        previousIndex = l;
    }
    s.built.push_back(text);
    s.built.insert(s.built.end(), s.strokes.begin(), s.strokes.end());
    return l;
}

} // namespace

void SuperStrings::createSuperAtomInfo(const MI_CharBox* boxes, int count)
{
    if (!boxes || count <= 0)
        return;
    CharacterTexts state;
    state.boxes = boxes;
    state.count = count;
    int k = 0;
    while (k < count) {
        if (isBlank(boxes[k])) {
            ++k;
            continue;
        }
        state.at = k;
        if (Talvo::Rules::runUntilOneFires(kTextStartRules, state)) {
            k = state.next;
            continue;
        }
        k = makeText(state, k);
    }
    Talvo::Rules::runEach(kMadeTextRules, state);
    std::vector<BuiltText>& built = state.built;

    allocate(static_cast<int>(built.size()));
    for (size_t t = 0; t < built.size(); ++t) {
        BuiltText& text = built[t];
        Talvo::Utils::RecognitionTables::rewrites().rewrite(LabelRewrites::Label, text.text, [&text] {
            return "text at " + Talvo::Rules::at(text.box.xMin, text.box.yMin);
        });
        mFlags[t] = SUPERSTRING;
        mStrings[t] = text.text;
        mBoxes[t] = text.box;
        mHeights[t] = static_cast<int>(text.heightSum / static_cast<long long>(text.chars.size()));
        mCharBoxes[t].swap(text.chars);
    }
    // Texts are paired only within the region they start in.
    int first = 0;
    for (int t = 1; t < mSize; ++t) {
        if (built[static_cast<size_t>(t)].region != built[static_cast<size_t>(t - 1)].region) {
            detectVerticalSuperAtoms(first, t - 1, false);
            first = t;
        }
    }
    if (mSize > 0)
        detectVerticalSuperAtoms(first, mSize - 1, false);
    FindSuperatoms();
    copyRecognised();
}

void SuperStrings::createSuperAtomInfo(const std::list<std::string>& lines, const std::list<BasicBox<int>>& boxes,
                                       const std::list<std::vector<BasicBox<int>>>& charBoxes)
{
    if (lines.empty())
        return;
    allocate(static_cast<int>(lines.size()));
    auto box = boxes.begin();
    auto chars = charBoxes.begin();
    int i = 0;
    for (const std::string& line : lines) {
        const size_t t = static_cast<size_t>(i++);
        mStrings[t] = line;
        if (box != boxes.end())
            mBoxes[t] = *box++;
        if (chars != charBoxes.end())
            mCharBoxes[t] = *chars++;
        mFlags[t] = SUPERSTRING;
        mCodes[t] = 0;
        mHeights[t] = kLineTextHeight;
    }
    detectVerticalSuperAtoms(0, mSize - 1, true);
    FindSuperatoms();
    copyRecognised();
    PickSuperAtom();
    ReplaceUnrecognised();
}

void SuperStrings::detectVerticalSuperAtoms(int first, int last, bool allowOverlap)
{
    if (!mVerticalPairing || mSize == 0)
        return;
    first = std::max(first, 0);
    last = std::min(last, mSize - 1);
    const long long tolerance = Talvo::Utils::Parameters::get(Talvo::Utils::Param::LeftDiffVertSatom);
    for (int r = first; r <= last; ++r) {
        if (!(mFlags[static_cast<size_t>(r)] & SUPERSTRING))
            continue;
        for (int s = r + 1; s <= last; ++s) {
            const BasicBox<int>& upper = mBoxes[static_cast<size_t>(r)];
            const BasicBox<int>& lower = mBoxes[static_cast<size_t>(s)];
            const long long half = std::max(heightOf(upper), heightOf(lower)) / 2;
            if (std::llabs(static_cast<long long>(lower.xMin) - upper.xMin) >= tolerance)
                continue;
            int above = -1;
            const long long g1 = static_cast<long long>(lower.yMin) - upper.yMax;
            const long long g2 = static_cast<long long>(upper.yMin) - lower.yMax;
            if ((0 < g1 && g1 < half) ||
                (allowOverlap && -half < g1 && g1 < 0 && static_cast<long long>(lower.yMin) - upper.yMin > half))
                above = r;
            else if ((0 < g2 && g2 < half) ||
                     (allowOverlap && -half < g2 && g2 < 0 && static_cast<long long>(upper.yMin) - lower.yMin > half))
                above = s;
            if (above < 0)
                continue;
            const int below = above == r ? s : r;
            mFlags[static_cast<size_t>(above)] |= VERTICAL_ABOVE;
            mFlags[static_cast<size_t>(below)] |= VERTICAL_BELOW;
            mCodes[static_cast<size_t>(r)] = s;
            mCodes[static_cast<size_t>(s)] = r;
        }
    }
}

bool SuperStrings::FindInDataBase(std::string& text, unsigned char& flags, int& code)
{
    SuperAtomInfo& info = queries();
    int found = 0;
    if (info.Synonym(text.c_str(), found)) {
        const char* item = formtable.Item(text.c_str());
        if (item)
            text = item;
    }
    if (info.Matches(text.c_str(), found) || info.Equivalent(text.c_str(), found)) {
        flags = SUPERATOM;
        code = found;
        return true;
    }
    if (text == "+" || text == "-" || text == "?") {
        flags = LABEL;
        code = 0;
        return true;
    }
    if (!text.empty()) {
        errno = 0;
        char* end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        if (end != text.c_str() && *end == '\0' && value != 0) {
            flags = LABEL;
            code = 0;
            return true;
        }
    }
    return false;
}

int SuperStrings::partnerOf(int i) const
{
    if (!hasFlag(i, VERTICAL_ABOVE))
        return -1;
    int c = mCodes[static_cast<size_t>(i)];
    if (c > RGroupCode)
        c -= RGroupCode;
    return valid(c) && c != i ? c : -1;
}

void SuperStrings::joinInto(int keep, int other, unsigned char flags, int code, unsigned char keepBit)
{
    const size_t k = static_cast<size_t>(keep);
    const size_t o = static_cast<size_t>(other);
    mStrings[o].clear();
    mBoxes[k] = unite(mBoxes[k], mBoxes[o]);
    mCharBoxes[k].insert(mCharBoxes[k].end(), mCharBoxes[o].begin(), mCharBoxes[o].end());
    mCharBoxes[o].clear();
    mFlags[k] = static_cast<unsigned char>(flags | keepBit);
    mFlags[o] = JOINED_AWAY;
    mCodes[k] = storedCode(code, keep);
    mCodes[o] = 0;
}

void SuperStrings::FindSuperatoms()
{
    mCursor = mSize;
    for (int i = mSize - 1; i >= 0; --i) {
        const size_t t = static_cast<size_t>(i);
        if (!isSuperstring(i))
            continue;
        unsigned char flags = 0;
        int code = 0;
        const int c = partnerOf(i);
        if (c < 0) {
            std::string text = mStrings[t];
            bool found = FindInDataBase(text, flags, code);
            // A lowered character is a subscript digit: a label no group
            // matches may hold one read as something else, and one read as a
            // letter is the digit even where the letter names a group too
            // (NHs is NH2, not NHS).
            for (int thin = 0; thin < 2; ++thin) {
                std::string digits = withSubscriptDigits(mStrings[t], mCharBoxes[t], thin != 0, found);
                unsigned char digitFlags = 0;
                int digitCode = 0;
                if (!digits.empty() && FindInDataBase(digits, digitFlags, digitCode) && (digitFlags & SUPERATOM)) {
                    text = digits;
                    flags = digitFlags;
                    code = digitCode;
                    found = true;
                    break;
                }
            }
            if (!found && endsInBondStub(mStrings[t], mCharBoxes[t])) {
                std::string shorter = mStrings[t].substr(0, mStrings[t].size() - 1);
                if (FindInDataBase(shorter, flags, code) && (flags & SUPERATOM)) {
                    mCharBoxes[t].pop_back();
                    BasicBox<int> box = mCharBoxes[t].front();
                    for (const BasicBox<int>& b : mCharBoxes[t])
                        box = unite(box, b);
                    mBoxes[t] = box;
                    text = shorter;
                    found = true;
                }
            }
            if (found) {
                mStrings[t] = text;
                mFlags[t] = flags;
                mCodes[t] = storedCode(code, i);
            } else {
                mCursor = i;
            }
            continue;
        }
        const size_t p = static_cast<size_t>(c);
        std::string joined = mStrings[t] + mStrings[p];
        if (FindInDataBase(joined, flags, code)) {
            mStrings[t] = joined;
            joinInto(i, c, flags, code, VERTICAL_ABOVE);
            continue;
        }
        joined = mStrings[p] + mStrings[t];
        if (FindInDataBase(joined, flags, code)) {
            mStrings[p] = joined;
            joinInto(c, i, flags, code, VERTICAL_BELOW);
            continue;
        }
        std::string upper = mStrings[t];
        std::string lower = mStrings[p];
        unsigned char lowerFlags = 0;
        int lowerCode = 0;
        if (FindInDataBase(upper, flags, code) && FindInDataBase(lower, lowerFlags, lowerCode)) {
            mStrings[t] = upper;
            mFlags[t] = flags;
            mCodes[t] = storedCode(code, i);
            mStrings[p] = lower;
            mFlags[p] = lowerFlags;
            mCodes[p] = storedCode(lowerCode, c);
        } else {
            // The pair is dissolved; both texts are resolved on their own later.
            mCursor = i;
            mFlags[t] = SUPERSTRING;
            mFlags[p] = SUPERSTRING;
            mCodes[t] = 0;
            mCodes[p] = 0;
        }
    }
}

void SuperStrings::PickSuperAtom()
{
    SuperAtomInfo& info = queries();
    for (int i = 0; i < mSize; ++i) {
        const size_t t = static_cast<size_t>(i);
        if (mFlags[t] & (VERTICAL_ABOVE | VERTICAL_BELOW | JOINED_AWAY))
            continue;
        int code = 0;
        if (info.Equivalent(mStrings[t].c_str(), code) || info.Matches(mStrings[t].c_str(), code))
            mFlags[t] = SUPERATOM;
    }
}

int SuperStrings::CheckInDataBase(std::string& text, BasicBox<int>& box)
{
    for (int i = std::max(mCursor, 0); i < mSize; ++i) {
        if (!isSuperstring(i) || IsNearArrow(i))
            continue;
        const size_t t = static_cast<size_t>(i);
        text = mStrings[t];
        box = mBoxes[t];
        const int c = partnerOf(i);
        if (c >= 0) {
            text += mStrings[static_cast<size_t>(c)];
            box = unite(box, mBoxes[static_cast<size_t>(c)]);
        }
        mCursor = i;
        return 0;
    }
    return 1;
}

int SuperStrings::FindAndReplace(const std::string& text, const std::string& replacement, const char* recognised)
{
    const int from = std::max(mCursor, 0);
    int match = -1;
    for (int i = from; i < mSize && match < 0; ++i)
        if (mStrings[static_cast<size_t>(i)] == text)
            match = i;
    for (int i = from; i < mSize && match < 0; ++i) {
        const int c = partnerOf(i);
        if (c >= 0 && mStrings[static_cast<size_t>(i)] + mStrings[static_cast<size_t>(c)] == text)
            match = i;
    }
    if (match < 0)
        return 0;
    std::string resolved = replacement;
    unsigned char flags = 0;
    int code = 0;
    if (!FindInDataBase(resolved, flags, code))
        return 0;
    if ((flags & SUPERATOM) && code == RGroupCode) {
        const size_t p = static_cast<size_t>(match);
        mStrings[p] = replacement;
        if (recognised)
            mRecognised[p] = recognised;
        mFlags[p] = SUPERATOM;
        mCodes[p] = RGroupCode + match;
        return 1;
    }
    const int q = mCursor;
    if (!valid(q))
        return 0;
    const size_t t = static_cast<size_t>(q);
    const int c = partnerOf(q);
    if (c >= 0 && mStrings[t] + mStrings[static_cast<size_t>(c)] == text) {
        mStrings[t] = replacement;
        mStrings[static_cast<size_t>(c)].clear();
        if (recognised)
            mRecognised[t] = recognised;
        mFlags[t] = static_cast<unsigned char>(flags | VERTICAL_ABOVE);
        mFlags[static_cast<size_t>(c)] = JOINED_AWAY;
        mCodes[t] = code;
        mCodes[static_cast<size_t>(c)] = 0;
        mCursor = q + 1;
        return 1;
    }
    if (!(mFlags[t] & VERTICAL_ABOVE) && mStrings[t] == text) {
        mStrings[t] = replacement;
        if (recognised)
            mRecognised[t] = recognised;
        mFlags[t] = flags;
        mCodes[t] = code;
        mCursor = q + 1;
        return 1;
    }
    return 0;
}

void SuperStrings::FindAndRemove(const std::string& text)
{
    for (int i = std::max(mCursor, 0); i < mSize; ++i) {
        if (!isSuperstring(i))
            continue;
        const size_t t = static_cast<size_t>(i);
        const int c = partnerOf(i);
        const std::string joined = c >= 0 ? mStrings[t] + mStrings[static_cast<size_t>(c)] : mStrings[t];
        if (joined != text)
            continue;
        mFlags[t] = LABEL;
        mCodes[t] = 0;
        if (c >= 0) {
            mFlags[static_cast<size_t>(c)] = JOINED_AWAY;
            mCodes[static_cast<size_t>(c)] = 0;
        }
        if (i == mCursor)
            mCursor = i + 1;
    }
}

namespace {

// The bonds are not known yet: a formula must take one single bond at some
// character, or one at each end as a link inside a chain, one of the two
// maybe double (H2C=CHCOO- drawn as text around an equals sign).
bool readsAsFormula(const std::string& text, ChemicalFormulas::ChemicalFormulaParser& parser)
{
    const unsigned long long start = ChemicalFormulas::candidateWork();
    const size_t links = text.size() + 3;
    for (size_t at = 0; at < links; ++at) {
        // A text that has cost this much without a reading is given up.
        if (ChemicalFormulas::candidateWork() - start > SuperStrings::MaxFormulaWork)
            return false;
        ChemicalFormulas::ChemicalFormula formula(text);
        if (at < text.size()) {
            formula.characters[at].bondOrders.push_back(1);
        } else {
            const size_t ends = at - text.size();
            formula.characters.front().bondOrders.push_back(ends == 1 ? 2 : 1);
            formula.characters.back().bondOrders.push_back(ends == 2 ? 2 : 1);
        }
        CT::SubMolCT reading;
        if (parser.parse(formula, reading))
            return true;
    }
    return false;
}

} // namespace

bool SuperStrings::KeepFormula(const std::string& text, std::unique_ptr<ChemicalFormulas::ChemicalFormulaParser>& parser)
{
    if (text.size() < 2 || text.size() > MaxFormulaLength
        || (!std::isupper(static_cast<unsigned char>(text[0])) && text[0] != '('))
        return false;
    const int q = mCursor;
    if (!valid(q))
        return false;
    const size_t t = static_cast<size_t>(q);
    const int c = partnerOf(q);
    const bool joined = c >= 0 && mStrings[t] + mStrings[static_cast<size_t>(c)] == text;
    if (!joined && ((mFlags[t] & VERTICAL_ABOVE) || mStrings[t] != text))
        return false;
    if (!parser)
        parser.reset(new ChemicalFormulas::ChemicalFormulaParser());
    if (!readsAsFormula(text, *parser)) {
        // The structure table sets the case of letters whose two cases look
        // alike from their size: a small c may still be a carbon there.
        std::string raised = text;
        for (char& letter : raised)
            if (Utility::Handlers::CharacterHandler::isCaseInvertible(letter))
                letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
        if (raised == text || !readsAsFormula(raised, *parser))
            return false;
    }
    // The structure table reads the label again with its drawn bonds.
    mStrings[t] = text;
    mFlags[t] = SUPERATOM;
    mCodes[t] = FormulaCode;
    if (joined) {
        mStrings[static_cast<size_t>(c)].clear();
        mFlags[t] |= VERTICAL_ABOVE;
        mFlags[static_cast<size_t>(c)] = JOINED_AWAY;
        mCodes[static_cast<size_t>(c)] = 0;
    }
    mCursor = q + 1;
    return true;
}

bool SuperStrings::KeepJoinedLabels(const std::string& text,
                                    std::unique_ptr<ChemicalFormulas::ChemicalFormulaParser>& parser)
{
    if (text.size() < 3 || text.size() > MaxFormulaLength)
        return false;
    const int q = mCursor;
    if (!valid(q))
        return false;
    const size_t t = static_cast<size_t>(q);
    if ((mFlags[t] & VERTICAL_ABOVE) || mStrings[t] != text)
        return false;
    if (!parser)
        parser.reset(new ChemicalFormulas::ChemicalFormulaParser());
    auto readsAsAtom = [&](const std::string& part) {
        if (part.empty() || !std::isupper(static_cast<unsigned char>(part[0])))
            return false;
        std::string resolved = part;
        unsigned char flags = 0;
        int code = 0;
        if (FindInDataBase(resolved, flags, code) && (flags & SUPERATOM))
            return true;
        return readsAsFormula(part, *parser);
    };
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if ((c != '/' && c != '\\' && c != '-') || !readsAsAtom(text.substr(0, i)) || !readsAsAtom(text.substr(i + 1)))
            continue;
        mFlags[t] = SUPERATOM;
        mCodes[t] = FormulaCode;
        mCursor = q + 1;
        return true;
    }
    return false;
}

bool SuperStrings::KeepScriptDigits(const std::string& text,
                                    std::unique_ptr<ChemicalFormulas::ChemicalFormulaParser>& parser)
{
    const int q = mCursor;
    if (!valid(q) || partnerOf(q) >= 0)
        return false;
    const size_t t = static_cast<size_t>(q);
    if ((mFlags[t] & VERTICAL_ABOVE) || mStrings[t] != text || t >= mCharBoxes.size()
        || mCharBoxes[t].size() != text.size())
        return false;
    for (int thin = 0; thin < 2; ++thin) {
        // Only the z, the s and the T (a 7) stand for digits here: a lowered
        // q or a lowered letter of no look-alike makes a formula of no label
        // (NH9).
        std::string digits = withSubscriptDigits(text, mCharBoxes[t], thin != 0, true);
        for (size_t i = 0; i < digits.size(); ++i)
            if (!std::strchr("zZsST\xf3", text[i]))
                digits[i] = text[i];
        if (digits.empty() || digits == text)
            return false;
        mStrings[t] = digits;
        if (KeepFormula(digits, parser) || KeepJoinedLabels(digits, parser))
            return true;
        mStrings[t] = text;
    }
    return false;
}

// The recogniser cannot tell the one stroke of a sans-serif l from a
// capital I or a bar, and may take the C before it for a G: Cl comes out as
// CI or GI. Read as l, such a stroke after a capital letter may give a text
// the database knows, which is then the text; a database reading comes
// before a formula reading (CI would otherwise be carbon and iodine).
bool SuperStrings::KeepLookAlike(const std::string& text)
{
    std::string turned = text;
    for (size_t i = 1; i < turned.size(); ++i) {
        if ((turned[i] != 'I' && turned[i] != '|') || !std::isupper(static_cast<unsigned char>(turned[i - 1])))
            continue;
        turned[i] = 'l';
        if (turned[i - 1] == 'G')
            turned[i - 1] = 'C';
    }
    if (turned == text)
        return false;
    std::string resolved = turned;
    unsigned char flags = 0;
    int code = 0;
    if (!FindInDataBase(resolved, flags, code) || !(flags & SUPERATOM))
        return false;
    const int q = mCursor;
    return FindAndReplace(text, turned, nullptr) == 1 && mCursor != q;
}

// A text left from a dissolved stacked pair gets the digit reading of its
// lowered characters that an unpaired text gets first: a group the database
// knows (C2H5) comes before a formula reading (C2Hg, mercury).
bool SuperStrings::KeepSubscriptLabel(const std::string& text)
{
    const int q = mCursor;
    if (!valid(q) || partnerOf(q) >= 0)
        return false;
    const size_t t = static_cast<size_t>(q);
    if (mStrings[t] != text || t >= mCharBoxes.size())
        return false;
    for (int thin = 0; thin < 2; ++thin) {
        std::string digits = withSubscriptDigits(text, mCharBoxes[t], thin != 0, false);
        std::string resolved = digits;
        unsigned char flags = 0;
        int code = 0;
        if (digits.empty() || !FindInDataBase(resolved, flags, code) || !(flags & SUPERATOM))
            continue;
        return FindAndReplace(text, digits, nullptr) == 1 && mCursor != q;
    }
    return false;
}

bool SuperStrings::noted(const UnresolvedText& s, bool kept) const
{
    if (kept && Talvo::Rules::loggingRules() && valid(s.mAt))
        Talvo::Rules::ruleFired("text " + std::to_string(s.mAt) + " '" + *s.mpText + "'",
                                "unresolved -> '" + mStrings[static_cast<size_t>(s.mAt)] + "'");
    return kept;
}

bool SuperStrings::lookAlikeReading(UnresolvedText& s)
{
    return s.mpStrings->noted(s, s.mpStrings->KeepLookAlike(*s.mpText));
}

bool SuperStrings::subscriptLabelReading(UnresolvedText& s)
{
    return s.mpStrings->noted(s, s.mpStrings->KeepSubscriptLabel(*s.mpText));
}

bool SuperStrings::scriptDigitsReading(UnresolvedText& s)
{
    return s.mpStrings->noted(s, s.mpStrings->KeepScriptDigits(*s.mpText, *s.mpParser));
}

bool SuperStrings::formulaReading(UnresolvedText& s)
{
    return s.mpStrings->noted(s, s.mpStrings->KeepFormula(*s.mpText, *s.mpParser));
}

bool SuperStrings::joinedLabelsReading(UnresolvedText& s)
{
    return s.mpStrings->noted(s, s.mpStrings->KeepJoinedLabels(*s.mpText, *s.mpParser));
}

void SuperStrings::ReplaceUnrecognised()
{
    static const Talvo::Rules::Rule<UnresolvedText> kReadings[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/chemtext/UnresolvedTextRules.def"
    };
    std::unique_ptr<ChemicalFormulas::ChemicalFormulaParser> parser; // built for the first unresolved text
    while (mCursor < mSize) {
        std::string text;
        BasicBox<int> box;
        if (CheckInDataBase(text, box) == 1)
            break;
        const int j = mCursor;
        UnresolvedText state{this, &text, &parser, j};
        if (Talvo::Rules::runUntilOneFires(kReadings, state))
            continue;
        FindAndReplace(text, "?", nullptr);
        if (mCursor == j)
            mCursor = j + 1;
        else
            mFlags[static_cast<size_t>(j)] |= SUPERATOM;
    }
}

int SuperStrings::BalanceFontSizeInBlocks()
{
    std::map<int, int> counts;
    for (int i = 0; i < mSize; ++i)
        if (isSuperatom(i))
            ++counts[mHeights[static_cast<size_t>(i)]];
    if (counts.empty())
        return 0;
    if (counts.size() == 1)
        return counts.begin()->first;
    int height = counts.begin()->first;
    int most = 0;
    // Ascending, so a tie keeps the smallest height.
    for (const auto& entry : counts) {
        if (entry.second > most) {
            most = entry.second;
            height = entry.first;
        }
    }
    for (int i = 0; i < mSize; ++i)
        if (isSuperatom(i))
            mHeights[static_cast<size_t>(i)] = height;
    return height;
}

const std::string& SuperStrings::getSuperatomString(int i) const
{
    return valid(i) ? mStrings[static_cast<size_t>(i)] : emptyString();
}

const std::string& SuperStrings::getRecognisedString(int i) const
{
    return valid(i) ? mRecognised[static_cast<size_t>(i)] : emptyString();
}

bool SuperStrings::hasSuperatomString(int i) const
{
    return valid(i) && !mStrings[static_cast<size_t>(i)].empty();
}

BasicBox<int> SuperStrings::getEnclosingBox(int i) const
{
    return valid(i) ? mBoxes[static_cast<size_t>(i)] : BasicBox<int>();
}

std::vector<BasicBox<int>> SuperStrings::CharBoxArray(int i) const
{
    return valid(i) ? mCharBoxes[static_cast<size_t>(i)] : std::vector<BasicBox<int>>();
}

const ChemStrucTable* SuperStrings::getSubConTab(int i) const
{
    return valid(i) ? &mSubConTabs[static_cast<size_t>(i)] : nullptr;
}

void SuperStrings::MarkNearArrowFlag(int i)
{
    if (valid(i))
        mFlags[static_cast<size_t>(i)] = NEAR_ARROW;
}

void SuperStrings::Reset(int count)
{
    allocate(count);
}

void SuperStrings::SetText(int i, const std::string& text, const BasicBox<int>& box,
                           const std::vector<BasicBox<int>>& charBoxes)
{
    if (!valid(i))
        return;
    const size_t t = static_cast<size_t>(i);
    mStrings[t] = text;
    mRecognised[t] = text;
    mBoxes[t] = box;
    mCharBoxes[t] = charBoxes;
}

void SuperStrings::setCursor(int cursor)
{
    mCursor = std::min(std::max(cursor, 0), mSize);
}

void SuperStrings::ShowSuperAtoms(std::ostream& out) const
{
    struct Flag {
        unsigned char bit;
        const char* line;
    };
    const Flag flags[] = {{SUPERATOM, " SUPERATOM\n"},           {LABEL, " LABEL\n"},
                          {SUPERSTRING, " SUPERSTRING\n"},       {VERTICAL_ABOVE, " VERTICAL_ABOVE\n"},
                          {VERTICAL_BELOW, " VERTICAL_BELOW\n"}, {NEAR_ARROW, " NEAR_ARROW\n"}};
    for (int i = 0; i < mSize; ++i) {
        const size_t t = static_cast<size_t>(i);
        const BasicBox<int>& box = mBoxes[t];
        out << i << " " << mStrings[t] << " " << "BasicBox[" << "(" << box.xMin << "," << box.yMax << ")" << ","
            << "(" << box.xMax << "," << box.yMin << ")" << "]" << " " << mCodes[t] << "  " << mHeights[t];
        for (const Flag& flag : flags)
            if (mFlags[t] & flag.bit)
                out << flag.line;
    }
}

void SuperStrings::PrintUnrecognised(std::ostream& out) const
{
    out << "List of Unrecognised SuperAtoms:\n";
    for (int i = std::max(mCursor, 0); i < mSize; ++i) {
        const size_t t = static_cast<size_t>(i);
        if (IsNearArrow(i)) {
            out << "SA:\"" << mStrings[t] << "\" is a reaction text!\n";
        } else if (isSuperstring(i)) {
            const int c = partnerOf(i);
            out << "SA:\"" << mStrings[t] << (c >= 0 ? mStrings[static_cast<size_t>(c)] : std::string())
                << "\" is an unrecognised!\n";
        }
    }
}
