/*
 * Turns a stream format into its name by using the enum value as a table index, so the table must
 * keep the enum's order.
 */
#include "plugins/officebase/EngineTypes.h"

namespace Plugins {
namespace Base {
namespace Engine {

const char* streamDataFormatName(const StreamDataFormatType& format)
{
    static const char* const names[] = {"UNKNOWN", "CDX", "MDLSK", "QLN", "OLE", "PNG", "BMP"};
    const int value = static_cast<int>(format);
    if (value < 1 || value > 6)
        return names[0];
    return names[value];
}

} // namespace Engine
} // namespace Base
} // namespace Plugins
