/*
 * Translates between structure format numbers and their short names or file extensions. Going from
 * number to text falls back to molfile, while going from text to number reports UnknownFormat, so
 * an unknown format does not survive a round trip: 8 gives "mol", which reads back as 1.
 */
#include "molgraph/formats/MolCTStreamFormat.h"

#include <cstddef>

namespace IO {

namespace {

// Both tables are indexed directly by the enum value, so their order must follow
// MolCTStreamFormatEnum.
const char* const kShortNames[] = {"sdf", "mol", "rg", "cdx", "inchi", "skc", "qln", "cml"};
const char* const kExtensions[] = {".sdf", ".mol", ".rg", ".cdx", ".inchi", ".skc", ".qln", ".cml"};

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only text is folded, so lowerName must already be in lower case.
bool equalsIgnoringCase(const char* text, const char* lowerName)
{
    std::size_t i = 0;
    for (; text[i] != '\0' && lowerName[i] != '\0'; ++i)
        if (asciiLower(text[i]) != lowerName[i])
            return false;
    // Both strings must end together, otherwise "mo" or "molx" would match "mol".
    return text[i] == '\0' && lowerName[i] == '\0';
}

} // namespace

const char* MolCTStreamFormatInfo::getShortName(int format)
{
    if (format < SdfFormat || format > CmlFormat)
        format = MolFormat;
    return kShortNames[format];
}

const char* MolCTStreamFormatInfo::getExtension(int format)
{
    if (format < SdfFormat || format > CmlFormat)
        format = MolFormat;
    return kExtensions[format];
}

MolCTStreamFormatEnum MolCTStreamFormatInfo::getFormatFromShortName(const char* name)
{
    if (!name)
        return UnknownFormat;
    // Lets an extension serve as a name: ".SDF" is compared as "SDF" and gives SdfFormat, while
    // "..sdf" keeps one dot and matches nothing.
    if (*name == '.')
        ++name;
    struct Entry {
        const char* name;
        MolCTStreamFormatEnum format;
    };
    static const Entry order[] = {{"cdx", CdxFormat}, {"cml", CmlFormat}, {"inchi", InchiFormat},
                                  {"skc", SkcFormat}, {"qln", QlnFormat}, {"mol", MolFormat},
                                  {"rg", RgFormat},   {"sdf", SdfFormat}};
    for (const Entry& entry : order)
        if (equalsIgnoringCase(name, entry.name))
            return entry.format;
    return UnknownFormat;
}

MolCTStreamFormatEnum MolCTStreamFormatInfo::getFormatFromShortName(const std::string& name)
{
    return getFormatFromShortName(name.c_str());
}

} // namespace IO
