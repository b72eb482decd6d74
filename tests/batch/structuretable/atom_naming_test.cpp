// Naming rows from codes and texts, and the valence check, over the element
// file and a seed superatom database.

#include "../chemtext/superatom_seed.h"

#include "batch/structuretable/AtomNaming.h"
#include "batch/structuretable/ChemStrucTable.h"
#include "utility/Exceptions.h"

#include <gtest/gtest.h>

using namespace chemtexttest;

namespace {

// Checks how a table row gets its code, name, valency, charge and hydrogens from a number or a
// text, and when its bonds exceed its valency. Each test fills AtomInStr rows through the
// constructor, SetName or a direct write to atom_code.atomic_num, then reads the fields back. The
// last test replaces the element file on disk and drops the shared PeriodicTable instance before
// each try, then restores the file's text.
BondedTo bondOf(int order)
{
    BondedTo connection;
    connection.order = order;
    return connection;
}

} // namespace

class AtomNamingTest : public SeedDatabaseTest {};

TEST_F(AtomNamingTest, CarbonAndElementsAreLoadedFromThePeriodicTable)
{
    const AtomInStr carbon(6, 0);
    int code, weight, charge, chirality, hybridisation, valency;
    carbon.atom_code.GetValues(code, weight, charge, chirality, hybridisation, valency);
    // One comparison covers all six outputs of GetValues and their order, so two swapped values
    // would show.
    EXPECT_EQ((std::vector<int>{6, 12, 0, 1, 3, 4}),
              (std::vector<int>{code, weight, charge, chirality, hybridisation, valency}));
    EXPECT_EQ("C", carbon.display_name);

    const AtomInStr nitrogen(7, 0);
    EXPECT_EQ("N", nitrogen.display_name);
    EXPECT_EQ(14, nitrogen.atom_code.atomic_weight);
    EXPECT_EQ(3, nitrogen.atom_code.valency);
}

TEST_F(AtomNamingTest, SuperatomCodesAreNamedFromTheirRecords)
{
    struct Case {
        int code;
        int finalCode;
        const char* name;
        int valency;
        int charge;
        int hydrogens;
    };
    // Code 4005 is folded to 4000 and named R, while COOH brings one hydrogen of its own.
    const std::vector<Case> cases = {
        {1000, 1000, "Ph", 1, 0, 0},
        {4005, 4000, "R", 1, 0, 0},
        {1004, 1004, "COOH", 1, 0, 1},
        {1005, 1005, "CO", 2, 0, 0},
        // A charged abbreviation loses its trailing sign in the name.
        {1007, 1007, "NMe3", 1, 1, 0},
    };
    for (const Case& c : cases) {
        AtomInStr row(c.code, 0);
        EXPECT_EQ(c.finalCode, row.atom_code.atomic_num) << c.code;
        EXPECT_EQ(c.name, row.display_name) << c.code;
        EXPECT_EQ(c.valency, row.atom_code.valency) << c.code;
        EXPECT_EQ(c.charge, row.atom_code.charge) << c.code;
        EXPECT_EQ(0, row.atom_code.atomic_weight) << c.code;
        EXPECT_EQ(c.hydrogens, row.num_hydrogens) << c.code;
    }
    const AtomInStr unknown(2500, 0);
    // A code without a record becomes -2 with an unset valency, yet the row still shows C as its
    // name.
    EXPECT_EQ(-2, unknown.atom_code.atomic_num);
    EXPECT_EQ(AtomCode::Unset, unknown.atom_code.valency);
    EXPECT_EQ("C", unknown.display_name);
}

TEST_F(AtomNamingTest, NamesFindTheirCodes)
{
    struct Case {
        const char* name;
        int code;
        int valency;
    };
    // Element symbols count only with a database record of that code.
    for (const Case& c : std::vector<Case>{{"Ph", 1000, 1}, {"ph", 1000, 1}, {"MeO", 1002, 1}, {"O", 8, 2}}) {
        AtomInStr row;
        row.SetName(-1, c.name);
        EXPECT_EQ(c.code, row.atom_code.atomic_num) << c.name;
        EXPECT_EQ(c.valency, row.atom_code.valency) << c.name;
        // The lookup ignores case but the name is kept as given: "ph" finds 1000 and is still
        // shown as "ph".
        EXPECT_EQ(c.name, row.display_name);
    }
}

TEST_F(AtomNamingTest, UnknownNameGivesCodeMinusTwoAndKeepsTheName)
{
    AtomInStr row;
    row.SetName(-1, "Xq");
    EXPECT_EQ(-2, row.atom_code.atomic_num);
    EXPECT_EQ(-2, row.atom_code.atomic_weight);
    EXPECT_EQ(-1, row.atom_code.valency);
    EXPECT_EQ("Xq", row.display_name);

    AtomInStr labelled(1000, 0);
    // When the name equals the label already marked as unrecognised, SetName changes the name and
    // leaves code 1000 alone.
    labelled.SetUnrecognizedSALabel("Xq");
    labelled.SetName(-1, "Xq");
    EXPECT_EQ(1000, labelled.atom_code.atomic_num);
    EXPECT_EQ("Xq", labelled.display_name);
}

TEST_F(AtomNamingTest, LabelTextOfSuperatomsIsTheirItem)
{
    struct Case {
        int code;
        const char* given;
        const char* label;
    };
    // The blank in "P h" goes for a superatom. A zero given for oxygen stays a zero, and a code
    // without a record keeps its text.
    for (const Case& c : std::vector<Case>{{1000, "P h", "Ph"}, {8, "0", "0"}, {2500, "Zz", "Zz"}}) {
        AtomInStr row;
        row.atom_code.atomic_num = c.code;
        row.setAtomLabelSymbol(c.given);
        EXPECT_EQ(c.label, row.atom_label.text) << c.code;
        // There is one character entry for each letter of the final text, so "P h" must end with
        // two entries and not three.
        EXPECT_EQ(row.atom_label.text.size(), row.atom_label.characters.size()) << c.code;
    }
}

TEST_F(AtomNamingTest, ValenceViolations)
{
    struct Case {
        int code;
        std::vector<int> orders;
        bool violated;
    };
    // The sum of the orders counts: on carbon 1+2+1 is 4 and fits, 2+2+1 is 5 and does not. Codes
    // 4000 and -2 pass with sums of 9 and 6, while -1 is violated even without a bond.
    const std::vector<Case> cases = {
        {6, {1, 2, 1}, false},    {6, {2, 2, 1}, true},   {8, {1, 1}, false},   {8, {2, 1}, true},
        {4000, {3, 3, 3}, false}, {-2, {3, 3}, false},    {1000, {1}, false},   {1000, {1, 1}, true},
        {1005, {1, 1}, false},    {1005, {2, 1}, true},   {1000, {}, false},    {300, {1}, true},
        {-1, {}, true},           {4001, {1}, true},
        // A superatom code without a record has nothing to exceed.
        {2500, {3, 3}, false},
    };
    for (const Case& c : cases) {
        AtomInStr row;
        row.atom_code.atomic_num = c.code;
        for (int order : c.orders)
            row.connections.push_back(bondOf(order));
        EXPECT_EQ(c.violated, row.IsValencyViolated()) << c.code << " with " << c.orders.size() << " bonds";
    }
}

TEST_F(AtomNamingTest, PeriodicTableThatCannotBeReadEndsWithCode12NamingIt)
{
    // Read before the loop spoils the file, so that the same text can be put back at the end.
    const std::string shipped = readFile(data("PeriodicTable.txt"));
    struct Case {
        const char* what;
        bool missing;
        std::string text;
    };
    const Case cases[] = {
        {"empty", false, ""},
        {"no element line", false, "# header\n# header\n"},
        {"missing", true, ""},
    };
    for (const Case& c : cases) {
        // Without this the table loaded earlier would serve the row and the changed file would not
        // be read.
        Utility::BaseSingletonFactory<PeriodicTable>::destroy();
        if (c.missing)
            fs::remove(data("PeriodicTable.txt"));
        else
            writeFile(data("PeriodicTable.txt"), c.text);
        try {
            AtomInStr oxygen(8, 0);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const Exceptions::BaseException& error) {
            EXPECT_EQ(Exceptions::CannotLoadDataFile, error.mErrorCode) << c.what;
            // Position 0 means that the message starts with the path of the file.
            EXPECT_EQ(0u, error.mMessage.find(data("PeriodicTable.txt").string() + ": ")) << c.what << ": "
                                                                                           << error.mMessage;
        }
    }
    // The next call tries again.
    writeFile(data("PeriodicTable.txt"), shipped);
    // Nothing is destroyed before this call, so the failed load must not have left an empty table
    // behind.
    EXPECT_EQ(119u, AtomNaming::periodicTable().size());
}
