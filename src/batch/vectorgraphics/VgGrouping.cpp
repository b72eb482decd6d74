#include "batch/vectorgraphics/VgGrouping.h"

#include "batch/ocr/TextPage.h"
#include "batch/vectorgraphics/VgMetrics.h"

#include <algorithm>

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

} // namespace

// ---- Grouping -------------------------------------------------------------------------

void VgGroupBuilder::addPrimitives()
{
    VgPrimitiveClassManager& primitives = *VgBaseFactory<VgPrimitiveClassManager>::create();
    for (int classId : {Primitives::LinePrimitiveClass, Primitives::CurvePrimitiveClass}) {
        VgPrimitiveClass& primitiveClass = primitives.getClass(classId);
        for (int i = 0; i < primitiveClass.count(); ++i)
            addPrimitive(primitiveClass.at(i));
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

bool VgGroupBuilder::addCharacters(VgGroup& group, std::list<Ocr::TextChar*>& characters)
{
    const size_t before = characters.size();
    VgCharacterManager& manager = *VgBaseFactory<VgCharacterManager>::create();
    bool takenInPass = true;
    while (takenInPass && !characters.empty()) {
        takenInPass = false;
        for (std::list<Ocr::TextChar*>::iterator it = characters.begin(); it != characters.end();) {
            VgCharacter character;
            character.mCharacter = (*it)->getText()[0];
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

void VgGroupBuilder::mergeTouchingGroups()
{
    VgGroupClass& groups = candidates();
    bool merged = true;
    while (merged) {
        merged = false;
        for (int g = 0; g < groups.count(); ++g) {
            VgGroup* group = groups.at(g);
            if (!group || !hasMembers(*group))
                continue;
            for (int h = 0; h < groups.count(); ++h) {
                VgGroup* other = groups.at(h);
                if (h == g || !other || !hasMembers(*other)
                    || group->mBox.Abs_Dist(other->mBox) > VgClosenessMetrics<float>::mBoxClosenessTol)
                    continue;
                const bool touches =
                    std::any_of(other->mPrimitives.begin(), other->mPrimitives.end(),
                                [group](VgPrimitive* p) { return VgTouchingMetrics<float>::touching(*group, *p); })
                    || std::any_of(other->mCharacters.begin(), other->mCharacters.end(),
                                   [group](VgCharacter* c) { return VgTouchingMetrics<float>::touching(*group, *c); });
                if (touches) {
                    group->merge(*other);
                    merged = true;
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
