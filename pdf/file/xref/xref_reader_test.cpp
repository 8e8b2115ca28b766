/*
 * Tests TPDFXRefReader by building PDF bytes in memory, reading them, and checking what the reader
 * reports through its three callbacks. Recorder fills OnEntryFound, OnTrailerFound and
 * OnSectionStart, and keeps one shared order list so the tests can check the sequence of sections,
 * entries and trailers. Entry20, Field and AppendXRefStream build classic table rows, big-endian
 * stream fields and whole cross-reference stream objects; each returns or records the byte offsets
 * that ReadSection is then given. A section that fails shows up as a second section start with the
 * negated offset.
 */
#include "pdf/file/xref/xref_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "pdf/file/filters/flate.h"

namespace pdf {
namespace {

// One reported entry, compared field by field through the defaulted equality so whole vectors can
// go into EXPECT_EQ.
struct Entry {
    int number;
    int generation;
    long long offset;
    // XRefEntryKind cast to char; the expectations use 'n', 'f', 'c', and ' ' for a stream row of
    // unknown type.
    char kind;
    bool operator==(const Entry&) const = default;
};

// Lets gtest print a mismatch compactly; the stream row {4, 0, 7, 'c'} prints as "4/0@7c".
std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << e.number << "/" << e.generation << "@" << e.offset << e.kind;
}

// Everything one read reports, in order.
struct Recorder {
    std::vector<Entry> entries;
    std::vector<std::string> trailers;
    std::vector<long long> sections;
    // Entries are tagged with their object number ("e3") and sections with their offset ("s120"),
    // so a repeated section stays visible.
    std::vector<std::string> order;  // "e", "t" and "s" in the order they came

    // Replaces all three callbacks with lambdas that capture this, so the Recorder must outlive
    // every read that uses it.
    void Attach(TPDFXRefReader& r) {
        r.OnEntryFound = [this](std::int32_t n, std::int32_t g, std::int64_t o, XRefEntryKind k) {
            entries.push_back({n, g, o, static_cast<char>(k)});
            order.push_back("e" + std::to_string(n));
        };
        r.OnTrailerFound = [this](const std::string& t) {
            trailers.push_back(t);
            order.push_back("t");
        };
        r.OnSectionStart = [this](std::int64_t o) {
            sections.push_back(o);
            order.push_back("s" + std::to_string(o));
        };
    }
};

// Builds a classic 20-byte row of 10 offset digits, a space, 5 generation digits, a space, the
// kind and CR LF; Entry20(15, 0, 'n') gives "0000000015 00000 n\r\n".
std::string Entry20(long long offset, int generation, char kind) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%010lld %05d %c\r\n", offset, generation, kind);
    return buf;
}

// Big-endian field of the given width.
std::string Field(unsigned long long value, int width) {
    std::string s;
    for (int i = width - 1; i >= 0; --i) {
        s.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    return s;
}

// A cross-reference stream object at the end of `file`; returns its offset.
long long AppendXRefStream(std::string& file, const std::string& dictEntries, const std::string& rows,
                           bool compress = true) {
    // The object starts at the current end of the file, which is the offset ReadSection is given.
    const long long at = static_cast<long long>(file.size());
    const std::string data = compress ? FlateCompressString(rows) : rows;
    // /Length counts the bytes written after compression, not the raw rows.
    file += "9 0 obj\n<< /Type /XRef " + dictEntries + (compress ? " /Filter /FlateDecode" : "") +
            " /Length " + std::to_string(data.size()) + " >>\nstream\r\n" + data + "\r\nendstream\nendobj\n";
    return at;
}

// The 3000 filler bytes put the tail far from the header; every malformed tail and the empty file
// must give 0.
TEST(XRefReader, FindStartXRef) {
    struct Case {
        const char* what;
        std::string tail;
        long long expected;
    } cases[] = {
        {"plain", "startxref\n1234\n%%EOF", 1234},
        {"CR LF after %%EOF", "startxref\r\n1234\r\n%%EOF\r\n", 1234},
        {"cut %%E", "startxref\n1234\n%%E", 1234},
        {"cut %%E right after the number", "startxref\n1234%%E", 1234},
        {"number then a comment line", "startxref\n1234\n% note\n%%EOF", 0},
        {"number with a trailing comment", "startxref\n1234 % note\n%%EOF", 1234},
        {"last startxref wins", "startxref\n1\n%%EOF\nstartxref\n2\n%%EOF\n", 2},
        {"startxref after the last %%EOF is ignored", "startxref\n7\n%%EOF\nstartxref\n8\n", 7},
        {"no %%EOF", "startxref\n1234\n", 0},
        {"no startxref", "xref\n%%EOF", 0},
        {"beyond 4 GiB", "startxref\n6000000000\n%%EOF", 6000000000LL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = "%PDF-1.4\n" + std::string(3000, 'x') + "\n" + c.tail;
        EXPECT_EQ(TPDFXRefReader(file).FindStartXRef(), c.expected);
    }
    EXPECT_EQ(TPDFXRefReader("").FindStartXRef(), 0);
}

// Mixes 20-byte CR LF rows, 19-byte LF rows, an offset past 32 bits, remarks after a row, a blank
// line and a second subsection. Object 3 is reported twice in file order, with no merging. The
// header says "1 6", yet the expected numbers run from 0, because the first row is the free entry
// with generation 65535.
TEST(XRefReader, ReadsTablesEntryByEntry) {
    std::string table = "xref\n1 6\n" + Entry20(0, 65535, 'f') + Entry20(15, 0, 'n');
    table += "0000000099 00002 n\n0000000200 00000 n\n";  // 19-byte entries (LF only)
    table += Entry20(6000000000LL, 0, 'n');
    table += "0000000300 00000 n remarks after an entry\n\n";
    table += "3 1\n" + Entry20(77, 1, 'n');  // a second subsection: newer object 3
    table += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n0\n%%EOF\n";
    TPDFXRefReader reader(table);
    Recorder rec;
    rec.Attach(reader);
    EXPECT_TRUE(reader.ReadSection(0));
    const std::vector<Entry> expected = {{0, 65535, 0, 'f'}, {1, 0, 15, 'n'},           {2, 2, 99, 'n'},
                                         {3, 0, 200, 'n'},   {4, 0, 6000000000LL, 'n'}, {5, 0, 300, 'n'},
                                         {3, 1, 77, 'n'}};
    EXPECT_EQ(rec.entries, expected);
    ASSERT_EQ(rec.trailers.size(), 1u);
    EXPECT_NE(rec.trailers[0].find("/Root 1 0 R"), std::string::npos);
    // A section made only of a table is not counted as a cross-reference stream.
    EXPECT_FALSE(reader.IsXRefStream());
}

TEST(XRefReader, TableShorterThanItsHeader) {
    // The header promises a billion entries; only the two present are read, nothing is allocated.
    const std::string file =
        "xref\n0 1000000000\n" + Entry20(0, 65535, 'f') + Entry20(9, 0, 'n') + "trailer\n<< /Size 2 >>\n";
    TPDFXRefReader reader(file);
    Recorder rec;
    rec.Attach(reader);
    // The read succeeds and ends at the trailer after the two real rows.
    EXPECT_TRUE(reader.ReadSection(0));
    EXPECT_EQ(rec.entries.size(), 2u);
    EXPECT_EQ(rec.trailers.size(), 1u);
}

// 3000 sections are each read through /Prev from the newest. Each section's 25 junk bytes must end
// its table at once, and the 30 digits after each trailer must not be taken as rows.
TEST(XRefReader, ManyTablesWithoutTheirEntriesCostLinearTime) {
    // Sections whose headers promise many entries but hold none, chained to each other: each
    // must stop at its own trailer instead of reading the rest of the file as entries.
    std::string file = "%PDF-1.4\n";
    // -1 marks the first section, which gets no /Prev.
    long long prev = -1;
    for (int i = 0; i < 3000; ++i) {
        const long long here = static_cast<long long>(file.size());
        file += "xref\n0 100000\n" + std::string(25, 'x') + "\ntrailer\n<< /Size 1" +
                (prev < 0 ? std::string() : " /Prev " + std::to_string(prev)) + " >>\n" +
                std::string(30, '0') + "\n";
        prev = here;
    }
    TPDFXRefReader reader(file);
    Recorder rec;
    rec.Attach(reader);
    // Starts at the newest section, the last one written, and walks back to the first.
    EXPECT_TRUE(reader.ReadSection(prev));
    EXPECT_TRUE(rec.entries.empty());
    EXPECT_EQ(rec.trailers.size(), 3000u);
}

// The expected sections are {offset, -offset}: a start is reported, then the same offset negated
// when the section fails. For offset 0 both are 0.
TEST(XRefReader, FailuresAreReportedAsNegatedSections) {
    struct Case {
        const char* what;
        std::string file;
        long long offset;
    } cases[] = {
        {"nothing there", "%PDF-1.4\nhello world\n", 9},
        {"no trailer", "xref\n0 1\n" + Entry20(0, 65535, 'f'), 0},
        {"trailer that is not a dictionary", "xref\n0 1\n" + Entry20(0, 65535, 'f') + "trailer\n[ ] >> <<",
         0},
        {"stream that is not XRef", "1 0 obj\n<< /Type /ObjStm /Size 3 >>\nstream\r\nendstream", 0},
        {"stream without /Size", "1 0 obj\n<< /Type /XRef >>\nstream\r\nendstream", 0},
        {"offset beyond the file", "xref\n", 500},
        {"the end of a startxref is no table", "trailer\n<< /Size 1 >>\nstartxref\n0\n%%EOF\n", 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPDFXRefReader reader(c.file);
        Recorder rec;
        rec.Attach(reader);
        EXPECT_FALSE(reader.ReadSection(c.offset));
        EXPECT_EQ(rec.sections, (std::vector<long long>{c.offset, -c.offset}));
    }
}

// The newest table names both a /XRefStm stream and an older /Prev table. The expected order reads
// the table first, then the stream, then the /Prev chain, each with its entries before its
// trailer.
TEST(XRefReader, HybridFileOrder) {
    std::string file = "%PDF-1.5\n";
    // The older section, reached through /Prev.
    const long long old = static_cast<long long>(file.size());
    file += "xref\n0 2\n" + Entry20(0, 65535, 'f') + Entry20(10, 0, 'n') + "trailer\n<< /Size 2 >>\n";
    const long long stm =
        AppendXRefStream(file, "/Size 5 /Index [ 4 1 ] /W [ 1 2 1 ]", "\x02" + Field(7, 2) + Field(0, 1));
    const long long table = static_cast<long long>(file.size());
    // Two subsections, "0 1" and "3 1", give entries e0 and e3 before the table's trailer.
    file += "xref\n0 1\n" + Entry20(0, 65535, 'f') + "3 1\n" + Entry20(30, 0, 'n') +
            "trailer\n<< /Size 5 /XRefStm " + std::to_string(stm) + " /Prev " + std::to_string(old) + " >>\n";
    TPDFXRefReader reader(file);
    Recorder rec;
    rec.Attach(reader);
    EXPECT_TRUE(reader.ReadSection(table));
    const std::vector<std::string> order = {
        "s" + std::to_string(table), "e0", "e3", "t", "s" + std::to_string(stm), "e4", "t",
        "s" + std::to_string(old),   "e0", "e1", "t"};
    EXPECT_EQ(rec.order, order);
    EXPECT_EQ(rec.entries[2], (Entry{4, 0, 7, 'c'}));
    // A table naming /XRefStm makes the file hybrid, and the reader then also reports a
    // cross-reference stream.
    EXPECT_TRUE(reader.IsHybrid());
    EXPECT_TRUE(reader.IsXRefStream());
    // LastPrev is the /Prev of the section read first, here the old table.
    EXPECT_EQ(reader.LastPrev(), old);
}

// The old table is reached once from the stream's /Prev and once from the table's /Prev, and both
// readings appear in order.
TEST(XRefReader, HybridStreamSharingTheTablesPrevIsNoLoop) {
    // The /XRefStm stream names the same earlier section as the table's /Prev: that section is
    // read on both ways and the read succeeds; only a /Prev chain that comes back loops.
    std::string file = "%PDF-1.5\n";
    const long long old = static_cast<long long>(file.size());
    file += "xref\n0 2\n" + Entry20(0, 65535, 'f') + Entry20(10, 0, 'n') + "trailer\n<< /Size 2 >>\n";
    const long long stm =
        AppendXRefStream(file, "/Size 5 /Index [ 4 1 ] /W [ 1 2 1 ] /Prev " + std::to_string(old),
                         "\x02" + Field(7, 2) + Field(0, 1));
    const long long table = static_cast<long long>(file.size());
    file += "xref\n3 1\n" + Entry20(30, 0, 'n') + "trailer\n<< /Size 5 /XRefStm " + std::to_string(stm) +
            " /Prev " + std::to_string(old) + " >>\n";
    TPDFXRefReader reader(file);
    Recorder rec;
    rec.Attach(reader);
    EXPECT_TRUE(reader.ReadSection(table));
    const std::string o = std::to_string(old);
    const std::vector<std::string> order = {"s" + std::to_string(table),
                                            "e3",
                                            "t",
                                            "s" + std::to_string(stm),
                                            "e4",
                                            "t",
                                            "s" + o,
                                            "e0",
                                            "e1",
                                            "t",
                                            "s" + o,
                                            "e0",
                                            "e1",
                                            "t"};
    EXPECT_EQ(rec.order, order);
}

// A table whose /Prev points to itself gives its one entry, and the read then fails instead of
// repeating.
TEST(XRefReader, LoopingChainsEndCleanly) {
    // A table whose /Prev is its own offset.
    const std::string self = "xref\n0 1\n" + Entry20(0, 65535, 'f') + "trailer\n<< /Size 1 /Prev 0 >>\n";
    TPDFXRefReader reader(self);
    Recorder rec;
    rec.Attach(reader);
    EXPECT_FALSE(reader.ReadSection(0));
    EXPECT_EQ(rec.entries.size(), 1u);

    // A -> B -> A through tables, and through streams.
    for (bool streams : {false, true}) {
        SCOPED_TRACE(streams ? "streams" : "tables");
        std::string file = "%PDF-1.5\n";
        // Section A is written at a with /Prev b, and section B is written at b with /Prev a.
        const long long a = static_cast<long long>(file.size());
        const long long b = a + 1000;
        auto section = [&](long long prev) {
            if (streams) {
                AppendXRefStream(file, "/Size 1 /W [ 1 2 1 ] /Prev " + std::to_string(prev),
                                 "\x01" + Field(9, 2) + Field(0, 1));
            } else {
                file += "xref\n0 1\n" + Entry20(9, 0, 'n') + "trailer\n<< /Size 1 /Prev " +
                        std::to_string(prev) + " >>\n";
            }
        };
        section(b);
        // Pads with spaces up to b, which requires section A to be shorter than 1000 bytes;
        // otherwise resize would cut it.
        file.resize(static_cast<std::size_t>(b), ' ');
        section(a);
        TPDFXRefReader loop(file);
        Recorder r;
        r.Attach(loop);
        EXPECT_FALSE(loop.ReadSection(a));
        // The loop is detected when the chain returns to a, after each section has been read
        // exactly once.
        EXPECT_EQ(r.entries.size(), 2u);  // each section read once
        EXPECT_EQ(r.trailers.size(), 2u);
    }
}

// Each of the 5000 sections uses a different object number and names the previous one. The oldest
// /Prev, 59, lands inside the run of 'x' bytes after the 9-byte header.
TEST(XRefReader, LongChainsCostLinearTime) {
    // 5000 sections, each pointing to the one before; the oldest is broken. Neither recursion
    // depth nor retries may grow with the chain.
    std::string file = "%PDF-1.4\n" + std::string(100, 'x') + "\n";
    const long long broken = 59;
    long long prev = broken;
    for (int i = 0; i < 5000; ++i) {
        const long long here = static_cast<long long>(file.size());
        file += "xref\n" + std::to_string(i + 1) + " 1\n" + Entry20(9, 0, 'n') +
                "trailer\n<< /Size 1 /Prev " + std::to_string(prev) + " >>\n";
        prev = here;
    }
    TPDFXRefReader reader(file);
    Recorder rec;
    rec.Attach(reader);
    // Failure at the end of the chain fails the whole read, yet every entry read before it is
    // still reported.
    EXPECT_FALSE(reader.ReadSection(prev));
    EXPECT_EQ(rec.entries.size(), 5000u);
    // The last section report is the broken offset negated.
    EXPECT_EQ(rec.sections.back(), -broken);
}

// Each of the three kinds chains 4000 damaged sections and then appends an 8 MiB tail. If a
// section scanned to the end of the file, the work would grow with sections times tail.
TEST(XRefReader, OpenStringsInLongChainsCostLinearTime) {
    // Every section of a long chain leaves a string open in its dictionary (or, for streams with
    // an indirect /Length, has no "endstream"), and a long tail follows: no section may make the
    // reader parse or search on to the end of the file.
    for (const char* kind : {"tables", "streams", "indirect lengths"}) {
        SCOPED_TRACE(kind);
        const std::string k = kind;
        std::string file = "%PDF-1.5\n";
        long long prev = 0;
        for (int i = 0; i < 4000; ++i) {
            const long long here = static_cast<long long>(file.size());
            // The first section written has no /Prev; every later one names the section before it.
            const std::string entries = i == 0 ? "/Size 1" : "/Size 1 /Prev " + std::to_string(prev);
            if (k == "tables") {
                // The "(" opens a string that runs on past the ">>" and the rest of the file.
                file += "xref\n0 1\n" + Entry20(9, 0, 'n') + "trailer\n<< " + entries + " /Z (>>\n";
            } else if (k == "streams") {
                file += "9 0 obj\n<< /Type /XRef " + entries + " /Z (";
            } else {
                // The indirect /Length cannot be resolved, and no "endstream" follows the single
                // data byte.
                file += "9 0 obj\n<< /Type /XRef " + entries + " /W [ 1 2 1 ] /Length 8 0 R >>\nstream\n\x01";
            }
            prev = here;
        }
        file += std::string(8 << 20, ' ');
        TPDFXRefReader reader(file);
        Recorder rec;
        rec.Attach(reader);
        // The result is not checked; only the number of dictionaries reported counts.
        reader.ReadSection(prev);
        // Every dictionary is reported despite its open string or missing end, so the /Prev chain
        // is still followed through all 4000.
        EXPECT_EQ(rec.trailers.size(), 4000u);  // every section's dictionary was still read
    }
}

// Covers the expected rules for stream rows. A width of 0 for the type means type 1, and type 0 is
// free with the third field as generation. An unknown type gives kind ' ' with offset and
// generation 0. Reading stops at the end of the data, drops a partial last row, ignores an
// unpaired last /Index number, and yields no rows for a negative, all-zero or missing /W. With
// /Predictor 12 the second row 01 00 10 03 is added to 01 00 64 00, giving 02 00 74 03, which is
// type 2, offset 116, generation 3.
TEST(XRefReader, ReadsCrossReferenceStreams) {
    // Row one has type 1, offset 100, generation 0. Row two has type 2 with fields 8 and 3,
    // reported as offset 8 and generation 3.
    const std::string twoRows = "\x01" + Field(100, 2) + Field(0, 1) + "\x02" + Field(8, 2) + Field(3, 1);
    struct Case {
        const char* what;
        std::string dict;
        std::string rows;
        std::vector<Entry> expected;
        bool compress = true;
    } cases[] = {
        {"/W [1 2 1] /Index [5 2]",
         "/Size 7 /Index [ 5 2 ] /W [ 1 2 1 ]",
         twoRows,
         {{5, 0, 100, 'n'}, {6, 3, 8, 'c'}}},
        {"/W [0 2 0]: type 1, generation 0",
         "/Size 2 /W [ 0 2 0 ]",
         Field(10, 2) + Field(20, 2),
         {{0, 0, 10, 'n'}, {1, 0, 20, 'n'}}},
        {"free and unknown types",
         "/Size 2 /W [ 1 1 2 ]",
         std::string("\x00\x05\x00\x01"
                     "\x07\x09\x00\x00",
                     8),
         {{0, 1, 5, 'f'}, {1, 0, 0, ' '}}},
        {"8-byte offsets beyond 4 GiB",
         "/Size 1 /W [ 1 8 2 ]",
         "\x01" + Field(0x123456789ULL, 8) + Field(0, 2),
         {{0, 0, 0x123456789LL, 'n'}}},
        {"5-byte offsets",
         "/Size 1 /W [ 1 5 0 ]",
         "\x01" + Field(0x0100000002ULL, 5),
         {{0, 0, 0x0100000002LL, 'n'}}},
        {"/Index beyond the data",
         "/Size 9 /Index [ 0 1000000000 ] /W [ 1 2 1 ]",
         twoRows,
         {{0, 0, 100, 'n'}, {1, 3, 8, 'c'}}},
        {"a partial last entry",
         "/Size 3 /W [ 1 2 1 ]",
         twoRows + "\x01\x00",
         {{0, 0, 100, 'n'}, {1, 3, 8, 'c'}}},
        {"odd /Index length", "/Size 3 /Index [ 1 1 7 ] /W [ 1 2 1 ]", twoRows, {{1, 0, 100, 'n'}}},
        {"unusable widths", "/Size 2 /W [ 1 -2 1 ]", twoRows, {}},
        {"all widths zero", "/Size 100000000 /W [ 0 0 0 ]", twoRows, {}},
        {"no /W", "/Size 2", twoRows, {}},
        {"uncompressed", "/Size 2 /W [ 1 2 1 ]", twoRows, {{0, 0, 100, 'n'}, {1, 3, 8, 'c'}}, false},
        {"PNG predictor rows",
         "/Size 2 /W [ 1 2 1 ] /DecodeParms << /Predictor 12 /Columns 4 >>",
         std::string("\x02\x01\x00\x64\x00\x02\x01\x00\x10\x03", 10),
         {{0, 0, 100, 'n'}, {1, 3, 116, 'c'}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = "%PDF-1.5\n";
        // Each case is a fresh file, so the stream always sits at offset 9, just after
        // "%PDF-1.5\n".
        const long long at = AppendXRefStream(file, c.dict, c.rows, c.compress);
        TPDFXRefReader reader(file);
        Recorder rec;
        rec.Attach(reader);
        // The read succeeds even when the rows yield no entries, because the dictionary still
        // gives a trailer.
        EXPECT_TRUE(reader.ReadSection(at));
        EXPECT_EQ(rec.entries, c.expected);
        EXPECT_EQ(rec.trailers.size(), 1u);
        EXPECT_TRUE(reader.IsXRefStream());
    }
}

// 64 MiB of zero rows compress to far fewer bytes than the rows they hold. With /W [ 0 0 1 ] each
// one-byte row is an in-use entry, so the count of reported entries must be capped.
TEST(XRefReader, CompressedZerosCannotPromiseMillionsOfEntries) {
    // 64 MB of zero rows compress to a few dozen kilobytes; read as /W [ 0 0 1 ] each byte is an
    // in-use entry. The reader stops long before an owner would hold tens of millions of them.
    const std::string rows(std::size_t{64} << 20, '\0');
    std::string file = "%PDF-1.5\n";
    const long long at = AppendXRefStream(file, "/Size 67108864 /W [ 0 0 1 ]", rows);
    TPDFXRefReader reader(file);
    std::size_t entries = 0;
    int trailers = 0;
    reader.OnEntryFound = [&](std::int32_t, std::int32_t, std::int64_t, XRefEntryKind) { ++entries; };
    reader.OnTrailerFound = [&](const std::string&) { ++trailers; };
    EXPECT_TRUE(reader.ReadSection(at));
    EXPECT_EQ(trailers, 1);
    EXPECT_GT(entries, 0u);
    // The cap allowed is the larger of 2^20 entries and eight per byte of the file on disk.
    EXPECT_LE(entries, std::max<std::size_t>(std::size_t{1} << 20, 8 * file.size()));
}

// /Length 10 0 R names an object that does not exist, yet the stream's row is read and its /Prev
// still leads to the old table.
TEST(XRefReader, StreamWithIndirectLengthStillGivesItsEntries) {
    std::string file = "%PDF-1.5\n";
    const long long old = static_cast<long long>(file.size());
    file += "xref\n0 1\n" + Entry20(0, 65535, 'f') + "trailer\n<< /Size 1 >>\n";
    const long long at = static_cast<long long>(file.size());
    const std::string data = FlateCompressString("\x01" + Field(100, 2) + Field(0, 1));
    file += "9 0 obj\n<< /Type /XRef /Size 1 /W [ 1 2 1 ] /Filter /FlateDecode /Length 10 0 R /Prev " +
            std::to_string(old) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
    TPDFXRefReader reader(file);
    Recorder rec;
    rec.Attach(reader);
    EXPECT_TRUE(reader.ReadSection(at));
    // The stream's entry comes first, then the free entry from the table it names.
    EXPECT_EQ(rec.entries, (std::vector<Entry>{{0, 0, 100, 'n'}, {0, 65535, 0, 'f'}}));
    EXPECT_EQ(rec.trailers.size(), 2u);
}

// BaseOffset makes offsets count from the "%PDF" header and not from the first byte of the file,
// so startxref 9 points just past the header line.
TEST(XRefReader, BaseOffsetShiftsEveryRead) {
    const std::string junk = "garbage before the header\n";
    const std::string body =
        "%PDF-1.4\nxref\n0 1\n" + Entry20(0, 65535, 'f') + "trailer\n<< /Size 1 >>\nstartxref\n9\n%%EOF\n";
    const std::string file = junk + body;
    TPDFXRefReader reader(file);
    reader.BaseOffset = static_cast<std::int64_t>(junk.size());
    Recorder rec;
    rec.Attach(reader);
    EXPECT_EQ(reader.FindStartXRef(), 9);
    EXPECT_TRUE(reader.ReadSection(9));
    EXPECT_EQ(rec.entries.size(), 1u);
    // ReadAt takes a count, then an offset relative to BaseOffset. Here -100 plus 26 junk bytes is
    // before the file, and the read starts at byte 0.
    EXPECT_EQ(reader.ReadAt(4, -100), "garb");
    EXPECT_EQ(reader.ReadAt(4, 1000), "");
}

// Offsets at the ends of the 64-bit range (a startxref of INT64_MIN, a /Prev or /XRefStm of
// INT64_MAX, in a file read past junk before its header) read nothing: no section is reported
// at a negative offset, and no arithmetic on them leaves the range.
TEST(XRefReader, OffsetsAtTheEndsOfTheRangeReadNothing) {
    // Negative offsets are never reported as sections. An offset of INT64_MAX is reported and then
    // negated as a failure. A failed /Prev fails the read, while a failed /XRefStm leaves it
    // successful.
    constexpr long long kMin = std::numeric_limits<std::int64_t>::min();
    constexpr long long kMax = std::numeric_limits<std::int64_t>::max();
    const std::string junk = "junk before the header\n";
    const std::string table = "xref\n0 1\n" + Entry20(0, 65535, 'f');
    struct Case {
        const char* what;
        std::string body;
        long long offset;
        bool read;
        std::vector<long long> sections;
    } cases[] = {
        {"startxref INT64_MIN", "%PDF-1.4\n", kMin, false, {}},
        {"startxref -1", "%PDF-1.4\n", -1, false, {}},
        {"startxref INT64_MAX", "%PDF-1.4\n", kMax, false, {kMax, -kMax}},
        {"/Prev INT64_MAX",
         table + "trailer\n<< /Size 1 /Prev 9223372036854775807 >>\n",
         0,
         false,
         {0, kMax, -kMax}},
        {"/XRefStm INT64_MAX",
         table + "trailer\n<< /Size 1 /XRefStm 9223372036854775807 >>\n",
         0,
         true,
         {0, kMax, -kMax}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = junk + c.body;
        TPDFXRefReader reader(file);
        reader.BaseOffset = static_cast<std::int64_t>(junk.size());
        Recorder rec;
        rec.Attach(reader);
        EXPECT_EQ(reader.ReadSection(c.offset), c.read);
        EXPECT_EQ(rec.sections, c.sections);
        // kMax - 10 plus the junk length would leave the 64-bit range; the read must give nothing
        // and not wrap.
        EXPECT_EQ(reader.ReadAt(40, kMax - 10), "");
        // The most negative offset reads from the start of the file, as any offset before it does.
        EXPECT_EQ(reader.ReadAt(4, kMin), "junk");
    }
    const std::string startxref =
        "%PDF-1.4\n" + table + "trailer\n<< /Size 1 >>\nstartxref\n-9223372036854775808\n%%EOF\n";
    // FindStartXRef returns the written number even when it is negative; ReadSection is the one
    // that refuses it.
    EXPECT_EQ(TPDFXRefReader(startxref).FindStartXRef(), kMin);
}

// An exception thrown by the owner's callback ends the read with false and is not passed on to the
// caller.
TEST(XRefReader, OwnerRefusingAnEntryEndsTheTable) {
    const std::string file =
        "xref\n0 2\n" + Entry20(0, 65535, 'f') + Entry20(9, 0, 'n') + "trailer\n<< /Size 2 >>\n";
    TPDFXRefReader reader(file);
    int seen = 0;
    reader.OnEntryFound = [&](std::int32_t, std::int32_t, std::int64_t, XRefEntryKind) {
        if (++seen == 2) {
            throw std::runtime_error("no");
        }
    };
    EXPECT_FALSE(reader.ReadSection(0));
    // No entry follows the refused one.
    EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace pdf
