#pragma once

// The cells of a BIFF8 workbook (.xls as Excel 97-2003 and LibreOffice Calc write it), read from
// the Workbook stream of its compound file through libgsf: the worksheets in their order and each
// cell's number, text (shared strings included), error or formula result. Evaluates no formula and
// reads no format; a workbook encrypted with Excel's default password is decrypted first
// (workbook_decryption.h). A workbook with a password of its own, another BIFF version, or records
// that do not hold together (a cut or overwritten stream) are refused whole, never read in part.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app::import {

enum class CellKind {
    Number,  // also a boolean: 1 or 0
    Text,    // a non-empty text
    Empty,   // an empty text, or a formula giving one: the cell shows nothing
    Error,   // #DIV/0!, #VALORE!, ...
};

struct CellValue {
    CellKind kind = CellKind::Empty;
    double number = 0;
    std::string text;      // UTF-8: the text, or the error's name as an Italian spreadsheet shows it
    bool formula = false;  // the value a formula computed
};

struct Worksheet {
    std::string name;  // UTF-8
    // By 0-based row and column; a blank cell (formatted, with no value) is not here.
    std::map<std::pair<unsigned, unsigned>, CellValue> cells;

    // Null for a cell with no value.
    const CellValue* Find(unsigned row, unsigned column) const;
};

enum class WorkbookStatus {
    Read,
    NotWorkbook,  // no compound file with a Workbook stream, or a stream that is no BIFF8 workbook
    Encrypted,    // protected by a password of its own
    Damaged,      // records cut short, missing or pointing nowhere
    TooLarge,     // beyond the limits below
};

struct WorkbookCells {
    WorkbookStatus status = WorkbookStatus::NotWorkbook;
    // The worksheets in the workbook's order; chart sheets, macro sheets and modules are not here.
    std::vector<Worksheet> sheets;
};

// A Workbook stream larger than this is not read: a workbook of lists is far smaller.
constexpr std::size_t kMaxWorkbookStreamBytes = 64u * 1024 * 1024;
// Shared strings and cells with a value beyond these counts are not read: a workbook of lists holds
// a few thousand, and each one read is kept in memory.
constexpr std::size_t kMaxSharedStrings = std::size_t{1} << 20;
constexpr std::size_t kMaxCells = std::size_t{1} << 20;

// The cells of the BIFF8 Workbook stream's bytes.
WorkbookCells ParseWorkbookStream(std::string_view stream);
// The cells of the workbook file.
WorkbookCells ReadWorkbookCells(const std::string& fileName);

}  // namespace app::import
