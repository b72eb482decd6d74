// Runs the installed talvo-batch once for each exit status that the README
// promises a script, with the message and the reason it ends with.
//
// Elsewhere: 30 (LoaderProgramTest.MaximumTimeoutEndsALongLoadOnTimeAndLeavesNoOutput)
// and 69 (the office program tests). No input or tree ends with 70, the
// status of a fault of the program itself.

#include "program_tree.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

using frametest::Result;

// TALVO_SOURCE_DIR has to be defined by the build. The fixtures are read from the source tree; cut
// and renamed copies go to the scratch home.
const fs::path kDocumentData = fs::path(TALVO_SOURCE_DIR) / "tests" / "data" / "batch" / "document";
const fs::path kDrawingPdf = fs::path(TALVO_SOURCE_DIR) / "tests" / "data" / "bench" / "smoke" / "chloroaniline-bw.pdf";
// An absolute path, so PATH plays no part. Where it does not exist, the two cases that need a PDF
// made by qpdf are skipped and the rest still run.
const char* const kQpdf = "/usr/bin/qpdf";

// Adds to the installed tree the input files that the table of cases names. SetUp makes the plain
// files; the folders with special permissions and the full disk come later, in the test itself,
// because they need root.
class ExitStatusTest : public frametest::ProgramTreeTest {
protected:
    void SetUp() override
    {
        // Has to come first: the files below go into home(), a folder under the base class's mDir
        // that nothing here creates.
        ProgramTreeTest::SetUp();
        fs::copy_file(kDocumentData / "molecule.png", home() / "molecule.png");
        fs::copy_file(kDocumentData / "blank.png", home() / "blank.png");
        frametest::writeFile(home() / "notes.xyz", "some notes");
        frametest::writeFile(home() / "text.png", "not a picture");
        frametest::writeFile(home() / "text.pdf", "not a PDF");
        frametest::writeFile(home() / "empty.pdf", "");
        frametest::writeFile(home() / "empty.docx", "");
        writeCutPictures();
        mHasQpdf = fs::exists(kQpdf);
        if (mHasQpdf) {
            const std::string drawing = "'" + kDrawingPdf.string() + "'";
            // Opens a single-quoted shell word and leaves it open; each command below adds the
            // file name and the closing quote. The paths may therefore hold spaces, but no single
            // quote.
            const std::string into = "'" + home().string() + "/";
            // The same drawing listed three times makes the 3 pages that the page range case
            // counts. If this ASSERT fails, gtest leaves out the test body but still runs
            // TearDown.
            ASSERT_EQ(0, std::system((std::string(kQpdf) + " --empty --pages " + drawing + " " + drawing + " " +
                                      drawing + " -- " + into + "three.pdf'")
                                         .c_str()));
            // A user password that is not empty keeps the PDF from opening without one; 256 is the
            // key length in bits.
            ASSERT_EQ(0, std::system((std::string(kQpdf) + " --encrypt user owner 256 -- " + drawing + " " + into +
                                      "locked.pdf'")
                                         .c_str()));
        }
    }

    fs::path home() const { return mDir / "home"; }

    // Pictures cut short, and TIFF headers whose pixels are not in the file.
    void writeCutPictures()
    {
        const std::string png = frametest::readFile(kDocumentData / "molecule.png");
        // The test repeats this expression, multiplication first, to predict the byte count in the
        // message, so the two must change together.
        frametest::writeFile(home() / "cut70.png", png.substr(0, png.size() * 7 / 10));
        frametest::writeFile(home() / "cut300.png", png.substr(0, 300));
        // 64 pixels of 3 bytes fill rows of 192 bytes, so the pixels take 48 * 192 = 9216 bytes
        // and the file 9270 with its header.
        const std::string bmp = bmpPicture(64, 48);
        // The uncut picture is the control: it has to load, or a failure of cut70.bmp could come
        // from bmpPicture rather than from the cut.
        frametest::writeFile(home() / "whole.bmp", bmp);
        // 9270 * 7 / 10 leaves the 6489 bytes that the expected reason names.
        frametest::writeFile(home() / "cut70.bmp", bmp.substr(0, bmp.size() * 7 / 10));
        // A header claiming 2^31 - 1 pixels a side at 32 bits: its size passes any integer.
        std::string huge = bmp;
        // Bytes 18 to 25 of a BMP hold the width and the height as signed 32-bit numbers, so
        // 0x7FFFFFFF is the largest side that is still positive. The file itself keeps its 9270
        // bytes.
        huge.replace(18, 8, littleEndian(0x7FFFFFFF, 4) + littleEndian(0x7FFFFFFF, 4));
        // The two bytes at offset 28 are the bits per pixel, 24 until here.
        huge.replace(28, 2, littleEndian(32, 2));
        frametest::writeFile(home() / "huge.bmp", huge);
        const std::string tiff = frametest::readFile(kDocumentData / "resolution.tif");
        // The expected reason speaks of the directory count, so the fixture has to keep its
        // directory in the half that is cut away.
        frametest::writeFile(home() / "cut.tif", tiff.substr(0, tiff.size() / 2));
        // 90 million pixels stay under the limit of 100000000, but take 270 MB as RGB, more than
        // smallMemory() allows in one block.
        frametest::writeFile(home() / "large.tif", tiffHeader(10000, 9000));
        // 180 million pixels are above the limit, so this one is refused for its size whatever the
        // memory.
        frametest::writeFile(home() / "over.tif", tiffHeader(20000, 9000));
        const std::string pdf = frametest::readFile(kDrawingPdf);
        frametest::writeFile(home() / "cut.pdf", pdf.substr(0, 2000));
        frametest::writeFile(home() / "white9000.png", whitePng(9000, 9000));
        fs::copy_file(fs::path(TALVO_SOURCE_DIR) / "tests" / "fuzz" / "regressions" / "pdf" /
                          "mediabox-height-int-min.pdf",
                      home() / "tall.pdf");
    }

    // The cast keeps the low 8 bits of each shifted value: 9000 is 0x2328 and gives the bytes 00
    // 00 23 28. PNG stores its lengths, sides and checksums this way.
    static std::string bigEndian(unsigned value)
    {
        return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                static_cast<char>(value)};
    }

    // The length counts the data alone, while the checksum covers type and data; that is why body
    // is put together first. IEND has no data, so its length is 0 and its checksum that of the
    // four letters.
    static std::string pngChunk(const std::string& type, const std::string& data)
    {
        const std::string body = type + data;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
        return bigEndian(static_cast<unsigned>(data.size())) + body + bigEndian(static_cast<unsigned>(crc));
    }

    // A whole white grey PNG, its rows deflated one at a time.
    static std::string whitePng(unsigned width, unsigned height)
    {
        // deflateInit reads the allocator fields; zeroed, they select zlib's own defaults.
        z_stream stream{};
        EXPECT_EQ(Z_OK, deflateInit(&stream, 9));
        // A PNG row starts with a filter byte, 0 for none, followed here by one byte of 0xff for
        // each pixel. The same row is fed height times, so the 81 MB of 9000 x 9000 pixels are not
        // held at once.
        std::string row = std::string(1, '\0') + std::string(width, '\xff');
        std::string data;
        std::vector<unsigned char> out(1 << 16);
        for (unsigned y = 0; y < height; ++y) {
            // deflate moves next_in on and counts avail_in down, so both are set again for each
            // row.
            stream.next_in = reinterpret_cast<Bytef*>(&row[0]);
            stream.avail_in = static_cast<uInt>(row.size());
            // The last row goes with Z_FINISH, which makes zlib write out what it has held back
            // and close the stream.
            const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
            int result = Z_OK;
            // A call that fills the buffer may have more to give, so it is repeated; room left
            // over means that the row has been taken in. On the last row the loop goes on until
            // zlib reports the end of the stream.
            do {
                stream.next_out = out.data();
                stream.avail_out = static_cast<uInt>(out.size());
                result = deflate(&stream, flush);
                data.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
            } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
        }
        deflateEnd(&stream);
        // After the sides come 8 bits a sample, grey, and zeros for compression, filter and
        // interlace. The length 5 is needed: without it the string would end at the first zero
        // byte.
        const std::string header = bigEndian(width) + bigEndian(height) + std::string("\x08\0\0\0\0", 5);
        return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header) + pngChunk("IDAT", data) + pngChunk("IEND", "");
    }

    // Lowest byte first; the shift binds before the mask. 2835 is 0x0B13 and gives 13 0B 00 00 in
    // four bytes. Ask for at most 4 bytes, since a wider shift of a 32-bit value is undefined.
    static std::string littleEndian(unsigned value, int bytes)
    {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>(value >> (8 * i) & 0xFF);
        return out;
    }

    // A 24-bit BMP: white with a black bar.
    static std::string bmpPicture(int width, int height)
    {
        // BMP rows are padded to a multiple of 4 bytes: 64 pixels take 192 and need no padding, 65
        // would take 195 and be padded to 196.
        const int rowBytes = (width * 3 + 3) / 4 * 4;
        std::string pixels;
        for (int y = 0; y < height; ++y) {
            std::string row(static_cast<size_t>(rowBytes), '\0');
            // The colour depends on the row alone: for a height of 48, rows 17 to 23 are black. A
            // BMP of positive height stores its bottom row first, so y counts up from the bottom.
            for (int x = 0; x < width; ++x)
                row.replace(static_cast<size_t>(3 * x), 3, 3, y > height / 3 && y < height / 2 ? '\0' : '\xff');
            pixels += row;
        }
        // 14 bytes of file header and 40 of picture header put the pixels at offset 54. The first
        // size is that of the whole file, the later one that of the pixels; 2835 pixels a metre is
        // about 72 an inch.
        return "BM" + littleEndian(54 + static_cast<unsigned>(pixels.size()), 4) + littleEndian(0, 4) +
               littleEndian(54, 4) + littleEndian(40, 4) + littleEndian(static_cast<unsigned>(width), 4) +
               littleEndian(static_cast<unsigned>(height), 4) + littleEndian(1, 2) + littleEndian(24, 2) +
               littleEndian(0, 4) + littleEndian(static_cast<unsigned>(pixels.size()), 4) +
               littleEndian(2835, 4) + littleEndian(2835, 4) + littleEndian(0, 4) + littleEndian(0, 4) + pixels;
    }

    // An RGB TIFF header whose one strip lies past the end of the file.
    static std::string tiffHeader(unsigned width, unsigned height)
    {
        // Each entry is a tag, a type, a count and a value; type 3 is a 16-bit number, type 4 a
        // 32-bit one. TIFF wants the tags in rising order. The strip starts at 1 << 20, far past
        // the 122 bytes of the file.
        const unsigned entries[][4] = {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8},
                                       {259, 3, 1, 1},     {262, 3, 1, 2},      {273, 4, 1, 1u << 20},
                                       {277, 3, 1, 3},     {278, 4, 1, height}, {279, 4, 1, width * 3}};
        // The zero byte that ends the signature is added apart, because a plain literal would stop
        // before it. Then come the offset of the directory, right behind this 8-byte header, and
        // its 9 entries, a number to change with the table.
        std::string out = "II*" + std::string(1, '\0') + littleEndian(8, 4) + littleEndian(9, 2);
        // An entry takes 12 bytes. A 16-bit value sits in the first two bytes of its four-byte
        // field, and two zeros fill the rest.
        for (const auto& entry : entries)
            out += littleEndian(entry[0], 2) + littleEndian(entry[1], 2) + littleEndian(entry[2], 4) +
                   littleEndian(entry[3], entry[1] == 3 ? 2 : 4) + (entry[1] == 3 ? littleEndian(0, 2) : "");
        // An offset of 0 says that no further directory follows.
        return out + littleEndian(0, 4);
    }

    // The sanitizer's allocator refusing blocks above 200 MB, as a full
    // memory would. Without the sanitizer the limit does not hold.
#ifdef __SANITIZE_ADDRESS__
    static constexpr bool kSanitized = true;
#else
    // The macro tells how this test was compiled; the two memory cases count on the program being
    // built the same way.
    static constexpr bool kSanitized = false;
#endif
    // Keeps the options already set and puts its own behind them, where they win.
    // allocator_may_return_null lets a refused block come back as a failed allocation instead of
    // ending the program. The test also takes this key as the sign that a case needs the
    // sanitizer.
    static std::map<std::string, std::string> smallMemory()
    {
        const char* options = std::getenv("ASAN_OPTIONS");
        return {{"ASAN_OPTIONS", std::string(options ? options : "") +
                                     ":allocator_may_return_null=1:max_allocation_size_mb=200"}};
    }

    // CI runs as root, which every permission lets through.
    bool canDropPrivileges() const { return geteuid() == 0; }

    // The scratch tree readable by everyone, home and its files owned by nobody.
    void handToNobody()
    {
        // Read access is added to files and folders alike; the execute bit goes to folders and to
        // files their owner may execute, so that nobody can enter the tree and start the program.
        for (fs::recursive_directory_iterator entry(mDir), end; entry != end; ++entry) {
            // Links are recognised and passed over: fs::permissions follows a link and would
            // change its target, which may lie outside the scratch tree.
            const fs::file_status status = fs::symlink_status(entry->path());
            if (!fs::is_symlink(status))
                fs::permissions(entry->path(), fs::add_perms | fs::others_read | fs::group_read |
                                                   (fs::is_directory(status) || (status.permissions() & fs::owner_exe)
                                                        ? fs::others_exe | fs::group_exe
                                                        : fs::no_perms));
        }
        // The walk above yields what is in mDir, not mDir itself, which nobody must enter to reach
        // anything below it.
        fs::permissions(mDir, fs::add_perms | fs::others_read | fs::others_exe);
        // home needs its own call, as the walk below starts inside it. lchown changes a link
        // rather than its target.
        ASSERT_EQ(0, lchown(home().c_str(), frametest::kNobody, frametest::kNobody));
        for (fs::recursive_directory_iterator entry(home()), end; entry != end; ++entry)
            ASSERT_EQ(0, lchown(entry->path().c_str(), frametest::kNobody, frametest::kNobody)) << entry->path();
    }

    // A 64 KB tmpfs at folder, filled to the last byte: a full disk that
    // costs nothing. False when the mount is not allowed here.
    bool fillSmallDisk(const fs::path& folder)
    {
        // The mount point is made even where the mount is then refused; the cases that use it are
        // skipped in that event.
        fs::create_directory(folder);
        if (geteuid() != 0 ||
            std::system(("mount -t tmpfs -o size=64k tmpfs '" + folder.string() + "' 2>/dev/null").c_str()) != 0)
            return false;
        // Noted before the disk is filled, so TearDown unmounts it even if the test stops early
        // from here on.
        mMounted = folder;
        // dd ends with a failure once the disk is full, which is the point.
        const int filled =
            std::system(("dd if=/dev/zero of='" + (folder / "filler").string() + "' bs=4k 2>/dev/null").c_str());
        (void)filled;
        return true;
    }

    void TearDown() override
    {
        // Empty unless the mount succeeded. A folder cannot be removed while something is mounted
        // on it, so this comes before the base class's TearDown; EXPECT rather than ASSERT lets
        // that run even when umount fails.
        if (!mMounted.empty()) {
            EXPECT_EQ(0, std::system(("umount '" + mMounted.string() + "'").c_str()));
        }
        ProgramTreeTest::TearDown();
    }

    bool mHasQpdf = false;
    fs::path mMounted;
};

// One row of the table, filled by position: a new field belongs at the end with a default, as
// fullDisk has, or the existing rows must change too.
struct Case {
    const char* what;
    std::vector<std::string> args;
    // Also decides whether message is expected as a WARNING (0) or an ERROR, and whether the
    // document must have been loaded.
    int status;
    std::string message;  // after "ERROR: " or "WARNING: "; empty: no exit block
    std::string reason;   // the end of the reason line; empty: none
    bool unprivileged;    // as nobody
    bool needsQpdf;
    // A HOME set here replaces the folder that an unprivileged run gets otherwise.
    std::map<std::string, std::string> env;
    bool fullDisk = false; // outputs into a tmpfs that is full
};

// Judges the last exit block on stderr and lets other text, such as a library's messages, stand
// before it; a case without a message wants stderr empty. A failed ASSERT leaves this function
// alone, so the loop over the cases goes on.
void expectEnd(const Case& c, const Result& result)
{
    EXPECT_EQ(c.status, result.status) << c.what << "\n" << result.err;
    const std::string exitLine = "Exiting with an exit code of " + std::to_string(c.status) + "...\n";
    if (c.message.empty()) {
        EXPECT_EQ("", result.err) << c.what;
        return;
    }
    const std::string kind = c.status == 0 ? "\nWARNING: " : "\nERROR: ";
    // The newline makes the whole line match, which is why the memory cases keep the blank at the
    // end of their message.
    const std::string::size_type at = result.err.rfind(kind + c.message + "\n");
    ASSERT_NE(std::string::npos, at) << c.what << "\n" << result.err;
    const std::string block = result.err.substr(at);
    if (c.reason.empty()) {
        // Comparing the whole block also fails a run that gives a reason where none is expected.
        EXPECT_EQ(kind + c.message + "\n" + exitLine, block) << c.what;
        return;
    }
    // The end of the reason is compared, because its start may hold the path of the scratch
    // folder, as in front of "/missing.png: No such file or directory".
    const std::string reasonEnd = c.reason + "\n" + exitLine;
    EXPECT_EQ(0u, block.find(kind + c.message + "\nReason: ")) << c.what << "\n" << block;
    // Sizes are unsigned, so for a block shorter than reasonEnd the subtraction below would wrap
    // around.
    ASSERT_GE(block.size(), reasonEnd.size()) << c.what << "\n" << block;
    EXPECT_EQ(reasonEnd, block.substr(block.size() - reasonEnd.size())) << c.what << "\n" << block;
}

} // namespace

TEST_F(ExitStatusTest, EachStatusOfTheReadmeTable)
{
    const std::string workDirectory = ".talvo-batch-4-fennick";
    const std::string empty = "The input file is empty";
    const std::string cannotOpen = "Cannot open the input file";
    const std::string settings = "Failed to properly configure the application settings";
    const std::string format = "The input file has an invalid file format";
    const std::string cutPng70 =
        std::to_string(frametest::readFile(kDocumentData / "molecule.png").size() * 7 / 10);
    // The rows hold names and expected text, so what they name may still be made below. in-the-way
    // serves twice: as input it is a folder where a file is wanted (66), and as output folder it
    // holds a folder named like the output file (74).
    const Case cases[] = {
        {"structures found", {"molecule.png"}, 0, "", "", false, false, {}},
        {"no structure found", {"blank.png"}, 0, "No structure has been saved", "", false, false, {}},
        {"no input file", {}, 64, "No input file is specified", "", false, false, {}},
        {"an unknown option", {"--no-such-option", "molecule.png"}, 64, "The application is not used properly", "",
         false, false, {}},
        {"a type the program does not read", {"notes.xyz"}, 65, "The input file has an invalid file type", "",
         false, false, {}},
        {"a picture that is not one", {"text.png"}, 65, "The input file has an invalid file format", "", false,
         false, {}},
        {"a zero-byte PDF", {"empty.pdf"}, 65, empty, "", false, false, {}},
        {"a PNG cut at 70 %", {"cut70.png"}, 65, format, "The PNG picture is cut short: its " + cutPng70 +
         " bytes end before its last chunk", false, false, {}},
        {"a PNG cut after 300 bytes", {"cut300.png"}, 65, format,
         "The PNG picture is cut short: its 300 bytes end before its last chunk", false, false, {}},
        {"a whole BMP", {"whole.bmp"}, 0, "No structure has been saved", "", false, false, {}},
        {"a BMP cut at 70 %", {"cut70.bmp"}, 65, format,
         "The BMP picture is cut short: its 6489 bytes end before its 9270 bytes of header and pixels", false, false,
         {}},
        {"a BMP header with sides of 2^31 - 1", {"huge.bmp"}, 65, format,
         "The BMP picture's header claims more pixels than a file can hold", false, false, {}},
        {"a TIFF cut in half", {"cut.tif"}, 65, format,
         "The TIFF file cannot be read: TIFFFetchDirectory: Can not read TIFF directory count", false, false, {}},
        {"a TIFF above the pixel budget", {"over.tif"}, 65, format,
         "The picture of 20000 x 9000 pixels is larger than the limit of 100000000 pixels", false, false, {}},
        {"a PDF cut after 2000 bytes", {"cut.pdf"}, 66, cannotOpen, "cut.pdf: PDF document is damaged", false,
         false, {}},
        {"a zero-byte office document", {"empty.docx"}, 65, empty, "", false, false, {}},
        {"a page range past the last page", {"-p", "5", "three.pdf"}, 65, empty,
         "No page of the document's 3 pages is in the page ranges", false, true, {}},
        {"a missing file", {"missing.png"}, 66, "Cannot find the input file",
         "/missing.png: No such file or directory", false, false, {}},
        {"a folder given as input", {"in-the-way"}, 66, cannotOpen, "/in-the-way: Is a directory", false, false, {}},
        {"a PDF that is not one", {"text.pdf"}, 66, cannotOpen, "text.pdf: PDF document is damaged", false, false,
         {}},
        {"an encrypted PDF", {"locked.pdf"}, 66, cannotOpen, "locked.pdf: Document is encrypted", false, true, {}},
        {"a file that may not be read", {"secret.png"}, 66, cannotOpen, "secret.png: Permission denied", true,
         false, {}},
        {"a folder that may not be searched", {"closed/molecule.png"}, 66, "Cannot find the input file",
         "closed/molecule.png: Permission denied", true, false, {}},
        {"a picture without the memory for it", {"large.tif"}, 75, "There is not enough memory ", "", false, false,
         smallMemory()},
        // 243 MB of RGB pixels from a picture that would load with more memory.
        {"a whole PNG without the memory for its pixels", {"white9000.png"}, 75, "There is not enough memory ", "",
         false, false, smallMemory()},
        {"a PDF page beyond the largest page", {"tall.pdf"}, 66, cannotOpen,
         "tall.pdf: page 1 measures 225 x 2147483648 points, more than the largest PDF page of 14400 points a side",
         false, false, {}},
        {"a missing output folder", {"molecule.png", "-d", "no-such-folder"}, 73, "Cannot open the output file",
         "/no-such-folder: No such file or directory", false, false, {}},
        {"a read-only output folder", {"molecule.png", "-d", "read-only"}, 73, "Cannot open the output file",
         "/read-only: Permission denied", true, false, {}},
        {"a read-only output folder (InChI)", {"molecule.png", "-f", "inchi", "-d", "read-only"}, 73,
         "Cannot open the output file", "/read-only: Permission denied", true, false, {}},
        {"a folder in the way of the output", {"molecule.png", "-d", "in-the-way"}, 74,
         "Cannot write the output file", "in-the-way/molecule.sdf", false, false, {}},
        {"a full disk (SDfile)", {"molecule.png", "-d", "full"}, 74, "Cannot write the output file",
         "full/molecule.sdf: No space left on device", false, false, {}, true},
        {"a full disk (XML)", {"molecule.png", "-f", "xml", "-d", "full"}, 74, "Cannot write the output file",
         "full/molecule.xml: No space left on device", false, false, {}, true},
        {"a full disk (InChI)", {"molecule.png", "-f", "inchi", "-d", "full"}, 74, "Cannot write the output file",
         "full/molecule-structure1.inchi: No space left on device", false, false, {}, true},
        {"a home that may not be searched", {"molecule.png"}, 78, settings, "", true, false,
         {{"HOME", (home() / "shut").string()}}},
        {"a home that does not exist", {"molecule.png"}, 78, settings, "", false, false,
         {{"HOME", (home() / "no-such-home").string()}}},
    };

    fs::create_directory(home() / "closed");
    fs::copy_file(home() / "molecule.png", home() / "closed" / "molecule.png");
    // The content of a good picture, so that permission alone can stop the run.
    frametest::writeFile(home() / "secret.png", frametest::readFile(home() / "molecule.png"));
    fs::create_directory(home() / "read-only");
    fs::create_directories(home() / "in-the-way" / "molecule.sdf");
    fs::create_directory(home() / "shut");
    fs::create_directory(home() / "nobody");
    const bool dropped = canDropPrivileges();
    if (dropped) {
        // Has to come before the chmod calls: it adds read and search rights, which would undo
        // part of them. Afterwards nobody owns these paths, so the owner bits decide what the
        // unprivileged runs may do.
        handToNobody();
        // Without search permission the file inside cannot even be looked up, hence "Cannot find"
        // here and "Cannot open" for secret.png.
        ASSERT_EQ(0, chmod((home() / "closed").c_str(), 0));
        ASSERT_EQ(0, chmod((home() / "secret.png").c_str(), 0));
        // 0555 lets the folder be listed and entered, but no file be made in it.
        ASSERT_EQ(0, chmod((home() / "read-only").c_str(), 0555));
        // 0600 lacks the execute bit that entering a folder needs.
        ASSERT_EQ(0, chmod((home() / "shut").c_str(), 0600));
    }

    // Comes after the change of owner, so the mount stays root's; the full disk cases run as root.
    // They expect 74 and not 73, since the output can be opened there but its data cannot be
    // stored.
    const bool full = fillSmallDisk(home() / "full");

    // A case that cannot run here is named on stdout and passed over; GTEST_SKIP would end the
    // whole test.
    for (const Case& c : cases) {
        if (c.fullDisk && !full) {
            std::cout << "skipped (needs root and a kernel that lets it mount a tmpfs): " << c.what << std::endl;
            continue;
        }
        if (c.unprivileged && !dropped) {
            std::cout << "skipped (needs root to run as nobody): " << c.what << std::endl;
            continue;
        }
        if (c.env.count("ASAN_OPTIONS") && !kSanitized) {
            std::cout << "skipped (needs the sanitizer's allocator limit): " << c.what << std::endl;
            continue;
        }
        if (c.needsQpdf && !mHasQpdf) {
            std::cout << "skipped (needs qpdf to make the PDF): " << c.what << std::endl;
            continue;
        }
        frametest::RunOptions options{c.args, c.env, "", c.unprivileged};
        // The work folder that runs as root made is not nobody's.
        if (c.unprivileged && !options.env.count("HOME"))
            options.env["HOME"] = (home() / "nobody").string();
        const Result result = run(options);
        expectEnd(c, result);
        if (c.fullDisk) {
            // Nothing half-written is left on the full disk.
            std::vector<std::string> left;
            for (fs::directory_iterator entry(home() / "full"), end; entry != end; ++entry)
                if (entry->path().filename() != "filler")
                    left.push_back(entry->path().filename().string());
            // gtest evaluates the streamed text when the expectation fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(left.empty()) << c.what << ": " << left.front();
        }
        const bool loaded = result.out.find("Document loaded successfully") != std::string::npos;
        // 73 and 74 arise while the output is written, after loading; the other failures in the
        // table have to come before the document counts as loaded.
        EXPECT_EQ(c.status == 0 || c.status == 73 || c.status == 74, loaded) << c.what << "\n" << result.out;
        // A row with status 78 must set HOME, since at() throws without it. The message has to
        // name the work folder below that very HOME.
        if (c.status == 78) {
            EXPECT_NE(std::string::npos,
                      result.err.find("ERROR: Could not open work directory at '" +
                                      fs::path(c.env.at("HOME")).string() + "/" + workDirectory + "'\n"))
                << c.what << "\n" << result.err;
        }
    }
}
