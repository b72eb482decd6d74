/*
 * Builds bond lines and labels for the tests, either inside a store, which then gives the id, or
 * as separate values whose id the caller chooses. The fixture points the process-wide holder at
 * its own store and sets a character size, because the searches under test take their tolerances
 * from statics rather than arguments. Tear-down unhooks the store and resets the statics, so
 * nothing carries over to the next test.
 */
#pragma once

// Small makers of items and a fixture that owns the process-wide holders and
// page statics for one test.

#include "batch/ctbuilders/CtItems.h"
#include "batch/ctbuilders/ItemGroups.h"
#include "batch/ctbuilders/ItemMetrics.h"

#include <gtest/gtest.h>

#include <string>

namespace CtBuildersTest {

using namespace CtBuilders;

inline BondLineItem& addLine(BondLineItemStore& store, int x1, int y1, int x2, int y2, int style = 0,
                             bool startFree = true, bool endFree = true)
{
    BondLineItem& line = store.create();
    line.setSection(BasicPoint<int>(x1, y1), BasicPoint<int>(x2, y2));
    line.mStyle = style;
    // Styles 1 and 2 are the dashed ones. Setting mStyle alone would leave the flag as it was.
    line.mDashed = style == 1 || style == 2;
    line.mStartFree = startFree;
    line.mEndFree = endFree;
    return line;
}

inline BondLineItem line(int x1, int y1, int x2, int y2, int style = 0, bool startFree = true, bool endFree = true,
                         int id = 0)
{
    BondLineItem item;
    item.setId(id);
    item.setSection(BasicPoint<int>(x1, y1), BasicPoint<int>(x2, y2));
    item.mStyle = style;
    item.mDashed = style == 1 || style == 2;
    item.mStartFree = startFree;
    item.mEndFree = endFree;
    return item;
}

// A label whose characters are 12 wide and height high, from (left, top).
inline void fillLabel(AtomItem& atom, const std::string& text, int left, int top, int height = 16, int code = 7)
{
    atom.mLabel = text;
    atom.mAtomCode = code;
    atom.mIsLabel = true;
    atom.mCharacterBoxes.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        BasicBox<int> box;
        box.xMin = left + 12 * static_cast<int>(i);
        box.xMax = box.xMin + 11;
        box.yMin = top;
        box.yMax = top + height - 1;
        atom.mCharacterBoxes.push_back(box);
    }
    // The first and last character boxes span the label: NH from left 100 gives 100..111 and
    // 112..123, together 100..123. The text must not be empty, since front() and back() need an
    // element.
    atom.mBox = atom.mCharacterBoxes.front() + atom.mCharacterBoxes.back();
}

inline AtomItem& addLabel(AtomItemStore& store, const std::string& text, int left, int top, int height = 16,
                          int code = 7)
{
    AtomItem& atom = store.create();
    fillLabel(atom, text, left, top, height, code);
    return atom;
}

inline AtomItem label(const std::string& text, int left, int top, int height = 16, int id = 0)
{
    AtomItem atom;
    atom.setId(id);
    fillLabel(atom, text, left, top, height);
    return atom;
}

// Fresh page statics with the given character size, and a holder on the
// test's own store; both torn down afterwards.
class ItemStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setCharacterSize(20);
        CtItemStoreHolderFactory::create()->setCtItemStore(&mStore);
    }
    void TearDown() override
    {
        // The holder points at mStore, so it goes while the store still exists.
        CtItemStoreHolderFactory::destroy();
        MetricsMetaData<float>::reset(-1);
    }
    static void setCharacterSize(float size)
    {
        // Tolerances are kept after their first read, so old ones are dropped before the new size
        // is set.
        MetricsMetaData<float>::reset(-1);
        MetricsMetaData<float>::mAtomItemAvgCharacterSize = size;
    }

    CtItemStore mStore;
};

} // namespace CtBuildersTest
