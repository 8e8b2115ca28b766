// The encrypted list workbooks of testdata/workbooks (LibreOffice's RC4 form, Apache POI's RC4
// CryptoAPI form), their FILEPASS records changed field by field, and msoffcrypto-tool as the
// independent decryptor to agree with.

#include "app/import/workbook_decryption.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/import/biff_test_records.h"
#include "app/import/workbook_cells.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace app::import {
namespace {

constexpr std::uint16_t kFilePass = 0x002F;
constexpr std::size_t kHeader = 4;

std::filesystem::path Workbook(const std::string& name) {
    return testsupport::TestDataPath("workbooks/" + name);
}

// The Workbook stream of a compound file; empty when there is none.
std::string WorkbookStreamOf(const std::filesystem::path& file) {
    std::string bytes;
    GError* error = nullptr;
    GsfInput* input = gsf_input_stdio_new(file.c_str(), &error);
    g_clear_error(&error);
    GsfInfile* ole = input != nullptr ? gsf_infile_msole_new(input, &error) : nullptr;
    g_clear_error(&error);
    GsfInput* stream = ole != nullptr ? gsf_infile_child_by_name(ole, "Workbook") : nullptr;
    if (stream != nullptr && gsf_input_size(stream) > 0) {
        bytes.resize(static_cast<std::size_t>(gsf_input_size(stream)));
        if (gsf_input_read(stream, bytes.size(), reinterpret_cast<guint8*>(bytes.data())) == nullptr) {
            bytes.clear();
        }
    }
    for (void* object : {static_cast<void*>(stream), static_cast<void*>(ole), static_cast<void*>(input)}) {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
    return bytes;
}

std::uint16_t U16At(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// The position of the first FILEPASS record; npos when there is none.
std::size_t FilePassPosition(const std::string& stream) {
    for (std::size_t at = 0; at + kHeader <= stream.size(); at += kHeader + U16At(stream, at + 2)) {
        if (U16At(stream, at) == kFilePass) {
            return at;
        }
    }
    return std::string::npos;
}

using biff::Record;
using biff::U16;
using biff::U32;

// The first position where the two differ; npos when they are the same.
std::size_t FirstDifference(const std::string& a, const std::string& b) {
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return ia == a.end() && ib == b.end() ? std::string::npos : static_cast<std::size_t>(ia - a.begin());
}

// Every cell of every sheet as one line of text, for comparisons that show what differs.
std::vector<std::string> CellLines(const WorkbookCells& book) {
    std::vector<std::string> lines;
    for (const Worksheet& sheet : book.sheets) {
        lines.push_back("sheet " + sheet.name);
        for (const auto& [at, value] : sheet.cells) {
            lines.push_back(std::to_string(at.first) + "," + std::to_string(at.second) + " " +
                            std::to_string(static_cast<int>(value.kind)) + " " +
                            std::to_string(value.number) + " " + value.text + (value.formula ? " =" : ""));
        }
    }
    return lines;
}

const char* const kVelvetSweatshop[] = {"rc4_velvetsweatshop.xls", "cryptoapi_velvetsweatshop.xls"};
const char* const kSegreta[] = {"rc4_segreta.xls", "cryptoapi_segreta.xls"};

// Both forms hold the same list workbook: list 1 with a mayor and 120 candidates (every other
// number and the name of candidate 7, "CANDIDATO 7", computed by formulas), list 2 with a euro sign in its
// name and 80 candidates; the shared strings go on in a CONTINUE record past several key changes.
TEST(WorkbookDecryption, ReadsTheWorkbooksThatExcelsDefaultPasswordOpens) {
    for (const char* name : kVelvetSweatshop) {
        SCOPED_TRACE(name);
        SKIP_WITHOUT_TEST_DATA(Workbook(name));
        const WorkbookCells book = ReadWorkbookCells(Workbook(name).string());
        ASSERT_EQ(book.status, WorkbookStatus::Read);
        ASSERT_EQ(book.sheets.size(), 2u);
        const Worksheet& first = book.sheets[0];
        const Worksheet& second = book.sheets[1];
        EXPECT_EQ(first.name, "Lista 1");
        EXPECT_EQ(second.name, "Lista 2");
        EXPECT_EQ(first.cells.size(), 2u + 2 * 120);
        EXPECT_EQ(second.cells.size(), 1u + 2 * 80);
        ASSERT_NE(first.Find(1, 0), nullptr);
        EXPECT_EQ(first.Find(0, 0)->text, "LISTA CIVICA PER IL PAESE");
        EXPECT_EQ(first.Find(1, 0)->text, "Niccol\xC3\xB2 Forl\xC3\xAC");
        for (unsigned i = 1; i <= 120; ++i) {
            SCOPED_TRACE("candidate " + std::to_string(i));
            const CellValue* number = first.Find(i + 1, 0);
            const CellValue* candidate = first.Find(i + 1, 1);
            ASSERT_NE(number, nullptr);
            ASSERT_NE(candidate, nullptr);
            EXPECT_EQ(number->kind, CellKind::Number);
            EXPECT_EQ(number->number, i);
            EXPECT_EQ(number->formula, i % 2 == 0);
            char expected[64];
            std::snprintf(expected, sizeof expected, "COGNOME%03u NOME DI UN CANDIDATO DELLA LISTA CIVICA",
                          i);
            EXPECT_EQ(candidate->text, i == 7 ? std::string("CANDIDATO 7") : std::string(expected));
            EXPECT_EQ(candidate->formula, i == 7);
        }
        ASSERT_NE(second.Find(0, 0), nullptr);
        EXPECT_EQ(second.Find(0, 0)->text, "INSIEME PER FORL\xC3\x8C \xE2\x82\xAC");
        ASSERT_NE(second.Find(81, 1), nullptr);
        EXPECT_EQ(second.Find(81, 0)->number, 80);
        EXPECT_EQ(second.Find(81, 1)->text, "CANDIDATA 080 DELLA SECONDA LISTA, DETTA LA LUNGA");
    }
}

// A workbook encrypted with a password of its own is refused whole; its own password decrypts it,
// so the refusal is the password's and not a reading that failed.
TEST(WorkbookDecryption, RefusesAWorkbookWithAPasswordOfItsOwn) {
    for (const char* name : kSegreta) {
        SCOPED_TRACE(name);
        SKIP_WITHOUT_TEST_DATA(Workbook(name));
        const WorkbookCells book = ReadWorkbookCells(Workbook(name).string());
        EXPECT_EQ(book.status, WorkbookStatus::Encrypted);
        EXPECT_TRUE(book.sheets.empty());

        const std::string stream = WorkbookStreamOf(Workbook(name));
        const std::size_t filePass = FilePassPosition(stream);
        ASSERT_NE(filePass, std::string::npos);
        EXPECT_EQ(DecryptWorkbookStream(stream, filePass).status, DecryptionStatus::Protected);
        const DecryptedStream plain = DecryptWorkbookStream(stream, filePass, u"segreta");
        ASSERT_EQ(plain.status, DecryptionStatus::Decrypted);
        EXPECT_EQ(stream.find("LISTA CIVICA PER IL PAESE"), std::string::npos);
        EXPECT_NE(plain.stream.find("LISTA CIVICA PER IL PAESE"), std::string::npos);
    }
}

// One field of the FILEPASS record's data (or the record's length) changed: values the format
// does not allow refuse the workbook as damaged, a form not read or another key as protected,
// and values that mean the same as the original still read.
TEST(WorkbookDecryption, ChecksEveryFieldOfTheFilePassRecord) {
    struct Case {
        const char* what;
        const char* file;
        std::size_t at;  // in the record's data; kLength: the record's length field
        std::string bytes;
        WorkbookStatus status;
    };
    constexpr std::size_t kLength = SIZE_MAX;
    const std::string rc4 = "rc4_velvetsweatshop.xls";
    const std::string api = "cryptoapi_velvetsweatshop.xls";
    const Case cases[] = {
        {"no data", rc4.c_str(), kLength, U16(0), WorkbookStatus::Damaged},
        {"rc4 verifier hash cut short", rc4.c_str(), kLength, U16(53), WorkbookStatus::Damaged},
        {"xor obfuscation", rc4.c_str(), 0, U16(0), WorkbookStatus::Encrypted},
        {"unknown encryption type", rc4.c_str(), 0, U16(2), WorkbookStatus::Damaged},
        {"rc4 version 1.2", rc4.c_str(), 4, U16(2), WorkbookStatus::Damaged},
        {"version 5.2", rc4.c_str(), 2, U16(5) + U16(2), WorkbookStatus::Damaged},
        {"rc4 salt changed", rc4.c_str(), 6, "\x55", WorkbookStatus::Encrypted},
        {"rc4 verifier changed", rc4.c_str(), 22, "\x55", WorkbookStatus::Encrypted},
        {"cryptoapi version 3.2", api.c_str(), 2, U16(3), WorkbookStatus::Read},
        {"cryptoapi version 4.3", api.c_str(), 4, U16(3), WorkbookStatus::Damaged},
        {"header shorter than its fixed fields", api.c_str(), 10, U32(31), WorkbookStatus::Damaged},
        {"header beyond the record", api.c_str(), 10, U32(0xFFFFFFFF), WorkbookStatus::Damaged},
        {"algorithm AES-128", api.c_str(), 22, U32(0x660E), WorkbookStatus::Damaged},
        {"algorithm left to the flags", api.c_str(), 22, U32(0), WorkbookStatus::Read},
        {"hash MD5", api.c_str(), 26, U32(0x8003), WorkbookStatus::Damaged},
        {"hash left to the flags", api.c_str(), 26, U32(0), WorkbookStatus::Read},
        {"key size 0 stands for 40 bits", api.c_str(), 30, U32(0), WorkbookStatus::Read},
        {"key size 128 bits: another key", api.c_str(), 30, U32(128), WorkbookStatus::Encrypted},
        {"key size 32 bits", api.c_str(), 30, U32(32), WorkbookStatus::Damaged},
        {"key size 136 bits", api.c_str(), 30, U32(136), WorkbookStatus::Damaged},
        {"key size 44 bits", api.c_str(), 30, U32(44), WorkbookStatus::Damaged},
        {"salt size 15", api.c_str(), 132, U32(15), WorkbookStatus::Damaged},
        {"verifier hash size 16", api.c_str(), 168, U32(16), WorkbookStatus::Damaged},
        {"cryptoapi verifier hash cut short", api.c_str(), kLength, U16(191), WorkbookStatus::Damaged},
        {"cryptoapi salt changed", api.c_str(), 140, "\x55", WorkbookStatus::Encrypted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SKIP_WITHOUT_TEST_DATA(Workbook(c.file));
        std::string stream = WorkbookStreamOf(Workbook(c.file));
        const std::size_t filePass = FilePassPosition(stream);
        ASSERT_NE(filePass, std::string::npos);
        const std::size_t at = c.at == kLength ? filePass + 2 : filePass + kHeader + c.at;
        ASSERT_LE(at + c.bytes.size(), stream.size());
        stream.replace(at, c.bytes.size(), c.bytes);
        const WorkbookCells book = ParseWorkbookStream(stream);
        EXPECT_EQ(book.status, c.status);
        EXPECT_EQ(book.sheets.size(), c.status == WorkbookStatus::Read ? 2u : 0u);
    }

    // A second FILEPASS record after the first: a stream is encrypted once.
    std::string twice = WorkbookStreamOf(Workbook(rc4));
    const std::size_t filePass = FilePassPosition(twice);
    ASSERT_NE(filePass, std::string::npos);
    const std::size_t after = filePass + kHeader + U16At(twice, filePass + 2);
    twice.insert(after, twice.substr(filePass, after - filePass));
    EXPECT_EQ(ParseWorkbookStream(twice).status, WorkbookStatus::Damaged);
}

// Record headers and the records never encrypted (BOF, FILEPASS, USREXCL, FILELOCK, INTERFACEHDR,
// RRDINFO, RRDHEAD, and a BOUNDSHEET's sheet position) come out as they went in; the others are
// decrypted with the keystream of their position in the stream, which runs on over the plain
// bytes and changes key at every 1024 bytes.
TEST(WorkbookDecryption, DecryptsByPositionAndLeavesThePlainRecordsAsTheyAre) {
    SKIP_WITHOUT_TEST_DATA(Workbook("cryptoapi_velvetsweatshop.xls"));
    const std::string original = WorkbookStreamOf(Workbook("cryptoapi_velvetsweatshop.xls"));
    const std::size_t filePass = FilePassPosition(original);
    ASSERT_NE(filePass, std::string::npos);
    const std::string head = original.substr(0, filePass + kHeader + U16At(original, filePass + 2));
    const std::string data(1100, 'A');  // longer than a key's block
    constexpr unsigned kWriteAccess = 0x005C;
    const auto decrypt = [&](unsigned firstType) {
        const std::string stream = head + Record(firstType, data) + Record(kWriteAccess, data);
        const DecryptedStream plain = DecryptWorkbookStream(stream, filePass);
        EXPECT_EQ(plain.status, DecryptionStatus::Decrypted);
        EXPECT_EQ(plain.stream.size(), stream.size());
        return plain.stream;
    };
    const std::string reference = decrypt(kWriteAccess);
    const std::size_t first = head.size() + kHeader;
    const std::size_t second = first + data.size() + kHeader;
    ASSERT_EQ(reference.size(), second + data.size());
    EXPECT_EQ(reference.substr(0, first), head + Record(kWriteAccess, data).substr(0, kHeader));
    EXPECT_NE(reference.substr(first, data.size()), data);
    EXPECT_EQ(reference.substr(second - kHeader, kHeader), Record(kWriteAccess, data).substr(0, kHeader));
    EXPECT_NE(reference.substr(second, data.size()), data);

    struct Case {
        unsigned type;
        std::size_t plainBytes;  // at the start of the data
    };
    const Case cases[] = {{0x0809, 1100}, {0x002F, 1100}, {0x0194, 1100}, {0x0195, 1100}, {0x00E1, 1100},
                          {0x0196, 1100}, {0x0138, 1100}, {0x0085, 4},    {0x00FC, 0},    {0x003C, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type));
        const std::string plain = decrypt(c.type);
        EXPECT_EQ(plain.substr(first - kHeader, kHeader), Record(c.type, data).substr(0, kHeader));
        EXPECT_EQ(plain.substr(first, c.plainBytes), data.substr(0, c.plainBytes));
        EXPECT_EQ(plain.substr(first + c.plainBytes), reference.substr(first + c.plainBytes));
    }
}

// msoffcrypto-tool (python3-msoffcrypto-tool) decrypts the same workbooks: its copy reads to the
// same cells, and its Workbook stream has the same bytes as ours but for the FILEPASS record,
// which it blanks.
TEST(WorkbookDecryption, DecryptsAsMsoffcryptoDoes) {
    if (!testsupport::HavePeerTool("msoffcrypto-tool")) {
        GTEST_SKIP() << "msoffcrypto-tool (Debian package python3-msoffcrypto-tool) is not installed; this "
                        "check against it is skipped";
    }
    testsupport::ScopedTempDir temp("selvanto-decryption");
    for (const char* name : kVelvetSweatshop) {
        SCOPED_TRACE(name);
        SKIP_WITHOUT_TEST_DATA(Workbook(name));
        const std::filesystem::path theirs = temp / name;
        const testsupport::ToolResult r = testsupport::RunTool(
            "msoffcrypto-tool", {"-p", "VelvetSweatshop", Workbook(name).string(), theirs.string()});
        ASSERT_EQ(r.exitCode, 0) << r.errors;

        const WorkbookCells ours = ReadWorkbookCells(Workbook(name).string());
        const WorkbookCells peer = ReadWorkbookCells(theirs.string());
        ASSERT_EQ(ours.status, WorkbookStatus::Read);
        ASSERT_EQ(peer.status, WorkbookStatus::Read);
        EXPECT_EQ(CellLines(ours), CellLines(peer));

        const std::string stream = WorkbookStreamOf(Workbook(name));
        const std::size_t filePass = FilePassPosition(stream);
        ASSERT_NE(filePass, std::string::npos);
        const DecryptedStream plain = DecryptWorkbookStream(stream, filePass);
        const std::string peerStream = WorkbookStreamOf(theirs);
        ASSERT_EQ(plain.stream.size(), peerStream.size());
        const std::size_t after = filePass + kHeader + U16At(stream, filePass + 2);
        EXPECT_EQ(plain.stream.substr(0, filePass), peerStream.substr(0, filePass));
        EXPECT_EQ(FirstDifference(plain.stream.substr(after), peerStream.substr(after)), std::string::npos);
    }
}

}  // namespace
}  // namespace app::import
