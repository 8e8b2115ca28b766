#pragma once

// SQL scripts: splitting at the terminator (SET TERM included) and running statement by
// statement. It never commits; the caller decides.

#include <string>
#include <string_view>
#include <vector>

namespace platform::db {

class Database;
class Transaction;

// Splits a script into statements at the terminator (";" unless a SET TERM changes it),
// leaving quoted text and comments whole. SET TERM lines are consumed; empty statements dropped.
std::vector<std::string> SplitScript(std::string_view script);

// Runs a script statement by statement on the shared connection and transaction.
//
// Each statement is committed (retaining) as soon as it ran, so that the definitions it makes
// are there for the statements after it. When a statement fails, the uncommitted part of it is
// rolled back and DbError reports the statement; whatever ran before it stays committed, so a
// script meant to be run again after a failure is written to tolerate that.
// COMMIT statements commit; client-side SET commands (SQL DIALECT, NAMES, AUTODDL) are skipped.
class ScriptRunner {
  public:
    ScriptRunner(Database& database, Transaction& transaction)
        : database_(&database), transaction_(&transaction) {}

    // Returns the number of statements run.
    int Execute(std::string_view script);

  private:
    Database* database_;
    Transaction* transaction_;
};

}  // namespace platform::db
