// The character recogniser: its configuration, styles, font sizes, groups of
// components and whole pages of printed words.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "PageFixtures.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/ocr/CharacterRecogniser.h"
#include "batch/ocr/PageStructure.h"
#include "batch/ocr/TextPage.h"
#include "batch/ocr/support/GlyphComponents.h"

using namespace ocrtest;

namespace {

// The file lasts as long as the object. The temporary stream closes at the end of its statement,
// so the text is written out before the constructor returns; binary mode keeps line ends and the
// byte 0x80 as given. Objects are not to be copied, as a copy's destructor would remove the same
// file.
class ScratchFile {
public:
    ScratchFile(const std::string& name, const std::string& text)
        : mPath(std::string(TALVO_BINARY_DIR) + "/tests/recogniser-" + name)
    {
        std::ofstream(mPath, std::ios::binary) << text;
    }
    ~ScratchFile() { std::remove(mPath.c_str()); }
    const char* path() const { return mPath.c_str(); }

private:
    std::string mPath;
};

std::string wordsPath(const std::string& name)
{
    return std::string(TALVO_BINARY_DIR) + "/tests/ocr-words/" + name;
}

// A page of one picture's components, all in one word of one line of a
// text block, or all in one graphical region.
struct WordPage {
    std::vector<CCX> components;
    Image::CcxImage image;
    TinyLayout tiny;
    Ocr::TextPage textPage;
    std::string pageStrings;

    // Answers false when the picture gives no components, which the page tests take as a reason to
    // skip.
    bool load(const std::string& file, bool graphical)
    {
        components = GlyphTest::componentsFromFile(wordsPath(file));
        if (components.empty())
            return false;
        // The box starts inside out, so the first component sets its limits; this works for
        // coordinates below 4000. Maxima are inclusive: xmin 10 and width 5 give 14.
        BasicBox<int> all = box(4000, 4000, 0, 0);
        for (const CCX& c : components) {
            all.xMin = std::min(all.xMin, static_cast<int>(c.xmin));
            all.yMin = std::min(all.yMin, static_cast<int>(c.ymin));
            all.xMax = std::max(all.xMax, c.xmin + c.width - 1);
            all.yMax = std::max(all.yMax, c.ymin + c.height - 1);
        }
        KESTO_box_node* word = nullptr;
        if (graphical) {
            tiny.graphic(all);
        } else {
            // Block, line and word take the extent of the whole picture and have to exist before
            // the letters, which are added to the word.
            KESTO_box_node* block = tiny.block(all);
            word = tiny.word(tiny.line(block, all), all);
        }
        image.Init(nullptr);
        for (CCX& c : components) {
            const BasicBox<int> own = box(c.xmin, c.ymin, c.xmin + c.width - 1, c.ymin + c.height - 1);
            if (graphical)
                tiny.graphicLetter(own);
            else
                tiny.letter(word, own);
            image.addCCX(c);
        }
        image.finishCcxRegistration();
        return true;
    }

    // The links hold pointers to members and a callback that captures this, so the page must stay
    // in place and outlive the recogniser. The callback appends to pageStrings without clearing
    // it.
    OcrPageLinks parts()
    {
        OcrPageLinks p;
        p.image = &image;
        p.layout = &tiny.layout();
        p.textPage = &textPage;
        p.pageStrings = [this](const MI_CharBox* boxes, int count) {
            for (int i = 0; i < count; ++i)
                pageStrings += static_cast<char>(boxes[i].ch);
        };
        return p;
    }
};

} // namespace

TEST(RecogniserConfig, ReadsRecordsAfterAVeryLongToken)
{
    const std::string longToken(5000, 'q');
    // After the token of 5000 q the reader has to be in step again, so that b gets its 2. The last
    // record has one number instead of two, and c keeps 0 although a 4 was there. The space after
    // \x80 ends the escape, which would otherwise take in following hex digits.
    ScratchFile lines("lines.txt", "a 2 3\n" + longToken + " 1 1\nb 2 0\n\x80 1 1\nc 4\n");
    ScratchFile fonts("fonts.txt", "a -0.25 2.5\n" + longToken + " 9 9\nb 0.5 1.5\n");
    MI_Char_Info info[CharInfoCount];
    Font_Info font[CharInfoCount];
    ASSERT_TRUE(CharacterRecogniser::getConfig(lines.path(), fonts.path(), info, font));
    EXPECT_EQ(2, info['a'].top_ref);
    EXPECT_EQ(3, info['a'].bottom_ref);
    EXPECT_EQ(2, info['b'].top_ref) << "the record after the long token";
    EXPECT_EQ(1, info['q'].top_ref) << "a long token counts by its first byte";
    EXPECT_EQ(0, info['c'].top_ref) << "an incomplete record";
    EXPECT_FLOAT_EQ(-0.25f, font['a'].slant_limit);
    EXPECT_FLOAT_EQ(1.5f, font['b'].width_limit);
    EXPECT_FLOAT_EQ(-0.15f, font['z'].slant_limit);
    EXPECT_FLOAT_EQ(3.0f, font['z'].width_limit);
}

TEST(RecogniserConfig, MissingFilesAnswerFalse)
{
    ScratchFile lines("lines2.txt", "a 2 3\n");
    MI_Char_Info info[CharInfoCount];
    Font_Info font[CharInfoCount];
    testing::internal::CaptureStderr();
    // This call has an existing file in second place and the next one in first place, so a
    // different open fails each time. Both messages end up in one captured text.
    EXPECT_FALSE(CharacterRecogniser::getConfig("/nonexistent/lines", lines.path(), info, font));
    EXPECT_FALSE(CharacterRecogniser::getConfig(lines.path(), "/nonexistent/fonts", info, font));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, errors.find("Unable to open input file: /nonexistent/lines\n"));
    EXPECT_NE(std::string::npos, errors.find("Unable to open input file: /nonexistent/fonts\n"));
}

TEST(RecogniserStyle, FromPositionSlantAndStrokeWidth)
{
    Font_Info fonts[CharInfoCount];
    fonts['a'].slant_limit = 0.2f;
    struct Case {
        const char* what;
        unsigned char code;
        int positionClass;
        float steep, bold;
        int style;
    };
    // Slanted means steep below the character's slant limit, heavy means bold above its width
    // limit. For x these are -0.15 and 3.0, as for an unlisted character in the configuration
    // test; for a, set to 0.2 here, even 0.1 is slanted. Slanted and heavy together give 16, not 4
    // + 8, and class 9 gives 2 although its row is both.
    const Case cases[] = {
        {"upright", 'x', 5, 0.0f, 2.0f, 0},  {"heavy", 'x', 5, 0.0f, 3.5f, 8},
        {"slanted", 'x', 5, -0.3f, 2.0f, 4}, {"slanted and heavy", 'x', 5, -0.3f, 3.5f, 16},
        {"class 9", 'x', 9, -0.3f, 3.5f, 2}, {"class 4", 'x', 4, 0.0f, 2.0f, 1},
        {"own slant limit", 'a', 5, 0.1f, 2.0f, 4}, {"code beyond the table", 200, 5, 0.0f, 2.0f, 0},
    };
    for (const Case& c : cases) {
        MI_CharBox b = charBox(0, 0, 10, 10, c.code);
        b.pos_in_line = static_cast<signed char>(c.positionClass);
        b.steep = c.steep;
        b.bold = c.bold;
        EXPECT_EQ(c.style, CharacterRecogniser::CalcStyle(&b, fonts)) << c.what;
    }
    MI_SubCharBox piece;
    piece.ch = 'x';
    piece.pos_in_line = 5;
    // 2.95 is below the width limit of 3.0, but a tenth more makes 3.245, so the piece counts as
    // heavy.
    EXPECT_EQ(8, CharacterRecogniser::CalcStyle(&piece, 2.95f, fonts)) << "a piece is a tenth heavier";
}

TEST(RecogniserFontSize, RunsWithoutMeasureTakeThePreviousOrSix)
{
    Talvo::Utils::RecognitionTables tables;
    ASSERT_TRUE(loadTables(tables));
    int a = 0, b = 0, c = 0, d = 0;
    // Four words make four runs. The first is measured: 54 * 100 / 53 is about 102 pixels, which
    // at 300 dpi and 72 points to the inch is 24 points. The second takes over that 24; the third
    // starts region 1, where it no longer counts, and gets 6.
    std::vector<MI_CharBox> boxes = {charBox(0, 100, 20, 54, 'a'), charBox(30, 100, 20, 40, 'X'),
                                     charBox(60, 100, 20, 40, 'X'), charBox(90, 100, 20, 40, 'X')};
    boxes[0].word = &a;
    boxes[1].word = &b;
    boxes[2].word = &c;
    boxes[2].region = 1;
    boxes[3].word = &d;
    boxes[3].region = 1;
    boxes[3].pos_in_line = 1;
    // The braces matter: with parentheses around OcrPageLinks() the line would declare a function
    // instead of an object.
    CharacterRecogniser recogniser{OcrPageLinks()};
    recogniser.Calc_Char_fontSize(boxes.data(), 4, tables.mLineFilterSet);
    EXPECT_EQ(24, boxes[0].font_size) << "100 h / 53 at 300 dpi";
    EXPECT_EQ(24, boxes[1].font_size) << "same region: the previous size";
    EXPECT_EQ(6, boxes[2].font_size) << "a new region";
    EXPECT_EQ(6, boxes[3].font_size);
}

TEST(RecogniserGroups, ThreeMembersGivePercentOnTheFirst)
{
    std::vector<CCX> parts = GlyphTest::componentsFromAscii({
        "###.....#",
        "###....#.",
        "###...#..",
        ".....#...",
        "....#....",
        "...#.....",
        "..#...###",
        ".#....###",
        "#.....###",
    });
    // The slanted stroke hangs together by corners alone and touches neither square, so three
    // components are expected.
    ASSERT_EQ(3u, parts.size());
    Talvo::Utils::RecognitionTables tables;
    ASSERT_TRUE(loadTables(tables));
    CharacterRecogniser recogniser{OcrPageLinks()};
    recogniser.setTables(&tables);
    std::vector<MI_CharBox> boxes;
    // The boxes keep addresses of the components, so the loop goes by reference and parts must not
    // be resized afterwards. The group points into boxes in turn and is made after the last
    // push_back, which could move them.
    for (CCX& c : parts) {
        boxes.push_back(charBox(c.xmin, c.ymin, c.width, c.height));
        boxes.back().ccx = &c;
    }
    std::list<MI_CharBox*> group = {&boxes[0], &boxes[1], &boxes[2]};
    recogniser.CalcJoinedChar(group, MI_LineBox());
    EXPECT_EQ('%', boxes[0].ch);
    EXPECT_EQ(0, boxes[1].ch);
    EXPECT_EQ(0, boxes[2].ch);
}

TEST(RecogniserGroups, StackedPairsByTheirShapes)
{
    struct Case {
        const char* what;
        std::vector<std::string> picture;
        unsigned char code;
    };
    // Sizes and gaps tell the pairs apart: two 10 by 2 bars give '=', a 2 by 2 dot over a 2 by 7
    // stem gives i, two equal dots give ':', and a 2 by 6 stroke over a single row gives '!'.
    const std::vector<Case> cases = {
        {"two bars", {"##########", "##########", "..........", "..........", "##########", "##########"}, '='},
        {"dot over a stem", {"##", "##", "..", "##", "##", "##", "##", "##", "##", "##"}, 'i'},
        {"two dots", {"##", "##", "..", "..", "..", "##", "##"}, ':'},
        {"tall over a dot", {"##", "##", "##", "##", "##", "##", "..", "##"}, '!'},
    };
    Talvo::Utils::RecognitionTables tables;
    ASSERT_TRUE(loadTables(tables));
    for (const Case& c : cases) {
        std::vector<CCX> parts = GlyphTest::componentsFromAscii(c.picture);
        ASSERT_EQ(2u, parts.size()) << c.what;
        CharacterRecogniser recogniser{OcrPageLinks()};
        recogniser.setTables(&tables);
        std::vector<MI_CharBox> boxes;
        for (CCX& part : parts) {
            boxes.push_back(charBox(part.xmin, part.ymin, part.width, part.height));
            boxes.back().ccx = &part;
        }
        MI_LineBox line;
        line.top = 0;
        line.bottom = static_cast<unsigned short>(c.picture.size() - 1);
        line.base_line = line.bottom;
        recogniser.CalcJoinedChar({&boxes[0], &boxes[1]}, line);
        // In these pairs the second box gets the code and the first a blank, unlike the percent
        // sign above, where the first box gets it and the others 0.
        EXPECT_EQ(' ', boxes[0].ch) << c.what;
        EXPECT_EQ(c.code, boxes[1].ch) << c.what;
    }
}

// Builds the page structure of a printed word and classifies it; the codes
// of its boxes in order.
class RecogniserPage : public testing::Test {
protected:
    // Failures after loading are recorded with EXPECT, as ASSERT cannot be used in a function that
    // returns a value. mText is appended to and not cleared, so a test calls this once.
    bool classify(const std::string& file, bool graphical)
    {
        if (!mPage.load(file, graphical))
            return false;
        EXPECT_TRUE(loadTables(mTables));
        EXPECT_TRUE(CharacterRecogniser::getConfig(dataPath("OCR_LineConf.txt").c_str(),
                                                   dataPath("OCR_FontConf.txt").c_str(), mInfo, mFonts));
        CharacterRecogniser recogniser(mPage.parts());
        recogniser.setTables(&mTables);
        // The structure has to be built first, since classifying works on its boxes, lines and
        // regions in place. One box per component is expected, so that mText lines up with the
        // printed word.
        EXPECT_TRUE(createNewPageStructure(&mPage.image, &mPage.tiny.layout(), mStructure, false, OCR_Phase1));
        EXPECT_EQ(mPage.components.size(), mStructure.boxes.size());
        mStyled = recogniser.CcxsClassifying(mStructure.boxes.data(), static_cast<int>(mStructure.boxes.size()),
                                             mStructure.lines.data(), static_cast<int>(mStructure.lines.size()),
                                             mInfo, mFonts, mStructure.regions.data(), OCR_Phase1);
        for (const MI_CharBox& b : mStructure.boxes)
            mText += static_cast<char>(b.ch);
        return true;
    }

    WordPage mPage;
    Talvo::Utils::RecognitionTables mTables;
    MI_Char_Info mInfo[CharInfoCount];
    Font_Info mFonts[CharInfoCount];
    PageStructure mStructure;
    int mStyled = 0;
    std::string mText;
};

TEST_F(RecogniserPage, TextRegionFillsTheTextPageAndMovesItsComponents)
{
    if (!classify("dejavu-sans-12-carbon.png", false))
        GTEST_SKIP() << "the printed words are not drawn";
    EXPECT_GT(mStyled, 0);
    // A component changes group with its reading: a box still marked '@' leaves its component
    // among Characters.
    for (const MI_CharBox& b : mStructure.boxes)
        EXPECT_EQ(b.ch == '@' ? Image::Characters : Image::TextCharacters, b.ccx->group) << mText;
    EXPECT_EQ("carbon", mText);
    const int count = static_cast<int>(mStructure.boxes.size());
    EXPECT_EQ(count, mPage.textPage.create(mStructure.boxes.data(), count, 1));
    ASSERT_EQ(1, mPage.textPage.blockCount());
    EXPECT_EQ(mText, mPage.textPage.blocks[0].getText());
}

TEST_F(RecogniserPage, DrawingCharactersFormOneLabel)
{
    if (!classify("dejavu-sans-12-COOH.png", true))
        GTEST_SKIP() << "the printed words are not drawn";
    for (const MI_CharBox& b : mStructure.boxes) {
        EXPECT_EQ(b.ch == '@' ? Image::Characters : Image::GraphicsCharacters, b.ccx->group) << mText;
        // load makes no word for a drawing, so the number the letters share is given while the
        // page is processed.
        EXPECT_EQ(wordNumber(mStructure.boxes[0]), wordNumber(b)) << "one label, one word";
    }
    EXPECT_EQ("COOH", mText);
}

// Text blocks holding one short word are offered to the installed test, and
// the characters of those it keeps join the drawing's texts; blocks of more
// words or longer words are never offered.
TEST(RecogniserStandAloneWords, OneShortWordOfABlockIsOfferedAndKeptWhenTheTestSaysSo)
{
    // Just the addresses are used, so the array needs no values. The first words of the blocks
    // share words[0]; the region is what separates one block from the next.
    int words[4];
    struct Block {
        const char* text;
        int wordBreak; // index where a second word starts, -1 for one word
    };
    // "x HCl" has two words, the second starting with the blank at index 1, and is not offered.
    // "Compound" with eight characters is offered and "Formula12" with nine is not, which puts the
    // limit between them.
    const Block blocks[] = {{"ClH", -1}, {"x HCl", 1}, {"Compound", -1}, {"Cl-", -1}, {"Formula12", -1}};
    std::vector<MI_CharBox> boxes;
    for (size_t r = 0; r < sizeof(blocks) / sizeof(blocks[0]); ++r) {
        const std::string text = blocks[r].text;
        for (size_t i = 0; i < text.size(); ++i) {
            MI_CharBox b = charBox(12 * static_cast<int>(i), 40 * static_cast<int>(r), 10, 20,
                                   static_cast<unsigned char>(text[i]));
            b.region = static_cast<short>(r);
            b.word = &words[blocks[r].wordBreak >= 0 && static_cast<int>(i) >= blocks[r].wordBreak ? 1 : 0];
            boxes.push_back(b);
        }
    }
    std::vector<std::string> offered;
    OcrPageLinks parts;
    // A text is noted before it is judged, so "Compound" appears in offered though it is refused.
    // One extent per character is required too; a wrong count would drop the word from kept.
    parts.standAloneText = [&offered](const std::string& text, const std::vector<BasicBox<int>>& extents) {
        offered.push_back(text);
        return extents.size() == text.size() && text != "Compound";
    };
    CharacterRecogniser recogniser(parts);
    std::vector<MI_CharBox> strings;
    recogniser.addStandAloneWords(boxes.data(), static_cast<int>(boxes.size()), strings);
    EXPECT_EQ((std::vector<std::string>{"ClH", "Compound", "Cl-"}), offered);
    std::string kept;
    for (const MI_CharBox& b : strings)
        kept += static_cast<char>(b.ch);
    EXPECT_EQ("ClHCl-", kept);
}

TEST(RecogniserOneBox, MarksOnTheBaseLineByTheirShape)
{
    struct Case {
        const char* what;
        std::vector<std::string> picture;
        unsigned char code;
    };
    const std::vector<Case> cases = {
        {"square dot", {"####", "####", "####", "####"}, '.'},
        {"tall narrow mark", {"##", "##", "##", "##", "##", "##"}, ','},
    };
    // Without classifier data every candidate stays: the shape decides.
    Talvo::Utils::RecognitionTables empty;
    for (const Case& c : cases) {
        std::vector<CCX> parts = GlyphTest::componentsFromAscii(c.picture);
        ASSERT_EQ(1u, parts.size()) << c.what;
        CharacterRecogniser recogniser{OcrPageLinks()};
        recogniser.setTables(&empty);
        // The box starts with code 0, so the result has to come from CalcChar, with '.' and ',' as
        // the candidates loaded below. A 4 by 4 mark becomes '.', one of 2 by 6 becomes ','.
        MI_CharBox b = charBox(parts[0].xmin, parts[0].ymin, parts[0].width, parts[0].height, 0);
        b.ccx = &parts[0];
        b.pos_in_line = 3;
        b.filter.Load(".,");
        MI_RegionBox text;
        recogniser.CalcChar(&b, &text);
        EXPECT_EQ(c.code, b.ch) << c.what;
    }
}
