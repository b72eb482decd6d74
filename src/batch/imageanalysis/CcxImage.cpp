/*
 * Holds the components of one page, puts them into groups and connects the listeners that measure
 * and reorganise them. A page goes through Init, one addCCX per component and then
 * finishCcxRegistration, which sizes the record tables and points records at the stored
 * components. The components live in a deque, whose elements keep their addresses as it grows at
 * the end. Groups are emptied before that deque, since emptying them writes to the components.
 */
#include "batch/imageanalysis/CcxImage.h"

#include <iostream>
#include <utility>

#include "batch/imageanalysis/Bitmap.h"
#include "batch/imageanalysis/CcxImageMetricsMeta.h"
#include "batch/settings/Parameters.h"

namespace Image {

namespace {

// The local static is built at first use, so links can be installed even from another file's
// static initialisers.
CcxImageLinks& installedLinks()
{
    static CcxImageLinks links;
    return links;
}

} // namespace

void setCcxImageLinks(const CcxImageLinks& links)
{
    installedLinks() = links;
}

const CcxImageLinks& getCcxImageLinks()
{
    return installedLinks();
}

// Copies the links installed at this moment; a later setCcxImageLinks leaves this image unchanged.
// The listeners get their pointers to each other in initCcxListeners.
CcxImage::CcxImage()
    : mHeight(0), mWidth(0), mBitmap(nullptr), mCcxCount(0), mResolution(300), mAverageHeight(0),
      mCharacterMaxSize(0), mGapAndPeakMinWidth(0), mGapMaxHeight(0), mGraphicMinSize(0),
      mGroupManager(new CcxGroupManager()), mMetricsListener(new CcxImageMetricsListener<int>()),
      mFeaturesListener(new CcxFeaturesListener<int>()), mOrganizerListener(new CcxOrganizerListener<int>()),
      mSeparationListener(new CcxSeparationListener<int>()), mNeighbourListener(new CcxNeighbourListener()),
      mCountWarned(false)
{
    mImageVectoriser = installedLinks().vectoriser;
    mGlyphReader = installedLinks().glyphReader;
    mComponentVectoriser = installedLinks().componentVectoriser;
    // The position in mRegionGroups equals the kind, which is how getRegionGroup finds it.
    for (int kind = 0; kind < 3; ++kind)
        mRegionGroups.emplace_back(new CcxRegionGroup(kind));
    initCcxGroupManager();
}

CcxImage::~CcxImage()
{
    clear();
    CcxImageMetricsMeta::forget(mMetricsListener.get());
    mGroupManager->clear();
}

// Group g gets the mask 1 << g, for example 8 for group 3. size(CcxGroupMask) tests the bit of the
// id and the mask iterators test the stored mask, so the two agree only while this holds.
void CcxImage::initCcxGroupManager()
{
    mGroupManager->clear();
    mGroupManager->resize(GroupCount);
    for (int id = 0; id < GroupCount; ++id)
        mGroupManager->initGroup(static_cast<CcxGroupId>(id), groupMaskOf(id));
}

// Listener records of the previous page are not touched here; finishCcxRegistration has to rebuild
// them before they are read.
void CcxImage::Init(Bitmap* bitmap)
{
    mBitmap = bitmap;
    mWidth = static_cast<unsigned short>(bitmap ? bitmap->getWidth() : 0);
    mHeight = static_cast<unsigned short>(bitmap ? bitmap->getHeight() : 0);
    mResolution = 300;
    mGroupManager->clear();
    mCcxs.clear();
    mCcxCount = 0;
    mCountWarned = false;
}

void CcxImage::InitParameters()
{
    int values[5] = {0, 0, 0, 0, 0};
    try {
        Talvo::Utils::Parameters& parameters = *Talvo::Utils::ParametersFactory::create();
        using Talvo::Utils::Param;
        const Param names[5] = {Param::AverageHeight, Param::CharacterMaxSize, Param::GapMaxHeight,
                                Param::GraphicMinSize, Param::GapAndPeakMinWidth};
        // Scales by resolution / 100: at 300, a parameter of 10 becomes 30. The product is formed
        // in long long so that it does not overflow int before the division. If a read throws,
        // values already scaled are kept, later ones stay 0 and mMaxHeightOfSmallDashes keeps its
        // former value.
        for (int i = 0; i < 5; ++i)
            values[i] = static_cast<int>(static_cast<long long>(parameters(names[i])) * mResolution / 100);
        mMaxHeightOfSmallDashes = parameters(Param::MaxHeightOfSmallDashes);
    } catch (...) {
        // The parameters were reported when they failed to load; keep 0.
    }
    mAverageHeight = values[0];
    mCharacterMaxSize = values[1];
    mGapMaxHeight = values[2];
    mGraphicMinSize = values[3];
    mGapAndPeakMinWidth = values[4];
}

void CcxImage::addCCX(CCX& component)
{
    // mCcxCount is an unsigned short, so 65535 is also the highest count it can hold; one more
    // would wrap it to 0.
    if (mCcxCount >= MaxComponents) {
        if (!mCountWarned)
            std::cerr << "WARNING: More than " << MaxComponents
                      << " connected components on the page; the rest are ignored\n"
                      << std::flush;
        mCountWarned = true;
        return;
    }
    mCcxs.emplace_back();
    CCX& copy = mCcxs.back();
    copy.xmin = component.xmin;
    copy.ymin = component.ymin;
    copy.height = component.height;
    copy.width = component.width;
    copy.nc = component.nc;
    copy.length = component.length;
    copy.surface = component.surface;
    copy.externalContour = std::move(component.externalContour);
    copy.internalContours = std::move(component.internalContours);
    component.internalContours.clear();
    copy.character = component.character;
    copy.runs = std::move(component.runs);
    copy.regionKind = component.regionKind;
    copy.regionIndex = component.regionIndex;
    ++mCcxCount;
    // Indexes start at 0 and equal the position in mCcxs; getCcxAt and the feature records depend
    // on that.
    copy.index = mCcxCount - 1;
    mGroupManager->append(Characters, &copy);
}

void CcxImage::finishCcxRegistration()
{
    initCcxListeners();
}

// Runs after the last addCCX, because the tables get one record per component and a component
// added later would have an index past their end. Records are cleared before resizing where old
// contents must not survive, since resize alone keeps existing elements.
void CcxImage::initCcxListeners()
{
    const size_t count = mCcxs.size();
    CcxMetricsListener<int>& metrics = mMetricsListener->metrics;
    metrics.records.clear();
    metrics.records.resize(count);
    for (CCX& component : mCcxs)
        metrics.setCcx(&component);
    CcxPixelMetricsListener<int>& pixels = mMetricsListener->pixelMetrics;
    pixels.records.resize(count);
    for (CCX& component : mCcxs)
        pixels.setCcx(&component);

    CcxGroupMetricsListener<int>& groupMetrics = mMetricsListener->groupMetrics;
    groupMetrics.destroy();
    groupMetrics.groups = mGroupManager.get();
    groupMetrics.metricsListener = &metrics;
    groupMetrics.records.resize(static_cast<size_t>(GroupCount));
    for (CcxGroupMetrics<int>& record : groupMetrics.records) {
        record.groups = mGroupManager.get();
        record.metricsListener = &metrics;
    }

    mFeaturesListener->records.clear();
    mFeaturesListener->records.resize(count);
    for (CCX& component : mCcxs)
        mFeaturesListener->records[static_cast<size_t>(component.index)].ccx = &component;

    mOrganizerListener->groups = mGroupManager.get();
    mOrganizerListener->imageMetricsListener = mMetricsListener.get();
    mOrganizerListener->featuresListener = mFeaturesListener.get();
    mOrganizerListener->neighbourListener = mNeighbourListener.get();

    mSeparationListener->finder.groups = mGroupManager.get();
    mSeparationListener->finder.pixelMetrics = &mMetricsListener->pixelMetrics;
    // Records of an earlier page point at its freed components.
    mSeparationListener->clearRecords();
    mSeparationListener->resize(count);

    mNeighbourListener->groups = mGroupManager.get();
    mNeighbourListener->finder.groups = mGroupManager.get();
    mNeighbourListener->clearRecords();
    mNeighbourListener->resize(count);
}

// The 18 groups, the region groups and the listeners stay allocated, so pointers to them remain
// valid, while pointers to components and holders do not. The resolution and the scaled parameters
// are kept.
void CcxImage::clear()
{
    CcxImageMetricsMeta::forget(mMetricsListener.get());
    mGroupManager->clear();
    mCcxs.clear();
    mCcxCount = 0;
    mWidth = mHeight = 0;
    mBitmap = nullptr;
    mCountWarned = false;
    mMetricsListener->metrics.records.clear();
    mMetricsListener->groupMetrics.destroy();
    mFeaturesListener->records.clear();
    mSeparationListener->clearRecords();
    mNeighbourListener->clearRecords();
    for (auto& group : mRegionGroups)
        group->regions.clear();
    mOrganizerListener->getParenthesisDetector()->clear();
}

CCX* CcxImage::getCcxAt(int index)
{
    return index >= 0 && index < static_cast<int>(mCcxs.size()) ? &mCcxs[static_cast<size_t>(index)] : nullptr;
}

CcxRegionGroup* CcxImage::getRegionGroup(int kind)
{
    return kind >= 0 && kind < static_cast<int>(mRegionGroups.size()) ? mRegionGroups[static_cast<size_t>(kind)].get()
                                                                       : nullptr;
}

int CcxImage::size(CcxGroupId group) const
{
    const CcxGroup* g = mGroupManager->group(group);
    return g ? g->count : 0;
}

int CcxImage::size(CcxGroupMask mask) const
{
    int count = 0;
    for (int id = 0; id < mGroupManager->groupCount(); ++id)
        if (mask & (1 << id))
            count += mGroupManager->group(id)->count;
    return count;
}

// An invalid group leaves the holder alone, so a new iterator keeps its null holder and the walk
// ends at once.
void CcxImage::first(CcxGroupIdIter& it) const
{
    if (const CcxGroup* g = mGroupManager->group(it.group))
        it.holder = g->first;
}

void CcxImage::last(CcxGroupIdIter& it) const
{
    if (const CcxGroup* g = mGroupManager->group(it.group))
        it.holder = g->last;
}

void CcxImage::next(CcxGroupIdIter& it) const
{
    if (it.holder)
        it.holder = it.holder->next;
}

void CcxImage::prev(CcxGroupIdIter& it) const
{
    if (it.holder)
        it.holder = it.holder->prev;
}

CcxHolder* CcxImage::getCcxHolder(const CcxGroupMaskIter& it) const
{
    return it.group >= GroupCount ? nullptr : it.holder;
}

CCX* CcxImage::getCcx(const CcxGroupMaskIter& it) const
{
    CcxHolder* holder = getCcxHolder(it);
    return holder ? holder->ccx : nullptr;
}

// A move to a valid group frees the component's old holder, so a walk should use one of the
// iterator forms below, which keep the holder.
void CcxImage::move(CCX* component, CcxGroupId id)
{
    mGroupManager->move(id, component);
}

// The iterator ends on the successor, read before the move because add sets next to null. A loop
// that moves must not call next as well, or it skips a component.
void CcxImage::move(CcxGroupIdIter& it, CcxGroupId id)
{
    if (!it.holder || !mGroupManager->isValid(id))
        return;
    CcxHolder* following = it.holder->next;
    mGroupManager->move(id, it.holder);
    it.holder = following;
}

// Steps on by itself like the form above, but across groups. A component moved to a later group of
// the mask is met again: with 0xC, one moved from 2 to 3 comes up once more in 3.
void CcxImage::move(CcxGroupMaskIter& it, CcxGroupId id)
{
    if (!it.holder || it.group >= GroupCount || !mGroupManager->isValid(id))
        return;
    CcxHolder* moved = it.holder;
    CcxHolder* following = moved->next;
    const int group = it.group;
    mGroupManager->move(id, moved);
    if (following) {
        it.holder = following;
        return;
    }
    // Continue with the next non-empty group of the mask, as next() does.
    it.holder = nullptr;
    it.group = group;
    mGroupManager->nextM(it);
}

// nextM reads the holder after visit returns, so visit must not move the component; walk in the
// header reads next first and allows it.
template <typename Visit> void CcxImage::forEach(CcxGroupMask mask, Visit visit) const
{
    CcxGroupMaskIter it(mask);
    for (mGroupManager->firstM(it); it.group < GroupCount && it.holder; mGroupManager->nextM(it))
        visit(*it.holder->ccx);
}

int CcxImage::vectorCount(CcxGroupMask mask) const
{
    int count = 0;
    forEach(mask, [&](const CCX& component) { count += component.countVectors(); });
    return count;
}

} // namespace Image
