/*
 * Checks that DecodeFilterChain applies decoders in the listed order, matches names exactly, and
 * passes unknown filters over. The predictor test shows that Flate predictor parameters reach the
 * row decoder and that bad parameters escape as an exception instead of empty output.
 */
#include "pdf/file/filters/filter_chain.h"

#include <gtest/gtest.h>

#include "pdf/file/filters/flate.h"

namespace pdf {
namespace {

// Default parameters give Predictor 1, so FlateDecode steps built this way inflate without a
// predictor.
TPDFFilterStep Step(const char* name) {
    return {name, {}};
}

TEST(FilterChain, RunsDecodersInOrderAndPassesOthersOver) {
    const std::string text = "BT /F1 12 Tf (Hello) Tj ET";
    const std::string packed = FlateCompressString(text);
    // Hex-encodes the compressed bytes in lowercase and ends them with '>', with no leading '<',
    // since the chain adds the opening bracket itself.
    std::string hex;
    for (unsigned char c : packed) {
        static const char* digits = "0123456789abcdef";
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    hex += ">";
    struct Case {
        const char* what;
        std::string data;
        std::vector<TPDFFilterStep> steps;
        std::string expected;
    } cases[] = {
        {"no filter", text, {}, text},
        {"flate then an image filter", packed, {Step("FlateDecode"), Step("DCTDecode")}, text},
        {"short name Fl", packed, {Step("Fl")}, text},
        {"names compare exactly", packed, {Step("flatedecode")}, packed},
        {"hex then flate", hex, {Step("ASCIIHexDecode"), Step("FlateDecode")}, text},
        {"hex ends at its >", "41 42>4344", {Step("ASCIIHexDecode")}, "AB"},
        {"run length",
         std::string("\x01"
                     "ab"
                     "\xFD"
                     "c"
                     "\x80",
                     6),
         {Step("RL")},
         "abcccc"},
        {"ascii85", "z~>", {Step("A85")}, std::string(4, '\0')},
        {"crypt passes over", text, {Step("Crypt")}, text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecodeFilterChain(c.data, c.steps), c.expected);
    }
}

TEST(FilterChain, FlatePredictorParameters) {
    // PNG Up rows of 4 bytes, as in a cross-reference stream with /Predictor 12 /Columns 4.
    const std::string rows("\x02\x01\x00\x10\x00\x02\x00\x00\x05\x00", 10);
    TPDFFilterStep flate = Step("FlateDecode");
    flate.Parms.Predictor = 12;
    flate.Parms.Columns = 4;
    // Both rows use tag 2 (Up): the first adds a zero row and stays 01 00 10 00, the second adds
    // that row to 00 00 05 00 and gives 01 00 15 00.
    EXPECT_EQ(DecodeFilterChain(FlateCompressString(rows), {flate}),
              std::string("\x01\x00\x10\x00\x01\x00\x15\x00", 8));
    // A single tag-0 row with two bytes is completed with zeros up to the four columns.
    EXPECT_EQ(DecodeFilterChain(FlateCompressString(std::string("\x00\x41\x42", 3)), {flate}),
              std::string("\x41\x42\x00\x00", 4));
    flate.Parms.Columns = 0;
    // Columns 0 describes no row, so the predictor throws and the chain lets it through.
    EXPECT_THROW(DecodeFilterChain(FlateCompressString(rows), {flate}), EPDFFilterError);
}

}  // namespace
}  // namespace pdf
