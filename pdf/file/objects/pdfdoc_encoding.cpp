/*
 * Finds the PDFDocEncoding byte that decodes to a UTF-16 value, trying the byte equal to the
 * code's low eight bits before scanning all 256 entries.
 */
#include "pdf/file/objects/pdfdoc_encoding.h"

namespace pdf {

int PDFDocEncodingIndexOf(char16_t code) {
    const int direct = code & 0xFF;
    if (kPDFDocEncoding[static_cast<std::size_t>(direct)] == code) {
        return direct;
    }
    for (int b = 0; b < 256; ++b) {
        if (kPDFDocEncoding[static_cast<std::size_t>(b)] == code) {
            return b;
        }
    }
    return -1;
}

}  // namespace pdf
