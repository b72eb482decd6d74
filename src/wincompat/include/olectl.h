#pragma once

// Picture objects from GDI handles. PICTDESC keeps the published fields;
// with 64-bit handles it is 24 bytes here (20 on 32-bit Windows), and
// cbSizeofstruct must be sizeof(PICTDESC).

#include <ocidl.h>

#define PICTYPE_UNINITIALIZED (-1)
#define PICTYPE_NONE 0
#define PICTYPE_BITMAP 1
#define PICTYPE_METAFILE 2
#define PICTYPE_ICON 3
#define PICTYPE_ENHMETAFILE 4

typedef struct tagPICTDESC {
    UINT cbSizeofstruct;
    UINT picType;
    union {
        struct {
            HBITMAP hbitmap;
            HPALETTE hpal;
        } bmp;
        struct {
            HMETAFILE hmeta;
            int xExt;
            int yExt;
        } wmf;
        struct {
            HICON hicon;
        } icon;
        struct {
            HENHMETAFILE hemf;
        } emf;
    };
} PICTDESC, *LPPICTDESC;

// Only PICTYPE_BITMAP pictures are made; an owning picture deletes its
// bitmap with its last Release.
HRESULT OleCreatePictureIndirect(LPPICTDESC description, REFIID riid, BOOL own, LPVOID* picture);
