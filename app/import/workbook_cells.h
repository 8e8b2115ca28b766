#pragma once

// The cells of a BIFF8 workbook (.xls as Excel 97-2003 and LibreOffice Calc write it), read from
// the workbook stream of its compound file through libgsf: the worksheets in their order and each
// cell's number, text (shared strings included), error or formula result. Evaluates no formula and
// reads no format; a workbook encrypted with Excel's default password is decrypted first
// (workbook_decryption.h). A workbook with a password of its own, another BIFF version, a cell whose
// value is in a record it does not read, or records that do not hold together (a cut or overwritten
// stream) are refused whole, never read in part.

#include <cstddef>
#include <cstdint>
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
    NotWorkbook,     // no compound file with a workbook stream, or a stream that is no workbook
    OfficeOpenXml,   // a workbook of Excel 2007 and later (.xlsx, .xlsm): a zip of XML parts
    OlderVersion,    // a workbook of Excel 5.0/95 (BIFF5)
    Encrypted,       // protected by a password of its own
    Damaged,         // a compound file or records cut short, missing or pointing nowhere
    TooLarge,        // beyond the limits below
    UnreadableCell,  // a cell whose value is in a record that is not read: `refusedCell` names it
};

// Why a cell's value cannot be read.
enum class CellRefusal {
    OlderRecord,        // stored in a record of the first Excel versions (2.x to 4.0)
    TextResultMissing,  // a formula giving a text, with no STRING record holding it
};

// A cell whose value is stored in a record of the first Excel versions (2.x to 4.0) whose layout in
// a BIFF8 stream is not clear, or a formula whose text result is not in the stream: the workbook is
// refused naming it rather than read without it.
struct RefusedCell {
    std::string sheet;  // UTF-8
    unsigned row = 0;   // 0-based
    unsigned column = 0;
    std::uint16_t record = 0;  // the record's type: the cell's own, or the one after the formula
    CellRefusal why = CellRefusal::OlderRecord;
};

struct WorkbookCells {
    WorkbookStatus status = WorkbookStatus::NotWorkbook;
    // The worksheets in the workbook's order; chart sheets, macro sheets and modules are not here.
    std::vector<Worksheet> sheets;
    RefusedCell refusedCell;  // UnreadableCell only
};

// A workbook stream larger than this is not read: a workbook of lists is far smaller.
constexpr std::size_t kMaxWorkbookStreamBytes = 64u * 1024 * 1024;
// Shared strings and cells with a value beyond these counts are not read: a workbook of lists holds
// a few thousand, and each one read is kept in memory.
constexpr std::size_t kMaxSharedStrings = std::size_t{1} << 20;
constexpr std::size_t kMaxCells = std::size_t{1} << 20;

// The cells of the BIFF8 workbook stream's bytes.
WorkbookCells ParseWorkbookStream(std::string_view stream);
// The cells of the workbook file: of its stream named "Workbook", or else "Book" (the name of
// Excel 5.0/95, which some programs give a BIFF8 stream too), either name in any case, as the
// compound file compares names.
WorkbookCells ReadWorkbookCells(const std::string& fileName);

}  // namespace app::import
