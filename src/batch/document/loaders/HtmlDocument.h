#pragma once

// Loading of saved HTML article pages through the HTML plug-in.

#include "batch/document/extraction/DocumentDataExtractor.h"
#include "batch/document/loaders/DocumentLoader.h"

#include <memory>

namespace Plugins {
namespace Html {
class HtmlReader;
}
} // namespace Plugins

namespace TalvoCore {
namespace Document {
class TableStoreWriter;
}
} // namespace TalvoCore

namespace Talvo {
namespace Io {

// One document page whose table store the plug-in fills; the tables are
// then written as Table<n>.csv, with their database "Tables", where the
// run's structure outputs go: the output folder, else the input's folder.
// The plug-in's statements and table lines go to the document log. The
// document's type stays unset and no page data extractor serves it.
class HtmlDocumentLoader : public BaseDocumentLoader {
public:
    explicit HtmlDocumentLoader(Document::Document* document);
    ~HtmlDocumentLoader() override;

    // Throws Exceptions::BaseException: 9 when the plug-in cannot read the
    // page, 19 with the file as reason when a table file cannot be opened,
    // 20 when one cannot be written. Table database errors leave as
    // soci::soci_error.
    void load(const char* path) override;

    TalvoCore::Document::TableStoreWriter* getTableStoreWriter() const { return mpTableStoreWriter.get(); }

private:
    std::unique_ptr<Plugins::Html::HtmlReader> mpHtmlReader;
    std::unique_ptr<TalvoCore::Document::TableStoreWriter> mpTableStoreWriter;
};

} // namespace Io
} // namespace Talvo
