#pragma once

// Making the program's database: reading the shipped municipality list and creating the file from
// the schema script. It never replaces or upgrades a database that already exists.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// One municipality of the COMUNI table, text in Windows-1252.
struct Municipality {
    std::string codice, codI, comune, provincia, prov, cap, reg;
};

// Reads the shipped municipality list (UTF-8, tab-separated, "#" comment lines, one header line).
// Throws std::runtime_error naming the line of a malformed row.
std::vector<Municipality> ParseMunicipalities(std::string_view utf8Text);

// Creates the program's database: the schema script, the municipalities and the schema version
// row. The file is built under a temporary name beside the target and renamed when complete, so
// a failure never leaves a half-made database where the program looks for one. Throws when the
// target exists. The client library must be loaded.
void CreateProgramDatabase(const std::filesystem::path& target, std::string_view schemaScript,
                           const std::vector<Municipality>& municipalities);

// Reads a whole file as bytes; throws std::runtime_error when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& file);

}  // namespace app
