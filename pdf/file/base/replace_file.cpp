// The write-beside-and-rename helper every output of the engine goes through; see
// replace_file.h. It never writes into the target itself.
#include "pdf/file/base/replace_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "pdf/file/base/unique_name.h"
#include "pdf/file/base/utf.h"

namespace pdf {
namespace {

// How many names a new file beside a target tries before giving up.
constexpr int kMaxNameAttempts = 16;

std::filesystem::path PathOf(std::u16string_view name) {
    return std::filesystem::path(std::u16string(name));
}

// Creates a new file that did not exist before; false when the name is taken or cannot be made.
bool CreateNewFile(std::u16string_view name) {
    std::string path;
    if (!UTF16ToUTF8Exact(name, path) || path.empty()) {
        return false;
    }
#ifdef _WIN32
    FILE* file = _wfopen(std::wstring(name.begin(), name.end()).c_str(), L"wbx");
#else
    FILE* file = std::fopen(path.c_str(), "wbx");
#endif
    if (file == nullptr) {
        return false;
    }
    return std::fclose(file) == 0;
}

}  // namespace

std::u16string NewFileBeside(std::u16string_view target) {
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        const std::string unique = NewUniqueName8();
        std::u16string name =
            std::u16string(target) + u"." + std::u16string(unique.begin(), unique.end()) + u".tmp";
        if (CreateNewFile(name)) {
            return name;
        }
    }
    return {};
}

bool IsReplaceableTarget(std::u16string_view target) {
    std::error_code error;
    const auto existing = std::filesystem::status(PathOf(target), error);
    if (existing.type() == std::filesystem::file_type::not_found) {
        return true;
    }
    return !error && std::filesystem::is_regular_file(existing);
}

bool ReplaceFileWith(std::u16string_view finished, std::u16string_view target) {
    std::error_code error;
    const auto existing = std::filesystem::status(PathOf(target), error);
    if (existing.type() != std::filesystem::file_type::not_found) {
        if (error || !std::filesystem::is_regular_file(existing)) {
            return false;
        }
        std::filesystem::permissions(PathOf(finished), existing.permissions(), error);
    }
    error.clear();
    std::filesystem::rename(PathOf(finished), PathOf(target), error);
    return !error;
}

}  // namespace pdf
