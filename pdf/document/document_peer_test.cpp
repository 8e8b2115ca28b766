// Every file of the corpus loads (or is refused) without a crash or a hang, and its pages come
// out in the order qpdf finds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "pdf/document/document.h"
#include "testsupport/peer_tool.h"
#include "testsupport/test_data.h"

namespace pdf {
namespace {

using testsupport::HavePeerTool;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::ShellQuote;

struct QpdfPages {
    int exitCode = -1;
    bool encrypted = false;
    std::vector<std::string> pages;  // "N G R" of every page in order
};

// The "object" of each entry of qpdf's "pages" array, read with a small JSON walker that tracks
// nesting (the entries also hold image objects one level deeper).
QpdfPages QueryQpdf(const std::string& path) {
    QpdfPages result;
    const auto tool = RunCommand("qpdf --json --json-key=encrypt --json-key=pages " + ShellQuote(path));
    result.exitCode = tool.exitCode;
    const std::string& json = tool.output;
    result.encrypted = json.find("\"encrypted\": true") != std::string::npos;
    const std::size_t pages = json.find("\"pages\": [");
    if (pages == std::string::npos) {
        return result;
    }
    int depth = 0;
    std::string lastString;
    bool expectValue = false;
    for (std::size_t i = pages + 9; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') {
            std::string s;
            for (++i; i < json.size() && json[i] != '"'; ++i) {
                if (json[i] == '\\' && i + 1 < json.size()) {
                    ++i;
                }
                s += json[i];
            }
            if (expectValue && depth == 2) {
                result.pages.push_back(s);
            }
            expectValue = false;
            lastString = s;
        } else if (c == ':') {
            expectValue = lastString == "object";
        } else if (c == '[' || c == '{') {
            ++depth;
            expectValue = false;
        } else if (c == ']' || c == '}') {
            if (--depth == 0) {
                break;
            }
        }
    }
    return result;
}

std::string RefText(const TPDFIndRef& ref) {
    return std::to_string(ref.RefNumber()) + " " + std::to_string(ref.RefGeneration()) + " R";
}

// Files whose pages we knowingly report otherwise than qpdf, and why.
enum class Known {
    kNoHeader,       // no "%PDF-" in the first 1024 bytes: not read as PDF (the merge reports 409)
    kRefused,        // damage our readers do not repair (reason beside the entry)
    kDirectKids,     // kids written as direct dictionaries: qpdf makes new objects of them
    kDuplicatePage,  // a page listed twice: qpdf gives the second a new copy object
    kCountDiffers,   // /Count disagrees with the kids; the page count is /Count
};
const std::map<std::string, Known>& KnownDifferences() {
    static const std::map<std::string, Known> known = {
        {"bad-direct-root.pdf", Known::kNoHeader},
        {"fuzz-16214.pdf", Known::kNoHeader},
        {"inspect.pdf", Known::kNoHeader},
        // Its object stream has /Type /Potato; objects are only taken from /Type /ObjStm streams.
        {"bad35.pdf", Known::kRefused},
        {"direct-pages.pdf", Known::kDirectKids},
        {"duplicate-page-inherited.pdf", Known::kDuplicatePage},
        {"page_api_2.pdf", Known::kDuplicatePage},
        {"xref-compressed-in-compressed.pdf", Known::kDuplicatePage},
        {"many-nulls.pdf", Known::kCountDiffers},
    };
    return known;
}

// The pages agree with qpdf's except where our list repeats a page that qpdf copied.
bool SameButRepeats(const std::vector<std::string>& ours, const std::vector<std::string>& peer) {
    if (ours.size() != peer.size()) {
        return false;
    }
    bool repeated = false;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        if (ours[i] != peer[i]) {
            if (std::find(ours.begin(), ours.begin() + static_cast<std::ptrdiff_t>(i), ours[i]) ==
                ours.begin() + static_cast<std::ptrdiff_t>(i)) {
                return false;
            }
            repeated = true;
        }
    }
    return repeated;
}

std::vector<std::filesystem::path> FilesIn(const std::string& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(DocumentPeerTest, CorpusPagesMatchQpdf) {
    if (!HavePeerTool("qpdf")) {
        GTEST_SKIP() << "qpdf is not installed; the page order cannot be compared";
    }
    const std::vector<std::filesystem::path> files = FilesIn(testsupport::PdfCorpusPath());
    ASSERT_GT(files.size(), 100u);

    int compared = 0;
    std::string damagedDifferences;
    std::string mismatches;
    std::string lookupMismatches;
    int lookedUp = 0;
    for (const auto& path : files) {
        const std::string name = path.filename().string();
        const QpdfPages peer = QueryQpdf(path.string());
        TPDFDocument document;
        const TPDFLoadResult result = document.LoadFromBytes(ReadFileBytes(path.string()), u"");
        std::vector<std::string> ours;
        if (result == TPDFDocument::kLoaded) {
            for (const TPDFIndRef* ref : document.PageReferences()) {
                ours.push_back(RefText(*ref));
            }
            // Every object parses without a crash, object streams included.
            for (const auto& object : document.Objects()) {
                object->GetObject();
            }
        }
        const std::string summary = " " + name + "(result " + std::to_string(LoadResultCode(result)) +
                                    ", qpdf " + std::to_string(peer.pages.size()) + " pages, ours " +
                                    std::to_string(ours.size()) + ", /Count " +
                                    std::to_string(document.PageCount()) + ")";
        if (peer.encrypted) {
            // Opened with the empty password, or refused as a password failure.
            if (result != TPDFDocument::kPasswordFailed &&
                (result != TPDFDocument::kLoaded || ours != peer.pages)) {
                mismatches += summary;
            }
            continue;
        }
        if (peer.exitCode == 2) {
            // qpdf reports errors it could not repair: we may repair differently.
            if (ours != peer.pages) {
                damagedDifferences += summary;
            }
            continue;
        }
        bool ok = result == TPDFDocument::kLoaded && ours == peer.pages &&
                  document.PageCount() == static_cast<std::int32_t>(peer.pages.size());
        const auto known = KnownDifferences().find(name);
        if (known != KnownDifferences().end()) {
            switch (known->second) {
                case Known::kNoHeader:
                case Known::kRefused:
                    ok = result == TPDFDocument::kNotPdf;
                    break;
                case Known::kDirectKids:
                    ok = result == TPDFDocument::kLoaded && ours.empty() && !peer.pages.empty();
                    break;
                case Known::kDuplicatePage:
                    ok = result == TPDFDocument::kLoaded && SameButRepeats(ours, peer.pages);
                    break;
                case Known::kCountDiffers:
                    ok = result == TPDFDocument::kLoaded && ours == peer.pages &&
                         document.PageCount() != static_cast<std::int32_t>(peer.pages.size());
                    break;
            }
        }
        if (!ok) {
            mismatches += summary;
        } else if (result == TPDFDocument::kLoaded && known == KnownDifferences().end()) {
            // The page tree's lookup of page n (by /Count, not by walking every page) finds
            // qpdf's page n, and every page can be selected for drawing.
            TPDFPageTree& tree = document.PageTree();
            ++lookedUp;
            for (std::int32_t n = 1; n <= document.PageCount(); ++n) {
                const TPDFIndRef* ref = tree.PageRef(n);
                tree.SelectPage(n);
                if (ref == nullptr || RefText(*ref) != peer.pages[static_cast<std::size_t>(n - 1)] ||
                    tree.SelectedPage() != n || !tree.ContentLoaded()) {
                    lookupMismatches += " " + name + "(page " + std::to_string(n) + ")";
                    break;
                }
            }
        }
        ++compared;
    }
    EXPECT_GT(compared, 100);
    EXPECT_EQ(mismatches, "") << "files whose load or pages differ from qpdf's";
    EXPECT_GT(lookedUp, 100);
    EXPECT_EQ(lookupMismatches, "") << "files whose page lookup differs from qpdf's page order";
    if (!damagedDifferences.empty()) {
        std::cout << "Files qpdf could not repair (exit code 2) whose pages differ:" << damagedDifferences
                  << "\n";
    }
}

// Every revision of the standard security handler is refused as a password failure while the
// document has no decryptor, whatever the password.
TEST(DocumentPeerTest, EncryptedFilesAreRefusedWithoutADecryptor) {
    const std::vector<std::filesystem::path> files = FilesIn(testsupport::EncryptedPdfPath());
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        TPDFDocument document;
        document.SetDecryptor(std::make_unique<TPDFDecryptor>());
        EXPECT_EQ(document.LoadFromBytes(ReadFileBytes(path.string()), u"user"),
                  TPDFDocument::kPasswordFailed);
        EXPECT_TRUE(document.Objects().empty());
        EXPECT_EQ(document.PageCount(), 0);
    }
}

}  // namespace
}  // namespace pdf
