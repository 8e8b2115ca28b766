#ifndef SELVANTO_PDF_FILE_OBJECTS_SERIALISER_H
#define SELVANTO_PDF_FILE_OBJECTS_SERIALISER_H

// Number-to-text routines shared by the object writers and the content painter. Each object's
// own text is written by its SaveTo (serialiser.cpp).

#include <cstdint>
#include <string>

namespace pdf {

// `value` with at most `decimals` decimals, "." as the point, no exponent, trailing zeros and
// a bare point removed; "0" for anything that rounds to zero. Rounding is half to even on the
// decimal form of the value at 15 significant digits, so 0.00015 gives "0.0002" although the
// nearest double lies just below the half. Values that are not finite give "0".
std::string FloatToPDFText(double value, int decimals);
// FloatToPDFText with zeros put in front up to `width` characters ("-" first when negative).
std::string FloatToPaddedText(double value, int width, int decimals);
// Decimal text with zeros in front up to `width` characters; a negative value gives `width` zeros.
std::string IntToZeroPadded(std::int64_t value, int width);

}  // namespace pdf

#endif
