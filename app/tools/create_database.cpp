// Prepares a program folder: the engine configuration the program ships, and the database
// dati/PELORIX.FDB with its schema and shipped rows when the folder has none. An existing
// database is never touched.
//
//   selvanto-createdb PROGRAM_DIR SCHEMA_SQL COMUNI_TSV

#include <filesystem>
#include <iostream>

#include "app/database_setup.h"
#include "app/version.h"
#include "platform/db/client_library.h"
#include "platform/db/engine_setup.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: selvanto-createdb PROGRAM_DIR SCHEMA_SQL COMUNI_TSV\n";
        return 2;
    }
    try {
        const std::filesystem::path programDir = argv[1];
        platform::db::InstallEngineConfiguration(programDir);
        std::filesystem::create_directories(programDir / "modelli");
        const auto target = programDir / app::kDatabaseRelativePath;
        if (std::filesystem::exists(target)) {
            return 0;
        }
        const std::string schema = app::ReadFileBytes(argv[2]);
        const auto municipalities = app::ParseMunicipalities(app::ReadFileBytes(argv[3]));
        platform::db::LoadClientLibrary(programDir);
        app::CreateProgramDatabase(target, schema, municipalities);
        std::cout << "Created " << target.string() << " with " << municipalities.size() << " municipalities\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "selvanto-createdb: " << e.what() << "\n";
        return 1;
    }
}
