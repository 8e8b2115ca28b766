// Compares our formatting with the table that Free Pascal's SysUtils wrote
// (scripts/gen_format_golden.sh): every routine, both presets, many values and formats.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/format/date_time.h"
#include "platform/format/float_format.h"
#include "platform/format/test_settings.h"

namespace platform {
namespace {

struct Row {
    int line = 0;
    std::vector<std::string> fields;  // settings, routine, arguments..., result
};

// The table writes a tab inside a field as \t and a backslash as \\.
std::string Unescape(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 1 < field.size()) {
            ++i;
            out.push_back(field[i] == 't' ? '\t' : field[i]);
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = [] {
        std::vector<Row> out;
        std::ifstream in(SELVANTO_SOURCE_DIR "/platform/format/testdata/format_golden.tsv", std::ios::binary);
        std::string text;
        int line = 0;
        while (std::getline(in, text)) {
            ++line;
            Row row;
            row.line = line;
            std::stringstream fields(text);
            std::string field;
            while (std::getline(fields, field, '\t')) {
                row.fields.push_back(Unescape(field));
            }
            if (!text.empty() && text.back() == '\t') {
                row.fields.emplace_back();
            }
            out.push_back(std::move(row));
        }
        return out;
    }();
    return rows;
}

// The 80-bit extended value whose memory bytes are given as 20 hex digits.
long double Extended(const std::string& hex) {
    unsigned char bytes[sizeof(long double)] = {};
    for (std::size_t i = 0; i < 10 && 2 * i + 1 < hex.size(); ++i) {
        bytes[i] = static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    }
    long double value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

const FormatSettings& Settings(const std::string& name) {
    return name == "it" ? testing::Italian() : testing::Invariant();
}

FloatFormat FormatByName(const std::string& name) {
    static const std::map<std::string, FloatFormat> names = {{"ffGeneral", FloatFormat::General},
                                                             {"ffExponent", FloatFormat::Exponent},
                                                             {"ffFixed", FloatFormat::Fixed},
                                                             {"ffNumber", FloatFormat::Number},
                                                             {"ffCurrency", FloatFormat::Currency}};
    return names.at(name);
}

std::string Guarded(const std::function<std::string()>& run) {
    try {
        return run();
    } catch (const ConversionError&) {
        return "#ERROR";
    }
}

// Where the library is plainly wrong we write the sound text instead, and the table's text is
// not the reference:
// - FormatFloat of an infinity or NaN writes digits of the raw exponent ("0.00E+32766") or a
//   zero; we write "+Inf", "-Inf" or "Nan" as FloatToStr does.
// - FormatDateTime of a value that rounds up to the next midnight shows the next day's date with
//   the previous day's weekday ("Monday, 01 March 2016"); we name the day shown.
bool Deviates(const Row& row) {
    const std::string& routine = row.fields[1];
    if (routine == "FormatFloat") {
        return !std::isfinite(Extended(row.fields[2]));
    }
    if (routine == "FormatDateTime") {
        const DateTime value = static_cast<DateTime>(Extended(row.fields[2]));
        const bool carried = std::floor(value) != std::floor(value + 0.5 / 86400000.0);
        return carried && row.fields[3].find("ddd") != std::string::npos;
    }
    return false;
}

// Runs `compute` on every row of the routine and reports the rows that differ.
void CheckRoutine(const std::string& routine,
                  const std::function<std::string(const Row&, const FormatSettings&)>& compute) {
    // SELVANTO_GOLDEN_ALL=1 lists every differing row instead of the first 40.
    const int shown = std::getenv("SELVANTO_GOLDEN_ALL") != nullptr ? 1 << 30 : 40;
    int checked = 0;
    int failures = 0;
    for (const Row& row : Rows()) {
        if (row.fields.size() < 3 || row.fields[1] != routine || Deviates(row)) {
            continue;
        }
        ++checked;
        const std::string expected = row.fields.back();
        const std::string actual = compute(row, Settings(row.fields[0]));
        if (actual != expected && ++failures <= shown) {
            std::string arguments;
            for (std::size_t i = 2; i + 1 < row.fields.size(); ++i) {
                arguments += " [" + row.fields[i] + "]";
            }
            ADD_FAILURE() << "line " << row.line << ": " << row.fields[0] << " " << routine << arguments
                          << "\n  expected [" << expected << "]\n  actual   [" << actual << "]";
        }
    }
    EXPECT_GT(checked, 0) << "no rows for " << routine;
    EXPECT_EQ(failures, 0) << routine << ": " << failures << " of " << checked << " rows differ";
}

TEST(GoldenTable, FloatToStr) {
    CheckRoutine("FloatToStr", [](const Row& row, const FormatSettings& s) {
        return FloatToStr(Extended(row.fields[2]), s);
    });
}

TEST(GoldenTable, FloatToStrF) {
    CheckRoutine("FloatToStrF", [](const Row& row, const FormatSettings& s) {
        return FloatToStrF(Extended(row.fields[2]), FormatByName(row.fields[3]), std::stoi(row.fields[4]),
                           std::stoi(row.fields[5]), s);
    });
}

TEST(GoldenTable, FormatFloat) {
    CheckRoutine("FormatFloat", [](const Row& row, const FormatSettings& s) {
        return Guarded([&] { return FormatFloat(row.fields[3], Extended(row.fields[2]), s); });
    });
}

TEST(GoldenTable, FormatDateTime) {
    CheckRoutine("FormatDateTime", [](const Row& row, const FormatSettings& s) {
        return Guarded(
            [&] { return FormatDateTime(row.fields[3], static_cast<DateTime>(Extended(row.fields[2])), s); });
    });
}

TEST(GoldenTable, DateAndTimeToStr) {
    for (const char* routine : {"DateToStr", "TimeToStr", "DateTimeToStr"}) {
        CheckRoutine(routine, [routine](const Row& row, const FormatSettings& s) {
            const DateTime value = static_cast<DateTime>(Extended(row.fields[2]));
            if (std::strcmp(routine, "DateToStr") == 0) {
                return DateToStr(value, s);
            }
            if (std::strcmp(routine, "TimeToStr") == 0) {
                return TimeToStr(value, s);
            }
            return DateTimeToStr(value, s);
        });
    }
}

// Parsing rows hold the text, whether it was accepted and the value. Free Pascal's own reader is
// not correctly rounded in the last bits of the extended type, so values agree to 1e-18.
bool SameValue(long double a, long double b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    if (std::isinf(a) || std::isinf(b)) {
        return a == b;
    }
    return std::fabs(a - b) <= 1e-18L * std::max(std::fabs(a), std::fabs(b));
}

TEST(GoldenTable, DeviationsAreSound) {
    const FormatSettings& s = FormatSettings::Invariant();
    EXPECT_EQ(FormatFloat("0.00", HUGE_VALL, s), "+Inf");
    EXPECT_EQ(FormatFloat("#,##0.00E+00", -HUGE_VALL, s), "-Inf");
    EXPECT_EQ(FormatFloat("0", std::nanl(""), s), "Nan");
    // 29 February 2016 a nanosecond before midnight is shown as Tuesday, 1 March.
    EXPECT_EQ(FormatDateTime("dddd dd/mm/yyyy hh:nn", 42429.99999999999, s), "Tuesday 01/03/2016 00:00");
}

TEST(GoldenTable, TryStrToFloat) {
    int checked = 0;
    for (const Row& row : Rows()) {
        if (row.fields[1] != "TryStrToFloat") {
            continue;
        }
        ASSERT_EQ(row.fields.size(), 5u) << "line " << row.line;
        ++checked;
        long double value = 0;
        const bool ok = TryStrToFloat(row.fields[2], value, Settings(row.fields[0]));
        EXPECT_EQ(ok, row.fields[3] == "1") << "line " << row.line << ": [" << row.fields[2] << "]";
        if (ok && row.fields[3] == "1") {
            EXPECT_TRUE(SameValue(value, Extended(row.fields[4])))
                << "line " << row.line << ": [" << row.fields[2] << "] read as "
                << static_cast<double>(value);
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(GoldenTable, TryStrToDateAndTime) {
    int checked = 0;
    for (const Row& row : Rows()) {
        if (row.fields[1] != "TryStrToDate" && row.fields[1] != "TryStrToTime" &&
            row.fields[1] != "TryStrToDateTime") {
            continue;
        }
        ASSERT_EQ(row.fields.size(), 5u) << "line " << row.line;
        ++checked;
        DateTime value = 0;
        const FormatSettings& s = Settings(row.fields[0]);
        bool ok = false;
        if (row.fields[1] == "TryStrToDate") {
            ok = TryStrToDate(row.fields[2], value, s);
        } else if (row.fields[1] == "TryStrToTime") {
            ok = TryStrToTime(row.fields[2], value, s);
        } else {
            ok = TryStrToDateTime(row.fields[2], value, s);
        }
        EXPECT_EQ(ok, row.fields[3] == "1")
            << "line " << row.line << ": " << row.fields[1] << " [" << row.fields[2] << "]";
        if (ok && row.fields[3] == "1") {
            EXPECT_NEAR(value, static_cast<double>(Extended(row.fields[4])), 1e-9)
                << "line " << row.line << ": " << row.fields[1] << " [" << row.fields[2] << "]";
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(GoldenTable, TryStrToInt64) {
    int checked = 0;
    for (const Row& row : Rows()) {
        if (row.fields[1] != "TryStrToInt64") {
            continue;
        }
        ASSERT_EQ(row.fields.size(), 5u) << "line " << row.line;
        ++checked;
        std::int64_t value = 0;
        const bool ok = TryStrToInt64(row.fields[2], value);
        EXPECT_EQ(ok, row.fields[3] == "1") << "line " << row.line << ": [" << row.fields[2] << "]";
        if (ok) {
            EXPECT_EQ(std::to_string(value), row.fields[4]) << "line " << row.line;
        }
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace platform
