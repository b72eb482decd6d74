// The recogniser's font size of printed words, with the shipped font-size
// filters, against the size they were rendered at.

#include "batch/ocr/CharFilter.h"
#include "batch/ocr/CharacterRecogniser.h"
#include "batch/ocr/support/GlyphComponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The size in points the recogniser gives one word whose characters are the
// components, in order, on a page without an image (300 dpi).
int wordSize(const FilterSet& lineFilters, const std::string& word, const std::vector<CCX>& components)
{
    // Only the address matters: the same pointer in each box marks them as belonging to one word.
    static const int wordNode = 0;
    std::vector<MI_CharBox> boxes(word.size());
    for (size_t i = 0; i < word.size(); ++i) {
        boxes[i].ch = static_cast<unsigned char>(word[i]);
        boxes[i].top = components[i].ymin;
        // The bottom row is inclusive: ymin 10 with height 20 gives 29.
        boxes[i].bottom = static_cast<unsigned short>(components[i].ymin + components[i].height - 1);
        boxes[i].word = &wordNode;
    }
    CharacterRecogniser recogniser{OcrPageLinks()};
    recogniser.Calc_Char_fontSize(boxes.data(), static_cast<int>(boxes.size()), lineFilters);
    // The recogniser writes the size into the boxes themselves, and the first box answers for the
    // whole word. An empty word gives 0.
    return boxes.empty() ? 0 : boxes.front().font_size;
}

// Reads a table of rendered words from the build tree, so the word images must have been generated
// before the test runs. Results are tallied per font.
TEST(ShippedFontSizeTest, WordsOfSansFontsAreSizedWithinOnePoint)
{
    FilterSet lineFilters;
    ASSERT_TRUE(lineFilters.Load((std::string(TALVO_SOURCE_DIR) + "/data/OCR_CharFilter_line.txt").c_str()));
    const std::string folder = std::string(TALVO_BINARY_DIR) + "/tests/ocr-words";
    std::ifstream table(folder + "/words.tsv");
    ASSERT_TRUE(table.good()) << folder;
    std::string line;
    // The first line is read and dropped, so the loop starts at the second.
    std::getline(table, line);
    std::map<std::string, std::pair<int, int>> byFont; // within one point, words
    std::string misses;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string file, word, font;
        int points = 0;
        // The three text fields are split at tabs only, so a font name may contain spaces.
        std::getline(fields, file, '\t');
        std::getline(fields, word, '\t');
        std::getline(fields, font, '\t');
        fields >> points;
        std::vector<CCX> components = GlyphTest::componentsFromFile(folder + "/" + file);
        // wordSize pairs component i with letter i, so the pieces must run from left to right.
        std::stable_sort(components.begin(), components.end(),
                         [](const CCX& a, const CCX& b) { return a.xmin < b.xmin; });
        std::pair<int, int>& tally = byFont[font];
        // The word is counted before any check, so one whose component count differs from its
        // letter count, such as a word with a dotted i, lowers the share instead of vanishing from
        // it.
        ++tally.second;
        if (components.size() != word.size()) {
            misses += " [" + file + ": " + std::to_string(components.size()) + " components]";
            continue;
        }
        const int size = wordSize(lineFilters, word, components);
        // A 10 point word passes with 9, 10 or 11. A size of 0 is a miss whatever the true size.
        if (size > 0 && std::abs(size - points) <= 1)
            ++tally.first;
        else
            misses += " [" + file + ": " + std::to_string(size) + " pt]";
    }
    ASSERT_FALSE(byFont.empty());
    for (const auto& font : byFont) {
        // The divisor is at least 1, because a font enters the map only when one of its words is
        // counted.
        const double share = static_cast<double>(font.second.first) / font.second.second;
        std::cout << font.first << ": " << share * 100 << " % of " << font.second.second << " words within 1 pt\n";
        // The ratios fit sans proportions: serif faces are only reported.
        if (font.first.find("serif") == std::string::npos) {
            EXPECT_GE(share, 0.90) << font.first << misses;
        }
    }
}

} // namespace
