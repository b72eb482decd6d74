#pragma once

// Context rules for characters the recognisers leave undecided, and the
// byte values of the six special symbols coded internally as 11..16.

#include "batch/ocr/CharFilter.h"

#include "utility/DataFault.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class CharRules {
public:
    enum { MaxProblems = 100 };

    struct Rule {
        int previous; // class index, -1 for no previous character
        int next;     // class index, -1 for no next character
        char result;
    };
    struct Problem {
        CharFilter set;
        int ruleCount = 0;
        std::vector<Rule> rules;
    };

    CharRules() = default;
    CharRules(const CharRules&) = default;
    CharRules& operator=(const CharRules&) = default;
    ~CharRules() = default;

    // False when the file cannot be opened, is malformed or holds no rule.
    bool Load(const char* path);
    // Where the last failed Load stopped.
    const Utility::DataFault& fault() const { return mFault; }
    // Index of the first problem whose set equals set, or -1.
    int GetProblemNum(CharFilter set) const;
    bool IsProblem(CharFilter set) const { return GetProblemNum(set) >= 0; }
    // The result code of the first matching rule, or '@'.
    char SolveProblem(char previous, CharFilter set, char next, int problem) const;
    // Index of the first class holding c, or -1.
    int GetDefNumberForChar(char c) const;
    // The class on either side of a rule pattern (previous class, S, next
    // class): -1 for an open side, -2 when the side names no class.
    static int GetPreSymbol(const std::string& pattern, const std::vector<std::string>& names);
    static int GetPostSymbol(const std::string& pattern, const std::vector<std::string>& names);
    void Print(std::ostream& out) const;

    std::vector<CharFilter> classes;
    std::vector<Problem> problems;

private:
    int classOf(char c) const;
    Utility::DataFault mFault;
};

// Names of the internal codes 0..16; only 11..16 have one.
extern const char* const char_names[17];

class NonStd_CharSet_Handler {
public:
    enum { CodeCount = 17, FirstCode = 11 };

    NonStd_CharSet_Handler();

    // True when read, or read before (the arrow value is set); false when
    // the file cannot be opened, is malformed or names no character.
    bool Load(const char* path);
    const Utility::DataFault& fault() const { return mFault; }
    char Internal_to_ASCII(char c) const;
    void Internal_to_ASCII(char* text, int length) const;
    char ASCII_to_Internal(char c) const;
    void ASCII_to_Internal(char* text, int length) const;
    void Print(std::ostream& out) const;

    int16_t values[CodeCount];

private:
    Utility::DataFault mFault;
};
