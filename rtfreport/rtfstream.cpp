/*
 * Merges an RTF fragment into a report's output. The fragment is read token by token, and each
 * control word is copied, dropped or rewritten according to a sorted keyword table. The fragment's
 * font, color and style tables are read whole and merged into the report's lists: an entry equal
 * to an existing one reuses that number, and a new one is appended under a fresh number. Each
 * merge records an old-to-new pair in a TTOVRReplTable, and later references in the fragment are
 * mapped through it. Insert seeds the tables from the report before the transform and writes the
 * merged lists back afterwards, so successive insertions share one numbering. Inside a table row,
 * row, paragraph and cell-color words are adapted, and the inline entry points blank the last
 * paragraph break.
 */
#include "rtfreport/rtfstream.h"

#include <algorithm>

#include "platform/format/float_format.h"
#include "rtfreport/basertfreport.h"
#include "rtfreport/textutil.h"

namespace rtf {

namespace {

// LookUpControlWord searches this table with lower_bound, so its entries must stay sorted by their
// lowercase Word.
constexpr TTOVRkwAction kWords[] = {
#include "rtfreport/rtfstream_words.inc"
};

// Handlers of the renumbering and marking kinds.
namespace hd {
constexpr int Font = 6;
constexpr int ColorBack = 7;
constexpr int Color = 8;
constexpr int ParagraphStyle = 9;
constexpr int CharacterStyle = 10;
constexpr int SectionStyle = 11;
constexpr int Plain = 12;
constexpr int Highlight = 13;
constexpr int Row = 14;
constexpr int ListFont = 15;
constexpr int Pard = 16;
constexpr int CellColor = 17;
constexpr int Par = 18;
constexpr int TableStyle = 19;
// These three are handled by ReadTable. The others are used with the Renumber and Mark kinds.
constexpr int FontTable = 2;
constexpr int ColorTable = 4;
constexpr int Stylesheet = 5;
}  // namespace hd

// Table groups shorter than these hold no entry worth reading.
constexpr std::size_t kMinFontTable = 16;
constexpr std::size_t kMinColorTable = 11;
constexpr std::size_t kMinStylesheet = 17;

long Number(const std::string& digits) {
    return static_cast<long>(platform::StrToInt64(digits));
}

// Removes every byte below 32, line breaks included, so table entries that differ only in such
// characters compare equal.
std::string RemoveControlChars(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (Byte(c) >= 32) {
            out += c;
        }
    }
    return out;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The nested groups directly inside the group `text` (which starts with its own "{").
std::vector<std::string_view> InnerGroups(std::string_view text) {
    // A backslash skips the next character, so escaped braces are not counted. Groups nested
    // deeper stay inside their depth-2 parent. For example, "{\fonttbl{\f0 A;}{\f1 B;}}" gives
    // "{\f0 A;}" and "{\f1 B;}".
    std::vector<std::string_view> groups;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '{' && ++depth == 2) {
            start = i;
        } else if (c == '}' && depth-- == 2) {
            groups.push_back(text.substr(start, i - start + 1));
        }
    }
    return groups;
}

}  // namespace

// Only ASCII letters are lowered before the search. An unknown word comes back as Drop with
// handler 0 and its original spelling.
TTOVRkwAction LookUpControlWord(std::string_view word) {
    std::string lower(word);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    const auto* end = std::end(kWords);
    const auto* found =
        std::lower_bound(std::begin(kWords), end, lower,
                         [](const TTOVRkwAction& a, const std::string& w) { return a.Word < w; });
    if (found != end && found->Word == lower) {
        return *found;
    }
    return {word, TTovrWordKind::Drop, 0};
}

// ---- Renumbering tables

void TTOVRReplTable::AddPair(long old_number, long new_number) {
    // Sorting is deferred to the next Map, so a run of additions is sorted once.
    pairs_.emplace_back(old_number, new_number);
    sorted_ = false;
}

// A number with no pair passes through unchanged. For a duplicate old number, stable_sort plus
// lower_bound return the pair added first. With pairs 3→0 and 1→5, Map(1) is 5 and Map(2) is 2.
long TTOVRReplTable::Map(long old_number) {
    if (pairs_.empty()) {
        return old_number;
    }
    if (!sorted_) {
        std::stable_sort(pairs_.begin(), pairs_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        sorted_ = true;
    }
    const auto found = std::lower_bound(pairs_.begin(), pairs_.end(), old_number,
                                        [](const auto& p, long n) { return p.first < n; });
    return found != pairs_.end() && found->first == old_number ? found->second : old_number;
}

namespace {

// "{\fN" + body ending with "}": the number and the body; false for any other shape.
bool SplitFont(std::string_view text, long& number, std::string& body) {
    // "{\f12\froman Times;}" gives the number 12 and the body "\froman Times;}". The body keeps
    // the closing brace.
    if (text.size() < 6 || !StartsWith(text, "{\\f") || !IsDigit(text[3]) || text.back() != '}') {
        return false;
    }
    std::size_t end = 3;
    while (end < text.size() && IsDigit(text[end])) {
        ++end;
    }
    number = Number(std::string(text.substr(3, end - 3)));
    body = std::string(text.substr(end));
    return true;
}

}  // namespace

// Document fonts keep their own numbers. highest_ follows the largest one so that new fragment
// fonts are numbered above it.
void TTOVRFontStrings::LoadDocumentFonts(const std::vector<std::string>& fonts) {
    for (const std::string& line : fonts) {
        Font f;
        if (SplitFont(line, f.number, f.body)) {
            highest_ = std::max(highest_, f.number);
            fonts_.push_back(std::move(f));
        }
    }
}

// A fragment font whose body equals a known body maps to that font's number. Otherwise it is
// appended as highest_+1: with document fonts 0 and 3, a new fragment font 0 becomes 4 and the
// pair 0→4 is added.
void TTOVRFontStrings::AddFragmentFont(std::string_view text) {
    Font f;
    if (!SplitFont(text, f.number, f.body)) {
        return;
    }
    const auto same =
        std::find_if(fonts_.begin(), fonts_.end(), [&](const Font& g) { return g.body == f.body; });
    if (same != fonts_.end()) {
        AddPair(f.number, same->number);
        return;
    }
    const long fragment_number = f.number;
    f.number = ++highest_;
    AddPair(fragment_number, f.number);
    fonts_.push_back(std::move(f));
}

std::string TTOVRFontStrings::GetFontText(std::size_t index) const {
    return "{\\f" + std::to_string(fonts_[index].number) + fonts_[index].body;
}

// An entry's position in the list is its color index. Text not ending in ';' is ignored.
void TTOVRColorStrings::AddDocumentColor(const std::string& text) {
    if (!text.empty() && text.back() == ';') {
        colors_.push_back(text);
    }
}

// Color `index` of the fragment maps to the position of an equal text, which is appended first if
// new. For example, fragment color 2 equal to the document's entry at position 1 adds the pair
// 2→1.
void TTOVRColorStrings::AddFragmentColor(long index, const std::string& text) {
    if (text.empty() || text.back() != ';') {
        return;
    }
    auto found = std::find(colors_.begin(), colors_.end(), text);
    if (found == colors_.end()) {
        colors_.push_back(text);
        found = colors_.end() - 1;
    }
    AddPair(index, static_cast<long>(found - colors_.begin()));
}

// Works on the text with control characters removed. It must start with '{', end with ";}" and be
// longer than 5 characters. Kinds are 1 paragraph (\s), 2 character (\cs), 3 section (\ds) and 4
// table (\ts).
bool TTOVRStyleStrings::Parse(std::string_view raw, Style& style) {
    const std::string text = RemoveControlChars(raw);
    if (text.size() <= 5 || text.front() != '{' || text.substr(text.size() - 2) != ";}") {
        return false;
    }
    static constexpr std::pair<std::string_view, int> kHeaders[] = {
        {"\\s", 1}, {"\\*\\cs", 2}, {"\\cs", 2}, {"\\*\\ds", 3}, {"\\ds", 3}, {"\\*\\ts", 4}, {"\\ts", 4}};
    const std::string_view rest = std::string_view(text).substr(1);
    for (const auto& [header, kind] : kHeaders) {
        // A header counts only when a digit follows it. "{\s2\sbasedon0 Heading;}" gives kind 1,
        // number 2 and the body "\sbasedon0 Heading;}".
        if (StartsWith(rest, header) && rest.size() > header.size() && IsDigit(rest[header.size()])) {
            std::size_t end = header.size();
            while (end < rest.size() && IsDigit(rest[end])) {
                ++end;
            }
            style.kind = kind;
            style.number = Number(std::string(rest.substr(header.size(), end - header.size())));
            style.body = std::string(rest.substr(end));
            return true;
        }
    }
    // An entry with no numbered header is taken as paragraph style 0.
    style.kind = 1;
    style.number = 0;
    style.body = std::string(rest);
    return true;
}

void TTOVRStyleStrings::AddDocumentStyle(const std::string& text) {
    Style s;
    if (Parse(text, s)) {
        highest_ = std::max(highest_, s.number);
        styles_.push_back(std::move(s));
    }
}

namespace {

// The number after the first `word` in `body` (a control word), or -1.
long WordNumber(const std::string& body, std::string_view word) {
    // Occurrences of `word` not followed by a digit are skipped, and the search goes on to the
    // next occurrence.
    for (auto at = body.find(word); at != std::string::npos; at = body.find(word, at + 1)) {
        std::size_t end = at + word.size();
        if (end < body.size() && IsDigit(body[end])) {
            const std::size_t from = end;
            while (end < body.size() && IsDigit(body[end])) {
                ++end;
            }
            return Number(body.substr(from, end - from));
        }
    }
    return -1;
}

// Removes only the first occurrence of the word and its digits. Style comparison uses it to ignore
// the \snext number.
std::string WithoutWord(std::string body, std::string_view word) {
    const auto at = body.find(word);
    if (at == std::string::npos) {
        return body;
    }
    std::size_t end = at + word.size();
    while (end < body.size() && IsDigit(body[end])) {
        ++end;
    }
    body.erase(at, end - at);
    return body;
}

// Renumbers the digits after each `word` (or only the first) in `body` through `table`.
void RenumberIn(std::string& body, std::string_view word, TTOVRReplTable& table, bool first_only) {
    // An occurrence followed by no digit, or by digits and then a letter, is left alone: "\fs24"
    // is skipped when renumbering "\f". The search resumes one past the match, so replaced digits
    // of any length are not searched again.
    for (auto at = body.find(word); at != std::string::npos; at = body.find(word, at + 1)) {
        const std::size_t from = at + word.size();
        std::size_t end = from;
        while (end < body.size() && IsDigit(body[end])) {
            ++end;
        }
        if (end == from || (end < body.size() && IsAsciiLetter(body[end]))) {
            continue;
        }
        const std::string mapped = std::to_string(table.Map(Number(body.substr(from, end - from))));
        body.replace(from, end - from, mapped);
        if (first_only) {
            return;
        }
    }
}

}  // namespace

void TTOVRStyleStrings::AddFragmentStyle(std::string_view text) {
    Style s;
    if (!Parse(text, s)) {
        return;
    }
    // Only a style with no \sbasedon or \slink, and with \snext absent or pointing at itself, may
    // reuse a document style. The match needs the same kind, \snext present on both or neither,
    // and equal bodies once \snext is removed.
    const long next = WordNumber(s.body, "\\snext");
    const bool has_next = next >= 0;
    if (s.body.find("\\sbasedon") == std::string::npos && s.body.find("\\slink") == std::string::npos &&
        (!has_next || next == s.number)) {
        const std::string own = WithoutWord(s.body, "\\snext");
        for (const Style& d : styles_) {
            const bool d_next = d.body.find("\\snext") != std::string::npos;
            if (d.kind == s.kind && d_next == has_next && WithoutWord(d.body, "\\snext") == own) {
                AddPair(s.number, d.number);
                return;
            }
        }
    }
    // Every other style is appended under highest_+1 and marked unmapped, so its references are
    // renumbered once the whole stylesheet has been read.
    const long fragment_number = s.number;
    s.number = ++highest_;
    s.unmapped = true;
    AddPair(fragment_number, s.number);
    styles_.push_back(std::move(s));
}

// Runs after every stylesheet entry has been added, so references to styles later in the sheet are
// mapped too. Fonts and colors are mapped with whatever pairs those tables have added so far. Each
// style is remapped only once.
void TTOVRStyleStrings::RemapFragmentStyles(TTOVRFontStrings& fonts, TTOVRColorStrings& colors) {
    for (Style& s : styles_) {
        if (!s.unmapped) {
            continue;
        }
        RenumberIn(s.body, "\\f", fonts, false);
        RenumberIn(s.body, "\\cf", colors, false);
        // Style references are renumbered only at their first occurrence, while every font and
        // color reference is renumbered.
        RenumberIn(s.body, "\\snext", *this, true);
        RenumberIn(s.body, "\\sbasedon", *this, true);
        RenumberIn(s.body, "\\slink", *this, true);
        s.unmapped = false;
    }
}

std::string TTOVRStyleStrings::GetStyleText(std::size_t index) const {
    static constexpr const char* kHeads[] = {"{\\s", "{\\s", "{\\*\\cs", "{\\ds", "{\\*\\ts"};
    const Style& s = styles_[index];
    // Parse gives only kinds 1 to 4. Kind 0 would fall back to the paragraph header. Character and
    // table styles are always written with "\*".
    return kHeads[std::clamp(s.kind, 0, 4)] + std::to_string(s.number) + s.body;
}

}  // namespace rtf

namespace rtf {

// The rewriter of one insertion: reads the fragment token by token and writes the rewritten
// RTF into a text, which the entry operations hand to the output.
class TTovrStream {
  public:
    // in_ is a view, so the fragment text must outlive the stream.
    TTovrStream(TTovrBaseRTFReport& report, std::string_view input) : report_(report), in_(input) {}

    // These are public so Insert can seed them from the report's lists before Transform and read
    // back the merged lists afterwards.
    TTOVRFontStrings Fonts;
    TTOVRColorStrings Colors;
    TTOVRStyleStrings Styles;

    void Transform();
    const std::string& Output() const { return out_; }
    // Replaces the last paragraph break written (and its blank) by carriage returns.
    void RemoveLastParagraph();

  private:
    enum class Token { End, Open, Close, Star, Word, Symbol, Hex, Char };
    Token ReadToken();
    void Write(std::string_view text);
    void ControlWord();
    void Renumber(const TTOVRkwAction& action);
    void Drop();
    void WholeGroup(TTovrWordKind kind, int handler);
    void ReadTable(int handler, std::string_view group);

    TTovrBaseRTFReport& report_;
    std::string_view in_;
    std::size_t at_ = 0;
    std::string out_;
    // Holds "{" and "\*" not yet written. WholeGroup can then discard them when a group's word
    // takes the whole group out of the output.
    std::string pending_;
    std::string token_;
    // word_ is the backslash and letters; param_ is an optional sign and digits; delimiter_ is one
    // consumed space or empty.
    std::string word_;
    std::string param_;
    std::string delimiter_;
    // Offsets in in_ of the '{' of each group still open.
    std::vector<std::size_t> group_starts_;
    // Offset in out_ of the last "\par" written, or -1 when there is none.
    long last_par_ = -1;
    std::size_t last_par_length_ = 0;
    // Set from the Default word's number. ReadTable maps it into mapped_default_font_ when the
    // font table is read.
    std::string default_font_ = "0";
    std::string mapped_default_font_;
};

TTovrStream::Token TTovrStream::ReadToken() {
    // A NUL byte ends the input like its real end.
    if (at_ >= in_.size() || in_[at_] == '\0') {
        return Token::End;
    }
    const char c = in_[at_];
    const std::size_t start = at_;
    if (c == '{' || c == '}') {
        token_ = std::string(1, c);
        ++at_;
        return c == '{' ? Token::Open : Token::Close;
    }
    if (c != '\\') {
        token_ = std::string(1, c);
        ++at_;
        return Token::Char;
    }
    const char n = at_ + 1 < in_.size() ? in_[at_ + 1] : '\0';
    // "\fs24 x" gives word_ "\fs", param_ "24" and delimiter_ " ", leaving at_ on 'x'.
    if (IsAsciiLetter(n)) {
        std::size_t end = at_ + 1;
        while (end < in_.size() && IsAsciiLetter(in_[end])) {
            ++end;
        }
        word_ = std::string(in_.substr(at_, end - at_));
        const std::size_t digits = end;
        if (end < in_.size() && in_[end] == '-') {
            ++end;
        }
        while (end < in_.size() && IsDigit(in_[end])) {
            ++end;
        }
        // A parameter counts only if it ends in a digit. For "\li-x" the '-' is not consumed and
        // is read next as a character.
        param_ = end > digits && IsDigit(in_[end - 1]) ? std::string(in_.substr(digits, end - digits)) : "";
        if (param_.empty()) {
            end = digits;
        }
        delimiter_ = end < in_.size() && in_[end] == ' ' ? " " : "";
        at_ = end + delimiter_.size();
        token_ = std::string(in_.substr(start, at_ - start));
        return Token::Word;
    }
    if (n == '\'') {
        // A hex escape needs all four characters. When the input ends sooner, reading stops.
        if (at_ + 4 > in_.size()) {
            return Token::End;
        }
        token_ = std::string(in_.substr(at_, 4));
        at_ += 4;
        return Token::Hex;
    }
    if (n == '*') {
        at_ += 2;
        return Token::Star;
    }
    if (n == '-' || n == '\\' || n == '_' || n == '{' || n == '}' || n == '~') {
        token_ = std::string(in_.substr(at_, 2));
        at_ += 2;
        return Token::Symbol;
    }
    // Any other character after a backslash ends the transform.
    return Token::End;
}

void TTovrStream::Write(std::string_view text) {
    // Held text goes out first, so a deferred "{" or "\*" stays ahead of what follows it.
    out_ += pending_;
    pending_.clear();
    out_ += text;
}

void TTovrStream::Transform() {
    for (Token t = ReadToken(); t != Token::End; t = ReadToken()) {
        switch (t) {
            case Token::Open:
                // at_ has already passed the brace, so at_ - 1 is its offset. Write("") flushes
                // earlier held text before the new "{" is held.
                group_starts_.push_back(at_ - 1);
                Write("");
                pending_ = "{";
                break;
            case Token::Close:
                if (!group_starts_.empty()) {
                    group_starts_.pop_back();
                }
                Write("}");
                break;
            case Token::Star:
                pending_ += "\\*";
                break;
            case Token::Word:
                ControlWord();
                break;
            // Characters, hex escapes and control symbols are copied as read.
            default:
                Write(token_);
                break;
        }
    }
}

void TTovrStream::Drop() {
    // A dropped word that had a space delimiter is replaced by a carriage return, which RTF
    // readers ignore.
    if (!delimiter_.empty()) {
        Write("\r");
    }
}

void TTovrStream::ControlWord() {
    const TTOVRkwAction action = LookUpControlWord(word_);
    const bool in_row = report_.InTable;
    switch (action.Kind) {
        case TTovrWordKind::Drop:
            Drop();
            return;
        case TTovrWordKind::Copy:
            Write(token_);
            return;
        case TTovrWordKind::Renumber:
            Renumber(action);
            return;
        case TTovrWordKind::Mark:
            // Flushing first makes last_par_ point at the "\par" itself. Its length is 4 plus the
            // delimiter.
            if (action.Handler == hd::Par) {
                Write("");
                last_par_ = static_cast<long>(out_.size());
                last_par_length_ = 4 + delimiter_.size();
                Write("\\par" + delimiter_);
            }
            return;
        case TTovrWordKind::Default:
            // The fragment's default font is remembered but not written. It is used when \plain is
            // rewritten.
            default_font_ = param_.empty() ? "0" : param_;
            return;
        case TTovrWordKind::OutsideRows:
            if (in_row) {
                Drop();
            } else {
                Write(token_);
            }
            return;
        default:
            WholeGroup(action.Kind, action.Handler);
            return;
    }
}

void TTovrStream::Renumber(const TTOVRkwAction& action) {
    const bool in_row = report_.InTable;
    auto renumbered = [&](TTOVRReplTable& table) {
        // The parameter is mapped through the table, and a word without one is written bare. With
        // the font pair 0→4, "\f0 " becomes "\f4 ".
        const std::string number = param_.empty() ? "" : std::to_string(table.Map(Number(param_)));
        Write(word_ + number + delimiter_);
    };
    switch (action.Handler) {
        case hd::Font:
        case hd::ListFont:
            renumbered(Fonts);
            return;
        case hd::ColorBack:
        case hd::Color:
        case hd::Highlight:
            renumbered(Colors);
            return;
        case hd::CellColor:
            if (in_row) {
                Drop();
            } else {
                renumbered(Colors);
            }
            return;
        case hd::ParagraphStyle:
        case hd::CharacterStyle:
        case hd::SectionStyle:
        case hd::TableStyle:
            renumbered(Styles);
            return;
        case hd::Plain:
            // \plain returns to the document's default font, so the fragment's default font,
            // mapped into the document numbering, is appended.
            Write("\\plain\\f" + mapped_default_font_ + delimiter_);
            return;
        case hd::Row:
            // Inside a report table row, a fragment row end becomes a line break, and \pard gets
            // \intbl so paragraphs stay in the cell.
            Write((in_row ? "\\line" : "\\row") + delimiter_);
            return;
        case hd::Pard:
            Write((in_row ? "\\pard\\intbl" : "\\pard") + delimiter_);
            return;
        default:
            Write(token_);
            return;
    }
}

void TTovrStream::WholeGroup(TTovrWordKind kind, int handler) {
    // Outside any group, only the word itself is dropped.
    if (group_starts_.empty()) {
        Drop();
        return;
    }
    const std::size_t start = group_starts_.back();
    group_starts_.pop_back();
    // The whole group is taken from its opening brace, so the held "{" and "\*" are discarded with
    // it.
    pending_.clear();
    int depth = 0;
    std::size_t end = start;
    for (; end < in_.size(); ++end) {
        const char c = in_[end];
        if (c == '\\') {
            ++end;
            continue;
        }
        if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            break;
        }
    }
    // The scan counts braces from the group's start and skips escaped characters.
    if (end >= in_.size()) {
        at_ = in_.size();  // the fragment ends inside the group: nothing more is written
        return;
    }
    const std::string_view group = in_.substr(start, end + 1 - start);
    at_ = end + 1;
    // A CopyGroup is copied raw, without renumbering. A ReadTable group writes nothing, and any
    // other kind simply loses the group.
    if (kind == TTovrWordKind::CopyGroup) {
        Write(group);
    } else if (kind == TTovrWordKind::ReadTable) {
        ReadTable(handler, group);
    }
}

void TTovrStream::ReadTable(int handler, std::string_view group) {
    if (handler == hd::FontTable && group.size() > kMinFontTable) {
        for (const std::string_view font : InnerGroups(group)) {
            Fonts.AddFragmentFont(RemoveControlChars(font));
        }
        // Mapped after the font table is merged, so a later \plain uses the document number of the
        // fragment's default font.
        mapped_default_font_ = std::to_string(Fonts.Map(Number(default_font_)));
    } else if (handler == hd::ColorTable && group.size() > kMinColorTable) {
        // "{\colortbl;\red0\green0\blue0;}" gives ";" as color 0 and "\red0\green0\blue0;" as
        // color 1. The closing brace after the last ';' is ignored.
        const std::string colors = RemoveControlChars(group.substr(std::string_view("{\\colortbl").size()));
        long n = 0;
        std::size_t from = 0;
        for (auto semi = colors.find(';'); semi != std::string::npos; semi = colors.find(';', from)) {
            Colors.AddFragmentColor(n++, colors.substr(from, semi + 1 - from));
            from = semi + 1;
        }
    } else if (handler == hd::Stylesheet && group.size() > kMinStylesheet) {
        for (const std::string_view style : InnerGroups(group)) {
            Styles.AddFragmentStyle(style);
        }
        // Remapped once the sheet is read, so references between fragment styles resolve.
        Styles.RemapFragmentStyles(Fonts, Colors);
    }
}

void TTovrStream::RemoveLastParagraph() {
    // Carriage returns of the same length keep every offset in out_ valid, and RTF readers ignore
    // them.
    if (last_par_ >= 0) {
        out_.replace(static_cast<std::size_t>(last_par_), last_par_length_,
                     std::string(last_par_length_, '\r'));
    }
}

namespace {

// The report's merged lists are rebuilt from the tables in order: document entries first, then new
// fragment entries.
void Insert(TTovrBaseRTFReport& report, Stream& output, std::string_view fragment, bool keep_last_par) {
    TTovrStream rewriter(report, fragment);
    rewriter.Fonts.LoadDocumentFonts(report.FontList);
    for (const std::string& line : report.ColorList) {
        rewriter.Colors.AddDocumentColor(line);
    }
    for (const std::string& line : report.StyleList) {
        rewriter.Styles.AddDocumentStyle(line);
    }
    rewriter.Transform();
    report.FontList.clear();
    for (std::size_t i = 0; i < rewriter.Fonts.Count(); ++i) {
        report.FontList.push_back(rewriter.Fonts.GetFontText(i));
    }
    report.ColorList.clear();
    for (std::size_t i = 0; i < rewriter.Colors.Count(); ++i) {
        report.ColorList.push_back(rewriter.Colors.GetColorText(i));
    }
    report.StyleList.clear();
    for (std::size_t i = 0; i < rewriter.Styles.Count(); ++i) {
        report.StyleList.push_back(rewriter.Styles.GetStyleText(i));
    }
    if (!keep_last_par) {
        rewriter.RemoveLastParagraph();
    }
    output.Write(rewriter.Output());
}

std::string StreamText(Stream& stream) {
    // A negative Size is treated as 0. The text shrinks to the bytes Read actually returned, and
    // reading starts from offset 0 whatever the stream's position.
    std::string text(static_cast<std::size_t>(std::max<std::int64_t>(0, stream.Size())), '\0');
    stream.Seek(0);
    text.resize(stream.Read(text.data(), text.size()));
    return text;
}

}  // namespace

void InsertRTFText(TTovrBaseRTFReport& report, Stream& output, std::string_view fragment) {
    Insert(report, output, fragment, true);
}

// The inline forms blank the fragment's last paragraph break.
void InsertRTFTextInline(TTovrBaseRTFReport& report, Stream& output, std::string_view fragment) {
    Insert(report, output, fragment, false);
}

void InsertRTFStream(TTovrBaseRTFReport& report, Stream& output, Stream& fragment) {
    Insert(report, output, StreamText(fragment), true);
}

void InsertRTFStreamInline(TTovrBaseRTFReport& report, Stream& output, Stream& fragment) {
    Insert(report, output, StreamText(fragment), false);
}

}  // namespace rtf
