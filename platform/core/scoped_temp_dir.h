#pragma once

// Test support: a fresh folder under the system's temporary folder, removed with everything in
// it when the scope ends. Each one has its own random name, so test binaries that run at the
// same time (the normal and the sanitizer build, or two developers' runs) never share a folder.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <cstdlib>
#endif

namespace platform {

class ScopedTempDir {
  public:
    explicit ScopedTempDir(const std::string& prefix = "selvanto") {
#ifdef _WIN32
        path_ = std::filesystem::temp_directory_path() /
                (prefix + "-" + std::to_string(std::hash<std::string>{}(std::to_string(::_getpid()))));
        std::filesystem::create_directories(path_);
#else
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder from " + pattern);
        }
        path_ = pattern;
#endif
    }
    ~ScopedTempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::filesystem::path& path() const {
        return path_;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace platform
