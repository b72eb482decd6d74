// ocr-data score: the single-component glyphs of rendered glyph sets read as
// the recogniser reads a character box of a graphical region: the feature
// classifier from all codes with the component's contours and position
// class 0, then the templates among the candidates left.

#include "GlyphSamples.h"

#include "batch/document/loaders/BitmapLoaders.h"
#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/CharCompare.h"
#include "batch/ocr/CharFilter.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace OcrData {

// Codes other than these two pass through unchanged, including those above 126, so callers test
// for 33 to 126 before they use the slot as a table index or a character.
unsigned slotOf(unsigned code)
{
    return code == 0x2192 ? '!' : code == 0x0394 ? ';' : code;
}

// A linear search through the classes: '1' is found in "lI|1" and gives 'l', and '0' gives 'o'.
// The result is only a comparison key, so both the character read and the true one have to pass
// through here before they are compared.
unsigned scoringClass(unsigned c)
{
    static const char* const classes[] = {"oO0", "cC", "pP", "sS", "uU", "vV", "wW", "xX", "zZ", "lI|1"};
    for (const char* members : classes)
        for (const char* m = members; *m; ++m)
            if (static_cast<unsigned char>(*m) == c)
                return static_cast<unsigned char>(members[0]);
    return c;
}

unsigned readGlyph(const CharBitmap& glyph, float slant, int contours, const SegmentTables& tables,
                   CharFilter& candidates)
{
    // Whatever the caller left in the set is discarded; the classifier then narrows the full set
    // in place.
    candidates.InitAllValues();
    glyph.CalculateCharacter(tables.filters, tables.filterCount, tables.helpFilters, tables.helpFilterCount,
                             &candidates, contours, 0, *tables.sideFunctions, tables.minDistances, *tables.attributes);
    const int left = candidates.Number_of_Elements();
    // A single survivor settles the reading without a look at the templates, so slant matters only
    // when two or more candidates are left.
    if (left == 1)
        return static_cast<unsigned char>(candidates.GetTheFirst_inSet());
    if (left == 0)
        return '@';
    // The templates are compared on a copy, so the same glyph can be read again with other tables,
    // as chooseStrokeShares does for each of its share pairs.
    CharBitmap copy(glyph);
    return static_cast<unsigned char>(tables.templates->GetTheClosest(copy, candidates, slant));
}

} // namespace OcrData

namespace {

using OcrData::scoringClass;

bool isAlphanumeric(unsigned c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Right answers out of those tried. A tally that was never added to prints 0.0 % of 0 instead of
// dividing by zero.
struct Tally {
    int right = 0, total = 0;
    void add(bool ok)
    {
        right += ok;
        ++total;
    }
    std::string text() const
    {
        char line[64];
        std::snprintf(line, sizeof line, "%5.1f %% of %d", total ? 100.0 * right / total : 0.0, total);
        return line;
    }
};

// Owns the loaded data files. The build writes the same file names, and the matrix dimensions set
// in load have to agree with what it writes: 96 rows by slot less 32, with 24 columns for 12
// centres and 12 tolerances.
struct Tables {
    FilterSet main, help;
    CharBitmap attributes, prototypes;
    // One entry more than there are prototypes; the length passed to CalcMinDist_of_MatrixRows is
    // this one.
    int minDist[CharBitmap::PrototypeCount + 1] = {};
    CharCompare templates;

    bool load(const std::string& data)
    {
        attributes.Init(96, 24);
        prototypes.Init(CharBitmap::PrototypeCount, CharBitmap::ProfilePoints);
        // The chain stops at the first file that fails, so the later ones stay unloaded and the
        // whole set must be thrown away on false.
        const bool ok = main.Load((data + "/OCR_CharFilter.txt").c_str())
                        && help.Load((data + "/OCR_CharFilter_help.txt").c_str())
                        && attributes.Load((data + "/OCR_CharAttr.matrix").c_str())
                        && prototypes.Load((data + "/OCR_SideFuncTypes.matrix").c_str())
                        && templates.Load((data + "/OCR_CharComp_times.matrix").c_str(),
                                          (data + "/OCR_CharComp_helvetica.matrix").c_str());
        prototypes.CalcMinDist_of_MatrixRows(minDist, CharBitmap::PrototypeCount + 1);
        return ok;
    }

    // Hands out pointers into this object and copies nothing. The Tables must outlive each
    // SegmentTables made from it and must not be loaded again while one is in use.
    SegmentTables reading()
    {
        SegmentTables t;
        t.filters = main.filters.data();
        t.filterCount = main.GetFilterNum();
        t.helpFilters = help.filters.data();
        t.helpFilterCount = help.GetFilterNum();
        t.attributes = &attributes;
        t.sideFunctions = &prototypes;
        t.minDistances = minDist;
        t.templates = &templates;
        return t;
    }
};

// Which kind of filter of the classifier's file would drop the true slot:
// the first one in the classifier's order, or "attributes" / "kept".
std::string droppedBy(const CharBitmap& glyph, const Tables& t, int contours, unsigned slot)
{
    float f[CharBitmap::FeatureCount] = {};
    glyph.get_CharFeatures(t.prototypes, t.minDist, f, contours);
    // An index of -1 means that the value falls in no bin, and an empty filter restricts nothing;
    // neither counts as a drop.
    const auto drops = [&](int index) {
        return index >= 0 && index < t.main.GetFilterNum() && !t.main.filters[index].IsEmpty()
               && !t.main.filters[index].IsInFilter(static_cast<int>(slot));
    };
    const char* sides[] = {"left side", "right side", "top side", "bottom side"};
    // Side types are prototype index plus one, with 32 filters a side: type 5 on the right side
    // tests filter 32 + 5 - 1 = 36. Types 0 and 1 are not filtered.
    for (int k = 0; k < 4; ++k)
        if (f[k] > 1 && drops(32 * k + static_cast<int>(f[k]) - 1))
            return sides[k];
    const double w = f[4], h = f[5];
    // A width of 0.35 tests filter 132, while 0.5 lies between the bins and tests none. The edges
    // have to match widthBin in the build, or the diagnosis names the wrong filter.
    const int wBin = w == 1 ? 131 : w >= 0.3 && w < 0.4 ? 132 : w >= 0.2 && w < 0.3 ? 133 : w >= 0.1 && w < 0.2 ? 134 : -1;
    if (drops(wBin))
        return "width";
    const int hBin = h == 1 ? 135 : h >= 0.4 && h < 0.7 ? 136 : h < 0.4 ? 137 : -1;
    if (drops(hBin))
        return "height";
    if (drops(contours == 1 ? 128 : contours == 2 ? 129 : 130))
        return "contours";
    // Each hole has a pair of filters, for exactly 0 and exactly 1: hole 2 with value 1 tests 138
    // + 4 + 1 = 143. Values in between are not tested.
    for (int j = 0; j < 9; ++j)
        if ((f[7 + j] == 0 || f[7 + j] == 1) && drops(138 + 2 * j + static_cast<int>(f[7 + j])))
            return "peep hole " + std::to_string(j);
    const int bases[] = {156, 162, 168, 174};
    for (int k = 0; k < 4; ++k) {
        const double v = f[16 + k];
        // Six bins for each of the four strokes. With k = 1, a value of 0.25 gives 162 + 2 = 164
        // and 0.95 gives 162 - 5 + 9 = 166; from 0.4 up to 0.9 there is no bin.
        const int bin = v < 0.4 ? bases[k] + static_cast<int>(v / 0.099) : v >= 0.9 ? bases[k] - 5 + static_cast<int>(v / 0.099) : -1;
        if (drops(bin))
            return "stroke " + std::to_string(k);
    }
    // The attribute rows start at character 32, and the twelve values compared start at feature
    // 20.
    if (!t.attributes.CharIsIn_AttrDistance(static_cast<int>(slot) - 32, f + 20))
        return "attributes";
    // Reached when no bin filter and no attribute range explains the loss, so some other step of
    // the classifier removed the slot.
    return "heuristics";
}

struct Entry {
    std::string file, font, degradation;
    unsigned code = 0;
};

// False means only that glyphs.tsv could not be opened; unsuitable rows are skipped without a
// message. Columns 1, 3, 4 and 6, counted from 0, supply the file, code, font and degradation.
bool readEntries(const std::string& folder, std::vector<Entry>& entries)
{
    std::ifstream in(folder + "/glyphs.tsv");
    if (!in)
        return false;
    std::string line;
    // The first line is a header and is dropped unread.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        std::string field;
        while (std::getline(row, field, '\t'))
            fields.push_back(field);
        // A '+' in the code column marks a picture of several characters, which has no single slot
        // to score.
        if (fields.size() < 7 || fields[3].find('+') != std::string::npos)
            continue;
        Entry entry;
        entry.file = folder + "/" + fields[1];
        // The code is decimal text, so the arrow 0x2192 appears as 8594.
        entry.code = static_cast<unsigned>(std::stoul(fields[3]));
        entry.font = fields[4];
        entry.degradation = fields[6];
        entries.push_back(entry);
    }
    return true;
}

} // namespace

// Returns 1 if the data files or a set's list cannot be read, otherwise 0, however poor the
// scores. Sets finished before a failure have already been printed.
int scoreGlyphSets(const std::string& data, const std::vector<std::string>& sets)
{
    Tables tables;
    if (!tables.load(data)) {
        std::cerr << "ocr-data: cannot load the data files of " << data << "\n";
        return 1;
    }
    const std::string labelled = "CHNOSPFBIK";
    for (const std::string& set : sets) {
        std::vector<Entry> entries;
        if (!readEntries(set, entries)) {
            std::cerr << "ocr-data: no glyphs.tsv in " << set << "\n";
            return 1;
        }
        std::map<std::string, std::map<std::string, Tally>> tallies;
        std::map<std::string, std::map<std::string, int>> confusions, drops;
        for (const Entry& entry : entries) {
            Bitmap bitmap;
            if (!Talvo::Io::ImageLoader::decode(entry.file.c_str(), bitmap))
                continue;
            std::vector<CCX> components = OcrData::inkComponents(bitmap);
            // Pictures that fail to decode or split into several components are left out of the
            // totals too, so the percentages speak only of glyphs actually read.
            if (components.size() != 1)
                continue;
            const unsigned slot = OcrData::slotOf(entry.code);
            if (slot < 33 || slot > 126)
                continue;
            CharBitmap glyph(&components.front());
            // The slant has to be taken out before the reading: readGlyph expects an upright glyph
            // together with the slope it lost.
            const float steep = glyph.SlantNormalization();
            CharFilter candidates;
            const unsigned read = OcrData::readGlyph(glyph, steep, components.front().nc, tables.reading(), candidates);
            const bool right = scoringClass(read) == scoringClass(slot);
            std::map<std::string, Tally>& t = tallies[entry.font];
            // This test is on the exact slot, not on its scoring class. An 'O' read as '0'
            // therefore counts as right even when 'O' itself was dropped from the candidates.
            const bool kept = candidates.IsInFilter(static_cast<int>(slot));
            t["kept among the candidates"].add(kept);
            if (!kept) {
                CharBitmap upright(&components.front());
                upright.SlantNormalization();
                ++drops[entry.font][droppedBy(upright, tables, components.front().nc, slot)];
            }
            t["read right, all"].add(right);
            // Label glyphs are kept out of this line, since they have one of their own below.
            if (isAlphanumeric(slot) && entry.degradation != "label")
                t["read right, A-Z a-z 0-9 " + entry.degradation].add(right);
            if (labelled.find(static_cast<char>(slot)) != std::string::npos)
                t["read right, C H N O S P F B I K"].add(right);
            if (entry.degradation == "label")
                t["read right, label glyphs"].add(right);
            if (entry.code == 0x2192 || entry.code == 0x0394)
                t["read right, arrow and delta"].add(right);
            if (!right)
                ++confusions[entry.font][std::string(1, static_cast<char>(slot)) + " as "
                                         + std::string(1, static_cast<char>(read))];
        }
        std::cout << set << "\n";
        for (const auto& font : tallies) {
            std::cout << "  " << font.first << "\n";
            for (const auto& tally : font.second)
                std::cout << "    " << tally.first << ": " << tally.second.text() << "\n";
            std::vector<std::pair<int, std::string>> misreads;
            // Counts are stored negated so that an ascending sort puts the most frequent misread
            // first and orders equal counts by their text; the sign is turned back when printing.
            for (const auto& c : confusions[font.first])
                misreads.emplace_back(-c.second, c.first);
            std::sort(misreads.begin(), misreads.end());
            std::cout << "    misreads:";
            for (size_t i = 0; i < misreads.size() && i < 24; ++i)
                std::cout << " " << misreads[i].second << " " << -misreads[i].first << ";";
            std::cout << "\n    dropped by:";
            for (const auto& d : drops[font.first])
                std::cout << " " << d.first << " " << d.second << ";";
            std::cout << "\n";
        }
    }
    return 0;
}
