// Bench of the component vectoriser on rendered drawings with their truth.
//
//   vectoriser dump <image> [<image>...]
//   vectoriser score [--misses] [--max-seconds S] [--parameters FILE] [--min STYLE:FOUND:PRECISION:WEDGES]...
//                    <image> [<image>...]
//   vectoriser calibrate [--seed N] [--budget N] --parameters FILE --constants FILE --generator SCRIPT
//                        [--line-table FILE --curve-table FILE] <image> [<image>...]
//
// Every image needs <name>.json (truth) and <name>.cc.tsv (truth components)
// beside it. The components are extracted, each is put where a perfect
// classification would put it (by the class of the truth component its box
// matches: char group 0, bond 4, hash 2, mixed 5, noise 1, all in a
// graphical region), then vectorised as the page extraction does and
// arrows formed, at the parameter file's resolution whatever the drawing's.
//
// dump prints one line per vector: image, component, kind, x1 y1 x2 y2,
// width, score, free-start and free-end flags.
// score prints, by set folder, style and the drawing's resolution, the share
// of truth bond segments found, the precision of the bond components' vectors, the share
// of wedges found the right way round, the share of wavy bonds given as
// line pieces (at least four kind-1 vectors on the wave, covering half its
// length, as the wavy-bond builder needs them) with the mean pieces per wave, and the
// vectorising time per image (mean, median and slowest).
// --misses lists the segments and waves not found on standard error.
// --parameters sets the tuning values of a parameter file over the data
// folder's.
// It fails when a drawing takes longer than --max-seconds, or when a style
// named by --min falls below its percentages (or has no image).
// calibrate searches the tuning values on the images and rewrites the
// parameters and score-table constants files (see Calibration below).

#include <gdk-pixbuf/gdk-pixbuf.h>

#define BOOST_BIND_GLOBAL_PLACEHOLDERS
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "batch/imageanalysis/Bitmap.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxExtractor.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/imageanalysis/CcxImageMetricsMeta.h"
#include "batch/settings/AppSettings.h"
#include "batch/settings/Parameters.h"
#include "batch/vectorisation/Vectorizers.h"

using Vectorizers::Vector;

namespace {

struct Box {
    int x0, y0, x1, y1;
};

struct TruthComponent {
    Box box;
    std::string cls;
};

struct Segment {
    double x1, y1, x2, y2;
    bool wedge;
    double length() const { return std::hypot(x2 - x1, y2 - y1); }
};

// A wavy bond's drawn centre line.
struct Wave {
    std::vector<std::pair<double, double>> points;
};

struct Found {
    int component;
    std::string cls;
    Vector vector;
};

double iou(const Box& a, const Box& b)
{
    const int w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0) + 1;
    const int h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0) + 1;
    if (w <= 0 || h <= 0)
        return 0;
    const double inter = static_cast<double>(w) * h;
    const double area = static_cast<double>(a.x1 - a.x0 + 1) * (a.y1 - a.y0 + 1) +
                        static_cast<double>(b.x1 - b.x0 + 1) * (b.y1 - b.y0 + 1) - inter;
    return inter / area;
}

std::string stemOf(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    const std::string dir = path.substr(0, slash);
    const size_t up = dir.rfind('/');
    return up == std::string::npos ? dir : dir.substr(up + 1);
}

std::vector<TruthComponent> readComponents(const std::string& path)
{
    std::vector<TruthComponent> rows;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        TruthComponent row;
        int pixels = 0;
        if (fields >> row.box.x0 >> row.box.y0 >> row.box.x1 >> row.box.y1 >> pixels >> row.cls)
            rows.push_back(row);
    }
    return rows;
}

// Ink where a channel is below half.
bool loadImage(const std::string& path, Bitmap& page)
{
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (!pixbuf) {
        if (error)
            g_error_free(error);
        return false;
    }
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    page.init(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const guchar* p = pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * channels;
            const bool ink = channels >= 3 ? (p[0] < 128 || p[1] < 128 || p[2] < 128) : p[0] < 128;
            if (ink)
                page.draw_pixel(x, y, 0x000000);
        }
    g_object_unref(pixbuf);
    return true;
}

int groupOf(const std::string& cls)
{
    if (cls == "char")
        return Image::Characters;
    if (cls == "bond")
        return Image::Lines;
    if (cls == "hash")
        return Image::SmallDashes;
    if (cls == "mixed")
        return Image::Graphics;
    return Image::NoiseObjects;
}

struct ImageRun {
    std::vector<Found> vectors;
    double seconds = 0;
};

std::vector<Segment> truthSegments(const boost::property_tree::ptree& truth);
std::vector<Wave> truthWaves(const boost::property_tree::ptree& truth);

// A drawing read, extracted and placed by its truth, ready to be vectorised
// as often as asked: calibration runs every candidate on the same
// components.
struct PlacedImage {
    std::string path;
    std::string group; // set folder, style and resolution, tab-separated
    std::string style;
    int dpi = 300;
    Bitmap page;
    Image::CcxImage image;
    std::vector<std::string> classes;
    std::vector<Segment> segments;
    std::vector<Wave> waves;
};

std::unique_ptr<PlacedImage> placeImage(const std::string& path)
{
    auto placed = std::make_unique<PlacedImage>();
    placed->path = path;
    const std::string stem = stemOf(path);
    boost::property_tree::ptree truth;
    try {
        boost::property_tree::read_json(stem + ".json", truth);
        placed->segments = truthSegments(truth);
        placed->waves = truthWaves(truth);
    } catch (const std::exception&) {
        return nullptr;
    }
    placed->dpi = truth.get<int>("dpi", 300);
    placed->style = truth.get<std::string>("style", "");
    placed->group = folderOf(path) + "\t" + placed->style + "\t" + std::to_string(placed->dpi);
    const std::vector<TruthComponent> rows = readComponents(stem + ".cc.tsv");
    Bitmap& page = placed->page;
    if (!loadImage(path, page))
        return nullptr;
    Image::CcxImage& image = placed->image;
    image.Init(&page);
    Image::CcxExtractor extractor;
    extractor.extract(&page, &image);
    std::vector<std::string>& classes = placed->classes;
    classes.assign(image.componentCount(), "noise");
    std::vector<bool> used(rows.size(), false);
    for (int i = 0; i < image.componentCount(); ++i) {
        CCX* c = image.getCcxAt(i);
        const Box box{c->xmin, c->ymin, c->xmin + c->width - 1, c->ymin + c->height - 1};
        double best = 0;
        int match = -1;
        for (size_t k = 0; k < rows.size(); ++k) {
            if (used[k])
                continue;
            const double value = iou(rows[k].box, box);
            if (value > best) {
                best = value;
                match = static_cast<int>(k);
            }
        }
        if (match >= 0 && best >= 0.5) {
            used[match] = true;
            classes[i] = rows[match].cls;
        }
        c->regionKind = 1;
        image.move(c, static_cast<Image::CcxGroupId>(groupOf(classes[i])));
    }
    return placed;
}

// Vectorises every component and forms arrows at the parameter file's
// resolution, as the program does whatever the drawing's.
ImageRun vectorise(PlacedImage& placed)
{
    ImageRun run;
    Image::CcxImage& image = placed.image;
    Image::CcxImageMetricsMeta::configure(&image);
    const auto start = std::chrono::steady_clock::now();
    image.vectorize(static_cast<Image::CcxGroupMask>(0x3FFFF), false);
    image.RearrangeVectors(nullptr);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (int i = 0; i < image.componentCount(); ++i)
        for (const Vector& v : image.getCcxAt(i)->vectors())
            run.vectors.push_back({i, placed.classes[i], v});
    Image::CcxImageMetricsMeta::reset();
    return run;
}

double pointDistance(double x, double y, double px, double py)
{
    return std::hypot(x - px, y - py);
}

// Throws boost::property_tree::ptree_error when the bonds are missing.
std::vector<Segment> truthSegments(const boost::property_tree::ptree& truth)
{
    std::vector<Segment> out;
    for (const auto& b : truth.get_child("bonds")) {
        const std::string stereo = b.second.get<std::string>("stereo", "none");
        std::vector<std::vector<double>> segs;
        for (const auto& s : b.second.get_child("segments")) {
            std::vector<double> v;
            for (const auto& x : s.second)
                v.push_back(std::strtod(x.second.data().c_str(), nullptr));
            if (v.size() == 4)
                segs.push_back(v);
        }
        if (stereo == "wedge" && segs.size() == 3) {
            // Tip to the middle of the wide side.
            out.push_back({segs[0][0], segs[0][1], (segs[1][0] + segs[1][2]) / 2, (segs[1][1] + segs[1][3]) / 2, true});
        } else if (stereo == "none") {
            // A line drawn in two colours comes as two halves: one segment.
            std::vector<Segment> lines;
            for (const auto& v : segs) {
                Segment next{v[0], v[1], v[2], v[3], false};
                if (!lines.empty()) {
                    Segment& last = lines.back();
                    const double turn = std::fabs(std::atan2(last.y2 - last.y1, last.x2 - last.x1) -
                                                  std::atan2(next.y2 - next.y1, next.x2 - next.x1));
                    if (pointDistance(last.x2, last.y2, next.x1, next.y1) < 0.5 && (turn < 0.05 || turn > 2 * M_PI - 0.05)) {
                        last.x2 = next.x2;
                        last.y2 = next.y2;
                        continue;
                    }
                }
                lines.push_back(next);
            }
            out.insert(out.end(), lines.begin(), lines.end());
        }
    }
    return out;
}

// Throws boost::property_tree::ptree_error when the bonds are missing.
std::vector<Wave> truthWaves(const boost::property_tree::ptree& truth)
{
    std::vector<Wave> out;
    for (const auto& b : truth.get_child("bonds")) {
        if (b.second.get<std::string>("stereo", "none") != "wavy")
            continue;
        Wave wave;
        for (const auto& s : b.second.get_child("segments")) {
            std::vector<double> v;
            for (const auto& x : s.second)
                v.push_back(std::strtod(x.second.data().c_str(), nullptr));
            if (v.size() != 4)
                continue;
            if (wave.points.empty())
                wave.points.push_back({v[0], v[1]});
            wave.points.push_back({v[2], v[3]});
        }
        if (wave.points.size() >= 2)
            out.push_back(wave);
    }
    return out;
}

// Distance of p from the segment (not its line).
double segmentDistance(const Segment& s, double px, double py)
{
    const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((px - s.x1) * dx + (py - s.y1) * dy) / l2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    return pointDistance(s.x1 + t * dx, s.y1 + t * dy, px, py);
}

// Distance of p from a wave's centre line.
double waveDistance(const Wave& w, double px, double py)
{
    double best = HUGE_VAL;
    for (size_t k = 1; k < w.points.size(); ++k) {
        const Segment s{w.points[k - 1].first, w.points[k - 1].second, w.points[k].first, w.points[k].second, false};
        best = std::min(best, segmentDistance(s, px, py));
    }
    return best;
}

// How near a wave's centre line a piece's ends lie.
const double kWaveTolerancePx = 2;
// The fewest pieces the wavy-bond builder takes from a component.
const int kLeastWavePieces = 4;
// The least share of a wave's length its pieces must cover.
const double kLeastWaveCover = 0.5;

struct Totals {
    int segments = 0, found = 0, wedges = 0, wedgesRight = 0, vectors = 0, onTruth = 0, images = 0;
    int waves = 0, wavesPieced = 0, wavePieces = 0;
    double seconds = 0, slowest = 0;
    std::vector<double> times; // seconds per image
};

// With misses set, each truth segment not found, or wedge found the wrong
// way round, is printed to standard error.
void scoreImage(const PlacedImage& placed, const ImageRun& run, Totals& t, bool misses = false)
{
    const std::vector<Segment>& segments = placed.segments;
    t.images += 1;
    t.seconds += run.seconds;
    t.slowest = std::max(t.slowest, run.seconds);
    t.times.push_back(run.seconds);
    for (const Segment& s : segments) {
        const double tol = std::max(2.0, 0.1 * s.length());
        t.segments += 1;
        if (s.wedge)
            t.wedges += 1;
        bool found = false, right = false;
        // Pieces lying along the segment, in order along it.
        std::vector<std::pair<double, double>> spans;
        for (const Found& f : run.vectors) {
            const Vector& v = f.vector;
            const double ax = v.centre.first.x, ay = v.centre.first.y;
            const double bx = v.centre.second.x, by = v.centre.second.y;
            const bool direct = pointDistance(ax, ay, s.x1, s.y1) <= tol && pointDistance(bx, by, s.x2, s.y2) <= tol;
            const bool reversed = pointDistance(ax, ay, s.x2, s.y2) <= tol && pointDistance(bx, by, s.x1, s.y1) <= tol;
            if (s.wedge) {
                if ((v.kind == Vector::WedgeFirst || v.kind == Vector::WedgeSecond) && (direct || reversed)) {
                    found = true;
                    // The wide end sits at the segment's second point.
                    const bool wideAtSecond = v.kind == Vector::WedgeSecond;
                    if ((direct && wideAtSecond) || (reversed && !wideAtSecond))
                        right = true;
                }
                continue;
            }
            if (v.kind != Vector::Line)
                continue;
            if (direct || reversed) {
                found = true;
                break;
            }
            if (segmentDistance(s, ax, ay) <= tol && segmentDistance(s, bx, by) <= tol) {
                const double dx = s.x2 - s.x1, dy = s.y2 - s.y1, l = s.length();
                double u = ((ax - s.x1) * dx + (ay - s.y1) * dy) / l;
                double w = ((bx - s.x1) * dx + (by - s.y1) * dy) / l;
                if (u > w)
                    std::swap(u, w);
                spans.push_back({u, w});
            }
        }
        if (!found && !s.wedge && spans.size() > 1) {
            std::sort(spans.begin(), spans.end());
            double reach = spans[0].second;
            bool joined = spans[0].first <= tol;
            for (size_t k = 1; k < spans.size() && joined; ++k) {
                if (spans[k].first > reach + tol)
                    joined = false;
                reach = std::max(reach, spans[k].second);
            }
            found = joined && reach >= s.length() - tol;
        }
        t.found += found;
        t.wedgesRight += right;
        if (misses && (!found || (s.wedge && !right)))
            std::fprintf(stderr, "%s\t%s\t%.1f %.1f %.1f %.1f\n", placed.path.c_str(),
                         !found ? "missed" : "wedge wrong way", s.x1, s.y1, s.x2, s.y2);
    }
    for (const Wave& w : placed.waves) {
        t.waves += 1;
        // Line pieces on the wave, as spans along the line between its ends.
        const Segment axis{w.points.front().first, w.points.front().second, w.points.back().first,
                           w.points.back().second, false};
        const double length = std::max(1.0, axis.length());
        const double dx = (axis.x2 - axis.x1) / length, dy = (axis.y2 - axis.y1) / length;
        std::vector<std::pair<double, double>> spans;
        for (const Found& f : run.vectors) {
            const Vector& v = f.vector;
            const double ax = v.centre.first.x, ay = v.centre.first.y;
            const double bx = v.centre.second.x, by = v.centre.second.y;
            if (v.kind != Vector::Line || waveDistance(w, ax, ay) > kWaveTolerancePx ||
                waveDistance(w, bx, by) > kWaveTolerancePx)
                continue;
            const double u = (ax - axis.x1) * dx + (ay - axis.y1) * dy;
            const double e = (bx - axis.x1) * dx + (by - axis.y1) * dy;
            spans.push_back({std::min(u, e), std::max(u, e)});
        }
        t.wavePieces += static_cast<int>(spans.size());
        // The builder joins neighbouring pieces across the gaps a curve
        // leaves; it needs pieces along most of the wave.
        bool joined = static_cast<int>(spans.size()) >= kLeastWavePieces;
        if (joined) {
            std::sort(spans.begin(), spans.end());
            double covered = 0, reach = -HUGE_VAL;
            for (const auto& span : spans) {
                const double from = std::max(span.first, reach);
                if (span.second > from)
                    covered += span.second - from;
                reach = std::max(reach, span.second);
            }
            joined = covered >= kLeastWaveCover * length;
        }
        t.wavesPieced += joined;
        if (misses && !joined)
            std::fprintf(stderr, "%s\twave in %zu pieces\t%.1f %.1f %.1f %.1f\n", placed.path.c_str(), spans.size(),
                         axis.x1, axis.y1, axis.x2, axis.y2);
    }
    for (const Found& f : run.vectors) {
        if (f.cls != "bond")
            continue;
        t.vectors += 1;
        const Vector& v = f.vector;
        bool on = false;
        for (const Segment& s : segments) {
            const double tol = std::max(2.0, 0.1 * s.length());
            if (segmentDistance(s, v.centre.first.x, v.centre.first.y) <= tol &&
                segmentDistance(s, v.centre.second.x, v.centre.second.y) <= tol) {
                on = true;
                break;
            }
        }
        for (size_t k = 0; k < placed.waves.size() && !on; ++k)
            on = waveDistance(placed.waves[k], v.centre.first.x, v.centre.first.y) <= kWaveTolerancePx &&
                 waveDistance(placed.waves[k], v.centre.second.x, v.centre.second.y) <= kWaveTolerancePx;
        t.onTruth += on;
    }
}

// The middle time, or the mean of the two middle ones.
double medianSeconds(std::vector<double> times)
{
    if (times.empty())
        return 0;
    std::sort(times.begin(), times.end());
    const size_t half = times.size() / 2;
    return times.size() % 2 ? times[half] : (times[half - 1] + times[half]) / 2;
}

double share(int part, int whole)
{
    return whole > 0 ? 100.0 * part / whole : 100.0;
}

int usage()
{
    std::cerr << "usage: vectoriser dump <image>...\n"
                 "       vectoriser score [--misses] [--max-seconds S] [--parameters FILE] [--min STYLE:FOUND:PRECISION:WEDGES]...\n"
                 "                  <image>...\n"
                 "       vectoriser calibrate [--seed N] [--budget N] --parameters FILE --constants FILE\n"
                 "                  --generator SCRIPT [--line-table FILE --curve-table FILE] <image>...\n";
    return 64;
}

// Least percentages a style must reach.
struct Floor {
    double found = 0, precision = 0, wedgesRight = 0;
    bool seen = false;
};

bool parseFloor(const std::string& text, std::map<std::string, Floor>& floors)
{
    std::istringstream in(text);
    std::string style, found, precision, wedges;
    if (!std::getline(in, style, ':') || !std::getline(in, found, ':') || !std::getline(in, precision, ':') ||
        !std::getline(in, wedges) || style.empty())
        return false;
    char* end = nullptr;
    Floor floor;
    floor.found = std::strtod(found.c_str(), &end);
    if (*end)
        return false;
    floor.precision = std::strtod(precision.c_str(), &end);
    if (*end)
        return false;
    floor.wedgesRight = std::strtod(wedges.c_str(), &end);
    if (*end)
        return false;
    floors[style] = floor;
    return true;
}

} // namespace

// The shares of one group: found, precision, wedges right and waves
// pieced, in percent.
struct Shares {
    double found, precision, wedgesRight, wavesPieced;
};

Shares sharesOf(const Totals& t)
{
    return {share(t.found, t.segments), share(t.onTruth, t.vectors), share(t.wedgesRight, t.wedges),
            share(t.wavesPieced, t.waves)};
}

// Calibration: a seeded local search over the subsystem's tuning
// parameters and the score tables' constants on the given (tune) drawings.
// The objective is the mean, over the groups (set, style, resolution), of
// the mean of found, precision, wedges right and waves pieced.
struct Knob {
    const char* name;
    int least, most, step;
    bool constant; // of the score tables' constants file
};

// The tuning parameters with a calibration range in Parameters.def, in
// its order, then the score tables' constants. Not varied there:
// ImageResolution (lengths are given for 300 dpi), MaxLineScoreMargin (set
// at run time), WedgeCorrectionRatio and WedgeCorrectionLength (read by
// nothing), and the values that fix the scales the others are given on:
// MinLineLength and StraightFractionLength (the score unit of 8 px), the
// arrow-head percentages (the head's geometry). StraightFractionScore2 stays
// at 10 or above: below, the square end of a stroke (4 px at 300 dpi) and a
// dot's sides become lines.
std::vector<Knob> makeKnobs()
{
    std::vector<Knob> knobs;
    size_t count = 0;
    const Talvo::Utils::ParamInfo* declared = Talvo::Utils::Parameters::declared(count);
    for (size_t i = 0; i < count; ++i)
        if (declared[i].step > 0)
            knobs.push_back({declared[i].name, declared[i].least, declared[i].most, declared[i].step, false});
    // Not varied: LineLengthWeight (a side of one unit scores 20, of five
    // units 100) and the tables' sizes.
    knobs.push_back({"LineErrorWeight", 0, 30, 1, true}); // per pixel of the level's error
    // A polygon side as long as a bond (60 px at 300 dpi) stays below the
    // cap, or a corner-cutting coarse side ties with the two it replaces.
    knobs.push_back({"LineMaxScore", 160, 400, 20, true});
    knobs.push_back({"CurveLengthWeight", 1, 6, 1, true});
    knobs.push_back({"CurveMaxScore", 400, 1600, 100, true});
    return knobs;
}
const std::vector<Knob> kKnobs = makeKnobs();
const size_t kKnobCount = kKnobs.size();

typedef std::vector<int> Setting; // one value per knob

// The orders the files' readers need.
bool settingHolds(const Setting& s, const std::map<std::string, int>& others)
{
    auto value = [&](const char* name) {
        for (size_t k = 0; k < kKnobCount; ++k)
            if (std::string(kKnobs[k].name) == name)
                return s[k];
        auto it = others.find(name);
        return it == others.end() ? 0 : it->second;
    };
    return value("ContourPolygonStartingError") < value("ContourPolygonMaxError") &&
           value("StraightFractionScore1") > value("StraightFractionScore2");
}

bool readText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

bool writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

// "Name = value" lines of a parameters or constants file, by name.
std::map<std::string, int> readValues(const std::string& text)
{
    std::map<std::string, int> values;
    std::istringstream in(text);
    std::string line, name, value;
    while (std::getline(in, line))
        if (Talvo::Utils::Parameters::parseLine(line.c_str(), name, value) && !value.empty())
            values[name] = Talvo::Utils::Parameters::parseValue(value);
    return values;
}

// The text with the knobs of one file set to the setting; each such line
// keeps its description and gains the note. Other lines stay as they are.
std::string rewriteValues(const std::string& text, const Setting& setting, bool constants, const std::string& note)
{
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line)) {
        std::string name, value;
        size_t k = kKnobCount;
        if (Talvo::Utils::Parameters::parseLine(line.c_str(), name, value))
            for (k = 0; k < kKnobCount; ++k)
                if (kKnobs[k].constant == constants && name == kKnobs[k].name)
                    break;
        if (k == kKnobCount) {
            out += line + "\n";
            continue;
        }
        const size_t hash = line.find('#');
        std::string description = hash == std::string::npos ? "" : line.substr(hash + 1);
        description.erase(0, description.find_first_not_of(' '));
        // An earlier note or a "provisional ...:" tag gives way to the new note.
        const size_t earlier = description.compare(0, 1, "[") == 0 ? 0 : description.find(" [");
        if (earlier != std::string::npos)
            description.erase(earlier);
        if (description.compare(0, 11, "provisional") == 0) {
            const size_t colon = description.find(": ");
            description = colon == std::string::npos ? "" : description.substr(colon + 2);
        }
        std::string head = name + " = " + std::to_string(setting[k]);
        const size_t column = hash == std::string::npos ? 34 : std::max<size_t>(hash, 34);
        head.resize(std::max(column, head.size() + 1), ' ');
        out += head + "# " + (description.empty() ? "" : description + " ") + "[" + note + "]\n";
    }
    return out;
}

class Calibration {
public:
    Calibration(std::vector<std::unique_ptr<PlacedImage>>& images, const std::string& constantsText,
                const std::string& generator, const std::string& folder)
        : mImages(images), mConstantsText(constantsText), mGenerator(generator), mFolder(folder)
    {
    }

    // The objective of a setting; -1 when its score tables cannot be made.
    double evaluate(const Setting& setting)
    {
        Talvo::Utils::Parameters& parameters = *Talvo::Utils::ParametersFactory::create();
        for (size_t k = 0; k < kKnobCount; ++k)
            if (!kKnobs[k].constant)
                parameters.setParameter(kKnobs[k].name, setting[k]);
        if (!installTables(setting))
            return -1;
        std::map<std::string, Totals> byGroup;
        for (auto& placed : mImages)
            scoreImage(*placed, vectorise(*placed), byGroup[placed->group]);
        double sum = 0;
        for (const auto& entry : byGroup) {
            const Shares s = sharesOf(entry.second);
            sum += (s.found + s.precision + s.wedgesRight + s.wavesPieced) / 4;
        }
        return byGroup.empty() ? 0 : sum / byGroup.size();
    }

private:
    // Writes the constants, runs the generator and swaps its tables into
    // the parameters; kept while the constants do not change.
    bool installTables(const Setting& setting)
    {
        Setting constants;
        for (size_t k = 0; k < kKnobCount; ++k)
            if (kKnobs[k].constant)
                constants.push_back(setting[k]);
        if (constants == mInstalled)
            return true;
        const std::string source = mFolder + "/score-tables.txt";
        const std::string line = mFolder + "/ScoreTable_Line.txt";
        const std::string curve = mFolder + "/ScoreTable_Curve.txt";
        if (!writeText(source, rewriteValues(mConstantsText, setting, true, "candidate")))
            return false;
        const std::string command = "python3 '" + mGenerator + "' '" + source + "' '" + line + "' '" + curve + "'";
        if (std::system(command.c_str()) != 0)
            return false;
        Talvo::Utils::Parameters& parameters = *Talvo::Utils::ParametersFactory::create();
        IntTable lineTable, curveTable;
        if (!lineTable.Load(line.c_str()) || !curveTable.Load(curve.c_str()))
            return false;
        parameters.mLineScoreTable = lineTable;
        parameters.mCurveScoreTable = curveTable;
        mInstalled = constants;
        return true;
    }

    std::vector<std::unique_ptr<PlacedImage>>& mImages;
    const std::string mConstantsText;
    const std::string mGenerator;
    const std::string mFolder;
    Setting mInstalled;
};

struct CalibrateOptions {
    unsigned seed = 1;
    int budget = 100;
    std::string parameters, constants, generator, lineTable, curveTable;
};

int calibrate(const CalibrateOptions& o, const std::vector<std::string>& paths)
{
    std::string parametersText, constantsText;
    if (!readText(o.parameters, parametersText) || !readText(o.constants, constantsText)) {
        std::cerr << "vectoriser: cannot read " << o.parameters << " or " << o.constants << "\n";
        return 66;
    }
    const std::map<std::string, int> fileValues = readValues(parametersText);
    const std::map<std::string, int> constantValues = readValues(constantsText);
    Setting best(kKnobCount);
    for (size_t k = 0; k < kKnobCount; ++k) {
        const std::map<std::string, int>& values = kKnobs[k].constant ? constantValues : fileValues;
        auto it = values.find(kKnobs[k].name);
        if (it == values.end()) {
            std::cerr << "vectoriser: " << kKnobs[k].name << " is not set in "
                      << (kKnobs[k].constant ? o.constants : o.parameters) << "\n";
            return 65;
        }
        best[k] = it->second;
    }
    std::vector<std::unique_ptr<PlacedImage>> images;
    for (const std::string& path : paths) {
        std::unique_ptr<PlacedImage> placed = placeImage(path);
        if (!placed) {
            std::cerr << "vectoriser: cannot read " << path << " with its truth\n";
            return 66;
        }
        images.push_back(std::move(placed));
    }
    // The parameters not varied are the file's, whatever the data folder holds.
    Talvo::Utils::Parameters& parameters = *Talvo::Utils::ParametersFactory::create();
    for (const auto& entry : fileValues)
        if (entry.first != "ImageResolution" && entry.first != "MaxLineScoreMargin")
            parameters.setParameter(entry.first, entry.second);
    char folderName[] = "/tmp/vectoriser-calibrate-XXXXXX";
    if (!mkdtemp(folderName)) {
        std::cerr << "vectoriser: cannot make a scratch folder\n";
        return 73;
    }
    const std::string folder = folderName;
    Calibration calibration(images, constantsText, o.generator, folder);
    double bestScore = calibration.evaluate(best);
    std::printf("start\t%.4f\n", bestScore);
    std::mt19937 random(o.seed);
    for (int round = 1; round < o.budget; ++round) {
        Setting candidate = best;
        const size_t k = random() % kKnobCount;
        const int steps = 1 + static_cast<int>(random() % 3);
        const int sign = random() % 2 ? 1 : -1;
        const Knob& knob = kKnobs[k];
        candidate[k] = std::max(knob.least, std::min(knob.most, best[k] + sign * steps * knob.step));
        if (candidate[k] == best[k] || !settingHolds(candidate, fileValues))
            continue;
        const double score = calibration.evaluate(candidate);
        const bool better = score > bestScore;
        std::printf("%d\t%s\t%d\t%.4f%s\n", round, knob.name, candidate[k], score, better ? "\tkept" : "");
        std::fflush(stdout);
        if (better) {
            best = candidate;
            bestScore = score;
        }
    }
    std::system(("rm -rf '" + folder + "'").c_str());
    char objective[64];
    std::snprintf(objective, sizeof objective, "%.2f", bestScore);
    const std::string note = "vectoriser calibrate --seed " + std::to_string(o.seed) + " --budget " +
                             std::to_string(o.budget) + ": mean found, precision, wedges right, waves pieced " + objective;
    if (!writeText(o.parameters, rewriteValues(parametersText, best, false, note)) ||
        !writeText(o.constants, rewriteValues(constantsText, best, true, note))) {
        std::cerr << "vectoriser: cannot write " << o.parameters << " or " << o.constants << "\n";
        return 73;
    }
    if (!o.lineTable.empty() && !o.curveTable.empty()) {
        const std::string command = "python3 '" + o.generator + "' '" + o.constants + "' '" + o.lineTable + "' '" +
                                    o.curveTable + "'";
        if (std::system(command.c_str()) != 0) {
            std::cerr << "vectoriser: " << command << " failed\n";
            return 70;
        }
    }
    std::printf("best\t%.4f\n", bestScore);
    for (size_t k = 0; k < kKnobCount; ++k)
        std::printf("%s\t%d\n", kKnobs[k].name, best[k]);
    return 0;
}

// Reads the options before the images; false on an unknown option.
bool readCalibrateOptions(int argc, char** argv, int& first, CalibrateOptions& o)
{
    while (first + 1 < argc && argv[first][0] == '-') {
        const std::string option = argv[first];
        const std::string value = argv[first + 1];
        if (option == "--seed")
            o.seed = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
        else if (option == "--budget")
            o.budget = std::atoi(value.c_str());
        else if (option == "--parameters")
            o.parameters = value;
        else if (option == "--constants")
            o.constants = value;
        else if (option == "--generator")
            o.generator = value;
        else if (option == "--line-table")
            o.lineTable = value;
        else if (option == "--curve-table")
            o.curveTable = value;
        else
            return false;
        first += 2;
    }
    return !o.parameters.empty() && !o.constants.empty() && !o.generator.empty() && o.budget > 0;
}

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    if (command != "dump" && command != "score" && command != "calibrate")
        return usage();
    GError* error = nullptr;
    Configurations::AppSettings::init(argv[0], &error);
    if (error) {
        std::cerr << "vectoriser: " << error->message << "\n";
        g_error_free(error);
        return 69;
    }
    try {
        Talvo::Utils::ParametersFactory::create();
    } catch (const std::exception& e) {
        std::cerr << "vectoriser: " << e.what() << "\n";
        return 69;
    }
    int first = 2;
    if (command == "calibrate") {
        CalibrateOptions options;
        if (!readCalibrateOptions(argc, argv, first, options))
            return usage();
        const int status = calibrate(options, std::vector<std::string>(argv + first, argv + argc));
        Talvo::Utils::ParametersFactory::destroy();
        Configurations::AppSettings::shutdown();
        return status;
    }
    double maxSeconds = 0;
    bool misses = false;
std::map<std::string, Floor> floors;
    std::string parametersText;
    while (command == "score" && first < argc && std::string(argv[first]) == "--misses") {
        misses = true;
        ++first;
    }
    while (command == "score" && first + 1 < argc && argv[first][0] == '-') {
        const std::string option = argv[first];
        if (option == "--max-seconds")
            maxSeconds = std::atof(argv[first + 1]);
        else if (option == "--parameters") {
            if (!readText(argv[first + 1], parametersText))
                return usage();
        }
        else if (option != "--min" || !parseFloor(argv[first + 1], floors))
            return usage();
        first += 2;
    }
    // Values of a parameter file in place of the data folder's, as a
    // calibration candidate sets them.
    for (const auto& entry : readValues(parametersText))
        if (entry.first != "ImageResolution" && entry.first != "MaxLineScoreMargin")
            Talvo::Utils::ParametersFactory::create()->setParameter(entry.first, entry.second);
    std::map<std::string, Totals> byGroup;
    int failures = 0;
    for (int i = first; i < argc; ++i) {
        const std::string path = argv[i];
        std::unique_ptr<PlacedImage> placed = placeImage(path);
        if (!placed) {
            std::cerr << "vectoriser: cannot read " << path << " with its truth\n";
            ++failures;
            continue;
        }
        const ImageRun run = vectorise(*placed);
        if (command == "dump") {
            for (const Found& f : run.vectors) {
                const Vector& v = f.vector;
                std::printf("%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", path.c_str(), f.component,
                            static_cast<int>(v.kind), v.centre.first.x, v.centre.first.y, v.centre.second.x,
                            v.centre.second.y, v.width, v.score, v.freeStart ? 1 : 0, v.freeEnd ? 1 : 0);
            }
            continue;
        }
        scoreImage(*placed, run, byGroup[placed->group], misses);
    }
    if (command == "score") {
        std::printf("set\tstyle\tdpi\timages\tsegments\tfound%%\tprecision%%\twedges\twedges right%%\twaves\twaves "
                    "pieced%%\tpieces/wave\tms/image\tmedian ms\tslowest ms\n");
        for (const auto& entry : byGroup) {
            const Totals& t = entry.second;
            std::printf("%s\t%d\t%d\t%.1f\t%.1f\t%d\t%.1f\t%d\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\n", entry.first.c_str(),
                        t.images, t.segments, share(t.found, t.segments), share(t.onTruth, t.vectors), t.wedges,
                        share(t.wedgesRight, t.wedges), t.waves, share(t.wavesPieced, t.waves),
                        t.waves ? static_cast<double>(t.wavePieces) / t.waves : 0.0,
                        1000 * t.seconds / std::max(1, t.images),
                        1000 * medianSeconds(t.times), 1000 * t.slowest);
            if (maxSeconds > 0 && t.slowest > maxSeconds) {
                std::fprintf(stderr, "vectoriser: %s: slowest drawing %.3f s\n", entry.first.c_str(), t.slowest);
                ++failures;
            }
            const std::string style = entry.first.substr(entry.first.find('\t') + 1, entry.first.rfind('\t') -
                                                                                       entry.first.find('\t') - 1);
            auto floor = floors.find(style);
            if (floor == floors.end())
                continue;
            floor->second.seen = true;
            const Shares shares = sharesOf(t);
            const struct {
                const char* name;
                double value, least;
            } checks[] = {{"found", shares.found, floor->second.found},
                          {"precision", shares.precision, floor->second.precision},
                          {"wedges right", shares.wedgesRight, floor->second.wedgesRight}};
            for (const auto& check : checks)
                if (check.value < check.least) {
                    std::fprintf(stderr, "vectoriser: %s: %s %.1f %% is below %.1f %%\n", entry.first.c_str(),
                                 check.name, check.value, check.least);
                    ++failures;
                }
        }
        for (const auto& floor : floors)
            if (!floor.second.seen) {
                std::fprintf(stderr, "vectoriser: no image of style %s\n", floor.first.c_str());
                ++failures;
            }
    }
    Talvo::Utils::ParametersFactory::destroy();
    Configurations::AppSettings::shutdown();
    return failures ? 1 : 0;
}
