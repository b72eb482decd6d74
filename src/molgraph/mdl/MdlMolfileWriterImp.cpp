/*
 * Writes the molecule of a BaseStreamWriter as a V2000 connection table of fixed-width lines.
 * write resets the numbering, writes three header lines and then the table. writeCtab first lets
 * buildLayout number the atoms and bonds and work out their lines, since the counts line stands
 * before the blocks it counts. The later steps format that layout or look numbers up in the maps
 * filled with it, and leave out what has no number. Superatoms, bond styles, atom marks and label
 * formatting follow as S-groups, which share one running number.
 */
#include "molgraph/mdl/MdlMolfileWriterImp.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <ostream>
#include <sstream>
#include <utility>

#include "molgraph/cdx/style/CdxDocumentStyle.h"
#include "molgraph/ct/FormattedLabel.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/ct/Valence.h"
#include "molgraph/formats/BaseStreamer.h"
#include "molgraph/formats/StreamProperties.h"
#include "molgraph/mdl/FixedWidthFormat.h"
#include "molgraph/metrics/MolCTMetrics.h"
#include "molgraph/tables/Tables.h"
#include "utility/SystemHandlers.h"

namespace IO {
namespace Mdl {

typedef Graphics::Primitives::Transform<float> TransformType;
typedef Graphics::Primitives::Rectangle<float> RectangleType;

namespace {

const size_t kMaxMoleculeNameLength = 80;
const size_t kEntriesPerCountLine = 8;
// Field data per "M  SCD"/"M  SED" line; readers stop there.
const size_t kFieldDataPerLine = 69;

// The value as the atom block writes it, read back.
double roundAsWritten(float value)
{
    // Goes through text so that the layout holds the value a reader of the file will get: 1.23456
    // becomes "1.2346" and then 1.2346.
    std::istringstream text((FixedWidthFormat("%.4fs") % static_cast<double>(value)).str());
    // A new stream takes the global locale. Under one with a decimal comma, "1.2346" would be read
    // as 1.
    text.imbue(std::locale::classic());
    double rounded = 0;
    text >> rounded;
    return rounded;
}

int chargeCode(int charge, int radicalCount)
{
    // The column has one code for either a charge or a radical. The code is 4 minus the charge, so
    // +2 gives 2 and -1 gives 5. A charge beyond 3 either way, or one together with a radical,
    // gives 0 and is told by the "M  CHG" and "M  RAD" lines alone.
    if (radicalCount == 0 && charge != 0) {
        switch (charge) {
        case 3: return 1;
        case 2: return 2;
        case 1: return 3;
        case -1: return 5;
        case -2: return 6;
        case -3: return 7;
        default: return 0;
        }
    }
    if (radicalCount == 1 && charge == 0)
        return 4;
    return 0;
}

const char* symbolOfAtomType(CT::AtomTypeType type)
{
    // Types 2 to 5 are the inverse of the symbols MdlMolfileReaderImp::readAtoms knows. A type 8
    // label stands as "C" in the atom block, and its real text follows from writeAtomAliases.
    switch (type) {
    case 2: return "*";
    case 3: return "Q";
    case 4: return "X";
    case 5: return "A";
    case 6:
    case 7: return "L";
    case 8: return "C";
    default: return "";
    }
}

bool isStyled(CT::StereoDirectionType style)
{
    return style == 2 || style == 3 || style == 4;
}

} // namespace

MdlMolfileWriterImp::MdlMolfileWriterImp(BaseStreamWriter* writer)
    : mpWriter(writer),
      mNextAtomNumber(1),
      mNextBondNumber(1),
      mNextSGroupNumber(1),
      mChargedAtoms(0),
      mRadicalAtoms(0),
      mIsotopeAtoms(0),
      mLabelAtoms(0),
      mTargetRectangle(-30, -30, 60, 60)
{
    reset();
}

std::ostream& MdlMolfileWriterImp::stream()
{
    // Needs a writer that has a stream; write and writeCtab test for both before they get here.
    return *mpWriter->getStream();
}

CT::MolCT& MdlMolfileWriterImp::molCT()
{
    return mpWriter->getMolCT();
}

void MdlMolfileWriterImp::writeLine(const std::string& line)
{
    // Ends the line without flushing; write flushes once when the whole table is out.
    stream() << line << '\n';
}

// Has to run before another molecule is numbered. writeCtab restarts only the S-group numbers, so
// without this the atom and bond numbers of the previous molecule would carry over.
void MdlMolfileWriterImp::reset()
{
    mAtomNumbers.clear();
    mNextAtomNumber = 1;
    mBondNumbers.clear();
    mNextBondNumber = 1;
    mNextSGroupNumber = 1;
    mLineStyleBonds.clear();
    mChargedAtoms = 0;
    mRadicalAtoms = 0;
    mIsotopeAtoms = 0;
    mLabelAtoms = 0;
}

bool MdlMolfileWriterImp::write()
{
    // A missing writer or stream is the only case answered false. Errors while writing remain in
    // the state of the stream.
    if (!mpWriter || !mpWriter->getStream())
        return false;
    reset();
    writeHeader();
    writeCtab();
    stream().flush();
    return true;
}

int MdlMolfileWriterImp::storeAtomId(int atomId)
{
    int number = mNextAtomNumber++;
    // insert keeps the number of an id that is already stored and returns that one.
    return mAtomNumbers.insert(std::make_pair(atomId, number)).first->second;
}

int MdlMolfileWriterImp::storeBondId(int bondId)
{
    int number = mNextBondNumber++;
    return mBondNumbers.insert(std::make_pair(bondId, number)).first->second;
}

// -1 tells that the atom has no line in this table; callers use it to leave out bonds, group
// members and whole S-groups.
int MdlMolfileWriterImp::lookupAtomId(int atomId) const
{
    std::map<int, int>::const_iterator found = mAtomNumbers.find(atomId);
    return found == mAtomNumbers.end() ? -1 : found->second;
}

int MdlMolfileWriterImp::lookupBondId(int bondId) const
{
    std::map<int, int>::const_iterator found = mBondNumbers.find(bondId);
    return found == mBondNumbers.end() ? -1 : found->second;
}

// ---- header ------------------------------------------------------------------

void MdlMolfileWriterImp::calcMoleculeName()
{
    std::string name = mpWriter->getDocumentFileName();
    const std::pair<const char*, int> ids[] = {
        {"[page:", mpWriter->getPageId()},
        {"[image:", mpWriter->getImageId()},
        {"[object:", mpWriter->getObjectId()},
        {"[structure:", mpWriter->getMoleculeId()},
        {"[generic-enumeration:", mpWriter->getGenericEnumerationId()}};
    // Only positive ids are added, in the order of the list: file "a.png" with page 2 and
    // structure 5 gives "a.png[page:2][structure:5]".
    for (const auto& id : ids)
        if (id.second > 0)
            name += id.first + std::to_string(id.second) + "]";
    // The cut counts bytes, so a long name may end inside one of the bracketed tags.
    if (name.size() > kMaxMoleculeNameLength)
        name.resize(kMaxMoleculeNameLength);
    mMoleculeName = name;
}

void MdlMolfileWriterImp::writeHeader()
{
    calcMoleculeName();
    writeLine(mMoleculeName);
    std::string date;
    // The pattern gives ten characters, two for each part, so the position of the "2D" mark
    // depends only on the length of the program name.
    Utility::Handlers::TimeHandler::getLocalTimeFormattedString(date, "%m%d%y%H%M");
    writeLine((FixedWidthFormat("%s%s%s%s") % "  " % mpWriter->getProgramName() % date % "2D").str());
    // The empty third line is part of the header: MdlMolfileReaderImp::readHeader skips exactly
    // three lines before the counts line.
    writeLine("");
}

// ---- layout ------------------------------------------------------------------

TransformType MdlMolfileWriterImp::calcTransform()
{
    CT::MolCT& ct = molCT();
    const float standardLength = mpWriter->getStandardBondLength();
    const float averageLength = CT::Metrics::measureAverageBondLength<float>(ct, standardLength);
    RectangleType bounds = CT::Metrics::measureBounds<float>(ct);

    const float inf = std::numeric_limits<float>::infinity();
    // A single atom or a straight upright or level chain has no extent in some direction. Infinity
    // then means no limit from that side and avoids a division by zero.
    float fitX = bounds.width > 0 ? mTargetRectangle.width / bounds.width : inf;
    float fitY = bounds.height > 0 ? mTargetRectangle.height / bounds.height : inf;
    float scale = std::min(fitX, fitY);
    // Brings the average bond to the standard length unless fitting the target asks for less. With
    // a standard of 1 and an average of 2 this gives 0.5; a drawing 300 wide for a target of 60
    // gives 0.2, and the smaller 0.2 is used. An average of 0 yields infinity, which loses to a
    // finite fit, or NaN, which ends as scale 1 below.
    if (standardLength >= 0 && averageLength >= 0)
        scale = std::min(standardLength / averageLength, scale);
    // Nothing to fit and no bond length to scale by.
    if (!std::isfinite(scale))
        scale = 1;

    float centreX = bounds.x + bounds.width / 2;
    float centreY = bounds.y + bounds.height / 2;
    // The shift moves the centre of the drawing to the origin: with centre x 10 and scale 0.5 it
    // is -5, and 10 * 0.5 - 5 is 0. Both axes share one scale, so proportions are kept and y is
    // not mirrored.
    return TransformType(scale, 0, -scale * centreX, 0, scale, -scale * centreY);
}

MdlAtomLine MdlMolfileWriterImp::describeAtom(int atomId, const TransformType& transform)
{
    CT::MolCT& ct = molCT();
    MdlAtomLine line;
    line.id = atomId;
    // storeAtomId must have run for this atom, otherwise the line gets number -1.
    line.number = lookupAtomId(atomId);
    Graphics::Primitives::Point<float> point =
        Graphics::Primitives::Point<float>(ct.getAtomX(atomId), ct.getAtomY(atomId)) * transform;
    line.x = roundAsWritten(point.x);
    line.y = roundAsWritten(point.y);

    CT::AtomTypeType type = ct.getAtomType(atomId);
    // Type 1 is an atom with an element. For other types the charge, radical, mass and hydrogen
    // values of the molecule are not taken over.
    if (type == 1) {
        const int element = ct.getAtomElement(atomId);
        line.symbol = CT::Tables::symbolFromAtomicNumber(element);
        line.charge = ct.getAtomCharge(atomId);
        line.radicalCount = ct.getAtomRadicalCount(atomId);
        line.mass = ct.getAtomMass(atomId);
        const int hydrogens = ct.getAtomLocalHCount(atomId);
        if (line.mass != 0) {
            int difference = line.mass - CT::Tables::mostCommonIsotope(element);
            // The column takes differences from -3 to 4 only. Carbon 14 gives 14 - 12 = 2; a mass
            // further off gives 0 here but still appears in full in the "M  ISO" lines.
            line.massDifference = (difference >= -3 && difference <= 4) ? difference : 0;
        }
        line.chargeCode = chargeCode(line.charge, line.radicalCount);
        // Written as the count plus one, which readAtoms takes off again: two hydrogens give 3. A
        // count of 0 gives 0, which a reader takes as nothing stated.
        line.hydrogenCode = hydrogens != 0 ? hydrogens + 1 : 0;
    } else {
        line.symbol = symbolOfAtomType(type);
        line.labelAtom = type == 8;
    }
    return line;
}

MdlBondLine MdlMolfileWriterImp::describeBond(int bondId)
{
    CT::MolCT& ct = molCT();
    MdlBondLine line;
    line.id = bondId;
    std::pair<int, int> ends = ct.bondToAtoms(bondId);
    const CT::StereoDirectionType style1 = ct.getBondStereoDirection1(bondId);
    const CT::StereoDirectionType style2 = ct.getBondStereoDirection2(bondId);
    const int order = ct.getBondOrder(bondId);
    line.typeCode = order;

    // One code has to stand for two styled ends. Styles 2 and 3 win over 4, and the first end is
    // asked before the second. Style 4 gives code 3 on a double bond and code 4 on others, the
    // reverse of the switch in readBonds.
    if (style1 == 2)
        line.stereoCode = 1;
    else if (style1 == 3)
        line.stereoCode = 6;
    else if (style2 == 2)
        line.stereoCode = 1;
    else if (style2 == 3)
        line.stereoCode = 6;
    else if (style1 == 4 || style2 == 4)
        line.stereoCode = order == 2 ? 3 : 4;

    bool secondFirst;
    // Equal styles at both ends describe a way of drawing the line and not a direction, and type 4
    // is the bond writeBondProperty names a hydrogen bond. The stereo code alone cannot express
    // these, so the bond is noted for writeBondProperties.
    if ((style1 == style2 && isStyled(style1)) || ct.getBondType(bondId) == 4) {
        // Not a wedge: the more connected atom goes first.
        int bonds1 = 0, bonds2 = 0;
        CT::MolCT::BondRangeType at1 = ct.attachedBonds(ends.first);
        for (CT::MolCT::BondIterator it = at1.first; it != at1.second; ++it)
            ++bonds1;
        CT::MolCT::BondRangeType at2 = ct.attachedBonds(ends.second);
        for (CT::MolCT::BondIterator it = at2.first; it != at2.second; ++it)
            ++bonds2;
        // On a tie the second atom goes first.
        secondFirst = bonds2 >= bonds1;
        mLineStyleBonds.insert(bondId);
    } else {
        // A wedge starts at its styled end.
        secondFirst = !isStyled(style1) && isStyled(style2);
    }
    line.firstAtom = secondFirst ? ends.second : ends.first;
    line.secondAtom = secondFirst ? ends.first : ends.second;
    line.firstNumber = lookupAtomId(line.firstAtom);
    line.secondNumber = lookupAtomId(line.secondAtom);
    return line;
}

MdlCtabLayout MdlMolfileWriterImp::buildLayout()
{
    CT::MolCT& ct = molCT();
    MdlCtabLayout layout;
    layout.transform = calcTransform();

    CT::MolCT::AtomRangeType atoms = ct.allAtoms();
    for (CT::MolCT::AtomIterator it = atoms.first; it != atoms.second; ++it) {
        // Must come before describeAtom, which looks the number up.
        storeAtomId(*it);
        MdlAtomLine line = describeAtom(*it, layout.transform);
        if (line.mass != 0)
            ++mIsotopeAtoms;
        if (line.charge != 0)
            ++mChargedAtoms;
        if (line.radicalCount != 0)
            ++mRadicalAtoms;
        if (line.labelAtom)
            ++mLabelAtoms;
        layout.atoms.push_back(line);
    }

    // A bond to an atom outside the view has no line and no number.
    CT::MolCT::BondRangeType bonds = ct.allBonds();
    for (CT::MolCT::BondIterator it = bonds.first; it != bonds.second; ++it) {
        std::pair<int, int> ends = ct.bondToAtoms(*it);
        if (lookupAtomId(ends.first) == -1 || lookupAtomId(ends.second) == -1)
            continue;
        // Works before the bond has a number of its own, as it needs only the numbers of the
        // atoms, all stored by the loop above. Bonds skipped before this point do not get into
        // mLineStyleBonds either.
        MdlBondLine line = describeBond(*it);
        line.number = storeBondId(*it);
        layout.bonds.push_back(line);
    }
    return layout;
}

// ---- connection table ----------------------------------------------------------

void MdlMolfileWriterImp::writeCtab(const std::set<int>& attachmentAtoms)
{
    // Held only for this one table; clearing it afterwards keeps an "M  APO" line out of the next
    // table written without attachment atoms.
    mAttachmentAtoms = attachmentAtoms;
    writeCtab();
    mAttachmentAtoms.clear();
}

void MdlMolfileWriterImp::writeCtab()
{
    if (!mpWriter || !mpWriter->getStream())
        return;
    mNextSGroupNumber = 1;
    // Everything below depends on the numbers stored here. The order of the later steps also fixes
    // the S-group numbers: superatoms come first, then bond styles, atom marks and the document
    // style.
    MdlCtabLayout layout = buildLayout();
    writeCountsLine(layout);
    writeAtoms(layout);
    writeBonds(layout);
    writeAtomAliases(layout);
    writeCharges(layout);
    writeRadicals(layout);
    writeIsotopes(layout);
    writeSuperatoms();
    writeRgroupLabelLocations(layout);
    writeAttachmentPoints();
    writeBondProperties();
    writeAtomProperties();
    writeCdxDocumentStyleProperty();
    writeLine("M  END");
}

void MdlMolfileWriterImp::writeCountsLine(const MdlCtabLayout& layout)
{
    FixedWidthFormat line("%3s%3s%3s%3s%3s%3s%3s%3s%3s%3s%3s%6.6s");
    line % static_cast<int>(layout.atoms.size()) % static_cast<int>(layout.bonds.size());
    // Atoms, bonds, these eight zeros and 999 fill the eleven columns of three. A table of 12
    // atoms and 11 bonds begins with " 12 11  0".
    for (int i = 0; i < 8; ++i)
        line % 0;
    line % 999 % " V2000";
    writeLine(line.str());
}

void MdlMolfileWriterImp::writeAtoms(const MdlCtabLayout& layout)
{
    for (const MdlAtomLine& atom : layout.atoms) {
        FixedWidthFormat line("%>10.4fs%>10.4fs%>10.4fs %<3s%>2s%>3s%>3s%>3s%>3s%>3s%>3s%>3s%>3s%>3s%>3s%>3s");
        // The third coordinate is written as 0. The zero after the charge code fills the column
        // between it and the hydrogen code, and the loop below fills the eight columns that
        // remain.
        line % atom.x % atom.y % 0.0 % atom.symbol % atom.massDifference % atom.chargeCode % 0 % atom.hydrogenCode;
        for (int i = 0; i < 8; ++i)
            line % 0;
        writeLine(line.str());
    }
}

void MdlMolfileWriterImp::writeBonds(const MdlCtabLayout& layout)
{
    for (const MdlBondLine& bond : layout.bonds)
        writeLine((FixedWidthFormat("%>3s%>3s%>3s%>3s%>3s%>3s%>3s") % bond.firstNumber % bond.secondNumber %
                   bond.typeCode % bond.stereoCode % 0 % 0 % 0)
                      .str());
}

void MdlMolfileWriterImp::writeAtomAliases(const MdlCtabLayout& layout)
{
    // The count was taken in buildLayout and saves a walk over the atoms when no atom is a text
    // label.
    if (mLabelAtoms == 0)
        return;
    CT::MolCT& ct = molCT();
    for (const MdlAtomLine& atom : layout.atoms) {
        if (!atom.labelAtom)
            continue;
        std::string text = ct.getAtomSymbol(atom.id);
        if (text.empty())
            continue;
        // An alias takes two lines: the atom number, as in "A    7", and then the text on a line
        // of its own. Atoms without a text are passed over above, so that no blank line appears
        // here.
        writeLine((FixedWidthFormat("A  %>3s") % atom.number).str());
        writeLine(text);
    }
}

void MdlMolfileWriterImp::writeCountLines(const char* key, const std::vector<std::pair<int, int>>& entries)
{
    // Each line carries its own count: 19 entries give lines of 8, 8 and 3, and no entries give no
    // line. One charge of -1 on atom 4 reads "M  CHG  1   4  -1".
    for (size_t start = 0; start < entries.size(); start += kEntriesPerCountLine) {
        size_t end = std::min(entries.size(), start + kEntriesPerCountLine);
        std::string line = (FixedWidthFormat(std::string(key) + "%>3s") % static_cast<int>(end - start)).str();
        for (size_t i = start; i < end; ++i)
            line += (FixedWidthFormat(" %>3s %>3s") % entries[i].first % entries[i].second).str();
        writeLine(line);
    }
}

void MdlMolfileWriterImp::writeCharges(const MdlCtabLayout& layout)
{
    std::vector<std::pair<int, int>> entries;
    // Lists every charge, also those the atom block has coded, because that code drops charges
    // beyond 3 and charges on radicals.
    for (const MdlAtomLine& atom : layout.atoms)
        if (atom.charge != 0)
            entries.push_back(std::make_pair(atom.number, atom.charge));
    writeCountLines("M  CHG", entries);
}

void MdlMolfileWriterImp::writeRadicals(const MdlCtabLayout& layout)
{
    std::vector<std::pair<int, int>> entries;
    for (const MdlAtomLine& atom : layout.atoms) {
        // The number written is a code and not the electron count: one electron gives 2 and two
        // electrons give 1. Other counts get no entry.
        if (atom.radicalCount == 1)
            entries.push_back(std::make_pair(atom.number, 2)); // doublet
        else if (atom.radicalCount == 2)
            entries.push_back(std::make_pair(atom.number, 1)); // singlet
    }
    writeCountLines("M  RAD", entries);
}

void MdlMolfileWriterImp::writeIsotopes(const MdlCtabLayout& layout)
{
    std::vector<std::pair<int, int>> entries;
    // The entry is the mass itself and not the difference of the atom block, so carbon 14 is
    // written as 14.
    for (const MdlAtomLine& atom : layout.atoms)
        if (atom.mass != 0)
            entries.push_back(std::make_pair(atom.number, atom.mass));
    writeCountLines("M  ISO", entries);
}

void MdlMolfileWriterImp::writeSuperatoms()
{
    // With expansion asked for, the atoms stand in the table as ordinary atoms and no group is
    // written for them.
    if (mpWriter->getFlagExpandSuperatoms())
        return;
    CT::MolCT& ct = molCT();
    CT::MolCT::AtomRangeType atoms = ct.allAtoms();
    for (CT::MolCT::AtomIterator it = atoms.first; it != atoms.second; ++it)
        if (ct.isSuperatomRoot(*it))
            writeSuperatom(*it);
}

void MdlMolfileWriterImp::writeSuperatom(int atomId)
{
    CT::MolCT& ct = molCT();
    const int number = lookupAtomId(atomId);
    if (number == -1)
        return;

    // The root comes first and then its children. A child without a line in this table is dropped,
    // so the count on the "M  SAL" line agrees with the numbers listed.
    std::vector<int> members(1, number);
    std::string labelText;
    if (const CT::MolCT::SuperatomRootType* root = ct.getSuperatomRootProp(atomId)) {
        for (int child : root->mChildren) {
            int childNumber = lookupAtomId(child);
            if (childNumber != -1)
                members.push_back(childNumber);
        }
        labelText = root->mLabel.getSymbol();
    }
    // The crossing bonds let a reader find the root again: getRootSGroupSUP takes the member atom
    // that sits at an end of one of them.
    std::set<int> crossing;
    ct.getSuperatomConnectingBonds(atomId, crossing);
    std::vector<int> crossingNumbers;
    for (int bond : crossing) {
        int bondNumber = lookupBondId(bond);
        if (bondNumber != -1)
            crossingNumbers.push_back(bondNumber);
    }

    // Taken after the early return, so that a superatom left out uses up no number.
    const int sgroup = nextSGroupNumber();
    writeLine((FixedWidthFormat("M  STY  1 %>3s SUP") % sgroup).str());
    writeLine((FixedWidthFormat("M  SLB  1 %>3s %>3s") % sgroup % sgroup).str());
    // Group 2 with atoms 4 and 5 reads "M  SAL   2  2   4   5": the group, the count and then the
    // members.
    std::string line = (FixedWidthFormat("M  SAL %>3s%>3s") % sgroup % static_cast<int>(members.size())).str();
    for (int member : members)
        line += (FixedWidthFormat(" %>3s") % member).str();
    writeLine(line);
    line = (FixedWidthFormat("M  SBL %>3s%>3s") % sgroup % static_cast<int>(crossingNumbers.size())).str();
    for (int bondNumber : crossingNumbers)
        line += (FixedWidthFormat(" %>3s") % bondNumber).str();
    writeLine(line);
    // The label is appended after formatting, so it is not cut or padded and reaches to the end of
    // the line.
    writeLine((FixedWidthFormat("M  SMT %>3s ") % sgroup).str() + labelText);
}

void MdlMolfileWriterImp::writeRgroupLabelLocations(const MdlCtabLayout& layout)
{
    CT::MolCT& ct = molCT();
    if (ct.rgroupCount() <= 0)
        return;
    // Eight to a line: some readers refuse longer RGP lines.
    std::vector<std::pair<int, int>> entries;
    for (const MdlAtomLine& atom : layout.atoms) {
        int rgroup = ct.getAtomRgroupId(atom.id);
        // -1 marks an atom that belongs to no R-group.
        if (rgroup != -1)
            entries.push_back(std::make_pair(atom.number, rgroup));
    }
    writeCountLines("M  RGP", entries);
}

void MdlMolfileWriterImp::writeAttachmentPoints()
{
    std::string entries;
    int count = 0;
    for (int atom : mAttachmentAtoms) {
        int number = lookupAtomId(atom);
        if (number == -1)
            continue;
        // The count stands before the entries but is known only after atoms outside the table have
        // been skipped, so the entries are gathered first. Atom 3 alone gives "M  APO  1   3   1".
        entries += (FixedWidthFormat(" %>3s   1") % number).str();
        ++count;
    }
    if (count > 0)
        writeLine((FixedWidthFormat("M  APO%>3s") % count).str() + entries);
}

// ---- data S-groups ---------------------------------------------------------------

void MdlMolfileWriterImp::writeBondProperties()
{
    // Without this flag such bonds keep only the code describeBond gave them, and equal styles at
    // both ends then look like a wedge.
    if (!mpWriter->getFlagWriteBondProperties())
        return;
    for (int bond : mLineStyleBonds)
        writeBondProperty(bond);
}

void MdlMolfileWriterImp::writeBondProperty(int bondId)
{
    CT::MolCT& ct = molCT();
    const CT::StereoDirectionType style1 = ct.getBondStereoDirection1(bondId);
    const CT::StereoDirectionType style2 = ct.getBondStereoDirection2(bondId);
    BaseStreamProperties::PropertyEnumType property = BaseStreamProperties::NoProperty;
    // The type is asked before the styles, so a type 4 bond that also carries styles is written as
    // a hydrogen bond.
    if (ct.getBondType(bondId) == 4)
        property = BaseStreamProperties::HydrogenBondProperty;
    else if (style1 == 2 && style2 == 2)
        property = BaseStreamProperties::ThickSolidLineBondProperty;
    else if (style1 == 3 && style2 == 3)
        property = BaseStreamProperties::NonWedgedStripedLineBondProperty;
    else if (style1 == 4 && style2 == 4)
        property = BaseStreamProperties::CrossedLineBondProperty;
    if (property == BaseStreamProperties::NoProperty)
        return;

    std::pair<int, int> ends = ct.bondToAtoms(bondId);
    const int first = lookupAtomId(ends.first);
    const int second = lookupAtomId(ends.second);
    const int number = lookupBondId(bondId);
    if (first == -1 || second == -1 || number == -1)
        return;
    const int sgroup = nextSGroupNumber();
    writeLine((FixedWidthFormat("M  STY  1 %>3s DAT") % sgroup).str());
    writeLine((FixedWidthFormat("M  SLB  1 %>3s %>3s") % sgroup % sgroup).str());
    // A bond has two atoms and the group one bond, so these counts are fixed in the text. The
    // field name alone carries the meaning, and no field data follows.
    writeLine((FixedWidthFormat("M  SAL %>3s  2 %>3s %>3s") % sgroup % first % second).str());
    writeLine((FixedWidthFormat("M  SBL %>3s  1 %>3s") % sgroup % number).str());
    writeLine((FixedWidthFormat("M  SDT %>3s %s") % sgroup % mProperties.getName(property)).str());
}

void MdlMolfileWriterImp::writeAtomProperties()
{
    CT::MolCT& ct = molCT();
    // Collected first: the label steps may change labels the view reads.
    std::vector<int> atoms;
    CT::MolCT::AtomRangeType range = ct.allAtoms();
    for (CT::MolCT::AtomIterator it = range.first; it != range.second; ++it)
        atoms.push_back(*it);
    for (int atom : atoms) {
        writeUnrecognizedAtom(atom);
        writeValenceViolatedAtom(atom);
        writeClashedAtom(atom);
        writeSmallBondAngleAtomPairs(atom);
        writeBreakUpAtom(atom);
        writeFormattedAtomLabel(atom);
    }
}

void MdlMolfileWriterImp::writeAtomSGroup(int atomId, const char* fieldName, const std::string* value)
{
    const int number = lookupAtomId(atomId);
    // Returns before a number is taken, so the S-group numbers run without gaps.
    if (number == -1)
        return;
    const int sgroup = nextSGroupNumber();
    writeLine((FixedWidthFormat("M  STY  1 %>3s DAT") % sgroup).str());
    writeLine((FixedWidthFormat("M  SLB  1 %>3s %>3s") % sgroup % sgroup).str());
    writeLine((FixedWidthFormat("M  SAL %>3s  1 %>3s") % sgroup % number).str());
    writeLine((FixedWidthFormat("M  SDT %>3s %s") % sgroup % fieldName).str());
    // Null means that the field name says everything. An empty value is different: it still gets
    // its "M  SED" line.
    if (value)
        writeFieldData(sgroup, *value);
}

void MdlMolfileWriterImp::writeFieldData(int number, const std::string& value)
{
    // Long values go on "M  SCD" lines of 69 characters, the rest on "M  SED".
    size_t start = 0;
    // The comparison is strict, so a value of exactly 69 characters goes on the "M  SED" line
    // alone. With 150 characters there are two "M  SCD" lines of 69 and an "M  SED" of 12. There
    // is one "M  SED" per value, and it comes last.
    for (; value.size() - start > kFieldDataPerLine; start += kFieldDataPerLine)
        writeLine((FixedWidthFormat("M  SCD %>3s %s") % number % value.substr(start, kFieldDataPerLine)).str());
    writeLine((FixedWidthFormat("M  SED %>3s %s") % number % value.substr(start)).str());
}

namespace {

bool isUnrecognized(const CT::MolCT& ct, int atomId)
{
    // A text label without an element counts as unrecognised unless it belongs to an R-group,
    // where such a label is expected.
    return ct.testAtom(atomId) && ct.getAtomElement(atomId) == -1 && ct.getAtomType(atomId) == 8 &&
           ct.getAtomRgroupId(atomId) == -1;
}

} // namespace

void MdlMolfileWriterImp::writeUnrecognizedAtom(int atomId)
{
    if (mpWriter->getFlagIndicateRecognitionFaults() && isUnrecognized(molCT(), atomId))
        writeAtomSGroup(atomId, mProperties.getName(BaseStreamProperties::UnrecognizedAtomProperty), nullptr);
}

void MdlMolfileWriterImp::writeValenceViolatedAtom(int atomId)
{
    CT::MolCT& ct = molCT();
    // An unrecognised atom has its own mark, and an R-group label has no fixed valence to compare
    // with, so both are left out before the check.
    if (!mpWriter->getFlagIndicateValenceViolations() || isUnrecognized(ct, atomId) ||
        ct.getAtomRgroupId(atomId) != -1)
        return;
    if (CT::Atom::isValenceViolated(ct, atomId))
        writeAtomSGroup(atomId, mProperties.getName(BaseStreamProperties::ValenceViolatedAtomProperty), nullptr);
}

void MdlMolfileWriterImp::writeClashedAtom(int atomId)
{
    if (mpWriter->getFlagIndicateRecognitionFaults() && molCT().isClashedAtom(atomId))
        writeAtomSGroup(atomId, mProperties.getName(BaseStreamProperties::ClashedAtomProperty), nullptr);
}

void MdlMolfileWriterImp::writeSmallBondAngleAtomPairs(int atomId)
{
    CT::MolCT& ct = molCT();
    if (!mpWriter->getFlagIndicateRecognitionFaults() || !ct.hasSmallBondAngleAtomPair(atomId))
        return;
    const char* name = mProperties.getName(BaseStreamProperties::SmallBondAngleAtomProperty);
    // Without the detail flag the group only names the fault. With it, the pairs themselves are
    // written as the field data.
    if (!mpWriter->getFlagIndicateRecognitionFaultDetails()) {
        writeAtomSGroup(atomId, name, nullptr);
        return;
    }
    std::string value;
    SmallBondAngleAtomPairsWriter pairs(ct);
    pairs.setAtomId(atomId);
    pairs.write(value);
    writeAtomSGroup(atomId, name, &value);
}

void MdlMolfileWriterImp::writeBreakUpAtom(int atomId)
{
    if (mpWriter->getFlagIndicateRecognitionFaults() && molCT().isBreakUpAtom(atomId))
        writeAtomSGroup(atomId, mProperties.getName(BaseStreamProperties::BreakUpAtomProperty), nullptr);
}

void MdlMolfileWriterImp::writeFormattedAtomLabel(int atomId)
{
    if (!mpWriter->getFlagWriteLabelFormatting())
        return;
    CT::MolCT& ct = molCT();
    // A reference into the molecule: the assignments below replace the label stored with the atom
    // and not a local copy.
    CT::FormattedLabel& label = ct.getAtomFormattedLabel(atomId);
    writeConnectedCharactersOfAtom(atomId, label, false);
    writeCharacterPositionsOfAtom(atomId, label, false);

    // The atom keeps the label it is written with.
    const int rgroup = ct.getAtomRgroupId(atomId);
    // The label of the R-group stands in only when the atom has none of its own. The two calls
    // before wrote nothing in that case, as an empty label has no characters to format.
    if (label.empty() && rgroup != -1) {
        CT::FormattedLabel rgroupLabel = ct.getRgroupFormattedLabel(rgroup);
        label = rgroupLabel;
        writeConnectedCharactersOfAtom(atomId, label, false);
        writeCharacterPositionsOfAtom(atomId, label, false);
    }
    // Comes last and uses the superatom field names, so a root whose own label is formatted gets
    // groups for both labels.
    if (ct.isSuperatomRoot(atomId)) {
        CT::FormattedLabel superatomLabel = ct.getSuperatomFormattedLabel(atomId);
        label = superatomLabel;
        writeConnectedCharactersOfAtom(atomId, label, true);
        writeCharacterPositionsOfAtom(atomId, label, true);
    }
}

void MdlMolfileWriterImp::writeConnectedCharactersOfAtom(int atomId, CT::FormattedLabel& label, bool superatom)
{
    const int length = static_cast<int>(label.getSymbol().size());
    bool connected = false;
    // One connected character is enough to write the group, so the search stops at the first. A
    // label without connections gets no group.
    for (int i = 0; i < length && !connected; ++i)
        connected = label.isConnected(i);
    if (!connected)
        return;
    std::string value = CT::FormattedLabelStringWriter(label).writeCharacterConnections();
    writeAtomSGroup(atomId,
                    mProperties.getName(superatom ? BaseStreamProperties::SuperatomConnectedCharsProperty
                                                  : BaseStreamProperties::AtomConnectedCharsProperty),
                    &value);
}

void MdlMolfileWriterImp::writeCharacterPositionsOfAtom(int atomId, CT::FormattedLabel& label, bool superatom)
{
    const size_t length = label.getSymbol().size();
    const CT::FormattedLabel::PositionListType& positions = label.getPositions();
    // One letter per character of the symbol: N for normal, S for raised and s for lowered, so
    // "H2" with a lowered 2 gives "Ns". Characters beyond the end of the position list stay N.
    std::string value(length, 'N');
    bool formatted = false;
    for (size_t i = 0; i < length && i < positions.size(); ++i) {
        if (positions[i] == CT::FormattedLabel::kRaisedPosition)
            value[i] = 'S';
        else if (positions[i] == CT::FormattedLabel::kLoweredPosition)
            value[i] = 's';
        // A position of some other kind keeps the letter N but still causes the group to be
        // written.
        if (positions[i] != CT::FormattedLabel::kNormalPosition)
            formatted = true;
    }
    if (!formatted)
        return;
    writeAtomSGroup(atomId,
                    mProperties.getName(superatom ? BaseStreamProperties::SuperatomCharPositionsProperty
                                                  : BaseStreamProperties::AtomCharPositionsProperty),
                    &value);
}

void MdlMolfileWriterImp::writeCdxDocumentStyleProperty()
{
    if (!mpWriter->getFlagWriteCdxDocumentStyle())
        return;
    int number = lookupAtomId(1);
    // Atom 1 outside the view: the group goes with the first atom written.
    if (number == -1 && !mAtomNumbers.empty())
        number = std::min_element(mAtomNumbers.begin(), mAtomNumbers.end(),
                                  [](const std::pair<const int, int>& a, const std::pair<const int, int>& b) {
                                      // The map is ordered by atom id, so the first atom written
                                      // has to be searched for by its number.
                                      return a.second < b.second;
                                  })
                     ->second;
    // The one-word name is the form the reader takes back with getStyleFromNameInOneWord when it
    // meets this field.
    std::string style = Cdx::CdxDocumentStyleInfo::getNameInOneWord(mpWriter->getCdxDocumentStyle());
    const int sgroup = nextSGroupNumber();
    writeLine((FixedWidthFormat("M  STY  1 %>3s DAT") % sgroup).str());
    writeLine((FixedWidthFormat("M  SLB  1 %>3s %>3s") % sgroup % sgroup).str());
    writeLine((FixedWidthFormat("M  SAL %>3s  1 %>3s") % sgroup % number).str());
    writeLine((FixedWidthFormat("M  SDT %>3s %s") % sgroup %
               mProperties.getName(BaseStreamProperties::DocumentStyleProperty))
                  .str());
    writeFieldData(sgroup, style);
}

} // namespace Mdl
} // namespace IO
