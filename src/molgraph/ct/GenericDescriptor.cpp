/*
 * Stores the R-groups of a table with their fragments and attachment counts. Every substitution
 * enters through addRgroupSubstitution by id, which copies the fragment and translates the record
 * to the copy's atom ids; merging, copy construction and assignment end there too. Balancing later
 * raises the counts so that the substitutions of one R-group come as near as they can to the same
 * sum. Entry 0 is present from construction on and after each clear, so an R-group id is also its
 * index in the entries.
 */
#include "molgraph/ct/GenericDescriptor.h"

#include <algorithm>
#include <locale>
#include <memory>

#include "molgraph/ct/MolCT.h"
#include "molgraph/ct/MolCTCopy.h"
#include "molgraph/ct/Valence.h"

namespace CT {

namespace {

bool sameTextIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    const std::ctype<char>& ctype = std::use_facet<std::ctype<char>>(std::locale());
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ctype.toupper(a[i]) != ctype.toupper(b[i]))
            return false;
    return true;
}

// The label text up to its first NUL.
std::string labelText(const FormattedLabel& label)
{
    return std::string(label.getSymbolC());
}

} // namespace

// ---- RgroupConnectionType --------------------------------------------------

void RgroupConnectionType::setConnectedAtoms(const std::set<int>& atoms)
{
    mCounts.clear();
    for (int atom : atoms)
        mCounts[atom] = 1;
}

std::set<int> RgroupConnectionType::getConnectedAtoms() const
{
    std::set<int> atoms;
    getConnectedAtoms(atoms);
    return atoms;
}

void RgroupConnectionType::getConnectedAtoms(std::set<int>& atoms) const
{
    atoms.clear();
    for (const auto& entry : mCounts)
        atoms.insert(entry.first);
}

int RgroupConnectionType::getConnectionCount(int atom) const
{
    // Looked up with find, because indexing the map would create an entry and so turn the atom
    // into a connected one.
    auto it = mCounts.find(atom);
    return it == mCounts.end() ? 0 : it->second;
}

int RgroupConnectionType::getConnectionCount() const
{
    int sum = 0;
    for (const auto& entry : mCounts)
        sum += entry.second;
    return sum;
}

void RgroupConnectionType::addConnectionCount(int atom, int n)
{
    // An atom without an entry starts from 0 and becomes a connected atom by this.
    mCounts[atom] += n;
}

void RgroupConnectionType::setConnectionCount(int atom, int n)
{
    mCounts[atom] = n;
}

void RgroupConnectionType::calcConnectionCounts(int rgroupId, MolCT* generic, MolCT* fragment)
{
    if (!generic)
        return;
    int atom = -1;
    generic->findRgroupId(rgroupId, atom);
    if (atom == -1)
        return;
    balanceConnectionCounts(Atom::calculateExplicitBondOrderSum(*generic, atom), fragment);
}

// Works in two passes over the missing amount. With total 4, counts of 1 at atoms 3 and 5, atom 3
// of type 1 with capacity 2 and atom 5 of another type, need is 2: the first pass lifts atom 3 to
// 2, the second lifts atom 5 to 2.
void RgroupConnectionType::balanceConnectionCounts(int total, MolCT* fragment)
{
    if (!fragment)
        return;
    int need = total - getConnectionCount();
    // A sum that already reaches the total ends the work here, so counts are not lowered to meet a
    // smaller total.
    if (need < 1)
        return;

    // -1: no limit
    std::vector<std::pair<int, int>> capacities;
    for (const auto& entry : mCounts) {
        int atom = entry.first;
        int capacity = -1;
        if (fragment->getAtomType(atom) == 1)
            capacity = Atom::calculateImplicitVacantOrbitalCount(*fragment, atom)
                     + Atom::calculateImplicitHydrogenCount(*fragment, atom);
        capacities.emplace_back(atom, capacity);
    }

    for (const auto& entry : capacities) {
        if (entry.second == -1)
            continue;
        int& count = mCounts[entry.first];
        // The difference is negative when the count is above the capacity. Then the count is
        // trimmed and need grows: capacity 1, count 2 and need 1 give count 1 and need 2, left for
        // the other atoms.
        int add = std::min(entry.second - count, need);
        count += add;
        need -= add;
        if (need < 1)
            break;
    }

    while (need > 0) {
        bool met = false;
        for (const auto& entry : capacities) {
            if (entry.second != -1)
                continue;
            met = true;
            ++mCounts[entry.first];
            --need;
        }
        // Without an unlimited atom need can no longer shrink, and the loop would not end without
        // the test of met.
        if (need < 1 || !met)
            break;
    }
}

// ---- MolCTGenericDescriptor ------------------------------------------------

MolCTGenericDescriptor::MolCTGenericDescriptor()
{
    mEntries.emplace_back();
}

MolCTGenericDescriptor::MolCTGenericDescriptor(const MolCTGenericDescriptor& other)
{
    // Entry 0 must exist before merge runs; otherwise the first R-group added would land at index
    // 0, an id that isValidId refuses.
    mEntries.emplace_back();
    merge(other);
}

MolCTGenericDescriptor& MolCTGenericDescriptor::operator=(const MolCTGenericDescriptor& other)
{
    // copy clears this descriptor first, which would delete the fragments of the source if both
    // were the same object.
    if (this != &other)
        copy(other);
    return *this;
}

MolCTGenericDescriptor::~MolCTGenericDescriptor()
{
    clear();
}

void MolCTGenericDescriptor::copy(const MolCTGenericDescriptor& other)
{
    clear();
    merge(other);
}

void MolCTGenericDescriptor::clear()
{
    // The entries hold plain pointers, so the owned fragments must be deleted before the vector
    // drops them.
    for (auto& entry : mEntries)
        for (auto& substitution : entry.second)
            delete substitution.first;
    mEntries.clear();
    mEntries.emplace_back();
}

// The search starts at 1 and skips the reserved entry. Its -1 for a miss is no valid id, so
// callers can pass the result straight on and get an empty answer.
int MolCTGenericDescriptor::getRgroupId(const std::string& text) const
{
    for (int id = 1; id <= rgroupCount(); ++id)
        if (sameTextIgnoringCase(labelText(mEntries[id].first), text))
            return id;
    return -1;
}

int MolCTGenericDescriptor::getRgroupId(const FormattedLabel& label) const
{
    return getRgroupId(labelText(label));
}

void MolCTGenericDescriptor::getRgroupLabel(int id, std::string& text) const
{
    if (isValidId(id))
        text = labelText(mEntries[id].first);
    else
        text.clear();
}

FormattedLabel& MolCTGenericDescriptor::getRgroupFormattedLabel(int id)
{
    if (!isValidId(id))
        return mEmptyLabel;
    return mEntries[id].first;
}

const FormattedLabel& MolCTGenericDescriptor::getRgroupFormattedLabel(int id) const
{
    if (!isValidId(id))
        return mEmptyLabel;
    return mEntries[id].first;
}

void MolCTGenericDescriptor::setRgroupFormattedLabel(const FormattedLabel& label, int id)
{
    if (isValidId(id))
        mEntries[id].first = label;
}

int MolCTGenericDescriptor::addRgroupLabel(const std::string& text)
{
    // Adding "R1" and then "r1" gives the same id twice, and the first spelling stays.
    int id = getRgroupId(text);
    if (id != -1)
        return id;
    mEntries.emplace_back();
    mEntries.back().first.setSymbol(text);
    return rgroupCount();
}

int MolCTGenericDescriptor::addRgroupFormattedLabel(const FormattedLabel& label)
{
    int id = getRgroupId(label);
    if (id != -1)
        return id;
    mEntries.emplace_back();
    mEntries.back().first = label;
    return rgroupCount();
}

void MolCTGenericDescriptor::addRgroupSubstitution(int id, const MolCT* fragment,
                                                   const RgroupConnectionType& connection)
{
    if (!fragment || !isValidId(id))
        return;
    // The smart pointer keeps the copy until the entry is stored, so an exception on the way frees
    // it.
    std::unique_ptr<MolCT> copied(new MolCT());
    std::map<int, int> atomIds;
    Operators::MolCT::copy(*copied, *fragment, atomIds);

    // The record names fragment atoms, which the copy may have renumbered.
    // Ids of atoms that were not copied stay unless a renumbered id took them.
    RgroupConnectionType record;
    // Renumbered atoms go first so that they win over atoms that were not copied. With counts 1:1
    // and 4:2, and only atom 1 copied, a new id 2 gives 2:1 and 4:2, while a new id 4 gives just
    // 4:1.
    for (const auto& entry : connection.getCounts()) {
        auto mapped = atomIds.find(entry.first);
        if (mapped != atomIds.end())
            record.setConnectionCount(mapped->second, entry.second);
    }
    for (const auto& entry : connection.getCounts())
        if (atomIds.count(entry.first) == 0 && record.getCounts().count(entry.first) == 0)
            record.setConnectionCount(entry.first, entry.second);

    mEntries[id].second.emplace_back(copied.get(), record);
    copied.release();
}

void MolCTGenericDescriptor::addRgroupSubstitution(const FormattedLabel& label, const MolCT* fragment,
                                                   const RgroupConnectionType& connection)
{
    // Tested before the label is added, so that a null fragment does not leave an R-group without
    // substitutions behind.
    if (!fragment)
        return;
    addRgroupSubstitution(addRgroupFormattedLabel(label), fragment, connection);
}

void MolCTGenericDescriptor::addRgroupSubstitution(const std::string& text, const MolCT* fragment,
                                                   const RgroupConnectionType& connection)
{
    if (!fragment)
        return;
    addRgroupSubstitution(addRgroupLabel(text), fragment, connection);
}

int MolCTGenericDescriptor::getRgroupSubstitutionCount(int id) const
{
    if (!isValidId(id))
        return 0;
    return static_cast<int>(mEntries[id].second.size());
}

int MolCTGenericDescriptor::getRgroupSubstitutionCount(const std::string& text) const
{
    return getRgroupSubstitutionCount(getRgroupId(text));
}

MolCTGenericDescriptor::SubstitutionType MolCTGenericDescriptor::getRgroupSubstitution(int id, int k) const
{
    if (!isValidId(id) || k < 0 || k >= getRgroupSubstitutionCount(id))
        return SubstitutionType(nullptr, RgroupConnectionType());
    return mEntries[id].second[k];
}

MolCTGenericDescriptor::SubstitutionType MolCTGenericDescriptor::getRgroupSubstitution(const std::string& text,
                                                                                       int k) const
{
    return getRgroupSubstitution(getRgroupId(text), k);
}

void MolCTGenericDescriptor::merge(const MolCTGenericDescriptor& other)
{
    if (&other == this) {
        // Merging into itself would grow the entries being read.
        MolCTGenericDescriptor snapshot(other);
        merge(snapshot);
        return;
    }
    // Substitutions are appended without a search for equal ones, so merging the same descriptor
    // twice doubles them. R-groups without substitutions are not carried over, which can give the
    // others different ids here.
    for (const EntryType& entry : other.mEntries)
        for (const SubstitutionType& substitution : entry.second)
            if (substitution.first)
                addRgroupSubstitution(entry.first, substitution.first, substitution.second);
}

void MolCTGenericDescriptor::balanceConnectionCounts(int id)
{
    // An invalid id also counts 0, so this test guards both the index and the front element below.
    if (getRgroupSubstitutionCount(id) == 0)
        return;
    std::vector<SubstitutionType>& substitutions = mEntries[id].second;
    // The target is the largest sum: with sums 1 and 3 it is 3, and the first record is raised by
    // 2 as far as its atoms allow.
    int target = substitutions.front().second.getConnectionCount();
    for (const SubstitutionType& substitution : substitutions)
        target = std::max(target, substitution.second.getConnectionCount());
    for (SubstitutionType& substitution : substitutions)
        substitution.second.balanceConnectionCounts(target, substitution.first);
}

void MolCTGenericDescriptor::balanceConnectionCounts(const std::string& text)
{
    balanceConnectionCounts(getRgroupId(text));
}

void MolCTGenericDescriptor::balanceConnectionCounts()
{
    // Each entry is found again by its label text, so of two R-groups with equal text the first
    // one is balanced both times.
    for (std::size_t i = 0; i < mEntries.size(); ++i)
        balanceConnectionCounts(getRgroupId(labelText(mEntries[i].first)));
}

void MolCTGenericDescriptor::debugWrite(std::ostream& os) const
{
    os << "\t#R-groups: " << mEntries.size() << "\n";
    for (const EntryType& entry : mEntries) {
        os << "\t\tR-group: " << labelText(entry.first) << "\n";
        for (const SubstitutionType& substitution : entry.second)
            os << static_cast<const void*>(substitution.first);
    }
    os << "\n";
}

} // namespace CT
