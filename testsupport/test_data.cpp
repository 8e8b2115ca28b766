/*
 * Builds every test file location from SELVANTO_SOURCE_DIR, with each narrower helper going
 * through a wider one: the corpus and encrypted folders go through TestDataPath, which goes
 * through RepositoryPath. Whole-file reads and writes use binary mode, so bytes come back exactly
 * as written on every platform.
 */
#include "testsupport/test_data.h"

#include <fstream>
#include <iterator>

namespace testsupport {

std::filesystem::path RepositoryPath(std::string_view relative) {
    return std::filesystem::path(SELVANTO_SOURCE_DIR) / relative;
}

std::filesystem::path TestDataPath(std::string_view relative) {
    // Appending an empty name would leave a trailing separator, so an empty argument returns the
    // folder path unchanged.
    return relative.empty() ? RepositoryPath("testdata") : RepositoryPath("testdata") / relative;
}

std::filesystem::path PdfCorpusPath(std::string_view name) {
    return name.empty() ? TestDataPath("pdf") : TestDataPath("pdf") / name;
}

std::filesystem::path EncryptedPdfPath(std::string_view name) {
    return name.empty() ? TestDataPath("encrypted") : TestDataPath("encrypted") / name;
}

std::string MissingTestDataMessage(const std::filesystem::path& path) {
    return "test file missing: " + path.string() + " (the repository's testdata/ folder is incomplete)";
}

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // If the file cannot be opened, the iterator pair is already at its end and the result is an
    // empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // flush returns the stream, which converts to false if opening or any write failed.
    return static_cast<bool>(out.flush());
}

}  // namespace testsupport
