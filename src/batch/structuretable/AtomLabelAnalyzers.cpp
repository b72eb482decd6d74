/*
 * Works out from the character boxes how a row's label is set, and writes the findings back into
 * that label. The position analyzer cuts the text into segments of vertically overlapping
 * neighbours, takes a reference capital in each, and measures the other characters against its
 * lines; the line members hold only the segment in hand. The connection analyzer then links bond
 * ends to characters and passes over raised and lowered ones, so it needs the kinds the position
 * analyzer has set. Y grows downwards: yMin is a box's top.
 */
#include "batch/structuretable/AtomLabelAnalyzers.h"

#include "batch/structuretable/ChemStrucTable.h"

#include "utility/StringHandlers.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

bool isAllZero(const BasicBox<int>& box)
{
    return box.xMin == 0 && box.yMax == 0 && box.xMax == 0 && box.yMin == 0;
}

int heightOf(const BasicBox<int>& box)
{
    return box.yMax - box.yMin;
}

bool isUpperCase(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool isOneOf(char c, const char* set)
{
    return c != '\0' && std::strchr(set, c) != nullptr;
}

bool hasGeometry(const AtomInStr* atom)
{
    if (!atom)
        return false;
    return !isAllZero(atom->atom_label.getCharacterBox(0));
}

// A sign standing wholly above the character before it, no higher than that
// character is tall: its raised charge, though their boxes do not meet.
bool raisedSign(const AtomLabel& label, int k)
{
    if (k < 1 || (label.text[static_cast<size_t>(k)] != '+' && label.text[static_cast<size_t>(k)] != '-'))
        return false;
    const BasicBox<int>& sign = label.getCharacterBox(k);
    const BasicBox<int>& before = label.getCharacterBox(k - 1);
    // With the character before at 20 to 39, its height is 20, so the sign's bottom must lie from
    // 0 to 19.
    return sign.yMax < before.yMin && sign.yMax >= before.yMin - (before.yMax - before.yMin + 1);
}

} // namespace

bool AtomLabel::isBelowBaseLineCharacter(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < text.size() && isOneOf(text[static_cast<size_t>(index)], "gjpqy");
}

bool AtomLabel::isUpperCaseInvertibleToBelowBaseLine(int index) const
{
    // The lower-case forms of these capitals hang below the base line, so a box read as one of
    // them is a poor measure of it.
    return index >= 0 && static_cast<size_t>(index) < text.size() && isOneOf(text[static_cast<size_t>(index)], "JPY");
}

// ---- CharacterPositionAtomLabelAnalyzerImp

bool CharacterPositionAtomLabelAnalyzerImp::preAnalyze()
{
    return hasGeometry(mpAtom);
}

void CharacterPositionAtomLabelAnalyzerImp::analyzeAtom()
{
    if (preAnalyze())
        processHorizontalSegments();
}

void CharacterPositionAtomLabelAnalyzerImp::processHorizontalSegments()
{
    const AtomLabel& label = mpAtom->atom_label;
    const int count = static_cast<int>(label.text.size());
    int first = 0;
    while (first < count) {
        int last = first;
        // Only neighbours are compared, so the outer characters of a segment need not overlap. A
        // raised sign is kept in, since alone it would be measured against itself.
        while (last + 1 < count
               && (label.getCharacterBox(last + 1).YIntersection(label.getCharacterBox(last)) != 0
                   || raisedSign(label, last + 1)))
            ++last;
        mSegmentFirst = first;
        mSegmentLast = last;
        // The borders come first because the next three steps measure against them. Kinds precede
        // line positions and stroke digits, which both test them.
        perceiveCapitalBorders();
        perceiveKinds();
        perceiveCharacterLinePositions();
        invertCharacters();
        digitsFromStrokes();
        first = last + 1;
    }
}

void CharacterPositionAtomLabelAnalyzerImp::perceiveKinds()
{
    AtomLabel& label = mpAtom->atom_label;
    const int entries = static_cast<int>(label.characters.size());
    for (int k = mSegmentFirst; k <= mSegmentLast && k < entries; ++k) {
        AtomLabel::AtomLabelCharacterType& entry = label.characters[static_cast<size_t>(k)];
        const BasicBox<int>& box = entry.box;
        const double height = box.yMax - box.yMin + 1;
        const char c = label.text[static_cast<size_t>(k)];
        const bool afterRaised = k >= 1 && label.characters[static_cast<size_t>(k - 1)].kind == 1;
        // With a capital from 100 to 150, a bottom at 134 or higher up means raised. Whatever
        // follows a raised character in the label is raised too, so a run such as "2+" stays
        // together.
        if (box.yMax <= mLine69 || (box.yMin < mCapitalTop && box.yMax < mMiddleLine) || afterRaised)
            entry.kind = 1;
        else if (c == '+' || c == '-')
            continue;
        else if (isOneOf(c, "gjpqy")) {
            // The tail of these letters passes the base line anyway, so only a low top counts as
            // lowered.
            if (box.yMin >= mMiddleLine + 0.2 * height)
                entry.kind = 2;
        } else if (box.yMin >= mLine39 && box.yMax >= mBaseLine + 0.2 * height) {
            // With the same capital, a digit from 130 to 160 is lowered: its top is below 119 and
            // its bottom passes 150 + 0.2 * 31 = 156.2.
            entry.kind = 2;
        }
    }
}

void CharacterPositionAtomLabelAnalyzerImp::perceiveCapitalBorders()
{
    const AtomLabel& label = mpAtom->atom_label;
    // The tallest character passing the test, the first of equal heights.
    auto tallest = [&](auto accepts) {
        int found = -1;
        for (int k = mSegmentFirst; k <= mSegmentLast; ++k)
            if (accepts(k)
                && (found < 0 || heightOf(label.getCharacterBox(k)) > heightOf(label.getCharacterBox(found))))
                found = k;
        return found;
    };
    auto charAt = [&](int k) { return label.text[static_cast<size_t>(k)]; };
    // The reference is sought in falling order of trust: capitals other than J, P and Y, then any
    // capital, then characters without a tail, then any character. A tail in the reference would
    // push the base line down and make its neighbours look raised.
    int reference = tallest([&](int k) { return isUpperCase(charAt(k)) && !isOneOf(charAt(k), "JPY"); });
    if (reference < 0)
        reference = tallest([&](int k) { return isUpperCase(charAt(k)); });
    if (reference < 0)
        reference = tallest([&](int k) { return !label.isBelowBaseLineCharacter(k); });
    if (reference < 0)
        reference = tallest([](int) { return true; });
    if (reference < 0)
        reference = 0;
    const BasicBox<int>& box = label.getCharacterBox(reference);
    mCapitalTop = box.yMin;
    mBaseLine = box.yMax;
    const int span = mBaseLine - mCapitalTop;
    // A capital from 100 to 150 gives 125 here, then 119 and 134 for the two lines below.
    mMiddleLine = (mCapitalTop + mBaseLine) / 2;
    mLine39 = mCapitalTop + static_cast<int>(0.39 * span);
    mLine69 = mCapitalTop + static_cast<int>(0.69 * span);
}

void CharacterPositionAtomLabelAnalyzerImp::perceiveCharacterLinePositions()
{
    AtomLabel& label = mpAtom->atom_label;
    const int span = mBaseLine - mCapitalTop;
    // For a span of 50 these are 11 and 10: a top below 111 marks a short character, 1 when its
    // bottom is at 160 or above and 2 when it hangs lower. AtomChecker refuses an element whose
    // later case-invertible letters still have position 0.
    const int above = std::max(3, static_cast<int>(span * 0.22));
    const int below = std::max(2, static_cast<int>(span * 0.2));
    const int entries = static_cast<int>(label.characters.size());
    for (int k = mSegmentFirst; k <= mSegmentLast && k < entries; ++k) {
        AtomLabel::AtomLabelCharacterType& entry = label.characters[static_cast<size_t>(k)];
        const char c = label.text[static_cast<size_t>(k)];
        if (entry.kind != 0 && c != '+' && c != '-')
            continue;
        if (entry.box.yMin > mCapitalTop + above)
            entry.linePosition = entry.box.yMax > mBaseLine + below ? 2 : 1;
    }
}

void CharacterPositionAtomLabelAnalyzerImp::invertCharacters()
{
    AtomLabel& label = mpAtom->atom_label;
    const int fit = std::max(2, static_cast<int>((mBaseLine - mCapitalTop) * 0.2));
    for (int k = mSegmentFirst; k <= mSegmentLast; ++k) {
        char& c = label.text[static_cast<size_t>(k)];
        if (!Utility::Handlers::CharacterHandler::isCaseInvertible(c))
            continue;
        const BasicBox<int>& box = label.getCharacterBox(k);
        // Both edges must lie near the capital's. With a span of 50 the fit is 10, so an "O" from
        // 118 to 150 becomes "o".
        const bool capital = std::abs(box.yMin - mCapitalTop) <= fit && std::abs(box.yMax - mBaseLine) <= fit;
        const char turned = static_cast<char>(capital ? std::toupper(static_cast<unsigned char>(c))
                                                      : std::tolower(static_cast<unsigned char>(c)));
        if (turned != c) {
            c = turned;
            mpAtom->setUnrecognizedSALabelCharacter(k, turned);
        }
    }
}

// Raised or lowered vertical strokes are read as the digit 1.
void CharacterPositionAtomLabelAnalyzerImp::digitsFromStrokes()
{
    AtomLabel& label = mpAtom->atom_label;
    const int entries = static_cast<int>(label.characters.size());
    for (int k = mSegmentFirst; k <= mSegmentLast && k < entries; ++k) {
        char& c = label.text[static_cast<size_t>(k)];
        const int kind = label.characters[static_cast<size_t>(k)].kind;
        // Strokes on the line keep their reading, so the "l" of "Cl" is untouched while a lowered
        // one becomes 1.
        if ((kind == 1 || kind == 2) && isOneOf(c, "1Il|") && c != '1') {
            c = '1';
            mpAtom->setUnrecognizedSALabelCharacter(k, '1');
        }
    }
}

// ---- CharacterConnectionAtomLabelAnalyzerImp

bool CharacterConnectionAtomLabelAnalyzerImp::preAnalyze()
{
    return hasGeometry(mpAtom);
}

void CharacterConnectionAtomLabelAnalyzerImp::analyzeAtom()
{
    if (preAnalyze())
        findConnectedCharacters();
}

void CharacterConnectionAtomLabelAnalyzerImp::findConnectedCharacters()
{
    AtomLabel& label = mpAtom->atom_label;
    const int characters = static_cast<int>(std::min(label.text.size(), label.characters.size()));
    const int connections = static_cast<int>(mpAtom->connections.size());
    for (int j = 0; j < connections; ++j) {
        const BondedTo& connection = mpAtom->connections[static_cast<size_t>(j)];
        const BondLine line = connection.getAvgBondLine();
        // The bond end nearer to the label's box is the one that meets the label; on a tie ends[0]
        // is taken.
        const BasicPoint<int>& end =
            label.box.Abs_Dist(line.ends[1]) < label.box.Abs_Dist(line.ends[0]) ? line.ends[1] : line.ends[0];
        int nearest = -1;
        int nearestDistance = 65536;
        int attached = -1;
        int attachedDistance = 65536;
        for (int k = 0; k < characters; ++k) {
            const AtomLabel::AtomLabelCharacterType& entry = label.characters[static_cast<size_t>(k)];
            if (entry.kind == 1 || entry.kind == 2)
                continue;
            const int distance = entry.box.Abs_Dist(end);
            if (distance < nearestDistance) {
                nearestDistance = distance;
                nearest = k;
            }
            const unsigned char c = static_cast<unsigned char>(label.text[static_cast<size_t>(k)]);
            // Lower-case letters, H and bytes above 127 can be nearest but not attached. A bond
            // ending at the H of "HO" is nearest to character 0 and attached to character 1; in
            // "Cl" it is attached to the C.
            const bool skipped = (c >= 'a' && c <= 'z') || c == 'H' || c > 127;
            if (!skipped && distance < attachedDistance) {
                attachedDistance = distance;
                attached = k;
            }
        }
        // The sets hold indexes into the row's connections, so they go stale if those are
        // reordered. They are only added to here, and bonds of order 0 count for nearest alone.
        if (attached >= 0 && connection.order > 0)
            label.characters[static_cast<size_t>(attached)].attachedConnections.insert(j);
        if (nearest >= 0)
            label.characters[static_cast<size_t>(nearest)].nearestConnections.insert(j);
    }
}
