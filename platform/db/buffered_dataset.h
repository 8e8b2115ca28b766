#pragma once

// A dataset over a select whose rows are buffered in memory, with editing of the current row
// written back through the shared transaction. It never commits on its own.

#include <string>
#include <vector>

#include "platform/db/rowset.h"

namespace platform::db {

class Database;
class Transaction;

// Whether a new row of a detail dataset takes its master's key values (for each parameter of its
// select, the master's field of the same name) when its own field is still empty. One switch for
// the whole program, off until the program turns it on at start.
void SetCopyMasterValuesToNewDetailRows(bool on);
bool CopyMasterValuesToNewDetailRows();

// An editable dataset over one table: a select read into memory, and the insert, modify, delete
// and refresh statements that write and re-read one row. Their parameters name fields of the row
// (":NOME") or the row's values before the edit (":OLD_NOME").
//
// States: inactive, browse, edit, insert. Moving to another row while editing posts the row, as
// does appending another one. A failed post leaves the row in edit or insert mode.
class BufferedDataset final : public RowSet {
  public:
    BufferedDataset(Database& database, Transaction& transaction, std::string name);
    ~BufferedDataset() override;

    void SetSelectSQL(std::string sql);
    void SetInsertSQL(std::string sql) { insertSql_ = std::move(sql); }
    void SetModifySQL(std::string sql) { modifySql_ = std::move(sql); }
    void SetDeleteSQL(std::string sql) { deleteSql_ = std::move(sql); }
    void SetRefreshSQL(std::string sql) { refreshSql_ = std::move(sql); }
    const std::string& SelectSQL() const { return selectSql_; }

    // A value for a select parameter that no master supplies.
    void SetParam(const std::string& name, Value value);

    // On append, the next value of the generator goes into the field at once.
    void SetGenerator(std::string field, std::string generator, int increment = 1);

    // Keeps the rows in the ascending order of integer fields compared in turn, as the select's
    // "order by" of the same fields reads them (nulls first): a posted row moves to its place and
    // stays the current row. The last field should be the key, so that rows of equal value stand
    // in one order in memory and in every read. Empty: rows stay where they were added.
    void SetOrderFields(std::vector<std::string> fields) { orderFields_ = std::move(fields); }

    // Makes this dataset the detail of another: the select's parameters take the master's
    // fields of the same name; the rows are read again whenever the master's key values change,
    // and the first row becomes current whenever the master is positioned, also on the row it
    // stood on (then without reading the rows again). nullptr ends the link.
    void SetMaster(BufferedDataset* master);
    BufferedDataset* Master() const { return master_; }

    void Open();
    void Close() override;

    void Append();
    void Edit();
    void Post();
    void Cancel();
    // Deletes the current row in the database and drops it from the buffer; in insert mode it
    // only drops the new row.
    void Delete();
    // Reads the current row again from the database. Throws DbError when it no longer exists.
    void RefreshRow();

  protected:
    void CheckBrowseMode() override;
    void RowChanged() override;
    void Positioned() override;

  private:
    std::vector<Value> SelectParams() const;
    void MasterRowChanged();
    void MasterPositioned();
    void RunForRow(const std::string& sql, const std::vector<Value>& row, const std::vector<Value>& old,
                   const char* what);
    Value FieldValueByName(const std::vector<Value>& row, const std::string& name);
    void MoveCurrentRowToItsPlace();

    Database* database_;
    Transaction* transaction_;
    std::string selectSql_;
    std::string insertSql_;
    std::string modifySql_;
    std::string deleteSql_;
    std::string refreshSql_;
    std::vector<std::pair<std::string, Value>> params_;
    std::string generatorField_;
    std::string generator_;
    int generatorIncrement_ = 1;
    std::vector<std::string> orderFields_;
    BufferedDataset* master_ = nullptr;
    std::vector<BufferedDataset*> details_;
    std::vector<Value> masterValuesRead_;
    std::vector<Value> editOriginal_;
    int rowBeforeInsert_ = -1;
};

}  // namespace platform::db
