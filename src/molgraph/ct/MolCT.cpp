/*
 * Implements a molecule table as a graph whose vertices and edges carry the records, with maps
 * from ids to graph descriptors and a filtered view over the same graph. Lookups by id use the
 * maps and reach hidden atoms as well, while the iterators walk the view. Unknown ids get a
 * default, -1, false or no action instead of an error. Superatom structure is stored twice, as a
 * set of children at the root and a root id at each child, and changes to one side have to be
 * matched on the other.
 */
#include "molgraph/ct/MolCT.h"

#include <exception>
#include <vector>

#include "molgraph/ct/MolCTCopy.h"

namespace CT {

namespace {

// One shared record lets the getters return a reference even for an unknown id. The three
// functions below do the same for bonds and for the two kinds of stores.
const AtomPropertyType<int>& defaultAtomRecord()
{
    static const AtomPropertyType<int> record;
    return record;
}

const BondPropertyType<int>& defaultBondRecord()
{
    static const BondPropertyType<int> record;
    return record;
}

const AtomInterpretedPropertyType& emptyAtomStore()
{
    static const AtomInterpretedPropertyType store;
    return store;
}

const BondInterpretedPropertyType& emptyBondStore()
{
    static const BondInterpretedPropertyType store;
    return store;
}

} // namespace

// ---- predicates and iterators ---------------------------------------------

bool MolCT::AtomPredicate::operator()(const AtomDescriptorType& atom) const
{
    // The view keeps what its predicate accepts, while the filter says true for what to hide,
    // hence the negation. The filter is read through the table at each call, so setting or
    // removing one takes effect without building a new view.
    return !mpMolCT || !mpMolCT->mpFilter || !mpMolCT->mpFilter->filterAtom(atom);
}

bool MolCT::BondPredicate::operator()(const BondDescriptorType& bond) const
{
    return !mpMolCT || !mpMolCT->mpFilter || !mpMolCT->mpFilter->filterBond(bond);
}

// One iterator class serves two walks, over the whole table or over the neighbours of one atom;
// mNeighbours tells which of the two positions is in use. The id is read from the record, since
// the graph's descriptors are not ids.
int MolCT::AtomIterator::operator*() const
{
    AtomDescriptorType vertex = mNeighbours ? *mNeighbour : *mVertex;
    return (*mpGraph)[vertex].mIdProperty.mId;
}

MolCT::AtomIterator& MolCT::AtomIterator::operator++()
{
    if (mNeighbours)
        ++mNeighbour;
    else
        ++mVertex;
    return *this;
}

bool MolCT::AtomIterator::operator==(const AtomIterator& other) const
{
    // Iterators of different walks are unequal, and the position not in use is not compared.
    if (mNeighbours != other.mNeighbours)
        return false;
    return mNeighbours ? mNeighbour == other.mNeighbour : mVertex == other.mVertex;
}

int MolCT::BondIterator::operator*() const
{
    BondDescriptorType edge = mAttached ? *mOutEdge : *mEdge;
    return (*mpGraph)[edge].mIdProperty.mId;
}

MolCT::BondIterator& MolCT::BondIterator::operator++()
{
    if (mAttached)
        ++mOutEdge;
    else
        ++mEdge;
    return *this;
}

bool MolCT::BondIterator::operator==(const BondIterator& other) const
{
    if (mAttached != other.mAttached)
        return false;
    return mAttached ? mOutEdge == other.mOutEdge : mEdge == other.mEdge;
}

// ---- life ------------------------------------------------------------------

MolCT::MolCT()
{
    // The iterator methods dereference the view without a test, so it has to exist from
    // construction on.
    createFilteredGraph();
}

// The delegated constructor builds this table's own view first. A view is not copied, because it
// refers to the graph and the table it was made for.
MolCT::MolCT(const MolCT& other) : MolCT()
{
    copy(other);
}

MolCT& MolCT::operator=(const MolCT& other)
{
    if (this != &other)
        copy(other);
    return *this;
}

void MolCT::copy(const MolCT& source)
{
    Operators::MolCT::copy(*this, source);
}

MolCT::~MolCT()
{
    // The destructor runs this class's clear, never an override.
    MolCT::clear();
    // The view refers to the graph and asks the filter, so it goes first, while both still exist.
    destroyFilteredGraph();
    mpFilter.reset();
}

// Empties the contents but keeps the filter and the view, which stay usable for what is added next
// because the graph object itself remains the same.
void MolCT::clear()
{
    try {
        // The molecule record belongs to the graph as a whole and not to a vertex or an edge, so
        // its stores, and the faulty flag further down, are reset separately from the graph's
        // contents.
        clearMoleculeInterpretedProperty();
        clearSubMoleculeProperty();

        clearAtomStructuralProperties();
        clearAtomInterpretedProperties();
        clearBondInterpretedProperties();

        mGraph.clear();
        // The maps hold descriptors of the vertices and edges just destroyed and must not outlive
        // them.
        mAtomMap.clear();
        mBondMap.clear();
        mAtomIds.clearIds();
        mBondIds.clearIds();

        mGenericDescriptor.clear();

        setFaulty(false);
    } catch (const std::exception&) {
        // clear reports nothing
    }
}

void MolCT::createFilteredGraph()
{
    mpFilteredGraph.reset();
    // The graph library expects the bond predicate before the atom predicate. Both keep a pointer
    // to this table, so the view is of use to this object only.
    mpFilteredGraph.reset(new FilteredGraphType(mGraph, BondPredicate(this), AtomPredicate(this)));
}

void MolCT::destroyFilteredGraph()
{
    mpFilteredGraph.reset();
}

void MolCT::removeFilter()
{
    mpFilter.reset();
}

// Takes over the filter and points it at this table, whatever table it had before; the previous
// filter is destroyed. A null pointer leaves the table unfiltered.
void MolCT::setFilter(std::unique_ptr<Filters::MolCTBaseFilter> filter)
{
    mpFilter = std::move(filter);
    if (mpFilter)
        mpFilter->setMolCT(this);
}

// ---- lookup ----------------------------------------------------------------

std::pair<AtomDescriptorType, bool> MolCT::lookupAtom(int atom) const
{
    // The descriptor returned with false is only a placeholder, so callers must test the flag
    // before using it.
    auto it = mAtomMap.find(atom);
    if (it == mAtomMap.end())
        return std::make_pair(AtomDescriptorType(), false);
    return std::make_pair(it->second, true);
}

std::pair<BondDescriptorType, bool> MolCT::lookupBond(int bond) const
{
    auto it = mBondMap.find(bond);
    if (it == mBondMap.end())
        return std::make_pair(BondDescriptorType(), false);
    return std::make_pair(it->second, true);
}

// Goes by the map alone, so the filter has no influence; null means the id is unknown.
AtomPropertyType<int>* MolCT::atomRecord(int atom)
{
    auto it = mAtomMap.find(atom);
    return it == mAtomMap.end() ? nullptr : &mGraph[it->second];
}

const AtomPropertyType<int>* MolCT::atomRecord(int atom) const
{
    auto it = mAtomMap.find(atom);
    return it == mAtomMap.end() ? nullptr : &mGraph[it->second];
}

BondPropertyType<int>* MolCT::bondRecord(int bond)
{
    auto it = mBondMap.find(bond);
    return it == mBondMap.end() ? nullptr : &mGraph[it->second];
}

const BondPropertyType<int>* MolCT::bondRecord(int bond) const
{
    auto it = mBondMap.find(bond);
    return it == mBondMap.end() ? nullptr : &mGraph[it->second];
}

MoleculePropertyType& MolCT::moleculeRecord()
{
    return mGraph[boost::graph_bundle];
}

const MoleculePropertyType& MolCT::moleculeRecord() const
{
    return mGraph[boost::graph_bundle];
}

// Gives the stored record as it is, without asking the filter, so its fields can differ from what
// getAtomType and the other field getters answer.
const AtomPropertyType<int>& MolCT::getAtomProperty(int atom) const
{
    const AtomPropertyType<int>* record = atomRecord(atom);
    return record ? *record : defaultAtomRecord();
}

const BondPropertyType<int>& MolCT::getBondProperty(int bond) const
{
    const BondPropertyType<int>* record = bondRecord(bond);
    return record ? *record : defaultBondRecord();
}

const MoleculePropertyType& MolCT::getMoleculeProperty() const
{
    return moleculeRecord();
}

// The descriptor must belong to this table's graph; it is not checked. The filter relies on this
// step, as the view hands it descriptors while the superatom methods take ids.
int MolCT::atomIdOf(void* const& atom) const
{
    return mGraph[atom].mIdProperty.mId;
}

int MolCT::bondIdOf(const BondDescriptorType& bond) const
{
    return mGraph[bond].mIdProperty.mId;
}

// ---- atoms and bonds -------------------------------------------------------

void MolCT::insertAtom(AtomDescriptorType vertex)
{
    int id = mAtomIds.assignId();
    // The fresh record must be assigned before the id is written, since it would overwrite the id.
    mGraph[vertex] = AtomPropertyType<int>();
    mGraph[vertex].mIdProperty.mId = id;
    mAtomMap[id] = vertex;
}

void MolCT::insertBond(BondDescriptorType edge)
{
    int id = mBondIds.assignId();
    BondPropertyType<int>& record = mGraph[edge];
    record = BondPropertyType<int>();
    // A new bond starts with type 1 and order 1, set here explicitly instead of relying on the
    // defaults of the record.
    record.mSpecific.setType(1);
    record.mSpecific.setOrder(1);
    record.mIdProperty.mId = id;
    mBondMap[id] = edge;
}

int MolCT::addAtom()
{
    AtomDescriptorType vertex = boost::add_vertex(mGraph);
    insertAtom(vertex);
    return mGraph[vertex].mIdProperty.mId;
}

// Both ends are looked up before the graph is touched, so equal or unknown ids give (-1, false)
// and change nothing.
std::pair<int, bool> MolCT::addBond(int a, int b)
{
    if (a == b)
        return std::make_pair(-1, false);
    std::pair<AtomDescriptorType, bool> first = lookupAtom(a);
    if (!first.second)
        return std::make_pair(-1, false);
    std::pair<AtomDescriptorType, bool> second = lookupAtom(b);
    if (!second.second)
        return std::make_pair(-1, false);
    BondDescriptorType edge = boost::add_edge(first.first, second.first, mGraph).first;
    insertBond(edge);
    return std::make_pair(mGraph[edge].mIdProperty.mId, true);
}

void MolCT::removeBond(BondDescriptorType edge)
{
    // The id is read first because the record disappears with the edge.
    int id = mGraph[edge].mIdProperty.mId;
    mBondMap.erase(id);
    mBondIds.revokeId(id);
    boost::remove_edge(edge, mGraph);
}

void MolCT::removeAtom(AtomDescriptorType vertex)
{
    // Runs while the atom's id can still be looked up. Removing a root turns its children back
    // into ordinary atoms, and removing a child takes its id out of the root's set; later steps
    // could no longer do this.
    clearAtomStructuralProp(vertex, true);

    // The bonds are collected before the first removal, since removing an edge invalidates the
    // iterators being walked. They come from the full graph and not the view, so hidden bonds go
    // as well; a vertex may be removed only when no edge is left on it.
    std::vector<BondDescriptorType> bonds;
    auto range = boost::out_edges(vertex, mGraph);
    for (auto it = range.first; it != range.second; ++it)
        bonds.push_back(*it);
    for (const BondDescriptorType& edge : bonds)
        removeBond(edge);

    int id = mGraph[vertex].mIdProperty.mId;
    mAtomMap.erase(id);
    mAtomIds.revokeId(id);
    boost::remove_vertex(vertex, mGraph);
}

bool MolCT::deleteAtom(int atom)
{
    std::pair<AtomDescriptorType, bool> found = lookupAtom(atom);
    if (!found.second)
        return false;
    removeAtom(found.first);
    return true;
}

bool MolCT::deleteBond(int bond)
{
    std::pair<BondDescriptorType, bool> found = lookupBond(bond);
    if (!found.second)
        return false;
    removeBond(found.first);
    return true;
}

bool MolCT::testAtom(int atom) const
{
    return mAtomMap.count(atom) != 0;
}

bool MolCT::testBond(int bond) const
{
    return mBondMap.count(bond) != 0;
}

// Hidden bonds are answered too. An unknown bond gives -1 for both ends, so callers need to test
// only the first.
std::pair<int, int> MolCT::bondToAtoms(int bond) const
{
    std::pair<BondDescriptorType, bool> found = lookupBond(bond);
    if (!found.second)
        return std::make_pair(-1, -1);
    AtomDescriptorType a = boost::source(found.first, mGraph);
    AtomDescriptorType b = boost::target(found.first, mGraph);
    return std::make_pair(mGraph[a].mIdProperty.mId, mGraph[b].mIdProperty.mId);
}

std::pair<int, bool> MolCT::bondToOtherAtom(int bond, int atom) const
{
    std::pair<int, int> ends = bondToAtoms(bond);
    // Without this test an unknown bond asked with atom -1 would match its own placeholder and
    // report success.
    if (ends.first == -1)
        return std::make_pair(-1, false);
    if (ends.first == atom)
        return std::make_pair(ends.second, true);
    if (ends.second == atom)
        return std::make_pair(ends.first, true);
    return std::make_pair(-1, false);
}

std::pair<int, bool> MolCT::atomsToBond(int a, int b) const
{
    if (a == b)
        return std::make_pair(-1, false);
    std::pair<AtomDescriptorType, bool> first = lookupAtom(a);
    std::pair<AtomDescriptorType, bool> second = lookupAtom(b);
    if (!first.second || !second.second)
        return std::make_pair(-1, false);
    // The view lists a bond at an atom when the bond and its far end are
    // shown; a bond listed at both a and b needs a shown as well.
    if (!AtomPredicate(this)(first.first))
        return std::make_pair(-1, false);
    // Seen from the first atom, each listed edge has that atom as its source, so the target is the
    // far end. The walk uses the view, hence a hidden bond is reported as missing although
    // bondToAtoms still knows it.
    auto range = boost::out_edges(first.first, *mpFilteredGraph);
    for (auto it = range.first; it != range.second; ++it)
        if (boost::target(*it, *mpFilteredGraph) == second.first)
            return std::make_pair(mGraph[*it].mIdProperty.mId, true);
    return std::make_pair(-1, false);
}

// Counts in the full graph, not in the view. A superatom root with two bonds to its children and
// one to a visible outside atom counts 3, while attachedBonds lists one under the superatom
// filter.
int MolCT::attachedBondCount(int atom) const
{
    std::pair<AtomDescriptorType, bool> found = lookupAtom(atom);
    if (!found.second)
        return 0;
    return static_cast<int>(boost::out_degree(found.first, mGraph));
}

// Hidden atoms are included, so a walk over allAtoms may yield fewer; bondCount relates to
// allBonds in the same way.
int MolCT::atomCount() const
{
    return static_cast<int>(boost::num_vertices(mGraph));
}

int MolCT::bondCount() const
{
    return static_cast<int>(boost::num_edges(mGraph));
}

// The end is made as a copy of the begin so that both share the graph and the kind of walk, which
// the comparison needs. The predicates are asked as the iterator moves on, so changing marks or
// the filter during a walk changes what it still visits; collect the ids first in that case.
MolCT::AtomRangeType MolCT::allAtoms() const
{
    auto range = boost::vertices(*mpFilteredGraph);
    AtomIterator begin;
    begin.mpGraph = &mGraph;
    begin.mVertex = range.first;
    AtomIterator end = begin;
    end.mVertex = range.second;
    return std::make_pair(begin, end);
}

MolCT::BondRangeType MolCT::allBonds() const
{
    auto range = boost::edges(*mpFilteredGraph);
    BondIterator begin;
    begin.mpGraph = &mGraph;
    begin.mEdge = range.first;
    BondIterator end = begin;
    end.mEdge = range.second;
    return std::make_pair(begin, end);
}

// The view tests the bond and the neighbour but not the atom asked about, so a hidden atom still
// lists its visible neighbours. An unknown atom gives two equal iterators, and a loop over them
// does not run.
MolCT::AtomRangeType MolCT::attachedAtoms(int atom) const
{
    AtomIterator begin;
    begin.mpGraph = &mGraph;
    begin.mNeighbours = true;
    std::pair<AtomDescriptorType, bool> found = lookupAtom(atom);
    if (!found.second)
        return std::make_pair(begin, begin);
    auto range = boost::adjacent_vertices(found.first, *mpFilteredGraph);
    begin.mNeighbour = range.first;
    AtomIterator end = begin;
    end.mNeighbour = range.second;
    return std::make_pair(begin, end);
}

MolCT::BondRangeType MolCT::attachedBonds(int atom) const
{
    BondIterator begin;
    begin.mpGraph = &mGraph;
    begin.mAttached = true;
    std::pair<AtomDescriptorType, bool> found = lookupAtom(atom);
    if (!found.second)
        return std::make_pair(begin, begin);
    // As with the neighbours, a bond is left out when it is hidden or when its far end is.
    auto range = boost::out_edges(found.first, *mpFilteredGraph);
    begin.mOutEdge = range.first;
    BondIterator end = begin;
    end.mOutEdge = range.second;
    return std::make_pair(begin, end);
}

// ---- atom fields -----------------------------------------------------------

#define MOLCT_ATOM_FIELD(Field, Type, Default)                                          \
    Type MolCT::getAtom##Field(int atom) const                                          \
    {                                                                                   \
        const AtomPropertyType<int>* record = atomRecord(atom);                         \
        if (!record)                                                                    \
            return Default;                                                             \
        if (mpFilter && mpFilter->isFilteredAtom##Field(atom))                          \
            return mpFilter->getAtom##Field(atom);                                      \
        return record->mSpecific.get##Field();                                          \
    }                                                                                   \
    void MolCT::setAtom##Field(int atom, Type value)                                    \
    {                                                                                   \
        if (AtomPropertyType<int>* record = atomRecord(atom))                           \
            record->mSpecific.set##Field(value);                                        \
    }

// Each line makes one getter and one setter. The getter answers the default for an unknown id,
// then the filter's value if the filter claims the atom, and the record's value last. The setter
// writes the record in any case: charge 1 set on a superatom root is stored, but under the
// superatom filter the getter goes on answering 0.
MOLCT_ATOM_FIELD(Type, AtomTypeType, 1)
MOLCT_ATOM_FIELD(Element, int, 6)
MOLCT_ATOM_FIELD(Mass, int, 0)
MOLCT_ATOM_FIELD(Charge, int, 0)
MOLCT_ATOM_FIELD(LocalHCount, int, 0)
MOLCT_ATOM_FIELD(RadicalCount, int, 0)
MOLCT_ATOM_FIELD(RadicalSpin, int, 0)

#undef MOLCT_ATOM_FIELD

float MolCT::getAtomX(int atom) const
{
    // Coordinates are not open to the filter, so a superatom shown as its root stands at the root
    // atom's own position.
    const AtomPropertyType<int>* record = atomRecord(atom);
    return record ? record->mCoord.mX : 0.0f;
}

float MolCT::getAtomY(int atom) const
{
    const AtomPropertyType<int>* record = atomRecord(atom);
    return record ? record->mCoord.mY : 0.0f;
}

std::pair<float, float> MolCT::getAtomXY(int atom) const
{
    const AtomPropertyType<int>* record = atomRecord(atom);
    if (!record)
        return std::make_pair(0.0f, 0.0f);
    return std::make_pair(record->mCoord.mX, record->mCoord.mY);
}

void MolCT::setAtomXY(int atom, float x, float y)
{
    if (AtomPropertyType<int>* record = atomRecord(atom)) {
        record->mCoord.mX = x;
        record->mCoord.mY = y;
    }
}

// An unknown id gives an empty text, not a null pointer. The pointer leads into a stored label and
// must not be kept beyond a change of that label.
const char* MolCT::getAtomSymbol(int atom) const
{
    const AtomPropertyType<int>* record = atomRecord(atom);
    if (!record)
        return mEmptyLabel.getSymbolC();
    if (mpFilter && mpFilter->isFilteredAtomSymbol(atom))
        return mpFilter->getAtomSymbol(atom);
    return record->mText.mLabel.getSymbolC();
}

FormattedLabel& MolCT::getAtomFormattedLabel(int atom)
{
    AtomPropertyType<int>* record = atomRecord(atom);
    if (!record)
        return mEmptyLabel;
    // With the superatom filter this is the label stored in the root record, so an edit through
    // the reference changes the superatom's label and not the atom's own.
    if (mpFilter && mpFilter->isFilteredAtomFormattedLabel(atom))
        return mpFilter->getAtomFormattedLabel(atom);
    return record->mText.mLabel;
}

const FormattedLabel& MolCT::getAtomFormattedLabel(int atom) const
{
    // The filter's label getter is not const but changes nothing.
    return const_cast<MolCT*>(this)->getAtomFormattedLabel(atom);
}

// Writes the atom's own label even when the filter answers with another one; the label of a
// superatom is set by setSuperatomFormattedLabel.
void MolCT::setAtomFormattedLabel(int atom, const FormattedLabel& label)
{
    if (AtomPropertyType<int>* record = atomRecord(atom))
        record->mText.mLabel = label;
}

void MolCT::setAtomSymbol(int atom, const char* symbol)
{
    if (AtomPropertyType<int>* record = atomRecord(atom))
        record->mText.mLabel.setSymbol(symbol);
}

void MolCT::setAtomSymbol(int atom, const std::string& symbol)
{
    if (AtomPropertyType<int>* record = atomRecord(atom))
        record->mText.mLabel.setSymbol(symbol);
}

// The mark is the combination of element -1 and type 8, without a flag of its own, so a later
// change of either field removes it. The table stays faulty even then.
void MolCT::setUnrecognizedAtom(int atom)
{
    AtomPropertyType<int>* record = atomRecord(atom);
    if (!record)
        return;
    record->mSpecific.setElement(-1);
    record->mSpecific.setType(8);
    setFaulty(true);
}

bool MolCT::isUnrecognizedAtom(int atom) const
{
    // Both fields are read through the filter. R-group atoms are excluded because they have a
    // known meaning although they may carry type 8 as well.
    return testAtom(atom) && getAtomElement(atom) == -1 && getAtomType(atom) == 8 && !isAtomRgroup(atom);
}

// ---- R-group atoms ---------------------------------------------------------

int MolCT::getAtomRgroupId(int atom) const
{
    const AtomPropertyType<int>* record = atomRecord(atom);
    return record ? record->mSpecific.getRgroupId() : -1;
}

void MolCT::setAtomRgroupId(int atom, int rgroupId, bool applyLabel)
{
    AtomPropertyType<int>* record = atomRecord(atom);
    if (!record)
        return;
    // Without the label only the id changes. Taking an atom out of its R-group with -1 therefore
    // leaves its text, type and element as they are.
    if (!applyLabel || rgroupId == -1) {
        record->mSpecific.setRgroupId(rgroupId);
        return;
    }
    const FormattedLabel& label = mGenericDescriptor.getRgroupFormattedLabel(rgroupId);
    // An id outside the descriptor's range gives the empty label, so the atom ends up in no
    // R-group instead of referring to one that does not exist.
    if (label.empty()) {
        record->mSpecific.setRgroupId(-1);
        return;
    }
    record->mSpecific.setRgroupId(rgroupId);
    record->mText.mLabel = label;
    record->mSpecific.setType(8);
    record->mSpecific.setElement(0);
}

bool MolCT::isAtomRgroup(int atom) const
{
    return getAtomRgroupId(atom) != -1;
}

void MolCT::getAtomRgroupLabel(int atom, std::string& text) const
{
    if (isAtomRgroup(atom))
        mGenericDescriptor.getRgroupLabel(getAtomRgroupId(atom), text);
    else
        text.clear();
}

FormattedLabel& MolCT::getAtomRgroupFormattedLabel(int atom)
{
    if (!isAtomRgroup(atom))
        return mEmptyLabel;
    return mGenericDescriptor.getRgroupFormattedLabel(getAtomRgroupId(atom));
}

int MolCT::getAtomRgroupSubstitutionCount(int atom) const
{
    // An atom without an R-group has id -1, for which the descriptor also answers 0.
    if (!testAtom(atom))
        return 0;
    return mGenericDescriptor.getRgroupSubstitutionCount(getAtomRgroupId(atom));
}

int MolCT::getAtomRgroupCount() const
{
    // Without any defined R-group the answer is 0, even if atoms still carry ids. Otherwise the
    // atoms of the view are counted, so two atoms with the same R-group count as 2.
    if (mGenericDescriptor.rgroupCount() == 0)
        return 0;
    int count = 0;
    AtomRangeType atoms = allAtoms();
    for (AtomIterator it = atoms.first; it != atoms.second; ++it)
        if (isAtomRgroup(*it))
            ++count;
    return count;
}

// Returns the first match in the order of the view, or -1 through the reference. Asking for id -1
// finds the first atom that is in no R-group, so callers should pass a real id.
void MolCT::findRgroupId(int rgroupId, int& atom) const
{
    atom = -1;
    AtomRangeType atoms = allAtoms();
    for (AtomIterator it = atoms.first; it != atoms.second; ++it)
        if (getAtomRgroupId(*it) == rgroupId) {
            atom = *it;
            return;
        }
}

// If both ends are R-group atoms, the first end is reported. On false, which includes an unknown
// bond, the caller's variable keeps its old value.
bool MolCT::isBondConnectingToRgroupAtom(int& atom, int bond) const
{
    std::pair<int, int> ends = bondToAtoms(bond);
    if (isAtomRgroup(ends.first)) {
        atom = ends.first;
        return true;
    }
    if (isAtomRgroup(ends.second)) {
        atom = ends.second;
        return true;
    }
    return false;
}

void MolCT::clearGenerics()
{
    mGenericDescriptor.clear();
    // The ids on the atoms index the entries just removed, so they are reset along with them;
    // text, type and element stay.
    AtomRangeType atoms = allAtoms();
    for (AtomIterator it = atoms.first; it != atoms.second; ++it)
        setAtomRgroupId(*it, -1);
}

// Replaces the definitions only and leaves the ids on this table's atoms alone. The descriptor's
// copy drops R-groups without substitutions, so ids can move: if R-group 1 has none, the source's
// R-group 2 becomes 1 here.
void MolCT::copyGenerics(const MolCT& other)
{
    mGenericDescriptor = other.mGenericDescriptor;
}

// R-groups are matched by label text, so an id of the other table must not be used here without
// looking it up again.
void MolCT::mergeGenerics(const MolCT& other)
{
    mGenericDescriptor.merge(other.mGenericDescriptor);
}

// ---- bond fields -----------------------------------------------------------

BondTypeType MolCT::getBondType(int bond) const
{
    // Bond fields come straight from the record, since a filter can hide a bond but cannot answer
    // for its properties. This holds for the order and both stereo directions too.
    return getBondProperty(bond).mSpecific.getType();
}

void MolCT::setBondType(int bond, BondTypeType type)
{
    if (BondPropertyType<int>* record = bondRecord(bond))
        record->mSpecific.setType(type);
}

int MolCT::getBondOrder(int bond) const
{
    return getBondProperty(bond).mSpecific.getOrder();
}

void MolCT::setBondOrder(int bond, int order)
{
    if (BondPropertyType<int>* record = bondRecord(bond))
        record->mSpecific.setOrder(order);
}

StereoDirectionType MolCT::getBondStereoDirection1(int bond) const
{
    return getBondProperty(bond).mStereo.getDirection1();
}

void MolCT::setBondStereoDirection1(int bond, StereoDirectionType direction)
{
    if (BondPropertyType<int>* record = bondRecord(bond))
        record->mStereo.setDirection1(direction);
}

StereoDirectionType MolCT::getBondStereoDirection2(int bond) const
{
    return getBondProperty(bond).mStereo.getDirection2();
}

void MolCT::setBondStereoDirection2(int bond, StereoDirectionType direction)
{
    if (BondPropertyType<int>* record = bondRecord(bond))
        record->mStereo.setDirection2(direction);
}

// ---- molecule flags --------------------------------------------------------

bool MolCT::isFaulty() const
{
    return moleculeRecord().mFaultyProperty.mFaulty;
}

void MolCT::setFaulty(bool faulty)
{
    moleculeRecord().mFaultyProperty.mFaulty = faulty;
}

bool MolCT::isInsideTable() const
{
    const MoleculeInterpretedPropertyType& store = moleculeRecord().mInterpreted;
    return store ? store.get()->mInsideTable : false;
}

void MolCT::setInsideTable(bool inside)
{
    MoleculeInterpretedPropertyType& store = moleculeRecord().mInterpreted;
    // A missing store already reads as false, so it is left missing and
    // hasMoleculeInterpretedProperty does not change its answer.
    if (!inside && !store)
        return;
    store->mInsideTable = inside;
}

// ---- stores ----------------------------------------------------------------

bool MolCT::hasAtomInterpretedProperty(int atom) const
{
    const AtomPropertyType<int>* record = atomRecord(atom);
    return record && record->mInterpreted;
}

// The reference is to the record's own store, or for an unknown atom to a shared empty one, so the
// result can be tested without checking the id first.
const AtomInterpretedPropertyType& MolCT::getAtomInterpretedProperty(int atom) const
{
    const AtomPropertyType<int>* record = atomRecord(atom);
    return record ? record->mInterpreted : emptyAtomStore();
}

void MolCT::setAtomInterpretedProperty(int atom, const AtomInterpretedPropertyType& store)
{
    if (AtomPropertyType<int>* record = atomRecord(atom))
        record->mInterpreted = store;
}

void MolCT::clearAtomInterpretedProperty(int atom)
{
    if (AtomPropertyType<int>* record = atomRecord(atom))
        record->mInterpreted.reset();
}

void MolCT::clearAtomInterpretedProperties()
{
    AtomRangeType atoms = allAtoms();
    for (AtomIterator it = atoms.first; it != atoms.second; ++it)
        clearAtomInterpretedProperty(*it);
}

bool MolCT::hasBondInterpretedProperty(int bond) const
{
    const BondPropertyType<int>* record = bondRecord(bond);
    return record && record->mInterpreted;
}

const BondInterpretedPropertyType& MolCT::getBondInterpretedProperty(int bond) const
{
    const BondPropertyType<int>* record = bondRecord(bond);
    return record ? record->mInterpreted : emptyBondStore();
}

void MolCT::setBondInterpretedProperty(int bond, const BondInterpretedPropertyType& store)
{
    if (BondPropertyType<int>* record = bondRecord(bond))
        record->mInterpreted = store;
}

void MolCT::clearBondInterpretedProperty(int bond)
{
    if (BondPropertyType<int>* record = bondRecord(bond))
        record->mInterpreted.reset();
}

void MolCT::clearBondInterpretedProperties()
{
    BondRangeType bonds = allBonds();
    for (BondIterator it = bonds.first; it != bonds.second; ++it)
        clearBondInterpretedProperty(*it);
}

bool MolCT::hasMoleculeInterpretedProperty() const
{
    return static_cast<bool>(moleculeRecord().mInterpreted);
}

const MoleculeInterpretedPropertyType& MolCT::getMoleculeInterpretedProperty() const
{
    return moleculeRecord().mInterpreted;
}

void MolCT::setMoleculeInterpretedProperty(const MoleculeInterpretedPropertyType& store)
{
    moleculeRecord().mInterpreted = store;
}

void MolCT::clearMoleculeInterpretedProperty()
{
    moleculeRecord().mInterpreted.reset();
}

bool MolCT::hasSubMoleculeProperty() const
{
    return static_cast<bool>(moleculeRecord().mSubMolecule);
}

const SubMoleculePropertyType& MolCT::getSubMoleculeProperty() const
{
    return moleculeRecord().mSubMolecule;
}

void MolCT::setSubMoleculeProperty(const SubMoleculePropertyType& store)
{
    moleculeRecord().mSubMolecule = store;
}

void MolCT::clearSubMoleculeProperty()
{
    moleculeRecord().mSubMolecule.reset();
}

// ---- analysis marks --------------------------------------------------------

void MolCT::setClashedAtom(int atom, bool clashed)
{
    AtomPropertyType<int>* record = atomRecord(atom);
    if (!record)
        return;
    // Setting the mark also declares the whole table faulty. Removing it changes the atom alone
    // and writes nothing where no analysis store exists; the table's flag stays as it is.
    if (clashed) {
        setFaulty(true);
        record->mAnalysed->mClashed = true;
    } else if (record->mAnalysed) {
        record->mAnalysed->mClashed = false;
    }
}

bool MolCT::isClashedAtom(int atom) const
{
    const AtomPropertyType<int>* record = atomRecord(atom);
    return record && record->mAnalysed && record->mAnalysed.get()->mClashed;
}

void MolCT::setBreakUpAtom(int atom, bool breakUp)
{
    AtomPropertyType<int>* record = atomRecord(atom);
    if (!record)
        return;
    // Follows the same rule as the clash mark: setting raises the table's faulty flag, removing
    // does not lower it.
    if (breakUp) {
        setFaulty(true);
        record->mAnalysed->mBreakUp = true;
    } else if (record->mAnalysed) {
        record->mAnalysed->mBreakUp = false;
    }
}

bool MolCT::isBreakUpAtom(int atom) const
{
    const AtomPropertyType<int>* record = atomRecord(atom);
    return record && record->mAnalysed && record->mAnalysed.get()->mBreakUp;
}

void MolCT::addSmallBondAngleAtomPair(int atom, const std::pair<int, int>& pair)
{
    AtomPropertyType<int>* record = atomRecord(atom);
    // Refused before the table is marked faulty, so an unknown atom or a negative id has no effect
    // at all. Equal pairs are not filtered out and are stored again.
    if (!record || pair.first < 0 || pair.second < 0)
        return;
    setFaulty(true);
    record->mAnalysed->mSmallBondAngleAtomPairs.push_back(pair);
}

bool MolCT::hasSmallBondAngleAtomPair(int atom) const
{
    return smallBondAngleAtomPairCount(atom) > 0;
}

int MolCT::smallBondAngleAtomPairCount(int atom) const
{
    const AtomPropertyType<int>* record = atomRecord(atom);
    if (!record || !record->mAnalysed)
        return 0;
    return static_cast<int>(record->mAnalysed.get()->mSmallBondAngleAtomPairs.size());
}

void MolCT::getSmallBondAngleAtomPair(int atom, int index, std::pair<int, int>& pair) const
{
    // The count is 0 for an unknown atom and for one without a store, so this range test also
    // protects the unchecked access below. The caller's pair stays unchanged when the index is out
    // of range.
    if (index < 0 || index >= smallBondAngleAtomPairCount(atom))
        return;
    pair = atomRecord(atom)->mAnalysed.get()->mSmallBondAngleAtomPairs[index];
}

void MolCT::clearSmallBondAngleAtomPairs(int atom)
{
    AtomPropertyType<int>* record = atomRecord(atom);
    // Only the pairs go; the store with its other marks and the table's faulty flag remain.
    if (record && record->mAnalysed)
        record->mAnalysed.get()->mSmallBondAngleAtomPairs.clear();
}

// ---- superatoms ------------------------------------------------------------

bool MolCT::isSuperatomRootCreated(int atom, bool create)
{
    AtomPropertyType<int>* record = atomRecord(atom);
    if (!record)
        return false;
    AtomStructuralPropertyType<int>& structural = record->mStructural;
    // Root and child exclude each other here: an atom marked as child is not turned into a root,
    // and the answer is false even with create set.
    if (structural.mFlags & AtomStructuralPropertyType<int>::kChildFlag)
        return false;
    // An existing record is kept, so repeated calls do not lose the label or the children of the
    // superatom.
    if (create && !structural.mpRoot) {
        structural.mpRoot.reset(new SuperatomRootType());
        structural.mFlags |= AtomStructuralPropertyType<int>::kRootFlag;
    }
    return structural.isRoot();
}

bool MolCT::isSuperatomChildCreated(int atom, bool create)
{
    AtomPropertyType<int>* record = atomRecord(atom);
    if (!record)
        return false;
    AtomStructuralPropertyType<int>& structural = record->mStructural;
    // The mirror of the root case: an atom marked as root is refused as a child.
    if (structural.mFlags & AtomStructuralPropertyType<int>::kRootFlag)
        return false;
    if (create && !structural.mpChild) {
        structural.mpChild.reset(new SuperatomChildType());
        structural.mFlags |= AtomStructuralPropertyType<int>::kChildFlag;
    }
    return structural.isChild();
}

// Writes both sides of the link. When child 5 moves from root 2 to root 7, it leaves the set of 2,
// enters the set of 7, and its root id becomes 7. An atom cannot become its own child, because the
// first step marks it as root and the second then refuses it.
void MolCT::addSuperatomChild(int root, int child)
{
    if (!isSuperatomRootCreated(root, true))
        return;
    if (!isSuperatomChildCreated(child, true))
        return;
    SuperatomChildType& childRecord = *atomRecord(child)->mStructural.mpChild;
    // Already linked to this root, so there is nothing to move.
    if (childRecord.mRootId == root)
        return;
    // A child moving to a new root leaves its old root's set.
    if (childRecord.mRootId != -1) {
        AtomPropertyType<int>* oldRoot = atomRecord(childRecord.mRootId);
        if (oldRoot && oldRoot->mStructural.mpRoot)
            oldRoot->mStructural.mpRoot->mChildren.erase(child);
    }
    atomRecord(root)->mStructural.mpRoot->mChildren.insert(child);
    childRecord.mRootId = root;
}

bool MolCT::isSuperatomRoot(int atom) const
{
    const AtomPropertyType<int>* record = atomRecord(atom);
    return record && record->mStructural.isRoot();
}

bool MolCT::isSuperatomChild(int atom) const
{
    const AtomPropertyType<int>* record = atomRecord(atom);
    return record && record->mStructural.isChild();
}

bool MolCT::isSuperatomChild(int atom, int root) const
{
    if (!isSuperatomChild(atom) || !isSuperatomRoot(root))
        return false;
    // The root's set decides, not the root id in the child's record.
    return atomRecord(root)->mStructural.mpRoot->mChildren.count(atom) != 0;
}

bool MolCT::isSuperatomAtom(int atom, int root) const
{
    if (!isSuperatomRoot(root))
        return false;
    return atom == root || isSuperatomChild(atom, root);
}

// A root answers its own id, so all atoms of a superatom give the same value and two atoms can be
// compared by it. The root record is tested before the child record, and -1 means the atom is in
// no superatom.
int MolCT::getSuperatomRoot(int atom) const
{
    const AtomPropertyType<int>* record = atomRecord(atom);
    if (!record)
        return -1;
    if (record->mStructural.isRoot())
        return atom;
    if (record->mStructural.isChild())
        return record->mStructural.mpChild->mRootId;
    return -1;
}

// Gives null for an atom that is no root, unlike getAtomSymbol, which answers an empty text for an
// unknown atom.
const char* MolCT::getSuperatomLabel(int atom) const
{
    if (!isSuperatomRoot(atom))
        return nullptr;
    return atomRecord(atom)->mStructural.mpRoot->mLabel.getSymbolC();
}

FormattedLabel& MolCT::getSuperatomFormattedLabel(int atom)
{
    if (!isSuperatomRoot(atom))
        return mEmptyLabel;
    return atomRecord(atom)->mStructural.mpRoot->mLabel;
}

void MolCT::setSuperatomFormattedLabel(int atom, const FormattedLabel& label)
{
    // Makes an ordinary atom a root if needed, so a label can be set before any child is added; a
    // child atom is refused and its label request ignored.
    if (!isSuperatomRootCreated(atom, true))
        return;
    atomRecord(atom)->mStructural.mpRoot->mLabel = label;
}

int MolCT::getSuperatomFlags(int atom) const
{
    // The raw flag word, so a caller can tell an atom with both marks from one with a single mark.
    const AtomPropertyType<int>* record = atomRecord(atom);
    return record ? record->mStructural.mFlags : 0;
}

const MolCT::SuperatomRootType* MolCT::getSuperatomRootProp(const int& atom) const
{
    const AtomPropertyType<int>* record = atomRecord(atom);
    return record ? record->mStructural.mpRoot.get() : nullptr;
}

const MolCT::SuperatomChildType* MolCT::getSuperatomChildProp(const int& atom) const
{
    const AtomPropertyType<int>* record = atomRecord(atom);
    return record ? record->mStructural.mpChild.get() : nullptr;
}

// Meant for carrying records between numberings: the copy gets its child ids adjusted, but the
// child atoms are not touched and need their own setSuperatomChildProp call. The source must not
// be this atom's own record, because that is dropped before the copy is made. A null source just
// removes the record.
void MolCT::setSuperatomRootProp(int atom, const SuperatomRootType* source, int shift, int oldId, int newId)
{
    std::pair<AtomDescriptorType, bool> found = lookupAtom(atom);
    if (!found.second)
        return;
    clearSuperatomRootProp(found.first, true);
    if (!source)
        return;
    AtomStructuralPropertyType<int>& structural = mGraph[found.first].mStructural;
    structural.mpRoot.reset(new SuperatomRootType(*source));
    structural.mpRoot->shiftChildrenIds(shift, oldId, newId);
    structural.mFlags |= AtomStructuralPropertyType<int>::kRootFlag;
}

void MolCT::setSuperatomChildProp(int atom, const SuperatomChildType* source, int shift)
{
    std::pair<AtomDescriptorType, bool> found = lookupAtom(atom);
    if (!found.second)
        return;
    // Leaves the old root's set before the new record comes in. The new root is not told about
    // this atom, so its set must already contain the id or be filled separately.
    clearSuperatomChildProp(found.first, true);
    if (!source)
        return;
    AtomStructuralPropertyType<int>& structural = mGraph[found.first].mStructural;
    structural.mpChild.reset(new SuperatomChildType(*source));
    structural.mpChild->shiftRootId(shift);
    structural.mFlags |= AtomStructuralPropertyType<int>::kChildFlag;
}

// Puts in exactly the given records, without adjusting ids and without detaching former partners,
// so the caller has to make roots and children agree. It can give an atom both records, which the
// two creating methods above refuse.
void MolCT::assignSuperatomRecords(int atom, const SuperatomRootType* root, const SuperatomChildType* child)
{
    AtomPropertyType<int>* record = atomRecord(atom);
    if (!record)
        return;
    AtomStructuralPropertyType<int>& structural = record->mStructural;
    structural.mpRoot.reset(root ? new SuperatomRootType(*root) : nullptr);
    structural.mpChild.reset(child ? new SuperatomChildType(*child) : nullptr);
    structural.mFlags = (root ? AtomStructuralPropertyType<int>::kRootFlag : 0)
                      | (child ? AtomStructuralPropertyType<int>::kChildFlag : 0);
}

// With detach the children are released as well; without it they keep a root id that no longer
// leads to a root record, so the caller must deal with them.
void MolCT::clearSuperatomRootProp(AtomDescriptorType vertex, bool detach)
{
    AtomStructuralPropertyType<int>& structural = mGraph[vertex].mStructural;
    if (!(structural.mFlags & AtomStructuralPropertyType<int>::kRootFlag) || !structural.mpRoot)
        return;
    if (detach) {
        int rootId = mGraph[vertex].mIdProperty.mId;
        for (int childId : structural.mpRoot->mChildren) {
            AtomPropertyType<int>* child = atomRecord(childId);
            if (!child)
                continue;
            AtomStructuralPropertyType<int>& childStructural = child->mStructural;
            // Only a child that still names this root is released. One that names another root, or
            // that carries the root mark too, keeps its record. The loop resets records of the
            // children and leaves the set it walks unchanged.
            if (childStructural.mFlags == AtomStructuralPropertyType<int>::kChildFlag && childStructural.mpChild
                && childStructural.mpChild->mRootId == rootId) {
                childStructural.mpChild.reset();
                childStructural.mFlags &= ~AtomStructuralPropertyType<int>::kChildFlag;
            }
        }
    }
    structural.mpRoot.reset();
    structural.mFlags &= ~AtomStructuralPropertyType<int>::kRootFlag;
}

void MolCT::clearSuperatomChildProp(AtomDescriptorType vertex, bool detach)
{
    AtomStructuralPropertyType<int>& structural = mGraph[vertex].mStructural;
    if (!(structural.mFlags & AtomStructuralPropertyType<int>::kChildFlag) || !structural.mpChild)
        return;
    int rootId = structural.mpChild->mRootId;
    // A root id of -1 means the child was marked but not linked yet, so there is no set to leave.
    // The root remains a root even if its set becomes empty.
    if (detach && rootId != -1) {
        AtomPropertyType<int>* root = atomRecord(rootId);
        if (root && root->mStructural.mpRoot)
            root->mStructural.mpRoot->mChildren.erase(mGraph[vertex].mIdProperty.mId);
    }
    structural.mpChild.reset();
    structural.mFlags &= ~AtomStructuralPropertyType<int>::kChildFlag;
}

// Both are called because an atom may carry both records; each returns at once when its own is
// missing.
void MolCT::clearAtomStructuralProp(AtomDescriptorType vertex, bool detach)
{
    clearSuperatomRootProp(vertex, detach);
    clearSuperatomChildProp(vertex, detach);
}

void MolCT::clearAtomStructuralProperties()
{
    // Collect first: clearing child marks changes what the view shows.
    std::vector<int> atoms;
    AtomRangeType range = allAtoms();
    for (AtomIterator it = range.first; it != range.second; ++it)
        atoms.push_back(*it);
    for (int atom : atoms) {
        AtomStructuralPropertyType<int>& structural = atomRecord(atom)->mStructural;
        structural.mpRoot.reset();
        structural.mpChild.reset();
        structural.mFlags = 0;
    }
}

bool MolCT::isSuperatomBond(int bond) const
{
    std::pair<int, int> ends = bondToAtoms(bond);
    if (ends.first == -1)
        return false;
    int r1 = getSuperatomRoot(ends.first);
    int r2 = getSuperatomRoot(ends.second);
    // Two ordinary atoms both give -1 and would otherwise compare as equal. With root 2 and
    // children 3 and 4, bond 3-4 gives 2 and 2 and is inside; a bond from 4 to an ordinary atom
    // gives 2 and -1 and is not.
    return r1 == r2 && r1 != -1;
}

bool MolCT::isSuperatomBond(int root, int bond) const
{
    if (!isSuperatomBond(bond))
        return false;
    // Root -1 accepts the bonds inside any superatom. Either end can be asked for the root, since
    // both have the same one by now.
    return root == -1 || root == getSuperatomRoot(bondToAtoms(bond).first);
}

bool MolCT::isBondConnectingToSuperatom(int root, int bond) const
{
    std::pair<int, int> ends = bondToAtoms(bond);
    if (ends.first == -1)
        return false;
    int r1 = getSuperatomRoot(ends.first);
    int r2 = getSuperatomRoot(ends.second);
    // Exactly one end lies in the given superatom, because equal roots are excluded first. The
    // other end may be an ordinary atom or part of another superatom.
    return r1 != r2 && (r1 == root || r2 == root);
}

bool MolCT::isBondConnectingToSuperatom(int bond) const
{
    return getSuperatomRootForConnectingBond(bond) != -1;
}

int MolCT::getSuperatomRootForConnectingBond(int bond) const
{
    std::pair<int, int> ends = bondToAtoms(bond);
    if (ends.first == -1)
        return -1;
    int r1 = getSuperatomRoot(ends.first);
    int r2 = getSuperatomRoot(ends.second);
    if (r1 == r2)
        return -1;
    // For a bond between two superatoms the root at the bond's first end is reported; the other
    // superatom can be found only by asking with its root.
    return r1 != -1 ? r1 : r2;
}

// Gives the atom at which the bond enters the superatom, which may be a child and not the root:
// for root 2 with child 4 and a bond from 4 to ordinary atom 9, the answer is 4.
int MolCT::getSuperatomAtomForConnectingBond(int root, int bond) const
{
    std::pair<int, int> ends = bondToAtoms(bond);
    if (ends.first == -1)
        return -1;
    int r1 = getSuperatomRoot(ends.first);
    int r2 = getSuperatomRoot(ends.second);
    if (r1 == r2)
        return -1;
    if (r1 == root)
        return ends.first;
    if (r2 == root)
        return ends.second;
    return -1;
}

void MolCT::getSuperatomBonds(int root, std::set<int>& bonds) const
{
    bonds.clear();
    // Walks the view, so the set is empty while the superatom filter is on, as that filter hides
    // precisely these bonds.
    BondRangeType range = allBonds();
    for (BondIterator it = range.first; it != range.second; ++it)
        if (isSuperatomBond(root, *it))
            bonds.insert(*it);
}

void MolCT::getSuperatomConnectingBonds(int root, std::set<int>& bonds) const
{
    bonds.clear();
    // Only a real root is accepted; with -1 the test below would match bonds that have one
    // ordinary end.
    if (!isSuperatomRoot(root))
        return;
    // The view leaves out a bond when one of its ends is hidden, so under the superatom filter
    // connections that start at a child are not listed.
    BondRangeType range = allBonds();
    for (BondIterator it = range.first; it != range.second; ++it)
        if (isBondConnectingToSuperatom(root, *it))
            bonds.insert(*it);
}

} // namespace CT
