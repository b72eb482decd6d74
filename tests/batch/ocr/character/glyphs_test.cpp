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
#include "batch/ocr/feature/OcrBlock.h"
#include "batch/ocr/feature/OcrCharacter.h"
#include "batch/ocr/feature/OcrCharset.h"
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

// All components of the picture in one character; its guesses.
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

// Shapes a single glyph cannot tell apart (no line to show the case).
unsigned scoreClass(unsigned code)
{
    switch (code) {
    case 'O': case '0': return 'o';
    case 'C': return 'c';
    case 'P': return 'p';
    case 'S': return 's';
    case 'U': return 'u';
    case 'V': return 'v';
    case 'W': return 'w';
    case 'X': return 'x';
    case 'Z': return 'z';
    case 'I': case '|': return 'l';
    default: return code;
    }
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

// Accuracy of the first guess on the held-out renders, one glyph at a time.
TEST(GlyphCharacterTest, HeldOutAccuracy)
{
    GlyphTest::GlyphSet set;
    if (!loadHeldOut(set))
        GTEST_SKIP() << "held-out glyph set not generated";

    const std::string core = "CHNOSPFBIK0123456789+-()[]=#";
    const std::string marks = "ij:;";
    const std::set<unsigned> weakerCodes = {'!', '?', '%', 233, 252};
    std::map<std::string, Tally> coreByFont, marksAll, weakerAll;
    // font -> character -> wrong answers
    std::map<std::string, std::map<unsigned, std::string>> wrong;
    std::map<std::string, Tally> alnumByFont;

    for (const auto& entry : set.entries()) {
        if (!entry.single() || entry.isLabel())
            continue;
        const unsigned code = entry.code();
        std::vector<OCR_Character::Guess> guesses;
        int blocks = 0, first = 0, last = 0;
        if (!readGlyph(entry, guesses, blocks, first, last))
            guesses.clear();
        const unsigned answer = guesses.empty() ? 0u : static_cast<unsigned>(guesses.front().code);
        const bool right = answer != 0 && scoreClass(answer) == scoreClass(code);

        if (core.find(static_cast<char>(code)) != std::string::npos && code < 128) {
            Tally& t = coreByFont[entry.font];
            ++t.total;
            t.right += right;
        }
        if (code < 128 && marks.find(static_cast<char>(code)) != std::string::npos) {
            ++marksAll["all"].total;
            marksAll["all"].right += right;
        }
        if (weakerCodes.count(code)) {
            ++weakerAll["all"].total;
            weakerAll["all"].right += right;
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
    std::printf("! ? %% (é ü when rendered): %.1f %% of %d\n", weakerAll["all"].rate(), weakerAll["all"].total);

    // Targets: 90 % for the core set in the sans fonts, 80 % in the serif
    // fonts; 90 % for i j : ;, 80 % for ! ? % é ü. The floors below are the
    // measured levels where the targets are not reached yet.
    for (const auto& [font, t] : coreByFont) {
        const bool serif = font.find("serif") != std::string::npos;
        EXPECT_GE(t.rate(), serif ? 80.0 : 90.0) << font;
    }
    EXPECT_GE(marksAll["all"].rate(), 90.0);
    EXPECT_GE(weakerAll["all"].rate(), 80.0);
}
