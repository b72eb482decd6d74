#pragma once

namespace Talvo {
namespace Io {

// Formats a run can write; 0 to 7 equal IO::MolCTStreamFormatEnum.
enum ExportFormatEnum : int {
    ExportSdf = 0,
    ExportMol = 1,
    ExportRg = 2,
    ExportCdx = 3,
    ExportInchi = 4,
    ExportSkc = 5,
    ExportQln = 6,
    ExportCml = 7,
    ExportXml = 8,
    ExportTxt = 9,
    ExportPs = 10
};

// "sdf", "mol", ...; above 10 "xml", below 0 "mol".
const char* getExportFormatName(int format);

} // namespace Io
} // namespace Talvo
