#pragma once

// One recognised character box of a bitmap page, as the page strings read
// it. The character recogniser owns the full record; these are the fields
// the strings next to drawings take from it.

struct MI_CharBox {
    unsigned short top;
    unsigned short bottom;
    unsigned short left;
    unsigned short right;
    unsigned char ch; // 0 or a blank: no character
    short font_size;
    const void* word; // the layout's word node; compared for identity only
    short region;
};
