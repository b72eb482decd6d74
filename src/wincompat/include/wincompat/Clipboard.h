#pragma once

// For tests and the scripted Word: put what a copy in an office program
// leaves on the clipboard, without opening it.

#include <string>
#include <utility>
#include <vector>
#include <windows.h>

namespace WinCompat {

// An embedded object as its server saves it: its class, the names that go
// into its "\1CompObj" stream, and its own streams by name (for example
// "CONTENTS" or "\1Ole10Native").
struct ClipboardObject {
    CLSID clsid = GUID_NULL;
    std::string userType;
    std::string progId;
    std::vector<std::pair<std::u16string, std::string>> streams;
};

// A picture as CF_BITMAP: width x height pixels as COLORREF, rows from the
// top.
struct ClipboardPicture {
    LONG width = 0;
    LONG height = 0;
    std::vector<COLORREF> pixels;
};

// Empties the clipboard, then puts the object (as "Embed Source") and the
// picture on it, each when given. False when another thread holds the
// clipboard open or the picture's pixels do not match its size.
bool copyToClipboard(const ClipboardObject* object, const ClipboardPicture* picture);

// The registered format of "Embed Source".
UINT embedSourceFormat();

} // namespace WinCompat
