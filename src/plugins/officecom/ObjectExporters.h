#pragma once

#include "plugins/officecom/Documents.h"

namespace Plugins {
namespace MsOffice {
namespace Engine {

// The object exporters of a document. They share the document holder of
// the properties supplier; exporting the objects' bytes is not built yet,
// so they answer the contract's defaults.
class EmbeddedObjectExporter : public BaseExporter { };

class ChemicalEmbeddedObjectExporter : public EmbeddedObjectExporter { };

class ImageExporter : public BaseExporter { };

} // namespace Engine
} // namespace MsOffice
} // namespace Plugins
