// The component vectoriser on drawn shapes: the fixtures under
// tests/data/vectorisation (made by make_fixtures.sh there) at 150, 300 and
// 600 dpi, extracted, placed as graphics and vectorised as the page
// extraction does.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/imageanalysis/Bitmap.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxExtractor.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/imageanalysis/CcxImageMetricsMeta.h"
#include "batch/vectorisation/Vectorizers.h"
#include "program_data.h"
#include "pbm_page.h"

using Vectorizers::Vector;

namespace {

struct Vectorised {
    std::vector<Vector> vectors;
    int components = 0;
};

// Extracts the page, puts every component among the bonds of a graphical
// region, vectorises and forms arrows. "ImageResolution" is the page's for
// the run, the tuning lengths scaling with it, unless run names another:
// the program always runs at the parameter file's 300.
void vectorise(Bitmap& page, int dpi, Vectorised& out, int run = 0)
{
    page.setResolution(dpi);
    Talvo::Utils::Parameters& parameters = *Talvo::Utils::ParametersFactory::create();
    const int fileResolution = parameters("ImageResolution");
    parameters.setParameter("ImageResolution", run ? run : dpi);
    Image::CcxImage image;
    image.Init(&page);
    Image::CcxExtractor extractor;
    extractor.extract(&page, &image);
    out.components = image.componentCount();
    for (int i = 0; i < image.componentCount(); ++i) {
        CCX* c = image.getCcxAt(i);
        c->regionKind = 1;
        image.move(c, Image::Lines);
    }
    Image::CcxImageMetricsMeta::configure(&image);
    image.vectorize(static_cast<Image::CcxGroupMask>(0x3FFFF), false);
    image.RearrangeVectors(nullptr);
    std::list<Vector> all;
    image.GetVectors(static_cast<Image::CcxGroupMask>(0x3FFFF), all);
    out.vectors.assign(all.begin(), all.end());
    parameters.setParameter("ImageResolution", fileResolution);
    Image::CcxImageMetricsMeta::reset();
}

std::string describe(const std::vector<Vector>& vectors)
{
    std::ostringstream text;
    for (const Vector& v : vectors)
        text << "(" << v.centre.first.x << "," << v.centre.first.y << ")-(" << v.centre.second.x << ","
             << v.centre.second.y << ") w" << v.width << " s" << v.score << " k" << v.kind << "\n";
    return text.str();
}

double near(const BasicPoint<int>& p, double x, double y)
{
    return std::hypot(p.x - x, p.y - y);
}

struct Fixture {
    std::string name;
    int dpi;
    double scale() const { return dpi / 300.0; }
};

bool load(const Fixture& f, Vectorised& out, int run = 0)
{
    Bitmap page;
    const std::string path =
        std::string(TALVO_SOURCE_DIR) + "/tests/data/vectorisation/" + f.name + "-" + std::to_string(f.dpi) + ".pbm";
    if (!vectest::readPbm(path, page))
        return false;
    vectorise(page, f.dpi, out, run);
    return true;
}

const int kResolutions[] = {150, 300, 600};

// Loads a fixture that must give exactly one vector.
::testing::AssertionResult loadOne(const std::string& name, int dpi, Vector& out)
{
    Vectorised v;
    if (!load({name, dpi}, v))
        return ::testing::AssertionFailure() << "cannot read " << name << "-" << dpi;
    if (v.vectors.size() != 1)
        return ::testing::AssertionFailure() << name << " " << dpi << ": " << v.vectors.size() << " vectors\n"
                                             << describe(v.vectors);
    out = v.vectors[0];
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(CcxVectorizer, BarGivesOneLine)
{
    for (int dpi : kResolutions) {
        Vector bar;
        ASSERT_TRUE(loadOne("bar", dpi, bar));
        const double s = dpi / 300.0;
        EXPECT_EQ(Vector::Line, bar.kind) << dpi;
        EXPECT_NEAR(120 * s, bar.centre.length, 3) << dpi << "\n" << describe({bar});
        EXPECT_NEAR(std::max(2.0, 3 * s), bar.width, 1) << dpi << "\n" << describe({bar});
    }
}

TEST(CcxVectorizer, WedgeWidensTowardsItsWideEnd)
{
    for (int dpi : kResolutions) {
        Vector w;
        ASSERT_TRUE(loadOne("wedge", dpi, w));
        const double s = dpi / 300.0;
        ASSERT_TRUE(w.kind == Vector::WedgeFirst || w.kind == Vector::WedgeSecond) << dpi << "\n" << describe({w});
        const BasicPoint<int>& wide = w.kind == Vector::WedgeFirst ? w.centre.first : w.centre.second;
        EXPECT_NEAR(120 * s, wide.x, 4) << dpi << "\n" << describe({w});
    }
}

// A free line end lies at the end of the stroke's ink, not where its
// borders stop before the round cap: within the cap's radius and 1.5 px.
TEST(CcxVectorizer, FreeLineEndsReachTheCaps)
{
    for (int dpi : kResolutions) {
        Vector line;
        ASSERT_TRUE(loadOne("slant", dpi, line));
        const double s = dpi / 300.0;
        const double limit = 1.5 + std::max(1.0, s);
        EXPECT_LE(std::min(near(line.centre.first, 20 * s, 20 * s), near(line.centre.second, 20 * s, 20 * s)), limit)
            << dpi << "\n" << describe({line});
        EXPECT_LE(std::min(near(line.centre.first, 120 * s, 60 * s), near(line.centre.second, 120 * s, 60 * s)), limit)
            << dpi << "\n" << describe({line});
    }
}

// The narrow end reaches the tip, also when blurring has thinned the tip
// away from the ink: within a tenth of the wedge's length of the drawn 1-px
// end or of where the drawn sides meet, 9 px beyond it. At 150 dpi that end
// is half a pixel wide, and the drawing the same as a pointed wedge's.
TEST(CcxVectorizer, WedgeReachesItsTip)
{
    for (const char* name : {"wedge", "wedge-blurred"}) {
        for (int dpi : kResolutions) {
            Vector w;
            ASSERT_TRUE(loadOne(name, dpi, w));
            const double s = dpi / 300.0;
            ASSERT_TRUE(w.kind == Vector::WedgeFirst || w.kind == Vector::WedgeSecond)
                << name << " " << dpi << "\n" << describe({w});
            const BasicPoint<int>& narrow = w.kind == Vector::WedgeFirst ? w.centre.second : w.centre.first;
            const BasicPoint<int>& wide = w.kind == Vector::WedgeFirst ? w.centre.first : w.centre.second;
            EXPECT_LE(std::min(near(narrow, 20 * s, 40.5 * s), near(narrow, 10.91 * s, 40.55 * s)), 10 * s) << name << " " << dpi << "\n" << describe({w});
            EXPECT_LE(near(wide, 120 * s, 40 * s), 10 * s) << name << " " << dpi << "\n" << describe({w});
        }
    }
}

// Wedges as drawings give them, each as one wedge vector with its ends
// within a tenth of its length (at least 2 px) of the drawn tip and of the
// middle of the wide side: a tip ending on a bond, whose thin end leaves a
// gap at low resolution, a short stout wedge beside a label, and a wedge
// between two atoms of a chain, whose width at low resolution grows by
// little more than a pixel a third, a wedge alone in its component, a
// slanted one whose thin tip fades at low resolution, a short stout one
// under four times as long as wide at low resolution, and a broad one whose
// tip is a junction of two bonds.
namespace {

struct DrawnWedge {
    const char* name;
    double tipX, tipY, wideX, wideY; // at 300 dpi
};
const DrawnWedge kDrawnWedges[] = {
    {"wedge-tip", 70, 61, 52, 6},
    {"wedge-stout", 60, 50, 90, 50},
    {"wedge-chain", 71, 110, 123, 140},
    {"wedge-lone", 20, 40, 72, 40},
    {"wedge-slant", 40, 80, 60, 40},
    {"wedge-short", 30.5, 60.5, 20.5, 38.5},
    {"wedge-junction", 71, 72, 26, 28},
};

// Checks that the drawing gives one wedge vector with its ends within a
// tenth of its length (at least 2 px) of the drawn tip and wide side; run
// as vectorise takes it.
void expectDrawnWedge(const DrawnWedge& c, int dpi, int run)
{
    Vectorised v;
    ASSERT_TRUE(load({c.name, dpi}, v, run));
    const double s = dpi / 300.0;
    const double tipX = c.tipX * s, tipY = c.tipY * s, wideX = c.wideX * s, wideY = c.wideY * s;
    const double limit = std::max(2.0, 0.1 * std::hypot(wideX - tipX, wideY - tipY));
    int wedges = 0;
    for (const Vector& w : v.vectors) {
        if (!(w.kind == Vector::WedgeFirst || w.kind == Vector::WedgeSecond))
            continue;
        ++wedges;
        const BasicPoint<int>& narrow = w.kind == Vector::WedgeFirst ? w.centre.second : w.centre.first;
        const BasicPoint<int>& wide = w.kind == Vector::WedgeFirst ? w.centre.first : w.centre.second;
        EXPECT_LE(near(narrow, tipX, tipY), limit) << c.name << " " << dpi << " run at " << run << "\n"
                                                   << describe(v.vectors);
        EXPECT_LE(near(wide, wideX, wideY), limit) << c.name << " " << dpi << " run at " << run << "\n"
                                                   << describe(v.vectors);
    }
    EXPECT_EQ(1, wedges) << c.name << " " << dpi << " run at " << run << "\n" << describe(v.vectors);
}

} // namespace

TEST(CcxVectorizer, DrawnWedgesReachTipAndWideSide)
{
    for (const DrawnWedge& c : kDrawnWedges)
        for (int dpi : kResolutions)
            expectDrawnWedge(c, dpi, 0);
}

// The program runs every page at 300 dpi: the 150-dpi drawings, their
// lengths taken as twice what they are, give the same wedges. The short one
// alone, 12 px long, gives no pair of borders there yet.
TEST(CcxVectorizer, DrawnWedgesAt150DpiRunAt300)
{
    for (const DrawnWedge& c : kDrawnWedges)
        if (std::string(c.name) != "wedge-short")
            expectDrawnWedge(c, 150, 300);
}

// The narrow-wedge fixer measures widths in whole pixels against the page's
// line width: at 150 dpi a thin wedge and the one-pixel bonds beside it
// measure alike, yet its ink still widens towards its wide end.
TEST(CcxVectorizer, ThinWedgeBesideThinBondsStaysWedge)
{
    for (int dpi : kResolutions) {
        Vectorised v;
        ASSERT_TRUE(load({"wedge-thin", dpi}, v));
        const double s = dpi / 300.0;
        int wedges = 0, lines = 0;
        for (const Vector& w : v.vectors) {
            if (w.kind == Vector::Line) {
                ++lines;
                continue;
            }
            if (!(w.kind == Vector::WedgeFirst || w.kind == Vector::WedgeSecond))
                continue;
            ++wedges;
            const BasicPoint<int>& wide = w.kind == Vector::WedgeFirst ? w.centre.first : w.centre.second;
            EXPECT_LT(near(wide, 34.5 * s, 56.5 * s), near(wide, 40 * s, 100 * s)) << dpi << "\n" << describe(v.vectors);
        }
        EXPECT_EQ(1, wedges) << dpi << "\n" << describe(v.vectors);
        EXPECT_EQ(2, lines) << dpi << "\n" << describe(v.vectors);
    }
}

// A bond running straight into the middle stroke of a triple bond: the
// outer strokes lie beside the far half of the one vector through both,
// within the band the ink's width is read in, yet are other lines. No
// wedge, and every stroke stays a line.
TEST(CcxVectorizer, LineIntoTripleBondStaysLine)
{
    for (int dpi : kResolutions) {
        Vectorised v;
        ASSERT_TRUE(load({"line-triple", dpi}, v));
        ASSERT_FALSE(v.vectors.empty()) << dpi;
        for (const Vector& w : v.vectors)
            EXPECT_EQ(Vector::Line, w.kind) << dpi << "\n" << describe(v.vectors);
    }
}

TEST(CcxVectorizer, HexagonGivesSixSides)
{
    for (int dpi : kResolutions) {
        Vectorised v;
        ASSERT_TRUE(load({"hexagon", dpi}, v));
        const double s = dpi / 300.0;
        const double vertices[6][2] = {{140, 100}, {110, 151.96}, {50, 151.96}, {20, 100}, {50, 48.04}, {110, 48.04}};
        ASSERT_EQ(6u, v.vectors.size()) << dpi << "\n" << describe(v.vectors);
        for (const Vector& side : v.vectors) {
            EXPECT_EQ(Vector::Line, side.kind) << dpi;
            for (const BasicPoint<int>& end : {side.centre.first, side.centre.second}) {
                double best = 1e9;
                for (const auto& p : vertices)
                    best = std::min(best, near(end, p[0] * s, p[1] * s));
                EXPECT_LE(best, 3.0) << dpi << "\n" << describe(v.vectors);
            }
        }
    }
}

// A cage drawn flat, a long bond passing over a short one: every vector is
// a line of the drawing's width, lying along one of its bonds. A border cut
// where a bond meets another must stay on its contour, or the border's
// walk runs round the whole drawing and makes a bond a wide wedge.
TEST(CcxVectorizer, CageGivesLinesAlongItsBonds)
{
    const double bonds[12][4] = {
        {30.7, 106.8, 81.1, 139.6}, {81.1, 139.6, 134.6, 112.3},  {134.6, 112.3, 137.8, 52.3},
        {137.8, 52.3, 87.4, 19.6},  {87.4, 19.6, 33.9, 46.9},     {87.4, 19.6, 50.6, 146.1},
        {50.6, 146.1, 77.9, 199.6}, {77.9, 199.6, 27.5, 166.8},   {77.9, 199.6, 131.4, 172.3},
        {33.9, 46.9, 30.7, 106.8},  {27.5, 166.8, 30.7, 106.8},   {131.4, 172.3, 134.6, 112.3},
    };
    for (int dpi : kResolutions) {
        Vectorised v;
        ASSERT_TRUE(load({"cage", dpi}, v));
        const double s = dpi / 300.0;
        ASSERT_GE(v.vectors.size(), 12u) << dpi << "\n" << describe(v.vectors);
        for (const Vector& piece : v.vectors) {
            EXPECT_EQ(Vector::Line, piece.kind) << dpi << "\n" << describe(v.vectors);
            EXPECT_LE(piece.width, std::max(3.0, 3 * s)) << dpi << "\n" << describe(v.vectors);
            // Both ends within 3 px of one bond's axis.
            bool along = false;
            for (const auto& b : bonds) {
                const double ax = b[0] * s, ay = b[1] * s, bx = b[2] * s, by = b[3] * s;
                const double length = std::hypot(bx - ax, by - ay);
                auto off = [&](const BasicPoint<int>& p) {
                    return std::fabs((p.x - ax) * (by - ay) - (p.y - ay) * (bx - ax)) / length;
                };
                along = along || (off(piece.centre.first) <= 3 && off(piece.centre.second) <= 3);
            }
            EXPECT_TRUE(along) << dpi << "\n" << describe(v.vectors);
        }
    }
}

TEST(CcxVectorizer, StemSplitsTheBarAtTheJunction)
{
    for (int dpi : kResolutions) {
        Vectorised v;
        ASSERT_TRUE(load({"tee", dpi}, v));
        const double s = dpi / 300.0;
        ASSERT_EQ(3u, v.vectors.size()) << dpi << "\n" << describe(v.vectors);
        const double jx = 80 * s, jy = 41.5 * s;
        int pieces = 0, stems = 0;
        for (const Vector& piece : v.vectors) {
            const bool horizontal = std::abs(piece.centre.first.y - piece.centre.second.y) <= 2;
            const double d = std::min(near(piece.centre.first, jx, jy), near(piece.centre.second, jx, jy));
            if (horizontal) {
                ++pieces;
                EXPECT_LE(d, 3.0) << dpi << "\n" << describe(v.vectors);
            } else {
                ++stems;
                EXPECT_LE(d, 3.0 + 1.5 * s) << dpi << "\n" << describe(v.vectors);
            }
        }
        EXPECT_EQ(2, pieces) << dpi;
        EXPECT_EQ(1, stems) << dpi;
    }
}

TEST(CcxVectorizer, DotGivesOneVectorAtItsCentre)
{
    for (int dpi : kResolutions) {
        Vectorised v;
        ASSERT_TRUE(load({"dot", dpi}, v));
        const double s = dpi / 300.0;
        const double side = std::max(2.0, 3 * s);
        ASSERT_EQ(1u, v.vectors.size()) << dpi << "\n" << describe(v.vectors);
        const Vector& dot = v.vectors[0];
        const double cx = 20 * s + side / 2, cy = 20 * s + side / 2;
        EXPECT_LE(near(dot.centre.first, cx, cy), 2.0) << dpi << "\n" << describe(v.vectors);
        EXPECT_LE(near(dot.centre.second, cx, cy), 2.0) << dpi << "\n" << describe(v.vectors);
    }
}

TEST(CcxVectorizer, ArrowBecomesOneArrowVector)
{
    for (int dpi : kResolutions) {
        Vectorised v;
        ASSERT_TRUE(load({"arrow", dpi}, v));
        const double s = dpi / 300.0;
        ASSERT_EQ(1u, v.vectors.size()) << dpi << "\n" << describe(v.vectors);
        const Vector& arrow = v.vectors[0];
        EXPECT_TRUE(arrow.kind == Vector::ArrowBeyond || arrow.kind == Vector::ArrowOther)
            << dpi << "\n" << describe(v.vectors);
        const double tail = std::min(near(arrow.centre.first, 20 * s, 40 * s), near(arrow.centre.second, 20 * s, 40 * s));
        const double tip = std::min(near(arrow.centre.first, 350 * s, 40 * s), near(arrow.centre.second, 350 * s, 40 * s));
        EXPECT_LE(tail, 4.0) << dpi << "\n" << describe(v.vectors);
        EXPECT_LE(tip, 3.0) << dpi << "\n" << describe(v.vectors);
    }
}

TEST(CcxVectorizer, WaveGivesLinePiecesAlongItsLength)
{
    // The wavy-bond builder takes a component of at least four line pieces
    // lying on the wave. Drawings give waves at 300 dpi; at 150 dpi the half
    // circles are 2 px high under a 2-px stroke and no longer a wave.
    for (int dpi : {300}) {
        Vectorised v;
        ASSERT_TRUE(load({"wave", dpi}, v));
        const double s = dpi / 300.0;
        const double x1 = 20 * s, y1 = 60 * s;
        const double x2 = (20 + 60 * std::cos(M_PI / 6)) * s, y2 = (60 - 60 * std::sin(M_PI / 6)) * s;
        const double length = std::hypot(x2 - x1, y2 - y1);
        const double ux = (x2 - x1) / length, uy = (y2 - y1) / length;
        // Offset across the axis and position along it.
        auto across = [&](const BasicPoint<int>& p) { return std::fabs((p.x - x1) * uy - (p.y - y1) * ux); };
        auto along = [&](const BasicPoint<int>& p) { return (p.x - x1) * ux + (p.y - y1) * uy; };
        std::vector<std::pair<double, double>> spans;
        for (const Vector& piece : v.vectors) {
            EXPECT_LE(across(piece.centre.first), (4.29 + 1) * s + 1) << dpi << "\n" << describe(v.vectors);
            EXPECT_LE(across(piece.centre.second), (4.29 + 1) * s + 1) << dpi << "\n" << describe(v.vectors);
            const double a = along(piece.centre.first), b = along(piece.centre.second);
            if (piece.kind == Vector::Line)
                spans.push_back({std::min(a, b), std::max(a, b)});
        }
        EXPECT_GE(spans.size(), 4u) << dpi << "\n" << describe(v.vectors);
        std::sort(spans.begin(), spans.end());
        double covered = 0, reach = -length;
        for (const auto& span : spans) {
            covered += std::max(0.0, span.second - std::max(span.first, reach));
            reach = std::max(reach, span.second);
        }
        EXPECT_GE(covered, length / 2) << dpi << "\n" << describe(v.vectors);
    }
}

TEST(CcxVectorizer, RandomBlobsEndWithoutFault)
{
    // 10 000 blobs of random strokes, squares and specks, 8 to a page, each
    // vectorised, fixed and offered to the arrow test; each page in time.
    unsigned state = 12345;
    auto next = [&](int n) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % static_cast<unsigned>(n));
    };
    int vectors = 0;
    for (int pageIndex = 0; pageIndex < 1250; ++pageIndex) {
        Bitmap page;
        page.init(200, 100);
        for (int blob = 0; blob < 8; ++blob) {
            const int cx = 12 + (blob % 4) * 48, cy = 12 + (blob / 4) * 48;
            const int strokes = 1 + next(4);
            for (int k = 0; k < strokes; ++k) {
                const int x1 = cx + next(36), y1 = cy + next(36), x2 = cx + next(36), y2 = cy + next(36);
                const int width = 1 + next(5);
                for (int t = 0; t <= 40; ++t)
                    for (int w = 0; w < width; ++w)
                        for (int h = 0; h < width; ++h)
                            page.draw_pixel(x1 + (x2 - x1) * t / 40 + w, y1 + (y2 - y1) * t / 40 + h, 0x000000);
            }
            for (int speck = next(6); speck > 0; --speck)
                page.draw_pixel(cx + next(40), cy + next(40), 0x000000);
        }
        Vectorised v;
        const auto start = std::chrono::steady_clock::now();
        vectorise(page, 300, v);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took.count(), 1.0) << pageIndex;
        vectors += static_cast<int>(v.vectors.size());
        for (const Vector& vector : v.vectors) {
            ASSERT_GE(vector.width, 0) << pageIndex;
            ASSERT_GE(vector.score, 0) << pageIndex;
        }
    }
    EXPECT_GT(vectors, 0);
}

namespace {

// The section graph as text: every node's section and status, and its
// edges by target position and label.
std::string describeGraph(const Vectorizers::SectionGraph& graph)
{
    std::vector<Vectorizers::SectionGraphNode> nodes;
    for (Vectorizers::SectionGraphNode n = graph.FirstNode(); !n.Null(); graph.Next(n))
        nodes.push_back(n);
    std::ostringstream text;
    for (Vectorizers::SectionGraphNode n : nodes) {
        const Vectorizers::Section& s = n.Value().section;
        text << s.first.x << "," << s.first.y << "-" << s.second.x << "," << s.second.y << " " << n.GetStatus();
        for (Vectorizers::SectionGraphEdge e = n.FirstEdge(); !e.Null(); n.NextEdge(e))
            text << " >" << (std::find(nodes.begin(), nodes.end(), e.ToNode()) - nodes.begin()) << ":" << e.Label();
        text << "\n";
    }
    return text.str();
}

} // namespace

// Scribbles of crossing strokes make components of hundreds of fractions
// with isolated ones among them, and the clean-up merges and cuts around
// them. Looking for an isolated fraction's partner only among the earlier
// nodes near it gives the graph and the vectors of the walk over all
// earlier nodes, with far fewer pair tests.
TEST(CcxVectorizer, IsolatedFractionsFindThePartnersOfTheFullWalk)
{
    struct Case {
        unsigned seed;
        int strokes;
        int maxWidth;
    };
    const Case cases[] = {{7u, 1200, 1}, {8u, 1400, 2}, {9u, 1600, 1}};
    for (const Case& c : cases) {
        unsigned state = c.seed;
        auto next = [&](int n) {
            state = state * 1103515245u + 12345u;
            return static_cast<int>((state >> 16) % static_cast<unsigned>(n));
        };
        Bitmap page;
        page.init(400, 300);
        for (int k = 0; k < c.strokes; ++k) {
            const int x1 = 10 + next(360), y1 = 10 + next(260);
            const int x2 = x1 + next(41) - 20, y2 = y1 + next(41) - 20;
            const int width = 1 + next(c.maxWidth);
            for (int t = 0; t <= 40; ++t)
                for (int w = 0; w < width; ++w)
                    for (int h = 0; h < width; ++h)
                        page.draw_pixel(x1 + (x2 - x1) * t / 40 + w, y1 + (y2 - y1) * t / 40 + h, 0x000000);
        }
        page.setResolution(300);
        Image::CcxImage image;
        image.Init(&page);
        Image::CcxExtractor extractor;
        extractor.extract(&page, &image);
        for (int i = 0; i < image.componentCount(); ++i) {
            CCX* component = image.getCcxAt(i);
            component->regionKind = 1;
            image.move(component, Image::Lines);
        }
        Image::CcxImageMetricsMeta::configure(&image);
        long long nearTests = 0, scanTests = 0;
        int bigComponents = 0;
        for (int i = 0; i < image.componentCount(); ++i) {
            CCX* component = image.getCcxAt(i);
            component->vectorize(&image, true);
            ASSERT_TRUE(component->vectorData);
            Vectorizers::SectionGraph& graph = component->vectorData->sectionGraph;
            if (graph.NumOfNodes() >= 64)
                ++bigComponents;
            const std::string nearGraph = describeGraph(graph);
            const std::string nearVectors = describe({component->vectors().begin(), component->vectors().end()});
            nearTests += graph.isolatedPairTests();
            graph.setIsolatedSearchByScan(true);
            component->vectorize(&image, true);
            scanTests += graph.isolatedPairTests();
            EXPECT_EQ(nearGraph, describeGraph(graph)) << c.seed << " component " << i;
            EXPECT_EQ(nearVectors, describe({component->vectors().begin(), component->vectors().end()}))
                << c.seed << " component " << i;
        }
        EXPECT_GT(bigComponents, 0) << c.seed;
        EXPECT_GT(scanTests, 10000) << c.seed;
        EXPECT_LT(nearTests * 5, scanTests) << c.seed;
        Image::CcxImageMetricsMeta::reset();
    }
}
