#pragma once

// The program's fixed identity: version, expected schema version, database password and place.
// Constants only; nothing here reads or writes a file.

namespace app {

// The program's version, shown by the splash and compared by the update check.
inline constexpr const char* kProgramVersion = "2.03";
// The schema version this program expects in VERSIONE.
inline constexpr int kDatabaseVersion = 0;
// The database password; the user never types it.
inline constexpr const char* kDatabasePassword = "quelvopar";
// Where the database lies below the program folder.
inline constexpr const char* kDatabaseRelativePath = "dati/PELORIX.FDB";

}  // namespace app
