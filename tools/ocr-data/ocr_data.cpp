// ocr-data build <sheet folder> <source folder> <output folder>
//   writes the twelve character recognition data files from the glyph
//   sheets (tools/ocr-data/render) and the hand-written sources.
// ocr-data score <data folder> <glyph set folder> [<glyph set folder>...]
//   reads the single-component glyphs of rendered glyph sets
//   (tools/bench/glyphs) with those files and prints how many were read right.

#include "GlyphSamples.h"

#include "batch/document/loaders/BitmapLoaders.h"
#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/CharCompare.h"
#include "batch/ocr/CharFilter.h"
#include "batch/ocr/LabelRewrites.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace OcrData;

namespace {

const unsigned kArrow = 0x2192;
const unsigned kDelta = 0x0394;
// Glyphs of several marks: the recogniser reads them as groups.
const std::string kGroupChars = "ij!?:;=%\"";
// Sizes the prototypes and tolerances are fitted on; the other sheet sizes
// choose their order and margins.
const std::set<int> kTrainingSizes = {16, 20, 26, 32, 44, 56, 72};
// The template files' faces; the font metrics are those of the first of each.
const std::vector<std::string> kSerifFonts = {"liberation-serif", "linux-libertine"};
const std::vector<std::string> kSansFonts = {"liberation-sans", "linux-biolinum"};
// The last stroke group starts at 174 and has six bins, so the highest index is 179.
const int kFilterCount = 180;
const int kPrototypes = CharBitmap::PrototypeCount;
// How far a measured width or height is moved both ways when the filters are built, so a character
// near a bin edge joins both bins.
const double kRatioMargin = 0.05;
const double kStrokeMargin = 0.05;
// The share of validation samples that have to pass the attribute test before the search for a
// margin stops.
const double kAttrRate = 0.99;
// Below this share the side filters drop cut letters of touching pairs, the
// l of a touching Cl among them.
const double kSideRate = 0.994;
// The share of the arrows, and of the deltas, to read in their slots.
const double kSymbolRate = 0.90;
// The pixel sizes of text at 300 dpi, 8 to 12 points, and a little more:
// the character heights of the font-size filters are measured there.
const int kTextSizeFrom = 32;
const int kTextSizeTo = 56;

// Fixed text with five decimals for the data files. A tiny negative such as -0.000001 would print
// as "-0.00000", so it is turned into plain zero and equal values give equal text.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.5f", value);
    if (std::strcmp(text, "-0.00000") == 0)
        return "0.00000";
    return text;
}

// The test below 128 has to come before the cast: a code such as 0x0121 would otherwise lose its
// high byte and pass for '!'.
bool isGroupChar(unsigned code)
{
    return code < 128 && kGroupChars.find(static_cast<char>(code)) != std::string::npos;
}

// A sample that measures the classifier's features: one component of a
// character read as one component.
bool isFeatureSample(const Sample& s)
{
    // The range is tested on the slot but the group test on the code itself. The arrow and the
    // delta sit in the slots '!' and ';', which are group characters, and would be thrown out if
    // the slot were tested there as well.
    const unsigned slot = slotOf(s.code);
    return s.single && s.variant < VariantCount && slot >= 33 && slot <= 126 && !isGroupChar(s.code);
}

// The split goes by pixel size alone, so each font and character can occur on both sides of it.
bool isTraining(const Sample& s)
{
    return kTrainingSizes.count(s.size) > 0;
}

// The stream is closed before it is tested, so a failure that shows only when the last buffer is
// flushed is reported too. Binary mode keeps the line ends as "\n" on each platform.
bool writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "ocr-data: cannot write " << path << "\n";
        return false;
    }
    return true;
}

// The matrix as the program reads it back from its text.
bool readBack(const std::string& text, int rows, int columns, CharBitmap& matrix)
{
    // Choices are measured on these parsed values and not on the doubles in memory, so they
    // include the rounding to five decimals that the recogniser will see.
    std::istringstream in(text);
    matrix.Init(rows, columns);
    return matrix.Load(in);
}

std::string matrixText(const std::vector<std::vector<double>>& rows)
{
    std::string text;
    for (const std::vector<double>& row : rows) {
        for (size_t i = 0; i < row.size(); ++i)
            text += (i ? " " : "") + number(row[i]);
        text += "\n";
    }
    return text;
}

// ---- side-function prototypes ----

typedef std::array<float, ProfilePoints> Profile;

// The sum stops once it reaches bound: such a centre cannot be nearer.
double profileDistance(const Profile& a, const std::vector<double>& centre, double bound = HUGE_VAL)
{
    // Three points at each end are left out, which leaves points 3 to 56, 54 in all. The factor
    // 100 puts the sum on the scale of the integer matching distances it is compared with: a
    // steady difference of 0.01 gives about 54. When the bound cuts the loop short the result is
    // only known to be at least the bound.
    double sum = 0.0;
    for (int k = 3; k <= ProfilePoints - 4 && sum < bound; ++k) {
        const double d = 100.0 * a[k] - 100.0 * centre[k];
        sum += d * d;
    }
    return sum;
}

// The index of the closest centre, the lowest one on a tie. There must be at least one centre.
int nearest(const Profile& p, const std::vector<std::vector<double>>& centres, double* distance = nullptr)
{
    int best = 0;
    double bestDistance = profileDistance(p, centres[0]);
    for (size_t c = 1; c < centres.size(); ++c) {
        // Passing the best distance so far as the bound is enough here: a sum that was cut short
        // is not below it and so cannot win.
        const double d = profileDistance(p, centres[c], bestDistance);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(c);
        }
    }
    if (distance)
        *distance = bestDistance;
    return best;
}

// k-means with seeding by squared distance from a fixed seed.
std::vector<std::vector<double>> kMeans(const std::vector<Profile>& points, int k, int iterations)
{
    // The fixed seed makes repeated builds from the same sheets start from the same centres. The
    // points must not be empty, since the first centre is drawn modulo their count.
    Random random(seedOf("side-function prototypes"));
    std::vector<std::vector<double>> centres;
    const auto asCentre = [](const Profile& p) { return std::vector<double>(p.begin(), p.end()); };
    centres.push_back(asCentre(points[random.next() % points.size()]));
    std::vector<double> d2(points.size());
    // Each further centre is a point drawn with a probability in proportion to its squared
    // distance from the nearest centre so far, which spreads the starting centres out.
    while (static_cast<int>(centres.size()) < k) {
        double total = 0.0;
        for (size_t i = 0; i < points.size(); ++i) {
            nearest(points[i], centres, &d2[i]);
            total += d2[i];
        }
        size_t chosen = 0;
        // A total of zero means that each point already coincides with a centre; the first point
        // is then repeated, and fitPrototypes refuses such duplicates later.
        if (total > 0.0) {
            double target = random.uniform() * total;
            // Walks along the distances until the target is used up. With distances 0, 4, 6 and a
            // draw of 0.5 the target is 5: it passes the first, falls to 1 after the second and
            // stops at the third. The bound on chosen keeps rounding from running past the last
            // point.
            while (chosen + 1 < points.size() && target >= d2[chosen]) {
                target -= d2[chosen];
                ++chosen;
            }
        }
        centres.push_back(asCentre(points[chosen]));
    }
    std::vector<int> member(points.size(), 0);
    for (int iteration = 0; iteration < iterations; ++iteration) {
        // The distances are refreshed along with the membership because an empty cluster below
        // looks for the largest of them.
        for (size_t i = 0; i < points.size(); ++i)
            member[i] = nearest(points[i], centres, &d2[i]);
        std::vector<std::vector<double>> sums(k, std::vector<double>(ProfilePoints, 0.0));
        std::vector<int> counts(k, 0);
        for (size_t i = 0; i < points.size(); ++i) {
            ++counts[member[i]];
            for (int x = 0; x < ProfilePoints; ++x)
                sums[member[i]][x] += points[i][x];
        }
        for (int c = 0; c < k; ++c) {
            if (counts[c] == 0) {
                // An empty cluster restarts at the point worst served.
                const size_t worst = std::max_element(d2.begin(), d2.end()) - d2.begin();
                centres[c] = asCentre(points[worst]);
                // Cleared so that a second empty cluster in the same round picks another point.
                d2[worst] = 0.0;
                continue;
            }
            for (int x = 0; x < ProfilePoints; ++x)
                centres[c][x] = sums[c][x] / counts[c];
        }
    }
    return centres;
}

// One prototype set in three forms that belong together: the text to be written, the matrix parsed
// from that text, and the matching distances derived from the matrix. makePrototypes fills all
// three, so change them only through it.
struct Prototypes {
    std::string text;
    CharBitmap matrix;
    int minDist[CharBitmap::PrototypeCount + 1] = {};
};

// The rows keep the order given. That order matters, since a row's index plus one is the side type
// and also selects the filter.
void makePrototypes(const std::vector<std::vector<double>>& ordered, Prototypes& out)
{
    out.text = matrixText(ordered);
    readBack(out.text, kPrototypes, ProfilePoints, out.matrix);
    out.matrix.CalcMinDist_of_MatrixRows(out.minDist, kPrototypes + 1);
}

// Prototypes fitted on the training profiles, ordered as the validation
// profiles are best served: a profile should get the type of its nearest
// prototype.
bool fitPrototypes(const std::vector<Sample>& samples, Prototypes& out, std::ostream& log)
{
    // Each feature sample gives four profiles, one a side, and the sides are pooled: one set of
    // prototypes serves all four.
    std::vector<Profile> training, validation;
    for (const Sample& s : samples)
        if (isFeatureSample(s))
            for (const Profile& p : s.profiles)
                (isTraining(s) ? training : validation).push_back(p);
    // k-means needs at least as many points as centres, and without validation profiles the orders
    // could not be compared.
    if (training.size() < static_cast<size_t>(kPrototypes) || validation.empty()) {
        log << "too few profiles to fit the prototypes\n";
        return false;
    }
    std::vector<std::vector<double>> centres = kMeans(training, kPrototypes, 12);
    std::vector<int> sizes(kPrototypes, 0);
    std::vector<double> isolation(kPrototypes, 0.0);
    for (const Profile& p : training)
        ++sizes[nearest(p, centres)];
    for (int c = 0; c < kPrototypes; ++c) {
        // The isolation of a centre is its squared distance to the nearest other centre. The other
        // centre is copied into a Profile only because profileDistance takes one as its first
        // argument.
        double best = 1e300;
        for (int o = 0; o < kPrototypes; ++o)
            if (o != c) {
                Profile asProfile;
                for (int x = 0; x < ProfilePoints; ++x)
                    asProfile[x] = static_cast<float>(centres[o][x]);
                best = std::min(best, profileDistance(asProfile, centres[c]));
            }
        isolation[c] = best;
    }
    std::vector<std::vector<int>> orders;
    // Returns centre indices sorted by a key. The stable sort keeps equal keys in centre order, so
    // the result does not depend on the library's sort.
    const auto sortedBy = [&](const std::vector<double>& key, bool ascending) {
        std::vector<int> order(kPrototypes);
        for (int c = 0; c < kPrototypes; ++c)
            order[c] = c;
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return ascending ? key[a] < key[b] : key[a] > key[b]; });
        return order;
    };
    const std::vector<double> sizeKey(sizes.begin(), sizes.end());
    // The four orders must stay in step with orderNames below, which is indexed by the same
    // number.
    orders.push_back(sortedBy(sizeKey, false));
    orders.push_back(sortedBy(sizeKey, true));
    orders.push_back(sortedBy(isolation, false));
    orders.push_back(sortedBy(isolation, true));
    const char* orderNames[] = {"largest first", "smallest first", "most isolated first", "least isolated first"};
    int bestOrder = 0;
    double bestShare = -1.0;
    for (size_t o = 0; o < orders.size(); ++o) {
        std::vector<std::vector<double>> ordered;
        for (int c : orders[o])
            ordered.push_back(centres[c]);
        Prototypes candidate;
        makePrototypes(ordered, candidate);
        int right = 0;
        for (const Profile& p : validation) {
            // Types count from 1 and 0 stands for no match, so a profile is right only if it got a
            // type and that type less one is the index of its truly nearest prototype.
            const int type = candidate.matrix.get_closest_Func(p.data(), candidate.minDist);
            right += type > 0 && type - 1 == nearest(p, ordered);
        }
        const double share = validation.empty() ? 0.0 : static_cast<double>(right) / validation.size();
        log << "prototype order " << orderNames[o] << ": " << number(100.0 * share) << " % of validation profiles typed\n";
        // A strict comparison, so the earlier order stays on a tie.
        if (share > bestShare) {
            bestShare = share;
            bestOrder = static_cast<int>(o);
        }
    }
    std::vector<std::vector<double>> ordered;
    for (int c : orders[bestOrder])
        ordered.push_back(centres[c]);
    makePrototypes(ordered, out);
    // A matching distance of zero would leave a prototype that matches nothing closer than itself.
    // The last row is not tested, as no later row follows it.
    for (int r = 0; r + 1 < kPrototypes; ++r)
        if (out.minDist[r] <= 0) {
            log << "prototype " << r << " repeats a later one\n";
            return false;
        }
    return true;
}

// ---- filters ----

int widthBin(double w)
{
    // Widths in the gaps, such as 0.5, give -1 and open no filter. The callers cap the value at
    // 1.0, which lands in the first bin.
    if (w >= 1.0)
        return 131;
    if (w >= 0.3 && w < 0.4)
        return 132;
    if (w >= 0.2 && w < 0.3)
        return 133;
    if (w >= 0.1 && w < 0.2)
        return 134;
    return -1;
}

// Heights from 0.7 up to 1.0 have no bin and give -1, which the callers ignore.
int heightBin(double h)
{
    if (h >= 1.0)
        return 135;
    if (h >= 0.4 && h < 0.7)
        return 136;
    if (h < 0.4)
        return 137;
    return -1;
}

// Short strokes take the first offsets from the base and long ones the last two. With base 156, a
// value of 0.25 gives 158, 0.95 gives 156 - 5 + 9 = 160 and 1.0 gives 161; from 0.4 up to 0.9 the
// result is -1.
int strokeBin(double v, int base)
{
    if (v < 0.4)
        return base + static_cast<int>(v / 0.099);
    if (v >= 0.9)
        return base - 5 + static_cast<int>(v / 0.099);
    return -1;
}

std::string filterToken(const CharFilter& filter)
{
    // Room for 96 characters and the terminator that the string is built from.
    char members[97];
    filter.GetAll_the_Elements(members);
    std::string list(members);
    // A list whose second character is '_' or '=' would be read as no list.
    if (list.size() >= 2 && (list[1] == '_' || list[1] == '=')) {
        // Members may be reordered freely because the token stands for a set. A list "+=ab"
        // becomes "+a=b"; if nothing suitable follows, as in "+=", the first two change places and
        // give "=+".
        for (size_t i = 2; i < list.size(); ++i)
            if (list[i] != '_' && list[i] != '=') {
                std::swap(list[1], list[i]);
                break;
            }
        if (list[1] == '_' || list[1] == '=')
            std::swap(list[0], list[1]);
    }
    return list;
}

// One line a filter, "f_" with its index and then the members. An empty filter still gets its
// line, so that the lines after it keep their places; readers treat it as no restriction.
std::string filterFileText(const std::string& comment, const std::vector<CharFilter>& filters)
{
    std::string text = "== " + comment + " ==\n";
    for (size_t i = 0; i < filters.size(); ++i) {
        text += "f_" + std::to_string(i);
        if (!filters[i].IsEmpty())
            text += " " + filterToken(filters[i]);
        text += "\n";
    }
    return text;
}

// The distance of every feature sample's side profiles to every prototype:
// 4 x prototypes numbers a sample, side by side.
std::vector<double> sideDistances(const std::vector<Sample>& samples, const Prototypes& prototypes)
{
    // The entry for sample i, side s and prototype t is at (i * 4 + s) * kPrototypes + t. It is
    // computed once because chooseSideReach and chooseStrokeShares build side filters many times
    // from the same profiles. Entries of other samples and of prototype 0 stay 0 and must not be
    // read as distances.
    std::vector<double> distances(samples.size() * 4 * kPrototypes, 0.0);
    for (size_t i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        if (!isFeatureSample(s))
            continue;
        for (int side = 0; side < 4; ++side)
            for (int t = 1; t < kPrototypes; ++t) {
                // Starts at prototype 1 because side type 1, which belongs to prototype 0, is not
                // filtered.
                double d = 0.0;
                for (int k = 3; k <= ProfilePoints - 4; ++k) {
                    const double difference = 100.0 * prototypes.matrix.value(t, k) - 100.0 * s.profiles[side][k];
                    d += difference * difference;
                }
                distances[(i * 4 + side) * kPrototypes + t] = d;
            }
    }
    return distances;
}

// Side filters: a character joins the filter of prototype t on a side when
// one of its profiles there lies within reach times t's matching distance.
std::vector<CharFilter> sideFilters(const std::vector<Sample>& samples, const std::vector<double>& distances,
                                    bool trainingOnly, const Prototypes& prototypes, double reach)
{
    // Four sides of 32 filters. Prototype 5 on the top side is filter 64 + 5 = 69, which a glyph
    // of side type 6 is tested against.
    std::vector<CharFilter> filters(128);
    for (size_t i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        if (!isFeatureSample(s) || (trainingOnly && !isTraining(s)))
            continue;
        for (int side = 0; side < 4; ++side)
            for (int t = 1; t < kPrototypes; ++t) {
                const int limit = prototypes.minDist[t];
                const double d = distances[(i * 4 + side) * kPrototypes + t];
                // With a matching distance of 400 and a reach of 1.25, profiles closer than 500
                // join. The second condition lets a character into the filter of the type it was
                // actually given, even if the distance alone would leave it out.
                if (d < reach * limit || static_cast<int>(s.features[side]) == t + 1)
                    filters[32 * side + t].Add(static_cast<int>(slotOf(s.code)));
            }
    }
    return filters;
}

// The smallest reach whose side filters, made from the training sizes, keep
// the validation samples' own characters.
double chooseSideReach(const std::vector<Sample>& samples, const std::vector<double>& distances,
                       const Prototypes& prototypes, std::ostream& log)
{
    // Tried from the tightest upwards, since a wider reach puts more characters in each filter and
    // leaves the classifier less to drop.
    const double reaches[] = {1.0, 1.1, 1.25, 1.5, 2.0, 3.0, 4.0};
    double chosen = reaches[0];
    for (double reach : reaches) {
        const std::vector<CharFilter> filters = sideFilters(samples, distances, true, prototypes, reach);
        int kept = 0, total = 0;
        for (const Sample& s : samples) {
            if (!isFeatureSample(s) || isTraining(s))
                continue;
            // A sample counts as kept only if none of its four sides would drop its slot.
            bool keeps = true;
            for (int side = 0; side < 4; ++side) {
                const int type = static_cast<int>(s.features[side]);
                // The lower limit of 0 merely keeps the index valid for type 0; the test below
                // ignores types 0 and 1 anyway.
                const CharFilter& f = filters[32 * side + std::max(type - 1, 0)];
                if (type > 1 && !f.IsEmpty() && !f.IsInFilter(static_cast<int>(slotOf(s.code))))
                    keeps = false;
            }
            kept += keeps;
            ++total;
        }
        const double share = total ? static_cast<double>(kept) / total : 1.0;
        // Set before the test, so if no reach meets the rate the last and widest one, 4.0, is
        // returned, without a log line. With no validation samples the share is 1 and the first
        // reach is taken.
        chosen = reach;
        if (share >= kSideRate) {
            log << "side reach " << number(reach) << ": " << number(100.0 * share) << " % of validation samples kept\n";
            break;
        }
    }
    return chosen;
}

// A character joins a stroke bin when at least share of its samples reach
// it, the share of the short or of the long strokes: a few variants whose
// strokes merge do not open a bin to it.
struct StrokeShares {
    // A share of 0 lets a single sample open a bin to its character.
    double shortStrokes = 0.0, longStrokes = 0.0;
};

// Each stroke has six bins, of which the last two, offsets 4 and 5, are the long ones: bin 166
// gives (166 - 156) % 6 = 4 and is long, bin 164 gives 2 and is short. The first test shuts out
// the -1 of values without a bin.
bool isLongStrokeBin(int bin)
{
    return bin >= 156 && (bin - 156) % 6 >= 4;
}

// Builds the full filter list from samples of all sizes, not just the training ones. The first 128
// entries are the side filters; contours, width, height, holes and strokes follow. Apart from the
// strokes, one sample is enough to let its character into a filter.
std::vector<CharFilter> classifierFilters(const std::vector<Sample>& samples, const std::vector<double>& distances,
                                          const Prototypes& prototypes, double reach, const StrokeShares& shares)
{
    std::vector<CharFilter> filters = sideFilters(samples, distances, false, prototypes, reach);
    filters.resize(kFilterCount);
    // The bin functions return -1 for values outside their bins; those are dropped here, so the
    // callers need no test of their own.
    const auto add = [&](int index, unsigned slot) {
        if (index >= 0 && index < kFilterCount)
            filters[index].Add(static_cast<int>(slot));
    };
    std::map<std::pair<int, unsigned>, int> strokeCounts; // (bin, slot): samples
    std::map<unsigned, int> sampleCounts;
    for (const Sample& s : samples) {
        if (!isFeatureSample(s))
            continue;
        const unsigned slot = slotOf(s.code);
        const std::array<float, FeatureCount>& f = s.features;
        add(s.contours == 1 ? 128 : s.contours == 2 ? 129 : 130, slot);
        const double w = f[4], h = f[5];
        // The value is tried as measured and moved by the margin both ways. A width of 0.32 gives
        // 0.27, 0.32 and 0.37 and so joins bins 133 and 132. The cap at 1.0 lets 0.97 reach the
        // bin for full width.
        for (double v : {w - kRatioMargin, w, std::min(w + kRatioMargin, 1.0)})
            add(widthBin(v), slot);
        for (double v : {h - kRatioMargin, h, std::min(h + kRatioMargin, 1.0)})
            add(heightBin(v), slot);
        for (int j = 0; j < 9; ++j) {
            const float hole = f[7 + j];
            // A hole value strictly between 0 and 1 joins neither filter of its pair.
            if (hole == 0.0f || hole == 1.0f)
                add(138 + 2 * j + static_cast<int>(hole), slot);
        }
        ++sampleCounts[slot];
        const int bases[4] = {156, 162, 168, 174};
        for (int k = 0; k < 4; ++k) {
            const double v = f[16 + k];
            // A set, so a sample counts once for a bin even if two of its three values fall there.
            // A stroke of 0.2 gives 0.15, 0.2 and 0.25, which are offsets 1, 2 and 2, and so adds
            // one to each of two bins.
            std::set<int> bins;
            for (double m : {std::max(v - kStrokeMargin, 0.0), v, std::min(v + kStrokeMargin, 1.0)})
                bins.insert(strokeBin(m, bases[k]));
            for (int bin : bins)
                ++strokeCounts[{bin, slot}];
        }
    }
    // Decided only after all samples are counted, since the threshold depends on the character's
    // total. With 210 samples and a share of 0.02 the threshold is 4.2, so five samples are needed
    // to open the bin.
    for (const auto& entry : strokeCounts)
        if (entry.second >= (isLongStrokeBin(entry.first.first) ? shares.longStrokes : shares.shortStrokes)
                                * sampleCounts[entry.first.second])
            add(entry.first.first, entry.first.second);
    return filters;
}

// ---- attribute matrix ----

std::string attributeText(const std::vector<Sample>& samples, bool trainingOnly, double margin)
{
    // A row for each character from 32 to 127. During the loop the first twelve columns hold
    // minima and the last twelve maxima; afterwards they are turned into centres and tolerances.
    std::vector<std::vector<double>> rows(96, std::vector<double>(24, 0.0));
    std::vector<bool> seen(96, false);
    for (const Sample& s : samples) {
        if (!isFeatureSample(s) || (trainingOnly && !isTraining(s)))
            continue;
        const int r = static_cast<int>(slotOf(s.code)) - 32;
        for (int i = 0; i < 12; ++i) {
            const double v = s.features[20 + i];
            // The first sample sets both ends of the range. Without this the zeros of the fresh
            // row would take part and pull each minimum down to 0.
            if (!seen[r]) {
                rows[r][i] = v;      // minimum for now
                rows[r][i + 12] = v; // maximum for now
            } else {
                rows[r][i] = std::min(rows[r][i], v);
                rows[r][i + 12] = std::max(rows[r][i + 12], v);
            }
        }
        seen[r] = true;
    }
    for (int r = 0; r < 96; ++r)
        for (int i = 0; i < 12; ++i) {
            if (!seen[r]) {
                rows[r][i] = -1.0;
                rows[r][i + 12] = 0.0;
                continue;
            }
            // Both ends are read before the row is overwritten. A range of 0.30 to 0.50 with a
            // margin of 0.02 becomes centre 0.40 and tolerance 0.12.
            const double low = rows[r][i], high = rows[r][i + 12];
            rows[r][i] = (low + high) / 2.0;
            rows[r][i + 12] = (high - low) / 2.0 + margin;
        }
    return matrixText(rows);
}

// Tries margins from 0 to 0.30 in steps of 0.02, with ranges from the training sizes and tests on
// the others, and takes the first that passes enough samples. If none does, 0.30 is returned
// without a log line. The build later applies the chosen margin to ranges taken from all sizes.
double chooseAttributeMargin(const std::vector<Sample>& samples, std::ostream& log)
{
    double chosen = 0.0;
    for (int step = 0; step <= 15; ++step) {
        const double margin = 0.02 * step;
        CharBitmap attributes;
        // A fresh matrix is parsed for each margin, so the test runs on the rounded numbers that
        // the file would hold.
        readBack(attributeText(samples, true, margin), 96, 24, attributes);
        int passed = 0, total = 0;
        for (const Sample& s : samples) {
            if (!isFeatureSample(s) || isTraining(s))
                continue;
            ++total;
            passed += attributes.CharIsIn_AttrDistance(static_cast<int>(slotOf(s.code)) - 32, s.features.data() + 20);
        }
        const double share = total ? static_cast<double>(passed) / total : 1.0;
        chosen = margin;
        if (share >= kAttrRate) {
            log << "attribute margin " << number(margin) << ": " << number(100.0 * share)
                << " % of validation samples pass\n";
            break;
        }
    }
    return chosen;
}

// ---- templates ----

// The cell a slot is trained on: '!' and ';' are the arrow and the delta.
unsigned sourceOf(unsigned slot)
{
    // The reverse of slotOf for those two slots. Real '!' and ';' cells are therefore not the
    // source of a template.
    return slot == '!' ? kArrow : slot == ';' ? kDelta : slot;
}

// A character's template is the mean of its samples in the file's faces.
// The delta has no serif or sans form: its two templates are the mean of its
// samples in every face as drawn, in the serif file, and widened, in the
// sans file, since the 12 x 10 grid keeps a glyph's proportions and a wide delta
// fills fewer rows.
std::string templateText(const std::vector<Sample>& samples, const std::vector<int>& fonts,
                         const std::vector<int>& deltaFonts, bool widened)
{
    std::string text;
    for (unsigned code = 33; code <= 126; ++code) {
        const unsigned source = sourceOf(code);
        // This is asked of the source code and not of the slot, so slot ';' counts as the delta.
        const bool widenable = isWidenedCode(source);
        const std::vector<int>& faces = widenable ? deltaFonts : fonts;
        std::vector<const Sample*> chosen, singles;
        // Cells without ink are passed over. The comparison of the two conditions takes widened
        // drawings only for the delta in the widened file; in each other case it takes only the
        // ordinary variants.
        for (const Sample& s : samples)
            if (std::count(faces.begin(), faces.end(), s.font) && s.code == source && s.components > 0
                && (s.variant >= VariantCount) == (widenable && widened)) {
                chosen.push_back(&s);
                if (s.single)
                    singles.push_back(&s);
            }
        // A character read as one component is averaged over its one-component reads.
        if (!isGroupChar(source) && !singles.empty())
            chosen.swap(singles);
        // A character without samples gets no record at all, so the file can hold fewer than 94 of
        // them.
        if (chosen.empty())
            continue;
        // A record is the character on a line of its own and then twelve lines of ten means, the
        // layout that loadTemplates reads back.
        text += std::string(1, static_cast<char>(code));
        for (int y = 0; y < GridRows; ++y) {
            text += "\n";
            for (int x = 0; x < GridColumns; ++x) {
                double sum = 0.0;
                for (const Sample* s : chosen)
                    sum += s->grid[y * GridColumns + x];
                text += (x ? " " : "") + number(sum / chosen.size());
            }
        }
        text += "\n";
    }
    return text;
}

// Positions in fonts, in the order of names. A name that is not among the fonts is left out
// silently, so the result can be shorter than the list asked for.
std::vector<int> fontIndices(const std::vector<std::string>& fonts, const std::vector<std::string>& names)
{
    std::vector<int> indices;
    for (const std::string& name : names) {
        const auto found = std::find(fonts.begin(), fonts.end(), name);
        if (found != fonts.end())
            indices.push_back(static_cast<int>(found - fonts.begin()));
    }
    return indices;
}

// ---- choices on held-in faces ----

// The comparison templates as the program reads them back from the texts of
// the serif and the sans file.
bool loadTemplates(const std::string& serifText, const std::string& sansText, CharCompare& templates)
{
    // The order matters: the first text fills the slots at the character codes and the second
    // those moved up by SansOffset.
    const std::string* texts[2] = {&serifText, &sansText};
    for (int file = 0; file < 2; ++file) {
        std::istringstream in(*texts[file]);
        std::string token;
        // The token is the record's character, and InitLoad then has to consume exactly its 120
        // numbers. Otherwise the next token would be a number, and its first digit would be taken
        // for a character.
        while (in >> token) {
            const int slot = static_cast<unsigned char>(token[0]) + file * CharCompare::SansOffset;
            CharBitmap& record = templates.templates[slot];
            if (!record.InitLoad(in, GridRows, GridColumns))
                return false;
        }
    }
    return true;
}

// Each development face in turn is held in: filters, attributes and
// templates are made from the other faces, and the face's samples at the
// validation sizes are read with them as the recogniser reads a box. The
// stroke shares chosen read the most of the arrow and the delta at
// kSymbolRate or better in their slots, then the most samples right; the
// first on a tie.
StrokeShares chooseStrokeShares(std::vector<Sample>& samples, const std::vector<int>& serif,
                                const std::vector<int>& sans, const std::vector<double>& distances,
                                const Prototypes& prototypes, double reach, double margin, std::ostream& log)
{
    // Two short and four long shares give eight pairs. The loosest, 0 and 0, comes first, which
    // matters because the earliest pair wins a tie.
    std::vector<StrokeShares> shares;
    for (double shortShare : {0.0, 0.02})
        for (double longShare : {0.0, 0.02, 0.05, 0.1})
            shares.push_back({shortShare, longShare});
    const size_t shareCount = shares.size();
    // Per share: samples read right, arrows read right, deltas read right.
    std::vector<std::array<int, 3>> right(shareCount, std::array<int, 3>{});
    // Per share: misreads by kind, and per slot the samples read right and read.
    std::vector<std::map<std::string, int>> misreads(shareCount);
    std::vector<std::map<unsigned, std::array<int, 2>>> perCode(shareCount);
    std::array<int, 3> total{};
    std::vector<int> faces = serif;
    faces.insert(faces.end(), sans.begin(), sans.end());
    std::sort(faces.begin(), faces.end());
    for (int heldIn : faces) {
        // The held-in face leaves the fitting for a while, as if it were no
        // single component.
        std::vector<size_t> hidden, reads;
        // Clearing single makes isFeatureSample false, which takes the face out of the filters and
        // attributes without copying the samples. The test for reads has to come before the flag
        // is cleared, or nothing would be left to read.
        for (size_t i = 0; i < samples.size(); ++i)
            if (samples[i].font == heldIn && samples[i].single) {
                if (isFeatureSample(samples[i]) && !isTraining(samples[i]))
                    reads.push_back(i);
                hidden.push_back(i);
                samples[i].single = false;
            }
        std::vector<std::vector<CharFilter>> filters;
        // Built while the face is still hidden, one filter list for each pair of shares. The side
        // distances stay valid because they are indexed by sample, and no sample is removed or
        // moved.
        for (const StrokeShares& share : shares)
            filters.push_back(classifierFilters(samples, distances, prototypes, reach, share));
        CharBitmap attributes;
        readBack(attributeText(samples, false, margin), 96, 24, attributes);
        // The flags go back before the templates are made. Those leave the face out through their
        // font lists instead, and the caller needs the samples unchanged on return.
        for (size_t i : hidden)
            samples[i].single = true;
        const auto without = [heldIn](std::vector<int> list) {
            list.erase(std::remove(list.begin(), list.end(), heldIn), list.end());
            return list;
        };
        const std::vector<int> others = without(faces);
        CharCompare templates;
        if (!loadTemplates(templateText(samples, without(serif), others, false),
                           templateText(samples, without(sans), others, true), templates)) {
            log << "the templates without face " << heldIn << " do not read back\n";
            // The face then adds nothing to the totals either, so the shares are still compared on
            // equal numbers of samples.
            continue;
        }
        // Only borrows the tables of this round, which live until the end of the loop body; the
        // filters are exchanged for each pair of shares below.
        SegmentTables tables;
        tables.attributes = &attributes;
        tables.sideFunctions = &prototypes.matrix;
        tables.minDistances = prototypes.minDist;
        tables.templates = &templates;
        for (size_t i : reads) {
            const Sample& s = samples[i];
            const CharBitmap glyph = uprightGlyph(s);
            // The index into the three counters: 0 for ordinary characters, 1 for the arrow and 2
            // for the delta.
            const int symbol = s.code == kArrow ? 1 : s.code == kDelta ? 2 : 0;
            ++total[0];
            // Entry 0 counts every sample, symbols included. For an ordinary character symbol is 0
            // and the added value is 0, so it is not counted twice; the same holds for right
            // below.
            total[symbol] += symbol > 0;
            for (size_t k = 0; k < shareCount; ++k) {
                tables.filters = filters[k].data();
                tables.filterCount = static_cast<int>(filters[k].size());
                CharFilter candidates;
                const unsigned read = readGlyph(glyph, s.slant, s.contours, tables, candidates);
                const bool ok = scoringClass(read) == scoringClass(slotOf(s.code));
                right[k][0] += ok;
                right[k][symbol] += ok && symbol > 0;
                ++perCode[k][slotOf(s.code)][1];
                perCode[k][slotOf(s.code)][0] += ok;
                if (!ok)
                    ++misreads[k][std::string(1, static_cast<char>(slotOf(s.code))) + " as "
                                  + std::string(1, static_cast<char>(read))];
            }
        }
    }
    const auto symbolsMet = [&](size_t k) {
        // Gives 0, 1 or 2, the number of symbols read well enough. With no samples of a symbol the
        // test is 0 >= 0 and counts as met.
        return (right[k][1] >= kSymbolRate * total[1]) + (right[k][2] >= kSymbolRate * total[2]);
    };
    size_t best = 0;
    for (size_t k = 0; k < shareCount; ++k) {
        log << "stroke shares " << number(shares[k].shortStrokes) << " short, " << number(shares[k].longStrokes)
            << " long: " << right[k][0] << " of " << total[0] << " held-in samples read right, arrows " << right[k][1]
            << " of " << total[1] << ", deltas " << right[k][2] << " of " << total[2] << "\n";
        // The symbols come first and the total decides only between equals: a pair that meets both
        // symbols with 940 right beats one that meets a single symbol with 950. Both comparisons
        // are strict, which keeps the earlier pair on a tie.
        if (symbolsMet(k) != symbolsMet(best) ? symbolsMet(k) > symbolsMet(best) : right[k][0] > right[best][0])
            best = k;
    }
    log << "stroke shares chosen: " << number(shares[best].shortStrokes) << " short, "
        << number(shares[best].longStrokes) << " long\n";
    int labelRight = 0, labelTotal = 0;
    for (char c : std::string("CHNOSPFBIK")) {
        // Looking up a character that had no samples adds a zero entry, so it contributes nothing
        // to either sum.
        labelRight += perCode[best][static_cast<unsigned>(c)][0];
        labelTotal += perCode[best][static_cast<unsigned>(c)][1];
    }
    log << "held-in C H N O S P F B I K: " << labelRight << " of " << labelTotal << " read right\n";
    std::vector<std::pair<int, std::string>> worst;
    for (const auto& m : misreads[best])
        worst.emplace_back(-m.second, m.first);
    std::sort(worst.begin(), worst.end());
    log << "held-in misreads:";
    for (size_t i = 0; i < worst.size() && i < 24; ++i)
        log << " " << worst[i].second << " " << -worst[i].first << ";";
    log << "\n";
    return shares[best];
}

// ---- files by font metrics ----

struct Shape {
    double top = 0.0, bottom = 0.0; // em, y up from the base line
};

// Heights in em of one font, taken from its x, H and p. The descender is a bottom edge and so
// negative for a p that reaches below the base line.
struct FontMetrics {
    double xHeight = 0.0, capHeight = 0.0, descender = 0.0;
    std::map<unsigned, Shape> shapes;
};

// The result is indexed by the list passed in, which in the build is the short list of metric
// fonts and not the font list that the samples refer to.
std::vector<FontMetrics> fontMetrics(const std::vector<Cell>& cells, const std::vector<std::string>& fonts)
{
    std::vector<FontMetrics> metrics(fonts.size());
    for (const Cell& cell : cells) {
        const int font = static_cast<int>(std::find(fonts.begin(), fonts.end(), cell.font) - fonts.begin());
        // A font that is not in the list gives an index equal to its size and is passed over.
        if (font >= static_cast<int>(fonts.size()))
            continue;
        Shape shape;
        // Outline bounds are in font units, so the division makes them independent of the cell's
        // pixel size, and cells of the same character at other sizes just store the same shape
        // again.
        shape.top = static_cast<double>(cell.yMax) / cell.unitsPerEm;
        shape.bottom = static_cast<double>(cell.yMin) / cell.unitsPerEm;
        FontMetrics& m = metrics[font];
        m.shapes[cell.code] = shape;
        if (cell.code == 'x')
            m.xHeight = shape.top;
        if (cell.code == 'H')
            m.capHeight = shape.top;
        if (cell.code == 'p')
            m.descender = shape.bottom;
    }
    return metrics;
}

// In em, used both for the position classes and for the line configuration.
const double kMetricTolerance = 0.05;

// The position classes a glyph of this shape is given on a line of the font.
std::vector<int> positionClasses(const FontMetrics& m, const Shape& s)
{
    // The classes are not exclusive, and a shape can also get none. With x-height 0.45, capitals
    // 0.65 and descender -0.20, a p from -0.20 to 0.45 gets class 6 alone, while a low bar from
    // -0.10 to -0.05 gets 9 and 1.
    const double t = kMetricTolerance;
    const bool onBase = std::fabs(s.bottom) <= t;
    const bool below = s.bottom < -t;
    const bool xTop = std::fabs(s.top - m.xHeight) <= t;
    const bool highTop = s.top > m.xHeight + t;
    // Small means less than 0.4 of the span from descender to capital height. As the descender is
    // negative, the subtraction adds it: 0.65 + 0.20 = 0.85, so the limit is 0.34.
    const bool small = s.top - s.bottom < 0.4 * (m.capHeight - m.descender);
    std::vector<int> classes;
    if (onBase && xTop)
        classes.push_back(5);
    if (below && xTop)
        classes.push_back(6);
    if (onBase && highTop)
        classes.push_back(7);
    if (below && highTop)
        classes.push_back(8);
    // For marks that hang high, such as quotes: the bottom edge is already near or above the
    // x-height.
    if (highTop && s.bottom >= m.xHeight - t)
        classes.push_back(4);
    // For marks that float clear of the base line without rising above the x-height, such as a
    // hyphen.
    if (s.bottom > t && s.top <= m.xHeight + t)
        classes.push_back(2);
    if (small && onBase && s.top < m.xHeight - t)
        classes.push_back(3);
    if (small && below && s.top < m.xHeight - t)
        classes.push_back(9);
    if (s.top <= t)
        classes.push_back(1);
    return classes;
}

std::string helpFilterText(const std::vector<FontMetrics>& metrics)
{
    // Filter 0 stays empty, since positionClasses gives only 1 to 9. An empty filter restricts
    // nothing, which suits the class 0 that readGlyph passes.
    std::vector<CharFilter> filters(10);
    for (const FontMetrics& m : metrics)
        for (const auto& entry : m.shapes) {
            const unsigned slot = slotOf(entry.first);
            // The last test drops the real '!' and ';'. Their slots belong to the arrow and the
            // delta, whose shapes alone may decide the position classes there.
            if (slot < 33 || slot > 126 || sourceOf(slot) != entry.first)
                continue;
            for (int c : positionClasses(m, entry.second))
                filters[c].Add(static_cast<int>(slot));
        }
    return filterFileText("position classes 0 to 9", filters);
}

bool isLowerLetter(unsigned c)
{
    return c >= 'a' && c <= 'z';
}

// A flag is set only if it holds in each metric font, and a character missing from one loses both.
// An x gives "x 2 3", a p that descends gives "p 2 0" and an H gives "H 0 3". The codes are taken
// as they are, not as slots.
std::string lineConfText(const std::vector<FontMetrics>& metrics)
{
    std::string text;
    for (unsigned code = 33; code <= 126; ++code) {
        bool xTop = isLowerLetter(code), onBase = true;
        for (const FontMetrics& m : metrics) {
            const auto found = m.shapes.find(code);
            if (found == m.shapes.end()) {
                xTop = onBase = false;
                continue;
            }
            // Only lower-case letters start with this flag set, so a digit or mark of the same
            // height still gets 0.
            xTop = xTop && std::fabs(found->second.top - m.xHeight) <= kMetricTolerance;
            onBase = onBase && std::fabs(found->second.bottom) <= kMetricTolerance;
        }
        text += std::string(1, static_cast<char>(code)) + " " + (xTop ? "2" : "0") + " " + (onBase ? "3" : "0") + "\n";
    }
    return text;
}

std::string lineFilterText(const std::vector<Sample>& samples, const std::vector<int>& fonts)
{
    // For each character, the sum of ink height over pixel size and the number of samples in it;
    // the mean is taken further down.
    std::map<unsigned, std::pair<double, int>> ratios;
    for (const Sample& s : samples)
        if (s.variant == 0 && std::count(fonts.begin(), fonts.end(), s.font) && s.code >= 33 && s.code <= 126 && s.components > 0 && s.size >= kTextSizeFrom
            && s.size <= kTextSizeTo) {
            ratios[s.code].first += static_cast<double>(s.inkHeightPx) / s.size;
            ++ratios[s.code].second;
        }
    std::vector<CharFilter> filters(9);
    // Within a tenth of the target: 0.477 to 0.583, 0.711 to 0.869 and 0.9 to 1.1. These ranges do
    // not overlap, so the order of the tests below does not matter, and a ratio between them joins
    // no filter.
    const auto near = [](double r, double target) { return std::fabs(r - target) <= 0.1 * target; };
    for (const auto& entry : ratios) {
        const unsigned c = entry.first;
        const double r = entry.second.first / entry.second.second;
        if (near(r, 0.53))
            filters[5].Add(static_cast<int>(c));
        else if (near(r, 0.79))
            filters[(c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? 6 : 7].Add(static_cast<int>(c));
        else if (near(r, 1.0))
            filters[8].Add(static_cast<int>(c));
    }
    return filterFileText("font size by character height", filters);
}

// ---- hand-written sources ----

bool readSource(const std::string& path, std::string& text)
{
    // Appends to text and does not clear it. Blank lines and lines starting with '#' are left out.
    std::ifstream in(path);
    if (!in) {
        std::cerr << "ocr-data: cannot read " << path << "\n";
        return false;
    }
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            text += line + "\n";
    return true;
}

// "default <slant> <width>" and "<character> <slant> <width>" lines.
bool fontConfText(const std::string& path, std::string& text)
{
    std::string source;
    if (!readSource(path, source))
        return false;
    std::istringstream in(source);
    std::string token;
    // Used when the source has no default line.
    std::string slant = "-0.15", width = "3.0";
    std::map<unsigned char, std::pair<std::string, std::string>> own;
    std::string a, b;
    // Defaults are applied only after the whole source is read, so a default line may stand
    // anywhere and the last one counts. For other lines only the first character of the token
    // matters.
    while (in >> token >> a >> b) {
        if (token == "default") {
            slant = a;
            width = b;
        } else
            own[static_cast<unsigned char>(token[0])] = {a, b};
    }
    // Each character gets a line, whether or not the source names it, so the written file has 94
    // lines in code order.
    for (unsigned code = 33; code <= 126; ++code) {
        const auto found = own.find(static_cast<unsigned char>(code));
        const std::string& s = found == own.end() ? slant : found->second.first;
        const std::string& w = found == own.end() ? width : found->second.second;
        text += std::string(1, static_cast<char>(code)) + " " + number(std::strtod(s.c_str(), nullptr)) + " "
                + number(std::strtod(w.c_str(), nullptr)) + "\n";
    }
    return true;
}

// The rewrite table: the rows of the tab-separated source (kind, from, to,
// meaning; a header row first) as "kind from to" lines, read back with the
// program's own reader so that a row it would refuse stops the build.
bool rewritesText(const std::string& path, std::string& text)
{
    std::ifstream in(path);
    if (!in) {
        std::cerr << "ocr-data: cannot read " << path << "\n";
        return false;
    }
    std::string line;
    // Counts source lines, comments and blank ones included, for the messages. It hides the
    // formatting function of the same name inside this function.
    int number = 0;
    bool header = false;
    // The source line of each row in text. The two differ because comments, blank lines and the
    // header do not reach text.
    std::vector<int> lineOfRow;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> columns;
        // Split by hand so that an empty last column is kept: a row that ends in a tab yields an
        // empty meaning, which is refused below with its line number.
        for (std::size_t start = 0;;) {
            const std::size_t tab = line.find('\t', start);
            columns.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        if (!header) {
            if (columns != std::vector<std::string>{"kind", "from", "to", "meaning"}) {
                std::cerr << "ocr-data: " << path << ":" << number << ": the header is not kind, from, to, meaning\n";
                return false;
            }
            header = true;
            continue;
        }
        if (columns.size() != 4 || columns[3].empty()) {
            std::cerr << "ocr-data: " << path << ":" << number << ": a row is kind, from, to and meaning\n";
            return false;
        }
        text += columns[0] + " " + columns[1] + " " + columns[2] + "\n";
        lineOfRow.push_back(number);
    }
    LabelRewrites table;
    if (!table.Parse(text)) {
        const Utility::DataFault& fault = table.fault();
        // The newlines before the fault give the row: two of them mean row 2 counted from 0, the
        // third data row. The offset is capped at the text's length, and a row past the last one
        // is reported at the last line read.
        const std::size_t row = static_cast<std::size_t>(std::count(
            text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(fault.offset(), text.size())),
            '\n'));
        std::cerr << "ocr-data: " << path << ":" << (row < lineOfRow.size() ? lineOfRow[row] : number) << ": "
                  << fault.field() << ": " << fault.problem() << "\n";
        return false;
    }
    return true;
}

// The steps depend on each other: prototypes first, then the side types in the samples, then the
// margin and reach, then the stroke shares, which need both. Files are written only once all of
// this and the hand-written sources have succeeded.
int build(const std::string& sheets, const std::string& sources, const std::string& out)
{
    std::vector<Cell> cells;
    std::vector<std::string> fonts;
    std::vector<Sample> samples;
    std::string error;
    if (!readCells(sheets, cells, error) || !collectSamples(sheets, cells, fonts, samples, error)) {
        std::cerr << "ocr-data: " << error << "\n";
        return 1;
    }
    // Collected and not printed at once, so that a successful build prints it after the files are
    // written and a failed fit sends it to the error stream.
    std::ostringstream log;
    Prototypes prototypes;
    if (!fitPrototypes(samples, prototypes, log)) {
        std::cerr << "ocr-data: " << log.str();
        return 1;
    }
    // Until now the side types were 0. They have to be set before chooseSideReach and the
    // classifier filters, which read them, and they go stale if the prototypes are changed
    // afterwards.
    for (Sample& s : samples)
        if (isFeatureSample(s))
            for (int side = 0; side < 4; ++side)
                s.features[side] =
                    static_cast<float>(prototypes.matrix.get_closest_Func(s.profiles[side].data(), prototypes.minDist));
    const double margin = chooseAttributeMargin(samples, log);
    const std::vector<double> distances = sideDistances(samples, prototypes);
    const double reach = chooseSideReach(samples, distances, prototypes, log);
    // Metrics come from one sans and one serif face. The vector built from this list has its own
    // indices, so it must not be used with a sample's font number.
    const std::vector<std::string> metricFonts = {kSansFonts.front(), kSerifFonts.front()};
    const std::vector<FontMetrics> metrics = fontMetrics(cells, metricFonts);
    const std::vector<int> serif = fontIndices(fonts, kSerifFonts), sans = fontIndices(fonts, kSansFonts);
    std::vector<int> faces = serif;
    faces.insert(faces.end(), sans.begin(), sans.end());
    std::sort(faces.begin(), faces.end());
    const StrokeShares strokeShares =
        chooseStrokeShares(samples, serif, sans, distances, prototypes, reach, margin, log);
    std::string rules, symbols, fontConf, rewrites;
    // Read before the first file is written, so a bad source leaves the output folder as it was.
    if (!readSource(sources + "/CharRules.txt", rules) || !readSource(sources + "/NonStd_CharSet.txt", symbols)
        || !fontConfText(sources + "/FontConf.txt", fontConf) || !rewritesText(sources + "/Rewrites.tsv", rewrites))
        return 1;
    // The final tables are made from samples of all sizes with the choices found above. The
    // helvetica file is the one whose delta template uses the widened drawings, as in
    // chooseStrokeShares.
    const std::pair<const char*, std::string> files[] = {
        {"OCR_CharFilter.txt", filterFileText("classifier filters by feature bin",
                                              classifierFilters(samples, distances, prototypes, reach, strokeShares))},
        {"OCR_CharFilter_help.txt", helpFilterText(metrics)},
        {"OCR_CharFilter_line.txt", lineFilterText(samples, fontIndices(fonts, metricFonts))},
        {"OCR_CharAttr.matrix", attributeText(samples, false, margin)},
        {"OCR_SideFuncTypes.matrix", prototypes.text},
        {"OCR_CharComp_times.matrix", templateText(samples, serif, faces, false)},
        {"OCR_CharComp_helvetica.matrix", templateText(samples, sans, faces, true)},
        {"OCR_CharRules.txt", rules},
        {"OCR_NonStd_CharSet.txt", symbols},
        {"OCR_FontConf.txt", fontConf},
        {"OCR_LineConf.txt", lineConfText(metrics)},
        {"OCR_Rewrites.txt", rewrites},
    };
    // Stops at the first failure; files written before it stay in the folder.
    for (const auto& file : files)
        if (!writeFile(out + "/" + file.first, file.second))
            return 1;
    std::cout << log.str();
    return 0;
}

} // namespace

// Defined in GlyphScore.cpp and declared only here, so a change of its parameters has to be made
// in both places.
int scoreGlyphSets(const std::string& data, const std::vector<std::string>& sets);

int main(int argc, char** argv)
{
    // number() and strtod follow the C locale's decimal point; a comma here would spoil the data
    // files.
    std::setlocale(LC_ALL, "C");
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "build" && argc == 5)
        return build(argv[2], argv[3], argv[4]);
    // At least one glyph set is required. Wrong arguments end with 2, which sets them apart from
    // the 1 of a build or score that failed.
    if (command == "score" && argc >= 4)
        return scoreGlyphSets(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    std::cerr << "usage: ocr-data build <sheet folder> <source folder> <output folder>\n"
                 "       ocr-data score <data folder> <glyph set folder>...\n";
    return 2;
}
