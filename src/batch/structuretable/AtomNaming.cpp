// Naming a row from its code or a label text, and its valence check, from
// the periodic table and the superatom queries.

#include "batch/structuretable/AtomNaming.h"
#include "batch/structuretable/ChemStrucTable.h"
#include "batch/structuretable/PeriodicTable.h"

#include "batch/settings/AppSettings.h"
#include "utility/BaseSingletonFactory.h"
#include "utility/Exceptions.h"

#include <climits>
#include <cstring>

namespace {

using AtomNaming::SuperAtomFacts;

// While this is null, Build turns codes outside the periodic table into -2, and superatoms have no
// connection count to exceed.
AtomNaming::SuperAtomLookup* superAtomLookup = nullptr;

// The record of a superatom code, or false.
bool findSuperAtomRecord(int code, SuperAtomFacts& record)
{
    return superAtomLookup && superAtomLookup->findRecord(code, record);
}

bool findSuperAtomCode(const char* text, int& code)
{
    return superAtomLookup && superAtomLookup->findCode(text, code);
}

} // namespace

void AtomNaming::setSuperAtomLookup(SuperAtomLookup* lookup)
{
    superAtomLookup = lookup;
}

AtomNaming::SuperAtomLookup* AtomNaming::getSuperAtomLookup()
{
    return superAtomLookup;
}

PeriodicTable& AtomNaming::periodicTable()
{
    PeriodicTable* table = Utility::BaseSingletonFactory<PeriodicTable>::create();
    // load is called on every request. With an empty path a failed load is let through, so callers
    // have to compare a code with size() before they index the table.
    const std::string& path =
        Configurations::AppSettings::getPath(Configurations::AppSettings::PeriodicTableFile, nullptr);
    // Without a data folder there is no file to ask for.
    if (!table->load(path) && !path.empty())
        throw Exceptions::BaseException(Exceptions::CannotLoadDataFile, table->fault().describe(path));
    return *table;
}

void AtomInStr::Build(bool load)
{
    setDisplayName("C");
    const int code = atom_code.atomic_num;
    if (code < 0) {
        setDisplayName("?");
        return;
    }
    // Carbon is filled in without the table, so it needs no data file.
    if (code == 6) {
        if (load)
            atom_code.LoadAtom(6, 12, 0, 1, 3, 4);
        unrecognnized_SA_label.clear();
        return;
    }
    PeriodicTable& table = AtomNaming::periodicTable();
    if (static_cast<unsigned int>(code) < table.size()) {
        const ChemicalElement element = table.GetChemicalElement(static_cast<unsigned int>(code));
        setDisplayName(element.symbol);
        if (load)
            atom_code.LoadAtom(code, Geometry::truncateToInt(element.mass), 0, 0, 0,
                               element.valences.empty() ? -1 : element.valences.front());
        unrecognnized_SA_label.clear();
        return;
    }
    // All codes above 3999 share the code 4000, and the record is looked up under that.
    if (code > 3999)
        atom_code.atomic_num = 4000;
    SuperAtomFacts record;
    if (!findSuperAtomRecord(atom_code.atomic_num, record)) {
        atom_code = AtomCode(-2); // the name stays "C"
        return;
    }
    setDisplayName(record.item);
    if (display_name == "?")
        atom_code = AtomCode(-2);
    else
        unrecognnized_SA_label.clear();
    if (load) {
        const int current = atom_code.atomic_num;
        atom_code.LoadAtom(current, current < 400 ? Geometry::clampToInt(2LL * current) : 0, record.charge,
                           record.stereochemistry, 0, record.connections);
        num_hydrogens = record.hydrogens;
    }
    // A charged abbreviation is named without its trailing sign.
    if (atom_code.charge != 0 && display_name.size() > 1) {
        // Only a charge of exactly 1 or -1 drops a sign: "NH3+" with charge 1 becomes "NH3", while
        // a name that is a lone sign stays.
        const char last = display_name.back();
        if ((atom_code.charge == 1 && last == '+') || (atom_code.charge == -1 && last == '-'))
            display_name.pop_back();
    }
}

void AtomInStr::SetName(int code, const char* name)
{
    // A row already marked -2 is left alone when the call brings neither name nor code, or repeats
    // its name.
    if (atom_code.atomic_num == -2) {
        if (!name && code == -1)
            return;
        if (name && display_name == name)
            return;
    }
    // This has to be worked out before the code is overwritten below, as it compares the two. When
    // the code is unchanged, Build renews the name but keeps the charge and valence data.
    const bool load = atom_code.atomic_num == -1 || display_name.empty()
                      || (code != -1 && code != atom_code.atomic_num);
    if (!name) {
        if (code != -1)
            atom_code.atomic_num = code;
        Build(load);
        return;
    }
    // Once a name is given, it alone decides the new code; the code argument only matters in the
    // tests above.
    setDisplayName(name);
    int found = -1;
    SuperAtomFacts record;
    if (findSuperAtomCode(name, found) && findSuperAtomRecord(found, record)) {
        atom_code.LoadAtom(found, 0, record.charge, record.stereochemistry, 0, record.connections);
        num_hydrogens = record.hydrogens;
        return;
    }
    // An unknown name turns the row into -2 only when it holds no unrecognised label; otherwise
    // its earlier code stays.
    if (unrecognnized_SA_label.empty())
        atom_code.LoadAtom(-2, -2, 0, 0, 0, -1);
}

void AtomInStr::SetName(int code, const char* name, int attachPos, int charge, int chirality, int valency,
                        int hydrogens)
{
    atom_code.atomic_num = code;
    setDisplayName(name ? name : "");
    const long long nameLength = name ? static_cast<long long>(std::strlen(name)) : 0;
    // A position past the end of the name falls back to 0: with "COOH", 3 is kept and 4 becomes 0.
    for (BondedTo& connection : connections)
        connection.attach_pos = attachPos < nameLength ? attachPos : 0;
    // The weight is estimated as twice the code, 12 for carbon, with hydrogen the exception. The
    // product is formed in long long so that a large code is clamped and does not overflow.
    const int weight = code == 1 ? 1 : Geometry::clampToInt(2LL * code);
    atom_code.LoadAtom(code, weight, charge, chirality, 0, valency);
    num_hydrogens = hydrogens;
}

void AtomInStr::setAtomLabelSymbol(const std::string& text)
{
    atom_label.text = text;
    SuperAtomFacts record;
    if (atom_code.atomic_num >= 400 && findSuperAtomRecord(atom_code.atomic_num, record) && record.item != "?")
        atom_label.text = record.item;
    // Keeps one entry per character, which the label analyzers rely on when they index both;
    // entries that remain keep their old boxes and kinds.
    atom_label.characters.resize(atom_label.text.size());
}

bool AtomInStr::IsValencyViolated()
{
    PeriodicTable& table = AtomNaming::periodicTable();
    const int code = atom_code.atomic_num;
    if (code >= 0 && static_cast<unsigned int>(code) < table.size()) {
        long long orders = 0;
        for (const BondedTo& connection : connections)
            orders += connection.order;
        return table.GetChemicalElement(static_cast<unsigned int>(code)).IsValencyViolated(Geometry::clampToShort(orders));
    }
    // These codes stand for no known structure, so there is nothing to violate. The next test
    // turns down the other codes outside both the table and the superatom range, -1 among them.
    if (code == 4000 || code == -2)
        return false;
    if (code < 400 || code > 3999)
        return true;
    int count = 0;
    // A superatom without a record has no connection count to exceed.
    if (!superAtomLookup || !superAtomLookup->connections(code, count))
        return false;
    long long orders = 0;
    for (const BondedTo& connection : connections)
        orders += connection.order;
    // Only an excess violates: with a count of 2, orders summing to 3 fail and 1 passes, whereas
    // AtomChecker asks for equality.
    return count < orders;
}
