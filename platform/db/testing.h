#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/db/database.h"

namespace platform::db::testing {

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The engine's configuration folder for tests: a firebird.conf with the server mode the program
// ships, so that two processes can open one file. Loads the client library with it once.
void LoadTestClient();

inline constexpr const char* kTestPassword = "quelvopar";
ConnectParams TestConnectParams();

// A fresh empty database file (WIN1252) inside the folder.
std::filesystem::path CreateTestDatabase(const std::filesystem::path& folder, const std::string& name = "test.fdb");

// A connection with the program's transaction settings.
struct Connection {
    explicit Connection(const std::filesystem::path& file);
    Database database;
    Transaction transaction{database, {"read_committed", "rec_version", "nowait"}};
};

}  // namespace platform::db::testing
