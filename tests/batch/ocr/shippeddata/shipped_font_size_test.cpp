// The font size of printed words from the shipped font-size filters: each
// character measured by the first filter that holds it (x-height letters
// against 0.53 of the em, capitals and other tall characters against 0.79,
// full-height ones against the em), averaged over the word and turned into
// points at the picture's resolution.

#include "batch/ocr/CharFilter.h"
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

const int kResolution = 300;

// The size in points of one word whose characters are the components, in
// order; 0 when no character is measured.
int wordSize(const FilterSet& lineFilters, const std::string& word, const std::vector<CCX>& components)
{
    int sum = 0, count = 0;
    for (size_t i = 0; i < word.size(); ++i) {
        int k = 0;
        while (k < lineFilters.GetFilterNum() && !lineFilters.filters[k].IsInFilter(static_cast<unsigned char>(word[i])))
            ++k;
        const int h = components[i].height - 1;
        if (k == 5)
            sum += 100 * h / 53;
        else if (k == 6 || k == 7)
            sum += 100 * h / 79;
        else if (k == 8)
            sum += h;
        else
            continue;
        ++count;
    }
    if (count == 0)
        return 0;
    return static_cast<int>(static_cast<double>(sum) / count + 0.5) * 72 / kResolution;
}

TEST(ShippedFontSizeTest, WordsOfSansFontsAreSizedWithinOnePoint)
{
    FilterSet lineFilters;
    ASSERT_TRUE(lineFilters.Load((std::string(TALVO_SOURCE_DIR) + "/data/OCR_CharFilter_line.txt").c_str()));
    const std::string folder = std::string(TALVO_BINARY_DIR) + "/tests/ocr-words";
    std::ifstream table(folder + "/words.tsv");
    ASSERT_TRUE(table.good()) << folder;
    std::string line;
    std::getline(table, line);
    std::map<std::string, std::pair<int, int>> byFont; // within one point, words
    std::string misses;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string file, word, font;
        int points = 0;
        std::getline(fields, file, '\t');
        std::getline(fields, word, '\t');
        std::getline(fields, font, '\t');
        fields >> points;
        std::vector<CCX> components = GlyphTest::componentsFromFile(folder + "/" + file);
        std::stable_sort(components.begin(), components.end(),
                         [](const CCX& a, const CCX& b) { return a.xmin < b.xmin; });
        std::pair<int, int>& tally = byFont[font];
        ++tally.second;
        if (components.size() != word.size()) {
            misses += " [" + file + ": " + std::to_string(components.size()) + " components]";
            continue;
        }
        const int size = wordSize(lineFilters, word, components);
        if (size > 0 && std::abs(size - points) <= 1)
            ++tally.first;
        else
            misses += " [" + file + ": " + std::to_string(size) + " pt]";
    }
    ASSERT_FALSE(byFont.empty());
    for (const auto& font : byFont) {
        const double share = static_cast<double>(font.second.first) / font.second.second;
        std::cout << font.first << ": " << share * 100 << " % of " << font.second.second << " words within 1 pt\n";
        // The ratios fit sans proportions: serif faces are only reported.
        if (font.first.find("serif") == std::string::npos) {
            EXPECT_GE(share, 0.90) << font.first << misses;
        }
    }
}

} // namespace
