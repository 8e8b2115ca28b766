/*
 * Wraps a Firebird attachment and its transactions on top of the entry points bound by the client
 * library. Database attaches with a parameter buffer built from ConnectParams and keeps a list of
 * the Transaction objects bound to it; each Transaction adds itself on construction and removes
 * itself on destruction. Closing or destroying the Database rolls back any active transaction
 * first, and its destructor clears each remaining transaction's back-pointer. A transaction turns
 * its text parameters into a parameter buffer and starts lazily when its handle is first asked
 * for.
 */
#include "platform/db/database.h"

#include <algorithm>
#include <array>

#include "platform/db/client_library.h"
#include "platform/db/error.h"

namespace platform::db {
namespace {

// Appends one parameter cluster: tag byte, one length byte, then the bytes. The length must fit
// one byte, so 255 is the limit; an empty value still adds the tag and a zero length. Example:
// user "SYSDBA" adds the tag, 6, then six characters.
void AppendItem(std::string& dpb, char tag, const std::string& value) {
    if (value.size() > 255) {
        throw DbError("Connection parameter too long");
    }
    dpb.push_back(tag);
    dpb.push_back(static_cast<char>(value.size()));
    dpb += value;
}

std::string BuildDpb(const ConnectParams& params) {
    // The buffer starts with the version byte, followed by user, password and character set in
    // that order.
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    AppendItem(dpb, isc_dpb_user_name, params.user);
    AppendItem(dpb, isc_dpb_password, params.password);
    AppendItem(dpb, isc_dpb_lc_ctype, params.charset);
    return dpb;
}

// Each name maps to one TPB byte in the order given; duplicates are kept and unknown names throw.
// When neither "read" nor "write" appears, write access is appended. Example: {"read_committed",
// "rec_version", "nowait"} yields version3, read_committed, rec_version, nowait, write.
std::string BuildTpb(const std::vector<std::string>& params) {
    std::string tpb(1, static_cast<char>(isc_tpb_version3));
    bool accessGiven = false;
    for (const std::string& p : params) {
        static constexpr std::array<std::pair<const char*, int>, 10> kItems = {{
            {"read_committed", isc_tpb_read_committed},
            {"rec_version", isc_tpb_rec_version},
            {"no_rec_version", isc_tpb_no_rec_version},
            {"nowait", isc_tpb_nowait},
            {"wait", isc_tpb_wait},
            {"concurrency", isc_tpb_concurrency},
            {"consistency", isc_tpb_consistency},
            {"read", isc_tpb_read},
            {"write", isc_tpb_write},
            {"autocommit", isc_tpb_autocommit},
        }};
        const auto item = std::find_if(kItems.begin(), kItems.end(), [&](const auto& i) { return p == i.first; });
        if (item == kItems.end()) {
            throw DbError("Unknown transaction parameter: " + p);
        }
        accessGiven = accessGiven || p == "read" || p == "write";
        tpb.push_back(static_cast<char>(item->second));
    }
    if (!accessGiven) {
        tpb.push_back(static_cast<char>(isc_tpb_write));
    }
    return tpb;
}

// Doubles each single quote inside an SQL string literal: it's becomes 'it''s'.
std::string QuoteLiteral(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        out.push_back(c);
        if (c == '\'') {
            out.push_back('\'');
        }
    }
    return out + "'";
}

}  // namespace

Database::~Database() {
    try {
        Close();
    } catch (const DbError&) {
        // Detaching during destruction: nothing is left to report to.
    }
    // Close already rolled back each active transaction; clearing the back-pointer makes a
    // transaction that outlives the connection skip Detach, which would otherwise touch this
    // vector after it is gone.
    for (Transaction* t : transactions_) {
        t->database_ = nullptr;
    }
}

void Database::Open(const std::filesystem::path& file, const ConnectParams& params) {
    // Any previous attachment is closed first, rolling back its active transactions, so one
    // Database holds at most one attachment.
    Close();
    const ClientApi& api = Client();
    const std::string dpb = BuildDpb(params);
    const std::string name = file.string();
    ISC_STATUS_ARRAY status{};
    api.attach_database(status, static_cast<short>(name.size()), name.c_str(), &handle_,
                        static_cast<short>(dpb.size()), dpb.data());
    // Status vector convention: element 0 equal to 1 with a nonzero element 1 means an error. The
    // handle is reset so Connected reports false before the status is handed to CheckStatus.
    if (status[0] == 1 && status[1] != 0) {
        handle_ = 0;
        CheckStatus(status, "attach");
    }
    // Recorded only after a successful attach.
    file_ = file;
}

void Database::Close() {
    // Runs even when not attached, so transactions are ended before the handle check.
    for (Transaction* t : transactions_) {
        if (t->Active()) {
            t->Rollback();
        }
    }
    if (handle_ == 0) {
        return;
    }
    ISC_STATUS_ARRAY status{};
    Client().detach_database(status, &handle_);
    // Cleared before the status check, so even a failed detach leaves the object disconnected.
    handle_ = 0;
    CheckStatus(status, "detach");
}

void Database::Create(const std::filesystem::path& file, const ConnectParams& params) {
    const ClientApi& api = Client();
    // File name, user and password are quoted as literals; the character set goes in as a bare
    // identifier.
    const std::string sql = "CREATE DATABASE " + QuoteLiteral(file.string()) + " USER " + QuoteLiteral(params.user) +
                            " PASSWORD " + QuoteLiteral(params.password) +
                            " PAGE_SIZE 8192 DEFAULT CHARACTER SET " + params.charset;
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    // With zero attachment and transaction handles and dialect 3, the statement attaches to the
    // new file through db; the detach below releases it, leaving the file closed.
    api.dsql_execute_immediate(status, &db, &tr, 0, sql.c_str(), 3, nullptr);
    CheckStatus(status, "create database");
    api.detach_database(status, &db);
    CheckStatus(status, "detach");
}

isc_db_handle* Database::Handle() {
    if (handle_ == 0) {
        throw DbError("Database not connected");
    }
    return &handle_;
}

// Registers with the connection so Close and the Database destructor can roll it back.
Transaction::Transaction(Database& database, std::vector<std::string> params)
    : database_(&database), params_(std::move(params)) {
    database_->transactions_.push_back(this);
}

Transaction::~Transaction() {
    try {
        if (Active()) {
            Rollback();
        }
    } catch (const DbError&) {
        // The connection is going away with it; the engine rolls back what is left.
    }
    Detach();
}

void Transaction::Detach() {
    // Null when the Database was destroyed first, in which case its list no longer exists.
    if (database_ != nullptr) {
        auto& list = database_->transactions_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void Transaction::Start() {
    if (Active()) {
        return;
    }
    // The buffer is built before the null check, so an unknown parameter name throws even on a
    // transaction without a database.
    const std::string tpb = BuildTpb(params_);
    // isc_start_multiple takes one block per database: the handle, the parameter buffer's
    // length and the buffer.
    struct TransactionBlock {
        isc_db_handle* database;
        int length;
        const char* tpb;
    };
    if (database_ == nullptr) {
        throw DbError("Transaction without a database");
    }
    // Database::Handle throws when the connection is not attached, so a transaction cannot start
    // before Open.
    TransactionBlock block{database_->Handle(), static_cast<int>(tpb.size()), tpb.data()};
    ISC_STATUS_ARRAY status2{};
    // The transaction handle passed to the start call must be zero on entry.
    handle_ = 0;
    Client().start_multiple(status2, &handle_, 1, &block);
    if (status2[0] == 1 && status2[1] != 0) {
        handle_ = 0;
        CheckStatus(status2, "start transaction");
    }
}

void Transaction::Commit() {
    if (!Active()) {
        return;
    }
    ISC_STATUS_ARRAY status{};
    // The handle is cleared only after the status check, so a failed commit leaves the transaction
    // active and still able to roll back.
    Client().commit_transaction(status, &handle_);
    CheckStatus(status, "commit");
    handle_ = 0;
}

void Transaction::Rollback() {
    if (!Active()) {
        return;
    }
    ISC_STATUS_ARRAY status{};
    Client().rollback_transaction(status, &handle_);
    // Cleared before the check: after the rollback call the transaction counts as ended whatever
    // the status says.
    handle_ = 0;
    CheckStatus(status, "rollback");
}

void Transaction::CommitRetaining() {
    if (!Active()) {
        return;  // nothing done since the start: nothing to make permanent
    }
    ISC_STATUS_ARRAY status{};
    // The handle stays valid after a retaining commit, so the transaction remains active in the
    // same context.
    Client().commit_retaining(status, &handle_);
    CheckStatus(status, "commit retaining");
}

void Transaction::RollbackRetaining() {
    if (!Active()) {
        return;
    }
    ISC_STATUS_ARRAY status{};
    Client().rollback_retaining(status, &handle_);
    CheckStatus(status, "rollback retaining");
}

isc_tr_handle* Transaction::Handle() {
    // Start returns at once on an active transaction, so every use gets the same handle.
    Start();
    return &handle_;
}

}  // namespace platform::db
