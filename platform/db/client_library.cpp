/*
 * Loads the Firebird client library into the process at run time and keeps one table of its entry
 * points for the whole program. ChooseClientLibrary picks the library from the program folder.
 * LoadClientLibrary sets the engine's root variable when one was chosen, opens the library and
 * binds each entry point by name into a ClientApi. Client hands that table out afterwards. The
 * table, its loaded flag and the mutex guarding both are shared file-level state, so
 * LoadClientLibrary must succeed once before Client is called.
 */
#include "platform/db/client_library.h"

#include <cstdlib>
#include <dlfcn.h>
#include <mutex>

#include "platform/db/error.h"

namespace platform::db {
namespace {

// Filled only once every entry point has bound; until then g_loaded stays false and Client refuses
// to hand it out.
ClientApi g_api;
bool g_loaded = false;
// Guards g_api and g_loaded together, so a load on one thread and a Client call on another never
// see a half-filled table.
std::mutex g_mutex;

// Looks up one exported symbol and stores it in a function-pointer slot; Fn is deduced from the
// ClientApi member, so the cast gives the slot its declared signature. A missing symbol throws
// before the slot is written.
template <typename Fn>
void Bind(void* handle, Fn& slot, const char* name) {
    void* symbol = ::dlsym(handle, name);
    if (symbol == nullptr) {
        throw DbError(std::string("Entry point ") + name + " missing in the database client library");
    }
    slot = reinterpret_cast<Fn>(symbol);
}

}  // namespace

ClientLibraryChoice ChooseClientLibrary(const std::filesystem::path& programDir) {
    // The error_code overloads keep an unreadable folder from throwing: is_regular_file then
    // reports false and the next choice is tried.
    std::error_code ec;
    const auto bundled = programDir / kBundledClientName;
    if (std::filesystem::is_regular_file(bundled, ec)) {
        return {bundled.string(), programDir};
    }
    // The bare name is left to the dynamic loader's search path.
    ClientLibraryChoice choice{kSystemClientName, {}};
    if (std::filesystem::is_regular_file(programDir / "firebird.conf", ec)) {
        choice.firebirdRoot = programDir;
    }
    return choice;
}

const ClientApi& LoadClientLibrary(const std::filesystem::path& programDir) {
    const std::lock_guard lock(g_mutex);
    if (g_loaded) {
        return g_api;
    }
    // The choice is made only on the first successful load; later calls return at the check above,
    // whatever programDir they pass.
    const ClientLibraryChoice choice = ChooseClientLibrary(programDir);
    if (!choice.firebirdRoot.empty()) {
        // The engine reads its configuration when the library first starts, so this must
        // happen before the load.
        ::setenv("FIREBIRD", choice.firebirdRoot.c_str(), 1);
    }
    // The library stays loaded until the process ends: the engine's own threads and exit
    // handlers live in it.
    void* handle = ::dlopen(choice.library.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (handle == nullptr) {
        // dlerror gives the message of the last failed dl call, or null when there is none, hence
        // the fallback text.
        const char* why = ::dlerror();
        throw DbError("Cannot load the database client library " + choice.library + ": " +
                      (why != nullptr ? why : "unknown error"));
    }
    ClientApi api;
    Bind(handle, api.attach_database, "isc_attach_database");
    Bind(handle, api.detach_database, "isc_detach_database");
    Bind(handle, api.drop_database, "isc_drop_database");
    Bind(handle, api.start_multiple, "isc_start_multiple");
    Bind(handle, api.commit_retaining, "isc_commit_retaining");
    Bind(handle, api.rollback_retaining, "isc_rollback_retaining");
    Bind(handle, api.commit_transaction, "isc_commit_transaction");
    Bind(handle, api.rollback_transaction, "isc_rollback_transaction");
    Bind(handle, api.dsql_allocate_statement, "isc_dsql_allocate_statement");
    Bind(handle, api.dsql_prepare, "isc_dsql_prepare");
    Bind(handle, api.dsql_describe, "isc_dsql_describe");
    Bind(handle, api.dsql_describe_bind, "isc_dsql_describe_bind");
    Bind(handle, api.dsql_execute, "isc_dsql_execute");
    Bind(handle, api.dsql_execute2, "isc_dsql_execute2");
    Bind(handle, api.dsql_execute_immediate, "isc_dsql_execute_immediate");
    Bind(handle, api.dsql_fetch, "isc_dsql_fetch");
    Bind(handle, api.dsql_free_statement, "isc_dsql_free_statement");
    Bind(handle, api.dsql_sql_info, "isc_dsql_sql_info");
    Bind(handle, api.open_blob2, "isc_open_blob2");
    Bind(handle, api.get_segment, "isc_get_segment");
    Bind(handle, api.close_blob, "isc_close_blob");
    Bind(handle, api.interpret, "fb_interpret");
    Bind(handle, api.sqlcode, "isc_sqlcode");
    Bind(handle, api.vax_integer, "isc_vax_integer");
    // Copied in only after all entry points bound: a DbError from any Bind leaves g_api and
    // g_loaded untouched, so a later call attempts the whole load again.
    g_api = api;
    g_loaded = true;
    return g_api;
}

const ClientApi& Client() {
    const std::lock_guard lock(g_mutex);
    if (!g_loaded) {
        throw DbError("The database client library is not loaded");
    }
    return g_api;
}

}  // namespace platform::db
