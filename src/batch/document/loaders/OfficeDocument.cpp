/*
 * Opens an office document through the plug-in's root and turns what the plug-in exports into
 * pages, bitmaps and structures. Loading connects to the office program, opens the file in a
 * facility manager and, as its last step, gives that manager to the document. Extraction finds the
 * manager again through the page's document, sets an export mode on one of its handlers, runs the
 * export for one page and reads streams or mappings back by index. Sub-pages are made by the
 * bitmap and embedded object extraction, so both have to run before coordinates are asked for;
 * with no sub-pages there is nothing to place.
 */
#include "batch/document/loaders/OfficeDocument.h"

#include "batch/document/loaders/BitmapLoaders.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/settings/AppSettings.h"
#include "plugins/officebase/BaseSingletonFactory.h"
#include "plugins/officebase/DocumentHandler.h"
#include "plugins/officeuno/PluginManagers.h"
#include "utility/Exceptions.h"
#include "utility/FileHandlers.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace Talvo {
namespace Io {

using Document::Page;
using Plugins::Base::Engine::DocumentHandler;
using Plugins::Base::Engine::ExportModeType;
using Plugins::Base::Engine::MappingType;
using Plugins::Base::Engine::StreamType;
using Plugins::Base::PluginManagers::DocumentFacilityManager;
using Plugins::Base::PluginManagers::PluginFacilityManager;

namespace {

typedef Plugins::Base::Utility::BaseSingletonFactory<Plugins::OpenOffice::PluginManagers::PluginFacilityManager>
    OfficeRootFactory;

[[noreturn]] void fail(Exceptions::ErrorCodeType code)
{
    throw Exceptions::BaseException(code, Exceptions::Error);
}

// Hands a manager that no document took back to the root.
class ManagerGuard {
public:
    // The guard keeps a reference to the root, so the root has to outlive it. A null manager is
    // allowed and makes the destructor do nothing.
    ManagerGuard(PluginFacilityManager& root, DocumentFacilityManager* manager) : mRoot(root), mpManager(manager) { }
    ~ManagerGuard()
    {
        if (mpManager)
            mRoot.destroy(mpManager);
    }
    // A copy would hold the same pointer, and both destructors would hand the manager to destroy.
    ManagerGuard(const ManagerGuard&) = delete;
    ManagerGuard& operator=(const ManagerGuard&) = delete;

    // Gives the manager up: the pointer is cleared first, so the destructor leaves it alone and
    // the caller has to see to it from then on.
    DocumentFacilityManager* release()
    {
        DocumentFacilityManager* manager = mpManager;
        mpManager = nullptr;
        return manager;
    }

private:
    PluginFacilityManager& mRoot;
    DocumentFacilityManager* mpManager;
};

// Walks from page to document to manager and yields null when the page or its document is missing,
// so callers have a single pointer to test.
DocumentFacilityManager* managerOf(Page* page)
{
    Document::Document* document = page ? page->getDocument() : nullptr;
    return document ? document->getDocumentFacilityManager() : nullptr;
}

// Sets the mode and exports the page's objects; null without that handler.
DocumentHandler* exportPage(DocumentHandler* handler, ExportModeType mode, int pageId)
{
    if (!handler)
        return nullptr;
    // The results stay with the handler: callers read them through streamCount, getStream or
    // getMapping on the pointer returned here.
    handler->setExportMode(mode);
    handler->exportData(pageId, -1);
    return handler;
}

// The office program could not be reached: the reason names the document
// and what the plug-in found (an office that never answered is no missing
// one).
[[noreturn]] void failUnconnected(PluginFacilityManager& root, const char* path)
{
    // The root may have no service manager at all, which ensureConnection also reports as false;
    // the reason is then empty and the plain error is thrown. Both paths carry the same error
    // code.
    const std::string failure = root.mpServiceManager ? root.mpServiceManager->connectFailure() : std::string();
    if (failure.empty())
        fail(Exceptions::OfficeSoftwareNotFound);
    throw Exceptions::BaseException(Exceptions::OfficeSoftwareNotFound, std::string(path) + ": " + failure);
}

} // namespace

// ---- OfficeDocumentLoader ------------------------------------------------------------

PluginFacilityManager* OfficeDocumentLoader::getPluginFacilityManager()
{
    try {
        return OfficeRootFactory::create();
    } catch (const std::exception&) {
        // A failure to make the root becomes null here, which load turns into
        // OfficeFormatNotSupported. Only exceptions derived from std::exception are caught.
        return nullptr;
    }
}

bool OfficeDocumentLoader::ensureConnection(PluginFacilityManager& root)
{
    Plugins::Base::PluginManagers::ServiceManager* manager = root.mpServiceManager;
    if (!manager)
        return false;
    if (!manager->connected()) {
        // The flag sits on the root and is cleared after the extra round. If connect or disconnect
        // throws, it stays set and the next call tries the round again.
        if (root.mFirstConnection) {
            manager->connect();
            manager->disconnect();
            root.mFirstConnection = false;
        }
        manager->connect();
    }
    // Asked afresh, because connect's own outcome is not looked at.
    return manager->connected();
}

void OfficeDocumentLoader::load(const char* path)
{
    BaseDocumentLoader::load(path);
    if (!mpDocument)
        return;
    // The type doubles as the mark of a used document: load sets it below, so a second load into
    // the same document ends here.
    if (mpDocument->getDocumentType() != Document::NotLoadedDocumentType)
        fail(Exceptions::InvalidInputFileType);

    PluginFacilityManager* root = getPluginFacilityManager();
    if (!root)
        fail(Exceptions::OfficeFormatNotSupported);
    if (!ensureConnection(*root))
        failUnconnected(*root, path);
    // Set only once the office program has been reached, so a failed connection leaves the
    // document without a type. A failure further down leaves the type set.
    mpDocument->setDocumentType(Document::OfficeDocumentType);
    // Costs nothing while the connection holds, and connects again if it was lost since the first
    // check.
    if (!ensureConnection(*root))
        failUnconnected(*root, path);

    ManagerGuard guard(*root, root->allocDocumentFacilityManager());
    DocumentFacilityManager* manager = root->mDocumentFacilityManagers.emplace_back(guard.release());
    // From here to the end of load a throw destroys the manager through this guard, whether the
    // file does not open or no page is added.
    ManagerGuard owned(*root, manager);
    // A handler slot may be empty and is then passed over. The others get the service manager
    // before the document is opened through one of them.
    for (int i = 0; i < DocumentFacilityManager::HANDLER_COUNT; ++i)
        if (DocumentHandler* handler = manager->handler(i))
            handler->setServiceManager(root->mpServiceManager);
    manager->mDocumentPath = path;
    manager->mAbsolutePath = true;

    manager->closeDocument();
    DocumentHandler* main = manager->propertiesSupplier();
    if (!main)
        fail(Exceptions::OfficeCannotOpenDocument);
    main->openDocumentFromFilePath(path, true);
    // The holders are updated only when the handler reports an open document, since the second
    // test is skipped otherwise. Either failure gives the same error.
    if (!main->open() || !manager->updateDocumentHolders())
        fail(Exceptions::OfficeCannotOpenDocument);

    addPagesByRanges(main->pageCount());
    if (mpDocument->getPageCount() == 0)
        failWithoutPages(main->pageCount());
    // Ownership passes to the document as the last step, when nothing is left that could fail for
    // want of pages. Extraction depends on this call, as managerOf reads the manager from the
    // document.
    mpDocument->setDocumentFacilityManager(owned.release());
}

// ---- OfficeDocumentDataExtractor -----------------------------------------------------

bool OfficeDocumentDataExtractor::decodePng(const std::string& bytes, Page* page)
{
    std::string folder = Configurations::AppSettings::getPath(Configurations::AppSettings::TmpDir, nullptr);
    Utility::Handlers::FilePathHandler::removeEndSlash(folder);
    if (folder.empty() || !page)
        return false;
    // A name of its own, so runs sharing the folder never meet.
    std::string name = folder + Utility::Handlers::FilePathHandler::getDirSeparator() + "tmp-XXXXXX.png";
    // mkstemps replaces the six X characters in place and needs a writable, zero-terminated
    // buffer, which is why the name is copied here and read back afterwards.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    // The 4 is the length of ".png", the part after the X characters that has to stay as it is.
    // The file is created and opened in one step.
    const int fd = mkstemps(buffer.data(), 4);
    if (fd < 0)
        return false;
    name.assign(buffer.data());
    bool written = true;
    size_t done = 0;
    // write may take fewer bytes than offered, so the loop goes on from what is done: with 100
    // bytes and a first write of 60, the next one offers 40 from offset 60. An interrupted call is
    // repeated; any other error, or a write of zero bytes, gives up.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            written = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // A late write error may show only on closing, so a failed close also keeps the file from
    // being decoded.
    if (::close(fd) != 0)
        written = false;
    bool decoded = false;
    if (written) {
        ImageLoader loader;
        decoded = loader.load(name.c_str(), page->getBitmap());
    }
    Utility::Handlers::FileHandler::remove(name);
    if (!decoded)
        return false;
    // The loader fills the bitmap alone; the page's pixel size is kept apart and has to follow it.
    page->setPixelSize(page->getBitmap().getWidth(), page->getBitmap().getHeight());
    return true;
}

void OfficeDocumentDataExtractor::extractImagePageBitmap(Page* page, int documentPageId, int imageIndex)
{
    DocumentFacilityManager* manager = managerOf(page);
    // A bitmap with a width means the image was decoded before, so repeated calls do not export
    // again.
    if (!page || !manager || page->getBitmap().getWidth() > 0)
        return;
    // An image read as its structure before needs nothing more.
    if (page->hasPageExtractionDataHolder() && !page->getPageExtractionDataHolder()->getMolecules().empty())
        return;
    // Both flags go into one export, so that one getStream call brings the image bytes and the
    // alternative text together. Combining the flags gives an integer, hence the cast.
    DocumentHandler* images = exportPage(manager->imageExporter(),
                                         static_cast<ExportModeType>(Plugins::Base::Engine::EXPORT_OBJECTS
                                                                     | Plugins::Base::Engine::EXPORT_ALTERNATIVE_TEXTS),
                                         documentPageId);
    if (!images)
        return;
    StreamType stream;
    if (!images->getStream(imageIndex, stream))
        return;
    const std::string molfile = stream.alternativeText.str();
    // Alternative text may be an ordinary description. When extractCT finds no structure in it,
    // control falls through to the image bytes.
    if (!molfile.empty()) {
        std::istringstream text(molfile);
        if (extractCT(page, text, IO::MolFormat))
            return;
    }
    if (images->streamLength(imageIndex) != 0)
        decodePng(stream.data.str(), page);
}

void OfficeDocumentDataExtractor::extractBitmap(Page* page, bool)
{
    // Office pages are never rendered here: only their images have bitmaps.
    if (!page)
        return;
    // An image page is redone by its place: the parent's id selects the office page and the index
    // selects the stream.
    if (page->isImagePage()) {
        extractImagePageBitmap(page, page->getParentPage()->getId(), page->getIndex());
        return;
    }
    // Existing image pages mean the images were listed before; going on would add each of them a
    // second time.
    if (!page->isDocumentPage() || page->getImagePageCount() > 0)
        return;
    DocumentFacilityManager* manager = managerOf(page);
    if (!manager)
        return;
    DocumentHandler* images =
        exportPage(manager->imageExporter(), Plugins::Base::Engine::EXPORT_OBJECTS, page->getId());
    if (!images)
        return;
    // Read before the loop, because each extractImagePageBitmap call below exports again through
    // this same handler.
    const int count = images->streamCount();
    for (int i = 0; i < count; ++i) {
        // The sub-page stays even when its image cannot be read, so image page i keeps matching
        // stream i and, later, mapping i.
        Page* image = new Page(page->getDocument(), page, true); // owned by page
        extractImagePageBitmap(image, page->getId(), i);
    }
}

void OfficeDocumentDataExtractor::extractEmbeddedObjects(Page* page)
{
    if (!page || !page->isDocumentPage())
        return;
    DocumentFacilityManager* manager = managerOf(page);
    if (!manager)
        return;
    DocumentHandler* objects =
        exportPage(manager->chemicalEmbeddedObjectExporter(), Plugins::Base::Engine::EXPORT_OBJECTS, page->getId());
    if (!objects)
        return;
    const int count = objects->streamCount();
    for (int i = 0; i < count; ++i) {
        // Added before the checks below, so an object that is empty, of another format or
        // unreadable still has a sub-page, only without a structure.
        Page* object = new Page(page->getDocument(), page, false); // owned by page
        if (objects->streamLength(i) <= 0)
            continue;
        IO::MolCTStreamFormatEnum format = IO::UnknownFormat;
        switch (objects->getStreamDataFormat(i)) {
        case Plugins::Base::Engine::STREAM_DATA_FORMAT_CDX:
            format = IO::CdxFormat;
            break;
        case Plugins::Base::Engine::STREAM_DATA_FORMAT_MDLSK:
            format = IO::SkcFormat;
            break;
        case Plugins::Base::Engine::STREAM_DATA_FORMAT_QLN:
            format = IO::QlnFormat;
            break;
        default:
            // Leaves the switch and moves on to the next object, as there is no reader for the
            // format.
            continue;
        }
        StreamType stream;
        if (!objects->getStream(i, stream))
            continue;
        std::istringstream data(stream.data.str());
        extractCT(object, data, format);
    }
}

namespace {

// Places the sub-pages from the handler's mappings of the page; mappings
// beyond the last sub-page are left.
void placeSubPages(DocumentHandler* handler, Page* page, bool images)
{
    const int pages = images ? page->getImagePageCount() : page->getObjectPageCount();
    Page* first = images ? page->getImagePage(0) : page->getObjectPage(0);
    // The first sub-page stands for all: a width other than 0 means they were placed before. If
    // its mapping was missing or had no width, the next call exports and places them again.
    if (pages == 0 || !first || first->getDocumentWidth() != 0)
        return;
    if (!exportPage(handler, Plugins::Base::Engine::EXPORT_OBJECT_MAPPINGS, page->getId()))
        return;
    const int count = handler->mappingCount();
    for (int i = 0; i < count && i < pages; ++i) {
        MappingType mapping;
        // A mapping that cannot be read leaves its sub-page unplaced and does not shift the ones
        // after it.
        if (!handler->getMapping(i, mapping))
            continue;
        Page* sub = images ? page->getImagePage(i) : page->getObjectPage(i);
        sub->setDocumentPosition(mapping.x, mapping.y);
        sub->setDocumentSize(mapping.width, mapping.height);
    }
}

} // namespace

void OfficeDocumentDataExtractor::getDocumentPageSize(Page* page, int& width, int& height)
{
    BaseDocumentDataExtractor::getDocumentPageSize(page, width, height);
    // Only the width decides whether the base class knew the size. Otherwise both values come from
    // the plug-in, or stay as the base class left them when there is no manager or properties
    // handler.
    if (width >= 1)
        return;
    DocumentFacilityManager* manager = managerOf(page->getDocumentPage());
    if (manager && manager->propertiesSupplier()) {
        width = manager->propertiesSupplier()->getPageWidth();
        height = manager->propertiesSupplier()->getPageHeight();
    }
}

void OfficeDocumentDataExtractor::extractDocumentCoordinates(Page* page)
{
    if (!page || !page->isDocumentPage())
        return;
    DocumentFacilityManager* manager = managerOf(page);
    if (!manager)
        return;
    // A size set earlier is kept. The plug-in is asked without a page number.
    if (page->getDocumentWidth() == 0 && manager->propertiesSupplier())
        page->setDocumentSize(manager->propertiesSupplier()->getPageWidth(),
                              manager->propertiesSupplier()->getPageHeight());
    placeSubPages(manager->imageExporter(), page, true);
    placeSubPages(manager->embeddedObjectExporter(), page, false);
}

} // namespace Io
} // namespace Talvo
