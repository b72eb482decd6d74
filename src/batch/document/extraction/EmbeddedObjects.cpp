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
#include <istream>
#include <list>
#include <memory>

namespace Talvo {
namespace Io {

namespace {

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
        if (!reader->readMolecule() || molecules.empty())
            return false;
    }

    ExtractionData::PageExtractionDataHolder* results = page->getPageExtractionDataHolder();
    for (const CT::MolCT& read : molecules) {
        results->getMolecules().emplace_back();
        CT::InterpretedMolCT& added = results->getMolecules().back();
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
        ExtractionData::PageExtractionDataBuilder::calcFromInsideTable(page);
    }

    results->measureBounds();
    page->setPixelSize(Geometry::truncateToInt(std::fabs(results->mBoundsWidth)),
                       Geometry::truncateToInt(std::fabs(results->mBoundsHeight)));
    return true;
}

} // namespace Io
} // namespace Talvo
