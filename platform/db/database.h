#pragma once

// One attachment to a database file and its transaction. The connection never asks the user for
// anything; failures throw DbError.

#include <ibase.h>

#include <filesystem>
#include <string>
#include <vector>

namespace platform::db {

class Transaction;

// Connection parameters, as the program states them: user, password, character set. The
// connection never asks the user for anything.
struct ConnectParams {
    std::string user = "SYSDBA";
    std::string password;
    std::string charset = "WIN1252";
};

// One attachment to a database file. The client library must have been loaded
// (LoadClientLibrary) before the first Open or Create.
class Database {
  public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void Open(const std::filesystem::path& file, const ConnectParams& params);
    // Ends the transactions still bound to the connection (rolled back: work that was not
    // committed is not made permanent by closing) and detaches.
    void Close();
    bool Connected() const { return handle_ != 0; }
    const std::filesystem::path& FileName() const { return file_; }

    // Creates a new database file (page size 8192, dialect 3) with the given default character
    // set and leaves it detached. Fails when the file exists.
    static void Create(const std::filesystem::path& file, const ConnectParams& params);

    isc_db_handle* Handle();

  private:
    friend class Transaction;
    isc_db_handle handle_ = 0;
    std::filesystem::path file_;
    std::vector<Transaction*> transactions_;
};

// A transaction bound to one connection, configured by parameter lines such as "read_committed",
// "rec_version", "nowait". It starts on first use. The retaining commit and rollback end the unit
// of work but keep the transaction context, so it is never restarted in between.
class Transaction {
  public:
    Transaction(Database& database, std::vector<std::string> params);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool Active() const { return handle_ != 0; }
    void Start();
    void Commit();
    void Rollback();
    void CommitRetaining();
    void RollbackRetaining();

    Database& GetDatabase() { return *database_; }
    // The handle of the running transaction, started when needed.
    isc_tr_handle* Handle();

  private:
    friend class Database;
    void Detach();

    Database* database_;
    std::vector<std::string> params_;
    isc_tr_handle handle_ = 0;
};

}  // namespace platform::db
