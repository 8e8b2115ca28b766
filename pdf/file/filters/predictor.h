// The PNG and TIFF predictors that Flate and LZW streams may carry (/DecodeParms /Predictor).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pdf {

// The four predictor parameters of a stream, in the order the Flate and LZW filters read them.
struct TPDFPredictorParms {
    std::int32_t Predictor = 1;
    std::int32_t Colors = 1;
    std::int32_t BitsPerComponent = 8;
    std::int32_t Columns = 1;
};
using TPDFFlateParms = TPDFPredictorParms;
using TPDFLZWParms = TPDFPredictorParms;

// The PNG Paeth predictor: of left (a), above (b) and upper-left (c), the one closest to a + b - c,
// ties going to left, then above.
std::uint8_t PaethPredict(std::uint8_t left, std::uint8_t above, std::uint8_t upper_left);

// Undoes the predictor on decoded stream data. Predictor 2 is the TIFF rule, 10 and above the PNG
// filters (one filter-type byte before each row); below 2 and 3 to 9 leave the data unchanged. A short
// last row is completed with zero bytes. Throws EPDFFilterError when Colors, BitsPerComponent or
// Columns cannot describe a row (zero, negative, unsupported depth, or a row longer than the data).
std::string UndoPredictor(std::string_view data, const TPDFPredictorParms& parms);

}  // namespace pdf
