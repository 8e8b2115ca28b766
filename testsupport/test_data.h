#pragma once

// Test support: where the repository's own test files are, and whole-file reads and writes.
// Tests read files only inside the repository (testdata/ and the folders beside the code) and
// skip with a message naming the file when one is missing, never fail for it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

// A path inside the repository, `relative` to its root ("rtfreport/testdata/lo_plain.rtf").
std::filesystem::path RepositoryPath(std::string_view relative);
// The encrypted copies of the shared test set: testdata/encrypted/`name`.
std::filesystem::path EncryptedPdfPath(std::string_view name = "");
// A path inside the repository's testdata/ folder ("pdf/11-pages.pdf"); the folder itself for "".
std::filesystem::path TestDataPath(std::string_view relative = "");
// The PDF files of the shared test set: testdata/pdf/`name`, or the folder itself for "".
std::filesystem::path PdfCorpusPath(std::string_view name = "");
// The message a test skips with when `path` is missing.
std::string MissingTestDataMessage(const std::filesystem::path& path);

// The file's bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);
// Writes `bytes` as the whole file; false when it could not be written.
bool WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace testsupport

// Skips the current test when the file or folder at `path` does not exist.
#define SKIP_WITHOUT_TEST_DATA(path)                                     \
    do {                                                                 \
        if (!std::filesystem::exists(path)) {                            \
            GTEST_SKIP() << ::testsupport::MissingTestDataMessage(path); \
        }                                                                \
    } while (false)
