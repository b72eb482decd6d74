// R-group definition texts read into the records their blocks carry, the
// records' text form, and a table reading its labels against them.

#include "../structuretable/table_repair_support.h"

#include "batch/chemtext/RTextParser.h"
#include "batch/chemtext/SuperStringParser.h"
#include "batch/document/extraction/ChemicalExtractor.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/ocr/TextPage.h"
#include "batch/structuretable/RBlkStruc.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using repairtest::block;

// Standard error of one call.
template <typename F> std::string errorOf(F call)
{
    // Must outlive the redirection, since std::cerr writes straight into this stream's buffer
    // until the old one is put back.
    std::ostringstream captured;
    std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
    call();
    std::cerr.rdbuf(old);
    return captured.str();
}

class RgroupTextTest : public repairtest::ShippedTreeTest {
protected:
    // Parses one block with the given labels; the record, or null.
    std::shared_ptr<RBlkStruc> parse(Ocr::TextBlock& text, const std::list<std::string>& labels, bool expected)
    {
        // A new parser for each block keeps labels and codes from an earlier parse out of this
        // one. The record is returned even when failure is expected, because a failed parse can
        // still leave one on the block.
        RTextParser parser;
        parser.Init(labels);
        EXPECT_EQ(expected, parser.ParseRTextBlock(&text));
        return text.rgroupBlock;
    }
    // The result is a reference into the record, so the record must stay alive while it is used.
    // An unknown name fails the test and yields a static empty list, which keeps the reference
    // valid after return.
    static const std::vector<RSubsStruc>& values(const RBlkStruc& record, const std::string& name)
    {
        const int i = record.FindRgroup(name);
        EXPECT_GE(i, 0) << name;
        static const std::vector<RSubsStruc> none;
        return i < 0 ? none : record.values[static_cast<size_t>(i)];
    }
};

TEST_F(RgroupTextTest, ValueAndLabelOfADefinition)
{
    // Only the word right after "=" becomes a value. The comma ends the definition, so Et is filed
    // as a label and R1 keeps the single value Me.
    Ocr::TextBlock text = block({"R1 = Me, Et"});
    std::shared_ptr<RBlkStruc> record = parse(text, {"R1"}, true);
    ASSERT_TRUE(record);
    ASSERT_EQ(1, record->nr_Rgroups);
    EXPECT_EQ("R1", record->Rname[0]);
    EXPECT_EQ(codeOf("R1"), record->Rcode[0]);
    ASSERT_EQ(1u, record->values[0].size());
    EXPECT_EQ("Me", record->values[0][0].text);
    EXPECT_EQ(RSubsStruc::DatabaseCode, record->values[0][0].type);
    EXPECT_EQ(codeOf("Me"), record->values[0][0].value);
    EXPECT_EQ(std::vector<std::string>{"Et"}, record->labels);
    // The record points back at the block it was read from, so the block has to outlive any use of
    // that pointer.
    EXPECT_EQ(&text, record->text_block);
    EXPECT_EQ(1, text.getRgroupDefinitions().at("R1"));
}

TEST_F(RgroupTextTest, PendingGroupsShareAValue)
{
    // A group followed by "=" waits for a value. R1 is still waiting when R2 is read, so OMe is
    // given to both.
    Ocr::TextBlock both = block({"R1 = R2 = OMe"});
    std::shared_ptr<RBlkStruc> record = parse(both, {}, true);
    ASSERT_TRUE(record);
    ASSERT_EQ(2, record->nr_Rgroups);
    for (const char* name : {"R1", "R2"}) {
        ASSERT_EQ(1u, values(*record, name).size()) << name;
        EXPECT_EQ("OMe", values(*record, name)[0].text) << name;
    }
    // Only R2 is followed by "=": R1 is a group the block does not define.
    Ocr::TextBlock listed = block({"R1, R2 = OMe"});
    // The parse reports false because of R1, yet the record survives with R2 in it. The capture
    // here only keeps the message off the test's output.
    errorOf([&] { record = parse(listed, {}, false); });
    ASSERT_TRUE(record);
    ASSERT_EQ(1, record->nr_Rgroups);
    EXPECT_EQ("R2", record->Rname[0]);
}

TEST_F(RgroupTextTest, CompoundLabelsAndIntegerRanges)
{
    // A number with a letter ahead of the group is taken as a compound label, not as part of the
    // definition.
    Ocr::TextBlock labelled = block({"3a R = H"});
    std::shared_ptr<RBlkStruc> record = parse(labelled, {}, true);
    ASSERT_TRUE(record);
    EXPECT_EQ(std::vector<std::string>{"3a"}, record->labels);
    ASSERT_EQ(1u, values(*record, "R").size());
    EXPECT_EQ("H", values(*record, "R")[0].text);

    // The range is expanded into separate Integer values, both ends included: 1-3 gives 1, 2 and
    // 3.
    Ocr::TextBlock range = block({"n = 1-3"});
    record = parse(range, {"n"}, true);
    ASSERT_TRUE(record);
    ASSERT_EQ(1u, record->Rname.size());
    EXPECT_EQ("n", record->Rname[0]) << record->Rcode[0];
    const std::vector<RSubsStruc>& numbers = values(*record, "n");
    ASSERT_EQ(3u, numbers.size());
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(RSubsStruc::Integer, numbers[static_cast<size_t>(k)].type);
        EXPECT_EQ(k + 1, numbers[static_cast<size_t>(k)].value);
    }

    // With two groups waiting, the expansion goes to the last one: R1 ends with one value and R2
    // with three.
    Ocr::TextBlock shared = block({"R1 = R2 = 1-3"});
    record = parse(shared, {}, true);
    ASSERT_TRUE(record);
    EXPECT_EQ(1u, values(*record, "R1").size());
    EXPECT_EQ(3u, values(*record, "R2").size());

    // Roman numerals are accepted as compound labels too.
    Ocr::TextBlock roman = block({"IV R1 = Cl"});
    record = parse(roman, {}, true);
    ASSERT_TRUE(record);
    EXPECT_EQ(std::vector<std::string>{"IV"}, record->labels);
}

TEST_F(RgroupTextTest, FormulaValuesAreOwnedByEachGroup)
{
    // A formula value is stored as a parsed structure. CH2CH2OH becomes a table of three rows: two
    // carbons and an oxygen.
    Ocr::TextBlock single = block({"X = CH2CH2OH"});
    std::shared_ptr<RBlkStruc> record = parse(single, {}, true);
    ASSERT_TRUE(record);
    ASSERT_EQ(1u, values(*record, "X").size());
    const RSubsStruc& value = values(*record, "X")[0];
    EXPECT_EQ(RSubsStruc::Table, value.type);
    ASSERT_TRUE(value.table);
    EXPECT_EQ(3, value.table->nr_atoms);

    // Waiting groups share the text of a value but not its table. Each gets a separate object, so
    // changing the structure under R1 cannot alter R2.
    Ocr::TextBlock two = block({"R1 = R2 = CH2CH2OH"});
    record = parse(two, {}, true);
    ASSERT_TRUE(record);
    const RSubsStruc& first = values(*record, "R1")[0];
    const RSubsStruc& second = values(*record, "R2")[0];
    ASSERT_TRUE(first.table && second.table);
    EXPECT_NE(first.table.get(), second.table.get());
    EXPECT_EQ(3, first.table->nr_atoms);
    EXPECT_EQ(3, second.table->nr_atoms);
}

TEST_F(RgroupTextTest, UndefinedGroupEndsTheBlock)
{
    Ocr::TextBlock text = block({"R1 = Me, R2"});
    std::shared_ptr<RBlkStruc> record;
    // R2 has no "=" after it, which makes the parse return false and print its code. What was read
    // before that point, R1 with Me, stays in the record.
    const std::string error = errorOf([&] { record = parse(text, {}, false); });
    EXPECT_EQ("\tNew R-Group ! (R2 code: " + std::to_string(codeOf("R2")) + ")\n", error);
    ASSERT_TRUE(record);
    ASSERT_EQ(1u, values(*record, "R1").size());
    EXPECT_EQ("Me", values(*record, "R1")[0].text);
}

TEST_F(RgroupTextTest, BlockWithoutDefinitionLosesItsOldRecord)
{
    Ocr::TextBlock text = block({"R1 = Me"});
    ASSERT_TRUE(parse(text, {}, true));
    // Only the lines are replaced, so the block still carries the record of the first parse. The
    // second parse has to remove it, or stale definitions would remain attached to the new text.
    text.lines = block({"Yield 45 %"}).lines;
    EXPECT_FALSE(parse(text, {}, false));
    EXPECT_TRUE(text.getRgroupDefinitions().empty());

    RTextParser parser;
    // A null page is tolerated and counts as no blocks.
    EXPECT_EQ(0, parser.ParseRTextPage(nullptr));
    Ocr::TextPage page;
    page.add(block({"R1 = Me"}));
    page.add(block({"nothing here"}));
    // The count covers blocks gone through, not definitions found: it is 2 although the second
    // block ends without a record.
    EXPECT_EQ(2, parser.ParseRTextPage(&page));
    EXPECT_TRUE(page.getBlock(0)->rgroupBlock);
    EXPECT_FALSE(page.getBlock(1)->rgroupBlock);
}

TEST_F(RgroupTextTest, TokensOfWords)
{
    struct Case {
        const char* previous;
        const char* word;
        const char* next;
        int previousKind;
        int kind;
        int length;
    };
    // The neighbours decide the kind. "3" with nothing before it is a compound number, but after
    // "=" it is an integer value. A trailing comma is left out of the token, so "Me," has length
    // 2, while the run of fifty letters is consumed whole as UNKNOWN.
    const Case cases[] = {
        {nullptr, "3", "R", 0, RTextParser::SERIAL_NUM, 1},
        {"=", "3", nullptr, 12, RTextParser::R_VAL_INT, 1},
        {nullptr, "12a", "R", 0, RTextParser::SERIAL_NUM, 3},
        {nullptr, "3a-c", "R", 0, RTextParser::SERIALINTERV, 4},
        {"=", "1-3", nullptr, 12, RTextParser::R_VAL_INTERV, 3},
        {"=", "4-Cl", nullptr, 12, RTextParser::R_VAL_TEXT, 4},
        {"a", "or", "b", 0, RTextParser::OR_DELIMIT, 2},
        {"R1", "=", "Me", 4, RTextParser::EQ, 1},
        {"=", "Me,", nullptr, 12, RTextParser::R_VAL_SA, 2},
        {"Me,", "Et", nullptr, 13, RTextParser::LABEL_VAL, 2},
        {nullptr, "R1", "=", 0, RTextParser::R_GROUP, 2},
        {"=", "(Me)", nullptr, 12, RTextParser::R_VAL_SA, 4},
        {"a", "+OH", nullptr, 0, RTextParser::LABEL_VAL, 3},
        {"a", "yield", nullptr, 0, RTextParser::LABEL_NAME, 5},
        {"=", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", nullptr, 12, RTextParser::UNKNOWN, 50},
    };
    for (const Case& c : cases) {
        RTextParser parser;
        // The cursor is advanced through this buffer, so it needs a mutable copy. The distance
        // moved must equal the reported length, or a caller reading several tokens from one word
        // would lose its place.
        std::string word = c.word;
        char* cursor = &word[0];
        int code = 0;
        int length = -1;
        ChemStrucTable structure;
        EXPECT_EQ(c.kind, parser.GetGToken(c.previous, &cursor, c.next, c.previousKind, code, structure, &length))
            << c.word;
        EXPECT_EQ(c.length, length) << c.word;
        EXPECT_EQ(&word[0] + c.length, cursor) << c.word;
    }
}

TEST_F(RgroupTextTest, UnrecognisedNamesAndCodes)
{
    RTextParser parser;
    // R17 is only the leading part of the given label R17O and still counts as known, whereas Z
    // and an empty name do not.
    parser.Init({"R17O", "Q"});
    EXPECT_TRUE(parser.IsUnrecognizedSA("R17"));
    EXPECT_FALSE(parser.IsUnrecognizedSA("Z"));
    EXPECT_FALSE(parser.IsUnrecognizedSA(""));
    // Codes are handed out downwards from -1 in the order names are first asked for, not in label
    // order. Asking for Q again returns its earlier code.
    EXPECT_EQ(-1, parser.GetCodeOfUnrecognizedRgroup("Q"));
    EXPECT_EQ(-2, parser.GetCodeOfUnrecognizedRgroup("R17"));
    EXPECT_EQ(-1, parser.GetCodeOfUnrecognizedRgroup("Q"));
    // Gives the zero-based position of the code in the list, or -1 when it is absent.
    EXPECT_EQ(1, RTextParser::CodeIn({4, 7}, 7));
    EXPECT_EQ(-1, RTextParser::CodeIn({4, 7}, 5));
    Ocr::TextBlock text = block({"Qz = Cl"});
    // Numbering starts afresh for the new labels: Qz receives -1 although Q had that code before.
    parser.Init({"Qz"});
    ASSERT_TRUE(parser.ParseRTextBlock(&text));
    EXPECT_EQ("Qz", text.rgroupBlock->Rname[0]);
    EXPECT_EQ(-1, text.rgroupBlock->Rcode[0]);
}

TEST_F(RgroupTextTest, RecordTextFormRoundTrips)
{
    // The constructor makes one empty value list per name, so the lists can be filled by index at
    // once. Together the four groups hold one value of each kind: database code, integer,
    // structure and plain text.
    RBlkStruc record({"R1", "n", "X", "Y"}, {codeOf("R1"), -1, codeOf("X"), -2});
    record.values[0].emplace_back("Me", RSubsStruc::DatabaseCode, codeOf("Me"));
    record.values[1].emplace_back("2", RSubsStruc::Integer, 2);
    ChemStrucTable structure;
    std::string formula = "CH2CH2OH";
    BasicBox<int> box;
    SuperStringParser parser;
    ASSERT_TRUE(parser.ParseSuperString(formula, structure, box, false, nullptr));
    record.values[2].emplace_back("CH2CH2OH", structure);
    record.values[3].emplace_back("4-Cl", RSubsStruc::Text, 0);
    record.labels = {"3a", "IV"};
    std::stringstream stream;
    record.Save(stream);
    RBlkStruc back;
    ASSERT_TRUE(back.Read(stream)) << stream.str();
    // Saving the copy again must give identical text. The fields are compared as well, because
    // equal texts alone would not show a field that both Save and Read pass over.
    std::ostringstream again;
    back.Save(again);
    EXPECT_EQ(stream.str(), again.str());
    EXPECT_EQ(record.Rname, back.Rname);
    EXPECT_EQ(record.Rcode, back.Rcode);
    EXPECT_EQ(record.labels, back.labels);
    ASSERT_TRUE(back.values[2][0].table);
    EXPECT_EQ(3, back.values[2][0].table->nr_atoms);
}

TEST_F(RgroupTextTest, MalformedValueWordsAreRefused)
{
    struct Case {
        const char* text;
        const char* warning;
    };
    // The first three break the bracketed word itself: no closing bracket, a letter where a number
    // belongs, and missing fields. In the last the bracket is well formed but no structure follows
    // it, so the warning names the ct instead.
    const Case cases[] = {
        {"[Me,0,5", "WARNING: RSubsStruc::Read() Not appropriate format for the Rvalue: [Me,0,5\n"},
        {"[Me,x,5]", "WARNING: RSubsStruc::Read() Not appropriate format for the Rvalue: [Me,x,5]\n"},
        {"[Me]", "WARNING: RSubsStruc::Read() Not appropriate format for the Rvalue: [Me]\n"},
        {"[T,2,1] garbage", "WARNING: RSubsStruc::Read() Not appropriate format for the Rvalue at ct\n"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        RSubsStruc value;
        bool read = true;
        const std::string error = errorOf([&] { read = RBlkStruc::Read(in, value); });
        EXPECT_FALSE(read) << c.text;
        const std::string warning = c.warning;
        ASSERT_GE(error.size(), warning.size()) << c.text;
        // Only the tail is compared, so output printed ahead of the expected warning does not fail
        // the case.
        EXPECT_EQ(warning, error.substr(error.size() - warning.size())) << c.text;
    }
    // Each text breaks at a different stage of reading. A bad value gives two warnings, one for
    // the value and one for the record around it. Positions are zero-based: two labels announced
    // with only 3a present fails at label 1.
    const Case blocks[] = {
        {"count: 1", "WARNING: RblkStruc::Read() improper file format (nr_Rgroups)\n"},
        {"nr_Rgroups: 1\nRname: R1 Rcode: 5\n#vals: 1",
         "WARNING: RblkStruc::Read() improper file format (nr_values)\n"},
        {"nr_Rgroups: 1\nRname: R1 Rcode: 5\n#values: 1\n[Me,0,5",
         "WARNING: RSubsStruc::Read() Not appropriate format for the Rvalue: [Me,0,5\n"
         "WARNING: RblkStruc::Read() improper file format (value 0)\n"},
        {"nr_Rgroups: 0\n#labels: 2\n 3a", "WARNING: RblkStruc::Read() improper file format (label 1)\n"},
        {"nr_Rgroups: 0\n", "WARNING: RblkStruc::Read() improper file format (nr_labels)\n"},
    };
    for (const Case& c : blocks) {
        std::istringstream in(c.text);
        RBlkStruc record;
        bool read = true;
        const std::string error = errorOf([&] { read = record.Read(in); });
        EXPECT_FALSE(read) << c.text;
        // Here the whole captured output must match, so an additional or repeated warning fails
        // the case.
        EXPECT_EQ(c.warning, error) << c.text;
    }
}

// A table with one row per label, each carrying it as an unrecognised label.
ChemStrucTable labelled(const std::vector<std::string>& labels)
{
    ChemStrucTable table;
    for (const std::string& label : labels) {
        AtomInStr row(-2, 0);
        row.SetUnrecognizedSALabel(label);
        // The display name starts equal to the label, so later checks can tell a row left alone
        // from one whose name was rewritten.
        row.setDisplayName(label);
        table.AddAtom(row);
    }
    return table;
}

TEST_F(RgroupTextTest, DefinitionsGatherAcrossLinkedBlocks)
{
    Ocr::TextBlock first = block({"R1 = Me"});
    Ocr::TextBlock second = block({"R1 = Et X = Cl"});
    RTextParser parser;
    ASSERT_TRUE(parser.ParseRTextBlock(&first));
    ASSERT_TRUE(parser.ParseRTextBlock(&second));
    ChemStrucTable table;
    // With no block linked there are no groups, but substitution still returns one table, not an
    // empty list.
    EXPECT_TRUE(table.CollectRgroups().empty());
    EXPECT_EQ(1u, table.GetSubsitutedCTs().size());
    // The table keeps the address of the block, so the blocks are declared before it and outlive
    // it.
    table.AddTextBlock(&first);
    table.AddTextBlock(&second);
    ChemStrucTable::RgroupList groups;
    table.GetMatchingRGroups(groups);
    // The two R1 definitions merge into one entry with values in linking order, Me then Et. Groups
    // keep the order of first appearance, which puts X last.
    ASSERT_EQ(2u, groups.size());
    EXPECT_EQ("R1", groups.front().first);
    ASSERT_EQ(2u, groups.front().second.size());
    EXPECT_EQ("Me", groups.front().second[0].text);
    EXPECT_EQ("Et", groups.front().second[1].text);
    EXPECT_EQ("X", groups.back().first);
}

TEST_F(RgroupTextTest, UnrecognisedLabelsReadAgainstDefinitions)
{
    Ocr::TextBlock text = block({"R1 = Me"});
    RTextParser parser;
    ASSERT_TRUE(parser.ParseRTextBlock(&text));
    // The three labels cover a defined group alone, a defined group followed by an atom, and text
    // that no definition explains.
    ChemStrucTable table = labelled({"R1", "R1O", "Xq"});
    table.AddTextBlock(&text);
    table.UpdateUnrecognizedAtomsToTextBlocks();
    EXPECT_EQ("R1", table[0].display_name);
    EXPECT_EQ("R1O", table[1].display_name);
    EXPECT_EQ("Xq", table[2].display_name);
    ASSERT_EQ(2u, table.parsed_cts.size());
    // The index points into parsed_cts, and -1 marks a row without a reading. Removing a reading
    // therefore has to keep the indices of the remaining rows in step.
    EXPECT_EQ(0, table[0].parsed_ct_index);
    EXPECT_EQ(1, table[1].parsed_ct_index);
    EXPECT_EQ(-1, table[2].parsed_ct_index);
    const ChemStrucTable& r1o = table.parsed_cts[1];
    // R1O is split into the group and an oxygen, joined by a bond, so the defined part can be
    // recognised inside the longer label.
    ASSERT_EQ(2, r1o.nr_atoms);
    EXPECT_EQ(codeOf("R1"), r1o[0].atom_code.atomic_num);
    EXPECT_EQ(8, r1o[1].atom_code.atomic_num);
    EXPECT_TRUE(r1o.BondBtw(0, 1));

    // Repeating the update must not add the same readings a second time.
    table.UpdateUnrecognizedAtomsToTextBlocks();
    EXPECT_EQ(2u, table.parsed_cts.size());

    // Without the block the readings go, the last moving into the hole.
    table.ClearTextBlocks();
    table.UpdateUnrecognizedAtomsToTextBlocks();
    EXPECT_TRUE(table.parsed_cts.empty());
    // These are the two rows that had readings. Both lose their name as well as their index, so
    // nothing refers to the emptied list.
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ("?", table[row].display_name) << row;
        EXPECT_EQ(-1, table[row].parsed_ct_index) << row;
    }
}

TEST_F(RgroupTextTest, SubstitutedTablesTakeEachValue)
{
    Ocr::TextBlock text = block({"R1 = Cl, Br"});
    RTextParser parser;
    ASSERT_TRUE(parser.ParseRTextBlock(&text));
    ASSERT_EQ(1u, text.rgroupBlock->values[0].size());
    // The text yields only Cl, as Br after the comma counts as a label. The second value is added
    // by hand with bromine's atomic number, 35, to give substitution two choices.
    text.rgroupBlock->values[0].emplace_back("Br", RSubsStruc::DatabaseCode, 35);
    repairtest::Table host;
    const int carbon = host.row(6, 100, 100);
    const int r = host.row(codeOf("R1"), 180, 100);
    host.bond(carbon, r);
    host.table.CalcAtomLabels(-1, -1, nullptr);
    host.table.AddTextBlock(&text);
    const std::list<ChemStrucTable> tables = host.table.GetSubsitutedCTs();
    // One group with two values gives two tables. Row 1, the group's row, becomes chlorine (17) in
    // the first and bromine (35) in the second, following the order of the values.
    ASSERT_EQ(2u, tables.size());
    EXPECT_EQ(17, tables.front()[1].atom_code.atomic_num);
    EXPECT_EQ(35, tables.back()[1].atom_code.atomic_num);
}

TEST_F(RgroupTextTest, PageLinksTableToItsDefiningBlock)
{
    Talvo::Document::Document document;
    Talvo::Document::Page* page = document.addPage();
    repairtest::Table host;
    const int carbon = host.row(6, 20, 50);
    const int r = host.row(codeOf("R1"), 80, 50);
    host.bond(carbon, r);
    host.table.CalcAtomLabels(-1, -1, nullptr);
    host.table.image_box = BasicBox<int>(BasicPoint<int>(0, 0), BasicPoint<int>(100, 100));
    page->addCT(host.table, false);
    Ocr::TextPage* text = page->getExtractionDataHolder()->mpDocumentTextPage;
    Ocr::TextBlock unrelated = block({"Yield 45 %"});
    // This block starts 10 below the structure's box and the defining one 50 below. Linking by
    // distance alone would pick the wrong text.
    unrelated.SetBBox(BasicBox<int>(BasicPoint<int>(0, 110), BasicPoint<int>(100, 120)));
    text->add(unrelated);
    Ocr::TextBlock defining = block({"R1 = Me"});
    defining.SetBBox(BasicBox<int>(BasicPoint<int>(0, 150), BasicPoint<int>(100, 170)));
    text->add(defining);

    using Talvo::ExtractionEngine::PageChemicalExtractor;
    // Parsing comes first because linking works from the records it leaves on the blocks.
    PageChemicalExtractor::parseGenericText(page);
    ASSERT_TRUE(text->getBlock(1)->rgroupBlock);
    EXPECT_FALSE(text->getBlock(0)->rgroupBlock);
    PageChemicalExtractor::connectMoleculesToGenericTextBlocks(page);
    // The checks use the table held by the page, since that is the one linking works on, not the
    // local host.
    ChemStrucTable& table = page->getChemStrucTables().front();
    EXPECT_EQ(std::list<std::string>{"R1"}, table.generic_labels);
    ASSERT_EQ(1u, table.text_blocks.size());
    // The link runs both ways: the table lists the block and the block lists the molecule, while
    // the unrelated block stays without one.
    EXPECT_EQ(text->getBlock(1), table.text_blocks.front());
    EXPECT_EQ(1u, text->getBlock(1)->getMolecules().size());
    EXPECT_TRUE(text->getBlock(0)->getMolecules().empty());
    // The last step follows the link to the value itself, showing that the table can reach Me
    // through the block.
    ASSERT_EQ(1u, table.CollectRgroups().size());
    EXPECT_EQ("Me", table.CollectRgroups().front().second.at(0).text);
}

} // namespace
