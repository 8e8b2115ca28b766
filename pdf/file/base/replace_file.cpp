// The engine's UTF-16 names for the write-beside-and-rename helper of the platform layer; see
// replace_file.h. A name that is not exact UTF-16 names no file and is refused.
#include "pdf/file/base/replace_file.h"

#include <filesystem>
#include <system_error>

#include "pdf/file/base/utf.h"
#include "platform/core/replace_file.h"

namespace pdf {
namespace {

// False when `name` is empty or not exact UTF-16.
bool PathOf(std::u16string_view name, std::filesystem::path& path) {
    std::string utf8;
    if (!UTF16ToUTF8Exact(name, utf8) || utf8.empty()) {
        return false;
    }
    path = std::filesystem::path(utf8);
    return true;
}

}  // namespace

std::u16string NewFileBeside(std::u16string_view target) {
    std::filesystem::path path;
    if (!PathOf(target, path)) {
        return {};
    }
    std::error_code error;
    const std::filesystem::path made = platform::NewFileBeside(path, error);
    return made.empty() ? std::u16string() : UTF8ToWide(made.string());
}

bool IsReplaceableTarget(std::u16string_view target) {
    std::filesystem::path path;
    std::error_code error;
    return PathOf(target, path) && platform::IsReplaceableTarget(path, error);
}

bool ReplaceFileWith(std::u16string_view finished, std::u16string_view target) {
    std::filesystem::path from;
    std::filesystem::path to;
    std::error_code error;
    return PathOf(finished, from) && PathOf(target, to) && platform::ReplaceFileWith(from, to, error);
}

}  // namespace pdf
