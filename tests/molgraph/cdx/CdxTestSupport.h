/*
 * Builds small connection tables, runs them through the CDX writer and turns the dumper's text
 * into a tree that tests can query. writeCdx gives the file's bytes, dumpBytes saves such bytes to
 * a temporary file and runs the Python dumper on it, and parseDump nests the printed lines into
 * records under Dump::root. The pointers and references handed out by Record and Dump point into
 * that tree, so the Dump must outlive them.
 */
#pragma once

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "molgraph/cdx/CdxFormat.h"
#include "molgraph/ct/MolCT.h"

#include "../mdl/MdlTestSupport.h"

// Writes tables with the CDX writer and reads the bytes back through the
// dumper under tests/tools/cdx.
namespace CdxTest {

inline int addAtom(CT::MolCT& ct, int element, float x, float y)
{
    int atom = ct.addAtom();
    ct.setAtomType(atom, 1);
    ct.setAtomElement(atom, element);
    ct.setAtomXY(atom, x, y);
    return atom;
}

// Both stereo directions start at 1; a test that needs a mark overwrites one of them afterwards,
// as writerStereoSample does with 2 and 3.
inline int addBond(CT::MolCT& ct, int a, int b, int order = 1)
{
    int bond = ct.addBond(a, b).first;
    ct.setBondType(bond, 1);
    ct.setBondOrder(bond, order);
    ct.setBondStereoDirection1(bond, 1);
    ct.setBondStereoDirection2(bond, 1);
    return bond;
}

// Shell, file and temporary-folder helpers shared with the MDL tests.
using MdlTest::programExists;
using MdlTest::readFile;
using MdlTest::run;
using MdlTest::TempDir;
using MdlTest::writeFile;

// One record of the dump: an object with its properties and children in file
// order, or a property with its decoded value.
struct Record {
    bool object = false;
    std::string name;
    int id = 0;
    std::string value;
    std::vector<Record> children;

    const Record* prop(const std::string& propName) const
    {
        for (const Record& r : children)
            if (!r.object && r.name == propName)
                return &r;
        return nullptr;
    }
    bool has(const std::string& propName) const { return prop(propName) != nullptr; }
    // The placeholder keeps a missing property distinct from one that is present with an empty
    // value.
    std::string value_of(const std::string& propName) const
    {
        const Record* r = prop(propName);
        return r ? r->value : std::string("<none>");
    }
    // Answers -9999 when the property is missing; a value that does not start with a number makes
    // std::stoi throw.
    int int_of(const std::string& propName) const
    {
        const Record* r = prop(propName);
        return r ? std::stoi(r->value) : -9999;
    }
    std::vector<std::string> values_of(const std::string& propName) const
    {
        std::vector<std::string> values;
        for (const Record& r : children)
            if (!r.object && r.name == propName)
                values.push_back(r.value);
        return values;
    }
    std::vector<const Record*> objects(const std::string& objectName) const
    {
        std::vector<const Record*> found;
        for (const Record& r : children)
            if (r.object && r.name == objectName)
                found.push_back(&r);
        return found;
    }
    // Every object below this one (depth first, this one excluded).
    void collect(std::vector<const Record*>& all) const
    {
        for (const Record& r : children)
            if (r.object) {
                all.push_back(&r);
                r.collect(all);
            }
    }
    // Names of the properties and objects in file order.
    std::vector<std::string> sequence() const
    {
        std::vector<std::string> names;
        for (const Record& r : children)
            names.push_back(r.object ? "object " + r.name : r.name);
        return names;
    }
};

struct Dump {
    int status = -1;
    std::string text;
    std::string header;
    std::string trailing;
    Record root; // holds the document object

    // Throws std::out_of_range when the dump held no object, so a run that printed nothing ends in
    // an exception here and not in an empty document.
    const Record& document() const { return root.children.at(0); }
    const Record& page() const { return *document().objects("Page").at(0); }
    // The page's last fragment: the molecule.
    const Record& fragment() const { return *page().objects("Fragment").back(); }
};

inline std::string dumperPath()
{
    return std::string(TALVO_SOURCE_DIR) + "/tests/tools/cdx/cdx_dump.py";
}

inline Dump parseDump(const std::string& text, int status)
{
    Dump dump;
    dump.status = status;
    dump.text = text;
    // The path from the root to the innermost open object. Adding a child may move its earlier
    // siblings in memory, but those are already closed, so the pointers on this path stay valid.
    std::vector<Record*> open{&dump.root};
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos)
            continue;
        std::string body = line.substr(indent);
        std::istringstream words(body);
        std::string kind;
        words >> kind;
        if (kind == "header") {
            // Skips the six letters of the word and one space; the trailing branch skips eight and
            // one.
            dump.header = body.substr(7);
        } else if (kind == "trailing") {
            dump.trailing = body.substr(9);
        } else if (kind == "end") {
            // The root is never popped, so a surplus end line changes nothing.
            if (open.size() > 1)
                open.pop_back();
        } else if (kind == "object") {
            Record r;
            r.object = true;
            std::string idField;
            words >> r.name >> idField;
            r.id = std::stoi(idField.substr(3));
            open.back()->children.push_back(r);
            // Opens the copy inside the tree, not the local r, so that the lines that follow are
            // added to the stored record.
            open.push_back(&open.back()->children.back());
        } else if (kind == "prop") {
            Record r;
            std::string lengthField;
            words >> r.name >> lengthField;
            // The length field is read only to step over it. The value is the rest of the line
            // less one separating space, so further leading spaces belong to it.
            std::getline(words, r.value);
            if (!r.value.empty() && r.value[0] == ' ')
                r.value.erase(0, 1);
            open.back()->children.push_back(r);
        }
    }
    return dump;
}

inline Dump dumpBytes(const std::string& bytes)
{
    TempDir dir;
    const std::string path = dir.file("out.cdx");
    writeFile(path, bytes);
    int status = -1;
    std::string text = run("/usr/bin/python3 " + dumperPath() + " " + path, &status);
    // A failing dumper still yields a Dump, with its status and whatever it printed, so callers
    // have to check status themselves.
    return parseDump(text, status);
}

// One complete document of the table.
inline std::string writeCdx(CT::MolCT& ct, IO::Cdx::CdxWriter& writer)
{
    std::ostringstream out;
    writer.setStream(out);
    writer.setMolCT(ct, true);
    // A failed write gives an empty string; bytes already in the stream are dropped.
    if (!writer.writeMolecule())
        return std::string();
    return out.str();
}

inline std::string writeCdx(CT::MolCT& ct)
{
    IO::Cdx::CdxWriter writer;
    return writeCdx(ct, writer);
}

} // namespace CdxTest
