#pragma once

// A connected component of a page with its contours, ink runs, measures,
// classification slots and vector data.

#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "batch/geometry/BasicBox.h"

class Bitmap;
namespace Image {
class CcxImage;
class CcxHolder;
}

// Move directions; y grows downwards.
enum ContourDirection { ContourEast = 0, ContourSouth = 1, ContourWest = 2, ContourNorth = 3 };

// The pixel a contour passes along when it makes a move in that direction:
// ink for an outer contour, hole for a hole contour.
struct ContourPoint {
    ContourPoint() : direction(0), x(0), y(0) {}
    ContourPoint(int d, short px, short py) : direction(d), x(px), y(py) {}

    int direction;
    short x;
    short y;
};

class CcxSegment {
public:
    CcxSegment() : start(-1), end(-1) {}
    CcxSegment(short first, short last) : start(first), end(last) {}

    // Columns strictly between the two runs.
    int XDistance(const CcxSegment& other) const;

    short start; // inclusive
    short end;   // inclusive
};

class CcxSegmentRow {
public:
    explicit CcxSegmentRow(short r = 0) : row(r) {}

    short row;
    std::list<CcxSegment> segments; // ascending start column
};

// Ink runs of a component, row by row; while building, the boundary columns
// of the contours are gathered per row and then paired into runs.
class CcxSegmentGroup {
public:
    void AddCCXSegmentPoint(short x, short y);
    void CreateFromCCXSegmentPoints();
    void AddCCXSegment(CcxSegment run, short y);
    void AddCCXSegment(short start, short end, short y);
    void Merge(const CcxSegmentGroup& other);
    void Clear();
    void Move(int dx, int dy);

    std::list<CcxSegmentRow> rows; // ascending row
    std::map<short, std::vector<short>> points; // unordered until paired
};

class CcxContour {
public:
    CcxContour();

    void Clear();
    // Appends the link of one move (point.direction) and writes its position
    // back into point; south and north links add a boundary column to runs.
    void addContourPoint(ContourPoint& point, CcxSegmentGroup* runs);
    void addCCXSegmentPoint(CcxSegmentGroup* runs, const ContourPoint& link);
    void move(int dx, int dy);
    // Checks the box and the balance of the moves; prints what is wrong.
    bool OK();
    void Print();

    int length;
    unsigned short x;
    unsigned short y;
    unsigned int surface;
    unsigned short xmin;
    unsigned short ymin;
    unsigned short deltax;
    unsigned short deltay;
    std::list<ContourPoint> links;
    bool external;

private:
    int mPreviousDirection; // direction of the last link added
};

std::ostream& operator<<(std::ostream& os, const CcxContour& contour);

// Line types of a line-like component.
enum LineType { HorizontalLine = 0, VerticalLine = 1, FallingLine = 2, RisingLine = 3, UndeterminedLine = 4 };

namespace Vectorizers {
class Vector;
struct ContourTolerances;
}

// A component's vector data belongs to the vectoriser, which makes it with
// its deleter and defines the component's vector operations.
struct CcxVectorData;
struct CcxVectorShape;
struct CcxVectorDataDeleter {
    void (*destroy)(CcxVectorData*) = nullptr;
    // What the metrics read of the vectors, without knowing their type.
    int (*count)(const CcxVectorData*) = nullptr;
    void (*shapes)(const CcxVectorData*, std::vector<CcxVectorShape>&) = nullptr;
    bool (*meets)(const CcxVectorData*, int, const BasicPoint<int>&, const BasicPoint<int>&, int) = nullptr;
    void (*reverse)(CcxVectorData*) = nullptr;
    void operator()(CcxVectorData* data) const
    {
        if (destroy)
            destroy(data);
    }
};
typedef std::unique_ptr<CcxVectorData, CcxVectorDataDeleter> CcxVectorDataPtr;

// What the component metrics read of one vector: its centre section's
// length, ends and direction, its width and kind bits.
struct CcxVectorShape {
    int length = 0;
    BasicPoint<int> first;
    BasicPoint<int> second;
    int width = -1;
    int kind = 0;
    bool horizontal = false;
    bool vertical = false;
    bool freeStart = false;
    bool freeEnd = false;
};

class CCX {
public:
    static const char NotRecognised = static_cast<char>(254);

    CCX();
    explicit CCX(int n);
    explicit CCX(std::list<CcxContour> contours);
    // Copies never carry vector data: the copy is not vectorised.
    CCX(const CCX& other);
    CCX& operator=(const CCX& other);
    ~CCX();

    void Init(int n);
    void Clear();
    void Copy(const CCX& other);
    void Move(int x, int y);

    double SurfaceRatio() const;
    float StrokeWidth() const;
    int XDistance(const CCX& other) const;
    int YDistance(const CCX& other) const;
    int Abs_Dist(const CCX& other) const;
    int XIntersection(const CCX& other) const;
    int YIntersection(const CCX& other) const;

    int getRegionId(const BasicBox<int>* boxes, int count) const;
    bool InSelectedReg(const BasicBox<int>* boxes, int count, const int* selected) const;
    bool InSomeReg(const std::list<BasicBox<int>>& boxes) const;

    bool isVectorized() const { return static_cast<bool>(vectorData); }
    int vectorCount() const;
    // Only meaningful for vectorised components; otherwise an empty list.
    std::list<Vectorizers::Vector>& vectors();
    const std::list<Vectorizers::Vector>& vectors() const;
    void getVectors(std::list<Vectorizers::Vector>& out) const;
    // One shape per vector, in vector order; empty when not vectorised.
    void getVectorShapes(std::vector<CcxVectorShape>& out) const;
    // vectorCount() for callers below the vectoriser.
    int countVectors() const;
    void addVector(const Vectorizers::Vector& vector);
    void vectorize(Image::CcxImage* image, bool again);
    // With tolerances other than the parameters' (null: the parameters').
    void vectorize(Image::CcxImage* image, bool again, const Vectorizers::ContourTolerances* tolerances);
    void fixVectors();
    void clearVectors();
    void destroyVectors();
    // Whether one of the vectors meets the section p1-p2 by the tests
    // (2 parallel, 8 crossing) within distance; false when not vectorised.
    bool sectionMeetsVectors(int tests, const BasicPoint<int>& p1, const BasicPoint<int>& p2, int distance) const;
    void reverseVectors();

    // Reads the component as one glyph when not recognised yet.
    void CalcChar();
    void DetermineLineTypeAndEndPoints(Bitmap* page, LineType& type, BasicPoint<int>* ends) const;

    unsigned short xmin;
    unsigned short ymin;
    unsigned short height;
    unsigned short width;
    unsigned short nc;
    unsigned int length;
    unsigned int surface;
    CcxContour externalContour;
    std::vector<CcxContour> internalContours; // nc - 1 of them
    char character;
    CcxSegmentGroup runs;
    CcxVectorDataPtr vectorData;
    int group;
    Image::CcxHolder* holder; // the component image's, not owned
    int index;
    int regionKind;
    int regionIndex;

private:
    void resetValues();
    bool containedIn(const BasicBox<int>& box) const;
    BasicBox<int> box() const;
};

std::ostream& operator<<(std::ostream& os, CCX& ccx);
