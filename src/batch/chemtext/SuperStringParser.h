#pragma once

// Condensed formulas (CO2Et, CH2CH2OH, N(CH3)2) read into a structure table:
// one row per non-hydrogen atom, hydrogens as counts, bracketed groups
// merged in as sub-tables. One parser serves one call.

#include "batch/geometry/BasicBox.h"
#include "batch/structuretable/ChemStrucTable.h"

#include <list>
#include <string>
#include <vector>

namespace Ocr {
class TextBlock;
}

// The kind of the token at text, its length in *length; may rewrite the
// buffer in place ('_' to '-', the prefixes o, m, p to digits).
int next_token(char* text, int* length);
// The database code of text (0 when unknown), its connection count and the
// 0-based position of its first bonded letter.
int IsInDataBase(char* text, int* connections, int* position);
bool IsConformIndicator(char c);
// The value when it is 0 or 1, else -1.
int conv_ch(int value);

// A fresh parser's ParseSuperString without attachments; what atom naming
// calls for unrecognised labels.
bool parseCondensedFormula(std::string& text, ChemStrucTable& table, BasicBox<int>& box,
                           const std::list<Ocr::TextBlock*>* blocks);

class SuperStringParser {
public:
    static constexpr int MaxTextLength = 40;
    static constexpr int MaxCount = 50;
    static constexpr int MaxLocants = 6;
    static constexpr int SlotsPerAtom = 10;

    SuperStringParser() = default;

    // True when a table was built into table, which is untouched otherwise.
    // text holds the cleaned formula afterwards. attachments true reads as
    // false; box serves only that mode. blocks (may be null) make the
    // R-group labels they define acceptable.
    bool ParseSuperString(std::string& text, ChemStrucTable& table, BasicBox<int>& box, bool attachments,
                          const std::list<Ocr::TextBlock*>* blocks);

    // True when a block of the list defines an R-group named exactly text.
    static bool IsRgroup(const char* text, const std::list<Ocr::TextBlock*>* blocks);

private:
    struct Token {
        int number = 0;
        int code = 0;
        std::string name;
        int valence = 0;
        int attachPos = 0;
        int bondOrder = 0;    // explicit bond to bondPartner's token
        int bondPartner = -1; // token index
        int charge = 0;       // 1 positive, 2 negative
        bool symbolic = false;
        int repetition = 1;
        int stereo = 0;
        bool group = false;
    };
    struct Slot {
        int partner = -1;
        int owner = -1;
        bool confirmed = false;
    };

    bool tokenise(std::string& buffer, const std::list<Ocr::TextBlock*>* blocks, std::string& cleaned);
    bool readItem(std::string& buffer, size_t& pos, int length, const std::list<Ocr::TextBlock*>* blocks);
    bool readGroup(std::string& buffer, size_t& pos);
    bool applyCount(int count);
    void applyCharge(bool positive);
    void markBond(int order);
    void insertToken(size_t at, const Token& token);

    void numberAtoms();
    int atomsOf(const Token& token) const { return token.symbolic ? 1 : token.repetition; }
    int firstFree(int atom) const;
    int atomCode(int atom) const;
    bool bond(int a, int b, int order, bool confirmed);
    bool isWired(int token) const;
    bool join(int a, int countA, int b, int countB);
    bool preProcessGroups(const std::string& cleaned);
    bool makeCon();
    bool BuildCT(ChemStrucTable& table);

    std::vector<Token> tokens;
    std::vector<int> atomToken;
    std::vector<int> tokenFirstAtom;
    std::vector<int> tokenAtomCount;
    std::vector<Slot> slots;
    std::vector<int> ringStarts;
    std::vector<int> ringSizes;
    std::vector<int> locants;
    std::vector<ChemStrucTable> subStructures;

    int pendingBondOrder = 0;
    int pendingBondPartner = -1;
    int pendingStereo = 0;
};
