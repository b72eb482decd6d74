#pragma once

#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include <boost/graph/filtered_graph.hpp>

#include "molgraph/ct/Filters.h"
#include "molgraph/ct/FormattedLabel.h"
#include "molgraph/ct/GenericDescriptor.h"
#include "molgraph/ct/MolCTTypes.h"
#include "molgraph/ct/Properties.h"
#include "molgraph/util/IdAllocator.h"

namespace CT {

// The connection table: atoms and bonds addressed by ids the table hands out,
// kept in creation order, seen through a view that an installed filter narrows.
// Queries on ids that do not exist answer defaults and change nothing.
class MolCT {
public:
    typedef MolCTGraphType GraphType;
    typedef AtomSuperatomRootPropertyType<int> SuperatomRootType;
    typedef AtomSuperatomChildPropertyType<int> SuperatomChildType;

    class AtomPredicate {
    public:
        AtomPredicate() = default;
        explicit AtomPredicate(const MolCT* molCT) : mpMolCT(molCT) {}
        bool operator()(const AtomDescriptorType& atom) const;

    private:
        const MolCT* mpMolCT = nullptr;
    };

    class BondPredicate {
    public:
        BondPredicate() = default;
        explicit BondPredicate(const MolCT* molCT) : mpMolCT(molCT) {}
        bool operator()(const BondDescriptorType& bond) const;

    private:
        const MolCT* mpMolCT = nullptr;
    };

    typedef boost::filtered_graph<GraphType, BondPredicate, AtomPredicate> FilteredGraphType;

    // Yields atom ids: all atoms of the view, or the neighbours of one atom.
    class AtomIterator {
    public:
        typedef std::forward_iterator_tag iterator_category;
        typedef int value_type;
        typedef std::ptrdiff_t difference_type;
        typedef const int* pointer;
        typedef int reference;

        AtomIterator() = default;
        int operator*() const;
        AtomIterator& operator++();
        AtomIterator operator++(int)
        {
            AtomIterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const AtomIterator& other) const;
        bool operator!=(const AtomIterator& other) const { return !(*this == other); }

    private:
        friend class MolCT;
        typedef boost::graph_traits<FilteredGraphType>::vertex_iterator VertexIterator;
        typedef boost::graph_traits<FilteredGraphType>::adjacency_iterator NeighbourIterator;

        const GraphType* mpGraph = nullptr;
        bool mNeighbours = false;
        VertexIterator mVertex;
        NeighbourIterator mNeighbour;
    };

    // Yields bond ids: all bonds of the view, or the bonds at one atom.
    class BondIterator {
    public:
        typedef std::forward_iterator_tag iterator_category;
        typedef int value_type;
        typedef std::ptrdiff_t difference_type;
        typedef const int* pointer;
        typedef int reference;

        BondIterator() = default;
        int operator*() const;
        BondIterator& operator++();
        BondIterator operator++(int)
        {
            BondIterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const BondIterator& other) const;
        bool operator!=(const BondIterator& other) const { return !(*this == other); }

    private:
        friend class MolCT;
        typedef boost::graph_traits<FilteredGraphType>::edge_iterator EdgeIterator;
        typedef boost::graph_traits<FilteredGraphType>::out_edge_iterator OutEdgeIterator;

        const GraphType* mpGraph = nullptr;
        bool mAttached = false;
        EdgeIterator mEdge;
        OutEdgeIterator mOutEdge;
    };

    typedef std::pair<AtomIterator, AtomIterator> AtomRangeType;
    typedef std::pair<BondIterator, BondIterator> BondRangeType;

    MolCT();
    // A deep copy with its own view and no filter; atoms the source's filter
    // hides are left out and the copy numbers its atoms and bonds from 1.
    MolCT(const MolCT& other);
    MolCT& operator=(const MolCT& other);
    virtual ~MolCT();

    virtual void clear();

    // ---- filter ----
    Filters::MolCTBaseFilter* getFilter() const { return mpFilter.get(); }
    void removeFilter();
    // Takes ownership of the filter and binds it to this table.
    void setFilter(std::unique_ptr<Filters::MolCTBaseFilter> filter);

    // ---- atoms and bonds ----
    int addAtom();
    std::pair<int, bool> addBond(int a, int b);
    bool deleteAtom(int atom);
    bool deleteBond(int bond);
    bool testAtom(int atom) const;
    bool testBond(int bond) const;
    std::pair<int, int> bondToAtoms(int bond) const;
    std::pair<int, bool> bondToOtherAtom(int bond, int atom) const;
    std::pair<int, bool> atomsToBond(int a, int b) const;
    int attachedBondCount(int atom) const;
    // Counted without the view.
    int atomCount() const;
    int bondCount() const;
    AtomRangeType allAtoms() const;
    BondRangeType allBonds() const;
    AtomRangeType attachedAtoms(int atom) const;
    BondRangeType attachedBonds(int atom) const;

    // For filters: the id stored in a vertex or edge record.
    int atomIdOf(void* const& atom) const;
    int bondIdOf(const BondDescriptorType& bond) const;

    // ---- atom fields (filter-aware getters) ----
    AtomTypeType getAtomType(int atom) const;
    void setAtomType(int atom, AtomTypeType type);
    int getAtomElement(int atom) const;
    void setAtomElement(int atom, int element);
    int getAtomMass(int atom) const;
    void setAtomMass(int atom, int mass);
    int getAtomCharge(int atom) const;
    void setAtomCharge(int atom, int charge);
    int getAtomLocalHCount(int atom) const;
    void setAtomLocalHCount(int atom, int count);
    int getAtomRadicalCount(int atom) const;
    void setAtomRadicalCount(int atom, int count);
    int getAtomRadicalSpin(int atom) const;
    void setAtomRadicalSpin(int atom, int spin);

    float getAtomX(int atom) const;
    float getAtomY(int atom) const;
    std::pair<float, float> getAtomXY(int atom) const;
    void setAtomXY(int atom, float x, float y);

    const char* getAtomSymbol(int atom) const;
    FormattedLabel& getAtomFormattedLabel(int atom);
    const FormattedLabel& getAtomFormattedLabel(int atom) const;
    void setAtomFormattedLabel(int atom, const FormattedLabel& label);
    void setAtomSymbol(int atom, const char* symbol);
    void setAtomSymbol(int atom, const std::string& symbol);

    void setUnrecognizedAtom(int atom);
    bool isUnrecognizedAtom(int atom) const;

    // ---- R-group atoms ----
    int getAtomRgroupId(int atom) const;
    // With applyLabel, the atom takes the R-group's label, type 8 and element
    // 0, or loses its R-group id when the R-group has no label.
    void setAtomRgroupId(int atom, int rgroupId, bool applyLabel = false);
    bool isAtomRgroup(int atom) const;

    void getAtomRgroupLabel(int atom, std::string& text) const;
    FormattedLabel& getAtomRgroupFormattedLabel(int atom);
    int getAtomRgroupSubstitutionCount(int atom) const;
    // Atoms of the view that carry an R-group id; 0 without R-groups.
    int getAtomRgroupCount() const;
    // The first atom of allAtoms with that R-group id, or -1.
    void findRgroupId(int rgroupId, int& atom) const;
    // The bond's first atom, else its second, when it is an R-group atom.
    bool isBondConnectingToRgroupAtom(int& atom, int bond) const;
    // Empties the descriptor and takes the R-group id from every atom of the
    // view; labels and types stay.
    void clearGenerics();
    void copyGenerics(const MolCT& other);
    void mergeGenerics(const MolCT& other);

    MolCTGenericDescriptor& getGenericDescriptor() { return mGenericDescriptor; }
    const MolCTGenericDescriptor& getGenericDescriptor() const { return mGenericDescriptor; }
    int getRgroupId(const std::string& text) const { return mGenericDescriptor.getRgroupId(text); }
    int getRgroupId(const FormattedLabel& label) const { return mGenericDescriptor.getRgroupId(label); }
    void getRgroupLabel(int id, std::string& text) const { mGenericDescriptor.getRgroupLabel(id, text); }
    int rgroupCount() const { return mGenericDescriptor.rgroupCount(); }
    FormattedLabel& getRgroupFormattedLabel(int id) { return mGenericDescriptor.getRgroupFormattedLabel(id); }
    int getRgroupSubstitutionCount(int id) const { return mGenericDescriptor.getRgroupSubstitutionCount(id); }
    int getRgroupSubstitutionCount(const std::string& text) const
    {
        return mGenericDescriptor.getRgroupSubstitutionCount(text);
    }
    MolCTGenericDescriptor::SubstitutionType getRgroupSubstitution(int id, int k) const
    {
        return mGenericDescriptor.getRgroupSubstitution(id, k);
    }
    MolCTGenericDescriptor::SubstitutionType getRgroupSubstitution(const std::string& text, int k) const
    {
        return mGenericDescriptor.getRgroupSubstitution(text, k);
    }
    int addRgroupFormattedLabel(const FormattedLabel& label) { return mGenericDescriptor.addRgroupFormattedLabel(label); }
    void addRgroupSubstitution(int id, const MolCT* fragment, const RgroupConnectionType& connection)
    {
        mGenericDescriptor.addRgroupSubstitution(id, fragment, connection);
    }
    void addRgroupSubstitution(const FormattedLabel& label, const MolCT* fragment,
                               const RgroupConnectionType& connection)
    {
        mGenericDescriptor.addRgroupSubstitution(label, fragment, connection);
    }
    void addRgroupSubstitution(const std::string& text, const MolCT* fragment, const RgroupConnectionType& connection)
    {
        mGenericDescriptor.addRgroupSubstitution(text, fragment, connection);
    }

    // ---- bond fields (never filtered) ----
    BondTypeType getBondType(int bond) const;
    void setBondType(int bond, BondTypeType type);
    int getBondOrder(int bond) const;
    void setBondOrder(int bond, int order);
    StereoDirectionType getBondStereoDirection1(int bond) const;
    void setBondStereoDirection1(int bond, StereoDirectionType direction);
    StereoDirectionType getBondStereoDirection2(int bond) const;
    void setBondStereoDirection2(int bond, StereoDirectionType direction);

    // ---- molecule flags ----
    bool isFaulty() const;
    void setFaulty(bool faulty);
    bool isInsideTable() const;
    void setInsideTable(bool inside);

    // ---- stores ----
    bool hasAtomInterpretedProperty(int atom) const;
    const AtomInterpretedPropertyType& getAtomInterpretedProperty(int atom) const;
    void setAtomInterpretedProperty(int atom, const AtomInterpretedPropertyType& store);
    void clearAtomInterpretedProperty(int atom);
    void clearAtomInterpretedProperties();

    bool hasBondInterpretedProperty(int bond) const;
    const BondInterpretedPropertyType& getBondInterpretedProperty(int bond) const;
    void setBondInterpretedProperty(int bond, const BondInterpretedPropertyType& store);
    void clearBondInterpretedProperty(int bond);
    void clearBondInterpretedProperties();

    bool hasMoleculeInterpretedProperty() const;
    const MoleculeInterpretedPropertyType& getMoleculeInterpretedProperty() const;
    void setMoleculeInterpretedProperty(const MoleculeInterpretedPropertyType& store);
    void clearMoleculeInterpretedProperty();

    bool hasSubMoleculeProperty() const;
    const SubMoleculePropertyType& getSubMoleculeProperty() const;
    void setSubMoleculeProperty(const SubMoleculePropertyType& store);
    void clearSubMoleculeProperty();

    // ---- analysis marks ----
    void setClashedAtom(int atom, bool clashed);
    bool isClashedAtom(int atom) const;
    void setBreakUpAtom(int atom, bool breakUp);
    bool isBreakUpAtom(int atom) const;
    void addSmallBondAngleAtomPair(int atom, const std::pair<int, int>& pair);
    bool hasSmallBondAngleAtomPair(int atom) const;
    int smallBondAngleAtomPairCount(int atom) const;
    void getSmallBondAngleAtomPair(int atom, int index, std::pair<int, int>& pair) const;
    // Drops the atom's pairs; the faulty flag stays.
    void clearSmallBondAngleAtomPairs(int atom);

    // ---- superatoms ----
    void addSuperatomChild(int root, int child);
    bool isSuperatomRoot(int atom) const;
    bool isSuperatomChild(int atom) const;
    bool isSuperatomChild(int atom, int root) const;
    bool isSuperatomAtom(int atom, int root) const;
    int getSuperatomRoot(int atom) const;
    const char* getSuperatomLabel(int atom) const;
    FormattedLabel& getSuperatomFormattedLabel(int atom);
    void setSuperatomFormattedLabel(int atom, const FormattedLabel& label);
    // Bit 0 root, bit 1 child; 0 for an id that is not an atom.
    int getSuperatomFlags(int atom) const;
    const SuperatomRootType* getSuperatomRootProp(const int& atom) const;
    const SuperatomChildType* getSuperatomChildProp(const int& atom) const;
    void setSuperatomRootProp(int atom, const SuperatomRootType* record, int shift, int oldId, int newId);
    void setSuperatomChildProp(int atom, const SuperatomChildType* record, int shift);
    // Replaces the atom's superatom records by copies of the given ones (null
    // for none) and sets the marks to match, detaching nobody. The copy
    // operators use it to renumber records they have just copied.
    void assignSuperatomRecords(int atom, const SuperatomRootType* root, const SuperatomChildType* child);

    bool isSuperatomBond(int bond) const;
    bool isSuperatomBond(int root, int bond) const;
    bool isBondConnectingToSuperatom(int root, int bond) const;
    bool isBondConnectingToSuperatom(int bond) const;
    int getSuperatomRootForConnectingBond(int bond) const;
    int getSuperatomAtomForConnectingBond(int root, int bond) const;
    void getSuperatomBonds(int root, std::set<int>& bonds) const;
    void getSuperatomConnectingBonds(int root, std::set<int>& bonds) const;
    template <typename Container>
    void getSuperatomConnectingAtoms(int root, Container& atoms) const;

    const FormattedLabel& getEmptyLabel() const { return mEmptyLabel; }

protected:
    // This table becomes a deep copy of the source (see MolCT(const MolCT&)).
    void copy(const MolCT& source);

    // The records themselves; a default record for an id that does not exist.
    const AtomPropertyType<int>& getAtomProperty(int atom) const;
    const BondPropertyType<int>& getBondProperty(int bond) const;
    const MoleculePropertyType& getMoleculeProperty() const;

private:
    typedef std::map<int, AtomDescriptorType> AtomMapType;
    typedef std::map<int, BondDescriptorType> BondMapType;

    std::pair<AtomDescriptorType, bool> lookupAtom(int atom) const;
    std::pair<BondDescriptorType, bool> lookupBond(int bond) const;
    AtomPropertyType<int>* atomRecord(int atom);
    const AtomPropertyType<int>* atomRecord(int atom) const;
    BondPropertyType<int>* bondRecord(int bond);
    const BondPropertyType<int>* bondRecord(int bond) const;
    MoleculePropertyType& moleculeRecord();
    const MoleculePropertyType& moleculeRecord() const;

    void insertAtom(AtomDescriptorType vertex);
    void insertBond(BondDescriptorType edge);
    void removeAtom(AtomDescriptorType vertex);
    void removeBond(BondDescriptorType edge);

    void createFilteredGraph();
    void destroyFilteredGraph();

    bool isSuperatomRootCreated(int atom, bool create);
    bool isSuperatomChildCreated(int atom, bool create);
    void clearSuperatomRootProp(AtomDescriptorType vertex, bool detach);
    void clearSuperatomChildProp(AtomDescriptorType vertex, bool detach);
    void clearAtomStructuralProp(AtomDescriptorType vertex, bool detach);
    void clearAtomStructuralProperties();

    GraphType mGraph;
    Utility::IdAllocator<int, 1> mAtomIds;
    Utility::IdAllocator<int, 1> mBondIds;
    AtomMapType mAtomMap;
    BondMapType mBondMap;
    std::unique_ptr<FilteredGraphType> mpFilteredGraph;
    std::unique_ptr<Filters::MolCTBaseFilter> mpFilter;
    MolCTGenericDescriptor mGenericDescriptor;
    FormattedLabel mEmptyLabel;
};

template <typename Container>
void MolCT::getSuperatomConnectingAtoms(int root, Container& atoms) const
{
    atoms.clear();
    if (!isSuperatomRoot(root))
        return;
    BondRangeType bonds = allBonds();
    for (BondIterator it = bonds.first; it != bonds.second; ++it) {
        int atom = getSuperatomAtomForConnectingBond(root, *it);
        if (atom != -1)
            atoms.insert(atoms.end(), atom);
    }
}

} // namespace CT
