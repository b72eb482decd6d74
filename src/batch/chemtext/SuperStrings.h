#pragma once

// The short texts found next to structure drawings (atom labels, superatom
// abbreviations, charges, numbers), each with its character boxes, its
// enclosing box, a height, a code and flag bits, resolved against the
// superatom database. Unresolved texts that read as a chemical formula keep
// their text with the formula code; the others end as "?".

#include "batch/geometry/BasicBox.h"
#include "batch/structuretable/ChemStrucTable.h"

#include <list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

struct MI_CharBox;
namespace ChemicalFormulas {
class ChemicalFormulaParser;
}

class SuperStrings {
public:
    enum FlagBits : unsigned char {
        SUPERSTRING = 1,   // still to be resolved
        SUPERATOM = 2,     // an element or a database superatom
        LABEL = 4,         // a charge sign, "?", a number
        VERTICAL_ABOVE = 8,
        VERTICAL_BELOW = 16,
        JOINED_AWAY = 32,  // the emptied second text of a joined pair
        NEAR_ARROW = 64
    };
    // A database code 4000 is stored as 4000 plus the text's index.
    static constexpr int RGroupCode = 4000;
    // The code of a text to be read as a chemical formula, and the longest
    // such text (what an atom row's name holds).
    static constexpr int FormulaCode = -2;
    static constexpr size_t MaxFormulaLength = 39;
    // The candidate work (ChemicalFormulas::candidateWork) a text may cost
    // before it is no longer tried as a formula: the labels of the real
    // drawing sets cost at most 6,832 (S67); a run of 26 iodines with a
    // stray stroke cost 1.5 million, two seconds.
    static constexpr unsigned long long MaxFormulaWork = 100000;

    SuperStrings();

    void Clear();

    // Image pages: the boxes in the recogniser's order. Nothing with 0.
    void createSuperAtomInfo(const MI_CharBox* boxes, int count);
    // Vector-graphics groups: one text a line. Nothing with an empty list.
    void createSuperAtomInfo(const std::list<std::string>& lines, const std::list<BasicBox<int>>& boxes,
                             const std::list<std::vector<BasicBox<int>>>& charBoxes);

    void FindSuperatoms();
    void PickSuperAtom();
    // 0: handed out the next live text (joined with its lower partner) and
    // moved the cursor to it; 1: none left.
    int CheckInDataBase(std::string& text, BasicBox<int>& box);
    // 1 when the text at the cursor (or a code-4000 match) took the
    // replacement; 0 otherwise, changing nothing.
    int FindAndReplace(const std::string& text, const std::string& replacement, const char* recognised);
    void FindAndRemove(const std::string& text);
    // Every text the database does not resolve becomes "?", unless it reads
    // as a chemical formula.
    void ReplaceUnrecognised();
    int BalanceFontSizeInBlocks();

    // Queries; an index out of range gives an empty text, box or value.
    int size() const { return mSize; }
    int cursor() const { return mCursor; }
    const std::string& getSuperatomString(int i) const;
    const std::string& getRecognisedString(int i) const;
    bool hasSuperatomString(int i) const;
    bool isSuperatom(int i) const { return hasFlag(i, SUPERATOM); }
    bool isLabel(int i) const { return hasFlag(i, LABEL); }
    bool isSuperstring(int i) const { return hasFlag(i, SUPERSTRING) && !hasFlag(i, VERTICAL_BELOW); }
    bool IsNearArrow(int i) const { return hasFlag(i, NEAR_ARROW); }
    unsigned char getFlags(int i) const { return valid(i) ? mFlags[static_cast<size_t>(i)] : 0; }
    int getCode(int i) const { return valid(i) ? mCodes[static_cast<size_t>(i)] : 0; }
    BasicBox<int> getEnclosingBox(int i) const;
    std::vector<BasicBox<int>> CharBoxArray(int i) const;
    int GetHeight(int i) const { return valid(i) ? mHeights[static_cast<size_t>(i)] : 0; }
    bool ChargeString(int i) const { return valid(i) && mStrings[static_cast<size_t>(i)] == "+"; }
    const ChemStrucTable* getSubConTab(int i) const;
    void MarkNearArrowFlag(int i);

    // Direct writing of whole texts, for callers that lay out their own.
    void Reset(int count);
    void SetText(int i, const std::string& text, const BasicBox<int>& box,
                 const std::vector<BasicBox<int>>& charBoxes);
    void setCursor(int cursor);
    void setVerticalPairing(bool enabled) { mVerticalPairing = enabled; }
    bool verticalPairing() const { return mVerticalPairing; }

    void ShowSuperAtoms(std::ostream& out) const;
    void PrintUnrecognised(std::ostream& out) const;

    static bool horizontallyAligned(const MI_CharBox& a, const MI_CharBox& b);
    void detectVerticalSuperAtoms(int first, int last, bool allowOverlap);

    // The string look-up: flags and code of a resolved text; false when
    // unresolved. The synonym table may rewrite the text.
    static bool FindInDataBase(std::string& text, unsigned char& flags, int& code);

private:
    bool valid(int i) const { return i >= 0 && i < mSize; }
    bool hasFlag(int i, unsigned char bit) const { return valid(i) && (mFlags[static_cast<size_t>(i)] & bit) != 0; }
    // The partner index of a text with VERTICAL_ABOVE, or -1.
    int partnerOf(int i) const;
    void allocate(int count);
    void copyRecognised();
    static int storedCode(int code, int index) { return code == RGroupCode ? RGroupCode + index : code; }
    void joinInto(int keep, int other, unsigned char flags, int code, unsigned char keepBit);
    // Replaces the text at the cursor by its reading with the look-alike
    // strokes of an l read as l, when the database resolves that reading;
    // false changes nothing.
    bool KeepLookAlike(const std::string& text);
    // Replaces the text at the cursor by its reading with lowered characters
    // as subscript digits when the database resolves that reading; false
    // changes nothing.
    bool KeepSubscriptLabel(const std::string& text);
    // Keeps the text at the cursor as a formula when the parser reads it;
    // false changes nothing.
    bool KeepFormula(const std::string& text, std::unique_ptr<ChemicalFormulas::ChemicalFormulaParser>& parser);
    // Keeps the text at the cursor as a formula when a stroke inside it
    // ('/', '\\' or '-') parts two texts that each read as an atom or a
    // formula: two labels and their bond read as one word, which the
    // structure builder's letter fixers part again.
    bool KeepJoinedLabels(const std::string& text,
                          std::unique_ptr<ChemicalFormulas::ChemicalFormulaParser>& parser);
    // Keeps the text at the cursor as a formula or as joined labels when its
    // lowered characters read as subscript digits (a z for 2, an s for 5)
    // make it one; the text takes the digits. False changes nothing.
    bool KeepScriptDigits(const std::string& text,
                          std::unique_ptr<ChemicalFormulas::ChemicalFormulaParser>& parser);

    // An unresolved text at the cursor, offered to the readings of
    // UnresolvedTextRules.def before it becomes "?"; a reading that keeps
    // it moves the cursor on.
    struct UnresolvedText {
        SuperStrings* mpStrings;
        const std::string* mpText;
        std::unique_ptr<ChemicalFormulas::ChemicalFormulaParser>* mpParser;
        int mAt; // the cursor: the text's index
    };
    static bool lookAlikeReading(UnresolvedText& s);
    static bool subscriptLabelReading(UnresolvedText& s);
    static bool scriptDigitsReading(UnresolvedText& s);
    static bool formulaReading(UnresolvedText& s);
    static bool joinedLabelsReading(UnresolvedText& s);
    // Logs the reading the text took when kept and a log takes rules; kept.
    bool noted(const UnresolvedText& s, bool kept) const;

    std::vector<unsigned char> mFlags;
    std::vector<std::string> mStrings;
    std::vector<std::string> mRecognised;
    std::vector<ChemStrucTable> mSubConTabs;
    std::vector<int> mCodes;
    std::vector<BasicBox<int>> mBoxes;
    std::vector<std::vector<BasicBox<int>>> mCharBoxes;
    std::vector<int> mHeights;
    int mSize;
    int mCursor;
    bool mVerticalPairing;
};
