// The API object: documents, handles, named file lists, fields by name and index, flattening
// onto pages, and the label print's road from a template to the merged file.
#include "pdf/document/fennic.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "pdf/document/fennic_test_support.h"
#include "pdf/document/xmp.h"
#include "pdf/file/base/utf.h"
#include "pdf/file/base/wide_file.h"
#include "platform/fonts/installed_fonts.h"
#include "testsupport/output_links.h"
#include "testsupport/pdf_builder.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"

namespace pdf {
namespace {

using fennic_test::PageContent;
using fennic_test::PageXObjectData;
using fennic_test::StreamObject;
using fennic_test::TestFile;
using fennic_test::Wide;

// Kid addresses pack a field's 1-based index into bits 8 and up and a kid's 1-based index into the
// low byte, on top of this flag. For example, the second kid of field 2 is kKid | (2 << 8) | 2,
// which is kKid | 0x202.
constexpr std::int32_t kKid = TFennic::kKidAddress;

// A new API object is checked before any call: one blank document is selected, it has page 1
// selected, there is no error and there are no form fields, and the Info Producer already holds
// the library banner.
TEST(FennicTest, StartsWithOneBlankSelectedDocument) {
    TOstrelPDFLibrary1016 api;
    EXPECT_EQ(api.DocumentCount(), 1);
    EXPECT_EQ(api.PageCount(), 1);
    EXPECT_EQ(api.SelectedPage(), 1);
    EXPECT_EQ(api.LastError, 0);
    EXPECT_EQ(api.CountFormFields(), 0);
    // The result is checked for null before the cast, so an Info without Producer fails the ASSERT
    // and is never dereferenced.
    TPDFObject* producer = api.SelectedDocument().InfoDictionary()->GetValue("Producer", true);
    ASSERT_NE(producer, nullptr);
    EXPECT_EQ(static_cast<TPDFString*>(producer)->GetText(), TFennic::kBanner);
}

// File lists are keyed by a name compared without case, accented letters included. Entries are
// read back 1-based and exactly as appended. Removing a list reports whether a list was there to
// remove.
TEST(FennicTest, NamedFileListsIgnoreCaseAndKeepPaths) {
    TFennic api;
    // Removing a list that does not exist returns 0, so the test starts from a known empty state.
    EXPECT_EQ(api.FileListRemove(u"FilesToMerge"), 0);
    EXPECT_EQ(api.FileListAppend(u"FilesToMerge", u"/cartella/tmp1.pdf"), 1);
    // This name differs from the first only in case, so it appends to the same list. The non-ASCII
    // path is stored unchanged, as the entry check below shows.
    EXPECT_EQ(api.FileListAppend(u"filestomerge", u"/cartella/Forlì €.pdf"), 1);
    EXPECT_EQ(api.FileListSize(u"FILESTOMERGE"), 2);
    // Accented letters fold as well.
    EXPECT_EQ(api.FileListAppend(u"Citt\u00E0", u"/cartella/a.pdf"), 1);
    // Capital À (U+00C0) folds to à (U+00E0), so this append joins the list created by the line
    // above.
    EXPECT_EQ(api.FileListAppend(u"CITT\u00C0", u"/cartella/b.pdf"), 1);
    EXPECT_EQ(api.FileListSize(u"citt\u00C0"), 2);
    EXPECT_EQ(api.FileListSize(u"Other"), 0);
    // Indices start at 1: entry 1 is the first append.
    EXPECT_EQ(api.FileListEntry(u"FilesToMerge", 1), u"/cartella/tmp1.pdf");
    EXPECT_EQ(api.FileListEntry(u"FilesToMerge", 2), u"/cartella/Forlì €.pdf");
    // Index 0, an index past the last entry, and an unknown list all give an empty string rather
    // than an error.
    EXPECT_EQ(api.FileListEntry(u"FilesToMerge", 0), u"");
    EXPECT_EQ(api.FileListEntry(u"FilesToMerge", 3), u"");
    EXPECT_EQ(api.FileListEntry(u"Other", 1), u"");
    // Removal matches case-insensitively as well. The second removal below returns 0 because the
    // list is gone.
    EXPECT_EQ(api.FileListRemove(u"filesToMerge"), 1);
    EXPECT_EQ(api.FileListSize(u"FilesToMerge"), 0);
    EXPECT_EQ(api.FileListRemove(u"FilesToMerge"), 0);
}

// The text of the packet's element `name` ("xmp:ModifyDate"); "<none>" when it is not there.
std::string PacketElement(const std::string& packet, const std::string& name) {
    // The name is spliced into the pattern unescaped, which works for prefixed XML names such as
    // "xmp:ModifyDate".
    std::smatch m;
    // First tries `<name>text</name>` with text free of '<'. Failing that, it tries the empty form
    // `<name/>`, whose empty group makes m[1] an empty string. So
    // "<xmp:ModifyDate>…Z</xmp:ModifyDate>" yields the text between the tags, and
    // "<xmp:ModifyDate/>" yields "".
    if (std::regex_search(packet, m, std::regex("<" + name + ">([^<]*)</" + name + ">")) ||
        std::regex_search(packet, m, std::regex("<" + name + "/>()"))) {
        // m[1] is the first group of whichever pattern matched.
        return m[1].str();
    }
    // This marker cannot be an element's text because it holds '<', so a missing element never
    // compares equal to a real value.
    return "<none>";
}

// A save rewrites the packet's xmp:ModifyDate so that it matches the Info ModDate the save wrote,
// converted to the packet's date form. The template's packet starts with an older ModifyDate that
// must not survive. For the blank document, xmp:CreateDate must also match Info CreationDate.
TEST(FennicTest, SavingBringsThePacketDatesUpToDate) {
    testsupport::ScopedTempDir dir;
    const std::string packet =
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
        "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:ModifyDate>2016-11-23T10:15:30Z</xmp:ModifyDate>"
        "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    // The catalog's /Metadata points at object 4, a stream holding the packet above. The template
    // has no Info dictionary of its own.
    testsupport::WriteFileBytes(dir.path() / "template.pdf",
                                testsupport::ClassicPdf({
                                    {1, "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>"},
                                    {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                    {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
                                    {4, StreamObject("/Type /Metadata /Subtype /XML", packet)},
                                }));
    // A filled template and a new blank document.
    for (const bool blank : {false, true}) {
        SCOPED_TRACE(blank ? "blank" : "template");
        TFennic api;
        // The blank case writes the initial document without opening anything.
        if (!blank) {
            ASSERT_EQ(api.OpenDocumentFile(Wide(dir.path() / "template.pdf"), u""), 1);
        }
        // Each case writes its own file in the same temporary folder.
        const auto out = dir.path() / (blank ? "blank.pdf" : "filled.pdf");
        ASSERT_EQ(api.WriteDocumentFile(Wide(out)), 1);
        TPDFDocument saved;
        // The output is reloaded by a bare TPDFDocument, so the checks read the bytes the save
        // produced rather than the API's in-memory objects.
        ASSERT_EQ(saved.LoadFromBytes(testsupport::ReadFileBytes(out), u""), TPDFDocument::kLoaded);
        // The packet's date of each Info date, as the packet writes it.
        const auto packetDate = [&](const char* key) {
            const auto* date = static_cast<TPDFString*>(saved.InfoDictionary()->GetValue(key, true));
            return date != nullptr
                       ? WideToUTF8(TOstrelPDFLibraryXMP::ConvertDate(UTF8ToWide(date->GetValue())))
                       : std::string("<no Info date>");
        };
        // ReadMetadataStream returns the catalog's packet text, which both helpers above search.
        const std::string written = saved.ReadMetadataStream();
        // On failure the whole packet is printed to show what was written.
        EXPECT_EQ(PacketElement(written, "xmp:ModifyDate"), packetDate("ModDate")) << written;
        // xmp:CreateDate is compared only for the blank document.
        if (blank) {
            EXPECT_EQ(PacketElement(written, "xmp:CreateDate"), packetDate("CreationDate")) << written;
        }
    }
}

// The text of the single rdf:li of the packet's element `name` ("dc:title"); "<none>" when the
// element is not there.
std::string PacketListItem(const std::string& packet, const std::string& name) {
    // Returns the text of the first rdf:li inside an rdf:Alt, rdf:Seq or rdf:Bag that directly
    // follows the opening tag, with whitespace allowed between them and any attributes allowed on
    // the li. For example, "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Liste e
    // candidati</rdf:li>" gives "Liste e candidati".
    std::smatch m;
    if (std::regex_search(
            packet, m,
            std::regex("<" + name + ">\\s*<rdf:(?:Alt|Seq|Bag)>\\s*<rdf:li[^>]*>([^<]*)</rdf:li>"))) {
        return m[1].str();
    }
    // If the element opens but no li matches (an empty container, say), the result is "<not one
    // item>". The class [ >/] after the name keeps "dc:title" from matching a longer name that
    // merely starts with it.
    return std::regex_search(packet, std::regex("<" + name + "[ >/]")) ? "<not one item>" : "<none>";
}

// A document with an Info dictionary and no packet gets a packet that says what the Info says.
TEST(FennicTest, APacketMadeForADocumentWithoutOneSaysWhatItsInfoSays) {
    // Each case is an Info dictionary text and the seven packet values expected from it, in the
    // order the found vector below collects them.
    struct Case {
        const char* name;
        std::string info;
        // title, creator, description, Keywords, CreatorTool, Producer, CreateDate
        std::vector<std::string> expected;
    };
    // The first case mixes literal and UTF-16BE hex strings, and the hex /Author must come out as
    // the UTF-8 text listed. Its CreationDate offset +01'00' is written as +01:00. The second case
    // has lowercase feff hex strings and a date with a stray apostrophe after Z. The third case
    // has no date at all, so no CreateDate element is expected.
    const std::vector<Case> cases = {
        {"every mirrored key",
         "<< /Title (Liste e candidati) /Author <FEFF0046006F0072006C00EC> /Subject (Elezioni comunali) "
         "/Keywords (liste; candidati) /Creator (Writer) /Producer (LibreOffice 7.4) "
         "/CreationDate (D:20161123101530+01'00') /ModDate (D:20161124090000Z) >>",
         {"Liste e candidati", "Forl\xC3\xAC", "Elezioni comunali", "liste; candidati", "Writer",
          "LibreOffice 7.4", "2016-11-23T10:15:30+01:00"}},
        {"what the shipped templates hold",
         "<< /CreationDate (D:20261213005427Z') /Creator <feff005700720069007400650072> "
         "/Producer <feff004c0069006200720065004f0066006600690063006500200037002e0034> >>",
         {"", "", "", "", "Writer", "LibreOffice 7.4", "2026-12-13T00:54:27Z"}},
        {"no dates", "<< /Title (Solo titolo) >>", {"Solo titolo", "", "", "", "", "", "<none>"}},
    };
    // Each case gets its own folder and API object, so nothing carries over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedTempDir dir;
        // The second argument to ClassicPdf supplies the trailer entries, which name object 4 as
        // /Info. The catalog has no /Metadata, so the save must create the packet from the Info
        // entries.
        testsupport::WriteFileBytes(dir.path() / "template.pdf",
                                    testsupport::ClassicPdf(
                                        {
                                            {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                            {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
                                            {4, c.info},
                                        },
                                        "/Root 1 0 R /Info 4 0 R"));
        // The opened template is what gets saved, so the packet is built while writing.
        TFennic api;
        ASSERT_EQ(api.OpenDocumentFile(Wide(dir.path() / "template.pdf"), u""), 1);
        const auto out = dir.path() / "filled.pdf";
        ASSERT_EQ(api.WriteDocumentFile(Wide(out)), 1);
        TPDFDocument saved;
        ASSERT_EQ(saved.LoadFromBytes(testsupport::ReadFileBytes(out), u""), TPDFDocument::kLoaded);
        const std::string packet = saved.ReadMetadataStream();
        // The order here must match Case::expected. Titles, authors and descriptions are list
        // items, while the other keys are plain elements.
        const std::vector<std::string> found = {
            PacketListItem(packet, "dc:title"),       PacketListItem(packet, "dc:creator"),
            PacketListItem(packet, "dc:description"), PacketElement(packet, "pdf:Keywords"),
            PacketElement(packet, "xmp:CreatorTool"), PacketElement(packet, "pdf:Producer"),
            PacketElement(packet, "xmp:CreateDate"),
        };
        // Comparing whole vectors reports all seven values at once when any differs.
        EXPECT_EQ(found, c.expected) << packet;
        // The save's own ModDate, and no date element without a date.
        const auto* modDate = static_cast<TPDFString*>(saved.InfoDictionary()->GetValue("ModDate", true));
        ASSERT_NE(modDate, nullptr);
        EXPECT_EQ(PacketElement(packet, "xmp:ModifyDate"),
                  WideToUTF8(TOstrelPDFLibraryXMP::ConvertDate(UTF8ToWide(modDate->GetValue()))));
        // Neither the empty form "Date/>" nor an empty pair "Date></" may appear. A date element
        // is written only when it has a value.
        EXPECT_EQ(packet.find("Date/>"), std::string::npos) << packet;
        EXPECT_EQ(packet.find("Date></"), std::string::npos) << packet;
        // The well-formedness check runs only where xmllint is installed. Otherwise this part is
        // skipped without failing.
        if (testsupport::HavePeerTool("xmllint")) {
            testsupport::WriteFileBytes(dir.path() / "packet.xml", packet);
            // --noout prints nothing on success, and --nonet keeps it from fetching anything. The
            // path is shell-quoted, and stderr is merged so the failure message carries xmllint's
            // diagnostics.
            const auto lint = testsupport::RunCommand(
                "xmllint --noout --nonet " + testsupport::ShellQuote((dir.path() / "packet.xml").string()) +
                " 2>&1");
            EXPECT_EQ(lint.exitCode, 0) << lint.output;
        }
    }
}

// Failed opens return 0, set a code in LastError, and add no document. A missing file and a file
// that is not a PDF both give 401, and an encrypted file gives 404 for any password.
TEST(FennicTest, OpenReportsMissingUnreadableEncryptedAndLockedFiles) {
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileBytes(dir.path() / "text.pdf", "not a PDF at all");
    TFennic api;
    // The file was never created, so this exercises the not-found path.
    EXPECT_EQ(api.OpenDocumentFile(Wide(dir.path() / "missing.pdf"), u""), 0);
    EXPECT_EQ(api.LastError, 401);
    // The file exists but holds plain text, which gives the same code as a missing file.
    EXPECT_EQ(api.OpenDocumentFile(Wide(dir.path() / "text.pdf"), u""), 0);
    EXPECT_EQ(api.LastError, 401);
    // The password is irrelevant here: per the comment below, the document layer has no way to
    // decrypt.
    EXPECT_EQ(api.OpenDocumentFile(Wide(TestFile("encrypted-r4-aes-128.pdf")), u"wrong"), 0);
    // Without a security handler in the document layer, no password opens it.
    EXPECT_EQ(api.LastError, 404);
    // A copy is held: other tests read the shared file at the same time.
    const auto held = dir.path() / "held.pdf";
    // The copy lives in the per-test temporary folder, so the exclusive lock below affects no
    // other test.
    std::filesystem::copy_file(TestFile("sample-form.pdf"), held);
    {
        // The holder keeps the file open with exclusive sharing for the rest of this block. While
        // it is held the open fails, yet LastError stays 0, unlike the other failures.
        TFennicWideFileStream holder(Wide(held), fmOpenRead | fmShareExclusive);
        EXPECT_EQ(api.OpenDocumentFile(Wide(held), u""), 0);
        EXPECT_EQ(api.LastError, 0);
    }
    // Four failed opens later, only the initial blank document exists.
    EXPECT_EQ(api.DocumentCount(), 1);
    EXPECT_EQ(api.OpenDocumentFile(Wide(TestFile("sample-form.pdf")), u""), 1);
    EXPECT_EQ(api.LastError, 0);
    EXPECT_EQ(api.DocumentCount(), 2);
}

// Files that qpdf reads with the empty password open: an /Encrypt that leads to no object,
// junk before an encrypted file's header, an RC4 crypt filter without a /Length of its own.
TEST(FennicTest, OpensDamagedFilesOtherReadersOpen) {
    // Each file comes from the hostile data folder, and each must open as a one-page document with
    // no error.
    for (const char* name : {"dangling-encrypt-ref.pdf", "r3-leading-junk.pdf", "r4-rc4-cf-no-length.pdf"}) {
        SCOPED_TRACE(name);
        TFennic api;
        // The empty password is what opens these encrypted files.
        EXPECT_EQ(api.OpenDocumentFile(Wide(testsupport::TestDataPath(std::string("hostile/") + name)), u""),
                  1);
        EXPECT_EQ(api.LastError, 0);
        EXPECT_EQ(api.PageCount(), 1);
    }
}

// Handles are typed: a document handle is refused where a font is wanted and the other way round.
// A refused select keeps the current selection.
TEST(FennicTest, HandlesOfTheWrongKindChangeNothing) {
    TFennic api;
    // Document handles carry the kHandleBase bits, which the next line checks.
    const std::int32_t blank = api.HandleOf(&api.SelectedDocument());
    EXPECT_EQ(blank & TFennic::kHandleBase, TFennic::kHandleBase);
    ASSERT_EQ(api.OpenDocumentFile(Wide(TestFile("sample-form.pdf")), u""), 1);
    TPDFDocument* form = &api.SelectedDocument();
    // Adding a standard font returns a nonzero handle and selects that font in the current
    // document, the opened form.
    const std::int32_t font = api.AddStandardFont(4);
    ASSERT_NE(font, 0);
    EXPECT_EQ(api.SelectedFontHandle(), font);
    // Zero, a font handle and an unknown handle all fail, and the next line shows the opened form
    // stays selected.
    EXPECT_EQ(api.SelectDocument(0), 0);
    EXPECT_EQ(api.SelectDocument(font), 0);
    // This value carries the handle bits but names no document, so the lookup fails.
    EXPECT_EQ(api.SelectDocument(TFennic::kHandleBase + 1000), 0);
    EXPECT_EQ(&api.SelectedDocument(), form);
    // Zero, or a document's handle, fails as a font selection, and the earlier font stays
    // selected.
    EXPECT_EQ(api.SelectFont(0), 0);
    EXPECT_EQ(api.SelectFont(api.HandleOf(form)), 0);
    EXPECT_EQ(api.SelectedFontHandle(), font);
    // The blank document's handle is still valid after another document was opened.
    EXPECT_EQ(api.SelectDocument(blank), 1);
    EXPECT_NE(&api.SelectedDocument(), form);
    // A font of another document is refused.
    EXPECT_EQ(api.SelectFont(font), 0);
    // HandleOf returns the same value each time it is called for the same document.
    EXPECT_EQ(api.HandleOf(form), api.HandleOf(form));
}

// Fields are numbered from 1 to CountFormFields. A kid is reached by a kid address whose upper
// part must also be a valid field index. FieldByIndex returns an access object that tests false
// when nothing is found.
TEST(FennicTest, FieldsByNameAndByIndex) {
    TFennic api;
    ASSERT_EQ(api.OpenDocumentFile(Wide(TestFile("sample-form.pdf")), u""), 1);
    // The fixed corpus file has 17 top-level fields.
    const int count = api.CountFormFields();
    EXPECT_EQ(count, 17);
    // An accented value is accepted, and an unknown name returns 0 with nothing changed.
    EXPECT_EQ(api.SetFieldValueByName(u"Given Name Text Box", u"àèìòù"), 1);
    EXPECT_EQ(api.SetFieldValueByName(u"no such field", u"x"), 0);
    // Index 0 and count + 1 lie outside 1..count.
    EXPECT_FALSE(api.FieldByIndex(0));
    EXPECT_FALSE(api.FieldByIndex(count + 1));
    ASSERT_TRUE(api.FieldByIndex(1));
    // The same range check applies to the field part of a kid address, field 0 and field count +
    // 1.
    EXPECT_FALSE(api.FieldByIndex(kKid | (0 << 8) | 1));
    EXPECT_FALSE(api.FieldByIndex(kKid | ((count + 1) << 8) | 1));
    // A radio group's first kid, as a temporary field of its own.
    for (int i = 1; i <= count; ++i) {
        // The first radio group found is used, and its first kid is fetched. If the form had no
        // radio group, the loop would check nothing.
        if (api.FieldByIndex(i)->Kind() == TPDFField::kRadioGroup) {
            // The kid comes back as a temporary field whose Parent is the very field object that
            // FieldByIndex(i) returns.
            TFennicFieldAccess kid = api.FieldByIndex(kKid | (i << 8) | 1);
            ASSERT_TRUE(kid);
            EXPECT_TRUE(kid.IsKid());
            EXPECT_EQ(kid->Parent(), api.FieldByIndex(i).get());
            break;
        }
    }
}

// Text field A with an empty appearance; text field B (value "Vecchio") whose two widgets are
// kids without names of their own, each with an appearance showing the old value; check box K
// with state appearances of its own design. `needAppearances` goes into the AcroForm.
std::string ValueAppearanceFixture(const std::string& needAppearances) {
    // Both kids of B start with this appearance, so the test can show that "Vecchio" is gone after
    // the value is set.
    const std::string old = "/Tx BMC BT /Helv 10 Tf 2 3 Td (Vecchio) Tj ET EMC";
    // Field A (object 5) is its own widget. B (object 6) is a parent field whose widgets 8 and 9
    // have no /T. K (object 7) is a check box with /Yes and /Off streams 13 and 14. The page's
    // /Annots lists all four widgets. The AcroForm /DR has an empty /Font dictionary.
    return testsupport::ClassicPdf({
        {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R 7 0 R] /DR << /Font << >> >> " +
                needAppearances + " >> >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R 8 0 R 9 0 R 7 0 R] >>"},
        {5,
         "<< /FT /Tx /T (A) /DA (0 g /Helv 0 Tf) /Type /Annot /Subtype /Widget /Rect [50 700 250 714] "
         "/P 3 0 R /AP << /N 10 0 R >> >>"},
        {6, "<< /FT /Tx /T (B) /DA (0 g /Helv 0 Tf) /V (Vecchio) /Kids [8 0 R 9 0 R] >>"},
        {7,
         "<< /FT /Btn /T (K) /Type /Annot /Subtype /Widget /Rect [50 500 62 512] /P 3 0 R /AS /Off "
         "/AP << /N << /Yes 13 0 R /Off 14 0 R >> >> >>"},
        {8,
         "<< /Parent 6 0 R /Type /Annot /Subtype /Widget /Rect [50 600 250 614] /P 3 0 R "
         "/AP << /N 11 0 R >> >>"},
        {9,
         "<< /Parent 6 0 R /Type /Annot /Subtype /Widget /Rect [300 600 500 614] /P 3 0 R "
         "/AP << /N 12 0 R >> >>"},
        {10, StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 200 14]", "/Tx BMC EMC")},
        {11, StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 200 14]", old)},
        {12, StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 200 14]", old)},
        {13, StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 12 12]", "0 0 1 rg 2 2 8 8 re f")},
        {14, StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 12 12]", "")},
    });
}

// The decoded data of the stream an entry path leads to from a dictionary ("AP", "N", ...).
std::string StreamAt(TPDFDictionary* dictionary, const std::vector<std::string>& path) {
    // Each key is looked up only while the current object is a dictionary. A missing key or a
    // non-dictionary makes every later step null. A stream's tag is kTagStream, so a path cannot
    // descend into a stream's own dictionary.
    TPDFObject* object = dictionary;
    for (const std::string& key : path) {
        object = object != nullptr && object->Tag() == TPDFObject::kTagDictionary
                     ? static_cast<TPDFDictionary*>(object)->GetValue(key, true)
                     : nullptr;
    }
    // Only a stream at the end of the path whose data decodes gives its text. Otherwise the result
    // is a marker that no appearance can equal. For example, {"AP", "N", "Yes"} on K's dictionary
    // walks AP, then N, and ends at the Yes stream.
    std::string data;
    if (object == nullptr || object->Tag() != TPDFObject::kTagStream ||
        !static_cast<TPDFStream*>(object)->GetDecodedData(data)) {
        return "<no stream>";
    }
    return data;
}

// A viewer that does not rebuild appearances shows each field's /AP /N as it is: a value set
// through the API is drawn there at once, whatever /NeedAppearances says, and the fields stay
// fields. A check box keeps the state appearances its form drew.
TEST(FennicTest, AValueSetByNameIsDrawnInEachWidgetsAppearance) {
    // Each case pairs the /NeedAppearances text put into the AcroForm with the value expected
    // after saving, and with the text expected in K's Yes appearance.
    const struct {
        const char* needAppearances;
        const char* after;
        const char* checkMark;  // a form whose /NeedAppearances is false redraws a changed check box
    } cases[] = {
        {"/NeedAppearances true", "true", "0 0 1 rg 2 2 8 8 re f"},
        {"", "true", "0 0 1 rg 2 2 8 8 re f"},
        {"/NeedAppearances false", "false", "(4)Tj"},
    };
    // The three cases are true, absent and false. Only false keeps false, and only false makes the
    // saved Yes stream contain the rebuilt mark rather than the form's own square.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.needAppearances);
        testsupport::ScopedTempDir dir;
        testsupport::WriteFileBytes(dir.path() / "in.pdf", ValueAppearanceFixture(c.needAppearances));
        {
            TFennic api;
            ASSERT_EQ(api.OpenDocumentFile(Wide(dir.path() / "in.pdf"), u""), 1);
            EXPECT_EQ(api.SetFieldValueByName(u"A", u"Citt\u00E0 \u20ACuro"), 1);
            EXPECT_EQ(api.SetFieldValueByName(u"B", u"Nuovo"), 1);
            EXPECT_EQ(api.SetFieldValueByName(u"K", u"Yes"), 1);
            // The values are set by name and then saved, with no explicit appearance call in
            // between.
            ASSERT_EQ(api.WriteDocumentFile(Wide(dir.path() / "out.pdf")), 1);
        }
        // The reload uses TPDFDocument directly, and EnsureForm must succeed before Form() is
        // dereferenced.
        TPDFDocument saved;
        ASSERT_EQ(saved.LoadFromBytes(testsupport::ReadFileBytes(dir.path() / "out.pdf"), u""),
                  TPDFDocument::kLoaded);
        ASSERT_TRUE(saved.EnsureForm());
        TPDFForm& form = *saved.Form();
        // GetNeedAppearances yields the entry as text. A form without the entry reads "true" after
        // the save.
        EXPECT_EQ(form.GetNeedAppearances(), c.after);
        // The kids of B count in FieldCount, so the order is A = 0, B = 1, its widgets 2 and 3,
        // and K = 4.
        ASSERT_EQ(form.FieldCount(), 5);  // A, B, B's two widgets, K

        // A short name on a 14-point field: 0.74 of the height less the border.
        const std::string a = StreamAt(form.Field(0)->Dictionary(), {"AP", "N"});
        // A's rectangle runs from 700 to 714, so it is 14 high. Taking away a border of 2 leaves
        // 12, and 0.74 × 12 = 8.88, the font size written with /Helv.
        EXPECT_NE(a.find("/Helv 8.88 Tf"), std::string::npos) << a;
        // The value is written one byte per character: à as \xE0 and € as \x80.
        EXPECT_NE(a.find("(Citt\xE0 \x80uro)Tj"), std::string::npos) << a;
        // Both kid widgets of B get the new value, and neither keeps the old text.
        for (const int widget : {2, 3}) {
            SCOPED_TRACE(widget);
            const std::string b = StreamAt(form.Field(widget)->Dictionary(), {"AP", "N"});
            EXPECT_NE(b.find("(Nuovo)Tj"), std::string::npos) << b;
            EXPECT_EQ(b.find("Vecchio"), std::string::npos) << b;
        }
        // K is field 4 in the order noted above.
        TPDFField& k = *form.Field(4);
        // Setting "Yes" sets the widget's /AS to the name /Yes.
        const TPDFObject* state = k.Dictionary()->GetValue("AS", true);
        EXPECT_EQ(state != nullptr ? state->SaveToString() : "<none>", "/Yes");
        // The Yes state appearance is read through AP → N → Yes.
        const std::string mark = StreamAt(k.Dictionary(), {"AP", "N", "Yes"});
        EXPECT_NE(mark.find(c.checkMark), std::string::npos) << mark;
    }
}

// A save clears the selected font, so the handle reads 0 afterwards. SetTextSize with no selected
// font then adds one new font to the document. Writing to an empty file name fails and returns 0.
TEST(FennicTest, SavingDropsTheSelectedFontAndALaterSizeAddsHelvetica) {
    testsupport::ScopedTempDir dir;
    TFennic api;
    ASSERT_EQ(api.OpenDocumentFile(Wide(TestFile("11-pages.pdf")), u""), 1);
    // The added font is selected, and the count taken next includes it.
    ASSERT_NE(api.AddStandardFont(8), 0);
    const int fonts = api.SelectedDocument().FontCount();
    ASSERT_EQ(api.WriteDocumentFile(Wide(dir.path() / "out.pdf")), 1);
    // The save itself is what resets the font selection.
    EXPECT_EQ(api.SelectedFontHandle(), 0);
    EXPECT_EQ(api.SetTextSize(9), 1);
    // Exactly one font is added by the size call, on top of the count taken before the save.
    EXPECT_EQ(api.SelectedDocument().FontCount(), fonts + 1);
    EXPECT_EQ(api.TextSize(), 9);
    // An empty output name is refused.
    EXPECT_EQ(api.WriteDocumentFile(u""), 0);
}

// Paper names are matched without case, and a " landscape" suffix swaps width and height. Sizes
// are in points: A4 is 210 × 297 mm, and 210 / 25.4 × 72 = 595.2756. An unknown name returns 0 and
// leaves the default 612 × 792 page.
TEST(FennicTest, PaperTableAndUnits) {
    TFennic api;
    struct Case {
        std::u16string name;
        int result;
        double width;
        double height;
    };
    // DL is 110 × 220 mm, so 110 / 25.4 × 72 = 311.8110 points wide.
    const std::vector<Case> cases = {
        {u"A4", 1, 595.2756, 841.8898},
        {u"a4 landscape", 1, 841.8898, 595.2756},
        {u"LEDGER LANDSCAPE", 1, 1224, 792},
        {u"DL", 1, 311.8110, 623.6220},
        {u"Letter", 1, 612, 792},
        {u"A11", 0, 612, 792},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        // Each case uses a new API object, so a failed name shows the untouched default page size.
        TFennic fresh;
        EXPECT_EQ(fresh.SetPageSize(c.name), c.result);
        EXPECT_NEAR(fresh.SelectedDocument().PageTree().PageWidth(), c.width, 0.001);
        EXPECT_NEAR(fresh.SelectedDocument().PageTree().PageHeight(), c.height, 0.001);
    }
    // Unit code 1 maps 25.4 units to 72 points, that is millimetres. Code 2 maps 1 unit to 72
    // points, that is inches. Code 7, as checked, maps one unit to one point.
    EXPECT_EQ(api.SetMeasurementUnits(1), 1);
    EXPECT_NEAR(api.UnitsToPoints(25.4), 72, 1e-9);
    EXPECT_EQ(api.SetMeasurementUnits(2), 1);
    EXPECT_NEAR(api.UnitsToPoints(1), 72, 1e-9);
    EXPECT_EQ(api.SetMeasurementUnits(7), 1);
    EXPECT_NEAR(api.UnitsToPoints(10), 10, 1e-9);
    // With origin 2 and points as the unit, 12 becomes 612 − 12 = 600 across and 792 − 12 = 780 up
    // the default page, so positions are measured from the top right corner.
    EXPECT_EQ(api.SetOrigin(2), 1);
    EXPECT_NEAR(api.ToPageX(12), 600, 1e-9);
    EXPECT_NEAR(api.ToPageY(12), 780, 1e-9);
    // With origin 9, x is returned as given, 12 stays 12.
    EXPECT_EQ(api.SetOrigin(9), 1);
    EXPECT_NEAR(api.ToPageX(12), 12, 1e-9);
    // A width of 0 draws nothing and returns 0. With a width of 200 the bold, accented text is
    // drawn.
    EXPECT_EQ(api.DrawHTMLText(u"<b>x</b>", 10, 10, 0), 0);
    EXPECT_EQ(api.DrawHTMLText(u"<b>Forlì</b> ok", 10, 700, 200), 1);
    EXPECT_EQ(api.DrawBox(10, 10, 20, 20, 2), 1);
}

// A font found on the system by family name is added to the document, its handle maps to the new
// last font and is selected, and the painter's size is then 12.
TEST(FennicTest, AddFontByNameAddsAndSelectsTheInstalledFont) {
    // MatchInstalledFont may return another family when DejaVu Sans is absent, so the family name
    // is checked too before the test proceeds.
    const auto installed = platform::MatchInstalledFont({"DejaVu Sans", false, false, {}});
    if (!installed.has_value() || !platform::HasFamilyIgnoringCase(*installed, "DejaVu Sans")) {
        GTEST_SKIP() << "DejaVu Sans is not installed (fonts-dejavu-core)";
    }
    TFennic api;
    const int before = api.SelectedDocument().FontCount();
    // The second argument is passed through unchanged.
    const std::int32_t handle = api.AddFontByName(u"DejaVu Sans", 1);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(api.SelectedDocument().FontCount(), before + 1);
    // The new font sits at index `before`, the old count, at the end of the list.
    EXPECT_EQ(api.FontFromHandle(handle), api.SelectedDocument().Font(before));
    EXPECT_EQ(api.SelectedFontHandle(), handle);
    EXPECT_EQ(api.SelectedDocument().PageTree().Painter().FontSize(), 12);
}

// HTML text draws with the document's own text-box fonts. Once drawing has created them, asking
// for them again or drawing again adds no font.
TEST(FennicTest, DrawHTMLTextUsesTheDocumentsTextBoxFonts) {
    TFennic api;
    // The bold and italic spans need fonts of those styles, which this first drawing creates.
    ASSERT_EQ(api.DrawHTMLText(u"<b>Forlì</b> <i>ok</i>", 10, 700, 200), 1);
    const int afterDrawing = api.SelectedDocument().FontCount();
    // The four fonts the drawing set are the document's own: asking for them again adds none.
    const auto& boxFonts = api.SelectedDocument().UseTextBoxFonts();
    EXPECT_EQ(api.SelectedDocument().FontCount(), afterDrawing);
    // A second drawing reuses the same fonts, so the count stays the same.
    ASSERT_EQ(api.DrawHTMLText(u"<b>again</b>", 10, 600, 200), 1);
    EXPECT_EQ(api.SelectedDocument().FontCount(), afterDrawing);
    EXPECT_NE(boxFonts[1], nullptr);
}

// Writing a document or merging two files onto a FIFO or a directory fails with a nonzero
// LastError. The FIFO stays a FIFO, the directory stays empty, and no side file is left in the
// folder.
TEST(FennicTest, OutputsNeverReplaceAPipeOrAFolder) {
    testsupport::ScopedTempDir dir;
    const auto fifo = dir / "pipe";
    // Mode 0600 gives the pipe to the owner only. A return of 0 means the FIFO was created.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto folder = dir / "folder";
    std::filesystem::create_directory(folder);
    const std::u16string sample = Wide(TestFile("sample-form.pdf"));
    // Each target gets its own API object so that LastError belongs to these two calls.
    for (const auto& target : {fifo, folder}) {
        SCOPED_TRACE(target.filename().string());
        TFennic api;
        EXPECT_EQ(api.WriteDocumentFile(Wide(target)), 0);
        EXPECT_EQ(api.MergeTwoFiles(sample, sample, Wide(target)), 0);
        EXPECT_NE(api.LastError, 0);
    }
    // Both objects keep their kind after every attempt.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    // Nothing was left beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// Each writer of the API given an output name that is a symbolic link: the link stays, and the
// file it names (made when the link dangles) gets the output.
TEST(FennicTest, OutputsThroughASymbolicLinkReachTheFileItNames) {
    // Every writer is tried against each link kind that MakeOutputLinks builds. The expected page
    // count follows from what each writer combines: the sample form alone, two copies of it, or
    // three listed copies.
    enum class Writer { kWriteDocumentFile, kMergeTwoFiles, kMergeListedFiles };
    const std::u16string sample = Wide(TestFile("sample-form.pdf"));
    testsupport::ScopedTempDir dir;
    for (const Writer writer :
         {Writer::kWriteDocumentFile, Writer::kMergeTwoFiles, Writer::kMergeListedFiles}) {
        // Each writer gets its own folder, so links of one writer cannot meet files of another.
        const auto folder = dir / std::to_string(static_cast<int>(writer));
        for (const testsupport::OutputLink& output : testsupport::MakeOutputLinks(folder)) {
            // The trace names the writer by its enum value and the link kind.
            SCOPED_TRACE(std::to_string(static_cast<int>(writer)) + ", " + output.kind);
            TFennic api;
            int pages = 0;
            switch (writer) {
                case Writer::kWriteDocumentFile:
                    ASSERT_EQ(api.OpenDocumentFile(sample, u""), 1);
                    EXPECT_EQ(api.WriteDocumentFile(Wide(output.link)), 1);
                    pages = 1;
                    break;
                case Writer::kMergeTwoFiles:
                    // Both inputs are the same file, and the result has both pages.
                    EXPECT_EQ(api.MergeTwoFiles(sample, sample, Wide(output.link)), 1);
                    pages = 2;
                    break;
                case Writer::kMergeListedFiles:
                    // The list is new in each iteration's API object, so it holds exactly these
                    // three entries.
                    api.FileListAppend(u"FilesToMerge", sample);
                    api.FileListAppend(u"FilesToMerge", sample);
                    api.FileListAppend(u"FilesToMerge", sample);
                    // MergeListedFiles returns how many files it merged, three here.
                    EXPECT_EQ(api.MergeListedFiles(u"FilesToMerge", Wide(output.link)), 3);
                    pages = 3;
                    break;
            }
            EXPECT_EQ(api.LastError, 0);
            TPDFDocument written;
            // The file the link names is read, not the link, so the output must have gone through
            // to that file.
            ASSERT_EQ(written.LoadFromBytes(testsupport::ReadFileBytes(output.file), u""),
                      TPDFDocument::kLoaded);
            EXPECT_EQ(written.PageCount(), pages);
            testsupport::ExpectLinkKeptAndNothingLeft(output);
        }
    }
}

// ---- flattening ----

// Page 1 holds text field A (appearance box at 0 0, value "one") and hidden field H; page 2 holds
// field B, whose /P is missing and whose appearance box starts at 10 10. Page 1's content leaves a
// fill colour and line width set. H's annotation flags are `hiddenFlags`.
std::string FlattenFixture(const std::string& hiddenFlags = "2") {
    // Object 8, A's appearance, has no /Subtype /Form, yet it must still be painted. Page 1's
    // content stream, object 10, leaves a red fill and a 0.5 line width in effect. B, object 7,
    // has no /P and is found only through page 2's /Annots. The default flag 2 is the Hidden
    // annotation flag.
    return testsupport::ClassicPdf({
        {1,
         "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R 7 0 R] /NeedAppearances false >> "
         ">>"},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 10 0 R /Annots [5 0 R 6 0 R] >>"},
        {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [7 0 R] >>"},
        {5,
         "<< /FT /Tx /T (A) /V (one) /Type /Annot /Subtype /Widget /Rect [50 700 250 740] /P 3 0 R "
         "/AP << /N 8 0 R >> >>"},
        {6, "<< /FT /Tx /T (H) /V (hidden) /Type /Annot /Subtype /Widget /F " + hiddenFlags +
                " /Rect [50 600 250 640] /P 3 0 R "
                "/AP << /N 9 0 R >> >>"},
        {7,
         "<< /FT /Tx /T (B) /V (two) /Type /Annot /Subtype /Widget /Rect [100 100 300 140] /AP << /N 11 0 R "
         ">> >>"},
        {8, StreamObject("/Type /XObject /BBox [0 0 100 20]", "BT /Helv 10 Tf 2 5 Td (one) Tj ET")},
        {9, StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 100 20]", "BT (hidden) Tj ET")},
        {10, StreamObject("", "1 0 0 rg 0.5 w")},
        {11, StreamObject("/Type /XObject /Subtype /Form /BBox [10 10 110 30]", "BT (two) Tj ET")},
    });
}

// The search resumes one character past each hit, so overlapping matches count: CountOf("aaa",
// "aa") is 2. An empty part matches at every position 0..size, so it counts text.size() + 1.
int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// Flattening paints the file's own appearance of each field where its widget sits, then deletes
// the field and its widget. The hidden field is deleted without being painted. The selected page
// is left as it was.
TEST(FennicFlattenTest, PaintsEachAppearanceAtItsRectangleAndDeletesTheFields) {
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileBytes(dir.path() / "in.pdf", FlattenFixture());
    TFennic api;
    ASSERT_EQ(api.OpenDocumentFile(Wide(dir.path() / "in.pdf"), u""), 1);
    ASSERT_EQ(api.CountFormFields(), 3);
    ASSERT_EQ(api.SelectPage(2), 1);
    // The appearances the file has, not rebuilt from the values.
    for (int i = api.CountFormFields(); i >= 1; --i) {
        // Going from the last index down keeps the lower indices valid while each flatten removes
        // one field.
        SCOPED_TRACE(i);
        // Option 0 paints the appearance the file has; the name check further down shows the
        // rebuilt one is not used here. The hidden field H also returns 1.
        EXPECT_EQ(api.FlattenFieldWithOptions(i, 0), 1);
        EXPECT_EQ(api.SelectedPage(), 2);
    }
    EXPECT_EQ(api.CountFormFields(), 0);
    // With no fields left, index 1 is out of range and nothing happens.
    EXPECT_EQ(api.FlattenFieldToPage(1), 0);
    ASSERT_EQ(api.WriteDocumentFile(Wide(dir.path() / "out.pdf")), 1);

    // PageContent returns page 1's whole content as the saved file has it.
    const std::string page1 = PageContent(dir.path() / "out.pdf", 1);
    // The page's own content sits between q and Q, once; the field is drawn after it.
    EXPECT_TRUE(std::regex_search(page1, std::regex("^q\n\n1 0 0 rg 0.5 w\nQ\n\n"))) << page1;
    // There are exactly two "q\n": one around the page's own content, so its red fill and 0.5
    // width end before the field, and one around the field A drawing.
    EXPECT_EQ(CountOf(page1, "q\n"), 2) << page1;
    // A's rectangle is 200 × 40 and its box is 100 × 20, so the scale is 2 on each axis, written
    // as 20 followed by 0.1. The translation 50 700 puts the box's corner at the rectangle's
    // corner. The form gets a name with eight hex digits, added to the page.
    EXPECT_TRUE(std::regex_search(
        page1, std::regex("q\n20 0 0 20 50 700 cm\n0.1 0 0 0.1 0 0 cm\n/FennicField[0-9a-f]{8} Do\nQ\n")))
        << page1;
    // The hidden field is not painted.
    EXPECT_EQ(CountOf(page1, " Do"), 1) << page1;
    // The box starting at 10 10 is moved back onto the rectangle.
    const std::string page2 = PageContent(dir.path() / "out.pdf", 2);
    // B's rectangle is 200 × 40 at 100 100, and its box is 100 × 20 from 10 10, so the scale is 2.
    // The corner moves to 100 − 2 × 10 = 80 on both axes, hence 80 80.
    EXPECT_TRUE(std::regex_search(
        page2, std::regex("q\n20 0 0 20 80 80 cm\n0.1 0 0 0.1 0 0 cm\n/FennicField[0-9a-f]{8} Do\nQ\n")))
        << page2;

    TPDFDocument saved;
    ASSERT_EQ(saved.LoadFromBytes(testsupport::ReadFileBytes(dir.path() / "out.pdf"), u""),
              TPDFDocument::kLoaded);
    ASSERT_TRUE(saved.EnsureForm());
    EXPECT_EQ(saved.Form()->FieldCount(), 0);
    for (int page = 1; page <= 2; ++page) {
        // Both pages keep an /Annots array, emptied of the flattened widgets.
        TPDFObject* annots = saved.PageTree().PageDictionary(page)->GetValue("Annots", true);
        ASSERT_NE(annots, nullptr);
        EXPECT_EQ(static_cast<TPDFArray*>(annots)->Count(), 0) << page;
    }
}

// The appearance /Matrix is applied to the box before the box is fitted to the rectangle, so a
// rotated appearance still fills the widget's rectangle.
TEST(FennicFlattenTest, TheAppearanceMatrixIsApplied) {
    // The widget lacks /Type /Annot and the stream lacks /Type /XObject. Neither is needed for
    // flattening.
    testsupport::ScopedTempDir dir;
    // Rotated by 90 degrees: the box 0 0 20 100 covers -100..0 x 0..20 once turned.
    testsupport::WriteFileBytes(
        dir.path() / "in.pdf",
        testsupport::ClassicPdf({
            {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>"},
            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
            {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>"},
            {4,
             "<< /FT /Tx /T (R) /V (r) /Subtype /Widget /Rect [300 300 400 320] /P 3 0 R "
             "/AP << /N 5 0 R >> >>"},
            {5, StreamObject("/Subtype /Form /BBox [0 0 20 100] /Matrix [0 1 -1 0 0 0]", "0 0 20 100 re f")},
        }));
    TFennic api;
    ASSERT_EQ(api.OpenDocumentFile(Wide(dir.path() / "in.pdf"), u""), 1);
    // The rectangle is 100 × 20 at 300 300, and the turned box spans −100..0 by 0..20. Both scales
    // are 1, and x becomes 300 − (−100) = 400.
    ASSERT_EQ(api.FlattenFieldWithOptions(1, 0), 1);
    ASSERT_EQ(api.WriteDocumentFile(Wide(dir.path() / "out.pdf")), 1);
    // sx = 100 / 100, sy = 20 / 20; x moves by 100 to undo the box's left edge at -100.
    EXPECT_NE(PageContent(dir.path() / "out.pdf", 1).find("q\n10 0 0 10 400 300 cm\n"), std::string::npos)
        << PageContent(dir.path() / "out.pdf", 1);
}

// Check box C has two widgets without /P, on pages 1 and 2; text field L has a value but no
// widget on any page. `fields` is the form's /Fields array.
std::string KidsFixture(const std::string& fields = "[5 0 R 8 0 R]") {
    // C (object 5) is a parent check box whose widgets 6 and 7 have no /P. Widget 6 is listed on
    // page 1 with state Yes, widget 7 on page 2 with state Off. L (object 8) is in /Fields, but no
    // page lists it and it has no /P, so its page cannot be found. The default /Fields puts C
    // first and L second.
    return testsupport::ClassicPdf({
        {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields " + fields + " >> >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [6 0 R] >>"},
        {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [7 0 R] >>"},
        {5, "<< /FT /Btn /T (C) /V /Yes /Kids [6 0 R 7 0 R] >>"},
        {6,
         "<< /Parent 5 0 R /Subtype /Widget /Rect [10 10 30 30] /AS /Yes /AP << /N << /Yes 9 0 R /Off 10 0 R "
         ">> >> >>"},
        {7,
         "<< /Parent 5 0 R /Subtype /Widget /Rect [40 40 60 60] /AS /Off /AP << /N << /Yes 9 0 R /Off 10 0 R "
         ">> >> >>"},
        {8, "<< /FT /Tx /T (L) /V (lost) /Subtype /Widget /Rect [10 500 100 520] /AP << /N 11 0 R >> >>"},
        {9, StreamObject("/Subtype /Form /BBox [0 0 20 20]", "0 0 20 20 re f")},
        {10, StreamObject("/Subtype /Form /BBox [0 0 20 20]", "0 0 20 20 re S")},
        {11, StreamObject("/Subtype /Form /BBox [0 0 90 20]", "BT (lost) Tj ET")},
    });
}

// C's widgets are found through each page's /Annots and painted where they are listed, both of
// them whatever their state. L cannot be placed, so its flatten fails and the field stays.
TEST(FennicFlattenTest, KidWidgetsArePaintedOnTheirOwnPagesAndUnplaceableFieldsStay) {
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileBytes(dir.path() / "in.pdf", KidsFixture());
    TFennic api;
    ASSERT_EQ(api.OpenDocumentFile(Wide(dir.path() / "in.pdf"), u""), 1);
    ASSERT_EQ(api.CountFormFields(), 2);
    // Field 1's second kid is found on page 2 through that page's /Annots.
    EXPECT_EQ(api.FindFieldPage(kKid | (1 << 8) | 2), 2);
    // L is on no page, so the result is 0, and the flatten that follows returns 0 and removes
    // nothing.
    EXPECT_EQ(api.FindFieldPage(2), 0);
    EXPECT_EQ(api.FlattenFieldToPage(2), 0);
    EXPECT_EQ(api.CountFormFields(), 2);
    EXPECT_EQ(api.FlattenFieldToPage(1), 1);
    EXPECT_EQ(api.CountFormFields(), 1);
    ASSERT_EQ(api.WriteDocumentFile(Wide(dir.path() / "out.pdf")), 1);
    const std::string page1 = PageContent(dir.path() / "out.pdf", 1);
    const std::string page2 = PageContent(dir.path() / "out.pdf", 2);
    // The rectangle 10..30 is 20 wide and the box is 20 × 20, so the scale is 1, written as 10 and
    // then 0.1, placed at 10 10.
    EXPECT_NE(page1.find("q\n10 0 0 10 10 10 cm\n"), std::string::npos) << page1;
    // The Off kid on page 2 is painted as well, at its own rectangle 40 40.
    EXPECT_NE(page2.find("q\n10 0 0 10 40 40 cm\n"), std::string::npos) << page2;
    TPDFDocument saved;
    ASSERT_EQ(saved.LoadFromBytes(testsupport::ReadFileBytes(dir.path() / "out.pdf"), u""),
              TPDFDocument::kLoaded);
    // Both pages' /Annots are empty after C's widgets are removed. L was never listed on any page.
    for (int page = 1; page <= 2; ++page) {
        auto* annots =
            static_cast<TPDFArray*>(saved.PageTree().PageDictionary(page)->GetValue("Annots", true));
        EXPECT_EQ(annots->Count(), 0) << page;
    }
}

// With /Fields reordered to [L, C], C is field 2, and its kids are reached as (2 << 8) | k.
TEST(FennicFlattenTest, KidsOfTheLastFieldAreReachedByTheirAddress) {
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileBytes(dir.path() / "in.pdf", KidsFixture("[8 0 R 5 0 R]"));
    TFennic api;
    ASSERT_EQ(api.OpenDocumentFile(Wide(dir.path() / "in.pdf"), u""), 1);
    ASSERT_EQ(api.CountFormFields(), 2);
    EXPECT_EQ(api.FindFieldPage(kKid | (2 << 8) | 1), 1);
    EXPECT_EQ(api.FindFieldPage(kKid | (2 << 8) | 2), 2);
    // C has two kids, so kid 3 does not exist, and field 3 does not exist either. Both lookups
    // give 0.
    EXPECT_EQ(api.FindFieldPage(kKid | (2 << 8) | 3), 0);
    EXPECT_EQ(api.FindFieldPage(kKid | (3 << 8) | 1), 0);
}

// Moving and deleting act on the widget of a merged field. A kid address fails on a field that has
// no kids. Deleting shifts the numbering, so an index past the new count fails.
TEST(FennicFlattenTest, MoveAndDeleteOperateOnTheWidget) {
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileBytes(dir.path() / "in.pdf", FlattenFixture());
    TFennic api;
    ASSERT_EQ(api.OpenDocumentFile(Wide(dir.path() / "in.pdf"), u""), 1);
    EXPECT_EQ(api.FindFieldPage(1), 1);
    EXPECT_EQ(api.FindFieldPage(3), 2);
    // A's widget moves to page 2, and the lookup then reports page 2.
    EXPECT_EQ(api.MoveFieldWidget(1, 2), 1);
    EXPECT_EQ(api.FindFieldPage(1), 2);
    // The document has two pages, so page 9 is refused.
    EXPECT_EQ(api.MoveFieldWidget(1, 9), 0);
    // Moving a widget does not change the selected page.
    EXPECT_EQ(api.SelectedPage(), 1);
    // A is its own widget and has no kids, so a kid address of A deletes nothing.
    EXPECT_EQ(api.DeleteFormField(kKid | (1 << 8) | 1), 0);
    EXPECT_EQ(api.DeleteFormField(2), 1);
    EXPECT_EQ(api.CountFormFields(), 2);
    // After H is deleted only two fields remain, so index 3 is out of range.
    EXPECT_EQ(api.DeleteFormField(3), 0);
}

// Each corpus form is flattened field by field from the last index down. At least one flatten must
// succeed, and the saved result must load again.
TEST(FennicFlattenTest, CorpusFormsFlattenCompletely) {
    for (const char* name : {"sample-form.pdf", "form-filled-by-acrobat.pdf", "fields-two-pages.pdf",
                             "appearances-1-rotated.pdf"}) {
        SCOPED_TRACE(name);
        testsupport::ScopedTempDir dir;
        TFennic api;
        ASSERT_EQ(api.OpenDocumentFile(Wide(TestFile(name)), u""), 1);
        int flattened = 0;
        for (int i = api.CountFormFields(); i >= 1; --i) {
            // Each successful flatten returns 1, so the sum counts the fields that were flattened.
            flattened += api.FlattenFieldWithOptions(i, 0);
        }
        EXPECT_GT(flattened, 0);
        ASSERT_EQ(api.WriteDocumentFile(Wide(dir.path() / "out.pdf")), 1);
        TPDFDocument saved;
        EXPECT_EQ(saved.LoadFromBytes(testsupport::ReadFileBytes(dir.path() / "out.pdf"), u""),
                  TPDFDocument::kLoaded);
    }
}

// After a value is set, the flatten paints the appearance rebuilt from that value. The net scale
// of 1 (10 × 0.1) shows that the rebuilt box matches A's 200 × 40 rectangle, unlike the file's 100
// × 20 box, which gave a scale of 2.
TEST(FennicFlattenTest, AValueSetIsRebuiltAndFlattened) {
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileBytes(dir.path() / "in.pdf", FlattenFixture());
    TFennic api;
    ASSERT_EQ(api.OpenDocumentFile(Wide(dir.path() / "in.pdf"), u""), 1);
    ASSERT_EQ(api.SetFieldValueByName(u"A", u"Forl\u00EC"), 1);
    ASSERT_EQ(api.FlattenFieldToPage(1), 1);
    ASSERT_EQ(api.WriteDocumentFile(Wide(dir.path() / "out.pdf")), 1);
    // The painted appearance is the one rebuilt from the new value, drawn at the rectangle.
    const std::string page1 = PageContent(dir.path() / "out.pdf", 1);
    std::smatch name;
    ASSERT_TRUE(std::regex_search(
        page1, name, std::regex("q\n10 0 0 10 50 700 cm\n0.1 0 0 0.1 0 0 cm\n/(FennicField[0-9a-f]{8}) Do")))
        << page1;
    // The named form on page 1 is read back to check that it holds the new value.
    const std::string data = PageXObjectData(dir.path() / "out.pdf", 1, name[1].str());
    // \354 is octal for the single byte that ì is written as.
    EXPECT_NE(data.find("(Forl\354)"), std::string::npos) << data;
}

// Every field in this file has a value but no appearance. Flattening refuses each one rather than
// drop the value, and all fields remain.
TEST(FennicFlattenTest, AValueWithoutAppearanceIsNotFlattenedAway) {
    TFennic api;
    ASSERT_EQ(api.OpenDocumentFile(Wide(TestFile("form-no-need-appearances-filled.pdf")), u""), 1);
    const int count = api.CountFormFields();
    ASSERT_GT(count, 0);
    for (int i = count; i >= 1; --i) {
        EXPECT_EQ(api.FlattenFieldWithOptions(i, 0), 0) << i;
    }
    EXPECT_EQ(api.CountFormFields(), count);
}

// Both hostile files hold one field whose only kid is not a dictionary.
TEST(FennicFlattenTest, KidsThatAreNoDictionariesAreSkipped) {
    // A choice field whose only kid is a dangling reference; a radio group whose only kid is 42.
    for (const char* name : {"flatten-choice-kid-missing.pdf", "flatten-radio-kid-not-dict.pdf"}) {
        SCOPED_TRACE(name);
        const auto path = TestFile(std::string("hostile/") + name);
        testsupport::ScopedTempDir dir;
        TFennic api;
        ASSERT_EQ(api.OpenDocumentFile(Wide(path), u""), 1);
        ASSERT_EQ(api.CountFormFields(), 1);
        // Nothing to paint and no value to lose: the field goes, and the page gets no drawing.
        EXPECT_EQ(api.FlattenFieldToPage(1), 1);
        EXPECT_EQ(api.CountFormFields(), 0);
        // The page stays free of Do operators, since nothing was painted.
        ASSERT_EQ(api.WriteDocumentFile(Wide(dir.path() / "out.pdf")), 1);
        EXPECT_EQ(PageContent(dir.path() / "out.pdf", 1).find(" Do"), std::string::npos);
    }
}

// Flag 32 is NoView. A widget carrying it is removed without being painted, just as with Hidden.
TEST(FennicFlattenTest, NoViewWidgetsAreNotPainted) {
    testsupport::ScopedTempDir dir;
    // Field H is NoView instead of Hidden.
    testsupport::WriteFileBytes(dir.path() / "in.pdf", FlattenFixture("32"));
    TFennic api;
    ASSERT_EQ(api.OpenDocumentFile(Wide(dir.path() / "in.pdf"), u""), 1);
    // Only H, field 2, is flattened, so the two other fields remain.
    ASSERT_EQ(api.FlattenFieldWithOptions(2, 0), 1);
    EXPECT_EQ(api.CountFormFields(), 2);
    ASSERT_EQ(api.WriteDocumentFile(Wide(dir.path() / "out.pdf")), 1);
    EXPECT_EQ(PageContent(dir.path() / "out.pdf", 1).find(" Do"), std::string::npos)
        << PageContent(dir.path() / "out.pdf", 1);
}

// The widget of text field W sits in page 2's /Annots; its /P is `pageEntry`.
std::string MisplacedWidgetFixture(const std::string& pageEntry) {
    // W's widget is listed in page 2's /Annots (object 4), but its /P is the text passed in:
    // object 7, a page outside the tree, or object 99, which does not exist. Page 1 lists no
    // annotations.
    return testsupport::ClassicPdf({
        {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
        {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R] >>"},
        {5, "<< /FT /Tx /T (W) /V (w) /Subtype /Widget /Rect [10 10 110 30] /P " + pageEntry +
                " /AP << /N 6 0 R >> >>"},
        {6, StreamObject("/Subtype /Form /BBox [0 0 100 20]", "BT (w) Tj ET")},
        {7, "<< /Type /Page /MediaBox [0 0 612 792] >>"},
    });
}

// The page is found from /Annots, not from /P. W is painted on page 2 and removed from that page's
// /Annots.
TEST(FennicFlattenTest, AWidgetWhosePageIsOutsideTheTreeIsPaintedWhereItIsListed) {
    // A page object that no /Kids holds, and an object that does not exist.
    for (const char* page : {"7 0 R", "99 0 R"}) {
        SCOPED_TRACE(page);
        testsupport::ScopedTempDir dir;
        testsupport::WriteFileBytes(dir.path() / "in.pdf", MisplacedWidgetFixture(page));
        TFennic api;
        ASSERT_EQ(api.OpenDocumentFile(Wide(dir.path() / "in.pdf"), u""), 1);
        EXPECT_EQ(api.FindFieldPage(1), 2);
        ASSERT_EQ(api.FlattenFieldWithOptions(1, 0), 1);
        ASSERT_EQ(api.WriteDocumentFile(Wide(dir.path() / "out.pdf")), 1);
        EXPECT_EQ(PageContent(dir.path() / "out.pdf", 1).find(" Do"), std::string::npos);
        const std::string page2 = PageContent(dir.path() / "out.pdf", 2);
        // The rectangle and the box are both 100 × 20, so the scale is 1, placed at 10 10.
        EXPECT_NE(page2.find("q\n10 0 0 10 10 10 cm\n"), std::string::npos) << page2;
        TPDFDocument saved;
        ASSERT_EQ(saved.LoadFromBytes(testsupport::ReadFileBytes(dir.path() / "out.pdf"), u""),
                  TPDFDocument::kLoaded);
        auto* annots = static_cast<TPDFArray*>(saved.PageTree().PageDictionary(2)->GetValue("Annots", true));
        ASSERT_NE(annots, nullptr);
        EXPECT_EQ(annots->Count(), 0);
    }
}

// Two pages name one /Contents array. Flattening a field on page 1 must leave page 2's drawing,
// the shared array and page 2's resources unchanged. The third case takes /Resources from the
// /Pages node, so its resource checks are skipped.
TEST(FennicFlattenTest, PagesSharingOneContentArrayKeepTheirOwnDrawing) {
    struct Case {
        const char* name;
        std::string contents;       // the array object both pages name as /Contents
        std::string pageResources;  // in both page dictionaries
        std::string nodeResources;  // in the /Pages node
    };
    // A null entry, and a number entry, in the shared array must not stop the flatten.
    const std::vector<Case> cases = {
        {"array of references, shared resources", "[11 0 R]", "/Resources 12 0 R", ""},
        {"array holding a null, shared resources", "[11 0 R null]", "/Resources 12 0 R", ""},
        {"array holding a number and a null, resources inherited from the node", "[11 0 R 0 null]", "",
         "/Resources 12 0 R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedTempDir dir;
        testsupport::WriteFileBytes(
            dir.path() / "in.pdf",
            testsupport::ClassicPdf({
                {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>"},
                {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 " + c.nodeResources + " >>"},
                {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 10 0 R " +
                        c.pageResources + " /Annots [5 0 R] >>"},
                {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 10 0 R " +
                        c.pageResources + " >>"},
                {5,
                 "<< /FT /Tx /T (S) /V (s) /Subtype /Widget /Rect [10 10 110 30] /P 3 0 R /AP << /N 6 0 R >> "
                 ">>"},
                {6, StreamObject("/Subtype /Form /BBox [0 0 100 20]", "BT (s) Tj ET")},
                {10, c.contents},
                {11, StreamObject("", "0 0 1 rg")},
                {12, "<< /ProcSet [/PDF] >>"},
            }));
        TFennic api;
        ASSERT_EQ(api.OpenDocumentFile(Wide(dir.path() / "in.pdf"), u""), 1);
        ASSERT_EQ(api.FlattenFieldWithOptions(1, 0), 1);
        ASSERT_EQ(api.WriteDocumentFile(Wide(dir.path() / "out.pdf")), 1);
        EXPECT_NE(PageContent(dir.path() / "out.pdf", 1).find(" Do"), std::string::npos);
        // Page 2's content equals stream 11's data as PageContent returns it. The field's drawing
        // did not reach it.
        EXPECT_EQ(PageContent(dir.path() / "out.pdf", 2), "0 0 1 rg\n");
        TPDFDocument saved;
        ASSERT_EQ(saved.LoadFromBytes(testsupport::ReadFileBytes(dir.path() / "out.pdf"), u""),
                  TPDFDocument::kLoaded);
        // The shared array itself is left as the file had it.
        TPDFStructure pool;
        EXPECT_EQ(saved.PageTree().PageDictionary(2)->GetValue("Contents", true)->SaveToString(),
                  pool.ParseObject(c.contents)->SaveToString());
        // Without page-level resources, page 2 inherits from the node, and the checks below are
        // not made.
        if (c.pageResources.empty()) {
            continue;
        }
        // In these cases both pages name object 12 as resources. Since it gains no /XObject, page
        // 1's form must be registered in resources of its own.
        auto* resources =
            static_cast<TPDFDictionary*>(saved.PageTree().PageDictionary(2)->GetValue("Resources", true));
        ASSERT_NE(resources, nullptr);
        EXPECT_EQ(resources->GetValue("XObject", true), nullptr);
        // The shared dictionary still holds its /ProcSet.
        EXPECT_NE(resources->GetValue("ProcSet", true), nullptr);
    }
}

// /Ff 32768 marks R as a radio group. Its state streams are empty, so the painted drawing must
// come from a state appearance built anew. Both the On and the Off kid are painted.
TEST(FennicFlattenTest, RadioKidsArePaintedFromTheirRebuiltStateAppearance) {
    // The file's state streams are empty: what is painted is the state appearance built anew.
    testsupport::ScopedTempDir dir;
    // Both kids share the streams 9 and 10 for On and Off.
    testsupport::WriteFileBytes(
        dir.path() / "in.pdf",
        testsupport::ClassicPdf({
            {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>"},
            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
            {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [6 0 R 7 0 R] >>"},
            {5, "<< /FT /Btn /Ff 32768 /T (R) /V /On /Kids [6 0 R 7 0 R] >>"},
            {6,
             "<< /Parent 5 0 R /Subtype /Widget /Rect [10 10 30 30] /P 3 0 R /AS /On "
             "/AP << /N << /On 9 0 R /Off 10 0 R >> >> >>"},
            {7,
             "<< /Parent 5 0 R /Subtype /Widget /Rect [40 10 60 30] /P 3 0 R /AS /Off "
             "/AP << /N << /On 9 0 R /Off 10 0 R >> >> >>"},
            {9, StreamObject("/Subtype /Form /BBox [0 0 20 20]", "")},
            {10, StreamObject("/Subtype /Form /BBox [0 0 20 20]", "")},
        }));
    TFennic api;
    ASSERT_EQ(api.OpenDocumentFile(Wide(dir.path() / "in.pdf"), u""), 1);
    // Field 1 is R. Flattening it paints both kids and removes the group.
    ASSERT_EQ(api.FlattenFieldWithOptions(1, 0), 1);
    ASSERT_EQ(api.WriteDocumentFile(Wide(dir.path() / "out.pdf")), 1);
    const std::string page1 = PageContent(dir.path() / "out.pdf", 1);
    std::smatch name;
    ASSERT_TRUE(std::regex_search(page1, name,
                                  std::regex("10 10 cm\n0.1 0 0 0.1 0 0 cm\n/(FennicField[0-9a-f]{8}) Do")))
        << page1;
    const std::string data = PageXObjectData(dir.path() / "out.pdf", 1, name[1].str());
    // The radio's dot: a filled curve.
    EXPECT_NE(data.find(" c\nf\n"), std::string::npos) << data;
    // The Off kid is painted too, at its own rectangle 40 10.
    EXPECT_NE(page1.find("40 10 cm\n"), std::string::npos) << page1;
}

// ---- the label print's road ----

TEST(FennicTest, LabelPrintRoadFromTemplatesToTheMergedFile) {
    // The whole sequence runs on one API object: open the template once per label page, flatten
    // it, save it to a temporary file, list the file, then merge the list into a single output.
    testsupport::ScopedTempDir dir;
    TOstrelPDFLibrary1016 api;
    std::vector<int> progress;
    // Every progress report is collected, and the last one must be 100.
    api.OnProgress = [&](std::int32_t percent) { progress.push_back(percent); };
    // The list is cleared first; its result is not checked.
    api.FileListRemove(u"FilesToMerge");
    const int pages = 3;
    for (int page = 1; page <= pages; ++page) {
        // Each open adds a document and selects it, so the calls that follow act on the copy just
        // opened.
        ASSERT_EQ(api.OpenDocumentFile(Wide(TestFile("form-filled-by-acrobat.pdf")), u""), 1);
        // An unknown field name fails without stopping the sequence; the result is not checked.
        api.SetFieldValueByName(u"no such field", u"x");
        // Flattening from the last index down keeps the remaining indices valid.
        for (int i = api.CountFormFields(); i >= 1; --i) {
            api.FlattenFieldToPage(i);
        }
        const auto path = dir.path() / ("tmp" + std::to_string(page) + ".pdf");
        ASSERT_EQ(api.WriteDocumentFile(Wide(path)), 1);
        // The full path of each saved file is appended to the list.
        EXPECT_EQ(api.FileListAppend(u"FilesToMerge", Wide(path)), 1);
    }
    ASSERT_EQ(api.FileListSize(u"FilesToMerge"), pages);
    const auto output = dir.path() / "file_completo.pdf";
    // The merge returns the number of files merged, and the list stays intact afterwards, as the
    // entry check shows.
    EXPECT_EQ(api.MergeListedFiles(u"FilesToMerge", Wide(output)), pages);
    EXPECT_EQ(api.FileListEntry(u"FilesToMerge", 1), Wide(dir.path() / "tmp1.pdf"));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    TPDFDocument merged;
    ASSERT_EQ(merged.LoadFromBytes(testsupport::ReadFileBytes(output), u""), TPDFDocument::kLoaded);
    TPDFDocument one;
    ASSERT_EQ(one.LoadFromBytes(testsupport::ReadFileBytes(dir.path() / "tmp1.pdf"), u""),
              TPDFDocument::kLoaded);
    // The merged file holds every page of the three files, each of which has as many pages as
    // tmp1.pdf.
    EXPECT_EQ(merged.PageCount(), pages * one.PageCount());
    // The merged file reports version 1.4.
    EXPECT_EQ(merged.Version(), "1.4");
}

}  // namespace
}  // namespace pdf
