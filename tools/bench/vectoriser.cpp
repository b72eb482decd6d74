// Bench of the component vectoriser on rendered drawings with their truth.
//
//   vectoriser dump <image> [<image>...]
//   vectoriser score [--max-seconds S] [--min STYLE:FOUND:PRECISION:WEDGES]... <image> [<image>...]
//
// Every image needs <name>.json (truth) and <name>.cc.tsv (truth components)
// beside it. The components are extracted, each is put where a perfect
// classification would put it (by the class of the truth component its box
// matches: char group 0, bond 4, hash 2, mixed 5, noise 1, all in a
// graphical region), then vectorised as the page extraction does and
// arrows formed.
//
// dump prints one line per vector: image, component, kind, x1 y1 x2 y2,
// width, score, free-start and free-end flags.
// score prints, by set folder, style and resolution, the share of truth bond
// segments found, the precision of the bond components' vectors, the share
// of wedges found the right way round and the vectorising time per image.
// It fails when a drawing takes longer than --max-seconds, or when a style
// named by --min falls below its percentages (or has no image).

#include <gdk-pixbuf/gdk-pixbuf.h>

#define BOOST_BIND_GLOBAL_PLACEHOLDERS
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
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
    int dpi = 300;
    std::string style;
    bool ok = false;
};

ImageRun vectoriseImage(const std::string& path)
{
    ImageRun run;
    const std::string stem = stemOf(path);
    boost::property_tree::ptree truth;
    try {
        boost::property_tree::read_json(stem + ".json", truth);
    } catch (const std::exception&) {
        return run;
    }
    run.dpi = truth.get<int>("dpi", 300);
    run.style = truth.get<std::string>("style", "");
    const std::vector<TruthComponent> rows = readComponents(stem + ".cc.tsv");
    Bitmap page;
    if (!loadImage(path, page))
        return run;
    page.setResolution(run.dpi);
    Talvo::Utils::Parameters& parameters = *Talvo::Utils::ParametersFactory::create();
    Image::CcxImage image;
    image.Init(&page);
    Image::CcxExtractor extractor;
    extractor.extract(&page, &image);
    std::vector<std::string> classes(image.componentCount(), "noise");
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
    Image::CcxImageMetricsMeta::configure(&image);
    const int fileResolution = parameters("ImageResolution");
    parameters.setParameter("ImageResolution", run.dpi);
    const auto start = std::chrono::steady_clock::now();
    image.vectorize(static_cast<Image::CcxGroupMask>(0x3FFFF), false);
    image.RearrangeVectors(nullptr);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    parameters.setParameter("ImageResolution", fileResolution);
    for (int i = 0; i < image.componentCount(); ++i)
        for (const Vector& v : image.getCcxAt(i)->vectors())
            run.vectors.push_back({i, classes[i], v});
    Image::CcxImageMetricsMeta::reset();
    run.ok = true;
    return run;
}

double pointDistance(double x, double y, double px, double py)
{
    return std::hypot(x - px, y - py);
}

std::vector<Segment> truthSegments(const std::string& path)
{
    std::vector<Segment> out;
    boost::property_tree::ptree truth;
    try {
        boost::property_tree::read_json(stemOf(path) + ".json", truth);
    } catch (const std::exception&) {
        return out;
    }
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

// Distance of p from the segment (not its line).
double segmentDistance(const Segment& s, double px, double py)
{
    const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((px - s.x1) * dx + (py - s.y1) * dy) / l2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    return pointDistance(s.x1 + t * dx, s.y1 + t * dy, px, py);
}

struct Totals {
    int segments = 0, found = 0, wedges = 0, wedgesRight = 0, vectors = 0, onTruth = 0, images = 0;
    double seconds = 0, slowest = 0;
};

void scoreImage(const std::string& path, const ImageRun& run, Totals& t)
{
    const std::vector<Segment> segments = truthSegments(path);
    t.images += 1;
    t.seconds += run.seconds;
    t.slowest = std::max(t.slowest, run.seconds);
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
    }
    for (const Found& f : run.vectors) {
        if (f.cls != "bond")
            continue;
        t.vectors += 1;
        const Vector& v = f.vector;
        for (const Segment& s : segments) {
            const double tol = std::max(2.0, 0.1 * s.length());
            if (segmentDistance(s, v.centre.first.x, v.centre.first.y) <= tol &&
                segmentDistance(s, v.centre.second.x, v.centre.second.y) <= tol) {
                t.onTruth += 1;
                break;
            }
        }
    }
}

double share(int part, int whole)
{
    return whole > 0 ? 100.0 * part / whole : 100.0;
}

int usage()
{
    std::cerr << "usage: vectoriser dump <image>...\n"
                 "       vectoriser score [--max-seconds S] [--min STYLE:FOUND:PRECISION:WEDGES]... <image>...\n";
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

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    if (command != "dump" && command != "score")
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
    double maxSeconds = 0;
    std::map<std::string, Floor> floors;
    int first = 2;
    while (command == "score" && first + 1 < argc && argv[first][0] == '-') {
        const std::string option = argv[first];
        if (option == "--max-seconds")
            maxSeconds = std::atof(argv[first + 1]);
        else if (option != "--min" || !parseFloor(argv[first + 1], floors))
            return usage();
        first += 2;
    }
    std::map<std::string, Totals> byGroup;
    int failures = 0;
    for (int i = first; i < argc; ++i) {
        const std::string path = argv[i];
        const ImageRun run = vectoriseImage(path);
        if (!run.ok) {
            std::cerr << "vectoriser: cannot read " << path << " with its truth\n";
            ++failures;
            continue;
        }
        if (command == "dump") {
            for (const Found& f : run.vectors) {
                const Vector& v = f.vector;
                std::printf("%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", path.c_str(), f.component,
                            static_cast<int>(v.kind), v.centre.first.x, v.centre.first.y, v.centre.second.x,
                            v.centre.second.y, v.width, v.score, v.freeStart ? 1 : 0, v.freeEnd ? 1 : 0);
            }
            continue;
        }
        const std::string key = folderOf(path) + "\t" + run.style + "\t" + std::to_string(run.dpi);
        scoreImage(path, run, byGroup[key]);
    }
    if (command == "score") {
        std::printf("set\tstyle\tdpi\timages\tsegments\tfound%%\tprecision%%\twedges\twedges right%%\tms/image\tslowest ms\n");
        for (const auto& entry : byGroup) {
            const Totals& t = entry.second;
            std::printf("%s\t%d\t%d\t%.1f\t%.1f\t%d\t%.1f\t%.1f\t%.1f\n", entry.first.c_str(), t.images, t.segments,
                        share(t.found, t.segments), share(t.onTruth, t.vectors), t.wedges,
                        share(t.wedgesRight, t.wedges), 1000 * t.seconds / std::max(1, t.images), 1000 * t.slowest);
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
            const struct {
                const char* name;
                double value, least;
            } checks[] = {{"found", share(t.found, t.segments), floor->second.found},
                          {"precision", share(t.onTruth, t.vectors), floor->second.precision},
                          {"wedges right", share(t.wedgesRight, t.wedges), floor->second.wedgesRight}};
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
