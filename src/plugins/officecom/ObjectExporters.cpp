/*
 * Exports the embedded objects and images of a Word page into streams, with mappings on request.
 * BaseStreamMappingExporter is the outer side: it passes the current document to an implementation
 * object, starts the export and then publishes the streams, which the implementation's manager
 * still holds. An implementation collects a page's objects in a store, tries the clipboard for
 * each and falls back to the metafile when that fails. mDoneModes remembers what the last page and
 * object already delivered, so a repeated request does only the missing work. The export mode has
 * to be set before exportData().
 */
#include "plugins/officecom/ObjectExporters.h"

#include "plugins/officecom/EscapeRecordProcessors.h"
#include "plugins/officecom/ExportUtility.h"
#include "plugins/officecom/OleAutomationHelper.h"

#include <iostream>
#include <new>

namespace Plugins {
namespace MsOffice {
namespace Engine {

using Plugins::Base::Engine::EXPORT_ALTERNATIVE_TEXTS;
using Plugins::Base::Engine::EXPORT_OBJECT_FORMATS;
using Plugins::Base::Engine::EXPORT_OBJECT_MAPPINGS;
using Plugins::Base::Engine::EXPORT_OBJECTS;
using Plugins::Base::Engine::ExportModeType;
using Plugins::Base::Engine::StreamDataFormatType;
using Plugins::Base::Engine::StreamType;
using Utility::OleAutomationHelper;

namespace Implementation {

namespace {

// Word's type of an inline embedded OLE object.
const int inlineOleObject = 1;

// Word's verbs: hide the server, then activate it in place.
const long verbHide = -3;
const long verbInPlaceActivate = -5;

} // namespace

// Returns the bits of the export mode still to be done for this page and object. Ask for a page
// with objects, then again with objects and mappings, and the second call returns only the
// mappings. Any other page or object drops the earlier streams and mappings and starts over.
// Nothing is marked as done here: the caller adds to mDoneModes after the work.
int TextPageRequestExporterImp::pendingModes(int page, int object)
{
    const int mode = static_cast<int>(getExportMode());
    if (page == mPageId && object == mObjectId)
        return mode & ~mDoneModes;
    // Another request: nothing of the last one is handed out again.
    mPageId = page;
    mObjectId = object;
    mDoneModes = 0;
    mStreamManager.reset();
    mMappingManager.reset();
    return mode;
}

TextPageRequestExporterImp::~TextPageRequestExporterImp()
{
    // The processors are shared by the whole process; a later export elsewhere gets new ones from
    // create().
    EscapeRecordProcessorFactory::destroy();
    if (mpContentObjectStoreManager)
        mpContentObjectStoreManager->reset();
}

void TextPageRequestExporterImp::clear()
{
    TextStreamMappingExporterImp::clear();
    if (mpContentObjectStoreManager)
        mpContentObjectStoreManager->reset();
}

void TextPageRequestExporterImp::reset()
{
    forgetDocument();
    mStreamManager.reset();
    mMappingManager.reset();
}

// Fills the store for the current request. If there is no store or it is empty, streams and
// mappings are dropped, so that no earlier results remain for a page without objects; callers take
// null as nothing to export.
Document::ContentObjectStore* TextPageRequestExporterImp::buildCurrentStore()
{
    if (mpBuilder)
        mpBuilder->build();
    Document::ContentObjectStore* store = currentStore();
    if (store && store->objectCount() > 0)
        return store;
    mStreamManager.reset();
    mMappingManager.reset();
    return nullptr;
}

TextEmbeddedObjectExporterImp::TextEmbeddedObjectExporterImp()
    : TextPageRequestExporterImp(
        std::unique_ptr<Document::ContentObjectStoreManager>(new (std::nothrow) Document::EmbeddedObjectStoreManager()),
        nullptr)
{
    // The builder needs the raw manager pointer, which is at hand only once the base class has
    // taken the manager over; hence the null builder above.
    if (mpContentObjectStoreManager)
        mpBuilder.reset(new (std::nothrow)
                            Document::TextEmbeddedObjectStoreManagerBuilder(mpContentObjectStoreManager.get()));
}

void TextEmbeddedObjectExporterImp::exportData(int page, int object)
{
    if (!mDocument)
        return;
    const int streamModes = EXPORT_OBJECTS | EXPORT_OBJECT_FORMATS;
    const int pending = pendingModes(page, object) & (streamModes | EXPORT_OBJECT_MAPPINGS);
    if (!pending)
        return;
    // The progress lines name only the work this request does.
    const ExportModeType mode = getExportMode();
    setExportMode(static_cast<ExportModeType>(pending));
    writeTrace(page, object, true);
    if (Document::ContentObjectStore* store = buildCurrentStore()) {
        const bool withData = pending & EXPORT_OBJECTS;
        // Formats come with the data: once either was exported they stay.
        const bool formatsOnly = (pending & EXPORT_OBJECT_FORMATS) && !(mDoneModes & streamModes);
        // Objects first and formats later: the formats are there already and nothing runs. Formats
        // first and objects later: the streams are sized again and both are filled.
        if (withData || formatsOnly) {
            // A single object gets one stream, whatever its index in the store.
            mStreamManager.resize(object == -1 ? store->objectCount() : 1);
            exportEmbeddedObjects(object, withData);
        }
        if (pending & EXPORT_OBJECT_MAPPINGS) {
            mMappingManager.resize(store->objectCount());
            exportObjectMappings();
        }
        writeTrace(page, object, false);
    }
    setExportMode(mode);
    // Set even when the store was empty, so repeating the request right away does not search the
    // page again.
    mDoneModes |= pending;
}

void TextEmbeddedObjectExporterImp::exportEmbeddedObjects(int object, bool withData)
{
    Document::ContentObjectStore* store = currentStore();
    if (!store)
        return;
    for (int i = 0; i < store->objectCount(); ++i) {
        // The stream index follows the loop only when all objects are exported: object 3 alone
        // goes to stream 0. An index beyond the store matches nothing and leaves the stream
        // unfilled.
        if (object == -1 || object == i)
            exportEmbeddedObject(store->getObject(i), object == -1 ? i : 0, store->getPosInGroup(i), withData);
    }
}

// Null for an index outside the sized streams, which makes the export routes give up before they
// call Word.
std::stringstream* TextEmbeddedObjectExporterImp::dataStream(int streamIndex)
{
    if (streamIndex < 0 || streamIndex >= mStreamManager.size())
        return nullptr;
    StreamType* stream = mStreamManager.getElement(streamIndex);
    return stream ? &stream->data : nullptr;
}

// Selects the object, then walks from the document over Sections and First to Range, releasing the
// objects in between. The caller releases the range.
IDispatch* TextEmbeddedObjectExporterImp::firstSectionRange(IDispatch* object)
{
    OleAutomationHelper::callMethod(object, OLESTR("Select"), 0);
    IDispatch* sections = OleAutomationHelper::getDispatchProperty(mDocument, OLESTR("Sections"));
    if (!sections)
        return nullptr;
    IDispatch* first = OleAutomationHelper::getDispatchProperty(sections, OLESTR("First"));
    sections->Release();
    if (!first)
        return nullptr;
    IDispatch* range = OleAutomationHelper::getDispatchProperty(first, OLESTR("Range"));
    first->Release();
    return range;
}

// The clipboard is tried first; the metafile is asked only if that fails, and then positionInGroup
// is the record id: 2 takes the third record that carries the server's signature. The format is
// stored before either route, so a formats-only request gets it too.
void TextEmbeddedObjectExporterImp::exportEmbeddedObject(IDispatch* object, int streamIndex, int positionInGroup,
                                                         bool withData)
{
    const int type = object ? OleAutomationHelper::getIntProperty(object, OLESTR("Type")) : 0;
    // A floating object is looked for in the first section, where Word
    // keeps its picture among those of its group.
    IDispatch* range = type == inlineOleObject ? OleAutomationHelper::getDispatchProperty(object, OLESTR("Range"))
                                               : firstSectionRange(object);
    if (!range)
        return;
    IDispatch* oleFormat = OleAutomationHelper::getDispatchProperty(object, OLESTR("OLEFormat"));
    if (!oleFormat) {
        range->Release();
        return;
    }
    const StreamDataFormatType format = getDataFormat(oleFormat);
    if (streamIndex >= 0 && streamIndex < mStreamManager.size() && mStreamManager.getElement(streamIndex))
        mStreamManager.getElement(streamIndex)->format = format;
    if (withData && !exportEmbeddedObjectViaClipboard(range, streamIndex, format))
        exportEmbeddedObjectFromEnhMetafileBits(range, streamIndex, format, positionInGroup);
    range->Release();
    oleFormat->Release();
}

// The class type decides if it names a known server; only the generic answer OLE leads on to the
// ProgID. Without an OLEFormat object the format is unknown.
StreamDataFormatType TextEmbeddedObjectExporterImp::getDataFormat(IDispatch* oleFormat)
{
    if (!oleFormat)
        return Plugins::Base::Engine::STREAM_DATA_FORMAT_UNKNOWN;
    const StreamDataFormatType format =
        getDataFormatFromClassType(OleAutomationHelper::getStringProperty(oleFormat, OLESTR("ClassType")));
    if (format != Plugins::Base::Engine::STREAM_DATA_FORMAT_OLE)
        return format;
    return getDataFormatFromProgID(OleAutomationHelper::getStringProperty(oleFormat, OLESTR("ProgID")));
}

// The general exporter tells no servers apart: with OLE the object is saved as a whole compound
// file, and the metafile route is closed to it.
StreamDataFormatType TextEmbeddedObjectExporterImp::getDataFormatFromClassType(const std::string&)
{
    return Plugins::Base::Engine::STREAM_DATA_FORMAT_OLE;
}

StreamDataFormatType TextEmbeddedObjectExporterImp::getDataFormatFromProgID(const std::string&)
{
    return Plugins::Base::Engine::STREAM_DATA_FORMAT_OLE;
}

// No name is needed here, since the clipboard export does not look at it for OLE.
std::string TextEmbeddedObjectExporterImp::getDataStreamName(const StreamDataFormatType&)
{
    return std::string();
}

bool TextEmbeddedObjectExporterImp::exportEmbeddedObjectViaClipboard(IDispatch* range, int streamIndex,
                                                                     StreamDataFormatType format)
{
    std::stringstream* out = dataStream(streamIndex);
    // The stream is checked before Copy, so the user's clipboard is left alone when there is
    // nowhere to write.
    if (!range || !out || !OleAutomationHelper::callMethod(range, OLESTR("Copy")))
        return false;
    const std::string streamName = getDataStreamName(format);
    return ExportUtility::exportEmbeddedObjectFromClipboard(*out, format, streamName.c_str());
}

bool TextEmbeddedObjectExporterImp::exportEmbeddedObjectFromEnhMetafileBits(IDispatch* range, int streamIndex,
                                                                            StreamDataFormatType format, int recordId)
{
    std::stringstream* out = dataStream(streamIndex);
    // These two formats have no comment-record processor, so the metafile is not even fetched.
    if (!range || !out || format == Plugins::Base::Engine::STREAM_DATA_FORMAT_UNKNOWN
        || format == Plugins::Base::Engine::STREAM_DATA_FORMAT_OLE)
        return false;
    unsigned long size = 0;
    // The buffer is ours to free with delete[]; the export works on a copy of it.
    unsigned char* bits = OleAutomationHelper::getBufferProperty(range, OLESTR("EnhMetaFileBits"), size);
    if (!bits)
        return false;
    const bool exported = ExportUtility::exportEmbeddedObjectFromEnhMetaFileBits(bits, size, *out, format, recordId);
    delete[] bits;
    return exported;
}

// Saves the object through its server: the verbs activate it, its storage interface is saved, and
// Close is called afterwards. True means that the object was reached; whether bytes came shows
// only in the stream.
bool TextEmbeddedObjectExporterImp::exportEmbeddedObjectViaOleAutomation(IDispatch* oleFormat, int streamIndex)
{
    std::stringstream* out = dataStream(streamIndex);
    if (!oleFormat || !out || !OleAutomationHelper::callMethod(oleFormat, OLESTR("DoVerb"), verbHide)
        || !OleAutomationHelper::callMethod(oleFormat, OLESTR("DoVerb"), verbInPlaceActivate))
        return false;
    IDispatch* object = OleAutomationHelper::getDispatchProperty(oleFormat, OLESTR("Object"));
    if (!object)
        return false;
    ExportUtility::exportEmbeddedObject(object, *out);
    OleAutomationHelper::callMethod(object, OLESTR("Close"));
    object->Release();
    return true;
}

// The storage stream to read for each format. In the second name the hex escape ends at the O,
// which is no hex digit, so the name is one control character followed by the text.
TextChemicalEmbeddedObjectExporterImp::TextChemicalEmbeddedObjectExporterImp()
    : mDataStreamNames{{Plugins::Base::Engine::STREAM_DATA_FORMAT_CDX, "CONTENTS"},
                       {Plugins::Base::Engine::STREAM_DATA_FORMAT_MDLSK, "\x01Ole10Native"},
                       {Plugins::Base::Engine::STREAM_DATA_FORMAT_QLN, "Contents"}}
{
}

namespace {

struct FormatName {
    const char* classType;
    const char* progId;
    StreamDataFormatType format;
};

// The chemistry servers by the names their objects carry; the first hit
// decides.
const FormatName chemicalServers[] = {
    {"ChemDraw.Document", "ChemDraw.Document", Plugins::Base::Engine::STREAM_DATA_FORMAT_CDX},
    {"ISISServer", "MDLDraw.Document", Plugins::Base::Engine::STREAM_DATA_FORMAT_MDLSK},
    {"QuillonOLE.Document", "QuillonOLE.Document", Plugins::Base::Engine::STREAM_DATA_FORMAT_QLN},
};

// A case-sensitive search for a part of the name, so ChemDraw.Document with a suffix still
// matches. No hit, or an empty name, gives OLE, which sends getDataFormat() on from the class type
// to the ProgID.
StreamDataFormatType chemicalFormat(const std::string& name, bool byClassType)
{
    for (const FormatName& server : chemicalServers) {
        if (name.find(byClassType ? server.classType : server.progId) != std::string::npos)
            return server.format;
    }
    return Plugins::Base::Engine::STREAM_DATA_FORMAT_OLE;
}

} // namespace

StreamDataFormatType TextChemicalEmbeddedObjectExporterImp::getDataFormatFromClassType(const std::string& classType)
{
    return chemicalFormat(classType, true);
}

StreamDataFormatType TextChemicalEmbeddedObjectExporterImp::getDataFormatFromProgID(const std::string& progId)
{
    return chemicalFormat(progId, false);
}

std::string TextChemicalEmbeddedObjectExporterImp::getDataStreamName(const StreamDataFormatType& format)
{
    auto name = mDataStreamNames.find(format);
    return name != mDataStreamNames.end() ? name->second : std::string();
}

TextImageExporterImp::TextImageExporterImp()
    : TextPageRequestExporterImp(
        std::unique_ptr<Document::ContentObjectStoreManager>(new (std::nothrow) Document::ImageObjectStoreManager()),
        nullptr)
{
    if (mpContentObjectStoreManager)
        mpBuilder.reset(new (std::nothrow)
                            Document::TextImageObjectStoreManagerBuilder(mpContentObjectStoreManager.get()));
}

void TextImageExporterImp::exportData(int page, int object)
{
    if (!mDocument)
        return;
    const int streamModes = EXPORT_OBJECTS | EXPORT_ALTERNATIVE_TEXTS;
    const int pending = pendingModes(page, object) & (streamModes | EXPORT_OBJECT_MAPPINGS);
    if (!pending)
        return;
    // Page and object count from 0, the messages from 1: page 0 is shown as Page 1.
    if (pending & EXPORT_OBJECTS) {
        if (object == -1)
            std::cout << "Extracting images from Page " << page + 1 << '\n';
        else
            std::cout << "Extracting Image " << object + 1 << " from Page " << page + 1 << '\n';
        std::cout.flush();
    }
    if (Document::ContentObjectStore* store = buildCurrentStore()) {
        const int count = store->objectCount();
        // The streams are sized once per request, by the first bits that
        // fill them, so that data and alternative texts share them.
        if ((pending & streamModes) && !(mDoneModes & streamModes))
            mStreamManager.resize(object == -1 ? count : 1);
        // Images and texts are separate bits: if the texts come in a later request, they join the
        // streams filled here.
        if (pending & EXPORT_OBJECTS)
            exportImages(object);
        if (pending & EXPORT_ALTERNATIVE_TEXTS)
            exportAlternativeText(object);
        if (pending & EXPORT_OBJECT_MAPPINGS) {
            mMappingManager.resize(count);
            exportObjectMappings();
        }
    }
    mDoneModes |= pending;
}

void TextImageExporterImp::exportImages(int object)
{
    Document::ContentObjectStore* store = currentStore();
    if (!store)
        return;
    for (int i = 0; i < store->objectCount(); ++i) {
        if (object == -1 || object == i)
            exportImage(store->getObject(i), object == -1 ? i : 0, store->getPosInGroup(i));
    }
}

// In Word an inline picture has a Range and a floating shape an Anchor, so the second property is
// tried when the first gives nothing. The clipboard comes first; the metafile record numbered
// positionInGroup is the fallback.
void TextImageExporterImp::exportImage(IDispatch* image, int streamIndex, int positionInGroup)
{
    IDispatch* range = OleAutomationHelper::getDispatchProperty(image, OLESTR("Range"));
    if (!range)
        range = OleAutomationHelper::getDispatchProperty(image, OLESTR("Anchor"));
    if (!range)
        return;
    if (!exportImageViaClipboard(range, streamIndex))
        exportImageFromEnhMetafileBits(range, streamIndex, positionInGroup);
    range->Release();
}

// CopyAsPicture puts a picture of the range on the clipboard, and exportImageFromClipboard()
// writes its bitmap as BMP. The format is set only on success; after a failure exportImage() goes
// on to the metafile.
bool TextImageExporterImp::exportImageViaClipboard(IDispatch* range, int streamIndex)
{
    if (!range || streamIndex < 0 || streamIndex >= mStreamManager.size())
        return false;
    StreamType* stream = mStreamManager.getElement(streamIndex);
    if (!stream || !OleAutomationHelper::callMethod(range, OLESTR("CopyAsPicture"))
        || !ExportUtility::exportImageFromClipboard(stream->data))
        return false;
    stream->format = Plugins::Base::Engine::STREAM_DATA_FORMAT_BMP;
    return true;
}

bool TextImageExporterImp::exportImageFromEnhMetafileBits(IDispatch* range, int streamIndex, int recordId)
{
    if (!range || streamIndex < 0 || streamIndex >= mStreamManager.size())
        return false;
    StreamType* stream = mStreamManager.getElement(streamIndex);
    unsigned long size = 0;
    // Not fetched without a stream, so the one null check below covers both cases.
    unsigned char* bits =
        stream ? OleAutomationHelper::getBufferProperty(range, OLESTR("EnhMetaFileBits"), size) : nullptr;
    if (!bits)
        return false;
    const bool exported = ExportUtility::exportImageFromEnhMetaFileBits(bits, size, stream->data, recordId);
    stream->format = Plugins::Base::Engine::STREAM_DATA_FORMAT_BMP;
    delete[] bits;
    return exported;
}

} // namespace Implementation

// Takes ownership of imp, which may be null when its allocation failed; the methods therefore test
// mpImp before using it.
BaseStreamMappingExporter::BaseStreamMappingExporter(Implementation::TextStreamMappingExporterImp* imp) : mpImp(imp) { }

BaseStreamMappingExporter::~BaseStreamMappingExporter() = default;

// The published streams live in mpImp, so they are let go before it is. Afterwards there is no
// implementation and exportData() does nothing.
void BaseStreamMappingExporter::destroy()
{
    resetStreams();
    mpImp.reset();
    DocumentHandler::destroy();
}

// Exports reach the implementation through here, because the document is handed over anew each
// time and imp works on the one the holder has now. Null without an implementation or when the
// document is not a text document.
Implementation::TextStreamMappingExporterImp* BaseStreamMappingExporter::withDocument()
{
    if (!mpImp || !isTextDocument())
        return nullptr;
    mpImp->setDocument(getDocumentHolder()->getDocument());
    return mpImp.get();
}

// The pointers are borrowed and an export can resize the streams, so this must follow each one.
void BaseStreamMappingExporter::publish(Implementation::TextStreamMappingExporterImp& imp)
{
    mpStreams = imp.getStreamManager().getElements();
    mStreamCount = imp.getStreamManager().size();
}

void BaseStreamMappingExporter::setServiceManager(Plugins::Base::PluginManagers::ServiceManager* manager)
{
    DocumentHandler::setServiceManager(manager);
    if (mpImp)
        mpImp->setServiceManager(manager);
}

void BaseStreamMappingExporter::setDocumentHolder(Document::DocumentHolder* holder)
{
    DocumentHandler::setDocumentHolder(holder);
    withDocument();
}

void BaseStreamMappingExporter::setExportMode(ExportModeType mode)
{
    if (mpImp)
        mpImp->setExportMode(mode);
}

// Does not reset first, so that the implementation can add to what the same page and object
// already have; the version without arguments starts from nothing.
void BaseStreamMappingExporter::exportData(int page, int object)
{
    Implementation::TextStreamMappingExporterImp* imp = withDocument();
    if (!imp)
        return;
    imp->exportData(page, object);
    publish(*imp);
}

void BaseStreamMappingExporter::exportData()
{
    reset();
    Implementation::TextStreamMappingExporterImp* imp = withDocument();
    if (!imp)
        return;
    imp->exportData();
    publish(*imp);
}

int BaseStreamMappingExporter::mappingCount()
{
    return mpImp && isTextDocument() ? mpImp->getMappingManager().size() : 0;
}

// out is written only when true is returned; a valid index runs from 0 to mappingCount() - 1.
bool BaseStreamMappingExporter::getMapping(int index, Plugins::Base::Engine::MappingType& out)
{
    if (!mpImp || !isTextDocument() || index < 0 || index >= mpImp->getMappingManager().size())
        return false;
    out = mpImp->getMappingManager().getElement(index);
    return true;
}

void BaseStreamMappingExporter::closeDocument()
{
    DocumentHandler::closeDocument();
    resetStreams();
    if (mpImp)
        mpImp->clear();
}

void BaseStreamMappingExporter::clear()
{
    resetStreams();
    if (mpImp)
        mpImp->clear();
}

// For the page exporters this empties streams and mappings, while clear() also resets the manager
// of the collected objects.
void BaseStreamMappingExporter::reset()
{
    resetStreams();
    if (mpImp)
        mpImp->reset();
}

ChemicalEmbeddedObjectExporter::ChemicalEmbeddedObjectExporter()
    : BaseStreamMappingExporter(new (std::nothrow) Implementation::TextChemicalEmbeddedObjectExporterImp())
{
}

EmbeddedObjectExporter::EmbeddedObjectExporter()
    : BaseStreamMappingExporter(new (std::nothrow) Implementation::TextEmbeddedObjectExporterImp())
{
}

ImageExporter::ImageExporter()
    : BaseStreamMappingExporter(new (std::nothrow) Implementation::TextImageExporterImp()) { }

} // namespace Engine
} // namespace MsOffice
} // namespace Plugins
