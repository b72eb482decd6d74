/*
 * Tests the lifetimes of the two things the plugin holds globally: the engine's global parameters
 * and the one open document. The first group follows the parameters through creation, forced
 * replacement, postponed creation and removal, and asks fontconfig whether an extra font folder is
 * registered at each stage. The second group checks which failed opens drop the held document and
 * that pages not belonging to it yield nothing. PdfFixture starts each test with fresh parameters,
 * so a test that needs none removes them itself.
 */
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <string>

#include <GlobalParams.h>
#include <fontconfig/fontconfig.h>

#include "PdfTestSupport.h"

using namespace PdfTest;

// fontconfig keeps its configuration where LeakSanitizer cannot see it once
// anything initialises it, as adding a font folder does.
extern "C" const char* __lsan_default_suppressions()
{
    // The sanitizer runtime finds this hook by its unmangled name, hence the C linkage. The
    // pattern covers leaks with the fontconfig library in their allocation stack.
    return "leak:libfontconfig.so\n";
}
using Plugins::Poppler::GlobalParamsFactory;
using Plugins::Poppler::PopplerDocumentFactory;

namespace {

// Files fontconfig knows as application fonts.
std::vector<std::string> applicationFontFiles()
{
    std::vector<std::string> files;
    // A null configuration means the current one. The set belongs to fontconfig and must not be
    // freed; it may be null when there are no application fonts, which the loop condition allows
    // for.
    FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication);
    for (int i = 0; set && i < set->nfont; ++i)
    {
        FcChar8* file = nullptr;
        // The string belongs to the pattern, so it is copied into the list.
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            files.emplace_back(reinterpret_cast<const char*>(file));
    }
    return files;
}

// A temporary folder holding one real font, so that fontconfig has a file to list once the folder
// is added. It is deleted with the object.
class FontsDir
{
public:
    FontsDir()
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/pdfplugin-fonts-XXXXXX";
        mPath = mkdtemp(pattern);
        std::filesystem::copy_file("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                                   mPath + "/TestSans.ttf");
    }
    ~FontsDir() { std::filesystem::remove_all(mPath); }
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

// A plain prefix test is enough, because the generated folder name is unique.
bool anyFileUnder(const std::vector<std::string>& files, const std::string& dir)
{
    for (const auto& file : files)
        if (file.rfind(dir, 0) == 0)
            return true;
    return false;
}

} // namespace

class PdfGlobalParamsFactory : public PdfFixture
{
};

TEST_F(PdfGlobalParamsFactory, CreateWithoutForceKeepsTheObjectForcedCreateReplacesIt)
{
    GlobalParams* first = globalParams.get();
    ASSERT_NE(first, nullptr);
    // The changed encoding marks the object: it survives the unforced create and is gone after the
    // forced one. Comparing addresses wouldn't prove a replacement, since a new object may land
    // where the old one was.
    globalParams->setTextEncoding("Latin1");

    GlobalParamsFactory::create("/no/such/dir", false);
    EXPECT_EQ(globalParams.get(), first);
    EXPECT_EQ(globalParams->getTextEncodingName(), "Latin1");

    GlobalParamsFactory::create(kEngineDataDir, true);
    ASSERT_NE(globalParams.get(), nullptr);
    EXPECT_EQ(globalParams->getTextEncodingName(), "UTF-8");
}

TEST_F(PdfGlobalParamsFactory, ObjectOutlivesDocumentsOpenedAndClosed)
{
    GlobalParams* ours = globalParams.get();
    ASSERT_TRUE(PopplerDocumentFactory::open(fixture("text.pdf").c_str()));
    // This open replaces the first document, so the test covers both a replacement and a plain
    // close.
    ASSERT_TRUE(PopplerDocumentFactory::open(fixture("vectors.pdf").c_str()));
    PopplerDocumentFactory::destroy();

    EXPECT_EQ(globalParams.get(), ours);
    EXPECT_EQ(globalParams->getTextEncodingName(), "UTF-8");
}

TEST_F(PdfGlobalParamsFactory, DestroyRemovesTheObjectAndIsHarmlessTwice)
{
    GlobalParamsFactory::destroy();
    EXPECT_EQ(globalParams.get(), nullptr);
    GlobalParamsFactory::destroy();
    EXPECT_EQ(globalParams.get(), nullptr);

    // Without the factory's object the engine makes a default one for a
    // document, and destroy removes that one too.
    ASSERT_TRUE(PopplerDocumentFactory::open(fixture("text.pdf").c_str()));
    EXPECT_NE(globalParams.get(), nullptr);
    GlobalParamsFactory::destroy();
    EXPECT_EQ(globalParams.get(), nullptr);
}

TEST_F(PdfGlobalParamsFactory, PagesAreNotDrawnWithoutGlobalParameters)
{
    PageHandle page = openPage("text.pdf", 0);
    ASSERT_TRUE(page);
    // The page and its document are still held here, so the null results below come from the
    // missing parameters alone.
    GlobalParamsFactory::destroy();
    Buffer text(poppler_page_get_structured_text(page.get()));
    EXPECT_EQ(text, nullptr);
    PixbufHandle pixbuf(poppler_page_get_page_pixbuf(page.get(), 1.0f));
    EXPECT_EQ(pixbuf, nullptr);
}

TEST_F(PdfGlobalParamsFactory, FontsDirBecomesAnApplicationFontDirUntilTheObjectIsReplaced)
{
    FontsDir dir;
    // A null folder is accepted and registers nothing, which gives the baseline for the checks
    // that follow.
    GlobalParamsFactory::setFontsDir(nullptr);
    ASSERT_TRUE(PopplerDocumentFactory::open(fixture("text.pdf").c_str()));
    EXPECT_FALSE(anyFileUnder(applicationFontFiles(), dir.path()));

    // The folder reaches fontconfig with the next document opened.
    GlobalParamsFactory::setFontsDir(dir.path().c_str());
    ASSERT_TRUE(PopplerDocumentFactory::open(fixture("text.pdf").c_str()));
    EXPECT_TRUE(anyFileUnder(applicationFontFiles(), dir.path()));

    // Replacing the object clears the application fonts at once, before another document is
    // opened, and the next open doesn't bring the folder back.
    GlobalParamsFactory::create(kEngineDataDir, true);
    EXPECT_FALSE(anyFileUnder(applicationFontFiles(), dir.path()));
    ASSERT_TRUE(PopplerDocumentFactory::open(fixture("text.pdf").c_str()));
    EXPECT_FALSE(anyFileUnder(applicationFontFiles(), dir.path()));

    // A folder set and then dropped with its object never reaches fontconfig.
    GlobalParamsFactory::setFontsDir(dir.path().c_str());
    GlobalParamsFactory::create(kEngineDataDir, true);
    ASSERT_TRUE(PopplerDocumentFactory::open(fixture("text.pdf").c_str()));
    EXPECT_FALSE(anyFileUnder(applicationFontFiles(), dir.path()));

    GlobalParamsFactory::setFontsDir(dir.path().c_str());
    ASSERT_TRUE(PopplerDocumentFactory::open(fixture("text.pdf").c_str()));
    EXPECT_TRUE(anyFileUnder(applicationFontFiles(), dir.path()));
    // Destroying the object clears the registered folder just as replacing it does.
    GlobalParamsFactory::destroy();
    EXPECT_FALSE(anyFileUnder(applicationFontFiles(), dir.path()));
}

TEST_F(PdfGlobalParamsFactory, ObjectPutOffUntilTheFirstDocumentKeepsItsFontsDir)
{
    FontsDir dir;
    // Drops the object made in SetUp and only remembers the data folder; the first document opened
    // then triggers creation.
    GlobalParamsFactory::createForFirstDocument(kEngineDataDir);
    EXPECT_EQ(globalParams.get(), nullptr);
    // The folder is kept although no object exists yet, because a creation is pending. Setting it
    // must not trigger that creation early.
    GlobalParamsFactory::setFontsDir(dir.path().c_str());
    EXPECT_EQ(globalParams.get(), nullptr);

    ASSERT_TRUE(PopplerDocumentFactory::open(fixture("text.pdf").c_str()));
    GlobalParams* made = globalParams.get();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(anyFileUnder(applicationFontFiles(), dir.path()));

    // Made once: later documents keep it.
    ASSERT_TRUE(PopplerDocumentFactory::open(fixture("vectors.pdf").c_str()));
    EXPECT_EQ(globalParams.get(), made);
    GlobalParamsFactory::destroy();
    EXPECT_FALSE(anyFileUnder(applicationFontFiles(), dir.path()));
}

TEST_F(PdfGlobalParamsFactory, FontsDirBeforeCreateHasNoEffect)
{
    FontsDir dir;
    GlobalParamsFactory::destroy();
    // Here neither an object nor a pending creation exists, so the folder is forgotten instead of
    // being kept for the create that follows.
    GlobalParamsFactory::setFontsDir(dir.path().c_str());
    // Force isn't needed, as no object is left to keep.
    GlobalParamsFactory::create(kEngineDataDir, false);
    ASSERT_TRUE(PopplerDocumentFactory::open(fixture("text.pdf").c_str()));
    EXPECT_FALSE(anyFileUnder(applicationFontFiles(), dir.path()));
}

class PdfDocumentFactory : public PdfFixture
{
};

TEST_F(PdfDocumentFactory, OpensAFileAndServesItsPages)
{
    PopplerDocument* document = PopplerDocumentFactory::open(fixture("vectors.pdf").c_str());
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(PopplerDocumentFactory::isOpen());
    EXPECT_EQ(PopplerDocumentFactory::get(), document);
    EXPECT_EQ(poppler_document_get_n_pages(document), 6);

    struct Case
    {
        int pageNumber;
        bool exists;
    };
    // Page numbers start at 0, so the six pages are 0 to 5; 6 is the first past the end.
    for (const Case& c : {Case{0, true}, Case{5, true}, Case{6, false}, Case{-1, false}})
    {
        PageHandle page(PopplerDocumentFactory::getPage(c.pageNumber));
        EXPECT_EQ(page != nullptr, c.exists) << "page " << c.pageNumber;
        if (page)
        {
            EXPECT_EQ(poppler_page_get_index(page.get()), c.pageNumber);
        }
    }
}

// Failures fall into two groups. A null or relative path is turned down with the held document
// untouched, while an absolute path that can't be loaded has already cost the held document.
TEST_F(PdfDocumentFactory, FailedOpensLeaveNoDocumentOrKeepIt)
{
    char garbage[] = "/tmp/pdfplugin-garbage-XXXXXX";
    // mkstemp creates the file and writes its real name into the array, which the last case then
    // uses as its path.
    const int fd = mkstemp(garbage);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "not a pdf at all\n", 17), 17);
    close(fd);

    struct Case
    {
        const char* label;
        std::string path;
        bool nullPath;
        bool keepsHeld;
    };
    const Case cases[] = {
        {"null path", "", true, true},
        {"relative path", "tests/data/plugins/poppler/text.pdf", false, true},
        {"missing file", fixture("missing.pdf"), false, false},
        {"not a pdf", garbage, false, false},
    };
    for (const Case& c : cases)
    {
        // Opened anew in each round, because the case before may have dropped the document.
        PopplerDocument* held = PopplerDocumentFactory::open(fixture("text.pdf").c_str());
        ASSERT_NE(held, nullptr);
        // A std::string can't stand for a null pointer, so the flag selects it.
        EXPECT_EQ(PopplerDocumentFactory::open(c.nullPath ? nullptr : c.path.c_str()), nullptr) << c.label;
        EXPECT_EQ(PopplerDocumentFactory::isOpen(), c.keepsHeld) << c.label;
        EXPECT_EQ(PopplerDocumentFactory::get(), c.keepsHeld ? held : nullptr) << c.label;
    }
    std::remove(garbage);
}

TEST_F(PdfDocumentFactory, NullUriReleasesTheHeldDocument)
{
    ASSERT_TRUE(PopplerDocumentFactory::open(fixture("text.pdf").c_str()));
    // Unlike open with a null path, which keeps the held document, a null URI releases it.
    EXPECT_EQ(PopplerDocumentFactory::openUri(nullptr), nullptr);
    EXPECT_FALSE(PopplerDocumentFactory::isOpen());
    EXPECT_EQ(PopplerDocumentFactory::getPage(0), nullptr);
    // With nothing held, destroy must do nothing, however often it is called.
    PopplerDocumentFactory::destroy();
    PopplerDocumentFactory::destroy();
    EXPECT_EQ(PopplerDocumentFactory::get(), nullptr);
}

TEST_F(PdfDocumentFactory, ServesOnlyPagesOfTheHeldDocument)
{
    PageHandle old = openPage("raster.pdf", 0);
    ASSERT_TRUE(old);
    int width = -1, height = -1;
    poppler_page_get_page_size(old.get(), &width, &height);
    // Shows that the page was served while its document was held, so the refusal below is due to
    // the change of document.
    EXPECT_EQ(width, 200);

    // A page the engine hands out directly was never handed out by us.
    gchar* uri = g_filename_to_uri(fixture("raster.pdf").c_str(), nullptr, nullptr);
    PopplerDocument* direct = poppler_document_new_from_file(uri, nullptr, nullptr);
    g_free(uri);
    ASSERT_NE(direct, nullptr);
    PageHandle foreign(poppler_document_get_page(direct, 0));
    // The page keeps its own reference to its document, so it stays valid after this one is
    // dropped.
    g_object_unref(direct);

    // Replaces raster.pdf as the held document, which makes the old page stale. The other page
    // comes from the same file but never went through the factory.
    ASSERT_TRUE(PopplerDocumentFactory::open(fixture("text.pdf").c_str()));
    for (PopplerPage* page : {old.get(), foreign.get()})
    {
        Buffer text(poppler_page_get_structured_text(page));
        Buffer vectors(poppler_page_get_vector_graphics(page));
        PixbufHandle pixbuf(poppler_page_get_page_pixbuf(page, 1.0f));
        PixbufHandle image(poppler_page_get_image_pixbuf(page, 0));
        // A refused page must still have its outputs written: they hold 200 and the old height on
        // the first pass, and must come back as 0.
        poppler_page_get_page_size(page, &width, &height);
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(vectors, nullptr);
        EXPECT_EQ(pixbuf, nullptr);
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(poppler_page_get_image_count(page), 0);
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
    }
}
