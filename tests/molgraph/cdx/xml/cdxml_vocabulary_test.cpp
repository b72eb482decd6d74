/*
 * Checks two kinds of lookup: functions that turn CDX numbers into names, and stores that turn
 * CDXML text into CDX numbers. The expected values are written out here as tables, so a changed
 * code, name or default shows up as a failed row. The store tests read through one holder that the
 * factory keeps for the whole process. Because the factory tests destroy and rebuild that holder,
 * a test must fetch it again with create() and must not use a pointer or reference obtained before
 * a destroy or a shutdown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "molgraph/cdx/CdxTableWriters.h"
#include "molgraph/cdx/style/CdxDocumentStyle.h"
#include "molgraph/cdx/xml/CdxNames.h"
#include "molgraph/cdx/xml/CdxmlTagStores.h"
#include "molgraph/io/MolCTSettings.h"

using namespace IO::Cdx;
using IO::Cdxml::CdxmlTagStoreHolder;
using IO::Cdxml::CdxmlTagStoreHolderFactory;

namespace {

// Spot checks at the edges of the named ranges. For example 0x0011 has a name and 0x0012 beside it
// has none, while 0x8026 has one and 0x8027 does not. A code without a name must give an empty
// string and not null, because EXPECT_STREQ treats null and "" as different.
TEST(CdxNames, NamesCodesAsPublished)
{
    struct Case {
        unsigned short code;
        const char* name;
    };
    const Case cases[] = {
        {0x0000, "kCDXProp_EndObject"},
        {0x0004, "kCDXProp_ModificationUserName"},
        {0x0011, "kCDXProp_Visible"},
        {0x0204, "kCDXProp_BoundingBox"},
        {0x0207, "kCDXProp_3DHead"},
        {0x0421, "kCDXProp_Atom_Charge"},
        {0x0434, "kCDXProp_Atom_AltGroupID"},
        {0x0505, "kCDXProp_Frag_ConnectionOrder"},
        {0x0600, "kCDXProp_Bond_Order"},
        {0x0604, "kCDXProp_Bond_Begin"},
        {0x081C, "kCDXProp_LabelStyleSize"},
        {0x081E, "kCDXProp_LabelStyleFace"},
        {0x0A08, "kCDXProp_Curve_Type"},
        {0x0A2F, "kCDXProp_Arrowhead_Type"},
        {0x0A35, "kCDXProp_Arrow_ArrowHead_Head"},
        {0x0A36, "kCDXProp_Arrow_ArrowHead_Tail"},
        {0x0A3B, "kCDXProp_Arrow_NoGo"},
        {0x1FF1, "kCDXProp_PageDefinition"},
        {0x4000, "kCDXUser_TemporaryBegin"},
        {0x4400, "kCDXUser_TemporaryEnd"},
        {0x8000, "kCDXObj_Document"},
        {0x8004, "kCDXObj_Node"},
        {0x800A, "kCDXObj_NamedAlternativeGroup"},
        {0x8019, "kCDXObj_CrossingBond"},
        {0x8021, "kCDXObj_Geometry"},
        {0x8026, "kCDXObj_ChemicalProperty"},
        {0x8FFF, "kCDXObj_UnknownObject"},
        // Gaps between and after the published ranges.
        {0x0012, ""},
        {0x0014, ""},
        {0x0448, ""},
        {0x0A09, ""},
        {0x0A73, ""},
        {0x4001, ""},
        {0x801A, ""},
        {0x8027, ""},
        {0x8028, ""},
        {0xFFFF, ""},
    };
    // std::hex prints the failing code in the base the table uses, so a failure can be searched
    // for directly.
    for (const Case& c : cases)
        EXPECT_STREQ(cdxTagName(c.code), c.name) << std::hex << c.code;
}

// Sweeps the whole 16-bit code space, so a name added outside the listed ranges fails here just as
// a missing one does.
TEST(CdxNames, NamesExactlyThePublishedRanges)
{
    // Both ends belong to the range, so a single code is written with first equal to last, as in
    // 0x0013. The members are wider than 16 bits to match the loop counter below.
    struct Range {
        unsigned first;
        unsigned last;
    };
    const Range ranges[] = {
        {0x0000, 0x0011}, {0x0013, 0x0013}, {0x0100, 0x0100}, {0x0200, 0x020F}, {0x0300, 0x0302},
        {0x0400, 0x0404}, {0x0420, 0x0447}, {0x0500, 0x0505}, {0x0600, 0x060F}, {0x0700, 0x0708},
        {0x0800, 0x0827}, {0x0900, 0x0902}, {0x0A00, 0x0A08}, {0x0A20, 0x0A3D}, {0x0A60, 0x0A65},
        {0x0A6E, 0x0A72}, {0x0A80, 0x0A89}, {0x0AA0, 0x0AA5}, {0x0AB0, 0x0AB2}, {0x0B00, 0x0B02},
        {0x0B80, 0x0B88}, {0x0BB0, 0x0BB2}, {0x0C00, 0x0C08}, {0x0D00, 0x0D08}, {0x0E00, 0x0E00},
        {0x0F00, 0x0F03}, {0x1000, 0x1002}, {0x1100, 0x1100}, {0x1FF0, 0x1FF1}, {0x4000, 0x4000},
        {0x4400, 0x4400}, {0x8000, 0x8019}, {0x8020, 0x8026}, {0x8FFF, 0x8FFF},
    };
    auto inRanges = [&](unsigned code) {
        for (const Range& range : ranges)
            if (code >= range.first && code <= range.last)
                return true;
        return false;
    };

    int named = 0;
    int objectNames = 0;
    std::vector<std::string> seen;
    // The counter must be wider than unsigned short: a 16-bit counter would wrap from 0xFFFF to 0
    // and the loop would not end.
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        const unsigned short tag = static_cast<unsigned short>(code);
        const std::string name = cdxTagName(tag);
        const std::string objectName = cdxObjName(tag);
        // Comparing the two booleans tests both directions at once: a code in a range without a
        // name, and a named code outside the ranges.
        EXPECT_EQ(!name.empty(), inRanges(code)) << std::hex << code;
        if (name.empty())
            continue;
        ++named;
        // The top bit separates object codes from property and user codes. cdxObjName must agree
        // with cdxTagName when the bit is set and be empty when it is clear; unnamed codes have
        // already been skipped by the continue above.
        if (code & 0x8000) {
            ++objectNames;
            EXPECT_EQ(name, objectName);
            // rfind with start position 0 can match only at the front, so a result of 0 means that
            // the name begins with the prefix.
            EXPECT_EQ(name.rfind("kCDXObj_", 0), 0u) << name;
        } else {
            EXPECT_TRUE(objectName.empty()) << name;
            EXPECT_TRUE(name.rfind("kCDXProp_", 0) == 0 || name.rfind("kCDXUser_", 0) == 0) << name;
        }
        seen.push_back(name);
    }
    // The totals follow from the ranges: 0x8000 to 0x8019 gives 26, 0x8020 to 0x8026 gives 7 and
    // 0x8FFF gives 1, together 34 object names; the other ranges add 273, which makes 307. A new
    // range needs both the table and these totals changed.
    EXPECT_EQ(named, 307);
    EXPECT_EQ(objectNames, 34);
    // adjacent_find sees only equal neighbours, so the names must be sorted before duplicates can
    // be found.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "a name is given twice";
}

// Each name function is tried with a value it knows and with one cast from a number that has no
// name. The numbers are not contiguous, so the unnamed values sit in gaps as well as past the end,
// and each must give an empty string.
TEST(CdxNames, EnumerationNames)
{
    EXPECT_STREQ(cdxBondOrderName(CS::kCDXBondOrder_Any), "kCDXBondOrder_Any");
    // 128 is the number that the bond order store gives for the text "1.5" in the store test
    // below, so the two directions agree.
    EXPECT_STREQ(cdxBondOrderName(CS::CDXBondOrder(128)), "kCDXBondOrder_OneHalf");
    EXPECT_STREQ(cdxBondOrderName(CS::CDXBondOrder(0x8000)), "kCDXBondOrder_ThreeCenter");
    // 5 is 4 + 1, the numbers of a triple and a single bond together; a combination has no name of
    // its own.
    EXPECT_STREQ(cdxBondOrderName(CS::CDXBondOrder(5)), "");
    EXPECT_STREQ(cdxNodeTypeName(CS::kCDXNodeType_LinkNode), "kCDXNodeType_LinkNode");
    EXPECT_STREQ(cdxNodeTypeName(CS::CDXNodeType(14)), "");
    EXPECT_STREQ(cdxBondDisplayName(CS::kCDXBondDisplay_WedgeBegin), "kCDXBondDisplay_WedgeBegin");
    EXPECT_STREQ(cdxBondDisplayName(CS::CDXBondDisplay(15)), "");
    EXPECT_STREQ(cdxLineTypeName(CS::kCDXLineType_Wavy), "kCDXLineType_Wavy");
    EXPECT_STREQ(cdxLineTypeName(CS::CDXLineType(3)), "");
    EXPECT_STREQ(cdxArrowTypeName(CS::kCDXArrowType_RetroSynthetic), "kCDXArrowType_RetroSynthetic");
    EXPECT_STREQ(cdxArrowTypeName(CS::CDXArrowType(3)), "");
    EXPECT_STREQ(cdxArrowHeadTypeName(CS::kCDXArrowHeadType_Angle), "kCDXArrowHeadType_Angle");
    EXPECT_STREQ(cdxArrowHeadTypeName(CS::CDXArrowHeadType(0)), "");
    EXPECT_STREQ(cdxArrowHeadName(CS::kCDXArrowHead_HalfRight), "kCDXArrowHead_HalfRight");
    EXPECT_STREQ(cdxArrowHeadName(CS::CDXArrowHead(1)), "");
    EXPECT_STREQ(cdxArrowNoGoName(CS::kCDXArrowNoGo_Hash), "kCDXArrowNoGo_Hash");
    EXPECT_STREQ(cdxArrowNoGoName(CS::CDXArrowNoGo(1)), "");
}

TEST(CdxNames, UnitIsSixtyFiveThousandFiveHundredThirtySixPerPoint)
{
    EXPECT_EQ(cdxUnit(), 65536);
    // The division is exact: ten points are 10 * 65536 = 655360 units.
    EXPECT_EQ(655360 / cdxUnit(), 10);
}

// Each store has its own default for unknown text, so a failed lookup cannot be told from the
// result alone: an unknown bond attribute gives 0x0600, an unknown element 0x8FFF and an unknown
// node type 1. The rows mix letter cases to show that case does not matter for keys.
TEST(CdxmlTagStores, LookupsIgnoreCaseAndFallBackToDefaults)
{
    // The reference borrows the factory's holder and stays valid only until the next destroy or
    // shutdown.
    const CdxmlTagStoreHolder& stores = *CdxmlTagStoreHolderFactory::create();
    // got is filled while the array is being built, so the lookups have run before the first
    // comparison. Plain int lets results of different enumeration types share one table.
    struct Case {
        const char* what;
        int got;
        int expected;
    };
    // Some rows pin less obvious results. "arrow" and "s" give 0x8027 and 0x8028, for which
    // cdxTagName has no name. "1.0" and "01" both count as order 1. Face "0" gives the default 96
    // and not 0, just as "1" and "33" do.
    const Case cases[] = {
        {"bond B", stores.getBondPropertyTagStore().get("B"), 0x0604},
        {"bond b", stores.getBondPropertyTagStore().get("b"), 0x0604},
        {"bond Display", stores.getBondPropertyTagStore().get("Display"), 0x0601},
        {"bond unknown", stores.getBondPropertyTagStore().get("Begin"), 0x0600},
        {"element FRAGMENT", stores.getObjectTagStore().get("FRAGMENT"), 0x8003},
        {"element cdxml", stores.getObjectTagStore().get("cdxml"), 0x8000},
        {"element graphic", stores.getObjectTagStore().get("graphic"), 0x8FFF},
        {"element geometry", stores.getObjectTagStore().get("geometry"), 0x8021},
        {"element arrow", stores.getObjectTagStore().get("arrow"), 0x8027},
        {"element s", stores.getObjectTagStore().get("S"), 0x8028},
        {"attribute id", stores.getObjectPropertyTagStore().get("ID"), 0},
        {"attribute BoundingBox", stores.getObjectPropertyTagStore().get("boundingbox"), 0x0204},
        {"node p", stores.getAtomPropertyTagStore().get("p"), 0x0200},
        {"node AltGroupID", stores.getAtomPropertyTagStore().get("altgroupid"), 0x0434},
        {"arrow Head3D", stores.getArrowPropertyTagStore().get("Head3D"), 0x0207},
        {"arrow NoGo", stores.getArrowPropertyTagStore().get("NoGo"), 0x0A3B},
        {"fragment ConnectionOrder", stores.getFragmentPropertyTagStore().get("ConnectionOrder"), 0x0505},
        {"style size", stores.getStylePropertyTagStore().get("SIZE"), 0x081C},
        {"order 1.5", stores.getBondOrderValueStore().get("1.5"), 128},
        {"order 3", stores.getBondOrderValueStore().get("3"), 4},
        {"order Any", stores.getBondOrderValueStore().get("any"), -1},
        {"order 1.0", stores.getBondOrderValueStore().get("1.0"), 1},
        {"order 01", stores.getBondOrderValueStore().get("01"), 1},
        {"display WedgeBegin", stores.getBondDisplayValueStore().get("WedgeBegin"), 6},
        {"display wedgebegin", stores.getBondDisplayValueStore().get("wedgebegin"), 6},
        {"display unknown", stores.getBondDisplayValueStore().get("Striped"), 0},
        {"node type Nickname", stores.getNodeTypeValueStore().get("Nickname"), 4},
        {"node type unknown", stores.getNodeTypeValueStore().get("Monomer"), 1},
        {"face 64", stores.getStyleFaceValueStore().get("64"), 64},
        {"face 0", stores.getStyleFaceValueStore().get("0"), 96},
        {"face 1", stores.getStyleFaceValueStore().get("1"), 96},
        {"face 33", stores.getStyleFaceValueStore().get("33"), 96},
        {"radical Doublet", stores.getAtomRadicalValueStore().get("Doublet"), 2},
        {"line Wavy", stores.getLineTypeValueStore().get("wavy"), 4},
        {"arrow type Equilibrium", stores.getArrowTypeValueStore().get("Equilibrium"), 8},
        {"arrow head type unknown", stores.getArrowHeadTypeValueStore().get(""), 1},
        {"arrow head HalfLeft", stores.getArrowHeadValueStore().get("HalfLeft"), 3},
        {"arrow head unknown", stores.getArrowHeadValueStore().get("Half"), 2},
        {"no-go Cross", stores.getArrowNoGoValueStore().get("cross"), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;

    EXPECT_TRUE(stores.getBondPropertyTagStore().has("e"));
    // has() is the way to tell a stored key from a default: get("Begin") answers 0x0600 above
    // although the key is absent.
    EXPECT_FALSE(stores.getBondPropertyTagStore().has("Begin"));
    // The trailing space belongs to the key, so keys are not trimmed before the lookup.
    EXPECT_FALSE(stores.getAtomPropertyTagStore().has("Element "));
    // "Any" reaches a 16-bit CDX field as 0xFFFF.
    EXPECT_EQ(static_cast<unsigned short>(stores.getBondOrderValueStore().get("Any")), 0xFFFF);
}

// The sizes are exact, so adding or removing an entry must be matched here.
TEST(CdxmlTagStores, TablesHoldTheirFullVocabulary)
{
    const CdxmlTagStoreHolder& stores = *CdxmlTagStoreHolderFactory::create();
    EXPECT_EQ(stores.getObjectTagStore().size(), 11u);
    EXPECT_EQ(stores.getArrowPropertyTagStore().size(), 12u);
    EXPECT_EQ(stores.getAtomPropertyTagStore().size(), 9u);
    EXPECT_EQ(stores.getBondPropertyTagStore().size(), 4u);
    EXPECT_EQ(stores.getFragmentPropertyTagStore().size(), 1u);
    EXPECT_EQ(stores.getObjectPropertyTagStore().size(), 2u);
    EXPECT_EQ(stores.getStylePropertyTagStore().size(), 2u);
    EXPECT_EQ(stores.getNodeTypeValueStore().size(), 14u);
    EXPECT_EQ(stores.getBondOrderValueStore().size(), 20u);
    EXPECT_EQ(stores.getBondDisplayValueStore().size(), 15u);
    // Every value store text spells its value's published name.
    for (const char* text : {"Solid", "Dash", "WedgedHashEnd", "HollowWedgeBegin", "DashDot"}) {
        // Text to number to name must lead back to the same text. If "Dash" were missing, the
        // store would answer its default 0, and the name would no longer end in "Dash".
        const CS::CDXBondDisplay value = stores.getBondDisplayValueStore().get(text);
        EXPECT_EQ(std::string(cdxBondDisplayName(value)), std::string("kCDXBondDisplay_") + text);
    }
    for (const char* text : {"Unspecified", "ElementListNickname", "ExternalConnectionPoint", "LinkNode"}) {
        const CS::CDXNodeType value = stores.getNodeTypeValueStore().get(text);
        EXPECT_EQ(std::string(cdxNodeTypeName(value)), std::string("kCDXNodeType_") + text);
    }
}

// Walks the holder through its life: destroy without a holder, create, create again, destroy,
// create anew, and the library shutdown in place of destroy.
TEST(CdxmlTagStoreHolderFactory, DestroyIsHarmlessAndCreateMakesAFreshHolder)
{
    CdxmlTagStoreHolderFactory::destroy();
    // The first destroy may free a holder left by an earlier test; the second one surely runs with
    // none.
    CdxmlTagStoreHolderFactory::destroy();
    const CdxmlTagStoreHolder* first = CdxmlTagStoreHolderFactory::create();
    ASSERT_NE(first, nullptr);
    // While a holder exists, create() hands out the same one.
    EXPECT_EQ(CdxmlTagStoreHolderFactory::create(), first);
    CdxmlTagStoreHolderFactory::destroy();
    const CdxmlTagStoreHolder* second = CdxmlTagStoreHolderFactory::create();
    ASSERT_NE(second, nullptr);
    // The new pointer is not compared with first, because a freed address may be used again.
    // Looking up keys shows instead that the fresh holder's tables are filled.
    EXPECT_EQ(second->getBondPropertyTagStore().get("E"), 0x0605);
    EXPECT_EQ(second->getObjectTagStore().get("n"), 0x8004);

    // The library's shutdown frees it too, and twice is harmless.
    CT::Configurations::MolCTSettings::shutdown();
    CT::Configurations::MolCTSettings::shutdown();
    // second is dangling after the shutdown, so the holder is asked for again; create() must still
    // work after a shutdown.
    EXPECT_EQ(CdxmlTagStoreHolderFactory::create()->getBondOrderValueStore().get("2"), 2);
}

// Makes eight threads call create() at nearly the same moment while no holder exists, and checks
// that they receive the same one.
TEST(CdxmlTagStoreHolderFactory, ConcurrentFirstCallsShareOneHolder)
{
    // Whether the threads really collide depends on timing, so the attempt is repeated; the
    // destroy puts each round back to a first call.
    for (int round = 0; round < 20; ++round) {
        CdxmlTagStoreHolderFactory::destroy();
        // The start value must equal the number of threads: with more the spin loop would not end,
        // with fewer the early threads would not wait for the last.
        std::atomic<int> waiting(8);
        // Sized before the threads start, so each thread writes its own element and no lock or
        // reallocation is involved.
        std::vector<const CdxmlTagStoreHolder*> holders(8, nullptr);
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&, i] {
                --waiting;
                // Spinning holds the threads back until the eighth has counted itself down, then
                // releases them together.
                while (waiting.load() > 0) {
                }
                holders[i] = CdxmlTagStoreHolderFactory::create();
            });
        // Joining first makes the threads' writes to holders visible to the comparisons below.
        for (std::thread& thread : threads)
            thread.join();
        for (const CdxmlTagStoreHolder* holder : holders)
            EXPECT_EQ(holder, holders[0]);
        // A later call must return this holder too, so no losing thread has put another in its
        // place.
        EXPECT_EQ(holders[0], CdxmlTagStoreHolderFactory::create());
    }
}

} // namespace
