/*
 * Turns the text of a lists document into an XmlListsDocument using libxml2. The whole text is
 * parsed into a tree first. The three header elements are read next, and only when TipoElezione is
 * not empty are the ListaRegionale lists and then each AreaGeografica, with its lists and
 * candidates, read. A single Reader carries the error through every step: Fail keeps only the
 * first message, and each loop stops once one is set, so the reported element is the first fault
 * met in reading order. Element text is gathered by AppendText and checked by StorableText, and a
 * reference to an entity the document declares refuses the value.
 */
#include "app/import/xml_lists.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <set>

namespace app::import {

namespace {

// libxml2 itself stops at 256 levels without XML_PARSE_HUGE; the walks below keep their own bound.
constexpr int kMaxWalkDepth = 512;

// Lets unique_ptr free the parsed tree on every return path of ReadXmlListsDocument.
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

// Matches element nodes only, by exact and case-sensitive name, so text, comments and entity
// references never match.
bool Named(const xmlNode* n, const char* name) {
    return n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// The first element of that name in a depth-first walk of the descendants, in document order.
const xmlNode* FirstDescendant(const xmlNode* element, const char* name, int depth = 0) {
    // Past the bound the subtree counts as not holding the name, which keeps the recursion finite
    // on deeply nested input.
    if (depth > kMaxWalkDepth) {
        return nullptr;
    }
    // The walk is pre-order: a child's whole subtree is searched before its later siblings, so the
    // first match in document order wins, even when it is nested.
    for (const xmlNode* c = element->children; c != nullptr; c = c->next) {
        if (Named(c, name)) {
            return c;
        }
        if (c->type == XML_ELEMENT_NODE) {
            if (const xmlNode* found = FirstDescendant(c, name, depth + 1)) {
                return found;
            }
        }
    }
    return nullptr;
}

// The text of an element: its descendant text and CDATA, in order. False, with the name of the
// first reference to an entity of the document's own (left unexpanded), when there is one.
bool AppendText(const xmlNode* element, std::string& out, std::string& entity, int depth = 0) {
    // Past the bound, deeper text is left out and not refused.
    if (depth > kMaxWalkDepth) {
        return true;
    }
    for (const xmlNode* c = element->children; c != nullptr; c = c->next) {
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content != nullptr) {
            out += reinterpret_cast<const char*>(c->content);
        } else if (c->type == XML_ENTITY_REF_NODE) {
            entity = c->name != nullptr ? reinterpret_cast<const char*>(c->name) : "";
            return false;
        } else if (c->type == XML_ELEMENT_NODE && !AppendText(c, out, entity, depth + 1)) {
            return false;
        }
    }
    return true;
}

// The element's text as it can be stored, or the refusal naming `where` (the element).
std::optional<std::string> StorableValue(const xmlNode* element, std::size_t maxLength,
                                         const std::string& where, std::string& out) {
    std::string text;
    std::string entity;
    // A null element, such as an absent header, skips the walk, so StorableText sees an empty
    // text.
    if (element != nullptr && !AppendText(element, text, entity)) {
        return where + " contiene l'entità &" + entity + "; dichiarata dal documento, che non viene letta.";
    }
    return StorableText(text, maxLength, where, out);
}

// Reads the checked values; the first fault ends the reading with its message.
class Reader {
  public:
    std::optional<std::string> error;

    // A missing element records the "manca" message and gives an empty string. A refused text
    // records its refusal, but the checked output is still returned.
    std::string Value(const xmlNode* parent, const char* name, const std::string& where,
                      std::size_t maxLength) {
        const xmlNode* n = FirstDescendant(parent, name);
        if (n == nullptr) {
            Fail("Nel documento manca l'elemento " + std::string(name) + " di " + where + ".");
            return {};
        }
        std::string out;
        if (auto refusal =
                StorableValue(n, maxLength, "L'elemento " + std::string(name) + " di " + where, out)) {
            Fail(*refusal);
        }
        return out;
    }

    int Number(const xmlNode* parent, const char* name, const std::string& where) {
        // std::string::npos passes no length bound, so only the number conversion limits this
        // text.
        const std::string text = Value(parent, name, where, std::string::npos);
        // Any error set so far, not only one from this Value call, returns 0 without parsing.
        if (error) {
            return 0;
        }
        // In the tests, " 2 " reads as 2, while "1x" and "99999999999" (beyond int) are refused.
        const std::optional<int> n = ParseWholeNumber(text);
        if (!n) {
            Fail("L'elemento " + std::string(name) + " di " + where + " non è un numero intero: \"" + text +
                 "\".");
            return 0;
        }
        return *n;
    }

    std::vector<ImportedList> Lists(const xmlNode* parent, const std::string& where, bool withCandidates) {
        std::vector<ImportedList> lists;
        std::set<int> numbers;
        int index = 0;
        // Only direct Lista children count, and index numbers them from 1 in document order for
        // the messages, whatever their NumeroLista.
        for (const xmlNode* c = parent->children; c != nullptr && !error; c = c->next) {
            if (!Named(c, "Lista")) {
                continue;
            }
            const std::string here = "Lista n. " + std::to_string(++index) + " di " + where;
            ImportedList list;
            list.numero = Number(c, "NumeroLista", here);
            list.nome = ReplaceEuroMarker(Value(c, "NomeLista", here, std::string::npos));
            // The length is checked after the marker is replaced, so it measures what is stored.
            // For example, "#E UNO #E" (9 characters) becomes 8 bytes.
            if (!error && list.nome.size() > kListNameLength) {
                Fail("L'elemento NomeLista di " + here + " è più lungo di " +
                     std::to_string(kListNameLength) + " caratteri.");
            }
            // The set lives for one call, so numbers must differ within one area or within the
            // regional lists, but may repeat across areas.
            if (!error && !numbers.insert(list.numero).second) {
                Fail("Il numero " + std::to_string(list.numero) + " di " + here + " è ripetuto.");
            }
            if (withCandidates && !error) {
                list.candidati = Candidates(c, here);
            }
            // The list is kept even after a fault, so an Invalid result can still hold partial
            // data.
            lists.push_back(std::move(list));
        }
        return lists;
    }

  private:
    void Fail(std::string message) {
        if (!error) {
            error = std::move(message);
        }
    }

    // Unlike list names, a candidate's Denominazione is bounded by kCandidateNameLength inside
    // StorableText.
    std::vector<ImportedCandidate> Candidates(const xmlNode* list, const std::string& where) {
        std::vector<ImportedCandidate> candidates;
        int index = 0;
        for (const xmlNode* c = list->children; c != nullptr && !error; c = c->next) {
            if (!Named(c, "Candidato")) {
                continue;
            }
            const std::string here = "Candidato n. " + std::to_string(++index) + " della " + where;
            ImportedCandidate candidate;
            candidate.numero = Number(c, "Numero", here);
            candidate.nome = Value(c, "Denominazione", here, kCandidateNameLength);
            candidates.push_back(std::move(candidate));
        }
        return candidates;
    }
};

// Codes and descriptions have no length bound, but a missing CodiceArea or DescrizioneArea refuses
// the document.
std::vector<ImportedArea> Areas(Reader& reader, const xmlNode* root) {
    std::vector<ImportedArea> areas;
    int index = 0;
    for (const xmlNode* c = root->children; c != nullptr && !reader.error; c = c->next) {
        if (!Named(c, "AreaGeografica")) {
            continue;
        }
        const std::string here = "AreaGeografica n. " + std::to_string(++index);
        ImportedArea area;
        area.codice = reader.Value(c, "CodiceArea", here, std::string::npos);
        area.descrizione = reader.Value(c, "DescrizioneArea", here, std::string::npos);
        area.liste = reader.Lists(c, here, true);
        areas.push_back(std::move(area));
    }
    return areas;
}

}  // namespace

XmlReadResult ReadXmlListsDocument(std::string_view text) {
    XmlReadResult result;
    // An empty or oversized text gives NotXml with an empty error, without being parsed. The size
    // bound also keeps the cast to int below in range.
    if (text.empty() || text.size() > kMaxXmlDocumentBytes) {
        return result;
    }
    // No network, no DTD loading, no entity substitution, nothing printed on stderr.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, options));
    // A text that does not parse gives a null document, and both that and a missing root end as
    // NotXml.
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (root == nullptr) {
        return result;
    }
    Reader reader;
    XmlListsDocument& d = result.document;
    // Each header is searched in the whole tree. An absent header reads as empty rather than as an
    // error, which is how a missing TipoElezione yields status Read.
    const auto header = [&](const char* name) {
        std::string out;
        if (auto refusal = StorableValue(FirstDescendant(root, name), std::string::npos,
                                         "L'elemento " + std::string(name), out)) {
            reader.error = *refusal;
        }
        return out;
    };
    d.versione = header("VersioneFile");
    d.tipo = header("TipoElezione");
    d.descrizione = header("Descrizione");
    // Without an election type nothing more is read, and the status stays Read.
    if (!reader.error && !d.tipo.empty()) {
        if (const xmlNode* regional = FirstDescendant(root, "ListaRegionale")) {
            // listeRegionali is set only when the element exists, and its lists are read without
            // candidates.
            d.listeRegionali = reader.Lists(regional, "ListaRegionale", false);
        }
        if (!reader.error) {
            d.aree = Areas(reader, root);
        }
    }
    result.status = reader.error ? XmlReadStatus::Invalid : XmlReadStatus::Read;
    result.error = reader.error.value_or("");
    return result;
}

// A linear search over all the areas. Both texts must equal the stored ones in full, so a prefix
// such as "NORD" finds nothing.
const ImportedArea* FindAreaNode(const XmlListsDocument& document, const std::string& codice,
                                 const std::string& descrizione) {
    for (const ImportedArea& area : document.aree) {
        if (area.codice == codice && area.descrizione == descrizione) {
            return &area;
        }
    }
    return nullptr;
}

}  // namespace app::import
