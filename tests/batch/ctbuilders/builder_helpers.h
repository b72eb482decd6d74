/*
 * Sets up what the structure builder's tests feed in: a temporary program tree with the superatom
 * database, text labels with character boxes, and line primitives. A suite calls open before its
 * first test and close after its last, since both work on one static path. The label and line
 * makers keep no state of their own.
 */
#pragma once

// A program tree with the shipped superatom database for the structure
// builder's tests, and makers of labels and line primitives.

#include "../chemtext/superatom_seed.h"

#include "batch/chemtext/SuperStrings.h"
#include "batch/ctbuilders/BuilderFactories.h"
#include "batch/fixers/AtomValencePerceiver.h"
#include "batch/fixers/FixerBuilderLinks.h"

#include <list>
#include <string>
#include <vector>

namespace CtBuildersTest {

namespace fs = boost::filesystem;

// The shipped database, opened once per suite.
class ShippedDatabase {
public:
    static void open()
    {
        sDir = fs::canonical(fs::temp_directory_path()) / fs::unique_path("builder-tree-%%%%-%%%%-%%%%");
        const fs::path root = sDir / "root";
        chemtexttest::makeProgramTree(root);
        for (const char* name : {"SuperAtom.dat", "SuperAtom.ind0", "SuperAtom.ind1", "SuperAtom.ind2",
                                 "SuperAtom.ind3", "SuperAtom.ind4", "SuperAtom.ind5", "SuperAtom.ind6"})
            fs::copy_file(fs::path(TALVO_BINARY_DIR) / "data" / name, root / "data" / name,
                          fs::copy_option::overwrite_if_exists);
        chemtexttest::openSettings(root);
        // Comes last, once the database files are in the tree and the settings are open on it.
        SuperAtomInfoFactory::create()->Init(1);
    }
    static void close()
    {
        chemtexttest::closeSettings();
        boost::system::error_code error;
        // The error_code overload does not throw, so a tree that can't be removed fails no suite.
        fs::remove_all(sDir, error);
    }

private:
    // Holds one tree at a time: a second open without a close would lose the first path.
    static fs::path sDir;
};

// Labels of 12 by 16 characters from (left, top), as a vector-graphics
// group gives them, resolved against the database.
struct LabelInput {
    std::string text;
    int left;
    int top;
};

inline void makeStrings(SuperStrings& strings, const std::vector<LabelInput>& labels)
{
    strings.Clear();
    std::list<std::string> lines;
    std::list<BasicBox<int>> boxes;
    std::list<std::vector<BasicBox<int>>> characterBoxes;
    for (const LabelInput& label : labels) {
        std::vector<BasicBox<int>> characters;
        for (size_t i = 0; i < label.text.size(); ++i) {
            BasicBox<int> box;
            // Box edges are inclusive: "NH" from left 100 gives N 100..111 and H 112..123.
            box.xMin = label.left + 12 * static_cast<int>(i);
            box.xMax = box.xMin + 11;
            box.yMin = label.top;
            box.yMax = label.top + 15;
            characters.push_back(box);
        }
        lines.push_back(label.text);
        // Needs a non-empty text, as front and back of an empty vector are undefined.
        boxes.push_back(characters.front() + characters.back());
        characterBoxes.push_back(characters);
    }
    strings.createSuperAtomInfo(lines, boxes, characterBoxes);
}

// The point count goes unchecked, so tests can pass empty or one-point primitives.
inline CtBuilders::PrimitiveLine primitive(std::vector<BasicPoint<float>> points, bool firstOpen = true,
                                           bool lastOpen = true, int type = 0)
{
    CtBuilders::PrimitiveLine line;
    line.mVgType = type;
    line.mPoints = std::move(points);
    line.mFirstEndOpen = firstOpen;
    line.mLastEndOpen = lastOpen;
    return line;
}

} // namespace CtBuildersTest
