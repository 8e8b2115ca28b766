#pragma once
// Builds the text of a PDF content stream: graphics and text operators in the engine's exact
// byte form. State operators are written lazily, just before the first operation that needs
// them, and a run of texts with unchanged state shares one text object.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pdf {

class TPDFFont;

// A form XObject to be placed on a page.
struct TPDFCapturedPage {
    std::string resource_name;
    double width = 0;
    double height = 0;
    double x_offset = 0;
    double y_offset = 0;
};

struct TStringPair {
    std::string name;
    std::string value;
};

// Settings of the HTML text box.
struct THTMLSettings {
    std::array<TPDFFont*, 4> fonts{};  // regular, bold, italic, bold italic
    double left = 0;
    double top = 0;
    double width = 0;
    double leading = 0;
    std::vector<TStringPair> styles;
};

// One laid-out line: its word count, whether an explicit separator ended it and whether it
// ends inside a word that was cut because it did not fit.
struct TPDFTextBlockFlag {
    std::int32_t word_count = 0;
    std::uint8_t break_flag = 0;
    std::uint8_t split_flag = 0;
};
using TPDFTextBlockFlags = std::vector<TPDFTextBlockFlag>;

struct TPDFTextLine {
    std::u16string text;
    std::int32_t word_count = 0;
};
using TPDFTextLines = std::vector<TPDFTextLine>;

// Everything SaveState copies out of a painter and RestoreState puts back.
struct TPDFPainterTextState {
    TPDFFont* font = nullptr;
    double font_size = 0;
    std::uint8_t alignment = 0;
    double leading = 0;
    std::uint8_t underline_style = 0;
    std::uint8_t highlight_style = 0;
    double word_spacing = 0;
    double char_spacing = 0;
    double horizontal_scaling = 100;
    double text_rise = 0;
    std::int32_t render_mode = 0;
    std::string text_colour, fill_colour, stroke_colour, dash, scaling_op, rise_op, spacing_op;
    std::string highlight_colour, underline_colour, custom_dash;
    double underline_dash_on = 0, underline_dash_off = 0, underline_width = 0, underline_offset = 0;
};

class TPDFPainter {
  public:
    using FlushCallback = std::function<void(TPDFPainter&)>;

    enum : std::uint8_t {
        kAlignLeft = 0,
        kAlignCentre = 1,
        kAlignRight = 2,
        kAlignJustify = 3,
        kAlignJustifyAll = 4,
        kAlignJustifyNoBreak = 5
    };

    TPDFPainter();
    TPDFPainter(const TPDFPainter&) = delete;
    TPDFPainter& operator=(const TPDFPainter&) = delete;

    void SetFlushCallback(FlushCallback callback) { flush_ = std::move(callback); }
    void SetPrecision(std::int32_t precision) { precision_ = precision; }
    [[nodiscard]] std::int32_t Precision() const { return precision_; }

    // ---- raw output ----
    void WriteOperator(std::string_view text, char terminator);
    void WriteNumber(double v);
    void Clear();
    void SetDefaults();
    void LoadContent(std::string_view text);
    [[nodiscard]] std::string GetContent() const;
    void Changed();

    // ---- state ----
    void SetFont(TPDFFont* font, double size);
    void SetTextColor(double r, double g, double b);
    void SetTextColorCMYK(double c, double m, double y, double k);
    void SetTextColorOperator(std::string_view op);
    void SetTextSeparation(std::string_view colour_space, double tint);
    void SetFillColor(double r, double g, double b);
    void SetFillColorCMYK(double c, double m, double y, double k);
    void SetFillSeparation(std::string_view colour_space, double tint);
    void SetStrokeColor(double r, double g, double b);
    void SetStrokeColorCMYK(double c, double m, double y, double k);
    void SetStrokeSeparation(std::string_view colour_space, double tint);
    void SetLineWidth(double w);
    void SetLineCap(std::int32_t cap);
    void SetDash(double on, double off);
    void SetCustomDash(std::string dash) { custom_dash_ = std::move(dash); }
    void SetRenderMode(std::int32_t mode);
    void SetLeading(double leading) { leading_ = leading; }
    void SetHorizontalScaling(double percent);
    void SetTextRise(double rise);
    void SetWordSpacing(double tw);
    void SetCharSpacing(double tc);
    void SetUnderlineWidth(double w) { underline_width_ = w; }
    void SetUnderlineOffset(double offset) { underline_offset_ = offset; }
    void SetUnderlineDash(double on, double off) {
        underline_dash_on_ = on;
        underline_dash_off_ = off;
    }
    void SetAlignment(std::uint8_t alignment) { alignment_ = alignment; }
    void SetUnderlineStyle(std::uint8_t style) { underline_style_ = style; }
    void SetHighlightStyle(std::uint8_t style) { highlight_style_ = style; }
    void SetHighlightColorOperator(std::string op) { highlight_colour_ = std::move(op); }

    [[nodiscard]] TPDFFont* Font() const { return font_; }
    [[nodiscard]] double FontSize() const { return font_size_; }
    [[nodiscard]] std::uint8_t Alignment() const { return alignment_; }
    [[nodiscard]] double Leading() const { return leading_; }
    [[nodiscard]] double WordSpacing() const { return word_spacing_; }
    [[nodiscard]] double CharSpacing() const { return char_spacing_; }
    [[nodiscard]] double HorizontalScaling() const { return horizontal_scaling_; }

    // ---- paths and shapes ----
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void ClosePath();
    void EndPath(bool fill, bool stroke);
    void DrawLine(double x1, double y1, double x2, double y2);
    void DrawRectangle(bool fill, bool stroke, double left, double top, double width, double height);
    void DrawCircle(bool fill, bool stroke, double cx, double cy, double radius);
    void DrawRoundedRectangle(bool fill, bool stroke, double left, double top, double width, double height,
                              double radius);
    void Rotate(double x, double y, double angle_degrees);
    void DrawCapturedPage(const TPDFCapturedPage& page, double left, double top, double width, double height);

    // ---- text ----
    void DrawText(std::u16string_view text, double x, double y);
    void DrawTextBytes(std::string_view bytes, double x, double y);
    [[nodiscard]] double MeasureText(std::u16string_view text) const;
    [[nodiscard]] double MeasureBytes(std::string_view bytes) const;
    [[nodiscard]] double FontAscent() const;
    [[nodiscard]] double FontDescent() const;
    [[nodiscard]] double LineHeight() const;
    [[nodiscard]] double FontBoxValue(int which) const;

    // ---- text layout ----
    void WrapText(std::u16string_view text, TPDFTextLines& lines, TPDFTextBlockFlags& flags,
                  std::u16string_view separator, double width) const;
    double TextBlockHeightFlags(std::u16string_view text, std::u16string_view separator,
                                TPDFTextBlockFlags& flags, double width) const;
    [[nodiscard]] double TextBlockHeight(std::u16string_view text, std::u16string_view separator,
                                         double width) const;
    void DrawTextLines(std::u16string_view separator, std::u16string_view text, double width,
                       TPDFTextBlockFlags flags, double y, double x);
    void DrawWrappedText(std::u16string_view text, std::u16string_view separator, double x, double y,
                         double width);
    std::int32_t DrawTextBlock(std::u16string_view text, std::int32_t options, double left, double top,
                               double width, double height, std::u16string_view separator);
    void FitTextInBox(std::u16string_view text, std::int32_t options, double left, double top, double width,
                      double height, std::u16string_view separator);
    void DrawCombText(std::u16string_view text, std::int32_t max_length, double left, double top,
                      double width, double height);
    void DrawHTMLText(std::u16string_view text, double left, double top, double width);
    void SetTextBoxFont(int which, TPDFFont* font);
    void AddTextBoxStyle(std::string name, std::string value);
    [[nodiscard]] const THTMLSettings& TextBoxSettings() const { return html_settings_; }
    void ResetTextState();
    [[nodiscard]] TPDFPainterTextState SaveState() const;
    void RestoreState(const TPDFPainterTextState& state);

  private:
    enum Pending : std::uint16_t {
        kRenderMode = 1 << 0,
        kFontState = 1 << 1,
        kTextColour = 1 << 2,
        kFillColour = 1 << 3,
        kStrokeColour = 1 << 4,
        kLineStyle = 1 << 5,
        kDash = 1 << 6,
        kScaling = 1 << 7,
        kRise = 1 << 8,
        kSpacing = 1 << 9,
        kAllPending = (1 << 10) - 1,
    };

    struct LineBox {
        double x = 0;
        double baseline = 0;
        double width = 0;
    };

    // The text values SetDefaults and ResetTextState both give back (everything but the
    // spacing operator, whose two words each of them writes in its own order).
    void ResetTextValues();
    [[nodiscard]] std::string N(double v) const;
    [[nodiscard]] static double Clamp01(double v);
    void MarkPending(std::uint16_t flags) { pending_ |= flags; }
    // Writes text followed by LF when its flag is pending, and clears the flag.
    void EmitIfPending(Pending flag, const std::string& text);
    void EmitShapeState();
    void EmitTextState(bool spacing_before_rise);
    void BeginText();
    void WritePaint(bool fill, bool stroke);
    [[nodiscard]] std::string EscapeBytes(std::string_view bytes) const;
    void RebuildLineStyle();
    void RebuildSpacing();
    [[nodiscard]] double TextWidthNoTrailingSpacing(std::u16string_view text) const;
    // A line measured one unit at a time: MeterWidth gives what TextWidthNoTrailingSpacing gives
    // for the units added so far, summed in the same order, so both agree to the last bit.
    struct LineMeter {
        double sum = 0;
        std::size_t units = 0;
        std::size_t spaces = 0;
    };
    void MeterAdd(LineMeter& meter, char16_t unit) const;
    // MeasureText of the units added, and the same without the spacing after the last one.
    [[nodiscard]] double MeterMeasure(const LineMeter& meter) const;
    [[nodiscard]] double MeterWidth(const LineMeter& meter) const;
    [[nodiscard]] bool NeedsLineWidth() const;
    // One line of text at (x, y) aligned by its width w, with its decorations; `show` is the
    // text-showing operator.
    void DrawLineOfText(double x, double y, double w, const std::string& show);
    void HighlightPass(const std::vector<LineBox>& boxes);
    void UnderlinePass(const std::vector<LineBox>& boxes);
    // Draws already broken lines; x_is_box_left: x is the left edge of a box of the width
    // for every alignment (wrapped text) instead of the anchor of the alignment.
    void DrawLinesImpl(const std::vector<std::u16string>& lines, TPDFTextBlockFlags flags, double width,
                       double y, double x, bool x_is_box_left, bool rise_first);

    std::string content_;
    FlushCallback flush_;
    TPDFFont* font_ = nullptr;
    double font_size_ = 0;
    std::uint8_t alignment_ = 0;
    double leading_ = 0;
    std::uint8_t underline_style_ = 0;
    std::uint8_t highlight_style_ = 0;
    double word_spacing_ = 0;
    double char_spacing_ = 0;
    double horizontal_scaling_ = 100;
    double text_rise_ = 0;
    THTMLSettings html_settings_;
    std::vector<std::string> path_;
    bool path_open_ = false;
    std::int32_t line_cap_ = 0;
    std::int32_t line_join_ = 0;
    double line_width_ = 1;
    double miter_limit_ = 10;
    std::string font_op_;
    std::string text_colour_;
    std::string fill_colour_;
    std::string stroke_colour_;
    std::string line_style_;
    std::string dash_;
    std::string scaling_op_;
    std::string rise_op_;
    std::string spacing_op_;
    std::string highlight_colour_;
    std::string underline_colour_;
    std::string custom_dash_;
    double underline_dash_on_ = 0;
    double underline_dash_off_ = 0;
    double underline_width_ = 0;
    double underline_offset_ = 0;
    std::int32_t render_mode_ = 0;
    std::uint16_t pending_ = kAllPending;
    std::int32_t precision_ = 4;
};

}  // namespace pdf
