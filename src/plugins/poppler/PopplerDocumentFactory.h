#pragma once

#include <poppler.h>

#include <string>

namespace Plugins {
namespace Poppler {

// Holds the one PDF document the process has open.
class PopplerDocumentFactory
{
public:
    // Opens a file path; null when the path is null or cannot be opened.
    static PopplerDocument* open(const char* path);
    // Releases the held document first, then opens the URI.
    static PopplerDocument* openUri(const char* uri);
    // The held document, without adding a reference.
    static PopplerDocument* get();
    static bool isOpen();
    // Why the last open failed, as the PDF library says it; empty after a
    // successful open.
    static const char* getOpenFailure();
    // A new page object of the held document, released with g_object_unref;
    // null when no document is held or the number is out of range.
    static PopplerPage* getPage(int pageNumber);
    static void destroy();

private:
    PopplerDocumentFactory() = delete;

    static PopplerDocument* mpPopplerDocument;
    static std::string mOpenFailure;
};

} // namespace Poppler
} // namespace Plugins
