#pragma once

#include <list>
#include <vector>

namespace CT {

class MolCT;

namespace Generics {

// Per-atom substitution indexes of a generic table. All R-group atoms advance
// together; an atom whose R-group has fewer substitutions stays on its last.
class SubstitutionIdIterator {
public:
    // Tables indexed by atom id, sized by the largest atom id of the view.
    void start(const MolCT* ct);
    void next();
    bool end() const;
    // The atom's current substitution index; -1 outside the tables.
    int get(int atom) const;

private:
    std::vector<int> mCounts;
    std::vector<int> mIndexes;
    unsigned int mPosition = 0;
};

// Expands a generic table into specific ones: the k-th result carries
// substitution k of every R-group atom (or its R-group's last), fused in place.
class MolCTEnumerator {
public:
    MolCTEnumerator() = default;
    MolCTEnumerator(const MolCTEnumerator&) = delete;
    MolCTEnumerator& operator=(const MolCTEnumerator&) = delete;
    ~MolCTEnumerator() = default;

    // Borrowed; it must outlive enumerate.
    void setMolCT(MolCT* ct) { mpMolCT = ct; }

    // Replaces the list's content. False when nothing was substituted: no
    // table (empty list), or no R-group atom with substitutions (one copy).
    bool enumerate(std::list<MolCT>& results);
    bool enumerate(MolCT& ct, std::list<MolCT>& results);
    bool enumerate(MolCT* ct, std::list<MolCT>& results);

private:
    MolCT* mpMolCT = nullptr;
    SubstitutionIdIterator mIterator;
};

} // namespace Generics
} // namespace CT
