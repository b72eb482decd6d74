/*
 * Decodes the binary text buffer of a page into nested blocks, lines, words and characters and
 * checks their boxes and bytes. The fixture's readPage fetches the buffer, lays the page out a
 * second time to learn how many bytes it should hold, and parses exactly that many. The tests then
 * compare the result with pdftotext or with positions known from the fixture files. Coordinates in
 * the buffer are four times points, since pages are laid out at 288 dots per inch instead of 72.
 */
#include <cmath>
#include <map>
#include <cstdio>

#include <GlobalParams.h>
#include <Page.h>
#include <TextOutputDev.h>

#include "PdfTestSupport.h"
#include "plugins/poppler/CorePages.h"
#include "plugins/poppler/StructuredText.h"

using namespace PdfTest;

namespace {

// Edges in the order the buffer stores them, with y growing downwards from the top of the page.
// Boxes parsed from the buffer are in quarter points; those from pdftotextBoxes are in points.
struct Box
{
    float xMin, yMin, xMax, yMax;
};

// One character of the page; bytes holds its UTF-8 form, which may be longer than one byte.
struct Char
{
    Box box;
    std::string bytes;
};

struct Word
{
    Box box;
    std::vector<Char> chars;
    // Joins the bytes of the characters in order, which gives the word in UTF-8.
    std::string text() const
    {
        std::string all;
        for (const Char& c : chars)
            all += c.bytes;
        return all;
    }
};

struct Line
{
    Box box;
    std::vector<Word> words;
};

struct Block
{
    Box box;
    std::vector<Line> lines;
};

// Stops at the first read that fails, so the remaining edges are then left unset and the box must
// not be used.
bool readBox(ByteReader& in, Box& box)
{
    return in.float32(box.xMin) && in.float32(box.yMin) && in.float32(box.xMax) && in.float32(box.yMax);
}

// The page record as the batch program's text reader takes it.
bool parsePage(ByteReader& in, std::vector<Block>& blocks)
{
    // Every level is a 16-bit count followed by that many records, each opening with its box. A
    // page with a single one-byte character takes 2 bytes for the block count, 18 each for block,
    // line and word, and 19 for the character: 75 in all. A negative count or a short read ends
    // the parse with false and leaves the blocks partly filled.
    int blockCount;
    if (!in.int16(blockCount) || blockCount < 0)
        return false;
    blocks.resize(blockCount);
    for (Block& block : blocks)
    {
        int lineCount;
        if (!readBox(in, block.box) || !in.int16(lineCount) || lineCount < 0)
            return false;
        block.lines.resize(lineCount);
        for (Line& line : block.lines)
        {
            int wordCount;
            if (!readBox(in, line.box) || !in.int16(wordCount) || wordCount < 0)
                return false;
            line.words.resize(wordCount);
            for (Word& word : line.words)
            {
                int charCount;
                if (!readBox(in, word.box) || !in.int16(charCount) || charCount < 0)
                    return false;
                word.chars.resize(charCount);
                for (Char& c : word.chars)
                {
                    int byteCount;
                    if (!readBox(in, c.box) || !in.int16(byteCount) || byteCount < 0
                        || !in.bytes(byteCount, c.bytes))
                        return false;
                }
            }
        }
    }
    return true;
}

// Flattens the page in stored order. The words are copied, so the block list may be a temporary,
// as it is in the tests below.
std::vector<Word> allWords(const std::vector<Block>& blocks)
{
    std::vector<Word> words;
    for (const Block& block : blocks)
        for (const Line& line : block.lines)
            words.insert(words.end(), line.words.begin(), line.words.end());
    return words;
}

// Word boxes in points as pdftotext prints them.
std::map<std::string, Box> pdftotextBoxes(const std::string& file)
{
    std::map<std::string, Box> boxes;
    const std::string xml = runCommand("pdftotext -bbox -f 1 -l 1 '" + fixture(file) + "' - 2>/dev/null");
    // Lines read: <word xMin="..." yMin="..." xMax="..." yMax="...">text</word>
    size_t at = 0;
    // The search resumes at the closing tag of the word just read; a word without one ends the
    // loop.
    while ((at = xml.find("<word ", at)) != std::string::npos)
    {
        const size_t end = xml.find("</word>", at);
        if (end == std::string::npos)
            break;
        const std::string record = xml.substr(at, end - at);
        at = end;
        Box box;
        // Stays 0 unless sscanf gets as far as %n. The return value of 4 counts the numbers alone,
        // so this is what proves that the closing quote and bracket matched too. What follows that
        // offset is the word, and a word occurring twice keeps its last box.
        int textStart = 0;
        if (std::sscanf(record.c_str(), "<word xMin=\"%f\" yMin=\"%f\" xMax=\"%f\" yMax=\"%f\">%n", &box.xMin,
                        &box.yMin, &box.xMax, &box.yMax, &textStart)
                == 4
            && textStart > 0)
            boxes[record.substr(textStart)] = box;
    }
    return boxes;
}

// Byte size of the page laid out again, independently of the buffer.
unsigned long layoutByteSize(PopplerPage* page)
{
    Page* corePage = Plugins::Poppler::corePageOf(page);
    // Without a file name the device writes no output and just collects the text.
    TextOutputDev device(nullptr, true, 0, false, false);
    Plugins::Poppler::drawPage(corePage, &device, 288.0);
    // takeText hands the page text over with a reference, so it is given back below, after the
    // size has been read from it.
    TextPage* text = device.takeText();
    const unsigned long size = Plugins::Poppler::getStructuredTextByteSize(*text);
    text->decRefCnt();
    return size;
}

} // namespace

class PdfStructuredText : public PdfFixture
{
protected:
    // Parses the page's buffer and checks it is consumed to its last byte.
    std::vector<Block> readPage(const std::string& file, int pageNumber)
    {
        std::vector<Block> blocks;
        PageHandle page = openPage(file, pageNumber);
        // A function that returns a value cannot use ASSERT, so failures are recorded with EXPECT
        // and an empty list is returned; callers check the number of blocks or words before
        // indexing.
        EXPECT_TRUE(page);
        if (!page)
            return blocks;
        Buffer buffer(poppler_page_get_structured_text(page.get()));
        EXPECT_NE(buffer, nullptr);
        if (!buffer)
            return blocks;
        // The buffer does not state its own length, so the reader's limit comes from this second
        // layout. Where the allocator can tell the block's size, the two must agree exactly.
        const unsigned long size = layoutByteSize(page.get());
        const long allocated = allocatedSize(buffer.get());
        if (allocated >= 0)
        {
            EXPECT_EQ(static_cast<unsigned long>(allocated), size);
        }
        ByteReader in(buffer.get(), size);
        EXPECT_TRUE(parsePage(in, blocks));
        EXPECT_EQ(in.consumed(), size);
        return blocks;
    }
};

TEST_F(PdfStructuredText, WordBoxesAreFourTimesPdftotextBoxes)
{
    if (!haveProgram("pdftotext"))
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    for (const char* file : {"text.pdf", "text-rotated.pdf"})
    {
        SCOPED_TRACE(file);
        const std::map<std::string, Box> expected = pdftotextBoxes(file);
        // The map is keyed by the word itself, so two entries mean two different words were
        // printed.
        ASSERT_EQ(expected.size(), 2u);
        const std::vector<Word> words = allWords(readPage(file, 0));
        ASSERT_EQ(words.size(), 2u);
        for (const Word& word : words)
        {
            SCOPED_TRACE(word.text());
            auto it = expected.find(word.text());
            ASSERT_NE(it, expected.end());
            EXPECT_NEAR(word.box.xMin, 4 * it->second.xMin, 0.01);
            EXPECT_NEAR(word.box.yMin, 4 * it->second.yMin, 0.01);
            EXPECT_NEAR(word.box.xMax, 4 * it->second.xMax, 0.01);
            EXPECT_NEAR(word.box.yMax, 4 * it->second.yMax, 0.01);
        }
    }
}

TEST_F(PdfStructuredText, HoldsTheWordsInUtf8WithOneRecordPerCharacter)
{
    const std::vector<Block> blocks = readPage("text.pdf", 0);
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].lines.size(), 1u);
    const std::vector<Word>& words = blocks[0].lines[0].words;
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].text(), "Benzene");
    EXPECT_EQ(words[1].text(), "apg");
    // Both words are plain ASCII, for which UTF-8 needs one byte a character.
    for (const Word& word : words)
        for (const Char& c : word.chars)
            EXPECT_EQ(c.bytes.size(), 1u);

    // The line's box spans its words; the block's box holds the line.
    const Box& line = blocks[0].lines[0].box;
    EXPECT_FLOAT_EQ(line.xMin, words[0].box.xMin);
    EXPECT_FLOAT_EQ(line.xMax, words[1].box.xMax);
    EXPECT_LE(blocks[0].box.xMin, line.xMin);
    EXPECT_GE(blocks[0].box.xMax, line.xMax);
}

TEST_F(PdfStructuredText, CharacterBoxesEndAtTheBaselineUnlessTheyDescend)
{
    const std::vector<Word> words = allWords(readPage("text.pdf", 0));
    ASSERT_EQ(words.size(), 2u);
    // The text was set on a baseline 50 points from the top.
    const float baseline = 4 * 50.0f;
    const Word& apg = words[1];
    ASSERT_EQ(apg.chars.size(), 3u);
    // The a stops at the baseline, 200 in buffer units, while p and g reach down to the bottom of
    // the word's box. The gap must be more than 10 units, or 2.5 points.
    EXPECT_NEAR(apg.chars[0].box.yMax, baseline, 0.5);
    EXPECT_LT(apg.chars[0].box.yMax, apg.box.yMax - 10);
    EXPECT_FLOAT_EQ(apg.chars[1].box.yMax, apg.box.yMax);
    EXPECT_FLOAT_EQ(apg.chars[2].box.yMax, apg.box.yMax);
    for (const Char& c : apg.chars)
        EXPECT_FLOAT_EQ(c.box.yMin, apg.box.yMin);

    // Characters follow one another along the line.
    const Word& benzene = words[0];
    // The boxes join without gaps: the first starts at the word's left edge and the others where
    // their neighbour ends.
    EXPECT_FLOAT_EQ(benzene.chars.front().box.xMin, benzene.box.xMin);
    for (size_t i = 1; i < benzene.chars.size(); ++i)
        EXPECT_FLOAT_EQ(benzene.chars[i].box.xMin, benzene.chars[i - 1].box.xMax);
    for (const Char& c : benzene.chars)
        EXPECT_NEAR(c.box.yMax, baseline, 0.5);
}

TEST_F(PdfStructuredText, CharactersRunAlongYOnAQuarterTurnedPage)
{
    const std::vector<Word> words = allWords(readPage("text-rotated.pdf", 0));
    ASSERT_EQ(words.size(), 2u);
    const Word& benzene = words[0];
    ASSERT_EQ(benzene.text(), "Benzene");
    for (size_t i = 1; i < benzene.chars.size(); ++i)
    {
        // On the turned page reading order runs downwards, so neighbours share a y edge here
        // instead of an x edge.
        EXPECT_FLOAT_EQ(benzene.chars[i].box.yMin, benzene.chars[i - 1].box.yMax);
        EXPECT_GT(benzene.chars[i].box.yMin, benzene.chars[i - 1].box.yMin);
    }
    // Turned clockwise, the top of the text faces right and its baseline
    // lies 50 points left of the page's right edge (100 points tall before).
    for (const Char& c : benzene.chars)
    {
        EXPECT_NEAR(c.box.xMin, 4 * 50.0f, 0.5);
        EXPECT_FLOAT_EQ(c.box.xMax, benzene.box.xMax);
    }
}

TEST_F(PdfStructuredText, EmptyPageGivesAZeroBlockCount)
{
    PageHandle page = openPage("text.pdf", 1);
    ASSERT_TRUE(page);
    Buffer buffer(poppler_page_get_structured_text(page.get()));
    ASSERT_NE(buffer, nullptr);
    // The whole buffer is a 16-bit block count of zero, two bytes with nothing behind it.
    EXPECT_EQ(buffer.get()[0], 0);
    EXPECT_EQ(buffer.get()[1], 0);
    EXPECT_EQ(layoutByteSize(page.get()), 2u);
    const long allocated = allocatedSize(buffer.get());
    if (allocated >= 0)
    {
        EXPECT_EQ(allocated, 2);
    }
}

TEST_F(PdfStructuredText, DescenderTestFollowsTheOutputEncoding)
{
    struct Case
    {
        Unicode u;
        bool toBaseline;
    };
    const Case cases[] = {
        {'a', true}, {'B', true}, {'1', true}, {0x00E9, true},  // é: two bytes, no descender letter
        {'g', false}, {'j', false}, {'p', false}, {'q', false}, {'y', false}, {'Q', false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Plugins::Poppler::useBase(c.u), c.toBaseline) << "U+" << std::hex << c.u;

    // Has to come last, as the cases above need the global parameters. Once they are gone the
    // answer for 'a' turns from true to false.
    Plugins::Poppler::GlobalParamsFactory::destroy();
    EXPECT_FALSE(Plugins::Poppler::useBase('a'));
}
