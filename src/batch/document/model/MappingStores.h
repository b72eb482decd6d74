#pragma once

// Document types by file extension, and the stores that place pages and
// molecules in document coordinates.

#include "batch/document/model/Document.h"
#include "utility/BaseSingletonFactory.h"

#include <boost/filesystem/path.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Talvo {
namespace Document {

class DocumentTypeCalculator {
public:
    static DocumentType getDocumentType(const boost::filesystem::path& path);
    static DocumentType getDocumentType(const char* path);
    // An extension with or without its dot.
    static DocumentType calcDocumentType(const std::string& extension);
    static DocumentType calcDocumentType(const char* extension);
    static bool isTiff(const boost::filesystem::path& path);
    // An extension with or without its dot.
    static bool isTiff(const char* extension);

private:
    static DocumentType noExtensionType();
};

// A rectangle in document units; y is the rectangle's y plus its height.
struct MappingType {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // The page's results had normalised bounds (y + height <= 0).
    bool bounds = false;

    bool operator==(const MappingType& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height &&
               bounds == other.bounds;
    }
};

typedef std::vector<MappingType> MappingList;

class BaseMappingStore {
public:
    explicit BaseMappingStore(Page* page) : mpPage(page) {}
    virtual ~BaseMappingStore() = default;
    BaseMappingStore(const BaseMappingStore&) = delete;
    BaseMappingStore& operator=(const BaseMappingStore&) = delete;

    virtual void createMappings(int index);

    Page* getPage() const { return mpPage; }
    int getListCount() const { return static_cast<int>(mMappings.size()); }
    // Appends empty lists or drops surplus ones.
    void setListCount(int count);
    // Null outside the lists.
    const MappingList* getList(int index) const;

protected:
    bool isListIndex(int index) const { return index >= 0 && index < getListCount(); }

    Page* mpPage; // the document page, not owned
    std::vector<MappingList> mMappings;
};

// One list holding the rectangle of the document page.
class PageMappingStore : public BaseMappingStore {
public:
    using BaseMappingStore::BaseMappingStore;
    void createMappings(int index) override;
};

// One list per image sub-page, per object sub-page and one for the page
// itself, in that order; list k holds one mapping per molecule.
class MoleculeMappingStore : public BaseMappingStore {
public:
    using BaseMappingStore::BaseMappingStore;
    void createMappings(int index) override;
    void addMoleculeMappings(Page* page, float scale, int index);
};

// Holds the stores of the pages of one document at a time.
class DocumentMappingListener {
public:
    DocumentMappingListener() = default;
    ~DocumentMappingListener() = default;
    DocumentMappingListener(const DocumentMappingListener&) = delete;
    DocumentMappingListener& operator=(const DocumentMappingListener&) = delete;

    // Drops every store when document is not the current one.
    void setCurrentDocument(Document* document);
    // Drops the stores of a document that is going away.
    void forgetDocument(const Document* document);
    void clear();
    Document* getCurrentDocument() const { return mpCurrentDocument; }

    // The store of the page's document page with its rectangle computed.
    PageMappingStore* createPageMappingStore(Page* page);
    // The store of a document page with images + objects + 1 lists.
    MoleculeMappingStore* createMoleculeMappingStore(Page* documentPage);

    int getStoreCount() const
    {
        return static_cast<int>(mPageStores.size() + mImageStores.size() + mObjectStores.size() +
                                mMoleculeStores.size());
    }

private:
    template <typename Store>
    using StoreMap = std::map<Page*, std::unique_ptr<Store>>;

    StoreMap<PageMappingStore> mPageStores;
    StoreMap<PageMappingStore> mImageStores;  // never filled
    StoreMap<PageMappingStore> mObjectStores; // never filled
    StoreMap<MoleculeMappingStore> mMoleculeStores;
    Document* mpCurrentDocument = nullptr; // not owned
};

typedef Utility::BaseSingletonFactory<DocumentMappingListener> DocumentMappingListenerFactory;

} // namespace Document
} // namespace Talvo
