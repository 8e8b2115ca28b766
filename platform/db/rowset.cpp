/*
 * Holds a result set in memory: a vector of rows, each a value per column with its own id, and
 * DbField objects that read the current row through their owner and column index. Load builds the
 * fields and fetches every row. All navigation goes through MoveTo, which clamps the position,
 * calls Positioned and sends Scrolled; each caller then sets the bof and eof flags. Listeners
 * receive events unless the disable count is above zero.
 */
#include "platform/db/rowset.h"

#include <algorithm>
#include <charconv>

#include "platform/db/error.h"
#include "platform/db/names.h"

namespace platform::db {
namespace {

// Returned for any position with no row, so reads on an empty or closed set yield null instead of
// throwing.
const Value kNull;

}  // namespace

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   // Only ASCII letters are folded; every other byte must match exactly.
                   return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

const Value& DbField::GetValue() const {
    const RowSet& rs = *owner_;
    if (rs.current_ < 0 || rs.current_ >= static_cast<int>(rs.rows_.size())) {
        return kNull;
    }
    return rs.rows_[static_cast<std::size_t>(rs.current_)].values[static_cast<std::size_t>(index_)];
}

void DbField::SetValue(Value value) {
    RowSet& rs = *owner_;
    if (rs.State() != DatasetState::Edit && rs.State() != DatasetState::Insert) {
        throw DbError(rs.Name() + ": dataset not in edit or insert mode");
    }
    auto& slot = rs.rows_[static_cast<std::size_t>(rs.current_)].values[static_cast<std::size_t>(index_)];
    // Assigning an equal value sends no DataChanged event.
    if (slot == value) {
        return;
    }
    slot = std::move(value);
    rs.Notify(DatasetEvent::DataChanged);
}

RowSet::~RowSet() = default;

DbField& RowSet::FieldAt(int index) {
    if (index < 0 || index >= FieldCount()) {
        throw DbError(name_ + ": field index out of range");
    }
    return *fields_[static_cast<std::size_t>(index)];
}

DbField* RowSet::FindField(const std::string& name) {
    for (auto& f : fields_) {
        if (EqualsIgnoringCase(f->Name(), name)) {
            return f.get();
        }
    }
    return nullptr;
}

DbField& RowSet::FieldByName(const std::string& name) {
    DbField* f = FindField(name);
    if (f == nullptr) {
        throw DbError(name_ + ": Field '" + name + "' not found");
    }
    return *f;
}

void RowSet::MoveTo(int index) {
    // Any index is clamped into range; with no rows the position becomes -1.
    current_ = rows_.empty() ? -1 : std::clamp(index, 0, static_cast<int>(rows_.size()) - 1);
    ++positions_;
    Positioned();
    Notify(DatasetEvent::Scrolled);
}

void RowSet::First() {
    CheckBrowseMode();
    MoveTo(0);
    bof_ = true;
    // On an empty set both flags end up true.
    eof_ = rows_.empty();
}

void RowSet::Last() {
    CheckBrowseMode();
    MoveTo(static_cast<int>(rows_.size()) - 1);
    eof_ = true;
    bof_ = rows_.empty();
}

void RowSet::Next() {
    CheckBrowseMode();
    // At the last row Next only sets eof_; the position stays where it is and no event is sent.
    if (current_ + 1 >= static_cast<int>(rows_.size())) {
        eof_ = true;
        return;
    }
    MoveTo(current_ + 1);
    bof_ = false;
    eof_ = false;
}

void RowSet::Prior() {
    CheckBrowseMode();
    if (current_ <= 0) {
        bof_ = true;
        return;
    }
    MoveTo(current_ - 1);
    bof_ = false;
    eof_ = false;
}

const Value& RowSet::CellValue(int row, int column) const {
    // Out-of-range cells read as null rather than throwing.
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 || column >= FieldCount()) {
        return kNull;
    }
    return rows_[static_cast<std::size_t>(row)].values[static_cast<std::size_t>(column)];
}

void RowSet::GoToRow(int row) {
    // An out-of-range row is ignored silently, before the browse-mode check.
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        return;
    }
    CheckBrowseMode();
    MoveTo(row);
    bof_ = false;
    eof_ = false;
}

Bookmark RowSet::GetBookmark() const {
    if (current_ < 0) {
        return {};
    }
    // The bookmark is the row's id in decimal, so it keeps finding the row wherever the row sits.
    // Neither Close nor Load resets the id counter, so a bookmark taken before a reload finds no
    // row after it.
    return std::to_string(rows_[static_cast<std::size_t>(current_)].id);
}

bool RowSet::GotoBookmark(const Bookmark& bookmark) {
    std::uint64_t id = 0;
    const auto [ptr, ec] = std::from_chars(bookmark.data(), bookmark.data() + bookmark.size(), id);
    // Empty text, non-digits or trailing characters, such as "12x", give false without moving.
    if (bookmark.empty() || ec != std::errc() || ptr != bookmark.data() + bookmark.size()) {
        return false;
    }
    const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.id == id; });
    if (it == rows_.end()) {
        return false;
    }
    CheckBrowseMode();
    MoveTo(static_cast<int>(it - rows_.begin()));
    bof_ = false;
    eof_ = false;
    return true;
}

bool RowSet::Locate(const std::vector<std::string>& fields, const std::vector<Value>& values) {
    if (fields.size() != values.size()) {
        throw DbError(name_ + ": Locate needs one value per field");
    }
    std::vector<int> columns;
    for (const auto& name : fields) {
        DbField& f = FieldByName(name);
        // Each name's position in fields_ becomes its column; an unknown name throws in
        // FieldByName before anything moves.
        columns.push_back(static_cast<int>(
            std::find_if(fields_.begin(), fields_.end(), [&](const auto& p) { return p.get() == &f; }) -
            fields_.begin()));
    }
    CheckBrowseMode();
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        bool match = true;
        for (std::size_t i = 0; i < columns.size() && match; ++i) {
            const Value& have = rows_[r].values[static_cast<std::size_t>(columns[i])];
            const Value& want = values[i];
            // A null matches only a null. If either side is text, the two compare as text;
            // otherwise they compare as numbers, so Integer 1 matches Float 1.0.
            if (have.IsNull() || want.IsNull()) {
                match = have.IsNull() && want.IsNull();
            } else if (have.kind() == Value::Kind::String || want.kind() == Value::Kind::String) {
                match = have.AsString() == want.AsString();
            } else {
                match = have.AsFloat() == want.AsFloat();
            }
        }
        if (match) {
            MoveTo(static_cast<int>(r));
            bof_ = false;
            eof_ = false;
            return true;
        }
    }
    return false;
}

void RowSet::EnableControls() {
    // The count nests; only the call that brings it back to zero sends one DataChanged, and a call
    // at zero does nothing.
    if (controlsDisabled_ > 0 && --controlsDisabled_ == 0) {
        Notify(DatasetEvent::DataChanged);
    }
}

int RowSet::AddListener(std::function<void(DatasetEvent)> listener) {
    listeners_.emplace_back(nextListenerId_, std::move(listener));
    return nextListenerId_++;
}

void RowSet::RemoveListener(int id) {
    listeners_.erase(
        std::remove_if(listeners_.begin(), listeners_.end(), [&](const auto& l) { return l.first == id; }),
        listeners_.end());
}

void RowSet::Notify(DatasetEvent event) {
    if (controlsDisabled_ > 0) {
        return;
    }
    // A listener may add or remove listeners: walk a copy.
    const auto snapshot = listeners_;
    for (const auto& l : snapshot) {
        l.second(event);
    }
}

void RowSet::SetState(DatasetState state) {
    // Setting the current state again sends no StateChanged event.
    if (state_ == state) {
        return;
    }
    state_ = state;
    Notify(DatasetEvent::StateChanged);
}

void RowSet::Close() {
    if (state_ == DatasetState::Inactive) {
        return;
    }
    rows_.clear();
    fields_.clear();
    current_ = -1;
    eof_ = bof_ = true;
    // The state is set directly, so closing sends Closed but no StateChanged.
    state_ = DatasetState::Inactive;
    RowChanged();
    Notify(DatasetEvent::Closed);
}

RowSet::Row RowSet::NewRow() {
    Row row;
    row.id = nextRowId_++;
    // One slot per field, so fields_ must be built before any row.
    row.values.resize(fields_.size());
    return row;
}

void RowSet::Load(const std::vector<ColumnInfo>& columns, Statement& statement) {
    rows_.clear();
    fields_.clear();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        fields_.push_back(std::make_unique<DbField>(*this, static_cast<int>(i), columns[i]));
    }
    // Each fetch fills a fresh row; the row left over after the last fetch is dropped, so ids need
    // not be contiguous.
    Row row = NewRow();
    while (statement.Fetch(row.values)) {
        rows_.push_back(std::move(row));
        row = NewRow();
    }
    current_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    // The state is set directly, so opening sends Opened but no StateChanged.
    state_ = DatasetState::Browse;
    ++positions_;
    Positioned();
    Notify(DatasetEvent::Opened);
}

}  // namespace platform::db
