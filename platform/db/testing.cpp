#include "platform/db/testing.h"

#include <fstream>
#include <random>
#include <unistd.h>

#include "platform/db/client_library.h"
#include "platform/db/engine_setup.h"

namespace platform::db::testing {

TempDir::TempDir() {
    std::random_device device;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = base / ("selvanto-test-" + std::to_string(::getpid()) + "-" + std::to_string(device()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void LoadTestClient() {
    const auto root = std::filesystem::temp_directory_path() / "selvanto-test-firebird";
    InstallEngineConfiguration(root);
    LoadClientLibrary(root);
}

ConnectParams TestConnectParams() {
    ConnectParams p;
    p.user = "sysdba";
    p.password = kTestPassword;
    return p;
}

std::filesystem::path CreateTestDatabase(const std::filesystem::path& folder, const std::string& name) {
    LoadTestClient();
    const auto file = folder / name;
    Database::Create(file, TestConnectParams());
    return file;
}

Connection::Connection(const std::filesystem::path& file) {
    LoadTestClient();
    database.Open(file, TestConnectParams());
}

}  // namespace platform::db::testing
