/*
 * Reads a tab-separated glyph table into entries and selects or names them for the tests. load
 * accepts a table only as a whole: the header must match exactly, and one bad line drops the
 * entries read so far and reports its line number. The codes column is checked against the decoded
 * text column, so the two cannot disagree in a loaded set. Selections are copies in table order
 * and stay usable after the set is gone.
 */
#include "batch/ocr/support/GlyphSet.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace GlyphTest {

namespace {

const char* const kHeader =
    "set\tfile\ttext\tcodes\tfont\tsize\tdegradation\tsource\tbaseline\tcap_line"
    "\tx_min\ty_min\tx_max\ty_max\twidth\theight";
// Must equal the number of names in kHeader; load also reads the fields by position, so a new
// column means changing all three.
const size_t kColumns = 16;

// Empty fields are kept, so the column count stays exact: "a\t\tb" gives three fields, and a
// trailing tab adds an empty last one.
std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    return fields;
}

bool toInt(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    // strtol sets errno only on failure and never clears it, so an old error would otherwise
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    long parsed = std::strtol(text.c_str(), &end, 10);
    // The end check refuses trailing text such as "12px", and the range makes the cast to int
    // lossless. On failure value is left unchanged.
    if (errno != 0 || *end != '\0' || parsed < -1000000 || parsed > 1000000)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// "114+110" gives {114, 110}, the codes of "rn"; an empty part, as in "114++110", fails in toInt.
bool toCodes(const std::string& text, std::vector<unsigned>& codes)
{
    codes.clear();
    std::istringstream parts(text);
    std::string part;
    while (std::getline(parts, part, '+')) {
        int value = 0;
        if (!toInt(part, value) || value <= 0)
            return false;
        codes.push_back(static_cast<unsigned>(value));
    }
    return !codes.empty();
}

} // namespace

std::vector<unsigned> utf8CodePoints(const std::string& text)
{
    std::vector<unsigned> codes;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        unsigned code = 0;
        size_t extra = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            extra = 3;
        } else {
            // A continuation byte or 0xF8 and above cannot start a character.
            codes.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool valid = true;
        for (size_t k = 1; valid && k <= extra; ++k) {
            if (i + k >= text.size()) {
                valid = false;
                break;
            }
            // Each continuation byte adds six bits: E2 86 92 goes from 0x2 to 0x86 to 0x2192, the
            // arrow.
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (next & 0x3F);
        }
        // Only the lead byte is skipped, so the byte that broke the sequence is read again as a
        // lead: E2 41 gives U+FFFD and then 'A'.
        if (!valid) {
            codes.push_back(0xFFFD);
            ++i;
            continue;
        }
        codes.push_back(code);
        i += extra + 1;
    }
    return codes;
}

bool GlyphSet::load(const std::string& folder, std::string& error)
{
    // Cleared before the table is opened, so a failed load does not leave the glyphs of an earlier
    // one.
    mFolder = folder;
    mName.clear();
    mEntries.clear();
    const std::string tablePath = folder + "/glyphs.tsv";
    std::ifstream table(tablePath);
    if (!table) {
        error = "cannot open " + tablePath;
        return false;
    }
    std::string line;
    if (!std::getline(table, line) || line != kHeader) {
        error = tablePath + ": not a glyph table";
        return false;
    }
    int number = 1;
    while (std::getline(table, line)) {
        ++number;
        if (line.empty())
            continue;
        std::vector<std::string> fields = splitTabs(line);
        GlyphEntry entry;
        // The column count must be checked before any field is indexed.
        bool good = fields.size() == kColumns;
        if (good) {
            entry.file = fields[1];
            entry.text = fields[2];
            entry.font = fields[4];
            entry.degradation = fields[6];
            entry.source = fields[7];
            good = toCodes(fields[3], entry.codes) && entry.codes == utf8CodePoints(entry.text)
                && toInt(fields[5], entry.size) && toInt(fields[8], entry.baseline)
                && toInt(fields[9], entry.capLine) && toInt(fields[10], entry.xMin)
                && toInt(fields[11], entry.yMin) && toInt(fields[12], entry.xMax)
                && toInt(fields[13], entry.yMax) && toInt(fields[14], entry.width)
                && toInt(fields[15], entry.height) && !entry.file.empty()
                && entry.file.find('/') == std::string::npos;
        }
        // The first good line names the set; a later line with another name is treated as bad.
        if (good && mName.empty())
            mName = fields[0];
        if (!good || fields[0] != mName) {
            error = tablePath + ": bad line " + std::to_string(number);
            mEntries.clear();
            return false;
        }
        entry.path = folder + "/" + entry.file;
        mEntries.push_back(entry);
    }
    if (mEntries.empty()) {
        error = tablePath + ": no glyphs";
        return false;
    }
    return true;
}

std::vector<GlyphEntry> GlyphSet::select(const GlyphFilter& filter) const
{
    // Values within one member are alternatives, while the members must all agree: sizes {16, 32}
    // with fonts {"freesans"} accepts that font at either size.
    return select([&filter](const GlyphEntry& entry) {
        return (filter.fonts.empty() || filter.fonts.count(entry.font))
            && (filter.sizes.empty() || filter.sizes.count(entry.size))
            && (filter.degradations.empty() || filter.degradations.count(entry.degradation))
            && (filter.texts.empty() || filter.texts.count(entry.text))
            && (!filter.singlesOnly || entry.single());
    });
}

std::vector<GlyphEntry> GlyphSet::select(const std::function<bool(const GlyphEntry&)>& accept) const
{
    std::vector<GlyphEntry> chosen;
    for (const GlyphEntry& entry : mEntries)
        if (accept(entry))
            chosen.push_back(entry);
    return chosen;
}

std::string GlyphSet::generatedFolder(const std::string& setName)
{
    return std::string(TALVO_BINARY_DIR) + "/tests/glyphsets/" + setName;
}

std::string describeGlyph(const GlyphEntry& entry)
{
    std::ostringstream text;
    text << "'" << entry.text << "' " << entry.font << " " << entry.size << " " << entry.degradation;
    if (entry.isLabel())
        text << " " << entry.source;
    text << " (" << entry.file << ")";
    return text.str();
}

} // namespace GlyphTest
