#pragma once

#include <string>

namespace IO {

// Structure formats; the export formats 0..7 of the batch program share these values.
enum MolCTStreamFormatEnum : int {
    SdfFormat = 0,
    MolFormat = 1,
    RgFormat = 2,
    CdxFormat = 3,
    InchiFormat = 4,
    SkcFormat = 5,
    QlnFormat = 6,
    CmlFormat = 7,
    UnknownFormat = 8
};

class MolCTStreamFormatInfo {
public:
    // "sdf", "mol", ...; any value outside 0..7 gives "mol".
    static const char* getShortName(int format);
    // ".sdf", ".mol", ...; any value outside 0..7 gives ".mol".
    static const char* getExtension(int format);

    // One leading '.' is skipped, case is ignored; UnknownFormat (8) for any other name.
    static MolCTStreamFormatEnum getFormatFromShortName(const char* name);
    static MolCTStreamFormatEnum getFormatFromShortName(const std::string& name);
};

} // namespace IO
