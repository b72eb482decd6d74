// The three stream forms of a text page: the structured-text buffer of PDF
// and engine pages (bounded, refused whole when broken), the compressed
// stream and the plain text form.

#include "../../../utility/little_endian_bytes.h"
#include "batch/ocr/TextPage.h"
#include "utility/ByteCursor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using bytestest::Bytes;
using Ocr::TextBlock;
using Ocr::TextChar;
using Ocr::TextLine;
using Ocr::TextPage;
using Ocr::TextWord;
using Utility::ByteCursor;

namespace {

// One block with one line of one word of the characters "a" and "bc"; the
// counts can be replaced to break the record.
struct Counts {
    // The defaults describe what structuredText really writes. A changed value goes into the
    // record while the content stays the same, so the two contradict each other.
    int16_t blocks = 1;
    int16_t lines = 1;
    int16_t words = 1;
    int16_t chars = 2;
    int16_t bytes = 1;
};

// Each level is written as its box followed by the number of its children, and a character as its
// box, its byte count and its bytes. The block count comes first, and no page id is written.
Bytes structuredText(const Counts& counts = Counts())
{
    Bytes b;
    b.i16(counts.blocks).box(10, 20, 30, 40).i16(counts.lines).box(10, 20, 30, 40).i16(counts.words);
    b.box(10, 20, 30, 40).i16(counts.chars);
    b.box(10, 20, 20, 40).i16(counts.bytes).u8('a');
    // The length of the second character is fixed at 2; Counts::bytes alters only the first one,
    // so a wrong value there also shifts where the rest would be read.
    b.box(20, 20, 30, 40).i16(2).u8('b').u8('c');
    return b;
}

// Three blocks, the second with a two-byte glyph and two words.
TextPage threeBlocks()
{
    // The coordinates are halves and quarters, which float holds exactly, so they can be compared
    // with EXPECT_EQ even after a trip through decimal text.
    TextPage page(12);
    for (int i = 0; i < 3; ++i) {
        TextWord word(1.5f + i, 2, 3, 4.25f);
        word.add(TextChar("C", 1.5f + i, 2, 2.5f, 4.25f));
        // The middle block's glyph takes two UTF-8 bytes, so a mix-up of byte counts and character
        // counts shows.
        word.add(TextChar(i == 1 ? "\xc2\xb5" : "l", 2.5f + i, 2, 3, 4.25f));
        TextLine line(1, 2, 30, 4.25f);
        line.add(word);
        if (i == 1)
            line.add(word);
        // The last coordinate is negative and smaller than the block's second one; the streams
        // must hand it back as it is, not sort or clamp it.
        TextBlock block(0.5f * i, 1, 40, -7.75f);
        block.add(line);
        page.add(block);
    }
    return page;
}

// Compares the texts in full but the coordinates by sample: two of the block's and two of its last
// character's. Blocks in the expected page need at least one line, word and character, since
// back() on an empty vector is undefined.
void expectSamePages(TextPage& expected, TextPage& actual)
{
    EXPECT_EQ(expected.getPageId(), actual.getPageId());
    // A failed ASSERT leaves only this helper, before the loop can index past the shorter page;
    // the calling test carries on.
    ASSERT_EQ(expected.blockCount(), actual.blockCount());
    for (int i = 0; i < expected.blockCount(); ++i) {
        TextBlock& a = expected.blocks[static_cast<size_t>(i)];
        TextBlock& b = actual.blocks[static_cast<size_t>(i)];
        EXPECT_EQ(a.getText(), b.getText()) << i;
        EXPECT_EQ(a.getBox().xMin, b.getBox().xMin) << i;
        EXPECT_EQ(a.y1, b.y1) << i;
        ASSERT_EQ(a.charCount(), b.charCount()) << i;
        const TextChar& ca = a.lines.back().words.back().chars.back();
        const TextChar& cb = b.lines.back().words.back().chars.back();
        EXPECT_EQ(ca.x0, cb.x0) << i;
        EXPECT_EQ(ca.y1, cb.y1) << i;
    }
}

std::string compressed(const TextPage& page)
{
    std::ostringstream out;
    // The check below is an EXPECT because gtest's ASSERT macros need a function returning void.
    page.SaveCompressed(out);
    EXPECT_TRUE(out.good());
    return out.str();
}

} // namespace

TEST(StructuredTextTest, ReadsTheWholeHierarchy)
{
    const Bytes b = structuredText();
    ByteCursor cursor(b.data().data(), b.size());
    TextPage page;
    // The id 7 is passed in, so reading starts straight at the block count.
    ASSERT_TRUE(page.readBuffer(cursor, 7));
    EXPECT_TRUE(cursor.atEnd());
    EXPECT_EQ(7, page.getPageId());
    ASSERT_EQ(1, page.blockCount());
    TextBlock& block = page.blocks[0];
    EXPECT_EQ("abc", block.getText());
    EXPECT_EQ(10, block.GetBBox().xMin);
    EXPECT_EQ(40, block.GetBBox().yMax);
    // "bc" is one character of two bytes: the text has three letters, but there are two
    // characters.
    ASSERT_EQ(2, block.charCount());
    EXPECT_EQ(20, block.lines[0].words[0].chars[1].x0);
    EXPECT_EQ(-1, block.avgCharSize);
    EXPECT_TRUE(block.displayTexts.empty());
    // The cursor moves by the block count and the blocks' sizes.
    EXPECT_EQ(static_cast<uint64_t>(2 + block.GetByteSize()), cursor.position());

    // Blocks already there are kept.
    ByteCursor again(b.data().data(), b.size());
    // A second successful read appends, giving 1 + 1 = 2 blocks; a caller who wants only the new
    // content has to start from an empty page.
    ASSERT_TRUE(page.readBuffer(again, 7));
    EXPECT_EQ(2, page.blockCount());
}

TEST(StructuredTextTest, PageIdLeadsOnlyWhenAskedFor)
{
    Bytes withId;
    withId.i32(42);
    const Bytes text = structuredText();
    Bytes both = withId;
    for (unsigned char c : text.data())
        both.u8(c);
    ByteCursor cursor(both.data().data(), both.size());
    TextPage page;
    // An id of -1 asks for the id to be taken from the four bytes at the front of the buffer.
    ASSERT_TRUE(page.readBuffer(cursor, -1));
    EXPECT_EQ(42, page.getPageId());
    EXPECT_TRUE(cursor.atEnd());

    // With an id given, the id's bytes are the block count: 42 blocks that
    // are not there.
    ByteCursor wrong(both.data().data(), both.size());
    TextPage other;
    EXPECT_FALSE(other.readBuffer(wrong, 3));
    // The refused read does not even take over the id 3 it was given; the page keeps the -1 it was
    // built with.
    EXPECT_EQ(-1, other.getPageId());
}

TEST(StructuredTextTest, TruncatedBuffersLeaveThePageAndCursorAsTheyWere)
{
    const Bytes text = structuredText();
    // Tries each proper prefix of the record, from no bytes to one byte short, so the cut falls in
    // counts, in boxes and in text bytes.
    for (size_t length = 0; length < text.size(); ++length) {
        ByteCursor cursor(text.data().data(), length);
        // An id other than -1 and 9 and a block already present make a partly applied read
        // visible.
        TextPage page(5);
        page.add(TextBlock(1, 2, 3, 4));
        EXPECT_FALSE(page.readBuffer(cursor, -1)) << length;
        // Runs on the same cursor as the call before and relies on that call having put the
        // position back to 0.
        EXPECT_FALSE(page.readBuffer(cursor, 9)) << length;
        EXPECT_EQ(1, page.blockCount()) << length;
        EXPECT_EQ(5, page.getPageId()) << length;
        EXPECT_EQ(0u, cursor.position()) << length;
    }
}

TEST(StructuredTextTest, BrokenCountsAreRefused)
{
    struct Case {
        const char* what;
        Counts counts;
    };
    Case cases[] = {{"negative blocks", {}}, {"negative lines", {}},    {"negative words", {}},
                    {"negative chars", {}},  {"negative bytes", {}},    {"40 characters, 2 there", {}},
                    {"more blocks", {}},     {"bytes past the end", {}}};
    // The indices follow the order of the labels above, so a case inserted among them shifts the
    // assignments below.
    cases[0].counts.blocks = -1;
    cases[1].counts.lines = -1;
    cases[2].counts.words = -1;
    cases[3].counts.chars = -1;
    cases[4].counts.bytes = -1;
    cases[5].counts.chars = 40;
    cases[6].counts.blocks = 2;
    // 32000 still fits a signed 16-bit count, so this is refused for running past the end of the
    // buffer, not for its sign.
    cases[7].counts.bytes = 32000;
    for (const Case& c : cases) {
        const Bytes b = structuredText(c.counts);
        ByteCursor cursor(b.data().data(), b.size());
        TextPage page;
        EXPECT_FALSE(page.readBuffer(cursor, 0)) << c.what;
        EXPECT_EQ(0, page.blockCount()) << c.what;
    }
}

TEST(StructuredTextTest, ElementsReadTheirOwnRecords)
{
    Bytes b;
    // The count 2 is in bytes: c2 b5 is a single glyph in UTF-8.
    b.box(1, 2, 3, 4).i16(2).u8(0xc2).u8(0xb5);
    ByteCursor cursor(b.data().data(), b.size());
    TextChar c;
    ASSERT_TRUE(c.readBuffer(cursor));
    EXPECT_EQ("\xc2\xb5", c.getText());
    EXPECT_EQ(4, c.y1);

    Bytes word;
    word.box(0, 0, 9, 9).i16(1).box(0, 0, 9, 9).i16(1).u8('x');
    ByteCursor wordCursor(word.data().data(), word.size());
    TextWord w;
    // Reading into a word that already has a character appends to it, hence "wx", while the word's
    // box is replaced by the one in the record.
    w.add(TextChar('w', 0, 0, 1, 1));
    ASSERT_TRUE(w.readBuffer(wordCursor));
    EXPECT_EQ("wx", w.getText());
    EXPECT_EQ(9, w.x1);
    // Only the text byte of "x" is missing here. The word must not gain a character whose box and
    // length were read but whose text was not.
    ByteCursor shortCursor(word.data().data(), word.size() - 1);
    EXPECT_FALSE(w.readBuffer(shortCursor));
    EXPECT_EQ("wx", w.getText());
}

TEST(CompressedStreamTest, ThreeBlocksCompressAndReadBack)
{
    TextPage page = threeBlocks();
    const std::string stream = compressed(page);
    std::istringstream framing(stream);
    unsigned long size = 0;
    unsigned long stored = 0;
    // The stream opens with two decimal lines, the uncompressed and the stored length. The stored
    // bytes and one closing newline follow, which is the + 1 in the size check below.
    framing >> size >> stored;
    EXPECT_EQ(static_cast<unsigned long>(page.GetByteSize()), size);
    EXPECT_LT(stored, size);
    const std::string head = std::to_string(size) + "\n" + std::to_string(stored) + "\n";
    ASSERT_EQ(head.size() + stored + 1, stream.size());
    EXPECT_EQ(head, stream.substr(0, head.size()));
    EXPECT_EQ('\n', stream.back());

    // An outside zlib reads the stored bytes.
    const std::string path = testing::TempDir() + "text-page-stream.z";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the command opens it.
    std::ofstream(path, std::ios::binary) << stream.substr(head.size(), stored);
    // The script exits with the result of a comparison: equal lengths give False, status 0. Data
    // that zlib cannot decompress raises an exception and also ends in a non-zero status.
    const std::string command = "/usr/bin/python3 -c \"import sys, zlib; "
                                "sys.exit(len(zlib.decompress(open(sys.argv[1], 'rb').read())) != int(sys.argv[2]))\" '"
                                + path + "' " + std::to_string(size);
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    std::remove(path.c_str());

    std::istringstream in(stream);
    TextPage read;
    // The return value is the number of blocks read; 0 is a valid page without blocks and -1 a
    // refusal.
    EXPECT_EQ(3, read.ReadCompressed(in));
    expectSamePages(page, read);
    EXPECT_EQ("Cl\nC\xc2\xb5 C\xc2\xb5\nCl",
              read.blocks[0].getText() + "\n" + read.blocks[1].getText() + "\n" + read.blocks[2].getText());
    EXPECT_TRUE(read.blocks[0].displayTexts.empty());
}

TEST(CompressedStreamTest, EmptyPageIsStoredRaw)
{
    // Six bytes are stored: a four-byte id, here -1, and a two-byte block count. Equal lengths
    // mark them as raw. The explicit 11 (4 + 6 + 1) is needed because the zero bytes would
    // otherwise end the string.
    EXPECT_EQ(std::string("6\n6\n\xff\xff\xff\xff\x00\x00\n", 11), compressed(TextPage()));
    // 258 is 0x0102, so this shows the id is stored with its most significant byte first.
    EXPECT_EQ(std::string("6\n6\n\x00\x00\x01\x02\x00\x00\n", 11), compressed(TextPage(258)));
    std::istringstream in(compressed(TextPage(258)));
    TextPage read;
    EXPECT_EQ(0, read.ReadCompressed(in));
    EXPECT_EQ(258, read.getPageId());
}

TEST(CompressedStreamTest, BrokenStreamsLeaveThePageUnchanged)
{
    const std::string good = compressed(threeBlocks());
    // Offset of the first stored byte, just after the second newline.
    const size_t head = good.find('\n', good.find('\n') + 1) + 1;
    std::string flipped = good;
    // XOR with a non-zero mask is certain to change the byte, whatever the compressor produced
    // there.
    flipped[head + 8] = static_cast<char>(flipped[head + 8] ^ 0x20);
    // Cuts the closing newline and the last four stored bytes.
    std::string truncated = good.substr(0, good.size() - 5);
    const std::string raw = compressed(TextPage(3));
    struct Case {
        const char* what;
        std::string stream;
    };
    // Both lengths are checked against what can be there: deflate expands roughly a thousandfold
    // at best, so 20 bytes cannot yield 2^40. For the raw variants substr(4) drops the lines "6"
    // and "6". Four bytes hold an id but no block count, and the record with count 1 ends before
    // any block.
    const Case cases[] = {
        {"a flipped byte", flipped},
        {"stored bytes cut short", truncated},
        {"an uncompressed length of 2^40", "1099511627776\n20\n" + good.substr(head)},
        {"2^40 bytes said to be stored raw", "1099511627776\n1099511627776\n" + good.substr(head)},
        {"stored longer than uncompressed", "6\n7\n" + raw.substr(4)},
        {"a negative length", "-6\n6\n" + raw.substr(4)},
        {"letters", "six\n6\n" + raw.substr(4)},
        {"a length too short for a page", "4\n4\nabcd\n"},
        {"raw bytes with a count past their end", std::string("6\n6\n\0\0\0\0\0\1\n", 11)},
        {"nothing", ""},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.stream);
        TextPage page(77);
        page.add(TextBlock(1, 1, 2, 2));
        EXPECT_EQ(-1, page.ReadCompressed(in)) << c.what;
        EXPECT_EQ(77, page.getPageId()) << c.what;
        EXPECT_EQ(1, page.blockCount()) << c.what;
    }
}

TEST(CompressedStreamTest, CountsBeyondSixteenBitsAreNotWritten)
{
    TextWord longWord;
    // 40000 exceeds 32767, the largest signed 16-bit count.
    for (int i = 0; i < 40000; ++i)
        longWord.add(TextChar('a', 0, 0, 1, 1));
    TextLine line;
    line.add(longWord);
    TextBlock block;
    block.add(line);
    TextPage page;
    page.add(block);
    EXPECT_FALSE(page.fitsStreams());
    std::ostringstream out;
    page.SaveCompressed(out);
    EXPECT_TRUE(out.fail());
    EXPECT_TRUE(out.str().empty());
    std::ostringstream plain;
    // The plain form could spell out larger numbers, but it keeps the same limit. Both writers set
    // the fail state and write nothing, so no half-written page is left behind.
    page.Save(plain);
    EXPECT_TRUE(plain.fail());
    EXPECT_TRUE(plain.str().empty());

    TextPage longText;
    TextWord word;
    // One character only, but its byte length is over the limit: lengths of texts are checked as
    // well as numbers of children.
    word.add(TextChar(std::string(40000, 'x'), 0, 0, 1, 1));
    // Replaces the long word left in line from above. The order matters: word into line, line into
    // block, then block into the page.
    line.words.assign(1, word);
    block.lines.assign(1, line);
    longText.add(block);
    EXPECT_FALSE(longText.fitsStreams());
    EXPECT_TRUE(threeBlocks().fitsStreams());
}

TEST(PlainFormatTest, SavedPagesReadBackWithDisplayTexts)
{
    TextPage page = threeBlocks();
    std::ostringstream out;
    page.Save(out);
    // Id and block count come first, then for each level its box and number of children, and for a
    // character its box and text. find must return 0, so this has to be the very start of the
    // output.
    EXPECT_EQ(0u, out.str().find("12\n3\n0 1 40 -7.75 1\n1 2 30 4.25 1\n1.5 2 3 4.25 2\n1.5 2 2.5 4.25 C\n"));
    std::istringstream in(out.str());
    TextPage read;
    ASSERT_TRUE(read.Read(in));
    expectSamePages(page, read);
    // Reading the plain form fills displayTexts, which the other two readers leave empty. The
    // entry has a blank after each word, also the last, unlike getText.
    ASSERT_EQ(1u, read.blocks[1].displayTexts.size());
    EXPECT_EQ("C\xc2\xb5 C\xc2\xb5 ", read.blocks[1].displayTexts.front().first);
}

TEST(PlainFormatTest, ReadingStopsAtTheFirstBadValue)
{
    TextPage page = threeBlocks();
    std::ostringstream out;
    page.Save(out);
    const std::string text = out.str();
    // Cut inside the third block's first character.
    const size_t third = text.find("3.5 2 3 4.25 2\n");
    // Matches the third block's word, whose left edge is 1.5 + 2 = 3.5. The line is 15 characters
    // long with its newline, so cutting at 20 leaves "3.5 2", half of the first character's box.
    ASSERT_NE(std::string::npos, third);
    std::istringstream in(text.substr(0, third + 20));
    TextPage read;
    EXPECT_FALSE(read.Read(in));
    // Unlike the other two readers, this one keeps the blocks completed before the error, though
    // without display texts.
    ASSERT_EQ(2, read.blockCount());
    EXPECT_TRUE(read.blocks[0].displayTexts.empty());

    // Texts are whitespace-delimited tokens: a blank cuts one, an empty one
    // takes what follows.
    struct Case {
        const char* what;
        std::string text;
        bool read;
        std::string readText;
    };
    // "a b" reads as "a" and still succeeds, because nothing is read after the last character and
    // the "b" stays unread. With an empty text no token is left in the stream, so the read fails.
    const Case cases[] = {{"a blank", "a b", true, "a"}, {"empty", "", false, ""}};
    for (const Case& c : cases) {
        TextWord word;
        word.add(TextChar(c.text, 0, 0, 1, 1));
        TextLine line;
        line.add(word);
        TextBlock block;
        block.add(line);
        TextPage saved;
        saved.add(block);
        std::ostringstream savedOut;
        saved.Save(savedOut);
        std::istringstream savedIn(savedOut.str());
        TextPage again;
        EXPECT_EQ(c.read, again.Read(savedIn)) << c.what;
        if (c.read) {
            ASSERT_EQ(1, again.blockCount()) << c.what;
            EXPECT_EQ(c.readText, again.blocks[0].getText()) << c.what;
        }
    }
}
