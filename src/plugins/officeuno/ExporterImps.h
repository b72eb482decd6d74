#pragma once

// The implementation objects behind the public exporters: the whole-document
// stores (PDF and MS formats) and the text-document chain that exports
// images and embedded objects page by page, with their boxes and
// alternative texts.

#include "plugins/officebase/Containers.h"
#include "plugins/officeuno/ContentObjects.h"
#include "plugins/officeuno/ServiceManager.h"

#include <com/sun/star/embed/XEmbeddedObject.hpp>
#include <com/sun/star/embed/XOLESimpleStorage.hpp>
#include <com/sun/star/embed/XStorage.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/io/XInputStream.hpp>
#include <com/sun/star/io/XStream.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <osl/mutex.hxx>
#include <rtl/ustring.hxx>

#include <map>
#include <string>

namespace Plugins {
namespace OpenOffice {
namespace Engine {
namespace Implementation {

// True when both name the same office object (or both none); an office
// failure while comparing counts as different.
template <typename A, typename B>
bool sameObject(const com::sun::star::uno::Reference<A>& a, const com::sun::star::uno::Reference<B>& b)
{
    try {
        return a == b;
    } catch (const com::sun::star::uno::RuntimeException&) {
        return false;
    }
}

template <typename T> class BaseExporterImp {
public:
    BaseExporterImp() = default;
    virtual ~BaseExporterImp() { mTextDocument.clear(); }
    BaseExporterImp(const BaseExporterImp&) = delete;
    BaseExporterImp& operator=(const BaseExporterImp&) = delete;

    virtual void exportData() { }
    virtual void exportData(int, int) { }
    virtual void clear()
    {
        mTextDocument.clear();
        mPageId = -1;
    }
    virtual void reset() { BaseExporterImp::clear(); }
    // Another office object replaces the document and starts afresh.
    virtual void setDocument(const T& document)
    {
        if (sameObject(document, mTextDocument))
            return;
        mTextDocument = document;
        mPageId = -1;
    }

    void setServiceManager(PluginManagers::ServiceManager* manager) { mpServiceManager = manager; }

    T mTextDocument;
    int mPageId = -1;
    PluginManagers::ServiceManager* mpServiceManager = nullptr; // not owned
};

// ---- whole documents ---------------------------------------------------------------

typedef com::sun::star::uno::Reference<com::sun::star::lang::XComponent> ComponentReference;

class BaseFileExporterImp : public BaseExporterImp<ComponentReference> {
public:
    void reset() override;

    rtl::OUString mOutputUrl;
};

// Stores the whole document through the office program's filter.
class BaseDocExporterImp : public BaseFileExporterImp {
public:
    // Nothing without a document, a URL or a filter. Office failures are
    // the caller's.
    void exportData() override;
    // Null: no filter.
    virtual const char* getFilterName() { return nullptr; }
};

class PdfExporterImp : public BaseDocExporterImp {
public:
    const char* getFilterName() override;
};

class MSExporterImp : public BaseDocExporterImp {
public:
    const char* getFilterName() override;
};

// ---- text documents ----------------------------------------------------------------

typedef com::sun::star::uno::Reference<com::sun::star::text::XTextDocument> TextDocumentReference;

using StreamManager = Plugins::Base::Engine::StreamManager;

template <typename T> class BaseStreamExporterImp : public BaseExporterImp<T> {
public:
    ~BaseStreamExporterImp() override
    {
        mStreamManager.clear();
        delete mpContentObjectStoreManager;
    }
    void clear() override
    {
        BaseExporterImp<T>::clear();
        mStreamManager.clear();
    }
    void reset() override
    {
        BaseExporterImp<T>::reset();
        mStreamManager.reset();
    }

    StreamManager& getStreamManager() { return mStreamManager; }

    StreamManager mStreamManager;
    Document::ContentObjectStoreManager* mpContentObjectStoreManager = nullptr; // owned
};

template <typename T>
class BaseStreamMappingExporterImp : public BaseStreamExporterImp<T>, public Plugins::Base::Engine::ExportModeHandler {
public:
    void clear() override
    {
        BaseStreamExporterImp<T>::clear();
        mMappingManager.reset();
    }
    void reset() override
    {
        BaseStreamExporterImp<T>::reset();
        mMappingManager.reset();
    }
    virtual void exportObjectMapping(const com::sun::star::uno::Any&, int) { }

    Plugins::Base::Engine::MappingManager& getMappingManager() { return mMappingManager; }

    Plugins::Base::Engine::MappingManager mMappingManager;
};

// What every text-document object exporter shares: the stores of the
// document's objects by page, the page style metrics, the view cursor and
// the lock of the page requests.
class TextStreamMappingExporterImp : public BaseStreamMappingExporterImp<TextDocumentReference> {
public:
    TextStreamMappingExporterImp() = default;
    ~TextStreamMappingExporterImp() override;

    void clear() override;
    // Also refreshes the view cursor and page metrics, and hands another
    // document to the store builder.
    void setDocument(const TextDocumentReference& document) override;
    // The object's box on its page: a picture in a line of text at its
    // anchor, one anchored to a paragraph, a character or the page where
    // its orientation puts it.
    void exportObjectMapping(const com::sun::star::uno::Any& object, int index) override;
    // The range's view position as a point of its page (hundredths of a
    // millimetre); false without a range or view cursor.
    bool viewPositionOnPage(const com::sun::star::uno::Reference<com::sun::star::text::XTextRange>& range, int& x,
                            int& y);
    // The top left of an object of that size as its orientation
    // properties place it, from the page, its text area or its anchor
    // (onPage: anchored to the page, whose frame is then the page).
    void placeByOrientation(const com::sun::star::uno::Any& object, bool onPage, int anchorX, int anchorY, int width,
                            int height, int& x, int& y);

    // Mapping i for object i of the current page's store.
    void exportObjectMappings();
    // The object's "Description" in ASCII at the end of the stream's
    // alternative text; false when it has none.
    bool exportAlternativeText(const com::sun::star::uno::Any& object, int streamIndex);
    void exportAlternativeText(int objectIndex);

    // The mode bits a page request still has to run for (page, object):
    // all of them for another page or object, which also empties the lists;
    // for the same page and object only those not yet done, -1 when none
    // of them is one the exporter uses.
    int pendingModes(int page, int objectIndex, int used);
    // The store of the current page; null when the page has none or no objects.
    Document::ContentObjectStore* currentStore();
    // Builds the stores once, then the current page's; without one both
    // lists are emptied and the request is done.
    Document::ContentObjectStore* buildCurrentStore(int pending);
    // The document's whole collection, with both lists sized to it; false
    // when there is no document or no object.
    bool sizeForWholeDocument(com::sun::star::uno::Reference<com::sun::star::container::XIndexAccess>& objects);
    // The stores' document follows the exporter's.
    void handDocumentToBuilder();

    Document::TextContentObjectStoreManagerBuilder* mpBuilder = nullptr; // owned
    int mPageHeight = 0;
    int mLeftMargin = 0;
    int mTopMargin = 0;
    int mPageWidth = 0;
    int mRightMargin = 0;
    int mBottomMargin = 0;
    com::sun::star::uno::Reference<com::sun::star::text::XTextViewCursor> mViewCursor;
    osl::Mutex mMutex;
    // The mode bits done for mPageId and the object index they were for.
    int mDoneModes = 0;
    int mDoneObjectIndex = -1;
};

class TextImageExporterImp : public TextStreamMappingExporterImp {
public:
    TextImageExporterImp();

    void exportData() override;
    void exportData(int page, int objectIndex) override;

    void exportImages(int objectIndex);
    void exportImages(com::sun::star::uno::Reference<com::sun::star::container::XIndexAccess>& objects, int offset);
    void getImageObject(const com::sun::star::uno::Any& object,
                        com::sun::star::uno::Reference<com::sun::star::graphic::XGraphic>& graphic);
    void exportImage(const com::sun::star::uno::Reference<com::sun::star::graphic::XGraphic>& graphic, int streamIndex);
};

class TextEmbeddedObjectExporterImp : public TextStreamMappingExporterImp {
public:
    TextEmbeddedObjectExporterImp();

    void exportData() override;
    void exportData(int page, int objectIndex) override;
    // Copies an object's storage stream into stream index, as OLE.
    virtual void
    exportEmbeddedObjectInputStream(const com::sun::star::uno::Reference<com::sun::star::io::XInputStream>& in,
                                    int index);

    void openEmbeddedObjectStorage(com::sun::star::uno::Reference<com::sun::star::embed::XEmbeddedObject>& object,
                                   com::sun::star::uno::Reference<com::sun::star::embed::XStorage>& storage,
                                   com::sun::star::uno::Reference<com::sun::star::io::XStream>& stream);
    void closeEmbeddedObjectStorage(com::sun::star::uno::Reference<com::sun::star::embed::XStorage>& storage,
                                    com::sun::star::uno::Reference<com::sun::star::io::XStream>& stream);
    void closeEmbeddedObject(com::sun::star::uno::Reference<com::sun::star::embed::XEmbeddedObject>& object);
    void exportEmbeddedObject(com::sun::star::uno::Reference<com::sun::star::embed::XEmbeddedObject>& object,
                              int streamIndex);
    void exportEmbeddedObjects(com::sun::star::uno::Reference<com::sun::star::container::XIndexAccess>& objects,
                               int offset);
    void exportEmbeddedObjects(int objectIndex);
    bool checkEmbeddedObject(com::sun::star::uno::Reference<com::sun::star::embed::XEmbeddedObject>& object);
    bool checkEmbeddedObjects(const TextDocumentReference& document);
};

// Embedded drawings of chemical drawing programs: the structure data of
// each object's OLE storage, with its format.
class TextChemicalEmbeddedObjectExporterImp : public TextEmbeddedObjectExporterImp {
public:
    TextChemicalEmbeddedObjectExporterImp();
    ~TextChemicalEmbeddedObjectExporterImp() override { mDataStreamNames.clear(); }

    void exportEmbeddedObjectInputStream(const com::sun::star::uno::Reference<com::sun::star::io::XInputStream>& in,
                                         int index) override;

    // The drawing program named by the object's CompObj (or Contents).
    Plugins::Base::Engine::StreamDataFormatType
    getDataFormat(com::sun::star::uno::Reference<com::sun::star::embed::XOLESimpleStorage>& storage);
    // The data stream of the format; empty when it is no stream.
    com::sun::star::uno::Reference<com::sun::star::io::XInputStream>
    getDataInputStream(com::sun::star::uno::Reference<com::sun::star::embed::XOLESimpleStorage>& storage,
                       Plugins::Base::Engine::StreamDataFormatType& format);

    std::map<Plugins::Base::Engine::StreamDataFormatType, std::string> mDataStreamNames;
};

} // namespace Implementation
} // namespace Engine
} // namespace OpenOffice
} // namespace Plugins
