#pragma once

#include <map>
#include <utility>
#include <vector>

#include "molgraph/ct/FormattedLabel.h"

namespace CT {

class MolCT;

// Attachment atoms of one R-group substitution and their connection counts.
class RgroupConnectionType {
public:
    typedef std::map<int, int> CountMapType;

    RgroupConnectionType() = default;

    int getConnectionCount() const
    {
        int sum = 0;
        for (const auto& entry : mCounts)
            sum += entry.second;
        return sum;
    }
    int size() const { return static_cast<int>(mCounts.size()); }
    const CountMapType& getCounts() const { return mCounts; }

private:
    CountMapType mCounts;
};

// The R-groups of a table: entry 0 is reserved, ids 1..n are R-groups.
// The descriptor owns the fragment tables of its substitutions.
class MolCTGenericDescriptor {
public:
    typedef std::pair<MolCT*, RgroupConnectionType> SubstitutionType;
    typedef std::pair<FormattedLabel, std::vector<SubstitutionType>> EntryType;

    MolCTGenericDescriptor();
    MolCTGenericDescriptor(const MolCTGenericDescriptor&) = delete;
    MolCTGenericDescriptor& operator=(const MolCTGenericDescriptor&) = delete;
    ~MolCTGenericDescriptor();

    void clear();
    int rgroupCount() const { return static_cast<int>(mEntries.size()) - 1; }

    // The label of R-group id, or the empty label for an id outside 1..n.
    FormattedLabel& getRgroupFormattedLabel(int id);
    const FormattedLabel& getEmptyLabel() const { return mEmptyLabel; }

private:
    std::vector<EntryType> mEntries;
    FormattedLabel mEmptyLabel;
};

} // namespace CT
