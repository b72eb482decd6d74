// Every loader reads damaged copies of valid files without a crash:
// bytes flipped, files cut, tokens stretched, NULs inserted.

#include "DataFiles.h"

#include "batch/ocr/CharCompare.h"
#include "batch/ocr/CharFilter.h"
#include "batch/ocr/CharRules.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <random>
#include <sstream>
#include <string>

namespace {

const int kMutations = 2000;

std::string mutate(const std::string& valid, std::mt19937& random)
{
    std::string text = valid;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !text.empty(); ++e) {
        const std::size_t at = random() % text.size();
        switch (random() % 4) {
        case 0: // flip a byte
            text[at] = static_cast<char>(text[at] ^ (1 << (random() % 8)));
            break;
        case 1: // cut
            text.resize(at);
            break;
        case 2: { // stretch the token at 'at' to 300 characters
            std::size_t start = at;
            while (start > 0 && !isspace(static_cast<unsigned char>(text[start - 1])))
                --start;
            text.insert(start, std::string(300, isspace(static_cast<unsigned char>(text[at])) ? 'x' : text[at]));
            break;
        }
        default: // a NUL
            text.insert(at, 1, '\0');
            break;
        }
    }
    return text;
}

void readMutations(const char* what, const std::string& valid, unsigned seed,
                   const std::function<bool(const std::string&)>& load)
{
    datatest::ScratchFolder folder;
    const std::string path = folder.write("valid", valid);
    testing::internal::CaptureStderr();
    const bool validLoads = load(path);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(validLoads) << what;
    std::mt19937 random(seed);
    int failures = 0;
    testing::internal::CaptureStderr();
    for (int i = 0; i < kMutations; ++i)
        if (!load(folder.write("mutated", mutate(valid, random))))
            ++failures;
    testing::internal::GetCapturedStderr();
    // Enough damage reaches the format checks to fail some reads.
    EXPECT_GT(failures, 0) << what;
    EXPECT_LT(failures, kMutations) << what;
}

TEST(MutationTest, FilterFile)
{
    const std::string valid = "== filters of the test ==\n0_left abcdef\n1_right XYZ\n2_none\n3_digits 0123456789\n"
                              "== a note 4_hidden == 4_last !#%&\n";
    readMutations("filters", valid, 1, [](const std::string& path) {
        FilterSet set;
        const bool ok = set.Load(path.c_str());
        for (int i = 0; i < set.GetFilterNum(); ++i)
            set.filters[i].Number_of_Elements();
        return ok;
    });
}

TEST(MutationTest, TemplateFiles)
{
    std::string valid;
    for (const char* name : {"A", "b", "7"})
        valid += datatest::templateRecord(name, [](int row, int column) { return (row * 10 + column) / 120.0f; });
    readMutations("templates", valid, 2, [](const std::string& path) {
        CharCompare compare;
        const bool serif = compare.Load(path.c_str(), path.c_str());
        CharBitmap glyph(12, 10);
        CharFilter all;
        all.InitAllValues();
        compare.GetTheClosest(glyph, all, 0.0f);
        return serif;
    });
}

TEST(MutationTest, RulesFile)
{
    const std::string valid = "def digit 0123456789\ndef lower abcdefghijklmnopqrstuvwxyz\n"
                              "prob one 1l\nrule digitSdigit S=1\nrule Sdigit S=1\nrule lowerSlower S=l\n"
                              "prob zero 0O\nrule S S=O\n";
    readMutations("rules", valid, 3, [](const std::string& path) {
        CharRules rules;
        const bool ok = rules.Load(path.c_str());
        CharFilter set;
        set.Load("1l");
        rules.SolveProblem('2', set, '3', -1);
        std::ostringstream out;
        rules.Print(out);
        return ok;
    });
}

TEST(MutationTest, SymbolFile)
{
    const std::string valid = "arrow 174\nplus_min 177\ndelta 68\ndegree 176\nalpha 97\nbeta 98\n";
    readMutations("symbols", valid, 4, [](const std::string& path) {
        NonStd_CharSet_Handler symbols;
        const bool ok = symbols.Load(path.c_str());
        for (int c = 0; c < 256; ++c)
            symbols.ASCII_to_Internal(symbols.Internal_to_ASCII(static_cast<char>(c)));
        return ok;
    });
}

} // namespace
