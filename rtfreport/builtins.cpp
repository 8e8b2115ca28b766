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
#include "rtfreport/valuetext.h"

namespace rtf {

namespace {

// The widest field STR pads to. A template asking for more is refused rather than allowed to
// allocate whatever a number in it says.
constexpr std::int64_t kMaxStrWidth = 4096;

// Indexed by argument position in CheckNumeric's messages. Only positions 1 and 2 reach it there,
// because position 0 has its own wording.
const char* const kOrdinal[] = {"First", "Second", "Third"};

// Zero-pads to at least `width` digits and never cuts a wider value: Digits(5, 2) gives "05" and
// Digits(12345, 4) gives "12345".
std::string Digits(std::int64_t value, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(value));
    return buf;
}

// Rounds half away from zero with the fraction test of the report language, in long double
// arithmetic throughout so that no magnitude overflows an integer.
long double RoundHalfAway(long double x, std::int64_t digits) {
    // The sign is set aside and the rounding runs on the magnitude, which makes halves go away
    // from zero: x = -2.5 with digits 0 gives t = 2, a fraction of 0.5, so 3, then -3.
    const long double s = x < 0 ? -1.0L : 1.0L;
    const long double a = std::fabs(x);
    if (digits == 0) {
        const long double t = std::trunc(a);
        return s * (a - t >= 0.5L ? t + 1 : t);
    }
    // Negative digits round to tens, hundreds and so on: digits = -2 and x = 1250 give p = 0.01,
    // scaled = 12.5, rounded to 13, divided back to 1300.
    const long double p = std::pow(10.0L, static_cast<long double>(digits));
    const long double scaled = a * p;
    // Reached when 10^digits underflows to zero, as it does near the -5000 clamp that
    // EvaluateRound applies. Dividing by p below would then fail.
    if (p == 0) {
        return 0;  // rounding to a place beyond any magnitude
    }
    // Infinite when 10^digits, or the magnitude times it, overflows the long double. The value
    // then already has fewer fractional digits than asked for.
    if (!std::isfinite(scaled)) {
        return x;  // more digits than the type holds: nothing to round
    }
    const long double t = std::trunc(scaled);
    return s * (scaled - t >= 0.5L ? t + 1 : t) / p;
}

// Binary exponentiation: each bit of |n| squares `factor` once, and a set bit multiplies it into
// the result, so at most 64 rounds. n = -3 gives e = 3, result = base * base^2, returned as 1 /
// base^3.
long double IntPower(long double base, std::int64_t n) {
    const bool negative = n < 0;
    // The magnitude of INT64_MIN has no int64 form; one factor more or less changes nothing
    // that the type can still tell apart except for bases of magnitude 1.
    std::uint64_t e = negative ? static_cast<std::uint64_t>(-(n + 1)) + 1 : static_cast<std::uint64_t>(n);
    long double result = 1;
    long double factor = base;
    while (e != 0) {
        if (e & 1) {
            result *= factor;
        }
        factor *= factor;
        e >>= 1;
    }
    // A zero base with a negative n yields an infinite result here. The callers pass it through
    // Finite, which refuses it as an overflow.
    return negative ? 1 / result : result;
}

// One call of a built-in function: its arguments, the tests they go through before they are
// read (each with the function's own messages), and the result cell.
class BuiltinCall {
  public:
    // The call keeps references to the argument list and the expression, so it must not outlive
    // the EvaluateBuiltin call that builds it. out_ is null when the result object names no cell;
    // Result() then throws.
    BuiltinCall(TTovrRTF& report, std::int32_t id, const TTovrUDFArgs& args, const std::string& expr,
                TTovrUDFObject result)
        : report_(report), id_(id), args_(args), expr_(expr), out_(CellOf(result)) {
        const TTovrBaseFunctionID* record = BaseFunctionRecord(id);
        // A function id with no base record is named by its number in every message.
        name_ = record != nullptr ? std::string(record->Name) : std::to_string(id);
    }

    TTovrRTF& Report() const { return report_; }
    std::int32_t Id() const { return id_; }
    const std::string& Name() const { return name_; }
    const std::string& Expr() const { return expr_; }
    std::size_t Count() const { return args_.size(); }

    // Positions past the end read as one shared default object, so aggregate and navigation code
    // may index without testing the count.
    const TTovrUDFObject& Arg(std::size_t i) const {
        static const TTovrUDFObject absent;
        return i < args_.size() ? args_[i] : absent;
    }
    // Present needs a real operand. Given only needs something written, so a written non-operand
    // passes Given and then fails Check with the "unknown" message.
    bool Present(std::size_t i) const { return i < args_.size() && IsOperand(args_[i]); }
    // Whether an optional argument was written in the call at all.
    bool Given(std::size_t i) const {
        return i < args_.size() && !std::holds_alternative<std::monostate>(args_[i]);
    }

    TTovrReportVariable& Result() const {
        if (out_ == nullptr) {
            throw Exception("Function without a result cell: " + expr_);
        }
        return *out_;
    }

    // A copy of argument i as a standalone cell of the given kind.
    std::unique_ptr<TTovrReportVariable> Value(std::size_t i, std::uint8_t kind) const {
        auto cell = std::make_unique<TTovrReportVariable>(&report_);
        cell->SetStandalone(true);
        TTovrRTF::AssignTypedValue(Arg(i), *cell, kind);
        return cell;
    }

    // The two tests every argument goes through, with that argument's own messages.
    void Check(std::size_t i, std::uint8_t kind, const std::string& unknown,
               const std::string& expected) const {
        if (!Present(i)) {
            throw Exception(unknown + expr_);
        }
        if (KindOf(args_[i]) != kind) {
            throw Exception(expected + expr_);
        }
    }

    // The messages of one-argument functions: "Operand type unknown. Function "X", ..."
    void CheckSingle(std::uint8_t kind) const {
        // Indexed by the kind value itself, so only kinds 0 to 4 may be passed.
        static const char* const kKindWord[] = {"", "string", "numeric", "boolean", "date/time"};
        Check(0, kind, "Operand type unknown. Function \"" + name_ + "\", expression ",
              std::string("Operand of ") + kKindWord[kind] + " type expected. Function \"" + name_ +
                  "\", expression ");
    }

    // The messages of the numeric two-argument functions (ROUND, POWER, INTPOWER, STR's first
    // two), which say "Functions" for the first argument and "functions" for the second.
    void CheckNumeric(std::size_t i, const std::string& fname, const char* second_kind = "numeric") const {
        if (i == 0) {
            Check(0, vk::Number, "First operand type unknown. Functions \"" + fname + "\", expression ",
                  "First operand of numeric type expected in function \"" + fname + "\", expression ");
        } else {
            Check(i, vk::Number,
                  std::string(kOrdinal[i]) + " operand type unknown. Function \"" + fname + "\", expression ",
                  std::string(kOrdinal[i]) + " operand of " + second_kind + " type expected in functions \"" +
                      fname + "\", expression ");
        }
    }

    // A number result the stored form can hold back; infinity and not-a-number are refused.
    long double Finite(long double v) const {
        // Not-a-number is tested first, so it reports an invalid operation, not an overflow.
        // Infinities and magnitudes the stored form cannot hold fail FitsStoredNumber.
        if (std::isnan(v)) {
            throw Exception("Invalid floating point operation. Function \"" + name_ + "\", expression " +
                            expr_);
        }
        if (!FitsStoredNumber(v)) {
            throw Exception("Floating point overflow. Function \"" + name_ + "\", expression " + expr_);
        }
        return v;
    }

    // A date argument inside the calendar the date routines know (years 1 to 9999). A field is
    // read directly: copied into a cell first, a date outside that calendar would come back
    // as the zero date and print as 30/12/1899 instead of being refused.
    double DateArg() const {
        CheckSingle(vk::DateTime);
        double d = 0;
        // A field argument is read as a field, so its raw value reaches the range test below.
        if (auto* const* f = std::get_if<platform::Field*>(&args_[0])) {
            d = (*f)->AsDateTime();
        } else {
            d = Value(0, vk::DateTime)->AsDateTime();
        }
        // Written as a negated open interval so that not-a-number also fails. Both bounds
        // themselves are refused.
        if (!(d > -693594.0 && d < 2958466.0)) {
            throw Exception("Date-time value out of range. Function \"" + name_ + "\", expression " + expr_);
        }
        return d;
    }

  private:
    TTovrRTF& report_;
    std::int32_t id_;
    const TTovrUDFArgs& args_;
    const std::string& expr_;
    TTovrReportVariable* out_;
    std::string name_;
};

// ---- Aggregates

// Whether a field argument belongs to a dataset that stands at its end: nothing is added then.
bool FieldAtEof(const BuiltinCall& call) {
    // Only a field argument can be at an end. A cell or literal always counts as not at end.
    auto* const* f = std::get_if<platform::Field*>(&call.Arg(0));
    if (f == nullptr) {
        return false;
    }
    // Finds the field's dataset by comparing field addresses across every field of every dataset,
    // which costs datasets times fields per aggregate call. A field found in a dataset not at its
    // end does not stop the search.
    for (platform::Dataset* ds : call.Report().Datasets()) {
        for (int i = 0; i < ds->FieldCount(); ++i) {
            if (&ds->FieldAt(i) == *f && ds->Eof()) {
                return true;
            }
        }
    }
    return false;
}

// Returns false only for ids that are not SUM, CTN or CTS. The accumulator is the second
// argument's cell, and the running total lives there between calls.
bool EvaluateAggregate(const BuiltinCall& call) {
    const std::int32_t id = call.Id();
    if (id != fn::SUM && id != fn::CTN && id != fn::CTS) {
        return false;
    }
    TTovrReportVariable* acc = CellOf(call.Arg(1));
    // A missing accumulator, a missing value or a field at end adds nothing but still counts as
    // handled, so no "not available" error follows.
    if (acc == nullptr || !call.Present(0) || FieldAtEof(call)) {
        return true;
    }
    long double add = 0;
    if (id == fn::SUM) {
        add = call.Value(0, vk::Number)->AsFloat();
    } else if (id == fn::CTN) {
        // CTN counts nonzero numbers; CTS counts texts that are not blank after trimming, so "  "
        // adds 0.
        add = call.Value(0, vk::Number)->AsFloat() != 0 ? 1 : 0;
    } else {
        add = Trim(call.Value(0, vk::Text)->AsString()).empty() ? 0 : 1;
    }
    // The new total goes through Finite, so a sum that would overflow throws instead of storing
    // infinity.
    acc->SetAsFloat(call.Finite(acc->AsFloat() + add));
    return true;
}

// ---- Text

void EvaluateSubstring(const BuiltinCall& call) {
    const std::string names = "Functions \"MID\", \"COPY\", \"SUBSTR\", expression ";
    const std::string in = "functions \"MID\", \"COPY\", \"SUBSTR\", expression ";
    call.Check(0, vk::Text, "First operand type unknown. " + names,
               "First operand of string type expected in " + in);
    call.Check(1, vk::Number, "Second operand type unknown. " + names,
               "Second operand of numeric type expected in " + in);
    // The count is optional; when it is absent, the substring runs to the end of the text.
    const bool has_count = call.Count() >= 3 && call.Given(2);
    if (has_count) {
        call.Check(2, vk::Number, "Third operand type unknown. " + names,
                   "Third operand of numeric type expected in " + in);
    }
    const std::string s = call.Value(0, vk::Text)->AsString();
    const auto length = static_cast<std::int64_t>(s.size());
    std::int64_t start = call.Value(1, vk::Number)->AsInteger();
    std::int64_t count = 0;
    // Without a count, a start outside 1..length leaves the count at 0 and the result empty. With
    // "abcdef" and start 3 the count becomes 4, giving "cdef".
    if (has_count) {
        count = call.Value(2, vk::Number)->AsInteger();
    } else if (start >= 1 && start <= length) {
        count = length - start + 1;
    }
    // The start is raised to 1 only after the count is fixed, so start -2 with count 3 still takes
    // three characters from the first: "abc".
    if (start < 1) {
        start = 1;
    }
    std::string piece;
    // The count is capped at the characters left: start 5, count 10 on "abcdef" takes min(10, 2),
    // giving "ef". A start past the length yields empty text.
    if (count > 0 && start <= length) {
        piece = s.substr(static_cast<std::size_t>(start - 1),
                         static_cast<std::size_t>(std::min(count, length - start + 1)));
    }
    call.Result().SetAsString(piece);
}

void EvaluatePos(const BuiltinCall& call) {
    call.Check(0, vk::Text, "First operand type unknown. Function \"POS\", expression ",
               "First operand of string type expected in function \"POS\", expression ");
    call.Check(1, vk::Text, "Second operand type unknown. Functions \"POS\", expression ",
               "Second operand of string type expected in functions \"POS\", expression ");
    // The first argument is the text sought and the second the text searched. POS("c", "abc")
    // gives the 1-based position 3.
    const std::string sub = call.Value(0, vk::Text)->AsString();
    const std::string s = call.Value(1, vk::Text)->AsString();
    // An empty sought text reports 0, not 1.
    const std::size_t at = sub.empty() ? std::string::npos : s.find(sub);
    call.Result().SetAsInteger(at == std::string::npos ? 0 : static_cast<std::int64_t>(at) + 1);
}

bool EvaluateText(const BuiltinCall& call) {
    // Returning false hands the id on to the next group in EvaluateBuiltin's chain.
    switch (call.Id()) {
        case -25:  // TRIM
            call.CheckSingle(vk::Text);
            call.Result().SetAsString(Trim(call.Value(0, vk::Text)->AsString()));
            return true;
        case -29:    // UPPER
        case -30: {  // LOWER
            call.CheckSingle(vk::Text);
            std::string s = call.Value(0, vk::Text)->AsString();
            for (char& c : s) {
                // Each byte is mapped on its own through code page 1252, so characters of more
                // than one byte are not handled as units.
                c = call.Id() == -29 ? platform::UpperCp1252(c) : platform::LowerCp1252(c);
            }
            call.Result().SetAsString(s);
            return true;
        }
        case -26:  // MID
        case -27:  // SUBSTR
        case -28:  // COPY
            EvaluateSubstring(call);
            return true;
        case -64:  // POS
            EvaluatePos(call);
            return true;
        default:
            return false;
    }
}

// ---- Conversions

void EvaluateStr(const BuiltinCall& call) {
    call.CheckNumeric(0, "STR");
    const bool has_width = call.Count() >= 2 && call.Given(1);
    const bool has_decimals = call.Count() >= 3 && call.Given(2);
    if (has_width) {
        call.CheckNumeric(1, "STR");
    }
    if (has_decimals) {
        call.Check(2, vk::Number, "Third operand type unknown. Function \"STR\", expression ",
                   "Third operand of numeric type expected in function \"STR\", expression ");
    }
    const long double x = call.Value(0, vk::Number)->AsFloat();
    const platform::FormatSettings dot = platform::FormatSettings::Invariant();
    // Without a width the shortest invariant text, with a dot as the separator, is trimmed and
    // returned.
    if (!has_width) {
        call.Result().SetAsString(Trim(platform::FloatToStr(x, dot)));
        return;
    }
    const std::int64_t width = call.Value(1, vk::Number)->AsInteger();
    // Only the upper bound is tested: zero or negative widths pass and simply never pad.
    if (width > kMaxStrWidth) {
        throw Exception("Second operand out of range. Function \"STR\", expression " + call.Expr());
    }
    std::string text;
    if (!has_decimals) {
        // Without decimals the value is first rounded half away from zero, so STR(2.5, 3) gives 3,
        // padded to "  3".
        text = platform::FloatToStrF(RoundHalfAway(x, 0), platform::FloatFormat::Fixed, 18, 0, dot);
    } else {
        const std::int64_t decimals = call.Value(2, vk::Number)->AsInteger();
        // FloatToStrF clamps the decimals to what a double can show.
        const int d = static_cast<int>(std::clamp<std::int64_t>(decimals, 0, 18));
        text = platform::FloatToStrF(x, platform::FloatFormat::Fixed, 18, d, dot);
        // With decimals, a width below 1 returns the trimmed text. Without decimals the same width
        // returns the formatted text untrimmed.
        if (width < 1) {
            call.Result().SetAsString(Trim(text));
            return;
        }
    }
    // Padding goes on the left. A text already longer than the width is kept whole, not cut.
    if (static_cast<std::int64_t>(text.size()) < width) {
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    }
    call.Result().SetAsString(text);
}

void EvaluateVal(const BuiltinCall& call) {
    call.CheckSingle(vk::Text);
    std::string s = call.Value(0, vk::Text)->AsString();
    // Only the first locale separator becomes a dot. With ',' as separator "1,5" is read as 1.5,
    // and "1.5" is read the same way.
    const char sep = platform::DefaultFormatSettings().decimalSeparator;
    if (sep != '.') {
        const auto at = s.find(sep);
        if (at != std::string::npos) {
            s[at] = '.';
        }
    }
    long double v = 0;
    // Text that does not parse, or parses to a value the stored form cannot hold, silently gives 0
    // rather than an error.
    if (!platform::TryStrToFloat(s, v, platform::FormatSettings::Invariant()) || !FitsStoredNumber(v)) {
        v = 0;
    }
    call.Result().SetAsFloat(v);
}

void EvaluateFormatFloat(const BuiltinCall& call) {
    call.Check(0, vk::Text, "First operand type unknown. Functions \"FLOATFORMAT\", expression ",
               "First operand of string type expected in function \"FLOATFORMAT\", expression ");
    call.Check(1, vk::Number, "Second operand type unknown. Function \"FLOATFORMAT\", expression ",
               "Second operand of numeric type expected in functions \"FLOATFORMAT\", expression ");
    // The format text comes first and the number second; the result is trimmed.
    call.Result().SetAsString(Trim(
        platform::FormatFloat(call.Value(0, vk::Text)->AsString(), call.Value(1, vk::Number)->AsFloat())));
}

bool EvaluateConversion(const BuiltinCall& call) {
    switch (call.Id()) {
        case -31:
            EvaluateStr(call);
            return true;
        case -32:
            EvaluateVal(call);
            return true;
        case -59:
            EvaluateFormatFloat(call);
            return true;
        default:
            return false;
    }
}

// ---- Numbers

void EvaluateRound(const BuiltinCall& call) {
    call.CheckNumeric(0, "ROUND");
    std::int64_t digits = 0;
    // Digits default to 0, rounding to a whole number: ROUND(-2.5) gives -3 and ROUND(1250, -2)
    // gives 1300.
    if (call.Count() >= 2 && call.Given(1)) {
        call.CheckNumeric(1, "ROUND");
        digits = call.Value(1, vk::Number)->AsInteger();
    }
    // Beyond 5000 digits either way the scale factor is 0 or infinite in a long double.
    digits = std::clamp<std::int64_t>(digits, -5000, 5000);
    call.Result().SetAsFloat(call.Finite(RoundHalfAway(call.Value(0, vk::Number)->AsFloat(), digits)));
}

void EvaluatePower(const BuiltinCall& call) {
    call.CheckNumeric(0, "POWER");
    call.CheckNumeric(1, "POWER");
    const long double base = call.Value(0, vk::Number)->AsFloat();
    const long double e = call.Value(1, vk::Number)->AsFloat();
    long double r = 0;
    // Order matters: e = 0 gives 1 even for base 0. Whole exponents up to 2^31-1 in magnitude use
    // exact multiplication, so POWER(-2, 3) gives -8.
    if (e == 0) {
        r = 1;
    } else if (base == 0 && e > 0) {
        r = 0;
    } else if (std::trunc(e) == e && std::fabs(e) <= 2147483647.0L) {
        r = IntPower(base, static_cast<std::int64_t>(e));
    } else {
        // Only non-whole or huge exponents reach the logarithm. A negative base gives
        // not-a-number, which Finite reports as an invalid operation (POWER(-8, 0.5)). A zero base
        // with a negative exponent gives infinity, which Finite reports as an overflow.
        r = std::exp(e * std::log(base));
    }
    call.Result().SetAsFloat(call.Finite(r));
}

bool EvaluateNumber(const BuiltinCall& call) {
    switch (call.Id()) {
        case -39:    // INT
        case -40: {  // FRAC
            call.CheckSingle(vk::Number);
            const long double x = call.Value(0, vk::Number)->AsFloat();
            // Both truncate toward zero: INT(-2.7) is -2 and FRAC(-2.7) is -0.7.
            call.Result().SetAsFloat(call.Finite(call.Id() == -39 ? std::trunc(x) : x - std::trunc(x)));
            return true;
        }
        case -41:
            EvaluateRound(call);
            return true;
        case -60:
            EvaluatePower(call);
            return true;
        case -61: {  // INTPOWER
            call.CheckNumeric(0, "INTPOWER");
            call.CheckNumeric(1, "INTPOWER", "integer numeric");
            const long double base = call.Value(0, vk::Number)->AsFloat();
            // The exponent is read as an integer cell, so IntPower takes any 64-bit count,
            // including negatives.
            const std::int64_t n = call.Value(1, vk::Number)->AsInteger();
            call.Result().SetAsFloat(call.Finite(IntPower(base, n)));
            return true;
        }
        default:
            return false;
    }
}

// ---- Dates

void EvaluateNow(const BuiltinCall& call) {
    const platform::Clock& clock = platform::CurrentClock();
    const auto now = clock.Now();
    // The clock's UTC offset for this instant is added first, so the value is local time.
    const auto local = now + std::chrono::minutes(clock.UtcOffsetMinutes(now));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(local.time_since_epoch()).count();
    // Days since 1899-12-30; 25569 is 1970-01-01.
    const double days = static_cast<double>(ms) / 86400000.0 + 25569.0;
    double v = days;
    // -43 keeps only the whole days; -44 keeps only the fraction, so 18:00 gives 0.75. Other ids
    // get both.
    if (call.Id() == -43) {
        v = std::floor(days);
    }
    if (call.Id() == -44) {
        v = days - std::floor(days);
    }
    call.Result().SetAsDateTime(v);
}

void EvaluateDatePart(const BuiltinCall& call) {
    // DateArg has already refused dates outside years 1 to 9999, so decoding sees only valid
    // values.
    const platform::DateParts p = platform::DecodeDate(call.DateArg());
    TTovrReportVariable& out = call.Result();
    switch (call.Id()) {
        case -51:
            out.SetAsInteger(p.year);
            break;
        case -52:
            out.SetAsInteger(p.month);
            break;
        case -53:
            out.SetAsInteger(p.day);
            break;
        case -54:
            // The text forms are zero-padded: day 5 gives "05". The default branch joins year,
            // month and day as eight digits.
            out.SetAsString(Digits(p.year, 4));
            break;
        case -55:
            out.SetAsString(Digits(p.month, 2));
            break;
        case -56:
            out.SetAsString(Digits(p.day, 2));
            break;
        default:
            out.SetAsString(Digits(p.year, 4) + Digits(p.month, 2) + Digits(p.day, 2));
            break;
    }
}

void EvaluateTextToDate(const BuiltinCall& call) {
    call.CheckSingle(vk::Text);
    const std::string s = call.Value(0, vk::Text)->AsString();
    // -48 stores a date, -49 a date-time, and the remaining id of the range a time, each parsed
    // from the text by the platform routines.
    if (call.Id() == -48) {
        call.Result().SetAsDate(platform::StrToDate(s));
    } else {
        call.Result().SetAsDateTime(call.Id() == -49 ? platform::StrToDateTime(s) : platform::StrToTime(s));
    }
}

void EvaluateStod(const BuiltinCall& call) {
    call.CheckSingle(vk::Text);
    const std::string s = call.Value(0, vk::Text)->AsString();
    // Only the length is tested here. Characters 1-4 are read as the year, 5-6 as the month and
    // 7-8 as the day, and non-digits or impossible dates are left to the platform conversions.
    if (s.size() != 8) {
        throw Exception("Operand of string type YYYYMMDD expected. Function \"STOD\", expression " +
                        call.Expr());
    }
    const int year = static_cast<int>(platform::StrToInt64(s.substr(0, 4)));
    const int month = static_cast<int>(platform::StrToInt64(s.substr(4, 2)));
    const int day = static_cast<int>(platform::StrToInt64(s.substr(6, 2)));
    call.Result().SetAsDate(platform::EncodeDate(year, month, day));
}

bool EvaluateDate(const BuiltinCall& call) {
    const std::int32_t id = call.Id();
    if (id >= -44 && id <= -42) {  // NOW, DATE, TIME
        EvaluateNow(call);
    } else if (id == -45) {
        const double d = call.DateArg();
        call.Result().SetAsString(platform::DateToStr(d));
    } else if (id == -46) {
        const double d = call.DateArg();
        call.Result().SetAsString(platform::DateTimeToStr(d));
    } else if (id == -47) {
        const double d = call.DateArg();
        call.Result().SetAsString(platform::TimeToStr(d));
    } else if (id >= -50 && id <= -48) {
        EvaluateTextToDate(call);
    } else if (id >= -57 && id <= -51) {
        EvaluateDatePart(call);
    } else if (id == -58) {
        EvaluateStod(call);
    } else {
        return false;
    }
    return true;
}

// ---- Dataset navigation

// The dataset that the first argument names by its alias.
platform::Dataset& NavigatedDataset(const BuiltinCall& call) {
    const std::string& expr = call.Expr();
    // The argument must be a report variable cell. Its trimmed name is taken as the dataset alias.
    const TTovrReportVariable* c = CellOf(call.Arg(0));
    if (c == nullptr) {
        throw EIllegalFunctionUse("Illegal function use: " + expr +
                                  " - dataset identifier expected as argument of function \"" + call.Name() +
                                  "\"");
    }
    const std::string alias = Trim(c->Name());
    // A standalone cell is a computed copy, not a named variable, so it cannot name a dataset.
    if (c->Standalone() || alias.empty()) {
        throw EIllegalFunctionUse("Illegal function use: " + expr +
                                  " - dataset identifier expected as a first argument of function \"" +
                                  call.Name() + "\"");
    }
    platform::Dataset* ds = call.Report().DatasetFor(alias);
    if (ds == nullptr) {
        throw EIllegalFunctionUse("Illegal function use: " + expr + " - dataset alias not found: " + alias);
    }
    return *ds;
}

bool EvaluateNavigation(const BuiltinCall& call) {
    const std::int32_t id = call.Id();
    // Ids outside -38..-33 go back to the caller unhandled.
    if (id < -38 || id > -33) {  // EOF, BOF, NEXT, PRIOR, FIRST, LAST
        return false;
    }
    platform::Dataset& ds = NavigatedDataset(call);
    switch (id) {
        case -33:
            call.Result().SetAsBoolean(ds.Eof());
            break;
        case -34:
            call.Result().SetAsBoolean(ds.Bof());
            break;
        // The moving ids write no result, so they work even when the call has no result cell; EOF
        // and BOF need one.
        case -35:
            ds.Next();
            break;
        case -36:
            ds.Prior();
            break;
        case -37:
            ds.First();
            break;
        default:
            ds.Last();
            break;
    }
    return true;
}

}  // namespace

void TTovrRTF::EvaluateBuiltin(std::int32_t id, const TTovrUDFArgs& args, const std::string& expr,
                               TTovrUDFObject result) {
    // Each group returns false for ids it does not take, and the first that takes the id ends the
    // chain. Aggregates are tried first.
    const BuiltinCall call(*this, id, args, expr, result);
    if (EvaluateAggregate(call) || EvaluateText(call) || EvaluateConversion(call) || EvaluateNumber(call) ||
        EvaluateDate(call) || EvaluateNavigation(call)) {
        return;
    }
    // Reached when no group knows the id; the function is named by its record name or, failing
    // that, its number.
    throw EIllegalFunctionUse("Illegal function use: " + expr + " - function " + call.Name() +
                              " is not available");
}

}  // namespace rtf
