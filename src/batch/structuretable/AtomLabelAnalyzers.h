#pragma once

// Per-character analysis of a row's label from the geometry of its character
// boxes: raised, lowered or on the line, capital height or short, the letter
// case of letters whose cases differ in size only, and the characters at
// which the row's bonds end.

class AtomInStr;

class BaseAtomLabelAnalyzerImp {
public:
    virtual ~BaseAtomLabelAnalyzerImp() = default;

    virtual void analyzeAtom() { }
    virtual bool preAnalyze() { return mpAtom != nullptr; }

    AtomInStr* mpAtom = nullptr; // not owned
};

class CharacterPositionAtomLabelAnalyzerImp : public BaseAtomLabelAnalyzerImp {
public:
    // False for all-zero boxes: a label without geometry is not analysed.
    bool preAnalyze() override;
    void analyzeAtom() override;

    void processHorizontalSegments();
    void perceiveCapitalBorders();
    void perceiveCharacterLinePositions();
    void invertCharacters();

    int mSegmentFirst = 0;
    int mSegmentLast = 0;
    int mCapitalTop = 0;
    int mBaseLine = 0;
    int mMiddleLine = 0;
    int mLine39 = 0;
    int mLine69 = 0;

private:
    void perceiveKinds();
    void digitsFromStrokes();
};

class CharacterConnectionAtomLabelAnalyzerImp : public BaseAtomLabelAnalyzerImp {
public:
    bool preAnalyze() override;
    void analyzeAtom() override;

    void findConnectedCharacters();
};
