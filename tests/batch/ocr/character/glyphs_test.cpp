// Rendered glyphs through the pipeline's steps: picture, binarised bitmap,
// components, glyph matrices, blocks, character.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "batch/imageanalysis/Ccx.h"
#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/feature/OcrBlock.h"
#include "batch/ocr/feature/OcrCharacter.h"
#include "batch/ocr/feature/OcrCharset.h"
#include "batch/ocr/feature/OcrGlyphReader.h"
#include "batch/ocr/support/GlyphCharacter.h"
#include "batch/ocr/support/GlyphComponents.h"
#include "batch/ocr/support/GlyphSet.h"

using OCR::OCR_Character;
using OCR::OCR_Charset;

namespace {

bool loadHeldOut(GlyphTest::GlyphSet& set)
{
    std::string error;
    return set.load(GlyphTest::GlyphSet::generatedFolder("heldout"), error);
}

// All components of the picture in one character built by the block helper;
// its guesses. The split lists of touching pairs are only seen this way.
bool readGlyph(const GlyphTest::GlyphEntry& entry, std::vector<OCR_Character::Guess>& guesses,
               int& blocks, int& firstColumn, int& lastColumn)
{
    std::vector<CCX> components = GlyphTest::componentsFromFile(entry.path);
    std::vector<CCX*> parts;
    for (CCX& c : components)
        parts.push_back(&c);
    auto g = GlyphTest::characterFromComponents(parts);
    if (!g.character)
        return false;
    blocks = g.character->block_count();
    firstColumn = g.character->extent().left();
    lastColumn = g.character->extent().right();
    try {
        g.character->recognize1(OCR_Charset(), g.charbox);
    } catch (const OCR::Error&) {
        return false;
    }
    guesses = g.character->guesses();
    return true;
}

// The whole picture through the one-glyph sequence; the byte's code when it
// answers a character, 0 when not.
unsigned readBySequence(const GlyphTest::GlyphEntry& entry)
{
    std::vector<CCX> components = GlyphTest::componentsFromFile(entry.path);
    std::vector<CCX*> parts;
    for (CCX& c : components)
        parts.push_back(&c);
    const CharBitmap glyph = GlyphTest::glyphFromComponents(parts);
    char out = 0;
    if (!OCR::read_glyph(glyph, out))
        return 0;
    return static_cast<unsigned char>(out);
}

unsigned scoreClass(unsigned code)
{
    return GlyphTest::equalScoringClass(code);
}

std::string utf8(unsigned code)
{
    return code ? OCR::UCS::ucs_to_utf8(static_cast<int>(code)) : std::string("-");
}

struct Tally {
    int right = 0, total = 0;
    double rate() const { return total ? 100.0 * right / total : 0.0; }
};

} // namespace

// Touching pairs read as one block: every split list starts at the block's
// left column, has rising letter ends and ends at its right column.
TEST(GlyphCharacterTest, TouchingPairsSplitWellFormed)
{
    GlyphTest::GlyphSet set;
    if (!loadHeldOut(set))
        GTEST_SKIP() << "held-out glyph set not generated";
    std::map<std::string, std::pair<int, int>> splitCount; // pair -> (split, one block)
    for (const auto& entry : set.entries()) {
        if (entry.codes.size() != 2)
            continue;
        std::vector<OCR_Character::Guess> guesses;
        int blocks = 0, first = 0, last = 0;
        ASSERT_TRUE(readGlyph(entry, guesses, blocks, first, last)) << GlyphTest::describeGlyph(entry);
        if (blocks != 1)
            continue;
        ++splitCount[entry.text].second;
        if (!guesses.empty() && guesses.front().code == 0) {
            ++splitCount[entry.text].first;
            EXPECT_TRUE(GlyphTest::isWellFormedSplit(guesses, first, last))
                << GlyphTest::describeGlyph(entry) << ": " << GlyphTest::describeGuesses(guesses);
        }
    }
    std::printf("touching pairs split (split / one-block renders):");
    for (const auto& [text, counts] : splitCount)
        std::printf(" %s %d/%d", text.c_str(), counts.first, counts.second);
    std::printf("\n");
}

// Accuracy on the held-out renders, one whole picture at a time through the
// one-glyph sequence (an answer needs one character with one guess). Signs
// of separate parts that do not stack as a mark over a letter (: ; = ! ? %)
// stay several characters or lines there, which the character recogniser's
// group rules read; their recognisers are scored on the parts joined into
// one character by the block helper.
TEST(GlyphCharacterTest, HeldOutAccuracy)
{
    GlyphTest::GlyphSet set;
    if (!loadHeldOut(set))
        GTEST_SKIP() << "held-out glyph set not generated";

    const std::string core = "CHNOSPFBIK0123456789+-()[]=#";
    const std::string marks = "ij:;";
    const std::string severalParts = ":;=!?%";
    const std::set<unsigned> weakerCodes = {'!', '?', '%', 233, 252};
    std::map<std::string, Tally> coreByFont, marksAll, weakerAll, lettersWithDot;
    // font -> character -> wrong answers
    std::map<std::string, std::map<unsigned, std::string>> wrong;
    std::map<std::string, Tally> alnumByFont;

    for (const auto& entry : set.entries()) {
        if (!entry.single() || entry.isLabel())
            continue;
        const unsigned code = entry.code();
        const bool ascii = code < 128;
        // Signs of several parts are scored on their parts joined by the
        // block helper; i and j both ways.
        const bool joinedParts = ascii && (severalParts.find(static_cast<char>(code)) != std::string::npos
                                           || code == 'i' || code == 'j');
        unsigned joinedAnswer = 0;
        if (joinedParts) {
            std::vector<OCR_Character::Guess> guesses;
            int blocks = 0, first = 0, last = 0;
            if (readGlyph(entry, guesses, blocks, first, last) && !guesses.empty())
                joinedAnswer = static_cast<unsigned>(guesses.front().code);
        }
        const bool sequenceRead = !ascii || severalParts.find(static_cast<char>(code)) == std::string::npos;
        const unsigned answer = sequenceRead ? readBySequence(entry) : joinedAnswer;
        const bool right = answer != 0 && scoreClass(answer) == scoreClass(code);
        const bool joinedRight = joinedAnswer != 0 && scoreClass(joinedAnswer) == scoreClass(code);

        if (core.find(static_cast<char>(code)) != std::string::npos && ascii) {
            Tally& t = coreByFont[entry.font];
            ++t.total;
            t.right += right;
        }
        if (ascii && marks.find(static_cast<char>(code)) != std::string::npos) {
            ++marksAll["all"].total;
            marksAll["all"].right += joinedRight;
        }
        if ((code == 'i' || code == 'j') && entry.size >= 40) {
            ++lettersWithDot["all"].total;
            lettersWithDot["all"].right += right;
        }
        if (weakerCodes.count(code)) {
            ++weakerAll["all"].total;
            weakerAll["all"].right += joinedParts ? joinedRight : right;
        }
        if (code < 128 && std::isalnum(static_cast<int>(code))) {
            Tally& t = alnumByFont[entry.font];
            ++t.total;
            t.right += right;
            if (!right) {
                std::string& list = wrong[entry.font][code];
                if (!list.empty())
                    list += ' ';
                list += utf8(answer);
            }
        }
    }

    for (const auto& [font, chars] : wrong) {
        std::printf("%s: A-Z a-z 0-9 %.1f %% right; wrong answers (- none):\n", font.c_str(),
                    alnumByFont[font].rate());
        for (const auto& [code, answers] : chars)
            std::printf("  %s: %s\n", utf8(code).c_str(), answers.c_str());
    }
    for (const auto& [font, t] : coreByFont)
        std::printf("core set %s: %.1f %% of %d\n", font.c_str(), t.rate(), t.total);
    std::printf("i j : ; : %.1f %% of %d\n", marksAll["all"].rate(), marksAll["all"].total);
    std::printf("i j at 40 and 64 px: %.1f %% of %d\n", lettersWithDot["all"].rate(),
                lettersWithDot["all"].total);
    std::printf("! ? %% (é ü when rendered): %.1f %% of %d\n", weakerAll["all"].rate(), weakerAll["all"].total);

    // Targets: 90 % for the core set in the sans fonts, 80 % in the serif
    // fonts; 90 % for i j : ; and for i j at 40 and 64 px, 80 % for
    // ! ? % é ü. i j : ; are scored on their parts joined into one
    // character; through the sequence the dot of a 24 px i or j is small
    // enough to be dropped as noise, so i and j are held to 90 % there only
    // at 40 and 64 px.
    for (const auto& [font, t] : coreByFont) {
        const bool serif = font.find("serif") != std::string::npos;
        EXPECT_GE(t.rate(), serif ? 80.0 : 90.0) << font;
    }
    EXPECT_GE(marksAll["all"].rate(), 90.0);
    EXPECT_GE(lettersWithDot["all"].rate(), 90.0);
    EXPECT_GE(weakerAll["all"].rate(), 80.0);
}
