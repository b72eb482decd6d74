#pragma once

namespace Xml {
namespace Drivers {
namespace Xerces {

// Thrown by a handler implementation from any callback to end the parse
// without failing it.
class XmlQuitParserException {
};

} // namespace Xerces
} // namespace Drivers
} // namespace Xml
