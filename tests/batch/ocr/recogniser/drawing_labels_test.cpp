// Atom labels of rendered drawings: the character components of each
// drawing of the committed bench set (the components its truth table calls
// characters) go through the page structure and the recogniser in one
// graphical region, and every label must come out as one word holding
// exactly its text. Classification is taken from the truth here, so a
// failure is the recogniser's own.

#include <gtest/gtest.h>

#include "TouchingLetters.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PageFixtures.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/ocr/CharacterRecogniser.h"
#include "batch/ocr/PageStructure.h"
#include "batch/ocr/TouchingCharacters.h"
#include "batch/ocr/support/GlyphComponents.h"
#include "batch/settings/RecognitionRules.h"

using namespace ocrtest;

namespace {

const std::string kSmoke = std::string(TALVO_SOURCE_DIR) + "/tests/data/bench/smoke/";
const std::string kLabels = std::string(TALVO_SOURCE_DIR) + "/tests/data/ocr/labels/";

// One truth character component: its box and the atom it belongs to.
struct TruthChar {
    BasicBox<int> box;
    int atom = -1;
    char c = 0;
};

// base: the drawing's path without its extension.
std::vector<TruthChar> truthChars(const std::string& base)
{
    std::vector<TruthChar> chars;
    std::ifstream in(base + ".cc.tsv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int x0, y0, x1, y1, pixels;
        std::string kind, reference;
        if (!(fields >> x0 >> y0 >> x1 >> y1 >> pixels >> kind >> reference) || kind != "char")
            continue;
        const size_t colon = reference.find(':');
        if (reference[0] != 'a' || colon == std::string::npos || colon + 1 >= reference.size())
            continue;
        TruthChar t;
        t.box = box(x0, y0, x1, y1);
        t.atom = std::stoi(reference.substr(1, colon - 1));
        t.c = reference[colon + 1];
        chars.push_back(t);
    }
    return chars;
}

// The truth labels, each its characters from left to right.
std::map<int, std::string> labelsOf(std::vector<TruthChar> chars)
{
    std::stable_sort(chars.begin(), chars.end(),
                     [](const TruthChar& a, const TruthChar& b) { return a.box.xMin < b.box.xMin; });
    std::map<int, std::string> labels;
    for (const TruthChar& t : chars)
        labels[t.atom] += t.c;
    return labels;
}

// The drawing's character components in one graphical region, read by the
// recogniser; the words of the region as texts, keyed by their atom (the
// atom of their first box, -1 when none).
struct DrawingLabels {
    std::vector<CCX> components;
    std::vector<int> atomOf; // per kept component
    Image::CcxImage image;
    TinyLayout tiny;
    PageStructure structure;
    Talvo::Utils::RecognitionTables tables;
    MI_Char_Info info[CharInfoCount];
    Font_Info fonts[CharInfoCount];
    // Strokes of the truth letter 'l' are filed as lines, as the
    // classification files a thin upright stroke, moved by these pixels.
    bool strokesAsLines = false;
    int strokeShiftX = 0;
    int strokeShiftY = 0;
    // Line components of the drawing (bonds, with any letter ink touching
    // them), filed as graphics; letters on them are looked for.
    std::vector<CCX> lines;
    // Specks of a speckled page, filed as noise.
    std::vector<CCX> specks;
    // The letter boxes whose strokes the page structure took out of a line.
    std::vector<BasicBox<int>> strokesTaken;

    bool read(const std::string& base, std::multimap<int, std::string>& words)
    {
        std::vector<CCX> all = GlyphTest::componentsFromFile(base + ".png");
        const std::vector<TruthChar> truth = truthChars(base);
        if (all.empty() || truth.empty())
            return false;
        for (CCX& c : all) {
            const BasicBox<int> own = box(c.xmin, c.ymin, c.xmin + c.width - 1, c.ymin + c.height - 1);
            for (const TruthChar& t : truth)
                if (std::abs(t.box.xMin - own.xMin) <= 1 && std::abs(t.box.yMin - own.yMin) <= 1
                    && std::abs(t.box.xMax - own.xMax) <= 1 && std::abs(t.box.yMax - own.yMax) <= 1) {
                    components.push_back(c);
                    atomOf.push_back(t.atom);
                    break;
                }
        }
        if (components.size() != truth.size())
            return false;
        std::vector<char> stroke(components.size(), 0);
        for (size_t k = 0; k < components.size(); ++k) {
            CCX& c = components[k];
            for (const TruthChar& t : truth)
                if (strokesAsLines && t.c == 'l' && t.box.xMin == c.xmin && t.box.yMin == c.ymin) {
                    stroke[k] = 1;
                    c.Move(c.xmin + strokeShiftX, c.ymin + strokeShiftY);
                }
        }
        return recognise(stroke, words);
    }

    // Glyphs of a drawing, one atom each, set in a row 40 pixels apart (a
    // glyph of several components keeps their places).
    bool readGlyphs(const std::vector<std::vector<std::string>>& glyphs, std::multimap<int, std::string>& words)
    {
        for (size_t k = 0; k < glyphs.size(); ++k) {
            std::vector<CCX> parts = GlyphTest::componentsFromAscii(glyphs[k]);
            if (parts.empty())
                return false;
            const int dx = 20 + 40 * static_cast<int>(k) - parts.front().xmin, dy = 20 - parts.front().ymin;
            for (CCX& part : parts) {
                part.Move(part.xmin + dx, part.ymin + dy);
                components.push_back(part);
                atomOf.push_back(static_cast<int>(k));
            }
        }
        return recognise(std::vector<char>(components.size(), 0), words);
    }

    // stroke: per component, whether it is filed as a line.
    bool recognise(const std::vector<char>& stroke, std::multimap<int, std::string>& words)
    {
        tiny.graphic(box(0, 0, 3999, 3999));
        image.Init(nullptr);
        for (CCX& c : components) {
            tiny.graphicLetter(box(c.xmin, c.ymin, c.xmin + c.width - 1, c.ymin + c.height - 1));
            image.addCCX(c);
        }
        for (CCX& c : lines)
            image.addCCX(c);
        for (CCX& c : specks)
            image.addCCX(c);
        image.finishCcxRegistration();
        for (size_t k = 0; k < components.size() + lines.size() + specks.size(); ++k) {
            CCX* placed = image.getCcxAt(static_cast<int>(k));
            placed->regionKind = 1;
            if (k >= components.size() + lines.size())
                image.move(placed, Image::NoiseObjects);
            else if (k >= components.size())
                image.move(placed, Image::Graphics);
            else if (stroke[k])
                image.move(placed, Image::Lines);
            else
                placed->CalcChar();
        }
        if (!loadTables(tables)
            || !CharacterRecogniser::getConfig(dataPath("OCR_LineConf.txt").c_str(),
                                               dataPath("OCR_FontConf.txt").c_str(), info, fonts))
            return false;
        OcrPageLinks parts;
        parts.image = &image;
        parts.layout = &tiny.layout();
        CharacterRecogniser recogniser(parts);
        recogniser.setTables(&tables);
        const LetterOnLineReader noLetters = [](CCX&, const LetterOnLine&, BasicBox<int>&) {
            return static_cast<unsigned char>(0);
        };
        const LetterStrokeTaker takeStrokes = [this](CCX&, const BasicBox<int>& letter) {
            strokesTaken.push_back(letter);
        };
        if (!createNewPageStructure(&image, &tiny.layout(), structure, false, OCR_Phase1,
                                    lines.empty() ? LetterOnLineReader() : noLetters, takeStrokes))
            return false;
        recogniser.CcxsClassifying(structure.boxes.data(), static_cast<int>(structure.boxes.size()),
                                   structure.lines.data(), static_cast<int>(structure.lines.size()), info, fonts,
                                   structure.regions.data(), OCR_Phase1);
        std::string text;
        int atom = -2;
        std::uintptr_t word = 0;
        const auto flush = [&]() {
            if (atom != -2)
                words.emplace(atom, text);
            text.clear();
        };
        for (const MI_CharBox& b : structure.boxes) {
            if (atom == -2 || wordNumber(b) != word) {
                flush();
                word = wordNumber(b);
                atom = -1;
                for (size_t k = 0; k < components.size(); ++k)
                    if (components[k].xmin == b.left && components[k].ymin == b.top)
                        atom = atomOf[k];
            }
            if (b.ch == 0)
                for (const MI_SubCharBox* p = b.pieces; p; p = p->next)
                    text += static_cast<char>(p->ch);
            else if (b.ch != ' ')
                text += static_cast<char>(b.ch);
        }
        flush();
        return true;
    }
};

// The words read for one atom label, joined by |.
std::string wordsAt(const std::multimap<int, std::string>& words, int atom)
{
    const auto range = words.equal_range(atom);
    std::string found;
    for (auto it = range.first; it != range.second; ++it)
        found += (found.empty() ? "" : "|") + it->second;
    return found;
}

// Sans-serif capitals 24 rows high with three-pixel stems, for labels whose
// letters touch.
const std::vector<std::string>& cGlyph()
{
    static const std::vector<std::string> rows = {
        "....#########...", "..############..", ".####.......###.", "###...........##", "###.............",
        "###.............", "###.............", "###.............", "###.............", "###.............",
        "###.............", "###.............", "###.............", "###.............", "###.............",
        "###.............", "###.............", "###.............", "###.............", "###...........##",
        ".####.......###.", "..############..", "....#########...", "................"};
    return rows;
}

const std::vector<std::string>& nGlyph()
{
    static const std::vector<std::string> rows = {
        "####..........##", "#####.........##", "######........##", "###.###.......##", "###..###......##",
        "###...###.....##", "###....###....##", "###.....###...##", "###......###..##", "###.......###.##",
        "###........#####", "###.........####", "###..........###", "###...........##", "###...........##",
        "###...........##", "###...........##", "###...........##", "###...........##", "###...........##",
        "###...........##", "###...........##", "###...........##", "................"};
    return rows;
}

const std::vector<std::string>& hGlyph()
{
    static const std::vector<std::string> rows = [] {
        std::vector<std::string> h;
        for (int y = 0; y < 24; ++y)
            h.push_back(y == 11 || y == 12 ? "###############" : "###.........###");
        return h;
    }();
    return rows;
}

// The letter before, then an upright stroke whose ink meets the H's left stem
// in joinedRows rows at each end (an l run into the H of ClH).
std::vector<std::string> strokeTouchingH(const std::vector<std::string>& before, int joinedRows)
{
    std::vector<std::string> label;
    for (int y = 0; y < 24; ++y) {
        const bool joined = y < joinedRows || y >= 24 - joinedRows;
        label.push_back(before[static_cast<size_t>(y)] + "....###" + (joined ? '#' : '.')
                        + hGlyph()[static_cast<size_t>(y)]);
    }
    return label;
}

} // namespace

TEST(DrawingLabels, EachLabelIsOneWordReadExactly)
{
    const std::vector<std::string> molecules = {
        "aminocyclohexanol-trans",
        "bromonitrophenol",
        "chloroaniline",
        "chloromenthol",
        "hydroxyethyltrimethylammonium",
        "ibuprofen-s",
        "methylanisate",
        "naphthamide",
        "phenylpropanolamine",
        "trifluoromethylpyridinamine",
    };
    std::vector<std::string> drawings;
    for (const char* style : {"-bw", "-colour"})
        for (const std::string& molecule : molecules)
            drawings.push_back(molecule + style);
    int labels = 0, read = 0;
    for (const std::string& stem : drawings) {
        DrawingLabels page;
        std::multimap<int, std::string> words;
        ASSERT_TRUE(page.read(kSmoke + stem, words)) << stem;
        for (const auto& label : labelsOf(truthChars(kSmoke + stem))) {
            ++labels;
            const std::string found = wordsAt(words, label.first);
            if (found == label.second)
                ++read;
            EXPECT_EQ(label.second, found) << stem << " atom " << label.first;
        }
    }
    std::cout << "labels read " << read << " of " << labels << "\n";
}

// A drawing whose NH is written downwards (N over H) and whose S the glyph
// reader takes for a 5: the two stacked letters stay two words, which the
// page strings pair, and the lone 5 of a label reads S.
TEST(DrawingLabels, StackedLettersStayTwoWordsAndALoneFiveReadsS)
{
    DrawingLabels page;
    std::multimap<int, std::string> words;
    ASSERT_TRUE(page.read(kLabels + "pubchem.200-5310170-labels", words));
    struct Case {
        int atom;
        const char* words;
    };
    const Case cases[] = {{0, "S"}, {1, "O"}, {2, "O"}, {3, "N|H"}, {4, "N"}, {5, "N"}};
    for (const Case& c : cases) {
        const std::string found = wordsAt(words, c.atom);
        EXPECT_EQ(c.words, found) << "atom " << c.atom;
    }
}

namespace {

// Each glyph, drawn as an atom label of its own, reads as the text.
void expectEachReads(const std::vector<std::vector<std::string>>& glyphs, const std::string& text)
{
    DrawingLabels page;
    std::multimap<int, std::string> words;
    ASSERT_TRUE(page.readGlyphs(glyphs, words));
    for (int atom = 0; atom < static_cast<int>(glyphs.size()); ++atom) {
        const std::string found = wordsAt(words, atom);
        EXPECT_EQ(text, found) << "glyph " << atom;
    }
}

} // namespace

// S labels of 150-dpi scans as binarised: the blur leaves both ends flat, so
// both gaps run out of the letter and the glyph reader answers *; the
// filter classifier reads them S.
TEST(DrawingLabels, ScannedSWithOpenEndsReadsS)
{
    const std::vector<std::vector<std::string>> glyphs = {
        {"..#####..", ".#######.", ".##......", "###......", "###......", ".####....", "..#####..", "....####.",
         "......###", "......###", "......###", ".#######.", ".######.."},
        {"..#####.", ".######.", "###.....", "###.....", ".##.....", ".####...", "..#####.", "....####", "......##",
         "......##", "......##", ".#######", ".######."},
        {"..####..", "######..", "##......", "##......", "###.....", "####....", ".#####..", "....###.", ".....###",
         "......##", ".....###", ".######.", ".#####.."},
    };
    expectEachReads(glyphs, "S");
}

// The C and l of NaCl in a caption set with negative tracking touch: the
// glyph reader answers '#' for the pair, and the rare symbol is cut into the
// C and the stroke the line's context later reads l; kept as it reads, it
// would stand.
TEST(DrawingLabels, ARareSymbolFromTheGlyphReaderIsCheckedByACut)
{
    std::vector<CCX> parts = GlyphTest::componentsFromFile(std::string(TALVO_SOURCE_DIR)
                                                           + "/tests/data/ocr/captions/tracked-caption.png");
    CCX* pair = nullptr;
    for (CCX& part : parts)
        if (part.xmin == 571 && part.ymin == 118)
            pair = &part;
    ASSERT_NE(nullptr, pair);
    Talvo::Utils::RecognitionTables tables;
    ASSERT_TRUE(loadTables(tables));
    for (bool off : {false, true}) {
        Talvo::Rules::enableAllRules();
        if (off)
            Talvo::Rules::disableRule("RareSymbol");
        CharacterRecogniser recogniser{OcrPageLinks()};
        recogniser.setTables(&tables);
        MI_CharBox b = charBox(pair->xmin, pair->ymin, pair->width, pair->height, 0);
        b.ccx = pair;
        b.filter.InitAllValues();
        MI_RegionBox text;
        recogniser.CalcChar(&b, &text);
        std::string read;
        if (b.ch == 0)
            for (const MI_SubCharBox* piece = b.pieces; piece; piece = piece->next)
                read += static_cast<char>(piece->ch);
        else
            read = std::string(1, static_cast<char>(b.ch));
        dispose_SubCharBoxes(&b, 1);
        EXPECT_EQ(off ? "#" : "C|", read) << (off ? "the rule off" : "the rule on");
    }
    Talvo::Rules::enableAllRules();
}

CcxVectorShape strokeOf(int x1, int y1, int x2, int y2)
{
    CcxVectorShape s;
    s.first = BasicPoint<int>(x1, y1);
    s.second = BasicPoint<int>(x2, y2);
    s.length = s.first.distance(s.second);
    s.width = 3;
    return s;
}

// An N of `stem`-pixel stems and a `diagonal`-pixel diagonal from the top
// left to the bottom right, width x height.
std::vector<std::string> drawnN(int width, int height, int stem, int diagonal)
{
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row(static_cast<size_t>(width), '.');
        for (int x = 0; x < stem; ++x) {
            row[static_cast<size_t>(x)] = '#';
            row[static_cast<size_t>(width - 1 - x)] = '#';
        }
        const int centre = stem / 2 + y * (width - stem) / (height - 1);
        for (int x = centre - diagonal / 2; x < centre - diagonal / 2 + diagonal; ++x)
            if (x >= 0 && x < width)
                row[static_cast<size_t>(x)] = '#';
        rows.push_back(row);
    }
    return rows;
}

// Letters found on lines, read from their ink and strokes: an N whose right
// stem runs on into a bond, so that the stem is the line's vector; an N
// whose right stem a line took half of; a bold H with the diagonal of the N
// under it in its lower half. Each reads only while its rule is on.
TEST(DrawingLabels, LettersOnLinesReadFromTheirStrokes)
{
    Talvo::Utils::RecognitionTables tables;
    ASSERT_TRUE(loadTables(tables));
    std::vector<std::string> hOverN;
    for (int y = 0; y < 24; ++y)
        hOverN.push_back(y == 11 || y == 12 ? "###############" : "###.........###");
    for (int y = 14; y < 24; ++y)
        hOverN[static_cast<size_t>(y)][static_cast<size_t>(3 + (y - 14) * 9 / 10)] = '#';
    struct Case {
        const char* rule;
        std::vector<std::string> glyph;
        std::vector<CcxVectorShape> strokes;
        std::vector<CcxVectorShape> leaving;
        char read;
    };
    const Case cases[] = {
        {"StemInALine", drawnN(16, 24, 3, 3), {strokeOf(1, 23, 1, 0), strokeOf(1, 0, 14, 23)},
         {strokeOf(14, 23, 15, -30)}, 'N'},
        {"NFromItsStrokes", drawnN(16, 24, 2, 2), {strokeOf(1, 23, 1, 0), strokeOf(1, 0, 14, 23)},
         {strokeOf(14, 23, 14, 12)}, 'N'},
        {"HFromItsStrokes", hOverN, {strokeOf(1, 0, 1, 23), strokeOf(1, 11, 13, 11), strokeOf(13, 0, 13, 23)}, {},
         'H'},
    };
    for (const Case& c : cases) {
        std::vector<CCX> parts = GlyphTest::componentsFromAscii(c.glyph);
        ASSERT_EQ(1u, parts.size()) << c.rule;
        LetterOnLine letter;
        letter.box = box(0, 0, parts[0].width - 1, parts[0].height - 1);
        letter.strokes = c.strokes;
        letter.leaving = c.leaving;
        for (bool off : {false, true}) {
            Talvo::Rules::enableAllRules();
            if (off)
                Talvo::Rules::disableRule(c.rule);
            Talvo::Rules::FiredRuleLog fired;
            const Talvo::Rules::FiredRuleSink sink(&fired);
            CharacterRecogniser recogniser{OcrPageLinks()};
            recogniser.setTables(&tables);
            BasicBox<int> extent;
            const unsigned char read = recogniser.ReadLetterOnLine(parts[0], letter, extent);
            EXPECT_EQ(off ? 0 : c.read, read) << c.rule << (off ? ", off" : "");
            const bool named = std::any_of(fired.begin(), fired.end(), [&c](const Talvo::Rules::FiredRule& rule) {
                return rule.rule == c.rule && rule.object == "letter at (0, 0)";
            });
            EXPECT_EQ(!off, named) << c.rule;
        }
    }
    Talvo::Rules::enableAllRules();
}

// Small subscript 8s of repeated groups, (CF2)8: the glyph reader takes
// such an 8 for an s; its two closed holes make it an 8.
TEST(DrawingLabels, SmallEightWithTwoHolesReadsEight)
{
    const std::vector<std::vector<std::string>> glyphs = {
        {"..#####..", ".##...##.", "##.....##", "##.....##", "###....##", ".###..##.", "..####...", "...####..",
         ".##..###.", "##....###", "##.....##", "##.....##", ".##...##.", "..#####.."},
    };
    expectEachReads(glyphs, "8");
}

// O labels of 150-dpi drawings whose ring the bond leaving them broke or
// thinned at the top or bottom: the glyph reader takes them for a u or an
// n; the filter classifier reads them O.
TEST(DrawingLabels, ScannedOWithAGapInItsRingReadsO)
{
    const std::vector<std::vector<std::string>> glyphs = {
        {".....##.#...", "..##.######.", ".###....###.", ".##......###", "###.......##", "##........##", "##........##",
         "##........##", "##........##", ".##.......##", ".###.....###", "..####.####.", "...#######.."},
        {".......#....", "...#######..", "..###...###.", ".##......###", ".##.......##", ".##.......##", "###.......##",
         "###.......##", ".##.......##", ".##.......##", ".###.....###", "..##....###.", "..##.#####..",
         ".....####..."},
        {"...#######..", "..##....###.", ".##......##.", ".##.......##", ".#........##", "##........##", "##........##",
         ".#........##", ".##.......##", ".##......##.", "..##....###.", "...##.####.."},
    };
    expectEachReads(glyphs, "O");
}

// H labels of 150-dpi scans whose bar blurred into the stems at one end:
// the glyph reader takes them for an N, the filter classifier keeps H. The
// Ns of the same scans, whose diagonal crosses the middle, stay N.
TEST(DrawingLabels, ScannedHWithABlurredBarReadsH)
{
    const std::vector<std::vector<std::string>> hs = {
        {"##........", "##......##", "##......##", "##......##", "###.....##", "###.#..###", "##########",
         "##......##", "##......##", "##......##", "##......##", "##......##", "#........."},
        {".#.........", ".#.......##", ".##......##", "##.......##", ".##.....###", ".###.######", ".##########",
         ".##.....###", ".#.......##", "##.......##", "##.......##", "##.......##", ".#........."},
        {"##......##", "##......##", "##......##", "##......##", "###....###", "##########", "##.....###",
         "##......##", "##......##", "##......##", "##......##", "........##", ".........#"},
    };
    expectEachReads(hs, "H");
    const std::vector<std::vector<std::string>> ns = {
        {".#........", "###.....##", "####....##", "####....##", "####....##", "##..#...##", "##..##..##",
         "##..###.##", "##...##.##", "##....####", "##....####", "##.....###", "##.....###"},
        {"###.....##", "####....##", "####....##", "#####...##", "##.##...##", "##..##..##", "##..##..##",
         "##...#####", "##....####", "##....####", "##.....###", "##......##"},
    };
    expectEachReads(ns, "N");
}

// The l of Cl drawn into the bond that leaves it, a pixel or two right of
// the C: the l is read from the line's ink beside the C and its strokes are
// taken out of the line, so that they make no bond; a line starting farther
// away holds no l and keeps its strokes. A worn C the classifier reads L is
// the C before that l.
TEST(DrawingLabels, AnLInTheBondAfterACReadsWithIt)
{
    const std::vector<std::string> c = {".....###.", "...######", ".###....#", ".##......", "###......",
                                        "###......", "##.......", "##.......", "###......", ".##......",
                                        ".###.....", "..###.##.", "...######"};
    // A 150-dpi scanned C whose top arm runs flat, which the glyph reader
    // takes for an r before the filter classifier reads it C.
    const std::vector<std::string> flatC = {"..######.", ".########", "###......", "##.......", "##.......",
                                            "##.......", "##.......", "##.......", "##.......", "##.......",
                                            "###......", ".#######.", "..######."};
    // An upright stroke 13 rows tall with a bond rising to the right from
    // its top.
    std::vector<std::string> line(19, std::string(7, '.'));
    for (int y = 6; y <= 18; ++y)
        line[static_cast<size_t>(y)][0] = '#';
    for (int k = 1; k <= 6; ++k)
        line[static_cast<size_t>(6 - k)][static_cast<size_t>(k)] = '#';
    struct Case {
        const char* what;
        int gap; // blank columns between the C and the stroke
        const char* label;
        const std::vector<std::string>* glyph;
        const char* off; // a rule switched off, or null
    };
    // A worn 150-dpi C whose bottom arm hangs down at its end: neither
    // reader reads it C, the filter classifier takes it for an L.
    const std::vector<std::string> wornC = {"..######", ".#######", "###.....", "###.....", "##......",
                                            "##......", "##......", "##......", "##......", "##......",
                                            ".###....", "..######", ".....###"};
    const Case cases[] = {
        {"one blank column", 1, "Cl", &c, nullptr},
        {"two blank columns", 2, "Cl", &c, nullptr},
        {"right against the C", 0, "Cl", &c, nullptr},
        {"a C width away", 9, "C", &c, nullptr},
        {"a flat C first read r", 1, "Cl", &flatC, nullptr},
        {"a worn C the classifier reads L", 1, "Cl", &wornC, nullptr},
        {"one blank column, the rule off", 1, "C", &c, "LetterAfterCapital"},
        {"one blank column, another rule off", 1, "Cl", &c, "LettersOnLines"},
        {"a worn C, the C of Cl off", 1, "LI", &wornC, "CapitalOfCl"},
    };
    for (const Case& k : cases) {
        Talvo::Rules::enableAllRules();
        if (k.off)
            Talvo::Rules::disableRule(k.off);
        Talvo::Rules::FiredRuleLog fired;
        const Talvo::Rules::FiredRuleSink sink(&fired);
        DrawingLabels page;
        std::vector<CCX> parts = GlyphTest::componentsFromAscii(line);
        ASSERT_EQ(1u, parts.size()) << k.what;
        // The C's box runs from (20, 20) to (28, 32); the stroke stands on
        // its baseline.
        parts.front().Move(29 + k.gap, 14);
        page.lines.push_back(parts.front());
        std::multimap<int, std::string> words;
        ASSERT_TRUE(page.readGlyphs({*k.glyph}, words)) << k.what;
        const std::string found = wordsAt(words, 0);
        EXPECT_EQ(k.label, found) << k.what;
        // The flat C's r is left to the filter classifier, which reads C.
        const auto doubted = std::remove_if(fired.begin(), fired.end(), [](const Talvo::Rules::FiredRule& rule) {
            return rule.rule == "DoubtfulInDrawing";
        });
        EXPECT_EQ(k.glyph == &flatC ? 1 : 0, fired.end() - doubted) << k.what;
        fired.erase(doubted, fired.end());
        // The capital the classifiers read c, or L when worn, becomes the C
        // before its l.
        const auto capital = std::stable_partition(
            fired.begin(), fired.end(), [](const Talvo::Rules::FiredRule& rule) { return rule.rule != "CapitalOfCl"; });
        const bool repaired = std::string(k.label) == "Cl" && k.glyph != &flatC;
        EXPECT_EQ(repaired ? 1 : 0, fired.end() - capital) << k.what;
        if (repaired && capital != fired.end()) {
            EXPECT_EQ(k.glyph == &wornC ? "'L' -> 'C'" : "'c' -> 'C'", capital->change) << k.what;
        }
        fired.erase(capital, fired.end());
        if (std::string(k.label).size() == 2) {
            ASSERT_EQ(1u, page.strokesTaken.size()) << k.what;
            const BasicBox<int>& l = page.strokesTaken.front();
            EXPECT_EQ(29 + k.gap, l.xMin) << k.what;
            EXPECT_EQ(20, l.yMin) << k.what;
            EXPECT_EQ(32, l.yMax) << k.what;
            // The rule names itself, the line and the letter it read.
            ASSERT_EQ(1u, fired.size()) << k.what;
            EXPECT_EQ("LetterAfterCapital", fired[0].rule) << k.what;
            EXPECT_EQ(0u, fired[0].object.find("line ")) << k.what;
            EXPECT_EQ(0u, fired[0].change.find("ink -> 'l' after box ")) << k.what << ": " << fired[0].change;
        } else {
            EXPECT_TRUE(page.strokesTaken.empty()) << k.what;
            EXPECT_TRUE(fired.empty()) << k.what;
        }
    }
    Talvo::Rules::enableAllRules();
}

// A speckled 150-dpi Cl whose C lost the end of its top arm, the l its own
// stroke beside it: the filter classifier reads the C as L, and "Li" would
// stand as an element. An L has no ink right of its stem at the top, so the
// capital stays C. A true L stays L.
TEST(DrawingLabels, AWornCReadAsLKeepsTheInkOfItsTopArm)
{
    const std::vector<std::vector<std::string>> cl = {
        {"..#####....##", ".###.......##", "##.........##", "##.........##", "##.........##", "##.........##",
         "##.........##", "##.........##", "##.........##", "##.........##", ".##........##", "..########.##",
         "...######..##"},
    };
    expectEachReads(cl, "Cl");
    const std::vector<std::vector<std::string>> l = {
        {"##......", "##......", "##......", "##......", "##......", "##......", "##......", "##......",
         "##......", "##......", "##......", "########", "########"},
    };
    expectEachReads(l, "L");
}

// The r of Br drawn into the bond that leaves it on a 150-dpi scan: the
// stem is read from the line's ink beside the B, and the B with it, and the
// stem's strokes are taken out of the line; a line leaving the B at full
// height holds no r.
TEST(DrawingLabels, AnRInTheBondAfterABReadsWithIt)
{
    const std::vector<std::string> b = {"######...", "#######..", "##...###.", "##....##.", "##...###.",
                                        "#######..", "#######..", "##...###.", "##....##.", "##....###",
                                        "##...###.", "#######..", ".#####..."};
    // An upright stroke from row top to 18 with a bond rising to the right
    // from its top to row 0.
    const auto line = [](int top) {
        std::vector<std::string> rows(19, std::string(12, '.'));
        for (int y = top; y <= 18; ++y)
            rows[static_cast<size_t>(y)][0] = '#';
        for (int k = 1; k <= top; ++k)
            rows[static_cast<size_t>(top - k)][static_cast<size_t>(k)] = '#';
        return rows;
    };
    struct Case {
        const char* what;
        int top; // the stroke's first row; the B spans rows 6 to 18
        const char* label;
    };
    const Case cases[] = {
        {"an r of x-height", 10, "Br"},
        {"an r whose arm rises higher", 9, "Br"},
        {"a stroke as tall as the B", 6, ""},
    };
    for (const Case& k : cases) {
        DrawingLabels page;
        std::vector<CCX> parts = GlyphTest::componentsFromAscii(line(k.top));
        ASSERT_EQ(1u, parts.size()) << k.what;
        // The B's box runs from (20, 20) to (28, 32); the stroke starts a
        // blank column right of it and stands on its baseline.
        parts.front().Move(30, 14);
        page.lines.push_back(parts.front());
        std::multimap<int, std::string> words;
        ASSERT_TRUE(page.readGlyphs({b}, words)) << k.what;
        const std::string found = wordsAt(words, 0);
        if (*k.label) {
            EXPECT_EQ(k.label, found) << k.what;
            ASSERT_EQ(1u, page.strokesTaken.size()) << k.what;
            EXPECT_EQ(30, page.strokesTaken.front().xMin) << k.what;
            EXPECT_EQ(32, page.strokesTaken.front().yMax) << k.what;
        } else {
            EXPECT_EQ(std::string::npos, found.find('r')) << k.what << ": " << found;
            EXPECT_TRUE(page.strokesTaken.empty()) << k.what;
        }
    }
}

// A bond broken by a lost pixel right after its label (a speckled 150-dpi
// drawing): the stub left beside the N stands where a minus would, but the
// bond goes on a pixel past it, so the stub is no sign. Without specks on
// the page the same stroke is a minus drawn close to its bond.
TEST(DrawingLabels, AStubOfABondBrokenBesideALetterIsNoSign)
{
    const std::vector<std::string> drawing = {
        "###.....##......................", "###.....##.................#####", "####....##............#####.....",
        "##.##...##.......#####..........", "##.##...##.####.#...............", "##..##..##......................",
        "##..##..##......................", "##...##.##......................", "##....#.##......................",
        "##....####......................", "##.....###......................", "##......##......................",
        ".#......##......................"};
    struct Case {
        const char* what;
        bool bond;
        bool speckled;
        const char* label;
    };
    const Case cases[] = {
        {"the bond beyond the stub", true, true, "N"},
        {"the stub alone", false, true, "N-"},
        {"no specks on the page", true, false, "N-"},
    };
    for (const Case& k : cases) {
        const char* what = k.what;
        const bool bond = k.bond;
        std::vector<std::string> rows = drawing;
        if (!bond)
            for (std::string& row : rows)
                row.replace(16, std::string::npos, row.size() - 16, '.');
        DrawingLabels page;
        std::vector<char> stroke;
        for (CCX& part : GlyphTest::componentsFromAscii(rows)) {
            // The N at columns 0 to 9, the stub at 11 to 14 filed as a
            // line, the bond from column 16 on filed as graphics.
            const int column = part.xmin;
            part.Move(part.xmin + 20, part.ymin + 20);
            if (column >= 16) {
                page.lines.push_back(part);
                continue;
            }
            page.components.push_back(part);
            page.atomOf.push_back(0);
            stroke.push_back(column > 9 ? 1 : 0);
        }
        ASSERT_EQ(2u, page.components.size()) << what;
        if (k.speckled)
            for (int i = 0; i < 20; ++i) {
                std::vector<CCX> speck = GlyphTest::componentsFromAscii({"#"});
                speck.front().Move(100 + 7 * i, 100 + 5 * (i % 3));
                page.specks.push_back(speck.front());
            }
        std::multimap<int, std::string> words;
        ASSERT_TRUE(page.recognise(stroke, words)) << what;
        EXPECT_EQ(k.label, wordsAt(words, 0)) << what;
    }
}

// A label written downwards whose two capitals touch on a 150-dpi scan (N
// over H, H over N): one component, which the glyph reader alone takes
// for a K, an L or an h. It is read as two pieces, the upper one first. An
// N standing on a blob no classifier reads stays one box.
TEST(DrawingLabels, TouchingStackedCapitalsReadAsTwoPieces)
{
    const std::vector<std::string> nOverH1 = {
        "###.....##", "###.....##", "####....##", ".####...##", "##.###..##", "##..##..##", "##..##..##",
        "##....####", "##....####", "##....####", ".#.....###", ".#......##", ".#........", "#........#",
        "##.......#", "##......##", "##......##", "##......##", "##......##", "##########", "#####.####",
        "##......##", "##......##", "##......##", "##......##", "##......##", ".#........"};
    const std::vector<std::string> nOverH2 = {
        "##......##", "###.....##", "####....##", "####....##", "#####...##", "##..##..##", "##..##..##",
        "##...#####", "##....####", "##....####", "##....####", "##.....###", "#.......#.", "#.........",
        "##.......#", "##......##", "##......##", "##......##", "##......##", "##########", "##########",
        "##......##", "##......##", "##......##", "##......##", "##......##"};
    const std::vector<std::string> hOverN = {
        "##.......##", "##.......##", "##.......##", "##......###", "###.....##.", "###########", "#####.#####",
        "###......##", "##.......##", "##......###", "##.......#.", ".#.......##", ".........#.", ".........#.",
        ".##......#.", "####....##.", ".###....###", ".####....#.", ".#..##...#.", ".#...#...##", "##...##..##",
        "##....####.", ".#....####.", ".##....###.", "###....###.", ".#......##."};
    std::vector<std::string> nOnBlob(nOverH1.begin(), nOverH1.begin() + 13);
    for (int row = 0; row < 13; ++row)
        nOnBlob.push_back("##########");

    DrawingLabels page;
    std::multimap<int, std::string> words;
    ASSERT_TRUE(page.readGlyphs({nOverH1, nOverH2, hOverN, nOnBlob}, words));
    const char* expected[] = {"NH", "NH", "HN"};
    for (int atom = 0; atom < 3; ++atom) {
        const std::string found = wordsAt(words, atom);
        EXPECT_EQ(expected[atom], found) << "glyph " << atom;
    }
    for (const MI_CharBox& b : page.structure.boxes) {
        if (b.left != page.components[3].xmin || b.top != page.components[3].ymin)
            continue;
        EXPECT_NE(0, b.ch);
        EXPECT_EQ(nullptr, b.pieces);
    }
    // The pieces cover the halves, the upper one first.
    for (const MI_CharBox& b : page.structure.boxes) {
        if (b.left != page.components[0].xmin || b.top != page.components[0].ymin)
            continue;
        ASSERT_NE(nullptr, b.pieces);
        ASSERT_NE(nullptr, b.pieces->next);
        EXPECT_EQ(b.top, b.pieces->top);
        EXPECT_LT(b.pieces->bottom, b.pieces->next->top);
        EXPECT_EQ(b.bottom, b.pieces->next->bottom);
    }
}

// A serif NH whose N and H join at their top serifs: one component two
// letters wide, which the glyph reader alone takes for a w or a W. It is
// read as two pieces, the left one first.
TEST(DrawingLabels, TouchingCapitalsSideBySideReadAsTwoPieces)
{
    const std::vector<std::string>& nBesideH = serifNBesideH();
    DrawingLabels page;
    std::multimap<int, std::string> words;
    ASSERT_TRUE(page.readGlyphs({nBesideH}, words));
    EXPECT_EQ("NH", wordsAt(words, 0));
    for (const MI_CharBox& b : page.structure.boxes) {
        if (b.left != page.components[0].xmin || b.top != page.components[0].ymin)
            continue;
        ASSERT_NE(nullptr, b.pieces);
        ASSERT_NE(nullptr, b.pieces->next);
        EXPECT_EQ(b.left, b.pieces->left);
        EXPECT_LT(b.pieces->right, b.pieces->next->left);
        EXPECT_EQ(b.right, b.pieces->next->right);
    }
}

// Serif labels: the glyph reader takes the F for an r, which the filter
// classifier does not keep; the r of Br it keeps.
TEST(DrawingLabels, SerifCapitalsTheGlyphReaderTakesForSmallLetters)
{
    struct Case {
        const char* drawing;
        int atom;
        const char* words;
    };
    const Case cases[] = {
        {"egfr-ZINC03815360-serif300", 17, "F"},
        {"egfr-ZINC03815360-serif300", 10, "NH"},
        {"egfr-ZINC03815185-serif300", 6, "Br"},
        {"egfr-ZINC03815185-serif300", 13, "S"},
    };
    for (const Case& c : cases) {
        DrawingLabels page;
        std::multimap<int, std::string> words;
        ASSERT_TRUE(page.read(kLabels + c.drawing, words)) << c.drawing;
        const std::string found = wordsAt(words, c.atom);
        EXPECT_EQ(c.words, found) << c.drawing << " atom " << c.atom;
    }
}

// The 'l' of Cl filed as a line: beside the C, as tall as it and aligned
// with it, it is read with the C; moved off the C's lines or away from it,
// it stays a line and the C reads alone.
TEST(DrawingLabels, AnUprightStrokeBesideALetterReadsWithIt)
{
    struct Case {
        const char* what;
        int shiftX, shiftY;
        const char* label;
    };
    const Case cases[] = {
        {"beside the C", 0, 0, "Cl"},
        {"half a letter lower", 0, 13, "C"},
        {"a letter width away", 20, 0, "C"},
    };
    for (const Case& c : cases) {
        DrawingLabels page;
        page.strokesAsLines = true;
        page.strokeShiftX = c.shiftX;
        page.strokeShiftY = c.shiftY;
        std::multimap<int, std::string> words;
        ASSERT_TRUE(page.read(kSmoke + "chloroaniline-bw", words)) << c.what;
        std::string found;
        for (const auto& word : words)
            if (!word.second.empty() && word.second[0] == 'C')
                found = word.second;
        EXPECT_EQ(c.label, found) << c.what;
        const CCX* stroke = nullptr;
        for (const CCX& component : page.image.components())
            if (component.width * 3 <= component.height)
                stroke = &component;
        ASSERT_NE(nullptr, stroke) << c.what;
        EXPECT_EQ(std::string(c.label) == "Cl" ? Image::GraphicsCharacters : Image::Lines, stroke->group) << c.what;
    }
}

// The l of a salt's ClH run into the stem of its H: one glyph wider than the
// H drawn alone, which the recogniser read as one capital (the label became
// CH). It is cut into the stroke and an H of the lone H's width, the stroke
// reading l after the C; a lone H of that width stays one glyph. Cases: the
// two stems touching at their ends only, or run together all the way down.
TEST(DrawingLabels, AStrokeTouchingACapitalWiderThanItsPeersReadsAsTwoLetters)
{
    struct Case {
        const char* what;
        int joinedRows; // rows at each end where the stroke meets the stem
    };
    const Case cases[] = {{"touching at the ends", 4}, {"run together", 12}};
    for (const Case& c : cases) {
        DrawingLabels page;
        std::multimap<int, std::string> words;
        ASSERT_TRUE(page.readGlyphs({hGlyph(), strokeTouchingH(cGlyph(), c.joinedRows)}, words)) << c.what;
        std::string found;
        for (const auto& word : words)
            found += (found.empty() ? "" : "|") + word.second;
        EXPECT_EQ("H|ClH", found) << c.what;
    }
}

// The same touching stroke on a page with no other H: the H is held to the
// width of the page's other capitals, but only where the stroke ends the
// symbol begun by the letter before it. After a C it is the l of ClH (the
// label read CH); after an N it is the H's own stem drawn bold, and the NH
// stays NH (a stroke cut off there would read I).
TEST(DrawingLabels, AStrokeTouchingACapitalDrawnNowhereElseReadsAsALetterOnlyAfterItsCapital)
{
    struct Case {
        const char* what;
        const std::vector<std::string>& before;
        int joinedRows;
        const char* label;
    };
    const Case cases[] = {
        {"after a C, touching at the ends", cGlyph(), 4, "ClH"},
        {"after a C, run together", cGlyph(), 12, "ClH"},
        {"after an N, run together", nGlyph(), 12, "NH"},
    };
    for (const Case& c : cases) {
        DrawingLabels page;
        std::multimap<int, std::string> words;
        ASSERT_TRUE(page.readGlyphs({nGlyph(), strokeTouchingH(c.before, c.joinedRows)}, words)) << c.what;
        EXPECT_EQ("N", wordsAt(words, 0)) << c.what;
        EXPECT_EQ(c.label, wordsAt(words, 1)) << c.what;
    }
}

// An OH whose O runs into the H's stem: one glyph two letters wide. Cut at
// its waist, the O alone reads as a small o, as a round letter read out of
// its line does; it is the capital, and the label reads OH.
TEST(DrawingLabels, AnOTouchingItsHReadsAsTwoCapitals)
{
    const std::vector<std::string> o = {
        ".......#####.......", ".....#########.....", "....###.....###....", "...###.......###...",
        "..###.........###..", "..###.........###..", ".###...........###.", ".###...........###.",
        "###.............###", "###.............###", "###.............###", "###.............###",
        "###.............###", "###.............###", ".###...........###.", ".###...........###.",
        "..###.........###..", "..###.........###..", "...###.......###...", "....###.....###....",
        ".....#########.....", ".......#####......."};
    // The O's right side meets the H's left stem over four rows at mid-height.
    std::vector<std::string> oh;
    for (size_t y = 0; y < o.size(); ++y) {
        const bool middle = y >= 9 && y <= 12;
        oh.push_back(o[y] + (middle ? "#" : ".") + (y == 10 || y == 11 ? "#################" : "###...........###"));
    }
    DrawingLabels page;
    std::multimap<int, std::string> words;
    ASSERT_TRUE(page.readGlyphs({oh}, words));
    EXPECT_EQ("OH", wordsAt(words, 0));
}

// A condensed face's CH whose C runs into the H's stem: one glyph two
// letters wide though no wider than high, read as one capital. Where every
// CH on the page so touches, its own letter's width is no measure; two of
// the page's narrower capitals wide, it is cut at its waist and read CH. A
// lone H of that face stays one letter.
TEST(DrawingLabels, CondensedCapitalsTouchingSideBySideReadAsTwo)
{
    struct Case {
        const char* what;
        std::vector<int> joinedRows; // rows where the C's arms meet the stem
        const char* label;
    };
    const Case cases[] = {
        {"arms touching the stem", {1, 2, 20, 21}, "CH"},
        {"top arm touching the stem", {1, 2}, "CH"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ch;
        for (int y = 0; y < 24; ++y) {
            const bool joined =
                std::find(c.joinedRows.begin(), c.joinedRows.end(), y) != c.joinedRows.end();
            std::string row = cGlyph()[static_cast<size_t>(y)];
            if (joined)
                for (size_t x = row.find_last_of('#') + 1; x < row.size(); ++x)
                    row[x] = '#';
            ch.push_back(row + (joined ? "#" : ".") + hGlyph()[static_cast<size_t>(y)]);
        }
        DrawingLabels page;
        std::multimap<int, std::string> words;
        ASSERT_TRUE(page.readGlyphs({cGlyph(), hGlyph(), nGlyph(), hGlyph(), ch}, words)) << c.what;
        std::string found;
        for (const auto& word : words)
            found += (found.empty() ? "" : "|") + word.second;
        EXPECT_EQ(std::string("C|H|N|H|") + c.label, found) << c.what;
    }
}

// A charge drawn touching its letter on a patent drawing: one component,
// which the recogniser read as one wrong glyph (the charge lost with it). The
// letter and the sign are read as two pieces, the sign last and in its own
// box at the upper right. Glyphs whose right arm only looks like a sign
// (the F's top arm) stay whole.
TEST(DrawingLabels, AChargeSignTouchingItsLetterReadsAsLetterAndSign)
{
    // N+ of a 300-dpi patent: the plus's left arm runs into the N's serif.
    const std::vector<std::string> nPlus = {
        "..........................#.....", "..........................#.....", "..........................#.....",
        "..........................#.....", "..........................#.....", "#####.........##################",
        "...###...........#........#.....", "....###..........#........#.....", "....###..........#........#.....",
        "....#.##.........#........#.....", "....#..##........#........#.....", "....#...##.......#..............",
        "....#...###......#..............", "....#....##......#..............", "....#.....##.....#..............",
        "....#......##....#..............", "....#......###...#..............", "....#.......##...#..............",
        "....#........##..#..............", "....#.........##.#..............", "....#..........###..............",
        "....#..........###..............", "....#...........##..............", ".#######.........#.............."};
    // The O of the same drawing with a minus drawn into its ring.
    const std::vector<std::string> oMinus = {
        "......######.............", "....##......##............", "...##........##...........",
        "..##..........###########", ".##............##########",  ".##............##........",
        "##..............##.......", "##..............##.......",  "##..............##.......",
        "##..............##.......", "##..............##.......",  "##..............##.......",
        "##..............##.......", ".##............##........",  ".##............##........",
        "..##..........##.........", "...##........##..........",  "....##......##...........",
        "......######............."};
    const std::vector<std::string> f = {"###############", "...##........##", "...##.........#", "...##.........#",
                                        "...##..........", "...##..........", "...##......#...", "...##......#...",
                                        "...##.....##...", "...#########...", "...##.....##...", "...##......#...",
                                        "...##......#...", "...##..........", "...##..........", "...##..........",
                                        "...##..........", "...##..........", "########......."};
    struct Case {
        const char* what;
        const std::vector<std::string>* glyph;
        const char* text;
        char sign; // the last piece's reading, 0 when the glyph stays whole
        const char* off; // a rule switched off, or null
    };
    // The O beside the minus, read alone, is a small o drawn as its capital.
    const Case cases[] = {
        {"N+", &nPlus, "N+", '+', nullptr},
        {"O-", &oMinus, "O-", '-', nullptr},
        {"F", &f, "F", 0, nullptr},
        {"O-, its small o kept", &oMinus, "@", 0, "CapitalOfLookalike"},
    };
    for (const Case& c : cases) {
        Talvo::Rules::enableAllRules();
        if (c.off)
            Talvo::Rules::disableRule(c.off);
        Talvo::Rules::FiredRuleLog fired;
        const Talvo::Rules::FiredRuleSink sink(&fired);
        DrawingLabels page;
        std::multimap<int, std::string> words;
        ASSERT_TRUE(page.readGlyphs({*c.glyph}, words)) << c.what;
        EXPECT_EQ(c.text, wordsAt(words, 0)) << c.what;
        const auto capital = std::find_if(fired.begin(), fired.end(), [](const Talvo::Rules::FiredRule& rule) {
            return rule.rule == "CapitalOfLookalike";
        });
        if (c.glyph == &oMinus && !c.off) {
            ASSERT_TRUE(capital != fired.end()) << c.what;
            EXPECT_EQ("'o' -> 'O'", capital->change) << c.what;
            EXPECT_EQ(0u, capital->object.find("letter at (")) << c.what;
        }
        const CCX& component = page.components.front();
        for (const MI_CharBox& b : page.structure.boxes) {
            if (b.left != component.xmin || b.top != component.ymin)
                continue;
            if (!c.sign) {
                EXPECT_EQ(nullptr, b.pieces) << c.what;
                continue;
            }
            ASSERT_NE(nullptr, b.pieces) << c.what;
            const MI_SubCharBox* sign = b.pieces->next;
            ASSERT_NE(nullptr, sign) << c.what;
            EXPECT_EQ(nullptr, sign->next) << c.what;
            EXPECT_EQ(c.sign, sign->ch) << c.what;
            // The sign ends the glyph at the right, above the letter's
            // middle; the letter starts it at the left and reaches its
            // bottom.
            EXPECT_EQ(b.right, sign->right) << c.what;
            EXPECT_LT(2 * (sign->top + sign->bottom), 2 * b.top + 2 * b.bottom) << c.what;
            EXPECT_EQ(b.left, b.pieces->left) << c.what;
            EXPECT_EQ(b.bottom, b.pieces->bottom) << c.what;
            EXPECT_LT(b.pieces->left, sign->left) << c.what;
        }
    }
    Talvo::Rules::enableAllRules();
}
