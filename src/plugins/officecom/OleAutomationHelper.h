#pragma once

#include <initializer_list>
#include <string>
#include <windows.h>

namespace Plugins {
namespace MsOffice {
namespace Utility {

// The one gateway for late-bound calls into Word. Member names are wide
// literals, OLESTR("Documents"). Getters hand out interface pointers with
// one reference and buffers made with new[]; nothing throws or prints.
class OleAutomationHelper {
public:
    // The arguments reach Invoke in the order given, and Invoke takes the
    // member's last parameter first: pass the last parameter first.
    static HRESULT automateOle(unsigned short flags, VARIANT* result, IDispatch* object, const OLECHAR* name,
                               std::initializer_list<VARIANT> arguments = {});

    static VARIANT getIntVariant(int value);
    static VARIANT getBoolVariant(bool value);
    static VARIANT getOptionalVariant();
    // VT_BSTR, freed by the caller with SysFreeString; VT_ERROR when the
    // text cannot be converted.
    static VARIANT getStringVariant(const std::string& text);

    static int getIntProperty(IDispatch* object, const OLECHAR* name);
    static int getIntProperty(IDispatch* object, const OLECHAR* name, int argument);
    static IDispatch* getDispatchProperty(IDispatch* object, const OLECHAR* name);
    static IDispatch* getDispatchItem(IDispatch* object, int index);
    // length counts the terminating zero byte.
    static char* getCharacterStringProperty(IDispatch* object, const OLECHAR* name, unsigned long& length);
    static std::string getStringProperty(IDispatch* object, const OLECHAR* name);
    static unsigned char* getBufferProperty(IDispatch* object, const OLECHAR* name, unsigned long& size);
    static bool callMethod(IDispatch* object, const OLECHAR* name);
    static bool callMethod(IDispatch* object, const OLECHAR* name, const long& argument);
    static bool setIntProperty(IDispatch* object, const OLECHAR* name, int value);
    static bool setStringProperty(IDispatch* object, const OLECHAR* name, const std::string& value);

private:
    static int getIntValue(VARIANT& value);
};

// Narrow strings are in the process code page.
class StringUtility {
public:
    // out receives a new[] wide string, or null when text cannot be converted.
    static void asciiToWideChar(const char* text, OLECHAR*& out);
    // A new[] narrow string, or null; length counts the terminating zero.
    static char* wideCharToAscii(const OLECHAR* text, unsigned long& length);
};

} // namespace Utility

namespace Component {

class ComponentCloser {
public:
    // Closes without saving and releases the document; a document whose
    // "Close" fails keeps its reference.
    static bool close(IDispatch* document);
};

} // namespace Component
} // namespace MsOffice
} // namespace Plugins
