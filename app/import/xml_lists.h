#pragma once

// Reading of the XML document of lists and candidates (document text to the rows an import
// would store), with no database. The parser never reaches the network, loads no DTD and
// expands no entity of the document's own: a value that uses one is refused.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/import/lists_document.h"

namespace app::import {

enum class XmlReadStatus {
    Read,     // the document, checked
    NotXml,   // not well-formed, or no root element
    Invalid,  // a missing element, a number that does not convert, a text that cannot be stored
};

struct XmlListsDocument {
    std::string versione;     // VersioneFile
    std::string tipo;         // TipoElezione; empty when the document has none (nothing else is read)
    std::string descrizione;  // Descrizione
    std::optional<std::vector<ImportedList>> listeRegionali;  // ListaRegionale, when there is one
    std::vector<ImportedArea> aree;                           // AreaGeografica, in document order
};

struct XmlReadResult {
    XmlReadStatus status = XmlReadStatus::NotXml;
    XmlListsDocument document;
    std::string error;  // UTF-8, Italian, naming the element (Invalid only)
};

// Documents larger than this are refused unread: a list document is a few hundred kilobytes.
constexpr std::size_t kMaxXmlDocumentBytes = 32u * 1024 * 1024;

XmlReadResult ReadXmlListsDocument(std::string_view text);

// The first area whose code and description equal these (exact, full texts); null when none.
const ImportedArea* FindAreaNode(const XmlListsDocument& document, const std::string& codice,
                                 const std::string& descrizione);

}  // namespace app::import
