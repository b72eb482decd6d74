/*
 * Checks the life of a document in the plug-in: the root makes the handlers, handler 0 opens the
 * file, the service manager starts Word and hands out its interfaces, and the exporters write the
 * document out. The log of the fake Word shows which calls were sent, in what order and with what
 * arguments. Where both are used, the fake is declared before the driver, so it is still there
 * when the driver is destroyed. An opened document reaches the other handlers only through
 * updateDocumentHolders.
 */
#include "PluginDriver.h"
#include "plugins/officecom/DocumentProperties.h"
#include "plugins/officecom/ObjectExporters.h"
#include "plugins/officecom/OleAutomationHelper.h"

#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

using FakeWord::Call;
using FakeWord::Value;
using Plugins::Base::PluginManagers::DocumentFacilityManager;
namespace Engine = Plugins::MsOffice::Engine;

// Gives the directory that relative paths are expected to be resolved against, or an empty string
// when it cannot be read.
std::string currentDirectory()
{
    char buffer[4096];
    return getcwd(buffer, sizeof(buffer)) ? std::string(buffer) : std::string();
}

// The position in the list decides what a handler is used for, so the test pins the type in each
// slot.
TEST(PluginRoot, ANewManagerHoldsTheSixHandlersInOrder)
{
    Plugins::MsOffice::PluginManagers::PluginFacilityManager root;
    // This manager is never added to the root's list, so the test owns it and deletes it through
    // the pointer.
    std::unique_ptr<DocumentFacilityManager> manager(root.allocDocumentFacilityManager());
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(dynamic_cast<Engine::DocumentPropertiesSupplier*>(manager->handler(0)), nullptr);
    EXPECT_NE(dynamic_cast<Engine::ChemicalEmbeddedObjectExporter*>(manager->handler(1)), nullptr);
    auto* embedded = manager->handler(2);
    EXPECT_NE(dynamic_cast<Engine::EmbeddedObjectExporter*>(embedded), nullptr);
    // Rules out the type of slot 1, which a swap of the two handlers would put here.
    EXPECT_EQ(dynamic_cast<Engine::ChemicalEmbeddedObjectExporter*>(embedded), nullptr);
    EXPECT_NE(dynamic_cast<Engine::ImageExporter*>(manager->handler(3)), nullptr);
    EXPECT_NE(dynamic_cast<Engine::MSExporter*>(manager->handler(4)), nullptr);
    EXPECT_NE(dynamic_cast<Engine::PdfExporter*>(manager->handler(5)), nullptr);
    // Nothing was opened through the supplier: no holder to hand on.
    EXPECT_FALSE(manager->updateDocumentHolders());
    for (auto* handler : manager->mpHandlers)
        EXPECT_EQ(static_cast<Engine::DocumentHandler*>(handler)->getDocumentHolder(), nullptr);
}

// Opening touches only the supplier. After updateDocumentHolders all handlers must agree on the
// kind of document, which shows that they can reach it.
TEST(PluginRoot, EveryHandlerSeesTheOpenedTextDocument)
{
    FakeWord::Word word;
    PluginDriver driver;
    DocumentFacilityManager* manager = driver.allocate();
    ASSERT_NE(manager, nullptr);
    manager->propertiesSupplier()->openDocumentFromFilePath("/docs/a.docx", true);
    EXPECT_TRUE(manager->propertiesSupplier()->open());
    // The holder reaches Word only once it has the service manager.
    EXPECT_FALSE(manager->propertiesSupplier()->isTextDocument());
    ASSERT_TRUE(manager->updateDocumentHolders());
    for (auto* handler : manager->mpHandlers) {
        EXPECT_TRUE(handler->isTextDocument());
        EXPECT_FALSE(handler->isSpreadsheetDocument());
        EXPECT_FALSE(handler->isPresentationDocument());
    }
    driver.root.destroy(manager);
}

// One disconnect uninitialises OLE once, even with two documents still open.
TEST(PluginRoot, DisconnectUninitialisesOleWithManagersLeft)
{
    FakeWord::Word word;
    PluginDriver driver;
    DocumentFacilityManager* first = driver.open("/docs/a.docx");
    DocumentFacilityManager* second = driver.open("/docs/b.docx");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(word.applicationsMade, 1);
    // The counter may already include calls from earlier tests, so only its growth is compared.
    const int before = WinCompat::oleUninitializeCalls();
    driver.root.disconnect();
    EXPECT_EQ(WinCompat::oleUninitializeCalls(), before + 1);
    EXPECT_FALSE(driver.word().connected());
    // Destroying the managers closes their documents, which needs OLE, so it is initialised again
    // first.
    driver.word().connect();
    driver.root.destroy(first);
    driver.root.destroy(second);
}

// Word is hidden and its macro setting changed before the document is opened. The order matters
// for the macros, since the setting has to be in force when Open runs.
TEST(Open, RecordsTheCallsOfAnOpenWithItsArguments)
{
    FakeWord::Word word;
    PluginDriver driver;
    DocumentFacilityManager* manager = driver.open("docs/report.doc", false);
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->propertiesSupplier()->open());

    const std::vector<std::string> trail = word.log.trail();
    // Guards the iterators below, which reach four entries into the trail. Calls that follow Open
    // are not compared.
    ASSERT_GE(trail.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(trail.begin(), trail.begin() + 4),
              (std::vector<std::string>{"Application.Visible", "Application.Documents",
                                        "Application.AutomationSecurity", "Documents.Open"}));
    const std::vector<Call> calls = word.log.calls();
    EXPECT_EQ(calls[0].flags, DISPATCH_PROPERTYPUT);
    EXPECT_EQ(calls[0].arguments, std::vector<Value>{Value::i4(0)});
    EXPECT_EQ(calls[2].flags, DISPATCH_PROPERTYPUT);
    // The value 3 keeps macros from running in documents opened by automation.
    EXPECT_EQ(calls[2].arguments, std::vector<Value>{Value::i4(3)});
    const Value missing = Value::missing();
    EXPECT_EQ(calls[3].flags, DISPATCH_METHOD);
    // In parameter order: the path, no conversion prompt, read-only, not added to the recent
    // files, two passwords left out, revert to the file if it is already open, four more left out,
    // and visible.
    EXPECT_EQ(calls[3].arguments,
              (std::vector<Value>{Value::string(currentDirectory() + "/docs/report.doc"), Value::boolean(0),
                                  Value::boolean(1), Value::boolean(0), missing, missing, Value::boolean(1), missing,
                                  missing, missing, missing, Value::boolean(1)}));

    // A second document starts no second Word.
    DocumentFacilityManager* second = driver.open("/docs/other.doc");
    ASSERT_NE(second, nullptr);
    // The running Word is used again, so Visible is put only once for both documents.
    EXPECT_EQ(word.applicationsMade, 1);
    EXPECT_EQ(word.log.callsTo("Visible").size(), 1u);
    EXPECT_EQ(word.log.callsTo("Open").back().arguments[0], Value::string("/docs/other.doc"));

    // Closing sends Close without saving.
    word.log.forget();
    // Destroying one manager closes its own document and leaves the first one open: a single Close
    // is logged.
    driver.root.destroy(second);
    const std::vector<Call> closes = word.log.callsTo("Close");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].arguments, std::vector<Value>{Value::i4(0)});
    driver.root.destroy(manager);
}

// A path is joined to the current directory only if it is relative and not flagged as absolute.
// The flag is believed: "docs/a.doc" with true goes out unchanged. Backslashes become forward
// slashes.
TEST(Open, PathsReachWordAbsoluteWithForwardSlashes)
{
    struct Case {
        const char* path;
        bool absolute;
        std::string seen;
    };
    const Case cases[] = {
        {"docs/a.doc", false, currentDirectory() + "/docs/a.doc"},
        {"/docs/a.doc", false, "/docs/a.doc"},
        {"docs/a.doc", true, "docs/a.doc"},
        {"C:\\docs\\a.doc", true, "C:/docs/a.doc"},
    };
    for (const Case& c : cases) {
        // A fresh Word for each case keeps the log down to a single Open.
        FakeWord::Word word;
        PluginDriver driver;
        DocumentFacilityManager* manager = driver.open(c.path, c.absolute);
        ASSERT_NE(manager, nullptr) << c.path;
        const std::vector<Call> opens = word.log.callsTo("Open");
        ASSERT_EQ(opens.size(), 1u) << c.path;
        EXPECT_EQ(opens[0].arguments.at(0), Value::string(c.seen)) << c.path;
        driver.root.destroy(manager);
    }
}

// A document must not open when macros cannot be disabled or its path cannot be converted. Failing
// to hide Word is tolerated.
TEST(Open, FailuresLeaveTheHandlerClosed)
{
    struct Case {
        const char* what;
        // Null means that no member is made to fail.
        const char* failing;
        const char* path;
        bool opens;
    };
    const Case cases[] = {
        {"Open fails", "Open", "/docs/a.doc", false},
        {"macros cannot be disabled", "AutomationSecurity", "/docs/a.doc", false},
        {"path is no text", nullptr, "/docs/\xFF.doc", false},
        {"Word hides badly but opens", "Visible", "/docs/a.doc", true},
    };
    for (const Case& c : cases) {
        FakeWord::Word word;
        if (c.failing)
            word.log.fail(c.failing);
        PluginDriver driver;
        DocumentFacilityManager* manager = driver.allocate();
        manager->propertiesSupplier()->openDocumentFromFilePath(c.path, true);
        EXPECT_EQ(manager->propertiesSupplier()->open(), c.opens) << c.what;
        EXPECT_EQ(manager->updateDocumentHolders(), c.opens) << c.what;
        // Only the unconvertible path is held to sending no Open; where Open itself is the failing
        // member, the call is in the log.
        if (!c.opens) {
            EXPECT_TRUE(word.log.callsTo("Open").empty() || c.failing) << c.what;
        }
        driver.root.destroy(manager);
    }
}

// No fake Word exists here, so the application cannot be started. The interface getters have to
// answer null, and the manager must still be destroyed without trouble.
TEST(Open, WithoutWordTheDocumentStaysClosed)
{
    PluginDriver driver;
    DocumentFacilityManager* manager = driver.allocate();
    manager->propertiesSupplier()->openDocumentFromFilePath("/docs/a.doc", true);
    EXPECT_FALSE(manager->propertiesSupplier()->open());
    EXPECT_EQ(driver.word().getWordDocuments(), nullptr);
    EXPECT_EQ(driver.word().getInterface(1), nullptr);
    EXPECT_EQ(driver.word().getInterface(2), nullptr);
    driver.root.destroy(manager);
}

// The URL variant leaves the handler closed and sends Word nothing, not even the calls that hide
// it.
TEST(Open, AUrlOpensNothing)
{
    FakeWord::Word word;
    PluginDriver driver;
    DocumentFacilityManager* manager = driver.allocate();
    manager->propertiesSupplier()->openDocumentFromUrl("file:///docs/a.doc", true);
    EXPECT_FALSE(manager->propertiesSupplier()->open());
    EXPECT_TRUE(word.log.calls().empty());
    driver.root.destroy(manager);
}

// OLE needs a single-threaded apartment, and a thread that has joined the multithreaded one cannot
// change over. A thread of its own keeps this choice away from the thread that runs the other
// tests.
TEST(ServiceManager, ConnectFailsOnAMultithreadedThread)
{
    std::thread other([] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        Plugins::MsOffice::PluginManagers::ServiceManager manager;
        manager.connect();
        EXPECT_FALSE(manager.connected());
        CoUninitialize();
    });
    other.join();
}

// The document is opened on one thread and used on another by fetching it from entry 0 of the
// service manager.
TEST(ServiceManager, TheDocumentAnswersOnAnotherThread)
{
    FakeWord::Word word;
    PluginDriver driver;
    DocumentFacilityManager* manager = driver.open("/docs/a.doc");
    ASSERT_NE(manager, nullptr);
    std::thread other([&driver, &word] {
        // The thread joins an apartment before its first use of COM and leaves it only after
        // releasing the document.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        IDispatch* document = driver.word().getInterface(0);
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document, &word.document());
        EXPECT_TRUE(Plugins::MsOffice::Utility::OleAutomationHelper::callMethod(document, OLESTR("Repaginate")));
        // getInterface gives the caller a reference of its own, which has to be dropped here.
        document->Release();
        CoUninitialize();
    });
    other.join();
    // Read after the join, so the other thread has finished its call.
    EXPECT_EQ(word.log.callsTo("Repaginate").size(), 1u);
    driver.root.destroy(manager);
}

// Word is started by the first request for it, not by connect, so a quit before that sends
// nothing.
TEST(ServiceManager, QuitSendsQuitAndEmptiesTheWordEntries)
{
    FakeWord::Word word;
    PluginDriver driver;
    driver.word().connect();
    driver.word().quit(); // nothing started: nothing to do
    EXPECT_TRUE(word.log.calls().empty());

    IDispatch* application = driver.word().getWordApplication();
    ASSERT_EQ(application, &word.application());
    IDispatch* again = driver.word().getWordApplication();
    // Both requests give the same object but a reference each, which is why two releases follow.
    EXPECT_EQ(again, application);
    EXPECT_EQ(word.applicationsMade, 1);
    application->Release();
    again->Release();
    IDispatch* documents = driver.word().getWordDocuments();
    ASSERT_NE(documents, nullptr);
    documents->Release();

    // After this the entries 1 and 2 are empty, and the manager holds no reference to the
    // application or its documents.
    driver.word().quit();
    const std::vector<Call> quits = word.log.callsTo("Quit");
    ASSERT_EQ(quits.size(), 1u);
    EXPECT_EQ(quits[0].arguments, std::vector<Value>{Value::i4(0)});
    EXPECT_EQ(driver.word().getInterface(1), nullptr);
    EXPECT_EQ(driver.word().getInterface(2), nullptr);
    // Only the fake's own reference is left.
    EXPECT_EQ(word.application().references(), 1u);
    EXPECT_EQ(word.documents().references(), 1u);
}

// Unlike getInterface, getDocumentInterface hands out one cached pointer: two calls share a single
// reference, so one Release serves both.
TEST(ServiceManager, RevokingTheDocumentClearsTheCachedInterface)
{
    FakeWord::Word word;
    PluginDriver driver;
    driver.word().connect();
    driver.word().revokeInterface(0); // empty: nothing
    // This reference passes to the manager with the registration. The test never releases it
    // itself, yet the count is back at 1 after the revoke.
    word.document().AddRef();
    driver.word().registerInterface(&word.document(), 0);
    IDispatch* cached = driver.word().getDocumentInterface();
    EXPECT_EQ(cached, &word.document());
    EXPECT_EQ(driver.word().getDocumentInterface(), cached);
    // The holder's close releases the cached reference before the revoke.
    cached->Release();
    driver.word().revokeInterface(0);
    // A null here shows that the cached pointer, already released above, was cleared and is not
    // handed out again.
    EXPECT_EQ(driver.word().getDocumentInterface(), nullptr);
    EXPECT_EQ(word.document().references(), 1u);
}

// The path goes first and the format second: 17 is PDF for ExportAsFixedFormat, and 0 is the Word
// 97 format for SaveAs. Output paths are resolved like input paths, so "out/a.pdf" gets the
// current directory in front.
TEST(Exporters, PdfExportsAsFixedFormatAndMsSavesAsWord97)
{
    FakeWord::Word word;
    PluginDriver driver;
    DocumentFacilityManager* manager = driver.open("/docs/a.doc");
    ASSERT_NE(manager, nullptr);
    word.log.forget();

    manager->pdfExporter()->setOutputFilePath(std::string("out/a.pdf"), false);
    manager->pdfExporter()->exportData();
    // With no file path set, the URL serves as the target and goes out unchanged.
    manager->msExporter()->setOutputUrl("/out/a.doc", true);
    manager->msExporter()->exportData();

    EXPECT_EQ(word.log.trail(), (std::vector<std::string>{"Document.ExportAsFixedFormat", "Document.SaveAs"}));
    const std::vector<Call> calls = word.log.calls();
    EXPECT_EQ(calls[0].arguments,
              (std::vector<Value>{Value::string(currentDirectory() + "/out/a.pdf"), Value::i4(17)}));
    EXPECT_EQ(calls[1].arguments, (std::vector<Value>{Value::string("/out/a.doc"), Value::i4(0)}));

    // A path set after a URL wins; a reset target exports nothing.
    word.log.forget();
    manager->msExporter()->setOutputUrl("/out/url.doc", true);
    manager->msExporter()->setOutputFilePath("/out/path.doc", true);
    manager->msExporter()->exportData();
    ASSERT_EQ(word.log.calls().size(), 1u);
    EXPECT_EQ(word.log.calls()[0].arguments[0], Value::string("/out/path.doc"));
    // After a reset neither exporter has a target, so the log stays at the one SaveAs from before.
    manager->msExporter()->reset();
    manager->msExporter()->exportData();
    manager->pdfExporter()->reset();
    manager->pdfExporter()->exportData();
    EXPECT_EQ(word.log.calls().size(), 1u);
    driver.root.destroy(manager);
}

// The target is set but the exporter was never given a document, so exportData must return without
// a call.
TEST(Exporters, ExportWithoutADocumentDoesNothing)
{
    FakeWord::Word word;
    Engine::PdfExporter exporter;
    exporter.setOutputFilePath("/out/a.pdf", true);
    exporter.exportData();
    EXPECT_TRUE(word.log.calls().empty());
}

} // namespace

namespace {

// Opens the printer selection that nothing in the plug-in calls.
class PrinterSelection : public Plugins::MsOffice::PluginManagers::ServiceManager {
public:
    using ServiceManager::restoreActivePrinter;
    using ServiceManager::setPdfPrinter;
};

// The names are tried in a fixed order until a put succeeds, which ends the search at the sixth.
// The printer that was active before is remembered and can be put back.
TEST(ServiceManager, PdfPrinterIsTheFirstNameWordAccepts)
{
    FakeWord::Word word;
    // Only the third Adobe name is accepted.
    word.application().on("ActivePrinter", [](const Call& call, VARIANT* result) {
        // The same member serves the put and the get, told apart by the flag; a refused name
        // raises an error, as Word does.
        if (call.flags & DISPATCH_PROPERTYPUT)
            return call.arguments.at(0).text == "Adobe PDF on Ne03:" ? S_OK : DISP_E_EXCEPTION;
        result->vt = VT_BSTR;
        // The string is allocated for the receiver, which has to free it.
        result->bstrVal = SysAllocString(OLESTR("Office Printer"));
        return S_OK;
    });
    PrinterSelection manager;
    manager.setPdfPrinter(nullptr);
    EXPECT_TRUE(word.log.calls().empty());
    manager.setPdfPrinter(&word.application());
    std::vector<std::string> tried;
    // Reads of the current printer are in the same log, so only the puts count as tried names.
    for (const Call& call : word.log.callsTo("ActivePrinter"))
        if (call.flags & DISPATCH_PROPERTYPUT)
            tried.push_back(call.arguments.at(0).text);
    EXPECT_EQ(tried, (std::vector<std::string>{"PDFCreator", "DocuCom PDF Driver", "ScanSoft PDF Create!",
                                               "Adobe PDF on Ne01:", "Adobe PDF on Ne02:", "Adobe PDF on Ne03:"}));
    word.log.forget();
    manager.restoreActivePrinter(&word.application());
    // Restoring sends one put and no read, so the name must come from the earlier setPdfPrinter.
    ASSERT_EQ(word.log.calls().size(), 1u);
    EXPECT_EQ(word.log.calls()[0].arguments, std::vector<Value>{Value::string("Office Printer")});
}

} // namespace
