#pragma once

// The connected components of a page raster, sorted into 18 groups, with the
// listeners that cache their measures and the organizers that move them.

#include <deque>
#include <list>
#include <memory>
#include <vector>

#include "batch/geometry/BasicBox.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxExtractor.h"
#include "batch/imageanalysis/CcxGroups.h"
#include "batch/imageanalysis/CcxMetrics.h"
#include "batch/imageanalysis/CcxNeighbours.h"
#include "batch/imageanalysis/CcxOrganizers.h"

class Bitmap;
class RegionDetection;
class SuperStrings;

namespace Talvo {
namespace Document {
class Page;
}
} // namespace Talvo

namespace Vectorizers {
class Vector;
}

namespace Image {

// The regions of one kind (0 text blocks, 1 graphical blocks, 2
// non-interpretable graphical regions) with the components in each.
class CcxRegionGroup {
public:
    struct Region {
        BasicBox<int> box;
        std::vector<CCX*> components; // each once, in recording order
    };
    explicit CcxRegionGroup(int regionKind) : kind(regionKind) {}

    std::vector<Region> regions;
    int kind;
};

// Records the components of a group in the layout's regions.
class CcxRegionBuilder {
public:
    explicit CcxRegionBuilder(std::vector<std::unique_ptr<CcxRegionGroup>>* groups) : mGroups(groups) { }
    void addCcxs(const RegionDetection& layout, CcxImage* image, CcxGroupId group);

private:
    std::vector<std::unique_ptr<CcxRegionGroup>>* mGroups; // not owned
};

// Moves the components of crowded text and graphical blocks to group 8.
class CcxDensedRegionDetector {
public:
    explicit CcxDensedRegionDetector(std::vector<std::unique_ptr<CcxRegionGroup>>* groups) : mGroups(groups) { }
    void detect(CcxImage* image);

private:
    std::vector<std::unique_ptr<CcxRegionGroup>>* mGroups; // not owned
};

// What the split of recognised characters reads of one structure table: its
// image box, the image boxes of its atom rows and its average bond length.
struct CcxStructureBoxes {
    BasicBox<int> box;
    std::vector<BasicBox<int>> atomBoxes;
    float averageBondLength = 0;
};

class CcxImage {
public:
    static const int MaxComponents = 65535;

    CcxImage();
    virtual ~CcxImage();
    CcxImage(const CcxImage&) = delete;
    CcxImage& operator=(const CcxImage&) = delete;

    // Binds the page bitmap; the resolution is always 300. Deletes every component.
    void Init(Bitmap* bitmap);
    void InitParameters();
    int getResolution() const { return mResolution; }
    Bitmap* getBitmap() const { return mBitmap; }
    int getWidth() const { return mWidth; }
    int getHeight() const { return mHeight; }

    // Appends the component; its contours and runs move into the copy. Beyond 65535
    // components nothing is added and one warning is printed per page.
    void addCCX(CCX& component);
    void finishCcxRegistration();
    void clear();

    // Region kinds and indexes from the page's layout, then dense regions
    // to group 8 (the page form is defined by the document pipeline).
    void segmentCCXs(Talvo::Document::Page* page);
    void segmentCCXs(RegionDetection* layout);
    // Sorts the components, all in group 0, into the classification groups
    // (the page form is defined by the document pipeline; it passes the
    // page's layout and whether the page was rendered from
    // non-interpretable vector graphics).
    void separate(Talvo::Document::Page* page);
    void separate(RegionDetection* layout, bool nonInterpretable);
    // The first sparse stretch of the size histogram above its main peak.
    int findGap(int start, int maxSize, int width, int minGap, int peakRatio);
    void separateDashes2(int smallMax, int largeMax, int ratio);
    void separateDashes(int smallMax, int largeMax, int minThickness, int maxFill);
    void separateGraphics(int minSize);
    void separateLines(Talvo::Document::Page* page, int& shortest, int ratio);
    void separateSmallGraphics(int minSize, int fillRatio);
    // Reads the glyphs of the group's components in graphical regions and
    // hands the parentheses to the parenthesis detector.
    void ocr(CcxGroupId group);
    void ocr();
    void detectLostCharacters();
    void detectRedundantCharacters();
    void detectAromaticRingCircles();
    void detectParentheses();
    void detectReactionArrows();
    void detectNoise();
    void detectUnderlinedText();
    void detectTables();
    void detectPageSeparators();
    void detectSquareBrackets();
    void reorganizeInText(Talvo::Document::Page* page);
    void reorganizeDashesAndLines();
    void reorganizeDashes();
    void reorganizeSigns();
    void reorganizeLetterBars();
    void reorganizeSubscripts();
    void reorganizeNoise();
    void findGraphicsInTextReg2(RegionDetection& layout, CcxGroupMask mask);
    void findGraphicsInTextReg(RegionDetection& layout);
    // The vectoriser and the glyph reader of the classification; without
    // them the components keep the vectors and codes they have.
    typedef void (*ImageVectoriser)(CcxImage* image, CcxGroupMask mask, bool nonInterpretable);
    typedef void (*GlyphReader)(CCX* component);
    void setClassificationReaders(ImageVectoriser vectoriser, GlyphReader reader)
    {
        mImageVectoriser = vectoriser;
        mGlyphReader = reader;
    }
    // Hands group 7 to the special-graphics strings (defined by chemtext).
    void sortSpecialGraphics(SuperStrings& strings);
    // Recognised characters outside every atom row, and the dashes, lines
    // and small graphics beside them, go to group 12 (the page form is
    // defined by the document pipeline).
    void separateCharactersAndLinesNotInCT(Talvo::Document::Page* page);
    void separateCharactersAndLinesNotInCT(const std::vector<CcxStructureBoxes>& structures);
    // Whether a component of the group lies between the two boxes.
    bool isSeparatedByLine(const BasicBox<int>& a, const BasicBox<int>& b, CcxGroupId group) const;
    // Both vectorise the component through the installed vectoriser first
    // (vectors it already has are kept); without one they measure the
    // vectors it has.
    bool isLongPageSeparator(CCX* component);
    // No table beyond this many contour steps: ruled lines of a full page
    // at 300 dpi have some 200 000.
    bool isBigTable(CCX* component);
    static const unsigned int BigTableContourLimit = 600000;
    typedef void (*ComponentVectoriser)(CCX* component, CcxImage* image);
    void setComponentVectoriser(ComponentVectoriser vectoriser) { mComponentVectoriser = vectoriser; }
    void selectCCXs(const std::list<BasicBox<int>>& boxes);
    // Joins line and head vectors into reaction arrows (defined by
    // vectorisation, CcxVectors.cpp).
    void RearrangeVectors(Talvo::Document::Page* page);

    int componentCount() const { return mCcxCount; }
    // By index; null outside 0 .. count - 1.
    CCX* getCcxAt(int index);
    const std::deque<CCX>& components() const { return mCcxs; }

    int size(CcxGroupId group) const;
    int size(CcxGroupMask mask) const;

    void first(CcxGroupIdIter& it) const;
    void last(CcxGroupIdIter& it) const;
    void next(CcxGroupIdIter& it) const;
    void prev(CcxGroupIdIter& it) const;
    CcxHolder* getCcxHolder(const CcxGroupIdIter& it) const { return it.holder; }
    CCX* getCcx(const CcxGroupIdIter& it) const { return it.holder ? it.holder->ccx : nullptr; }

    void first(CcxGroupMaskIter& it) const { mGroupManager->firstM(it); }
    void last(CcxGroupMaskIter& it) const { mGroupManager->lastM(it); }
    void next(CcxGroupMaskIter& it) const { mGroupManager->nextM(it); }
    void prev(CcxGroupMaskIter& it) const { mGroupManager->prevM(it); }
    CcxHolder* getCcxHolder(const CcxGroupMaskIter& it) const;
    CCX* getCcx(const CcxGroupMaskIter& it) const;

    // An invalid group id changes nothing.
    void move(CCX* component, CcxGroupId id);
    void moveCCX(CCX* component, CcxGroupId id) { move(component, id); }
    void move(CcxGroupIdIter& it, CcxGroupId id);
    void move(CcxGroupMaskIter& it, CcxGroupId id);

    void vectorize(CcxGroupMask mask, bool nonInterpretable);
    void destroyVectors(CcxGroupMask mask);
    int vectorCount(CcxGroupMask mask) const;
    void GetVectors(CcxGroupMask mask, std::list<Vectorizers::Vector>& out) const;
    void GetVectors(CcxGroupMask mask, std::list<std::list<Vectorizers::Vector>>& out) const;

    CcxGroupManager* getGroupManager() { return mGroupManager.get(); }
    CcxImageMetricsListener<int>* getCcxImageMetricsListener() { return mMetricsListener.get(); }
    CcxFeaturesListener<int>* getCcxFeaturesListener() { return mFeaturesListener.get(); }
    CcxOrganizerListener<int>* getCcxOrganizerListener() { return mOrganizerListener.get(); }
    CcxSeparationListener<int>* getCcxSeparationListener() { return mSeparationListener.get(); }
    CcxNeighbourListener* getCcxNeighbourListener() { return mNeighbourListener.get(); }
    CcxRegionGroup* getRegionGroup(int kind);

    int getAverageHeight() const { return mAverageHeight; }
    int getCharacterMaxSize() const { return mCharacterMaxSize; }
    int getGapAndPeakMinWidth() const { return mGapAndPeakMinWidth; }
    int getGapMaxHeight() const { return mGapMaxHeight; }
    int getGraphicMinSize() const { return mGraphicMinSize; }
    // The small-dash height limit of separateDashes2 (not scaled).
    int getMaxHeightOfSmallDashes() const { return mMaxHeightOfSmallDashes; }
    void setMaxHeightOfSmallDashes(int height) { mMaxHeightOfSmallDashes = height; }

private:
    // The speck rules of reorganizeNoise and what they share.
    struct NoiseRules;
    // The specks of graphical regions that stand in rows or in lone pairs,
    // in their order; none, with speckled set, when most specks stand alone.
    std::vector<CCX*> speckRows(bool& speckled);
    void initCcxGroupManager();
    void initCcxListeners();
    template <typename Visit> void forEach(CcxGroupMask mask, Visit visit) const;

    unsigned short mHeight;
    unsigned short mWidth;
    Bitmap* mBitmap; // not owned
    unsigned short mCcxCount;
    std::deque<CCX> mCcxs; // stable addresses: holders and records point at them
    int mResolution;
    int mAverageHeight;
    int mCharacterMaxSize;
    int mGapAndPeakMinWidth;
    int mGapMaxHeight;
    int mGraphicMinSize;
    int mMaxHeightOfSmallDashes = 0;
    std::unique_ptr<CcxGroupManager> mGroupManager;
    std::unique_ptr<CcxImageMetricsListener<int>> mMetricsListener;
    std::unique_ptr<CcxFeaturesListener<int>> mFeaturesListener;
    std::unique_ptr<CcxOrganizerListener<int>> mOrganizerListener;
    std::unique_ptr<CcxSeparationListener<int>> mSeparationListener;
    std::unique_ptr<CcxNeighbourListener> mNeighbourListener;
    std::vector<std::unique_ptr<CcxRegionGroup>> mRegionGroups;
    bool mCountWarned; // the component cap was reported for this page
    ComponentVectoriser mComponentVectoriser = nullptr;
    ImageVectoriser mImageVectoriser = nullptr;
    GlyphReader mGlyphReader = nullptr;

    // Walks the group first to last; visit may move the component it gets.
    template <typename Visit> void walk(CcxGroupId group, Visit visit)
    {
        const CcxGroup* members = mGroupManager->group(group);
        CcxHolder* holder = members ? members->first : nullptr;
        while (holder) {
            CcxHolder* following = holder->next;
            visit(holder->ccx);
            holder = following;
        }
    }
    bool runOrganizer(CcxOrganizerEnumType kind);
    int characterAverage(bool recalculate);
};

// The classification readers and the component vectoriser every new
// component image starts with, installed by the layers above.
struct CcxImageLinks {
    CcxImage::ImageVectoriser vectoriser = nullptr;
    CcxImage::GlyphReader glyphReader = nullptr;
    CcxImage::ComponentVectoriser componentVectoriser = nullptr;
};
void setCcxImageLinks(const CcxImageLinks& links);
const CcxImageLinks& getCcxImageLinks();

} // namespace Image
