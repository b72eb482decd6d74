/*
 * Turns a molfile, CDX, ISIS sketch or CML stream into molecules on a page. extractCT picks a
 * reader by format, lets it fill a local list, and copies that list into the page's extraction
 * results only once the read has succeeded. Each copy gets its bounds, its read-from-file mark and
 * the table test before the next is appended, and the page's pixel size follows from the bounds of
 * the whole set. Read problems go to standard error with the object's number.
 */
#include "batch/document/extraction/EmbeddedObjects.h"

#include "batch/document/extraction/ExtractionDataBuilder.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/geometry/BasicBox.h"
#include "molgraph/cdx/CdxFormat.h"
#include "molgraph/cml/CmlFormat.h"
#include "molgraph/mdl/MdlFormat.h"
#include "molgraph/metrics/MolCTMetrics.h"
#include "molgraph/skc/IsisSketchFormat.h"

#include <cmath>
#include <iostream>
#include <istream>
#include <list>
#include <memory>
#include <string>

namespace Talvo {
namespace Io {

namespace {

// A format without a case yields null, which extractCT answers with false before it touches the
// stream.
std::unique_ptr<IO::BaseStreamReader> createReader(IO::MolCTStreamFormatEnum format)
{
    switch (format) {
    case IO::MolFormat:
        return std::unique_ptr<IO::BaseStreamReader>(new IO::Mdl::MdlMolfileReader());
    case IO::CdxFormat:
        return std::unique_ptr<IO::BaseStreamReader>(new IO::Cdx::CdxReader(true));
    case IO::SkcFormat:
        return std::unique_ptr<IO::BaseStreamReader>(new IO::Isis::IsisSketchReader());
    case IO::QlnFormat:
        return std::unique_ptr<IO::BaseStreamReader>(new IO::Cml::CmlReader());
    default:
        return nullptr;
    }
}

// The object's name in messages: its number and its page's.
void warnOfObject(const Document::Page& page, const std::string& text)
{
    // Indexes count from 0 and messages from 1: index 2 under a parent of index 0 prints as object
    // 3 on page 1. A page without a parent is reported as on page 1.
    const Document::Page* documentPage = page.getParentPage();
    std::cerr << "WARNING: Object " << page.getIndex() + 1 << " on page "
              << (documentPage ? documentPage->getIndex() + 1 : 1) << ": " << text << std::endl;
}

// A sketch read only in part keeps what it held, marked faulty; the user is
// told which object it was and where reading stopped.
void warnOfPartialSketch(const Document::Page& page, std::istream& stream, long long stopOffset, bool kept)
{
    // Reading may have left the fail flag set, and tellg would then give -1, so the flags are
    // cleared before the size is taken. The stream stays at its end afterwards.
    stream.clear();
    const std::streamoff size = stream.seekg(0, std::ios::end).tellg();
    warnOfObject(page, "ISIS sketch read only in part, reading stopped at byte " +
                           (stopOffset >= 0 ? std::to_string(stopOffset) : std::string("?")) +
                           (size >= 0 ? " of " + std::to_string(size) : std::string()) +
                           (kept ? "; the structure it stopped in is marked faulty" : "; no structure was read"));
}

// Null tells extractCT to print no failure message for the format; it still returns false.
const char* formatName(IO::MolCTStreamFormatEnum format)
{
    switch (format) {
    case IO::MolFormat:
        return "molfile";
    case IO::QlnFormat:
        return "CML structure";
    default:
        return nullptr;
    }
}

} // namespace

bool MolCTDataExtractor::extractCT(Document::Page* page, std::istream& stream, IO::MolCTStreamFormatEnum format)
{
    if (!page)
        return false;
    std::list<CT::MolCT> molecules;
    {
        std::unique_ptr<IO::BaseStreamReader> reader = createReader(format);
        if (!reader)
            return false;
        reader->setStream(stream);
        reader->setMolCTList(&molecules);
        const bool read = reader->readMolecule();
        // The cast is null for the other readers. A partial read counts as read, so whatever the
        // sketch held goes on to the page.
        if (const IO::Isis::IsisSketchReader* sketch = dynamic_cast<IO::Isis::IsisSketchReader*>(reader.get()))
            if (read && sketch->isPartialRead())
                warnOfPartialSketch(*page, stream, sketch->getStopOffset(), !molecules.empty());
        // A picture's molfile that cannot be read leaves the picture to be
        // recognised; an object page has nothing else.
        if (!read && formatName(format))
            warnOfObject(*page, std::string("the ") + formatName(format) + " cannot be read" +
                                    (page->isObjectPage() ? "; the object is left out" : ""));
        // The results have not been touched yet, so a failed or empty read leaves the page without
        // new molecules, even if the reader had already put some in the list.
        if (!read || molecules.empty())
            return false;
    }

    ExtractionData::PageExtractionDataHolder* results = page->getPageExtractionDataHolder();
    for (const CT::MolCT& read : molecules) {
        results->getMolecules().emplace_back();
        CT::InterpretedMolCT& added = results->getMolecules().back();
        // The assignment covers the MolCT part alone; the rest of the InterpretedMolCT keeps the
        // state that emplace_back gave it.
        static_cast<CT::MolCT&>(added) = read;
        const CT::MoleculeInterpretedPropertyType& readStore = read.getMoleculeInterpretedProperty();
        if (readStore && readStore.get()->mRejected) {
            CT::MoleculeInterpretedPropertyType store = added.getMoleculeInterpretedProperty();
            store->mRejected = true;
            added.setMoleculeInterpretedProperty(store);
        }
        // The bounds of the atoms replace any bounds the file brought.
        added.setBounds(CT::Metrics::measureBounds<float>(added));
        added.setReadFromFile(true);
        // The test looks at the page's last molecule, so it has to run once per append and after
        // the bounds are set.
        ExtractionData::PageExtractionDataBuilder::calcFromInsideTable(page);
    }

    // The total needs all molecules in place. Its sign is dropped for the pixel size, so a height
    // of -80 counts as 80.
    results->measureBounds();
    page->setPixelSize(Geometry::truncateToInt(std::fabs(results->mBoundsWidth)),
                       Geometry::truncateToInt(std::fabs(results->mBoundsHeight)));
    return true;
}

} // namespace Io
} // namespace Talvo
