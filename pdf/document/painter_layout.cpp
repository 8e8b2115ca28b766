// Text layout of the painter: wrapping, blocks, fitting into a box and comb cells.

#include <algorithm>
#include <cmath>
#include <limits>

#include "pdf/document/font.h"
#include "pdf/document/html_textbox.h"
#include "pdf/document/painter.h"

namespace pdf {

namespace {

// Separator used to join the lines DrawTextBlock keeps and to split them again in DrawTextLines;
// DrawCombText also passes it to FitTextInBox.
constexpr std::u16string_view kCrLf = u"\r\n";

// Counts one word more than there are U+0020 and U+00A0 units, so every blank counts even when
// blanks repeat: "a b  c" gives 4 and a lone blank gives 2. Empty text gives 0, and the
// justification in DrawLinesImpl then adds no word spacing.
std::int32_t WordCount(std::u16string_view line) {
    if (line.empty()) {
        return 0;
    }
    std::int32_t words = 1;
    for (const char16_t c : line) {
        if (c == 0x20 || c == 0xA0) {
            ++words;
        }
    }
    return words;
}

// An empty separator gives the whole text as one part. Otherwise a leading or trailing separator
// gives an empty part, so "a\r\nb\r\n" gives "a", "b" and "". Empty text gives one empty part.
std::vector<std::u16string> SplitAt(std::u16string_view text, std::u16string_view separator) {
    std::vector<std::u16string> parts;
    if (separator.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::u16string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

// A count of lines from a real, checked before the conversion.
std::int64_t CheckedTrunc(double v) {
    // The negated test also turns NaN into 0. The cap at 1e9 keeps the conversion in range for
    // huge or infinite quotients.
    if (!(v > 0)) {
        return 0;
    }
    if (v >= 1e9) {
        return 1'000'000'000;
    }
    return static_cast<std::int64_t>(v);
}

}  // namespace

namespace {

// The next occurrence of a needle at or after a position. The text is only ever read forward
// from the last position asked for (a token given back starts no earlier), so an answer stays
// good until the position passes it and no part of the text is searched twice.
class NextOccurrence {
  public:
    // The view is kept, not copied, so the needle's storage must outlive the finder.
    explicit NextOccurrence(std::u16string_view needle) : needle_(needle) {}
    // Every call must pass the same text. An empty needle is never found, so an empty separator
    // never ends a token.
    std::size_t Find(std::u16string_view text, std::size_t pos) {
        if (needle_.empty()) {
            return std::u16string_view::npos;
        }
        // A cached answer is reused while pos lies between the position searched from and the hit,
        // because nothing matches in between. A cached npos is reused for every later pos, because
        // pos > npos never holds.
        if (!known_ || pos < from_ || pos > at_) {
            at_ = text.find(needle_, pos);
            from_ = pos;
            known_ = true;
        }
        return at_;
    }

  private:
    std::u16string_view needle_;
    bool known_ = false;
    std::size_t from_ = 0;
    std::size_t at_ = 0;
};

}  // namespace

// Each unit of the text is measured a bounded number of times: a line grows by its tokens'
// widths instead of being measured again from its start, and a token that has to be cut is
// measured once from its front. A long text without blanks would otherwise cost the cube of
// its length (every cut measured each shorter prefix again).
void TPDFPainter::WrapText(std::u16string_view text, TPDFTextLines& lines, TPDFTextBlockFlags& flags,
                           std::u16string_view separator, double width) const {
    // Both outputs are emptied first, so empty text yields no lines and no flags.
    lines.clear();
    flags.clear();
    constexpr std::size_t npos = std::u16string_view::npos;
    std::size_t pos = 0;  // the unread text is text.substr(pos)
    std::u16string line;
    LineMeter line_meter;
    std::size_t blanks = 0;  // pending blanks, all U+0020
    // The word count goes into both outputs, so DrawLinesImpl can take it from the flags alone.
    auto append = [&](std::u16string value, std::uint8_t break_flag, std::uint8_t split_flag) {
        const std::int32_t words = WordCount(value);
        lines.push_back({std::move(value), words});
        flags.push_back({words, break_flag, split_flag});
    };
    // Without negative spacing or scaling a line only widens as units are added, so a prefix
    // that is too wide already decides; otherwise every unit has to be measured.
    const bool widening = char_spacing_ >= 0 && word_spacing_ >= 0 && horizontal_scaling_ >= 0;
    // One finder per needle keeps each cache tied to its own search.
    NextOccurrence next_blank(u" ");
    NextOccurrence next_separator(separator);
    NextOccurrence next_semicolon(u";");
    // Each pass either ends the line at a separator or reads one run of blanks and then one token.
    while (pos < text.size()) {
        // A separator ends the line with break_flag 1 even when the line is empty, so two
        // separators in a row give an empty line.
        if (!separator.empty() && text.substr(pos, separator.size()) == separator) {
            pos += separator.size();
            append(std::move(line), 1, 0);
            line.clear();
            line_meter = {};
            continue;
        }
        // Only U+0020 counts as a blank here. U+00A0 stays inside the token.
        while (pos < text.size() && text[pos] == u' ') {
            ++blanks;
            ++pos;
        }
        // A token runs up to the next blank or separator, or just past a semicolon that comes
        // before a later blank. So "a;b c" splits after "a;", but "a;b" with no blank after it
        // stays one token. A semicolon at pos itself is not a break point.
        const std::size_t blank = next_blank.Find(text, pos);
        std::size_t end = std::min(blank, next_separator.Find(text, pos));
        if (blank != npos) {
            const std::size_t semi = next_semicolon.Find(text, pos);
            if (semi != npos && semi > pos && semi < blank) {
                end = std::min(end, semi + 1);
            }
        }
        if (end == npos) {
            end = text.size();
        }
        const std::u16string_view token = text.substr(pos, end - pos);
        pos = end;

        // The candidate is the line, the pending blanks (only after a non-empty line) and the token.
        const std::size_t added_blanks = line.empty() ? 0 : blanks;
        // A candidate of at most one unit is always accepted whatever the width, so every line
        // holds at least one unit and the loop always advances.
        const std::size_t candidate_size = line.size() + added_blanks + token.size();
        // The meter is extended on a copy, so a rejected candidate leaves line_meter matching
        // line.
        LineMeter meter = line_meter;
        bool too_wide = false;
        // When widening holds, measuring stops at the first unit that makes the candidate too
        // wide.
        auto add = [&](char16_t unit) {
            MeterAdd(meter, unit);
            too_wide = widening && candidate_size > 1 && MeterWidth(meter) > width;
        };
        for (std::size_t i = 0; i < added_blanks && !too_wide; ++i) {
            add(u' ');
        }
        for (std::size_t i = 0; i < token.size() && !too_wide; ++i) {
            add(token[i]);
        }
        // A fitting candidate is appended with its blanks, and the grown meter is kept instead of
        // measuring the line again.
        if (candidate_size <= 1 || (!too_wide && MeterWidth(meter) <= width)) {
            line.append(added_blanks, u' ');
            line.append(token);
            line_meter = meter;
        } else if (!line.empty()) {
            // The full line is flushed with both flags 0. Rewinding pos makes the next pass read
            // the token again at the start of an empty line, and the blanks before it are dropped.
            append(std::move(line), 0, 0);
            line.clear();
            line_meter = {};
            pos -= token.size();  // the token starts the next line
        } else {
            // One token wider than the box: cut it where it fits (at least one character).
            std::size_t keep = 0;
            // The longest prefix that fits is kept. With widening, units are added until the first
            // one that overflows: with units 4 wide and width 10, the prefix widths 4, 8, 12 give
            // keep 2. Otherwise prefix widths need not rise, so the walk goes back from the full
            // token to the last fitting prefix.
            LineMeter cut;
            if (widening) {
                while (keep < token.size()) {
                    MeterAdd(cut, token[keep]);
                    if (MeterWidth(cut) > width) {
                        break;
                    }
                    ++keep;
                }
            } else {
                std::vector<double> prefix(token.size());
                for (std::size_t i = 0; i < token.size(); ++i) {
                    MeterAdd(cut, token[i]);
                    prefix[i] = MeterWidth(cut);
                }
                keep = token.size();
                while (keep > 1 && prefix[keep - 1] > width) {
                    --keep;
                }
            }
            // At least one unit is kept, even if that unit alone is wider than the box.
            keep = std::max<std::size_t>(keep, 1);
            // pos steps back to the first unit cut off, so the rest of the token is read as the
            // next token. The cut line gets split_flag 1.
            pos -= token.size() - keep;
            append(std::u16string(token.substr(0, keep)), 0, 1);
        }
        // Blanks are consumed by every outcome: added to the line, dropped at a break, or dropped
        // before a cut.
        blanks = 0;
    }
    // A text that ends in a separator leaves the line empty here, so it adds no empty last line.
    if (!line.empty()) {
        append(std::move(line), 0, 0);
    }
}

// The height is n line heights plus n−1 leadings. For 3 lines with LineHeight 12 and leading 2 it
// is 3·12 + 2·2 = 40. With no lines it is 0.
double TPDFPainter::TextBlockHeightFlags(std::u16string_view text, std::u16string_view separator,
                                         TPDFTextBlockFlags& flags, double width) const {
    TPDFTextLines lines;
    WrapText(text, lines, flags, separator, width);
    if (lines.empty()) {
        return 0;
    }
    const auto n = static_cast<double>(lines.size());
    return n * LineHeight() + (n - 1) * leading_;
}

double TPDFPainter::TextBlockHeight(std::u16string_view text, std::u16string_view separator,
                                    double width) const {
    TPDFTextBlockFlags flags;
    return TextBlockHeightFlags(text, separator, flags, width);
}

// The text is split only at the separator, not wrapped. x is the anchor of the alignment: the left
// edge, the centre or the right edge.
void TPDFPainter::DrawTextLines(std::u16string_view separator, std::u16string_view text, double width,
                                TPDFTextBlockFlags flags, double y, double x) {
    DrawLinesImpl(SplitAt(text, separator), std::move(flags), width, y, x, false, true);
}

// The lines come from WrapText with their flags, and x is the left edge of a box of the given
// width for every alignment.
void TPDFPainter::DrawWrappedText(std::u16string_view text, std::u16string_view separator, double x, double y,
                                  double width) {
    TPDFTextLines wrapped;
    TPDFTextBlockFlags flags;
    WrapText(text, wrapped, flags, separator, width);
    std::vector<std::u16string> lines;
    lines.reserve(wrapped.size());
    for (auto& line : wrapped) {
        lines.push_back(std::move(line.text));
    }
    DrawLinesImpl(lines, std::move(flags), width, y, x, true, false);
}

void TPDFPainter::DrawLinesImpl(const std::vector<std::u16string>& lines, TPDFTextBlockFlags flags,
                                double width, double y, double x, bool x_is_box_left,
                                bool rise_first_is_spacing) {
    // Missing flags are padded with zero flags: word_count 0 and break_flag 0. Such a line counts
    // as not ended by a separator, but with no words it gets no extra spacing.
    if (flags.size() < lines.size()) {
        flags.resize(lines.size());
    }
    // Line pitch: baselines are step apart, so the last line needs no leading below it.
    const double step = LineHeight() + leading_;
    const double scale = horizontal_scaling_ / 100;
    const bool justified = alignment_ >= kAlignJustify && alignment_ <= kAlignJustifyNoBreak;

    // Where each line goes and how wide it is, for the decorations.
    auto stretched = [&](std::size_t i) {
        if (!justified || !(width > 0)) {
            return false;
        }
        const bool last = i + 1 == lines.size();
        switch (alignment_) {
            case kAlignJustify:
                return !last && flags[i].break_flag == 0;
            case kAlignJustifyAll:
                return true;
            default:
                return flags[i].break_flag == 0;
        }
    };
    std::vector<LineBox> boxes;
    std::vector<bool> non_empty;
    // For centre alignment, with width 100, line width 40 and x 10, a box-left x gives 10 + 30 =
    // 40 and an anchor x gives 10 − 20 = −10. A stretched line's box spans the full width, so its
    // decorations cover the stretched text.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double w = TextWidthNoTrailingSpacing(lines[i]);
        double lx = x;
        if (alignment_ == kAlignCentre) {
            lx = x_is_box_left ? x + (width - w) / 2 : x - w / 2;
        } else if (alignment_ == kAlignRight) {
            lx = x_is_box_left ? x + width - w : x - w;
        }
        boxes.push_back({lx, y - static_cast<double>(i) * step, stretched(i) ? width : w});
        non_empty.push_back(!lines[i].empty());
    }
    // Empty lines get no highlight and no underline.
    auto visible = [&] {
        std::vector<LineBox> out;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (non_empty[i]) {
                out.push_back(boxes[i]);
            }
        }
        return out;
    };

    // The highlight is written before BT, so it lies under the text.
    if (highlight_style_ != 0) {
        HighlightPass(visible());
    }
    EmitTextState(rise_first_is_spacing);
    BeginText();
    // Centred and right lines are each placed by an absolute Tm and shown with Tj. This path never
    // stretches a line.
    if (alignment_ == kAlignCentre || alignment_ == kAlignRight) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            WriteOperator("1 0 0 1 " + N(boxes[i].x) + N(boxes[i].baseline) + "Tm", '\n');
            WriteOperator("(" + EscapeBytes(font_ != nullptr ? font_->EncodeText(lines[i]) : "") + ")Tj",
                          '\n');
        }
    } else {
        // The matrix starts one step above y and TL is the step, because ' moves to the next line
        // before showing. The first line therefore lands at y.
        WriteOperator("1 0 0 1 " + N(x) + N(y + step) + "Tm", '\n');
        WriteOperator(N(step) + "TL", '\n');
        double written_tw = word_spacing_;
        double written_tc = char_spacing_;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            double tw = word_spacing_;
            double tc = char_spacing_;
            if (stretched(i)) {
                // The room left on the line, with one scaled character spacing added to it, is
                // spread over the gaps. Dividing by the scale undoes the Tz applied to Tw and Tc.
                // For example, width 100, measured 90, Tc 0, scale 1 and 3 words give Tw + 5.
                const double extra = width - MeasureText(lines[i]) + scale * char_spacing_;
                const std::int32_t words = flags[i].word_count;
                if (words > 1) {
                    tw = extra / (words - 1) / scale + tw;
                } else if (words == 1 && lines[i].size() > 1) {
                    tc = extra / static_cast<double>(lines[i].size() - 1) / scale + tc;
                }
            }
            // Tw and Tc are written only when they differ from the last value written here, which
            // starts at the painter's own spacing.
            if (tw != written_tw) {
                WriteOperator(N(tw) + "Tw", '\n');
                written_tw = tw;
            }
            if (tc != written_tc) {
                WriteOperator(N(tc) + "Tc", '\n');
                written_tc = tc;
            }
            WriteOperator("(" + EscapeBytes(font_ != nullptr ? font_->EncodeText(lines[i]) : "") + ")'",
                          '\n');
        }
    }
    WriteOperator("ET", '\n');
    // The font, colour, scaling and rise operators now stand in the stream, so they are no longer
    // pending.
    pending_ &= static_cast<std::uint16_t>(~(kFontState | kTextColour | kScaling | kRise));
    // A justified last line may have left its Tw or Tc in force.
    if (alignment_ == kAlignJustifyAll || alignment_ == kAlignJustifyNoBreak) {
        MarkPending(kSpacing);
    } else {
        pending_ &= static_cast<std::uint16_t>(~kSpacing);
    }
    // The underline is drawn after ET, over the text.
    if (underline_style_ != 0) {
        UnderlinePass(visible());
    }
    Changed();
}

std::int32_t TPDFPainter::DrawTextBlock(std::u16string_view text, std::int32_t options, double left,
                                        double top, double width, double height,
                                        std::u16string_view separator) {
    // The two low digits pick the layout. A value of 3 or more means single line, and after
    // subtracting 3, 1 means top, 2 means bottom and anything else centres vertically. So 4 means
    // a single line at the top.
    std::int32_t r = options % 100;
    const bool single = r >= 3;
    if (single) {
        r -= 3;
    }
    TPDFTextLines lines;
    TPDFTextBlockFlags flags;
    WrapText(text, lines, flags, separator, width);
    const double step = LineHeight() + leading_;
    const double block = lines.empty() ? 0
                                       : static_cast<double>(lines.size()) * LineHeight() +
                                             static_cast<double>(lines.size() - 1) * leading_;
    // fit is the number of lines the height holds, counting a last line that needs no leading.
    // Height 40, LineHeight 12 and leading 2 give step 14, trunc(40/14) = 2, and since 40 ≥ 12 +
    // 28 the count becomes 3. Single mode keeps only the first line. Otherwise at least one line
    // is dropped.
    if (single || block > height) {
        std::int64_t fit = step > 0 ? CheckedTrunc(height / step) : 0;
        if (height >= LineHeight() + static_cast<double>(fit) * step) {
            ++fit;
        }
        const auto count = static_cast<std::int64_t>(lines.size());
        const std::int64_t remove = single ? count - 1 : std::max<std::int64_t>(count - fit, 1);
        lines.resize(
            static_cast<std::size_t>(std::max<std::int64_t>(count - std::max<std::int64_t>(remove, 0), 0)));
    }
    // Trailing empty lines are dropped, but one line is always left.
    while (lines.size() >= 2 && lines.back().text.empty()) {
        lines.pop_back();
    }
    // The kept lines are joined with CRLF, so DrawTextLines splits them back to exactly these
    // lines. The original flags still index them in order.
    std::u16string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            joined += kCrLf;
        }
        joined += lines[i].text;
    }
    // An empty result draws nothing, but the count of kept lines is still returned.
    if (!joined.empty()) {
        const double h = TextBlockHeight(joined, kCrLf, width);
        // The block is centred by default, and every case subtracts FontBoxValue(2). Bottom
        // placement puts the block's lower edge at top − height.
        double y = top - (height - h) / 2 - FontBoxValue(2);
        if (r == 1) {
            y = top - FontBoxValue(2);
        } else if (r == 2) {
            y = top - height + h - FontBoxValue(2);
        }
        // DrawTextLines takes x as the alignment anchor, so the anchor is moved to the box centre
        // or right edge.
        double x = left;
        if (alignment_ == kAlignCentre) {
            x += width / 2;
        } else if (alignment_ == kAlignRight) {
            x += width;
        }
        DrawTextLines(kCrLf, joined, width, flags, y, x);
    }
    return static_cast<std::int32_t>(lines.size());
}

// In options, 1000 and more allows growing past the current size, a hundreds digit forbids cut
// words, and the rest is passed to DrawTextBlock. The painter's font size is back at its starting
// value on return.
void TPDFPainter::FitTextInBox(std::u16string_view text, std::int32_t options, double left, double top,
                               double width, double height, std::u16string_view separator) {
    TPDFFont* const font = font_;
    const double start_size = font_size_;
    const bool grow = options >= 1000;
    options %= 1000;
    const bool no_split = options >= 100;
    options %= 100;
    const bool single = options >= 3;
    double q = start_size;

    // The single-line search shrinks by d while the text is too wide, with d cut to q/4 before it
    // would go below zero. Once the text fits, it steps back up by d and divides d by ten, until d
    // falls under 0.09 or after more than 30 shrinks.
    if (single) {
        double d = 10;
        int shrinks = 0;
        for (;;) {
            const bool too_wide = MeasureText(text) > width;
            if (too_wide) {
                if (q - d < 0) {
                    d = q / 4;
                }
                q -= d;
                SetFont(font, q);
                ++shrinks;
            }
            if (too_wide && shrinks <= 30) {
                continue;
            }
            // Once the step cannot be refined any further the search is over; without this
            // a fitting text would loop for ever at the finest step.
            if (d / 10 < 0.009 || shrinks > 30) {
                break;
            }
            q += d;
            SetFont(font, q);
            d /= 10;
        }
    }

    // This is a bisection on the size. fitting starts slightly above zero so that the first
    // failure sets d to half the gap. Until a failure is seen, d stays 10. For example, from 12
    // fitting, the next size is 22; if 22 fails, d becomes 5 and the next size is 17.
    double d = 10;
    double fitting = 0.00001;
    double failing = 0;
    TPDFTextBlockFlags flags;
    for (int iteration = 0; iteration < 31; ++iteration) {
        const double h = single ? LineHeight() : TextBlockHeightFlags(text, separator, flags, width);
        bool split = false;
        // A cut word on any line but the last counts as a failure when splitting is forbidden.
        if (no_split && !single) {
            for (std::size_t i = 0; i + 1 < flags.size(); ++i) {
                split = split || flags[i].split_flag != 0;
            }
        }
        if (h > height || split) {
            failing = q;
            if (failing != 0 && fitting != 0) {
                d = std::fabs(failing - fitting) / 2;
            }
            q -= d;
        } else {
            fitting = q;
            if (failing != 0 && fitting != 0) {
                d = std::fabs(failing - fitting) / 2;
            }
            q += d;
        }
        SetFont(font, q);
        if (d < 0.001 && !split) {
            break;
        }
    }
    // The largest size found to fit is used, capped at the start size unless growing is allowed.
    // If no size ever fit, it is the tiny starting value.
    SetFont(font, grow ? fitting : std::min(fitting, start_size));
    DrawTextBlock(text, options, left, top, width, height, separator);
    SetFont(font, start_size);
}

void TPDFPainter::DrawCombText(std::u16string_view text, std::int32_t max_length, double left, double top,
                               double width, double height) {
    // Nothing is drawn for empty text or a maximum length that is not positive.
    if (text.empty() || max_length <= 0) {
        return;
    }
    // Each UTF-16 unit gets its own cell of width/max_length, centred and fitted on its own. Units
    // past max_length are dropped.
    const double cell = width / max_length;
    const auto count = std::min<std::size_t>(text.size(), static_cast<std::size_t>(max_length));
    const std::uint8_t saved = alignment_;
    alignment_ = kAlignCentre;
    for (std::size_t i = 0; i < count; ++i) {
        // Right alignment moves the units to the last cells: with max_length 5 and two units, they
        // go to slots 3 and 4.
        const std::size_t slot = saved == kAlignRight ? static_cast<std::size_t>(max_length) - count + i : i;
        FitTextInBox(text.substr(i, 1), 0, left + static_cast<double>(slot) * cell, top, cell, height, kCrLf);
    }
    alignment_ = saved;
}

void TPDFPainter::DrawHTMLText(std::u16string_view text, double left, double top, double width) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    // Each unit is written high byte first, so 0x0041 becomes the bytes 0x00 and 0x41.
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit >> 8));
        bytes.push_back(static_cast<char>(unit & 0xFF));
    }
    // The box takes its position and width from the arguments and its leading from the painter at
    // this call.
    html_settings_.left = left;
    html_settings_.top = top;
    html_settings_.width = width;
    html_settings_.leading = leading_;
    TPDFHTMLTextBox renderer(*this, html_settings_);
    renderer.Render(bytes);
}

// The index selects regular, bold, italic or bold italic. An index outside 0–3 is ignored.
void TPDFPainter::SetTextBoxFont(int which, TPDFFont* font) {
    if (which >= 0 && which < static_cast<int>(html_settings_.fonts.size())) {
        html_settings_.fonts[static_cast<std::size_t>(which)] = font;
    }
}

// Styles are appended in order, and duplicate names are kept.
void TPDFPainter::AddTextBoxStyle(std::string name, std::string value) {
    html_settings_.styles.push_back({std::move(name), std::move(value)});
}

// Only text state is marked pending. The font, fill, stroke and line state keep their flags.
void TPDFPainter::ResetTextState() {
    ResetTextValues();
    // The same two zeros as SetDefaults gives, in the order this reset has always written them.
    spacing_op_ = "0 Tc 0 Tw";
    MarkPending(kTextColour | kScaling | kSpacing | kRise | kRenderMode);
}

// The font pointer is copied, not owned. Line width, cap, join, the path and the HTML settings are
// not part of the saved state.
TPDFPainterTextState TPDFPainter::SaveState() const {
    TPDFPainterTextState s;
    s.font = font_;
    s.font_size = font_size_;
    s.alignment = alignment_;
    s.leading = leading_;
    s.underline_style = underline_style_;
    s.highlight_style = highlight_style_;
    s.word_spacing = word_spacing_;
    s.char_spacing = char_spacing_;
    s.horizontal_scaling = horizontal_scaling_;
    s.text_rise = text_rise_;
    s.render_mode = render_mode_;
    s.text_colour = text_colour_;
    s.fill_colour = fill_colour_;
    s.stroke_colour = stroke_colour_;
    s.dash = dash_;
    s.scaling_op = scaling_op_;
    s.rise_op = rise_op_;
    s.spacing_op = spacing_op_;
    s.highlight_colour = highlight_colour_;
    s.underline_colour = underline_colour_;
    s.custom_dash = custom_dash_;
    s.underline_dash_on = underline_dash_on_;
    s.underline_dash_off = underline_dash_off_;
    s.underline_width = underline_width_;
    s.underline_offset = underline_offset_;
    return s;
}

// The underline width and offset are assigned after SetFont, so the saved values remain even if
// SetFont changes them.
void TPDFPainter::RestoreState(const TPDFPainterTextState& s) {
    alignment_ = s.alignment;
    leading_ = s.leading;
    underline_style_ = s.underline_style;
    highlight_style_ = s.highlight_style;
    word_spacing_ = s.word_spacing;
    char_spacing_ = s.char_spacing;
    horizontal_scaling_ = s.horizontal_scaling;
    text_rise_ = s.text_rise;
    render_mode_ = s.render_mode;
    text_colour_ = s.text_colour;
    fill_colour_ = s.fill_colour;
    stroke_colour_ = s.stroke_colour;
    dash_ = s.dash;
    scaling_op_ = s.scaling_op;
    rise_op_ = s.rise_op;
    spacing_op_ = s.spacing_op;
    highlight_colour_ = s.highlight_colour;
    underline_colour_ = s.underline_colour;
    custom_dash_ = s.custom_dash;
    underline_dash_on_ = s.underline_dash_on;
    underline_dash_off_ = s.underline_dash_off;
    SetFont(s.font, s.font_size);
    underline_width_ = s.underline_width;
    underline_offset_ = s.underline_offset;
    // Every state operator becomes pending, so the next drawing operation writes the restored
    // state out again.
    pending_ = kAllPending;
}

}  // namespace pdf
