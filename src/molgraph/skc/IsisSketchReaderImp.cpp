/*
 * Reads a sketch stream one tag byte at a time and hands each record to the parser registered for
 * that tag. Parsers fill the pending object's builder, which is run when the next object record or
 * the end of the sketch arrives; builds queued for later run when their level closes. A nested
 * sketch gets a fresh level while the enclosing one waits on a stack, so their object numbers stay
 * apart. mDepth steers the loop: -1 before a level is open, positive inside one, 0 once the
 * outermost has closed. A read that stops early keeps what was built and marks the table faulty.
 */
#include "molgraph/skc/IsisSketchReaderImp.h"

#include "molgraph/ct/MolCT.h"
#include "molgraph/ct/Valence.h"
#include "molgraph/skc/IsisSketchBuilders.h"
#include "molgraph/skc/IsisSketchFormat.h"
#include "molgraph/skc/IsisSketchTagParsers.h"

namespace IO {
namespace Isis {

namespace {

// The destructor walks these two lists, so they mirror the registrations in the constructor. An
// entry missing here is still freed with its map, just later.
const unsigned char kRegisteredTags[] = {0,  1,  19, 20, 3,  25, 232, 22,  23, 27, 28,
                                         29, 98, 60, 39, 40, 41, 164, 52, 54, 61};
const IsisSketchObjsEnum kRegisteredKinds[] = {IsisSketchDefaultObj, IsisSketchNullObj,  IsisSketchMolObj,
                                               IsisSketchAtomObj,    IsisSketchBondObj, IsisSketchSGroupObj};

} // namespace

IsisSketchReaderImp::IsisSketchReaderImp(IsisSketchReader* reader)
    : mReader(reader), mDepth(-1), mEndRequested(false), mPartialRead(false), mStopOffset(-1), mMolCTUsed(false)
{
    addParser(0, new IsisSketchUnhandledTagParser());
    addParser(1, new IsisSketchVersionTagParser());
    addParser(19, new IsisSketchBegsketchTagParser());
    addParser(20, new IsisSketchEndsketchTagParser());
    addParser(3, new IsisSketchObjTagParser());
    addParser(25, new IsisSketchAtomAliasTagParser());
    addParser(232, new IsisSketchAtomSymbolTagParser());
    addParser(22, new IsisSketchAtomCoordsTagParser());
    addParser(23, new IsisSketchAtomTypeTagParser());
    addParser(27, new IsisSketchAtomChgTagParser());
    addParser(28, new IsisSketchAtomRadTagParser());
    addParser(29, new IsisSketchAtomMsDifTagParser());
    addParser(98, new IsisSketchAtomHshowTagParser());
    addParser(60, new IsisSketchAbbrevAtchTagParser());
    addParser(39, new IsisSketchBondAtomsTagParser());
    addParser(40, new IsisSketchBondTypeTagParser());
    addParser(41, new IsisSketchBondStereoTypeTagParser());
    addParser(164, new IsisSketchSGroupNewAtchTagParser());
    addParser(52, new IsisSketchSGroupNameTagParser());
    addParser(54, new IsisSketchSGroupTypeTagParser());
    addParser(61, new IsisSketchSGroupAtchPtTagParser());

    addBuilder(IsisSketchDefaultObj, new IsisSketchBuilder());
    addBuilder(IsisSketchNullObj, new IsisSketchNullBuilder());
    addBuilder(IsisSketchMolObj, new IsisSketchMolBuilder());
    addBuilder(IsisSketchAtomObj, new IsisSketchAtomBuilder());
    addBuilder(IsisSketchBondObj, new IsisSketchBondBuilder());
    addBuilder(IsisSketchSGroupObj, new IsisSketchSGroupBuilder());

    // Must follow the registrations: it makes the null object's builder pending, which
    // getBuilder() has to find.
    initialiseSubSketch();
}

IsisSketchReaderImp::~IsisSketchReaderImp()
{
    // Runs before the registries are emptied, because cleaning a level calls reset() on a registry
    // builder it may still point at.
    terminateSubSketch();
    for (unsigned char tag : kRegisteredTags)
        removeParser(tag);
    for (IsisSketchObjsEnum kind : kRegisteredKinds)
        removeBuilder(kind);
}

// ---- registries ----

void IsisSketchReaderImp::addParser(unsigned char tag, IsisSketchTagParser* parser)
{
    std::unique_ptr<IsisSketchTagParser> owned(parser);
    // The first registration of a tag wins. A second parser for it is deleted on return, so a
    // caller that wants to replace one calls removeParser() first.
    if (mParsers.find(tag) == mParsers.end())
        mParsers[tag] = std::move(owned);
}

void IsisSketchReaderImp::addBuilder(IsisSketchObjsEnum kind, IsisSketchBuilder* builder)
{
    std::unique_ptr<IsisSketchBuilder> owned(builder);
    if (mBuilders.find(kind) == mBuilders.end())
        mBuilders[kind] = std::move(owned);
}

void IsisSketchReaderImp::removeParser(unsigned char tag)
{
    mParsers.erase(tag);
}

void IsisSketchReaderImp::removeBuilder(IsisSketchObjsEnum kind)
{
    // No level may keep pointing at a builder that is gone.
    auto found = mBuilders.find(kind);
    if (found == mBuilders.end())
        return;
    if (mSketch.mBuilder == found->second.get())
        mSketch.mBuilder = nullptr;
    for (SubSketchStruct& saved : mSketchStack)
        if (saved.mBuilder == found->second.get())
            saved.mBuilder = nullptr;
    mBuilders.erase(found);
}

IsisSketchTagParser* IsisSketchReaderImp::getParser(unsigned char tag) const
{
    auto found = mParsers.find(tag);
    if (found == mParsers.end())
        found = mParsers.find(0);
    // Tags without a parser of their own fall back to parser 0, so null comes back only when that
    // one has been removed too.
    return found == mParsers.end() ? nullptr : found->second.get();
}

IsisSketchBuilder* IsisSketchReaderImp::getBuilder(IsisSketchObjsEnum kind) const
{
    auto found = mBuilders.find(kind);
    if (found == mBuilders.end())
        found = mBuilders.find(IsisSketchDefaultObj);
    return found == mBuilders.end() ? nullptr : found->second.get();
}

// ---- the pending object ----

void IsisSketchReaderImp::setBuilder(IsisSketchObjsEnum kind)
{
    // The registry holds one builder per kind, so two atoms in a row share the same instance.
    // Cleaning it first keeps the values of the previous atom out of the next one.
    cleanSubSketchBuilder(mSketch);
    mSketch.mBuilder = getBuilder(kind);
}

IsisSketchObjsEnum IsisSketchReaderImp::getBuilderType() const
{
    return mSketch.mBuilder ? mSketch.mBuilder->getType() : IsisSketchNullObj;
}

void IsisSketchReaderImp::build()
{
    if (mSketch.mBuilder)
        mSketch.mBuilder->build(this);
    // Leaves a registry builder pending but blank. A level's own copy is deleted instead, and
    // getBuilderType() then reports the null kind.
    cleanSubSketchBuilder(mSketch);
}

void IsisSketchReaderImp::queueBuilder(IsisSketchBuilder* builder)
{
    // The queue needs a copy, because build() resets or deletes the pending builder as soon as the
    // object is done.
    mSketch.mDeferredBuilders.emplace_back(builder->clone());
}

void IsisSketchReaderImp::runBuilders()
{
    while (!mSketch.mDeferredBuilders.empty()) {
        // Taken out of the queue before it runs, so a deferred build may queue further ones; they
        // are appended and handled by this same loop.
        std::unique_ptr<IsisSketchBuilder> builder = std::move(mSketch.mDeferredBuilders.front());
        mSketch.mDeferredBuilders.pop_front();
        builder->deferedBuild(this);
    }
}

// ---- object ids ----

unsigned short IsisSketchReaderImp::allocSequenceId()
{
    return mSketch.mNextSequenceId++;
}

void IsisSketchReaderImp::storeObjectId(short sequenceId, int objectId)
{
    // insert() keeps the first entry, so a number stored twice still leads to the object that had
    // it first.
    mSketch.mObjectIds.insert(std::make_pair(sequenceId, objectId));
}

short IsisSketchReaderImp::storeObjectId(int objectId)
{
    // Numbers are kept as signed 16-bit values, the form in which readS16() delivers them from a
    // record: 40000 is stored as -25536, and the same two bytes in the stream give the same key.
    short sequenceId = static_cast<short>(allocSequenceId());
    storeObjectId(sequenceId, objectId);
    return sequenceId;
}

int IsisSketchReaderImp::lookupObjectId(short sequenceId) const
{
    auto found = mSketch.mObjectIds.find(sequenceId);
    return found == mSketch.mObjectIds.end() ? -1 : found->second;
}

// Finds the atom inside an abbreviation that a given bond attaches to. The owner's bond list and
// atom list run in parallel: with bonds {7, 9} and atoms {15, 18} under owner 5, asking for bond 9
// finds position 1 and returns 18. The result is -1 when the owner is unknown, the bond is not
// listed, the atom list is too short, or the atom itself could not be resolved.
int IsisSketchReaderImp::lookupObjectId(short sequenceId, short ownerId) const
{
    auto bonds = mSketch.mAbbreviationBonds.find(ownerId);
    if (bonds == mSketch.mAbbreviationBonds.end())
        return -1;
    const std::vector<short>& listed = bonds->second;
    size_t position = 0;
    while (position < listed.size() && listed[position] != sequenceId)
        ++position;
    if (position == listed.size())
        return -1;
    auto atoms = mSketch.mAbbreviationAtoms.find(ownerId);
    if (atoms == mSketch.mAbbreviationAtoms.end() || position >= atoms->second.size())
        return -1;
    return atoms->second[position];
}

// ---- abbreviations ----

void IsisSketchReaderImp::logAbbreviationAttachments(short count, const std::vector<short>& bonds,
                                                     const std::vector<short>& atoms)
{
    mSketch.mAttachmentCount = count;
    mSketch.mAttachmentBonds = bonds;
    mSketch.mAttachmentAtoms = atoms;
}

// Files the bonds under the next number this level will hand out, without taking it. A nested
// level records the same number as its owner, which is how setupLinks() files the matching atoms
// under the same key. Allocating a number between the two steps would break the match.
void IsisSketchReaderImp::logAbbreviationLinks(short /*count*/, const std::vector<short>& bonds)
{
    mSketch.mAbbreviationBonds.insert(std::make_pair(static_cast<short>(mSketch.mNextSequenceId), bonds));
}

// Removes the atom at the far end of each attachment bond. If the bond joins atoms 4 and 9 and the
// attachment atom is 4, atom 9 is deleted; if the attachment atom is at neither end, nothing is.
// The lookups use this level's numbering, so this has to run before the enclosing level is
// restored.
void IsisSketchReaderImp::deleteAttachments()
{
    CT::MolCT& molCT = getMolCT();
    for (int i = 0; i < mSketch.mAttachmentCount; ++i) {
        if (static_cast<size_t>(i) >= mSketch.mAttachmentBonds.size() ||
            static_cast<size_t>(i) >= mSketch.mAttachmentAtoms.size())
            break;
        int bond = lookupObjectId(mSketch.mAttachmentBonds[i]);
        int atom = lookupObjectId(mSketch.mAttachmentAtoms[i]);
        // A bond that was never built names no placeholder.
        if (bond == -1 || atom == -1 || !molCT.testBond(bond))
            continue;
        std::pair<int, int> ends = molCT.bondToAtoms(bond);
        int placeholder = -1;
        if (atom == ends.first)
            placeholder = ends.second;
        else if (atom == ends.second)
            placeholder = ends.first;
        if (placeholder == -1)
            continue;
        molCT.deleteAtom(placeholder);
        // Its id may come back for a later atom, which must not inherit the fix-up.
        auto logged = mShowLocalHydrogensAtoms.find(&molCT);
        if (logged != mShowLocalHydrogensAtoms.end())
            logged->second.erase(placeholder);
    }
}

void IsisSketchReaderImp::setupLinks()
{
    if (mSketchStack.empty())
        return;
    std::vector<int> atoms;
    // An atom that cannot be resolved is entered as -1 rather than left out, since
    // lookupObjectId() pairs atoms with bonds by position.
    for (int i = 0; i < mSketch.mAttachmentCount && static_cast<size_t>(i) < mSketch.mAttachmentAtoms.size(); ++i)
        atoms.push_back(lookupObjectId(mSketch.mAttachmentAtoms[i]));
    // The result goes to the enclosing level, which is still on the stack here, because that is
    // where the bonds to the abbreviation are looked up.
    mSketchStack.back().mAbbreviationAtoms.insert(std::make_pair(mSketch.mOwnerSequenceId, atoms));
}

// ---- implicit hydrogens ----

void IsisSketchReaderImp::logShowLocalHydrogensAtom(int atomId)
{
    mShowLocalHydrogensAtoms[&getMolCT()].insert(atomId);
}

// Stores hydrogen counts for the logged atoms. read() does not call this, and the next read()
// empties the log, so it has to run between the two while the logged tables still exist.
bool IsisSketchReaderImp::fixupLocalHydrogenCounts()
{
    for (auto& entry : mShowLocalHydrogensAtoms) {
        CT::MolCT* molCT = entry.first;
        for (int id : entry.second) {
            int element = molCT->getAtomElement(id);
            int charge = molCT->getAtomCharge(id);
            int radicals = molCT->getAtomRadicalCount(id);
            int bondOrders = 0;
            CT::MolCT::BondRangeType bonds = molCT->attachedBonds(id);
            for (CT::MolCT::BondIterator it = bonds.first; it != bonds.second; ++it)
                bondOrders += molCT->getBondOrder(*it);
            CT::Tables::ElectronicCalculator calculator;
            // Radicals are added to the bond orders: orders 1 and 2 with one radical are passed as
            // 4.
            calculator.init(element, charge, 0, bondOrders + radicals, 0);
            int hydrogens = calculator.implicitHydrogenCount();
            if (!calculator.isValenceViolated() && hydrogens > 0 && molCT->testAtom(id))
                molCT->setAtomLocalHCount(id, hydrogens);
        }
    }
    return true;
}

// ---- levels ----

void IsisSketchReaderImp::initialiseSubSketch()
{
    // setupSubSketch() takes this as the owner number, so the base level gets owner -1, and then
    // restarts the numbering at 0.
    mSketch.mNextSequenceId = 0xFFFF;
    cleanSubSketchBuilder(mSketch);
    mSketch.mBuilder = nullptr;
    setupSubSketch();
    mDepth = -1;
    mEndRequested = false;
}

void IsisSketchReaderImp::setupSubSketch()
{
    // Read before the counter is reset: if the enclosing level has handed out 0 to 4, the new
    // level's owner is 5 and its own objects start at 0.
    mSketch.mOwnerSequenceId = static_cast<short>(mSketch.mNextSequenceId);
    mSketch.mNextSequenceId = 0;
    mSketch.mObjectIds.clear();
    mSketch.mDeferredBuilders.clear();
    mSketch.mAttachmentCount = 0;
    mSketch.mAttachmentBonds.clear();
    mSketch.mAttachmentAtoms.clear();
    // Sequence ids are numbered per level, so abbreviation links of another
    // level never apply here.
    mSketch.mAbbreviationAtoms.clear();
    mSketch.mAbbreviationBonds.clear();
    setBuilder(IsisSketchNullObj);
}

void IsisSketchReaderImp::pushSubSketch()
{
    // Goes from -1 straight to 1, because 0 means the outermost level has closed and would end the
    // read loop.
    mDepth = mDepth == -1 ? 1 : mDepth + 1;

    // The enclosing level waits on the stack with its own copy of the pending
    // object's builder; the new level starts afresh.
    SubSketchStruct saved;
    saved.mNextSequenceId = mSketch.mNextSequenceId;
    saved.mOwnerSequenceId = mSketch.mOwnerSequenceId;
    saved.mObjectIds = std::move(mSketch.mObjectIds);
    saved.mDeferredBuilders = std::move(mSketch.mDeferredBuilders);
    if (mSketch.mBuilder) {
        // The copy has to be made before setupSubSketch(), which resets the shared registry
        // builder; the nested sketch may also use that same instance for its own objects.
        saved.mOwnedBuilder.reset(mSketch.mBuilder->clone());
        saved.mBuilder = saved.mOwnedBuilder.get();
    }
    saved.mAbbreviationAtoms = std::move(mSketch.mAbbreviationAtoms);
    saved.mAbbreviationBonds = std::move(mSketch.mAbbreviationBonds);
    saved.mAttachmentCount = mSketch.mAttachmentCount;
    saved.mAttachmentBonds = std::move(mSketch.mAttachmentBonds);
    saved.mAttachmentAtoms = std::move(mSketch.mAttachmentAtoms);
    mSketchStack.push_back(std::move(saved));

    setupSubSketch();
}

// Closes the current level and returns to the enclosing one. The order matters: deferred builds
// may still store object numbers, deleteAttachments() and setupLinks() look numbers up, and the
// last two lines then replace this level's maps. The depth is lowered first, so deferred builds
// already see the enclosing depth.
void IsisSketchReaderImp::popSubSketch()
{
    if (mSketchStack.empty()) {
        mDepth = 0;
        return;
    }
    --mDepth;
    runBuilders();
    deleteAttachments();
    setupLinks();
    cleanSubSketch(mSketch);
    // A pending object that no end-sketch record built is dropped.
    cleanSubSketchBuilder(mSketch);
    // Moving the level keeps mBuilder valid, since the copy it points at stays at the same address
    // when its owner moves. Later records continue the enclosing object.
    mSketch = std::move(mSketchStack.back());
    mSketchStack.pop_back();
}

// Drops every level without running its deferred builds, which makes it fit for cleaning up after
// an exception.
void IsisSketchReaderImp::terminateSubSketch()
{
    while (!mSketchStack.empty()) {
        cleanSubSketch(mSketchStack.back());
        cleanSubSketchBuilder(mSketchStack.back());
        mSketchStack.pop_back();
    }
    cleanSubSketch(mSketch);
    cleanSubSketchBuilder(mSketch);
}

void IsisSketchReaderImp::cleanSubSketch(SubSketchStruct& sketch)
{
    sketch.mDeferredBuilders.clear();
}

void IsisSketchReaderImp::cleanSubSketchBuilder(SubSketchStruct& sketch)
{
    // A level's own copy is deleted and the pointer cleared with it. A registry builder belongs to
    // mBuilders, so it is blanked and stays pending.
    if (sketch.mOwnedBuilder) {
        sketch.mOwnedBuilder.reset();
        sketch.mBuilder = nullptr;
    } else if (sketch.mBuilder) {
        sketch.mBuilder->reset();
    }
}

// ---- targets ----

bool IsisSketchReaderImp::multipleMolCTs() const
{
    return mReader->multipleMolCTs();
}

CT::MolCT& IsisSketchReaderImp::getMolCT()
{
    // Noted so that, in list mode, read() can tell whether there is a table to mark as faulty.
    mMolCTUsed = true;
    return mReader->getMolCT();
}

void IsisSketchReaderImp::createMolCT()
{
    // With a single table there is nothing to make: read() has already cleared it at the start.
    if (!multipleMolCTs())
        return;
    mMolCTUsed = true;
    mReader->createMolCT();
    mReader->setMolCT(static_cast<CT::MolCT*>(nullptr), false);
}

void IsisSketchReaderImp::setMolCT(CT::MolCT* molCT)
{
    mReader->setMolCT(molCT, false);
}

// ---- the read ----

bool IsisSketchReaderImp::read()
{
    // Returns false only after an exception. A cut or malformed stream still gives true, so
    // callers need isPartialRead() to know whether the sketch is whole. A missing stream also
    // counts as partial, with no stop offset.
    initialiseSubSketch();
    mShowLocalHydrogensAtoms.clear();
    std::istream* stream = mReader->getStream();
    mPartialRead = false;
    mStopOffset = -1;
    mMolCTUsed = false;
    bool result = true;
    try {
        if (!multipleMolCTs())
            getMolCT().clear();
        std::streamoff start = -1;
        std::streamoff recordStart = -1;
        if (stream) {
            start = stream->tellg();
            recordStart = start;
            unsigned char tag = 0;
            bool haveTag = SketchBytes::readU8(*stream, tag);
            while (haveTag && *stream && mDepth != 0 && !mEndRequested) {
                if (IsisSketchTagParser* parser = getParser(tag))
                    parser->parseStream(tag, *stream, this);
                if (mEndRequested)
                    break;
                // Moves on only after a record that left the stream good. If a read starts at
                // position 100 and the record at 140 is cut, recordStart stays at 140 and the stop
                // offset is 40. The break above likewise leaves it at the record that asked for
                // the end.
                if (*stream)
                    recordStart = stream->tellg();
                haveTag = SketchBytes::readU8(*stream, tag);
            }
        }
        // Only an end-sketch record closing the outermost level ends a
        // sketch whole.
        mPartialRead = mDepth != 0;
        if (mPartialRead && start >= 0 && recordStart >= 0)
            mStopOffset = static_cast<long long>(recordStart - start);
        // Closes levels left open, so their deferred builds and attachments are still carried out.
        // It lowers mDepth to 0, which is why mPartialRead is set before it.
        while (mDepth > 0)
            popSubSketch();
        // The table being filled may lack what the rest would have added; in
        // list mode no table is made just to say so.
        if (mPartialRead && (mMolCTUsed || !multipleMolCTs()))
            getMolCT().setFaulty(true);
    } catch (...) {
        // Fetching or clearing the table may throw as well; that is swallowed so the caller gets
        // false instead of an exception.
        try {
            getMolCT().clear();
        } catch (...) {
        }
        result = false;
    }
    terminateSubSketch();
    return result;
}

} // namespace Isis
} // namespace IO
