// The reader and the damaged-file scan against qpdf on real files: corpus files, files qpdf
// rewrites with object streams or linearized, and qpdf-made files with a destroyed cross-reference.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "pdf/file/xref/raw_analyser.h"
#include "pdf/file/xref/xref_reader.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace pdf {
namespace {

namespace fs = std::filesystem;
using testsupport::HavePeerTool;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::ShellQuote;

// What a number resolves to, in qpdf's words: "uncompressed; offset = 15" or
// "compressed; stream = 1, index = 0".
using XRefMap = std::map<int, std::string>;

// InUse gives qpdf's offset form. Every other kind uses the compressed form, with offset as the
// stream number and generation as the index: Compressed, 1, 0 gives "compressed; stream = 1, index
// = 0".
std::string Describe(XRefEntryKind kind, long long offset, int generation) {
    return kind == XRefEntryKind::InUse
               ? "uncompressed; offset = " + std::to_string(offset)
               : "compressed; stream = " + std::to_string(offset) + ", index = " + std::to_string(generation);
}

// Runs qpdf --show-xref and keeps the text after "N/G: " under N. Lines that do not match are
// skipped, and a later line for the same number replaces an earlier one.
XRefMap QpdfXRef(const std::string& path) {
    XRefMap map;
    std::istringstream lines(RunCommand("qpdf --show-xref " + ShellQuote(path)).output);
    static const std::regex line(R"((\d+)/(\d+): (.*))");
    for (std::string l; std::getline(lines, l);) {
        std::smatch m;
        if (std::regex_match(l, m, line)) {
            map[std::stoi(m[1])] = m[3];
        }
    }
    return map;
}

struct OurRead {
    bool ok = false;
    XRefMap map;  // the newest entry of each number; a newer free entry hides older ones
};

OurRead ReadOurs(const std::string& file) {
    TPDFXRefReader reader(file);
    std::set<int> seen;
    OurRead result;
    // Only the first report of each number counts. A free entry still takes the number into
    // `seen`, so it hides any in-use entry reported after it.
    reader.OnEntryFound = [&](std::int32_t n, std::int32_t g, std::int64_t offset, XRefEntryKind kind) {
        if (seen.insert(n).second && (kind == XRefEntryKind::InUse || kind == XRefEntryKind::Compressed)) {
            result.map[n] = Describe(kind, offset, g);
        }
    };
    const std::int64_t start = reader.FindStartXRef();
    // Success needs a startxref offset above 0 and a section read that succeeds.
    result.ok = start > 0 && reader.ReadSection(start);
    return result;
}

// Object 0 and entries past the trailer's /Size are not objects to qpdf.
XRefMap WithoutFreeHead(XRefMap map, const XRefMap& reference) {
    // Numbers absent from qpdf's list are dropped only above its largest number. With a largest of
    // 12, our entry 15 is dropped but an extra 7 stays and fails the comparison; an empty
    // reference drops nothing.
    map.erase(0);
    for (auto it = map.begin(); it != map.end();) {
        it = (reference.count(it->first) == 0 && !reference.empty() && it->first > reference.rbegin()->first)
                 ? map.erase(it)
                 : std::next(it);
    }
    return map;
}

// The reader succeeds on the file and its newest entries are the ones qpdf lists.
void ExpectEntriesOfQpdf(const std::string& path) {
    const OurRead ours = ReadOurs(ReadFileBytes(path));
    EXPECT_TRUE(ours.ok);
    const XRefMap theirs = QpdfXRef(path);
    EXPECT_EQ(WithoutFreeHead(ours.map, theirs), theirs);
}

// A file name inside a test's own temporary folder.
std::string FileIn(const testsupport::ScopedTempDir& dir, const std::string& name) {
    return (dir.path() / name).string();
}

// Reads "code name" pairs from the test data table. The loop stops at the first pair that does not
// parse, so later lines are ignored.
std::map<std::string, int> CheckResults() {
    std::map<std::string, int> results;
    std::ifstream in(testsupport::TestDataPath("pdf-check.tsv"));
    int code = 0;
    std::string name;
    while (in >> code >> name) {
        results[name] = code;
    }
    return results;
}

TEST(QpdfXRef, EntriesEqualQpdfOnCleanCorpusFiles) {
    if (!HavePeerTool("qpdf")) {
        GTEST_SKIP() << "qpdf is not installed";
    }
    int compared = 0;
    for (const auto& [name, check] : CheckResults()) {
        if (check != 0) {
            continue;  // qpdf repaired these; its table is a reconstruction, not the file's
        }
        SCOPED_TRACE(name);
        ExpectEntriesOfQpdf(testsupport::PdfCorpusPath(name).string());
        ++compared;
    }
    // A count of 100 or less fails, so a corpus that is largely missing cannot pass by skipping.
    EXPECT_GT(compared, 100);
}

TEST(QpdfXRef, FilesRewrittenByQpdf) {
    if (!HavePeerTool("qpdf")) {
        GTEST_SKIP() << "qpdf is not installed";
    }
    const testsupport::ScopedTempDir dir("selvanto-xref");
    const char* sources[] = {"sample-form.pdf", "11-pages.pdf",         "form-fields-and-annotations.pdf",
                             "hybrid-xref.pdf", "need-appearances.pdf", "20-pages.pdf"};
    const char* modes[] = {"--object-streams=generate", "--linearize",
                           "--linearize --object-streams=generate", "--object-streams=preserve",
                           "--qdf --object-streams=disable"};
    int compared = 0;
    for (const char* source : sources) {
        for (const char* mode : modes) {
            const std::string in = testsupport::PdfCorpusPath(source).string();
            // Each mode overwrites the same out.pdf in the test's folder.
            const std::string out = FileIn(dir, "out.pdf");
            const auto made =
                RunCommand("qpdf " + std::string(mode) + " " + ShellQuote(in) + " " + ShellQuote(out));
            // Exit 3 is qpdf's success with warnings, so only other failures skip the combination.
            if (made.exitCode != 0 && made.exitCode != 3) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << source << " " << mode);
            ExpectEntriesOfQpdf(out);
            ++compared;
        }
    }
    EXPECT_GT(compared, 20);
}

TEST(QpdfXRef, ScanFindsEveryObjectOfADestroyedCrossReference) {
    if (!HavePeerTool("qpdf")) {
        GTEST_SKIP() << "qpdf is not installed";
    }
    const testsupport::ScopedTempDir dir("selvanto-xref");
    const char* sources[] = {"sample-form.pdf", "11-pages.pdf", "form-fields-and-annotations.pdf",
                             "20-pages.pdf", "need-appearances.pdf"};
    for (const char* source : sources) {
        const std::string out = FileIn(dir, "plain.pdf");
        RunCommand("qpdf --object-streams=disable " +
                   ShellQuote(testsupport::PdfCorpusPath(source).string()) + " " + ShellQuote(out));
        const std::string intact = ReadFileBytes(out);
        const XRefMap theirs = QpdfXRef(out);
        ASSERT_FALSE(theirs.empty()) << source;
        // The last "\nxref" starts the table. Two damaged copies are made: one cut just after that
        // newline, and one of full length with every byte from there set to '\0'.
        const std::size_t xref = intact.rfind("\nxref");
        ASSERT_NE(xref, std::string::npos);
        std::string zeroed = intact;
        std::fill(zeroed.begin() + static_cast<long>(xref) + 1, zeroed.end(), '\0');
        for (const std::string& damaged : {intact.substr(0, xref + 1), zeroed}) {
            SCOPED_TRACE(testing::Message()
                         << source << (damaged.size() == intact.size() ? " zeroed" : " truncated"));
            // The reader must fail on both copies, so the scan is what finds the objects.
            EXPECT_FALSE(ReadOurs(damaged).ok);
            TZembRawAnalyser scan;
            scan.Analyse(damaged);
            XRefMap found;
            for (int i = 0; i < scan.ObjectCount(); ++i) {
                // Generations are not compared; the offset form matches qpdf's "uncompressed"
                // lines for plain files.
                found[scan.GetObjNum(i)] = Describe(XRefEntryKind::InUse, scan.GetOffset(i), 0);
            }
            EXPECT_EQ(found, theirs);
        }
        // With only the table destroyed, the trailer is still found.
        TZembRawAnalyser scan;
        // The table is left intact here, so the last "trailer" keyword is still found.
        scan.Analyse(intact);
        EXPECT_NE(scan.TrailerText().find("/Root"), std::string::npos);
    }
}

// Every corpus file goes through the reader, and through the scan where the reader fails,
// without a crash, a hang or a sanitizer report.
TEST(QpdfXRef, EveryCorpusFileIsReadOrScanned) {
    int files = 0;
    for (const auto& entry : fs::directory_iterator(testsupport::PdfCorpusPath())) {
        const std::string file = ReadFileBytes(entry.path().string());
        TPDFXRefReader reader(file);
        std::size_t entries = 0;
        reader.OnEntryFound = [&](std::int32_t, std::int32_t, std::int64_t, XRefEntryKind) { ++entries; };
        reader.OnTrailerFound = [](const std::string&) {};
        const std::int64_t start = reader.FindStartXRef();
        // The scan runs only when the reader fails or reports no entries at all.
        if (start <= 0 || !reader.ReadSection(start) || entries == 0) {
            TZembRawAnalyser scan;
            scan.Analyse(file);
            // Each header takes bytes of its own, so a count above the file size would mean the
            // scan is miscounting.
            EXPECT_LE(scan.ObjectCount(), static_cast<std::int32_t>(file.size()));
        }
        ++files;
    }
    // More than 400 files must be visited, so a corpus path that is missing or nearly empty fails
    // the test.
    EXPECT_GT(files, 400);
}

}  // namespace
}  // namespace pdf
