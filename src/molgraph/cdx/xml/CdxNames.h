#pragma once

#include "molgraph/cdx/xml/CdxEnumerations.h"

namespace IO {
namespace Cdx {

// Published CDX constant names of codes, for diagnostic text. Every function
// answers a text that lives for the whole program, or "" for a code without
// a name. All of them are safe from any thread.
const char* cdxObjName(const unsigned short& tag);
// Object names first, then property names.
const char* cdxTagName(const unsigned short& tag);
const char* cdxNodeTypeName(const CS::CDXNodeType& value);
const char* cdxBondOrderName(const CS::CDXBondOrder& value);
const char* cdxBondDisplayName(const CS::CDXBondDisplay& value);
const char* cdxLineTypeName(const CS::CDXLineType& value);
const char* cdxArrowTypeName(const CS::CDXArrowType& value);
const char* cdxArrowHeadTypeName(const CS::CDXArrowHeadType& value);
const char* cdxArrowHeadName(const CS::CDXArrowHead& value);
const char* cdxArrowNoGoName(const CS::CDXArrowNoGo& value);

} // namespace Cdx
} // namespace IO
