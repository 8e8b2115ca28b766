/*
 * Runs shell commands for tests and captures the exit code, standard output and standard error.
 * RunTool quotes each word with ShellQuote and passes the line to RunCommand. RunCommand reads
 * standard output through popen and sends standard error to a file in a scoped temporary folder,
 * read back after the command ends. HavePeerTool asks the shell's `command -v` whether a name
 * resolves.
 */
#include "testsupport/peer_tool.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace testsupport {
namespace {

// How much of standard output one read takes.
constexpr std::size_t kReadChunk = 65536;

int ExitCodeOf(int status) {
    // A failed pclose and a command killed by a signal both give -1, the value ToolResult uses for
    // no normal exit.
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool HavePeerTool(std::string_view name) {
    const std::string command = "command -v " + ShellQuote(name) + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string MissingToolMessage(std::string_view name) {
    return std::string(name) + " is not installed; this check against it is skipped";
}

std::string ShellQuote(std::string_view text) {
    // Single quotes keep every character literal except a quote itself, which is closed, escaped
    // and reopened: it's becomes 'it'\''s', and empty text becomes ''.
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

ToolResult RunCommand(const std::string& command) {
    ToolResult result;
    const ScopedTempDir scratch("selvanto-tool");
    const std::filesystem::path errors = scratch / "stderr.txt";
    // The braces group the whole line, so 2> catches standard error from every part of a pipeline
    // or a list. The newline ends the last command, so "}" is not read as an argument.
    std::FILE* pipe = popen(("{ " + command + "\n} 2>" + ShellQuote(errors.string())).c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, kReadChunk> buffer{};
    std::size_t n = 0;
    // Standard output is read to end of file before pclose.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.output.append(buffer.data(), n);
    }
    result.exitCode = ExitCodeOf(pclose(pipe));
    // The file is read after the command has ended, and before scratch removes its folder at
    // return.
    result.errors = ReadFileBytes(errors);
    return result;
}

ToolResult RunTool(std::string_view tool, const std::vector<std::string>& arguments) {
    std::string command = ShellQuote(tool);
    for (const std::string& argument : arguments) {
        command += " " + ShellQuote(argument);
    }
    return RunCommand(command);
}

std::string SofficeProfileOption(const std::filesystem::path& folder) {
    return "-env:UserInstallation=file://" + (folder / "soffice-profile").string();
}

}  // namespace testsupport
