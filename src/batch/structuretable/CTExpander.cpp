/*
 * Rewrites a structure table in place and keeps a record, indexed by row, of expanded,
 * unrecognised and R-group rows. preExpand corrects labels and positions, expandSuperatoms merges
 * database sub-structures, expandRgroups builds value tables, and expandUnrecognizedAtoms notes
 * the labels that remain. The record depends on row numbers staying put: merged rows are taken to
 * be appended behind the existing ones. expandRgroups has to come before expandUnrecognizedAtoms,
 * which reads its row entries to leave out R-group names.
 */
#include "batch/structuretable/CTExpander.h"

#include "batch/structuretable/AtomLabelAnalyzers.h"
#include "batch/structuretable/AtomNaming.h"
#include "batch/structuretable/CharacterReplacer.h"
#include "batch/structuretable/PeriodicTable.h"
#include "batch/structuretable/RBlkStruc.h"
#include "batch/structuretable/SuperAtomCards.h"

#include <cctype>
#include <locale>

namespace {

// Same length and the same characters after upper-casing in the global locale.
bool equalIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    const std::locale locale;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(a[i], locale) != std::toupper(b[i], locale))
            return false;
    return true;
}

// Looks up the slot of a row, and with create fills it. Row 12 in a list of 10 resizes it to 22
// slots, and the spare ones stay null until asked for. Growing moves only the owning pointers, so
// holders handed out earlier remain valid.
template <typename Holder> Holder* holderOf(std::vector<std::unique_ptr<Holder>>& holders, int row, bool create)
{
    if (row < 0)
        return nullptr;
    const size_t index = static_cast<size_t>(row);
    if (index >= holders.size()) {
        if (!create)
            return nullptr;
        holders.resize(index + 10);
    }
    if (create && !holders[index])
        holders[index].reset(new Holder());
    return holders[index].get();
}

} // namespace

// Keeps the symbol only if it agrees with a label already set: with label text OMe, OME is taken,
// while Me is ignored and the former symbol stays. Null counts as an empty text.
void BaseAtomDataHolder::setAtomSymbol(const char* text)
{
    const std::string given = text ? text : "";
    if (label.text.empty() || equalIgnoringCase(label.text, given))
        symbol = given;
}

// Mirror of setAtomSymbol, so whichever of the two is set first decides, and a disagreeing second
// one is dropped without notice.
void BaseAtomDataHolder::setAtomLabel(const AtomLabel& source)
{
    if (symbol.empty() || equalIgnoringCase(symbol, source.text))
        label = source;
}

AtomUnrecognizedDataHolder* CTDataHolder::getAtomUnrecognizedDataHolder(int row, bool create)
{
    return holderOf(mUnrecognized, row, create);
}

AtomSuperatomDataHolder* CTDataHolder::getAtomSuperatomDataHolder(int row, bool create)
{
    return holderOf(mSuperatoms, row, create);
}

AtomSuperatomDataHolder* CTDataHolder::getAtomSuperatomDataHolder(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= mSuperatoms.size())
        return nullptr;
    return mSuperatoms[static_cast<size_t>(row)].get();
}

// Takes ownership and destroys a holder already in the slot; a null holder empties it. For a
// negative row the passed holder is destroyed on return.
void CTDataHolder::setAtomSuperatomDataHolder(int row, std::unique_ptr<AtomSuperatomDataHolder> holder)
{
    if (row < 0)
        return;
    const size_t index = static_cast<size_t>(row);
    if (index >= mSuperatoms.size())
        mSuperatoms.resize(index + 1);
    mSuperatoms[index] = std::move(holder);
}

RgroupData* CTDataHolder::createRgroupData()
{
    if (!mpRgroupData)
        mpRgroupData.reset(new RgroupData());
    return mpRgroupData.get();
}

// ---- CTAtomCoordinateFixer

void CTAtomCoordinateFixer::fix()
{
    if (!mpTable)
        return;
    for (AtomInStr& row : mpTable->atoms) {
        const AtomLabel& label = row.atom_label;
        const size_t count = std::min(label.text.size(), label.characters.size());
        int found = -1;
        int ended = 0;
        for (size_t i = 0; i < count; ++i)
            if (!label.characters[i].nearestConnections.empty()) {
                if (found < 0)
                    found = static_cast<int>(i);
                ++ended;
            }
        // With bonds ending at two characters, or at none, no single character stands for the atom
        // and the row stays where it is.
        if (ended != 1)
            continue;
        // The midpoint is an integer: xMin 10 and xMax 21 give 15.
        const BasicBox<int>& box = label.characters[static_cast<size_t>(found)].box;
        row.atom_coord = BasicPoint<int>((box.xMin + box.xMax) / 2, (box.yMax + box.yMin) / 2);
    }
}

// ---- CTExpander

void CTExpander::preExpand()
{
    if (!mpTable || !mpHolder)
        return;
    CharacterPositionAtomLabelAnalyzerImp positions;
    CharacterConnectionAtomLabelAnalyzerImp connections;
    for (AtomInStr& row : mpTable->atoms) {
        positions.mpAtom = &row;
        positions.analyzeAtom();
        connections.mpAtom = &row;
        connections.analyzeAtom();
    }
    AtomFixer fixer;
    for (AtomInStr& row : mpTable->atoms) {
        // True means that the label was rewritten as a formula. A label that was correct, or was
        // corrected by look-up, gives false too, and the R-group fixer then tests for itself
        // whether the row is unrecognised.
        if (fixer.mpCharacterReplacer->fix(&row))
            continue;
        fixer.mpRgroupLabelFixer->mpAtom = &row;
        fixer.mpRgroupLabelFixer->mpAtomLabel = &row.atom_label;
        fixer.mpRgroupLabelFixer->fix();
    }
    // Comes last because the replacer may have put a new label, with split character boxes, on the
    // row.
    CTAtomCoordinateFixer(mpTable).fix();
}

void CTExpander::expandSuperatoms()
{
    if (!mpTable || !mpHolder)
        return;
    const unsigned elements = AtomNaming::periodicTable().size();
    // Going down from the last old row leaves out the rows appended by a merge; the sub-table went
    // through expandRecursively before it was merged.
    for (int row = mpTable->nr_atoms - 1; row >= 0; --row) {
        const int code = (*mpTable)[row].atom_code.atomic_num;
        // Codes below the size of the periodic table are elements. When that table is empty, no
        // code passes as an element and each one below 4000 is looked up.
        if ((code >= 0 && static_cast<unsigned>(code) < elements) || code >= 4000)
            continue;
        // A record with a sub-structure but no attachment rows keeps the row
        // as it is, without trying the equivalent.
        AtomNaming::SuperAtomCard record;
        if (!AtomNaming::findExpansionCard(code, record, false))
            continue;
        // Such a record stands for a single atom, so the row is renamed in place and keeps its own
        // charge; no sub-structure is merged.
        if (record.code >= 1 && record.code <= 399) {
            AtomInStr& atom = (*mpTable)[row];
            atom.SetName(record.code, record.item.c_str(), 0, atom.atom_code.charge, record.stereochemistry,
                         record.connections, record.hydrogens);
            continue;
        }
        const std::vector<int> attachments = AtomNaming::attachmentRows(record);
        if (attachments.empty())
            continue;
        ChemStrucTable& sub = record.subTable;
        const int first = attachments.front();
        mpTable->CalcSubCTPosition(row, sub, first);
        const int n = mpTable->nr_atoms;
        expandSubCT(row, sub, first);
        mpTable->moveAttachmentBonds(row, n, attachments);
    }
    // Without the element file naming would turn every element unknown.
    if (elements > 0)
        mpTable->CalcAtomLabels(-1, -1, nullptr);
    setUnrecognizedSALabelsinSubCT(mpTable);
}

void CTExpander::expandSubCT(int row, ChemStrucTable& sub, int subRow)
{
    if (!mpTable || !mpHolder || !mpTable->isRow(row))
        return;
    // The symbol and label must be saved before Merge, since the row then belongs to the atom of
    // subRow.
    AtomSuperatomDataHolder* expanded = mpHolder->getAtomSuperatomDataHolder(row, true);
    expanded->kind = 1;
    AtomInStr& atom = (*mpTable)[row];
    expanded->setAtomSymbol(atom.display_name.c_str());
    expanded->setAtomLabel(atom.atom_label);
    const int n = mpTable->nr_atoms;
    sub.expandRecursively(true, true);
    mpTable->Merge(row, sub, subRow);
    // If the merge raises nr_atoms from 10 to 13, rows 10, 11 and 12 become kind 2 and are listed
    // as members of row.
    for (int made = n; made < mpTable->nr_atoms; ++made) {
        AtomSuperatomDataHolder* holder = mpHolder->getAtomSuperatomDataHolder(made, true);
        holder->kind = 2;
        holder->sourceRow = row;
        // The holder list may have grown: look the expanded row up again.
        mpHolder->getAtomSuperatomDataHolder(row)->members.push_back(made);
    }
}

void CTExpander::expandRgroups()
{
    if (!mpTable || !mpHolder)
        return;
    ChemStrucTable::RgroupList groups;
    mpTable->GetMatchingRGroups(groups);
    if (groups.empty())
        return;
    RgroupData* data = mpHolder->createRgroupData();
    for (const auto& group : groups) {
        // A second definition of the same name extends the existing entry; index equal to the size
        // means the name is new.
        size_t index = 0;
        while (index < data->entries.size() && data->entries[index].label.text != group.first)
            ++index;
        if (index == data->entries.size()) {
            RgroupEntry entry;
            entry.label.text = group.first;
            entry.label.characters.resize(group.first.size());
            data->entries.push_back(std::move(entry));
        }
        for (const RSubsStruc& value : group.second)
            if (std::unique_ptr<ChemStrucTable> table = expandRgroup(value))
                data->entries[index].substituents.push_back(std::move(table));
    }
    for (int row = 0; row < mpTable->nr_atoms; ++row) {
        const AtomInStr& atom = (*mpTable)[row];
        for (size_t index = 0; index < data->entries.size(); ++index) {
            RgroupEntry& entry = data->entries[index];
            if (entry.label.text != atom.display_name)
                continue;
            // The list reaches only to the last matching row, so a reader must check its size
            // before indexing, as expandUnrecognizedAtoms does.
            if (data->rowEntries.size() <= static_cast<size_t>(row))
                data->rowEntries.resize(static_cast<size_t>(row) + 1, -1);
            data->rowEntries[static_cast<size_t>(row)] = static_cast<int>(index);
            // The label made from the definition has default character entries; the drawn label
            // brings the real ones.
            if (entry.label.text.empty() || equalIgnoringCase(entry.label.text, atom.atom_label.text))
                entry.label = atom.atom_label;
            break;
        }
    }
}

std::unique_ptr<ChemStrucTable> CTExpander::expandRgroup(const RSubsStruc& value)
{
    std::unique_ptr<ChemStrucTable> table;
    if (value.type == RSubsStruc::Table) {
        table.reset(value.table ? new ChemStrucTable(*value.table) : new ChemStrucTable());
        if (table->atts.empty())
            table->atts.emplace_back(1, 1, BasicPoint<int>(0, 0));
    } else if (value.type == RSubsStruc::DatabaseCode) {
        table.reset(new ChemStrucTable());
        AtomNaming::SuperAtomCard record;
        if (AtomNaming::findExpansionCard(value.value, record, false)) {
            if (record.code >= 1 && record.code <= 399) {
                table->AddAtom(AtomInStr(record.code, 0));
            } else {
                *table = record.subTable;
                table->atts.clear();
                for (int bonded : record.letterBonded)
                    table->atts.emplace_back(1, bonded, BasicPoint<int>(0, 0));
            }
        }
        // An unknown code, or a record without atoms, still yields a value: one carbon atom with a
        // default attachment.
        if (table->nr_atoms == 0)
            table->AddAtom(AtomInStr(6, 0));
        if (table->atts.empty())
            table->atts.emplace_back(1, 1, BasicPoint<int>(0, 0));
    } else {
        return table;
    }
    setUnrecognizedSALabelsinSubCT(table.get());
    return table;
}

void CTExpander::expandUnrecognizedAtoms()
{
    if (!mpTable || !mpHolder)
        return;
    const RgroupData* data = mpHolder->getRgroupData();
    for (int row = mpTable->nr_atoms - 1; row >= 0; --row) {
        const AtomInStr& atom = (*mpTable)[row];
        // A row with an R-group entry is skipped, and so is one marked -2.
        if (data && static_cast<size_t>(row) < data->rowEntries.size()
            && data->rowEntries[static_cast<size_t>(row)] != -1)
            continue;
        if (!atom.IsUnrecognizedSA())
            continue;
        AtomUnrecognizedDataHolder* holder = mpHolder->getAtomUnrecognizedDataHolder(row, true);
        holder->setAtomSymbol(atom.GetUnrecognizedSALabel().c_str());
        holder->setAtomLabel(atom.atom_label);
    }
}

void CTExpander::setUnrecognizedSALabelsinSubCT(ChemStrucTable* table)
{
    if (!table)
        return;
    AtomNaming::SuperAtomCards* cards = AtomNaming::superAtomCards();
    for (AtomInStr& atom : table->atoms) {
        const int code = atom.atom_code.atomic_num;
        if (code < 400)
            continue;
        AtomNaming::SuperAtomCard record;
        // Without a card, the equivalent card is tried; if that fails too, or there are no cards,
        // the row shows its display name.
        if (!cards || (!cards->card(code, record) && !cards->equivalentCard(code, record))) {
            atom.SetUnrecognizedSALabel(atom.display_name);
            continue;
        }
        if (record.code < 400)
            continue;
        if (!record.item.empty())
            atom.SetUnrecognizedSALabel(record.item);
        else if (!record.equivalent.empty())
            atom.SetUnrecognizedSALabel(record.equivalent);
    }
}
