// The XML document of lists and candidates, from a file or a content server: any bytes must read
// to a document, a refusal or "not XML" without fault, and what is read must be storable.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/import/xml_lists.h"

namespace {

void CheckList(const app::import::ImportedList& list) {
    if (list.nome.size() > app::import::kListNameLength) {
        std::abort();
    }
    for (const auto& c : list.candidati) {
        if (c.nome.size() > app::import::kCandidateNameLength) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const app::import::XmlReadResult r = app::import::ReadXmlListsDocument(input);
    if (r.status != app::import::XmlReadStatus::Read) {
        return 0;
    }
    if (r.document.listeRegionali) {
        for (const auto& list : *r.document.listeRegionali) {
            CheckList(list);
        }
    }
    for (const auto& area : r.document.aree) {
        for (const auto& list : area.liste) {
            CheckList(list);
        }
        if (app::import::FindAreaNode(r.document, area.codice, area.descrizione) == nullptr) {
            std::abort();
        }
    }
    return 0;
}
