/*
 * Turns a workbook into election lists: each worksheet is one list, numbered by its position from
 * 1. ReadWorkbookLists gets the cells through ReadWorkbookCells and maps that reader's statuses to
 * its own. It then hands each worksheet to a SheetReader, which writes into the one shared result.
 * A1 holds the list's name and A2 an optional mayor. From row 3 on, column A holds the candidate
 * numbers and column B the names. The first refused cell sets the result to Invalid with an
 * Italian message naming that cell, and reading stops there.
 */
#include "app/import/workbook_lists.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace app::import {

namespace {

// A list workbook has one worksheet per list; ballots never carry more than a few dozen.
constexpr std::size_t kMaxWorksheets = 4096;

// null is true by default, so a Cell built with no value reads as empty. error is set only for
// error values, and Readable refuses those before text is used.
struct Cell {
    bool null = true;
    bool number = false;
    double value = 0;
    std::string text;   // UTF-8: the text, or the number written out
    std::string error;  // an error value (#DIV/0!, ...): the cell cannot be read
    bool formula = false;
};

// The column's name as a spreadsheet heads it: A to Z, then AA, AB, ...
std::string ColumnName(unsigned column) {
    std::string name;
    // Bijective base 26: 0-based column 27 becomes 28, giving 'B' with (28 - 1) % 26 = 1, then 27
    // / 26 = 1 gives 'A', so the name is "AB".
    for (++column; column > 0; column = (column - 1) / 26) {
        name.insert(name.begin(), static_cast<char>('A' + (column - 1) % 26));
    }
    return name;
}

// "Foglio "name", cella B7": the cell by its 0-based row and column.
std::string Where(const std::string& sheet, unsigned row, unsigned column) {
    return "Foglio \"" + sheet + "\", cella " + ColumnName(column) + std::to_string(row + 1);
}

std::string NumberText(double value) {
    char buffer[32];
    // 15 significant digits: 4 prints "4", and 0.1 prints "0.1" rather than the tail of its binary
    // value.
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

// A cell by its value, a formula's by the value it computed; an empty text is an empty cell.
Cell ValueCell(const CellValue& value) {
    switch (value.kind) {
        case CellKind::Number:
            return {false, true, value.number, NumberText(value.number), {}, value.formula};
        case CellKind::Text:
            return {false, false, 0, value.text, {}, value.formula};
        case CellKind::Error:
            // The error's name goes into both text and error, so Readable can refuse the cell by
            // it.
            return {false, false, 0, value.text, value.text, value.formula};
        case CellKind::Empty:
            break;
    }
    return {};
}

// One worksheet of the workbook, by 1-based row and column.
class SheetCells {
  public:
    explicit SheetCells(const Worksheet& sheet) : sheet_(&sheet) {}
    Cell At(unsigned row, unsigned short column) const {
        // Row or column 0 lies outside the 1-based grid and reads as an empty cell, as does any
        // position for which Find gives no value.
        const CellValue* value = row >= 1 && column >= 1 ? sheet_->Find(row - 1, column - 1u) : nullptr;
        return value != nullptr ? ValueCell(*value) : Cell{};
    }

  private:
    const Worksheet* sheet_;
};

std::optional<int> WholeNumber(const Cell& cell) {
    if (!cell.number) {
        return ParseWholeNumber(cell.text);
    }
    // Only integral values in int's range are accepted: 3.0 gives 3, while 3.5, 2147483648 and NaN
    // (whose trunc is not equal to itself) give nothing.
    if (std::trunc(cell.value) != cell.value || cell.value < -2147483648.0 || cell.value > 2147483647.0) {
        return std::nullopt;
    }
    return static_cast<int>(cell.value);
}

class SheetReader {
  public:
    SheetReader(SheetCells book, std::string sheet, WorkbookReadResult& result)
        : book_(book), sheet_(std::move(sheet)), result_(result) {}

    // On false, result_ already holds the refusal. The list joins result_.liste only when every
    // cell of it has been read.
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
        // The first empty cell in column A ends the candidates, so rows below a gap are never
        // read.
        for (unsigned row = 3; !book_.At(row, 1).null; ++row) {
            ImportedCandidate candidate;
            // The error check comes before the number check, so an error cell is refused for its
            // error and not as a non-integer.
            if (!Readable(row, 1)) {
                return false;
            }
            const std::optional<int> n = WholeNumber(book_.At(row, 1));
            if (!n) {
                return Fail(Where(sheet_, row - 1, 0) + ": il numero del candidato \"" +
                            book_.At(row, 1).text + "\" non è un numero intero.");
            }
            candidate.numero = *n;
            if (book_.At(row, 2).null) {
                // A nameless candidate is still added, under the list's number; a list can appear
                // here once for each such candidate.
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
    // False, with the refusal, for a cell holding an error value or a formula giving one.
    bool Readable(unsigned row, unsigned short column) {
        const Cell cell = book_.At(row, column);
        if (cell.error.empty()) {
            return true;
        }
        return Fail(Where(sheet_, row - 1, column - 1u) +
                    (cell.formula ? ": la formula dà l'errore " : ": la cella contiene l'errore ") +
                    cell.error + ".");
    }
    bool Text(unsigned row, unsigned short column, std::size_t maxLength, std::string& out) {
        if (!Readable(row, column)) {
            return false;
        }
        const Cell cell = book_.At(row, column);
        // The location prefix is passed so that a refusal from StorableText names the cell; any
        // refusal ends the read.
        if (auto refusal =
                StorableText(cell.text, maxLength, Where(sheet_, row - 1, column - 1u) + ": il testo", out)) {
            return Fail(*refusal);
        }
        return true;
    }
    // Returns false so that callers can end with return Fail(...).
    bool Fail(std::string message) {
        result_.status = WorkbookReadStatus::Invalid;
        result_.error = std::move(message);
        return false;
    }

    SheetCells book_;
    std::string sheet_;
    WorkbookReadResult& result_;
};

// The refusal of a cell whose value is not read.
std::string UnreadCellText(const RefusedCell& cell) {
    const std::string saveAgain = " Il file va prima salvato di nuovo in formato Excel 97-2003 (.xls).";
    if (cell.why == CellRefusal::TextResultMissing) {
        return Where(cell.sheet, cell.row, cell.column) +
               ": la formula della cella dà un testo che il file non contiene." + saveAgain;
    }
    char record[8];
    // Four hex digits, e.g. 0x0203; "0x", four digits and the terminator fill 7 of the 8 bytes.
    std::snprintf(record, sizeof record, "0x%04X", cell.record);
    return Where(cell.sheet, cell.row, cell.column) +
           ": la cella è registrata nella forma delle prime versioni di Excel (record " + record +
           "), che non viene letta." + saveAgain;
}

}  // namespace

WorkbookReadResult ReadWorkbookLists(const std::string& fileName) {
    WorkbookReadResult result;
    std::error_code ec;
    // The error_code overload reports a missing or unreachable path as false instead of throwing.
    if (!std::filesystem::is_regular_file(fileName, ec)) {
        result.status = WorkbookReadStatus::NotFound;
        return result;
    }
    const WorkbookCells book = ReadWorkbookCells(fileName);
    if (book.status == WorkbookStatus::UnreadableCell) {
        result.status = WorkbookReadStatus::Invalid;
        result.error = UnreadCellText(book.refusedCell);
        return result;
    }
    // A read workbook with 4097 worksheets is refused as TooLarge; any other status of the cell
    // reader is passed on as the refusal.
    if (book.status != WorkbookStatus::Read || book.sheets.size() > kMaxWorksheets) {
        result.status = WorkbookReadStatus::Unreadable;
        result.refusal = book.status == WorkbookStatus::Read ? WorkbookStatus::TooLarge : book.status;
        return result;
    }
    // Set before the sheets are read because Fail overwrites it with Invalid; it stays Read only
    // when every sheet is read.
    result.status = WorkbookReadStatus::Read;
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        SheetReader sheet(SheetCells(book.sheets[i]), book.sheets[i].name, result);
        // The lists of earlier sheets stay in result.liste when a later sheet fails.
        if (!sheet.Read(static_cast<int>(i + 1))) {
            return result;
        }
    }
    return result;
}

}  // namespace app::import
