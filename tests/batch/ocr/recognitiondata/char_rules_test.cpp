// Character rules and the special symbols.

#include "DataFiles.h"

#include "batch/ocr/CharRules.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using datatest::filterOf;

// Checks the rules that settle a doubtful character by its neighbours, and the table that converts
// special symbols between internal codes and character codes. In a rules file, def names a class,
// prob gives a set of confusable characters, and the rules after it belong to that problem. A
// rule's pattern puts the previous class before the S and the next class after it; S= gives the
// answer. SolveProblem finds the neighbours' classes and answers by the matching rule, or '@'.
// Classes must be defined before the rules that use them.
const char* const kRules = "== classes ==\n"
                           "def digit 0123456789\n"
                           "def lower abcdefghijklmnopqrstuvwxyz\n"
                           "def upper ABCDEFGHIJKLMNOPQRSTUVWXYZ\n"
                           "prob one 1l\n"
                           "rule digitSdigit S=1\n"
                           "rule Sdigit S=1\n"
                           "rule lowerSlower S=l\n";

TEST(CharRulesTest, SolvesByTheNeighbours)
{
    datatest::ScratchFolder folder;
    CharRules rules;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(rules.Load(folder.write("rules.txt", kRules).c_str()));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    // The order differs from the file's 1l on purpose: problems are matched as sets.
    const CharFilter oneL = filterOf("l1");
    EXPECT_EQ(0, rules.GetProblemNum(oneL));
    EXPECT_TRUE(rules.IsProblem(oneL));
    // The whole set has to match; a part of 1l is not a problem.
    EXPECT_FALSE(rules.IsProblem(filterOf("1")));
    struct Case {
        char previous;
        char next;
        int problem;
        char result;
    };
    // A neighbour of 0 means there is none, so 0 before '5' fits Sdigit, while '2' before 0 fails
    // because no digitS rule exists. With problem -1 the set itself selects the problem; 0 names
    // the only one loaded, and 1 and -5 name none, so they give '@'. The byte 0xE9 may be negative
    // as a char and belongs to no class.
    const Case cases[] = {
        {'2', '3', -1, '1'}, {'a', 'b', -1, 'l'},
        {'#', '2', -1, '@'}, {0, '5', -1, '1'},
        {'2', 0, -1, '@'},   {'a', 'B', -1, '@'},
        {'2', '3', 0, '1'},  {'2', '3', 1, '@'},
        {'2', '3', -5, '@'}, {'a', static_cast<char>(0xE9), -1, '@'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, rules.SolveProblem(c.previous, oneL, c.next, c.problem))
            << int(c.previous) << " " << int(c.next) << " " << c.problem;
    EXPECT_EQ('@', rules.SolveProblem('2', filterOf("1"), '3', -1));
    // Classes are numbered from 0 in file order, and -1 means the character is in none.
    EXPECT_EQ(0, rules.GetDefNumberForChar('7'));
    EXPECT_EQ(2, rules.GetDefNumberForChar('Q'));
    EXPECT_EQ(-1, rules.GetDefNumberForChar('#'));

    // Copies are deep.
    CharRules copy(rules);
    // Emptying the original would also spoil the copy if the two shared their data.
    rules = CharRules();
    EXPECT_EQ('1', copy.SolveProblem('2', oneL, '3', -1));
}

TEST(CharRulesTest, OpenSidesAndSharedCodes)
{
    datatest::ScratchFolder folder;
    CharRules rules;
    ASSERT_TRUE(rules.Load(folder
                               .write("rules.txt", "def vowel aeiou\ndef letter abcdefghij\n"
                                                   "prob O 0O\nrule S S=O\nrule letterS S=0\n")
                               .c_str()));
    const CharFilter set = filterOf("0O");
    // An open side matches a missing neighbour, not any neighbour. With none on either side S
    // gives O, and 'b' before the end fits letterS and gives 0, but 'b' on both sides fits neither
    // rule.
    EXPECT_EQ('O', rules.SolveProblem(0, set, 0, -1));
    EXPECT_EQ('@', rules.SolveProblem('b', set, 'b', -1));
    EXPECT_EQ('0', rules.SolveProblem('b', set, 0, -1));
    // 'a' is in both classes: the earlier one decides, and no rule names it.
    EXPECT_EQ('@', rules.SolveProblem('a', set, 0, -1));
    // A previous character in no class: '@' although "S" has an open previous side.
    EXPECT_EQ('@', rules.SolveProblem('#', set, 0, -1));
}

TEST(CharRulesTest, PatternSides)
{
    // -1 is an open side and -2 a side that no class fits. The previous side accepts a name that
    // merely begins the pattern, so a class whose name starts another class's name captures its
    // patterns when it is defined first. The next side has to match up to the end: Sdigit gives 1
    // rather than 0 for dig, and Sdigi gives -2.
    const std::vector<std::string> names = {"dig", "digit", "lower"};
    EXPECT_EQ(-1, CharRules::GetPreSymbol("Sdigit", names));
    EXPECT_EQ(0, CharRules::GetPreSymbol("digitSlower", names)); // the first whole name that is a prefix
    EXPECT_EQ(-2, CharRules::GetPreSymbol("upperS", names));
    EXPECT_EQ(1, CharRules::GetPostSymbol("lowerSdigit", names));
    EXPECT_EQ(-1, CharRules::GetPostSymbol("lowerS", names));
    EXPECT_EQ(-2, CharRules::GetPostSymbol("lowerSdigi", names));
    EXPECT_EQ(-2, CharRules::GetPostSymbol("lower", names));
}

TEST(CharRulesTest, MalformedFilesFail)
{
    struct Case {
        const char* what;
        std::string text;
    };
    // The token of 128 characters follows a complete set of rules, so the limit also holds after
    // the last useful record. The name of 60 characters is one longer than the 59 accepted further
    // down.
    const Case cases[] = {
        {"rule before the first problem", "def d 01\nrule dSd S=1\nprob p 1l\nrule dSd S=1\n"},
        {"problem without rule", "def d 01\nprob p 1l\nprob q 0O\nrule dSd S=0\n"},
        {"unknown previous class", "def d 01\nprob p 1l\nrule xSd S=1\n"},
        {"unknown next class", "def d 01\nprob p 1l\nrule dSx S=1\n"},
        {"class defined after its rule", "prob p 1l\nrule dSd S=1\ndef d 01\n"},
        {"short result", "def d 01\nprob p 1l\nrule dSd S=\n"},
        {"record cut at the end", "def d 01\nprob p 1l\nrule dSd"},
        {"token of 128 characters", "def d 01\nprob p 1l\nrule dSd S=1\n" + std::string(128, 'x')},
        {"name of 60 characters", "def " + std::string(60, 'n') + " 01\nprob p 1l\nrule S S=1\n"},
    };
    datatest::ScratchFolder folder;
    for (const Case& c : cases) {
        const std::string path = folder.write("rules.txt", c.text);
        CharRules rules;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(rules.Load(path.c_str())) << c.what;
        EXPECT_EQ("ERR: bad file format for: <" + path + ">.\n", testing::internal::GetCapturedStderr()) << c.what;
        // Some cases, such as the 128 character token, have a complete problem before the fault,
        // so 0 shows that a failed load keeps nothing it has read.
        EXPECT_EQ(0u, rules.problems.size()) << c.what;
    }

    // 100 problems load and 101 fail. The records are identical, so repeated problems are no
    // error, and their rule S needs no class because both sides are open.
    std::string problems;
    for (int i = 0; i < 100; ++i)
        problems += "prob p 1l\nrule S S=1\n";
    CharRules rules;
    EXPECT_TRUE(rules.Load(folder.write("rules.txt", "def " + std::string(59, 'n') + " 01\n" + problems).c_str()));
    EXPECT_EQ(100u, rules.problems.size());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(rules.Load(folder.write("rules.txt", problems + "prob p 1l\nrule S S=1\n").c_str()));
    testing::internal::GetCapturedStderr();

    const std::string missing = folder.path("none.txt");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(rules.Load(missing.c_str()));
    EXPECT_EQ("ERR: Can not open input file: <" + missing + ">.\n", testing::internal::GetCapturedStderr());
}

TEST(CharRulesTest, FilesOfNoRuleAreRefused)
{
    // A file that parses to nothing would leave every letter problem open:
    // it is as damaged as one that does not parse.
    datatest::ScratchFolder folder;
    for (const char* text : {"", "# placeholder\n", "words only here\n", "def d 01\ndef l ab\n"}) {
        CharRules rules;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(rules.Load(folder.write("rules.txt", text).c_str())) << text;
        testing::internal::GetCapturedStderr();
        // No single record is to blame here, so the fault names the file as a whole.
        EXPECT_EQ("the file", rules.fault().field()) << text;
        // After a refused load the object can still be asked, and it answers '@'.
        EXPECT_EQ('@', rules.SolveProblem('a', filterOf("1l"), 'b', -1));
    }
}

TEST(CharRulesTest, Print)
{
    datatest::ScratchFolder folder;
    CharRules rules;
    ASSERT_TRUE(
        rules.Load(folder.write("rules.txt", "def d 01\ndef l ab\nprob p 1l\nrule dSl S=1\nrule S S=l\n").c_str()));
    std::ostringstream out;
    rules.Print(out);
    // Rules print class numbers in place of names: dSl becomes 0S1 because d was defined first and
    // l second, and the open sides of S print as -1.
    EXPECT_EQ("Values in class: <CharRules>\n"
              "Definitions: \n"
              "0.def: \nList_of_val:\t01\n"
              "1.def: \nList_of_val:\tab\n"
              "Problem: \n"
              "0.prob: \nList_of_val:\t1l\n"
              "Rules:\n"
              "0.rule:\t0S1\tS=1\n"
              "1.rule:\t-1S-1\tS=l\n",
              out.str());
}

TEST(NonStdCharSetTest, LoadsTheSixSymbolsOnce)
{
    datatest::ScratchFolder folder;
    NonStd_CharSet_Handler symbols;
    const std::string path =
        folder.write("symbols.txt", "# codes\narrow 174 plus_min 433 delta 68\ndegree 176 alpha 97 beta 98 other 5\n");
    // The name other is not a known symbol; it is passed over and the load succeeds.
    ASSERT_TRUE(symbols.Load(path.c_str()));
    // 433 does not fit in a byte, so its low 8 bits are kept: 433 - 256 = 177.
    EXPECT_EQ(static_cast<char>(433 & 0xff), symbols.Internal_to_ASCII(12));
    EXPECT_EQ(static_cast<char>(174), symbols.Internal_to_ASCII(11));
    EXPECT_EQ('x', symbols.Internal_to_ASCII('x'));
    // 10 lies just below the internal codes used here, which start at 11, so it passes unchanged.
    EXPECT_EQ(10, symbols.Internal_to_ASCII(10));
    EXPECT_EQ(13, symbols.ASCII_to_Internal('D'));
    EXPECT_EQ('Z', symbols.ASCII_to_Internal('Z'));
    char text[] = {'a', 16, 'D', 15};
    // Converts in place and needs the length, as the array has no closing zero. 16 becomes 'b' and
    // 15 becomes 'a', while 'a' and 'D' are not internal codes and stay.
    symbols.Internal_to_ASCII(text, 4);
    EXPECT_EQ(std::string("abDa"), std::string(text, 4));
    symbols.ASCII_to_Internal(text, 4);
    // The way back is not an exact inverse: the first 'a' was a plain letter, but it now turns
    // into 15 like the converted one, because alpha was given the code of 'a'.
    EXPECT_EQ(std::string("\x0f\x10\x0d\x0f", 4), std::string(text, 4));

    // A second load changes nothing once the arrow value is set.
    folder.write("symbols.txt", "arrow 1 plus_min 2\n");
    EXPECT_TRUE(symbols.Load(path.c_str()));
    EXPECT_EQ(static_cast<char>(433 & 0xff), symbols.Internal_to_ASCII(12));

    std::ostringstream out;
    // A new object has no arrow value yet, so it does read the rewritten file. Print then lists
    // just the two symbols that file sets.
    NonStd_CharSet_Handler fresh;
    fresh.Load(path.c_str());
    fresh.Print(out);
    EXPECT_EQ("arrow\t\t1\nplus_min\t\t2\n", out.str());
}

TEST(NonStdCharSetTest, MalformedOrMissingFiles)
{
    datatest::ScratchFolder folder;
    // In turn: a number too large, a value that is no number, a name with no value, and a token of
    // 128 characters. The last text sets arrow properly first, so the 0 for code 11 below shows
    // that the value was dropped with the rest.
    for (const std::string& text : {std::string("arrow 70000\n"), std::string("arrow x1\n"), std::string("delta"),
                                    "arrow 1 " + std::string(128, 'y')}) {
        const std::string path = folder.write("symbols.txt", text);
        NonStd_CharSet_Handler symbols;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(symbols.Load(path.c_str())) << text;
        EXPECT_EQ("ERR: bad file format for: <" + path + ">.\n", testing::internal::GetCapturedStderr());
        EXPECT_EQ(0, symbols.Internal_to_ASCII(11)) << text; // nothing kept
    }
    const std::string missing = folder.path("none.txt");
    NonStd_CharSet_Handler symbols;
    testing::internal::CaptureStderr();
    // The message is only a warning, but the result is still false, so the caller has to check it.
    EXPECT_FALSE(symbols.Load(missing.c_str()));
    EXPECT_EQ("WARNING: Cannot open input file: <" + missing + ">.\n", testing::internal::GetCapturedStderr());
    // A file that names none of the characters leaves them all unread.
    testing::internal::CaptureStderr();
    // The failed load above left arrow unset, so the same object tries again instead of returning
    // early.
    EXPECT_FALSE(symbols.Load(folder.write("symbols.txt", "# placeholder\n").c_str()));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ("the file", symbols.fault().field());
}

} // namespace
