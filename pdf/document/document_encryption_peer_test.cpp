// Encrypted documents against qpdf and pdftoppm: every revision of the standard security handler
// opens with its user and owner passwords, every object decrypts to what qpdf shows, and a save
// writes a file that qpdf opens with the same password, revision and /ID.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pdf/document/document.h"
#include "pdf/file/base/utf.h"
#include "pdf/file/security/test_peer.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace pdf {
namespace {

using testsupport::HavePeerTool;
using testsupport::ReadFileBytes;
using testsupport::ShellQuote;

std::filesystem::path EncryptedDir() {
    return testsupport::EncryptedPdfPath();
}

testsupport::ToolResult RunTool(const std::string& command) {
    return testsupport::RunCommand(command);
}

std::string Utf8(std::u16string_view text) {
    return WideToUTF8(text);
}

// Runs qpdf on `file` with `password` always passed, even when empty (as `--password=''`), and
// returns what it printed. `arguments` goes in unquoted, so one call can carry several options,
// and a caller that wants the exit code passes `exitCode`.
std::string Qpdf(const std::string& arguments, const std::filesystem::path& file,
                 std::u16string_view password, int* exitCode = nullptr) {
    const auto result = RunTool("qpdf --password=" + ShellQuote(Utf8(password)) + " " + arguments + " " +
                                ShellQuote(file.string()));
    if (exitCode != nullptr) {
        *exitCode = result.exitCode;
    }
    return result.output;
}

TPDFLoadResult LoadFile(TPDFDocument& document, const std::filesystem::path& file,
                        std::u16string_view password) {
    return document.LoadFromBytes(ReadFileBytes(file.string()), password);
}

// Every object of the file as qpdf decrypts it against the same object in `document`: the
// dictionary or value (a stream's /Length aside, which qpdf shows as stored) and the stream data.
std::string ObjectMismatches(TPDFDocument& document, const std::filesystem::path& file,
                             std::u16string_view password) {
    std::string mismatches;
    TPDFStructure scratch;
    int compared = 0;
    // Walks every object qpdf lists in its cross-reference table, decrypted with the same password
    // the document was opened with.
    for (const test::XRefLine& line : test::ParseShowXRef(Qpdf("--show-xref", file, password))) {
        TPDFIndObj* object = document.FindObject(line.number);
        TPDFObject* ours = object != nullptr ? object->GetObject() : nullptr;
        const std::string number = std::to_string(line.number);
        std::string shown = Qpdf("--show-object=" + number, file, password);
        // For a stream, qpdf prints a heading line before the dictionary. Erasing up to the first
        // newline leaves only the dictionary text for the parser.
        if (shown.rfind("Object is stream.", 0) == 0) {
            shown.erase(0, shown.find('\n'));  // "Object is stream.  Dictionary:" before it
        }
        // `scratch` owns qpdf's parsed objects for the whole loop, so `theirs` stays valid through
        // the comparisons below.
        TPDFObject* theirs = scratch.ParseObject(shown);
        if (ours == nullptr) {
            mismatches += " " + number + "(missing)";
            continue;
        }
        if (ours->Tag() == TPDFObject::kTagStream) {
            auto* stream = static_cast<TPDFStream*>(ours);
            // qpdf shows /Length as stored in the file, so it is overwritten with our raw data
            // size. The dictionaries then differ only if some other entry differs.
            if (theirs->Tag() == TPDFObject::kTagDictionary) {
                static_cast<TPDFDictionary*>(theirs)->SetValue(
                    "Length", scratch.NewNumeric(static_cast<double>(stream->GetRawData().size())));
            }
            // Compares our raw data with qpdf's raw stream data: both are decrypted but still
            // filtered, so this checks the decryption itself and not the decoding.
            if (stream->GetRawData() !=
                Qpdf("--show-object=" + number + " --raw-stream-data", file, password)) {
                mismatches += " " + number + "(stream data)";
            }
            // From here on only the stream's dictionary is compared, as qpdf's text holds the
            // dictionary alone.
            ours = stream->GetDictionary();
        }
        if (test::Normalised(ours) != test::Normalised(theirs)) {
            mismatches +=
                " " + number + "(" + test::Normalised(ours) + " vs " + test::Normalised(theirs) + ")";
        }
        ++compared;
    }
    // Without this, an empty or failed qpdf listing would yield no mismatches and the test would
    // pass with nothing checked.
    if (compared == 0) {
        mismatches += " (no object compared)";
    }
    return mismatches;
}

// `compareObjects` is set only on the user-password rows. The owner rows check only the load and
// the page count, and the save test skips them.
struct PasswordCase {
    const char* file;
    std::u16string password;
    bool compareObjects;
};

const std::vector<PasswordCase>& CorpusCases() {
    static const std::vector<PasswordCase> cases = {
        {"r2-rc4-40.pdf", u"user", true},         {"r2-rc4-40.pdf", u"owner", false},
        {"r3-rc4-128.pdf", u"user", true},        {"r3-rc4-128.pdf", u"owner", false},
        {"r3-rc4-128-empty-user.pdf", u"", true}, {"r3-rc4-128-empty-user.pdf", u"owner", false},
        {"r4-aes-128.pdf", u"user", true},        {"r4-aes-128.pdf", u"owner", false},
        {"r5-aes-256.pdf", u"user", true},        {"r5-aes-256.pdf", u"owner", false},
        {"r6-aes-256.pdf", u"user", true},        {"r6-aes-256.pdf", u"owner", false},
        {"r6-aes-256-empty-user.pdf", u"", true}, {"r6-aes-256-empty-user.pdf", u"owner", false},
    };
    return cases;
}

bool HavePeers() {
    return HavePeerTool("qpdf");
}

TEST(DocumentEncryptionPeerTest, CorpusOpensWithEachPasswordLikeQpdf) {
    if (!HavePeers()) {
        GTEST_SKIP() << "qpdf is not installed";
    }
    // Each row loads the file, expects the standard handler accepted, and matches the page count.
    // A fresh document opened with "wrong" must report a failed password.
    for (const PasswordCase& c : CorpusCases()) {
        SCOPED_TRACE(std::string(c.file) + " with '" + Utf8(c.password) + "'");
        const std::filesystem::path file = EncryptedDir() / c.file;
        TPDFDocument document;
        ASSERT_EQ(LoadFile(document, file, c.password), TPDFDocument::kLoaded);
        EXPECT_EQ(document.EncryptionState(), TPDFEncryptionState::Accepted);
        // qpdf prints the page count followed by a newline, so the newline is appended to ours
        // before comparing.
        EXPECT_EQ(std::to_string(document.PageCount()) + "\n", Qpdf("--show-npages", file, c.password));
        if (c.compareObjects) {
            EXPECT_EQ(ObjectMismatches(document, file, c.password), "");
        }
        TPDFDocument refused;
        EXPECT_EQ(LoadFile(refused, file, u"wrong"), TPDFDocument::kPasswordFailed);
    }
}

// The "R = n" line and the /ID of a file.
std::string RevisionLine(const std::filesystem::path& file, std::u16string_view password) {
    const std::string text = Qpdf("--show-encryption", file, password);
    const std::size_t at = text.find("R = ");
    // Takes "R = " up to the end of its line, e.g. "R = 6". If no newline follows, npos - at is
    // huge and substr takes the rest. If "R = " is absent, the result is empty.
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
}

std::string IdOf(const std::filesystem::path& file, std::u16string_view password) {
    TPDFDocument document;
    if (LoadFile(document, file, password) != TPDFDocument::kLoaded) {
        return "(not loaded)";
    }
    // The /ID is read back through the engine itself and normalised, so two files compare by
    // value, not by layout.
    return test::Normalised(document.Trailer()->GetValue("ID", true));
}

std::string Render(const std::filesystem::path& file, std::u16string_view password,
                   const std::filesystem::path& prefix) {
    // Renders only the first page at 30 dpi into prefix.ppm, giving the same password as both
    // owner and user password.
    RunTool("pdftoppm -r 30 -singlefile -opw " + ShellQuote(Utf8(password)) + " -upw " +
            ShellQuote(Utf8(password)) + " " + ShellQuote(file.string()) + " " + ShellQuote(prefix.string()));
    return ReadFileBytes(prefix.string() + ".ppm");
}

// A save of an opened document, the checks qpdf and pdftoppm make of it.
void CheckSavedAgain(const std::filesystem::path& input, std::u16string_view password,
                     const std::filesystem::path& folder) {
    TPDFDocument document;
    // The save must report 1. qpdf's --check must then exit 0 on the saved file, with the same
    // revision line and /ID as the input.
    ASSERT_EQ(LoadFile(document, input, password), TPDFDocument::kLoaded);
    const std::filesystem::path saved = folder / ("saved-" + input.filename().string());
    ASSERT_EQ(document.SaveToFile(saved.u16string()), 1);
    int exitCode = -1;
    const std::string check = Qpdf("--check", saved, password, &exitCode);
    EXPECT_EQ(exitCode, 0) << check;
    EXPECT_EQ(RevisionLine(saved, password), RevisionLine(input, password));
    // Guards the comparison above: if both revision lines were empty, they would be equal without
    // proving anything.
    EXPECT_NE(RevisionLine(saved, password), "");
    EXPECT_EQ(IdOf(saved, password), IdOf(input, password));
    TPDFDocument reopened;
    ASSERT_EQ(LoadFile(reopened, saved, password), TPDFDocument::kLoaded);
    // The saved file is reloaded and compared object by object against qpdf, so a save that qpdf
    // and the engine decrypt differently is caught.
    EXPECT_EQ(ObjectMismatches(reopened, saved, password), "");
    // The rendering check runs only when pdftoppm is present. The input must render to some bytes,
    // and the saved file must render to the same bytes.
    if (HavePeerTool("pdftoppm")) {
        const std::string before = Render(input, password, folder / "before");
        EXPECT_FALSE(before.empty());
        EXPECT_TRUE(before == Render(saved, password, folder / "after"))
            << "the saved file renders differently";
    }
}

TEST(DocumentEncryptionPeerTest, CorpusSavedAgainOpensInQpdfWithTheSameRevisionAndId) {
    if (!HavePeers()) {
        GTEST_SKIP() << "qpdf is not installed";
    }
    testsupport::ScopedTempDir folder;
    for (const PasswordCase& c : CorpusCases()) {
        // Only the user-password rows are saved again, one save per file.
        if (!c.compareObjects) {
            continue;
        }
        SCOPED_TRACE(c.file);
        CheckSavedAgain(EncryptedDir() / c.file, c.password, folder.path());
    }
}

// Files qpdf encrypts in the test: every cipher, an empty user password, an owner password
// only, and passwords outside ASCII (Windows-1252 letters for RC4 and AES-128, any letter for
// AES-256, which takes UTF-8).
TEST(DocumentEncryptionPeerTest, FilesEncryptedByQpdfOpenAndSaveAgain) {
    if (!HavePeers()) {
        GTEST_SKIP() << "qpdf is not installed";
    }
    testsupport::ScopedTempDir folder;
    const std::filesystem::path plain = folder.path() / "plain.pdf";
    // Decrypts an AES-128 corpus file with qpdf into a plain source, which qpdf then encrypts once
    // for each case below.
    ASSERT_EQ(
        RunTool("qpdf --password=user --decrypt " + ShellQuote((EncryptedDir() / "r4-aes-128.pdf").string()) +
                " " + ShellQuote(plain.string()))
            .exitCode,
        0);
    // `strength` is the key length followed by extra qpdf options, appended unquoted, e.g. "128
    // --use-aes=n" for RC4 at 128 bits.
    struct Case {
        const char* name;
        std::u16string user;
        std::u16string owner;
        const char* strength;
    };
    const std::vector<Case> cases = {
        {"rc4-40", u"user", u"owner", "40"},
        {"rc4-128", u"user", u"owner", "128 --use-aes=n"},
        {"aes-128", u"user", u"owner", "128 --use-aes=y"},
        {"aes-256-r5", u"user", u"owner", "256 --force-R5"},
        {"aes-256-r6", u"user", u"owner", "256"},
        {"aes-256-empty-user", u"", u"owner", "256"},
        {"rc4-128-owner-only", u"", u"solo", "128 --use-aes=n"},
        {"rc4-128-accents", u"perch\u00e9", u"citt\u00e0", "128 --use-aes=n"},
        {"aes-128-accents", u"perch\u00e9", u"citt\u00e0", "128 --use-aes=y"},
        {"aes-256-polish", u"\u0141\u00f3d\u017a", u"\u017b\u00f3\u0142w", "256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = folder.path() / (std::string(c.name) + ".pdf");
        // --allow-weak-crypto is passed for every case, so qpdf also writes the RC4 ones.
        ASSERT_EQ(RunTool("qpdf --allow-weak-crypto --encrypt " + ShellQuote(Utf8(c.user)) + " " +
                          ShellQuote(Utf8(c.owner)) + " " + c.strength + " -- " + ShellQuote(plain.string()) +
                          " " + ShellQuote(file.string()))
                      .exitCode,
                  0);
        // Both passwords must open the file. For the owner-only case, the user password tried is
        // the empty one. Objects are compared only under the user password.
        for (const std::u16string& password : {c.user, c.owner}) {
            SCOPED_TRACE("password '" + Utf8(password) + "'");
            TPDFDocument document;
            ASSERT_EQ(LoadFile(document, file, password), TPDFDocument::kLoaded);
            EXPECT_EQ(std::to_string(document.PageCount()) + "\n", Qpdf("--show-npages", file, password));
            if (password == c.user) {
                EXPECT_EQ(ObjectMismatches(document, file, password), "");
            }
        }
        // The save is checked under the owner password. For the owner-only case, that is the only
        // non-empty password.
        CheckSavedAgain(file, c.owner, folder.path());
    }
}

// Strings of every object, in hexadecimal, for comparing two saves.
std::string AllObjects(TPDFDocument& document) {
    std::string text;
    for (const auto& object : document.Objects()) {
        const TPDFObject* loaded = object->GetObject();
        // Object and cross-reference streams are skipped, because a save writes neither. Two saves
        // are then compared only by the objects both hold.
        if (loaded != nullptr && loaded->Tag() == TPDFObject::kTagStream) {
            const std::string type = static_cast<const TPDFStream*>(loaded)->GetDictionary()->GetTypeName();
            if (type == "ObjStm" || type == "XRef") {
                continue;  // a save writes neither
            }
        }
        text += std::to_string(object->Number) + ": " + test::Normalised(object->GetObject()) + "\n";
        // Uses `Object` directly after `GetObject()` above has loaded it, adding the stream's raw
        // data in hexadecimal.
        if (object->Object != nullptr && object->Object->Tag() == TPDFObject::kTagStream) {
            text += test::ToHex(static_cast<TPDFStream*>(object->Object)->GetRawData()) + "\n";
        }
    }
    return text;
}

// Needs no external tool, so unlike the other tests it never skips.
TEST(DocumentEncryptionPeerTest, TwoAesSavesDifferInBytesAndDecryptAlike) {
    testsupport::ScopedTempDir folder;
    for (const char* name : {"r4-aes-128.pdf", "r6-aes-256.pdf"}) {
        SCOPED_TRACE(name);
        TPDFDocument document;
        ASSERT_EQ(LoadFile(document, EncryptedDir() / name, u"user"), TPDFDocument::kLoaded);
        const std::filesystem::path first = folder.path() / "first.pdf";
        const std::filesystem::path second = folder.path() / "second.pdf";
        // Saves the same opened document twice, without changes in between.
        ASSERT_EQ(document.SaveToFile(first.u16string()), 1);
        ASSERT_EQ(document.SaveToFile(second.u16string()), 1);
        const std::string a = ReadFileBytes(first.string());
        const std::string b = ReadFileBytes(second.string());
        // The two files' bytes are expected to differ, yet once reloaded with the user password
        // their objects must read alike.
        EXPECT_NE(a, b);
        TPDFDocument x;
        TPDFDocument y;
        ASSERT_EQ(x.LoadFromBytes(a, u"user"), TPDFDocument::kLoaded);
        ASSERT_EQ(y.LoadFromBytes(b, u"user"), TPDFDocument::kLoaded);
        const std::string decrypted = AllObjects(x);
        EXPECT_EQ(decrypted, AllObjects(y));
        // The decrypted objects must also match the source document, so neither save altered
        // content.
        EXPECT_EQ(decrypted, AllObjects(document));
    }
}

}  // namespace
}  // namespace pdf
