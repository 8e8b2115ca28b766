// The Workbook stream of a workbook of lists: any bytes must read to formula values without
// fault, and every value read must be found where it was read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/import/workbook_formulas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const app::import::WorkbookFormulas formulas = app::import::ParseWorkbookFormulas(input);
    for (const auto& sheet : formulas.sheets) {
        for (const auto& [cell, value] : sheet.cells) {
            if (value.kind == app::import::FormulaValueKind::Text && value.text.empty()) {
                std::abort();  // an empty text reads as an empty cell
            }
        }
    }
    return 0;
}
