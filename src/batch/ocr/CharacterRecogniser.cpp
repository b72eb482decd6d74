#include "batch/ocr/CharacterRecogniser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/ocr/CharBoxGeometry.h"
#include "batch/ocr/CharCompare.h"
#include "batch/ocr/DataTokens.h"
#include "batch/ocr/PageStructure.h"
#include "batch/ocr/PostOcrLines.h"
#include "batch/ocr/RecognitionData.h"
#include "batch/ocr/TextPage.h"
#include "batch/ocr/TouchingCharacters.h"
#include "batch/ocr/feature/OcrGlyphReader.h"
#include "batch/settings/AppSettings.h"
#include "batch/settings/RecognitionRules.h"
#include "utility/DataFault.h"
#include "utility/Exceptions.h"
#include "utility/TextCursor.h"

namespace {

CharacterRecogniser::LetterStrokes installedLetterStrokes = nullptr;

using Configurations::AppSettings;

// Longer tokens are read whole and kept only by their first byte.
const std::size_t kTokenLimit = 64;

struct ProjectionDeleter {
    void operator()(AND_X_Proj_vector* v) const { delete[] v; }
};
using Projection = std::unique_ptr<AND_X_Proj_vector, ProjectionDeleter>;

// Symbols the glyph reader answers for two touching letters as readily as
// for themselves; they are rare enough in text and labels to be checked by
// the filter classifier and, failing that, by a cut.
bool isRareSymbol(char c)
{
    return c == '#' || c == '$' || c == '&' || c == '@' || c == '~' || c == '^';
}

// Readings the glyph reader gives for label capitals of serif and scanned
// drawings (F as r, S as J, B as 8, N as w, * for a blurred S whose two ends
// no longer curl in, u or n for an O whose ring a bond broke); in a drawing
// they stand only when the filter classifier keeps them too.
bool isDoubtfulInDrawing(char c)
{
    return c == 'r' || c == 'J' || c == '8' || c == 'w' || c == '*' || c == 'u' || c == 'n';
}

// Readings of a winding glyph without a hole: with two holes closed in it,
// such a glyph is an 8 (a small 8 reads as s or 5).
bool windingReading(char c)
{
    return c == 's' || c == 'S' || c == '5' || c == '3' || c == '$';
}

// A small letter drawn as its capital, smaller (c, o, s).
bool capitalShaped(char c)
{
    return c != 0 && std::strchr("copsuvwxz", c) != nullptr;
}

// An L has no ink right of its stem in its top quarter; a worn C that the
// classifier reads as L keeps the end of its top arm there.
bool inkAtTopRight(const CCX& c)
{
    if (c.width < 4 || c.height < 8)
        return false;
    const int left = c.xmin + c.width / 2;
    const int last = c.ymin + std::max(1, c.height / 4) - 1;
    for (const CcxSegmentRow& row : c.runs.rows)
        if (row.row <= last)
            for (const CcxSegment& run : row.segments)
                if (run.end >= left)
                    return true;
    return false;
}

// A classified box of a line, with the boxes after it and the regions.
struct ClassifiedLetter {
    MI_CharBox* boxes;
    int i;
    const MI_LineBox& line;
    const MI_RegionBox* regions;
};

// The l of Cl is looked for in the line only after a C-like capital, so the
// capital before an l found there is that C. A worn C the classifier reads
// as L (then "Li") is one too.
bool capitalOfCl(ClassifiedLetter& s)
{
    MI_CharBox& box = s.boxes[s.i];
    const bool beforeL = s.i < s.line.last_ind && !s.boxes[s.i + 1].ccx && s.boxes[s.i + 1].ch == 'l';
    if (!box.ccx || box.ch == 0 || box.ch == 'C'
        || !(beforeL || (box.ch == 'L' && s.regions && s.regions[box.region].type != 0 && inkAtTopRight(*box.ccx))))
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired("box at " + Talvo::Rules::at(box.left, box.top),
                                std::string("'") + static_cast<char>(box.ch) + "' -> 'C'");
    box.ch = 'C';
    return true;
}

const Talvo::Rules::Rule<ClassifiedLetter> kClassifiedLetterRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/ocr/ClassifiedLetterRules.def"
};

// The ink of the glyph's middle columns (the middle two fifths) spans at most
// a third of its rows: the bar of an H, where an N's diagonal falls across
// half its height or more.
bool middleInkIsABar(CharBitmap& g)
{
    int top = g.rows, bottom = -1;
    for (int x = g.columns * 3 / 10; x < (g.columns * 7 + 9) / 10; ++x)
        for (int y = 0; y < g.rows; ++y)
            if (g.is_set(x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return bottom >= top && 3 * (bottom - top + 1) <= g.rows;
}

// A bar at least three times as high as wide whose rows, all but a tenth,
// are inked across at least half its width.
bool isSolidUprightBar(CharBitmap& g)
{
    if (g.columns < 1 || g.rows < 3 * g.columns)
        return false;
    int solid = 0;
    for (int y = 0; y < g.rows; ++y) {
        int ink = 0;
        for (int x = 0; x < g.columns; ++x)
            ink += g.is_set(x, y) ? 1 : 0;
        solid += 2 * ink >= g.columns ? 1 : 0;
    }
    return 10 * solid >= 9 * g.rows;
}

// Records of a token and two numbers; each complete record calls store with
// the token's first byte when it is a code 0..126.
template <class Parse, class Store> bool readConfig(const char* path, Parse parse, Store store)
{
    std::ifstream in;
    if (!path || !OcrData::openData(in, path, "Unable to open input file: ", "\n"))
        return false;
    std::string token, first, second;
    while (Utility::readToken(in, token, kTokenLimit) != Utility::Token::End) {
        if (Utility::readToken(in, first, kTokenLimit) == Utility::Token::End
            || Utility::readToken(in, second, kTokenLimit) == Utility::Token::End)
            break;
        const unsigned char code = static_cast<unsigned char>(token[0]);
        if (code < CharInfoCount)
            parse(code, first, second, store);
    }
    return true;
}

bool parseInt(const std::string& text, long& value)
{
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return end && end != text.c_str() && *end == 0;
}

bool parseFloat(const std::string& text, float& value)
{
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return end && end != text.c_str() && *end == 0;
}

const Font_Info& fontOf(const Font_Info* fonts, unsigned char code)
{
    static const Font_Info defaults;
    return fonts && code < CharInfoCount ? fonts[code] : defaults;
}

signed char styleOf(int positionClass, unsigned char code, float steep, float bold, const Font_Info* fonts)
{
    if (positionClass == 9)
        return 2;
    if (positionClass == 4)
        return 1;
    const Font_Info& F = fontOf(fonts, code);
    if (F.slant_limit > steep)
        return bold > F.width_limit ? 16 : 4;
    return bold > F.width_limit ? 8 : 0;
}

using CharBoxGeometry::heightOf;
using CharBoxGeometry::widthOf;

} // namespace

void CharacterRecogniser::setLetterStrokes(LetterStrokes strokes)
{
    installedLetterStrokes = strokes;
}

CharacterRecogniser::LetterStrokes CharacterRecogniser::letterStrokes()
{
    return installedLetterStrokes;
}

Talvo::Utils::RecognitionTables* CharacterRecogniser::tables()
{
    if (!mpTables)
        mpTables = Talvo::Utils::RecognitionTables::get();
    return mpTables;
}

namespace {

// Whether the configuration file has a line for every printable character:
// one cut short lacks the last ones.
// Empty when every printable character has a line of its own; else the
// first one without, with the offset where the file ends.
std::string uncoveredCharacter(const std::string& path)
{
    std::ifstream in(path, std::ios::in | std::ios::binary);
    std::vector<bool> seen(128, false);
    std::string line;
    uint64_t size = 0;
    while (std::getline(in, line)) {
        size += line.size() + 1;
        if (!line.empty() && static_cast<unsigned char>(line[0]) < 128)
            seen[static_cast<unsigned char>(line[0])] = true;
    }
    for (int c = '!'; c <= '~'; ++c)
        if (!seen[static_cast<size_t>(c)]) {
            Utility::DataFault fault;
            fault.note(std::string("the line of '") + static_cast<char>(c) + "'", size,
                       "the file has none (every printable character needs one)");
            return fault.describe(path);
        }
    return std::string();
}

} // namespace

bool CharacterRecogniser::getConfig(MI_Char_Info* info, Font_Info* fonts)
{
    const std::string linePath = AppSettings::getPath(AppSettings::OcrLineConfFile, nullptr);
    const std::string fontPath = AppSettings::getPath(AppSettings::OcrFontConfFile, nullptr);
    for (const std::string* path : {&linePath, &fontPath}) {
        const std::string uncovered = uncoveredCharacter(*path);
        if (!uncovered.empty())
            throw Exceptions::BaseException(Exceptions::CannotLoadDataFile, uncovered);
    }
    return getConfig(linePath.c_str(), fontPath.c_str(), info, fonts);
}

bool CharacterRecogniser::getConfig(const char* linePath, const char* fontPath, MI_Char_Info* info, Font_Info* fonts)
{
    const auto storeInfo = [info](unsigned char code, long top, long bottom) {
        info[code].top_ref = static_cast<signed char>(top);
        info[code].bottom_ref = static_cast<signed char>(bottom);
    };
    const bool lines = readConfig(
        linePath,
        [](unsigned char code, const std::string& a, const std::string& b, decltype(storeInfo)& store) {
            long top = 0, bottom = 0;
            if (parseInt(a, top) && parseInt(b, bottom))
                store(code, top, bottom);
        },
        storeInfo);
    for (int c = 0; c < CharInfoCount; ++c)
        fonts[c] = Font_Info();
    if (!lines)
        return false;
    const auto storeFont = [fonts](unsigned char code, float slant, float width) {
        fonts[code].slant_limit = slant;
        fonts[code].width_limit = width;
    };
    return readConfig(
        fontPath,
        [](unsigned char code, const std::string& a, const std::string& b, decltype(storeFont)& store) {
            float slant = 0, width = 0;
            if (parseFloat(a, slant) && parseFloat(b, width))
                store(code, slant, width);
        },
        storeFont);
}

void CharacterRecogniser::Recognise(OCR_PhaseType phase, bool graphicsOnly, RegionDetection* layout,
                                    Ocr::TextPage* textPage)
{
    Talvo::Utils::RecognitionTables* data = tables();
    if (!data || !mParts.image)
        return;
    MI_Char_Info info[CharInfoCount];
    Font_Info fonts[CharInfoCount];
    if (!getConfig(info, fonts))
        return;
    RegionDetection* used = layout ? layout : mParts.layout;
    PageStructure page;
    const LetterOnLineReader readLetter = [this](CCX& component, const LetterOnLine& letter, BasicBox<int>& extent) {
        return ReadLetterOnLine(component, letter, extent);
    };
    if (!createNewPageStructure(mParts.image, used, page, graphicsOnly, phase, readLetter, mParts.letterStrokes))
        return;
    MI_CharBox* boxes = page.boxes.data();
    const int nChars = static_cast<int>(page.boxes.size());
    if (CcxsClassifying(boxes, nChars, page.lines.data(), static_cast<int>(page.lines.size()), info, fonts,
                        page.regions.data(), phase)
        == 0) {
        std::cerr << "ERR: in CharacterRecogniser::CcxsClassifying()\n";
        return;
    }
    page.lines.clear();
    page.regions.clear();
    Calc_Char_fontSize(boxes, nChars, data->mLineFilterSet);

    int used_ = 0;
    if (!graphicsOnly) {
        if (!textPage) {
            if (mParts.textPage && mParts.layout && mParts.layout->getTextBlockCount() > 0)
                used_ = mParts.textPage->create(boxes, nChars, page.textRegionCount);
        } else if (layout && layout->getTextBlockCount() > 0) {
            used_ = textPage->create(boxes, nChars, page.textRegionCount);
        }
    }
    if (phase == OCR_Phase1 && mParts.pageStrings) {
        std::vector<MI_CharBox> strings(boxes + std::min(used_, nChars), boxes + nChars);
        if (mParts.standAloneText)
            addStandAloneWords(boxes, std::min(used_, nChars), strings);
        if (!strings.empty())
            mParts.pageStrings(strings.data(), static_cast<int>(strings.size()));
    }
    if (used_ > nChars)
        std::cerr << "ERR: in CharacterRecogniser::Recognise last text_ind(" << used_ << ") > nr_of_chars("
                  << nChars << ")\n";
}

// A text block holding one short word on one line may be the counter-ion or
// the acid of a salt drawn apart from the structure (Cl-, ClH): the installed
// test decides whether its characters join the drawing's.
void CharacterRecogniser::addStandAloneWords(const MI_CharBox* boxes, int count, std::vector<MI_CharBox>& strings)
{
    const int longest = 8;
    int first = 0;
    while (first < count) {
        int last = first;
        while (last + 1 < count && boxes[last + 1].region == boxes[first].region)
            ++last;
        std::string text;
        std::vector<BasicBox<int>> extents;
        bool oneWord = true;
        for (int i = first; i <= last && oneWord; ++i) {
            const MI_CharBox& box = boxes[i];
            oneWord = box.word == boxes[first].word && box.ch != 0 && box.ch < CharInfoCount;
            if (oneWord && box.ch != ' ') {
                text.push_back(static_cast<char>(box.ch));
                BasicBox<int> extent;
                extent.xMin = box.left;
                extent.xMax = box.right;
                extent.yMin = box.top;
                extent.yMax = box.bottom;
                extents.push_back(extent);
            }
        }
        if (oneWord && text.size() >= 2 && static_cast<int>(text.size()) <= longest
            && mParts.standAloneText(text, extents)) {
            for (int i = first; i <= last; ++i)
                if (boxes[i].ch != ' ')
                    strings.push_back(boxes[i]);
        }
        first = last + 1;
    }
}

int CharacterRecogniser::CcxsClassifying(MI_CharBox* boxes, int nChars, MI_LineBox* lines, int nLines,
                                         const MI_Char_Info* info, const Font_Info* fonts,
                                         const MI_RegionBox* regions, OCR_PhaseType phase)
{
    Talvo::Utils::RecognitionTables* data = tables();
    if (!data || !boxes)
        return 0;
    int count = 0;
    for (int l = 0; l < nLines; ++l) {
        MI_LineBox& line = lines[l];
        if (line.last_ind >= nChars)
            continue;
        for (int i = line.first_ind; i <= line.last_ind; ++i) {
            MI_CharBox& box = boxes[i];
            if (!box.ccx && box.ch != 0) {
                // A letter read inside a line component.
            } else if (box.cont == 0) {
                box.filter.InitEmpty();
                box.filter.Load(".,-='`");
                CalcChar(&box, regions);
            } else if (box.cont == GroupMemberCont) {
                if (box.joined == -1)
                    continue;
                std::list<MI_CharBox*> group;
                std::set<int> seen;
                int at = i;
                while (at >= 0 && at < nChars && seen.insert(at).second) {
                    const int next = boxes[at].joined;
                    group.push_back(&boxes[at]);
                    boxes[at].joined = -1;
                    at = next;
                }
                if (group.size() >= 2)
                    CalcJoinedChar(group, line);
            } else {
                box.filter.InitAllValues();
                CalcChar(&box, regions);
            }
            ClassifiedLetter classified{boxes, i, line, regions};
            Talvo::Rules::runEach(kClassifiedLetterRules, classified);
        }
    }
    SplitWideGlyphs(boxes, nChars, regions);
    for (int l = 0; l < nLines; ++l) {
        MI_LineBox& line = lines[l];
        if (line.last_ind >= nChars)
            continue;
        const bool textRegion = regions[line.region].type == 0;
        if (textRegion) {
            SetSubChars_pos_in_line(boxes, &line);
            Get_PostOCR_LineInfo(&line, boxes, info);
            Text_LineRulesBasedPostProcess(&line, boxes, data->mCharRules);
            Text_LinePostProcess(&line, boxes);
        } else {
            Grap_LinePostProcess(&line, boxes);
        }

        for (int i = line.first_ind; i <= line.last_ind; ++i) {
            MI_CharBox& box = boxes[i];
            if (box.ch != 0 && box.ch != ' ') {
                box.pos_in_line = CalcStyle(&box, fonts);
                ++count;
                if (box.ch == '@')
                    continue;
            } else if (box.ch == 0) {
                if (!box.pieces)
                    continue;
                for (MI_SubCharBox* piece = box.pieces; piece; piece = piece->next) {
                    piece->pos_in_line = CalcStyle(piece, box.bold, fonts);
                    ++count;
                }
            }
            if (!box.ccx || !mParts.image || phase == OCR_Phase2)
                continue;
            Image::CcxGroupId target = Image::GraphicsCharacters;
            if (phase == OCR_Phase1)
                target = textRegion ? Image::TextCharacters : Image::GraphicsCharacters;
            else if (static_cast<int>(phase) == 0)
                target = Image::TextCharacters;
            mParts.image->moveCCX(box.ccx, target);
        }
    }
    return count;
}

namespace {

// "'X' -> 'A' 'B'": a box's code before a cut and its pieces' codes.
std::string cutWords(unsigned char before, const MI_CharBox& box)
{
    std::string words = std::string("'") + static_cast<char>(before ? before : '?') + "' ->";
    for (const MI_SubCharBox* piece = box.pieces; piece; piece = piece->next)
        words += std::string(" '") + static_cast<char>(piece->ch) + "'";
    return words;
}

std::string boxWords(const MI_CharBox& box)
{
    return "box at " + Talvo::Rules::at(box.left, box.top);
}

} // namespace

// A glyph of a drawing cut into two letters, or a letter and its sign, that
// both classifiers read; true when the box was so cut.
struct CharacterRecogniser::GlyphCuts {
    CharacterRecogniser& recogniser;
    MI_CharBox* box;

    bool logged(bool cut) const
    {
        if (cut && Talvo::Rules::loggingRules())
            Talvo::Rules::ruleFired(boxWords(*box), cutWords(box->ccx ? box->ccx->character : 0, *box));
        return cut;
    }
    static bool stackedCapitals(GlyphCuts& s) { return s.logged(s.recogniser.ReadTouchingCapitals(s.box, true)); }
    static bool capitalsSideBySide(GlyphCuts& s) { return s.logged(s.recogniser.ReadTouchingCapitals(s.box, false)); }
    static bool signOnLetter(GlyphCuts& s) { return s.logged(s.recogniser.ReadSignOnLetter(s.box)); }
};

// A glyph of a drawing wider than the page's capitals it reads as, cut into
// two letters; true when the box was so cut.
struct CharacterRecogniser::WideGlyphCuts {
    CharacterRecogniser& recogniser;
    MI_CharBox* box;
    int reference;
    const std::array<int, 26>& narrowest;
    unsigned char previous;
    bool twoWide;

    bool logged(bool cut, unsigned char before) const
    {
        if (cut && Talvo::Rules::loggingRules())
            Talvo::Rules::ruleFired(boxWords(*box), cutWords(before, *box));
        return cut;
    }
    static bool narrowLetterBesideCapital(WideGlyphCuts& s)
    {
        const unsigned char before = s.box->ch;
        return s.logged(s.recogniser.ReadWideGlyph(s.box, s.reference, s.narrowest, s.previous), before);
    }
    static bool condensedCapitals(WideGlyphCuts& s)
    {
        const unsigned char before = s.box->ch;
        return s.twoWide && s.logged(s.recogniser.ReadTouchingCapitals(s.box, false, true), before);
    }
};

namespace {

// The glyph reader's code of a box, which a rule may doubt: settle it, or
// leave it to the filter classifier with what that must confirm.
struct GlyphReading {
    MI_CharBox* box;
    CCX& component;
    bool graphical;
    char code = 0;
    bool settled = false;
    char rare = 0;
    char doubtful = 0;
    bool barredN = false;
    // The rule that left the code to the classifier.
    const char* doubtedBy = nullptr;

    bool doubted()
    {
        doubtedBy = Talvo::Rules::runningRule();
        return true;
    }

    static bool windingEight(GlyphReading& s)
    {
        if (!s.graphical || s.box->cont != 3 || !windingReading(s.code))
            return false;
        s.box->ch = '8';
        s.settled = true;
        if (Talvo::Rules::loggingRules())
            Talvo::Rules::ruleFired(boxWords(*s.box), std::string("'") + s.code + "' -> '8'");
        return true;
    }
    static bool doubtfulInDrawing(GlyphReading& s)
    {
        if (!s.graphical || !isDoubtfulInDrawing(s.code))
            return false;
        s.doubtful = s.code;
        return s.doubted();
    }
    // A scanned H whose bar blurs into its stems reads N too: the filter
    // classifier decides.
    static bool hWithBlurredBar(GlyphReading& s)
    {
        if (!s.graphical || s.code != 'N')
            return false;
        CharBitmap plain(&s.component);
        if (!middleInkIsABar(plain))
            return false;
        s.barredN = true;
        return s.doubted();
    }
    static bool rareSymbol(GlyphReading& s)
    {
        if (!isRareSymbol(s.code))
            return false;
        s.rare = s.code;
        return s.doubted();
    }

    // Logs, under the rule that doubted the code, the code the box ends
    // with when that differs.
    class Outcome {
    public:
        explicit Outcome(const GlyphReading& reading) : mReading(reading) { }
        ~Outcome()
        {
            const GlyphReading& s = mReading;
            if (!s.doubtedBy || !Talvo::Rules::loggingRules() || s.box->ch == static_cast<unsigned char>(s.code))
                return;
            const Talvo::Rules::RunningRule running(s.doubtedBy);
            const std::string after = s.box->ch ? std::string("'") + static_cast<char>(s.box->ch) + "'" : "cut";
            Talvo::Rules::ruleFired(boxWords(*s.box), std::string("'") + s.code + "' -> " + after);
        }
        Outcome(const Outcome&) = delete;
        Outcome& operator=(const Outcome&) = delete;

    private:
        const GlyphReading& mReading;
    };
};

} // namespace

void CharacterRecogniser::CalcChar(MI_CharBox* box, const MI_RegionBox* regions)
{
    Talvo::Utils::RecognitionTables* data = tables();
    if (!box->ccx || !data)
        return;
    CCX& component = *box->ccx;
    CharBitmap G(&component);
    box->steep = G.SlantNormalization();
    // A rare symbol from the glyph reader is kept only when neither the
    // filter classifier alone nor a cut reads the box otherwise.
    const bool graphical = regions && regions[box->region].type != 0;
    static const Talvo::Rules::Rule<GlyphCuts> kGlyphCutRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &GlyphCuts::function},
#include "batch/ocr/GlyphCutRules.def"
    };
    GlyphCuts cuts{*this, box};
    if (graphical && Talvo::Rules::runUntilOneFires(kGlyphCutRules, cuts))
        return;
    static const Talvo::Rules::Rule<GlyphReading> kGlyphReadingRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &GlyphReading::function},
#include "batch/ocr/GlyphReadingRules.def"
    };
    GlyphReading reading{box, component, graphical};
    if (box->pos_in_line != 3) {
        CharBitmap S(&component);
        if (S.columns < 18 && S.rows < 18)
            S.Scale(S.rows < 8 ? 3 : 2);
        char code = 0;
        if (OCR::read_glyph(S, code)) {
            box->ch = static_cast<unsigned char>(code);
            reading.code = code;
            // Unless a rule doubts it, the glyph reader's code stands.
            if (!Talvo::Rules::runUntilOneFires(kGlyphReadingRules, reading) || reading.settled)
                return;
        }
    }
    const GlyphReading::Outcome outcome(reading);
    const char rare = reading.rare;
    const char doubtful = reading.doubtful;
    const bool barredN = reading.barredN;
    G.CalculateCharacter(data->mCharFilterSet.filters.data(), data->mCharFilterSet.GetFilterNum(),
                         data->mHelpFilterSet.filters.data(), data->mHelpFilterSet.GetFilterNum(), &box->filter,
                         box->cont == 0 ? 1 : box->cont, box->pos_in_line, data->mSideFuncTypes,
                         data->mSideFuncMinDistances, data->mCharAttributes);
    const int n = box->filter.Number_of_Elements();
    if (barredN) {
        if (box->filter.IsInFilter('H'))
            box->ch = 'H';
        return;
    }
    if (doubtful && (n == 0 || box->filter.IsInFilter(static_cast<unsigned char>(doubtful)))) {
        box->ch = static_cast<unsigned char>(doubtful);
        return;
    }
    if (n == 1) {
        const char c = box->filter.GetTheFirst_inSet();
        box->ch = static_cast<unsigned char>(c == '!' ? 11 : (c == ';' ? 13 : c));
        return;
    }
    if (rare) {
        box->ch = static_cast<unsigned char>(rare);
        if (!graphical)
            CutTouching(box, G);
        return;
    }
    if (n == 2 && !graphical && box->filter.IsInFilter('1') && box->filter.IsInFilter('l')) {
        box->ch = '@';
        return;
    }
    if (n >= 2) {
        if (box->pos_in_line == 3)
            box->ch = component.width < component.height - 1 ? ',' : '.';
        else
            box->ch = static_cast<unsigned char>(data->mCharCompare.GetTheClosest(G, box->filter, box->steep));
        return;
    }
    box->ch = '@';
    if (!graphical)
        CutTouching(box, G);
}

namespace {

// A small letter, read as l or r (a stroke for l), that with the capital
// before it (read either case) makes a symbol: Al, Cl, Tl; Br, Cr, Fr, Ir,
// Kr, Pr, Sr, Zr.
bool endsSymbolAfter(unsigned char before, char small)
{
    const int capital = std::toupper(before);
    if (before == 0 || capital < 'A' || capital > 'Z')
        return false;
    if (std::strchr("l|1I", small))
        return std::strchr("ACT", capital) != nullptr;
    return small == 'r' && std::strchr("BCFIKPSZ", capital) != nullptr;
}

// A letter read alone, out of its line: its code and the filter
// classifier's readings, and where it stands for the trace.
struct LetterReadAlone {
    char read;
    const CharFilter& filter;
    int x;
    int y;
};

// A small letter drawn as its capital (c, o, s, v, w, x, z): the capital
// when the filter classifier reads that too.
bool capitalOfLookalike(LetterReadAlone& s)
{
    if (s.read == 0 || !std::strchr("cosvwxz", s.read))
        return false;
    const char capital = static_cast<char>(s.read - 'a' + 'A');
    if (!s.filter.IsInFilter(capital))
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired("letter at " + Talvo::Rules::at(s.x, s.y),
                                std::string("'") + s.read + "' -> '" + capital + "'");
    s.read = capital;
    return true;
}

const Talvo::Rules::Rule<LetterReadAlone> kLettersReadAloneRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/ocr/LettersReadAloneRules.def"
};

// The code of a letter read alone at (x, y), after its rules.
char readAlone(char read, const CharFilter& filter, int x, int y)
{
    LetterReadAlone state{read, filter, x, y};
    Talvo::Rules::runEach(kLettersReadAloneRules, state);
    return state.read;
}

// A letter on a line being read: its strokes and the lines leaving it, the
// ink read as the letter, and the readings of both classifiers.
struct LetterReading {
    const LetterOnLine& letter;
    LetterOnLine whole;
    char read = 0;
    const CharFilter* filter = nullptr;

    std::string letterWords() const { return "letter at " + Talvo::Rules::at(letter.box.xMin, letter.box.yMin); }
};

// A line that carries a stem of an N is the letter's ink.
bool stemInALine(LetterReading& s)
{
    const int stem = LineStandingForStem(s.letter);
    if (stem < 0)
        return false;
    s.whole.strokes.push_back(s.letter.leaving[static_cast<size_t>(stem)]);
    s.whole.leaving.erase(s.whole.leaving.begin() + stem);
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(s.letterWords(), "line " + std::to_string(stem) + " -> stem of the letter");
    return true;
}

// An N the feature reader misses stands when N is among the classifier's
// readings and the strokes hold its falling diagonal and a stem: the line
// touching it may have taken the other stem or cut it short, and the
// classifier reads a thin N as M or H too.
bool nFromItsStrokes(LetterReading& s)
{
    if ((s.read >= 'A' && s.read <= 'Z') || !s.filter->IsInFilter('N') || !StrokesDrawPartOfN(s.letter))
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(s.letterWords(), std::string("'") + (s.read ? s.read : '?') + "' -> 'N'");
    s.read = 'N';
    return true;
}

// A bold H the classifiers miss: its strokes, two uprights and the bar.
bool hFromItsStrokes(LetterReading& s)
{
    if ((s.read >= 'A' && s.read <= 'Z') || !StrokesDrawH(s.letter))
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(s.letterWords(), std::string("'") + (s.read ? s.read : '?') + "' -> 'H'");
    s.read = 'H';
    return true;
}

enum LetterReadingRow {
#define TALVO_RULE(name, order, function, meaning, test) name##Row,
#include "batch/ocr/LetterReadingRules.def"
};

const Talvo::Rules::Rule<LetterReading> kLetterReadingRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/ocr/LetterReadingRules.def"
};

} // namespace

unsigned char CharacterRecogniser::ReadLetterOnLine(const CCX& component, const LetterOnLine& letter,
                                                    BasicBox<int>& extent)
{
    Talvo::Utils::RecognitionTables* data = tables();
    if (!data)
        return 0;
    LetterReading reading{letter, letter};
    Talvo::Rules::runRow(kLetterReadingRules[StemInALineRow], reading);
    const LetterOnLine& whole = reading.whole;
    const CharBitmap glyph = GlyphOfLetter(component, whole, extent);
    if (glyph.rows < 8 || glyph.columns < 4)
        return 0;
    CharFilter filter;
    char read = ReadBothWays(glyph, NumOfContours(component, extent), filter);
    // A ring's shape is an O's already: the feature reader need only agree.
    if (letter.ring)
        return read != 0 && std::strchr("Oo0", read) ? 'O' : 0;
    // A small letter drawn as its capital is that capital on a line.
    read = readAlone(read, filter, extent.xMin, extent.yMin);
    reading.read = read;
    reading.filter = &filter;
    for (LetterReadingRow row : {NFromItsStrokesRow, HFromItsStrokesRow})
        if (Talvo::Rules::runRow(kLetterReadingRules[row], reading))
            return static_cast<unsigned char>(reading.read);
    // Only a capital that no stroke of a line reads as, confirmed by both
    // classifiers.
    const auto confirmed = [](char code, const CharFilter& both) {
        return code >= 'A' && code <= 'Z' && code != 'I' && both.IsInFilter(code);
    };
    if (confirmed(read, filter))
        return static_cast<unsigned char>(read);
    // A blob whose stroke a line ran into lost that stroke's ink with the
    // line's: read again with the ink where the line ends.
    if (!letter.strokes.empty() || letter.leaving.empty())
        return 0;
    BasicBox<int> wholeExtent;
    const CharBitmap wholeGlyph = GlyphOfLetter(component, BlobWithLineEnds(component, letter), wholeExtent);
    if (wholeGlyph.rows < 8 || wholeGlyph.columns < 4)
        return 0;
    read = readAlone(ReadBothWays(wholeGlyph, NumOfContours(component, wholeExtent), filter), filter, wholeExtent.xMin,
                     wholeExtent.yMin);
    if (!confirmed(read, filter))
        return 0;
    extent = wholeExtent;
    return static_cast<unsigned char>(read);
}

char CharacterRecogniser::ReadBothWays(const CharBitmap& glyph, int contours, CharFilter& filter)
{
    Talvo::Utils::RecognitionTables* data = tables();
    filter.InitAllValues();
    if (!data)
        return 0;
    CharBitmap S(glyph);
    if (S.columns < 18 && S.rows < 18)
        S.Scale(S.rows < 8 ? 3 : 2);
    char read = 0;
    if (!OCR::read_glyph(S, read))
        read = 0;
    CharBitmap G(glyph);
    G.SlantNormalization();
    G.CalculateCharacter(data->mCharFilterSet.filters.data(), data->mCharFilterSet.GetFilterNum(),
                         data->mHelpFilterSet.filters.data(), data->mHelpFilterSet.GetFilterNum(), &filter, contours, 0,
                         data->mSideFuncTypes, data->mSideFuncMinDistances, data->mCharAttributes);
    return read;
}

namespace {

// A to Z, whatever the locale.
bool isCapital(unsigned char c)
{
    return c >= 'A' && c <= 'Z';
}

} // namespace

// One piece of a glyph cut across at a line: its first and last line along
// the cut direction, its reading and its page box.
struct CutPiece {
    int first, last;
    char code;
    BasicBox<int> box;
};

namespace {

// Hangs the two pieces from the box in their order.
void hangPieces(MI_CharBox* box, const CutPiece (&halves)[2])
{
    MI_SubCharBox* first = new MI_SubCharBox;
    MI_SubCharBox* second = new MI_SubCharBox;
    MI_SubCharBox* pieces[2] = {first, second};
    for (int k = 0; k < 2; ++k) {
        MI_SubCharBox& piece = *pieces[k];
        piece.top = static_cast<unsigned short>(halves[k].box.yMin);
        piece.bottom = static_cast<unsigned short>(halves[k].box.yMax);
        piece.left = static_cast<unsigned short>(halves[k].box.xMin);
        piece.right = static_cast<unsigned short>(halves[k].box.xMax);
        piece.ch = static_cast<unsigned char>(halves[k].code);
        piece.filter.InitEmpty();
        piece.filter.Add(piece.ch);
    }
    first->next = second;
    box->ch = 0;
    box->pieces = first;
}

// The longest run of ink down one column of the glyph.
int longestInkRun(const CharBitmap& g, int x)
{
    int longest = 0, run = 0;
    for (int y = 0; y < g.rows; ++y) {
        run = g.cells[static_cast<size_t>(x)][static_cast<size_t>(y)] > 0.5f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

} // namespace

bool CharacterRecogniser::ReadCutPieces(const CCX& component, const CharBitmap& whole, bool stacked, int cut,
                                        int shortest[2], CutPiece (&halves)[2])
{
    const int along = stacked ? whole.rows : whole.columns;
    const int across = stacked ? whole.columns : whole.rows;
    halves[0] = {0, cut - 1, 0, {}};
    halves[1] = {cut + 1, along - 1, 0, {}};
    for (int k = 0; k < 2; ++k) {
        CutPiece& half = halves[k];
        const int length = half.last - half.first + 1;
        if (length < 1)
            return false;
        CharBitmap glyph(stacked ? length : across, stacked ? across : length);
        for (int a = half.first; a <= half.last; ++a)
            for (int c = 0; c < across; ++c) {
                const int x = stacked ? c : a - half.first, y = stacked ? a - half.first : c;
                glyph.cells[static_cast<size_t>(x)][static_cast<size_t>(y)] =
                    whole.cells[static_cast<size_t>(stacked ? c : a)][static_cast<size_t>(stacked ? a : c)];
            }
        const int left = glyph.Erase_LeftZeroColums();
        const int right = glyph.Erase_RightZeroColums();
        const int top = glyph.Erase_TopZeroRows();
        const int bottom = glyph.Erase_BottomZeroRows();
        if (glyph.rows < 8 || glyph.columns < shortest[k])
            return false;
        const int x0 = component.xmin + (stacked ? 0 : half.first);
        const int y0 = component.ymin + (stacked ? half.first : 0);
        half.box.xMin = x0 + left;
        half.box.xMax = x0 + (stacked ? whole.columns : length) - 1 - right;
        half.box.yMin = y0 + top;
        half.box.yMax = y0 + (stacked ? length : whole.rows) - 1 - bottom;
        CharFilter filter;
        const char read = ReadBothWays(glyph, NumOfContours(component, half.box), filter);
        // A bold H whose bar the filter classifier takes for the diagonal of
        // an N: the glyph reader's H stands when the middle ink is a bar.
        const bool barredH = read == 'H' && filter.IsInFilter('N') && middleInkIsABar(glyph);
        // An upright stroke cut from a letter may keep a nick of that letter's
        // ink that the filter classifier takes for another sign.
        const bool stroke = read != 0 && std::strchr("|l1", read) && isSolidUprightBar(glyph);
        if (read == 0 || !(filter.IsInFilter(read) || barredH || stroke))
            return false;
        // Read alone, out of its line: a small letter drawn as its capital
        // (the O of a touching OH) is that capital.
        half.code = readAlone(read, filter, half.box.xMin, half.box.yMin);
    }
    return true;
}

bool CharacterRecogniser::ReadTouchingCapitals(MI_CharBox* box, bool stacked, bool twoWide)
{
    if (!box->ccx)
        return false;
    const CCX& component = *box->ccx;
    CharBitmap whole(box->ccx);
    // Along: the direction the two letters follow each other; across: the other.
    const int along = stacked ? whole.rows : whole.columns;
    const int across = stacked ? whole.columns : whole.rows;
    const auto ink = [&whole, stacked](int a, int c) {
        const int x = stacked ? c : a, y = stacked ? a : c;
        return whole.cells[static_cast<size_t>(x)][static_cast<size_t>(y)] > 0.5f;
    };
    // Two letters long and one across; each half at least 8 rows and 4
    // columns, as a letter read on a line. Side by side: two capitals of one
    // height, together 1.6 to 2.8 times as wide as high.
    if (stacked) {
        if (along < 16 || across < 4 || 10 * along < 18 * across || 10 * along > 36 * across)
            return false;
    } else if (across < 8 || along < 16 || (!twoWide && 10 * along < 16 * across) || 10 * along > 28 * across) {
        return false;
    }
    // The cut: the line of least ink in the middle fifth, nearest the middle.
    int cut = -1, least = across + 1;
    for (int a = along * 2 / 5; a <= along * 3 / 5; ++a) {
        int count = 0;
        for (int c = 0; c < across; ++c)
            count += ink(a, c) ? 1 : 0;
        if (count < least || (count == least && std::abs(2 * a - along) < std::abs(2 * cut - along))) {
            least = count;
            cut = a;
        }
    }
    const int shortest = stacked ? 8 : 4;
    if (cut < shortest || along - cut - 1 < shortest)
        return false;
    int columns[2] = {4, 4};
    CutPiece halves[2];
    if (!ReadCutPieces(component, whole, stacked, cut, columns, halves))
        return false;
    // Side by side, a letter of one shape in both cases (c, o, s) as high
    // as the glyph is its capital.
    if (!stacked)
        for (CutPiece& half : halves)
            if (capitalShaped(half.code)
                && 4 * (half.box.yMax - half.box.yMin + 1) >= 3 * across)
                half.code = static_cast<char>(std::toupper(static_cast<unsigned char>(half.code)));
    for (const CutPiece& half : halves)
        if (half.code < 'A' || half.code > 'Z' || half.code == 'I')
            return false;
    // Side by side, the halves are one letter high each: two capitals of a
    // label, not the parts of one wide letter.
    if (!stacked)
        for (const CutPiece& half : halves)
            if (4 * (half.box.yMax - half.box.yMin + 1) < 3 * across)
                return false;
    hangPieces(box, halves);
    return true;
}

bool CharacterRecogniser::ReadSignOnLetter(MI_CharBox* box)
{
    if (!box->ccx)
        return false;
    const CCX& component = *box->ccx;
    CharBitmap whole(box->ccx);
    SignOnLetter sign;
    if (!FindSignOnLetter(whole, sign))
        return false;
    const auto onPage = [&component](const BasicBox<int>& cells) {
        BasicBox<int> page = cells;
        page.xMin += component.xmin;
        page.xMax += component.xmin;
        page.yMin += component.ymin;
        page.yMax += component.ymin;
        return page;
    };
    // A glyph both classifiers read as a capital stays whole.
    CharFilter filter;
    const char read = ReadBothWays(whole, NumOfContours(component, CharBoxGeometry::boxOf(*box)), filter);
    if (isCapital(static_cast<unsigned char>(read)) && filter.IsInFilter(read))
        return false;
    BasicBox<int> extent;
    const CharBitmap letter = LetterBesideSign(whole, sign, extent);
    if (letter.rows < 8 || letter.columns < 4)
        return false;
    CutPiece pieces[2] = {{0, 0, 0, onPage(extent)}, {0, 0, sign.sign, onPage(sign.box)}};
    pieces[0].code = readAlone(ReadBothWays(letter, NumOfContours(component, pieces[0].box), filter), filter,
                               pieces[0].box.xMin, pieces[0].box.yMin);
    if (!isCapital(static_cast<unsigned char>(pieces[0].code)) || pieces[0].code == 'I'
        || !filter.IsInFilter(pieces[0].code))
        return false;
    hangPieces(box, pieces);
    return true;
}

bool CharacterRecogniser::ReadWideGlyph(MI_CharBox* box, int reference, const std::array<int, 26>& peers,
                                        unsigned char before)
{
    if (!box->ccx || reference <= 0)
        return false;
    const CCX& component = *box->ccx;
    CharBitmap whole(box->ccx);
    const int along = whole.columns, across = whole.rows;
    const int extra = along - reference;
    if (across < 8 || extra < 2)
        return false;
    // The narrow letter stands at one side (side 0: left) and is about as
    // wide as the glyph is wider than its reading; the cut is the column of
    // least ink around that width, on the side a stroke stands upright.
    CutPiece best[2];
    int bestMiss = INT_MAX;
    for (int side = 0; side < 2; ++side) {
        int stroke = 0;
        for (int k = 0; k < extra && k < along; ++k)
            stroke = std::max(stroke, longestInkRun(whole, side == 0 ? k : along - 1 - k));
        if (3 * stroke < 2 * across)
            continue;
        // Where the two strokes run into one, the columns hold about as much
        // ink each: the one nearest the expected gap is taken.
        const int from = std::max(1, extra / 2), to = std::min(extra + extra / 2, along - 2);
        std::vector<int> counts;
        int least = across + 1;
        for (int k = from; k <= to; ++k) {
            const int a = side == 0 ? k : along - 1 - k;
            int count = 0;
            for (int c = 0; c < across; ++c)
                count += whole.cells[static_cast<size_t>(a)][static_cast<size_t>(c)] > 0.5f ? 1 : 0;
            counts.push_back(count);
            least = std::min(least, count);
        }
        int cut = -1;
        for (int k = from; k <= to; ++k)
            if (10 * (counts[static_cast<size_t>(k - from)] - least) <= across
                && (cut < 0 || std::abs(k - (extra - 1)) < std::abs(cut - (extra - 1))))
                cut = k;
        if (cut < 0)
            continue;
        cut = side == 0 ? cut : along - 1 - cut;
        // The narrow letter may be a single stroke two columns wide.
        int shortest[2] = {side == 0 ? 2 : 4, side == 0 ? 4 : 2};
        CutPiece halves[2];
        if (!ReadCutPieces(component, whole, false, cut, shortest, halves))
            continue;
        const CutPiece& broad = halves[side == 0 ? 1 : 0];
        const CutPiece& narrow = halves[side == 0 ? 0 : 1];
        const int broadWidth = broad.box.xMax - broad.box.xMin + 1;
        const int narrowWidth = narrow.box.xMax - narrow.box.xMin + 1;
        // A capital drawn elsewhere on the page, as wide as there, beside a
        // narrower letter or stroke. A capital not drawn elsewhere is held to
        // the reference width, and only after the small letter that ends the
        // symbol begun by the letter before the glyph (the l of Cl, the r of
        // Br): a stroke on its own may be the capital's own stem drawn wide.
        if (broad.code < 'A' || broad.code > 'Z' || broad.code == 'I'
            || !(std::isalnum(narrow.code) || narrow.code == '|') || narrowWidth >= broadWidth)
            continue;
        const int drawn = peers[static_cast<size_t>(broad.code - 'A')];
        if (drawn == 0 && (side != 0 || !endsSymbolAfter(before, narrow.code)))
            continue;
        const int peer = drawn > 0 ? drawn : reference;
        if (10 * std::abs(broadWidth - peer) > peer)
            continue;
        const int miss = std::abs(broadWidth - peer);
        if (miss < bestMiss) {
            bestMiss = miss;
            best[0] = halves[0];
            best[1] = halves[1];
        }
    }
    if (bestMiss == INT_MAX)
        return false;
    hangPieces(box, best);
    return true;
}

bool CharacterRecogniser::CutTouching(MI_CharBox* box, CharBitmap& normalised)
{
    Talvo::Utils::RecognitionTables* data = tables();
    if (!box->ccx || !data || box->cont == 0 || box->right - box->left < 8)
        return false;
    CCX& component = *box->ccx;
    CharBitmap& G = normalised;
    CharBitmap O(&component);
    Projection normalisedProjection(G.CalcANDX_Projection());
    Projection original(O.CalcANDX_Projection());
    if (G.columns <= 0 || O.columns <= 0 || normalisedProjection.get()[0].value >= G.rows
        || original.get()[0].value >= O.rows)
        return false;
    const bool cutOriginal = Sholud_Cut_Original(original.get(), O, normalisedProjection.get(), G);
    MI_SubCharBox* chain = cutOriginal ? SegmentCCX(component, component.xmin, component.ymin, O, original.get(), 0,
                                                    0, segmentTablesOf(*data))
                                       : SegmentCCX(component, component.xmin, component.ymin, G,
                                                    normalisedProjection.get(), 0, 0, segmentTablesOf(*data));
    if (!chain)
        return false;
    box->ch = 0;
    box->pieces = chain;
    return true;
}

void CharacterRecogniser::SplitWideGlyphs(MI_CharBox* boxes, int nChars, const MI_RegionBox* regions)
{
    static const Talvo::Rules::Rule<WideGlyphCuts> kWideGlyphRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &WideGlyphCuts::function},
#include "batch/ocr/WideGlyphRules.def"
    };
    if (!regions)
        return;
    const auto candidate = [regions](const MI_CharBox& b) {
        return b.ccx && !b.pieces && b.cont != 0 && b.cont != GroupMemberCont && regions[b.region].type != 0;
    };
    for (int i = 0; i < nChars; ++i) {
        MI_CharBox& box = boxes[i];
        const char code = static_cast<char>(box.ch);
        const int w = widthOf(box), h = heightOf(box);
        // A glyph read as a stroke though about as wide as high is no stroke.
        const bool broadStroke = code != 0 && std::strchr("|l1", code) != nullptr && 3 * w >= 2 * h;
        if (!candidate(box) || !(isCapital(box.ch) || code == '@' || isRareSymbol(code) || broadStroke))
            continue;
        // The capitals of the label's height elsewhere on the page: the
        // narrowest of each letter, and all of them.
        std::array<int, 26> narrowest{};
        std::vector<int> capitals;
        // With them the letters of one shape in both cases read small (c,
        // o, s) on the capitals' height: capitals too.
        std::vector<int> letters;
        for (int k = 0; k < nChars; ++k) {
            const MI_CharBox& other = boxes[k];
            if (k == i || !candidate(other) || 5 * std::abs(heightOf(other) - h) > h)
                continue;
            if (capitalShaped(static_cast<char>(other.ch)))
                letters.push_back(widthOf(other));
            if (!isCapital(other.ch) || other.ch == 'I')
                continue;
            int& least = narrowest[static_cast<size_t>(other.ch - 'A')];
            least = least == 0 ? widthOf(other) : std::min(least, widthOf(other));
            capitals.push_back(widthOf(other));
            letters.push_back(widthOf(other));
        }
        if (capitals.empty())
            continue;
        std::sort(capitals.begin(), capitals.end());
        std::sort(letters.begin(), letters.end());
        const int same = isCapital(box.ch) ? narrowest[static_cast<size_t>(box.ch - 'A')] : 0;
        const int reference = same > 0 ? same : capitals[capitals.size() / 2];
        // Two of the page's narrower capitals wide: where every drawing of
        // this letter is such a pair, its own width is no measure.
        const int narrow = letters[letters.size() / 4];
        const bool twoWide =
            isCapital(box.ch) && letters.size() >= 4 && 10 * w >= 18 * narrow && 10 * w <= 23 * narrow;
        if (20 * w < 23 * reference && !twoWide)
            continue;
        // Before the first piece stands the nearest box to its left on the
        // label's line.
        unsigned char previous = 0;
        int nearest = h / 2 + 1;
        for (int k = 0; k < nChars; ++k) {
            const MI_CharBox& before = boxes[k];
            if (k != i && before.region == box.region && before.right < box.left && before.bottom >= box.top
                && before.top <= box.bottom && box.left - before.right < nearest) {
                nearest = box.left - before.right;
                previous = before.ch;
            }
        }
        // Failing a narrow letter beside a capital, a capital two of the
        // page's capitals wide is two capitals touching side by side.
        WideGlyphCuts cuts{*this, &box, reference, narrowest, previous, twoWide};
        if (!Talvo::Rules::runUntilOneFires(kWideGlyphRules, cuts))
            continue;
        // A stroke is the l of Al, Cl or Tl after its capital (read either
        // case before the line pass), else an I, as the line pass settles a
        // stroke box.
        for (MI_SubCharBox* piece = box.pieces; piece; piece = piece->next) {
            if (std::strchr("l|1I", piece->ch))
                piece->ch = previous != 0 && std::strchr("ACGT", std::toupper(previous)) ? 'l' : 'I';
            piece->filter.InitEmpty();
            piece->filter.Add(piece->ch);
            previous = piece->ch;
        }
    }
}

bool CharacterRecogniser::Sholud_Cut_Original(const AND_X_Proj_vector* projection, const CharBitmap& glyph,
                                              const AND_X_Proj_vector* normalisedProjection,
                                              const CharBitmap& normalisedGlyph)
{
    if (projection[0].value != normalisedProjection[0].value)
        return projection[0].value < normalisedProjection[0].value;
    if (projection[0].index == normalisedProjection[0].index)
        return true;
    const long long original = projection[0].index - glyph.columns / 2;
    const long long normalised = normalisedProjection[0].index - normalisedGlyph.columns / 2;
    return original * original <= normalised * normalised;
}

MI_SubCharBox* CharacterRecogniser::CalcTouchingJoined(const CCX& upper, const CCX& lower, CharBitmap& joined)
{
    Talvo::Utils::RecognitionTables* data = tables();
    if (!data || joined.columns <= 0)
        return nullptr;
    CharBitmap O(joined);
    Projection original(O.CalcANDX_Projection());
    joined.SlantNormalization();
    Projection normalised(joined.CalcANDX_Projection());
    if (joined.columns <= 0 || normalised.get()[0].value >= joined.rows || original.get()[0].value >= O.rows)
        return nullptr;
    const int x0 = std::min(upper.xmin, lower.xmin);
    const int y0 = std::min(upper.ymin, lower.ymin);
    if (Sholud_Cut_Original(original.get(), O, normalised.get(), joined))
        return SegmentJointCCXs(upper, lower, x0, y0, O, original.get(), 0, 0, segmentTablesOf(*data));
    return SegmentJointCCXs(upper, lower, x0, y0, joined, normalised.get(), 0, 0, segmentTablesOf(*data));
}

void CharacterRecogniser::CalcJoinedChar(std::list<MI_CharBox*> group, const MI_LineBox& line)
{
    Talvo::Utils::RecognitionTables* data = tables();
    if (group.size() < 2 || !data)
        return;
    for (MI_CharBox* member : group)
        if (!member->ccx)
            return;
    std::list<CharBitmap> glyphs;
    std::list<BasicPoint<int>> corners;
    for (MI_CharBox* member : group) {
        glyphs.emplace_back(member->ccx);
        corners.emplace_back(member->ccx->xmin, member->ccx->ymin);
    }
    CharBitmap J(glyphs, corners);
    if (group.size() >= 3) {
        bool first = true;
        for (MI_CharBox* member : group) {
            member->ch = first ? '%' : 0;
            first = false;
        }
        return;
    }
    MI_CharBox* a = group.front();
    MI_CharBox* b = group.back();
    MI_CharBox& L = a->top > b->top ? *a : *b;
    MI_CharBox& U = &L == a ? *b : *a;
    const int Uw = widthOf(U), Uh = heightOf(U), Lw = widthOf(L), Lh = heightOf(L);
    const float Ua = static_cast<float>(Uw) / static_cast<float>(Uh);
    const float La = static_cast<float>(Lw) / static_cast<float>(Lh);
    const int gap = L.top - U.bottom;
    const auto name = [&L](unsigned char code) {
        L.ch = code;
        L.filter.InitEmpty();
        L.filter.Add(code);
    };
    const auto cutOrFail = [&]() {
        L.pieces = CalcTouchingJoined(*U.ccx, *L.ccx, J);
        L.ch = L.pieces ? 0 : '@';
    };
    if (U.bottom < L.top) {
        U.ch = ' ';
        if (Ua > 2.2f && La > 2.2f && static_cast<int>(1.2 * Lw) >= Uw) {
            name('=');
        } else if (Uh > 2 * Lh && Ua > 0.5f) {
            if (Lw < static_cast<int>(0.75 * Uw))
                name('?');
            else
                L.ch = 12;
        } else if (Uh > 2 * Lh) {
            name('!');
        } else if (static_cast<int>(2.5 * Uh) < Lh && L.bottom > line.base_line
                   && std::abs(L.bottom - line.bottom) < std::abs(L.bottom - line.base_line)
                   && L.left + Lw / 2 < U.left) {
            name('j');
        } else if (Lh < static_cast<int>(2.1 * Uh) || static_cast<int>(1.8 * Uh) < gap || 3 * Uw < Lw) {
            if (2 * Uh >= Lh && static_cast<int>(1.5 * Uw) >= Lh && static_cast<int>(1.5 * Lw) >= Uh)
                name(':');
            else if (static_cast<int>(1.5 * Uw) >= Lw && Ua <= 1.8f && La < 1.0f && static_cast<int>(1.5 * Uh) < Lh)
                name(';');
            else if (J.columns > 8)
                cutOrFail();
            else
                L.ch = '@';
        } else {
            name('i');
        }
        return;
    }
    L.filter.InitAllValues();
    const float steep = J.SlantNormalization();
    L.steep = U.steep = steep;
    J.CalculateCharacter(data->mCharFilterSet.filters.data(), data->mCharFilterSet.GetFilterNum(),
                         data->mHelpFilterSet.filters.data(), data->mHelpFilterSet.GetFilterNum(), &L.filter, 2, 0,
                         data->mSideFuncTypes, data->mSideFuncMinDistances, data->mCharAttributes);
    const int n = L.filter.Number_of_Elements();
    if (n == 1)
        L.ch = static_cast<unsigned char>(L.filter.GetTheFirst_inSet());
    else if (n > 1 || J.columns < 9)
        L.ch = '@';
    else
        cutOrFail();
    U.ch = ' ';
}

void CharacterRecogniser::Calc_Char_fontSize(MI_CharBox* boxes, int n, const FilterSet& lineFilters) const
{
    const int resolution = mParts.image ? mParts.image->getResolution() : 300;
    const int filterCount = lineFilters.GetFilterNum();
    const auto filterOf = [&](unsigned char code) {
        int k = 0;
        while (k < filterCount && !lineFilters.filters[static_cast<size_t>(k)].IsInFilter(code))
            ++k;
        return k;
    };
    int previousSize = 6;
    short previousRegion = -1;
    for (int start = 0; start < n;) {
        int end = start;
        while (end + 1 < n && boxes[end + 1].word == boxes[start].word)
            ++end;
        long long sum = 0;
        int measured = 0;
        const auto measure = [&](unsigned char code, int top, int bottom) {
            const int k = filterOf(code);
            const int h = bottom - top;
            if (k == 5)
                sum += 100 * h / 53;
            else if (k == 6 || k == 7)
                sum += 100 * h / 79;
            else if (k == 8)
                sum += h;
            else
                return;
            ++measured;
        };
        for (int i = start; i <= end; ++i) {
            const MI_CharBox& b = boxes[i];
            if (b.ch == 0) {
                for (const MI_SubCharBox* p = b.pieces; p; p = p->next)
                    measure(p->ch, p->top, p->bottom);
            } else if (b.ch != ' ' && b.pos_in_line != 1 && b.pos_in_line != 2) {
                measure(b.ch, b.top, b.bottom);
            }
        }
        int size;
        if (measured > 0)
            size = static_cast<int>(static_cast<double>(sum) / measured + 0.5) * 72 / resolution;
        else
            size = boxes[start].region == previousRegion ? previousSize : 6;
        for (int i = start; i <= end; ++i) {
            MI_CharBox& b = boxes[i];
            if (b.ch == 0) {
                for (MI_SubCharBox* p = b.pieces; p; p = p->next)
                    p->font_size = static_cast<short>(size);
            } else if (b.ch != ' ') {
                b.font_size = static_cast<short>(size);
            }
        }
        previousSize = size;
        previousRegion = boxes[start].region;
        start = end + 1;
    }
}

signed char CharacterRecogniser::CalcStyle(const MI_CharBox* box, const Font_Info* fonts)
{
    return styleOf(box->pos_in_line, box->ch, box->steep, box->bold, fonts);
}

signed char CharacterRecogniser::CalcStyle(const MI_SubCharBox* piece, float bold, const Font_Info* fonts)
{
    return styleOf(piece->pos_in_line, piece->ch, piece->steep, bold + 0.1f, fonts);
}

int CharacterRecogniser::Get_CharsMax_Height() const
{
    int highest = 0;
    if (!mParts.image)
        return 0;
    Image::CcxGroupIdIter it(Image::Characters);
    for (mParts.image->first(it); it.holder; mParts.image->next(it))
        if (const CCX* c = mParts.image->getCcx(it))
            highest = std::max(highest, static_cast<int>(c->height));
    return highest;
}
