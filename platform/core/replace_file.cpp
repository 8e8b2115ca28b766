// The one home of writing beside an output and renaming over it; see replace_file.h. It never
// writes into the target itself.
#include "platform/core/replace_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/core/random.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// How many names a new file beside a target tries before giving up.
constexpr int kMaxNameAttempts = 16;

// ".xxxxxxxx.tmp", 8 lower-case hexadecimal characters from the random source.
std::string TemporarySuffix() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::uint8_t bytes[4] = {};
    CurrentRandom().Fill(bytes);
    std::string suffix = ".";
    for (const std::uint8_t byte : bytes) {
        suffix += kHex[byte >> 4];
        suffix += kHex[byte & 0x0F];
    }
    return suffix + ".tmp";
}

// Creates a file that did not exist before; false (with `error`) when the name is taken or the
// file cannot be made.
bool CreateNewFile(const fs::path& name, std::error_code& error) {
#ifdef _WIN32
    std::FILE* file = ::_wfopen(name.c_str(), L"wbx");
#else
    std::FILE* file = std::fopen(name.c_str(), "wbx");
#endif
    if (file == nullptr) {
        error.assign(errno, std::generic_category());
        return false;
    }
    if (std::fclose(file) != 0) {
        error.assign(errno, std::generic_category());
        return false;
    }
    return true;
}

// Whether `status` is that of a missing or a regular file; sets `error` for any other kind.
bool IsReplaceableStatus(const fs::file_status& status, std::error_code& error) {
    if (status.type() == fs::file_type::not_found || fs::is_regular_file(status)) {
        return true;
    }
    error = std::make_error_code(fs::is_directory(status) ? std::errc::is_a_directory
                                                          : std::errc::invalid_argument);
    return false;
}

}  // namespace

fs::path OutputFileOf(const fs::path& target, std::error_code& error) {
    error.clear();
    fs::path current = target;
    for (int followed = 0;; ++followed) {
        const fs::file_status status = fs::symlink_status(current, error);
        if (status.type() == fs::file_type::not_found) {
            error.clear();
            return current;
        }
        if (error) {
            return {};
        }
        if (!fs::is_symlink(status)) {
            return current;
        }
        if (followed == kMaxOutputLinks) {
            error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
            return {};
        }
        const fs::path link = fs::read_symlink(current, error);
        if (error) {
            return {};
        }
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
}

bool IsReplaceableTarget(const fs::path& target, std::error_code& error) {
    const fs::path file = OutputFileOf(target, error);
    if (file.empty()) {
        return false;
    }
    const fs::file_status status = fs::status(file, error);
    if (status.type() == fs::file_type::not_found) {
        error.clear();
    }
    if (error) {
        return false;
    }
    std::error_code kind;
    return IsReplaceableStatus(status, kind);
}

fs::path NewFileBeside(const fs::path& target, std::error_code& error) {
    const fs::path file = OutputFileOf(target, error);
    if (file.empty()) {
        return {};
    }
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        fs::path name = file;
        name += TemporarySuffix();
        error.clear();
        if (CreateNewFile(name, error)) {
            return name;
        }
        if (error != std::errc::file_exists) {
            return {};
        }
    }
    return {};
}

bool ReplaceFileWith(const fs::path& finished, const fs::path& target, std::error_code& error) {
    const fs::path file = OutputFileOf(target, error);
    if (file.empty()) {
        return false;
    }
    const fs::file_status existing = fs::status(file, error);
    if (existing.type() != fs::file_type::not_found) {
        if (error || !IsReplaceableStatus(existing, error)) {
            return false;
        }
        fs::permissions(finished, existing.permissions(), error);
    }
    error.clear();
    fs::rename(finished, file, error);
    return !error;
}

}  // namespace platform
