// Writes a structure in another format with the program's own writers:
// the payloads of the embedded chemical objects of the office fixtures.
//
//     office-payload <cdx|skc|qln> < input.mol > output

#include "molgraph/formats/MolCTStreamFormat.h"
#include "molgraph/io/UniversalTranslator.h"

#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: office-payload <cdx|skc|qln> < input.mol > output\n";
        return 2;
    }
    const IO::MolCTStreamFormatEnum format = IO::MolCTStreamFormatInfo::getFormatFromShortName(argv[1]);
    if (format != IO::CdxFormat && format != IO::SkcFormat && format != IO::QlnFormat) {
        std::cerr << "office-payload: unknown format '" << argv[1] << "'\n";
        return 2;
    }
    std::ostringstream written;
    IO::UniversalTranslator translator;
    translator.setInStream(std::cin);
    translator.setOutStream(written);
    translator.setProgramName("office-payload");
    if (!translator.translate(IO::MolFormat, format)) {
        std::cerr << "office-payload: the molfile could not be translated\n";
        return 1;
    }
    std::cout << written.str();
    return std::cout.flush() ? 0 : 1;
}
