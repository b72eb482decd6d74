/*
 * Reads a CDX byte stream record by record and builds connection tables from it. readStream picks
 * a parser by the 16-bit code, parsers fill the current builder, and pushObject and popObject save
 * and restore the state around nested objects. Fragments have a second stack, because atom ids,
 * queued bonds and attachment points belong to a fragment and are settled in popFragment. R-groups
 * come last: buildRgroups joins the stored group builders with the atoms that name them, once the
 * stream has been read. read drives this sequence and clears the working state before and after
 * it.
 */
#include "molgraph/cdx/CdxReaderImp.h"

#include <cstring>

#include "molgraph/cdx/CdxCodes.h"
#include "molgraph/cdx/CdxFormat.h"
#include "molgraph/cdx/CdxTagParsers.h"
#include "molgraph/ct/MolCT.h"

namespace IO {
namespace Cdx {

namespace {

typedef CdxPlainTagParser::SetterType SetterType;

CdxAtomObjectBuilder* atomOf(CdxObjectBuilder* builder)
{
    // The cast is unchecked and valid only for a builder of the node type. That is why each row of
    // the property table in addParsers pairs its setter with the matching builder code.
    return static_cast<CdxAtomObjectBuilder*>(builder);
}

CdxBondObjectBuilder* bondOf(CdxObjectBuilder* builder)
{
    return static_cast<CdxBondObjectBuilder*>(builder);
}

CdxGeometryObjectBuilder* geometryOf(CdxObjectBuilder* builder)
{
    return static_cast<CdxGeometryObjectBuilder*>(builder);
}

} // namespace

CdxReaderImp::CdxReaderImp(CdxReader* reader, bool binaryParsers)
    : mpReader(reader),
      mObjectId(-1),
      mpBuilder(nullptr),
      mHideNestedFragment(false),
      mObjectCode(0),
      mDocumentEnded(false),
      mAttachmentAtom(-1),
      mpRootMolCT(nullptr),
      mpRgroupConnection(nullptr)
{
    if (binaryParsers)
        addParsers();
    // Codes without a builder of their own, such as document and page, resolve to this one.
    // beginFragment depends on that to recognise an outermost fragment.
    addBuilder(kCDXObj_UnknownObject, new CdxNullObjectBuilder());
    addBuilder(kCDXObj_Fragment, new CdxFragmentObjectBuilder());
    addBuilder(kCDXObj_Node, new CdxAtomObjectBuilder());
    addBuilder(kCDXObj_Text, new CdxTextObjectBuilder());
    addBuilder(kCDXObj_Bond, new CdxBondObjectBuilder());
    addBuilder(kCDXObj_Geometry, new CdxGeometryObjectBuilder());
    addBuilder(kCDXObj_NamedAlternativeGroup, new CdxNamedAlternativeGroupObjectBuilder());
    setCurrentBuilder(kCDXObj_UnknownObject);
}

CdxReaderImp::~CdxReaderImp()
{
    // Has to run while the builders are still registered, since it ends in setCurrentBuilder,
    // which looks up and resets a prototype.
    clearReadState();
    mpOwnedBuilder.reset();
    mpBuilder = nullptr;
    removeParsers();
    mBuilders.clear();
}

void CdxReaderImp::addParsers()
{
    addParser(kCDXObj_UnknownObject, new CdxPlainObjectParser(kCDXObj_UnknownObject));
    addParser(kCDXProp_EndObject, new CdxEndObjectParser());
    addParser(kCDXObj_Document, new CdxPlainObjectParser(kCDXObj_Document));
    addParser(kCDXObj_Page, new CdxPlainObjectParser(kCDXObj_Page));
    addParser(kCDXObj_Fragment, new CdxFragmentObjectParser());
    addParser(kCDXObj_NamedAlternativeGroup, new CdxNamedAlternativeGroupObjectParser());
    addParser(kCDXObj_Node, new CdxAtomObjectParser());
    addParser(kCDXObj_Bond, new CdxPlainObjectParser(kCDXObj_Bond));
    addParser(kCDXObj_Text, new CdxTextObjectParser());
    addParser(kCDXObj_Geometry, new CdxPlainObjectParser(kCDXObj_Geometry));

    // One row for each property that holds a single number: its code, its size in bytes, the type
    // of builder it applies to and the setter that narrows the value to the field.
    struct Plain {
        unsigned short code;
        int size;
        unsigned short builderType;
        SetterType setter;
    };
    const Plain plain[] = {
        {kCDXProp_Arc_AngularSize, 2, kCDXObj_Geometry,
         [](CdxObjectBuilder* b, int32_t v, CdxReaderImp*) { geometryOf(b)->setArcAngle(static_cast<short>(v / 10)); }},
        {kCDXProp_Arrow_ArrowHead_Head, 2, kCDXObj_Geometry,
         [](CdxObjectBuilder* b, int32_t v, CdxReaderImp*) { geometryOf(b)->setArrowHeadHead(static_cast<short>(v)); }},
        {kCDXProp_Arrow_ArrowHead_Tail, 2, kCDXObj_Geometry,
         [](CdxObjectBuilder* b, int32_t v, CdxReaderImp*) { geometryOf(b)->setArrowHeadTail(static_cast<short>(v)); }},
        {kCDXProp_Arrow_Dipole, 1, kCDXObj_Geometry,
         [](CdxObjectBuilder* b, int32_t v, CdxReaderImp*) { geometryOf(b)->setArrowDipole(v != 0); }},
        {kCDXProp_Arrow_EquilibriumRatio, 2, kCDXObj_Geometry,
         [](CdxObjectBuilder* b, int32_t v, CdxReaderImp*) {
             geometryOf(b)->setArrowEquilibriumRatio(static_cast<unsigned short>(v));
         }},
        {kCDXProp_Arrowhead_Type, 2, kCDXObj_Geometry,
         [](CdxObjectBuilder* b, int32_t v, CdxReaderImp*) { geometryOf(b)->setArrowHeadType(static_cast<short>(v)); }},
        {kCDXProp_Arrow_NoGo, 1, kCDXObj_Geometry,
         [](CdxObjectBuilder* b, int32_t v, CdxReaderImp*) { geometryOf(b)->setArrowNoGo(static_cast<char>(v)); }},
        {kCDXProp_Arrow_ShaftSpacing, 2, kCDXObj_Geometry,
         [](CdxObjectBuilder* b, int32_t v, CdxReaderImp*) {
             geometryOf(b)->setArrowShaftSpacing(static_cast<unsigned short>(v));
         }},
        {kCDXProp_Arrow_Type, 2, kCDXObj_Geometry,
         [](CdxObjectBuilder* b, int32_t v, CdxReaderImp*) { geometryOf(b)->setArrowType(static_cast<short>(v)); }},
        {kCDXProp_Atom_AltGroupID, 4, kCDXObj_Node,
         [](CdxObjectBuilder* b, int32_t v, CdxReaderImp*) { atomOf(b)->setAltGroupID(v); }},
        {kCDXProp_Atom_Charge, 1, kCDXObj_Node,
         [](CdxObjectBuilder* b, int32_t v, CdxReaderImp*) { atomOf(b)->setCharge(static_cast<char>(v)); }},
        {kCDXProp_Atom_Isotope, 2, kCDXObj_Node,
         [](CdxObjectBuilder* b, int32_t v, CdxReaderImp*) { atomOf(b)->setIsotope(static_cast<short>(v)); }},
        {kCDXProp_Atom_Radical, 1, kCDXObj_Node,
         [](CdxObjectBuilder* b, int32_t v, CdxReaderImp*) { atomOf(b)->setRadical(static_cast<char>(v)); }},
        {kCDXProp_Atom_NumHydrogens, 2, kCDXObj_Node,
         [](CdxObjectBuilder* b, int32_t v, CdxReaderImp*) { atomOf(b)->setNumHydrogens(static_cast<short>(v)); }},
        {kCDXProp_Bond_Begin, 4, kCDXObj_Bond,
         [](CdxObjectBuilder* b, int32_t v, CdxReaderImp*) { bondOf(b)->setFirstAtom(v); }},
        {kCDXProp_Bond_End, 4, kCDXObj_Bond,
         [](CdxObjectBuilder* b, int32_t v, CdxReaderImp*) { bondOf(b)->setSecondAtom(v); }},
        {kCDXProp_Bond_Order, 2, kCDXObj_Bond,
         [](CdxObjectBuilder* b, int32_t v, CdxReaderImp*) { bondOf(b)->setOrder(static_cast<short>(v)); }},
        {kCDXProp_Bond_Display, 2, kCDXObj_Bond,
         [](CdxObjectBuilder* b, int32_t v, CdxReaderImp*) { bondOf(b)->setDisplay(static_cast<short>(v)); }},
        {kCDXProp_Line_Type, 2, kCDXObj_Geometry,
         [](CdxObjectBuilder* b, int32_t v, CdxReaderImp*) { geometryOf(b)->setLineType(static_cast<short>(v)); }},
        {kCDXProp_Node_Element, 2, kCDXObj_Node,
         [](CdxObjectBuilder* b, int32_t v, CdxReaderImp*) { atomOf(b)->setElement(static_cast<short>(v)); }},
    };
    for (const Plain& p : plain)
        addParser(p.code, new CdxPlainTagParser(p.size, p.builderType, p.setter));

    addParser(kCDXProp_2DPosition, new Cdx2DCoordsTagParser());
    addParser(kCDXProp_3DHead, new Cdx3DHeadTagParser());
    addParser(kCDXProp_3DTail, new Cdx3DTailTagParser());
    addParser(kCDXProp_BoundingBox, new CdxBoundingBoxTagParser());
    addParser(kCDXProp_ChemicalWarning, new CdxChemicalWarningTagParser());
    addParser(kCDXProp_CreationProgram, new CdxStringTagParser(true));
    addParser(kCDXProp_Name, new CdxStringTagParser(true));
    addParser(kCDXProp_Frag_ConnectionOrder, new CdxFragmentConnectionOrderTagParser());
    addParser(kCDXProp_Node_Type, new CdxNodeTypeTagParser());
    addParser(kCDXProp_Text, new CdxTextTagParser());
    const unsigned short ignored[] = {kCDXProp_BackgroundColor,   kCDXProp_ForegroundColor, kCDXProp_Justification,
                                      kCDXProp_LabelAlignment,    kCDXProp_LabelJustification,
                                      kCDXProp_MacPrintInfo,      kCDXProp_Node_LabelDisplay};
    for (unsigned short code : ignored)
        addParser(code, new CdxIgnoredTagParser());
    // The fallback for property codes without a parser; getParser looks it up by this number.
    addParser(0x4000, new CdxUnhandledTagParser());
    addParser(kCDXProp_ZOrder, new CdxIgnoredTagParser());
}

// ---- registries -----------------------------------------------------------------

void CdxReaderImp::addParser(unsigned short code, CdxTagParser* parser)
{
    // Takes ownership at once, so a parser for a code that is already registered is deleted on
    // return. The first registration wins; to replace a parser, call removeParser first.
    std::unique_ptr<CdxTagParser> owned(parser);
    if (mParsers.count(code) == 0)
        mParsers[code] = std::move(owned);
}

void CdxReaderImp::removeParser(unsigned short code)
{
    mParsers.erase(code);
}

CdxTagParser* CdxReaderImp::getParser(unsigned short code) const
{
    auto found = mParsers.find(code);
    if (found != mParsers.end())
        return found->second.get();
    // The high bit selects the fallback: an unregistered 0x8010 goes to the parser for unknown
    // objects, an unregistered 0x0999 to the one for unhandled properties. The answer is null when
    // no fallback is registered, and readStream then gives up.
    found = mParsers.find((code & 0x8000) ? 0x8FFF : 0x4000);
    return found != mParsers.end() ? found->second.get() : nullptr;
}

void CdxReaderImp::removeParsers()
{
    mParsers.clear();
}

void CdxReaderImp::addBuilder(unsigned short code, CdxObjectBuilder* builder)
{
    std::unique_ptr<CdxObjectBuilder> owned(builder);
    if (mBuilders.count(code) == 0)
        mBuilders[code] = std::move(owned);
}

void CdxReaderImp::removeBuilder(unsigned short code)
{
    auto found = mBuilders.find(code);
    if (found == mBuilders.end())
        return;
    // The current builder may be the very prototype being erased, and the pointer must not outlive
    // it.
    if (mpBuilder == found->second.get())
        mpBuilder = nullptr;
    mBuilders.erase(found);
}

CdxObjectBuilder* CdxReaderImp::getBuilder(unsigned short code) const
{
    auto found = mBuilders.find(code);
    if (found == mBuilders.end())
        found = mBuilders.find(0x8FFF);
    return found != mBuilders.end() ? found->second.get() : nullptr;
}

// ---- targets --------------------------------------------------------------------

std::istream* CdxReaderImp::getStream() const
{
    return mpReader ? mpReader->getStream() : nullptr;
}

bool CdxReaderImp::multipleMolCTs() const
{
    return mpReader && mpReader->multipleMolCTs();
}

CT::MolCT& CdxReaderImp::getMolCT()
{
    return mpReader->getMolCT();
}

void CdxReaderImp::setMolCT(CT::MolCT* molCT)
{
    mpReader->setMolCT(molCT, false);
}

void CdxReaderImp::createMolCT()
{
    if (!multipleMolCTs())
        return;
    mpReader->setMolCT(static_cast<CT::MolCT*>(nullptr), false);
    mpReader->createMolCT();
    // Remembers the new table, so that setRootMolCT can return to it after a substitution was the
    // target.
    mpRootMolCT = &mpReader->getMolCT();
}

void CdxReaderImp::setRootMolCT()
{
    // The table and the connection record must change together: fillRgroupConnection reads atoms
    // from the current table and books them in the current record.
    setMolCT(mpRootMolCT);
    mpRgroupConnection = nullptr;
}

// ---- objects --------------------------------------------------------------------

void CdxReaderImp::setCurrentBuilder(unsigned short code)
{
    // After popObject the current pointer may name this owned copy, so freeing it is only valid
    // because the next statement points mpBuilder at a prototype. The reset then removes what the
    // previous object of the same type left there.
    mpOwnedBuilder.reset();
    mpBuilder = getBuilder(code);
    if (mpBuilder)
        mpBuilder->reset();
}

unsigned short CdxReaderImp::getCurrentBuilderType() const
{
    return mpBuilder ? mpBuilder->getType() : 0;
}

CdxObjectBuilder* CdxReaderImp::getParentBuilder() const
{
    // The top of the stack is the enclosing object. The state of the current object lives in the
    // members, not on the stack.
    return mObjectStack.empty() ? nullptr : mObjectStack.back().mBuilder;
}

unsigned short CdxReaderImp::getParentBuilderType() const
{
    CdxObjectBuilder* parent = getParentBuilder();
    return parent ? parent->getType() : 0;
}

void CdxReaderImp::pushObject(unsigned short code)
{
    mObjectStack.emplace_back();
    ObjectStruct& entry = mObjectStack.back();
    // Saved as the id of the parent. The id of the child may be set only after this call, or
    // popObject would later restore the wrong one.
    entry.mObjectId = mObjectId;
    entry.mHideNestedFragment = mHideNestedFragment;
    entry.mObjectCode = mObjectCode;
    if (mpOwnedBuilder) {
        // The entry takes over the copy; the current pointer still names it
        // until the child picks its own builder.
        entry.mOwnedBuilder = std::move(mpOwnedBuilder);
        entry.mBuilder = mpBuilder;
    } else if (mpBuilder) {
        // The prototype is reset and reused by the child: keep a copy.
        entry.mOwnedBuilder.reset(mpBuilder->clone());
        entry.mBuilder = entry.mOwnedBuilder ? entry.mOwnedBuilder.get() : mpBuilder;
    }
    // The flag concerns only fragments directly inside the object that set it, so each child
    // starts without it. pushFragment reads the parent's value from the stack.
    mHideNestedFragment = false;
    mObjectCode = code;
}

void CdxReaderImp::popObject()
{
    if (mObjectCode == kCDXObj_Document)
        mDocumentEnded = true;
    // Must run before the saved state comes back: storeObjectId, for one, files an atom under
    // mObjectId, which still has to be the id of the object that is ending.
    build();
    if (mObjectStack.empty())
        return;
    ObjectStruct& entry = mObjectStack.back();
    mObjectId = entry.mObjectId;
    // The saved pointer usually names the copy that the entry owns. Moving the unique_ptr on the
    // next line doesn't move the builder itself, so mpBuilder stays valid after the entry is
    // popped.
    mpBuilder = entry.mBuilder;
    mpOwnedBuilder = std::move(entry.mOwnedBuilder);
    mHideNestedFragment = entry.mHideNestedFragment;
    mObjectCode = entry.mObjectCode;
    mObjectStack.pop_back();
}

void CdxReaderImp::build()
{
    if (mpBuilder) {
        const unsigned short type = mpBuilder->getType();
        // Inside a hidden fragment, only fragment builders still run; beginFragment saves a
        // fragment level for hidden fragments too.
        if (type == kCDXObj_Fragment || !mFragment.mHidden)
            mpBuilder->build(this);
        else if (type == kCDXObj_NamedAlternativeGroup)
            setRootMolCT(); // a group's substitution must not stay the target
    }
    if (mpOwnedBuilder) {
        mpOwnedBuilder.reset();
        mpBuilder = nullptr;
    }
}

void CdxReaderImp::clearObject()
{
    setCurrentBuilder(kCDXObj_UnknownObject);
    mHideNestedFragment = false;
    mObjectId = -1;
    mObjectCode = 0;
}

bool CdxReaderImp::insideContent() const
{
    // Code 0 is the level that read pushes before the first record. A stream ending within a node
    // gives 0x8004 here and counts as cut, while one ending after the last page has closed is
    // accepted.
    auto deep = [](unsigned short code) { return code != 0 && code != kCDXObj_Document; };
    if (deep(mObjectCode) && !mObjectStack.empty())
        return true;
    for (const ObjectStruct& entry : mObjectStack)
        if (deep(entry.mObjectCode))
            return true;
    return false;
}

// ---- deferred building ----------------------------------------------------------

void CdxReaderImp::queueBuilder(const CdxObjectBuilder& builder)
{
    // Nothing in a hidden fragment reaches the table, so its bonds aren't kept either. For the
    // others the clone preserves values that the prototype loses at its next reset.
    if (mFragment.mHidden)
        return;
    std::unique_ptr<CdxObjectBuilder> copy(builder.clone());
    if (copy)
        mFragment.mBuilderQueue.push_back(std::move(copy));
}

void CdxReaderImp::runBuilders()
{
    while (!mFragment.mBuilderQueue.empty()) {
        // Taken off the queue before it runs, so the queue may grow during the call; the loop
        // tests it again and handles additions as well.
        std::unique_ptr<CdxObjectBuilder> builder = std::move(mFragment.mBuilderQueue.front());
        mFragment.mBuilderQueue.pop_front();
        builder->deferedBuild(this);
    }
}

// ---- object ids -----------------------------------------------------------------

void CdxReaderImp::storeObjectId(int atomId)
{
    // insert keeps the first entry, so if an object id occurs twice in a fragment, it goes on
    // naming the first atom.
    mFragment.mObjectIds.insert(std::make_pair(mObjectId, atomId));
}

int CdxReaderImp::lookupObjectId(int objectId)
{
    // Atoms of this fragment come first. Otherwise the id may belong to a node spelled out by a
    // nested fragment, whose attachment atoms wait in a queue. Each lookup uses one up: with 4 and
    // 7 queued, the first bond to the node gets atom 4, the second atom 7 and a third -1. A lookup
    // made only to test an id would therefore shift the later bonds.
    auto found = mFragment.mObjectIds.find(objectId);
    if (found != mFragment.mObjectIds.end())
        return found->second;
    auto queue = mFragment.mAttachmentQueues.find(objectId);
    if (queue != mFragment.mAttachmentQueues.end() && !queue->second.empty()) {
        int atom = queue->second.front();
        queue->second.pop();
        return atom;
    }
    return -1;
}

void CdxReaderImp::storeBuilderObjectId(int objectId, const CdxObjectBuilder& builder)
{
    // Negative ids mean that no id was read. For a repeated id the first builder is kept.
    if (objectId < 0 || mBuilderObjectIds.count(objectId))
        return;
    std::unique_ptr<CdxObjectBuilder> copy(builder.clone());
    if (copy)
        mBuilderObjectIds[objectId] = std::move(copy);
}

CdxObjectBuilder* CdxReaderImp::lookupBuilderObjectId(int objectId) const
{
    auto found = mBuilderObjectIds.find(objectId);
    return found != mBuilderObjectIds.end() ? found->second.get() : nullptr;
}

void CdxReaderImp::storeAtomRelatedObjectId(int atomId, int groupObjectId)
{
    // Substitution tables die with their group's builder before the R-groups
    // are joined; only atoms of the result tables are kept.
    if (mpRgroupConnection)
        return;
    // Holds one entry per table with a set of its atoms, so buildRgroups adds the group's label
    // once per table, however many atoms name the group.
    AtomRelatedListType& list = mAtomRelatedObjectIds[groupObjectId];
    CT::MolCT* molCT = &getMolCT();
    for (auto& entry : list) {
        if (entry.first == molCT) {
            entry.second.insert(atomId);
            return;
        }
    }
    list.emplace_back(molCT, std::set<int>{atomId});
}

const CdxReaderImp::AtomRelatedListType* CdxReaderImp::lookupAtomRelatedObjectId(int groupObjectId) const
{
    auto found = mAtomRelatedObjectIds.find(groupObjectId);
    return found != mAtomRelatedObjectIds.end() ? &found->second : nullptr;
}

// ---- fragments ------------------------------------------------------------------

void CdxReaderImp::beginNode()
{
    // Both values are left behind by popFragment for buildSuperatom. Without this, a node that has
    // no fragment of its own would pick up the atoms of an earlier node.
    mFragmentAtomIds.clear();
    mAttachmentAtom = -1;
}

void CdxReaderImp::beginFragment()
{
    pushFragment();
    setCurrentBuilder(kCDXObj_Fragment);
    // The parent decides what the fragment means. On a page it starts a new table in multiple
    // mode, within a node it spells out that node, and within an R-group it becomes another
    // substitution. The object must already be on the stack, or the parent found here would be one
    // level too high.
    CdxObjectBuilder* parent = getParentBuilder();
    const unsigned short parentType = parent ? parent->getType() : 0;
    if (!parent || parentType == kCDXObj_UnknownObject) {
        createMolCT();
    } else if (parentType == kCDXObj_Node) {
        if (getCurrentBuilderType() == kCDXObj_Fragment)
            static_cast<CdxFragmentObjectBuilder*>(mpBuilder)->setNodeFragment(true);
    } else if (parentType == kCDXObj_NamedAlternativeGroup) {
        if (!mFragment.mHidden)
            static_cast<CdxNamedAlternativeGroupObjectBuilder*>(parent)->newSubstitution(this);
    }
}

void CdxReaderImp::pushFragment()
{
    // Hiding is inherited: once a fragment is hidden, everything nested in it is hidden too.
    bool hidden = mFragment.mHidden;
    if (!mObjectStack.empty() && mObjectStack.back().mHideNestedFragment)
        hidden = true;
    // This is the id of the enclosing object, normally the node being spelled out.
    // setupAttachmentLinks files the attachment atoms under it, where bonds that name the node
    // find them.
    const int fragmentId = mObjectStack.empty() ? -1 : mObjectStack.back().mObjectId;
    mFragmentStack.push_back(std::move(mFragment));
    mFragment = FragmentStruct();
    mFragment.mHidden = hidden;
    mFragment.mFragmentId = fragmentId;
}

void CdxReaderImp::popFragment()
{
    // The order of these steps matters. Connection points find their neighbours through bonds, so
    // the queued bonds are made first. The next two steps read those neighbours, and only then may
    // the connection atoms be deleted. The set of atoms is handed over last, before the outer
    // fragment replaces this one.
    runBuilders();
    fillRgroupConnection();
    setupAttachmentLinks();
    deleteConnectionAtoms();
    mFragmentAtomIds = std::move(mFragment.mFragmentAtomIds);
    if (mFragmentStack.empty()) {
        clearFragment(true);
        return;
    }
    mFragment = std::move(mFragmentStack.back());
    mFragmentStack.pop_back();
}

// The queue owns its builders, so they go with it; a fragment that is saved
// on the stack moves its queue there first.
void CdxReaderImp::clearFragment(bool /*deleteBuilders*/)
{
    mFragment = FragmentStruct();
}

void CdxReaderImp::storeFragmentAtomId(const int& atomId)
{
    mFragment.mFragmentAtomIds.insert(atomId);
}

void CdxReaderImp::logFragmentConnectionAtom()
{
    // Records the object id rather than the atom number; it is translated when the fragment ends.
    mFragment.mConnectionAtoms.push_back(mObjectId);
}

void CdxReaderImp::logFragmentConnectionOrder(const std::vector<int>& order)
{
    mFragment.mConnectionOrder = order;
}

void CdxReaderImp::fillRgroupConnection()
{
    if (!mpRgroupConnection)
        return;
    CT::MolCT& molCT = getMolCT();
    // An explicit connection order takes precedence over the order in which the connection atoms
    // were met.
    const std::vector<int>& points = !mFragment.mConnectionOrder.empty() ? mFragment.mConnectionOrder
                                                                         : mFragment.mConnectionAtoms;
    if (!points.empty()) {
        for (int point : points) {
            const int atom = lookupObjectId(point);
            if (atom < 0 || !molCT.testAtom(atom))
                continue;
            CT::MolCT::AtomRangeType neighbours = molCT.attachedAtoms(atom);
            // The connection is booked on the neighbours, since the point itself is deleted
            // afterwards. Two points that both hang on atom 3 add one count to atom 3 twice.
            for (auto it = neighbours.first; it != neighbours.second; ++it)
                mpRgroupConnection->addConnectionCount(*it, 1);
        }
    } else if (mpRgroupConnection->getConnectionCount() == 0) {
        // Without any points, atom 0 takes the single connection, unless counts already exist, for
        // instance from a nested fragment, which ends earlier.
        mpRgroupConnection->addConnectionCount(0, 1);
    }
}

int CdxReaderImp::firstNeighbour(int objectId)
{
    const int atom = lookupObjectId(objectId);
    CT::MolCT& molCT = getMolCT();
    if (atom < 0 || !molCT.testAtom(atom))
        return -1;
    CT::MolCT::AtomRangeType neighbours = molCT.attachedAtoms(atom);
    // Answers -1 for an unknown point as well as for one without bonds, so callers need only one
    // test.
    return neighbours.first != neighbours.second ? *neighbours.first : -1;
}

void CdxReaderImp::setupAttachmentLinks()
{
    std::queue<int> attachments;
    std::vector<int> points;
    // A single connection atom is used whatever the order list says. With several, the list
    // decides: for atoms 11 and 12 and the order 12, 11, the neighbour of 12 is queued first and
    // serves the first bond to the node. Points without a neighbour are left out, so the queue can
    // be shorter than the list.
    if (mFragment.mConnectionAtoms.size() == 1)
        points = mFragment.mConnectionAtoms;
    else if (!mFragment.mConnectionOrder.empty())
        points = mFragment.mConnectionOrder;
    else
        points = mFragment.mConnectionAtoms;
    for (int point : points) {
        const int neighbour = firstNeighbour(point);
        if (neighbour != -1)
            attachments.push(neighbour);
    }
    mAttachmentAtom = attachments.empty() ? -1 : attachments.front();
    // Goes to the outer fragment, which is still on the stack here, because the bonds that use
    // these atoms belong to it.
    if (!mFragmentStack.empty())
        mFragmentStack.back().mAttachmentQueues.insert(std::make_pair(mFragment.mFragmentId, attachments));
}

void CdxReaderImp::deleteConnectionAtoms()
{
    CT::MolCT& molCT = getMolCT();
    for (int point : mFragment.mConnectionAtoms) {
        // Searches the map directly, because lookupObjectId could fall through to an attachment
        // queue and return a real atom, which would then be deleted. Erasing the id afterwards
        // keeps later lookups from finding the removed atom.
        auto found = mFragment.mObjectIds.find(point);
        if (found == mFragment.mObjectIds.end())
            continue;
        if (molCT.testAtom(found->second))
            molCT.deleteAtom(found->second);
        mFragment.mObjectIds.erase(found);
    }
}

void CdxReaderImp::buildSuperatom()
{
    // The results of the nested fragment are moved into locals and cleared first, so that no early
    // return leaves them for the next node.
    std::set<int> atoms = std::move(mFragmentAtomIds);
    mFragmentAtomIds.clear();
    CT::FormattedLabel label = mFragmentLabel;
    mFragmentLabel.clear();
    int root = mAttachmentAtom;
    mAttachmentAtom = -1;
    if (atoms.empty())
        return;
    if (label.getSymbol().empty())
        label.setSymbol("R");
    CT::MolCT& molCT = getMolCT();
    // Without an attachment atom the lowest atom number becomes the root. With atoms 5, 6 and 7
    // and attachment atom 6, the root is 6 and its children are 5 and 7.
    if (root == -1)
        root = *atoms.begin();
    if (!molCT.testAtom(root))
        return;
    molCT.setSuperatomFormattedLabel(root, label);
    for (int atom : atoms)
        if (atom != root && molCT.testAtom(atom))
            molCT.addSuperatomChild(root, atom);
}

bool CdxReaderImp::buildRgroups()
{
    // Every table that names a group gets copies of all its substitutions;
    // a file naming one large group from many tables must not multiply
    // memory without end.
    const long long maxCopiedItems = 1000000;
    long long copiedItems = 0;
    mpRgroupConnection = nullptr;
    for (auto& entry : mBuilderObjectIds) {
        if (!entry.second || entry.second->getType() != kCDXObj_NamedAlternativeGroup)
            continue;
        // A group that no atom names leaves no trace in the result.
        auto related = mAtomRelatedObjectIds.find(entry.first);
        if (related == mAtomRelatedObjectIds.end())
            continue;
        auto* group = static_cast<CdxNamedAlternativeGroupObjectBuilder*>(entry.second.get());
        for (auto& pair : related->second) {
            CT::MolCT* molCT = pair.first;
            const int rgroup = molCT->addRgroupFormattedLabel(group->getFormattedLabel());
            for (int atom : pair.second)
                if (molCT->testAtom(atom))
                    molCT->setAtomRgroupId(atom, rgroup, true);
            for (auto& substitution : group->getSubstitutions()) {
                // The total of atoms and bonds runs across all groups and tables and is checked
                // before each copy. A group of 10000 items named by 100 tables just reaches the
                // limit and passes; one more table makes the read fail.
                copiedItems += substitution.mMolCT->atomCount() + substitution.mMolCT->bondCount();
                if (copiedItems > maxCopiedItems) {
                    clearAtomRelatedObjectIds();
                    clearBuilderObjectIds();
                    return false;
                }
                substitution.mConnection.calcConnectionCounts(rgroup, molCT, substitution.mMolCT.get());
                molCT->addRgroupSubstitution(rgroup, substitution.mMolCT.get(), substitution.mConnection);
            }
        }
    }
    // The stored builders own the substitution tables, so they are released only after the last
    // copy.
    clearAtomRelatedObjectIds();
    clearBuilderObjectIds();
    return true;
}

// ---- reading --------------------------------------------------------------------

void CdxReaderImp::clearReadState()
{
    mObjectStack.clear();
    while (!mFragmentStack.empty())
        mFragmentStack.pop_back();
    clearFragment(true);
    mFragmentAtomIds.clear();
    mFragmentLabel.clear();
    mAttachmentAtom = -1;
    mpRgroupConnection = nullptr;
    clearAtomRelatedObjectIds();
    clearBuilderObjectIds();
    clearObject();
}

bool CdxReaderImp::read()
{
    if (!mpReader)
        return false;
    // Kept because createMolCT and newSubstitution redirect the reader to other tables during the
    // read; it may be null.
    CT::MolCT* target = mpReader->hasMolCT() ? &mpReader->getMolCT() : nullptr;
    bool ok = false;
    try {
        clearReadState();
        mDocumentEnded = false;
        mpRootMolCT = nullptr;
        if (!multipleMolCTs()) {
            mpRootMolCT = &getMolCT();
            mpRootMolCT->clear();
        }
        mpRgroupConnection = nullptr;
        // Opens a level for the document, whose own start is skipped with the header, so that the
        // document's end record has something to close.
        pushObject(0);
        ok = readStream();
        if (ok) {
            // Ends any substitution still set as the target before the R-groups are joined.
            setRootMolCT();
            ok = buildRgroups();
        }
    } catch (...) {
        // Only an exception empties the table here. After a plain false it may hold a partial
        // result, which makeMolCTFromChemdrawCdx clears.
        ok = false;
        mpReader->setMolCT(target, false);
        getMolCT().clear();
    }
    // Building goes back to the caller's table whatever happened.
    mpReader->setMolCT(target, false);
    mpRootMolCT = nullptr;
    // The lists hold plain pointers to tables, which must not be kept beyond this read.
    clearReadState();
    return ok;
}

bool CdxReaderImp::readStream()
{
    std::istream* stream = getStream();
    if (!stream)
        return false;
    std::string header;
    if (!CdxInput::readBytes(*stream, header, 8) || header != "VjCD0100")
        return false;
    // Bytes 8 to 27 are skipped whatever they hold; a stream ending among them is cut.
    if (!CdxInput::skipBytes(*stream, 20))
        return false;
    // The 28 bytes passed so far are the 22-byte header and the code and id of the document
    // object, 2 + 4 bytes. The loop therefore starts with the contents of the document.
    for (;;) {
        // Whatever follows the document is not read.
        if (endOfLastObject() || mDocumentEnded)
            return true;
        uint16_t code = 0;
        // A gcount of 0 means that the last read got no byte at all; leftover bytes too few for a
        // code count as damage.
        if (!CdxInput::readUInt16(*stream, code)) {
            // A clean end lies between records and above the page level.
            return stream->gcount() == 0 && !stream->bad() && !insideContent();
        }
        CdxTagParser* parser = getParser(code);
        if (!parser)
            return false;
        // The parser must consume its whole record, because the next two bytes are taken as a code
        // without any resynchronising.
        if (!parser->parseStream(code, *stream, this))
            return false;
    }
}

} // namespace Cdx
} // namespace IO
