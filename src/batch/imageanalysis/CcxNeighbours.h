#pragma once

// Neighbour records of the components (who lies near, overlaps, encloses or
// lies inside), tests on component pairs, and the separation cache that
// answers whether something is drawn between two components. Records are
// indexed by component index and filled on first request.

#include <map>
#include <vector>

#include "batch/geometry/BasicBox.h"
#include "batch/imageanalysis/CcxGroups.h"
#include "batch/imageanalysis/CcxMetrics.h"

namespace Image {

enum CcxNeighbourIdType : int { NearCcx = 0, OverlappingCcx = 1, EnclosingCcx = 2, EnclosedCcx = 3 };

// The inclusive box of a component.
BasicBox<int> ccxBoundingBox(const CCX& component);
// Whether inner lies inside outer, bounds included.
bool boxInside(const BasicBox<int>& outer, const BasicBox<int>& inner);
// floor(0.7 * average character size), at least 5: the neighbour and
// closeness distance of the configured page.
int ccxNeighbourDistance();

struct CcxNeighbour {
    std::vector<const CCX*> kinds[4];

    const std::vector<const CCX*>& get(CcxNeighbourIdType kind) const { return kinds[kind]; }
    bool computed() const { return !kinds[0].empty() || !kinds[1].empty() || !kinds[2].empty() || !kinds[3].empty(); }
    void clear()
    {
        for (auto& store : kinds)
            store.clear();
    }
};

class CcxNeighbourFinder {
public:
    // Fills record for component; nothing when it is null or record already
    // holds a neighbour.
    void find(const CCX* component, CcxNeighbour& record) const;

    CcxGroupManager* groups = nullptr; // not owned
};

class CcxNeighbourListener {
public:
    virtual ~CcxNeighbourListener() = default;

    void resize(size_t count) { records.resize(count); }
    void clearRecords()
    {
        for (CcxNeighbour& record : records)
            record.clear();
    }
    // The record filled on first use; the empty null record for a null
    // component or one without record.
    const CcxNeighbour& getCcxNeighbour(const CCX* component);
    // The component's own record, or the null record.
    CcxNeighbour& recordOf(const CCX* component);

    CcxGroupManager* groups = nullptr; // not owned
    CcxNeighbourFinder finder;
    std::vector<CcxNeighbour> records;
    CcxNeighbour nullRecord; // stays empty
};

struct CcxNeighbourMetrics {
    // Whether record holds a neighbour of that kind in the group; with check,
    // one that no character of the record covers.
    static bool hasCcxGroupNeighbour(const CCX* component, const CcxNeighbour& record, CcxNeighbourIdType kind,
                                     CcxGroupId group, bool check);
    // Whether a dash, line or graphics neighbour has a vector parallel to or
    // crossing one of the component's vectors.
    static bool hasRelatedLine(const CCX* component, const CcxNeighbour& record);
};

struct CcxPairMetrics {
    static bool inside(const CCX& a, const CCX& b);
    static bool close(const CCX& a, const CCX& b);
    // The vectors of ring lie on all four sides of c.
    static bool enclosingVectors(const CCX& ring, const CCX& c);
    // A vector of a has a free end at b and runs into b.
    static bool crossingVector(const CCX& a, const CCX& b);
};

// Vector tests shared by the neighbour metrics: 2 parallel, 8 crossing.
enum CcxVectorTest : int { ParallelVectorTest = 2, CrossingVectorTest = 8 };

struct CcxSeparationEntry {
    int id = -1;        // the other component's index
    int separator = -1; // the component between the two, -1 when none
    int state = 2;      // 0 separated, 1 not separated, 2 not yet computed
};

// The separation entries of one component, by the other's index.
class CcxSeparation {
public:
    // Keeps an entry already present; a key of -1 takes the next id.
    void add(CcxSeparationEntry entry);
    const CcxSeparationEntry& get(int id) const;
    void clear()
    {
        entries.clear();
        nextId = 0;
    }

    std::map<int, CcxSeparationEntry> entries;
    CcxSeparationEntry defaultEntry;
    int nextId = 0;
};

template <typename T> class CcxSeparationFinder {
public:
    virtual ~CcxSeparationFinder() = default;
    void find(const CCX* a, const CCX* b, CcxSeparation& sa, CcxSeparation& sb) const;

    int mask = SeparationGroupsMask;
    CcxGroupManager* groups = nullptr;                  // not owned
    CcxPixelMetricsListener<T>* pixelMetrics = nullptr; // not owned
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
    bool areSeparated(const CCX* a, const CCX* b);
    CcxSeparation* recordOf(const CCX* component);

    CcxSeparation defaultSeparation; // stays empty
    CcxSeparationFinder<T> finder;
    std::vector<CcxSeparation> records;
};

extern template class CcxSeparationFinder<int>;
extern template class CcxSeparationListener<int>;

} // namespace Image

namespace Vectorizers {

struct VectorCcxGroupMetrics {
    // Whether a vectorised member of the group has a vector parallel to the
    // section p1-p2 within distance.
    static bool parallel(const BasicPoint<int>& p1, const BasicPoint<int>& p2, Image::CcxGroupManager* groups,
                         Image::CcxGroupId group, int distance);
};

} // namespace Vectorizers
