#pragma once

// The Firebird client entry points, bound at run time from the chosen library. Loaded once per
// process; later requests for another library get the first one.

#include <ibase.h>

#include <filesystem>
#include <string>

namespace platform::db {

// The entry points of the Firebird client library that the data-access layer calls. They are
// bound at run time, so the program decides which library serves it: the one shipped beside
// the executable or the system's.
struct ClientApi {
    decltype(&::isc_attach_database) attach_database = nullptr;
    decltype(&::isc_detach_database) detach_database = nullptr;
    decltype(&::isc_drop_database) drop_database = nullptr;
    decltype(&::isc_start_multiple) start_multiple = nullptr;
    decltype(&::isc_commit_retaining) commit_retaining = nullptr;
    decltype(&::isc_rollback_retaining) rollback_retaining = nullptr;
    decltype(&::isc_commit_transaction) commit_transaction = nullptr;
    decltype(&::isc_rollback_transaction) rollback_transaction = nullptr;
    decltype(&::isc_dsql_allocate_statement) dsql_allocate_statement = nullptr;
    decltype(&::isc_dsql_prepare) dsql_prepare = nullptr;
    decltype(&::isc_dsql_describe) dsql_describe = nullptr;
    decltype(&::isc_dsql_describe_bind) dsql_describe_bind = nullptr;
    decltype(&::isc_dsql_execute) dsql_execute = nullptr;
    decltype(&::isc_dsql_execute2) dsql_execute2 = nullptr;
    decltype(&::isc_dsql_execute_immediate) dsql_execute_immediate = nullptr;
    decltype(&::isc_dsql_fetch) dsql_fetch = nullptr;
    decltype(&::isc_dsql_free_statement) dsql_free_statement = nullptr;
    decltype(&::isc_dsql_sql_info) dsql_sql_info = nullptr;
    decltype(&::isc_open_blob2) open_blob2 = nullptr;
    decltype(&::isc_get_segment) get_segment = nullptr;
    decltype(&::isc_close_blob) close_blob = nullptr;
    decltype(&::fb_interpret) interpret = nullptr;
    decltype(&::isc_sqlcode) sqlcode = nullptr;
    decltype(&::isc_vax_integer) vax_integer = nullptr;
};

// Which library to load and where the engine's configuration root lies.
struct ClientLibraryChoice {
    // A full path, or a bare name for the system's library search.
    std::string library;
    // The folder the FIREBIRD variable is set to before loading; empty to leave it alone.
    std::filesystem::path firebirdRoot;
};

inline constexpr const char* kBundledClientName = "libfbclient.so";
inline constexpr const char* kSystemClientName = "libfbclient.so.2";

// The client library beside the executable wins, with the program folder as the engine's root.
// Otherwise the system's client library serves; the program folder still becomes the root when
// it holds a firebird.conf (the one shipped with the program sets the server mode that lets two
// instances share the database file).
ClientLibraryChoice ChooseClientLibrary(const std::filesystem::path& programDir);

// Loads the chosen library once for the whole process and binds the entry points; later calls
// return the same binding whatever folder they name. Throws DbError when the library or one of
// its entry points cannot be found.
const ClientApi& LoadClientLibrary(const std::filesystem::path& programDir);

// The binding made by LoadClientLibrary. Throws DbError when no library was loaded yet.
const ClientApi& Client();

}  // namespace platform::db
