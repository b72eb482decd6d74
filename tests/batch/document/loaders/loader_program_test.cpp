// Runs the installed talvo-batch on picture files and checks what loading
// prints and how the run ends.

#include "../../frame/program_tree.h"
#include "../document_test_support.h"
#include "limits_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

using frametest::Result;

// Runs the real program on pictures and PDFs placed in a temporary home and compares its exit
// status, its error text and its loading lines with what is expected. Each test first puts its
// input files in place, by copying fixtures or running scripts, and then starts the program with a
// bare name or a full path. errorBlock() and loading() build the expected texts. Where time and
// memory matter, limitstest::runMeasured takes the place of run() and also reports how long the
// program ran and its peak memory.
class LoaderProgramTest : public frametest::ProgramTreeTest {
protected:
    fs::path home() const { return mDir / "home"; }

    fs::path place(const std::string& fixture, const std::string& name)
    {
        const fs::path target = home() / name;
        // Without the overwrite option, copy_file throws when the target exists, so a name could
        // not be placed twice.
        fs::copy_file(doctest::fixture(fixture), target, fs::copy_option::overwrite_if_exists);
        return target;
    }

    // The exit block of an error, with its reason when there is one.
    static std::string errorBlock(const std::string& message, int status, const std::string& reason = "")
    {
        // This is the complete text of a failing run, so tests can compare all of standard error
        // with it and notice any extra warning.
        return "\nERROR: " + message + "\n" + (reason.empty() ? "" : "Reason: " + reason + "\n") +
               "Exiting with an exit code of " + std::to_string(status) + "...\n";
    }

    // The loading line of input as the program announced it (the command
    // line gives the bare name; the frame may have resolved it).
    std::string loading(const std::string& out, const fs::path& input)
    {
        const std::string head = "\nLoading document from '";
        const std::string::size_type start = out.find(head);
        // When the head was not found, start is npos and this search finds nothing either, so the
        // test below covers both cases.
        const std::string::size_type end = out.find("'...\n", start);
        if (start == std::string::npos || end == std::string::npos) {
            ADD_FAILURE() << "no loading line in: " << out;
            // This text does not occur in the output, so the caller's own search fails as well
            // instead of matching by accident.
            return "no loading line";
        }
        const std::string announced = out.substr(start + head.size(), end - start - head.size());
        // A relative name is taken from the home folder. The normal form is worked out from the
        // text alone, so it also serves for an input that does not exist.
        const fs::path resolved = fs::path(announced).is_absolute() ? fs::path(announced) : home() / announced;
        EXPECT_EQ((home() / input.filename()).string(), resolved.lexically_normal().string());
        // Returned just as the program printed it, so a caller can append the next expected line
        // and check that the two follow each other directly.
        return head + announced + "'...\n";
    }
};

} // namespace

TEST_F(LoaderProgramTest, FailuresEndWithTheirCodes)
{
    // An unknown extension is refused as a file type, while text.png below has a known extension
    // and is refused as a format because of its content.
    const fs::path notes = home() / "notes.xyz";
    frametest::writeFile(notes, "some notes");
    const fs::path text = home() / "text.png";
    frametest::writeFile(text, "not a picture");
    struct Case {
        fs::path input;
        std::string message;
        int status;
        std::string reason;
    };
    const std::string format = "The input file has an invalid file format";
    // place() runs while this table is filled, so its files exist before the loop starts, while
    // missing.png is never created. A width of 32768 is one above the largest side allowed. The
    // PNG named picture.tif shows that the extension chooses the reader: its first two bytes, 0x89
    // and 0x50, read as a little-endian number give 0x5089, or 20617.
    const Case cases[] = {
        {notes, "The input file has an invalid file type", 65, ""},
        {home() / "missing.png", "Cannot find the input file", 66,
         (home() / "missing.png").string() + ": No such file or directory"},
        {place("wide32768.tif", "wide.tif"), format, 65,
         "The TIFF picture of 32768 x 1 pixels has a side of 0 or above 32767 pixels"},
        {place("molecule.png", "picture.tif"), format, 65,
         "The TIFF file cannot be read: " + (home() / "picture.tif").string() +
             ": Not a TIFF or MDI file, bad magic number 20617 (0x5089)"},
        {text, format, 65, ""},
    };
    for (const Case& c : cases) {
        const Result result = run({c.input.filename().string()});
        EXPECT_EQ(c.status, result.status) << c.input;
        EXPECT_EQ(errorBlock(c.message, c.status, c.reason), result.err) << c.input;
        const std::string out = frametest::beforeTotalTime(result.out);
        EXPECT_NE(std::string::npos, out.find(loading(out, c.input))) << out;
        // A failed load must not also report success.
        EXPECT_EQ(std::string::npos, out.find("Document loaded successfully")) << out;
    }
}

TEST_F(LoaderProgramTest, DamagedPicturesEndWithTheirCauseAndSaveNothing)
{
    // Whole and damaged copies of one drawing in each format, and the
    // damaged files the fuzz targets replay, each saved under a name of its
    // format.
    const fs::path folder = home() / "pictures";
    fs::create_directories(folder);
    limitstest::runScript(doctest::fixture("make_damaged_pictures.py"), {folder.string()});
    const fs::path regressions = fs::path(TALVO_SOURCE_DIR) / "tests" / "fuzz" / "regressions";
    // The path below the regressions folder, then the name to save it under. The new name needs
    // the right extension, because the program picks its reader by it.
    const std::pair<const char*, const char*> replayed[] = {
        {"picture/jpeg-cut-at-80-percent-read-as-whole", "aspirin-cut-80.jpg"},
        {"picture/jpeg-cut-in-half-read-as-whole", "aspirin-cut-50.jpg"},
        {"picture/gif-two-flipped-bits-read-as-whole", "aminophenol-two-bits.gif"},
        {"picture/bmp-palette-ffffffff-asks-for-4-gb", "palette-ffffffff.bmp"},
        {"tiff/lzw-byte-changed-read-as-whole", "paracetamol-lzw-byte.tif"},
        {"pdf/mediabox-height-int-min.pdf", "mediabox-height-int-min.pdf"},
    };
    for (const auto& file : replayed)
        fs::copy_file(regressions / file.first, folder / file.second);

    struct Case {
        const char* file;
        int status;
        std::string reason; // the start of the reason; empty for a whole picture
    };
    const std::string lzwError = "The TIFF picture cannot be decoded: LZWDecode: ";
    // Pictures fail with 65 and the PDF with 66, and the message and the kind of match below are
    // chosen by that status. The numbers in the reasons come from the files themselves:
    // pbm-cut-70.pbm keeps 70% of 5027 bytes, which is 3518. Changing a drawing or how it is
    // damaged therefore means changing these texts. The PDF height of 2147483648 is the size of
    // the smallest int, one more than an int can hold as a positive number.
    const Case cases[] = {
        {"whole.png", 0, ""},
        {"png-bad-deflate.png", 65, "The PNG picture's compressed pixels are damaged: incorrect data check"},
        {"png-short-deflate.png", 65, "The PNG picture's compressed pixels end after 2565 bytes of its 5130"},
        {"whole.jpg", 0, ""},
        {"jpeg-cut-60.jpg", 65, "The JPEG picture is cut short: its 2869 bytes end before its end marker"},
        {"jpeg-cut-85.jpg", 65, "The JPEG picture is cut short: its 4064 bytes end before its end marker"},
        {"aspirin-cut-80.jpg", 65, "The JPEG picture is cut short: its 8140 bytes end before its end marker"},
        {"aspirin-cut-50.jpg", 65, "The JPEG picture is cut short: its 6867 bytes end before its end marker"},
        {"whole.gif", 0, ""},
        {"gif-two-bits.gif", 65, "The GIF picture's compressed pixels end after 39668 of its 39672 pixels"},
        {"gif-cut-70.gif", 65, "The GIF picture is cut short: its data ends after 23639 of its 39672 pixels"},
        {"aminophenol-two-bits.gif", 65, "The GIF picture's compressed pixels end after 74914 of its 75000 pixels"},
        {"whole.tif", 0, ""},
        {"tiff-lzw-byte.tif", 65, lzwError + "Not enough data at scanline 0"},
        {"paracetamol-lzw-byte.tif", 65, "The TIFF picture cannot be decoded: "},
        {"whole.bmp", 0, ""},
        {"bmp-palette-ffffffff.bmp", 65,
         "The BMP picture's header claims 4294967295 palette colours, more than its 39734 bytes hold"},
        {"bmp-info-size.bmp", 65,
         "The BMP picture's header claims an information block of 4294967040 bytes, more than its 39734 bytes hold"},
        {"palette-ffffffff.bmp", 65,
         "The BMP picture's header claims 4294967295 palette colours, more than its 76078 bytes hold"},
        {"whole.pbm", 0, ""},
        {"pbm-cut-70.pbm", 65, "The PNM picture is cut short: its 3518 bytes end before its 5027 bytes"},
        {"whole-plain.pbm", 0, ""},
        {"pbm-plain-cut-50.pbm", 65, "The PNM picture is cut short: its 19907 bytes hold 19822 of its 39672 samples"},
        {"mediabox-height-int-min.pdf", 66,
         "mediabox-height-int-min.pdf: page 1 measures 225 x 2147483648 points, more than the largest PDF page of "
         "14400 points a side"},
    };
    for (const Case& c : cases) {
        // Every input gets its own output folder, so the check for leftovers concerns this run
        // alone.
        const fs::path out = home() / "out" / c.file;
        fs::create_directories(out);
        const Result result = run({(folder / c.file).string(), "-d", out.string()});
        EXPECT_EQ(c.status, result.status) << c.file << "\n" << result.err;
        if (c.reason.empty()) {
            // The drawing, 4-chloroaniline, read from every whole picture.
            const std::string saved = frametest::readFile(out / (fs::path(c.file).stem().string() + ".sdf"));
            // The output takes the stem of the input, so whole.png gives whole.sdf. Chlorine
            // appears there as an atom symbol between spaces, which shows that the drawing was
            // really read and not just accepted.
            EXPECT_NE(std::string::npos, saved.find(" Cl ")) << c.file << "\n" << saved;
            continue;
        }
        const std::string message =
            c.status == 66 ? "Cannot open the input file" : "The input file has an invalid file format";
        const std::string head = "\nERROR: " + message + "\nReason: ";
        const std::string::size_type at = result.err.find(head);
        // Must end the test when the head is missing: npos plus the head's length would wrap round
        // to a small number and cut the text at a wrong place.
        ASSERT_NE(std::string::npos, at) << c.file << "\n" << result.err;
        const std::string reason = result.err.substr(at + head.size());
        const bool fromPdf = c.status == 66;
        // The reason goes on to the exit line, so only its expected part is looked for and never
        // the whole text.
        EXPECT_NE(std::string::npos, reason.find(c.reason)) << c.file << "\n" << reason;
        // A picture's reason must begin with the expected words. The PDF's reason names the file
        // first and may have a folder before that name, so there it is enough that the words
        // occur.
        EXPECT_TRUE(fromPdf || reason.compare(0, c.reason.size(), c.reason) == 0) << c.file << "\n" << reason;
        // A damaged input must leave the output folder empty, without even a partial file.
        EXPECT_EQ(limitstest::filesIn(out), std::vector<std::string>()) << c.file;
    }
}

TEST_F(LoaderProgramTest, PicturesLoadAndTheirRegionsAreChecked)
{
    // The largest side allowed, the counterpart of the 32768 pixels refused in
    // FailuresEndWithTheirCodes.
    const fs::path wide = place("wide32767.tif", "wide.tif");
    // This name and the next have extensions in capital or mixed case, which must be recognised
    // too.
    const fs::path png = place("molecule.png", "scan.PNG");
    const fs::path tiff = place("resolution.tif", "scan.Tif");
    for (const fs::path& input : {wide, png, tiff}) {
        const Result result = run({input.filename().string()});
        EXPECT_EQ(0, result.status) << input << result.err;
        const std::string out = frametest::beforeTotalTime(result.out);
        // Joined into one string, so any line printed between the loading line and the success
        // line fails the test.
        EXPECT_NE(std::string::npos, out.find(loading(out, input) + "Document loaded successfully\n\n")) << out;
    }

    const std::string usage = "The application is not used properly";
    struct Case {
        const char* regions;
        int status;
        std::string reason;
    };
    // Seven numbers make three points and leave a seventh X without its Y. The last case gives
    // four numbers and is the only one that loads.
    const Case cases[] = {
        {"[]", 64, "Could not find squared brackets in the selected regions command-line option"},
        {"[1:30,100]", 64, "Not enough points are specified in the selected region of '1:30,100'"},
        {"[1,2,3,4,5,6,7]", 64, "Could not find an Y coordinate from '1,2,3,4,5,6,7'"},
        {"[30,100,500,200]", 0, ""},
    };
    for (const Case& c : cases) {
        // Option and value form a single argument, so the brackets and commas reach the program
        // unchanged.
        const Result result = run({std::string("--selected-regions=") + c.regions, png.filename().string()});
        EXPECT_EQ(c.status, result.status) << c.regions;
        const std::string out = frametest::beforeTotalTime(result.out);
        if (c.status != 0) {
            // Bad regions are an error of usage, so the message is the same for each and only the
            // reason tells them apart.
            EXPECT_EQ(errorBlock(usage, c.status, c.reason), result.err) << c.regions;
            EXPECT_EQ(std::string::npos, out.find("Document loaded successfully")) << out;
        } else {
            // With regions given, the unmarking line must stand between the loading line and the
            // success line.
            EXPECT_NE(std::string::npos,
                      out.find(loading(out, png) + "Unmarking unselected images\n\nDocument loaded successfully\n\n"))
                << out;
        }
    }
}

TEST_F(LoaderProgramTest, LogCarriesTheLoadingLines)
{
    const fs::path png = place("molecule.png", "molecule.png");
    const Result result = run({"--log", "--selected-regions=[0,0,10,10]", png.filename().string()});
    EXPECT_EQ(0, result.status) << result.err;
    // The log lies in the home folder and takes the stem of the input, so molecule.png gives
    // molecule.log.
    const std::string log = frametest::readFile(home() / "molecule.log");
    EXPECT_NE(std::string::npos,
              log.find(loading(log, png) + "Unmarking unselected images\n\nDocument loaded successfully\n\n"))
        << log;
}

TEST_F(LoaderProgramTest, MultiImageTiffSaysOnlyTheFirstImageIsRead)
{
    const fs::path single = place("resolution.tif", "single.tif");
    const fs::path three = home() / "three.tif";
    // tiffcp, from the libtiff tools, joins the three files in this order, so it has to be
    // installed where the test runs. Its output is discarded and only its exit status counts. The
    // quotes keep paths with spaces in one piece.
    const std::string command = "tiffcp '" + doctest::fixture("orient1.tif").string() + "' '" +
                                doctest::fixture("orient3.tif").string() + "' '" + single.string() + "' '" +
                                three.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(0, std::system(command.c_str())) << "tiffcp makes the three-image file";

    const std::string warning = "\nWARNING: The TIFF file holds 3 images; only the first one is read\n";
    struct Case {
        fs::path input;
        bool warned;
    };
    // The single image is the control: the same program must not warn about it.
    for (const Case& c : {Case{single, false}, Case{three, true}}) {
        const Result result = run({c.input.filename().string()});
        EXPECT_EQ(0, result.status) << c.input << result.err;
        // One warning, before anything else goes wrong.
        EXPECT_EQ(c.warned ? 0u : std::string::npos, result.err.find("\nWARNING: The TIFF")) << result.err;
        // The comparison is true only when standard error starts with the full warning, so this
        // one line covers both the warned and the quiet case.
        EXPECT_EQ(c.warned, result.err.compare(0, warning.size(), warning) == 0) << result.err;
        // The first warning has its line break at 0 and its W at 1, so a search from 2 can only
        // find a second one.
        EXPECT_EQ(std::string::npos, result.err.find("WARNING: The TIFF", 2)) << result.err;
        const std::string out = frametest::beforeTotalTime(result.out);
        EXPECT_NE(std::string::npos, out.find(loading(out, c.input) + "Document loaded successfully\n\n")) << out;
    }
}

TEST_F(LoaderProgramTest, PicturesAboveThePixelBudgetEndFastAndSmall)
{
    // The script must run first, as the cases below name files that it leaves in the home folder.
    limitstest::runScript(doctest::fixture("make_large_pictures.py"), {home().string()});
    struct Case {
        const char* file;
        std::string message;
        int status;
        std::string size;
    };
    // The sides stay within 32767, so it is the pixel count that is refused: 30000 x 30000 is
    // 900000000 pixels, nine times the limit, and 32767 x 32767 is just over a thousand million.
    const Case cases[] = {
        {"header30000.png", "The input file has an invalid file format", 65, "30000 x 30000"},
        {"bomb30000.png", "The input file has an invalid file format", 65, "30000 x 30000"},
        {"header32767.tif", "The input file has an invalid file format", 65, "32767 x 32767"},
    };
    for (const Case& c : cases) {
        // The 120 seconds only stop a run that hangs, and the real time limit is checked below.
        // The fixture folder mDir receives the file that collects standard error.
        const limitstest::MeasuredRun run =
            limitstest::runMeasured(mProgram, home(), mDir, {c.file}, 120,
                                    {{"ASAN_OPTIONS", limitstest::withoutQuarantineAndLeakScan()}},
                                    "Loading document from");
        // A killed run has no exit status or complete output, so the checks after this would only
        // add confusing failures.
        ASSERT_FALSE(run.killed) << c.file;
        EXPECT_EQ(c.status, run.result.status) << c.file;
        EXPECT_EQ(errorBlock(c.message, c.status,
                             "The picture of " + c.size + " pixels is larger than the limit of 100000000 pixels"),
                  run.result.err)
            << c.file;
        // Under the sanitisers, which only add time and memory: the time
        // from the batch run's start, as their slow start-up is not the
        // picture's.
        ASSERT_GE(run.startSeconds, 0) << c.file << run.result.out;
        // startSeconds is -1 when the marker was never seen, which would make this difference too
        // large by a second, hence the check before it.
        EXPECT_LT(run.seconds - run.startSeconds, 2.0) << c.file << " " << run.seconds;
        // The peak is in kilobytes, so this is 200 MB. At one byte a pixel, 900000000 pixels would
        // take more than four times as much, so the test fails if the picture is unpacked before
        // its size is refused.
        EXPECT_LT(run.peakResidentKb, 200 * 1024) << c.file;
    }
}

TEST_F(LoaderProgramTest, PdfImageAboveThePixelBudgetIsNamedAndLeftOut)
{
    // Writes image12000.pdf as well, the input of this test.
    limitstest::runScript(doctest::fixture("make_large_pictures.py"), {home().string()});
    const limitstest::MeasuredRun run =
        limitstest::runMeasured(mProgram, home(), mDir, {"image12000.pdf"}, 120,
                                {{"ASAN_OPTIONS", limitstest::withoutQuarantineAndLeakScan()}}, "Loading document from");
    ASSERT_FALSE(run.killed);
    // Unlike a picture file of its own, an oversized image inside a PDF does not fail the run. It
    // is skipped with a warning and the rest of the document goes on.
    EXPECT_EQ(0, run.result.status) << run.result.err;
    // 12000 x 9000 is 108000000 pixels, just above the limit. The warning is expected on standard
    // output, and its line breaks match as written because runMeasured sets its terminal to raw
    // mode.
    EXPECT_NE(std::string::npos,
              run.result.out.find("\nWARNING: The image of 12000 x 9000 pixels is larger than the limit of 100000000 "
                                  "pixels and is left out\n"))
        << run.result.out;
    // The image left out must not be reported a second time as an empty one.
    EXPECT_EQ(std::string::npos, run.result.out.find("Image with zero size")) << run.result.out;
    // With its image gone, the document has nothing to save, and the program says so on standard
    // error while still ending with 0.
    EXPECT_NE(std::string::npos, run.result.err.find("WARNING: No structure has been saved")) << run.result.err;
    ASSERT_GE(run.startSeconds, 0) << run.result.out;
    EXPECT_LT(run.seconds - run.startSeconds, 5.0) << run.seconds;
    EXPECT_LT(run.peakResidentKb, 300 * 1024);
}

TEST_F(LoaderProgramTest, MaximumTimeoutEndsALongLoadOnTimeAndLeavesNoOutput)
{
    // The inputs sit in their own folder, where the outputs would go.
    const fs::path folder = home() / "inputs";
    fs::create_directories(folder);
    // A release build loads about a thousand pages a second: enough pages
    // that the load outlasts the 2 s limit several times over.
    limitstest::runScript(doctest::fixture("make_many_pages.py"), {(folder / "pages.pdf").string(), "6000"});
    limitstest::runScript(doctest::fixture("make_large_pictures.py"), {folder.string()});
    // Taken before the first run, so that the folder can be compared with it after each one.
    const std::vector<std::string> inputs = limitstest::filesIn(folder);
    struct Case {
        const char* file;
        std::string message;
        int status;
    };
    // At about a thousand pages a second, 6000 pages need some 6 seconds, three times the limit.
    // The oversized picture is refused before the limit is reached, so it must keep its own
    // message and status although a timeout is set.
    const Case cases[] = {
        {"pages.pdf", "Maximum timeout exceeded", 30},
        {"bomb30000.png", "The input file has an invalid file format", 65},
    };
    for (const Case& c : cases) {
        // The program runs in the home folder but gets the full path of an input in another one.
        // No environment is passed, so the sanitiser options stay as the caller set them.
        const limitstest::MeasuredRun run = limitstest::runMeasured(
            mProgram, home(), mDir, {"--maximum-timeout=2s", (folder / c.file).string()}, 120, {},
            "Loading document from");
        ASSERT_FALSE(run.killed) << c.file;
        EXPECT_EQ(c.status, run.result.status) << c.file;
        // Searched for and not compared as a whole, since other text may come before the error.
        EXPECT_NE(std::string::npos, run.result.err.find("\nERROR: " + c.message + "\n")) << c.file << run.result.err;
        const std::string end = "Exiting with an exit code of " + std::to_string(c.status) + "...\n";
        // Compares the tail of standard error with the exit line. Taking the smaller length keeps
        // the subtraction from wrapping below zero when the text is shorter than that line; the
        // whole text is then compared and the test fails in the normal way.
        EXPECT_EQ(end, run.result.err.substr(run.result.err.size() - std::min(run.result.err.size(), end.size())))
            << c.file;
        // Within 3 s of the batch run's start (the sanitised start-up before
        // it is not the timeout's); the load alone takes longer.
        ASSERT_GE(run.startSeconds, 0) << c.file << run.result.out;
        // One second more than the 2 second limit, which leaves time to notice the timeout and end
        // the program.
        EXPECT_LT(run.seconds - run.startSeconds, 3.0) << c.file << " " << run.seconds;
        EXPECT_EQ(std::string::npos, run.result.out.find("Document loaded successfully")) << c.file;
        EXPECT_EQ(inputs, limitstest::filesIn(folder)) << c.file; // nothing written, nothing half written
    }
}
