#pragma once

// The rows of a result held in memory, their fields and the events bound controls receive:
// what the query and the editable dataset share. Statements are left to the classes built on it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dataset/dataset.h"
#include "platform/db/statement.h"
#include "platform/db/value.h"

namespace platform::db {

enum class DatasetState { Inactive, Browse, Edit, Insert };

// What a dataset tells the controls bound to it.
enum class DatasetEvent { Opened, Closed, Scrolled, StateChanged, DataChanged };

class RowSet;

// A column of a buffered result: reads the current row and, while its dataset is in edit or
// insert mode, writes it.
class DbField final : public Field {
  public:
    DbField(RowSet& owner, int index, ColumnInfo info)
        : owner_(&owner), index_(index), info_(std::move(info)) {}

    const std::string& Name() const override { return info_.name; }
    // 0-based position among the dataset's fields.
    int Index() const { return index_; }
    FieldType Type() const override { return info_.type; }
    int Size() const override { return info_.size; }
    bool IsNull() const override { return GetValue().IsNull(); }
    std::string AsString() const override { return GetValue().AsString(); }
    std::int64_t AsInteger() const override { return GetValue().AsInteger(); }
    double AsFloat() const override { return GetValue().AsFloat(); }
    bool AsBoolean() const override { return GetValue().AsBoolean(); }
    double AsDateTime() const override { return GetValue().AsDateTime(); }

    // Null when the dataset is closed or has no current row.
    const Value& GetValue() const;
    // Needs the dataset in edit or insert mode; throws DbError otherwise.
    void SetValue(Value value);
    void SetAsString(std::string text) { SetValue(Value::String(std::move(text))); }
    void SetAsInteger(std::int64_t v) { SetValue(Value::Integer(v)); }
    void Clear() { SetValue(Value()); }

  private:
    RowSet* owner_;
    int index_;
    ColumnInfo info_;
};

// Rows read in full into memory, with a current row, bookmarks, locate and listeners: what the
// query and the editable dataset share.
class RowSet : public Dataset {
  public:
    explicit RowSet(std::string name) : name_(std::move(name)) {}
    ~RowSet() override;
    RowSet(const RowSet&) = delete;
    RowSet& operator=(const RowSet&) = delete;

    const std::string& Name() const override { return name_; }
    bool Active() const override { return state_ != DatasetState::Inactive; }
    DatasetState State() const { return state_; }

    int FieldCount() const override { return static_cast<int>(fields_.size()); }
    DbField& FieldAt(int index) override;
    DbField* FindField(const std::string& name) override;
    // Throws DbError naming the field when there is none.
    DbField& FieldByName(const std::string& name);

    void First() override;
    void Next() override;
    void Prior() override;
    void Last() override;
    bool Eof() const override { return eof_; }
    bool Bof() const override { return bof_; }
    bool IsEmpty() const override { return rows_.empty(); }
    int RecordCount() const { return static_cast<int>(rows_.size()); }
    // 0-based index of the current row, -1 when there is none.
    int RecNo() const { return current_; }

    // A value of any buffered row (0-based row and column), for views that show every row at
    // once; null outside the rows.
    const Value& CellValue(int row, int column) const;
    // Makes the given 0-based row the current one, as a move by the user in a grid does (a row
    // in edit or insert mode is posted first).
    void GoToRow(int row);

    std::uint64_t PositionCount() const override { return positions_; }
    Bookmark GetBookmark() const override;
    bool GotoBookmark(const Bookmark& bookmark) override;

    // Moves to the first row whose fields equal the values (text compared exactly, case
    // included); false and no move when there is none.
    bool Locate(const std::vector<std::string>& fields, const std::vector<Value>& values);

    void DisableControls() override { ++controlsDisabled_; }
    void EnableControls() override;
    bool ControlsDisabled() const override { return controlsDisabled_ > 0; }

    // Listeners hear every event while controls are enabled.
    int AddListener(std::function<void(DatasetEvent)> listener);
    void RemoveListener(int id);

    virtual void Close();

  protected:
    friend class DbField;

    struct Row {
        std::uint64_t id = 0;
        std::vector<Value> values;
    };

    void Load(const std::vector<ColumnInfo>& columns, Statement& statement);
    Row NewRow();
    void SetState(DatasetState state);
    void MoveTo(int index);
    void Notify(DatasetEvent event);
    // Leaves edit or insert mode before a move; the editable dataset posts the row.
    virtual void CheckBrowseMode() {}
    // Called after the current row changed (close, delete, insert, post).
    virtual void RowChanged() {}
    // Called after the dataset was positioned on a row (a move, also onto the row it stood on,
    // or a read of its rows).
    virtual void Positioned() {}

    std::vector<Row> rows_;
    int current_ = -1;
    bool eof_ = true;
    bool bof_ = true;

  private:
    std::string name_;
    DatasetState state_ = DatasetState::Inactive;
    std::vector<std::unique_ptr<DbField>> fields_;
    std::uint64_t nextRowId_ = 1;
    int controlsDisabled_ = 0;
    std::uint64_t positions_ = 0;
    int nextListenerId_ = 1;
    std::vector<std::pair<int, std::function<void(DatasetEvent)>>> listeners_;
};

}  // namespace platform::db
