// The object-level reader, the security handler and the merge checked through pdfinspect against
// qpdf, pdfinfo and pdftoppm on the corpus: passwords open what qpdf opens, objects read as qpdf
// shows them, merged files pass `qpdf --check` with their pages intact, and no corpus file
// crashes or hangs the tool.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pdf/file/objects/objects.h"
#include "pdf/file/security/test_peer.h"

namespace pdf {
namespace {

namespace fs = std::filesystem;
using test::Quote;
using test::RunCommand;

// PDFINSPECT_PATH is supplied by the build as the path of the tool under test.
const std::string kInspect = PDFINSPECT_PATH;

fs::path Corpus(const std::string& sub) {
    return testsupport::TestDataPath(sub);
}

// A "?" password is never tried; only the wrong-password check runs for it.
struct PasswordCase {
    std::string file;   // below the corpus folder
    std::string user;   // "?" when unknown
    std::string owner;  // "?" when unknown
};

// The hand-listed files are followed by every file in the encrypted folder. Each of those is taken
// to open with owner "owner", and with user "user" unless its name contains "empty-user", in which
// case the user password is "".
std::vector<PasswordCase> EncryptedFiles() {
    std::vector<PasswordCase> cases = {
        {"pdf/enc-R2,V1,O=master.pdf", "", "master"},
        {"pdf/enc-R2,V1,U=view,O=master.pdf", "view", "master"},
        {"pdf/enc-R2,V1,U=view,O=view.pdf", "view", "view"},
        {"pdf/enc-R2,V1.pdf", "", ""},
        {"pdf/enc-R3,V2,O=master.pdf", "", "master"},
        {"pdf/enc-R3,V2,U=view,O=view.pdf", "view", "view"},
        {"pdf/enc-XI-R6,V5,O=master.pdf", "", "master"},
        // Only the attachments are encrypted (/StmF and /StrF /Identity): a combination the handler
        // does not support, so no password opens it.
        {"pdf/enc-XI-R6,V5,U=attachment,encrypted-attachments.pdf", "?", "?"},
        {"pdf/enc-XI-R6,V5,U=view,attachments,cleartext-metadata.pdf", "view", "?"},
        {"pdf/enc-XI-R6,V5,U=wwwww,O=wwwww.pdf", "wwwww", "wwwww"},
        {"pdf/enc-XI-long-password.pdf", "?", "?"},
        {"pdf/enc-long-password.pdf", "?", "?"},
    };
    for (const auto& entry : fs::directory_iterator(Corpus("encrypted"))) {
        const std::string name = entry.path().filename().string();
        cases.push_back(
            {"encrypted/" + name, name.find("empty-user") != std::string::npos ? "" : "user", "owner"});
    }
    return cases;
}

// A sanitizer report in the tool (built with ASan and UBSan in CI) exits with this code.
constexpr int kSanitizerExit = 86;
// The exit code 86 here matches kSanitizerExit. timeout ends a hung run after 60 seconds with its
// own exit status (124), which the status checks below reject.
const std::string kToolEnv = "ASAN_OPTIONS=exitcode=86 UBSAN_OPTIONS=exitcode=86:halt_on_error=1 timeout 60 ";

// The exit status comes back through `status`, and the captured output is the return value.
std::string Inspect(const fs::path& file, const std::string& args, int& status) {
    std::string out;
    status = RunCommand(kToolEnv + Quote(kInspect) + " " + Quote(file) + " " + args, &out);
    return out;
}

// Returns the rest of the first line that starts with "name: ". For example, "password: user"
// gives "user" for name "password". "(missing)" makes any EXPECT_EQ against a real value fail.
std::string Field(const std::string& out, const std::string& name) {
    for (const std::string& line : test::SplitLines(out)) {
        if (line.rfind(name + ": ", 0) == 0) {
            return line.substr(name.size() + 2);
        }
    }
    return "(missing)";
}

// Object numbers of a file as qpdf lists them, at most `limit`, spread over the file.
std::vector<int> SampleObjects(const fs::path& file, const std::string& password, std::size_t limit) {
    std::string xref;
    RunCommand("qpdf --show-xref " + Quote("--password=" + password) + " " + Quote(file), &xref);
    std::vector<int> all;
    for (const test::XRefLine& line : test::ParseShowXRef(xref)) {
        // Objects of any generation other than 0 are left out of the sample.
        if (line.generation == 0) {
            all.push_back(line.number);
        }
    }
    std::vector<int> sample;
    // For example, 100 objects with limit 12 give step 8 and indices 0, 8, …, 88, which is 12
    // objects. With 5 objects the step is 1 and all 5 are taken.
    const std::size_t step = std::max<std::size_t>(1, all.size() / limit);
    for (std::size_t i = 0; i < all.size() && sample.size() < limit; i += step) {
        sample.push_back(all[i]);
    }
    return sample;
}

// pdfinspect's text of an object equals qpdf's (keys sorted, strings in hex, /Length aside).
void CompareObjects(const fs::path& file, const std::string& password, std::size_t limit) {
    for (const int number : SampleObjects(file, password, limit)) {
        SCOPED_TRACE(file.filename().string() + " object " + std::to_string(number));
        int status = 0;
        std::string ours =
            Inspect(file, "--password " + Quote(password) + " --object " + std::to_string(number), status);
        ASSERT_EQ(status, 0);
        // Drops pdfinspect's lines in front of the "root: " line, then that line itself. Without a
        // "root: " line, find gives npos, npos + 1 is 0, and only the first line is dropped.
        ours.erase(0, ours.find("\nroot: ") + 1);
        ours.erase(0, ours.find('\n') + 1);
        std::string theirs;
        RunCommand("qpdf --show-object=" + std::to_string(number) + " " + Quote("--password=" + password) +
                       " " + Quote(file),
                   &theirs);
        // For a stream, qpdf prints only its dictionary after this heading; removing the heading
        // leaves text that parses as that dictionary.
        const std::string streamPrefix = "Object is stream.  Dictionary:\n";
        if (theirs.rfind(streamPrefix, 0) == 0) {
            theirs.erase(0, streamPrefix.size());
        }
        TPDFStructure pool;
        TPDFObject* a = pool.ParseObject(ours);
        TPDFObject* b = pool.ParseObject(theirs);
        for (TPDFObject* o : {a, b}) {
            if (o->Tag() == TPDFObject::kTagDictionary) {
                static_cast<TPDFDictionary*>(o)->RemoveKey("Length");
            }
        }
        // qpdf leaves out entries whose reference names no object; so do we here.
        if (a->Tag() == TPDFObject::kTagDictionary && b->Tag() == TPDFObject::kTagDictionary) {
            auto* ad = static_cast<TPDFDictionary*>(a);
            auto* bd = static_cast<TPDFDictionary*>(b);
            // The walk runs backwards, so removing an entry does not move entries still to be
            // visited.
            for (int i = ad->Count() - 1; i >= 0; --i) {
                const auto entry = ad->GetEntry(i);
                if (entry.value->Tag() == TPDFObject::kTagIndRef &&
                    bd->GetValue(entry.key->GetValue()) == nullptr) {
                    ad->RemoveKey(entry.key->GetValue());
                }
            }
        }
        EXPECT_EQ(test::Normalised(a), test::Normalised(b));
    }
}

// Every tool listed must be present; an empty list counts as present.
bool HavePeers(std::initializer_list<const char*> tools) {
    for (const char* tool : tools) {
        if (!test::HavePeerTool(tool)) {
            return false;
        }
    }
    return true;
}

TEST(SmartPeer, EncryptedFilesOpenWithTheirPasswordsOnly) {
    if (!HavePeers({"qpdf"})) {
        GTEST_SKIP() << "qpdf is not installed";
    }
    for (const PasswordCase& c : EncryptedFiles()) {
        SCOPED_TRACE(c.file);
        const fs::path file = testsupport::TestDataPath(c.file);
        int status = 0;
        std::string out = Inspect(file, "--password not-the-password", status);
        // The wrong-password check runs for every case, including the "?" ones, and expects exit 3
        // with the file still reported as encrypted.
        EXPECT_EQ(status, 3);
        EXPECT_EQ(Field(out, "password"), "wrong");
        EXPECT_NE(Field(out, "encrypted"), "no");
        if (c.user != "?") {
            out = Inspect(file, "--password " + Quote(c.user), status);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(Field(out, "password"), "user");
            // Objects are compared against qpdf only under the user password, 12 sampled per file.
            CompareObjects(file, c.user, 12);
        }
        // A password equal to the user one is expected above to report "user", so it is not
        // checked again as owner.
        if (c.owner != "?" && c.owner != c.user) {
            out = Inspect(file, "--password " + Quote(c.owner), status);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(Field(out, "password"), "owner");
        }
    }
}

TEST(SmartPeer, ObjectsMatchQpdf) {
    if (!HavePeers({"qpdf"})) {
        GTEST_SKIP() << "qpdf is not installed";
    }
    int compared = 0;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(Corpus("pdf"))) {
        files.push_back(entry.path());
    }
    // directory_iterator gives no set order; sorting makes the first 40 files the same on each
    // run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        if (compared >= 40) {
            break;
        }
        std::string check;
        // Only files qpdf reads without any repair: on damaged ones the two readers may differ
        // in what they recover.
        if (RunCommand("qpdf --check " + Quote(file), &check) != 0 ||
            check.find("File is not encrypted") == std::string::npos) {
            continue;
        }
        CompareObjects(file, "", 8);
        ++compared;
    }
    // More than 20 of the 40 files must have been compared for the test to pass.
    EXPECT_GT(compared, 20);
}

struct PageInfo {
    int pages = 0;
    std::vector<std::string> sizes;
};

// Reads the page count from pdfinfo's "Pages:" line, then asks for pages 1 to that count. A file
// pdfinfo cannot read leaves pages at 0.
PageInfo PdfInfo(const fs::path& file) {
    PageInfo info;
    std::string out;
    RunCommand("pdfinfo " + Quote(file), &out);
    for (const std::string& line : test::SplitLines(out)) {
        if (line.rfind("Pages:", 0) == 0) {
            info.pages = std::stoi(line.substr(6));
        }
    }
    RunCommand("pdfinfo -f 1 -l " + std::to_string(info.pages) + " " + Quote(file), &out);
    for (const std::string& line : test::SplitLines(out)) {
        const std::size_t at = line.find(" size:");
        if (line.rfind("Page ", 0) == 0 && at != std::string::npos) {
            // Takes the text after " size:" with its leading spaces removed. For example, "Page
            // 1 size: 612 x 792 pts" gives "612 x 792 pts".
            std::string size = line.substr(at + 6);
            size.erase(0, size.find_first_not_of(' '));
            info.sizes.push_back(size);
        }
    }
    return info;
}

std::vector<std::string> Renders(const fs::path& file, const fs::path& dir, const std::string& tag) {
    // pdftoppm writes one image per page, named with the tag, a "-" and the page number. The "-"
    // in the filter keeps tag "a1" from matching "a10" files in the shared folder.
    RunCommand("pdftoppm -r 18 " + Quote(file) + " " + Quote(dir / tag));
    std::vector<fs::path> pages;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().rfind(tag + "-", 0) == 0) {
            pages.push_back(entry.path());
        }
    }
    // Sorted by file name, so the comparison pairs pages in the order of their names.
    std::sort(pages.begin(), pages.end());
    std::vector<std::string> bytes;
    for (const fs::path& p : pages) {
        bytes.push_back(test::ReadFileBytes(p));
    }
    return bytes;
}

TEST(SmartPeer, MergedFilesCheckAndRenderLikeTheirInputs) {
    if (!HavePeers({"qpdf", "pdfinfo", "pdftoppm"})) {
        GTEST_SKIP() << "qpdf, pdfinfo or pdftoppm is not installed";
    }
    const std::pair<const char*, const char*> pairs[] = {
        {"11-pages.pdf", "boxes.pdf"},
        {"form-fields-and-annotations.pdf", "11-pages.pdf"},
        {"fields-two-pages.pdf", "form-fields-and-annotations.pdf"},
        {"direct-outlines.pdf", "11-pages-with-labels.pdf"},
        {"boxes.pdf", "duplicate-page-inherited-1-fixed.pdf"},
    };
    test::ScratchDir dir;
    int index = 0;
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(std::string(a) + " + " + b);
        const fs::path first = Corpus("pdf") / a;
        const fs::path second = Corpus("pdf") / b;
        const fs::path out = dir / ("merged" + std::to_string(index++) + ".pdf");
        ASSERT_EQ(
            RunCommand(Quote(kInspect) + " --merge " + Quote(first) + " " + Quote(second) + " " + Quote(out)),
            0);
        std::string check;
        // The subshell joins qpdf's standard error into the captured text, so warnings printed
        // there are seen.
        RunCommand("( qpdf --check " + Quote(out) + " 2>&1 )", &check);
        EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
        EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
        const PageInfo i1 = PdfInfo(first);
        const PageInfo i2 = PdfInfo(second);
        const PageInfo merged = PdfInfo(out);
        EXPECT_EQ(merged.pages, i1.pages + i2.pages);
        std::vector<std::string> sizes = i1.sizes;
        sizes.insert(sizes.end(), i2.sizes.begin(), i2.sizes.end());
        // The merged file's page sizes must be the first file's in order, followed by the second
        // file's.
        EXPECT_EQ(merged.sizes, sizes);
        std::vector<std::string> renders = Renders(first, dir.path(), "a" + std::to_string(index));
        const std::vector<std::string> second_renders =
            Renders(second, dir.path(), "b" + std::to_string(index));
        renders.insert(renders.end(), second_renders.begin(), second_renders.end());
        const std::vector<std::string> merged_renders = Renders(out, dir.path(), "m" + std::to_string(index));
        // Each merged page must render to the same bytes as the matching input page, taken first
        // from the first file and then from the second.
        ASSERT_EQ(merged_renders.size(), renders.size());
        for (std::size_t p = 0; p < renders.size(); ++p) {
            EXPECT_TRUE(merged_renders[p] == renders[p]) << "page " << p + 1;
        }
    }
}

// Hand-made damaged files merged with a clean one, first and second: qpdf reads the output
// without a warning and finds the pages of both.
TEST(SmartPeer, DamagedFilesMergeIntoFilesQpdfReadsCleanly) {
    if (!HavePeers({"qpdf", "pdfinfo"})) {
        GTEST_SKIP() << "qpdf or pdfinfo is not installed";
    }
    test::ScratchDir dir;
    const fs::path clean = Corpus("pdf") / "11-pages.pdf";
    int index = 0;
    for (const char* name : {"upd-loop-g1.pdf", "bad-prev-two-generations.pdf", "stream-short-length.pdf",
                             "prev-not-a-number.pdf"}) {
        const fs::path damaged = Corpus("hostile") / name;
        // Each damaged file is merged both before and after the clean one.
        for (const bool damagedFirst : {true, false}) {
            SCOPED_TRACE(std::string(name) + (damagedFirst ? " first" : " second"));
            const fs::path out = dir / ("merged" + std::to_string(index++) + ".pdf");
            const fs::path& first = damagedFirst ? damaged : clean;
            const fs::path& second = damagedFirst ? clean : damaged;
            ASSERT_EQ(RunCommand(Quote(kInspect) + " --merge " + Quote(first) + " " + Quote(second) + " " +
                                 Quote(out)),
                      0);
            std::string check;
            RunCommand("( qpdf --check " + Quote(out) + " 2>&1 )", &check);
            EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
            EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
            // 12 pages: the clean file's 11 and one from the damaged file.
            EXPECT_EQ(PdfInfo(out).pages, 12);
        }
    }
}

// Every corpus file goes through the tool (and, in the sanitizer build, through ASan and UBSan):
// it ends with 0 (read), 2 (not PDF) or 3 (password needed or wrong), never with a crash or a hang.
TEST(SmartPeer, EveryCorpusFileRunsThroughPdfinspect) {
    // kToolEnv runs the tool through timeout, so the test cannot run without it.
    if (!HavePeers({"timeout"})) {
        GTEST_SKIP() << "timeout is not installed";
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(Corpus("pdf"))) {
        files.push_back(entry.path());
    }
    for (const auto& entry : fs::directory_iterator(Corpus("encrypted"))) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    test::ScratchDir dir;
    const fs::path reference = Corpus("pdf") / "11-pages.pdf";
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        int status = 0;
        // No password is given, so an encrypted file is expected to end with 3.
        Inspect(file, "--object 1", status);
        EXPECT_TRUE(status == 0 || status == 2 || status == 3) << "exit " << status;
        // Each corpus file is merged after the clean reference, and every merge writes over the
        // same output file.
        const int merged = RunCommand(kToolEnv + Quote(kInspect) + " --merge " + Quote(reference) + " " +
                                      Quote(file) + " " + Quote(dir / "out.pdf"));
        // Any exit from 0 to 3 is accepted; a sanitizer report (86) or a timeout falls outside
        // this range.
        EXPECT_TRUE(merged >= 0 && merged <= 3 && merged != kSanitizerExit) << "merge exit " << merged;
    }
}

}  // namespace
}  // namespace pdf
