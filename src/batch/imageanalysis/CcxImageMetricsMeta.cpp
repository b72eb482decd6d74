/*
 * Answers questions about the typical character size and the long vectors of one configured image,
 * from values kept in the records of its metrics listener. configure() remembers that listener,
 * and the averages() and longVectors() workers read it from shared static state, so the short
 * getters answer for whichever image was configured last. A record value of -1 means not yet
 * computed and triggers the work. A listener has to be passed to forget() before it is destroyed,
 * since the statics do not own it.
 */
#include "batch/imageanalysis/CcxImageMetricsMeta.h"

#include <algorithm>
#include <vector>

#include "batch/imageanalysis/CcxImage.h"

namespace Image {

CcxImageMetricsListener<int>* CcxImageMetricsMeta::sListener = nullptr;
int CcxImageMetricsMeta::sHolds = 0;
const CcxImageMetricsListener<int>* CcxImageMetricsMeta::sHeldFor = nullptr;

namespace {

enum Average { Overall = 0, InText = 1, InGraphics = 2 };

} // namespace

void CcxImageMetricsMeta::reset()
{
    sListener = nullptr;
}

void CcxImageMetricsMeta::configure(CcxImage* image)
{
    sListener = image ? image->getCcxImageMetricsListener() : nullptr;
}

// Clears both pointers. A stale sHeldFor would matter too: a new listener allocated at the same
// address would pass for one already computed during the hold.
void CcxImageMetricsMeta::forget(const CcxImageMetricsListener<int>* listener)
{
    if (sListener == listener)
        sListener = nullptr;
    if (sHeldFor == listener)
        sHeldFor = nullptr;
}

// Holds nest through the counter. The outermost one clears the marker, so averages computed before
// the hold do not count as fresh and the first recompute request still does the work.
CcxImageMetricsMeta::Hold::Hold()
{
    if (sHolds++ == 0)
        sHeldFor = nullptr;
}

CcxImageMetricsMeta::Hold::~Hold()
{
    if (--sHolds == 0)
        sHeldFor = nullptr;
}

int CcxImageMetricsMeta::averages(bool recompute, int which)
{
    if (!sListener)
        return -1;
    CcxGroupMetricsListener<int>& groupMetrics = sListener->groupMetrics;
    CcxGroupMetrics<int>* record = groupMetrics.find(Characters);
    if (!record)
        return which == Overall ? 20 : -1;
    int* cached = which == Overall ? &record->avgSize : which == InText ? &record->avgTextSize : &record->avgGraphicsSize;
    // Within a hold the first computation fills the overall, text and graphics averages together,
    // so later recompute requests for the same listener read the cache. Configuring another image
    // makes the pointers differ and brings the recomputation back.
    if (recompute && sHolds > 0 && sHeldFor == sListener)
        recompute = false;
    if (*cached == -1 || recompute) {
        const CcxGroup* group = groupMetrics.groups ? groupMetrics.groups->group(Characters) : nullptr;
        // Without members there is nothing to average; the record is reset so that stale sizes do
        // not survive.
        if (!groupMetrics.metricsListener || !group || group->count == 0) {
            record->reset();
            return which == Overall ? 20 : -1;
        }
        CcxGroupIdIter it(Characters);
        record->calcBoundingBoxSizes(it);
        if (sHolds > 0)
            sHeldFor = sListener;
    }
    if (which == Overall)
        return *cached > 0 ? *cached : 20;
    return *cached;
}

int CcxImageMetricsMeta::getAvgCharacterSize(bool recompute)
{
    return averages(recompute, Overall);
}

int CcxImageMetricsMeta::getAvgCharacterSize(CcxImage* image, bool recompute)
{
    configure(image);
    return getAvgCharacterSize(recompute);
}

int CcxImageMetricsMeta::getAvgCharacterSizeInText(bool recompute)
{
    return averages(recompute, InText);
}

int CcxImageMetricsMeta::getAvgCharacterSizeInText(CcxImage* image, bool recompute)
{
    configure(image);
    return getAvgCharacterSizeInText(recompute);
}

int CcxImageMetricsMeta::getAvgCharacterSizeInGraphics(bool recompute)
{
    return averages(recompute, InGraphics);
}

int CcxImageMetricsMeta::getAvgCharacterSizeInGraphics(CcxImage* image, bool recompute)
{
    configure(image);
    return getAvgCharacterSizeInGraphics(recompute);
}

int CcxImageMetricsMeta::longVectors(bool recompute, bool width)
{
    if (!sListener)
        return -1;
    CcxGroupMetricsListener<int>& groupMetrics = sListener->groupMetrics;
    if (groupMetrics.records.empty() || !groupMetrics.groups)
        return -1;
    // A missing average of -1 or a small one gives way to 17. With an average of 30, vectors
    // shorter than 30 are left out.
    const int threshold = std::max(17, getAvgCharacterSizeInGraphics(recompute));
    int sum = 0;
    int counted = 0;
    std::vector<CcxVectorShape> shapes;
    for (int id : {LargeDashes, Lines, Graphics, SmallGraphics}) {
        const CcxGroup* group = groupMetrics.groups->group(id);
        CcxGroupMetrics<int>* record = groupMetrics.find(id);
        if (!group || !record || group->count == 0)
            continue;
        int& groupValue = width ? record->avgLongVectorWidth : record->avgLongVectorLength;
        if (groupValue == -1 || recompute) {
            int memberSum = 0;
            int members = 0;
            for (CcxHolder* holder = group->first; holder; holder = holder->next) {
                CcxMetrics<int>* metrics = sListener->metrics.find(holder->ccx);
                int value = 0;
                int* memberCache = metrics ? (width ? &metrics->avgLongVectorWidth : &metrics->avgLongVectorLength)
                                           : nullptr;
                if (memberCache && *memberCache != -1) {
                    value = *memberCache;
                } else {
                    holder->ccx->getVectorShapes(shapes);
                    int total = 0;
                    int count = 0;
                    for (const CcxVectorShape& shape : shapes)
                        if (shape.length >= threshold && (!width || shape.kind == 1)) {
                            total += width ? shape.width : shape.length;
                            ++count;
                        }
                    // Zero records that the member has no long vector, which keeps it distinct
                    // from -1 and saves fetching its shapes again.
                    value = count ? total / count : 0;
                    if (memberCache)
                        *memberCache = value;
                }
                if (value > 0) {
                    memberSum += value;
                    ++members;
                }
            }
            groupValue = members ? memberSum / members : 0;
        }
        // Groups weigh the same whatever their member count, and groups without long vectors are
        // left out: 40, 0 and 20 average to 60 / 2 = 30.
        if (groupValue > 0) {
            sum += groupValue;
            ++counted;
        }
    }
    return counted ? sum / counted : 0;
}

int CcxImageMetricsMeta::getAvgLongVectorLengthOfAllGraphics(bool recompute)
{
    return longVectors(recompute, false);
}

int CcxImageMetricsMeta::getAvgLongVectorLengthOfAllGraphics(CcxImage* image, bool recompute)
{
    configure(image);
    return getAvgLongVectorLengthOfAllGraphics(recompute);
}

int CcxImageMetricsMeta::getAvgLongVectorWidthOfAllGraphics(bool recompute)
{
    return longVectors(recompute, true);
}

int CcxImageMetricsMeta::getAvgLongVectorWidthOfAllGraphics(CcxImage* image, bool recompute)
{
    configure(image);
    return getAvgLongVectorWidthOfAllGraphics(recompute);
}

} // namespace Image
