/*
 * Lays out and draws a small HTML subset inside a box with the painter, and returns the height
 * used. Render first decodes UTF-16BE bytes and turns the markup into words. Each word gets a
 * style from a stack that grows with every open style tag and shrinks when the tag closes; br and
 * p give line breaks, and entities become single characters. It then fills lines up to
 * settings_.width, picking one of four fonts by bold and italic, and draws them from settings_.top
 * downwards, shifting each line to follow the painter's alignment. Alignment, underline style and
 * font are put back at the end.
 */
#include "pdf/document/html_textbox.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "pdf/document/font.h"

namespace pdf {

namespace {

// An unset colour means black when drawn.
struct Style {
    bool bold = false;
    bool italic = false;
    std::uint8_t decoration = 0;  // painter underline style: 1 underline, 3 line-through
    double size = 0;              // 0: the painter's size
    std::optional<std::array<double, 3>> colour;
};

struct Word {
    std::u16string text;
    Style style;
    bool space_before = false;
    bool break_before = false;  // an explicit line break ends the previous line
};

// ASCII capitals become lower case, and anything beyond ASCII becomes '?', so it never matches a
// tag, attribute or entity name.
std::string Lower(std::u16string_view s) {
    std::string out;
    for (const char16_t c : s) {
        out.push_back(c < 128 ? static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c) : '?');
    }
    return out;
}

std::string Trim(std::string s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) {
        return {};
    }
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Accepts a named colour or exactly #rrggbb in hex; #ff8000 gives (1, 128/255, 0). Anything else
// yields nothing, and the caller keeps the colour it had.
std::optional<std::array<double, 3>> ParseColour(std::string value) {
    value = Trim(value);
    static const std::pair<const char*, std::array<double, 3>> kNamed[] = {
        {"black", {0, 0, 0}}, {"white", {1, 1, 1}},      {"red", {1, 0, 0}},       {"green", {0, 0.5, 0}},
        {"blue", {0, 0, 1}},  {"gray", {0.5, 0.5, 0.5}}, {"grey", {0.5, 0.5, 0.5}}};
    for (const auto& [name, rgb] : kNamed) {
        if (value == name) {
            return rgb;
        }
    }
    if (value.size() == 7 && value[0] == '#') {
        unsigned v = 0;
        const auto [p, ec] = std::from_chars(value.data() + 1, value.data() + 7, v, 16);
        if (ec == std::errc() && p == value.data() + 7) {
            return std::array<double, 3>{((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0,
                                         (v & 255) / 255.0};
        }
    }
    return std::nullopt;
}

// Only the leading number counts, so "12pt" gives 12. Zero, negative values, NaN and values above
// 1000 are refused.
std::optional<double> ParseSize(std::string value) {
    value = Trim(value);
    double v = 0;
    const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (ec != std::errc() || !(v > 0) || v > 1000) {
        return std::nullopt;
    }
    (void)p;
    return v;
}

// Declarations run left to right, and a later one wins. font-weight and font-style set their flag
// from the value, so "normal" clears a bold inherited from an enclosing b tag. Unknown properties
// are skipped.
void ApplyDeclarations(const std::string& css, Style& style) {
    std::size_t start = 0;
    while (start < css.size()) {
        std::size_t end = css.find(';', start);
        if (end == std::string::npos) {
            end = css.size();
        }
        const std::string decl = css.substr(start, end - start);
        start = end + 1;
        const auto colon = decl.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const std::string name = Trim(decl.substr(0, colon));
        const std::string value = Trim(decl.substr(colon + 1));
        if (name == "color") {
            if (auto c = ParseColour(value)) {
                style.colour = c;
            }
        } else if (name == "font-size") {
            if (auto s = ParseSize(value)) {
                style.size = *s;
            }
        } else if (name == "font-weight") {
            style.bold = value == "bold" || value == "700" || value == "800" || value == "900";
        } else if (name == "font-style") {
            style.italic = value == "italic" || value == "oblique";
        } else if (name == "text-decoration") {
            style.decoration = value == "underline" ? 1 : value == "line-through" ? 3 : 0;
        }
    }
}

// The value of attribute `name` in a tag's text (lower-cased), or nothing.
std::optional<std::string> Attribute(const std::string& tag, std::string_view name) {
    // The name must follow a space or tab, so a search for color does not match inside bgcolor,
    // and it must be followed by '='. A quoted value runs to its closing quote or the tag's end;
    // an unquoted one runs to the next blank.
    std::size_t at = 0;
    while ((at = tag.find(name, at)) != std::string::npos) {
        const bool word_start = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t');
        std::size_t p = at + name.size();
        while (p < tag.size() && tag[p] == ' ') {
            ++p;
        }
        if (!word_start || p >= tag.size() || tag[p] != '=') {
            at += name.size();
            continue;
        }
        ++p;
        while (p < tag.size() && tag[p] == ' ') {
            ++p;
        }
        if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
            const char quote = tag[p];
            const auto end = tag.find(quote, p + 1);
            return tag.substr(p + 1, (end == std::string::npos ? tag.size() : end) - p - 1);
        }
        const auto end = tag.find_first_of(" \t>", p);
        return tag.substr(p, (end == std::string::npos ? tag.size() : end) - p);
    }
    return std::nullopt;
}

// Named entities ignore case. &#65; and &#x41; both give 'A', and numeric values must be between 1
// and 0xFFFF.
std::optional<char16_t> Entity(std::u16string_view name) {
    const std::string n = Lower(name);
    if (n == "amp") {
        return u'&';
    }
    if (n == "lt") {
        return u'<';
    }
    if (n == "gt") {
        return u'>';
    }
    if (n == "quot") {
        return u'"';
    }
    if (n == "apos") {
        return u'\'';
    }
    if (n == "nbsp") {
        return u'\u00A0';
    }
    if (n == "euro") {
        return u'\u20AC';
    }
    if (n.size() > 1 && n[0] == '#') {
        const bool hex = n[1] == 'x';
        unsigned v = 0;
        const char* b = n.data() + (hex ? 2 : 1);
        const auto [p, ec] = std::from_chars(b, n.data() + n.size(), v, hex ? 16 : 10);
        if (ec == std::errc() && p == n.data() + n.size() && v > 0 && v <= 0xFFFF) {
            return static_cast<char16_t>(v);
        }
    }
    return std::nullopt;
}

}  // namespace

double TPDFHTMLTextBox::Render(std::string_view bytes) {
    std::u16string text;
    // Bytes are read as UTF-16BE pairs; an odd last byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text.push_back(static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                             static_cast<unsigned char>(bytes[i + 1])));
    }
    TPDFFont* const base_font = painter_.Font();
    const double base_size = painter_.FontSize();
    // With neither a painter font nor a plain font there is nothing to measure with, so nothing is
    // drawn.
    if (base_font == nullptr && settings_.fonts[0] == nullptr) {
        return 0;
    }

    // ---- markup to words ----
    std::vector<Word> words;
    // stack always holds one more style than open_tags: the bottom entry is the default, and each
    // open tag adds the style it made.
    std::vector<Style> stack{Style{}};
    std::vector<std::string> open_tags;
    Word current;
    bool pending_space = false;
    bool pending_break = false;
    // A word takes the style on top when it ends, which is why each style tag flushes the current
    // word first.
    auto flush_word = [&] {
        if (current.text.empty()) {
            return;
        }
        current.style = stack.back();
        words.push_back(std::move(current));
        current = Word{};
    };
    // Only a word's first character picks up the pending space and break.
    auto start_word = [&] {
        if (!current.text.empty()) {
            return;
        }
        current.space_before = pending_space;
        current.break_before = pending_break;
        pending_space = false;
        pending_break = false;
    };
    // For "a<br><br>b", the first br sets the pending break. The second finds it set and adds an
    // empty word with a break, so the lines are a, an empty line, then b.
    auto line_break = [&] {
        flush_word();
        if (pending_break) {
            // Two breaks in a row leave an empty line.
            words.push_back(Word{u"", stack.back(), false, true});
        }
        pending_break = true;
        pending_space = false;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c == u'<') {
            const std::size_t end = text.find(u'>', i + 1);
            // An unclosed '<' ends parsing, and the rest of the text is dropped.
            if (end == std::u16string::npos) {
                break;
            }
            std::string tag = Lower(std::u16string_view(text).substr(i + 1, end - i - 1));
            i = end + 1;
            const bool closing = !tag.empty() && tag[0] == '/';
            if (closing) {
                tag.erase(0, 1);
            }
            // Stripping the leading and trailing slashes lets </b> and <br/> reach the same names
            // as their plain forms.
            if (!tag.empty() && tag.back() == '/') {
                tag.pop_back();
            }
            const std::string name = Trim(tag.substr(0, tag.find_first_of(" \t")));
            if (name == "br") {
                line_break();
                continue;
            }
            // Both opening and closing p break, but not before any text, so a leading <p> adds no
            // blank line. "</p><p>" breaks twice and leaves one empty line between the paragraphs.
            if (name == "p") {
                if (!words.empty() || !current.text.empty()) {
                    line_break();
                }
                continue;
            }
            static const char* kStyled[] = {"b", "strong", "i", "em", "u", "s", "strike", "font", "span"};
            if (std::find_if(std::begin(kStyled), std::end(kStyled),
                             [&](const char* s) { return name == s; }) == std::end(kStyled)) {
                // Other tags are dropped, while their text is kept.
                continue;
            }
            flush_word();
            if (closing) {
                // Close up to the matching open tag; a stray closing tag is ignored.
                const auto it = std::find(open_tags.rbegin(), open_tags.rend(), name);
                if (it != open_tags.rend()) {
                    const auto keep = static_cast<std::size_t>(open_tags.rend() - it) - 1;
                    open_tags.resize(keep);
                    stack.resize(keep + 1);
                }
                continue;
            }
            if (open_tags.size() >= 64) {
                continue;  // nesting beyond any real text box
            }
            Style style = stack.back();
            if (name == "b" || name == "strong") {
                style.bold = true;
            } else if (name == "i" || name == "em") {
                style.italic = true;
            } else if (name == "u") {
                style.decoration = 1;
            } else if (name == "s" || name == "strike") {
                style.decoration = 3;
            } else if (name == "font") {
                if (auto colour = Attribute(tag, "color")) {
                    if (auto rgb = ParseColour(*colour)) {
                        style.colour = rgb;
                    }
                }
                if (auto size = Attribute(tag, "size")) {
                    if (auto s = ParseSize(*size)) {
                        style.size = *s;
                    }
                }
            }
            // Class styles apply in settings order, then the style attribute, so inline
            // declarations win.
            if (auto cls = Attribute(tag, "class")) {
                for (const TStringPair& pair : settings_.styles) {
                    if (pair.name == *cls) {
                        ApplyDeclarations(pair.value, style);
                    }
                }
            }
            if (auto css = Attribute(tag, "style")) {
                ApplyDeclarations(*css, style);
            }
            open_tags.push_back(name);
            stack.push_back(style);
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            flush_word();
            pending_space = true;
            ++i;
            continue;
        }
        char16_t ch = c;
        if (c == u'&') {
            // Entity names are short: the ";" is looked for in the next ten characters only,
            // so a text full of "&" is not searched to its end once per character.
            const std::size_t semi =
                std::u16string_view(text).substr(0, std::min(text.size(), i + 11)).find(u';', i + 1);
            // The window ends at i + 10, so a name of up to nine characters fits. An unknown or
            // unterminated entity leaves '&' as text.
            if (semi != std::u16string::npos) {
                if (auto e = Entity(std::u16string_view(text).substr(i + 1, semi - i - 1))) {
                    start_word();
                    current.text.push_back(*e);
                    i = semi + 1;
                    continue;
                }
            }
        }
        start_word();
        current.text.push_back(ch);
        ++i;
    }
    flush_word();

    // ---- words to lines ----
    auto font_for = [&](const Style& s) {
        const int index = (s.bold ? 1 : 0) + (s.italic ? 2 : 0);
        TPDFFont* f = settings_.fonts[static_cast<std::size_t>(index)];
        if (f == nullptr) {
            f = settings_.fonts[0];
        }
        return f != nullptr ? f : base_font;
    };
    auto size_for = [&](const Style& s) { return s.size > 0 ? s.size : base_size; };
    auto measure = [&](const Style& s, std::u16string_view t) {
        painter_.SetFont(font_for(s), size_for(s));
        return painter_.MeasureText(t);
    };

    struct Placed {
        const Word* word;
        double x;
        double width;
    };
    struct Line {
        std::vector<Placed> words;
        double width = 0;
        double height = 0;
        double ascent = 0;
    };
    // One line exists from the start, so even empty text yields one line of the plain height.
    std::vector<Line> lines(1);
    for (const Word& w : words) {
        const double ww = measure(w.style, w.text);
        const double space = w.space_before ? measure(w.style, u" ") : 0;
        Line* line = &lines.back();
        // A new line starts only when the current one already has words, so a word wider than the
        // box sits alone on its own line.
        if (w.break_before || (!line->words.empty() && line->width + space + ww > settings_.width)) {
            lines.emplace_back();
            line = &lines.back();
        }
        // A line's first word starts at 0, dropping the space before it.
        const double x = line->words.empty() ? 0 : line->width + space;
        line->words.push_back({&w, x, ww});
        line->width = x + ww;
        painter_.SetFont(font_for(w.style), size_for(w.style));
        // Height and ascent take the maximum over the line's words, so one large word lowers the
        // whole line's baseline.
        line->height = std::max(line->height, painter_.LineHeight());
        line->ascent = std::max(line->ascent, painter_.FontBoxValue(2));
    }

    // ---- drawing ----
    const std::uint8_t alignment = painter_.Alignment();
    // Words are drawn at computed x positions, so the painter aligns left while shift applies the
    // saved alignment; centring moves a line by half the spare width.
    painter_.SetAlignment(TPDFPainter::kAlignLeft);
    double y = settings_.top;
    double used = 0;
    // State is set only when it changes, so a run of plain words shares one text object.
    std::optional<std::array<double, 3>> applied_colour;
    bool colour_set = false;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        Line& line = lines[n];
        // A line with no measured word, such as the empty one left by two breaks, takes the plain
        // font's height at the base size.
        if (line.height == 0) {
            painter_.SetFont(font_for(Style{}), base_size);
            line.height = painter_.LineHeight();
            line.ascent = painter_.FontBoxValue(2);
        }
        // y is the line's top, and the baseline sits one ascent below it.
        const double baseline = y - line.ascent;
        double shift = 0;
        if (alignment == TPDFPainter::kAlignCentre) {
            shift = (settings_.width - line.width) / 2;
        } else if (alignment == TPDFPainter::kAlignRight) {
            shift = settings_.width - line.width;
        }
        for (const Placed& p : line.words) {
            const Style& s = p.word->style;
            if (painter_.Font() != font_for(s) || painter_.FontSize() != size_for(s)) {
                painter_.SetFont(font_for(s), size_for(s));
            }
            // colour_set makes the first word set a colour, black when none was given, even though
            // applied_colour and an unset colour already compare equal.
            if (!colour_set || applied_colour != s.colour) {
                const std::array<double, 3> rgb = s.colour.value_or(std::array<double, 3>{0, 0, 0});
                painter_.SetTextColor(rgb[0], rgb[1], rgb[2]);
                applied_colour = s.colour;
                colour_set = true;
            }
            // The underline style is set for every word, including the empty ones that draw
            // nothing.
            painter_.SetUnderlineStyle(s.decoration);
            if (!p.word->text.empty()) {
                painter_.DrawText(p.word->text, settings_.left + shift + p.x, baseline);
            }
        }
        // Leading separates lines but is not added after the last one, so used is the sum of the
        // line heights plus the leading between them.
        const double step = line.height + (n + 1 < lines.size() ? settings_.leading : 0);
        y -= step;
        used += step;
    }
    // The painter state changed above is restored; the font only when there was one to restore.
    painter_.SetUnderlineStyle(0);
    painter_.SetAlignment(alignment);
    if (base_font != nullptr) {
        painter_.SetFont(base_font, base_size);
    }
    return used;
}

}  // namespace pdf
