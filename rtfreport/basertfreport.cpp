/*
 * Scans an RTF template byte by byte and passes it to the Write*Item hooks, stopping at each field
 * that opens with a doubled backslash or the escape \'5c. Along the way, CopyUpToField reads the
 * font, color, stylesheet and info tables while their flags are unset, passes over picture, object
 * and field-instruction groups, and reports where table rows begin and end. GatherField then
 * collects the field's raw source up to the closing delimiter, keeping quoted stretches whole.
 * NormalizeFieldText splits that source into field text and formatting text. AbsorbParagraphRest
 * uses two position caches to decide whether a command stands alone in its paragraph;
 * ResetScanState clears those caches, the flags and the tables between scans.
 */
#include "rtfreport/basertfreport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "platform/core/clock.h"
#include "platform/core/random.h"
#include "rtfreport/textutil.h"

namespace rtf {

namespace {

// Returned by At, ReadTemplateChar and PeekFrom for any position outside the template;
// CopyUpToField and GatherField stop reading when they see it.
constexpr char kEnd = 26;

bool IsAlnum(char c) {
    return IsAsciiLetter(c) || IsDigit(c);
}

// Value of one hexadecimal digit in either case, or -1 for any other byte, including the blank
// that Ch returns past the end.
int HexDigit(char c) {
    const unsigned char u = Byte(c);
    if (u >= '0' && u <= '9') {
        return u - '0';
    }
    if (u >= 'a' && u <= 'f') {
        return u - 'a' + 10;
    }
    if (u >= 'A' && u <= 'F') {
        return u - 'A' + 10;
    }
    return -1;
}

// Reading past the end yields a blank, so a lookahead beyond the text acts as a word terminator
// and never as a letter or digit.
char Ch(std::string_view s, std::size_t i) {
    return i < s.size() ? s[i] : ' ';
}

// Bytes kept as field text: printable ASCII except the backslash, caret and curly braces, plus the
// four high bytes that IsQuoteOpener also treats as quote marks. Every other byte goes to the
// formatting text.
bool IsFieldChar(unsigned char u) {
    return (u >= 32 && u <= 91) || u == 93 || (u >= 95 && u <= 122) || u == 124 || u == 126 || u == 0x93 ||
           u == 0x94 || u == 0xAB || u == 0xBB;
}

// End (exclusive) of a brace group that starts at s[i] == '{', nested braces counted; the end
// of the text when the group is not closed.
std::size_t TextGroupEnd(std::string_view s, std::size_t i) {
    int depth = 0;
    for (std::size_t j = i; j < s.size(); ++j) {
        if (s[j] == '{') {
            ++depth;
        }
        // The decrement runs only for a closing brace. The brace at i raises the depth to 1, so
        // its match returns; for "{a{b}c}" starting at 0 the result is 7.
        if (s[j] == '}' && --depth == 0) {
            return j + 1;
        }
    }
    return s.size();
}

// "\'xx" at i: the byte it stands for joins the field text.
std::size_t NormalizeHexEscape(std::string_view s, std::size_t i, std::string& field) {
    const int hi = HexDigit(Ch(s, i + 2));
    const int lo = HexDigit(Ch(s, i + 3));
    // A bad digit (including one from a truncated escape) or the value zero adds nothing to the
    // field, but the four characters are still consumed.
    const int value = hi >= 0 && lo >= 0 ? hi * 16 + lo : 0;
    // Single smart quotes (as LibreOffice writes them) stand for the apostrophe, as
    // \lquote and \rquote do.
    if (value == 0x91 || value == 0x92) {
        field += '\'';
    } else if (value > 0) {
        field += static_cast<char>(value);
    }
    // Clipped so that a truncated escape near the end never returns an index past the text.
    return std::min(i + 4, s.size());
}

// A quotation word at i (\lquote, \rquote, \ldblquote, \rdblquote) as its character; 0 when
// there is none.
std::size_t NormalizeQuoteWord(std::string_view s, std::size_t i, std::string& field) {
    static constexpr std::pair<std::string_view, char> kQuoteWords[] = {
        {"lquote", '\''}, {"rquote", '\''}, {"ldblquote", '\x93'}, {"rdblquote", '\x94'}};
    for (const auto& [word, out] : kQuoteWords) {
        // The word must not run on into a letter or digit, so "\lquotes" is no quotation word and
        // falls through to NormalizeControlWord.
        if (s.substr(i + 1, word.size()) == word && !IsAlnum(Ch(s, i + 1 + word.size())) &&
            i + 1 + word.size() <= s.size()) {
            field += out;
            std::size_t j = i + 1 + word.size();
            // One blank after the word is its delimiter and is consumed without reaching the field
            // text.
            if (j < s.size() && s[j] == ' ') {
                ++j;
            }
            return j;
        }
    }
    // Zero can mean no match because a match always returns at least i plus seven.
    return 0;
}

// A control word or symbol at i goes to the formatting text.
std::size_t NormalizeControlWord(std::string_view s, std::size_t i, std::string& format) {
    // A control word is its letters and an optional signed number, as RTF defines it: a
    // line feed or any other character ends it (LibreOffice puts a line feed after words).
    // Any other character after the backslash makes a two-character control symbol.
    std::size_t j = i + 1;
    if (j < s.size() && IsAsciiLetter(s[j])) {
        while (j < s.size() && IsAsciiLetter(s[j])) {
            ++j;
        }
        // A minus counts only when a digit follows it; otherwise it is left for the next unit.
        if (j + 1 < s.size() && s[j] == '-' && IsDigit(s[j + 1])) {
            ++j;
        }
        while (j < s.size() && IsDigit(s[j])) {
            ++j;
        }
    } else {
        // A control symbol such as "\-" or "\*" is the backslash and one character, clipped at the
        // end of the text.
        j = std::min(j + 1, s.size());
    }
    // \uN is a character, not formatting: the field text takes it from the fallback that
    // follows (\'xx or a plain character). Written after the value it would show the
    // character a second time and make the reader skip the report's next character.
    const bool unicode = j > i + 2 && s[i + 1] == 'u' && (IsDigit(s[i + 2]) || s[i + 2] == '-');
    if (!unicode) {
        format.append(s.substr(i, j - i));
    }
    if (j < s.size() && s[j] == ' ') {
        if (!unicode) {
            format += ' ';
        }
        ++j;
    }
    return j;
}

std::size_t NormalizeBackslash(std::string_view s, std::size_t i, std::string& field, std::string& format) {
    // Order matters: hex escapes, escaped specials and the non-breaking space come first, then the
    // four quotation words, and only what remains counts as formatting.
    const char n = Ch(s, i + 1);
    if (n == '\'') {
        return NormalizeHexEscape(s, i, field);
    }
    if (n == '\\' || n == '{' || n == '}') {
        // An escaped backslash or brace stands for itself in the field text.
        field += n;
        return i + 2;
    }
    if (n == '~') {
        // The non-breaking space becomes a plain blank, which NormalizeFieldText later drops
        // unless it lies inside quotes or brackets.
        field += ' ';
        return i + 2;
    }
    if (const std::size_t j = NormalizeQuoteWord(s, i, field); j != 0) {
        return j;
    }
    return NormalizeControlWord(s, i, format);
}

// One unit of a field's raw source: an escape, a control word, a group of list numbering, or a
// single character. Appends what it stands for and returns the index after it.
std::size_t NormalizeUnit(std::string_view s, std::size_t i, std::string& field, std::string& format) {
    const char c = s[i];
    if (c == '\\') {
        return NormalizeBackslash(s, i, field, format);
    }
    if (c == '{') {
        // Only "{\*\pn" followed by a blank or a letter is taken whole, so its numbering text
        // never joins the field. Its end comes from TextGroupEnd, which is the end of the text
        // when the group is not closed.
        if (s.substr(i + 1, 5) == "\\*\\pn" && (Ch(s, i + 6) == ' ' || IsAsciiLetter(Ch(s, i + 6)))) {
            const std::size_t end = TextGroupEnd(s, i);
            format.append(s.substr(i, end - i));
            return end;
        }
        // Any other brace is formatting on its own; the group's contents are still normalized unit
        // by unit.
        format += c;
        return i + 1;
    }
    // Raw single curly quote bytes become the apostrophe, as their hex-escape and word forms do.
    if (Byte(c) == 0x91 || Byte(c) == 0x92) {
        field += '\'';
    } else if (IsFieldChar(Byte(c))) {
        field += c;
    } else {
        format += c;
    }
    return i + 1;
}

// True when the text holds a byte above the blank other than a square bracket; FirstFieldTextIn
// uses this to tell visible text from pure formatting.
bool SurvivesTrim(std::string_view field) {
    return std::any_of(field.begin(), field.end(),
                       [](char c) { return Byte(c) > 32 && c != '[' && c != ']'; });
}

}  // namespace

// Sixteen fixed RGB triples, indexed 0 to 15.
const std::array<TTovrColor, 16> TTovrBaseRTFReport::BorderColors = {{
    {0, 0, 0},
    {0, 0, 255},
    {0, 255, 255},
    {0, 255, 0},
    {255, 0, 255},
    {255, 0, 0},
    {255, 255, 0},
    {255, 255, 255},
    {0, 0, 128},
    {0, 128, 128},
    {0, 128, 0},
    {128, 0, 128},
    {128, 0, 0},
    {128, 128, 0},
    {128, 128, 128},
    {192, 192, 192},
}};

TTovrBaseRTFReport::TTovrBaseRTFReport() {
    // Every report starts with this output name until SetOutFile is called again.
    SetOutFile("outfile.doc");
}

bool TTovrBaseRTFReport::IsQuoteOpener(char c) const {
    // The same eight marks that IsQuoteCloser knows; the left and right curly doubles and both
    // guillemets all open a quote.
    const unsigned char u = Byte(c);
    return u == '"' || u == '\'' || u == '`' || u == '~' || u == 0x93 || u == 0x94 || u == 0xAB || u == 0xBB;
}

bool TTovrBaseRTFReport::IsQuoteCloser(char opener, char c) const {
    const unsigned char o = Byte(opener);
    const unsigned char u = Byte(c);
    // A plain mark closes only on itself. Either curly double closes only on the right double, and
    // either guillemet only on the right guillemet, so a quote opened by a right mark needs
    // another right mark.
    switch (o) {
        case '"':
        case '\'':
        case '`':
        case '~':
            return u == o;
        case 0x93:
        case 0x94:
            return u == 0x94;
        case 0xAB:
        case 0xBB:
            return u == 0xBB;
        default:
            return false;
    }
}

bool TTovrBaseRTFReport::IsQuotedText(std::string_view text) const {
    // At least three characters are needed, so a lone mark or an empty pair is not quoted text.
    if (text.size() <= 2 || !IsQuoteOpener(text.front()) || !IsQuoteCloser(text.front(), text.back())) {
        return false;
    }
    // The closing mark must not occur inside: "'a'b'" is false because the inner apostrophe would
    // end the quote early.
    return text.substr(1, text.size() - 2).find(text.back()) == std::string_view::npos;
}

void TTovrBaseRTFReport::ResetScanState() {
    FontTableRead = ColorTableRead = StylesheetRead = InfoRead = false;
    InTable = RowDefined = false;
    // -1 means no break or field seen yet; AbsorbParagraphRest checks the text before a command
    // only when paragraph_pos_ is at least zero.
    paragraph_pos_ = -1;
    field_start_ = -1;
    QuoteKind = TTovrQuoteKind::None;
    QuoteLength = 0;
    QuoteText.clear();
    FontList.clear();
    ColorList.clear();
    StyleList.clear();
    InfoList.clear();
    DocumentColors.clear();
    RememberLanguageText();
    // Both caches start empty: -1 never equals a paragraph position, and a par_cache_from_ below 1
    // makes NextParagraphBreak search afresh.
    alone_cache_para_ = -1;
    alone_cache_scanned_ = 0;
    alone_cache_text_ = 0;
    par_cache_from_ = -1;
    par_cache_at_ = 0;
    par_search_bytes_ = 0;
}

std::string TTovrBaseRTFReport::CreateFileName(const std::string& folder, const std::string& prefix) {
    return CreateFileName(folder, prefix, ".doc");
}

std::string TTovrBaseRTFReport::CreateFileName(const std::string& folder, const std::string& prefix,
                                               const std::string& extension) {
    std::error_code ec;
    // An empty folder is allowed and gives a bare name. A folder that is not an existing
    // directory, or whose check fails, throws EIOError.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        throw EIOError("CreateFileName: directory " + folder + " does not exist");
    }
    std::string name = folder;
    const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
    // A separator is added unless the folder already ends in the platform separator or a forward
    // slash.
    if (!name.empty() && name.back() != separator && name.back() != '/') {
        name += separator;
    }
    std::string ext = extension;
    // A missing leading dot is added, so "doc" and ".doc" give the same name; an empty extension
    // becomes a lone dot.
    if (ext.empty() || ext.front() != '.') {
        ext.insert(0, ".");
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        platform::CurrentClock().Now().time_since_epoch())
                        .count();
    // Only the low 32 bits of the millisecond count are kept; they are printed in hexadecimal
    // without padding.
    const auto ticks = static_cast<std::uint32_t>(ms);
    // The number comes from the program's random source: reseeding from the clock on every
    // call gave two names made within one tick the same number.
    const std::uint32_t random = platform::CurrentRandom().Below(65535);
    char buf[32];
    // The random part is padded to at least four hex digits, so prefix "rep", ticks 0x1A2B and
    // random 0xFF give "rep1A2B00FF" followed by the extension.
    std::snprintf(buf, sizeof buf, "%X%04X", static_cast<unsigned>(ticks), static_cast<unsigned>(random));
    return name + prefix + buf + ext;
}

// ---- Reading primitives

char TTovrBaseRTFReport::At(std::int64_t pos) const {
    // Positions are 1-based: 1 is the first byte and length_ the last; anything else reads as
    // kEnd.
    return pos >= 1 && pos <= length_ ? template_[static_cast<std::size_t>(pos - 1)] : kEnd;
}

char TTovrBaseRTFReport::ReadTemplateChar() {
    // The position may have been moved back past the start; reading begins at the first byte.
    if (pos_ < 1) {
        pos_ = 1;
    }
    while (pos_ <= length_) {
        const char c = template_[static_cast<std::size_t>(pos_ - 1)];
        ++pos_;
        // Control bytes other than tab and line feed, such as carriage returns, are passed over.
        // pos_ ends one past the byte returned, so callers take pos_ - 1 as that byte's position.
        if (Byte(c) < 32 && c != '\n' && c != '\t') {
            continue;
        }
        return c;
    }
    return kEnd;
}

namespace {

// Characters from a 1-based position, passing over control characters other than tab and line
// feed (a line feed ends a control word, so it is kept for the tests that look for one).
std::string PeekFrom(const std::string& t, std::int64_t pos, int n) {
    std::string out;
    // A start below 1 is clamped to the first byte.
    auto i = static_cast<std::size_t>(std::max<std::int64_t>(pos, 1) - 1);
    while (static_cast<int>(out.size()) < n) {
        while (i < t.size() && Byte(t[i]) < 32 && t[i] != '\t' && t[i] != '\n') {
            ++i;
        }
        // Past the end, the result is padded with kEnd, so it always holds exactly n characters
        // when n is positive.
        out += i < t.size() ? t[i++] : kEnd;
    }
    return out;
}

}  // namespace

std::string TTovrBaseRTFReport::PeekTemplate(int n) const {
    return PeekFrom(template_, pos_, n);
}

bool TTovrBaseRTFReport::FollowedByNonLetter(std::int64_t pos) const {
    return !IsAsciiLetter(At(pos));
}

bool TTovrBaseRTFReport::ControlWordAt(std::int64_t pos, std::string_view word) const {
    // The match ignores case because the template's characters are upper-cased, so word must be
    // given in upper case. One extra character is peeked so that "PAR" does not match "\pard".
    const std::string p = PeekFrom(template_, pos, static_cast<int>(word.size()) + 1);
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (UpperChar(p[i]) != word[i]) {
            return false;
        }
    }
    return !IsAsciiLetter(p[word.size()]);
}

bool TTovrBaseRTFReport::IsParagraphBreakAt(std::int64_t backslash) const {
    if (At(backslash) != '\\') {
        return false;
    }
    // Each word must end at a non-letter, so "\pard" is no break while "\par" is.
    for (std::string_view w : {"TROWD", "ROW", "CELL", "PAGE", "SECT", "LINE", "PAR"}) {
        if (ControlWordAt(backslash + 1, w)) {
            return true;
        }
    }
    return false;
}

bool TTovrBaseRTFReport::IsPassedGroupAt(std::int64_t brace) const {
    if (At(brace) != '{') {
        return false;
    }
    // Field groups are passed over only when form fields are not processed; instruction, picture,
    // object and shape-result groups always are.
    if (!Options.Has(eoProcessFormFields) && ControlWordAt(brace + 1, "\\FIELD")) {
        return true;
    }
    for (std::string_view w : {"\\*\\FLDINST", "\\PICT", "\\OBJECT", "\\SHPRSLT"}) {
        if (ControlWordAt(brace + 1, w)) {
            return true;
        }
    }
    return false;
}

int TTovrBaseRTFReport::FieldDelimiterAt(std::int64_t pos) const {
    if (At(pos) != '\\') {
        return 0;
    }
    // Returns the delimiter's length in bytes: 2 for a doubled backslash, 4 for \'5c (the hex
    // escape of a backslash, in either case), and 0 otherwise. A doubled backslash whose second
    // half begins "\*" is no delimiter.
    const std::string p = PeekFrom(template_, pos + 1, 3);
    if (p[0] == '\\') {
        return p[1] == '*' ? 0 : 2;
    }
    if (p[0] == '\'' && p[1] == '5' && (p[2] == 'C' || p[2] == 'c')) {
        return 4;
    }
    return 0;
}

bool TTovrBaseRTFReport::HexEscapeAt(std::int64_t pos, std::string_view lower_hex) const {
    // lower_hex must be two lowercase hex digits; the template's digits are lowered before the
    // comparison, so "\'AB" and "\'ab" both match "ab".
    return At(pos) == '\\' && At(pos + 1) == '\'' && LowerChar(At(pos + 2)) == lower_hex[0] &&
           LowerChar(At(pos + 3)) == lower_hex[1];
}

bool TTovrBaseRTFReport::WordAt(std::int64_t pos, std::string_view word, bool need_non_letter) const {
    for (std::size_t i = 0; i < word.size(); ++i) {
        // The comparison is case-sensitive, unlike ControlWordAt.
        if (At(pos + static_cast<std::int64_t>(i)) != word[i]) {
            return false;
        }
    }
    return !need_non_letter || !IsAsciiLetter(At(pos + static_cast<std::int64_t>(word.size())));
}

TTovrBaseRTFReport::QuoteForm TTovrBaseRTFReport::QuoteOpenerAt(std::int64_t pos) const {
    auto hex = [this, pos](std::string_view h) { return HexEscapeAt(pos, h); };
    auto word = [this, pos](std::string_view w, bool need_non_letter) {
        return WordAt(pos, w, need_non_letter);
    };
    // The length returned is the number of template bytes the mark takes: 1 for a raw byte, 4 for
    // a hex escape, 7 for \lquote or \rquote, and 10 for \ldblquote or \rdblquote. Right marks
    // open too, so a field that starts with a closing mark still enters quote mode.
    const unsigned char c = Byte(At(pos));
    if (c == 0x93) {
        return {TTovrQuoteKind::DoubleCurly, 1};
    }
    if (hex("93")) {
        return {TTovrQuoteKind::DoubleCurly, 4};
    }
    if (c == 0x94) {
        return {TTovrQuoteKind::DoubleCurly, 1};
    }
    if (hex("94")) {
        return {TTovrQuoteKind::DoubleCurly, 4};
    }
    // The single-quote words need a non-letter after them; the double-quote words do not.
    if (word("\\lquote", true)) {
        return {TTovrQuoteKind::SingleCurly, 7};
    }
    if (word("\\ldblquote", false)) {
        return {TTovrQuoteKind::DoubleWord, 10};
    }
    if (word("\\rdblquote", false)) {
        return {TTovrQuoteKind::DoubleWord, 10};
    }
    if (word("\\rquote", true)) {
        return {TTovrQuoteKind::SingleCurly, 7};
    }
    if (c == 0x91 || c == 0x92) {
        return {TTovrQuoteKind::SingleCurly, 1};
    }
    if (hex("91") || hex("92")) {
        return {TTovrQuoteKind::SingleCurly, 4};
    }
    if (c == 0xAB) {
        return {TTovrQuoteKind::Guillemet, 1};
    }
    if (hex("ab")) {
        return {TTovrQuoteKind::Guillemet, 4};
    }
    if (c == 0xBB) {
        return {TTovrQuoteKind::Guillemet, 1};
    }
    if (hex("bb")) {
        return {TTovrQuoteKind::Guillemet, 4};
    }
    if (c == '"') {
        return {TTovrQuoteKind::Straight, 1};
    }
    if (c == '\'') {
        return {TTovrQuoteKind::Apostrophe, 1};
    }
    if (c == '`') {
        return {TTovrQuoteKind::Backtick, 1};
    }
    if (c == '~') {
        return {TTovrQuoteKind::Tilde, 1};
    }
    return {};
}

int TTovrBaseRTFReport::QuoteCloserAt(std::int64_t pos, TTovrQuoteKind kind) const {
    auto hex = [this, pos](std::string_view h) { return HexEscapeAt(pos, h); };
    auto word = [this, pos](std::string_view w, bool need_non_letter) {
        return WordAt(pos, w, need_non_letter);
    };
    const unsigned char c = Byte(At(pos));
    switch (kind) {
        // Both double kinds close on any right double form, so a quote opened with \ldblquote may
        // end with a raw right-double byte.
        case TTovrQuoteKind::DoubleCurly:
        case TTovrQuoteKind::DoubleWord:
            if (c == 0x94) {
                return 1;
            }
            if (hex("94")) {
                return 4;
            }
            if (word("\\rdblquote", false)) {
                return 10;
            }
            return 0;
        case TTovrQuoteKind::SingleCurly:
        // The single kinds share closers: a straight apostrophe can close a curly single, and a
        // right curly mark can close a quote opened with an apostrophe.
        case TTovrQuoteKind::Apostrophe:
            if (c == '\'' || c == 0x92) {
                return 1;
            }
            if (word("\\rquote", true)) {
                return 7;
            }
            return hex("92") ? 4 : 0;
        // A guillemet quote closes only on the right guillemet, raw or escaped.
        case TTovrQuoteKind::Guillemet:
            if (hex("bb")) {
                return 4;
            }
            return c == 0xBB ? 1 : 0;
        case TTovrQuoteKind::Straight:
            return c == '"' ? 1 : 0;
        case TTovrQuoteKind::Backtick:
            return c == '`' ? 1 : 0;
        case TTovrQuoteKind::Tilde:
            return c == '~' ? 1 : 0;
        default:
            return 0;
    }
}

std::int64_t TTovrBaseRTFReport::GroupEnd(std::int64_t brace) const {
    // Returns the 1-based position just after the brace that matches the one at brace, or 0 when
    // the group never closes; brace should point at the opening '{'.
    std::int64_t depth = 0;
    std::int64_t i = brace;
    while (i <= length_) {
        const char c = template_[static_cast<std::size_t>(i - 1)];
        if (c == '\\') {
            const char n = At(i + 1);
            // Escaped backslashes and braces are stepped over as pairs, so "\}" does not close the
            // group.
            if (n == '\\' || n == '{' || n == '}') {
                i += 2;
                continue;
            }
            if (n == 'b' && At(i + 2) == 'i' && At(i + 3) == 'n' &&
                (IsDigit(At(i + 4)) || At(i + 4) == '-')) {
                // \binN: N raw bytes follow the blank that ends the word. A negative or huge
                // count never moves backwards nor past the end of the template.
                std::int64_t j = i + 4;
                const bool negative = At(j) == '-';
                if (negative) {
                    ++j;
                }
                std::int64_t count = 0;
                while (IsDigit(At(j))) {
                    // Once the count exceeds length_, further digits are read but ignored, so a
                    // very long count cannot overflow and still skips to the end of the template.
                    if (count <= length_) {
                        count = count * 10 + (At(j) - '0');
                    }
                    ++j;
                }
                if (At(j) == ' ') {
                    ++j;
                }
                if (negative) {
                    count = 0;
                }
                // For "\bin3 ", j lands after the blank and the next three raw bytes are skipped,
                // braces among them included; a count that runs past the end stops at length_ + 1.
                i = std::min(j + count, length_ + 1);
                continue;
            }
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) {
                return i + 1;
            }
        }
        ++i;
    }
    return 0;
}

void TTovrBaseRTFReport::SkipGroup(bool write) {
    // Called just after ReadTemplateChar returned the '{', so the brace sits at pos_ - 1.
    const std::int64_t brace = pos_ - 1;
    std::int64_t end = GroupEnd(brace);
    if (end == 0) {
        end = length_ + 1;
    }
    if (write) {
        // brace - 1 is the brace's 0-based index, and the length covers both braces; an unclosed
        // group runs to the end of the template.
        WriteTemplateBytes(brace - 1, end - brace);
    }
    pos_ = end;
}

// ---- Tables of the document

void TTovrBaseRTFReport::ReadFontTable() {
    const std::int64_t brace = pos_ - 1;
    // Jumps over the eight characters of "\fonttbl" without checking them; TakeSpecialGroup has
    // already matched the word.
    pos_ = brace + 1 + 8;  // "\fonttbl"
    bool closed = false;
    while (pos_ <= length_) {
        const char c = At(pos_);
        // Entry groups are consumed whole through GroupEnd, so the first bare '}' closes the
        // table; bytes between entries are dropped.
        if (c == '}') {
            ++pos_;
            closed = true;
            break;
        }
        if (c == '{') {
            const std::int64_t end = GroupEnd(pos_);
            if (end == 0) {
                break;
            }
            FontList.push_back(
                template_.substr(static_cast<std::size_t>(pos_ - 1), static_cast<std::size_t>(end - pos_)));
            pos_ = end;
            continue;
        }
        ++pos_;
    }
    // A table without its closing brace, or with an entry group that never closes, is an error
    // rather than a truncated table.
    if (!closed) {
        throw EBadRtfFormat("Can't read font table from input file");
    }
    // Each stored entry's \fcharset number is rewritten to Charset, so "{\f0\fcharset238 Arial;}"
    // with Charset 0 becomes "{\f0\fcharset0 Arial;}". A "fcharset" with no digits after it
    // throws.
    for (std::string& line : FontList) {
        const auto at = line.find("fcharset");
        if (at == std::string::npos) {
            continue;
        }
        const std::size_t digits = at + 8;
        std::size_t end = digits;
        while (end < line.size() && IsDigit(line[end])) {
            ++end;
        }
        if (end == digits) {
            throw EBadRtfFormat("Can't read font table from input file");
        }
        line.replace(digits, end - digits, std::to_string(Charset));
    }
    WriteFontTableItem();
    FontTableRead = true;
}

void TTovrBaseRTFReport::ReadColorTable() {
    const std::int64_t brace = pos_ - 1;
    // Unlike the font table, the whole group is located first, so an unclosed one throws before
    // anything is read.
    const std::int64_t end = GroupEnd(brace);
    if (end == 0) {
        throw EBadRtfFormat("Can't read color table from input file");
    }
    const std::int64_t from = brace + 1 + 9;  // "\colortbl"
    std::string text;
    // The text runs from after "\colortbl" to just before the closing brace, with control bytes
    // other than tab and line feed removed.
    for (std::int64_t i = from; i < end - 1; ++i) {
        const char c = At(i);
        if (Byte(c) < 32 && c != '\n' && c != '\t') {
            continue;
        }
        text += c;
    }
    const auto bs = text.find('\\');
    // Anything before the first backslash becomes the first entry, such as the lone ";" of
    // "{\colortbl;\red0\green0\blue0;}"; a table that starts with a backslash adds no such entry.
    if (bs != std::string::npos && bs >= 1) {
        ColorList.push_back(text.substr(0, bs));
    }
    auto number_after = [&text](std::size_t at) {
        int v = 0;
        while (at < text.size() && IsDigit(text[at])) {
            // Each component is capped at 255, so "red300" reads as 255.
            v = std::min(255, v * 10 + (text[at] - '0'));
            ++at;
        }
        return static_cast<std::uint8_t>(v);
    };
    // DocumentColors is appended to, not cleared; only the entries this table adds are filled in
    // and listed.
    std::size_t first_new = DocumentColors.size();
    for (auto at = text.find("red"); at != std::string::npos; at = text.find("red", at + 3)) {
        DocumentColors.push_back({number_after(at + 3), 0, 0});
    }
    // A red without its green or blue keeps 0 for the missing part.
    std::size_t g = 0;
    std::size_t b = 0;
    for (std::size_t k = first_new; k < DocumentColors.size(); ++k) {
        // Greens and blues are paired with reds by order of appearance, each search resuming after
        // the last match.
        g = text.find("green", g);
        if (g != std::string::npos) {
            DocumentColors[k].Green = number_after(g + 5);
            g += 5;
        }
        b = text.find("blue", b);
        if (b != std::string::npos) {
            DocumentColors[k].Blue = number_after(b + 4);
            b += 4;
        }
        const TTovrColor& col = DocumentColors[k];
        // Each color is listed in one fixed form, so later AddColor calls can find it by exact
        // text.
        ColorList.push_back("\\red" + std::to_string(col.Red) + "\\green" + std::to_string(col.Green) +
                            "\\blue" + std::to_string(col.Blue) + ";");
    }
    pos_ = end;
    WriteColorTableItem();
    ColorTableRead = true;
}

void TTovrBaseRTFReport::ReadGroupList(std::string_view word, std::vector<std::string>& list) {
    const std::int64_t brace = pos_ - 1;
    // Skips the brace and the word, whose size includes its backslash.
    pos_ = brace + 1 + static_cast<std::int64_t>(word.size());
    while (pos_ <= length_) {
        const char c = At(pos_);
        // The first top-level '}' ends the list. Unlike ReadFontTable, a missing brace is no
        // error, and an unclosed entry runs to the end of the template.
        if (c == '}') {
            ++pos_;
            break;
        }
        if (c == '{') {
            std::int64_t end = GroupEnd(pos_);
            if (end == 0) {
                end = length_ + 1;
            }
            list.push_back(
                template_.substr(static_cast<std::size_t>(pos_ - 1), static_cast<std::size_t>(end - pos_)));
            pos_ = end;
            continue;
        }
        ++pos_;
    }
}

int TTovrBaseRTFReport::AddColor(const std::string& line) {
    // An identical entry returns its existing index, so adding the same color twice yields the
    // same number.
    const auto found = std::find(ColorList.begin(), ColorList.end(), line);
    if (found != ColorList.end()) {
        return static_cast<int>(found - ColorList.begin());
    }
    // An empty list first gets the ";" entry, so the first color added gets index 1.
    if (ColorList.empty()) {
        ColorList.emplace_back(";");
    }
    ColorList.push_back(line);
    return static_cast<int>(ColorList.size()) - 1;
}

// ---- The field scanner

std::string TTovrBaseRTFReport::ScanField() {
    // An empty result means the template ended before any field, or the delimiter opened no real
    // field; in the second case GatherField has already called WriteCopyItem.
    if (!CopyUpToField()) {
        return {};
    }
    return GatherField();
}

bool TTovrBaseRTFReport::CopyUpToField() {
    while (!AtEnd()) {
        const char c = ReadTemplateChar();
        if (c == kEnd) {
            break;
        }
        const std::int64_t cp = pos_ - 1;
        // Each paragraph-ending word records its backslash's position, which AbsorbParagraphRest
        // takes as the start of the current paragraph.
        if (c == '\\' && IsParagraphBreakAt(cp)) {
            paragraph_pos_ = static_cast<std::int32_t>(cp);
        }
        // Table groups and passed groups are consumed here, so their opening brace never reaches
        // WriteCopyItem.
        if (c == '{' && TakeSpecialGroup(cp)) {
            continue;
        }
        if (c == '\\') {
            if (TakeRowWord(cp)) {
                continue;
            }
            // On a delimiter, pos_ is left just past its first backslash, where GatherField
            // continues.
            if (FieldDelimiterAt(cp) != 0) {
                field_start_ = static_cast<std::int32_t>(cp);
                return true;
            }
        }
        WriteCopyItem();
    }
    return false;
}

bool TTovrBaseRTFReport::TakeSpecialGroup(std::int64_t brace) {
    // Each table is read only while its flag is unset. A later group with the same word falls
    // through to the passed-group test and, failing that, is copied as ordinary text.
    if (!FontTableRead && ControlWordAt(brace + 1, "\\FONTTBL")) {
        ReadFontTable();
    } else if (!ColorTableRead && ControlWordAt(brace + 1, "\\COLORTBL")) {
        ReadColorTable();
    } else if (!StylesheetRead && ControlWordAt(brace + 1, "\\STYLESHEET")) {
        ReadGroupList("\\stylesheet", StyleList);
        WriteStylesheetItem();
        StylesheetRead = true;
    } else if (!InfoRead && ControlWordAt(brace + 1, "\\INFO")) {
        ReadGroupList("\\info", InfoList);
        WriteInfoItem();
        InfoRead = true;
    } else if (IsPassedGroupAt(brace)) {
        // The group is skipped without being written here; WriteGroupItem then runs with pos_
        // already past its end.
        SkipGroup(false);
        WriteGroupItem();
    } else {
        return false;
    }
    return true;
}

bool TTovrBaseRTFReport::TakeRowWord(std::int64_t cp) {
    // The row-start hook runs with pos_ on the backslash; pos_ is then put back just past it for
    // the copy hook, as CopyUpToField leaves it.
    if (ControlWordAt(cp + 1, "TROWD")) {
        pos_ = cp;
        WriteRowStartItem();
        InTable = true;
        pos_ = cp + 1;
        WriteCopyItem();
        RowDefined = true;
    } else if (ControlWordAt(cp + 1, "ROW")) {
        // cp + 4 is just past "\row". The copy hook runs before the row-end hook, and both table
        // flags drop.
        pos_ = cp + 4;
        WriteCopyItem();
        WriteRowEndItem();
        InTable = RowDefined = false;
    } else if (ControlWordAt(cp + 1, "INTBL")) {
        pos_ = cp;
        WriteRowStartItem();
        InTable = true;
        pos_ = cp + 1;
        WriteCopyItem();
    } else if (InTable && !RowDefined && ControlWordAt(cp + 1, "PARD")) {
        // A \pard inside a table that was entered through \intbl without \trowd ends the table
        // after "\pard" is copied; while a \trowd row is active, \pard is ordinary text.
        pos_ = cp + 5;
        WriteCopyItem();
        WriteRowEndItem();
        InTable = false;
    } else {
        return false;
    }
    return true;
}

// raw holds the gathered source bytes, and count holds how many template bytes were consumed,
// which GatherField bounds by kMaxFieldSourceLength.
struct TTovrBaseRTFReport::Gather {
    std::string raw;
    int count = 0;
};

void TTovrBaseRTFReport::ClearQuote() {
    QuoteKind = TTovrQuoteKind::None;
    QuoteLength = 0;
    QuoteText.clear();
}

namespace {

// The RTF-word forms of the single and double marks swallow the blank that ends the word.
bool QuoteWordTakesBlank(TTovrQuoteKind kind, int length) {
    // True only for the word forms: the single kinds at length 7 (\lquote, \rquote) and the
    // double-word kind, whose length is always 10. Raw bytes and hex escapes are shorter.
    return (kind == TTovrQuoteKind::SingleCurly || kind == TTovrQuoteKind::DoubleWord) && length >= 7;
}

}  // namespace

std::string TTovrBaseRTFReport::GatherField() {
    // The rest of the opening delimiter.
    if (ReadTemplateChar() == '\'') {
        ReadTemplateChar();
        ReadTemplateChar();
    }
    // The first byte after the opening delimiter, where scanning resumes if no closing delimiter
    // is found.
    const std::int64_t text_start = pos_;
    Gather g;
    ClearQuote();
    // The loop ends at the closing delimiter, at a paragraph break or passed group met outside
    // quotes, at the end of the template, or after kMaxFieldSourceLength bytes.
    while (g.count < kMaxFieldSourceLength && !AtEnd()) {
        const char c = ReadTemplateChar();
        if (c == kEnd) {
            break;
        }
        const std::int64_t cp = pos_ - 1;
        if (QuoteKind == TTovrQuoteKind::None) {
            if (!GatherOutsideQuote(g, c, cp)) {
                break;
            }
        } else {
            GatherInsideQuote(g, c, cp);
        }
    }
    ClearQuote();
    // Only a delimiter met outside quotes leaves pos_ on it; delimiters inside quotes were
    // absorbed into raw.
    if (FieldDelimiterAt(pos_) != 0) {
        // The closing delimiter is consumed like the opening one: two bytes, or four for \'5c.
        ReadTemplateChar();
        if (ReadTemplateChar() == '\'') {
            ReadTemplateChar();
            ReadTemplateChar();
        }
        return std::move(g.raw);
    }
    // Without a closing delimiter, the gathered bytes are dropped and pos_ returns to just after
    // the opening delimiter, so they are scanned again as template text.
    pos_ = text_start;
    WriteCopyItem();
    return {};
}

void TTovrBaseRTFReport::TakeSource(Gather& g, std::int64_t from, int n) {
    // from is 1-based; std::string::append clips the count at the template's end, and pos_ is
    // clipped the same way.
    g.raw.append(template_, static_cast<std::size_t>(from - 1), static_cast<std::size_t>(n));
    pos_ = std::min<std::int64_t>(from + n, length_ + 1);
    g.count += n;
}

// A hexadecimal escape or a non-breaking space is taken whole.
bool TTovrBaseRTFReport::TakeEscape(Gather& g, char c, std::int64_t cp) {
    // Only "\'" and "\~" qualify; the four bytes of "\'xx" or the two of "\~" are taken together,
    // so the bytes after the backslash are never examined on their own.
    if (c != '\\' || (At(cp + 1) != '\'' && At(cp + 1) != '~')) {
        return false;
    }
    TakeSource(g, cp, At(cp + 1) == '\'' ? 4 : 2);
    return true;
}

bool TTovrBaseRTFReport::GatherOutsideQuote(Gather& g, char c, std::int64_t cp) {
    // Order matters: a quote mark is tested first, then the closing delimiter, then an escape, and
    // only then a plain byte.
    const QuoteForm q = QuoteOpenerAt(cp);
    if (q.kind != TTovrQuoteKind::None) {
        TakeSource(g, cp, q.length);
        QuoteKind = q.kind;
        QuoteLength = q.length;
        // QuoteText keeps the opening mark's source as written, such as "\ldblquote" or a single
        // byte.
        QuoteText = template_.substr(static_cast<std::size_t>(cp - 1), static_cast<std::size_t>(q.length));
        // The blank that ends a quotation word is taken with the word, as NormalizeQuoteWord also
        // consumes it.
        if (QuoteWordTakesBlank(q.kind, q.length) && At(pos_) == ' ') {
            TakeSource(g, pos_, 1);
        }
        return true;
    }
    if (FieldDelimiterAt(cp) != 0) {
        // pos_ goes back to the delimiter's backslash so that GatherField finds it with
        // FieldDelimiterAt.
        pos_ = cp;
        return false;
    }
    if (TakeEscape(g, c, cp)) {
        return true;
    }
    // A plain byte, including a backslash that starts a control word, goes into raw one at a time.
    g.raw += c;
    ++g.count;
    // A paragraph break or a group to pass over inside the field: it was no field.
    return !((c == '\\' && IsParagraphBreakAt(cp)) || (c == '{' && IsPassedGroupAt(cp)));
}

void TTovrBaseRTFReport::GatherInsideQuote(Gather& g, char c, std::int64_t cp) {
    // A closer of the open quote's kind ends quote mode; a closing \rquote or \rdblquote also
    // takes its blank.
    if (const int n = QuoteCloserAt(cp, QuoteKind); n != 0) {
        const TTovrQuoteKind kind = QuoteKind;
        TakeSource(g, cp, n);
        if (QuoteWordTakesBlank(kind, n) && At(pos_) == ' ') {
            TakeSource(g, pos_, 1);
        }
        ClearQuote();
        return;
    }
    if (const int n = FieldDelimiterAt(cp); n != 0) {
        // A delimiter inside quotes stays as text. A doubled backslash is kept as it is, and \'5c
        // is kept as "\'5" plus its final digit in the template's case; NormalizeBackslash later
        // turns either one into a single backslash in the field text.
        g.raw += n == 2 ? std::string("\\\\") : std::string("\\'5") + At(cp + 3);
        pos_ = cp + n;
        g.count += n;
        return;
    }
    if (TakeEscape(g, c, cp)) {
        return;
    }
    g.raw += c;
    ++g.count;
}

void TTovrBaseRTFReport::NormalizeFieldText(std::string_view raw, std::string& field_text,
                                            std::string& formatting_text) const {
    // NormalizeUnit sends every unit of raw to the field or the formatting text; formatting_text
    // is cleared first, while field_text is assigned only at the end.
    std::string field;
    formatting_text.clear();
    for (std::size_t i = 0; i < raw.size();) {
        i = NormalizeUnit(raw, i, field, formatting_text);
    }
    field = Trim(field);
    // Blanks go, except inside quotes and square brackets; the brackets themselves go too.
    std::string out;
    char quote = 0;
    bool bracket = false;
    // "IF [a b] = " followed by "x y" in curly double quotes becomes "IFa b=" plus the quoted "x
    // y". The brackets go but keep the blanks inside them, the other blanks go, and the quote is
    // copied with its marks.
    for (char c : field) {
        if (quote != 0) {
            out += c;
            if (IsQuoteCloser(quote, c)) {
                quote = 0;
            }
        } else if (bracket) {
            if (c == ']') {
                bracket = false;
            } else {
                out += c;
            }
        } else if (IsQuoteOpener(c)) {
            // An apostrophe, backtick or tilde also opens a quote, and a quote that is never
            // closed keeps every later blank.
            quote = c;
            out += c;
        } else if (c == '[') {
            bracket = true;
        } else if (c != ' ') {
            out += c;
        }
    }
    field_text = Trim(out);
}

std::int64_t TTovrBaseRTFReport::FirstFieldTextIn(std::int64_t from, std::int64_t to) const {
    // The range is 1-based and half-open, clamped to the template; an empty range returns to.
    from = std::max<std::int64_t>(from, 1);
    to = std::min(to, length_ + 1);
    if (from >= to) {
        return to;
    }
    const std::string_view s = std::string_view(template_).substr(static_cast<std::size_t>(from - 1),
                                                                  static_cast<std::size_t>(to - from));
    std::string field;
    std::string format;
    for (std::size_t i = 0; i < s.size();) {
        field.clear();
        format.clear();
        // The result is the position of the first unit with visible field text; for "\b0 x"
        // starting at from, it is from + 4.
        const std::size_t next = NormalizeUnit(s, i, field, format);
        if (SurvivesTrim(field)) {
            return from + static_cast<std::int64_t>(i);
        }
        i = next;
    }
    return to;
}

std::int64_t TTovrBaseRTFReport::NextParagraphBreak(std::int64_t from) {
    // The answer found for an earlier start holds for every start up to that break: commands on
    // the lines of one long paragraph would otherwise search its whole rest again each time.
    if (par_cache_from_ >= 1 && from >= par_cache_from_ && (par_cache_at_ == 0 || from <= par_cache_at_)) {
        return par_cache_at_;
    }
    // Returns the 1-based position of the backslash of the first "\par" at or after from that is
    // not followed by a letter or digit, or 0 when there is none. The search is case-sensitive.
    std::int64_t found = 0;
    std::size_t searched_to = template_.size();
    for (std::size_t at =
             template_.find("\\par", static_cast<std::size_t>(std::max<std::int64_t>(from, 1) - 1));
         at != std::string::npos; at = template_.find("\\par", at + 1)) {
        // at is 0-based, so At(at + 5) is the byte just after the four characters; "\pard" and
        // "\par2" are passed over.
        if (!IsAlnum(At(static_cast<std::int64_t>(at) + 5))) {
            found = static_cast<std::int64_t>(at) + 1;
            searched_to = at + 4;
            break;
        }
    }
    // par_search_bytes_ adds up the bytes examined: up to the end of the found word, or to the end
    // of the template when none is found.
    par_search_bytes_ += std::max<std::int64_t>(0, static_cast<std::int64_t>(searched_to) - (from - 1));
    // A result of 0 is cached as well, so every later start reuses it.
    par_cache_from_ = from;
    par_cache_at_ = found;
    return found;
}

std::string TTovrBaseRTFReport::AbsorbParagraphRest() {
    const std::int64_t p = pos_;
    bool alone = true;
    // The text before the command is checked only when a paragraph break was seen before the
    // field's start; otherwise the command counts as alone.
    if (paragraph_pos_ >= 0 && paragraph_pos_ < field_start_) {
        // Several commands in one paragraph test the same stretch again and again; the cache
        // keeps that linear in the paragraph's length.
        if (alone_cache_para_ != paragraph_pos_ || alone_cache_scanned_ > field_start_) {
            // A new paragraph, or a field that starts before the stretch already scanned, restarts
            // the cache at the paragraph's break.
            alone_cache_para_ = paragraph_pos_;
            alone_cache_scanned_ = paragraph_pos_;
            alone_cache_text_ = 0;
        }
        // Only the stretch from the last scanned point to this field's start is searched, and only
        // while no text has been found. With a break at 100 and commands at 150 and 300, the
        // second call scans 150 to 300 only.
        if (alone_cache_text_ == 0 && alone_cache_scanned_ < field_start_) {
            const std::int64_t t = FirstFieldTextIn(alone_cache_scanned_, field_start_);
            if (t < field_start_) {
                alone_cache_text_ = t;
            }
            alone_cache_scanned_ = field_start_;
        }
        // Once text has been found in the paragraph, no later command in it is alone.
        alone = alone_cache_text_ == 0;
    }
    if (!alone) {
        return {};
    }
    const std::int64_t bs = NextParagraphBreak(p);
    // The rest up to the next \par must hold no visible field text either; with no \par ahead,
    // nothing is absorbed.
    if (bs == 0 || FirstFieldTextIn(p, bs) < bs) {
        return {};
    }
    std::string rest;
    // Control bytes other than tab and line feed are dropped, as ReadTemplateChar drops them.
    for (std::int64_t i = p; i < bs; ++i) {
        const char c = At(i);
        if (Byte(c) < 32 && c != '\n' && c != '\t') {
            continue;
        }
        rest += c;
    }
    // The absorbed break becomes the current paragraph start, and pos_ moves past "\par" and one
    // blank after it.
    paragraph_pos_ = static_cast<std::int32_t>(bs);
    pos_ = bs + 4;
    if (At(pos_) == ' ') {
        ++pos_;
    }
    return rest;
}

// ---- Writers of the assembly

namespace {

// The "default" character set names the system's ANSI code page, which only Windows resolves;
// LibreOffice reads \'xx letters of a default-charset font as unknown characters. The report's
// text is Windows-1252, so the default is written as the ANSI character set (0).
constexpr std::uint8_t kDefaultCharset = 1;

// Rewrites only an exact "\fcharset1" to "\fcharset0": "\fcharset1 " changes, while "\fcharset10"
// and "\fcharset128" stay because a digit follows.
std::string WithAnsiCharset(std::string line) {
    static const std::string kDefault = "\\fcharset" + std::to_string(kDefaultCharset);
    for (auto at = line.find(kDefault); at != std::string::npos; at = line.find(kDefault, at + 1)) {
        const std::size_t end = at + kDefault.size();
        if (end >= line.size() || !IsDigit(line[end])) {
            line.replace(at, kDefault.size(), "\\fcharset0");
        }
    }
    return line;
}

}  // namespace

void TTovrBaseRTFReport::WriteFontTable() {
    WriteText("{\\fonttbl");
    for (const auto& line : FontList) {
        // The rewrite runs after ReadFontTable set each entry's number to Charset, so a Charset of
        // 1 is written as 0.
        WriteText(WithAnsiCharset(line));
    }
    WriteText("}");
    // When the template had no color table but colors were added, for example through AddColor, a
    // color table is written right after the font table.
    if (!ColorTableRead && !ColorList.empty()) {
        WriteColorTable();
    }
}

void TTovrBaseRTFReport::WriteColorTable() {
    // Entries are written in list order, so the indices that AddColor returned match their
    // positions in the written table.
    WriteText("{\\colortbl");
    for (const auto& line : ColorList) {
        WriteText(line);
    }
    WriteText("}");
}

void TTovrBaseRTFReport::WriteStylesheet() {
    // Stylesheet entries are written back as stored, between the group's braces.
    WriteText("{\\stylesheet");
    for (const auto& line : StyleList) {
        WriteText(line);
    }
    WriteText("}");
}

void TTovrBaseRTFReport::OutputTextItem() {
    // Writes whatever ReadTextItem returns, unchanged.
    WriteText(ReadTextItem());
}

}  // namespace rtf
