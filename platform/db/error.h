#pragma once

// DbError, the one exception of the database layer, and the check that turns a failed status
// vector into it. Lock conflicts are recognised here, nowhere else.

#include <ibase.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace platform::db {

// A failure of the database layer: the engine's message, its SQL code and its first GDS code.
class DbError : public std::runtime_error {
  public:
    explicit DbError(const std::string& message, long sqlCode = 0, long gdsCode = 0,
                     std::vector<long> gdsCodes = {})
        : std::runtime_error(message), sqlCode_(sqlCode), gdsCode_(gdsCode), gdsCodes_(std::move(gdsCodes)) {}

    long SqlCode() const { return sqlCode_; }
    long GdsCode() const { return gdsCode_; }
    // Another connection holds the row (update conflict, lock conflict, deadlock).
    bool IsLockConflict() const;
    // Every GDS code of the engine's status vector, the first one included: the cause that
    // matters (a truncated string, a unique key) often comes after a general one.
    bool HasGdsCode(long code) const;
    // The row the operation needed is no longer in the database (SQL code 100, "no data").
    bool IsRowNotFound() const { return sqlCode_ == 100; }

  private:
    long sqlCode_;
    long gdsCode_;
    std::vector<long> gdsCodes_;
};

// Throws DbError built from a status vector that reports a failure; does nothing otherwise.
void CheckStatus(const ISC_STATUS* status, const char* context);

}  // namespace platform::db
