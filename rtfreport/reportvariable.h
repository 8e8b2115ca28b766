#pragma once

// Report variables: named values the caller fills before a run and template expressions read
// and write during it. Every value is kept as text in a locale-independent form, so a report
// run on an Italian desktop and one on an English desktop store the same text.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rtf {

class TTovrBaseReport;

// Kind of value a variable line or a value cell holds.
namespace vk {
inline constexpr std::uint8_t Unknown = 0;
inline constexpr std::uint8_t Text = 1;
inline constexpr std::uint8_t Number = 2;
inline constexpr std::uint8_t Boolean = 3;
inline constexpr std::uint8_t DateTime = 4;
}  // namespace vk

struct TTovrVarListObject {
    std::uint8_t DataType = vk::Unknown;
};

// One line NAME=value per variable, each line owning the object that records its kind.
class TTovrVarList {
  public:
    TTovrVarList() = default;
    TTovrVarList(const TTovrVarList& other) { Assign(other); }
    TTovrVarList& operator=(const TTovrVarList& other) {
        if (this != &other) {
            Assign(other);
        }
        return *this;
    }

    int Count() const { return static_cast<int>(lines_.size()); }
    const std::string& Strings(int index) const { return lines_.at(static_cast<std::size_t>(index)).text; }
    void SetStrings(int index, std::string text) {
        lines_.at(static_cast<std::size_t>(index)).text = std::move(text);
    }
    // The kind object of a line; nullptr when the line has none.
    TTovrVarListObject* Objects(int index) const {
        return lines_.at(static_cast<std::size_t>(index)).object.get();
    }
    TTovrVarListObject& EnsureObject(int index);
    int Add(std::string text, std::uint8_t kind);
    int AddWithoutKind(std::string text);
    void Delete(int index) { lines_.erase(lines_.begin() + index); }
    void Clear() { lines_.clear(); }
    // Copies the lines and their kinds.
    void Assign(const TTovrVarList& other);

    // The stored form of the line kinds: a 32-bit little-endian count, then per line 0 text,
    // 1 number, 2 boolean, 3 date, -1 no kind.
    std::vector<std::uint8_t> WriteDataTypes() const;
    void ReadDataTypes(std::span<const std::uint8_t> bytes);

  private:
    struct Line {
        std::string text;
        std::unique_ptr<TTovrVarListObject> object;
    };
    std::vector<Line> lines_;
};

// A value cell: bound to a named report variable, or standalone with a value of its own.
class TTovrReportVariable {
  public:
    explicit TTovrReportVariable(TTovrBaseReport* report);

    TTovrBaseReport* Report() const { return report_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    bool Standalone() const { return standalone_; }
    void SetStandalone(bool flag);

    // 0 for a standalone cell; otherwise the 1-based variable line. Throws EIOError
    // "<operation>: report variable not found: <name>" when the variable does not exist.
    int VariableIndex(std::string_view operation) const;

    std::string AsString() const;
    void SetAsString(const std::string& value);
    // Numbers are computed in long double (the 80-bit extended type on x86), as the
    // formatting library formats them.
    long double AsFloat() const;
    void SetAsFloat(long double value);
    std::int64_t AsInteger() const;
    void SetAsInteger(std::int64_t value);
    double AsDate() const;
    void SetAsDate(double value);
    double AsDateTime() const;
    void SetAsDateTime(double value);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    std::uint8_t ValueType() const;
    void SetValueType(std::uint8_t kind);
    // The stored text, without any locale conversion.
    std::string RawValue() const;

  private:
    void Store(std::string text, std::uint8_t kind);

    TTovrBaseReport* report_;
    std::string name_;
    bool standalone_;
    std::string value_;
    std::uint8_t value_type_ = vk::Unknown;
};

}  // namespace rtf
