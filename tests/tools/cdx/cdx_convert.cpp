// Converts one structure between formats through the translator; test use only.
// Usage: cdx_convert FROM TO <input >output, FROM and TO as short format names
// ("mol", "cdx", ...). Exit status 0 on success, 1 when the translation fails,
// 2 for bad arguments.
#include <cstdio>
#include <iostream>

#include "molgraph/formats/MolCTStreamFormat.h"
#include "molgraph/io/MolCTSettings.h"
#include "molgraph/io/UniversalTranslator.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: cdx_convert FROM TO <input >output\n";
        return 2;
    }
    const IO::MolCTStreamFormatEnum from = IO::MolCTStreamFormatInfo::getFormatFromShortName(argv[1]);
    const IO::MolCTStreamFormatEnum to = IO::MolCTStreamFormatInfo::getFormatFromShortName(argv[2]);
    if (from == IO::UnknownFormat || to == IO::UnknownFormat) {
        std::cerr << "cdx_convert: unknown format\n";
        return 2;
    }
    std::ios::sync_with_stdio(false);
    bool ok = false;
    {
        IO::UniversalTranslator translator;
        translator.setInStream(std::cin);
        translator.setOutStream(std::cout);
        ok = translator.translate(from, to);
        std::cout.flush();
        ok = ok && std::cout.good();
    }
    CT::Configurations::MolCTSettings::shutdown();
    if (!ok)
        std::cerr << "cdx_convert: translation failed\n";
    return ok ? 0 : 1;
}
