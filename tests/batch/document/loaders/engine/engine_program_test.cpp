// Runs the installed talvo-batch in engine mode on streams from the fixture
// writer and checks what it prints and writes.

#include "../../../frame/program_tree.h"
#include "../limits_support.h"
#include "engine_test_support.h"

#include "molgraph/cml/CmlFormat.h"
#include "molgraph/ct/FormattedLabel.h"
#include "molgraph/ct/MolCT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

using enginetest::capture;

using frametest::Result;

// The placement covers (100, 100) to (150, 150). The regions in the tests below are chosen to lie
// around that box or far away from it.
const char* const kEthanolObject = R"({"kind": 3, "file": "ethanol.cml", "id": 7, "placement": [100, 100, 50, 50]})";

// One page of fixed size with the given fields added. Without fields no comma is written, so the
// description stays valid.
std::string pageWith(const std::string& fields)
{
    return R"({"id": 0, "width": 595, "height": 842)" + (fields.empty() ? "" : ", " + fields) + "}";
}

// A stream of at most one page: an empty page text gives an empty page list, which is how the "no
// pages" case is made.
std::string streamOf(const std::string& source, const std::string& page)
{
    return R"({"source": ")" + source + R"(", "pages": [)" + page + "]}";
}

// The canonical SMILES Open Babel reads from a file, names dropped.
std::string smiles(const fs::path& file, const std::string& format)
{
    // Error output is discarded, so a file that cannot be read shows up as a missing or different
    // SMILES in the comparison and not as a message.
    std::string out = capture("obabel -i" + format + " '" + file.string() + "' -ocan -xn 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\t' || out.back() == ' '))
        out.pop_back();
    return out;
}

// The value of an SDfile data item, empty when there is none.
std::string dataItem(const std::string& sdf, const std::string& name)
{
    // The head has to match with its number and line end, so a longer item name or an item under
    // another number is not taken for it.
    const std::string head = "> 1 <" + name + ">\n";
    const std::string::size_type start = sdf.find(head);
    if (start == std::string::npos)
        return std::string();
    // Only the first line of the value is returned. If no line end follows, the length becomes
    // very large and substr stops at the end of the text.
    const std::string::size_type end = sdf.find('\n', start + head.size());
    return sdf.substr(start + head.size(), end - start - head.size());
}

// The first start tag of the element from position on whose attributes
// hold the attribute text; npos when there is none.
std::string::size_type findTag(const std::string& xml, const std::string& element, const std::string& attribute,
                               std::string::size_type position)
{
    // The space after the element name keeps longer names out: a search for "page" does not stop
    // at "<pages ".
    for (std::string::size_type at = xml.find("<" + element + " ", position); at != std::string::npos;
         at = xml.find("<" + element + " ", at + 1)) {
        const std::string tag = xml.substr(at, xml.find('>', at) - at);
        // The leading space keeps out attributes whose names merely end in the one wanted. The
        // caller passes the closing quote too, so id="1" does not match id="12".
        if (tag.find(" " + attribute) != std::string::npos)
            return at;
    }
    return std::string::npos;
}

// Output files without the times of writing: the digits of the MDL header
// lines that carry them are dropped.
std::string withoutTimes(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    std::string kept;
    while (std::getline(in, line)) {
        // Only the digits of the marked header lines go. All other lines keep their numbers, so
        // coordinates and counts are still compared.
        if (line.find("$MDL  REV") != std::string::npos || line.find("TalvoBat") != std::string::npos)
            line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; }),
                       line.end());
        kept += line + "\n";
    }
    return kept;
}

// Two benzene rings joined by the superatom CH2CH2, bonded at either end,
// and CO2Et on the far side of the first ring, as a qln document.
std::string bridgedRingsQln()
{
    // The molecule is built directly in the graph and then written as text. Atoms come first, then
    // the bonds between them, and each superatom after its atoms exist, since bonds and superatoms
    // refer to atoms by index.
    CT::MolCT ct;
    auto atom = [&](int element, float x, float y) {
        const int added = ct.addAtom();
        ct.setAtomElement(added, element);
        ct.setAtomXY(added, x, y);
        return added;
    };
    // Every bond gets type 1, and the order alone tells single from double. addBond returns a pair
    // whose first part is the new bond's index.
    auto bond = [&](int a, int b, int order) {
        const int added = ct.addBond(a, b).first;
        ct.setBondType(added, 1);
        ct.setBondOrder(added, order);
    };
    // Six carbons at steps of 60 degrees on a circle of radius 1.05. The side of a regular hexagon
    // equals its radius, so the ring bonds are 1.05 long too. Atom 0 is the rightmost and atom 3
    // the leftmost, which makes them the para positions used below.
    auto ring = [&](float centre) {
        std::vector<int> atoms;
        for (int i = 0; i < 6; ++i) {
            const float angle = 3.14159265f * static_cast<float>(i) / 3.0f;
            atoms.push_back(atom(6, centre + 1.05f * std::cos(angle), 1.05f * std::sin(angle)));
        }
        // The index modulo 6 joins the last atom to the first, and the orders alternate 2, 1, 2,
        // 1, 2, 1 round the ring.
        for (int i = 0; i < 6; ++i)
            bond(atoms[i], atoms[(i + 1) % 6], i % 2 == 0 ? 2 : 1);
        return atoms;
    };
    // The root atom carries the label, and the other atoms of the group become its children. The
    // root itself is not in the list.
    auto superatom = [&](int root, const std::vector<int>& children, const char* text) {
        for (int child : children)
            ct.addSuperatomChild(root, child);
        CT::FormattedLabel label;
        label.setSymbol(text);
        ct.setSuperatomFormattedLabel(root, label);
    };
    const std::vector<int> left = ring(0.0f);
    // The bridge lies on the x axis in steps of 1.05: ring atom at 1.05, c1 at 2.1, c2 at 3.15 and
    // the second ring's leftmost atom at 5.25 - 1.05 = 4.2.
    const int c1 = atom(6, 2.1f, 0.0f);
    const int c2 = atom(6, 3.15f, 0.0f);
    bond(left[0], c1, 1);
    bond(c1, c2, 1);
    const std::vector<int> right = ring(5.25f);
    bond(c2, right[3], 1);
    // The root c1 is bonded to the first ring, but the bond to the second ring starts at the child
    // c2. A connecting bond on a child is the case this molecule exists for.
    superatom(c1, {c2}, "CH2CH2");
    // The ester hangs on atom 3 of the first ring, at -1.05, opposite the bridge. It has a single
    // connecting bond, at its root.
    const int carbon = atom(6, -2.1f, 0.0f);
    const int oxo = atom(8, -2.625f, 0.909f);
    const int ether = atom(8, -2.625f, -0.909f);
    const int methylene = atom(6, -3.675f, -0.909f);
    const int methyl = atom(6, -4.2f, -1.818f);
    bond(left[3], carbon, 1);
    bond(carbon, oxo, 2);
    bond(carbon, ether, 1);
    bond(ether, methylene, 1);
    bond(methylene, methyl, 1);
    superatom(carbon, {oxo, ether, methylene, methyl}, "CO2Et");

    IO::Cml::CmlWriter writer;
    writer.setQuillonMode(true);
    std::ostringstream out;
    writer.setStream(out);
    writer.setMolCT(ct, true);
    // A failed write gives an empty string, which the caller has to check before it uses the
    // result.
    return writer.writeMolecule() ? out.str() : std::string();
}

// Each test writes a stream into the home folder, runs the program on it by name and then checks
// the exit status, the two output texts and the files written beside the stream. Runs within one
// test share the folder, so a test that looks for the absence of a file must first remove what an
// earlier run left.
class EngineProgramTest : public frametest::ProgramTreeTest {
protected:
    fs::path home() const { return mDir / "home"; }

    // Output files take their names from the stream, so the default "stream1" leads to
    // "stream1.sdf" and the like. A second call with the same name puts the new stream in the
    // place of the old one.
    fs::path stream(const std::string& description, const std::string& name = "stream1")
    {
        const fs::path path = home() / name;
        enginetest::makeStream(description, path);
        return path;
    }

    // The mode switch comes first, then the test's own options and the stream's name last.
    Result runEngine(const std::string& name, const std::vector<std::string>& options = {})
    {
        std::vector<std::string> args = {"--engine"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(name);
        return run(args);
    }

    // The complete error output of a run that ends without a reason line, so it can be compared as
    // a whole.
    static std::string errorBlock(const std::string& message, int status)
    {
        return "\nERROR: " + message + "\nExiting with an exit code of " + std::to_string(status) + "...\n";
    }

    // The reason's start for the stream "stream1" of the home folder.
    std::string streamReason(const std::string& rest) const { return (home() / "stream1").string() + ": " + rest; }

    // The error block alone, with a reason that begins with reasonStart.
    static void expectErrorBlock(const std::string& err, const std::string& message, const std::string& reasonStart,
                                 int status, const std::string& name)
    {
        const std::string head = "\nERROR: " + message + "\nReason: " + reasonStart;
        const std::string tail = "\nExiting with an exit code of " + std::to_string(status) + "...\n";
        EXPECT_EQ(0u, err.find(head)) << name << "\n" << err;
        // The tail has to be found exactly at the end, so nothing may follow the block.
        EXPECT_EQ(err.size() - tail.size(), err.find(tail)) << name << "\n" << err;
        // The four line ends are the one before ERROR, those after the message and the reason, and
        // the last one. A fifth would mean that something else was printed.
        EXPECT_EQ(4, std::count(err.begin(), err.end(), '\n')) << "nothing but the block: " << name << "\n" << err;
    }

    // Sanitizer reports from the program.
    static void expectClean(const Result& result, const std::string& name)
    {
        // Looks for the marks sanitizers leave in the error output. The exit status is checked by
        // the callers, since a report need not change it.
        EXPECT_EQ(std::string::npos, result.err.find("runtime error")) << name << result.err;
        EXPECT_EQ(std::string::npos, result.err.find("AddressSanitizer")) << name << result.err;
    }
};

} // namespace

TEST_F(EngineProgramTest, ObjectIsWrittenLikeARecognisedStructure)
{
    // The object is already a structure, so nothing has to be recognised in an image. The stream
    // holds this one object.
    stream(streamOf("doc.png", pageWith(std::string(R"("objects": [)") + kEthanolObject + "]")));
    const Result result = runEngine("stream1");
    ASSERT_EQ(0, result.status) << result.err;
    expectClean(result, "stream1");
    EXPECT_NE(std::string::npos, result.out.find("Loading document from '")) << result.out;
    EXPECT_NE(std::string::npos, result.out.find("stream1'...\nDocument loaded successfully\n")) << result.out;
    EXPECT_EQ(std::string::npos, result.out.find("Processing")) << result.out;
    EXPECT_NE(std::string::npos, result.out.find("stream1.sdf'\n")) << result.out;

    const std::string sdf = frametest::readFile(home() / "stream1.sdf");
    // Counts the record separators with a lambda called in place: one structure must give one
    // record.
    EXPECT_EQ(1u, [&] {
        size_t records = 0;
        for (std::string::size_type at = sdf.find("$$$$"); at != std::string::npos; at = sdf.find("$$$$", at + 1))
            ++records;
        return records;
    }()) << sdf;
    // The location names the stream and not the "doc.png" it came from. Only the file name is
    // compared, so the way the folder is written does not matter.
    const std::string location = dataItem(sdf, "DOCUMENT.LOCATION");
    EXPECT_EQ("stream1", fs::path(location).filename().string()) << sdf;
    // Numbers in the output count from 1: the page with id 0 is page 1, and the object with id 7
    // is object 1 because it is the first.
    EXPECT_EQ("1", dataItem(sdf, "PAGE.NUMBER")) << sdf;
    EXPECT_EQ("1", dataItem(sdf, "OBJECT.NUMBER")) << sdf;
    EXPECT_EQ("1", dataItem(sdf, "STRUCTURE.NUMBER")) << sdf;
    EXPECT_EQ("NO", dataItem(sdf, "FAULTY")) << sdf;
    // The structure comes from an object, so there must be no image number.
    // ImageMolfileIsWrittenOrTheTiffIsDecoded checks the opposite case.
    EXPECT_EQ(std::string::npos, sdf.find("<IMAGE.NUMBER>")) << sdf;
    EXPECT_EQ("CCO", smiles(home() / "stream1.sdf", "sdf"));
}

TEST_F(EngineProgramTest, EveryFormatHoldsTheObject)
{
    stream(streamOf("doc.png", pageWith(std::string(R"("objects": [)") + kEthanolObject + "]")));
    // One run writes all the formats, so they are checked against the same result.
    const Result result = runEngine("stream1", {"-f", "mol,inchi,cml,qln,rg,xml"});
    ASSERT_EQ(0, result.status) << result.err;
    expectClean(result, "stream1");

    // The mol, inchi and rg files hold one structure each and carry its number in their names. The
    // cml, qln and xml files take the name of the stream alone.
    EXPECT_EQ("CCO", smiles(home() / "stream1-structure1.mol", "mol"));
    EXPECT_EQ("CCO", smiles(home() / "stream1.cml", "cml"));
    const std::string inchi = frametest::readFile(home() / "stream1-structure1.inchi");
    // Only the beginning of the file is fixed. The line end belongs to the expected text, so a
    // longer InChI with the same start does not pass.
    EXPECT_EQ(0u, inchi.find("InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3\n")) << inchi;
    EXPECT_TRUE(fs::exists(home() / "stream1-structure1.rg"));

    // The qln file is read back with the library's own reader, which needs its stream and its
    // result list set before readMolecule is called.
    std::ifstream qln((home() / "stream1.qln").string(), std::ios::binary);
    std::list<CT::MolCT> read;
    IO::Cml::CmlReader reader;
    reader.setStream(qln);
    reader.setMolCTList(&read);
    ASSERT_TRUE(reader.readMolecule());
    ASSERT_EQ(1u, read.size());
    // The hydrogens are not atoms of their own: ethanol has two carbons and one oxygen, joined by
    // two bonds.
    EXPECT_EQ(3, read.front().atomCount());
    EXPECT_EQ(2, read.front().bondCount());

    const std::string xml = frametest::readFile(home() / "stream1.xml");
    const std::string::size_type page = findTag(xml, "page", "id=\"1\"", 0);
    ASSERT_NE(std::string::npos, page) << xml;
    // Ids in the XML are one higher than in the stream, so object 7 appears as 8 and page 0 as 1.
    // The search starts at the page's tag, so an object before it is not accepted.
    const std::string::size_type object = findTag(xml, "object", "id=\"8\"", page);
    ASSERT_NE(std::string::npos, object) << xml;
    const std::string::size_type structure = xml.find("<structure ", object);
    EXPECT_NE(std::string::npos, structure) << xml;
    // The search goes on one character after the first structure, so npos here means that there is
    // just one.
    EXPECT_EQ(std::string::npos, xml.find("<structure ", structure + 1)) << xml;
}

TEST_F(EngineProgramTest, RawAndCompressedRegionsGiveTheSameFiles)
{
    // The square from 90 to 160 encloses the object's box from 100 to 150, so the object stays
    // selected.
    const std::string region = R"("polygons": [[[90, 90], [160, 90], [160, 160], [90, 160]]])";
    const std::string objects = std::string(R"("objects": [)") + kEthanolObject + "]";
    // Filled in the order SDF and XML of the raw run, then SDF and XML of the compressed one.
    // Hence 0 is compared with 2 and 1 with 3.
    std::vector<std::string> files;
    for (const char* stored : {"", R"(, "compress": true)"}) {
        // Both runs use the same stream name, because the output names its source. The files are
        // read before the next run writes over them.
        stream(streamOf("doc.pdf", pageWith(objects + R"(, "regions": {)" + region + stored + "}")));
        const Result result = runEngine("stream1", {"-f", "sdf,xml"});
        ASSERT_EQ(0, result.status) << result.err;
        files.push_back(withoutTimes(frametest::readFile(home() / "stream1.sdf")));
        files.push_back(withoutTimes(frametest::readFile(home() / "stream1.xml")));
    }
    // Makes sure the object was written at all: two outputs that both lack it would be equal too.
    EXPECT_NE(std::string::npos, files[0].find("<OBJECT.NUMBER>")) << files[0];
    EXPECT_EQ(files[0], files[2]);
    EXPECT_EQ(files[1], files[3]);
}

// The loader's failures as the user meets them: an exit status, one error block and no output
// file. The reasons in detail are checked in the loader's own tests.
TEST_F(EngineProgramTest, BrokenStreamsEndTheRunAtOnce)
{
    const std::string cannotRead = "Cannot read the input file";
    struct Case {
        const char* name;
        std::string description;
        std::string message;
        int status;
        std::string reason; // how the reason line starts; none when empty
    };
    // The offsets match those of the loader tests, since the source is again "doc.pdf" and the
    // size of the page does not change the length of its record.
    const Case cases[] = {
        {"compressed regions one byte short",
         streamOf("doc.pdf", pageWith(R"("regions": {"polygons": [[[0, 0], [9, 0], [9, 9]]], "compress": true,
                                          "extra_declared": 1})")),
         cannotRead, 74, "page record 1, the selected-regions buffer at byte 51: its "},
        {"no pages", streamOf("doc.pdf", ""), "The input file is empty", 65, ""},
        {"cut inside a page record", R"({"source": "doc.pdf", "truncate_after": 30, "pages": [)" + pageWith("") + "]}",
         cannotRead, 74, "the page count at byte 11: "},
        {"TIFF size of -5", streamOf("doc.pdf", pageWith(R"("images": [{"tiff_size": -5}])")), cannotRead, 74,
         "page record 1, image entry 1, the TIFF file at byte 39: its size -5 is negative"},
        {"buffer of 2^40 bytes",
         streamOf("doc.pdf", pageWith(R"("text": {"hex": "00", "declared_size": 1099511627776,
                                       "stored_size": 1099511627776})")),
         cannotRead, 74, "page record 1, the text buffer at byte 59: its 1099511627776 bytes run past"},
    };
    for (const Case& c : cases) {
        stream(c.description);
        const Result result = runEngine("stream1");
        EXPECT_EQ(c.status, result.status) << c.name;
        // Without a reason, the whole error output is known and compared exactly. With one, only
        // its beginning is fixed, so the block is checked from both ends.
        if (c.reason.empty())
            EXPECT_EQ(errorBlock(c.message, c.status), result.err) << c.name;
        else
            expectErrorBlock(result.err, c.message, streamReason(c.reason), c.status, c.name);
        // The run must stop before it reports the document as loaded, and nothing may have been
        // written for the part that was read.
        EXPECT_EQ(std::string::npos, result.out.find("Document loaded successfully")) << c.name;
        EXPECT_FALSE(fs::exists(home() / "stream1.sdf")) << c.name;
    }
}

namespace {

// A structured-text buffer behind an int32 page id, written as hex: one
// block per line of words, each character 10 x 12 units. A word's count
// can claim more characters than it holds.
class TextBufferHex {
public:
    // The value's bytes are taken as they lie in memory, so on a little-endian machine 2 becomes
    // "0200". Each call returns the object, which lets a buffer be written as one chain in the
    // order of its fields.
    TextBufferHex& i16(int16_t v) { return raw(&v, 2); }
    TextBufferHex& i32(int32_t v) { return raw(&v, 4); }
    TextBufferHex& box(float x0, float y0, float x1, float y1)
    {
        for (float v : {x0, y0, x1, y1})
            raw(&v, 4);
        return *this;
    }
    // The word's box is written with x before the loop moves x on from character to character.
    // "apg" at x = 180 gets the box from 180 to 210, then three characters of width 10. The
    // claimed count is written as given and never compared with the text, which is what makes a
    // false count possible.
    TextBufferHex& word(const std::string& text, float x, float y, int16_t claimed)
    {
        box(x, y, x + 10 * text.size(), y + 12).i16(claimed);
        for (char c : text) {
            box(x, y, x + 10, y + 12).i16(1);
            raw(&c, 1);
            x += 10;
        }
        return *this;
    }
    const std::string& hex() const { return mHex; }

private:
    // Appends n bytes as two hex digits each, the high half first, so the byte 0x41 becomes "41".
    TextBufferHex& raw(const void* v, size_t n)
    {
        static const char digits[] = "0123456789abcdef";
        for (size_t i = 0; i < n; ++i) {
            const unsigned char byte = static_cast<const unsigned char*>(v)[i];
            mHex += digits[byte >> 4];
            mHex += digits[byte & 15];
        }
        return *this;
    }
    std::string mHex;
};

// The lines "Benzene apg" and "Toluene 12 mg"; the second word of the first
// line claims claimedChars characters when that is not -1.
std::string twoLines(int16_t claimedChars = -1)
{
    const std::vector<std::vector<std::string>> lines = {{"Benzene", "apg"}, {"Toluene", "12", "mg"}};
    TextBufferHex b;
    // Two blocks, one for each line. Every block holds one line with the same box as the block,
    // followed by the line's word count and its words.
    b.i32(0).i16(2);
    float y = 100;
    for (const std::vector<std::string>& words : lines) {
        b.box(100, y, 300, y + 12).i16(1).box(100, y, 300, y + 12).i16(static_cast<int16_t>(words.size()));
        // A word takes 10 units a character and a gap of 10 follows. "Benzene" runs from 100 to
        // 170, so "apg" starts at 180. The next line lies 40 units further, at y = 140.
        float x = 100;
        for (size_t i = 0; i < words.size(); ++i) {
            // The false count goes to the second word of the line at y = 100. The comparison is
            // exact because y starts at 100 and moves by 40, all of which a float holds exactly.
            const bool claims = claimedChars >= 0 && y == 100 && i == 1;
            b.word(words[i], x, y, claims ? claimedChars : static_cast<int16_t>(words[i].size()));
            x += 10 * words[i].size() + 10;
        }
        y += 40;
    }
    return b.hex();
}

} // namespace

// Text that contradicts its own counts ends the run, unlike text past the inflate budget, which is
// left out with a warning.
TEST_F(EngineProgramTest, TextBuffersAreReadWholeOrTheRunEnds)
{
    // Six bytes in all: a page id and a block count of -1, which must be refused and not taken as
    // a huge or an empty list.
    TextBufferHex negative;
    negative.i32(0).i16(-1);
    struct Case {
        const char* name;
        std::string hex;
        int status;
    };
    const Case cases[] = {
        {"two lines of words", twoLines(), 0},
        {"a word claiming 40 characters, holding 3", twoLines(40), 74},
        {"a block count of -1", negative.hex(), 74},
    };
    for (const Case& c : cases) {
        stream(streamOf("doc.pdf", pageWith(R"("text": {"hex": ")" + c.hex + R"("})")));
        const Result result = runEngine("stream1");
        EXPECT_EQ(c.status, result.status) << c.name;
        EXPECT_EQ(std::string::npos, result.err.find("AddressSanitizer")) << c.name << result.err;
        EXPECT_EQ(std::string::npos, result.err.find("runtime error")) << c.name << result.err;
        if (c.status == 0) {
            EXPECT_NE(std::string::npos, result.out.find("Document loaded successfully")) << c.name;
            // Text alone contains no structure, so a good buffer ends in this warning with status
            // 0. The absence of "text buffer" then shows that the buffer itself was not complained
            // about.
            EXPECT_NE(std::string::npos, result.err.find("WARNING: No structure has been saved\n")) << result.err;
            EXPECT_EQ(std::string::npos, result.err.find("text buffer")) << c.name << result.err;
        } else {
            // The byte is 59 because the regions before the text are empty and take up just their
            // 8-byte size.
            expectErrorBlock(result.err, "Cannot read the input file",
                             streamReason("page record 1, the text buffer at byte 59: its "), c.status, c.name);
            EXPECT_EQ(std::string::npos, result.out.find("Document loaded successfully")) << c.name;
        }
    }
}

// As for text, the count has to agree with the records that follow, or the run ends. A coordinate
// that is not a number does not break the buffer's structure and is let through.
TEST_F(EngineProgramTest, VectorBuffersAreReadWholeOrTheRunEnds)
{
    struct Case {
        const char* name;
        std::string hex;
        int status;
    };
    // Two primitives: a line (0, 0)-(10, 10) and a point (10, 10).
    const std::string two = "00"
                            "02000000"
                            "00000000"
                            "00000000"
                            "00002041"
                            "00002041"
                            "00"
                            "01000000"
                            "00002041"
                            "00002041";
    // The count e8030000 is 1000 in little-endian order, with records for two behind it. The bytes
    // 0000c07f are a float NaN. That case brings its own count and two complete primitives, so
    // every byte of it can be read.
    const Case cases[] = {
        {"a count of 2", "02000000" + two, 0},
        {"a count of 1000 holding 2", "e8030000" + two, 74},
        {"a coordinate that is not a number",
         "020000000002000000" "0000c07f" "00000000000020410000204100" "02000000" "0000000000000000"
         "0000204100002041",
         0},
    };
    for (const Case& c : cases) {
        stream(streamOf("doc.pdf", pageWith(R"("vectors": {"hex": ")" + c.hex + R"("})")));
        const Result result = runEngine("stream1");
        EXPECT_EQ(c.status, result.status) << c.name << result.err;
        EXPECT_EQ(std::string::npos, result.err.find("AddressSanitizer")) << c.name << result.err;
        EXPECT_EQ(std::string::npos, result.err.find("runtime error")) << c.name << result.err;
        if (c.status == 0) {
            EXPECT_NE(std::string::npos, result.out.find("Document loaded successfully")) << c.name;
            EXPECT_EQ(std::string::npos, result.err.find("vector-graphics buffer")) << c.name << result.err;
        } else {
            // The byte is 67: the empty regions and the empty text each take up 8 bytes before the
            // vector buffer's two sizes.
            expectErrorBlock(result.err, "Cannot read the input file",
                             streamReason("page record 1, the vector-graphics buffer at byte 67: its "), c.status,
                             c.name);
        }
    }
}

TEST_F(EngineProgramTest, ObjectsOutsideTheRegionsAreLeftOut)
{
    const std::string objects = std::string(R"("objects": [)") + kEthanolObject + "]";
    // The square from 400 to 500 does not touch the object's box from 100 to 150, so nothing on
    // the page is selected.
    const std::string farRegion = R"("regions": {"polygons": [[[400, 400], [500, 400], [500, 500], [400, 500]]]})";
    stream(streamOf("doc.pdf", pageWith(objects + ", " + farRegion)));
    Result result = runEngine("stream1");
    EXPECT_EQ(0, result.status) << result.err;
    // The selection's workings are no output of the program.
    for (const char* line : {"handleMolecule", "Mol mapping", "NOT SELECTED", "Selection area", "perc:"})
        EXPECT_EQ(std::string::npos, result.out.find(line)) << line << "\n" << result.out;
    // A page with nothing selected is no error: the status is 0, a warning says that nothing was
    // saved, and no empty SDF file is left behind.
    EXPECT_NE(std::string::npos, result.err.find("WARNING: No structure has been saved\n")) << result.err;
    EXPECT_FALSE(fs::exists(home() / "stream1.sdf"));

    // Around the object, bent or with its atoms on a line.
    for (const char* file : {"ethanol.cml", "ethanol-line.cml"}) {
        const std::string object = std::string(R"("objects": [{"kind": 3, "file": ")") + file +
                                   R"(", "id": 7, "placement": [100, 100, 50, 50]}])";
        const std::string region = R"("regions": {"polygons": [[[90, 90], [160, 90], [160, 160], [90, 160]]]})";
        // The same region is used for both files, so the shape of the molecule is the one thing
        // that changes. Atoms on a line leave a box without height or width, and it must still
        // count as inside.
        stream(streamOf("doc.pdf", pageWith(object + ", " + region)));
        result = runEngine("stream1");
        EXPECT_EQ(0, result.status) << file << result.err;
        expectClean(result, file);
        EXPECT_EQ(std::string::npos, result.out.find("NOT SELECTED")) << file << result.out;
        EXPECT_EQ("CCO", smiles(home() / "stream1.sdf", "sdf")) << file;
        // Removed so that the next pass cannot read this pass's result and take it for its own.
        fs::remove(home() / "stream1.sdf");
    }
}

TEST_F(EngineProgramTest, RegionReachingFarBeyondThePageKeepsTheRunSmall)
{
    // One corner at the largest y: a raster of the whole polygon would hold
    // a rectangle for each of half a billion scan lines.
    const std::string objects = std::string(R"("objects": [)") + kEthanolObject + "]";
    // 2147483647 is the largest 32-bit int, so scaling or adding to it in int arithmetic would
    // overflow. The check for "runtime error" below would show that in a build that reports it.
    // The polygon still contains the object.
    const std::string region =
        R"("regions": {"polygons": [[[0, 0], [1200, 0], [1200, 1200], [0, 2147483647]]], "compress": true})";
    stream(streamOf("doc.pdf", pageWith(objects + ", " + region)));
    const limitstest::MeasuredRun run =
        limitstest::runMeasured(mProgram, home(), mDir, {"--engine", "stream1"}, 120,
                                {{"ASAN_OPTIONS", limitstest::withoutQuarantine()}});
    // Checked first, because a run that was killed has no status, output or peak that mean
    // anything.
    ASSERT_FALSE(run.killed);
    EXPECT_EQ(0, run.result.status) << run.result.err;
    EXPECT_EQ(std::string::npos, run.result.err.find("runtime error")) << run.result.err;
    EXPECT_EQ(std::string::npos, run.result.err.find("AddressSanitizer")) << run.result.err;
    // The peak is in kilobytes, so the limit is 500 MiB.
    EXPECT_LT(run.peakResidentKb, 500 * 1024);
    EXPECT_EQ(std::string::npos, run.result.out.find("NOT SELECTED")) << run.result.out;
    // The low memory use must not come from dropping the region or the object: the structure is
    // still selected and written.
    EXPECT_EQ("CCO", smiles(home() / "stream1.sdf", "sdf"));
}

// With a readable molfile, the image's structure is taken from it. With a broken one, the TIFF is
// decoded instead, and the blank picture gives no structure.
TEST_F(EngineProgramTest, ImageMolfileIsWrittenOrTheTiffIsDecoded)
{
    struct Case {
        const char* molfile;
        bool saved;
    };
    // The order matters little to the program but the first case leaves an SDF file, which is
    // removed before the second looks for none.
    for (const Case& c : {Case{"ethanol.mol", true}, Case{"broken.mol", false}}) {
        stream(streamOf("doc.png", pageWith(std::string(R"("images": [{"tiff": "blank.tif", "id": 0,
                                        "placement": [10, 10, 16, 12], "molfile": ")") + c.molfile + "\"}]")));
        const Result result = runEngine("stream1");
        EXPECT_EQ(0, result.status) << c.molfile << result.err;
        expectClean(result, c.molfile);
        const fs::path sdfPath = home() / "stream1.sdf";
        if (c.saved) {
            const std::string sdf = frametest::readFile(sdfPath);
            // The image with id 0 is image 1 in the output, counted from 1 like the pages and
            // objects.
            EXPECT_EQ("1", dataItem(sdf, "IMAGE.NUMBER")) << sdf;
            EXPECT_EQ("NO", dataItem(sdf, "FAULTY")) << sdf;
            EXPECT_EQ("CCO", smiles(sdfPath, "sdf"));
            fs::remove(sdfPath);
        } else {
            EXPECT_FALSE(fs::exists(sdfPath)) << c.molfile;
            EXPECT_NE(std::string::npos, result.err.find("WARNING: No structure has been saved\n")) << result.err;
        }
        const fs::path tmp = workDir() / "tmp";
        // Whichever way the image was handled, no temporary file may be left: the folder is either
        // missing or empty.
        EXPECT_TRUE(!fs::exists(tmp) || fs::is_empty(tmp)) << c.molfile;
    }
}

TEST_F(EngineProgramTest, CdxFileIsNamedAsItsMolfileAndReadsBack)
{
    stream(streamOf("doc.png", pageWith(std::string(R"("objects": [)") + kEthanolObject + "]")));
    const fs::path tools = fs::path(TALVO_SOURCE_DIR) / "tests" / "tools" / "cdx";
    const fs::path cdx = home() / "stream1-structure1.cdx";
    struct Case {
        std::vector<std::string> options;
        std::string bondLength;
    };
    // The second case adds a style and expects a given bond length in the file. An empty bond
    // length means that the property is not checked.
    const Case cases[] = {{{"-f", "cdx"}, ""}, {{"-f", "cdx", "--chemdraw-style=19"}, "1114112"}};
    for (const Case& c : cases) {
        // Both cases write the same file name, so the old file is removed. Otherwise the second
        // case could pass on the first one's output.
        fs::remove(cdx);
        const Result result = runEngine("stream1", c.options);
        ASSERT_EQ(0, result.status) << result.err;
        expectClean(result, "stream1");
        EXPECT_NE(std::string::npos, result.out.find("stream1-structure1.cdx'\n")) << result.out;
        ASSERT_TRUE(fs::exists(cdx));

        // The peer's molfile, mended for its two reading habits, is ethanol.
        const fs::path peer = home() / "peer.mol";
        // A second program reads the CDX file and writes it as a molfile. Its messages are
        // discarded, and the comparison below decides whether the reading worked.
        capture("obabel -icdx '" + cdx.string() + "' -omol -O '" + peer.string() + "' 2>/dev/null");
        // Starts at -1, so a status that is never filled in counts as a failure.
        int status = -1;
        const std::string compared = capture("/usr/bin/python3 '" + (tools / "peer_check.py").string() + "' '" +
                                                 (enginetest::dataDir() / "ethanol.mol").string() + "' '" +
                                                 peer.string() + "'",
                                             &status);
        EXPECT_EQ(0, status) << compared;

        if (!c.bondLength.empty()) {
            const std::string dump =
                capture("/usr/bin/python3 '" + (tools / "cdx_dump.py").string() + "' '" + cdx.string() + "'");
            EXPECT_NE(std::string::npos, dump.find("prop BondLength len=4 " + c.bondLength + "\n")) << dump;
        }
    }
}

// A qln object whose superatoms hold the connecting bonds at both ends is
// read whole: nothing of it counts as unrecognised.
TEST_F(EngineProgramTest, QlnWithBridgingSuperatomIsNotFaulty)
{
    const std::string qln = bridgedRingsQln();
    // bridgedRingsQln returns an empty string when the writer fails. Stopping here keeps that
    // apart from a fault in reading.
    ASSERT_FALSE(qln.empty());
    const fs::path file = home() / "bridged.qln";
    {
        // The inner block closes the file, so its content is on disk before the stream is made
        // from it.
        std::ofstream out(file.string(), std::ios::binary);
        out << qln;
    }
    stream(streamOf("doc.png", pageWith(R"("objects": [{"kind": 3, "file": ")" + file.string() +
                                        R"(", "id": 7, "placement": [100, 100, 50, 50]}])")));
    const Result result = runEngine("stream1");
    ASSERT_EQ(0, result.status) << result.err;
    expectClean(result, "stream1");

    const std::string sdf = frametest::readFile(home() / "stream1.sdf");
    // If either connecting bond of the bridge were lost, the structure would not be whole. The
    // flag and the SMILES below check this in two separate ways.
    EXPECT_EQ("NO", dataItem(sdf, "FAULTY")) << sdf;
    // The expected structure goes through the same tool as the result, so both come out in the
    // same canonical form and the order of the atoms does not matter. The result's line is cut at
    // the first blank, as smiles() strips the blanks at its end.
    const std::string expected = capture("obabel -:'CCOC(=O)c1ccc(CCc2ccccc2)cc1' -ocan 2>/dev/null");
    EXPECT_EQ(expected.substr(0, expected.find_first_of("\t\n ")), smiles(home() / "stream1.sdf", "sdf")) << sdf;
}

TEST_F(EngineProgramTest, RefusedQlnObjectIsNamedInAWarning)
{
    const fs::path file = home() / "broken.qln";
    // The text stops in the middle of an attribute, so it cannot be read as XML.
    frametest::writeFile(file, "<cml><molecule><atomArray><atom id=");
    stream(streamOf("doc.png", pageWith(R"("objects": [{"kind": 3, "file": ")" + file.string() +
                                        R"(", "id": 7, "placement": [100, 100, 50, 50]}])")));
    const Result result = runEngine("stream1");
    // A broken object does not end the run, unlike a broken buffer of the stream. It is left out,
    // named by its position on the page and not by its id 7, and the run ends with status 0.
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_NE(std::string::npos,
              result.err.find("WARNING: Object 1 on page 1: the CML structure cannot be read; the object is left out\n"))
        << result.err;
    EXPECT_NE(std::string::npos, result.err.find("WARNING: No structure has been saved\n")) << result.err;
}

namespace {

// A stream of pages whose text buffers each hold zlibStream, declared to
// inflate to size bytes.
std::string inflatingPages(int count, const fs::path& zlibStream, uint64_t size)
{
    // The file already holds compressed data, so it goes in as it is, without "compress", and
    // declared_size states the size it inflates to. All pages use the same file.
    std::string pages;
    for (int i = 0; i < count; ++i)
        pages += std::string(i ? ", " : "") + R"({"id": )" + std::to_string(i) +
                 R"(, "width": 595, "height": 842, "text": {"file": ")" + zlibStream.string() +
                 R"(", "declared_size": )" + std::to_string(size) + "}}";
    return R"({"source": "doc.pdf", "pages": [)" + pages + "]}";
}

// The budget named here is the one the program runs with when nothing sets another: 536870912
// bytes, which is 512 MiB.
std::string budgetWarnings(uint64_t size)
{
    return ": it inflates to " + std::to_string(size) +
           " bytes, past the inflate budget of 536870912 bytes of the document\n";
}

// Counts occurrences that do not overlap, moving on by the length of the part. The part must not
// be empty, or the search would stay in one place for ever.
size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

} // namespace

TEST_F(EngineProgramTest, InflateBudgetBoundsTheDocumentAndTheRunGoesOn)
{
    const uint64_t gib = 1ULL << 30;
    const uint64_t mib64 = 64ULL << 20;
    const fs::path bomb = home() / "zeros-1g.z";
    const fs::path piece = home() / "zeros-64m.z";
    const fs::path maker = fs::path(TALVO_SOURCE_DIR) / "tests" / "data" / "engine" / "make_zero_buffer.py";
    // The compressed files are made at run time by a script. They are small on disk but inflate to
    // 1 GiB and 64 MiB.
    limitstest::runScript(maker, {std::to_string(gib), bomb.string()});
    limitstest::runScript(maker, {std::to_string(mib64), piece.string()});
    ASSERT_LT(fs::file_size(bomb), 1100000u); // 1 GiB from about 1 MB, within the ratio

    struct Case {
        const char* name;
        std::string description;
        uint64_t size;
        size_t pastBudget;
        long peakKb;
    };
    // Eight times 64 MiB is exactly 512 MiB, and a total equal to the budget is still admitted, so
    // two of the ten pages are refused. The limits are in kilobytes: 1 GiB for the first case,
    // where inflating a single buffer would already pass it, and 400 MiB for the second, which is
    // less than the admitted buffers together.
    const Case cases[] = {
        // Every buffer alone is past the budget: none is inflated.
        {"20 pages of 1 GiB each", inflatingPages(20, bomb, gib), gib, 20, 1024 * 1024},
        // Eight fill the budget and are freed once read; the last two are
        // past it. Kept buffers would take 512 MiB.
        {"10 pages of 64 MiB each", inflatingPages(10, piece, mib64), mib64, 2, 400 * 1024},
    };
    for (const Case& c : cases) {
        stream(c.description);
        const limitstest::MeasuredRun run =
            limitstest::runMeasured(mProgram, home(), mDir, {"--engine", "stream1"}, 300,
                                    {{"ASAN_OPTIONS", limitstest::withoutQuarantine()}});
        ASSERT_FALSE(run.killed) << c.name;
        EXPECT_EQ(std::string::npos, run.result.err.find("runtime error")) << c.name << run.result.err;
        EXPECT_EQ(std::string::npos, run.result.err.find("AddressSanitizer")) << c.name << run.result.err;
        // The size is part of the text searched for, so the count covers refusals of this case's
        // buffers alone.
        EXPECT_EQ(c.pastBudget, countOf(run.result.err, budgetWarnings(c.size))) << c.name << run.result.err;
        EXPECT_EQ(c.pastBudget, countOf(run.result.err, " goes on without its text: the text buffer at byte "))
            << c.name;
        // One line a buffer left out, and no other but the run's own.
        EXPECT_EQ(c.pastBudget, countOf(run.result.err, "WARNING: ") -
                                    countOf(run.result.err, "WARNING: No structure has been saved"))
            << c.name << run.result.err;
        // Each page past the budget goes on without its text: all load.
        EXPECT_NE(std::string::npos, run.result.out.find("Document loaded successfully")) << c.name;
        // Going past the budget is not an error for text: the run prints warnings and comes to its
        // normal end.
        EXPECT_EQ(std::string::npos, run.result.err.find("ERROR: ")) << c.name << run.result.err;
        EXPECT_LT(run.peakResidentKb, c.peakKb) << c.name;
    }
}

TEST_F(EngineProgramTest, MaximumTimeoutEndsALongLoadOnTimeAndLeavesNoOutput)
{
    // Twenty pages, each with a compressed vector buffer of a million
    // lines: 420 MB inflated, within the budget, and a long load.
    const fs::path folder = home() / "inputs";
    fs::create_directories(folder);
    const fs::path lines = home() / "lines.z";
    const int count = 1000000;
    limitstest::runScript(fs::path(TALVO_SOURCE_DIR) / "tests" / "data" / "engine" / "make_primitive_buffer.py",
                          {std::to_string(count), lines.string()});
    std::string pages;
    // Each buffer is 4 bytes of count and 21 for each line (1 + 4 + 16), so 21000004 bytes. Twenty
    // of them make 420000080, which stays below the budget of 536870912, and none is refused.
    for (int i = 0; i < 20; ++i)
        pages += std::string(i ? ", " : "") + R"({"id": )" + std::to_string(i) +
                 R"(, "width": 595, "height": 842, "vectors": {"file": ")" + lines.string() +
                 R"(", "declared_size": )" + std::to_string(4 + 21 * count) + "}}";
    // makeStream is called directly because stream() would write into the home folder itself.
    enginetest::makeStream(R"({"source": "doc.pdf", "pages": [)" + pages + "]}", folder / "stream1");
    // Taken after the stream is written and before the program starts, so it is the state the run
    // must leave unchanged.
    const std::vector<std::string> inputs = limitstest::filesIn(folder);

    const std::vector<std::string> args = {"--engine", "--maximum-timeout=2s", (folder / "stream1").string()};
    // The last argument is a text to wait for in the output. The time at which it appears is kept
    // in startSeconds and separates the start-up from the load.
    const limitstest::MeasuredRun run =
        limitstest::runMeasured(mProgram, home(), mDir, args, 120, {}, "Loading document from");
    ASSERT_FALSE(run.killed);
    EXPECT_EQ(30, run.result.status) << run.result.err;
    // The whole error output is compared: the timeout must not be mixed with warnings or with an
    // error from the load it interrupted.
    EXPECT_EQ("\nERROR: Maximum timeout exceeded\nExiting with an exit code of 30...\n", run.result.err);
    // The start time is below 0 when the awaited text never appeared, and the difference below
    // would then mean nothing.
    ASSERT_GE(run.startSeconds, 0) << run.result.out;
    // Within 3 s of the batch run's start (the sanitised start-up before it
    // is not the timeout's).
    EXPECT_LT(run.seconds - run.startSeconds, 3.0) << run.seconds;
    // The run was still loading when it ended. If this line had been printed, the timeout would
    // have struck in a later step and the test would not cover the load.
    EXPECT_EQ(std::string::npos, run.result.out.find("Document loaded successfully"));
    EXPECT_EQ(inputs, limitstest::filesIn(folder)); // nothing written, nothing half written
}
