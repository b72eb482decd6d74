#pragma once

// Office documents (.doc, .docx) opened in the external office program
// through the office plug-in, and the raw material of their pages: images,
// embedded structure objects and their placements.

#include "batch/document/extraction/DocumentDataExtractor.h"
#include "batch/document/extraction/EmbeddedObjects.h"
#include "batch/document/loaders/DocumentLoader.h"

#include <string>

namespace Plugins {
namespace Base {
namespace PluginManagers {
class PluginFacilityManager;
}
} // namespace Base
} // namespace Plugins

namespace Talvo {
namespace Io {

// One document page per page of the office document, or per page number
// the "page" ranges hold (id = number - 1). The document keeps the plug-in's
// facility manager and hands it back when it is destroyed.
class OfficeDocumentLoader : public BaseDocumentLoader {
public:
    using BaseDocumentLoader::BaseDocumentLoader;
    // Throws Exceptions::BaseException: 8 for a document that already has a
    // type, 22 when the plug-in's root cannot be made, 23 when the office
    // program cannot be reached, 24 when it cannot open the document, 11
    // when no page is added, 17 when the process is stopping.
    void load(const char* path) override;

    // The plug-in's root, made on first use.
    static Plugins::Base::PluginManagers::PluginFacilityManager* getPluginFacilityManager();

private:
    // Connects when not connected; the first connection of a process is
    // made, dropped and made again. True when connected afterwards.
    static bool ensureConnection(Plugins::Base::PluginManagers::PluginFacilityManager& root);
};

// Office pages get no text, vector graphics or render in this program: only
// what the plug-in exports.
class OfficeDocumentDataExtractor : public BaseDocumentDataExtractor, public MolCTDataExtractor {
public:
    bool extractTextPage(Document::Page*) override { return true; }
    void createEmptyBitmaps(Document::Page*) override { }
    void extractBitmap(Document::Page* page, bool render) override;
    void extractBitmaps(Document::Page*) override { }
    void extractEmbeddedObjects(Document::Page* page) override;
    void extractDocumentCoordinates(Document::Page* page) override;
    void getDocumentPageSize(Document::Page* page, int& width, int& height) override;

    // The image's structure from its alternative text when that is a
    // molfile, otherwise its PNG decoded into the sub-page's bitmap.
    void extractImagePageBitmap(Document::Page* page, int documentPageId, int imageIndex);

    // Decodes PNG bytes through a file of its own in the temporary folder,
    // removed afterwards whatever happens; false when nothing was decoded.
    static bool decodePng(const std::string& bytes, Document::Page* page);
};

} // namespace Io
} // namespace Talvo
