#pragma once

// An ad-hoc statement on the shared connection and transaction, its rows read into memory.
// It does not edit rows; BufferedDataset does.

#include <memory>
#include <string>
#include <vector>

#include "platform/db/rowset.h"

namespace platform::db {

class Database;
class Transaction;

// An ad-hoc statement on the shared connection and transaction: SQL with parameters set by
// position (or by name, for every position that name holds); a select reads its rows into
// memory and serves them through the dataset interface.
class Query final : public RowSet {
  public:
    Query(Database& database, Transaction& transaction, std::string name = "Query");
    ~Query() override;

    void SetSQL(std::string sql);
    const std::string& SQL() const { return sql_; }
    int ParamCount() const { return static_cast<int>(params_.size()); }
    const std::vector<std::string>& ParamNames() const { return parsed_.paramNames; }
    void SetParam(int index, Value value);
    // Case-insensitive; throws DbError when the SQL has no such parameter.
    void SetParam(const std::string& name, Value value);

    // Runs a select and reads all its rows.
    void Open();
    // Runs any other statement.
    void ExecSQL();

  private:
    void Prepare();

    Database* database_;
    Transaction* transaction_;
    std::string sql_;
    ParsedSql parsed_;
    std::vector<Value> params_;
    std::unique_ptr<Statement> statement_;
};

}  // namespace platform::db
