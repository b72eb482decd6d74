#include "plugins/poppler/PopplerDocumentFactory.h"

#include <memory>

#include <GlobalParams.h>
#include <PDFDoc.h>
#include <goo/GooString.h>

#include "plugins/poppler/CorePages.h"
#include "plugins/poppler/GlobalParamsFactory.h"

namespace Plugins {
namespace Poppler {

PopplerDocument* PopplerDocumentFactory::mpPopplerDocument = nullptr;
std::string PopplerDocumentFactory::mOpenFailure;

namespace {

// The GLib binding keeps its core document private, so the same file is also
// opened as a core document, which serves the pages to our own devices.
std::unique_ptr<PDFDoc> gCoreDocument;

// Raised by every successful open; page objects carry the value they were
// handed out under, so pages of an earlier document are never served.
gsize gGeneration = 0;

GQuark generationQuark()
{
    static const GQuark quark = g_quark_from_static_string("talvo-pdfplugin-generation");
    return quark;
}

} // namespace

PopplerDocument* PopplerDocumentFactory::open(const char* path)
{
    if (!path)
        return nullptr;
    gchar* uri = g_filename_to_uri(path, nullptr, nullptr);
    if (!uri)
        return nullptr;
    PopplerDocument* document = openUri(uri);
    g_free(uri);
    return document;
}

PopplerDocument* PopplerDocumentFactory::openUri(const char* uri)
{
    destroy();
    mOpenFailure = "Failed to load document";
    if (!uri)
        return nullptr;

    GlobalParamsFactory::createPending();
    GlobalParamsFactory::applyFontsDirs();
    GError* error = nullptr;
    PopplerDocument* document = poppler_document_new_from_file(uri, nullptr, &error);
    if (error) {
        if (error->message && *error->message)
            mOpenFailure = error->message;
        g_error_free(error);
    }
    if (!document)
        return nullptr;

    gchar* fileName = g_filename_from_uri(uri, nullptr, nullptr);
    if (!fileName)
    {
        g_object_unref(document);
        return nullptr;
    }
    auto coreDocument = std::make_unique<PDFDoc>(std::make_unique<GooString>(fileName));
    g_free(fileName);
    if (!coreDocument->isOk()
        || coreDocument->getNumPages() != poppler_document_get_n_pages(document))
    {
        coreDocument.reset();
        g_object_unref(document);
        return nullptr;
    }

    gCoreDocument = std::move(coreDocument);
    mpPopplerDocument = document;
    mOpenFailure.clear();
    ++gGeneration;
    return mpPopplerDocument;
}

const char* PopplerDocumentFactory::getOpenFailure()
{
    return mOpenFailure.c_str();
}

PopplerDocument* PopplerDocumentFactory::get()
{
    return mpPopplerDocument;
}

bool PopplerDocumentFactory::isOpen()
{
    return mpPopplerDocument != nullptr;
}

PopplerPage* PopplerDocumentFactory::getPage(int pageNumber)
{
    if (!mpPopplerDocument || pageNumber < 0
        || pageNumber >= poppler_document_get_n_pages(mpPopplerDocument))
        return nullptr;
    PopplerPage* page = poppler_document_get_page(mpPopplerDocument, pageNumber);
    if (page)
        g_object_set_qdata(G_OBJECT(page), generationQuark(), GSIZE_TO_POINTER(gGeneration));
    return page;
}

void PopplerDocumentFactory::destroy()
{
    // The core document goes first: the GLib document's hold on the global
    // parameters must outlast it.
    gCoreDocument.reset();
    if (mpPopplerDocument)
    {
        g_object_unref(mpPopplerDocument);
        mpPopplerDocument = nullptr;
    }
}

Page* corePageOf(PopplerPage* page)
{
    if (!page || !POPPLER_IS_PAGE(page) || !gCoreDocument)
        return nullptr;
    const gsize generation = GPOINTER_TO_SIZE(g_object_get_qdata(G_OBJECT(page), generationQuark()));
    if (generation != gGeneration)
        return nullptr;
    return gCoreDocument->getPage(poppler_page_get_index(page) + 1);
}

bool engineReady()
{
    return globalParams != nullptr;
}

} // namespace Poppler
} // namespace Plugins
