// Runs the installed talvo-batch on drawings whose groups are atom labels
// (OH, NH2, CO2Me, NHBoc) with expanded superatoms, and lets the peers read
// what it wrote: Open Babel the SDfile, CML and CDX, RDKit the SDfile. Each
// must read the drawn molecule, hydrogens included.

#include "../../frame/program_tree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// Checks the written files by letting two independent toolkits read them back. A script supplies
// pictures with their SMILES, one program run converts them all, and each result is compared with
// the SMILES through identifiers that one toolkit makes of both, so atom order and layout do not
// matter. External tools go through capture, and the helpers pass its status on to the test, where
// each call overwrites the last value. Pictures, table and results share the fixture's home
// folder.
const char* const kObabel = "/usr/bin/obabel";
const char* const kPython = "/usr/bin/python3";

// Runs a shell command and returns its standard output. The status stays -1 when no pipe opens;
// otherwise it is the raw wait status, in which an exit code of 1 appears as 256, so compare it
// with 0 only.
std::string capture(const std::string& command, int& status)
{
    std::string out;
    status = -1;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t count = 0;
        while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.append(buffer, count);
        status = pclose(pipe);
    }
    return out;
}

std::string quoted(const std::string& text)
{
    // Single quotes keep the shell away from the brackets and parentheses of a SMILES such as
    // CC(=O)O. The text itself must hold no single quote.
    return "'" + text + "'";
}

// The InChI lines Open Babel makes of an input, one per molecule it reads.
std::vector<std::string> inchisOf(const std::string& inputOption, int& status)
{
    std::istringstream lines(capture(std::string(kObabel) + " " + inputOption + " -oinchi 2>/dev/null", status));
    std::vector<std::string> inchis;
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, 6, "InChI=") == 0)
            inchis.push_back(line);
    return inchis;
}

// RDKit's canonical SMILES of a SMILES text or of a molfile's first record.
std::string rdkitSmiles(const std::string& source, bool molfile, int& status)
{
    // The source reaches Python as an argument, never as part of the script, so its characters
    // need no Python escaping.
    const std::string reader = molfile ? "Chem.MolFromMolFile(sys.argv[1])" : "Chem.MolFromSmiles(sys.argv[1])";
    // The script sits in double quotes for the shell, so it uses single quotes inside. An input
    // RDKit cannot parse prints an empty line with status 0; a non-zero status points to Python or
    // the import instead.
    const std::string script = "import sys; from rdkit import Chem, RDLogger; RDLogger.DisableLog('rdApp.*'); "
                               "m = " + reader + "; print(Chem.MolToSmiles(m) if m else '')";
    std::string out = capture(std::string(kPython) + " -c \"" + script + "\" " + quoted(source) + " 2>/dev/null",
                              status);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

class PeerFormatsProgramTest : public frametest::ProgramTreeTest {
protected:
    fs::path home() const { return mDir / "home"; }

    // The drawings made by the fixture script, as (name, SMILES).
    std::vector<std::pair<std::string, std::string>> makeDrawings()
    {
        std::vector<std::pair<std::string, std::string>> drawings;
        int status = -1;
        capture(std::string(kPython) + " " + TALVO_SOURCE_DIR +
                    "/tests/data/batch/document/make_labelled_drawings.py " + quoted(home().string()) +
                    " >/dev/null 2>&1",
                status);
        // An empty list tells the caller of the failure, through its check of the count.
        if (status != 0)
            return drawings;
        std::ifstream table((home() / "drawings.tsv").string());
        for (std::string line; std::getline(table, line);) {
            const std::string::size_type tab = line.find('\t');
            if (tab != std::string::npos)
                drawings.emplace_back(line.substr(0, tab), line.substr(tab + 1));
        }
        return drawings;
    }

    // The one CDX file written for a drawing, however it is numbered.
    fs::path cdxOf(const std::string& name) const
    {
        fs::path found;
        for (fs::directory_iterator it(home()), end; it != end; ++it) {
            const std::string file = it->path().filename().string();
            // For a drawing "acid", "acid-1.cdx" matches, but "acid-ester-1.cdx" has a second
            // hyphen after the name and belongs to another drawing.
            if (it->path().extension() == ".cdx" && file.compare(0, name.size() + 1, name + "-") == 0 &&
                file.find('-', name.size() + 1) == std::string::npos) {
                EXPECT_TRUE(found.empty()) << "more than one CDX file for " << name;
                found = it->path();
            }
        }
        // The plain name counts only when no numbered file was found. An empty path means there is
        // neither.
        if (found.empty() && fs::exists(home() / (name + ".cdx")))
            found = home() / (name + ".cdx");
        return found;
    }
};

} // namespace

TEST_F(PeerFormatsProgramTest, ExpandedSdfCmlAndCdxReadAsTheDrawnMolecule)
{
    int status = -1;
    capture(std::string(kObabel) + " -V 2>&1", status);
    ASSERT_EQ(0, status) << "obabel is needed (package openbabel)";
    const std::vector<std::pair<std::string, std::string>> drawings = makeDrawings();
    // The exact count also keeps the loops below from passing on an empty list.
    ASSERT_EQ(8u, drawings.size()) << "the drawing script failed (is python3-rdkit installed?)";

    std::vector<std::string> args = {"-x", "yes", "-f", "sdf,cml,cdx"};
    for (const auto& drawing : drawings)
        args.push_back(drawing.first + ".png");
    const frametest::Result result = run(args);
    ASSERT_EQ(0, result.status) << result.out << result.err;

    for (const auto& drawing : drawings) {
        const std::string& name = drawing.first;
        const std::vector<std::string> reference = inchisOf("-:" + quoted(drawing.second), status);
        // Without this, a reference that failed to parse would equal an output that failed to
        // parse, both being empty lists.
        ASSERT_EQ(1u, reference.size()) << name;

        const fs::path cdx = cdxOf(name);
        ASSERT_FALSE(cdx.empty()) << "no CDX file for " << name;
        const struct {
            const char* format;
            fs::path path;
        } outputs[] = {
            {"sdf", home() / (name + ".sdf")},
            {"cml", home() / (name + ".cml")},
            {"cdx", cdx},
        };
        for (const auto& output : outputs) {
            ASSERT_TRUE(fs::exists(output.path)) << output.path;
            // The whole lists are compared, so an extra or missing molecule in the file fails as
            // well as a wrong one.
            const std::vector<std::string> read =
                inchisOf(std::string("-i") + output.format + " " + quoted(output.path.string()), status);
            EXPECT_EQ(0, status) << name << " " << output.format;
            EXPECT_EQ(reference, read) << name << " " << output.format << ": Open Babel reads another molecule";
        }

        const std::string expected = rdkitSmiles(drawing.second, false, status);
        ASSERT_EQ(0, status) << "RDKit is needed (package python3-rdkit)";
        EXPECT_EQ(expected, rdkitSmiles((home() / (name + ".sdf")).string(), true, status))
            << name << ": RDKit reads another molecule from the SDfile";
    }
}
