/*
 * Splits SQL scripts into statements and runs them one at a time. SplitScript walks the text
 * character by character. It copies quoted text and comments whole, so a terminator inside them
 * never cuts. Each finished piece goes to a flush step that either consumes a SET TERM, changing
 * the terminator for the rest of the script, or keeps the trimmed statement. ScriptRunner::Execute
 * recognises client-side commands by the normalised words Words gives. Every other statement it
 * prepares and executes on a Statement of its own, then commits with retention.
 */
#include "platform/db/script.h"

#include <algorithm>
#include <cctype>

#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"

namespace platform::db {
namespace {

// Upper-cases byte by byte. Passing each byte through unsigned char keeps bytes above 127 valid
// input to toupper. SplitScript uses it only to find TERM whatever its case.
std::string Upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

// Strips blanks, tabs, CR, LF and form feeds from both ends. The result is a view into the
// caller's text, so that text has to outlive it.
std::string_view Trim(std::string_view s) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; };
    while (!s.empty() && isSpace(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// The statement's words, upper-cased and separated by single blanks, comments left out: enough
// to recognise the client-side commands.
std::string Words(std::string_view s) {
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s.compare(i, 2, "--") == 0) {
            // A line comment runs up to the newline but not over it; the newline then becomes the
            // separating blank.
            i = std::min(s.find('\n', i), s.size());
        } else if (s.compare(i, 2, "/*") == 0) {
            const std::size_t end = s.find("*/", i + 2);
            i = end == std::string_view::npos ? s.size() : end + 2;
        } else if (std::isspace(static_cast<unsigned char>(s[i])) != 0) {
            if (!out.empty() && out.back() != ' ') {
                out.push_back(' ');
            }
            ++i;
        } else {
            out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(s[i]))));
            ++i;
        }
    }
    // At most one blank can trail, left by the last whitespace or a comment at the end.
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

}  // namespace

// current collects the text of the statement being read. terminator starts as ";" and changes only
// through a SET TERM, so the cut points depend on every earlier SET TERM in the script.
std::vector<std::string> SplitScript(std::string_view script) {
    std::vector<std::string> statements;
    std::string terminator = ";";
    std::string current;
    std::size_t i = 0;
    const auto flush = [&] {
        const std::string_view text = Trim(current);
        const std::string words = Words(text);
        // rfind at position 0 is a prefix test. Example: with ";" as terminator, "set term ^ ;"
        // flushes the text "set term ^". The text after TERM, trimmed, is "^", which becomes the
        // terminator. Later, "set term ; ^" flushes at "^" and sets ";" back.
        if (words.rfind("SET TERM ", 0) == 0) {
            // "SET TERM new old": the new terminator is the first word after TERM.
            const std::string rest = std::string(Trim(text.substr(Upper(text).find("TERM") + 4)));
            const std::size_t space = rest.find_first_of(" \t\r\n");
            terminator = rest.substr(0, space);
            if (terminator.empty()) {
                throw DbError("SET TERM without a terminator");
            }
        } else if (!words.empty()) {
            statements.emplace_back(text);
        }
        current.clear();
    };
    while (i < script.size()) {
        const char c = script[i];
        // A doubled quote stays inside the quoted text; an unclosed quote takes the rest of the
        // script. Either way the quoted text is copied unchanged.
        if (c == '\'' || c == '"') {
            const std::size_t start = i++;
            while (i < script.size()) {
                if (script[i] == c) {
                    if (i + 1 < script.size() && script[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            current.append(script.substr(start, i - start));
        } else if (script.compare(i, 2, "--") == 0) {
            const std::size_t stop = std::min(script.find('\n', i), script.size());
            current.append(script.substr(i, stop - i));
            i = stop;
        } else if (script.compare(i, 2, "/*") == 0) {
            const std::size_t end = script.find("*/", i + 2);
            const std::size_t stop = end == std::string_view::npos ? script.size() : end + 2;
            current.append(script.substr(i, stop - i));
            i = stop;
        } else if (script.compare(i, terminator.size(), terminator) == 0) {
            i += terminator.size();
            flush();
        } else {
            current.push_back(c);
            ++i;
        }
    }
    // Flushes the last statement, which needs no terminator.
    flush();
    return statements;
}

int ScriptRunner::Execute(std::string_view script) {
    int count = 0;
    for (const std::string& sql : SplitScript(script)) {
        const std::string words = Words(sql);
        // A COMMIT commits the work so far and does not count as a statement run.
        if (words == "COMMIT" || words == "COMMIT WORK") {
            transaction_->CommitRetaining();
            continue;
        }
        // Skipped without reaching the engine, and not counted.
        if (words.rfind("SET SQL DIALECT", 0) == 0 || words.rfind("SET NAMES", 0) == 0 ||
            words.rfind("SET AUTODDL", 0) == 0) {
            continue;
        }
        try {
            // A fresh Statement for each statement; it is destroyed at the end of the iteration,
            // freeing its handle.
            Statement statement(*database_, *transaction_);
            statement.Prepare(sql);
            statement.Execute({});
            statement.CloseCursor();
            // Committing with retention keeps the transaction open for the next statement, while
            // making this statement's definitions and data visible to it.
            transaction_->CommitRetaining();
        } catch (const DbError& e) {
            transaction_->RollbackRetaining();
            // The rethrown error adds a newline and the failing statement's text to the engine's
            // message, keeping its SQL and GDS codes.
            throw DbError(std::string(e.what()) + "\n" + sql, e.SqlCode(), e.GdsCode());
        }
        ++count;
    }
    return count;
}

}  // namespace platform::db
