// The single-glyph recogniser end to end on rendered pictures: components of
// drawings read by CCX::CalcChar, whole glyphs read by the one-glyph
// sequence, and a text page over one rendered word. The pictures are made in
// the build tree by the fixture of this folder (render_endtoend.py and the
// kit's make-set with check_drawings.json); they are in fonts never used for
// tuning, so the rates below are accuracy signs, not tuning aids.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "batch/imageanalysis/Ccx.h"
#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/feature/OcrCharacter.h"
#include "batch/ocr/feature/OcrCharset.h"
#include "batch/ocr/feature/OcrGlyphReader.h"
#include "batch/ocr/feature/OcrPageImage.h"
#include "batch/ocr/feature/OcrTextBlock.h"
#include "batch/ocr/feature/OcrTextLine.h"
#include "batch/ocr/feature/OcrTextPage.h"
#include "batch/ocr/support/GlyphCharacter.h"
#include "batch/ocr/support/GlyphComponents.h"
#include "batch/ocr/support/GlyphSet.h"

namespace {

// The root of the generated pictures. It lies in the build tree, so it can be absent, and each
// test asks picturesMade() before reading from it.
const std::string kPictures = std::string(TALVO_BINARY_DIR) + "/tests/endtoend";

// Empty fields between tabs are kept, so column numbers stay right, but a trailing empty field is
// lost: "a\t\tb" gives three fields, "a\tb\t" only two. Callers therefore check the field count
// before indexing.
std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

// One picture of render_endtoend.py.
struct Render {
    std::string kind, path, text, font, degradation;
    int size = 0, stretch = 1, stroke = 0;
    std::string describe() const
    {
        std::ostringstream name;
        name << text << ' ' << font << ' ' << size << ' ' << degradation;
        if (stretch != 1)
            name << " x" << stretch;
        if (stroke)
            name << " stroke " << stroke;
        return name.str();
    }
};

// Reads the rows of one kind from the index table. The first line is taken as the header and
// dropped; a missing or empty file gives an empty list, which the tests catch by asserting that
// something was counted. A non-numeric size, stretch or stroke makes std::stoi throw.
std::vector<Render> loadRenders(const std::string& kind)
{
    std::vector<Render> renders;
    std::ifstream in(kPictures + "/renders/renders.tsv");
    std::string line;
    if (!std::getline(in, line))
        return renders;
    while (std::getline(in, line)) {
        const auto f = splitTabs(line);
        // The highest column used below is f[7], so a row needs eight fields. The size is tested
        // first, which also keeps f[0] from being read on a blank line.
        if (f.size() < 8 || f[0] != kind)
            continue;
        Render r;
        r.kind = f[0];
        r.path = kPictures + "/renders/" + f[1];
        r.text = f[2];
        r.font = f[3];
        r.size = std::stoi(f[4]);
        r.degradation = f[5];
        r.stretch = std::stoi(f[6]);
        r.stroke = std::stoi(f[7]);
        renders.push_back(r);
    }
    return renders;
}

// Counts answers and keeps a text for each wrong one. The rate is a percentage, and 0 for an empty
// tally, so a threshold cannot be met without any samples.
struct Tally {
    int right = 0, total = 0;
    std::vector<std::string> failures;
    double rate() const { return total ? 100.0 * right / total : 0.0; }
    void add(bool ok, const std::string& failure)
    {
        ++total;
        right += ok;
        // The text is stored even when it is empty. Tallies fed with "" are used for their counts
        // alone and are not passed to print(), which would show blank lines.
        if (!ok)
            failures.push_back(failure);
    }
    void print(const char* what, size_t shown = 40) const
    {
        std::printf("%s: %.1f %% of %d right\n", what, rate(), total);
        for (size_t i = 0; i < failures.size() && i < shown; ++i)
            std::printf("  %s\n", failures[i].c_str());
        if (failures.size() > shown)
            std::printf("  ... %zu more\n", failures.size() - shown);
    }
};

// Gives an answer byte a printable form for the failure lists. The cast to unsigned matters where
// char is signed: the byte 0xE9 must show as 233, not as -23. Space and bytes from 127 up are
// shown as numbers.
std::string byteName(char c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    if (b == static_cast<unsigned char>(CCX::NotRecognised))
        return "none";
    if (b > 32 && b < 127)
        return std::string(1, c);
    return std::to_string(b);
}

// CCX::CalcChar on the largest component of a picture; the component's
// character afterwards.
char calcCharOfLargest(const std::string& path, bool& found)
{
    // The pointer to the largest component points into this local vector, so the answer is
    // returned as a plain char and no pointer leaves the function.
    std::vector<CCX> components = GlyphTest::componentsFromFile(path);
    CCX* largest = GlyphTest::largestComponent(components);
    found = largest != nullptr;
    if (!largest)
        return CCX::NotRecognised;
    // Cleared first, so that a value already in the component cannot pass for an answer of
    // CalcChar().
    largest->character = CCX::NotRecognised;
    largest->CalcChar();
    return largest->character;
}

// The whole picture as one glyph matrix.
CharBitmap wholeGlyph(std::vector<CCX>& components)
{
    // The pointers refer to the caller's vector, which must not be resized while they are in use.
    std::vector<CCX*> parts;
    for (CCX& c : components)
        parts.push_back(&c);
    return GlyphTest::glyphFromComponents(parts);
}

// Looks only for the two index files, not for the pictures they list. A listed picture that cannot
// be read shows up later, in the tests' own checks on the components.
bool picturesMade()
{
    std::ifstream renders(kPictures + "/renders/renders.tsv");
    std::ifstream drawings(kPictures + "/check/images.txt");
    return renders.good() && drawings.good();
}

// A row of a drawing's component truth.
struct TruthComponent {
    // Corners are inclusive, so the defaults describe an empty box: x1 - x0 + 1 is 0.
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    std::string cls, reference;
};

// The first line is skipped as a header. Column 4 is not used, but it counts towards the seven
// fields a row must have. A file that cannot be opened gives no rows, and its drawing then adds
// nothing to the tallies.
std::vector<TruthComponent> readComponentTruth(const std::string& path)
{
    std::vector<TruthComponent> rows;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        const auto f = splitTabs(line);
        if (f.size() < 7)
            continue;
        TruthComponent t;
        t.x0 = std::stoi(f[0]);
        t.y0 = std::stoi(f[1]);
        t.x1 = std::stoi(f[2]);
        t.y1 = std::stoi(f[3]);
        t.cls = f[5];
        t.reference = f[6];
        rows.push_back(t);
    }
    return rows;
}

// Intersection over union of the two boxes, from 0 for disjoint to 1 for equal. Two 10 by 10 boxes
// shifted by 2 columns share 80 cells, which gives 80 / (100 + 100 - 80) = 0.67.
double boxOverlap(const TruthComponent& t, const CCX& c)
{
    // The component stores an origin and a size, the truth inclusive corners; the -1 here and the
    // +1 below bring both to the same convention.
    const int cx1 = c.xmin + c.width - 1, cy1 = c.ymin + c.height - 1;
    const int ix = std::min(t.x1, cx1) - std::max(t.x0, static_cast<int>(c.xmin)) + 1;
    const int iy = std::min(t.y1, cy1) - std::max(t.y0, static_cast<int>(c.ymin)) + 1;
    // Must come before the product: two boxes apart in both directions have two negative extents,
    // whose product would be positive and look like an overlap.
    if (ix <= 0 || iy <= 0)
        return 0.0;
    // One factor is widened before multiplying, so the areas are computed in double and cannot
    // overflow int.
    const double inter = static_cast<double>(ix) * iy;
    const double areaT = static_cast<double>(t.x1 - t.x0 + 1) * (t.y1 - t.y0 + 1);
    const double areaC = static_cast<double>(c.width) * c.height;
    return inter / (areaT + areaC - inter);
}

} // namespace

// Components of the check drawings in two sans fonts: label characters read
// as themselves, strokes of bonds never as brackets.
TEST(CalcCharEndToEnd, CheckDrawingComponents)
{
    if (!picturesMade())
        GTEST_SKIP() << "end-to-end pictures not made (fixture ocr_endtoend_pictures)";
    std::ifstream list(kPictures + "/check/images.txt");
    std::string image;
    Tally labels, strokes;
    int unmatched = 0;
    std::map<char, Tally> byCharacter;
    while (std::getline(list, image)) {
        if (image.empty())
            continue;
        // The truth table shares the picture's name up to its last dot: "a.png" goes with
        // "a.cc.tsv".
        const std::string stem = image.substr(0, image.rfind('.'));
        std::vector<CCX> components = GlyphTest::componentsFromFile(kPictures + "/check/" + image);
        ASSERT_FALSE(components.empty()) << image;
        for (const TruthComponent& truth : readComponentTruth(kPictures + "/check/" + stem + ".cc.tsv")) {
            const bool label = truth.cls == "char";
            const bool stroke = truth.cls == "bond" || truth.cls == "hash" || truth.cls == "mixed";
            const size_t colon = truth.reference.find(':');
            // The text of a label is whatever follows the first colon of the reference. Without a
            // colon it is empty, so a label row of that kind is left out below.
            const std::string text = colon == std::string::npos ? "" : truth.reference.substr(colon + 1);
            // Labels count only when the component stands for exactly one character, since
            // CalcChar() gives a single byte. Stroke rows stay in whatever their reference says.
            if (!(label && text.size() == 1) && !stroke)
                continue;
            CCX* best = nullptr;
            // The starting value is also the lowest accepted overlap, because the comparison below
            // is >=. At equal overlap the later component wins.
            double bestOverlap = 0.5;
            for (CCX& c : components) {
                const double overlap = boxOverlap(truth, c);
                if (overlap >= bestOverlap) {
                    bestOverlap = overlap;
                    best = &c;
                }
            }
            // Truth rows without a partner are left out of both rates and only reported, so the
            // rates measure reading and not the finding of components.
            if (!best) {
                ++unmatched;
                continue;
            }
            // Two truth rows may choose the same component; clearing it makes each reading start
            // without the previous answer.
            best->character = CCX::NotRecognised;
            best->CalcChar();
            const char answer = best->character;
            const std::string where = stem + " " + truth.reference;
            if (label) {
                // Both sides go through the same mapping, so characters that share a scoring class
                // count as equal. The casts keep bytes above 127 from becoming negative.
                const bool ok = GlyphTest::equalScoringClass(static_cast<unsigned char>(answer)) ==
                                GlyphTest::equalScoringClass(static_cast<unsigned char>(text[0]));
                labels.add(ok, where + " read " + byteName(answer));
                byCharacter[text[0]].add(ok, "");
            } else {
                // Any answer but a bracket is right here, including no answer at all: a bond read
                // as 'l' passes, a bond read as '(' does not.
                strokes.add(answer != '(' && answer != ')', where + " (" + truth.cls + ") read " + byteName(answer));
            }
        }
    }
    labels.print("single-component label characters");
    for (const auto& [c, t] : byCharacter)
        std::printf("  %c: %d of %d\n", c, t.right, t.total);
    strokes.print("bond, hash and mixed components not read as a bracket");
    std::printf("truth components without a matching component: %d\n", unmatched);
    // Without a minimum sample a nearly empty picture set could reach the thresholds by chance.
    ASSERT_GT(labels.total, 100);
    ASSERT_GT(strokes.total, 100);
    EXPECT_GE(labels.rate(), 90.0);
    EXPECT_GE(strokes.rate(), 99.0);
}

// Brackets of the four held-out fonts at 40 to 160 px, plain and stretched
// twice as high as drawn brackets are.
TEST(CalcCharEndToEnd, BracketsReadAsThemselves)
{
    if (!picturesMade())
        GTEST_SKIP() << "end-to-end pictures not made (fixture ocr_endtoend_pictures)";
    // Stretched brackets count in both tallies, but only the rate over all of them is held to a
    // threshold; the stretched rate is printed for information.
    Tally all, stretched;
    for (const Render& r : loadRenders("bracket")) {
        bool found = false;
        const char answer = calcCharOfLargest(r.path, found);
        ASSERT_TRUE(found) << r.describe();
        // Compared byte for byte, with no scoring classes: '(' read as ')' is an error.
        const bool ok = answer == r.text[0];
        all.add(ok, r.describe() + " read " + byteName(answer));
        if (r.stretch != 1)
            stretched.add(ok, "");
    }
    all.print("brackets");
    std::printf("stretched brackets: %.1f %% of %d\n", stretched.rate(), stretched.total);
    ASSERT_GT(all.total, 0);
    EXPECT_GE(all.rate(), 95.0);
}

// Rings of 30 to 120 px with strokes of 2 to 4 px, as aromatic circles are
// drawn, read as a round letter or zero.
TEST(CalcCharEndToEnd, CirclesReadAsRoundLetter)
{
    if (!picturesMade())
        GTEST_SKIP() << "end-to-end pictures not made (fixture ocr_endtoend_pictures)";
    // The three accepted answers have the same outline, and a ring drawn alone gives no hint of
    // which one is meant.
    Tally circles;
    for (const Render& r : loadRenders("circle")) {
        bool found = false;
        const char answer = calcCharOfLargest(r.path, found);
        ASSERT_TRUE(found) << r.describe();
        circles.add(answer == 'o' || answer == 'O' || answer == '0',
                    "ring " + std::to_string(r.size) + " stroke " + std::to_string(r.stroke) + " " + r.degradation +
                        " read " + byteName(answer));
    }
    circles.print("circles");
    ASSERT_GT(circles.total, 0);
    EXPECT_GE(circles.rate(), 95.0);
}

// A whole picture of a letter with a separate mark is one character after
// the lines join; two equal marks stay two lines and give no answer.
TEST(GlyphReaderEndToEnd, LettersWithMarksAndTwoMarkSigns)
{
    if (!picturesMade())
        GTEST_SKIP() << "end-to-end pictures not made (fixture ocr_endtoend_pictures)";
    Tally letters, signs;
    for (const Render& r : loadRenders("mark")) {
        std::vector<CCX> components = GlyphTest::componentsFromFile(r.path);
        // With fewer than two components the mark has merged with the letter or is lost, and the
        // picture no longer shows what this test is about.
        ASSERT_GE(components.size(), 2u) << r.describe();
        CharBitmap glyph = wholeGlyph(components);
        char out = 0;
        const bool read = OCR::read_glyph(glyph, out);
        // The table holds UTF-8, where an accented letter takes two bytes, so the text is decoded
        // before comparing: e with acute becomes code 233, the same number as its single output
        // byte.
        const unsigned code = GlyphTest::utf8CodePoints(r.text).front();
        if (code == ':' || code == '=') {
            // For these two signs a refusal is the right result, so the tally is fed with the
            // negated answer, and the check at the end allows no exception.
            signs.add(!read, r.describe() + " read " + byteName(out));
        } else {
            // The byte of an accented letter is its iso-8859-15 code.
            letters.add(read && static_cast<unsigned char>(out) == code,
                        r.describe() + (read ? " read " + byteName(out) : std::string(" not read")));
        }
    }
    letters.print("i j \xc3\xa9 \xc3\xbc whole");
    signs.print(": = answer false");
    ASSERT_GT(letters.total, 0);
    EXPECT_GE(letters.rate(), 90.0);
    EXPECT_EQ(signs.right, signs.total);
}

namespace {

// Case counts only where the shapes differ; o and 0 are one.
unsigned wordClass(unsigned code)
{
    if (code == '0' || code == 'O')
        return 'o';
    // The range test must come before the cast, which keeps only the low byte: code 323 would turn
    // into 67, 'C', and be folded by mistake. The listed letters are those whose small form has
    // the same shape; 'O' has already been handled above.
    if (code < 128 && std::string("COSUVWXZ").find(static_cast<char>(code)) != std::string::npos)
        return code - 'A' + 'a';
    return code;
}

} // namespace

// A text page over one rendered word holds one line; its first guesses spell
// the word, and the single-character answer is false.
TEST(TextPageEndToEnd, RenderedWordsSpellThemselves)
{
    if (!picturesMade())
        GTEST_SKIP() << "end-to-end pictures not made (fixture ocr_endtoend_pictures)";
    Tally spelled;
    // Wrong structure is counted apart from wrong letters: some misread words are tolerated at the
    // end, but no wrong line count and no single-character answer.
    int lineCountFaults = 0, getCharFaults = 0;
    std::vector<std::string> structureFaults;
    for (const Render& r : loadRenders("word")) {
        std::vector<CCX> components = GlyphTest::componentsFromFile(r.path);
        ASSERT_FALSE(components.empty()) << r.describe();
        CharBitmap glyph = wholeGlyph(components);
        std::string read;
        // Stays 0 when an error is thrown before the lines are counted, so such a picture also
        // appears among the line count faults.
        int lines = 0;
        bool single = false;
        try {
            OCR::OCR_PageImage page(glyph);
            page.analyse_layout(0);
            OCR::OCR_TextPage text(page);
            for (int b = 0; b < text.text_block_count(); ++b)
                lines += text.text_block(b).line_count();
            char out = 0;
            single = text.GetChar(out);
            // The word is read from the first line of the first block alone. Text that was split
            // over more lines comes out short here and is reported by the line count.
            if (text.text_block_count() > 0) {
                const OCR::OCR_TextLine& line = text.text_block(0).line(0);
                for (int i = 0; i < line.characters(); ++i) {
                    // No guess shows as an empty set sign, a split list as '~'.
                    const auto& guesses = line.character(i)->guesses();
                    // The front of the list is taken as the best guess. Codes of zero or below are
                    // not characters and must not reach the UTF-8 conversion.
                    const int code = guesses.empty() ? 0x2205 : guesses.front().code;
                    read += code > 0 ? OCR::UCS::ucs_to_utf8(code) : std::string("~");
                }
            }
        } catch (const OCR::Error&) {
            // An error makes this word a failure in the tally instead of ending the test, so the
            // remaining pictures are still read.
            read = "(error)";
        }
        if (lines != 1) {
            ++lineCountFaults;
            structureFaults.push_back(r.describe() + ": " + std::to_string(lines) + " lines");
        }
        if (single) {
            ++getCharFaults;
            structureFaults.push_back(r.describe() + ": GetChar answered true");
        }
        // Compared as code points, since the placeholder for a missing guess takes three bytes in
        // UTF-8 and would upset a comparison by byte length.
        const std::vector<unsigned> want = GlyphTest::utf8CodePoints(r.text);
        const std::vector<unsigned> got = GlyphTest::utf8CodePoints(read);
        bool ok = want.size() == got.size();
        // With unequal lengths ok is already false and the loop does not start, so got[i] stays
        // within range; otherwise it stops at the first difference.
        for (size_t i = 0; ok && i < want.size(); ++i)
            ok = wordClass(want[i]) == wordClass(got[i]);
        spelled.add(ok, r.describe() + " read \"" + read + "\"");
    }
    spelled.print("words spelled by the first guesses");
    for (const std::string& fault : structureFaults)
        std::printf("  %s\n", fault.c_str());
    ASSERT_GT(spelled.total, 0);
    EXPECT_GE(spelled.rate(), 85.0);
    EXPECT_EQ(lineCountFaults, 0);
    EXPECT_EQ(getCharFaults, 0);
}

// The sequence keeps nothing between glyphs: the answers do not depend on
// the order in which the glyphs are read.
TEST(GlyphReaderEndToEnd, AnswersDoNotDependOnReadingOrder)
{
    if (!picturesMade())
        GTEST_SKIP() << "end-to-end pictures not made (fixture ocr_endtoend_pictures)";
    // The glyphs are all built before any is read, so both passes work on the same matrices. names
    // runs parallel to glyphs and must grow in step with it.
    std::vector<CharBitmap> glyphs;
    std::vector<std::string> names;
    for (const std::string kind : {"mark", "bracket"})
        for (const Render& r : loadRenders(kind)) {
            // One degradation at normal height keeps the sample small, as every glyph is read
            // twice.
            if (r.degradation != "noisy" || r.stretch != 1)
                continue;
            std::vector<CCX> components = GlyphTest::componentsFromFile(r.path);
            glyphs.push_back(wholeGlyph(components));
            names.push_back(r.describe());
        }
    ASSERT_FALSE(glyphs.empty());
    auto readAll = [&](bool reversed) {
        std::vector<std::string> answers(glyphs.size());
        for (size_t k = 0; k < glyphs.size(); ++k) {
            const size_t i = reversed ? glyphs.size() - 1 - k : k;
            char out = 0;
            const bool read = OCR::read_glyph(glyphs[i], out);
            // Answers are stored under the glyph's own index and not in reading order; with three
            // glyphs the reversed pass visits 2, 1, 0 but fills the same slots, so the two lists
            // compare directly.
            answers[i] = read ? byteName(out) : "false";
        }
        return answers;
    };
    const std::vector<std::string> forward = readAll(false);
    // Runs in the same process after the forward pass, so anything left over from those readings
    // would show up here as a different answer.
    const std::vector<std::string> backward = readAll(true);
    for (size_t i = 0; i < glyphs.size(); ++i)
        EXPECT_EQ(forward[i], backward[i]) << names[i];
}
