#pragma once

#include <ibase.h>
#include <stdexcept>
#include <string>

namespace platform::db {

// A failure of the database layer: the engine's message, its SQL code and its first GDS code.
class DbError : public std::runtime_error {
public:
    explicit DbError(const std::string& message, long sqlCode = 0, long gdsCode = 0)
        : std::runtime_error(message), sqlCode_(sqlCode), gdsCode_(gdsCode) {}

    long SqlCode() const { return sqlCode_; }
    long GdsCode() const { return gdsCode_; }
    // Another connection holds the row (update conflict, lock conflict, deadlock).
    bool IsLockConflict() const;

private:
    long sqlCode_;
    long gdsCode_;
};

// Throws DbError built from a status vector that reports a failure; does nothing otherwise.
void CheckStatus(const ISC_STATUS* status, const char* context);

}  // namespace platform::db
