#pragma once

// Rendered glyph sets (tools/bench/glyphs): one grey picture per glyph with
// its truth, read from the set's glyphs.tsv. The test run generates the
// sets into the build tree once (CTest fixture "ocr_glyphsets"); tests that
// read them list that fixture in FIXTURES_REQUIRED.

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace GlyphTest {

// One glyph picture and its truth. Pixels, y down; the box is inclusive of
// the ink (a grey level below 128).
struct GlyphEntry {
    std::string path;         // absolute path of the PNG
    std::string file;         // name inside the set folder
    std::string text;         // the character(s) as UTF-8: "A", "→", "rn"
    std::vector<unsigned> codes; // Unicode code points of text
    std::string font;         // liberation-sans, dejavu-serif, freesans, ...
    int size = 0;             // pixel size of the em; 0 for label glyphs
    std::string degradation;  // clean, noisy or label
    std::string source;       // "render", or the drawing a label glyph was cut from
    int baseline = -1;        // first row below the base line; -1 unknown
    int capLine = -1;         // top row of a capital's flat top; -1 unknown
    int xMin = 0, yMin = 0, xMax = -1, yMax = -1;
    int width = 0, height = 0; // picture size

    bool single() const { return codes.size() == 1; }
    // The code point of a single character, 0 for pairs.
    unsigned code() const { return single() ? codes.front() : 0u; }
    bool isLabel() const { return degradation == "label"; }
};

// Selection of entries; an empty member accepts everything.
struct GlyphFilter {
    std::set<std::string> fonts;
    std::set<int> sizes;
    std::set<std::string> degradations;
    std::set<std::string> texts;   // "A", "rn", "→"
    bool singlesOnly = false;      // drop the touching pairs
};

class GlyphSet {
public:
    GlyphSet() = default;

    // Reads <folder>/glyphs.tsv; false with a reason when the folder holds
    // no readable set.
    bool load(const std::string& folder, std::string& error);

    const std::string& folder() const { return mFolder; }
    const std::string& name() const { return mName; }  // dev or heldout
    const std::vector<GlyphEntry>& entries() const { return mEntries; }

    std::vector<GlyphEntry> select(const GlyphFilter& filter) const;
    std::vector<GlyphEntry> select(const std::function<bool(const GlyphEntry&)>& accept) const;

    // The folder the test fixture generates a set into: dev or heldout
    // under <build>/tests/glyphsets/.
    static std::string generatedFolder(const std::string& setName);

private:
    std::string mFolder;
    std::string mName;
    std::vector<GlyphEntry> mEntries;
};

// Decodes UTF-8 into code points; invalid bytes give U+FFFD.
std::vector<unsigned> utf8CodePoints(const std::string& text);

// A printable name of a glyph for failure lists: "A liberation-sans 32 noisy".
std::string describeGlyph(const GlyphEntry& entry);

} // namespace GlyphTest
