/*
 * Prepares a real database for tests: one configuration folder per process is set up and the
 * client library is loaded from it before any database is created or opened. TestConnectParams
 * supplies the credentials, and QueryScalar reads one value back. LockPeer runs a second program
 * on the same file over two pipes. The test never writes to the child: it only closes the child's
 * standard input to release it, reads the child's standard output line by line, and reaps the
 * child in Wait or in the destructor.
 */
#include "platform/db/testing.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "platform/db/client_library.h"
#include "platform/db/engine_setup.h"
#include "platform/db/query.h"

extern char** environ;

namespace platform::db::testing {

const std::filesystem::path& TestClientRoot() {
    // A function-local static: it is made on the first call, shared by every later call, and
    // removed when static objects are destroyed at process exit.
    static const testsupport::ScopedTempDir root("selvanto-firebird");
    return root.path();
}

void LoadTestClient() {
    InstallEngineConfiguration(TestClientRoot());
    LoadClientLibrary(TestClientRoot());
}

ConnectParams TestConnectParams() {
    ConnectParams p;
    p.user = "sysdba";
    p.password = kTestPassword;
    return p;
}

std::filesystem::path CreateTestDatabase(const std::filesystem::path& folder, const std::string& name) {
    // Loading comes first so the configuration and client library are in place before
    // Database::Create runs.
    LoadTestClient();
    const auto file = folder / name;
    Database::Create(file, TestConnectParams());
    return file;
}

std::string QueryScalar(Database& database, Transaction& transaction, const std::string& sql) {
    Query q(database, transaction);
    q.SetSQL(sql);
    q.Open();
    return q.IsEmpty() ? std::string() : q.FieldAt(0).AsString();
}

// The members are initialised before this body runs, so the transaction is built against the
// database before Open is called on it.
Connection::Connection(const std::filesystem::path& file) {
    LoadTestClient();
    database.Open(file, TestConnectParams());
}

LockPeer::LockPeer(const std::string& program, const std::string& file, const std::string& mode,
                   const std::string& sql) {
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    if (::pipe(in) != 0) {
        throw std::runtime_error("pipe");
    }
    if (::pipe(out) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard input reads the first pipe and its standard output writes the second.
    // The unused ends are closed in the child, so once toChild_ is closed here no writer is left
    // and the child sees end of input.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // argv needs non-const char pointers, and the copy gives a writable buffer for the program
    // name. posix_spawn does no PATH search, so program has to be a path.
    std::string path = program;
    char* argv[] = {path.data(), const_cast<char*>(file.c_str()), const_cast<char*>(mode.c_str()),
                    const_cast<char*>(sql.c_str()), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = ::fdopen(out[0], "r");
    // The constructor throws here, so no destructor will run; the parent's remaining pipe ends are
    // released before throwing.
    if (rc != 0) {
        CloseInput();
        if (fromChild_ != nullptr) {
            std::fclose(fromChild_);
        }
        throw std::runtime_error("cannot start " + program);
    }
    pid_ = pid;
}

LockPeer::~LockPeer() {
    // Input is closed before waiting because a holding peer ends only once it sees end of input;
    // waiting first would block for ever.
    CloseInput();
    if (fromChild_ != nullptr) {
        std::fclose(fromChild_);
    }
    if (pid_ > 0) {
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

std::string LockPeer::ReadLine() {
    char buffer[2048] = {};
    // A line longer than the buffer comes back in pieces over several calls.
    if (fromChild_ == nullptr || std::fgets(buffer, sizeof buffer, fromChild_) == nullptr) {
        return "<no output>";
    }
    std::string line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

void LockPeer::CloseInput() {
    if (toChild_ >= 0) {
        ::close(toChild_);
        toChild_ = -1;
    }
}

int LockPeer::Wait() {
    CloseInput();
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child ended by a signal reports -1 rather than an exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace platform::db::testing
