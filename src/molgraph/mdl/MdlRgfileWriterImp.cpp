/*
 * Writes one RGfile to the writer's stream: a dated first line, then the header, the root table
 * and the R-group blocks between $MOL and $END MOL. The header lines and the tables come from a
 * molfile writer built on the same stream writer; the code here adds the marker lines around them.
 * For the R-group blocks each member is set in turn as the shared writer's table, and a scope
 * guard puts the root back at the end.
 */
#include "molgraph/mdl/MdlRgfileWriterImp.h"

#include <ostream>
#include <string>

#include "molgraph/ct/MolCT.h"
#include "molgraph/formats/BaseStreamer.h"
#include "molgraph/mdl/FixedWidthFormat.h"
#include "molgraph/mdl/MdlMolfileWriterImp.h"
#include "utility/SystemHandlers.h"

namespace IO {
namespace Mdl {

namespace {

// Puts the writer's connection table back as it was when it goes out of scope.
class MolCTRestorer {
public:
    explicit MolCTRestorer(BaseStreamWriter& writer)
        : mWriter(writer), mHeld(writer.hasMolCT()), mMolCT(writer.getMolCT())
    {
    }
    ~MolCTRestorer()
    {
        // A writer that held no table at the start is given a null one, not the reference taken
        // meanwhile.
        if (mHeld)
            mWriter.setMolCT(mMolCT, false);
        else
            mWriter.setMolCT(static_cast<CT::MolCT*>(nullptr), false);
    }
    MolCTRestorer(const MolCTRestorer&) = delete;
    MolCTRestorer& operator=(const MolCTRestorer&) = delete;

    CT::MolCT& root() { return mMolCT; }

private:
    BaseStreamWriter& mWriter;
    // Declared before mMolCT because members are initialised in this order: hasMolCT() has to be
    // asked before getMolCT() is called.
    bool mHeld;
    CT::MolCT& mMolCT;
};

} // namespace

MdlRgfileWriterImp::MdlRgfileWriterImp(BaseStreamWriter* writer)
    : mpWriter(writer), mpMolfileWriter(new MdlMolfileWriterImp(writer))
{
}

MdlRgfileWriterImp::~MdlRgfileWriterImp() = default;

void MdlRgfileWriterImp::writeLine(const char* line)
{
    *mpWriter->getStream() << line << '\n';
}

bool MdlRgfileWriterImp::write()
{
    if (!mpWriter || !mpWriter->getStream())
        return false;
    mpMolfileWriter->reset();
    std::string date;
    Utility::Handlers::TimeHandler::getLocalTimeFormattedString(date, "%d%b%y %H:%M");
    writeLine(("$MDL  REV 1 " + date).c_str());
    writeLine("$MOL");
    writeHeader();
    writeCtab();
    writeRgroups();
    writeLine("$END MOL");
    mpWriter->getStream()->flush();
    return true;
}

void MdlRgfileWriterImp::writeHeader()
{
    writeLine("$HDR");
    mpMolfileWriter->writeHeader();
    writeLine("$END HDR");
}

void MdlRgfileWriterImp::writeCtab()
{
    writeLine("$CTAB");
    mpMolfileWriter->writeCtab();
    writeLine("$END CTAB");
}

void MdlRgfileWriterImp::writeRgroups()
{
    MolCTRestorer restorer(*mpWriter);
    // Taken once before the loop: after the first setMolCT() below the writer's table is a member,
    // while counts and members must still come from the root.
    CT::MolCT& root = restorer.root();
    const int rgroupCount = root.rgroupCount();
    for (int rgroup = 1; rgroup <= rgroupCount; ++rgroup) {
        const int memberCount = root.getRgroupSubstitutionCount(rgroup);
        // Without members there is no block, so numbers can have gaps: with members for 1 and 3
        // only, the file has $RGP blocks 1 and 3.
        if (memberCount == 0)
            continue;
        writeLine("$RGP");
        writeLine((FixedWidthFormat("%>3s") % rgroup).str().c_str());
        for (int index = 0; index < memberCount; ++index) {
            CT::MolCTGenericDescriptor::SubstitutionType member = root.getRgroupSubstitution(rgroup, index);
            if (!member.first)
                continue;
            writeLine("$CTAB");
            mpMolfileWriter->reset();
            mpWriter->setMolCT(*member.first, false);
            mpMolfileWriter->writeCtab(member.second.getConnectedAtoms());
            writeLine("$END CTAB");
        }
        writeLine("$END RGP");
    }
}

} // namespace Mdl
} // namespace IO
