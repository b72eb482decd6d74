/*
 * Converts the writer's connection table to an InChI in three stages: the molfile writer lays out
 * atoms and bonds, computeInchi() translates that layout into the InChI library's input structures
 * and calls it, and writeOutput() saves the resulting strings. The output file is opened only
 * after the library has succeeded, so a failed conversion cannot damage an existing file. Each
 * stage reports failure by returning false after setting the error message, which write() clears
 * at its start.
 */
#include "molgraph/inchi/InchiWriterImp.h"

#include <inchi_api.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "molgraph/formats/BaseStreamer.h"
#include "molgraph/mdl/MdlFormat.h"
#include "molgraph/mdl/MdlMolfileWriterImp.h"
#include "utility/FileHandlers.h"

namespace IO {
namespace Inchi {

namespace {

// The library's own limit: atom numbers are shorts below 1024.
const size_t kMaxAtoms = 1023;

// A molfile written by this library never sets the chiral flag; the library
// reads that flag from molfiles, so it is given here too. The InChI stays
// standard.
const char kOptions[] = "-ChiralFlagOFF";

// Frees the library's output strings on every path.
class InchiOutput {
public:
    // Zeroing makes the destructor's FreeINCHI call valid even when GetINCHI was not reached.
    // Copying is disabled because two owners would free the same strings twice.
    InchiOutput() { std::memset(&mOutput, 0, sizeof(mOutput)); }
    ~InchiOutput() { FreeINCHI(&mOutput); }
    InchiOutput(const InchiOutput&) = delete;
    InchiOutput& operator=(const InchiOutput&) = delete;

    inchi_Output* get() { return &mOutput; }

private:
    inchi_Output mOutput;
};

// Negated stereo codes name the same wedge from its other atom.
S_CHAR reverseStereo(int stereoCode)
{
    switch (stereoCode) {
    case INCHI_BOND_STEREO_SINGLE_1UP: return INCHI_BOND_STEREO_SINGLE_2UP;
    case INCHI_BOND_STEREO_SINGLE_1EITHER: return INCHI_BOND_STEREO_SINGLE_2EITHER;
    case INCHI_BOND_STEREO_SINGLE_1DOWN: return INCHI_BOND_STEREO_SINGLE_2DOWN;
    default: return static_cast<S_CHAR>(stereoCode);
    }
}

// The caller must check that num_bonds is below MAXVAL, the size of these arrays. The count
// doubles as the next free slot, so it is raised only after all three arrays are filled.
void addNeighbour(inchi_Atom& atom, int neighbour, int bondType, S_CHAR stereo)
{
    atom.neighbor[atom.num_bonds] = static_cast<AT_NUM>(neighbour);
    atom.bond_type[atom.num_bonds] = static_cast<S_CHAR>(bondType);
    atom.bond_stereo[atom.num_bonds] = stereo;
    ++atom.num_bonds;
}

} // namespace

InchiWriterImp::InchiWriterImp(BaseStreamWriter* writer)
    : mpWriter(writer), mpMolfileWriter(new Mdl::MdlMolfileWriter())
{
}

InchiWriterImp::~InchiWriterImp() = default;

void InchiWriterImp::reset()
{
    mErrorMessage.clear();
    mFileError.clear();
}

bool InchiWriterImp::write()
{
    reset();
    const std::string& outputPath = mpWriter->getStreamLocation();
    if (outputPath.empty()) {
        mErrorMessage = "no output path";
        return false;
    }
    // The molfile writer keeps its own defaults; only the table is shared.
    mpMolfileWriter->setMolCT(mpWriter->getMolCT(), true);
    Mdl::MdlMolfileWriterImp& molfile = mpMolfileWriter->getImplementation();
    molfile.reset();
    Mdl::MdlCtabLayout layout = molfile.buildLayout();
    // The table is detached before computeInchi() runs, so none of its error returns can leave the
    // molfile writer holding a borrowed pointer. The cast selects the pointer overload.
    mpMolfileWriter->setMolCT(static_cast<CT::MolCT*>(nullptr), true);

    std::string inchi;
    std::string auxInfo;
    if (!computeInchi(layout, inchi, auxInfo))
        return false;
    return writeOutput(inchi, auxInfo);
}

bool InchiWriterImp::computeInchi(const Mdl::MdlCtabLayout& layout, std::string& inchi, std::string& auxInfo)
{
    if (layout.atoms.empty()) {
        mErrorMessage = "no atoms";
        return false;
    }
    if (layout.atoms.size() > kMaxAtoms) {
        mErrorMessage = "too many atoms";
        return false;
    }

    std::vector<inchi_Atom> atoms(layout.atoms.size());
    // Bonds name atoms by the layout's own numbers, while the library wants zero-based positions
    // in the atom array; this map translates between them.
    std::map<int, int> indexOfNumber;
    for (size_t i = 0; i < layout.atoms.size(); ++i) {
        const Mdl::MdlAtomLine& line = layout.atoms[i];
        inchi_Atom& atom = atoms[i];
        std::memset(&atom, 0, sizeof(atom));
        atom.x = line.x;
        atom.y = line.y;
        atom.z = 0;
        // The longest accepted symbol is one character shorter than elname, so the copy below
        // always ends in a zero byte left by the memset.
        if (line.symbol.size() >= sizeof(atom.elname)) {
            mErrorMessage = "element symbol too long: " + line.symbol;
            return false;
        }
        std::strncpy(atom.elname, line.symbol.c_str(), sizeof(atom.elname) - 1);
        atom.num_iso_H[0] = -1; // the library adds implicit hydrogens
        atom.isotopic_mass = static_cast<AT_NUM>(line.mass);
        atom.charge = static_cast<S_CHAR>(line.charge);
        // Any other count keeps the zero from the memset, which the library reads as no radical.
        if (line.radicalCount == 1)
            atom.radical = INCHI_RADICAL_DOUBLET;
        else if (line.radicalCount == 2)
            atom.radical = INCHI_RADICAL_SINGLET;
        indexOfNumber[line.number] = static_cast<int>(i);
    }

    // Holds the atom pairs already bonded, smaller position first, so a bond from 5 to 3 collides
    // with an earlier one from 3 to 5 as (3,5).
    std::set<std::pair<int, int>> pairs;
    for (const Mdl::MdlBondLine& bond : layout.bonds) {
        std::map<int, int>::const_iterator first = indexOfNumber.find(bond.firstNumber);
        std::map<int, int>::const_iterator second = indexOfNumber.find(bond.secondNumber);
        if (first == indexOfNumber.end() || second == indexOfNumber.end())
            continue;
        const int a = first->second;
        const int b = second->second;
        // The library takes one bond per atom pair.
        if (!pairs.insert(std::make_pair(std::min(a, b), std::max(a, b))).second) {
            mErrorMessage = "more than one bond between two atoms";
            return false;
        }
        // Listed once, at the wedge's narrow end when there is room.
        if (atoms[a].num_bonds < MAXVAL) {
            addNeighbour(atoms[a], b, bond.typeCode, static_cast<S_CHAR>(bond.stereoCode));
        } else if (atoms[b].num_bonds < MAXVAL) {
            // With a = 2, b = 7 and a single up wedge, atom 7 lists neighbour 2 with the 2UP code,
            // so the narrow end is still atom 2.
            addNeighbour(atoms[b], a, bond.typeCode, reverseStereo(bond.stereoCode));
        } else {
            mErrorMessage = "too many bonds at one atom";
            return false;
        }
    }

    // szOptions is a non-const pointer, hence a writable copy; sizeof counts the terminating zero,
    // so the copy stays a valid C string.
    std::vector<char> options(kOptions, kOptions + sizeof(kOptions));
    inchi_Input input;
    std::memset(&input, 0, sizeof(input));
    input.atom = atoms.data();
    input.stereo0D = nullptr;
    input.szOptions = options.data();
    input.num_atoms = static_cast<AT_NUM>(atoms.size());
    input.num_stereo0D = 0;

    InchiOutput output;
    const int result = GetINCHI(&input, output.get());
    const inchi_Output* out = output.get();
    // A warning still comes with a usable InChI and counts as success, its text being dropped. A
    // missing or empty InChI is a failure whatever the return code says.
    if ((result != inchi_Ret_OKAY && result != inchi_Ret_WARNING) || !out->szInChI || !*out->szInChI) {
        mErrorMessage = out->szMessage && *out->szMessage ? out->szMessage : "no InChI";
        return false;
    }
    // The strings must be copied here, because output frees the library's buffers when this
    // function returns.
    inchi = out->szInChI;
    auxInfo = out->szAuxInfo ? out->szAuxInfo : "";
    return true;
}

bool InchiWriterImp::writeOutput(const std::string& inchi, const std::string& auxInfo)
{
    const std::string& outputPath = mpWriter->getStreamLocation();
    Utility::Handlers::OutputFileStream file;
    if (!file.open(outputPath)) {
        mFileError = file.getErrorText();
        mErrorMessage = "cannot open " + outputPath + ": " + mFileError;
        return false;
    }
    file << inchi << '\n';
    if (!auxInfo.empty())
        file << auxInfo << '\n';
    // The writes above are not checked one by one; the result of close() decides. Closing also has
    // to precede the removal, since some platforms refuse to delete an open file.
    if (!file.close()) {
        mFileError = file.getErrorText();
        std::remove(outputPath.c_str());
        mErrorMessage = "cannot write " + outputPath + (mFileError.empty() ? "" : ": " + mFileError);
        return false;
    }
    return true;
}

} // namespace Inchi
} // namespace IO
