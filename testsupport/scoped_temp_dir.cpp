#include "testsupport/scoped_temp_dir.h"

#include <random>
#include <stdexcept>
#include <system_error>

namespace testsupport {
namespace {

// Tries before giving up; a clash of 64 random bits is already as good as impossible.
constexpr int kMaxAttempts = 16;

std::string RandomSuffix() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device device;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string suffix;
    for (int i = 0; i < 16; ++i) {
        suffix += kDigits[digit(device)];
    }
    return suffix;
}

}  // namespace

ScopedTempDir::ScopedTempDir(std::string_view prefix) {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        std::filesystem::path candidate = base / (std::string(prefix) + "-" + RandomSuffix());
        // create_directory is false when the folder was already there: another run owns it.
        if (std::filesystem::create_directory(candidate)) {
            path_ = std::move(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder under " + base.string());
}

ScopedTempDir::ScopedTempDir(ScopedTempDir&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
}

ScopedTempDir::~ScopedTempDir() {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

}  // namespace testsupport
