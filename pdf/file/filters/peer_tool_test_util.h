// Test helpers that run a peer command-line tool and capture its output.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace pdf::testing_util {

// Result of one tool run: exit_code stays -1 unless the child exited normally, and output holds
// only what the command wrote to standard output.
struct ToolResult {
    int exit_code = -1;
    std::string output;  // standard output only
};

// Wraps s in single quotes and turns each embedded quote into '\'' (close, escaped quote, reopen),
// so it's becomes 'it'\''s'.
inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

// Runs a shell command, standard error discarded.
inline ToolResult RunTool(const std::string& command) {
    ToolResult result;
    // Standard error is sent to /dev/null so it never mixes into output.
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 65536> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.output.append(buffer.data(), n);
    }
    const int status = pclose(pipe);
    // A child killed by a signal, or a failed popen, leaves -1.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// True when the shell's command -v finds name, so system returns 0.
inline bool HaveTool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string CorpusDir() {
    // Adjacent string literals join here, so the build must define the source-directory macro as a
    // string literal.
    return SELVANTO_SOURCE_DIR "/../shared/corpus/pdf";
}

}  // namespace pdf::testing_util
