/*
 * Exports office documents: whole files through the office program's own filters, and the images
 * and embedded objects of text documents into memory streams, with their alternative texts and
 * positions. For a page, exportData() asks pendingModes() what is still to be done, lets the
 * builder fill the object stores, sizes the stream and mapping managers and then fills them. The
 * page number, the done modes and both managers carry over between calls, so several requests for
 * one page add to the same results. setDocument() must come first, since it supplies the page
 * metrics and the view cursor that positions are computed from. Chemical drawings are embedded
 * objects whose OLE storage is opened to copy out the native data.
 */
#include "plugins/officeuno/ExporterImps.h"

#include "plugins/officeuno/Documents.h"
#include "plugins/officeuno/ExportUtility.h"
#include "plugins/officeuno/UnoValues.h"

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/document/XEmbeddedObjectSupplier2.hpp>
#include <com/sun/star/embed/ElementModes.hpp>
#include <com/sun/star/embed/XEmbedPersist.hpp>
#include <com/sun/star/embed/XTransactedObject.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/graphic/XGraphicProvider.hpp>
#include <com/sun/star/io/XOutputStream.hpp>
#include <com/sun/star/presentation/XPresentation.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/HoriOrientation.hpp>
#include <com/sun/star/text/RelOrientation.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/text/VertOrientation.hpp>
#include <com/sun/star/text/XPageCursor.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextEmbeddedObjectsSupplier.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <rtl/string.hxx>

#include <cstring>
#include <iostream>
#include <sstream>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using Plugins::Base::Engine::EXPORT_ALTERNATIVE_TEXTS;
using Plugins::Base::Engine::EXPORT_OBJECT_FORMATS;
using Plugins::Base::Engine::EXPORT_OBJECT_MAPPINGS;
using Plugins::Base::Engine::EXPORT_OBJECTS;
using Plugins::Base::Engine::StreamType;

namespace Plugins {
namespace OpenOffice {
namespace Engine {
namespace Implementation {

namespace {

// The page gap of the view: each page before an object's page moves it up
// by the page height and this many hundredths of a millimetre.
constexpr int PageGap100thMm = 501;
// The side of an object whose size cannot be read.
constexpr int UnknownSide100thMm = 1500;

// Serves for orientation and relation codes as well as lengths. An empty property set, an unknown
// property and a value that is not an integer all give the fallback, so callers need no error
// handling of their own.
int readLength(const Reference<beans::XPropertySet>& properties, const char* name, int fallback)
{
    if (!properties.is())
        return fallback;
    try {
        int value = 0;
        if (Utility::getInteger(properties->getPropertyValue(rtl::OUString::createFromAscii(name)), value))
            return value;
    } catch (const uno::Exception&) {
    }
    return fallback;
}

// "Height", "LeftMargin" or "TopMargin" of the page style "Standard" in
// hundredths of a millimetre; 0 when it cannot be read.
int standardPageProperty(const TextDocumentReference& document, const char* name)
{
    // A document that is empty or has no style families ends here with 0. Each later lookup is
    // checked the same way, because a missing name would make getByName() throw.
    Reference<style::XStyleFamiliesSupplier> supplier(document, UNO_QUERY);
    if (!supplier.is())
        return 0;
    try {
        Reference<container::XNameAccess> families = supplier->getStyleFamilies();
        if (!families.is() || !families->hasByName("PageStyles"))
            return 0;
        Reference<container::XNameContainer> styles(families->getByName("PageStyles"), UNO_QUERY);
        if (!styles.is() || !styles->hasByName("Standard"))
            return 0;
        Reference<beans::XPropertySet> properties(styles->getByName("Standard"), UNO_QUERY);
        // The 0 fallback makes a property that cannot be read look the same as a missing style, so
        // the position arithmetic goes on with a zero metric.
        return readLength(properties, name, 0);
    } catch (const uno::Exception&) {
        return 0;
    }
}

// Builds the argument list that UNO calls take, in the order given. Names must be ASCII, as
// createFromAscii() expects.
uno::Sequence<beans::PropertyValue> propertyValues(std::initializer_list<std::pair<const char*, uno::Any>> values)
{
    uno::Sequence<beans::PropertyValue> sequence(static_cast<sal_Int32>(values.size()));
    // getArray() is called once, before the loop, because it makes the sequence's buffer unshared
    // for writing; the pointer then walks it. The sequence was created with exactly one slot for
    // each entry.
    beans::PropertyValue* value = sequence.getArray();
    for (const auto& entry : values) {
        value->Name = rtl::OUString::createFromAscii(entry.first);
        value->Handle = 0;
        value->Value = entry.second;
        value->State = beans::PropertyState_DIRECT_VALUE;
        ++value;
    }
    return sequence;
}

// Never returns an empty reference: a missing factory or a service without the interface throws,
// which is why the callers use the result unchecked. Each call creates a new provider.
Reference<graphic::XGraphicProvider> makeGraphicProvider(PluginManagers::ServiceManager& manager)
{
    Reference<lang::XMultiComponentFactory> factory = manager.getServiceManager();
    if (!factory.is())
        throw uno::RuntimeException("no service manager");
    return Reference<graphic::XGraphicProvider>(
        factory->createInstanceWithContext("com.sun.star.graphic.GraphicProvider", manager.getComponentContext()),
        uno::UNO_QUERY_THROW);
}

} // namespace

// ---- whole documents ---------------------------------------------------------------

void BaseFileExporterImp::reset()
{
    // The target URL is dropped too, so exportData() does nothing after a reset until a new URL is
    // set.
    BaseExporterImp<ComponentReference>::reset();
    mOutputUrl = rtl::OUString();
}

// Does nothing without a document, a target URL or a filter. Errors raised by the store itself are
// not caught here and reach the caller.
void BaseDocExporterImp::exportData()
{
    const char* filter = getFilterName();
    if (!mTextDocument.is() || mOutputUrl.isEmpty() || !filter)
        return;
    Reference<frame::XStorable> storable(mTextDocument, UNO_QUERY);
    if (!storable.is())
        return;
    // storeToURL() writes a copy and leaves the document's own location as it was, unlike
    // storeAsURL(). With Overwrite set, a file already at the URL is replaced.
    storable->storeToURL(mOutputUrl, propertyValues({{"FilterName", uno::Any(rtl::OUString::createFromAscii(filter))},
                                                     {"Overwrite", uno::Any(true)}}));
}

namespace {

// The filter of the first kind the document supports, "" for none.
const char* filterFor(const ComponentReference& document, const char* text, const char* spreadsheet,
                      const char* presentation)
{
    if (!document.is())
        return "";
    if (Reference<text::XTextDocument>(document, UNO_QUERY).is())
        return text;
    if (Reference<sheet::XSpreadsheetDocument>(document, UNO_QUERY).is())
        return spreadsheet;
    if (Reference<presentation::XPresentation>(document, UNO_QUERY).is())
        return presentation;
    return "";
}

} // namespace

// The office program looks a filter up by its exact name, so the spelling must not change. Each
// document kind has a PDF filter of its own.
const char* PdfExporterImp::getFilterName()
{
    return filterFor(mTextDocument, "writer_pdf_Export", "calc_pdf_Export", "impress_pdf_Export");
}

const char* MSExporterImp::getFilterName()
{
    return filterFor(mTextDocument, "MS Word 97", "MS Excel 97", "MS PowerPoint 97");
}

// ---- the text-document chain -------------------------------------------------------

TextStreamMappingExporterImp::~TextStreamMappingExporterImp()
{
    // The builder holds a plain pointer to the store manager, so it is deleted here, before the
    // base class part is destroyed.
    delete mpBuilder;
    mpBuilder = nullptr;
    mViewCursor.clear();
}

void TextStreamMappingExporterImp::clear()
{
    // Besides the base state, the cursor and the metrics belong to one document. Zero is also what
    // a failed style lookup gives, so a cleared exporter looks like one whose page style could not
    // be read.
    BaseStreamMappingExporterImp<TextDocumentReference>::clear();
    mViewCursor.clear();
    mPageHeight = 0;
    mLeftMargin = 0;
    mTopMargin = 0;
    mPageWidth = 0;
    mRightMargin = 0;
    mBottomMargin = 0;
}

void TextStreamMappingExporterImp::setDocument(const TextDocumentReference& document)
{
    BaseStreamMappingExporterImp<TextDocumentReference>::setDocument(document);
    // A document without a controller or page style leaves no cursor and
    // metrics 0.
    mViewCursor.clear();
    // The cursor was cleared above, so if any step here fails none is left from the previous
    // document; viewPositionOnPage() then returns false instead of moving a foreign cursor. The
    // failure is only logged, and the metrics are still read.
    try {
        Reference<frame::XModel> model(document, UNO_QUERY);
        Reference<frame::XController> controller = model.is() ? model->getCurrentController() : nullptr;
        Reference<text::XTextViewCursorSupplier> supplier(controller, UNO_QUERY);
        if (supplier.is())
            mViewCursor = supplier->getViewCursor();
    } catch (const uno::Exception& e) {
        std::cerr << "Caught UNO exception in setDocument(): " << Utility::toAscii(e.Message);
    }
    // These six values are read once per document and reused for each object, so a page style
    // changed later is not noticed until setDocument() runs again.
    mPageHeight = standardPageProperty(document, "Height");
    mLeftMargin = standardPageProperty(document, "LeftMargin");
    mTopMargin = standardPageProperty(document, "TopMargin");
    mPageWidth = standardPageProperty(document, "Width");
    mRightMargin = standardPageProperty(document, "RightMargin");
    mBottomMargin = standardPageProperty(document, "BottomMargin");
    // Comes last because it compares and passes on mTextDocument, which has to be the new document
    // by then.
    handDocumentToBuilder();
}

void TextStreamMappingExporterImp::handDocumentToBuilder()
{
    // The builder is given a document only when it holds a different one, so setting the same
    // document again does not disturb it.
    if (mpBuilder && !sameObject(mpBuilder->mTextDocument, mTextDocument))
        mpBuilder->setDocument(mTextDocument);
}

// Returns the mode bits still to be done for this page and object, or -1 when none of the bits in
// used is left. For example, if objects were exported and the mode is now objects plus mappings,
// only the mappings bit comes back, and the streams filled earlier stay. Callers must hold the
// mutex, as the bookkeeping changes here.
int TextStreamMappingExporterImp::pendingModes(int page, int objectIndex, int used)
{
    const int mode = static_cast<int>(getExportMode());
    if (page == mPageId && objectIndex == mDoneObjectIndex) {
        // The test uses only the bits the caller can serve, but all open bits are returned; the
        // caller then marks them done, so a bit it does not handle is not reported again for this
        // page.
        const int pending = mode & ~mDoneModes;
        return (pending & used) ? pending : -1;
    }
    // Another page: nothing of the last one is published again.
    mPageId = page;
    // A change of object index alone also ends up here: the streams are numbered differently for
    // one object than for a whole page, so earlier results cannot be kept.
    mDoneObjectIndex = objectIndex;
    mDoneModes = 0;
    mStreamManager.reset();
    mMappingManager.reset();
    return mode;
}

// Must follow pendingModes(), which sets the page that currentStore() looks up. Returns null when
// the page has no objects, and the caller then has nothing left to do.
Document::ContentObjectStore* TextStreamMappingExporterImp::buildCurrentStore(int pending)
{
    mpBuilder->build();
    Document::ContentObjectStore* store = currentStore();
    if (store)
        return store;
    // An empty page counts as finished: its results are emptied and the pending bits marked done,
    // so that repeating the request ends in pendingModes() without another build.
    mStreamManager.reset();
    mMappingManager.reset();
    mDoneModes |= pending;
    return nullptr;
}

// Prepares an export of all objects at once, without pages. Returns false when there is nothing to
// export, in which case the managers keep their old size. On success, objects is filled and both
// managers have one element per object, so an object's index is also its stream and mapping index.
bool TextStreamMappingExporterImp::sizeForWholeDocument(Reference<container::XIndexAccess>& objects)
{
    if (!mTextDocument.is() || !mpBuilder)
        return false;
    mpBuilder->getObjects(objects);
    if (!objects.is() || objects->getCount() <= 0)
        return false;
    mStreamManager.resize(objects->getCount());
    mMappingManager.resize(objects->getCount());
    return true;
}

// Gives null for a page outside the built range and also for a page without objects, so callers
// need a single test. The pointer leads into the store manager and is not the caller's to delete.
Document::ContentObjectStore* TextStreamMappingExporterImp::currentStore()
{
    if (!mpContentObjectStoreManager || mPageId < 0 || mPageId >= mpContentObjectStoreManager->size())
        return nullptr;
    Document::ContentObjectStore& store = mpContentObjectStoreManager->getElement(mPageId);
    return store.objectCount() > 0 ? &store : nullptr;
}

// Turns a text range into a position on its own page, in hundredths of a millimetre from the
// page's corner. It moves the shared view cursor and leaves it there. When it returns false, x and
// y are unchanged, which callers rely on to keep their defaults.
bool TextStreamMappingExporterImp::viewPositionOnPage(const Reference<text::XTextRange>& range, int& x, int& y)
{
    if (!range.is() || !mViewCursor.is())
        return false;
    Reference<text::XPageCursor> pageCursor(mViewCursor, UNO_QUERY);
    // The cursor has to move before its position and page are read, as both describe where it
    // stands now.
    mViewCursor->gotoRange(range, false);
    const awt::Point position = mViewCursor->getPosition();
    // Without a page cursor the range is taken to be on page 1, so no page offset is subtracted.
    const int page = pageCursor.is() ? pageCursor->getPage() : 1;
    x = position.X + mLeftMargin;
    // The view stacks pages, so y grows across them. With a page height of 29700 and a top margin
    // of 2000, a range on page 2 at view position 31201 gives 31201 + 2000 - (29700 + 501) * 1 =
    // 3000.
    y = position.Y + mTopMargin - (mPageHeight + PageGap100thMm) * (page - 1);
    return true;
}

namespace {

// A stretch of the page along one axis that an object is placed in.
struct Stretch {
    int start;
    // Zero stands for a single point: an object aligned to the end then finishes at that point,
    // and a centred one straddles it.
    int length;
};

// The object's start in the stretch by its orientation: the position
// itself for none, else aligned at the stretch's start, centre or end.
int placeHorizontally(int orient, int position, const Stretch& stretch, int width)
{
    // With a stretch from 2000 of length 17000 and a width of 5000, right alignment gives 2000 +
    // 17000 - 5000 = 14000 and centring gives 2000 + 6000 = 8000. The position argument counts
    // only for NONE.
    switch (orient) {
    case text::HoriOrientation::NONE:
        return stretch.start + position;
    case text::HoriOrientation::RIGHT:
    case text::HoriOrientation::OUTSIDE:
        return stretch.start + stretch.length - width;
    case text::HoriOrientation::CENTER:
        return stretch.start + (stretch.length - width) / 2;
    default:
        return stretch.start;
    }
}

int placeVertically(int orient, int position, const Stretch& stretch, int height)
{
    // The character and line variants are treated like the plain ones, since the stretch passed in
    // already says what the object is aligned to. Top alignments fall to the default, the start of
    // the stretch.
    switch (orient) {
    case text::VertOrientation::NONE:
        return stretch.start + position;
    case text::VertOrientation::CENTER:
    case text::VertOrientation::CHAR_CENTER:
    case text::VertOrientation::LINE_CENTER:
        return stretch.start + (stretch.length - height) / 2;
    case text::VertOrientation::BOTTOM:
    case text::VertOrientation::CHAR_BOTTOM:
    case text::VertOrientation::LINE_BOTTOM:
        return stretch.start + stretch.length - height;
    default:
        return stretch.start;
    }
}

} // namespace

namespace {

// For an object anchored to the page, its frame is the page.
int relationOnPage(int relation)
{
    // Relations that already name the page or a character are returned unchanged.
    if (relation == text::RelOrientation::FRAME)
        return text::RelOrientation::PAGE_FRAME;
    if (relation == text::RelOrientation::PRINT_AREA)
        return text::RelOrientation::PAGE_PRINT_AREA;
    return relation;
}

} // namespace

// Works out x and y from the object's orientation properties, one axis at a time: the relation
// selects a stretch of the page, then the orientation places the object within it. All values are
// in hundredths of a millimetre. The anchor position serves relations to a character or line; for
// an object on the page, frame relations are first mapped to page ones.
void TextStreamMappingExporterImp::placeByOrientation(const uno::Any& object, bool onPage, int anchorX, int anchorY,
                                                      int width, int height, int& x, int& y)
{
    Reference<beans::XPropertySet> properties(object, UNO_QUERY);
    Reference<text::XTextContent> content(object, UNO_QUERY);
    // A page 21000 wide with margins of 2000 on both sides has a text width of 17000. If the
    // metrics could not be read, these are 0 and objects are placed near the page's origin.
    const int textWidth = mPageWidth - mLeftMargin - mRightMargin;
    const int textHeight = mPageHeight - mTopMargin - mBottomMargin;

    Stretch across{mLeftMargin, textWidth}; // the paragraph's, taken as the text area's
    const int acrossRelation = readLength(properties, "HoriOrientRelation", text::RelOrientation::FRAME);
    // FRAME and PRINT_AREA have no case of their own here: for an object not on the page they keep
    // the text area set above. PAGE_RIGHT, for a width of 21000 and a right margin of 2000, is the
    // stretch from 19000 of length 2000.
    switch (onPage ? relationOnPage(acrossRelation) : acrossRelation) {
    case text::RelOrientation::CHAR:
        across = {anchorX, 0};
        break;
    case text::RelOrientation::PAGE_LEFT:
        across = {0, mLeftMargin};
        break;
    case text::RelOrientation::PAGE_RIGHT:
        across = {mPageWidth - mRightMargin, mRightMargin};
        break;
    case text::RelOrientation::FRAME_LEFT:
        // The frame's left and right relations are the edges of the text area, each a point
        // without length, whereas the page's are the whole margins.
        across = {mLeftMargin, 0};
        break;
    case text::RelOrientation::FRAME_RIGHT:
        across = {mPageWidth - mRightMargin, 0};
        break;
    case text::RelOrientation::PAGE_FRAME:
        across = {0, mPageWidth};
        break;
    case text::RelOrientation::PAGE_PRINT_AREA:
        across = {mLeftMargin, textWidth};
        break;
    default:
        break;
    }
    x = placeHorizontally(readLength(properties, "HoriOrient", text::HoriOrientation::NONE),
                          readLength(properties, "HoriOrientPosition", 0), across, width);

    Stretch down{anchorY, 0}; // the anchor's line
    const int downRelation = readLength(properties, "VertOrientRelation", text::RelOrientation::FRAME);
    switch (onPage ? relationOnPage(downRelation) : downRelation) {
    case text::RelOrientation::FRAME:
    // Not reached for an object on the page, since relationOnPage() has turned both relations into
    // page relations by now.
    case text::RelOrientation::PRINT_AREA: {
        // The paragraph's top: the start of the anchor's paragraph.
        Reference<text::XTextRange> anchor;
        if (content.is())
            anchor = content->getAnchor();
        Reference<text::XText> body;
        if (anchor.is())
            body = anchor->getText();
        Reference<text::XParagraphCursor> paragraph;
        if (body.is())
            paragraph.set(body->createTextCursorByRange(anchor), UNO_QUERY);
        int paragraphX = 0;
        // Only the start of the stretch is replaced; its length stays 0. If any step on the way
        // fails, the start remains the anchor's line. The horizontal result is not needed. The
        // lookup moves the view cursor away from the anchor, whose position was already read by
        // the caller.
        if (paragraph.is() && paragraph->gotoStartOfParagraph(false))
            viewPositionOnPage(Reference<text::XTextRange>(paragraph, UNO_QUERY), paragraphX, down.start);
        break;
    }
    case text::RelOrientation::PAGE_FRAME:
        down = {0, mPageHeight};
        break;
    case text::RelOrientation::PAGE_PRINT_AREA:
        down = {mTopMargin, textHeight};
        break;
    case text::RelOrientation::PAGE_PRINT_AREA_TOP:
        down = {0, mTopMargin};
        break;
    case text::RelOrientation::PAGE_PRINT_AREA_BOTTOM:
        down = {mPageHeight - mBottomMargin, mBottomMargin};
        break;
    default:
        break;
    }
    y = placeVertically(readLength(properties, "VertOrient", text::VertOrientation::NONE),
                        readLength(properties, "VertOrientPosition", 0), down, height);
}

// Writes one object's box in points to the mapping at index, and ignores an index outside the
// manager. The mappings must have been sized before. If neither the page nor an anchor gives a
// position, the object is reported at 0, 0 with its size.
void TextStreamMappingExporterImp::exportObjectMapping(const uno::Any& object, int index)
{
    if (index < 0 || index >= mMappingManager.size())
        return;
    Reference<beans::XPropertySet> properties(object, UNO_QUERY);
    const int width = readLength(properties, "Width", UnknownSide100thMm);
    const int height = readLength(properties, "Height", UnknownSide100thMm);
    // The default holds when the type cannot be read: the object is then placed exactly at its
    // anchor, with no orientation applied.
    text::TextContentAnchorType anchorType = text::TextContentAnchorType_AS_CHARACTER;
    try {
        if (properties.is())
            properties->getPropertyValue("AnchorType") >>= anchorType;
    } catch (const uno::Exception&) {
    }
    int x = 0;
    int y = 0;
    Reference<text::XTextContent> content(object, UNO_QUERY);
    if (anchorType == text::TextContentAnchorType_AT_PAGE) {
        // No text anchors it: placed on its page alone.
        placeByOrientation(object, true, mLeftMargin, mTopMargin, width, height, x, y);
    } else if (content.is() && viewPositionOnPage(content->getAnchor(), x, y)) {
        // A picture in a line of text stands where its anchor does; one
        // anchored to a paragraph or character is placed from there by its
        // orientation, as the page is laid out.
        if (anchorType == text::TextContentAnchorType_AT_PARAGRAPH
            || anchorType == text::TextContentAnchorType_AT_CHARACTER) {
            const int anchorX = x;
            const int anchorY = y;
            placeByOrientation(object, false, anchorX, anchorY, width, height, x, y);
        }
    }
    Plugins::Base::Engine::MappingType& mapping = mMappingManager.getElement(index);
    // All arithmetic up to here is in hundredths of a millimetre; the conversion comes last, so
    // rounding does not build up across the steps.
    mapping.x = Utility::hundredthsMillimetreToPoints(x);
    mapping.y = Utility::hundredthsMillimetreToPoints(y);
    mapping.width = Utility::hundredthsMillimetreToPoints(width);
    mapping.height = Utility::hundredthsMillimetreToPoints(height);
}

// Covers each object of the page, even when a single one was requested, so a mapping's index is
// the object's index in the store. The mapping manager must be sized to the store's count first.
void TextStreamMappingExporterImp::exportObjectMappings()
{
    Document::ContentObjectStore* store = currentStore();
    if (!store)
        return;
    for (int i = 0; i < store->objectCount(); ++i)
        exportObjectMapping(store->getObject(i), i);
}

// Appends the object's description to the given stream. Returns false, with the stream untouched,
// for a bad index, an object without properties or a description that cannot be read; an empty
// description returns true.
bool TextStreamMappingExporterImp::exportAlternativeText(const uno::Any& object, int streamIndex)
{
    if (streamIndex < 0 || streamIndex >= mStreamManager.size())
        return false;
    Reference<beans::XPropertySet> properties(object, UNO_QUERY);
    if (!properties.is())
        return false;
    rtl::OUString description;
    try {
        if (!(properties->getPropertyValue("Description") >>= description))
            return false;
    } catch (const uno::Exception&) {
        return false;
    }
    // The result is plain ASCII, so characters outside that range do not survive as they are.
    const rtl::OString text = rtl::OUStringToOString(description, RTL_TEXTENCODING_ASCII_US);
    // Up to the first NUL, as a C string.
    StreamType* stream = mStreamManager.getElement(streamIndex);
    stream->alternativeText.write(text.getStr(), static_cast<std::streamsize>(std::strlen(text.getStr())));
    stream->alternativeText.flush();
    return true;
}

void TextStreamMappingExporterImp::exportAlternativeText(int objectIndex)
{
    Document::ContentObjectStore* store = currentStore();
    if (!store)
        return;
    // With -1, object i goes to stream i. A single object goes to stream 0, because the streams
    // were then sized to one; an index beyond the page's objects writes nothing.
    if (objectIndex == -1) {
        for (int i = 0; i < store->objectCount(); ++i)
            exportAlternativeText(store->getObject(i), i);
    } else if (objectIndex >= 0 && objectIndex < store->objectCount()) {
        exportAlternativeText(store->getObject(objectIndex), 0);
    }
}

// ---- images ------------------------------------------------------------------------

TextImageExporterImp::TextImageExporterImp()
{
    // The builder fills the same store manager that currentStore() reads; without this shared
    // pointer, the objects found by build() would not be visible here.
    mpContentObjectStoreManager = new Document::ImageObjectStoreManager();
    mpBuilder = new Document::TextImageObjectStoreManagerBuilder();
    mpBuilder->mpStoreManager = mpContentObjectStoreManager;
}

// Exports each image of the document with its position. The export mode is not consulted and no
// alternative texts are written.
void TextImageExporterImp::exportData()
{
    Reference<container::XIndexAccess> objects;
    if (sizeForWholeDocument(objects))
        exportImages(objects, 0);
}

// Exports one page's images, or a single image, according to the export mode. An objectIndex of -1
// means the whole page; page and index both count from 0, and only the messages add 1. Repeated
// calls for the same page and index do only the modes not yet done.
void TextImageExporterImp::exportData(int page, int objectIndex)
{
    if (!mTextDocument.is())
        return;
    // Held to the end, because the page, the done modes, the stores and the streams change
    // together and a second call in between would mix two pages.
    osl::MutexGuard guard(mMutex);
    const int pending =
        pendingModes(page, objectIndex, EXPORT_OBJECTS | EXPORT_ALTERNATIVE_TEXTS | EXPORT_OBJECT_MAPPINGS);
    if (pending < 0)
        return;
    if (pending & EXPORT_OBJECTS) {
        if (objectIndex == -1)
            std::cout << "Extracting images from Page " << page + 1 << '\n';
        else
            std::cout << "Extracting Image " << objectIndex + 1 << " from Page " << page + 1 << '\n';
        std::cout.flush();
    }
    Document::ContentObjectStore* store = buildCurrentStore(pending);
    if (!store)
        return;
    const int count = store->objectCount();
    // The streams are sized once per page, by the first bits that fill them.
    const int streamModes = EXPORT_OBJECTS | EXPORT_ALTERNATIVE_TEXTS;
    // Say images were exported first and texts are asked for now: the done bits already hold
    // EXPORT_OBJECTS, so the resize is skipped and the texts join the images in their streams.
    if ((pending & streamModes) && !(mDoneModes & streamModes))
        mStreamManager.resize(objectIndex == -1 ? count : 1);
    if (pending & EXPORT_OBJECTS)
        exportImages(objectIndex);
    if (pending & EXPORT_ALTERNATIVE_TEXTS)
        exportAlternativeText(objectIndex);
    if (pending & EXPORT_OBJECT_MAPPINGS) {
        // Sized to the full count even for a single image, unlike the streams: mappings are
        // indexed by object, so the requested one is at objectIndex and not at 0.
        mMappingManager.resize(count);
        exportObjectMappings();
    }
    // Recorded only after the work, so an exception on the way leaves these modes open for the
    // next call.
    mDoneModes |= pending;
}

void TextImageExporterImp::exportImages(int objectIndex)
{
    Document::ContentObjectStore* store = currentStore();
    if (!store)
        return;
    for (int i = 0; i < store->objectCount(); ++i) {
        if (objectIndex != -1 && i != objectIndex)
            continue;
        // A fresh reference for each object: getImageObject() keeps what it is handed if it finds
        // nothing, so a reused one could repeat the previous image.
        Reference<graphic::XGraphic> graphic;
        getImageObject(store->getObject(i), graphic);
        if (graphic.is())
            exportImage(graphic, objectIndex == -1 ? i : 0);
    }
}

void TextImageExporterImp::exportImages(Reference<container::XIndexAccess>& objects, int offset)
{
    for (sal_Int32 i = 0; i < objects->getCount(); ++i) {
        const uno::Any object = objects->getByIndex(i);
        Reference<graphic::XGraphic> graphic;
        getImageObject(object, graphic);
        // An element without a graphic keeps its number: its stream and mapping stay unfilled and
        // later images do not move up.
        if (!graphic.is())
            continue;
        exportImage(graphic, i + offset);
        exportObjectMapping(object, i + offset);
    }
}

// Looks for the graphic by URL first, then in the object's own property. The reference passed in
// must be empty, since a set one would stop the second lookup.
void TextImageExporterImp::getImageObject(const uno::Any& object, Reference<graphic::XGraphic>& graphic)
{
    Reference<beans::XPropertySet> properties(object, UNO_QUERY);
    if (!properties.is())
        return;
    // Newer office programs refuse to give "GraphicURL" and keep only the
    // graphic itself; an empty URL resolves to nothing either way.
    rtl::OUString url;
    try {
        properties->getPropertyValue("GraphicURL") >>= url;
    } catch (const uno::Exception&) {
        url = rtl::OUString();
    }
    if (!url.isEmpty() && mpServiceManager) {
        Reference<graphic::XGraphicProvider> provider = makeGraphicProvider(*mpServiceManager);
        graphic = provider->queryGraphic(propertyValues({{"URL", uno::Any(url)}}));
    }
    if (!graphic.is())
        properties->getPropertyValue("Graphic") >>= graphic;
}

void TextImageExporterImp::exportImage(const Reference<graphic::XGraphic>& graphic, int streamIndex)
{
    // The index is checked against the current stream count, so an image that has no stream is
    // skipped without being converted.
    if (!mpServiceManager || streamIndex < 0 || streamIndex >= mStreamManager.size())
        return;
    // Stores the graphic as PNG, whatever its source format, in a temporary file provided by the
    // office program, and then copies that file into the stream.
    Reference<graphic::XGraphicProvider> provider = makeGraphicProvider(*mpServiceManager);
    Reference<io::XStream> file(mpServiceManager->getServiceManager()->createInstanceWithContext(
                                    "com.sun.star.io.TempFile", mpServiceManager->getComponentContext()),
                                uno::UNO_QUERY_THROW);
    provider->storeGraphic(graphic, propertyValues({{"MimeType", uno::Any(rtl::OUString("image/png"))},
                                                    {"OutputStream", uno::Any(file)}}));
    StreamType* stream = mStreamManager.getElement(streamIndex);
    stream->format = Plugins::Base::Engine::STREAM_DATA_FORMAT_PNG;
    // Writing has left the temporary file positioned behind the image; exportInputStream() seeks
    // back to the start before it reads.
    ExportUtility::exportInputStream(file->getInputStream(), stream->data);
}

// ---- embedded objects --------------------------------------------------------------

TextEmbeddedObjectExporterImp::TextEmbeddedObjectExporterImp()
{
    // As for images, the builder and this exporter share one store manager, here one that holds
    // embedded objects.
    mpContentObjectStoreManager = new Document::EmbeddedObjectStoreManager();
    mpBuilder = new Document::TextEmbeddedObjectStoreManagerBuilder();
    mpBuilder->mpStoreManager = mpContentObjectStoreManager;
}

// Copies the stored object as it is and labels it OLE. The index must be valid already;
// exportEmbeddedObject() checks it before calling.
void TextEmbeddedObjectExporterImp::exportEmbeddedObjectInputStream(const Reference<io::XInputStream>& in, int index)
{
    StreamType* stream = mStreamManager.getElement(index);
    stream->format = Plugins::Base::Engine::STREAM_DATA_FORMAT_OLE;
    ExportUtility::exportInputStream(in, stream->data);
}

// Stores the object as an entry of a new storage and opens that entry for reading. Failures are
// logged and not thrown; they show only in references left empty. The storage may be set while the
// stream is not, so callers must test both.
void TextEmbeddedObjectExporterImp::openEmbeddedObjectStorage(Reference<embed::XEmbeddedObject>& object,
                                                              Reference<embed::XStorage>& storage,
                                                              Reference<io::XStream>& stream)
{
    if (!mpServiceManager)
        return;
    Reference<lang::XSingleServiceFactory> factory = mpServiceManager->getStorageFactory();
    if (!factory.is())
        return;
    try {
        // The storage factory offers only this interface, which the SDK marks
        // deprecated.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        storage.set(factory->createInstance(), uno::UNO_QUERY_THROW);
#pragma GCC diagnostic pop
        Reference<embed::XEmbedPersist> persist(object, UNO_QUERY);
        if (!persist.is()) {
            std::cerr << "initEmbeddedObjectStorage: Could not access the persist object for embedded object\n";
            return;
        }
        // The current state is remembered because the object is switched to state 0 for storing
        // and put back afterwards.
        const sal_Int32 state = object->getCurrentState();
        object->changeState(0);
        // The entry's name must match the one opened below. The two empty sequences mean that no
        // special arguments are passed.
        persist->storeToEntry(storage, "stream", uno::Sequence<beans::PropertyValue>(),
                              uno::Sequence<beans::PropertyValue>());
        Reference<embed::XTransactedObject> transacted(storage, UNO_QUERY);
        // A transacted storage keeps changes pending until they are committed, so this comes
        // before the entry is opened.
        if (transacted.is())
            transacted->commit();
        try {
            // A failure to return to the old state is ignored: the data is already stored, and the
            // export can go on.
            object->changeState(state);
        } catch (const uno::Exception&) {
        }
        stream = storage->openStreamElement("stream", embed::ElementModes::READWRITE);
        if (!stream.is())
            std::cerr << "initEmbeddedObjectStorage: Could not open stream for embedded object\n";
    } catch (const uno::Exception& e) {
        std::cerr << "Caught UNO exception in initEmbeddedObjectStorage(): " << Utility::toAscii(e.Message);
    }
}

// Closes the entry's streams first and then the storage that contains them. Both steps handle
// their own errors, so trouble with the streams does not keep the storage from being closed. Empty
// references are accepted.
void TextEmbeddedObjectExporterImp::closeEmbeddedObjectStorage(Reference<embed::XStorage>& storage,
                                                               Reference<io::XStream>& stream)
{
    if (stream.is()) {
        try {
            Reference<io::XOutputStream> output = stream->getOutputStream();
            if (output.is())
                output->closeOutput();
            Reference<io::XInputStream> input = stream->getInputStream();
            if (input.is())
                input->closeInput();
        } catch (const uno::Exception& e) {
            std::cerr << "Caught UNO exception in closeEmbeddedObjectStorage() when closing streams: "
                      << Utility::toAscii(e.Message);
        }
        // Outside the try block, so the reference is dropped even when closing failed.
        stream.clear();
    }
    if (storage.is()) {
        try {
            Reference<lang::XComponent> component(storage, UNO_QUERY);
            // The closer works on a separate reference to the same object and keeps it, so the
            // caller's storage reference has to be cleared here.
            Component::ComponentCloser::close(component);
            storage.clear();
        } catch (const uno::Exception& e) {
            std::cerr << "Caught UNO exception in closeEmbeddedObjectStorage() when disposing storage: "
                      << Utility::toAscii(e.Message);
        }
    }
}

void TextEmbeddedObjectExporterImp::closeEmbeddedObject(Reference<embed::XEmbeddedObject>& object)
{
    if (object.is()) {
        try {
            Reference<util::XCloseable> closeable(object, UNO_QUERY);
            if (closeable.is())
                closeable->close(true);
        } catch (const uno::Exception& e) {
            std::cerr << "Caught UNO exception in closeEmbeddedObject(): " << Utility::toAscii(e.Message);
        }
    }
    object.clear();
}

// Runs one object through the temporary storage and into its stream. An empty object or an index
// without a stream is skipped, and a UNO error is logged, so one bad object does not stop the loop
// that calls this.
void TextEmbeddedObjectExporterImp::exportEmbeddedObject(Reference<embed::XEmbeddedObject>& object, int streamIndex)
{
    if (!object.is() || streamIndex < 0 || streamIndex >= mStreamManager.size())
        return;
    try {
        Reference<embed::XStorage> storage;
        Reference<io::XStream> stream;
        openEmbeddedObjectStorage(object, storage, stream);
        if (storage.is() && stream.is()) {
            exportEmbeddedObjectInputStream(stream->getInputStream(), streamIndex);
            closeEmbeddedObjectStorage(storage, stream);
        }
    } catch (const uno::Exception& e) {
        std::cerr << "Caught UNO exception in exportEmbeddedObject(): " << Utility::toAscii(e.Message);
    }
}

namespace {

// Gives the embedded object behind a document element, or an empty reference when the element has
// none or refuses access. exportEmbeddedObject() skips an empty one; checkEmbeddedObject() counts
// it as a failure.
Reference<embed::XEmbeddedObject> embeddedObjectOf(const uno::Any& element)
{
    Reference<document::XEmbeddedObjectSupplier2> supplier(element, UNO_QUERY);
    if (!supplier.is())
        return Reference<embed::XEmbeddedObject>();
    try {
        return supplier->getExtendedControlOverEmbeddedObject();
    } catch (const uno::Exception&) {
        return Reference<embed::XEmbeddedObject>();
    }
}

} // namespace

void TextEmbeddedObjectExporterImp::exportEmbeddedObjects(Reference<container::XIndexAccess>& objects, int offset)
{
    if (!objects.is())
        return;
    for (sal_Int32 i = 0; i < objects->getCount(); ++i) {
        Reference<embed::XEmbeddedObject> object = embeddedObjectOf(objects->getByIndex(i));
        // The stream index follows the element's position, so an element that cannot be exported
        // leaves its stream unfilled and the others keep their numbers.
        exportEmbeddedObject(object, i + offset);
    }
}

void TextEmbeddedObjectExporterImp::exportEmbeddedObjects(int objectIndex)
{
    Document::ContentObjectStore* store = currentStore();
    if (!store)
        return;
    for (int i = 0; i < store->objectCount(); ++i) {
        if (objectIndex != -1 && i != objectIndex)
            continue;
        Reference<embed::XEmbeddedObject> object = embeddedObjectOf(store->getObject(i));
        // As with images, a single requested object goes to stream 0, while a whole page uses the
        // object's own index.
        exportEmbeddedObject(object, objectIndex == -1 ? i : 0);
    }
}

// Exports the data of all embedded objects in the document, whatever the export mode says.
// Positions are not computed on this path.
void TextEmbeddedObjectExporterImp::exportData()
{
    Reference<container::XIndexAccess> objects;
    if (sizeForWholeDocument(objects))
        exportEmbeddedObjects(objects, 0);
}

// Follows the same steps as the image export: find the open modes, build the store, fill streams
// and mappings, record what was done. Objects and formats are one piece of work here, because the
// format is found while the data is copied.
void TextEmbeddedObjectExporterImp::exportData(int page, int objectIndex)
{
    if (!mTextDocument.is())
        return;
    osl::MutexGuard guard(mMutex);
    const int streamModes = EXPORT_OBJECTS | EXPORT_OBJECT_FORMATS;
    const int pending = pendingModes(page, objectIndex, streamModes | EXPORT_OBJECT_MAPPINGS);
    if (pending < 0)
        return;
    // The progress lines name only the work this request does.
    const Plugins::Base::Engine::ExportModeType mode = getExportMode();
    // The mode is narrowed to the pending bits just for writeTrace() and put back straight after.
    // If left narrowed, the next call would compute its pending modes from the wrong request.
    setExportMode(static_cast<Plugins::Base::Engine::ExportModeType>(pending));
    writeTrace(page, objectIndex, true);
    setExportMode(mode);
    Document::ContentObjectStore* store = buildCurrentStore(pending);
    if (!store)
        return;
    const int count = store->objectCount();
    // If objects were exported earlier and formats are asked for now, the formats bit is pending
    // but the streams already hold both, so nothing is copied again. Without this test, the resize
    // and the copy would run a second time.
    if ((pending & streamModes) && !(mDoneModes & streamModes)) {
        mStreamManager.resize(objectIndex == -1 ? count : 1);
        exportEmbeddedObjects(objectIndex);
    }
    if (pending & EXPORT_OBJECT_MAPPINGS) {
        mMappingManager.resize(count);
        exportObjectMappings();
    }
    mDoneModes |= pending;
    setExportMode(static_cast<Plugins::Base::Engine::ExportModeType>(pending));
    writeTrace(page, objectIndex, false);
    setExportMode(mode);
}

// Tells whether the object can be stored and read back, by doing so without keeping the data. An
// empty object fails, as it offers nothing to store.
bool TextEmbeddedObjectExporterImp::checkEmbeddedObject(Reference<embed::XEmbeddedObject>& object)
{
    Reference<embed::XStorage> storage;
    Reference<io::XStream> stream;
    openEmbeddedObjectStorage(object, storage, stream);
    if (!storage.is() || !stream.is())
        return false;
    try {
        // Called only to see whether it throws; the stream itself is not used.
        stream->getInputStream();
        closeEmbeddedObjectStorage(storage, stream);
        return true;
    } catch (const uno::Exception&) {
        return false;
    }
}

// True when each embedded object passes checkEmbeddedObject(), and also when there is nothing to
// check: no document, no support for embedded objects or an empty collection. The first failure
// ends the loop.
bool TextEmbeddedObjectExporterImp::checkEmbeddedObjects(const TextDocumentReference& document)
{
    if (!document.is())
        return true;
    Reference<text::XTextEmbeddedObjectsSupplier> supplier(document, UNO_QUERY);
    if (!supplier.is())
        return true;
    Reference<container::XIndexAccess> objects(supplier->getEmbeddedObjects(), UNO_QUERY);
    if (!objects.is())
        return true;
    for (sal_Int32 i = 0; i < objects->getCount(); ++i) {
        Reference<embed::XEmbeddedObject> object = embeddedObjectOf(objects->getByIndex(i));
        if (!checkEmbeddedObject(object))
            return false;
    }
    return true;
}

// ---- chemical drawings -------------------------------------------------------------

namespace {

// The name begins with a control byte, followed by eleven characters. This gives the length 12
// used wherever a string is made from it.
const char OleNativeName[] = "\x01Ole10Native";

rtl::OUString bytesToName(const std::string& bytes)
{
    // ISO 8859-1 maps each byte to the character with the same code, so the leading control byte
    // of a storage name is kept.
    return rtl::OUString(bytes.data(), static_cast<sal_Int32>(bytes.size()), RTL_TEXTENCODING_ISO_8859_1);
}

} // namespace

TextChemicalEmbeddedObjectExporterImp::TextChemicalEmbeddedObjectExporterImp()
{
    // Tells which stream of the OLE storage holds the data of each format. Two of the names differ
    // only in upper and lower case, so they must be kept exactly as written.
    mDataStreamNames[Plugins::Base::Engine::STREAM_DATA_FORMAT_CDX] = "CONTENTS";
    mDataStreamNames[Plugins::Base::Engine::STREAM_DATA_FORMAT_MDLSK] = std::string(OleNativeName, 12);
    mDataStreamNames[Plugins::Base::Engine::STREAM_DATA_FORMAT_QLN] = "Contents";
}

// Opens the object's bytes as an OLE storage, finds out which drawing format it holds and copies
// just that format's data stream. An object of unknown format is logged and its stream gets no
// data.
void TextChemicalEmbeddedObjectExporterImp::exportEmbeddedObjectInputStream(const Reference<io::XInputStream>& in,
                                                                            int index)
{
    using namespace Plugins::Base::Engine;
    if (!in.is() || !mpServiceManager)
        return;
    try {
        Reference<uno::XComponentContext> context = mpServiceManager->getComponentContext();
        Reference<lang::XMultiComponentFactory> factory = mpServiceManager->getServiceManager();
        if (!context.is() || !factory.is())
            return;
        uno::Sequence<uno::Any> arguments(2);
        arguments.getArray()[0] <<= in;
        arguments.getArray()[1] <<= true;
        Reference<embed::XOLESimpleStorage> storage(
            factory->createInstanceWithArgumentsAndContext("com.sun.star.embed.OLESimpleStorage", arguments, context),
            UNO_QUERY);
        if (!storage.is()) {
            std::cerr << "exportEmbeddedObjectInputStream: Could not open the ole storage for embedded object no "
                      << index << '\n';
            return;
        }
        // Has to run before the copy settings are made below: it copies a stream through
        // exportInputStream() itself, which clears the settings when it ends.
        StreamDataFormatType format = getDataFormat(storage);
        if (format == STREAM_DATA_FORMAT_UNKNOWN) {
            std::cerr << "exportEmbeddedObjectInputStream: Could not determine the data format for embedded object no "
                      << index << '\n';
            return;
        }
        StreamType* stream = mStreamManager.getElement(index);
        Reference<io::XInputStream> data = getDataInputStream(storage, format);
        if (!data.is()) {
            // The format was recognised, but there is no data to go with it, so the stream is not
            // labelled with a format it does not contain.
            stream->format = STREAM_DATA_FORMAT_UNKNOWN;
            return;
        }
        if (mDataStreamNames[format] == std::string(OleNativeName, 12)) {
            ExportUtility::mBytesToSkip = 8; // the native data's size and header
        } else if (format == STREAM_DATA_FORMAT_QLN) {
            // Leaves just the XML text: from bytes such as ab<?xml ...></cml>yz, the part from
            // <?xml through </cml> remains, both included.
            ExportUtility::mRemoveNonprintableCharacters = true;
            ExportUtility::mFrontPattern = "<?xml";
            ExportUtility::mEndPattern = "</cml>";
        }
        stream->format = format;
        ExportUtility::exportInputStream(data, stream->data);
    } catch (const uno::Exception& e) {
        // The error may have come after the settings were made but before the copy took charge of
        // them; left in place, they would alter the next export.
        ExportUtility::clear();
        std::cerr << "Caught IOException in exportEmbeddedObjectInputStream(): " << Utility::toAscii(e.Message);
    }
}

Plugins::Base::Engine::StreamDataFormatType
TextChemicalEmbeddedObjectExporterImp::getDataFormat(Reference<embed::XOLESimpleStorage>& storage)
{
    using namespace Plugins::Base::Engine;
    // The storage is searched by element name, so one that cannot be read that way has no format
    // that could be found.
    Reference<container::XNameAccess> elements(storage, UNO_QUERY);
    if (!elements.is())
        return STREAM_DATA_FORMAT_UNKNOWN;
    uno::Any element;
    // The literal is split because C is a hexadecimal digit: written in one piece, the escape
    // would swallow it. The length is one control byte plus seven letters. This stream is
    // preferred, and Contents is read only when it is absent.
    const rtl::OUString compObj = bytesToName(std::string("\x01"
                                                          "CompObj",
                                                          8));
    if (elements->hasByName(compObj))
        element = elements->getByName(compObj);
    else if (elements->hasByName("Contents"))
        element = elements->getByName("Contents");
    else
        return STREAM_DATA_FORMAT_UNKNOWN;
    Reference<io::XStream> stream(element, UNO_QUERY);
    if (!stream.is()) {
        std::cerr << "getDataFormat: Could not open CompObj stream\n";
        return STREAM_DATA_FORMAT_UNKNOWN;
    }
    Reference<io::XInputStream> input = stream->getInputStream();
    if (!input.is()) {
        std::cerr << "getDataFormat: Could not access CompObj input stream\n";
        return STREAM_DATA_FORMAT_UNKNOWN;
    }
    std::stringstream copy;
    // No settings are active at this point, so the bytes arrive unfiltered, NUL bytes included;
    // the search below depends on that.
    ExportUtility::exportInputStream(input, copy);
    input->closeInput();
    const std::string bytes = copy.str();
    // The same name with a NUL before each letter, as in two-byte text: nine letters make 18
    // bytes. The length must be given, since the string would otherwise end at its first NUL.
    const std::string wideName("\0Q\0D\0o\0c\0u\0m\0e\0n\0t", 18);
    const std::pair<std::string, StreamDataFormatType> names[] = {
        {"ChemDraw", STREAM_DATA_FORMAT_CDX},  {"ISISServer", STREAM_DATA_FORMAT_MDLSK},
        {"MDLDraw", STREAM_DATA_FORMAT_MDLSK}, {"QDocument", STREAM_DATA_FORMAT_QLN},
        {wideName, STREAM_DATA_FORMAT_QLN},
    };
    // The first name in table order that occurs anywhere in the bytes decides, not the one that
    // occurs earliest. Two names lead to the same MDLSK format.
    for (const auto& name : names)
        if (bytes.find(name.first) != std::string::npos)
            return name.second;
    return STREAM_DATA_FORMAT_UNKNOWN;
}

// The format must be one the constructor gave a stream name, so the caller rules out the unknown
// format beforehand. A missing element makes getByName() throw, which the caller catches; an
// element that is not a stream gives an empty reference.
Reference<io::XInputStream>
TextChemicalEmbeddedObjectExporterImp::getDataInputStream(Reference<embed::XOLESimpleStorage>& storage,
                                                          Plugins::Base::Engine::StreamDataFormatType& format)
{
    Reference<container::XNameAccess> elements(storage, UNO_QUERY);
    const std::string name = mDataStreamNames[format];
    if (!elements.is())
        return Reference<io::XInputStream>();
    Reference<io::XStream> stream(elements->getByName(bytesToName(name)), UNO_QUERY);
    if (stream.is())
        return stream->getInputStream();
    std::cerr << "getDataInputStream: Could not access data stream named as " << name << '\n';
    return Reference<io::XInputStream>();
}

} // namespace Implementation
} // namespace Engine
} // namespace OpenOffice
} // namespace Plugins
