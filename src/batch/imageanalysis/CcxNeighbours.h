#pragma once

// Neighbour and separation records of the components, one per component.
// The finders search nothing yet: the records keep their empty entries.

#include <list>
#include <map>
#include <vector>

#include "batch/imageanalysis/CcxGroups.h"
#include "batch/imageanalysis/CcxMetrics.h"

namespace Image {

// One separation entry: the two components and the state of their pair
// (2: not examined).
struct CcxSeparationEntry {
    int first = -1;
    int second = -1;
    int state = 2;
};

class CcxSeparationFinder {
public:
    explicit CcxSeparationFinder(int mask = SeparationGroupsMask) : mask(mask) {}

    int mask;
    CcxGroupManager* groups = nullptr; // not owned
};

template <typename T> class CcxSeparationListener {
public:
    virtual ~CcxSeparationListener() = default;

    // Resizes the records to count components (surplus records destroyed).
    void resize(size_t count) { records.resize(count); }
    void clearRecords()
    {
        for (auto& record : records)
            record.clear();
    }

    CcxSeparationEntry defaultEntry;
    CcxSeparationFinder finder;
    CcxPixelMetricsListener<T>* pixelMetrics = nullptr; // not owned
    std::vector<std::map<int, CcxSeparationEntry>> records;
};

struct CcxNeighbourRecord {
    std::list<int> left;
    std::list<int> right;
    std::list<int> above;
    std::list<int> below;
    void clear()
    {
        left.clear();
        right.clear();
        above.clear();
        below.clear();
    }
};

class CcxNeighbourFinder {
public:
    CcxGroupManager* groups = nullptr; // not owned
};

class CcxNeighbourListener {
public:
    virtual ~CcxNeighbourListener() = default;

    void resize(size_t count) { records.resize(count); }
    void clearRecords()
    {
        for (CcxNeighbourRecord& record : records)
            record.clear();
    }

    CcxGroupManager* groups = nullptr; // not owned
    CcxNeighbourFinder finder;
    std::vector<CcxNeighbourRecord> records;
};

} // namespace Image
