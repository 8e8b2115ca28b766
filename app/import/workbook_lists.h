#pragma once

// Reading of the workbook of lists and candidates (.xls, BIFF8: workbook_cells.h), with no
// database: worksheet i is list i; A1 its name, A2 its mayor candidate; from row 3 the candidates,
// number in column A and name in column B, up to the first empty cell in column A. A formula cell
// reads as its computed value, and a cell showing nothing (an empty text) as an empty cell. Office
// Open XML workbooks (.xlsx) are not read: they must be saved as .xls first.

#include <string>
#include <vector>

#include "app/import/lists_document.h"
#include "app/import/workbook_cells.h"

namespace app::import {

enum class WorkbookReadStatus {
    Read,
    NotFound,    // no file by that name
    Unreadable,  // not a BIFF8 workbook that reads whole: `refusal` says why
    Invalid,     // a number that does not convert, a text that cannot be stored, a cell not read
};

struct WorkbookReadResult {
    WorkbookReadStatus status = WorkbookReadStatus::Unreadable;
    std::vector<ImportedList> liste;
    // The list number of every candidate row with an empty name, in reading order.
    std::vector<int> nullCandidateLists;
    std::string error;  // UTF-8, Italian, naming the worksheet and the cell (Invalid only)
    // Why the file does not read (Unreadable only): not a workbook, an .xlsx, an older version,
    // protected by a password, damaged, too large.
    WorkbookStatus refusal = WorkbookStatus::NotWorkbook;
};

WorkbookReadResult ReadWorkbookLists(const std::string& fileName);

}  // namespace app::import
