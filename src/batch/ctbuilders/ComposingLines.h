#pragma once

// Taking the pieces of dashed, hashed and wavy bonds from a page, linking
// the pieces that lie next to each other and gathering them into groups.

#include "batch/ctbuilders/BuilderLinks.h"
#include "batch/ctbuilders/ComposedBonds.h"
#include "batch/imageanalysis/Ccx.h"

#include <map>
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

    // How the wave build vectorises the line components: with their own
    // vectors, again with half the garbage score, or again with half the
    // garbage score and a polygon held to half the largest error (waves
    // whose arcs are lower than that error).
    enum WaveVectors { OwnVectors, LowGarbageScore, FinePolygon };
    void setWaveVectors(WaveVectors vectors) { mWaveVectors = vectors; }
    // Starts a wave build tried with several kinds of vectors: vectorises
    // the line components and marks those whose own vectors could hold a
    // wave. Returns false when none could (no trial is worth building).
    bool beginWaveTrials(Image::CcxImage& image);
    // After a trial: counts the accepted wavy bonds of every component. A
    // component vectorised again keeps the trial's vectors aside and gets
    // its own back; the pieces lose their marks and their vectors. The
    // trial with the own vectors is the last one and its pieces are kept.
    void recordWaveTrial(const ComposedBondStore& bonds);
    // Gives every component the vectors of the trial that gave it the most
    // accepted wavy bonds (the first of half garbage score, own vectors and
    // fine polygon on a tie). Returns false when every component keeps its
    // own vectors: the last trial's bonds are then the wave build's.
    bool takeBestWaveVectors();
    // Ends the trials: components that hold no accepted wave piece get
    // their own vectors back; their pieces lose their vector.
    void endWaveTrials(const ComposedBondStore& bonds);
    // A character that holds an accepted wavy bond becomes a line.
    void moveWaveCharacters(const ComposedBondStore& bonds, Image::CcxImage& image);
    // Every component gets its own vectors back (a build that throws).
    void restoreOwnVectors();

private:
    struct WaveTrial {
        bool candidate = false;
        CcxVectorDataPtr own; // while the component holds other vectors
        CcxVectorDataPtr low, fine;
        int lowCount = 0, ownCount = 0, fineCount = 0;
    };

    // Whether the component's own vectors could hold wave pieces.
    static bool isWaveCandidate(const CCX& component);
    // The pieces lose their marks and their vectors.
    void releasePieces();
    // Takes the short vectors of the component as wave pieces.
    void addWavePieces(CCX& component, Image::CcxImage& image);
    // Gives the piece the next id and stores it.
    void addPiece(ComposingLine& piece);
    // Vectorises the component again with a garbage score low enough for
    // the short arcs of a wave (and a finer polygon when asked), keeping
    // its own vectors.
    void revectorizeForWaves(CCX& component, Image::CcxImage& image, bool finePolygon);

    ComposingLineStore* mpComposingLineStore = nullptr; // not owned
    WaveVectors mWaveVectors = OwnVectors;
    // The line components of the wave trials, by component.
    std::map<CCX*, WaveTrial> mWaveTrials;
    bool mInWaveTrials = false;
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
    // While groups are built: per line id, the groups holding it, ascending.
    void noteOwner(int lineId, int group);
    void dropOwner(int lineId, int group);
    int firstGroupHolding(const ComposingLineGroup& members) const;

    ComposingLineStore* mpComposingLineStore = nullptr;           // not owned
    ComposingLineGroupStore* mpComposingLineGroupStore = nullptr; // not owned
    std::vector<std::vector<int>> mOwners;
    bool mOwnersKept = false;
};

} // namespace ComposedBondBuilders
