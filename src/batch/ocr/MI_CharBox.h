#pragma once

// The page structure of the character recogniser: character boxes, the
// pieces of cut boxes, text lines and regions. Boxes use inclusive page
// pixel extents, y downwards.

#include <cstdint>

#include "batch/geometry/BasicBox.h"
#include "batch/ocr/CharFilter.h"

class CCX;
struct KESTO_box_node;

// One piece cut out of a touching-character box. The leading fields match
// those of MI_CharBox, so neighbour rules read both alike.
struct MI_SubCharBox {
    unsigned short top = 0;
    unsigned short bottom = 0;
    unsigned short left = 0;
    unsigned short right = 0;
    signed char pos_in_line = 0; // position class, later the style code
    float steep = 0;
    unsigned char ch = 0;
    CharFilter filter;
    short font_size = 0;
    MI_SubCharBox* next = nullptr; // the next piece to the right; owned by the chain
};

struct MI_CharBox {
    unsigned short top = 0;
    unsigned short bottom = 0;
    unsigned short left = 0;
    unsigned short right = 0;
    signed char pos_in_line = 0; // position class, later the style code
    float steep = 0;             // -0.5 marks a box merged into its neighbour
    unsigned char ch = 0;        // 0: cut into pieces; ' ': absorbed by a neighbour
    CharFilter filter;
    short font_size = 0;
    CCX* ccx = nullptr; // not owned
    // A text region's layout word node, or a graphical region's word number
    // (see wordNumber); compared for identity by the page strings.
    const void* word = nullptr;
    short region = 0;
    int joined = 0;          // next member of a group, -1 at its end, 0 ungrouped
    signed char cont = 0;    // contours; 0 a dense blob, 9 a group member
    float bold = 0;          // stroke width
    MI_SubCharBox* pieces = nullptr; // owned; freed by dispose_SubCharBoxes
};

// Group members carry this contour count.
const signed char GroupMemberCont = 9;

struct MI_LineBox {
    unsigned short first_ind = 0;
    unsigned short last_ind = 0;
    unsigned short top = 0;
    unsigned short bottom = 0;
    unsigned short left = 0;
    unsigned short right = 0;
    unsigned short mean_line = 0;
    unsigned short base_line = 0;
    unsigned short cap_line = 30000; // 30000: no capital found
    short region = 0;                // wide enough for every region index
};

struct MI_RegionBox {
    unsigned short last_ind = 0;
    BasicBox<int> box;
    signed char type = 0; // 0 text region, 1 graphical region
};

// A text box's word node; null in graphical regions.
inline const KESTO_box_node* wordNode(const MI_CharBox& box)
{
    return static_cast<const KESTO_box_node*>(box.word);
}
// A graphical box's word number, 0 for none yet.
inline std::uintptr_t wordNumber(const MI_CharBox& box)
{
    return reinterpret_cast<std::uintptr_t>(box.word);
}
inline void setWordNumber(MI_CharBox& box, std::uintptr_t number)
{
    box.word = reinterpret_cast<const void*>(number);
}

// Frees the piece chains of the first n boxes and clears their pieces.
void dispose_SubCharBoxes(MI_CharBox* boxes, int n);
void dispose_SubCharBoxes(MI_SubCharBox* first);

// Line and font configuration of one character code (0..126).
struct MI_Char_Info {
    signed char top_ref = 0;
    signed char bottom_ref = 0;
};
struct Font_Info {
    float slant_limit = -0.15f;
    float width_limit = 3.0f;
};
const int CharInfoCount = 127;
