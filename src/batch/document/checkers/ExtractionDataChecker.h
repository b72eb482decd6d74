#pragma once

// The checkers run over every molecule of a page's results, and the
// process-wide set of them.

#include "batch/document/checkers/CTCheckers.h"
#include "utility/BaseSingletonFactory.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

class Bitmap;

namespace Talvo {
namespace ExtractionData {

class PageExtractionDataHolder;

class BaseMolCTChecker {
public:
    // Takes the checker over.
    explicit BaseMolCTChecker(CT::Checkers::BaseChecker* checker) : mpChecker(checker) {}
    BaseMolCTChecker(const BaseMolCTChecker&) = delete;
    BaseMolCTChecker& operator=(const BaseMolCTChecker&) = delete;
    virtual ~BaseMolCTChecker() = default;

    // Stores the holder and forgets the page's cached measures.
    void setPageExtractionDataHolder(PageExtractionDataHolder* holder);
    void setAvgCharSize(float size);
    // Runs the checker over every molecule of the holder; molecules read
    // from files are left alone.
    void analyze();
    // Skips rejected molecules.
    virtual void doAnalysis(std::list<CT::InterpretedMolCT>::iterator& molecule);

    CT::Checkers::BaseChecker* getChecker() const { return mpChecker.get(); }

protected:
    std::unique_ptr<CT::Checkers::BaseChecker> mpChecker;
    PageExtractionDataHolder* mpHolder = nullptr; // not owned
};

class AtomClashChecker : public BaseMolCTChecker {
public:
    AtomClashChecker() : BaseMolCTChecker(new CT::Checkers::AtomClashChecker()) {}
};

class BondAngleChecker : public BaseMolCTChecker {
public:
    explicit BondAngleChecker(float smallestAngle = 15)
        : BaseMolCTChecker(new CT::Checkers::BondAngleChecker(smallestAngle))
    {
    }
};

class GarbageMolCTChecker : public BaseMolCTChecker {
public:
    GarbageMolCTChecker() : BaseMolCTChecker(new CT::Checkers::GarbageMolCTChecker()) {}
    // Rejects what the checker calls garbage, rejected molecules included.
    void doAnalysis(std::list<CT::InterpretedMolCT>::iterator& molecule) override;
};

class MolCTBreakUpChecker : public BaseMolCTChecker {
public:
    MolCTBreakUpChecker() : BaseMolCTChecker(new CT::Checkers::MolCTBreakUpChecker()) {}
    // Merges the later molecules that lie too close into this one and
    // removes them from the list.
    void doAnalysis(std::list<CT::InterpretedMolCT>::iterator& molecule) override;
    // Whether the merged atom takes the source atom's fields.
    static bool replaceAtom(CT::InterpretedMolCT& target, int targetAtom, CT::InterpretedMolCT& source,
                            int sourceAtom);
};

class PageExtractionDataChecker {
public:
    // Sets the holder on all four checkers and the page's character size
    // on those that use it.
    void setPage(PageExtractionDataHolder* holder, float avgCharSize);
    // Garbage, break-up, atom clash, bond angle.
    void analyze();

    AtomClashChecker mAtomClashChecker;
    BondAngleChecker mBondAngleChecker{15};
    MolCTBreakUpChecker mBreakUpChecker;
    GarbageMolCTChecker mGarbageChecker;
};

// A structure no drawing shows: an element past uranium, an atom over its
// valence, a nitro group without its minus, or one of the pieces of a drawing that came out split, lying
// within a bond length of another piece. Such a structure is marked faulty,
// never dropped.
class UnsoundMolCTChecker {
public:
    struct Finding {
        int mStructure = 0; // 1-based among the molecules that are not rejected
        std::string mReason;
    };

    static constexpr int LastElement = 92;
    // A bond lost between two pieces leaves a gap of about its length.
    static constexpr float SplitReach = 1.25f;

    // Marks the unsound molecules of the holder that are neither read from a
    // file nor rejected; one finding per marked molecule. With
    // unclearDirection (the drawing's letters read no way up clearly) every
    // such molecule is unsound.
    static std::vector<Finding> analyze(PageExtractionDataHolder* holder, bool unclearDirection = false);
    // Whether the two pieces lie within SplitReach bond lengths (the median
    // of their bonds) of each other and
    // neither reads as a separate molecule (an ion, a lone atom, an acid).
    static bool splitPieces(const CT::InterpretedMolCT& first, const CT::InterpretedMolCT& second);
};

// A structure read where the picture is mostly ink around it was read from
// no line drawing: a field of noise, a filled or hatched area, whose ink
// runs the reader took for lines and letters. Such a structure is marked
// faulty, never dropped.
class SolidInkChecker {
public:
    // Line art leaves most of its surroundings blank; noise fills half.
    static constexpr float MaxInkShare = 0.35f;

    // Marks each molecule of the holder that was not read from a file and
    // is not rejected when the box of its atoms, widened by the character
    // size (at least MinMarginPx), is more than MaxInkShare ink. Answers
    // how many were marked.
    static int analyze(PageExtractionDataHolder* holder, Bitmap& bitmap, float charSize);
    // The share of ink pixels in [x0, x1] x [y0, y1] clipped to the bitmap;
    // 0 for a box outside it.
    static float inkShare(Bitmap& bitmap, int x0, int y0, int x1, int y1);

    static constexpr int MinMarginPx = 10;
};

class PageExtractionDataCheckerFactory : public Utility::BaseSingletonFactory<PageExtractionDataChecker> {
};

} // namespace ExtractionData
} // namespace Talvo
