/*
 * Keeps rows of variant cells in memory, converts each cell to its field's type on append, and
 * reads them back through MemoryField objects that ask their owner for the current cell.
 * Navigation state is a view, a list of row indexes, plus a position within it. With a master
 * link, the view holds only rows whose key cells equal the master's current key values. Navigation
 * and cell reads first call SyncWithMaster. It compares the master's position count, row presence
 * and key values with those recorded at the last rebuild, and rebuilds the view (back to its first
 * row) when any differ.
 */
#include "platform/dataset/memory_dataset.h"

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "platform/format/date_time.h"
#include "platform/format/float_format.h"

namespace platform {

namespace {

// Folds only ASCII 'a'..'z'. Every other byte, including accented Windows-1252 letters, must match
// exactly.
bool EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return true;
}

// Unknown counts as text, so a field of that type accepts only string or null cells.
bool IsTextType(FieldType type) {
    return type == FieldType::String || type == FieldType::Memo || type == FieldType::Blob ||
           type == FieldType::Unknown;
}

bool IsDateType(FieldType type) {
    return type == FieldType::Date || type == FieldType::Time || type == FieldType::DateTime;
}

// A real or integer cell as a real; nothing for cells of the other kinds.
std::optional<double> NumberOf(const MemoryDataset::Value& cell) {
    if (const auto* d = std::get_if<double>(&cell)) {
        return *d;
    }
    if (const auto* i = std::get_if<std::int64_t>(&cell)) {
        return static_cast<double>(*i);
    }
    return std::nullopt;
}

// The cell converted to the form its field type keeps, or false when it does not fit.
bool Normalise(FieldType type, MemoryDataset::Value& cell) {
    // A null fits every type and is kept as it is.
    if (std::holds_alternative<std::monostate>(cell)) {
        return true;
    }
    if (IsTextType(type)) {
        return std::holds_alternative<std::string>(cell);
    }
    switch (type) {
        case FieldType::Integer:
            if (const double* d = std::get_if<double>(&cell)) {
                // A double goes into an Integer field only when it is whole and below 9.2e18 in
                // magnitude, just inside the int64 range, so the cast cannot overflow. For
                // example, 3.0 becomes 3 and 3.5 is refused; NaN also fails, because trunc(NaN) ==
                // NaN is false.
                if (!(std::trunc(*d) == *d && std::fabs(*d) < 9.2e18)) {
                    return false;
                }
                cell = static_cast<std::int64_t>(*d);
            }
            return std::holds_alternative<std::int64_t>(cell);
        case FieldType::Boolean:
            return std::holds_alternative<bool>(cell);
        // An integer is widened, so 45000 in a Date field is stored as 45000.0. A bool or a string
        // is refused.
        default:  // Float and the date-time types
            if (const std::int64_t* i = std::get_if<std::int64_t>(&cell)) {
                cell = static_cast<double>(*i);
            }
            return std::holds_alternative<double>(cell);
    }
}

}  // namespace

// Holds no value of its own: each read goes through owner_.CurrentCell, so it sees the current row
// after any master sync. It keeps a reference to its owner, so it cannot outlive it.
class MemoryDataset::MemoryField final : public Field {
  public:
    MemoryField(const MemoryDataset& owner, int index, FieldDef def)
        : owner_(owner), index_(index), def_(std::move(def)) {}

    const std::string& Name() const override { return def_.name; }
    FieldType Type() const override { return def_.type; }
    int Size() const override { return def_.type == FieldType::String ? def_.size : 0; }

    // Also null when there is no current row, that is, when the dataset is closed or its view is
    // empty.
    bool IsNull() const override {
        const Value* cell = owner_.CurrentCell(index_);
        return cell == nullptr || std::holds_alternative<std::monostate>(*cell);
    }

    std::string AsString() const override {
        const Value* cell = owner_.CurrentCell(index_);
        if (cell == nullptr) {
            return {};
        }
        if (const auto* s = std::get_if<std::string>(cell)) {
            return *s;
        }
        if (const auto* i = std::get_if<std::int64_t>(cell)) {
            return std::to_string(*i);
        }
        if (const auto* b = std::get_if<bool>(cell)) {
            return *b ? "True" : "False";
        }
        // A double is formatted by the field's declared type: the date-time types through their
        // own formatters, and Float and the rest through FloatToStr.
        if (const auto* d = std::get_if<double>(cell)) {
            switch (def_.type) {
                case FieldType::Date:
                    return DateToStr(*d);
                case FieldType::Time:
                    return TimeToStr(*d);
                case FieldType::DateTime:
                    return DateTimeToStr(*d);
                default:
                    return FloatToStr(*d);
            }
        }
        return {};
    }

    std::int64_t AsInteger() const override {
        const Value* cell = owner_.CurrentCell(index_);
        if (cell == nullptr) {
            return 0;
        }
        if (const auto* i = std::get_if<std::int64_t>(cell)) {
            return *i;
        }
        if (const auto* b = std::get_if<bool>(cell)) {
            return *b ? 1 : 0;
        }
        if (const auto* d = std::get_if<double>(cell)) {
            // nearbyint rounds in the current rounding mode (nearest, ties to even by default), so
            // 2.5 gives 2. NaN and out-of-range values fail the check and throw.
            const double rounded = std::nearbyint(*d);
            if (!(std::fabs(rounded) < 9.2e18)) {
                throw ConversionError("Field " + def_.name + ": value out of range");
            }
            return static_cast<std::int64_t>(rounded);
        }
        if (const auto* s = std::get_if<std::string>(cell)) {
            return StrToInt64(*s);
        }
        return 0;
    }

    double AsFloat() const override {
        const Value* cell = owner_.CurrentCell(index_);
        if (cell == nullptr) {
            return 0;
        }
        if (const std::optional<double> number = NumberOf(*cell)) {
            return *number;
        }
        if (const auto* b = std::get_if<bool>(cell)) {
            return *b ? 1 : 0;
        }
        if (const auto* s = std::get_if<std::string>(cell)) {
            return static_cast<double>(StrToFloat(*s));
        }
        return 0;
    }

    bool AsBoolean() const override {
        const Value* cell = owner_.CurrentCell(index_);
        if (cell == nullptr) {
            return false;
        }
        if (const auto* b = std::get_if<bool>(cell)) {
            return *b;
        }
        if (const auto* i = std::get_if<std::int64_t>(cell)) {
            return *i != 0;
        }
        if (const auto* d = std::get_if<double>(cell)) {
            return *d != 0;
        }
        if (const auto* s = std::get_if<std::string>(cell)) {
            // Only "true" and "false" in any case, or empty text, are accepted; text such as "1"
            // or "yes" throws.
            if (EqualsNoCase(*s, "True")) {
                return true;
            }
            if (EqualsNoCase(*s, "False") || s->empty()) {
                return false;
            }
            throw ConversionError("'" + *s + "' is not a valid boolean value");
        }
        return false;
    }

    double AsDateTime() const override {
        const Value* cell = owner_.CurrentCell(index_);
        if (cell == nullptr) {
            return 0;
        }
        if (const std::optional<double> number = NumberOf(*cell)) {
            return *number;
        }
        if (const auto* s = std::get_if<std::string>(cell)) {
            // Empty text reads as 0 without reaching StrToDateTime. A bool cell also reads as 0.
            return s->empty() ? 0 : StrToDateTime(*s);
        }
        return 0;
    }

  private:
    const MemoryDataset& owner_;
    int index_;
    FieldDef def_;
};

// A field's index is its position in the list, because each accepted definition is pushed in
// order. The duplicate check is case-insensitive, so "Id" after "ID" throws. Fields keep a
// reference to *this, which is why copying is deleted.
MemoryDataset::MemoryDataset(std::string name, std::vector<FieldDef> fields) : name_(std::move(name)) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name.empty()) {
            throw std::invalid_argument("MemoryDataset: a field has no name");
        }
        for (const auto& earlier : fields_) {
            if (EqualsNoCase(fields[i].name, earlier->Name())) {
                throw std::invalid_argument("MemoryDataset: duplicate field " + fields[i].name);
            }
        }
        fields_.push_back(std::make_unique<MemoryField>(*this, static_cast<int>(i), std::move(fields[i])));
    }
}

MemoryDataset::~MemoryDataset() = default;

// Every cell is checked before any state changes, so a throw leaves the rows untouched.
void MemoryDataset::AppendRow(std::vector<Value> cells) {
    if (cells.size() != fields_.size()) {
        throw std::invalid_argument("MemoryDataset " + name_ + ": row has " + std::to_string(cells.size()) +
                                    " cells for " + std::to_string(fields_.size()) + " fields");
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (!Normalise(fields_[i]->Type(), cells[i])) {
            throw std::invalid_argument("MemoryDataset " + name_ + ": value does not fit field " +
                                        fields_[i]->Name());
        }
    }
    // Syncing before the push keeps a rebuild from taking in the new row and then adding it a
    // second time below. It also makes RowMatchesKey compare against the master's current key.
    SyncWithMaster();
    // Ids rise from 1 and are never reused; bookmarks are these ids as text.
    rows_.push_back(Row{nextId_++, std::move(cells)});
    if (master_ == nullptr || RowMatchesKey(rows_.back())) {
        const bool wasEmpty = view_.empty();
        view_.push_back(rows_.size() - 1);
        // Only the first row entering an empty view moves the position; appending to a non-empty
        // view keeps pos_. The count is raised so that details of this dataset resync.
        if (wasEmpty) {
            pos_ = 0;
            eof_ = false;
            bof_ = true;
            ++positions_;
        }
    }
}

int MemoryDataset::RowCount() const {
    SyncWithMaster();
    return static_cast<int>(view_.size());
}

void MemoryDataset::SetMasterLink(Dataset* master, std::vector<std::string> detailFields,
                                  std::vector<std::string> masterFields) {
    // Removing the link rebuilds the view with every row.
    if (master == nullptr) {
        master_ = nullptr;
        detailKey_.clear();
        masterKey_.clear();
        RebuildView();
        return;
    }
    if (master == this) {
        throw std::invalid_argument("MemoryDataset " + name_ + ": a dataset cannot be its own master");
    }
    if (detailFields.empty() || detailFields.size() != masterFields.size()) {
        throw std::invalid_argument("MemoryDataset " + name_ +
                                    ": master link needs matching key field lists");
    }
    std::vector<int> key;
    for (const std::string& field : detailFields) {
        const Field* f = FindField(field);
        if (f == nullptr) {
            throw std::invalid_argument("MemoryDataset " + name_ + ": no field " + field);
        }
        // Maps the found field back to its index; the lookup is case-insensitive. Master field
        // names are not checked here: an unknown one reads as a null key, which matches nothing.
        for (int i = 0; i < FieldCount(); ++i) {
            if (fields_[static_cast<std::size_t>(i)].get() == f) {
                key.push_back(i);
            }
        }
    }
    master_ = master;
    detailKey_ = std::move(key);
    masterKey_ = std::move(masterFields);
    RebuildView();
}

// Opening rebuilds the view, so the position returns to the first row. Close only clears active_,
// and the reads below then report a closed dataset.
void MemoryDataset::Open() {
    active_ = true;
    RebuildView();
}

void MemoryDataset::Close() {
    active_ = false;
}

const std::string& MemoryDataset::Name() const {
    return name_;
}
bool MemoryDataset::Active() const {
    return active_;
}
int MemoryDataset::FieldCount() const {
    return static_cast<int>(fields_.size());
}

Field& MemoryDataset::FieldAt(int index) {
    if (index < 0 || index >= FieldCount()) {
        throw std::out_of_range("MemoryDataset " + name_ + ": field index " + std::to_string(index));
    }
    return *fields_[static_cast<std::size_t>(index)];
}

Field* MemoryDataset::FindField(const std::string& name) {
    for (const auto& field : fields_) {
        if (EqualsNoCase(field->Name(), name)) {
            return field.get();
        }
    }
    return nullptr;
}

// Moves and GotoBookmark throw when closed, while queries such as Eof, Bof and IsEmpty report true
// instead.
void MemoryDataset::RequireActive() const {
    if (!active_) {
        throw std::logic_error("MemoryDataset " + name_ +
                               ": cannot perform this operation on a closed dataset");
    }
}

void MemoryDataset::First() {
    RequireActive();
    SyncWithMaster();
    pos_ = 0;
    bof_ = true;
    eof_ = view_.empty();
    ++positions_;
}

// At the last row, Next sets eof_ without moving or counting a position. For example, with 3 rows
// at pos_ 2, Next leaves pos_ at 2 with Eof true.
void MemoryDataset::Next() {
    RequireActive();
    SyncWithMaster();
    if (view_.empty() || pos_ + 1 >= view_.size()) {
        eof_ = true;
    } else {
        ++pos_;
        bof_ = false;
        eof_ = false;
        ++positions_;
    }
}

void MemoryDataset::Prior() {
    RequireActive();
    SyncWithMaster();
    if (view_.empty() || pos_ == 0) {
        bof_ = true;
    } else {
        --pos_;
        bof_ = false;
        eof_ = false;
        ++positions_;
    }
}

// Eof is set even on a non-empty view, so a loop running while !Eof after Last reads nothing. Bof
// is true only when the view is empty.
void MemoryDataset::Last() {
    RequireActive();
    SyncWithMaster();
    pos_ = view_.empty() ? 0 : view_.size() - 1;
    eof_ = true;
    bof_ = view_.empty();
    ++positions_;
}

// A closed dataset reads as both Eof and Bof.
bool MemoryDataset::Eof() const {
    SyncWithMaster();
    return !active_ || eof_;
}

bool MemoryDataset::Bof() const {
    SyncWithMaster();
    return !active_ || bof_;
}

bool MemoryDataset::IsEmpty() const {
    SyncWithMaster();
    return !active_ || view_.empty();
}

std::uint64_t MemoryDataset::PositionCount() const {
    SyncWithMaster();
    return positions_;
}

// Empty when there is no current row; ids are digits, so an empty bookmark matches no row.
Bookmark MemoryDataset::GetBookmark() const {
    SyncWithMaster();
    if (!active_ || view_.empty()) {
        return {};
    }
    return std::to_string(rows_[view_[pos_]].id);
}

// Searches only the current view. A row hidden by the master filter is not found, and the position
// then stays unchanged.
bool MemoryDataset::GotoBookmark(const Bookmark& bookmark) {
    RequireActive();
    SyncWithMaster();
    for (std::size_t i = 0; i < view_.size(); ++i) {
        if (std::to_string(rows_[view_[i]].id) == bookmark) {
            pos_ = i;
            eof_ = false;
            bof_ = false;
            ++positions_;
            return true;
        }
    }
    return false;
}

// The counter nests: two Disable calls need two Enable calls, and an Enable at zero is ignored.
void MemoryDataset::DisableControls() {
    ++controlsDisabled_;
}

void MemoryDataset::EnableControls() {
    if (controlsDisabled_ > 0) {
        --controlsDisabled_;
    }
}

bool MemoryDataset::ControlsDisabled() const {
    return controlsDisabled_ > 0;
}

// nullptr when there is no current row. fieldIndex is not checked; each MemoryField passes its own
// index.
const MemoryDataset::Value* MemoryDataset::CurrentCell(int fieldIndex) const {
    SyncWithMaster();
    if (!active_ || view_.empty()) {
        return nullptr;
    }
    return &rows_[view_[pos_]].cells[static_cast<std::size_t>(fieldIndex)];
}

namespace {

// The master's current key value read in the form the detail field keeps.
MemoryDataset::Value MasterValue(Field& field, FieldType detailType) {
    // Reads the key in the detail's form so that variant equality can match. For example, a master
    // integer 7 against a Float detail field becomes 7.0, equal to the stored 7.0.
    if (field.IsNull()) {
        return std::monostate{};
    }
    if (IsTextType(detailType)) {
        return field.AsString();
    }
    if (detailType == FieldType::Integer) {
        return field.AsInteger();
    }
    if (detailType == FieldType::Boolean) {
        return field.AsBoolean();
    }
    if (IsDateType(detailType)) {
        return field.AsDateTime();
    }
    return field.AsFloat();
}

}  // namespace

std::vector<MemoryDataset::Value> MemoryDataset::ReadMasterKey(bool& hasRow) const {
    std::vector<Value> values;
    // A closed or empty master gives no values and hasRow false.
    hasRow = master_->Active() && !master_->IsEmpty();
    if (!hasRow) {
        return values;
    }
    for (std::size_t k = 0; k < masterKey_.size(); ++k) {
        Field* field = master_->FindField(masterKey_[k]);
        const FieldType type = fields_[static_cast<std::size_t>(detailKey_[k])]->Type();
        values.push_back(field == nullptr ? Value{} : MasterValue(*field, type));
    }
    return values;
}

void MemoryDataset::SyncWithMaster() const {
    if (master_ == nullptr) {
        return;
    }
    bool hasRow = false;
    // The key first: reading it brings a master that is itself a detail up to date.
    const std::vector<Value> values = ReadMasterKey(hasRow);
    // Comparing position counts as well as values makes the detail return to its first row even
    // when the master moves to a row with the same key.
    if (master_->PositionCount() == masterPositions_ && hasRow == masterHadRow_ &&
        values == lastMasterValues_) {
        return;
    }
    RebuildView();
}

void MemoryDataset::RebuildView() const {
    view_.clear();
    if (master_ != nullptr) {
        // The master state is recorded before filtering because RowMatchesKey reads
        // lastMasterValues_ and masterHadRow_.
        lastMasterValues_ = ReadMasterKey(masterHadRow_);
        masterPositions_ = master_->PositionCount();
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (master_ == nullptr || RowMatchesKey(rows_[i])) {
            view_.push_back(i);
        }
    }
    pos_ = 0;
    bof_ = true;
    eof_ = view_.empty();
    // A rebuild always counts as a positioning, so details linked to this dataset resync too.
    ++positions_;
}

bool MemoryDataset::RowMatchesKey(const Row& row) const {
    // With no master row, no row matches.
    if (!masterHadRow_) {
        return false;
    }
    for (std::size_t k = 0; k < detailKey_.size(); ++k) {
        const Value& wanted = lastMasterValues_[k];
        if (std::holds_alternative<std::monostate>(wanted)) {
            return false;  // a null key matches nothing
        }
        // Variant equality treats cells holding different alternatives as unequal; Normalise and
        // MasterValue put both sides in the same form.
        if (row.cells[static_cast<std::size_t>(detailKey_[k])] != wanted) {
            return false;
        }
    }
    return true;
}

}  // namespace platform
