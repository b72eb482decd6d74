/*
 * Holds a page component as contours, ink runs and box measures, and answers geometric questions
 * about it. Contour moves enter through addContourPoint, which turns each into a pixel position
 * and passes south and north moves to the run group as boundary columns.
 * CreateFromCCXSegmentPoints pairs those columns, so it has to wait until the outer contour and
 * the holes are all in. Box, contours and runs share page coordinates and are shifted together by
 * Move. Vector data is reached through function pointers in its deleter; without data or pointer
 * the answer is empty, zero or false.
 */
#include "batch/imageanalysis/Ccx.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>

#include "batch/imageanalysis/Bitmap.h"

// ---------------------------------------------------------------- runs

int CcxSegment::XDistance(const CcxSegment& other) const
{
    // Both ends are inclusive, hence the - 1: runs 2-5 and 9-12 are 3 columns apart (6, 7, 8).
    // Adjacent and overlapping runs both give 0.
    if (other.start > end)
        return other.start - end - 1;
    if (start > other.end)
        return start - other.end - 1;
    return 0;
}

void CcxSegmentGroup::AddCCXSegmentPoint(short x, short y)
{
    points[y].push_back(x);
}

// Sorting a row's columns makes start and end alternate, whatever order the contours came in: 8,
// 2, 3, 6 becomes the runs 2-3 and 6-8. A run one pixel wide needs its column twice, as 5, 5, to
// become 5-5.
void CcxSegmentGroup::CreateFromCCXSegmentPoints()
{
    for (auto& row : points) {
        std::vector<short>& columns = row.second;
        std::sort(columns.begin(), columns.end());
        // an unpaired last column is dropped
        for (size_t i = 0; i + 1 < columns.size(); i += 2)
            AddCCXSegment(columns[i], columns[i + 1], row.first);
    }
    // The columns are used up here; left in place, a second call would add the same runs again.
    points.clear();
}

// Keeps rows ascending with one entry per row number, and runs ascending by start within a row.
// Overlapping or equal runs are stored side by side, not joined.
void CcxSegmentGroup::AddCCXSegment(CcxSegment run, short y)
{
    // Runs mostly come in reading order: then the place is at the end.
    auto row = rows.end();
    if (rows.empty() || rows.back().row < y) {
        row = rows.insert(rows.end(), CcxSegmentRow(y));
    } else if (rows.back().row == y) {
        row = std::prev(rows.end());
    } else {
        // The row lies before the last one: search from the top and stop at the first row not
        // above y, which is either the row itself or the place to insert it.
        row = rows.begin();
        while (row != rows.end() && row->row < y)
            ++row;
        if (row == rows.end() || row->row != y)
            row = rows.insert(row, CcxSegmentRow(y));
    }
    std::list<CcxSegment>& segments = row->segments;
    if (segments.empty() || segments.back().start <= run.start) {
        segments.push_back(run);
        return;
    }
    // Stepping past equal starts puts a new run after those already there with the same start.
    auto position = segments.begin();
    while (position != segments.end() && position->start <= run.start)
        ++position;
    segments.insert(position, run);
}

void CcxSegmentGroup::AddCCXSegment(short start, short end, short y)
{
    AddCCXSegment(CcxSegment(start, end), y);
}

void CcxSegmentGroup::Merge(const CcxSegmentGroup& other)
{
    // Merging a group into itself would append to the very lists being walked, so the loop might
    // never reach their end; a copy gives it a fixed source.
    if (&other == this) {
        CcxSegmentGroup copy(other);
        Merge(copy);
        return;
    }
    // Finished runs are taken over, but boundary columns still waiting in other.points are not.
    for (const CcxSegmentRow& row : other.rows)
        for (const CcxSegment& run : row.segments)
            AddCCXSegment(run, row.row);
}

void CcxSegmentGroup::Clear()
{
    rows.clear();
    points.clear();
}

// One offset for the whole group keeps rows and runs in order, so nothing is sorted again. Columns
// not yet paired in points keep their old place.
void CcxSegmentGroup::Move(int dx, int dy)
{
    for (CcxSegmentRow& row : rows) {
        row.row = static_cast<short>(row.row + dy);
        for (CcxSegment& run : row.segments) {
            run.start = static_cast<short>(run.start + dx);
            run.end = static_cast<short>(run.end + dx);
        }
    }
}

// ---------------------------------------------------------------- contours

CcxContour::CcxContour()
    : length(0), x(0), y(0), surface(0), xmin(0), ymin(0), deltax(0), deltay(0), external(false),
      mPreviousDirection(ContourEast)
{
}

void CcxContour::Clear()
{
    links.clear();
}

// Finds the ink pixel at the edge of a run. An outer link already lies on ink. A hole link lies on
// the hole, so the ink is one column to the left on the way south and one to the right on the way
// north. A hole over columns 4-5 thus yields 3 and 6. East and west moves bound no run in a row
// and are skipped.
void CcxContour::addCCXSegmentPoint(CcxSegmentGroup* runs, const ContourPoint& link)
{
    if (!runs)
        return;
    int column;
    if (link.direction == ContourSouth)
        column = external ? link.x : link.x - 1;
    else if (link.direction == ContourNorth)
        column = external ? link.x : link.x + 1;
    else
        return;
    runs->AddCCXSegmentPoint(static_cast<short>(column), link.y);
}

// Derives the pixel of this move from the last link and the pair of directions. The first link has
// no predecessor, so the caller must supply its position in point. Set external before the first
// call, because it selects the turning rules and the column written to runs.
void CcxContour::addContourPoint(ContourPoint& point, CcxSegmentGroup* runs)
{
    const int d = point.direction;
    if (!links.empty()) {
        const int p = mPreviousDirection;
        int x = links.back().x;
        int y = links.back().y;
        // A turn keeps the pixel; a straight move or the other turn steps on.
        if (external) {
            // Outer contours run clockwise on the page. Turning right, as from east to south, goes
            // round a corner of the same ink pixel, so the position stays. Going straight moves
            // one pixel on. Turning left, as from west to south, reaches the diagonal neighbour:
            // (5,3) becomes (4,4).
            switch (d) {
            case ContourSouth:
                if (p != ContourEast) {
                    x = p == ContourWest ? x - 1 : x;
                    y += 1;
                }
                break;
            case ContourEast:
                if (p != ContourNorth) {
                    x += 1;
                    y = p == ContourSouth ? y + 1 : y;
                }
                break;
            case ContourWest:
                if (p != ContourSouth) {
                    x -= 1;
                    y = p == ContourNorth ? y - 1 : y;
                }
                break;
            case ContourNorth:
                if (p != ContourWest) {
                    x = p == ContourEast ? x + 1 : x;
                    y -= 1;
                }
                break;
            default:
                break;
            }
        } else {
            // Holes run the other way round, so the roles of the turns swap: a left turn such as
            // west to south stays on the hole pixel, and a right turn such as east to south goes
            // to the diagonal one, (5,3) to (6,4).
            switch (d) {
            case ContourSouth:
                if (p != ContourWest) {
                    x = p == ContourEast ? x + 1 : x;
                    y += 1;
                }
                break;
            case ContourWest:
                if (p != ContourNorth) {
                    x -= 1;
                    y = p == ContourSouth ? y + 1 : y;
                }
                break;
            case ContourNorth:
                if (p != ContourEast) {
                    x = p == ContourWest ? x - 1 : x;
                    y -= 1;
                }
                break;
            case ContourEast:
                if (p != ContourSouth) {
                    x += 1;
                    y = p == ContourNorth ? y - 1 : y;
                }
                break;
            default:
                break;
            }
        }
        point.x = static_cast<short>(x);
        point.y = static_cast<short>(y);
    }
    addCCXSegmentPoint(runs, point);
    links.push_back(point);
    // Kept as the p of the next call. Its value does not matter while links is empty, which is why
    // Clear need not reset it.
    mPreviousDirection = d;
}

void CcxContour::move(int dx, int dy)
{
    // A negative offset works despite the unsigned fields, as the sum is formed in int: 100 with
    // dx -30 gives 70. A sum below 0 would wrap to a large value.
    x = static_cast<unsigned short>(x + dx);
    y = static_cast<unsigned short>(y + dy);
    xmin = static_cast<unsigned short>(xmin + dx);
    ymin = static_cast<unsigned short>(ymin + dy);
    for (ContourPoint& link : links) {
        link.x = static_cast<short>(link.x + dx);
        link.y = static_cast<short>(link.y + dy);
    }
}

// Accepts a contour with nonzero length and surface, box values up to 2000, and moves that lead
// back to the start. Failing the first test returns without a message.
bool CcxContour::OK()
{
    if (length == 0 || surface == 0 || x > 2000 || y > 2000 || xmin > 2000 || ymin > 2000 || deltax > 2000
        || deltay > 2000)
        return false;
    int north = 0;
    int eastWest = 0;
    int number = 0;
    // north counts the norths not yet matched by a south, so the path may never drop below its
    // starting row. eastWest is wests minus easts and may take either sign on the way; both must
    // end at 0.
    for (const ContourPoint& link : links) {
        ++number;
        switch (link.direction) {
        case ContourEast:
            --eastWest;
            break;
        case ContourWest:
            ++eastWest;
            break;
        case ContourNorth:
            ++north;
            break;
        case ContourSouth:
            if (north == 0) {
                std::cout << "Contour::OK : too many S" << " at link " << number << "\nnb_west = " << eastWest
                          << std::endl;
                return false;
            }
            --north;
            break;
        default:
            std::cout << "Contour::OK : bad link" << " " << link.direction << std::endl;
            return false;
        }
    }
    if (north != 0)
        std::cout << "Contour::OK : too many souths\n";
    if (eastWest > 0)
        std::cout << "Contour::OK : too many wests\n";
    if (eastWest < 0)
        std::cout << "Contour::OK : too many easts\n";
    return north == 0 && eastWest == 0;
}

void CcxContour::Print()
{
    std::printf("Contour::Print>>");
    std::printf("length=%d, x=%d, y=%d, xmin=%d, ymin=%d, deltax=%d, deltay=%d, surface=%d\n", length, x, y, xmin,
                ymin, deltax, deltay, static_cast<int>(surface));
    // Indexed by the ContourDirection values, so the order must follow that enum; a direction
    // outside 0 to 3 prints as a question mark.
    static const char letters[] = {'E', 'S', 'W', 'N'};
    for (const ContourPoint& link : links) {
        char letter = link.direction >= 0 && link.direction < 4 ? letters[link.direction] : '?';
        std::printf("    %c : %d,%d\n", letter, link.x, link.y);
    }
    std::printf("<<Contour::Print");
    std::fflush(stdout);
}

std::ostream& operator<<(std::ostream& os, const CcxContour& contour)
{
    // A contour without length writes nothing at all, not even its heading.
    if (contour.length == 0)
        return os;
    os << "contour\nlength = " << contour.length << "\n";
    os << "x = " << contour.x << " y = " << contour.y << "\n";
    os << "xmin = " << contour.xmin << "  deltax = " << contour.deltax << "\n";
    os << "ymin = " << contour.ymin << "  deltay = " << contour.deltay << "\n";
    os << "surface= " << contour.surface << "\n";
    os << "links = ";
    for (const ContourPoint& link : contour.links)
        os << link.direction << " " << link.x << " " << link.y << " ";
    os << "\n";
    return os;
}

// ---------------------------------------------------------------- component

CCX::CCX() : externalContour(), holder(nullptr)
{
    resetValues();
    // resetValues leaves nc alone, so it is set here.
    nc = 0;
}

CCX::CCX(int n) : CCX()
{
    Init(n);
}

// Expects the outer contour first and the holes after it. Box and surface come from the outer
// contour, while length sums up all contours. The runs are not built here.
CCX::CCX(std::list<CcxContour> contours) : CCX()
{
    // Has to come first: it sizes internalContours for the loop below and resets the measures that
    // are then filled in.
    Init(static_cast<int>(contours.size()));
    if (contours.empty())
        return;
    auto it = contours.begin();
    externalContour = *it;
    length = static_cast<unsigned int>(it->length);
    surface = it->surface;
    xmin = it->xmin;
    ymin = it->ymin;
    width = it->deltax;
    height = it->deltay;
    ++it;
    for (size_t i = 0; it != contours.end(); ++it, ++i) {
        internalContours[i] = *it;
        length += static_cast<unsigned int>(it->length);
    }
}

CCX::CCX(const CCX& other) : CCX()
{
    Copy(other);
}

CCX& CCX::operator=(const CCX& other)
{
    if (this != &other) {
        // Drops the old contents, including any vector data, before the new ones are copied in.
        Clear();
        Copy(other);
    }
    return *this;
}

CCX::~CCX()
{
    Clear();
}

void CCX::getVectorShapes(std::vector<CcxVectorShape>& out) const
{
    out.clear();
    // The function comes from the deleter because the vector type is incomplete here. out is
    // cleared first, so a component without vectors gives an empty list and not the caller's old
    // entries.
    if (vectorData && vectorData.get_deleter().shapes)
        vectorData.get_deleter().shapes(vectorData.get(), out);
}

int CCX::countVectors() const
{
    return vectorData && vectorData.get_deleter().count ? vectorData.get_deleter().count(vectorData.get()) : 0;
}

// Sets measures and classification back to their starting values and destroys the vector data.
// Contours, runs and nc are left to the callers.
void CCX::resetValues()
{
    xmin = ymin = height = width = 0;
    length = 0;
    surface = 0;
    character = NotRecognised;
    vectorData.reset();
    group = 0;
    holder = nullptr;
    index = -1;
    regionKind = 3;
    regionIndex = -1;
}

// Prepares for n contours, one outer and n - 1 holes: 5 gives four internal contours, 1 and 0 give
// none. n is clamped to what nc can hold. Unlike Clear, this leaves the runs and the outer
// contour's own measures in place.
void CCX::Init(int n)
{
    n = std::max(0, std::min(n, 0xFFFF));
    internalContours.assign(n >= 2 ? static_cast<size_t>(n - 1) : 0, CcxContour());
    externalContour.links.clear();
    nc = static_cast<unsigned short>(n);
    resetValues();
}

void CCX::Clear()
{
    internalContours.clear();
    externalContour = CcxContour();
    runs.Clear();
    resetValues();
    nc = 0;
}

void CCX::Copy(const CCX& other)
{
    if (this == &other)
        return;
    xmin = other.xmin;
    ymin = other.ymin;
    height = other.height;
    width = other.width;
    nc = other.nc;
    length = other.length;
    surface = other.surface;
    externalContour = other.externalContour;
    internalContours = other.internalContours;
    character = other.character;
    runs = other.runs;
    group = other.group;
    holder = other.holder;
    index = other.index;
    regionKind = other.regionKind;
    regionIndex = other.regionIndex;
    // The data has a single owner and cannot be shared, so the target ends up without vectors.
    // holder, in contrast, is a plain pointer that both components now share.
    vectorData.reset();
}

// x and y are the new top left corner, not an offset.
void CCX::Move(int x, int y)
{
    // The offsets must be taken before xmin and ymin are overwritten; contours and runs need the
    // difference.
    int dx = x - xmin;
    int dy = y - ymin;
    xmin = static_cast<unsigned short>(x);
    ymin = static_cast<unsigned short>(y);
    externalContour.move(dx, dy);
    for (CcxContour& contour : internalContours)
        contour.move(dx, dy);
    runs.Move(dx, dy);
}

// Box area per ink pixel: a box of 10 by 6 with surface 30 gives 2.0, and higher values mean
// sparser ink. Zero surface gives 0.0 instead of a division by zero.
double CCX::SurfaceRatio() const
{
    if (surface == 0)
        return 0.0;
    return static_cast<double>(height) * width / surface;
}

// Treats the component as a rectangle with perimeter length and area surface and returns its
// shorter side. The sides add up to l / 2 and multiply to s, which makes them the two roots (l ±
// root) / 4. A bar of 10 by 2 has l = 24 and s = 20, so root is 16, larger is 10 and the result 2.
float CCX::StrokeWidth() const
{
    const double l = length;
    const double s = surface;
    const double discriminant = l * l - 16.0 * s;
    // No rectangle has so short a perimeter for its area; a square is the limit, with discriminant
    // 0.
    if (discriminant < 0.0)
        return 0.0f;
    const double root = std::sqrt(discriminant);
    const double larger = (l + root) / 4.0;
    const double smaller = (l - root) / 4.0;
    if (larger > 0.0 && larger >= smaller)
        return static_cast<float>(s / larger);
    if (smaller > 0.0)
        return static_cast<float>(s / smaller);
    return 0.0f;
}

BasicBox<int> CCX::box() const
{
    // Corners are inclusive: xmin 10 with width 5 ends at column 14.
    return BasicBox<int>(BasicPoint<int>(xmin, ymin), BasicPoint<int>(xmin + width - 1, ymin + height - 1));
}

namespace {

// Free positions between two inclusive ranges, in either order; 0 when they touch or overlap.
int gap(int firstLow, int firstHigh, int secondLow, int secondHigh)
{
    if (secondLow > firstHigh)
        return secondLow - firstHigh - 1;
    if (firstLow > secondHigh)
        return firstLow - secondHigh - 1;
    return 0;
}

// Number of positions the inclusive ranges share: 2-6 and 5-9 share 2, disjoint ranges share 0.
int overlap(int firstLow, int firstHigh, int secondLow, int secondHigh)
{
    int low = std::max(firstLow, secondLow);
    int high = std::min(firstHigh, secondHigh);
    return high < low ? 0 : high - low + 1;
}

} // namespace

int CCX::XDistance(const CCX& other) const
{
    return gap(xmin, xmin + width - 1, other.xmin, other.xmin + other.width - 1);
}

int CCX::YDistance(const CCX& other) const
{
    return gap(ymin, ymin + height - 1, other.ymin, other.ymin + other.height - 1);
}

// The larger of the two gaps, not their sum: 3 columns and 5 rows apart gives 5. Boxes that
// overlap or touch, even at a corner, give 0.
int CCX::Abs_Dist(const CCX& other) const
{
    return std::max(XDistance(other), YDistance(other));
}

int CCX::XIntersection(const CCX& other) const
{
    return overlap(xmin, xmin + width - 1, other.xmin, other.xmin + other.width - 1);
}

int CCX::YIntersection(const CCX& other) const
{
    return overlap(ymin, ymin + height - 1, other.ymin, other.ymin + other.height - 1);
}

bool CCX::containedIn(const BasicBox<int>& region) const
{
    // Bounds are inclusive, so a component flush with the region's edge still counts as inside.
    return region.xMin <= xmin && xmin + width - 1 <= region.xMax && region.yMin <= ymin
           && ymin + height - 1 <= region.yMax;
}

int CCX::getRegionId(const BasicBox<int>* boxes, int count) const
{
    if (!boxes)
        return -1;
    // The first box that fits wins, so the order of the boxes matters where they overlap.
    for (int i = 0; i < count; ++i)
        if (containedIn(boxes[i]))
            return i;
    return -1;
}

// selected runs parallel to boxes and needs count entries too. The value must be exactly 1; other
// nonzero values do not select.
bool CCX::InSelectedReg(const BasicBox<int>* boxes, int count, const int* selected) const
{
    if (!boxes || !selected)
        return false;
    for (int i = 0; i < count; ++i)
        if (selected[i] == 1 && containedIn(boxes[i]))
            return true;
    return false;
}

bool CCX::InSomeReg(const std::list<BasicBox<int>>& boxes) const
{
    const BasicBox<int> own = box();
    for (const BasicBox<int>& region : boxes) {
        if (containedIn(region))
            return true;
        // A region need not contain the component: zero distance on both axes is enough if it is
        // also larger. With inclusive bounds xMax - xMin is one less than the column count, so a
        // component 20 wide needs a region of at least 21 columns. The wide type keeps the
        // subtraction from overflowing on extreme bounds.
        if (region.XDistance(own) == 0 && region.YDistance(own) == 0
            && static_cast<long long>(region.xMax) - region.xMin >= width
            && static_cast<long long>(region.yMax) - region.yMin >= height)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- shape

void CCX::DetermineLineTypeAndEndPoints(Bitmap* page, LineType& type, BasicPoint<int>* ends) const
{
    const int w = width;
    const int h = height;
    bool decided = false;
    // Below 4 pixels on one side, proportions decide without the bitmap: 3 by 5 is vertical since
    // 5 >= 4.5, while 3 wide by 4 high goes on to the probing below.
    if (w < 4) {
        if (h < 4) {
            type = UndeterminedLine;
            decided = true;
        } else if (h >= 1.5 * w) {
            type = VerticalLine;
            decided = true;
        }
    } else if (h < 4 && w >= 1.5 * h) {
        type = HorizontalLine;
        decided = true;
    }

    if (!decided) {
        // Blank pixels before the ink, from the left (l) and right (r), in an upper (0) and a
        // lower (1) row. Without a page they stay 0, and proportions alone can decide.
        int l0 = 0, r0 = 0, l1 = 0, r1 = 0;
        if (page) {
            // Each margin is one pixel, or none near the page border, so that the cut does not
            // reach outside the page.
            const int left = xmin != 0 ? 1 : 0;
            const int top = ymin != 0 ? 1 : 0;
            const int right = xmin + w < page->getWidth() - 1 ? 1 : 0;
            const int bottom = ymin + h < page->getHeight() - 1 ? 1 : 0;
            BasicBox<int> cut;
            cut.xMin = xmin - left;
            cut.yMin = ymin - top;
            cut.xMax = xmin + w - 1 + right;
            cut.yMax = ymin + h - 1 + bottom;
            Bitmap image(page, cut);
            int sides[4] = {left, top, right, bottom};
            image.ClearSides(sides);
            const int imageHeight = image.getHeight();
            // The probes skip the margins and count the component's own columns. A blank row gives
            // the full width from both sides.
            const int firstColumn = left;
            const int lastColumn = image.getWidth() - 1 - right;
            auto fromLeft = [&](int row) {
                int count = 0;
                for (int x = firstColumn; x <= lastColumn && !image.is_set(x, row); ++x)
                    ++count;
                return count;
            };
            auto fromRight = [&](int row) {
                int count = 0;
                for (int x = lastColumn; x >= firstColumn && !image.is_set(x, row); --x)
                    ++count;
                return count;
            };
            // Rows at about one and two thirds of the height: 30 rows with both margins make an
            // image of 32, probed at rows 11 and 22. At least 3 rows get this far, so a third is
            // never 0 and lowerRow stays inside the image.
            const int upperRow = imageHeight / 3 + top;
            const int lowerRow = imageHeight - imageHeight / 3;
            l0 = fromLeft(upperRow);
            r0 = fromRight(upperRow);
            l1 = fromLeft(lowerRow);
            r1 = fromRight(lowerRow);
        }
        // Falling means ink nearer the left in the upper row or nearer the right in the lower one;
        // rising is the mirror image. Equal counts leave it undetermined.
        auto diagonal = [&]() {
            if (l0 < r0 || r1 < l1)
                return FallingLine;
            if (r0 < l0 || l1 < r1)
                return RisingLine;
            return UndeterminedLine;
        };
        // Tested before the proportions, so that a long, flat slope is not taken for horizontal.
        // With width 100, l0 = 30, r0 = 60, l1 = 65 and r1 = 25, all four differences exceed 3 and
        // the line is falling, even at a height of 20.
        if (std::abs(l0 - r0) > 3 && std::abs(l1 - r1) > 3 && std::abs(l0 - l1) > 3 && std::abs(r0 - r1) > 3)
            type = diagonal();
        else if (w >= 2 * h)
            type = HorizontalLine;
        else if (h >= 2 * w)
            type = VerticalLine;
        else
            type = diagonal();
    }

    if (!ends)
        return;
    // The ends come from the box, not from the ink. Horizontal lines go left to right, the others
    // from top to bottom.
    switch (type) {
    case HorizontalLine:
        ends[0] = BasicPoint<int>(xmin, ymin + h / 2);
        ends[1] = BasicPoint<int>(xmin + w - 1, ymin + h / 2);
        break;
    case VerticalLine:
        ends[0] = BasicPoint<int>(xmin + w / 2, ymin);
        ends[1] = BasicPoint<int>(xmin + w / 2, ymin + h - 1);
        break;
    case RisingLine:
        ends[0] = BasicPoint<int>(xmin + w - 1, ymin);
        ends[1] = BasicPoint<int>(xmin, ymin + h - 1);
        break;
    // Falling and undetermined lines share the diagonal from top left to bottom right.
    default:
        ends[0] = BasicPoint<int>(xmin, ymin);
        ends[1] = BasicPoint<int>(xmin + w - 1, ymin + h - 1);
        break;
    }
}

bool CCX::sectionMeetsVectors(int tests, const BasicPoint<int>& p1, const BasicPoint<int>& p2, int distance) const
{
    // Reading the deleter is valid even when no data is held; the null check follows in the
    // return.
    const CcxVectorDataDeleter& operations = vectorData.get_deleter();
    return vectorData && operations.meets && operations.meets(vectorData.get(), tests, p1, p2, distance);
}

void CCX::reverseVectors()
{
    if (vectorData && vectorData.get_deleter().reverse)
        vectorData.get_deleter().reverse(vectorData.get());
}

// Holes with zero length leave no trace here, so fewer contours may be printed than nc says.
std::ostream& operator<<(std::ostream& os, CCX& ccx)
{
    os << "\n\tCCX :\nxmin = " << ccx.xmin << "\n";
    os << "ymin = " << ccx.ymin << "\n";
    os << "height = " << ccx.height << "\n";
    os << "width = " << ccx.width << "\n";
    os << "nc = " << ccx.nc << "\n";
    os << "length= " << ccx.length << "\n";
    os << "surface = " << ccx.surface << "\n";
    os << "external contour :\n" << ccx.externalContour;
    os << "internal contours :\n";
    for (const CcxContour& contour : ccx.internalContours)
        os << contour;
    return os;
}
