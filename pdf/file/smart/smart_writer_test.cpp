/*
 * Checks the writer's output byte by byte and by reading it back: table runs and padded entries,
 * the header, the startxref offset, object framing and line ends, rejected numbers and
 * generations, and that a stream capped at a byte limit makes the write sequence throw
 * EWriteError.
 */
#include "pdf/file/smart/smart_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/file/objects/objects.h"
#include "pdf/file/smart/smart_reader.h"
#include "pdf/file/smart/test_fixtures.h"

namespace pdf {
namespace {

std::string TableOf(const std::string& file) {
    // The + 1 skips the leading line end so the cut starts at "xref" and runs to just before
    // "trailer".
    const std::size_t x = file.find("\nxref\n") + 1;
    return file.substr(x, file.find("trailer\n") - x);
}

TEST(TSmartPDFWriter, TableRunsAndEntries) {
    struct Case {
        std::vector<std::pair<std::int32_t, std::int32_t>> objects;  // number, generation
        std::string table;
    };
    // Offsets follow from a 15-byte header and 20-byte "N 0 obj\nnull\nendobj\n" objects: 15, 35,
    // 55. Object 5, written first, gets 15 yet sits alone in "5 1"; "1 65535 obj" makes its object
    // 24 bytes, so the next offset is 39.
    const Case cases[] = {
        {{}, "xref\n0 1\n0000000000 65535 f \n"},
        {{{1, 0}, {2, 0}, {3, 0}},
         "xref\n0 4\n0000000000 65535 f \n0000000015 00000 n \n0000000035 00000 n \n"
         "0000000055 00000 n \n"},
        {{{5, 0}, {1, 0}, {2, 0}},
         "xref\n0 3\n0000000000 65535 f \n0000000035 00000 n \n0000000055 00000 n \n"
         "5 1\n0000000015 00000 n \n"},
        // Generations are kept whole, so the table and the object's own header agree.
        {{{1, 65535}, {2, 256}},
         "xref\n0 3\n0000000000 65535 f \n0000000015 65535 n \n0000000039 00256 n \n"},
    };
    for (const Case& c : cases) {
        test::MemoryStream out;
        TSmartPDFWriter writer(out);
        writer.WriteHeader("1.4");
        for (const auto& [number, generation] : c.objects) {
            writer.WriteObject(number, generation, "null");
        }
        TPDFStructure pool;
        auto* trailer = static_cast<TPDFDictionary*>(pool.ParseObject("<< /Size 4 >>"));
        writer.WriteXRefAndTrailer(*trailer);
        const std::string& file = out.Data();
        EXPECT_EQ(TableOf(file), c.table);
        EXPECT_EQ(file.substr(0, 15), "%PDF-1.4\n\x25\xE2\xE3\xCF\xD3\n");
        const std::size_t x = file.find("\nxref\n") + 1;
        // startxref must give the byte offset of the "xref" keyword, which is x.
        EXPECT_NE(file.find("startxref\n" + std::to_string(x) + "\n%%EOF\n"), std::string::npos);
        if (!c.objects.empty()) {
            const auto [number, generation] = c.objects.front();
            EXPECT_NE(
                file.find(std::to_string(number) + " " + std::to_string(generation) + " obj\nnull\nendobj\n"),
                std::string::npos);
        }
        // Reading the file back checks that a reader accepts it, not only its text.
        TSmartPDFReader reader(file);
        EXPECT_EQ(reader.Status(), kSmartReady);
    }
}

TEST(TSmartPDFWriter, BodiesEndWithOneLineEnd) {
    test::MemoryStream out;
    TSmartPDFWriter writer(out);
    writer.WriteObject(1, 0, "(a)\n");
    writer.WriteObject(2, 0, "");
    EXPECT_EQ(out.Data(), "1 0 obj\n(a)\nendobj\n2 0 obj\n\nendobj\n");
    EXPECT_THROW(writer.WriteObject(3, 70000, "null"), EPDFError);
    EXPECT_THROW(writer.WriteObject(0, 0, "null"), EPDFError);
}

TEST(TSmartPDFWriter, ShortWritesFail) {
    // Limits 0 and 10 fall inside the 15-byte header and 40 inside object 1, so the failure
    // surfaces at different calls.
    for (const std::int64_t limit : {0, 10, 40}) {
        test::MemoryStream out(limit);
        TSmartPDFWriter writer(out);
        TPDFStructure pool;
        auto* trailer = static_cast<TPDFDictionary*>(pool.ParseObject("<< /Size 2 >>"));
        EXPECT_THROW(
            {
                writer.WriteHeader("1.4");
                writer.WriteObject(1, 0, "<< /Type /Catalog >>");
                writer.WriteXRefAndTrailer(*trailer);
            },
            EWriteError)
            << limit;
    }
}

}  // namespace
}  // namespace pdf
