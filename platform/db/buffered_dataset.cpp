/*
 * Keeps the rows of one select in memory and writes the current row back through the shared
 * transaction with the insert, modify and delete statements. Parameters of those statements are
 * filled from the row's fields, or from a copy taken when editing began. A detail dataset takes
 * its select parameters from its master's current row. The RowChanged and Positioned overrides
 * pass each master move on to every detail. The detail compares the master's values with
 * masterValuesRead_, the values its rows were read with, and then either reads its rows again or
 * only returns to its first row. A switch shared by all datasets decides whether new detail rows
 * take the master's key values.
 */
#include "platform/db/buffered_dataset.h"

#include <algorithm>

#include "platform/db/error.h"
#include "platform/db/names.h"

namespace platform::db {
namespace {

bool g_copyMasterValues = false;

// The generator name is pasted into the SQL text. Only a non-empty run of ASCII letters, digits,
// '_' and '$' is accepted: "GEN_LISTE" passes, while a name with a space or ';' is refused.
bool IsIdentifier(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '$';
    });
}

}  // namespace

void SetCopyMasterValuesToNewDetailRows(bool on) {
    g_copyMasterValues = on;
}
bool CopyMasterValuesToNewDetailRows() {
    return g_copyMasterValues;
}

BufferedDataset::BufferedDataset(Database& database, Transaction& transaction, std::string name)
    : RowSet(std::move(name)), database_(&database), transaction_(&transaction) {}

// Leaves the master's detail list, then clears master_ in each of its own details, so no other
// dataset keeps a pointer to this one.
BufferedDataset::~BufferedDataset() {
    SetMaster(nullptr);
    for (BufferedDataset* d : details_) {
        d->master_ = nullptr;
    }
}

void BufferedDataset::SetSelectSQL(std::string sql) {
    // Closes first, so the buffered rows always belong to the current select.
    Close();
    selectSql_ = std::move(sql);
}

void BufferedDataset::SetParam(const std::string& name, Value value) {
    // A name that matches an existing one, ignoring case, replaces its value. A new name is
    // appended, and SelectParams searches the list by name, so its order does not matter.
    for (auto& p : params_) {
        if (EqualsIgnoringCase(p.first, name)) {
            p.second = std::move(value);
            return;
        }
    }
    params_.emplace_back(name, std::move(value));
}

void BufferedDataset::SetGenerator(std::string field, std::string generator, int increment) {
    // The name is checked before anything is stored, so a failed call keeps the previous
    // generator. Whether the field exists is checked only in Append.
    if (!IsIdentifier(generator)) {
        throw DbError(Name() + ": invalid generator name '" + generator + "'");
    }
    generatorField_ = std::move(field);
    generator_ = std::move(generator);
    generatorIncrement_ = increment;
}

void BufferedDataset::SetMaster(BufferedDataset* master) {
    if (master_ == master) {
        return;
    }
    // Walks up from the new master through its own masters. If this dataset appears, the link
    // would form a loop. For example, if A is B's master, A.SetMaster(&B) finds A at B's master
    // and throws. The early return above keeps a repeated call from adding this dataset to
    // details_ twice.
    for (const BufferedDataset* m = master; m != nullptr; m = m->master_) {
        if (m == this) {
            throw DbError(Name() + ": a dataset cannot be its own master");
        }
    }
    if (master_ != nullptr) {
        auto& list = master_->details_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    master_ = master;
    if (master_ != nullptr) {
        master_->details_.push_back(this);
    }
}

std::vector<Value> BufferedDataset::SelectParams() const {
    // Resolves each select parameter in order. A field of the master with the same name gives its
    // current value. While the master is closed, every parameter is null, even one set with
    // SetParam. Otherwise the SetParam value is used, or null. For example, "where ID_LISTA =
    // :ID_LISTA" with the master on list 3 gives {3}.
    const ParsedSql parsed = ParseParams(selectSql_);
    std::vector<Value> values;
    for (const std::string& name : parsed.paramNames) {
        DbField* masterField = master_ != nullptr ? master_->FindField(name) : nullptr;
        if (master_ != nullptr && (masterField != nullptr || !master_->Active())) {
            values.push_back(masterField != nullptr ? masterField->GetValue() : Value());
            continue;
        }
        const auto it = std::find_if(params_.begin(), params_.end(),
                                     [&](const auto& p) { return EqualsIgnoringCase(p.first, name); });
        values.push_back(it != params_.end() ? it->second : Value());
    }
    return values;
}

void BufferedDataset::Open() {
    if (Active()) {
        return;
    }
    if (selectSql_.empty()) {
        throw DbError(Name() + ": no select statement");
    }
    Statement statement(*database_, *transaction_);
    statement.Prepare(ParseParams(selectSql_).sql);
    // The parameter values are kept before executing. MasterRowChanged and MasterPositioned
    // compare them with the master's current values to decide whether to read the rows again.
    masterValuesRead_ = SelectParams();
    statement.Execute(masterValuesRead_);
    Load(statement.Columns(), statement);
}

void BufferedDataset::Close() {
    editOriginal_.clear();
    RowSet::Close();
}

void BufferedDataset::RowChanged() {
    for (BufferedDataset* d : details_) {
        d->MasterRowChanged();
    }
}

void BufferedDataset::Positioned() {
    for (BufferedDataset* d : details_) {
        d->MasterPositioned();
    }
}

void BufferedDataset::MasterPositioned() {
    // Called for every move of the master, even onto the row it already stood on. If the key
    // values differ, the rows are read again. If they are the same and the dataset is browsing, it
    // only returns to its first row. In edit or insert mode with the same key, nothing changes.
    if (!Active()) {
        return;
    }
    if (SelectParams() != masterValuesRead_) {
        MasterRowChanged();
    } else if (State() == DatasetState::Browse) {
        First();
    }
}

void BufferedDataset::MasterRowChanged() {
    // Does nothing when the master's values equal those the rows were read with. Otherwise a
    // pending edit or insert is cancelled, not posted, before the rows are read again for the new
    // key.
    if (!Active() || SelectParams() == masterValuesRead_) {
        return;
    }
    if (State() == DatasetState::Edit || State() == DatasetState::Insert) {
        Cancel();
    }
    Close();
    Open();
}

// A pending edit or insert is posted. If Post throws, the error propagates and the row stays in
// its mode.
void BufferedDataset::CheckBrowseMode() {
    if (State() == DatasetState::Edit || State() == DatasetState::Insert) {
        Post();
    }
}

// The dataset must be open. A pending row is posted first, so a failed post stops the append
// before any row is added.
void BufferedDataset::Append() {
    if (!Active()) {
        throw DbError(Name() + ": cannot perform this operation on a closed dataset");
    }
    CheckBrowseMode();
    Row row = NewRow();
    // Find the values first, so that a failure leaves the dataset as it was.
    std::vector<std::pair<int, Value>> initial;
    if (!generator_.empty()) {
        Statement statement(*database_, *transaction_);
        // The increment is part of the SQL text, so "gen_id(G, 1)" advances the generator by one
        // and returns the new value. That value is used even if the row is later cancelled.
        statement.Prepare("select gen_id(" + generator_ + ", " + std::to_string(generatorIncrement_) +
                          ") from rdb$database");
        statement.Execute({});
        std::vector<Value> result;
        if (!statement.Fetch(result) || result.empty()) {
            throw DbError(Name() + ": generator " + generator_ + " gave no value");
        }
        statement.CloseCursor();
        FieldByName(generatorField_);  // a generator for a field the select lacks is an error
        for (int i = 0; i < FieldCount(); ++i) {
            if (EqualsIgnoringCase(FieldAt(i).Name(), generatorField_)) {
                initial.emplace_back(i, result[0]);
            }
        }
    }
    // With the switch on, each select parameter that names a master field copies the master's
    // current value into every field of this row with the same name.
    if (master_ != nullptr && CopyMasterValuesToNewDetailRows()) {
        for (const std::string& name : ParseParams(selectSql_).paramNames) {
            DbField* masterField = master_->FindField(name);
            for (int i = 0; masterField != nullptr && i < FieldCount(); ++i) {
                if (EqualsIgnoringCase(FieldAt(i).Name(), name)) {
                    initial.emplace_back(i, masterField->GetValue());
                }
            }
        }
    }
    // A slot is filled only while it is still null. The generator's entries come first, so if the
    // generator and a master key target the same field, the generator's value stays.
    for (auto& [index, value] : initial) {
        Value& slot = row.values[static_cast<std::size_t>(index)];
        if (slot.IsNull()) {
            slot = std::move(value);
        }
    }
    // The previous position is kept for Cancel. The new row goes at the end and becomes current
    // with Eof set, as after Last. RowChanged lets the details react to the new row's key.
    rowBeforeInsert_ = current_;
    rows_.push_back(std::move(row));
    current_ = static_cast<int>(rows_.size()) - 1;
    eof_ = true;
    bof_ = false;
    editOriginal_.clear();
    SetState(DatasetState::Insert);
    RowChanged();
    Notify(DatasetEvent::Scrolled);
}

void BufferedDataset::Edit() {
    // Calling Edit again while editing keeps the first copy, so OLD_ parameters hold the values
    // from before the first Edit.
    if (State() == DatasetState::Edit || State() == DatasetState::Insert) {
        return;
    }
    if (!Active()) {
        throw DbError(Name() + ": cannot perform this operation on a closed dataset");
    }
    if (rows_.empty()) {
        throw DbError(Name() + ": cannot edit an empty dataset");
    }
    editOriginal_ = rows_[static_cast<std::size_t>(current_)].values;
    SetState(DatasetState::Edit);
}

// The row vector is indexed like the fields. The first field whose name matches, ignoring case, is
// used, and an unknown name throws DbError.
Value BufferedDataset::FieldValueByName(const std::vector<Value>& row, const std::string& name) {
    for (int i = 0; i < FieldCount(); ++i) {
        if (EqualsIgnoringCase(FieldAt(i).Name(), name)) {
            return row[static_cast<std::size_t>(i)];
        }
    }
    throw DbError(Name() + ": Field '" + name + "' not found");
}

void BufferedDataset::RunForRow(const std::string& sql, const std::vector<Value>& row,
                                const std::vector<Value>& old, const char* what) {
    if (sql.empty()) {
        throw DbError(Name() + ": no " + what + " statement");
    }
    const ParsedSql parsed = ParseParams(sql);
    std::vector<Value> params;
    for (const std::string& name : parsed.paramNames) {
        // A parameter longer than four characters that starts with "OLD_", in any case, reads the
        // field named by the rest from the old values, so ":OLD_ID_LISTA" reads ID_LISTA. An empty
        // old vector, as for an insert, makes every OLD_ parameter null. A bare ":OLD_" reads a
        // field named "OLD_".
        if (name.size() > 4 && EqualsIgnoringCase(name.substr(0, 4), "OLD_")) {
            params.push_back(old.empty() ? Value() : FieldValueByName(old, name.substr(4)));
        } else {
            params.push_back(FieldValueByName(row, name));
        }
    }
    Statement statement(*database_, *transaction_);
    statement.Prepare(parsed.sql);
    statement.Execute(params);
    statement.CloseCursor();
}

void BufferedDataset::Post() {
    if (State() != DatasetState::Edit && State() != DatasetState::Insert) {
        throw DbError(Name() + ": dataset not in edit or insert mode");
    }
    // The statement runs before the state changes, so if it throws, the row stays in edit or
    // insert mode with its values and the original copy.
    const auto& row = rows_[static_cast<std::size_t>(current_)].values;
    if (State() == DatasetState::Insert) {
        RunForRow(insertSql_, row, {}, "insert");
    } else {
        RunForRow(modifySql_, row, editOriginal_, "modify");
    }
    editOriginal_.clear();
    MoveCurrentRowToItsPlace();
    SetState(DatasetState::Browse);
    // A new key in the master (an appended row) must reach its details.
    RowChanged();
    Notify(DatasetEvent::DataChanged);
}

void BufferedDataset::MoveCurrentRowToItsPlace() {
    // Assumes the other rows are already in order. The current row is taken out and put back at
    // upper_bound, after any rows with an equal key. For example, with ID values 1, 3, 5 and a
    // posted 4 at the end, the row lands at index 2 and becomes current there. A posted 3 goes
    // after the existing 3.
    if (orderFields_.empty() || current_ < 0) {
        return;
    }
    std::vector<std::size_t> columns;
    for (const std::string& field : orderFields_) {
        columns.push_back(static_cast<std::size_t>(FieldByName(field).Index()));
    }
    // Nulls sort first, as the database orders them ascending.
    const auto before = [&columns](const Row& a, const Row& b) {
        for (const std::size_t column : columns) {
            const Value& x = a.values[column];
            const Value& y = b.values[column];
            if (x.IsNull() != y.IsNull()) {
                return x.IsNull();
            }
            // Both values are non-null here and are compared as integers. When they are equal, the
            // next order field decides.
            if (!x.IsNull() && x.AsInteger() != y.AsInteger()) {
                return x.AsInteger() < y.AsInteger();
            }
        }
        return false;
    };
    Row row = std::move(rows_[static_cast<std::size_t>(current_)]);
    rows_.erase(rows_.begin() + current_);
    const auto place = std::upper_bound(rows_.begin(), rows_.end(), row, before);
    current_ = static_cast<int>(place - rows_.begin());
    rows_.insert(place, std::move(row));
    bof_ = false;
    eof_ = false;
}

void BufferedDataset::Cancel() {
    // Drops the new row and returns to the position kept by Append, clamped into the remaining
    // rows. With no rows left, the position is -1 and both ends are set. In browse mode nothing
    // happens.
    if (State() == DatasetState::Insert) {
        rows_.erase(rows_.begin() + current_);
        SetState(DatasetState::Browse);
        current_ = rows_.empty() ? -1 : std::clamp(rowBeforeInsert_, 0, static_cast<int>(rows_.size()) - 1);
        eof_ = rows_.empty();
        bof_ = rows_.empty();
        RowChanged();
        Notify(DatasetEvent::DataChanged);
    } else if (State() == DatasetState::Edit) {
        rows_[static_cast<std::size_t>(current_)].values = editOriginal_;
        editOriginal_.clear();
        SetState(DatasetState::Browse);
        Notify(DatasetEvent::DataChanged);
    }
}

void BufferedDataset::Delete() {
    // In insert mode no statement runs, because the new row only exists in memory.
    if (State() == DatasetState::Insert) {
        Cancel();
        return;
    }
    if (!Active() || rows_.empty()) {
        throw DbError(Name() + ": cannot delete from an empty or closed dataset");
    }
    // A pending edit is cancelled first, so the delete statement sees the values as they were
    // read, and these values serve as both the plain and the OLD_ parameters.
    if (State() == DatasetState::Edit) {
        Cancel();
    }
    const auto& row = rows_[static_cast<std::size_t>(current_)].values;
    RunForRow(deleteSql_, row, row, "delete");
    rows_.erase(rows_.begin() + current_);
    // The cursor keeps its index, or moves to the new last row. For example, deleting index 2 of 3
    // rows leaves index 1 current.
    current_ = rows_.empty() ? -1 : std::min(current_, static_cast<int>(rows_.size()) - 1);
    eof_ = rows_.empty();
    bof_ = rows_.empty();
    RowChanged();
    Notify(DatasetEvent::DataChanged);
}

void BufferedDataset::RefreshRow() {
    // Does nothing while closed or with no current row. A pending edit is posted first, and both
    // plain and OLD_ parameters then read the posted row.
    if (!Active() || current_ < 0) {
        return;
    }
    if (refreshSql_.empty()) {
        throw DbError(Name() + ": no refresh statement");
    }
    CheckBrowseMode();
    auto& row = rows_[static_cast<std::size_t>(current_)].values;
    const ParsedSql parsed = ParseParams(refreshSql_);
    std::vector<Value> params;
    for (const std::string& name : parsed.paramNames) {
        const bool old = name.size() > 4 && EqualsIgnoringCase(name.substr(0, 4), "OLD_");
        params.push_back(FieldValueByName(row, old ? name.substr(4) : name));
    }
    Statement statement(*database_, *transaction_);
    statement.Prepare(parsed.sql);
    statement.Execute(params);
    std::vector<Value> fresh;
    if (!statement.Fetch(fresh)) {
        // No row returned means the row was deleted from the database. DbError then carries the
        // code 100.
        throw DbError(Name() + ": the current row no longer exists in the database", 100);
    }
    statement.CloseCursor();
    const auto& columns = statement.Columns();
    // Each result column overwrites every field with the same name, ignoring case. Fields that the
    // refresh statement does not return keep their buffered values.
    for (std::size_t c = 0; c < columns.size(); ++c) {
        for (int i = 0; i < FieldCount(); ++i) {
            if (EqualsIgnoringCase(FieldAt(i).Name(), columns[c].name)) {
                row[static_cast<std::size_t>(i)] = fresh[c];
            }
        }
    }
    Notify(DatasetEvent::DataChanged);
}

}  // namespace platform::db
