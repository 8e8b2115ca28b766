#include <gtest/gtest.h>

#include <limits>

#include "pdf/document/painter.h"

namespace pdf {
namespace {

TEST(PainterNumber, FourDecimalsHalfToEvenTrimmed) {
    struct Case {
        double value;
        int precision;
        const char* text;
    } cases[] = {
        {10, 4, "10"},
        {0.1, 4, "0.1"},
        {12.34567, 4, "12.3457"},
        {-0.00001, 4, "0"},
        {0, 4, "0"},
        {-0.0, 4, "0"},
        {1.5, 0, "2"},
        {2.5, 0, "2"},      // ties go to the even neighbour
        {0.00005, 4, "0"},  // tie on the decimal value, not on its binary neighbour
        {0.00015, 4, "0.0002"},
        {1.00005, 4, "1"},
        {1.00015, 4, "1.0002"},
        {-2.34565, 4, "-2.3456"},
        {0.99995, 4, "1"},
        {99999.99999, 4, "100000"},
        {0.1, 0, "0"},
        {612, 4, "612"},
        {-612.5, 4, "-612.5"},
        {1e-9, 4, "0"},
        {123456789012.0, 4, "123456789012"},
        // Beyond the 64-bit integer range (a rectangle from one end of it to the other).
        {18446744073709551616.0, 4, "9223372036854775807"},
        {-9223372036854775808.0, 4, "-9223372036854775808"},
        {std::numeric_limits<double>::infinity(), 4, "0"},
        {std::numeric_limits<double>::quiet_NaN(), 4, "0"},
    };
    // Every number operand is written in this form followed by one blank.
    for (const auto& c : cases) {
        TPDFPainter painter;
        painter.SetPrecision(c.precision);
        painter.WriteNumber(c.value);
        EXPECT_EQ(painter.GetContent(), std::string(c.text) + " \n") << c.value << " p" << c.precision;
    }
}

}  // namespace
}  // namespace pdf
