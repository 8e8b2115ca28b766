#pragma once

// One column value as the database layer carries it, and date-time encoding. A null reads as
// empty or zero; text that is no number throws DbError rather than reading as zero.

#include <cstdint>
#include <string>

#include "platform/dataset/dataset.h"

namespace platform::db {

// One column value as the database layer carries it: null, integer, floating point, text
// (Windows-1252 bytes), boolean, or a date-time in days since 1899-12-30.
class Value {
  public:
    enum class Kind { Null, Integer, Float, String, Boolean, DateTime };

    Value() = default;
    static Value Integer(std::int64_t v);
    static Value Float(double v);
    static Value String(std::string v);
    static Value Boolean(bool v);
    static Value DateTime(double days);

    Kind kind() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Null; }

    // A null reads as "", 0, 0.0 or false. Text that is no number throws DbError, as a failed
    // conversion does in any dataset.
    std::string AsString() const;
    std::int64_t AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    double AsDateTime() const;

    bool operator==(const Value& other) const = default;

  private:
    Kind kind_ = Kind::Null;
    std::int64_t i_ = 0;
    double f_ = 0.0;
    std::string s_;
};

// A date-time value (days since 1899-12-30) from a calendar date and a time of day.
double EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

}  // namespace platform::db
