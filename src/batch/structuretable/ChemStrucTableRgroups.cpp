// The R-group definitions of the text blocks linked to a table, and the
// reading of unrecognised labels against them.

#include "batch/structuretable/ChemStrucTable.h"
#include "batch/structuretable/RBlkStruc.h"
#include "batch/structuretable/SuperAtomCards.h"

#include "batch/ocr/TextPage.h"

#include <algorithm>

namespace {

// Merges the R-group definitions held by the linked text blocks, builds substituted copies of a
// table from them, and settles atoms whose labels were not recognised. Both tasks start from
// text_blocks: substitution goes through CollectRgroups, which joins values by name, while label
// matching uses the flat name list of definedNames. A label that holds a defined name is handed to
// the parser kept in this pointer, so the parser has to be installed before
// UpdateUnrecognizedAtomsToTextBlocks can turn such labels into tables.
AtomNaming::CondensedFormulaParser installedParser = nullptr;

// The names every linked block defines, block by block.
std::vector<std::string> definedNames(const std::list<Ocr::TextBlock*>& blocks)
{
    std::vector<std::string> names;
    // Takes the whole Rname list, not bounded by nr_Rgroups as in CollectRgroups, and keeps
    // duplicates, which do no harm to a yes-or-no match.
    for (const Ocr::TextBlock* block : blocks)
        if (block && block->rgroupBlock)
            for (const std::string& name : block->rgroupBlock->Rname)
                names.push_back(name);
    return names;
}

} // namespace

void AtomNaming::setCondensedFormulaParser(CondensedFormulaParser parser)
{
    installedParser = parser;
}

AtomNaming::CondensedFormulaParser AtomNaming::condensedFormulaParser()
{
    return installedParser;
}

// Groups keep the order in which their names first appear. A name defined again adds its values to
// the existing group: R1 with two values in one block and one in another yields a single R1 with
// three.
ChemStrucTable::RgroupList ChemStrucTable::CollectRgroups() const
{
    RgroupList groups;
    for (const Ocr::TextBlock* block : text_blocks) {
        if (!block || !block->rgroupBlock)
            continue;
        const RBlkStruc& record = *block->rgroupBlock;
        for (int i = 0; i < record.nr_Rgroups && i < static_cast<int>(record.Rname.size()); ++i) {
            const std::string& name = record.Rname[static_cast<size_t>(i)];
            static const std::vector<RSubsStruc> none;
            // A name without a value list still becomes a group, with no values.
            const std::vector<RSubsStruc>& values =
                i < static_cast<int>(record.values.size()) ? record.values[static_cast<size_t>(i)] : none;
            auto entry = groups.begin();
            while (entry != groups.end() && entry->first != name)
                ++entry;
            if (entry == groups.end())
                groups.emplace_back(name, values);
            else
                entry->second.insert(entry->second.end(), values.begin(), values.end());
        }
    }
    return groups;
}

void ChemStrucTable::GetMatchingRGroups(RgroupList& out) const
{
    out = CollectRgroups();
}

// Values are paired by position, not combined: the longest group sets the number of tables. With
// three values for R1 and two for R2, three tables result, and R2 uses its values 0, 1, 1.
std::list<ChemStrucTable> ChemStrucTable::GetSubsitutedCTs() const
{
    std::list<ChemStrucTable> result;
    ChemStrucTable expanded(*this);
    expanded.ExpandAtomsInPlace(true);
    const RgroupList groups = CollectRgroups();
    size_t most = 0;
    for (const auto& group : groups)
        most = std::max(most, group.second.size());
    // With no values to substitute, the caller still gets one table, the expanded copy.
    if (most == 0) {
        result.push_back(expanded);
        return result;
    }
    // Each row's group: the first whose name is its display name.
    std::vector<const std::vector<RSubsStruc>*> mapped(static_cast<size_t>(expanded.nr_atoms), nullptr);
    for (int row = expanded.nr_atoms - 1; row >= 0; --row)
        for (const auto& group : groups)
            if (group.first == expanded[row].display_name && !group.second.empty()) {
                // Points into groups, which must stay unchanged while mapped is in use. Only
                // groups with values get here, so size() - 1 below cannot wrap round.
                mapped[static_cast<size_t>(row)] = &group.second;
                break;
            }
    for (size_t i = 0; i < most; ++i) {
        ChemStrucTable substituted(expanded);
        for (int row = 0; row < substituted.nr_atoms; ++row) {
            const std::vector<RSubsStruc>* values = mapped[static_cast<size_t>(row)];
            if (!values)
                continue;
            const RSubsStruc& value = (*values)[std::min(i, values->size() - 1)];
            if (value.type == RSubsStruc::DatabaseCode) {
                substituted[row].atom_code.atomic_num = value.value;
            } else if (value.type == RSubsStruc::Table && value.table) {
                substituted[row].atom_code.atomic_num = -2;
                // The index is read before the push, so it is the slot the pushed table will take.
                substituted[row].parsed_ct_index = static_cast<int>(substituted.parsed_cts.size());
                substituted.parsed_cts.push_back(*value.table);
            }
        }
        // Expansion waits until the row loop is done, because mapped is indexed by the rows of the
        // unsubstituted copy.
        substituted.ExpandAtomsInPlace(true);
        result.push_back(substituted);
    }
    return result;
}

void ChemStrucTable::UpdateUnrecognizedAtomsToTextBlocks()
{
    const std::vector<std::string> names = definedNames(text_blocks);
    for (int row = 0; row < nr_atoms; ++row) {
        AtomInStr& atom = atoms[static_cast<size_t>(row)];
        if (atom.unrecognnized_SA_label.empty())
            continue;
        const std::string label = atom.unrecognnized_SA_label;
        bool matched = false;
        for (const std::string& name : names)
            matched = matched || name == label;
        // A hit only when the label holds the name somewhere.
        for (const std::string& name : names)
            matched = matched || (!name.empty() && label.find(name) != std::string::npos);
        if (matched) {
            atom.SetName(-1, label.c_str());
            atom.setDisplayName(label);
            if (atom.parsed_ct_index >= 0)
                continue;
            ChemStrucTable parsed;
            std::string text = label;
            BasicBox<int> box;
            // Without an installed parser, or when parsing fails, the atom keeps its name but
            // displays "?".
            if (installedParser && installedParser(text, parsed, box, &text_blocks)) {
                atom.parsed_ct_index = static_cast<int>(parsed_cts.size());
                parsed_cts.push_back(parsed);
            } else {
                atom.setDisplayName("?");
            }
            continue;
        }
        const int index = atom.parsed_ct_index;
        if (index < 0 || index >= static_cast<int>(parsed_cts.size()))
            continue;
        atom.setDisplayName("?");
        const int last = static_cast<int>(parsed_cts.size()) - 1;
        // Removes the table by moving the last one into its slot. With four tables and index 1,
        // table 3 moves to slot 1 and atoms that pointed at 3 are redirected to 1; without that
        // they would point past the end.
        if (index != last) {
            parsed_cts[static_cast<size_t>(index)] = parsed_cts.back();
            for (AtomInStr& other : atoms)
                if (other.parsed_ct_index == last)
                    other.parsed_ct_index = index;
        }
        parsed_cts.pop_back();
        atom.parsed_ct_index = -1;
    }
}
