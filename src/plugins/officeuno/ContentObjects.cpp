/*
 * Sorts the images or embedded objects of a text document into one store per page. build works
 * only on an empty store manager; fill then asks the subclass for its objects, measures the page
 * limits by moving the view cursor, and moves the cursor to each object's anchor to compare
 * positions. Objects anchored to a page skip the comparison, because they carry their page number.
 * The store manager is shared with the code that reads the counts, and its size tells whether a
 * build has taken place.
 */
#include "plugins/officeuno/ContentObjects.h"

#include "plugins/officeuno/DocumentProperties.h"
#include "plugins/officeuno/UnoValues.h"

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/text/XPageCursor.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextEmbeddedObjectsSupplier.hpp>
#include <com/sun/star/text/XTextGraphicObjectsSupplier.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>

#include <iostream>
#include <vector>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;

namespace Plugins {
namespace OpenOffice {
namespace Document {

namespace {

// Positions compare as pairs, Y first.
bool before(const awt::Point& a, const awt::Point& b)
{
    // X counts only when Y is equal: (X 500, Y 100) is not before (X 200, Y 100), but (X 500, Y
    // 99) is.
    return a.Y < b.Y || (a.Y == b.Y && a.X < b.X);
}

// The page number of an object anchored to a page; 0 for any other.
int pageOfPageAnchor(const uno::Any& object)
{
    Reference<beans::XPropertySet> properties(object, UNO_QUERY);
    if (!properties.is())
        return 0;
    try {
        text::TextContentAnchorType anchor = text::TextContentAnchorType_AT_PARAGRAPH;
        if (!(properties->getPropertyValue("AnchorType") >>= anchor) || anchor != text::TextContentAnchorType_AT_PAGE)
            return 0;
        int page = 0;
        return Utility::getInteger(properties->getPropertyValue("AnchorPageNo"), page) && page > 0 ? page : 0;
    } catch (const uno::Exception&) {
        return 0;
    }
}

} // namespace

void ContentObjectStoreManager::reset()
{
    for (int i = 0; i < mSize; ++i)
        getElement(i).clear();
    mSize = 0;
}

TextContentObjectStoreManagerBuilder::~TextContentObjectStoreManagerBuilder()
{
    // This resets the store manager, which therefore has to outlive the builder.
    TextContentObjectStoreManagerBuilder::clear();
    mViewCursor.clear();
    mTextDocument.clear();
}

void TextContentObjectStoreManagerBuilder::clear()
{
    if (mpStoreManager)
        mpStoreManager->reset();
}

void TextContentObjectStoreManagerBuilder::setDocument(const Reference<text::XTextDocument>& document)
{
    // The same document keeps its stores, so asking again does not cost another walk of the
    // cursor.
    if (document == mTextDocument)
        return;
    clear();
    mTextDocument = document;
}

void TextContentObjectStoreManagerBuilder::build()
{
    if (!mTextDocument.is() || !mpStoreManager || mpStoreManager->size() != 0)
        return;
    try {
        fill();
    } catch (const uno::Exception& e) {
        std::cerr << "Caught UNO exception in build(): " << Utility::toAscii(e.Message);
        // Stores filled before the failure are dropped, so a partial result does not pass for a
        // built one.
        mpStoreManager->reset();
    }
}

void TextContentObjectStoreManagerBuilder::fill()
{
    Reference<container::XIndexAccess> objects;
    getObjects(objects);
    if (!objects.is())
        return;
    Reference<frame::XModel> model(mTextDocument, UNO_QUERY);
    Reference<frame::XController> controller = model.is() ? model->getCurrentController() : nullptr;
    Reference<text::XTextViewCursorSupplier> cursorSupplier(controller, UNO_QUERY);
    if (!cursorSupplier.is())
        return;
    mViewCursor = cursorSupplier->getViewCursor();
    Reference<text::XPageCursor> pageCursor(mViewCursor, UNO_QUERY);
    if (!pageCursor.is())
        return;

    mPageCount = TextDocumentProperties::pageCount(mTextDocument);
    mPageId = 0;
    // Each return up to here leaves the store manager at size 0, so the next build tries again.
    if (mPageCount <= 0)
        return;

    // Each page ends at its end and, across the gap, at the start of the next.
    std::vector<awt::Point> pageEnds(static_cast<size_t>(mPageCount));
    std::vector<awt::Point> nextStarts(static_cast<size_t>(mPageCount));
    for (int page = 0; page < mPageCount; ++page) {
        // The cursor counts pages from 1, the vectors from 0: for page 0 it goes to the end of
        // page 1, then to the start of page 2.
        pageCursor->jumpToPage(static_cast<sal_Int16>(page + 1));
        pageCursor->jumpToEndOfPage();
        pageEnds[static_cast<size_t>(page)] = mViewCursor->getPosition();
        pageCursor->jumpToPage(static_cast<sal_Int16>(page + 2));
        pageCursor->jumpToStartOfPage();
        nextStarts[static_cast<size_t>(page)] = mViewCursor->getPosition();
    }

    // Resizing before the objects are read makes a document without objects count as built, with
    // empty stores.
    mpStoreManager->resize(mPageCount);
    const sal_Int32 count = objects->getCount();
    for (sal_Int32 i = 0; i < count; ++i) {
        uno::Any object = objects->getByIndex(i);
        Reference<text::XTextContent> content(object, UNO_QUERY);
        if (!content.is())
            continue;
        if (const int anchorPage = pageOfPageAnchor(object)) {
            // Anchored to a page, not to text: no anchor to move to.
            if (anchorPage <= mPageCount) {
                // Anchor pages start at 1 and stores at 0, so anchor page 3 goes to store 2.
                mpStoreManager->getElement(anchorPage - 1).add(object, true);
                mPageId = anchorPage - 1;
            }
            continue;
        }
        mViewCursor->gotoRange(content->getAnchor(), false);
        const awt::Point position = mViewCursor->getPosition();
        int page = 0;
        // Say page 0 ends at Y 25000 and the next starts at Y 28000. An object at Y 26000 lies in
        // the gap and stays on page 0; one at Y 29000 is before neither point and goes on to be
        // tested against page 1.
        while (page < mPageCount && !before(position, pageEnds[static_cast<size_t>(page)])
               && !before(position, nextStarts[static_cast<size_t>(page)]))
            ++page;
        if (page >= mPageCount)
            continue; // beyond the last page
        mpStoreManager->getElement(page).add(object, true);
        mPageId = page;
    }
}

void TextImageObjectStoreManagerBuilder::getObjects(Reference<container::XIndexAccess>& objects)
{
    // Without the supplier the reference stays empty, and fill stops before it touches the cursor.
    Reference<text::XTextGraphicObjectsSupplier> supplier(mTextDocument, UNO_QUERY);
    if (!supplier.is())
        return;
    objects.set(supplier->getGraphicObjects(), UNO_QUERY);
}

void TextEmbeddedObjectStoreManagerBuilder::getObjects(Reference<container::XIndexAccess>& objects)
{
    Reference<text::XTextEmbeddedObjectsSupplier> supplier(mTextDocument, UNO_QUERY);
    if (!supplier.is())
        return;
    objects.set(supplier->getEmbeddedObjects(), UNO_QUERY);
}

} // namespace Document
} // namespace OpenOffice
} // namespace Plugins
