#pragma once

// Atom labels of the structure candidates: placed characters on one line
// joined, labels stacked under one another merged, and charge strokes turned
// into '+' and '-' characters of the nearest label.

#include "batch/vectorgraphics/VgElements.h"

#include <list>
#include <map>
#include <memory>

namespace VectorGraphics {
namespace Interpreters {

class VgAtomLabel {
public:
    explicit VgAtomLabel(Groups::VgGroup* group = nullptr) : mpGroup(group) { }

    // Inserts in the label's character order; marks a character standing
    // between two neighbours of its line. Null does nothing.
    void add(Characters::VgCharacter* character);
    // A charge stroke (types 11 and 12) as a stored '-' or '+' character.
    void add(Primitives::VgPrimitive* primitive);
    // Takes every character of other, which is emptied.
    void merge(VgAtomLabel& other);
    void clear();
    bool empty() const { return mCharacters.empty(); }

    // Whether character goes before present in the label's order.
    static bool goesBefore(const Characters::VgCharacter& character, const Characters::VgCharacter& present);

    // In label order; kept as a sequence because the order is not transitive.
    std::list<Characters::VgCharacter*> mCharacters; // not owned
    BasicBox<float> mBox;
    Groups::VgGroup* mpGroup = nullptr; // not owned
};

class VgGroupAtomLabelBuilder {
public:
    explicit VgGroupAtomLabelBuilder(Groups::VgGroup* group) : mpGroup(group) { }

    // An underscore raised beside a letter is that letter's minus sign, as
    // some drawers write it; it becomes a '-' with the box of its ink.
    void readRaisedUnderscores();
    void groupCharactersIntoLabels();
    void addCharges();
    // Labels on one line whose characters stand close are joined.
    void groupLabelsOnLines();
    void groupLabelsVertically();
    bool findAtomLabel(Characters::VgCharacter* character);
    bool findAtomLabel(Primitives::VgPrimitive* primitive);
    void createAtomLabel(Primitives::VgPrimitive* primitive);
    void removeEmptyLabels();

    Groups::VgGroup* mpGroup = nullptr; // not owned
    std::list<VgAtomLabel> mLabels;
};

class VgAtomLabelBuilder {
public:
    // One builder per candidate group, keyed by group id.
    void buildAtomLabels();
    // Null when the group has none.
    VgGroupAtomLabelBuilder* find(int groupId) const;
    void clear() { mBuilders.clear(); }

    std::map<int, std::unique_ptr<VgGroupAtomLabelBuilder>> mBuilders;
};

} // namespace Interpreters
} // namespace VectorGraphics
