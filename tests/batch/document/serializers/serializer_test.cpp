// Result writing on hand-built documents: file naming, the molecule
// collection, the document molecule, the written formats read back by other
// readers, and the failures that must not leave a file behind.

#include "../document_test_support.h"
#include "batch/document/extraction/DocumentDataExtractor.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/document/model/MappingStores.h"
#include "batch/document/serializers/BaseDocumentSeralizer.h"
#include "batch/document/serializers/DocumentSeralizer.h"
#include "batch/document/serializers/FormatDocumentSeralizers.h"
#include "batch/document/serializers/XmlDocumentSeralizer.h"
#include "batch/settings/AppReporterFactory.h"
#include "molgraph/formats/BaseStreamer.h"
#include "molgraph/mdl/MdlFormat.h"
#include "utility/BaseSingletonFactory.h"
#include "utility/Exceptions.h"
#include "xml/XmlBase.h"
#include "xml/XmlFactories.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

using Talvo::Document::Document;
using Talvo::Document::DocumentManager;
using Talvo::Document::Page;
using Talvo::Io::SeralizedMolCT;

namespace {

// Absolute path, because the tests check this very file for existence and skip themselves when it
// is absent, without searching PATH.
const char *const kObabel = "/usr/bin/obabel";

// Binary mode keeps line endings exactly as written, so checks for "\n" see the real bytes. A file
// that cannot be opened reads as an empty string.
std::string readText(const fs::path &path)
{
    std::ifstream in(path.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Standard output of a shell command; empty when it fails.
std::string run(const std::string &command)
{
    std::string out;
    // The command goes through the shell, so callers put file paths in single quotes and send
    // error output to /dev/null themselves.
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t count = 0;
        // fread returns the number of bytes it got, and only that many are appended. The buffer
        // therefore needs no terminator, and a short last block adds no stale bytes.
        while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.append(buffer, count);
        // The exit status is not looked at; callers judge a command by the text it printed.
        pclose(pipe);
    }
    return out;
}

// Without a newline, find returns npos and substr then yields the whole text, so a single
// unterminated line works too.
std::string firstLine(const std::string &text)
{
    return text.substr(0, text.find('\n'));
}

// The search resumes one character after the last hit, so overlapping matches count as well: "aa"
// occurs twice in "aaa". An empty part must not be passed, since it matches at every position.
int countOf(const std::string &text, const std::string &part)
{
    int count = 0;
    for (std::string::size_type at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Returns bare names, not paths, and lists folders along with files. The set makes comparisons
// independent of the order in which the file system reports entries. A folder that does not exist
// makes the iterator throw.
std::set<std::string> filesIn(const fs::path &folder)
{
    std::set<std::string> names;
    for (fs::directory_iterator it(folder), end; it != end; ++it)
        names.insert(it->path().filename().string());
    return names;
}

// A chain of carbons ending in an oxygen, drawn inside the bounds.
CT::InterpretedMolCT &addMolecule(Page *page, float x, float y, float width, float height, int carbons = 2)
{
    // The molecules sit in a std::list, so the returned reference stays valid when later calls
    // append more molecules to the same page.
    std::list<CT::InterpretedMolCT> &molecules = page->getPageExtractionDataHolder()->getMolecules();
    molecules.emplace_back();
    CT::InterpretedMolCT &molecule = molecules.back();
    // Atom ids start at 1, which the literal ids in addGenericMolecule also rely on. The -1 start
    // value therefore marks the first atom, which has no predecessor to bond to.
    int previous = -1;
    // The loop includes its upper bound, so a chain has carbons + 1 atoms and as many bonds as
    // carbons. The default of 2 gives C-C-O with 3 atoms and 2 bonds. The parameter must be at
    // least 1, because it also divides the width.
    for (int i = 0; i <= carbons; ++i) {
        const int atom = molecule.addAtom();
        molecule.setAtomElement(atom, i == carbons ? 8 : 6);
        // Atoms are spread evenly along the middle of the box, with y negated against the bounds.
        // For the box (10, 10, 100, 50) the x values are 10, 60 and 110, and y is -35 for all
        // three atoms.
        molecule.setAtomXY(atom, x + width * static_cast<float>(i) / static_cast<float>(carbons), -(y + height / 2));
        if (previous > 0) {
            const int bond = molecule.addBond(previous, atom).first;
            molecule.setBondType(bond, 1);
            molecule.setBondOrder(bond, 1);
        }
        previous = atom;
    }
    // The bounds are set by hand and keep y positive, unlike the atoms. The position and size
    // checks in the tests are computed from this box.
    molecule.setBounds(Graphics::Primitives::Rectangle<float>(x, y, width, height));
    return molecule;
}

// C-C-O at (10, 10) with an R1 on the first carbon; R1 is methyl or ethyl.
void addGenericMolecule(Page *page)
{
    CT::InterpretedMolCT &generic = addMolecule(page, 10, 10, 100, 50);
    generic.getGenericDescriptor().addRgroupLabel("R1");
    // The R-group atom becomes atom 4. An unenumerated structure thus counts 4 atoms, and
    // replacing this atom gives 3 + 1 = 4 with methyl or 3 + 2 = 5 with ethyl.
    const int rgroupAtom = generic.addAtom();
    generic.setAtomElement(rgroupAtom, 6);
    generic.setAtomXY(rgroupAtom, 10, -10);
    const int bond = generic.addBond(1, rgroupAtom).first;
    generic.setBondType(bond, 1);
    generic.setBondOrder(bond, 1);
    generic.setAtomRgroupId(rgroupAtom, 1, true);
    CT::MolCT methyl;
    methyl.setAtomElement(methyl.addAtom(), 6);
    CT::MolCT ethyl;
    ethyl.setAtomElement(ethyl.addAtom(), 6);
    ethyl.setAtomElement(ethyl.addAtom(), 6);
    const int ethylBond = ethyl.addBond(1, 2).first;
    ethyl.setBondType(ethylBond, 1);
    ethyl.setBondOrder(ethylBond, 1);
    // Both substituents go to R-group 1, the same number the atom was given above. The order
    // matters: methyl becomes enumeration 1 and ethyl enumeration 2 in the expected records.
    generic.addRgroupSubstitution(1, &methyl, CT::RgroupConnectionType());
    generic.addRgroupSubstitution(1, &ethyl, CT::RgroupConnectionType());
}

// Fetches the current property, changes two flags and sets it back, so anything else it holds is
// carried along.
void markMolecule(CT::InterpretedMolCT &molecule, bool rejected, bool insideTable)
{
    CT::MoleculeInterpretedPropertyType store = molecule.getMoleculeInterpretedProperty();
    store->mRejected = rejected;
    store->mInsideTable = insideTable;
    molecule.setMoleculeInterpretedProperty(store);
}

// Fixture whose helpers build documents in the shared DocumentManager and write them through the
// shared serializer factory. Both are process-wide singletons, so a test sees the documents of its
// own run only because TearDown destroys them.
class SerializerTest : public doctest::OptionsTest {
protected:
    // Without these calls the next test in the same process would meet this test's documents and
    // serializers. The base class cleans up last, once the singletons are gone.
    void TearDown() override
    {
        Utility::BaseSingletonFactory<DocumentManager>::destroy();
        Talvo::Io::DocumentSeralizerFactory::destroy();
        Talvo::Document::DocumentMappingListenerFactory::destroy();
        Talvo::Io::DocumentDataExtractorFactory::destroy();
        Talvo::Application::AppReporterFactory::destroy();
        doctest::OptionsTest::TearDown();
    }

    // A new document of the manager, the one the dispatcher writes.
    Document *newDocument(Talvo::Document::DocumentType type, const std::string &inputName)
    {
        // The input file is never created; only its path is recorded. That is why folder listings
        // in the tests show output files alone, and the XML test reads this path back from the
        // document element.
        Document *document = Utility::BaseSingletonFactory<DocumentManager>::create()->Create()->GetDocument();
        document->setDocumentType(type);
        document->setInputPath((mScratch.path() / inputName).string());
        return document;
    }

    // A picture document: one page holding one image sub-page.
    Page *newPicture(const std::string &inputName, int width = 200, int height = 100)
    {
        // Returns the image sub-page, not the page around it; getDocumentPage() leads back to the
        // enclosing page. The document size equals the pixel size, so pixels and document units
        // coincide unless a test changes one of them.
        Document *document = newDocument(Talvo::Document::ImageDocumentType, inputName);
        Page *page = document->addPage();
        Page *image = new Page(document, page, true);
        image->setPixelSize(width, height);
        image->setDocumentSize(width, height);
        image->setDocumentPosition(0, 0);
        return image;
    }

    // A PDF document of A4 pages whose ids are their positions.
    Document *newPdf(const std::string &inputName, int pages)
    {
        Document *document = newDocument(Talvo::Document::PdfDocumentType, inputName);
        for (int i = 0; i < pages; ++i) {
            Page *page = document->addPage();
            // Ids count from 0, while file names and the XML output count pages from 1: a page
            // with id 2 is written as page 3.
            page->setId(i);
            page->setDocumentSize(595, 842);
        }
        return document;
    }

    // What one write produced: the captured console text, plus the error code and message of an
    // exception. A code of 0 means that nothing was thrown.
    struct Outcome {
        std::string out;
        int code = 0;
        std::string reason;
    };

    // Writes the manager's document through the dispatcher, which picks the format from the
    // extension of the output name. The name is taken relative to the scratch folder.
    Outcome write(const std::string &outputName)
    {
        Outcome outcome;
        // gtest allows one stdout capture at a time, so it must be closed before the next one
        // starts. Catching the exception here lets a failing write reach GetCapturedStdout as
        // well, and keeps the text printed before the failure.
        testing::internal::CaptureStdout();
        try {
            Talvo::Io::DocumentSeralizerFactory::create()->write(mScratch.path() / outputName);
        } catch (const Exceptions::BaseException &error) {
            outcome.code = error.mErrorCode;
            outcome.reason = error.mMessage;
        }
        outcome.out = testing::internal::GetCapturedStdout();
        return outcome;
    }

    // gtest builds a new fixture object for each test, so each test gets its own scratch folder
    // object.
    doctest::ScratchDir mScratch;
};

} // namespace

// Builds a different document for each output name, writes it, and compares the whole folder
// content with the expected names. An extra file therefore fails the test just as a missing one
// does.
TEST_F(SerializerTest, NamesFilesAfterPagesImagesAndStructures)
{
    // The output name does double duty: it is what gets written, and the branches in the loop
    // compare it to choose which document to build. A new case needs a branch of its own, or it
    // falls into the picture setup at the end.
    struct Case {
        const char *what;
        std::string output;
        bool perPage;
        std::set<std::string> files;
    };
    // The expected names show the rules: a PDF contributes page and image numbers, a picture
    // contributes neither, and the molfile format adds a structure number because it puts each
    // structure in a separate file.
    const Case cases[] = {
        {"per-page SDfile of page 3", "article.sdf", true, {"article-page3.sdf"}},
        {"molfiles of two structures on image 1 of page 2",
         "article.mol",
         false,
         {"article-page2-image1-structure1.mol", "article-page2-image1-structure2.mol"}},
        {"molfiles of three structures on a picture",
         "scan.mol",
         false,
         {"scan-structure1.mol", "scan-structure2.mol", "scan-structure3.mol"}},
        // Image 1 has no structure and opens no file of its own.
        {"per-image SDfiles",
         "article-images.sdf",
         false,
         {"article-images-page1.sdf", "article-images-page1-image2.sdf"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Dropping the manager also drops the previous case's document, so the dispatcher writes
        // only the one built below.
        Utility::BaseSingletonFactory<DocumentManager>::destroy();
        for (const std::string &name : filesIn(mScratch.path()))
            fs::remove(mScratch.path() / name);
        // The options outlive a case, so both flags are assigned each time instead of only being
        // switched on.
        mpOptions->mExportPerPage = c.perPage;
        mpOptions->mExportPerImage = c.output == "article-images.sdf";
        if (c.output == "article-images.sdf") {
            // One structure lies on the page itself and one on the second image. The first image
            // stays empty, yet it still counts, which is why the expected name says image2 and not
            // image1.
            Document *document = newPdf("article.pdf", 1);
            Page *page = document->getDocumentPage(0);
            addMolecule(page, 0, 0, 400, 200);
            for (int i = 0; i < 2; ++i) {
                Page *image = new Page(document, page, true);
                image->setPixelSize(400, 200);
                image->setDocumentSize(100, 50);
            }
            // getImagePage counts from 0, so index 1 is the image numbered 2 in the file name.
            addMolecule(page->getImagePage(1), 10, 10, 100, 50);
        } else if (c.output == "article.sdf") {
            Document *document = newPdf("article.pdf", 3);
            // Page 2 has no structure; its file goes without a message.
            addMolecule(document->getDocumentPage(0), 0, 0, 400, 200);
            addMolecule(document->getDocumentPage(2), 0, 0, 400, 200);
        } else if (c.output == "article.mol") {
            Document *document = newPdf("article.pdf", 2);
            // Page index 1 is page 2. Its only image holds both structures, so the two names
            // differ in the structure number alone.
            Page *image = new Page(document, document->getDocumentPage(1), true);
            image->setPixelSize(400, 200);
            image->setDocumentSize(100, 50);
            addMolecule(image, 10, 10, 100, 50);
            addMolecule(image, 200, 10, 100, 50);
        } else {
            Page *image = newPicture("scan.png", 400, 300);
            // The boxes start at y = 10, 100 and 190 and are 80 high, so the last ends at 270,
            // inside the 300 pixel picture, and none overlap.
            for (int i = 0; i < 3; ++i)
                addMolecule(image, 10, 10 + 90.0f * static_cast<float>(i), 200, 80);
        }
        if (c.perPage) {
            // Page 1 gets a file of its own, so keep it out of the check.
            const Outcome outcome = write(c.output);
            EXPECT_EQ(0, outcome.code) << outcome.reason;
            std::set<std::string> files = filesIn(mScratch.path());
            // erase returns how many names it removed, so this line both proves that the page 1
            // file exists and takes it out of the set compared next.
            EXPECT_EQ(1u, files.erase("article-page1.sdf"));
            EXPECT_EQ(c.files, files);
            // Pages 1 and 3 hold a structure, hence two messages for three pages.
            EXPECT_EQ(2, countOf(outcome.out, "Saved '")) << outcome.out;
            continue;
        }
        const Outcome outcome = write(c.output);
        EXPECT_EQ(0, outcome.code) << outcome.reason;
        EXPECT_EQ(c.files, filesIn(mScratch.path()));
        // Each file is announced exactly once; the loop below then checks the full path in each
        // message.
        EXPECT_EQ(static_cast<int>(c.files.size()), countOf(outcome.out, "Saved '")) << outcome.out;
        for (const std::string &name : c.files)
            EXPECT_NE(std::string::npos, outcome.out.find("Saved '" + (mScratch.path() / name).string() + "'\n"))
                << outcome.out;
    }
}

// Structure numbers count only the molecules that are kept, whereas the mapping list keeps an
// entry for the rejected one. Anyone matching records to mappings must allow for that shift, and
// the test pins it down with the rejected molecule placed first.
TEST_F(SerializerTest, CollectionSkipsRejectedMoleculesButNotTheirMappings)
{
    Page *image = newPicture("scan.png", 1000, 400);
    // 1000 x 400 pixels shown as 250 x 100 units give a scale of 0.25, and the picture is offset
    // by (50, 60). The expected document coordinates below follow from these numbers.
    image->setDocumentSize(250, 100);
    image->setDocumentPosition(50, 60);
    markMolecule(addMolecule(image, 0, 0, 100, 40), true, false);
    addMolecule(image, 200, 100, 120, 60);
    addMolecule(image, 600, 200, 200, 100);

    // The serializer is driven by hand here. The page and child page have to be set before
    // collectMolCTs, which gathers the molecules of the current child page.
    Talvo::Io::MdlSdfileDocumentSeralizer serializer(image->getDocument());
    serializer.setDocumentPage(image->getDocumentPage(), 1);
    serializer.setChildPage(image, 1, 0);
    serializer.collectMolCTs();

    Talvo::Document::MoleculeMappingStore *store =
        Talvo::Document::DocumentMappingListenerFactory::create()->createMoleculeMappingStore(image->getDocumentPage());
    store->createMappings(0);
    const Talvo::Document::MappingList &mappings = *store->getList(0);
    // Three mappings for three molecules: the rejected one is included. The test stops here
    // otherwise, because the indexes 1 and 2 are used below.
    ASSERT_EQ(3u, mappings.size());

    const std::list<SeralizedMolCT> &records = serializer.getCollectedMolCTs();
    ASSERT_EQ(2u, records.size());
    const SeralizedMolCT &b = records.front();
    const SeralizedMolCT &c = records.back();
    // These were the second and third molecules added, but with the first one rejected they are
    // numbered 1 and 2.
    EXPECT_EQ(1, b.mStructureNumber);
    EXPECT_EQ(2, c.mStructureNumber);
    // Enumeration number 0 marks a structure that is not a member expanded from a generic one.
    EXPECT_EQ(0, c.mEnumerationNumber);
    EXPECT_EQ(1, c.mImageNumber);
    EXPECT_EQ(0, c.mObjectNumber);
    // Page box in pixels with y at the bounds' y + height.
    EXPECT_EQ(600, c.mX);
    // The bounds start at y = 200 and are 100 high, so the recorded y is the far edge at 300.
    EXPECT_EQ(300, c.mY);
    EXPECT_EQ(200, c.mWidth);
    EXPECT_EQ(100, c.mHeight);
    // The second value is the index into the mappings. Index 0 belongs to the rejected molecule,
    // so the first record pairs with mapping 1 and the second with mapping 2.
    for (const auto &pair : {std::make_pair(&b, 1), std::make_pair(&c, 2)}) {
        const Talvo::Document::MappingType &expected = mappings[static_cast<size_t>(pair.second)];
        EXPECT_EQ(expected.x, pair.first->mDocumentX) << pair.second;
        EXPECT_EQ(expected.y, pair.first->mDocumentY) << pair.second;
        EXPECT_EQ(expected.width, pair.first->mDocumentWidth) << pair.second;
        EXPECT_EQ(expected.height, pair.first->mDocumentHeight) << pair.second;
    }
    // x is 50 + 600 * 0.25 = 200, and the width is 200 * 0.25 = 50. Fixed numbers guard against
    // the mapping and the record being wrong in the same way.
    EXPECT_EQ(200, c.mDocumentX);
    EXPECT_EQ(50, c.mDocumentWidth);
    EXPECT_EQ(3, c.atomCount());
}

// The numbers given to setChildPage must reach the writer when a molecule is written. They are not
// treated alike: an object's structure is written with image id -1 instead of 0, while an image's
// structure keeps object id 0.
TEST_F(SerializerTest, WriterGetsTheImageAndObjectNumbersOfTheStructure)
{
    Document *document = newPdf("article.pdf", 1);
    Page *page = document->getDocumentPage(0);
    // The last constructor argument decides the kind of sub-page: true makes an image, false an
    // object.
    Page *image = new Page(document, page, true);
    image->setPixelSize(100, 100);
    image->setDocumentSize(100, 100);
    Page *object = new Page(document, page, false);
    object->setPixelSize(100, 100);
    object->setDocumentSize(100, 100);
    addMolecule(image, 0, 0, 50, 50);
    addMolecule(object, 0, 0, 50, 50);

    struct Case {
        Page *child;
        int imageNumber;
        int objectNumber;
        int writtenImage;
        int writtenObject;
    };
    const Case cases[] = {{image, 1, 0, 1, 0}, {object, 0, 1, -1, 1}};
    for (const Case &c : cases) {
        Talvo::Io::MdlSdfileDocumentSeralizer serializer(document);
        serializer.setDocumentPage(page, 1);
        serializer.setChildPage(c.child, c.imageNumber, c.objectNumber);
        serializer.collectMolCTs();
        // writeMolecule works on the current molecule, and findDocumentMolecule is what selects it
        // from the collected ones. Hence the null check before writing.
        serializer.findDocumentMolecule();
        ASSERT_NE(nullptr, serializer.getCurrentMolecule());
        serializer.writeMolecule();
        EXPECT_EQ(c.writtenImage, serializer.getWriter()->getImageId()) << c.objectNumber;
        EXPECT_EQ(c.writtenObject, serializer.getWriter()->getObjectId()) << c.objectNumber;
    }
}

TEST_F(SerializerTest, DocumentMoleculeIsTheLargestBelowSeventyPercentOfThePage)
{
    struct Box {
        int width;
        int height;
    };
    struct Case {
        std::vector<Box> boxes;
        int chosen;
    };
    // In the third case both boxes exceed the limits, so the shorter sides decide: 590 beats 500
    // and index 1 is chosen.
    const Case cases[] = {
        {{{100, 50}, {60, 80}}, 1},    // min 60 beats min 50
        {{{500, 700}, {20, 30}}, 1},   // the large one reaches 70 % of the width
        {{{500, 700}, {590, 800}}, 1}, // none below: the largest of all
        {{{40, 40}, {40, 40}}, 0},     // a tie keeps the earlier one
        {{{30, 30}}, 0},
    };
    Document *document = newPdf("article.pdf", 1);
    for (const Case &c : cases) {
        Talvo::Io::MdlSdfileDocumentSeralizer serializer(document);
        serializer.setDocumentPage(document->getDocumentPage(0), 1);
        for (const Box &box : c.boxes) {
            // Only the document size matters for the choice, so the records are filled in directly
            // instead of being collected from a page. The single atom keeps them from being empty
            // molecules.
            SeralizedMolCT record;
            record.addAtom();
            record.mDocumentWidth = box.width;
            record.mDocumentHeight = box.height;
            serializer.addMolCT(record);
        }
        serializer.findDocumentMolecule();
        const std::list<SeralizedMolCT> &records = serializer.getCollectedMolCTs();
        ASSERT_NE(nullptr, serializer.getCurrentMolecule());
        // The chosen record is located by address, since in the tie case both records hold equal
        // values and could not be told apart. Should the pointer lie outside the list, the
        // distance would equal the list size and match no expected index.
        EXPECT_EQ(c.chosen, std::distance(records.begin(), std::find_if(records.begin(), records.end(),
                                                                        [&](const SeralizedMolCT &record) {
                                                                            return &record ==
                                                                                   serializer.getCurrentMolecule();
                                                                        })))
            << c.boxes.front().width;
    }
    // With nothing collected there is no document molecule, and the average bond length is
    // reported as -1.
    Talvo::Io::MdlSdfileDocumentSeralizer empty(document);
    EXPECT_FLOAT_EQ(-1.0f, empty.getDocumentMoleculeAverageBondLength());
}

// With merging on, the page's structures end up in one record numbered 1. The atomless molecule
// must neither add a record nor disturb the counts.
TEST_F(SerializerTest, MergingFoldsStructuresIntoTheFirstAndDropsEmptyOnes)
{
    Document *document = newPdf("article.pdf", 1);
    Page *page = document->getDocumentPage(0);
    addMolecule(page, 0, 0, 100, 50);
    addMolecule(page, 200, 0, 100, 50, 3);
    page->getPageExtractionDataHolder()->getMolecules().emplace_back(); // no atoms
    Talvo::Io::CmlDocumentSeralizer serializer(document);
    serializer.setFlagExportPerPage(true);
    serializer.setFlagMergeStructures(true);
    serializer.setDocumentPage(page, 1);
    // The page serves as its own child page, with image and object number 0, because its
    // structures lie directly on it.
    serializer.setChildPage(page, 0, 0);
    serializer.collectMolCTs();
    ASSERT_EQ(1u, serializer.getCollectedMolCTs().size());
    // A chain of 2 carbons has 3 atoms and 2 bonds, one of 3 carbons has 4 atoms and 3 bonds. The
    // merged record holds the sums, 7 and 5, so no bond was added between the parts.
    EXPECT_EQ(3 + 4, serializer.getCollectedMolCTs().front().atomCount());
    EXPECT_EQ(2 + 3, serializer.getCollectedMolCTs().front().bondCount());
    EXPECT_EQ(1, serializer.getCollectedMolCTs().front().mStructureNumber);
}

// An independent reader judges the file: obabel must recover ethanol from it and also pass the
// data item through. The test is skipped where obabel is missing.
TEST_F(SerializerTest, SdfileOfPictureEthanolReadsBackInObabel)
{
    if (!fs::exists(kObabel))
        GTEST_SKIP() << "obabel is not installed";
    addMolecule(newPicture("scan.png"), 10, 10, 100, 50);
    const Outcome outcome = write("scan.sdf");
    ASSERT_EQ(0, outcome.code) << outcome.reason;
    const fs::path file = mScratch.path() / "scan.sdf";
    ASSERT_TRUE(fs::exists(file)) << outcome.out;
    const std::string read = std::string(kObabel) + " -isdf '" + file.string() + "' ";
    const std::string smiles = firstLine(run(read + "-osmi 2>/dev/null"));
    // obabel puts a tab and the title after the SMILES, so only the part before the tab is
    // compared. Without a tab the whole line is taken.
    EXPECT_EQ("CCO", smiles.substr(0, smiles.find('\t')));
    // obabel keeps the data item it read.
    EXPECT_NE(std::string::npos, run(read + "-osdf 2>/dev/null").find("<IMAGE.NUMBER>\n1\n"));
    // The raw file is checked too, which tells a missing data item apart from one that obabel
    // dropped.
    EXPECT_NE(std::string::npos, readText(file).find("<IMAGE.NUMBER>\n1\n"));
}

// The same drawing is written as InChI and as molfile, and obabel computes the identifier from the
// molfile. The two results come by separate routes and must agree.
TEST_F(SerializerTest, InchiFileStartsWithTheIdentifierObabelComputes)
{
    if (!fs::exists(kObabel))
        GTEST_SKIP() << "obabel is not installed";
    addMolecule(newPicture("scan.png"), 10, 10, 100, 50);
    Outcome outcome = write("scan.inchi");
    ASSERT_EQ(0, outcome.code) << outcome.reason;
    outcome = write("scan.mol");
    ASSERT_EQ(0, outcome.code) << outcome.reason;
    const fs::path inchi = mScratch.path() / "scan-structure1.inchi";
    const fs::path molfile = mScratch.path() / "scan-structure1.mol";
    ASSERT_TRUE(fs::exists(inchi) && fs::exists(molfile)) << outcome.out;
    const std::string expected =
        firstLine(run(std::string(kObabel) + " -imol '" + molfile.string() + "' -oinchi 2>/dev/null"));
    // Comparing with the literal identifier first matters: if obabel printed nothing, an empty
    // InChI file would otherwise pass as equal.
    EXPECT_EQ("InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3", expected);
    EXPECT_EQ(expected, firstLine(readText(inchi)));
    // The library's side files are gone; only the two outputs remain.
    EXPECT_EQ((std::set<std::string>{"scan-structure1.inchi", "scan-structure1.mol"}), filesIn(mScratch.path()));
}

namespace {

// The "structure" elements of a result document: attributes and text.
class StructureCollector : public Xml::Base::BaseXmlHandlerImp {
public:
    struct Structure {
        std::map<std::string, std::string> attributes;
        std::string text;
    };

    // Only the text and attributes of structure elements are kept. The flag is recomputed at each
    // start tag and cleared at each end tag, whatever its name, so this collector relies on
    // structure elements having no child elements.
    void startElement(const char *name) override
    {
        mInside = std::string(name) == "structure";
        if (mInside)
            mStructures.emplace_back();
    }
    // Attributes go to the newest structure, so the reader has to report them after the start of
    // their element.
    void attribute(const char *name, const char *value) override
    {
        if (mInside)
            mStructures.back().attributes[name] = value;
    }
    void characters(const char *text) override
    {
        // Text is appended because a reader may deliver the content of one element in several
        // pieces.
        if (mInside)
            mStructures.back().text += text;
    }
    void endElement(const char *) override { mInside = false; }

    std::vector<Structure> mStructures;

private:
    bool mInside = false;
};

} // namespace

// Two structures with different flags go into the XML. The text of each element is then parsed as
// an Rgfile and compared by atom, bond and oxygen counts, so the embedded molecule is checked as
// well as the attributes around it.
TEST_F(SerializerTest, XmlStructuresHoldTheirMoleculesAsRgfiles)
{
    Page *image = newPicture("scan.png", 400, 200);
    CT::InterpretedMolCT &ethanol = addMolecule(image, 10, 10, 100, 50);
    ethanol.setFaulty(true);
    // Marked as inside a table but not rejected, since a rejected molecule would be left out of
    // the collected structures.
    markMolecule(ethanol, false, true);
    addMolecule(image, 200, 100, 150, 50, 3);
    mpOptions->mCreateEmptyOutput = false;
    const Outcome outcome = write("scan.xml");
    ASSERT_EQ(0, outcome.code) << outcome.reason;
    const fs::path file = mScratch.path() / "scan.xml";
    ASSERT_TRUE(fs::exists(file));

    StructureCollector collector;
    Xml::Base::BaseXmlReader *reader = Xml::Factories::XmlReaderFactory::create(&collector);
    ASSERT_TRUE(reader->read(file.c_str(), nullptr)) << readText(file);
    // The reader goes back to the factory that made it. The collector is a local of the test, so
    // its structures remain available afterwards.
    Xml::Factories::XmlReaderFactory::destroy(reader);
    ASSERT_EQ(2u, collector.mStructures.size()) << readText(file);

    struct Expected {
        int atoms;
        int oxygens;
        const char *faulty;
        const char *insideTable;
        const char *id;
    };
    // The ids follow the order in which the molecules were added. The second structure has 3
    // carbons and an oxygen, hence 4 atoms, and keeps the default flags.
    const Expected expected[] = {{3, 1, "yes", "yes", "1"}, {4, 1, "no", "no", "2"}};
    for (size_t i = 0; i < 2; ++i) {
        const StructureCollector::Structure &structure = collector.mStructures[i];
        EXPECT_EQ(expected[i].faulty, structure.attributes.at("faulty")) << i;
        EXPECT_EQ(expected[i].insideTable, structure.attributes.at("inside-table")) << i;
        EXPECT_EQ(expected[i].id, structure.attributes.at("id")) << i;
        CT::MolCT back;
        IO::Mdl::MdlRgfileReader rgReader;
        std::istringstream in(structure.text);
        rgReader.setStream(in);
        rgReader.setMolCT(back, true);
        ASSERT_TRUE(rgReader.readMolecule()) << structure.text;
        EXPECT_EQ(expected[i].atoms, back.atomCount()) << i;
        // An unbranched chain has one bond fewer than atoms: 2 for the first structure, 3 for the
        // second.
        EXPECT_EQ(expected[i].atoms - 1, back.bondCount()) << i;
        int oxygens = 0;
        // allAtoms returns a begin and end pair. Element 8 is oxygen, and each comparison adds 0
        // or 1 to the sum.
        for (auto atoms = back.allAtoms(); atoms.first != atoms.second; ++atoms.first)
            oxygens += back.getAtomElement(*atoms.first) == 8;
        EXPECT_EQ(expected[i].oxygens, oxygens) << i;
    }
    EXPECT_EQ("10", collector.mStructures[0].attributes.at("x"));
    // The box starts at y = 10 and is 50 high, so y is written as the far edge, 10 + 50 = 60,
    // while x stays at the near edge.
    EXPECT_EQ("60", collector.mStructures[0].attributes.at("y"));
    EXPECT_EQ("100", collector.mStructures[0].attributes.at("width"));
}

// A missing extension or a bare dot falls back to sdf, and only the part after the last dot
// counts, as in a.b.inchi. The reported extension is lower case whatever the input used. An
// unknown extension makes calcExportFormat return false.
TEST_F(SerializerTest, ExtensionNamesTheFormatWithoutRegardToCase)
{
    struct Case {
        const char *path;
        bool known;
        int format;
        const char *name;
    };
    using namespace Talvo::Io;
    const Case cases[] = {
        {"a.SDF", true, ExportSdf, "sdf"}, {"a.Mol", true, ExportMol, "mol"}, {"a", true, ExportSdf, "sdf"},
        {"a.", true, ExportSdf, "sdf"},    {"a.qln", true, ExportQln, "qln"}, {"a.XML", true, ExportXml, "xml"},
        {"a.Txt", true, ExportTxt, "txt"}, {"a.ps", true, ExportPs, "ps"},    {"a.b.inchi", true, ExportInchi, "inchi"},
        {"a.xyz", false, 0, ""},
    };
    for (const Case &c : cases) {
        // A new dispatcher for each path, so a format left over from the previous case cannot hide
        // a failed lookup.
        DocumentSeralizer dispatcher;
        EXPECT_EQ(c.known, dispatcher.calcExportFormat(c.path)) << c.path;
        if (c.known) {
            EXPECT_EQ(c.format, dispatcher.getExportFormat()) << c.path;
            EXPECT_EQ(c.name, dispatcher.getExtension()) << c.path;
        }
    }
}

// The picture holds no structure and empty outputs are allowed, so each case shows how a format
// deals with having nothing to write. The console text is compared in full, so changing any
// message means changing this table.
TEST_F(SerializerTest, DispatcherAnnouncesAndWritesTheNamedFormat)
{
    newPicture("scan.png");
    mpOptions->mCreateEmptyOutput = true;
    struct Case {
        const char *output;
        int code;
        std::string out;
        std::set<std::string> files;
    };
    const std::string dir = mScratch.path().string() + "/";
    // The announcement repeats the name as given, scan.SDF, but the file gets the lower-case
    // extension. An unknown extension fails before anything is printed. The skc case is announced
    // and ends without file or error, while molfiles, having no structure to name a file after,
    // end in NoStructureSaved.
    const Case cases[] = {
        {"scan.SDF",
         0,
         "\nSaving results in 'sdf' format\nunder '" + dir + "scan.SDF'...\nSaved '" + dir +
             "scan.sdf' as an empty output\nFinished saving results in 'sdf' format\n",
         {"scan.sdf"}},
        {"scan.xyz", Exceptions::InvalidOutputFileType, "", {}},
        {"scan.skc", 0, "\nSaving results in 'skc' format\nunder '" + dir + "scan.skc'...\n", {}},
        {"scan.Mol",
         Exceptions::NoStructureSaved,
         // One file per structure: scan-structure1.mol and so on.
         "\nSaving results in 'mol' format\nunder '" + dir + "scan-*.mol'...\n",
         {}},
        {"scan.qln",
         0,
         "\nSaving results in 'qln' format\nunder '" + dir + "scan.qln'...\nSaved '" + dir +
             "scan.qln' as an empty output\nFinished saving results in 'qln' format\n",
         {"scan.qln"}},
    };
    for (const Case &c : cases) {
        for (const std::string &name : filesIn(mScratch.path()))
            fs::remove(mScratch.path() / name);
        const Outcome outcome = write(c.output);
        EXPECT_EQ(c.code, outcome.code) << c.output;
        EXPECT_EQ(c.out, outcome.out) << c.output;
        EXPECT_EQ(c.files, filesIn(mScratch.path())) << c.output;
    }
}

namespace {

// Writes part of a structure and then reports failure.
class FailingWriter : public IO::BaseStreamWriter {
public:
    // The text is written before the failure so that the serializer has partial content to get rid
    // of.
    bool write() override
    {
        *getStream() << "half a structure\n";
        return false;
    }
};

class FailingSeralizer : public Talvo::Io::BaseFileDocumentSeralizer {
public:
    explicit FailingSeralizer(Document *document) : BaseFileDocumentSeralizer(document, true)
    {
        attachWriter(new FailingWriter);
        setExtension("sdf");
    }
};

} // namespace

// Runs the serializers directly, once with a writer that fails midway and once with a folder
// occupying the output name. Both must end with the same code and with the output path as the
// message, print no "Saved" and leave no temporary file.
TEST_F(SerializerTest, FailedWritesLeaveNoFileAndRaiseCode20)
{
    Page *image = newPicture("scan.png");
    addMolecule(image, 10, 10, 100, 50);
    const fs::path output = mScratch.path() / "scan.sdf";

    struct Case {
        const char *what;
        bool failingWriter;
        bool folderInTheWay;
    };
    const Case cases[] = {{"writer answers false", true, false}, {"folder named like the output", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // With a folder at this path the finished content cannot be put under the output name,
        // although the writer itself succeeds.
        if (c.folderInTheWay)
            fs::create_directory(output);
        std::unique_ptr<Talvo::Io::BaseDocumentSeralizer> serializer;
        if (c.failingWriter)
            serializer.reset(new FailingSeralizer(image->getDocument()));
        else
            serializer.reset(new Talvo::Io::MdlSdfileDocumentSeralizer(image->getDocument()));
        // The dispatcher is not involved here, so the test sets the extension itself.
        serializer->setExtension("sdf");
        testing::internal::CaptureStdout();
        int code = 0;
        std::string reason;
        try {
            serializer->write(output);
        } catch (const Exceptions::BaseException &error) {
            code = error.mErrorCode;
            reason = error.mMessage;
        }
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(Exceptions::CannotWriteOutputFile, code);
        EXPECT_EQ(output.string(), reason);
        EXPECT_EQ(std::string::npos, out.find("Saved")) << out;
        // Checks the folder rather than one known name, because temporary names differ from write
        // to write.
        for (const std::string &name : filesIn(mScratch.path()))
            EXPECT_EQ(std::string::npos, name.find(".tmp")) << name;
        // In the second case the folder must survive the failed write; in the first case nothing
        // may exist at this path.
        EXPECT_EQ(c.folderInTheWay, fs::is_directory(output));
        EXPECT_FALSE(fs::is_regular_file(output));
        // Clears the way for the next case. Removing a path that does not exist is no error, and
        // an empty folder is removed like a file.
        fs::remove(output);
    }
}

// Two serializers writing to the same base path must not overwrite each other's unfinished file,
// while one write has to find its own file again. A name therefore stays fixed until setBasePath
// starts a new write.
TEST_F(SerializerTest, TemporaryNamesAreEachWritesOwn)
{
    Page *image = newPicture("scan.png");
    const std::string base = (mScratch.path() / "scan").string();
    Talvo::Io::MdlSdfileDocumentSeralizer first(image->getDocument());
    Talvo::Io::MdlSdfileDocumentSeralizer second(image->getDocument());
    first.setBasePath(base);
    second.setBasePath(base);
    const std::string name = first.temporaryPath();
    // Beside the output, under the output's base name, ending in ".tmp".
    EXPECT_EQ(0u, name.find(base + ".")) << name;
    // The suffix ".tmp" is 4 characters long, so its last occurrence has to start at size - 4 to
    // stand at the very end.
    EXPECT_EQ(name.size() - 4, name.rfind(".tmp")) << name;
    EXPECT_EQ(name, first.temporaryPath()) << "one name for the whole write";
    EXPECT_NE(name, second.temporaryPath()) << "two writers of one base path never share a file";
    // Even the same path counts as a new write and yields a different name.
    first.setBasePath(base);
    EXPECT_NE(name, first.temporaryPath()) << "a new write gets a new name";

    // A kept file leaves nothing under a temporary name.
    addMolecule(image, 10, 10, 100, 50);
    EXPECT_EQ(0, write("scan.sdf").code);
    EXPECT_EQ((std::set<std::string>{"scan.sdf"}), filesIn(mScratch.path()));
}

// The parent folder does not exist, so opening the file fails before anything can be written. This
// gives a different code from a failure during or after writing.
TEST_F(SerializerTest, UnopenableTemporaryFileRaisesCode19)
{
    newPicture("scan.png");
    // The picture has no structure; allowing empty output makes the write go as far as opening a
    // file.
    mpOptions->mCreateEmptyOutput = true;
    const Outcome outcome = write("no-such-folder/scan.sdf");
    EXPECT_EQ(Exceptions::CannotOpenOutputFile, outcome.code);
    EXPECT_EQ(std::string::npos, outcome.out.find("Saved")) << outcome.out;
    // The missing folder is not created on the way either.
    EXPECT_TRUE(filesIn(mScratch.path()).empty());
}

// The casts produce values before and past the tables. The lookup must answer them with an empty
// string, never with a null pointer or a read outside the table.
TEST_F(SerializerTest, TagAndAttributeNamesAreEmptyOutsideTheirTables)
{
    using namespace Talvo::Io::Xml;
    EXPECT_STREQ("ocsr", getTagName(OcsrTag));
    EXPECT_STREQ("structure", getTagName(StructureTag));
    EXPECT_STREQ("", getTagName(static_cast<TagEnumType>(6)));
    EXPECT_STREQ("", getTagName(static_cast<TagEnumType>(-1)));
    EXPECT_STREQ("generic-enumeration", getAttrName(GenericEnumerationAttr));
    EXPECT_STREQ("y", getAttrName(YAttr));
    EXPECT_STREQ("", getAttrName(static_cast<AttrEnumType>(18)));
}

// Builds one page with a structure, two images and an object, then queries the result with
// xmllint. Elements without structures must be listed too, and the ids must follow the stored
// ones, not merely the position in the file.
TEST_F(SerializerTest, XmlListsEveryPageImageAndObjectWithTheirIds)
{
    if (!fs::exists("/usr/bin/xmllint"))
        GTEST_SKIP() << "xmllint is not installed";
    // Only page 3 of the PDF was loaded.
    Document *document = newPdf("article.pdf", 1);
    Page *page = document->getDocumentPage(0);
    // The only page loaded carries id 2, so the output has to say page 3 even though the document
    // contains a single page.
    page->setId(2);
    addMolecule(page, 0, 0, 400, 200);
    Page *drawing = new Page(document, page, true);
    // This image is flagged as a drawing and is written with the id -3. It still takes a place in
    // the count, so the ordinary picture after it has id 2.
    drawing->setMadeFromNoninterpretableVectorGraphics(true);
    drawing->setPixelSize(800, 400);
    drawing->setDocumentSize(100, 50);
    Page *picture = new Page(document, page, true);
    picture->setPixelSize(300, 150);
    picture->setDocumentSize(150, 75);
    picture->setDocumentPosition(20, 30);
    Page *object = new Page(document, page, false);
    // The stored object id counts from 0 and is written plus one: 7 becomes 8.
    object->getEngineDataHolder()->mObjectId = 7;
    object->setPixelSize(100, 100);
    object->setDocumentSize(50, 50);
    addMolecule(object, 0, 0, 60, 40);
    // None of these change the result document.
    mpOptions->mExportPerPage = true;
    mpOptions->mExportPerImage = true;
    mpOptions->mMergeStructures = true;
    mpOptions->mEnumerateGenerics = true;

    const Outcome outcome = write("article.xml");
    ASSERT_EQ(0, outcome.code) << outcome.reason;
    ASSERT_EQ(std::set<std::string>{"article.xml"}, filesIn(mScratch.path()));
    const std::string file = (mScratch.path() / "article.xml").string();
    struct Check {
        const char *expression;
        std::string value;
    };
    // The object's structure has id 1 although the page already holds a structure, so numbering
    // starts again within each parent element.
    const Check checks[] = {
        {"string(/ocsr/document/@type)", "pdf"},
        {"string(/ocsr/document/@file)", (mScratch.path() / "article.pdf").string()},
        {"count(//page)", "1"},
        {"string(//page/@id)", "3"},
        {"string(//page/@document-width)", "595"},
        {"count(/ocsr/document/page/structure)", "1"},
        {"count(//image)", "2"},
        {"string(//image[1]/@id)", "-3"},
        {"string(//image[2]/@id)", "2"},
        {"string(//image[2]/@width)", "300"},
        {"string(//image[2]/@document-x)", "20"},
        {"string(//image[2]/@document-y)", "30"},
        {"count(//image/structure)", "0"},
        {"string(//object/@id)", "8"},
        {"count(//object/structure)", "1"},
        {"string(//object/structure/@id)", "1"},
        {"string(//object/structure/@width)", "60"},
        {"string(//object/structure/@faulty)", "no"},
    };
    for (const Check &check : checks) {
        // Expression and path are wrapped in single quotes for the shell, so an expression in the
        // table must not contain a single quote.
        std::string value =
            run("/usr/bin/xmllint --xpath '" + std::string(check.expression) + "' '" + file + "' 2>/dev/null");
        // xmllint ends its answer with a newline, which is stripped before comparing. A failed
        // query gives an empty string and, as no expected value is empty, fails the check.
        while (!value.empty() && value.back() == '\n')
            value.pop_back();
        EXPECT_EQ(check.value, value) << check.expression;
    }
}

// The flag is set against each format's own rule, so the test would fail if a serializer simply
// obeyed it. The SDfile expands the generic structure into its members; the Rgfile keeps it whole.
TEST_F(SerializerTest, GenericStructuresAreEnumeratedOnlyWhereTheFormatWantsIt)
{
    Page *image = newPicture("scan.png", 400, 200);
    addGenericMolecule(image);
    addMolecule(image, 200, 100, 100, 50);

    struct Record {
        int structure;
        int enumeration;
        int atoms;
    };
    std::unique_ptr<Talvo::Io::BaseDocumentSeralizer> sdfile(
        new Talvo::Io::MdlSdfileDocumentSeralizer(image->getDocument()));
    std::unique_ptr<Talvo::Io::BaseDocumentSeralizer> rgfile(
        new Talvo::Io::MdlRgfileDocumentSeralizer(image->getDocument()));
    // The options ask the other way round; the formats decide.
    sdfile->setFlagEnumerateGenerics(false);
    rgfile->setFlagEnumerateGenerics(true);
    struct Case {
        Talvo::Io::BaseDocumentSeralizer *serializer;
        std::vector<Record> records;
    };
    // Both members keep structure number 1 and differ in enumeration number, with 3 + 1 and 3 + 2
    // atoms. The plain structure follows as number 2. Unexpanded, the generic structure has 4
    // atoms, its R-group atom included.
    const Case cases[] = {
        {sdfile.get(), {{1, 1, 4}, {1, 2, 5}, {2, 0, 3}}},
        {rgfile.get(), {{1, 0, 4}, {2, 0, 3}}},
    };
    for (const Case &c : cases) {
        c.serializer->setDocumentPage(image->getDocumentPage(), 1);
        c.serializer->setChildPage(image, 1, 0);
        c.serializer->collectMolCTs();
        const std::list<SeralizedMolCT> &records = c.serializer->getCollectedMolCTs();
        // Has to stop the test on a mismatch, because the loop below advances the iterator once
        // per expected record without checking for the end.
        ASSERT_EQ(c.records.size(), records.size());
        auto record = records.begin();
        for (const Record &expected : c.records) {
            EXPECT_EQ(expected.structure, record->mStructureNumber);
            EXPECT_EQ(expected.enumeration, record->mEnumerationNumber);
            EXPECT_EQ(expected.atoms, record->atomCount());
            ++record;
        }
    }
}

// Merging must not fold the expanded members into each other or into the plain structures; only
// the plain ones are combined.
TEST_F(SerializerTest, MergingKeepsEnumeratedMembersApart)
{
    Page *image = newPicture("scan.png", 400, 200);
    addGenericMolecule(image);
    addMolecule(image, 200, 100, 100, 50);
    // Three carbons instead of two give this chain 4 atoms and 3 bonds, so the merged counts
    // cannot be confused with those of a single structure.
    addMolecule(image, 200, 10, 100, 50, 3);
    mpOptions->mExportPerImage = true;
    mpOptions->mMergeStructures = true;

    // The SDfile enumerates: two members, then the two plain structures as one
    // record of 3 + 4 atoms and 2 + 3 bonds.
    const Outcome outcome = write("scan.sdf");
    ASSERT_EQ(0, outcome.code) << outcome.reason;
    const std::string sdfile = readText(mScratch.path() / "scan.sdf");
    // A "$$$$" line closes each SDfile record: two members plus one merged record make 3.
    EXPECT_EQ(3, countOf(sdfile, "$$$$\n")) << sdfile;
    // Matches the start of a molfile counts line, where atoms and bonds stand in fields three
    // characters wide: 7 atoms, then 5 bonds. The leading newline ties the match to the beginning
    // of a line.
    EXPECT_NE(std::string::npos, sdfile.find("\n  7  5  0")) << sdfile;
}
