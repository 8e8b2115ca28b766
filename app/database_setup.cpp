/*
 * Builds the program's database from shipped inputs. ParseMunicipalities turns the tab-separated
 * UTF-8 list into Windows-1252 records. CreateProgramDatabase creates a database under a side
 * name, runs the schema script, and inserts those records and a version row in one transaction
 * before renaming the file into place. Errors surface as std::runtime_error or whatever the
 * database layer throws.
 */
#include "app/database_setup.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/version.h"
#include "platform/core/clock.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/script.h"
#include "platform/text/cp1252.h"
#include "app/today.h"

namespace app {

std::string ReadFileBytes(const std::filesystem::path& file) {
    // Binary mode keeps the bytes as stored, with no line-ending translation.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("Impossibile leggere il file " + file.string());
    }
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) {
        throw std::runtime_error("Impossibile leggere il file " + file.string());
    }
    return out.str();
}

std::vector<Municipality> ParseMunicipalities(std::string_view utf8Text) {
    std::vector<Municipality> rows;
    bool headerSeen = false;
    // Counts every physical line, comments and blank lines included, so an error names the line as
    // an editor shows it.
    int lineNumber = 0;
    while (!utf8Text.empty()) {
        const std::size_t end = utf8Text.find('\n');
        std::string_view line = utf8Text.substr(0, end);
        utf8Text.remove_prefix(end == std::string_view::npos ? utf8Text.size() : end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // The first line that is neither blank nor a comment is the header, and it is skipped.
        if (!headerSeen) {
            headerSeen = true;
            continue;
        }
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', start);
            // On the last field tab is npos, so tab - start wraps to a huge count and substr takes
            // the rest of the line; e.g. a, tab, b yields "a" then "b", and a trailing tab yields
            // an empty eighth field that fails the count check.
            fields.push_back(platform::Utf8ToCp1252(line.substr(start, tab - start)));
            if (tab == std::string_view::npos) {
                break;
            }
            start = tab + 1;
        }
        if (fields.size() != 7 || fields[0].empty()) {
            throw std::runtime_error("comuni: riga " + std::to_string(lineNumber) + " non valida");
        }
        rows.push_back({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]});
    }
    return rows;
}

void CreateProgramDatabase(const std::filesystem::path& target, std::string_view schemaScript,
                           const std::vector<Municipality>& municipalities) {
    using namespace platform::db;
    if (std::filesystem::exists(target)) {
        throw std::runtime_error("Il database esiste già: " + target.string());
    }
    std::filesystem::create_directories(target.parent_path());
    auto partial = target;
    // e.g. db/prog.fdb is built as db/prog.fdb.new; any file already under that name is removed
    // first.
    partial += ".new";
    std::filesystem::remove(partial);

    ConnectParams params;
    params.user = "sysdba";
    params.password = kDatabasePassword;
    Database::Create(partial, params);
    try {
        Database db;
        db.Open(partial, params);
        Transaction tr(db, {"read_committed", "rec_version", "nowait"});
        ScriptRunner(db, tr).Execute(schemaScript);

        Query insert(db, tr);
        insert.SetSQL("insert into COMUNI (CODICE, COD_I, COMUNE, PROVINCIA, PROV, CAP, REG) "
                      "values (?, ?, ?, ?, ?, ?, ?)");
        for (const Municipality& m : municipalities) {
            const std::string* values[] = {&m.codice, &m.codI, &m.comune, &m.provincia, &m.prov, &m.cap, &m.reg};
            for (int i = 0; i < 7; ++i) {
                // Empty text is stored as a null value, not as an empty string.
                insert.SetParam(i, values[i]->empty() ? Value() : Value::String(*values[i]));
            }
            insert.ExecSQL();
        }
        Query version(db, tr);
        version.SetSQL("insert into VERSIONE (NUMERO, DATA) values (?, ?)");
        version.SetParam(0, Value::Integer(kDatabaseVersion));
        version.SetParam(1, Value::DateTime(TodayAsDateTime()));
        version.ExecSQL();
        tr.Commit();
        db.Close();
    } catch (...) {
        // The error_code overload keeps a failing removal from throwing while the original
        // exception is rethrown.
        std::error_code ec;
        std::filesystem::remove(partial, ec);
        throw;
    }
    std::filesystem::rename(partial, target);
}

}  // namespace app
