#pragma once

// Re-reading a rejected atom label: each character gets look-alike
// replacements chosen by where it stands (capital height, short, descending,
// raised or lowered), combinations are tried until the atom checker accepts
// one, and context rules veto replacements that make no sense where they
// stand. A short unrecognised label that looks like an R-group name becomes
// one.

#include "batch/structuretable/AtomChecker.h"
#include "batch/structuretable/ChemStrucTable.h"

#include "utility/Stores.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Replacement lists for the character codes 32 to 127; a character without
// its own list takes the list of code 127.
class BaseCharacterMapStore {
public:
    static constexpr int FirstCode = 32;
    static constexpr int DefaultCode = 127;

    BaseCharacterMapStore() : mLists(DefaultCode - FirstCode + 1) { }
    virtual ~BaseCharacterMapStore() = default;

    void add(char c, const std::string& replacement);
    // Null when neither the character nor the default has a list.
    const std::vector<std::string>* replacements(char c) const;

private:
    std::vector<std::vector<std::string>> mLists;
};

class AboveBaseLineUpperCaseCharacterMapStore : public BaseCharacterMapStore {
public:
    void init();
};

class AboveBaseLineLowerCaseCharacterMapStore : public BaseCharacterMapStore {
public:
    void init();
};

class BelowBaseLineLowerCaseCharacterMapStore : public BaseCharacterMapStore {
public:
    void init();
};

class SubscriptCharacterMapStore : public BaseCharacterMapStore {
public:
    void init();
};

// The label being corrected and the character whose replacement is tested,
// shared by the perceivers: one replacer at a time.
template <typename T> struct PerceiverData {
    static AtomLabel* mpAtomLabel;
    static T mAtomLabelCharacterId;
};

template <typename T> AtomLabel* PerceiverData<T>::mpAtomLabel = nullptr;
template <typename T> T PerceiverData<T>::mAtomLabelCharacterId = T();

class BasePerceiver {
public:
    virtual ~BasePerceiver() = default;
    virtual bool perceive() { return true; }
};

// 8 reads B only on the capital line.
class BPerceiver : public BasePerceiver {
public:
    bool perceive() override;
};

// G reads C only in Gl, G1 and the like.
class CPerceiver : public BasePerceiver {
public:
    bool perceive() override;
};

// 8 and B read e only after an M.
class MePerceiver : public BasePerceiver {
public:
    bool perceive() override;
};

// W reads NH when wide or tall; K, X and Y when tall.
class NHPerceiver : public BasePerceiver {
public:
    bool perceive() override;
};

// A round character reads O only when taller than a capital beside it.
class OPerceiver : public BasePerceiver {
public:
    bool perceive() override;
};

// A script character reads 2 when it is z, or completes NH2 or H2N.
class TwoPerceiver : public BasePerceiver {
public:
    bool perceive() override;
};

// Perceivers by replacement text.
class PerceiverStore {
public:
    PerceiverStore();
    // Null when the text has none.
    BasePerceiver* find(const std::string& replacement) const;

private:
    std::map<std::string, std::unique_ptr<BasePerceiver>> mPerceivers;
};

namespace AtomLabelModifier {
// Cuts the box of entry i into n bands over entries i to i + n - 1: a box
// taller than wide from top to bottom, otherwise from left to right.
void splitBox(AtomLabel& label, int i, int n);
} // namespace AtomLabelModifier

namespace AtomLabelMetrics {
bool isTallCharacter(const AtomLabel& label, int i);
} // namespace AtomLabelMetrics

class CharacterReplacer {
public:
    // Labels longer than this do not fit a row's display name.
    static constexpr size_t MaxMappedTextLength = 39;
    // Combinations checked per row before the search gives up.
    static constexpr int MaxCombinations = 4096;

    class MappedCharacter : public Utility::Stores::IdElement {
    public:
        // The next acceptable replacement; false when there is none.
        bool next();
        void reset();

        char read = ' ';
        const std::string* replacement = nullptr; // into the map's list
        int choice = -1;
        const BaseCharacterMapStore* map = nullptr;
        const PerceiverStore* perceivers = nullptr;
    };

    CharacterReplacer();
    virtual ~CharacterReplacer() = default;

    // True exactly when the row was rewritten without a correct candidate.
    bool fix(AtomInStr* row);

    virtual void start(AtomInStr* row);
    virtual void restart(AtomInStr* row);
    void next();
    virtual void buildMappedAtomLabel();
    virtual void updateAtom(AtomInStr* row, bool readAsFormula);
    bool differs() const;

    AtomChecker& getChecker() { return mChecker; }
    int getPosition() const { return mPosition; }
    const std::string& getMappedText() const { return mMappedText; }
    const AtomLabel& getMappedLabel() const { return mMappedLabel; }

private:
    const BaseCharacterMapStore* mapFor(const AtomLabel& label, size_t i) const;

    AtomLabel* mpLabel = nullptr; // the row's, not owned
    std::vector<MappedCharacter> mMappedCharacters;
    int mPosition = -1;
    std::string mMappedText;
    AtomLabel mMappedLabel;
    BasicBox<int> mScratchBox;
    AtomChecker mChecker;
    AboveBaseLineUpperCaseCharacterMapStore mUpperCaseMap;
    AboveBaseLineLowerCaseCharacterMapStore mLowerCaseMap;
    BelowBaseLineLowerCaseCharacterMapStore mBelowBaseLineMap;
    SubscriptCharacterMapStore mSubscriptMap;
    PerceiverStore mPerceivers;
};

// A short unrecognised label read as an R-group name: RI becomes R1, its
// number's characters read as digits by the rewrite table.
class RgroupLabelFixer {
public:
    bool fix();

    AtomInStr* mpAtom = nullptr;      // not owned
    AtomLabel* mpAtomLabel = nullptr; // not owned
    std::string mRgroupLetters = "RLMXYZABCD";
    std::string mText;
};

class AtomFixer {
public:
    AtomFixer() : mpCharacterReplacer(new CharacterReplacer()), mpRgroupLabelFixer(new RgroupLabelFixer()) { }

    std::unique_ptr<CharacterReplacer> mpCharacterReplacer;
    std::unique_ptr<RgroupLabelFixer> mpRgroupLabelFixer;
};
