#pragma once

// The label check shared by the letter and superatom fixers: a label with
// its character boxes and the lines attached to it is an element, a database
// superatom or a formula, possibly after its characters are read again. And
// the superatom fixer, which cuts trailing punctuation off labels and cuts
// runs of neighbouring labels again into database strings.

#include "batch/ctbuilders/CtItems.h"
#include "batch/fixers/ItemFixers.h"
#include "batch/structuretable/AtomLabelAnalyzers.h"
#include "batch/structuretable/CharacterReplacer.h"
#include "batch/structuretable/ChemStrucTable.h"

#include "utility/BaseSingletonFactory.h"

#include <string>
#include <vector>

namespace CtBuilders {

// Reads labels through the process-wide superatom database, which must be
// open before a checker is made for formulas to be read; without it no
// label is accepted.
class SuperatomChecker {
public:
    SuperatomChecker();

    // The label item, its character boxes and the line list are the caller's
    // to set. After the check the row's code is the code found.
    bool check();
    // Empties the label item, the fix flag and the line list.
    void resetLabel();

    AtomItem mLabelItem;
    std::vector<const BondLineItem*> mBondLineItems; // not owned
    AtomInStr mAtom;
    CharacterPositionAtomLabelAnalyzerImp mPositionAnalyzer;
    CharacterConnectionAtomLabelAnalyzerImp mConnectionAnalyzer;
    AtomFixer mAtomFixer;
    bool mLabelFixed = false;
};

// The process-wide check of built labels, pointed at the current lines by
// the structure builder.
class SuperatomAtomTypePerceiver : public SuperatomChecker {
public:
    // True when the label is an atom type; then the row holds its code and
    // the accepted text.
    bool perceive(const std::string& label, const BasicBox<int>& box, const std::vector<BasicBox<int>>& characterBoxes);

    int getAtomCode() const { return mAtom.atom_code.atomic_num; }
    const std::string& getLabel() const { return mAtom.atom_label.text; }

    BondLineItemStore* mpBondLineItemStore = nullptr; // not owned
    AtomItemNeighbour mLabelNeighbour;
};

typedef Utility::BaseSingletonFactory<SuperatomAtomTypePerceiver> SuperatomAtomTypePerceiverFactory;

// One character of one label and its neighbouring characters (-1: none).
class CharacterNeighbour : public Utility::Stores::IdElement {
public:
    const AtomItem* mpAtomItem = nullptr; // not owned
    int mCharacterId = -1;
    int mLeftId = -1;
    int mRightId = -1;
    int mLowerId = -1;
    int mUpperId = -1;
};

class CharacterNeighbourStore : public Utility::Stores::IndexedElementStore<CharacterNeighbour> { };
class FirstCharacterStore : public Utility::Stores::IndexedElementStore<int> { };

// Characters read as one string, with the code the check gave it.
class SuperatomCharacterString final : public Utility::Stores::IndexedElementStore<CharacterNeighbour> {
public:
    std::string mLabel;
    int mAtomCode = -2;
    bool mIsLabel = false;
};

class SuperatomCharacterStringStore : public Utility::Stores::IndexedElementStore<SuperatomCharacterString> { };

class CharacterNeighbourFinder {
public:
    // Links every close pair of characters beside or above each other.
    static void find(CharacterNeighbourStore& store);
};

// The run of characters read in one go and the part of it under test.
class CharacterStringGenerator {
public:
    // c and the characters right of it, one after the other.
    void initCharactersHorizontally(const CharacterNeighbour* c);
    // Some character from mFirst to mLast has a line attached.
    bool hasBondedCharacter() const;
    // The run's text from mFirst to mLast.
    std::string workingText() const;

    const AtomItemNeighbourStore* mpAtomItemNeighbourStore = nullptr;   // not owned
    const CharacterNeighbourStore* mpCharacterNeighbourStore = nullptr; // not owned
    CharacterNeighbourStore mCharacters;
    std::string mText;
    std::string mWorkingText;
    int mFirst = 0;
    int mLast = -1;
};

// The check of one candidate string against the lines at its characters.
class SuperatomCharacterStringChecker {
public:
    void initSuperatomChecker();

    SuperatomCharacterString* mpCandidate = nullptr;                  // not owned
    const AtomItemNeighbourStore* mpAtomItemNeighbourStore = nullptr; // not owned
    SuperatomChecker mChecker;
};

class SuperatomCharacterStringStoreBuilder {
public:
    // The generator's part as a new string when it passes the check (or is
    // a first string of digits and primes).
    bool addSuperatom(const CharacterStringGenerator& generator, SuperatomCharacterStringChecker& checker,
                      bool firstString);

    SuperatomCharacterStringStore* mpStore = nullptr; // not owned
    SuperatomCharacterString mCandidate;
};

class SuperatomCharacterStringStoreChecker {
public:
    // Every character of every neighbouring label is in some string.
    bool check() const;

    const SuperatomCharacterStringStore* mpStore = nullptr;           // not owned
    const AtomItemNeighbourStore* mpAtomItemNeighbourStore = nullptr; // not owned
};

// A run of neighbouring labels cut again into database strings.
class SuperatomPerceiver : public BaseAtomItemPerceiver {
public:
    SuperatomPerceiver();
    // The strings of the runs around mpItem; true with two or more that
    // cover every character.
    bool perceive();

    SuperatomCharacterStringStore mStringStore;
    SuperatomCharacterStringStoreBuilder mStringStoreBuilder;
    CharacterStringGenerator mGenerator;
    CharacterNeighbourStore mCharacterNeighbourStore;
    FirstCharacterStore mFirstCharacterStore;
    SuperatomCharacterStringChecker mStringChecker;
    bool mFirstString = false;
    SuperatomCharacterStringStoreChecker mStringStoreChecker;

private:
    void readRun(int first);
};

// A label ending in punctuation or a look-alike whose stem is an atom type.
class PunctuatedSuperatomPerceiver : public BaseAtomItemPerceiver {
public:
    PunctuatedSuperatomPerceiver();
    bool isPunctuated();

    int mAtomCode = -2;
    std::string mLabel;
    BasicBox<int> mBox;
    std::vector<BasicBox<int>> mCharacterBoxes;
};

class SuperatomFixer : public BaseAtomItemFixer {
public:
    bool fixItem() override;

    SuperatomPerceiver mSuperatomPerceiver;
    PunctuatedSuperatomPerceiver mPunctuatedSuperatomPerceiver;
};

} // namespace CtBuilders
