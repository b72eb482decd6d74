#pragma once

// The grid look-ups of group building: the groups and free lines a line may
// join while groups are made from lines, and the groups that may merge. Each
// answers, in the plain walk's order, every candidate that walk's first test
// could let through, so that the results stay those of the walks. For the
// group builder's sources only.

#include "batch/ctbuilders/GroupBuilding.h"
#include "batch/ctbuilders/ItemMetrics.h"
#include "batch/ctbuilders/ItemNeighbours.h"
#include "batch/geometry/BoxGrid.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace CtBuilders {

// The largest end distance two lines may touch across
// (BondLineItemPairMetrics::getDistanceTol), with widestWedge the widest
// solid wedge.
inline float largestTouchDistance(int widestWedge)
{
    typedef MetricsMetaData<float> Meta;
    return std::max({Meta::getBoxDistanceTol() + 4, Meta::getDashedBondDistanceTol(),
                     Meta::getPointDistanceTol() * 1.15f,
                     0.5f * static_cast<float>(widestWedge) + Meta::getPointDistanceTol()});
}

// The groups and free lines a line may join, found through grids instead of
// walks over every group and every free line. Each look-up returns, in the
// walk's order, every group or line that the walk's own first test could
// let through, so the walks' answers stay the same.
struct CtItemGroupStoreBuilder::LineSearch {
    typedef MetricsMetaData<float> Meta;

    typedef std::list<const BondLineItem*> Lines;

    LineSearch(const BondLineItemStore& lines, Lines& freeLines) : mpLines(&lines)
    {
        BasicBox<int> extent;
        bool first = true;
        for (auto it = freeLines.begin(); it != freeLines.end(); ++it) {
            const BondLineItem* line = *it;
            if (!line)
                continue;
            mFree[line] = it;
            if (line->mSection.squaredLength <= 16)
                mShort.push_back(line);
            const BasicBox<int> box(line->mSection.first, line->mSection.second);
            extent = first ? box : extent + box;
            first = false;
        }
        mPlainTouchReach = reachOf(largestTouchDistance(0));
        // Lines whose broad end touches farther than the plain reach are
        // offered to every touching look-up.
        for (const BondLineItem* line : freeLines)
            if (line && touchReachOf(*line) != mPlainTouchReach)
                mBroadWedges.push_back(line);
        // Index 0 stands for the page, so that the cells fit it; group g is
        // filed at g + 1.
        const float size = Meta::characterSize();
        mExtent = extent;
        mCell = std::max(8, static_cast<int>(std::min(size, 1e6f)));
        mGroups.reset(new Geometry::BoxGrid(std::vector<BasicBox<int>>(1, extent), mCell));
        mGroupReach = reachOf(Meta::getBoxDistanceTol());
        // Parallel lines of more than 4 pixels lie within about 40 degrees
        // of each other, one line's ends within the spacing (at most the
        // character size + 1.5) of the other's line, and one end's foot on
        // the other line within a few pixels of it: no end lies farther from
        // the other line than the spacing / cos 41 degrees + the foot's slack.
        mParallelReach = size >= 0 ? reachOf((size + 1.5f) / 0.75f + 16) : -1;
    }

    static bool isSolidWedge(int style) { return style == 5 || style == 6; }

    // The touching reach of pairs with line: one line's broad wedge end
    // widens the distance the pair may touch across.
    int touchReachOf(const BondLineItem& line) const
    {
        if (mPlainTouchReach < 0 || !isSolidWedge(line.mStyle))
            return mPlainTouchReach;
        const int own = reachOf(0.5f * static_cast<float>(line.mWidth) + Meta::getPointDistanceTol());
        return own < 0 ? -1 : std::max(mPlainTouchReach, own);
    }

    static int reachOf(float distance)
    {
        if (!(distance >= 0) || distance > 1e8f)
            return -1;
        return static_cast<int>(std::ceil(distance)) + 2;
    }

    static bool isInverted(const BasicBox<int>& box) { return box.xMin > box.xMax || box.yMin > box.yMax; }

    // Files the groups made since the last call and refiles group g.
    void fileGroups(const CtItemGroupStore& groups, int changed = -1)
    {
        for (; mFiledGroups < groups.size(); ++mFiledGroups)
            fileGroup(groups, mFiledGroups);
        if (changed >= 0 && changed < mFiledGroups)
            fileGroup(groups, changed);
    }

    void fileGroup(const CtItemGroupStore& groups, int g)
    {
        const BasicBox<int>& box = groups.get(g).mEnclosingBox;
        if (isInverted(box) && std::find(mInvertedGroups.begin(), mInvertedGroups.end(), g) == mInvertedGroups.end())
            mInvertedGroups.push_back(g);
        mGroups->refile(g + 1, BasicBox<int>(BasicPoint<int>(box.xMin, box.yMin), BasicPoint<int>(box.xMax, box.yMax)));
    }

    // Ascending indices of the groups whose boxes lie within the box
    // distance tolerance of one of the line's ends; false when every group
    // has to be tried.
    bool nearGroups(const CtItemGroupStore& groups, const BondLineItem& line, std::vector<int>& out)
    {
        fileGroups(groups);
        out.clear();
        if (mGroupReach < 0)
            return false;
        mGroups->near(BasicBox<int>(line.mSection.first, line.mSection.second), mGroupReach, mFound);
        for (int index : mFound)
            if (index > 0)
                out.push_back(index - 1);
        if (!mInvertedGroups.empty()) {
            out.insert(out.end(), mInvertedGroups.begin(), mInvertedGroups.end());
            std::sort(out.begin(), out.end());
            out.erase(std::unique(out.begin(), out.end()), out.end());
        }
        return true;
    }

    // The free lines that may pair with line, in list (ascending id) order;
    // false when the whole list has to be walked.
    bool nearFreeLines(const BondLineItem& line, bool touching, std::vector<Lines::iterator>& out)
    {
        out.clear();
        const int reach = touching ? touchReachOf(line) : mParallelReach;
        // Short lines are parallel to lines of any distance.
        if (reach < 0 || (!touching && line.mSection.squaredLength <= 16))
            return false;
        if (!BondLineItemNeighbourFinder::findNearBondLineItems(
                *mpLines, BasicBox<int>(line.mSection.first, line.mSection.second), reach, mNear))
            return false;
        const std::vector<const BondLineItem*>& added = touching ? mBroadWedges : mShort;
        if (!added.empty()) {
            mNear.insert(mNear.end(), added.begin(), added.end());
            auto byId = [](const BondLineItem* a, const BondLineItem* b) { return a->getId() < b->getId(); };
            std::sort(mNear.begin(), mNear.end(), byId);
            mNear.erase(std::unique(mNear.begin(), mNear.end()), mNear.end());
        }
        for (const BondLineItem* other : mNear) {
            auto found = mFree.find(other);
            if (found != mFree.end())
                out.push_back(found->second);
        }
        return true;
    }

    // Ascending ids of the members of group g whose line ends may lie
    // within touching distance of line's ends; false when all are tried.
    bool nearMembers(const CtItemGroup& group, int g, const BondLineItem& line, std::vector<int>& out)
    {
        out.clear();
        const BondLineItemGroupMemberStore& members = group.mBondLineItemGroupMemberStore;
        const int lineReach = touchReachOf(line);
        if (lineReach < 0 || members.size() < 32)
            return false;
        if (static_cast<int>(mMembers.size()) <= g)
            mMembers.resize(static_cast<size_t>(g) + 1);
        std::unique_ptr<MemberCells>& cells = mMembers[static_cast<size_t>(g)];
        // Members are only added, with rising ids, while groups are made
        // from lines; anything else files the group afresh.
        if (cells && (cells->mpGroup != &group || members.size() < cells->mCount))
            cells.reset();
        if (!cells) {
            cells.reset(new MemberCells);
            cells->mpGroup = &group;
            cells->mGrid.reset(new Geometry::BoxGrid(std::vector<BasicBox<int>>(1, mExtent), mCell));
        }
        if (members.size() != cells->mCount) {
            for (int id = cells->mLastId + 1; id < members.getNextId(); ++id) {
                if (!members.has(id))
                    continue;
                const BondLineItem* item = members.get(id).mpItem;
                cells->mIds.push_back(id);
                cells->mItems.push_back(item);
                const int index = static_cast<int>(cells->mIds.size());
                const int reach = item ? touchReachOf(*item) : mPlainTouchReach;
                cells->mReaches.push_back(reach);
                // Members that touch farther than the plain reach are
                // offered to every query.
                if (reach != mPlainTouchReach)
                    cells->mAside.push_back(index);
                cells->mGrid->refile(index, item ? BasicBox<int>(item->mSection.first, item->mSection.second)
                                                 : BasicBox<int>(BasicPoint<int>(INT_MIN / 2, INT_MIN / 2),
                                                                 BasicPoint<int>(INT_MIN / 2, INT_MIN / 2)));
                cells->mLastId = id;
            }
            cells->mCount = static_cast<int>(cells->mIds.size());
            if (members.size() != cells->mCount) {
                cells.reset();
                return false;
            }
        }
        cells->mGrid->near(BasicBox<int>(line.mSection.first, line.mSection.second), lineReach, mFound);
        if (!cells->mAside.empty()) {
            mFound.insert(mFound.end(), cells->mAside.begin(), cells->mAside.end());
            std::sort(mFound.begin(), mFound.end());
            mFound.erase(std::unique(mFound.begin(), mFound.end()), mFound.end());
        }
        // A member counts only through an end within its touching distance
        // of one of the line's ends; the box test lets through members
        // that merely pass by.
        for (int index : mFound) {
            if (index <= 0)
                continue;
            const size_t at = static_cast<size_t>(index - 1);
            const BondLineItem* item = cells->mItems[at];
            const int memberReach = cells->mReaches[at];
            if (item && memberReach >= 0) {
                const long long reach = std::max(lineReach, memberReach);
                if (!endWithin(line, *item, reach * reach))
                    continue;
            }
            out.push_back(cells->mIds[at]);
        }
        return true;
    }

    static bool endWithin(const BondLineItem& a, const BondLineItem& b, long long squaredReach)
    {
        for (const BasicPoint<int>* p : {&a.mSection.first, &a.mSection.second})
            for (const BasicPoint<int>* q : {&b.mSection.first, &b.mSection.second})
                if (p->squaredDistance(*q) <= squaredReach)
                    return true;
        return false;
    }

    // The list entry of line is gone or emptied.
    void leave(const BondLineItem* line)
    {
        if (line)
            mFree.erase(line);
    }

    // The members of one group in a grid by their sections, in id order.
    struct MemberCells {
        const CtItemGroup* mpGroup = nullptr;
        std::vector<int> mIds;
        std::vector<const BondLineItem*> mItems; // as filed
        std::vector<int> mReaches;               // touchReachOf each item
        std::vector<int> mAside;                 // grid indices beyond the plain reach
        int mCount = 0;
        int mLastId = -1;
        std::unique_ptr<Geometry::BoxGrid> mGrid; // index 0 stands for the page
    };

    const BondLineItemStore* mpLines;
    BasicBox<int> mExtent;
    int mCell = 8;
    std::vector<std::unique_ptr<MemberCells>> mMembers;
    std::unordered_map<const BondLineItem*, Lines::iterator> mFree; // listed lines, not emptied
    std::vector<const BondLineItem*> mShort;                        // lines of at most 4 pixels
    std::vector<const BondLineItem*> mBroadWedges;                  // beyond the plain touching reach
    std::unique_ptr<Geometry::BoxGrid> mGroups;
    std::vector<int> mInvertedGroups;
    int mFiledGroups = 0;
    int mGroupReach = -1;
    int mPlainTouchReach = -1; // between lines without a broad wedge end
    int mParallelReach = -1;
    std::vector<int> mFound;
    std::vector<const BondLineItem*> mNear;
};

// The groups of a store filed by the box around their lines' boxes and
// sections. Two groups merge only when a line of one touches, or lies
// parallel within a character size of, a line of the other: the groups
// whose boxes lie farther apart than that are never tried. A broad wedge
// end touches farther: the groups holding one ask with their own reach and
// are offered to every query.
class GroupMergeSearch {
public:
    typedef MetricsMetaData<float> Meta;

    explicit GroupMergeSearch(const CtItemGroupStore& groups)
    {
        int widestWedge = 0;
        const float size = Meta::characterSize();
        mPlainReach = reachOf(std::max(largestTouchDistance(0), size));
        for (int g = 0; g < groups.size(); ++g) {
            bool inverted = false;
            int groupWedge = 0;
            mBoxes.push_back(linesBox(groups.get(g), groupWedge, inverted));
            widestWedge = std::max(widestWedge, groupWedge);
            if (inverted)
                mInverted.push_back(g);
            mReaches.push_back(groupWedge > 0 ? reachOf(std::max(largestTouchDistance(groupWedge), size))
                                              : mPlainReach);
            if (mReaches.back() != mPlainReach)
                mBroad.push_back(g);
        }
        mUsable = mPlainReach >= 0 && reachOf(std::max(largestTouchDistance(widestWedge), size)) >= 0;
        std::vector<BasicBox<int>> filed;
        for (const BasicBox<int>& box : mBoxes)
            filed.push_back(box);
        mpGrid.reset(new Geometry::BoxGrid(filed, std::max(8, static_cast<int>(std::min(size, 1e6f)))));
    }

    bool usable() const { return mUsable; }

    // Ascending indices, from `from` on, of the groups that may merge with g.
    void near(int g, int from, std::vector<int>& out)
    {
        out.clear();
        mpGrid->near(mBoxes[static_cast<size_t>(g)], mReaches[static_cast<size_t>(g)], mFound);
        mFound.insert(mFound.end(), mInverted.begin(), mInverted.end());
        mFound.insert(mFound.end(), mBroad.begin(), mBroad.end());
        std::sort(mFound.begin(), mFound.end());
        mFound.erase(std::unique(mFound.begin(), mFound.end()), mFound.end());
        for (int h : mFound)
            if (h >= from)
                out.push_back(h);
    }

    // Group g took the lines of group h.
    void merged(int g, int h)
    {
        BasicBox<int>& box = mBoxes[static_cast<size_t>(g)];
        box = box + mBoxes[static_cast<size_t>(h)];
        mpGrid->refile(g, box);
        takeOver(mInverted, g, h);
        int& reach = mReaches[static_cast<size_t>(g)];
        reach = std::max(reach, mReaches[static_cast<size_t>(h)]);
        takeOver(mBroad, g, h);
    }

private:
    static int reachOf(float reach) { return reach >= 0 && reach < 1e8f ? static_cast<int>(std::ceil(reach)) + 2 : -1; }

    // g joins the sorted list when h is in it.
    static void takeOver(std::vector<int>& list, int g, int h)
    {
        if (std::binary_search(list.begin(), list.end(), h) && !std::binary_search(list.begin(), list.end(), g)) {
            list.push_back(g);
            std::sort(list.begin(), list.end());
        }
    }

    // The box around the lines' boxes and sections (all zero without
    // lines); inverted set when a line's box is inverted.
    static BasicBox<int> linesBox(const CtItemGroup& group, int& widestWedge, bool& inverted)
    {
        BasicBox<int> box;
        bool any = false;
        for (const auto& entry : group.mBondLineItemGroupMemberStore) {
            const BondLineItem* line = entry.second.mpItem;
            if (!line)
                continue;
            if (line->mStyle == 5 || line->mStyle == 6)
                widestWedge = std::max(widestWedge, line->mWidth);
            if (line->mBox.xMin > line->mBox.xMax || line->mBox.yMin > line->mBox.yMax)
                inverted = true;
            const BasicBox<int> lineBox = BasicBox<int>(line->mSection.first, line->mSection.second)
                                          + BasicBox<int>(BasicPoint<int>(line->mBox.xMin, line->mBox.yMin),
                                                          BasicPoint<int>(line->mBox.xMax, line->mBox.yMax));
            box = any ? box + lineBox : lineBox;
            any = true;
        }
        return box;
    }

    std::vector<BasicBox<int>> mBoxes;
    std::vector<int> mInverted;
    std::vector<int> mReaches; // per group
    std::vector<int> mBroad;   // groups whose reach passes the plain one
    int mPlainReach = -1;
    bool mUsable = false;
    std::unique_ptr<Geometry::BoxGrid> mpGrid;
    std::vector<int> mFound;
};

} // namespace CtBuilders
