#pragma once

#include "plugins/officebase/Containers.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/uno/Any.hxx>

namespace Plugins {
namespace OpenOffice {
namespace Document {

// The content objects of one page, each as the object collection gave it.
class ContentObjectStore : public Plugins::Base::Document::ContentObjectStore<com::sun::star::uno::Any> {
};

// One store per page; count 0 means not built.
class ContentObjectStoreManager : public Plugins::Base::Utility::BaseElementManager<ContentObjectStore> {
public:
    void reset() override;
};

class EmbeddedObjectStoreManager : public ContentObjectStoreManager {
};

class ImageObjectStoreManager : public ContentObjectStoreManager {
};

class TextDocumentHandler {
public:
    TextDocumentHandler() = default;
    virtual ~TextDocumentHandler() = default;
    TextDocumentHandler(const TextDocumentHandler&) = delete;
    TextDocumentHandler& operator=(const TextDocumentHandler&) = delete;

    virtual void clear() {}

    com::sun::star::uno::Reference<com::sun::star::text::XTextDocument> mTextDocument;
};

// Places a text document's objects on their pages through the view cursor.
class TextContentObjectStoreManagerBuilder : public TextDocumentHandler {
public:
    TextContentObjectStoreManagerBuilder() = default;
    ~TextContentObjectStoreManagerBuilder() override;

    // Resets the store manager, so the next build starts afresh.
    void clear() override;
    virtual void getObjects(com::sun::star::uno::Reference<com::sun::star::container::XIndexAccess>&) {}

    // Takes a document; another object than the one held clears the stores.
    void setDocument(const com::sun::star::uno::Reference<com::sun::star::text::XTextDocument>& document);
    // Fills an unbuilt store manager; an office failure leaves it unbuilt.
    void build();

    ContentObjectStoreManager* mpStoreManager = nullptr; // not owned
    com::sun::star::uno::Reference<com::sun::star::text::XTextViewCursor> mViewCursor;
    int mPageCount = 0;
    int mPageId = 0;

private:
    void fill();
};

class TextImageObjectStoreManagerBuilder : public TextContentObjectStoreManagerBuilder {
public:
    void getObjects(com::sun::star::uno::Reference<com::sun::star::container::XIndexAccess>& objects) override;
};

class TextEmbeddedObjectStoreManagerBuilder : public TextContentObjectStoreManagerBuilder {
public:
    void getObjects(com::sun::star::uno::Reference<com::sun::star::container::XIndexAccess>& objects) override;
};

} // namespace Document
} // namespace OpenOffice
} // namespace Plugins
