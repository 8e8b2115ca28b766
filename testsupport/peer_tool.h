#pragma once

// Test support: running the peer tools the engines are checked against (qpdf, pdftoppm,
// pdftotext, mutool, pdftk, soffice, unrtf, openssl, xmllint). A test that needs one skips with
// a message when it is not installed; it never fails for a missing tool.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct ToolResult {
    int exitCode = -1;   // -1 when the command did not exit normally
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Whether `name` is a command found on PATH.
bool HavePeerTool(std::string_view name);
// The message a test skips with when `name` is missing.
std::string MissingToolMessage(std::string_view name);

// `text` quoted for the shell.
std::string ShellQuote(std::string_view text);

// Runs a shell command line and captures both of its outputs.
ToolResult RunCommand(const std::string& command);
// Runs `tool` with `arguments`, each quoted for the shell.
ToolResult RunTool(std::string_view tool, const std::vector<std::string>& arguments);

// The soffice option that gives a run its own user profile under `folder` (a test's scoped
// temporary folder): runs that share a profile block or fail one another.
std::string SofficeProfileOption(const std::filesystem::path& folder);

}  // namespace testsupport

// Skips the current test when the peer tool `name` is not installed.
#define SKIP_WITHOUT_PEER_TOOL(name)                                 \
    do {                                                             \
        if (!::testsupport::HavePeerTool(name)) {                    \
            GTEST_SKIP() << ::testsupport::MissingToolMessage(name); \
        }                                                            \
    } while (false)
