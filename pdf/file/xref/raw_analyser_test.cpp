/*
 * Tests TZembRawAnalyser, which scans raw file text for object headers and trailers. Scan turns
 * each found header into a (number, generation, offset) tuple, so a whole file's result is checked
 * with one EXPECT_EQ. Each test calls Analyse on a fresh analyser and then reads its accessors.
 * Cases sit in tables, and SCOPED_TRACE labels each one so a failure names its case.
 */
#include "pdf/file/xref/raw_analyser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace pdf {
namespace {

using Found = std::vector<std::tuple<int, int, long long>>;

// Indices run from 0 to ObjectCount() - 1, so the tuples keep the analyser's order, which the
// two-header case expects to be file order.
Found Scan(const std::string& file) {
    TZembRawAnalyser scan;
    scan.Analyse(file);
    Found found;
    for (int i = 0; i < scan.ObjectCount(); ++i) {
        found.emplace_back(scan.GetObjNum(i), scan.GetGenNum(i), scan.GetOffset(i));
    }
    return found;
}

TEST(RawAnalyser, FindsObjectHeaders) {
    // The 99 padding bytes plus the leading blank put the first digit of "12" at offset 100;
    // offsets point at the object number, not at "obj".
    const std::string pad(99, 'x');
    struct Case {
        const char* what;
        std::string file;
        Found expected;
    } cases[] = {
        {"a header at offset 100", pad + " 12 0 obj\n<< >>\nendobj\n", {{12, 0, 100}}},
        {"line break before obj, two blanks", "%PDF\n7  3\nobj << >> endobj", {{7, 3, 5}}},
        {"number glued to the previous object", "%PDF\n>>1 0 obj", {}},
        {"endobj is no header", "%PDF\n1 0 obj 5 endobj\n", {{1, 0, 5}}},
        {"a header at the very start", "1 0 obj << >> endobj", {}},
        {"two headers with one number, in file order",
         "%\n4 0 obj 1 endobj\n4 0 obj 2 endobj\n",
         {{4, 0, 2}, {4, 0, 19}}},
        {"obj inside a word", "%PDF\n1 0 object", {{1, 0, 5}}},
        {"a header spread wider than the window",
         "%PDF\n1" + std::string(40, ' ') + "0" + std::string(10, ' ') + "obj",
         {}},
        {"a number too large", "%\n99999999999 0 obj", {{-1, 0, 2}}},
        {"a generation past what a table line holds", "%\n1 65536 obj", {{1, 65536, 2}}},
        {"a generation past the 32-bit range", "%\n1 99999999999 obj", {{1, -1, 2}}},
        {"obj at the end of the file", "% 3 0 ob", {}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Scan(c.file), c.expected);
    }
    // Indices past the last object, negative ones and far-off ones are all expected to read as 0
    // rather than fail.
    TZembRawAnalyser scan;
    scan.Analyse("%\n1 0 obj");
    EXPECT_EQ(scan.GetObjNum(1), 0);
    EXPECT_EQ(scan.GetGenNum(-1), 0);
    EXPECT_EQ(scan.GetOffset(5), 0);
}

// The expected text runs only up to the first ">>", so the nested case loses the rest. A
// dictionary left open, a bare keyword and one whose closing ">>" lies 3000 blanks away all give
// empty text.
TEST(RawAnalyser, TakesTheLastTrailer) {
    struct Case {
        std::string file;
        std::string expected;
    } cases[] = {
        {"trailer << /Size 1 >>\n%%EOF\ntrailer\n<< /Size 2 /Root 1 0 R >>\n%%EOF",
         "<< /Size 2 /Root 1 0 R >>"},
        {"trailer << /Size 3 /Info << /A 1 >> /Root 1 0 R >>", "<< /Size 3 /Info << /A 1 >>"},
        {"1 0 obj << >> endobj", ""},
        {"trailer << /Size 3 ", ""},
        {"trailer", ""},
        {"trailer <<" + std::string(3000, ' ') + ">>", ""},
    };
    for (const Case& c : cases) {
        TZembRawAnalyser scan;
        scan.Analyse(c.file);
        EXPECT_EQ(scan.TrailerText(), c.expected);
    }
}

// The newest trailer with /Root, parsed whole: a linearized file's last trailer has no /Root,
// nested dictionaries stay whole, and a cross-reference stream's dictionary counts too.
TEST(RawAnalyser, FindsTheNewestTrailerWithRoot) {
    // Unlike TrailerText, the expected text is the parsed dictionary written back with one entry
    // per line.
    struct Case {
        const char* name;
        std::string file;
        std::string expected;
    } cases[] = {
        {"linearized",
         "trailer\n<< /Size 9 /Root 1 0 R /Prev 99 >>\n1 0 obj\n<< >>\nendobj\ntrailer\n<< /Size 9 >>",
         "<<\n/Size 9\n/Root 1 0 R\n>>\n"},
        {"nested", "trailer << /Size 3 /Info << /A 1 >> /Root 1 0 R >>",
         "<<\n/Size 3\n/Info <<\n/A 1\n>>\n/Root 1 0 R\n>>\n"},
        {"newest of two", "trailer << /Root 1 0 R >>\ntrailer << /Root 2 0 R >>", "<<\n/Root 2 0 R\n>>\n"},
        {"cross-reference stream",
         "1 0 obj\n<< >>\nendobj\n7 0 obj\n<< /Type /XRef /W [ 1 2 1 ] /Size 8 /Root 1 0 R /Length 0 "
         ">>\nstream\n",
         "<<\n/Size 8\n/Root 1 0 R\n>>\n"},
        {"no /Root anywhere", "trailer << /Size 3 >>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZembRawAnalyser scan;
        scan.Analyse(c.file);
        EXPECT_EQ(scan.RootTrailerText(), c.expected);
    }
}

// The newest object of a number runs from its header to the next header of any object, an
// older body of another number among them.
TEST(RawAnalyser, NewestObjectRangeEndsAtTheNextHeader) {
    // Worked offsets: "1 0 obj" starts at 9, "2 0 obj" at 28 and "1 1 obj" at 47. So number 2
    // spans 28 to 47, ending at the next header, and number 1 spans 47 to the end of the file.
    const std::string file = "%PDF-1.4\n1 0 obj\n(a)\nendobj\n2 0 obj\n(b)\nendobj\n1 1 obj\n(c)\nendobj\n";
    TZembRawAnalyser scan;
    scan.Analyse(file);
    struct Case {
        int number;
        bool found;
        std::string text;
        int generation;
    } cases[] = {
        {1, true, "1 1 obj\n(c)\nendobj\n", 1},
        {2, true, "2 0 obj\n(b)\nendobj\n", 0},
        {3, false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        std::int64_t begin = -1;
        std::int64_t end = -1;
        std::int32_t generation = -1;
        // The file size is passed as the end for the last header. The outputs start at -1 and are
        // checked only when the object is found.
        ASSERT_EQ(
            scan.NewestObjectRange(c.number, static_cast<std::int64_t>(file.size()), begin, end, generation),
            c.found);
        if (c.found) {
            EXPECT_EQ(file.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)),
                      c.text);
            EXPECT_EQ(generation, c.generation);
        }
    }
}

}  // namespace
}  // namespace pdf
