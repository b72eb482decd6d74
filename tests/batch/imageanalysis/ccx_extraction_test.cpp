// The one-pass extractor against an independent flood fill: components,
// boxes, pixel counts, holes, runs and contour balance.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "batch/imageanalysis/Bitmap.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxExtractor.h"
#include "batch/imageanalysis/CcxImage.h"
#include "fixture_images.h"

namespace {

// The width is that of the longest row unless one is given. Shorter rows end in blank pixels, and
// ink beyond a given width is dropped.
Bitmap bitmapOf(const std::vector<std::string>& rows, int width = -1)
{
    int columns = width;
    if (columns < 0)
        for (const std::string& row : rows)
            columns = std::max(columns, static_cast<int>(row.size()));
    Bitmap bitmap;
    bitmap.init(std::max(columns, 0), static_cast<int>(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size() && static_cast<int>(x) < columns; ++x)
            if (rows[y][x] == '#')
                bitmap.draw_pixel(static_cast<int>(x), static_cast<int>(y), 0);
    return bitmap;
}

// A component as the flood fill sees it.
struct Reference {
    int xmin, ymin, width, height;
    // Counts ink pixels alone, while holeArea counts all that is enclosed, other components
    // included. Their sum can therefore be held against the area of the outer contour.
    int surface;
    int holes;
    int holeArea;
    // Sorts by top row, then left column, then size, so that two lists built in different scan
    // orders can be compared index by index. The hole figures take no part in the order;
    // operator== compares them.
    bool operator<(const Reference& o) const
    {
        return std::tie(ymin, xmin, width, height, surface) < std::tie(o.ymin, o.xmin, o.width, o.height, o.surface);
    }
    bool operator==(const Reference& o) const
    {
        return std::tie(xmin, ymin, width, height, surface, holes, holeArea)
               == std::tie(o.xmin, o.ymin, o.width, o.height, o.surface, o.holes, o.holeArea);
    }
};

// GoogleTest prints a failed comparison through this operator, and extracted() writes its problem
// report with it.
std::ostream& operator<<(std::ostream& os, const Reference& r)
{
    return os << "{box " << r.xmin << "," << r.ymin << " " << r.width << "x" << r.height << " surface " << r.surface
              << " holes " << r.holes << " area " << r.holeArea << "}";
}

// Ink components over the eight neighbours; holes are the background regions
// over the four neighbours that do not reach the border; the hole area is all
// the component encloses (nested components included).
std::vector<Reference> floodFill(Bitmap& bitmap)
{
    const int w = bitmap.getWidth(), h = bitmap.getHeight();
    // Row-major copy: pixel (x, y) sits at y * w + x, and the loops below get x back as i % w and
    // y as i / w.
    std::vector<char> ink(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ink[static_cast<size_t>(y) * w + x] = bitmap.is_set(x, y);
    // -1 means not yet visited. The labels outlive the first pass: the later ones use them to find
    // which component borders a hole and which pixels block the way out of it.
    std::vector<int> label(ink.size(), -1);
    std::vector<Reference> found;
    std::vector<int> stack;
    for (size_t seed = 0; seed < ink.size(); ++seed) {
        if (!ink[seed] || label[seed] >= 0)
            continue;
        const int id = static_cast<int>(found.size());
        // The minimums start one past the last column and row, so the first pixel popped always
        // lowers them.
        Reference r{w, h, 0, 0, 0, 0, 0};
        int xmax = -1, ymax = -1;
        // A pixel is labelled when it is pushed, not when it is popped. It therefore enters the
        // stack once, and surface counts it once.
        label[seed] = id;
        stack.assign(1, static_cast<int>(seed));
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            const int x = i % w, y = i / w;
            ++r.surface;
            r.xmin = std::min(r.xmin, x);
            r.ymin = std::min(r.ymin, y);
            xmax = std::max(xmax, x);
            ymax = std::max(ymax, y);
            // The centre pixel is visited too, but it already has its label and is skipped.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    const size_t n = static_cast<size_t>(ny) * w + nx;
                    if (ink[n] && label[n] < 0) {
                        label[n] = id;
                        stack.push_back(static_cast<int>(n));
                    }
                }
        }
        // Both ends of the box are ink, hence the + 1: columns 3 to 3 give width 1.
        r.width = xmax - r.xmin + 1;
        r.height = ymax - r.ymin + 1;
        found.push_back(r);
    }
    std::vector<char> seen(ink.size(), 0);
    // Second pass: floods the background over four neighbours. A diagonal line of ink thus closes
    // a region, matching the eight neighbours used for ink.
    for (size_t seed = 0; seed < ink.size(); ++seed) {
        if (ink[seed] || seen[seed])
            continue;
        bool border = false;
        int area = 0;
        int owner = -1;
        seen[seed] = 1;
        stack.assign(1, static_cast<int>(seed));
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            const int x = i % w, y = i / w;
            ++area;
            // The order matters, with up last. In the nested rings picture the gap touches both
            // rings. Its seed (1,1) pushes (2,1) first, so that pixel is popped last; looking down
            // it meets the inner ring, then looking up the outer one, which stays the owner. With
            // down checked after up, the hole would go to the inner ring.
            const int dxs[4] = {1, -1, 0, 0}, dys[4] = {0, 0, 1, -1};
            for (int k = 0; k < 4; ++k) {
                const int nx = x + dxs[k], ny = y + dys[k];
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) {
                    // Stepping off the bitmap marks the whole region as open. The flood still runs
                    // on, so that all its pixels are marked seen and none of them starts a region
                    // again.
                    border = true;
                    continue;
                }
                const size_t n = static_cast<size_t>(ny) * w + nx;
                if (ink[n])
                    owner = label[n];
                else if (!seen[n]) {
                    seen[n] = 1;
                    stack.push_back(static_cast<int>(n));
                }
            }
        }
        // Owner stays -1 when the region met no ink at all, as on a blank bitmap, and must not be
        // used as an index then.
        if (!border && owner >= 0)
            ++found[static_cast<size_t>(owner)].holes;
        (void)area;
    }
    // A hole contour encloses everything inside it: the area the component
    // encloses is its box (one pixel wider each side) less what the outside
    // reaches over the four neighbours without crossing the component.
    for (size_t id = 0; id < found.size(); ++id) {
        Reference& r = found[id];
        if (r.holes == 0)
            continue;
        // The margin of one pixel links all sides of the box, so a single flood from its corner
        // reaches everything outside the component, even where ink touches the edge of the bitmap.
        const int bx = r.xmin - 1, by = r.ymin - 1, bw = r.width + 2, bh = r.height + 2;
        std::vector<char> reached(static_cast<size_t>(bw) * bh, 0);
        // Compares labels, not ink, so the flood passes through other components. Coordinates off
        // the bitmap count as free, since the margin may lie there.
        auto mine = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < w && y < h && label[static_cast<size_t>(y) * w + x] == static_cast<int>(id);
        };
        // Cell 0 is the top left corner of the margin and can never belong to the component.
        stack.assign(1, 0);
        reached[0] = 1;
        int outside = 0;
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            ++outside;
            const int x = i % bw, y = i / bw;
            const int dxs[4] = {1, -1, 0, 0}, dys[4] = {0, 0, 1, -1};
            for (int k = 0; k < 4; ++k) {
                const int nx = x + dxs[k], ny = y + dys[k];
                if (nx < 0 || ny < 0 || nx >= bw || ny >= bh)
                    continue;
                const size_t n = static_cast<size_t>(ny) * bw + nx;
                if (!reached[n] && !mine(bx + nx, by + ny)) {
                    reached[n] = 1;
                    stack.push_back(static_cast<int>(n));
                }
            }
        }
        // For a 3x3 ring around one pixel this is 5 * 5 - 16 - 8 = 1. For the outer of the nested
        // rings it is 9 * 9 - 32 - 24 = 25, the inner ring and its hole included.
        r.holeArea = bw * bh - outside - r.surface;
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Moves balance: as many norths as souths, wests as easts, never more
// souths than norths before them.
bool balanced(const CcxContour& contour)
{
    // One counter for each axis, a step and its opposite cancelling out. A closed contour brings
    // both back to zero.
    int north = 0, west = 0;
    for (const ContourPoint& link : contour.links) {
        switch (link.direction) {
        case ContourEast:
            --west;
            break;
        case ContourWest:
            ++west;
            break;
        case ContourNorth:
            ++north;
            break;
        case ContourSouth:
            // The test comes before the decrement, so a south with no open north fails at once.
            // The west counter has no such rule and may go below zero on the way.
            if (north-- == 0)
                return false;
            break;
        default:
            return false;
        }
    }
    // The stored length must also agree with the number of links, which catches a link lost or
    // added without its count.
    return north == 0 && west == 0 && static_cast<int>(contour.links.size()) == contour.length;
}

// Decides whether OK() is consulted for an outer contour. With any of these values above 2000 the
// contour is judged by balanced() alone.
bool withinCheckLimit(const CcxContour& c)
{
    return c.x <= 2000 && c.y <= 2000 && c.xmin <= 2000 && c.ymin <= 2000 && c.deltax <= 2000 && c.deltay <= 2000;
}

// Turns the components of the image into References and checks on the way that runs, contours and
// surface agree within each one. Findings are gathered as text instead of failing here, so the
// caller can report them under the picture's name.
std::vector<Reference> extracted(Image::CcxImage& image, std::string* problems)
{
    std::vector<Reference> found;
    std::ostringstream report;
    for (const CCX& component : image.components()) {
        // nc counts the outer contour as well, so the holes are nc - 1. The hole area starts at
        // zero and is summed from the inner contours below.
        Reference r{component.xmin, component.ymin, component.width, component.height,
                    static_cast<int>(component.surface), component.nc - 1, 0};
        int runPixels = 0;
        // Run ends are inclusive: a run from 3 to 3 is one pixel. A surface that differs from this
        // sum means that runs were lost, doubled or given to another component.
        for (const CcxSegmentRow& row : component.runs.rows)
            for (const CcxSegment& run : row.segments)
                runPixels += run.end - run.start + 1;
        if (runPixels != r.surface)
            report << "runs " << runPixels << " != surface " << r.surface << " at " << r << "\n";
        CcxContour outer = component.externalContour;
        if (!balanced(outer) || (withinCheckLimit(outer) && !outer.OK()))
            report << "outer contour unbalanced at " << r << "\n";
        // Subtracts as signed ints; an unsigned difference could never be below zero.
        if (static_cast<int>(outer.surface) - r.surface < 0)
            report << "outer area below surface at " << r << "\n";
        for (const CcxContour& hole : component.internalContours) {
            // A hole contour covers whatever lies within the hole, nested components included,
            // which is how floodFill() measures holeArea too.
            r.holeArea += static_cast<int>(hole.surface);
            if (!balanced(hole))
                report << "hole contour unbalanced at " << r << "\n";
        }
        // The 3x3 ring has outer area 9, made up of 8 ink pixels and a hole of 1.
        if (static_cast<int>(outer.surface) != r.surface + r.holeArea)
            report << "outer area " << outer.surface << " != surface + holes at " << r << "\n";
        found.push_back(r);
    }
    if (problems)
        *problems = report.str();
    std::sort(found.begin(), found.end());
    return found;
}

// Runs both methods on one bitmap and compares them component by component. A fatal assertion
// leaves this helper alone, so a caller's loop goes on to its next picture.
void expectSameAsFloodFill(Bitmap& bitmap, const std::string& name)
{
    Image::CcxImage image;
    image.Init(&bitmap);
    Image::CcxExtractor extractor;
    ASSERT_EQ(1, extractor.extract(&bitmap, &image)) << name;
    std::string problems;
    const std::vector<Reference> found = extracted(image, &problems);
    const std::vector<Reference> expected = floodFill(bitmap);
    EXPECT_EQ("", problems) << name;
    // Must be fatal: the loop below indexes both lists with one counter.
    ASSERT_EQ(expected.size(), found.size()) << name;
    for (size_t i = 0; i < found.size(); ++i)
        ASSERT_EQ(expected[i], found[i]) << name << " component " << i;
    // Extraction leaves all components in Characters; sorting them into other groups is not part
    // of it.
    EXPECT_EQ(static_cast<int>(found.size()), image.size(Image::Characters)) << name;
}

// Returns the component count and not the result of extract(), so it also serves passes that fail.
// The default of -1 keeps the holes, as the ring test shows.
int extractCount(Bitmap& bitmap, Image::CcxImage& image, int maxContours = -1)
{
    image.Init(&bitmap);
    Image::CcxExtractor extractor;
    extractor.setMaxContourCount(maxContours);
    extractor.extract(&bitmap, &image);
    return image.componentCount();
}

} // namespace

TEST(CcxPrecoder, SinglePixelGivesBirthDownRightAndClosingCodes)
{
    Bitmap bitmap = bitmapOf({"....", ".#..", "...."});
    Image::CcxPrecoder precoder(&bitmap);
    std::vector<int> codes;
    // Code 16 ends the stream and is not stored. The full sequence is compared, so an extra,
    // missing or swapped code fails as well.
    for (int code = precoder.get_precode(); code != 16; code = precoder.get_precode())
        codes.push_back(code);
    EXPECT_EQ((std::vector<int>{15, 1, 2, 15, 4, 8, 0, 2, 15, 15}), codes);
}

TEST(CcxExtractor, SinglePixelHasItsBoxRunAndFourLinks)
{
    Bitmap bitmap = bitmapOf({"......", "......", "...#..", "......"});
    Image::CcxImage image;
    ASSERT_EQ(1, extractCount(bitmap, image));
    const CCX& c = image.components().front();
    EXPECT_EQ(3, c.xmin);
    EXPECT_EQ(2, c.ymin);
    EXPECT_EQ(1, c.width);
    EXPECT_EQ(1, c.height);
    EXPECT_EQ(1u, c.surface);
    EXPECT_EQ(1, c.nc);
    EXPECT_EQ(4u, c.length);
    // The contour's own position is one past the pixel on both axes, (4,3) for a pixel at (3,2),
    // while its four links carry the pixel's coordinates.
    EXPECT_EQ(4, c.externalContour.x);
    EXPECT_EQ(3, c.externalContour.y);
    EXPECT_EQ(1, c.externalContour.deltax);
    EXPECT_EQ(1, c.externalContour.deltay);
    std::vector<int> directions;
    for (const ContourPoint& link : c.externalContour.links) {
        directions.push_back(link.direction);
        EXPECT_EQ(3, link.x);
        EXPECT_EQ(2, link.y);
    }
    // The walk starts with west and takes north before south, the order that balanced() relies on.
    EXPECT_EQ((std::vector<int>{ContourWest, ContourNorth, ContourEast, ContourSouth}), directions);
    ASSERT_EQ(1u, c.runs.rows.size());
    EXPECT_EQ(2, c.runs.rows.front().row);
    ASSERT_EQ(1u, c.runs.rows.front().segments.size());
    EXPECT_EQ(3, c.runs.rows.front().segments.front().start);
    EXPECT_EQ(3, c.runs.rows.front().segments.front().end);
    EXPECT_EQ(0, c.index);
    EXPECT_EQ(Image::Characters, c.group);
}

TEST(CcxExtractor, RingKeepsItsHoleUnlessOneContourIsAsked)
{
    Bitmap bitmap = bitmapOf({".....", ".###.", ".#.#.", ".###.", "....."});
    struct Case {
        int maxContours;
        int nc;
        unsigned surface;
        // With its hole the ring has length 12 + 4 = 16 and surface 8. Limited to one contour, the
        // hole counts as filled: surface 9, length 12. The outer contour's surface is 9 either
        // way.
        unsigned length;
    } cases[] = {{-1, 2, 8, 16}, {1, 1, 9, 12}};
    for (const Case& test : cases) {
        Image::CcxImage image;
        ASSERT_EQ(1, extractCount(bitmap, image, test.maxContours)) << test.maxContours;
        const CCX& c = image.components().front();
        EXPECT_EQ(test.nc, c.nc) << test.maxContours;
        EXPECT_EQ(test.surface, c.surface) << test.maxContours;
        EXPECT_EQ(9u, c.externalContour.surface);
        EXPECT_EQ(test.length, c.length) << test.maxContours;
        if (test.nc == 2) {
            const CcxContour& hole = c.internalContours.front();
            EXPECT_FALSE(hole.external);
            EXPECT_EQ(1u, hole.surface);
            EXPECT_EQ(4, hole.length);
            std::vector<int> middle;
            for (const CcxSegmentRow& row : c.runs.rows)
                if (row.row == 2)
                    for (const CcxSegment& run : row.segments)
                        middle.push_back(run.start * 100 + run.end);
            EXPECT_EQ((std::vector<int>{101, 303}), middle);
        }
    }
}

TEST(CcxExtractor, PicturesMatchTheFloodFill)
{
    // The shapes aim at joins and closings: arms that meet only in a lower row (U, W), pixels that
    // touch by a corner, and a hole whose ring is closed by diagonals alone. The spiral has no
    // hole, since its corridor leaves through the left edge in row 1.
    struct Case {
        const char* name;
        std::vector<std::string> rows;
    } cases[] = {
        {"U shape", {"#...#", "#...#", "#####"}},
        {"corner touch falling", {"#.", ".#"}},
        {"corner touch rising", {".#", "#."}},
        {"pixel in last column and row", {"...", "..#"}},
        {"two holes", {"#######", "#.#.#.#", "#######"}},
        {"nested rings", {"#######", "#.....#", "#.###.#", "#.#.#.#", "#.###.#", "#.....#", "#######"}},
        {"W shape", {"#.#.#", "#.#.#", ".#.#."}},
        {"hole closed by diagonal", {".#.", "#.#", ".#."}},
        {"spiral", {"######", ".....#", "####.#", "#..#.#", "#....#", "######"}},
        {"empty", {"....", "...."}},
    };
    for (Case& test : cases) {
        Bitmap bitmap = bitmapOf(test.rows);
        expectSameAsFloodFill(bitmap, test.name);
    }
}

TEST(CcxExtractor, WidthsAroundAByteBoundaryGiveTheSameComponents)
{
    // Ink lies in the last column and, in row 3, in the first one. That pixel directly follows the
    // end of row 2 in raster order, so running rows together would join them. The three components
    // are rows 1 and 2, row 3, and row 4.
    for (int width : {7, 8, 9, 63, 64, 65}) {
        std::vector<std::string> rows(5, std::string(static_cast<size_t>(width), '.'));
        rows[1][static_cast<size_t>(width - 1)] = '#';
        rows[2][static_cast<size_t>(width - 2)] = '#';
        rows[2][static_cast<size_t>(width - 1)] = '#';
        rows[3][0] = '#';
        rows[4][static_cast<size_t>(width - 1)] = '#';
        Bitmap bitmap = bitmapOf(rows);
        Image::CcxImage image;
        EXPECT_EQ(3, extractCount(bitmap, image)) << width;
        expectSameAsFloodFill(bitmap, "width " + std::to_string(width));
    }
}

TEST(CcxExtractor, RandomPicturesMatchTheFloodFill)
{
    // The fixed seed repeats the same pictures on each run with the same standard library, so a
    // round named in a failure can be run again.
    std::mt19937 random(20261213);
    for (int round = 0; round < 60; ++round) {
        const int width = 1 + static_cast<int>(random() % 70);
        const int height = 1 + static_cast<int>(random() % 40);
        // Six densities from 0.2 to 0.7 take turns, ten rounds each, from scattered specks to
        // nearly solid ink full of holes.
        const double density = 0.2 + 0.1 * (round % 6);
        Bitmap bitmap;
        bitmap.init(width, height);
        std::bernoulli_distribution inked(density);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (inked(random))
                    bitmap.draw_pixel(x, y, 0);
        expectSameAsFloodFill(bitmap, "round " + std::to_string(round));
    }
}

TEST(CcxExtractor, SmokeImagesMatchTheFloodFill)
{
    const std::string folder = std::string(TALVO_SOURCE_DIR) + "/tests/data/bench/smoke";
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The suffix has 7 characters, and the name must have at least one more in front of it.
        if (name.size() > 7 && name.compare(name.size() - 7, 7, "-bw.png") == 0)
            paths.push_back(entry.path().string());
    }
    // Directory order is unspecified; sorting keeps the order of the failures stable.
    std::sort(paths.begin(), paths.end());
    int tested = 0;
    for (const std::string& path : paths) {
        const std::string name = path;
        Bitmap bitmap;
        if (!loadImage(path, bitmap))
            continue;
        ++tested;
        expectSameAsFloodFill(bitmap, name);
    }
    // Files that do not load are skipped above, so this count is what reveals a missing or
    // unreadable image.
    EXPECT_EQ(10, tested);
}

TEST(CcxExtractor, EmptyBitmapStillRegistersTheListeners)
{
    Bitmap bitmap;
    // A bitmap without rows is a valid input with no components, and still gets one metrics record
    // for each group. A null bitmap, by contrast, returns 0.
    bitmap.init(5, 0);
    Image::CcxImage image;
    image.Init(&bitmap);
    Image::CcxExtractor extractor;
    EXPECT_EQ(1, extractor.extract(&bitmap, &image));
    EXPECT_EQ(0, image.componentCount());
    EXPECT_EQ(static_cast<size_t>(Image::GroupCount), image.getCcxImageMetricsListener()->groupMetrics.records.size());
    EXPECT_EQ(0, extractor.extract(nullptr, &image));
}

TEST(CcxExtractorMends, RefusesABitmapWiderOrHigherThanShortCoordinates)
{
    // 32768 is one more than a signed 16-bit coordinate can hold. The pixel at (0,0) makes sure
    // that an empty result comes from the refusal and not from a blank bitmap.
    for (auto size : {std::make_pair(32768, 2), std::make_pair(2, 32768)}) {
        Bitmap bitmap;
        bitmap.init(size.first, size.second);
        bitmap.draw_pixel(0, 0, 0);
        Image::CcxImage image;
        image.Init(&bitmap);
        Image::CcxExtractor extractor;
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, extractor.extract(&bitmap, &image));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(0u, err.find("WARNING: ")) << err;
        EXPECT_EQ(0, image.componentCount());
    }
    // The widest bitmap that is still read: a pixel at its right edge keeps its box.
    Bitmap bitmap;
    bitmap.init(32767, 2);
    bitmap.draw_pixel(32766, 1, 0);
    Image::CcxImage image;
    ASSERT_EQ(1, extractCount(bitmap, image));
    EXPECT_EQ(32766, image.components().front().xmin);
    EXPECT_EQ(1, image.components().front().width);
}

TEST(CcxExtractorMends, PoolExhaustionEndsThePassWithOneWarningNamingTheRow)
{
    struct Case {
        const char* name;
        int width, height, step;
        const char* row; // where the pass stopped
    };
    // 13,000 lines born on one row need more walls than the pool holds; 8,000
    // lines of 200 rows need more move blocks.
    const Case cases[] = {
        {"walls", 26000, 4, 2, "pixel row 0 of 4 "},
        {"move blocks", 16000, 200, 2, "pixel row "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bitmap;
        bitmap.init(c.width, c.height);
        for (int x = 0; x < c.width; x += c.step)
            for (int y = 0; y < c.height; ++y)
                bitmap.draw_pixel(x, y, 0);
        Image::CcxImage image;
        testing::internal::CaptureStderr();
        // Components found before the pool ran out are dropped too: the image ends up empty, not
        // partly filled.
        EXPECT_EQ(0, extractCount(bitmap, image));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(0u, err.find("WARNING: ")) << err;
        // Finding the same position from the front and from the back means that the text occurs
        // once.
        EXPECT_EQ(err.find("WARNING: "), err.rfind("WARNING: ")) << "one warning only";
        EXPECT_NE(std::string::npos, err.find(c.row)) << err;
        EXPECT_NE(std::string::npos, err.find("are dropped")) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        EXPECT_EQ(0, image.size(Image::AllGroupsMask));
    }
}

TEST(CcxExtractorMends, ComponentsBeyondSixteenBitsAreNotAdded)
{
    Bitmap bitmap;
    bitmap.init(3000, 3000);
    // Pixels ten apart never touch, so this makes 300 * 300 = 90,000 components, of which 65,535
    // are kept, with indices 0 to 65534.
    for (int y = 0; y < 3000; y += 10)
        for (int x = 0; x < 3000; x += 10)
            bitmap.draw_pixel(x, y, 0);
    Image::CcxImage image;
    testing::internal::CaptureStderr();
    EXPECT_EQ(65535, extractCount(bitmap, image));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, err.find("WARNING: ")) << err;
    EXPECT_EQ(err.find("WARNING: "), err.rfind("WARNING: ")) << "one warning only";
    EXPECT_EQ(65535, image.size(Image::Characters));
    EXPECT_EQ(65534, image.components().back().index);
    // The metrics records must stop at the same count as the components.
    EXPECT_EQ(65535u, image.getCcxImageMetricsListener()->metrics.records.size());
}
