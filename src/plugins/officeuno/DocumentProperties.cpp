/*
 * Answers questions about an open text document: its page count, the images and embedded objects
 * on a page, and the page size. Each query on DocumentPropertiesSupplier goes through follow,
 * which passes the holder's current document to the implementation and its two builders; without a
 * text document the answer is 0. Page count and size are read from the office at each call, while
 * the object counts come from stores that a builder fills on first use and keeps as long as the
 * document stays the same.
 */
#include "plugins/officeuno/DocumentProperties.h"

#include "plugins/officeuno/UnoValues.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/style/XStyle.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;

namespace Plugins {
namespace OpenOffice {

namespace Document {

int TextDocumentProperties::pageCount(Reference<text::XTextDocument>& document)
{
    try {
        Reference<frame::XModel> model(document, UNO_QUERY);
        if (!model.is())
            return 0;
        // The count is a property of the controller, not of the model, so a document without a
        // controller gives 0.
        Reference<beans::XPropertySet> properties(model->getCurrentController(), UNO_QUERY);
        if (!properties.is())
            return 0;
        int count = 0;
        return Utility::getInteger(properties->getPropertyValue("PageCount"), count) ? count : 0;
    } catch (const uno::Exception&) {
        return 0;
    }
}

int TextDocumentProperties::standardPageLength(Reference<text::XTextDocument>& document, const char* property)
{
    try {
        Reference<style::XStyleFamiliesSupplier> supplier(document, UNO_QUERY);
        if (!supplier.is())
            return 0;
        Reference<container::XNameAccess> families = supplier->getStyleFamilies();
        // Asking hasByName first keeps a missing family or style from ending in an exception.
        if (!families.is() || !families->hasByName("PageStyles"))
            return 0;
        Reference<container::XNameContainer> pageStyles(families->getByName("PageStyles"), UNO_QUERY);
        if (!pageStyles.is() || !pageStyles->hasByName("Standard"))
            return 0;
        Reference<style::XStyle> standard(pageStyles->getByName("Standard"), UNO_QUERY);
        Reference<beans::XPropertySet> properties(standard, UNO_QUERY);
        if (!properties.is())
            return 0;
        int length = 0;
        if (!Utility::getInteger(properties->getPropertyValue(rtl::OUString::createFromAscii(property)), length))
            return 0;
        // Style lengths are in hundredths of a millimetre: a width of 21000, which is 210 mm,
        // comes to about 595 points.
        return Utility::hundredthsMillimetreToPoints(length);
    } catch (const uno::Exception&) {
        return 0;
    }
}

} // namespace Document

namespace Engine {
namespace Implementation {

namespace {

int objectCount(Document::TextContentObjectStoreManagerBuilder* builder, Document::ContentObjectStoreManager* stores,
                int page)
{
    // The first call places all the document's objects; later ones find the stores filled and
    // return at once. Pages count from 0 here: with three stores, page 2 is the last and page 3
    // gives 0.
    builder->build();
    if (page < 0 || page >= stores->size())
        return 0;
    return stores->getElement(page).objectCount();
}

} // namespace

TextDocumentPropertiesSupplierImp::TextDocumentPropertiesSupplierImp()
{
    // The base class destructor deletes the store managers; the builders only borrow them.
    mpImageStoreManager = new Document::ImageObjectStoreManager();
    mpImageBuilder = new Document::TextImageObjectStoreManagerBuilder();
    mpImageBuilder->mpStoreManager = mpImageStoreManager;
    mpEmbeddedObjectStoreManager = new Document::EmbeddedObjectStoreManager();
    mpEmbeddedObjectBuilder = new Document::TextEmbeddedObjectStoreManagerBuilder();
    mpEmbeddedObjectBuilder->mpStoreManager = mpEmbeddedObjectStoreManager;
}

TextDocumentPropertiesSupplierImp::~TextDocumentPropertiesSupplierImp()
{
    // A builder's destructor resets its store manager, so the builders have to go here, before the
    // base class destructor deletes the store managers.
    delete mpImageBuilder;
    delete mpEmbeddedObjectBuilder;
}

void TextDocumentPropertiesSupplierImp::setDocument(const Reference<text::XTextDocument>& document)
{
    mDocument = document;
    mpImageBuilder->setDocument(document);
    mpEmbeddedObjectBuilder->setDocument(document);
}

int TextDocumentPropertiesSupplierImp::pageCount()
{
    return Document::TextDocumentProperties::pageCount(mDocument);
}

int TextDocumentPropertiesSupplierImp::imageCount(int page)
{
    return objectCount(mpImageBuilder, mpImageStoreManager, page);
}

int TextDocumentPropertiesSupplierImp::embeddedObjectCount(int page)
{
    return objectCount(mpEmbeddedObjectBuilder, mpEmbeddedObjectStoreManager, page);
}

int TextDocumentPropertiesSupplierImp::getPageWidth()
{
    // This is the width of one named style, so pages that use another style do not change the
    // answer.
    return Document::TextDocumentProperties::standardPageLength(mDocument, "Width");
}

int TextDocumentPropertiesSupplierImp::getPageHeight()
{
    return Document::TextDocumentProperties::standardPageLength(mDocument, "Height");
}

} // namespace Implementation

DocumentPropertiesSupplier::DocumentPropertiesSupplier()
    : mpImp(new Implementation::TextDocumentPropertiesSupplierImp())
{
}

DocumentPropertiesSupplier::~DocumentPropertiesSupplier()
{
    // This runs before the base class destroys its own part, so the stores let go of their objects
    // first.
    delete mpImp;
}

bool DocumentPropertiesSupplier::follow()
{
    // Checked at every query, so a document opened or replaced since the last one is picked up
    // before the answer is formed.
    if (!isTextDocument())
        return false;
    mpImp->setDocument(getDocumentHolder()->mTextDocument);
    return true;
}

int DocumentPropertiesSupplier::pageCount()
{
    return follow() ? mpImp->pageCount() : 0;
}

int DocumentPropertiesSupplier::imageCount(int page)
{
    return follow() ? mpImp->imageCount(page) : 0;
}

int DocumentPropertiesSupplier::embeddedObjectCount(int page)
{
    return follow() ? mpImp->embeddedObjectCount(page) : 0;
}

int DocumentPropertiesSupplier::getPageWidth()
{
    return follow() ? mpImp->getPageWidth() : 0;
}

int DocumentPropertiesSupplier::getPageHeight()
{
    return follow() ? mpImp->getPageHeight() : 0;
}

} // namespace Engine
} // namespace OpenOffice
} // namespace Plugins
