#pragma once

// The computed values of a workbook's formula cells, which FreeXL reports as empty: read from the
// FORMULA records (and the STRING record after a text result) of the BIFF8 Workbook stream,
// opened through libgsf's compound-file reader. Evaluates no formula; an encrypted workbook or
// one without a Workbook stream gives no values.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app::import {

enum class FormulaValueKind {
    Number,  // also a boolean result: 1 or 0, as FreeXL reads a boolean cell
    Text,    // a non-empty text
    Empty,   // an empty text: the cell shows nothing
    Error,   // #DIV/0!, #VALORE!, ...
};

struct FormulaValue {
    FormulaValueKind kind = FormulaValueKind::Empty;
    double number = 0;
    std::string text;  // UTF-8: the text, or the error's name as an Italian spreadsheet shows it
};

class WorkbookFormulas {
  public:
    // 0-based row and column of the worksheet of that name (UTF-8); null when no formula is there.
    const FormulaValue* Find(const std::string& sheet, unsigned row, unsigned column) const;

    // Filled by the reading: the worksheets in the workbook's order, each with its formulas.
    struct Sheet {
        std::string name;
        std::map<std::pair<unsigned, unsigned>, FormulaValue> cells;
    };
    std::vector<Sheet> sheets;
};

// A Workbook stream larger than this is not read: a workbook of lists is far smaller.
constexpr std::size_t kMaxWorkbookStreamBytes = 64u * 1024 * 1024;

// The formula values of the BIFF8 Workbook stream's bytes.
WorkbookFormulas ParseWorkbookFormulas(std::string_view stream);
// The formula values of the workbook file; none when it is no compound file with a Workbook stream.
WorkbookFormulas ReadWorkbookFormulas(const std::string& fileName);

}  // namespace app::import
