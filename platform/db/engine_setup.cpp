/*
 * Brings a folder into the shape the embedded engine expects as its root: a firebird.conf with the
 * exact shipped text, plus copies of the installed character-set files under intl/. Each piece is
 * rewritten only when it is missing or differs. The configuration must match exactly, and a copy
 * is redone when its size differs or it is older than the source. Every write goes through a
 * temporary file and a rename, so a reader never sees half a file.
 */
#include "platform/db/engine_setup.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

#ifndef SELVANTO_FIREBIRD_INTL_DIR
// Default location of the installed character-set files; a build can define another folder.
#define SELVANTO_FIREBIRD_INTL_DIR "/usr/lib/x86_64-linux-gnu/firebird/3.0/intl"
#endif

namespace platform::db {
namespace {

// Compared byte for byte with the file on disk, so any edit to the file, even a comment, causes a
// rewrite.
constexpr const char* kConfiguration =
    "# Written by Selvanto. SuperClassic lets several program instances work on the same\n"
    "# database file, each through the engine inside its own process.\n"
    "ServerMode = SuperClassic\n";

std::string ReadAll(const std::filesystem::path& file) {
    // Binary mode keeps the bytes as stored, so the comparison with kConfiguration is exact.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Writes beside the target and renames, so that a process starting at the same moment reads
// either the old file or the whole new one.
void WriteAtomically(const std::filesystem::path& target, const std::string& content) {
    auto partial = target;
    // The process id in the temporary name keeps two processes installing at once from writing
    // into the same partial file.
    partial += "." + std::to_string(::getpid()) + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out) {
            throw std::filesystem::filesystem_error("cannot write", partial,
                                                    std::make_error_code(std::errc::io_error));
        }
    }
    // The rename replaces the target in one step; if writing failed, the throw above skips it and
    // the target keeps its old contents.
    std::filesystem::rename(partial, target);
}

}  // namespace

std::filesystem::path SystemIntlFolder() { return SELVANTO_FIREBIRD_INTL_DIR; }

void InstallEngineConfiguration(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "intl");
    const auto conf = root / "firebird.conf";
    if (!std::filesystem::exists(conf) || ReadAll(conf) != kConfiguration) {
        WriteAtomically(conf, kConfiguration);
    }
    // A copy, not a link: the engine refuses a character-set module reached through a link.
    for (const char* name : {"libfbintl.so", "fbintl.conf"}) {
        const auto source = SystemIntlFolder() / name;
        const auto target = root / "intl" / name;
        std::error_code ec;
        // A character-set file the system lacks is skipped rather than reported.
        if (!std::filesystem::exists(source, ec)) {
            continue;
        }
        // Same size and a copy no older than the source counts as current, so repeated runs copy
        // nothing.
        if (std::filesystem::exists(target, ec) &&
            std::filesystem::file_size(target, ec) == std::filesystem::file_size(source, ec) &&
            std::filesystem::last_write_time(target, ec) >= std::filesystem::last_write_time(source, ec)) {
            continue;
        }
        WriteAtomically(target, ReadAll(source));
    }
}

}  // namespace platform::db
