/*
 * Reads one template per character from two typeface files and finds the character whose template
 * lies nearest to a glyph. Load must run first, as a character without both templates is passed
 * over. GetTheClosest resamples the glyph to the template size and then measures it against each
 * candidate left in the filter.
 */
#include "batch/ocr/CharCompare.h"

#include "batch/ocr/DataTokens.h"
#include "utility/TextCursor.h"

#include <fstream>
#include <iostream>
#include <locale>

namespace {
const std::size_t kRecordTokenLimit = 15;
const float kFar = 32000.0f;
} // namespace

CharCompare::CharCompare() : templates(TemplateCount) { }

// A record is a character token followed by the cells of its matrix. Only the token's first byte
// selects the template, and a repeated character replaces the earlier one. Records read before a
// failure stay loaded.
bool CharCompare::loadFile(const char* path, int offset)
{
    using Utility::Token;
    Utility::TextCursor in;
    if (!OcrData::openData(in, path, "Unable to open input file: ", "\n"))
        return false;
    std::string token;
    for (;;) {
        const Token read = in.readToken(token, kRecordTokenLimit);
        if (read == Token::End)
            return true;
        if (read == Token::TooLong) {
            mFault.note("a record", in.position() - 1,
                        "its character is longer than " + std::to_string(kRecordTokenLimit) + " bytes");
            return OcrData::badFormat(path);
        }
        const unsigned char c = static_cast<unsigned char>(token[0]);
        if (c < '!' || c > '~') {
            std::cerr << "WARNING: reading of <" << path << "> stopped at a record of no character.\n";
            return true;
        }
        // '!' to '~' fill 33..126 with offset 0 and 160..253 with SansOffset, the last index of
        // the vector.
        templates[c + offset].Init(TemplateRows, TemplateColumns);
        Utility::DataFault cell;
        if (!templates[c + offset].Load(in, cell)) {
            mFault.note(std::string("the template of '") + static_cast<char>(c) + "', " + cell.field(), cell.offset(),
                        cell.problem());
            return OcrData::badFormat(path);
        }
    }
}

bool CharCompare::Load(const char* serifPath, const char* sansPath)
{
    mFailedPath.clear();
    mFault.clear();
    if (!loadFile(serifPath, 0)) {
        mFailedPath = serifPath ? serifPath : "";
        return false;
    }
    if (!loadFile(sansPath, SansOffset)) {
        mFailedPath = sansPath ? sansPath : "";
        return false;
    }
    return true;
}

bool CharCompare::hasTemplates(int c) const
{
    // The upper bound also keeps c + SansOffset within the 254 templates.
    if (c < 32 || c > 126)
        return false;
    const CharBitmap& serif = templates[c];
    const CharBitmap& sans = templates[c + SansOffset];
    return serif.rows > 0 && serif.columns > 0 && sans.rows > 0 && sans.columns > 0;
}

float CharCompare::Compare(CharBitmap& glyph, char c, int kind)
{
    const int code = static_cast<unsigned char>(c);
    if (!hasTemplates(code))
        return -1.0f;
    const float serif = glyph.GetMatrix_Distance(templates[code]);
    if (kind == 1)
        return serif;
    const float sans = glyph.GetMatrix_Distance(templates[code + SansOffset]);
    if (kind == 2)
        return sans;
    return serif < sans ? serif : sans;
}

char CharCompare::GetTheClosest(CharBitmap& glyph, CharFilter candidates, float slant)
{
    // Compare needs equal sizes, so the glyph is brought to 12 x 10 first.
    CharBitmap grid(TemplateRows, TemplateColumns);
    grid.Convert(glyph);
    if (candidates.IsEmpty())
        return '@';
    float best = kFar;
    char closest = '@';
    const int count = candidates.Number_of_Elements();
    char c = candidates.GetTheFirst_inSet();
    for (int i = 0; i < count; ++i, c = candidates.GetTheNextAfter(c)) {
        const int code = static_cast<unsigned char>(c);
        if (!hasTemplates(code))
            continue;
        // A slope below -0.15 is measured against the serif template alone.
        const float distance = slant < -0.15f ? grid.GetMatrix_Distance(templates[code]) : Compare(grid, c, 0);
        // Negative distances mark a failed comparison; on a tie the earlier candidate stays.
        if (distance >= 0.0f && distance < best) {
            best = distance;
            closest = c;
        }
    }
    return closest;
}
