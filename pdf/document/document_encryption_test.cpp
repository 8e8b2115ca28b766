// The encryption state of a document: accepted and refused /Encrypt dictionaries, object keys,
// the removal of encryption for a file without /ID, cleartext metadata, data that does not
// decrypt, and encrypted files whose damaged table gives way to the scan of object headers, read
// by the document load and by the object-level reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "pdf/document/document.h"
#include "pdf/file/smart/smart_document.h"
#include "pdf/file/smart/smart_info.h"
#include "pdf/file/smart/smart_reader.h"
#include "testsupport/pdf_builder.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/string_stream.h"
#include "testsupport/test_data.h"

namespace pdf {
namespace {

using testsupport::ReadFileBytes;

// A file of the encrypted test set; V4-aes-clearmeta.pdf (cleartext metadata) is in the PDF set.
std::string Encrypted(const char* name) {
    const std::string_view file(name);
    return ReadFileBytes(file.rfind("V4", 0) == 0 ? testsupport::PdfCorpusPath(file)
                                                  : testsupport::EncryptedPdfPath(file));
}

// A one-page file whose trailer holds `encrypt` as /Encrypt.
std::string OnePageWith(const std::string& encrypt) {
    std::string text = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    const char* objects[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"};
    for (int i = 0; i < 3; ++i) {
        offsets.push_back(text.size());
        text += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = text.size();
    text += "xref\n0 4\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        std::string number = std::to_string(offset);
        text += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    text += "trailer\n<< /Size 4 /Root 1 0 R /Encrypt " + encrypt + " /ID [<00><00>] >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    return text;
}

TEST(DocumentEncryptionTest, DictionariesThatNoPasswordOpen) {
    struct Case {
        const char* name;
        const char* encrypt;
    };
    const Case cases[] = {
        {"another filter", "<< /Filter /Other /V 1 /R 2 /O <00> /U <00> /P -4 >>"},
        {"version 3", "<< /Filter /Standard /V 3 /R 3 /O <00> /U <00> /P -4 >>"},
        {"unknown crypt filter method",
         "<< /Filter /Standard /V 4 /R 4 /CF << /StdCF << /CFM /None >> >> /StmF /StdCF /StrF /StdCF "
         "/O <00> /U <00> /P -4 >>"},
        {"standard but the password does not check",
         "<< /Filter /Standard /V 1 /R 2 /O <00> /U <00> /P -4 >>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPDFDocument document;
        EXPECT_EQ(document.LoadFromBytes(OnePageWith(c.encrypt), u""), TPDFDocument::kPasswordFailed);
        EXPECT_EQ(document.LoadFromBytes(OnePageWith(c.encrypt), u"owner"), TPDFDocument::kPasswordFailed);
        EXPECT_EQ(document.EncryptionState(), TPDFEncryptionState::None);  // cleared after the failure
    }
}

// Whether some object holds `text`: in a stream's decoded data or in the object's own text.
bool HoldsText(TPDFDocument& document, const std::string& text) {
    for (const auto& object : document.Objects()) {
        const TPDFObject* parsed = object->GetObject();
        std::string data;
        if (const auto* stream = As<TPDFStream>(parsed);
            stream != nullptr && stream->GetDecodedData(data) && data.find(text) != std::string::npos) {
            return true;
        }
        if (parsed != nullptr && parsed->SaveToString().find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Files that other readers open with the empty password open here and read as plain text: an
// /Encrypt that leads to no object encrypts nothing, junk before the header does not hide the
// encryption, an RC4 crypt filter without a /Length of its own takes the file's /Length, an
// /Encrypt object that the damaged table gives no entry is found by the scan of the object
// headers, and crypt filters may be reached through references.
TEST(DocumentEncryptionTest, FilesThatOpenWithTheEmptyPassword) {
    const struct {
        const char* file;
        TPDFEncryptionState state;
        const char* text;
    } cases[] = {
        {"hostile/dangling-encrypt-ref.pdf", TPDFEncryptionState::None, "/MediaBox [ 0 0 200 200 ]"},
        {"hostile/r3-leading-junk.pdf", TPDFEncryptionState::Accepted, "(Original page 1) Tj"},
        {"pdf/leading-junk.pdf", TPDFEncryptionState::Accepted,
         "(Isosicle 1.1.2 -> 12: /XYZ null null null)"},
        {"hostile/r4-rc4-cf-no-length.pdf", TPDFEncryptionState::Accepted, "(Original page 1) Tj"},
        {"hostile/encrypt-entry-misaligned.pdf", TPDFEncryptionState::Accepted, "(Original page 1) Tj"},
        {"hostile/aes256-cf-indirect.pdf", TPDFEncryptionState::Accepted, "(Indirect filter) Tj"},
        {"hostile/aes256-stdcf-indirect.pdf", TPDFEncryptionState::Accepted, "(Indirect filter) Tj"},
        {"pdf/metadata-crypt-filter.pdf", TPDFEncryptionState::Accepted,
         "(Isosicle 1.1.2 -> 12: /XYZ null null null)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TPDFDocument document;
        const TPDFLoadResult result =
            document.LoadFromBytes(ReadFileBytes(testsupport::TestDataPath(c.file)), u"");
        EXPECT_EQ(result, TPDFDocument::kLoaded);
        if (result != TPDFDocument::kLoaded) {
            continue;
        }
        EXPECT_EQ(document.EncryptionState(), c.state);
        EXPECT_TRUE(HoldsText(document, c.text));
    }
}

// A signature's /Contents is never encrypted: it is read as the file holds it and written back so.
TEST(DocumentEncryptionTest, SignatureContentsStayAsWritten) {
    const std::string file = ReadFileBytes(testsupport::PdfCorpusPath("minimal-signed-restricted.pdf"));
    const std::string hex = "<30821caf06092a864886f70d010702";
    ASSERT_NE(file.find("/Contents" + hex), std::string::npos);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(file, u""), TPDFDocument::kLoaded);
    ASSERT_EQ(document.EncryptionState(), TPDFEncryptionState::Accepted);
    TPDFIndObj* signature = document.FindObject(72);
    ASSERT_NE(signature, nullptr);
    const auto* dictionary = As<TPDFDictionary>(signature->GetObject());
    ASSERT_NE(dictionary, nullptr);
    const auto* contents = As<TPDFString>(dictionary->GetValue("Contents"));
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(contents->GetValue().substr(0, 4), std::string("\x30\x82\x1c\xaf", 4));
    // The save encrypts the object again, the signature's contents excepted.
    const std::string saved = document.Decryptor().SavedText(*signature);
    EXPECT_NE(saved.find("/Contents <30821CAF06092A864886F70D010702"), std::string::npos);
    EXPECT_EQ(contents->GetValue().substr(0, 4), std::string("\x30\x82\x1c\xaf", 4));
}

TEST(DocumentEncryptionTest, StateKeysAndCiphersOfAnOpenedFile) {
    struct Case {
        const char* file;
        TPDFCipher cipher;
        std::int32_t revision;
        std::size_t keyBytes;
    };
    const Case cases[] = {
        {"r2-rc4-40.pdf", TPDFCipher::RC4, 2, 10},
        {"r3-rc4-128.pdf", TPDFCipher::RC4, 3, 16},
        {"r4-aes-128.pdf", TPDFCipher::AES128, 4, 16},
        {"r6-aes-256.pdf", TPDFCipher::AES256, 6, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(Encrypted(c.file), u"owner"), TPDFDocument::kLoaded);
        const TPDFEncryption& state = document.Encryption();
        EXPECT_EQ(document.EncryptionState(), TPDFEncryptionState::Accepted);
        EXPECT_TRUE(document.CanDecrypt());
        EXPECT_TRUE(state.OwnerMatched);
        EXPECT_FALSE(state.UserMatched);
        EXPECT_EQ(state.Password, u"owner");
        EXPECT_EQ(state.Cipher, c.cipher);
        EXPECT_EQ(state.Record.Revision, c.revision);
        EXPECT_EQ(state.Permissions, state.Record.PermissionBits);
        EXPECT_EQ(document.ObjectKey(1, 0).size(), c.keyBytes);
        ASSERT_GT(state.ObjectNumber, 0);
        EXPECT_EQ(document.ObjectKey(state.ObjectNumber, 0), "");
        // Both flags are recomputed by every try.
        document.TryPassword(u"user");
        EXPECT_TRUE(document.Encryption().UserMatched);
        EXPECT_FALSE(document.Encryption().OwnerMatched);
        document.TryPassword(u"nobody");
        EXPECT_FALSE(document.CanDecrypt());
        EXPECT_EQ(document.Encryption().FileKey, "");
    }
}

// A file without /ID loads decrypted and without encryption, and saves in clear with a new /ID
// of two equal strings. AES-256 keys do not depend on /ID, so the file still opens without it.
TEST(DocumentEncryptionTest, FileWithoutIdLosesItsEncryption) {
    std::string bytes = Encrypted("r6-aes-256-empty-user.pdf");
    const std::size_t id = bytes.rfind("/ID");
    ASSERT_NE(id, std::string::npos);
    const std::size_t end = bytes.find(']', id);
    bytes.replace(id, end + 1 - id, std::string(end + 1 - id, ' '));

    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(bytes, u""), TPDFDocument::kLoaded);
    EXPECT_EQ(document.EncryptionState(), TPDFEncryptionState::None);
    EXPECT_EQ(document.Trailer()->GetValue("Encrypt", false), nullptr);
    EXPECT_FALSE(document.SavesEncrypted());
    const auto* ids = static_cast<const TPDFArray*>(document.Trailer()->GetValue("ID", true));
    ASSERT_NE(ids, nullptr);
    ASSERT_EQ(ids->Count(), 2);
    const auto* first = static_cast<const TPDFString*>(ids->GetItem(0));
    EXPECT_EQ(first->GetValue().size(), 16u);
    EXPECT_EQ(first->GetValue(), static_cast<const TPDFString*>(ids->GetItem(1))->GetValue());

    testsupport::ScopedTempDir folder;
    const std::filesystem::path saved = folder.path() / "clear.pdf";
    ASSERT_EQ(document.SaveToFile(saved.u16string()), 1);
    const std::string text = ReadFileBytes(saved.string());
    EXPECT_EQ(text.find("/Encrypt"), std::string::npos);
    // The form's field names are readable in the clear file.
    EXPECT_NE(text.find("Family Name Text Box"), std::string::npos);
    TPDFDocument reopened;
    ASSERT_EQ(reopened.LoadFromBytes(text, u""), TPDFDocument::kLoaded);
    EXPECT_EQ(reopened.PageCount(), 1);
}

TEST(DocumentEncryptionTest, ClearMetadataStaysClearOnLoadAndSave) {
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(Encrypted("V4-aes-clearmeta.pdf"), u""), TPDFDocument::kLoaded);
    EXPECT_FALSE(document.Encryption().Record.MetadataEncrypted);
    const auto* metadata = static_cast<TPDFStream*>(document.RootDictionary()->GetValue("Metadata", true));
    ASSERT_NE(metadata, nullptr);
    ASSERT_EQ(metadata->Tag(), TPDFObject::kTagStream);
    std::string packet;
    ASSERT_TRUE(metadata->GetDecodedData(packet));
    EXPECT_EQ(packet.rfind("<?xpacket begin=", 0), 0u);

    testsupport::ScopedTempDir folder;
    const std::filesystem::path saved = folder.path() / "clearmeta.pdf";
    ASSERT_EQ(document.SaveToFile(saved.u16string()), 1);
    TPDFDocument reopened;
    ASSERT_EQ(reopened.LoadFromBytes(ReadFileBytes(saved.string()), u""), TPDFDocument::kLoaded);
    const auto* again = static_cast<TPDFStream*>(reopened.RootDictionary()->GetValue("Metadata", true));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetRawData(), metadata->GetRawData());
}

// Leaves every object as the file stores it: reads and writes cipher text unchanged.
class AsStored final : public TPDFDecryptor {
  public:
    bool Open(TPDFDocument& /*document*/, std::u16string_view /*password*/) override { return true; }
    void DecryptObject(TPDFIndObj& object) override { object.Plain = true; }
};

// The first object that is a field with a string /V.
TPDFIndObj* FieldWithValue(TPDFDocument& document) {
    for (const auto& object : document.Objects()) {
        auto* dictionary = static_cast<TPDFDictionary*>(object->GetObject());
        if (dictionary != nullptr && dictionary->Tag() == TPDFObject::kTagDictionary &&
            dictionary->GetValue("FT", false) != nullptr && dictionary->GetValue("V", false) != nullptr &&
            dictionary->GetValue("V", false)->Tag() == TPDFObject::kTagString) {
            return object.get();
        }
    }
    return nullptr;
}

TPDFString* ValueOf(TPDFIndObj& field) {
    return static_cast<TPDFString*>(static_cast<TPDFDictionary*>(field.GetObject())->GetValue("V", false));
}

// A string whose AES data has broken padding loads empty and is reported; the object's other
// entries are kept, and an encrypted save writes the cipher text back as the file held it.
TEST(DocumentEncryptionTest, DataThatDoesNotDecryptIsReportedAndWrittenBackUnchanged) {
    testsupport::ScopedTempDir folder;
    const std::filesystem::path damaged = folder.path() / "damaged.pdf";
    const std::filesystem::path again = folder.path() / "again.pdf";
    // One cipher block after the IV whose padding does not check with this file's keys.
    const std::string broken(32, '\0');
    std::int32_t number = 0;
    {
        // Saved once by the engine first: its objects then lie outside object streams.
        TPDFDocument source;
        ASSERT_EQ(source.LoadFromBytes(Encrypted("r4-aes-128.pdf"), u"user"), TPDFDocument::kLoaded);
        ASSERT_EQ(source.SaveToFile(damaged.u16string()), 1);
        TPDFDocument stored;
        stored.SetDecryptor(std::make_unique<AsStored>());
        ASSERT_EQ(stored.LoadFromBytes(ReadFileBytes(damaged.string()), u""), TPDFDocument::kLoaded);
        TPDFIndObj* field = FieldWithValue(stored);
        ASSERT_NE(field, nullptr);
        number = field->Number;
        ValueOf(*field)->SetValue(broken);
        ASSERT_EQ(stored.SaveToFile(damaged.u16string()), 1);
    }

    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(ReadFileBytes(damaged.string()), u"user"), TPDFDocument::kLoaded);
    TPDFIndObj* field = document.FindObject(number);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(ValueOf(*field)->GetValue(), "");
    EXPECT_NE(static_cast<TPDFDictionary*>(field->Object)->GetValue("FT", false), nullptr);
    for (const auto& object : document.Objects()) {
        object->GetObject();
    }
    EXPECT_EQ(document.DecryptionDamage(), std::vector<std::int32_t>{number});

    ASSERT_EQ(document.SaveToFile(again.u16string()), 1);
    {
        TPDFDocument stored;
        stored.SetDecryptor(std::make_unique<AsStored>());
        ASSERT_EQ(stored.LoadFromBytes(ReadFileBytes(again.string()), u""), TPDFDocument::kLoaded);
        EXPECT_EQ(ValueOf(*stored.FindObject(number))->GetValue(), broken);
    }
    // The object stays damaged in memory after the save.
    EXPECT_EQ(ValueOf(*field)->GetValue(), "");

    // A damaged value taken out of the object is no longer the engine's to write back.
    {
        TPDFDocument removed;
        ASSERT_EQ(removed.LoadFromBytes(ReadFileBytes(damaged.string()), u"user"), TPDFDocument::kLoaded);
        static_cast<TPDFDictionary*>(removed.FindObject(number)->GetObject())->DeleteKey("V");
        ASSERT_EQ(removed.SaveToFile(again.u16string()), 1);
        TPDFDocument reread;
        ASSERT_EQ(reread.LoadFromBytes(ReadFileBytes(again.string()), u"user"), TPDFDocument::kLoaded);
        EXPECT_EQ(static_cast<TPDFDictionary*>(reread.FindObject(number)->GetObject())->GetValue("V", false),
                  nullptr);
    }

    // A value given anew after the load is encrypted like any other.
    ValueOf(*field)->SetValue("NEW");
    ASSERT_EQ(document.SaveToFile(again.u16string()), 1);
    TPDFDocument changed;
    ASSERT_EQ(changed.LoadFromBytes(ReadFileBytes(again.string()), u"user"), TPDFDocument::kLoaded);
    EXPECT_EQ(ValueOf(*changed.FindObject(number))->GetValue(), "NEW");
    for (const auto& object : changed.Objects()) {
        object->GetObject();
    }
    EXPECT_TRUE(changed.DecryptionDamage().empty());
}

// ---- encrypted files whose table the scan replaces ----

// `name` of the encrypted test set as the engine saves it, encrypted again under the same
// passwords: one classic table and no object streams, so that every object has its own header
// for the scan to find.
std::string SavedEncrypted(const char* name) {
    TPDFDocument source;
    EXPECT_EQ(source.LoadFromBytes(Encrypted(name), u"user"), TPDFDocument::kLoaded);
    testsupport::StringStream out;
    EXPECT_TRUE(source.WriteWholeDocument(out));
    return out.data;
}

enum class TableDamage {
    kStartXRefToNoTable,
    kEveryLineZeroed,
    kEncryptLineFree,
    kCatalogLineFree,
    kUpdateWithoutRootOrEncrypt,
};

// The number that the trailer's `key` refers to (the last trailer of the file).
std::int32_t TrailerReference(const std::string& file, const std::string& key) {
    std::smatch m;
    const std::string trailer = file.substr(file.rfind("trailer"));
    EXPECT_TRUE(std::regex_search(trailer, m, std::regex("/" + key + " ([0-9]+) 0 R"))) << trailer;
    return m.empty() ? 0 : std::stoi(m[1].str());
}

// The 20-byte line of `number` in the file's only table, which starts at 0.
std::size_t TableLine(const std::string& file, std::int32_t number) {
    const std::size_t xref = file.rfind("\nxref\n0 ") + 1;
    return file.find('\n', xref + 5) + 1 + 20 * static_cast<std::size_t>(number);
}

// A file saved by the engine with its table damaged in one way.
std::string Damaged(std::string file, TableDamage damage) {
    const std::size_t startxref = file.rfind("startxref\n");
    switch (damage) {
        case TableDamage::kStartXRefToNoTable:
            file = file.substr(0, startxref) + "startxref\n5\n%%EOF\n";
            break;
        case TableDamage::kEveryLineZeroed:
            for (std::size_t line = TableLine(file, 0); file.compare(line, 7, "trailer") != 0; line += 20) {
                file.replace(line, 16, "0000000000 00000");
            }
            break;
        case TableDamage::kEncryptLineFree:
            file[TableLine(file, TrailerReference(file, "Encrypt")) + 17] = 'f';
            break;
        case TableDamage::kCatalogLineFree:
            file[TableLine(file, TrailerReference(file, "Root")) + 17] = 'f';
            break;
        case TableDamage::kUpdateWithoutRootOrEncrypt: {
            // An update that lists the catalog but whose trailer lost every other entry.
            const std::size_t catalog =
                file.find("\n" + std::to_string(TrailerReference(file, "Root")) + " 0 obj\n") + 1;
            char line[32];
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", catalog);
            const std::size_t xref = file.size();
            file += std::string("xref\n0 2\n0000000000 65535 f \n") + line +
                    "trailer\n<< /Size 2 >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
            break;
        }
    }
    return file;
}

struct DamagedCase {
    const char* name;
    TableDamage damage;
};

// Damages that make the object-level reader give its table up for the scan too.
constexpr DamagedCase kTablesBothReadersScan[] = {
    {"startxref that reaches no table", TableDamage::kStartXRefToNoTable},
    {"every line zeroed", TableDamage::kEveryLineZeroed},
    {"the /Encrypt object's line reads f", TableDamage::kEncryptLineFree},
};

// What the form of the encrypted test set shows: the field's name and value are strings, its
// appearance a stream.
constexpr char16_t kGivenNameField[] = u"Given Name Text Box";
constexpr char16_t kGivenNameValue[] = u"ABC";
constexpr char kGivenNameDrawn[] = "(ABC) Tj";

// The value of the document's field `name` and the decoded data of its normal appearance.
std::pair<std::u16string, std::string> FieldValueAndAppearance(TPDFDocument& document,
                                                               std::u16string_view name) {
    if (!document.EnsureForm()) {
        return {u"<no form>", ""};
    }
    for (int i = 0; i < document.Form()->FieldCount(); ++i) {
        TPDFField* field = document.Form()->Field(i);
        if (field->FullName() != name) {
            continue;
        }
        std::string data;
        TPDFIndRef* appearance = field->NormalAppearance(false);
        if (const auto* stream = As<TPDFStream>(appearance == nullptr ? nullptr : appearance->Resolve())) {
            stream->GetDecodedData(data);
        }
        return {field->GetValue(), data};
    }
    return {u"<no field>", ""};
}

// Loads the damaged file with the user password and with a wrong one.
void ExpectDecryptedThroughTheScan(const std::string& file) {
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(file, u"user"), TPDFDocument::kLoaded);
    EXPECT_TRUE(document.SectionOffsets().empty()) << "the scan replaced the table";
    EXPECT_EQ(document.EncryptionState(), TPDFEncryptionState::Accepted);
    EXPECT_TRUE(document.Encryption().UserMatched);
    const auto [value, appearance] = FieldValueAndAppearance(document, kGivenNameField);
    EXPECT_EQ(value, kGivenNameValue);
    EXPECT_NE(appearance.find(kGivenNameDrawn), std::string::npos) << appearance;
    EXPECT_TRUE(document.LoadFromBytes(file, u"nobody") == TPDFDocument::kPasswordFailed)
        << "a wrong password opened the file";
}

// An encrypted file whose table the scan replaces keeps its encryption: the password is checked
// against the scanned trailer's /Encrypt, strings and streams decrypt, and a wrong password is
// refused. The scan comes before the encryption is first examined (startxref, zeroed lines, an
// /Encrypt line that reads f) or after it, when the table leads to no pages root (the catalog's
// line reads f, an update whose trailer lost /Root and /Encrypt): the encryption is examined
// again on the scanned trailer then.
TEST(DocumentEncryptionTest, ScannedEncryptedFilesDecryptAndRefuseAWrongPassword) {
    const DamagedCase documentOnly[] = {
        {"the catalog's line reads f", TableDamage::kCatalogLineFree},
        {"an update whose trailer lost /Root and /Encrypt", TableDamage::kUpdateWithoutRootOrEncrypt},
    };
    std::vector<DamagedCase> cases(std::begin(kTablesBothReadersScan), std::end(kTablesBothReadersScan));
    cases.insert(cases.end(), std::begin(documentOnly), std::end(documentOnly));
    for (const char* source : {"r3-rc4-128.pdf", "r4-aes-128.pdf"}) {
        const std::string saved = SavedEncrypted(source);
        for (const DamagedCase& c : cases) {
            SCOPED_TRACE(std::string(source) + ", " + c.name);
            ExpectDecryptedThroughTheScan(Damaged(saved, c.damage));
        }
    }
}

// The object text of `number` decrypted with its key: a stream's decoded data, any other
// object as written.
std::string DecryptedObject(TSmartPDFReader& reader, TSmartPDFInfo& info, std::int32_t number) {
    TPDFStructure pool;
    TPDFObject* object = reader.GetObject(number, &pool);
    if (object == nullptr) {
        return "<none>";
    }
    std::string key;
    info.GetObjectKey(number, reader.GetGeneration(number), key);
    info.Crypt().DecryptObject(key, object);
    std::string data;
    if (const auto* stream = As<TPDFStream>(object); stream != nullptr && stream->GetDecodedData(data)) {
        return data;
    }
    return object->SaveToString();
}

// The merge of the damaged file, and its reading with the user password and with a wrong one.
void ExpectEncryptedAtTheObjectLevel(const std::string& file) {
    const std::string plain = testsupport::ClassicPdf(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Kids [ ] /Count 0 >>"}});
    testsupport::StringStream merged;
    EXPECT_TRUE(MergeTwoSmartFiles(plain, file, merged) == TSmartMergeResult::kEncrypted)
        << "the merge took the file as plain";
    EXPECT_TRUE(merged.data.empty());

    TSmartPDFReader reader(file);
    ASSERT_EQ(reader.Status(), kSmartReady);
    EXPECT_TRUE(reader.IsEncrypted());
    TSmartPDFInfo info(reader, true, u"user");
    EXPECT_EQ(info.EncryptionState(), kEncryptionActive);
    EXPECT_FALSE(info.CheckPassword(u"nobody"));
    ASSERT_TRUE(info.CheckPassword(u"user"));
    EXPECT_EQ(info.PageCount(), 1);
    // The field is the first of the form; its /AP names its normal appearance.
    ASSERT_NE(info.AcroForm(), nullptr);
    const auto* fields = As<TPDFArray>(reader.Resolve(info.AcroForm()->GetValue("Fields")));
    ASSERT_NE(fields, nullptr);
    const auto* first = As<TPDFIndRef>(fields->GetItem(0));
    ASSERT_NE(first, nullptr);
    const std::string field = DecryptedObject(reader, info, first->RefNumber());
    EXPECT_NE(field.find("/T (Given Name Text Box)"), std::string::npos) << field;
    EXPECT_NE(field.find("/V (ABC)"), std::string::npos) << field;
    std::smatch normal;
    ASSERT_TRUE(std::regex_search(field, normal, std::regex("/N ([0-9]+) 0 R"))) << field;
    const std::string appearance = DecryptedObject(reader, info, std::stoi(normal[1].str()));
    EXPECT_NE(appearance.find(kGivenNameDrawn), std::string::npos) << appearance;
}

// The object-level reader over the same files: when it scans, the file stays encrypted (the
// merge refuses it), the user password opens it and a wrong one does not, and the field's
// strings and appearance stream decrypt with the keys of the scanned objects.
TEST(DocumentEncryptionTest, ObjectLevelReaderKeepsTheEncryptionOfAScannedFile) {
    for (const char* source : {"r3-rc4-128.pdf", "r4-aes-128.pdf"}) {
        const std::string saved = SavedEncrypted(source);
        for (const DamagedCase& c : kTablesBothReadersScan) {
            SCOPED_TRACE(std::string(source) + ", " + c.name);
            ExpectEncryptedAtTheObjectLevel(Damaged(saved, c.damage));
        }
    }
}

}  // namespace
}  // namespace pdf
