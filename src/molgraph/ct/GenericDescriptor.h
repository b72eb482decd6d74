#pragma once

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "molgraph/ct/FormattedLabel.h"

namespace CT {

class MolCT;

// Attachment atoms of one R-group substitution and their connection counts:
// how many bonds each fragment atom makes to the rest of the structure.
class RgroupConnectionType {
public:
    typedef std::map<int, int> CountMapType;

    RgroupConnectionType() = default;
    explicit RgroupConnectionType(const std::set<int>& atoms) { setConnectedAtoms(atoms); }

    // Replaces all entries; each atom gets count 1.
    void setConnectedAtoms(const std::set<int>& atoms);
    std::set<int> getConnectedAtoms() const;
    void getConnectedAtoms(std::set<int>& atoms) const;

    int size() const { return static_cast<int>(mCounts.size()); }
    int getConnectionCount(int atom) const;
    int getConnectionCount() const;
    void addConnectionCount(int atom, int n);
    void setConnectionCount(int atom, int n);

    // Balances the counts to the bond order sum of the first generic atom
    // that carries the R-group; nothing when no atom carries it.
    void calcConnectionCounts(int rgroupId, MolCT* generic, MolCT* fragment);
    // Raises (or trims) the counts so that they sum to total: atoms of type 1
    // up to their free valence first, then the other atoms one by one.
    void balanceConnectionCounts(int total, MolCT* fragment);

    const CountMapType& getCounts() const { return mCounts; }

private:
    CountMapType mCounts;
};

// The R-groups of a table: entry 0 is reserved, ids 1..n are R-groups in the
// order they were added. The descriptor owns the fragment tables of its
// substitutions; they are copies of what the callers handed in.
class MolCTGenericDescriptor {
public:
    typedef std::pair<MolCT*, RgroupConnectionType> SubstitutionType;
    typedef std::pair<FormattedLabel, std::vector<SubstitutionType>> EntryType;

    MolCTGenericDescriptor();
    // Copies keep only the R-groups that have substitutions.
    MolCTGenericDescriptor(const MolCTGenericDescriptor& other);
    MolCTGenericDescriptor& operator=(const MolCTGenericDescriptor& other);
    ~MolCTGenericDescriptor();

    void clear();
    int rgroupCount() const { return static_cast<int>(mEntries.size()) - 1; }

    // First R-group whose label text equals the text ignoring case; -1 if none.
    int getRgroupId(const std::string& text) const;
    int getRgroupId(const FormattedLabel& label) const;
    void getRgroupLabel(int id, std::string& text) const;
    // The label of R-group id, or the empty label for an id outside 1..n.
    FormattedLabel& getRgroupFormattedLabel(int id);
    const FormattedLabel& getRgroupFormattedLabel(int id) const;
    void setRgroupFormattedLabel(const FormattedLabel& label, int id);

    // The id of the R-group with this label text, added when missing.
    int addRgroupLabel(const std::string& text);
    int addRgroupFormattedLabel(const FormattedLabel& label);

    // Appends a copy of the fragment and of the record; the caller keeps both.
    void addRgroupSubstitution(int id, const MolCT* fragment, const RgroupConnectionType& connection);
    void addRgroupSubstitution(const FormattedLabel& label, const MolCT* fragment,
                               const RgroupConnectionType& connection);
    void addRgroupSubstitution(const std::string& text, const MolCT* fragment,
                               const RgroupConnectionType& connection);

    int getRgroupSubstitutionCount(int id) const;
    int getRgroupSubstitutionCount(const std::string& text) const;
    // The k-th fragment (still owned here) and a copy of its record; (null,
    // empty record) when out of range.
    SubstitutionType getRgroupSubstitution(int id, int k) const;
    SubstitutionType getRgroupSubstitution(const std::string& text, int k) const;

    // Adds the other descriptor's substitutions, R-groups matched by label.
    void merge(const MolCTGenericDescriptor& other);

    // Balances every substitution of an R-group to the largest count sum
    // among them; without an argument, every R-group by its entry's label.
    void balanceConnectionCounts(int id);
    void balanceConnectionCounts(const std::string& text);
    void balanceConnectionCounts();

    void debugWrite(std::ostream& os) const;

    const FormattedLabel& getEmptyLabel() const { return mEmptyLabel; }

private:
    bool isValidId(int id) const { return id >= 1 && id <= rgroupCount(); }
    void copy(const MolCTGenericDescriptor& other);

    std::vector<EntryType> mEntries;
    FormattedLabel mEmptyLabel;
};

} // namespace CT
