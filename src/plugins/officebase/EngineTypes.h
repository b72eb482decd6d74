#pragma once

#include <sstream>

// The values that cross the office plug-in contract.

namespace Plugins {
namespace Base {
namespace Engine {

enum StreamDataFormatType : int {
    STREAM_DATA_FORMAT_UNKNOWN = 0,
    STREAM_DATA_FORMAT_CDX = 1,
    STREAM_DATA_FORMAT_MDLSK = 2,
    STREAM_DATA_FORMAT_QLN = 3,
    STREAM_DATA_FORMAT_OLE = 4,
    STREAM_DATA_FORMAT_PNG = 5,
    STREAM_DATA_FORMAT_BMP = 6
};

// "UNKNOWN" for every value outside 1 to 6.
const char* streamDataFormatName(const StreamDataFormatType& format);

enum ExportModeType : int {
    EXPORT_ALTERNATIVE_TEXTS = 1,
    EXPORT_OBJECTS = 2,
    EXPORT_OBJECT_FORMATS = 4,
    EXPORT_OBJECT_MAPPINGS = 8
};

// One exported object; made and owned by a stream manager, never copied.
struct StreamType {
    StreamDataFormatType format = STREAM_DATA_FORMAT_UNKNOWN;
    std::stringstream data;
    std::stringstream alternativeText;

    StreamType() = default;
    StreamType(const StreamType&) = delete;
    StreamType& operator=(const StreamType&) = delete;
};

// An object's box on its page in points, origin top left, y downwards.
struct MappingType {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

} // namespace Engine
} // namespace Base
} // namespace Plugins
