// Picture decoding and the loading of picture documents, in process.

#include "../document_test_support.h"
#include "limits_support.h"
#include "batch/document/loaders/BitmapLoaders.h"
#include "batch/document/loaders/DocumentLoader.h"
#include "batch/document/model/Document.h"
#include "batch/imageanalysis/Bitmap.h"
#include "utility/Exceptions.h"
#include "utility/FileHandlers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = boost::filesystem;

using Talvo::Document::Document;
using Talvo::Document::Page;
using Talvo::Io::DocumentLoader;
using Talvo::Io::ImageLoader;
using Talvo::Io::TiffLoader;

namespace {

// Gives each test its own loader and scratch folder. A test sets options through mpOptions, loads
// a file with load() and compares one number, so that tables of cases can hold successes and
// failures side by side.
class LoaderTest : public doctest::OptionsTest {
protected:
    // Loads path into document; the error code, or -1 when it loaded.
    int load(const fs::path& path, Document& document, std::string* out = nullptr)
    {
        return load(path, &document, out);
    }
    // Takes a pointer so that a test can also hand in a null document; the overload above serves
    // the usual case and only passes the address on.
    int load(const fs::path& path, Document* document, std::string* out = nullptr)
    {
        // gtest allows one capture of stdout at a time. The catch lies between its start and its
        // end, so a load that throws a BaseException still ends the capture and the next load can
        // begin one.
        testing::internal::CaptureStdout();
        int code = -1;
        try {
            mLoader.load(path, document);
        } catch (const Exceptions::BaseException& error) {
            code = error.mErrorCode;
        }
        const std::string printed = testing::internal::GetCapturedStdout();
        if (out)
            *out = printed;
        // Checked after failed loads as well as good ones: the loader chosen for one file must be
        // gone before the next file, which may be of another type.
        EXPECT_EQ(nullptr, mLoader.getLoader()) << "a per-type loader was left over";
        return code;
    }

    DocumentLoader mLoader;
    doctest::ScratchDir mScratch;
};

// Gives a pixel as one number with red in bits 16 to 23, green in bits 8 to 15 and blue in the
// lowest byte. The unsigned long matches the ul literals it is compared with.
unsigned long colourAt(Bitmap& bitmap, int x, int y)
{
    return bitmap.get_color(x, y);
}

} // namespace

TEST_F(LoaderTest, PicturesDecodeIntoRgbRows)
{
    Bitmap png;
    ASSERT_TRUE(ImageLoader::decode(doctest::fixture("transparent.png").c_str(), png));
    EXPECT_EQ(20, png.getWidth());
    EXPECT_EQ(300, png.getResolution()); // the default
    EXPECT_EQ(0xFFFFFFul, colourAt(png, 0, 0));     // alpha 0: white
    EXPECT_EQ(0xFFFFFFul, colourAt(png, 19, 4));
    EXPECT_EQ(0xFF0000ul, colourAt(png, 5, 5));     // half transparent: the colour, unblended
    EXPECT_EQ(0xFF0000ul, colourAt(png, 14, 14));

    Bitmap tiff;
    ASSERT_TRUE(TiffLoader::decode(doctest::fixture("resolution.tif").c_str(), tiff));
    EXPECT_EQ(600, tiff.getResolution()); // the larger of 300 and 600
    // Neighbours in one row, black at x = 3 and white at x = 4: a raster shifted by a single
    // column fails here.
    EXPECT_EQ(0x000000ul, colourAt(tiff, 3, 3));
    EXPECT_EQ(0xFFFFFFul, colourAt(tiff, 4, 3));

    // Rows top to bottom as stored for orientation 1; orientation 3 is
    // the same raster turned by 180 degrees.
    Bitmap upright;
    Bitmap turned;
    ASSERT_TRUE(TiffLoader::decode(doctest::fixture("orient1.tif").c_str(), upright));
    ASSERT_TRUE(TiffLoader::decode(doctest::fixture("orient3.tif").c_str(), turned));
    // Three corners with three different colours fix the order of rows and columns. The three
    // bytes of 0x0A141E differ as well, so swapped channels would show up as 0x1E140A.
    EXPECT_EQ(0xFF0000ul, colourAt(upright, 0, 0));
    EXPECT_EQ(0x000000ul, colourAt(upright, 3, 0));
    EXPECT_EQ(0x0A141Eul, colourAt(upright, 0, 2));
    EXPECT_EQ(300, upright.getResolution()); // no resolution tags
    // The size has to be right before the loop below may address 4 x 3 pixels, so a wrong one ends
    // the test.
    ASSERT_EQ(4, turned.getWidth());
    ASSERT_EQ(3, turned.getHeight());
    // A half turn takes (x, y) to (3 - x, 2 - y): the top left pixel of the turned picture, (0,
    // 0), must equal (3, 2), the bottom right one of the upright picture.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(colourAt(upright, 3 - x, 2 - y), colourAt(turned, x, y)) << x << "," << y;
}

TEST_F(LoaderTest, UndecodableFilesLeaveTheBitmapAlone)
{
    const fs::path text = mScratch.path() / "text.png";
    // The unnamed stream is closed at the end of the statement, so the text is on disk before a
    // loader opens the file.
    std::ofstream(text.string()) << "not a picture";
    const fs::path truncated = mScratch.path() / "truncated.tif";
    {
        std::ifstream in(doctest::fixture("orient1.tif").string(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Twenty bytes keep the eight-byte TIFF header, so the file still starts like a TIFF and
        // fails for what comes after it.
        std::ofstream(truncated.string(), std::ios::binary) << bytes.substr(0, 20);
    }
    struct Case {
        const char* what;
        fs::path path;
        bool tiff;
    };
    // The tiff field, not the file's ending, picks the loader, so the same text file goes through
    // both. The last picture is one pixel wider than the 32767 that load further down.
    const Case cases[] = {
        {"text as PNG", text, false},
        {"text as TIFF", text, true},
        {"missing", mScratch.path() / "missing.png", false},
        {"truncated TIFF", truncated, true},
        {"32768 wide", doctest::fixture("wide32768.tif"), true},
    };
    for (const Case& c : cases) {
        Bitmap bitmap;
        // A small bitmap with one marked pixel: a failing load that resized, cleared or partly
        // filled it would change the width or the mark checked below.
        bitmap.init(2, 2);
        bitmap.draw_pixel(1, 1, 0x123456);
        ImageLoader imageLoader;
        TiffLoader tiffLoader;
        const bool loaded = c.tiff ? tiffLoader.load(c.path.c_str(), bitmap) : imageLoader.load(c.path.c_str(), bitmap);
        EXPECT_FALSE(loaded) << c.what;
        EXPECT_EQ(2, bitmap.getWidth()) << c.what;
        EXPECT_EQ(0x123456ul, bitmap.get_color(1, 1)) << c.what;
    }

    Bitmap wide;
    TiffLoader tiffLoader;
    ASSERT_TRUE(tiffLoader.load(doctest::fixture("wide32767.tif").c_str(), wide));
    EXPECT_EQ(32767, wide.getWidth());
    // The loader keeps the address of the caller's bitmap and not a copy, so the bitmap has to
    // outlive the use of getBitmap().
    EXPECT_EQ(&wide, tiffLoader.getBitmap());
}

TEST_F(LoaderTest, PicturesAboveThePixelBudgetAreRefusedFromTheirHeader)
{
    limitstest::runScript(doctest::fixture("make_large_pictures.py"), {mScratch.path().string()});
    struct Case {
        const char* file;
        bool tiff;
        Exceptions::ErrorCodeType code;
        const char* size;
    };
    // Both sizes are far above the limit of 100000000: 30000 x 30000 is 900000000 pixels and 32767
    // x 32767 is 1073676289. The TIFF has the widest width that the loader takes, so its width
    // alone would not refuse it.
    const Case cases[] = {
        {"header30000.png", false, Exceptions::InvalidInputFileFormat, "30000 x 30000"},
        {"bomb30000.png", false, Exceptions::InvalidInputFileFormat, "30000 x 30000"},
        {"header32767.tif", true, Exceptions::InvalidInputFileFormat, "32767 x 32767"},
    };
    for (const Case& c : cases) {
        const fs::path path = mScratch.path() / c.file;
        // One wording for both ways out: decode() hands it back through its last argument, and the
        // document loader throws it as the message of the exception.
        const std::string reason =
            std::string("The picture of ") + c.size + " pixels is larger than the limit of 100000000 pixels";
        // The clock covers three refusals of the same file, by decode(), by the picture loader and
        // by the document loader, which together must stay below two seconds.
        const auto start = std::chrono::steady_clock::now();

        Bitmap bitmap;
        bitmap.init(2, 2);
        std::string failure;
        const bool decoded = c.tiff ? TiffLoader::decode(path.c_str(), bitmap, &failure)
                                    : ImageLoader::decode(path.c_str(), bitmap, &failure);
        EXPECT_FALSE(decoded) << c.file;
        EXPECT_EQ(reason, failure) << c.file;
        EXPECT_EQ(2, bitmap.getWidth()) << c.file;

        ImageLoader imageLoader;
        TiffLoader tiffLoader;
        EXPECT_FALSE(c.tiff ? tiffLoader.load(path.c_str(), bitmap) : imageLoader.load(path.c_str(), bitmap));

        Document document;
        testing::internal::CaptureStdout();
        try {
            mLoader.load(path, &document);
            // ADD_FAILURE goes on where FAIL would return from the test, so the capture begun
            // above is still ended below.
            ADD_FAILURE() << c.file << " loaded";
        } catch (const Exceptions::BaseException& error) {
            EXPECT_EQ(c.code, error.mErrorCode) << c.file;
            EXPECT_EQ(reason, error.mMessage) << c.file;
        }
        // The printed text is dropped; the call is needed to end the capture before the next case
        // begins its own.
        testing::internal::GetCapturedStdout();
        // Refused from the header: nothing was decoded.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0) << c.file;
    }
}

TEST_F(LoaderTest, DecodedPicturesKeepTheirPixelsWhateverTheRowLayout)
{
    // GDK-Pixbuf pads rows to four bytes and adds alpha; the bitmap takes
    // the decoder's buffer over in place, so every layout must come out as
    // the same tight RGB rows.
    const fs::path folder = mScratch.path();
    // The widths are chosen for their rows: 7 pixels take 21 bytes of RGB, padded to 24, while 8
    // pixels take exactly 24 and need no padding. With alpha, 7 pixels take 28 bytes. The alpha
    // picture is drawn in opaque colours, so its colours must come out the same.
    const std::string script = "import cairo\n"
                               "for name, width, fmt in (('odd.png', 7, cairo.FORMAT_RGB24), "
                               "('alpha.png', 7, cairo.FORMAT_ARGB32), ('even.png', 8, cairo.FORMAT_RGB24)):\n"
                               "    s = cairo.ImageSurface(fmt, width, 5)\n"
                               "    c = cairo.Context(s)\n"
                               "    for x in range(width):\n"
                               "        for y in range(5):\n"
                               "            c.set_source_rgb(x * 30 / 255, y * 50 / 255, (x + y) * 10 / 255)\n"
                               "            c.rectangle(x, y, 1, 1)\n"
                               "            c.fill()\n"
                               "    s.write_to_png('" + folder.string() + "/' + name)\n";
    std::ofstream((folder / "make.py").string()) << script;
    limitstest::runScript(folder / "make.py", {});
    for (const char* name : {"odd.png", "alpha.png", "even.png"}) {
        Bitmap bitmap;
        ASSERT_TRUE(ImageLoader::decode((folder / name).c_str(), bitmap)) << name;
        const int width = std::string(name) == "even.png" ? 8 : 7;
        ASSERT_EQ(width, bitmap.getWidth()) << name;
        ASSERT_EQ(5, bitmap.getHeight()) << name;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < width; ++x) {
                // The formula of the script in whole numbers: pixel (3, 2) has red 90, green 100
                // and blue 50, which makes 0x5A6432. The largest values are 210, 200 and 110, so
                // no channel runs over into the next.
                const unsigned long expected = (static_cast<unsigned long>(x * 30) << 16) |
                                               (static_cast<unsigned long>(y * 50) << 8) |
                                               static_cast<unsigned long>((x + y) * 10);
                EXPECT_EQ(expected, colourAt(bitmap, x, y)) << name << " " << x << "," << y;
            }
    }
}

TEST_F(LoaderTest, LoadsAndTypesByTheNameAsGiven)
{
    // The same TIFF named as a PNG goes to GDK-Pixbuf, which leaves the
    // resolution at its default; as a TIFF it keeps its tags.
    struct Case {
        // The fixture is copied under the given name, which sets contents against ending. A code
        // of -1 means loaded; for the other rows the resolution and width are not looked at and
        // stay 0.
        const char* fixture;
        const char* name;
        int code;
        int resolution;
        int width;
    };
    // Endings count in any mixture of case. An unknown or absent ending gives InvalidInputFileType
    // before contents matter, whereas a known ending over contents that do not fit gives
    // InvalidInputFileFormat, or CannotOpenInputFile for a PDF. The picture.jpg row has the
    // 4-pixel wide TIFF, and 4 x 3 gives its 12.
    const Case cases[] = {
        {"resolution.tif", "scan.PNG", -1, 300, 8},
        {"resolution.tif", "scan.Tif", -1, 600, 8},
        {"resolution.tif", "scan.TIFF", -1, 600, 8},
        {"molecule.png", "molecule.png", -1, 300, 120},
        {"wide32767.tif", "wide.tif", -1, 300, 32767},
        {"wide32768.tif", "wider.tif", Exceptions::InvalidInputFileFormat, 0, 0},
        {"molecule.png", "molecule.tif", Exceptions::InvalidInputFileFormat, 0, 0},
        {"orient1.tif", "picture.jpg", -1, 300, 12}, // 1-px grey strokes: enlarged three times
        {"molecule.png", "notes.xyz", Exceptions::InvalidInputFileType, 0, 0},
        {"molecule.png", "paper.pdf", Exceptions::CannotOpenInputFile, 0, 0},
        {"molecule.png", "no-extension", Exceptions::InvalidInputFileType, 0, 0},
        {"make_fixtures.sh", "script.png", Exceptions::InvalidInputFileFormat, 0, 0},
        {"make_fixtures.sh", "script.wmf", Exceptions::InvalidInputFileFormat, 0, 0},
        {"huge.png", "huge.png", Exceptions::InvalidInputFileFormat, 0, 0}, // refused by its header
    };
    for (const Case& c : cases) {
        const fs::path path = mScratch.copy(c.fixture, c.name);
        Document document;
        std::string printed;
        EXPECT_EQ(c.code, load(path, document, &printed)) << c.name;
        // Position 0 means that this message opens the output, for files that fail as well as for
        // files that load.
        EXPECT_EQ(0u, printed.find("\nLoading document from '" + path.string() + "'...\n")) << printed;
        if (c.code != -1) {
            EXPECT_EQ(std::string::npos, printed.find("Document loaded successfully")) << c.name;
            continue;
        }
        // The whole output is compared, so a loader that printed anything more of its own would
        // fail here.
        EXPECT_EQ("\nLoading document from '" + path.string() + "'...\nDocument loaded successfully\n\n", printed);
        EXPECT_EQ(Talvo::Document::ImageDocumentType, document.getDocumentType());
        EXPECT_EQ(path.string(), document.getInputPath());
        ASSERT_EQ(1, document.getPageCount()) << c.name;
        // A picture becomes a document of one page that holds one image page. The pixels, their
        // resolution and the selection belong to the image page, so callers must not look for them
        // on the document page.
        Page* page = document.getDocumentPage(0);
        EXPECT_EQ(0, page->getBitmap().getWidth()); // the document page keeps an empty bitmap
        ASSERT_EQ(1, page->getImagePageCount()) << c.name;
        Page* image = page->getImagePage(0);
        EXPECT_EQ(c.resolution, image->getBitmap().getResolution()) << c.name;
        // The page's own pixel size and its bitmap's width are kept apart and must agree, also
        // after the picture was enlarged.
        EXPECT_EQ(c.width, image->getPixelWidth()) << c.name;
        EXPECT_EQ(c.width, image->getBitmap().getWidth()) << c.name;
        EXPECT_TRUE(image->isSelected());
    }

    Document missing;
    EXPECT_EQ(Exceptions::InputFileNotFound, load(mScratch.path() / "missing.png", missing));
    // The picture itself is good, so the error comes from the null document alone.
    EXPECT_EQ(Exceptions::InternalError, load(doctest::fixture("molecule.png"), nullptr));
}

TEST_F(LoaderTest, RelativePathFoundBelowTheProgramRootIsTheOneLoaded)
{
    const fs::path root = mScratch.path() / "root";
    mScratch.copy("molecule.png", "root/below/picture.png");
    // This setting is static and so shared with the other tests of the process; the old value is
    // kept for the last line of the test.
    const fs::path savedRoot = Utility::Paths::PathSettings::mProgramRootDir;
    Utility::Paths::PathSettings::mProgramRootDir = root;

    Document document;
    std::string printed;
    EXPECT_EQ(-1, load("below/picture.png", document, &printed));
    // The message and the document's input path both keep the path as it was given, not the one it
    // was found at.
    EXPECT_EQ("\nLoading document from 'below/picture.png'...\nDocument loaded successfully\n\n", printed);
    EXPECT_EQ("below/picture.png", document.getInputPath());
    ASSERT_EQ(1, document.getPageCount());
    EXPECT_EQ(120, document.getImagePage(0, 0)->getPixelWidth());

    // Not below the root: tried in the current directory, where it is not.
    Document elsewhere;
    EXPECT_EQ(Exceptions::InputFileNotFound, load("elsewhere/picture.png", elsewhere));

    // Normalising leaves only the place itself to compare, whatever dots the joined path holds. A
    // relative path that is not below the root comes back joined to the current directory although
    // no file is there, and an absolute one comes back unchanged.
    EXPECT_EQ(root / "below/picture.png", DocumentLoader::findInputFile("below/picture.png").lexically_normal());
    EXPECT_EQ(fs::current_path() / "elsewhere/picture.png", DocumentLoader::findInputFile("elsewhere/picture.png"));
    EXPECT_EQ(fs::path("/abs/x.png"), DocumentLoader::findInputFile("/abs/x.png"));
    Utility::Paths::PathSettings::mProgramRootDir = savedRoot;
}

TEST_F(LoaderTest, PageRangesGoToTheFirstLoadOnly)
{
    // The first load takes the ranges out of the options and leaves them empty there, so a second
    // document loaded with the same options gets none.
    mpOptions->mPageRanges.add(Utility::Ranges::Range<int>(3, 4));
    Document document;
    Talvo::Io::BaseDocumentLoader first(&document);
    // The base loader's load() deals with names, ranges and the input path and does not need the
    // picture to exist.
    first.load("/some/where/scan.page.png");
    EXPECT_EQ(1, first.getPageRanges().size());
    EXPECT_EQ(100000, first.getPageRanges().getUpperBound());
    EXPECT_TRUE(mpOptions->mPageRanges.empty());
    EXPECT_EQ("scan.page.png", first.getFileName());
    // Only the last ending is cut off, so the dot inside the name stays.
    EXPECT_EQ("scan.page", first.getBaseName());
    EXPECT_EQ("/some/where/scan.page.png", document.getInputPath());

    Talvo::Io::BaseDocumentLoader second(&document);
    second.load("other.png");
    EXPECT_TRUE(second.getPageRanges().empty());

    // A document of another type is refused by the picture loaders.
    Document pdf;
    pdf.setDocumentType(Talvo::Document::PdfDocumentType);
    Talvo::Io::ImageDocumentLoader loader(&pdf);
    try {
        // The file is a good picture, so the refusal can only come from the type that the document
        // already has.
        loader.load(doctest::fixture("molecule.png").c_str());
        ADD_FAILURE() << "loaded into a PDF document";
    } catch (const Exceptions::BaseException& error) {
        EXPECT_EQ(Exceptions::InvalidInputFileType, error.mErrorCode);
    }
}

// A drawing of one-pixel strokes is magnified to two-pixel ones at most; one
// already drawn in wider strokes is left at its scale.
TEST_F(LoaderTest, PreprocessingOptionsApplyToTheLoadedPicture)
{
    const fs::path drawn = mScratch.copy("molecule.png", "molecule.png");
    const fs::path thin = mScratch.path() / "thin.png";
    Bitmap lines;
    // The same 120 x 90 pixels as molecule.png, so one formula serves both pictures below and only
    // the width of the strokes tells them apart.
    lines.init(120, 90);
    for (int y = 10; y < 80; y += 10)
        lines.draw(10, y, 110, y + 5, 0x000000);
    ASSERT_TRUE(lines.write(thin.string(), "png"));
    struct Case {
        const fs::path* path;
        int mode;
        int factor;
        int scale;
    };
    // The factor is what the options ask for, the scale what is expected. With modes 1, 2 and 3
    // the thin drawing is doubled whether the factor is 2, 3 or 4; modes 0 and 7 leave it alone.
    // Doubled means 240 x 180.
    const Case cases[] = {{&thin, 0, 4, 1}, {&thin, 2, 3, 2}, {&thin, 1, 2, 2},  {&thin, 3, 4, 2},
                          {&thin, 7, 3, 1}, {&drawn, 3, 4, 1}, {&drawn, 1, 2, 1}, {&drawn, 0, 4, 1}};
    for (const Case& c : cases) {
        const std::string what = c.path->filename().string() + " " + std::to_string(c.mode);
        // The options are set before each load because the picture is scaled during loading, not
        // afterwards.
        mpOptions->mImagePreprocessingMode = c.mode;
        mpOptions->mImageMagnifyingFactor = c.factor;
        Document document;
        ASSERT_EQ(-1, load(*c.path, document)) << what;
        Page* image = document.getImagePage(0, 0);
        EXPECT_EQ(120 * c.scale, image->getPixelWidth()) << what;
        EXPECT_EQ(90 * c.scale, image->getPixelHeight()) << what;
        EXPECT_EQ(120 * c.scale, image->getBitmap().getWidth()) << what;
    }
}

TEST_F(LoaderTest, SelectedRegionsSelectAndMaskThePicture)
{
    const fs::path path = mScratch.copy("molecule.png", "molecule.png");

    struct Case {
        const char* option;
        int code;
        bool selected;
    };
    // The second region spans 60 of the 120 columns over the full height of 90, so the image is
    // selected but its right half is not. A region that misses the picture is no error and leaves
    // it unselected; an empty or incomplete list is a usage error.
    const Case cases[] = {
        {"[30,100,500,200]", -1, false}, // below the 90-pixel picture
        {"[1:0,0,60,90]", -1, true},
        {"[]", Exceptions::BadUsage, false},
        {"[1:30,100]", Exceptions::BadUsage, false},
    };
    for (const Case& c : cases) {
        mpOptions->mSelectedRegions = c.option;
        Document document;
        std::string printed;
        EXPECT_EQ(c.code, load(path, document, &printed)) << c.option;
        if (c.code != -1)
            continue;
        // Expected in both loading cases, also where the image stays selected.
        EXPECT_NE(std::string::npos,
                  printed.find("...\nUnmarking unselected images\n\nDocument loaded successfully\n\n"))
            << printed;
        Page* image = document.getImagePage(0, 0);
        EXPECT_EQ(c.selected, image->isSelected()) << c.option;
        if (!c.selected)
            continue;

        // Rasterising the image masks everything right of x = 60.
        Bitmap before = image->getBitmap();
        image->rasterize(false);
        Bitmap& after = image->getBitmap();
        int inkLeft = 0;
        for (int y = 0; y < after.getHeight(); ++y)
            for (int x = 0; x < after.getWidth(); ++x) {
                const bool background = after.is_color(x, y, after.getBackgroundColor());
                if (x >= 60) {
                    EXPECT_TRUE(background) << x << "," << y;
                } else {
                    inkLeft += background ? 0 : 1;
                    EXPECT_EQ(before.get_color(x, y), after.get_color(x, y));
                }
            }
        // Without some ink left of x = 60 the comparison above would only have compared background
        // with background.
        EXPECT_GT(inkLeft, 0);
    }

    // After a failed load the next file loads normally.
    mpOptions->mSelectedRegions.clear();
    Document next;
    EXPECT_EQ(-1, load(path, next));
}
