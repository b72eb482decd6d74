#pragma once

// Cached measures of components and groups, found by component index or
// group id, and the listeners that hold them. Every cache is -1 until first
// asked for.

#include <list>
#include <vector>

#include "batch/geometry/BasicBox.h"
#include "batch/imageanalysis/Bitmap.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxGroups.h"

namespace Image {

// The record of a component by its index; null for a null component or an
// index outside the records.
template <typename R> R* recordOf(std::vector<R>& records, const CCX* component)
{
    if (!component || component->index < 0 || component->index >= static_cast<int>(records.size()))
        return nullptr;
    return &records[static_cast<size_t>(component->index)];
}

template <typename T> class CcxMetrics {
public:
    CcxMetrics() { reset(); }
    virtual ~CcxMetrics() = default;

    void reset()
    {
        size = avgVectorLength = minVectorLength = maxVectorLength = -1;
        minHorizontalVectorLength = maxHorizontalVectorLength = -1;
        minVerticalVectorLength = maxVerticalVectorLength = maxDiagonalVectorLength = -1;
        avgVectorWidth = minVectorWidth = maxVectorWidth = -1;
        avgLongVectorLength = avgLongVectorWidth = -1;
    }

    void calcVectorLengths();
    void calcVectorWidths();
    void calcVectorNearEndBox();
    bool isSeparatedByVector(const BasicBox<T>& a, const BasicBox<T>& b) const;

    const CCX* ccx = nullptr;
    int size;
    int avgVectorLength;
    int minVectorLength;
    int maxVectorLength;
    int minHorizontalVectorLength;
    int maxHorizontalVectorLength;
    int minVerticalVectorLength;
    int maxVerticalVectorLength;
    int maxDiagonalVectorLength;
    int avgVectorWidth;
    int minVectorWidth;
    int maxVectorWidth;
    // Long-vector averages of the image metrics (kept once computed).
    int avgLongVectorLength;
    int avgLongVectorWidth;
    BasicBox<T> nearEndBox;
};

template <typename T> class CcxPixelMetrics {
public:
    virtual ~CcxPixelMetrics() = default;
    void reset() { curved = line = -1; }

    bool isCurved();
    bool isLine();
    // Needs the component drawn into the bitmap.
    void calcLine(float high, float low, float fill);
    // Whether this component has ink on the straight line between the
    // centres of a and b.
    bool separate(const CCX* a, const CCX* b);

    const CCX* ccx = nullptr;
    Bitmap* bitmap = nullptr; // the listener's scratch bitmap
    int curved = -1;
    int line = -1;
};

template <typename T> class CcxFeatures {
public:
    virtual ~CcxFeatures() = default;
    void reset() { verticalCount = horizontalCount = diagonalCount = -1; }

    void calculateVectorCounts();

    const CCX* ccx = nullptr;
    int verticalCount = -1;
    int horizontalCount = -1;
    int diagonalCount = -1;
};

template <typename T> class CcxMetricsListener;

template <typename T> class CcxGroupMetrics {
public:
    virtual ~CcxGroupMetrics() = default;

    void reset() { avgSize = maxSize = minSize = avgGraphicsSize = maxGraphicsSize = minGraphicsSize = avgTextSize = maxTextSize = minTextSize = -1; }
    void calcBoundingBoxSizes(CcxGroupIdIter& it);

    CcxGroupManager* groups = nullptr;               // not owned
    CcxMetricsListener<T>* metricsListener = nullptr; // not owned
    int avgSize = -1;
    int maxSize = -1;
    int minSize = -1;
    int avgGraphicsSize = -1;
    int maxGraphicsSize = -1;
    int minGraphicsSize = -1;
    int avgTextSize = -1;
    int maxTextSize = -1;
    int minTextSize = -1;
    // Long-vector averages of the group.
    int avgLongVectorLength = -1;
    int avgLongVectorWidth = -1;
};

template <typename R> class BaseCcxMetricsListener {
public:
    virtual ~BaseCcxMetricsListener() = default;

    // Binds the component to its record and resets its caches; false without a record.
    virtual bool setCcx(const CCX* component)
    {
        R* record = find(component);
        if (!record)
            return false;
        record->ccx = component;
        record->reset();
        return true;
    }

    R* find(const CCX* component) { return recordOf(records, component); }

    std::vector<R> records;
};

template <typename T> class CcxMetricsListener : public BaseCcxMetricsListener<CcxMetrics<T>> {
public:
    int getMaxVectorLength(const CCX* component, bool recalculate)
    {
        return vectorLength(component, recalculate, &CcxMetrics<T>::maxVectorLength);
    }
    int getMaxHorizontalVectorLength(const CCX* component, bool recalculate)
    {
        return vectorLength(component, recalculate, &CcxMetrics<T>::maxHorizontalVectorLength);
    }
    int getMaxDiagonalVectorLength(const CCX* component, bool recalculate)
    {
        return vectorLength(component, recalculate, &CcxMetrics<T>::maxDiagonalVectorLength);
    }
    // Counts the vector-length computations (for the cache tests).
    int lengthComputations = 0;

private:
    int vectorLength(const CCX* component, bool recalculate, int CcxMetrics<T>::*field)
    {
        CcxMetrics<T>* record = this->find(component);
        if (!record)
            return -1;
        if (record->*field != -1 && !recalculate)
            return record->*field;
        if (!record->ccx || !record->ccx->isVectorized())
            return -1;
        record->calcVectorLengths();
        ++lengthComputations;
        return record->*field;
    }
};

// The larger side of the component's box, cached in its metric record; -1
// without a record.
template <typename T> int cachedCcxSize(CcxMetricsListener<T>* listener, const CCX* component)
{
    CcxMetrics<T>* record = listener ? listener->find(component) : nullptr;
    if (!record)
        return -1;
    if (record->size == -1 && record->ccx)
        record->size = record->ccx->width > record->ccx->height ? record->ccx->width : record->ccx->height;
    return record->size;
}

template <typename T> class CcxPixelMetricsListener : public BaseCcxMetricsListener<CcxPixelMetrics<T>> {
public:
    CcxPixelMetricsListener() { bitmap.init(250, 250); }

    bool setCcx(const CCX* component) override
    {
        CcxPixelMetrics<T>* record = this->find(component);
        if (!record)
            return false;
        record->ccx = component;
        record->bitmap = &bitmap;
        record->curved = record->line = -1;
        return true;
    }

    bool isConvex(const CCX* component)
    {
        CcxPixelMetrics<T>* record = this->find(component);
        if (!record)
            return false;
        if (record->isCurved())
            return false;
        return record->isLine();
    }

    Bitmap bitmap;
};

template <typename T> class CcxFeaturesListener {
public:
    virtual ~CcxFeaturesListener() = default;

    CcxFeatures<T>* find(const CCX* component) { return recordOf(records, component); }

    std::vector<CcxFeatures<T>> records;
};

template <typename T> class CcxGroupMetricsListener {
public:
    virtual ~CcxGroupMetricsListener() = default;

    CcxGroupMetrics<T>* find(int id)
    {
        return id >= 0 && id < static_cast<int>(records.size()) ? &records[static_cast<size_t>(id)] : nullptr;
    }
    void destroy()
    {
        records.clear();
        groups = nullptr;
        metricsListener = nullptr;
    }

    CcxGroupManager* groups = nullptr;               // not owned
    CcxMetricsListener<T>* metricsListener = nullptr; // not owned
    std::vector<CcxGroupMetrics<T>> records;
};

template <typename T> class CcxImageMetricsListener {
public:
    virtual ~CcxImageMetricsListener() = default;

    // Graphical-region average of group 0, else its overall average, else 20.
    int getAvgCharacterSizeInGraphics(bool recalculate);

    struct TableBox {
        T x, y, width, height;
    };
    // The boxes of the members of the tables group, first to last.
    std::vector<TableBox> getTableBoxes() const;

    CcxMetricsListener<T> metrics;
    CcxGroupMetricsListener<T> groupMetrics;
    CcxPixelMetricsListener<T> pixelMetrics;
};

// Draws every run of the component into the bitmap, at its box's origin.
void drawCcxIntoBitmap(const CCX* component, Bitmap& bitmap);

// Average size of group 0: -1 when it cannot be computed (all nine caches
// then -1), else the average, refreshed when asked or not cached yet.
int groupAverageSize(CcxGroupMetricsListener<int>* listener, int groupId, bool recalculate);
// Average size of group 0; 20 when it cannot be computed or is not positive.
int listenerAvgCharacterSize(CcxImageMetricsListener<int>* listener);

extern template class CcxMetrics<int>;
extern template class CcxPixelMetrics<int>;
extern template class CcxFeatures<int>;
extern template class CcxGroupMetrics<int>;
extern template class CcxImageMetricsListener<int>;

} // namespace Image
