#pragma once

// Helpers of the security and object-level checks against peer tools: a command's exit status and
// output in one call, and objects and cross-reference listings put in a form that compares.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/file/crypto/test_hex.h"
#include "pdf/file/objects/objects.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace pdf::test {

using ScratchDir = testsupport::ScopedTempDir;
using testsupport::HavePeerTool;
using testsupport::ReadFileBytes;

// Runs a shell command; returns its exit status (-1 when it did not exit normally) and puts its
// standard output in `out`.
inline int RunCommand(const std::string& command, std::string* out = nullptr) {
    testsupport::ToolResult result = testsupport::RunCommand(command);
    if (out != nullptr) {
        *out = std::move(result.output);
    }
    return result.exitCode;
}

inline std::string Quote(const std::filesystem::path& path) {
    return testsupport::ShellQuote(path.string());
}

// The object as text with dictionary keys sorted and every string in hexadecimal form, so that
// texts from different writers compare.
inline std::string Normalised(const TPDFObject* o, int depth = 0) {
    if (o == nullptr || depth > 100) {
        return "null";
    }
    switch (o->Tag()) {
        case TPDFObject::kTagString:
            return "<" + ToHex(static_cast<const TPDFString*>(o)->GetValue()) + ">";
        case TPDFObject::kTagArray: {
            const auto* a = static_cast<const TPDFArray*>(o);
            std::string text = "[";
            for (int i = 0; i < a->Count(); ++i) {
                text += " " + Normalised(a->GetItem(i), depth + 1);
            }
            return text + " ]";
        }
        case TPDFObject::kTagDictionary: {
            const auto* d = static_cast<const TPDFDictionary*>(o);
            std::vector<std::string> entries;
            for (int i = 0; i < d->Count(); ++i) {
                const auto entry = d->GetEntry(i);
                entries.push_back(entry.key->SaveToString() + " " + Normalised(entry.value, depth + 1));
            }
            std::sort(entries.begin(), entries.end());
            std::string text = "<<";
            for (const std::string& e : entries) {
                text += " " + e;
            }
            return text + " >>";
        }
        case TPDFObject::kTagStream:
            return Normalised(static_cast<const TPDFStream*>(o)->GetDictionary(), depth + 1);
        default:
            return o->SaveToString();
    }
}

inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// One line of `qpdf --show-xref`: "N/G: uncompressed; offset = X" or "N/G: compressed; ...".
struct XRefLine {
    int number = 0;
    int generation = 0;
    bool compressed = false;
    long long offset = 0;
};

inline std::vector<XRefLine> ParseShowXRef(const std::string& text) {
    std::vector<XRefLine> result;
    for (const std::string& line : SplitLines(text)) {
        XRefLine x;
        char kind[32] = {};
        if (std::sscanf(line.c_str(), "%d/%d: %31[a-z]", &x.number, &x.generation, kind) != 3) {
            continue;
        }
        x.compressed = std::string(kind) == "compressed";
        const std::size_t at = line.find("offset = ");
        if (!x.compressed && at != std::string::npos) {
            x.offset = std::stoll(line.substr(at + 9));
        }
        result.push_back(x);
    }
    return result;
}

}  // namespace pdf::test
