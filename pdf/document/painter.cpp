/*
 * Builds the text of a PDF content stream in content_. Setters store colours, line style, dash and
 * text parameters as ready-made operator strings and set bits in pending_. Drawing methods write
 * only the pending strings before their own operators, so unchanged state is not repeated. Fill
 * and text colour share one operator, so setting either marks both pending. Finished drawings call
 * Changed, which hands the painter to the flush_ callback if one is set, and text widths come from
 * font widths in thousandths of the size, adjusted by spacing and scaling.
 */
#include "pdf/document/painter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pdf/document/font.h"
#include "pdf/file/objects/serialiser.h"

namespace pdf {

namespace {

// For a quarter circle of radius r, each Bézier control point lies r times this from its end
// point; r = 10 puts them about 5.52 away.
constexpr double kBezierArc = 0.5522847498307936;  // (sqrt(2) - 1) * 4 / 3

}  // namespace

// Starts from the defaults with every state flag pending, so the first drawing writes its whole
// state.
TPDFPainter::TPDFPainter() {
    Clear();
}

// The trailing blank lets operands be joined straight before an operator: N(1) + N(2) + "m" gives
// "1 2 m".
std::string TPDFPainter::N(double v) const {
    return FloatToPDFText(v, precision_) + " ";
}

double TPDFPainter::Clamp01(double v) {
    // std::clamp would pass a NaN through unchanged, so NaN is turned into 0 first.
    if (std::isnan(v)) {
        return 0;
    }
    return std::clamp(v, 0.0, 1.0);
}

void TPDFPainter::WriteOperator(std::string_view text, char terminator) {
    // An empty operator writes nothing, not even its terminator; a terminator of 0 appends none.
    if (text.empty()) {
        return;
    }
    content_.append(text);
    if (terminator != 0) {
        content_.push_back(terminator);
    }
}

void TPDFPainter::WriteNumber(double v) {
    content_ += N(v);
}

// Text colour, spacing, rise, scaling, render mode, decorations and alignment return to defaults;
// only the stored values change, and the pending flags are not touched.
void TPDFPainter::ResetTextValues() {
    text_colour_ = "0 0 0 rg";
    horizontal_scaling_ = 100;
    scaling_op_ = "100 Tz";
    word_spacing_ = 0;
    char_spacing_ = 0;
    text_rise_ = 0;
    rise_op_ = "0 Ts";
    render_mode_ = 0;
    underline_dash_on_ = 0;
    underline_dash_off_ = 0;
    highlight_colour_ = "0.5 0.5 0.5 rg";
    underline_colour_ = "0 0 0 RG";
    custom_dash_.clear();
    alignment_ = 0;
    leading_ = 0;
    underline_style_ = 0;
    highlight_style_ = 0;
}

void TPDFPainter::SetDefaults() {
    ResetTextValues();
    // Also the shape state, which ResetTextState leaves as it is.
    fill_colour_ = "1 1 1 rg";
    stroke_colour_ = "0 0 0 RG";
    line_style_ = "1 w";
    dash_ = "[] 0 d";
    spacing_op_ = "0 Tw 0 Tc";
}

// All flags are set pending, so the next drawing writes every state operator again, and Changed
// lets the flush target see the emptied content.
void TPDFPainter::Clear() {
    SetDefaults();
    font_ = nullptr;
    font_size_ = 0;
    font_op_.clear();
    content_.clear();
    pending_ = kAllPending;
    Changed();
}

void TPDFPainter::LoadContent(std::string_view text) {
    // A blank is added after loaded text that lacks one, so the next operator cannot run into its
    // last token; pending flags are left as they are.
    content_.assign(text);
    if (!content_.empty() && content_.back() != ' ') {
        content_.push_back(' ');
    }
}

std::string TPDFPainter::GetContent() const {
    // Content always ends with a line break when read; an empty painter gives "\n".
    if (!content_.empty() && content_.back() == '\n') {
        return content_;
    }
    return content_ + "\n";
}

void TPDFPainter::Changed() {
    if (flush_) {
        flush_(*this);
    }
}

// ---- state setters ----

void TPDFPainter::SetFont(TPDFFont* font, double size) {
    // A null font is ignored and the previous one kept; a size that is zero, negative or NaN
    // (which fails size > 0) becomes 1.
    if (font == nullptr) {
        return;
    }
    if (!(size > 0)) {
        size = 1;
    }
    font_ = font;
    font_size_ = size;
    // The underline is 6.25% of the size thick, 0.75 for size 12, and its offset is reset.
    underline_width_ = size * 6.25 / 100;
    underline_offset_ = 0;
    font_op_ = "/" + font->ResourceName() + " " + N(size) + "Tf";
    MarkPending(kFontState | kTextColour | kFillColour);
}

void TPDFPainter::SetTextColor(double r, double g, double b) {
    // The same components serve the text as a fill (rg) and the underline as a stroke (RG), each
    // clamped to 0..1.
    const std::string comps = N(Clamp01(r)) + N(Clamp01(g)) + N(Clamp01(b));
    text_colour_ = comps + "rg";
    underline_colour_ = comps + "RG";
    // Text colour is written with the fill operator, so the fill colour must be written again
    // before the next filled shape.
    MarkPending(kTextColour | kFillColour);
}

void TPDFPainter::SetTextColorCMYK(double c, double m, double y, double k) {
    const std::string comps = N(Clamp01(c)) + N(Clamp01(m)) + N(Clamp01(y)) + N(Clamp01(k));
    text_colour_ = comps + "k";
    underline_colour_ = comps + "K";
    MarkPending(kTextColour | kFillColour);
}

void TPDFPainter::SetTextColorOperator(std::string_view op) {
    // The operator is used as given for both, with no fill-to-stroke conversion for the underline.
    text_colour_ = std::string(op);
    underline_colour_ = std::string(op);
    MarkPending(kTextColour | kFillColour);
}

void TPDFPainter::SetTextSeparation(std::string_view colour_space, double tint) {
    // The tint is not clamped, and the underline gets the same fill-space operators (cs, scn).
    text_colour_ = "/" + std::string(colour_space) + " cs " + N(tint) + "scn";
    underline_colour_ = text_colour_;
    MarkPending(kTextColour | kFillColour);
}

void TPDFPainter::SetFillColor(double r, double g, double b) {
    fill_colour_ = N(Clamp01(r)) + N(Clamp01(g)) + N(Clamp01(b)) + "rg";
    MarkPending(kFillColour | kTextColour);
}

void TPDFPainter::SetFillColorCMYK(double c, double m, double y, double k) {
    fill_colour_ = N(Clamp01(c)) + N(Clamp01(m)) + N(Clamp01(y)) + N(Clamp01(k)) + "k";
    MarkPending(kFillColour | kTextColour);
}

void TPDFPainter::SetFillSeparation(std::string_view colour_space, double tint) {
    fill_colour_ = "/" + std::string(colour_space) + " cs " + N(tint) + "scn";
    MarkPending(kFillColour | kTextColour);
}

void TPDFPainter::SetStrokeColor(double r, double g, double b) {
    stroke_colour_ = N(Clamp01(r)) + N(Clamp01(g)) + N(Clamp01(b)) + "RG";
    MarkPending(kStrokeColour);
}

void TPDFPainter::SetStrokeColorCMYK(double c, double m, double y, double k) {
    stroke_colour_ = N(Clamp01(c)) + N(Clamp01(m)) + N(Clamp01(y)) + N(Clamp01(k)) + "K";
    MarkPending(kStrokeColour);
}

void TPDFPainter::SetStrokeSeparation(std::string_view colour_space, double tint) {
    // Unlike the fill form, the stroke form uses the CS and SCN operators.
    stroke_colour_ = "/" + std::string(colour_space) + " CS " + N(tint) + "SCN";
    MarkPending(kStrokeColour);
}

void TPDFPainter::RebuildLineStyle() {
    // Miter limit, width, cap and join live in one string, so changing any one rewrites all four:
    // miter 10, width 2, cap 1 and join 0 give "10 M 2 w 1 J 0 j".
    line_style_ = N(miter_limit_) + "M " + N(line_width_) + "w " + std::to_string(line_cap_) + " J " +
                  std::to_string(line_join_) + " j";
    MarkPending(kLineStyle);
}

void TPDFPainter::SetLineWidth(double w) {
    // A negative width is stored as its magnitude.
    line_width_ = std::fabs(w);
    RebuildLineStyle();
}

void TPDFPainter::SetLineCap(std::int32_t cap) {
    line_cap_ = cap;
    RebuildLineStyle();
}

void TPDFPainter::SetDash(double on, double off) {
    // Either length below 0.1 means a solid line; SetDash(3, 2) gives "[ 3 2 ] 0 d", and a
    // non-empty custom_dash_ replaces either result.
    if (on < 0.1 || off < 0.1) {
        dash_ = "[] 0 d";
    } else {
        dash_ = "[ " + N(on) + N(off) + "] 0 d";
    }
    if (!custom_dash_.empty()) {
        dash_ = custom_dash_;
    }
    MarkPending(kDash);
}

void TPDFPainter::SetRenderMode(std::int32_t mode) {
    // Modes outside 0 to 7 fall back to 0, plain fill.
    render_mode_ = (mode < 0 || mode > 7) ? 0 : mode;
    MarkPending(kRenderMode);
}

void TPDFPainter::SetHorizontalScaling(double percent) {
    horizontal_scaling_ = percent;
    scaling_op_ = N(percent) + "Tz";
    MarkPending(kScaling);
}

void TPDFPainter::SetTextRise(double rise) {
    text_rise_ = rise;
    rise_op_ = N(rise) + "Ts";
    MarkPending(kRise);
}

void TPDFPainter::RebuildSpacing() {
    // Character spacing 1 and word spacing 2 give "1 Tc 2 Tw".
    spacing_op_ = N(char_spacing_) + "Tc " + N(word_spacing_) + "Tw";
    MarkPending(kSpacing);
}

void TPDFPainter::SetWordSpacing(double tw) {
    word_spacing_ = tw;
    RebuildSpacing();
}

void TPDFPainter::SetCharSpacing(double tc) {
    char_spacing_ = tc;
    RebuildSpacing();
}

// ---- emission ----

void TPDFPainter::EmitIfPending(Pending flag, const std::string& text) {
    // The flag is cleared even when text is empty and WriteOperator writes nothing, as with
    // font_op_ before any SetFont.
    if ((pending_ & flag) == 0) {
        return;
    }
    WriteOperator(text, '\n');
    pending_ &= static_cast<std::uint16_t>(~flag);
}

void TPDFPainter::EmitShapeState() {
    EmitIfPending(kStrokeColour, stroke_colour_);
    EmitIfPending(kFillColour, fill_colour_);
    EmitIfPending(kLineStyle, line_style_);
    EmitIfPending(kDash, dash_);
    // The fill colour operator also sets the colour of text.
    MarkPending(kTextColour);
}

void TPDFPainter::EmitTextState(bool spacing_before_rise) {
    EmitIfPending(kRenderMode, std::to_string(render_mode_) + " Tr");
    // Render modes 1, 2, 5 and 6 stroke the glyphs, so only they need the stroke colour, line
    // style and dash written.
    if (render_mode_ == 1 || render_mode_ == 2 || render_mode_ == 5 || render_mode_ == 6) {
        EmitIfPending(kStrokeColour, stroke_colour_);
        EmitIfPending(kLineStyle, line_style_);
        EmitIfPending(kDash, dash_);
    }
    EmitIfPending(kFontState, font_op_);
    EmitIfPending(kTextColour, text_colour_);
    EmitIfPending(kScaling, scaling_op_);
    // The flag only changes the order of the Tc/Tw and Ts operators; DrawLineOfText passes false.
    if (spacing_before_rise) {
        EmitIfPending(kSpacing, spacing_op_);
        EmitIfPending(kRise, rise_op_);
    } else {
        EmitIfPending(kRise, rise_op_);
        EmitIfPending(kSpacing, spacing_op_);
    }
}

// Only the last three characters count: DrawLineOfText runs EmitTextState before this, so any
// pending text state written after the ET forces a new BT.
void TPDFPainter::BeginText() {
    // Text right after an ET with nothing in between continues the previous text object.
    if (content_.size() >= 3 && content_.compare(content_.size() - 3, 3, "ET\n") == 0) {
        content_.resize(content_.size() - 3);
    } else {
        WriteOperator("BT", '\n');
    }
}

void TPDFPainter::WritePaint(bool fill, bool stroke) {
    // Fill and stroke give B, fill alone f, stroke alone S, and neither gives n, which ends the
    // path unpainted.
    WriteOperator(fill ? (stroke ? "B" : "f") : (stroke ? "S" : "n"), '\n');
}

std::string TPDFPainter::EscapeBytes(std::string_view bytes) const {
    std::string out;
    AppendEscapedLiteral(out, bytes);
    return out;
}

// ---- paths and shapes ----

void TPDFPainter::MoveTo(double x, double y) {
    // Starting a path discards any one not yet ended; segments are buffered in path_ until EndPath
    // writes them.
    path_.clear();
    path_open_ = true;
    path_.push_back(N(x) + N(y) + "m");
}

void TPDFPainter::LineTo(double x, double y) {
    path_.push_back(N(x) + N(y) + "l");
}

void TPDFPainter::ClosePath() {
    // Without a preceding MoveTo nothing is recorded.
    if (path_open_) {
        path_.emplace_back("h");
    }
}

void TPDFPainter::EndPath(bool fill, bool stroke) {
    // With no open path nothing is written, but the text colour is still marked pending.
    if (path_open_) {
        EmitShapeState();
        for (const auto& line : path_) {
            WriteOperator(line, '\n');
        }
        WritePaint(fill, stroke);
        path_.clear();
        path_open_ = false;
        Changed();
    }
    MarkPending(kTextColour);
}

void TPDFPainter::DrawLine(double x1, double y1, double x2, double y2) {
    // Only stroke state is written; the fill colour is not touched, so the text colour need not be
    // marked.
    EmitIfPending(kStrokeColour, stroke_colour_);
    EmitIfPending(kLineStyle, line_style_);
    EmitIfPending(kDash, dash_);
    WriteOperator(N(x1) + N(y1) + "m " + N(x2) + N(y2) + "l S", '\n');
    Changed();
}

void TPDFPainter::DrawRectangle(bool fill, bool stroke, double left, double top, double width,
                                double height) {
    EmitShapeState();
    // PDF rectangles start at the lower-left corner, so top becomes top - height: left 10, top
    // 100, width 50 and height 20 write "10 80 50 20 re".
    WriteOperator(N(left) + N(top - height) + N(width) + N(height) + "re", '\n');
    WritePaint(fill, stroke);
    Changed();
}

void TPDFPainter::DrawCircle(bool fill, bool stroke, double cx, double cy, double r) {
    // Only the state this paint uses is written; filling writes the fill operator, which also sets
    // the text colour, hence the mark below.
    if (stroke) {
        EmitIfPending(kStrokeColour, stroke_colour_);
    }
    if (fill) {
        EmitIfPending(kFillColour, fill_colour_);
    }
    if (stroke) {
        EmitIfPending(kLineStyle, line_style_);
        EmitIfPending(kDash, dash_);
    }
    if (fill) {
        MarkPending(kTextColour);
    }
    const double k = r * kBezierArc;
    auto pt = [this](double x, double y) { return N(x) + N(y); };
    // The outline starts at the leftmost point and runs through the bottom, right and top in four
    // quarter arcs.
    WriteOperator(pt(cx - r, cy) + "m", '\n');
    WriteOperator(pt(cx - r, cy - k) + pt(cx - k, cy - r) + pt(cx, cy - r) + "c", '\n');
    WriteOperator(pt(cx + k, cy - r) + pt(cx + r, cy - k) + pt(cx + r, cy) + "c", '\n');
    WriteOperator(pt(cx + r, cy + k) + pt(cx + k, cy + r) + pt(cx, cy + r) + "c", '\n');
    WriteOperator(pt(cx - k, cy + r) + pt(cx - r, cy + k) + pt(cx - r, cy) + "c", '\n');
    WritePaint(fill, stroke);
    Changed();
}

void TPDFPainter::DrawRoundedRectangle(bool fill, bool stroke, double left, double top, double width,
                                       double height, double radius) {
    // Stroke, fill and line style are written whether pending or not.
    WriteOperator(stroke_colour_, '\n');
    WriteOperator(fill_colour_, '\n');
    WriteOperator(line_style_, '\n');
    // The three flags are cleared by hand, since these operators bypass EmitIfPending.
    pending_ &= static_cast<std::uint16_t>(~(kStrokeColour | kFillColour | kLineStyle));
    EmitIfPending(kDash, dash_);
    MarkPending(kTextColour);
    const double bottom = top - height;
    const double right = left + width;
    const double r = radius;
    const double k = r * kBezierArc;
    auto pt = [this](double x, double y) { return N(x) + N(y); };
    // The outline starts on the left edge just above the bottom-left corner and runs
    // anticlockwise, alternating corner arcs of radius r with straight edges.
    WriteOperator(pt(left, bottom + r) + "m", '\n');
    WriteOperator(pt(left, bottom + r - k) + pt(left + r - k, bottom) + pt(left + r, bottom) + "c", '\n');
    WriteOperator(pt(right - r, bottom) + "l", '\n');
    WriteOperator(pt(right - r + k, bottom) + pt(right, bottom + r - k) + pt(right, bottom + r) + "c", '\n');
    WriteOperator(pt(right, top - r) + "l", '\n');
    WriteOperator(pt(right, top - r + k) + pt(right - r + k, top) + pt(right - r, top) + "c", '\n');
    WriteOperator(pt(left + r, top) + "l", '\n');
    WriteOperator(pt(left + r - k, top) + pt(left, top - r + k) + pt(left, top - r) + "c", '\n');
    WriteOperator(pt(left, bottom + r) + "l", '\n');
    WritePaint(fill, stroke);
    Changed();
}

void TPDFPainter::Rotate(double x, double y, double angle_degrees) {
    const double a = angle_degrees * std::numbers::pi / 180;
    const double c = std::cos(a);
    const double s = std::sin(a);
    // The matrix is cos, sin, -sin, cos with its origin moved to (x, y); it is not wrapped in q/Q,
    // so it applies to everything written after it.
    WriteOperator(N(c) + N(s) + N(-s) + N(c) + " " + N(x) + N(y), '\n');
    WriteOperator("cm", '\n');
}

void TPDFPainter::DrawCapturedPage(const TPDFCapturedPage& page, double left, double top, double width,
                                   double height) {
    // Scales the captured page's box to width by height; the tenfold factor in the first matrix is
    // undone by the 0.1 matrix, so the net scale is sx by sy, with the box's offset shifted to the
    // lower-left corner (left, top - height).
    const double sx = width / page.width;
    const double sy = height / page.height;
    // q and Q keep the matrices from affecting later content.
    WriteOperator("q", '\n');
    WriteOperator(N(sx * 10) + N(0) + N(0) + N(sy * 10) + N(left - sx * page.x_offset) +
                      N(top - height - sy * page.y_offset) + "cm",
                  '\n');
    WriteOperator(N(0.1) + N(0) + N(0) + N(0.1) + N(0) + N(0) + "cm", '\n');
    WriteOperator("/" + page.resource_name + " Do", '\n');
    WriteOperator("Q", '\n');
    Changed();
}

// ---- text ----

double TPDFPainter::MeasureText(std::u16string_view text) const {
    // Sums the widths of the units and counts units and spaces, then converts once.
    LineMeter meter;
    for (const char16_t unit : text) {
        MeterAdd(meter, unit);
    }
    return MeterMeasure(meter);
}

void TPDFPainter::MeterAdd(LineMeter& meter, char16_t unit) const {
    if (font_ != nullptr) {
        // A no-break space is measured as a space and counted as one, so word spacing applies to
        // it too.
        meter.sum += font_->CharWidth(unit == 0xA0 ? 0x20 : unit);
    }
    ++meter.units;
    if (unit == 0x20 || unit == 0xA0) {
        ++meter.spaces;
    }
}

double TPDFPainter::MeterMeasure(const LineMeter& meter) const {
    if (font_ == nullptr) {
        return 0;
    }
    // Widths are in thousandths of the size, so size 12 and a sum of 2500 give 30. Each unit then
    // adds Tc and each space Tw, and the total scales by the Tz percentage, so 50 halves it.
    double w = font_size_ * meter.sum / 1000;
    if (char_spacing_ != 0) {
        w += static_cast<double>(meter.units) * char_spacing_;
    }
    if (word_spacing_ != 0) {
        w += static_cast<double>(meter.spaces) * word_spacing_;
    }
    return horizontal_scaling_ / 100 * w;
}

double TPDFPainter::MeterWidth(const LineMeter& meter) const {
    // The last glyph's character spacing adds no visible width, so one Tc, scaled, is taken off.
    return MeterMeasure(meter) - horizontal_scaling_ / 100 * char_spacing_;
}

double TPDFPainter::MeasureBytes(std::string_view bytes) const {
    if (font_ == nullptr) {
        return 0;
    }
    double sum = 0;
    std::size_t count = 0;
    std::size_t spaces = 0;
    // Wide fonts read big-endian two-byte codes and ignore a final odd byte; other fonts measure
    // each byte.
    const bool wide = font_->Kind() == kFontKindWide;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto code = static_cast<std::uint32_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                                     static_cast<unsigned char>(bytes[i + 1]));
        if (code == 0x20 || code == 0xA0) {
            ++spaces;
        }
        if (wide) {
            sum += font_->CharWidth(code);
            ++count;
        }
    }
    if (!wide) {
        for (const char ch : bytes) {
            sum += font_->CharWidth(static_cast<unsigned char>(ch));
        }
        count = bytes.size();
    }
    double w = font_size_ * sum / 1000;
    if (char_spacing_ != 0) {
        w += static_cast<double>(count) * char_spacing_;
    }
    if (word_spacing_ != 0) {
        w += static_cast<double>(spaces) * word_spacing_;
    }
    return horizontal_scaling_ / 100 * w;
}

double TPDFPainter::FontAscent() const {
    return font_ == nullptr ? 0 : font_->Ascent() * font_size_ / 1000;
}

double TPDFPainter::FontDescent() const {
    return font_ == nullptr ? 0 : font_->Descent() * font_size_ / 1000;
}

double TPDFPainter::LineHeight() const {
    if (font_ == nullptr) {
        return 0;
    }
    // Uses the height of the font box, not ascent minus descent: a box top of 900 and bottom of
    // -200 at size 10 give 11.
    return (font_->BoxTop() - font_->BoxBottom()) * font_size_ / 1000;
}

double TPDFPainter::FontBoxValue(int which) const {
    if (font_ == nullptr) {
        return 0;
    }
    // which selects the font box's left (1), top (2), right (3) or bottom (4), scaled to the font
    // size; other values give 0.
    switch (which) {
        case 1:
            return font_size_ / 1000 * font_->BoxLeft();
        case 2:
            return font_size_ / 1000 * font_->BoxTop();
        case 3:
            return font_size_ / 1000 * font_->BoxRight();
        case 4:
            return font_size_ / 1000 * font_->BoxBottom();
        default:
            return 0;
    }
}

double TPDFPainter::TextWidthNoTrailingSpacing(std::u16string_view text) const {
    return MeasureText(text) - horizontal_scaling_ / 100 * char_spacing_;
}

bool TPDFPainter::NeedsLineWidth() const {
    // The width is measured only when decorations or centre or right alignment need it; otherwise
    // DrawLineOfText gets 0.
    return underline_style_ != 0 || highlight_style_ != 0 || alignment_ == kAlignCentre ||
           alignment_ == kAlignRight;
}

void TPDFPainter::DrawLineOfText(double x, double y, double w, const std::string& show) {
    if (alignment_ == kAlignCentre) {
        x -= w / 2;
    } else if (alignment_ == kAlignRight) {
        x -= w;
    }
    const std::vector<LineBox> boxes{{x, y, w}};
    // The highlight is painted before the text so the glyphs lie on top of it, and the underline
    // comes after.
    if (highlight_style_ != 0) {
        HighlightPass(boxes);
    }
    EmitTextState(false);
    BeginText();
    // Tm sets the position absolutely, so a text object continued by BeginText still starts each
    // line where given.
    WriteOperator("1 0 0 1 " + N(x) + N(y) + "Tm", '\n');
    WriteOperator(show, '\n');
    WriteOperator("ET", '\n');
    pending_ &= static_cast<std::uint16_t>(~(kFontState | kTextColour | kScaling | kRise | kSpacing));
    if (underline_style_ != 0) {
        UnderlinePass(boxes);
    }
    Changed();
}

void TPDFPainter::DrawText(std::u16string_view text, double x, double y) {
    const double w = NeedsLineWidth() ? TextWidthNoTrailingSpacing(text) : 0;
    std::u16string units(text);
    // No-break spaces are encoded as ordinary spaces; MeasureText above already counts them as
    // spaces.
    std::replace(units.begin(), units.end(), u'\u00A0', u' ');
    const std::string escaped = EscapeBytes(font_ != nullptr ? font_->EncodeText(units) : std::string());
    if (word_spacing_ == 0) {
        DrawLineOfText(x, y, w, "(" + escaped + ")Tj");
        return;
    }
    // Tw does not apply to the two-byte space, so its advance goes into the TJ array.
    const double adjust = std::trunc(word_spacing_ * 1000 / font_size_);
    // TJ numbers are thousandths of text space and a negative one moves right: word spacing 2 at
    // size 10 gives 200 and writes -200. The clamp keeps the conversion to long long in range,
    // also when font_size_ is 0.
    const std::string a = std::to_string(static_cast<long long>(-std::clamp(adjust, -1e15, 1e15)));
    std::string out;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        // A zero byte followed by a blank in the escaped text is the two-byte space; the string is
        // closed after it and the adjustment inserted.
        if (escaped[i] == '\0' && i + 1 < escaped.size() && escaped[i + 1] == ' ') {
            out += std::string("\0 ", 2) + ")" + a + "(";
            ++i;
        } else {
            out.push_back(escaped[i]);
        }
    }
    DrawLineOfText(x, y, w, "[(" + out + ")]TJ");
}

void TPDFPainter::DrawTextBytes(std::string_view bytes, double x, double y) {
    std::string codes(bytes);
    // In a wide font the two-byte no-break space 00 A0 becomes 00 20, so it shows and counts as a
    // space; only pairs at even offsets are checked.
    if (font_ != nullptr && font_->Kind() == kFontKindWide) {
        for (std::size_t i = 0; i + 1 < codes.size(); i += 2) {
            if (codes[i] == '\0' && static_cast<unsigned char>(codes[i + 1]) == 0xA0) {
                codes[i + 1] = ' ';
            }
        }
    }
    const double w = NeedsLineWidth() ? MeasureBytes(codes) - horizontal_scaling_ / 100 * char_spacing_ : 0;
    DrawLineOfText(x, y, w, "(" + EscapeBytes(codes) + ")Tj");
}

// ---- decorations ----

void TPDFPainter::HighlightPass(const std::vector<LineBox>& boxes) {
    // The fill colour is borrowed for the highlight and given back afterwards; marking fill and
    // text colour pending makes the next shape and the text write their own colours again.
    const std::string saved_fill = fill_colour_;
    fill_colour_ = highlight_colour_;
    MarkPending(kFillColour);
    const double rise = text_rise_;
    for (const LineBox& box : boxes) {
        // The box top is the font box top above the baseline, lifted by the text rise, and the box
        // extends LineHeight downwards; half a unit of padding is added on each side.
        const double top = box.baseline + FontBoxValue(2) + rise;
        if (highlight_style_ == 2) {
            // Style 2 rounds the corners with a quarter of the line height as radius.
            DrawRoundedRectangle(true, false, box.x - 0.5, top, box.width + 1, LineHeight(),
                                 LineHeight() / 4);
        } else {
            DrawRectangle(true, false, box.x - 0.5, top, box.width + 1, LineHeight());
        }
    }
    fill_colour_ = saved_fill;
    MarkPending(kFillColour | kTextColour);
}

void TPDFPainter::UnderlinePass(const std::vector<LineBox>& boxes) {
    const std::string saved_stroke = stroke_colour_;
    const std::string saved_style = line_style_;
    const double saved_width = line_width_;
    const std::string saved_dash = dash_;
    stroke_colour_ = underline_colour_;
    MarkPending(kStrokeColour);
    // SetLineWidth rebuilds line_style_ with the underline width and the current cap, join and
    // miter; the saved strings restore it afterwards without a rebuild.
    SetLineWidth(underline_width_);
    if (underline_dash_on_ != 0 && underline_dash_off_ != 0) {
        // Dash lengths are multiples of the line width: 3 and 2 at width 0.75 give 2.25 and 1.5; a
        // custom_dash_ still wins inside SetDash.
        SetDash(underline_dash_on_ * line_width_, underline_dash_off_ * line_width_);
    } else {
        dash_ = "[] 0 d";
        MarkPending(kDash);
    }
    const double size = font_size_;
    const double offset = underline_offset_;
    for (const LineBox& box : boxes) {
        const double b = box.baseline;
        switch (underline_style_) {
            case 1:
                DrawLine(box.x, b - size * 12.5 / 100 - offset, box.x + box.width,
                         b - size * 12.5 / 100 - offset);
                break;
            case 2:
                DrawLine(box.x, b - size * 12.5 / 100 - offset, box.x + box.width,
                         b - size * 12.5 / 100 - offset);
                DrawLine(box.x, b - size * 25 / 100 - 2 * offset, box.x + box.width,
                         b - size * 25 / 100 - 2 * offset);
                break;
            case 3:
                DrawLine(box.x, b + size * 0.3 + offset, box.x + box.width, b + size * 0.3 + offset);
                break;
            case 4: {
                const double yu = b + FontAscent() + size * 12.5 / 100 + offset;
                DrawLine(box.x, yu, box.x + box.width, yu);
                break;
            }
            default:
                break;
        }
    }
    // The saved values are put back and marked pending so the next shape writes them again.
    line_width_ = saved_width;
    line_style_ = saved_style;
    dash_ = saved_dash;
    stroke_colour_ = saved_stroke;
    MarkPending(kLineStyle | kDash | kStrokeColour);
}

}  // namespace pdf
