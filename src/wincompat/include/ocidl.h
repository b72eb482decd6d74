#pragma once

// Pictures: a bitmap picture saves itself as a BMP file.

#include <objidl.h>
#include <wingdi.h>

extern const IID IID_IPicture;

typedef LONG OLE_XSIZE_HIMETRIC;
typedef LONG OLE_YSIZE_HIMETRIC;

struct IPicture : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Type(SHORT* type) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Width(OLE_XSIZE_HIMETRIC* width) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Height(OLE_YSIZE_HIMETRIC* height) = 0;
    // Writes a BMP file: BITMAPFILEHEADER, BITMAPINFOHEADER and the rows at
    // 24 bits a pixel, bottom-up, each padded to 4 bytes.
    virtual HRESULT STDMETHODCALLTYPE SaveAsFile(IStream* stream, BOOL saveMemCopy, LONG* written) = 0;

protected:
    ~IPicture() = default;
};
typedef IPicture* LPPICTURE;
