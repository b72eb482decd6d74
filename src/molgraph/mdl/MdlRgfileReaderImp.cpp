/*
 * Reads a molecule together with its R-group members from a line-tagged stream. The read loop
 * looks up a parser object by the trimmed text of a line, and that object calls back into the
 * reader to take a header, a connection table or an R-group number. The current R-group number
 * decides whether a connection table goes to the root molecule, to a member held in a record, or
 * nowhere. The root's table has to come before the R-group blocks, because a group is accepted
 * only if a root atom already refers to it. Members are attached to the root after the loop ends.
 */
#include "molgraph/mdl/MdlRgfileReaderImp.h"

#include <istream>
#include <limits>
#include <string>

#include "molgraph/ct/MolCT.h"
#include "molgraph/formats/BaseStreamer.h"
#include "molgraph/mdl/MdlMolfileReaderImp.h"
#include "utility/StringHandlers.h"

namespace IO {
namespace Mdl {

namespace {

// Block lines are read into a buffer of this size; a longer line fails.
const std::streamsize kBlockLineSize = 150;

// Spaces are not in this set, so a tag with leading or trailing spaces keeps them and does not
// match its plain key.
const char* const kLineEndCharacters = "\n\t\v\r\a\b\f";

std::string trimLineEnds(const std::string& text)
{
    const size_t begin = text.find_first_not_of(kLineEndCharacters);
    if (begin == std::string::npos)
        return std::string();
    // Cannot fail here, since a character outside the set was found above; "$MOL\r" gives begin 0
    // and end 3, hence "$MOL".
    const size_t end = text.find_last_not_of(kLineEndCharacters);
    return text.substr(begin, end - begin + 1);
}

// "R#" and empty labels say nothing about which R-group they stand for.
CT::FormattedLabel rgroupRecordLabel(const CT::FormattedLabel& atomLabel, int rgroupId)
{
    const std::string& text = atomLabel.getSymbol();
    if (!text.empty() && text != "R#")
        return atomLabel;
    // For group 3, an atom labelled "R#" gives the record label "R3", while an atom labelled "R1"
    // keeps its own label.
    CT::FormattedLabel label;
    label.setSymbol(("R" + std::to_string(rgroupId)).c_str());
    return label;
}

} // namespace

// Accepting the line without touching the stream is what lets unknown tags pass without ending the
// read.
bool MdlRgfileLineParser::parseStream(std::istream& /*stream*/)
{
    return true;
}

bool MdlRgfileCTABParser::parseStream(std::istream& /*stream*/)
{
    mpImp->readCtab();
    return true;
}

bool MdlRgfileHDRParser::parseStream(std::istream& /*stream*/)
{
    mpImp->readHeader();
    return true;
}

// The number stands after the tag line, so it is taken straight from the stream, and the rest of
// its line is dropped so that the read loop resumes on a fresh line. Returning false when no
// number can be read makes the whole read fail.
bool MdlRgfileRGPParser::parseStream(std::istream& stream)
{
    int rgroupId = 0;
    if (!(stream >> rgroupId))
        return false;
    stream.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    mRgroupId = rgroupId;
    mpImp->addRgroupId(rgroupId);
    return true;
}

bool MdlRgfileENDMOLParser::parseStream(std::istream& /*stream*/)
{
    mpImp->setStop(true);
    return true;
}

// ---------------------------------------------------------------------------

MdlRgfileReaderImp::MdlRgfileReaderImp(BaseStreamReader* reader)
    : mpReader(reader),
      mpMolfileReader(new MdlMolfileReaderImp(reader)),
      mpRoot(nullptr),
      mCurrentRgroup(-1),
      mStop(false)
{
    // Fallback that getParser returns for a non-empty line with no parser of its own.
    addParser("unhandled", std::unique_ptr<MdlRgfileLineParser>(new MdlRgfileLineParser(this)));
    addParser("$CTAB", std::unique_ptr<MdlRgfileLineParser>(new MdlRgfileCTABParser(this)));
    addParser("$HDR", std::unique_ptr<MdlRgfileLineParser>(new MdlRgfileHDRParser(this)));
    addParser("$MOL", std::unique_ptr<MdlRgfileLineParser>(new MdlRgfileMOLParser(this)));
    addParser("$RGP", std::unique_ptr<MdlRgfileLineParser>(new MdlRgfileRGPParser(this)));
    addParser("$END CTAB", std::unique_ptr<MdlRgfileLineParser>(new MdlRgfileENDCTABParser(this)));
    addParser("$END HDR", std::unique_ptr<MdlRgfileLineParser>(new MdlRgfileENDHDRParser(this)));
    addParser("$END MOL", std::unique_ptr<MdlRgfileLineParser>(new MdlRgfileENDMOLParser(this)));
    addParser("$END RGP", std::unique_ptr<MdlRgfileLineParser>(new MdlRgfileENDRGPParser(this)));
}

MdlRgfileReaderImp::~MdlRgfileReaderImp() = default;

// An existing key keeps its parser, because emplace does not overwrite; to replace one, call
// removeParser first.
void MdlRgfileReaderImp::addParser(const std::string& key, std::unique_ptr<MdlRgfileLineParser> parser)
{
    if (parser)
        mParsers.emplace(key, std::move(parser));
}

void MdlRgfileReaderImp::removeParser(const std::string& key)
{
    mParsers.erase(key);
}

// Returns null for an empty line, or for an unknown one once "unhandled" has been removed; the
// read loop then skips the line.
MdlRgfileLineParser* MdlRgfileReaderImp::getParser(const std::string& key) const
{
    if (key.empty())
        return nullptr;
    auto found = mParsers.find(key);
    if (found == mParsers.end())
        found = mParsers.find("unhandled");
    return found == mParsers.end() ? nullptr : found->second.get();
}

CT::MolCT& MdlRgfileReaderImp::getMolCT()
{
    return mpRoot ? *mpRoot : mpReader->getMolCT();
}

void MdlRgfileReaderImp::reset()
{
    mStop = false;
    mRecords.clear();
    mCurrentRgroup = -1;
}

bool MdlRgfileReaderImp::read()
{
    std::istream* stream = mpReader ? mpReader->getStream() : nullptr;
    if (!stream)
        return false;
    // Set only while reading; the callbacks made by the parsers rely on it.
    mpRoot = &mpReader->getMolCT();
    bool result = true;
    try {
        reset();
        mpRoot->clear();
        char buffer[kBlockLineSize];
        while (!mStop && result) {
            // Holds up to 149 characters plus the terminator. Running out of input also sets the
            // fail state if nothing was extracted, so the end of the stream is tested first and a
            // file that stops before "$END MOL" still counts as read.
            stream->getline(buffer, kBlockLineSize);
            // A last line without a line break is not handled.
            if (stream->eof())
                break;
            if (stream->fail()) {
                result = false;
                break;
            }
            const std::string line = trimLineEnds(buffer);
            if (MdlRgfileLineParser* parser = getParser(line)) {
                parser->setLine(line);
                result = parser->parseStream(*stream);
            }
            if (Utility::Handlers::StringHandler::caseCompare(line, "$END MOL") == 0)
                break;
        }
        // Runs inside the try block, so an exception thrown while attaching members also clears
        // the root.
        addRgroupsToRoot();
    } catch (const std::exception&) {
        result = false;
    }
    if (!result)
        mpRoot->clear();
    // The descriptor holds copies of the members it was given.
    mRecords.clear();
    // Also covers an exception that left the target on a member or a discarded molecule that no
    // longer exists.
    mpMolfileReader->setTarget(nullptr);
    mpRoot = nullptr;
    return result;
}

bool MdlRgfileReaderImp::readHeader()
{
    mpMolfileReader->setTarget(mpRoot);
    return mpMolfileReader->readHeader();
}

// A current group of -1 means the root, a positive one with a record means a new member, and
// anything else a block to be thrown away. Even an unwanted block is parsed, so that the stream
// moves past it.
bool MdlRgfileReaderImp::readCtab()
{
    bool result = false;
    if (mCurrentRgroup == -1) {
        mpMolfileReader->setTarget(mpRoot);
        result = mpMolfileReader->readCtab();
    } else if (mCurrentRgroup > 0 && mRecords.count(mCurrentRgroup) != 0) {
        std::unique_ptr<CT::MolCT> member(new CT::MolCT());
        mpMolfileReader->setTarget(member.get());
        result = mpMolfileReader->readCtab();
        CT::RgroupConnectionType connection(mpMolfileReader->getConnectingAtomIds());
        // Has to happen before the member is moved into the record, since member.get() is null
        // afterwards.
        connection.calcConnectionCounts(mCurrentRgroup, mpRoot, member.get());
        mRecords[mCurrentRgroup].members.emplace_back(std::move(member), connection);
    } else {
        CT::MolCT discarded;
        mpMolfileReader->setTarget(&discarded);
        result = mpMolfileReader->readCtab();
    }
    // The discarded molecule is already gone at this point, so the target must not stay on it.
    mpMolfileReader->setTarget(mpRoot);
    return result;
}

void MdlRgfileReaderImp::addRgroupId(int rgroupId)
{
    // Assume an unusable group until a root atom proves otherwise: with -2, readCtab discards the
    // blocks that follow instead of overwriting the root, as -1 would.
    mCurrentRgroup = -2;
    if (rgroupId < 1 || !mpRoot)
        return;
    int atom = -1;
    mpRoot->findRgroupId(rgroupId, atom);
    if (atom == -1)
        return;
    mCurrentRgroup = rgroupId;
    // Creates the record that readCtab checks for; a repeated number keeps the members already
    // gathered and only sets the label again.
    mRecords[rgroupId].label = rgroupRecordLabel(mpRoot->getAtomFormattedLabel(atom), rgroupId);
}

void MdlRgfileReaderImp::addRgroupsToRoot()
{
    if (!mpRoot)
        return;
    // The descriptor numbers R-groups in the order they are added, so the
    // file's numbers are mapped to the descriptor's.
    std::map<int, int> descriptorIds;
    for (const auto& entry : mRecords) {
        const RgroupRecord& record = entry.second;
        for (const auto& member : record.members) {
            // A record whose members are all empty gets no descriptor number, so its atoms lose
            // their R-group number below.
            if (!member.first || member.first->atomCount() == 0)
                continue;
            mpRoot->addRgroupSubstitution(record.label, member.first.get(), member.second);
            const int id = mpRoot->getRgroupId(record.label);
            if (id != -1)
                descriptorIds[entry.first] = id;
        }
    }

    // The atoms are collected first so that no number is changed while the range is being walked.
    std::vector<int> atoms;
    CT::MolCT::AtomRangeType range = mpRoot->allAtoms();
    for (CT::MolCT::AtomIterator it = range.first; it != range.second; ++it)
        atoms.push_back(*it);
    // Each atom is mapped once, from its file number. If file groups 2 and 5 became 1 and 2, an
    // atom of group 5 gets 2 and is not then taken for file group 2.
    for (int atom : atoms) {
        const int fileId = mpRoot->getAtomRgroupId(atom);
        if (fileId == -1)
            continue;
        auto found = descriptorIds.find(fileId);
        if (found == descriptorIds.end())
            mpRoot->setAtomRgroupId(atom, -1);
        else
            mpRoot->setAtomRgroupId(atom, found->second, true);
    }
}

} // namespace Mdl
} // namespace IO
