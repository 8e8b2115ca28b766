// The format functions: every value the report writes passes through here on its way into the
// document, formatted by the field's format function and escaped as RTF text.

#include <algorithm>
#include <cmath>

#include "platform/dataset/dataset.h"
#include "platform/format/date_time.h"
#include "platform/format/float_format.h"
#include "rtfreport/basertfreport.h"
#include "rtfreport/textutil.h"

namespace rtf {
namespace {

// Looks up a format id in TTovrBaseFormatIDs. Any id outside 0 to kFormatCount-1 yields null, so
// callers may pass an unchecked id.
const TTovrBaseFormatID* FormatRecord(std::int32_t id) {
    if (id < 0 || id >= kFormatCount) {
        return nullptr;
    }
    return &TTovrBaseFormatIDs[static_cast<std::size_t>(id)];
}

// The message names the format when the id has a record and otherwise gives the id as a decimal
// number.
[[noreturn]] void UnknownFormat(std::int32_t id) {
    const TTovrBaseFormatID* rec = FormatRecord(id);
    throw EIllegalFunctionUse("Unknown format function " +
                              (rec != nullptr ? std::string(rec->Name) : std::to_string(id)));
}

// A format is numeric when its record sets IsNumeric; an id with no record is not numeric.
bool IsNumericFormat(std::int32_t id) {
    const TTovrBaseFormatID* rec = FormatRecord(id);
    return rec != nullptr && rec->IsNumeric;
}

// Tells whether a formatted number shows any value: 0,00 and -0 hold no digit from 1 to 9 and give
// false.
bool ContainsNonZeroDigit(std::string_view s) {
    for (char c : s) {
        if (Byte(c) >= '1' && Byte(c) <= '9') {
            return true;
        }
    }
    return false;
}

constexpr char kHex[] = "0123456789ABCDEF";

// Gives two upper-case hex digits for the low byte of v: 233 gives E9.
std::string Hex2(unsigned v) {
    return {kHex[(v >> 4) & 0xF], kHex[v & 0xF]};
}

// An empty value is a date not given, not a malformed one: it shows as nothing.
std::string FormatDateTimeText(const std::string& value, const std::string& format) {
    if (Trim(value).empty()) {
        return {};
    }
    // Any other text is parsed by StrToDateTime and then formatted with the given pattern.
    const platform::DateTime dt = platform::StrToDateTime(value);
    return platform::FormatDateTime(format, dt);
}

}  // namespace

// Escapes text for an RTF body. Tab, vertical tab, form feed and carriage return become the tab,
// line, page and paragraph words, and backslash and braces get a leading backslash. Each byte from
// 128 upward becomes a hex escape, so byte 233 becomes \'E9. Other bytes, line feed included, are
// copied unchanged.
std::string TTovrBaseRTFReport::EscapeText(std::string_view text) {
    std::string out;
    // Reserving an eighth more than the input leaves room for a few escapes before the string must
    // grow.
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        const unsigned char u = Byte(c);
        switch (u) {
            case '\t':
                out += "\\tab ";
                break;
            case 11:
                out += "\\line ";
                break;
            case 12:
                out += "\\page ";
                break;
            case '\r':
                out += "\\par ";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '{':
                out += "\\{";
                break;
            case '}':
                out += "\\}";
                break;
            default:
                if (u >= 128) {
                    out += "\\'";
                    out += Hex2(u);
                } else {
                    out.push_back(c);
                }
        }
    }
    return out;
}

// Reformats text in place with the field's numeric format. Blank text, a format that is not
// numeric, and text that does not parse as a number are all left unchanged.
void TTovrBaseRTFReport::ApplyNumericFormat(std::string& text, const TTovrFormatSettings& settings) const {
    if (Trim(text).empty() || !IsNumericFormat(settings.FormatId)) {
        return;
    }
    const platform::FormatSettings& fs = platform::DefaultFormatSettings();
    // Only the first dot becomes the locale's decimal separator, so 2.5 parses as 2,5 under a
    // comma separator.
    std::string local = text;
    if (const auto dot = local.find('.'); dot != std::string::npos) {
        local[dot] = fs.decimalSeparator;
    }
    long double value = 0;
    if (!platform::TryStrToFloat(local, value, fs)) {
        return;
    }
    const TTovrBaseFormatID* rec = FormatRecord(settings.FormatId);
    const platform::FloatFormat kind = rec->FloatFormatKind;
    // FloatToStrF gets the record's float kind together with the settings' precision and digits,
    // and the result is trimmed of padding.
    std::string result = Trim(platform::FloatToStrF(value, kind, settings.Precision, settings.Digits, fs));
    // With eoNumericFormatClearZero, any result without a digit from 1 to 9, such as 0,00, becomes
    // empty, and the FFIXR and FNUMR rewriting is skipped.
    if (Options.Has(eoNumericFormatClearZero) && !ContainsNonZeroDigit(result)) {
        result.clear();
    } else if (settings.FormatId == fmtid::FFIXR || settings.FormatId == fmtid::FNUMR) {
        const auto sep = result.find(fs.decimalSeparator);
        if (sep != std::string::npos) {
            // Amounts written for cheques and receipts: 12-50, and 12= for a whole amount.
            const std::string decimals = result.substr(sep + 1);
            // A fraction of zeros is dropped together with its separator and replaced by
            // WholeAmountSign, so 12,00 becomes 12 and that sign. Otherwise only the separator is
            // swapped for DecimalSign, so 12,50 keeps both groups of digits.
            if (!ContainsNonZeroDigit(decimals)) {
                result.resize(sep);
                result.push_back(WholeAmountSign);
            } else {
                result[sep] = DecimalSign;
            }
        } else {
            // A result with no separator at all also gets the whole-amount sign.
            result.push_back(WholeAmountSign);
        }
    }
    text = std::move(result);
}

// Reads a date literal of the form {yyyy-mm-dd} and shows it with DateToStr. For {2016-05-01} the
// year comes from positions 1 to 4, the month from 6 to 7 and the day from 9 to 10. A non-digit in
// any of those eight places raises Exception. Characters after the closing brace are not checked.
std::string TTovrBaseRTFReport::DateLiteralToText(std::string_view literal) {
    const auto digits = [&](std::size_t from, std::size_t count) {
        int v = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (!IsDigit(literal[i])) {
                throw Exception("Invalid date literal " + std::string(literal));
            }
            v = v * 10 + (literal[i] - '0');
        }
        return v;
    };
    // The length check comes first, so every fixed position read below lies inside the literal.
    if (literal.size() < 12 || literal[0] != '{' || literal[5] != '-' || literal[8] != '-' ||
        literal[11] != '}') {
        throw Exception("Invalid date literal " + std::string(literal));
    }
    const platform::DateTime date = platform::EncodeDate(digits(1, 4), digits(6, 2), digits(9, 2));
    return platform::DateToStr(date);
}

// Reads the FDTM pattern from interned text. Blank text gives an empty pattern, quoted text gives
// what lies inside the quotes, and anything else is taken as a report variable name whose value is
// the pattern.
std::string TTovrBaseRTFReport::DateTimeFormat(std::int32_t text_index) {
    const std::string text = Trim(InternedText(text_index));
    if (text.empty()) {
        return {};
    }
    if (IsQuotedText(text)) {
        return text.substr(1, text.size() - 2);
    }
    return GetVariable(text).AsString();
}

// Numeric formats reformat the text. FIMG, FLNK and FRTF write by their own paths and return
// early, without the language prefix. Every other path ends with the language control word, the
// escaped text and the tail, and an unknown id throws through UnknownFormat.
void TTovrBaseRTFReport::WriteFormattedValue(std::string text, const TTovrFormatSettings& settings,
                                             const std::string& tail) {
    const std::int32_t id = settings.FormatId;
    if (IsNumericFormat(id)) {
        ApplyNumericFormat(text, settings);
    } else {
        switch (id) {
            case fmtid::NOFORMAT:
                break;
            case fmtid::FIMG:
                WritePictureFile(text, settings, tail);
                return;
            case fmtid::FLNK:
                WriteHyperlink(text, tail);
                return;
            case fmtid::FDTM:
                text = FormatDateTimeText(text, DateTimeFormat(settings.Precision));
                break;
            // FBOOL shows TrueValue for text equal to TrueValue or to TRUE in any case, and
            // FalseValue for anything else, empty text included.
            case fmtid::FBOOL:
                text =
                    (text == TrueValue() || SameTextIgnoringCase(text, "TRUE")) ? TrueValue() : FalseValue();
                break;
            case fmtid::FRTF:
                InsertRTFFragment(text, Options.Has(eoKeepFrtfPar));
                WriteText(tail);
                return;
            default:
                UnknownFormat(id);
        }
    }
    WriteText("\\lang" + language_text_ + " " + EscapeText(text) + tail);
}

// Turns a dataset field into display text. Boolean fields ignore the format and give TrueValue or
// FalseValue. Date and date-time fields take FDTM or else their plain text, so a numeric format
// never applies to them. Other fields are right-trimmed and then formatted, and an unknown format
// id throws.
std::string TTovrBaseRTFReport::FieldToText(platform::Field& field, const TTovrFormatSettings& settings) {
    const std::int32_t id = settings.FormatId;
    switch (field.Type()) {
        case platform::FieldType::Boolean:
            return field.AsBoolean() ? TrueValue() : FalseValue();
        case platform::FieldType::Date:
        case platform::FieldType::DateTime: {
            // A null date would otherwise show as day 0, 30/12/1899.
            if (id == fmtid::FDTM && field.IsNull()) {
                return {};
            }
            if (id == fmtid::FDTM) {
                return platform::FormatDateTime(DateTimeFormat(settings.Precision), field.AsDateTime());
            }
            // For example, 01/05/2016 10:30:00 has its first blank at position 10 and is cut to
            // 01/05/2016; a blank at position 7 or earlier leaves the text whole.
            std::string text = field.AsString();
            // The time part of a date-time is not shown.
            const auto blank = text.find(' ');
            if (blank != std::string::npos && blank + 1 > 8) {
                text.resize(blank);
            }
            return text;
        }
        default:
            break;
    }
    std::string text = TrimRight(field.AsString());
    if (IsNumericFormat(id)) {
        ApplyNumericFormat(text, settings);
        return text;
    }
    switch (id) {
        case fmtid::NOFORMAT:
            return text;
        case fmtid::FDTM:
            return FormatDateTimeText(text, DateTimeFormat(settings.Precision));
        case fmtid::FBOOL:
            return (text == TrueValue() || SameTextIgnoringCase(text, "TRUE")) ? TrueValue() : FalseValue();
        default:
            UnknownFormat(id);
    }
}

// FIMG reads the field's content as a picture. Numeric formats, NOFORMAT, FDTM and FBOOL go
// through FieldToText and are escaped behind the language word. FLNK and FRTF take the field's
// text untrimmed.
void TTovrBaseRTFReport::WriteFieldValue(platform::Field& field, const TTovrFormatSettings& settings,
                                         const std::string& tail) {
    const std::int32_t id = settings.FormatId;
    if (id == fmtid::FIMG) {
        WriteFieldPicture(field, settings, tail);
        return;
    }
    if (IsNumericFormat(id) || id == fmtid::NOFORMAT || id == fmtid::FDTM || id == fmtid::FBOOL) {
        WriteText("\\lang" + language_text_ + " " + EscapeText(FieldToText(field, settings)) + tail);
        return;
    }
    switch (id) {
        case fmtid::FLNK:
            WriteHyperlink(field.AsString(), tail);
            return;
        case fmtid::FRTF:
            InsertRTFFragment(field.AsString(), Options.Has(eoKeepFrtfPar));
            WriteText(tail);
            return;
        default:
            UnknownFormat(id);
    }
}

// Writes an RTF HYPERLINK field. A bar splits the value into address and shown text: site|Home
// links to site and shows Home, while site| shows the address itself. Without a bar, both parts
// are the whole value. Both parts are RTF-escaped after the address's double quotes are encoded.
void TTovrBaseRTFReport::WriteHyperlink(const std::string& text, const std::string& tail) {
    std::string address = text;
    std::string shown = text;
    if (const auto bar = text.find('|'); bar != std::string::npos) {
        address = text.substr(0, bar);
        shown = bar == 0 ? std::string() : text.substr(bar + 1);
        if (shown.empty()) {
            shown = address;
        }
    }
    // A double quote would end the instruction's argument and let the rest of the value pass
    // as field switches; in an address it stands for itself only percent-encoded.
    std::string quoted;
    for (char c : address) {
        if (c == '"') {
            quoted += "%22";
        } else {
            quoted.push_back(c);
        }
    }
    const std::string lang = "\\lang" + language_text_;
    WriteText("{\\field{\\*\\fldinst {" + lang + " HYPERLINK \"" + EscapeText(quoted) + "\" }}{\\fldrslt " +
              lang + " " + EscapeText(shown) + "}}" + tail);
}

// This base report ignores both the fragment and the paragraph flag and always throws.
void TTovrBaseRTFReport::InsertRTFFragment(std::string_view, bool) {
    throw EIllegalFunctionUse("Cannot insert an RTF fragment without the fragment rewriter: FRTF");
}

namespace {

// Picks the blip control word: Jpeg and Png have their own, and every other kind gets the
// enhanced-metafile word. Wmf pictures never ask for one, since WritePictureGroup writes them with
// \wmetafile8.
const char* BlipWord(TTovrPictureKind kind) {
    switch (kind) {
        case TTovrPictureKind::Jpeg:
            return "\\jpegblip";
        case TTovrPictureKind::Png:
            return "\\pngblip";
        default:
            return "\\emfblip";
    }
}

}  // namespace

// Picture data is written only when ReadGraphic recognises it; otherwise nothing is written.
void TTovrBaseRTFReport::WritePicture(const TTovrPicture& picture, const TTovrFormatSettings& settings) {
    if (const std::optional<TTovrGraphic> graphic = ReadGraphic(picture.Data)) {
        WriteGraphic(*graphic, settings);
    }
}

// Returns whether anything was written. A bitmap is taken first, then raster data, then a
// metafile, and a graphic with none of these returns false. Any raster kind other than Jpeg is
// written as Png.
bool TTovrBaseRTFReport::WriteGraphic(const TTovrGraphic& graphic, const TTovrFormatSettings& settings) {
    if (graphic.Bitmap) {
        WriteBitmap(*graphic.Bitmap, settings);
        return true;
    }
    // JPEG, PNG and both metafile kinds are written in the RTF picture kind that carries them
    // natively; nothing is converted, so no option can make them unwritable.
    if (graphic.Raster) {
        const TTovrRaster& r = *graphic.Raster;
        const TTovrPictureKind kind =
            r.Kind == TTovrRasterKind::Jpeg ? TTovrPictureKind::Jpeg : TTovrPictureKind::Png;
        // Raster bytes ignore the size the group asks for and pass through unchanged.
        WritePictureGroup(r.Width, r.Height, settings, kind, [&](int, int) { return r.Bytes; });
        return true;
    }
    if (!graphic.Metafile) {
        return false;
    }
    const TTovrMetafile& m = *graphic.Metafile;
    // The metafile is resized to the printed size, in hundredths of a millimetre, that
    // WritePictureGroup computes.
    WritePictureGroup(
        m.Width, m.Height, settings, m.Enhanced ? TTovrPictureKind::Emf : TTovrPictureKind::Wmf,
        [&](int width_hmm, int height_hmm) { return ResizedMetafile(m, width_hmm, height_hmm); });
    return true;
}

// Writes a bitmap as a metafile built from it: WMF with eoGraphicsWmfCompatible, EMF otherwise. An
// empty bitmap writes nothing.
void TTovrBaseRTFReport::WriteBitmap(const TTovrBitmap& picture, const TTovrFormatSettings& settings) {
    if (picture.Empty()) {
        return;
    }
    // A ScreenPPI of zero or less falls back to 96.
    const int ppi = ScreenPPI > 0 ? ScreenPPI : 96;
    // Pixel sizes scale by ppi/96, rounded and kept between 1 and kMaxPictureSide: 100 px at 144
    // ppi becomes 150.
    const auto scaled = [&](int px) {
        return static_cast<int>(
            std::clamp<long>(std::lround(px * static_cast<double>(ppi) / 96.0), 1, kMaxPictureSide));
    };
    const int width = scaled(picture.Width());
    const int height = scaled(picture.Height());
    const bool wmf = Options.Has(eoGraphicsWmfCompatible);
    // The group still receives the unscaled bitmap size; only the metafile is built at the scaled
    // size.
    WritePictureGroup(picture.Width(), picture.Height(), settings,
                      wmf ? TTovrPictureKind::Wmf : TTovrPictureKind::Emf,
                      [&](int width_hmm, int height_hmm) {
                          return wmf ? MakeWindowsMetafile(picture, width, height)
                                     : MakeEnhancedMetafile(picture, width, height, width_hmm, height_hmm);
                      });
}

// Writes one \pict group. The image format starts from the pixel size and may be changed by
// OnImageFormat, keyed by the field's Precision. Then the header with scaling, size, kind and
// border is written, followed by the data from metafile in binary or hex, and finally the closing
// brace.
void TTovrBaseRTFReport::WritePictureGroup(int width_px, int height_px, const TTovrFormatSettings& settings,
                                           TTovrPictureKind kind,
                                           const std::function<std::string(int, int)>& metafile) {
    const bool wmf = kind == TTovrPictureKind::Wmf;
    TTovrImageFormat format(static_cast<std::uint16_t>(width_px), static_cast<std::uint16_t>(height_px));
    if (OnImageFormat) {
        OnImageFormat(settings.Precision, format);
    }
    // A border colour index past the table is reset to 0 before BorderColors is indexed below.
    if (format.BorderColor >= BorderColors.size()) {
        format.SetBorder(format.BorderStyle, 0, format.BorderWidth);
    }
    // The handler sets the printed size; a size that is not a finite, positive number of
    // millimetres (or a huge one) falls back to the picture's own.
    const auto millimetres = [](double mm, std::uint16_t px) {
        return (mm > 0 && mm <= 10000.0) ? mm : px * kMillimetresPerPixel;
    };
    // For example, a WidthMM of 0 falls back to WidthPx times kMillimetresPerPixel.
    const double width_mm = millimetres(format.WidthMM, format.WidthPx);
    const double height_mm = millimetres(format.HeightMM, format.HeightPx);
    // The metafile gets its size in hundredths of a millimetre, at least 1: 25.4 mm gives 2540.
    const int width_hmm = static_cast<int>(std::max(1L, std::lround(width_mm * 100.0)));
    const int height_hmm = static_cast<int>(std::max(1L, std::lround(height_mm * 100.0)));

    std::string head = "{\\pict\\picscalex";
    if (wmf) {
        head += "100\\picscaley100\\piccropl0\\piccropr0\\piccropt0\\piccropb0\\picw" +
                std::to_string(std::lround(format.WidthPx * 26.4596930676)) + "\\pich" +
                std::to_string(std::lround(format.HeightPx * 26.4596930676)) + "\\wmetafile8";
    } else {
        // A JPEG or PNG gives its size in pixels; an enhanced metafile as its printed size.
        const bool raster = kind == TTovrPictureKind::Jpeg || kind == TTovrPictureKind::Png;
        head += std::to_string(format.ScaleX) + "\\picscaley" + std::to_string(format.ScaleY) +
                "\\piccropl0\\piccropr0\\piccropt0\\piccropb0\\picw" +
                std::to_string(raster ? static_cast<long>(width_px) : std::lround(width_mm * 5669 / 100)) +
                "\\pich" +
                std::to_string(raster ? static_cast<long>(height_px) : std::lround(height_mm * 5669 / 100));
        // Readers that take \picw of an enhanced metafile in hundredths of a millimetre would
        // show the picture at a third of its size; the goal size in twips says it plainly.
        head += "\\picwgoal" + std::to_string(std::lround(width_mm * 5669 / 100)) + "\\pichgoal" +
                std::to_string(std::lround(height_mm * 5669 / 100)) + BlipWord(kind);
    }
    static constexpr const char* kBorders[] = {"\\brdrs",  "\\brdrdb",  "\\brdrth",
                                               "\\brdrsh", "\\brdrdot", "\\brdrhair"};
    // Border styles 1 to 6 pick kBorders entries 0 to 5; any other style writes no border words.
    const bool border = format.BorderStyle >= 1 && format.BorderStyle <= 6;
    if (border) {
        head += kBorders[format.BorderStyle - 1];
    }
    const TTovrColor& color = BorderColors[format.BorderColor];
    // The border colour is added to the colour table on every call, whether or not a border is
    // drawn, and the index AddColor returns goes into \brdrcf.
    const int color_index =
        AddColor("\\red" + std::to_string(color.Red) + "\\green" + std::to_string(color.Green) + "\\blue" +
                 std::to_string(color.Blue) + ";");
    if (border) {
        head +=
            "\\brdrw" + std::to_string(format.BorderWidthTwips) + "\\brdrcf" + std::to_string(color_index);
    }
    WriteText(head);

    // The data is produced only after the header is written, at the hundredths-of-a-millimetre
    // size computed above.
    const std::string data = metafile(width_hmm, height_hmm);
    if (Options.Has(eoGraphicsBinary)) {
        // \bin counts bytes, so the raw data follows directly with no escaping.
        WriteText("\\bin" + std::to_string(data.size()) + " ");
        WriteText(data);
    } else {
        // Written in slices, so a large picture never needs a second copy of twice its size.
        constexpr std::size_t kSlice = 32768;
        std::string hex;
        hex.reserve(2 * kSlice + 1);
        // A single blank separates the header's last control word from the hex digits; it goes out
        // with the first slice.
        hex.push_back(' ');
        for (std::size_t at = 0; at < data.size(); at += kSlice) {
            const std::size_t end = std::min(data.size(), at + kSlice);
            for (std::size_t i = at; i < end; ++i) {
                hex.push_back(kHex[Byte(data[i]) >> 4]);
                hex.push_back(kHex[Byte(data[i]) & 0xF]);
            }
            WriteText(hex);
            hex.clear();
        }
        // Each slice is cleared after it is written, so this writes something only when data is
        // empty and the loop never ran, leaving the lone blank.
        if (!hex.empty()) {
            WriteText(hex);
        }
    }
    // A carriage return ends the data before the group's closing brace.
    WriteText("\r}");
}

// Loads a picture from the file the value names. When the file cannot be loaded or holds nothing
// writable, an escaped #Can't load file message takes the picture's place. The tail follows in
// both cases.
void TTovrBaseRTFReport::WritePictureFile(const std::string& file_name, const TTovrFormatSettings& settings,
                                          const std::string& tail) {
    const std::optional<TTovrGraphic> picture = LoadGraphicFile(file_name);
    if (!picture || !WriteGraphic(*picture, settings)) {
        WriteText(EscapeText("#Can't load file " + file_name) + tail);
        return;
    }
    WriteText(tail);
}

// Reads the field's content as picture data. Content that is not recognised writes no picture, but
// the tail is still written.
void TTovrBaseRTFReport::WriteFieldPicture(platform::Field& field, const TTovrFormatSettings& settings,
                                           const std::string& tail) {
    const std::string content = field.AsString();
    if (const std::optional<TTovrGraphic> graphic = ReadGraphic(content)) {
        WriteGraphic(*graphic, settings);
    }
    WriteText(tail);
}

}  // namespace rtf
