// The object-level reader against the document load over the same files: for every test and fuzz
// seed file that both open, each object the reader gives equals the document's, compared in one
// written form. Encrypted files are left out: only the document decrypts what it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/document/document.h"
#include "pdf/file/smart/smart_reader.h"
#include "testsupport/test_data.h"

namespace pdf {
namespace {

namespace fs = std::filesystem;

// Every file below the repository's test data and fuzz seed folders.
std::vector<fs::path> CorpusFiles() {
    std::vector<fs::path> files;
    for (const char* folder : {"testdata", "pdf/document/testdata", "fuzz/seeds"}) {
        const fs::path root = testsupport::RepositoryPath(folder);
        if (!fs::is_directory(root)) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The stream data without one end of line at its end: when /Length is wrong the end of line in
// front of "endstream" is the data's for the object-level reader (as for qpdf) and not for the
// document, each by its own rule.
std::string_view WithoutFinalEndOfLine(std::string_view data) {
    if (!data.empty() && data.back() == '\n') {
        data.remove_suffix(1);
    }
    if (!data.empty() && data.back() == '\r') {
        data.remove_suffix(1);
    }
    return data;
}

// The object as written, a stream without /Length (the document sets it to the data it took)
// and followed by its undecoded data; a missing object reads as null, as a reference to it does.
std::string Canonical(TPDFObject* object) {
    if (object == nullptr) {
        return "null";
    }
    if (auto* stream = As<TPDFStream>(object)) {
        TPDFStructure scratch;
        auto* dictionary = As<TPDFDictionary>(scratch.ParseObject(stream->GetDictionary()->SaveToString()));
        dictionary->DeleteKey("Length");
        return dictionary->SaveToString() + "stream\n" +
               std::string(WithoutFinalEndOfLine(stream->GetRawData()));
    }
    return object->SaveToString();
}

// The linearization dictionary, which the document empties when it loads.
bool IsEmptiedLinearization(TPDFObject* own, TPDFObject* theirs) {
    const auto* dictionary = As<TPDFDictionary>(own);
    const auto* emptied = As<TPDFDictionary>(theirs);
    return dictionary != nullptr && dictionary->IndexOfKey("Linearized") >= 0 && emptied != nullptr &&
           emptied->Count() == 0;
}

// What the two layers make of one file: "" when they agree or do not both read it, else the
// first object they read differently.
std::string FirstDifference(const std::string& bytes) {
    TSmartPDFReader reader(bytes);
    if (reader.Status() != kSmartReady || reader.IsEncrypted()) {
        return "";
    }
    TPDFDocument document;
    if (document.LoadFromBytes(bytes, u"") != TPDFDocument::kLoaded) {
        return "";
    }
    for (const std::int32_t number : reader.EntryNumbers()) {
        // A free entry of the newest section deletes the number for the object-level reader (as
        // for qpdf); the document keeps an older section's object behind it, by its own rule.
        if (reader.GetEntry(number)->Kind == XRefEntryKind::Free) {
            continue;
        }
        TPDFStructure pool;
        TPDFObject* object = reader.GetObject(number, &pool);
        TPDFIndObj* indirect = document.FindObject(number);
        TPDFObject* loaded = indirect == nullptr ? nullptr : indirect->GetObject();
        if (IsEmptiedLinearization(object, loaded)) {
            continue;
        }
        const std::string own = Canonical(object);
        const std::string theirs = Canonical(loaded);
        if (own != theirs) {
            return "object " + std::to_string(number) + ": object level\n" + own.substr(0, 400) +
                   "\ndocument\n" + theirs.substr(0, 400);
        }
    }
    return "";
}

TEST(LayersAgree, EveryObjectOfTheTestAndSeedFiles) {
    const std::vector<fs::path> files = CorpusFiles();
    if (files.empty()) {
        GTEST_SKIP() << testsupport::MissingTestDataMessage(testsupport::RepositoryPath("testdata"));
    }
    for (const fs::path& file : files) {
        const std::string name = fs::relative(file, testsupport::RepositoryPath("")).generic_string();
        SCOPED_TRACE(name);
        EXPECT_EQ(FirstDifference(testsupport::ReadFileBytes(file)), "");
    }
}

}  // namespace
}  // namespace pdf
