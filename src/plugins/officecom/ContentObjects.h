#pragma once

#include "plugins/officebase/Containers.h"

#include <windows.h>

namespace Plugins {
namespace MsOffice {
namespace Document {

// The Word shapes of one page; the store holds one reference to each.
class ContentObjectStore : public Plugins::Base::Document::ContentObjectStore<IDispatch*> {
public:
    ContentObjectStore() = default;
    ContentObjectStore(ContentObjectStore&&) = default;
    ContentObjectStore& operator=(ContentObjectStore&&) = default;
    virtual ~ContentObjectStore() { Plugins::Base::Document::ContentObjectStore<IDispatch*>::destroy(); }

    // Releases the objects in use and empties the store.
    void releaseObjects();

private:
    void destroy(int index) override;
};

// One store per page, page 0 first.
class ContentObjectStoreManager : public Plugins::Base::Utility::BaseElementManager<ContentObjectStore> {
public:
    // Empties the stores in use, releasing their objects.
    void reset() override;
    ~ContentObjectStoreManager() override;

protected:
    void clearElements() override;
};

class EmbeddedObjectStoreManager : public ContentObjectStoreManager { };

class ImageObjectStoreManager : public ContentObjectStoreManager { };

// Files a document's inline and floating shapes of two Word types under
// their pages, descending into groups and drawing canvases.
class TextContentObjectStoreManagerBuilder {
public:
    TextContentObjectStoreManagerBuilder(ContentObjectStoreManager* manager, int inlineType, int shapeType);
    virtual ~TextContentObjectStoreManagerBuilder();
    TextContentObjectStoreManagerBuilder(const TextContentObjectStoreManagerBuilder&) = delete;
    TextContentObjectStoreManagerBuilder& operator=(const TextContentObjectStoreManagerBuilder&) = delete;

    void setDocument(IDispatch* document);
    IDispatch* getDocument() const { return mpDocument; }
    ContentObjectStoreManager* getManager() const { return mpManager; }
    // Once per document: later calls find the pages in use and do nothing.
    void build();
    void clear();

private:
    void createContentObjectStores();
    void buildShapes(IDispatch* container, const OLECHAR* collectionName, bool inlineShapes);
    // false when the shape's range cannot be read: the shape has no page.
    bool calcPageIdForShape(IDispatch* shape, bool inlineShape);

    IDispatch* mpDocument = nullptr;                // not owned
    ContentObjectStoreManager* mpManager = nullptr; // not owned
    int mPageCount = 0;
    int mPageId = 0;
    int mInlineType = 0;
    int mShapeType = 0;
};

class TextEmbeddedObjectStoreManagerBuilder : public TextContentObjectStoreManagerBuilder {
public:
    explicit TextEmbeddedObjectStoreManagerBuilder(ContentObjectStoreManager* manager)
        : TextContentObjectStoreManagerBuilder(manager, 1, 7)
    {
    }
};

class TextImageObjectStoreManagerBuilder : public TextContentObjectStoreManagerBuilder {
public:
    explicit TextImageObjectStoreManagerBuilder(ContentObjectStoreManager* manager)
        : TextContentObjectStoreManagerBuilder(manager, 3, 13)
    {
    }
};

// Page count and page setup of a Word document, in points.
class TextDocumentProperties {
public:
    static int pageCount(IDispatch* document);
    static int getPageWidth(IDispatch* document);
    static int getPageHeight(IDispatch* document);
    static int getPageLeftMargin(IDispatch* document);
    static int getPageTopMargin(IDispatch* document);

private:
    static IDispatch* getPageSetup(IDispatch* document);
    static int getIntPageSetupProperty(IDispatch* document, const OLECHAR* name);
};

} // namespace Document
} // namespace MsOffice
} // namespace Plugins
