// The Workbook stream of a workbook of lists: any bytes must read to cells, or to a refusal,
// without fault; a refused stream gives no worksheet, and an empty text is an empty cell.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/import/workbook_cells.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const app::import::WorkbookCells book = app::import::ParseWorkbookStream(input);
    if (book.status != app::import::WorkbookStatus::Read && !book.sheets.empty()) {
        std::abort();
    }
    for (const auto& sheet : book.sheets) {
        for (const auto& [cell, value] : sheet.cells) {
            if (value.kind == app::import::CellKind::Text && value.text.empty()) {
                std::abort();
            }
        }
    }
    return 0;
}
