// The merge of listed files: the one-pass merge against merging two files at a time pass after
// pass, object by object; refusals that leave an existing output alone; the two-file merge's
// numbering.
#include "pdf/document/list_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "pdf/document/fennic.h"
#include "pdf/document/fennic_test_support.h"
#include "pdf/file/base/wide_file.h"
#include "pdf/file/smart/smart_reader.h"
#include "testsupport/pdf_builder.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/string_stream.h"

namespace pdf {
namespace {

using fennic_test::TestFile;
using fennic_test::Wide;

// Merging two at a time: the first two into T1, then T1 (copied to T2) with each next file.
int MergePassByPass(TFennic& api, const std::vector<std::filesystem::path>& files,
                    const std::filesystem::path& folder, const std::filesystem::path& output) {
    // T1 holds the running result. T2 is a copy of it, so that no pass reads the same file it
    // writes.
    const auto t1 = folder / "T1.dat";
    const auto t2 = folder / "T2.dat";
    // A failure in the first pass reports 0, as TListMergeResult does for a stop at file 1 or 2.
    if (api.MergeTwoFiles(Wide(files[0]), Wide(files[1]), Wide(t1)) != 1) {
        return 0;
    }
    int result = 2;
    for (std::size_t k = 2; k < files.size(); ++k) {
        if (!api.CopyFileChecked(Wide(t1), Wide(t2))) {
            return 0;
        }
        std::filesystem::remove(t1);
        // A failure at 0-based index k returns k, the number of files already merged: with four
        // files and the fourth refused, k = 3 and the result is 3.
        if (api.MergeTwoFiles(Wide(t2), Wide(files[k]), Wide(t1)) != 1) {
            return static_cast<int>(k);
        }
        result = static_cast<int>(k) + 1;
    }
    // A failed final copy reports 0, because nothing reached the output.
    return api.CopyFileChecked(Wide(t1), Wide(output)) ? result : 0;
}

// The trailer without /ID, which is new in every written file.
std::string TrailerWithoutId(TSmartPDFReader& reader) {
    TPDFDictionary* trailer = reader.FirstTrailer();
    // /ID is deleted on each reader's own trailer before the trailers are compared as text.
    trailer->DeleteKey("ID");
    return trailer->SaveToString();
}

// Both files must hold the same object numbers, each with the same text and generation, the same
// trailer apart from /ID, and the same first nine bytes, the header line.
void ExpectSameObjects(const std::string& expectedFile, const std::string& actualFile) {
    TSmartPDFReader expected(expectedFile);
    TSmartPDFReader actual(actualFile);
    ASSERT_EQ(expected.Status(), kSmartReady);
    ASSERT_EQ(actual.Status(), kSmartReady);
    // An assertion, so that a file missing some number stops the test before the loop reads that
    // number.
    ASSERT_EQ(expected.EntryNumbers(), actual.EntryNumbers());
    for (const std::int32_t number : expected.EntryNumbers()) {
        std::string a;
        std::string b;
        expected.GetObjectText(number, a);
        actual.GetObjectText(number, b);
        ASSERT_EQ(a, b) << "object " << number;
        ASSERT_EQ(expected.GetGeneration(number), actual.GetGeneration(number)) << number;
    }
    EXPECT_EQ(TrailerWithoutId(expected), TrailerWithoutId(actual));
    EXPECT_EQ(expectedFile.substr(0, 9), actualFile.substr(0, 9));
}

TEST(ListMergeTest, OnePassEqualsPassByPassObjectByObject) {
    // Lists repeat files and include damaged inputs. Each must merge whole, since both results are
    // asserted to equal the list's length.
    const std::vector<std::vector<std::string>> lists = {
        {"11-pages.pdf", "sample-form.pdf"},
        {"sample-form.pdf", "11-pages.pdf", "form-filled-by-acrobat.pdf"},
        {"11-pages.pdf", "sample-form.pdf", "outlines-split-01-10.pdf", "outlines-split-11-20.pdf",
         "fields-two-pages.pdf"},
        {"outlines-split-01-10.pdf", "outlines-split-11-20.pdf", "11-pages.pdf", "outlines-split-01-10.pdf",
         "sample-form.pdf", "outlines-split-11-20.pdf"},
        {"form-no-need-appearances-filled.pdf", "appearances-1-rotated.pdf", "sample-form.pdf",
         "form-no-need-appearances-filled.pdf"},
        {"11-pages.pdf", "11-pages.pdf", "sample-form.pdf", "outlines-split-01-10.pdf", "sample-form.pdf"},
        {"bad-xref.pdf", "11-pages.pdf", "11-pages.pdf", "form-bad-fields-array.pdf"},
    };
    for (const auto& list : lists) {
        std::string trace;
        for (const auto& name : list) {
            trace += name + " ";
        }
        SCOPED_TRACE(trace);
        testsupport::ScopedTempDir dir;
        TFennic api;
        std::vector<std::filesystem::path> files;
        for (const auto& name : list) {
            files.push_back(TestFile(name));
            // The one-pass merge reads the named list, filled in the same order as `files`.
            api.FileListAppend(u"FilesToMerge", Wide(files.back()));
        }
        const auto reference = dir.path() / "reference.pdf";
        const auto output = dir.path() / "output.pdf";
        ASSERT_EQ(MergePassByPass(api, files, dir.path(), reference), static_cast<int>(list.size()));
        ASSERT_EQ(api.MergeListedFiles(u"FilesToMerge", Wide(output)), static_cast<int>(list.size()));
        ExpectSameObjects(testsupport::ReadFileBytes(reference), testsupport::ReadFileBytes(output));
        TPDFDocument merged;
        ASSERT_EQ(merged.LoadFromBytes(testsupport::ReadFileBytes(output), u""), TPDFDocument::kLoaded);
        // The merged tree must hold as many page references as all the inputs have pages together.
        std::int32_t pages = 0;
        for (const auto& file : files) {
            TPDFDocument one;
            ASSERT_EQ(one.LoadFromBytes(testsupport::ReadFileBytes(file), u""), TPDFDocument::kLoaded);
            pages += one.PageCount();
        }
        EXPECT_EQ(static_cast<std::int32_t>(merged.PageReferences().size()), pages);
    }
}

// The fuzz targets' seed files: small hand-made and damaged inputs.
std::vector<std::filesystem::path> SeedFiles() {
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"fuzz/seeds/smart_reader", "fuzz/seeds/merge"}) {
        const auto path = testsupport::RepositoryPath(folder);
        // A seed folder that is not there is skipped, and the test skips when both are missing.
        if (!std::filesystem::is_directory(path)) {
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            files.push_back(entry.path());
        }
    }
    // Sorted, because directory order is not specified.
    std::sort(files.begin(), files.end());
    return files;
}

// Each seed first, in the middle and last of a list: the one-pass merge gives the count, the
// error and, when it merged, the objects that merging two at a time gives.
TEST(ListMergeTest, OnePassEqualsPassByPassOnTheSeedFiles) {
    const std::vector<std::filesystem::path> seeds = SeedFiles();
    if (seeds.empty()) {
        GTEST_SKIP() << testsupport::MissingTestDataMessage(testsupport::RepositoryPath("fuzz/seeds"));
    }
    const auto good = TestFile("11-pages.pdf");
    SKIP_WITHOUT_TEST_DATA(good);
    for (const auto& seed : seeds) {
        for (const std::vector<std::filesystem::path>& files :
             {std::vector{seed, good, seed}, std::vector{good, seed, good}, std::vector{good, good, seed}}) {
            SCOPED_TRACE(files[0].filename().string() + " " + files[1].filename().string() + " " +
                         files[2].filename().string());
            testsupport::ScopedTempDir dir;
            // Two separate objects, so the error left by one merge cannot show up as the other's.
            TFennic passByPass;
            TFennic onePass;
            for (const auto& file : files) {
                onePass.FileListAppend(u"FilesToMerge", Wide(file));
            }
            const auto reference = dir.path() / "reference.pdf";
            const auto output = dir.path() / "output.pdf";
            const int expected = MergePassByPass(passByPass, files, dir.path(), reference);
            const int merged = onePass.MergeListedFiles(u"FilesToMerge", Wide(output));
            EXPECT_EQ(merged, expected);
            EXPECT_EQ(onePass.LastError, passByPass.LastError);
            // Objects are compared only when both merges took all three files. Otherwise the count
            // and the error must still agree.
            if (merged == expected && expected == static_cast<int>(files.size())) {
                ExpectSameObjects(testsupport::ReadFileBytes(reference), testsupport::ReadFileBytes(output));
            }
        }
    }
}

TEST(ListMergeTest, AListOfOneIsCopied) {
    testsupport::ScopedTempDir dir;
    TFennic api;
    api.FileListAppend(u"FilesToMerge", Wide(TestFile("sample-form.pdf")));
    const auto output = dir.path() / "file_completo.pdf";
    // Old content is written first, so the copy is seen to replace it.
    testsupport::WriteFileBytes(output, "older output");
    EXPECT_EQ(api.MergeListedFiles(u"FilesToMerge", Wide(output)), 1);
    EXPECT_EQ(testsupport::ReadFileBytes(output), testsupport::ReadFileBytes(TestFile("sample-form.pdf")));
    // An unknown list name merges nothing.
    EXPECT_EQ(api.MergeListedFiles(u"NoList", Wide(output)), 0);
    api.FileListAppend(u"Empty", u"x");
    api.FileListRemove(u"Empty");
    EXPECT_EQ(api.MergeListedFiles(u"Empty", Wide(output)), 0);
}

TEST(ListMergeTest, ARefusedInputLeavesTheOldOutputAlone) {
    struct Case {
        std::string name;
        std::vector<std::string> files;
        int result;
        std::int32_t error;
    };
    // The results follow the header's rule: a stop at file 3 gives 2, at file 2 gives 0, and at
    // file 4 gives 3.
    const std::vector<Case> cases = {
        {"third encrypted", {"11-pages.pdf", "sample-form.pdf", "encrypted-r4-aes-128.pdf"}, 2, 410},
        {"second encrypted", {"11-pages.pdf", "encrypted-r4-aes-128.pdf", "sample-form.pdf"}, 0, 410},
        {"fourth not a PDF", {"11-pages.pdf", "sample-form.pdf", "11-pages.pdf", "text"}, 3, 409},
        {"third missing", {"11-pages.pdf", "sample-form.pdf", "missing"}, 2, 401},
        {"third has a field that cannot move",
         {"11-pages.pdf", "sample-form.pdf", "hostile/huge-field-ref.pdf"},
         2,
         403},
        {"second has a field that cannot move",
         {"11-pages.pdf", "hostile/huge-field-ref.pdf", "sample-form.pdf"},
         0,
         403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedTempDir dir;
        // "text" is a file with no PDF header, and "missing" is never created.
        testsupport::WriteFileBytes(dir.path() / "text", "no header here");
        TFennic api;
        for (const auto& name : c.files) {
            const auto path = name == "text" || name == "missing" ? dir.path() / name : TestFile(name);
            api.FileListAppend(u"FilesToMerge", Wide(path));
        }
        const auto output = dir.path() / "file_completo.pdf";
        testsupport::WriteFileBytes(output, "older output");
        EXPECT_EQ(api.MergeListedFiles(u"FilesToMerge", Wide(output)), c.result);
        EXPECT_EQ(api.LastError, c.error);
        EXPECT_EQ(testsupport::ReadFileBytes(output), "older output");
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            ++files;
        }
        // The folder starts with "text" and the output, so two entries means the merge left
        // nothing else.
        EXPECT_EQ(files, 2u) << "no temporary file is left behind";
    }
}

// A merge reports its own outcome: after an open refused for its password, a list that merges
// whole says no error, and a list stopped by an input counts only the files before it.
TEST(ListMergeTest, AnEarlierErrorIsNotReportedAgain) {
    testsupport::ScopedTempDir dir;
    TFennic api;
    const auto encrypted = TestFile("encrypted-r4-aes-128.pdf");
    SKIP_WITHOUT_TEST_DATA(encrypted);
    const auto output = dir.path() / "file_completo.pdf";
    api.FileListAppend(u"Whole", Wide(TestFile("11-pages.pdf")));
    api.FileListAppend(u"Whole", Wide(TestFile("sample-form.pdf")));
    api.FileListAppend(u"Refused", Wide(TestFile("11-pages.pdf")));
    api.FileListAppend(u"Refused", Wide(TestFile("sample-form.pdf")));
    api.FileListAppend(u"Refused", Wide(encrypted));
    struct Step {
        std::u16string list;
        int result;
        std::int32_t error;
    };
    // Before each step an open fails with 404. Whole lists then report 0, and the refused list
    // reports its own error, so each merge sets LastError afresh.
    for (const Step& step : {Step{u"Whole", 2, 0}, Step{u"Refused", 2, 410}, Step{u"Whole", 2, 0}}) {
        // The trace joins result and error into one number, e.g. 2 * 1000 + 410 = 2410.
        SCOPED_TRACE(step.result * 1000 + step.error);
        ASSERT_EQ(api.OpenDocumentFile(Wide(encrypted), u"wrong password"), 0);
        ASSERT_EQ(api.LastError, 404);
        EXPECT_EQ(api.MergeListedFiles(step.list, Wide(output)), step.result);
        EXPECT_EQ(api.LastError, step.error);
    }
    ASSERT_EQ(api.OpenDocumentFile(Wide(encrypted), u"wrong password"), 0);
    EXPECT_EQ(api.MergeTwoFiles(Wide(TestFile("11-pages.pdf")), Wide(TestFile("sample-form.pdf")),
                                Wide(dir.path() / "two.pdf")),
              1);
    EXPECT_EQ(api.LastError, 0);
    // The merge of two streams, after an open of a file that does not exist.
    ASSERT_EQ(api.OpenDocumentFile(Wide(dir.path() / "missing.pdf"), u""), 0);
    ASSERT_EQ(api.LastError, 401);
    // Read as the merges read their inputs, so other tests may read the same files meanwhile.
    TFennicWideFileStream one(Wide(TestFile("11-pages.pdf")), fmOpenRead | fmShareDenyWrite);
    TFennicWideFileStream two(Wide(TestFile("sample-form.pdf")), fmOpenRead | fmShareDenyWrite);
    testsupport::StringStream merged;
    EXPECT_EQ(api.MergeTwoStreams(one, two, merged), 1);
    EXPECT_EQ(api.LastError, 0);
}

#ifndef _WIN32
// Runs `merge` in a child process whose files may grow to `limit` bytes only, as on a file
// system that fills up: writes beyond it fail (the signal that would end the child is ignored).
// Gives "result error" as the child reports them, or what went wrong.
template <class Merge>
std::string MergeWithFileSizeLimit(rlim_t limit, Merge merge) {
    int channel[2];
    // The pipe carries the child's "result error" text back to the parent.
    if (pipe(channel) != 0) {
        return "no pipe";
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        // The soft and hard limits are the same, so the child cannot raise its own limit.
        const rlimit size{limit, limit};
        // Reported when setrlimit fails, so the test fails on the text instead of merging without
        // a limit.
        std::string report = "no limit";
        if (setrlimit(RLIMIT_FSIZE, &size) == 0) {
            TFennic api;
            const int result = merge(api);
            report = std::to_string(result) + " " + std::to_string(api.LastError);
        }
        const ssize_t written = write(channel[1], report.data(), report.size());
        // _exit skips the parent's atexit handlers and stdio flushing in the child. The exit
        // status is 1 when the report was cut short.
        _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    // The parent closes its write end, so read meets end of file once the child exits.
    close(channel[1]);
    std::string report;
    char buffer[64];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<std::size_t>(n));
    }
    close(channel[0]);
    int status = 0;
    // A failed fork, a failed wait, a signal, or a non-zero exit all give "child failed: " with
    // whatever was read.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "child failed: " + report;
    }
    return report;
}

// A full file system while the merged file is written: nothing is merged, whatever number of
// inputs had gone out before the write failed, and the earlier output stays.
TEST(ListMergeTest, AFailedWriteMergesNothingAndKeepsTheOldOutput) {
    testsupport::ScopedTempDir dir;
    // 24 inputs of some 20 KB each: the merged file passes the write buffer's size (so that
    // a write fails while inputs are still being merged) and the limit long before its end.
    constexpr int kFiles = 24;
    constexpr rlim_t kLimit = 100 * 1024;
    // 24 streams of 20 KiB are about 480 KiB, far beyond the 100 KiB limit.
    const std::string page(20 * 1024, 'x');
    std::vector<std::filesystem::path> files;
    for (int i = 1; i <= kFiles; ++i) {
        files.push_back(dir.path() / ("page" + std::to_string(i) + ".pdf"));
        // Each input is one page whose content stream holds 20 KiB of filler.
        testsupport::WriteFileBytes(
            files.back(),
            testsupport::ClassicPdf({
                {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R >>"},
                {4, "<< /Length " + std::to_string(page.size()) + " >>\nstream\n" + page + "\nendstream"},
            }));
    }
    const auto output = dir.path() / "file_completo.pdf";
    testsupport::WriteFileBytes(output, "older output");
    EXPECT_EQ(MergeWithFileSizeLimit(kLimit,
                                     [&](TFennic& api) {
                                         for (const auto& file : files) {
                                             api.FileListAppend(u"FilesToMerge", Wide(file));
                                         }
                                         return api.MergeListedFiles(u"FilesToMerge", Wide(output));
                                     }),
              "0 403");
    EXPECT_EQ(testsupport::ReadFileBytes(output), "older output");
    std::size_t left = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++left;
    }
    // Only the inputs and the old output remain.
    EXPECT_EQ(left, files.size() + 1) << "no temporary file is left behind";
    // Without the limit the same list merges whole.
    TFennic api;
    for (const auto& file : files) {
        api.FileListAppend(u"FilesToMerge", Wide(file));
    }
    EXPECT_EQ(api.MergeListedFiles(u"FilesToMerge", Wide(output)), kFiles);
    // The whole output is larger than the limit, so the limited run must have hit it.
    EXPECT_GT(testsupport::ReadFileBytes(output).size(), kLimit);
}

#endif

TEST(ListMergeTest, AnOutputHeldByAnotherProgramIsNotTouched) {
    testsupport::ScopedTempDir dir;
    TFennic api;
    api.FileListAppend(u"FilesToMerge", Wide(TestFile("11-pages.pdf")));
    api.FileListAppend(u"FilesToMerge", Wide(TestFile("sample-form.pdf")));
    const auto output = dir.path() / "file_completo.pdf";
    testsupport::WriteFileBytes(output, "held");
    // The output is held open with an exclusive share mode while both kinds of merge try to
    // replace it.
    TFennicWideFileStream holder(Wide(output), fmOpenRead | fmShareExclusive);
    EXPECT_EQ(api.MergeListedFiles(u"FilesToMerge", Wide(output)), 0);
    EXPECT_EQ(
        api.MergeTwoFiles(Wide(TestFile("11-pages.pdf")), Wide(TestFile("sample-form.pdf")), Wide(output)),
        0);
    EXPECT_EQ(api.LastError, 402);
    EXPECT_EQ(testsupport::ReadFileBytes(output), "held");
}

#ifndef _WIN32
// The last write of a merge fails (the file system is full): the merge reports the failure and
// the older output stays, with no temporary file left beside it.
TEST(ListMergeTest, AFailingLastWriteLeavesTheOldOutput) {
    const auto first = TestFile("11-pages.pdf");
    const auto second = TestFile("sample-form.pdf");
    SKIP_WITHOUT_TEST_DATA(first);
    SKIP_WITHOUT_TEST_DATA(second);
    // Far below the merged file (several KiB), far above the merge's 2-byte check of its folder.
    constexpr rlim_t kLimit = 1000;
    struct Case {
        const char* name;
        std::function<int(TFennic&, const std::filesystem::path&)> merge;
    };
    // Both the list merge and the two-file merge must report "0 403" and keep the old output.
    const Case cases[] = {
        {"listed files",
         [&](TFennic& api, const std::filesystem::path& output) {
             api.FileListAppend(u"FilesToMerge", Wide(first));
             api.FileListAppend(u"FilesToMerge", Wide(second));
             return api.MergeListedFiles(u"FilesToMerge", Wide(output));
         }},
        {"two files",
         [&](TFennic& api, const std::filesystem::path& output) {
             return api.MergeTwoFiles(Wide(first), Wide(second), Wide(output));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedTempDir dir;
        const auto output = dir.path() / "file_completo.pdf";
        ASSERT_TRUE(testsupport::WriteFileBytes(output, "older output"));
        EXPECT_EQ(MergeWithFileSizeLimit(kLimit, [&](TFennic& api) { return c.merge(api, output); }),
                  "0 403");
        EXPECT_EQ(testsupport::ReadFileBytes(output), "older output");
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            ++files;
        }
        // Only the old output remains in the folder.
        EXPECT_EQ(files, 1u) << "no temporary file is left behind";
    }
}
#endif

// Objects 1 to 4 are a catalog, a pages root, one page and a form, and 5 to `highest` are plain
// numbers, so `highest` is the file's highest object number. Without withForm, object 4 stays in
// the file but the catalog does not refer to it.
std::string NumberedFile(int highest, bool withForm) {
    std::vector<testsupport::PdfObject> objects = {
        {1, withForm ? "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>"
                     : "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 400] >>"},
        {3, "<< /Type /Page /Parent 2 0 R >>"},
        {4, "<< /Fields [] >>"},
    };
    for (int n = 5; n <= highest; ++n) {
        objects.push_back({n, std::to_string(n)});
    }
    return testsupport::ClassicPdf(objects);
}

TEST(ListMergeTest, TwoFilesAreNumberedOneAfterTheOther) {
    struct Case {
        bool firstHasForm;
        std::int32_t size;
        std::int32_t secondRoot;
    };
    // a.pdf has objects 1 to 10 and b.pdf objects 1 to 7. The expected /Size and the number of the
    // second pages root differ with whether a.pdf's catalog has a form.
    for (const Case& c : {Case{true, 18, 12}, Case{false, 19, 13}}) {
        SCOPED_TRACE(c.firstHasForm);
        testsupport::ScopedTempDir dir;
        testsupport::WriteFileBytes(dir.path() / "a.pdf", NumberedFile(10, c.firstHasForm));
        testsupport::WriteFileBytes(dir.path() / "b.pdf", NumberedFile(7, true));
        TFennic api;
        const auto output = dir.path() / "out.pdf";
        testsupport::WriteFileBytes(output, "older output");
        ASSERT_EQ(api.MergeTwoFiles(Wide(dir.path() / "a.pdf"), Wide(dir.path() / "b.pdf"), Wide(output)), 1);
        const std::string bytes = testsupport::ReadFileBytes(output);
        EXPECT_EQ(bytes.substr(0, 9), "%PDF-1.4\n");
        TSmartPDFReader reader(bytes);
        ASSERT_EQ(reader.Status(), kSmartReady);
        EXPECT_EQ(reader.FirstTrailer()->GetInteger("Size", 0), c.size);
        auto* root = static_cast<TPDFDictionary*>(reader.GetObject(2, nullptr));
        // The second file's pages root is appended to the first file's /Kids, and /Count becomes
        // 2.
        EXPECT_EQ(root->GetValue("Kids")->SaveToString(),
                  "[ 3 0 R " + std::to_string(c.secondRoot) + " 0 R ]");
        EXPECT_EQ(root->GetInteger("Count", 0), 2);
        // In b.pdf the page follows its pages root and has no /MediaBox of its own, only the
        // root's, yet the moved page must carry [0 0 300 400].
        auto* page = static_cast<TPDFDictionary*>(reader.GetObject(c.secondRoot + 1, nullptr));
        EXPECT_EQ(page->GetValue("MediaBox")->SaveToString(), "[ 0 0 300 400 ]");
    }
}

TEST(ListMergeTest, TwoFileMergeRefusalLeavesTheOutput) {
    testsupport::ScopedTempDir dir;
    TFennic api;
    const auto output = dir.path() / "out.pdf";
    testsupport::WriteFileBytes(output, "older output");
    EXPECT_EQ(api.MergeTwoFiles(Wide(TestFile("11-pages.pdf")), Wide(TestFile("encrypted-r4-aes-128.pdf")),
                                Wide(output)),
              0);
    EXPECT_EQ(api.LastError, 410);
    EXPECT_EQ(testsupport::ReadFileBytes(output), "older output");
    // A missing second input also leaves the output as it was.
    EXPECT_EQ(
        api.MergeTwoFiles(Wide(TestFile("11-pages.pdf")), Wide(dir.path() / "missing.pdf"), Wide(output)), 0);
    EXPECT_EQ(api.LastError, 401);
}

TEST(ListMergeTest, ProgressFollowsThePasses) {
    TFennic api;
    std::vector<int> seen;
    api.OnProgress = [&](std::int32_t p) { seen.push_back(p); };
    api.ReportProgress(50);
    // Repeating the same value is reported only once.
    api.ReportProgress(50);
    api.ReportProgress(100);
    EXPECT_EQ(seen, (std::vector<int>{50, 100}));
}

TEST(ListMergeTest, TempFolderCheck) {
    TFennic api;
    EXPECT_EQ(api.CheckTempFolder(), 1);
}

}  // namespace
}  // namespace pdf
