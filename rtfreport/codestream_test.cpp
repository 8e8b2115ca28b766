/*
 * Exercises the report's code stream and the base report's file and stream handling. Each test
 * builds a TTovrBaseRTFReport, gives it template bytes, paths or a caller's stream, and then
 * checks the result through DumpCodeStream, the Read calls or the raw bytes. The code-stream tests
 * depend on an order of calls: CreateCodeStream before any write, and RewindCodeStream or a Seek
 * before reading. A read is ReadItemHeader followed by the payload reader that matches the opcode.
 * The other tests cover template loading, alias lookup, the body buffer, output to a file or to a
 * caller's stream, and file naming with the clock and random source pinned.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/clock.h"
#include "platform/core/random.h"
#include "rtfreport/basertfreport.h"
#include "testsupport/scoped_temp_dir.h"

namespace rtf {
namespace {

// Every kind of item, written once, read back through the readable listing.
TEST(CodeStream, EveryItemRoundTripsThroughTheListing) {
    // A 200-byte template leaves room for reading positions 10 and 20. Positions are 1-based, so
    // the start item, written before any move, dumps as @1.
    TTovrBaseRTFReport r;
    r.SetTemplateBytes(std::string(200, 'x'));
    r.CreateCodeStream();
    r.WriteStartItem();
    // Each item written from here on is stamped with the current reading position, so every line
    // shows @10 until the position moves to 20 before the value item.
    r.SetReadingPosition(10);
    r.WriteCopyItem();
    r.WriteGroupItem();
    r.WriteRowStartItem();
    r.WriteRowEndItem();
    r.WriteTextItem("hello");
    r.WriteScanItem("{\\b ", "\\par ", 1);
    r.WriteScanWhileItem("", "", 2);
    r.WriteIfItem("p", "q", 3, true);
    r.WriteScanEntryItem("", "", 1);
    r.WriteScanFooterItem("", "", 1);
    r.WriteEndScanItem("}", "", 1);
    r.WriteEndIfItem("", "", 70000);  // past 16 bits: must not wrap
    r.WriteNextItem(1);
    r.WriteLevelItem(4);
    // Fields left unset keep the TTovrRowContent defaults, which the dump prints as field=-1 and
    // flags=ON-. The flags give one letter each for IsOperand, NotFound and Resolved, with '-'
    // where that flag is false.
    TTovrRowContent v;
    v.SourceText = "\\\\A:NAME\\\\";
    v.Alias = "A";
    v.Operand = "NAME";
    v.FormattingText = "\\b0 ";
    v.FormatId = 3;
    v.Precision = 10;
    v.Digits = 3;
    r.SetReadingPosition(20);
    r.WriteValueItem(-2, v);
    // head clears IsOperand and NotFound and sets Resolved, so its flags dump as --R. Its
    // formatting stays at the defaults, format=0,18,2.
    TTovrRowContent head;
    head.SourceText.clear();
    head.Operand = "A+1";
    head.FieldIndex = -16;
    head.IsOperand = false;
    head.NotFound = false;
    head.Resolved = true;
    // The two flags and the block number reach the listing as out=1, cond=0 and block=5.
    r.WriteExpressionStart(head, true, false, 5);
    // The five initializer values appear in order as id, argc, label, index and parent.
    r.WriteFunctionItem({-16, 2, 0, 0, 0});
    r.WriteExpressionEnd();
    r.WriteFontTableItem();
    r.WriteColorTableItem();
    r.WriteStylesheetItem();
    r.WriteInfoItem();
    r.WriteEndItem();

    EXPECT_EQ(
        r.DumpCodeStream(),
        "start @1\n"
        "copy @10\n"
        "group @10\n"
        "rowstart @10\n"
        "rowend @10\n"
        "text @10 \"hello\"\n"
        "scan @10 p=\"{\\b \" q=\"\\par \" block=1\n"
        "scanwhile @10 p=\"\" q=\"\" block=2\n"
        "if @10 p=\"p\" q=\"q\" block=3 else=1\n"
        "scanentry @10 p=\"\" q=\"\" block=1\n"
        "scanfooter @10 p=\"\" q=\"\" block=1\n"
        "endscan @10 p=\"}\" q=\"\" block=1\n"
        "endif @10 p=\"\" q=\"\" block=70000\n"
        "next @10 block=1\n"
        "level @10 block=4\n"
        "value -2 @20 src=\"\\\\A:NAME\\\\\" alias=\"A\" operand=\"NAME\" tail=\"\\b0 \" format=3,10,3 "
        "field=-1 "
        "flags=ON-\n"
        "exprstart @20 src=\"\" alias=\"\" operand=\"A+1\" tail=\"\" format=0,18,2 field=-16 flags=--R out=1 "
        "cond=0 block=5\n"
        "func @20 id=-16 argc=2 label=0 index=0 parent=0\n"
        "exprend @20\n"
        "fonttable @20\n"
        "colortable @20\n"
        "stylesheet @20\n"
        "info @20\n"
        "end @20\n");
}

// Copy items written back to back collapse into one item that keeps the last position: copies at
// 2, 3 and 4 leave a single copy @4. Any other item ends the run, so the later copies at 7 and 8
// form a second item, copy @8.
TEST(CodeStream, ConsecutiveCopiesMergeIntoOneItem) {
    TTovrBaseRTFReport r;
    r.SetTemplateBytes("abcdefgh");
    r.CreateCodeStream();
    r.WriteStartItem();
    for (int pos = 2; pos <= 4; ++pos) {
        r.SetReadingPosition(pos);
        r.WriteCopyItem();
    }
    r.WriteValueItem(0, TTovrRowContent{});
    r.SetReadingPosition(7);
    r.WriteCopyItem();
    r.SetReadingPosition(8);
    r.WriteCopyItem();
    r.WriteEndItem();
    const std::string dump = r.DumpCodeStream();
    // Compares the listing up to the end of the value line. The value item carries position 4
    // because the reading position did not move after the last merged copy.
    EXPECT_EQ(dump.substr(0, dump.find('\n', dump.find("value"))),
              "start @1\ncopy @4\nvalue 0 @4 src=\"\" alias=\"\" operand=\"\" tail=\"\" format=0,18,2 "
              "field=-1 flags=ON-");
    EXPECT_NE(dump.find("\ncopy @8\nend @8\n"), std::string::npos) << dump;

    // Reading sets the previous template position, so a copy item knows its stretch.
    r.RewindCodeStream();
    // The start item has no payload, so ReadNoPayloadItem steps past it before the copy's header
    // is read.
    r.ReadItemHeader();
    r.ReadNoPayloadItem();
    r.ReadItemHeader();
    EXPECT_EQ(r.CurrentOpcode(), op::Copy);
    // The start item left the previous position at 1, so the merged copy covers the stretch from 1
    // to 4.
    EXPECT_EQ(r.PreviousTemplatePos(), 1);
    EXPECT_EQ(r.ReadingPosition(), 4);
}

TEST(CodeStream, ValueItemIsPatchedInPlace) {
    TTovrBaseRTFReport r;
    r.CreateCodeStream();
    r.WriteStartItem();
    TTovrRowContent v;
    v.Alias = "A";
    v.Operand = "CITTA";
    r.WriteValueItem(-2, v);
    r.WriteEndItem();

    r.RewindCodeStream();
    r.ReadItemHeader();
    r.ReadNoPayloadItem();
    r.ReadItemHeader();
    // A freshly written value item is not resolved. The patch below changes only the field index
    // and two flags.
    const TTovrRowContent before = r.ReadValueItem();
    EXPECT_FALSE(before.Resolved);
    const std::int32_t start = r.BackLink();  // the item just read starts here
    r.CodeStream().Seek(start);
    // After the patch, the back link still points at this item and the next header is End, so
    // patching leaves the stream just past the value item.
    r.PatchValueItem(7, false, true);
    EXPECT_EQ(r.BackLink(), start);
    r.ReadItemHeader();
    EXPECT_EQ(r.CurrentOpcode(), op::End);

    // Reading the item again shows the patched fields, with the operand text unchanged.
    r.CodeStream().Seek(start);
    r.ReadItemHeader();
    const TTovrRowContent after = r.ReadValueItem();
    EXPECT_EQ(after.FieldIndex, 7);
    EXPECT_FALSE(after.NotFound);
    EXPECT_TRUE(after.Resolved);
    EXPECT_EQ(after.Operand, "CITTA");
}

// The value item's bytes: header, the 38-byte record, back link; little-endian words.
TEST(CodeStream, ValueItemByteLayout) {
    TTovrBaseRTFReport r;
    r.SetTemplateBytes("abc");
    r.CreateCodeStream();
    r.SetReadingPosition(3);
    TTovrRowContent v;
    v.FormatId = 3;
    v.Precision = 10;
    v.Digits = 4;
    v.FieldIndex = -1;
    // No start item is written, so the value item begins at offset 0, where the Seek below goes.
    r.WriteValueItem(oc::FieldColon, v);
    r.CodeStream().Seek(0);
    // A field index whose four bytes all differ makes the byte order of the patched word visible.
    r.PatchValueItem(0x01020304, false, true);
    const std::string expected = std::string(
                                     "\xFE\xFF\xFF\xFF"
                                     "\x03\0\0\0"
                                     "\x2A\0\0\0",
                                     12) +
                                 std::string(
                                     "\0\0\0\0"
                                     "\x01\0\0\0"
                                     "\x02\0\0\0"
                                     "\x03\0\0\0",
                                     16) +
                                 std::string(
                                     "\x03\0\0\0"
                                     "\x0A\0\0\0"
                                     "\x04\0\0\0",
                                     12) +
                                 std::string(
                                     "\x01"
                                     "\x04\x03\x02\x01"
                                     "\0"
                                     "\x01\0\0\0",
                                     10) +
                                 std::string("\0\0\0\0", 4);
    // The whole buffer must match byte for byte, so any change to the record's fields, their
    // widths or their order breaks this check.
    EXPECT_EQ(r.CodeStream().Data(), expected);
}

// Interning the same text twice gives two indexes, 0 and 1, rather than one shared entry. An index
// out of range, above or below, reads as an empty string, and freeing the stream drops every
// interned text.
TEST(CodeStream, InternedTextsAreNotShared) {
    TTovrBaseRTFReport r;
    r.CreateCodeStream();
    EXPECT_EQ(r.InternText("a"), 0);
    EXPECT_EQ(r.InternText("a"), 1);
    EXPECT_EQ(r.InternedText(1), "a");
    EXPECT_EQ(r.InternedText(2), "");
    EXPECT_EQ(r.InternedText(-1), "");
    r.FreeCodeStream();
    EXPECT_EQ(r.InternedText(0), "");
}

// A missing template throws EIOError with a message that names the path exactly as it was given.
TEST(BaseReport, MissingTemplateFile) {
    TTovrBaseRTFReport r;
    r.SetInFile("no/such/report.rtf");
    try {
        r.LoadTemplate();
        FAIL();
    } catch (const EIOError& e) {
        EXPECT_STREQ(e.what(), "Can't read file no/such/report.rtf");
    }
}

TEST(BaseReport, LoadsTheTemplateWhole) {
    const testsupport::ScopedTempDir temp("rtfreport-load");
    const auto path = temp.path() / "template.rtf";
    { std::ofstream(path, std::ios::binary) << "{\\rtf1 \x00\xFF}" << std::string(5000, 'x'); }
    TTovrBaseRTFReport r;
    r.SetInFile(path.string());
    r.LoadTemplate();
    // The check compares against the size on disk, so it holds whatever bytes the stream actually
    // wrote.
    EXPECT_EQ(r.TemplateLength(), static_cast<std::int64_t>(std::filesystem::file_size(path)));
    // After loading, reading starts at position 1, the first byte. ReleaseTemplate then leaves the
    // length at -1.
    EXPECT_EQ(r.ReadingPosition(), 1);
    r.ReleaseTemplate();
    EXPECT_EQ(r.TemplateLength(), -1);
}

// A one-letter alias maps to its place in the alphabet, ignoring case and surrounding blanks: a
// gives 0 and B gives 1. A whole dataset name matches regardless of case. An empty or unknown
// alias gives -1.
TEST(BaseReport, DatasetAliases) {
    TTovrBaseRTFReport r;
    r.SetAliases({{"TTLISTE", 0}, {"TTCANDIDATI", 1}}, false);
    EXPECT_EQ(r.FindDatasetAlias("a"), 0);
    EXPECT_EQ(r.FindDatasetAlias(" B "), 1);
    EXPECT_EQ(r.FindDatasetAlias("ttCandidati"), 1);
    EXPECT_EQ(r.FindDatasetAlias("Z"), 25);  // checked against the dataset count by the caller
    EXPECT_EQ(r.FindDatasetAlias(""), -1);
    EXPECT_EQ(r.FindDatasetAlias("OTHER"), -1);

    // A dataset whose own name is one letter wins over the letter's position.
    r.SetAliases({{"X", 0}, {"B", 1}, {"A", 2}}, true);
    EXPECT_EQ(r.FindDatasetAlias("b"), 1);
    EXPECT_EQ(r.FindDatasetAlias("A"), 2);
    // No dataset is named C, so the letter's position, 2, is returned.
    EXPECT_EQ(r.FindDatasetAlias("C"), 2);
}

// With stream mode on, the body lives in memory and has no file name. With it off, CreateBody
// makes a temporary file whose name starts with tvr, and FreeBody deletes that file.
TEST(BaseReport, BodyBufferInMemoryOrInATemporaryFile) {
    TTovrBaseRTFReport r;
    MemoryStream caller;
    r.SetCallerStream(&caller);
    r.SetStreamMode(true);
    r.CreateBody();
    EXPECT_TRUE(r.BodyFileName().empty());
    r.UseBody();
    r.WriteText("body");
    EXPECT_EQ(r.Body()->Size(), 4);
    r.FreeBody();

    r.SetStreamMode(false);
    r.CreateBody();
    const std::string name = r.BodyFileName();
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(std::filesystem::path(name).filename().string().rfind("tvr", 0), 0U) << name;
    EXPECT_TRUE(std::filesystem::exists(name));
    r.UseBody();
    r.WriteText("abc");
    // Each recorded entry runs from the previous end to the current body size. After abc the first
    // entry ends at 3; after de the second runs from 3 to 5.
    r.RecordOutputTable(-17);
    r.WriteText("de");
    r.RecordOutputTable(0);
    ASSERT_EQ(r.OutputTable().size(), 2U);
    EXPECT_EQ(r.OutputTable()[0].End, 3);
    EXPECT_EQ(r.OutputTable()[1].Start, 3);
    EXPECT_EQ(r.OutputTable()[1].End, 5);
    r.FreeBody();
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_EQ(r.Output(), nullptr);
}

TEST(BaseReport, OutputFileThatCannotBeWrittenIsAnError) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full on this system";
    }
    // The bytes sit in the file's buffer until it is closed: a full disk shows only then.
    TTovrBaseRTFReport r;
    r.SetOutFile("/dev/full");
    r.OpenOutput();
    r.WriteText("{\\rtf1 report}");
    // The failing close still drops the output, so the second close below has nothing to do.
    EXPECT_THROW(r.CloseOutput(), EIOError);
    EXPECT_EQ(r.Output(), nullptr);
    r.CloseOutput();  // nothing left to close
}

TEST(BaseReport, OutputToTheCallersStreamIsRewound) {
    TTovrBaseRTFReport r;
    MemoryStream caller;
    caller.Write("old");
    r.SetCallerStream(&caller);
    r.SetStreamMode(true);
    r.OpenOutput();
    r.WriteText("new!");
    r.CloseOutput();
    // The caller's old bytes are replaced rather than appended to, and the stream is left at
    // position 0.
    EXPECT_EQ(caller.Data(), "new!");
    EXPECT_EQ(caller.Position(), 0);
}

// Offsets here are 0-based and clipped to the template. Start 8 with length 100 writes 89; a
// negative start or one past the end writes nothing; start 0 with length 2 writes 01.
TEST(BaseReport, TemplateBytesWrittenOnlyFromInside) {
    TTovrBaseRTFReport r;
    MemoryStream caller;
    r.SetCallerStream(&caller);
    r.SetStreamMode(true);
    r.SetTemplateBytes("0123456789");
    r.OpenOutput();
    r.WriteTemplateBytes(8, 100);
    r.WriteTemplateBytes(-3, 2);
    r.WriteTemplateBytes(20, 2);
    r.WriteTemplateBytes(0, 2);
    EXPECT_EQ(caller.Data(), "8901");
}

}  // namespace
}  // namespace rtf

namespace rtf {
namespace {

// With the clock and random source pinned, the name is fixed: the prefix rep, then 1ABCDEF
// matching the pinned clock, four zeros from the scripted values, and .doc when no extension is
// given. A directory argument prefixes the name, and a directory that does not exist throws
// EIOError.
TEST(BaseReport, CreateFileName) {
    TTovrBaseRTFReport r;
    platform::FixedClock clock(platform::Clock::TimePoint(std::chrono::milliseconds(0x1ABCDEF)), 0);
    platform::ScopedClockOverride pin_clock(clock);
    platform::ScriptedRandomSource random({0, 0, 0, 0});
    platform::ScopedRandomOverride pin_random(random);
    EXPECT_EQ(r.CreateFileName("", "rep"), "rep1ABCDEF0000.doc");
    const testsupport::ScopedTempDir temp("selvanto-report-name");
    const std::string dir = temp.path().string();
    const std::string name = r.CreateFileName(dir, "x", "rtf");
    EXPECT_EQ(name.substr(0, dir.size()), dir);
    EXPECT_EQ(name.substr(name.size() - 4), ".rtf");
    try {
        r.CreateFileName("/no/such/folder", "x");
        FAIL();
    } catch (const EIOError& e) {
        EXPECT_STREQ(e.what(), "CreateFileName: directory /no/such/folder does not exist");
    }
}

}  // namespace
}  // namespace rtf

namespace rtf {
namespace {

// Fields between stretches of text, as the compile pass writes them: text becomes one copy
// item per stretch, each field a value item.
TEST(CodeStream, FieldsBetweenTextGiveCopyValueCopy) {
    // The raw string holds the text ab, field X, text cd, fields Y and Z back to back, then text
    // ef, with each field delimited by double backslashes.
    TTovrBaseRTFReport r;
    const std::string rtf = R"({\rtf1 ab\\X\\cd\\Y\\\\Z\\ef})";
    r.SetTemplateBytes(rtf);
    r.ResetScanState();
    r.CreateCodeStream();
    r.WriteStartItem();
    while (!r.AtEnd()) {
        std::string field;
        std::string format;
        // ScanField returns the next field's raw text. An empty result adds no value item. This
        // loop writes no copy item itself, so the copies in the dump come from the report's own
        // calls.
        r.NormalizeFieldText(r.ScanField(), field, format);
        if (field.empty()) {
            continue;
        }
        TTovrRowContent v;
        v.Operand = field;
        r.WriteValueItem(oc::Variable, v);
    }
    r.WriteEndItem();
    std::string kinds;
    std::istringstream dump(r.DumpCodeStream());
    for (std::string line; std::getline(dump, line);) {
        // Keeps the part of each line before " @", so value lines keep their kind code and read as
        // value 0.
        kinds += line.substr(0, line.find(" @")) + " ";
    }
    // Y and Z are adjacent, so no copy item sits between their two value items.
    EXPECT_EQ(kinds, "start copy value 0 copy value 0 value 0 copy end ");
}

}  // namespace
}  // namespace rtf
