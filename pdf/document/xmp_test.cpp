// The metadata packet: its fresh layout, the Info values mirrored into it, dates, padding,
// packets written by others, packets that are not XML or that ask for entities, and peers that
// read the saved packet.
#include "pdf/document/xmp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "pdf/document/document.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/string_stream.h"
#include "testsupport/test_data.h"

namespace pdf {
namespace {

using testsupport::HavePeerTool;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::StringStream;

// Counts overlapping occurrences, because each search restarts one byte after the last hit: "aa"
// occurs twice in "aaa".
std::size_t Count(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Six Info entries shared by two tests. CreationDate carries a +01'00' zone and ModDate a bare Z,
// so both date forms reach the packet.
void FillInfo(TPDFDocument& document) {
    document.SetInfoValue("Title", u"Liste e candidati");
    document.SetInfoValue("Author", u"Ufficio elettorale di Forl\u00EC");
    document.SetInfoValue("Producer", u"Selvanto PDF");
    document.SetInfoValue("Creator", u"Selvanto 2.03");
    document.SetInfoValue("CreationDate", u"D:20161123101530+01'00'");
    document.SetInfoValue("ModDate", u"D:20161123101530Z");
}

TEST(Xmp, DatesAreConverted) {
    struct Case {
        const char16_t* pdf;
        const char16_t* xmp;
    };
    // PDF dates become XMP dates: the apostrophes around a zone turn into a colon, a stray
    // trailing apostrophe or "Z00'00'" collapses to Z, and a date without a zone stays without
    // one. Text already in the XMP form, and the empty string, come back unchanged.
    const Case cases[] = {
        {u"D:20161123101530+01'00'", u"2016-11-23T10:15:30+01:00"},
        {u"D:20161123101530-05'30'", u"2016-11-23T10:15:30-05:30"},
        {u"D:20161123101530Z", u"2016-11-23T10:15:30Z"},
        {u"D:20261213005427Z'", u"2026-12-13T00:54:27Z"},
        {u"D:20161123101530Z00'00'", u"2016-11-23T10:15:30Z"},
        {u"D:20161123101530", u"2016-11-23T10:15:30"},
        {u"2016-11-23T10:15:30Z", u"2016-11-23T10:15:30Z"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TOstrelPDFLibraryXMP::ConvertDate(c.pdf), c.xmp);
    }
}

TEST(Xmp, FreshPacketHoldsTheMirroredValuesAndThePadding) {
    TPDFDocument document;
    document.NewDocument();
    FillInfo(document);
    StringStream saved;
    // The metadata stream is read only after the save, so the checks below show what saving built
    // from the Info values.
    ASSERT_TRUE(document.WriteWholeDocument(saved));
    const std::string packet = document.ReadMetadataStream();
    // rfind with start 0 can only match at offset 0, so this asks whether the packet begins with
    // the header.
    EXPECT_EQ(packet.rfind("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>", 0), 0U)
        << packet;
    // The title is the x-default item of an Alt, the author an item of a Seq, Creator becomes
    // CreatorTool, and both dates are converted.
    for (const char* part : {"<dc:format>application/pdf</dc:format>",
                             "<rdf:li xml:lang=\"x-default\">Liste e candidati</rdf:li>", "<rdf:Seq>",
                             "<rdf:li>Ufficio elettorale di Forl\xC3\xAC</rdf:li>",
                             "<xmp:CreatorTool>Selvanto 2.03</xmp:CreatorTool>",
                             "<xmp:CreateDate>2016-11-23T10:15:30+01:00</xmp:CreateDate>",
                             "<xmp:ModifyDate>2016-11-23T10:15:30Z</xmp:ModifyDate>",
                             "<pdf:Producer>Selvanto PDF</pdf:Producer>"}) {
        EXPECT_NE(packet.find(part), std::string::npos) << part << "\n" << packet;
    }
    // One Description for each namespace; the two checks below fix their order as dc, xmp, pdf.
    EXPECT_EQ(Count(packet, "<rdf:Description"), 3U);
    EXPECT_LT(packet.find("xmlns:dc="), packet.find("xmlns:xmp="));
    EXPECT_LT(packet.find("xmlns:xmp="), packet.find("xmlns:pdf="));
    const std::size_t end = packet.rfind("<?xpacket end=\"w\"?>");
    ASSERT_NE(end, std::string::npos);
    // The end marker must have at least 1024 bytes before it, so that the padding check below
    // stays inside the packet.
    ASSERT_GE(end, 1024U);
    // The padding is exactly 1023 spaces and a newline just before the end marker.
    EXPECT_EQ(packet.substr(end - 1024, 1024), std::string(1023, ' ') + "\n");
    // The stream is stored uncompressed and the Info dictionary keeps its own values.
    EXPECT_NE(saved.data.find("/Type /Metadata"), std::string::npos);
    EXPECT_NE(saved.data.find("<dc:format>application/pdf</dc:format>"), std::string::npos);
    // The Info dictionary still holds the title as a PDF string next to the packet.
    EXPECT_NE(saved.data.find("/Title (Liste e candidati)"), std::string::npos);
}

TEST(Xmp, AnUnchangedValueIsNotWrittenAgain) {
    TOstrelPDFLibraryXMP xmp;
    // SetTitle with the value it set last time leaves alone a title changed through SetDcProperty
    // in between: Uno, then Due, then Uno again still saves Due. A new value, Tre, does replace
    // it.
    xmp.SetTitle(u"Uno");
    xmp.SetDcProperty("title", "Due");
    xmp.SetTitle(u"Uno");
    EXPECT_NE(xmp.SaveToText().find(">Due</rdf:li>"), std::string::npos);
    xmp.SetTitle(u"Tre");
    EXPECT_NE(xmp.SaveToText().find(">Tre</rdf:li>"), std::string::npos);
}

TEST(Xmp, PacketsOfOtherWritersKeepWhatTheyHold) {
    // dc declared on rdf:RDF, not on a Description: a new Description is added beside it.
    const std::string source =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><rdf:Description rdf:about=\"\">"
        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Vecchio</rdf:li></rdf:Alt></dc:title>"
        "<dc:creator><rdf:Seq><rdf:li>Mario Rossi</rdf:li></rdf:Seq></dc:creator>"
        "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    TOstrelPDFLibraryXMP xmp;
    // The packet is well-formed XML, so it loads.
    ASSERT_TRUE(xmp.LoadFromText(source));
    xmp.SetTitle(u"Nuovo");
    xmp.SetAuthor(u"Mario Rossi");  // known from the packet: not written again
    const std::string text = xmp.SaveToText();
    // The title already in the packet stays, and the new one is written next to it.
    EXPECT_NE(text.find(">Vecchio</rdf:li>"), std::string::npos) << text;
    EXPECT_NE(text.find(">Nuovo</rdf:li>"), std::string::npos) << text;
    // The packet's own Description plus the one added for the new title.
    EXPECT_EQ(Count(text, "<rdf:Description"), 2U) << text;
    // Setting the author that the packet already lists as creator adds nothing, so the name
    // appears once.
    EXPECT_EQ(Count(text, "Mario Rossi"), 1U) << text;
}

TEST(Xmp, PacketThatIsNotXmlIsSavedUnchanged) {
    // Elements left open and no end marker, so this text does not parse as XML.
    const std::string broken = "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta><rdf:RDF>";
    TPDFDocument document;
    document.NewDocument();
    document.WriteMetadataStream(broken);
    // The raw text is stored as given, before any save.
    ASSERT_EQ(document.ReadMetadataStream(), broken);
    document.SetInfoValue("Title", u"Prova");
    StringStream saved;
    ASSERT_TRUE(document.WriteWholeDocument(saved));
    // After the title changes and the document is saved, the stored packet keeps its exact bytes
    // and the new title reaches only the Info dictionary.
    EXPECT_EQ(document.ReadMetadataStream(), broken);
    EXPECT_NE(saved.data.find(broken), std::string::npos);
    EXPECT_NE(saved.data.find("/Title (Prova)"), std::string::npos);
}

// Whether xmllint reads `text` as well-formed XML; nullopt when xmllint is not installed.
std::optional<bool> WellFormed(const std::string& text) {
    // When xmllint is missing the answer is nullopt. The callers compare against false, so a
    // missing tool never fails them.
    if (!HavePeerTool("xmllint")) {
        return std::nullopt;
    }
    const testsupport::ScopedTempDir dir("selvanto-xmp");
    const std::string file = (dir.path() / "packet.xml").string();
    // Written in binary mode so the bytes reach xmllint unchanged.
    std::ofstream(file, std::ios::binary) << text;
    // --nonet keeps xmllint off the network and 2>&1 folds its messages into the output; exit code
    // 0 counts as well-formed.
    return RunCommand("xmllint --noout --nonet " + ShellQuote(file) + " 2>&1").exitCode == 0;
}

TEST(Xmp, InternalEntitiesAreExpandedAndExternalOnesNeverFetched) {
    const testsupport::ScopedTempDir dir("selvanto-xmp");
    const std::string secret = (dir.path() / "segreto.txt").string();
    // The file whose contents must not show up in the saved packet.
    std::ofstream(secret) << "SEGRETO";
    // e is an external entity naming that file, r is an internal text, and rr is built from r
    // twice.
    const std::string source = "<?xml version=\"1.0\"?><!DOCTYPE x:xmpmeta [<!ENTITY e SYSTEM \"file://" +
                               secret +
                               "\"><!ENTITY r \"RIPETUTO\"><!ENTITY rr \"&r;-&r;\">]>"
                               "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                               "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                               "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format>&e;&rr;</dc:format>"
                               "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    TOstrelPDFLibraryXMP xmp;
    ASSERT_TRUE(xmp.LoadFromText(source));
    xmp.SetKeywords(u"liste");
    const std::string text = xmp.SaveToText();
    // The file's contents never reach the output.
    EXPECT_EQ(text.find("SEGRETO"), std::string::npos) << text;
    // No ampersand survives, so no entity reference is written back.
    EXPECT_EQ(text.find('&'), std::string::npos) << text;
    // rr expands to two copies of r joined by a dash, and e contributes nothing.
    EXPECT_NE(text.find("<dc:format>RIPETUTO-RIPETUTO</dc:format>"), std::string::npos) << text;
    // Keywords go under the pdf namespace.
    EXPECT_NE(text.find("<pdf:Keywords>liste</pdf:Keywords>"), std::string::npos) << text;
    EXPECT_NE(WellFormed(text), std::optional<bool>(false)) << text;
}

TEST(Xmp, EntitiesThatGrowPastTheLimitKeepTheStoredPacket) {
    // 60 KB of entity text used a hundred times: 6 MB once expanded.
    std::string uses;
    // One hundred references to an entity of 60000 characters.
    for (int i = 0; i < 100; ++i) {
        uses += "&big;";
    }
    const std::string source = "<!DOCTYPE x:xmpmeta [<!ENTITY big \"" + std::string(60000, 'x') +
                               "\">]><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                               "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                               "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format>" +
                               uses + "</dc:format></rdf:Description></rdf:RDF></x:xmpmeta>";
    TPDFDocument document;
    document.NewDocument();
    // The oversized packet is stored raw, as it stands.
    document.WriteMetadataStream(source);
    document.SetInfoValue("Title", u"Prova");
    StringStream saved;
    ASSERT_TRUE(document.WriteWholeDocument(saved));
    // The expansion is refused, so saving keeps the stored bytes instead of building a new packet.
    EXPECT_EQ(document.ReadMetadataStream(), source);
}

TEST(Xmp, CharactersXmlForbidsAreLeftOut) {
    TOstrelPDFLibraryXMP xmp;
    // U+0001 and U+0008 are dropped and the tab is kept, leaving "Liste e\tcandidati".
    xmp.SetTitle(u"Liste\u0001 \u0008e\tcandidati");
    // The control byte and the three-byte sequence after it are dropped, leaving "ab".
    xmp.SetPdfProperty("Keywords",
                       "a\x1F\xEF\xBF\xBF"
                       "b");
    const std::string text = xmp.SaveToText();
    EXPECT_NE(text.find(">Liste e\tcandidati</rdf:li>"), std::string::npos) << text;
    EXPECT_NE(text.find("<pdf:Keywords>ab</pdf:Keywords>"), std::string::npos) << text;
    EXPECT_NE(WellFormed(text), std::optional<bool>(false)) << text;
}

TEST(Xmp, EncryptedDocumentKeepsItsStoredPacket) {
    TPDFDocument document;
    document.NewDocument();
    document.WriteMetadataStream("<x/>");
    // An empty dictionary under Encrypt in the trailer is enough for the save to leave the packet
    // alone.
    document.Trailer()->SetValue("Encrypt", document.Pool().NewDictionary());
    document.SetInfoValue("Title", u"Cifrato");
    StringStream saved;
    ASSERT_TRUE(document.WriteWholeDocument(saved));
    // The Info title changed, but the packet still holds the bytes written before.
    EXPECT_EQ(document.ReadMetadataStream(), "<x/>");
}

TEST(XmpPeer, SavedPacketIsReadByPeers) {
    // All three tools are needed, so the test is skipped unless every one is installed.
    if (!HavePeerTool("xmllint") || !HavePeerTool("qpdf") || !HavePeerTool("pdfinfo")) {
        GTEST_SKIP() << "xmllint, qpdf or pdfinfo is not installed; the saved packet cannot be checked";
    }
    const testsupport::ScopedTempDir dir("selvanto-xmp");
    const std::string pdf = (dir.path() / "metadati.pdf").string();
    const std::string xml = (dir.path() / "packet.xml").string();
    {
        TPDFDocument document;
        document.NewDocument();
        FillInfo(document);
        // SaveToFile reports success as 1.
        ASSERT_EQ(document.SaveToFile(std::u16string(pdf.begin(), pdf.end())), 1);
        // The packet is copied to its own file so xmllint can read it.
        std::ofstream(xml, std::ios::binary) << document.ReadMetadataStream();
    }
    const auto lint = RunCommand("xmllint --noout --nonet " + ShellQuote(xml) + " 2>&1");
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    struct Query {
        const char* xpath;
        const char* value;
    };
    // local-name() matches elements whatever prefix the packet gives their namespace.
    const Query queries[] = {
        {"//*[local-name()='title']//*[local-name()='li']/text()", "Liste e candidati"},
        {"//*[local-name()='creator']//*[local-name()='li']/text()", "Ufficio elettorale di Forl\xC3\xAC"},
        {"//*[local-name()='Producer']/text()", "Selvanto PDF"},
        {"//*[local-name()='CreatorTool']/text()", "Selvanto 2.03"},
        {"//*[local-name()='CreateDate']/text()", "2016-11-23T10:15:30+01:00"},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(q.xpath);
        const auto found =
            RunCommand("xmllint --nonet --xpath " + ShellQuote(q.xpath) + " " + ShellQuote(xml));
        // xmllint --xpath prints the matching text followed by a newline.
        EXPECT_EQ(found.output, std::string(q.value) + "\n");
    }
    // qpdf --check exits with 0 when it finds no error in the file.
    const auto check = RunCommand("qpdf --check " + ShellQuote(pdf));
    EXPECT_EQ(check.exitCode, 0) << check.output;
    // pdfinfo -meta prints the document's metadata stream, so the Producer must be found in the
    // saved file itself.
    const auto meta = RunCommand("pdfinfo -meta " + ShellQuote(pdf));
    EXPECT_NE(meta.output.find("<pdf:Producer>Selvanto PDF</pdf:Producer>"), std::string::npos)
        << meta.output;
}

}  // namespace
}  // namespace pdf
