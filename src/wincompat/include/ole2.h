#pragma once

#include <objbase.h>
#include <oleauto.h>
#include <oleidl.h>

// A single-threaded apartment for the calling thread, counted like
// CoInitializeEx.
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();

// The class of a storage, as its root entry's CLSID.
HRESULT WriteClassStg(LPSTORAGE storage, REFCLSID clsid);
HRESULT ReadClassStg(LPSTORAGE storage, CLSID* clsid);

// Writes the object's class into the storage, then has it save itself there.
HRESULT OleSave(LPPERSISTSTORAGE object, LPSTORAGE storage, BOOL sameAsLoad);

// An object made in the storage from a data object's "Embed Source": the
// storage gets the object's class, its "\1CompObj" stream and its own
// streams. Only OLERENDER_NONE is offered; the object answers IOleObject,
// IPersist and IPersistStorage.
HRESULT OleCreateFromData(LPDATAOBJECT data, REFIID riid, DWORD renderOption, LPFORMATETC format, LPOLECLIENTSITE site,
                          LPSTORAGE storage, LPVOID* object);

// A data object over what the clipboard holds now (see <wincompat/Clipboard.h>).
HRESULT OleGetClipboard(LPDATAOBJECT* data);
void ReleaseStgMedium(LPSTGMEDIUM medium);
