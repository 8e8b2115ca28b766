/*
 * Keeps a document's XMP metadata as a libxml2 tree and keeps it in step with document-information
 * values cached as UTF-16 strings. The constructor builds an empty packet and fills it through
 * WriteAllProperties. LoadFromText may replace the tree with a parsed packet, expand its internal
 * entities, drop the DTD and read the creator and subject back into the cache. Each setter caches
 * its value and, when it changed, rewrites one property element through SetProperty, which finds
 * or creates the rdf:Description for that namespace. SaveToText serialises the tree, trims what
 * comes before the xpacket wrapper and adds the padding.
 */
#include "pdf/document/xmp.h"

#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "pdf/file/base/utf.h"

namespace pdf {
namespace {

const xmlChar* X(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

// The pointer stays valid only while `text` lives unchanged; calls here pass temporaries that last
// to the end of the full expression.
const xmlChar* X(const std::string& text) {
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

// A null libxml2 string never matches, not even an empty view.
bool Same(const xmlChar* a, std::string_view b) {
    return a != nullptr && std::string_view(reinterpret_cast<const char*>(a)) == b;
}

// An element of the namespace with the local name.
bool IsElement(const xmlNode* node, std::string_view uri, std::string_view name) {
    // Matching uses the namespace URI rather than the prefix, so a packet may use any prefix; an
    // element with no namespace never matches.
    return node != nullptr && node->type == XML_ELEMENT_NODE && Same(node->name, name) &&
           node->ns != nullptr && Same(node->ns->href, uri);
}

xmlNodePtr FirstChild(xmlNodePtr parent, std::string_view uri, std::string_view name) {
    // Only direct children are searched, in document order; a null parent gives null.
    for (xmlNodePtr child = parent != nullptr ? parent->children : nullptr; child != nullptr;
         child = child->next) {
        if (IsElement(child, uri, name)) {
            return child;
        }
    }
    return nullptr;
}

// The text of the first node reached along the path of (namespace, name) steps below `from`,
// in document order; false when no such node has a text child.
bool FirstText(xmlNodePtr from, const std::vector<std::pair<std::string_view, std::string_view>>& path,
               std::size_t step, std::u16string& text) {
    // Once every step has matched, the node's first child must itself be a text node with content;
    // text placed after a comment or inside a child element does not count.
    if (step == path.size()) {
        const xmlNode* child = from->children;
        if (child == nullptr || child->type != XML_TEXT_NODE || child->content == nullptr) {
            return false;
        }
        text = UTF8ToWide(reinterpret_cast<const char*>(child->content));
        return true;
    }
    // Backtracks: when a matching child has no text along the rest of the path, later siblings of
    // the same name are tried before failing.
    for (xmlNodePtr child = from->children; child != nullptr; child = child->next) {
        if (IsElement(child, path[step].first, path[step].second) && FirstText(child, path, step + 1, text)) {
            return true;
        }
    }
    return false;
}

// Text the entities of a packet may expand to in all; real packets hold a few words of entity
// text, so more is only a packet built to grow (it is then kept as stored).
constexpr std::size_t kMaxEntityText = 1024U * 1024U;
// Entities nested deeper than this inside one another are not expanded either.
constexpr int kMaxEntityDepth = 32;

// Appends the text the nodes of `list` stand for, expanding internal entities they refer to;
// external entities give nothing (they are never fetched). False past the limits.
bool AppendEntityText(const xmlNode* list, std::string& out, int depth) {
    if (depth > kMaxEntityDepth) {
        return false;
    }
    for (const xmlNode* node = list; node != nullptr; node = node->next) {
        if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) &&
            node->content != nullptr) {
            out += reinterpret_cast<const char*>(node->content);
        } else if (node->type == XML_ELEMENT_NODE) {
            if (!AppendEntityText(node->children, out, depth + 1)) {
                return false;
            }
        } else if (node->type == XML_ENTITY_REF_NODE) {
            // An entity that is missing or is not an internal general entity adds nothing, so an
            // external reference expands to empty text.
            const xmlEntity* entity = xmlGetDocEntity(node->doc, node->name);
            if (entity != nullptr && entity->etype == XML_INTERNAL_GENERAL_ENTITY &&
                !AppendEntityText(entity->children, out, depth + 1)) {
                return false;
            }
        }
        // The size is checked after each node, so expansion stops at the first node that takes it
        // past the limit.
        if (out.size() > kMaxEntityText) {
            return false;
        }
    }
    return true;
}

// Every entity reference below `node`, in elements and in attribute values.
void CollectEntityReferences(xmlNodePtr node, std::vector<xmlNodePtr>& found) {
    // An explicit stack replaces recursion, so the nesting depth of the packet does not deepen the
    // call stack; references come out in stack order, not document order.
    std::vector<xmlNodePtr> pending{node};
    while (!pending.empty()) {
        xmlNodePtr current = pending.back();
        pending.pop_back();
        for (xmlNodePtr child = current->children; child != nullptr; child = child->next) {
            if (child->type == XML_ENTITY_REF_NODE) {
                found.push_back(child);
            } else if (child->type == XML_ELEMENT_NODE || child->type == XML_ATTRIBUTE_NODE) {
                pending.push_back(child);
            }
        }
        // Attributes hang off `properties`, not `children`; pushing them lets the loop above reach
        // the entity references inside attribute values.
        if (current->type == XML_ELEMENT_NODE) {
            for (xmlAttrPtr attribute = current->properties; attribute != nullptr;
                 attribute = attribute->next) {
                pending.push_back(reinterpret_cast<xmlNodePtr>(attribute));
            }
        }
    }
}

// Replaces each entity reference by the text it stands for and drops the document type
// declaration, so the packet is well-formed without it. False when an expansion passes the limits.
bool ExpandEntities(xmlDocPtr doc) {
    // References are gathered first and replaced afterwards, so the tree is never changed while it
    // is walked.
    std::vector<xmlNodePtr> references;
    for (xmlNodePtr child = doc->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            CollectEntityReferences(child, references);
        }
    }
    // `total` bounds the sum over all references. Example: references to a 1 KiB entity each pass
    // alone, but the 1025th takes the total to 1,049,600 bytes, past 1,048,576, and the load
    // fails.
    std::size_t total = 0;
    for (xmlNodePtr reference : references) {
        std::string text;
        const xmlEntity* entity = xmlGetDocEntity(doc, reference->name);
        if (entity != nullptr && entity->etype == XML_INTERNAL_GENERAL_ENTITY &&
            !AppendEntityText(entity->children, text, 1)) {
            return false;
        }
        total += text.size();
        if (total > kMaxEntityText) {
            return false;
        }
        // Each reference becomes a single text node even when the entity holds elements; only
        // their text is kept.
        xmlNodePtr replacement = xmlNewDocTextLen(doc, X(text), static_cast<int>(text.size()));
        xmlReplaceNode(reference, replacement);
        // xmlReplaceNode only unlinks the reference, so it is freed here.
        xmlFreeNode(reference);
    }
    // This must follow all replacements, because xmlGetDocEntity finds the declarations through
    // this internal subset.
    if (xmlDtdPtr dtd = doc->intSubset) {
        xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(dtd));
        xmlFreeDtd(dtd);
    }
    return true;
}

// The value without the characters XML 1.0 forbids: control characters other than tab, line
// feed and carriage return, U+FFFE, U+FFFF and surrogate code points.
std::string XmlCharactersOnly(std::string_view utf8) {
    std::string kept;
    kept.reserve(utf8.size());
    // Works on bytes: single bytes below 0x20 other than tab, line feed and carriage return are
    // dropped, and a three-byte sequence is dropped whole when it starts ED A0..BF or is EF BF
    // BE/BF; all other bytes pass through unchanged.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            continue;
        }
        // These checks need two following bytes, so such a sequence in the last two bytes is kept.
        if (i + 2 < utf8.size()) {
            const auto second = static_cast<unsigned char>(utf8[i + 1]);
            const auto third = static_cast<unsigned char>(utf8[i + 2]);
            const bool surrogate = c == 0xED && second >= 0xA0 && second <= 0xBF;
            const bool nonCharacter = c == 0xEF && second == 0xBF && (third == 0xBE || third == 0xBF);
            if (surrogate || nonCharacter) {
                i += 2;
                continue;
            }
        }
        kept.push_back(static_cast<char>(c));
    }
    return kept;
}

// Example: ("abcdef", 3, 2) gives "cd"; position 0 or 7 gives empty.
std::u16string Copy(std::u16string_view text, std::size_t position, std::size_t count) {
    // 1-based position; past the end gives what is there.
    if (position < 1 || position > text.size()) {
        return {};
    }
    return std::u16string(text.substr(position - 1, count));
}

}  // namespace

// Owns the document; meta and rdf point into it and stay null when a loaded document has no
// x:xmpmeta root.
struct TOstrelPDFLibraryXMP::Tree {
    xmlDocPtr doc = nullptr;
    xmlNodePtr meta = nullptr;
    xmlNodePtr rdf = nullptr;

    Tree() = default;
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    ~Tree() { Reset(nullptr); }

    // meta and rdf are cleared because they point into the freed document; a caller keeping the
    // new document must set them again.
    void Reset(xmlDocPtr replacement) {
        if (doc != nullptr) {
            xmlFreeDoc(doc);
        }
        doc = replacement;
        meta = nullptr;
        rdf = nullptr;
    }

    // Searches from rdf:RDF upward, so new elements reuse the RDF prefix the packet already
    // declares.
    xmlNsPtr RdfNamespace() const { return xmlSearchNsByHref(doc, rdf, X(kNamespaceRdf.data())); }

    // The rdf:Description that itself declares the namespace; the last one wins.
    xmlNodePtr FindDescription(std::string_view uri) const {
        // Only prefixed declarations on the Description itself count; a namespace inherited from
        // an ancestor or declared as default is not found, and SetProperty then adds a new
        // Description.
        xmlNodePtr found = nullptr;
        for (xmlNodePtr child = rdf != nullptr ? rdf->children : nullptr; child != nullptr;
             child = child->next) {
            if (!IsElement(child, kNamespaceRdf, "Description")) {
                continue;
            }
            for (const xmlNs* declared = child->nsDef; declared != nullptr; declared = declared->next) {
                if (declared->prefix != nullptr && Same(declared->href, uri)) {
                    found = child;
                }
            }
        }
        return found;
    }
};

// The Tree must exist before BuildEmptyPacket uses it; xmlInitParser readies libxml2 before the
// first document is built.
TOstrelPDFLibraryXMP::TOstrelPDFLibraryXMP() : tree_(std::make_unique<Tree>()) {
    xmlInitParser();
    BuildEmptyPacket();
}

TOstrelPDFLibraryXMP::~TOstrelPDFLibraryXMP() = default;

void TOstrelPDFLibraryXMP::BuildEmptyPacket() {
    Tree& t = *tree_;
    t.Reset(xmlNewDoc(X("1.0")));
    const std::string begin = "begin=\"\xEF\xBB\xBF\" id=\"" + std::string(kPacketId) + "\"";
    xmlNodePtr beginPI = xmlNewDocPI(t.doc, X("xpacket"), X(begin));
    t.meta = xmlNewDocNode(t.doc, nullptr, X("xmpmeta"), nullptr);
    xmlSetNs(t.meta, xmlNewNs(t.meta, X(std::string(kNamespaceX)), X("x")));
    xmlDocSetRootElement(t.doc, t.meta);
    // The two processing instructions sit beside the root at document level, begin before
    // x:xmpmeta and end after it; SaveToText starts the packet at the first of them.
    xmlAddPrevSibling(t.meta, beginPI);
    t.rdf = xmlNewChild(t.meta, nullptr, X("RDF"), nullptr);
    xmlSetNs(t.rdf, xmlNewNs(t.rdf, X(std::string(kNamespaceRdf)), X("rdf")));
    xmlAddNextSibling(t.meta, xmlNewDocPI(t.doc, X("xpacket"), X("end=\"w\"")));
    // At construction all cached values are empty, so the dates and dc:subject are left out while
    // the other properties are written empty.
    WriteAllProperties();
}

bool TOstrelPDFLibraryXMP::LoadFromText(std::string_view utf8) {
    // Empty text leaves the tree and flag as they are and reports whether the packet is still
    // usable.
    if (utf8.empty() || tree_->doc == nullptr) {
        return !unreadable_;
    }
    // No network, no external DTD: the packet is data from the file. Internal entities are
    // expanded here once the packet is read, external ones never fetched.
    constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS;
    // Oversize text never reaches the parser and fails like text that does not parse; the limit
    // keeps the int cast in range.
    xmlDocPtr parsed =
        utf8.size() > kMaxPacketBytes
            ? nullptr
            : xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr, kOptions);
    Tree& t = *tree_;
    // The Tree takes the document first, so the failure path below frees it through Reset.
    t.Reset(parsed);
    // No path here clears unreadable_, so a failed load leaves the object unusable for its whole
    // life.
    if (parsed == nullptr || !ExpandEntities(parsed)) {
        t.Reset(nullptr);
        unreadable_ = true;
        return false;
    }
    xmlNodePtr root = xmlDocGetRootElement(parsed);
    // A well-formed document with another root still returns true but leaves rdf null, so setters
    // write nothing while SaveToText writes the document as loaded.
    if (IsElement(root, kNamespaceX, "xmpmeta")) {
        t.meta = root;
        t.rdf = FirstChild(root, kNamespaceRdf, "RDF");
        if (t.rdf == nullptr) {
            t.rdf = xmlNewChild(root, nullptr, X("RDF"), nullptr);
            xmlSetNs(t.rdf, xmlNewNs(t.rdf, X(std::string(kNamespaceRdf)), X("rdf")));
        }
        // Only creator and subject are read back; the other cached values keep what they held
        // before the load.
        KeepLoadedValues();
    }
    return true;
}

void TOstrelPDFLibraryXMP::KeepLoadedValues() {
    const std::string_view rdf = kNamespaceRdf;
    const std::string_view dc = kNamespaceDc;
    std::u16string text;
    if (FirstText(tree_->rdf, {{rdf, "Description"}, {dc, "creator"}, {rdf, "Bag"}, {rdf, "li"}}, 0, text)) {
        creator_ = text;
    }
    // Checked after the Bag form, so when both exist the Seq item wins; with several items only
    // the first is kept.
    if (FirstText(tree_->rdf, {{rdf, "Description"}, {dc, "creator"}, {rdf, "Seq"}, {rdf, "li"}}, 0, text)) {
        creator_ = text;
    }
    if (FirstText(tree_->rdf, {{rdf, "Description"}, {dc, "subject"}, {rdf, "Bag"}, {rdf, "li"}}, 0, text)) {
        subject_ = text;
    }
}

std::string TOstrelPDFLibraryXMP::SaveToText() const {
    if (tree_->doc == nullptr || unreadable_) {
        return {};
    }
    xmlChar* buffer = nullptr;
    int size = 0;
    // The buffer is allocated by libxml2 and freed with xmlFree below; the last argument asks for
    // indented output.
    xmlDocDumpFormatMemoryEnc(tree_->doc, &buffer, &size, "UTF-8", 1);
    if (buffer == nullptr) {
        return {};
    }
    std::string out(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(std::max(size, 0)));
    xmlFree(buffer);
    // Everything before "<?xpacket" goes. Without that instruction, text from the first byte after
    // "?>" that is not a line break is kept, and a declaration with nothing after it leaves empty
    // text.
    if (out.rfind("<?xml", 0) == 0) {
        // The packet starts at its xpacket wrapper; one written without the wrapper keeps
        // everything after the XML declaration instead of coming out empty.
        std::size_t packet = out.find("<?xpacket");
        if (packet == std::string::npos) {
            packet = out.find("?>");
            packet = packet == std::string::npos ? out.size() : out.find_first_not_of("\r\n", packet + 2);
        }
        out.erase(0, packet == std::string::npos ? out.size() : packet);
    }
    // kPadding - 1 blanks and a line feed make kPadding characters before the last end
    // instruction; nothing is added when there is no end instruction or it opens the text.
    const std::size_t end = out.rfind("<?xpacket end=");
    if (end != std::string::npos && end > 0) {
        out.insert(end, std::string(kPadding - 1, ' ') + "\n");
    }
    return out;
}

namespace {

// An empty date is no XMP date: such a property is left out rather than written empty.
bool IsDateProperty(std::string_view uri, std::string_view name) {
    return uri == TOstrelPDFLibraryXMP::kNamespaceXmp && (name == "CreateDate" || name == "ModifyDate");
}

}  // namespace

void TOstrelPDFLibraryXMP::SetProperty(std::string_view prefix, std::string_view uri, std::string_view name,
                                       std::string_view value) {
    Tree& t = *tree_;
    if (unreadable_ || t.rdf == nullptr) {
        return;
    }
    const std::string uriText(uri);
    xmlNodePtr description = t.FindDescription(uri);
    // The new Description goes under rdf:RDF and declares the namespace with `prefix` itself, so
    // FindDescription finds it next time.
    if (description == nullptr) {
        description = xmlNewChild(t.rdf, t.RdfNamespace(), X("Description"), nullptr);
        xmlNewNs(description, X(uriText), X(std::string(prefix)));
    }
    const std::string nameText(name);
    // Only the first element of that name is removed; further duplicates in a loaded packet stay.
    if (xmlNodePtr old = FirstChild(description, uri, name)) {
        xmlUnlinkNode(old);
        xmlFreeNode(old);
    }
    const bool subject = uri == kNamespaceDc && name == "subject";
    // The old element is already gone here, so an empty value removes dc:subject and the dates,
    // while other properties are written with empty text.
    if (value.empty() && (subject || IsDateProperty(uri, name))) {
        return;
    }
    xmlNsPtr ns = xmlSearchNsByHref(t.doc, description, X(uriText));
    xmlNsPtr rdfNs = t.RdfNamespace();
    const std::string valueText = XmlCharactersOnly(value);
    std::string_view container;
    // dc:creator becomes an ordered Seq, dc:description and dc:title an Alt, and dc:subject a Bag,
    // each holding the whole value as one rdf:li; every other property is a plain text element.
    if (uri == kNamespaceDc && name == "creator") {
        container = "Seq";
    } else if (uri == kNamespaceDc && (name == "description" || name == "title")) {
        container = "Alt";
    } else if (subject) {
        container = "Bag";
    }
    if (container.empty()) {
        xmlNewTextChild(description, ns, X(nameText), X(valueText));
        return;
    }
    xmlNodePtr property = xmlNewChild(description, ns, X(nameText), nullptr);
    xmlNodePtr list = xmlNewChild(property, rdfNs, X(std::string(container)), nullptr);
    xmlNodePtr item = xmlNewTextChild(list, rdfNs, X("li"), X(valueText));
    if (container == "Alt") {
        // Marks the single item as the default-language entry of the Alt.
        xmlNodeSetLang(item, X("x-default"));
    }
}

void TOstrelPDFLibraryXMP::SetDcProperty(std::string_view name, std::string_view value) {
    SetProperty("dc", kNamespaceDc, name, value);
}

void TOstrelPDFLibraryXMP::SetXmpProperty(std::string_view name, std::string_view value) {
    SetProperty("xmp", kNamespaceXmp, name, value);
}

void TOstrelPDFLibraryXMP::SetPdfProperty(std::string_view name, std::string_view value) {
    SetProperty("pdf", kNamespacePdf, name, value);
}

// Dates go through ConvertDate before UTF-8 conversion; dc:subject is not written here.
void TOstrelPDFLibraryXMP::WriteAllProperties() {
    SetDcProperty("format", "application/pdf");
    SetDcProperty("creator", WideToUTF8(creator_));
    SetDcProperty("description", WideToUTF8(description_));
    SetDcProperty("title", WideToUTF8(title_));
    SetXmpProperty("CreatorTool", WideToUTF8(creatorTool_));
    SetXmpProperty("CreateDate", WideToUTF8(ConvertDate(createDate_)));
    SetXmpProperty("ModifyDate", WideToUTF8(ConvertDate(modifyDate_)));
    SetPdfProperty("Keywords", WideToUTF8(keywords_));
    SetPdfProperty("Producer", WideToUTF8(producer_));
}

std::u16string TOstrelPDFLibraryXMP::ConvertDate(std::u16string_view pdfDate) {
    // Text without the "D:" prefix, empty text included, is returned unchanged.
    if (pdfDate.substr(0, 2) != u"D:") {
        return std::u16string(pdfDate);
    }
    // Positions are 1-based over the whole string, so the year sits at 3 to 6. Short input leaves
    // missing parts empty while the separators stay: "D:" and a four-digit year alone give the
    // year followed by "--T::".
    std::u16string out = Copy(pdfDate, 3, 4) + u"-" + Copy(pdfDate, 7, 2) + u"-" + Copy(pdfDate, 9, 2) +
                         u"T" + Copy(pdfDate, 11, 2) + u":" + Copy(pdfDate, 13, 2) + u":" +
                         Copy(pdfDate, 15, 2);
    // The zone after the seconds: none, "Z" (with the apostrophes or zeros some writers add
    // after it, "Z'" or "Z00'00'"), or the sign, hours, "'" and minutes.
    constexpr std::size_t kZone = 16;
    // Index 16 is the 0-based index of the character right after the seconds.
    if (pdfDate.size() <= kZone) {
        return out;
    }
    // Anything after the Z is ignored, which covers "Z'" and "Z00'00'".
    if (pdfDate[kZone] == u'Z') {
        return out + u"Z";
    }
    // Example: a zone "-05'30'" starting at index 16 gives Copy(17,3) "-05" and Copy(21,2) "30",
    // so "-05:30" is appended.
    return out + Copy(pdfDate, 17, 3) + u":" + Copy(pdfDate, 21, 2);
}

namespace {

// Keeps `value` in `kept` and reports whether it changed.
bool Keep(std::u16string& kept, std::u16string_view value) {
    // False for an unchanged value lets callers skip rewriting the tree.
    if (kept == value) {
        return false;
    }
    kept.assign(value);
    return true;
}

}  // namespace

void TOstrelPDFLibraryXMP::SetTitle(std::u16string_view value) {
    // When unreadable, Keep is never called, so the cached value stays unchanged too.
    if (!unreadable_ && Keep(title_, value)) {
        SetDcProperty("title", WideToUTF8(value));
    }
}

void TOstrelPDFLibraryXMP::SetAuthor(std::u16string_view value) {
    if (!unreadable_ && Keep(creator_, value)) {
        SetDcProperty("creator", WideToUTF8(value));
    }
}

void TOstrelPDFLibraryXMP::SetSubject(std::u16string_view value) {
    // The document subject is written as dc:description; dc:subject is written only by
    // SetDcSubject.
    if (!unreadable_ && Keep(description_, value)) {
        SetDcProperty("description", WideToUTF8(value));
    }
}

void TOstrelPDFLibraryXMP::SetKeywords(std::u16string_view value) {
    if (!unreadable_ && Keep(keywords_, value)) {
        SetPdfProperty("Keywords", WideToUTF8(value));
    }
}

void TOstrelPDFLibraryXMP::SetCreator(std::u16string_view value) {
    // The creating application is written as xmp:CreatorTool, while SetAuthor writes dc:creator.
    if (!unreadable_ && Keep(creatorTool_, value)) {
        SetXmpProperty("CreatorTool", WideToUTF8(value));
    }
}

void TOstrelPDFLibraryXMP::SetProducer(std::u16string_view value) {
    if (!unreadable_ && Keep(producer_, value)) {
        SetPdfProperty("Producer", WideToUTF8(value));
    }
}

void TOstrelPDFLibraryXMP::SetCreationDate(std::u16string_view value) {
    if (!unreadable_ && Keep(createDate_, value)) {
        // The cache keeps the PDF form and the tree gets the converted one; an empty value removes
        // xmp:CreateDate.
        SetXmpProperty("CreateDate", WideToUTF8(ConvertDate(value)));
    }
}

void TOstrelPDFLibraryXMP::SetModDate(std::u16string_view value) {
    if (!unreadable_ && Keep(modifyDate_, value)) {
        SetXmpProperty("ModifyDate", WideToUTF8(ConvertDate(value)));
    }
}

void TOstrelPDFLibraryXMP::SetDcSubject(std::u16string_view value) {
    if (!unreadable_ && Keep(subject_, value)) {
        // An empty value removes dc:subject rather than writing an empty Bag.
        SetDcProperty("subject", WideToUTF8(value));
    }
}

}  // namespace pdf
