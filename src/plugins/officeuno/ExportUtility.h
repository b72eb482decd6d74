#pragma once

#include <com/sun/star/io/XInputStream.hpp>
#include <com/sun/star/io/XSequenceOutputStream.hpp>

#include <sstream>
#include <string>

namespace Plugins {
namespace OpenOffice {
namespace Engine {
namespace Implementation {

// Copies an office input stream into a string stream, with settings for the
// next copy only: bytes to skip, non-printable bytes dropped, everything
// before the first front pattern and after the last end pattern cut (both
// patterns kept). The settings are process-wide: one copy at a time.
class ExportUtility {
public:
    static void exportInputStream(const com::sun::star::uno::Reference<com::sun::star::io::XInputStream>& in,
                                  std::stringstream& out);
    static void
    exportSequenceOutputStream(const com::sun::star::uno::Reference<com::sun::star::io::XSequenceOutputStream>& in,
                               std::stringstream& out);
    static void clear();

    // Applies the settings but the skip to bytes already read, as one text.
    static void filter(std::string& text);

    static int mBytesToSkip;
    static bool mRemoveNonprintableCharacters;
    static std::string mFrontPattern;
    static std::string mEndPattern;

    // The size of one read.
    static constexpr int ChunkSize = 4069;
};

} // namespace Implementation
} // namespace Engine
} // namespace OpenOffice
} // namespace Plugins
