#pragma once

// Reads the text blocks of a page that define R-groups ("R1 = Me, Et",
// "n = 1-3", "3a R = H") and attaches to each such block its definitions,
// values and compound labels.

#include "batch/structuretable/ChemStrucTable.h"

#include <list>
#include <string>
#include <vector>

namespace Ocr {
class TextBlock;
class TextPage;
} // namespace Ocr

class RBlkStruc;

class RTextParser {
public:
    enum TokenKind {
        UNKNOWN = 0,
        SERIAL_NUM = 1,
        SERIALINTERV = 2,
        R_FREQ_GROUP = 3,
        R_GROUP = 4,
        R_VAL_SA = 5,
        R_VAL_CT = 6,
        R_VAL_INT = 7,
        R_VAL_INTERV = 8,
        R_VAL_TEXT = 9,
        LABEL_NAME = 10,
        LABEL_VAL = 11,
        EQ = 12,
        DELIMITER = 13,
        OR_DELIMIT = 14,
    };
    static constexpr int MaxWordLength = 49;
    static constexpr int MaxNameLength = 50;

    RTextParser() = default;

    // The generic and unrecognised atom labels of the page's tables.
    void Init(const std::list<std::string>& genericLabels) { mLabels = genericLabels; }
    const std::list<std::string>& getLabels() const { return mLabels; }

    // ParseRTextBlock on every block; the block count (0 for null).
    int ParseRTextPage(Ocr::TextPage* page);
    // True when the block defines an R-group and was read to its end.
    bool ParseRTextBlock(Ocr::TextBlock* block);

    // One token of the word text at *cursor, which moves past it.
    int GetGToken(const char* previousWord, char** cursor, const char* nextWord, int previousKind, int& code,
                  ChemStrucTable& structure, int* length);
    // True when some generic label contains text.
    bool IsUnrecognizedSA(const char* text) const;
    // -(position + 1) of the name among the unrecognised names, added when new.
    int GetCodeOfUnrecognizedRgroup(const std::string& name);
    static int CodeIn(const std::vector<int>& codes, int value);
    // The value goes to the current group and then to every other pending
    // group (last first), each with its own copy; pending is emptied.
    void SetValue(RBlkStruc* block, int group, char type, int code, int integer, const char* text, int textLength,
                  int* pendingCount, std::vector<int>& pending, const ChemStrucTable* structure);

    const std::vector<std::string>& getUnrecognizedNames() const { return mUnrecognized; }

private:
    int singleCharacter(const char* previousWord, const char* nextWord, char c, int& code);
    int lookUpLabel(const std::string& name, int previousKind, int& code, ChemStrucTable& structure);
    int repetitionVariable(char c, int& code);

    std::list<std::string> mLabels;
    std::vector<std::string> mUnrecognized;
};
