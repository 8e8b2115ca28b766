// Loads arbitrary bytes as a document and uses its pages the way flattening and the API do:
// looks up and selects pages, draws into them, reads and sets their size, edits their resources
// and annotations. Hostile trees (cycles, lying counts, deep nesting) must end and stay in bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/load_document.h"
#include "pdf/document/document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pdf::TPDFDocument document;
    if (!fuzz::LoadDocument(document, data, size)) {
        return 0;
    }
    pdf::TPDFPageTree& tree = document.PageTree();
    pdf::TPDFStructure& pool = document.Pool();
    const std::int32_t count = std::min(tree.PageCount(), 64);
    try {
        for (std::int32_t n = count + 1; n >= 0; --n) {
            (void)tree.PageRef(n);
            tree.SelectPage(n);
            tree.Painter().DrawLine(0, 0, tree.PageWidth(), tree.PageHeight());
            tree.AddXObjectResource("Fx", *pool.NewIndRef(1, 0));
            tree.AddWidgetAnnotation(*pool.NewIndRef(2, 0));
            tree.RemoveWidgetFromSelectedPage(*pool.NewIndRef(2, 0), nullptr);
            tree.AddGoToLink(1, 1, 0, 10, 10, 10, 0);
            if (pdf::TPDFIndRef* ref = tree.SelectedPageRef()) {
                (void)tree.PageNumberOfRef(*ref);
            }
        }
        tree.SetPageWidth(100);
    } catch (const pdf::EPDFError&) {
        // No object number left for a new object: refused, as it should be.
    }
    (void)document.PageReferences();
    return 0;
}
