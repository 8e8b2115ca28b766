// The built-in functions that are not operators: aggregates, text, conversions, dataset
// navigation, numbers and dates. Every argument is tested for presence and kind before it is
// read, and every count a template supplies is bounded before it sizes anything.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/core/clock.h"
#include "platform/dataset/dataset.h"
#include "platform/format/date_time.h"
#include "platform/format/float_format.h"
#include "platform/text/cp1252.h"
#include "rtfreport/operand.h"
#include "rtfreport/ovrrtf.h"
#include "rtfreport/textutil.h"

namespace rtf {

namespace {

// The widest field STR pads to. A template asking for more is refused rather than allowed to
// allocate whatever a number in it says.
constexpr std::int64_t kMaxStrWidth = 4096;

const char* const kOrdinal[] = {"First", "Second", "Third"};

std::string Digits(std::int64_t value, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(value));
    return buf;
}

// Rounds half away from zero with the fraction test of the report language, in double
// arithmetic throughout so that no magnitude overflows an integer.
double RoundHalfAway(double x, std::int64_t digits) {
    const double s = x < 0 ? -1.0 : 1.0;
    const double a = std::fabs(x);
    if (digits == 0) {
        const double t = std::trunc(a);
        return s * (a - t >= 0.5 ? t + 1 : t);
    }
    const double p = std::pow(10.0, static_cast<double>(digits));
    const double scaled = a * p;
    if (p == 0) {
        return 0;  // rounding to a place beyond any double's magnitude
    }
    if (!std::isfinite(scaled)) {
        return x;  // more digits than a double holds: nothing to round
    }
    const double t = std::trunc(scaled);
    return s * (scaled - t >= 0.5 ? t + 1 : t) * std::pow(10.0, static_cast<double>(-digits));
}

double IntPower(double base, std::int64_t n) {
    const bool negative = n < 0;
    // The magnitude of INT64_MIN has no int64 form; one factor more or less changes nothing
    // that a double can still tell apart except for bases of magnitude 1.
    std::uint64_t e = negative ? static_cast<std::uint64_t>(-(n + 1)) + 1 : static_cast<std::uint64_t>(n);
    double result = 1;
    double factor = base;
    while (e != 0) {
        if (e & 1) {
            result *= factor;
        }
        factor *= factor;
        e >>= 1;
    }
    return negative ? 1 / result : result;
}

}  // namespace

void TTovrRTF::EvaluateBuiltin(std::int32_t id, const TTovrUDFArgs& args, const std::string& expr,
                               TTovrUDFObject result) {
    const TTovrBaseFunctionID* record = BaseFunctionRecord(id);
    const std::string name = record != nullptr ? std::string(record->Name) : std::to_string(id);
    TTovrReportVariable* out = CellOf(result);
    auto need_result = [&]() -> TTovrReportVariable& {
        if (out == nullptr) {
            throw Exception("Function without a result cell: " + expr);
        }
        return *out;
    };
    auto arg = [&](std::size_t i) -> const TTovrUDFObject& {
        static const TTovrUDFObject absent;
        return i < args.size() ? args[i] : absent;
    };
    auto present = [&](std::size_t i) { return i < args.size() && IsOperand(args[i]); };
    // A copy of argument i as a standalone cell of the given kind.
    auto value = [&](std::size_t i, std::uint8_t kind) {
        auto cell = std::make_unique<TTovrReportVariable>(this);
        cell->SetStandalone(true);
        AssignTypedValue(arg(i), *cell, kind);
        return cell;
    };
    // The two tests every argument goes through, with that argument's own messages.
    auto check = [&](std::size_t i, std::uint8_t kind, const std::string& unknown,
                     const std::string& expected) {
        if (!present(i)) {
            throw Exception(unknown + expr);
        }
        if (KindOf(args[i]) != kind) {
            throw Exception(expected + expr);
        }
    };
    const char* kind_word[] = {"", "string", "numeric", "boolean", "date/time"};
    // The messages of one-argument functions: "Operand type unknown. Function "X", ..."
    auto check_single = [&](std::uint8_t kind) {
        check(0, kind, "Operand type unknown. Function \"" + name + "\", expression ",
              std::string("Operand of ") + kind_word[kind] + " type expected. Function \"" + name +
                  "\", expression ");
    };
    // The messages of the numeric two-argument functions (ROUND, POWER, INTPOWER, STR's first
    // two), which say "Functions" for the first argument and "functions" for the second.
    auto check_numeric = [&](std::size_t i, const std::string& fname, const char* second_kind = "numeric") {
        if (i == 0) {
            check(0, vk::Number, "First operand type unknown. Functions \"" + fname + "\", expression ",
                  "First operand of numeric type expected in function \"" + fname + "\", expression ");
        } else {
            check(i, vk::Number,
                  std::string(kOrdinal[i]) + " operand type unknown. Function \"" + fname + "\", expression ",
                  std::string(kOrdinal[i]) + " operand of " + second_kind + " type expected in functions \"" +
                      fname + "\", expression ");
        }
    };
    // A number result the stored form can hold back; infinity and not-a-number are refused.
    auto finite = [&](double v) {
        if (std::isnan(v)) {
            throw Exception("Invalid floating point operation. Function \"" + name + "\", expression " +
                            expr);
        }
        if (!std::isfinite(v)) {
            throw Exception("Floating point overflow. Function \"" + name + "\", expression " + expr);
        }
        return v;
    };
    // A date argument inside the calendar the date routines know (years 1 to 9999). A field is
    // read directly: copied into a cell first, a date outside that calendar would come back
    // as the zero date and print as 30/12/1899 instead of being refused.
    auto date_arg = [&]() {
        check_single(vk::DateTime);
        double d = 0;
        if (auto* const* f = std::get_if<platform::Field*>(&args[0])) {
            d = (*f)->AsDateTime();
        } else {
            d = value(0, vk::DateTime)->AsDateTime();
        }
        if (!(d > -693594.0 && d < 2958466.0)) {
            throw Exception("Date-time value out of range. Function \"" + name + "\", expression " + expr);
        }
        return d;
    };

    switch (id) {
        case fn::SUM:
        case fn::CTN:
        case fn::CTS: {
            TTovrReportVariable* acc = CellOf(arg(1));
            if (acc == nullptr || !present(0)) {
                return;
            }
            if (auto* const* f = std::get_if<platform::Field*>(&args[0])) {
                for (platform::Dataset* ds : Datasets()) {
                    for (int i = 0; i < ds->FieldCount(); ++i) {
                        if (&ds->FieldAt(i) == *f && ds->Eof()) {
                            return;
                        }
                    }
                }
            }
            double add = 0;
            if (id == fn::SUM) {
                add = value(0, vk::Number)->AsFloat();
            } else if (id == fn::CTN) {
                add = value(0, vk::Number)->AsFloat() != 0 ? 1 : 0;
            } else {
                add = Trim(value(0, vk::Text)->AsString()).empty() ? 0 : 1;
            }
            acc->SetAsFloat(finite(acc->AsFloat() + add));
            return;
        }
        case -25: {  // TRIM
            check_single(vk::Text);
            need_result().SetAsString(Trim(value(0, vk::Text)->AsString()));
            return;
        }
        case -29:    // UPPER
        case -30: {  // LOWER
            check_single(vk::Text);
            std::string s = value(0, vk::Text)->AsString();
            for (char& c : s) {
                c = id == -29 ? platform::UpperCp1252(c) : platform::LowerCp1252(c);
            }
            need_result().SetAsString(s);
            return;
        }
        case -26:    // MID
        case -27:    // SUBSTR
        case -28: {  // COPY
            const std::string names = "Functions \"MID\", \"COPY\", \"SUBSTR\", expression ";
            const std::string in = "functions \"MID\", \"COPY\", \"SUBSTR\", expression ";
            check(0, vk::Text, "First operand type unknown. " + names,
                  "First operand of string type expected in " + in);
            check(1, vk::Number, "Second operand type unknown. " + names,
                  "Second operand of numeric type expected in " + in);
            const bool has_count = args.size() >= 3 && !std::holds_alternative<std::monostate>(args[2]);
            if (has_count) {
                check(2, vk::Number, "Third operand type unknown. " + names,
                      "Third operand of numeric type expected in " + in);
            }
            const std::string s = value(0, vk::Text)->AsString();
            const auto length = static_cast<std::int64_t>(s.size());
            std::int64_t start = value(1, vk::Number)->AsInteger();
            std::int64_t count = 0;
            if (has_count) {
                count = value(2, vk::Number)->AsInteger();
            } else if (start >= 1 && start <= length) {
                count = length - start + 1;
            }
            if (start < 1) {
                start = 1;
            }
            std::string piece;
            if (count > 0 && start <= length) {
                piece = s.substr(static_cast<std::size_t>(start - 1),
                                 static_cast<std::size_t>(std::min(count, length - start + 1)));
            }
            need_result().SetAsString(piece);
            return;
        }
        case -64: {  // POS
            check(0, vk::Text, "First operand type unknown. Function \"POS\", expression ",
                  "First operand of string type expected in function \"POS\", expression ");
            check(1, vk::Text, "Second operand type unknown. Functions \"POS\", expression ",
                  "Second operand of string type expected in functions \"POS\", expression ");
            const std::string sub = value(0, vk::Text)->AsString();
            const std::string s = value(1, vk::Text)->AsString();
            const std::size_t at = sub.empty() ? std::string::npos : s.find(sub);
            need_result().SetAsInteger(at == std::string::npos ? 0 : static_cast<std::int64_t>(at) + 1);
            return;
        }
        case -31: {  // STR
            check_numeric(0, "STR");
            const bool has_width = args.size() >= 2 && !std::holds_alternative<std::monostate>(args[1]);
            const bool has_decimals = args.size() >= 3 && !std::holds_alternative<std::monostate>(args[2]);
            if (has_width) {
                check_numeric(1, "STR");
            }
            if (has_decimals) {
                check(2, vk::Number, "Third operand type unknown. Function \"STR\", expression ",
                      "Third operand of numeric type expected in function \"STR\", expression ");
            }
            const double x = value(0, vk::Number)->AsFloat();
            const platform::FormatSettings dot = platform::FormatSettings::Invariant();
            if (!has_width) {
                need_result().SetAsString(Trim(platform::FloatToStr(x, dot)));
                return;
            }
            const std::int64_t width = value(1, vk::Number)->AsInteger();
            if (width > kMaxStrWidth) {
                throw Exception("Second operand out of range. Function \"STR\", expression " + expr);
            }
            std::string text;
            if (!has_decimals) {
                text = platform::FloatToStrF(RoundHalfAway(x, 0), platform::FloatFormat::Fixed, 18, 0, dot);
            } else {
                const std::int64_t decimals = value(2, vk::Number)->AsInteger();
                // FloatToStrF clamps the decimals to what a double can show.
                const int d = static_cast<int>(std::clamp<std::int64_t>(decimals, 0, 18));
                text = platform::FloatToStrF(x, platform::FloatFormat::Fixed, 18, d, dot);
                if (width < 1) {
                    need_result().SetAsString(Trim(text));
                    return;
                }
            }
            if (static_cast<std::int64_t>(text.size()) < width) {
                text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
            }
            need_result().SetAsString(text);
            return;
        }
        case -32: {  // VAL
            check_single(vk::Text);
            std::string s = value(0, vk::Text)->AsString();
            const char sep = platform::DefaultFormatSettings().decimalSeparator;
            if (sep != '.') {
                const auto at = s.find(sep);
                if (at != std::string::npos) {
                    s[at] = '.';
                }
            }
            long double v = 0;
            if (!platform::TryStrToFloat(s, v, platform::FormatSettings::Invariant()) || !std::isfinite(v)) {
                v = 0;
            }
            need_result().SetAsFloat(static_cast<double>(v));
            return;
        }
        case -59: {  // FORMATFLOAT
            check(0, vk::Text, "First operand type unknown. Functions \"FLOATFORMAT\", expression ",
                  "First operand of string type expected in function \"FLOATFORMAT\", expression ");
            check(1, vk::Number, "Second operand type unknown. Function \"FLOATFORMAT\", expression ",
                  "Second operand of numeric type expected in functions \"FLOATFORMAT\", expression ");
            need_result().SetAsString(
                Trim(platform::FormatFloat(value(0, vk::Text)->AsString(), value(1, vk::Number)->AsFloat())));
            return;
        }
        case -39:    // INT
        case -40: {  // FRAC
            check_single(vk::Number);
            const double x = value(0, vk::Number)->AsFloat();
            need_result().SetAsFloat(finite(id == -39 ? std::trunc(x) : x - std::trunc(x)));
            return;
        }
        case -41: {  // ROUND
            check_numeric(0, "ROUND");
            std::int64_t digits = 0;
            if (args.size() >= 2 && !std::holds_alternative<std::monostate>(args[1])) {
                check_numeric(1, "ROUND");
                digits = value(1, vk::Number)->AsInteger();
            }
            // Beyond 400 digits either way the scale factor is 0 or infinite in a double.
            digits = std::clamp<std::int64_t>(digits, -400, 400);
            need_result().SetAsFloat(finite(RoundHalfAway(value(0, vk::Number)->AsFloat(), digits)));
            return;
        }
        case -60: {  // POWER
            check_numeric(0, "POWER");
            check_numeric(1, "POWER");
            const double base = value(0, vk::Number)->AsFloat();
            const double e = value(1, vk::Number)->AsFloat();
            double r = 0;
            if (e == 0) {
                r = 1;
            } else if (base == 0 && e > 0) {
                r = 0;
            } else if (std::trunc(e) == e && std::fabs(e) <= 2147483647.0) {
                r = IntPower(base, static_cast<std::int64_t>(e));
            } else {
                r = std::exp(e * std::log(base));
            }
            need_result().SetAsFloat(finite(r));
            return;
        }
        case -61: {  // INTPOWER
            check_numeric(0, "INTPOWER");
            check_numeric(1, "INTPOWER", "integer numeric");
            const double base = value(0, vk::Number)->AsFloat();
            const std::int64_t n = value(1, vk::Number)->AsInteger();
            need_result().SetAsFloat(finite(IntPower(base, n)));
            return;
        }
        case -42:    // NOW
        case -43:    // DATE
        case -44: {  // TIME
            const platform::Clock& clock = platform::CurrentClock();
            const auto now = clock.Now();
            const auto local = now + std::chrono::minutes(clock.UtcOffsetMinutes(now));
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(local.time_since_epoch()).count();
            // Days since 1899-12-30; 25569 is 1970-01-01.
            const double days = static_cast<double>(ms) / 86400000.0 + 25569.0;
            double v = days;
            if (id == -43) {
                v = std::floor(days);
            }
            if (id == -44) {
                v = days - std::floor(days);
            }
            need_result().SetAsDateTime(v);
            return;
        }
        case -45:
            need_result().SetAsString(platform::DateToStr(date_arg()));
            return;
        case -46:
            need_result().SetAsString(platform::DateTimeToStr(date_arg()));
            return;
        case -47:
            need_result().SetAsString(platform::TimeToStr(date_arg()));
            return;
        case -48:
        case -49:
        case -50: {
            check_single(vk::Text);
            const std::string s = value(0, vk::Text)->AsString();
            if (id == -48) {
                need_result().SetAsDate(platform::StrToDate(s));
            } else {
                need_result().SetAsDateTime(id == -49 ? platform::StrToDateTime(s) : platform::StrToTime(s));
            }
            return;
        }
        case -51:
        case -52:
        case -53:
        case -54:
        case -55:
        case -56:
        case -57: {
            const platform::DateParts p = platform::DecodeDate(date_arg());
            switch (id) {
                case -51:
                    need_result().SetAsInteger(p.year);
                    break;
                case -52:
                    need_result().SetAsInteger(p.month);
                    break;
                case -53:
                    need_result().SetAsInteger(p.day);
                    break;
                case -54:
                    need_result().SetAsString(Digits(p.year, 4));
                    break;
                case -55:
                    need_result().SetAsString(Digits(p.month, 2));
                    break;
                case -56:
                    need_result().SetAsString(Digits(p.day, 2));
                    break;
                default:
                    need_result().SetAsString(Digits(p.year, 4) + Digits(p.month, 2) + Digits(p.day, 2));
                    break;
            }
            return;
        }
        case -58: {  // STOD
            check_single(vk::Text);
            const std::string s = value(0, vk::Text)->AsString();
            if (s.size() != 8) {
                throw Exception("Operand of string type YYYYMMDD expected. Function \"STOD\", expression " +
                                expr);
            }
            const int year = static_cast<int>(platform::StrToInt64(s.substr(0, 4)));
            const int month = static_cast<int>(platform::StrToInt64(s.substr(4, 2)));
            const int day = static_cast<int>(platform::StrToInt64(s.substr(6, 2)));
            need_result().SetAsDate(platform::EncodeDate(year, month, day));
            return;
        }
        case -33:    // EOF
        case -34:    // BOF
        case -35:    // NEXT
        case -36:    // PRIOR
        case -37:    // FIRST
        case -38: {  // LAST
            const TTovrReportVariable* c = CellOf(arg(0));
            if (c == nullptr) {
                throw EIllegalFunctionUse("Illegal function use: " + expr +
                                          " - dataset identifier expected as argument of function \"" + name +
                                          "\"");
            }
            const std::string alias = Trim(c->Name());
            if (c->Standalone() || alias.empty()) {
                throw EIllegalFunctionUse(
                    "Illegal function use: " + expr +
                    " - dataset identifier expected as a first argument of function \"" + name + "\"");
            }
            platform::Dataset* ds = DatasetFor(alias);
            if (ds == nullptr) {
                throw EIllegalFunctionUse("Illegal function use: " + expr +
                                          " - dataset alias not found: " + alias);
            }
            switch (id) {
                case -33:
                    need_result().SetAsBoolean(ds->Eof());
                    break;
                case -34:
                    need_result().SetAsBoolean(ds->Bof());
                    break;
                case -35:
                    ds->Next();
                    break;
                case -36:
                    ds->Prior();
                    break;
                case -37:
                    ds->First();
                    break;
                default:
                    ds->Last();
                    break;
            }
            return;
        }
        default:
            throw EIllegalFunctionUse("Illegal function use: " + expr + " - function " + name +
                                      " is not available");
    }
}

}  // namespace rtf
