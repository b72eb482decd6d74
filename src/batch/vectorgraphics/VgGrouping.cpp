#include "batch/vectorgraphics/VgGrouping.h"

#include "batch/ocr/TextPage.h"
#include "batch/vectorgraphics/VgMetrics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace VectorGraphics {
namespace Interpreters {

using Base::VgBaseFactory;
using Characters::VgCharacter;
using Characters::VgCharacterManager;
using Groups::VgGroup;
using Groups::VgGroupClass;
using Metrics::VgClosenessMetrics;
using Metrics::VgGroupMetrics;
using Metrics::VgGroupMetricsListener;
using Metrics::VgTouchingMetrics;
using Primitives::VgPrimitive;
using Primitives::VgPrimitiveClass;
using Primitives::VgPrimitiveClassManager;

Groups::VgGroupClassManager& groupClasses()
{
    return *VgBaseFactory<Groups::VgGroupClassManager>::create();
}

namespace {

VgGroupClass& candidates()
{
    return groupClasses().getClass(Groups::DefaultGroupClass);
}

bool hasMembers(const VgGroup& group)
{
    return !group.mPrimitives.empty() || !group.mCharacters.empty();
}

float averageCharacterSize()
{
    return Meta::VgDocumentMetaData<float>::mAvgCharacterSize;
}

// Group and element records point at groups that merging emptied.
void emptyGroupCaches()
{
    if (Metrics::VgGroupMetricsListener* records = VgBaseFactory<Metrics::VgGroupMetricsListener>::get())
        records->empty();
    if (Metrics::VgGroupElementsMetricsListener* records =
            VgBaseFactory<Metrics::VgGroupElementsMetricsListener>::get())
        records->empty();
}

// The group's record with its line counts up to date; null for a null group.
VgGroupMetrics* countedRecord(VgGroup* group)
{
    VgGroupMetrics* record = VgGroupMetricsListener::recordOf(group);
    if (record)
        record->calculateLineCounts();
    return record;
}

// Ids filed by the square cells their pixel boxes cover, in a table keyed
// by cell and layer, so that it can grow from empty over any spread of
// coordinates. A box over too many cells is kept aside, in its layer, and
// offered to every query of that layer.
class SparseCells {
public:
    SparseCells(long long cell, long long maxCellsPerBox, long long maxCellsPerQuery)
        : mCell(std::max(1LL, cell)), mMaxCellsPerBox(maxCellsPerBox), mMaxCellsPerQuery(maxCellsPerQuery)
    {
    }

    void file(int id, const BasicBox<int>& box, int layer = 0)
    {
        const Span cells = span(box, 0);
        if (cells.count() > mMaxCellsPerBox) {
            mCells[Key{kWide, layer}].push_back(id);
            return;
        }
        for (long long r = cells.r0; r <= cells.r1; ++r)
            for (long long c = cells.c0; c <= cells.c1; ++c)
                mCells[Key{key(c, r), layer}].push_back(id);
    }

    // Calls take with every id of the layer kept aside, then with every id
    // of the layer filed in the cells within reach of box (an id may come
    // more than once); false, calling nothing, when those cells are too
    // many to ask.
    template <class Take>
    bool visit(const BasicBox<int>& box, int reach, Take take, int layer = 0) const
    {
        const Span cells = span(box, reach);
        if (cells.count() > mMaxCellsPerQuery)
            return false;
        visitCell(kWide, layer, take);
        for (long long r = cells.r0; r <= cells.r1; ++r)
            for (long long c = cells.c0; c <= cells.c1; ++c)
                visitCell(key(c, r), layer, take);
        return true;
    }

private:
    struct Span {
        long long c0, c1, r0, r1;
        long long count() const { return (c1 - c0 + 1) * (r1 - r0 + 1); }
    };
    struct Key {
        long long cell;
        int layer;
        bool operator==(const Key& other) const { return cell == other.cell && layer == other.layer; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const
        {
            return std::hash<long long>()(k.cell) ^ (std::hash<int>()(k.layer) * 0x9E3779B97F4A7C15ULL);
        }
    };
    // Beyond every cell key: column and row stay well inside 32 bits.
    static const long long kWide = LLONG_MIN;

    template <class Take> void visitCell(long long cell, int layer, Take& take) const
    {
        const auto it = mCells.find(Key{cell, layer});
        if (it != mCells.end())
            for (int id : it->second)
                take(id);
    }

    Span span(const BasicBox<int>& box, long long reach) const
    {
        return Span{cellOf(box.xMin - reach), cellOf(box.xMax + reach), cellOf(box.yMin - reach),
                    cellOf(box.yMax + reach)};
    }
    long long cellOf(long long v) const { return v >= 0 ? v / mCell : -((-v + mCell - 1) / mCell); }
    static long long key(long long column, long long row) { return column * (1LL << 32) + row; }

    long long mCell;
    long long mMaxCellsPerBox;
    long long mMaxCellsPerQuery;
    std::unordered_map<Key, std::vector<int>, KeyHash> mCells;
};

// Lines and curves of the candidate groups filed by the square cells their
// boxes cover, with the slot of the group that holds each, so that the
// members near an element are found without testing every member. A member
// can touch an element only when their boxes lie within the box closeness:
// in boxes rounded outwards such a gap stays within the closeness plus one
// for whole units, so the cells within that reach hold every such member.
// A box over many cells, or one that is not finite, is offered to every
// query.
class MemberCells {
public:
    MemberCells()
        : mBoxTol(VgClosenessMetrics<float>::mBoxClosenessTol), mUsable(mBoxTol >= 0 && mBoxTol < 1e6f),
          mReach(mUsable ? static_cast<int>(std::ceil(mBoxTol)) + 2 : 0),
          mCells(std::max(16, 4 * mReach), kMaxCellsPerBox, kMaxCellsPerQuery),
          mBySlot(std::max(16, 4 * mReach), kMaxCellsPerBox, kMaxCellsPerQuery)
    {
        VgGroupClass& groups = candidates();
        for (int slot = 0; slot < groups.count(); ++slot)
            if (VgGroup* group = groups.at(slot)) {
                for (VgPrimitive* member : group->mPrimitives)
                    add(member, slot);
                if (!group->mCharacters.empty())
                    mCharacterSlots.push_back(slot);
            }
    }

    bool usable() const { return mUsable; }
    // Members can no longer be told by slot: every query tests all groups.
    void disable() { mUsable = false; }
    // Groups that held characters when the cells were filed.
    const std::vector<int>& characterSlots() const { return mCharacterSlots; }

    void add(VgPrimitive* member, int slot)
    {
        const int id = static_cast<int>(mEntries.size());
        mEntries.push_back(Entry{member, Metrics::VgPrimitiveMetricsListener::boundingBox(member), slot});
        mIds[member] = id;
        const BasicBox<int> pixels = Metrics::VgDistanceMetrics::outerPixelBox(mEntries.back().box);
        mCells.file(id, pixels);
        mBySlot.file(id, pixels, slot);
    }

    // The members of from now belong to slot; the entries they leave in
    // their old slot's layer are told apart by the slot test.
    void move(const VgGroup& from, int slot)
    {
        for (VgPrimitive* member : from.mPrimitives) {
            const auto it = mIds.find(member);
            if (it == mIds.end())
                continue;
            Entry& entry = mEntries[static_cast<size_t>(it->second)];
            if (entry.slot == slot)
                continue;
            entry.slot = slot;
            mBySlot.file(it->second, Metrics::VgDistanceMetrics::outerPixelBox(entry.box), slot);
        }
    }

    // The members, with their slots, whose boxes lie within the box
    // closeness of box, each once; false when box covers too many cells
    // to ask.
    bool near(const BasicBox<float>& box, std::vector<std::pair<int, VgPrimitive*>>& out)
    {
        out.clear();
        newQuery();
        return mCells.visit(Metrics::VgDistanceMetrics::outerPixelBox(box), mReach, [&](int id) {
            if (mSeen[static_cast<size_t>(id)] == mQuery)
                return;
            mSeen[static_cast<size_t>(id)] = mQuery;
            const Entry& entry = mEntries[static_cast<size_t>(id)];
            if (entry.box.Abs_Dist(box) <= mBoxTol)
                out.emplace_back(entry.slot, entry.member);
        });
    }

    // The members of slot whose boxes lie within the box closeness of box;
    // false as near() is.
    bool nearIn(const BasicBox<float>& box, int slot, std::vector<VgPrimitive*>& out)
    {
        out.clear();
        newQuery();
        return mBySlot.visit(
            Metrics::VgDistanceMetrics::outerPixelBox(box), mReach,
            [&](int id) {
                if (mSeen[static_cast<size_t>(id)] == mQuery)
                    return;
                mSeen[static_cast<size_t>(id)] = mQuery;
                const Entry& entry = mEntries[static_cast<size_t>(id)];
                if (entry.slot == slot && entry.box.Abs_Dist(box) <= mBoxTol)
                    out.push_back(entry.member);
            },
            slot);
    }

private:
    void newQuery()
    {
        if (++mQuery == 0) {
            std::fill(mSeen.begin(), mSeen.end(), 0);
            mQuery = 1;
        }
        mSeen.resize(mEntries.size(), 0);
    }

    struct Entry {
        VgPrimitive* member;
        BasicBox<float> box;
        int slot;
    };

    static const long long kMaxCellsPerBox = 64;
    static const long long kMaxCellsPerQuery = 4096;

    float mBoxTol;
    bool mUsable;
    int mReach;
    SparseCells mCells;
    SparseCells mBySlot; // layered by slot
    std::vector<Entry> mEntries;
    std::unordered_map<const VgPrimitive*, int> mIds;
    std::vector<unsigned> mSeen;
    unsigned mQuery = 0;
    std::vector<int> mCharacterSlots;
};

// The first candidate group, by slot, that the primitive touches; -1 when
// none does. Only groups holding a member near the primitive, or holding
// characters, can touch it.
int firstTouchingGroup(VgPrimitive& primitive, MemberCells& cells)
{
    VgGroupClass& groups = candidates();
    std::vector<std::pair<int, VgPrimitive*>> found;
    if (!cells.usable() || !cells.near(Metrics::VgPrimitiveMetricsListener::boundingBox(&primitive), found)) {
        for (int slot = 0; slot < groups.count(); ++slot) {
            VgGroup* group = groups.at(slot);
            if (group && VgTouchingMetrics<float>::touching(*group, primitive))
                return slot;
        }
        return -1;
    }
    for (int slot : cells.characterSlots())
        found.emplace_back(slot, nullptr);
    std::sort(found.begin(), found.end(),
              [](const std::pair<int, VgPrimitive*>& a, const std::pair<int, VgPrimitive*>& b) {
                  return a.first < b.first;
              });
    std::vector<VgPrimitive*> members;
    for (size_t i = 0; i < found.size();) {
        const int slot = found[i].first;
        members.clear();
        for (; i < found.size() && found[i].first == slot; ++i)
            if (found[i].second)
                members.push_back(found[i].second);
        VgGroup* group = slot >= 0 && slot < groups.count() ? groups.at(slot) : nullptr;
        if (group && VgTouchingMetrics<float>::touching(*group, primitive, members))
            return slot;
    }
    return -1;
}

} // namespace

// ---- Grouping -------------------------------------------------------------------------

void VgGroupBuilder::addPrimitives()
{
    VgPrimitiveClassManager& primitives = *VgBaseFactory<VgPrimitiveClassManager>::create();
    MemberCells cells;
    VgGroupClass& groups = candidates();
    for (int classId : {Primitives::LinePrimitiveClass, Primitives::CurvePrimitiveClass}) {
        VgPrimitiveClass& primitiveClass = primitives.getClass(classId);
        for (int i = 0; i < primitiveClass.count(); ++i) {
            VgPrimitive* primitive = primitiveClass.at(i);
            if (!primitive)
                continue;
            const int slot = firstTouchingGroup(*primitive, cells);
            VgGroup* group = slot >= 0 ? groups.at(slot) : groupClasses().add(VgGroup());
            if (!group)
                continue;
            group->add(primitive);
            const int at = slot >= 0 ? slot : group->mIndexInClass;
            if (at >= 0 && at < groups.count() && groups.at(at) == group)
                cells.add(primitive, at);
            else
                cells.disable();
        }
    }
    detectTouchingPrimitives();
}

void VgGroupBuilder::addPrimitive(VgPrimitive* primitive)
{
    if (!primitive)
        return;
    VgGroupClass& groups = candidates();
    for (int i = 0; i < groups.count(); ++i) {
        VgGroup* group = groups.at(i);
        if (group && VgTouchingMetrics<float>::touching(*group, *primitive)) {
            group->add(primitive);
            return;
        }
    }
    if (VgGroup* group = groupClasses().add(VgGroup()))
        group->add(primitive);
}

void VgGroupBuilder::detectTouchingPrimitives()
{
    VgGroupClass& groups = candidates();
    for (int i = 0; i < groups.count(); ++i)
        if (VgGroupMetrics* record = VgGroupMetricsListener::recordOf(groups.at(i)))
            record->isFullyConnected(false);
}

bool VgGroupBuilder::addCharacters(Ocr::TextBlock* block)
{
    if (!block)
        return false;
    std::list<Ocr::TextChar*> characters;
    block->getTextChars(characters);
    if (characters.empty())
        return false;
    const BasicBox<float> blockBox = block->getBox();
    bool taken = false;
    VgGroupClass& groups = candidates();
    for (int i = 0; i < groups.count() && !characters.empty(); ++i) {
        VgGroup* group = groups.at(i);
        if (group && group->mBox.Abs_Dist(blockBox) <= VgClosenessMetrics<float>::mBoxClosenessTol
            && addCharacters(*group, characters))
            taken = true;
    }
    return taken;
}

namespace {

// The character a text item stands for: its first byte, except that the
// minus and plus signs of other code points read as '-' and '+'.
char characterOf(const std::string& text)
{
    if (text.empty())
        return ' ';
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    if (lead < 0xC0 || text.size() < 2)
        return text[0];
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (text.size() < length)
        return text[0];
    unsigned long code = lead & (0xFF >> (length + 1));
    for (size_t i = 1; i < length; ++i)
        code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    switch (code) {
    case 0x2010: // hyphen
    case 0x2011: // non-breaking hyphen
    case 0x2013: // en dash
    case 0x207B: // superscript minus
    case 0x2212: // minus sign
    case 0x2296: // circled minus
    case 0xFE63: // small hyphen-minus
    case 0xFF0D: // fullwidth hyphen-minus
        return '-';
    case 0x207A: // superscript plus
    case 0x2295: // circled plus
    case 0xFE62: // small plus
    case 0xFF0B: // fullwidth plus
        return '+';
    default:
        return text[0];
    }
}

} // namespace

bool VgGroupBuilder::addCharacters(VgGroup& group, std::list<Ocr::TextChar*>& characters)
{
    const size_t before = characters.size();
    VgCharacterManager& manager = *VgBaseFactory<VgCharacterManager>::create();
    bool takenInPass = true;
    while (takenInPass && !characters.empty()) {
        takenInPass = false;
        for (std::list<Ocr::TextChar*>::iterator it = characters.begin(); it != characters.end();) {
            VgCharacter character;
            character.mCharacter = characterOf((*it)->getText());
            character.mBox = (*it)->getBox();
            if (!VgTouchingMetrics<float>::touching(group, character)) {
                ++it;
                continue;
            }
            if (VgCharacter* stored = manager.add(character))
                group.add(stored);
            it = characters.erase(it);
            takenInPass = true;
        }
    }
    return characters.size() < before;
}

namespace {

// Whether some member of other, in slot h, touches group, in slot g: only
// members within the box closeness of the group's box can, and of the
// group's members only those near the one tested take part.
bool touchesGroup(VgGroup& group, int g, VgGroup& other, int h, MemberCells& cells)
{
    if (!cells.usable())
        return std::any_of(other.mPrimitives.begin(), other.mPrimitives.end(),
                           [&group](VgPrimitive* p) { return VgTouchingMetrics<float>::touching(group, *p); })
               || std::any_of(other.mCharacters.begin(), other.mCharacters.end(),
                              [&group](VgCharacter* c) { return VgTouchingMetrics<float>::touching(group, *c); });
    std::vector<VgPrimitive*> tested;
    if (!cells.nearIn(group.mBox, h, tested))
        tested.assign(other.mPrimitives.begin(), other.mPrimitives.end());
    std::vector<VgPrimitive*> members;
    for (VgPrimitive* p : tested) {
        const bool touches = cells.nearIn(Metrics::VgPrimitiveMetricsListener::boundingBox(p), g, members)
                                 ? VgTouchingMetrics<float>::touching(group, *p, members)
                                 : VgTouchingMetrics<float>::touching(group, *p);
        if (touches)
            return true;
    }
    for (VgCharacter* c : other.mCharacters) {
        const bool touches = cells.nearIn(c->mBox, g, members)
                                 ? VgTouchingMetrics<float>::touching(group, *c, members)
                                 : VgTouchingMetrics<float>::touching(group, *c);
        if (touches)
            return true;
    }
    return false;
}

} // namespace

namespace {

// The candidate groups filed by the cells their boxes cover, so that the
// groups within the box closeness of a group are found without testing
// every slot. A group that grows is filed again under its new box; slots
// left behind in old cells are told apart by the exact test.
class GroupCells {
public:
    explicit GroupCells(int reach) : mReach(reach), mCells(kCell, kMaxCellsPerBox, kMaxCellsPerQuery)
    {
        VgGroupClass& groups = candidates();
        for (int slot = 0; slot < groups.count(); ++slot)
            if (VgGroup* group = groups.at(slot))
                file(*group, slot);
    }

    void file(const VgGroup& group, int slot)
    {
        mCells.file(slot, Metrics::VgDistanceMetrics::outerPixelBox(group.mBox));
    }

    // The slots above after, ascending, that may lie within reach of box;
    // false when box covers too many cells to ask.
    bool near(const BasicBox<float>& box, int after, std::vector<int>& out) const
    {
        out.clear();
        const auto take = [&](int slot) {
            if (slot > after)
                out.push_back(slot);
        };
        if (!mCells.visit(Metrics::VgDistanceMetrics::outerPixelBox(box), mReach, take))
            return false;
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return true;
    }

private:
    static const long long kCell = 128;
    static const long long kMaxCellsPerBox = 256;
    static const long long kMaxCellsPerQuery = 1024;

    int mReach;
    SparseCells mCells;
};

} // namespace

void VgGroupBuilder::mergeTouchingGroups()
{
    VgGroupClass& groups = candidates();
    MemberCells cells;
    const float boxTol = VgClosenessMetrics<float>::mBoxClosenessTol;
    // The slots h are tried in ascending order as in a scan over all of
    // them, but only those whose boxes can lie within the box closeness of
    // the group's: those in the cells around it, asked again from the last
    // slot tried whenever a merge widens the group.
    std::unique_ptr<GroupCells> boxes;
    if (cells.usable())
        boxes.reset(new GroupCells(static_cast<int>(std::ceil(boxTol)) + 2));
    std::vector<int> near;
    bool merged = true;
    while (merged) {
        merged = false;
        for (int g = 0; g < groups.count(); ++g) {
            VgGroup* group = groups.at(g);
            if (!group || !hasMembers(*group))
                continue;
            int h = -1;
            bool all = !boxes || !boxes->near(group->mBox, h, near);
            size_t next = 0;
            for (;;) {
                if (all) {
                    if (++h >= groups.count())
                        break;
                } else {
                    if (next >= near.size())
                        break;
                    h = near[next++];
                }
                VgGroup* other = groups.at(h);
                if (h == g || !other || !hasMembers(*other) || group->mBox.Abs_Dist(other->mBox) > boxTol)
                    continue;
                if (touchesGroup(*group, g, *other, h, cells)) {
                    cells.move(*other, g);
                    group->merge(*other);
                    merged = true;
                    if (boxes) {
                        boxes->file(*group, g);
                        if (!all) {
                            all = !boxes->near(group->mBox, h, near);
                            next = 0;
                        }
                    }
                }
            }
        }
    }
    groups.removeEmptyGroups();
    emptyGroupCaches();
}

// ---- Classification -------------------------------------------------------------------

void VgGroupOrganizer::organize()
{
    Groups::VgGroupClassManager& manager = groupClasses();
    if (mSourceClass == mTargetClass || mSourceClass < 0 || mSourceClass >= manager.classCount() || mTargetClass < 0
        || mTargetClass > manager.classCount())
        return;
    VgGroupClass& source = manager.getClass(mSourceClass);
    for (int i = 0; i < source.count(); ++i) {
        VgGroup* group = source.at(i);
        if (!group || !doOrganize(group))
            continue;
        source.remove(i);
        group->mIndexInClass = -1;
        if (mTargetClass < manager.classCount())
            manager.getClass(mTargetClass).add(group);
    }
}

bool VgBoxDetector::doOrganize(VgGroup* group)
{
    const VgGroupMetrics* record = countedRecord(group);
    if (!record || !group->mCharacters.empty() || record->mObliqueLineCount != 0 || record->mVerticalLineCount != 2
        || record->mHorizontalLineCount != 2)
        return false;
    if (!VgGroupMetricsListener::recordOf(group)->isFullyConnected(false))
        return false;
    const double shortest = VgGroupMetricsListener::getMinLineLength(group, false);
    const double longest = VgGroupMetricsListener::getMaxLineLength(group, false);
    if (longest > 0 && shortest / longest >= 0.92)
        return longest >= 5 * averageCharacterSize();
    return true;
}

bool VgTableDetector::doOrganize(VgGroup* group)
{
    const VgGroupMetrics* record = countedRecord(group);
    if (!record || !group->mCharacters.empty() || record->mObliqueLineCount != 0 || record->mVerticalLineCount < 2
        || record->mHorizontalLineCount < 2)
        return false;
    const float a = averageCharacterSize();
    return VgGroupMetricsListener::getAvgLineLength(group, false) > 2 * a
           && VgGroupMetricsListener::getMaxLineLength(group, false) > 4 * a;
}

bool VgSeparatorDetector::doOrganize(VgGroup* group)
{
    const VgGroupMetrics* record = countedRecord(group);
    return record && record->mLineCount == 1 && record->mObliqueLineCount == 0
           && VgGroupMetricsListener::getMaxLineLength(group, false) > 10 * averageCharacterSize();
}

bool VgNarrowShapeDetector::doOrganize(VgGroup* group)
{
    if (!group)
        return false;
    const float width = group->mBox.xMax - group->mBox.xMin + 1;
    const float height = group->mBox.yMax - group->mBox.yMin + 1;
    return std::min(width, height) <= Meta::VgMetaData<float>::mMinGraphicalRegionSize;
}

bool VgNoninterpretableDetector::doOrganize(VgGroup* group)
{
    VgGroupMetrics* record = countedRecord(group);
    if (!record)
        return false;
    if (record->mCurveCount == -1 || group->mChanged) {
        record->mCurveCount = static_cast<int32_t>(
            std::count_if(group->mPrimitives.begin(), group->mPrimitives.end(), [](const VgPrimitive* p) {
                return p->mType == 9 || p->mType == Primitives::SmallClosedCurve || p->mType == 13;
            }));
    }
    const float a = averageCharacterSize();
    if (record->mCurveCount > 0) {
        const double ratio = static_cast<double>(record->mCurveCount) / static_cast<double>(group->mPrimitives.size());
        if (ratio >= 0.6 || (ratio >= 0.5 && VgGroupMetricsListener::getMaxLineLength(group, false) <= a))
            return true;
    }
    if (!group->mCharacters.empty())
        return false;
    // Glyph-sized closed curves without text are letters drawn as outlines:
    // the bitmap route reads them, the structure builder would take them for rings.
    if (std::any_of(group->mPrimitives.begin(), group->mPrimitives.end(),
                    [](const VgPrimitive* p) { return p->mType == Primitives::SmallClosedCurve; }))
        return true;
    return VgGroupMetricsListener::getMinLineLength(group, false) <= a;
}

void classifyGroups()
{
    VgBaseFactory<VgBoxDetector>::create()->organize();
    VgBaseFactory<VgTableDetector>::create()->organize();
    VgBaseFactory<VgSeparatorDetector>::create()->organize();
    VgBaseFactory<VgNarrowShapeDetector>::create()->organize();
    VgBaseFactory<VgNoninterpretableDetector>::create()->organize();
    candidates().removeEmptyGroups();
}

} // namespace Interpreters

namespace GroupHandlers {

using Groups::VgGroup;
using Groups::VgGroupClass;
using Interpreters::groupClasses;
using Metrics::VgClosenessMetrics;
using Metrics::VgSeparationMetrics;

namespace {

bool isEmptyGroup(const VgGroup* group)
{
    return !group || (group->mPrimitives.empty() && group->mCharacters.empty());
}

void setClosenessTolerances(float value)
{
    VgClosenessMetrics<float>::mPointClosenessTol = value;
    VgClosenessMetrics<float>::mBoxClosenessTol = value;
}

} // namespace

void VgNoninterpretableHandler::mergeCloseGroups()
{
    const float a = Meta::VgDocumentMetaData<float>::mAvgCharacterSize;
    setClosenessTolerances(std::max(40.0f, 4 * a));
    mergeCloseUnclassifiedGroups();
    mergeCloseNoninterpretableGroups();
    reviewBoundingBoxes();
    groupClasses().getClass(Groups::NoninterpretableGroupClass).removeEmptyGroups();
    groupClasses().getClass(Groups::DefaultGroupClass).removeEmptyGroups();
    if (Metrics::VgGroupMetricsListener* records = Base::VgBaseFactory<Metrics::VgGroupMetricsListener>::get())
        records->empty();
    if (Metrics::VgGroupElementsMetricsListener* records =
            Base::VgBaseFactory<Metrics::VgGroupElementsMetricsListener>::get())
        records->empty();
    setClosenessTolerances(std::max(5.0f, 0.8f * a));
}

void VgNoninterpretableHandler::mergeCloseUnclassifiedGroups()
{
    VgGroupClass& candidates = groupClasses().getClass(Groups::DefaultGroupClass);
    VgGroupClass& graphics = groupClasses().getClass(Groups::NoninterpretableGroupClass);
    bool merged = true;
    while (merged) {
        merged = false;
        for (int g = 0; g < candidates.count(); ++g) {
            VgGroup* group = candidates.at(g);
            if (!group || group->mPrimitives.empty() || !group->mCharacters.empty())
                continue;
            for (int n = 0; n < graphics.count(); ++n) {
                VgGroup* graphic = graphics.at(n);
                if (isEmptyGroup(graphic)
                    || graphic->mBox.Abs_Dist(group->mBox) > VgClosenessMetrics<float>::mBoxClosenessTol
                    || VgSeparationMetrics<float>::separated(*group, *graphic, mpTextPage))
                    continue;
                graphic->merge(*group);
                merged = true;
                break;
            }
        }
    }
}

void VgNoninterpretableHandler::mergeCloseNoninterpretableGroups()
{
    VgGroupClass& graphics = groupClasses().getClass(Groups::NoninterpretableGroupClass);
    bool merged = true;
    while (merged) {
        merged = false;
        for (int i = 0; i < graphics.count(); ++i) {
            for (int j = 0; j < graphics.count(); ++j) {
                VgGroup* first = graphics.at(i);
                VgGroup* second = graphics.at(j);
                if (i == j || isEmptyGroup(first) || isEmptyGroup(second)
                    || first->mBox.Abs_Dist(second->mBox) > VgClosenessMetrics<float>::mBoxClosenessTol
                    || VgSeparationMetrics<float>::separated(*first, *second, mpTextPage))
                    continue;
                first->merge(*second);
                merged = true;
            }
        }
    }
}

void VgNoninterpretableHandler::reviewBoundingBoxes()
{
    VgGroupClass& graphics = groupClasses().getClass(Groups::NoninterpretableGroupClass);
    for (int i = 0; i < graphics.count(); ++i)
        if (VgGroup* group = graphics.at(i))
            for (const Primitives::VgPrimitive* primitive : group->mPrimitives)
                Base::mergeBox(group->mBox, Metrics::VgPrimitiveMetricsListener::boundingBox(primitive));
}

} // namespace GroupHandlers
} // namespace VectorGraphics
