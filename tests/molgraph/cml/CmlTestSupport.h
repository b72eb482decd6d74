/*
 * Lets a test build a table, turn it into CML text and back, and inspect the result as an element
 * tree or as one comparable string. parseTree drives TreeBuilder with parser events and hands over
 * the finished root, while writeCml and readCml use a new writer or reader for each call, so
 * nothing carries over between calls. addAtom and addBond are the base of the larger builders,
 * which answer the root's id where a caller has to bond to it. The functions are inline so that
 * several test sources can include them.
 */
#pragma once

// Helpers shared by the CML writer and reader tests: a small element tree
// read back through xmlkit, table builders and a command runner.

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "molgraph/cml/CmlFormat.h"
#include "molgraph/ct/FormattedLabel.h"
#include "molgraph/ct/MolCT.h"
#include "xml/XmlBase.h"
#include "xml/XmlFactories.h"

namespace CmlTest {

// An element owns its children, so the plain pointers returned by child and childrenNamed last
// only as long as the root of the tree. Names are compared exactly, including letter case.
struct Element {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    // The character runs directly inside this element joined together; text inside a child is kept
    // by the child.
    std::string text;
    std::vector<std::unique_ptr<Element>> children;

    bool has(const std::string& attribute) const
    {
        for (const auto& entry : attributes)
            if (entry.first == attribute)
                return true;
        return false;
    }
    std::string get(const std::string& attribute) const
    {
        for (const auto& entry : attributes)
            if (entry.first == attribute)
                return entry.second;
        // A marker instead of an empty string, so that a missing attribute and an empty one give
        // different results.
        return "<none>";
    }
    // Looks at direct children only, in document order; use collectMolecules to search at any
    // depth.
    std::vector<const Element*> childrenNamed(const std::string& childName) const
    {
        std::vector<const Element*> found;
        for (const auto& child : children)
            if (child->name == childName)
                found.push_back(child.get());
        return found;
    }
    // The first match, or null when there is none, so test the result before following it if the
    // element may be absent.
    const Element* child(const std::string& childName) const
    {
        std::vector<const Element*> found = childrenNamed(childName);
        return found.empty() ? nullptr : found.front();
    }
    std::vector<std::string> childNames() const
    {
        std::vector<std::string> names;
        for (const auto& child : children)
            names.push_back(child->name);
        return names;
    }
};

// Collects the parse events into a tree. Attribute events carry local names,
// so the namespace attributes of a root are checked on the text itself.
class TreeBuilder : public Xml::Base::BaseXmlHandlerImp {
public:
    void startElement(const char* name) override
    {
        auto element = std::unique_ptr<Element>(new Element());
        element->name = name;
        // Taken before the move, because element is empty once the tree owns the node.
        Element* raw = element.get();
        // An empty stack means that this is the document's root; otherwise the innermost open
        // element becomes the parent.
        if (mOpen.empty())
            mRoot = std::move(element);
        else
            mOpen.back()->children.push_back(std::move(element));
        mOpen.push_back(raw);
    }
    // Attribute events follow the start of their element, so the innermost open element is the one
    // they belong to.
    void attribute(const char* name, const char* value) override
    {
        if (!mOpen.empty())
            mOpen.back()->attributes.emplace_back(name, value);
    }
    void characters(const char* text) override
    {
        // Appended and not assigned, because a parser may deliver one text in several pieces.
        if (!mOpen.empty())
            mOpen.back()->text += text;
    }
    // The name is not needed: elements close in the reverse order of opening, so the top of the
    // stack is the one that ends.
    void endElement(const char*) override
    {
        if (!mOpen.empty())
            mOpen.pop_back();
    }

    std::unique_ptr<Element> mRoot;

private:
    // The path from the root to the current element. It owns nothing; the nodes belong to mRoot
    // and their parents.
    std::vector<Element*> mOpen;
};

// Null means that the parse failed. The tree stays valid after the reader and the builder are
// gone, because ownership passes to the caller.
inline std::unique_ptr<Element> parseTree(const std::string& xml)
{
    TreeBuilder builder;
    Xml::Base::BaseXmlReader* reader = Xml::Factories::XmlReaderFactory::create(&builder);
    std::istringstream in(xml);
    const bool ok = reader->read(in);
    // Destroyed before the result is examined, so the failure path frees the reader too.
    Xml::Factories::XmlReaderFactory::destroy(reader);
    if (!ok)
        return nullptr;
    // The explicit move is needed because mRoot is a member and not a local variable; a unique_ptr
    // cannot be copied.
    return std::move(builder.mRoot);
}

// The "molecule" elements of a document, in document order, at any depth.
inline void collectMolecules(const Element& element, std::vector<const Element*>& molecules)
{
    if (element.name == "molecule")
        molecules.push_back(&element);
    for (const auto& child : element.children)
        collectMolecules(*child, molecules);
}

// ---- tables ------------------------------------------------------------------

inline int addAtom(CT::MolCT& ct, int element, float x, float y)
{
    const int atom = ct.addAtom();
    ct.setAtomElement(atom, element);
    ct.setAtomXY(atom, x, y);
    return atom;
}

// Makes a bond of type 1, the type the tests expect for single, double and triple bonds; the order
// tells those apart.
inline int addBond(CT::MolCT& ct, int a, int b, int order = 1)
{
    const int bond = ct.addBond(a, b).first;
    ct.setBondType(bond, 1);
    ct.setBondOrder(bond, order);
    return bond;
}

// C-C-O along x with bond length 1.05.
inline void makeEthanol(CT::MolCT& ct)
{
    // In an empty table the atoms get the ids 1, 2 and 3, which tests use directly, so keep this
    // order.
    const int c1 = addAtom(ct, 6, 0.0f, 0.0f);
    const int c2 = addAtom(ct, 6, 1.05f, 0.0f);
    const int o = addAtom(ct, 8, 2.1f, 0.0f);
    addBond(ct, c1, c2);
    addBond(ct, c2, o);
}

// A six-membered carbon ring collapsed into a superatom labelled text whose
// root sits at (x, y); the root's id is answered.
inline int addRingSuperatom(CT::MolCT& ct, const std::string& text, float x, float y)
{
    int ring[6];
    // Two rows of three and not a hexagon: atom 4 lands at (x + 1.05, y + 1.05). Only the
    // connections matter to the tests.
    for (int i = 0; i < 6; ++i)
        ring[i] = addAtom(ct, 6, x + 1.05f * static_cast<float>(i % 3), y + (i < 3 ? 0.0f : 1.05f));
    // The remainder closes the ring from atom 5 to atom 0. Even steps give double bonds, so 0-1,
    // 2-3 and 4-5 are double.
    for (int i = 0; i < 6; ++i)
        addBond(ct, ring[i], ring[(i + 1) % 6], i % 2 == 0 ? 2 : 1);
    // Starts at 1 because the root is not its own child; the superatom has five children.
    for (int i = 1; i < 6; ++i)
        ct.addSuperatomChild(ring[0], ring[i]);
    CT::FormattedLabel label;
    label.setSymbol(text);
    ct.setSuperatomFormattedLabel(ring[0], label);
    return ring[0];
}

// A two-atom group (O and C) collapsed into a superatom; the root is the O.
inline int addPairSuperatom(CT::MolCT& ct, const std::string& text, float x, float y)
{
    const int root = addAtom(ct, 8, x, y);
    const int child = addAtom(ct, 6, x + 1.05f, y);
    addBond(ct, root, child);
    ct.addSuperatomChild(root, child);
    CT::FormattedLabel label;
    label.setSymbol(text);
    ct.setSuperatomFormattedLabel(root, label);
    return root;
}

// ---- writing and reading -----------------------------------------------------

inline std::string writeCml(CT::MolCT& ct, bool quillon, const std::string& documentName = "", int page = -1,
                            bool expandSuperatoms = false)
{
    IO::Cml::CmlWriter writer;
    writer.setQuillonMode(quillon);
    writer.setFlagExpandSuperatoms(expandSuperatoms);
    std::ostringstream out;
    writer.setStream(out);
    writer.setMolCT(ct, true);
    writer.setDocumentFileName(documentName);
    writer.setPageId(page);
    // A failed write gives an empty string, which the reader in turn refuses, so a round trip
    // cannot pass by accident.
    if (!writer.writeMolecule())
        return "";
    return out.str();
}

// Replaces what ct held and answers the reader's own verdict; false means that the text did not
// parse.
inline bool readCml(const std::string& xml, CT::MolCT& ct)
{
    IO::Cml::CmlReader reader;
    std::istringstream in(xml);
    reader.setStream(in);
    reader.setMolCT(ct, true);
    return reader.readMolecule();
}

inline int countAtoms(const CT::MolCT& ct)
{
    int count = 0;
    for (auto range = ct.allAtoms(); range.first != range.second; ++range.first)
        ++count;
    return count;
}

inline int countBonds(const CT::MolCT& ct)
{
    int count = 0;
    for (auto range = ct.allBonds(); range.first != range.second; ++range.first)
        ++count;
    return count;
}

// Element, type, label, charge, position of every atom, then every bond's
// ends, type, order and stereo: equal summaries mean equal tables here.
inline std::string summarize(CT::MolCT& ct)
{
    // Atom ids are part of the text, so two tables with the same structure but other numbering
    // give different summaries.
    std::ostringstream out;
    for (auto range = ct.allAtoms(); range.first != range.second; ++range.first) {
        const int atom = *range.first;
        char position[64];
        // Three decimals absorb rounding from the text form: 1.04999 and 1.05001 both print as
        // 1.050.
        std::snprintf(position, sizeof(position), "%.3f,%.3f", ct.getAtomX(atom), ct.getAtomY(atom));
        out << "atom " << atom << " e" << ct.getAtomElement(atom) << " t" << ct.getAtomType(atom) << " '"
            << ct.getAtomSymbol(atom) << "' q" << ct.getAtomCharge(atom) << " h" << ct.getAtomLocalHCount(atom)
            << " m" << ct.getAtomMass(atom) << " r" << ct.getAtomRgroupId(atom) << " @" << position << "\n";
    }
    for (auto range = ct.allBonds(); range.first != range.second; ++range.first) {
        const int bond = *range.first;
        const std::pair<int, int> atoms = ct.bondToAtoms(bond);
        out << "bond " << atoms.first << "-" << atoms.second << " t" << ct.getBondType(bond) << " o"
            << ct.getBondOrder(bond) << " s" << ct.getBondStereoDirection1(bond)
            << ct.getBondStereoDirection2(bond) << "\n";
    }
    return out.str();
}

// Standard output of a shell command; exit status in status.
inline std::string runCommand(const std::string& command, int& status)
{
    std::string output;
    // Stays at -1 when the command cannot be started, so a caller that tests for 0 sees that as a
    // failure too.
    status = -1;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t n;
    // The output is read to its end before the pipe is closed, otherwise a command with much
    // output could be cut off while still writing. append takes the byte count because the buffer
    // has no terminating zero.
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    status = pclose(pipe);
    return output;
}

} // namespace CmlTest
