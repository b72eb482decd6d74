/*
 * Turns UNO texts, numbers and lengths into plain C++ values; the functions are independent and
 * share no state.
 */
#include "plugins/officeuno/UnoValues.h"

#include <rtl/string.hxx>

#include <cstdint>

namespace Plugins {
namespace OpenOffice {
namespace Utility {

std::string toAscii(const rtl::OUString& text)
{
    const rtl::OString bytes = rtl::OUStringToOString(text, RTL_TEXTENCODING_ASCII_US);
    // Passing the length keeps a zero character inside the text from cutting the string short.
    return std::string(bytes.getStr(), static_cast<size_t>(bytes.getLength()));
}

bool getInteger(const com::sun::star::uno::Any& value, int& result)
{
    // The type class must match the cast, since getValue() returns an untyped pointer. On false,
    // result keeps what the caller had in it.
    switch (value.getValueTypeClass()) {
    case com::sun::star::uno::TypeClass_BYTE:
        result = *static_cast<const sal_Int8*>(value.getValue());
        return true;
    case com::sun::star::uno::TypeClass_SHORT:
        result = *static_cast<const sal_Int16*>(value.getValue());
        return true;
    case com::sun::star::uno::TypeClass_UNSIGNED_SHORT:
        result = *static_cast<const sal_uInt16*>(value.getValue());
        return true;
    case com::sun::star::uno::TypeClass_LONG:
        result = *static_cast<const sal_Int32*>(value.getValue());
        return true;
    case com::sun::star::uno::TypeClass_UNSIGNED_LONG:
        result = static_cast<int>(*static_cast<const sal_uInt32*>(value.getValue()));
        return true;
    default:
        return false;
    }
}

// An inch is 2540 hundredths of a millimetre or 72 points, so 1000 gives 72000 / 2540 = 28 and
// -1000 gives -28.
int hundredthsMillimetreToPoints(int value)
{
    // In 64 bits: a huge length must not overflow on its way to points.
    return static_cast<int>(static_cast<int64_t>(value) * 72 / 2540);
}

} // namespace Utility
} // namespace OpenOffice
} // namespace Plugins
