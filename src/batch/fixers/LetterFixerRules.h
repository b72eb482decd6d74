#pragma once

// The rules of the letter fixers beyond their fixed steps, and the box
// measures the perceivers and the rules share. Each stage's rows are in its
// .def table beside this file; the perceivers and fixers run them through
// the functions below.

#include "batch/fixers/LetterFixers.h"

#include <algorithm>
#include <string>

namespace CtBuilders {

inline int boxWidth(const BasicBox<int>& box)
{
    return box.xMax - box.xMin + 1;
}

inline int boxHeight(const BasicBox<int>& box)
{
    return box.yMax - box.yMin + 1;
}

inline int boxSize(const BasicBox<int>& box)
{
    return std::max(boxWidth(box), boxHeight(box));
}

inline float characterSize()
{
    return MetricsMetaData<float>::characterSize();
}

inline int maxDotSize()
{
    return static_cast<int>(MetricsMetaData<float>::getMaxDotSize() + 0.5f);
}

// The label a stroke letter builds after the last character of a label
// (StrokeLetterLabelsRules.def): the perceiver's mLabel is the label with
// the letter appended; the first rule that rewrites it ends the look.
struct StrokeLetterLabel {
    BaseBondLineItemLetterPerceiver* mpPerceiver;
    const std::string* mpLabel;       // the label the letter goes after
    const BasicBox<int>* mpStrokeBox; // the letter's box
};
bool runStrokeLetterLabelRules(StrokeLetterLabel& state);

// A lone stroke tested as an iodine (LoneIodineRules.def), after its height
// against the labels' characters and its parallel and crossing lines.
struct LoneIodine {
    VerticalLetterPerceiver* mpPerceiver;
    bool mTooShort; // shorter than three quarters of the labels' characters
    bool mRefused;  // a rule found it is no iodine
};
void runLoneIodineRules(LoneIodine& state);

// A tall speck high right of a label's last character, about to be read as
// its prime (PrimesRules.def); the first rule that refuses it ends the look.
struct PrimeSpeck {
    const DotPerceiver* mpPerceiver;
    const BasicBox<int>* mpLastCharacter; // the label's last character box
};
bool runPrimeRules(PrimeSpeck& state);

// A short flat stroke no label stands beside (RaisedMinusRules.def): the
// first rule that finds the label it is the minus of makes that label the
// perceiver's first and ends the look.
struct RaisedMinus {
    HorizontalLetterPerceiver* mpPerceiver;
};
bool runRaisedMinusRules(RaisedMinus& state);

// A short flat stroke with its merge partners found, about to be read as a
// minus sign (MinusSignsRules.def); the first rule that refuses it ends the
// look.
struct MinusSign {
    const HorizontalLetterPerceiver* mpPerceiver;
};
bool runMinusSignRules(MinusSign& state);

// A label built with a minus sign that the label check refused
// (HyphenatedLabelsRules.def); the first rule that reads it ends the look.
struct HyphenatedLabel {
    HorizontalLetterPerceiver* mpPerceiver;
};
bool runHyphenatedLabelRules(HyphenatedLabel& state);

// A label the wrong-letter test left as it was (WrongLettersRules.def);
// the first rule that changes it ends the look.
struct WrongLetterLabel {
    WrongLetterFixer* mpFixer;
    AtomItem* mpItem;
    bool mRead; // the label is one the wrong-letter test reads (no atom, two characters or more)
};
bool runWrongLetterRules(WrongLetterLabel& state);

} // namespace CtBuilders
