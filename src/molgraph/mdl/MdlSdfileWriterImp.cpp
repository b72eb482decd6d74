/*
 * Writes SDfile records, one for each call of write(): the molfile, then data items, then the
 * delimiter line. The values come from the stream writer's document context and its current table,
 * the item names from the property table. All items go through one method that stamps them with
 * the running record number, so that number may only advance once the whole record is out. Items
 * whose value counts as unset are left out, and the tests for that differ between groups.
 */
#include "molgraph/mdl/MdlSdfileWriterImp.h"

#include <ostream>

#include "molgraph/ct/MolCT.h"
#include "molgraph/formats/BaseStreamer.h"
#include "molgraph/mdl/MdlMolfileWriterImp.h"

namespace IO {
namespace Mdl {

// Shared with the SDfile reader, which compares it with the start of each line. The reader keeps
// at most 15 characters of a line, so a longer delimiter would not be found.
const char* getMdlSdfileDelimiter()
{
    return "$$$$";
}

MdlSdfileWriterImp::MdlSdfileWriterImp(BaseStreamWriter* writer)
    : mpWriter(writer), mpMolfileWriter(new MdlMolfileWriterImp(writer)), mRecordNumber(1)
{
    reset();
}

MdlSdfileWriterImp::~MdlSdfileWriterImp() = default;

void MdlSdfileWriterImp::reset()
{
    mRecordNumber = 1;
}

bool MdlSdfileWriterImp::write()
{
    // When the molfile fails, neither data items nor a delimiter follow and the record number
    // stays, so the next successful record uses it.
    if (!mpMolfileWriter->write())
        return false;
    writeDocumentProperties();
    writeMoleculeProperties();
    writeCoordinateProperties();
    writeDelimiter();
    ++mRecordNumber;
    return true;
}

void MdlSdfileWriterImp::writeStringProperty(const char* name, const std::string& value)
{
    // A property without a name is dropped. Otherwise record 3 with name N and value 7 gives the
    // line "> 3 N", the line "7" and the blank line that ends a data item.
    if (!name || !*name)
        return;
    *mpWriter->getStream() << "> " << mRecordNumber << ' ' << name << '\n' << value << "\n\n";
}

void MdlSdfileWriterImp::writeIntProperty(BaseStreamProperties::PropertyEnumType property, int value)
{
    writeStringProperty(mProperties.getName(property), std::to_string(value));
}

void MdlSdfileWriterImp::writeBoolProperty(const char* name, bool value)
{
    writeStringProperty(name, value ? "YES" : "NO");
}

void MdlSdfileWriterImp::writeDocumentProperties()
{
    const std::string& location = mpWriter->getDocumentLocation();
    if (!location.empty())
        writeStringProperty(mProperties.getName(BaseStreamProperties::DocumentLocationProperty), location);
    const std::pair<BaseStreamProperties::PropertyEnumType, int> numbers[] = {
        {BaseStreamProperties::PageNumberProperty, mpWriter->getPageId()},
        {BaseStreamProperties::ImageNumberProperty, mpWriter->getImageId()},
        {BaseStreamProperties::ObjectNumberProperty, mpWriter->getObjectId()},
        {BaseStreamProperties::StructureNumberProperty, mpWriter->getMoleculeId()},
        {BaseStreamProperties::GenericEnumerationNumberProperty, mpWriter->getGenericEnumerationId()}};
    // These numbers count as set from 1 upwards; 0 and negative values produce no item.
    for (const auto& number : numbers)
        if (number.second > 0)
            writeIntProperty(number.first, number.second);
}

void MdlSdfileWriterImp::writeMoleculeProperties()
{
    writeMoleculeRecognitionProperties();
}

void MdlSdfileWriterImp::writeMoleculeRecognitionProperties()
{
    // Asked for on each call, since the writer's table may be another one for the next record. The
    // faulty flag is written for every record, the table flag only on request.
    CT::MolCT& molCT = mpWriter->getMolCT();
    writeBoolProperty(mProperties.getName(BaseStreamProperties::FaultyProperty), molCT.isFaulty());
    if (mpWriter->getFlagWriteInsideTableProperty())
        writeBoolProperty(mProperties.getName(BaseStreamProperties::InsideTableProperty), molCT.isInsideTable());
}

void MdlSdfileWriterImp::writeCoordinateProperties()
{
    if (!mpWriter->getFlagWriteCoordinateProperties())
        return;
    writePageCoordinateProperties();
    writeImageCoordinateProperties();
    writeMoleculeCoordinateProperties();
}

void MdlSdfileWriterImp::writePageCoordinateProperties()
{
    // Each side is tested by itself, so a known width is written even if the height is 0.
    if (mpWriter->getDocumentPageWidth() > 0)
        writeIntProperty(BaseStreamProperties::PageWidthProperty, mpWriter->getDocumentPageWidth());
    if (mpWriter->getDocumentPageHeight() > 0)
        writeIntProperty(BaseStreamProperties::PageHeightProperty, mpWriter->getDocumentPageHeight());
}

void MdlSdfileWriterImp::writeImageCoordinateProperties()
{
    if (mpWriter->getDocumentImageWidth() > 0)
        writeIntProperty(BaseStreamProperties::ImageWidthProperty, mpWriter->getDocumentImageWidth());
    if (mpWriter->getDocumentImageHeight() > 0)
        writeIntProperty(BaseStreamProperties::ImageHeightProperty, mpWriter->getDocumentImageHeight());
}

void MdlSdfileWriterImp::writeMoleculeCoordinateProperties()
{
    // A box at the origin is a real box: 0 is written.
    const std::pair<BaseStreamProperties::PropertyEnumType, int> box[] = {
        {BaseStreamProperties::XProperty, mpWriter->getDocumentMoleculeX()},
        {BaseStreamProperties::YProperty, mpWriter->getDocumentMoleculeY()},
        {BaseStreamProperties::WidthProperty, mpWriter->getDocumentMoleculeWidth()},
        {BaseStreamProperties::HeightProperty, mpWriter->getDocumentMoleculeHeight()}};
    // Only a negative value leaves its item out, unlike the page and image sizes, where 0 does so
    // too.
    for (const auto& value : box)
        if (value.second >= 0)
            writeIntProperty(value.first, value.second);
}

void MdlSdfileWriterImp::writeDelimiter()
{
    *mpWriter->getStream() << getMdlSdfileDelimiter() << '\n';
    // Flushing here hands each finished record to the stream's target without waiting for the next
    // one.
    mpWriter->getStream()->flush();
}

} // namespace Mdl
} // namespace IO
