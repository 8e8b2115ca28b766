#pragma once

// The lenient PDF object parser (TPDFStructure::ParseObjectAt) and the number readers that
// other parts of the engine use on their own.

#include <string_view>

#include "pdf/file/base/pdf_syntax.h"

namespace pdf {

// Trimmed of 0-32 at both ends: only "0123456789.-", at most one ".", a "-" only first.
bool IsPDFNumber(std::string_view text);
// The value of a plain decimal number ("." as the point whatever the locale); 0 when the text
// is not a number. Fraction digits after the ninth are ignored.
void PDFParseReal(std::string_view text, double& value);
double PDFStrToFloat(std::string_view text);
// Mantissa "E" exponent; 0 without an "E". A result that does not fit a double reads as 0,
// like every other malformed number.
double PDFParseExponent(std::string_view text);

}  // namespace pdf
