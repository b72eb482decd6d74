#pragma once

#include <com/sun/star/uno/Any.hxx>
#include <rtl/ustring.hxx>

#include <string>

namespace Plugins {
namespace OpenOffice {
namespace Utility {

// A UNO text in 8-bit ASCII, for messages.
std::string toAscii(const rtl::OUString& text);

// The value when it is an 8-, 16- or 32-bit integer; false for any other type.
bool getInteger(const com::sun::star::uno::Any& value, int& result);

// Hundredths of a millimetre to points, truncated toward zero.
int hundredthsMillimetreToPoints(int value);

} // namespace Utility
} // namespace OpenOffice
} // namespace Plugins
