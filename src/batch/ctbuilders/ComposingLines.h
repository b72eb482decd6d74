#pragma once

// Taking the pieces of dashed, hashed and wavy bonds from a page, linking
// the pieces that lie next to each other and gathering them into groups.

#include "batch/ctbuilders/BuilderServices.h"
#include "batch/ctbuilders/ComposedBonds.h"
#include "batch/imageanalysis/Ccx.h"

#include <vector>

namespace Image {
class CcxImage;
}

namespace ComposedBondBuilders {

// Fills a composing-line store with the pieces of the current kind.
class ComposingLineStoreBuilder {
public:
    // Image route: dashes from the dash groups, wave pieces from the short
    // vectors of lines and graphics. A null store does nothing.
    void build(ComposingLineStore* store, Image::CcxImage& image);
    // Vector route: dashes from a group's merged-dash primitives. A null
    // group leaves the store alone; waves come from images only.
    void build(ComposingLineStore* store, const std::vector<CtBuilders::PrimitiveLine>* group);

    void buildDashes(Image::CcxImage& image);
    void buildWaves(Image::CcxImage& image);
    void buildDashes(const std::vector<CtBuilders::PrimitiveLine>& group);
    // After a wave build: components that hold no accepted wave piece get
    // their vectors of before the build back; their pieces lose their vector.
    void restoreVectors(const ComposedBondStore& bonds);
    // Whether the last restore gave some component its vectors back.
    bool restoredVectors() const { return mRestoredVectors; }
    // Whether the wave build vectorises the line components again.
    void setRevectorize(bool revectorize) { mRevectorize = revectorize; }

private:
    // Gives the piece the next id and stores it.
    void addPiece(ComposingLine& piece);
    // Vectorises the component again with a garbage score low enough for
    // the short arcs of a wave, keeping its vectors of before.
    void revectorizeForWaves(CCX& component, Image::CcxImage& image);

    ComposingLineStore* mpComposingLineStore = nullptr; // not owned
    // The components vectorised again by the wave build, with their vectors
    // of before.
    std::vector<std::pair<CCX*, CcxVectorDataPtr>> mSavedVectors;
    bool mRestoredVectors = false;
    bool mRevectorize = true;
};

// Whether two pieces belong to one bond.
struct ComposingLinePairMetrics {
    static bool adjacent(const ComposingLine& a, const ComposingLine& b);
    // Small when one piece's centre lies on the other's line or on its
    // perpendicular through its centre; 65536 when both are short.
    static float lineDistance(const ComposingLine& a, const ComposingLine& b);
};

// Links adjacent pieces and gathers connected pieces into groups.
class ComposingLineGroupStoreBuilder {
public:
    void build(ComposingLineStore* lines, ComposingLineGroupStore* groups);
    void build();

    void findAdjacentComposingLines();
    // Adds b to a's neighbours, at most one per direction.
    void addAdjacentComposingLine(ComposingLine& a, const ComposingLine& b);
    void buildGroups();
    void mergeComposingLineGroups(const ComposingLine& line);

    bool hasComposingLineGroupId(const ComposingLine& line) const;
    void setComposingLineGroupId(ComposingLine& line, int id);
    void setComposingLineGroupId(const ComposingLineGroup& group, int id);

private:
    ComposingLineStore* mpComposingLineStore = nullptr;           // not owned
    ComposingLineGroupStore* mpComposingLineGroupStore = nullptr; // not owned
};

} // namespace ComposedBondBuilders
