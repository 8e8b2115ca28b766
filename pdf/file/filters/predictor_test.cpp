/*
 * Table-driven tests of UndoPredictor and PaethPredict. Parms builds the four parameters, and
 * Bytes builds byte strings. Each decoding case must produce exact output bytes, and a second
 * table lists parameter sets that must throw EPDFFilterError.
 */
#include "pdf/file/filters/predictor.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "pdf/file/filters/filter_common.h"

namespace pdf {
namespace {

// Each int is cast to char, so values from 0 to 255 give those exact bytes.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) {
        s.push_back(static_cast<char>(v));
    }
    return s;
}

TPDFPredictorParms Parms(int predictor, int colors, int bpc, int columns) {
    TPDFPredictorParms p;
    p.Predictor = predictor;
    p.Colors = colors;
    p.BitsPerComponent = bpc;
    p.Columns = columns;
    return p;
}

TEST(Predictor, PaethTiesGoToLeftThenAbove) {
    EXPECT_EQ(PaethPredict(10, 10, 10), 10);
    EXPECT_EQ(PaethPredict(10, 20, 10), 20);  // p = 20: above is exact
    EXPECT_EQ(PaethPredict(20, 10, 10), 20);  // p = 20: left is exact
    EXPECT_EQ(PaethPredict(12, 6, 10), 6);    // p = 8: above and upper-left tie
    EXPECT_EQ(PaethPredict(0, 0, 255), 0);
    EXPECT_EQ(PaethPredict(100, 50, 150), 50);  // p = 0: above is closest
    EXPECT_EQ(PaethPredict(5, 9, 7), 7);        // p = 7: upper-left is exact
}

struct Case {
    const char* name;
    TPDFPredictorParms parms;
    std::string input;
    std::string expected;
};

TEST(Predictor, UndoesRows) {
    // In "png average" the second row decodes to 1 + (0 + 10) / 2 = 6, then 1 + (6 + 20) / 2 = 14.
    // In "png paeth" it gives 1 + 10 = 11, then p = 11 + 20 - 10 = 21 is nearest to above 20,
    // giving 21. In "tiff 1-bit" a running sum of eight 1 bits modulo 2 alternates 1,0,… giving
    // 0xAA.
    const Case cases[] = {
        {"png none, sub, up", Parms(12, 1, 8, 3), Bytes({0, 1, 2, 3, 1, 1, 1, 1, 2, 1, 1, 1}),
         Bytes({1, 2, 3, 1, 2, 3, 2, 3, 4})},
        {"png up in the first row adds nothing", Parms(10, 1, 8, 2), Bytes({2, 5, 6}), Bytes({5, 6})},
        {"png average", Parms(11, 1, 8, 2), Bytes({0, 10, 20, 3, 1, 1}), Bytes({10, 20, 6, 14})},
        {"png paeth", Parms(15, 1, 8, 2), Bytes({0, 10, 20, 4, 1, 1}), Bytes({10, 20, 11, 21})},
        {"png additions wrap", Parms(12, 1, 8, 2), Bytes({1, 200, 100}), Bytes({200, 44})},
        {"png unknown type leaves the row", Parms(12, 1, 8, 2), Bytes({9, 7, 8}), Bytes({7, 8})},
        {"png short last row is completed with zeros", Parms(12, 1, 8, 3), Bytes({0, 1, 2, 3, 0, 4}),
         Bytes({1, 2, 3, 4, 0, 0})},
        {"png 4-bit RGB uses two bytes per pixel", Parms(15, 3, 4, 2), Bytes({1, 0x12, 0x34, 0x56}),
         Bytes({0x12, 0x34, 0x68})},
        {"png 16-bit gray uses two bytes per pixel", Parms(12, 1, 16, 2), Bytes({1, 1, 2, 3, 4}),
         Bytes({1, 2, 4, 6})},
        {"tiff 1-bit running sum", Parms(2, 1, 1, 8), Bytes({0xFF}), Bytes({0xAA})},
        {"tiff 2-bit", Parms(2, 1, 2, 4), Bytes({0x55}), Bytes({0x6C})},  // 1,1,1,1 -> 1,2,3,0
        {"tiff 4-bit two colours", Parms(2, 2, 4, 2), Bytes({0x12, 0x11}), Bytes({0x12, 0x23})},
        {"tiff 8-bit RGB restarts every row", Parms(2, 3, 8, 2), Bytes({1, 2, 3, 1, 1, 1, 5, 5, 5, 1, 1, 1}),
         Bytes({1, 2, 3, 2, 3, 4, 5, 5, 5, 6, 6, 6})},
        {"tiff 16-bit carries into the high byte", Parms(2, 1, 16, 2), Bytes({0x00, 0xFF, 0x00, 0x01}),
         Bytes({0x00, 0xFF, 0x01, 0x00})},
        {"tiff short last row goes as far as its bytes", Parms(2, 1, 8, 3), Bytes({1, 1, 1, 2, 1}),
         Bytes({1, 2, 3, 2, 3})},
        {"tiff data shorter than a row", Parms(2, 1, 8, 4), Bytes({5, 1}), Bytes({5, 6})},
        {"png data shorter than a row", Parms(12, 1, 8, 4), Bytes({0, 0x41, 0x42}),
         Bytes({0x41, 0x42, 0, 0})},
        {"png type byte alone", Parms(12, 1, 8, 2), Bytes({0}), Bytes({0, 0})},
        {"predictor 1 leaves data", Parms(1, 0, 0, 0), Bytes({1, 2}), Bytes({1, 2})},
        {"predictor 5 leaves data", Parms(5, 1, 8, 1), Bytes({1, 2}), Bytes({1, 2})},
        {"empty data", Parms(12, 1, 8, 1), "", ""},
    };
    // SCOPED_TRACE attaches the case name to any failure inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UndoPredictor(c.input, c.parms), c.expected);
    }
}

TEST(Predictor, RejectsParametersThatCannotDescribeARow) {
    // Non-empty on purpose: empty input returns before the parameters are checked.
    const std::string data(64, '\x01');
    const int kMax = std::numeric_limits<std::int32_t>::max();
    // Colors 1000 and kMax exceed the 256 limit. Parms(2, 256, 16, kMax) and Parms(12, 1, 8, 1 <<
    // 25) pass the field checks but give rows longer than 2^24 bytes.
    const TPDFPredictorParms bad[] = {
        Parms(12, 0, 8, 4),      Parms(12, -3, 8, 4),      Parms(2, 1, 0, 4),        Parms(2, 1, 3, 4),
        Parms(12, 1, 32, 4),     Parms(12, 1, 8, 0),       Parms(2, 1, 8, -1),       Parms(12, 1000, 8, 1),
        Parms(2, 256, 16, kMax), Parms(12, kMax, 8, kMax), Parms(12, 1, 8, 1 << 25),
    };
    for (const TPDFPredictorParms& p : bad) {
        SCOPED_TRACE(testing::Message()
                     << p.Predictor << " " << p.Colors << " " << p.BitsPerComponent << " " << p.Columns);
        EXPECT_THROW(UndoPredictor(data, p), EPDFFilterError);
    }
}

}  // namespace
}  // namespace pdf
