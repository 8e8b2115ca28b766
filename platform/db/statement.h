#pragma once

// Prepared statements with named parameters rewritten to the engine's positional markers.
// Values are bound by position or name, as parameters of the engine.

#include <ibase.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset/dataset.h"
#include "platform/db/value.h"

namespace platform::db {

class Database;
class Transaction;

// SQL text with named parameters (":name") rewritten for the engine, which takes positional
// markers ("?"). Names keep their order of appearance; a name used twice gives two positions,
// and a "?" already in the text is a position without a name.
struct ParsedSql {
    std::string sql;
    std::vector<std::string> paramNames;
};
ParsedSql ParseParams(std::string_view sql);

// When a quoted literal or identifier ('...' or "...", a doubled quote staying inside), a line
// comment (-- to the end of the line) or a block comment (/* */) starts at pos, the position
// just past it (the end of the text when it is not closed); otherwise pos itself.
std::size_t SkipQuotedOrComment(std::string_view sql, std::size_t pos);

// A result column as the engine describes it.
struct ColumnInfo {
    std::string name;  // the alias, as the select names it
    FieldType type = FieldType::Unknown;
    int size = 0;  // characters of a text column
};

// One prepared statement on a connection and transaction. Parameters are passed by position,
// as values; the engine converts them to the declared types. Rows of a select are fetched one
// at a time.
class Statement {
  public:
    Statement(Database& database, Transaction& transaction);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Prepares SQL whose parameters are already positional.
    void Prepare(std::string_view sql);
    int ParamCount() const;
    const std::vector<ColumnInfo>& Columns() const { return columns_; }
    bool ReturnsRows() const { return isSelect_; }

    // Runs the statement. A select opens its cursor; a statement with a single result row
    // (EXECUTE PROCEDURE, INSERT ... RETURNING) leaves that row for the first Fetch.
    void Execute(const std::vector<Value>& params);
    // The next row of the result; false at its end.
    bool Fetch(std::vector<Value>& row);
    void CloseCursor();

  private:
    struct Sqlda;
    Value ReadColumn(int index);

    Database* database_;
    Transaction* transaction_;
    isc_stmt_handle handle_ = 0;
    std::unique_ptr<Sqlda> in_;
    std::unique_ptr<Sqlda> out_;
    std::vector<ColumnInfo> columns_;
    bool isSelect_ = false;
    bool cursorOpen_ = false;
    bool singletonPending_ = false;
};

}  // namespace platform::db
