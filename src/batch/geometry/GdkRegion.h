#ifndef TALVO_GEOMETRY_GDKREGION_H
#define TALVO_GEOMETRY_GDKREGION_H

// Scan-line regions built from polygons with the non-zero winding rule.

#include <memory>

// Half-open rectangle: x1 <= x < x2, y1 <= y < y2.
struct RegionRect {
    int x1;
    int y1;
    int x2;
    int y2;
};

// Rectangles in band order: by y1, then by x1 within a band. While no array
// is allocated, rects points at extents (one inline slot).
struct PolygonRegion {
    long size;
    long numRects;
    RegionRect* rects;
    RegionRect extents;

    PolygonRegion();
    ~PolygonRegion();
    PolygonRegion(const PolygonRegion&) = delete;
    PolygonRegion& operator=(const PolygonRegion&) = delete;

    // Reserves count rectangles (C allocator); 0 returns to the inline slot.
    bool reserve(long count);
    bool contains(int x, int y) const;
};

struct __GdkPoint {
    int x;
    int y;
};

// One non-horizontal polygon edge with its Bresenham stepper along x.
struct _EdgeTableEntry {
    int yLast;
    long long x;
    long long error;
    long long step;
    long long stepAlt;
    long long errorIncAlt;
    long long errorInc;
    _EdgeTableEntry* next;
    _EdgeTableEntry* back;
    _EdgeTableEntry* nextWinding;
    int increasingY;
};

struct ScanLineList {
    int scanLine;
    _EdgeTableEntry* edges;
    ScanLineList* next;
};

struct _ScanLineListBlock {
    enum { Capacity = 25 };
    ScanLineList buckets[Capacity];
    _ScanLineListBlock* next;
};

struct EdgeTable {
    int ymax;
    int ymin;
    ScanLineList head;
};

struct PointBlock {
    enum { Capacity = 200 };
    __GdkPoint points[Capacity];
    PointBlock* next;
};

class GdkRegionImp {
public:
    // A new region for a closed polygon of count points (count >= 3).
    static std::unique_ptr<PolygonRegion> createPolygonRegion(const __GdkPoint* points, int count);

private:
    struct BuildStore;

    static bool isAxisRectangle(const __GdkPoint* points, int count);
    static void CreateETandAET(int count, const __GdkPoint* points, EdgeTable* edgeTable,
                               _EdgeTableEntry* activeHead, _EdgeTableEntry* edges,
                               _ScanLineListBlock* firstBlock, BuildStore& store);
    static void insertEdgeInET(EdgeTable* edgeTable, _EdgeTableEntry* edge, int scanLine,
                               _ScanLineListBlock** block, int* usedInBlock, BuildStore& store);
    static void loadAET(_EdgeTableEntry* activeHead, _EdgeTableEntry* edges);
    static void computeWAET(_EdgeTableEntry* activeHead);
    static bool insertionSort(_EdgeTableEntry* activeHead);
    static bool pointsToRegion(int numFullBlocks, int usedInLastBlock, const PointBlock* firstBlock,
                               PolygonRegion* region);
};

#endif
