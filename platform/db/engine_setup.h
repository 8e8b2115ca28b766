#pragma once

// The embedded engine's configuration root as the program ships it. Missing or outdated pieces
// are written; nothing else in the folder is touched.

#include <filesystem>

namespace platform::db {

// The embedded engine's configuration root as the program ships it (the folder the FIREBIRD
// variable names): a firebird.conf choosing the SuperClassic server mode, so that two program
// instances can open the same database file (the default mode locks the file to one process),
// and the engine's character-set module under intl/, which the engine looks for below its root
// and needs for WIN1252. Missing or outdated pieces are written; the rest is left alone.
// Throws std::filesystem::filesystem_error when a piece cannot be written.
void InstallEngineConfiguration(const std::filesystem::path& root);

// Where the installed engine keeps its character-set module.
std::filesystem::path SystemIntlFolder();

}  // namespace platform::db
