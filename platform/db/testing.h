#pragma once

// Support for tests that need a real database file: fresh databases, connections and a second
// process. Only test binaries link it.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/db/database.h"
#include "testsupport/scoped_temp_dir.h"

namespace platform::db::testing {

// A folder of its own under the system's temporary folder, removed with everything in it.
using TempDir = testsupport::ScopedTempDir;

// The engine's configuration folder for tests: a firebird.conf with the server mode the program
// ships, so that two processes can open one file. Loads the client library with it once.
void LoadTestClient();
// That folder: a scoped temporary folder of this process, removed when the process ends.
const std::filesystem::path& TestClientRoot();

inline constexpr const char* kTestPassword = "quelvopar";
ConnectParams TestConnectParams();

// A fresh empty database file (WIN1252) inside the folder.
std::filesystem::path CreateTestDatabase(const std::filesystem::path& folder,
                                         const std::string& name = "test.fdb");

// A connection with the program's transaction settings.
struct Connection {
    explicit Connection(const std::filesystem::path& file);
    Database database;
    Transaction transaction{database, {"read_committed", "rec_version", "nowait"}};
};

// The first column of the first row of a select, as text ("" for null or no row).
std::string QueryScalar(Database& database, Transaction& transaction, const std::string& sql);

// Another program instance on the same database file, in a process of its own (the lock peer
// program): "hold" runs an update and keeps it uncommitted until its input closes, printing
// "HELD"; "try" runs one and prints "LOCKED" or "UPDATED".
class LockPeer {
  public:
    LockPeer(const std::string& program, const std::string& file, const std::string& mode,
             const std::string& sql);
    ~LockPeer();
    LockPeer(const LockPeer&) = delete;
    LockPeer& operator=(const LockPeer&) = delete;

    // One line of the peer's output, "<no output>" when it ended without one.
    std::string ReadLine();
    // Closes the peer's input: a holder then rolls back and ends.
    void CloseInput();
    // Closes the peer's input and waits for its exit code.
    int Wait();

  private:
    int pid_ = -1;
    int toChild_ = -1;
    std::FILE* fromChild_ = nullptr;
};

}  // namespace platform::db::testing
