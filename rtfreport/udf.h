#pragma once

// User-defined functions: a collection of named functions, each with its argument counts, its
// result type and the handler that computes it. A template reaches them by name; they hide a
// built-in function of the same name.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rtfreport/conscom.h"

namespace platform {
class Field;
}

namespace rtf {

class TTovrBaseReport;
class TTovrReportVariable;
class TTovrUDFList;

// A picture value handed between user-defined functions and the picture writer: the bytes of
// an image file as loaded.
struct TTovrPicture {
    std::string Data;
};

// Bytes that a user-defined function writes unformatted into the report.
struct TTovrMemoryStream {
    std::string Data;
};

// An argument or result object: a value cell, a dataset field, a picture, a byte stream, or none.
using TTovrUDFObject =
    std::variant<std::monostate, TTovrReportVariable*, platform::Field*, TTovrPicture*, TTovrMemoryStream*>;
using TTovrUDFArgs = std::vector<TTovrUDFObject>;
using TTovrUDFOnCalculate = std::function<void(TTovrBaseReport* Sender, const TTovrUDFArgs& Args,
                                               int ArgCount, TTovrUDFObject UDFResult)>;

class TTovrUDF {
  public:
    explicit TTovrUDF(TTovrUDFList* owner) : owner_(owner) {}

    TTovrUDFOnCalculate OnCalculate;

    const std::string& Name() const { return name_; }
    // Throws EIllegalFunctionUse when the trimmed name is taken or is not a valid name.
    void SetName(const std::string& name);
    std::uint16_t ArgMinCount() const { return arg_min_; }
    void SetArgMinCount(std::uint16_t value);
    std::uint16_t ArgMaxCount() const { return arg_max_; }
    void SetArgMaxCount(std::uint16_t value);
    TTovrUDFResultType ResultType = udfrTTovrReportVariable;

    void Assign(const TTovrUDF& other);
    std::string DisplayName() const;

    // Letters, underscores, and digits anywhere but first; the empty name is valid.
    static bool IsValidName(std::string_view name);

  private:
    TTovrUDFList* owner_;
    std::string name_;
    std::uint16_t arg_min_ = 0;
    std::uint16_t arg_max_ = 0;
};

class TTovrUDFCollection {
  public:
    explicit TTovrUDFCollection(TTovrUDFList* owner) : owner_(owner) {}
    TTovrUDFList* Owner() const { return owner_; }

    int Count() const { return static_cast<int>(items_.size()); }
    TTovrUDF& Items(int index) { return *items_.at(static_cast<std::size_t>(index)); }
    const TTovrUDF& Items(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
    TTovrUDF& Add();
    void Delete(int index) { items_.erase(items_.begin() + index); }
    void Clear() { items_.clear(); }
    void Assign(const TTovrUDFCollection& other);

  private:
    TTovrUDFList* owner_;
    std::vector<std::unique_ptr<TTovrUDF>> items_;
};

class TTovrUDFList {
  public:
    static constexpr int kVersion = 309;

    TTovrUDFList();
    ~TTovrUDFList();
    TTovrUDFList(const TTovrUDFList&) = delete;
    TTovrUDFList& operator=(const TTovrUDFList&) = delete;

    TTovrUDFCollection& Functions() { return functions_; }
    const TTovrUDFCollection& Functions() const { return functions_; }
    void SetFunctions(const TTovrUDFCollection& functions) { functions_.Assign(functions); }
    int Version() const { return kVersion; }

    int Count() const { return functions_.Count(); }
    // 0-based index of the first function whose trimmed name matches (letter case ignored); -1.
    int IndexOf(std::string_view name) const;

  private:
    friend class TTovrBaseReport;
    TTovrUDFCollection functions_;
    // Reports that use this list; they drop it when it goes away.
    std::vector<TTovrBaseReport*> users_;
};

}  // namespace rtf
