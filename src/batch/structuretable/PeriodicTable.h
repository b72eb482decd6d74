#pragma once

// The recogniser's own element table, read from "PeriodicTable.txt". The
// process-wide instance is Utility::BaseSingletonFactory<PeriodicTable>;
// its users create and load it on first use, the shutdown hook deletes it.

#include "utility/DataFault.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

class ChemicalElement {
public:
    enum State { Solid = 0, Liquid = 1, Gaseous = 2, Synthetic = 3, UnknownState = 4 };
    enum Category {
        AlkaliMetal = 0,
        AlkalineEarthMetal = 1,
        TransitionMetal = 2,
        PoorMetal = 3,
        RareEarthMetal = 4,
        NobleGas = 5,
        Halogen = 6,
        OtherNonmetal = 7,
        UnknownCategory = 8
    };

    static constexpr unsigned MaxSymbolLength = 3;
    static constexpr unsigned MaxNameLength = 19;

    ChemicalElement();
    // Symbol and name are cut to their field lengths; null gives empty text.
    ChemicalElement(unsigned int number, const char* symbol, const char* name, float mass, short pairFirst,
                    short pairSecond, State state, Category category, std::vector<short> valences);

    void Copy(const ChemicalElement& other) { *this = other; }

    // False without valences; true when every allowed valence is below n.
    bool IsValencyViolated(short n) const;
    // False without valences; true when n reaches every allowed valence.
    bool IsValencyFull(short n) const;

    // The words of the file and of the writer.
    static const char* stateWord(State state);
    static const char* categoryWord(Category category);
    // Case-insensitive; an unknown word gives the "N/A" value.
    static State stateFromWord(const char* word);
    static Category categoryFromWord(const char* word);

    unsigned int number;
    std::string symbol;
    std::string name;
    float mass;
    short pair_first;
    short pair_second;
    State state;
    Category category;
    std::vector<short> valences;
};

// "6  C  Carbon  12.011  [2,14]  Sol  OM  4" and a line end; not the file form.
std::ostream& operator<<(std::ostream& out, ChemicalElement& element);

class PeriodicTable {
public:
    // Longest element line read, without its line end.
    static constexpr unsigned MaxLineLength = 299;

    PeriodicTable();
    ~PeriodicTable();

    // Reads the file when the table is still empty and the file exists;
    // a filled table is never reloaded. False when the table is still
    // empty afterwards: the file is missing, cannot be opened, holds no
    // element line, or a line that does not read or whose element is not
    // the one of its place (the table is left empty then).
    bool load(const std::string& path);
    // Where the last failed load stopped.
    const Utility::DataFault& fault() const { return mFault; }

    // The caller keeps n below size(); beyond it a default element.
    ChemicalElement GetChemicalElement(unsigned int n) const;
    // First match ignoring case; a default element when none.
    ChemicalElement GetChemicalElementBySymbol(const char* symbol) const;
    ChemicalElement GetChemicalElementByName(const char* name) const;

    unsigned int size() const { return static_cast<unsigned int>(mElements.size()); }
    bool empty() const { return mElements.empty(); }

    // Parses one element line; false unless all nine items convert.
    static bool parseLine(const std::string& line, ChemicalElement& element);

    friend std::istream& operator>>(std::istream& in, PeriodicTable& table);
    friend std::ostream& operator<<(std::ostream& out, PeriodicTable& table);

private:
    std::vector<ChemicalElement> mElements;
    Utility::DataFault mFault;
};

// Skips two header lines, then appends every element line that parses.
// Over-long lines are skipped; a last line without a line end is read.
std::istream& operator>>(std::istream& in, PeriodicTable& table);
std::ostream& operator<<(std::ostream& out, PeriodicTable& table);
