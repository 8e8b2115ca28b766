// Lookups over the generated code-page tables.
#include "pdf/document/codepages.h"

namespace pdf {

// Linear scan that returns the first table whose code page matches, or nullptr when none matches.
const TCodePageTable* FindCodePage(std::int32_t codePage) {
    for (std::size_t i = 0; i < kCodePageTableCount; ++i) {
        if (kCodePageTables[i].CodePage == codePage) {
            return &kCodePageTables[i];
        }
    }
    return nullptr;
}

std::uint8_t CharSetOfCodePage(std::int32_t codePage) {
    const TCodePageTable* table = FindCodePage(codePage);
    // An unknown code page gets kDefaultCharSet.
    return table != nullptr ? table->CharSet : kDefaultCharSet;
}

std::string_view CodePageDifferences(std::int32_t codePage) {
    const TCodePageTable* table = FindCodePage(codePage);
    // An unknown code page gets an empty view.
    return table != nullptr ? std::string_view(table->Differences) : std::string_view();
}

}  // namespace pdf
