/*
 * Tests the standard security handler: password padding, how ReadEncryptionRecord turns an
 * /Encrypt dictionary into a TSmartPDFEncryption record plus a state, and how TSmartPDFCrypt
 * answers security queries, applies permission bits, encrypts and decrypts objects, leaves
 * signature contents alone and derives the file key. Each TSmartPDFCrypt is built from a record, a
 * document ID and a state. The record is either filled in by hand or read from a parsed
 * dictionary. Parsed objects belong to a local TPDFStructure pool that lives only as long as the
 * test or the loop pass.
 */
#include "pdf/file/security/security.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf/file/crypto/test_hex.h"
#include "pdf/file/objects/objects.h"

namespace pdf {
namespace {

using test::FromHex;

// Parses `text` into `pool`, which owns the result, and checks that it is a dictionary; the text
// goes into the failure message so a failing table row can be told apart.
const TPDFDictionary* ParseDict(TPDFStructure& pool, std::string_view text) {
    TPDFObject* object = pool.ParseObject(text);
    EXPECT_EQ(object->Tag(), TPDFObject::kTagDictionary) << text;
    return static_cast<const TPDFDictionary*>(object);
}

TEST(PadPassword, CutsAndPads) {
    // The empty password pads to the full 32 bytes; the comparison is in hex so a mismatch is
    // readable.
    EXPECT_EQ(test::ToHex(PadPassword("")),
              "28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a");
    // A short password keeps its bytes and is followed by the padding from its start: "user" is
    // followed by the first two bytes of the empty password's result, which the 6-byte comparison
    // checks.
    EXPECT_EQ(PadPassword("user").substr(0, 6), std::string("user\x28\xBF", 6));
    // Only the first 32 bytes of a longer password are kept, so 40 'x' become 32 'x' with no
    // padding added.
    const std::string long40(40, 'x');
    EXPECT_EQ(PadPassword(long40), std::string(32, 'x'));
}

// Each row gives an /Encrypt dictionary, the state expected from ReadEncryptionRecord and the
// record fields expected afterwards; an unsupported row expects the record as default-built: zeros
// and metadata marked encrypted.
TEST(ReadEncryptionRecord, ReadsTheSupportedCombinations) {
    struct Case {
        const char* text;
        std::uint8_t state;
        std::int32_t keyLength;
        std::int32_t revision;
        std::uint8_t cipher;
        std::int32_t p;
        bool metadata;
    };
    // /P 4294967292 is 2^32 - 4 and reads as -4 in 32 bits; /P -4.4 is cut to -4; /V 1 keeps 40
    // bits whatever /Length says; /V 2 without /Length leaves 0; AESV2 gives 128 and AESV3 gives
    // 32. The unsupported rows are a foreign filter, an /Identity string filter and /R 5 with /V 2
    // (state 1), and a /V that is a reference or 0 (state 2).
    const Case cases[] = {
        {"<< /Filter /Standard /V 1 /R 2 /O <00> /U <01> /P -4 >>", 1, 40, 2, 0, -4, true},
        {"<< /Filter /Standard /V 1 /R 2 /Length 128 /P 4294967292 >>", 1, 40, 2, 0, -4, true},
        {"<< /Filter /Standard /V 2 /R 3 /P -3904 >>", 1, 0, 3, 0, -3904, true},
        {"<< /Filter /Standard /V 2 /R 3 /Length 96 /P -4.4 >>", 1, 96, 3, 0, -4, true},
        {"<< /Filter /Standard /V 4 /R 4 /StrF /StdCF /StmF /StdCF /CF << /StdCF << /CFM /AESV2 >> >> "
         "/EncryptMetadata false >>",
         1, 128, 4, 1, 0, false},
        {"<< /Filter /Standard /V 4 /R 4 /StrF /StdCF /StmF /StdCF /CF << /StdCF << /CFM /V2 /Length 16 >> "
         ">> >>",
         1, 16, 4, 0, 0, true},
        // An RC4 crypt filter without /Length takes the file's /Length, else 128 bits.
        {"<< /Filter /Standard /V 4 /R 4 /Length 128 /StrF /StdCF /StmF /StdCF /CF << /StdCF << /CFM /V2 >> "
         ">> >>",
         1, 128, 4, 0, 0, true},
        {"<< /Filter /Standard /V 4 /R 4 /Length 96 /StrF /StdCF /StmF /StdCF /CF << /StdCF << /CFM /V2 >> "
         ">> >>",
         1, 96, 4, 0, 0, true},
        {"<< /Filter /Standard /V 4 /R 4 /StrF /StdCF /StmF /StdCF /CF << /StdCF << /CFM /V2 >> >> >>", 1,
         128, 4, 0, 0, true},
        {"<< /Filter /Standard /V 5 /R 6 /StrF /StdCF /StmF /StdCF /CF << /StdCF << /CFM /AESV3 /Length 256 "
         ">> >> "
         "/EncryptMetadata false >>",
         1, 32, 6, 1, 0, false},
        {"<< /Filter /Standard /V 5 /R 5 /StrF /StdCF /StmF /StdCF /CF << /StdCF << /CFM /AESV3 >> >> >>", 1,
         32, 5, 1, 0, true},
        // Unsupported: the state says encrypted, the record stays empty.
        {"<< /Filter /FooSec /V 2 /R 3 /Length 128 >>", 1, 0, 0, 0, 0, true},
        {"<< /Filter /Standard /V 4 /R 4 /StrF /Identity /StmF /StdCF /CF << /StdCF << /CFM /AESV2 >> >> >>",
         1, 0, 0, 0, 0, true},
        {"<< /Filter /Standard /V 2 /R 5 >>", 1, 0, 0, 0, 0, true},
        {"<< /Filter /Standard /V 3 0 R /R 3 >>", 2, 0, 0, 0, 0, true},
        {"<< /Filter /Standard /V 0 /R 2 >>", 2, 0, 0, 0, 0, true},
    };
    // A fresh pool and record for each row, so nothing read for one row carries over to the next.
    for (const Case& c : cases) {
        TPDFStructure pool;
        TSmartPDFEncryption record;
        EXPECT_EQ(ReadEncryptionRecord(ParseDict(pool, c.text), record), c.state) << c.text;
        EXPECT_EQ(record.KeyLength, c.keyLength) << c.text;
        EXPECT_EQ(record.Revision, c.revision) << c.text;
        EXPECT_EQ(record.CipherKind, c.cipher) << c.text;
        EXPECT_EQ(record.PermissionBits, c.p) << c.text;
        EXPECT_EQ(record.MetadataEncrypted, c.metadata) << c.text;
    }
    TSmartPDFEncryption record;
    // A missing dictionary means the file is not encrypted.
    EXPECT_EQ(ReadEncryptionRecord(nullptr, record), kEncryptionNone);
}

TEST(TSmartPDFCrypt, QueriesWithoutOrWithUnusableEncryption) {
    // Without encryption, only the empty password passes either check.
    TSmartPDFCrypt none(TSmartPDFEncryption{}, "", kEncryptionNone);
    EXPECT_EQ(none.GetSecurityInfo(0), 0);
    EXPECT_TRUE(none.CheckUserPassword(u""));
    EXPECT_TRUE(none.CheckOwnerPassword(u""));
    EXPECT_FALSE(none.CheckUserPassword(u"x"));
    EXPECT_FALSE(none.CheckOwnerPassword(u"x"));
    // The code expected for each query from 0 to 14 on an unencrypted file, indexed by query
    // number.
    const std::int32_t noneAnswers[] = {0, 2, 2, 4, 6, 6, 6, 6, 6, 6, 11, 11, 11, 11, 11};
    for (int q = 0; q < 15; ++q) {
        EXPECT_EQ(none.GetSecurityInfo(q), noneAnswers[q]) << "query " << q;
    }

    // With the kEncryptionVZero state, every query answers 9.
    TSmartPDFCrypt vZero(TSmartPDFEncryption{}, "", kEncryptionVZero);
    for (int q = 0; q < 15; ++q) {
        EXPECT_EQ(vZero.GetSecurityInfo(q), 9) << "query " << q;
    }

    TPDFStructure pool;
    TSmartPDFEncryption record;
    // A filter other than /Standard yields a state that says encrypted while leaving the record
    // empty. The crypt built from it answers 1 to query 0 and accepts no password, not even the
    // empty one.
    const std::uint8_t state =
        ReadEncryptionRecord(ParseDict(pool, "<< /Filter /FooSec /V 2 /R 3 /Length 128 >>"), record);
    TSmartPDFCrypt foreign(record, "", state);
    EXPECT_EQ(foreign.GetSecurityInfo(0), 1);
    foreign.SetPassword(u"");
    EXPECT_FALSE(foreign.HasAcceptedPassword());
    EXPECT_FALSE(foreign.CheckOwnerPassword(u"anything"));
}

TEST(TSmartPDFCrypt, StrengthCodesFromTheRecord) {
    struct Case {
        std::int32_t keyLength;
        std::uint8_t cipher;
        std::int32_t revision;
        std::uint8_t strength;
        std::int32_t cipherAnswer;
    };
    // A key length of 0 with RC4 at revision 3 counts as 128 bits. A length of 96 is neither 40
    // nor 128, so it falls under RC4Other. AES at 128 or 16 is AES128. AES at 32 splits on
    // revision 5 or 6.
    const Case cases[] = {
        {40, 0, 2, kStrengthRC4_40, 7},    {128, 0, 3, kStrengthRC4_128, 8},  {0, 0, 3, kStrengthRC4_128, 8},
        {96, 0, 3, kStrengthRC4Other, 14}, {128, 1, 4, kStrengthAES128, 12},  {16, 1, 4, kStrengthAES128, 12},
        {32, 1, 5, kStrengthAES256R5, 13}, {32, 1, 6, kStrengthAES256R6, 15},
    };
    for (const Case& c : cases) {
        TSmartPDFEncryption record;
        record.KeyLength = c.keyLength;
        record.CipherKind = c.cipher;
        record.Revision = c.revision;
        TSmartPDFCrypt crypt(record, "", kEncryptionActive);
        EXPECT_EQ(crypt.StrengthCode(), c.strength) << c.keyLength;
        EXPECT_EQ(crypt.GetSecurityInfo(10), c.cipherAnswer) << c.keyLength;
        // Query 13 reports the key length only for the RC4Other strength, and 0 for every other
        // strength.
        EXPECT_EQ(crypt.GetSecurityInfo(13), c.strength == kStrengthRC4Other ? c.keyLength : 0);
    }
}

TEST(TSmartPDFCrypt, PermissionQueriesReadTheBits) {
    TSmartPDFEncryption record;
    record.Revision = 3;
    record.KeyLength = 128;
    record.PermissionBits = -4;  // everything allowed
    TSmartPDFCrypt all(record, "", kEncryptionActive);
    // With every bit set, queries 3 to 9 answer 4 or 6.
    const std::int32_t allowed[] = {4, 6, 6, 6, 6, 6, 6};
    for (int q = 3; q <= 9; ++q) {
        EXPECT_EQ(all.GetSecurityInfo(q), allowed[q - 3]) << q;
    }
    record.PermissionBits = static_cast<std::int32_t>(0xFFFFF0C0U);  // print, copy, annotate... all off
    TSmartPDFCrypt none(record, "", kEncryptionActive);
    // With all permission bits cleared, every query from 3 to 9 answers 5.
    for (int q = 3; q <= 9; ++q) {
        EXPECT_EQ(none.GetSecurityInfo(q), 5) << q;
    }
    record.PermissionBits = static_cast<std::int32_t>(0xFFFFF7C4U);  // low-resolution printing only
    TSmartPDFCrypt low(record, "", kEncryptionActive);
    // These bits set print (bit 3) and bits 9 to 11 but clear bit 12, so at revision 3 query 3
    // gives 10, an answer of its own.
    EXPECT_EQ(low.GetSecurityInfo(3), 10);
    record.KeyLength = 40;
    record.Revision = 2;
    TSmartPDFCrypt low40(record, "", kEncryptionActive);
    // The same bits at revision 2 give 4 for query 3, the fully allowed answer; in the PDF
    // standard, bit 12 only has a meaning from revision 3 on.
    EXPECT_EQ(low40.GetSecurityInfo(3), 4);
    EXPECT_EQ(low40.GetSecurityInfo(7), 5);  // form filling needs the 128-bit bits
}

// Encrypting and decrypting an object follows the stream rules: /XRef never, /Metadata only when
// the metadata is encrypted; strings everywhere inside.
TEST(TSmartPDFCrypt, StreamAndStringRules) {
    // Every pairing of the two ciphers and the metadata flag is run, so the /Metadata row's
    // expectation changes with the flag.
    for (const std::uint8_t cipher : {kCipherRC4, kCipherAES}) {
        for (const bool metadataEncrypted : {true, false}) {
            TSmartPDFEncryption record;
            record.Revision = 4;
            record.KeyLength = 128;
            record.CipherKind = cipher;
            record.MetadataEncrypted = metadataEncrypted;
            // The empty document ID does not matter here, because every call below is given its
            // key directly.
            TSmartPDFCrypt crypt(record, "", kEncryptionActive);
            const std::string key(16, '\x42');
            TPDFStructure pool;
            struct Item {
                const char* dict;
                bool encrypted;
            };
            // /XRef stays as written, /Metadata changes only with the flag, and an object stream
            // and an untyped stream change; /S holds strings inside a nested array and dictionary.
            const Item items[] = {
                {"<< /Type /XRef /S (xref string) /Length 17 >>", false},
                {"<< /Type /Metadata /Subtype /XML /S (meta string) /Length 17 >>", metadataEncrypted},
                {"<< /Type /ObjStm /S [ (nested) << /T (deeper) >> ] /Length 17 >>", true},
                {"<< /S (plain) /Length 17 >>", true},
            };
            for (const Item& item : items) {
                auto* dict = static_cast<TPDFDictionary*>(pool.ParseObject(item.dict));
                TPDFStream* stream = pool.NewStreamFrom("stream data bytes", dict);
                const std::string before = stream->SaveToString();
                crypt.EncryptObject(key, stream);
                // The whole saved text is compared, so "unchanged" means neither the stream data
                // nor any string in its dictionary was touched.
                EXPECT_EQ(stream->SaveToString() != before, item.encrypted) << item.dict;
                crypt.DecryptObject(key, stream);
                // Decrypting with the same key must give back exactly the text from before
                // encryption.
                EXPECT_EQ(stream->SaveToString(), before) << item.dict;
            }
            // The array mixes strings at several depths with a reference, a number and a name.
            // Encryption must change the text, and decryption must restore it exactly.
            TPDFObject* strings = pool.ParseObject("[ (a) [ (b) ] << /K (c) /R 1 0 R >> 12 /N ]");
            const std::string before = strings->SaveToString();
            crypt.EncryptObject(key, strings);
            EXPECT_NE(strings->SaveToString(), before);
            crypt.DecryptObject(key, strings);
            EXPECT_EQ(strings->SaveToString(), before);
        }
    }
}

// A signature's /Contents stays as written, both ways; its other strings and every other
// dictionary's /Contents are encrypted.
TEST(TSmartPDFCrypt, SignatureContentsAreNeverEncrypted) {
    TSmartPDFEncryption record;
    record.Revision = 4;
    record.KeyLength = 128;
    record.CipherKind = kCipherAES;
    TSmartPDFCrypt crypt(record, "", kEncryptionActive);
    const std::string key(16, '\x42');
    const struct {
        const char* dictionary;
        bool contentsEncrypted;
    } cases[] = {
        {"<< /Type /Sig /Contents <3082> /Reason (r) >>", false},
        {"<< /Type /DocTimeStamp /Contents <3082> /Reason (r) >>", false},
        {"<< /ByteRange [ 0 1 2 3 ] /Contents <3082> /Reason (r) >>", false},
        {"<< /Type /Annot /Contents <3082> /Reason (r) >>", true},
        {"<< /Contents <3082> /Reason (r) >>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dictionary);
        TPDFStructure pool;
        auto* dictionary = static_cast<TPDFDictionary*>(pool.ParseObject(c.dictionary));
        // Inside an array, as a field's /V or a /Reference list holds it.
        TPDFArray* holder = pool.NewArrayOf({dictionary});
        crypt.EncryptObject(key, holder);
        const auto* contents = As<TPDFString>(dictionary->GetValue("Contents"));
        ASSERT_NE(contents, nullptr);
        // The result is compared with the two raw bytes. They stay the same for a /Sig, a
        // /DocTimeStamp or an untyped dictionary with /ByteRange, and they change for the /Annot
        // and the plain untyped dictionary.
        EXPECT_EQ(contents->GetValue() != "\x30\x82", c.contentsEncrypted);
        // /Reason is encrypted in every row, signature or not.
        EXPECT_NE(As<TPDFString>(dictionary->GetValue("Reason"))->GetValue(), "r");
        crypt.DecryptObject(key, holder);
        // The pointer taken after encryption is read again here, so decryption is expected to
        // change the same string object in place.
        EXPECT_EQ(contents->GetValue(), "\x30\x82");
        EXPECT_EQ(As<TPDFString>(dictionary->GetValue("Reason"))->GetValue(), "r");
    }
}

TEST(TSmartPDFCrypt, AESStringWithBadPaddingBecomesEmpty) {
    TSmartPDFEncryption record;
    record.Revision = 4;
    record.KeyLength = 128;
    record.CipherKind = kCipherAES;
    TSmartPDFCrypt crypt(record, "", kEncryptionActive);
    TPDFStructure pool;
    // 32 bytes: under the AES string layout, the first 16 are the initialization vector and the
    // rest is one block. After decryption with an arbitrary key, the test expects an empty string
    // instead of any part of the bytes.
    TPDFObject* s = pool.ParseObject("<000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f>");
    crypt.DecryptObject(std::string(16, 'k'), s);
    EXPECT_EQ(static_cast<TPDFString*>(s)->GetValue(), "");
}

TEST(TSmartPDFCrypt, HostileNestingFailsCleanly) {
    TPDFStructure pool;
    TPDFArray* outer = pool.NewArray();
    // `inner` starts at `outer`, so the first new array goes into `outer`; the chain ends ten
    // levels deeper than kMaxNestingDepth.
    TPDFArray* inner = outer;
    for (int i = 0; i < kMaxNestingDepth + 10; ++i) {
        TPDFArray* next = pool.NewArray();
        inner->Add(next);
        inner = next;
    }
    TSmartPDFEncryption record;
    record.Revision = 3;
    record.KeyLength = 128;
    TSmartPDFCrypt crypt(record, "", kEncryptionActive);
    // Walking the chain must stop by throwing EPDFError.
    EXPECT_THROW(crypt.DecryptObject("key", outer), EPDFError);
}

// Revision 4 with 128-bit keys: a file that leaves its metadata in clear text adds FF FF FF FF to
// the key's digest input. The O and U values were made for the empty user password and the owner
// password "owner" with the key rule written out independently of this code.
TEST(TSmartPDFCrypt, FileKeyFollowsEncryptMetadata) {
    // The document ID that goes into the key digest; the O and U values below only match together
    // with it.
    const std::string id = FromHex("00112233445566778899aabbccddeeff");
    const std::string owner = "566fa873ee33c797cd3b904fdadf814afa34df9a38f6ed41b984e2c6da2aa6f5";
    // Only the first 16 bytes of each U value are set and the rest are zero, since revisions 3 and
    // 4 compare just those 16 bytes.
    const std::string userClearMetadata = "f0f7c87fb23817126b08c0e97fa3e2df00000000000000000000000000000000";
    const std::string userEncryptedMetadata =
        "60cb14e897d58381f951427876a7804100000000000000000000000000000000";
    struct Case {
        const char* name;
        const char* metadataEntry;
        std::string user;
        bool accepted;
        std::string fileKey;
    };
    // The last two rows pair each U value with the opposite /EncryptMetadata setting, so the empty
    // password must be rejected.
    const Case cases[] = {
        {"clear metadata", "/EncryptMetadata false", userClearMetadata, true,
         "e1a57bec99de057e248ea1ff6bc9843c"},
        {"encrypted metadata", "", userEncryptedMetadata, true, "8307780609c4a1fb1c5420a245859290"},
        {"clear-metadata U read as encrypted", "/EncryptMetadata true", userClearMetadata, false, ""},
        {"encrypted-metadata U read as clear", "/EncryptMetadata false", userEncryptedMetadata, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPDFStructure pool;
        const std::string text =
            "<< /Filter /Standard /V 4 /R 4 /P -4 /StrF /StdCF /StmF /StdCF /CF << /StdCF << "
            "/CFM /AESV2 >> >> /O <" +
            owner + "> /U <" + c.user + "> " + c.metadataEntry + " >>";
        TSmartPDFEncryption record;
        const std::uint8_t state = ReadEncryptionRecord(ParseDict(pool, text), record);
        ASSERT_EQ(state, kEncryptionActive);
        TSmartPDFCrypt crypt(record, id, state);
        // Only the empty user password is tried; for the accepted rows, the 16-byte file key
        // derived from it is then compared in hex.
        crypt.SetPassword(u"");
        EXPECT_EQ(crypt.HasAcceptedPassword(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(test::ToHex(crypt.CurrentFileKey()), c.fileKey);
        }
    }
}

}  // namespace
}  // namespace pdf
