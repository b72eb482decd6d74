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
    // Both ends of the section in character boxes (grown by two pixels) of
    // one atom item.
    static bool insideOneLabel(const Vectorizers::Section& section, const AtomItemStore& labels);
    // A component's 16-bit box, inclusive.
    static BasicBox<int> ccxBoundingBox(const CCX& component);
    // Takes the strokes of a letter read inside a line component out of its
    // vectors: a vector with both ends in the letter (grown by two pixels)
    // goes; an end of another vector in it becomes free, as at a label.
    static void takeOutLetterStrokes(CCX& component, const BasicBox<int>& letter);
};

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

private:
    static void addAtomItems(CtItemStore& store, const SuperStrings& strings);
    static void addComposedBonds(CtItemStore& store, const ComposedBondBuilders::ComposedBondStore& dashed,
                                 const ComposedBondBuilders::ComposedBondStore& wavy);
};

} // namespace CtBuilders
