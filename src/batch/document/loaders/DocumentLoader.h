#pragma once

// Loading of one input file into a document: the dispatch by document type
// and the per-type loaders. Loads run outside the stop mutex (but for HTML,
// whose loader writes the table files) and poll the stop between pages.

#include "utility/BaseSingletonFactory.h"
#include "utility/Ranges.h"

#include <boost/filesystem/path.hpp>

#include <memory>
#include <string>

namespace Talvo {
namespace Document {
class Document;
}

namespace Io {

// The part of loading that every per-type loader shares.
class BaseDocumentLoader {
public:
    explicit BaseDocumentLoader(Document::Document* document);
    virtual ~BaseDocumentLoader() = default;
    BaseDocumentLoader(const BaseDocumentLoader&) = delete;
    BaseDocumentLoader& operator=(const BaseDocumentLoader&) = delete;

    // Takes the "page" ranges out of the option store, so they apply to the
    // first document of a run only; sets the names and the input path.
    virtual void load(const char* path);

    Document::Document* getDocument() const { return mpDocument; }
    const Utility::Ranges::RangeStore<int>& getPageRanges() const { return mPageRanges; }
    const std::string& getFileName() const { return mFileName; }
    const std::string& getBaseName() const { return mBaseName; }

protected:
    // One document page for each of count pages, or for each page number the
    // "page" ranges hold (id = number - 1), polling the stop between pages.
    void addPagesByRanges(int count);
    // Code 11 for a document of count pages that gave none, saying why.
    [[noreturn]] void failWithoutPages(int count) const;

    Document::Document* mpDocument; // not owned
    Utility::Ranges::RangeStore<int> mPageRanges;
    std::string mFileName;
    std::string mBaseName;
};

// Pictures that GDK-Pixbuf decodes: one document page with an empty bitmap
// and one image sub-page holding the preprocessed picture.
class ImageDocumentLoader : public BaseDocumentLoader {
public:
    using BaseDocumentLoader::BaseDocumentLoader;
    // Throws Exceptions::BaseException: 8 for a document of another type,
    // 9 for a file that cannot be decoded or a picture above the pixel
    // budget (with a reason naming its size).
    void load(const char* path) override;
};

// TIFF files through libtiff, into the same document shape.
class TiffDocumentLoader : public BaseDocumentLoader {
public:
    using BaseDocumentLoader::BaseDocumentLoader;
    // Throws Exceptions::BaseException: 8 for a document of another type,
    // 6 for a file that cannot be opened or read, or is too large (above
    // the pixel budget with a reason naming its size).
    void load(const char* path) override;
};

class DocumentLoader {
public:
    DocumentLoader() = default;
    ~DocumentLoader() { clear(); }
    DocumentLoader(const DocumentLoader&) = delete;
    DocumentLoader& operator=(const DocumentLoader&) = delete;

    // Throws Exceptions::BaseException: 25 without a document, 5 for a
    // missing file, 8 for an unsupported type, 11 for a document without
    // pages, or the per-type loader's or the selected regions' error (17
    // when the process is stopping).
    void load(const boost::filesystem::path& path, Document::Document* document);
    // Drops the per-type loader of a load in progress.
    void clear();

    // The file the existence check finds for a path as given: an absolute
    // path as it is; a relative one below the program root when there, else
    // below the current directory.
    static boost::filesystem::path findInputFile(const boost::filesystem::path& path);

    BaseDocumentLoader* getLoader() const { return mpLoader.get(); }

private:
    std::unique_ptr<BaseDocumentLoader> mpLoader;
};

typedef Utility::BaseSingletonFactory<DocumentLoader> DocumentLoaderFactory;

} // namespace Io
} // namespace Talvo
