#pragma once
// The document's XMP metadata packet: an XML tree (libxml2) holding the document-information
// values in the namespaces the XMP standard gives them, read from and written to the packet
// text with its fixed padding. Never reaches the network, loads a DTD or fetches an external
// entity; internal entities are expanded so the packet is written without its DTD. A packet that
// is not well-formed XML is left as it was and is not written back.

#include <memory>
#include <string>
#include <string_view>

namespace pdf {

class TOstrelPDFLibraryXMP {
  public:
    static constexpr std::string_view kNamespaceX = "adobe:ns:meta/";
    static constexpr std::string_view kNamespaceRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
    static constexpr std::string_view kNamespaceDc = "http://purl.org/dc/elements/1.1/";
    static constexpr std::string_view kNamespaceXmp = "http://ns.adobe.com/xap/1.0/";
    static constexpr std::string_view kNamespacePdf = "http://ns.adobe.com/pdf/1.3/";
    static constexpr std::string_view kNamespacePdfaid = "http://www.aiim.org/pdfa/ns/id/";
    static constexpr std::string_view kPacketId = "W5M0MpCehiHzreSzNTczkc9d";
    // Blanks (the last one a line feed) before the closing processing instruction, room for
    // a later in-place edit of the packet.
    static constexpr std::size_t kPadding = 1024;
    // A packet larger than this is not parsed (it would only be a hostile one).
    static constexpr std::size_t kMaxPacketBytes = 64U * 1024U * 1024U;

    // A fresh packet: the xpacket wrapper, x:xmpmeta, rdf:RDF and the empty properties.
    TOstrelPDFLibraryXMP();
    ~TOstrelPDFLibraryXMP();
    TOstrelPDFLibraryXMP(const TOstrelPDFLibraryXMP&) = delete;
    TOstrelPDFLibraryXMP& operator=(const TOstrelPDFLibraryXMP&) = delete;

    // Replaces the packet by the parsed UTF-8 text; empty text changes nothing. False when the
    // text is not well-formed XML: the packet is then unusable (setters do nothing, SaveToText
    // gives empty) and Unreadable() tells the save to keep the stored packet.
    bool LoadFromText(std::string_view utf8);
    // The packet as UTF-8 text from "<?xpacket begin" on, with the padding; empty when unusable.
    std::string SaveToText() const;
    bool Unreadable() const { return unreadable_; }

    void SetTitle(std::u16string_view value);
    void SetAuthor(std::u16string_view value);
    void SetSubject(std::u16string_view value);
    void SetKeywords(std::u16string_view value);
    void SetCreator(std::u16string_view value);
    void SetProducer(std::u16string_view value);
    void SetCreationDate(std::u16string_view value);
    void SetModDate(std::u16string_view value);
    void SetDcSubject(std::u16string_view value);

    // Replace one property element of the namespace (values UTF-8).
    void SetDcProperty(std::string_view name, std::string_view value);
    void SetXmpProperty(std::string_view name, std::string_view value);
    void SetPdfProperty(std::string_view name, std::string_view value);
    void WriteAllProperties();

    // "D:yyyymmddhhmmss+HH'MM'" as "yyyy-mm-ddThh:mm:ss+HH:MM" ("Z", "Z'" and "Z00'00'" as "Z", no
    // zone as none); other text unchanged.
    static std::u16string ConvertDate(std::u16string_view pdfDate);

  private:
    struct Tree;

    void BuildEmptyPacket();
    void SetProperty(std::string_view prefix, std::string_view uri, std::string_view name,
                     std::string_view value);
    void KeepLoadedValues();

    std::unique_ptr<Tree> tree_;
    bool unreadable_ = false;
    std::u16string title_, creator_, description_, keywords_, creatorTool_, producer_, createDate_,
        modifyDate_, subject_;
};

}  // namespace pdf
