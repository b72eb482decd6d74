#include "batch/ocr/ReadingDirection.h"

#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/CharFilter.h"
#include "batch/ocr/RecognitionData.h"
#include "batch/ocr/feature/OcrGlyphReader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <vector>

namespace Ocr {

namespace {

// Gained and lost readings a turn needs over the picture as it is.
const int kLeastGain = 2;

// Glyphs longer than three times their width are strokes (hashes, bars,
// an l), alike upright and upside down.
bool stroke(const CCX& component)
{
    return component.width * 3 < component.height || component.height * 3 < component.width;
}

// The label letter a reading gives, 0 for none.
char letterOf(const GlyphReading& reading)
{
    if (!reading.confirmed || reading.code == 0)
        return 0;
    // A small c, p or s read alone is its capital.
    char code = reading.code;
    if (code == 'c' || code == 'p' || code == 's')
        code = static_cast<char>(code - 'a' + 'A');
    return std::strchr("BCFHIKMNPS2e", code) ? code : 0;
}

// Whether a letter read tells the turn apart from the picture as it is: an
// H, I, N read alike upside down, so they tell no half turn.
bool tellsTurn(char letter, int turns)
{
    return letter != 0 && (turns != 2 || !std::strchr("HIN", letter));
}

} // namespace

CharBitmap turnedGlyph(const CharBitmap& glyph, int quarterTurns)
{
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0)
        return glyph;
    const int rows = turns == 2 ? glyph.rows : glyph.columns;
    const int columns = turns == 2 ? glyph.columns : glyph.rows;
    CharBitmap turned(rows, columns);
    for (int x = 0; x < glyph.columns; ++x)
        for (int y = 0; y < glyph.rows; ++y) {
            const float value = glyph.value(y, x);
            if (value == 0.0f)
                continue;
            int tx = x;
            int ty = y;
            if (turns == 1) {
                tx = glyph.rows - 1 - y;
                ty = x;
            } else if (turns == 2) {
                tx = glyph.columns - 1 - x;
                ty = glyph.rows - 1 - y;
            } else {
                tx = y;
                ty = glyph.columns - 1 - x;
            }
            turned.cells[static_cast<size_t>(tx)][static_cast<size_t>(ty)] = value;
        }
    return turned;
}

GlyphReading readGlyph(const CharBitmap& glyph, int contours)
{
    GlyphReading reading;
    Talvo::Utils::RecognitionTables* data = Talvo::Utils::RecognitionTables::get();
    if (!data || glyph.rows < 4 || glyph.columns < 2)
        return reading;
    CharBitmap scaled(glyph);
    if (scaled.columns < 18 && scaled.rows < 18)
        scaled.Scale(scaled.rows < 8 ? 3 : 2);
    char read = 0;
    if (!OCR::read_glyph(scaled, read) || static_cast<unsigned char>(read) <= ' '
        || static_cast<unsigned char>(read) > '~')
        return reading;
    reading.code = read;
    CharFilter filter;
    filter.InitAllValues();
    CharBitmap straight(glyph);
    straight.SlantNormalization();
    straight.CalculateCharacter(data->mCharFilterSet.filters.data(), data->mCharFilterSet.GetFilterNum(),
                                data->mHelpFilterSet.filters.data(), data->mHelpFilterSet.GetFilterNum(), &filter,
                                contours > 0 ? contours : 1, 0, data->mSideFuncTypes, data->mSideFuncMinDistances,
                                data->mCharAttributes);
    const unsigned char code = static_cast<unsigned char>(read);
    const int otherCase = std::isupper(code) ? std::tolower(code) : std::toupper(code);
    reading.confirmed = filter.IsInFilter(code) || filter.IsInFilter(otherCase);
    return reading;
}

bool tellsReadingDirection(const GlyphReading& reading)
{
    return letterOf(reading) != 0;
}

ReadingDirection findReadingDirection(Image::CcxImage& image, int preferredTurns)
{
    ReadingDirection direction;
    std::vector<std::array<char, 4>> tells;
    Image::CcxGroupIdIter it(Image::Characters);
    for (image.first(it); image.getCcx(it) && direction.glyphs < MaxGlyphs; image.next(it)) {
        CCX* component = image.getCcx(it);
        if (stroke(*component))
            continue;
        ++direction.glyphs;
        const CharBitmap glyph(component);
        std::array<char, 4> row{};
        for (int turns = 0; turns < 4; ++turns)
            row[static_cast<size_t>(turns)] = letterOf(readGlyph(turnedGlyph(glyph, turns), component->nc));
        // An S reads alike upside down and as an N a quarter turned: it
        // tells no turn.
        if (std::find(row.begin(), row.end(), 'S') != row.end())
            continue;
        for (int turns = 0; turns < 4; ++turns)
            if (row[static_cast<size_t>(turns)])
                ++direction.read[turns];
        tells.push_back(row);
    }
    const int preferred = preferredTurns >= 1 && preferredTurns <= 3 && !tells.empty() ? preferredTurns : 0;
    int bestLead = 0;
    int uprightLead = MaxGlyphs;
    for (int turns = 1; turns < 4; ++turns) {
        int gained = 0;
        int lost = 0;
        for (const std::array<char, 4>& row : tells) {
            const bool upright = tellsTurn(row[0], turns);
            const bool turned = tellsTurn(row[static_cast<size_t>(turns)], turns);
            gained += turned && !upright ? 1 : 0;
            lost += upright && !turned ? 1 : 0;
        }
        uprightLead = std::min(uprightLead, lost - gained);
        const int lead = gained - lost;
        // A turned drawing loses few letters it read upright; a page of
        // upright text gains some turned letters but loses as many.
        const bool outweighs = gained >= 2 * lost;
        // With no letter telling either way, the page's turn holds.
        const int needed = turns == preferred ? 0 : kLeastGain;
        if (lead >= needed && (turns == preferred || outweighs)
            && (lead > bestLead || (lead == bestLead && turns == preferred))) {
            bestLead = lead;
            direction.quarterTurns = turns;
        } else if (lead > 0 && gained > kLeastGain && outweighs) {
            direction.unclear = true;
        }
    }
    if (direction.quarterTurns != 0)
        direction.unclear = false;
    direction.clearlyUpright = uprightLead >= kLeastGain;
    return direction;
}

} // namespace Ocr
