#pragma once

// Hand-made character boxes, layouts and recognition data for the
// recogniser tests.

#include <string>
#include <vector>

#include "batch/imageanalysis/RegionDetection.h"
#include "batch/ocr/MI_CharBox.h"
#include "batch/ocr/RecognitionData.h"

namespace ocrtest {

inline BasicBox<int> box(int x0, int y0, int x1, int y1)
{
    BasicBox<int> b;
    b.xMin = x0;
    b.yMin = y0;
    b.xMax = x1;
    b.yMax = y1;
    return b;
}

// A box of width x height pixels at (left, top).
inline MI_CharBox charBox(int left, int top, int width, int height, unsigned char ch = '@')
{
    MI_CharBox b;
    b.left = static_cast<unsigned short>(left);
    b.top = static_cast<unsigned short>(top);
    b.right = static_cast<unsigned short>(left + width - 1);
    b.bottom = static_cast<unsigned short>(top + height - 1);
    b.ch = ch;
    b.cont = 1;
    return b;
}

inline std::string dataPath(const char* name)
{
    return std::string(TALVO_SOURCE_DIR) + "/data/" + name;
}

// The recognition tables from the committed data files.
inline bool loadTables(Talvo::Utils::RecognitionTables& t)
{
    t.mCharAttributes.Init(96, 24);
    t.mSideFuncTypes.Init(32, 60);
    if (!t.mCharFilterSet.Load(dataPath("OCR_CharFilter.txt").c_str())
        || !t.mHelpFilterSet.Load(dataPath("OCR_CharFilter_help.txt").c_str())
        || !t.mLineFilterSet.Load(dataPath("OCR_CharFilter_line.txt").c_str())
        || !t.mCharAttributes.Load(dataPath("OCR_CharAttr.matrix").c_str())
        || !t.mSideFuncTypes.Load(dataPath("OCR_SideFuncTypes.matrix").c_str())
        || !t.mCharCompare.Load(dataPath("OCR_CharComp_times.matrix").c_str(),
                                dataPath("OCR_CharComp_helvetica.matrix").c_str())
        || !t.mCharRules.Load(dataPath("OCR_CharRules.txt").c_str()))
        return false;
    t.mSideFuncTypes.CalcMinDist_of_MatrixRows(t.mSideFuncMinDistances, Talvo::Utils::RecognitionTables::SideFuncTypeCount);
    return true;
}

// A layout tree of one page: blocks of lines of words of letters, each
// letter the exact box of one component. The lists hold what the page
// structure reads.
class TinyLayout {
public:
    TinyLayout() { mPage = mLayout.New_Node(nullptr, 0, 0, 6, box(0, 0, 4000, 4000), 0, 0); mLayout.setRoot(mPage); }

    KESTO_box_node* block(const BasicBox<int>& b, uint16_t kind = 4, bool listed = true)
    {
        if (listed)
            mLayout.textBlocks.push_back(b);
        return mLayout.New_Node(mPage, 0, 0, 3, b, kind, 0);
    }
    void graphic(const BasicBox<int>& b)
    {
        mLayout.graphicalRegions.push_back(b);
        KESTO_box_node* g = mLayout.New_Node(mPage, 0, 0, 3, b, 70, 0);
        KESTO_box_node* l = mLayout.New_Node(g, 0, 0, 2, b, 70, 0);
        mGraphicWord = mLayout.New_Node(l, 0, 0, 1, b, 70, 0);
    }
    KESTO_box_node* line(KESTO_box_node* parent, const BasicBox<int>& b)
    {
        return mLayout.New_Node(parent, 0, 0, 2, b, 2, 0);
    }
    KESTO_box_node* word(KESTO_box_node* parent, const BasicBox<int>& b)
    {
        return mLayout.New_Node(parent, 0, 0, 1, b, 1, 0);
    }
    void letter(KESTO_box_node* word, const BasicBox<int>& b) { mLayout.New_Node(word, 0, 0, 0, b, 0, 0); }
    // A letter of the last graphic's one word.
    void graphicLetter(const BasicBox<int>& b) { letter(mGraphicWord, b); }

    RegionDetection& layout() { return mLayout; }

private:
    RegionDetection mLayout;
    KESTO_box_node* mPage;
    KESTO_box_node* mGraphicWord = nullptr;
};

} // namespace ocrtest
