#include "app/import/workbook_lists.h"

#include <freexl.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "app/import/workbook_formulas.h"

namespace app::import {

namespace {

// A list workbook has one worksheet per list; ballots never carry more than a few dozen.
constexpr unsigned kMaxWorksheets = 4096;

struct Cell {
    bool null = true;
    bool number = false;
    double value = 0;
    std::string text;   // UTF-8: the text, or the number written out
    std::string error;  // a formula's error value (#DIV/0!, ...): the cell cannot be read
};

std::string NumberText(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

// A formula cell by its computed value; a formula giving an empty text is an empty cell.
Cell FormulaCell(const FormulaValue& value) {
    switch (value.kind) {
        case FormulaValueKind::Number:
            return {false, true, value.number, NumberText(value.number), {}};
        case FormulaValueKind::Text:
            return {false, false, 0, value.text, {}};
        case FormulaValueKind::Error:
            return {false, false, 0, value.text, value.text};
        case FormulaValueKind::Empty:
            break;
    }
    return {};
}

class Workbook {
  public:
    explicit Workbook(const std::string& fileName) {
        opened_ = freexl_open(fileName.c_str(), &handle_) == FREEXL_OK;
        if (opened_) {
            formulas_ = ReadWorkbookFormulas(fileName);
        }
    }
    ~Workbook() {
        if (handle_ != nullptr) {
            freexl_close(handle_);
        }
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    bool Opened() const { return opened_; }
    unsigned SheetCount() const {
        unsigned count = 0;
        return freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) == FREEXL_OK ? count : 0;
    }
    bool Select(unsigned index) {
        rows_ = 0;
        columns_ = 0;
        sheet_ = SheetName(index);
        return freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index)) == FREEXL_OK &&
               freexl_worksheet_dimensions(handle_, &rows_, &columns_) == FREEXL_OK;
    }
    std::string SheetName(unsigned index) const {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle_, static_cast<unsigned short>(index), &name) != FREEXL_OK ||
            name == nullptr) {
            return std::to_string(index + 1);
        }
        return name;
    }
    unsigned Rows() const { return rows_; }
    // 1-based row and column; outside the used range a cell is empty. FreeXL reads a formula
    // cell as empty: its computed value is taken from the formula record.
    Cell At(unsigned row, unsigned short column) const {
        if (row >= 1 && column >= 1) {
            if (const FormulaValue* formula = formulas_.Find(sheet_, row - 1, column - 1u)) {
                return FormulaCell(*formula);
            }
        }
        Cell cell;
        FreeXL_CellValue v;
        if (row < 1 || row > rows_ || column < 1 || column > columns_ ||
            freexl_get_cell_value(handle_, row - 1, static_cast<unsigned short>(column - 1), &v) !=
                FREEXL_OK) {
            return cell;
        }
        switch (v.type) {
            case FREEXL_CELL_INT:
                cell = {false,
                        true,
                        static_cast<double>(v.value.int_value),
                        std::to_string(v.value.int_value),
                        {}};
                break;
            case FREEXL_CELL_DOUBLE:
                cell = {false, true, v.value.double_value, NumberText(v.value.double_value), {}};
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                cell.null = false;
                cell.text = v.value.text_value != nullptr ? v.value.text_value : "";
                break;
            default:
                break;
        }
        return cell;
    }

  private:
    const void* handle_ = nullptr;
    bool opened_ = false;
    unsigned rows_ = 0;
    unsigned short columns_ = 0;
    WorkbookFormulas formulas_;
    std::string sheet_;  // the selected worksheet's name
};

std::optional<int> WholeNumber(const Cell& cell) {
    if (!cell.number) {
        return ParseWholeNumber(cell.text);
    }
    if (std::trunc(cell.value) != cell.value || cell.value < -2147483648.0 || cell.value > 2147483647.0) {
        return std::nullopt;
    }
    return static_cast<int>(cell.value);
}

class SheetReader {
  public:
    SheetReader(const Workbook& book, std::string sheet, WorkbookReadResult& result)
        : book_(book), sheet_(std::move(sheet)), result_(result) {}

    bool Read(int numero) {
        ImportedList list;
        list.numero = numero;
        if (!Text(1, 1, kListNameLength, list.nome)) {
            return false;
        }
        if (!book_.At(2, 1).null) {
            list.sindaco.emplace();
            if (!Text(2, 1, kMayorNameLength, *list.sindaco)) {
                return false;
            }
        }
        for (unsigned row = 3; !book_.At(row, 1).null; ++row) {
            ImportedCandidate candidate;
            if (!Readable(row, 1)) {
                return false;
            }
            const std::optional<int> n = WholeNumber(book_.At(row, 1));
            if (!n) {
                return Fail(Where(row, 'A') + ": il numero del candidato \"" + book_.At(row, 1).text +
                            "\" non è un numero intero.");
            }
            candidate.numero = *n;
            if (book_.At(row, 2).null) {
                result_.nullCandidateLists.push_back(numero);
            } else if (!Text(row, 2, kCandidateNameLength, candidate.nome)) {
                return false;
            }
            list.candidati.push_back(std::move(candidate));
        }
        result_.liste.push_back(std::move(list));
        return true;
    }

  private:
    std::string Where(unsigned row, char column) const {
        return "Foglio \"" + sheet_ + "\", cella " + column + std::to_string(row);
    }
    // False, with the refusal, for a formula that gives an error value.
    bool Readable(unsigned row, unsigned short column) {
        const Cell cell = book_.At(row, column);
        if (cell.error.empty()) {
            return true;
        }
        return Fail(Where(row, static_cast<char>('A' + column - 1)) + ": la formula dà l'errore " +
                    cell.error + ".");
    }
    bool Text(unsigned row, unsigned short column, std::size_t maxLength, std::string& out) {
        if (!Readable(row, column)) {
            return false;
        }
        const Cell cell = book_.At(row, column);
        if (auto refusal = StorableText(
                cell.text, maxLength, Where(row, static_cast<char>('A' + column - 1)) + ": il testo", out)) {
            return Fail(*refusal);
        }
        return true;
    }
    bool Fail(std::string message) {
        result_.status = WorkbookReadStatus::Invalid;
        result_.error = std::move(message);
        return false;
    }

    const Workbook& book_;
    std::string sheet_;
    WorkbookReadResult& result_;
};

}  // namespace

WorkbookReadResult ReadWorkbookLists(const std::string& fileName) {
    WorkbookReadResult result;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) {
        result.status = WorkbookReadStatus::NotFound;
        return result;
    }
    Workbook book(fileName);
    const unsigned count = book.Opened() ? book.SheetCount() : 0;
    if (!book.Opened() || count > kMaxWorksheets) {
        result.status = WorkbookReadStatus::Unreadable;
        return result;
    }
    result.status = WorkbookReadStatus::Read;
    for (unsigned i = 0; i < count; ++i) {
        if (!book.Select(i)) {
            result.status = WorkbookReadStatus::Unreadable;
            return result;
        }
        SheetReader sheet(book, book.SheetName(i), result);
        if (!sheet.Read(static_cast<int>(i + 1))) {
            return result;
        }
    }
    return result;
}

}  // namespace app::import
