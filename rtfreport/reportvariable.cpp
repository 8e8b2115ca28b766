/*
 * Implements a list of NAME=value lines, each of which may own an object recording its kind, and a
 * value cell that either keeps its own text and kind or forwards every read and write to a report
 * variable found by name. Typed getters read the raw text and convert it: a number's point becomes
 * the locale separator, a braced date literal is parsed at fixed positions, and a boolean is
 * compared with the report's true text. Setters build locale-independent text and pass it to
 * Store. The kinds are saved and restored through a little-endian form that stores each kind minus
 * one.
 */
#include "rtfreport/reportvariable.h"

#include "platform/format/date_time.h"
#include "platform/format/float_format.h"
#include "rtfreport/basereport.h"
#include "rtfreport/conscom.h"
#include "rtfreport/textutil.h"

namespace rtf {

// Creates the kind object on demand, so a line added without a kind can still be given one. at()
// throws std::out_of_range for an index outside the list.
TTovrVarListObject& TTovrVarList::EnsureObject(int index) {
    auto& line = lines_.at(static_cast<std::size_t>(index));
    if (!line.object) {
        line.object = std::make_unique<TTovrVarListObject>();
    }
    return *line.object;
}

// Returns the zero-based index of the new line.
int TTovrVarList::Add(std::string text, std::uint8_t kind) {
    lines_.push_back({std::move(text), std::make_unique<TTovrVarListObject>(TTovrVarListObject{kind})});
    return Count() - 1;
}

int TTovrVarList::AddWithoutKind(std::string text) {
    lines_.push_back({std::move(text), nullptr});
    return Count() - 1;
}

// The deep copy is built in a separate vector and moved in only at the end, so an allocation
// failure partway leaves this list unchanged.
void TTovrVarList::Assign(const TTovrVarList& other) {
    std::vector<Line> copy;
    copy.reserve(other.lines_.size());
    for (const auto& line : other.lines_) {
        copy.push_back(
            {line.text, line.object ? std::make_unique<TTovrVarListObject>(*line.object) : nullptr});
    }
    lines_ = std::move(copy);
}

// Worked example: a Text line, a Number line and a line without a kind give the count 3, then 0, 1
// and -1 (FF FF FF FF).
std::vector<std::uint8_t> TTovrVarList::WriteDataTypes() const {
    std::vector<std::uint8_t> out;
    auto put = [&out](std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
        }
    };
    put(Count());
    for (const auto& line : lines_) {
        const int kind = line.object ? line.object->DataType : 0;
        // Unknown and any value outside 1..4 are written as -1, the same as a line with no object.
        put(kind >= 1 && kind <= 4 ? kind - 1 : -1);
    }
    return out;
}

// Input shorter than 4 bytes changes nothing. Lines past the stored count keep their current
// objects.
void TTovrVarList::ReadDataTypes(std::span<const std::uint8_t> bytes) {
    auto get = [&bytes](std::size_t at) {
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i) {
            u |= static_cast<std::uint32_t>(bytes[at + static_cast<std::size_t>(i)]) << (8 * i);
        }
        return static_cast<std::int32_t>(u);
    };
    if (bytes.size() < 4) {
        return;
    }
    const std::int32_t count = get(0);
    // Only as many kinds as the bytes hold and lines exist; a damaged count reads nothing more.
    for (std::int32_t i = 0; i < count && i < Count(); ++i) {
        const std::size_t at = 4 + 4 * static_cast<std::size_t>(i);
        // A truncated entry ends the read. The lines already set keep their new kinds.
        if (at + 4 > bytes.size()) {
            break;
        }
        const std::int32_t stored = get(at);
        // Every entry read creates an object, even when it sets the kind to Unknown, so a -1 entry
        // still leaves an object on its line.
        EnsureObject(i).DataType = stored >= 0 && stored <= 3 ? static_cast<std::uint8_t>(stored + 1) : 0;
    }
}

namespace {

// `from` is 1-based: Number(s, 2, 4) reads s[1..4].
int Number(const std::string& s, std::size_t from, std::size_t count) {
    return TextToInt(s.substr(from - 1, count));
}

}  // namespace

// A cell is standalone exactly when it has no report.
TTovrReportVariable::TTovrReportVariable(TTovrBaseReport* report)
    : report_(report), standalone_(report == nullptr) {}

// Setting the mode the cell already has keeps its value. A real switch discards the cell's own
// text and kind.
void TTovrReportVariable::SetStandalone(bool flag) {
    if (flag == standalone_) {
        return;
    }
    standalone_ = flag;
    value_.clear();
    value_type_ = vk::Unknown;
}

// The report's variable lines are 1-based and FindVariable returns 0 for a missing name, so that
// result becomes an error. `operation` only prefixes the message.
int TTovrReportVariable::VariableIndex(std::string_view operation) const {
    if (standalone_) {
        return 0;
    }
    const int index = report_->FindVariable(name_);
    if (index == 0) {
        throw EIOError(std::string(operation) + ": report variable not found: " + name_);
    }
    return index;
}

std::string TTovrReportVariable::RawValue() const {
    if (standalone_) {
        return value_;
    }
    return report_->VariableValue(VariableIndex("Get variable"));
}

std::uint8_t TTovrReportVariable::ValueType() const {
    if (standalone_) {
        return value_type_;
    }
    return report_->VariableType(VariableIndex("Get variable"));
}

void TTovrReportVariable::SetValueType(std::uint8_t kind) {
    if (standalone_) {
        value_type_ = kind;
    } else {
        report_->SetVariableType(VariableIndex("Set variable"), kind);
    }
}

void TTovrReportVariable::Store(std::string text, std::uint8_t kind) {
    if (standalone_) {
        value_ = std::move(text);
        value_type_ = kind;
    } else {
        // The cell's own name is passed in, so the stored line takes the cell's letter case.
        report_->ReplaceVariable(VariableIndex("Set variable"), name_, text, kind);
    }
}

// Only Number and DateTime are converted. For a DateTime, a ',' at index 11 marks a time part.
// "{2016-05-01}" has '}' there and is shown as a date only.
std::string TTovrReportVariable::AsString() const {
    std::string text = RawValue();
    const std::uint8_t kind = ValueType();
    const platform::FormatSettings& fmt = platform::DefaultFormatSettings();
    if (kind == vk::Number) {
        const auto dot = text.find('.');
        if (dot != std::string::npos) {
            text[dot] = fmt.decimalSeparator;
        }
    } else if (kind == vk::DateTime && text.size() > 11) {
        text =
            text[11] == ',' ? platform::DateTimeToStr(AsDateTime(), fmt) : platform::DateToStr(AsDate(), fmt);
    }
    return text;
}

void TTovrReportVariable::SetAsString(const std::string& value) {
    Store(value, vk::Text);
}

// Blank text counts as 0. The stored point is swapped for the locale separator because StrToFloat
// parses with those settings.
long double TTovrReportVariable::AsFloat() const {
    std::string text = RawValue();
    if (Trim(text).empty()) {
        return 0;
    }
    const platform::FormatSettings& fmt = platform::DefaultFormatSettings();
    const auto dot = text.find('.');
    if (dot != std::string::npos) {
        text[dot] = fmt.decimalSeparator;
    }
    return platform::StrToFloat(text, fmt);
}

void TTovrReportVariable::SetAsFloat(long double value) {
    Store(FloatToText(value), vk::Number);
}

// Blank text counts as 0. Otherwise the untrimmed text goes to StrToInt64.
std::int64_t TTovrReportVariable::AsInteger() const {
    const std::string text = RawValue();
    if (Trim(text).empty()) {
        return 0;
    }
    return platform::StrToInt64(text);
}

void TTovrReportVariable::SetAsInteger(std::int64_t value) {
    Store(std::to_string(value), vk::Number);
}

namespace {

// The date part of a {YYYY-MM-DD...} literal; `what` names the value in the error.
double DatePart(const std::string& text, const char* what) {
    // "{YYYY-MM-DD}" is 12 characters. The year is read at indices 1-4, the month at 6-7 and the
    // day at 9-10.
    if (text.size() < 12) {
        throw Exception(text + " is not a valid " + what + " value");
    }
    return platform::EncodeDate(Number(text, 2, 4), Number(text, 7, 2), Number(text, 10, 2));
}

}  // namespace

double TTovrReportVariable::AsDate() const {
    return DatePart(RawValue(), "date");
}

void TTovrReportVariable::SetAsDate(double value) {
    Store(DateLiteral(value), vk::DateTime);
}

// A time is read only from the 25-character form "{2016-05-01,13:05:09:250}": hour at 12-13,
// minute 15-16, second 18-19, milliseconds 21-23. Any other text gives the date alone.
double TTovrReportVariable::AsDateTime() const {
    const std::string text = RawValue();
    const double date = DatePart(text, "datetime");
    if (text.size() != 25 || text[11] != ',') {
        return date;
    }
    const double time = platform::EncodeTime(Number(text, 13, 2), Number(text, 16, 2), Number(text, 19, 2),
                                             Number(text, 22, 3));
    // For a negative date the time is subtracted, moving the value further from zero.
    return date >= 0 ? date + time : date - time;
}

void TTovrReportVariable::SetAsDateTime(double value) {
    Store(DateTimeLiteral(value), vk::DateTime);
}

// The report's true text is matched exactly. Besides it, only "TRUE" in any letter case counts as
// true. A standalone cell that has a report still uses that report's texts.
bool TTovrReportVariable::AsBoolean() const {
    const std::string text = RawValue();
    const std::string true_value = report_ != nullptr ? report_->TrueValue() : std::string("True");
    return text == true_value || UpperCase(text) == "TRUE";
}

void TTovrReportVariable::SetAsBoolean(bool value) {
    std::string t = report_ != nullptr ? report_->TrueValue() : std::string("True");
    std::string f = report_ != nullptr ? report_->FalseValue() : std::string("False");
    // If the report's true and false texts are equal, a stored value could not be told apart, so
    // the fixed words are used instead.
    if (t == f) {
        t = "True";
        f = "False";
    }
    Store(value ? t : f, vk::Boolean);
}

}  // namespace rtf
