#pragma once

// A dataset over rows held in memory, optionally linked to a master dataset. It is filled by
// its owner; it never reads a database.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/dataset/dataset.h"

namespace platform {

// A dataset over rows held in memory. Rows are appended while building it and read through the
// Dataset interface. A detail dataset can be linked to a master: it then shows only the rows
// whose key fields equal the master's current row, and follows the master as it moves.
class MemoryDataset final : public Dataset {
  public:
    struct FieldDef {
        std::string name;
        FieldType type = FieldType::String;
        int size = 0;  // declared characters of a string field
    };

    // A cell: null, text (String, Memo, Blob), integer, float (Float and the date-time types,
    // as days since 1899-12-30) or boolean. Cells are converted to the field's type on append.
    using Value = std::variant<std::monostate, std::string, std::int64_t, double, bool>;

    // Throws std::invalid_argument for duplicate (case-insensitive) or empty field names.
    MemoryDataset(std::string name, std::vector<FieldDef> fields);
    ~MemoryDataset() override;
    MemoryDataset(const MemoryDataset&) = delete;
    MemoryDataset& operator=(const MemoryDataset&) = delete;

    // Appends a row; throws std::invalid_argument when the cell count differs from the field
    // count or a cell does not fit its field's type. The position is left where it was, except
    // that the first row of an empty view becomes current.
    void AppendRow(std::vector<Value> cells);
    int RowCount() const;  // rows in the current view (after the master filter)

    // Shows only the rows whose detailFields equal the master's masterFields (pairwise, same
    // count) on the master's current row, and goes back to the first of them whenever the master
    // is positioned, also on a row with the same key. A null key or a master with no current row
    // shows nothing. The master is borrowed and must outlive the link; nullptr removes the link.
    // Throws std::invalid_argument for unknown detail fields or mismatched counts.
    void SetMasterLink(Dataset* master, std::vector<std::string> detailFields,
                       std::vector<std::string> masterFields);

    void Open();
    void Close();

    // Dataset
    const std::string& Name() const override;
    bool Active() const override;
    int FieldCount() const override;
    Field& FieldAt(int index) override;
    Field* FindField(const std::string& name) override;
    void First() override;
    void Next() override;
    void Prior() override;
    void Last() override;
    bool Eof() const override;
    bool Bof() const override;
    bool IsEmpty() const override;
    std::uint64_t PositionCount() const override;
    Bookmark GetBookmark() const override;
    bool GotoBookmark(const Bookmark& bookmark) override;
    void DisableControls() override;
    void EnableControls() override;
    bool ControlsDisabled() const override;

  private:
    class MemoryField;
    struct Row {
        std::uint64_t id = 0;
        std::vector<Value> cells;
    };

    const Value* CurrentCell(int fieldIndex) const;
    // Rebuilds the view when the master was positioned or its key values changed.
    void SyncWithMaster() const;
    void RebuildView() const;
    // The master's current key in the detail fields' forms; hasRow false when it has no row.
    std::vector<Value> ReadMasterKey(bool& hasRow) const;
    bool RowMatchesKey(const Row& row) const;
    void RequireActive() const;

    std::string name_;
    std::vector<std::unique_ptr<MemoryField>> fields_;
    std::vector<Row> rows_;
    std::uint64_t nextId_ = 1;
    bool active_ = true;
    int controlsDisabled_ = 0;

    // The view and the position are recomputed lazily when the master moves, so that even the
    // const queries (Eof, IsEmpty) see the master's current row.
    mutable std::vector<std::size_t> view_;  // indexes into rows_
    mutable std::size_t pos_ = 0;            // index into view_
    mutable bool eof_ = true;
    mutable bool bof_ = true;
    mutable std::uint64_t positions_ = 0;

    Dataset* master_ = nullptr;
    std::vector<int> detailKey_;
    std::vector<std::string> masterKey_;
    mutable std::vector<Value> lastMasterValues_;
    mutable bool masterHadRow_ = false;
    mutable std::uint64_t masterPositions_ = 0;
};

}  // namespace platform
