#pragma once

// Filling an item store from a page's material: atom items from the strings
// next to structures, bond-line items from the vectors of the line
// components (image route) or from the line primitives of a vector-graphics
// group (vector route), and one bond-line item per composed bond.

#include "batch/ctbuilders/BuilderLinks.h"
#include "batch/ctbuilders/ComposedBonds.h"
#include "batch/ctbuilders/CtItems.h"

#include <vector>

class CCX;
class SuperStrings;

namespace Image {
class CcxImage;
}

namespace CtBuilders {

class BondLineItemStoreBuilder {
public:
    // Appends one line per vector of the line, graphics and small-graphics
    // components.
    static void build(BondLineItemStore& store, const Image::CcxImage& image);
    // A component's 16-bit box, inclusive.
    static BasicBox<int> ccxBoundingBox(const CCX& component);
    // Takes the strokes of a letter read inside a line component out of its
    // vectors: a vector with both ends in the letter (grown by two pixels)
    // goes; an end of another vector in it becomes free, as at a label, and
    // one running on deeper into the letter is drawn back to stop short of
    // the letter's box shrunk by two pixels, where such an end reaches.
    static void takeOutLetterStrokes(CCX& component, const BasicBox<int>& letter);
};

// The last point of the segment from outside to inside (rounded to pixels,
// a step of one pixel along its longer axis at a time) before it enters the
// box: outside itself when it starts in it, inside when it never enters.
BasicPoint<int> EntryIntoBox(const BasicPoint<int>& outside, const BasicPoint<int>& inside, const BasicBox<int>& box);

class CtItemStoreBuilder {
public:
    static void build(CtItemStore& store, const SuperStrings& strings, const Image::CcxImage& image,
                      const ComposedBondBuilders::ComposedBondStore& dashed,
                      const ComposedBondBuilders::ComposedBondStore& wavy);
    static void build(CtItemStore& store, const SuperStrings& strings, const std::vector<PrimitiveLine>& primitives,
                      const ComposedBondBuilders::ComposedBondStore& dashed,
                      const ComposedBondBuilders::ComposedBondStore& wavy);

    // The line style of a vector's item type, and of a primitive's type (-1
    // for a primitive that makes no line).
    static int vectorStyle(int itemType);
    static int primitiveStyle(int vgType);

    // Whether the box lies within the box of a read label, grown by two
    // pixels: the strokes of touching letters can pass for a wavy bond.
    static bool insideLabel(const AtomItemStore& atoms, const BasicBox<int>& box);

    // The bond stroke that an unresolved one-character text stands for: a
    // short bond read as '/', '\\' or '|' next to its labels. False for
    // every other text (a lone '-' resolves as a charge).
    static bool strokeOfText(const SuperStrings& strings, int i, BasicPoint<int>& start, BasicPoint<int>& end);

    // The one-character text dot is a speck standing in the gap between a
    // letter of a and one of b, on the line between them; offset receives
    // its distance from that line. Both labels are read atoms with a free
    // valence.
    static bool dotBetweenLabels(const AtomItem& dot, const AtomItem& a, const AtomItem& b, float& offset);

private:
    // With strokeLines, the stroke texts make no atom item.
    static void addAtomItems(CtItemStore& store, const SuperStrings& strings, bool strokeLines);
    // Image route: a plain line along each stroke text, in string order.
    static void addStrokeLines(CtItemStore& store, const SuperStrings& strings);
    // Image route: a bond drawn so short between two labels that it is a
    // dot read as text (B·OH) becomes a plain line from one letter to the
    // other, and the dot no atom.
    static void addDotBonds(CtItemStore& store);
    static void addComposedBonds(CtItemStore& store, const ComposedBondBuilders::ComposedBondStore& dashed,
                                 const ComposedBondBuilders::ComposedBondStore& wavy);
};

} // namespace CtBuilders
