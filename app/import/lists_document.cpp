/*
 * Checks the import readers apply before values go into the imported lists. ReplaceEuroMarker
 * swaps a text marker for the euro byte, ParseWholeNumber reads a trimmed decimal, and
 * StorableText converts to Windows-1252 and checks the length. StorableText either fills out or
 * returns an Italian refusal, naming the offending character through CharacterName.
 */
#include "app/import/lists_document.h"

#include <charconv>
#include <cstdio>

#include "platform/text/cp1252.h"

namespace app::import {

std::string ReplaceEuroMarker(std::string_view text) {
    std::string out(text);
    const std::size_t at = out.find("#E");
    if (at != std::string::npos) {
        out.replace(at, 2, "\x80");
    }
    return out;
}

std::optional<int> ParseWholeNumber(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    // from_chars does not accept a leading plus, so it is removed here; a minus is left for
    // from_chars. For example, " +42 " gives 42, while "4 2" fails because parsing stops before
    // the end.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text that is empty after trimming fails here, and so does a value too large for int, which
    // from_chars reports as out of range.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

namespace {

std::string CharacterName(char32_t ch) {
    // U+FFFD is always described as invalid UTF-8, even when the input held that character
    // literally.
    if (ch == 0xFFFD) {
        return "una sequenza UTF-8 non valida";
    }
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
    std::string utf8;
    platform::AppendUtf8(utf8, ch);
    return "il carattere \"" + utf8 + "\" (" + code + ")";
}

}  // namespace

std::optional<std::string> StorableText(std::string_view utf8, std::size_t maxLength,
                                        const std::string& where, std::string& out) {
    char32_t offending = 0;
    if (!platform::Utf8ToCp1252Exactly(utf8, out, offending)) {
        return where + " contiene " + CharacterName(offending) + ", che l'archivio non può memorizzare.";
    }
    // The length is counted in Windows-1252 bytes, one per character.
    if (out.size() > maxLength) {
        return where + " è più lungo di " + std::to_string(maxLength) + " caratteri.";
    }
    return std::nullopt;
}

}  // namespace app::import
