// Checks the security handler against qpdf: file keys equal `qpdf --show-encryption-key`, the
// right passwords open and wrong ones are refused, and objects decrypted with our object keys
// equal the objects qpdf shows decrypted. Files come from the corpus and from `qpdf --encrypt`
// and `mutool clean -E` in every revision, with empty, owner-only, non-ASCII and long passwords.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/file/base/utf.h"
#include "pdf/file/crypto/test_hex.h"
#include "pdf/file/objects/objects.h"
#include "pdf/file/security/security.h"
#include "pdf/file/security/test_peer.h"

namespace pdf {
namespace {

namespace fs = std::filesystem;
using test::Quote;
using test::RunCommand;

// One encrypted file under test: `user` and `owner` are the UTF-8 passwords our handler is given.
// `peerOwner` is initialised from `owner`, which works because `owner` is declared first. A
// three-value brace initialiser therefore hands qpdf the same owner password with no extra
// options.
struct EncryptedFile {
    fs::path path;
    std::string user;   // UTF-8
    std::string owner;  // UTF-8
    // The owner password as qpdf is given it, with the qpdf options that read it that way.
    std::string peerOwner = owner;
    // Options put before the password on every qpdf command line; only the Windows-1252 variant
    // sets them, to "--password-mode=bytes".
    std::string peerArgs = "";
};

using test::Normalised;

// The whole "--password=..." option goes through Quote as one piece, so passwords with spaces,
// quotes or non-ASCII bytes reach qpdf as a single argument.
std::string PasswordArg(const std::string& password) {
    return Quote("--password=" + password);
}

// Everything a TSmartPDFCrypt is built from. `pool` owns the parsed objects. `encryptNumber` stays
// 0 when /Encrypt is direct, and no real object has number 0, so the skip in CheckFile then
// matches nothing.
struct Handler {
    TPDFStructure pool;
    TSmartPDFEncryption record;
    std::uint8_t state = 0;
    std::string fileID;
    std::int32_t encryptNumber = 0;
};

// The /Encrypt record and /ID of a file as qpdf shows them.
bool ReadHandler(const EncryptedFile& file, Handler& h) {
    // The trailer is read through qpdf with the owner password, so its /ID and /Encrypt come back
    // exactly as the peer parsed them.
    std::string trailerText;
    RunCommand("qpdf --show-object=trailer " + file.peerArgs + " " + PasswordArg(file.peerOwner) + " " +
                   Quote(file.path),
               &trailerText);
    TPDFObject* trailer = h.pool.ParseObject(trailerText);
    if (trailer->Tag() != TPDFObject::kTagDictionary) {
        return false;
    }
    const auto* dict = static_cast<TPDFDictionary*>(trailer);
    // `fileID` stays empty when /ID is missing, is not an array, or its first item is not a
    // string.
    const TPDFObject* id = dict->GetValue("ID");
    if (id != nullptr && id->Tag() == TPDFObject::kTagArray) {
        const TPDFObject* first = static_cast<const TPDFArray*>(id)->GetItem(0);
        if (first != nullptr && first->Tag() == TPDFObject::kTagString) {
            h.fileID = static_cast<const TPDFString*>(first)->GetValue();
        }
    }
    // /Encrypt is taken inline when it is a dictionary. Otherwise it must be an indirect
    // reference, which is fetched by number below.
    TPDFObject* ref = dict->GetValue("Encrypt");
    if (ref != nullptr && ref->Tag() == TPDFObject::kTagDictionary) {
        h.state = ReadEncryptionRecord(static_cast<TPDFDictionary*>(ref), h.record);
        return true;
    }
    // Any other form returns false, which fails the caller's ASSERT_TRUE rather than testing with
    // an empty record.
    if (ref == nullptr || ref->Tag() != TPDFObject::kTagIndRef) {
        return false;
    }
    // The number is kept so CheckFile can skip the encryption dictionary, whose strings are stored
    // unencrypted.
    h.encryptNumber = static_cast<const TPDFIndRef*>(ref)->RefNumber();
    std::string encryptText;
    RunCommand("qpdf --show-object=" + std::to_string(h.encryptNumber) + " " + file.peerArgs + " " +
                   PasswordArg(file.peerOwner) + " " + Quote(file.path),
               &encryptText);
    TPDFObject* encrypt = h.pool.ParseObject(encryptText);
    if (encrypt->Tag() != TPDFObject::kTagDictionary) {
        return false;
    }
    h.state = ReadEncryptionRecord(static_cast<TPDFDictionary*>(encrypt), h.record);
    return true;
}

std::string ExpectedKey(const EncryptedFile& file) {
    std::string out;
    RunCommand("qpdf --show-encryption --show-encryption-key " + file.peerArgs + " " +
                   PasswordArg(file.peerOwner) + " " + Quote(file.path),
               &out);
    // Only the hex digits after the label are kept; a missing label gives an empty key, which
    // CheckFile asserts against.
    const std::size_t at = out.find("Encryption key = ");
    if (at == std::string::npos) {
        return {};
    }
    std::string key;
    // 17 is the length of "Encryption key = ". The copy stops at the first non-hex character, such
    // as the line end.
    for (std::size_t i = at + 17; i < out.size() && std::isxdigit(static_cast<unsigned char>(out[i])); ++i) {
        key += out[i];
    }
    return key;
}

struct RawObject {
    std::int32_t number = 0;
    std::int32_t generation = 0;
    TPDFObject* object = nullptr;
};

// The uncompressed objects of a file, cut at the offsets qpdf reports, with their stream data
// (qpdf writes a direct /Length).
std::vector<RawObject> UncompressedObjects(const EncryptedFile& file, TPDFStructure& pool,
                                           std::size_t limit) {
    std::vector<RawObject> objects;
    std::string xref;
    RunCommand(
        "qpdf --show-xref " + file.peerArgs + " " + PasswordArg(file.peerOwner) + " " + Quote(file.path),
        &xref);
    const std::string bytes = test::ReadFileBytes(file.path);
    for (const test::XRefLine& line : test::ParseShowXRef(xref)) {
        // `limit` counts only objects actually collected; compressed or unparsable entries do not
        // use it up.
        if (objects.size() >= limit) {
            break;
        }
        // Objects inside object streams have no offset of their own and no separate encryption, so
        // they are left out.
        if (line.compressed) {
            continue;
        }
        RawObject raw;
        raw.number = line.number;
        raw.generation = line.generation;
        const auto offset = static_cast<std::size_t>(line.offset);
        // Searching for "obj" from the reported offset passes over the "number generation" header
        // that starts the object.
        const std::size_t obj = bytes.find("obj", offset);
        if (obj == std::string::npos) {
            continue;
        }
        std::int64_t consumed = 0;
        const std::string_view rest = std::string_view(bytes).substr(obj + 3);
        raw.object = pool.ParseObjectAt(rest, consumed, 1);
        if (raw.object->Tag() == TPDFObject::kTagDictionary) {
            std::size_t p = static_cast<std::size_t>(consumed);
            // Only spaces, CR and LF are skipped between the dictionary and the "stream" keyword.
            while (p < rest.size() && (rest[p] == ' ' || rest[p] == '\r' || rest[p] == '\n')) {
                ++p;
            }
            if (rest.substr(p, 6) == "stream") {
                p += 6;
                // The end of line after "stream" is taken as CRLF when present, otherwise as one
                // byte.
                p += rest.substr(p, 2) == "\r\n" ? 2 : 1;
                auto* dict = static_cast<TPDFDictionary*>(raw.object);
                // A missing /Length reads as 0 and gives empty stream data; this relies on qpdf
                // writing /Length directly.
                const std::int32_t length = dict->GetInteger("Length", 0);
                raw.object =
                    pool.NewStreamFrom(std::string(rest.substr(p, static_cast<std::size_t>(length))), dict);
            }
        }
        objects.push_back(raw);
    }
    return objects;
}

void CheckFile(const EncryptedFile& file) {
    SCOPED_TRACE(file.path.string());
    Handler h;
    ASSERT_TRUE(ReadHandler(file, h));
    // Only files with an active /Encrypt are compared. A /V 0 or unreadable dictionary fails here
    // instead of passing vacuously.
    ASSERT_EQ(h.state, kEncryptionActive);
    const std::u16string user = UTF8ToWide(file.user);
    const std::u16string owner = UTF8ToWide(file.owner);
    const std::string key = ExpectedKey(file);
    ASSERT_FALSE(key.empty());

    TSmartPDFCrypt crypt(h.record, h.fileID, h.state);
    // Both checks must leave the same file key qpdf reports. For example, the owner check on an
    // RC4 file has to recover the user key, not a key of its own.
    EXPECT_TRUE(crypt.CheckUserPassword(user));
    EXPECT_EQ(test::ToHex(crypt.CurrentFileKey()), key);
    EXPECT_TRUE(crypt.CheckOwnerPassword(owner));
    EXPECT_EQ(test::ToHex(crypt.CurrentFileKey()), key);
    // The user password must not pass as owner password unless the two are equal, as in the "same"
    // variant.
    if (file.user != file.owner) {
        EXPECT_FALSE(crypt.CheckOwnerPassword(user));
    }
    // A wrong password must leave no accepted password behind.
    crypt.SetPassword(u"wrong password");
    EXPECT_FALSE(crypt.HasAcceptedPassword());
    // Query 0 is expected to give 1, and query 1 to give 2 for an empty user password or 3
    // otherwise.
    EXPECT_EQ(crypt.GetSecurityInfo(0), 1);
    EXPECT_EQ(crypt.GetSecurityInfo(1), file.user.empty() ? 2 : 3);

    // After the owner password is accepted, the object key base must equal qpdf's file key.
    crypt.SetPassword(owner);
    ASSERT_TRUE(crypt.HasAcceptedPassword());
    EXPECT_EQ(test::ToHex(crypt.ObjectKeyBase()), key);
    EXPECT_EQ(crypt.GetSecurityInfo(12), 3);
    // The queries above ran checks of their own; objects still decrypt with the accepted key.
    TPDFStructure pool;
    int compared = 0;
    // At most 30 uncompressed objects are compared per file, to bound the number of qpdf runs.
    for (const RawObject& raw : UncompressedObjects(file, pool, 30)) {
        // The encryption dictionary's own strings are not encrypted, so decrypting them would
        // garble what qpdf shows.
        if (raw.number == h.encryptNumber) {
            continue;
        }
        SCOPED_TRACE("object " + std::to_string(raw.number));
        std::string objectKey;
        crypt.GetObjectKey(raw.number, raw.generation, objectKey);
        crypt.DecryptObject(objectKey, raw.object);
        std::string shown;
        RunCommand("qpdf --show-object=" + std::to_string(raw.number) + "," + std::to_string(raw.generation) +
                       " " + file.peerArgs + " " + PasswordArg(file.peerOwner) + " " + Quote(file.path),
                   &shown);
        // qpdf prints this header before a stream's dictionary. Removing it leaves text
        // ParseObject reads as a plain dictionary.
        const std::string streamPrefix = "Object is stream.  Dictionary:\n";
        // rfind starting at position 0 can only match at the start, so this is a prefix test.
        if (shown.rfind(streamPrefix, 0) == 0) {
            shown.erase(0, streamPrefix.size());
        }
        TPDFObject* expected = pool.ParseObject(shown);
        // For streams, the dictionary and the data are compared separately, and /Length is first
        // removed from both sides.
        if (raw.object->Tag() == TPDFObject::kTagStream) {
            auto* stream = static_cast<TPDFStream*>(raw.object);
            // The decrypted stream's /Length counts the decrypted bytes; qpdf shows the stored one.
            EXPECT_EQ(stream->GetDictionary()->GetInteger("Length", -1),
                      static_cast<int>(stream->GetRawData().size()));
            stream->GetDictionary()->RemoveKey("Length");
            if (expected->Tag() == TPDFObject::kTagDictionary) {
                static_cast<TPDFDictionary*>(expected)->RemoveKey("Length");
            }
            EXPECT_EQ(Normalised(stream->GetDictionary()), Normalised(expected));
            std::string data;
            // --raw-stream-data yields the decrypted but still filtered bytes, which is what
            // DecryptObject leaves in the stream.
            RunCommand("qpdf --show-object=" + std::to_string(raw.number) + "," +
                           std::to_string(raw.generation) + " --raw-stream-data " + file.peerArgs + " " +
                           PasswordArg(file.peerOwner) + " " + Quote(file.path),
                       &data);
            EXPECT_EQ(stream->GetRawData(), data);
        } else {
            EXPECT_EQ(Normalised(raw.object), Normalised(expected));
        }
        ++compared;
    }
    // At least one object must have been compared, or a file made only of object streams would
    // pass untested.
    EXPECT_GT(compared, 0);
}

bool HaveQpdf() {
    return test::HavePeerTool("qpdf");
}

TEST(SecurityPeer, CorpusFilesOpenWithQpdfKeys) {
    if (!HaveQpdf()) {
        GTEST_SKIP() << "qpdf is not installed";
    }
    const fs::path dir = testsupport::EncryptedPdfPath();
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // Corpus files use "user" and "owner", except that a name containing "empty-user" marks an
        // empty user password.
        const bool emptyUser = name.find("empty-user") != std::string::npos;
        CheckFile({entry.path(), emptyUser ? "" : "user", "owner"});
    }
}

TEST(SecurityPeer, GeneratedFilesOpenWithQpdfKeys) {
    if (!HaveQpdf()) {
        GTEST_SKIP() << "qpdf is not installed";
    }
    test::ScratchDir dir;
    const fs::path plain = dir / "plain.pdf";
    // An unencrypted copy of a corpus file is the input that every variant below re-encrypts.
    ASSERT_EQ(RunCommand("qpdf --decrypt --password=owner " +
                         Quote(testsupport::EncryptedPdfPath() / "r4-aes-128.pdf") + " " + Quote(plain)),
              0);
    struct Variant {
        std::string bits;
        std::string extra;
        std::string user;
        std::string owner;
        std::string peerOwner;  // empty: the owner password itself
    };
    // 40-byte passwords go past the 32 bytes PadPassword keeps for RC4, so only their first 32
    // bytes decide.
    const std::string longUser(40, 'L');
    const std::string longOwner(40, 'M');
    const Variant variants[] = {
        {"40", "", "user", "owner", ""},
        {"40", "", "", "owner", ""},
        {"128", "--use-aes=n", "u\xC3\xA8", "caf\xC3\xA8", ""},
        // The euro sign is byte 80 in Windows-1252 (qpdf would pick PDFDocEncoding's A0 itself).
        {"128", "--use-aes=n", "user",
         "\xE2\x82\xAC"
         "uro",
         "\x80uro"},
        {"128", "--use-aes=n", longUser, longOwner, ""},
        {"128", "--use-aes=y", "user", "owner", ""},
        {"128", "--use-aes=y --cleartext-metadata", "", "owner", ""},
        {"256", "--force-R5", "user", "owner", ""},
        {"256", "--force-R5", "", "caf\xC3\xA9", ""},
        {"256", "", "user", "owner", ""},
        {"256", "", "\xCE\xB1\xCE\xB2", "owner", ""},
        {"256", "--cleartext-metadata", "", "same", ""},
    };
    int index = 0;
    for (const Variant& v : variants) {
        const fs::path out = dir / ("v" + std::to_string(index++) + ".pdf");
        // An empty `peerOwner` means qpdf gets the owner password unchanged, in its default
        // password mode.
        const std::string peerOwner = v.peerOwner.empty() ? v.owner : v.peerOwner;
        const std::string peerArgs = v.peerOwner.empty() ? "" : "--password-mode=bytes";
        const std::string command = "qpdf --allow-weak-crypto --object-streams=disable " + peerArgs +
                                    " --encrypt " + Quote(v.user) + " " + Quote(peerOwner) + " " + v.bits +
                                    " " + v.extra + " -- " + Quote(plain) + " " + Quote(out);
        // Masking with ~3 accepts exit statuses 0 to 3: 3 & ~3 is 0, while 4 & ~3 stays 4 and
        // fails.
        ASSERT_EQ(RunCommand(command) & ~3, 0) << command;
        // Our handler gets the UTF-8 owner password, while qpdf reads it back as `peerOwner` with
        // `peerArgs`.
        CheckFile({out, v.user, v.owner, peerOwner, peerArgs});
    }
}

TEST(SecurityPeer, MutoolEncryptedFilesOpen) {
    if (!HaveQpdf() || !test::HavePeerTool("mutool")) {
        GTEST_SKIP() << "qpdf or mutool is not installed";
    }
    test::ScratchDir dir;
    const fs::path plain = dir / "plain.pdf";
    ASSERT_EQ(RunCommand("qpdf --decrypt --password=owner " +
                         Quote(testsupport::EncryptedPdfPath() / "r4-aes-128.pdf") + " " + Quote(plain)),
              0);
    // The same plain file is encrypted once with each of mutool's four methods.
    for (const std::string method : {"rc4-40", "rc4-128", "aes-128", "aes-256"}) {
        SCOPED_TRACE(method);
        const fs::path out = dir / (method + ".pdf");
        ASSERT_EQ(RunCommand("mutool clean -E " + method + " -U mu-user -O mu-owner " + Quote(plain) + " " +
                             Quote(out)),
                  0);
        CheckFile({out, "mu-user", "mu-owner"});
    }
    // AES-256 passwords count by their first 127 UTF-8 bytes (qpdf agrees on reading).
    const std::string prefix = std::string(120, 'a') + "\xC3\xA8" + "bbbbb";
    const fs::path longFile = dir / "long.pdf";
    ASSERT_EQ(RunCommand("mutool clean -E aes-256 -U " + Quote(prefix + "tail") + " -O owner " +
                         Quote(plain) + " " + Quote(longFile)),
              0);
    CheckFile({longFile, prefix + "tail", "owner"});
    Handler h;
    // Only the path and the owner password matter to ReadHandler; the user field here is not read.
    ASSERT_TRUE(ReadHandler({longFile, prefix, "owner"}, h));
    TSmartPDFCrypt crypt(h.record, h.fileID, h.state);
    EXPECT_TRUE(crypt.CheckUserPassword(UTF8ToWide(prefix + "another tail")));
    EXPECT_TRUE(crypt.CheckUserPassword(UTF8ToWide(prefix)));
    // Cutting the last "b" leaves 126 bytes, one short of the stored password's counted prefix, so
    // the check must fail.
    EXPECT_FALSE(crypt.CheckUserPassword(UTF8ToWide(prefix.substr(0, 126))));
}

// A revision 6 file whose /UE was cut cannot give a file key: the right password must be refused
// rather than accepted with a key that decrypts nothing.
TEST(SecurityPeer, UndecryptableKeyValueRefusesThePassword) {
    if (!HaveQpdf()) {
        GTEST_SKIP() << "qpdf is not installed";
    }
    for (const char* name : {"r6-aes-256.pdf", "r5-aes-256.pdf"}) {
        Handler h;
        ASSERT_TRUE(ReadHandler({testsupport::EncryptedPdfPath() / name, "user", "owner"}, h));
        TSmartPDFEncryption damaged = h.record;
        // /UE is cut to 16 bytes and /OE to 31, too short for AES-256. The hash checks could still
        // match, but no file key can be unwrapped.
        damaged.UserKeyValue.resize(16);
        damaged.OwnerKeyValue.resize(31);
        TSmartPDFCrypt crypt(damaged, h.fileID, h.state);
        EXPECT_FALSE(crypt.CheckUserPassword(u"user")) << name;
        EXPECT_FALSE(crypt.CheckOwnerPassword(u"owner")) << name;
        crypt.SetPassword(u"user");
        EXPECT_FALSE(crypt.HasAcceptedPassword()) << name;
        // The undamaged record must still accept "user", so the refusals above come from the cut
        // values alone.
        TSmartPDFCrypt intact(h.record, h.fileID, h.state);
        EXPECT_TRUE(intact.CheckUserPassword(u"user")) << name;
    }
}

// An object key is the file key plus five bytes, at most 16: 10 bytes for 40-bit RC4, 16 for
// 128-bit RC4 and AES-128; AES-256 uses the 32-byte file key itself.
TEST(SecurityPeer, ObjectKeyLengths) {
    if (!HaveQpdf()) {
        GTEST_SKIP() << "qpdf is not installed";
    }
    struct Case {
        const char* name;
        std::size_t length;
    };
    // The expected sizes are the file key plus five bytes, capped at 16: a 5-byte key gives 10,
    // and AES-256 keeps its 32-byte file key.
    for (const Case c : {Case{"r2-rc4-40.pdf", 10}, Case{"r3-rc4-128.pdf", 16}, Case{"r4-aes-128.pdf", 16},
                         Case{"r6-aes-256.pdf", 32}}) {
        Handler h;
        ASSERT_TRUE(ReadHandler({testsupport::EncryptedPdfPath() / c.name, "user", "owner"}, h));
        TSmartPDFCrypt crypt(h.record, h.fileID, h.state);
        crypt.SetPassword(u"user");
        std::string key;
        // Object 5, generation 0 is any object; the key length does not depend on the number.
        crypt.GetObjectKey(5, 0, key);
        EXPECT_EQ(key.size(), c.length) << c.name;
    }
}

}  // namespace
}  // namespace pdf
