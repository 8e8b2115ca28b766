#pragma once

// The lists and candidates an import would store, as read from a workbook or an XML document,
// already checked: whole numbers, texts in Windows-1252 that fit their columns. Owns no reading
// and no storing; the readers fill it and the application stores it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app::import {

// Column widths of the tables the imports fill: a longer text is refused before storing.
constexpr std::size_t kListNameLength = 250;       // LISTE.NOME, LISTAREG.NOME
constexpr std::size_t kMayorNameLength = 150;      // LISTE.SINDACO
constexpr std::size_t kCandidateNameLength = 150;  // CANDIDATI.NOME

// Texts are Windows-1252 bytes.
struct ImportedCandidate {
    int numero = 0;
    std::string nome;
};

struct ImportedList {
    int numero = 0;
    std::string nome;
    std::optional<std::string> sindaco;
    std::vector<ImportedCandidate> candidati;
};

// One AreaGeografica of an XML document.
struct ImportedArea {
    std::string codice;
    std::string descrizione;
    std::vector<ImportedList> liste;
};

// Replaces the first "#E" (case-sensitive) by the euro sign of Windows-1252 (0x80); further
// markers stay as they are.
std::string ReplaceEuroMarker(std::string_view text);

// A whole number in decimal, blanks around it allowed; nothing for anything else or a value
// outside the range of int.
std::optional<int> ParseWholeNumber(std::string_view text);

// UTF-8 to Windows-1252 for a text that is to be stored: the refusal (UTF-8, Italian) naming
// where, when a character does not fit the code page or the text is longer than maxLength.
std::optional<std::string> StorableText(std::string_view utf8, std::size_t maxLength,
                                        const std::string& where, std::string& out);

}  // namespace app::import
