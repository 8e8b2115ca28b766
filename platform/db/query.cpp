/*
 * Runs one SQL statement on a shared connection and transaction. SetSQL parses named parameters
 * into positions and resets both the parameter values and the prepared statement. Open and ExecSQL
 * prepare on first use, execute with the current values and close the cursor; Open also loads
 * every row into the RowSet base first. The prepared statement is reused across runs until the SQL
 * changes.
 */
#include "platform/db/query.h"

#include <algorithm>

#include "platform/db/error.h"
#include "platform/db/names.h"

namespace platform::db {

Query::Query(Database& database, Transaction& transaction, std::string name)
    : RowSet(std::move(name)), database_(&database), transaction_(&transaction) {}

Query::~Query() = default;

void Query::SetSQL(std::string sql) {
    Close();
    sql_ = std::move(sql);
    parsed_ = ParseParams(sql_);
    // One value per position, all null until set; a name used twice holds two positions.
    params_.assign(parsed_.paramNames.size(), Value());
    statement_.reset();
}

void Query::SetParam(int index, Value value) {
    if (index < 0 || index >= ParamCount()) {
        throw DbError(Name() + ": parameter index " + std::to_string(index) + " out of range");
    }
    params_[static_cast<std::size_t>(index)] = std::move(value);
}

void Query::SetParam(const std::string& name, Value value) {
    bool found = false;
    for (std::size_t i = 0; i < parsed_.paramNames.size(); ++i) {
        // Every position carrying the name is set, so ":a ... :a" takes the value twice; a ?
        // position has an empty name and can be set only by index.
        if (EqualsIgnoringCase(parsed_.paramNames[i], name)) {
            params_[i] = value;
            found = true;
        }
    }
    if (!found) {
        throw DbError(Name() + ": parameter '" + name + "' not found");
    }
}

void Query::Prepare() {
    if (!statement_) {
        // The statement is kept only after Prepare succeeds, so a failed prepare leaves none and
        // the next run prepares again.
        auto statement = std::make_unique<Statement>(*database_, *transaction_);
        statement->Prepare(parsed_.sql);
        statement_ = std::move(statement);
    }
}

void Query::Open() {
    Close();
    Prepare();
    statement_->Execute(params_);
    // Rows are read into memory before the cursor is closed.
    Load(statement_->Columns(), *statement_);
    statement_->CloseCursor();
}

void Query::ExecSQL() {
    Close();
    Prepare();
    statement_->Execute(params_);
    statement_->CloseCursor();
}

}  // namespace platform::db
