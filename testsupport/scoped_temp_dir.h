#pragma once

// Test support: a fresh folder under the system's temporary folder, removed with everything in
// it when the scope ends. Every one has its own random name, so test runs that share a machine
// never meet in it; nothing a test writes goes anywhere else.

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

class ScopedTempDir {
  public:
    // `prefix` only helps a person find the folder of a test that was stopped half-way.
    explicit ScopedTempDir(std::string_view prefix = "selvanto");
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;
    // The folder goes with the move; the moved-from object removes nothing.
    ScopedTempDir(ScopedTempDir&& other) noexcept;
    ScopedTempDir& operator=(ScopedTempDir&&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

}  // namespace testsupport
